// The card module's lowest routines on the emulated DSP at 220h, the vector
// table in memory and the PIT, in every program: one table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/sound_blaster/sb_fixture.h"
#include "tests/support/param_print.h"

namespace sbtest {
namespace {

using qxtest::PrintTo;

using qxtest::PortAccess;

class Primitives;

struct Case {
    const char* name;
    std::function<void(Primitives&, CpuRegs&)> run;
};

class Primitives : public SbTest, public ::testing::WithParamInterface<std::tuple<const char*, Case>> {
public:
    using SbTest::dsp_queue_empty;
    using SbTest::m;
    using SbTest::ports;
    using SbTest::reads_of;
    using SbTest::vars;
    using SbTest::writes_to;
    void near_call(uint16_t off) { near(off); }
    void far_call(uint16_t off) { call(m->seg, off); }
    // DSP commands written before the routine runs (not logged).
    void queue(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) port_out8(0x22C, b);
        ports->all.clear();
    }
    CpuRegs& regs() { return r; }
};

const Case kCases[] = {
    {"ResetAnswersAAOnTheFirstTry",
     [](Primitives& x, CpuRegs& r) {
         r.CX = 0x7777, r.BX = 0x1234, r.DS = 0x4321;
         x.far_call(x.m->reset_dsp);
         EXPECT_EQ(r.AX, 0);
         EXPECT_EQ(r.CF, 0);
         EXPECT_EQ(r.ZF, 1);
         EXPECT_EQ(r.CX, 0x20);
         EXPECT_EQ(r.DX, 0x0226);
         EXPECT_EQ(r.BX, 0x1234);
         EXPECT_EQ(r.DS, 0x4321);
         EXPECT_EQ(x.ports->all,
                   (std::vector<PortAccess>{{1, 0x226, 0x01}, {1, 0x226, 0x00}, {0, 0x22E, 0xFF}, {0, 0x22A, 0xAA}}));
         EXPECT_TRUE(Primitives::dsp_queue_empty());
     }},
    {"ResetIsNotDisturbedByAByteLeftInTheQueue",
     [](Primitives& x, CpuRegs& r) {
         x.queue({0xD8});  // queues FFh
         x.far_call(x.m->reset_dsp);
         EXPECT_EQ(r.AX, 0);
         EXPECT_EQ(r.CF, 0);
         EXPECT_EQ(x.reads_of(0x22A), 1u);
         EXPECT_TRUE(Primitives::dsp_queue_empty());
     }},
    {"ReadOfAnEmptyQueueTimesOutAfter512StatusReads",
     [](Primitives& x, CpuRegs& r) {
         r.AX = 0x5A00, r.CX = 0x1111, r.DX = 0x2222;
         x.near_call(x.m->dsp_read);
         EXPECT_EQ(x.reads_of(0x22E), 512u);
         EXPECT_EQ(x.reads_of(0x22A), 0u);
         EXPECT_EQ(x.ports->all.size(), 512u);
         EXPECT_EQ(r.CF, 1);
         EXPECT_EQ(r.AX, 0x5A7F);
         EXPECT_EQ(r.CX, 0x1111);
         EXPECT_EQ(r.DX, 0x2222);
     }},
    {"VersionCommandAnswers0302",
     [](Primitives& x, CpuRegs& r) {
         r.AX = 0x00E1;
         x.near_call(x.m->dsp_write);
         EXPECT_EQ(r.CF, 0);
         EXPECT_EQ(r.AX, 0xE1E1);
         x.near_call(x.m->dsp_read);
         EXPECT_EQ(r.CF, 0);
         EXPECT_EQ(lo(r.AX), 0x03);
         x.near_call(x.m->dsp_read);
         EXPECT_EQ(r.CF, 0);
         EXPECT_EQ(lo(r.AX), 0x02);
         EXPECT_EQ(x.ports->all, (std::vector<PortAccess>{{0, 0x22C, 0x00},
                                                          {1, 0x22C, 0xE1},
                                                          {0, 0x22E, 0xFF},
                                                          {0, 0x22A, 0x03},
                                                          {0, 0x22E, 0xFF},
                                                          {0, 0x22A, 0x02}}));
     }},
    {"WriteToADeadBaseGivesUpAfter512Reads",
     [](Primitives& x, CpuRegs& r) {
         x.vars().set(SbCardVars::base_port, 0x0240);
         x.ports->all.clear();
         r.AX = 0x00C6, r.CX = 0x3333;
         x.near_call(x.m->dsp_write);
         EXPECT_EQ(x.reads_of(0x24C), 512u);
         EXPECT_EQ(x.writes_to(0x24C), 0u);
         EXPECT_EQ(r.CF, 1);
         EXPECT_EQ(r.AX, 0xC6FF);
         EXPECT_EQ(r.CX, 0x3333);
     }},
    {"ResetOfADeadBaseFailsAfter32Tries",
     [](Primitives& x, CpuRegs& r) {
         x.vars().set(SbCardVars::base_port, 0x0240);
         x.ports->all.clear();
         x.far_call(x.m->reset_dsp);
         EXPECT_EQ(r.AX, 1);
         EXPECT_EQ(r.CF, 1);
         EXPECT_EQ(r.CX, 0);
         EXPECT_EQ(x.reads_of(0x24E), 32u) << "FFh is a byte at once, but never AAh";
         EXPECT_EQ(x.reads_of(0x24A), 32u);
     }},
    {"VectorsRoundTripAndKeepTheFlags",
     [](Primitives& x, CpuRegs& r) {
         for (uint8_t if_flag : {0, 1}) {
             r.IF = if_flag, r.CF = 1, r.ZF = 0;
             r.BX = 0x0F, r.DX = 0xABCD, r.AX = 0x01ED;
             x.near_call(x.m->set_vector);
             EXPECT_EQ(r.BX, 0x003C);
             EXPECT_EQ(r.AX, 0x01ED);
             EXPECT_EQ(r.DX, 0xABCD);
             EXPECT_EQ(rd16(0, 0x3C), 0x01ED);
             EXPECT_EQ(rd16(0, 0x3E), 0xABCD);
             r.AX = r.DX = 0, r.BX = 0x0F;
             x.near_call(x.m->get_vector);
             EXPECT_EQ(r.AX, 0x01ED);
             EXPECT_EQ(r.DX, 0xABCD);
             EXPECT_EQ(r.BX, 0x003C);
             EXPECT_EQ(r.IF, if_flag);
             EXPECT_EQ(r.CF, 1);
             EXPECT_EQ(r.ZF, 0);
         }
     }},
    {"Divisor7000LoadsChannel0",
     [](Primitives& x, CpuRegs& r) {
         r.AX = 7000, r.CF = 1;
         x.near_call(x.m->set_pit_divisor);
         EXPECT_EQ(x.ports->all, (std::vector<PortAccess>{{1, 0x43, 0x36}, {1, 0x40, 0x58}, {1, 0x40, 0x1B}}));
         EXPECT_EQ(r.AX, 0x1B1B);
         EXPECT_EQ(r.CF, 1);
         EXPECT_EQ(g_io.pit_reload[0].load(), 7000);
     }},
};

TEST_P(Primitives, Case) {
    const auto& [program, c] = GetParam();
    start(program);
    c.run(*this, r);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Primitives,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace sbtest
