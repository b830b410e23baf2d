// The animation links: each program's whole setup against a graph built here
// from its order of steps, the two link routines' edges, the calls the setup
// makes, the empty routine and stage 2's two registered places.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/programs.h"
#include "game/items/instances.h"
#include "tests/game/items/stage_fixture.h"
#include "tests/support/param_print.h"

namespace stagetest {
namespace {

using qxtest::PrintTo;

using namespace items;

// A program's order of steps, written out as the setup's table gives it:
// "S1 0 40" still in table 1, "L2 20 21" loop in table 2, "=2 57 56" a
// single link, "K" the enemy kinds.
struct LinkStage {
    const char* program;
    const FrameLinkCopy* k;
    uint16_t table1, table2, kinds, kind_count;
    uint16_t set2_word, first_word, set1_word;  // 0: none
    std::vector<std::string> order;
    std::vector<uint16_t> rets;
};
const LinkStage kLinkStages[] = {
    {"stg1",
     &kLinksStg1,
     0x243A,
     0x3C9A,
     0x00C8,
     9,
     0x0BE8,
     0x0BEA,
     0x0BEC,
     {"S1 0 40", "S2 0 75", "L1 36 37", "L1 38 39", "L2 20 21", "L2 42 43", "L2 54 57", "L2 59 60", "=2 57 56",
      "L2 68 70", "K", "=1 6 2", "=1 11 7"},
     {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00C6, 0x00E8, 0x013E}},
    {"stg2",
     &kLinksStg2,
     0x244E,
     0x3D36,
     0x00D4,
     10,
     0x0C06,
     0x0C08,
     0,
     {"S1 0 50", "S2 0 75", "L2 20 21", "L2 42 43", "L2 54 57", "L1 40 42", "L2 59 60", "=2 57 56", "L2 68 70", "K"},
     {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}},
    {"stg3",
     &kLinksStg3,
     0x244E,
     0x3CC8,
     0x00D4,
     10,
     0x0BFA,
     0x0BFC,
     0,
     {"S1 0 40", "S2 0 75", "L2 20 21", "L2 42 43", "L2 54 57", "L2 59 60", "=2 57 56", "L2 68 70", "K"},
     {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}},
    {"stg4",
     &kLinksStg4,
     0x244E,
     0x3C44,
     0x00D4,
     7,
     0x0C9E,
     0x0CA0,
     0,
     {"S1 0 28", "S2 0 75", "L2 20 21", "L2 42 43", "L2 54 57", "L2 59 60", "=2 57 56", "L2 68 70", "K"},
     {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}},
    {"stg5",
     &kLinksStg5,
     0x141B,
     0x2BE3,
     0x00D2,
     5,
     0x0AE6,
     0x0AE8,
     0x0AEA,
     {"S1 0 27", "S2 0 75", "L1 4 5", "L2 20 21", "L2 42 43", "L2 54 57", "L2 59 60", "=2 57 56", "L2 68 70", "K",
      "=1 21 19"},
     {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}},
};

constexpr uint8_t kUntouched = 0xEE;
constexpr int kFrames = 80;

class FrameLinks : public StageModuleTest, public ::testing::WithParamInterface<LinkStage> {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        const LinkStage& c = GetParam();
        load_program(c.program);
        point(c.set2_word, world);
        point(c.first_word, dgroup);
        if (c.set1_word) point(c.set1_word, world);
        for (int i = 0; i < kFrames; ++i) {
            poke8(world, next_at(c.table1, i), kUntouched);
            poke8(world, next_at(c.table2, i), kUntouched);
        }
        // Synthetic kinds: overlapping animations of 1 to 3 frames.
        for (uint16_t k = 0; k < 12; ++k) {
            const auto row = static_cast<uint16_t>(c.kinds + 6 * k);
            poke16(dgroup, row, first(k));
            poke16(dgroup, static_cast<uint16_t>(row + 2), 0xBEEF);
            poke8(dgroup, static_cast<uint16_t>(row + 4), 0xAB);
            poke8(dgroup, static_cast<uint16_t>(row + 5), count(k));
        }
    }
    static uint16_t first(uint16_t k) { return static_cast<uint16_t>(2 + 4 * k); }
    static uint8_t count(uint16_t k) { return static_cast<uint8_t>(1 + k % 3); }
    static uint16_t next_at(uint16_t table, int frame) { return static_cast<uint16_t>(table + 11 * frame + 6); }

    // The graph the order table gives.
    std::map<int, int> expected(int table) const {
        const LinkStage& c = GetParam();
        std::map<int, int> g;
        for (int i = 0; i < kFrames; ++i) g[i] = kUntouched;
        const auto cycle = [&](int t, int a, int b) {
            if (t != table) return;
            for (int i = a; i < b; ++i) g[i] = i + 1;
            g[b] = a;
        };
        for (const std::string& step : c.order) {
            int t = 0, a = 0, b = 0;
            if (step == "K") {
                for (uint16_t k = 0; k < c.kind_count; ++k) cycle(1, first(k), first(k) + count(k) - 1);
                continue;
            }
            std::sscanf(step.c_str() + 1, "%d %d %d", &t, &a, &b);
            if (t != table) continue;
            if (step[0] == 'S') {
                for (int i = a; i <= b; ++i) g[i] = i;
            } else if (step[0] == 'L') {
                cycle(t, a, b);
            } else {
                g[a] = b;
            }
        }
        return g;
    }
    std::map<int, int> actual(uint16_t table) const {
        std::map<int, int> g;
        for (int i = 0; i < kFrames; ++i) g[i] = peek8(world, next_at(table, i));
        return g;
    }
};

TEST_P(FrameLinks, SetupGivesTheOrderTablesGraph) {
    const LinkStage& c = GetParam();
    run(c.k->seg, c.k->setup);
    EXPECT_EQ(actual(c.table1), expected(1));
    EXPECT_EQ(actual(c.table2), expected(2));
    // The frame-57 pair every program shares.
    EXPECT_EQ(peek8(world, next_at(c.table2, 57)), 56);
    EXPECT_EQ(peek8(world, next_at(c.table2, 56)), 57);
    EXPECT_EQ(peek8(world, next_at(c.table2, 54)), 55);
}

// The calls the setup makes: the link routine, its arguments and its return
// offset, in order; the kind loop's calls share the last offset.
TEST_P(FrameLinks, SetupCallsInOrder) {
    const LinkStage& c = GetParam();
    spies.at(c.k->seg, c.k->still);
    spies.at(c.k->seg, c.k->loop);
    run(c.k->seg, c.k->setup);
    std::vector<std::string> want, got;
    size_t call = 0;
    char line[64];
    for (const std::string& step : c.order) {
        if (step[0] == '=') continue;
        if (step == "K") {
            for (uint16_t k = 0; k < c.kind_count; ++k) {
                std::snprintf(line, sizeof line, "%04X %u %u %04X:%04X @%04X", c.k->loop, first(k),
                              first(k) + count(k) - 1, c.table1, world, c.rets.back());
                want.push_back(line);
            }
            continue;
        }
        int t = 0, a = 0, b = 0;
        std::sscanf(step.c_str() + 1, "%d %d %d", &t, &a, &b);
        std::snprintf(line, sizeof line, "%04X %d %d %04X:%04X @%04X", step[0] == 'S' ? c.k->still : c.k->loop, a, b,
                      t == 1 ? c.table1 : c.table2, world, c.rets[call++]);
        want.push_back(line);
    }
    for (const auto& s : spies.calls) {
        std::snprintf(line, sizeof line, "%04X %u %u %04X:%04X @%04X", s.off, s.args[0], s.args[1], s.args[2],
                      s.args[3], s.ret_off);
        got.push_back(line);
    }
    EXPECT_EQ(got, want);
}

// The link routines' edges, through each program's copies.
TEST_P(FrameLinks, LinkEdges) {
    const LinkStage& c = GetParam();
    const uint16_t t = 0x5000;  // a table of its own, 320 frames
    const auto next = [&](int f) { return peek8(world, next_at(t, f)); };
    const auto reset = [&] {
        for (int i = 0; i < 301; ++i) poke8(world, next_at(t, i), kUntouched);
    };
    const struct {
        bool cycle;
        int16_t a, b;
        std::map<int, int> links;  // frames that change; every other frame keeps its byte
    } cases[] = {
        {false, 3, 3, {{3, 3}}},
        {false, 4, 3, {}},
        {true, 3, 3, {{3, 3}}},
        {true, 5, 3, {{3, 5}}},
        {true, 2, 4, {{2, 3}, {3, 4}, {4, 2}}},
        {false, 300, 300, {{300, 44}}},
    };
    for (const auto& k : cases) {
        reset();
        run(c.k->seg, k.cycle ? c.k->loop : c.k->still, {uw(k.a), uw(k.b), t, world});
        for (int i = 0; i < 301; ++i) {
            const auto it = k.links.find(i);
            EXPECT_EQ(next(i), it == k.links.end() ? kUntouched : it->second)
                << (k.cycle ? "loop " : "still ") << k.a << ".." << k.b << " frame " << i;
        }
    }
}

// A loop polls at the head of each pass, the first included.
TEST_P(FrameLinks, PollsOncePerPass) {
    const LinkStage& c = GetParam();
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;
    run(c.k->seg, c.k->still, {0, 2, 0x5000, world});
    EXPECT_EQ(poll.count, 1u);
    EXPECT_EQ(rt_poll_countdown, 1024 - 2);
    ASSERT_EQ(poll.loop_ids.size(), 1u);
    EXPECT_EQ(poll.loop_ids[0], code_addr(c.k->seg, c.k->still));
}

INSTANTIATE_TEST_SUITE_P(Stages, FrameLinks, ::testing::ValuesIn(kLinkStages));

class EmptyStub : public StageModuleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyStub, ClearsItsLocalAndKeepsTheRest) {
    load_program(GetParam());
    const uint16_t off = std::string(GetParam()) == "stg4" ? 0x1D8E : 0x1BBD;
    const auto local = static_cast<uint16_t>(qxtest::kStackTop - 4 - 2 - 6);
    poke8(r.SS, local, 0xAA);
    r.AX = 0x1234;
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    run(0x0000, off);
    EXPECT_EQ(peek8(r.SS, local), 0);
    EXPECT_EQ(r.AX, 0x1234);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.SP, qxtest::kStackTop);
}
INSTANTIATE_TEST_SUITE_P(Stages, EmptyStub, ::testing::Values("stg4", "stg5"));

// Stage 2 registers two places inside its link setup; a call there is
// reported as a fault, not run as the setup.
int fault_of_call(uint16_t off) {
    CpuRegs r{};
    qxtest::reset_machine(r);
    program_rows("stg2")->register_fn();
    std::jmp_buf trap;
    rt_trap = &trap;
    const int status = setjmp(trap);
    if (status == 0) rt_call_far(&r, nullptr, 0x0009, off, seg_rel(0x0777), 0x4321);
    rt_trap = nullptr;
    return status;
}

TEST(FrameLinksStg2, InnerPlacesEndInTheFaultReport) {
    EXPECT_EQ(fault_of_call(0x0001), FAULT_JUMP);
    EXPECT_EQ(fault_of_call(0x0003), FAULT_JUMP);
}

}  // namespace
}  // namespace stagetest
