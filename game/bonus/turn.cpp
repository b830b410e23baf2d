// One turn of the bonus game before bonus_run judges it: the countdown and
// the answer window that take the player's hand, then the roll that
// decides the opponent's hand and the spin that shows it.
#include "core/frame.h"
#include "game/bonus/calls.h"

namespace bonus {
namespace {

// bonus_message_loop's return offsets, from its entry.
constexpr uint16_t kRetStepNote = 0x44, kRetStepRetrace = 0x4C, kRetStepCopy = 0x51, kRetStepOverlay = 0x56,
                   kRetStepSprite = 0x73, kRetStepFlip = 0x7B, kRetWindowNote = 0xBB, kRetWinRetrace = 0xDC,
                   kRetWinCopy = 0xE1, kRetWinOverlay = 0xE6, kRetWinSprite = 0xFB, kRetWinFlip = 0x103,
                   kRetKeyCopy = 0x189, kRetKeyOverlay = 0x18E, kRetKeyFlip = 0x193, kRetKeyNote = 0x1A0;
// Its locals.
constexpr uint16_t kLocCountdown = 2, kLocPending = 4, kLocShown = 6;
constexpr uint16_t kFirstCountdown = 16, kLastCountdown = 13, kPromptFrame = 8;
constexpr int16_t kStepFramesLast = 17, kWindowFramesLast = 19;

// bonus_chance_roll's return offsets, from its entry.
constexpr uint16_t kRetRand = 0x0E, kRetSpinRetrace = 0x71, kRetSpinNote = 0x7E, kRetSpinCopy = 0xA6,
                   kRetSpinOverlay = 0xAB, kRetSpinFlip = 0xB0, kRetSpinWait = 0xBB;
constexpr int16_t kSpinSteps = 24;

// The frame of both loops: retrace, background, overlay, sprite, flip.
void frame(const Caller& c, uint16_t sprite, uint16_t d_retrace, uint16_t d_copy, uint16_t d_overlay, uint16_t d_sprite,
           uint16_t d_flip) {
    c.far(c.k.gfx_vretrace, d_retrace);
    c.blit(BLIT_COPY_BACKGROUND, d_copy);
    c.own(c.k.read_off, d_overlay);
    c.draw(BLIT_SPRITE, 160, 100, sprite, d_sprite);
    c.blit(BLIT_FLIP_PAGE, d_flip);
}

}  // namespace

void bonus_message_loop(CpuRegs* r, const BonusCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Caller c{r, k, k.message_off};
    const auto input = var<uint16_t>(k.msg_input, k.input);
    const auto pacing = var<uint8_t>(k.msg_pacing, static_cast<uint16_t>(k.block + kPacingFlag));

    f.set_local(kLocCountdown, kFirstCountdown);
    f.set_local(kLocPending, 1);
    for (;;) {
        if (f.local(kLocPending) != 0) {
            f.set_local(kLocShown, 0);
            f.set_local(kLocPending, 0);
            f.set_local(kLocCountdown, static_cast<uint16_t>(f.local(kLocCountdown) - 1));
            if (static_cast<int16_t>(f.local(kLocCountdown)) < static_cast<int16_t>(kLastCountdown)) break;
            c.sfx(kRetStepNote);
        }
        frame(c, f.local(kLocCountdown), kRetStepRetrace, kRetStepCopy, kRetStepOverlay, kRetStepSprite, kRetStepFlip);
        c.pace(pacing);
        const auto old = static_cast<int16_t>(f.local(kLocShown));
        f.set_local(kLocShown, static_cast<uint16_t>(old + 1));
        if (old > kStepFramesLast) f.set_local(kLocPending, 1);
        loop_poll(r, c.loop_id());
    }
    c.sfx(kRetWindowNote);

    f.set_local(kLocShown, 0);
    input_clear(r, input, INPUT_KEY_DOWN);
    for (;;) {
        frame(c, kPromptFrame, kRetWinRetrace, kRetWinCopy, kRetWinOverlay, kRetWinSprite, kRetWinFlip);
        const auto old = static_cast<int16_t>(f.local(kLocShown));
        f.set_local(kLocShown, static_cast<uint16_t>(old + 1));
        if (old > kWindowFramesLast) {
            r->AX = 1;
            f.leave();
            return;
        }
        if (((far_get(r, input) >> 12) & 1) != 0) break;
        loop_poll(r, c.loop_id());
    }

    uint8_t hand = 2;
    if (input_has(r, input, INPUT_UP)) {
        hand = 1;
    } else if (input_has(r, input, INPUT_DOWN)) {
        hand = 1;
    } else if (input_has(r, input, INPUT_LEFT)) {
        hand = 0;
    }
    c.set_dg8(k.player_hand, hand);
    c.blit(BLIT_COPY_BACKGROUND, kRetKeyCopy);
    c.own(k.read_off, kRetKeyOverlay);
    c.blit(BLIT_FLIP_PAGE, kRetKeyFlip);
    c.sfx(kRetKeyNote);
    r->AX = 0;
    f.leave();
}

void bonus_chance_roll(CpuRegs* r, const BonusCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Caller c{r, k, k.roll_off};
    c.crt(k.crt.rand, kRetRand);
    const auto roll = static_cast<uint16_t>(static_cast<int16_t>(r->AX) % 100 + 1);
    const uint16_t p = c.dg8(k.player_hand);
    const uint16_t odds = far_get(r, var<uint16_t>(k.roll_odds, k.win_odds));
    uint8_t opponent;
    if (odds <= roll || f.arg(0) != 0) {
        opponent = static_cast<uint8_t>(static_cast<int16_t>(p + 1) % 3);
    } else {
        opponent = p != 0 ? static_cast<uint8_t>(p - 1) : 2;
    }
    c.set_dg8(k.opponent_hand, opponent);

    for (r->SI = 0; static_cast<int16_t>(r->SI) < kSpinSteps; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        c.far(k.gfx_vretrace, kRetSpinRetrace);
        c.sfx(kRetSpinNote);
        const uint8_t o = c.dg8(k.opponent_hand);
        c.set_dg8(k.opponent_hand, o == 2 ? 0 : static_cast<uint8_t>(o + 1));
        c.blit(BLIT_COPY_BACKGROUND, kRetSpinCopy);
        c.own(k.read_off, kRetSpinOverlay);
        c.blit(BLIT_FLIP_PAGE, kRetSpinFlip);
        c.far(k.tmr_wait, kRetSpinWait, {static_cast<uint16_t>(imul_s16(r->SI, 10))});
        loop_poll(r, c.loop_id());
    }
    f.leave();
}

}  // namespace bonus
