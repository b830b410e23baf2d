// The backgrounds' and the sine's copies: each registered under its name at
// its address, and their records holding the places and callees of their
// programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "game/stage_background/stage_background.h"

namespace {

struct Entry {
    const char* program;
    uint16_t seg, off;
    Routine routine;
};

const Entry kEntries[] = {
    {"stg1", 0x0383, 0x003C, f_stg1_0383_003C},     {"stg2", 0x03BF, 0x0047, f_stg2_03BF_0047},
    {"stg3", 0x03AC, 0x0043, f_stg3_03AC_0043},     {"stg4", 0x037D, 0x003F, f_stg4_037D_003F},
    {"stg4", 0x0C7E, 0x0F74, f_stg4_0C7E_0F74},     {"stg5", 0x0360, 0x003F, f_stg5_0360_003F},
    {"stg5", 0x0BE1, 0x000A, f_stg5_0BE1_000A},     {"epilog", 0x0359, 0x080A, f_epilog_0359_080A},
    {"epilog", 0x075F, 0x0004, f_epilog_075F_0004},
};

TEST(Instances, RegisteredUnderTheirNames) {
    for (const Entry& e : kEntries) {
        char name[40];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", e.program, e.seg, e.off);
        const ProgramRows* rows = program_rows(e.program);
        ASSERT_NE(rows, nullptr);
        const RegRow* found = nullptr;
        for (size_t i = 0; i < rows->count; ++i) {
            if (rows->rows[i].seg == e.seg && rows->rows[i].off == e.off) found = &rows->rows[i];
        }
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(std::string(found->name), name);
        EXPECT_EQ(found->routine, e.routine) << name;
        EXPECT_EQ(found->flags, 0u) << name;
    }
}

struct ScreenRow {
    const char* program;
    BgScreen have;
    BgScreen want;
};

TEST(Instances, ScreenModulesAndEntries) {
    const ScreenRow rows[] = {
        {"stg1", kBgStage1.screen, {0x0383, 0x003C, 0x0986, 0x0969, 0x09C3}},
        {"stg2", kBgStage2.screen, {0x03BF, 0x0047, 0x0A1B, 0x09FE, 0x0A58}},
        {"stg3", kBgStage3.screen, {0x03AC, 0x0043, 0x0B1A, 0x0AFD, 0x0B57}},
        {"stg4", kBgStage4.screen, {0x037D, 0x003F, 0x0C9D, 0x0C80, 0x0CDA}},
        {"stg5", kBgStage5.screen, {0x0360, 0x003F, 0, 0, 0x0AAB}},
        {"epilog", kBgEnding.screen, {0x0359, 0x080A, 0, 0, 0x0717}},
    };
    for (const ScreenRow& r : rows) {
        EXPECT_EQ(r.have.seg, r.want.seg) << r.program;
        EXPECT_EQ(r.have.entry, r.want.entry) << r.program;
        EXPECT_EQ(r.have.map_mask, r.want.map_mask) << r.program;
        EXPECT_EQ(r.have.write_mode, r.want.write_mode) << r.program;
        EXPECT_EQ(r.have.copy_rect, r.want.copy_rect) << r.program;
    }
}

template <class T>
void expect_var(FarVarOf<T> v, uint16_t word, uint16_t off, const char* what) {
    EXPECT_EQ(v.seg_word.off, word) << what;
    EXPECT_EQ(v.off, off) << what;
}

TEST(Instances, VariablesAndCallees) {
    expect_var(kBgStage1.scroll_pos, 0x0D00, 0x0044, "stg1 scroll");
    expect_var(kBgStage2.scroll_pos, 0x0D46, 0x0044, "stg2 scroll");
    expect_var(kBgStage3.scroll_pos, 0x0D44, 0x0044, "stg3 scroll");
    expect_var(kBgStage3.shake_rows, 0x0D42, 0x268E, "stg3 shake");
    expect_var(kBgStage4.scroll_pos, 0x0DCA, 0x0044, "stg4 scroll");
    expect_var(kBgStage4.spawn_column, 0x0DCE, 0x0042, "stg4 spawn column");
    expect_var(kBgStage4.frame_counter, 0x0DCC, 0x2809, "stg4 frame counter");
    EXPECT_EQ(kBgStage4.fmemset.seg, 0x10B8);
    EXPECT_EQ(kBgStage4.fmemset.off, 0x3324);
    EXPECT_EQ(kBgStage4.dir_to_velocity.seg, 0x0560);
    EXPECT_EQ(kBgStage4.dir_to_velocity.off, 0x26B3);
    expect_var(kBgStage5.wave_phase, 0x0C06, 0x0054, "stg5 wave phase");
    expect_var(kBgStage5.scroll_pos, 0x0C08, 0x0055, "stg5 scroll");
    EXPECT_EQ(kBgStage5.sin_scaled.seg, 0x0BE1);
    EXPECT_EQ(kBgStage5.sin_scaled.off, 0x000A);
    EXPECT_EQ(kBgEnding.fill_page, 0x0525);
    expect_var(kBgEnding.wave_phase, 0x1884, 0x0044, "epilog wave phase");
    EXPECT_EQ(kBgEnding.sin_scaled.seg, 0x075F);
    EXPECT_EQ(kBgEnding.sin_scaled.off, 0x0004);
}

TEST(Instances, SineTables) {
    struct Row {
        const char* program;
        const SinCopy& copy;
        uint16_t table;
        bool in_place;
    };
    for (const Row& r : {Row{"stg5", kSinStg5, 0x0190, false}, Row{"epilog", kSinEpilog, 0x0DBE, true},
                         Row{"stg4", kSinStg4, 0x01BC, false}}) {
        EXPECT_EQ(r.copy.table, r.table) << r.program;
        EXPECT_EQ(r.copy.folds_in_place, r.in_place) << r.program;
    }
}

}  // namespace
