// Player weapon firing in the stage programs: the free-record searches of
// the main-shot and special-shot tables, and the routines that fill them
// when the player fires the main weapon (with the orbiting option's shots)
// and the selected special weapon.
//
// Each routine is one family over the register record and the program's
// copy record:
//
//   QX_ROUTINE(stg2, 05CA, 0080) { wpn_fire_main(r, kWpnStg2); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/enemy_shots/shot_slot.h"
#include "game/keyboard/input.h"

// One shot table: the data-group word through which its state words are
// read, its first record, its length.
struct ShotTable {
    Field<DataGroup, uint16_t> state_word;
    uint16_t start;
    uint16_t count;
};

// One stage program's weapon module. The loops of the two firing routines
// have no poll sites on record: they poll with their routine's entry
// address. The searches poll at their entry + 49h.
struct WpnCopy {
    uint16_t seg;    // load-relative code segment
    uint16_t world;  // load-relative world paragraph
    uint16_t find_main_off, find_special_off, fire_main_off, fire_special_off;
    const ShotSlot::Layout* layout;

    ShotTable main, special;
    Field<DataGroup, uint16_t> special_word_kind25;  // the special table's state words, kind 25

    FarVarOf<uint16_t> block;                                    // the PlayerBlock's shield word
    uint16_t frames;                                             // world offset of the shot sprite-frame table
    Field<DataGroup, uint16_t> frames_word_option, frames_word;  // widths: the option's shot; the others
    FarVarOf<uint8_t> sfx_slot0;                                 // sound-effect slot 0 in the data group

    // Kind 25's target test: the enemies' state words from `targets` with
    // `target_stride`, or (stage 5) the boss's hit-point word at `targets`.
    Field<DataGroup, uint16_t> target_word;
    uint16_t targets, target_stride;
    bool target_boss;

    uint16_t ret_main_test, ret_main_shot;  // the two calls of the main search
    uint16_t ret_special[5];                // kinds 26, 27, 28, the kind-29 test and its loop
};

inline constexpr uint16_t kSearchLoopAt = 0x49;  // the searches' loop branch, from the entry

// The free-record report of a table: NO_SLOT when none is free, else the
// number of free records * 256 + the highest free one.
void wpn_find_free_main(CpuRegs* r, const WpnCopy& k);
void wpn_find_free_special(CpuRegs* r, const WpnCopy& k);
void wpn_fire_main(CpuRegs* r, const WpnCopy& k);
void wpn_fire_special(CpuRegs* r, const WpnCopy& k);

extern const WpnCopy kWpnStg1, kWpnStg2, kWpnStg3, kWpnStg4, kWpnStg5;
