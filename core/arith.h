// 16-bit arithmetic as the 8086 does it, for values held in C++ variables.
//
// C++ promotes uint16_t and int16_t to int before it computes, so
// `uint16_t * uint16_t` can overflow int (undefined behaviour) and a sum of
// two words is not a word. Translated code computes through these helpers
// instead: every product is formed in 32 bits, every word result wraps.
#pragma once

#include <cstdint>

#include "core/cpu.h"

// MUL: the unsigned 32-bit product of two words (DX:AX).
inline constexpr uint32_t mul_u16(uint16_t a, uint16_t b) { return uint32_t{a} * uint32_t{b}; }
// IMUL: the signed 32-bit product of two words taken as signed (DX:AX).
inline constexpr int32_t imul_s16(uint16_t a, uint16_t b) {
    return int32_t{static_cast<int16_t>(a)} * int32_t{static_cast<int16_t>(b)};
}
// The low word of a product (MUL or IMUL: the same bits), as the two-operand
// forms and address arithmetic keep it.
inline constexpr uint16_t mul_lo(uint16_t a, uint16_t b) { return static_cast<uint16_t>(mul_u16(a, b)); }

// Word addition, subtraction and negation, wrapping at 16 bits.
inline constexpr uint16_t add_w(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t{a} + b); }
inline constexpr uint16_t sub_w(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t{a} - b); }
inline constexpr uint16_t neg_w(uint16_t a) { return static_cast<uint16_t>(0u - a); }

// Shifts of a word by a count the 8086 masks to five bits (0-31). Left and
// logical right shifts of 16 or more give 0; the arithmetic right shift
// fills with the sign.
inline constexpr uint16_t shl_w(uint16_t v, unsigned n) {
    n &= 31u;
    return n >= 16 ? 0 : static_cast<uint16_t>(uint32_t{v} << n);
}
inline constexpr uint16_t shr_w(uint16_t v, unsigned n) {
    n &= 31u;
    return n >= 16 ? 0 : static_cast<uint16_t>(v >> n);
}
inline constexpr uint16_t sar_w(uint16_t v, unsigned n) {
    n &= 31u;
    const int32_t s = static_cast<int16_t>(v);
    return static_cast<uint16_t>(s >> (n >= 16 ? 15 : n));
}

// A word taken as signed, and a signed value stored back as a word.
inline constexpr int16_t sw(uint16_t v) { return static_cast<int16_t>(v); }
inline constexpr uint16_t uw(int32_t v) { return static_cast<uint16_t>(v); }

// MUL r/m16 and IMUL r/m16 on the record: DX:AX = AX * v. CF and OF are set
// when the high word carries information (MUL: DX != 0; IMUL: DX:AX is not
// the sign extension of AX). The other arithmetic flags are left as they
// were: the 8086 leaves them undefined and no translated code reads them.
inline void mul_ax(CpuRegs* r, uint16_t v) {
    const uint32_t p = mul_u16(r->AX, v);
    r->AX = static_cast<uint16_t>(p);
    r->DX = static_cast<uint16_t>(p >> 16);
    r->CF = r->OF = r->DX != 0;
}
inline void imul_ax(CpuRegs* r, uint16_t v) {
    const int32_t p = imul_s16(r->AX, v);
    r->AX = static_cast<uint16_t>(p);
    r->DX = static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16);
    r->CF = r->OF = p != int32_t{static_cast<int16_t>(r->AX)};
}
