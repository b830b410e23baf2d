// The bonus screen: it composes its background once in the off-screen page,
// plays the intro, runs turns while passes are left, applies the prize of
// each won turn and leaves for the next program. It never returns.
#include "core/frame.h"
#include "game/blit/draw_page.h"
#include "game/bonus/calls.h"
#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_phase.h"

namespace bonus {
namespace {

// Return offsets of the far calls, from the entry.
constexpr uint16_t kRetTime = 0x2E, kRetSrand = 0x37, kRetMemset = 0x65, kRetFadeOut = 0x13C, kRetFill = 0x148,
                   kRetFlipBlack = 0x150, kRetPalette = 0x159, kRetFillBackground = 0x170, kRetBigImage = 0x19C,
                   kRetPrizeImage = 0x1CC, kRetHeldImage = 0x21D, kRetRand = 0x241;
constexpr uint16_t kRetIntroSong = 0x26F, kRetIntroCopy = 0x274, kRetIntroOverlay = 0x279, kRetIntroFlip = 0x27E,
                   kRetFadeIn = 0x287, kRetLoopRetrace = 0x28F, kRetLoopCopy = 0x294, kRetLoopOverlay = 0x299,
                   kRetLoopFlip = 0x29E;
constexpr uint16_t kRetMessage = 0x2D6, kRetRollLate = 0x2E7, kRetRoll = 0x2F6;
constexpr uint16_t kRetLostSong = 0x35C, kRetLostCopy = 0x36B, kRetLostOverlay = 0x370, kRetLostSprite = 0x385,
                   kRetLostFlip = 0x38D;
constexpr uint16_t kRetWonSong = 0x409, kRetWonCopy = 0x40E, kRetWonOverlay = 0x413, kRetWonSprite = 0x428,
                   kRetWonFlip = 0x430, kRetSelect = 0x44B;
constexpr uint16_t kRetChainNoPrize = 0x526, kRetChainAllHeld = 0x569;
constexpr uint16_t kRetNextCopy = 0x584, kRetNextOverlay = 0x589, kRetNextSprite = 0x59E, kRetNextFlip = 0x5A6,
                   kRetNextWait = 0x5C5, kRetChainEnd = 0x5E4;

constexpr uint16_t kLocSavedPage = 2;
constexpr uint16_t kBackgroundPage = 0xA800;
constexpr uint16_t kPalette = 15;
constexpr uint16_t kBigFrame = 7, kWonFrame = 9, kLostFrame = 11, kNextFrame = 12;
constexpr uint8_t kIntroSong = 12, kLostSong = 11, kWonSong = 13;
constexpr uint8_t kHeldTurns = 10;

struct Run {
    CpuRegs* r;
    const BonusCopy& k;
    Caller c;

    uint16_t word(RunWord w) const { return static_cast<uint16_t>(k.run_words + 2 * w); }
    template <class T>
    FarVarOf<T> at(RunWord w, uint16_t off) const {
        return var<T>(word(w), off);
    }
    FarVarOf<uint8_t> block8(RunWord w, uint16_t field) const {
        return at<uint8_t>(w, static_cast<uint16_t>(k.block + field));
    }
    FarVarOf<uint8_t> owned(uint16_t slot) const { return at<uint8_t>(kWOwned, static_cast<uint16_t>(k.owned + slot)); }
    uint16_t prize(uint16_t slot) const { return c.dg16(static_cast<uint16_t>(k.prize_code + 2 * slot)); }

    // Background, overlay, a picture at the centre, flip.
    void picture(uint16_t n, uint16_t d_copy, uint16_t d_overlay, uint16_t d_sprite, uint16_t d_flip) const {
        c.blit(BLIT_COPY_BACKGROUND, d_copy);
        c.own(k.read_off, d_overlay);
        c.draw(BLIT_SPRITE, 160, 100, n, d_sprite);
        c.blit(BLIT_FLIP_PAGE, d_flip);
    }
    void song(uint8_t n, uint16_t d) const {
        far_set<uint8_t>(r, at<uint8_t>(kWSong, k.song), n);
        c.far(k.mus_start, d);
    }
    void apply(uint16_t kind) const;
};

void Run::apply(uint16_t kind) const {
    if (static_cast<uint16_t>(kind - 25) >= 11) return;
    if (kind <= 29) {
        far_set<uint8_t>(r, block8(kWBlock, PlayerBlock::special_weapon.off), static_cast<uint8_t>(kind));
        far_set<uint8_t>(r, block8(kWBlock, static_cast<uint16_t>(PlayerBlock::owned_special.off + kind - 25)), 1);
        return;
    }
    switch (kind) {
        case 32: {
            const uint8_t full =
                far_get(r, at<uint8_t>(kWRecord, static_cast<uint16_t>(k.record + StateRecord::full_shield.off)));
            far_set<uint16_t>(r, at<uint16_t>(kWBlock, static_cast<uint16_t>(k.block + PlayerBlock::shield.off)), full);
            break;
        }
        case 33:
            far_set<uint8_t>(r, block8(kWBlock, PlayerBlock::barrier.off), kHeldTurns);
            break;
        case 34: {
            // The lives byte stops at 255 instead of turning over to 0.
            const auto lives = block8(kWBlock, PlayerBlock::lives.off);
            const uint8_t now = far_get(r, lives);
            if (now != 0xFF) far_set<uint8_t>(r, lives, static_cast<uint8_t>(now + 1));
            break;
        }
        case 35:
            far_set<uint8_t>(r, block8(kWBlock, PlayerBlock::orbiter.off), 1);
            break;
        default:
            break;
    }
}

}  // namespace

void bonus_run(CpuRegs* r, const BonusCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Run u{r, k, Caller{r, k, k.run_off}};
    const Caller& c = u.c;
    const auto page = u.at<uint16_t>(kWPage, DrawPage::page_seg.off);

    // Entry set-up.
    f.set_local(kLocSavedPage, far_get(r, page));
    far_set<uint8_t>(r, u.at<uint8_t>(kWPhase, k.phase), PHASE_BONUS);
    c.crt(k.crt.time, kRetTime, {0, 0});
    c.crt(k.crt.srand, kRetSrand, {r->AX});
    far_set<uint16_t>(r, u.at<uint16_t>(kWClipTop, DrawPage::clip_top.off), 0);
    far_set<uint16_t>(r, u.at<uint16_t>(kWClipBottom, DrawPage::clip_bottom.off), 200);
    c.crt(k.crt.fmemset, kRetMemset, {k.owned, seg_rel(k.world), 0, kSlots});
    for (uint16_t i = 0; i < 5; ++i) {
        const auto held = u.block8(kWBlockEntry, static_cast<uint16_t>(PlayerBlock::owned_special.off + i));
        if (far_get(r, held) != 0) far_set<uint8_t>(r, u.owned(i), 1);
    }
    if (far_get(r, u.block8(kWBlockEntry, PlayerBlock::barrier.off)) != 0) far_set<uint8_t>(r, u.owned(6), 1);
    if (far_get(r, u.block8(kWBlockEntry, PlayerBlock::orbiter.off)) != 0) far_set<uint8_t>(r, u.owned(8), 1);

    // The stored background.
    c.far(k.pal_fade, kRetFadeOut, {1});
    c.far(k.gfx_fill, kRetFill, {0});
    c.blit(BLIT_FLIP_PAGE, kRetFlipBlack);
    c.far(k.pal_read, kRetPalette, {kPalette});
    far_set<uint16_t>(r, page, kBackgroundPage);
    c.far(k.gfx_fill, kRetFillBackground, {0});
    const auto big = static_cast<uint16_t>(k.frames + 11 * kBigFrame);
    const uint16_t w = far_get(r, u.at<uint16_t>(kWBigFrame, big));
    const uint16_t h = far_get(r, u.at<uint16_t>(kWBigFrame, static_cast<uint16_t>(big + 2)));
    c.draw(BLIT_IMAGE, static_cast<uint16_t>(280 - w), static_cast<uint16_t>(static_cast<uint16_t>(200 - h) >> 1),
           kBigFrame, kRetBigImage);
    for (r->SI = 0; r->SI < kSlots; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        c.draw(BLIT_IMAGE, 40, static_cast<uint16_t>(20 * r->SI + 12), u.prize(r->SI), kRetPrizeImage);
        loop_poll(r, c.loop_id());
    }
    for (r->SI = 0; r->SI < kSlots; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        if (far_get(r, u.owned(r->SI)) != 0) {
            c.draw(BLIT_IMAGE, 300, static_cast<uint16_t>(20 * r->SI + 12), u.prize(r->SI), kRetHeldImage);
        }
        loop_poll(r, c.loop_id());
    }
    far_set<uint16_t>(r, page, f.local(kLocSavedPage));

    for (r->SI = 0; r->SI < 10; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        c.crt(k.crt.rand, kRetRand);
        const auto frame = static_cast<uint8_t>(16 + static_cast<int16_t>(r->AX) % 3);
        far_set<uint8_t>(r, u.at<uint8_t>(kWBorder, static_cast<uint16_t>(k.border_anim + r->SI)), frame);
        loop_poll(r, c.loop_id());
    }

    // Intro.
    u.song(kIntroSong, kRetIntroSong);
    c.blit(BLIT_COPY_BACKGROUND, kRetIntroCopy);
    c.own(k.read_off, kRetIntroOverlay);
    c.blit(BLIT_FLIP_PAGE, kRetIntroFlip);
    c.far(k.pal_fade, kRetFadeIn, {0});
    const auto pacing = u.block8(kWPacing, kPacingFlag);
    const auto playing = u.at<uint8_t>(kWPlaying, k.playing);
    for (;;) {
        c.far(k.gfx_vretrace, kRetLoopRetrace);
        c.blit(BLIT_COPY_BACKGROUND, kRetLoopCopy);
        c.own(k.read_off, kRetLoopOverlay);
        c.blit(BLIT_FLIP_PAGE, kRetLoopFlip);
        c.pace(pacing);
        if (far_get(r, playing) == 0) break;
        loop_poll(r, c.loop_id());
    }

    // Turns.
    const auto passes = u.block8(kWBlock, PlayerBlock::bonus_draws.off);
    for (;;) {
        c.own(k.message_off, kRetMessage);
        if (r->AX != 0) {
            c.own(k.roll_off, kRetRollLate, {1});
        } else {
            c.own(k.roll_off, kRetRoll, {0});
        }
        const uint8_t o = c.dg8(k.opponent_hand), p = c.dg8(k.player_hand);
        const bool lost = (o == 0 && p == 2) || (o == 1 && p == 0) || (o == 2 && p == 1);
        const bool won = !lost && ((o == 2 && p == 0) || (o == 0 && p == 1) || (o == 1 && p == 2));
        if (lost) {
            u.song(kLostSong, kRetLostSong);
            far_set<uint8_t>(r, passes, static_cast<uint8_t>(far_get(r, passes) - 1));
            u.picture(kLostFrame, kRetLostCopy, kRetLostOverlay, kRetLostSprite, kRetLostFlip);
            c.wait_zero(playing);
        } else if (won) {
            u.song(kWonSong, kRetWonSong);
            u.picture(kWonFrame, kRetWonCopy, kRetWonOverlay, kRetWonSprite, kRetWonFlip);
            c.wait_zero(playing);
            c.own(k.select_off, kRetSelect);
            // A slot above 8 means nothing was left to pick.
            if (r->AX < kSlots) u.apply(u.prize(r->AX));
        }

        bool left = false, all_held = true;
        for (uint16_t s = 0; s < kSlots; ++s) {
            left = left || c.dg8(static_cast<uint16_t>(k.prize_left + s)) != 0;
            all_held = all_held && far_get(r, u.owned(s)) != 0;
        }
        if (!left) c.far(k.chain_next, kRetChainNoPrize, {0});
        if (all_held) c.far(k.chain_next, kRetChainAllHeld, {0});

        if (far_get(r, passes) != 0) {
            u.picture(kNextFrame, kRetNextCopy, kRetNextOverlay, kRetNextSprite, kRetNextFlip);
            input_clear(r, u.at<uint16_t>(kWInput, k.input), INPUT_KEY_DOWN);
            c.far(k.tmr_wait, kRetNextWait, {1000});
        }
        if (far_get(r, passes) == 0) break;
        loop_poll(r, c.loop_id());
    }
    c.far(k.chain_next, kRetChainEnd, {0});
    f.leave();
}

}  // namespace bonus
