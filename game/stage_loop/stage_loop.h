// The stage programs' own top level: main, the stage setup that starts and
// restarts a stage, the scenery placement of stage 3 and the screen sweep of
// the sweep power-up.
//
// Every routine that several stage programs link is one family function over
// the register record and a const instance record of what differs between
// the copies (variables, segment words, callees, return offsets); the
// bindings are in bindings.cpp, the instance records in instances.h.
//
// Conventions of all of them: Microsoft C large model far routines; DS is the
// program's data group on entry; arguments of far calls are pushed as words
// last to first (a far pointer as segment, then offset) and removed after the
// call; BP, SI and DI are saved and restored. Far variables are reached
// through the data-group word of their access site (FarPlace), read again at
// every access.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/routine.h"
#include "game/program_control/program_control.h"

namespace stg {

// --- main -----------------------------------------------------------------------

// One _fmemset of main: `count` bytes from `at` in the song (or pattern)
// flags set to `value`.
struct FlagFill {
    uint8_t at, value, count;
};

struct MainCopy {
    uint16_t seg, entry;   // the routine's code segment and entry offset
    uint16_t locals;       // bytes of locals below BP
    Callee exit, fmemset, load_state, mpu_init, sbd_midi_init, vfx_init, init, setup, frame_loop;
    struct Returns {
        uint16_t exit, load_state, sbd_midi_init, mpu_init, vfx_init, fmemset, init, setup, frame_loop;
    } rets;
    FarPlace record;         // the state record buffer
    uint16_t flags_para;   // load-relative world paragraph: the flags' far address for _fmemset
    FarPlace flags;          // the flags, for the single stores (through their own word)
    FlagFill fills[3];     // in call order; the first clears the whole array
    uint8_t fill_count;
    uint8_t stores[4];     // flag indices then set to 1 one by one, in this order
    uint8_t store_count;
    bool sets_continues;   // stage 1: three continues after the start-up
};
// Launch guard, state record, MIDI and voice start-up, the flags of the songs
// (or patterns) to load, start-up, stage setup, frame loop.
void prg_main(CpuRegs* r, const MainCopy& k);

// --- stage setup ------------------------------------------------------------------

// One store of the setup's start values: a word or byte (or the 32-bit score)
// of the data group or of a far variable.
struct StartStore {
    enum Where : uint8_t { kData, kFar };
    Where where;
    FarPlace var;        // kData: var.off is the DS offset
    uint8_t width;     // 1, 2 or 4 bytes
    uint32_t value;
};
constexpr StartStore ds_word(uint16_t off, uint16_t v) { return {StartStore::kData, far_via(0, off), 2, v}; }
constexpr StartStore ds_byte(uint16_t off, uint8_t v) { return {StartStore::kData, far_via(0, off), 1, v}; }
constexpr StartStore far_word(FarPlace var, uint16_t v) { return {StartStore::kFar, var, 2, v}; }
constexpr StartStore far_byte(FarPlace var, uint8_t v) { return {StartStore::kFar, var, 1, v}; }
constexpr StartStore far_dword(FarPlace var, uint32_t v) { return {StartStore::kFar, var, 4, v}; }

struct SetupCopy {
    uint16_t seg, entry;
    uint16_t dgroup;                 // load-relative: the segment of the file name strings
    bool reloads_state;              // prg_load_state first (all but stage 1)
    Callee load_state;
    uint16_t ret_load_state;
    StartStore starts[10];           // the start values, in their order
    uint8_t start_count;
    Callee clears[5];                // enm, eshot, item, blast, ship (ply_init or ply_reset)
    uint16_t ret_clears[5];
    FarPlace phase;
    Callee bg_draw, rnd_draw;
    uint16_t ret_bg_draw, ret_rnd_draw;
    // The spawn schedule (none in stage 5).
    bool reads_schedule;
    Callee fopen, fread, fclose;
    uint16_t ret_fopen, ret_fread, ret_fclose;
    uint16_t name, mode;             // data-group strings
    FarPlace stream;                   // the stage file pointer
    uint16_t block_para, block_off;  // load-relative world paragraph of the block
    // The song.
    FarPlace song;
    uint8_t song_value;
    Callee mus_start_song;
    uint16_t ret_mus_start_song;
    // Effect counters: six bytes from the DS offset, written from the last
    // down, right after the song (early) or after the fade level.
    uint16_t counters;
    bool counters_early;
    // The palette.
    Callee pal_read, pal_load;
    uint16_t ret_pal_read, ret_pal_load;
    uint16_t palette_record;
    FarPlace palette;                  // the far pointer of the palette buffer
    FarPlace fade_step;
    // Stage 3: the scenery placed before the voice bank.
    bool randomizes;
    Callee randomize;
    uint16_t ret_randomize;
    Callee vfx_load_bank;
    uint16_t ret_vfx_load_bank;
};
// Start values, empty object tables, the ship, phase 1, the first picture,
// the spawn schedule, the song, the palette, the effect counters idle, the
// voice bank. A schedule of which no whole item could be read is reported on
// stderr; the stage runs on with the block as it was.
void stg_setup(CpuRegs* r, const SetupCopy& k);

// Stage 3: three scenery sprites at random x beyond the right edge, each
// with a random frame.
struct RandomizeCopy {
    uint16_t seg, entry;
    Callee rand;
    uint16_t rets[6];
    FarPlace scenery;  // the first x word; the six words follow one another
};
void stg_randomize_positions(CpuRegs* r, const RandomizeCopy& k);

// --- the screen sweep ------------------------------------------------------------------

struct SweepCopy {
    uint16_t seg, entry;
    uint16_t world;          // load-relative world paragraph (sprite and enemy table)
    FarPlace sweep_x;          // the column
    FarPlace width;            // the sweep sprite's width word
    uint16_t sprite;         // world offset of the sweep SpriteFrame
    uint16_t enemies;        // world offset of the enemy table
    uint16_t enemy_size;     // bytes per enemy record
    uint16_t enemy_x;        // offset of the x word in a record
    uint16_t sweep_active;   // DS offset
    bool rereads_x;          // the column word read again at every use (stage 4)
    Callee blit_sprite, enm_destroyed;
    uint16_t ret_blit, ret_destroyed;
    uint32_t draw_loop_id, strike_loop_id;
};
// One frame of the sweep: ten sprites down the column, every enemy at or left
// of it destroyed, the column moved on by the sprite's width; past x 320 the
// sweep ends.
void stg_sweep_step(CpuRegs* r, const SweepCopy& k);

}  // namespace stg
