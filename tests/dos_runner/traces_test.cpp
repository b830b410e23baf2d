// The debug traces: ports, the far-call histogram and the memory watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/dispatch.h"
#include "core/memory.h"
#include "dos/traces.h"
#include "host/ports.h"

namespace {

TEST(PortTrace, ShowsTheSoundAndTimerPortsOnly) {
    const struct {
        int is_out;
        uint16_t port;
        uint8_t value;
        const char* line;
    } kCases[] = {
        {1, 0x000A, 0x05, "OUT 00A 05\n"}, {0, 0x0008, 0x01, "IN  008 01\n"}, {1, 0x0080, 0x00, "OUT 080 00\n"},
        {1, 0x022C, 0xD1, "OUT 22C D1\n"}, {0, 0x022E, 0xFF, "IN  22E FF\n"}, {1, 0x0330, 0x90, "OUT 330 90\n"},
        {0, 0x0331, 0x80, "IN  331 80\n"}, {0, 0x0388, 0x06, "IN  388 06\n"}, {1, 0x0388, 0x20, ""},
        {1, 0x0020, 0x20, ""},             {0, 0x0060, 0x1C, ""},             {1, 0x03C8, 0x00, ""},
        {0, 0x0332, 0x00, ""},             {1, 0x0090, 0x00, ""},             {1, 0x0043, 0x36, ""},
    };
    for (const auto& c : kCases) {
        ::testing::internal::CaptureStderr();
        port_trace(c.is_out, c.port, c.value);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << std::hex << c.port;
    }
    const int32_t before = port_trace_stacks();
    ::testing::internal::CaptureStderr();
    port_trace(1, 0x226, 1);
    port_trace(0, 0x226, 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(port_trace_stacks(), before + 1);  // OUTs only
}

TEST(CallHistogram, CountsCallsAndDumpsThemMostCalledFirst) {
    for (HistogramRow& row : g_ch) row = HistogramRow{};
    g_ch_on = 1;
    CpuRegs r{};
    for (int i = 0; i < 3; ++i) ch_log(&r, 0x0012, 0x0034, "f_x_0012_0034");
    ch_log(&r, 0x0100, 0x0000, nullptr);
    for (int i = 0; i < 5; ++i) ch_log(&r, 0x0013, 0x0034, "f_x_0013_0034");  // same offset: probes on
    ::testing::internal::CaptureStderr();
    ch_dump();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "---- far call histogram ----\n"
              "         5  0013:0034  f_x_0013_0034\n"
              "         3  0012:0034  f_x_0012_0034\n"
              "         1  0100:0000  \n");
    g_ch_on = 0;
    ::testing::internal::CaptureStderr();
    ch_dump();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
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
    traces_from_env();
    EXPECT_EQ(g_watch_on, 0);  // one word only: no watch
    EXPECT_EQ(rt_call_log, nullptr);

    setenv("QX_WATCH", "1a,FF00", 1);
    setenv("QX_CALLHIST", "1", 1);
    setenv("QX_TRACE_PORTS", "", 1);
    traces_from_env();
    EXPECT_EQ(g_watch_on, 1);
    EXPECT_EQ(g_watch_ptr, 0x1A);
    EXPECT_EQ(g_watch_off, 0xFF00);
    EXPECT_EQ(g_ch_on, 1);
    EXPECT_EQ(rt_call_log, &ch_log);
    EXPECT_EQ(g_io.trace, &port_trace);

    unsetenv("QX_WATCH");
    unsetenv("QX_CALLHIST");
    unsetenv("QX_TRACE_PORTS");
    g_watch_on = g_ch_on = 0;
    rt_call_log = nullptr;
    g_io.trace = saved_trace;
}

}  // namespace
