// The free-record searches and the firing routines of the main and special
// weapons.
#include <optional>

#include "core/arith.h"
#include "core/frame.h"
#include "game/player_ship/player_block.h"
#include "game/weapon_fire/weapon_fire.h"

namespace {

using P = PlayerBlock;
using S = ShotSlot;

constexpr uint16_t kFrameBytes = 11, kFrameHeight = 0x02;
constexpr uint16_t kOptionFirst = 15, kOptionSecond = 19, kOptionRecords = 4;
constexpr uint8_t kFrameOption = 73, kFrameFan = 42, kFrameRow = 44;
constexpr uint8_t kKindFan = 23;
constexpr int16_t kVolleyFree = 15;  // free records a level-L volley needs: 15 - 4L
constexpr uint16_t kEnemies = 16;
constexpr int16_t kDestroyed = 1200;
constexpr int16_t kNoTarget = 100;

RecordRef<P> ship(CpuRegs* r, const WpnCopy& k) { return RecordRef<P>(far_es(r, k.block), k.block.off); }

// The state word of record i, through the table's data-group word.
int16_t state_of(CpuRegs* r, const WpnCopy& k, Field<DataGroup, uint16_t> word, uint16_t start, uint16_t i) {
    r->ES = DataRef(r->DS).get(word);
    return shot_at(r->ES, start, *k.layout, i).get(S::state);
}
void set_state(CpuRegs* r, const WpnCopy& k, Field<DataGroup, uint16_t> word, uint16_t start, uint16_t i, int16_t v) {
    r->ES = DataRef(r->DS).get(word);
    shot_at(r->ES, start, *k.layout, i).set(S::state, v);
}

// The width of a shot frame through a data-group word; the height through
// the world paragraph.
uint16_t frame_width(CpuRegs* r, const WpnCopy& k, Field<DataGroup, uint16_t> word, uint8_t frame) {
    r->ES = DataRef(r->DS).get(word);
    return Segment(r->ES).rd16(static_cast<uint16_t>(k.frames + kFrameBytes * frame));
}
uint16_t frame_height(const WpnCopy& k, uint8_t frame) {
    return Segment(seg_rel(k.world)).rd16(static_cast<uint16_t>(k.frames + kFrameBytes * frame + kFrameHeight));
}

// The fields of a placed shot other than its state and parameter, through
// the world paragraph.
struct Shot {
    uint8_t frame;
    int16_t x, y, vx, vy;
};
void place_main(const WpnCopy& k, uint16_t i, const Shot& s) {
    const S::Layout& l = *k.layout;
    const RecordRef<S> rec = shot_at(seg_rel(k.world), k.main.start, l, i);
    rec.set(l.frame, s.frame);
    rec.set(l.x, s.x);
    rec.set(l.y, s.y);
    rec.set(l.vx, s.vx);
    rec.set(l.vy, s.vy);
}
// A special shot also carries its kind and its position in hundredths.
void place_special(const WpnCopy& k, uint16_t i, uint8_t kind, const Shot& s) {
    const S::Layout& l = *k.layout;
    const RecordRef<S> rec = shot_at(seg_rel(k.world), k.special.start, l, i);
    rec.set(l.kind, kind);
    rec.set(l.frame, s.frame);
    rec.set(l.x, s.x);
    rec.set(l.y, s.y);
    rec.set(l.x100, sw(mul_lo(uw(s.x), 100)));
    rec.set(l.y100, sw(mul_lo(uw(s.y), 100)));
    rec.set(l.vx, s.vx);
    rec.set(l.vy, s.vy);
}
void set_target(const WpnCopy& k, uint16_t i, int16_t v) {
    shot_at(seg_rel(k.world), k.special.start, *k.layout, i).set(S::target, v);
}

void find_free(CpuRegs* r, const WpnCopy& k, const ShotTable& t, uint16_t entry) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint32_t loop_id = code_addr(k.seg, static_cast<uint16_t>(entry + kSearchLoopAt));
    uint16_t free = 0, last = 0;
    for (uint16_t i = 0; i < t.count; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        if (state_of(r, k, t.state_word, t.start, i) == 0) {
            ++free;
            last = i;
        }
    }
    r->AX = free == 0 ? kNoSlot : static_cast<uint16_t>(free << 8 | last);
    f.leave();
}

void search_main(CpuRegs* r, const WpnCopy& k, uint16_t ret) {
    call_far(r, nullptr, k.seg, k.find_main_off, k.seg, ret);
}
void search_special(CpuRegs* r, const WpnCopy& k, uint16_t ret) {
    call_far(r, nullptr, k.seg, k.find_special_off, k.seg, ret);
}

// The orbiting option's shots: each of its two ends fires from the first
// free record of its group of four.
void option_shots(CpuRegs* r, const WpnCopy& k, uint32_t loop_id) {
    // An end fires from record `rec` where the record is free and the end
    // has not fired yet, from the ship's place with the option's offset
    // added (the first end) or taken away (the second).
    const auto fire_end = [&](uint16_t rec, auto offset, bool& fired, uint16_t vx) {
        if (state_of(r, k, k.main.state_word, k.main.start, rec) != 0 || fired) return;
        set_state(r, k, k.main.state_word, k.main.start, rec, 1);
        const uint16_t x = offset(uw(ship(r, k).get(P::ship_x)), uw(ship(r, k).get(P::orbiter_dx)));
        const uint16_t y = offset(uw(ship(r, k).get(P::ship_y)), uw(ship(r, k).get(P::orbiter_dy)));
        place_main(k, rec, {kFrameOption, sw(x), sw(y), sw(vx), 0});
        fired = true;
    };
    bool first = false, second = false;
    for (uint16_t i = 0; i < kOptionRecords; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        if (ship(r, k).get(P::orbiter) == 0 || (first && second)) break;
        const uint16_t vx = shl_w(frame_width(r, k, k.frames_word_option, kFrameOption), 1);
        fire_end(static_cast<uint16_t>(kOptionFirst + i), add_w, first, vx);
        fire_end(static_cast<uint16_t>(kOptionSecond + i), sub_w, second, vx);
    }
}

// Kind 25's target: the first enemy from `cursor` on that is alive (its
// state above 0 and not 1200); stage 5 tests its boss's hit points instead
// for every enemy number.
int16_t next_target(CpuRegs* r, const WpnCopy& k, uint16_t& cursor, uint32_t loop_id) {
    for (uint16_t e = cursor; e < kEnemies; ++e) {
        if (e != cursor) loop_poll(r, loop_id);
        r->ES = DataRef(r->DS).get(k.target_word);
        const uint16_t at = k.target_boss ? k.targets : static_cast<uint16_t>(k.targets + e * k.target_stride);
        const auto v = static_cast<int16_t>(Segment(r->ES).rd16(at));
        if (v > 0 && v != kDestroyed) {
            cursor = static_cast<uint16_t>(e + 1);
            return static_cast<int16_t>(e);
        }
    }
    return kNoTarget;
}

}  // namespace

void wpn_find_free_main(CpuRegs* r, const WpnCopy& k) { find_free(r, k, k.main, k.find_main_off); }
void wpn_find_free_special(CpuRegs* r, const WpnCopy& k) { find_free(r, k, k.special, k.find_special_off); }

void wpn_fire_main(CpuRegs* r, const WpnCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const uint32_t loop_id = code_addr(k.seg, k.fire_main_off);
    option_shots(r, k, loop_id);

    search_main(r, k, k.ret_main_test);
    const auto free = static_cast<int8_t>(r->AX >> 8);
    const uint8_t level = ship(r, k).get(P::weapon_level);
    if (free < kVolleyFree - 4 * level) {
        r->AX = static_cast<uint16_t>(free);
        f.leave();
        return;
    }
    far_set<uint8_t>(r, k.sfx_slot0, 0);
    for (uint16_t i = 0; i < level; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        search_main(r, k, k.ret_main_shot);
        // Levels 1 to 3 always find a record; a larger level (an edited
        // state file) ends its volley where the table is full.
        if (r->AX == kNoSlot) break;
        const uint16_t rec = r->AX & 0xFF;
        const auto row = static_cast<int16_t>(i - level / 2);
        const uint16_t y = add_w(uw(ship(r, k).get(P::ship_y)), uw(8 * row + 1));
        const int16_t x = ship(r, k).get(P::ship_x);
        if (ship(r, k).get(P::main_weapon) == kKindFan) {
            set_state(r, k, k.main.state_word, k.main.start, rec, static_cast<int16_t>(level + 1));
            const uint16_t vx = shl_w(frame_width(r, k, k.frames_word, kFrameFan), 1);
            const int32_t spread = imul_s16(uw(row), frame_height(k, kFrameFan)) / level;
            place_main(k, rec, {kFrameFan, x, sw(y), sw(vx), sw(uw(spread))});
        } else {
            set_state(r, k, k.main.state_word, k.main.start, rec, static_cast<int16_t>(level + 2));
            const uint16_t vx = shl_w(frame_width(r, k, k.frames_word, kFrameRow), 1);
            place_main(k, rec, {kFrameRow, x, sw(y), sw(vx), 0});
        }
    }
    r->AX = level;
    f.leave();
}

void wpn_fire_special(CpuRegs* r, const WpnCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const uint32_t loop_id = code_addr(k.seg, k.fire_special_off);
    const uint8_t kind = ship(r, k).get(P::special_weapon);
    const Segment world(seg_rel(k.world));
    if (world.rd8(static_cast<uint16_t>(k.block.off + P::owned_special.off + kind - kFirstSpecialWeapon)) == 0 ||
        kind < kFirstSpecialWeapon || kind > kLastSpecialWeapon) {
        f.leave();
        return;
    }
    loop_poll(r, loop_id);  // the dispatch jumps back to the kind's branch

    auto x = [&] { return ship(r, k).get(P::ship_x); };
    auto y = [&] { return ship(r, k).get(P::ship_y); };
    // The special search, its free count, and whether it reaches `need`.
    auto enough = [&](uint16_t ret, int16_t need) {
        search_special(r, k, ret);
        return sw(sar_w(r->AX, 8)) >= need;
    };
    const auto special_state = [&](uint16_t i, int16_t v) {
        set_state(r, k, k.special.state_word, k.special.start, i, v);
    };
    // The slot the search found, given its state and target, where the
    // search reaches `need` (none where it does not).
    const auto claim = [&](uint16_t ret, int16_t need, int16_t state, int16_t target) -> std::optional<uint16_t> {
        if (!enough(ret, need)) return std::nullopt;
        const uint16_t i = r->AX & 0xFF;
        special_state(i, state);
        set_target(k, i, target);
        return i;
    };

    switch (kind) {
        case 25: {
            uint16_t cursor = 0;
            for (uint16_t i = 0; i < 5; ++i) {
                if (i != 0) loop_poll(r, loop_id);
                if (state_of(r, k, k.special_word_kind25, k.special.start, i) != 0) continue;
                set_state(r, k, k.special_word_kind25, k.special.start, i, 1);
                place_special(k, i, kind, {51, x(), y(), 900, static_cast<int16_t>((2 - i) * 150)});
                set_target(k, i, next_target(r, k, cursor, loop_id));
            }
            break;
        }
        case 26:
            if (const auto i = claim(k.ret_special[0], 5, 100, 0)) {
                const uint16_t half = shr_w(frame_width(r, k, k.frames_word, 54), 1);
                const uint16_t vx = mul_lo(frame_width(r, k, k.frames_word, 56), 100);
                place_special(k, *i, kind, {54, sw(add_w(uw(x()), half)), y(), sw(vx), 0});
            }
            break;
        case 27:
            if (const auto i = claim(k.ret_special[1], 8, 1, 1)) place_special(k, *i, kind, {58, x(), y(), 1000, 0});
            break;
        case 28:
            if (!enough(k.ret_special[2], 8)) break;
            special_state(0, 1000);
            set_target(k, 0, 17);
            place_special(k, 0, kind, {59, sw(add_w(uw(x()), 10)), y(), 1200, 0});
            break;
        default:  // 29: a pair, one above and one below the ship
            if (!enough(k.ret_special[3], 2)) break;
            for (uint16_t j = 0; j < 2; ++j) {
                if (j != 0) loop_poll(r, loop_id);
                search_special(r, k, k.ret_special[4]);
                const uint16_t i = r->AX & 0xFF;
                special_state(i, 1000);
                place_special(k, i, kind, {73, x(), sw(add_w(uw(y()), uw(30 - 60 * j))), 1400, 0});
            }
            break;
    }
    f.leave();
}
