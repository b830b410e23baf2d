// The translated-routine form, shown on small routines written the way the
// game's routines are.
#include <gtest/gtest.h>

#include "core/routine.h"
#include "tests/support/machine.h"

// MOV BX,9 / CALL FAR 1433:0000 / RETF (at 13E7:0460), the callee a hook.
static void f_test_1433_0000(CpuRegs* r) { retf(r); }
QX_TEST_ROUTINE(test, 13E7, 0460) {
    r->BX = 9;
    call_far(r, f_test_1433_0000, 0x1433, 0x0000, 0x13E7, 0x0468);
    retf(r);
}

// PUSH 7 / PUSH 0 / PUSH 0A000h / PUSH 1234h / CALL FAR 1433:0010 / ADD SP,8
// / RETF (at 13E7:0500): four argument words, the first one given lowest.
QX_TEST_ROUTINE(test, 13E7, 0500) {
    call_far_args(r, FarAddr{0x1433, 0x0010}, 0x13E7, 0x050F, {0x1234, 0xA000, 0, 7});
    retf(r);
}

// PUSH 5 / PUSH 6 (words kept for later) / PUSH 3 / CALL FAR 1433:0010 /
// ADD SP,2 / ADD SP,4 / RETF (at 13E7:0520): the kept words lie above the
// call's own argument and are removed afterwards.
QX_TEST_ROUTINE(test, 13E7, 0520) {
    push_args(r, {6, 5});
    call_far_args(r, FarAddr{0x1433, 0x0010}, 0x13E7, 0x052A, {3});
    drop_args(r, 4);
    retf(r);
}

// A routine that reports an error in CF leaves it in the record.
QX_TEST_ROUTINE(test, 0001, 0000) {
    FlagBlock* f = flags_of(r);
    sub16(f, r->AX, 10, 0);  // CMP AX,10 -> CF when AX < 10
    retf(r);
}

namespace {

using qxtest::kLoadSeg;

class Routines : public qxtest::MachineTest {
protected:
    qxtest::Spies spies;
};

TEST_F(Routines, HookRegisteredAtTheCalleeRunsInstead) {
    spies.at(0x1433, 0x0000);
    const uint16_t sp = r.SP;
    call(0x13E7, 0x0460, f_test_13E7_0460);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].regs.BX, 9);
    EXPECT_EQ(spies.calls[0].ret_off, 0x0468);
    EXPECT_EQ(spies.calls[0].caller_cs, kLoadSeg + 0x13E7);
    EXPECT_EQ(r.SP, sp);
}

TEST_F(Routines, CallWithArgumentsPushesThemLastFirstAndRemovesThem) {
    spies.at(0x1433, 0x0010);
    const uint16_t sp = r.SP;
    call(0x13E7, 0x0500, f_test_13E7_0500);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].ret_off, 0x050F);
    EXPECT_EQ(spies.calls[0].caller_cs, kLoadSeg + 0x13E7);
    ASSERT_GE(spies.calls[0].args.size(), 4u);
    EXPECT_EQ(spies.calls[0].args[0], 0x1234);
    EXPECT_EQ(spies.calls[0].args[1], 0xA000);
    EXPECT_EQ(spies.calls[0].args[2], 0x0000);
    EXPECT_EQ(spies.calls[0].args[3], 0x0007);
    EXPECT_EQ(r.SP, sp);
}

TEST_F(Routines, PushedWordsStayBelowTheNextCallsArguments) {
    spies.at(0x1433, 0x0010);
    const uint16_t sp = r.SP;
    call(0x13E7, 0x0520, f_test_13E7_0520);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].ret_off, 0x052A);
    ASSERT_GE(spies.calls[0].args.size(), 3u);
    EXPECT_EQ(spies.calls[0].args[0], 3);
    EXPECT_EQ(spies.calls[0].args[1], 6);
    EXPECT_EQ(spies.calls[0].args[2], 5);
    EXPECT_EQ(r.SP, sp);
}

TEST_F(Routines, FlagResultReachesTheCaller) {
    r.AX = 3;
    call(0x0001, 0x0000, f_test_0001_0000);
    EXPECT_EQ(r.CF, 1);
    r.AX = 30;
    call(0x0001, 0x0000, f_test_0001_0000);
    EXPECT_EQ(r.CF, 0);
}

TEST_F(Routines, IretRestoresFlagsAndPopsThreeWords) {
    r.IF = 0;
    r.CF = 0;
    push16(&r, FLAG_ONE | FLAG_IF | FLAG_CF | FLAG_OF);
    push16(&r, 0x1234);  // CS
    push16(&r, 0x5678);  // IP
    const uint16_t sp = r.SP;
    iret(&r);
    EXPECT_EQ(r.SP, sp + 6);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.OF, 1);
    EXPECT_EQ(r.ZF, 0);
}

TEST_F(Routines, PushfPopfRoundTrip) {
    r.ZF = r.DF = 1;
    pushf(&r);
    EXPECT_EQ(rd16(r.SS, r.SP), FLAG_ONE | FLAG_ZF | FLAG_DF | FLAG_IF);
    r.ZF = r.DF = r.IF = 0;
    popf(&r);
    EXPECT_EQ(r.ZF, 1);
    EXPECT_EQ(r.DF, 1);
    EXPECT_EQ(r.IF, 1);
}

TEST_F(Routines, RepMovsbDownward) {
    poke_bytes(qxtest::kDataSeg, 0x0100, {1, 2, 3, 4});
    r.ES = 0x3000;
    r.SI = 0x0103;
    r.DI = 0x0013;
    r.CX = 4;
    r.DF = 1;
    rep_movsb(&r, r.DS);
    EXPECT_EQ(peek_bytes(0x3000, 0x0010, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(r.SI, 0x00FF);
    EXPECT_EQ(r.DI, 0x000F);
    EXPECT_EQ(r.CX, 0);
}

TEST_F(Routines, RepStoswWrapsInTheSegment) {
    r.ES = 0x3000;
    r.DI = 0xFFFE;
    r.CX = 2;
    r.AX = 0xABCD;
    const uint32_t writes = g_mem_writes;
    rep_stosw(&r);
    EXPECT_EQ(peek16(0x3000, 0xFFFE), 0xABCD);
    EXPECT_EQ(peek16(0x3000, 0x0000), 0xABCD);
    EXPECT_EQ(r.DI, 0x0002);
    EXPECT_EQ(g_mem_writes, writes + 4);
    r.CX = 0;
    rep_stosw(&r);  // CX = 0: nothing at all
    EXPECT_EQ(r.DI, 0x0002);
}

}  // namespace
