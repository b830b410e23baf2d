// The emulated PC devices as tests see them: a log of port accesses, a
// recording audio side, a reset of the port chips and direct views of the
// VGA planes. Header-only, so that the core's own tests never link the host.
#pragma once

#include <cstdint>
#include <vector>

#include "host/audio_port.h"
#include "host/ports.h"
#include "host/vga.h"

namespace qxtest {

struct PortAccess {
    int is_out;  // 1 OUT, 0 IN
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

// Records every port access while it lives (it is the port trace hook).
class PortLog {
public:
    PortLog() {
        active_ = this;
        g_io.trace = &record;
    }
    ~PortLog() {
        if (active_ == this) active_ = nullptr;
        if (g_io.trace == &record) g_io.trace = nullptr;
    }
    PortLog(const PortLog&) = delete;
    PortLog& operator=(const PortLog&) = delete;

    std::vector<PortAccess> all;

    std::vector<PortAccess> outs() const {
        std::vector<PortAccess> out;
        for (const PortAccess& a : all) {
            if (a.is_out) out.push_back(a);
        }
        return out;
    }

private:
    static void record(int is_out, uint16_t port, uint8_t value) {
        if (active_) active_->all.push_back({is_out, port, value});
    }
    static inline PortLog* active_ = nullptr;
};

// Stands in for the audio side while it lives: records FM register writes
// and MIDI bytes, and answers FM status reads with `status`.
class AudioLog {
public:
    struct OplWrite {
        uint16_t reg;
        uint8_t value;
        bool operator==(const OplWrite&) const = default;
    };

    AudioLog() {
        active_ = this;
        saved_ = g_audio_port;
        g_audio_port = {&opl_write, &opl_status, &midi_write};
    }
    ~AudioLog() {
        if (active_ == this) active_ = nullptr;
        g_audio_port = saved_;
    }
    AudioLog(const AudioLog&) = delete;
    AudioLog& operator=(const AudioLog&) = delete;

    std::vector<OplWrite> opl;
    std::vector<uint8_t> midi;
    uint8_t status = 0x00;
    int status_reads = 0;

private:
    static void opl_write(uint16_t reg, uint8_t value) {
        if (active_) active_->opl.push_back({reg, value});
    }
    static uint8_t opl_status() {
        if (!active_) return 0xFF;
        ++active_->status_reads;
        return active_->status;
    }
    static void midi_write(uint8_t byte) {
        if (active_) active_->midi.push_back(byte);
    }
    static inline AudioLog* active_ = nullptr;
    AudioPortSink saved_{};
};

// The port chips back at their power-on zero state (the system itself never
// resets them).
inline void reset_ports() {
    for (int ch = 0; ch < 3; ++ch) {
        g_io.pit_reload[ch].store(0, std::memory_order_relaxed);
        g_io.pit_flipflop[ch] = 0;
        g_io.pit_control[ch] = 0;
        g_io.pit_waiting[ch] = 0;
    }
    g_io.pic_mask = 0;
    g_io.kbd_data = 0;
    g_io.port_61h.store(0, std::memory_order_relaxed);
    g_io.fm_index = 0;
    g_io.trace = nullptr;
    g_io.unhandled = 0;
    g_dsp = DspState{};
}

// Pixel x, y of an unchained 320-pixel-wide page that starts at plane offset
// `page` (0000h and 4000h are the game's two display pages).
inline uint8_t& page_pixel(uint16_t page, int x, int y) {
    return g_vga.planes[x & 3][static_cast<uint16_t>(page + y * 80 + (x >> 2))];
}

}  // namespace qxtest
