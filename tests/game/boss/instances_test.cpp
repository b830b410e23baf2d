// Every copy of the boss and item modules: registered at its address under
// its name, and bound to an instance record that names the same address.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "game/boss/blast.h"
#include "game/boss/stage_boss.h"
#include "game/boss/wreck_instances.h"
#include "game/items/instances.h"

namespace {

using namespace boss;
using namespace items;

struct Row {
    const char* program;
    uint16_t seg, off;          // as the registration lists it
    uint16_t rec_seg, rec_off;  // as the instance record names it
};
std::string name_of(const Row& r) {
    char t[40];
    std::snprintf(t, sizeof t, "f_%s_%04X_%04X", r.program, r.seg, r.off);
    return t;
}
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << name_of(r); }

#define ROW(p, s, o, k, e) \
    { p, s, o, (k).seg, (k).e }
const Row kRows[] = {
    // Collision test.
    ROW("stg1", 0x0000, 0x1927, kCollideStg1, entry),
    ROW("stg2", 0x0000, 0x1997, kCollideStg2, entry),
    ROW("stg3", 0x0000, 0x17C6, kCollideStg3, entry),
    ROW("stg4", 0x0000, 0x156C, kCollideStg4, entry),
    ROW("stg5", 0x0000, 0x1438, kCollideStg5, entry),
    // Frame links.
    ROW("stg1", 0x0000, 0x0000, kLinksStg1, setup),
    ROW("stg1", 0x0000, 0x0166, kLinksStg1, still),
    ROW("stg1", 0x0000, 0x01A6, kLinksStg1, loop),
    ROW("stg2", 0x0000, 0x0000, kLinksStg2, setup),
    ROW("stg2", 0x0000, 0x013A, kLinksStg2, still),
    ROW("stg2", 0x0000, 0x017A, kLinksStg2, loop),
    ROW("stg3", 0x0000, 0x0000, kLinksStg3, setup),
    ROW("stg3", 0x0000, 0x0122, kLinksStg3, still),
    ROW("stg3", 0x0000, 0x0162, kLinksStg3, loop),
    ROW("stg4", 0x0000, 0x0000, kLinksStg4, setup),
    ROW("stg4", 0x0000, 0x0122, kLinksStg4, still),
    ROW("stg4", 0x0000, 0x0162, kLinksStg4, loop),
    ROW("stg5", 0x0000, 0x0000, kLinksStg5, setup),
    ROW("stg5", 0x0000, 0x0144, kLinksStg5, still),
    ROW("stg5", 0x0000, 0x0184, kLinksStg5, loop),
    {"stg4", 0x0000, 0x1D8E, 0x0000, 0x1D8E},
    {"stg5", 0x0000, 0x1BBD, 0x0000, 0x1BBD},
    {"stg2", 0x0009, 0x0001, 0x0009, 0x0001},
    {"stg2", 0x0009, 0x0003, 0x0009, 0x0003},
    // Items.
    ROW("stg1", 0x0A29, 0x0006, kItemsStg1, clear_all),
    ROW("stg1", 0x0A29, 0x01DB, kItemsStg1, find_free),
    ROW("stg1", 0x0A29, 0x0037, kItemsStg1, drop),
    ROW("stg1", 0x0A29, 0x0221, kItemsStg1, update),
    ROW("stg2", 0x0B1E, 0x0004, kItemsStg2, clear_all),
    ROW("stg2", 0x0B1E, 0x01D9, kItemsStg2, find_free),
    ROW("stg2", 0x0B1E, 0x0035, kItemsStg2, drop),
    ROW("stg2", 0x0B1E, 0x021F, kItemsStg2, update),
    ROW("stg3", 0x0A60, 0x0000, kItemsStg3, clear_all),
    ROW("stg3", 0x0A60, 0x01D5, kItemsStg3, find_free),
    ROW("stg3", 0x0A60, 0x0031, kItemsStg3, drop),
    ROW("stg3", 0x0A60, 0x021B, kItemsStg3, update),
    ROW("stg4", 0x0A27, 0x000A, kItemsStg4, clear_all),
    ROW("stg4", 0x0A27, 0x01DF, kItemsStg4, find_free),
    ROW("stg4", 0x0A27, 0x003B, kItemsStg4, drop),
    ROW("stg4", 0x0A27, 0x0225, kItemsStg4, update),
    ROW("stg5", 0x0B80, 0x0008, kItemsStg5, clear_all),
    ROW("stg5", 0x0B80, 0x01DD, kItemsStg5, find_free),
    ROW("stg5", 0x0B80, 0x0039, kItemsStg5, drop),
    ROW("stg5", 0x0B80, 0x0223, kItemsStg5, update),
    // Blasts.
    ROW("stg1", 0x047E, 0x0F0B, kBlastStg1, clear_all),
    ROW("stg1", 0x047E, 0x0F3D, kBlastStg1, find_free),
    ROW("stg1", 0x047E, 0x0F7E, kBlastStg1, spawn),
    ROW("stg1", 0x047E, 0x0E4C, kBlastStg1, update),
    ROW("stg2", 0x04C4, 0x0E8D, kBlastStg2, clear_all),
    ROW("stg2", 0x04C4, 0x0EBF, kBlastStg2, find_free),
    ROW("stg2", 0x04C4, 0x0F00, kBlastStg2, spawn),
    ROW("stg2", 0x04C4, 0x0DCE, kBlastStg2, update),
    ROW("stg3", 0x04C3, 0x0CF2, kBlastStg3, clear_all),
    ROW("stg3", 0x04C3, 0x0D24, kBlastStg3, find_free),
    ROW("stg3", 0x04C3, 0x0D65, kBlastStg3, spawn),
    ROW("stg3", 0x04C3, 0x0C33, kBlastStg3, update),
    ROW("stg4", 0x04AA, 0x09A7, kBlastStg4, clear_all),
    ROW("stg4", 0x04AA, 0x09D9, kBlastStg4, find_free),
    ROW("stg4", 0x04AA, 0x0A1A, kBlastStg4, spawn),
    ROW("stg4", 0x04AA, 0x08E8, kBlastStg4, update),
    ROW("stg5", 0x0471, 0x1250, kBlastStg5, clear_all),
    ROW("stg5", 0x0471, 0x1282, kBlastStg5, find_free),
    ROW("stg5", 0x0471, 0x12C3, kBlastStg5, spawn),
    ROW("stg5", 0x0471, 0x1191, kBlastStg5, update),
    // Hits and destruction.
    ROW("stg1", 0x047E, 0x103B, kWreckStg1, take_hit),
    ROW("stg1", 0x047E, 0x09FB, kWreckStg1, destroy),
    ROW("stg2", 0x04C4, 0x0FBD, kWreckStg2, take_hit),
    ROW("stg2", 0x04C4, 0x09DB, kWreckStg2, destroy),
    ROW("stg3", 0x04C3, 0x0E22, kWreckStg3, take_hit),
    ROW("stg3", 0x04C3, 0x085D, kWreckStg3, destroy),
    ROW("stg4", 0x04AA, 0x0AD7, kWreckStg4, take_hit),
    ROW("stg4", 0x04AA, 0x0551, kWreckStg4, destroy),
    ROW("stg5", 0x0471, 0x1380, kWreckStg5, take_hit),
    ROW("stg5", 0x0471, 0x0DDA, kWreckStg5, destroy),
    // Phase starts and updates.
    ROW("stg1", 0x047E, 0x000A, kStage1Boss, begin),
    ROW("stg1", 0x047E, 0x0104, kStage1Boss, update),
    ROW("stg2", 0x04C4, 0x0000, kStage2Boss, begin),
    ROW("stg2", 0x04C4, 0x0184, kStage2Boss, update),
    ROW("stg3", 0x04C3, 0x000C, kStage3Boss, begin),
    ROW("stg3", 0x04C3, 0x015E, kStage3Boss, update),
    ROW("stg4", 0x04AA, 0x0002, kStage4Boss, begin),
    ROW("stg4", 0x04AA, 0x009D, kStage4Boss, update),
    ROW("stg5", 0x0471, 0x0002, kStage5Begin, begin),
    ROW("stg5", 0x0471, 0x01C1, kStage5Boss, update),
};
#undef ROW

class Rows : public ::testing::TestWithParam<Row> {};

TEST_P(Rows, RegisteredAtItsAddressAndNamedByItsRecord) {
    const Row& k = GetParam();
    const ProgramRows* rows = program_rows(k.program);
    ASSERT_NE(rows, nullptr);
    const RegRow* row = nullptr;
    for (size_t i = 0; i < rows->count; ++i) {
        if (rows->rows[i].seg == k.seg && rows->rows[i].off == k.off) row = &rows->rows[i];
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(k));
    EXPECT_EQ(row->flags, 0u);
    EXPECT_EQ(k.rec_seg, k.seg);
    EXPECT_EQ(k.rec_off, k.off);
}
INSTANTIATE_TEST_SUITE_P(All, Rows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return name_of(info.param).substr(2); });

TEST(Rows, EightyFourCopies) {
    int per[6] = {};
    for (const Row& r : kRows) ++per[r.program[3] - '0'];
    EXPECT_EQ(per[1], 16);
    EXPECT_EQ(per[2], 18);
    EXPECT_EQ(per[3], 16);
    EXPECT_EQ(per[4], 17);
    EXPECT_EQ(per[5], 17);
}

// The values that differ between the copies, as each program was built.
TEST(Records, CopyDifferences) {
    EXPECT_TRUE(kCollideStg1.inner_a);
    EXPECT_FALSE(kCollideStg2.inner_a);
    EXPECT_FALSE(kCollideStg3.inner_a);
    EXPECT_FALSE(kCollideStg4.inner_a);
    EXPECT_TRUE(kCollideStg5.inner_a);
    EXPECT_EQ(kBlastStg1.layout->size, 19);
    EXPECT_EQ(kBlastStg2.layout->size, 20);
    EXPECT_EQ(kBlastStg4.layout->size, 20);
    EXPECT_EQ(kBlastStg5.layout->size, 19);
    EXPECT_EQ(kWreckStg1.boss.hp, 0x266C);
    EXPECT_EQ(kWreckStg1.boss.x, 0x2677);
    EXPECT_EQ(kWreckStg2.boss.mode, 0x26F7);
    EXPECT_EQ(kWreckStg3.boss.vy, 0x2696);
    EXPECT_EQ(kWreckStg4.boss.pose, 0x2606);
    EXPECT_EQ(kWreckStg5.boss.hp, 0x15D2);
    EXPECT_EQ(kWreckStg5.boss.base_y, 0x15C1);
    EXPECT_EQ(kStage2Boss.mode2_frames, 0x26FC);
    EXPECT_EQ(kStage3Boss.bg_shake, 0x268E);
    EXPECT_EQ(kStage4Boss.aim_dir, 0x260A);
}

}  // namespace
