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

    // The far pointer in argument words i (offset) and i + 1 (segment).
    FrameInfo frame_arg(int i) const { return read_frame(arg(i + 1), arg(i)); }

    // OUT 3C4h, 02h: the sequencer index stays on the map mask from here on.
    void select_map_mask();
    // OUT 3C5h, mask.
    void set_mask(uint8_t mask);
    // OUT 3C5h, mask, then the byte v to the target at off.
    void put(uint16_t off, uint8_t mask, uint8_t v) {
        set_mask(mask);
        page.write(off, v);
    }

    // The loop poll at a back edge.
    void poll(uint32_t site) { loop_poll(r, site); }

    const DrawPageRef rec;
    PageWriter page;
};

// The row walk of the silhouette blit, the scaled blit and the image puts:
// `rows` rows from dst_row on, the first pixel of each row under the mask at
// row_plane_mask. Per pixel, draw(call, pixel, offset, mask) gets the
// source's pixel, then the mask steps one column on; per row, dst_row moves
// on by 80. The Source gives the row's pixel count (begin_row), the pixel
// (pixel), moves on (next) and ends the row (end_row). Counts are at least 1.
// The flags of the record are those of the last addition to dst_row.
template <class Source, class Draw>
void walk_rows(BlitCall& c, uint16_t rows, Source& src, Draw draw, const BlitLoops& loops) {
    uint16_t di = c.rec.get(DrawPage::dst_row);
    uint8_t mask = c.rec.get(DrawPage::row_plane_mask);
    for (uint16_t row = rows;;) {
        c.stack.push(c.r, row);  // the row count waits on the stack while CX counts pixels
        for (uint16_t col = src.begin_row();;) {
            draw(c, src.pixel(), di, mask);
            src.next();
            if (step_mask(mask)) ++di;
            --col;
            c.poll(loops.cols);
            if (col == 0) break;
        }
        src.end_row();
        di = add16(flags_of(c.r), c.rec.get(DrawPage::dst_row), 80, 0);
        c.rec.set(DrawPage::dst_row, di);
        mask = c.rec.get(DrawPage::row_plane_mask);
        row = c.stack.pop(c.r);
        --row;
        c.poll(loops.rows);
        if (row == 0) break;
    }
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
inline constexpr auto put_nonzero = [](BlitCall& c, uint8_t pixel, uint16_t off, uint8_t mask) {
    if (pixel) c.put(off, mask, pixel);
};
