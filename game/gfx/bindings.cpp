// Each program's copies of the primitives: each copy's row binds its family
// to the program's instance record, every copy registered whether the
// program calls it or not; the intro's wipe, which takes two records, is
// bound here.
#include "core/programs/runtime.h"
#include "game/blit/module_segs.h"
#include "game/gfx/gfx.h"
#include "game/gfx/screens.h"
#include "core/programs/addresses.h"

namespace {

constexpr const GfxScreen& kScreenMenu = gfx_screens::kMenu;
constexpr const GfxScreen& kScreenProlog = gfx_screens::kProlog;
constexpr const GfxScreen& kScreenSel = gfx_screens::kSel;
constexpr const GfxScreen& kScreenStg1 = gfx_screens::kStg1;
constexpr const GfxScreen& kScreenStg2 = gfx_screens::kStg2;
constexpr const GfxScreen& kScreenStg3 = gfx_screens::kStg3;
constexpr const GfxScreen& kScreenStg4 = gfx_screens::kStg4;
constexpr const GfxScreen& kScreenStg5 = gfx_screens::kStg5;
constexpr const GfxScreen& kScreenEpilog = gfx_screens::kEpilog;

constexpr GlyphModule kGlyphMenu = glyph_module(blit_seg::menu);
constexpr GlyphModule kGlyphProlog = glyph_module(blit_seg::prolog);
constexpr GlyphModule kGlyphSel = glyph_module(blit_seg::sel);
constexpr GlyphModule kGlyphStg1 = glyph_module(blit_seg::stg1);
constexpr GlyphModule kGlyphStg2 = glyph_module(blit_seg::stg2);
constexpr GlyphModule kGlyphStg3 = glyph_module(blit_seg::stg3);
constexpr GlyphModule kGlyphStg4 = glyph_module(blit_seg::stg4);
constexpr GlyphModule kGlyphStg5 = glyph_module(blit_seg::stg5);
constexpr GlyphModule kGlyphEpilog = glyph_module(blit_seg::epilog);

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

QX_ROUTINE(prolog, 045E, 08B7) { gfx_wipe_transition(r, kScreenProlog, kWipeProlog); }

// The bindings of the rows whose component is gfx.
#define QX_COPIES_gfx QX_COPIES_HERE
#include "core/programs/copies.h"

const GfxScreen* gfx_copy_rect_screen(Routine fn) {
    struct Copy {
        Routine fn;
        const GfxScreen* m;
    };
    static constexpr Copy kCopies[] = {
        {&QX_ROUTINE_NAME(prolog, 045E, 07AA), &kScreenProlog}, {&QX_ROUTINE_NAME(sel, 0000, 07D5), &kScreenSel},
        {&QX_ROUTINE_NAME(stg1, 0383, 09C3), &kScreenStg1},     {&QX_ROUTINE_NAME(stg2, 03BF, 0A58), &kScreenStg2},
        {&QX_ROUTINE_NAME(stg3, 03AC, 0B57), &kScreenStg3},     {&QX_ROUTINE_NAME(stg4, 037D, 0CDA), &kScreenStg4},
        {&QX_ROUTINE_NAME(stg5, 0360, 0AAB), &kScreenStg5},     {&QX_ROUTINE_NAME(epilog, 0359, 0717), &kScreenEpilog},
    };
    for (const Copy& c : kCopies) {
        if (c.fn == fn) return c.m;
    }
    return nullptr;
}

const GlyphModule* gfx_glyph_module(Routine fn, uint16_t entry) {
    struct Glyph {
        Routine fn16, fn8x16;
        const GlyphModule* m;
    };
#define QX_GLYPHS(prog, seg, m) \
    { &QX_ROUTINE_NAME(prog, seg, 0765), &QX_ROUTINE_NAME(prog, seg, 083E), &m }
    static constexpr Glyph kGlyphs[] = {
        QX_GLYPHS(menu, 0C26, kGlyphMenu), QX_GLYPHS(prolog, 0E50, kGlyphProlog), QX_GLYPHS(sel, 0D07, kGlyphSel),
        QX_GLYPHS(stg1, 14CE, kGlyphStg1), QX_GLYPHS(stg2, 15D8, kGlyphStg2),     QX_GLYPHS(stg3, 1509, kGlyphStg3),
        QX_GLYPHS(stg4, 14D5, kGlyphStg4), QX_GLYPHS(stg5, 1308, kGlyphStg5),     QX_GLYPHS(epilog, 0D06, kGlyphEpilog),
    };
#undef QX_GLYPHS
    for (const Glyph& g : kGlyphs) {
        if (entry == GFX_PUT_GLYPH16 ? g.fn16 == fn : entry == GFX_PUT_GLYPH8X16 && g.fn8x16 == fn) return g.m;
    }
    return nullptr;
}
