// Every program's copies of the enemy routines: registered under their
// names at their addresses, and their copy records holding the places and
// callees of their programs. The behaviour tests call each copy through
// the dispatcher at the entry its record names, which ties every binding
// to its family and record.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/programs.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace enmtest {
namespace {

struct Entry {
    const char* program;
    uint16_t seg, off;
};
const Entry kEntries[] = {
    {"stg1", 0x0833, 0x0002}, {"stg1", 0x0833, 0x137F}, {"stg1", 0x0833, 0x1406}, {"stg1", 0x0833, 0x142D},
    {"stg1", 0x0833, 0x0C1C}, {"stg2", 0x08AA, 0x0008}, {"stg2", 0x08AA, 0x1B40}, {"stg2", 0x08AA, 0x1BC7},
    {"stg2", 0x08AA, 0x1BEE}, {"stg2", 0x08AA, 0x1247}, {"stg3", 0x0865, 0x0002}, {"stg3", 0x0865, 0x13F8},
    {"stg3", 0x0865, 0x147F}, {"stg3", 0x0865, 0x14A6}, {"stg3", 0x0865, 0x0CB8}, {"stg4", 0x0807, 0x0002},
    {"stg4", 0x0807, 0x15E8}, {"stg4", 0x0807, 0x166F}, {"stg4", 0x0807, 0x1696}, {"stg4", 0x0807, 0x0DC6},
    {"stg5", 0x0848, 0x0002}, {"stg5", 0x0848, 0x0994}, {"stg5", 0x0848, 0x06D0}, {"stg1", 0x0833, 0x0034},
    {"stg2", 0x08AA, 0x003A}, {"stg3", 0x0865, 0x0034}, {"stg4", 0x0807, 0x0034}, {"stg5", 0x0848, 0x0034},
};

TEST(EnemyInstances, EveryCopyIsRegisteredUnderItsName) {
    EXPECT_EQ(sizeof kEntries / sizeof kEntries[0], 28u);
    for (const Entry& e : kEntries) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", e.program, e.seg, e.off);
        const ProgramRows* rows = program_rows(e.program);
        ASSERT_NE(rows, nullptr);
        int found = 0;
        for (size_t i = 0; i < rows->count; ++i) {
            const RegRow& row = rows->rows[i];
            if (row.seg == e.seg && row.off == e.off) {
                ++found;
                EXPECT_STREQ(row.name, name);
                EXPECT_NE(row.routine, nullptr);
                EXPECT_EQ(row.flags, 0u);
            }
        }
        EXPECT_EQ(found, 1) << name;
    }
}

bool same(FarAddr a, FarAddr b) { return a.seg == b.seg && a.off == b.off; }

// The documented places of each stage.
struct Places {
    const enm::EnmCopy* k;
    uint16_t seg, world, table, size, table_word, types;
    uint16_t clear, find, remove, destroyed, spawn;
    uint16_t score_word, score, sfx_word;
    FarAddr item_drop, rand, from, to;
    uint16_t ship_word, ship_x, boss_word, boss_x, bottom_word;
};
const Places kPlaces[] = {
    {&kEnmStg1,        0x0833,           0x15B9,           0x0262, 19,     0x0DC8, 0x00C8, 0x0002,
     0x137F,           0x1406,           0x142D,           0x0C1C, 0x0DD6, 0x2659, 0x0DDA, {0x0A29, 0x0037},
     {0x10B1, 0x2620}, {0x058D, 0x2820}, {0x058D, 0x26A3}, 0x0DCC, 0x2862, 0x0DD8, 0x2677, 0},
    {&kEnmStg2,        0x08AA,           0x16C3,           0x0282, 20,     0x0E1C, 0x00D4, 0x0008,
     0x1B40,           0x1BC7,           0x1BEE,           0x1247, 0x0E30, 0x26DF, 0x0E32, {0x0B1E, 0x0035},
     {0x11AA, 0x272E}, {0x05CA, 0x2BC7}, {0x05CA, 0x2A4A}, 0x0E24, 0x28FE, 0x0E26, 0x26FE, 0x0E22},
    {&kEnmStg3,        0x0865,           0x15F4,           0x0282, 20,     0x0E08, 0x00D4, 0x0002,
     0x13F8,           0x147F,           0x14A6,           0x0CB8, 0x0E18, 0x2671, 0x0E1A, {0x0A60, 0x0031},
     {0x10EC, 0x2620}, {0x05B0, 0x2911}, {0x05B0, 0x2794}, 0x0E10, 0x2890, 0,      0,      0x0E0E},
    {&kEnmStg4,        0x0807,           0x15C0,           0x0282, 20,     0x0E8A, 0x00D4, 0x0002,
     0x15E8,           0x166F,           0x1696,           0x0DC6, 0x0E9C, 0x25ED, 0x0E9E, {0x0A27, 0x003B},
     {0x10B8, 0x2620}, {0x0560, 0x2830}, {0x0560, 0x26B3}, 0x0E92, 0x280C, 0,      0,      0x0E90},
    {&kEnmStg5, 0x0848, 0x13F3, 0x0262,           20,     0x0CE4,           0x00D2, 0x0002, 0x0994, 0, 0, 0x06D0, 0,
     0,         0,      {0, 0}, {0x0F24, 0x2286}, {0, 0}, {0x05BB, 0x2513}, 0,      0,      0,      0, 0},
};

TEST(EnemyInstances, CopyRecordsHoldTheirProgramsPlaces) {
    int stage = 0;
    for (const Places& p : kPlaces) {
        SCOPED_TRACE(testing::Message() << "stg" << ++stage);
        const enm::EnmCopy& k = *p.k;
        EXPECT_EQ(k.seg, p.seg);
        EXPECT_EQ(k.world, p.world);
        EXPECT_EQ(k.table, p.table);
        EXPECT_EQ(k.layout->size, p.size);
        EXPECT_EQ(k.table_word.off, p.table_word);
        EXPECT_EQ(k.types, p.types);
        EXPECT_EQ(k.clear_off, p.clear);
        EXPECT_EQ(k.find_off, p.find);
        EXPECT_EQ(k.remove_off, p.remove);
        EXPECT_EQ(k.destroyed_off, p.destroyed);
        EXPECT_EQ(k.spawn_off, p.spawn);
        EXPECT_EQ(k.score.seg_word.off, p.score_word);
        EXPECT_EQ(k.score.off, p.score);
        EXPECT_EQ(k.sfx.seg_word.off, p.sfx_word);
        if (p.sfx_word != 0) {
            EXPECT_EQ(k.sfx.off, 0x0051);
        }
        EXPECT_TRUE(same(k.item_drop, p.item_drop));
        EXPECT_TRUE(same(k.rand, p.rand));
        EXPECT_TRUE(same(k.dir_from_vector, p.from));
        EXPECT_TRUE(same(k.dir_to_velocity, p.to));
        EXPECT_EQ(k.ship_x.seg_word.off, p.ship_word);
        EXPECT_EQ(k.ship_y.seg_word.off, p.ship_word);
        EXPECT_EQ(k.ship_x.off, p.ship_x);
        if (p.ship_x != 0) {
            EXPECT_EQ(k.ship_y.off, p.ship_x + 2);
        }
        EXPECT_EQ(k.boss_x.seg_word.off, p.boss_word);
        EXPECT_EQ(k.boss_x.off, p.boss_x);
        if (p.boss_x != 0) {
            EXPECT_EQ(k.boss_y.off, p.boss_x + 2);
        }
        EXPECT_EQ(k.has_clip_bottom, p.bottom_word != 0);
        if (p.bottom_word != 0) {
            EXPECT_EQ(k.clip_bottom.seg_word.off, p.bottom_word);
            EXPECT_EQ(k.clip_bottom.off, 0x1A);
        }
    }
    EXPECT_EQ(kEnmSpawnStg5.base, &kEnmStg5);
    EXPECT_EQ(kEnmSpawnStg5.boss_x.seg_word.off, 0x0CE8);
    EXPECT_EQ(kEnmSpawnStg5.boss_x.off, 0x15CA);
    EXPECT_EQ(kEnmSpawnStg5.boss_y.seg_word.off, 0x0CE8);
    EXPECT_EQ(kEnmSpawnStg5.boss_y.off, 0x15CC);
}

TEST(EnemyInstances, StageDifferences) {
    EXPECT_EQ(kEnmStg1.layout, &EnemySlot::kStage1);
    EXPECT_EQ(kEnmStg5.layout, &EnemySlot::kStage5);
    EXPECT_EQ(kEnmStg3.wreck, enm::WreckFrame::kShotKindPlus);
    for (const enm::EnmCopy* k : {&kEnmStg1, &kEnmStg2, &kEnmStg4}) EXPECT_EQ(k->wreck, enm::WreckFrame::kTypeRow);
    EXPECT_EQ(kEnmStg3.drop_di, enm::DropDi::kCaller);
    for (const enm::EnmCopy* k : {&kEnmStg1, &kEnmStg2, &kEnmStg4}) EXPECT_EQ(k->drop_di, enm::DropDi::kWorld);
    EXPECT_EQ(kEnmStg1.spared.size(), 0u);
    EXPECT_EQ(kEnmStg3.spared.size(), 0u);
    ASSERT_EQ(kEnmStg2.spared.size(), 1u);
    EXPECT_EQ(kEnmStg2.spared[0], 9);
    ASSERT_EQ(kEnmStg4.spared.size(), 2u);
    EXPECT_EQ(kEnmStg4.spared[0], 4);
    EXPECT_EQ(kEnmStg4.spared[1], 5);
    EXPECT_EQ(kEnmStg1.last_case, 8);
    EXPECT_EQ(kEnmStg2.last_case, 9);
    EXPECT_EQ(kEnmStg3.last_case, 7);
    EXPECT_EQ(kEnmStg4.last_case, 9);
    EXPECT_EQ(kEnmStg2.frames, 0x244E);
    EXPECT_EQ(kEnmStg4.frames, 0x244E);
}

// The per-frame step's places and callees per stage.
struct UpdPlaces {
    const enm::UpdCopy* u;
    const enm::EnmCopy* k;
    uint16_t entry, frames_word, ship_frames, block_word, block, lives_word, lives;
    uint16_t left_word, right_word, top_word, bottom_word, land_word, wreck_word;
    FarAddr fire, aimed, col, hit;
    uint8_t shot_frame, flash;
};
const UpdPlaces kUpd[] = {
    {&kEnmUpdStg1,     &kEnmStg1,        0x0034,           0x0DCA, 0x3C9A, 0x0DCC, 0x284E, 0x0DD6,
     0x265D,           0x0DCE,           0x0DD0,           0x0DD2, 0x0DD4, 0,      0,      {0, 0},
     {0x058D, 0x1E75}, {0x0000, 0x1927}, {0x0A8A, 0x0587}, 0,      1},
    {&kEnmUpdStg2, &kEnmStg2,        0x003A,           0x0E20,           0x3D36,           0x0E24, 0x28EA,
     0x0E30,       0x26E3,           0x0E2A,           0x0E2C,           0x0E2E,           0x0E22, 0x0E22,
     0x0E1E,       {0x05CA, 0x28FE}, {0x05CA, 0x1F82}, {0x0000, 0x1997}, {0x0B7F, 0x0508}, 43,     1},
    {&kEnmUpdStg3, &kEnmStg3,        0x0034,           0x0E0C,           0x3CC8,           0x0E10, 0x287C,
     0x0E18,       0x2675,           0x0E12,           0x0E14,           0x0E16,           0x0E0E, 0x0E0E,
     0x0E0A,       {0x05B0, 0x2648}, {0x05B0, 0x1F5B}, {0x0000, 0x17C6}, {0x0AC1, 0x0504}, 17,     100},
    {&kEnmUpdStg4, &kEnmStg4,        0x0034,           0x0E8E,           0x3C44,           0x0E92, 0x27F8,
     0x0E9C,       0x25F1,           0x0E96,           0x0E98,           0x0E9A,           0x0E90, 0x0E90,
     0x0E8C,       {0x0560, 0x2567}, {0x0560, 0x1E85}, {0x0000, 0x156C}, {0x0A88, 0x050E}, 2,      1},
};

TEST(EnemyInstances, UpdateRecordsHoldTheirProgramsPlaces) {
    int n = 0;
    for (const UpdPlaces& p : kUpd) {
        SCOPED_TRACE(n++);
        const enm::UpdCopy& u = *p.u;
        EXPECT_EQ(u.base, p.k);
        EXPECT_EQ(u.entry, p.entry);
        EXPECT_EQ(u.frames_word.off, p.frames_word);
        EXPECT_EQ(u.ship_frames, p.ship_frames);
        EXPECT_EQ(u.block.seg_word.off, p.block_word);
        EXPECT_EQ(u.block.off, p.block);
        EXPECT_EQ(u.lives.seg_word.off, p.lives_word);
        EXPECT_EQ(u.lives.off, p.lives);
        EXPECT_EQ(u.clip_left.seg_word.off, p.left_word);
        EXPECT_EQ(u.clip_right.seg_word.off, p.right_word);
        EXPECT_EQ(u.clip_top.seg_word.off, p.top_word);
        EXPECT_EQ(u.clip_bottom.seg_word.off, p.bottom_word);
        EXPECT_EQ(u.clip_left.off, 0x14);
        EXPECT_EQ(u.clip_right.off, 0x16);
        EXPECT_EQ(u.clip_top.off, 0x18);
        EXPECT_EQ(u.clip_bottom.off, 0x1A);
        EXPECT_EQ(u.land_bottom.seg_word.off, p.land_word);
        EXPECT_EQ(u.wreck_at_clip_bottom, p.wreck_word != 0);
        EXPECT_EQ(u.wreck_bottom.seg_word.off, p.wreck_word);
        EXPECT_TRUE(same(u.eshot_fire, p.fire));
        EXPECT_TRUE(same(u.eshot_fire_aimed, p.aimed));
        EXPECT_TRUE(same(u.col_rects_overlap, p.col));
        EXPECT_TRUE(same(u.ply_hit, p.hit));
        EXPECT_EQ(u.hop_shot_frame, p.shot_frame);
        EXPECT_EQ(u.hull_flash, p.flash);
    }
    EXPECT_TRUE(kEnmUpdStg1.body_before_move);
    EXPECT_FALSE(kEnmUpdStg2.body_before_move);
    EXPECT_TRUE(kEnmUpdStg2.harmless_stays);
    EXPECT_EQ(kEnmUpdStg2.chain.boss.seg_word.off, 0x0E26);
    EXPECT_EQ(kEnmUpdStg2.chain.mode, 0x26F7);
    EXPECT_EQ(kEnmUpdStg2.chain.counter, 0x26FC);
    EXPECT_EQ(kEnmUpdStg2.chain.swing.seg_word.off, 0x0E28);
    EXPECT_EQ(kEnmUpdStg2.chain.swing.off, 0x00C8);
    EXPECT_EQ(kEnmUpdStg4.input.seg_word.off, 0x0E94);
    EXPECT_EQ(kEnmUpdStg4.input.off, 0x2622);

    const enm::Upd5Copy& u5 = kEnmUpdStg5;
    EXPECT_EQ(u5.base, &kEnmStg5);
    EXPECT_EQ(u5.entry, 0x0034);
    EXPECT_EQ(u5.boss.seg_word.off, 0x0CE8);
    EXPECT_EQ(u5.boss_pose, 0x15C3);
    EXPECT_EQ(u5.boss_vx, 0x15CE);
    EXPECT_EQ(u5.boss_vy, 0x15D0);
    EXPECT_EQ(u5.fire_signal.seg_word.off, 0x0CEA);
    EXPECT_EQ(u5.fire_signal.off, 0x00D0);
    EXPECT_EQ(u5.fan_dirs.seg_word.off, 0x0CEC);
    EXPECT_EQ(u5.fan_dirs.off, 0x00C8);
    EXPECT_EQ(u5.block.seg_word.off, 0x0CEE);
    EXPECT_EQ(u5.block.off, 0x17A2);
    EXPECT_EQ(u5.ship_frames, 0x2BE3);
    EXPECT_TRUE(same(u5.eshot_fire, FarAddr{0x05BB, 0x23C7}));
    EXPECT_TRUE(same(u5.col_rects_overlap, FarAddr{0x0000, 0x1438}));
    EXPECT_TRUE(same(u5.ply_hit, FarAddr{0x098A, 0x050A}));
}

}  // namespace
}  // namespace enmtest
