// The Microsoft C frame against a stack built by hand: the caller's argument
// words and return address, the opening (BP, locals, saved registers in the
// order given), arguments and locals at their BP offsets, and the closing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/arith.h"
#include "core/frame.h"
#include "core/memory.h"
#include "tests/support/machine.h"
#include "tests/support/param_print.h"

namespace {

using qxtest::PrintTo;

constexpr uint16_t kSS = 0x9000;

struct FrameCase {
    const char* name;
    CFrame::Kind kind;
    uint16_t sp;  // SP of the caller before it pushes the arguments
    uint16_t locals;
    std::vector<Saved> saved;
};

const FrameCase kCases[] = {
    {"far_plain", CFrame::Far, 0xFF00, 0, {}},
    {"far_locals_si_di", CFrame::Far, 0xFF00, 6, {Saved::SI, Saved::DI}},
    {"far_blitter_set", CFrame::Far, 0xFF00, 0, {Saved::ES, Saved::DS, Saved::SI, Saved::DI}},
    {"far_odd_locals", CFrame::Far, 0x8000, 3, {Saved::DI}},
    {"far_wraps_at_offset_0", CFrame::Far, 0x000C, 8, {Saved::SI, Saved::DI}},
    {"near_plain", CFrame::Near, 0xFF00, 0, {}},
    {"near_locals_di_si", CFrame::Near, 0x4000, 4, {Saved::DI, Saved::SI}},
    {"near_wraps_at_offset_0", CFrame::Near, 0x0008, 2, {Saved::ES}},
};

class Frame : public qxtest::MachineTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    uint16_t word(uint16_t off) const { return rd16(kSS, off); }
    static uint16_t at(uint16_t sp, int d) { return static_cast<uint16_t>(sp + d); }
};

uint16_t reg_of(const CpuRegs& r, Saved s) {
    switch (s) {
        case Saved::SI:
            return r.SI;
        case Saved::DI:
            return r.DI;
        case Saved::DS:
            return r.DS;
        case Saved::ES:
            return r.ES;
    }
    return 0;
}

CFrame open_frame(CpuRegs* r, const FrameCase& k) {
    const std::vector<Saved>& s = k.saved;
    switch (s.size()) {
        case 0:
            return CFrame(r, k.locals, {}, k.kind);
        case 1:
            return CFrame(r, k.locals, {s[0]}, k.kind);
        case 2:
            return CFrame(r, k.locals, {s[0], s[1]}, k.kind);
        case 3:
            return CFrame(r, k.locals, {s[0], s[1], s[2]}, k.kind);
        default:
            return CFrame(r, k.locals, {s[0], s[1], s[2], s[3]}, k.kind);
    }
}

TEST_P(Frame, OpensReadsAndClosesAsTheCompiledCodeDoes) {
    const FrameCase& k = GetParam();
    const bool far = k.kind == CFrame::Far;
    r.SS = kSS;
    r.BP = 0xB0B0;
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.DS = 0x2000;
    r.ES = 0x3000;
    r.AX = 0xAAAA;
    const CpuRegs caller = r;

    // The caller: three argument words (the first lowest), then the return
    // address of the call.
    const uint16_t args = at(k.sp, -6);
    wr16(kSS, at(args, 0), 0x0A00);
    wr16(kSS, at(args, 2), 0x0A02);
    wr16(kSS, at(args, 4), 0x0A04);
    uint16_t entry_sp = args;
    if (far) {
        entry_sp = at(entry_sp, -2);
        wr16(kSS, entry_sp, 0x0777);  // CS
    }
    entry_sp = at(entry_sp, -2);
    wr16(kSS, entry_sp, 0x4321);  // IP
    r.SP = entry_sp;

    const uint32_t w0 = g_mem_writes;
    CFrame f = open_frame(&r, k);

    // PUSH BP / MOV BP,SP
    const uint16_t bp = at(entry_sp, -2);
    EXPECT_EQ(r.BP, bp);
    EXPECT_EQ(word(bp), 0xB0B0);
    // SUB SP,locals, then the registers pushed in order.
    uint16_t sp = at(bp, -k.locals);
    for (Saved s : k.saved) {
        sp = at(sp, -2);
        EXPECT_EQ(word(sp), reg_of(caller, s)) << static_cast<int>(s);
    }
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(g_mem_writes - w0, 2u + 2u * k.saved.size());  // the locals are not written

    // Arguments at BP+6 (far) or BP+4 (near) upward.
    EXPECT_EQ(f.arg_at(0), at(bp, far ? 6 : 4));
    EXPECT_EQ(f.arg(0), 0x0A00);
    EXPECT_EQ(f.arg(1), 0x0A02);
    EXPECT_EQ(f.arg_s(2), 0x0A04);
    EXPECT_EQ(f.arg_far(1), (FarPtr{0x0A02, 0x0A04}));
    f.set_arg(1, 0xFFFE);
    EXPECT_EQ(word(at(args, 2)), 0xFFFE);
    EXPECT_EQ(f.arg_s(1), -2);

    // Locals below BP.
    if (k.locals >= 2) {
        f.set_local(2, 0x1234);
        EXPECT_EQ(word(at(bp, -2)), 0x1234);
        EXPECT_EQ(f.local(2), 0x1234);
        f.set_local8(1, 0x99);
        EXPECT_EQ(rd8(kSS, at(bp, -1)), 0x99);
        EXPECT_EQ(f.local8(1), 0x99);
        EXPECT_EQ(f.local(2), 0x9934);
    }

    // The body changes the saved registers and pushes and pops a word.
    r.SI = r.DI = r.DS = r.ES = 0xEEEE;
    f.stack.push(&r, 0x7777);
    EXPECT_EQ(f.stack.pop(&r), 0x7777);
    r.AX = 0x0042;  // the result

    f.leave();
    // POP the saved registers / MOV SP,BP / POP BP / RETF (RET): the saved
    // ones are back, the others as the body left them, SP above the return
    // address with the arguments still on the stack for the caller.
    for (Saved s : {Saved::SI, Saved::DI, Saved::DS, Saved::ES}) {
        bool kept = false;
        for (Saved t : k.saved) kept = kept || t == s;
        EXPECT_EQ(reg_of(r, s), kept ? reg_of(caller, s) : 0xEEEE) << static_cast<int>(s);
    }
    EXPECT_EQ(r.BP, 0xB0B0);
    EXPECT_EQ(r.SP, args);
    EXPECT_EQ(r.AX, 0x0042);
    EXPECT_EQ(word(at(args, 0)), 0x0A00);
}

INSTANTIATE_TEST_SUITE_P(Cases, Frame, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A far frame inside a routine called through the dispatcher: the caller's
// arguments reach it, and the dispatcher sees exactly the return address
// removed.
QX_TEST_ROUTINE(test, 0200, 0010) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    f.set_local(2, f.arg(0));
    r->SI = f.local(2);
    r->DI = f.arg(1);
    r->AX = add_w(r->SI, r->DI);
    f.leave();
}

namespace {

class FrameCall : public qxtest::MachineTest {};

TEST_F(FrameCall, ThroughTheDispatcher) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    const uint16_t sp = r.SP;
    push_args({0x0100, 0xFFFF});
    call(0x0200, 0x0010, qx_rows::f_test_0200_0010);
    EXPECT_EQ(r.AX, 0x00FF);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.SP, sp);
}

}  // namespace
