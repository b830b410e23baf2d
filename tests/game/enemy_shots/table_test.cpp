// The enemy-shot table of the five stage programs: clearing, the free-slot
// report, removal and firing, through the dispatcher.
#include <gtest/gtest.h>

#include <vector>

#include "dos/crt_shims.h"
#include "tests/game/enemy_shots/eshot_fixture.h"

namespace eshottest {
namespace {

using S = ShotSlot;

class Table : public EshotTest {};

TEST_P(Table, FreeSlotReports) {
    struct Case {
        std::vector<int> free;
        int16_t busy_value;
        uint16_t want;
    };
    const Case cases[] = {
        {{}, 1, 0x00C8},       {{0}, 1, 0x0100}, {{3, 17}, 1, 0x0211},
        {{3, 10}, -1, 0x020A}, {{}, -1, 0x00C8}, {{31}, 1200, 0x011F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free.size() << " free, busy " << c.busy_value);
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(S::state, c.busy_value);
        for (int i : c.free) shot(static_cast<uint16_t>(i)).set(S::state, 0);
        EXPECT_EQ(find_free(), c.want);
    }
    for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(S::state, 0);
    EXPECT_EQ(find_free(), 0x201F);
}

TEST_P(Table, ClearWritesOnlyTheStateWords) {
    // The enemy shots, the enemies and the special shots lie together; the
    // main shots elsewhere.
    const auto low_end = static_cast<uint16_t>(k->special_start + kSpecialShots * l().size);
    const auto main_len = static_cast<uint16_t>(kMainShots * l().size + 4);
    const auto fill = [&](uint16_t from, uint16_t n) {
        for (uint16_t i = 0; i < n; ++i) wr8(world(), static_cast<uint16_t>(from + i), static_cast<uint8_t>(i * 7 + 3));
    };
    fill(0, low_end + 4);
    fill(k->main_start, main_len);
    std::vector<uint8_t> low = peek_bytes(world(), 0, low_end + 4u);
    std::vector<uint8_t> main = peek_bytes(world(), k->main_start, main_len);
    const uint32_t writes = g_mem_writes;
    call_at(k->clear_off);
    EXPECT_EQ(g_mem_writes - writes, 4u + 6 + 2 * (32 + 23 + 8));
    for (uint16_t i = 0; i < 32; ++i) low[shot(i).base()] = low[shot(i).base() + 1u] = 0;
    for (uint16_t i = 0; i < 8; ++i) low[special_shot(i).base()] = low[special_shot(i).base() + 1u] = 0;
    for (uint16_t i = 0; i < 23; ++i) main[i * l().size] = main[i * l().size + 1u] = 0;
    EXPECT_EQ(peek_bytes(world(), 0, low_end + 4u), low);
    EXPECT_EQ(peek_bytes(world(), k->main_start, main_len), main);
}

TEST_P(Table, RemoveWritesStateAndX) {
    if (k->remove_off == 0) GTEST_SKIP() << "no removal routine in " << k->program;
    for (uint16_t b = 0; b < 2 * l().size; ++b) wr8(world(), static_cast<uint16_t>(shot(5).base() + b), 0x5A);
    for (int pass = 0; pass < 2; ++pass) {
        push_args({5});
        call_at(k->remove_off);
        for (uint16_t b = 0; b < 2 * l().size; ++b) {
            const auto at = static_cast<uint16_t>(shot(5).base() + b);
            uint8_t want = 0x5A;
            if (b < 2) want = 0;
            if (b == l().x.off) want = 0xF4;
            if (b == l().x.off + 1u) want = 0x01;
            EXPECT_EQ(peek8(world(), at), want) << "byte " << b;
        }
    }
}

TEST_P(Table, FireFillsTheHighestFreeSlot) {
    for (uint16_t b = 2; b < l().size; ++b) wr8(world(), static_cast<uint16_t>(shot(31).base() + b), 0x77);
    fire(0, 1, 0, 33, 100, 50, 2);
    const RecordRef<S> s = shot(31);
    EXPECT_EQ(s.get(S::state), 1);
    EXPECT_EQ(s.get(S::target), 0);
    EXPECT_EQ(s.get(l().frame), 33);
    EXPECT_EQ(s.get(l().kind), 0);
    EXPECT_EQ(s.get(l().x), 100);
    EXPECT_EQ(s.get(l().y), 50);
    EXPECT_EQ(s.get(l().vx), 0);
    EXPECT_EQ(s.get(l().vy), 600);
    EXPECT_EQ(s.get(l().x100), 10000);
    EXPECT_EQ(s.get(l().y100), 5000);
    if (l().aux_is_word) {
        EXPECT_EQ(s.get(l().aux16), 0x7777) << "aux is left alone";
    } else {
        EXPECT_EQ(s.get(l().aux8), 0x77) << "aux is left alone";
    }
    EXPECT_EQ(find_free(), 0x1F1E);
}

TEST_P(Table, FireWorkedExamples) {
    struct Case {
        int16_t dir, state;
        uint16_t kind, frame;
        int16_t x, y, speed;
        int16_t vx, vy, x100, y100;
        uint8_t want_frame, want_kind;
    };
    const Case cases[] = {
        {4, 2, 2, 17, 300, 100, 4, -1200, 0, 30000, 10000, 17, 2},
        {4, 1, 0, 1, 400, 0, 3, -900, 0, -25536, 0, 1, 0},
        {16, 1, 0, 1, 0, 0, 1, 0, 300, 0, 0, 1, 0},
        {2, 1, 0, 1, -5, 328, 3, -636, 636, -500, -32736, 1, 0},
        {4, 1, 0x0123, 0x0111, 0, 0, -1, 300, 0, 0, 0, 0x11, 0x23},
        {-1, 1, 0, 1, 0, 0, 1, 115, 277, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir << " speed " << c.speed);
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(S::state, 0);
        fire(c.dir, c.state, c.kind, c.frame, c.x, c.y, c.speed);
        const RecordRef<S> s = shot(31);
        EXPECT_EQ(s.get(S::state), c.state);
        EXPECT_EQ(s.get(l().frame), c.want_frame);
        EXPECT_EQ(s.get(l().kind), c.want_kind);
        EXPECT_EQ(s.get(l().vx), c.vx);
        EXPECT_EQ(s.get(l().vy), c.vy);
        EXPECT_EQ(s.get(l().x100), c.x100);
        EXPECT_EQ(s.get(l().y100), c.y100);
    }
}

TEST_P(Table, StrengthZeroLeavesTheSlotFree) {
    fire(0, 0, 0, 5, 10, 20, 1);
    EXPECT_EQ(shot(31).get(l().x), 10);
    EXPECT_EQ(find_free(), 0x201F);
    fire(0, 3, 0, 6, 30, 40, 1);
    EXPECT_EQ(shot(31).get(l().x), 30);
    EXPECT_EQ(shot(31).get(S::state), 3);
}

TEST_P(Table, NothingFiredOnAFullTableOrABadDirection) {
    struct Case {
        bool full;
        int16_t dir;
    };
    int velocity_calls = 0;
    spies.at(k->seg, k->to_velocity_off, [&](CpuRegs*) { ++velocity_calls; });
    for (const Case c : {Case{true, 0}, Case{false, 17}, Case{false, -2}, Case{false, 0x7FFF}}) {
        SCOPED_TRACE(testing::Message() << "full " << c.full << " dir " << c.dir);
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(S::state, c.full ? 1 : 0);
        const std::vector<uint8_t> before = peek_bytes(world(), 0, 0x400);
        fire(c.dir, 1, 0, 33, 100, 50, 2);
        EXPECT_EQ(peek_bytes(world(), 0, 0x400), before);
        EXPECT_EQ(velocity_calls, 0);
    }
}

TEST_P(Table, OneFreeSlotTakesOneShot) {
    fill_table();
    shot(9).set(S::state, 0);
    fire(0, 4, 0, 1, 10, 10, 1);
    fire(0, 5, 0, 1, 20, 20, 1);
    EXPECT_EQ(shot(9).get(S::state), 4);
    EXPECT_EQ(shot(9).get(l().x), 10);
}

class Aimed : public EshotTest {
protected:
    void SetUp() override {
        EshotTest::SetUp();
        if (k->aimed_off == 0) GTEST_SKIP() << "no aimed shot in " << k->program;
    }
    void aimed(uint16_t e) {
        push_args({e});
        call_at(k->aimed_off);
    }
    void place(uint16_t e, int16_t x, int16_t y, uint8_t kind) {
        enemy(e).set(k->enemy_layout->x, x);
        enemy(e).set(k->enemy_layout->y, y);
        enemy(e).set(k->shot_kind, kind);
    }
};

TEST_P(Aimed, FiresFromTheEnemyTowardTheShip) {
    struct Case {
        int16_t sx, sy;
        int16_t vx, vy;
    };
    for (const Case c : {Case{100, 150, 0, 600}, Case{200, 50, 600, 0}, Case{100, 50, 424, 424}}) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(S::state, 0);
        place(6, 100, 50, 9);
        ship().set(PlayerBlock::ship_x, c.sx);
        ship().set(PlayerBlock::ship_y, c.sy);
        g_rand_state = 1;
        aimed(6);
        const RecordRef<S> s = shot(31);
        EXPECT_EQ(s.get(S::state), k->aimed_strength);
        EXPECT_EQ(s.get(l().kind), 9);
        EXPECT_EQ(s.get(l().x), 100);
        EXPECT_EQ(s.get(l().y), 50);
        EXPECT_EQ(s.get(l().vx), c.vx);
        EXPECT_EQ(s.get(l().vy), c.vy);
        EXPECT_EQ(s.get(l().frame), k->aimed_frame_drawn ? 18 : k->aimed_frame);  // rand 41 % 4 + 17
    }
}

TEST_P(Aimed, Stage3DrawsTheFrameEvenOnAFullTable) {
    if (!k->aimed_frame_drawn) GTEST_SKIP() << "fixed frame";
    place(2, 10, 10, 0);
    g_rand_state = 1;
    aimed(2);
    aimed(2);
    EXPECT_EQ(shot(31).get(l().frame), 18);  // 41
    EXPECT_EQ(shot(30).get(l().frame), 20);  // 18467
    fill_table();
    const uint32_t state = g_rand_state;
    aimed(2);
    EXPECT_EQ(g_rand_state, state * 214013u + 2531011u) << "one number drawn";
    EXPECT_EQ(static_cast<uint16_t>(g_rand_state >> 16) & 0x7FFF, 6334);
}

INSTANTIATE_TEST_SUITE_P(Stages, Table, ::testing::ValuesIn(kCopies), copy_name);
INSTANTIATE_TEST_SUITE_P(Stages, Aimed, ::testing::ValuesIn(kCopies), copy_name);

}  // namespace
}  // namespace eshottest
