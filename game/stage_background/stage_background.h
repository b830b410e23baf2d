// The stage backgrounds, the ending scene's background and the sine by
// degrees that the waves use.
//
// A background does no pixel work of its own: with all four planes enabled
// and write mode 1 it copies strips of whole rows out of the two pictures in
// off-screen video memory (A800h and AC00h) into the draw page through the
// latches, one byte moved being four pixels moved, each strip shifted by its
// own multiple of a scroll position and wrapped at the picture's edge. The
// strips of a background cover all 200 rows and all 80 byte columns, so the
// page needs no clearing first (the ending's scene clears it itself).
//
// Each background exists in one program only and is one routine over its
// record; the strip forms they share are plain functions. The sine is one
// family linked into three programs:
//
//   QX_ROUTINE(stg1, 0383, 003C) { bg_draw_stage1(r, kBgStage1); }
//   QX_ROUTINE(stg5, 0BE1, 000A) { bg_sin_scaled(r, kSinStg5); }
//
// The game gives no return offsets for the backgrounds' calls nor places for
// their loops: the routine's entry offset stands for both in the call
// history and in the poll trace.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/keyboard/input.h"

inline constexpr uint16_t kBgPicture0 = 0xA800;  // off-screen picture, left half of the panorama
inline constexpr uint16_t kBgPicture1 = 0xAC00;  // off-screen picture, right half of the panorama

// Where a background runs and what of its screen module it calls, all in its
// own code segment (offsets 0 where it programs the adapter inline).
struct BgScreen {
    uint16_t seg;    // load-relative code segment of the background and its primitives
    uint16_t entry;  // the background's entry offset
    uint16_t map_mask, write_mode;
    uint16_t copy_rect;
};

struct BgStage1 {
    BgScreen screen;
    FarVarOf<int16_t> scroll_pos;
};

struct BgStage2 {
    BgScreen screen;
    FarVarOf<int16_t> scroll_pos;
};

struct BgStage3 {
    BgScreen screen;
    FarVarOf<int16_t> scroll_pos;
    FarVarOf<int16_t> shake_rows;  // in the world segment
};

struct BgStage4 {
    BgScreen screen;
    FarVarOf<int16_t> scroll_pos;
    FarVarOf<int16_t> spawn_column;
    FarVarOf<uint8_t> frame_counter;  // the ship block's, in the world segment
    FarAddr fmemset;                  // the C runtime's _fmemset
    FarAddr dir_to_velocity;
};

struct BgStage5 {
    BgScreen screen;
    FarVarOf<uint8_t> wave_phase;
    FarVarOf<uint8_t> scroll_pos;
    FarAddr sin_scaled;
};

struct BgEnding {
    BgScreen screen;
    uint16_t fill_page;            // the screen module's page fill
    FarVarOf<uint8_t> wave_phase;  // the low byte of the script's word
    FarAddr sin_scaled;
};

// What differs between the copies of the sine.
struct SinCopy {
    uint16_t table;       // DGROUP offset of the 91 entries (sine of 0..90 degrees)
    bool folds_in_place;  // the angle is folded in its argument slot, the sign kept in the local word
};

void bg_draw_stage1(CpuRegs* r, const BgStage1& k);
void bg_draw_stage2(CpuRegs* r, const BgStage2& k);
void bg_draw_stage3(CpuRegs* r, const BgStage3& k);
void bg_draw_stage4(CpuRegs* r, const BgStage4& k);
void bg_draw_stage5(CpuRegs* r, const BgStage5& k);
void bg_draw_ending(CpuRegs* r, const BgEnding& k);

// bg_sin_scaled(angle): AX := the table's sine of the angle in degrees (the
// entry of the angle folded into 0..90, negated above 180); DX := the high
// word of that signed product, BX := twice the folded angle. An angle
// outside 0..360 is first brought into 0..359 modulo 360.
void bg_sin_scaled(CpuRegs* r, const SinCopy& k);
// CALL FAR to the sine of copy k from caller_cs:ret_off (absolute segment),
// the angle pushed before and removed after, in one step: where the fast
// paths are on and the stack segment lies in ordinary memory. It leaves
// memory, the registers and the write and change counts as the push, the
// dispatched call and the ADD SP leave them; the dispatcher's own records
// (its ring of recent calls, its far-call stack) do not list the call.
// Gives false, having done nothing, where it does not apply.
bool bg_sin_scaled_call(CpuRegs* r, const SinCopy& k, uint16_t caller_cs, uint16_t ret_off, uint16_t angle);
// The copy of the sine whose binding is the routine at `at` now, null when
// the routine there is none of them.
const SinCopy* bg_sin_copy(FarAddr at);

// The records of the programs' copies (instances test, benchmark).
extern const BgStage1 kBgStage1;
extern const BgStage2 kBgStage2;
extern const BgStage3 kBgStage3;
extern const BgStage4 kBgStage4;
extern const BgStage5 kBgStage5;
extern const BgEnding kBgEnding;
extern const SinCopy kSinStg4, kSinStg5, kSinEpilog;
