// Stage 5's per-frame enemy step: motion of every record, falling wrecks,
// circling satellites, hovering enemies that fire on the boss's signal,
// and contacts that only hit the ship.
//
// rand is the real runtime function seeded to 1 (41, 18467, 6334, 26500,
// 19169, 15724, 11478, 29358, ...).
#include <gtest/gtest.h>

#include <deque>

#include "game/player_ship/player_block.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace enmtest {
namespace {

using P = PlayerBlock;
const enm::Upd5Copy& U = kEnmUpdStg5;

constexpr uint8_t kFrame = 0x20;

class EnemyUpdate5 : public EnemyTest {
protected:
    std::deque<uint16_t> overlap_answers;
    std::vector<std::vector<uint16_t>> overlaps;
    std::vector<std::vector<uint16_t>> shots;
    int hit_spy = -1;

    void SetUp() override {
        EnemyTest::SetUp();
        start("stg5");
        wr16(dgroup, U.boss.seg_word.off, world());
        wr16(dgroup, U.block.seg_word.off, world());
        wr16(dgroup, U.fire_signal.seg_word.off, dgroup);
        wr16(dgroup, U.fan_dirs.seg_word.off, dgroup);
        set_signal(0);
        for (uint16_t n = 0; n < 8; ++n)
            wr8(dgroup, static_cast<uint16_t>(U.fan_dirs.off + n), static_cast<uint8_t>(n));
        wr8(world(), U.boss_pose, 0x55);
        set_boss_velocity(0, 0);
        ship().set(P::shield, 500);
        ship().set(P::ship_frame, 40);
        ship().set(P::barrier, 0);
        ship().set(P::ship_x, 60);
        ship().set(P::ship_y, 100);

        add_spy(U.col_rects_overlap, [this](CpuRegs* regs) {
            std::vector<uint16_t> w;
            for (uint16_t i = 0; i < 11; ++i) w.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)));
            overlaps.push_back(w);
            regs->AX = 0;
            if (!overlap_answers.empty()) {
                regs->AX = overlap_answers.front();
                overlap_answers.pop_front();
            }
        });
        hit_spy = add_spy(U.ply_hit);
        add_spy(U.eshot_fire, [this](CpuRegs* regs) {
            std::vector<uint16_t> w;
            for (uint16_t i = 0; i < 7; ++i) w.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)));
            shots.push_back(w);
        });
    }

    RecordRef<P> ship() const { return RecordRef<P>(world(), U.block.off); }
    void set_signal(uint8_t v) { wr8(dgroup, U.fire_signal.off, v); }
    void set_boss_velocity(int16_t vx, int16_t vy) {
        wr16(world(), U.boss_vx, static_cast<uint16_t>(vx));
        wr16(world(), U.boss_vy, static_cast<uint16_t>(vy));
    }
    RecordRef<EnemySlot> enemy(uint16_t i, int16_t hp, uint16_t mode, int16_t x, int16_t y, int16_t vx = 0,
                               int16_t vy = 0) {
        const RecordRef<EnemySlot> s = slot(i);
        s.set(EnemySlot::hp, hp);
        s.set(L().frame, kFrame);
        s.set(L().pattern, mode);
        s.set(L().x, x);
        s.set(L().y, y);
        s.set(L().vx, vx);
        s.set(L().vy, vy);
        s.set(L().age, 0);
        s.set(L().seen_signal, 0);
        s.set(EnemySlot::state, 0);
        s.set(EnemySlot::aux, 0);
        return s;
    }
    void frame() { call_off(U.entry); }
};

TEST_F(EnemyUpdate5, EveryRecordMovesFallingOnesLeaveBelow250) {
    RecordRef<EnemySlot> s = enemy(3, 0, 5, 10, 20, 3, -2);
    frame();
    EXPECT_EQ(s.get(L().x), 13);
    EXPECT_EQ(s.get(L().y), 18);
    EXPECT_EQ(s.get(L().age), 0);
    EXPECT_TRUE(overlaps.empty());

    s = enemy(3, EnemySlot::kWreck, 0, 100, 240, 0, 5);
    frame();
    EXPECT_EQ(s.get(L().y), 245);
    EXPECT_EQ(s.get(L().vy), 6);
    EXPECT_EQ(s.get(EnemySlot::hp), EnemySlot::kWreck);
    frame();
    EXPECT_EQ(s.get(L().y), 251);
    EXPECT_EQ(s.get(L().vy), 7);
    EXPECT_EQ(s.get(EnemySlot::hp), 0);

    s = enemy(3, EnemySlot::kWreck, 0, 100, 242, 0, 8);
    frame();
    EXPECT_EQ(s.get(L().y), 250);
    EXPECT_EQ(s.get(L().vy), 8);
    EXPECT_EQ(s.get(EnemySlot::hp), EnemySlot::kWreck);
    s.set(L().vy, 9);
    s.set(L().y, 0);
    frame();
    EXPECT_EQ(s.get(L().vy), 10) << "only 8 is held";
    EXPECT_TRUE(overlaps.empty()) << "a wreck never touches the ship";
}

TEST_F(EnemyUpdate5, CirclingTurnsOneStepAndDriftsWithTheBoss) {
    RecordRef<EnemySlot> s = enemy(0, 40, 0, 200, 100);
    s.set(EnemySlot::state, 15);
    frame();
    EXPECT_EQ(s.get(EnemySlot::state), 0);
    EXPECT_EQ(s.get(L().vx), 0);
    EXPECT_EQ(s.get(L().vy), 18);
    set_boss_velocity(2, -1);
    frame();
    EXPECT_EQ(s.get(EnemySlot::state), 1);
    EXPECT_EQ(s.get(L().vx), -7 + 2);
    EXPECT_EQ(s.get(L().vy), 17 - 1);
    EXPECT_EQ(s.get(L().y), 118) << "moved by the velocity of the frame before";
    EXPECT_EQ(g_rand_state, 1u);
}

TEST_F(EnemyUpdate5, HoveringBobsAroundItsLine) {
    struct Case {
        uint8_t param, age;
        int16_t y;
    };
    for (const Case c : {Case{100, 3, 100}, Case{100, 255, 115}, Case{100, 7, 85}, Case{0x13, 255, 19 + 15}}) {
        RecordRef<EnemySlot> s = enemy(2, 40, 0x21, 150, 275);
        s.set(EnemySlot::aux, c.param);
        s.set(L().age, c.age);
        frame();
        EXPECT_EQ(s.get(L().y), c.y) << int{c.param} << " " << int{c.age};
    }
    EXPECT_TRUE(shots.empty());
}

TEST_F(EnemyUpdate5, SignalOneFiresTwoShotsOnceAndTakesThePose) {
    RecordRef<EnemySlot> s = enemy(5, 40, 1, 150, 100);
    s.set(EnemySlot::aux, 100);
    s.set(L().age, 3);  // bobs to exactly 100
    set_signal(1);
    frame();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0], (std::vector<uint16_t>{4, 5, 1, 6, 150, 90, 41 % 4 + 4}));
    EXPECT_EQ(shots[1], (std::vector<uint16_t>{4, 5, 1, 6, 150, 100, 18467 % 4 + 4}));
    EXPECT_EQ(g_rand_state, lcg_after(1, 2));
    EXPECT_EQ(s.get(L().seen_signal), 1);
    EXPECT_EQ(s.get(L().frame), 0x55);

    wr8(world(), U.boss_pose, 0x56);
    frame();
    EXPECT_EQ(shots.size(), 2u) << "the same signal is acted on once";
    EXPECT_EQ(s.get(L().frame), 0x55);
    set_signal(0);
    frame();
    EXPECT_EQ(shots.size(), 2u);
    EXPECT_EQ(s.get(L().seen_signal), 0);
    EXPECT_EQ(s.get(L().frame), 0x56);
    EXPECT_EQ(g_rand_state, lcg_after(1, 2));
}

TEST_F(EnemyUpdate5, SignalTwoFansEightShotsLowerSlotFirst) {
    RecordRef<EnemySlot> a = enemy(9, 40, 1, 150, 100);
    RecordRef<EnemySlot> b = enemy(4, 40, 1, 250, 100);
    for (auto s : {a, b}) {
        s.set(EnemySlot::aux, 100);
        s.set(L().age, 3);
    }
    set_signal(2);
    frame();
    ASSERT_EQ(shots.size(), 16u);
    EXPECT_EQ(g_rand_state, lcg_after(1, 16));
    uint32_t st = 1;
    for (uint16_t i = 0; i < 16; ++i) {
        st = lcg_after(st, 1);
        const uint16_t v = static_cast<uint16_t>((st >> 16) & 0x7FFF);
        const uint16_t n = i % 8;
        const uint16_t x = i < 8 ? 250 : 150;  // slot 4 first
        EXPECT_EQ(shots[i], (std::vector<uint16_t>{n, 2, 1, 7, x, static_cast<uint16_t>(100 + (n - 3) * 10),
                                                   static_cast<uint16_t>(v % 5 + 2)}))
            << i;
    }
}

TEST_F(EnemyUpdate5, ContactsOnlyHitTheShip) {
    struct Case {
        const char* what;
        uint8_t guard;
        int16_t shield, hp;
        uint16_t answer;
        uint8_t guard_after;
        size_t hits, calls;
    };
    const Case cases[] = {
        {"guard charged", 5, 500, 40, 1, 0x84, 0, 1},
        {"guard 81h", 0x81, 500, 40, 1, 0x80, 0, 1},
        {"guard 80h: the ship", 0x80, 500, 40, 1, 0x80, 1, 1},
        {"shield 0", 0, 0, 40, 1, 0, 0, 1},
        {"shield 1199", 0, 1199, 40, 1, 0, 1, 1},
        {"shield 1200", 0, 1200, 40, 1, 0, 0, 1},
        {"hp 1199", 0, 500, 1199, 1, 0, 1, 1},
        {"hp 1201", 0, 500, 1201, 1, 0, 0, 0},
        {"missed", 0, 500, 40, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlaps.clear();
        spies.calls.clear();
        overlap_answers = {c.answer};
        ship().set(P::barrier, c.guard);
        ship().set(P::shield, c.shield);
        const RecordRef<EnemySlot> s = enemy(6, c.hp, 3, 70, 104);
        frame();
        EXPECT_EQ(s.get(EnemySlot::hp), c.hp) << "the enemy is never harmed";
        EXPECT_EQ(ship().get(P::barrier), c.guard_after);
        EXPECT_EQ(calls_of(hit_spy).size(), c.hits);
        EXPECT_EQ(overlaps.size(), c.calls);
    }
    const uint16_t w = world();
    ship().set(P::barrier, 2);
    overlaps.clear();
    enemy(6, 40, 3, 70, 104);
    frame();
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], (std::vector<uint16_t>{kFrame, 63, 60, 100, 70, 104, 0x141B, w, 0x2BE3, w, 0}));
    ship().set(P::barrier, 0);
    overlaps.clear();
    frame();
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], (std::vector<uint16_t>{40, kFrame, 60, 100, 70, 104, 0x2BE3, w, 0x141B, w, 0}));
}

TEST_F(EnemyUpdate5, PollsAtTheSlotsTheBehavioursAndTheFan) {
    enemy(0, 40, 0, 150, 100);
    RecordRef<EnemySlot> s = enemy(1, 40, 1, 150, 100);
    enemy(2, 40, 2, 150, 100);
    set_signal(2);
    rt_poll_countdown = 200;
    frame();
    EXPECT_EQ(rt_poll_countdown, 200 - 16 - 2 - 8);
    EXPECT_EQ(s.get(L().seen_signal), 2);
}

}  // namespace
}  // namespace enmtest
