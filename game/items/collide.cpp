// Whether two sprite objects touch: their frame rectangles laid around their
// centres, and, when the caller asks, five points of the first object looked
// up in the second object's pixels.
#include "core/arith.h"
#include "core/frame.h"
#include "game/items/items.h"

namespace items {

namespace {

// The frame record of frame n of a table: n * 11 as a 16-bit product.
uint16_t frame_at(FarPtr table, uint16_t n) { return add_w(table.off, mul_lo(n, 11)); }
uint16_t half_width(FarPtr table, uint16_t n) {
    return static_cast<uint16_t>(rd16(table.seg, frame_at(table, n)) >> 1);
}
uint16_t half_height(FarPtr table, uint16_t n) {
    return static_cast<uint16_t>(rd16(table.seg, add_w(frame_at(table, n), 2)) >> 1);
}

}  // namespace

void col_rects_overlap(CpuRegs* r, const CollideCopy& k) {
    CFrame f(r, 0x14, {Saved::SI, Saved::DI});
    const uint16_t frame_a = f.arg(0), frame_b = f.arg(1);
    const uint16_t x_a = f.arg(2), y_a = f.arg(3), x_b = f.arg(4), y_b = f.arg(5);
    const FarPtr frames_a = f.arg_far(6), frames_b = f.arg_far(8);

    // Each half size is read once; the reads have no effect of their own.
    const uint16_t hw_b = half_width(frames_b, frame_b), hh_b = half_height(frames_b, frame_b);
    const uint16_t hw_a = half_width(frames_a, frame_a), hh_a = half_height(frames_a, frame_a);
    const uint16_t left_b = sub_w(x_b, hw_b);
    const uint16_t top_b = sub_w(y_b, hh_b);
    const uint16_t right_b = add_w(x_b, hw_b);
    const uint16_t bottom_b = add_w(y_b, hh_b);
    const uint16_t left_a = sub_w(x_a, hw_a);
    uint16_t right_a = add_w(x_a, hw_a);
    if (k.inner_a) right_a = sub_w(right_a, 1);
    const uint16_t top_a = sub_w(y_a, hh_a);
    uint16_t bottom_a = add_w(y_a, hh_a);
    if (k.inner_a) bottom_a = sub_w(bottom_a, 1);

    // All four edge tests signed: an object straddling the left or top edge
    // has negative edges.
    r->AX = 0;
    if (!(sw(right_a) > sw(left_b)) || !(sw(left_a) < sw(right_b)) || !(sw(bottom_a) > sw(top_b)) ||
        !(sw(top_a) < sw(bottom_b))) {
        f.leave();
        return;
    }
    if (f.arg(10) == 0) {
        r->AX = 1;
        f.leave();
        return;
    }

    const uint16_t rec_b = frame_at(frames_b, frame_b);
    const uint16_t width_b = rd16(frames_b.seg, rec_b);
    const struct {
        uint16_t col, row;
    } points[5] = {{left_a, top_a}, {right_a, top_a}, {left_a, bottom_a}, {right_a, bottom_a}, {x_a, y_a}};
    int32_t offsets[5];
    for (int i = 0; i < 5; ++i) {
        const int32_t row = sw(sub_w(points[i].row, top_b));
        push_args(r, {width_b, 0, static_cast<uint16_t>(row), static_cast<uint16_t>(static_cast<uint32_t>(row) >> 16)});
        call_far(r, nullptr, k.lmul.seg, k.lmul.off, k.seg, k.lmul_ret[i]);
        const uint32_t product = uint32_t{r->DX} << 16 | r->AX;
        const int32_t col = sw(sub_w(points[i].col, left_b));
        offsets[i] = static_cast<int32_t>(product + static_cast<uint32_t>(col));
    }
    // The buffer's length as the unsigned low word of its area: a large
    // frame is sampled like any other.
    const int32_t size_b = mul_lo(width_b, rd16(frames_b.seg, add_w(rec_b, 2)));
    const uint16_t pix_off = rd16(frames_b.seg, add_w(rec_b, 7));
    const uint16_t pix_seg = rd16(frames_b.seg, add_w(rec_b, 9));
    r->AX = 0;
    for (int32_t off : offsets) {
        if (off >= 0 && off < size_b && rd8(pix_seg, add_w(pix_off, static_cast<uint16_t>(off))) != 0) {
            r->AX = 1;
            break;
        }
    }
    f.leave();
}

}  // namespace items
