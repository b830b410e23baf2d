// The audio side as the I/O port emulation sees it. The port emulation hands
// FM register writes, FM status reads and MIDI bytes through this sink; the
// audio module fills it when it starts, and tests put recording fakes in it.
// A null entry means nothing is attached: writes are dropped and the status
// reads as an FM chip that is not there (see the port emulation).
#pragma once

#include <cstdint>

struct AudioPortSink {
    void (*opl_write)(uint16_t reg, uint8_t value);  // reg: 0..FFh bank 0, 100h..1FFh bank 1
    uint8_t (*opl_status)();
    void (*midi_write)(uint8_t byte);
};

extern AudioPortSink g_audio_port;
