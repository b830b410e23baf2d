// The infinite-shield mode: set by the launcher's setting or by typing the
// cheat key sequence during play, which also plays a short chime. Once on,
// it stays on for the rest of the run.
#pragma once

#include <cstdint>

#include "core/cpu.h"

inline constexpr int kCheatKeys = 10;
inline constexpr int kChimeRate = 22050;
inline constexpr int kChimeBytes = 9480;

extern int32_t g_infinite_shield;
extern int32_t g_cheat_step;              // keys of the sequence matched so far
extern int32_t g_first_btn;               // button group of the ninth key (5 or 6)
extern int32_t g_in_menu;                 // keys count only while non-zero; 1 at start
extern uint8_t g_chime_pcm[kChimeBytes];  // 8-bit unsigned mono at 22050 Hz
extern int32_t g_chime_ready;
// Called by cheat_poll while the mode is on; nothing sets it.
extern void (*cheat_shield_fn)(CpuRegs* regs);

// Every key press (SDL scancode) that the host key hook did not take.
void cheat_on_key(int32_t scancode);
int32_t cheat_is_infinite_shield();
void cheat_set_infinite_shield(int32_t on);
void cheat_set_in_menu(int32_t on);
// Once per host poll.
void cheat_poll(CpuRegs* regs);
void cheat_build_chime();
void cheat_play_sound();
