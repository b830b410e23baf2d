// tmr_wait_ticks in all nine programs: every poll of its loop delivers one
// IRQ0 into the installed game timer handler, or a key into the installed
// keyboard handler.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/game/timer/tmr_fixture.h"
#include "tests/support/fast_path.h"

namespace tmrtest {
namespace {

class Wait : public TmrTest, public ::testing::WithParamInterface<const char*> {
protected:
    uint32_t polls = 0, irq0 = 0;
    std::vector<uint32_t> sites;
    uint32_t writes_after_poll = 0;
    int writes_between = 0;                 // polls entered after a memory write by the loop
    std::function<void(uint32_t)> at_poll;  // extra action, by poll number

    static inline Wait* active = nullptr;

    void SetUp() override {
        TmrTest::SetUp();
        start(GetParam());
        active = this;
        rt_poll_interval = rt_poll_countdown = 1;
        rt_poll_fn = [](CpuRegs* regs, uint32_t id) { active->on_poll(regs, id); };
    }
    void TearDown() override {
        active = nullptr;
        rt_poll_fn = nullptr;
        TmrTest::TearDown();
    }
    void on_poll(CpuRegs* regs, uint32_t id) {
        if (polls > 0 && g_mem_writes != writes_after_poll) ++writes_between;
        ++polls;
        sites.push_back(id);
        if (at_poll) at_poll(polls);
        if (polls > 100000) {
            ADD_FAILURE() << "the wait never ends";
            g_io.kbd_data = 0x01;
            deliver(regs, 1);
        }
        deliver(regs, 0);
        ++irq0;
        writes_after_poll = g_mem_writes;
    }
    uint16_t wait(uint16_t ms) {
        push_args({ms});
        call(t->seg, t->wait_off);
        return r.AX;
    }
};

TEST_P(Wait, ShortAndNegativeArgumentsReturnAtOnce) {
    for (uint16_t ms : {57, 0, 0x8000, 0xFFFF}) {
        set_ticks(77);
        set_input(0x1234);
        EXPECT_EQ(wait(ms), 0) << ms;
        EXPECT_EQ(ticks(), 77u);
        EXPECT_EQ(input(), 0x1234);
        EXPECT_EQ(polls, 0u);
    }
}

TEST_P(Wait, WaitsMsOver58Ticks) {
    for (const auto& [ms, n] : {std::pair<uint16_t, uint32_t>{58, 1}, {115, 1}, {116, 2}, {1000, 17}, {32767, 564}}) {
        SCOPED_TRACE(ms);
        irq0 = polls = 0;
        sites.clear();
        writes_between = 0;
        set_ticks(0xDEAD);
        set_input(0);
        EXPECT_EQ(wait(ms), 0);
        EXPECT_EQ(irq0, n);
        EXPECT_EQ(ticks(), n);
        EXPECT_EQ(writes_between, 0) << "the loop writes no memory between polls";
        for (uint32_t id : sites) EXPECT_EQ(id, t->wait_low);
    }
}

TEST_P(Wait, AKeyPressEndsIt) {
    set_input(0);
    at_poll = [this](uint32_t n) {
        if (n == 3) key(0x1E);
    };
    EXPECT_EQ(wait(1000), 1);
    EXPECT_EQ(irq0, 3u);
    EXPECT_TRUE(input() & INPUT_KEY_DOWN);
}

// A key held at the call: only the menu's copy, which does not clear the
// key-down bit first, returns in its first pass (after the pass's poll).
TEST_P(Wait, AHeldKey) {
    set_input(INPUT_KEY_DOWN | 0x0004);
    const bool menu = std::string(GetParam()) == "menu";
    EXPECT_EQ(wait(116), menu ? 1 : 0);
    EXPECT_EQ(irq0, menu ? 1u : 2u);
    EXPECT_EQ(input(), menu ? (INPUT_KEY_DOWN | 0x0004) : 0x0004);
}

// The passes between two polls run as one step: random waits, poll
// intervals, countdowns at the call, keys held at the call and keys that
// come at a poll end the same with and without fast paths.
TEST_P(Wait, FastPathMatchesStepByStep) {
    std::mt19937 rng(51);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const auto ms = static_cast<uint16_t>(58 + rng() % 1200);
        rt_poll_interval = static_cast<int32_t>(1 + rng() % 1100);
        rt_poll_countdown = static_cast<int32_t>(1 + rng() % rt_poll_interval);
        set_ticks(rng());
        set_input(static_cast<uint16_t>(rng() & (rng() % 4 ? ~INPUT_KEY_DOWN : 0xFFFF)));
        const uint32_t key_at = rng() % 3 ? 0 : 1 + rng() % 20;  // the poll a key comes at, 0: none
        const auto run = [&](CpuRegs&) { wait(ms); };
        const auto handler = [&](CpuRegs* regs, uint32_t n, uint32_t) {
            if (n == key_at) key(0x1E);
            deliver(regs, 0);
        };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Wait, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tmrtest
