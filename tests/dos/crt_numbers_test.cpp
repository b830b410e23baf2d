#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

class CrtNumbersTest : public DosTest {
protected:
    uint16_t rand() {
        call_shim(s_rand);
        return r.AX;
    }
    // A helper that removes its two long arguments itself: SP ends 12 above
    // its value at entry, that is 8 above the value before the call.
    uint32_t long_op(Routine fn, uint32_t a, uint32_t b) {
        push_args({static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                   static_cast<uint16_t>(b >> 16)});
        const uint16_t sp = r.SP;
        rt_call_far(&r, fn, kShimSeg, 0, static_cast<uint16_t>(g_load_seg + kCallerSeg), kReturnOff);
        EXPECT_EQ(r.SP, static_cast<uint16_t>(sp + 8));
        return dxax();
    }
    uint32_t shift(Routine fn, uint32_t v, uint8_t count) {
        crt_set_dxax(&r, v);
        r.CX = static_cast<uint16_t>(0xAB00 | count);
        call_shim(fn);
        EXPECT_EQ(r.CX, 0);
        return dxax();
    }
};

TEST_F(CrtNumbersTest, RandFollowsTheMicrosoftSequence) {
    for (uint16_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(rand(), expected);
    EXPECT_EQ(r.DX, g_rand_state >> 16);
    call_shim(s_srand, {1});
    EXPECT_EQ(rand(), 41);
    r.AX = 0x7777;
    call_shim(s_srand, {0});
    EXPECT_EQ(r.AX, 0x7777);
    EXPECT_EQ(rand(), 38);
    crt_rand_reset();
    EXPECT_EQ(rand(), 41);
}

// A seed is an unsigned word: seeds 8000h to FFFFh start the generator at
// their own value, not sign-extended. The first two numbers of each against
// the formula state = state * 214013 + 2531011, rand = bits 16..30.
TEST_F(CrtNumbersTest, SrandTakesTheSeedUnsigned) {
    for (uint32_t seed = 0x8000; seed <= 0xFFFF; ++seed) {
        call_shim(s_srand, {static_cast<uint16_t>(seed)});
        const uint32_t s1 = seed * 214013u + 2531011u;
        const uint32_t s2 = s1 * 214013u + 2531011u;
        ASSERT_EQ(rand(), (s1 >> 16) & 0x7FFF) << std::hex << seed;
        ASSERT_EQ(rand(), (s2 >> 16) & 0x7FFF) << std::hex << seed;
    }
}

TEST_F(CrtNumbersTest, LongHelpersRemoveTheirArguments) {
    struct Case {
        Routine fn;
        uint32_t a, b, result;
        const char* message;
    };
    const Case cases[] = {
        {s_ldiv, static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-3), ""},
        {s_ldiv, 100000, 7, 14285, ""},
        {s_ldiv, 0x80000000u, 0xFFFFFFFFu, 0x80000000u, ""},
        {s_ldiv, 5, 0, 0, "_aFldiv: divide by zero\n"},
        {s_lrem, static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-1), ""},
        {s_lrem, 7, static_cast<uint32_t>(-2), 1, ""},
        {s_lrem, 0x80000000u, 0xFFFFFFFFu, 0, ""},
        {s_lrem, 5, 0, 0, "_aFlrem: divide by zero\n"},
        {s_ulrem, 0xFFFFFFF9u, 2, 1, ""},
        {s_ulrem, 5, 0, 0, ""},
        {s_lmul, 0x12345, 0x10000, 0x23450000u, ""},
        {s_lmul, static_cast<uint32_t>(-3), 7, static_cast<uint32_t>(-21), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " op " + std::to_string(c.b));
        testing::internal::CaptureStderr();
        EXPECT_EQ(long_op(c.fn, c.a, c.b), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    EXPECT_EQ(crt_ldiv(-9, 4), -2);
    EXPECT_EQ(crt_lrem(-9, 4), -1);
}

TEST_F(CrtNumbersTest, LongShiftsTakeDxAxAndCl) {
    EXPECT_EQ(shift(s_lshl, 1, 31), 0x80000000u);
    EXPECT_EQ(shift(s_lshl, 1, 32), 0u);
    EXPECT_EQ(shift(s_lshl, 0x12345678, 4), 0x23456780u);
    EXPECT_EQ(shift(s_lshl, 0x12345678, 0), 0x12345678u);
    EXPECT_EQ(shift(s_lshr, 0x80000000u, 31), 0xFFFFFFFFu);
    EXPECT_EQ(shift(s_lshr, 0x80000000u, 40), 0xFFFFFFFFu);
    EXPECT_EQ(shift(s_lshr, 0x40000000u, 40), 0u);
    EXPECT_EQ(shift(s_lshr, 0x12345678u, 8), 0x00123456u);
}

TEST_F(CrtNumbersTest, AbsAndAtol) {
    for (auto [in, out] : {std::pair<uint16_t, uint16_t>{5, 5}, {0xFFFB, 5}, {0x8000, 0x8000}, {0, 0}}) {
        call_shim(s_abs, {in});
        EXPECT_EQ(r.AX, out) << in;
    }
    struct Case {
        const char* text;
        uint32_t value;
    };
    for (const Case& c :
         {Case{"  -1234xyz", static_cast<uint32_t>(-1234)}, Case{"+77", 77}, Case{"4294967297", 1}, Case{"abc", 0}}) {
        put_str(r.DS, 0x0100, c.text);
        call_shim(s_atol, {0x0100, r.DS});
        EXPECT_EQ(dxax(), c.value) << c.text;
    }
}

uint64_t g_virtual_us = 0;

TEST_F(CrtNumbersTest, TimeOfAHeadlessRunStartsAtTheFixedDate) {
    g_dos_host.headless_clock_us = [] { return g_virtual_us; };
    g_virtual_us = 5'999'999;
    call_shim(s_time, {0x0100, r.DS});
    const uint32_t t = 719798400u + 5;  // 1992-10-23 00:00:05 UTC
    EXPECT_EQ(dxax(), t);
    EXPECT_EQ(peek16(r.DS, 0x0100) | (uint32_t{peek16(r.DS, 0x0102)} << 16), t);
    std::tm tm{};
    const std::time_t start = kHeadlessEpoch;
    gmtime_r(&start, &tm);
    EXPECT_EQ(tm.tm_year, 92);
    EXPECT_EQ(tm.tm_mon, 9);
    EXPECT_EQ(tm.tm_mday, 23);
    EXPECT_EQ(tm.tm_hour + tm.tm_min + tm.tm_sec, 0);
}

TEST_F(CrtNumbersTest, TimeOfAWindowedRunIsTheWallClock) {
    poke16(r.DS, 0x0100, 0xAAAA);
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    call_shim(s_time, {0, 0});  // a null pointer stores nothing
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(dxax(), before);
    EXPECT_LE(dxax(), after);
    EXPECT_EQ(peek16(r.DS, 0x0100), 0xAAAA);
    EXPECT_EQ(peek16(0, 0), 0);
}

}  // namespace
}  // namespace qxtest
