// The stage 3 boss: its two forms, their phase starts and the per-frame update.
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
void Begin<Stage3BossCopy>::run() {
    const uint16_t a = f.arg(0);
    const int form = a != 0 ? 1 : 0;
    static constexpr FightStart kForms[2] = {
        {.hp = 900, .pose = 21, .phase = PHASE_MIDBOSS, .mode = 0, .entry = 1, .x = 260},
        {.hp = 1000, .pose = 16, .phase = PHASE_BOSS, .mode = 0, .entry = 1, .x = 320}};
    start_fight(v, k.block, k.block, b, kForms[form], form ? k.phase_stage : k.phase_mid,
                form ? k.entry_done_stage : k.entry_done_mid);
    if (form) {
        const uint16_t draw = c.call(k.calls.rand, k.ret);
        v.set16(k.block, b.y, uw(110 + imod(r, draw, 31, code_addr(k.seg, k.begin))));
        v.set16(k.block, b.vx, uw(-10));
        v.set16(k.block, b.vy, uw(-6));
    } else {
        start_rising(v, k.block, b, k.world, k.frames, kForms[0].pose, v.get16(k.clip));
    }
    v.set8(k.block, b.form, lo(a));
    v.set16(k.block, k.bg_shake, 0);
    end(k.wave_column);
}

void boss_begin_phase_stage3(CpuRegs* r, const Stage3BossCopy& k) { Begin<Stage3BossCopy>(r, k).run(); }

template <>
void Update<Stage3BossCopy>::modes() {
    const uint8_t form = v.get8(k.block, b.form);
    if (form == 0) {
        const uint8_t mode = v.get8(k.block, b.mode);
        if (mode == 0) {
            if (sw(blk.get(b.y)) < 100) {
                v.set8(k.block, b.mode, 1);
                v.set8(k.block, k.heading, 0);
                v.set8(k.block, k.speed, 1);
            }
        } else if (mode == 1) {
            const auto h = static_cast<uint8_t>((v.get8(k.block, k.heading) - 1) & 0x0F);
            v.set8(k.block, k.heading, h);
            if (h == 0) {
                v.set8(k.block, b.mode, 2);
                v.set8(k.block, k.heading, 0);
            }
        } else if (mode == 2) {
            const auto h = static_cast<uint8_t>((v.get8(k.block, k.heading) + 1) & 0x0F);
            v.set8(k.block, k.heading, h);
            if (h == 0) {
                v.set8(k.block, b.mode, 1);
                v.set8(k.block, k.heading, 0);
                v.set8(k.block, k.speed, static_cast<uint8_t>(rand_mod(3) + 1));
            }
        }
        const int16_t hw = sw(half_w), hh = sw(half_h);
        if (sw(add_w(blk.get(b.x), half_w)) < 0) {
            blk.set(b.x, 320 - hw);
        } else if (sw(sub_w(blk.get(b.x), half_w)) > 320) {
            blk.set(b.x, -hw);
        }
        if (sw(add_w(blk.get(b.y), half_h)) < 0) {
            blk.set(b.y, 200 + hh);
        } else if (sw(sub_w(blk.get(b.y), half_h)) > 200) {
            blk.set(b.y, -hh);
        }
        if (v.get8(k.block, b.mode) != 0) {
            const uint16_t vx_at = b.vx, vy_at = b.vy;
            c.call(k.calls.dir_to_velocity, k.ret, {v.get8(k.block, k.heading), vx_at, world, vy_at, world});
            const uint8_t speed = v.get8(k.block, k.speed);
            if (speed == 0) rt_fault(r, FAULT_DIVIDE, at, "divide");
            blk.set(b.vx, idiv(r, sw(blk.get(b.vx)), static_cast<int16_t>(30 / speed), at));
            blk.set(b.vy, idiv(r, sw(blk.get(b.vy)), static_cast<int16_t>(40 / speed), at));
            const int16_t roll = static_cast<int16_t>(rand_mod(100) + 1);
            if (roll > 75) {
                const uint16_t dir = v.get8(k.block, b.tick) % 16;
                const uint16_t x = blk.get(b.x), y = blk.get(b.y);
                const auto frame = static_cast<uint16_t>(rand_mod(4) + 17);
                c.call(k.calls.eshot_fire, k.ret, {dir, 2, 1, frame, x, y, 1});
            }
        }
    } else if (form == 1) {
        const uint8_t tick = v.get8(k.block, b.tick);
        if (v.get8(k.block, b.mode) != 0 && tick % 3 == 0) {
            c.call(k.calls.eshot_fire, k.ret,
                   {static_cast<uint16_t>(tick & 0x0F), 2, 2, 17, blk.get(b.x), add_w(blk.get(b.y), half_h), 1});
        }
        // Colour 1 blinks: the flash colour, then its palette value again.
        f.set_local8(4, 0x1C);
        f.set_local8(3, 0x3F);
        f.set_local8(2, 0x08);
        const uint8_t counter =
            RecordRef<PlayerBlock>(v.seg(k.contact.ship_word), k.contact.ship).get(PlayerBlock::frame_counter);
        if ((counter & 3) == 0) {
            c.call(k.calls.pal_set, k.ret, {f.local_at(4), r->SS, 1});
        } else if ((counter & 3) == 2) {
            const uint16_t ps = v.seg(k.palette.seg_word);
            c.call(k.calls.pal_set, k.ret, {add_w(rd16(ps, k.palette.off), 3), rd16(ps, add_w(k.palette.off, 2)), 1});
        }
        const int16_t left = sw(sub_w(blk.get(b.x), half_w)), right = sw(add_w(blk.get(b.x), half_w));
        const int16_t top = sw(sub_w(blk.get(b.y), half_h)), bottom = sw(add_w(blk.get(b.y), half_h));
        switch (v.get8(k.block, b.mode)) {
            case 0:
                if (top < 0 || left < 0) {
                    blk.set(k.bg_shake, -12);
                    v.set8(k.block, b.mode, 1);
                    blk.set(b.vx, rand_mod(5) - 12);
                    blk.set(b.vy, rand_mod(3) + 4);
                }
                break;
            case 1:
                if (left < 0 || bottom > 200) {
                    v.set8(k.block, b.mode, 2);
                    blk.set(b.vx, rand_mod(6) + 8);
                    blk.set(b.vy, rand_mod(3) + 4);
                }
                break;
            case 2:
                if (bottom > 200 || right > 320) {
                    blk.set(k.bg_shake, 12);
                    v.set8(k.block, b.mode, 3);
                    c.call(k.calls.rand, k.ret);
                    blk.set(b.vx, 10);
                    blk.set(b.vy, rand_mod(3) - 6);
                }
                break;
            case 3:
                if (right > 320 || top < 0) {
                    v.set8(k.block, b.mode, 0);
                    blk.set(b.vx, rand_mod(5) - 12);
                    blk.set(b.vy, rand_mod(3) - 6);
                }
                break;
            default:
                break;
        }
    }
}

void boss_update_stage3(CpuRegs* r, const Stage3BossCopy& k) { run_stage_update(r, k, 4, k.ret); }

}  // namespace boss
