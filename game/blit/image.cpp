// The image puts: a whole picture with its top-left corner at (x, y), every
// pixel under its own map mask write, no clipping. They differ only in what a
// pixel does to the target.
#include "core/arith.h"
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"

namespace {

using F = DrawPage;

template <class Draw>
void put_image(CpuRegs* r, const BlitModule& m, const BlitLoops& loops, Draw draw) {
    BlitCall c(r, m);
    const uint16_t x = c.arg(0);
    const uint16_t y = c.arg(1);
    const FrameInfo f = c.frame_arg(2);
    c.rec.set(F::dst_row, add_w(mul_lo(y, 80), x >> 2));
    c.rec.set(F::vis_cols, f.w);
    c.rec.set(F::vis_rows, f.h);
    c.select_map_mask();
    c.rec.set(F::row_plane_mask, first_mask(x));
    // The counts are decremented before they are tested: a 0 would stand
    // for 65536 and run over all of the segment. Such a frame draws nothing.
    if (f.w != 0 && f.h != 0) {
        RunSource src(c.rec, f.pix_seg, f.pix_off, false);
        walk_rows(c, f.h, src, draw, loops);
    }
    c.leave();
}

}  // namespace

void blit_image(CpuRegs* r, const BlitModule& m) { put_image(r, m, m.image, PutEvery{}); }

void blit_image_transparent(CpuRegs* r, const BlitModule& m) { put_image(r, m, m.image_transparent, put_nonzero); }

// The read goes through the adapter in read mode 0: it loads the latches and
// gives the byte of the plane that the read map select register names, which
// the entry does not set.
void blit_image_second(CpuRegs* r, const BlitModule& m) {
    put_image(r, m, m.image_second, [](Painter& p, uint8_t pixel, uint16_t off, uint8_t mask) {
        if (!pixel) return;
        p.mask(mask);
        p.pixel(off, static_cast<uint8_t>(p.read(off) ^ pixel));
    });
}
