// The rectangle copy in its three shapes: the standard copy, the stage 3
// and 5 copy that clips the destination rows, and the prolog's copy that
// clips the destination columns and moves through the latches itself.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/arith.h"
#include "core/frame.h"
#include "game/gfx/gfx.h"
#include "game/gfx/moves.h"
#include "game/gfx/screen_call.h"
#include "game/gfx/stack_words.h"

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

// A call of the row path, on its argument words as pushed: the row clip
// done on the values, and what the call computes from them.
struct RowCall {
    uint16_t a[kHeight + 1];
    bool cut_top = false, cut_bottom = false;
    uint16_t page = 0, src = 0, dst = 0;
};

// The draw page's segment as the row path reads it, into *page: where the
// DGROUP word and the record lie in ordinary memory outside the stack bytes
// lo..hi-1 that the call stores. Gives false where they do not.
bool row_page(const GfxScreen& m, uint16_t ds, uint32_t lo, uint32_t hi, uint16_t* page) {
    const auto plain = [lo, hi](uint32_t l) { return l + 2 <= kVgaWindow && (l + 2 <= lo || l >= hi); };
    const Field<DataGroup, uint16_t> word = m.copy_word;
    if (!plain(lin(ds, word.off)) || word.off == 0xFFFF) return false;
    const uint16_t module = DataRef(ds).get(word);
    const RecordRef<DrawPage> rec(module);
    const uint16_t seg_at = rec.at(DrawPage::page_seg);
    if (!plain(lin(module, seg_at)) || seg_at == 0xFFFF) return false;
    *page = rec.get(DrawPage::page_seg);
    return true;
}

// Whether the row path in one step applies to a call onto c.page with
// `free` back edges left before the next poll: its rows all come before
// the poll and move through the latches, found into *run. Does the row clip
// on c.a and fills in the offsets; moves nothing.
bool row_call(const GfxScreen& m, uint32_t free, RowCall& c, LatchedRows* run) {
    uint16_t* const a = c.a;
    if (m.rect_shape == RectShape::RowClip) {
        if (sw(a[kDstRow]) < 0) {
            a[kHeight] = add_w(a[kHeight], a[kDstRow]);
            a[kDstRow] = 0;
            c.cut_top = true;
        } else if (sw(add_w(a[kDstRow], a[kHeight])) > kPageRows) {
            a[kHeight] = uw(kPageRows - sw(a[kDstRow]));
            c.cut_bottom = true;
        }
        if (sw(a[kHeight]) <= 0) return false;
    }
    const uint16_t n = a[kWidth];
    const uint16_t rows = a[kHeight];
    if (n == kRowBytes || rows == 0 || rows > free) return false;
    c.src = add_w(mul_lo(kRowBytes, a[kSrcRow]), a[kSrcCol]);
    c.dst = add_w(mul_lo(kRowBytes, a[kDstRow]), a[kDstCol]);
    return gfx_latched_rows_apply(a[kSrcSeg], c.src, c.page, c.dst, n, rows, run);
}

// The row path in one step, its first half, for a call that stores the
// stack bytes lo..hi-1: moves the rows where it applies; gives false,
// having done nothing, where it does not.
bool rows_moved(const GfxScreen& m, uint16_t ds, uint32_t lo, uint32_t hi, RowCall& c) {
    LatchedRows run;
    if (!row_page(m, ds, lo, hi, &c.page) || !row_call(m, poll_edges_free(), c, &run)) return false;
    gfx_latched_rows_move(&run, 1);
    return true;
}

// Its second half, once the rows are moved: with the return address at
// SS:sp, it stores what the step-by-step call stores, in the same order
// (the frame, the locals, the arguments the row clip cuts, the pushed DS),
// leaves the registers, the write count and the poll countdown as that
// call leaves them and returns.
// Inline, so that the stack's counts stay in registers between its stores.
[[gnu::always_inline]] inline void rows_frame(CpuRegs* r, StackWords& stack, uint16_t sp, const RowCall& c) {
    const auto arg_at = [sp](int i) { return static_cast<uint16_t>(sp + 4 + 2 * i); };
    // The frame (BP, ten bytes of locals, SI, DI) and the locals.
    const auto bp = static_cast<uint16_t>(sp - 2);
    const auto local_at = [bp](uint16_t d) { return static_cast<uint16_t>(bp - d); };
    stack.set(bp, r->BP);
    stack.set(local_at(12), r->SI);
    stack.set(local_at(14), r->DI);
    stack.set(local_at(kPageSeg), c.page);
    if (c.cut_top) {
        stack.set(arg_at(kHeight), c.a[kHeight]);
        stack.set(arg_at(kDstRow), 0);
    } else if (c.cut_bottom) {
        stack.set(arg_at(kHeight), c.a[kHeight]);
    }
    stack.set(local_at(kSrcOff), c.src);
    stack.set(local_at(kDstOff), c.dst);
    stack.set(local_at(kRowCount), 0);
    // The rows: each pushes DS and moves its bytes; the pushes and locals
    // of all but the last are counted, the last stored.
    const uint16_t n = c.a[kWidth];
    const uint16_t rows = c.a[kHeight];
    poll_edges_take(rows);
    writes_count(rows * (n + 8u) - 8u);
    stack.set(local_at(16), r->DS);
    const auto step = static_cast<uint16_t>(kRowBytes * rows);
    stack.set(local_at(kSrcOff), add_w(c.src, step));
    stack.set(local_at(kDstOff), add_w(c.dst, step));
    stack.set(local_at(kRowCount), rows);

    stack.done();
    r->AX = c.page;
    r->CX = 0;
    r->ES = c.page;
    r->DF = 0;
    // SI, DI and BP come back as they were.
}

// The bytes of the one-step call's stores on the stack: from the rows'
// pushed DS (18 below the callee's sp) to the last argument.
constexpr uint32_t kCallBytes = 36;

// Whether the one-step calls' stores on the stack may go all at once: where
// the stack the last poll saw holds all of the bytes (false in *outside) or
// none (true).
bool frames_at_once_apply(const CpuRegs* r, uint16_t sp, bool* outside) {
    return scratch_side(lin(r->SS, static_cast<uint16_t>(sp - 18)), kCallBytes, outside);
}

// The stores on the stack of k one-step calls made one after the other,
// all at once (frames_at_once_apply holds): the bytes composed as the
// pushes, CALL FAR and each call leave them and stored in one piece. The
// changes count as the stores one after the other count them: a pushed
// argument and the return address once each when they change, a frame word
// per changed byte, and a word stored twice against its first value. Leaves
// the registers, the write count and the poll countdown as rows_frame does
// after the last call.
void frames_at_once(CpuRegs* r, uint16_t sp, bool outside, uint16_t caller_cs, uint16_t ret_off,
                    const uint16_t (*args)[7], const RowCall* calls, size_t k) {
    uint8_t* const at = &ram[lin(r->SS, static_cast<uint16_t>(sp - 18))];
    uint64_t img[5] = {};
    std::memcpy(img, at, kCallBytes);
    constexpr uint64_t kWord0 = 0xFFFF;
    uint64_t flags = 0;
    uint32_t changes = 0, writes = 0, rows = 0, moved = 0;
    for (size_t i = 0; i < k; ++i) {
        const RowCall& c = calls[i];
        const uint16_t(&a)[7] = args[i];
        // Each word as first stored: the row's DS, DI, SI, the block bytes
        // local (not stored), the destination and source offsets, the row
        // count, the page, BP, the return address and the arguments.
        uint64_t now[5] = {
            word_piece(r->DS, r->DI, r->SI, static_cast<uint16_t>(img[0] >> 48)),
            word_piece(c.dst, c.src, 0, c.page),
            word_piece(r->BP, ret_off, caller_cs, a[0]),
            word_piece(a[1], a[2], a[3], a[4]),
            word_piece(a[5], a[6], 0, 0),
        };
        const uint64_t d2 = img[2] ^ now[2];
        if (i == 0) {
            // The registers', BP's and the return address's words: a later
            // call finds them as the first stored them.
            flags += byte_flags(img[0] ^ now[0]) + byte_flags(d2 & kWord0);
            changes += (d2 >> 16 & 0xFFFFFFFFu) != 0;
        }
        flags += byte_flags(img[1] ^ now[1]) + word_flags(d2 & kWord0 << 48) + word_flags(img[3] ^ now[3]) +
                 word_flags(img[4] ^ now[4]);
        writes += 34;

        // The words stored again: the offsets and the row count after the
        // rows, and the arguments the row clip cuts.
        const uint16_t n = c.a[kHeight];
        const auto step = static_cast<uint16_t>(kRowBytes * n);
        const uint64_t after = word_piece(add_w(c.dst, step), add_w(c.src, step), n, c.page);
        flags += byte_flags(now[1] ^ after);
        now[1] = after;
        writes += 6;
        if (c.cut_top || c.cut_bottom) {
            // The height (argument 6) and, cut at the top, the row (argument 4).
            const uint64_t cut4 = (now[4] & ~(kWord0 << 16)) | uint64_t{n} << 16;
            flags += byte_flags(now[4] ^ cut4);
            now[4] = cut4;
            writes += 2;
            if (c.cut_top) {
                const uint64_t cut3 = now[3] & ~(kWord0 << 48);
                flags += byte_flags(now[3] ^ cut3);
                now[3] = cut3;
                writes += 2;
            }
        }
        std::copy(std::begin(now), std::end(now), img);
        rows += n;
        moved += n * (c.a[kWidth] + 8u) - 8u;
    }
    changes += flags_count(flags);
    std::memcpy(at, img, kCallBytes);
    g_mem_writes += writes;
    (outside ? g_mem_changes : g_scratch_changes) += changes;

    poll_edges_take(rows);
    writes_count(moved);
    r->AX = calls[k - 1].page;
    r->CX = 0;
    r->ES = calls[k - 1].page;
    r->DF = 0;
}

// Whether the row path in one step may run at all: the fast paths on, a
// shape without its own adapter programming, and the stack segment in
// ordinary memory with room for the frame (18 bytes below sp) and the
// arguments (18 above it) without the offsets wrapping.
bool rows_may_run(const CpuRegs* r, const GfxScreen& m, uint16_t sp) {
    return rt_fast_paths && m.rect_shape != RectShape::ColumnClip && StackWords::applies(r->SS) && sp >= 0x20 &&
           sp <= 0xFFE0;
}

// The row path in one step, entered by the call: the arguments and the
// return address are on the stack. The step-by-step call stores its frame
// before it reads the draw page: the words it reads must lie outside the
// frame. Gives false, having done nothing, when it does not apply.
bool copy_rows_direct(CpuRegs* r, const GfxScreen& m) {
    const uint16_t sp = r->SP;
    if (!rows_may_run(r, m, sp)) return false;
    // The stores reach from the rows' pushed DS, 18 bytes below sp, to the
    // last argument, 18 above it.
    StackWords stack(r->SS, static_cast<uint16_t>(sp - 18), static_cast<uint16_t>(sp + 4 + 2 * (kHeight + 1)));
    RowCall c;
    for (int i = 0; i <= kHeight; ++i) c.a[i] = stack.get(static_cast<uint16_t>(sp + 4 + 2 * i));
    const uint32_t frame = lin(r->SS, sp) - 16;
    if (!rows_moved(m, r->DS, frame, frame + 16, c)) return false;
    rows_frame(r, stack, sp, c);
    retf(r);
    return true;
}

}  // namespace

void gfx_copy_rect(CpuRegs* r, const GfxScreen& m) {
    if (copy_rows_direct(r, m)) return;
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

bool gfx_copy_rect_call(CpuRegs* r, const GfxScreen& m, uint16_t caller_cs, uint16_t ret_off,
                        const uint16_t (&args)[7]) {
    // The callee's SP: below the seven words and the return address.
    const auto sp = static_cast<uint16_t>(r->SP - 18);
    if (r->SP < 18 || !rows_may_run(r, m, sp)) return false;
    RowCall c;
    std::copy(std::begin(args), std::end(args), c.a);
    // Nothing is stored before the rows are known to move: the words the
    // call reads must lie outside all that it stores, from its frame up to
    // the first argument pushed.
    const uint32_t top = lin(r->SS, r->SP);
    if (!rows_moved(m, r->DS, top - 34, top, c)) return false;
    bool outside;
    if (frames_at_once_apply(r, sp, &outside)) {
        frames_at_once(r, sp, outside, caller_cs, ret_off, &args, &c, 1);
        return true;
    }
    StackWords stack(r->SS, static_cast<uint16_t>(sp - 18), r->SP);
    // The pushes, last argument first, and CALL FAR.
    for (int i = kHeight; i >= 0; --i) stack.push(static_cast<uint16_t>(sp + 4 + 2 * i), args[i]);
    stack.far_return(sp, caller_cs, ret_off);
    rows_frame(r, stack, sp, c);
    // RETF, then the arguments removed: SP as it was.
    return true;
}

size_t gfx_copy_rects_call(CpuRegs* r, const GfxScreen& m, uint16_t caller_cs, uint16_t ret_off,
                           const uint16_t (*args)[7], size_t count) {
    constexpr size_t kMost = 4;
    const auto sp = static_cast<uint16_t>(r->SP - 18);
    bool outside;
    if (r->SP < 18 || !rows_may_run(r, m, sp) || !frames_at_once_apply(r, sp, &outside)) return 0;
    // The draw page is read alike by every call: the moves go to the
    // planes only, and the words read lie outside all the stack bytes the
    // calls store (a later call reads them after the rows' pushed DS of
    // the one before).
    const uint32_t top = lin(r->SS, r->SP);
    uint16_t page;
    if (!row_page(m, r->DS, top - kCallBytes, top, &page)) return 0;
    RowCall calls[kMost];
    LatchedRows runs[kMost];
    uint32_t free = poll_edges_free();
    size_t k = 0;
    for (; k < std::min(count, kMost); ++k) {
        RowCall& c = calls[k];
        std::copy(std::begin(args[k]), std::end(args[k]), c.a);
        c.page = page;
        if (!row_call(m, free, c, &runs[k])) break;
        free -= c.a[kHeight];
    }
    if (k == 0) return 0;
    gfx_latched_rows_move(runs, k);
    frames_at_once(r, sp, outside, caller_cs, ret_off, args, calls, k);
    return k;
}
