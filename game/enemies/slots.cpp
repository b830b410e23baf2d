// The enemy table: clearing, the free-slot search, removal and the
// destruction of an enemy into a falling wreck.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/enemies/enemies.h"
#include "game/enemy_shots/shot_slot.h"

namespace enm {
namespace {

constexpr uint16_t kSlots = 16;
constexpr uint16_t kPoints = 50;
constexpr uint8_t kWreckFrameStep = 10;
constexpr int16_t kWreckLift = 5, kWreckVx = 4, kWreckVy = 3;

uint16_t record_off(const EnmCopy& k, uint16_t slot) { return add_w(k.table, mul_lo(slot, k.layout->size)); }

// The record of `slot` with ES loaded from the table's data-group word (the
// hp accesses).
RecordRef<EnemySlot> via_word(CpuRegs* r, const EnmCopy& k, uint16_t slot) {
    r->ES = DataRef(r->DS).get(k.table_word);
    return RecordRef<EnemySlot>(r->ES, record_off(k, slot));
}

// The record of `slot` through the world paragraph itself.
RecordRef<EnemySlot> via_world(CpuRegs* r, const EnmCopy& k, uint16_t slot) {
    r->ES = seg_rel(k.world);
    return RecordRef<EnemySlot>(r->ES, record_off(k, slot));
}

}  // namespace

void enm_clear_all(CpuRegs* r, const EnmCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    for (r->SI = 0; sw(r->SI) < sw(kSlots); r->SI = add_w(r->SI, 1)) {
        via_word(r, k, r->SI).set(EnemySlot::hp, 0);
        loop_poll(r, poll_id(k, k.clear_off));
    }
    f.leave();
}

void enm_find_free(CpuRegs* r, const EnmCopy& k) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    uint8_t count = 0, last = 0;
    f.set_local8(1, count);
    for (uint8_t i = 0; i <= kSlots - 1; ++i) {
        if (via_word(r, k, i).get(EnemySlot::hp) <= 0) {
            ++count;
            last = i;
            f.set_local8(1, count);
            f.set_local8(2, last);
        }
        loop_poll(r, poll_id(k, k.find_off));
    }
    r->AX = count == 0 ? kNoSlot : static_cast<uint16_t>(count << 8 | last);
    f.leave();
}

void enm_remove(CpuRegs* r, const EnmCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->SI = f.arg(0);
    via_word(r, k, r->SI).set(EnemySlot::hp, 0);
    f.leave();
}

void enm_destroyed(CpuRegs* r, const EnmCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const EnemySlot::Layout& L = *k.layout;
    const uint16_t slot = f.arg(0);

    // Types the routine spares, tested on the full byte.
    if (k.spared.size() != 0) {
        const uint8_t type = via_world(r, k, slot).get(L.type);
        for (const uint8_t spared : k.spared) {
            if (type == spared) {
                f.leave();
                return;
            }
        }
    }
    // A wreck scores once; a free slot stays free.
    const int16_t hp = via_word(r, k, slot).get(EnemySlot::hp);
    if (hp == EnemySlot::kWreck || hp == 0) {
        f.leave();
        return;
    }

    // The 32-bit score: the low word, then the carry into the high word.
    const Segment score(far_es(r, k.score));
    const uint16_t low = score.rd16(k.score.off);
    const uint16_t sum = add_w(low, kPoints);
    score.wr16(k.score.off, sum);
    const uint16_t high_off = add_w(k.score.off, 2);
    score.wr16(high_off, add_w(score.rd16(high_off), sum < low ? 1 : 0));

    via_world(r, k, slot).set(L.hit_flash, 0);
    via_word(r, k, slot).set(EnemySlot::hp, EnemySlot::kWreck);

    const RecordRef<EnemySlot> rec = via_world(r, k, slot);
    if (k.wreck == WreckFrame::kTypeRow) {
        // The row of the type byte as stored, bit 7 included.
        const RecordRef<EnemyTypeRow> row(r->DS, add_w(k.types, mul_lo(rec.get(L.type), EnemyTypeRow::kSize)));
        if (k.drop_di == DropDi::kWorld) r->DI = seg_rel(k.world);
        rec.set(L.frame, static_cast<uint8_t>(row.get(EnemyTypeRow::first_frame) + row.get(EnemyTypeRow::frame_count)));
    } else {
        if (k.drop_di == DropDi::kWorld) r->DI = seg_rel(k.world);
        rec.set(L.frame, static_cast<uint8_t>(rec.get(L.shot_kind) + kWreckFrameStep));
    }
    rec.add(L.y, static_cast<int16_t>(-kWreckLift));
    rec.set(L.vx, kWreckVx);
    rec.set(L.vy, kWreckVy);

    call_far_args(r, FarAddr{k.item_drop.seg, k.item_drop.off}, k.seg, k.destroyed_off, {slot});

    far_set<uint8_t>(r, k.sfx, 0);
    f.leave();
}

}  // namespace enm
