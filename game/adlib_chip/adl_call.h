// The driver's outgoing calls: into its own module, to the chip write and to
// the C runtime's port read. Every return offset is given as the stage-one
// value; the program's shift is added here.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/field.h"
#include "core/routine.h"
#include "game/adlib_chip/adlib_chip.h"

namespace adl_detail {

// CALL FAR to the module's routine at stage-one offset `entry` with its
// argument words (call_far_args); the registered routine of the running
// program is the one that runs.
inline void call_own(CpuRegs* r, const AdlibLayout& l, uint16_t entry, uint16_t ret,
                     std::initializer_list<uint16_t> args = {}) {
    call_far_args(r, FarAddr{l.seg, l.at(entry)}, l.seg, l.at(ret), args);
}

// opl_write_reg(reg, value): the value word pushed first, the register word
// last; both removed after the return.
inline void opl(CpuRegs* r, const AdlibLayout& l, uint16_t reg, uint16_t value, uint16_t ret) {
    call_far_args(r, FarAddr{l.opl_write_reg.seg, l.opl_write_reg.off}, l.seg, l.at(ret), {reg, value});
}

// inp(adl_port): the status byte in AX (AH 0).
inline void inp_port(CpuRegs* r, const AdlibLayout& l, uint16_t ret) {
    call_far_args(r, FarAddr{l.inp.seg, l.inp.off}, l.seg, l.at(ret), {DataRef(r->DS).get(l.adl_port)});
}

// The word at a 16-bit register group base plus a slot's table byte.
inline uint16_t slot_reg(const DataRef& d, AdlibLayout::Bytes table, uint16_t slot, uint16_t base) {
    return add_w(d.get(table[slot]), base);
}

}  // namespace adl_detail
