// The stage 4 boss: its phase start and the per-frame update.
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
void Begin<Stage4BossCopy>::run() {
    start_fight(v, k.block, k.block, b, {.hp = 600, .pose = 6, .phase = PHASE_BOSS, .mode = 0, .entry = 1, .x = 320},
                k.phase, k.vulnerable);
    v.set16(k.block, b.y, v.get16(k.clip));
    v.set16(k.block, b.vx, uw(-10));
    v.set16(k.block, b.vy, uw(-6));
    v.set8(k.block, k.aux, 0);
    end(k.progress);
}

void boss_begin_phase_stage4(CpuRegs* r, const Stage4BossCopy& k) { Begin<Stage4BossCopy>(r, k).run(); }

template <>
void Update<Stage4BossCopy>::modes() {
    const RecordRef<PlayerBlock> ship(v.seg(k.contact.ship_word), k.contact.ship);
    const auto aim = [&] {
        const uint16_t dx = sub_w(uw(ship.get(PlayerBlock::ship_x)), blk.get(b.x));
        const uint16_t dy = sub_w(uw(ship.get(PlayerBlock::ship_y)), blk.get(b.y));
        blk.set(k.aim_dir, c.call(k.calls.dir_from_vector, k.ret, {dx, dy}));
    };
    const auto fly_aimed = [&] {
        c.call(k.calls.dir_to_velocity, k.ret, {blk.get(k.aim_dir), b.vx, world, b.vy, world});
        blk.set(b.vx, uw(idiv(r, sw(blk.get(b.vx)), 15, at)));
        blk.set(b.vy, uw(idiv(r, sw(blk.get(b.vy)), 15, at)));
    };

    switch (v.get8(k.block, b.mode)) {
        case 0:
            if (sw(add_w(blk.get(b.y), half_h)) < 0 || sw(add_w(blk.get(b.x), half_w)) < 0 ||
                sw(sub_w(blk.get(b.y), half_h)) > 200) {
                blk.set(b.x, add_w(add_w(uw(rand_mod(81)), half_w), 320));
                const auto span = static_cast<int16_t>(2 * half_h + 201);
                blk.set(b.y, sub_w(uw(rand_mod(span)), half_h));
                aim();
                fly_aimed();
                if (rand_mod(100) + 1 > 70) v.set8(k.block, b.mode, 1);
            }
            break;
        case 1:
            if (sw(blk.get(b.x)) < 240) {
                blk.set(b.vy, 0);
                blk.set(b.vx, 0);
                v.set8(k.block, b.tick, 0);
                v.set8(k.block, b.mode, 2);
                aim();
            }
            break;
        case 2: {
            const uint8_t tick = v.get8(k.block, b.tick);
            if (tick % 3 == 0) {
                const uint16_t shots[3][2] = {{5, 3}, {4, 4}, {3, 5}};
                for (const auto& s : shots) {
                    c.call(k.calls.eshot_fire, k.ret, {s[0], 1, 1, s[1], add_w(left_x, 15), sub_w(blk.get(b.y), 5), 2});
                }
            }
            if (v.get8(k.block, b.tick) > 90) {
                fly_aimed();
                v.set8(k.block, b.mode, 0);
            }
            break;
        }
        default:
            break;
    }
}

void boss_update_stage4(CpuRegs* r, const Stage4BossCopy& k) { run_stage_update(r, k, 6, k.ret_destroy); }

}  // namespace boss
