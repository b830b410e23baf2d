// Invariants of the nine registration lists, which grow with every routine
// that is built: names, order, interrupt-handler flags and counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/programs.h"
#include "tests/support/machine.h"
#include "tests/support/param_print.h"

namespace {

using qxtest::PrintTo;

struct ProgramFacts {
    const char* program;
    size_t rows;        // the rows the list holds now
    size_t final_rows;  // the rows of the complete list
    // kbd_isr, tmr_isr, then the six that stand last: mtmr_isr and the
    // Sound Blaster IRQ 2/3/5/7 and tick handlers (load-relative SEG, OFF).
    uint16_t isr[8][2];
};

// The lists grow as routines are built: each count here moves with the rows
// that land, towards the complete list's count beside it.
const ProgramFacts kFacts[] = {
    {"menu",
     139,
     148,
     {{0x02EA, 0x013D},
      {0x0269, 0x012D},
      {0x072A, 0x00C8},
      {0x0A6C, 0x01B1},
      {0x0A6C, 0x01CF},
      {0x0A6C, 0x01DC},
      {0x0A6C, 0x01E9},
      {0x0A6C, 0x0364}}},
    {"prolog",
     156,
     156,
     {{0x053F, 0x0139},
      {0x040A, 0x014A},
      {0x099B, 0x00C6},
      {0x0C96, 0x01AB},
      {0x0C96, 0x01C9},
      {0x0C96, 0x01D6},
      {0x0C96, 0x01E3},
      {0x0C96, 0x035E}}},
    {"sel",
     153,
     154,
     {{0x00FB, 0x013B},
      {0x018A, 0x0144},
      {0x0832, 0x00CA},
      {0x0C20, 0x01AF},
      {0x0C20, 0x01CD},
      {0x0C20, 0x01DA},
      {0x0C20, 0x01E7},
      {0x0C20, 0x0362}}},
    {"stg1",
     205,
     206,
     {{0x0988, 0x013D},
      {0x0B19, 0x014C},
      {0x109C, 0x00C6},
      {0x13E7, 0x01B5},
      {0x13E7, 0x01D3},
      {0x13E7, 0x01E0},
      {0x13E7, 0x01ED},
      {0x13E7, 0x0368}}},
    {"stg2",
     208,
     209,
     {{0x0A7D, 0x013B},
      {0x0C12, 0x0152},
      {0x10C3, 0x00C6},
      {0x14F1, 0x01B3},
      {0x14F1, 0x01D1},
      {0x14F1, 0x01DE},
      {0x14F1, 0x01EB},
      {0x14F1, 0x0366}}},
    {"stg3",
     209,
     210,
     {{0x09BF, 0x0137},
      {0x0B54, 0x014E},
      {0x1005, 0x00C6},
      {0x1422, 0x01B5},
      {0x1422, 0x01D3},
      {0x1422, 0x01E0},
      {0x1422, 0x01ED},
      {0x1422, 0x0368}}},
    {"stg4",
     208,
     209,
     {{0x0986, 0x0141},
      {0x0B1C, 0x0148},
      {0x0FD1, 0x00C6},
      {0x13EE, 0x01B5},
      {0x13EE, 0x01D3},
      {0x13EE, 0x01E0},
      {0x13EE, 0x01ED},
      {0x13EE, 0x0368}}},
    {"stg5",
     198,
     199,
     {{0x08E9, 0x013F},
      {0x0A1E, 0x0144},
      {0x0E3D, 0x00C6},
      {0x1221, 0x01AB},
      {0x1221, 0x01C9},
      {0x1221, 0x01D6},
      {0x1221, 0x01E3},
      {0x1221, 0x035E}}},
    {"epilog",
     148,
     148,
     {{0x03F9, 0x0145},
      {0x0337, 0x014F},
      {0x0846, 0x00CC},
      {0x0B4C, 0x01AF},
      {0x0B4C, 0x01CD},
      {0x0B4C, 0x01DA},
      {0x0B4C, 0x01E7},
      {0x0B4C, 0x0362}}},
};

uint32_t addr(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 4) + off; }

class Registration : public ::testing::TestWithParam<ProgramFacts> {};

TEST_P(Registration, RowsFollowTheListRules) {
    const ProgramFacts& facts = GetParam();
    const ProgramRows* p = program_rows(facts.program);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, facts.rows);
    EXPECT_LE(facts.rows, facts.final_rows);
    ASSERT_GE(p->count, 6u);

    std::set<uint32_t> isr_addrs, last_six;
    for (int i = 0; i < 8; ++i) isr_addrs.insert(addr(facts.isr[i][0], facts.isr[i][1]));
    for (int i = 2; i < 8; ++i) last_six.insert(addr(facts.isr[i][0], facts.isr[i][1]));

    // The tail: exactly the six trailing handlers, flagged, in their order.
    const size_t tail = p->count - 6;
    for (size_t i = tail; i < p->count; ++i) {
        const uint16_t* want = facts.isr[2 + (i - tail)];
        EXPECT_EQ(p->rows[i].seg, want[0]) << "trailing row " << i - tail;
        EXPECT_EQ(p->rows[i].off, want[1]) << "trailing row " << i - tail;
        EXPECT_EQ(p->rows[i].flags, FAR_ISR) << "trailing row " << i - tail;
    }

    std::set<uint32_t> seen;
    uint32_t last = 0;
    for (size_t i = 0; i < p->count; ++i) {
        const RegRow& row = p->rows[i];
        const uint32_t a = addr(row.seg, row.off);
        char name[64];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", facts.program, row.seg, row.off);
        EXPECT_STREQ(row.name, name);
        EXPECT_NE(row.routine, nullptr) << name;
        EXPECT_TRUE(seen.insert(a).second) << "two rows at " << name;
        EXPECT_EQ(row.flags, isr_addrs.count(a) ? FAR_ISR : 0u) << name;
        if (i < tail) {
            EXPECT_FALSE(last_six.count(a)) << name << " belongs at the end";
            if (i > 0) {
                EXPECT_GT(a, last) << name << " breaks the address order";
            }
            last = a;
        }
    }
}

TEST_P(Registration, EveryRowIsFoundAfterRegistration) {
    const ProgramFacts& facts = GetParam();
    const ProgramRows* p = program_rows(facts.program);
    ASSERT_NE(p, nullptr);
    CpuRegs r{};
    qxtest::reset_machine(r);
    p->register_fn();
    for (size_t i = 0; i < p->count; ++i) {
        const RegRow& row = p->rows[i];
        uint32_t flags = 99;
        const char* name = nullptr;
        EXPECT_EQ(far_lookup_ex(static_cast<uint16_t>(g_load_seg + row.seg), row.off, &flags, &name), row.routine);
        EXPECT_EQ(flags, row.flags);
        EXPECT_STREQ(name, row.name);
    }
}

// How far each list still is from its complete count; informative only.
TEST_P(Registration, ReportsTheRowsStillMissing) {
    const ProgramFacts& facts = GetParam();
    const ProgramRows* p = program_rows(facts.program);
    ASSERT_NE(p, nullptr);
    if (p->count < facts.final_rows) {
        std::printf("%s: %zu of %zu rows, %zu still missing\n", facts.program, p->count, facts.final_rows,
                    facts.final_rows - p->count);
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Registration, ::testing::ValuesIn(kFacts),
                         [](const auto& info) { return std::string(info.param.program); });

void hook(CpuRegs*) {}

TEST(RegistrationOrder, AHookRegisteredFirstStays) {
    CpuRegs r{};
    qxtest::reset_machine(r);
    far_register(0x0A8A, 0x0587, hook, "shield hook");
    recomp_register_stg1();
    const char* name = nullptr;
    EXPECT_EQ(far_lookup_ex(g_load_seg + 0x0A8A, 0x0587, nullptr, &name), hook);
    EXPECT_STREQ(name, "shield hook");
}

}  // namespace
