// Clocks for profiling figures: the calling thread's processor time, the
// monotonic wall clock, and the time the thread has spent ready to run but
// waiting for a processor. Never for the hot paths' own decisions.
#pragma once

#include <time.h>

#include <cstdio>

// `clock` (CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID, ...) in milliseconds.
inline double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wall time the calling thread has waited on a run queue (it could run,
// all processors were busy) in milliseconds; 0 where the kernel does not
// tell (no /proc/thread-self/schedstat).
inline double runqueue_wait_ms() {
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long run_ns = 0, wait_ns = 0;
    const int got = std::fscanf(f, "%llu %llu", &run_ns, &wait_ns);
    std::fclose(f);
    return got == 2 ? static_cast<double>(wait_ns) / 1e6 : 0;
}
