// The backgrounds' copies in one step: random frames of every background,
// each drawn from the same machine step by step and with the fast paths,
// must leave the same memory, planes, latches, adapter registers,
// registers, write count, poll countdown and polls; drawn with the copies
// dispatched and in one step, also the same change counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "host/vga.h"
#include "tests/game/stage_background/bg_fixture.h"
#include "tests/support/fast_path.h"

namespace bgtest {
namespace {

struct Background {
    const char* program;
    uint16_t seg, entry;
};

constexpr Background kBackgrounds[] = {
    {"stg1", 0x0383, 0x003C}, {"stg2", 0x03BF, 0x0047}, {"stg3", 0x03AC, 0x0043},
    {"stg4", 0x037D, 0x003F}, {"stg5", 0x0360, 0x003F}, {"epilog", 0x0359, 0x080A},
};

class BgFastPaths : public BgTest {
protected:
    void TearDown() override {
        rt_fast_paths = true;
        rt_call_count = nullptr;
        g_scratch_lo = g_scratch_len = 0;
        BgTest::TearDown();
    }

    // The program's background with random counters: scroll positions,
    // phases, the shake, the spawn column and the frame counter.
    void prepare(const Background& b) {
        load(b.program);
        const std::string p = b.program;
        const auto any = [&](uint16_t n) { return static_cast<uint16_t>(rnd() % 4 ? rnd() % n : rnd()); };
        if (p == "stg1") {
            word_to_dgroup(0x0D00);
            poke16(dgroup(), 0x0044, any(160));
        } else if (p == "stg2") {
            word_to_dgroup(0x0D46);
            poke16(dgroup(), 0x0044, any(160));
        } else if (p == "stg3") {
            word_to_dgroup(0x0D44);
            word_to_world(0x0D42);
            poke16(dgroup(), 0x0044, any(160));
            poke16(world(), 0x268E, static_cast<uint16_t>(static_cast<int>(rnd() % 41) - 20));
        } else if (p == "stg4") {
            word_to_dgroup(0x0DCA);
            word_to_dgroup(0x0DCE);
            word_to_world(0x0DCC);
            poke16(dgroup(), 0x0044, any(160));
            poke16(dgroup(), 0x0042, any(260));
            poke8(world(), 0x2809, static_cast<uint8_t>(rnd()));
        } else if (p == "stg5") {
            word_to_dgroup(0x0C06);
            word_to_dgroup(0x0C08);
            put_sine_table(0x0190);
            poke8(dgroup(), 0x0054, static_cast<uint8_t>(rnd()));
            poke8(dgroup(), 0x0055, static_cast<uint8_t>(rnd()));
        } else {
            word_to_dgroup(0x1884);
            put_sine_table(0x0DBE);
            poke16(dgroup(), 0x0044, any(256));
        }
    }

    // Draws from the machine as it is with the copies dispatched (a call
    // counter that counts nothing keeps them off the one-step call), then
    // from the same start with them in one step, and compares the two.
    ::testing::AssertionResult same_as_dispatched(const Background& b) {
        static qxtest::MachineSnapshot start, dispatched, direct;
        start.take(r);
        uint32_t changes[2] = {}, scratch[2] = {};
        const auto draw = [&](int k, qxtest::MachineSnapshot& end) {
            const uint32_t c0 = g_mem_changes, s0 = g_scratch_changes;
            call(b.seg, b.entry);
            changes[k] = g_mem_changes - c0;
            scratch[k] = g_scratch_changes - s0;
            end.take(r);
        };
        rt_call_count = [](CpuRegs*, CallKind, uint16_t, uint16_t, const char*, Routine) {};
        draw(0, dispatched);
        rt_call_count = nullptr;
        start.restore(r);
        draw(1, direct);
        ::testing::AssertionResult same = qxtest::same_machine(dispatched, direct);
        if (!same) return same;
        if (changes[0] != changes[1] || scratch[0] != scratch[1]) {
            return ::testing::AssertionFailure() << "changes " << changes[0] << " / " << changes[1] << ", on the stack "
                                                 << "the last poll saw " << scratch[0] << " / " << scratch[1];
        }
        return ::testing::AssertionSuccess();
    }

    std::mt19937 rnd{20261217};
};

TEST_F(BgFastPaths, RandomFramesOfEveryBackground) {
    rt_call_log = nullptr;  // a watched call takes the dispatcher
    for (int n = 0; n < 160; ++n) {
        const Background& b = kBackgrounds[rnd() % std::size(kBackgrounds)];
        prepare(b);
        // A stack of random bytes, some of which the copies' words match.
        for (uint16_t off = qxtest::kStackTop - 160; off != qxtest::kStackTop; ++off) {
            wr8(qxtest::kStackSeg, off, static_cast<uint8_t>(rnd() % 3 ? rnd() : 0));
        }
        rt_poll_interval = static_cast<int32_t>(rnd() % 4 ? 1024 : 1 + rnd() % 40);
        rt_poll_countdown = static_cast<int32_t>(1 + rnd() % static_cast<uint32_t>(rt_poll_interval));
        // The stack the last poll saw, where the changes count apart: none,
        // all of the copies' stack or a part of it.
        const uint32_t top = lin(qxtest::kStackSeg, qxtest::kStackTop);
        switch (rnd() % 3) {
            case 0:
                g_scratch_lo = g_scratch_len = 0;
                break;
            case 1:
                g_scratch_lo = top - 512;
                g_scratch_len = 512;
                break;
            default:
                g_scratch_lo = top - 40 - rnd() % 60;
                g_scratch_len = rnd() % 48;
                break;
        }
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << b.program << ", countdown " << rt_poll_countdown
                                        << "/" << rt_poll_interval << ", map mask " << int{g_vga.seq[SEQ_MAP_MASK]});
        const auto run = [&](CpuRegs&) { call(b.seg, b.entry); };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run));
        // The fast paths count every byte the latched rows move as a
        // change; the copies in one step must count as the dispatched
        // copies do, also their stores' changes on the stack.
        ASSERT_TRUE(same_as_dispatched(b));
    }
}

}  // namespace
}  // namespace bgtest
