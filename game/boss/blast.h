// The boss explosion blasts: five short sprite animations in the stage's
// world segment that drift up and to the left while a boss blows up.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/programs/runtime.h"
#include "core/field.h"
#include "core/routine.h"
#include "core/programs/addresses.h"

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

// Where no poll place or return offset of its own is on record (stages 1 to
// 3), a copy's loops and calls are labelled with the routine's entry.
inline constexpr BlastCopy kBlastStg1{.seg = addr::stg1::boss_blast_update.seg,
                                      .update = addr::stg1::boss_blast_update.off,
                                      .clear_all = addr::stg1::boss_blast_clear_all.off,
                                      .find_free = addr::stg1::boss_blast_find_free.off,
                                      .spawn = addr::stg1::boss_blast_spawn.off,
                                      .world = addr::stg1::world,
                                      .in_use_word = {0x0D84},
                                      .table = 0x25F4,
                                      .layout = &BlastSlot::kShort,
                                      .spawn_ret = 0x0F7E,
                                      .poll_update = code_addr(0x047E, 0x0E4C),
                                      .poll_clear = code_addr(0x047E, 0x0F0B),
                                      .poll_find = code_addr(0x047E, 0x0F3D)};
inline constexpr BlastCopy kBlastStg2{.seg = addr::stg2::boss_blast_update.seg,
                                      .update = addr::stg2::boss_blast_update.off,
                                      .clear_all = addr::stg2::boss_blast_clear_all.off,
                                      .find_free = addr::stg2::boss_blast_find_free.off,
                                      .spawn = addr::stg2::boss_blast_spawn.off,
                                      .world = addr::stg2::world,
                                      .in_use_word = {0x0DDC},
                                      .table = 0x2676,
                                      .layout = &BlastSlot::kLong,
                                      .spawn_ret = 0x0F00,
                                      .poll_update = code_addr(0x04C4, 0x0DCE),
                                      .poll_clear = code_addr(0x04C4, 0x0E8D),
                                      .poll_find = code_addr(0x04C4, 0x0EBF)};
inline constexpr BlastCopy kBlastStg3{.seg = addr::stg3::boss_blast_update.seg,
                                      .update = addr::stg3::boss_blast_update.off,
                                      .clear_all = addr::stg3::boss_blast_clear_all.off,
                                      .find_free = addr::stg3::boss_blast_find_free.off,
                                      .spawn = addr::stg3::boss_blast_spawn.off,
                                      .world = addr::stg3::world,
                                      .in_use_word = {0x0DC4},
                                      .table = 0x2608,
                                      .layout = &BlastSlot::kLong,
                                      .spawn_ret = 0x0D65,
                                      .poll_update = code_addr(0x04C3, 0x0C33),
                                      .poll_clear = code_addr(0x04C3, 0x0CF2),
                                      .poll_find = code_addr(0x04C3, 0x0D24)};
inline constexpr BlastCopy kBlastStg4{.seg = addr::stg4::boss_blast_update.seg,
                                      .update = addr::stg4::boss_blast_update.off,
                                      .clear_all = addr::stg4::boss_blast_clear_all.off,
                                      .find_free = addr::stg4::boss_blast_find_free.off,
                                      .spawn = addr::stg4::boss_blast_spawn.off,
                                      .world = addr::stg4::world,
                                      .in_use_word = {0x0E42},
                                      .table = 0x2584,
                                      .layout = &BlastSlot::kLong,
                                      .spawn_ret = 0x0A2B,
                                      .poll_update = 0x543E,
                                      .poll_clear = 0x5470,
                                      .poll_find = 0x54AB};
inline constexpr BlastCopy kBlastStg5{.seg = addr::stg5::boss_blast_update.seg,
                                      .update = addr::stg5::boss_blast_update.off,
                                      .clear_all = addr::stg5::boss_blast_clear_all.off,
                                      .find_free = addr::stg5::boss_blast_find_free.off,
                                      .spawn = addr::stg5::boss_blast_spawn.off,
                                      .world = addr::stg5::world,
                                      .in_use_word = {0x0C9A},
                                      .table = 0x1546,
                                      .layout = &BlastSlot::kShort,
                                      .spawn_ret = 0x12D4,
                                      .poll_update = 0x5957,
                                      .poll_clear = 0x5989,
                                      .poll_find = 0x59C4};

}  // namespace boss
