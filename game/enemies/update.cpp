// The per-frame step of the enemies of stages 1, 3 and 4: wrecks fall and
// leave, live enemies move and follow their pattern, leave the clip window,
// fire on their age and meet the ship, its barrier and its pods.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/enemies/enemies.h"
#include "game/enemies/slot_step.h"
#include "game/player_ship/player_block.h"

namespace enm {
namespace {

using P = PlayerBlock;

constexpr int16_t kGravityLine = 120;
constexpr int16_t kScreenBottom = 200;
constexpr int16_t kContactDamage = 10;
constexpr int16_t kBarrierKillBelow = 10;
constexpr uint8_t kSweepLow = 1, kSweepHigh = 7;
constexpr uint8_t kDashAt = 30;
constexpr int16_t kSlideTakeOff = -7, kSlideStart = -4;
constexpr int16_t kDriftMax = -5, kDashVx = -12;
constexpr int16_t kHangDrop = 12, kHangReach = 10;
constexpr int16_t kNudge = 4;
constexpr uint16_t kFrameBytes = 11, kFrameHeight = 2;
constexpr uint16_t kNoFactor = 0;

class Step : public SlotStep<UpdCopy> {
public:
    Step(CpuRegs* r, const UpdCopy& u, uint16_t slot) : SlotStep(r, u, slot), slot_(slot) {}

    uint16_t slot() const { return slot_; }

    void call_with_slot(FarAddr to) const { call_with(to, {slot_}); }
    void remove() const { call_with_slot({k_.seg, k_.remove_off}); }
    void destroy() const { call_with_slot({k_.seg, k_.destroyed_off}); }

    int16_t rand_mod(int16_t n) const {
        call(k_.rand);
        return static_cast<int16_t>(sw(r_->AX) % n);
    }
    void velocity_of(uint8_t dir, unsigned shift) const {
        vector_into(dir, rec_.at(L_.vx), rec_.at(L_.vy));
        rec_.set(L_.vx, sw(sar_w(uw(rec_.get(L_.vx)), shift)));
        rec_.set(L_.vy, sw(sar_w(uw(rec_.get(L_.vy)), shift)));
    }
    // aux := the direction from the enemy to the ship; the velocity along it.
    void aim(unsigned shift) const {
        const RecordRef<P> s = ship();
        const uint16_t dx = sub_w(uw(s.get(P::ship_x)), uw(rec_.get(L_.x)));
        const uint16_t dy = sub_w(uw(ship().get(P::ship_y)), uw(rec_.get(L_.y)));
        call_with(k_.dir_from_vector, {dx, dy});
        rec_.set(EnemySlot::aux, lo(r_->AX));
        velocity_of(rec_.get(EnemySlot::aux), shift);
    }
    uint8_t frame() const { return rec_.get(L_.frame); }

private:
    uint16_t slot_;
};

void move(const Step& s) {
    s.rec().add(s.L().x, s.rec().get(s.L().vx));
    s.rec().add(s.L().y, s.rec().get(s.L().vy));
}

void wreck(const Step& s, const UpdCopy& u, CpuRegs* r) {
    move(s);
    const RecordRef<EnemySlot>& rec = s.rec();
    if (rec.get(s.L().vy) != kWreckVyMax) rec.add(s.L().vy, 1);
    const int16_t limit = u.wreck_at_clip_bottom ? far_get(r, u.wreck_bottom) : kWreckBottom;
    if (rec.get(s.L().y) > limit) s.remove();
}

// The sweep of patterns 3 and 4: the heading swings between 1 and 7.
void sweep(const Step& s) {
    const RecordRef<EnemySlot>& rec = s.rec();
    if (rec.get(EnemySlot::aux) != 0) {
        if (rec.get(EnemySlot::state) == kSweepHigh) {
            rec.set(EnemySlot::aux, 0);
        } else {
            rec.add(EnemySlot::state, 1);
        }
    } else {
        if (rec.get(EnemySlot::state) == kSweepLow) {
            rec.set(EnemySlot::aux, 1);
        } else {
            rec.add(EnemySlot::state, static_cast<uint8_t>(0xFF));
        }
    }
    s.velocity_of(rec.get(EnemySlot::state), 5);
}

// The slide of a landed hopper; at -7 it jumps again.
void slide(const Step& s) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    if (rec.get(L.vx) == kSlideTakeOff) {
        rec.set(EnemySlot::state, 1);
        rec.set(L.vx, -1);
        rec.set(L.vy, static_cast<int16_t>(s.rand_mod(8) - 15));
    }
    rec.add(L.vx, -1);
}

void land(const Step& s) {
    s.rec().set(s.L().vx, kSlideStart);
    s.rec().set(s.L().vy, 0);
    s.rec().set(EnemySlot::state, 2);
}

// Pulled down above `line`: the vertical speed grows by one.
void pull(const Step& s, int16_t line) {
    if (s.rec().get(s.L().y) < line) s.rec().add(s.L().vy, 1);
}

// A falling hopper: pulled down above `line`, lands when y reaches `ground`.
void fall(const Step& s, int16_t line, int16_t ground) {
    pull(s, line);
    if (s.rec().get(s.L().y) >= ground) land(s);
}

// A hopper by its `state`: 1 rising (`rise`, the stage's own), 2 sliding
// along the ground, 0 falling: pulled down above `line` until y reaches
// `ground`.
template <class Rise>
void hop(const Step& s, int16_t line, int16_t ground, const Rise& rise) {
    switch (s.rec().get(EnemySlot::state)) {
        case 1:
            rise();
            break;
        case 2:
            slide(s);
            break;
        case 0:
            fall(s, line, ground);
            break;
        default:
            break;
    }
}

// Stage 1's hopper: pulled down above line 120, lands when its lower edge
// reaches the screen bottom, fires nothing.
void hop_stage1(const Step& s, int16_t hh) {
    hop(s, kGravityLine, sw(sub_w(uw(kScreenBottom), uw(hh))), [&s] {
        if (s.rec().get(s.L().vy) == 0) s.rec().set(EnemySlot::state, 0);
        pull(s, kGravityLine);
    });
}

// The hopper of stages 3 and 4: pulled down above its line (aux), fires
// one shot at the top of each hop, lands on the clip bottom.
void hop_with_shot(const Step& s, const UpdCopy& u, CpuRegs* r, int16_t hh) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const int16_t line = rec.get(EnemySlot::aux);
    hop(s, line, far_get(r, u.land_bottom), [&] {
        pull(s, line);
        if (rec.get(L.vy) == 0) {
            rec.set(EnemySlot::state, 0);
            const int16_t y = sw(add_w(sub_w(uw(rec.get(L.y)), uw(hh)), 11));
            s.call_with(u.eshot_fire, {4, 2, 2, u.hop_shot_frame, uw(rec.get(L.x)), uw(y), 4});
        }
    });
}

// Stage 2's chain link below the boss: hangs while the boss holds the
// chain, swings once released, stops when told.
void chain_link(const Step& s, const UpdCopy& u, CpuRegs* r, int16_t hh) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const ChainPlaces& c = u.chain;
    auto boss = [&] { return Segment(far_es(r, c.boss)); };
    constexpr uint8_t kFrameSinking = 7, kFrameA = 4, kFrameB = 5;
    constexpr int16_t kReleaseAbove = 70;
    constexpr uint8_t kSwingMiddle = 5, kSwingLast = 10;

    if (sw(boss().rd16(c.hp)) > EnemySlot::kWreck) {
        rec.set(L.frame, kFrameSinking);
    } else {
        rec.set(L.frame, rec.get(L.age) % 3 == 1 ? kFrameA : kFrameB);
    }
    const uint8_t mode = boss().rd8(c.mode);
    if (mode == 0 || mode == 1) {
        rec.set(L.x, sw(boss().rd16(c.x)));
        const uint16_t spacing = mul_lo(uw(hh / 2), 3);
        rec.set(L.y, sw(add_w(boss().rd16(c.y), mul_lo(rec.get(EnemySlot::state), spacing))));
        if (boss().rd8(c.mode) == 1 && sw(boss().rd16(c.y)) < kReleaseAbove) {
            if (rec.get(EnemySlot::state) == 1) {
                boss().wr8(c.mode, 2);
                boss().wr8(c.released, 0);
                boss().wr8(c.speed_step, 5);
                boss().wr16(c.vy, 0);
                boss().wr16(c.vx, 0);
            }
            rec.set(EnemySlot::aux, 0);
            rec.set(L.tick, kSwingMiddle);
            rec.set(L.vy, 0);
            rec.set(L.vx, 0);
            boss().wr16(c.counter, 0);
        }
    } else if (mode == 2) {
        const int16_t f = static_cast<int16_t>((4 - rec.get(EnemySlot::state)) * 3);
        const int16_t counter = sw(boss().rd16(c.counter));
        if (rec.get(EnemySlot::state) < counter || counter > 4) {
            const uint8_t tick = rec.get(L.tick);
            const uint16_t speed = Segment(far_es(r, c.swing)).rd8(add_w(c.swing.off, tick));
            uint16_t vx = mul_lo(speed, uw(rec.get(EnemySlot::aux) == 0 ? f : -f));
            if (boss().rd8(c.fast) != 0 && tick < kSwingMiddle) vx = shl_w(vx, 1);
            rec.set(L.vx, sw(vx));
            if (tick == kSwingLast) {
                rec.set(EnemySlot::aux, static_cast<uint8_t>(rec.get(EnemySlot::aux) ^ 1));
                rec.set(L.tick, 0);
            } else {
                rec.set(L.tick, static_cast<uint8_t>(tick + 1));
            }
        } else {
            rec.set(L.vy, 0);
            rec.set(L.vx, 0);
        }
    } else if (mode == 3) {
        rec.set(L.vy, 0);
        rec.set(L.vx, 0);
    }
}

void body(const Step& s, const UpdCopy& u, CpuRegs* r, uint16_t p, int16_t hh) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const bool stage1 = u.bodies == UpdBodies::kStage1;
    switch (p) {
        case 1:  // rise, turn at the top, fall back
            if (rec.get(EnemySlot::state) == 1 && rec.get(L.vy) == 0) rec.set(EnemySlot::state, 0);
            pull(s, kGravityLine);
            break;
        case 2:  // rise drifting left, then dash left at the ship's old height
            if (rec.get(L.vx) > kDriftMax) rec.add(L.vx, -1);
            if (rec.get(L.y) < rec.get(EnemySlot::aux)) {
                rec.set(L.vx, kDashVx);
                rec.set(L.vy, 0);
            }
            break;
        case 3:
        case 4:
            sweep(s);
            break;
        case 5:
            if (stage1) {
                hop_stage1(s, hh);
            } else {
                hop_with_shot(s, u, r, hh);
            }
            break;
        case 7:  // wait, then dash at the ship
            if (rec.get(EnemySlot::state) == kDashAt) s.aim(5);
            rec.add(EnemySlot::state, 1);
            break;
        case 8:
            if (stage1 || u.bodies == UpdBodies::kStage2) {  // re-aim at random, three times in ten
                const int16_t roll = static_cast<int16_t>(s.rand_mod(100) + 1);
                if (roll > 70) {
                    s.aim(6);
                    rec.set(EnemySlot::state, 0);
                }
                rec.add(EnemySlot::state, 1);
            } else {  // hang at the top until the ship passes below
                if (rec.get(L.vy) == 0) {
                    rec.set(L.y, static_cast<int16_t>(hh + rec.get(L.age) % 3));
                }
                if (rec.get(L.x) < sw(add_w(uw(s.ship().get(P::ship_x)), kHangReach))) rec.set(L.vy, kHangDrop);
            }
            break;
        case 9: {
            if (u.bodies == UpdBodies::kStage2) {
                chain_link(s, u, r, hh);
                break;
            }
            // Follows the up and down keys.
            const uint16_t input = far_get(r, u.input);
            if (input & INPUT_UP) rec.add(L.y, kNudge);
            if (far_get(r, u.input) & INPUT_DOWN) rec.add(L.y, static_cast<int16_t>(-kNudge));
            break;
        }
        default:
            break;
    }
}

bool inside(const Step& s, const UpdCopy& u, CpuRegs* r, uint16_t hw, uint16_t hh) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const uint16_t x = uw(rec.get(s.L().x)), y = uw(rec.get(s.L().y));
    return sw(add_w(x, hw)) >= far_get(r, u.clip_left) && sw(sub_w(x, hw)) <= far_get(r, u.clip_right) &&
           sw(add_w(y, hh)) >= far_get(r, u.clip_top) && sw(sub_w(y, hh)) <= far_get(r, u.clip_bottom);
}

void fire(const Step& s, const UpdCopy& u, CpuRegs* r) {
    const uint8_t type = s.rec().get(s.L().type);
    for (const uint8_t quiet : u.quiet) {
        if (type == quiet) return;
    }
    const uint16_t period = mul_lo(10, far_get(r, u.lives));
    // A factor of 0 from the state file would divide by zero: no shot.
    if (period == kNoFactor) return;
    if (sw(s.rec().get(s.L().age)) % sw(period) == 10) s.call_with_slot(u.eshot_fire_aimed);
}

void contacts(const Step& s, const UpdCopy& u) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const uint16_t enemies = u.base->frames;
    const uint8_t barrier = s.ship().get(P::barrier);
    if ((barrier & kBarrierCharges) != 0) {
        const RecordRef<P> ship = s.ship();
        if (s.overlap(s.frame(), kBarrierFrame, ship.get(P::ship_x), s.ship().get(P::ship_y), rec.get(L.x),
                      rec.get(L.y), enemies, u.ship_frames)) {
            if (!u.barrier_spares_strong || s.hp() < kBarrierKillBelow) s.destroy();
            s.ship().add(P::barrier, static_cast<uint8_t>(0xFF));
            s.ship().set(P::barrier, static_cast<uint8_t>(s.ship().get(P::barrier) | kBarrierTouched));
        }
    } else {
        const uint8_t ship_frame = s.ship().get(P::ship_frame);
        const bool hit = s.overlap(ship_frame, s.frame(), s.ship().get(P::ship_x), s.ship().get(P::ship_y),
                                   rec.get(L.x), rec.get(L.y), u.ship_frames, enemies);
        const int16_t shield = s.ship().get(P::shield);
        const bool harmless = u.has_harmless && rec.get(L.type) == u.harmless;
        if (hit && shield > 0 && shield < EnemySlot::kWreck && !harmless) {
            if (s.hp() <= kContactDamage) {
                s.destroy();
            } else {
                s.set_hp(static_cast<int16_t>(s.hp() - kContactDamage));
                rec.set(L.hit_flash, u.hull_flash);
            }
            s.call(u.ply_hit);
        }
    }

    if (s.ship().get(P::orbiter) == 0) return;
    if (s.hp() >= EnemySlot::kWreck) return;
    const RecordRef<P> ship = s.ship();
    const int16_t sx = ship.get(P::ship_x), sy = ship.get(P::ship_y);
    const int16_t dx = ship.get(P::orbiter_dx), dy = ship.get(P::orbiter_dy);
    bool hit = s.overlap(kPodFrame, s.frame(), sw(add_w(uw(sx), uw(dx))), sw(add_w(uw(sy), uw(dy))), rec.get(L.x),
                         rec.get(L.y), u.ship_frames, enemies);
    if (!hit) {
        hit = s.overlap(kPodFrame, s.frame(), sw(sub_w(uw(sx), uw(dx))), sw(sub_w(uw(sy), uw(dy))), rec.get(L.x),
                        rec.get(L.y), u.ship_frames, enemies);
    }
    if (!hit) return;
    if (s.hp() <= kContactDamage) {
        s.destroy();
    } else {
        s.set_hp(static_cast<int16_t>(s.hp() - kContactDamage));
    }
}

void live(const Step& s, const UpdCopy& u, CpuRegs* r) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const uint16_t frame_at = add_w(u.base->frames, mul_lo(s.frame(), kFrameBytes));
    const uint16_t hw = far_get(r, FarVarOf<uint16_t>{u.frames_word, frame_at}) / 2;
    const uint16_t hh = shr_w(Segment(seg_rel(u.base->world)).rd16(add_w(frame_at, kFrameHeight)), 1);

    if (!u.body_before_move) move(s);
    const uint16_t p = rec.get(L.pattern) & 0x1F;
    rec.add(L.age, 1);
    if ((u.bodies_mask >> p) & 1) {
        loop_poll(r, code_addr(u.base->seg, u.entry));
        body(s, u, r, p, sw(hh));
    }
    if (u.body_before_move) move(s);

    const bool stays = u.harmless_stays && rec.get(L.type) == u.harmless;
    if (!stays && !inside(s, u, r, hw, hh)) {
        s.set_hp(0);
        return;
    }
    const int16_t hp = s.hp();
    if (hp <= 0 || hp >= EnemySlot::kWreck) return;
    fire(s, u, r);
    contacts(s, u);
}

}  // namespace

void enm_update_all(CpuRegs* r, const UpdCopy& u) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    for (r->SI = 0; r->SI < 16; r->SI = add_w(r->SI, 1)) {
        loop_poll(r, code_addr(u.base->seg, u.entry));
        const Step s(r, u, r->SI);
        const int16_t hp = s.hp();
        if (hp == EnemySlot::kWreck) {
            wreck(s, u, r);
        } else if (hp > 0) {
            live(s, u, r);
        }
    }
    f.leave();
}

}  // namespace enm
