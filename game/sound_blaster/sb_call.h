// What the card module's routines share: the data group and the card
// variables.
#pragma once

#include <cstdint>

#include "core/pc_ports.h"
#include "core/routine.h"
#include "game/sound_blaster/sound_blaster.h"

namespace sbc_detail {

using V = SbCardVars;

inline uint16_t dgroup_of(const SbcModule& m) { return seg_rel(m.dgroup); }

// The card variables through the DS that the routine runs with.
inline RecordRef<V> card(const CpuRegs* r, const SbcModule& m) { return RecordRef<V>(r->DS, m.vars); }

// PUSH DS / PUSH AX / MOV AX,DGROUP / MOV DS,AX / POP AX
inline void enter_dgroup(CpuRegs* r, const SbcModule& m) {
    push16(r, r->DS);
    push16(r, r->AX);
    r->DS = dgroup_of(m);
    r->AX = pop16(r);
}

// ADD DL,n: the port stays in the base's 256-port page.
inline void add_dl(CpuRegs* r, uint8_t n) { set_lo(r->DX, add8(flags_of(r), lo(r->DX), n)); }

// A far call of the voice driver's entry from the wrapper at `entry`.
inline void call_driver(CpuRegs* r, const SbcModule& m, uint16_t entry, uint16_t d) {
    call_far(r, nullptr, m.driver_seg, 0x0000, m.seg, static_cast<uint16_t>(entry + d));
}

}  // namespace sbc_detail
