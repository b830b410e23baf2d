// The input bit word that the keyboard handler and the game-pad polls build
// and the ship, menus and waits read; the far variables through which the
// game's modules reach it; the Microsoft C interrupt function's frame that
// the keyboard and timer handlers share; and far calls into a program's C
// runtime.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/field.h"
#include "core/pc_ports.h"
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"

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

// A far call into the C runtime from code segment my_seg with its argument
// words (call_far_args).
inline void crt_call(CpuRegs* r, const CrtEntries& c, uint16_t fn_off, uint16_t my_seg, uint16_t ret_off,
                     std::initializer_list<uint16_t> args = {}) {
    call_far_args(r, FarAddr{c.seg, fn_off}, my_seg, ret_off, args);
}
// outp(port, value).
inline void crt_outp(CpuRegs* r, const CrtEntries& c, uint16_t port, uint16_t value, uint16_t my_seg,
                     uint16_t ret_off) {
    crt_call(r, c, c.outp, my_seg, ret_off, {port, value});
}
// _dos_getvect(vector): the handler's far address in DX:AX.
inline FarPtr crt_getvect(CpuRegs* r, const CrtEntries& c, uint16_t vector, uint16_t my_seg, uint16_t ret_off) {
    call_far_args(r, {c.seg, c.dos_getvect}, my_seg, ret_off, {vector});
    return FarPtr{r->AX, r->DX};
}
// _dos_setvect(vector, handler): the handler's segment pushed first.
inline void crt_setvect(CpuRegs* r, const CrtEntries& c, uint16_t vector, FarPtr handler, uint16_t my_seg,
                        uint16_t ret_off) {
    call_far_args(r, {c.seg, c.dos_setvect}, my_seg, ret_off, {vector, handler.off, handler.seg});
}
// inp(port): the byte in AL, AH 0.
inline void crt_inp(CpuRegs* r, const CrtEntries& c, uint16_t port, uint16_t my_seg, uint16_t ret_off) {
    crt_call(r, c, c.inp, my_seg, ret_off, {port});
}
// The end of interrupt between _disable and _enable: outp(20h, 20h).
inline void crt_end_of_interrupt(CpuRegs* r, const CrtEntries& c, uint16_t my_seg, uint16_t ret_off) {
    crt_call(r, c, c.disable, my_seg, ret_off);
    crt_outp(r, c, kPortPic, kEndOfInterrupt, my_seg, ret_off);
    crt_call(r, c, c.enable, my_seg, ret_off);
}
// _chain_intr(vector). Inside a handler it does not come back.
inline void crt_chain_intr(CpuRegs* r, const CrtEntries& c, FarPtr vector, uint16_t my_seg, uint16_t ret_off) {
    crt_call(r, c, c.chain_intr, my_seg, ret_off, {vector.off, vector.seg});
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
