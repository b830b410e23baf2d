#include "game/blit/blit_call.h"

FrameInfo read_frame(uint16_t seg, uint16_t off) {
    const Segment mem(seg);
    const auto at = [&](unsigned d) { return mem.rd16(static_cast<uint16_t>(off + d)); };
    return FrameInfo{at(0), at(2), at(7), at(9)};
}

BlitCall::BlitCall(CpuRegs* regs, uint16_t module_seg)
    : CFrame(regs, 0, {Saved::ES, Saved::DS, Saved::SI, Saved::DI}),
      rec(module_seg),
      page(rec.get(DrawPage::page_seg)) {}

void BlitCall::select_map_mask() { port_out8(kSeqIndex, kSeqMapMask); }

void BlitCall::set_mask(uint8_t mask) { port_out8(kSeqData, mask); }
