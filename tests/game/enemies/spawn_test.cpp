// Spawning in every stage: the common fields, each stage's set-up cases
// (fields written, fields left as the previous occupant had them, rand
// draws used), and stage 5's spawn for the final boss.
//
// rand is the real runtime function seeded to 1: its first values are 41,
// 18467, 6334 and 26500.
#include <gtest/gtest.h>

#include <climits>

#include "tests/game/enemies/enemy_fixture.h"

namespace enmtest {
namespace {

constexpr int32_t S = INT32_MIN;  // the field keeps the previous occupant's value

// The previous occupant of slot 15.
constexpr uint8_t kOldState = 0xA1, kOldAux = 0xA2, kOldTick = 0xA4;
constexpr int16_t kOldX = 0x1111, kOldY = 0x2222, kOldVx = 0x3333, kOldVy = 0x4444;

constexpr int16_t kShipX = 220, kShipY = 112, kBossX = 250, kBossY = 90;

struct Placement {
    uint16_t pattern, row;
    int32_t state, aux, x, y, vx, vy;
    int draws;
};

// Stage 1 (bottom 200).
const Placement kStage1[] = {
    {0, 4, 4, S, 320, 112, -10, 0, 0},     // aimed: ship straight left, direction 4
    {0x20, 4, 4, S, 320, 112, -10, 0, 0},  // stored as 20h, set up as 0
    {1, 2, S, S, 100, 0, 0, 8, 1},         // 41 % 6 + 3
    {2, 1, S, S, 320, 37, -6, 0, 2},       // 41 % 5 - 7, 18467 % 5 - 2
    {3, 0, 3, 1, 320, 12, -9, 3, 0},      {4, 7, 5, 0, 320, 187, -9, -4, 0},
    {5, 3, 1, S, 140, 200, -1, -14, 1},  // 41 % 8 - 15
    {6, 5, S, S, 320, 137, -6, 0, 1},     {7, 0, 0, S, 320, 0, 0, 0, 0},
    {7, 3, 0, S, 160, 200, 0, 0, 0},      {7, 5, 0, S, 0, 100, 0, 0, 0},
    {7, 8, 0, S, 160, 100, 0, 0, 0},   // beyond the eight points: the centre
    {8, 6, 0, S, 245, 76, 3, -10, 4},  // around the boss: 41 % 31, 18467 % 11, 6334 % 21, 26500 % 4
    {9, 2, S, S, S, S, S, S, 0},          {31, 2, S, S, S, S, S, S, 0},
};
// Stage 2 (bottom 190).
const Placement kStage2[] = {
    {0, 4, 4, S, 320, 112, -10, 0, 0},    {1, 2, 1, S, 100, 190, 0, -14, 1},
    {2, 3, S, 112, 290, 190, -1, -6, 1},  // aux: the ship's y; 41 % 3 - 8
    {3, 0, 3, 1, 320, 12, -9, 3, 0},      {4, 7, 5, 0, 320, 187, -9, -4, 0},
    {5, 3, 1, 190, 140, 190, -1, -14, 1},  // previous aux A2h above 150: the bottom
    {6, 5, S, S, 320, 137, -6, 0, 1},     {7, 2, 0, S, 320, 190, 0, 0, 0},
    {7, 6, 0, S, 0, 0, 0, 0, 0},          {8, 0, 0, S, 245, 76, 3, -10, 4},
    {10, 2, S, S, S, S, S, S, 0},
};
// Stage 3: modes 0 to 7 as stage 2; 8 and up get no set-up.
const Placement kStage3[] = {
    {0, 4, 4, S, 320, 112, -10, 0, 0}, {1, 2, 1, S, 100, 190, 0, -14, 1}, {2, 3, S, 112, 290, 190, -1, -6, 1},
    {3, 0, 3, 1, 320, 12, -9, 3, 0},   {4, 7, 5, 0, 320, 187, -9, -4, 0}, {5, 3, 1, 190, 140, 190, -1, -14, 1},
    {6, 5, S, S, 320, 137, -6, 0, 1},  {7, 3, 0, S, 160, 190, 0, 0, 0},   {8, 2, S, S, S, S, S, S, 0},
    {9, 2, S, S, S, S, S, S, 0},
};
// Stage 4: 8 hangs from the top (frame 30h is 26 high), 9 is 6.
const Placement kStage4[] = {
    {0, 4, 4, S, 320, 112, -10, 0, 0},   {1, 2, 1, S, 100, 190, 0, -14, 1},
    {2, 3, S, 112, 290, 190, -1, -6, 1}, {3, 0, 3, 1, 320, 12, -9, 3, 0},
    {4, 7, 5, 0, 320, 187, -9, -4, 0},   {5, 3, 1, 190, 140, 190, -1, -14, 1},
    {6, 5, S, S, 320, 137, -6, 0, 1},    {7, 4, 0, S, 0, 190, 0, 0, 0},
    {8, 6, S, 6, 320, 13, -4, 0, 0},     {9, 5, S, S, 320, 137, -6, 0, 1},
    {12, 2, S, S, S, S, S, S, 0},        {0xE5, 3, 1, 190, 140, 190, -1, -14, 1},  // bits 5 to 7 travel with the mode
};

class EnemySpawn : public EnemyTest, public ::testing::WithParamInterface<const char*> {
protected:
    void begin() {
        start(GetParam());
        set_ship(kShipX, kShipY);
        if (k->boss_x.seg_word.off != 0) {
            wr16(world(), k->boss_x.off, static_cast<uint16_t>(kBossX));
            wr16(world(), k->boss_y.off, static_cast<uint16_t>(kBossY));
        }
        set_clip_bottom(k == &kEnmStg1 ? 999 : 190);  // stage 1 ignores the clip window
        set_type(2, 0x0130, 20, 6, 4);
        set_frame_height(0x30, 26);
        direction_answer = 4;
    }
    void stale(uint16_t i) {
        const RecordRef<EnemySlot> s = slot(i);
        s.set(EnemySlot::state, kOldState);
        s.set(EnemySlot::aux, kOldAux);
        if (L().has_tick) s.set(L().tick, kOldTick);
        s.set(L().x, kOldX);
        s.set(L().y, kOldY);
        s.set(L().vx, kOldVx);
        s.set(L().vy, kOldVy);
        s.set(L().hit_flash, 9);
        s.set(L().age, 99);
    }
    std::vector<Placement> cases() const {
        if (k == &kEnmStg1) return {std::begin(kStage1), std::end(kStage1)};
        if (k == &kEnmStg2) return {std::begin(kStage2), std::end(kStage2)};
        if (k == &kEnmStg3) return {std::begin(kStage3), std::end(kStage3)};
        return {std::begin(kStage4), std::end(kStage4)};
    }
};

TEST_P(EnemySpawn, SetUpCasesWriteTheirFieldsAndDrawTheirValues) {
    begin();
    for (const Placement& c : cases()) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " row " << c.row);
        fill_slots(0);
        stale(15);
        crt_rand_reset();
        vectors_asked.clear();
        spawn(2, c.row, c.pattern);
        const RecordRef<EnemySlot> s = slot(15);
        // The common part.
        EXPECT_EQ(s.get(EnemySlot::hp), 20);
        EXPECT_EQ(s.get(L().type), 2);
        EXPECT_EQ(s.get(L().frame), 0x30);
        EXPECT_EQ(s.get(L().shot_kind), 6);
        EXPECT_EQ(s.get(L().hit_flash), 0);
        EXPECT_EQ(s.get(L().age), 0);
        EXPECT_EQ(s.get(L().pattern), c.pattern);
        if (L().has_tick) {
            EXPECT_EQ(s.get(L().tick), kOldTick);
        }
        // The set-up.
        auto expect = [](int32_t want, int32_t old, int32_t got, const char* field) {
            EXPECT_EQ(got, want == S ? old : want) << field;
        };
        expect(c.state, kOldState, s.get(EnemySlot::state), "state");
        expect(c.aux, kOldAux, s.get(EnemySlot::aux), "aux");
        expect(c.x, kOldX, s.get(L().x), "x");
        expect(c.y, kOldY, s.get(L().y), "y");
        expect(c.vx, kOldVx, s.get(L().vx), "vx");
        expect(c.vy, kOldVy, s.get(L().vy), "vy");
        EXPECT_EQ(g_rand_state, lcg_after(1, c.draws)) << "rand draws";
        if ((c.pattern & 0x1F) == 0) {
            ASSERT_EQ(vectors_asked.size(), 1u);
            EXPECT_EQ(vectors_asked[0], std::make_pair(int16_t{-100}, int16_t{0}));
        }
        for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(slot(i).get(EnemySlot::hp), 0);
    }
}

TEST_P(EnemySpawn, NothingForTypeHundredOrAFullTable) {
    begin();
    set_type(35, 0x0130, 20, 6, 4);
    stale(15);
    const std::vector<uint8_t> before = peek_bytes(world(), k->table, 16u * L().size);
    const int32_t polls = rt_poll_countdown;
    spawn(100, 2, 1);
    EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), before);
    EXPECT_EQ(rt_poll_countdown, polls) << "the free-slot search does not run";
    EXPECT_EQ(g_rand_state, 1u);

    fill_slots(3);
    const std::vector<uint8_t> full = peek_bytes(world(), k->table, 16u * L().size);
    spawn(35, 2, 1);
    spawn(2, 2, 8);
    EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), full);
    EXPECT_EQ(g_rand_state, 1u) << "no draw on a full table";
}

TEST_P(EnemySpawn, TakesTheHighestFreeSlot) {
    begin();
    fill_slots(7);
    slot(2).set(EnemySlot::hp, 0);
    slot(5).set(EnemySlot::hp, -3);
    spawn(2, 0, 3);
    EXPECT_EQ(slot(5).get(EnemySlot::hp), 20);
    EXPECT_EQ(slot(2).get(EnemySlot::hp), 0);
    spawn(2, 0, 3);
    EXPECT_EQ(slot(2).get(EnemySlot::hp), 20);
}

TEST_P(EnemySpawn, TypeRowIsTheLowSevenBits) {
    begin();
    set_type(0x23, 0x0070, 33, 5, 3);  // row 35 (stage 1 draws its frame)
    set_type(0x64, 0x0080, 44, 7, 2);  // row 100
    spawn(0xA3, 0, 3);
    EXPECT_EQ(slot(15).get(L().type), 0xA3);
    EXPECT_EQ(slot(15).get(EnemySlot::hp), 33);
    EXPECT_EQ(slot(15).get(L().shot_kind), 5);
    if (k == &kEnmStg1) {
        EXPECT_EQ(slot(15).get(L().frame), 0x72);  // first frame + 41 % 3
        EXPECT_EQ(g_rand_state, lcg_after(1, 1));
    } else {
        EXPECT_EQ(slot(15).get(L().frame), 0x70);
        EXPECT_EQ(g_rand_state, 1u);
    }
    spawn(0xE4, 0, 3);  // E4h is not 100
    EXPECT_EQ(slot(14).get(L().type), 0xE4);
    EXPECT_EQ(slot(14).get(EnemySlot::hp), 44);
}

TEST_P(EnemySpawn, ChainTypeFrameByRowParity) {
    begin();
    set_type(9, 0x0050, 30, 6, 2);
    struct Case {
        uint16_t row;
        uint8_t parity_frame;
    };
    const Case rows[] = {{0, 0x50}, {1, 0x51}, {3, 0x51}, {6, 0x50}, {0xFFFF, 0x4F}};
    const bool by_parity = k == &kEnmStg2 || k == &kEnmStg4;
    for (const Case& c : rows) {
        fill_slots(0);
        spawn(9, c.row, 12);
        EXPECT_EQ(slot(15).get(L().frame), by_parity ? c.parity_frame : 0x50) << c.row;
    }
}

TEST_P(EnemySpawn, TheCaseJumpPollsInStagesOneAndTwo) {
    begin();
    rt_poll_countdown = 100;
    spawn(2, 0, 3);
    EXPECT_EQ(rt_poll_countdown, 100 - 16 - (k->polls_case_jump ? 1 : 0));
    rt_poll_countdown = 100;
    spawn(2, 0, 25);  // no set-up: no case jump
    EXPECT_EQ(rt_poll_countdown, 100 - 16);
}

INSTANTIATE_TEST_SUITE_P(Stages, EnemySpawn, ::testing::Values("stg1", "stg2", "stg3", "stg4"));

// The hopper's turn line (stages 2 to 4): the previous occupant's byte
// against the bottom less 40.
class EnemySpawnTurnLine : public EnemySpawn {};

TEST_P(EnemySpawnTurnLine, PreviousByteAgainstBottomLessForty) {
    begin();
    set_clip_bottom(200);
    struct Case {
        uint8_t previous, aux;
    };
    for (const Case c : {Case{0, 152}, Case{160, 152}, Case{161, 200}, Case{170, 200}}) {
        fill_slots(0);
        slot(15).set(EnemySlot::aux, c.previous);
        spawn(2, 1, 5);
        EXPECT_EQ(slot(15).get(EnemySlot::aux), c.aux) << int{c.previous};
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, EnemySpawnTurnLine, ::testing::Values("stg2", "stg3", "stg4"));

// Stage 2's links below the boss: boss x, boss y + row * the frame's height.
class EnemySpawnChain : public EnemyTest {};

TEST_F(EnemySpawnChain, LinksHangOneFrameHeightApart) {
    start("stg2");
    set_type(9, 0x0050, 30, 6, 2);
    set_frame_height(0x50, 14);
    set_frame_height(0x51, 18);
    wr16(world(), kEnmStg2.boss_x.off, 200);
    wr16(world(), kEnmStg2.boss_y.off, 40);
    for (uint16_t row : {1, 2, 3}) spawn(9, row, 9);
    struct Want {
        uint16_t slot;
        uint8_t state, frame;
        int16_t y;
    };
    for (const Want w : {Want{15, 1, 0x51, 58}, Want{14, 2, 0x50, 68}, Want{13, 3, 0x51, 94}}) {
        const RecordRef<EnemySlot> s = slot(w.slot);
        EXPECT_EQ(s.get(EnemySlot::state), w.state);
        EXPECT_EQ(s.get(L().frame), w.frame);
        EXPECT_EQ(s.get(L().x), 200);
        EXPECT_EQ(s.get(L().y), w.y);
        EXPECT_EQ(s.get(L().vx), 0);
        EXPECT_EQ(s.get(L().vy), 0);
    }
    EXPECT_EQ(g_rand_state, 1u);
}

// --- stage 5 -------------------------------------------------------------------------

class EnemySpawn5 : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        start("stg5");
        set_type(0, 0x0020, 12, 0, 2);
        set_type(1, 0x0024, 15, 0, 2);
        set_type(2, 0x0028, 18, 0, 2);
        wr16(world(), kEnmSpawnStg5.boss_x.off, 230);
        wr16(world(), kEnmSpawnStg5.boss_y.off, 95);
    }
    void stale(uint16_t i) {
        slot(i).set(EnemySlot::state, kOldState);
        slot(i).set(EnemySlot::aux, kOldAux);
        slot(i).set(L().seen_signal, 0x77);
        slot(i).set(L().x, kOldX);
        slot(i).set(L().y, kOldY);
        slot(i).set(L().vx, kOldVx);
        slot(i).set(L().vy, kOldVy);
        slot(i).set(L().age, 99);
        slot(i).set(L().hit_flash, 9);
        wr8(world(), static_cast<uint16_t>(slot(i).base() + 8), 0x5A);
    }
};

TEST_F(EnemySpawn5, TheRingLeavesTheBossInEightDirections) {
    for (uint16_t u = 0; u < 8; ++u) spawn(0, u, 0);
    const int16_t v[8][2] = {{0, 18}, {-13, 13}, {-18, 0}, {-13, -13}, {0, -18}, {13, -13}, {18, 0}, {13, 13}};
    for (uint16_t u = 0; u < 8; ++u) {
        const RecordRef<EnemySlot> s = slot(static_cast<uint16_t>(15 - u));
        SCOPED_TRACE(u);
        EXPECT_EQ(s.get(EnemySlot::hp), 12);
        EXPECT_EQ(s.get(L().type), 0);
        EXPECT_EQ(s.get(L().frame), 0x20);
        EXPECT_EQ(s.get(EnemySlot::state), 2 * u);
        EXPECT_EQ(s.get(L().x), 230);
        EXPECT_EQ(s.get(L().y), 95);
        EXPECT_EQ(s.get(L().vx), v[u][0]);
        EXPECT_EQ(s.get(L().vy), v[u][1]);
        EXPECT_EQ(s.get(L().age), 0);
        EXPECT_EQ(s.get(L().pattern), 0);
    }
    EXPECT_EQ(slot(7).get(EnemySlot::hp), 0);
    EXPECT_EQ(g_rand_state, 1u) << "no draws";
}

TEST_F(EnemySpawn5, LinesByStep) {
    struct Case {
        uint16_t kind, step, mode;
        int32_t state, aux, seen, x, y, vx, vy, tick;
        uint8_t type, frame;
        int16_t hp;
    };
    const Case cases[] = {
        {2, 3, 1, S, 0xAF, 0, 230, 175, 0, 0, 8, 2, 0x28, 18},
        {2, 2, 1, S, 0x7D, 0, 230, 125, 0, 0, 0, 2, 0x28, 18},
        {2, 0, 1, S, 0x19, 0, 230, 25, 0, 0, 0, 2, 0x28, 18},
        {2, 5, 1, S, 0x13, 0, 230, 275, 0, 0, 8, 2, 0x28, 18},
        {2, 0xFFFF, 1, S, 0xE7, 0, 230, -25, 0, 0, 8, 2, 0x28, 18},
        {2, 2, 0x21, S, 0x7D, 0, 230, 125, 0, 0, 0, 2, 0x28, 18},     // mode 1 in the low bits
        {0x81, 2, 1, S, 0x7D, 0, 230, 125, 0, 0, 0, 0x81, 0x24, 15},  // row 1 for kind 81h
        {2, 2, 2, S, S, S, S, S, S, S, 0, 2, 0x28, 18},               // no set-up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " step " << c.step << " mode " << c.mode);
        fill_slots(0);
        stale(15);
        spawn(c.kind, c.step, c.mode);
        const RecordRef<EnemySlot> s = slot(15);
        auto expect = [](int32_t want, int32_t old, int32_t got, const char* field) {
            EXPECT_EQ(got, want == S ? old : want) << field;
        };
        EXPECT_EQ(s.get(EnemySlot::hp), c.hp);
        EXPECT_EQ(s.get(L().type), c.type);
        EXPECT_EQ(s.get(L().frame), c.frame);
        EXPECT_EQ(s.get(L().hit_flash), 0);
        EXPECT_EQ(s.get(L().pattern), c.mode);
        expect(c.state, kOldState, s.get(EnemySlot::state), "dir");
        expect(c.aux, kOldAux, s.get(EnemySlot::aux), "param");
        expect(c.seen, 0x77, s.get(L().seen_signal), "seen_signal");
        expect(c.x, kOldX, s.get(L().x), "x");
        expect(c.y, kOldY, s.get(L().y), "y");
        expect(c.vx, kOldVx, s.get(L().vx), "vx");
        expect(c.vy, kOldVy, s.get(L().vy), "vy");
        EXPECT_EQ(s.get(L().age), c.tick);
        EXPECT_EQ(rd8(world(), static_cast<uint16_t>(s.base() + 8)), 0x5A) << "byte 8 untouched";
    }
}

TEST_F(EnemySpawn5, NothingForKindHundredOrAFullTable) {
    stale(15);
    const std::vector<uint8_t> before = peek_bytes(world(), k->table, 320);
    const int32_t polls = rt_poll_countdown;
    spawn(100, 0, 0);
    EXPECT_EQ(peek_bytes(world(), k->table, 320), before);
    EXPECT_EQ(rt_poll_countdown, polls);
    fill_slots(4);
    const std::vector<uint8_t> full = peek_bytes(world(), k->table, 320);
    spawn(0, 1, 0);
    spawn(2, 1, 1);
    EXPECT_EQ(peek_bytes(world(), k->table, 320), full);
    EXPECT_TRUE(calls_of(to_spy).empty());
}

TEST_F(EnemySpawn5, EachModeBranchPollsOnce) {
    rt_poll_countdown = 100;
    spawn(0, 1, 0);
    EXPECT_EQ(rt_poll_countdown, 100 - 16 - 1);
    rt_poll_countdown = 100;
    spawn(2, 1, 1);
    EXPECT_EQ(rt_poll_countdown, 100 - 16 - 1);
    rt_poll_countdown = 100;
    spawn(2, 1, 2);
    EXPECT_EQ(rt_poll_countdown, 100 - 16);
}

}  // namespace
}  // namespace enmtest
