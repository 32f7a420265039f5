#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

// What a command run through the shell printed on its standard output, and its exit code (-1: it could
// not be started, or a signal ended it).
struct CommandRun {
    int exitCode = -1;
    std::string out;
};

// Runs `command` with /bin/sh and reads its standard output to the end.
inline CommandRun runCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.out += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
