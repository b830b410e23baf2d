// The per-frame enemy-shot update of the five stage programs: clip, the
// acceleration of kind 1, the move, and the contacts with the barrier, the
// ship and the pods (the collision test and the ship's routines are spies).
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/enemy_shots/eshot_fixture.h"

namespace eshottest {
namespace {

using S = ShotSlot;
using P = PlayerBlock;

constexpr int16_t kShipX = 160, kShipY = 150;

class Update : public EshotTest {
protected:
    void SetUp() override {
        EshotTest::SetUp();
        ship().set(P::shield, 5);
        ship().set(P::ship_frame, 40);
        ship().set(P::orbiter, 0);
        ship().set(P::barrier, 0);
        ship().set(P::ship_x, kShipX);
        ship().set(P::ship_y, kShipY);
        ship().set(P::orbiter_dx, 20);
        ship().set(P::orbiter_dy, -4);
    }
    // A live shot at (x, y) moving by (vx, vy) hundredths.
    void place(uint16_t i, int16_t state, int16_t x, int16_t y, int16_t vx = 0, int16_t vy = 0, uint8_t kind = 0,
               uint8_t frame = 33) {
        const RecordRef<S> s = shot(i);
        s.set(S::state, state);
        s.set(l().x, x);
        s.set(l().y, y);
        s.set(l().x100, static_cast<int16_t>(x * 100));
        s.set(l().y100, static_cast<int16_t>(y * 100));
        s.set(l().vx, vx);
        s.set(l().vy, vy);
        s.set(l().kind, kind);
        s.set(l().frame, frame);
    }
    void update() {
        overlaps.clear();
        order.clear();
        call_at(k->update_off);
    }
    // Removed: state 0, and x 500 where the stage has a removal routine.
    void expect_removed(uint16_t i, int16_t x_before) {
        EXPECT_EQ(shot(i).get(S::state), 0);
        EXPECT_EQ(shot(i).get(l().x), k->strength ? kRemovedX : x_before);
    }
};

TEST_P(Update, ClipBoundsAreInclusive) {
    struct Case {
        int16_t x, y;
        bool stays;
    };
    const Case cases[] = {
        {319, 100, true}, {320, 100, false}, {0, 100, true}, {-1, 100, false},
        {100, 199, true}, {100, 200, false}, {100, 0, true}, {100, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        place(31, 3, c.x, c.y, 100, 0);
        update();
        if (c.stays) {
            EXPECT_EQ(shot(31).get(S::state), 3);
            EXPECT_EQ(shot(31).get(l().x), c.x + 1) << "moved";
            EXPECT_FALSE(overlaps.empty());
        } else {
            expect_removed(31, c.x);
            EXPECT_EQ(shot(31).get(l().x100), static_cast<int16_t>(c.x * 100)) << "not moved";
            EXPECT_TRUE(overlaps.empty());
        }
    }
}

TEST_P(Update, KindOneAccelerates) {
    struct Case {
        int16_t vx0;
        std::vector<int16_t> trace;
    };
    std::vector<int16_t> up;
    for (int v = 60; v <= 840; v += 60) up.push_back(static_cast<int16_t>(v));
    up.push_back(840);
    const Case cases[] = {
        {0, up},           {-600, {-660, -720, -780, -840, -840}},
        {900, {900, 900}}, {799, {859, 859}},
        {800, {800}},      {-115, {-175, -235}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx0);
        place(0, 1, 100, 100, c.vx0, 0, 1);
        for (const int16_t want : c.trace) {
            shot(0).set(l().x100, 10000);  // keep it in the window
            shot(0).set(l().x, 100);
            update();
            EXPECT_EQ(shot(0).get(l().vx), k->strength ? want : c.vx0);
        }
    }
    place(0, 1, 100, 100, 0, 0, 2);
    update();
    EXPECT_EQ(shot(0).get(l().vx), 0) << "other kinds keep their speed";
}

TEST_P(Update, MoveTruncatesTowardZero) {
    set_clip(-10, 400, -10, 199);
    struct Case {
        int16_t fine;
        int16_t pixels;
    };
    for (const Case c : {Case{-150, -1}, Case{-99, 0}, Case{150, 1}, Case{199, 1}, Case{-199, -1}, Case{31999, 319}}) {
        place(3, 1, 0, 0, 0, 0);
        shot(3).set(l().x100, c.fine);
        shot(3).set(l().y100, c.fine);
        update();
        EXPECT_EQ(shot(3).get(l().x), c.pixels) << c.fine;
        EXPECT_EQ(shot(3).get(l().y), c.pixels) << c.fine;
    }
    place(3, 1, 100, 100, 250, -30);
    update();
    EXPECT_EQ(shot(3).get(l().x100), 10250);
    EXPECT_EQ(shot(3).get(l().y100), 9970);
    EXPECT_EQ(shot(3).get(l().x), 102);
    EXPECT_EQ(shot(3).get(l().y), 99);
}

TEST_P(Update, TheShipTestPairsTheShotFrameWithTheShipCentre) {
    ship().set(P::orbiter, 1);
    place(31, 1, 100, 60, 100, 200, 0, 21);
    update();
    ASSERT_EQ(overlaps.size(), 4u);
    const uint16_t w = world();
    const Overlap& s = overlaps[0];
    EXPECT_EQ(s.frame_a, 21);
    EXPECT_EQ(s.frame_b, 40);
    EXPECT_EQ(s.xa, kShipX);
    EXPECT_EQ(s.ya, kShipY);
    EXPECT_EQ(s.xb, 101);
    EXPECT_EQ(s.yb, 62);
    EXPECT_EQ(s.table_a, (FarPtr{k->shot_frames, w}));
    EXPECT_EQ(s.table_b, (FarPtr{k->ship_frames, w}));
    EXPECT_EQ(s.precise, 0);
    const uint16_t pods[3][2] = {{kShipX + 20, kShipY - 4}, {kShipX - 20, kShipY + 4}, {kShipX - 10, kShipY + 20}};
    for (int n = 0; n < 3; ++n) {
        const Overlap& p = overlaps[1 + n];
        EXPECT_EQ(p.frame_a, 72);
        EXPECT_EQ(p.frame_b, 21);
        EXPECT_EQ(p.xa, pods[n][0]);
        EXPECT_EQ(p.ya, pods[n][1]);
        EXPECT_EQ(p.xb, 101);
        EXPECT_EQ(p.yb, 62);
        EXPECT_EQ(p.table_a, (FarPtr{k->ship_frames, w}));
        EXPECT_EQ(p.table_b, (FarPtr{k->shot_frames, w}));
        EXPECT_EQ(p.precise, 0);
    }
    ship().set(P::barrier, 3);
    update();
    ASSERT_EQ(overlaps.size(), 4u);
    EXPECT_EQ(overlaps[0].frame_b, 63) << "the barrier replaces the ship";
    EXPECT_EQ(overlaps[0].xa, kShipX);
    EXPECT_EQ(overlaps[0].table_b, (FarPtr{k->ship_frames, w}));
}

TEST_P(Update, BarrierWearsStrongShotsOverThreeFrames) {
    contact = [](const Overlap& o) { return o.frame_b == 63; };
    ship().set(P::barrier, 0x0A);
    place(31, 25, 100, 100);
    const int16_t strength[3] = {15, 5, 0};
    const uint8_t counter[3] = {0x89, 0x88, 0x87};
    for (int f = 0; f < 3; ++f) {
        update();
        EXPECT_EQ(ship().get(P::barrier), counter[f]);
        if (!k->strength || f == 2) {
            expect_removed(31, 100);
            EXPECT_EQ(ship().get(P::barrier), counter[f]);
            break;
        }
        EXPECT_EQ(shot(31).get(S::state), strength[f]);
    }
    EXPECT_EQ(hits + destroys, 0);
}

TEST_P(Update, TheLastChargeThenTheShipInOneFrame) {
    contact = [](const Overlap&) { return true; };
    ship().set(P::barrier, 0x81);
    place(30, 1, 100, 100);
    place(31, 1, 100, 100);
    int16_t state_at_hit = -1;
    on_hit = [&] { state_at_hit = shot(31).get(S::state); };
    update();
    EXPECT_EQ(ship().get(P::barrier), 0x80);
    expect_removed(30, 100);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(state_at_hit, 1) << "the hit comes before the removal";
    expect_removed(31, 100);
}

TEST_P(Update, ShieldAgainstStrength) {
    contact = [](const Overlap& o) { return o.frame_a != 72; };
    struct Case {
        int16_t shield, strength;
        int hit, destroy;
        int16_t left;  // strength left, where the stage has strength
        bool removed;
    };
    const Case cases[] = {
        {5, 1, 1, 0, 0, true},     {5, 5, 0, 1, 0, false},   {5, 7, 0, 1, 2, false},
        {0, 7, 0, 0, 7, false},    {-3, 1, 0, 0, 1, false},  {1200, 1, 0, 0, 1, false},
        {1206, 9, 0, 0, 9, false}, {1199, 3, 1, 0, 0, true}, {3, 3, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shield " << c.shield << " strength " << c.strength);
        hits = destroys = 0;
        ship().set(P::shield, c.shield);
        place(31, c.strength, 100, 100);
        update();
        const bool live_shield = c.shield > 0 && c.shield < 1200;
        if (k->strength) {
            EXPECT_EQ(hits, c.hit);
            EXPECT_EQ(destroys, c.destroy);
            EXPECT_EQ(shot(31).get(S::state), c.left);
            EXPECT_EQ(shot(31).get(l().x), c.removed ? kRemovedX : 100);
        } else {
            EXPECT_EQ(hits, live_shield ? 1 : 0);
            EXPECT_EQ(shot(31).get(S::state), live_shield ? 0 : c.strength);
            EXPECT_EQ(shot(31).get(l().x), 100);
        }
    }
}

TEST_P(Update, OnePodHitPerShotAndFrame) {
    contact = [](const Overlap& o) { return o.frame_a == 72; };
    ship().set(P::orbiter, 1);
    place(31, 7, 100, 100);
    update();
    EXPECT_EQ(overlaps.size(), 2u) << "the ship test, then the first pod only";
    if (k->strength) {
        EXPECT_EQ(shot(31).get(S::state), 2);
        update();
    }
    expect_removed(31, 100);
    EXPECT_EQ(hits + destroys, 0);
}

TEST_P(Update, TheThirdPodPointCounts) {
    contact = [](const Overlap& o) { return o.frame_a == 72 && o.xa == kShipX - 10 && o.ya == kShipY + 20; };
    ship().set(P::orbiter, 1);
    place(31, 5, 100, 100);
    update();
    EXPECT_EQ(overlaps.size(), 4u);
    EXPECT_EQ(shot(31).get(S::state), 0);
    ship().set(P::orbiter, 0);
    place(31, 5, 100, 100);
    update();
    EXPECT_EQ(overlaps.size(), 1u) << "no pods, no pod tests";
}

TEST_P(Update, ARemovedShotStillMeetsThePods) {
    contact = [](const Overlap&) { return true; };
    ship().set(P::orbiter, 1);
    place(31, 1, 100, 100);
    update();
    EXPECT_EQ(hits, 1);
    ASSERT_EQ(overlaps.size(), 2u);
    EXPECT_EQ(overlaps[1].frame_a, 72);
    EXPECT_EQ(overlaps[1].xb, k->strength ? kRemovedX : 100);
    expect_removed(31, 100);
}

TEST_P(Update, BarrierAndPodInOneFrame) {
    if (!k->strength) GTEST_SKIP() << "every contact ends the shot";
    contact = [](const Overlap& o) { return o.frame_b == 63 || o.frame_a == 72; };
    ship().set(P::barrier, 0x0A);
    ship().set(P::orbiter, 1);
    place(31, 20, 100, 100);
    update();
    EXPECT_EQ(shot(31).get(S::state), 5);
    EXPECT_EQ(ship().get(P::barrier), 0x89);
}

TEST_P(Update, FreeSlotsAreUntouchedAndTheLoopPolls) {
    shot(4).set(l().x, 999);
    shot(4).set(l().x100, 1234);
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;
    update();
    EXPECT_TRUE(overlaps.empty());
    EXPECT_EQ(shot(4).get(l().x), 999);
    EXPECT_EQ(shot(4).get(l().x100), 1234);
    ASSERT_GE(poll.count, 1u);
    EXPECT_EQ(poll.loop_ids[0], code_addr(k->seg, k->update_loop));
}

INSTANTIATE_TEST_SUITE_P(Stages, Update, ::testing::ValuesIn(kCopies), copy_name);

}  // namespace
}  // namespace eshottest
