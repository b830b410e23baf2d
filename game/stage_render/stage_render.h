// The stage frame render: once per frame, every moving object of a stage
// and the status panel drawn into the back page over the background, the
// objects' animation frames advanced, their one-frame flash requests used
// up and the option pods' offsets worked out for the next frame's updates.
//
// One family over the register record and the program's copy record: the
// copies differ in their places (world offsets, data-group words), record
// layouts, callees, return offsets and a few drawing rules of their own.
//
//   QX_ROUTINE(stg4, 0000, 09D4) { rnd_draw_frame(r, kRndStg4); }
//
// Every record access loads ES from the data-group word that the copy names
// for it; the sprite-frame tables' next-frame bytes, the owned-weapon test of
// the panel and the segment of every far pointer passed on use the world
// paragraph itself. Both reach the same memory.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/enemies/enemy_slot.h"
#include "game/enemy_shots/shot_slot.h"
#include "game/keyboard/input.h"

namespace rnd {

using Word = DataGroup::u16;

// A table of records in the world segment: the data-group word through which
// the render reaches it and the world offset of record 0's first field as
// the record's owner counts it.
struct Table {
    Word word;
    uint16_t base;
};

// The blast records (in-use word, frame, centre), as the render reads them;
// the two record sizes place them differently.
struct BlastLayout {
    uint16_t size;
    uint16_t in_use, frame, x, y;
};
inline constexpr BlastLayout kBlast19{.size = 19, .in_use = 0x00, .frame = 0x04, .x = 0x07, .y = 0x09};
inline constexpr BlastLayout kBlast20{.size = 20, .in_use = 0x00, .frame = 0x06, .x = 0x08, .y = 0x0A};

// The item records: kind (200 free, else the second table's frame), centre.
inline constexpr uint16_t kItemSize = 5, kItemKind = 0x00, kItemX = 0x01, kItemY = 0x03;

// The boss's fields as world offsets, and the words through which they are
// reached: the flash colour's first read, the phase byte, the hit points,
// and the rest of the block (pose, centre, mode, the flash colour's clearing).
struct BossPlaces {
    uint16_t hp, mode, pose, flash, x, y;  // mode: stage 1 only
    uint16_t phase;                        // the stage's phase byte
    Word flash_read_word, phase_word, hp_word, block_word;
};

// Return offsets of the far calls, in code segment 0000h. A site that a
// copy does not have holds 0.
struct RndReturns {
    uint16_t item, enemy_shot, enemy_scaled, enemy, enemy_edge;
    uint16_t boss, boss_silhouette, boss_edge;
    uint16_t player_shot, special_shot;
    uint16_t barrier, ship, dir, pod_plus, pod_minus, weapon26, weapon29_below, weapon29_above;
    uint16_t blast, foreground;
    uint16_t panel, icon, score_sprintf, score_text, counter, lives_sprintf, lives_text;
    uint16_t cell_empty, cell_full, bonus;
};

// The lower-edge sprite of stage 2: where an enemy or the boss crosses the
// clip window's lower edge, one of three frames of the first table.
struct LowerEdge {
    Word clip_word_enemies, clip_word_boss;        // the blitter's segment (clip bottom)
    Word counter_word_enemies, counter_word_boss;  // the world (frame counter)
};

// Stage 3's three foreground objects: x word and frame-number word each.
struct Foreground {
    Word word;      // x words
    uint16_t base;  // record 0's x word; 4 bytes a record
};

struct RndCopy {
    const char* program;
    uint16_t entry;               // offset in code segment 0000h
    uint32_t loop_id;             // the loops' poll site: the routine's entry (no sites of their own are on record)
    uint16_t world;               // load-relative paragraph of the world segment
    uint16_t frames_a, frames_b;  // the two sprite-frame tables, world offsets
    uint16_t buffer;              // text buffer at BP - buffer (the temporary word right below it)

    Table items, enemy_shots, enemies, player_shots, special_shots, blasts, player, record;
    Word tint_word;  // the blitter's segment
    const ShotSlot::Layout* shot;
    const EnemySlot::Layout* enemy;
    BlastLayout blast;
    BossPlaces boss;
    Word pose_counter_word;               // frame counter word of the boss pose step
    uint16_t score_format, lives_format;  // DGROUP offsets

    // Callees (load-relative segments).
    uint16_t blit_seg;  // blit_sprite 003Bh, the silhouette 021Fh, scaled 0AB1h, image put 0E0Fh
    FarAddr txt_draw_string, dir_to_velocity, sprintf;

    // Copy-specific rules.
    bool release_1220;      // an enemy at 1220 is freed after its last drawing
    bool scaled_kind68;     // enemies of kind 68 drawn scaled, size byte / 3
    bool silhouette_mode5;  // the boss in mode 5 drawn as a silhouette
    bool pose_every_frame;  // else on odd frame counters only
    bool has_lower_edge;
    LowerEdge edge;
    bool has_foreground;
    Foreground foreground;
    bool panel_puts;  // panel frame and icon put by their corners at (137, 0), (153, 4)

    RndReturns ret;
};

}  // namespace rnd

// rnd_draw_frame(): far, no arguments, no result; keeps SI, DI and BP.
void rnd_draw_frame(CpuRegs* r, const rnd::RndCopy& k);
// An entry that the game registers in the middle of a copy's code and never
// calls: reaching it ends the run with the fault report naming it.
[[noreturn]] void rnd_unused_entry(CpuRegs* r, uint16_t seg, uint16_t off, const char* name);

extern const rnd::RndCopy kRndStg1, kRndStg2, kRndStg3, kRndStg4, kRndStg5;
