// The ship module of the stage programs: set-up and reset of the ship
// block, the per-frame update, hit and destruction, life loss with respawn
// and game over, and the parallel-port game pad (also linked, without the
// weapon step, into the select program).
//
// Each routine is one family over the register record and the program's
// copy record; every data access loads ES afresh from the data-group word
// that the copy names for it:
//
//   QX_ROUTINE(stg2, 0B7F, 0065) { ply_update(r, kPlyStg2); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/keyboard/input.h"
#include "game/player_ship/player_block.h"

// A far call of the module: callee and the return offset it pushes.
struct PlyCall {
    FarAddr to;
    uint16_t ret;
};

// The parallel-port pad reader's places and callees.
struct PadCopy {
    uint16_t seg, entry;          // load-relative code segment and entry offset
    FarVarOf<uint16_t> input;     // InputWord
    FarVarOf<uint8_t> special;    // PlayerBlock special_weapon (stages only)
    uint16_t owned_base;          // world offset of the owned flags' row (kind k at base + k)
    uint16_t world;               // load-relative world paragraph; 0 in the select program
    FarAddr outp, inp, vfx_play;  // vfx_play: stages only
    bool weapon_step;             // the stage build's switch-button step
};

// One stage program's ship module. Return offsets and data places are the
// program's own; the pad's return offsets are its entry plus fixed
// distances.
struct PlyCopy {
    uint16_t seg;    // load-relative code segment of the module
    uint16_t world;  // load-relative world paragraph
    uint16_t reset_off, init_off, update_off, hit_off, destroy_off, lose_off;  // reset_off 0: none
    bool init_sets_position;  // stage 1's ply_init also places the ship

    FarVarOf<uint16_t> block;  // the PlayerBlock's shield word, through the module's word

    // ply_init: the state record's +09h and +0Ah through one word.
    FarVarOf<uint8_t> init_start_lives, init_full_shield;

    // ply_update.
    FarVarOf<uint16_t> frames;  // second sprite-frame table, entry 0
    FarVarOf<uint16_t> clip_bottom, clip_left, clip_right, clip_top;
    FarVarOf<uint8_t> update_glide;   // entry_glide
    FarVarOf<uint16_t> update_input;  // InputWord
    PlyCall lose_from_update, fire_main, fire_special;

    // ply_hit and ply_destroy.
    uint16_t hit_ret;  // the call of ply_destroy
    PlyCall vfx_from_destroy;

    // ply_lose_life.
    FarVarOf<uint8_t> lose_full_shield, lose_glide, lose_start_lives, phase, continues, song;
    PlyCall save_state, start_song;

    PadCopy pad;
};

void ply_reset(CpuRegs* r, const PlyCopy& k);
void ply_init(CpuRegs* r, const PlyCopy& k);
void ply_update(CpuRegs* r, const PlyCopy& k);
void ply_hit(CpuRegs* r, const PlyCopy& k);
void ply_destroy(CpuRegs* r, const PlyCopy& k);
void ply_lose_life(CpuRegs* r, const PlyCopy& k);
void ply_read_lpt_pad(CpuRegs* r, const PadCopy& k);

extern const PlyCopy kPlyStg1, kPlyStg2, kPlyStg3, kPlyStg4, kPlyStg5;
extern const PadCopy kPadSel;
