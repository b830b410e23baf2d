// The enemy-shot table: clearing all three shot tables, the free-slot
// search, removal, and firing (straight, aimed, stage 2's patterns).
#include "core/arith.h"
#include "core/frame.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/player_ship/player_block.h"

namespace {

using S = ShotSlot;

// Record i of a table, its state word through the table's data-group word.
RecordRef<S> state_rec(CpuRegs* r, Field<DataGroup, uint16_t> word, uint16_t start, const S::Layout& l, uint16_t i) {
    r->ES = DataRef(r->DS).get(word);
    return shot_at(r->ES, start, l, i);
}
// Enemy shot i through the world paragraph.
RecordRef<S> world_shot(const EshotCopy& k, uint16_t i) {
    return shot_at(seg_rel(k.world), kEnemyShotTable, *k.layout, i);
}

void clear_states(CpuRegs* r, const EshotCopy& k, Field<DataGroup, uint16_t> word, uint16_t start, uint16_t count) {
    const uint32_t loop_id = code_addr(k.seg, k.clear_off);
    for (uint16_t i = 0; i < count; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        state_rec(r, word, start, *k.layout, i).set(S::state, 0);
    }
}

// eshot_fire's arguments.
struct Fire {
    int16_t dir, state;
    uint16_t kind, frame;
    int16_t x, y, speed;
};
void push_fire(CpuRegs* r, const EshotCopy& k, const Fire& s, uint16_t ret) {
    call_far_args(r, FarAddr{k.seg, k.fire_off}, k.seg, ret,
                  {uw(s.dir), uw(s.state), s.kind, s.frame, uw(s.x), uw(s.y), uw(s.speed)});
}

// The direction of (ship - (x, y)) through dir_from_vector.
uint16_t aim_at_ship(CpuRegs* r, const EshotCopy& k, int16_t x, int16_t y, uint16_t ret) {
    const RecordRef<PlayerBlock> ship(far_es(r, k.ship), k.ship.off);
    const uint16_t dx = sub_w(uw(ship.get(PlayerBlock::ship_x)), uw(x));
    r->ES = DataRef(r->DS).get(k.ship.seg_word);
    const uint16_t dy = sub_w(uw(ship.get(PlayerBlock::ship_y)), uw(y));
    call_far_args(r, FarAddr{k.seg, k.from_vector_off}, k.seg, ret, {dx, dy});
    return r->AX;
}

// The enemy of argument 0 that fires: its record, its centre, and the
// direction from it to the ship.
struct Firer {
    RecordRef<EnemySlot> e;
    int16_t x, y, aim;
};
Firer firer(CpuRegs* r, const EshotCopy& k, const CFrame& f, uint16_t ret) {
    const RecordRef<EnemySlot> e = enemy_at(seg_rel(k.world), k.enemies, *k.enemy_layout, f.arg(0));
    const int16_t x = e.get(k.enemy_layout->x), y = e.get(k.enemy_layout->y);
    return {.e = e, .x = x, .y = y, .aim = sw(aim_at_ship(r, k, x, y, ret))};
}

}  // namespace

void eshot_clear_tables(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    clear_states(r, k, k.shots_word, kEnemyShotTable, kEnemyShots);
    clear_states(r, k, k.main_word, k.main_start, kMainShots);
    clear_states(r, k, k.special_word, k.special_start, kSpecialShots);
    f.leave();
}

void eshot_find_free(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint32_t loop_id = code_addr(k.seg, k.find_off);
    uint16_t free = 0, last = 0;
    for (uint16_t i = 0; i < kEnemyShots; ++i) {
        if (i != 0) loop_poll(r, loop_id);
        if (state_rec(r, k.shots_word, kEnemyShotTable, *k.layout, i).get(S::state) == 0) {
            ++free;
            last = i;
        }
    }
    r->AX = free == 0 ? kNoSlot : static_cast<uint16_t>(free << 8 | last);
    f.leave();
}

void eshot_remove(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t i = f.arg(0);
    state_rec(r, k.shots_word, kEnemyShotTable, *k.layout, i).set(S::state, 0);
    world_shot(k, i).set(k.layout->x, kRemovedX);
    f.leave();
}

void eshot_fire(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    call_far(r, nullptr, k.seg, k.find_off, k.seg, k.fire_off);
    const uint16_t found = r->AX;
    const uint16_t dir = f.arg(0);
    // A direction outside -1..16 would leave the velocity unset: such a
    // shot is not fired, as on a full table.
    if (found == kNoSlot || add_w(dir, 1) > 17) {
        f.leave();
        return;
    }
    const S::Layout& l = *k.layout;
    const auto i = static_cast<uint16_t>(found & 0xFF);
    const RecordRef<S> s = world_shot(k, i);
    s.set(l.frame, static_cast<uint8_t>(f.arg(3)));
    state_rec(r, k.shots_word, kEnemyShotTable, l, i).set(S::state, f.arg_s(1));
    s.set(l.kind, static_cast<uint8_t>(f.arg(2)));
    call_far_args(r, FarAddr{k.seg, k.to_velocity_off}, k.seg, k.fire_off,
                  {dir, f.local_at(2), r->SS, f.local_at(4), r->SS});
    const uint16_t speed = f.arg(6);
    s.set(l.vx, sw(mul_lo(f.local(2), speed)));
    s.set(l.vy, sw(mul_lo(f.local(4), speed)));
    s.set(l.x, f.arg_s(4));
    s.set(l.y, f.arg_s(5));
    s.set(l.x100, sw(mul_lo(f.arg(4), 100)));
    s.set(l.y100, sw(mul_lo(f.arg(5), 100)));
    s.set(S::target, 0);
    f.leave();
}

void eshot_fire_aimed(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const auto [e, ex, ey, dir] = firer(r, k, f, k.aimed_off);
    uint16_t frame = k.aimed_frame;
    if (k.aimed_frame_drawn) {
        call_far(r, nullptr, k.rand.seg, k.rand.off, k.seg, k.aimed_off);
        frame = uw(sw(r->AX) % 4 + 17);
    }
    push_fire(r, k, {dir, k.aimed_strength, e.get(k.shot_kind), frame, ex, ey, 2}, k.aimed_off);
    f.leave();
}

void eshot_fire_pattern(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const auto [e, x, y, aim] = firer(r, k, f, k.pattern_off);
    const uint8_t p = e.get(k.shot_kind);
    const uint16_t ret = k.pattern_off;
    constexpr uint16_t kRound = 39, kHeavy = 43;
    const auto left = sw(sub_w(uw(x), 10)), below = sw(add_w(uw(y), 5));
    if (p <= 7) loop_poll(r, code_addr(k.seg, k.pattern_off));  // the jump through the case table
    switch (p) {
        case 0:
        case 1:
        case 2:
        case 4:
            push_fire(r, k, {aim, 1, p, kRound, x, y, 2}, ret);
            break;
        case 3:
            push_fire(r, k, {4, 80, 3, kHeavy, x, y, 2}, ret);
            break;
        case 5:
            for (int16_t d = 0; d < 16; ++d) {
                if (d != 0) loop_poll(r, code_addr(k.seg, k.pattern_off));
                push_fire(r, k, {d, 1, 5, kRound, x, y, 2}, ret);
            }
            break;
        case 6:
            push_fire(r, k, {aim, 2, 6, kRound, x, y, 2}, ret);
            push_fire(r, k, {sw(add_w(uw(aim), 1)), 2, 6, kRound, x, y, 2}, ret);
            push_fire(r, k, {sw(sub_w(uw(aim), 1)), 2, 6, kRound, x, y, 2}, ret);
            break;
        case 7:
            push_fire(r, k, {3, 2, 7, kHeavy, x, y, 2}, ret);
            push_fire(r, k, {4, 2, 7, kHeavy, x, y, 5}, ret);
            push_fire(r, k, {5, 2, 7, kHeavy, x, y, 5}, ret);
            push_fire(r, k, {3, 2, 7, kHeavy, left, below, 2}, ret);
            push_fire(r, k, {4, 2, 7, kHeavy, left, y, 2}, ret);
            push_fire(r, k, {5, 2, 7, kHeavy, left, below, 2}, ret);
            break;
        default:
            break;
    }
    f.leave();
}
