// Every stage program's copies of the stage routines: each registered under
// its name at its address, and bound to its own instance record, which shows
// in the address and return offset of the first call it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "dos/crt_shims.h"
#include "tests/game/stage_loop/stage_fixture.h"

namespace stgtest {
namespace {

struct Copy {
    const char* program;
    uint16_t seg, off;
    const char* family;
    FarAddr first;
    uint16_t ret;
};

std::string name_of(const Copy& c) {
    char t[40];
    std::snprintf(t, sizeof t, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return t;
}
std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c) << " " << c.family; }

const Copy kCopies[] = {
    {"stg1", 0x0000, 0x0203, "prg_main", {0x0000, 0x1EEF}, 0x0203},
    {"stg1", 0x0000, 0x030B, "stg_frame_loop", {0x0383, 0x0B15}, 0x030B},
    {"stg1", 0x0000, 0x17D8, "stg_setup", {0x0833, 0x0002}, 0x1839},
    {"stg1", 0x0000, 0x1E4C, "stg_sweep_step", {0x14CE, 0x003B}, 0x1E4C},

    {"stg2", 0x0000, 0x01D7, "prg_main", {0x0000, 0x1F59}, 0x01D7},
    {"stg2", 0x0000, 0x02D5, "stg_frame_loop", {0x03BF, 0x0BAA}, 0x02D5},
    {"stg2", 0x0000, 0x184A, "stg_setup", {0x0000, 0x1F59}, 0x1858},
    {"stg2", 0x0000, 0x1EB6, "stg_sweep_step", {0x15D8, 0x003B}, 0x1EB6},

    {"stg3", 0x0000, 0x01BF, "prg_main", {0x0000, 0x1D88}, 0x01BF},
    {"stg3", 0x0000, 0x02BD, "stg_frame_loop", {0x03AC, 0x0CD7}, 0x02BD},
    {"stg3", 0x0000, 0x167F, "stg_setup", {0x0000, 0x1D88}, 0x168D},
    {"stg3", 0x0000, 0x1CE5, "stg_sweep_step", {0x1509, 0x003B}, 0x1CE5},
    {"stg3", 0x0000, 0x1FE8, "stg_randomize_positions", {0x10EC, 0x2620}, 0x1FF6},

    {"stg4", 0x0000, 0x01BF, "prg_main", {0x0000, 0x1B2E}, 0x01BF},
    {"stg4", 0x0000, 0x02BD, "stg_frame_loop", {0x037D, 0x0E2C}, 0x0325},
    {"stg4", 0x0000, 0x142A, "stg_setup", {0x0000, 0x1B2E}, 0x1438},
    {"stg4", 0x0000, 0x1A8B, "stg_sweep_step", {0x14D5, 0x003B}, 0x1AB9},

    {"stg5", 0x0000, 0x01E1, "prg_main", {0x0000, 0x195D}, 0x0210},
    {"stg5", 0x0000, 0x02BF, "stg_frame_loop", {0x0360, 0x0C2B}, 0x0328},
    {"stg5", 0x0000, 0x1357, "stg_setup", {0x0000, 0x195D}, 0x1365},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public StageLoopTest, public ::testing::WithParamInterface<Copy> {};

TEST_P(Copies, RegisteredAndBoundToItsInstance) {
    const Copy& c = GetParam();
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->name), name_of(c));
    EXPECT_EQ(row->flags, 0u);

    spy(c.first, [](CpuRegs*) { crt_exit(99); });
    load_program(c.program);
    for (uint32_t off = 0; off < 0x2000; off += 2) poke16(r.DS, static_cast<uint16_t>(off), 0x3900);
    put_ds_str(0x0310, "k");
    const uint16_t argv[6] = {0x0310, r.DS, 0x0310, r.DS, 0, 0};
    for (uint16_t i = 0; i < 6; ++i) poke16(r.DS, static_cast<uint16_t>(0x0200 + 2 * i), argv[i]);

    const Outcome o = run(c.seg, c.off, {2, 0x0200, r.DS});
    ASSERT_EQ(o.status, 99);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].ret_off, c.ret);
    EXPECT_EQ(spies.calls[0].caller_cs, seg_rel(c.seg));
}

INSTANTIATE_TEST_SUITE_P(All, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param); });

using stg::kLoopStg1;
using stg::kLoopStg2;
using stg::kLoopStg3;
using stg::kLoopStg4;
using stg::LoopCopy;

// The frame loop's differences between the stages, as the copies were built.
struct LoopRow {
    const char* program;
    const LoopCopy* k;
    uint16_t phase, song, sweep_x, approach_x, playing, cue_state, cue_word, cue_timer, limits, fade_first;
    uint8_t spawn_after, cue_step, theme, approach_fade;
    bool midboss, continue_speed, continue_ply_init, pause_in_11, screen_clear_wait;
};
std::ostream& operator<<(std::ostream& os, const LoopRow& c) { return os << c.program; }

const LoopRow kLoopRows[] = {
    {"stg1", &kLoopStg1, 0x3C09, 0x3C08, 0x0432, 0x2902, 0x0E58, 0x0056, 0x0BF8, 0x3FD3, 0x0058,
     128,    6,          4,      5,      35,     true,   true,   false,  true,   true},
    {"stg2", &kLoopStg2, 0x3CA5, 0x3CA4, 0x046A, 0x299E, 0x0E90, 0x0062, 0x0C14, 0x406F, 0x0056,
     64,     8,          6,      6,      25,     true,   false,  true,   false,  false},
    {"stg3", &kLoopStg3, 0x3C37, 0x3C36, 0x046A, 0x2930, 0x0E90, 0x0062, 0x0C08, 0x4001, 0x0056,
     64,     8,          6,      7,      25,     true,   true,   true,   false,  false},
    {"stg4", &kLoopStg4, 0x3BB3, 0x3BB2, 0x046A, 0x28AC, 0x0E90, 0x0062, 0x0CAC, 0x3F7D, 0x0056,
     64,     8,          6,      8,      0,      false,  true,   true,   false,  false},
};

class LoopRows : public ::testing::TestWithParam<LoopRow> {};

TEST_P(LoopRows, CarryTheirStagesValues) {
    const LoopRow& c = GetParam();
    const LoopCopy& k = *c.k;
    EXPECT_EQ(k.phase.off, c.phase);
    EXPECT_EQ(k.song.off, c.song);
    EXPECT_EQ(k.sweep_x.off, c.sweep_x);
    EXPECT_EQ(k.approach_x.off, c.approach_x);
    EXPECT_EQ(k.playing.off, c.playing);
    EXPECT_EQ(k.cue_state, c.cue_state);
    EXPECT_EQ(k.cue_flag.seg, c.cue_word);
    EXPECT_EQ(k.cue_flag.off, 0);
    EXPECT_EQ(k.cue_timer.off, c.cue_timer);
    EXPECT_EQ(k.limits, c.limits);
    EXPECT_EQ(k.fade_first, c.fade_first);
    EXPECT_EQ(k.spawn_after, c.spawn_after);
    EXPECT_EQ(k.cue_step, c.cue_step);
    EXPECT_EQ(k.theme, c.theme);
    EXPECT_EQ(k.approach_fade_level, c.approach_fade);
    EXPECT_EQ(k.midboss, c.midboss);
    EXPECT_EQ(k.continue_speed, c.continue_speed);
    EXPECT_EQ(k.continue_ply_init, c.continue_ply_init);
    EXPECT_EQ(k.pause_in_11, c.pause_in_11);
    EXPECT_EQ(k.screen_clear_wait, c.screen_clear_wait);
    // The sprites of the second frame table: 19, 22 and 74.
    EXPECT_EQ(k.continue_sprite - k.approach_sprite, 3 * 11);
    EXPECT_EQ(k.clear_sprite - k.approach_sprite, 55 * 11);
}

INSTANTIATE_TEST_SUITE_P(Stages, LoopRows, ::testing::ValuesIn(kLoopRows));

}  // namespace
}  // namespace stgtest
