#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

constexpr uint16_t kDst = 0x0100, kFmt = 0x0A00, kArgs = 0x0C00, kStr = 0x0E00;

class CrtPrintfTest : public DosTest {
protected:
    // crt_sprintf of fmt with argument words at DS:kArgs; gives the text and
    // checks that the count matches.
    std::string format(const std::string& fmt, const std::vector<uint16_t>& args = {}) {
        put_str(r.DS, kFmt, fmt);
        for (size_t i = 0; i < args.size(); ++i) poke16(r.DS, static_cast<uint16_t>(kArgs + 2 * i), args[i]);
        const int n = crt_sprintf(r.DS, kDst, r.DS, kFmt, r.DS, kArgs);
        const std::string out = get_str(r.DS, kDst);
        EXPECT_EQ(static_cast<size_t>(n), out.size());
        return out;
    }
    static uint16_t lo16(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint16_t hi16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
};

// Each conversion against the host's own formatting of the rebuilt spec.
TEST_F(CrtPrintfTest, ConversionsMatchTheHostFormatting) {
    put_str(r.DS, kStr, "ab");
    char host[64];
    auto hostf = [&](const char* spec, auto v) {
        std::snprintf(host, sizeof host, spec, v);
        return std::string(host);
    };
    struct Case {
        const char* fmt;
        std::vector<uint16_t> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"%05d", {static_cast<uint16_t>(-42)}, hostf("%05ld", -42L)},
        {"%d", {0xFFFF}, hostf("%ld", -1L)},
        {"%i", {0x7FFF}, hostf("%ld", 32767L)},
        {"%u", {0xFFFF}, hostf("%lu", 65535UL)},
        {"%lx", {0x5678, 0x1234}, hostf("%lx", 0x12345678UL)},
        {"%ld", {0xFFFF, 0xFFFF}, hostf("%ld", -1L)},
        {"%lu", {0xFFFF, 0xFFFF}, hostf("%lu", 4294967295UL)},
        {"%08lX", {0xBEEF, 0x00AD}, hostf("%08lX", 0xADBEEFUL)},
        {"%#o", {8}, hostf("%#lo", 8UL)},
        {"%+ d", {5}, hostf("%+ ld", 5L)},
        {"%-6s|", {kStr, r.DS}, hostf("%-6s", "ab") + "|"},
        {"%.1s", {kStr, r.DS}, hostf("%.1s", "ab")},
        {"%Fs", {kStr, r.DS}, "ab"},
        {"%Ns%hd", {kStr, r.DS, 3}, "ab3"},
        {"%*d", {4, 7}, hostf("%4ld", 7L)},
        {"%-*d|", {static_cast<uint16_t>(-3), 7}, hostf("%--3ld", 7L) + "|"},
        {"%.*d", {3, 7}, hostf("%.3ld", 7L)},
        {"%3c|", {0x4142}, hostf("%3c", 'B') + "|"},
        {"%%", {}, "%"},
        {"%5%", {}, "%"},
        {"score %d of %d", {1, 2}, "score 1 of 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.fmt, c.args), c.expected) << c.fmt;
}

TEST_F(CrtPrintfTest, UnsupportedConversionsAreSkippedWithoutTheirArgument) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(format("a%fb%dc", {9}), "ab9c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sprintf: unsupported conversion %f\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(format("%n%p%e|%d", {4}), "|4");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sprintf: unsupported conversion %n\nsprintf: unsupported conversion %p\n"
              "sprintf: unsupported conversion %e\n");
    // A width too long for the rebuilt conversion ends it: the digit is the conversion.
    testing::internal::CaptureStderr();
    EXPECT_EQ(format("%1234567890123456d|"), "d|");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sprintf: unsupported conversion %6\n");
}

TEST_F(CrtPrintfTest, AFormatEndingInsideASpecStopsThere) {
    for (const char* fmt : {"abc%", "abc%-0", "abc%5", "abc%.", "abc%.2", "abc%l", "abc%*"}) {
        EXPECT_EQ(format(fmt, {1, 2}), "abc") << fmt;
    }
    EXPECT_EQ(format(""), "");
}

TEST_F(CrtPrintfTest, OutputIsCutAt2047Characters) {
    std::string big(511, 'x');
    put_str(r.DS, kStr, big);
    // Five strings of 511 characters: 2555, cut to 2047.
    const std::string out = format("%s%s%s%s%s", {kStr, r.DS, kStr, r.DS, kStr, r.DS, kStr, r.DS, kStr, r.DS});
    EXPECT_EQ(out, std::string(2047, 'x'));
    EXPECT_EQ(peek8(r.DS, static_cast<uint16_t>(kDst + 2047)), 0);
    // A single conversion is cut at 599 characters.
    EXPECT_EQ(format("%700d", {1}).size(), 599u);
}

TEST_F(CrtPrintfTest, FormatStringIsNeverHandedToTheHost) {
    // Host-only conversions and length modifiers are not passed on: z and q
    // end their specs as unsupported conversions.
    put_str(r.DS, kStr, "ab");
    testing::internal::CaptureStderr();
    EXPECT_EQ(format("%s%zu|%qd", {kStr, r.DS}), "abu|d");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sprintf: unsupported conversion %z\nsprintf: unsupported conversion %q\n");
}

TEST_F(CrtPrintfTest, SprintfShimReadsItsArgumentsFromTheStack) {
    put_str(r.DS, kFmt, "%d-%s");
    put_str(r.DS, kStr, "x");
    call_shim(s_sprintf, {kDst, r.DS, kFmt, r.DS, 12, kStr, r.DS});
    EXPECT_EQ(r.AX, 4);
    EXPECT_EQ(get_str(r.DS, kDst), "12-x");
}

TEST_F(CrtPrintfTest, PrintfWritesTheFormatUnformatted) {
    put_str(r.DS, kFmt, "Score %d");
    testing::internal::CaptureStdout();
    call_shim(s_printf, {kFmt, r.DS, 5});
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CRT printf: Score %d\n");
    EXPECT_EQ(r.AX, 0);
}

TEST_F(CrtPrintfTest, ItoaAndLtoa) {
    struct Case {
        bool is_long;
        uint32_t value;
        uint16_t radix;
        const char* text;
    };
    const Case cases[] = {
        {false, 0xFFFF, 10, "-1"},          {false, 0xFFFF, 16, "ffff"},
        {true, 0xFFFFFFFF, 16, "ffffffff"}, {false, 255, 2, "11111111"},
        {false, 0xFFFB, 1, "65531"},        {false, 0, 10, "0"},
        {false, 0x8000, 10, "-32768"},      {true, 0x80000000, 10, "-2147483648"},
        {true, 123456789, 36, "21i3v9"},    {true, 0xFFFFFFFF, 40, "4294967295"},
    };
    for (const Case& c : cases) {
        if (c.is_long) {
            call_shim(s_ltoa, {lo16(c.value), hi16(c.value), 0xFFFE, 0x4000, c.radix});
        } else {
            call_shim(s_itoa, {lo16(c.value), 0xFFFE, 0x4000, c.radix});
        }
        EXPECT_EQ(dxax(), 0x4000FFFEu);
        std::string text;
        for (uint16_t i = 0; peek8(0x4000, static_cast<uint16_t>(0xFFFE + i)); ++i) {
            text += static_cast<char>(peek8(0x4000, static_cast<uint16_t>(0xFFFE + i)));
        }
        EXPECT_EQ(text, c.text) << c.value << " radix " << c.radix;
    }
}

}  // namespace
}  // namespace qxtest
