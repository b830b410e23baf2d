#include "game/blit/blit_call.h"

#include "host/vga.h"

void PageWriter::sync() {
    const VgaState& v = g_vga;
    const unsigned planes = v.seq[SEQ_MAP_MASK] & 0x0Fu;
    const bool plain = !(v.seq[SEQ_MEMORY_MODE] & 0x08u)  // planar, not chain-4
                       && (v.gc[GC_MODE] & 0x03u) == 0       // write mode 0
                       && (v.gc[GC_DATA_ROTATE] & 0x1Fu) == 0  // no rotation, replace
                       && v.gc[GC_BIT_MASK] == 0xFF && (v.gc[GC_ENABLE_SET_RESET] & planes) == 0;
    const bool one_plane = planes != 0 && (planes & (planes - 1)) == 0;
    plane_ = plain && one_plane ? g_vga.planes[__builtin_ctz(planes)] : nullptr;
}

FrameInfo read_frame(uint16_t seg, uint16_t off) {
    const Segment mem(seg);
    const auto at = [&](unsigned d) { return mem.rd16(static_cast<uint16_t>(off + d)); };
    return FrameInfo{at(0), at(2), at(7), at(9)};
}

BlitCall::BlitCall(CpuRegs* regs, const BlitModule& m)
    : r(regs), stack(regs->SS), rec(m.seg), page(rec.get(DrawPage::page_seg)) {
    stack.push(r, r->BP);
    r->BP = r->SP;
    stack.push(r, r->ES);
    stack.push(r, r->DS);
    stack.push(r, r->SI);
    stack.push(r, r->DI);
}

void BlitCall::leave() {
    r->DI = stack.pop(r);
    r->SI = stack.pop(r);
    r->DS = stack.pop(r);
    r->ES = stack.pop(r);
    r->SP = r->BP;
    r->BP = stack.pop(r);
    retf(r);
}

void BlitCall::select_map_mask() {
    port_out8(kSeqIndex, kSeqMapMask);
    page.sync();
}

void BlitCall::set_mask(uint8_t mask) {
    port_out8(kSeqData, mask);
    page.sync();
}
