// The two centred sprite blits: blit_sprite (plane passes, colour effect) and
// blit_sprite_silhouette (row by row, one colour). Both place the frame by
// its centre and cut it to the clip window the same way.
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"

namespace {

using F = DrawPage;

// One axis of the placement: the frame's near edge and what the clip window
// cuts off before it and after it.
struct Cut {
    uint16_t edge, before, after;
};

Cut cut_axis(const DrawPageRef& rec, uint16_t centre, uint16_t size, F::Field edge_f, F::Field lo_f,
             F::Field hi_f, F::Field before_f, F::Field after_f) {
    Cut c{static_cast<uint16_t>(centre - (size >> 1)), 0, 0};
    rec.set(edge_f, c.edge);
    const uint16_t lo = rec.get(lo_f);
    if (static_cast<int16_t>(c.edge) < static_cast<int16_t>(lo)) {
        c.before = static_cast<uint16_t>(lo - c.edge);
        rec.set(before_f, c.before);
    }
    const auto end = static_cast<uint16_t>(c.edge + size);
    const uint16_t hi = rec.get(hi_f);
    if (static_cast<int16_t>(end) > static_cast<int16_t>(hi)) {
        c.after = static_cast<uint16_t>(end - hi);
        rec.set(after_f, c.after);
    }
    return c;
}

// The frame centred on (x, y) against the clip window (signed comparisons).
struct Placement {
    Cut x, y;
    uint16_t c0() const { return static_cast<uint16_t>(x.edge + x.before); }  // first drawn column
    uint16_t r0() const { return static_cast<uint16_t>(y.edge + y.before); }  // first drawn row
    uint16_t dst() const { return static_cast<uint16_t>(80 * r0() + (c0() >> 2)); }
    // Offset of the first drawn source pixel.
    uint16_t src(const FrameInfo& f) const {
        return static_cast<uint16_t>(f.pix_off + y.before * f.w + x.before);
    }
};

Placement place(const DrawPageRef& rec, uint16_t x, uint16_t y, const FrameInfo& f) {
    rec.set(F::cut_left, 0);
    rec.set(F::cut_right, 0);
    rec.set(F::cut_top, 0);
    rec.set(F::cut_bottom, 0);
    const Cut cx = cut_axis(rec, x, f.w, F::left_x, F::clip_left, F::clip_right, F::cut_left,
                            F::cut_right);
    const Cut cy = cut_axis(rec, y, f.h, F::top_y, F::clip_top, F::clip_bottom, F::cut_top,
                            F::cut_bottom);
    return Placement{cx, cy};
}

// The visible width, then the visible height, into vis_cols and vis_rows;
// false (and nothing more stored) at the first that is 0 or negative.
bool visible(const DrawPageRef& rec, const FrameInfo& f, const Placement& p) {
    const auto extent = [&](F::Field out, uint16_t size, const Cut& c) {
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

// One plane pass of blit_sprite: vis_rows rows of plane_cols columns from
// src_row and dst_row on, four source pixels apart, one target byte apart.
void sprite_pass(BlitCall& c, uint16_t src_seg, const BlitLoops& loops) {
    const DrawPageRef& rec = c.rec;
    uint16_t si = rec.get(F::src_row);
    uint16_t di = rec.get(F::dst_row);
    for (uint16_t row = rec.get(F::vis_rows);;) {
        for (uint16_t col = rec.get(F::plane_cols);;) {
            const uint8_t p = rd8(src_seg, si);
            if (p) c.page.write(di, tinted(p, rec.get8(F::tint)));
            si = static_cast<uint16_t>(si + 4);
            ++di;
            --col;
            c.poll(loops.cols);
            if (col == 0) break;
        }
        rec.add(F::src_row, rec.get(F::src_stride));
        rec.add(F::dst_row, 80);
        si = rec.get(F::src_row);
        di = rec.get(F::dst_row);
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
        const uint16_t cols = static_cast<uint16_t>((rec.get(F::vis_cols) >> 2) +
                                                    (pass + rec.get(F::rem_cols) > 4 ? 1 : 0));
        rec.set(F::plane_cols, cols);
        if (cols == 0) break;  // no later pass has a column either
        rec.add(F::src_plane, 1);
        c.set_mask(mask);
        push16(r, pass);  // the pass count waits on the stack while CX counts
        sprite_pass(c, f.pix_seg, m.sprite);
        pass = pop16(r);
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
    rec.set8(F::row_plane_mask, first_mask(p.c0()));
    RunSource src(rec, f.pix_seg, p.src(f), true);
    walk_rows(
        c, rec.get(F::vis_rows), src,
        [](BlitCall& call, uint8_t pixel, uint16_t off, uint8_t mask) {
            if (pixel) call.put(off, mask, call.rec.get8(F::tint));
        },
        m.silhouette);
    c.leave();
}
