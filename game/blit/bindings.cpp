// Each program's copies of the blitter module's entries: each copy's row
// binds its family to the program's module record. A program carries exactly
// the entries that it calls.
#include "game/blit/blit.h"
#include "game/blit/module_segs.h"

namespace {

constexpr BlitModule kBlitMenu = blit_module(blit_seg::menu);
constexpr BlitModule kBlitProlog = blit_module(blit_seg::prolog);
constexpr BlitModule kBlitSel = blit_module(blit_seg::sel);
constexpr BlitModule kBlitStg1 = blit_module(blit_seg::stg1);
constexpr BlitModule kBlitStg2 = blit_module(blit_seg::stg2);
constexpr BlitModule kBlitStg3 = blit_module(blit_seg::stg3);
constexpr BlitModule kBlitStg4 = blit_module(blit_seg::stg4);
constexpr BlitModule kBlitStg5 = blit_module(blit_seg::stg5);
constexpr BlitModule kBlitEpilog = blit_module(blit_seg::epilog);

}  // namespace

// The bindings of the rows whose component is blit.
#define QX_COPIES_blit QX_COPIES_HERE
#include "core/programs/copies.h"
