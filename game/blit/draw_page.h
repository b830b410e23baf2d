// The draw page record: the blitter module's variables, bytes 00h-3Ah of its
// own code segment. The module's routines reach it at (g_load_seg + module
// segment):offset; the game's C code reaches the same bytes through DGROUP
// words that hold the module's paragraph. The record lives in the program
// image, so its first values are the image's and nothing initialises it.
#pragma once

#include <cstdint>

#include "core/routine.h"
#include "game/blit/segment.h"

struct DrawPage {
    enum Field : uint16_t {
        glyph_buffer = 0x0E,  // far pointer: the prolog's byte-per-pixel glyph buffer
        page_seg = 0x12,      // paragraph of the area drawn: A000h, A400h, A800h or AC00h
        clip_left = 0x14,     // s16: first visible column of the sprite blits
        clip_right = 0x16,    // s16: first column right of the window
        clip_top = 0x18,      // s16: first visible row
        clip_bottom = 0x1A,   // s16: first row below the window
        tint = 0x1C,          // u8: colour effect of blit_sprite, colour of the silhouette

        // Scratch words of the entries; no entry expects one to survive a call.
        // The names are those of blit_sprite.
        rem_cols = 0x1E,    // visible width AND 3
        src_row = 0x20,     // source offset of the row being drawn
        dst_row = 0x22,     // destination offset of the row being drawn
        vis_rows = 0x24,    // rows drawn
        vis_cols = 0x26,    // columns drawn
        left_x = 0x28,      // left edge of the sprite...
        plane_cols = 0x28,  // ...then the columns of the current plane pass
        top_y = 0x2A,
        cut_left = 0x2C,    // columns cut at the left
        cut_right = 0x2E,   // columns cut at the right (the silhouette: then the row skip)
        cut_top = 0x30,
        cut_bottom = 0x32,
        src_plane = 0x34,   // source offset at which the next plane pass starts
        dst_plane = 0x36,   // destination offset at which the next plane pass starts
        src_stride = 0x38,  // frame width
        row_plane_mask = 0x3A,  // u8: map mask of the first pixel of every row

        // The same words as the scaled blit uses them.
        pixels_offset = 0x20,    // offset of the frame's pixels
        blit_height = 0x24,      // frame height
        blit_width = 0x26,       // frame width
        src_line_offset = 0x28,  // offset of the source row of the current output row
        out_column = 0x34,
        out_row = 0x36,
        src_row_index = 0x38,
    };
};

// The record of one program's blitter module.
class DrawPageRef {
public:
    // module_seg: the module's load-relative paragraph.
    explicit DrawPageRef(uint16_t module_seg) : mem_(seg_rel(module_seg)) {}

    uint16_t seg() const { return mem_.seg(); }  // absolute paragraph

    uint8_t get8(DrawPage::Field f) const { return mem_.rd8(f); }
    uint16_t get(DrawPage::Field f) const { return mem_.rd16(f); }
    void set8(DrawPage::Field f, uint8_t v) const { mem_.wr8(f, v); }
    void set(DrawPage::Field f, uint16_t v) const { mem_.wr16(f, v); }
    void add(DrawPage::Field f, uint16_t d) const { set(f, static_cast<uint16_t>(get(f) + d)); }

private:
    Segment mem_;
};
