// The game's VGA primitives and glyph blits.
//
// Two modules of every program hold them. The screen module (map mask, write
// mode, retrace wait, video mode, page fill, draw page toggle, latched page
// copy, pixel plot, rectangle copy, and the prolog's wipe) reaches the draw
// page record through a DGROUP word that holds the blitter module's
// paragraph. The glyph blits are entries of the blitter module itself and
// read the record in their own code segment.
//
// Each routine is written once, as a family function over the register
// record and the program's instance record; a program's copy is a one-line
// binding:
//
//   QX_ROUTINE(stg1, 0383, 099E) { gfx_wait_vretrace(r, gfx_screens::kStg1); }
//   QX_ROUTINE(stg1, 14CE, 0765) { gfx_put_glyph16(r, kGlyph<addr::Stg1>); }
//
// All are far routines of the Microsoft C convention: the caller pushes the
// argument words last to first and removes them after the return.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "core/routine.h"

// --- The screen module -------------------------------------------------------

// The three code shapes of the rectangle copy.
enum class RectShape : uint8_t {
    Standard,    // moves what it is given
    RowClip,     // clips the destination rows to 0-199 first
    ColumnClip,  // clips the destination columns to 0-79, sets mask and write mode
};

// The two frames of the pixel plot.
enum class PlotShape : uint8_t {
    QuarterXLocal,  // x >> 2 kept in a fourth local word (8 bytes of locals)
    QuarterXInDx,   // x >> 2 in DX, three local words (6 bytes): the ending
};

// The place of the rectangle copy's row loop, after its entry.
constexpr uint16_t rect_row_loop(RectShape s) {
    switch (s) {
        case RectShape::Standard:
            return 0x69;
        case RectShape::RowClip:
            return 0x97;
        case RectShape::ColumnClip:
            return 0xC1;
    }
    return 0;
}

// What differs between the programs' screen modules: the DGROUP words that
// hold the blitter module's paragraph, and the image addresses of the loops,
// which follow from the routines' addresses.
struct GfxScreen {
    uint16_t seg;  // load-relative paragraph of the screen module
    // Read by the fill, the toggle and the pixel plot.
    Field<DataGroup, uint16_t> page_word;
    // Read by the latched page copy and the rectangle copy: 10h above
    // page_word in the prolog and the epilog, the same word elsewhere.
    Field<DataGroup, uint16_t> copy_word;
    uint32_t retrace_end, retrace_start;  // the retrace wait's two loops
    RectShape rect_shape;
    uint32_t rect_rows;  // the rectangle copy's row loop (none in the menu)
    PlotShape plot_shape;
};

// What a program's screen module holds apart from its program's names: its
// segment, the retrace wait's entry and the rectangle copy's entry (none in
// the menu) come from the program's rows.
struct GfxScreenAt {
    uint16_t page_word;
    uint16_t copy_word;
    RectShape shape;
    PlotShape plot = PlotShape::QuarterXLocal;
};
template <class P>
constexpr GfxScreen gfx_screen(const GfxScreenAt& a) {
    constexpr uint16_t seg = P::gfx_set_video_mode.seg;
    constexpr uint16_t vretrace_off = P::gfx_wait_vretrace.off;
    uint32_t rect_rows = 0;
    if constexpr (requires { P::gfx_copy_rect; }) {
        rect_rows = code_addr(seg, static_cast<uint16_t>(P::gfx_copy_rect.off + rect_row_loop(a.shape)));
    }
    return GfxScreen{
        .seg = seg,
        .page_word = {a.page_word},
        .copy_word = {a.copy_word},
        .retrace_end = code_addr(seg, static_cast<uint16_t>(vretrace_off + 0x18)),
        .retrace_start = code_addr(seg, static_cast<uint16_t>(vretrace_off + 0x1D)),
        .rect_shape = a.shape,
        .rect_rows = rect_rows,
        .plot_shape = a.plot,
    };
}

// gfx_set_map_mask(mask): the sequencer map mask := the argument's low byte.
void gfx_set_map_mask(CpuRegs* r, const GfxScreen& m);
// gfx_set_write_mode(mode): the graphics mode register's bits 0-1 cleared,
// then the argument's low byte ORed in; the other bits as read.
void gfx_set_write_mode(CpuRegs* r, const GfxScreen& m);
// gfx_wait_vretrace(): returns at the start of the next vertical retrace
// (a retrace in progress is waited out first).
void gfx_wait_vretrace(CpuRegs* r, const GfxScreen& m);
// gfx_set_video_mode(ax): INT 10h with the argument in AX.
void gfx_set_video_mode(CpuRegs* r, const GfxScreen& m);
// gfx_fill_page(colour): all four planes of the draw page's 16000 bytes.
void gfx_fill_page(CpuRegs* r, const GfxScreen& m);
// gfx_toggle_draw_page(): page_seg XOR 0400h, the display left alone.
void gfx_toggle_draw_page(CpuRegs* r, const GfxScreen& m);
// gfx_copy_page_latched(src_seg): 16000 bytes from src_seg:0 into the draw
// page through the latches (write mode 1), ending in write mode 0.
void gfx_copy_page_latched(CpuRegs* r, const GfxScreen& m);
// gfx_plot_pixel(x, y, colour): one pixel of the draw page, unclipped.
void gfx_plot_pixel(CpuRegs* r, const GfxScreen& m);
// gfx_copy_rect(src_seg, src_col, src_row, dst_col, dst_row, width, height):
// a rectangle of bytes, rows 80 bytes apart at both ends, into the draw page.
void gfx_copy_rect(CpuRegs* r, const GfxScreen& m);
// CALL FAR to the rectangle copy of screen module m from caller_cs:ret_off
// (absolute segment), its seven argument words (first argument first)
// pushed before and removed after, in one step: where the copy's rows all
// come before the next poll and move through the latches, and the stack
// lies in ordinary memory. It leaves memory, the planes, the registers,
// the write and change counts and the poll countdown as the pushes, the
// dispatched call and the ADD SP leave them; the dispatcher's own records
// (its ring of recent calls, its far-call stack) do not list the call.
// Gives false, having done nothing, where it does not apply.
bool gfx_copy_rect_call(CpuRegs* r, const GfxScreen& m, uint16_t caller_cs, uint16_t ret_off,
                        const uint16_t (&args)[7]);
// `count` such calls one after the other, nothing between them, as far as
// they go in one step together: up to four, the first ones of them whose
// rows, all taken, still come before the next poll, where the stack the
// last poll saw holds all of their stores or none. Gives the number made
// (0 where none was, having done nothing); the caller makes the rest.
size_t gfx_copy_rects_call(CpuRegs* r, const GfxScreen& m, uint16_t caller_cs, uint16_t ret_off,
                           const uint16_t (*args)[7], size_t count);
// The screen module whose rectangle copy the routine fn is (one of the
// programs' bindings of gfx_copy_rect), null for any other routine.
const GfxScreen* gfx_copy_rect_screen(Routine fn);

// The prolog's wipe: one frame of the sliding rows of its intro.
struct GfxWipe {
    uint16_t seg;                         // the screen module
    uint32_t rows_loop;                   // the row-pair loop
    uint32_t left_div, left_div2;         // the left row's two divisions by 4
    uint32_t right_div, right_div2;       // the right row's
    Field<DataGroup, uint16_t> far_data;  // DGROUP word: paragraph of the far data block
    uint16_t frame_off;                   // wipe_frame in that block
    uint16_t fill_off, rect_off;          // the fill and the rectangle copy it calls
    const CrtEntries& crt;                // the program's C runtime: abs
    // The callers' return offsets are not known; the wipe's entry offset
    // stands for all of them in the call history.
    uint16_t ret_off;
};

void gfx_wipe_transition(CpuRegs* r, const GfxScreen& m, const GfxWipe& w);

// --- The glyph blits of the blitter module -----------------------------------

// Module offsets of the entries.
enum : uint16_t {
    GFX_PUT_GLYPH16 = 0x0765,
    GFX_PUT_GLYPH8X16 = 0x083E,
    GFX_PUT_GLYPH16X16_LINEAR = 0x0944,
    GFX_PUT_GLYPH8X16_LINEAR = 0x099E,
    GFX_PUT_GLYPH8 = 0x0A01,
};

// The image-relative addresses of a glyph walk's two loops.
struct GlyphLoops {
    uint32_t pixels;  // the inner loop, one pass per pixel or column step
    uint32_t rows;
};

// What differs between the programs' copies: the module's paragraph and
// the loop addresses, which follow from it.
struct GlyphModule {
    uint16_t seg;  // load-relative paragraph of the blitter module
    GlyphLoops glyph16;
    GlyphLoops glyph8x16_transparent, glyph8x16_opaque;
    GlyphLoops glyph8_transparent, glyph8_opaque;
    GlyphLoops linear16;
    GlyphLoops linear8_transparent, linear8_opaque;
};

constexpr GlyphModule glyph_module(uint16_t seg) {
    const auto at = [seg](uint16_t off) { return code_addr(seg, off); };
    return GlyphModule{
        .seg = seg,
        .glyph16 = {.pixels = at(0x0821), .rows = at(0x0836)},
        .glyph8x16_transparent = {.pixels = at(0x08F1), .rows = at(0x0904)},
        .glyph8x16_opaque = {.pixels = at(0x0929), .rows = at(0x093C)},
        .glyph8_transparent = {.pixels = at(0x0A5E), .rows = at(0x0A71)},
        .glyph8_opaque = {.pixels = at(0x0A96), .rows = at(0x0AA9)},
        .linear16 = {.pixels = at(0x098D), .rows = at(0x0996)},
        .linear8_transparent = {.pixels = at(0x09CE), .rows = at(0x09D5)},
        .linear8_opaque = {.pixels = at(0x09F2), .rows = at(0x09F9)},
    };
}

// gfx_put_glyph16(x, y, colour, cell): a 16x16 cell of 32 bytes, set bits in
// the colour's low byte, clear bits transparent; rows cut to the clip
// window's rows (unsigned), columns never.
void gfx_put_glyph16(CpuRegs* r, const GlyphModule& m);
// gfx_put_glyph8x16(x, y, colour, glyph): an 8x16 glyph of 16 bytes, rows
// cut as gfx_put_glyph16; the colour's high byte 0 transparent, else opaque.
void gfx_put_glyph8x16(CpuRegs* r, const GlyphModule& m);
// gfx_put_glyph8(x, y, colour, glyph): an 8x8 glyph, unclipped, modes as
// gfx_put_glyph8x16.
void gfx_put_glyph8(CpuRegs* r, const GlyphModule& m);
// gfx_put_glyph16x16_linear(x, y, colour, cell, stride) and
// gfx_put_glyph8x16_linear(...): the cell into the byte-per-pixel glyph
// buffer, rows `stride` bytes apart, y unused. The 16-pixel cell is opaque
// and draws the rows that the last clipped 16-row blit left visible.
void gfx_put_glyph16x16_linear(CpuRegs* r, const GlyphModule& m);
void gfx_put_glyph8x16_linear(CpuRegs* r, const GlyphModule& m);

// CALL FAR to gfx_put_glyph16 or gfx_put_glyph8x16 (entry: the module offset)
// of blitter module m from caller_cs:ret_off (absolute segment), its five
// argument words (first argument first) pushed before and removed after,
// each pushed word noting a change per changed byte, in one step: where
// no poll can fall due in the call, no port trace watches, the adapter is
// in its plain write state, every row the cell may draw lies in the window,
// and the stack, the draw page record and the glyph lie apart in ordinary
// memory. It leaves memory, the planes, the adapter, the registers, the
// write and change counts and the poll countdown as the pushes, the
// dispatched call and the ADD SP leave them; the dispatcher's own records
// (its ring of recent calls, its far-call stack) do not list the call.
// Gives false, having done nothing, where it does not apply.
bool gfx_put_glyph_call(CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off,
                        const uint16_t (&args)[5]);

// CALL FAR to gfx_put_glyph16 or gfx_put_glyph8x16 (entry: the module offset)
// of blitter module m from caller_cs:ret_off (absolute segment), the argument
// words already pushed: the return address stored as the dispatcher stores
// it and the routine run in the module's CS, without the dispatcher's
// look-up, where nothing watches the calls and the return address goes to
// ordinary memory. The routine polls as the dispatched one does; the
// dispatcher's own records do not list the call. Gives false, having done
// nothing, where it does not apply.
bool gfx_put_glyph_enter(CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off);

class StackWords;

// Calls of one glyph blit made in one step as gfx_put_glyph_call makes them,
// one after another from one place with the same stack pointer, y and
// colour: what holds for all of them is looked at once, by begin(). Until
// the last call no poll may run, the adapter's registers and the port trace
// stay as they are, and nothing but the calls stores into the record or the
// stack bytes below the stack pointer.
class GlyphCalls {
public:
    // The record's bytes in module m (linear, the end excluded).
    static uint32_t record_lo(const GlyphModule& m);
    static constexpr uint32_t kRecordBytes = 0x3B;

    // False where no call may be made so.
    bool begin(const CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off, uint16_t y,
               uint16_t colour);
    // The back edges of one call.
    uint32_t edges() const { return edges_; }
    // Where the calls store outside the planes (linear, the end excluded):
    // the stack bytes below the stack pointer, and the record.
    uint32_t stack_lo() const { return stack_lo_; }
    uint32_t stack_hi() const { return stack_hi_; }
    uint32_t rec_lo() const { return rec_lo_; }
    uint32_t rec_hi() const { return rec_hi_; }
    // Whether the call at x of the glyph may be made in one step (the
    // glyph's bytes are read during the call). Made before every call of a
    // line: inline.
    [[gnu::always_inline]] bool fits(const CpuRegs* r, uint16_t x, FarPtr glyph) const {
        // Each of the 16 rows the cell may draw lies in the window, the
        // offset not wrapping: a row reaches the eighth column step's byte
        // (one byte on from the first where x is a multiple of 4, else two),
        // and the right half two bytes further.
        const uint16_t di = add_w(mul_lo(80, y_), x >> 2);
        const uint32_t last = di + 80u * 15 + ((x & 3u) != 0 ? 2u : 1u) + (wide_ ? 2u : 0u);
        if (r->SP != sp_ || last > 0xFFFF || page_ + di < kVgaWindow || page_ + last >= kVgaWindow + 0x10000) {
            return false;
        }
        // The glyph's bytes lie apart from the stack bytes the call stores and
        // from the record: nothing the call reads is one it has stored.
        const uint32_t bytes = wide_ ? 32u : 16u;
        const uint32_t lo = lin(glyph.seg, glyph.off), hi = lo + bytes;
        return lin(glyph.seg, 0) + 0x10000 <= kVgaWindow && glyph.off <= 0x10000 - bytes &&
               (hi <= stack_lo_ || stack_hi_ <= lo) && (hi <= rec_lo_ || rec_hi_ <= lo);
    }
    // The call that fits() allowed, with no poll falling due in its edges.
    void make(CpuRegs* r, uint16_t x, FarPtr glyph) const;
    // The call that fits() allowed, a poll falling due in it: made as the
    // routine makes it from its entry on, the pushes and the clip in one
    // step, then its row walk with its polls as the routine walks them.
    void make_polled(CpuRegs* r, uint16_t x, FarPtr glyph) const;

private:
    // The clip's stores, and where rows are left the first row's offset
    // (with store_row; else the caller's), the map mask index and the first
    // mask; false where no row is left.
    bool start(uint16_t x, bool store_row) const;
    uint16_t first_row(uint16_t x) const;
    bool store_frame_pieces(StackWords& stack, const CpuRegs* r, uint16_t x, FarPtr glyph) const;
    void first_rows(uint16_t ss, uint16_t x, FarPtr glyph, uint16_t n, bool row_stored) const;

    // Set by begin() (a record not begun is never read: it is made on the
    // stack of every pass loop, where zeroing it would cost each loop).
    const GlyphModule* m_;
    bool wide_;
    uint16_t caller_cs_, ret_off_, y_, colour_, sp_;
    uint32_t page_;  // linear address of the drawing page
    uint32_t stack_lo_, stack_hi_, rec_lo_, rec_hi_;
    // What the clip leaves: the cut stores after the two zeros, the rows.
    bool store_top_, store_bottom_;
    uint16_t cut_top_, cut_bottom_, rows_;
    uint32_t edges_;
};
// The blitter module whose entry (GFX_PUT_GLYPH16 or GFX_PUT_GLYPH8X16) the
// routine fn is (one of the programs' bindings), null for any other routine.
const GlyphModule* gfx_glyph_module(Routine fn, uint16_t entry);
