#include "game/blit/blit_call.h"

#include "game/resources/records.h"

FrameInfo read_frame(uint16_t seg, uint16_t off) {
    const RecordRef<SpriteFrame> frame(seg, off);
    const uint16_t w = frame.get(SpriteFrame::width);
    const uint16_t h = frame.get(SpriteFrame::height);
    const FarPtr pixels = frame.get(SpriteFrame::pixels);
    return FrameInfo{w, h, pixels.off, pixels.seg};
}

BlitCall::BlitCall(CpuRegs* regs, uint16_t module_seg)
    : CFrame(regs, 0, {Saved::ES, Saved::DS, Saved::SI, Saved::DI}),
      rec(module_seg),
      page(rec.get(DrawPage::page_seg)) {}

BlitCall::BlitCall(CpuRegs* regs, uint16_t module_seg, Stored)
    : CFrame(regs, Stored{}, {Saved::ES, Saved::DS, Saved::SI, Saved::DI}),
      rec(module_seg),
      page(rec.get(DrawPage::page_seg)) {}

void BlitCall::select_map_mask() { port_out8(kSeqIndex, kSeqMapMask); }

void BlitCall::set_mask(uint8_t mask) { port_out8(kSeqData, mask); }
