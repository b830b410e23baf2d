// A small stand-in for one of the game's programs, for host tests and
// benchmarks: a timer handler that counts ticks and clears the frame pacing
// flag, and a frame loop that draws a little and then spins on that flag,
// reading memory only, as the game's frame loops do. Its main never returns;
// the run ends through the platform's exit callback.
#pragma once

#include <cstdint>

#include "core/routine.h"
#include "host/ports.h"
#include "host/vga.h"

namespace qxtest::pacing {

inline constexpr uint16_t kCodeSeg = 0x0100;  // load-relative
inline constexpr uint16_t kTimerOff = 0x0000;
inline constexpr uint16_t kMainOff = 0x0040;
inline constexpr uint32_t kSpinLoop = code_addr(kCodeSeg, 0x0060);
// Data words at DS:0000.
inline constexpr uint16_t kFlag = 0x0000;    // 1 while the frame waits for its tick
inline constexpr uint16_t kTicks = 0x0002;   // timer interrupts seen
inline constexpr uint16_t kFrames = 0x0004;  // frames drawn
inline constexpr uint16_t kReload = 17045;   // timer channel 0: about 70 Hz
// The pixel that every frame leaves: (10, 20) in colour 1 = DAC (63, 0, 32).
inline constexpr int kPixelX = 10, kPixelY = 20;

inline void timer(CpuRegs* r) {
    wr16(r->DS, kTicks, static_cast<uint16_t>(rd16(r->DS, kTicks) + 1));
    wr8(r->DS, kFlag, 0);
    port_out8(0x20, 0x20);
    iret(r);
}

inline void main_loop(CpuRegs* r) {
    vga_set_mode13(&g_vga);
    port_out8(0x3C8, 1);
    port_out8(0x3C9, 63);
    port_out8(0x3C9, 0);
    port_out8(0x3C9, 32);
    port_out8(0x43, 0x36);
    port_out8(0x40, static_cast<uint8_t>(kReload));
    port_out8(0x40, static_cast<uint8_t>(kReload >> 8));
    port_out8(0x21, 0x00);
    r->IF = 1;
    for (;;) {
        const uint16_t frame = rd16(r->DS, kFrames);
        wr16(r->DS, kFrames, static_cast<uint16_t>(frame + 1));
        wr8(r->DS, kFlag, 1);
        wr8(0xA000, static_cast<uint16_t>(100 * 320 + frame % 320), static_cast<uint8_t>(frame));
        wr8(0xA000, static_cast<uint16_t>(kPixelY * 320 + kPixelX), 1);
        while (rd8(r->DS, kFlag)) loop_poll(r, kSpinLoop);
    }
}

// Registers both routines and points vector 08h at the timer handler; call
// after platform_install.
inline void install() {
    far_register(kCodeSeg, kTimerOff, timer, "pacing_timer");
    far_register(kCodeSeg, kMainOff, main_loop, "pacing_main");
    wr16(0, 0x20, kTimerOff);
    wr16(0, 0x22, seg_rel(kCodeSeg));
}

}  // namespace qxtest::pacing
