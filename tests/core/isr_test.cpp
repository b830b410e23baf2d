#include <gtest/gtest.h>

#include <cstring>

#include "core/routine.h"
#include "tests/support/machine.h"

namespace {

using qxtest::kCallerSeg;
using qxtest::kLoadSeg;

class Isr : public qxtest::MachineTest {
protected:
    qxtest::Spies spies;
};

int g_levels;
void nest(CpuRegs* r) {
    if (--g_levels > 0) rt_isr_call(r, nest);
}

TEST_F(Isr, SixteenLevelsRun) {
    g_levels = 16;
    rt_isr_call(&r, nest);
    EXPECT_EQ(g_levels, 0);
    EXPECT_EQ(rt_isr_depth(), 0);
}

using IsrDeathTest = Isr;
TEST_F(IsrDeathTest, TheSeventeenthLevelAborts) {
    g_levels = 17;
    EXPECT_DEATH(rt_isr_call(&r, nest), "^interrupt nesting too deep\n$");
}

TEST_F(Isr, UnwindAtDepthZeroDoesNothing) {
    const CpuRegs before = r;
    rt_isr_unwind(&r);
    EXPECT_EQ(0, std::memcmp(&before, &r, sizeof r));
    EXPECT_EQ(rt_isr_depth(), 0);
}

// A handler that chains: it runs the previous handler one level deeper, then
// unwinds its own level without returning through its native frames.
TEST_F(Isr, ChainingUnwindsToTheHandlersEntry) {
    static int after_chain;
    after_chain = 0;
    int32_t inner_depth = -1;
    spies.at(
        0x0100, 0, [&](CpuRegs*) { inner_depth = rt_isr_depth(); }, qxtest::SpyReturn::Iret);
    spies.at(
        0x0200, 0,
        [](CpuRegs* regs) {
            // The handler's own far calls are abandoned by the unwind.
            rt_call_far(regs, nullptr, 0x0300, 0, kLoadSeg + 0x0200, 0x0011);
            ++after_chain;
        },
        qxtest::SpyReturn::Iret);
    spies.at(0x0300, 0, [](CpuRegs* regs) {
        // Chain: run the previous handler with its IRET frame, then unwind.
        pushf(regs);
        rt_isr_call(regs, far_lookup(kLoadSeg + 0x0100, 0));  // spy 0 does its own IRET
        rt_isr_unwind(regs);
    });
    const int32_t shadow_before = g_shadow_n;
    pushf(&r);
    push16(&r, kLoadSeg + kCallerSeg);
    push16(&r, 0x0099);
    const uint16_t sp = r.SP;
    rt_isr_call(&r, far_lookup(kLoadSeg + 0x0200, 0));
    EXPECT_EQ(inner_depth, 2);
    EXPECT_EQ(after_chain, 0) << "the chaining handler never resumes";
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(g_shadow_n, shadow_before);
    (void)sp;
}

TEST_F(Isr, EachUnwindReachesOnlyTheInnermostLevel) {
    static int outer_resumed;
    outer_resumed = 0;
    rt_isr_call(&r, [](CpuRegs* regs) {
        rt_isr_call(regs, [](CpuRegs* inner) { rt_isr_unwind(inner); });
        ++outer_resumed;
        EXPECT_EQ(rt_isr_depth(), 1);
    });
    EXPECT_EQ(outer_resumed, 1);
    EXPECT_EQ(rt_isr_depth(), 0);
}

TEST_F(Isr, ResetDiscardsLevelsLeftOpen) {
    g_isr_depth = 5;
    rt_isr_reset();
    EXPECT_EQ(rt_isr_depth(), 0);
}

}  // namespace
