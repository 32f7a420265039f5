// Counts calls to malloc, calloc, realloc, aligned allocations and free from outside a program. Preload it
// (LD_PRELOAD); at exit it writes "allocations N bytes B frees F" to the file named by HOPLARK_ALLOC_REPORT,
// or to stderr. The counters are atomic: any thread may allocate.
// HOPLARK_ALLOC_TRACE_FROM=N also writes the call stack of every allocation after the N-th to stderr (raw
// frames, "module(+offset)"; addr2line -f -C -e module offset names them), so that what a longer run
// allocates on top of a shorter one can be found.
// HOPLARK_ALLOC_TIMELINE=FILE appends "seconds allocations bytes" to FILE every tenth of a second, so that
// the allocations of steady stretches can be told from those of one-off work (loading a scene, say).
#include <execinfo.h>
#include <unistd.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<unsigned long long> g_allocations{0};
std::atomic<unsigned long long> g_bytes{0};
std::atomic<unsigned long long> g_frees{0};
thread_local bool t_tracing = false;  // the trace's own allocations (the unwinder's first use) are not traced

unsigned long long traceFrom() {
    static const unsigned long long from = [] {
        const char* v = std::getenv("HOPLARK_ALLOC_TRACE_FROM");
        return v != nullptr ? std::strtoull(v, nullptr, 10) : ~0ULL;
    }();
    return from;
}

void count(std::size_t size) {
    const unsigned long long n = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    if (t_tracing || n <= traceFrom()) return;
    t_tracing = true;
    char line[64];
    const int len = std::snprintf(line, sizeof line, "allocation %llu, %zu bytes:\n", n, size);
    if (len > 0) (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(len));
    void* frames[24];
    const int depth = backtrace(frames, 24);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    t_tracing = false;
}

void* timeline(void* arg) {
    std::FILE* out = static_cast<std::FILE*>(arg);
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec tenth{0, 100000000};
        nanosleep(&tenth, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double t = static_cast<double>(now.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec - start.tv_nsec);
        std::fprintf(out, "%.2f %llu %llu\n", t, g_allocations.load(), g_bytes.load());
        std::fflush(out);
    }
    return nullptr;
}

__attribute__((constructor)) void startTimeline() {
    const char* path = std::getenv("HOPLARK_ALLOC_TIMELINE");
    if (path == nullptr) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, timeline, out) == 0) pthread_detach(thread);
}

__attribute__((destructor)) void report() {
    const char* path = std::getenv("HOPLARK_ALLOC_REPORT");
    std::FILE* out = path != nullptr ? std::fopen(path, "w") : nullptr;
    std::fprintf(out != nullptr ? out : stderr, "allocations %llu bytes %llu frees %llu\n", g_allocations.load(),
                 g_bytes.load(), g_frees.load());
    if (out != nullptr) std::fclose(out);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    count(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) noexcept {
    count(n * size);
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) noexcept {
    count(size);
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    count(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p) noexcept {
    if (p != nullptr) g_frees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

}  // extern "C"
