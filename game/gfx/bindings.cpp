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
    static constexpr RoutineRecord<GfxScreen> kCopies[] = {
        {&QX_ROUTINE_NAME(prolog, 045E, 07AA), &gfx_screens::kProlog},
        {&QX_ROUTINE_NAME(sel, 0000, 07D5), &gfx_screens::kSel},
        {&QX_ROUTINE_NAME(stg1, 0383, 09C3), &gfx_screens::kStg1},
        {&QX_ROUTINE_NAME(stg2, 03BF, 0A58), &gfx_screens::kStg2},
        {&QX_ROUTINE_NAME(stg3, 03AC, 0B57), &gfx_screens::kStg3},
        {&QX_ROUTINE_NAME(stg4, 037D, 0CDA), &gfx_screens::kStg4},
        {&QX_ROUTINE_NAME(stg5, 0360, 0AAB), &gfx_screens::kStg5},
        {&QX_ROUTINE_NAME(epilog, 0359, 0717), &gfx_screens::kEpilog},
    };
    return record_of(fn, kCopies);
}

const GlyphModule* gfx_glyph_module(Routine fn, uint16_t entry) {
    struct Glyph {
        Routine fn16, fn8x16;
        const GlyphModule* m;
    };
#define QX_GLYPHS(prog, seg, m) \
    { &QX_ROUTINE_NAME(prog, seg, 0765), &QX_ROUTINE_NAME(prog, seg, 083E), &m }
    static constexpr Glyph kGlyphs[] = {
        QX_GLYPHS(menu, 0C26, kGlyph<addr::Menu>),     QX_GLYPHS(prolog, 0E50, kGlyph<addr::Prolog>),
        QX_GLYPHS(sel, 0D07, kGlyph<addr::Sel>),       QX_GLYPHS(stg1, 14CE, kGlyph<addr::Stg1>),
        QX_GLYPHS(stg2, 15D8, kGlyph<addr::Stg2>),     QX_GLYPHS(stg3, 1509, kGlyph<addr::Stg3>),
        QX_GLYPHS(stg4, 14D5, kGlyph<addr::Stg4>),     QX_GLYPHS(stg5, 1308, kGlyph<addr::Stg5>),
        QX_GLYPHS(epilog, 0D06, kGlyph<addr::Epilog>),
    };
#undef QX_GLYPHS
    for (const Glyph& g : kGlyphs) {
        if (entry == GFX_PUT_GLYPH16 ? g.fn16 == fn : entry == GFX_PUT_GLYPH8X16 && g.fn8x16 == fn) return g.m;
    }
    return nullptr;
}
