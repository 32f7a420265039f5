// The access log's cost on a request thread: formatting a record alone (the work any log must do) against
// handing it to the log that writes a file, from eight request threads at once. The writer drops what it
// cannot keep up with at this flood rate (counted as "dropped"); a dropped record costs its formatting.
#include "server/AccessLog.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using hoplark::server::AccessLog;
using hoplark::server::AccessRecord;

AccessRecord sample() {
    return AccessRecord{std::chrono::system_clock::now(), "203.0.113.9", "POST", "/Client/GetLeaderboard", 200, 512,
                        0.00041};
}

void BM_AccessLogFormatOnly(benchmark::State& state) {
    std::string line;
    for (auto _ : state) {
        line.clear();
        AccessLog::formatTo(line, sample());
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_AccessLogFormatOnly)->Threads(8)->UseRealTime();

AccessLog* g_log = nullptr;

void BM_AccessLogWriteToFile(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("hoplark-bench-access-" + std::to_string(::getpid()));
    if (state.thread_index() == 0) g_log = new AccessLog(path.string());
    for (auto _ : state)
        g_log->write(sample());
    if (state.thread_index() == 0) {
        g_log->flush();
        state.counters["dropped"] = static_cast<double>(g_log->dropped());
        delete g_log;
        g_log = nullptr;
        std::filesystem::remove(path);
    }
}
BENCHMARK(BM_AccessLogWriteToFile)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
