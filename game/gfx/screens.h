// Each program's screen module: where it lies and the DGROUP words through
// which it reaches the draw page record (the blitter module's paragraph,
// see game/blit/module_segs.h). The bindings and the synthetic game folder
// both take them from here.
#pragma once

#include "game/gfx/gfx.h"

namespace gfx_screens {
inline constexpr GfxScreen kMenu = gfx_screen(0x028B, 0x0C4E, 0x0C4E, 0x04E0, 0, RectShape::Standard);
inline constexpr GfxScreen kProlog = gfx_screen(0x045E, 0x13D0, 0x13E0, 0x06DB, 0x07AA, RectShape::ColumnClip);
inline constexpr GfxScreen kSel = gfx_screen(0x0000, 0x0A12, 0x0A12, 0x07B0, 0x07D5, RectShape::Standard);
inline constexpr GfxScreen kStg1 = gfx_screen(0x0383, 0x0D02, 0x0D02, 0x099E, 0x09C3, RectShape::Standard);
inline constexpr GfxScreen kStg2 = gfx_screen(0x03BF, 0x0D48, 0x0D48, 0x0A33, 0x0A58, RectShape::Standard);
inline constexpr GfxScreen kStg3 = gfx_screen(0x03AC, 0x0D46, 0x0D46, 0x0B32, 0x0B57, RectShape::RowClip);
inline constexpr GfxScreen kStg4 = gfx_screen(0x037D, 0x0DD0, 0x0DD0, 0x0CB5, 0x0CDA, RectShape::Standard);
inline constexpr GfxScreen kStg5 = gfx_screen(0x0360, 0x0C0A, 0x0C0A, 0x0A86, 0x0AAB, RectShape::RowClip);
inline constexpr GfxScreen kEpilog = gfx_screen(0x0359, 0x1872, 0x1882, 0x0648, 0x0717, RectShape::Standard);
}  // namespace gfx_screens
