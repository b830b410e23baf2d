// Spawning: a free slot filled from the stage's enemy type table and placed
// by the low five bits of its pattern.
#include <optional>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/enemies/enemies.h"
#include "game/enemy_shots/shot_slot.h"

namespace enm {
namespace {

constexpr uint16_t kNoType = 100;
constexpr uint16_t kSelector = 0x1F;
constexpr uint8_t kTypeMask = 0x7F;
constexpr uint8_t kChainType = 9;                    // stages 2 and 4: frame by row parity
constexpr uint8_t kFragmentA = 35, kFragmentB = 36;  // stage 1: frame drawn at random
constexpr int16_t kRightEdge = 320, kCentreX = 160, kCentreY = 100, kScreenBottom = 200;
constexpr int16_t kLaneStep = 25, kLaneTop = 12, kColumnStep = 40, kColumnLeft = 20;
constexpr int16_t kBorderStep = 10, kBorderLeft = 260;
constexpr int16_t kTurnMargin = 40;
constexpr uint16_t kFrameHeight = 0x02;
constexpr uint16_t kFrameBytes = 11;
constexpr uint8_t kDirDownLeft = 3, kDirUpLeft = 5;

class Spawner {
public:
    Spawner(CpuRegs* r, const EnmCopy& k, uint16_t entry, uint16_t slot)
        : r_(r),
          k_(k),
          L_(*k.layout),
          entry_(entry),
          rec_(seg_rel(k.world), add_w(k.table, mul_lo(slot, k.layout->size))) {}

    const RecordRef<EnemySlot>& rec() const { return rec_; }
    const EnemySlot::Layout& L() const { return L_; }

    void set_hp(int16_t hp) const {
        r_->ES = DataRef(r_->DS).get(k_.table_word);
        RecordRef<EnemySlot>(r_->ES, rec_.base()).set(EnemySlot::hp, hp);
    }

    // rand () % n, the remainder of the signed division.
    int16_t rand_mod(int16_t n) const {
        call_far(r_, nullptr, k_.rand.seg, k_.rand.off, k_.seg, entry_);
        return static_cast<int16_t>(sw(r_->AX) % n);
    }

    int16_t get(FarVarOf<int16_t> v) const { return far_get(r_, v); }

    // (vx, vy) := the direction's vector of length 300, through far
    // pointers to the record's words.
    void velocity_of(uint16_t dir) const {
        const uint16_t world = seg_rel(k_.world);
        call_far_args(r_, FarAddr{k_.dir_to_velocity.seg, k_.dir_to_velocity.off}, k_.seg, entry_,
                      {dir, rec_.at(L_.vx), world, rec_.at(L_.vy), world});
    }
    // The same, then each component shifted right arithmetically by 5.
    void velocity_shifted(uint8_t dir) const {
        velocity_of(dir);
        rec_.set(L_.vx, sw(sar_w(uw(rec_.get(L_.vx)), 5)));
        rec_.set(L_.vy, sw(sar_w(uw(rec_.get(L_.vy)), 5)));
    }
    uint16_t direction_to_ship() const {
        const uint16_t dx = sub_w(uw(get(k_.ship_x)), uw(rec_.get(L_.x)));
        const uint16_t dy = sub_w(uw(get(k_.ship_y)), uw(rec_.get(L_.y)));
        call_far_args(r_, FarAddr{k_.dir_from_vector.seg, k_.dir_from_vector.off}, k_.seg, entry_, {dx, dy});
        return r_->AX;
    }

private:
    CpuRegs* r_;
    const EnmCopy& k_;
    const EnemySlot::Layout& L_;
    uint16_t entry_;
    RecordRef<EnemySlot> rec_;
};

int16_t lane_y(uint16_t row) { return sw(add_w(mul_lo(row, uw(kLaneStep)), uw(kLaneTop))); }
int16_t column_x(uint16_t row) { return sw(add_w(mul_lo(row, uw(kColumnStep)), uw(kColumnLeft))); }

// The set-up of selector s (0..last_case) for the copy's stage.
void set_up(const Spawner& sp, const EnmCopy& k, uint16_t s, uint16_t row) {
    const RecordRef<EnemySlot>& rec = sp.rec();
    const EnemySlot::Layout& L = sp.L();
    const bool stage1 = k.cases == SpawnCases::kStage1;
    const int16_t bottom = k.has_clip_bottom ? sp.get(k.clip_bottom) : kScreenBottom;
    const bool boss_cases = k.cases == SpawnCases::kStage1 || k.cases == SpawnCases::kStage2;

    switch (s) {
        case 0:  // right edge, lane `row`, aimed at the ship
            rec.set(L.x, kRightEdge);
            rec.set(L.y, lane_y(row));
            rec.set(EnemySlot::state, static_cast<uint8_t>(sp.direction_to_ship()));
            sp.velocity_shifted(rec.get(EnemySlot::state));
            break;
        case 1:
            if (stage1) {  // from the top, column `row`
                rec.set(L.x, column_x(row));
                rec.set(L.y, 0);
                rec.set(L.vx, 0);
                rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(6) + 3));
            } else {  // rising from the bottom, column `row`
                rec.set(EnemySlot::state, 1);
                rec.set(L.x, column_x(row));
                rec.set(L.y, bottom);
                rec.set(L.vx, 0);
                rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(8) - 15));
            }
            break;
        case 2:
            if (stage1) {  // right edge, lane `row`, random drift
                rec.set(L.x, kRightEdge);
                rec.set(L.y, lane_y(row));
                rec.set(L.vx, static_cast<int16_t>(sp.rand_mod(5) - 7));
                rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(5) - 2));
            } else {  // from the bottom near the right border, turning at the ship's height
                rec.set(L.x, sw(add_w(mul_lo(row, uw(kBorderStep)), uw(kBorderLeft))));
                rec.set(L.y, bottom);
                rec.set(EnemySlot::aux, static_cast<uint8_t>(sp.get(k.ship_y)));
                rec.set(L.vx, -1);
                rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(3) - 8));
            }
            break;
        case 3:
        case 4: {  // right edge, slanting down (3) or up (4)
            rec.set(L.x, kRightEdge);
            rec.set(L.y, lane_y(row));
            rec.set(EnemySlot::aux, s != 4 ? 1 : 0);
            rec.set(EnemySlot::state, s == 4 ? kDirUpLeft : kDirDownLeft);
            sp.velocity_shifted(rec.get(EnemySlot::state));
            break;
        }
        case 5:  // hopping up from the bottom, column `row`
            rec.set(EnemySlot::state, 1);
            if (!stage1) {
                // The turn line: the previous occupant's byte decides.
                const int16_t previous = rec.get(EnemySlot::aux);
                const int16_t limit = sw(sub_w(uw(bottom), uw(kTurnMargin)));
                rec.set(EnemySlot::aux, previous <= limit ? static_cast<uint8_t>(sp.get(k.ship_y) + kTurnMargin)
                                                          : static_cast<uint8_t>(bottom));
            }
            rec.set(L.x, column_x(row));
            rec.set(L.y, bottom);
            rec.set(L.vx, -1);
            rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(8) - 15));
            break;
        case 7: {  // a point of the screen edge, clockwise from the top right
            rec.set(EnemySlot::state, 0);
            const int16_t r16 = sw(row);
            rec.set(L.x, r16 >= 0 && r16 <= 2 ? kRightEdge : r16 >= 4 && r16 <= 6 ? int16_t{0} : kCentreX);
            rec.set(L.y, r16 >= 2 && r16 <= 4 ? bottom : r16 == 0 || r16 == 6 || r16 == 7 ? int16_t{0} : kCentreY);
            rec.set(L.vx, 0);
            rec.set(L.vy, 0);
            break;
        }
        case 8:
            if (boss_cases) {  // thrown out around the boss
                rec.set(EnemySlot::state, 0);
                rec.set(L.x, sw(add_w(uw(sp.get(k.boss_x)), uw(static_cast<int16_t>(sp.rand_mod(31) - 15)))));
                const int16_t by = sp.get(k.boss_y);
                rec.set(L.y, sw(sub_w(uw(by), uw(static_cast<int16_t>(sp.rand_mod(11) + 5)))));
                rec.set(L.vx, static_cast<int16_t>(sp.rand_mod(21) - 10));
                rec.set(L.vy, static_cast<int16_t>(sp.rand_mod(4) - 10));
            } else {  // hanging from the top of the field in lane `row`
                rec.set(EnemySlot::aux, static_cast<uint8_t>(row));
                rec.set(L.x, kRightEdge);
                const uint16_t h =
                    Segment(seg_rel(k.world))
                        .rd16(add_w(add_w(k.frames, mul_lo(rec.get(L.frame), kFrameBytes)), kFrameHeight));
                rec.set(L.y, sw(shr_w(h, 1)));
                rec.set(L.vx, -4);
                rec.set(L.vy, 0);
            }
            break;
        case 9:
            if (k.cases == SpawnCases::kStage2) {  // a link hanging below the boss
                rec.set(EnemySlot::state, static_cast<uint8_t>(row));
                rec.set(L.x, sp.get(k.boss_x));
                const uint16_t h =
                    Segment(seg_rel(k.world))
                        .rd16(add_w(add_w(k.frames, mul_lo(rec.get(L.frame), kFrameBytes)), kFrameHeight));
                rec.set(L.y, sw(add_w(uw(sp.get(k.boss_y)), mul_lo(row, h))));
                rec.set(L.vx, 0);
                rec.set(L.vy, 0);
                break;
            }
            [[fallthrough]];  // stage 4: as 6
        case 6:               // right edge, lane `row`, crossing leftward
            rec.set(L.x, kRightEdge);
            rec.set(L.y, lane_y(row));
            rec.set(L.vx, static_cast<int16_t>(sp.rand_mod(5) - 7));
            rec.set(L.vy, 0);
            break;
        default:
            break;
    }
}

// The opening of both spawns: nothing for the empty type, else a free slot
// from the slot search; without one the spawn ends (its frame left).
std::optional<uint8_t> take_slot(CpuRegs* r, CFrame& f, const EnmCopy& k, uint16_t type) {
    if (type == kNoType) {
        f.leave();
        return std::nullopt;
    }
    call_far(r, nullptr, k.seg, k.find_off, k.seg, k.spawn_off);
    if (r->AX == kNoSlot) {
        f.leave();
        return std::nullopt;
    }
    return lo(r->AX);
}

}  // namespace

void enm_spawn(CpuRegs* r, const EnmCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t type = f.arg(0), row = f.arg(1), pattern = f.arg(2);
    const std::optional<uint8_t> slot = take_slot(r, f, k, type);
    if (!slot) return;
    const Spawner sp(r, k, k.spawn_off, *slot);
    const RecordRef<EnemySlot>& rec = sp.rec();
    const EnemySlot::Layout& L = sp.L();

    rec.set(L.type, lo(type));
    const uint8_t t = lo(type) & kTypeMask;
    const RecordRef<EnemyTypeRow> row_of_t(r->DS, add_w(k.types, mul_lo(t, EnemyTypeRow::kSize)));
    sp.set_hp(row_of_t.get(EnemyTypeRow::hit_points));
    uint16_t frame = row_of_t.get(EnemyTypeRow::first_frame);
    if (k.cases == SpawnCases::kStage1 && (t == kFragmentA || t == kFragmentB)) {
        frame = add_w(frame, uw(sp.rand_mod(3)));
    } else if ((k.cases == SpawnCases::kStage2 || k.cases == SpawnCases::kStage4) && t == kChainType) {
        frame = add_w(frame, uw(sw(row) % 2));
    }
    rec.set(L.frame, static_cast<uint8_t>(frame));
    rec.set(L.shot_kind, row_of_t.get(EnemyTypeRow::shot_kind));
    rec.set(L.hit_flash, 0);
    rec.set(L.age, 0);
    rec.set(L.pattern, pattern);

    const uint16_t s = lo(rec.get(L.pattern)) & kSelector;
    if (s > k.last_case) {
        f.leave();
        return;
    }
    if (k.polls_case_jump) loop_poll(r, poll_id(k, k.spawn_off));
    set_up(sp, k, s, row);
    f.leave();
}

void enm_spawn_stage5(CpuRegs* r, const Spawn5Copy& k5) {
    const EnmCopy& k = *k5.base;
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->SI = f.arg(0);
    const uint16_t step = f.arg(1), mode_word = f.arg(2);
    const std::optional<uint8_t> slot = take_slot(r, f, k, r->SI);
    if (!slot) return;
    const Spawner sp(r, k, k.spawn_off, *slot);
    const RecordRef<EnemySlot>& rec = sp.rec();
    const EnemySlot::Layout& L = sp.L();

    rec.set(L.type, lo(f.arg(0)));
    r->SI = lo(f.arg(0)) & kTypeMask;
    const RecordRef<EnemyTypeRow> row_of_t(r->DS, add_w(k.types, mul_lo(r->SI, EnemyTypeRow::kSize)));
    sp.set_hp(row_of_t.get(EnemyTypeRow::hit_points));
    rec.set(L.frame, static_cast<uint8_t>(row_of_t.get(EnemyTypeRow::first_frame)));
    rec.set(L.hit_flash, 0);
    rec.set(L.age, 0);
    rec.set(L.pattern, mode_word);

    const uint16_t m = rec.get(L.pattern) & kSelector;
    if (m == 0) {  // out of the boss along direction 2 * step
        loop_poll(r, poll_id(k, k.spawn_off));
        rec.set(L.x, sp.get(k5.boss_x));
        rec.set(L.y, sp.get(k5.boss_y));
        r->SI = shl_w(step, 1);
        sp.velocity_of(r->SI);
        rec.set(L.vx, static_cast<int16_t>(rec.get(L.vx) / 16));
        rec.set(L.vy, static_cast<int16_t>(rec.get(L.vy) / 16));
        rec.set(EnemySlot::state, lo(r->SI));
    } else if (m == 1) {  // at rest on the line 50 * step + 25 below the boss's x
        loop_poll(r, poll_id(k, k.spawn_off));
        rec.set(L.x, sp.get(k5.boss_x));
        const uint16_t line = add_w(mul_lo(step, 50), 25);
        rec.set(L.y, sw(line));
        rec.set(EnemySlot::aux, lo(line));
        rec.set(L.vx, 0);
        rec.set(L.vy, 0);
        if (sw(step) % 2 != 0) rec.set(L.age, 8);
        rec.set(L.seen_signal, 0);
    }
    f.leave();
}

}  // namespace enm
