#include "core/cpu.h"

#include "core/dispatch.h"

uint16_t flags_to_word(const CpuRegs* r) {
    uint16_t w = FLAG_ONE;
    if (r->CF) w |= FLAG_CF;
    if (r->PF) w |= FLAG_PF;
    if (r->AF) w |= FLAG_AF;
    if (r->ZF) w |= FLAG_ZF;
    if (r->SF) w |= FLAG_SF;
    if (r->IF) w |= FLAG_IF;
    if (r->DF) w |= FLAG_DF;
    if (r->OF) w |= FLAG_OF;
    return w;
}

void flags_from_word(CpuRegs* r, uint16_t w) {
    r->CF = (w & FLAG_CF) != 0;
    r->PF = (w & FLAG_PF) != 0;
    r->AF = (w & FLAG_AF) != 0;
    r->ZF = (w & FLAG_ZF) != 0;
    r->SF = (w & FLAG_SF) != 0;
    r->IF = (w & FLAG_IF) != 0;
    r->DF = (w & FLAG_DF) != 0;
    r->OF = (w & FLAG_OF) != 0;
}

uint16_t flags_for_interrupt(const CpuRegs* r) {
    uint16_t w = FLAG_ONE;
    if (r->IF) w |= FLAG_IF;
    if (r->DF) w |= FLAG_DF;
    return w;
}

static inline uint8_t bit4(unsigned v) { return static_cast<uint8_t>((v >> 4) & 1); }

uint16_t add16(FlagBlock* f, uint16_t a, uint16_t b, unsigned carry_in) {
    uint32_t s = uint32_t{a} + b + (carry_in & 1);
    uint16_t r = static_cast<uint16_t>(s);
    f->CF = s >= 0x10000;
    f->OF = static_cast<uint8_t>((((a ^ r) & (b ^ r)) >> 15) & 1);
    f->AF = bit4(a ^ b ^ r);
    set_zsp16(f, r);
    return r;
}

uint8_t add8(FlagBlock* f, uint8_t a, uint8_t b) {
    unsigned s = unsigned{a} + b;
    uint8_t r = static_cast<uint8_t>(s);
    f->CF = s >= 0x100;
    f->OF = static_cast<uint8_t>((((a ^ r) & (b ^ r)) >> 7) & 1);
    f->AF = bit4(a ^ b ^ r);
    set_zsp8(f, r);
    return r;
}

uint16_t sub16(FlagBlock* f, uint16_t a, uint16_t b, unsigned borrow_in) {
    uint32_t t = uint32_t{b} + (borrow_in & 1);
    uint16_t r = static_cast<uint16_t>(a - t);
    f->CF = t > a;
    f->OF = static_cast<uint8_t>((((a ^ b) & (a ^ r)) >> 15) & 1);
    f->AF = bit4(a ^ b ^ r);
    set_zsp16(f, r);
    return r;
}

uint8_t sub8(FlagBlock* f, uint8_t a, uint8_t b) {
    uint8_t r = static_cast<uint8_t>(a - b);
    f->CF = a < b;
    f->OF = static_cast<uint8_t>((((a ^ b) & (a ^ r)) >> 7) & 1);
    f->AF = bit4(a ^ b ^ r);
    set_zsp8(f, r);
    return r;
}

uint16_t neg16(FlagBlock* f, uint16_t a) {
    uint16_t r = static_cast<uint16_t>(0u - a);
    f->CF = a != 0;
    f->OF = static_cast<uint8_t>(((r & a) >> 15) & 1);
    f->AF = bit4(r ^ a);
    set_zsp16(f, r);
    return r;
}

uint16_t inc16(FlagBlock* f, uint16_t a) {
    uint8_t cf = f->CF;
    uint16_t r = add16(f, a, 1, 0);
    f->CF = cf;
    return r;
}
uint16_t dec16(FlagBlock* f, uint16_t a) {
    uint8_t cf = f->CF;
    uint16_t r = sub16(f, a, 1, 0);
    f->CF = cf;
    return r;
}
uint8_t inc8(FlagBlock* f, uint8_t a) {
    uint8_t cf = f->CF;
    uint8_t r = add8(f, a, 1);
    f->CF = cf;
    return r;
}
uint8_t dec8(FlagBlock* f, uint8_t a) {
    uint8_t cf = f->CF;
    uint8_t r = sub8(f, a, 1);
    f->CF = cf;
    return r;
}

uint16_t shl16(FlagBlock* f, uint16_t v, unsigned count) {
    unsigned c = count & 31;
    if (c == 0) return v;
    uint16_t r = c >= 16 ? 0 : static_cast<uint16_t>(v << c);
    f->CF = c <= 16 ? static_cast<uint8_t>((v >> (16 - c)) & 1) : 0;
    f->OF = static_cast<uint8_t>((r >> 15) ^ f->CF);
    set_zsp16(f, r);
    return r;
}

uint16_t shr16(FlagBlock* f, uint16_t v, unsigned count) {
    unsigned c = count & 31;
    if (c == 0) return v;
    uint16_t r = c >= 16 ? 0 : static_cast<uint16_t>(v >> c);
    f->CF = c <= 16 ? static_cast<uint8_t>((v >> (c - 1)) & 1) : 0;
    f->OF = c == 1 ? static_cast<uint8_t>(v >> 15) : 0;
    set_zsp16(f, r);
    f->SF = 0;
    return r;
}

uint16_t sar16(FlagBlock* f, uint16_t v, unsigned count) {
    unsigned c = count & 31;
    if (c == 0) return v;
    uint16_t r;
    if (c >= 16) {
        r = (v & 0x8000) ? 0xFFFF : 0;
        f->CF = static_cast<uint8_t>(v >> 15);
    } else {
        r = static_cast<uint16_t>(static_cast<int16_t>(v) >> c);
        f->CF = static_cast<uint8_t>((v >> (c - 1)) & 1);
    }
    f->OF = 0;
    set_zsp16(f, r);
    return r;
}

void div16(CpuRegs* r, uint16_t divisor, uint32_t fault_at) {
    uint32_t dividend = (uint32_t{r->DX} << 16) | r->AX;
    if (divisor == 0 || dividend / divisor > 0xFFFF) rt_fault(r, FAULT_DIVIDE, fault_at, "div16");
    r->AX = static_cast<uint16_t>(dividend / divisor);
    r->DX = static_cast<uint16_t>(dividend % divisor);
}

void idiv16(CpuRegs* r, uint16_t divisor, uint32_t fault_at) {
    int32_t dividend = static_cast<int32_t>((uint32_t{r->DX} << 16) | r->AX);
    int32_t d = static_cast<int16_t>(divisor);
    // INT32_MIN / -1 does not fit either; test in 64 bits.
    if (d == 0) rt_fault(r, FAULT_DIVIDE, fault_at, "idiv16");
    int64_t q = int64_t{dividend} / d;
    if (q < -32768 || q > 32767) rt_fault(r, FAULT_DIVIDE, fault_at, "idiv16");
    r->AX = static_cast<uint16_t>(q);
    r->DX = static_cast<uint16_t>(int64_t{dividend} % d);
}
