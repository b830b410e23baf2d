// txt_draw_ascii: a string in the 8x8 font, one cell per byte, the length
// measured again before every character.
#include "core/arith.h"
#include "core/frame.h"
#include "core/segment.h"
#include "game/text/text.h"

void txt_draw_ascii(CpuRegs* r, const AsciiCopy& k) {
    constexpr uint16_t kIndex = 4;  // local: the index before every length test
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const DataRef dg(r->DS);
    const uint32_t poll = code_addr(k.seg, k.entry) + 1;
    r->DI = f.arg(2);  // the colour word, for the whole call
    for (uint16_t i = 0;;) {
        r->SI = i;
        f.set_local(kIndex, i);
        const FarPtr s = f.arg_far(3);
        call_far_args(r, FarAddr{k.calls.crt.seg, k.calls.crt.fstrlen}, k.seg, k.ret_fstrlen, {s.off, s.seg});
        r->CX = f.local(kIndex);
        sub16(flags_of(r), r->CX, r->AX, 0);
        if (r->CX >= r->AX) break;

        // The glyph of c at font + c * 8 - 256: (c - 20h) * 8 into the font,
        // for any c.
        const uint8_t c = rd8(s.seg, add_w(s.off, i));
        const uint16_t d = sub_w(shl_w(c, 3), 256);
        const uint16_t font_seg = dg.get(k.font8.seg_word);
        const FarPtr font = load_as<FarPtr>(Segment(font_seg), k.font8.off);
        r->ES = font.seg;
        r->BX = add_w(font.off, d);
        call_far_args(r, FarAddr{k.calls.gfx_seg, GFX_PUT_GLYPH8}, k.seg, k.ret_glyph8,
                      {add_w(shl_w(i, 3), f.arg(0)), f.arg(1), r->DI, r->BX, font.seg});

        ++i;
        r->SI = i;
        loop_poll(r, poll);
    }
    f.leave();
}
