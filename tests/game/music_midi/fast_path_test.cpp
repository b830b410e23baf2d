// The MIDI path's fast steps against the step-by-step path: random channel
// events through mid_channel_event onto the program's MPU-401 routine, with
// random stacks, registers, fade settings and poll countdowns, in every
// program. Both runs must leave the whole machine alike, send the same
// bytes to port 330h and count the same changes of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "core/dispatch.h"
#include "tests/game/music_midi/midi_fixture.h"
#include "tests/support/fast_path.h"

namespace miditest {
namespace {

class MidiFastPath : public MidiTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(AllPrograms, MidiFastPath, ::testing::ValuesIn(kAllPrograms));

// What one run did besides the machine's state.
struct RunTrace {
    std::vector<uint8_t> midi;
    uint32_t changes = 0, scratch_changes = 0;
    bool operator==(const RunTrace&) const = default;
};
void PrintTo(const RunTrace& t, std::ostream* os) {
    *os << t.midi.size() << " bytes to 330h, " << t.changes << " changes, " << t.scratch_changes << " in the scratch";
}

TEST_P(MidiFastPath, RandomChannelEventsMatchTheStepByStepPath) {
    use_program(GetParam());
    std::mt19937 rng(0x3301u + static_cast<uint32_t>(program.size()));
    const auto rnd = [&](uint32_t n) { return static_cast<uint16_t>(rng() % n); };
    for (int i = 0; i < 400; ++i) {
        // Status bytes of every kind (also system messages), data bytes with
        // bit 7 set too.
        const auto status = static_cast<uint8_t>(0x80 + rnd(0x80));
        const std::vector<uint8_t> data = {static_cast<uint8_t>(rnd(256)), static_cast<uint8_t>(rnd(256))};
        const auto at = static_cast<uint16_t>(0x0200 + rnd(0x100));
        place_event(at, data);
        set_fade(static_cast<uint8_t>(rnd(2)), static_cast<uint8_t>(rnd(0x90)));
        // The stack above the data group's words (also at the very bottom
        // of its segment, where the frames would wrap and so stay step by
        // step), with random bytes under it; the caller's registers random.
        r.SP = rnd(8) == 0 ? static_cast<uint16_t>(rnd(0x40)) : static_cast<uint16_t>(0x3000 + rnd(0xCFF0));
        for (uint16_t b = 1; b <= 0x40; ++b) {
            poke8(r.SS, static_cast<uint16_t>(r.SP - b), static_cast<uint8_t>(rnd(4) == 0 ? 0 : rnd(256)));
        }
        r.SI = rnd(0xFFFF);
        r.DI = rnd(0xFFFF);
        r.BP = rnd(0xFFFF);
        r.BX = rnd(0xFFFF);
        r.CX = rnd(0xFFFF);
        rt_poll_interval = 1 + rnd(8);
        rt_poll_countdown = 1 + rnd(4);
        // A part of the stack below SP as the poll's scratch area.
        g_scratch_lo = lin(r.SS, static_cast<uint16_t>(r.SP - rnd(0x30)));
        g_scratch_len = rnd(0x20);
        SCOPED_TRACE(testing::Message() << "case " << i << std::hex << ": status " << int{status} << " data "
                                        << int{data[0]} << " " << int{data[1]} << " SP " << r.SP << std::dec
                                        << " countdown " << rt_poll_countdown << "/" << rt_poll_interval);

        std::vector<RunTrace> traces;
        const auto run = [&](CpuRegs& regs) {
            qxtest::AudioLog audio;
            const uint32_t changes = g_mem_changes, scratch = g_scratch_changes;
            push16(&regs, status);
            rt_call_far(&regs, nullptr, mid->seg, mid->channel_event, seg_rel(qxtest::kCallerSeg), qxtest::kReturnOff);
            regs.SP = static_cast<uint16_t>(regs.SP + 2);
            traces.push_back({audio.midi, g_mem_changes - changes, g_scratch_changes - scratch});
        };
        // An interrupt at a poll writes to the stack below SP, as a handler's
        // frame would.
        const auto handler = [&](CpuRegs* regs, uint32_t, uint32_t) {
            wr16(regs->SS, static_cast<uint16_t>(regs->SP - 6), 0xA55A);
        };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
        ASSERT_EQ(traces.size(), 2u);
        EXPECT_EQ(traces[0], traces[1]) << "bytes sent or changes counted differ";
        ASSERT_FALSE(traces[0].midi.empty());
        EXPECT_EQ(traces[0].midi[0], status);
    }
    g_scratch_lo = g_scratch_len = 0;
}

// A port trace sees every access in order: the MPU-401 writes then stay step
// by step, and the trace sees the same accesses as with the fast paths off.
TEST_P(MidiFastPath, TracedPortsSeeTheSameAccesses) {
    use_program(GetParam());
    place_event(0x0200, {0x3C, 0x64});
    std::vector<std::vector<qxtest::PortAccess>> seen;
    const auto run = [&](CpuRegs& regs) {
        qxtest::PortLog log;
        push16(&regs, 0x91);
        rt_call_far(&regs, nullptr, mid->seg, mid->channel_event, seg_rel(qxtest::kCallerSeg), qxtest::kReturnOff);
        regs.SP = static_cast<uint16_t>(regs.SP + 2);
        seen.push_back(log.all);
    };
    ASSERT_TRUE(qxtest::fast_matches_slow(r, run));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    // Each byte: a status read at 331h, then the byte written to 330h.
    ASSERT_EQ(seen[1].size(), 6u);
    EXPECT_EQ(seen[1][0].port, kMpuStatus);
    EXPECT_EQ(seen[1][1].port, kMpuData);
    EXPECT_EQ(seen[1][5].value, 0x64);
}

}  // namespace
}  // namespace miditest
