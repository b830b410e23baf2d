// The FM delay calibration: timer ticks reach the counting handler through
// the host's delivery, from a scripted poll that sets the count exactly, and
// from the real poll on the headless virtual clock.
#include <gtest/gtest.h>

#include <tuple>

#include "host/platform.h"
#include "tests/game/sound_blaster/sb_fixture.h"
#include "tests/support/param_print.h"

namespace sbtest {
namespace {

using qxtest::PrintTo;

using V = SbCardVars;

struct Count {
    uint16_t n;
    uint16_t fm_short, fm_long;
};
std::ostream& operator<<(std::ostream& os, const Count& c) { return os << "n=" << c.n; }

// ((9n) mod 65536) >> 10, and seven times that.
const Count kCounts[] = {{113, 0, 0},     {114, 1, 7},  {1024, 9, 63},   {2049, 18, 126},
                         {7281, 63, 441}, {7282, 0, 0}, {65535, 63, 441}};

class Calibration : public SbTest, public ::testing::WithParamInterface<std::tuple<const char*, Count>> {};

TEST_P(Calibration, CountsThePassesOfOneTickPeriod) {
    const auto& [program, cal] = GetParam();
    const auto& c = cal;  // a plain reference, which lambdas may capture
    start(program);
    ASSERT_EQ(c.fm_short, ((9u * c.n) & 0xFFFF) >> 10) << "the oracle";
    const FarPtr old_vector = vector(8);
    g_io.pic_mask = 0x5A;
    g_io.pit_reload[0] = 1234;
    r.IF = 0;
    r.SI = 0x5151, r.DI = 0x6161, r.BP = 0x7171;

    // The third tick is seen on the count's pass n: the poll that delivers
    // the second tick leaves n - 1 backward branches to the next poll.
    qxtest::ScriptedPoll poll;
    std::vector<uint8_t> masks;
    std::vector<FarPtr> vectors;
    for (uint32_t k = 1; k <= 3; ++k) {
        poll.at(k, [&, k](CpuRegs* regs, uint32_t) {
            masks.push_back(g_io.pic_mask);
            vectors.push_back(vector(8));
            deliver(regs, 0);
            if (k == 2) rt_poll_countdown = c.n - 1;
        });
    }
    near(m->calibrate_delay);

    EXPECT_EQ(poll.count, 3u);
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{m->loop_calibrate[0], m->loop_calibrate[1], m->loop_calibrate[2]}));
    EXPECT_EQ(masks, (std::vector<uint8_t>(3, 0xFE)));
    EXPECT_EQ(vectors, (std::vector<FarPtr>(3, FarPtr{m->tick_isr, abs_seg(m->seg)})));
    EXPECT_EQ(vars().get(V::fm_delay_short), c.fm_short);
    EXPECT_EQ(vars().get(V::fm_delay_long), c.fm_long);
    EXPECT_EQ(r.AX, 4 * c.fm_short);
    EXPECT_EQ(r.CX, c.fm_long);
    EXPECT_EQ(g_io.pic_mask, 0x5A);
    EXPECT_EQ(vector(8), old_vector);
    EXPECT_EQ(g_io.pit_reload[0].load(), 0xFFFF);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0x6161);
    EXPECT_EQ(r.BP, 0x7171);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Calibration,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kCounts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_n" +
                                    std::to_string(std::get<1>(info.param).n);
                         });

// The tick handler: AX complemented, end of interrupt, everything else kept.
TEST_F(SbTest, TickHandlerComplementsAxOnly) {
    start("stg1");
    for (uint16_t ax : {uint16_t{0x0000}, uint16_t{0xFFFF}, uint16_t{0x1234}}) {
        set_vector(8, FarPtr{m->tick_isr, abs_seg(m->seg)});
        r.AX = ax, r.BX = 1, r.CX = 2, r.DX = 3, r.CF = 1, r.IF = 1;
        ports->all.clear();
        deliver(&r, 0);
        EXPECT_EQ(r.AX, static_cast<uint16_t>(~ax));
        EXPECT_EQ(r.BX, 1);
        EXPECT_EQ(r.CX, 2);
        EXPECT_EQ(r.DX, 3);
        EXPECT_EQ(r.IF, 1);
        EXPECT_EQ(ports->all, (std::vector<qxtest::PortAccess>{{1, 0x20, 0x20}}));
    }
}

// Under the real poll the count is 1 + 1024k passes for k polls in the count
// phase, so the short delay is (9k) mod 64.
class RealPollCalibration : public SbTest, public ::testing::WithParamInterface<const char*> {
protected:
    static inline std::vector<uint32_t>* s_ids = nullptr;
    static void counting_poll(CpuRegs* regs, uint32_t at) {
        s_ids->push_back(at);
        poll(regs, at);
    }
    void TearDown() override {
        g_o.headless = 0;
        s_ids = nullptr;
        SbTest::TearDown();
    }
};

TEST_P(RealPollCalibration, ShortDelayFollowsThePollsOfTheCountPhase) {
    start(GetParam());
    g_o.headless = 1;
    poll_reset(0, 1);
    platform_install();
    std::vector<uint32_t> ids;
    s_ids = &ids;
    rt_poll_fn = counting_poll;
    r.IF = 1;
    near(m->calibrate_delay);
    size_t k = 0;
    for (uint32_t id : ids) k += id == m->loop_calibrate[2];
    EXPECT_GE(k, 1u);
    EXPECT_EQ(vars().get(V::fm_delay_short), (9 * k) % 64) << k << " polls";
    EXPECT_EQ(vars().get(V::fm_delay_long), 7 * ((9 * k) % 64));
    EXPECT_EQ(g_io.pit_reload[0].load(), 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Programs, RealPollCalibration, ::testing::Values("stg1", "prolog", "stg5"));

}  // namespace
}  // namespace sbtest
