// Each stage program's copies of the boss hit and destruction routines.
//
// Where a copy has no return offset of its own on record (stages 1 to 3),
// its calls are labelled with the calling routine's entry offset, and so
// is the poll of stage 1's enemy burst.
#pragma once

#include "game/boss/wreck.h"

namespace boss {

constexpr FarVar var(uint16_t word, uint16_t off) { return FarVar{{word}, off}; }

inline constexpr WreckCopy kWreckStg1{
    .seg = 0x047E, .take_hit = 0x103B, .destroy = 0x09FB, .world = 0x15B9, .boss = boss_place(0x266C, BossBlock::kStage1),
    .hit_block = {0x0D5A}, .hit_hp = {0x0D5A}, .read_block = {0x0D5A}, .hp_block = {0x0D5A}, .move_block = {0x0D5A},
    .score = var(0x0D86, 0x2659), .sfx_hit = var(0x0D88, 0x0051), .sfx_wreck = var(0x0D88, 0x0054), .cue = var(0x0D82, 0x0056), .phase = var(0x0D7A, 0x3C09),
    .sub_phase = kNoVar, .done_flag = kNoVar, .fade_step = kNoVar, .song = kNoVar, .vulnerable = kNoVar,
    .clip_area = var(0x0D7C, 0x1A), .clip_sink = var(0x0D80, 0x1A), .widths = {0x0D7E}, .frames = 0x243A,
    .rand = {.seg = 0x10B1, .off = 0x2620}, .spawn = {.seg = 0x047E, .off = 0x0F7E}, .song_start = {.seg = 0, .off = 0}, .enemy_call = {.seg = 0x0833, .off = 0x0C1C},
    .rand_ret = {0x09FB, 0x09FB, 0x09FB, 0x09FB}, .spawn_ret = {0x09FB, 0x09FB}, .song_ret = 0x09FB, .enemy_ret = 0x09FB,
    .hit = {.entry_gate = true, .points = 100, .flash = 1, .pose_mid = 10, .pose_stage = 5, .cue_before_pose = false, .clears_mode = false, .has_form = true}, .sink = SinkRule::kStage1};

inline constexpr WreckCopy kWreckStg2{
    .seg = 0x04C4, .take_hit = 0x0FBD, .destroy = 0x09DB, .world = 0x16C3, .boss = boss_place(0x26F2, BossBlock::kStage2to4),
    .hit_block = {0x0DB4}, .hit_hp = {0x0DB4}, .read_block = {0x0DB4}, .hp_block = {0x0DB4}, .move_block = {0x0DB4},
    .score = var(0x0DDE, 0x26DF), .sfx_hit = var(0x0DE0, 0x0051), .sfx_wreck = var(0x0DE0, 0x0054), .cue = var(0x0DDA, 0x0062), .phase = var(0x0DCC, 0x3CA5),
    .sub_phase = var(0x0DD8, 0x3CA4), .done_flag = var(0x0DD4, 0x3CE8), .fade_step = var(0x0DD6, 0x2938), .song = kNoVar, .vulnerable = kNoVar,
    .clip_area = var(0x0DCE, 0x1A), .clip_sink = var(0x0DD2, 0x1A), .widths = {0x0DD0}, .frames = 0x244E,
    .rand = {.seg = 0x11AA, .off = 0x272E}, .spawn = {.seg = 0x04C4, .off = 0x0F00}, .song_start = {.seg = 0x0245, .off = 0x0030}, .enemy_call = {.seg = 0, .off = 0},
    .rand_ret = {0x09DB, 0x09DB, 0x09DB, 0x09DB}, .spawn_ret = {0x09DB, 0x09DB}, .song_ret = 0x09DB, .enemy_ret = 0x09DB,
    .hit = {.entry_gate = false, .points = 100, .flash = 1, .pose_mid = 26, .pose_stage = -1, .cue_before_pose = true, .clears_mode = true, .has_form = true}, .sink = SinkRule::kStage2};

inline constexpr WreckCopy kWreckStg3{
    .seg = 0x04C3, .take_hit = 0x0E22, .destroy = 0x085D, .world = 0x15F4, .boss = boss_place(0x2684, BossBlock::kStage2to4),
    .hit_block = {0x0D9E}, .hit_hp = {0x0D9E}, .read_block = {0x0D9E}, .hp_block = {0x0D9E}, .move_block = {0x0D9E},
    .score = var(0x0DC6, 0x2671), .sfx_hit = var(0x0DC8, 0x0051), .sfx_wreck = var(0x0DC8, 0x0054), .cue = var(0x0DC2, 0x0062), .phase = var(0x0DB4, 0x3C37),
    .sub_phase = var(0x0DC0, 0x3C36), .done_flag = var(0x0DBC, 0x3C7A), .fade_step = var(0x0DBE, 0x28CA), .song = kNoVar, .vulnerable = kNoVar,
    .clip_area = var(0x0DB6, 0x1A), .clip_sink = var(0x0DBA, 0x1A), .widths = {0x0DB8}, .frames = 0x244E,
    .rand = {.seg = 0x10EC, .off = 0x2620}, .spawn = {.seg = 0x04C3, .off = 0x0D65}, .song_start = {.seg = 0x0232, .off = 0x002C}, .enemy_call = {.seg = 0, .off = 0},
    .rand_ret = {0x085D, 0x085D, 0x085D, 0x085D}, .spawn_ret = {0x085D, 0x085D}, .song_ret = 0x085D, .enemy_ret = 0x085D,
    .hit = {.entry_gate = false, .points = 100, .flash = 100, .pose_mid = 9, .pose_stage = 8, .cue_before_pose = true, .clears_mode = true, .has_form = true}, .sink = SinkRule::kStage3};

inline constexpr WreckCopy kWreckStg4{
    .seg = 0x04AA, .take_hit = 0x0AD7, .destroy = 0x0551, .world = 0x15C0, .boss = boss_place(0x2600, BossBlock::kStage2to4),
    .hit_block = {0x0E28}, .hit_hp = {0x0E28}, .read_block = {0x0E28}, .hp_block = {0x0E28}, .move_block = {0x0E28},
    .score = var(0x0E44, 0x25ED), .sfx_hit = var(0x0E46, 0x0051), .sfx_wreck = var(0x0E4A, 0x0054), .cue = var(0x0E48, 0x0062), .phase = var(0x0E38, 0x3BB3),
    .sub_phase = kNoVar, .done_flag = kNoVar, .fade_step = kNoVar, .song = var(0x0E40, 0x3BB2), .vulnerable = kNoVar,
    .clip_area = var(0x0E3A, 0x1A), .clip_sink = var(0x0E3E, 0x1A), .widths = {0x0E3C}, .frames = 0x244E,
    .rand = {.seg = 0x10B8, .off = 0x2620}, .spawn = {.seg = 0x04AA, .off = 0x0A1A}, .song_start = {.seg = 0x0202, .off = 0x0038}, .enemy_call = {.seg = 0, .off = 0},
    .rand_ret = {0x05BD, 0x0664, 0x0711, 0x07B8}, .spawn_ret = {0x0702, 0x085A}, .song_ret = 0x08C0, .enemy_ret = 0x0551,
    .hit = {.entry_gate = false, .points = 100, .flash = 1, .pose_mid = -1, .pose_stage = 9, .cue_before_pose = true, .clears_mode = false, .has_form = false}, .sink = SinkRule::kStage4};

inline constexpr WreckCopy kWreckStg5{
    .seg = 0x0471, .take_hit = 0x1380, .destroy = 0x0DDA, .world = 0x13F3, .boss = boss_place5(0x15C0),
    .hit_block = {0x0C98}, .hit_hp = {0x0C62}, .read_block = {0x0C8E}, .hp_block = {0x0C62}, .move_block = {0x0C98},
    .score = var(0x0C9C, 0x15AB), .sfx_hit = var(0x0C9E, 0x004F), .sfx_wreck = var(0x0C9E, 0x0052), .cue = var(0x0CA0, 0x0062), .phase = var(0x0C8C, 0x2B5D),
    .sub_phase = kNoVar, .done_flag = kNoVar, .fade_step = kNoVar, .song = var(0x0C96, 0x2B5C), .vulnerable = var(0x0C88, 0x17FA),
    .clip_area = var(0x0C90, 0x1A), .clip_sink = var(0x0C94, 0x1A), .widths = {0}, .frames = 0x141B,
    .rand = {.seg = 0x0F24, .off = 0x2286}, .spawn = {.seg = 0x0471, .off = 0x12C3}, .song_start = {.seg = 0x01E5, .off = 0x0038}, .enemy_call = {.seg = 0x0848, .off = 0x0002},
    .rand_ret = {0x0E46, 0x0EED, 0x0F9A, 0x1041}, .spawn_ret = {0x0F8B, 0x10E3}, .song_ret = 0x115C, .enemy_ret = 0x1469,
    .hit = {.entry_gate = false, .points = 1000, .flash = 1, .pose_mid = -1, .pose_stage = -1, .cue_before_pose = false, .clears_mode = false, .has_form = true}, .sink = SinkRule::kStage5};

}  // namespace boss
