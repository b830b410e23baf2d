// The draw page record: the blitter module's variables, bytes 00h-3Ah of its
// own code segment. The module's routines reach it at (g_load_seg + module
// segment):offset; the game's C code reaches the same bytes through DGROUP
// words that hold the module's paragraph. The record lives in the program
// image, so its first values are the image's and nothing initialises it.
#pragma once

#include <cstdint>

#include "core/routine.h"
#include "core/field.h"
#include "core/segment.h"

struct DrawPage : Fields<DrawPage> {
    static constexpr far_ptr glyph_buffer{0x0E};  // the prolog's byte-per-pixel glyph buffer
    static constexpr u16 page_seg{0x12};          // paragraph of the area drawn: A000h, A400h, A800h or AC00h
    static constexpr s16 clip_left{0x14};         // first visible column of the sprite blits
    static constexpr s16 clip_right{0x16};        // first column right of the window
    static constexpr s16 clip_top{0x18};          // first visible row
    static constexpr s16 clip_bottom{0x1A};       // first row below the window
    static constexpr u8 tint{0x1C};               // colour effect of blit_sprite, colour of the silhouette

    // Scratch words of the entries; no entry expects one to survive a call.
    // The names are those of blit_sprite.
    static constexpr u16 rem_cols{0x1E};    // visible width AND 3
    static constexpr u16 src_row{0x20};     // source offset of the row being drawn
    static constexpr u16 dst_row{0x22};     // destination offset of the row being drawn
    static constexpr u16 vis_rows{0x24};    // rows drawn
    static constexpr u16 vis_cols{0x26};    // columns drawn
    static constexpr s16 left_x{0x28};      // left edge of the sprite...
    static constexpr u16 plane_cols{0x28};  // ...then the columns of the current plane pass
    static constexpr s16 top_y{0x2A};
    static constexpr u16 cut_left{0x2C};   // columns cut at the left
    static constexpr u16 cut_right{0x2E};  // columns cut at the right (the silhouette: then the row skip)
    static constexpr u16 cut_top{0x30};
    static constexpr u16 cut_bottom{0x32};
    static constexpr u16 src_plane{0x34};      // source offset at which the next plane pass starts
    static constexpr u16 dst_plane{0x36};      // destination offset at which the next plane pass starts
    static constexpr u16 src_stride{0x38};     // frame width
    static constexpr u8 row_plane_mask{0x3A};  // map mask of the first pixel of every row

    // The same words as the scaled blit uses them.
    static constexpr u16 pixels_offset{0x20};    // offset of the frame's pixels
    static constexpr u16 blit_height{0x24};      // frame height
    static constexpr u16 blit_width{0x26};       // frame width
    static constexpr u16 src_line_offset{0x28};  // offset of the source row of the current output row
    static constexpr u16 out_column{0x34};
    static constexpr u16 out_row{0x36};
    static constexpr u16 src_row_index{0x38};
};

// The record of one program's blitter module.
class DrawPageRef : public RecordRef<DrawPage> {
public:
    // module_seg: the module's load-relative paragraph.
    explicit DrawPageRef(uint16_t module_seg) : RecordRef<DrawPage>(seg_rel(module_seg)) {}
};
