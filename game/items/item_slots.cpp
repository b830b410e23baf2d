// The six power-up item slots: clearing, the free-slot search, the drop of a
// destroyed enemy, and the per-frame drift and pickup.
#include "core/arith.h"
#include "core/frame.h"
#include "game/enemy_shots/shot_slot.h"
#include "game/items/items.h"
#include "game/player_ship/player_block.h"

namespace items {

namespace {

uint16_t word_at(const CpuRegs* r, const ItemCopy& k, ItemWord w) {
    return rd16(r->DS, static_cast<uint16_t>(k.words + 2 * w));
}
uint16_t slot_at(const ItemCopy& k, uint16_t i) { return static_cast<uint16_t>(k.table + i * ItemSlot::kSize); }
uint16_t frame_at(const ItemCopy& k, uint16_t n) { return add_w(k.frames, mul_lo(n, 11)); }

}  // namespace

void item_clear_all(CpuRegs* r, const ItemCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    for (uint16_t i = 0; i < kItemSlots; ++i) {
        loop_poll(r, code_addr(k.seg, k.clear_all));
        RecordRef<ItemSlot>(word_at(r, k, kWordKinds), slot_at(k, i)).set(ItemSlot::kind, kNoSlot);
    }
    f.leave();
}

void item_find_free(CpuRegs* r, const ItemCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = kNoSlot;
    for (uint16_t i = 0; i < kItemSlots; ++i) {
        loop_poll(r, code_addr(k.seg, k.find_free));
        if (RecordRef<ItemSlot>(word_at(r, k, kWordKinds), slot_at(k, i)).get(ItemSlot::kind) == kNoSlot) {
            r->AX = i;
            break;
        }
    }
    f.leave();
}

void item_drop(CpuRegs* r, const ItemCopy& k) {
    const uint16_t di_in = r->DI;
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t world = seg_rel(k.world);
    const EnemySlot::Layout& L = *k.enemy;
    const auto enemy = [&](uint16_t n) { return RecordRef<EnemySlot>(world, add_w(k.enemies, mul_lo(n, L.size))); };
    const auto dropper = enemy(f.arg(0));
    if (static_cast<int16_t>(dropper.get(L.pattern)) < 16) {
        f.leave();
        return;
    }
    // The record numbered by DI as it arrived.
    const auto other = enemy(di_in);
    if (other.get(L.pattern) == 13 && other.get(EnemySlot::aux) > 1) {
        f.leave();
        return;
    }
    call_far(r, nullptr, k.seg, k.find_free, k.seg, k.drop);
    const uint16_t slot = r->AX;
    r->DI = slot;
    if (slot == kNoSlot) {
        f.leave();
        return;
    }
    const RecordRef<ItemSlot> item(world, slot_at(k, slot));
    item.set(ItemSlot::x, dropper.get(L.x));
    item.set(ItemSlot::y, dropper.get(L.y));
    const uint16_t cls = static_cast<uint16_t>(static_cast<int16_t>(dropper.get(L.pattern)) >> 5);
    if (cls >= 1 && cls <= 6) {
        loop_poll(r, code_addr(k.seg, k.drop));
        uint8_t kind = kDropKinds[cls];
        if (cls == 5) {
            call_far(r, nullptr, k.rand.seg, k.rand.off, k.seg, k.drop);
            kind = static_cast<uint8_t>(kFirstItem + static_cast<int16_t>(r->AX) % 9);
        }
        RecordRef<ItemSlot>(word_at(r, k, kWordKinds), slot_at(k, slot)).set(ItemSlot::kind, kind);
    }
    f.leave();
}

void item_update(CpuRegs* r, const ItemCopy& k) {
    CFrame f(r, 12, {Saved::SI, Saved::DI});
    const uint16_t world = seg_rel(k.world);
    const auto ship = [&] { return RecordRef<PlayerBlock>(word_at(r, k, kWordShip), k.ship); };
    const uint16_t ship_frame =
        RecordRef<PlayerBlock>(word_at(r, k, kWordShipFrame), k.ship).get(PlayerBlock::ship_frame);
    const auto half_w = [&](uint16_t n) {
        return static_cast<uint16_t>(rd16(word_at(r, k, kWordFrames), frame_at(k, n)) >> 1);
    };
    const auto half_h = [&](uint16_t n) { return static_cast<uint16_t>(rd16(world, add_w(frame_at(k, n), 2)) >> 1); };
    const uint16_t ship_half_w = half_w(ship_frame);
    const uint16_t ship_half_h = half_h(ship_frame);
    f.set_local(2, ship_half_w);
    f.set_local(4, ship_half_h);

    for (uint16_t i = 0; i < kItemSlots; ++i) {
        loop_poll(r, code_addr(k.seg, k.update));
        r->SI = i;
        const RecordRef<ItemSlot> kinds(word_at(r, k, kWordKinds), slot_at(k, i));
        const uint8_t kind = kinds.get(ItemSlot::kind);
        if (kind == kNoSlot) continue;
        const RecordRef<ItemSlot> item(world, slot_at(k, i));
        const uint16_t x = add_w(static_cast<uint16_t>(item.get(ItemSlot::x)), uw(-3));
        item.set(ItemSlot::x, static_cast<int16_t>(x));
        const uint16_t y = static_cast<uint16_t>(item.get(ItemSlot::y));
        const uint16_t item_half_w = half_w(kind);
        const uint16_t item_half_h = half_h(kind);
        f.set_local(6, item_half_w);
        r->DI = item_half_h;

        const auto clip = [&](ItemWord w, int16_t clip_off) {
            return sw(rd16(word_at(r, k, w), static_cast<uint16_t>(clip_off)));
        };
        if (!(sw(add_w(x, item_half_w)) >= clip(kWordClipXMin, 0x14)) ||
            !(sw(sub_w(x, item_half_w)) <= clip(kWordClipXMax, 0x16)) ||
            !(sw(add_w(y, item_half_h)) >= clip(kWordClipYMin, 0x18)) ||
            !(sw(sub_w(y, item_half_h)) <= clip(kWordClipYMax, 0x1A))) {
            RecordRef<ItemSlot>(word_at(r, k, kWordKinds), slot_at(k, i)).set(ItemSlot::kind, kNoSlot);
            continue;
        }
        const uint16_t ship_x = static_cast<uint16_t>(ship().get(PlayerBlock::ship_x));
        const uint16_t ship_y = static_cast<uint16_t>(ship().get(PlayerBlock::ship_y));
        if (!(sw(add_w(ship_x, ship_half_w)) >= sw(sub_w(x, item_half_w))) ||
            !(sw(sub_w(ship_x, ship_half_w)) <= sw(add_w(x, item_half_w))) ||
            !(sw(add_w(ship_y, ship_half_h)) >= sw(sub_w(y, item_half_h))) ||
            !(sw(sub_w(ship_y, ship_half_h)) <= sw(add_w(y, item_half_h)))) {
            continue;
        }

        // The pickup.
        wr8(word_at(r, k, kWordSfx), k.sfx_pickup, 0);
        const uint16_t score_seg = word_at(r, k, kWordScore);
        const uint16_t score_off = static_cast<uint16_t>(k.record + 5);
        const uint32_t score = uint32_t{rd16(score_seg, score_off)} | uint32_t{rd16(score_seg, add_w(score_off, 2))}
                                                                          << 16;
        wr16(score_seg, score_off, static_cast<uint16_t>(score + 93));
        wr16(score_seg, add_w(score_off, 2), static_cast<uint16_t>((score + 93) >> 16));
        const uint16_t n = static_cast<uint16_t>(kind - kFirstItem);
        if (n < kItemKinds) {
            loop_poll(r, code_addr(k.seg, k.update));
            const auto s = ship();
            const auto shield_max = [&] {
                return static_cast<int16_t>(rd8(word_at(r, k, kWordShieldMax), static_cast<uint16_t>(k.record + 0x0A)));
            };
            // One more, unless the field is at `top` already.
            const auto raise = [&](auto field, auto top) {
                if (s.get(field) != top) s.add(field, 1);
            };
            switch (kind) {
                case 23:
                case 24:
                    s.set(PlayerBlock::main_weapon, kind);
                    raise(PlayerBlock::weapon_level, 3);
                    break;
                case 25:
                case 26:
                case 27:
                case 28:
                case 29:
                    s.set(PlayerBlock::special_weapon, kind);
                    wr8(world, static_cast<uint16_t>(k.ship + owned_flag_of(kind).off), 1);
                    break;
                case 30:
                    wr16(word_at(r, k, kWordSweepX), k.sweep_x, 0);
                    wr16(word_at(r, k, kWordSweepActive), k.sweep_active, 1);
                    break;
                case 31:
                    raise(PlayerBlock::shield, shield_max());
                    break;
                case 32:
                    s.set(PlayerBlock::shield, shield_max());
                    break;
                case 33:
                    s.set(PlayerBlock::barrier, 10);
                    break;
                case 34:
                    // A full byte stays full rather than turning over to 0.
                    raise(PlayerBlock::lives, 0xFF);
                    break;
                case 35:
                    s.set(PlayerBlock::orbiter, 1);
                    break;
                case 36:
                    raise(PlayerBlock::bonus_draws, 0xFF);
                    break;
                default:
                    break;
            }
        }
        call_far_args(r, FarAddr{k.vfx.seg, k.vfx.off}, k.seg, k.vfx_ret, {n});
        RecordRef<ItemSlot>(word_at(r, k, kWordKinds), slot_at(k, i)).set(ItemSlot::kind, kNoSlot);
    }
    f.leave();
}

}  // namespace items
