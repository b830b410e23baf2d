// The boss explosion blasts: five short sprite animations in the stage's
// world segment that drift up and to the left while a boss blows up.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/programs/runtime.h"
#include "core/field.h"
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "game/stage_loop/stage_world.h"

namespace boss {

// One blast record. `in_use` is 0 for a free slot, 1 while the blast lives;
// any non-zero word counts as taken. `timer` counts the moving updates left.
struct BlastSlot : Fields<BlastSlot> {
    static constexpr u16 in_use{0x00};
    struct Layout {
        uint16_t size;
        u8 frame, timer;
        s16 x, y, dx, dy;
    };
    // Stages 1 and 5; stages 2 to 4.
    static constexpr Layout kShort{.size = 19,
                                   .frame = u8{0x04},
                                   .timer = u8{0x05},
                                   .x = s16{0x07},
                                   .y = s16{0x09},
                                   .dx = s16{0x0B},
                                   .dy = s16{0x0D}};
    static constexpr Layout kLong{.size = 20,
                                  .frame = u8{0x06},
                                  .timer = u8{0x07},
                                  .x = s16{0x08},
                                  .y = s16{0x0A},
                                  .dx = s16{0x0C},
                                  .dy = s16{0x0E}};
};
inline constexpr uint16_t kBlastSlots = 5;

struct BlastCopy {
    uint16_t seg;
    uint16_t update, clear_all, find_free, spawn;  // entries
    uint16_t world;                                // paragraph
    DataGroup::u16 in_use_word;                    // holds the world segment
    uint16_t table;                                // world offset of slot 0
    const BlastSlot::Layout* layout;
    uint16_t spawn_ret;                           // return offset of the free-slot search
    uint32_t poll_update, poll_clear, poll_find;  // poll places
};

void boss_blast_clear_all(CpuRegs* r, const BlastCopy& k);
void boss_blast_find_free(CpuRegs* r, const BlastCopy& k);
void boss_blast_spawn(CpuRegs* r, const BlastCopy& k);
void boss_blast_update(CpuRegs* r, const BlastCopy& k);

// What differs between the programs' copies beyond their routines' places
// and the table's place in the world: the data-group word that holds the
// world segment, the slot layout, and whether the copy's own poll places and
// return offset are on record (stages 4 and 5). Where they are not (stages 1
// to 3), a copy's loops and calls are labelled with the routine's entry.
struct BlastPlaces {
    DataGroup::u16 in_use_word;
    const BlastSlot::Layout* layout;
    bool own_sites;
};

// A program's copy. The sites on record lie as far past their routine's
// entry in every copy.
template <class P>
constexpr BlastCopy blast_copy(const BlastPlaces& p) {
    constexpr uint16_t seg = P::boss_blast_update.seg;
    constexpr uint16_t update = P::boss_blast_update.off, clear_all = P::boss_blast_clear_all.off;
    constexpr uint16_t find_free = P::boss_blast_find_free.off, spawn = P::boss_blast_spawn.off;
    const auto site = [&](uint16_t entry, uint16_t distance) {
        return code_addr(seg, p.own_sites ? addr::past(entry, distance) : entry);
    };
    return {.seg = seg,
            .update = update,
            .clear_all = clear_all,
            .find_free = find_free,
            .spawn = spawn,
            .world = P::world,
            .in_use_word = p.in_use_word,
            .table = StageWorld<P>::blasts,
            .layout = p.layout,
            .spawn_ret = p.own_sites ? addr::past(spawn, 0x11) : spawn,
            .poll_update = site(update, 0xB6),
            .poll_clear = site(clear_all, 0x29),
            .poll_find = site(find_free, 0x32)};
}

inline constexpr BlastCopy kBlastStg1 =
    blast_copy<addr::Stg1>({.in_use_word = {0x0D84}, .layout = &BlastSlot::kShort, .own_sites = false});
inline constexpr BlastCopy kBlastStg2 =
    blast_copy<addr::Stg2>({.in_use_word = {0x0DDC}, .layout = &BlastSlot::kLong, .own_sites = false});
inline constexpr BlastCopy kBlastStg3 =
    blast_copy<addr::Stg3>({.in_use_word = {0x0DC4}, .layout = &BlastSlot::kLong, .own_sites = false});
inline constexpr BlastCopy kBlastStg4 =
    blast_copy<addr::Stg4>({.in_use_word = {0x0E42}, .layout = &BlastSlot::kLong, .own_sites = true});
inline constexpr BlastCopy kBlastStg5 =
    blast_copy<addr::Stg5>({.in_use_word = {0x0C9A}, .layout = &BlastSlot::kShort, .own_sites = true});

}  // namespace boss
