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
#include "core/few.h"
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
    uint16_t seg, entry;  // the routine's code segment and entry offset
    uint16_t locals;      // bytes of locals below BP
    FarAddr exit, fmemset, load_state, mpu_init, sbd_midi_init, vfx_init, init, setup, frame_loop;
    struct Returns {
        uint16_t exit, load_state, sbd_midi_init, mpu_init, vfx_init, fmemset, init, setup, frame_loop;
    } rets;
    FarPlace record;         // the state record buffer
    uint16_t flags_para;     // load-relative world paragraph: the flags' far address for _fmemset
    FarPlace flags;          // the flags, for the single stores (through their own word)
    Few<FlagFill, 3> fills;  // in call order; the first clears the whole array
    Few<uint8_t, 4> stores;  // flag indices then set to 1 one by one, in this order
    bool sets_continues;     // stage 1: three continues after the start-up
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
    FarPlace var;   // kData: var.off is the DS offset
    uint8_t width;  // 1, 2 or 4 bytes
    uint32_t value;
};
constexpr StartStore ds_word(uint16_t off, uint16_t v) {
    return {.where = StartStore::kData, .var = far_via(0, off), .width = 2, .value = v};
}
constexpr StartStore ds_byte(uint16_t off, uint8_t v) {
    return {.where = StartStore::kData, .var = far_via(0, off), .width = 1, .value = v};
}
constexpr StartStore far_word(FarPlace var, uint16_t v) {
    return {.where = StartStore::kFar, .var = var, .width = 2, .value = v};
}
constexpr StartStore far_byte(FarPlace var, uint8_t v) {
    return {.where = StartStore::kFar, .var = var, .width = 1, .value = v};
}
constexpr StartStore far_dword(FarPlace var, uint32_t v) {
    return {.where = StartStore::kFar, .var = var, .width = 4, .value = v};
}

// What the set-ups hold apart from their program's names and the stage's
// world variables (stage 5 reads no schedule). The calls lie as far from
// the first call of their part in every copy: the five clears 5 bytes apart,
// the render's call 5 bytes past the background's, the schedule's read and
// close 33h and 49h bytes past its open, the palette's load 1Eh bytes past
// its read, the state's reload 0Eh bytes past the entry; `rets` holds the
// parts' first calls as distances past the entry (0: none).
struct SetupAt {
    const char* program;         // "stg1", for the line of a schedule that cannot be read
    bool reloads_state;          // prg_load_state first (all but stage 1)
    Few<StartStore, 10> starts;  // the start values, in their order
    FarAddr ship_clear;          // ply_init or ply_reset
    uint16_t phase_word;
    FarAddr bg_draw;
    // The spawn schedule (none in stage 5).
    bool reads_schedule;
    uint16_t name, mode;  // data-group strings
    FarPlace stream;      // the stage file pointer
    uint16_t block_off;   // in the world paragraph
    // The song.
    uint16_t song_word;
    uint8_t song_value;
    // Effect counters: six bytes from the DS offset, written from the last
    // down, right after the song (early) or after the fade level.
    uint16_t counters;
    bool counters_early;
    // The palette.
    uint16_t palette_record;
    FarPlace palette;  // the far pointer of the palette buffer
    FarPlace fade_step;
    // Stage 3: the scenery placed before the voice bank.
    bool randomizes;
    FarAddr randomize;
    struct Returns {
        uint16_t clears, bg_draw, fopen, mus_start_song, pal_read, randomize, vfx_load_bank;
    } rets;
};

// What a set-up takes from its program's names and the stage's world
// variables, and the return offsets that follow from its own distances.
struct SetupDerived {
    uint16_t seg, entry;
    uint16_t dgroup;  // load-relative: the segment of the file name strings
    FarAddr load_state;
    uint16_t ret_load_state;
    FarAddr clears[5];  // enm, eshot, item, blast, ship (ply_init or ply_reset)
    uint16_t ret_clears[5];
    FarPlace phase;
    FarAddr rnd_draw;
    uint16_t ret_bg_draw, ret_rnd_draw;
    FarAddr fopen, fread, fclose;
    uint16_t ret_fopen, ret_fread, ret_fclose;
    uint16_t block_para;  // load-relative world paragraph of the schedule's block
    FarPlace song;
    FarAddr mus_start_song;
    uint16_t ret_mus_start_song;
    FarAddr pal_read, pal_load;
    uint16_t ret_pal_read, ret_pal_load;
    uint16_t ret_randomize;
    FarAddr vfx_load_bank;
    uint16_t ret_vfx_load_bank;
};

struct SetupCopy : SetupAt, SetupDerived {};
// Start values, empty object tables, the ship, phase 1, the first picture,
// the spawn schedule, the song, the palette, the effect counters idle, the
// voice bank. A schedule of which no whole item could be read is reported
// (dos_playing_on_without: on stderr, and in a window over the picture); the
// stage runs on with the block as it was.
void stg_setup(CpuRegs* r, const SetupCopy& k);
// The spawn schedule: one read of this many bytes.
inline constexpr uint16_t kScheduleBytes = 4096;
// What the set-up of stage program `program` ("stg1") reads of the file it
// opens through the mode string at data-group offset mode: of the spawn
// schedule, all of it at once. 0 for another place or program.
uint32_t stg_reads_first(const char* program, uint16_t mode);

// Stage 3: three scenery sprites at random x beyond the right edge, each
// with a random frame.
struct RandomizeCopy {
    uint16_t seg, entry;
    FarAddr rand;
    uint16_t rets[6];
    FarPlace scenery;  // the first x word; the six words follow one another
};
void stg_randomize_positions(CpuRegs* r, const RandomizeCopy& k);

// --- the screen sweep ------------------------------------------------------------------

struct SweepCopy {
    uint16_t seg, entry;
    uint16_t world;         // load-relative world paragraph (sprite and enemy table)
    FarPlace sweep_x;       // the column
    FarPlace width;         // the sweep sprite's width word
    uint16_t sprite;        // world offset of the sweep SpriteFrame
    uint16_t enemies;       // world offset of the enemy table
    uint16_t enemy_size;    // bytes per enemy record
    uint16_t enemy_x;       // offset of the x word in a record
    uint16_t sweep_active;  // DS offset
    bool rereads_x;         // the column word read again at every use (stage 4)
    FarAddr blit_sprite, enm_destroyed;
    uint16_t ret_blit, ret_destroyed;
    uint32_t draw_loop_id, strike_loop_id;
};
// One frame of the sweep: ten sprites down the column, every enemy at or left
// of it destroyed, the column moved on by the sprite's width; past x 320 the
// sweep ends.
void stg_sweep_step(CpuRegs* r, const SweepCopy& k);

}  // namespace stg

namespace stg {

// --- the frame loop ----------------------------------------------------------------------

// The palette work of a stage tied to its timeline.
enum class LoopPalette : uint8_t {
    kNone,      // stage 4
    kTimeline,  // stage 1: three ranges darken over steps 190..219 and brighten over 220..249
    kStorm,     // stage 2: darkening and lightning after the background
    kBlink,     // stage 3: darkening and a blinking colour 32
};

// Return offsets of the loop's far calls.
struct LoopReturns {
    uint16_t fade_in, item, boss, enm, ply, pshot, eshot, blast;
    uint16_t timeline_fade, timeline_load;          // stage 1
    uint16_t blink_fade, blink_red, blink_palette;  // stage 3
    uint16_t cue_stop, cue_theme, cue_boss, cue_boss_song, cue_approach_song;
    uint16_t late_boss;  // stage 1: boss_update after the cue
    uint16_t spawn, wait, bg;
    uint16_t storm_fade, storm_rand, storm_load, storm_frame, storm_x, storm_blit, storm_blackout;  // stage 2
    uint16_t rnd;
    uint16_t wait_find, wait_song;  // stage 1: the screen-clear wait
    uint16_t down_text, down_fade;
    uint16_t clear_blit, clear_song, clear_bonus, clear_chain;
    uint16_t prompt_blit, prompt_text, y_stop, y_fade, y_fill, y_flip, y_setup, y_ply_init, n_chain, timeout_chain;
    uint16_t approach_blit, approach_fade, approach_song, approach_boss;
    uint16_t sweep, pause_text, randomize, flip, pad, esc_chain;
};

// What the frame loops of stages 1 to 4 hold apart from their program's
// names: their frame, the callees not every copy makes, the returns, the
// places and values of their variables and the ways they differ.
struct LoopAt {
    uint16_t locals;  // fade_frame at BP-2, continue_marker at BP-4 (stage 3: flash_rgb at BP-14)
    FarAddr load_dac, blackout, set_dac_color, bg_draw, randomize, rand, enm_find_free;
    // The segment words of the accesses to the stage's world variables, the
    // ship's and the state record's fields (0: through the world paragraph).
    struct Words {
        uint16_t phase_ply, phase_boss, phase_timeline, phase, phase_pause, frame_count, pad_on, pacing, last_scan,
            prompt_scan, song, lives, ship_frame, bonus_pass, ship_x, ship_y, continues, start_lives;
    } words;
    LoopReturns rets;
    FarPlace palette, fade_step_reset, fade_step_test, fade_word, scenery, cue_flag, cue_flag_start, cue_timer,
        fade_red, flyoff, sweep_x, approach_x, playing, playing_prompt, approach_height;
    uint16_t stage_block;  // world offsets
    uint16_t clear_sprite, continue_sprite, approach_sprite, bolt_frames;
    uint16_t prompt_text, down_text, pause_text;  // data-group strings
    uint16_t limits, cue_state;                   // data-group offsets
    uint16_t fade_first;                          // the fade-in's range starts here (to 159)
    uint8_t spawn_after;                          // a timeline step after this many frames + 1
    uint8_t cue_step, theme;
    uint8_t approach_fade_level;  // fade_step at the start of the approach (0: none written)
    uint16_t fade_resets[2];      // timeline steps at which the fade level restarts (0: none)
    LoopPalette palette_kind;
    bool entry_speed;        // stage 1: scroll_speed := 10 at entry
    bool entry_marker;       // continue_marker := 16 at entry
    bool boss_early;         // boss_update before enm_update_all (else after the cue)
    bool approach_speed_up;  // stage 1: the scroll speeds up again in the approach
    bool midboss;            // the interlude at step 128 and the cues of the mid-stage boss
    bool approach_fades;     // the approach darkens 128..159
    bool screen_clear_wait;  // stage 1: phase 14
    bool down_fades;         // stage 1: phase 15 brightens 128..159
    bool continue_speed;     // the 'Y' branch stores 10 into scroll_speed
    bool continue_ply_init;  // the 'Y' branch calls ply_init
    bool pause_in_11;        // the pause text also in phase 11
};

// What a frame loop takes from its program's names and the stage's world
// variables.
struct LoopDerived {
    uint16_t seg, entry;
    uint16_t world;  // load-relative world paragraph: the schedule, the sprite frames
    FarAddr fade_step, item_update, enm_update_all, ply_update, pshot_update, eshot_update, blast_update, boss_update,
        enm_spawn, wait_vretrace, rnd_draw, sweep_step, blit_sprite, flip_page, pad, chain_next, mus_stop,
        mus_start_song, boss_begin_phase, txt_draw_string, fade_blocking, fill_page, setup, ply_init, bonus_run;

    // The phase byte, as each group of tests reaches it.
    FarPlace phase_ply, phase_boss, phase_timeline, phase, phase_pause;
    FarPlace frame_count, pad_on, pacing, last_scan, prompt_scan, song, lives, ship_frame, bonus_pass, ship_x, ship_y,
        continues, start_lives;
    uint32_t loop_id;  // poll identifier of every back edge
};

// Stages 1 to 4. Variables of the data group sit at the same offsets in the
// four programs (timeline_step 42h, scroll_pos 44h, scroll_speed 46h,
// sweep_active 4Ah, spawn_divider 4Dh, clear_song_pending 4Eh, effect
// counters 50h..55h); far variables are reached through the places given.
struct LoopCopy : LoopAt, LoopDerived {};
// The stage's frames until the program leaves: fade-in, updates gated by
// the phase, scroll, timeline with the spawn schedule and palette effects,
// the music cue, the render, the phase cases (approach, screen-clear wait,
// boss down, stage clear, continue prompt), sweep, pause text, flip, effect
// counters, pacing wait, Esc. While the continue prompt stands, the ends of
// the schedule and of a cue change neither phase nor song.
void stg_frame_loop(CpuRegs* r, const LoopCopy& k);

// Stage 5: a count in phase 1 brings the boss's three forms; the stage ends
// with a fly-out under palette flashes.
struct Stage5Returns {
    uint16_t fade_in, item, boss, enm, ply, pshot, eshot, blast, fade_stop, final_song, final_boss, form0, form1;
    uint16_t bg, rnd, down_text, flash_low, flash_high, end_chain, prompt_blit, prompt_text, song_end_chain;
    uint16_t y_stop, y_fade, y_fill, y_flip, y_setup, y_ply_init, n_chain, no_continue_chain;
    uint16_t pause_text, flip, pad, esc_chain;
};
struct Stage5LoopCopy {
    uint16_t seg, entry;
    uint16_t locals;
    uint16_t world;
    FarAddr fade_step, item_update, boss_update, enm_update_all, ply_update, pshot_update, eshot_update, blast_update,
        mus_stop, mus_start_song, boss_begin_phase, bg_draw, rnd_draw, blit_sprite, txt_draw_string, flash_step,
        chain_next, fade_blocking, fill_page, flip_page, setup, ply_init, pad;
    Stage5Returns rets;
    FarPlace fade_flag, fade_level, song, playing_down, playing_prompt, phase, frame_count, ship_x, fade_word, pacing,
        flyoff, boss_form, boss_hp, boss_flash, continues, pad_on, prompt_scan, last_scan;
    uint16_t continue_sprite;  // world offset
    uint16_t prompt_text, down_text, pause_text;
    uint32_t loop_id;
};
void stg5_frame_loop(CpuRegs* r, const Stage5LoopCopy& k);

}  // namespace stg
