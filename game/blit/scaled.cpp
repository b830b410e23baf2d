// blit_sprite_scaled: output pixel (c, r) of an out_w x out_h rectangle at
// (x, y) shows source pixel (c * w / out_w, r * h / out_h), both quotients
// truncated; colour 0 transparent; no clipping. Every index comes from its
// own multiplication and division, so no error accumulates.
#include "core/arith.h"
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"

namespace {

using F = DrawPage;

// MUL then DIV: (size * counter) / out, the full 32-bit product divided with
// truncation, under the divide guard of translated code at `site`.
uint16_t scale(CpuRegs* r, uint16_t size, uint16_t counter, uint16_t out, uint32_t site) {
    r->AX = size;
    mul_ax(r, counter);
    div16(r, out, site);
    return r->AX;
}

// The source side of the row walk. The counters live in the record: the
// output row at out_row, the output column at out_column.
class ScaledSource {
public:
    ScaledSource(BlitCall& c, const BlitModule& m, uint16_t pix_seg) : c_(c), m_(m), seg_(pix_seg) {}

    uint16_t begin_row() {
        const DrawPageRef& rec = c_.rec;
        const uint16_t row = scale(c_.r, rec.get(F::blit_height), rec.get(F::out_row), out_h(), m_.scaled_row_div);
        rec.set(F::src_row_index, row);
        rec.set(F::src_line_offset, add_w(rec.get(F::pixels_offset), mul_lo(rec.get(F::blit_width), row)));
        return out_w();
    }
    uint8_t pixel() {
        const DrawPageRef& rec = c_.rec;
        const uint16_t col = scale(c_.r, rec.get(F::blit_width), rec.get(F::out_column), out_w(), m_.scaled_col_div);
        return rd8(seg_, static_cast<uint16_t>(rec.get(F::src_line_offset) + col));
    }
    void next() { c_.rec.add(F::out_column, 1); }
    void end_row() {
        c_.rec.add(F::out_row, 1);
        c_.rec.set(F::out_column, 0);
    }

    uint16_t out_w() const { return c_.arg(2); }
    uint16_t out_h() const { return c_.arg(3); }

private:
    BlitCall& c_;
    const BlitModule& m_;
    uint16_t seg_;
};

}  // namespace

void blit_sprite_scaled(CpuRegs* r, const BlitModule& m) {
    BlitCall c(r, m);
    const DrawPageRef& rec = c.rec;
    const uint16_t x = c.arg(0);
    const uint16_t y = c.arg(1);
    const FrameInfo f = c.frame_arg(4);
    rec.set(F::blit_width, f.w);
    rec.set(F::blit_height, f.h);
    rec.set(F::out_column, 0);
    rec.set(F::out_row, 0);
    rec.set(F::pixels_offset, f.pix_off);
    rec.set(F::dst_row, add_w(mul_lo(y, 80), x >> 2));
    c.select_map_mask();
    rec.set(F::row_plane_mask, first_mask(x));
    ScaledSource src(c, m, f.pix_seg);
    // An output size of 0 would divide by 0 in the first row and end the
    // game; such a call draws nothing.
    if (src.out_w() != 0 && src.out_h() != 0) walk_rows(c, src.out_h(), src, put_nonzero, m.scaled);
    c.leave();
}
