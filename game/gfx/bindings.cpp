// Each program's copies of the primitives: each copy's row binds its family
// to the program's instance record, every copy registered whether the
// program calls it or not; the intro's wipe, which takes two records, is
// bound here.
#include "core/programs/bind.h"
#include "core/programs/runtime.h"
#include "game/blit/module_segs.h"
#include "game/gfx/gfx.h"
#include "game/gfx/screens.h"
#include "core/programs/addresses.h"

namespace {

// The glyph blits' module record, by the program's type (addr::Stg1, ...).
template <class P>
constexpr GlyphModule kGlyph = glyph_module(blit_seg::of<P>);

constexpr GfxWipe kWipeProlog{
    .seg = addr::prolog::gfx_wipe_transition.seg,
    .rows_loop = 0x4FA7,
    .left_div = 0x4EEF,
    .left_div2 = 0x4F09,
    .right_div = 0x4F55,
    .right_div2 = 0x4F6F,
    .far_data = {0x13E2},
    .frame_off = 0x132A,
    .fill_off = addr::prolog::gfx_fill_page.off,
    .rect_off = addr::prolog::gfx_copy_rect.off,
    .crt = addr::prolog::crt_entries,
    .ret_off = addr::prolog::gfx_wipe_transition.off,
};

}  // namespace

QX_ROUTINE(prolog, 045E, 08B7) { gfx_wipe_transition(r, gfx_screens::kProlog, kWipeProlog); }

// The bindings of the rows whose component is gfx.
#define QX_COPIES_gfx QX_COPIES_HERE
#include "core/programs/copies.h"

const GfxScreen* gfx_copy_rect_screen(Routine fn) {
#define QX_TABLE_gfx_copy_rect QX_TABLE_HERE
    static constexpr RoutineRecord<GfxScreen> kCopies[] = {
#include "core/programs/copy_table.h"
    };
#undef QX_TABLE_gfx_copy_rect
    return record_of(fn, kCopies);
}

const GlyphModule* gfx_glyph_module(Routine fn, uint16_t entry) {
#define QX_TABLE_gfx_put_glyph16 QX_TABLE_HERE
    static constexpr RoutineRecord<GlyphModule> kGlyph16[] = {
#include "core/programs/copy_table.h"
    };
#undef QX_TABLE_gfx_put_glyph16
#define QX_TABLE_gfx_put_glyph8x16 QX_TABLE_HERE
    static constexpr RoutineRecord<GlyphModule> kGlyph8x16[] = {
#include "core/programs/copy_table.h"
    };
#undef QX_TABLE_gfx_put_glyph8x16
    if (entry == GFX_PUT_GLYPH16) return record_of(fn, kGlyph16);
    if (entry == GFX_PUT_GLYPH8X16) return record_of(fn, kGlyph8x16);
    return nullptr;
}
