// The stage 2 boss: its two forms, their phase starts and the per-frame update.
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
void Begin<Stage2BossCopy>::run() {
    const uint16_t a = f.arg(0);
    const int form = a != 0 ? 1 : 0;
    static constexpr FightStart kForms[2] = {
        {.hp = 400, .pose = 22, .phase = PHASE_MIDBOSS, .mode = 0, .entry = 1, .x = 160},
        {.hp = 500, .pose = 2, .phase = PHASE_BOSS, .mode = 0, .entry = 0, .x = 320}};
    start_fight(v, k.block, k.block, b, kForms[form], k.phase[form], k.entry_done[form]);
    if (form) {
        v.set16(k.block, b.y, v.get16(k.clip_begin[1]));
        for (uint16_t i = 1; i <= 3; ++i) c.call(k.enm_spawn, k.begin, {9, i, 9});
        v.set16(k.block, b.vx, uw(-8));
        v.set16(k.block, b.vy, 0);
    } else {
        start_rising(v, k.block, b, k.world, k.frames, kForms[0].pose, v.get16(k.clip_begin[0]));
    }
    v.set8(k.block, b.form, lo(a));
    v.set8(k.block, k.rested, 0);
    end(k.wave_column);
}

void boss_begin_phase_stage2(CpuRegs* r, const Stage2BossCopy& k) { Begin<Stage2BossCopy>(r, k).run(); }

template <>
void Update<Stage2BossCopy>::modes() {
    const int16_t x = sw(blk.get(b.x)), y = sw(blk.get(b.y));
    const int16_t hw = sw(half_w), hh = sw(half_h);
    const uint8_t form = blk.byte(b.form);
    if (form == 0) {
        const int16_t sweep = blk.byte(k.sweep);
        const auto bottom = [&] { return sw(v.get16(k.clip)); };
        const auto turn = [&](int vx, int vy, uint8_t mode) {
            blk.set(b.vx, vx);
            blk.set(b.vy, vy);
            blk.set_byte(b.mode, mode);
        };
        switch (blk.byte(b.mode)) {
            case 0:
                if (y < bottom() - hh / 2) {
                    turn(-10, 0, 1);
                    blk.set_byte(k.sweep, 0);
                }
                break;
            case 1:
                if (x < sweep + hw) turn(0, -10, 2);
                break;
            case 2:
                if (y < sweep + hh) turn(10, 0, 3);
                break;
            case 3:
                if (x > (320 - hw) - sweep) turn(0, 10, 4);
                break;
            case 4:
                if (y > bottom() - hh / 2 - sweep) {
                    turn(-10, 0, 1);
                    blk.set_byte(k.sweep, (sweep + 20) % 100);
                }
                break;
            default:
                break;
        }
        if (blk.byte(b.mode) != 0 && blk.byte(b.tick) % 3 == 0) {
            // The direction turns with the pose: the signed remainder as it is.
            const auto q = static_cast<int16_t>((4 * blk.byte(b.pose) - 82) % 16);
            c.call(k.calls.eshot_fire, k.ret, {uw(q), 2, 2, 40, blk.get(b.x), add_w(blk.get(b.y), half_h), 1});
        }
    } else if (form == 1) {
        switch (blk.byte(b.mode)) {
            case 0:
                if (x < 200) {
                    blk.set_byte(b.mode, 1);
                    blk.set(b.vx, 0);
                    blk.set(b.vy, -8);
                }
                break;
            case 2: {
                if (sw(blk.get(k.mode2_frames)) <= 4) blk.set(k.mode2_frames, sw(blk.get(k.mode2_frames)) + 1);
                const auto speed = [&](uint8_t step) {
                    return rd8(r->DS, static_cast<uint16_t>(k.sweep_speeds + step));
                };
                blk.set(b.vx, speed(blk.byte(k.speed_step)) * (blk.byte(k.sweep) == 0 ? 10 : -10));
                if (blk.byte(k.rested) != 0 && blk.byte(k.speed_step) < 5) blk.set(b.vx, sw(shl_w(blk.get(b.vx), 1)));
                if (blk.byte(k.speed_step) == 10) {
                    blk.set_byte(k.sweep, blk.byte(k.sweep) ^ 1);
                    blk.set_byte(k.speed_step, 0);
                    if (blk.byte(k.sweep) != 0) {
                        if (blk.byte(k.rested) == 0) {
                            if (rand_mod(100) + 1 > 60) {
                                blk.set_byte(b.mode, 3);
                                blk.set_byte(b.tick, 0);
                                blk.set_byte(k.rested, 1);
                                blk.set(b.vx, 0);
                            }
                        } else {
                            blk.set(b.vx, speed(8) * 10);
                            blk.set_byte(k.rested, 0);
                        }
                    }
                } else {
                    blk.set_byte(k.speed_step, blk.byte(k.speed_step) + 1);
                }
                if (blk.byte(k.sweep) == 0 && blk.byte(b.tick) % 4 == 1) {
                    static constexpr uint16_t kRingSpeeds[8] = {4, 3, 3, 2, 3, 3, 3, 4};
                    const int16_t first = rand_mod(2);
                    for (uint16_t i = 0; i < 8; ++i) {
                        const int16_t jitter = rand_mod(11);
                        c.call(k.calls.eshot_fire, k.ret,
                               {uw(first + 2 * i), 2, 2, 39, blk.get(b.x), uw(sw(blk.get(b.y)) + jitter - 5),
                                kRingSpeeds[i]});
                    }
                }
                break;
            }
            case 3:
                if (blk.byte(b.tick) == 18) {
                    blk.set_byte(b.mode, 2);
                    blk.set_byte(b.tick, 0);
                }
                break;
            default:
                break;
        }
    }
}

void boss_update_stage2(CpuRegs* r, const Stage2BossCopy& k) { run_stage_update(r, k, 6, k.ret); }

}  // namespace boss
