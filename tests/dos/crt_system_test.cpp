#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/devices.h"

namespace qxtest {
namespace {

using CrtSystemTest = DosTest;

TEST_F(CrtSystemTest, InpAndOutpGoThroughThePorts) {
    qxtest::reset_ports();
    qxtest::PortLog log;
    r.AX = 0xFFFF;
    call_shim(s_inp, {0x379});
    EXPECT_EQ(r.AX, 0x007F);  // the parallel port's status, high byte cleared
    call_shim(s_outp, {0x21, 0x12FD});
    EXPECT_EQ(r.AX, 0x00FD);  // outp gives the byte written
    EXPECT_EQ(g_io.pic_mask, 0xFD);
    EXPECT_EQ(log.all, (std::vector<qxtest::PortAccess>{{0, 0x379, 0x7F}, {1, 0x21, 0xFD}}));
}

std::vector<std::tuple<int, uint16_t, uint16_t>> g_vector_log;

TEST_F(CrtSystemTest, VectorsAndTheVectorHook) {
    g_vector_log.clear();
    crt_vector_hook = [](uint8_t n, uint16_t seg, uint16_t off) { g_vector_log.emplace_back(n, seg, off); };
    poke16(0, 0x24, 0x1111);
    poke16(0, 0x26, 0x2222);
    poke16(0, 0x70, 0x3333);
    call_shim(s_setvect, {0x0109, 0, 0});  // null keyboard handler: refused
    call_shim(s_getvect, {0x0109});
    EXPECT_EQ(dxax(), 0x22221111u);
    call_shim(s_setvect, {0x1C, 0, 0});  // any other vector takes it
    EXPECT_EQ(peek16(0, 0x70), 0);
    call_shim(s_setvect, {0x08, 0x0055, 0x0ABC});
    call_shim(s_getvect, {0x08});
    EXPECT_EQ(dxax(), 0x0ABC0055u);
    EXPECT_EQ(g_vector_log, (std::vector<std::tuple<int, uint16_t, uint16_t>>{{0x1C, 0, 0}, {8, 0x0ABC, 0x0055}}));
}

TEST_F(CrtSystemTest, DisableAndEnable) {
    call_shim(s_disable);
    EXPECT_EQ(r.IF, 0);
    EXPECT_EQ(crt_interrupts_enabled, 0);
    call_shim(s_enable);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(crt_interrupts_enabled, 1);
}

// --- _chain_intr --------------------------------------------------------------

constexpr uint16_t kChainSeg = 0x0050;  // where the program binds _chain_intr
constexpr uint16_t kIsrSeg = 0x0200;    // the game's interrupt function
constexpr uint16_t kOuterSeg = 0x0400;  // an interrupt handler it interrupts
constexpr uint16_t kPrevAbs = 0x0B00;   // the previous vector's segment (absolute)

bool g_after_chain = false;
bool g_outer_went_on = false;
uint32_t g_chain_to = 0;

// Takes an interrupt the way the host delivers one: FLAGS, CS, IP, handler
// entry with interrupts off.
void deliver(CpuRegs* r, uint16_t rel_seg) {
    push16(r, flags_for_interrupt(r));
    r->IF = 0;
    rt_call_far(r, nullptr, rel_seg, 0, r->CS, 0x0999);
}

// A Microsoft C interrupt function that passes the interrupt on.
void game_isr(CpuRegs* r) {
    for (uint16_t v : {r->AX, r->CX, r->DX, r->BX, r->SP, r->BP, r->SI, r->DI, r->DS, r->ES}) push16(r, v);
    r->BP = r->SP;
    r->AX = r->BX = r->CX = r->DX = r->SI = r->DI = 0xDEAD;
    r->DS = r->ES = 0x1111;
    push16(r, static_cast<uint16_t>(g_chain_to >> 16));
    push16(r, static_cast<uint16_t>(g_chain_to));
    call_far(r, nullptr, kChainSeg, 0, kIsrSeg, 0x0040);
    g_after_chain = true;  // _chain_intr never comes back here
    r->SP = static_cast<uint16_t>(r->SP + 24);
    iret(r);
}

void outer_isr(CpuRegs* r) {
    deliver(r, kIsrSeg);
    g_outer_went_on = true;
    iret(r);
}

class ChainIntrTest : public CrtSystemTest {
protected:
    Spies spies;
    uint16_t sp0 = 0;

    void SetUp() override {
        CrtSystemTest::SetUp();
        g_after_chain = g_outer_went_on = false;
        far_register(kChainSeg, 0, s_chain_intr, "_chain_intr");
        far_register_flags(kIsrSeg, 0, game_isr, "game_isr", FAR_ISR);
        far_register_flags(kOuterSeg, 0, outer_isr, "outer_isr", FAR_ISR);
        r.AX = 0x0A0A;
        r.BX = 0x0B0B;
        r.CX = 0x0C0C;
        r.DX = 0x0D0D;
        r.SI = 0x0E0E;
        r.DI = 0x0F0F;
        r.BP = 0x7777;
        r.ES = 0x3333;
        r.IF = 1;
        r.DF = 1;
        sp0 = r.SP;
    }
    void expect_interrupted_registers(const CpuRegs& at) {
        EXPECT_EQ(at.AX, 0x0A0A);
        EXPECT_EQ(at.BX, 0x0B0B);
        EXPECT_EQ(at.CX, 0x0C0C);
        EXPECT_EQ(at.DX, 0x0D0D);
        EXPECT_EQ(at.SI, 0x0E0E);
        EXPECT_EQ(at.DI, 0x0F0F);
        EXPECT_EQ(at.BP, 0x7777);
        EXPECT_EQ(at.DS, kDataSeg);
        EXPECT_EQ(at.ES, 0x3333);
    }
};

TEST_F(ChainIntrTest, PassesOnToTheRegisteredHandlerAndUnwinds) {
    spies.at(static_cast<uint16_t>(kPrevAbs - kLoadSeg), 0x0010, {}, SpyReturn::Iret);
    g_chain_to = uint32_t{kPrevAbs} << 16 | 0x0010;
    const uint16_t cs = r.CS;
    deliver(&r, kIsrSeg);

    ASSERT_EQ(spies.calls.size(), 1u);
    const SpyCall& c = spies.calls[0];
    EXPECT_EQ(c.sp, static_cast<uint16_t>(sp0 - 6));  // only the interrupt's frame is left
    EXPECT_EQ(c.ret_off, 0x0999);
    EXPECT_EQ(c.cs, kPrevAbs);
    expect_interrupted_registers(c.regs);
    EXPECT_FALSE(g_after_chain);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SP, sp0);
    EXPECT_EQ(r.CS, cs);
    EXPECT_EQ(r.IF, 1);  // from the FLAGS of the frame
    expect_interrupted_registers(r);
}

TEST_F(ChainIntrTest, UnwindsOnlyTheInnermostHandler) {
    spies.at(static_cast<uint16_t>(kPrevAbs - kLoadSeg), 0x0010, {}, SpyReturn::Iret);
    g_chain_to = uint32_t{kPrevAbs} << 16 | 0x0010;
    deliver(&r, kOuterSeg);
    EXPECT_EQ(spies.calls.size(), 1u);
    EXPECT_FALSE(g_after_chain);
    EXPECT_TRUE(g_outer_went_on);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SP, sp0);
}

TEST_F(ChainIntrTest, WithoutAHandlerActsAsTheBiosTimer) {
    poke16(0x40, 0x6C, 0xFFFF);
    poke16(0x40, 0x6E, 0x0001);
    g_chain_to = uint32_t{kPrevAbs} << 16 | 0x0020;  // nothing there
    deliver(&r, kIsrSeg);
    EXPECT_EQ(peek16(0x40, 0x6C), 0x0000);
    EXPECT_EQ(peek16(0x40, 0x6E), 0x0002);
    EXPECT_FALSE(g_after_chain);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SP, sp0);
    EXPECT_EQ(r.IF, 1);
    EXPECT_EQ(r.DF, 1);
    expect_interrupted_registers(r);
}

TEST_F(ChainIntrTest, OutsideAnyHandlerItReturns) {
    // A frame as the prologue builds it, then the shim's argument and return.
    r.SP = 0x8000;
    const uint16_t frame[13] = {0x3333, kDataSeg, 0x0F0F, 0x0E0E, 0x7777, 0,       0x0B0B,
                                0x0D0D, 0x0C0C,   0x0A0A, 0x0999, 0x1234, FLAG_ONE};
    for (int i = 12; i >= 0; --i) push16(&r, frame[i]);
    r.BP = r.SP;
    push16(&r, kPrevAbs);
    push16(&r, 0x0030);  // nothing registered there
    rt_call_far(&r, nullptr, kChainSeg, 0, r.CS, 0x0010);
    EXPECT_EQ(r.SP, 0x8000 + 4);  // the frame is gone and the shim returned
    EXPECT_EQ(r.IF, 0);
    EXPECT_EQ(r.DF, 0);
    expect_interrupted_registers(r);
}

// --- process ----------------------------------------------------------------------

std::jmp_buf g_jb;
std::string g_exec_path;
std::vector<std::string> g_exec_args;
int g_exit_status = -1;

TEST_F(CrtSystemTest, ExitCallsTheHookWithTheStatus) {
    dos_exit_hook = [](int status) {
        g_exit_status = status;
        std::longjmp(g_jb, 1);
    };
    if (setjmp(g_jb) == 0) {
        call_shim(s_exit, {0x0102});
        FAIL() << "exit returned";
    }
    EXPECT_EQ(g_exit_status, 0x0102);
}

TEST_F(CrtSystemTest, ExitWithoutAHookEndsTheProcess) {
    EXPECT_EXIT(call_shim(s_exit, {3}), testing::ExitedWithCode(3), "");
}

TEST_F(CrtSystemTest, ExeclPassesAtMostSixteenArguments) {
    crt_exec_hook = [](const char* path, int argc, const char* const* argv) {
        g_exec_path = path;
        g_exec_args.assign(argv, argv + argc);
        EXPECT_EQ(argv[argc], nullptr);
        std::longjmp(g_jb, 1);
    };
    put_str(r.DS, 0x0100, "QVX.EXE");
    std::vector<uint16_t> words = {0x0100, r.DS};
    for (int i = 0; i < 20; ++i) {
        const uint16_t off = static_cast<uint16_t>(0x0200 + 0x80 * i);
        put_str(r.DS, off, i == 1 ? std::string(70, 'L') : "arg" + std::to_string(i));
        words.push_back(off);
        words.push_back(r.DS);
    }
    words.push_back(0);
    words.push_back(0);
    for (auto it = words.rbegin(); it != words.rend(); ++it) push16(&r, *it);
    if (setjmp(g_jb) == 0) {
        rt_call_far(&r, s_execl, kShimSeg, 0, r.CS, 0x0010);
        FAIL() << "the hook did not run";
    }
    EXPECT_EQ(g_exec_path, "QVX.EXE");
    ASSERT_EQ(g_exec_args.size(), 16u);
    EXPECT_EQ(g_exec_args[0], "arg0");
    EXPECT_EQ(g_exec_args[1], std::string(63, 'L'));
    EXPECT_EQ(g_exec_args[15], "arg15");
}

TEST_F(CrtSystemTest, ExeclWithoutAHookFails) {
    put_str(r.DS, 0x0100, "SEL.P2");
    put_str(r.DS, 0x0110, "sel.p2");
    call_shim(s_execl, {0x0100, r.DS, 0x0110, r.DS, 0, 0});
    EXPECT_EQ(r.AX, 0xFFFF);
}

TEST_F(CrtSystemTest, GetchAndNop) {
    r.AX = 0x1234;
    call_shim(s_getch);
    EXPECT_EQ(r.AX, 13);
    crt_getch_hook = [](CpuRegs*) { return 0x3920; };
    call_shim(s_getch);
    EXPECT_EQ(r.AX, 0x20);
    const CpuRegs before = r;
    call_shim(s_nop);
    EXPECT_EQ(r.AX, before.AX);
    EXPECT_EQ(r.DX, before.DX);
}

}  // namespace
}  // namespace qxtest
