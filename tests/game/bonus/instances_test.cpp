// Every program's copies of the bonus routines: each registered under its
// name at its address and bound to its family and to its own program's
// record, whose places are those of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "tests/game/bonus/bonus_fixture.h"

namespace bonustest {
namespace {

struct Places {
    const char* program;
    uint16_t seg, run, select, read, message, roll;
    uint16_t world, opponent, prize_left, prize_code, run_words, owned, border, frames, block, record, input, scan;
    uint16_t odds_word, crt_seg, rand;
};
const Places kPlaces[] = {
    {"stg1", 0x0C7C, 0x0000, 0x05ED, 0x085B, 0x0CEA, 0x0E99, 0x15B9, 0x019E, 0x01A0, 0x01AA,
     0x0ED4, 0x3C90, 0x240C, 0x3C9A, 0x284E, 0x2654, 0x268E, 0x25F2, 0x0F06, 0x10B1, 0x2620},
    {"stg2", 0x0D5E, 0x000C, 0x05F9, 0x0867, 0x0CF6, 0x0EA5, 0x16C3, 0x01B0, 0x01B2, 0x01BC,
     0x0F2A, 0x3D2C, 0x2444, 0x3D36, 0x28EA, 0x26DA, 0x2714, 0x2674, 0x0F5C, 0x11AA, 0x272E},
    {"stg3", 0x0CB7, 0x0002, 0x05EF, 0x085D, 0x0CEC, 0x0E9B, 0x15F4, 0x01B0, 0x01B2, 0x01BC,
     0x0F12, 0x3CBE, 0x2444, 0x3CC8, 0x287C, 0x266C, 0x26A6, 0x2606, 0x0F44, 0x10EC, 0x2620},
    {"stg4", 0x0C7E, 0x000C, 0x05F9, 0x0867, 0x0CF6, 0x0EA5, 0x15C0, 0x019E, 0x01A0, 0x01AA,
     0x0F96, 0x3C3A, 0x2444, 0x3C44, 0x27F8, 0x25E8, 0x2622, 0x2582, 0x0FC8, 0x10B8, 0x2620},
};

const Places& places_of(const std::string& program) {
    for (const Places& p : kPlaces) {
        if (program == p.program) return p;
    }
    return kPlaces[0];
}

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Instances : public BonusTest {};

TEST_P(Instances, RecordHoldsTheProgramsPlaces) {
    const Places& p = places_of(GetParam());
    EXPECT_STREQ(k->program, p.program);
    EXPECT_EQ(k->seg, p.seg);
    EXPECT_EQ(k->run_off, p.run);
    EXPECT_EQ(k->select_off, p.select);
    EXPECT_EQ(k->read_off, p.read);
    EXPECT_EQ(k->message_off, p.message);
    EXPECT_EQ(k->roll_off, p.roll);
    EXPECT_EQ(k->world, p.world);
    EXPECT_EQ(k->opponent_hand, p.opponent);
    EXPECT_EQ(k->player_hand, p.opponent + 1);
    EXPECT_EQ(k->prize_left, p.prize_left);
    EXPECT_EQ(k->prize_code, p.prize_code);
    EXPECT_EQ(k->run_words, p.run_words);
    EXPECT_EQ(k->owned, p.owned);
    EXPECT_EQ(k->owned, p.frames - 0x0A);
    EXPECT_EQ(k->border_anim, p.border);
    EXPECT_EQ(k->frames, p.frames);
    EXPECT_EQ(k->block, p.block);
    EXPECT_EQ(k->record, p.record);
    EXPECT_EQ(k->input, p.input);
    EXPECT_EQ(k->last_scan, p.scan);
    EXPECT_EQ(k->roll_odds, p.odds_word);
    EXPECT_EQ(k->crt.seg, p.crt_seg);
    EXPECT_EQ(k->crt.rand, p.rand);
    EXPECT_EQ(k->song, k->phase - 1);
    // The overlay's words for the pass count, the InputWord and the scan
    // code; the pick's word for the page is bonus_run's first.
    EXPECT_EQ(k->rd_passes, p.run_words + 2 * bonus::kWBlock);
    EXPECT_EQ(k->sel_page, p.run_words);
}

TEST_P(Instances, EveryRowBoundToItsFamilyAndProgram) {
    const Places& p = places_of(GetParam());
    struct Row {
        uint16_t off;
        const char* family;
    };
    const Row rows[] = {
        {p.run, "run"}, {p.select, "select"}, {p.read, "read"}, {p.message, "message"}, {p.roll, "roll"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family);
        const RegRow* reg = find_row(p.program, p.seg, row.off);
        ASSERT_NE(reg, nullptr);
        char name[40];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", p.program, p.seg, row.off);
        EXPECT_STREQ(reg->name, name);
        EXPECT_EQ(reg->flags, 0u);
    }

    // Each copy works on its own program's places.
    set_border(0, 17);
    run(p.read);
    EXPECT_EQ(border(0), 18);

    set_left({0, 0, 0, 1, 0, 0, 0, 0, 0});
    set_scan(0x1C);
    run(p.select);
    EXPECT_EQ(r.AX, 3);
    EXPECT_EQ(owned(3), 1);

    set_dg8(p.opponent + 1, 0);
    set_input(0);
    run(p.message);
    EXPECT_EQ(r.AX, 1);

    wr16(dgroup, 0x42, 0);
    run(p.roll, {0});
    EXPECT_EQ(dg8(p.opponent), 1);

    music = false;
    ship().set(PlayerBlock::bonus_draws, 1);
    set_left(std::vector<uint8_t>(9, 1));
    EXPECT_TRUE(run(p.run));
    EXPECT_EQ(ret_offs(spy_chain), (std::vector<uint16_t>{static_cast<uint16_t>(p.run + 0x5E4)}));
    EXPECT_EQ(ship().get(PlayerBlock::bonus_draws), 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, Instances, testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bonustest
