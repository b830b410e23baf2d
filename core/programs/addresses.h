// The load-relative address of every routine of the nine programs, as named
// constants generated from the registration rows (core/programs/<program>.def):
// the row QX_ROW(stg1, 0383, 028D, pal_load_dac_range, 0) makes
//
//   addr::stg1::pal_load_dac_range == FarAddr{0x0383, 0x028D}
//
// Instance records name their callees by these constants, so that each
// routine's address is written once, in its row.
#pragma once

#include "core/field.h"

namespace addr {
#define QX_ROW(prog, SEG, OFF, name, flags)                        \
    namespace prog {                                               \
    inline constexpr FarAddr name{.seg = 0x##SEG, .off = 0x##OFF}; \
    }
#include "core/programs/menu.def"
#include "core/programs/prolog.def"
#include "core/programs/sel.def"
#include "core/programs/stg1.def"
#include "core/programs/stg2.def"
#include "core/programs/stg3.def"
#include "core/programs/stg4.def"
#include "core/programs/stg5.def"
#include "core/programs/epilog.def"
#undef QX_ROW
}  // namespace addr

namespace addr::stage {
// The main module of the stage programs: at the same segment in all five,
// so that the stage-wide record helpers name it once.
inline constexpr uint16_t main_seg = stg1::prg_main.seg;
static_assert(stg2::prg_main.seg == main_seg && stg3::prg_main.seg == main_seg && stg4::prg_main.seg == main_seg &&
              stg5::prg_main.seg == main_seg);
}  // namespace addr::stage
