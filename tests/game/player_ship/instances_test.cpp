// Every program's copies of the ship and weapon routines: registered under
// their names at their addresses, and their copy records holding the
// places, callees and return offsets of their programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/programs.h"
#include "run/game_hooks.h"
#include "tests/game/player_ship/ship_fixture.h"

namespace shiptest {
namespace {

struct Entry {
    const char* program;
    uint16_t seg, off;
};
// The 55 entries: stg1 10, stg2 to stg5 11 each, sel 1.
const Entry kEntries[] = {
    {"stg1", 0x0A8A, 0x0008}, {"stg1", 0x0A8A, 0x00E4}, {"stg1", 0x0A8A, 0x0587}, {"stg1", 0x0A8A, 0x052D},
    {"stg1", 0x0A8A, 0x03ED}, {"stg1", 0x0A8A, 0x0619}, {"stg1", 0x058D, 0x0CAD}, {"stg1", 0x058D, 0x0D34},
    {"stg1", 0x058D, 0x0084}, {"stg1", 0x058D, 0x058F}, {"stg2", 0x0B7F, 0x0006}, {"stg2", 0x0B7F, 0x0878},
    {"stg2", 0x0B7F, 0x0065}, {"stg2", 0x0B7F, 0x0508}, {"stg2", 0x0B7F, 0x04AE}, {"stg2", 0x0B7F, 0x036E},
    {"stg2", 0x0B7F, 0x059A}, {"stg2", 0x05CA, 0x0CA9}, {"stg2", 0x05CA, 0x0D30}, {"stg2", 0x05CA, 0x0080},
    {"stg2", 0x05CA, 0x058B}, {"stg3", 0x0AC1, 0x0002}, {"stg3", 0x0AC1, 0x0874}, {"stg3", 0x0AC1, 0x0061},
    {"stg3", 0x0AC1, 0x0504}, {"stg3", 0x0AC1, 0x04AA}, {"stg3", 0x0AC1, 0x036A}, {"stg3", 0x0AC1, 0x0596},
    {"stg3", 0x05B0, 0x0CA9}, {"stg3", 0x05B0, 0x0D30}, {"stg3", 0x05B0, 0x0080}, {"stg3", 0x05B0, 0x058B},
    {"stg4", 0x0A88, 0x000C}, {"stg4", 0x0A88, 0x087E}, {"stg4", 0x0A88, 0x006B}, {"stg4", 0x0A88, 0x050E},
    {"stg4", 0x0A88, 0x04B4}, {"stg4", 0x0A88, 0x0374}, {"stg4", 0x0A88, 0x05A0}, {"stg4", 0x0560, 0x0CA3},
    {"stg4", 0x0560, 0x0D2A}, {"stg4", 0x0560, 0x007A}, {"stg4", 0x0560, 0x0585}, {"stg5", 0x098A, 0x0008},
    {"stg5", 0x098A, 0x087A}, {"stg5", 0x098A, 0x0067}, {"stg5", 0x098A, 0x050A}, {"stg5", 0x098A, 0x04B0},
    {"stg5", 0x098A, 0x0370}, {"stg5", 0x098A, 0x059C}, {"stg5", 0x05BB, 0x0C9F}, {"stg5", 0x05BB, 0x0D26},
    {"stg5", 0x05BB, 0x0084}, {"stg5", 0x05BB, 0x058F}, {"sel", 0x0000, 0x0D87},
};

TEST(ShipInstances, EveryCopyIsRegisteredUnderItsName) {
    EXPECT_EQ(sizeof kEntries / sizeof kEntries[0], 55u);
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

// The documented values for each stage.
struct Places {
    const PlyCopy* ply;
    const WpnCopy* wpn;
    uint16_t seg, world, block_word, shield;
    uint16_t reset, init, update, hit, destroy, lose, pad;
    uint16_t init_word, start_lives, full_shield;
    uint16_t frames_word, bottom_word, glide_word, input_word, left_word, right_word, top_word;
    uint16_t input, frames;
    uint16_t ret_lose, ret_main, ret_special, ret_hit, ret_vfx;
    FarAddr vfx, save, song, outp, inp;
    uint16_t ret_save, ret_song;
    uint16_t lose_full, lose_glide, lose_start, lose_phase, phase, lose_cont, cont, lose_song, song_at;
    uint16_t pad_input_word, pad_special, owned_base;
    // weapons
    uint16_t wseg, find_main, find_special, fire_main, fire_special, stride;
    uint16_t main_word, main_start, special_word, special_start, kind25_word, wblock_word;
    uint16_t sat_word, volley_word, sfx_word, sfx_off, target_word, targets;
    uint16_t ret_test, ret_shot, ret_spc[5];
};
const Places kPlaces[] = {
    {&kPlyStg1,
     &kWpnStg1,
     0x0A8A,
     0x15B9,
     0x0E08,
     0x284E,
     0,
     0x0008,
     0x00E4,
     0x0587,
     0x052D,
     0x03ED,
     0x0619,
     0x0E0A,
     0x265D,
     0x265E,
     0x0E0C,
     0x0E0E,
     0x0E10,
     0x0E12,
     0x0E14,
     0x0E16,
     0x0E18,
     0x268E,
     0x3C9A,
     0x019D,
     0x03C5,
     0x03E7,
     0x0606,
     0x057E,
     {0x0B55, 0x0094},
     {0x0000, 0x1F5F},
     {0x0209, 0x002A},
     {0x10B1, 0x2066},
     {0x10B1, 0x2058},
     0x0518,
     0x0527,
     0x0E1A,
     0x0E1C,
     0x0E1E,
     0x0E20,
     0x3C09,
     0x0E22,
     0x2656,
     0x0E24,
     0x3C08,
     0x0E26,
     0x2856,
     0x2841,
     0x058D,
     0x0CAD,
     0x0D34,
     0x0084,
     0x058F,
     19,
     0x0D8C,
     0x2694,
     0x0D9C,
     0x0392,
     0x0D98,
     0x0D90,
     0x0D92,
     0x0D96,
     0x0D94,
     0x0050,
     0x0D9A,
     0x0262,
     0x02E7,
     0x0347,
     {0x0794, 0x08E4, 0x09FD, 0x0B2F, 0x0B50}},
    {&kPlyStg2,        &kWpnStg2,        0x0B7F,           0x16C3,           0x0E60,
     0x28EA,           0x0006,           0x0878,           0x0065,           0x0508,
     0x04AE,           0x036E,           0x059A,           0x0E78,           0x26E3,
     0x26E4,           0x0E62,           0x0E64,           0x0E66,           0x0E68,
     0x0E6A,           0x0E6C,           0x0E6E,           0x2714,           0x3D36,
     0x011E,           0x0346,           0x0368,           0x0587,           0x04FF,
     {0x0C38, 0x0090}, {0x0000, 0x2089}, {0x0245, 0x0030}, {0x11AA, 0x2174}, {0x11AA, 0x2166},
     0x0499,           0x04A8,           0x0E70,           0x0E72,           0x0E74,
     0x0E76,           0x3CA5,           0x0E78,           0x26DC,           0x0E7A,
     0x3CA4,           0x0E7C,           0x28F2,           0x28DD,           0x05CA,
     0x0CA9,           0x0D30,           0x0080,           0x058B,           20,
     0x0DE4,           0x271A,           0x0DF4,           0x03C2,           0x0DF0,
     0x0DE8,           0x0DEA,           0x0DEE,           0x0DEC,           0x0050,
     0x0DF2,           0x0282,           0x02E3,           0x0343,           {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}},
    {&kPlyStg3,        &kWpnStg3,        0x0AC1,           0x15F4,           0x0E48,
     0x287C,           0x0002,           0x0874,           0x0061,           0x0504,
     0x04AA,           0x036A,           0x0596,           0x0E60,           0x2675,
     0x2676,           0x0E4A,           0x0E4C,           0x0E4E,           0x0E50,
     0x0E52,           0x0E54,           0x0E56,           0x26A6,           0x3CC8,
     0x011A,           0x0342,           0x0364,           0x0583,           0x04FB,
     {0x0B90, 0x0096}, {0x0000, 0x1EB8}, {0x0232, 0x002C}, {0x10EC, 0x2066}, {0x10EC, 0x2058},
     0x0495,           0x04A4,           0x0E58,           0x0E5A,           0x0E5C,
     0x0E5E,           0x3C37,           0x0E60,           0x266E,           0x0E62,
     0x3C36,           0x0E64,           0x2884,           0x286F,           0x05B0,
     0x0CA9,           0x0D30,           0x0080,           0x058B,           20,
     0x0DCC,           0x26AC,           0x0DDC,           0x03C2,           0x0DD8,
     0x0DD0,           0x0DD2,           0x0DD6,           0x0DD4,           0x0050,
     0x0DDA,           0x0282,           0x02E3,           0x0343,           {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}},
    {&kPlyStg4,        &kWpnStg4,        0x0A88,           0x15C0,           0x0ECC,
     0x27F8,           0x000C,           0x087E,           0x006B,           0x050E,
     0x04B4,           0x0374,           0x05A0,           0x0EE4,           0x25F1,
     0x25F2,           0x0ECE,           0x0ED0,           0x0ED2,           0x0ED4,
     0x0ED6,           0x0ED8,           0x0EDA,           0x2622,           0x3C44,
     0x0124,           0x034C,           0x036E,           0x058D,           0x0505,
     {0x0B58, 0x0090}, {0x0000, 0x1C5E}, {0x0202, 0x0038}, {0x10B8, 0x2066}, {0x10B8, 0x2058},
     0x049F,           0x04AE,           0x0EDC,           0x0EDE,           0x0EE0,
     0x0EE2,           0x3BB3,           0x0EE4,           0x25EA,           0x0EE6,
     0x3BB2,           0x0EE8,           0x2800,           0x27EB,           0x0560,
     0x0CA3,           0x0D2A,           0x007A,           0x0585,           20,
     0x0E4E,           0x2628,           0x0E5E,           0x03C2,           0x0E5A,
     0x0E52,           0x0E54,           0x0E58,           0x0E56,           0x0050,
     0x0E5C,           0x0282,           0x02DD,           0x033D,           {0x078A, 0x08DA, 0x09F3, 0x0B25, 0x0B46}},
    {&kPlyStg5,        &kWpnStg5,        0x098A,           0x13F3,           0x0D02,
     0x17A2,           0x0008,           0x087A,           0x0067,           0x050A,
     0x04B0,           0x0370,           0x059C,           0x0D1A,           0x15AF,
     0x15B0,           0x0D04,           0x0D06,           0x0D08,           0x0D0A,
     0x0D0C,           0x0D0E,           0x0D10,           0x15E2,           0x2BE3,
     0x0120,           0x0348,           0x036A,           0x0589,           0x0501,
     {0x0A5A, 0x008C}, {0x0000, 0x1A8D}, {0x01E5, 0x0038}, {0x0F24, 0x1FE2}, {0x0F24, 0x1FD4},
     0x049B,           0x04AA,           0x0D12,           0x0D14,           0x0D16,
     0x0D18,           0x2B5D,           0x0D1A,           0x15A8,           0x0D1C,
     0x2B5C,           0x0D1E,           0x17AA,           0x1795,           0x05BB,
     0x0C9F,           0x0D26,           0x0084,           0x058F,           19,
     0x0CA4,           0x15E8,           0x0CB4,           0x03A2,           0x0CB0,
     0x0CA8,           0x0CAA,           0x0CAE,           0x0CAC,           0x004E,
     0x0CB2,           0x15D2,           0x02E7,           0x0347,           {0x0786, 0x08D6, 0x09EF, 0x0B21, 0x0B42}},
};

bool same(FarAddr a, FarAddr b) { return a.seg == b.seg && a.off == b.off; }

TEST(ShipInstances, CopyRecordsHoldTheirProgramsPlaces) {
    int stage = 0;
    for (const Places& p : kPlaces) {
        SCOPED_TRACE(testing::Message() << "stg" << ++stage);
        const PlyCopy& k = *p.ply;
        EXPECT_EQ(k.seg, p.seg);
        EXPECT_EQ(k.world, p.world);
        EXPECT_EQ(k.block.seg_word.off, p.block_word);
        EXPECT_EQ(k.block.off, p.shield);
        EXPECT_EQ(k.reset_off, p.reset);
        EXPECT_EQ(k.init_sets_position, p.reset == 0);
        EXPECT_EQ(k.init_off, p.init);
        EXPECT_EQ(k.update_off, p.update);
        EXPECT_EQ(k.hit_off, p.hit);
        EXPECT_EQ(k.destroy_off, p.destroy);
        EXPECT_EQ(k.lose_off, p.lose);
        EXPECT_EQ(k.pad.entry, p.pad);
        EXPECT_EQ(k.init_start_lives.seg_word.off, p.init_word);
        EXPECT_EQ(k.init_full_shield.seg_word.off, p.init_word);
        EXPECT_EQ(k.init_start_lives.off, p.start_lives);
        EXPECT_EQ(k.init_full_shield.off, p.full_shield);
        EXPECT_EQ(k.frames.seg_word.off, p.frames_word);
        EXPECT_EQ(k.frames.off, p.frames);
        EXPECT_EQ(k.clip_bottom.seg_word.off, p.bottom_word);
        EXPECT_EQ(k.clip_bottom.off, 0x1A);
        EXPECT_EQ(k.update_glide.seg_word.off, p.glide_word);
        EXPECT_EQ(k.update_glide.off, 0x0001);
        EXPECT_EQ(k.update_input.seg_word.off, p.input_word);
        EXPECT_EQ(k.update_input.off, p.input);
        EXPECT_EQ(k.clip_left.seg_word.off, p.left_word);
        EXPECT_EQ(k.clip_right.seg_word.off, p.right_word);
        EXPECT_EQ(k.clip_top.seg_word.off, p.top_word);
        EXPECT_TRUE(same(k.lose_from_update.to, FarAddr{p.seg, p.lose}));
        EXPECT_EQ(k.lose_from_update.ret, p.ret_lose);
        EXPECT_TRUE(same(k.fire_main.to, FarAddr{p.wseg, p.fire_main}));
        EXPECT_EQ(k.fire_main.ret, p.ret_main);
        EXPECT_TRUE(same(k.fire_special.to, FarAddr{p.wseg, p.fire_special}));
        EXPECT_EQ(k.fire_special.ret, p.ret_special);
        EXPECT_EQ(k.hit_ret, p.ret_hit);
        EXPECT_TRUE(same(k.vfx_from_destroy.to, p.vfx));
        EXPECT_EQ(k.vfx_from_destroy.ret, p.ret_vfx);
        EXPECT_EQ(k.lose_full_shield.seg_word.off, p.lose_full);
        EXPECT_EQ(k.lose_full_shield.off, p.full_shield);
        EXPECT_EQ(k.lose_glide.seg_word.off, p.lose_glide);
        EXPECT_EQ(k.lose_start_lives.seg_word.off, p.lose_start);
        EXPECT_EQ(k.lose_start_lives.off, p.start_lives);
        EXPECT_EQ(k.phase.seg_word.off, p.lose_phase);
        EXPECT_EQ(k.phase.off, p.phase);
        EXPECT_EQ(k.continues.seg_word.off, p.lose_cont);
        EXPECT_EQ(k.continues.off, p.cont);
        EXPECT_EQ(k.song.seg_word.off, p.lose_song);
        EXPECT_EQ(k.song.off, p.song_at);
        EXPECT_TRUE(same(k.save_state.to, p.save));
        EXPECT_EQ(k.save_state.ret, p.ret_save);
        EXPECT_TRUE(same(k.start_song.to, p.song));
        EXPECT_EQ(k.start_song.ret, p.ret_song);
        EXPECT_EQ(k.pad.seg, p.seg);
        EXPECT_EQ(k.pad.input.seg_word.off, p.pad_input_word);
        EXPECT_EQ(k.pad.input.off, p.input);
        EXPECT_EQ(k.pad.special.seg_word.off, p.block_word);
        EXPECT_EQ(k.pad.special.off, p.pad_special);
        EXPECT_EQ(k.pad.owned_base, p.owned_base);
        EXPECT_EQ(k.pad.world, p.world);
        EXPECT_TRUE(same(k.pad.outp, p.outp));
        EXPECT_TRUE(same(k.pad.inp, p.inp));
        EXPECT_TRUE(same(k.pad.vfx_play, p.vfx));
        EXPECT_TRUE(k.pad.weapon_step);

        const WpnCopy& w = *p.wpn;
        EXPECT_EQ(w.seg, p.wseg);
        EXPECT_EQ(w.world, p.world);
        EXPECT_EQ(w.find_main_off, p.find_main);
        EXPECT_EQ(w.find_special_off, p.find_special);
        EXPECT_EQ(w.fire_main_off, p.fire_main);
        EXPECT_EQ(w.fire_special_off, p.fire_special);
        EXPECT_EQ(w.layout->size, p.stride);
        EXPECT_EQ(w.main.state_word.off, p.main_word);
        EXPECT_EQ(w.main.start, p.main_start);
        EXPECT_EQ(w.main.count, 15);
        EXPECT_EQ(w.special.state_word.off, p.special_word);
        EXPECT_EQ(w.special.start, p.special_start);
        EXPECT_EQ(w.special.count, 8);
        EXPECT_EQ(w.special_word_kind25.off, p.kind25_word);
        EXPECT_EQ(w.block.seg_word.off, p.wblock_word);
        EXPECT_EQ(w.block.off, p.shield);
        EXPECT_EQ(w.frames, p.frames);
        EXPECT_EQ(w.frames_word_option.off, p.sat_word);
        EXPECT_EQ(w.frames_word.off, p.volley_word);
        EXPECT_EQ(w.sfx_slot0.seg_word.off, p.sfx_word);
        EXPECT_EQ(w.sfx_slot0.off, p.sfx_off);
        EXPECT_EQ(w.target_word.off, p.target_word);
        EXPECT_EQ(w.targets, p.targets);
        EXPECT_EQ(w.target_boss, stage == 5);
        if (stage != 5) {
            EXPECT_EQ(w.target_stride, p.stride);
        }
        EXPECT_EQ(w.ret_main_test, p.ret_test);
        EXPECT_EQ(w.ret_main_shot, p.ret_shot);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(w.ret_special[i], p.ret_spc[i]) << i;
    }
    EXPECT_EQ(kPadSel.seg, 0x0000);
    EXPECT_EQ(kPadSel.entry, 0x0D87);
    EXPECT_EQ(kPadSel.input.seg_word.off, 0x0A7A);
    EXPECT_EQ(kPadSel.input.off, 0x10AE);
    EXPECT_TRUE(same(kPadSel.outp, FarAddr{0x0919, 0x20CE}));
    EXPECT_TRUE(same(kPadSel.inp, FarAddr{0x0919, 0x20C0}));
    EXPECT_FALSE(kPadSel.weapon_step);
}

// The runtime's shield hook table repeats where the block lies and where
// the hit and destruction routines start: it must agree with the ship.
TEST(ShipInstances, TheShieldHookTableAgreesWithTheShip) {
    const PlyCopy* copies[] = {&kPlyStg1, &kPlyStg2, &kPlyStg3, &kPlyStg4, &kPlyStg5};
    for (int i = 0; i < 5; ++i) {
        const ShieldHookRow& row = g_shield_vars[i];
        const PlayerBlockPlace& place = kPlayerBlockPlaces[i];
        const PlyCopy& k = *copies[i];
        SCOPED_TRACE(place.program);
        EXPECT_STREQ(row.program, place.program);
        EXPECT_EQ(row.ship_seg_word, place.ship_seg_word);
        EXPECT_EQ(row.shield_off, place.shield_off);
        EXPECT_EQ(k.block.seg_word.off, place.ship_seg_word);
        EXPECT_EQ(k.block.off, place.shield_off);
        EXPECT_EQ(k.world, place.world);
        EXPECT_EQ(row.hit_seg, k.seg);
        EXPECT_EQ(row.hit_off, k.hit_off);
        EXPECT_EQ(row.kill_seg, k.seg);
        EXPECT_EQ(row.kill_off, k.destroy_off);
    }
    EXPECT_EQ(kShipStateAt, PlayerBlock::ship_state.off);
    EXPECT_EQ(kShipNormalState, kShipUnderControl);
    EXPECT_EQ(g_shield_vars[5].program, nullptr);
}

}  // namespace
}  // namespace shiptest
