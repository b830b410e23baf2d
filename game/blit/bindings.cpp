// Each program's copies of the blitter module's entries: each copy's row
// binds its family to the program's module record. A program carries exactly
// the entries that it calls.
#include "core/programs/addresses.h"
#include "game/blit/blit.h"
#include "game/blit/module_segs.h"

namespace {

// A program's module record, by the program's type (addr::Stg1, ...).
template <class P>
constexpr BlitModule kBlit = blit_module(blit_seg::of<P>);

}  // namespace

// The bindings of the rows whose component is blit.
#define QX_COPIES_blit QX_COPIES_HERE
#include "core/programs/copies.h"
