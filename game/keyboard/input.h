// The input bit word that the keyboard handler and the game-pad polls build
// and the ship, menus and waits read; the far variables through which the
// game's modules reach it; the Microsoft C interrupt function's frame that
// the keyboard and timer handlers share; and far calls into a program's C
// runtime.
#pragma once

#include <cstdint>

#include "core/field.h"
#include "core/routine.h"

// InputWord: one per program (`kbd_input`), in far data. Bits 13 to 15 are
// never set.
enum : uint16_t {
    INPUT_LEFT = 0x0001,
    INPUT_RIGHT = 0x0002,
    INPUT_UP = 0x0004,
    INPUT_DOWN = 0x0008,
    INPUT_FIRE = 0x0010,
    INPUT_BUTTON2 = 0x0020,
    INPUT_BUTTON3 = 0x0040,  // game pad only
    INPUT_BUTTON4 = 0x0080,  // game pad only
    INPUT_LSHIFT = 0x0100,
    INPUT_RSHIFT = 0x0200,
    INPUT_CTRL = 0x0400,
    INPUT_ALT = 0x0800,
    INPUT_KEY_DOWN = 0x1000,  // the last keyboard byte was a make code
};

// The InputWord read-modify-write steps: read the word, change one bit,
// write it back.
inline void input_set(CpuRegs* r, FarVarOf<uint16_t> input, uint16_t bit) {
    far_set<uint16_t>(r, input, static_cast<uint16_t>(far_get(r, input) | bit));
}
inline void input_clear(CpuRegs* r, FarVarOf<uint16_t> input, uint16_t bit) {
    far_set<uint16_t>(r, input, static_cast<uint16_t>(far_get(r, input) & ~bit));
}
inline bool input_has(CpuRegs* r, FarVarOf<uint16_t> input, uint16_t bit) { return (far_get(r, input) & bit) != 0; }

// The offsets of the C runtime functions that these modules call, in the
// program's C runtime segment.
struct CrtCalls {
    uint16_t seg;  // load-relative C runtime segment
    uint16_t inp, outp, disable, enable;
    uint16_t getvect, setvect, chain_intr;
    uint16_t ldiv, lrem;  // _aFldiv, _aFlrem
};

// A far call into the C runtime from code segment my_seg; the caller
// removes the arguments it pushed.
inline void crt_call(CpuRegs* r, const CrtCalls& c, uint16_t fn_off, uint16_t my_seg, uint16_t ret_off) {
    call_far(r, nullptr, c.seg, fn_off, my_seg, ret_off);
}
// outp(port, value): the value pushed first, the port last.
inline void crt_outp(CpuRegs* r, const CrtCalls& c, uint16_t port, uint16_t value, uint16_t my_seg, uint16_t ret_off) {
    push16(r, value);
    push16(r, port);
    crt_call(r, c, c.outp, my_seg, ret_off);
    drop_args(r, 4);
}
// inp(port): the byte in AL, AH 0.
inline void crt_inp(CpuRegs* r, const CrtCalls& c, uint16_t port, uint16_t my_seg, uint16_t ret_off) {
    push16(r, port);
    crt_call(r, c, c.inp, my_seg, ret_off);
    drop_args(r, 2);
}
// The end of interrupt between _disable and _enable: outp(20h, 20h).
inline void crt_end_of_interrupt(CpuRegs* r, const CrtCalls& c, uint16_t my_seg, uint16_t ret_off) {
    crt_call(r, c, c.disable, my_seg, ret_off);
    crt_outp(r, c, 0x20, 0x20, my_seg, ret_off);
    crt_call(r, c, c.enable, my_seg, ret_off);
}
// _chain_intr(vector): the segment word pushed first, then the offset.
// Inside a handler it does not come back.
inline void crt_chain_intr(CpuRegs* r, const CrtCalls& c, FarPtr vector, uint16_t my_seg, uint16_t ret_off) {
    push16(r, vector.seg);
    push16(r, vector.off);
    crt_call(r, c, c.chain_intr, my_seg, ret_off);
    drop_args(r, 4);
}

// The Microsoft C interrupt function. Entry: push AX, CX, DX, BX, SP (its
// value before that push), BP, SI, DI, DS, ES; BP := SP; reserve `locals`
// bytes; AX := DS := the data group; clear DF. From BP upward the frame
// holds ES, DS, DI, SI, BP, SP, BX, DX, CX, AX, then the interrupt's IP, CS
// and FLAGS: the layout that _chain_intr reads back.
inline void int_enter(CpuRegs* r, uint16_t dgroup, uint16_t locals = 0) {
    const uint16_t sp = r->SP;
    push16(r, r->AX);
    push16(r, r->CX);
    push16(r, r->DX);
    push16(r, r->BX);
    push16(r, sp);
    push16(r, r->BP);
    push16(r, r->SI);
    push16(r, r->DI);
    push16(r, r->DS);
    push16(r, r->ES);
    r->BP = r->SP;
    r->SP = static_cast<uint16_t>(r->SP - locals);
    r->AX = r->DS = seg_rel(dgroup);
    r->DF = 0;
}
// Exit: SP := BP; pop ES, DS, DI, SI, BP, drop the saved SP, pop BX, DX,
// CX, AX; IRET, which takes every flag back from the pushed image.
inline void int_leave(CpuRegs* r) {
    r->SP = r->BP;
    r->ES = pop16(r);
    r->DS = pop16(r);
    r->DI = pop16(r);
    r->SI = pop16(r);
    r->BP = pop16(r);
    r->SP = static_cast<uint16_t>(r->SP + 2);
    r->BX = pop16(r);
    r->DX = pop16(r);
    r->CX = pop16(r);
    r->AX = pop16(r);
    iret(r);
}

// The C runtime functions of each program that the keyboard and timer
// modules call.
inline constexpr CrtCalls kCrtMenu{.seg = 0x073F,
                                   .inp = 0x1FB8,
                                   .outp = 0x1FC6,
                                   .disable = 0x30AA,
                                   .enable = 0x30AC,
                                   .getvect = 0x3068,
                                   .setvect = 0x3094,
                                   .chain_intr = 0x304C,
                                   .ldiv = 0x30AE,
                                   .lrem = 0x317A};
inline constexpr CrtCalls kCrtProlog{.seg = 0x09B0,
                                     .inp = 0x1E3C,
                                     .outp = 0x1E4A,
                                     .disable = 0x2C34,
                                     .enable = 0x2C36,
                                     .getvect = 0x2BF2,
                                     .setvect = 0x2C1E,
                                     .chain_intr = 0x2BC8,
                                     .ldiv = 0x2C38,
                                     .lrem = 0x2D04};
inline constexpr CrtCalls kCrtSel{.seg = 0x0919,
                                  .inp = 0x20C0,
                                  .outp = 0x20CE,
                                  .disable = 0x2E48,
                                  .enable = 0x2E4A,
                                  .getvect = 0x2E20,
                                  .setvect = 0x2E32,
                                  .chain_intr = 0x2E04,
                                  .ldiv = 0x2E4C,
                                  .lrem = 0x2F18};
inline constexpr CrtCalls kCrtEpilog{.seg = 0x085B,
                                     .inp = 0x1F38,
                                     .outp = 0x1F46,
                                     .disable = 0x2CE8,
                                     .enable = 0x2CEA,
                                     .getvect = 0x2CA6,
                                     .setvect = 0x2CD2,
                                     .chain_intr = 0x2C7C,
                                     .ldiv = 0x2CEC,
                                     .lrem = 0x2DB8};
inline constexpr CrtCalls kCrtStg1{.seg = 0x10B1,
                                   .inp = 0x2058,
                                   .outp = 0x2066,
                                   .disable = 0x313E,
                                   .enable = 0x3140,
                                   .getvect = 0x3116,
                                   .setvect = 0x3128,
                                   .chain_intr = 0x30FA,
                                   .ldiv = 0x3142,
                                   .lrem = 0x320E};
inline constexpr CrtCalls kCrtStg2{.seg = 0x11AA,
                                   .inp = 0x2166,
                                   .outp = 0x2174,
                                   .disable = 0x324C,
                                   .enable = 0x324E,
                                   .getvect = 0x3224,
                                   .setvect = 0x3236,
                                   .chain_intr = 0x3208,
                                   .ldiv = 0x3250,
                                   .lrem = 0x331C};
inline constexpr CrtCalls kCrtStg3{.seg = 0x10EC,
                                   .inp = 0x2058,
                                   .outp = 0x2066,
                                   .disable = 0x313E,
                                   .enable = 0x3140,
                                   .getvect = 0x3116,
                                   .setvect = 0x3128,
                                   .chain_intr = 0x30FA,
                                   .ldiv = 0x3142,
                                   .lrem = 0x320E};
inline constexpr CrtCalls kCrtStg4{.seg = 0x10B8,
                                   .inp = 0x2058,
                                   .outp = 0x2066,
                                   .disable = 0x313E,
                                   .enable = 0x3140,
                                   .getvect = 0x3116,
                                   .setvect = 0x3128,
                                   .chain_intr = 0x30FA,
                                   .ldiv = 0x3142,
                                   .lrem = 0x320E};
inline constexpr CrtCalls kCrtStg5{.seg = 0x0F24,
                                   .inp = 0x1FD4,
                                   .outp = 0x1FE2,
                                   .disable = 0x2DA4,
                                   .enable = 0x2DA6,
                                   .getvect = 0x2D7C,
                                   .setvect = 0x2D8E,
                                   .chain_intr = 0x2D60,
                                   .ldiv = 0x2DA8,
                                   .lrem = 0x2E74};
