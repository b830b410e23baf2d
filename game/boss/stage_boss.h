// The stage bosses' phase starts and per-frame updates.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/boss/wreck.h"

namespace boss {

// The callees of a stage's boss update.
struct BossCallees {
    FarAddr rand, dir_from_vector, dir_to_velocity, eshot_fire, collide, ply_hit, take_hit, destroy, pal_set;
};

// The contact of the boss with the ship: the ship record and the two frame
// tables, and the return offsets of the hit calls.
struct ContactCopy {
    DataGroup::u16 ship_word;
    uint16_t ship;          // world offset of the PlayerBlock
    uint16_t ship_frames;   // world offset of the ship's frame table
    uint16_t ret_guarded, ret_hit, ret_unguarded;  // take_hit after a guarded contact, ply_hit, take_hit after it
    uint16_t ret_collide;
    uint16_t pixel_test;    // 1: the boss's pixels decide
};

// Words that differ between the two forms of the stage 1 boss.
struct Stage1FormWords {
    FarVar phase, entry_done, ship_y, clip_left, clip_right;
};
struct Stage1BossCopy {
    uint16_t seg, begin, update, world;
    BossPlace boss;
    DataGroup::u16 block;
    Stage1FormWords forms[2];
    FarVar entry_done, wave_column;  // entry_done: as the update reaches it
    DataGroup::u16 widths;
    uint16_t frames;
    BossCallees calls;
    ContactCopy contact;
    uint16_t ret;
};
void boss_begin_phase_stage1(CpuRegs* r, const Stage1BossCopy& k);
void boss_update_stage1(CpuRegs* r, const Stage1BossCopy& k);

struct Stage2BossCopy {
    uint16_t seg, begin, update, world;
    BossPlace boss;
    uint16_t sweep, rested, speed_step, mode2_frames;  // world offsets
    DataGroup::u16 block;
    FarVar phase[2], entry_done[2], clip_begin[2];  // forms 0 and 1
    FarVar clip, wave_column;                       // clip: as the update reaches it
    uint16_t sweep_speeds;                          // DGROUP offset of the 11 speeds
    DataGroup::u16 widths;
    uint16_t frames;
    FarAddr enm_spawn;
    BossCallees calls;
    ContactCopy contact;
    uint16_t ret;
};
void boss_begin_phase_stage2(CpuRegs* r, const Stage2BossCopy& k);
void boss_update_stage2(CpuRegs* r, const Stage2BossCopy& k);

struct Stage3BossCopy {
    uint16_t seg, begin, update, world;
    BossPlace boss;
    uint16_t bg_shake, heading, speed;  // world offsets
    DataGroup::u16 block;
    FarVar phase_mid, phase_stage, entry_done_mid, entry_done_stage, clip, wave_column;
    DataGroup::u16 widths;
    uint16_t frames;
    FarVar palette;  // far pointer to the stage's palette buffer
    BossCallees calls;
    ContactCopy contact;
    uint16_t ret;  // return offset of the other calls
};
void boss_begin_phase_stage3(CpuRegs* r, const Stage3BossCopy& k);
void boss_update_stage3(CpuRegs* r, const Stage3BossCopy& k);

struct Stage4BossCopy {
    uint16_t seg, begin, update, world;
    BossPlace boss;
    uint16_t aux, aim_dir;  // world offsets
    DataGroup::u16 block;
    FarVar phase, vulnerable, clip, progress;
    DataGroup::u16 widths;
    uint16_t frames;
    BossCallees calls;
    ContactCopy contact;
    uint16_t ret_destroy, ret;
};
void boss_begin_phase_stage4(CpuRegs* r, const Stage4BossCopy& k);
void boss_update_stage4(CpuRegs* r, const Stage4BossCopy& k);

struct Stage5BeginCopy {
    uint16_t seg, begin, world;
    BossPlace boss;
    uint16_t dir;  // world offset
    DataGroup::u16 hp_word, block;
    FarVar phase[3], vulnerable[3];
    FarVar width18;  // the width of frame 18 of the first frame table
    FarVar progress;
};
void boss_begin_phase_stage5(CpuRegs* r, const Stage5BeginCopy& k);

struct Stage5BossCopy {
    uint16_t seg, update, world;
    BossPlace boss;
    uint16_t dir;  // world offset
    DataGroup::u16 hp_word, block, widths;
    FarVar clip_right, ship_y, clip_left, vulnerable_form0, ship_aim, vulnerable_form2, sfx5, shape_block;
    DataGroup::u16 ship_word;  // contact: the PlayerBlock
    FarVar vulnerable;         // contact
    DataGroup::u16 plain_block;  // contact without the barrier: the boss's position and pose
    uint16_t ship, frames1, frames2;
    uint16_t volley_dirs, pose_offset;  // DGROUP offsets
    BossCallees calls;
    FarAddr eshot_find_free, enm_clear_all, enm_spawn;
    uint16_t ret;
};
void boss_update_stage5(CpuRegs* r, const Stage5BossCopy& k);

inline constexpr FarVar fv(uint16_t word, uint16_t off) { return FarVar{{word}, off}; }

inline constexpr Stage1BossCopy kStage1Boss{
    0x047E, 0x000A, 0x0104, 0x15B9, boss_place(0x266C, BossBlock::kStage1), {0x0D5A},
    {{fv(0x0D62, 0x3C09), fv(0x0D64, 0x28A6), fv(0x0D6C, 0x2864), fv(0x0D6E, 0x14), fv(0x0D6A, 0x16)},
     {fv(0x0D5C, 0x3C09), fv(0x0D5E, 0x28A6), fv(0x0D72, 0x2864), fv(0x0D74, 0x14), fv(0x0D70, 0x16)}},
    fv(0x0D76, 0x28A6), fv(0x0D66, 0x0042), {0x0D60}, 0x243A,
    {{0x10B1, 0x2620}, {0, 0}, {0, 0}, {0x058D, 0x2557}, {0x0000, 0x1927}, {0x0A8A, 0x0587},
     {0x047E, 0x103B}, {0x047E, 0x09FB}, {0, 0}},
    {{0x0D78}, 0x284E, 0x3C9A, 0x0104, 0x0104, 0x0104, 0x0104, 1},
    0x0104};

inline constexpr Stage2BossCopy kStage2Boss{
    0x04C4, 0x0000, 0x0184, 0x16C3, boss_place(0x26F2, BossBlock::kStage2to4),
    0x26F2 + BossBlock::sweep.off, 0x26F2 + BossBlock::rested.off, 0x26F2 + BossBlock::speed_step.off,
    0x26F2 + BossBlock::mode2_frames.off,
    {0x0DB4}, {fv(0x0DBC, 0x3CA5), fv(0x0DB6, 0x3CA5)}, {fv(0x0DBE, 0x2942), fv(0x0DB8, 0x2942)},
    {fv(0x0DC0, 0x1A), fv(0x0DBA, 0x1A)}, fv(0x0DC8, 0x1A), fv(0x0DC2, 0x0042), 0x00C8, {0x0DC4}, 0x244E,
    {0x08AA, 0x1247},
    {{0x11AA, 0x272E}, {0, 0}, {0, 0}, {0x05CA, 0x28FE}, {0x0000, 0x1997}, {0x0B7F, 0x0508},
     {0x04C4, 0x0FBD}, {0x04C4, 0x09DB}, {0, 0}},
    {{0x0DCA}, 0x28EA, 0x3D36, 0x0184, 0x0184, 0x0184, 0x0184, 0},
    0x0184};

inline constexpr Stage3BossCopy kStage3Boss{
    0x04C3, 0x000C, 0x015E, 0x15F4, boss_place(0x2684, BossBlock::kStage2to4),
    0x2684 + BossBlock::bg_shake.off, 0x2684 + BossBlock::heading.off, 0x2684 + BossBlock::speed.off,
    {0x0D9E}, fv(0x0DA4, 0x3C37), fv(0x0DA0, 0x3C37), fv(0x0DA6, 0x28D4), fv(0x0DA2, 0x28D4), fv(0x0DA8, 0x1A),
    fv(0x0DAA, 0x0042), {0x0DAC}, 0x244E, fv(0x0DB2, 0x243C),
    {{0x10EC, 0x2620}, {0x05B0, 0x2911}, {0x05B0, 0x2794}, {0x05B0, 0x2648}, {0x0000, 0x17C6}, {0x0AC1, 0x0504},
     {0x04C3, 0x0E22}, {0x04C3, 0x085D}, {0x03AC, 0x0362}},
    {{0x0DB0}, 0x287C, 0x3CC8, 0x015E, 0x015E, 0x015E, 0x015E, 0},
    0x015E};

inline constexpr Stage4BossCopy kStage4Boss{
    0x04AA, 0x0002, 0x009D, 0x15C0, boss_place(0x2600, BossBlock::kStage2to4), 0x2604,
    0x2600 + BossBlock::aim_dir.off,
    {0x0E28}, fv(0x0E2A, 0x3BB3), fv(0x0E2C, 0x2850), fv(0x0E2E, 0x1A), fv(0x0E30, 0x0042), {0x0E32}, 0x244E,
    {{0x10B8, 0x2620}, {0x0560, 0x2830}, {0x0560, 0x26B3}, {0x0560, 0x2567}, {0x0000, 0x156C}, {0x0A88, 0x050E},
     {0x04AA, 0x0AD7}, {0x04AA, 0x0551}, {0, 0}},
    {{0x0E36}, 0x27F8, 0x3C44, 0x04CA, 0x009D, 0x054B, 0x009D, 0},
    0x0114, 0x009D};

inline constexpr Stage5BeginCopy kStage5Begin{
    0x0471, 0x0002, 0x13F3, boss_place5(0x15C0), 0x15C0 + Stage5BossBlock::boss_dir.off,
    {0x0C62}, {0x0C64},
    {fv(0x0C66, 0x2B5D), fv(0x0C6C, 0x2B5D), fv(0x0C70, 0x2B5D)},
    {fv(0x0C68, 0x17FA), fv(0x0C6E, 0x17FA), fv(0x0C72, 0x17FA)},
    fv(0x0C6A, 0x14E1), fv(0x0C74, 0x0042)};

inline constexpr Stage5BossCopy kStage5Boss{
    0x0471, 0x01C1, 0x13F3, boss_place5(0x15C0), 0x15C0 + Stage5BossBlock::boss_dir.off,
    {0x0C62}, {0x0C64}, {0x0C6A},
    fv(0x0C76, 0x16), fv(0x0C78, 0x17B8), fv(0x0C7A, 0x14), fv(0x0C7C, 0x17FA), fv(0x0C7E, 0x17A2),
    fv(0x0C80, 0x17FA), fv(0x0C82, 0x0053), fv(0x0C84, 0x15C0),
    {0x0C86}, fv(0x0C88, 0x17FA), {0x0C8A},
    0x17A2, 0x141B, 0x2BE3, 0x00C8, 0x00D0,
    {{0x0F24, 0x2286}, {0x05BB, 0x2690}, {0x05BB, 0x2513}, {0x05BB, 0x23C7}, {0x0000, 0x1438}, {0x098A, 0x050A},
     {0x0471, 0x1380}, {0x0471, 0x0DDA}, {0, 0}},
    {0x05BB, 0x1EA7}, {0x0848, 0x0002}, {0x0848, 0x06D0},
    0x01C1};

}  // namespace boss
