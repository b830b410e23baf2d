// The IRQ probe under the host's own poll on the headless virtual clock: the
// DSP's interrupt arrives as IRQ 7 through vector 0Fh, or never (the
// environment switch, interrupts off).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/platform.h"
#include "tests/game/sound_blaster/sb_fixture.h"

namespace sbtest {
namespace {

using V = SbCardVars;

class IrqProbe : public SbTest, public ::testing::WithParamInterface<const char*> {
protected:
    static inline std::vector<uint8_t>* s_masks = nullptr;
    static void watching_poll(CpuRegs* regs, uint32_t at) {
        if (s_masks) s_masks->push_back(g_io.pic_mask);
        poll(regs, at);
    }
    std::vector<uint8_t> masks;

    // The host poll starts afresh (it reads the environment once after that).
    void start_poll() {
        g_o.headless = 1;
        poll_reset(0, 1);
        platform_install();
        s_masks = &masks;
        rt_poll_fn = watching_poll;
    }
    void SetUp() override {
        SbTest::SetUp();
        start(GetParam());
    }
    void TearDown() override {
        unsetenv("QX_NO_SB_IRQ");
        s_masks = nullptr;
        g_o.headless = 0;
        SbTest::TearDown();
    }
    std::vector<uint8_t> probe_vectors() const { return peek_bytes(0, 0x28, 0x40 - 0x28); }
    void detect() {
        r.SI = 0x1111, r.DI = 0x2222, r.BP = 0x3333, r.ES = 0x4444, r.DS = 0x5555;
        call(m->seg, m->detect_irq);
        EXPECT_EQ(r.SI, 0x1111);
        EXPECT_EQ(r.DI, 0x2222);
        EXPECT_EQ(r.BP, 0x3333);
        EXPECT_EQ(r.ES, 0x4444);
        EXPECT_EQ(r.DS, 0x5555);
    }
};

TEST_P(IrqProbe, FindsIrq7AndPutsEverythingBack) {
    start_poll();
    g_io.pic_mask = 0x12;
    vars().set(V::irq, 5);  // from an earlier probe: cleared before the request
    const std::vector<uint8_t> before = probe_vectors();
    r.IF = 1;
    detect();
    EXPECT_EQ(r.AX, 7);
    EXPECT_EQ(vars().get(V::irq), 7);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(probe_vectors(), before);
    EXPECT_EQ(g_io.pic_mask, 0x12);
    EXPECT_EQ(vars().get(V::saved_pic_mask), 0x12);
    EXPECT_EQ(io_sb_irq_pending(), 0);
    EXPECT_EQ(masks, std::vector<uint8_t>{0x12 & 0x53}) << "one poll of the wait";
}

// QX_NO_SB_IRQ is off when it is 0, as every switch is.
TEST_P(IrqProbe, ASwitchOfZeroDeliversTheIrq) {
    setenv("QX_NO_SB_IRQ", "0", 1);
    start_poll();
    g_io.pic_mask = 0x12;
    r.IF = 1;
    detect();
    EXPECT_EQ(r.AX, 7);
    EXPECT_EQ(io_sb_irq_pending(), 0);
}

TEST_P(IrqProbe, ClosedMaskIsOpenedForTheWaitOnly) {
    start_poll();
    g_io.pic_mask = 0xFF;
    r.IF = 1;
    detect();
    EXPECT_EQ(r.AX, 7);
    ASSERT_FALSE(masks.empty());
    for (uint8_t mask : masks) EXPECT_EQ(mask, 0x53);
    EXPECT_EQ(g_io.pic_mask, 0xFF);
    EXPECT_EQ(vars().get(V::saved_pic_mask), 0xFF);
}

TEST_P(IrqProbe, NoDeliveryEndsAfter65536Passes) {
    for (bool env : {true, false}) {
        if (env) setenv("QX_NO_SB_IRQ", "", 1);
        start_poll();
        g_dsp.interrupt_request = 0;
        masks.clear();
        rt_poll_countdown = 1024;
        r.IF = env ? 1 : 0;
        const std::vector<uint8_t> before = probe_vectors();
        detect();
        EXPECT_EQ(r.AX, 0) << env;
        EXPECT_EQ(vars().get(V::irq), 0);
        EXPECT_EQ(r.CX, 0);
        EXPECT_EQ(r.IF, env ? 1 : 0);
        EXPECT_EQ(io_sb_irq_pending(), 1) << "the request stays raised";
        EXPECT_EQ(masks.size(), 65535u / 1024) << "polls of the wait";
        EXPECT_EQ(probe_vectors(), before);
        unsetenv("QX_NO_SB_IRQ");
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, IrqProbe, ::testing::ValuesIn(kPrograms));

// Each handler through its own vector: the line in `irq`, one read of the
// read-status port, an end of interrupt, every register kept; the three that
// jump into the IRQ 3 handler's tail poll there.
class ProbeHandlers : public SbTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProbeHandlers, StoreTheirLineAndKeepEveryRegister) {
    start(GetParam());
    struct Line {
        int irq;
        uint16_t off;
        uint32_t jump;  // 0: no jump
    };
    const Line lines[] = {{2, m->irq2_isr, m->loop_irq2_jump},
                          {3, m->irq3_isr, 0},
                          {5, m->irq5_isr, m->loop_irq5_jump},
                          {7, m->irq7_isr, m->loop_irq7_jump}};
    for (const Line& l : lines) {
        qxtest::ScriptedPoll poll;
        set_vector(8 + l.irq, FarPtr{l.off, abs_seg(m->seg)});
        ports->all.clear();
        vars().set(V::irq, 0);
        r = CpuRegs{0xA1A1, 0xB2B2, 0xC3C3, 0xD4D4, 0xE5E5, 0xF6F6, 0x1717, 0xF000, r.CS, 0x2828, 0x3939,
                    r.SS,   0,      0,      0,      0,      0,      0,      0,      1,    1};
        // (the host's FLAGS image keeps only IF and DF)
        const CpuRegs before = r;
        rt_poll_countdown = 1;
        deliver(&r, l.irq);
        EXPECT_EQ(vars().get(V::irq), l.irq);
        EXPECT_EQ(ports->all, (std::vector<qxtest::PortAccess>{{0, 0x22E, 0x7F}, {1, 0x20, 0x20}}));
        EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r)) << "IRQ " << l.irq;
        EXPECT_EQ(poll.loop_ids, l.jump ? std::vector<uint32_t>{l.jump} : std::vector<uint32_t>{});
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProbeHandlers, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace sbtest
