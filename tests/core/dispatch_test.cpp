#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/routine.h"
#include "tests/core/fake_vga.h"
#include "tests/support/machine.h"

namespace {

using qxtest::kCallerSeg;
using qxtest::kLoadSeg;
using qxtest::kReturnOff;

// Captures what a report function writes on stderr.
template <typename Fn>
std::string capture_stderr(Fn fn) {
    ::testing::internal::CaptureStderr();
    fn();
    return ::testing::internal::GetCapturedStderr();
}

class Dispatch : public qxtest::MachineTest {
protected:
    qxtest::Spies spies;
    void SetUp() override {
        MachineTest::SetUp();
        qxtest::reset_recent();
    }
};

TEST_F(Dispatch, FarCallFrameAsTheCalleeSeesIt) {
    spies.at(0x0123, 0x0045);
    const uint16_t sp = r.SP;
    call(0x0123, 0x0045);
    ASSERT_EQ(spies.calls.size(), 1u);
    const qxtest::SpyCall& c = spies.calls[0];
    EXPECT_EQ(c.cs, kLoadSeg + 0x0123);
    EXPECT_EQ(c.sp, sp - 4);
    EXPECT_EQ(c.ret_off, kReturnOff);
    EXPECT_EQ(c.caller_cs, kLoadSeg + kCallerSeg);
    EXPECT_EQ(r.CS, kLoadSeg + kCallerSeg) << "CS is restored after the call";
    EXPECT_EQ(g_shadow_n, 0);
}

TEST_F(Dispatch, TableEntryBeatsTheRoutineArgumentOnlyForFarCalls) {
    Routine registered = spies.at(0x0100, 0x0010);
    Routine argument = spies.routine(0x0100, 0x0010, {}, qxtest::SpyReturn::Far);
    call(0x0100, 0x0010, argument);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].spy, 0) << "the table's routine ran";

    Routine near_arg = spies.routine(0x0100, 0x0010, {}, qxtest::SpyReturn::Near);
    rt_call_near(&r, near_arg, 0x0100, 0x0010, 0x2222);
    ASSERT_EQ(spies.calls.size(), 2u);
    EXPECT_EQ(spies.calls[1].spy, 2) << "a near call runs its argument";
    EXPECT_EQ(spies.calls[1].ret_off, 0x2222);
    (void)registered;
}

TEST_F(Dispatch, NearCallFallsBackToTheTable) {
    spies.at(0x0200, 0x0030, {}, qxtest::SpyReturn::Near);
    const uint16_t sp = r.SP;
    const uint16_t cs = r.CS;
    rt_call_near(&r, nullptr, 0x0200, 0x0030, 0x1111);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].sp, sp - 2);
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(r.CS, cs);
    EXPECT_EQ(g_recent_i, 0u) << "near calls leave the ring alone";
}

TEST_F(Dispatch, FarPointerCallIsRelativeToTheLoadSegment) {
    spies.at(0x0000, 0x0100);
    rt_call_far_ptr(&r, 0x0800, 0x0100, kLoadSeg + kCallerSeg, 0x5555);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(g_recent[0].seg, 0);
}

TEST_F(Dispatch, RingCountsRepeats) {
    spies.at(0x0300, 0x0000, {}, qxtest::SpyReturn::Far, 0, "f_test_0300_0000");
    call(0x0300, 0);
    call(0x0300, 0);
    EXPECT_EQ(g_recent_i, 1u);
    EXPECT_EQ(g_recent[0].repeat, 1u);
    rt_call_far(&r, nullptr, 0x0300, 0, kLoadSeg + kCallerSeg, 0x7777);
    EXPECT_EQ(g_recent_i, 2u);
    const std::string out = capture_stderr(recent_dump);
    EXPECT_EQ(out,
              "recent far calls (oldest first):\n"
              "  0300:0000 f_test_0300_0000             from 0777:4321  (x2)\n"
              "  0300:0000 f_test_0300_0000             from 0777:7777\n");
}

TEST_F(Dispatch, RingKeepsTheLast48) {
    spies.at(0x0400, 0);
    for (uint16_t i = 0; i < 50; ++i) {
        rt_call_far(&r, nullptr, 0x0400, 0, kLoadSeg + kCallerSeg, i);
    }
    const std::string out = capture_stderr(recent_dump);
    EXPECT_EQ(out.find("from 0777:0001"), std::string::npos);
    EXPECT_NE(out.find("  0400:0000 spy                          from 0777:0002\n"), std::string::npos);
    EXPECT_LT(out.find("0777:0002"), out.find("0777:0031"));  // oldest first
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 49u);
}

// A ring cleared between calls (its count back to 0) starts again at its
// first entry, also with the call that was the newest before it was cleared.
TEST_F(Dispatch, ClearedRingStartsAgainAtItsFirstEntry) {
    spies.at(0x0400, 0);
    for (uint16_t i = 0; i < 50; ++i) {
        rt_call_far(&r, nullptr, 0x0400, 0, kLoadSeg + kCallerSeg, i);
    }
    qxtest::reset_recent();
    rt_call_far(&r, nullptr, 0x0400, 0, kLoadSeg + kCallerSeg, 49);
    rt_call_far(&r, nullptr, 0x0400, 0, kLoadSeg + kCallerSeg, 49);
    rt_call_far(&r, nullptr, 0x0400, 0, kLoadSeg + kCallerSeg, 7);
    EXPECT_EQ(g_recent_i, 2u);
    EXPECT_EQ(g_recent[0].ret_off, 49);
    EXPECT_EQ(g_recent[0].repeat, 1u);
    EXPECT_EQ(g_recent[1].ret_off, 7);
    EXPECT_EQ(g_recent[1].repeat, 0u);
    EXPECT_EQ(g_recent[2].seg, 0) << "left cleared";
    const std::string out = capture_stderr(recent_dump);
    EXPECT_EQ(out,
              "recent far calls (oldest first):\n"
              "  0400:0000 spy                          from 0777:0031  (x2)\n"
              "  0400:0000 spy                          from 0777:0007\n");
}

TEST_F(Dispatch, CallerSegmentZeroIsRecordedAsZero) {
    spies.at(0x0500, 0);
    rt_call_far(&r, nullptr, 0x0500, 0, 0x0000, 0x0010);
    EXPECT_EQ(g_recent[0].caller, 0);
    EXPECT_EQ(g_shadow[0].caller, static_cast<uint16_t>(0 - kLoadSeg));
}

TEST_F(Dispatch, InterruptHandlerEntryRunsUnderTheNestingGuard) {
    int32_t depth_inside = -1;
    spies.at(
        0x0600, 0x0010, [&](CpuRegs*) { depth_inside = rt_isr_depth(); }, qxtest::SpyReturn::Iret, FAR_ISR);
    pushf(&r);
    const uint16_t sp = r.SP;
    rt_call_far(&r, nullptr, 0x0600, 0x0010, kLoadSeg + kCallerSeg, 0x0042);
    EXPECT_EQ(depth_inside, 1);
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(r.SP, sp + 2) << "IRET took the FLAGS word too";
    EXPECT_EQ(g_shadow_n, 0);
    EXPECT_EQ(r.CS, kLoadSeg + kCallerSeg);
}

TEST_F(Dispatch, CallHookStandsForTheCallee) {
    static int hooked;
    hooked = 0;
    rt_call_hook = [](CpuRegs* regs, int far_kind, uint16_t, uint16_t) {
        ++hooked;
        regs->SP = static_cast<uint16_t>(regs->SP + (far_kind ? 4 : 2));
        return 1;
    };
    call(0x0999, 0x0000);  // nothing registered: the hook answers
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(g_recent_i, 0u);
}

TEST_F(Dispatch, CallLogSeesEveryFarCall) {
    static std::vector<std::string> seen;
    seen.clear();
    rt_call_log = [](CpuRegs*, uint16_t seg, uint16_t off, const char* name) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04X:%04X %s", seg, off, name ? name : "-");
        seen.push_back(buf);
    };
    spies.at(0x0700, 0x0001, {}, qxtest::SpyReturn::Far, 0, "logged");
    call(0x0700, 0x0001);
    EXPECT_EQ(seen, std::vector<std::string>{"0700:0001 logged"});
}

TEST_F(Dispatch, ShadowReportListsTheInnermost256) {
    static int depth;
    depth = 0;
    std::string report;
    spies.at(0x0800, 0, [&](CpuRegs* regs) {
        if (++depth < 300) {
            rt_call_far(regs, nullptr, 0x0800, 0, kLoadSeg + 0x0800, static_cast<uint16_t>(depth));
        } else {
            report = capture_stderr(shadow_dump);
        }
    });
    call(0x0800, 0);
    EXPECT_EQ(report.rfind("far call stack (innermost last):\n", 0), 0u);
    size_t lines = 0;
    for (char c : report) lines += c == '\n';
    EXPECT_EQ(lines, 257u);
    // Depth 44 is the call made at recursion level 44 (return offset 002Ch).
    EXPECT_NE(report.find("  0800:0000  called from 0800:002C\n"), std::string::npos);
    EXPECT_EQ(report.find("called from 0800:002B\n"), std::string::npos);
    EXPECT_EQ(g_shadow_n, 0);
}

TEST_F(Dispatch, LongjmpOutOfNestedCallsIsRepairedByTheOuterReturn) {
    static std::jmp_buf escape;
    int32_t shadow_after_escape = -1;
    spies.at(0x0900, 0, [](CpuRegs* regs) { rt_call_far(regs, nullptr, 0x0901, 0, kLoadSeg + 0x0900, 1); });
    spies.at(0x0901, 0, [](CpuRegs* regs) { rt_call_far(regs, nullptr, 0x0902, 0, kLoadSeg + 0x0901, 2); });
    spies.at(0x0902, 0, [](CpuRegs*) { std::longjmp(escape, 1); });
    spies.at(0x0A00, 0, [&](CpuRegs* regs) {
        if (setjmp(escape) == 0) rt_call_far(regs, nullptr, 0x0900, 0, kLoadSeg + 0x0A00, 3);
        shadow_after_escape = g_shadow_n;
        regs->SP = static_cast<uint16_t>(regs->SP + 12);  // the abandoned return addresses
    });
    call(0x0A00, 0);
    EXPECT_EQ(shadow_after_escape, 4) << "frames of the abandoned calls are still counted";
    EXPECT_EQ(g_shadow_n, 0) << "the outer call restored its own depth";
    EXPECT_EQ(r.CS, kLoadSeg + kCallerSeg);
}

TEST_F(Dispatch, PollRunsOncePerInterval) {
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1024;
    for (int i = 0; i < 1024; ++i) loop_poll(&r, code_addr(0x0012, 0x0345));
    EXPECT_EQ(poll.count, 1u);
    EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>{0x00465});
    EXPECT_EQ(rt_poll_countdown, 1024);
    for (int i = 0; i < 1023; ++i) loop_poll(&r, 1);
    EXPECT_EQ(poll.count, 1u);
    loop_poll(&r, 1);
    EXPECT_EQ(poll.count, 2u);
}

TEST_F(Dispatch, LenientModeSkipsAMissingCall) {
    rt_lenient_mode = 1;
    std::string out = capture_stderr([&] { call(0x0B00, 0x0001); });
    EXPECT_NE(out.find("call to 0B00:0001"), std::string::npos);
    const uint16_t sp = r.SP;
    capture_stderr([&] { rt_call_near(&r, nullptr, 0x0B00, 0x0002, 9); });
    EXPECT_EQ(r.SP, sp);
}

TEST_F(Dispatch, TrapCatchesAMissingCallWithStatus6) {
    std::jmp_buf trap;
    rt_trap = &trap;
    int status = 0;
    capture_stderr([&] {
        if ((status = setjmp(trap)) == 0) rt_call_far(&r, nullptr, 0x0C00, 0, 0x0800, 1);
    });
    EXPECT_EQ(status, FAULT_MISSING);
}

using DispatchDeathTest = Dispatch;

// A pattern that matches the text and nothing else. Appended piece by
// piece: GCC 12 at -O3 takes "^" + a string for an overlapping copy (a
// false -Wrestrict).
std::string whole(const std::string& text) {
    std::string re = "^";
    re += qxtest::re_escape(text);
    re += '$';
    return re;
}

TEST_F(DispatchDeathTest, MissingRoutineReport) {
    spies.at(
        0x0D00, 0x0000, [](CpuRegs* regs) { rt_call_far(regs, nullptr, 0x0D01, 0x0020, kLoadSeg + 0x0D00, 0x0008); },
        qxtest::SpyReturn::Far, 0, "f_test_0D00_0000");
    r.DS = kLoadSeg + 0x0123;
    const std::string want =
        "call to 0D01:0020: no recompiled or native function (from 0D00:0008, ds=0123)\n"
        "recent far calls (oldest first):\n"
        "  0D00:0000 f_test_0D00_0000             from 0777:4321\n"
        "  0D01:0020 ?                            from 0D00:0008\n"
        "far call stack (innermost last):\n"
        "  0D00:0000  called from 0777:4321\n";
    EXPECT_DEATH(call(0x0D00, 0), whole(want));
}

TEST_F(DispatchDeathTest, NearMissingNamesTheCodeSegment) {
    r.CS = kLoadSeg + 0x0042;
    EXPECT_DEATH(rt_call_near(&r, nullptr, 0x0042, 0x0100, 0x0033),
                 qxtest::re_escape("call to 0042:0100: no recompiled or native function "
                                   "(from 0042:0033, ds="));
}

TEST_F(DispatchDeathTest, ComputedJumpFault) {
    EXPECT_DEATH(fault_computed_jmp(&r, code_addr(0x1234, 0x0056)),
                 whole("recomp fault 4 (computed jmp) at image 12396\n"
                       "recent far calls (oldest first):\n"
                       "far call stack (innermost last):\n"));
    EXPECT_DEATH(fault_switch(&r, 0x00010), qxtest::re_escape("recomp fault 4 (switch) at image 00010"));
}

TEST_F(DispatchDeathTest, FarCallForNativeCodeReportsAnEmptyAddress) {
    EXPECT_DEATH(far_call(&r, 0x1000, 0x0020, 0, 0), whole("far_call: no function at 1000:0020 (image 0800:0020)\n"));
}

TEST_F(Dispatch, FarCallForNativeCodeRunsTheRoutine) {
    spies.at(0x0E00, 0x0004);
    const uint16_t sp = r.SP;
    far_call(&r, kLoadSeg + 0x0E00, 0x0004, 0x1234, 0x5678);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].cs, kLoadSeg + 0x0E00);
    EXPECT_EQ(spies.calls[0].caller_cs, 0x1234);
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(g_recent_i, 0u);
}

// Where the return address of a far call goes and how its four byte writes
// are counted, as the callee finds them: at once into ordinary memory (one
// change at most, or one in the poll's scratch window), or word by word
// where it meets the VGA window or the bottom of the stack segment.
TEST_F(Dispatch, FarReturnAddressStoreAndCounts) {
    struct Case {
        const char* what;
        uint16_t ss, sp;
        bool stored, scratch;
        uint32_t changes, scratch_changes;
        uint16_t ip_at, cs_at;  // stack offsets of the two words
        size_t vga_writes;
    };
    const Case cases[] = {
        {"ordinary stack", qxtest::kStackSeg, 0xFF00, false, false, 1, 0, 0xFEFC, 0xFEFE, 0},
        {"already there", qxtest::kStackSeg, 0xFF00, true, false, 0, 0, 0xFEFC, 0xFEFE, 0},
        {"scratch window", qxtest::kStackSeg, 0xFF00, false, true, 0, 1, 0xFEFC, 0xFEFE, 0},
        {"CS word in the VGA window", 0x9FFF, 0x0012, false, false, 1, 0, 0x000E, 0x0010, 2},
        {"stack wraps in its segment", 0x5000, 0x0002, false, false, 2, 0, 0xFFFE, 0x0000, 0},
    };
    constexpr uint16_t kRet = 0xA1B2;
    const uint16_t caller = static_cast<uint16_t>(kLoadSeg + kCallerSeg);
    uint32_t writes = 0, changes = 0, scratch_changes = 0;
    uint16_t sp_inside = 0;
    spies.at(0x0700, 0x0010, [&](CpuRegs* regs) {
        writes = g_mem_writes;
        changes = g_mem_changes;
        scratch_changes = g_scratch_changes;
        sp_inside = regs->SP;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mem_reset();
        g_fake_vga.clear();
        r.SS = c.ss;
        r.SP = c.sp;
        if (c.stored) {
            wr16(c.ss, c.ip_at, kRet);
            wr16(c.ss, c.cs_at, caller);
        }
        g_scratch_lo = c.scratch ? lin(c.ss, c.ip_at) : 0;
        g_scratch_len = c.scratch ? 4 : 0;
        const uint32_t writes0 = g_mem_writes, changes0 = g_mem_changes, scratch0 = g_scratch_changes;
        rt_call_far(&r, nullptr, 0x0700, 0x0010, caller, kRet);
        g_scratch_lo = g_scratch_len = 0;
        EXPECT_EQ(writes - writes0, 4u);
        EXPECT_EQ(changes - changes0, c.changes);
        EXPECT_EQ(scratch_changes - scratch0, c.scratch_changes);
        EXPECT_EQ(sp_inside, c.ip_at);
        EXPECT_EQ(r.SP, c.sp);
        EXPECT_EQ(g_fake_vga.writes.size(), c.vga_writes);
        if (c.vga_writes == 0) {
            EXPECT_EQ(rd16(c.ss, c.ip_at), kRet);
            EXPECT_EQ(rd16(c.ss, c.cs_at), caller);
        } else {
            EXPECT_EQ(rd16(c.ss, c.ip_at), kRet);
            const std::vector<std::pair<uint16_t, uint8_t>> vga = {{0x0000, lo(caller)}, {0x0001, hi(caller)}};
            EXPECT_EQ(g_fake_vga.writes, vga);
        }
    }
}

// A far call with no hook, log or counter installed takes a path of its
// own; with the call counter installed the same calls take the watched
// path. Random calls (stacks next to the VGA window and at the bottom of
// their segment, stack bytes that already hold the return address, caller
// segment 0, repeated calls, nested calls, table entries without a
// routine, a target outside its home slot of the table, an address without
// an entry) leave the machine and the call histories the same both ways.
constexpr uint16_t kNestSeg = 0x0A00;

void shadow_probe(CpuRegs* r) {
    // What the callee sees: CS and the innermost shadow frame, into memory.
    const ShadowFrame& top = g_shadow[(g_shadow_n - 1) % kShadowFrames];
    wr16(qxtest::kDataSeg, 0x10, r->CS);
    wr16(qxtest::kDataSeg, 0x12, top.caller);
    wr16(qxtest::kDataSeg, 0x14, top.ret_off);
    retf(r);
}
void nesting(CpuRegs* r) {
    rt_call_far(r, nullptr, kNestSeg, 0x0002, r->CS, 0x0099);
    retf(r);
}

struct CallCase {
    uint16_t ss, sp, seg, off, caller_cs, ret_off;
    bool stored;   // the return address is already on the stack
    bool scratch;  // the stack below SP is the poll's scratch window
};

struct Machine {
    std::vector<uint8_t> memory;
    CpuRegs regs;
    uint32_t writes, changes, scratch_changes, recent_i;
    int32_t shadow_n;
    std::vector<uint8_t> recent, shadow;
    std::vector<std::pair<uint16_t, uint8_t>> vga_writes;
};

Machine take(const CpuRegs& r) {
    Machine m{};
    m.memory.assign(ram, ram + kRamSize);
    m.regs = r;
    m.writes = g_mem_writes;
    m.changes = g_mem_changes;
    m.scratch_changes = g_scratch_changes;
    m.recent_i = g_recent_i;
    m.shadow_n = g_shadow_n;
    const auto* rb = reinterpret_cast<const uint8_t*>(g_recent);
    m.recent.assign(rb, rb + sizeof g_recent);
    const auto* sb = reinterpret_cast<const uint8_t*>(g_shadow);
    m.shadow.assign(sb, sb + sizeof g_shadow);
    m.vga_writes = g_fake_vga.writes;
    return m;
}

TEST_F(Dispatch, UnwatchedFarCallMatchesTheWatchedPath) {
    Routine probe = spies.routine(0, 0);  // a routine argument the table does not override
    far_register(0x0100, 0x0010, shadow_probe, "probe");
    far_register(0x0100, 0x0020, nesting, "nesting");
    far_register(kNestSeg, 0x0002, shadow_probe, "nested");
    far_register(0x0300, 0x0000, nullptr, "no routine");  // the argument runs
    // An address whose home slot holds 0100:0010: found by probing on.
    int32_t moved = 0;
    while (moved == 0x1010 || far_slot_of(moved) != far_slot_of(0x1010)) ++moved;
    const auto moved_seg = static_cast<uint16_t>(moved >> 4);
    const auto moved_off = static_cast<uint16_t>(moved & 15);
    far_register(moved_seg, moved_off, shadow_probe, "moved");
    struct Target {
        uint16_t seg, off;
    };
    const Target targets[] = {
        {0x0100, 0x0010}, {0x0100, 0x0020}, {0x0300, 0x0000}, {0x0400, 0x0040}, {moved_seg, moved_off}};
    const uint16_t stack_segs[] = {qxtest::kStackSeg, 0x9FFF, 0x0000, 0x1234};
    const uint16_t stack_ptrs[] = {0x0000, 0x0002, 0x0003, 0x0004, 0x0010, 0x0012, 0xFFFE, 0xFF00};

    std::mt19937 rng(51);
    for (int round = 0; round < 200; ++round) {
        std::vector<CallCase> cases(24);
        for (CallCase& c : cases) {
            c.ss = stack_segs[rng() % 4];
            c.sp = rng() % 3 ? stack_ptrs[rng() % 8] : static_cast<uint16_t>(rng());
            const Target& t = targets[rng() % 5];
            c.seg = t.seg;
            c.off = t.off;
            c.caller_cs = rng() % 4 ? static_cast<uint16_t>(kLoadSeg + kCallerSeg) : 0;
            c.ret_off = static_cast<uint16_t>(rng() % 3);
            c.stored = rng() % 2;
            c.scratch = rng() % 4 == 0;
        }
        const CpuRegs start = r;
        const auto run = [&](bool watched) {
            mem_reset();
            rt_shadow_reset();
            r = start;
            qxtest::reset_recent();
            g_fake_vga.clear();
            g_mem_writes = g_mem_changes = g_scratch_changes = 0;
            const CallCountFn counter = [](CpuRegs*, CallKind, uint16_t, uint16_t, const char*, Routine) {};
            rt_call_count = watched ? counter : nullptr;
            for (const CallCase& c : cases) {
                r.SS = c.ss;
                r.SP = c.sp;
                const uint32_t below = lin(c.ss, static_cast<uint16_t>(c.sp - 4));
                g_scratch_lo = c.scratch ? below : 0;
                g_scratch_len = c.scratch ? 4 : 0;
                if (c.stored) {
                    wr16(c.ss, static_cast<uint16_t>(c.sp - 4), c.ret_off);
                    wr16(c.ss, static_cast<uint16_t>(c.sp - 2), c.caller_cs);
                }
                rt_call_far(&r, probe, c.seg, c.off, c.caller_cs, c.ret_off);
            }
            rt_call_count = nullptr;
            return take(r);
        };
        const Machine fast = run(false);
        spies.calls.clear();
        const Machine watched = run(true);
        ASSERT_TRUE(fast.memory == watched.memory) << "round " << round;
        ASSERT_EQ(std::memcmp(&fast.regs, &watched.regs, sizeof(CpuRegs)), 0) << "round " << round;
        ASSERT_EQ(fast.writes, watched.writes) << "round " << round;
        ASSERT_EQ(fast.changes, watched.changes) << "round " << round;
        ASSERT_EQ(fast.scratch_changes, watched.scratch_changes) << "round " << round;
        ASSERT_EQ(fast.recent_i, watched.recent_i) << "round " << round;
        ASSERT_EQ(fast.shadow_n, watched.shadow_n) << "round " << round;
        ASSERT_TRUE(fast.recent == watched.recent) << "round " << round;
        ASSERT_TRUE(fast.shadow == watched.shadow) << "round " << round;
        ASSERT_TRUE(fast.vga_writes == watched.vga_writes) << "round " << round;
    }
    g_scratch_lo = g_scratch_len = 0;
}

}  // namespace
