// The ship routines of the stage programs: set-up, reset, the per-frame
// update, hit, destruction and life loss.
#include <initializer_list>

#include "core/arith.h"
#include "core/frame.h"
#include "game/player_ship/player_ship.h"
#include "game/stage_loop/stage_phase.h"

namespace {

using P = PlayerBlock;

constexpr uint16_t kFrameBytes = 11;  // one sprite-frame entry: width, height, ...
constexpr uint16_t kFrameWidth = 0x00, kFrameHeight = 0x02;
constexpr uint8_t kFrameLevel = 40, kFrameDown = 61, kFrameUp = 65, kFrameHit = 67, kFrameWreck = 68;
constexpr int16_t kStartY = 100, kRespawnX = -20;
constexpr uint16_t kSteerBottom = 200;  // the steering's bottom edge (not the clip window's)
constexpr int16_t kStepX = 12, kStepY = 9, kGlide = 2;
constexpr int16_t kWreckDx = 2, kWreckDy = 8;
constexpr uint8_t kHitFlash = 100, kRecovery = 21;
constexpr int16_t kShieldLive = 10;
constexpr uint8_t kVoiceWreck = 14;
constexpr uint8_t kSongGameOver = 3;

// The ship block, ES loaded from the module's word for this access.
RecordRef<P> ship(CpuRegs* r, const PlyCopy& k) { return RecordRef<P>(far_es(r, k.block), k.block.off); }

void call(CpuRegs* r, const PlyCopy& k, PlyCall c, std::initializer_list<uint16_t> args = {}) {
    call_far_args(r, c.to, k.seg, c.ret, args);
}

// A word of the ship's sprite-frame table entry `frame`, through the
// table's segment word.
uint16_t frame_word(CpuRegs* r, const PlyCopy& k, uint8_t frame, uint16_t field) {
    const uint16_t at = static_cast<uint16_t>(k.frames.off + kFrameBytes * frame + field);
    return Segment(far_es(r, k.frames)).rd16(at);
}

// The ship at its start place on the left edge.
void place_at_start(CpuRegs* r, const PlyCopy& k) {
    ship(r, k).set(P::ship_x, 0);
    ship(r, k).set(P::ship_y, kStartY);
}

// The state byte, the orbiter's angle and the bonus pass back to 0, last
// in both the set-up and the reset.
void clear_state(CpuRegs* r, const PlyCopy& k) {
    ship(r, k).set(P::ship_state, 0);
    ship(r, k).set(P::orbiter_angle, 0);
    ship(r, k).set(P::bonus_draws, 0);
}

}  // namespace

void ply_reset(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    place_at_start(r, k);
    ship(r, k).set(P::ship_frame, kFrameLevel);
    ship(r, k).set(P::hit_flash, 0);
    ship(r, k).set(P::frame_counter, 0);
    clear_state(r, k);
    f.leave();
}

void ply_init(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    if (k.init_sets_position) place_at_start(r, k);
    ship(r, k).set(P::ship_frame, kFrameLevel);
    const uint8_t lives = far_get(r, k.init_start_lives);
    ship(r, k).set(P::lives, lives);
    const uint8_t shield = far_get(r, k.init_full_shield);
    ship(r, k).set(P::shield, shield);
    ship(r, k).set(P::hit_flash, 0);
    ship(r, k).set(P::main_weapon, 23);
    ship(r, k).set(P::weapon_level, 1);
    ship(r, k).set(P::frame_counter, 0);
    ship(r, k).set(P::special_weapon, kFirstSpecialWeapon);
    for (int kind = kLastSpecialWeapon; kind >= kFirstSpecialWeapon; --kind) {
        ship(r, k).set(owned_flag_of(static_cast<uint8_t>(kind)), 0);
    }
    ship(r, k).set(P::barrier, 0);
    ship(r, k).set(P::orbiter, 0);
    clear_state(r, k);
    f.leave();
}

void ply_update(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});

    // The extents of the frame in effect: the barrier's while it is up.
    uint16_t width, height;
    if (ship(r, k).get(P::barrier) != 0) {
        width = frame_word(r, k, kBarrierFrame, kFrameWidth);
        height = frame_word(r, k, kBarrierFrame, kFrameHeight);
    } else {
        const uint8_t frame = ship(r, k).get(P::ship_frame);
        width = frame_word(r, k, frame, kFrameWidth);
        // The height goes through the world paragraph itself.
        r->ES = seg_rel(k.world);
        height = Segment(r->ES).rd16(static_cast<uint16_t>(k.frames.off + kFrameBytes * frame + kFrameHeight));
    }
    const uint16_t hw = shr_w(width, 1), hh = shr_w(height, 1);

    if (ship(r, k).get(P::shield) >= kShieldDestroyed) {
        ship(r, k).add(P::ship_x, kWreckDx);
        ship(r, k).add(P::ship_y, kWreckDy);
        const uint16_t top = sub_w(static_cast<uint16_t>(ship(r, k).get(P::ship_y)), hh);
        if (sw(top) > sw(far_get(r, k.clip_bottom))) call(r, k, k.lose_from_update);
        f.leave();
        return;
    }

    if (ship(r, k).get(P::ship_state) < kShipUnderControl) {
        if (far_get(r, k.update_glide) != 0) ship(r, k).add(P::ship_x, kGlide);
        ship(r, k).add(P::ship_state, 1);
    } else {
        far_set<uint8_t>(r, k.update_glide, 0);
    }

    if (input_has(r, k.update_input, INPUT_LEFT)) {
        const auto limit = sw(add_w(far_get(r, k.clip_left), hw));
        if (ship(r, k).get(P::ship_x) <= limit) {
            ship(r, k).set(P::ship_x, limit);
        } else {
            ship(r, k).add(P::ship_x, -kStepX);
        }
    } else if (input_has(r, k.update_input, INPUT_RIGHT)) {
        const auto limit = sw(sub_w(far_get(r, k.clip_right), hw));
        if (ship(r, k).get(P::ship_x) < limit) {
            ship(r, k).add(P::ship_x, kStepX);
        } else {
            ship(r, k).set(P::ship_x, limit);
        }
    }

    uint8_t frame;
    if (input_has(r, k.update_input, INPUT_UP)) {
        const auto limit = sw(add_w(far_get(r, k.clip_top), hh));
        if (ship(r, k).get(P::ship_y) <= limit) {
            ship(r, k).set(P::ship_y, limit);
        } else {
            ship(r, k).add(P::ship_y, -kStepY);
        }
        frame = kFrameUp;
    } else if (input_has(r, k.update_input, INPUT_DOWN)) {
        const auto limit = sw(sub_w(kSteerBottom, hh));
        if (ship(r, k).get(P::ship_y) < limit) {
            ship(r, k).add(P::ship_y, kStepY);
        } else {
            ship(r, k).set(P::ship_y, limit);
        }
        frame = kFrameDown;
    } else {
        frame = kFrameLevel;
    }
    ship(r, k).set(P::ship_frame, static_cast<uint8_t>(frame + (ship(r, k).get(P::frame_counter) & 1)));

    // The weapons keep their own pace; the special button is read again
    // after the main weapon, whose loops let interrupts in.
    if (input_has(r, k.update_input, INPUT_FIRE)) call(r, k, k.fire_main);
    if (input_has(r, k.update_input, INPUT_BUTTON2)) call(r, k, k.fire_special);
    f.leave();
}

void ply_hit(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = ship(r, k).get(P::ship_state);
    const int16_t shield = ship(r, k).get(P::shield);
    if (r->AX >= kShipUnderControl && shield <= kShieldDestroyed && shield > 0) {
        ship(r, k).set(P::hit_flash, kHitFlash);
        ship(r, k).add(P::shield, -1);
        ship(r, k).set(P::ship_frame, kFrameHit);
        const int16_t left = ship(r, k).get(P::shield);
        if (left <= 0 || left > kShieldLive) {
            // Through the dispatch: whatever is registered at the entry runs.
            call_far(r, nullptr, k.seg, k.destroy_off, k.seg, k.hit_ret);
        } else {
            ship(r, k).set(P::ship_state, kRecovery);
        }
    }
    f.leave();
}

void ply_destroy(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = ship(r, k).get(P::ship_state);
    if (r->AX > kShipUnderControl - 1) {
        ship(r, k).set(P::orbiter, 0);
        ship(r, k).set(P::barrier, 0);
        ship(r, k).set(P::shield, kShieldWreck);
        ship(r, k).set(P::ship_frame, kFrameWreck);
        r->AX = kVoiceWreck;
        call(r, k, k.vfx_from_destroy, {r->AX});
    }
    f.leave();
}

void ply_lose_life(CpuRegs* r, const PlyCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    // No count goes below 0: a ship lost with no life on record ends the
    // game rather than coming back with 255 lives.
    const uint8_t lives = ship(r, k).get(P::lives);
    if (lives != 0) ship(r, k).set(P::lives, static_cast<uint8_t>(lives - 1));

    if (ship(r, k).get(P::lives) == 0) {
        ship(r, k).set(P::shield, 0);
        far_set<uint8_t>(r, k.phase, PHASE_CONTINUE);
        const uint8_t continues = far_get(r, k.continues);
        if (continues != 0) far_set<uint8_t>(r, k.continues, static_cast<uint8_t>(continues - 1));
        call(r, k, k.save_state);
        far_set<uint8_t>(r, k.song, kSongGameOver);
        call(r, k, k.start_song);
        f.leave();
        return;
    }

    ship(r, k).set(P::shield, far_get(r, k.lose_full_shield));
    ship(r, k).set(P::ship_x, kRespawnX);
    ship(r, k).set(P::ship_y, kStartY);
    ship(r, k).set(P::ship_frame, kFrameLevel);
    ship(r, k).set(P::hit_flash, 0);
    ship(r, k).set(P::ship_state, 0);
    far_set<uint8_t>(r, k.lose_glide, 1);

    const uint8_t level = ship(r, k).get(P::weapon_level);
    if (level <= 1) {
        ship(r, k).set(P::weapon_level, level);  // 1 stays 1 (and 0 stays 0)
    } else {
        ship(r, k).set(P::weapon_level, static_cast<uint8_t>(ship(r, k).get(P::weapon_level) - 1));
    }

    if (far_get(r, k.lose_start_lives) == 1) {
        for (int kind = kLastSpecialWeapon; kind >= kFirstSpecialWeapon; --kind) {
            ship(r, k).set(owned_flag_of(static_cast<uint8_t>(kind)), 0);
        }
    } else {
        // Only a kind 25..29 has a flag: another value would address a byte
        // outside the five, and clears nothing.
        const uint8_t kind = ship(r, k).get(P::special_weapon);
        if (kind >= kFirstSpecialWeapon && kind <= kLastSpecialWeapon) {
            r->ES = seg_rel(k.world);
            r->BX = static_cast<uint16_t>(kind - kFirstSpecialWeapon + k.block.off + P::owned_special.off);
            Segment(r->ES).wr8(r->BX, 0);
        }
    }
    f.leave();
}
