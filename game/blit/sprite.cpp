// The two centred sprite blits: blit_sprite (plane passes, colour effect) and
// blit_sprite_silhouette (row by row, one colour). Both place the frame by
// its centre and cut it to the clip window the same way.
#include <algorithm>

#include "core/arith.h"
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"

namespace {

using F = DrawPage;

// One axis of the placement: the frame's near edge and what the clip window
// cuts off before it and after it (16-bit values, held in full words).
struct Cut {
    uint32_t edge, before, after;
};

Cut cut_axis(const DrawPageRef& rec, uint16_t centre, uint16_t size, F::s16 edge_f, F::s16 lo_f, F::s16 hi_f,
             F::u16 before_f, F::u16 after_f) {
    Cut c{sub_w(centre, size >> 1), 0, 0};
    const auto edge = static_cast<uint16_t>(c.edge);
    rec.set(edge_f, sw(edge));
    const int16_t lo = rec.get(lo_f);
    if (sw(edge) < lo) {
        c.before = sub_w(uw(lo), edge);
        rec.set(before_f, static_cast<uint16_t>(c.before));
    }
    const uint16_t end = add_w(edge, size);
    const int16_t hi = rec.get(hi_f);
    if (sw(end) > hi) {
        c.after = sub_w(end, uw(hi));
        rec.set(after_f, static_cast<uint16_t>(c.after));
    }
    return c;
}

// The frame centred on (x, y) against the clip window (signed comparisons).
struct Placement {
    Cut x, y;
    uint16_t c0() const { return static_cast<uint16_t>(x.edge + x.before); }  // first drawn column
    uint16_t r0() const { return static_cast<uint16_t>(y.edge + y.before); }  // first drawn row
    uint16_t dst() const { return add_w(mul_lo(r0(), 80), c0() >> 2); }
    // Offset of the first drawn source pixel.
    uint16_t src(const FrameInfo& f) const { return static_cast<uint16_t>(f.pix_off + y.before * f.w + x.before); }
};

Placement place(const DrawPageRef& rec, uint16_t x, uint16_t y, const FrameInfo& f) {
    rec.set(F::cut_left, 0);
    rec.set(F::cut_right, 0);
    rec.set(F::cut_top, 0);
    rec.set(F::cut_bottom, 0);
    const Cut cx = cut_axis(rec, x, f.w, F::left_x, F::clip_left, F::clip_right, F::cut_left, F::cut_right);
    const Cut cy = cut_axis(rec, y, f.h, F::top_y, F::clip_top, F::clip_bottom, F::cut_top, F::cut_bottom);
    return Placement{cx, cy};
}

// The visible width, then the visible height, into vis_cols and vis_rows;
// false (and nothing more stored) at the first that is 0 or negative.
bool visible(const DrawPageRef& rec, const FrameInfo& f, const Placement& p) {
    const auto extent = [&](F::u16 out, uint16_t size, const Cut& c) {
        const auto n = static_cast<uint16_t>(size - c.before - c.after);
        if (n == 0 || (n & 0x8000u)) return false;
        rec.set(out, n);
        return true;
    };
    return extent(F::vis_cols, f.w, p.x) && extent(F::vis_rows, f.h, p.y);
}

// The colour effect of blit_sprite on a non-zero pixel.
inline uint8_t tinted(uint8_t pixel, uint8_t tint) {
    if (tint == 0) return pixel;
    return tint == 100 ? 0xFF : static_cast<uint8_t>(pixel & 0x44);
}

// One row of a plane pass, pixel by pixel: plane_cols columns from src_row
// and dst_row on, four source pixels apart and one target byte apart; then
// src_row and dst_row move on to the next row.
void sprite_row_walk(BlitCall& c, uint16_t src_seg, const BlitLoops& loops) {
    const DrawPageRef& rec = c.rec;
    uint16_t si = rec.get(F::src_row);
    uint16_t di = rec.get(F::dst_row);
    for (uint16_t col = rec.get(F::plane_cols);;) {
        const uint8_t p = rd8(src_seg, si);
        if (p) c.page.write(di, tinted(p, rec.get(F::tint)));
        si = static_cast<uint16_t>(si + 4);
        ++di;
        --col;
        c.poll(loops.cols);
        if (col == 0) break;
    }
    rec.add(F::src_row, rec.get(F::src_stride));
    rec.add(F::dst_row, 80);
}

// The stores of a stretch of rows: `cols` source bytes four apart per row,
// rows `stride` apart from offset si of the source segment, into consecutive
// bytes of one plane, rows 80 apart. Gives the number of bytes stored.
template <class Colour>
uint32_t draw_rows(const uint8_t* src, uint16_t si, uint16_t stride, uint8_t* dst, uint32_t rows, uint32_t cols,
                   Colour colour) {
    uint32_t writes = 0;
    if (si + uint32_t{stride} * (rows - 1) + 4 * (cols - 1) <= 0xFFFF) {
        for (const uint8_t* row = src + si; rows--; row += stride, dst += 80) {
            const uint8_t* s = row;
            for (uint32_t col = 0; col < cols; ++col, s += 4) {
                if (*s) {
                    dst[col] = colour(*s);
                    ++writes;
                }
            }
        }
        return writes;
    }
    // The offsets run past the end of the segment and on at its start.
    for (; rows--; si = static_cast<uint16_t>(si + stride), dst += 80) {
        uint16_t s = si;
        for (uint32_t col = 0; col < cols; ++col, s = static_cast<uint16_t>(s + 4)) {
            if (src[s]) {
                dst[col] = colour(src[s]);
                ++writes;
            }
        }
    }
    return writes;
}

// Up to `rows` rows of a plane pass in one stretch, as many as nothing can
// come between: no poll falls due at their back edges, the source segment
// lies in ordinary memory, and every target byte lies in the VGA window
// under the plain write state, so that each write is a store into one
// plane. They leave the planes, the record, the write count and the poll
// countdown as the row walk leaves them. Gives the number of rows drawn,
// 0 when the stretch does not apply.
uint16_t sprite_rows_direct(BlitCall& c, uint16_t src_seg, uint16_t rows) {
    const DrawPageRef& rec = c.rec;
    if (!rt_fast_paths) return 0;
    const uint32_t cols = rec.get(F::plane_cols);
    // Each row takes cols + 1 back edges: its columns and its own.
    const uint32_t n = std::min<uint32_t>(rows, poll_edges_free() / (cols + 1));
    uint8_t* const plane = n ? c.page.direct_plane() : nullptr;
    if (!plane) return 0;

    const uint32_t src_base = lin(src_seg, 0);
    if (src_base < kVgaWindow + 0x10000 && src_base + 0x10000 > kVgaWindow) return 0;
    const uint16_t stride = rec.get(F::src_stride);
    uint16_t si = rec.get(F::src_row);
    uint16_t di = rec.get(F::dst_row);
    const uint32_t first = c.page.base() + di;
    const uint32_t span = 80 * (n - 1) + cols - 1;  // offsets must not wrap on the way
    if ((first & 0x1F0000u) != kVgaWindow || first + span > kVgaWindow + 0xFFFF || di + span > 0xFFFF) {
        return 0;
    }

    const uint8_t* const src = &ram[src_base];
    uint8_t* const dst = plane + (first - kVgaWindow);
    const uint8_t tint = rec.get(F::tint);
    const auto tint_of = [tint](uint8_t p) { return tinted(p, tint); };
    const uint32_t writes = tint == 0 ? draw_rows(src, si, stride, dst, n, cols, [](uint8_t p) { return p; })
                                      : draw_rows(src, si, stride, dst, n, cols, tint_of);
    vga_note_span(&g_vga, first - kVgaWindow, span + 1);
    si = static_cast<uint16_t>(si + n * stride);
    di = static_cast<uint16_t>(di + n * 80);
    // Every row ends by storing src_row and dst_row, two words.
    writes_count(writes + 4 * (n - 1));
    rec.set(F::src_row, si);
    rec.set(F::dst_row, di);
    poll_edges_take(n * (cols + 1));
    return static_cast<uint16_t>(n);
}

// One plane pass: vis_rows rows, in stretches where nothing can come between
// the pixels, row by row around the polls.
void sprite_pass(BlitCall& c, uint16_t src_seg, const BlitLoops& loops) {
    for (uint16_t row = c.rec.get(F::vis_rows);;) {
        row = static_cast<uint16_t>(row - sprite_rows_direct(c, src_seg, row));
        if (row == 0) break;
        sprite_row_walk(c, src_seg, loops);
        --row;
        c.poll(loops.rows);
        if (row == 0) break;
    }
}

}  // namespace

void blit_sprite(CpuRegs* r, const BlitModule& m) {
    BlitCall c(r, m);
    const DrawPageRef& rec = c.rec;
    const FrameInfo f = c.frame_arg(2);
    const Placement p = place(rec, c.arg(0), c.arg(1), f);
    rec.set(F::src_stride, f.w);
    if (!visible(rec, f, p)) return c.leave();

    rec.set(F::dst_row, p.dst());
    rec.set(F::src_row, p.src(f));
    rec.set(F::rem_cols, rec.get(F::vis_cols) & 3u);
    c.select_map_mask();
    uint8_t mask = first_mask(p.c0());
    rec.set(F::src_plane, p.src(f));
    rec.set(F::dst_plane, p.dst());

    // Pass k draws the visible columns k, k + 4, k + 8...: the first
    // rem_cols passes one column more than the others.
    for (uint16_t pass = 4;;) {
        const uint16_t cols =
            static_cast<uint16_t>((rec.get(F::vis_cols) >> 2) + (pass + rec.get(F::rem_cols) > 4 ? 1 : 0));
        rec.set(F::plane_cols, cols);
        if (cols == 0) break;  // no later pass has a column either
        rec.add(F::src_plane, 1);
        c.set_mask(mask);
        c.stack.push(r, pass);  // the pass count waits on the stack while CX counts
        sprite_pass(c, f.pix_seg, m.sprite);
        pass = c.stack.pop(r);
        if (step_mask(mask)) rec.add(F::dst_plane, 1);
        rec.set(F::src_row, rec.get(F::src_plane));
        rec.set(F::dst_row, rec.get(F::dst_plane));
        --pass;
        c.poll(m.sprite_planes);
        if (pass == 0) break;
    }
    c.leave();
}

void blit_sprite_silhouette(CpuRegs* r, const BlitModule& m) {
    BlitCall c(r, m);
    const DrawPageRef& rec = c.rec;
    const FrameInfo f = c.frame_arg(2);
    const Placement p = place(rec, c.arg(0), c.arg(1), f);
    rec.set(F::dst_row, p.dst());
    if (!visible(rec, f, p)) return c.leave();

    rec.add(F::cut_right, rec.get(F::cut_left));  // the source skip after each row
    c.select_map_mask();
    rec.set(F::row_plane_mask, first_mask(p.c0()));
    RunSource src(rec, f.pix_seg, p.src(f), true);
    walk_rows(
        c, rec.get(F::vis_rows), src,
        [](Painter& p, uint8_t pixel, uint16_t off, uint8_t mask) {
            if (pixel) p.put(off, mask, p.call().rec.get(F::tint));
        },
        m.silhouette);
    c.leave();
}
