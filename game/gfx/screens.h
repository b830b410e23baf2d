// Each program's screen module: where it lies and the DGROUP words through
// which it reaches the draw page record (the blitter module's paragraph,
// see game/blit/module_segs.h). The bindings and the synthetic game folder
// both take them from here.
#pragma once

#include "game/gfx/gfx.h"
#include "core/programs/addresses.h"

namespace gfx_screens {
inline constexpr GfxScreen kMenu =
    gfx_screen<addr::Menu>({.page_word = 0x0C4E, .copy_word = 0x0C4E, .shape = RectShape::Standard});
inline constexpr GfxScreen kProlog =
    gfx_screen<addr::Prolog>({.page_word = 0x13D0, .copy_word = 0x13E0, .shape = RectShape::ColumnClip});
inline constexpr GfxScreen kSel =
    gfx_screen<addr::Sel>({.page_word = 0x0A12, .copy_word = 0x0A12, .shape = RectShape::Standard});
inline constexpr GfxScreen kStg1 =
    gfx_screen<addr::Stg1>({.page_word = 0x0D02, .copy_word = 0x0D02, .shape = RectShape::Standard});
inline constexpr GfxScreen kStg2 =
    gfx_screen<addr::Stg2>({.page_word = 0x0D48, .copy_word = 0x0D48, .shape = RectShape::Standard});
inline constexpr GfxScreen kStg3 =
    gfx_screen<addr::Stg3>({.page_word = 0x0D46, .copy_word = 0x0D46, .shape = RectShape::RowClip});
inline constexpr GfxScreen kStg4 =
    gfx_screen<addr::Stg4>({.page_word = 0x0DD0, .copy_word = 0x0DD0, .shape = RectShape::Standard});
inline constexpr GfxScreen kStg5 =
    gfx_screen<addr::Stg5>({.page_word = 0x0C0A, .copy_word = 0x0C0A, .shape = RectShape::RowClip});
inline constexpr GfxScreen kEpilog = gfx_screen<addr::Epilog>(
    {.page_word = 0x1872, .copy_word = 0x1882, .shape = RectShape::Standard, .plot = PlotShape::QuarterXInDx});
}  // namespace gfx_screens
