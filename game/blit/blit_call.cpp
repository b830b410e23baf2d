#include "game/blit/blit_call.h"

FrameInfo read_frame(uint16_t seg, uint16_t off) {
    const Segment mem(seg);
    const auto at = [&](unsigned d) { return mem.rd16(static_cast<uint16_t>(off + d)); };
    return FrameInfo{at(0), at(2), at(7), at(9)};
}

BlitCall::BlitCall(CpuRegs* regs, const BlitModule& m)
    : r(regs), stack(regs->SS), rec(m.seg), page(rec.get(DrawPage::page_seg)) {
    // The registers are read before the first byte goes to the stack: a byte
    // store could alias them.
    const uint16_t saved[] = {r->BP, r->ES, r->DS, r->SI, r->DI};
    auto sp = static_cast<uint16_t>(r->SP - 2);
    stack.wr16(sp, saved[0]);
    const uint16_t bp = sp;
    for (int i = 1; i < 5; ++i) {
        sp = static_cast<uint16_t>(sp - 2);
        stack.wr16(sp, saved[i]);
    }
    r->BP = bp;
    r->SP = sp;
}

void BlitCall::leave() {
    const uint16_t sp = r->SP;
    const uint16_t bp = r->BP;
    const uint16_t di = stack.rd16(sp);
    const uint16_t si = stack.rd16(static_cast<uint16_t>(sp + 2));
    const uint16_t ds = stack.rd16(static_cast<uint16_t>(sp + 4));
    const uint16_t es = stack.rd16(static_cast<uint16_t>(sp + 6));
    const uint16_t old_bp = stack.rd16(bp);
    r->DI = di;
    r->SI = si;
    r->DS = ds;
    r->ES = es;
    r->BP = old_bp;
    r->SP = static_cast<uint16_t>(bp + 2);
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
