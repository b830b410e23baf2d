// The phase starts and per-frame updates of the stage 3, 4 and 5 bosses.
#include "game/boss/stage_boss.h"

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/boss/vars.h"
#include "game/player_ship/player_block.h"
#include "game/stage_loop/stage_phase.h"

namespace boss {

namespace {

constexpr int16_t kAlive = 1200;

// Far calls of the boss module, arguments pushed last first and removed
// after the call.
class Caller {
public:
    Caller(CpuRegs* regs, uint16_t seg) : r(regs), seg_(seg) {}
    uint16_t call(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        for (auto it = args.end(); it != args.begin();) push16(r, *--it);
        call_far(r, nullptr, to.seg, to.off, seg_, ret);
        r->SP = add_w(r->SP, static_cast<uint16_t>(2 * args.size()));
        return r->AX;
    }

private:
    CpuRegs* r;
    uint16_t seg_;
};

// A signed 16-bit division as the 8086 makes it: a zero divisor or a
// quotient that does not fit ends in the core's fault report.
int16_t idiv(CpuRegs* r, int32_t a, int16_t b, uint32_t at) {
    if (b == 0 || (a == -32768 && b == -1)) rt_fault(r, FAULT_DIVIDE, at, "divide");
    return static_cast<int16_t>(a / b);
}
int16_t imod(CpuRegs* r, uint16_t a, int16_t b, uint32_t at) {
    if (b == 0) rt_fault(r, FAULT_DIVIDE, at, "divide");
    return static_cast<int16_t>(static_cast<int32_t>(sw(a)) % b);
}

// The boss against the ship: the barrier's rectangle while it has hits
// left, else the ship itself; no pixel test.
void contact(const Vars& v, const Caller& c, const BossCallees& calls, const ContactCopy& k,
             uint16_t world, const BossPlace& b, DataGroup::u16 block, uint16_t boss_frames) {
    const RecordRef<PlayerBlock> ship(v.seg(k.ship_word), k.ship);
    const int16_t shield = ship.get(PlayerBlock::shield);
    if (shield <= 0 || shield >= kAlive || sw(v.get16(block, b.hp)) >= kAlive) return;
    const uint8_t barrier = ship.get(PlayerBlock::barrier);
    const bool guarded = (barrier & 0x7F) != 0;
    const uint16_t frame = guarded ? 63 : ship.get(PlayerBlock::ship_frame);
    const uint16_t hit = c.call(calls.collide, k.ret_collide,
                                {frame, v.get8(block, b.pose), uw(ship.get(PlayerBlock::ship_x)),
                                 uw(ship.get(PlayerBlock::ship_y)), v.get16(block, b.x), v.get16(block, b.y),
                                 k.ship_frames, world, boss_frames, world, k.pixel_test});
    if (hit == 0) return;
    if (guarded) {
        c.call(calls.take_hit, k.ret_guarded);
        const RecordRef<PlayerBlock> s(v.seg(k.ship_word), k.ship);
        s.set(PlayerBlock::barrier, static_cast<uint8_t>((s.get(PlayerBlock::barrier) - 1) | 0x80));
    } else {
        c.call(calls.ply_hit, k.ret_hit);
        c.call(calls.take_hit, k.ret_unguarded);
    }
}

uint16_t frame_rec(uint16_t table, uint8_t pose) { return add_w(table, mul_lo(pose, 11)); }

}  // namespace

// --- stage 1 ----------------------------------------------------------------------

void boss_begin_phase_stage1(CpuRegs* r, const Stage1BossCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const BossPlace& b = k.boss;
    const uint16_t a = f.arg(0);
    const Stage1FormWords& w = k.forms[a != 0 ? 1 : 0];
    if (a != 0) {
        v.set16(k.block, b.hp, 900);
        v.set8(k.block, b.pose, 2);
        v.set8(w.phase, PHASE_BOSS);
        v.set8(k.block, b.mode, 5);
        v.set8(w.entry_done, 0);
        const auto half = static_cast<uint16_t>(v.get16(k.widths, frame_rec(k.frames, 2)) >> 1);
        v.set16(k.block, b.x, add_w(310, half));
        v.set16(k.block, b.vy, 0);
    } else {
        v.set16(k.block, b.hp, 300);
        v.set8(k.block, b.pose, 7);
        v.set8(w.phase, PHASE_MIDBOSS);
        v.set8(k.block, b.mode, 0);
        v.set8(w.entry_done, 1);
        v.set16(k.block, b.x, 320);
        v.set16(k.block, b.vy, uw(-1));
    }
    v.set8(k.block, b.form, lo(a));
    v.set16(k.block, b.y, 100);
    v.set16(k.block, b.vx, uw(-3));
    v.set8(k.block, b.flash, 0);
    v.set8(k.block, b.tick, 0);
    v.set16(k.wave_column, add_w(v.get16(k.wave_column), 1));
    f.leave();
}

void boss_update_stage1(CpuRegs* r, const Stage1BossCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    const uint32_t at = code_addr(k.seg, k.update);
    const uint16_t rec = frame_rec(k.frames, v.get8(k.block, b.pose));
    const auto half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
    const auto half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
    const uint16_t left_x = sub_w(v.get16(k.block, b.x), half_w);
    const int16_t hp = sw(v.get16(k.block, b.hp));
    if (hp > kAlive) {
        c.call(k.calls.destroy, k.ret);
        f.leave();
        return;
    }
    if (hp == 0) {
        f.leave();
        return;
    }
    const auto get = [&](uint16_t off) { return v.get16(k.block, off); };
    const auto set = [&](uint16_t off, int x) { v.set16(k.block, off, uw(x)); };
    const auto tick = [&] { return v.get8(k.block, b.tick); };
    const auto set_tick = [&](int t) { v.set8(k.block, b.tick, static_cast<uint8_t>(t)); };
    const auto mode = [&](uint8_t m) { v.set8(k.block, b.mode, m); };
    const auto draw = [&] { return imod(r, c.call(k.calls.rand, k.ret), 100, at) + 1; };
    const auto shot = [&](uint16_t dir, uint16_t frame, uint16_t x, uint16_t y, uint16_t speed) {
        c.call(k.calls.eshot_fire, k.ret, {dir, 1, 1, frame, x, y, speed});
    };
    const auto y_plus = [&](int d) { return add_w(get(b.y), uw(d)); };
    set(b.x, add_w(get(b.x), get(b.vx)));
    set(b.y, add_w(get(b.y), get(b.vy)));
    set_tick(tick() + 1);
    const int16_t vy = sw(get(b.vy)), y = sw(get(b.y));
    if ((vy < 0 && y < sw(half_h)) || (vy > 0 && y > 200 - sw(half_h))) set(b.vy, -vy);

    const auto x = [&] { return sw(get(b.x)); };
    const auto left = [&] { return sw(sub_w(get(b.x), half_w)); };
    const auto right = [&] { return sw(add_w(get(b.x), half_w)); };
    const uint8_t form = v.get8(k.block, b.form);
    if (form <= 1) {
        const Stage1FormWords& w = k.forms[form];
        const int16_t clip_left = sw(v.get16(w.clip_left)), clip_right = sw(v.get16(w.clip_right));
        const auto follow = [&](int above, int step) {
            if (draw() > above) set(b.y, sw(get(b.y)) <= sw(v.get16(w.ship_y)) ? sw(get(b.y)) + step : sw(get(b.y)) - step);
        };
        const auto back_right = [&] {
            if (right() > clip_right + 30) {
                set(b.x, 349 - sw(half_w));
                mode(0);
                set_tick(0);
                set(b.vx, 0);
            }
        };
        const auto dash_back = [&] {
            if (x() < clip_left) {
                set(b.vx, 10);
                set(b.x, sw(half_w));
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
                            set(b.vx, -16);
                            break;
                        }
                        mode(1);
                        set(b.vx, -4);
                        set_tick(0);
                    }
                    if (tick() % 4 == 0) shot(4, 35, add_w(left_x, 10), y_plus(4), 3);
                    break;
                case 1:
                    if (left() < 90) {
                        set(b.x, sw(half_w) + 90);
                        set_tick(tick() + 1);
                        if (tick() > 50) {
                            mode(2);
                            set(b.vx, 4);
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
                        set(b.x, sw(half_w));
                        set(b.vx, 10);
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
                        set(b.vx, 5);
                        set(b.vy, -1);
                        mode(0);
                        v.set8(k.entry_done, 1);
                    }
                    break;
                case 0:
                    if (right() > clip_right) {
                        if (draw() <= 50) {
                            mode(1);
                            set(b.vx, -5);
                        } else {
                            mode(4);
                            set(b.vx, -16);
                        }
                    }
                    break;
                case 1:
                    if (tick() % 7 == 0) {
                        for (uint16_t dir : {3, 4, 5}) shot(dir, 35, add_w(left_x, 10), y_plus(-5), 4);
                    }
                    if (left() < 70) {
                        set(b.x, sw(half_w) + 70);
                        mode(2);
                        set(b.vx, 5);
                    }
                    break;
                case 2:
                    if (tick() % 36 == 1 && sw(get(b.hp)) < 100) {
                        const uint16_t fx = add_w(left_x, 10);
                        shot(4, 15, fx, y_plus(-30), 5);
                        shot(static_cast<uint16_t>(imod(r, c.call(k.calls.rand, k.ret), 3, at) + 3), 15, fx, y_plus(-10), 4);
                        shot(4, 15, fx, y_plus(0), 4);
                        shot(static_cast<uint16_t>(imod(r, c.call(k.calls.rand, k.ret), 3, at) + 3), 15, fx, y_plus(10), 4);
                        shot(4, 15, fx, y_plus(30), 5);
                    }
                    back_right();
                    if (tick() % 5 <= 1) {
                        v.set8(k.block, b.pose, 6);
                        shot(4, 38, add_w(left_x, half_w), sub_w(add_w(get(b.y), half_h), 2), 5);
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
    contact(v, c, k.calls, k.contact, world, b, k.block, k.frames);
    f.leave();
}

// --- stage 2 ----------------------------------------------------------------------

void boss_begin_phase_stage2(CpuRegs* r, const Stage2BossCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t a = f.arg(0);
    const int form = a != 0 ? 1 : 0;
    if (form) {
        v.set16(k.block, b.hp, 500);
        v.set8(k.block, b.pose, 2);
        v.set8(k.phase[1], PHASE_BOSS);
        v.set8(k.block, b.mode, 0);
        v.set8(k.entry_done[1], 0);
        v.set16(k.block, b.x, 320);
        v.set16(k.block, b.y, v.get16(k.clip_begin[1]));
        for (uint16_t i = 1; i <= 3; ++i) c.call(k.enm_spawn, k.begin, {9, i, 9});
        v.set16(k.block, b.vx, uw(-8));
        v.set16(k.block, b.vy, 0);
    } else {
        v.set16(k.block, b.hp, 400);
        v.set8(k.block, b.pose, 22);
        v.set8(k.phase[0], PHASE_MIDBOSS);
        v.set8(k.block, b.mode, 0);
        v.set8(k.entry_done[0], 1);
        v.set16(k.block, b.x, 160);
        const uint16_t h = rd16(seg_rel(k.world), add_w(frame_rec(k.frames, 22), 2));
        v.set16(k.block, b.y, add_w(v.get16(k.clip_begin[0]), static_cast<uint16_t>(h / 2)));
        v.set16(k.block, b.vx, 0);
        v.set16(k.block, b.vy, uw(-10));
    }
    v.set8(k.block, b.form, lo(a));
    v.set8(k.block, b.flash, 0);
    v.set8(k.block, b.tick, 0);
    v.set8(k.block, k.rested, 0);
    v.set16(k.wave_column, add_w(v.get16(k.wave_column), 1));
    f.leave();
}

void boss_update_stage2(CpuRegs* r, const Stage2BossCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    const uint32_t at = code_addr(k.seg, k.update);
    const uint16_t rec = frame_rec(k.frames, v.get8(k.block, b.pose));
    const auto half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
    const auto half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
    const int16_t hp = sw(v.get16(k.block, b.hp));
    if (hp > kAlive) {
        c.call(k.calls.destroy, k.ret);
        f.leave();
        return;
    }
    if (hp == 0) {
        f.leave();
        return;
    }
    const auto get = [&](uint16_t off) { return v.get16(k.block, off); };
    const auto set = [&](uint16_t off, int x) { v.set16(k.block, off, uw(x)); };
    const auto byte = [&](uint16_t off) { return v.get8(k.block, off); };
    const auto set_byte = [&](uint16_t off, int x) { v.set8(k.block, off, static_cast<uint8_t>(x)); };
    const auto rand = [&] { return c.call(k.calls.rand, k.ret); };
    set(b.x, add_w(get(b.x), get(b.vx)));
    set(b.y, add_w(get(b.y), get(b.vy)));
    set_byte(b.tick, byte(b.tick) + 1);

    const int16_t x = sw(get(b.x)), y = sw(get(b.y));
    const int16_t hw = sw(half_w), hh = sw(half_h);
    const uint8_t form = byte(b.form);
    if (form == 0) {
        const int16_t sweep = byte(k.sweep);
        const auto bottom = [&] { return sw(v.get16(k.clip)); };
        const auto turn = [&](int vx, int vy, uint8_t mode) {
            set(b.vx, vx);
            set(b.vy, vy);
            set_byte(b.mode, mode);
        };
        switch (byte(b.mode)) {
            case 0:
                if (y < bottom() - hh / 2) {
                    turn(-10, 0, 1);
                    set_byte(k.sweep, 0);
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
                    set_byte(k.sweep, (sweep + 20) % 100);
                }
                break;
            default:
                break;
        }
        if (byte(b.mode) != 0 && byte(b.tick) % 3 == 0) {
            // The direction turns with the pose: the signed remainder as it is.
            const auto q = static_cast<int16_t>((4 * byte(b.pose) - 82) % 16);
            c.call(k.calls.eshot_fire, k.ret, {uw(q), 2, 2, 40, get(b.x), add_w(get(b.y), half_h), 1});
        }
    } else if (form == 1) {
        switch (byte(b.mode)) {
            case 0:
                if (x < 200) {
                    set_byte(b.mode, 1);
                    set(b.vx, 0);
                    set(b.vy, -8);
                }
                break;
            case 2: {
                if (sw(get(k.mode2_frames)) <= 4) set(k.mode2_frames, sw(get(k.mode2_frames)) + 1);
                const auto speed = [&](uint8_t step) { return rd8(r->DS, static_cast<uint16_t>(k.sweep_speeds + step)); };
                set(b.vx, speed(byte(k.speed_step)) * (byte(k.sweep) == 0 ? 10 : -10));
                if (byte(k.rested) != 0 && byte(k.speed_step) < 5) set(b.vx, sw(shl_w(get(b.vx), 1)));
                if (byte(k.speed_step) == 10) {
                    set_byte(k.sweep, byte(k.sweep) ^ 1);
                    set_byte(k.speed_step, 0);
                    if (byte(k.sweep) != 0) {
                        if (byte(k.rested) == 0) {
                            if (imod(r, rand(), 100, at) + 1 > 60) {
                                set_byte(b.mode, 3);
                                set_byte(b.tick, 0);
                                set_byte(k.rested, 1);
                                set(b.vx, 0);
                            }
                        } else {
                            set(b.vx, speed(8) * 10);
                            set_byte(k.rested, 0);
                        }
                    }
                } else {
                    set_byte(k.speed_step, byte(k.speed_step) + 1);
                }
                if (byte(k.sweep) == 0 && byte(b.tick) % 4 == 1) {
                    static constexpr uint16_t kRingSpeeds[8] = {4, 3, 3, 2, 3, 3, 3, 4};
                    const int16_t first = imod(r, rand(), 2, at);
                    for (uint16_t i = 0; i < 8; ++i) {
                        const int16_t jitter = imod(r, rand(), 11, at);
                        c.call(k.calls.eshot_fire, k.ret,
                               {uw(first + 2 * i), 2, 2, 39, get(b.x), uw(sw(get(b.y)) + jitter - 5), kRingSpeeds[i]});
                    }
                }
                break;
            }
            case 3:
                if (byte(b.tick) == 18) {
                    set_byte(b.mode, 2);
                    set_byte(b.tick, 0);
                }
                break;
            default:
                break;
        }
    }
    contact(v, c, k.calls, k.contact, world, b, k.block, k.frames);
    f.leave();
}

// --- stage 3 ----------------------------------------------------------------------

void boss_begin_phase_stage3(CpuRegs* r, const Stage3BossCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t a = f.arg(0);
    if (a != 0) {
        v.set16(k.block, b.hp, 1000);
        v.set8(k.block, b.pose, 16);
        v.set8(k.phase_stage, PHASE_BOSS);
        v.set8(k.block, b.mode, 0);
        v.set8(k.entry_done_stage, 1);
        v.set16(k.block, b.x, 320);
        const uint16_t draw = c.call(k.calls.rand, k.ret);
        v.set16(k.block, b.y, uw(110 + imod(r, draw, 31, code_addr(k.seg, k.begin))));
        v.set16(k.block, b.vx, uw(-10));
        v.set16(k.block, b.vy, uw(-6));
    } else {
        v.set16(k.block, b.hp, 900);
        v.set8(k.block, b.pose, 21);
        v.set8(k.phase_mid, PHASE_MIDBOSS);
        v.set8(k.block, b.mode, 0);
        v.set8(k.entry_done_mid, 1);
        v.set16(k.block, b.x, 260);
        const uint16_t h = rd16(seg_rel(k.world), add_w(frame_rec(k.frames, 21), 2));
        v.set16(k.block, b.y, add_w(v.get16(k.clip), static_cast<uint16_t>(h >> 1)));
        v.set16(k.block, b.vx, 0);
        v.set16(k.block, b.vy, uw(-10));
    }
    v.set8(k.block, b.form, lo(a));
    v.set8(k.block, b.flash, 0);
    v.set8(k.block, b.tick, 0);
    v.set16(k.block, k.bg_shake, 0);
    v.set16(k.wave_column, add_w(v.get16(k.wave_column), 1));
    f.leave();
}

void boss_update_stage3(CpuRegs* r, const Stage3BossCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    const uint32_t at = code_addr(k.seg, k.update);
    const uint16_t rec = frame_rec(k.frames, v.get8(k.block, b.pose));
    const auto half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
    const auto half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
    const int16_t hp = sw(v.get16(k.block, b.hp));
    if (hp > kAlive) {
        c.call(k.calls.destroy, k.ret);
        f.leave();
        return;
    }
    if (hp == 0) {
        f.leave();
        return;
    }
    const auto get = [&](uint16_t off) { return v.get16(k.block, off); };
    const auto set = [&](uint16_t off, int v16) { v.set16(k.block, off, uw(v16)); };
    const auto rand_mod = [&](int16_t n) { return imod(r, c.call(k.calls.rand, k.ret), n, at); };
    set(b.x, add_w(get(b.x), get(b.vx)));
    set(b.y, add_w(get(b.y), get(b.vy)));
    v.set8(k.block, b.tick, static_cast<uint8_t>(v.get8(k.block, b.tick) + 1));

    const uint8_t form = v.get8(k.block, b.form);
    if (form == 0) {
        const uint8_t mode = v.get8(k.block, b.mode);
        if (mode == 0) {
            if (sw(get(b.y)) < 100) {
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
        if (sw(add_w(get(b.x), half_w)) < 0) {
            set(b.x, 320 - hw);
        } else if (sw(sub_w(get(b.x), half_w)) > 320) {
            set(b.x, -hw);
        }
        if (sw(add_w(get(b.y), half_h)) < 0) {
            set(b.y, 200 + hh);
        } else if (sw(sub_w(get(b.y), half_h)) > 200) {
            set(b.y, -hh);
        }
        if (v.get8(k.block, b.mode) != 0) {
            const uint16_t vx_at = b.vx, vy_at = b.vy;
            c.call(k.calls.dir_to_velocity, k.ret, {v.get8(k.block, k.heading), vx_at, world, vy_at, world});
            const uint8_t speed = v.get8(k.block, k.speed);
            if (speed == 0) rt_fault(r, FAULT_DIVIDE, at, "divide");
            set(b.vx, idiv(r, sw(get(b.vx)), static_cast<int16_t>(30 / speed), at));
            set(b.vy, idiv(r, sw(get(b.vy)), static_cast<int16_t>(40 / speed), at));
            const int16_t roll = static_cast<int16_t>(rand_mod(100) + 1);
            if (roll > 75) {
                const uint16_t dir = v.get8(k.block, b.tick) % 16;
                const uint16_t x = get(b.x), y = get(b.y);
                const auto frame = static_cast<uint16_t>(rand_mod(4) + 17);
                c.call(k.calls.eshot_fire, k.ret, {dir, 2, 1, frame, x, y, 1});
            }
        }
    } else if (form == 1) {
        const uint8_t tick = v.get8(k.block, b.tick);
        if (v.get8(k.block, b.mode) != 0 && tick % 3 == 0) {
            c.call(k.calls.eshot_fire, k.ret,
                   {static_cast<uint16_t>(tick & 0x0F), 2, 2, 17, get(b.x), add_w(get(b.y), half_h), 1});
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
            c.call(k.calls.pal_set, k.ret,
                   {add_w(rd16(ps, k.palette.off), 3), rd16(ps, add_w(k.palette.off, 2)), 1});
        }
        const int16_t left = sw(sub_w(get(b.x), half_w)), right = sw(add_w(get(b.x), half_w));
        const int16_t top = sw(sub_w(get(b.y), half_h)), bottom = sw(add_w(get(b.y), half_h));
        switch (v.get8(k.block, b.mode)) {
            case 0:
                if (top < 0 || left < 0) {
                    set(k.bg_shake, -12);
                    v.set8(k.block, b.mode, 1);
                    set(b.vx, rand_mod(5) - 12);
                    set(b.vy, rand_mod(3) + 4);
                }
                break;
            case 1:
                if (left < 0 || bottom > 200) {
                    v.set8(k.block, b.mode, 2);
                    set(b.vx, rand_mod(6) + 8);
                    set(b.vy, rand_mod(3) + 4);
                }
                break;
            case 2:
                if (bottom > 200 || right > 320) {
                    set(k.bg_shake, 12);
                    v.set8(k.block, b.mode, 3);
                    c.call(k.calls.rand, k.ret);
                    set(b.vx, 10);
                    set(b.vy, rand_mod(3) - 6);
                }
                break;
            case 3:
                if (right > 320 || top < 0) {
                    v.set8(k.block, b.mode, 0);
                    set(b.vx, rand_mod(5) - 12);
                    set(b.vy, rand_mod(3) - 6);
                }
                break;
            default:
                break;
        }
    }
    contact(v, c, k.calls, k.contact, world, b, k.block, k.frames);
    f.leave();
}

// --- stage 4 ----------------------------------------------------------------------

void boss_begin_phase_stage4(CpuRegs* r, const Stage4BossCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const BossPlace& b = k.boss;
    v.set16(k.block, b.hp, 600);
    v.set8(k.block, b.pose, 6);
    v.set8(k.phase, PHASE_BOSS);
    v.set8(k.block, b.mode, 0);
    v.set8(k.vulnerable, 1);
    v.set16(k.block, b.x, 320);
    v.set16(k.block, b.y, v.get16(k.clip));
    v.set16(k.block, b.vx, uw(-10));
    v.set16(k.block, b.vy, uw(-6));
    v.set8(k.block, b.flash, 0);
    v.set8(k.block, b.tick, 0);
    v.set8(k.block, k.aux, 0);
    v.set16(k.progress, add_w(v.get16(k.progress), 1));
    f.leave();
}

void boss_update_stage4(CpuRegs* r, const Stage4BossCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    const uint32_t at = code_addr(k.seg, k.update);
    const uint16_t rec = frame_rec(k.frames, v.get8(k.block, b.pose));
    const auto half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
    const auto half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
    const uint16_t left_x = sub_w(v.get16(k.block, b.x), half_w);
    const int16_t hp = sw(v.get16(k.block, b.hp));
    if (hp > kAlive) {
        c.call(k.calls.destroy, k.ret_destroy);
        f.leave();
        return;
    }
    if (hp == 0) {
        f.leave();
        return;
    }
    const auto get = [&](uint16_t off) { return v.get16(k.block, off); };
    const auto set = [&](uint16_t off, uint16_t x) { v.set16(k.block, off, x); };
    const auto rand_mod = [&](int16_t n) { return imod(r, c.call(k.calls.rand, k.ret), n, at); };
    const RecordRef<PlayerBlock> ship(v.seg(k.contact.ship_word), k.contact.ship);
    const auto aim = [&] {
        const uint16_t dx = sub_w(uw(ship.get(PlayerBlock::ship_x)), get(b.x));
        const uint16_t dy = sub_w(uw(ship.get(PlayerBlock::ship_y)), get(b.y));
        set(k.aim_dir, c.call(k.calls.dir_from_vector, k.ret, {dx, dy}));
    };
    const auto fly_aimed = [&] {
        c.call(k.calls.dir_to_velocity, k.ret, {get(k.aim_dir), b.vx, world, b.vy, world});
        set(b.vx, uw(idiv(r, sw(get(b.vx)), 15, at)));
        set(b.vy, uw(idiv(r, sw(get(b.vy)), 15, at)));
    };
    set(b.x, add_w(get(b.x), get(b.vx)));
    set(b.y, add_w(get(b.y), get(b.vy)));
    v.set8(k.block, b.tick, static_cast<uint8_t>(v.get8(k.block, b.tick) + 1));

    switch (v.get8(k.block, b.mode)) {
        case 0:
            if (sw(add_w(get(b.y), half_h)) < 0 || sw(add_w(get(b.x), half_w)) < 0 ||
                sw(sub_w(get(b.y), half_h)) > 200) {
                set(b.x, add_w(add_w(uw(rand_mod(81)), half_w), 320));
                const auto span = static_cast<int16_t>(2 * half_h + 201);
                set(b.y, sub_w(uw(rand_mod(span)), half_h));
                aim();
                fly_aimed();
                if (rand_mod(100) + 1 > 70) v.set8(k.block, b.mode, 1);
            }
            break;
        case 1:
            if (sw(get(b.x)) < 240) {
                set(b.vy, 0);
                set(b.vx, 0);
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
                    c.call(k.calls.eshot_fire, k.ret,
                           {s[0], 1, 1, s[1], add_w(left_x, 15), sub_w(get(b.y), 5), 2});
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
    contact(v, c, k.calls, k.contact, world, b, k.block, k.frames);
    f.leave();
}

// --- stage 5 ----------------------------------------------------------------------

void boss_update_stage5(CpuRegs* r, const Stage5BossCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const Vars v(r);
    const Caller c(r, k.seg);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    const uint32_t at = code_addr(k.seg, k.update);
    const uint16_t rec = frame_rec(k.frames1, v.get8(k.block, b.pose));
    const auto half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
    const auto half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
    const uint16_t left_x = sub_w(v.get16(k.block, b.x), half_w);
    if (sw(v.get16(k.hp_word, b.hp)) > kAlive) {
        c.call(k.calls.destroy, k.ret);
        f.leave();
        return;
    }
    const auto get = [&](uint16_t off) { return v.get16(k.block, off); };
    const auto set = [&](uint16_t off, int x) { v.set16(k.block, off, uw(x)); };
    const auto byte = [&](uint16_t off) { return v.get8(k.block, off); };
    const auto set_byte = [&](uint16_t off, int x) { v.set8(k.block, off, static_cast<uint8_t>(x)); };
    const auto rand_mod = [&](int16_t n) { return imod(r, c.call(k.calls.rand, k.ret), n, at); };
    const auto shot = [&](uint16_t dir, uint16_t a, uint16_t bb, uint16_t frame, uint16_t x, uint16_t y, uint16_t s) {
        c.call(k.calls.eshot_fire, k.ret, {dir, a, bb, frame, x, y, s});
    };
    const auto hp = [&] { return sw(v.get16(k.hp_word, b.hp)); };
    const auto set_hp = [&](int x) { v.set16(k.hp_word, b.hp, uw(x)); };
    const int16_t hw = sw(half_w), hh = sw(half_h);

    set(b.x, add_w(get(b.x), get(b.vx)));
    set(b.y, add_w(get(b.y), get(b.vy)));
    set_byte(b.tick, byte(b.tick) + 1);
    {
        const int16_t vy = sw(get(b.vy)), y = sw(get(b.y));
        if ((vy < 0 && y < hh) || (vy > 0 && y > 200 - hh)) set(b.vy, -vy);
    }
    const auto x = [&] { return sw(get(b.x)); };
    const auto y = [&] { return sw(get(b.y)); };
    const auto aim = [&] {
        const uint16_t ss = v.seg(k.ship_aim.seg_word);
        const RecordRef<PlayerBlock> ship(ss, k.ship_aim.off);
        const uint16_t dx = sub_w(uw(ship.get(PlayerBlock::ship_x)), get(b.x));
        const uint16_t dy = sub_w(uw(ship.get(PlayerBlock::ship_y)), get(b.y));
        set_byte(k.dir, lo(c.call(k.calls.dir_from_vector, k.ret, {dx, dy})));
    };
    const auto charge = [&] {
        c.call(k.calls.dir_to_velocity, k.ret, {byte(k.dir), b.vx, world, b.vy, world});
        set(b.vx, idiv(r, sw(get(b.vx)), 15, at));
        set(b.vy, idiv(r, sw(get(b.vy)), 15, at));
    };

    switch (byte(b.form)) {
        case 0:
            switch (byte(b.mode)) {
                case 5:
                    if (x() - hw < 150) {
                        set(b.vx, 5);
                        set(b.vy, -1);
                        set_byte(b.mode, 0);
                        v.set8(k.vulnerable_form0, 1);
                    }
                    break;
                case 0:
                    if (x() + hw > sw(v.get16(k.clip_right))) {
                        if (rand_mod(100) + 1 <= 50) {
                            set_byte(b.mode, 1);
                            set(b.vx, -5);
                        } else {
                            set_byte(b.mode, 4);
                            set(b.vx, -16);
                        }
                    }
                    break;
                case 1:
                    if (byte(b.tick) % 7 == 0) {
                        for (uint16_t d : {3, 4, 5}) shot(d, 1, 1, 3, add_w(left_x, 10), uw(y() - 5), 4);
                    }
                    if (x() - hw < 70) {
                        set(b.x, hw + 70);
                        set_byte(b.mode, 2);
                        set(b.vx, 5);
                    }
                    break;
                case 2:
                    if (x() + hw > sw(v.get16(k.clip_right)) + 30) {
                        set(b.x, 349 - hw);
                        set_byte(b.mode, 0);
                        set_byte(b.tick, 0);
                        set(b.vx, 0);
                    }
                    if (byte(b.tick) % 5 <= 1) {
                        set_byte(b.pose, 21);
                        shot(4, 1, 1, 4, add_w(left_x, half_w), uw(y() + hh - 2), 5);
                    }
                    break;
                case 4:
                    if (rand_mod(100) + 1 > 40) set(b.y, y() <= sw(v.get16(k.ship_y)) ? y() + 2 : y() - 2);
                    if (x() < sw(v.get16(k.clip_left))) {
                        set(b.vx, 10);
                        set(b.x, hw);
                        set_byte(b.tick, 0);
                        set_byte(b.mode, 2);
                    }
                    break;
                default:
                    break;
            }
            break;
        case 1:
            switch (byte(b.mode)) {
                case 0:
                    if (y() + hh < 0 || x() + hw < 0 || y() - hh > 200) {
                        set(b.x, rand_mod(81) + hw + 320);
                        set(b.y, rand_mod(static_cast<int16_t>(2 * hh + 201)) - hh);
                        aim();
                        charge();
                        if (rand_mod(100) + 1 > 70) set_byte(b.mode, 1);
                    }
                    break;
                case 1:
                    if (x() < 240) {
                        set(b.vy, 0);
                        set(b.vx, 0);
                        set_byte(b.tick, 0);
                        set_byte(b.mode, 2);
                        aim();
                    }
                    break;
                case 2:
                    if (byte(b.tick) % 3 == 0) {
                        for (uint16_t d : {5, 4, 3}) shot(d, 1, 1, 2, add_w(left_x, 15), uw(y() - 5), 2);
                    }
                    if (byte(b.tick) > 90) {
                        charge();
                        set_byte(b.mode, 0);
                    }
                    break;
                default:
                    break;
            }
            break;
        case 2: {
            // Hover: both pointers name y, which keeps the y component.
            c.call(k.calls.dir_to_velocity, k.ret, {static_cast<uint16_t>(byte(b.tick) % 16), b.y, world, b.y, world});
            const int16_t swing = idiv(r, y(), byte(b.mode) <= 1 ? 10 : 20, at);
            set(b.y, byte(b.base_y) + swing);
            // Attack only while every enemy shot slot is free.
            if (sar_w(c.call(k.eshot_find_free, k.ret), 8) == 32) {
                const uint8_t offset = rd8(r->DS, k.pose_offset);
                if (offset != 0) {
                    set_byte(b.pose, byte(b.pose) - offset);
                    wr8(r->DS, k.pose_offset, 0);
                }
                if (rand_mod(100) + 1 > 60) {
                    for (int dy : {-20, -10, 0}) {
                        const auto speed = static_cast<uint16_t>(rand_mod(5) + 6);
                        shot(4, 5, 1, 6, add_w(left_x, 15), uw(y() + dy), speed);
                    }
                    wr8(r->DS, k.pose_offset, 1);
                    set_byte(b.pose, byte(b.pose) + 1);
                } else if (rand_mod(100) + 1 > 60) {
                    wr8(r->DS, k.pose_offset, 2);
                    set_byte(b.pose, byte(b.pose) + 2);
                    for (int i = 0; i < 8; ++i) {
                        const auto speed = static_cast<uint16_t>(rand_mod(5) + 2);
                        shot(rd8(r->DS, static_cast<uint16_t>(k.volley_dirs + i)), 2, 1, 7, get(b.x),
                             uw(y() + (i - 3) * 10), speed);
                    }
                }
            }
            const uint16_t shape = v.seg(k.shape_block.seg_word);
            switch (byte(b.mode)) {
                case 0:
                    if (x() - hw < 220 && get(b.vx) != 0) {
                        set(b.vy, 0);
                        set(b.vx, 0);
                        for (uint16_t i = 0; i < 8; ++i) c.call(k.enm_spawn, k.ret, {0, i, 0});
                    }
                    if (hp() <= 0) {
                        c.call(k.enm_clear_all, k.ret);
                        set_byte(b.mode, 1);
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

    // The contact: the barrier takes the hit while it has charges, else
    // the ship; the boss scores it only while it can be hurt.
    const RecordRef<PlayerBlock> ship(v.seg(k.ship_word), k.ship);
    const int16_t shield = ship.get(PlayerBlock::shield);
    if (shield > 0 && shield < kAlive && hp() < kAlive) {
        const bool guarded = (ship.get(PlayerBlock::barrier) & 0x7F) != 0;
        const uint16_t bs = v.seg(guarded ? k.shape_block.seg_word : k.plain_block);
        const uint16_t frame = guarded ? 63 : ship.get(PlayerBlock::ship_frame);
        const uint16_t hit = c.call(k.calls.collide, k.ret,
                                    {frame, rd8(bs, b.pose), uw(ship.get(PlayerBlock::ship_x)),
                                     uw(ship.get(PlayerBlock::ship_y)), rd16(bs, b.x), rd16(bs, b.y), k.frames2,
                                     world, k.frames1, world, 1});
        if (hit != 0) {
            if (guarded) {
                ship.set(PlayerBlock::barrier, static_cast<uint8_t>((ship.get(PlayerBlock::barrier) - 1) | 0x80));
            } else {
                c.call(k.calls.ply_hit, k.ret);
            }
            if (v.get8(k.vulnerable) != 0) c.call(k.calls.take_hit, k.ret);
        }
    }
    f.leave();
}

void boss_begin_phase_stage5(CpuRegs* r, const Stage5BeginCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const BossPlace& b = k.boss;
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
        v.set16(k.hp_word, b.hp, uw(p.hp));
        v.set8(k.block, b.pose, p.pose);
        v.set8(k.phase[form], p.phase);
        v.set8(k.block, b.mode, p.sub);
        v.set8(k.vulnerable[form], p.vulnerable);
        // Form 0 starts with its frame's left edge at x 310.
        const uint16_t x = form == 0 ? add_w(static_cast<uint16_t>(v.get16(k.width18) >> 1), 310) : uw(p.x);
        v.set16(k.block, b.x, x);
        v.set16(k.block, b.y, 100);
        v.set16(k.block, b.vx, uw(p.vx));
        v.set16(k.block, b.vy, uw(p.vy));
        if (form == 2) v.set8(k.block, b.base_y, 100);
        if (form == 1) v.set8(k.block, k.dir, 0);
    }
    v.set8(k.block, b.form, lo(form));
    v.set8(k.block, b.flash, 0);
    v.set8(k.block, b.tick, 0);
    v.set16(k.progress, add_w(v.get16(k.progress), 1));
    f.leave();
}

}  // namespace boss
