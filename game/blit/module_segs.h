// Where each program links the blitter module: the load-relative paragraph
// of the module's code segment, which is also the segment of its draw page
// record. The blitter's entries and the glyph blits of the same module both
// take their paragraph from this one list.
#pragma once

#include <cstdint>

#include "core/programs/addresses.h"

namespace blit_seg {
inline constexpr uint16_t menu = addr::menu::blit_flip_page.seg;
inline constexpr uint16_t prolog = addr::prolog::blit_flip_page.seg;
inline constexpr uint16_t sel = addr::sel::blit_flip_page.seg;
inline constexpr uint16_t stg1 = addr::stg1::blit_flip_page.seg;
inline constexpr uint16_t stg2 = addr::stg2::blit_flip_page.seg;
inline constexpr uint16_t stg3 = addr::stg3::blit_flip_page.seg;
inline constexpr uint16_t stg4 = addr::stg4::blit_flip_page.seg;
inline constexpr uint16_t stg5 = addr::stg5::blit_flip_page.seg;
inline constexpr uint16_t epilog = addr::epilog::blit_flip_page.seg;
}  // namespace blit_seg
