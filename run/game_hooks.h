// Hooks that reach into the running game from outside: the infinite shield
// in the stage programs, the intro skip (Escape or Space in the intro) and
// the pause key (P in a stage). host_key is the platform's key hook.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/dispatch.h"

// Where a stage program keeps its ship's shield, and the two ship routines
// that the shield hooks stand in front of (image-relative addresses). The
// hooks call the stage's own routines found in its registration rows.
struct ShieldHookRow {
    const char* program;
    uint16_t ship_seg_word;       // DGROUP offset of the word holding the ship block's segment
    uint16_t shield_off;          // offset of the shield word in that segment
    uint16_t hit_seg, hit_off;    // ply_hit
    uint16_t kill_seg, kill_off;  // ply_destroy
};

inline constexpr uint16_t kShipStateAt = 0x12;   // the ship's state byte, from the shield word
inline constexpr uint8_t kShipNormalState = 30;  // states below are not hit

// The five stages, ended by an all-zero row.
extern const ShieldHookRow g_shield_vars[6];
extern const ShieldHookRow* g_shield;  // the running stage's row, or null
extern uint16_t g_shield_dgroup;       // its image-relative DGROUP

extern uint8_t g_skip_pending;  // an intro skip is asked for
extern PollFn g_prev_poll;      // the poll that intro_poll wraps

// Forgets the shield row (every program start).
void shield_reset();
// For a stage program: sets the row and registers shield_hit and
// shield_kill at its routines' addresses.
void shield_hooks_register(const char* program, uint16_t dgroup);
void shield_hit(CpuRegs* r);
void shield_kill(CpuRegs* r);
// The shield word of the running stage as segment:offset; false outside a
// stage.
bool shield_word_at(uint16_t* seg, uint16_t* off);

// For the select program: registers typed_line_hook in front of its line
// entry; for every other program, nothing. Each program start forgets the
// rows that the last one typed in.
void typed_line_hook_register(const char* program);
// The select program's line entry, kbd_read_line(x, y, buffer, limit), as
// it is, with the rows its glyphs echo into (16 from y) kept clear of the
// notices while it reads.
void typed_line_hook(CpuRegs* r);
inline constexpr int kTypedLineRows = 16;

// The platform's key hook: 1 when the key (SDL scancode) was taken.
int host_key(int32_t scancode);
int qx_pause_key();
int qx_intro_skip_key();

// The poll wrapper that takes a pending intro skip.
void intro_poll(CpuRegs* r, uint32_t loop_id);
// Puts intro_poll in front of the installed poll (once).
void intro_poll_wrap();
