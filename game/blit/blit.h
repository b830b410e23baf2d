// How this family is bound, and what the next component should copy: the
// nine programs' copies of the blitter share one layout, so blit_module(seg)
// derives every site (loop and division addresses) from the module's
// paragraph. Families whose copies differ (other offsets, constants, data
// group words, return offsets per program) carry the table values literally
// in their instance records, one record per copy, checked against the
// literal addresses by a table test like tests/game/blit/instances_test.cpp.
//
// The game's planar VGA blitter: sprites placed by their centre and cut to the
// draw page's clip window, silhouettes, scaled sprites, picture puts by the
// top-left corner, the page flip on vertical retrace and the background copy
// through the latches.
//
// Every program links the same blitter module, at a paragraph of its own. Each
// entry is written once, as a family function over the register record and the
// program's module record below; a program's copy is a one-line binding:
//
//   QX_ROUTINE(stg1, 14CE, 003B) { blit_sprite(r, kBlit<addr::Stg1>); }
//
// The entries are far routines of the Microsoft C convention: the caller
// pushes the argument words last to first and removes them after the return.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/routine.h"

// Module offsets of the entries.
enum : uint16_t {
    BLIT_SPRITE = 0x003B,
    BLIT_SPRITE_SILHOUETTE = 0x021F,
    BLIT_IMAGE = 0x0385,
    BLIT_SPRITE_SCALED = 0x0AB1,
    BLIT_FLIP_PAGE = 0x0B92,
    BLIT_COPY_BACKGROUND = 0x0BBE,
    BLIT_IMAGE_SECOND = 0x0D89,
    BLIT_IMAGE_TRANSPARENT = 0x0E0F,
};

// The image-relative addresses of a walk's two loops (the poll sites).
struct BlitLoops {
    uint32_t cols;  // the inner, per-pixel loop
    uint32_t rows;  // the outer, per-row loop
};

// What differs between the programs' copies of the module: its paragraph and
// the image addresses of its loops and divisions, which follow from it. No
// entry calls out, so there are no return offsets.
struct BlitModule {
    uint16_t seg;  // load-relative paragraph of the module's code segment
    BlitLoops sprite;
    uint32_t sprite_planes;
    BlitLoops silhouette;
    BlitLoops scaled;
    uint32_t scaled_row_div, scaled_col_div;
    BlitLoops image, image_transparent, image_second;
    uint32_t flip_retrace_end, flip_retrace_start;  // the two retrace waits
};

constexpr BlitModule blit_module(uint16_t seg) {
    const auto at = [seg](uint16_t off) { return code_addr(seg, off); };
    return BlitModule{
        .seg = seg,
        .sprite = {.cols = at(0x01D0), .rows = at(0x01ED)},
        .sprite_planes = at(0x0216),
        .silhouette = {.cols = at(0x0366), .rows = at(0x037D)},
        .scaled = {.cols = at(0x0B6B), .rows = at(0x0B8A)},
        .scaled_row_div = at(0x0B24),
        .scaled_col_div = at(0x0B49),
        .image = {.cols = at(0x03EC), .rows = at(0x03FE)},
        .image_transparent = {.cols = at(0x0E7B), .rows = at(0x0E8D)},
        .image_second = {.cols = at(0x0DF5), .rows = at(0x0E07)},
        .flip_retrace_end = at(0x0BA1),
        .flip_retrace_start = at(0x0BA6),
    };
}

// blit_sprite(x, y, frame): the frame centred on (x, y), cut to the clip
// window, colour 0 transparent, the other colours through `tint`; drawn in
// four plane passes.
void blit_sprite(CpuRegs* r, const BlitModule& m);
// blit_sprite_silhouette(x, y, frame): as blit_sprite, every non-zero pixel
// in the colour `tint`, row by row.
void blit_sprite_silhouette(CpuRegs* r, const BlitModule& m);
// blit_sprite_scaled(x, y, out_w, out_h, frame): the frame resampled to
// out_w x out_h with its top-left corner at (x, y), unclipped, colour 0
// transparent. An output size of 0 draws nothing.
void blit_sprite_scaled(CpuRegs* r, const BlitModule& m);
// blit_image(x, y, frame), blit_image_transparent(...), blit_image_second(...):
// the frame with its top-left corner at (x, y), unclipped: every pixel; the
// non-zero pixels; the non-zero pixels XORed into the target. A width or
// height of 0 draws nothing.
void blit_image(CpuRegs* r, const BlitModule& m);
void blit_image_transparent(CpuRegs* r, const BlitModule& m);
void blit_image_second(CpuRegs* r, const BlitModule& m);
// blit_flip_page(): waits for the start of a vertical retrace, shows the page
// being drawn and makes the other display page the drawing page.
void blit_flip_page(CpuRegs* r, const BlitModule& m);
// blit_copy_background(): the picture at A800h copied into the drawing page
// through the latches (write mode 1), ending in write mode 0.
void blit_copy_background(CpuRegs* r, const BlitModule& m);
