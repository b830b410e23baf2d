// The boss explosion blasts: clearing, the free-slot search, the spawn and
// the per-frame ageing and drift.
#include "game/boss/blast.h"

#include "core/arith.h"
#include "core/frame.h"
#include "game/enemy_shots/shot_slot.h"

namespace boss {

namespace {

uint16_t slot_at(const BlastCopy& k, uint16_t i) { return static_cast<uint16_t>(k.table + i * k.layout->size); }
// `in_use` goes through the module's segment word, every other field
// through the world segment itself.
RecordRef<BlastSlot> by_word(const CpuRegs* r, const BlastCopy& k, uint16_t i) {
    return RecordRef<BlastSlot>(DataRef(r->DS).get(k.in_use_word), slot_at(k, i));
}
RecordRef<BlastSlot> by_world(const BlastCopy& k, uint16_t i) {
    return RecordRef<BlastSlot>(seg_rel(k.world), slot_at(k, i));
}

}  // namespace

void boss_blast_clear_all(CpuRegs* r, const BlastCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    for (uint16_t i = 0; i < kBlastSlots; ++i) {
        loop_poll(r, k.poll_clear);
        by_word(r, k, i).set(BlastSlot::in_use, 0);
    }
    f.leave();
}

void boss_blast_find_free(CpuRegs* r, const BlastCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = kNoSlot;
    for (uint16_t i = 0; i < kBlastSlots; ++i) {
        loop_poll(r, k.poll_find);
        if (by_word(r, k, i).get(BlastSlot::in_use) == 0) {
            r->AX = i;
            break;
        }
    }
    f.leave();
}

void boss_blast_spawn(CpuRegs* r, const BlastCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const BlastSlot::Layout& L = *k.layout;
    r->DI = f.arg(2);
    call_far(r, nullptr, k.seg, k.find_free, k.seg, k.spawn_ret);
    const uint16_t i = r->AX;
    r->SI = i;
    if (i != kNoSlot) {
        by_word(r, k, i).set(BlastSlot::in_use, 1);
        const auto b = by_world(k, i);
        b.set(L.frame, lo(r->DI));
        b.set(L.x, sw(f.arg(0)));
        b.set(L.y, sw(f.arg(1)));
        b.set(L.dx, -10);
        b.set(L.dy, -4);
        b.set(L.timer, 3);
    }
    f.leave();
}

void boss_blast_update(CpuRegs* r, const BlastCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const BlastSlot::Layout& L = *k.layout;
    for (uint16_t i = 0; i < kBlastSlots; ++i) {
        loop_poll(r, k.poll_update);
        const auto b = by_world(k, i);
        if (b.get(L.timer) != 0) {
            b.add(L.timer, static_cast<uint8_t>(0xFF));
            b.set(L.x, sw(add_w(uw(b.get(L.x)), uw(b.get(L.dx)))));
            b.set(L.y, sw(add_w(uw(b.get(L.y)), uw(b.get(L.dy)))));
        } else {
            by_word(r, k, i).set(BlastSlot::in_use, 0);
        }
    }
    f.leave();
}

}  // namespace boss
