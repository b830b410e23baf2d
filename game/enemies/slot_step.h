// What the per-frame steps of the enemies (stages 1 to 4, and stage 5) share
// for one slot: its record in the table, its hit points and the ship's block
// reached through their data-group words, and the far calls of the step.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/arith.h"
#include "core/field.h"
#include "core/routine.h"
#include "game/enemies/enemies.h"
#include "game/player_ship/player_block.h"

namespace enm {

// A wreck falls faster by one each frame up to kWreckVyMax; stages 1 and 5
// free its slot once it is below kWreckBottom (stages 2 to 4 below the clip
// window's bottom).
inline constexpr int16_t kWreckVyMax = 8, kWreckBottom = 250;

// `Copy` is the step's instance record (UpdCopy, Upd5Copy): its enemy
// record, its entry (the return offset of its calls), the ship's block and
// the collision test.
template <class Copy>
class SlotStep {
public:
    SlotStep(CpuRegs* r, const Copy& u, uint16_t slot)
        : r_(r),
          u_(u),
          k_(*u.base),
          L_(*k_.layout),
          off_(add_w(k_.table, mul_lo(slot, k_.layout->size))),
          rec_(seg_rel(k_.world), off_) {}

    const RecordRef<EnemySlot>& rec() const { return rec_; }
    const EnemySlot::Layout& L() const { return L_; }

    int16_t hp() const {
        r_->ES = DataRef(r_->DS).get(k_.table_word);
        return RecordRef<EnemySlot>(r_->ES, off_).get(EnemySlot::hp);
    }
    void set_hp(int16_t v) const {
        r_->ES = DataRef(r_->DS).get(k_.table_word);
        RecordRef<EnemySlot>(r_->ES, off_).set(EnemySlot::hp, v);
    }
    RecordRef<PlayerBlock> ship() const {
        r_->ES = DataRef(r_->DS).get(u_.block.seg_word);
        return RecordRef<PlayerBlock>(r_->ES, u_.block.off);
    }

    void call(FarAddr to) const { call_far(r_, nullptr, to.seg, to.off, k_.seg, u_.entry); }
    // A call with its argument words, pushed right to left and removed after.
    void call_with(FarAddr to, std::initializer_list<uint16_t> args) const {
        call_far_args(r_, to, k_.seg, u_.entry, args);
    }
    // dir_to_velocity (dir, &p, &q): x through p, then y through q (world
    // offsets).
    void vector_into(uint16_t dir, uint16_t p, uint16_t q) const {
        const uint16_t world = seg_rel(k_.world);
        call_with(k_.dir_to_velocity, {dir, p, world, q, world});
    }
    // The rectangles of frame a of table a at (xa, ya) and frame b of table
    // b at (xb, yb).
    bool overlap(uint16_t frame_a, uint16_t frame_b, int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t table_a,
                 uint16_t table_b) const {
        const uint16_t world = seg_rel(k_.world);
        call_with(u_.col_rects_overlap,
                  {frame_a, frame_b, uw(xa), uw(ya), uw(xb), uw(yb), table_a, world, table_b, world, 0});
        return r_->AX != 0;
    }

protected:
    CpuRegs* r_;
    const Copy& u_;
    const EnmCopy& k_;
    const EnemySlot::Layout& L_;
    uint16_t off_;
    RecordRef<EnemySlot> rec_;
};

}  // namespace enm
