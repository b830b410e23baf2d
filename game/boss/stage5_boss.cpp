// The stage 5 boss: the phase starts of its three forms and the per-frame update.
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
void Update<Stage5BossCopy>::modes() {
    const auto shot = [&](uint16_t dir, uint16_t a, uint16_t bb, uint16_t frame, uint16_t x, uint16_t y, uint16_t s) {
        c.call(k.calls.eshot_fire, k.ret, {dir, a, bb, frame, x, y, s});
    };
    const auto hp = [&] { return sw(v.get16(k.hp_word, b.hp)); };
    const auto set_hp = [&](int x) { v.set16(k.hp_word, b.hp, uw(x)); };
    const int16_t hw = sw(half_w), hh = sw(half_h);

    bounce();
    const auto x = [&] { return sw(blk.get(b.x)); };
    const auto y = [&] { return sw(blk.get(b.y)); };
    const auto aim = [&] {
        const uint16_t ss = v.seg(k.ship_aim.seg_word);
        const RecordRef<PlayerBlock> ship(ss, k.ship_aim.off);
        const uint16_t dx = sub_w(uw(ship.get(PlayerBlock::ship_x)), blk.get(b.x));
        const uint16_t dy = sub_w(uw(ship.get(PlayerBlock::ship_y)), blk.get(b.y));
        blk.set_byte(k.dir, lo(c.call(k.calls.dir_from_vector, k.ret, {dx, dy})));
    };
    const auto charge = [&] {
        c.call(k.calls.dir_to_velocity, k.ret, {blk.byte(k.dir), b.vx, world, b.vy, world});
        blk.set(b.vx, idiv(r, sw(blk.get(b.vx)), 15, at));
        blk.set(b.vy, idiv(r, sw(blk.get(b.vy)), 15, at));
    };

    switch (blk.byte(b.form)) {
        case 0:
            switch (blk.byte(b.mode)) {
                case 5:
                    if (x() - hw < 150) {
                        blk.set(b.vx, 5);
                        blk.set(b.vy, -1);
                        blk.set_byte(b.mode, 0);
                        v.set8(k.vulnerable_form0, 1);
                    }
                    break;
                case 0:
                    if (x() + hw > sw(v.get16(k.clip_right))) {
                        if (rand_mod(100) + 1 <= 50) {
                            blk.set_byte(b.mode, 1);
                            blk.set(b.vx, -5);
                        } else {
                            blk.set_byte(b.mode, 4);
                            blk.set(b.vx, -16);
                        }
                    }
                    break;
                case 1:
                    if (blk.byte(b.tick) % 7 == 0) {
                        for (uint16_t d : {3, 4, 5}) shot(d, 1, 1, 3, add_w(left_x, 10), uw(y() - 5), 4);
                    }
                    if (x() - hw < 70) {
                        blk.set(b.x, hw + 70);
                        blk.set_byte(b.mode, 2);
                        blk.set(b.vx, 5);
                    }
                    break;
                case 2:
                    if (x() + hw > sw(v.get16(k.clip_right)) + 30) {
                        blk.set(b.x, 349 - hw);
                        blk.set_byte(b.mode, 0);
                        blk.set_byte(b.tick, 0);
                        blk.set(b.vx, 0);
                    }
                    if (blk.byte(b.tick) % 5 <= 1) {
                        blk.set_byte(b.pose, 21);
                        shot(4, 1, 1, 4, add_w(left_x, half_w), uw(y() + hh - 2), 5);
                    }
                    break;
                case 4:
                    if (rand_mod(100) + 1 > 40) blk.set(b.y, y() <= sw(v.get16(k.ship_y)) ? y() + 2 : y() - 2);
                    if (x() < sw(v.get16(k.clip_left))) {
                        blk.set(b.vx, 10);
                        blk.set(b.x, hw);
                        blk.set_byte(b.tick, 0);
                        blk.set_byte(b.mode, 2);
                    }
                    break;
                default:
                    break;
            }
            break;
        case 1:
            switch (blk.byte(b.mode)) {
                case 0:
                    if (y() + hh < 0 || x() + hw < 0 || y() - hh > 200) {
                        blk.set(b.x, rand_mod(81) + hw + 320);
                        blk.set(b.y, rand_mod(static_cast<int16_t>(2 * hh + 201)) - hh);
                        aim();
                        charge();
                        if (rand_mod(100) + 1 > 70) blk.set_byte(b.mode, 1);
                    }
                    break;
                case 1:
                    if (x() < 240) {
                        blk.set(b.vy, 0);
                        blk.set(b.vx, 0);
                        blk.set_byte(b.tick, 0);
                        blk.set_byte(b.mode, 2);
                        aim();
                    }
                    break;
                case 2:
                    if (blk.byte(b.tick) % 3 == 0) {
                        for (uint16_t d : {5, 4, 3}) shot(d, 1, 1, 2, add_w(left_x, 15), uw(y() - 5), 2);
                    }
                    if (blk.byte(b.tick) > 90) {
                        charge();
                        blk.set_byte(b.mode, 0);
                    }
                    break;
                default:
                    break;
            }
            break;
        case 2: {
            // Hover: both pointers name y, which keeps the y component.
            c.call(k.calls.dir_to_velocity, k.ret,
                   {static_cast<uint16_t>(blk.byte(b.tick) % 16), b.y, world, b.y, world});
            const int16_t swing = idiv(r, y(), blk.byte(b.mode) <= 1 ? 10 : 20, at);
            blk.set(b.y, blk.byte(b.base_y) + swing);
            // Attack only while every enemy shot slot is free.
            if (sar_w(c.call(k.eshot_find_free, k.ret), 8) == 32) {
                const uint8_t offset = rd8(r->DS, k.pose_offset);
                if (offset != 0) {
                    blk.set_byte(b.pose, blk.byte(b.pose) - offset);
                    wr8(r->DS, k.pose_offset, 0);
                }
                if (rand_mod(100) + 1 > 60) {
                    for (int dy : {-20, -10, 0}) {
                        const auto speed = static_cast<uint16_t>(rand_mod(5) + 6);
                        shot(4, 5, 1, 6, add_w(left_x, 15), uw(y() + dy), speed);
                    }
                    wr8(r->DS, k.pose_offset, 1);
                    blk.set_byte(b.pose, blk.byte(b.pose) + 1);
                } else if (rand_mod(100) + 1 > 60) {
                    wr8(r->DS, k.pose_offset, 2);
                    blk.set_byte(b.pose, blk.byte(b.pose) + 2);
                    for (int i = 0; i < 8; ++i) {
                        const auto speed = static_cast<uint16_t>(rand_mod(5) + 2);
                        shot(rd8(r->DS, static_cast<uint16_t>(k.volley_dirs + i)), 2, 1, 7, blk.get(b.x),
                             uw(y() + (i - 3) * 10), speed);
                    }
                }
            }
            const uint16_t shape = v.seg(k.shape_block.seg_word);
            switch (blk.byte(b.mode)) {
                case 0:
                    if (x() - hw < 220 && blk.get(b.vx) != 0) {
                        blk.set(b.vy, 0);
                        blk.set(b.vx, 0);
                        for (uint16_t i = 0; i < 8; ++i) c.call(k.enm_spawn, k.ret, {0, i, 0});
                    }
                    if (hp() <= 0) {
                        c.call(k.enm_clear_all, k.ret);
                        blk.set_byte(b.mode, 1);
                        set_hp(400);
                        v.set8(k.vulnerable_form2, 1);
                    }
                    break;
                case 1:
                    if (hp() <= 0) {
                        v.set8(k.sfx5, 0);
                        wr8(shape, b.pose, 8);
                        wr8(shape, b.base_y, 45);
                        c.call(k.enm_spawn, k.ret, {1, 2, 1});
                        wr8(shape, b.mode, 2);
                        set_hp(500);
                        wr8(r->DS, k.pose_offset, 0);
                    }
                    break;
                case 2:
                    if (hp() <= 0) {
                        v.set8(k.sfx5, 0);
                        c.call(k.enm_clear_all, k.ret);
                        wr8(shape, b.pose, 11);
                        wr8(shape, b.base_y, 75);
                        for (uint16_t lane : {0, 2, 3}) c.call(k.enm_spawn, k.ret, {2, lane, 1});
                        wr8(shape, b.mode, 3);
                        set_hp(700);
                        wr8(r->DS, k.pose_offset, 0);
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

// The contact: the barrier takes the hit while it has charges, else the
// ship; the boss scores it only while it can be hurt.
template <>
void Update<Stage5BossCopy>::contact_with_ship() {
    const RecordRef<PlayerBlock> ship(v.seg(k.ship_word), k.ship);
    const int16_t shield = ship.get(PlayerBlock::shield);
    if (shield > 0 && shield < kAlive && sw(v.get16(k.hp_word, b.hp)) < kAlive) {
        const bool guarded = (ship.get(PlayerBlock::barrier) & 0x7F) != 0;
        const uint16_t bs = v.seg(guarded ? k.shape_block.seg_word : k.plain_block);
        const uint16_t frame = guarded ? 63 : ship.get(PlayerBlock::ship_frame);
        const uint16_t hit =
            c.call(k.calls.collide, k.ret,
                   {frame, rd8(bs, b.pose), uw(ship.get(PlayerBlock::ship_x)), uw(ship.get(PlayerBlock::ship_y)),
                    rd16(bs, b.x), rd16(bs, b.y), k.frames2, world, k.frames1, world, 1});
        if (hit != 0) {
            if (guarded) {
                ship.set(PlayerBlock::barrier, static_cast<uint8_t>((ship.get(PlayerBlock::barrier) - 1) | 0x80));
            } else {
                c.call(k.calls.ply_hit, k.ret);
            }
            if (v.get8(k.vulnerable) != 0) c.call(k.calls.take_hit, k.ret);
        }
    }
}

void boss_update_stage5(CpuRegs* r, const Stage5BossCopy& k) {
    run_update(r, k, 6, {.frames = k.frames1, .hp_word = k.hp_word, .ret_destroy = k.ret, .rests_at_zero = false});
}

template <>
void Begin<Stage5BeginCopy>::run() {
    const uint16_t form = f.arg(0);
    struct Form {
        int16_t hp;
        uint8_t pose, phase, sub, vulnerable;
        int16_t x, vx, vy;
    };
    static constexpr Form kForms[3] = {
        {.hp = 500, .pose = 18, .phase = PHASE_MIDBOSS, .sub = 5, .vulnerable = 0, .x = 310, .vx = -3, .vy = 0},
        {.hp = 800, .pose = 23, .phase = PHASE_MIDBOSS, .sub = 0, .vulnerable = 1, .x = 320, .vx = -10, .vy = -6},
        {.hp = 300, .pose = 14, .phase = PHASE_BOSS, .sub = 0, .vulnerable = 0, .x = 320, .vx = -10, .vy = 0}};
    if (form <= 2) {
        const Form& p = kForms[form];
        // Form 0 starts with its frame's left edge at x 310.
        const uint16_t x = form == 0 ? add_w(static_cast<uint16_t>(v.get16(k.width18) >> 1), 310) : uw(p.x);
        start_fight(v, k.hp_word, k.block, b,
                    {.hp = uw(p.hp), .pose = p.pose, .phase = p.phase, .mode = p.sub, .entry = p.vulnerable, .x = x},
                    k.phase[form], k.vulnerable[form]);
        v.set16(k.block, b.y, 100);
        v.set16(k.block, b.vx, uw(p.vx));
        v.set16(k.block, b.vy, uw(p.vy));
        if (form == 2) v.set8(k.block, b.base_y, 100);
        if (form == 1) v.set8(k.block, k.dir, 0);
    }
    v.set8(k.block, b.form, lo(form));
    end(k.progress);
}

void boss_begin_phase_stage5(CpuRegs* r, const Stage5BeginCopy& k) { Begin<Stage5BeginCopy>(r, k).run(); }

}  // namespace boss
