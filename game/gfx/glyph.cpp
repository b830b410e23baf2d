// The planar glyph blits of the blitter module: a 16x16 cell of two bytes a
// row, and 8-pixel-wide glyphs of 16 and of 8 rows. Every pixel (every column
// step of the 16-pixel cell) selects its plane with its own map mask write.
#include "core/arith.h"
#include "core/memory.h"
#include "game/blit/blit_call.h"
#include "game/gfx/gfx.h"
#include "host/ports.h"
#include "host/vga.h"

namespace {

using F = DrawPage;

// Back edges of a row of 8 pixel (or column) steps.
constexpr uint32_t kRowEdges = 9;

// Rows cut to the clip window, unsigned: at the top the rows above clip_top,
// at the bottom those at and below clip_bottom. Both counts are stored.
// Gives the number of rows to draw, 0 when none: a cell wholly outside, or
// one that reaches across an empty or inverted window, where 16 less both
// counts is 0 or below and the row loop would run on for up to 65,536 rows.
uint16_t clip_rows(const DrawPageRef& rec, uint16_t y) {
    rec.set(F::cut_top, 0);
    rec.set(F::cut_bottom, 0);
    const auto top = static_cast<uint16_t>(rec.get(F::clip_top));
    if (top >= y) {
        const uint16_t t = sub_w(top, y);
        rec.set(F::cut_top, t);
        if (t >= 16) return 0;
    }
    const uint16_t s = add_w(y, 16);
    const auto bottom = static_cast<uint16_t>(rec.get(F::clip_bottom));
    if (s >= bottom) {
        const uint16_t b = sub_w(s, bottom);
        rec.set(F::cut_bottom, b);
        if (b >= 16) return 0;
    }
    const uint16_t n = sub_w(sub_w(16, rec.get(F::cut_top)), rec.get(F::cut_bottom));
    return (n & 0x8000u) ? 0 : n;
}

// The rows of an 8-pixel-wide glyph from dst_row on, one glyph byte a row
// from DS:SI. Per row the count waits on the stack while CX counts pixels;
// per pixel the mask is written, then the pixel (transparent: set bits only;
// opaque: clear bits as colour 0), then the mask steps one column on.
void walk8(BlitCall& c, uint16_t rows, uint8_t colour, bool opaque, const GlyphLoops& loops) {
    CpuRegs* const r = c.r;
    const Segment glyph(r->DS);
    uint16_t di = c.rec.get(F::dst_row);
    uint8_t mask = c.rec.get(F::row_plane_mask);
    Painter p(c);
    for (uint16_t row = rows;;) {
        p.begin_row(kRowEdges);
        c.stack.push(r, row);
        uint8_t bits = glyph.rd8(r->SI);
        for (uint16_t col = 8;;) {
            p.mask(mask);
            const bool set = bits & 0x80u;
            bits = static_cast<uint8_t>(bits << 1);
            if (set) {
                p.pixel(di, colour);
            } else if (opaque) {
                p.pixel(di, 0);
            }
            if (step_mask(mask)) ++di;
            --col;
            p.poll(loops.pixels);
            if (col == 0) break;
        }
        di = c.rec.add(F::dst_row, 80);
        mask = c.rec.get(F::row_plane_mask);
        r->SI = add_w(r->SI, 1);
        row = c.stack.pop(r);
        --row;
        p.poll(loops.rows);
        if (row == 0) break;
    }
    p.finish();
}

// x, y, colour and the glyph pointer; ES := the page, DS:SI := the glyph.
struct GlyphArgs {
    uint16_t x, y, colour;
};
GlyphArgs take_args(BlitCall& c) {
    CpuRegs* const r = c.r;
    r->ES = c.rec.get(F::page_seg);
    const FarPtr glyph = c.arg_far(3);
    r->DS = glyph.seg;
    r->SI = glyph.off;
    return GlyphArgs{c.arg(0), c.arg(1), c.arg(2)};
}

// The first row's offset and mask; OUT 3C4h, 02h.
void start_rows(BlitCall& c, uint16_t x, uint16_t y) {
    c.rec.set(F::dst_row, add_w(mul_lo(80, y), x >> 2));
    c.select_map_mask();
    c.rec.set(F::row_plane_mask, first_mask(x));
}

}  // namespace

void gfx_put_glyph16(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const GlyphArgs a = take_args(c);
    const uint16_t rows = clip_rows(c.rec, a.y);
    if (rows == 0) return c.leave();
    const uint16_t cut = c.rec.get(F::cut_top);
    start_rows(c, a.x, add_w(a.y, cut));
    r->SI = add_w(r->SI, mul_lo(2, cut));
    const auto colour = lo(a.colour);

    // Both halves of a row share a plane in each column step: pixel x + i
    // and x + 8 + i are two bytes apart in one plane.
    Painter p(c);
    const Segment cell(r->DS);
    uint16_t di = c.rec.get(F::dst_row);
    uint8_t mask = c.rec.get(F::row_plane_mask);
    for (uint16_t row = rows;;) {
        p.begin_row(kRowEdges);
        uint8_t left = cell.rd8(r->SI);
        uint8_t right = cell.rd8(add_w(r->SI, 1));
        for (uint16_t col = 8;;) {
            p.mask(mask);
            if (left & 0x80u) p.pixel(di, colour);
            if (right & 0x80u) p.pixel(add_w(di, 2), colour);
            left = static_cast<uint8_t>(left << 1);
            right = static_cast<uint8_t>(right << 1);
            if (step_mask(mask)) ++di;
            --col;
            p.poll(m.glyph16.pixels);
            if (col == 0) break;
        }
        di = c.rec.add(F::dst_row, 80);
        mask = c.rec.get(F::row_plane_mask);
        r->SI = add_w(r->SI, 2);
        --row;
        p.poll(m.glyph16.rows);
        if (row == 0) break;
    }
    p.finish();
    c.leave();
}

void gfx_put_glyph8x16(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const GlyphArgs a = take_args(c);
    const uint16_t rows = clip_rows(c.rec, a.y);
    if (rows == 0) return c.leave();
    const uint16_t cut = c.rec.get(F::cut_top);
    start_rows(c, a.x, add_w(a.y, cut));
    r->SI = add_w(r->SI, cut);
    const bool opaque = hi(a.colour) != 0;
    const GlyphLoops& loops = opaque ? m.glyph8x16_opaque : m.glyph8x16_transparent;
    walk8(c, rows, lo(a.colour), opaque, loops);
    c.leave();
}

void gfx_put_glyph8(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const GlyphArgs a = take_args(c);
    start_rows(c, a.x, a.y);
    const bool opaque = hi(a.colour) != 0;
    const GlyphLoops& loops = opaque ? m.glyph8_opaque : m.glyph8_transparent;
    walk8(c, 8, lo(a.colour), opaque, loops);
    c.leave();
}
