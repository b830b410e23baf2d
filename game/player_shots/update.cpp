// The per-frame player-shot update: the main shots (moved in whole pixels)
// and then the special shots (moved in hundredths, with the per-kind steps
// of homing, burst and spin), their hits on the enemies, the enemy shots
// and the boss, and their end at the clip window.
#include <initializer_list>

#include "core/arith.h"
#include "core/frame.h"
#include "game/player_shots/player_shots.h"
#include "game/stage_loop/stage_phase.h"

namespace {

using S = ShotSlot;
using E = EnemySlot;
using W = Field<DataGroup, uint16_t>;
using Pass = PshotCopy::Pass;

constexpr int16_t kRetire = 1200, kSpent = 1201;
constexpr uint8_t kImpactFrame = 20;
constexpr uint8_t kImmuneMark = 68;
constexpr uint8_t kHoming = 25, kShell = 27, kSpin = 28;
constexpr int16_t kNoTarget = 100, kNoSpin = 17;
constexpr int16_t kHomingAge = 8, kFuse = 12, kSpinSteps = 6;
constexpr int16_t kSpecialDamage = 5, kBossSpecialDamage = 2;
constexpr uint8_t kFirstSteerFrame = 45;
constexpr uint16_t kFrameBytes = 11;
constexpr uint16_t kClipLeft = 0x14, kClipRight = 0x16, kClipTop = 0x18, kClipBottom = 0x1A;

struct Update {
    CpuRegs* r;
    const PshotCopy& k;
    const Pass& p;
    uint16_t start;  // the table of this pass
    uint16_t i;

    const S::Layout& l() const { return *k.layout; }
    uint16_t world() const { return seg_rel(k.world); }
    uint16_t es(W w) const {
        r->ES = DataRef(r->DS).get(w);
        return r->ES;
    }
    RecordRef<S> shot() const { return shot_at(world(), start, l(), i); }
    int16_t state() const { return shot_at(es(p.state_word), start, l(), i).get(S::state); }
    void set_state(int16_t v) const { shot_at(es(p.state_word), start, l(), i).set(S::state, v); }
    bool live() const {
        const int16_t s = state();
        return s < kRetire && s > 0;
    }
    void spend() const {
        set_state(kSpent);
        shot().set(l().frame, kImpactFrame);
    }

    RecordRef<E> enemy(uint16_t j) const { return enemy_at(world(), k.enemies, *k.enemy_layout, j); }
    int16_t enemy_state(uint16_t j) const {
        return enemy_at(es(p.enemy_word), k.enemies, *k.enemy_layout, j).get(E::hp);
    }
    void set_enemy_state(uint16_t j, int16_t v) const {
        enemy_at(es(p.enemy_word), k.enemies, *k.enemy_layout, j).set(E::hp, v);
    }
    void sound() const { wr8(es(p.sfx_word), k.sfx_slot1, 0); }
    int16_t clip(W w, uint16_t off) const { return sw(rd16(es(w), off)); }

    // Calls with their argument words (call_far_args), elsewhere and into
    // this module.
    void far(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, k.seg, ret, args);
    }
    void near_module(uint16_t off, uint16_t ret, std::initializer_list<uint16_t> args) const {
        far({k.seg, off}, ret, args);
    }
    bool overlap(uint16_t frame_b, int16_t xb, int16_t yb, uint16_t precise, uint16_t ret) const {
        const RecordRef<S> s = shot();
        const uint16_t w = world();
        far(k.overlap, ret,
            {uint16_t{s.get(l().frame)}, frame_b, uw(s.get(l().x)), uw(s.get(l().y)), uw(xb), uw(yb), k.shot_frames, w,
             k.enemy_frames, w, precise});
        return r->AX != 0;
    }
    // An enemy that a hit has taken to 0 or below is destroyed; one left at
    // exactly 0 is handed over as one taken below it, so that the destroy
    // routine (which passes over free records) still scores and wrecks it.
    void destroy(uint16_t j, uint16_t ret) const {
        if (enemy_state(j) == 0) set_enemy_state(j, -1);
        r->DI = j;
        far(k.destroyed, ret, {j});
    }
    uint16_t boss_hp_seg() const { return es(p.boss_hp_word.off != 0 ? p.boss_hp_word : p.boss_word); }
    int16_t boss_hp() const { return sw(rd16(boss_hp_seg(), k.boss_hp)); }
    void hurt_boss(int16_t damage) const {
        const uint16_t b = boss_hp_seg();
        wr16(b, k.boss_hp, sub_w(rd16(b, k.boss_hp), uw(damage)));
    }
    bool boss_enabled() const { return k.boss_enable == 0 || rd8(es(p.enable_word), k.boss_enable) != 0; }
    bool above_boss() const { return shot().get(l().y) < sw(rd16(es(p.boss_word), k.boss_y)); }
    bool hittable(uint16_t j) const {
        if (k.boss_takes_enemy_hits) {
            const int16_t hp = boss_hp();
            return hp != 0 && hp < kRetire;
        }
        const int16_t e = enemy_state(j);
        return e != 0 && e < kRetire;
    }

    void main_hit(uint16_t j) const {
        if (k.boss_takes_enemy_hits) {
            sound();
            hurt_boss(state());
            enemy(j).set(k.enemy_layout->hit_flash, k.hit_flash);
            spend();
            return;
        }
        if (k.piercing) {
            const int16_t power = state(), hp = enemy_state(j);
            if (power < hp) {
                if (enemy(j).get(k.enemy_layout->type) != k.armoured_kind) {
                    set_enemy_state(j, sw(sub_w(uw(hp), uw(power))));
                    enemy(j).set(k.enemy_layout->hit_flash, k.hit_flash);
                }
                spend();
                return;
            }
            set_state(sw(sub_w(uw(power), uw(hp))));
            r->DI = j;
            far(k.destroyed, p.ret_destroy, {j});
            if (state() == 0) spend();
            return;
        }
        if (k.sound) sound();
        set_enemy_state(j, sw(sub_w(uw(enemy_state(j)), uw(state()))));
        if (enemy_state(j) <= 0) destroy(j, p.ret_destroy);
        enemy(j).set(k.enemy_layout->hit_flash, 1);
        spend();
    }
    void special_hit(uint16_t j) const {
        if (k.boss_takes_enemy_hits) {
            hurt_boss(kBossSpecialDamage);
            enemy(j).set(k.enemy_layout->hit_flash, k.hit_flash);
            if (above_boss() && boss_enabled()) far(k.boss_hit, p.ret_boss_hit);
            sound();
            spend();
            return;
        }
        const uint8_t kind = shot().get(l().kind);
        if (kind == kShell || kind == kSpin) {
            destroy(j, p.ret_destroy);
            if (k.piercing) {
                near_module(k.kind27_off, k.ret_burst_hit, {i});
            }
            return;
        }
        if (k.piercing) {
            const int16_t hp = enemy_state(j);
            if (hp > kSpecialDamage) {
                if (enemy(j).get(k.enemy_layout->type) != k.armoured_kind) {
                    set_enemy_state(j, sw(sub_w(uw(hp), kSpecialDamage)));
                    enemy(j).set(k.enemy_layout->hit_flash, k.hit_flash);
                }
                spend();
                return;
            }
            set_state(sw(sub_w(uw(state()), uw(hp))));
            if (state() <= 0) spend();
            r->DI = j;
            far(k.destroyed, p.ret_destroy_spent, {j});
            return;
        }
        set_enemy_state(j, sw(sub_w(uw(enemy_state(j)), kSpecialDamage)));
        enemy(j).set(k.enemy_layout->hit_flash, 1);
        if (enemy_state(j) > 0) {
            if (k.sound) sound();
        } else {
            destroy(j, p.ret_destroy_spent);
        }
        spend();
    }
    void enemies(bool special) const {
        for (uint16_t j = 0; j < 16; ++j) {
            if (j != 0) loop_poll(r, p.poll_enemy);
            if (!live() || !hittable(j)) continue;
            const RecordRef<E> e = enemy(j);
            if (!overlap(e.get(k.enemy_layout->frame), e.get(k.enemy_layout->x), e.get(k.enemy_layout->y), 1,
                         p.ret_enemy_test)) {
                continue;
            }
            if ((special ? k.special_immune_mark : k.main_immune_mark) && e.get(E::aux) == kImmuneMark) continue;
            if (special) {
                special_hit(j);
            } else {
                main_hit(j);
            }
        }
    }
    // Damage comes only from above the boss's centre line (where the stage
    // says so); any contact while it can be hit spends the shot.
    void boss(int16_t damage) const {
        const uint8_t phase = rd8(es(p.phase_word), k.phase);
        if (phase != PHASE_BOSS && phase != PHASE_MIDBOSS) return;
        if (!live()) return;
        const uint16_t b = es(p.boss_word);
        if (!overlap(rd8(b, k.boss_frame), sw(rd16(b, k.boss_x)), sw(rd16(b, k.boss_y)), 1, p.ret_boss_test)) return;
        if (!k.boss_enable_spends && !boss_enabled()) return;
        if (boss_hp() >= kRetire) return;
        if ((!k.boss_from_above || above_boss()) && boss_enabled()) {
            hurt_boss(damage);
            far(k.boss_hit, p.ret_boss_hit);
        }
        spend();
    }
    // The record's rectangle, from the half sizes taken before any hit,
    // still meets the clip window (edges included).
    void clip_test(uint16_t hw, uint16_t hh) const {
        const RecordRef<S> s = shot();
        const uint16_t x = uw(s.get(l().x)), y = uw(s.get(l().y));
        if (sw(add_w(x, hw)) >= clip(p.clip_left, kClipLeft) && sw(sub_w(x, hw)) <= clip(p.clip_right, kClipRight) &&
            sw(add_w(y, hh)) >= clip(p.clip_top, kClipTop) && sw(sub_w(y, hh)) <= clip(p.clip_bottom, kClipBottom)) {
            return;
        }
        set_state(0);
    }

    // Countdown and retirement; true when the record is live after them.
    bool age() const {
        const int16_t s = state();
        if (s > kRetire) {
            set_state(static_cast<int16_t>(s - 1));
            return false;
        }
        if (s == kRetire) set_state(0);
        return state() != 0;
    }
    void half_sizes(uint16_t& hw, uint16_t& hh) const {
        const auto entry = static_cast<uint16_t>(k.shot_frames + kFrameBytes * shot().get(l().frame));
        hw = shr_w(rd16(es(p.width_word), entry), 1);
        hh = shr_w(rd16(world(), static_cast<uint16_t>(entry + 2)), 1);
    }

    // The start of a live record's frame: the countdown and retirement,
    // then the half sizes (taken before any hit) and the place `px`, `py`
    // moved on by the speed. False where the record is not live.
    bool advance(S::s16 px, S::s16 py, uint16_t& hw, uint16_t& hh) const {
        if (!age()) return false;
        half_sizes(hw, hh);
        const RecordRef<S> s = shot();
        s.set(px, sw(add_w(uw(s.get(px)), uw(s.get(l().vx)))));
        s.set(py, sw(add_w(uw(s.get(py)), uw(s.get(l().vy)))));
        return true;
    }

    void main_shot() const {
        uint16_t hw = 0, hh = 0;
        if (!advance(l().x, l().y, hw, hh)) return;
        enemies(false);
        boss(k.boss_main_damage != 0 ? k.boss_main_damage : sw(sar_w(uw(state()), 1)));  // half the shot's power
        clip_test(hw, hh);
    }

    uint16_t heading(int16_t dx, int16_t dy, uint16_t ret) const {
        near_module(k.from_vector_off, ret, {uw(dx), uw(dy)});
        return r->AX;
    }
    void velocity(uint16_t d, uint16_t ret, unsigned shift) const {
        const RecordRef<S> s = shot();
        near_module(k.to_velocity_off, ret, {d, s.at(l().vx), world(), s.at(l().vy), world()});
        s.set(l().vx, sw(shl_w(uw(s.get(l().vx)), shift)));
        s.set(l().vy, sw(shl_w(uw(s.get(l().vy)), shift)));
    }
    void homing() const {
        set_state(static_cast<int16_t>(state() + 1));
        const RecordRef<S> s = shot();
        if (s.get(S::target) == kNoTarget || state() <= kHomingAge) return;
        auto cur = sw(heading(static_cast<int16_t>(s.get(l().vx) / 100), static_cast<int16_t>(s.get(l().vy) / 100),
                              k.ret_heading));
        const RecordRef<E> e = enemy(uw(s.get(S::target)));
        const auto want = sw(heading(sw(sub_w(uw(e.get(k.enemy_layout->x)), uw(s.get(l().x)))),
                                     sw(sub_w(uw(e.get(k.enemy_layout->y)), uw(s.get(l().y)))), k.ret_wanted));
        if (cur < want) {
            ++cur;
        } else if (cur > want) {
            --cur;
        }
        s.set(l().frame, static_cast<uint8_t>(kFirstSteerFrame + 2 * (cur / 4) + (cur % 4 != 0 ? 1 : 0)));
        velocity(uw(cur), k.ret_velocity25, 2);
    }
    void fuse() const {
        const RecordRef<S> s = shot();
        if (s.get(S::target) == 0) return;
        s.set(S::target, static_cast<int16_t>(s.get(S::target) + 1));
        if (s.get(S::target) > kFuse) {
            near_module(k.kind27_off, k.ret_burst, {i});
        }
    }
    void spin() const {
        const RecordRef<S> s = shot();
        if (s.get(S::target) == kNoSpin) return;
        if ((rd8(es(p.counter_word), k.frame_counter) & 1) != 0) return;
        const bool turning = l().aux_is_word ? s.get(l().aux16) < kSpinSteps : s.get(l().aux8) < kSpinSteps;
        if (turning) {
            const int16_t t = s.get(S::target);
            s.set(S::target, static_cast<int16_t>(t < 15 ? t + 1 : 0));
            s.set(l().frame, static_cast<uint8_t>(sar_w(uw(s.get(S::target)), 1) + kFirstSteerFrame));
            velocity(uw(s.get(S::target)), k.ret_velocity28, 1);
        }
        if (l().aux_is_word) {
            s.add(l().aux16, 1);
        } else {
            s.add(l().aux8, 1);
        }
    }
    // A kind-28 shot clears away the enemy shots it touches.
    void sweep() const {
        const S::Layout& sl = l();
        for (uint16_t j = 0; j < 32; ++j) {
            if (j != 0) loop_poll(r, k.poll_shots);
            if (shot().get(sl.kind) != kSpin || !live()) break;
            const uint16_t at = static_cast<uint16_t>(2 + j * sl.size);
            if (rd16(es(p.shots_word), at) == 0) continue;
            const RecordRef<S> e(world(), at);
            if (!overlap(e.get(sl.frame), e.get(sl.x), e.get(sl.y), 0, k.ret_shot_test)) continue;
            if (k.remove_off == 0) {
                wr16(es(p.shots_word), at, 0);
            } else {
                near_module(k.remove_off, k.ret_shot_remove, {j});
            }
        }
    }
    void special_shot() const {
        uint16_t hw = 0, hh = 0;
        if (!advance(l().x100, l().y100, hw, hh)) return;
        const RecordRef<S> s = shot();
        s.set(l().x, static_cast<int16_t>(s.get(l().x100) / 100));
        s.set(l().y, static_cast<int16_t>(s.get(l().y100) / 100));
        const uint8_t kind = s.get(l().kind);
        if (kind >= kHoming && kind <= kSpin) loop_poll(r, k.poll_kind);  // the kind dispatch
        if (kind == kHoming) homing();
        if (kind == kShell) fuse();
        if (kind == kSpin) spin();
        enemies(true);
        sweep();
        boss(kBossSpecialDamage);
        clip_test(hw, hh);
    }
};

}  // namespace

void pshot_update(CpuRegs* r, const PshotCopy& k) {
    CFrame f(r, 16, {Saved::SI, Saved::DI});
    for (uint16_t i = 0; i < 23; ++i) {
        if (i != 0) loop_poll(r, k.main_pass.poll_slot);
        r->SI = i;
        Update{r, k, k.main_pass, k.main_start, i}.main_shot();
    }
    for (uint16_t i = 0; i < 8; ++i) {
        if (i != 0) loop_poll(r, k.special_pass.poll_slot);
        r->SI = i;
        Update{r, k, k.special_pass, k.special_start, i}.special_shot();
    }
    f.leave();
}
