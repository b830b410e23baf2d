// What the blitter's entries share: one call's stack frame and module record,
// the writes into the area being drawn, the loop polls, the map mask walk and
// the row walk of the per-pixel entries.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/dispatch.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/routine.h"
#include "game/blit/blit.h"
#include "game/blit/draw_page.h"
#include "core/segment.h"
#include "host/ports.h"
#include "host/vga.h"

inline constexpr uint16_t kSeqIndex = 0x3C4;
inline constexpr uint16_t kSeqData = 0x3C5;
inline constexpr uint8_t kSeqMapMask = 0x02;

// The map mask of column x: 11h rotated left by x AND 3. The low nibble
// selects the plane; the copy in the high nibble makes a one-bit rotate step
// to the next column.
inline uint8_t first_mask(uint16_t x) { return static_cast<uint8_t>(0x11u << (x & 3u)); }

// One column to the right: rotates the mask left by one bit and tells whether
// it wrapped from 88h, that is whether the byte offset moves on.
inline bool step_mask(uint8_t& mask) {
    const bool carry = mask & 0x80u;
    mask = static_cast<uint8_t>(mask << 1 | mask >> 7);
    return carry;
}

// Bytes of the area being drawn (a segment of the VGA window), written as the
// memory access rule writes them. While the adapter is in its plain write
// state (planar, write mode 0, replace, no rotation, bit mask FFh, set/reset
// off) and the map mask enables a single plane, a write into the window is
// stored straight into that plane, which is all the adapter would do with it.
class PageWriter {
public:
    explicit PageWriter(uint16_t seg) : base_(lin(seg, 0)) { sync(); }

    void write(uint16_t off, uint8_t v) {
        const uint32_t l = base_ + off;
        if ((l & 0x1F0000u) == kVgaWindow) {
            if (gen_ != g_vga.write_gen) sync();
            if (plane_) {
                ++g_mem_writes;
                g_mem_changes += plane_[l & 0xFFFFu] != v;
                plane_[l & 0xFFFFu] = v;
                vga_note_write(&g_vga, l);
                return;
            }
        }
        mem_wr8_lin(l, v);
    }
    uint8_t read(uint16_t off) const { return mem_rd8_lin(base_ + off); }

    uint32_t base() const { return base_; }  // linear address of offset 0
    // The plane that a write into the window goes to now, or nullptr when
    // the adapter is not in the plain write state.
    uint8_t* direct_plane() {
        if (gen_ != g_vga.write_gen) sync();
        return plane_;
    }

private:
    // Derives the write state from the adapter's registers; the adapter's
    // write generation tells when that must be done again (a port write, by
    // the routine or by an interrupt handler during a poll).
    void sync() {
        plane_ = vga_plain_write_plane(&g_vga);
        gen_ = g_vga.write_gen;
    }

    uint32_t base_;
    uint8_t* plane_ = nullptr;  // the one plane of the plain write state
    uint32_t gen_ = 0;
};

// The fields of a SpriteFrame (or PictureEntry, game/resources/records.h)
// that the blits read.
struct FrameInfo {
    uint16_t w, h;              // +00h, +02h
    uint16_t pix_off, pix_seg;  // +07h, +09h: far pointer to w * h pixel bytes
};
FrameInfo read_frame(uint16_t seg, uint16_t off);

// One call of an entry: the frame of a far routine that saves ES, DS, SI
// and DI (PUSH BP / MOV BP,SP / PUSH ES, DS, SI, DI ... POP DI, SI, DS, ES /
// MOV SP,BP / POP BP / RETF), the module record and the target area.
class BlitCall : public CFrame {
public:
    BlitCall(CpuRegs* r, const BlitModule& m) : BlitCall(r, m.seg) {}
    // The module by its load-relative paragraph alone (the glyph blits).
    BlitCall(CpuRegs* r, uint16_t module_seg);
    // The same, the frame's words (BP, ES, DS, SI, DI) stored by the caller.
    BlitCall(CpuRegs* r, uint16_t module_seg, Stored);

    // The far pointer in argument words i (offset) and i + 1 (segment).
    FrameInfo frame_arg(int i) const { return read_frame(arg(i + 1), arg(i)); }

    // OUT 3C4h, 02h: the sequencer index stays on the map mask from here on.
    void select_map_mask();
    // OUT 3C5h, mask.
    void set_mask(uint8_t mask);

    // The loop poll at a back edge.
    void poll(uint32_t site) { loop_poll(r, site); }

    const DrawPageRef rec;
    PageWriter page;
};

// The map mask writes and pixel stores of a walk, row by row in one of two
// ways. Step by step, as the routine makes them: through the port and by
// the memory access rule, with a poll at every back edge. Or fast, for a
// row that nothing can come between: no poll falls due at its back edges,
// no port trace watches, the sequencer index stays on the map mask, and a
// byte written under any one-plane mask lands unchanged in that plane. The
// map mask is then only the plane of the next store: it is kept here, and
// the adapter's register, its write generation, the write count and the
// poll countdown are brought to where the step-by-step row would have left
// them before anything else can look at them.
class Painter {
public:
    explicit Painter(BlitCall& c) : c_(c), base_(c.page.base()) {}

    // At the start of a row of `edges` back edges.
    void begin_row(uint32_t edges) {
        const bool fast = (fast_ || fast_applies()) && poll_edges_free() >= edges_ + edges;
        if (fast_ && !fast) flush();
        fast_ = fast;
    }
    void mask(uint8_t m) {
        if (!fast_) return c_.set_mask(m);
        mask_ = m;
        ++mask_writes_;
    }
    void pixel(uint16_t off, uint8_t v) {
        if (!fast_) return c_.page.write(off, v);
        const uint32_t l = base_ + off;
        if ((l & 0x1F0000u) != kVgaWindow) return mem_wr8_lin(l, v);
        ++writes_;
        if (const int plane = kPlaneOf[mask_ & 0x0Fu]; plane >= 0) {
            uint8_t& b = g_vga.planes[plane][l & 0xFFFFu];
            changes_ += b != v;
            b = v;
            vga_note_write(&g_vga, l);
        }
    }
    // OUT 3C5h, mask, then the byte v to the target at off.
    void put(uint16_t off, uint8_t m, uint8_t v) {
        mask(m);
        pixel(off, v);
    }
    // A read of the target, through the adapter's read rule (the planes are
    // up to date in either way).
    uint8_t read(uint16_t off) const { return c_.page.read(off); }
    BlitCall& call() const { return c_; }
    void poll(uint32_t site) {
        if (!fast_) return c_.poll(site);
        ++edges_;
    }
    // A fast row's n pixels from src at once, each under its mask and put
    // (a 0 skipped with skip_zero: neither mask nor store), the mask
    // stepping one column on per pixel and di with it, and a back edge per
    // pixel. Only while the row is fast and all of its target bytes lie in
    // the window without the offset wrapping; false (nothing done) when not.
    bool run(const uint8_t* src, uint32_t n, uint16_t& di, uint8_t& mask, bool skip_zero) {
        const uint32_t first = base_ + di;
        const uint32_t span = (n + 3) / 4 + 1;  // at least the bytes a run of n columns touches
        if (!fast_ || (first & 0x1F0000u) != kVgaWindow || (first & 0xFFFFu) + span > 0x10000 ||
            uint32_t{di} + span > 0x10000) {
            return false;
        }
        uint32_t off = first & 0xFFFFu;
        uint8_t m = mask;
        uint32_t stores = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t v = src[k];
            if (v || !skip_zero) {
                uint8_t& b = g_vga.planes[kPlaneOf[m & 0x0Fu]][off];
                changes_ += b != v;
                b = v;
                mask_ = m;
                ++stores;
            }
            if (step_mask(m)) ++off;
        }
        if (stores) vga_note_span(&g_vga, first, off - (first & 0xFFFFu) + 1);
        writes_ += stores;
        mask_writes_ += stores;
        edges_ += n;
        di = static_cast<uint16_t>(di + (off - (first & 0xFFFFu)));
        mask = m;
        return true;
    }
    void finish() {
        if (fast_) flush();
    }

private:
    // The plane of a one-plane mask (the walks use no other).
    static constexpr int8_t kPlaneOf[16] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1};

    // The other memory the walk writes (the stack, the module's scratch
    // words) must lie below the window, where no map mask plays a part.
    bool fast_applies() const {
        const auto below_window = [](uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; };
        return rt_fast_paths && !g_io.trace && g_vga.seq_index == SEQ_MAP_MASK && vga_writes_plain(&g_vga, 0x0F) &&
               below_window(c_.r->SS) && below_window(c_.rec.seg());
    }
    void flush() {
        writes_count(writes_, changes_);
        poll_edges_take(edges_);
        if (mask_writes_) {
            g_vga.seq[SEQ_MAP_MASK] = mask_;
            g_vga.write_gen += mask_writes_;
        }
        writes_ = changes_ = edges_ = mask_writes_ = 0;
    }

    BlitCall& c_;
    uint32_t base_;
    bool fast_ = false;
    uint8_t mask_ = 0;
    uint32_t mask_writes_ = 0;
    uint32_t writes_ = 0;   // counted when the fast rows end: nothing reads the count in between
    uint32_t changes_ = 0;  // of them, the ones that changed the plane
    uint32_t edges_ = 0;
};

// The row walk of the silhouette blit, the scaled blit and the image puts:
// `rows` rows from dst_row on, the first pixel of each row under the mask at
// row_plane_mask. Per pixel, draw(painter, pixel, offset, mask) gets the
// source's pixel, then the mask steps one column on; per row, dst_row moves
// on by 80. The painter takes each row whole where nothing can come between
// its pixels. The Source gives the row's pixel count (begin_row), the pixel
// (pixel), moves on (next) and ends the row (end_row). Counts are at least 1.
// The flags of the record are those of the last addition to dst_row.
template <class Source, class Draw>
void walk_rows(BlitCall& c, uint16_t rows, Source& src, Draw draw, const BlitLoops& loops) {
    uint16_t di = c.rec.get(DrawPage::dst_row);
    uint8_t mask = c.rec.get(DrawPage::row_plane_mask);
    Painter p(c);
    for (uint16_t row = rows;;) {
        c.stack.push(c.r, row);  // the row count waits on the stack while CX counts pixels
        uint16_t col = src.begin_row();
        p.begin_row(uint32_t{col} + 1);
        if constexpr (requires(Source & s) {
                          Draw::kSkipZero;
                          s.run(0u);
                      }) {
            // A run of source bytes in plain memory, put by the rule of the draw.
            if (const uint8_t* run = src.run(col); run && p.run(run, col, di, mask, Draw::kSkipZero)) {
                src.skip(col);
                col = 0;
            }
        }
        while (col != 0) {
            draw(p, src.pixel(), di, mask);
            src.next();
            if (step_mask(mask)) ++di;
            --col;
            p.poll(loops.cols);
        }
        src.end_row();
        di = add16(flags_of(c.r), c.rec.get(DrawPage::dst_row), 80, 0);
        c.rec.set(DrawPage::dst_row, di);
        mask = c.rec.get(DrawPage::row_plane_mask);
        row = c.stack.pop(c.r);
        --row;
        p.poll(loops.rows);
        if (row == 0) break;
    }
    p.finish();
}

// Source pixels one after the other from seg:off, each row vis_cols long;
// with `skip`, the offset moves on by the word at cut_right after each row
// (the silhouette's columns cut at both sides).
class RunSource {
public:
    RunSource(const DrawPageRef& rec, uint16_t seg, uint16_t off, bool skip)
        : rec_(rec), seg_(seg), off_(off), skip_(skip) {}

    uint16_t begin_row() const { return rec_.get(DrawPage::vis_cols); }
    uint8_t pixel() const { return rd8(seg_, off_); }
    void next() { ++off_; }
    // The next n pixels as bytes of plain memory (below the window, the
    // offset not wrapping), or nullptr; skip(n) then moves past them.
    const uint8_t* run(uint32_t n) const {
        const uint32_t l = lin(seg_, off_);
        return off_ + n <= 0x10000 && l + n <= kVgaWindow ? &ram[l] : nullptr;
    }
    void skip(uint32_t n) { off_ = static_cast<uint16_t>(off_ + n); }
    void end_row() {
        if (skip_) off_ = static_cast<uint16_t>(off_ + rec_.get(DrawPage::cut_right));
    }

private:
    const DrawPageRef& rec_;
    uint16_t seg_;
    uint16_t off_;
    bool skip_;
};

// The pixel rule of the transparent entries: a pixel of 0 leaves both the
// target and the map mask alone; any other is put under its mask.
// A row of a RunSource in plain memory goes as one run (kSkipZero).
struct PutNonzero {
    static constexpr bool kSkipZero = true;
    void operator()(Painter& p, uint8_t pixel, uint16_t off, uint8_t mask) const {
        if (pixel) p.put(off, mask, pixel);
    }
};
inline constexpr PutNonzero put_nonzero{};
// Every pixel put under its mask, 0 as well.
struct PutEvery {
    static constexpr bool kSkipZero = false;
    void operator()(Painter& p, uint8_t pixel, uint16_t off, uint8_t mask) const { p.put(off, mask, pixel); }
};
