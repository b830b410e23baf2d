// Where each program links the blitter module: the load-relative paragraph
// of the module's code segment, which is also the segment of its draw page
// record. The blitter's entries and the glyph blits of the same module both
// take their paragraph from `of`, by the program's type; the names by
// program are the same values, for the tests and the synthetic game folder.
#pragma once

#include <cstdint>

#include "core/programs/addresses.h"

namespace blit_seg {
// The paragraph of a program's copy, by the program's type (addr::Stg1, ...).
template <class P>
inline constexpr uint16_t of = P::blit_flip_page.seg;

inline constexpr uint16_t menu = of<addr::Menu>;
inline constexpr uint16_t prolog = of<addr::Prolog>;
inline constexpr uint16_t sel = of<addr::Sel>;
inline constexpr uint16_t stg1 = of<addr::Stg1>;
inline constexpr uint16_t stg2 = of<addr::Stg2>;
inline constexpr uint16_t stg3 = of<addr::Stg3>;
inline constexpr uint16_t stg4 = of<addr::Stg4>;
inline constexpr uint16_t stg5 = of<addr::Stg5>;
inline constexpr uint16_t epilog = of<addr::Epilog>;
}  // namespace blit_seg
