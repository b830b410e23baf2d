// Where each program links the blitter module: the load-relative paragraph
// of the module's code segment, which is also the segment of its draw page
// record. The blitter's entries and the glyph blits of the same module both
// take their paragraph from this one list.
#pragma once

#include <cstdint>

namespace blit_seg {
inline constexpr uint16_t menu = 0x0C26;
inline constexpr uint16_t prolog = 0x0E50;
inline constexpr uint16_t sel = 0x0D07;
inline constexpr uint16_t stg1 = 0x14CE;
inline constexpr uint16_t stg2 = 0x15D8;
inline constexpr uint16_t stg3 = 0x1509;
inline constexpr uint16_t stg4 = 0x14D5;
inline constexpr uint16_t stg5 = 0x1308;
inline constexpr uint16_t epilog = 0x0D06;
}  // namespace blit_seg
