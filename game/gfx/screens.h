// Each program's screen module: where it lies and the DGROUP words through
// which it reaches the draw page record (the blitter module's paragraph,
// see game/blit/module_segs.h). The bindings and the synthetic game folder
// both take them from here.
#pragma once

#include "game/gfx/gfx.h"
#include "core/programs/addresses.h"

namespace gfx_screens {
inline constexpr GfxScreen kMenu = gfx_screen({.seg = addr::menu::gfx_set_video_mode.seg,
                                               .page_word = 0x0C4E,
                                               .copy_word = 0x0C4E,
                                               .vretrace_off = addr::menu::gfx_wait_vretrace.off,
                                               .rect_off = 0,
                                               .shape = RectShape::Standard});
inline constexpr GfxScreen kProlog = gfx_screen({.seg = addr::prolog::gfx_set_video_mode.seg,
                                                 .page_word = 0x13D0,
                                                 .copy_word = 0x13E0,
                                                 .vretrace_off = addr::prolog::gfx_wait_vretrace.off,
                                                 .rect_off = addr::prolog::gfx_copy_rect.off,
                                                 .shape = RectShape::ColumnClip});
inline constexpr GfxScreen kSel = gfx_screen({.seg = addr::sel::gfx_set_video_mode.seg,
                                              .page_word = 0x0A12,
                                              .copy_word = 0x0A12,
                                              .vretrace_off = addr::sel::gfx_wait_vretrace.off,
                                              .rect_off = addr::sel::gfx_copy_rect.off,
                                              .shape = RectShape::Standard});
inline constexpr GfxScreen kStg1 = gfx_screen({.seg = addr::stg1::gfx_set_video_mode.seg,
                                               .page_word = 0x0D02,
                                               .copy_word = 0x0D02,
                                               .vretrace_off = addr::stg1::gfx_wait_vretrace.off,
                                               .rect_off = addr::stg1::gfx_copy_rect.off,
                                               .shape = RectShape::Standard});
inline constexpr GfxScreen kStg2 = gfx_screen({.seg = addr::stg2::gfx_set_video_mode.seg,
                                               .page_word = 0x0D48,
                                               .copy_word = 0x0D48,
                                               .vretrace_off = addr::stg2::gfx_wait_vretrace.off,
                                               .rect_off = addr::stg2::gfx_copy_rect.off,
                                               .shape = RectShape::Standard});
inline constexpr GfxScreen kStg3 = gfx_screen({.seg = addr::stg3::gfx_set_video_mode.seg,
                                               .page_word = 0x0D46,
                                               .copy_word = 0x0D46,
                                               .vretrace_off = addr::stg3::gfx_wait_vretrace.off,
                                               .rect_off = addr::stg3::gfx_copy_rect.off,
                                               .shape = RectShape::RowClip});
inline constexpr GfxScreen kStg4 = gfx_screen({.seg = addr::stg4::gfx_set_video_mode.seg,
                                               .page_word = 0x0DD0,
                                               .copy_word = 0x0DD0,
                                               .vretrace_off = addr::stg4::gfx_wait_vretrace.off,
                                               .rect_off = addr::stg4::gfx_copy_rect.off,
                                               .shape = RectShape::Standard});
inline constexpr GfxScreen kStg5 = gfx_screen({.seg = addr::stg5::gfx_set_video_mode.seg,
                                               .page_word = 0x0C0A,
                                               .copy_word = 0x0C0A,
                                               .vretrace_off = addr::stg5::gfx_wait_vretrace.off,
                                               .rect_off = addr::stg5::gfx_copy_rect.off,
                                               .shape = RectShape::RowClip});
inline constexpr GfxScreen kEpilog = gfx_screen({.seg = addr::epilog::gfx_set_video_mode.seg,
                                                 .page_word = 0x1872,
                                                 .copy_word = 0x1882,
                                                 .vretrace_off = addr::epilog::gfx_wait_vretrace.off,
                                                 .rect_off = addr::epilog::gfx_copy_rect.off,
                                                 .shape = RectShape::Standard});
}  // namespace gfx_screens
