// The prolog's sliding-rows wipe: one frame of it per call. Rows 45, 47, ...
// slide in from the left, rows 46, 48, ... from the right, until each
// stands at pixel column 84; where a row stands follows from the frame word
// and the row number alone.
#include "core/arith.h"
#include "core/frame.h"
#include "game/gfx/gfx.h"
#include "game/gfx/screen_call.h"

namespace {

// Locals, by their distance below BP.
enum : uint16_t { kRow = 2, kPos = 4, kSrcCol = 6 };

constexpr uint16_t kPicture = 0xA800;  // the picture block, off screen
constexpr int16_t kFirstRow = 45;
constexpr int16_t kLastRow = 152;
constexpr int16_t kRest = 84;         // the pixel column every row comes to rest at
constexpr uint16_t kSliceBytes = 17;  // 68 pixels

// AX := a / 4 and DX := a rem 4 (CWD / IDIV by 4).
void div4(CpuRegs* r, uint16_t a, uint32_t at) {
    r->AX = a;
    r->DX = (a & 0x8000u) ? 0xFFFF : 0;
    r->CX = 4;
    idiv16(r, r->CX, at);
}

// A row at position a (pixels): byte column a / 4, source byte column
// 20 * abs(a rem 4), one row of 17 bytes through the prolog's clipping
// rectangle copy.
void slice(CpuRegs* r, const CFrame& f, const GfxWipe& w, uint16_t row, uint32_t div_at, uint32_t div2_at) {
    div4(r, f.local(kPos), div_at);
    call_far_args(r, FarAddr{w.crt.seg, w.crt.abs}, w.seg, w.ret_off, {r->DX});
    f.set_local(kSrcCol, mul_lo(r->AX, 20));
    div4(r, f.local(kPos), div2_at);
    f.set_local(kPos, r->AX);
    call_far_args(r, FarAddr{w.seg, w.rect_off}, w.seg, w.ret_off,
                  {kPicture, f.local(kSrcCol), row, f.local(kPos), row, kSliceBytes, 1});
}

}  // namespace

void gfx_wipe_transition(CpuRegs* r, const GfxScreen&, const GfxWipe& w) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    call_far_args(r, FarAddr{w.seg, w.fill_off}, w.seg, w.ret_off, {0});
    port_out16(kSeqIndex, 0x0F00 | kSeqMapMask);
    screen_write_mode(r, 1);

    const auto frame = [&] {
        const uint16_t block = DataRef(r->DS).get(w.far_data);
        return rd16(block, w.frame_off);
    };
    for (f.set_local(kRow, kFirstRow); sw(f.local(kRow)) <= kLastRow; f.set_local(kRow, add_w(f.local(kRow), 2))) {
        loop_poll(r, w.rows_loop);
        const uint16_t i = f.local(kRow);

        uint16_t a = add_w(sub_w(frame(), i), kFirstRow);
        f.set_local(kPos, sw(a) > kRest ? uw(kRest) : a);
        slice(r, f, w, i, w.left_div, w.left_div2);

        a = add_w(sub_w(212, frame()), i);
        f.set_local(kPos, sw(a) < kRest ? uw(kRest) : a);
        slice(r, f, w, add_w(i, 1), w.right_div, w.right_div2);
    }
    screen_write_mode(r, 0);
    f.leave();
}
