// What the emulated DOS needs from the host: the run's clock, which start-up
// sets for a headless run. While it is null the clock is the wall clock.
#pragma once

#include <cstdint>

struct DosHostLinks {
    // A headless run's virtual clock in microseconds since the host started;
    // null in a windowed run, whose clock is the wall clock.
    uint64_t (*headless_clock_us)();
};

extern DosHostLinks g_dos_host;

// The date every headless run starts at, 1992-10-23 00:00:00 (the date that
// INT 21h function 2Ah reports), in seconds since 1970.
inline constexpr int64_t kHeadlessEpoch = 719798400;

// Seconds since 1970 on the run's clock: the wall clock in a windowed run,
// the fixed start plus the virtual clock in a headless one.
int64_t dos_clock_seconds();
