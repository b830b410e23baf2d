// The load-relative address of every routine of the nine programs, as named
// constants generated from the registration rows (core/programs/<program>.def):
// the row QX_ROW(stg1, 0383, 028D, pal_load_dac_range, 0) makes
//
//   addr::stg1::pal_load_dac_range == FarAddr{0x0383, 0x028D}
//
// Instance records name their callees by these constants, so that each
// routine's address is written once, in its row.
//
// The same rows also make a type per program, addr::Stg1 (addr::Menu, ...),
// whose static members are the same constants together with the program's
// runtime names (core/programs/runtime.h: crt_seg, dgroup, crt::<entry>) and
// its world or far data paragraph:
//
//   addr::Stg1::pal_load_dac_range == addr::stg1::pal_load_dac_range
//   addr::Stg1::crt::outp == addr::stg1::crt::outp
//
// A record that several programs hold alike but for these names is written
// once, as a constexpr template over the program's type.
#pragma once

#include "core/field.h"
#include "core/programs/runtime.h"

namespace addr {
#define QX_ROW(prog, SEG, OFF, name, flags, ...)                   \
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

namespace addr {
#define QX_ROW(prog, SEG, OFF, name, flags, ...) static constexpr FarAddr name{.seg = 0x##SEG, .off = 0x##OFF};
struct Menu : runtime::menu, paragraphs::menu {
#include "core/programs/menu.def"
};
struct Prolog : runtime::prolog, paragraphs::prolog {
#include "core/programs/prolog.def"
};
struct Sel : runtime::sel, paragraphs::sel {
#include "core/programs/sel.def"
};
struct Stg1 : runtime::stg1, paragraphs::stg1 {
#include "core/programs/stg1.def"
};
struct Stg2 : runtime::stg2, paragraphs::stg2 {
#include "core/programs/stg2.def"
};
struct Stg3 : runtime::stg3, paragraphs::stg3 {
#include "core/programs/stg3.def"
};
struct Stg4 : runtime::stg4, paragraphs::stg4 {
#include "core/programs/stg4.def"
};
struct Stg5 : runtime::stg5, paragraphs::stg5 {
#include "core/programs/stg5.def"
};
struct Epilog : runtime::epilog, paragraphs::epilog {
#include "core/programs/epilog.def"
};
#undef QX_ROW
}  // namespace addr

namespace addr {
// An offset that lies `distance` bytes past a routine's entry: the records
// keep return offsets and poll sites that are the same in every copy of a
// routine as their distance from its entry.
constexpr uint16_t past(uint16_t entry, uint16_t distance) { return static_cast<uint16_t>(entry + distance); }
}  // namespace addr

namespace addr::stage {
// The main module of the stage programs: at the same segment in all five,
// so that the stage-wide record helpers name it once.
inline constexpr uint16_t main_seg = stg1::prg_main.seg;
static_assert(stg2::prg_main.seg == main_seg && stg3::prg_main.seg == main_seg && stg4::prg_main.seg == main_seg &&
              stg5::prg_main.seg == main_seg);
}  // namespace addr::stage
