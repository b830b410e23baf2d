// The screen module's string instructions: REP MOVSB and REP STOSB as one
// step without polling, by the memory access rule byte after byte, or in
// one native stretch where the adapter state makes that the same thing.
#pragma once

#include <cstddef>

#include "core/cpu.h"

// REP MOVSB from src_seg:SI to ES:DI, CX bytes. A forward move whose two
// ends lie wholly in the VGA window while the adapter is unchained and in
// write mode 1 is done plane by plane: each enabled plane receives its own
// bytes from the source offsets, and the latches end as the last read left
// them.
void gfx_rep_movsb(CpuRegs* r, uint16_t src_seg);
// REP STOSB of AL to ES:DI, CX bytes. A forward store wholly in the VGA
// window while every enabled plane takes the byte unchanged fills those
// planes directly.
void gfx_rep_stosb(CpuRegs* r);

// `rows` such moves of n bytes in one stretch, rows 80 bytes apart at both
// ends, from src_seg:src_off to dst_seg:dst_off: the latched move above,
// when it applies to every row (n > 0). Gives false, having done nothing,
// when it does not; the caller keeps the registers, the write count and
// its own bookkeeping of the rows.
bool gfx_latched_rows(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n,
                      uint32_t rows);

// A stretch that gfx_latched_rows applies to: the plane offsets of its two
// ends, the bytes of a row and the rows.
struct LatchedRows {
    uint32_t s, d, n, rows;
};
// Whether gfx_latched_rows applies to the stretch, its plane offsets then in
// *out; moves nothing.
bool gfx_latched_rows_apply(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n,
                            uint32_t rows, LatchedRows* out);
// Stretches found to apply, with the adapter as it was then, moved one after
// the other as gfx_latched_rows moves each.
void gfx_latched_rows_move(const LatchedRows* runs, size_t count);
