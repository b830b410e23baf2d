// The flag helpers against the host CPU, which computes the 8086's ADD, ADC,
// SUB, SBB, NEG and shift flags the same way, plus the rules the host leaves
// undefined.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "tests/support/machine.h"

namespace {

// Host FLAGS bits that the 8086 shares.
constexpr uint64_t kCF = 1, kPF = 4, kAF = 16, kZF = 64, kSF = 128, kOF = 2048;

struct HostResult {
    uint32_t value;
    uint64_t flags;
};

enum class Op { Add, Adc, Sub, Sbb, Neg, Add8, Sub8, Shl, Shr, Sar };

HostResult host(Op op, uint16_t a, uint16_t b, bool carry) {
    uint64_t fl = 0;
    uint16_t r = a;
    uint8_t r8 = static_cast<uint8_t>(a);
    const uint8_t b8 = static_cast<uint8_t>(b);
    const uint8_t count = static_cast<uint8_t>(b);
    switch (op) {
        case Op::Add:
            asm("addw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            break;
        case Op::Sub:
            asm("subw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            break;
        case Op::Neg:
            asm("negw %0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : : "cc");
            break;
        case Op::Adc:
            if (carry)
                asm("stc\n\tadcw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            else
                asm("clc\n\tadcw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            break;
        case Op::Sbb:
            if (carry)
                asm("stc\n\tsbbw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            else
                asm("clc\n\tsbbw %2,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "r"(b) : "cc");
            break;
        case Op::Add8:
            asm("addb %2,%0\n\tpushfq\n\tpopq %1" : "+q"(r8), "=r"(fl) : "q"(b8) : "cc");
            return {r8, fl};
        case Op::Sub8:
            asm("subb %2,%0\n\tpushfq\n\tpopq %1" : "+q"(r8), "=r"(fl) : "q"(b8) : "cc");
            return {r8, fl};
        case Op::Shl:
            asm("shlw %%cl,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "c"(count) : "cc");
            break;
        case Op::Shr:
            asm("shrw %%cl,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "c"(count) : "cc");
            break;
        case Op::Sar:
            asm("sarw %%cl,%0\n\tpushfq\n\tpopq %1" : "+r"(r), "=r"(fl) : "c"(count) : "cc");
            break;
    }
    return {r, fl};
}

uint64_t to_host(const FlagBlock& f) {
    return (f.CF ? kCF : 0) | (f.PF ? kPF : 0) | (f.AF ? kAF : 0) | (f.ZF ? kZF : 0) | (f.SF ? kSF : 0) |
           (f.OF ? kOF : 0);
}

const std::vector<uint16_t> kWords = {0x0000, 0x0001, 0x0002, 0x000F, 0x0010, 0x007F, 0x0080,
                                      0x00FF, 0x0100, 0x0F0F, 0x1234, 0x7FFE, 0x7FFF, 0x8000,
                                      0x8001, 0xA5A5, 0xFF00, 0xFF7F, 0xFF80, 0xFFFE, 0xFFFF};

TEST(CpuFlags, ArithmeticMatchesHost) {
    const uint64_t all = kCF | kPF | kAF | kZF | kSF | kOF;
    for (uint16_t a : kWords) {
        for (uint16_t b : kWords) {
            for (int c = 0; c < 2; ++c) {
                FlagBlock f{};
                uint16_t got = add16(&f, a, b, static_cast<unsigned>(c));
                HostResult h = host(c ? Op::Adc : Op::Add, a, b, c);
                ASSERT_EQ(got, h.value) << a << "+" << b << "+" << c;
                ASSERT_EQ(to_host(f), h.flags & all) << "add " << a << " " << b << " " << c;

                f = {};
                got = sub16(&f, a, b, static_cast<unsigned>(c));
                h = host(c ? Op::Sbb : Op::Sub, a, b, c);
                ASSERT_EQ(got, h.value);
                ASSERT_EQ(to_host(f), h.flags & all) << "sub " << a << " " << b << " " << c;
            }
            FlagBlock f{};
            const uint8_t a8 = static_cast<uint8_t>(a), b8 = static_cast<uint8_t>(b);
            uint8_t got8 = add8(&f, a8, b8);
            HostResult h = host(Op::Add8, a8, b8, false);
            ASSERT_EQ(got8, h.value);
            ASSERT_EQ(to_host(f), h.flags & all) << "add8 " << a << " " << b;
            f = {};
            got8 = sub8(&f, a8, b8);
            h = host(Op::Sub8, a8, b8, false);
            ASSERT_EQ(got8, h.value);
            ASSERT_EQ(to_host(f), h.flags & all) << "sub8 " << a << " " << b;
        }
        FlagBlock f{};
        const uint16_t got = neg16(&f, a);
        const HostResult h = host(Op::Neg, a, 0, false);
        ASSERT_EQ(got, h.value);
        ASSERT_EQ(to_host(f), h.flags & all) << "neg " << a;
    }
}

TEST(CpuFlags, ShiftsMatchHostForCounts1To15) {
    // The host defines OF only for a count of 1, and AF never: those are
    // checked separately below.
    const uint64_t defined = kCF | kPF | kZF | kSF;
    for (uint16_t v : kWords) {
        for (unsigned c = 1; c <= 15; ++c) {
            struct {
                Op op;
                uint16_t (*fn)(FlagBlock*, uint16_t, unsigned);
            } const ops[] = {{Op::Shl, shl16}, {Op::Shr, shr16}, {Op::Sar, sar16}};
            for (const auto& o : ops) {
                FlagBlock f{};
                f.AF = 1;
                const uint16_t got = o.fn(&f, v, c);
                const HostResult h = host(o.op, v, static_cast<uint16_t>(c), false);
                ASSERT_EQ(got, h.value) << v << " by " << c;
                const uint64_t mask = c == 1 ? defined | kOF : defined;
                ASSERT_EQ(to_host(f) & mask, h.flags & mask) << v << " by " << c;
                ASSERT_EQ(f.AF, 1) << "a shift never writes AF";
            }
        }
    }
}

TEST(CpuFlags, EdgeCases) {
    FlagBlock f{};
    const auto check = [&](uint16_t got, uint16_t want, int cf, int zf, int sf, int of) {
        EXPECT_EQ(got, want);
        EXPECT_EQ(f.CF, cf);
        EXPECT_EQ(f.ZF, zf);
        EXPECT_EQ(f.SF, sf);
        EXPECT_EQ(f.OF, of);
    };
    f = {};
    check(sub16(&f, 0x0000, 0xFFFF, 1), 0x0000, 1, 1, 0, 0);
    f = {};
    check(add16(&f, 0x7FFF, 0x0000, 1), 0x8000, 0, 0, 1, 1);
    EXPECT_EQ(f.AF, 1);
    f = {};
    check(neg16(&f, 0x8000), 0x8000, 1, 0, 1, 1);
    f = {};
    check(neg16(&f, 0x0000), 0x0000, 0, 1, 0, 0);
    f = {};
    check(shl16(&f, 0x0001, 16), 0x0000, 1, 1, 0, 1);
    f = {};
    check(shl16(&f, 0x0001, 17), 0x0000, 0, 1, 0, 0);
    f = {};
    check(shl16(&f, 0xC000, 2), 0x0000, 1, 1, 0, 1);  // OF = bit 15 of r ^ CF for any count
    f = {};
    check(shr16(&f, 0x8001, 1), 0x4000, 1, 0, 0, 1);
    f = {};
    check(shr16(&f, 0x8001, 2), 0x2000, 0, 0, 0, 0);
    f = {};
    check(shr16(&f, 0x8000, 16), 0x0000, 1, 1, 0, 0);
    f = {};
    check(sar16(&f, 0x8000, 20), 0xFFFF, 1, 0, 1, 0);
    f = {};
    check(sar16(&f, 0x4000, 16), 0x0000, 0, 1, 0, 0);
}

TEST(CpuFlags, ShiftCountsAreTakenModulo32) {
    FlagBlock f{1, 0, 1, 1, 0, 1};
    const FlagBlock before = f;
    EXPECT_EQ(shl16(&f, 0x1234, 32), 0x1234);
    EXPECT_EQ(shr16(&f, 0x1234, 0), 0x1234);
    EXPECT_EQ(sar16(&f, 0x1234, 64), 0x1234);
    EXPECT_EQ(0, std::memcmp(&f, &before, sizeof f)) << "a count of 0 writes no flag";
    EXPECT_EQ(shl16(&f, 0x0001, 33), 0x0002);
}

TEST(CpuFlags, IncDecKeepCarry) {
    FlagBlock f{};
    f.CF = 1;
    EXPECT_EQ(inc16(&f, 0xFFFF), 0);
    EXPECT_EQ(f.CF, 1);
    EXPECT_EQ(f.ZF, 1);
    f.CF = 0;
    EXPECT_EQ(dec8(&f, 0x80), 0x7F);
    EXPECT_EQ(f.CF, 0);
    EXPECT_EQ(f.OF, 1);
    EXPECT_EQ(f.AF, 1);
}

TEST(CpuFlags, FlagsWordLayout) {
    CpuRegs r{};
    r.CF = r.PF = r.AF = r.ZF = r.SF = r.IF = r.DF = r.OF = 1;
    EXPECT_EQ(flags_to_word(&r), 0x0ED7);
    EXPECT_EQ(flags_for_interrupt(&r), 0x0602);
    CpuRegs s{};
    flags_from_word(&s, 0xFFFF);
    EXPECT_EQ(flags_to_word(&s), 0x0ED7);
    flags_from_word(&s, 0x0002);
    EXPECT_EQ(flags_to_word(&s), 0x0002);
    EXPECT_EQ(s.IF, 0);
}

class CpuDivide : public qxtest::MachineTest {};

TEST_F(CpuDivide, UnsignedMatchesHostAndKeepsFlags) {
    const uint32_t dividends[] = {0, 1, 0xFFFF, 0x10000, 0x12345678, 0xFFFEFFFF};
    const uint16_t divisors[] = {1, 2, 7, 0x1234, 0xFFFF};
    for (uint32_t n : dividends) {
        for (uint16_t d : divisors) {
            if (n / d > 0xFFFF) continue;
            r.DX = static_cast<uint16_t>(n >> 16);
            r.AX = static_cast<uint16_t>(n);
            r.CF = 1;
            r.ZF = 0;
            div16(&r, d, 0x12345);
            EXPECT_EQ(r.AX, n / d);
            EXPECT_EQ(r.DX, n % d);
            EXPECT_EQ(r.CF, 1);
            EXPECT_EQ(r.ZF, 0);
        }
    }
}

TEST_F(CpuDivide, SignedTruncatesTowardZero) {
    struct {
        int32_t n;
        int16_t d;
        int16_t q, rem;
    } const cases[] = {
        {-7, 2, -3, -1}, {7, -2, -3, 1}, {-32768, 1, -32768, 0}, {32767 * 3 + 2, 3, 32767, 2}, {-1, -1, 1, 0}};
    for (const auto& c : cases) {
        r.DX = static_cast<uint16_t>(static_cast<uint32_t>(c.n) >> 16);
        r.AX = static_cast<uint16_t>(c.n);
        idiv16(&r, static_cast<uint16_t>(c.d), 0);
        EXPECT_EQ(static_cast<int16_t>(r.AX), c.q) << c.n << "/" << c.d;
        EXPECT_EQ(static_cast<int16_t>(r.DX), c.rem) << c.n << "/" << c.d;
    }
}

using CpuDivideDeathTest = CpuDivide;

TEST_F(CpuDivideDeathTest, FaultsWithTheReportAndKeepsTheDividend) {
    const std::string div = qxtest::re_escape("recomp fault 2 (div16) at image 0ABCD");
    const std::string idiv = qxtest::re_escape("recomp fault 2 (idiv16) at image 01234");
    r.DX = 5;
    r.AX = 0;
    EXPECT_DEATH(div16(&r, 5, 0xABCD), div);  // DX >= divisor: quotient too large
    EXPECT_DEATH(div16(&r, 0, 0xABCD), div);
    r.DX = 0x8000;
    r.AX = 0;
    EXPECT_DEATH(idiv16(&r, 0xFFFF, 0x1234), idiv);  // 80000000h / -1
    r.DX = 0;
    r.AX = 0x8000;
    EXPECT_DEATH(idiv16(&r, 1, 0x1234), idiv);  // +32768 does not fit
    EXPECT_DEATH(idiv16(&r, 0, 0x1234), idiv);

    // With a trap set, the fault jumps there and the record is untouched.
    std::jmp_buf trap;
    rt_trap = &trap;
    r.DX = 7;
    r.AX = 0x1111;
    if (setjmp(trap) == 0) {
        div16(&r, 3, 0);
        FAIL() << "div16 must not return";
    }
    rt_trap = nullptr;
    EXPECT_EQ(r.DX, 7);
    EXPECT_EQ(r.AX, 0x1111);
}

}  // namespace
