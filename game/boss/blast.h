// The boss explosion blasts: five short sprite animations in the stage's
// world segment that drift up and to the left while a boss blows up.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/routine.h"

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
    static constexpr Layout kShort{19, u8{0x04}, u8{0x05}, s16{0x07}, s16{0x09}, s16{0x0B}, s16{0x0D}};
    static constexpr Layout kLong{20, u8{0x06}, u8{0x07}, s16{0x08}, s16{0x0A}, s16{0x0C}, s16{0x0E}};
};
inline constexpr uint16_t kBlastSlots = 5;

struct BlastCopy {
    uint16_t seg;
    uint16_t update, clear_all, find_free, spawn;  // entries
    uint16_t world;                                // paragraph
    DataGroup::u16 in_use_word;                    // holds the world segment
    uint16_t table;                                // world offset of slot 0
    const BlastSlot::Layout* layout;
    uint16_t spawn_ret;                            // return offset of the free-slot search
    uint32_t poll_update, poll_clear, poll_find;   // poll places
};

void boss_blast_clear_all(CpuRegs* r, const BlastCopy& k);
void boss_blast_find_free(CpuRegs* r, const BlastCopy& k);
void boss_blast_spawn(CpuRegs* r, const BlastCopy& k);
void boss_blast_update(CpuRegs* r, const BlastCopy& k);

// Where no poll place or return offset of its own is on record (stages 1 to
// 3), a copy's loops and calls are labelled with the routine's entry.
inline constexpr BlastCopy kBlastStg1{0x047E, 0x0E4C, 0x0F0B, 0x0F3D, 0x0F7E, 0x15B9, {0x0D84}, 0x25F4,
                                      &BlastSlot::kShort, 0x0F7E, code_addr(0x047E, 0x0E4C), code_addr(0x047E, 0x0F0B), code_addr(0x047E, 0x0F3D)};
inline constexpr BlastCopy kBlastStg2{0x04C4, 0x0DCE, 0x0E8D, 0x0EBF, 0x0F00, 0x16C3, {0x0DDC}, 0x2676,
                                      &BlastSlot::kLong, 0x0F00, code_addr(0x04C4, 0x0DCE), code_addr(0x04C4, 0x0E8D), code_addr(0x04C4, 0x0EBF)};
inline constexpr BlastCopy kBlastStg3{0x04C3, 0x0C33, 0x0CF2, 0x0D24, 0x0D65, 0x15F4, {0x0DC4}, 0x2608,
                                      &BlastSlot::kLong, 0x0D65, code_addr(0x04C3, 0x0C33), code_addr(0x04C3, 0x0CF2), code_addr(0x04C3, 0x0D24)};
inline constexpr BlastCopy kBlastStg4{0x04AA, 0x08E8, 0x09A7, 0x09D9, 0x0A1A, 0x15C0, {0x0E42}, 0x2584,
                                      &BlastSlot::kLong, 0x0A2B, 0x543E, 0x5470, 0x54AB};
inline constexpr BlastCopy kBlastStg5{0x0471, 0x1191, 0x1250, 0x1282, 0x12C3, 0x13F3, {0x0C9A}, 0x1546,
                                      &BlastSlot::kShort, 0x12D4, 0x5957, 0x5989, 0x59C4};

}  // namespace boss
