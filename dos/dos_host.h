// What the emulated DOS needs from the PC devices and the host, as function
// pointers that start-up fills in. Each entry may stay null: a port read
// then gives FFh, a port write and a video-mode switch are dropped, and the
// clock is the host's wall clock.
#pragma once

#include <cstdint>

struct DosHostLinks {
    uint8_t (*port_in8)(uint16_t port);               // the I/O port emulation
    void (*port_out8)(uint16_t port, uint8_t value);
    void (*set_mode13)();                             // the VGA into mode 13h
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
