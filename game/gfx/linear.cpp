// The prolog's glyph blits into its byte-per-pixel glyph buffer: no port,
// no plane, no clipping; rows `stride` bytes apart, y unused.
#include "core/arith.h"
#include "game/blit/blit_call.h"
#include "game/gfx/gfx.h"

namespace {

using F = DrawPage;

enum : int { kX, kY, kColour, kGlyph, kGlyphSeg, kStride };

// ES:DI := the glyph buffer + x, DS:SI := the glyph; the stride slot on the
// stack is lowered by 8 and gives the gap from the end of one row to the
// start of the next.
uint16_t start(BlitCall& c) {
    CpuRegs* const r = c.r;
    const FarPtr buffer = c.rec.get(F::glyph_buffer);
    r->ES = buffer.seg;
    r->DI = buffer.off;
    const FarPtr glyph = c.arg_far(kGlyph);
    r->DS = glyph.seg;
    r->SI = glyph.off;
    r->DI = add_w(r->DI, c.arg(kX));
    c.set_arg(kStride, sub_w(c.arg(kStride), 8));
    r->BX = c.arg(kColour);
    return c.arg(kStride);
}

}  // namespace

// Opaque: every pixel is first written 0, a set one then in the colour. The
// rows are those that the last clipped 16-row blit left visible, from glyph
// row 0 on.
void gfx_put_glyph16x16_linear(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const uint16_t gap = start(c);
    // Counts that cut 16 rows or more would leave the row loop to run on
    // for up to 65,536 rows of the stride, into whatever memory follows the
    // buffer. Such a cell draws nothing.
    const uint16_t cut = add_w(c.rec.get(F::cut_top), c.rec.get(F::cut_bottom));
    if (cut >= 16) return c.leave();
    const uint16_t rows = sub_w(16, cut);
    const Segment glyph(r->DS);
    const Segment buf(r->ES);
    const uint8_t colour = lo(r->BX);
    for (uint16_t row = rows;;) {
        c.stack.push(r, row);
        uint8_t left = glyph.rd8(r->SI);
        uint8_t right = glyph.rd8(add_w(r->SI, 1));
        for (uint16_t col = 8;;) {
            buf.wr8(r->DI, 0);
            if (left & 0x80u) buf.wr8(r->DI, colour);
            buf.wr8(add_w(r->DI, 8), 0);
            if (right & 0x80u) buf.wr8(add_w(r->DI, 8), colour);
            left = static_cast<uint8_t>(left << 1);
            right = static_cast<uint8_t>(right << 1);
            r->DI = add_w(r->DI, 1);
            --col;
            c.poll(m.linear16.pixels);
            if (col == 0) break;
        }
        r->DI = add_w(r->DI, gap);
        r->SI = add_w(r->SI, 2);
        row = c.stack.pop(r);
        --row;
        c.poll(m.linear16.rows);
        if (row == 0) break;
    }
    c.leave();
}

// Transparent with a colour word's high byte of 0, else opaque (clear bits
// as 0); always 16 rows.
void gfx_put_glyph8x16_linear(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const uint16_t gap = start(c);
    const bool opaque = hi(r->BX) != 0;
    const GlyphLoops& loops = opaque ? m.linear8_opaque : m.linear8_transparent;
    const Segment glyph(r->DS);
    const Segment buf(r->ES);
    const uint8_t colour = lo(r->BX);
    for (uint16_t row = 16;;) {
        c.stack.push(r, row);
        uint8_t bits = glyph.rd8(r->SI);
        for (uint16_t col = 8;;) {
            const bool set = bits & 0x80u;
            bits = static_cast<uint8_t>(bits << 1);
            if (set) {
                buf.wr8(r->DI, colour);
            } else if (opaque) {
                buf.wr8(r->DI, 0);
            }
            r->DI = add_w(r->DI, 1);
            --col;
            c.poll(loops.pixels);
            if (col == 0) break;
        }
        r->DI = add_w(r->DI, gap);
        r->SI = add_w(r->SI, 1);
        row = c.stack.pop(r);
        --row;
        c.poll(loops.rows);
        if (row == 0) break;
    }
    c.leave();
}
