// Each program's copies of the blitter module's entries: one binding of a
// family to the program's module record per copy. A program carries exactly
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

QX_ROUTINE(menu, 0C26, 003B) { blit_sprite(r, kBlitMenu); }
QX_ROUTINE(menu, 0C26, 0B92) { blit_flip_page(r, kBlitMenu); }
QX_ROUTINE(menu, 0C26, 0BBE) { blit_copy_background(r, kBlitMenu); }
QX_ROUTINE(menu, 0C26, 0E0F) { blit_image_transparent(r, kBlitMenu); }

QX_ROUTINE(prolog, 0E50, 003B) { blit_sprite(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0385) { blit_image(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0AB1) { blit_sprite_scaled(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0B92) { blit_flip_page(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0BBE) { blit_copy_background(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0D89) { blit_image_second(r, kBlitProlog); }
QX_ROUTINE(prolog, 0E50, 0E0F) { blit_image_transparent(r, kBlitProlog); }

QX_ROUTINE(sel, 0D07, 003B) { blit_sprite(r, kBlitSel); }
QX_ROUTINE(sel, 0D07, 0385) { blit_image(r, kBlitSel); }
QX_ROUTINE(sel, 0D07, 0B92) { blit_flip_page(r, kBlitSel); }
QX_ROUTINE(sel, 0D07, 0E0F) { blit_image_transparent(r, kBlitSel); }

QX_ROUTINE(stg1, 14CE, 003B) { blit_sprite(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 021F) { blit_sprite_silhouette(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 0385) { blit_image(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 0AB1) { blit_sprite_scaled(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 0B92) { blit_flip_page(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 0BBE) { blit_copy_background(r, kBlitStg1); }
QX_ROUTINE(stg1, 14CE, 0E0F) { blit_image_transparent(r, kBlitStg1); }

QX_ROUTINE(stg2, 15D8, 003B) { blit_sprite(r, kBlitStg2); }
QX_ROUTINE(stg2, 15D8, 021F) { blit_sprite_silhouette(r, kBlitStg2); }
QX_ROUTINE(stg2, 15D8, 0385) { blit_image(r, kBlitStg2); }
QX_ROUTINE(stg2, 15D8, 0B92) { blit_flip_page(r, kBlitStg2); }
QX_ROUTINE(stg2, 15D8, 0BBE) { blit_copy_background(r, kBlitStg2); }
QX_ROUTINE(stg2, 15D8, 0E0F) { blit_image_transparent(r, kBlitStg2); }

QX_ROUTINE(stg3, 1509, 003B) { blit_sprite(r, kBlitStg3); }
QX_ROUTINE(stg3, 1509, 021F) { blit_sprite_silhouette(r, kBlitStg3); }
QX_ROUTINE(stg3, 1509, 0385) { blit_image(r, kBlitStg3); }
QX_ROUTINE(stg3, 1509, 0B92) { blit_flip_page(r, kBlitStg3); }
QX_ROUTINE(stg3, 1509, 0BBE) { blit_copy_background(r, kBlitStg3); }
QX_ROUTINE(stg3, 1509, 0E0F) { blit_image_transparent(r, kBlitStg3); }

QX_ROUTINE(stg4, 14D5, 003B) { blit_sprite(r, kBlitStg4); }
QX_ROUTINE(stg4, 14D5, 021F) { blit_sprite_silhouette(r, kBlitStg4); }
QX_ROUTINE(stg4, 14D5, 0385) { blit_image(r, kBlitStg4); }
QX_ROUTINE(stg4, 14D5, 0B92) { blit_flip_page(r, kBlitStg4); }
QX_ROUTINE(stg4, 14D5, 0BBE) { blit_copy_background(r, kBlitStg4); }
QX_ROUTINE(stg4, 14D5, 0E0F) { blit_image_transparent(r, kBlitStg4); }

QX_ROUTINE(stg5, 1308, 003B) { blit_sprite(r, kBlitStg5); }
QX_ROUTINE(stg5, 1308, 0385) { blit_image(r, kBlitStg5); }
QX_ROUTINE(stg5, 1308, 0AB1) { blit_sprite_scaled(r, kBlitStg5); }
QX_ROUTINE(stg5, 1308, 0B92) { blit_flip_page(r, kBlitStg5); }
QX_ROUTINE(stg5, 1308, 0E0F) { blit_image_transparent(r, kBlitStg5); }

QX_ROUTINE(epilog, 0D06, 003B) { blit_sprite(r, kBlitEpilog); }
QX_ROUTINE(epilog, 0D06, 0385) { blit_image(r, kBlitEpilog); }
QX_ROUTINE(epilog, 0D06, 0AB1) { blit_sprite_scaled(r, kBlitEpilog); }
QX_ROUTINE(epilog, 0D06, 0B92) { blit_flip_page(r, kBlitEpilog); }
QX_ROUTINE(epilog, 0D06, 0BBE) { blit_copy_background(r, kBlitEpilog); }
QX_ROUTINE(epilog, 0D06, 0E0F) { blit_image_transparent(r, kBlitEpilog); }
