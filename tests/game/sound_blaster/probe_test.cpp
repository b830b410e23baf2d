// The card probe against the emulated card at 220h with the audio side's FM
// timer status (the headless mixer), a port echo made of queued DSP answers,
// an FM chip whose status never moves, and a base where nothing answers.
#include <gtest/gtest.h>

#include <optional>

#include "host/audio.h"
#include "tests/game/sound_blaster/sb_fixture.h"

namespace sbtest {
namespace {

using qxtest::PortAccess;
using V = SbCardVars;

class Probe : public SbTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::optional<qxtest::ScriptedPoll> poll;  // the calibration's ticks

    void SetUp() override {
        SbTest::SetUp();
        ASSERT_EQ(audio_init(44100, 0), 0);
        start(GetParam());
        poll.emplace();
        // Every poll of the calibration's waits delivers one tick.
        for (uint32_t k = 1; k < 64; ++k) {
            poll->at(k, [this](CpuRegs* regs, uint32_t at) {
                if (at == m->loop_calibrate[0] || at == m->loop_calibrate[1] || at == m->loop_calibrate[2]) {
                    deliver(regs, 0);
                }
            });
        }
        vars().set(V::fm_delay_short, 3);
        vars().set(V::fm_delay_long, 5);
    }
    void TearDown() override {
        audio_shutdown();
        SbTest::TearDown();
    }
    void probe() {
        r.SI = 0x1111, r.DI = 0x2222, r.BP = 0x3333, r.ES = 0x4444, r.DS = 0x5555;
        call(m->seg, m->probe_card);
        EXPECT_EQ(r.SI, 0x1111);
        EXPECT_EQ(r.DI, 0x2222);
        EXPECT_EQ(r.BP, 0x3333);
        EXPECT_EQ(r.ES, 0x4444);
        EXPECT_EQ(r.DS, 0x5555);
    }
    // The FM register writes, in order, as (register, value).
    std::vector<std::pair<uint8_t, uint8_t>> fm_writes() const {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        uint8_t index = 0;
        for (const PortAccess& a : ports->all) {
            if (a.is_out && a.port == 0x228) index = a.value;
            if (a.is_out && a.port == 0x229) out.emplace_back(index, a.value);
        }
        return out;
    }
};

TEST_P(Probe, EmulatedCardPassesEveryTest) {
    r.IF = 0;
    probe();
    EXPECT_EQ(r.AX, 6);
    EXPECT_EQ(r.BX, 6);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.IF, 1) << "the calibration leaves interrupts on";
    // One tick polled in each phase of the count: 1025 passes.
    EXPECT_EQ(vars().get(V::fm_delay_short), 9);
    EXPECT_EQ(vars().get(V::fm_delay_long), 63);
    EXPECT_EQ(fm_writes(),
              (std::vector<std::pair<uint8_t, uint8_t>>{
                  {0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}}));
    EXPECT_EQ(audio_opl_status(), 0x00);
    // The echo test read AAh (the empty queue) and so the DSP test ran.
    EXPECT_EQ(accesses(0x226).front(), (PortAccess{1, 0x226, 0xC6}));
    EXPECT_EQ(accesses(0x22A)[0], (PortAccess{1, 0x22A, 0x00}));
    EXPECT_EQ(accesses(0x22A)[1], (PortAccess{0, 0x22A, 0xAA}));
    EXPECT_EQ(writes_to(0x22C), 2u);
}

TEST_P(Probe, PortEchoSkipsTheDsp) {
    // Two identification commands leave C6h and 39h in the answer queue.
    for (uint8_t b : {0xE0, 0x39, 0xE0, 0xC6}) port_out8(0x22C, b);
    ports->all.clear();
    probe();
    EXPECT_EQ(r.AX, 3);
    EXPECT_EQ(r.BX, 3);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(writes_to(0x22C), 0u) << "no DSP command";
    EXPECT_EQ(vars().get(V::fm_delay_short), 3);
    EXPECT_EQ(vars().get(V::fm_delay_long), 5);
    EXPECT_EQ(accesses(0x226), (std::vector<PortAccess>{{1, 0x226, 0xC6}, {1, 0x226, 0x39}}));
}

TEST_P(Probe, FmStatusStuckAtZeroFailsTheTimerTest) {
    qxtest::AudioLog fm;
    fm.status = 0x00;
    probe();
    EXPECT_EQ(r.AX, 4);
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(fm.status_reads, 1 + 64);
    EXPECT_EQ(fm_writes(), (std::vector<std::pair<uint8_t, uint8_t>>{
                               {0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}}));
}

TEST_P(Probe, DeadBaseFindsNothing) {
    vars().set(V::base_port, 0x0240);
    probe();
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(vars().get(V::fm_delay_short), 3);
    EXPECT_EQ(writes_to(0x24C), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Probe, ::testing::ValuesIn(kPrograms));

// The FM write's two pauses: the calibrated counts, 65536 passes for 0.
TEST_F(SbTest, FmWritePausesByTheDelayCounts) {
    start("stg4");
    qxtest::ScriptedPoll poll;
    struct Delays {
        uint16_t fm_short, fm_long;
        uint32_t polls;
    };
    for (const Delays& c : {Delays{1, 1, 0}, Delays{1025, 2049, 3}, Delays{0, 0, 127}}) {
        vars().set(V::fm_delay_short, c.fm_short);
        vars().set(V::fm_delay_long, c.fm_long);
        rt_poll_countdown = rt_poll_interval = 1024;
        poll.count = 0;
        poll.loop_ids.clear();
        ports->all.clear();
        r.AX = 0x0460, r.CX = 0x1111, r.DX = 0x2222;
        near(m->fm_write);
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x228, 0x04}, {1, 0x229, 0x60}}));
        EXPECT_EQ(r.AX, 0x0460);
        EXPECT_EQ(r.CX, 0x1111);
        EXPECT_EQ(r.DX, 0x2222);
        EXPECT_EQ(poll.count, c.polls) << c.fm_short;
    }
}

}  // namespace
}  // namespace sbtest
