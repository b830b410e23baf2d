// The rectangle copy in its three shapes: the standard copy, the stage 3
// and 5 copy that clips the destination rows, and the prolog's copy that
// clips the destination columns and moves through the latches itself.
#include <algorithm>

#include "core/arith.h"
#include "core/frame.h"
#include "game/gfx/gfx.h"
#include "game/gfx/moves.h"
#include "game/gfx/screen_call.h"

namespace {

// The argument words.
enum : int { kSrcSeg, kSrcCol, kSrcRow, kDstCol, kDstRow, kWidth, kHeight };
// The local words, by their distance below BP.
enum : uint16_t { kPageSeg = 2, kRowCount = 4, kSrcOff = 6, kDstOff = 8, kBlockBytes = 10 };

constexpr uint16_t kRowBytes = 80;
constexpr int16_t kPageRows = 200;

// One move: PUSH DS / DS := the source / ES := the page / CLD / REP MOVSB /
// POP DS.
void move(CpuRegs* r, const CFrame& f, uint16_t si, uint16_t di, uint16_t n) {
    r->SI = si;
    r->DI = di;
    r->CX = n;
    f.stack.push(r, r->DS);
    r->DS = f.arg(kSrcSeg);
    r->ES = f.local(kPageSeg);
    r->DF = 0;
    gfx_rep_movsb(r, r->DS);
    r->DS = f.stack.pop(r);
}

// Rows that nothing can come between (no poll falls due at their back
// edges) moved through the latches in one stretch, where that applies; the
// stack, the locals, the registers, the write count and the poll countdown
// as the row-by-row moves leave them. Gives false when it did nothing.
bool latched_stretch(CpuRegs* r, const CFrame& f) {
    if (!rt_fast_paths) return false;
    const uint16_t done = f.local(kRowCount);
    const uint32_t rows = std::min<uint32_t>(sub_w(f.arg(kHeight), done), poll_edges_free());
    const uint16_t n = f.arg(kWidth);
    const uint16_t page = f.local(kPageSeg);
    const uint16_t si = f.local(kSrcOff);
    const uint16_t di = f.local(kDstOff);
    if (rows == 0 || !gfx_latched_rows(f.arg(kSrcSeg), si, page, di, n, rows)) return false;
    poll_edges_take(rows);
    const auto step = static_cast<uint16_t>(kRowBytes * (rows - 1));
    f.stack.push(r, r->DS);
    r->DS = f.stack.pop(r);
    r->SI = add_w(add_w(si, step), n);
    r->DI = add_w(add_w(di, step), n);
    r->CX = 0;
    r->ES = page;
    r->DF = 0;
    // Each row writes its bytes, the pushed DS and three locals; the last
    // row's DS and locals are written here.
    writes_count(rows * (n + 8u) - 8u);
    f.set_local(kSrcOff, add_w(si, static_cast<uint16_t>(kRowBytes * rows)));
    f.set_local(kDstOff, add_w(di, static_cast<uint16_t>(kRowBytes * rows)));
    f.set_local(kRowCount, static_cast<uint16_t>(done + rows));
    return true;
}

// A full-width rectangle is one move without polling and ignores both
// columns; any other width moves row by row, one poll per row.
void copy(CpuRegs* r, const CFrame& f, uint32_t rows_loop) {
    if (f.arg(kWidth) == kRowBytes) {
        f.set_local(kSrcOff, mul_lo(kRowBytes, f.arg(kSrcRow)));
        f.set_local(kDstOff, mul_lo(kRowBytes, f.arg(kDstRow)));
        f.set_local(kBlockBytes, mul_lo(kRowBytes, f.arg(kHeight)));
        move(r, f, f.local(kSrcOff), f.local(kDstOff), f.local(kBlockBytes));
        return;
    }
    f.set_local(kSrcOff, add_w(mul_lo(kRowBytes, f.arg(kSrcRow)), f.arg(kSrcCol)));
    f.set_local(kDstOff, add_w(mul_lo(kRowBytes, f.arg(kDstRow)), f.arg(kDstCol)));
    f.set_local(kRowCount, 0);
    while (f.local(kRowCount) < f.arg(kHeight)) {
        if (latched_stretch(r, f)) continue;
        loop_poll(r, rows_loop);
        move(r, f, f.local(kSrcOff), f.local(kDstOff), f.arg(kWidth));
        f.set_local(kSrcOff, add_w(f.local(kSrcOff), kRowBytes));
        f.set_local(kDstOff, add_w(f.local(kDstOff), kRowBytes));
        f.set_local(kRowCount, add_w(f.local(kRowCount), 1));
    }
}

// The destination rows cut to 0-199; a rectangle that starts above row 0
// is only shortened at the top, and its source row stays. Gives false when
// no row is left: a height of 0 or below would be taken as a count of up to
// 65,535 rows, or 80 times it of bytes, and is not moved.
bool clip_rows(const CFrame& f) {
    const int16_t row = f.arg_s(kDstRow);
    if (row < 0) {
        f.set_arg(kHeight, add_w(f.arg(kHeight), f.arg(kDstRow)));
        f.set_arg(kDstRow, 0);
    } else if (sw(add_w(f.arg(kDstRow), f.arg(kHeight))) > kPageRows) {
        f.set_arg(kHeight, uw(kPageRows - row));
    }
    return f.arg_s(kHeight) > 0;
}

// The destination columns cut to 0-79; the source column stays. Gives
// false when nothing is left to move. Sums are signed words.
bool clip_columns(const CFrame& f) {
    if (f.arg_s(kDstCol) >= kRowBytes) return false;
    if (f.arg_s(kDstCol) < 0) {
        f.set_arg(kWidth, add_w(f.arg(kWidth), f.arg(kDstCol)));
        f.set_arg(kDstCol, 0);
    }
    if (sw(add_w(f.arg(kDstCol), f.arg(kWidth))) > kRowBytes) f.set_arg(kWidth, uw(kRowBytes - f.arg_s(kDstCol)));
    return f.arg_s(kWidth) > 0;
}

}  // namespace

void gfx_copy_rect(CpuRegs* r, const GfxScreen& m) {
    CFrame f(r, 10, {Saved::SI, Saved::DI});
    const RecordRef<DrawPage> rec = screen_draw_page(r, m.copy_word);
    r->AX = rec.get(DrawPage::page_seg);
    f.set_local(kPageSeg, r->AX);
    switch (m.rect_shape) {
        case RectShape::Standard:
            copy(r, f, m.rect_rows);
            break;
        case RectShape::RowClip:
            if (clip_rows(f)) copy(r, f, m.rect_rows);
            break;
        case RectShape::ColumnClip:
            if (!clip_columns(f)) break;
            port_out16(kSeqIndex, 0x0F00 | kSeqMapMask);
            screen_write_mode(r, 1);
            copy(r, f, m.rect_rows);
            screen_write_mode(r, 0);
            break;
    }
    f.leave();
}
