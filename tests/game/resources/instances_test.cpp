// Every program's copies of the resource routines: registered under their
// names at their addresses, and each decoder copy bound to its own program's
// runtime offsets, return offsets and poll sites. (The start-up and the
// picture loader check theirs in their own tables.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"

namespace restest {
namespace {

using qxtest::PrintTo;

struct Row {
    const char* program;
    uint16_t seg, off;
};

const Row kRows[] = {
    {"menu", 0x0593, 0x0008},   {"menu", 0x0593, 0x02F5},   {"menu", 0x0593, 0x0A91},   {"prolog", 0x05A3, 0x000A},
    {"prolog", 0x05A3, 0x03EB}, {"prolog", 0x05A3, 0x0C2A}, {"sel", 0x0382, 0x0004},    {"sel", 0x0382, 0x0F35},
    {"epilog", 0x06A8, 0x0008}, {"epilog", 0x06A8, 0x02F4}, {"epilog", 0x06A8, 0x0AB1}, {"stg1", 0x0B78, 0x000A},
    {"stg1", 0x0B78, 0x0F87},   {"stg2", 0x0C5B, 0x0006},   {"stg2", 0x0C5B, 0x0F83},   {"stg3", 0x0BB3, 0x000C},
    {"stg3", 0x0BB3, 0x0F89},   {"stg4", 0x0B7B, 0x0006},   {"stg4", 0x0B7B, 0x0F83},   {"stg5", 0x0A7D, 0x0002},
    {"stg5", 0x0A7D, 0x0F7F},
};

TEST(ResourceRows, EveryCopyHasItsRow) {
    for (const Row& w : kRows) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", w.program, w.seg, w.off);
        const ProgramRows* rows = program_rows(w.program);
        ASSERT_NE(rows, nullptr);
        const RegRow* found = nullptr;
        for (size_t i = 0; i < rows->count; ++i) {
            if (rows->rows[i].seg == w.seg && rows->rows[i].off == w.off) found = &rows->rows[i];
        }
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(std::string(found->name), name);
        EXPECT_EQ(found->flags, 0u);
    }
}

struct RleCopy {
    const char* program;
    uint16_t seg, entry, crt_seg, fmemset, fmemmove, ret_fill, ret_literal;
    uint16_t site_high_seg, site_high_off, site_low_seg, site_low_off;
};

const RleCopy kRle[] = {
    {"menu", 0x0593, 0x0A91, 0x073F, 0x24B4, 0x238C, 0x0B00, 0x0B20, 0x0593, 0x0B33, 0x0593, 0x0B41},
    {"prolog", 0x05A3, 0x0C2A, 0x09B0, 0x2022, 0x1EFA, 0x0C99, 0x0CB9, 0x05A3, 0x0CCC, 0x05A3, 0x0CDA},
    {"sel", 0x0382, 0x0F35, 0x0919, 0x22A6, 0x217E, 0x0FA4, 0x0FC4, 0x0382, 0x0FD7, 0x0382, 0x0FE5},
    {"epilog", 0x06A8, 0x0AB1, 0x085B, 0x211E, 0x1FF6, 0x0B25, 0x0B47, 0x06A8, 0x0B5C, 0x06A8, 0x0B6A},
    {"stg1", 0x0B78, 0x0F87, 0x10B1, 0x2554, 0x242C, 0x0FF6, 0x1016, 0x0B78, 0x1029, 0x0B78, 0x1037},
    {"stg2", 0x0C5B, 0x0F83, 0x11AA, 0x2662, 0x253A, 0x0FF2, 0x1012, 0x0C5B, 0x1025, 0x0C5B, 0x1033},
    {"stg3", 0x0BB3, 0x0F89, 0x10EC, 0x2554, 0x242C, 0x0FF8, 0x1018, 0x0BB3, 0x102B, 0x0BB3, 0x1039},
    {"stg4", 0x0B7B, 0x0F83, 0x10B8, 0x2554, 0x242C, 0x0FF2, 0x1012, 0x0B7B, 0x1025, 0x0B7B, 0x1033},
    {"stg5", 0x0A7D, 0x0F7F, 0x0F24, 0x21BA, 0x2092, 0x0FEE, 0x100E, 0x0A7D, 0x1021, 0x0A7D, 0x102F},
};

class RleCopies : public ResTest, public ::testing::WithParamInterface<RleCopy> {};

TEST_P(RleCopies, CallsAndPollsAtItsOwnAddresses) {
    const RleCopy& k = GetParam();
    use_program(k.program);
    ASSERT_EQ(crt_seg(), k.crt_seg);
    // A literal of one byte, then fills of 127 up to 65,537 + 127 bytes.
    poke8(0x4000, 0, 0x01);
    poke8(0x4000, 1, 0x5A);
    for (uint16_t u = 0; u < 600; ++u) {
        poke8(0x4000, static_cast<uint16_t>(2 + 2 * u), 0xFF);
        poke8(0x4000, static_cast<uint16_t>(3 + 2 * u), 0x01);
    }
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(k.seg, k.entry, {0, 0x4000, 0, 0x5000, 0x0080, 0x0001});

    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].seg, k.crt_seg);
    EXPECT_EQ(calls[0].off, k.fmemmove);
    EXPECT_EQ(calls[0].ret, k.ret_literal);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].off, k.fmemset);
        EXPECT_EQ(calls[i].ret, k.ret_fill);
    }
    const uint32_t high = (uint32_t{k.site_high_seg} << 4) + k.site_high_off;
    const uint32_t low = (uint32_t{k.site_low_seg} << 4) + k.site_low_off;
    ASSERT_GE(poll.loop_ids.size(), 3u);
    EXPECT_EQ(poll.loop_ids[0], high);  // 0x1007F left
    EXPECT_EQ(poll.loop_ids[1], high);  // 0x10000 left
    EXPECT_EQ(poll.loop_ids[2], low);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, RleCopies, ::testing::ValuesIn(kRle),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace restest
