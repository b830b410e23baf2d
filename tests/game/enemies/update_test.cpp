// The per-frame step of stages 1, 3 and 4: wrecks, the clip window, the
// pattern bodies, aimed fire and the contacts with the ship, its barrier
// and its pods.
//
// The shot routines, the rectangle test and ply_hit are spies at their
// addresses; the rectangle test answers from a script (0 when it runs out).
#include <gtest/gtest.h>

#include <deque>

#include "game/enemy_shots/enemy_shots.h"
#include "game/player_ship/player_block.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace enmtest {
namespace {

using P = PlayerBlock;

constexpr uint8_t kFrame = 0x30;  // the enemy's frame: 20 x 16
constexpr uint8_t kShipFrame = 40;

inline const enm::UpdCopy& upd_of(const std::string& program) {
    if (program == "stg1") return kEnmUpdStg1;
    if (program == "stg2") return kEnmUpdStg2;
    if (program == "stg3") return kEnmUpdStg3;
    return kEnmUpdStg4;
}

class EnemyUpdate : public EnemyTest, public ::testing::WithParamInterface<const char*> {
protected:
    const enm::UpdCopy* u = nullptr;
    std::deque<uint16_t> overlap_answers;
    std::vector<std::vector<uint16_t>> overlaps;  // the eleven argument words of each call
    int col_spy = -1, hit_spy = -1, aimed_spy = -1, fire_spy = -1;
    std::vector<uint8_t> aimed_ages;           // the firing enemy's age at each aimed shot
    std::vector<std::vector<uint16_t>> shots;  // eshot_fire's seven words
    bool real_shots = false;                   // set before begin(): the program's own shot module fires

    void begin(const char* stage = nullptr) {
        start(stage ? stage : GetParam());
        u = &upd_of(program);
        const uint16_t wld = world();
        for (auto w : {u->frames_word, u->block.seg_word, u->lives.seg_word, u->input.seg_word}) {
            if (w.off != 0) wr16(dgroup, w.off, wld);
        }
        for (auto v : {u->clip_left, u->clip_right, u->clip_top, u->clip_bottom, u->land_bottom, u->wreck_bottom}) {
            if (v.seg_word.off != 0) wr16(dgroup, v.seg_word.off, kClipSeg);
        }
        set_window(0, 320, 0, 200);
        set_enemy_frame(kFrame, 20, 16);
        set_lives(3);
        ship().set(P::shield, 500);
        ship().set(P::ship_frame, kShipFrame);
        ship().set(P::barrier, 0);
        ship().set(P::orbiter, 0);
        ship().set(P::ship_x, 60);
        ship().set(P::ship_y, 100);
        set_type(2, 0x0130, 20, 6, 4);

        col_spy = add_spy(u->col_rects_overlap, [this](CpuRegs* regs) {
            std::vector<uint16_t> w;
            for (uint16_t i = 0; i < 11; ++i) w.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)));
            overlaps.push_back(w);
            regs->AX = 0;
            if (!overlap_answers.empty()) {
                regs->AX = overlap_answers.front();
                overlap_answers.pop_front();
            }
        });
        hit_spy = add_spy(u->ply_hit);
        if (real_shots) return;
        aimed_spy = add_spy(u->eshot_fire_aimed, [this](CpuRegs* regs) {
            const uint16_t s = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
            aimed_ages.push_back(slot(s).get(L().age));
        });
        if (u->eshot_fire.seg != 0 || u->eshot_fire.off != 0) {
            fire_spy = add_spy(u->eshot_fire, [this](CpuRegs* regs) {
                std::vector<uint16_t> w;
                for (uint16_t i = 0; i < 7; ++i)
                    w.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)));
                shots.push_back(w);
            });
        }
    }

    RecordRef<P> ship() const { return RecordRef<P>(world(), u->block.off); }
    void set_window(int16_t l, int16_t rgt, int16_t t, int16_t b) {
        wr16(kClipSeg, 0x14, static_cast<uint16_t>(l));
        wr16(kClipSeg, 0x16, static_cast<uint16_t>(rgt));
        wr16(kClipSeg, 0x18, static_cast<uint16_t>(t));
        wr16(kClipSeg, 0x1A, static_cast<uint16_t>(b));
    }
    void set_enemy_frame(uint8_t f, uint16_t w, uint16_t h) {
        wr16(world(), static_cast<uint16_t>(k->frames + 11 * f), w);
        wr16(world(), static_cast<uint16_t>(k->frames + 11 * f + 2), h);
    }
    void set_lives(uint8_t v) { wr8(world(), u->lives.off, v); }

    // A live enemy in slot i.
    RecordRef<EnemySlot> enemy(uint16_t i, int16_t hp, uint16_t pattern, int16_t x, int16_t y, int16_t vx = 0,
                               int16_t vy = 0, uint8_t type = 2) {
        const RecordRef<EnemySlot> s = slot(i);
        s.set(EnemySlot::hp, hp);
        s.set(L().type, type);
        s.set(L().frame, kFrame);
        s.set(L().hit_flash, 0);
        s.set(L().age, 0);
        s.set(L().pattern, pattern);
        s.set(L().x, x);
        s.set(L().y, y);
        s.set(L().vx, vx);
        s.set(L().vy, vy);
        s.set(EnemySlot::state, 0);
        s.set(EnemySlot::aux, 0);
        return s;
    }
    void frame() { call_off(u->entry); }
    bool stage1() const { return u == &kEnmUpdStg1; }
    int16_t wreck_limit() const { return stage1() ? 250 : 200; }
};

TEST_P(EnemyUpdate, WreckFallsFasterUpToEightAndLeavesBelowItsLimit) {
    begin();
    const RecordRef<EnemySlot> s = enemy(4, EnemySlot::kWreck, 0, 100, 10, 4, 3);
    std::vector<int16_t> falls;
    for (int i = 0; i < 8; ++i) {
        const int16_t y = s.get(L().y);
        frame();
        falls.push_back(static_cast<int16_t>(s.get(L().y) - y));
    }
    EXPECT_EQ(falls, (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 8, 8}));
    EXPECT_EQ(s.get(L().x), 132);
    EXPECT_EQ(s.get(L().age), 0) << "a wreck does not age";
    EXPECT_TRUE(overlaps.empty());

    // At the limit it stays; one below it is removed the same frame.
    enemy(4, EnemySlot::kWreck, 0, 100, static_cast<int16_t>(wreck_limit() - 8), 0, 8);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), EnemySlot::kWreck);
    EXPECT_EQ(s.get(L().y), wreck_limit());
    enemy(4, EnemySlot::kWreck, 0, 100, static_cast<int16_t>(wreck_limit() - 7), 0, 8);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), 0);
    EXPECT_EQ(s.get(L().x), 100) << "only hp is cleared";
}

TEST_P(EnemyUpdate, LeavingTheWindowFreesBeforeFireAndContact) {
    begin();
    set_window(40, 300, 10, 190);
    ship().set(P::barrier, 5);
    // x + half width (10) = clip left after the move: stays, fires, is tested.
    RecordRef<EnemySlot> s = enemy(9, 50, 0, 31, 100, -1, 0);
    s.set(L().age, 9);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), 50);
    EXPECT_EQ(aimed_ages.size(), 1u);
    EXPECT_EQ(overlaps.size(), 1u);
    // One pixel further: freed in the same frame, nothing else.
    s = enemy(9, 50, 0, 30, 100, -1, 0);
    s.set(L().age, 9);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), 0);
    EXPECT_EQ(aimed_ages.size(), 1u);
    EXPECT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(s.get(L().x), 29);

    // Each side of the window, inclusive at the edge.
    struct Case {
        int16_t x, y;
        bool stays;
    };
    for (const Case c : {Case{310, 100, true}, Case{311, 100, false}, Case{100, 2, true}, Case{100, 1, false},
                         Case{100, 198, true}, Case{100, 199, false}}) {
        s = enemy(3, 50, 0, c.x, c.y);
        frame();
        EXPECT_EQ(s.get(EnemySlot::hp), c.stays ? 50 : 0) << c.x << "," << c.y;
    }
}

TEST_P(EnemyUpdate, AimedFireByAgeAndTheStartingLivesFactor) {
    begin();
    struct Case {
        uint8_t factor;
        std::vector<uint8_t> ages;  // over 270 frames from age 0
    };
    const Case cases[] = {
        {3, {10, 40, 70, 100, 130, 160, 190, 220, 250, 10}},
        {1, {}},
        {25, {10, 10}},
        {0, {}},  // no period: no shot and no fault
    };
    for (const Case& c : cases) {
        set_lives(c.factor);
        aimed_ages.clear();
        enemy(0, 50, 0, 160, 100);
        for (int i = 0; i < 270; ++i) frame();
        EXPECT_EQ(aimed_ages, c.ages) << int{c.factor};
    }
    // The types that never fire.
    set_lives(3);
    const std::vector<uint8_t> quiet = stage1()            ? std::vector<uint8_t>{0, 5}
                                       : u == &kEnmUpdStg2 ? std::vector<uint8_t>{6, 9}
                                       : u == &kEnmUpdStg3 ? std::vector<uint8_t>{6}
                                                           : std::vector<uint8_t>{4, 5};
    for (uint8_t t : quiet) {
        aimed_ages.clear();
        enemy(0, 50, 0, 160, 100, 0, 0, t);
        for (int i = 0; i < 12; ++i) frame();
        EXPECT_TRUE(aimed_ages.empty()) << int{t};
    }
    enemy(0, 50, 0, 160, 100, 0, 0, 7);
    aimed_ages.clear();
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(aimed_ages.size(), 1u);
}

// Aimed fire through the stage's own shot module and direction routines:
// one record of the shot table comes alive, at the enemy, heading for the
// ship straight right.
TEST_P(EnemyUpdate, AimedShotLandsInTheRealShotTable) {
    const std::string name = GetParam();
    if (name == "stg2") GTEST_SKIP() << "stage 2 fires its patterns, not aimed shots";
    const EshotCopy& e = name == "stg1" ? kEshotStg1 : name == "stg3" ? kEshotStg3 : kEshotStg4;
    real_directions = true;
    real_shots = true;
    begin();
    for (auto w : {e.shots_word, e.main_word, e.special_word}) wr16(dgroup, w.off, world());
    wr16(dgroup, e.ship.seg_word.off, world());
    call(e.seg, e.clear_off);
    ship().set(P::ship_x, 260);
    ship().set(P::ship_y, 100);
    set_ship(260, 100);
    set_lives(3);
    enemy(0, 50, 0, 160, 100);
    for (int i = 0; i < 11; ++i) frame();
    std::vector<uint16_t> live;
    for (uint16_t i = 0; i < kEnemyShots; ++i) {
        if (shot_at(world(), kEnemyShotTable, *e.layout, i).get(ShotSlot::state) != 0) live.push_back(i);
    }
    ASSERT_EQ(live.size(), 1u) << "one shot fired";
    const auto shot = shot_at(world(), kEnemyShotTable, *e.layout, live[0]);
    EXPECT_EQ(shot.get(ShotSlot::state), e.aimed_strength);
    EXPECT_EQ(shot.get(e.layout->vx) % 300, 0);
    EXPECT_GT(shot.get(e.layout->vx), 0);
    EXPECT_EQ(shot.get(e.layout->vy), 0);
    EXPECT_EQ(shot.get(e.layout->x), 160);
    EXPECT_EQ(shot.get(e.layout->y), 100);
}

TEST_P(EnemyUpdate, SweepSwingsBetweenOneAndSeven) {
    begin();
    RecordRef<EnemySlot> s = enemy(2, 50, 3, 200, 100);
    s.set(EnemySlot::state, 3);
    s.set(EnemySlot::aux, 1);
    std::vector<int> dirs;
    std::vector<std::pair<int16_t, int16_t>> vel;
    for (int i = 0; i < 15; ++i) {
        s.set(L().x, 200);
        s.set(L().y, 100);
        frame();
        dirs.push_back(s.get(EnemySlot::state));
        vel.emplace_back(s.get(L().vx), s.get(L().vy));
    }
    EXPECT_EQ(dirs, (std::vector<int>{4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4}));
    EXPECT_EQ(vel[0], std::make_pair(int16_t{-10}, int16_t{0}));
    EXPECT_EQ(vel[1], std::make_pair(int16_t{-9}, int16_t{-4}));
    EXPECT_EQ(vel[10], std::make_pair(int16_t{-4}, int16_t{8}));
}

TEST_P(EnemyUpdate, HopperCycleAndItsShot) {
    begin();
    set_window(-100, 1000, -100, 200);
    set_enemy_frame(kFrame, 20, 20);  // half height 10
    // Stage 1 lands when the lower edge reaches 200 and pulls down above 120;
    // stages 3 and 4 land on the clip bottom and pull down above aux.
    set_lives(1);  // no aimed shots: the jump's draw is the only one
    RecordRef<EnemySlot> s = enemy(1, 50, 5, 600, 200, -1, -9);
    s.set(EnemySlot::state, 1);
    s.set(EnemySlot::aux, 150);
    crt_rand_reset();
    std::vector<int> states;
    int landed_at = -1, shot_at = -1, jumped_at = -1;
    for (int i = 0; i < 80 && jumped_at < 0; ++i) {
        const int before = s.get(EnemySlot::state);
        const size_t shots_before = shots.size();
        frame();
        const int now = s.get(EnemySlot::state);
        if (before != now) states.push_back(now);
        if (before == 0 && now == 2) landed_at = i;
        if (before == 2 && now == 1) jumped_at = i;
        if (shots.size() != shots_before) shot_at = i;
    }
    EXPECT_EQ(states, (std::vector<int>{0, 2, 1}));
    ASSERT_GE(landed_at, 0);
    ASSERT_GE(jumped_at, 0);
    EXPECT_EQ(jumped_at - landed_at, 4) << "slides at -4, -5, -6, -7, then jumps";
    EXPECT_EQ(s.get(L().vx), -2);
    EXPECT_EQ(s.get(L().vy), static_cast<int16_t>(41 % 8 - 15));
    EXPECT_EQ(g_rand_state, lcg_after(1, 1)) << "one draw per jump";
    if (stage1()) {
        EXPECT_TRUE(shots.empty());
    } else {
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_GE(shot_at, 0);
        EXPECT_EQ(shots[0][0], 4);
        EXPECT_EQ(shots[0][1], 2);
        EXPECT_EQ(shots[0][2], 2);
        EXPECT_EQ(shots[0][3], u->hop_shot_frame);
        EXPECT_EQ(shots[0][6], 4);
    }
}

TEST_P(EnemyUpdate, HopperLandingLine) {
    begin();
    set_enemy_frame(kFrame, 20, 20);
    // Falling, before the move: stage 1 compares y with 200 - hh (here 190)
    // before moving; stages 3 and 4 compare the moved y with the clip bottom.
    set_window(0, 320, 0, 195);
    struct Case {
        int16_t y;
        bool lands;
    };
    const std::vector<Case> cases =
        stage1() ? std::vector<Case>{{190, true}, {189, false}} : std::vector<Case>{{195, true}, {194, false}};
    for (const Case c : cases) {
        RecordRef<EnemySlot> s = enemy(1, 50, 5, 100, stage1() ? c.y : static_cast<int16_t>(c.y - 1), -1, 1);
        s.set(EnemySlot::state, 0);
        s.set(EnemySlot::aux, 0);
        frame();
        EXPECT_EQ(s.get(EnemySlot::state), c.lands ? 2 : 0) << c.y;
    }
}

TEST_P(EnemyUpdate, DashAimsAtStateThirty) {
    begin();
    ship().set(P::ship_x, 260);
    direction_answer = 12;  // straight right, as the real routine answers (100, 0)
    RecordRef<EnemySlot> s = enemy(6, 50, 7, 160, 100);
    s.set(EnemySlot::state, 29);
    frame();
    EXPECT_TRUE(vectors_asked.empty());
    EXPECT_EQ(s.get(EnemySlot::state), 30);
    frame();
    ASSERT_EQ(vectors_asked.size(), 1u);
    EXPECT_EQ(vectors_asked[0], std::make_pair(int16_t{100}, int16_t{0}));
    EXPECT_EQ(s.get(EnemySlot::aux), 12);
    EXPECT_EQ(s.get(EnemySlot::state), 31);
    EXPECT_EQ(s.get(L().vx), 9);
    EXPECT_EQ(s.get(L().vy), 0);
    frame();
    // Stage 1 steers before it moves: the new velocity counts a frame earlier.
    EXPECT_EQ(s.get(L().x), stage1() ? 178 : 169);
    EXPECT_EQ(vectors_asked.size(), 1u);
}

// The same dash through the stage's own direction routines: the vector to
// the ship names direction 12, whose velocity gives the dash speed.
TEST_P(EnemyUpdate, DashAimsThroughTheRealDirectionRoutines) {
    real_directions = true;
    begin();
    ship().set(P::ship_x, 260);
    RecordRef<EnemySlot> s = enemy(6, 50, 7, 160, 100);
    s.set(EnemySlot::state, 30);
    frame();
    EXPECT_TRUE(vectors_asked.empty());
    EXPECT_EQ(s.get(EnemySlot::aux), 12);
    EXPECT_EQ(s.get(EnemySlot::state), 31);
    EXPECT_EQ(s.get(L().vx), 9);
    EXPECT_EQ(s.get(L().vy), 0);
}

TEST_P(EnemyUpdate, PollsPerSlotAndOnEnteringABody) {
    begin();
    fill_slots(0);
    enemy(0, 50, 3, 160, 100);  // a body everywhere
    enemy(1, 50, 6, 160, 100);  // no body anywhere
    enemy(2, 50, 1, 160, 100);  // a body in stages 3 and 4
    rt_poll_countdown = 200;
    frame();
    // Stage 2's case jump also takes pattern 6, whose body is empty.
    EXPECT_EQ(rt_poll_countdown, 200 - 16 - (stage1() ? 1 : u == &kEnmUpdStg2 ? 3 : 2));
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;
    frame();
    ASSERT_FALSE(poll.loop_ids.empty());
    EXPECT_EQ(poll.loop_ids[0], code_addr(k->seg, u->entry));
}

// One matrix of contacts per stage: barrier, hull, pods.
TEST_P(EnemyUpdate, ContactMatrix) {
    begin();
    struct Case {
        const char* what;
        uint8_t barrier, pods;
        int16_t shield, hp;
        uint8_t type;
        std::vector<uint16_t> answers;  // barrier or hull, then the pods
        // Results per stage: stage 1, stage 3, stage 4.
        int16_t hp_after[3];
        uint8_t barrier_after;
        int hits[3];
        uint8_t flash[3];
        size_t calls;
    };
    const int16_t W = EnemySlot::kWreck;
    const Case cases[] = {
        {"barrier charged, hp 9", 5, 0, 500, 9, 2, {1}, {W, W, W}, 0x84, {0, 0, 0}, {0, 0, 0}, 1},
        {"barrier charged, hp 10", 5, 0, 500, 10, 2, {1}, {W, 10, 10}, 0x84, {0, 0, 0}, {0, 0, 0}, 1},
        {"barrier charged, hp 500", 5, 0, 500, 500, 2, {1}, {W, 500, 500}, 0x84, {0, 0, 0}, {0, 0, 0}, 1},
        {"barrier 81h", 0x81, 0, 500, 11, 2, {1}, {W, 11, 11}, 0x80, {0, 0, 0}, {0, 0, 0}, 1},
        {"barrier missed", 5, 0, 500, 11, 2, {0}, {11, 11, 11}, 5, {0, 0, 0}, {0, 0, 0}, 1},
        {"barrier 80h: the hull", 0x80, 0, 500, 11, 2, {1}, {1, 1, 1}, 0x80, {1, 1, 1}, {1, 100, 1}, 1},
        {"hull hp 10", 0, 0, 500, 10, 2, {1}, {W, W, W}, 0, {1, 1, 1}, {0, 0, 0}, 1},
        {"hull hp 11", 0, 0, 500, 11, 2, {1}, {1, 1, 1}, 0, {1, 1, 1}, {1, 100, 1}, 1},
        {"hull shield 0", 0, 0, 0, 11, 2, {1}, {11, 11, 11}, 0, {0, 0, 0}, {0, 0, 0}, 1},
        {"hull shield 1199", 0, 0, 1199, 11, 2, {1}, {1, 1, 1}, 0, {1, 1, 1}, {1, 100, 1}, 1},
        {"hull shield 1200", 0, 0, 1200, 11, 2, {1}, {11, 11, 11}, 0, {0, 0, 0}, {0, 0, 0}, 1},
        {"hull type 9", 0, 0, 500, 11, 9, {1}, {1, 11, 11}, 0, {1, 0, 0}, {1, 0, 0}, 1},
        {"hull missed", 0, 0, 500, 11, 2, {0}, {11, 11, 11}, 0, {0, 0, 0}, {0, 0, 0}, 1},
        {"pods: first pod", 0, 1, 500, 30, 2, {0, 1}, {20, 20, 20}, 0, {0, 0, 0}, {0, 0, 0}, 2},
        {"pods: second pod", 0, 1, 500, 30, 2, {0, 0, 1}, {20, 20, 20}, 0, {0, 0, 0}, {0, 0, 0}, 3},
        {"pods: both pods hit once", 0, 1, 500, 30, 2, {0, 1, 1}, {20, 20, 20}, 0, {0, 0, 0}, {0, 0, 0}, 2},
        {"pods: hp 10", 0, 1, 500, 10, 2, {0, 1}, {W, W, W}, 0, {0, 0, 0}, {0, 0, 0}, 2},
        {"hull then pod", 0, 1, 500, 30, 2, {1, 1}, {10, 10, 10}, 0, {1, 1, 1}, {1, 100, 1}, 2},
        {"destroyed by the hull skips the pods", 0, 1, 500, 10, 2, {1, 1}, {W, W, W}, 0, {1, 1, 1}, {0, 0, 0}, 1},
    };
    // Stage 2 settles contacts as stage 4 does.
    const int at = stage1() ? 0 : u == &kEnmUpdStg3 ? 1 : 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlaps.clear();
        overlap_answers.assign(c.answers.begin(), c.answers.end());
        spies.calls.clear();
        ship().set(P::barrier, c.barrier);
        ship().set(P::orbiter, c.pods);
        ship().set(P::shield, c.shield);
        ship().set(P::orbiter_dx, 20);
        ship().set(P::orbiter_dy, -6);
        set_lives(1);
        const RecordRef<EnemySlot> s = enemy(7, c.hp, 0, 70, 104, 0, 0, c.type);
        frame();
        EXPECT_EQ(s.get(EnemySlot::hp), c.hp_after[at]);
        EXPECT_EQ(ship().get(P::barrier), c.barrier_after);
        EXPECT_EQ(calls_of(hit_spy).size(), static_cast<size_t>(c.hits[at]));
        if (c.hp_after[at] != W) {
            EXPECT_EQ(s.get(L().hit_flash), c.flash[at]);
        }
        EXPECT_EQ(overlaps.size(), c.calls);
    }
}

TEST_P(EnemyUpdate, ContactArguments) {
    begin();
    const uint16_t wld = world();
    const uint16_t ef = k->frames, sf = u->ship_frames;
    ship().set(P::orbiter_dx, 20);
    ship().set(P::orbiter_dy, -6);
    ship().set(P::orbiter, 1);
    ship().set(P::barrier, 3);
    enemy(7, 500, 0, 70, 104);
    frame();
    ASSERT_EQ(overlaps.size(), 3u);
    EXPECT_EQ(overlaps[0], (std::vector<uint16_t>{kFrame, 63, 60, 100, 70, 104, ef, wld, sf, wld, 0}));
    EXPECT_EQ(overlaps[1], (std::vector<uint16_t>{72, kFrame, 80, 94, 70, 104, sf, wld, ef, wld, 0}));
    EXPECT_EQ(overlaps[2], (std::vector<uint16_t>{72, kFrame, 40, 106, 70, 104, sf, wld, ef, wld, 0}));
    overlaps.clear();
    ship().set(P::barrier, 0);
    ship().set(P::orbiter, 0);
    frame();
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], (std::vector<uint16_t>{kShipFrame, kFrame, 60, 100, 70, 104, sf, wld, ef, wld, 0}));
}

TEST_P(EnemyUpdate, AboveWreckPointsMovesButNeverTouches) {
    begin();
    ship().set(P::orbiter, 1);
    set_lives(1);
    overlap_answers = {1, 1, 1};
    RecordRef<EnemySlot> s = enemy(0, 1201, 0, 70, 104, 2, 0);
    s.set(L().age, 9);
    frame();
    EXPECT_EQ(s.get(L().x), 72);
    EXPECT_EQ(s.get(L().age), 10);
    EXPECT_TRUE(overlaps.empty());
    EXPECT_TRUE(aimed_ages.empty());
    // Free slots are left alone, age included.
    s = enemy(0, -4, 0, 70, 104, 2, 0);
    frame();
    EXPECT_EQ(s.get(L().x), 70);
    EXPECT_EQ(s.get(L().age), 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, EnemyUpdate, ::testing::Values("stg1", "stg2", "stg3", "stg4"));

// --- per-stage bodies ----------------------------------------------------------------

class EnemyUpdateStage : public EnemyUpdate {};

TEST_F(EnemyUpdateStage, RandomReAimAtRollsAboveSeventy) {
    for (const char* stage : {"stg1", "stg2"}) {
        SCOPED_TRACE(stage);
        begin(stage);
        direction_answer = 4;
        // A generator state whose next value gives the roll wanted.
        auto state_for_roll = [](int roll) {
            for (uint32_t st = 1;; ++st) {
                const uint32_t next = st * 214013u + 2531011u;
                if (static_cast<int>((next >> 16) & 0x7FFF) % 100 + 1 == roll) return st;
            }
        };
        for (const auto& [roll, aims] : {std::pair{70, false}, std::pair{71, true}}) {
            RecordRef<EnemySlot> s = enemy(0, 50, 8, 160, 100, 1, 1);
            s.set(EnemySlot::state, 5);
            vectors_asked.clear();
            g_rand_state = state_for_roll(roll);
            frame();
            EXPECT_EQ(vectors_asked.size(), aims ? 1u : 0u) << roll;
            EXPECT_EQ(s.get(EnemySlot::state), aims ? 1 : 6);
            EXPECT_EQ(s.get(L().vx), aims ? -5 : 1) << "shifted by 6";
        }
    }
}

TEST_F(EnemyUpdateStage, Stage3RiseAndDash) {
    begin("stg3");
    // Pattern 1: the top of the rise clears state; gravity above 120.
    RecordRef<EnemySlot> s = enemy(0, 50, 1, 100, 110, 0, 0);
    s.set(EnemySlot::state, 1);
    frame();
    EXPECT_EQ(s.get(EnemySlot::state), 0);
    EXPECT_EQ(s.get(L().vy), 1);
    // Pattern 2: drift grows to -5, then the dash below aux.
    s = enemy(0, 50, 2, 200, 150, -4, -6);
    s.set(EnemySlot::aux, 140);
    frame();
    EXPECT_EQ(s.get(L().vx), -5);
    EXPECT_EQ(s.get(L().vy), -6);
    frame();
    EXPECT_EQ(s.get(L().vx), -12);
    EXPECT_EQ(s.get(L().vy), 0);
}

TEST_F(EnemyUpdateStage, Stage4HangsAndFollowsTheKeys) {
    begin("stg4");
    // Mode 8: sits at half height + age % 3 until the ship is near.
    RecordRef<EnemySlot> s = enemy(0, 50, 8, 200, 30, -4, 0);
    for (int i = 1; i <= 3; ++i) {
        frame();
        EXPECT_EQ(s.get(L().y), 8 + i % 3);
    }
    EXPECT_EQ(s.get(L().vy), 0);
    ship().set(P::ship_x, 180);  // x 184 after the move, below 190
    frame();
    EXPECT_EQ(s.get(L().vy), 12);
    frame();
    EXPECT_EQ(s.get(L().y), 8 + 4 % 3 + 12 + 0) << "y no longer reset once falling";

    // Mode 9: up adds 4, down takes 4.
    struct Case {
        uint16_t input;
        int16_t y;
    };
    for (const Case c : {Case{0, 100}, Case{0x0004, 104}, Case{0x0008, 96}, Case{0x000C, 100}}) {
        s = enemy(0, 50, 9, 200, 100);
        wr16(world(), u->input.off, c.input);
        frame();
        EXPECT_EQ(s.get(L().y), c.y) << c.input;
    }
}

TEST_F(EnemyUpdateStage, Stage2ChainTypeStaysOutsideTheWindow) {
    begin("stg2");
    RecordRef<EnemySlot> s = enemy(0, 50, 0, 900, 100, 0, 0, 9);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), 50);
    s = enemy(0, 50, 0, 900, 100, 0, 0, 8);
    frame();
    EXPECT_EQ(s.get(EnemySlot::hp), 0);
}

class EnemyChain : public EnemyUpdate {
protected:
    const enm::ChainPlaces& c = kEnmUpdStg2.chain;
    void boss8(uint16_t off, uint8_t v) { wr8(world(), off, v); }
    void boss16(uint16_t off, int16_t v) { wr16(world(), off, static_cast<uint16_t>(v)); }
    uint8_t boss8(uint16_t off) const { return rd8(world(), off); }
    int16_t boss16(uint16_t off) const { return static_cast<int16_t>(rd16(world(), off)); }
    void setup() {
        begin("stg2");
        wr16(dgroup, c.boss.seg_word.off, world());
        wr16(dgroup, c.swing.seg_word.off, dgroup);
        for (uint16_t t = 0; t <= 10; ++t)
            wr8(dgroup, static_cast<uint16_t>(c.swing.off + t), static_cast<uint8_t>(t + 1));
        set_enemy_frame(4, 20, 16);
        set_enemy_frame(5, 20, 16);
        set_enemy_frame(7, 20, 16);
        boss16(c.hp, 300);
        boss8(c.mode, 0);
        boss8(c.fast, 0);
        boss16(c.counter, 0);
        boss16(c.x, 200);
        boss16(c.y, 90);
        boss16(c.vx, -2);
        boss16(c.vy, -3);
        boss8(c.released, 9);
        boss8(c.speed_step, 9);
        set_window(-1000, 1000, -1000, 1000);
    }
    // Links 1, 2, 3 in slots 15, 14, 13 as the boss's phase start leaves them.
    void links() {
        for (uint16_t n = 1; n <= 3; ++n) {
            RecordRef<EnemySlot> s = enemy(static_cast<uint16_t>(16 - n), 30, 9, 0, 0, 0, 0, 9);
            s.set(EnemySlot::state, static_cast<uint8_t>(n));
            s.set(EnemySlot::aux, 1);
            s.set(L().tick, 9);
        }
    }
};

TEST_F(EnemyChain, HangsBelowTheBossWithItsFrames) {
    setup();
    links();
    frame();
    for (uint16_t n = 1; n <= 3; ++n) {
        const RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(16 - n));
        EXPECT_EQ(s.get(L().x), 200);
        EXPECT_EQ(s.get(L().y), 90 + n * (8 / 2) * 3) << n;  // hh 8
        EXPECT_EQ(s.get(L().frame), 4) << "age 1";
    }
    frame();
    EXPECT_EQ(slot(15).get(L().frame), 5);
    boss16(c.hp, 1200);
    frame();
    EXPECT_EQ(slot(15).get(L().frame), 5) << "age 3";
    boss16(c.hp, 1201);
    frame();
    EXPECT_EQ(slot(15).get(L().frame), 7);
}

TEST_F(EnemyChain, TheFirstLinkReleasesTheChain) {
    setup();
    links();
    boss8(c.mode, 1);
    boss16(c.y, 70);
    frame();
    EXPECT_EQ(boss8(c.mode), 1) << "not above 70 yet";
    boss16(c.y, 69);
    boss16(c.counter, 3);
    frame();
    EXPECT_EQ(boss8(c.mode), 2);
    EXPECT_EQ(boss8(c.released), 0);
    EXPECT_EQ(boss8(c.speed_step), 5);
    EXPECT_EQ(boss16(c.vx), 0);
    EXPECT_EQ(boss16(c.vy), 0);
    EXPECT_EQ(boss16(c.counter), 0);
    // Links 2 and 3 (lower slots) were reset under mode 1 before link 1.
    for (uint16_t n = 1; n <= 3; ++n) {
        const RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(16 - n));
        EXPECT_EQ(s.get(EnemySlot::aux), 0) << n;
        EXPECT_EQ(s.get(L().tick), 5) << n;
    }
}

TEST_F(EnemyChain, ReleaseCounterGatesTheSwing) {
    setup();
    links();
    boss8(c.mode, 2);
    for (uint16_t n = 1; n <= 3; ++n) {
        RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(16 - n));
        s.set(EnemySlot::aux, 0);
        s.set(L().tick, 5);
    }
    struct Case {
        int16_t counter;
        bool swings[3];
    };
    for (const Case cs : {Case{2, {true, false, false}}, Case{3, {true, true, false}}, Case{4, {true, true, true}},
                          Case{5, {true, true, true}}}) {
        boss16(c.counter, cs.counter);
        for (uint16_t n = 1; n <= 3; ++n) {
            RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(16 - n));
            s.set(L().tick, 5);
            s.set(L().vx, 77);
            s.set(L().vy, 0);
        }
        frame();
        for (uint16_t n = 1; n <= 3; ++n) {
            const RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(16 - n));
            const int16_t f = static_cast<int16_t>((4 - n) * 3);
            EXPECT_EQ(s.get(L().vx), cs.swings[n - 1] ? 6 * f : 0) << cs.counter << " link " << n;
            EXPECT_EQ(s.get(L().tick), cs.swings[n - 1] ? 6 : 5);
        }
    }
    // The turn at tick 10 and the doubled speed below tick 5.
    RecordRef<EnemySlot> s = slot(15);
    s.set(L().tick, 10);
    s.set(EnemySlot::aux, 0);
    frame();
    EXPECT_EQ(s.get(L().vx), 11 * 9);
    EXPECT_EQ(s.get(L().tick), 0);
    EXPECT_EQ(s.get(EnemySlot::aux), 1);
    boss8(c.fast, 1);
    frame();
    EXPECT_EQ(s.get(L().vx), -1 * 9 * 2);
    EXPECT_EQ(s.get(L().tick), 1);
    boss8(c.mode, 3);
    frame();
    EXPECT_EQ(s.get(L().vx), 0);
    EXPECT_EQ(s.get(L().vy), 0);
}

}  // namespace
}  // namespace enmtest
