// The word arithmetic helpers against the host's 64-bit arithmetic, over a
// table of edge values: every pair of them for the products and sums, every
// value with every edge shift count.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/arith.h"

namespace {

constexpr uint16_t kWords[] = {0x0000, 0x0001, 0x0002, 0x00FF, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xAAAA, 0xFFFE, 0xFFFF};
constexpr unsigned kCounts[] = {0, 1, 2, 7, 8, 15, 16, 17, 31, 32, 33};

int64_t as_signed(uint16_t v) { return v >= 0x8000 ? int64_t{v} - 0x10000 : int64_t{v}; }
uint16_t low_word(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu); }

TEST(Arith, ProductsOfEdgeValues) {
    for (uint16_t a : kWords) {
        for (uint16_t b : kWords) {
            SCOPED_TRACE(testing::Message() << std::hex << a << " * " << b);
            const uint64_t u = uint64_t{a} * uint64_t{b};
            const int64_t s = as_signed(a) * as_signed(b);
            EXPECT_EQ(uint64_t{mul_u16(a, b)}, u);
            EXPECT_EQ(int64_t{imul_s16(a, b)}, s);
            EXPECT_EQ(mul_lo(a, b), low_word(static_cast<int64_t>(u)));
            EXPECT_EQ(mul_lo(a, b), low_word(s));  // the low word does not depend on the signs
        }
    }
    // The products that do not fit an int.
    EXPECT_EQ(mul_u16(0xFFFF, 0xFFFF), 0xFFFE0001u);
    EXPECT_EQ(mul_u16(0xFFFF, 43690), 0xAAA95556u);
    EXPECT_EQ(imul_s16(0x8000, 0x8000), 0x40000000);
    EXPECT_EQ(imul_s16(0x8000, 0x7FFF), -0x3FFF8000);
}

TEST(Arith, SumsDifferencesAndNegation) {
    for (uint16_t a : kWords) {
        EXPECT_EQ(neg_w(a), low_word(-int64_t{a})) << a;
        for (uint16_t b : kWords) {
            SCOPED_TRACE(testing::Message() << std::hex << a << ", " << b);
            EXPECT_EQ(add_w(a, b), low_word(int64_t{a} + int64_t{b}));
            EXPECT_EQ(sub_w(a, b), low_word(int64_t{a} - int64_t{b}));
        }
    }
}

// The count is taken modulo 32, as the CPU masks it to five bits; shifts of
// 16 or more leave nothing of the word (or its sign).
TEST(Arith, ShiftsByEdgeCounts) {
    for (uint16_t v : kWords) {
        for (unsigned n : kCounts) {
            SCOPED_TRACE(testing::Message() << std::hex << v << " by " << std::dec << n);
            const unsigned m = n % 32;
            EXPECT_EQ(shl_w(v, n), low_word(static_cast<int64_t>(uint64_t{v} << m)));
            EXPECT_EQ(shr_w(v, n), low_word(static_cast<int64_t>(uint64_t{v} >> m)));
            EXPECT_EQ(sar_w(v, n), low_word(as_signed(v) >> m));
        }
    }
    EXPECT_EQ(sar_w(0x8000, 16), 0xFFFF);
    EXPECT_EQ(sar_w(0x8000, 32), 0x8000);  // 32 is a count of 0
    EXPECT_EQ(shl_w(0x0001, 15), 0x8000);
    EXPECT_EQ(shl_w(0x0001, 16), 0x0000);
}

TEST(Arith, SignedViews) {
    EXPECT_EQ(sw(0xFFFF), -1);
    EXPECT_EQ(sw(0x8000), -32768);
    EXPECT_EQ(sw(0x7FFF), 32767);
    EXPECT_EQ(uw(-1), 0xFFFF);
    EXPECT_EQ(uw(65536 + 5), 5);
    EXPECT_EQ(uw(-32768), 0x8000);
}

// MUL and IMUL on AX: DX:AX is the product; CF and OF tell whether DX holds
// more than the extension of AX; the other flags and registers are left.
TEST(Arith, MulAndImulOnAx) {
    for (uint16_t a : kWords) {
        for (uint16_t b : kWords) {
            SCOPED_TRACE(testing::Message() << std::hex << a << " * " << b);
            CpuRegs r{};
            r.ZF = r.SF = r.PF = r.AF = 1;
            r.BX = 0x1234;
            r.AX = a;
            r.DX = 0x5555;
            mul_ax(&r, b);
            const uint64_t u = uint64_t{a} * b;
            EXPECT_EQ(r.AX, static_cast<uint16_t>(u));
            EXPECT_EQ(r.DX, static_cast<uint16_t>(u >> 16));
            EXPECT_EQ(r.CF, u > 0xFFFF ? 1 : 0);
            EXPECT_EQ(r.OF, r.CF);
            EXPECT_EQ(r.ZF + r.SF + r.PF + r.AF, 4);
            EXPECT_EQ(r.BX, 0x1234);

            r.AX = a;
            r.DX = 0x5555;
            imul_ax(&r, b);
            const int64_t s = as_signed(a) * as_signed(b);
            EXPECT_EQ(r.AX, low_word(s));
            EXPECT_EQ(r.DX, low_word(s >> 16));
            EXPECT_EQ(r.CF, s < -32768 || s > 32767 ? 1 : 0);
            EXPECT_EQ(r.OF, r.CF);
            EXPECT_EQ(r.ZF + r.SF + r.PF + r.AF, 4);
        }
    }
}

// A few fixed cases of the flag rule, where the unsigned and the signed views differ.
TEST(Arith, MulFlagCases) {
    struct Case {
        uint16_t a, b;
        uint16_t mul_dx;
        uint8_t mul_cf;
        uint16_t imul_dx;
        uint8_t imul_cf;
    };
    const Case cases[] = {
        {0xFFFF, 0x0001, 0x0000, 0, 0xFFFF, 0},  // -1 * 1: DX is only the sign
        {0xFFFF, 0xFFFF, 0xFFFE, 1, 0x0000, 0},  // -1 * -1 = 1
        {0x0100, 0x0100, 0x0001, 1, 0x0001, 1},
        {0x4000, 0x0002, 0x0000, 0, 0x0000, 1},  // 8000h does not fit a signed word
        {0xC000, 0x0002, 0x0001, 1, 0xFFFF, 0},  // -4000h * 2 = -8000h fits
        {0x8000, 0xFFFF, 0x7FFF, 1, 0x0000, 1},  // -8000h * -1 = +8000h
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.a << " * " << k.b);
        CpuRegs r{};
        r.AX = k.a;
        mul_ax(&r, k.b);
        EXPECT_EQ(r.DX, k.mul_dx);
        EXPECT_EQ(r.CF, k.mul_cf);
        r.AX = k.a;
        imul_ax(&r, k.b);
        EXPECT_EQ(r.DX, k.imul_dx);
        EXPECT_EQ(r.CF, k.imul_cf);
        EXPECT_EQ(r.OF, k.imul_cf);
    }
}

}  // namespace
