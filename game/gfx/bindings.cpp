// Each program's copies of the primitives: one binding of a family to the
// program's instance record per copy, every copy registered whether the
// program calls it or not.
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
    .crt_seg = addr::prolog::crt::abs.seg,
    .abs_off = addr::prolog::crt::abs.off,
    .ret_off = addr::prolog::gfx_wipe_transition.off,
};

}  // namespace

QX_ROUTINE(menu, 028B, 00A0) { gfx_set_video_mode(r, kScreenMenu); }
QX_ROUTINE(menu, 028B, 0491) { gfx_fill_page(r, kScreenMenu); }
QX_ROUTINE(menu, 028B, 04C6) { gfx_toggle_draw_page(r, kScreenMenu); }
QX_ROUTINE(menu, 028B, 04E0) { gfx_wait_vretrace(r, kScreenMenu); }
QX_ROUTINE(menu, 028B, 05AF) { gfx_copy_page_latched(r, kScreenMenu); }
QX_ROUTINE(menu, 0C26, 0765) { gfx_put_glyph16(r, kGlyphMenu); }
QX_ROUTINE(menu, 0C26, 083E) { gfx_put_glyph8x16(r, kGlyphMenu); }
QX_ROUTINE(menu, 0C26, 0A01) { gfx_put_glyph8(r, kGlyphMenu); }

QX_ROUTINE(prolog, 045E, 00A8) { gfx_set_video_mode(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 04A3) { gfx_plot_pixel(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 04F8) { gfx_fill_page(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 052D) { gfx_toggle_draw_page(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 06DB) { gfx_wait_vretrace(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 07AA) { gfx_copy_rect(r, kScreenProlog); }
QX_ROUTINE(prolog, 045E, 08B7) { gfx_wipe_transition(r, kScreenProlog, kWipeProlog); }
QX_ROUTINE(prolog, 045E, 0DCB) { gfx_copy_page_latched(r, kScreenProlog); }
QX_ROUTINE(prolog, 0E50, 0765) { gfx_put_glyph16(r, kGlyphProlog); }
QX_ROUTINE(prolog, 0E50, 083E) { gfx_put_glyph8x16(r, kGlyphProlog); }
QX_ROUTINE(prolog, 0E50, 0944) { gfx_put_glyph16x16_linear(r, kGlyphProlog); }
QX_ROUTINE(prolog, 0E50, 099E) { gfx_put_glyph8x16_linear(r, kGlyphProlog); }
QX_ROUTINE(prolog, 0E50, 0A01) { gfx_put_glyph8(r, kGlyphProlog); }

QX_ROUTINE(sel, 0000, 00EE) { gfx_set_video_mode(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 06E1) { gfx_fill_page(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 0716) { gfx_toggle_draw_page(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 0730) { gfx_copy_page_latched(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 077B) { gfx_set_write_mode(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 0798) { gfx_set_map_mask(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 07B0) { gfx_wait_vretrace(r, kScreenSel); }
QX_ROUTINE(sel, 0000, 07D5) { gfx_copy_rect(r, kScreenSel); }
QX_ROUTINE(sel, 0D07, 0765) { gfx_put_glyph16(r, kGlyphSel); }
QX_ROUTINE(sel, 0D07, 083E) { gfx_put_glyph8x16(r, kGlyphSel); }
QX_ROUTINE(sel, 0D07, 0A01) { gfx_put_glyph8(r, kGlyphSel); }

QX_ROUTINE(stg1, 0383, 0329) { gfx_set_video_mode(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 087A) { gfx_plot_pixel(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 08CF) { gfx_fill_page(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 0904) { gfx_toggle_draw_page(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 091E) { gfx_copy_page_latched(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 0969) { gfx_set_write_mode(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 0986) { gfx_set_map_mask(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 099E) { gfx_wait_vretrace(r, kScreenStg1); }
QX_ROUTINE(stg1, 0383, 09C3) { gfx_copy_rect(r, kScreenStg1); }
QX_ROUTINE(stg1, 14CE, 0765) { gfx_put_glyph16(r, kGlyphStg1); }
QX_ROUTINE(stg1, 14CE, 083E) { gfx_put_glyph8x16(r, kGlyphStg1); }
QX_ROUTINE(stg1, 14CE, 0A01) { gfx_put_glyph8(r, kGlyphStg1); }

QX_ROUTINE(stg2, 03BF, 0388) { gfx_set_video_mode(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 090F) { gfx_plot_pixel(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 0964) { gfx_fill_page(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 0999) { gfx_toggle_draw_page(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 09B3) { gfx_copy_page_latched(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 09FE) { gfx_set_write_mode(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 0A1B) { gfx_set_map_mask(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 0A33) { gfx_wait_vretrace(r, kScreenStg2); }
QX_ROUTINE(stg2, 03BF, 0A58) { gfx_copy_rect(r, kScreenStg2); }
QX_ROUTINE(stg2, 15D8, 0765) { gfx_put_glyph16(r, kGlyphStg2); }
QX_ROUTINE(stg2, 15D8, 083E) { gfx_put_glyph8x16(r, kGlyphStg2); }
QX_ROUTINE(stg2, 15D8, 0A01) { gfx_put_glyph8(r, kGlyphStg2); }

QX_ROUTINE(stg3, 03AC, 03C8) { gfx_set_video_mode(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 093F) { gfx_plot_pixel(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0994) { gfx_fill_page(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 09C9) { gfx_toggle_draw_page(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0AB2) { gfx_copy_page_latched(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0AFD) { gfx_set_write_mode(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0B1A) { gfx_set_map_mask(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0B32) { gfx_wait_vretrace(r, kScreenStg3); }
QX_ROUTINE(stg3, 03AC, 0B57) { gfx_copy_rect(r, kScreenStg3); }
QX_ROUTINE(stg3, 1509, 0765) { gfx_put_glyph16(r, kGlyphStg3); }
QX_ROUTINE(stg3, 1509, 083E) { gfx_put_glyph8x16(r, kGlyphStg3); }
QX_ROUTINE(stg3, 1509, 0A01) { gfx_put_glyph8(r, kGlyphStg3); }

QX_ROUTINE(stg4, 037D, 054B) { gfx_set_video_mode(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0AC2) { gfx_plot_pixel(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0B17) { gfx_fill_page(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0B4C) { gfx_toggle_draw_page(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0C35) { gfx_copy_page_latched(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0C80) { gfx_set_write_mode(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0C9D) { gfx_set_map_mask(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0CB5) { gfx_wait_vretrace(r, kScreenStg4); }
QX_ROUTINE(stg4, 037D, 0CDA) { gfx_copy_rect(r, kScreenStg4); }
QX_ROUTINE(stg4, 14D5, 0765) { gfx_put_glyph16(r, kGlyphStg4); }
QX_ROUTINE(stg4, 14D5, 083E) { gfx_put_glyph8x16(r, kGlyphStg4); }
QX_ROUTINE(stg4, 14D5, 0A01) { gfx_put_glyph8(r, kGlyphStg4); }

QX_ROUTINE(stg5, 0360, 03B3) { gfx_set_video_mode(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0962) { gfx_plot_pixel(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 09B7) { gfx_fill_page(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 09EC) { gfx_toggle_draw_page(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0A06) { gfx_copy_page_latched(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0A51) { gfx_set_write_mode(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0A6E) { gfx_set_map_mask(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0A86) { gfx_wait_vretrace(r, kScreenStg5); }
QX_ROUTINE(stg5, 0360, 0AAB) { gfx_copy_rect(r, kScreenStg5); }
QX_ROUTINE(stg5, 1308, 0765) { gfx_put_glyph16(r, kGlyphStg5); }
QX_ROUTINE(stg5, 1308, 083E) { gfx_put_glyph8x16(r, kGlyphStg5); }
QX_ROUTINE(stg5, 1308, 0A01) { gfx_put_glyph8(r, kGlyphStg5); }

QX_ROUTINE(epilog, 0359, 00AB) { gfx_set_video_mode(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 04D6) { gfx_plot_pixel(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 0525) { gfx_fill_page(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 055A) { gfx_toggle_draw_page(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 0648) { gfx_wait_vretrace(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 0717) { gfx_copy_rect(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0359, 07BF) { gfx_copy_page_latched(r, kScreenEpilog); }
QX_ROUTINE(epilog, 0D06, 0765) { gfx_put_glyph16(r, kGlyphEpilog); }
QX_ROUTINE(epilog, 0D06, 083E) { gfx_put_glyph8x16(r, kGlyphEpilog); }
QX_ROUTINE(epilog, 0D06, 0A01) { gfx_put_glyph8(r, kGlyphEpilog); }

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
