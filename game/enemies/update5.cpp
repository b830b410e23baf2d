// The per-frame step of stage 5's enemies: the boss's satellites circle
// along with it, the hovering enemies bob on their line and fire when the
// boss gives its signal; wrecks fall; contacts only hit the ship.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/enemies/enemies.h"
#include "game/enemies/slot_step.h"
#include "game/player_ship/player_block.h"

namespace enm {
namespace {

using P = PlayerBlock;

constexpr int16_t kCircleDivisor = 16, kBobDivisor = 20;
constexpr uint8_t kFanShots = 8;

class Step5 : public SlotStep<Upd5Copy> {
public:
    using SlotStep::SlotStep;

    void free_slot() const { set_hp(0); }
    void fire(uint16_t dir, uint16_t strength, uint16_t kind, uint16_t frame, int16_t x, int16_t y,
              uint16_t speed) const {
        call_with(u_.eshot_fire, {dir, strength, kind, frame, uw(x), uw(y), speed});
    }
    uint16_t rand_value() const {
        call(k_.rand);
        return r_->AX;
    }
};

void circle(const Step5& s, const Upd5Copy& u, CpuRegs* r) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    rec.set(EnemySlot::state, static_cast<uint8_t>((rec.get(EnemySlot::state) + 1) & 0x0F));
    s.vector_into(rec.get(EnemySlot::state), rec.at(L.vx), rec.at(L.vy));
    rec.set(L.vx, static_cast<int16_t>(rec.get(L.vx) / kCircleDivisor));
    rec.set(L.vy, static_cast<int16_t>(rec.get(L.vy) / kCircleDivisor));
    const Segment boss(far_es(r, u.boss));
    rec.add(L.vx, static_cast<int16_t>(boss.rd16(u.boss_vx)));
    rec.add(L.vy, static_cast<int16_t>(Segment(far_es(r, u.boss)).rd16(u.boss_vy)));
}

void hover(const Step5& s, const Upd5Copy& u, CpuRegs* r) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    // Both pointers name y: it ends with the bob direction's y component.
    s.vector_into(rec.get(L.age) % 16, rec.at(L.y), rec.at(L.y));
    rec.set(L.y, static_cast<int16_t>(rec.get(L.y) / kBobDivisor + rec.get(EnemySlot::aux)));

    const uint8_t signal = far_get(r, u.fire_signal);
    if (rec.get(L.seen_signal) == signal) return;
    if (signal == 1) {
        uint16_t v = s.rand_value();
        s.fire(4, 5, 1, 6, rec.get(L.x), static_cast<int16_t>(rec.get(L.y) - 10), static_cast<uint16_t>(sw(v) % 4 + 4));
        v = s.rand_value();
        s.fire(4, 5, 1, 6, rec.get(L.x), rec.get(L.y), static_cast<uint16_t>(sw(v) % 4 + 4));
    } else if (signal == 2) {
        for (r->DI = 0; r->DI < kFanShots; r->DI = add_w(r->DI, 1)) {
            loop_poll(r, code_addr(u.base->seg, u.entry));
            const uint16_t v = s.rand_value();
            const uint8_t dir = far_get(r, FarVarOf<uint8_t>{u.fan_dirs.seg_word, add_w(u.fan_dirs.off, r->DI)});
            const int16_t y = sw(add_w(uw(rec.get(L.y)), mul_lo(sub_w(r->DI, 3), 10)));
            s.fire(dir, 2, 1, 7, rec.get(L.x), y, static_cast<uint16_t>(sw(v) % 5 + 2));
        }
    }
    rec.set(L.seen_signal, far_get(r, u.fire_signal));
    rec.set(L.frame, Segment(far_es(r, u.boss)).rd8(u.boss_pose));
}

void contact(const Step5& s, const Upd5Copy& u) {
    const RecordRef<EnemySlot>& rec = s.rec();
    const EnemySlot::Layout& L = s.L();
    const uint16_t enemies = u.base->frames;
    if ((s.ship().get(P::barrier) & kBarrierCharges) != 0) {
        if (s.overlap(rec.get(L.frame), kBarrierFrame, s.ship().get(P::ship_x), s.ship().get(P::ship_y), rec.get(L.x),
                      rec.get(L.y), enemies, u.ship_frames)) {
            s.ship().add(P::barrier, static_cast<uint8_t>(0xFF));
            s.ship().set(P::barrier, static_cast<uint8_t>(s.ship().get(P::barrier) | kBarrierTouched));
        }
    } else {
        const bool hit = s.overlap(s.ship().get(P::ship_frame), rec.get(L.frame), s.ship().get(P::ship_x),
                                   s.ship().get(P::ship_y), rec.get(L.x), rec.get(L.y), u.ship_frames, enemies);
        const int16_t shield = s.ship().get(P::shield);
        if (hit && shield > 0 && shield < EnemySlot::kWreck) s.call(u.ply_hit);
    }
}

}  // namespace

void enm_update_stage5(CpuRegs* r, const Upd5Copy& u) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint32_t site = code_addr(u.base->seg, u.entry);
    for (r->SI = 0; r->SI < 16; r->SI = add_w(r->SI, 1)) {
        loop_poll(r, site);
        const Step5 s(r, u, r->SI);
        const RecordRef<EnemySlot>& rec = s.rec();
        const EnemySlot::Layout& L = s.L();
        rec.add(L.x, rec.get(L.vx));
        rec.add(L.y, rec.get(L.vy));

        const int16_t hp = s.hp();
        if (hp == EnemySlot::kWreck) {
            if (rec.get(L.vy) != kWreckVyMax) rec.add(L.vy, 1);
            if (rec.get(L.y) > kWreckBottom) s.free_slot();
            continue;
        }
        if (hp <= 0) continue;
        const uint16_t m = rec.get(L.pattern) & 0x1F;
        rec.add(L.age, 1);
        if (m == 0) {
            loop_poll(r, site);
            circle(s, u, r);
        } else if (m == 1) {
            loop_poll(r, site);
            hover(s, u, r);
        }
        const int16_t now = s.hp();
        if (now > 0 && now < EnemySlot::kWreck) contact(s, u);
    }
    f.leave();
}

}  // namespace enm
