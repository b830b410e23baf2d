// The poll on the virtual clock: IRQ0 at the timer rate with its per-poll cap
// and resync, the blocking rules, IRQ7, one scan code per poll, the retrace
// of port 3DAh, the idle jumps of the clock, the BIOS handlers and delivery.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/routine.h"
#include "host/ports.h"
#include "tests/host/host_fixture.h"
#include "tests/support/pacing_game.h"
#include "tests/support/param_print.h"

namespace qxtest {
namespace {

using qxtest::PrintTo;

constexpr uint16_t kIsrSeg = 0x0200;  // load-relative segment of the test handlers

void set_pit(uint16_t reload) {
    port_out8(0x43, 0x36);
    port_out8(0x40, static_cast<uint8_t>(reload));
    port_out8(0x40, static_cast<uint8_t>(reload >> 8));
}

class PollTest : public HostTest {
protected:
    Spies spies;

    // Spy handlers (index 0 IRQ0, 1 IRQ1, 2 IRQ7) behind vectors 08h, 09h, 0Fh.
    void install_spies(std::function<void(CpuRegs*)> irq0 = {}) {
        spies.at(kIsrSeg, 0x00, std::move(irq0), SpyReturn::Iret);
        spies.at(
            kIsrSeg, 0x10, [this](CpuRegs*) { scans.push_back(port_in8(0x60)); }, SpyReturn::Iret);
        spies.at(kIsrSeg, 0x20, {}, SpyReturn::Iret);
        set_vector(0x08, kIsrSeg, 0x00);
        set_vector(0x09, kIsrSeg, 0x10);
        set_vector(0x0F, kIsrSeg, 0x20);
    }
    int count(int spy) const {
        int n = 0;
        for (const SpyCall& c : spies.calls) n += c.spy == spy;
        return n;
    }
    // One poll that counts as idle unless it delivers something.
    void idle_poll() {
        g_last_writes = g_mem_writes;
        g_last_changes = g_mem_changes;
        poll(&r, 0);
    }

    std::vector<uint8_t> scans;
};

// --- IRQ0 ------------------------------------------------------------------------

struct RateCase {
    uint16_t reload;
    double seconds;
    int ticks;
};
std::ostream& operator<<(std::ostream& os, const RateCase& c) { return os << "reload " << c.reload; }

class IrqRateTest : public PollTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(IrqRateTest, DeliversIrq0AtThePitRate) {
    set_pit(GetParam().reload);
    start();
    install_spies();
    poll_until(static_cast<uint64_t>(GetParam().seconds * 1e6));
    EXPECT_EQ(count(0), GetParam().ticks);
    EXPECT_EQ(g_st.timer_irqs, static_cast<uint64_t>(GetParam().ticks));
}

INSTANTIATE_TEST_SUITE_P(Rates, IrqRateTest,
                         ::testing::Values(RateCase{0, 10.0, 182},       // 18.2 Hz
                                           RateCase{11932, 1.0, 99},     // 99.998 Hz
                                           RateCase{1193, 1.0, 1000}));  // 1000.15 Hz

// A new rate at 10000 us, while the 18.2 Hz tick of 54925 us is pending:
// written after a control word it takes effect at once (100 Hz from 10000
// us); a count written alone waits for the reload at the pending tick.
struct RestartCase {
    const char* name;
    bool control_word;
    std::vector<double> due;  // the IRQ0s up to 80000 us
};

class RateChangeTest : public PollTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RateChangeTest, ACountAfterAControlWordRestartsThePeriod) {
    const RestartCase& c = GetParam();
    start();
    std::vector<uint64_t> at;
    install_spies([&at](CpuRegs*) { at.push_back(g_virt_us); });
    g_virt_us = 10000;
    if (c.control_word) port_out8(0x43, 0x36);
    port_out8(0x40, static_cast<uint8_t>(11932));  // 10000.15 us
    port_out8(0x40, static_cast<uint8_t>(11932 >> 8));
    poll_until(80000);
    ASSERT_EQ(at.size(), c.due.size());
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(static_cast<double>(at[i]), c.due[i]) << i;
        EXPECT_LT(static_cast<double>(at[i]), c.due[i] + 10) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RateChangeTest,
                         ::testing::Values(RestartCase{"control_word_and_count",
                                                       true,
                                                       {20000.15, 30000.3, 40000.45, 50000.6, 60000.75, 70000.9}},
                                           RestartCase{"count_alone", false, {54925.4, 64925.55, 74925.7}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollTest, AtMostEightTicksPerPollThenTheRestInLaterPolls) {
    set_pit(1193);  // a tick every 999.85 us
    start();
    install_spies();
    g_virt_us = 20000;  // 20 ticks due
    std::vector<int> after;
    for (int i = 0; i < 4; ++i) {
        poll(&r, 0);
        after.push_back(count(0));
    }
    EXPECT_EQ(after, (std::vector<int>{8, 16, 20, 20}));
}

TEST_F(PollTest, ALagOverQuarterSecondRestartsTheTickClockInsteadOfABurst) {
    set_pit(1193);
    start();
    install_spies();
    g_virt_us = 300000;
    poll(&r, 0);
    poll(&r, 0);
    EXPECT_EQ(count(0), 1);
    EXPECT_DOUBLE_EQ(g_next_tick, 300000 + 1e6 / pit_ch0_hz());
}

TEST_F(PollTest, ALagUnderQuarterSecondIsMadeUpEightAPoll) {
    set_pit(1193);
    start();
    install_spies();
    g_virt_us = 200000;  // 200 ticks due
    for (int i = 0; i < 24; ++i) poll(&r, 0);
    EXPECT_EQ(count(0), 192);
    poll(&r, 0);
    EXPECT_EQ(count(0), 200);
}

TEST_F(PollTest, WithInterruptsOffNothingIsDeliveredAndTheLateTickResyncs) {
    start();
    install_spies();
    r.IF = 0;
    g_virt_us = 400000;  // seven ticks late at 18.2 Hz
    poll(&r, 0);
    EXPECT_EQ(count(0), 0);
    r.IF = 1;
    poll(&r, 0);
    EXPECT_EQ(count(0), 1) << "no burst after the lag passed 250 ms";
}

// --- blocking rules -----------------------------------------------------------------

int g_nest = 0;
void nested_poll(CpuRegs* r) {
    if (g_nest > 0) {
        --g_nest;
        rt_isr_call(r, nested_poll);
    } else {
        poll(r, 0);
    }
}

struct BlockCase {
    const char* name;
    uint8_t if_flag;
    uint8_t pic_mask;
    int depth;
    int irq0, irq1, irq7;
};

class BlockingTest : public PollTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockingTest, DeliversOnlyWhatIfTheMaskAndTheNestingAllow) {
    const BlockCase& c = GetParam();
    start();
    install_spies();
    g_virt_us = 60000;  // one tick due
    g_dsp.interrupt_request = 1;
    key_event(44, 1);  // Space: one scan code queued
    r.IF = c.if_flag;
    g_io.pic_mask = c.pic_mask;
    g_nest = c.depth;
    nested_poll(&r);
    EXPECT_EQ(count(0), c.irq0);
    EXPECT_EQ(count(1), c.irq1);
    EXPECT_EQ(count(2), c.irq7);
    EXPECT_EQ(g_dsp.interrupt_request, c.irq7 ? 0 : 1) << "a masked request stays pending";
    EXPECT_EQ(g_kq_r != g_kq_w, c.irq1 == 0) << "an undelivered scan code stays queued";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockingTest,
    ::testing::Values(BlockCase{"all", 1, 0x00, 0, 1, 1, 1}, BlockCase{"if_clear", 0, 0x00, 0, 0, 0, 0},
                      BlockCase{"timer_masked", 1, 0x01, 0, 0, 1, 1}, BlockCase{"keyboard_masked", 1, 0x02, 0, 1, 0, 1},
                      BlockCase{"sb_masked", 1, 0x80, 0, 1, 1, 0}, BlockCase{"inside_a_handler", 1, 0x00, 1, 1, 1, 1},
                      BlockCase{"two_handlers_deep", 1, 0x00, 2, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollTest, AHandlerThatLeavesInterruptsOffEndsDeliveryForThePoll) {
    set_pit(1193);
    start();
    install_spies([](CpuRegs* r) {  // clears IF in the FLAGS image its IRET restores
        const uint16_t at = static_cast<uint16_t>(r->SP + 4);
        wr16(r->SS, at, static_cast<uint16_t>(rd16(r->SS, at) & ~FLAG_IF));
    });
    g_virt_us = 5000;  // five ticks due
    key_event(44, 1);
    poll(&r, 0);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(r.IF, 0);
}

// --- IRQ1 ----------------------------------------------------------------------------

TEST_F(PollTest, OneScanCodePerPollAndNoneWhileTheKeyboardIsMasked) {
    start();
    install_spies();
    key_event(7, 1);  // D: Ctrl make, D make
    g_io.pic_mask = 0x02;
    poll(&r, 0);
    EXPECT_TRUE(scans.empty());
    g_io.pic_mask = 0x00;
    poll(&r, 0);
    EXPECT_EQ(scans, (std::vector<uint8_t>{0x1D}));
    poll(&r, 0);
    poll(&r, 0);
    EXPECT_EQ(scans, (std::vector<uint8_t>{0x1D, 0x20}));
    EXPECT_EQ(g_st.other_irqs, 2u);
}

// --- deliver ---------------------------------------------------------------------------

TEST_F(PollTest, DeliverPushesTheHardwareFrameAndRunsTheHandlerNested) {
    start();
    int depth_inside = -1;
    ShadowFrame top{};
    install_spies([&](CpuRegs*) {
        depth_inside = rt_isr_depth();
        top = g_shadow[(g_shadow_n - 1) % kShadowFrames];
    });
    r.DF = 1;
    r.CF = 1;
    const uint16_t cs = r.CS;
    const uint16_t sp = r.SP;
    deliver(&r, 0);
    ASSERT_EQ(spies.calls.size(), 1u);
    const SpyCall& c = spies.calls[0];
    EXPECT_EQ(c.sp, sp - 6);
    EXPECT_EQ(c.ret_off, 0xFFFF);
    EXPECT_EQ(c.caller_cs, cs);
    EXPECT_EQ(c.args[0], FLAG_ONE | FLAG_IF | FLAG_DF) << "arithmetic flags are pushed as 0";
    EXPECT_EQ(c.regs.IF, 0);
    EXPECT_EQ(c.cs, g_load_seg + kIsrSeg);
    EXPECT_EQ(depth_inside, 1);
    EXPECT_EQ(top.seg, 0xFFFF);
    EXPECT_EQ(top.off, 0);
    EXPECT_EQ(top.caller, kIsrSeg);
    EXPECT_EQ(r.CS, cs);
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(g_shadow_n, 0);
    EXPECT_EQ(g_st.timer_irqs, 1u);
}

TEST_F(PollTest, AVectorWithoutAHandlerIsDroppedWithOneWarningPerRun) {
    start();
    set_vector(0x09, 0x0300, 0x0000);  // nothing registered there
    const uint16_t sp = r.SP;
    testing::internal::CaptureStderr();
    deliver(&r, 1);
    deliver(&r, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "IRQ1: vector 0B00:0000 has no handler\n");
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(g_st.other_irqs, 0u);
}

// --- the BIOS ---------------------------------------------------------------------------

TEST_F(PollTest, InstallPointsEveryVectorAtTheBiosAndCountsTheWrites) {
    const uint32_t writes = g_mem_writes;
    start();
    EXPECT_EQ(g_mem_writes - writes, 1028u);
    EXPECT_EQ(rd16(0, 0x20), 0xFEA5);
    EXPECT_EQ(rd16(0, 0x24), 0xE987);
    EXPECT_EQ(rd16(0, 0x26), 0xF000);
    EXPECT_EQ(rd16(0, 0x3FC), 0xFF53);
    EXPECT_EQ(rd16(0, 0x3FE), 0xF000);
    const char* name = nullptr;
    EXPECT_EQ(far_lookup_ex(0xF000, 0xFF53, nullptr, &name), &bios_dummy);
    EXPECT_STREQ(name, "bios_iret");
    EXPECT_EQ(rt_poll_fn, &poll);
    EXPECT_EQ(g_vga.retrace_hook, &status_read);
}

// Calls a native BIOS handler as deliver would, with IF and DF set in the
// FLAGS image and CF set in the record.
void call_bios(CpuRegs& r, Routine fn) {
    push16(&r, FLAG_ONE | FLAG_IF | FLAG_DF);
    push16(&r, r.CS);
    push16(&r, 0xFFFF);
    r.IF = 0;
    r.DF = 0;
    r.CF = 1;
    fn(&r);
}

TEST_F(PollTest, BiosTickCountsAndWrapsAtMidnight) {
    start();
    wr16(0x40, 0x6C, 0x00AE);
    wr16(0x40, 0x6E, 0x0018);  // 1800AEh
    const uint16_t sp = r.SP;
    call_bios(r, bios_int08);
    EXPECT_EQ(rd16(0x40, 0x6C), 0x00AF);
    EXPECT_EQ(rd8(0x40, 0x70), 0);
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(r.DF, 1);
    EXPECT_EQ(r.CF, 1) << "the native IRET restores only IF and DF";
    const uint32_t writes = g_mem_writes;
    call_bios(r, bios_int08);
    EXPECT_EQ(g_mem_writes - writes, 6u + 5u);  // the frame, the count, the midnight byte
    EXPECT_EQ(rd16(0x40, 0x6C), 0);
    EXPECT_EQ(rd16(0x40, 0x6E), 0);
    EXPECT_EQ(rd8(0x40, 0x70), 1);
}

TEST_F(PollTest, BiosKeyboardHandlerStoresTheAsciiOfMakeCodes) {
    start();
    const std::vector<std::pair<uint8_t, uint8_t>> cases = {
        {0x1E, 'a'},  {0x02, '1'}, {0x0D, '='}, {0x1C, 0x0D}, {0x39, ' '},  {0x01, 0x1B},
        {0x0E, 0x08}, {0x29, '`'}, {0x35, '/'}, {0x1B, ']'},  {0x0F, 0x00}, {0x48, 0x00},
    };
    for (const auto& [scan, ascii] : cases) {
        g_io.kbd_data = scan;
        call_bios(r, bios_int09);
        g_io.kbd_data = static_cast<uint8_t>(scan | 0x80);  // breaks are ignored
        call_bios(r, bios_int09);
        ASSERT_NE(g_bkb_r, g_bkb_w) << std::hex << int{scan};
        EXPECT_EQ(platform_bios_getkey(&r), ascii) << std::hex << int{scan};
        EXPECT_EQ(g_bkb_r, g_bkb_w);
    }
}

TEST_F(PollTest, GetkeyPollsUntilAScriptedKeyArrivesThroughIrq1) {
    opt.keys = "0.2:ENTER,0.3:Q";
    start();
    EXPECT_EQ(platform_bios_getkey(&r), 0x0D);
    EXPECT_GE(g_virt_us, 200000u);
    EXPECT_EQ(platform_bios_getkey(&r), 'q');
    EXPECT_GE(g_virt_us, 300000u);
}

// --- retrace and the idle clock ------------------------------------------------------

struct RetraceCase {
    uint64_t install_at;
    uint64_t at;  // after the install
    uint8_t status;
};
std::ostream& operator<<(std::ostream& os, const RetraceCase& c) {
    return os << "install at " << c.install_at << ", at " << c.at;
}

class RetraceTest : public PollTest, public ::testing::WithParamInterface<RetraceCase> {};

TEST_P(RetraceTest, Port3DAShowsTheRetraceForTheFirst1430UsOfEachFrame) {
    start();
    g_virt_us = GetParam().install_at;
    platform_install();
    g_virt_us += GetParam().at;
    EXPECT_EQ(port_in8(0x3DA), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Grid, RetraceTest,
                         ::testing::Values(RetraceCase{0, 0, 0x09}, RetraceCase{0, 1429, 0x09},
                                           RetraceCase{0, 1430, 0x00}, RetraceCase{5000, 1429, 0x09},
                                           RetraceCase{5000, 1430, 0x00}, RetraceCase{0, 14268, 0x00},
                                           RetraceCase{0, 14269, 0x09}, RetraceCase{0, 28537 + 1428, 0x09},
                                           RetraceCase{0, 28537 + 1430, 0x00}));

struct IdleCase {
    const char* name;
    uint64_t now;
    uint8_t if_flag;
    uint8_t pic_mask;
    bool write;         // a memory write since the last poll
    const char* keys;   // key script
    double seconds;     // --seconds (0: none)
    uint64_t expected;  // the clock after one poll
    uint64_t idle_polls;
};

class IdleTest : public PollTest, public ::testing::WithParamInterface<IdleCase> {};

// The clock lands where the busy polls of 2 us each would first reach what is
// due: the first of them at or after it (after it for the tick resync, which
// comes with the first poll more than 250 ms after a tick that never came).
TEST_P(IdleTest, AnIdlePollMovesTheClockToTheNextThingDue) {
    const IdleCase& c = GetParam();
    opt.keys = c.keys;
    opt.seconds = c.seconds;
    start();  // at 0, 18.2 Hz: the first tick is due at 54925.4 us
    r.IF = c.if_flag;
    g_io.pic_mask = c.pic_mask;
    g_virt_us = c.now;
    g_last_writes = g_mem_writes;
    g_last_changes = g_mem_changes;
    if (c.write) wr8(0x2000, 0, static_cast<uint8_t>(rd8(0x2000, 0) + 1));
    poll(&r, 0);
    EXPECT_EQ(g_virt_us, c.expected);
    EXPECT_EQ(g_st.idle_polls, c.idle_polls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleTest,
    ::testing::Values(IdleCase{"in_retrace_to_its_end", 100, 1, 0, false, nullptr, 0, 1430, 1},
                      IdleCase{"to_the_next_frame", 2000, 1, 0, false, nullptr, 0, 14270, 1},
                      IdleCase{"to_the_next_frame_from_an_odd_time", 2001, 1, 0, false, nullptr, 0, 14269, 1},
                      IdleCase{"to_the_next_tick", 46000, 1, 0, false, nullptr, 0, 54926, 1},
                      IdleCase{"to_a_scripted_event", 2000, 1, 0, false, "0.005:A", 0, 5000, 1},
                      IdleCase{"to_the_run_end", 2000, 1, 0, false, nullptr, 0.01, 10000, 1},
                      IdleCase{"busy_two_us", 2000, 1, 0, true, nullptr, 0, 2002, 0},
                      IdleCase{"tick_overdue_masked", 60000, 1, 0x01, false, nullptr, 0, 60010, 1},
                      IdleCase{"tick_overdue_if_clear", 60000, 0, 0, false, nullptr, 0, 60010, 1},
                      IdleCase{"tick_resync_on_the_way", 304920, 1, 0x01, false, nullptr, 0, 304926, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A busy-wait pass that only stores what is already there, or whose only
// changes lie in the frames below the polling loop's stack pointer (the
// routines it calls in turn) on the program's stack, waits as an idle poll
// does; a change anywhere else (the program's variables below its stack in
// the same segment among them), below a stack pointer that moved, or below
// one off the program's stack, is work: 2 us. With QX_IDLE_POLL=0 every poll
// is work.
struct PassCase {
    const char* name;
    bool rewrite_same;        // a data word stored again with its own value
    bool change_data;         // a data word changed
    bool change_below_sp;     // a word of a callee's frame changed
    bool change_below_stack;  // a variable in the stack's segment below the stack changed
    bool sp_moved;            // the second poll comes from another stack depth
    bool off_stack;           // both polls come from a stack pointer below the program's stack
    const char* idle_poll;    // QX_IDLE_POLL
    bool idle;
};

class PassTest : public PollTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassTest, OnlyAChangeOfTheCalleesFramesOnTheStackWaits) {
    constexpr uint16_t kStackSeg = 0x3000, kBottom = 0x0400, kTop = 0x0800;
    const PassCase& c = GetParam();
    set_idle_poll(c.idle_poll);
    start();
    poll_set_stack(kStackSeg, kBottom, kTop);
    r.IF = 1;
    r.SS = kStackSeg;
    r.SP = c.off_stack ? 0x0300 : kTop;
    g_virt_us = 2000;  // nothing due before the next frame at 14268.2 us
    wr16(0x2000, 0x10, 0x1234);
    wr16(kStackSeg, 0x0100, 0x0001);
    wr16(kStackSeg, static_cast<uint16_t>(r.SP - 0x100), 0x0001);
    poll(&r, 0);  // the first poll: the loop's stack pointer is known from here
    const uint64_t t0 = g_virt_us = 2000;
    const uint64_t idle0 = g_st.idle_polls;
    if (c.rewrite_same) wr16(0x2000, 0x10, 0x1234);
    if (c.change_data) wr16(0x2000, 0x10, 0x4321);
    if (c.change_below_stack) wr16(kStackSeg, 0x0100, 0x0002);
    if (c.change_below_sp) wr16(kStackSeg, static_cast<uint16_t>(r.SP - 0x100), 0x0002);
    if (c.sp_moved) r.SP = 0x0700;
    poll(&r, 0);
    if (c.idle) {
        EXPECT_EQ(g_virt_us, 14270u);
        EXPECT_EQ(g_st.idle_polls, idle0 + 1);
    } else {
        EXPECT_EQ(g_virt_us, t0 + 2);
        EXPECT_EQ(g_st.idle_polls, idle0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassTest,
    ::testing::Values(
        PassCase{"nothing", false, false, false, false, false, false, nullptr, true},
        PassCase{"same_value_stored", true, false, false, false, false, false, nullptr, true},
        PassCase{"data_changed", false, true, false, false, false, false, nullptr, false},
        PassCase{"callee_frame_changed", true, false, true, false, false, false, nullptr, true},
        PassCase{"callee_frame_changed_sp_moved", false, false, true, false, true, false, nullptr, false},
        PassCase{"data_and_frame_changed", false, true, true, false, false, false, nullptr, false},
        PassCase{"variable_below_the_stack_changed", false, false, false, true, false, false, nullptr, false},
        PassCase{"below_sp_off_the_stack_changed", false, false, true, false, false, true, nullptr, false},
        PassCase{"nothing_with_the_rule_off", false, false, false, false, false, false, "0", false},
        PassCase{"callee_frame_changed_with_the_rule_off", true, false, true, false, false, false, "0", false},
        PassCase{"nothing_with_the_rule_on", false, false, false, false, false, false, "1", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A loop that ends by its own count does not wait, however alike its passes:
// 4,095 reads of a port where nothing answers, as the card's status wait that
// gives up, poll three times on the way, each poll work (2 us) as with the
// rule off, and the loop ends where the busy polls end it. The same passes
// through the plain poll are taken for a wait: the clock runs on to the next
// frame, the retrace's end and the frame after.
struct CountedCase {
    const char* name;
    bool counted;           // the loop polls through loop_poll_counted
    const char* idle_poll;  // QX_IDLE_POLL
    uint64_t end;           // the clock where the loop ends
};

class CountedLoopTest : public PollTest, public ::testing::WithParamInterface<CountedCase> {};

TEST_P(CountedLoopTest, ALoopThatEndsByItsCountPollsAsWork) {
    const CountedCase& c = GetParam();
    set_idle_poll(c.idle_poll);
    start();
    r.IF = 1;
    g_virt_us = 2000;  // nothing due before the next frame at 14268.2 us
    poll(&r, 0x100);   // the last poll before the loop, from elsewhere
    g_virt_us = 2000;
    rt_poll_countdown = 1024;
    r.DX = 0x000C;
    r.CX = 0x0FFF;
    uint32_t reads = 0;
    for (;;) {
        ++reads;
        if (!(port_in8(r.DX) & 0x80)) break;
        if (--r.CX == 0) break;
        if (c.counted) {
            loop_poll_counted(&r, 0x200);
        } else {
            loop_poll(&r, 0x200);
        }
    }
    EXPECT_EQ(reads, 4095u);
    EXPECT_EQ(g_virt_us, c.end);
    EXPECT_FALSE(rt_poll_counted);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountedLoopTest,
                         ::testing::Values(CountedCase{"counted", true, nullptr, 2006},
                                           CountedCase{"counted_with_the_rule_off", true, "0", 2006},
                                           CountedCase{"plain_with_the_rule_off", false, "0", 2006},
                                           CountedCase{"plain", false, nullptr, 28538}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scripted key is input: the poll that fires it is work, as with the rule
// off, so that it takes effect at its own time. That holds for a key whose
// scan code goes in at once, one that waits in the queue of a masked
// keyboard, and one the host takes (the intro skip acts as the poll
// returns). A screenshot is not input: the poll that takes it waits on.
struct ScriptedCase {
    const char* name;
    const char* keys;  // key script (a key at 5 ms)
    bool shot;         // a screenshot at 5 ms
    uint8_t pic_mask;
    bool host_takes;         // the host's key hook takes the key
    const char* idle_poll;   // QX_IDLE_POLL
    uint64_t expected;       // the clock after the poll at 5 ms
    size_t scans_delivered;  // scan codes that reached IRQ1
};

class ScriptedKeyTest : public PollTest, public ::testing::WithParamInterface<ScriptedCase> {
protected:
    static int take_key(int32_t) { return 1; }
};

TEST_P(ScriptedKeyTest, ThePollThatFiresAKeyIsWork) {
    const ScriptedCase& c = GetParam();
    set_idle_poll(c.idle_poll);
    const std::string shots = "0.005:" + path("at5ms.ppm");
    opt.keys = c.keys;
    opt.shots = c.shot ? shots.c_str() : nullptr;
    start();
    install_spies();
    if (c.host_takes) platform_set_key_hook(take_key);
    r.IF = 1;
    g_io.pic_mask = c.pic_mask;
    g_virt_us = 4998;
    idle_poll();  // nothing fires yet: the clock reaches the event
    ASSERT_EQ(g_virt_us, 5000u);
    idle_poll();
    EXPECT_EQ(g_virt_us, c.expected);
    EXPECT_EQ(scans.size(), c.scans_delivered);
    EXPECT_EQ(std::filesystem::exists(path("at5ms.ppm")), c.shot);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedKeyTest,
    ::testing::Values(ScriptedCase{"delivered", "0.005:A", false, 0, false, nullptr, 5002, 1},
                      ScriptedCase{"queued_behind_the_mask", "0.005:A", false, 0x02, false, nullptr, 5002, 0},
                      ScriptedCase{"taken_by_the_host", "0.005:ESC", false, 0, true, nullptr, 5002, 0},
                      ScriptedCase{"taken_by_the_host_with_the_rule_off", "0.005:ESC", false, 0, true, "0", 5002, 0},
                      ScriptedCase{"a_screenshot_waits_on", nullptr, true, 0, false, nullptr, 14270, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A waiting loop that rewrites memory on every pass (at loop 0x300) with the
// game's work between its waits: the loop is polled after 16 back edges while
// it waits, once again 16 edges after a stretch that ends idle elsewhere (the
// retrace wait before it) or that did work and ends in it; such a short look
// that finds work leaves the clock alone. A second stretch of work in the loop
// ends the short looks.
TEST_F(PollTest, AWaitingLoopIsLookedAtSoonAfterTheWorkBetweenItsWaits) {
    constexpr uint32_t kWait = 0x300, kWork = 0x500, kRetrace = 0x600;
    constexpr int32_t kLong = 1024, kShort = kRewritePollEdges;
    start();
    r.IF = 1;
    r.SS = 0x3000;
    r.SP = 0x0800;
    wr16(0x2000, 0x10, 0x1234);
    const auto step = [this](uint32_t at, int writes, int changes) {
        for (int i = 0; i < writes; ++i) wr16(0x2000, 0x10, rd16(0x2000, 0x10));
        for (int i = 0; i < changes; ++i) wr16(0x2000, 0x12, static_cast<uint16_t>(rd16(0x2000, 0x12) + 1));
        rt_poll_countdown = kLong;
        poll(&r, at);
        return rt_poll_countdown;
    };
    g_virt_us = 2000;                      // nothing due before the next frame at 14268.2 us
    step(kWait, 0, 1);                     // the loop's stack pointer is known from here
    EXPECT_EQ(step(kWait, 3, 0), kShort);  // waiting: idle, polled again soon
    EXPECT_EQ(g_virt_us, 14270u);
    g_virt_us = 2000;
    EXPECT_EQ(step(kWork, 0, 5), kLong);  // work elsewhere: 2 us
    EXPECT_EQ(g_virt_us, 2002u);
    EXPECT_EQ(step(kWait, 3, 1), kShort);  // the work's tail, then the wait again
    EXPECT_EQ(g_virt_us, 2004u);
    EXPECT_EQ(step(kWait, 3, 1), kLong);   // work in the loop again: no more looks
    EXPECT_EQ(g_virt_us, 2004u);           // (found by a look)
    EXPECT_EQ(step(kWait, 3, 0), kShort);  // found waiting again
    EXPECT_EQ(g_virt_us, 14270u);
    g_virt_us = 2000;
    EXPECT_EQ(step(kWork, 0, 5), kLong);
    EXPECT_EQ(step(kRetrace, 0, 0), kShort);  // a retrace wait without writes: idle
    EXPECT_EQ(g_virt_us, 14270u);
    g_virt_us = 14300;
    EXPECT_EQ(step(kWork, 0, 2), kLong);  // the look found work: the clock stays
    EXPECT_EQ(g_virt_us, 14300u);
}

// --- the windowed idle sleep ---------------------------------------------------------

// What a windowed idle poll asks to sleep, on a fake clock: the wake target
// from the tick, frame, retrace and scripted events, the sleep each rule
// plans, and the measured sleep added to the idle total.
struct SleepCase {
    const char* name;
    double now;
    const char* keys;
    double target;
    bool sleeps;  // the precise rule
    double until;
    bool whole_ms_sleeps;  // the earlier rule
    double whole_ms_until;
};

std::vector<double> g_sleeps;  // what the fake sleeper was asked
double fake_sleeper(double until) {
    g_sleeps.push_back(until);
    return 1234.0;  // "measured" microseconds
}

class IdleSleepTest : public PollTest, public ::testing::WithParamInterface<SleepCase> {
protected:
    void TearDown() override {
        poll_set_idle_sleeper(nullptr);
        poll_set_idle_rule(IdleRule::Precise);
        PollTest::TearDown();
    }
};

TEST_P(IdleSleepTest, SleepsToShortlyBeforeTheWakeAndCountsTheMeasuredSleep) {
    const SleepCase& c = GetParam();
    opt.keys = c.keys;
    start();           // 18.2 Hz: the first tick is due at 54925.4 us
    g_o.headless = 0;  // the windowed rule; the clock stays the test's
    EXPECT_NEAR(idle_wake_target(c.now), c.target, 0.01);

    const IdleSleep precise = idle_sleep_plan(IdleRule::Precise, c.now, c.target);
    EXPECT_EQ(precise.sleep, c.sleeps);
    if (c.sleeps) {
        EXPECT_NEAR(precise.until, c.until, 0.01);
    }
    const IdleSleep old = idle_sleep_plan(IdleRule::WholeMs, c.now, c.target);
    EXPECT_EQ(old.sleep, c.whole_ms_sleeps);
    if (c.whole_ms_sleeps) {
        EXPECT_NEAR(old.until, c.whole_ms_until, 0.01);
    }

    g_sleeps.clear();
    poll_set_idle_sleeper(fake_sleeper);
    g_t_sleep_ms = 0;
    idle_sleep(c.now, c.target);
    EXPECT_EQ(g_sleeps.size(), c.sleeps ? 1u : 0u);
    EXPECT_DOUBLE_EQ(g_t_sleep_ms, c.sleeps ? 1.234 : 0.0);
    g_o.headless = 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleSleepTest,
                         ::testing::Values(
                             // In the retrace: to its end at 1430 us.
                             SleepCase{"gap_below_the_threshold", 1280, nullptr, 1430, false, 0, false, 0},
                             SleepCase{"gap_at_the_threshold", 1230, nullptr, 1430, false, 0, false, 0},
                             SleepCase{"gap_above_the_threshold", 1200, nullptr, 1430, true, 1400, false, 0},
                             // To the next frame; the earlier rule slept 11 whole ms of 12.27.
                             SleepCase{"to_the_next_frame", 2000, nullptr, 14268.18, true, 14238.18, true, 13000},
                             SleepCase{"to_the_next_tick", 46000, nullptr, 54925.42, true, 54895.42, true, 54000},
                             SleepCase{"a_scripted_event_first", 2000, "0.005:A", 5000, true, 4970, true, 4000},
                             // A tick overdue: nothing to wait for.
                             SleepCase{"target_in_the_past", 60000, nullptr, 54925.42, false, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

double unpause_waiter(double until) {
    g_sleeps.push_back(until);
    if (g_sleeps.size() == 3) platform_clear_pause();
    return 16000;
}

// A paused game waits for the window's events with no time limit unless a
// scripted event or the run limit comes first; it does not wake each frame.
TEST_F(PollTest, APausedGameWaitsForEventsUntilItsNextScriptedEventOrLimit) {
    const struct {
        const char* keys;
        double seconds;
        double until;
    } kCases[] = {
        {nullptr, 0, std::numeric_limits<double>::infinity()},
        {nullptr, 0.5, 500000},
        {"0.1:A", 0.5, 100000},
        {"0.7:A", 0.5, 500000},
    };
    for (const auto& c : kCases) {
        opt.keys = c.keys;
        opt.seconds = c.seconds;
        start();
        g_virt_us = 2000;
        g_paused = 1;  // as the pause key leaves it in a window
        g_sleeps.clear();
        poll_set_pause_waiter(unpause_waiter);
        poll_set_idle_sleeper(fake_sleeper);
        g_t_sleep_ms = 0;
        poll(&r, 0);
        poll_set_pause_waiter(nullptr);
        poll_set_idle_sleeper(nullptr);
        EXPECT_EQ(g_sleeps, (std::vector<double>{c.until, c.until, c.until})) << (c.keys ? c.keys : "no script");
        EXPECT_EQ(g_t_sleep_ms, 0.0) << "the pause is no idle sleep";
        EXPECT_EQ(g_paused, 0);
    }
}

TEST_F(PollTest, AFrameLateByMoreThanAPeriodIsCountedOnceAndTheClockRestarts) {
    start();
    g_virt_us = 50000;  // three and a half periods late
    poll(&r, 0);
    EXPECT_EQ(g_st.frames, 1u);
    EXPECT_DOUBLE_EQ(g_next_frame, 50000 + kFramePeriodUs);
}

// --- the run limit and autofire ------------------------------------------------------

TEST_F(PollTest, TheRunEndsThroughTheExitCallbackOnceSecondsHavePassed) {
    opt.seconds = 0.5;
    start();
    pacing::install();
    EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
    EXPECT_GE(g_virt_us, 500000u);
    EXPECT_LT(g_virt_us, 500000u + 2 * kFramePeriodUs);
    // The count written at 0 after its control word restarts the timer:
    // a tick every 14285.5 us (70 Hz) from then, the 35th at 499991 us; and
    // one frame more.
    EXPECT_EQ(rd16(r.DS, pacing::kTicks), 35);
    EXPECT_EQ(rd16(r.DS, pacing::kFrames), 36);
}

TEST_F(PollTest, ALimitBelowTheClocksMicrosecondEndsTheRunAtItsFirstPoll) {
    for (const double seconds : {1e-7, 1e-12, 4.9e-324}) {
        opt.seconds = seconds;
        start();
        pacing::install();
        EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0) << seconds;
        EXPECT_EQ(g_st.polls, 1u) << seconds;
        platform_shutdown();
    }
}

// A clock that jumps past the run's end in one step (a machine too busy to
// poll, a window slow to map) still fires every scripted event due at or
// before the end, in order, before the run ends; none due after it. P stands
// for the pause key: it pauses the run (as in a window), and the paused loop
// fires what is due as well.
struct StallCase {
    const char* name;
    uint64_t clock_at_start;  // the clock before the first poll
    uint64_t stall_to;        // where the first wait of a paused run leaves the clock (0: no stall there)
};

class StalledClockTest : public PollTest, public ::testing::WithParamInterface<StallCase> {
protected:
    static inline std::string s_shot;
    static inline std::vector<std::string> s_pressed;  // each press, and whether the shot was there
    static inline uint64_t s_stall_to = 0;
    static int take_key(int32_t scancode) {
        s_pressed.push_back(std::to_string(scancode) + (std::filesystem::exists(s_shot) ? " after the shot" : ""));
        if (scancode != 19) return 0;
        g_paused = 1;  // the pause key, as a window takes it
        return 1;
    }
    static double stalling_waiter(double) {
        if (s_stall_to) g_virt_us = std::max(g_virt_us, s_stall_to);
        return 0;
    }
};

TEST_P(StalledClockTest, EveryEventDueByTheEndFiresBeforeTheRunEnds) {
    const StallCase& c = GetParam();
    s_shot = path("due.ppm");
    const std::string late = path("late.ppm");
    const std::string shots = "0.6:" + s_shot + ",0.9001:" + late;
    opt.keys = "0.3:P,0.5:A,0.7:B,0.9:E,0.95:F";
    opt.shots = shots.c_str();
    opt.seconds = 0.9;
    s_pressed.clear();
    s_stall_to = c.stall_to;
    start();
    platform_set_key_hook(take_key);
    poll_set_pause_waiter(stalling_waiter);
    pacing::install();
    g_virt_us = c.clock_at_start;
    EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
    poll_set_pause_waiter(nullptr);

    // P, A (down 0.5 s, up 0.62 s), the shot at 0.6 s, B, E at the end
    // itself (its release is after it); F and the late shot after the end.
    EXPECT_EQ(s_pressed, (std::vector<std::string>{"19", "4", "5 after the shot", "8 after the shot"}));
    // What reached the scan-code queue (delivered or not) since the start.
    EXPECT_EQ(std::vector<uint8_t>(g_kq, g_kq + g_kq_w), (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0, 0x12}));
    EXPECT_EQ(read_file(s_shot).size(), 192015u) << "the screenshot due before the end";
    EXPECT_FALSE(std::filesystem::exists(late)) << "a screenshot due after the end";
    EXPECT_EQ(g_paused, 1);
    EXPECT_GE(g_virt_us, 900000u);
    g_paused = 0;
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledClockTest,
                         ::testing::Values(StallCase{"past_the_end_before_the_first_poll", 2000000, 0},
                                           StallCase{"to_the_end_itself", 900000, 0},
                                           StallCase{"an_hour_past_the_end", 3600000000u, 0},
                                           // The scripted P pauses the run on time; its wait ends past the end.
                                           StallCase{"in_the_pause", 0, 2000000},
                                           // The clock jumps past P and A: P pauses at that moment, before
                                           // the end; the pause's wait ends past it.
                                           StallCase{"past_the_pause_then_past_the_end", 550000, 2000000}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- lags of a windowed run ------------------------------------------------------

// A windowed run on a clock of the test's (a microsecond a reading; the idle
// sleeps move it to their end), held up once at a poll chosen on the
// script's clock: A at 0.3 s, Enter at 1.0 s held 0.1 s, the end at 1.2 s.
// Whether held up for longer than a quarter second between the keys, while
// Enter is held or across the end, the game sees every key and the end at
// its timer tick (70 a second) of the run not held up, and the lag is
// not on the script's clock; a shorter one is the run's own time, its ticks
// made up.
struct LagCase {
    const char* name;
    uint64_t from;     // the first poll at or after this on the script's clock is held up...
    uint64_t late_by;  // ...for this long (0: never)
    uint64_t lagged;   // the time taken off the script's clock
};

// The pacing game in a window without one, on the test's clock; at the start
// of each poll, the test's hook `at_poll`.
class WindowedClockTest : public PollTest {
protected:
    static inline uint64_t s_clock = 0;
    static uint64_t counter() { return s_clock++; }
    static double sleeper(double until) {
        const uint64_t from = s_clock;
        s_clock = std::max(s_clock, static_cast<uint64_t>(std::ceil(until)));
        return static_cast<double>(s_clock - from);
    }
    void run(void (*at_poll)(CpuRegs*)) {
        opt.keys = "0.3:A,1.0:ENTER~0.1";
        opt.seconds = 1.2;
        ASSERT_EQ(platform_init(&opt), 0);
        g_o.headless = 0;  // the windowed clock and pacing, without a window
        s_clock = 0;
        poll_set_counter(counter);
        poll_set_idle_sleeper(sleeper);
        poll_reset(0, 1000000);
        platform_install();
        pacing::install();
        spies.at(
            kIsrSeg, 0x10,
            [this](CpuRegs*) {
                in.push_back({port_in8(0x60), rd16(kDataSeg, pacing::kTicks), platform_now_us()});
            },
            SpyReturn::Iret);
        set_vector(0x09, kIsrSeg, 0x10);
        platform_set_cheat(HostCheat{nullptr, at_poll});
        EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
    }
    void TearDown() override {
        poll_set_counter(nullptr);
        poll_set_idle_sleeper(nullptr);
        g_o.headless = 1;
        PollTest::TearDown();
    }
    struct In {
        uint8_t code;
        int ticks;
        uint64_t at;  // the host clock
    };
    std::vector<In> in;
};

class WindowedLagTest : public WindowedClockTest, public ::testing::WithParamInterface<LagCase> {
protected:
    static inline uint64_t s_from = 0, s_late_by = 0;
    static void lag(CpuRegs*) {
        if (s_late_by == 0 || s_clock - poll_lag_us() < s_from) return;
        s_clock += s_late_by;
        s_late_by = 0;
    }
};

TEST_P(WindowedLagTest, TheGameSeesEveryKeyAndTheEndAtItsOwnTime) {
    const LagCase& c = GetParam();
    s_from = c.from;
    s_late_by = c.late_by;
    run(lag);
    EXPECT_EQ(s_late_by, 0u) << "held up";
    EXPECT_NEAR(static_cast<double>(poll_lag_us()), static_cast<double>(c.lagged), 100.0);

    // A down at 0.3 s and up at 0.42 s, Enter down at 1.0 s and up at 1.1 s.
    const struct {
        uint8_t code;
        int ticks;
        uint64_t script_us;
    } kIn[] = {{0x1E, 21, 300000}, {0x9E, 29, 420000}, {0x1C, 70, 1000000}, {0x9C, 77, 1100000}};
    ASSERT_EQ(in.size(), std::size(kIn));
    for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(in[i].code, kIn[i].code);
        EXPECT_NEAR(in[i].ticks, kIn[i].ticks, 1);
        const uint64_t lagged_by_then = kIn[i].script_us > c.from ? c.lagged : 0;
        EXPECT_NEAR(static_cast<double>(in[i].at), static_cast<double>(kIn[i].script_us + lagged_by_then), 1000.0);
    }
    EXPECT_NEAR(rd16(kDataSeg, pacing::kTicks), 84, 1) << "the end at 1.2 s";
    // Found by the first poll after it (the window's polls wake for the next
    // tick or frame).
    EXPECT_GE(platform_now_us(), 1200000u + c.lagged);
    EXPECT_LT(static_cast<double>(platform_now_us()), 1200000.0 + static_cast<double>(c.lagged) + kFramePeriodUs);
}

// A second's wait at 0.5 s for another program's lock, in 10 ms steps that
// keep the window alive, is the run's own time: nothing is held up. Enter,
// due during the wait, goes in at its end (1.5 s on the host clock), and the
// run ends once its release has come 0.1 s later.
TEST_F(WindowedClockTest, AWaitForAnotherProgramsLockIsTheRunsOwnTime) {
    static bool s_waited;
    s_waited = false;
    run([](CpuRegs*) {
        if (s_waited || s_clock < 500000) return;
        s_waited = true;
        for (int step = 0; step < 100; ++step) {
            s_clock += 10000;
            platform_keep_alive();
        }
    });
    EXPECT_TRUE(s_waited);
    EXPECT_EQ(poll_lag_us(), 0u);
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[2].code, 0x1C);
    EXPECT_NEAR(static_cast<double>(in[2].at), 1500000.0, 1000.0);
    EXPECT_GE(platform_now_us(), 1600000u);
    EXPECT_LT(static_cast<double>(platform_now_us()), 1600000.0 + kFramePeriodUs);
}

INSTANTIATE_TEST_SUITE_P(Lags, WindowedLagTest,
                         ::testing::Values(LagCase{"not_lagged", 0, 0, 0},
                                           LagCase{"between_the_keys", 500000, 2000000, 2000000},
                                           LagCase{"while_enter_is_held", 1050000, 2000000, 2000000},
                                           LagCase{"across_the_end", 1150000, 2000000, 2000000},
                                           LagCase{"before_the_first_key_past_the_end", 200000, 5000000, 5000000},
                                           // Just over a quarter second: the ticks due by then are not made up
                                           // (the tick clock's resync may not yet have come).
                                           LagCase{"just_over_a_quarter_second", 500000, 260000, 260000},
                                           // Under a quarter second: the run's own time.
                                           LagCase{"a_fifth_of_a_second", 500000, 200000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollTest, AutofirePulsesCtrlWhileTheFireKeyIsHeld) {
    opt.autofire = 1;
    start();
    g_io.pic_mask = 0x02;  // keep the codes queued
    key_event(7, 1);
    for (int i = 0; i < 8; ++i) idle_poll();
    key_event(7, 0);
    for (int i = 0; i < 4; ++i) idle_poll();
    std::vector<uint8_t> queued;
    for (int i = g_kq_r; i != g_kq_w; i = (i + 1) % kKeyQueueSize) queued.push_back(g_kq[i]);
    EXPECT_EQ(queued, (std::vector<uint8_t>{0x1D, 0x20, 0x9D, 0x1D, 0x9D, 0x1D, 0xA0, 0x9D}));
}

}  // namespace
}  // namespace qxtest
