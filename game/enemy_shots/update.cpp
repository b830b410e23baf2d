// The per-frame movement of the enemy shots and their contacts with the
// ship's barrier, the ship and its pods.
#include <initializer_list>

#include "core/arith.h"
#include "core/frame.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/player_ship/player_block.h"

namespace {

using S = ShotSlot;
using P = PlayerBlock;

constexpr uint8_t kAccelerating = 1;
constexpr int16_t kTopSpeed = 800, kAcceleration = 60;
constexpr int16_t kBarrierCost = 10, kPodCost = 5;
constexpr int16_t kThirdPodDx = -10, kThirdPodDy = 20;

enum Ret : uint8_t {
    kRetClip,
    kRetAbs,
    kRetBarrier,
    kRetBarrierRemove,
    kRetShip,
    kRetDestroy,
    kRetHit,
    kRetHitRemove,
    kRetPod1,
    kRetPod2,
    kRetPod3,
    kRetPodRemove,
};

struct Update {
    CpuRegs* r;
    const EshotCopy& k;
    uint16_t i;

    const S::Layout& l() const { return *k.layout; }
    RecordRef<S> shot() const { return shot_at(seg_rel(k.world), kEnemyShotTable, l(), i); }
    RecordRef<S> state_rec() const {
        r->ES = DataRef(r->DS).get(k.shots_word);
        return shot_at(r->ES, kEnemyShotTable, l(), i);
    }
    int16_t state() const { return state_rec().get(S::state); }
    void set_state(int16_t v) const { state_rec().set(S::state, v); }
    RecordRef<P> ship() const { return RecordRef<P>(far_es(r, k.ship), k.ship.off); }
    int16_t clip(FarVarOf<uint16_t> v) const { return sw(far_get(r, v)); }

    // A call with its argument words (call_far_args).
    void far(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, k.seg, ret, args);
    }
    // Ends the shot: eshot_remove where the stage has strength, else only
    // its state word.
    void remove(Ret ret) const {
        if (k.strength) {
            far({k.seg, k.remove_off}, k.ret_update[ret], {i});
        } else {
            set_state(0);
        }
    }
    // col_rects_overlap(frame_a, frame_b, xa, ya, xb, yb, table_a, table_b, 0).
    bool overlap(uint16_t fa, uint16_t fb, uint16_t xa, uint16_t ya, uint16_t xb, uint16_t yb, uint16_t table_a,
                 uint16_t table_b, Ret ret) const {
        const uint16_t world = seg_rel(k.world);
        far(k.overlap, k.ret_update[ret], {fa, fb, xa, ya, xb, yb, table_a, world, table_b, world, 0});
        return r->AX != 0;
    }
    // A contact costs the shot `cost` of its strength, or the shot.
    void wear(int16_t cost, Ret ret) const {
        if (!k.strength) {
            remove(ret);
        } else if (state() >= cost) {
            set_state(sw(sub_w(uw(state()), uw(cost))));
        } else {
            remove(ret);
        }
    }

    void accelerate() const {
        const RecordRef<S> s = shot();
        if (s.get(l().kind) != kAccelerating) return;
        far(k.abs, k.ret_update[kRetAbs], {uw(s.get(l().vx))});
        if (sw(r->AX) >= kTopSpeed) return;
        const int16_t vx = s.get(l().vx);
        s.set(l().vx, sw(vx < 0 ? sub_w(uw(vx), kAcceleration) : add_w(uw(vx), kAcceleration)));
    }
    void move() const {
        const RecordRef<S> s = shot();
        s.set(l().x100, sw(add_w(uw(s.get(l().x100)), uw(s.get(l().vx)))));
        s.set(l().y100, sw(add_w(uw(s.get(l().y100)), uw(s.get(l().vy)))));
        s.set(l().x, static_cast<int16_t>(s.get(l().x100) / 100));
        s.set(l().y, static_cast<int16_t>(s.get(l().y100) / 100));
    }
    bool outside() const {
        const RecordRef<S> s = shot();
        return s.get(l().x) > clip(k.clip_right) || s.get(l().x) < clip(k.clip_left) ||
               s.get(l().y) > clip(k.clip_bottom) || s.get(l().y) < clip(k.clip_top);
    }

    // The barrier while it has charges, else the ship.
    void barrier_or_ship() const {
        const RecordRef<S> s = shot();
        if ((ship().get(P::barrier) & 0x7F) != 0) {
            if (!overlap(s.get(l().frame), kBarrierFrame, uw(ship().get(P::ship_x)), uw(ship().get(P::ship_y)),
                         uw(s.get(l().x)), uw(s.get(l().y)), k.shot_frames, k.ship_frames, kRetBarrier)) {
                return;
            }
            wear(kBarrierCost, kRetBarrierRemove);
            const RecordRef<P> p = ship();
            p.set(P::barrier, static_cast<uint8_t>(p.get(P::barrier) - 1));
            p.set(P::barrier, static_cast<uint8_t>(p.get(P::barrier) | 0x80));
            return;
        }
        if (!overlap(s.get(l().frame), ship().get(P::ship_frame), uw(ship().get(P::ship_x)), uw(ship().get(P::ship_y)),
                     uw(s.get(l().x)), uw(s.get(l().y)), k.shot_frames, k.ship_frames, kRetShip)) {
            return;
        }
        const int16_t shield = ship().get(P::shield);
        if (shield <= 0 || shield >= kShieldDestroyed) return;
        if (k.strength && state() >= shield) {
            set_state(sw(sub_w(uw(state()), uw(shield))));
            far(k.ply_destroy, k.ret_update[kRetDestroy]);
        } else {
            far(k.ply_hit, k.ret_update[kRetHit]);
            remove(kRetHitRemove);
        }
    }

    // The pods: both of them and a fixed point beside the ship; the first
    // contact counts.
    void pods() const {
        if (ship().get(P::orbiter) == 0) return;
        const Ret tests[3] = {kRetPod1, kRetPod2, kRetPod3};
        for (int n = 0; n < 3; ++n) {
            const RecordRef<P> p = ship();
            const uint16_t sx = uw(p.get(P::ship_x)), sy = uw(p.get(P::ship_y));
            const uint16_t ox = uw(ship().get(P::orbiter_dx)), oy = uw(ship().get(P::orbiter_dy));
            uint16_t xa = add_w(sx, ox), ya = add_w(sy, oy);
            if (n == 1) {
                xa = sub_w(sx, ox);
                ya = sub_w(sy, oy);
            } else if (n == 2) {
                xa = add_w(sx, uw(kThirdPodDx));
                ya = add_w(sy, uw(kThirdPodDy));
            }
            const RecordRef<S> s = shot();
            if (overlap(kPodFrame, s.get(l().frame), xa, ya, uw(s.get(l().x)), uw(s.get(l().y)), k.ship_frames,
                        k.shot_frames, tests[n])) {
                wear(kPodCost, kRetPodRemove);
                return;
            }
        }
    }

    void run() const {
        if (state() == 0) return;
        if (outside()) {
            remove(kRetClip);
            return;
        }
        if (k.strength) accelerate();
        move();
        barrier_or_ship();
        pods();
    }
};

}  // namespace

void eshot_update(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const uint32_t loop_id = code_addr(k.seg, k.update_loop);
    for (uint16_t i = 0; i < kEnemyShots; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        Update{r, k, i}.run();
    }
    f.leave();
}
