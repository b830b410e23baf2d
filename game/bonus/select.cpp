// The prize pick after a won turn: a cursor over the open prize slots, a
// blinking picture, Enter or Space to take the prize; then the prize leaves
// the list of the stored background for the column of held prizes.
//
// The routine's far calls push its entry offset as their return offset.
#include "core/frame.h"
#include "game/keyboard/scan_codes.h"
#include "game/blit/draw_page.h"
#include "game/bonus/calls.h"

namespace bonus {
namespace {

constexpr uint16_t kLocCounter = 2, kLocSavedPage = 4;
constexpr uint16_t kBackgroundPage = 0xA800;
constexpr uint16_t kBlinkFrame = 10, kCursorFrame = 37;

uint16_t previous(uint16_t slot) { return slot == 0 ? 8 : static_cast<uint16_t>(slot - 1); }
uint16_t next(uint16_t slot) { return slot == 8 ? 0 : static_cast<uint16_t>(slot + 1); }

}  // namespace

void bonus_select_item(CpuRegs* r, const BonusCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const Caller c{r, k, k.select_off};
    const auto open = [&](uint16_t slot) { return c.dg8(static_cast<uint16_t>(k.prize_left + slot)) != 0; };

    // With no open slot the search below would never end: nothing to pick.
    bool any = false;
    for (uint16_t s = 0; s < kSlots; ++s) any = any || open(s);
    if (!any) {
        r->AX = kNoSlot;
        f.leave();
        return;
    }

    const auto input = var<uint16_t>(k.sel_input, k.input);
    const auto pacing = var<uint8_t>(k.sel_pacing, static_cast<uint16_t>(k.block + kPacingFlag));
    const auto scan = var<uint8_t>(k.sel_scan, k.last_scan);
    const auto page = var<uint16_t>(k.sel_page, DrawPage::page_seg.off);
    const auto tint = var<uint8_t>(k.sel_tint, DrawPage::tint.off);

    r->SI = 0;
    f.set_local(kLocCounter, 0);
    while (!open(r->SI)) {
        r->SI = next(r->SI);
        loop_poll(r, c.loop_id());
    }

    for (;;) {
        const auto counter = static_cast<uint16_t>(f.local(kLocCounter) + 1);
        f.set_local(kLocCounter, counter);
        if (input_has(r, input, INPUT_UP) || input_has(r, input, INPUT_LEFT)) {
            do {
                r->SI = previous(r->SI);
            } while (!open(r->SI));
        } else if (input_has(r, input, INPUT_DOWN) || input_has(r, input, INPUT_RIGHT)) {
            do {
                r->SI = next(r->SI);
            } while (!open(r->SI));
        }
        c.far(k.gfx_vretrace, 0);
        c.blit(BLIT_COPY_BACKGROUND, 0);
        c.own(k.read_off, 0);
        if (((f.local(kLocCounter) >> 1) & 3) < 2) c.draw(BLIT_SPRITE, 160, 100, kBlinkFrame, 0);
        c.draw(BLIT_SPRITE, 49, static_cast<uint16_t>(20 * r->SI + 20), kCursorFrame, 0);
        c.blit(BLIT_FLIP_PAGE, 0);
        c.pace(pacing);
        const uint8_t s = far_get(r, scan);
        if (s == SCAN_ENTER || s == SCAN_SPACE) break;
        loop_poll(r, c.loop_id());
    }

    c.sfx(0);
    c.set_dg8(static_cast<uint16_t>(k.prize_left + r->SI), 0);
    f.set_local(kLocSavedPage, far_get(r, page));
    far_set<uint16_t>(r, page, kBackgroundPage);
    far_set<uint8_t>(r, tint, 0);
    const uint16_t kind = c.dg16(static_cast<uint16_t>(k.prize_code + 2 * r->SI));
    c.draw(BLIT_SPRITE_SILHOUETTE, 47, static_cast<uint16_t>(20 * r->SI + 18), kind, 0);
    c.draw(BLIT_IMAGE, 300, static_cast<uint16_t>(20 * r->SI + 12), kind, 0);
    far_set<uint8_t>(r, var<uint8_t>(k.sel_owned, static_cast<uint16_t>(k.owned + r->SI)), 1);
    far_set<uint16_t>(r, page, f.local(kLocSavedPage));
    c.blit(BLIT_COPY_BACKGROUND, 0);
    c.own(k.read_off, 0);
    c.blit(BLIT_FLIP_PAGE, 0);
    c.far(k.tmr_wait, 0, {1000});
    r->AX = r->SI;
    f.leave();
}

}  // namespace bonus
