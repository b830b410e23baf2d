// What the palette routines share: far variables reached through a segment
// word of the data group, far call targets, and the calls into the C
// runtime and between the palette routines, made as the game's code makes
// them (arguments pushed last first, removed by the caller).
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/field.h"
#include "core/memory.h"
#include "core/routine.h"
#include "core/segment.h"

inline uint16_t far_block(const CpuRegs* r, FarVar v) { return DataRef(r->DS).get(v.seg_word); }

// The far pointer held by `v` (offset word, then segment word).
inline FarPtr far_ptr_at(CpuRegs* r, FarVar v) {
    r->ES = far_block(r, v);
    return load_as<FarPtr>(Segment(r->ES), v.off);
}
inline uint8_t far_byte_at(CpuRegs* r, FarVar v) {
    r->ES = far_block(r, v);
    return Segment(r->ES).rd8(v.off);
}
inline uint16_t far_word_at(CpuRegs* r, FarVar v) {
    r->ES = far_block(r, v);
    return Segment(r->ES).rd16(v.off);
}
inline void set_far_word(CpuRegs* r, FarVar v, uint16_t value) {
    r->ES = far_block(r, v);
    Segment(r->ES).wr16(v.off, value);
}
inline void set_far_byte(CpuRegs* r, FarVar v, uint8_t value) {
    r->ES = far_block(r, v);
    Segment(r->ES).wr8(v.off, value);
}

// Byte k (0..767 for a palette entry's component) behind the far pointer
// held by `v`: offset arithmetic in 16 bits, the segment word as read.
inline uint8_t pal_byte(CpuRegs* r, FarVar v, uint16_t k) {
    const FarPtr p = far_ptr_at(r, v);
    return rd8(p.seg, add_w(p.off, k));
}
// The offset of component c of entry i: 3 * i (low word of the signed
// product) + c.
inline uint16_t entry_at(uint16_t i, uint16_t c = 0) { return add_w(mul_lo(i, 3), c); }

// CALL FAR to `to` from code segment my_seg; the return offset is the one
// the call pushes in the game's code.
inline void call_to(CpuRegs* r, FarAddr to, uint16_t my_seg, uint16_t ret_off) {
    call_far(r, nullptr, to.seg, to.off, my_seg, ret_off);
}

// The three C runtime block calls and the DAC load, each with its arguments
// pushed and removed around the far call.
inline void crt_fmemset(CpuRegs* r, FarAddr fn, uint16_t my_seg, uint16_t ret_off, FarPtr dst, uint16_t value,
                        uint16_t count) {
    call_far_args(r, fn, my_seg, ret_off, {dst.off, dst.seg, value, count});
}
inline void crt_fmemmove(CpuRegs* r, FarAddr fn, uint16_t my_seg, uint16_t ret_off, FarPtr dst, FarPtr src,
                         uint16_t count) {
    call_far_args(r, fn, my_seg, ret_off, {dst.off, dst.seg, src.off, src.seg, count});
}
inline void call_load_dac_range(CpuRegs* r, FarAddr fn, uint16_t my_seg, uint16_t ret_off, FarPtr palette,
                                uint16_t first, uint16_t last) {
    call_far_args(r, fn, my_seg, ret_off, {palette.off, palette.seg, first, last});
}

// A DAC index 16-bit signed, cut into 0..255.
inline uint16_t dac_index_cut(uint16_t v) {
    const int16_t s = sw(v);
    return static_cast<uint16_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

inline constexpr uint16_t kPaletteBytes = 768;
inline constexpr uint16_t kDacIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;
