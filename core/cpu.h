// The register record of the emulated 8086 and its arithmetic helpers.
#pragma once

#include <cstddef>
#include <cstdint>

// The machine state handed to every translated routine, runtime service and
// native entry. 34 bytes, in exactly this order. There is no instruction
// pointer: the position in the code is the position in the native routine.
struct CpuRegs {
    uint16_t AX, BX, CX, DX;
    uint16_t SI, DI, BP, SP;
    uint16_t CS;  // owned by the dispatcher; translated code never touches it
    uint16_t DS, ES, SS;
    uint16_t spare;
    uint8_t CF, ZF, SF, OF, PF, AF;  // the flag block
    uint8_t DF, IF;
};
static_assert(sizeof(CpuRegs) == 34);
static_assert(offsetof(CpuRegs, CF) == 26 && offsetof(CpuRegs, IF) == 33);

// The six arithmetic flags, laid out as in CpuRegs. Flag helpers write into a
// block: the one inside the record, or a local one of a translated routine.
struct FlagBlock {
    uint8_t CF, ZF, SF, OF, PF, AF;
};
static_assert(sizeof(FlagBlock) == 6);

inline FlagBlock* flags_of(CpuRegs* r) { return reinterpret_cast<FlagBlock*>(&r->CF); }

// Byte halves of the general registers, read and written in place.
inline uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w); }
inline uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline void set_lo(uint16_t& w, uint8_t v) { w = static_cast<uint16_t>((w & 0xFF00u) | v); }
inline void set_hi(uint16_t& w, uint8_t v) { w = static_cast<uint16_t>((w & 0x00FFu) | (v << 8)); }

// --- The FLAGS word -------------------------------------------------------
// Bit 0 CF, bit 1 always set, 2 PF, 4 AF, 6 ZF, 7 SF, 9 IF, 10 DF, 11 OF.
enum : uint16_t {
    FLAG_CF = 1u << 0,
    FLAG_ONE = 1u << 1,
    FLAG_PF = 1u << 2,
    FLAG_AF = 1u << 4,
    FLAG_ZF = 1u << 6,
    FLAG_SF = 1u << 7,
    FLAG_IF = 1u << 9,
    FLAG_DF = 1u << 10,
    FLAG_OF = 1u << 11,
};

// The whole FLAGS word of the record (PUSHF).
uint16_t flags_to_word(const CpuRegs* r);
// Takes CF, PF, AF, ZF, SF, IF, DF and OF back from a FLAGS word (POPF, IRET).
void flags_from_word(CpuRegs* r, uint16_t w);
// What the host pushes when it enters an interrupt handler: bit 1, IF and DF.
uint16_t flags_for_interrupt(const CpuRegs* r);

// --- Flag rules shared by helpers and inline translated code --------------
inline uint8_t parity8(uint8_t v) { return static_cast<uint8_t>(!__builtin_parity(v)); }
// ZF, SF and PF of a 16-bit (or, with sign bit 0x80, an 8-bit) result.
inline void set_zsp16(FlagBlock* f, uint16_t r) {
    f->ZF = r == 0;
    f->SF = static_cast<uint8_t>(r >> 15);
    f->PF = parity8(static_cast<uint8_t>(r));
}
inline void set_zsp8(FlagBlock* f, uint8_t r) {
    f->ZF = r == 0;
    f->SF = static_cast<uint8_t>(r >> 7);
    f->PF = parity8(r);
}
// AND, OR, XOR, TEST: CF = OF = AF = 0, then ZF, SF, PF of the result.
inline void set_logic16(FlagBlock* f, uint16_t r) {
    f->CF = f->OF = f->AF = 0;
    set_zsp16(f, r);
}
inline void set_logic8(FlagBlock* f, uint8_t r) {
    f->CF = f->OF = f->AF = 0;
    set_zsp8(f, r);
}

// --- Arithmetic helpers -----------------------------------------------------
uint8_t add8(FlagBlock* f, uint8_t a, uint8_t b);
uint16_t add16(FlagBlock* f, uint16_t a, uint16_t b, unsigned carry_in);
uint8_t sub8(FlagBlock* f, uint8_t a, uint8_t b);
uint16_t sub16(FlagBlock* f, uint16_t a, uint16_t b, unsigned borrow_in);
uint16_t neg16(FlagBlock* f, uint16_t a);
uint16_t shl16(FlagBlock* f, uint16_t v, unsigned count);
uint16_t shr16(FlagBlock* f, uint16_t v, unsigned count);
uint16_t sar16(FlagBlock* f, uint16_t v, unsigned count);
// INC and DEC: like an add or subtract of 1, but CF is kept.
uint16_t inc16(FlagBlock* f, uint16_t a);
uint16_t dec16(FlagBlock* f, uint16_t a);
uint8_t inc8(FlagBlock* f, uint8_t a);
uint8_t dec8(FlagBlock* f, uint8_t a);

// DIV and IDIV of DX:AX by a word. On a divide error they end the process
// through rt_fault with status 2 and the instruction's image address.
void div16(CpuRegs* r, uint16_t divisor, uint32_t fault_at);
void idiv16(CpuRegs* r, uint16_t divisor, uint32_t fault_at);
