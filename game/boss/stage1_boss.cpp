// The stage 1 boss: its two forms, their phase starts and the per-frame update.
#include "game/boss/stage_boss.h"

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/boss/update.h"
#include "game/boss/vars.h"
#include "game/player_ship/player_block.h"
#include "game/stage_loop/stage_phase.h"

namespace boss {

template <>
void Begin<Stage1BossCopy>::run() {
    const uint16_t a = f.arg(0);
    const int form = a != 0 ? 1 : 0;
    const Stage1FormWords& w = k.forms[form];
    // The stage boss enters with its frame's left edge at x 310.
    static constexpr FightStart kForms[2] = {
        {.hp = 300, .pose = 7, .phase = PHASE_MIDBOSS, .mode = 0, .entry = 1, .x = 320},
        {.hp = 900, .pose = 2, .phase = PHASE_BOSS, .mode = BossBlock::kModeEntry, .entry = 0, .x = 310}};
    FightStart s = kForms[form];
    if (form) s.x = add_w(s.x, static_cast<uint16_t>(v.get16(k.widths, frame_rec(k.frames, s.pose)) >> 1));
    start_fight(v, k.block, k.block, b, s, w.phase, w.entry_done);
    v.set16(k.block, b.vy, uw(form ? 0 : -1));
    v.set8(k.block, b.form, lo(a));
    v.set16(k.block, b.y, 100);
    v.set16(k.block, b.vx, uw(-3));
    end(k.wave_column);
}

void boss_begin_phase_stage1(CpuRegs* r, const Stage1BossCopy& k) { Begin<Stage1BossCopy>(r, k).run(); }

template <>
void Update<Stage1BossCopy>::modes() {
    const auto tick = [&] { return v.get8(k.block, b.tick); };
    const auto set_tick = [&](int t) { v.set8(k.block, b.tick, static_cast<uint8_t>(t)); };
    const auto mode = [&](uint8_t m) { v.set8(k.block, b.mode, m); };
    const auto draw = [&] { return rand_mod(100) + 1; };
    const auto shot = [&](uint16_t dir, uint16_t frame, uint16_t x, uint16_t y, uint16_t speed) {
        c.call(k.calls.eshot_fire, k.ret, {dir, 1, 1, frame, x, y, speed});
    };
    const auto y_plus = [&](int d) { return add_w(blk.get(b.y), uw(d)); };
    bounce();

    const auto x = [&] { return sw(blk.get(b.x)); };
    const auto left = [&] { return sw(sub_w(blk.get(b.x), half_w)); };
    const auto right = [&] { return sw(add_w(blk.get(b.x), half_w)); };
    const uint8_t form = v.get8(k.block, b.form);
    if (form <= 1) {
        const Stage1FormWords& w = k.forms[form];
        const int16_t clip_left = sw(v.get16(w.clip_left)), clip_right = sw(v.get16(w.clip_right));
        const auto follow = [&](int above, int step) {
            if (draw() > above)
                blk.set(b.y,
                        sw(blk.get(b.y)) <= sw(v.get16(w.ship_y)) ? sw(blk.get(b.y)) + step : sw(blk.get(b.y)) - step);
        };
        const auto back_right = [&] {
            if (right() > clip_right + 30) {
                blk.set(b.x, 349 - sw(half_w));
                mode(0);
                set_tick(0);
                blk.set(b.vx, 0);
            }
        };
        const auto dash_back = [&] {
            if (x() < clip_left) {
                blk.set(b.vx, 10);
                blk.set(b.x, sw(half_w));
                set_tick(0);
                mode(2);
            }
        };
        const uint8_t m = v.get8(k.block, b.mode);
        if (form == 0) {
            switch (m) {
                case 0:
                    if (tick() > 24) {
                        if (draw() > 40) {
                            mode(3);
                            blk.set(b.vx, -16);
                            break;
                        }
                        mode(1);
                        blk.set(b.vx, -4);
                        set_tick(0);
                    }
                    if (tick() % 4 == 0) shot(4, 35, add_w(left_x, 10), y_plus(4), 3);
                    break;
                case 1:
                    if (left() < 90) {
                        blk.set(b.x, sw(half_w) + 90);
                        set_tick(tick() + 1);
                        if (tick() > 50) {
                            mode(2);
                            blk.set(b.vx, 4);
                        }
                    }
                    if (tick() != 0) {
                        if (tick() & 1) v.set8(k.block, b.pose, 11);
                        shot(tick() % 16, 36, add_w(left_x, half_w), add_w(y_plus(8), half_h), 4);
                    }
                    break;
                case 2:
                    back_right();
                    break;
                case 3:
                    follow(50, 3);
                    // The dash back runs right from the left edge.
                    if (x() < clip_left) {
                        blk.set(b.x, sw(half_w));
                        blk.set(b.vx, 10);
                        set_tick(0);
                        mode(2);
                    }
                    break;
                default:
                    break;
            }
        } else {
            switch (m) {
                case 5:
                    if (left() < 150) {
                        blk.set(b.vx, 5);
                        blk.set(b.vy, -1);
                        mode(0);
                        v.set8(k.entry_done, 1);
                    }
                    break;
                case 0:
                    if (right() > clip_right) {
                        if (draw() <= 50) {
                            mode(1);
                            blk.set(b.vx, -5);
                        } else {
                            mode(4);
                            blk.set(b.vx, -16);
                        }
                    }
                    break;
                case 1:
                    if (tick() % 7 == 0) {
                        for (uint16_t dir : {3, 4, 5}) shot(dir, 35, add_w(left_x, 10), y_plus(-5), 4);
                    }
                    if (left() < 70) {
                        blk.set(b.x, sw(half_w) + 70);
                        mode(2);
                        blk.set(b.vx, 5);
                    }
                    break;
                case 2:
                    if (tick() % 36 == 1 && sw(blk.get(b.hp)) < 100) {
                        const uint16_t fx = add_w(left_x, 10);
                        shot(4, 15, fx, y_plus(-30), 5);
                        shot(static_cast<uint16_t>(rand_mod(3) + 3), 15, fx, y_plus(-10), 4);
                        shot(4, 15, fx, y_plus(0), 4);
                        shot(static_cast<uint16_t>(rand_mod(3) + 3), 15, fx, y_plus(10), 4);
                        shot(4, 15, fx, y_plus(30), 5);
                    }
                    back_right();
                    if (tick() % 5 <= 1) {
                        v.set8(k.block, b.pose, 6);
                        shot(4, 38, add_w(left_x, half_w), sub_w(add_w(blk.get(b.y), half_h), 2), 5);
                    }
                    break;
                case 4:
                    follow(40, 2);
                    dash_back();
                    break;
                default:
                    break;
            }
        }
    }
}

void boss_update_stage1(CpuRegs* r, const Stage1BossCopy& k) { run_stage_update(r, k, 6, k.ret); }

}  // namespace boss
