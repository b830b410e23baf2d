// The explosion blasts in every copy and both record layouts: the spawn, the
// drift over three updates and the freeing at the fourth, the full table,
// clearing while a blast still moves, and in_use words counted whole.
#include <gtest/gtest.h>

#include <string>

#include "game/boss/blast.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

struct BlastStage {
    const char* program;
    const BlastCopy* k;
    uint16_t seg_word, table, size;
    uint16_t frame_at, timer_at, x_at, y_at, dx_at, dy_at;
    uint16_t spawn_ret;
};
std::ostream& operator<<(std::ostream& os, const BlastStage& c) { return os << c.program; }
const BlastStage kBlastStages[] = {
    {"stg1", &kBlastStg1, 0x0D84, 0x25F4, 19, 0x04, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F7E},
    {"stg2", &kBlastStg2, 0x0DDC, 0x2676, 20, 0x06, 0x07, 0x08, 0x0A, 0x0C, 0x0E, 0x0F00},
    {"stg3", &kBlastStg3, 0x0DC4, 0x2608, 20, 0x06, 0x07, 0x08, 0x0A, 0x0C, 0x0E, 0x0D65},
    {"stg4", &kBlastStg4, 0x0E42, 0x2584, 20, 0x06, 0x07, 0x08, 0x0A, 0x0C, 0x0E, 0x0A2B},
    {"stg5", &kBlastStg5, 0x0C9A, 0x1546, 19, 0x04, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x12D4},
};

class Blasts : public StageModuleTest, public ::testing::WithParamInterface<BlastStage> {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        load_program(GetParam().program);
        point(GetParam().seg_word, world);
        for (uint16_t i = 0; i < 5 * GetParam().size; ++i) poke8(world, static_cast<uint16_t>(GetParam().table + i), 0);
    }
    uint16_t at(uint16_t i, uint16_t field) const {
        return static_cast<uint16_t>(GetParam().table + i * GetParam().size + field);
    }
    uint16_t in_use(uint16_t i) const { return peek16(world, at(i, 0)); }
    uint8_t frame(uint16_t i) const { return peek8(world, at(i, GetParam().frame_at)); }
    uint8_t timer(uint16_t i) const { return peek8(world, at(i, GetParam().timer_at)); }
    int16_t x(uint16_t i) const { return sw(peek16(world, at(i, GetParam().x_at))); }
    int16_t y(uint16_t i) const { return sw(peek16(world, at(i, GetParam().y_at))); }
    void spawn(int16_t px, int16_t py, uint16_t f) { run(GetParam().k->seg, GetParam().k->spawn, {uw(px), uw(py), f}); }
    void update() { run(GetParam().k->seg, GetParam().k->update); }
    void clear() { run(GetParam().k->seg, GetParam().k->clear_all); }
    uint16_t find() {
        run(GetParam().k->seg, GetParam().k->find_free);
        return r.AX;
    }
};

// Spawned at (100, 50): drawn at (90, 46), (80, 42), (70, 38), free after
// the fourth update; the other bytes of the record stay untouched.
TEST_P(Blasts, LifeOfABlast) {
    const BlastStage& c = GetParam();
    for (uint16_t i = 0; i < c.size; ++i) poke8(world, at(2, i), 0xA5);
    poke16(world, at(2, 0), 0);
    for (uint16_t i : {0, 1}) poke16(world, at(i, 0), 1);
    spawn(100, 50, 0x0107);
    EXPECT_EQ(in_use(2), 1);
    EXPECT_EQ(frame(2), 7);
    EXPECT_EQ(timer(2), 3);
    EXPECT_EQ(peek16(world, at(2, c.dx_at)), 0xFFF6);
    EXPECT_EQ(peek16(world, at(2, c.dy_at)), 0xFFFC);
    for (uint16_t b = 0; b < c.size; ++b) {
        const bool field = b < 2 || b == c.frame_at || b == c.timer_at || (b >= c.x_at && b < c.dy_at + 2);
        if (!field) {
            EXPECT_EQ(peek8(world, at(2, b)), 0xA5) << "byte " << b;
        }
    }
    const int16_t xs[] = {90, 80, 70}, ys[] = {46, 42, 38};
    for (int u = 0; u < 3; ++u) {
        update();
        EXPECT_EQ(x(2), xs[u]);
        EXPECT_EQ(y(2), ys[u]);
        EXPECT_EQ(timer(2), 2 - u);
        EXPECT_EQ(in_use(2), 1);
        EXPECT_EQ(frame(2), 7);
    }
    update();
    EXPECT_EQ(in_use(2), 0);
    EXPECT_EQ(x(2), 70);
}

TEST_P(Blasts, FullTableDropsTheSpawn) {
    for (uint16_t i = 0; i < 5; ++i) {
        spawn(static_cast<int16_t>(10 * i), 0, i);
        EXPECT_EQ(in_use(i), 1);
    }
    std::vector<uint8_t> before;
    for (uint16_t b = 0; b < 5 * GetParam().size; ++b) before.push_back(peek8(world, at(0, b)));
    spawn(99, 99, 9);
    for (uint16_t b = 0; b < 5 * GetParam().size; ++b) EXPECT_EQ(peek8(world, at(0, b)), before[b]);
    EXPECT_EQ(find(), 200);
}

TEST_P(Blasts, LowestFreeSlotAndWholeWords) {
    poke16(world, at(0, 0), 1);
    poke16(world, at(1, 0), 0x0100);  // low byte 0: still taken
    poke16(world, at(2, 0), 1);
    EXPECT_EQ(find(), 3);
    poke16(world, at(2, 0), 0);
    spawn(1, 2, 3);
    EXPECT_EQ(in_use(2), 1);
    EXPECT_EQ(in_use(1), 0x0100);
}

// Cleared with timer 2, a blast goes on moving for two updates, unseen, and
// the third writes its in_use word again.
TEST_P(Blasts, ClearedBlastKeepsMoving) {
    spawn(100, 50, 7);
    update();
    clear();
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(in_use(i), 0);
    EXPECT_EQ(timer(0), 2);
    EXPECT_EQ(x(0), 90);
    update();
    update();
    EXPECT_EQ(x(0), 70);
    EXPECT_EQ(timer(0), 0);
    poke16(world, at(0, 0), 0x00FF);
    update();
    EXPECT_EQ(in_use(0), 0);
    EXPECT_EQ(x(0), 70);
}

TEST_P(Blasts, PositionsWrap) {
    spawn(-32766, 5, 0);
    update();
    EXPECT_EQ(x(0), 32760);
    EXPECT_EQ(y(0), 1);
}

// in_use goes through the module's segment word; every other field through
// the world segment itself.
TEST_P(Blasts, InUseThroughTheSegmentWord) {
    constexpr uint16_t kOther = 0x7400;
    point(GetParam().seg_word, kOther);
    for (uint16_t i = 0; i < 5; ++i) poke16(kOther, at(i, 0), 1);
    poke16(kOther, at(3, 0), 0);
    spawn(10, 20, 4);
    EXPECT_EQ(peek16(kOther, at(3, 0)), 1);
    EXPECT_EQ(in_use(3), 0);
    EXPECT_EQ(x(3), 10);
    EXPECT_EQ(timer(3), 3);
}

// The spawn's call of the free-slot search, and the loops' polls.
TEST_P(Blasts, CallsAndPolls) {
    const BlastCopy& k = *GetParam().k;
    spies.at(k.seg, k.find_free, [](CpuRegs* c) { c->AX = 4; });
    spawn(1, 2, 3);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].ret_off, GetParam().spawn_ret);
    EXPECT_EQ(in_use(4), 1);

    qxtest::ScriptedPoll poll;
    const auto polls = [&](uint16_t entry, uint32_t id) {
        rt_poll_countdown = 1;
        poll.loop_ids.clear();
        run(k.seg, entry);
        ASSERT_EQ(poll.loop_ids.size(), 1u);
        EXPECT_EQ(poll.loop_ids[0], id);
        EXPECT_EQ(rt_poll_countdown, 1024 - 4);
    };
    polls(k.update, k.poll_update);
    polls(k.clear_all, k.poll_clear);
}

TEST_P(Blasts, FindFreePollsPerSlotTried) {
    const BlastCopy& k = *GetParam().k;
    const BlastStage& c = GetParam();
    poke16(world, at(0, 0), 1);
    poke16(world, at(1, 0), 1);
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;
    EXPECT_EQ(find(), 2);
    ASSERT_EQ(poll.loop_ids.size(), 1u);
    EXPECT_EQ(poll.loop_ids[0], k.poll_find);
    EXPECT_EQ(rt_poll_countdown, 1024 - 2);
    (void)c;
}

INSTANTIATE_TEST_SUITE_P(Stages, Blasts, ::testing::ValuesIn(kBlastStages));

// The poll places each copy labels its loops with.
TEST(BlastInstances, PollPlaces) {
    EXPECT_EQ(kBlastStg4.poll_update, 0x543Eu);
    EXPECT_EQ(kBlastStg4.poll_clear, 0x5470u);
    EXPECT_EQ(kBlastStg4.poll_find, 0x54ABu);
    EXPECT_EQ(kBlastStg5.poll_update, 0x5957u);
    EXPECT_EQ(kBlastStg5.poll_clear, 0x5989u);
    EXPECT_EQ(kBlastStg5.poll_find, 0x59C4u);
    EXPECT_EQ(kBlastStg1.poll_update, code_addr(0x047E, 0x0E4C));
    EXPECT_EQ(kBlastStg2.poll_clear, code_addr(0x04C4, 0x0E8D));
    EXPECT_EQ(kBlastStg3.poll_find, code_addr(0x04C3, 0x0D24));
}

}  // namespace
}  // namespace stagetest
