// The music timer in all nine programs on the real PIT and interrupt
// delivery, in front of the game timer handler that the program installed
// first, with a scripted spy for the sequencer tick.
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/timer/tmr_fixture.h"

namespace tmrtest {
namespace {

using qxtest::PortAccess;
using V = MusicTimerVars;

class MusicTimer : public TmrTest, public ::testing::WithParamInterface<const char*> {
protected:
    // What the sequencer tick spy does and returns, by call number (1 = first).
    std::function<uint16_t(CpuRegs*, int)> tick_fn = [](CpuRegs*, int) { return uint16_t{1000}; };
    int ticks_called = 0;
    std::vector<CpuRegs> tick_regs;

    void SetUp() override {
        TmrTest::SetUp();
        start(GetParam());
        spies.at(mt->seq_tick.seg, mt->seq_tick.off, [this](CpuRegs* regs) {
            tick_regs.push_back(*regs);
            regs->AX = tick_fn(regs, ++ticks_called);
        });
        install();
    }
    void install() {
        call(mt->seg, mt->install);
        ports->all.clear();
    }
    void set_rate(uint16_t d) {
        push_args({d});
        call(mt->seg, mt->set_rate);
    }
    void set_callback(uint16_t n) {
        push_args({n});
        call(mt->seg, mt->set_callback);
    }
    // The tick spy's own far call of mtmr_set_callback.
    void callback_from_tick(CpuRegs* regs, uint16_t n) const {
        push16(regs, n);
        rt_call_far(regs, nullptr, mt->seg, mt->set_callback, regs->CS, 0x1234);
        regs->SP = static_cast<uint16_t>(regs->SP + 2);
    }
    void irqs(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) deliver(&r, 0);
    }
    uint16_t countdown() const { return vars().get(V::countdown); }
};

TEST_P(MusicTimer, InstallAndRemoveOnTheRealPit) {
    call(mt->seg, mt->remove);
    g_io.pit_reload[0] = 1000;
    vars().set(V::countdown, 0x1234);
    vars().set(V::phase, 0x5555);
    vars().set(V::busy, 3);
    const FarPtr game_handler{t->isr_off, abs_seg(t->seg)};
    ASSERT_EQ(vector(8), game_handler);
    ports->all.clear();
    r.AX = 0xAAAA, r.BX = 0, r.CX = 0xCCCC, r.DX = 0xDDDD, r.ES = 0x1357;
    call(mt->seg, mt->install);
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x43, 0x36}, {1, 0x40, 0}, {1, 0x40, 0}}));
    EXPECT_EQ(g_io.pit_reload[0].load(), 0);
    EXPECT_EQ(vector(8), (FarPtr{mt->isr, abs_seg(mt->seg)}));
    EXPECT_EQ(vars().get(V::old_vector), game_handler);
    EXPECT_EQ(vars().get(V::step_high), 1);
    EXPECT_EQ(vars().get(V::divisor), 0);
    EXPECT_EQ(vars().get(V::phase), 0);
    EXPECT_EQ(vars().get(V::busy), 0);
    EXPECT_EQ(vars().get(V::data_seg), dgroup);
    EXPECT_EQ(countdown(), 0x1234) << "left as the image holds it";
    EXPECT_EQ(r.AX, 0xAAAA);
    EXPECT_EQ(r.CX, 0xCCCC);
    EXPECT_EQ(r.DX, 0xDDDD);
    EXPECT_EQ(r.ES, 0x1357);
    EXPECT_EQ(r.DS, dgroup);
    EXPECT_EQ(r.BX, abs_seg(mt->seg));

    set_rate(4975);
    ports->all.clear();
    call(mt->seg, mt->remove);
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x43, 0x36}, {1, 0x40, 0}, {1, 0x40, 0}}));
    EXPECT_EQ(vector(8), game_handler);
    EXPECT_EQ(r.AX, 0x2508);
    EXPECT_EQ(r.DX, t->isr_off);
    EXPECT_EQ(r.DS, dgroup);
    EXPECT_EQ(vars().get(V::divisor), 4975) << "the variables keep their values";
}

TEST_P(MusicTimer, SetRateProgramsThePitAndKeepsTheCallersFlags) {
    for (uint8_t if_flag : {1, 0}) {
        r.IF = if_flag;
        ports->all.clear();
        set_rate(4975);
        EXPECT_EQ(r.AX, 4975);
        EXPECT_EQ(r.IF, if_flag);
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x43, 0x36}, {1, 0x40, 0x6F}, {1, 0x40, 0x13}}));
        EXPECT_EQ(g_io.pit_reload[0].load(), 4975);
        EXPECT_EQ(vars().get(V::step_high), 0);
        set_rate(0);
        EXPECT_EQ(vars().get(V::step_high), 1);
        EXPECT_EQ(vars().get(V::divisor), 0);
        EXPECT_EQ(r.IF, if_flag);
    }
    r.IF = 1;
}

// Any 65536 interrupts reach the game handler d times at divisor d (every
// time at 0); the others get the module's own end of interrupt.
TEST_P(MusicTimer, ChainsDTimesIn65536) {
    struct Case {
        uint16_t divisor;
        uint32_t chained;
    };
    for (const Case c : {Case{0, 65536}, Case{1, 1}, Case{32768, 32768}, Case{4975, 4975}}) {
        SCOPED_TRACE(c.divisor);
        set_rate(c.divisor);
        vars().set(V::phase, 0);
        ports->all.clear();
        const uint32_t bios0 = bios_ticks(), ticks0 = ticks();
        irqs(65536);
        EXPECT_EQ(bios_ticks() - bios0, c.chained);
        EXPECT_EQ(ticks() - ticks0, c.chained);
        EXPECT_EQ(outs_to(0x20).size(), 65536 - c.chained);
        EXPECT_EQ(vars().get(V::phase), 0);
    }
    // 32768: every second interrupt, the first chain on the second one.
    set_rate(32768);
    const uint32_t bios0 = bios_ticks();
    irqs(1);
    EXPECT_EQ(bios_ticks(), bios0);
    irqs(1);
    EXPECT_EQ(bios_ticks(), bios0 + 1);
    EXPECT_EQ(rt_isr_depth(), 0);
}

TEST_P(MusicTimer, ThePhaseCarriesOverRateChanges) {
    set_rate(4975);
    irqs(100);
    const uint16_t phase = vars().get(V::phase);
    EXPECT_EQ(phase, static_cast<uint16_t>(100 * 4975));
    set_rate(3000);
    EXPECT_EQ(vars().get(V::phase), phase);
    irqs(1);
    EXPECT_EQ(vars().get(V::phase), static_cast<uint16_t>(phase + 3000));
}

TEST_P(MusicTimer, CallbackCounts) {
    set_callback(3);
    irqs(2);
    EXPECT_EQ(ticks_called, 0);
    irqs(1);
    EXPECT_EQ(ticks_called, 1);

    tick_fn = [](CpuRegs*, int) { return uint16_t{1}; };
    ticks_called = 0;
    set_callback(1);
    irqs(5);
    EXPECT_EQ(ticks_called, 5) << "a result of 1 ticks on every interrupt";
    EXPECT_EQ(countdown(), 1);

    ticks_called = 0;
    set_callback(0);
    irqs(1);
    EXPECT_EQ(countdown(), 0xFFFF);
    irqs(65534);
    EXPECT_EQ(ticks_called, 0);
    irqs(1);
    EXPECT_EQ(ticks_called, 1);
}

TEST_P(MusicTimer, LateTicks) {
    // 2 interrupts during a tick that asks for 5: 3 left.
    tick_fn = [](CpuRegs* regs, int) {
        deliver(regs, 0);
        deliver(regs, 0);
        return uint16_t{5};
    };
    set_callback(1);
    irqs(1);
    EXPECT_EQ(ticks_called, 1);
    EXPECT_EQ(countdown(), 3);

    // 3 during one that asks for 2: called again at once from 0.
    ticks_called = 0;
    std::vector<uint16_t> at_entry;
    tick_fn = [&](CpuRegs* regs, int n) {
        at_entry.push_back(countdown());
        if (n == 1) {
            for (int i = 0; i < 3; ++i) deliver(regs, 0);
            return uint16_t{2};
        }
        return uint16_t{4};
    };
    set_callback(1);
    irqs(1);
    EXPECT_EQ(ticks_called, 2);
    EXPECT_EQ(at_entry, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(countdown(), 4);
}

TEST_P(MusicTimer, CallbackSetInsideTheTick) {
    // c = 10, r = 10: 10 <= 65536 - 10, so the tick runs again at once.
    tick_fn = [this](CpuRegs* regs, int n) {
        if (n == 1) callback_from_tick(regs, 10);
        return static_cast<uint16_t>(n == 1 ? 10 : 7);
    };
    set_callback(1);
    irqs(1);
    EXPECT_EQ(ticks_called, 2);
    EXPECT_EQ(countdown(), 7);

    // c = 65530, r = 10: above 65536 - 10, so c + r modulo 65536.
    ticks_called = 0;
    tick_fn = [this](CpuRegs* regs, int) {
        callback_from_tick(regs, 65530);
        return uint16_t{10};
    };
    set_callback(1);
    irqs(1);
    EXPECT_EQ(ticks_called, 1);
    EXPECT_EQ(countdown(), 4);
}

// A nested interrupt that brings a countdown set inside the tick to 0 does
// not enter the tick while it runs.
TEST_P(MusicTimer, BusyKeepsTheTickSingle) {
    tick_fn = [this](CpuRegs* regs, int n) {
        EXPECT_EQ(vars().get(V::busy), 1);
        if (n == 1) {
            callback_from_tick(regs, 1);
            deliver(regs, 0);
            EXPECT_EQ(countdown(), 0);
        }
        return uint16_t{5};
    };
    set_callback(1);
    irqs(1);
    EXPECT_EQ(ticks_called, 1);
    EXPECT_EQ(countdown(), 5);
    EXPECT_EQ(vars().get(V::busy), 0);
    irqs(1);
    EXPECT_EQ(countdown(), 4) << "the next interrupt counts down again";
}

// The tick runs on the private stack with DS = ES = SS = the data group and
// interrupts on; the interrupted code gets every register back.
TEST_P(MusicTimer, PrivateStackAndRegisters) {
    set_callback(1);
    r.AX = 0x1111, r.BX = 0x2222, r.CX = 0x3333, r.DX = 0x4444;
    r.SI = 0x5555, r.DI = 0x6666, r.BP = 0x7777, r.ES = 0x1234;
    const CpuRegs before = r;
    irqs(1);
    ASSERT_EQ(tick_regs.size(), 1u);
    const CpuRegs& in = tick_regs[0];
    EXPECT_EQ(in.SS, dgroup);
    EXPECT_EQ(in.DS, dgroup);
    EXPECT_EQ(in.ES, dgroup);
    EXPECT_EQ(in.SP, static_cast<uint16_t>(mt->stack_top - 4));
    EXPECT_EQ(in.IF, 1);
    EXPECT_EQ(rd16(dgroup, in.SP), mt->ret_tick);
    EXPECT_EQ(std::memcmp(&r, &before, offsetof(CpuRegs, CF)), 0);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(vars().get(V::saved_ss), r.SS);
    EXPECT_EQ(vars().get(V::saved_sp), static_cast<uint16_t>(r.SP - 6 - 18));
}

TEST_P(MusicTimer, RestoreFlags) {
    struct Case {
        uint16_t word;
        uint8_t IF, ZF, SF, PF;
    };
    for (const Case c : {Case{0, 0, 1, 0, 1}, Case{1, 1, 0, 0, 0}, Case{0x0200, 1, 0, 0, 1}, Case{0x8000, 1, 0, 1, 1},
                         Case{0x0003, 1, 0, 0, 1}}) {
        r.IF = static_cast<uint8_t>(1 - c.IF);
        r.CF = r.OF = r.AF = 1;
        const uint16_t bp = r.BP;
        push_args({c.word});
        call(mt->seg, mt->restore_flags);
        EXPECT_EQ(r.IF, c.IF) << c.word;
        EXPECT_EQ(r.ZF, c.ZF) << c.word;
        EXPECT_EQ(r.SF, c.SF) << c.word;
        EXPECT_EQ(r.PF, c.PF) << c.word;
        EXPECT_EQ(r.CF + r.OF + r.AF, 0);
        EXPECT_EQ(r.BP, bp);
    }
    r.IF = 1;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, MusicTimer, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

// --- the whole chain ----------------------------------------------------------

std::vector<std::pair<const char*, int>> g_levels;
Routine g_real_mtmr = nullptr, g_real_tmr = nullptr;
void mtmr_level(CpuRegs* r) {
    g_levels.emplace_back("mtmr_isr", rt_isr_depth());
    g_real_mtmr(r);
}
void tmr_level(CpuRegs* r) {
    g_levels.emplace_back("tmr_isr", rt_isr_depth());
    g_real_tmr(r);
}
void bios_level(CpuRegs* r) {
    g_levels.emplace_back("bios_int08", rt_isr_depth());
    bios_int08(r);
}

class Chain : public MusicTimer {
protected:
    void SetUp() override {
        MusicTimer::SetUp();
        g_levels.clear();
        g_real_mtmr = far_lookup(abs_seg(mt->seg), mt->isr);
        g_real_tmr = far_lookup(abs_seg(t->seg), t->isr_off);
        replace_entry(mt->seg, mt->isr, mtmr_level);
        replace_entry(t->seg, t->isr_off, tmr_level);
        replace_entry(static_cast<uint16_t>(0xF000 - g_load_seg), 0xFEA5, bios_level);
    }
};

TEST_P(Chain, LevelsOneTwoThreeAndBack) {
    tick_fn = [](CpuRegs*, int) {
        g_levels.emplace_back("seq_tick", rt_isr_depth());
        return uint16_t{1};
    };
    set_callback(1);
    const uint16_t ss = r.SS, sp = r.SP;
    deliver(&r, 0);
    EXPECT_EQ(g_levels, (std::vector<std::pair<const char*, int>>{
                            {"mtmr_isr", 1}, {"tmr_isr", 2}, {"bios_int08", 3}, {"seq_tick", 1}}));
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SS, ss);
    EXPECT_EQ(r.SP, sp);
}

TEST_P(Chain, AnIrq0NestedInTheTick) {
    tick_fn = [](CpuRegs* regs, int n) {
        g_levels.emplace_back("seq_tick", rt_isr_depth());
        if (n == 1) deliver(regs, 0);
        return uint16_t{2};
    };
    set_callback(1);
    const uint16_t ss = r.SS, sp = r.SP;
    deliver(&r, 0);
    EXPECT_EQ(g_levels, (std::vector<std::pair<const char*, int>>{{"mtmr_isr", 1},
                                                                  {"tmr_isr", 2},
                                                                  {"bios_int08", 3},
                                                                  {"seq_tick", 1},
                                                                  {"mtmr_isr", 2},
                                                                  {"tmr_isr", 3},
                                                                  {"bios_int08", 4}}));
    EXPECT_EQ(countdown(), 1);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SS, ss);
    EXPECT_EQ(r.SP, sp);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Chain, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tmrtest
