// Every program's copies of the shot-module routines: registered under
// their names at their addresses, each bound to its program's copy record,
// and the copy records holding their programs' places and callees.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/programs.h"
#include "tests/game/enemy_shots/eshot_fixture.h"

namespace eshottest {
namespace {

enum Family { kToVelocity, kFromVector, kClear, kFind, kRemove, kFire, kAimed, kUpdate, kPattern };

struct Entry {
    const EshotCopy* copy;
    Family family;
    uint16_t seg, off;
};
const Entry kEntries[] = {
    {&kEshotStg1, kToVelocity, 0x058D, 0x26A3}, {&kEshotStg1, kFromVector, 0x058D, 0x2820},
    {&kEshotStg1, kClear, 0x058D, 0x000C},      {&kEshotStg1, kFind, 0x058D, 0x1F07},
    {&kEshotStg1, kRemove, 0x058D, 0x251B},     {&kEshotStg1, kFire, 0x058D, 0x2557},
    {&kEshotStg1, kAimed, 0x058D, 0x1E75},      {&kEshotStg1, kUpdate, 0x058D, 0x1F8E},
    {&kEshotStg2, kToVelocity, 0x05CA, 0x2A4A}, {&kEshotStg2, kFromVector, 0x05CA, 0x2BC7},
    {&kEshotStg2, kClear, 0x05CA, 0x0008},      {&kEshotStg2, kFind, 0x05CA, 0x22AE},
    {&kEshotStg2, kRemove, 0x05CA, 0x28C2},     {&kEshotStg2, kFire, 0x05CA, 0x28FE},
    {&kEshotStg2, kUpdate, 0x05CA, 0x2335},     {&kEshotStg2, kPattern, 0x05CA, 0x1F82},
    {&kEshotStg3, kToVelocity, 0x05B0, 0x2794}, {&kEshotStg3, kFromVector, 0x05B0, 0x2911},
    {&kEshotStg3, kClear, 0x05B0, 0x0008},      {&kEshotStg3, kFind, 0x05B0, 0x1FF8},
    {&kEshotStg3, kRemove, 0x05B0, 0x260C},     {&kEshotStg3, kFire, 0x05B0, 0x2648},
    {&kEshotStg3, kAimed, 0x05B0, 0x1F5B},      {&kEshotStg3, kUpdate, 0x05B0, 0x207F},
    {&kEshotStg4, kToVelocity, 0x0560, 0x26B3}, {&kEshotStg4, kFromVector, 0x0560, 0x2830},
    {&kEshotStg4, kClear, 0x0560, 0x0002},      {&kEshotStg4, kFind, 0x0560, 0x1F17},
    {&kEshotStg4, kRemove, 0x0560, 0x252B},     {&kEshotStg4, kFire, 0x0560, 0x2567},
    {&kEshotStg4, kAimed, 0x0560, 0x1E85},      {&kEshotStg4, kUpdate, 0x0560, 0x1F9E},
    {&kEshotStg5, kToVelocity, 0x05BB, 0x2513}, {&kEshotStg5, kFromVector, 0x05BB, 0x2690},
    {&kEshotStg5, kClear, 0x05BB, 0x000C},      {&kEshotStg5, kFind, 0x05BB, 0x1EA7},
    {&kEshotStg5, kFire, 0x05BB, 0x23C7},       {&kEshotStg5, kAimed, 0x05BB, 0x1E15},
    {&kEshotStg5, kUpdate, 0x05BB, 0x1F2E},
};

uint16_t entry_of(const EshotCopy& k, Family f) {
    switch (f) {
        case kToVelocity:
            return k.to_velocity_off;
        case kFromVector:
            return k.from_vector_off;
        case kClear:
            return k.clear_off;
        case kFind:
            return k.find_off;
        case kRemove:
            return k.remove_off;
        case kFire:
            return k.fire_off;
        case kAimed:
            return k.aimed_off;
        case kUpdate:
            return k.update_off;
        case kPattern:
            return k.pattern_off;
    }
    return 0;
}

TEST(EshotInstances, EveryCopyIsRegisteredUnderItsName) {
    EXPECT_EQ(sizeof kEntries / sizeof kEntries[0], 39u);
    for (const Entry& e : kEntries) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", e.copy->program, e.seg, e.off);
        SCOPED_TRACE(name);
        EXPECT_EQ(e.copy->seg, e.seg);
        EXPECT_EQ(entry_of(*e.copy, e.family), e.off);
        const ProgramRows* rows = program_rows(e.copy->program);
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
        EXPECT_EQ(found, 1);
    }
    // The families a program lacks.
    EXPECT_EQ(kEshotStg2.aimed_off, 0);
    EXPECT_EQ(kEshotStg5.remove_off, 0);
    for (const EshotCopy* k : {&kEshotStg1, &kEshotStg3, &kEshotStg4, &kEshotStg5}) EXPECT_EQ(k->pattern_off, 0);
}

// Each registered routine runs its own program's copy: the free-slot search
// of each program reads its own table through its own data-group word.
class Bound : public EshotTest {};
TEST_P(Bound, TheRegisteredSearchReadsItsOwnTable) {
    shot(7).set(ShotSlot::state, 0);
    for (uint16_t i = 8; i < kEnemyShots; ++i) shot(i).set(ShotSlot::state, 1);
    EXPECT_EQ(find_free(), 0x0807);
    wr16(dgroup, k->shots_word.off, 0x6000);  // another segment: all free there
    for (uint16_t i = 0; i < kEnemyShots; ++i) wr16(0x6000, shot(i).base(), 0);
    EXPECT_EQ(find_free(), 0x201F);
}
INSTANTIATE_TEST_SUITE_P(Stages, Bound, ::testing::ValuesIn(kCopies), copy_name);

struct Places {
    const EshotCopy* k;
    uint16_t world, size, shots_word, main_word, special_word, main_start, special_start;
    uint16_t ship_word, ship, enemies, shot_kind;
    uint16_t right, left, bottom, top, shot_frames, ship_frames;
    FarAddr abs, overlap, hit, destroy;
    int16_t strength;
    uint8_t frame;
};
const Places kPlaces[] = {
    {&kEshotStg1,      0x15B9,      19,
     0x0D8A,           0x0D8C,      0x0D8E,
     0x2694,           0x0392,      0x0DC2,
     0x284E,           0x0262,      0x07,
     0x0DBC,           0x0DC4,      0x0DC0,
     0x0DC6,           0x243A,      0x3C9A,
     {0x10B1, 0x2600}, {0, 0x1927}, {0x0A8A, 0x0587},
     {0x0A8A, 0x052D}, 1,           33},
    {&kEshotStg2,      0x16C3,      20,
     0x0DE2,           0x0DE4,      0x0DE6,
     0x271A,           0x03C2,      0x0E16,
     0x28EA,           0x0282,      0x08,
     0x0E10,           0x0E18,      0x0E14,
     0x0E1A,           0x244E,      0x3D36,
     {0x11AA, 0x270E}, {0, 0x1997}, {0x0B7F, 0x0508},
     {0x0B7F, 0x04AE}, 0,           0},
    {&kEshotStg3,      0x15F4,      20,
     0x0DCA,           0x0DCC,      0x0DCE,
     0x26AC,           0x03C2,      0x0E02,
     0x287C,           0x0282,      0x08,
     0x0DFC,           0x0E04,      0x0E00,
     0x0E06,           0x244E,      0x3CC8,
     {0x10EC, 0x2600}, {0, 0x17C6}, {0x0AC1, 0x0504},
     {0x0AC1, 0x04AA}, 2,           17},
    {&kEshotStg4,      0x15C0,      20,
     0x0E4C,           0x0E4E,      0x0E50,
     0x2628,           0x03C2,      0x0E84,
     0x27F8,           0x0282,      0x08,
     0x0E7E,           0x0E86,      0x0E82,
     0x0E88,           0x244E,      0x3C44,
     {0x10B8, 0x2600}, {0, 0x156C}, {0x0A88, 0x050E},
     {0x0A88, 0x04B4}, 1,           2},
    {&kEshotStg5,      0x13F3, 19,     0x0CA2, 0x0CA4, 0x0CA6, 0x15E8, 0x03A2, 0x0CDE,           0x17A2,
     0x0262,           0x08,   0x0CD8, 0x0CE0, 0x0CDC, 0x0CE2, 0x141B, 0x2BE3, {0x0F24, 0x2266}, {0, 0x1438},
     {0x098A, 0x050A}, {0, 0}, 1,      2},
};

bool same(FarAddr a, FarAddr b) { return a.seg == b.seg && a.off == b.off; }

TEST(EshotInstances, CopyRecordsHoldTheirProgramsPlaces) {
    for (const Places& p : kPlaces) {
        const EshotCopy& k = *p.k;
        SCOPED_TRACE(k.program);
        EXPECT_EQ(k.world, p.world);
        EXPECT_EQ(k.layout->size, p.size);
        EXPECT_EQ(k.shots_word.off, p.shots_word);
        EXPECT_EQ(k.main_word.off, p.main_word);
        EXPECT_EQ(k.special_word.off, p.special_word);
        EXPECT_EQ(k.main_start, p.main_start);
        EXPECT_EQ(k.special_start, p.special_start);
        EXPECT_EQ(k.ship.seg_word.off, p.ship_word);
        EXPECT_EQ(k.ship.off, p.ship);
        EXPECT_EQ(k.enemies, p.enemies);
        EXPECT_EQ(k.shot_kind.off, p.shot_kind);
        EXPECT_EQ(k.clip_right.seg_word.off, p.right);
        EXPECT_EQ(k.clip_left.seg_word.off, p.left);
        EXPECT_EQ(k.clip_bottom.seg_word.off, p.bottom);
        EXPECT_EQ(k.clip_top.seg_word.off, p.top);
        EXPECT_EQ(k.clip_right.off, 0x16);
        EXPECT_EQ(k.clip_left.off, 0x14);
        EXPECT_EQ(k.clip_bottom.off, 0x1A);
        EXPECT_EQ(k.clip_top.off, 0x18);
        EXPECT_EQ(k.shot_frames, p.shot_frames);
        EXPECT_EQ(k.ship_frames, p.ship_frames);
        EXPECT_TRUE(same(k.abs, p.abs));
        EXPECT_TRUE(same(k.overlap, p.overlap));
        EXPECT_TRUE(same(k.ply_hit, p.hit));
        EXPECT_TRUE(same(k.ply_destroy, p.destroy));
        EXPECT_EQ(k.aimed_strength, p.strength);
        EXPECT_EQ(k.aimed_frame, p.frame);
        EXPECT_EQ(k.strength, &k != &kEshotStg5);
    }
    EXPECT_EQ(kEshotStg1.update_loop, 0x2512);
    EXPECT_EQ(kEshotStg2.update_loop, 0x28B9);
    const uint16_t ret1[12] = {0x203C, 0x2078, 0x2205, 0x222C, 0x22CE, 0x2334,
                               0x233C, 0x2342, 0x23D6, 0x245F, 0x24CC, 0x24F3};
    const uint16_t ret2[12] = {0x23E3, 0x241F, 0x25AC, 0x25D3, 0x2675, 0x26DB,
                               0x26E3, 0x26E9, 0x277D, 0x2806, 0x2873, 0x289A};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(kEshotStg1.ret_update[i], ret1[i]);
        EXPECT_EQ(kEshotStg2.ret_update[i], ret2[i]);
    }
}

}  // namespace
}  // namespace eshottest
