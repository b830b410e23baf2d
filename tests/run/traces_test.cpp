// The debug traces: ports, the far-call histogram and the memory watch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/isr.h"
#include "core/memory.h"
#include "run/runner.h"
#include "run/traces.h"
#include "core/programs.h"
#include "host/platform.h"
#include "host/poll.h"
#include "host/ports.h"
#include "tests/run/runner_fixture.h"
#include "tests/support/machine.h"
#include "tests/support/race_check.h"
#include "tests/support/self_child.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::kLoadSeg;
using qxtest::MachineTest;

TEST(PortTrace, ShowsTheSoundAndTimerPortsOnlyWithTheVirtualTime) {
    const struct {
        int is_out;
        uint16_t port;
        uint8_t value;
        const char* line;
    } kCases[] = {
        {1, 0x000A, 0x05, "OUT 00A 05 @"},
        {0, 0x0008, 0x01, "IN  008 01 @"},
        {1, 0x0080, 0x00, "OUT 080 00 @"},
        {1, 0x022C, 0xD1, "OUT 22C D1 @"},
        {0, 0x022E, 0xFF, "IN  22E FF @"},
        {1, 0x0330, 0x90, "OUT 330 90 @"},
        {0, 0x0331, 0x80, "IN  331 80 @"},
        {0, 0x0388, 0x06, "IN  388 06 @"},
        {1, 0x0388, 0x20, ""},
        {1, 0x0020, 0x20, ""},
        {0, 0x0060, 0x1C, ""},
        {1, 0x03C8, 0x00, ""},
        {0, 0x0332, 0x00, ""},
        {1, 0x0090, 0x00, ""},
        {1, 0x0043, 0x36, ""},
    };
    const int32_t saved_headless = g_o.headless;
    const uint64_t saved_clock = g_virt_us;
    g_o.headless = 1;
    for (const uint64_t t : {uint64_t{0}, uint64_t{1234567}, uint64_t{86400000000}}) {
        g_virt_us = t;
        for (const auto& c : kCases) {
            ::testing::internal::CaptureStderr();
            port_trace(c.is_out, c.port, c.value);
            const std::string want = *c.line ? c.line + std::to_string(t) + "\n" : "";
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), want) << std::hex << c.port;
        }
    }
    g_o.headless = saved_headless;
    g_virt_us = saved_clock;
    const int32_t before = port_trace_stacks();
    ::testing::internal::CaptureStderr();
    port_trace(1, 0x226, 1);
    port_trace(0, 0x226, 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(port_trace_stacks(), before + 1);  // OUTs only
}

// The histogram on, empty, and counting through rt_call_count; off again at
// the end of the test.
class CallHistogramTest : public MachineTest {
protected:
    qxtest::Spies spies;

    void SetUp() override {
        MachineTest::SetUp();
        ch_reset();
        g_ch_on = 1;
        rt_call_count = ch_count;
        g_cur[0] = '\0';
    }
    void TearDown() override {
        g_ch_on = 0;
        rt_call_count = nullptr;
        g_cur[0] = '\0';
        ch_reset();
    }
    static std::string dump() {
        ::testing::internal::CaptureStderr();
        ch_dump();
        return ::testing::internal::GetCapturedStderr();
    }
    static void in_program(const char* name) { std::snprintf(g_cur, sizeof g_cur, "%s", name); }
};

void no_op(CpuRegs*) {}

TEST_F(CallHistogramTest, CountsPerProgramAndNameAndDumpsMostCalledFirst) {
    static const char kRowA[] = "f_x_0012_0034";
    static const char kRowB[] = "f_x_0013_0034";
    static const char kHook[] = "hook";
    in_program("alpha");
    for (int i = 0; i < 3; ++i) ch_count(&r, CallKind::Far, 0x0012, 0x0034, kRowA, no_op);
    ch_count(&r, CallKind::Far, 0x0100, 0x0000, nullptr, nullptr);                           // a missing routine
    for (int i = 0; i < 5; ++i) ch_count(&r, CallKind::Near, 0x0013, 0x0034, kRowB, no_op);  // same offset
    ch_count(&r, CallKind::Far, 0x0012, 0x0034, kHook, no_op);     // a hook at a row's address
    ch_count(&r, CallKind::Direct, 0x0012, 0x0034, kRowA, no_op);  // ... passing the call on
    in_program("beta");
    ch_count(&r, CallKind::Direct, 0x0012, 0x0034, kRowA, no_op);  // another program, same address
    ch_count(&r, CallKind::Far, 0x0012, 0x0034, kRowA, no_op);
    EXPECT_EQ(dump(),
              "---- call histogram (calls, program, SEG:OFF, routine) ----\n"
              "         5  alpha   0013:0034  f_x_0013_0034\n"
              "         4  alpha   0012:0034  f_x_0012_0034\n"
              "         2  beta    0012:0034  f_x_0012_0034\n"
              "         1  alpha   0012:0034  hook\n"
              "         1  alpha   0100:0000  \n");
    EXPECT_EQ(dump(), dump());  // dumping leaves the table as it was

    g_ch_on = 0;
    ch_count(&r, CallKind::Far, 0x0012, 0x0034, kRowA, no_op);
    EXPECT_EQ(dump(), "");
    g_ch_on = 1;
    EXPECT_NE(dump().find("         2  beta    0012:0034"), std::string::npos);  // nothing counted while off
}

TEST_F(CallHistogramTest, AnInterruptHandlerIsNamedFromTheFarTable) {
    in_program("alpha");
    far_register_flags(0x0200, 0x0140, no_op, "f_x_0200_0140", FAR_ISR);
    far_register(0x1300, 0x0000, no_op, "same_routine_elsewhere");  // beyond segment 0200's reach
    for (int i = 0; i < 3; ++i) ch_count(&r, CallKind::Interrupt, 0x0200, 0, nullptr, no_op);
    ch_count(&r, CallKind::Interrupt, 0x0300, 0, nullptr, no_op);  // not in the table at 0300
    EXPECT_EQ(dump(),
              "---- call histogram (calls, program, SEG:OFF, routine) ----\n"
              "         3  alpha   0200:0140  f_x_0200_0140\n"
              "         1  alpha   0300:0000  \n");
}

// Every way the dispatcher enters a routine counts once: a far call, a far
// call through a pointer, a near call (through the table or to a given
// routine), an interrupt handler entered by a far call or by an interrupt.
TEST_F(CallHistogramTest, EveryEntryThroughTheDispatcherIsCounted) {
    in_program("alpha");
    const Routine near_given = spies.routine(0x0600, 0x0020, {}, qxtest::SpyReturn::Near);
    spies.at(0x0600, 0x0020, {}, qxtest::SpyReturn::Near, 0, "near_in_table");
    spies.at(0x0600, 0x0010, {}, qxtest::SpyReturn::Near, 0, "near_b");
    spies.at(0x0700, 0x0000, {}, qxtest::SpyReturn::Iret, FAR_ISR, "handler");
    spies.at(
        0x0500, 0x0000,
        [&](CpuRegs* regs) {
            call_near(regs, nullptr, 0x0600, 0x0010, 0x0003);     // through the table
            call_near(regs, near_given, 0x0600, 0x0020, 0x0006);  // a routine given: not the table's
            call_far_ptr(regs, static_cast<uint16_t>(kLoadSeg + 0x0600), 0x0030, 0x0500, 0x0009);  // missing
        },
        qxtest::SpyReturn::Far, 0, "far_a");
    rt_lenient_mode = 1;  // the missing routine is skipped
    ::testing::internal::CaptureStderr();
    call(0x0500, 0x0000);
    ::testing::internal::GetCapturedStderr();
    rt_lenient_mode = 0;

    pushf(&r);  // a far call to an interrupt handler, as a chain does
    rt_call_far(&r, nullptr, 0x0700, 0x0000, r.CS, 0x1234);
    // An interrupt as the host delivers it: CS is the handler's segment.
    pushf(&r);
    push16(&r, r.CS);
    push16(&r, 0xFFFF);
    const uint16_t saved_cs = r.CS;
    r.CS = static_cast<uint16_t>(kLoadSeg + 0x0700);
    rt_isr_call(&r, far_lookup(r.CS, 0x0000));
    r.CS = saved_cs;

    EXPECT_EQ(dump(),
              "---- call histogram (calls, program, SEG:OFF, routine) ----\n"
              "         2  alpha   0700:0000  handler\n"
              "         1  alpha   0500:0000  far_a\n"
              "         1  alpha   0600:0010  near_b\n"
              "         1  alpha   0600:0020  \n"
              "         1  alpha   0600:0030  \n");
}

// A hook that stands in for a row passes the call on: the row counts too.
TEST_F(CallHistogramTest, ARowAHookPassesTheCallOnToIsCounted) {
    in_program("alpha");
    static const char kRow[] = "f_alpha_0300_0010";
    const RegRow rows[] = {{0x0300, 0x0010, no_op, kRow, 0}};
    const ProgramRows program{"alpha", rows, 1, nullptr};
    qx_runner_set_rows(&program);
    qx_call_replaced(&r, 0x0300, 0x0010);
    qx_runner_set_rows(nullptr);
    EXPECT_EQ(dump(),
              "---- call histogram (calls, program, SEG:OFF, routine) ----\n"
              "         1  alpha   0300:0010  f_alpha_0300_0010\n");
}

// A run that ends on a fault or a stop signal prints what it counted so
// far, in table order, with write(2) only, and then ends by the signal; once
// the histogram is printed, a later signal prints nothing more. (A bad
// access goes the same way, on to a sanitizer's handler where one is
// installed.)
TEST_F(CallHistogramTest, ASignalPrintsTheHistogramSoFar) {
    static const char kRowA[] = "f_x_0012_0034";
    in_program("alpha");
    for (int i = 0; i < 10; ++i) ch_count(&r, CallKind::Far, 0x0012, 0x0034, kRowA, no_op);
    ch_count(&r, CallKind::Far, 0x0ABC, 0x00EF, nullptr, no_op);
    const struct {
        int sig;
        const char* why;
    } kCases[] = {{SIGABRT, "ended by a fault"},
                  {SIGTERM, "stopped by a signal"},
                  {SIGINT, "stopped by a signal"},
                  {SIGHUP, "stopped by a signal"}};
    for (const auto& c : kCases) {
        const std::string want = std::string("^qx: ") + c.why +
                                 "\n---- call histogram \\(calls, program, SEG:OFF, routine\\) ----\n"
                                 "(         1  alpha   0ABC:00EF  \n        10  alpha   0012:0034  f_x_0012_0034\n|"
                                 "        10  alpha   0012:0034  f_x_0012_0034\n         1  alpha   0ABC:00EF  \n)$";
        // The child starts from the default handling, as a run does before
        // anything (SDL, in other tests of this process) installs its own.
        EXPECT_EXIT(
            {
                std::signal(c.sig, SIG_DFL);
                ch_on_signals();
                std::raise(c.sig);
            },
            ::testing::KilledBySignal(c.sig), want)
            << c.sig;
    }
    // Printed at the end of the run: a signal after it adds nothing.
    dump();
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            ch_on_signals();
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "^$");
}

// "p<i>", the name of the test's program i.
std::string program_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%d", i);
    return name;
}

// More programs than the table tells apart: the last place counts all the
// later ones, under a name that says so (not the name of one of them).
TEST_F(CallHistogramTest, ProgramsPastTheLastPlaceCountUnderOneName) {
    static const char kRow[] = "f_x_0012_0034";
    for (int i = 0; i < kHistogramPrograms + 2; ++i) {
        in_program(program_name(i).c_str());
        for (int k = 0; k <= i; ++k) ch_count(&r, CallKind::Far, 0x0012, 0x0034, kRow, no_op);
    }
    std::string want = "---- call histogram (calls, program, SEG:OFF, routine) ----\n";
    // p15, p16 and p17 (16 + 17 + 18 calls) share the last place.
    want += "        51  (more)  0012:0034  f_x_0012_0034\n";
    for (int i = kHistogramPrograms - 2; i >= 0; --i) {
        char line[80];
        std::snprintf(line, sizeof line, "%10d  %-6s  0012:0034  f_x_0012_0034\n", i + 1, program_name(i).c_str());
        want += line;
    }
    EXPECT_EQ(dump(), want);
}

// The watchdog prints the table from its thread while the game's thread
// may still count into it, taking new rows and new programs. Each program
// k counts at offsets k, k + 20, k + 40, ... only: every line printed has
// a row whole (its program fits its offset, its name is there) and a count
// no greater than the table's at the end. Under ThreadSanitizer (the test
// command's third pass) nothing of this is a race.
TEST_F(CallHistogramTest, PrintedFromAnotherThreadWhileTheGameCounts) {
    static const char kRow[] = "f_x_row";
    constexpr int kPrograms = 20;  // more than the table tells apart
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> counted{0};
    std::thread game([&] {
        CpuRegs regs{};
        for (uint64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            const int k = static_cast<int>(n / 8 % kPrograms);
            std::snprintf(g_cur, sizeof g_cur, "p%d", k);
            ch_count(&regs, CallKind::Far, 0x0012, static_cast<uint16_t>(k + kPrograms * (n % 50)), kRow, no_op);
            counted.store(n + 1, std::memory_order_relaxed);
        }
    });
    // Printed once the game has come some way, while it goes on.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (counted.load(std::memory_order_relaxed) < 4000 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    qxtest::TempDir dir;
    const int fd = ::open(dir.at("dump.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ch_dump_fd(fd, "why\n");
    ::close(fd);
    stop.store(true);
    game.join();
    ASSERT_GE(counted.load(), 4000u) << "the counting thread did not run";

    std::istringstream printed(dir.read("dump.txt"));
    std::string line;
    std::getline(printed, line);
    EXPECT_EQ(line, "why");
    std::getline(printed, line);
    EXPECT_EQ(line, "---- call histogram (calls, program, SEG:OFF, routine) ----");
    const std::regex row_line(R"( *([0-9]+)  (p[0-9]+ *|\(more\))  0012:([0-9A-F]{4})  f_x_row)");
    int rows = 0;
    while (std::getline(printed, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row_line)) << line;
        const unsigned long long count = std::stoull(m[1]);
        const int off = std::stoi(m[3], nullptr, 16);
        const std::string program = m[2];
        const int k = off % kPrograms;
        if (k < kHistogramPrograms - 1) {
            EXPECT_EQ(program.substr(0, program.find(' ')), program_name(k)) << line;
        } else {
            EXPECT_EQ(program, kHistogramMorePrograms) << line;
        }
        uint64_t at_end = 0;
        for (const HistogramRow& row : g_ch) {
            if (row.count != 0 && row.key == (0x0012u << 16 | static_cast<uint32_t>(off)) &&
                (row.program == k || (k >= kHistogramPrograms - 1 && row.program == kHistogramPrograms - 1))) {
                at_end = row.count;
            }
        }
        EXPECT_GE(count, 1u) << line;
        EXPECT_LE(count, at_end) << line;
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

// Through the runner: each program's main counts under its own name, and
// rows at the same address in two programs stay apart.
class CallHistogramRun : public qxtest::RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        ch_reset();
        g_ch_on = 1;
        rt_call_count = ch_count;
    }
    void TearDown() override {
        g_ch_on = 0;
        rt_call_count = nullptr;
        ch_reset();
        RunnerTest::TearDown();
    }
};

TEST_F(CallHistogramRun, MainAndRowsCountUnderTheirProgram) {
    add_program("alpha", [](CpuRegs* r) {
        rt_call_far(r, nullptr, 0x0030, 0x0000, r->CS, 0x0011);
        qxtest::call_execl(r, {"beta.exe", "beta.exe"});
    });
    add_row("alpha", 0x0030, 0x0000);
    add_program("beta", [](CpuRegs* r) {
        for (int i = 0; i < 2; ++i) rt_call_far(r, nullptr, 0x0030, 0x0000, r->CS, 0x0022);
        qxtest::call_exit(r, 0);
    });
    add_row("beta", 0x0030, 0x0000);
    run("alpha.exe");
    ::testing::internal::CaptureStderr();
    ch_dump();
    const std::string out = ::testing::internal::GetCapturedStderr();
    for (const char* line : {"         1  alpha   0001:0000  main\n", "         1  alpha   0030:0000  row\n",
                             "         1  beta    0001:0000  main\n", "         2  beta    0030:0000  row\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
}

// The race check of the test command's ThreadSanitizer pass: a race in our
// code is reported under the committed suppressions (scripts/tsan.supp,
// which name only what lies inside the libraries' own threads) and fails
// the process. The child this test starts (the same program, with
// QX_TEST_RACE set) counts calls into the histogram from two threads at
// once, which nothing allows, and ends before any test runs.
constexpr char kRaceVar[] = "QX_TEST_RACE";

[[maybe_unused]] const bool g_racing_child = [] {
    if (!std::getenv(kRaceVar)) return false;
    g_ch_on = 1;
    const auto count = [] {
        CpuRegs regs{};
        for (int i = 0; i < 20000; ++i) ch_count(&regs, CallKind::Far, 0x0012, 0x0034, "f_x_0012_0034", no_op);
    };
    std::thread a(count), b(count);
    a.join();
    b.join();
    std::exit(0);
}();

TEST(RaceCheck, TwoThreadsCountingAtOnceAreReportedAndFailTheRun) {
#ifndef QX_RACES_CHECKED
    GTEST_SKIP() << "only the ThreadSanitizer build checks for races";
#endif
    qxtest::TempDir dir;
    const std::string report_path = dir.at("report.txt");
    // The options scripts/test gives the pass.
    const int status = qxtest::run_self(
        {std::string(kRaceVar) + "=1", "TSAN_OPTIONS=suppressions=" QX_SOURCE_DIR "/scripts/tsan.supp:halt_on_error=1"},
        report_path);
    const std::string report = dir.read("report.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << report;
    EXPECT_NE(report.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("ch_count"), std::string::npos) << report;
}

TEST(MemoryWatch, ReportsAChangeBetweenTwoCalls) {
    mem_reset();
    CpuRegs r{};
    r.DS = 0x2000;
    wr16(0x2000, 0x0010, 0x3000);  // the watched segment lives at DS:0010
    g_watch_ptr = 0x0010;
    g_watch_off = 0xFFFE;  // wraps within the segment
    g_watch_on = 1;
    ch_log(&r, 0x0001, 0x0002, "first");
    ch_log(&r, 0x0003, 0x0004, nullptr);
    wr8(0x3000, 0xFFFF, 0x12);
    wr8(0x3000, 0x0001, 0x34);
    ::testing::internal::CaptureStderr();
    ch_log(&r, 0x0005, 0x0006, "third");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WATCH 3000:FFFE 00000000 -> 34001200 between 0003:0004() and 0005:0006(third)\n");
    g_watch_on = 0;
}

TEST(TraceSwitches, TheEnvironmentTurnsThemOn) {
    const PortTraceFn saved_trace = g_io.trace;
    setenv("QX_WATCH", "12", 1);
    unsetenv("QX_CALLHIST");
    unsetenv("QX_TRACE_PORTS");
    g_watch_on = 0;
    rt_call_log = nullptr;
    rt_call_count = nullptr;
    traces_from_env();
    EXPECT_EQ(g_watch_on, 0);  // one word only: no watch
    EXPECT_EQ(rt_call_log, nullptr);
    EXPECT_EQ(rt_call_count, nullptr);

    setenv("QX_WATCH", "1a,FF00", 1);
    setenv("QX_CALLHIST", "1", 1);
    setenv("QX_TRACE_PORTS", "", 1);
    traces_from_env();
    EXPECT_EQ(g_watch_on, 1);
    EXPECT_EQ(g_watch_ptr, 0x1A);
    EXPECT_EQ(g_watch_off, 0xFF00);
    EXPECT_EQ(g_ch_on, 1);
    EXPECT_EQ(rt_call_count, &ch_count);
    EXPECT_EQ(rt_call_log, &ch_log);
    EXPECT_EQ(g_io.trace, &port_trace);

    unsetenv("QX_WATCH");
    setenv("QX_CALLHIST", "0", 1);
    setenv("QX_TRACE_PORTS", "0", 1);
    g_watch_on = g_ch_on = 0;
    rt_call_log = nullptr;
    rt_call_count = nullptr;
    g_io.trace = saved_trace;
    traces_from_env();
    EXPECT_EQ(g_ch_on, 0) << "QX_CALLHIST=0 is off";
    EXPECT_EQ(rt_call_count, nullptr);
    EXPECT_EQ(g_io.trace, saved_trace) << "QX_TRACE_PORTS=0 is off";

    unsetenv("QX_CALLHIST");
    unsetenv("QX_TRACE_PORTS");
}

}  // namespace
