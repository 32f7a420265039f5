// A stand-in for `hoplark-sim verify` with the same command line and answer, for the server's tests: its
// "replay" is a small text of key=value lines that says what the run gives and how the check behaves.
//
//   stub-replay            first line; anything else is not a replay (exit 2)
//   score=N seed=S         what the run gives (default seed: none)
//   mode=daily             classic or daily (default daily)
//   seconds=F              game time of the run (default 30)
//   sleep-ms=N             wait before answering (deadline tests)
//   wait-for=PATH          wait until that file exists (queue tests)
//   spin=1                 burn CPU without end (CPU cap tests)
//   burn-ms=N              use N ms of CPU first, as a real check would (load measurements)
//   alloc-mb=N             take and touch N MiB first (memory cap tests)
//   garbage=1              answer something that is not JSON
//   exit=N                 exit with N without answering
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

int answer(bool verified, const std::string& reason, const std::map<std::string, std::string>& run, int code) {
    nlohmann::json out = {{"verified", verified}, {"reason", reason}};
    auto number = [&](const char* key) -> nlohmann::json {
        const auto it = run.find(key);
        if (it == run.end()) return nullptr;
        return std::stoll(it->second);
    };
    out["score"] = number("score");
    out["seed"] = number("seed");
    const auto mode = run.find("mode");
    out["mode"] = mode == run.end() ? "daily" : mode->second;
    const auto seconds = run.find("seconds");
    out["gameSeconds"] = seconds == run.end() ? 30.0 : std::stod(seconds->second);
    out["ticks"] = static_cast<long long>(out["gameSeconds"].get<double>() * 60);
    std::cout << out.dump() << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "verify") {
        std::cout << R"({"verified":false,"reason":"usage: verify FILE --expect-score N --json"})" << "\n";
        return 2;
    }
    std::string file = argv[2];
    long long expectScore = -1;
    long long expectSeed = -1;
    for (int i = 3; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--expect-score") expectScore = std::atoll(argv[++i]);
        else if (a == "--expect-seed") expectSeed = std::atoll(argv[++i]);
        else if (a == "--cpu-seconds") ++i;
    }
    std::ifstream in(file, std::ios::binary);
    std::string header;
    std::map<std::string, std::string> run;
    if (!in || !std::getline(in, header) || header != "stub-replay") {
        return answer(false, "not a replay", run, 2);
    }
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) run[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (run.contains("exit")) return std::atoi(run["exit"].c_str());
    if (run.contains("alloc-mb")) {
        try {
            std::vector<char> block(static_cast<std::size_t>(std::atoll(run["alloc-mb"].c_str())) << 20);
            std::memset(block.data(), 1, block.size());
        } catch (const std::bad_alloc&) {
            return answer(false, "out of memory", run, 1);
        }
    }
    if (run.contains("sleep-ms"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(run["sleep-ms"].c_str())));
    if (run.contains("wait-for")) {
        while (!std::ifstream(run["wait-for"]))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (run.contains("burn-ms")) {
        const auto until = std::clock() + static_cast<std::clock_t>(std::atof(run["burn-ms"].c_str()) / 1000.0 * CLOCKS_PER_SEC);
        volatile unsigned long long x = 0;
        while (std::clock() < until) x = x + 1;
    }
    if (run.contains("spin")) {
        volatile unsigned long long x = 0;
        while (true) x = x + 1;
    }
    if (run.contains("garbage")) {
        std::cout << "this is not json\n";
        return 0;
    }
    const long long score = run.contains("score") ? std::atoll(run["score"].c_str()) : -1;
    if (score != expectScore) return answer(false, "the replay gives " + std::to_string(score), run, 1);
    if (expectSeed >= 0 && (!run.contains("seed") || std::atoll(run["seed"].c_str()) != expectSeed))
        return answer(false, "the replay was played with another seed", run, 1);
    return answer(true, "", run, 0);
}
