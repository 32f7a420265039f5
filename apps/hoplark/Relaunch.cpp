/*
 * Replaces the running process with a new image of the same executable through execv, so a
 * successful relaunch runs no destructors or exit handlers and callers must finish their shutdown
 * first.
 */
#include "Relaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::filesystem::path programFolder(const char* argv0) {
    std::error_code ec;
    // The link names the real executable whatever the working directory; argv0 is only the
    // fallback when it can't be read.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path();
}

void relaunchWithout(int argc, char** argv, const std::string& flag) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (flag != argv[i]) args.push_back(argv[i]);
    args.push_back(nullptr);
    // execv discards stdio buffers that are still unwritten, so all output streams are flushed
    // first.
    std::fflush(nullptr);
    execv("/proc/self/exe", args.data());
    std::fprintf(stderr, "hoplark: could not start the game after the demo: %s\n", std::strerror(errno));
}

void relaunch(const std::vector<std::string>& arguments) {
    std::vector<char*> args;
    for (const std::string& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv("/proc/self/exe", args.data());
    std::fprintf(stderr, "hoplark: could not start the game again: %s\n", std::strerror(errno));
}

std::vector<std::string> argumentsWithoutReplay(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--return-to-game") continue;
        // The file is a separate argument here, so it is skipped too: "hoplark --replay a
        // --fullscreen" becomes "hoplark --fullscreen".
        if (a == "--replay") {
            ++i;
            continue;
        }
        if (a.rfind("--replay=", 0) == 0) continue;
        args.push_back(a);
    }
    return args;
}
