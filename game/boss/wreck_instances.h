// Each stage program's copies of the boss hit and destruction routines.
//
// Where a copy has no return offset of its own on record (stages 1 to 3),
// its calls are labelled with the calling routine's entry offset, and so
// is the poll of stage 1's enemy burst.
#pragma once

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/boss/wreck.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_world.h"

namespace boss {

constexpr FarVar var(uint16_t word, uint16_t off) { return FarVar{{word}, off}; }

// What a copy's record derives from apart from its program's names and the
// stage's world variables. The data-group words: `block` for the hit and the
// movement, `hp` for the hit points, `read` for the first reads of the
// wreck. The returns that stages 4 and 5 have on record (own_sites) lie as
// far past the destroy entry in both, but for the song's; stage 5's enemy
// call is made from the hit (enemy_ret past take_hit's entry; 0: none of its
// own).
struct WreckSites {
    DataGroup::u16 block, hp, read;
    uint16_t score_word, phase_word;
    bool own_sites;
    uint16_t song_ret, enemy_ret;
};
template <class P>
constexpr WreckCopy wreck_copy(const WreckSites& s, const WreckAt& a) {
    constexpr uint16_t destroy = P::boss_destroy_sequence.off;
    const auto ret = [&s](uint16_t distance) { return s.own_sites ? addr::past(destroy, distance) : destroy; };
    return {a,
            {.seg = P::boss_take_hit.seg,
             .take_hit = P::boss_take_hit.off,
             .destroy = destroy,
             .world = P::world,
             .boss = boss_place_of<P>(),
             .hit_block = s.block,
             .hit_hp = s.hp,
             .read_block = s.read,
             .hp_block = s.hp,
             .move_block = s.block,
             .score = var(s.score_word, StageWorld<P>::state_record + StateRecord::score.off),
             .phase = var(s.phase_word, StageWorld<P>::phase),
             .frames = StageWorld<P>::frame_table_a,
             .rand = P::crt::rand,
             .spawn = P::boss_blast_spawn,
             .song_start = P::mus_start_song,
             .rand_ret = {ret(0x6C), ret(0x113), ret(0x1C0), ret(0x267)},
             .spawn_ret = {ret(0x1B1), ret(0x309)},
             .song_ret = ret(s.song_ret),
             .enemy_ret = s.enemy_ret ? addr::past(P::boss_take_hit.off, s.enemy_ret) : destroy}};
}

inline constexpr WreckCopy kWreckStg1 = wreck_copy<addr::Stg1>({.block = {0x0D5A},
                                                                .hp = {0x0D5A},
                                                                .read = {0x0D5A},
                                                                .score_word = 0x0D86,
                                                                .phase_word = 0x0D7A,
                                                                .own_sites = false,
                                                                .song_ret = 0,
                                                                .enemy_ret = 0},
                                                               {.sfx_hit = var(0x0D88, 0x0051),
                                                                .sfx_wreck = var(0x0D88, 0x0054),
                                                                .cue = var(0x0D82, 0x0056),
                                                                .sub_phase = kNoVar,
                                                                .done_flag = kNoVar,
                                                                .fade_step = kNoVar,
                                                                .song = kNoVar,
                                                                .vulnerable = kNoVar,
                                                                .clip_area = var(0x0D7C, 0x1A),
                                                                .clip_sink = var(0x0D80, 0x1A),
                                                                .widths = {0x0D7E},
                                                                .enemy_call = addr::stg1::enm_spawn,
                                                                .hit = {.entry_gate = true,
                                                                        .points = 100,
                                                                        .flash = 1,
                                                                        .pose_mid = 10,
                                                                        .pose_stage = 5,
                                                                        .cue_before_pose = false,
                                                                        .clears_mode = false,
                                                                        .has_form = true},
                                                                .sink = SinkRule::kStage1});

inline constexpr WreckCopy kWreckStg2 = wreck_copy<addr::Stg2>({.block = {0x0DB4},
                                                                .hp = {0x0DB4},
                                                                .read = {0x0DB4},
                                                                .score_word = 0x0DDE,
                                                                .phase_word = 0x0DCC,
                                                                .own_sites = false,
                                                                .song_ret = 0,
                                                                .enemy_ret = 0},
                                                               {.sfx_hit = var(0x0DE0, 0x0051),
                                                                .sfx_wreck = var(0x0DE0, 0x0054),
                                                                .cue = var(0x0DDA, 0x0062),
                                                                .sub_phase = var(0x0DD8, StageWorld<addr::Stg2>::song),
                                                                .done_flag = var(0x0DD4, 0x3CE8),
                                                                .fade_step = var(0x0DD6, 0x2938),
                                                                .song = kNoVar,
                                                                .vulnerable = kNoVar,
                                                                .clip_area = var(0x0DCE, 0x1A),
                                                                .clip_sink = var(0x0DD2, 0x1A),
                                                                .widths = {0x0DD0},
                                                                .enemy_call = {.seg = 0, .off = 0},
                                                                .hit = {.entry_gate = false,
                                                                        .points = 100,
                                                                        .flash = 1,
                                                                        .pose_mid = 26,
                                                                        .pose_stage = -1,
                                                                        .cue_before_pose = true,
                                                                        .clears_mode = true,
                                                                        .has_form = true},
                                                                .sink = SinkRule::kStage2});

inline constexpr WreckCopy kWreckStg3 = wreck_copy<addr::Stg3>({.block = {0x0D9E},
                                                                .hp = {0x0D9E},
                                                                .read = {0x0D9E},
                                                                .score_word = 0x0DC6,
                                                                .phase_word = 0x0DB4,
                                                                .own_sites = false,
                                                                .song_ret = 0,
                                                                .enemy_ret = 0},
                                                               {.sfx_hit = var(0x0DC8, 0x0051),
                                                                .sfx_wreck = var(0x0DC8, 0x0054),
                                                                .cue = var(0x0DC2, 0x0062),
                                                                .sub_phase = var(0x0DC0, StageWorld<addr::Stg3>::song),
                                                                .done_flag = var(0x0DBC, 0x3C7A),
                                                                .fade_step = var(0x0DBE, 0x28CA),
                                                                .song = kNoVar,
                                                                .vulnerable = kNoVar,
                                                                .clip_area = var(0x0DB6, 0x1A),
                                                                .clip_sink = var(0x0DBA, 0x1A),
                                                                .widths = {0x0DB8},
                                                                .enemy_call = {.seg = 0, .off = 0},
                                                                .hit = {.entry_gate = false,
                                                                        .points = 100,
                                                                        .flash = 100,
                                                                        .pose_mid = 9,
                                                                        .pose_stage = 8,
                                                                        .cue_before_pose = true,
                                                                        .clears_mode = true,
                                                                        .has_form = true},
                                                                .sink = SinkRule::kStage3});

inline constexpr WreckCopy kWreckStg4 = wreck_copy<addr::Stg4>({.block = {0x0E28},
                                                                .hp = {0x0E28},
                                                                .read = {0x0E28},
                                                                .score_word = 0x0E44,
                                                                .phase_word = 0x0E38,
                                                                .own_sites = true,
                                                                .song_ret = 0x36F,
                                                                .enemy_ret = 0},
                                                               {.sfx_hit = var(0x0E46, 0x0051),
                                                                .sfx_wreck = var(0x0E4A, 0x0054),
                                                                .cue = var(0x0E48, 0x0062),
                                                                .sub_phase = kNoVar,
                                                                .done_flag = kNoVar,
                                                                .fade_step = kNoVar,
                                                                .song = var(0x0E40, StageWorld<addr::Stg4>::song),
                                                                .vulnerable = kNoVar,
                                                                .clip_area = var(0x0E3A, 0x1A),
                                                                .clip_sink = var(0x0E3E, 0x1A),
                                                                .widths = {0x0E3C},
                                                                .enemy_call = {.seg = 0, .off = 0},
                                                                .hit = {.entry_gate = false,
                                                                        .points = 100,
                                                                        .flash = 1,
                                                                        .pose_mid = -1,
                                                                        .pose_stage = 9,
                                                                        .cue_before_pose = true,
                                                                        .clears_mode = false,
                                                                        .has_form = false},
                                                                .sink = SinkRule::kStage4});

inline constexpr WreckCopy kWreckStg5 = wreck_copy<addr::Stg5>({.block = {0x0C98},
                                                                .hp = {0x0C62},
                                                                .read = {0x0C8E},
                                                                .score_word = 0x0C9C,
                                                                .phase_word = 0x0C8C,
                                                                .own_sites = true,
                                                                .song_ret = 0x382,
                                                                .enemy_ret = 0xE9},
                                                               {.sfx_hit = var(0x0C9E, 0x004F),
                                                                .sfx_wreck = var(0x0C9E, 0x0052),
                                                                .cue = var(0x0CA0, 0x0062),
                                                                .sub_phase = kNoVar,
                                                                .done_flag = kNoVar,
                                                                .fade_step = kNoVar,
                                                                .song = var(0x0C96, StageWorld<addr::Stg5>::song),
                                                                .vulnerable = var(0x0C88, 0x17FA),
                                                                .clip_area = var(0x0C90, 0x1A),
                                                                .clip_sink = var(0x0C94, 0x1A),
                                                                .widths = {0},
                                                                .enemy_call = addr::stg5::enm_clear_all,
                                                                .hit = {.entry_gate = false,
                                                                        .points = 1000,
                                                                        .flash = 1,
                                                                        .pose_mid = -1,
                                                                        .pose_stage = -1,
                                                                        .cue_before_pose = false,
                                                                        .clears_mode = false,
                                                                        .has_form = true},
                                                                .sink = SinkRule::kStage5});

}  // namespace boss
