// The stage bosses' phase starts and per-frame updates.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/boss/wreck.h"
#include "game/player_ship/player_block.h"
#include "game/stage_loop/stage_world.h"

namespace boss {

// The callees of a stage's boss update.
struct BossCallees {
    FarAddr rand, dir_from_vector, dir_to_velocity, eshot_fire, collide, ply_hit, take_hit, destroy, pal_set;
};

// The contact of the boss with the ship: the ship record and the two frame
// tables, and the return offsets of the hit calls.
struct ContactCopy {
    DataGroup::u16 ship_word;
    uint16_t ship;                                 // world offset of the PlayerBlock
    uint16_t ship_frames;                          // world offset of the ship's frame table
    uint16_t ret_guarded, ret_hit, ret_unguarded;  // take_hit after a guarded contact, ply_hit, take_hit after it
    uint16_t ret_collide;
    uint16_t pixel_test;  // 1: the boss's pixels decide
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
    DataGroup::u16 ship_word;    // contact: the PlayerBlock
    FarVar vulnerable;           // contact
    DataGroup::u16 plain_block;  // contact without the barrier: the boss's position and pose
    uint16_t ship, frames1, frames2;
    uint16_t volley_dirs, pose_offset;  // DGROUP offsets
    BossCallees calls;
    FarAddr eshot_find_free, enm_clear_all, enm_spawn;
    uint16_t ret;
};
void boss_update_stage5(CpuRegs* r, const Stage5BossCopy& k);

inline constexpr FarVar fv(uint16_t word, uint16_t off) { return FarVar{{word}, off}; }

// The callees of program P's boss update: `aims` where it turns vectors into
// directions and back (stages 3 to 5); the palette colour routine of the one
// copy that sets a colour (stage 3).
template <class P>
constexpr BossCallees boss_callees(bool aims, FarAddr pal_set = {.seg = 0, .off = 0}) {
    constexpr FarAddr none{.seg = 0, .off = 0};
    return {.rand = P::crt::rand,
            .dir_from_vector = aims ? P::dir_from_vector : none,
            .dir_to_velocity = aims ? P::dir_to_velocity : none,
            .eshot_fire = P::eshot_fire,
            .collide = P::col_rects_overlap,
            .ply_hit = P::ply_hit,
            .take_hit = P::boss_take_hit,
            .destroy = P::boss_destroy_sequence,
            .pal_set = pal_set};
}

// The contact of program P's boss with the ship. Only stage 4 has return
// offsets of its own on record for the take_hit calls (distances past the
// update's entry); the other calls are labelled with the entry.
struct ContactAt {
    DataGroup::u16 ship_word;
    uint16_t guarded, unguarded;  // distances; 0: the entry
    uint16_t pixel_test;
};
template <class P>
constexpr ContactCopy boss_contact(const ContactAt& a) {
    constexpr uint16_t e = P::boss_update.off;
    return {.ship_word = a.ship_word,
            .ship = StageWorld<P>::player,
            .ship_frames = StageWorld<P>::frame_table_b,
            .ret_guarded = addr::past(e, a.guarded),
            .ret_hit = e,
            .ret_unguarded = addr::past(e, a.unguarded),
            .ret_collide = e,
            .pixel_test = a.pixel_test};
}

inline constexpr Stage1BossCopy kStage1Boss{
    .seg = addr::stg1::boss_begin_phase.seg,
    .begin = addr::stg1::boss_begin_phase.off,
    .update = addr::stg1::boss_update.off,
    .world = addr::stg1::world,
    .boss = boss_place_of<addr::Stg1>(),
    .block = {0x0D5A},
    .forms = {{.phase = fv(0x0D62, StageWorld<addr::Stg1>::phase),
               .entry_done = fv(0x0D64, 0x28A6),
               .ship_y = fv(0x0D6C, StageWorld<addr::Stg1>::player + PlayerBlock::ship_y.off),
               .clip_left = fv(0x0D6E, 0x14),
               .clip_right = fv(0x0D6A, 0x16)},
              {.phase = fv(0x0D5C, StageWorld<addr::Stg1>::phase),
               .entry_done = fv(0x0D5E, 0x28A6),
               .ship_y = fv(0x0D72, StageWorld<addr::Stg1>::player + PlayerBlock::ship_y.off),
               .clip_left = fv(0x0D74, 0x14),
               .clip_right = fv(0x0D70, 0x16)}},
    .entry_done = fv(0x0D76, 0x28A6),
    .wave_column = fv(0x0D66, 0x0042),
    .widths = {0x0D60},
    .frames = StageWorld<addr::Stg1>::frame_table_a,
    .calls = boss_callees<addr::Stg1>(false),
    .contact = boss_contact<addr::Stg1>({.ship_word = {0x0D78}, .guarded = 0, .unguarded = 0, .pixel_test = 1}),
    .ret = addr::stg1::boss_update.off};

inline constexpr Stage2BossCopy kStage2Boss{
    .seg = addr::stg2::boss_begin_phase.seg,
    .begin = addr::stg2::boss_begin_phase.off,
    .update = addr::stg2::boss_update.off,
    .world = addr::stg2::world,
    .boss = boss_place_of<addr::Stg2>(),
    .sweep = StageWorld<addr::Stg2>::boss + BossBlock::sweep.off,
    .rested = StageWorld<addr::Stg2>::boss + BossBlock::rested.off,
    .speed_step = StageWorld<addr::Stg2>::boss + BossBlock::speed_step.off,
    .mode2_frames = StageWorld<addr::Stg2>::boss + BossBlock::mode2_frames.off,
    .block = {0x0DB4},
    .phase = {fv(0x0DBC, StageWorld<addr::Stg2>::phase), fv(0x0DB6, StageWorld<addr::Stg2>::phase)},
    .entry_done = {fv(0x0DBE, 0x2942), fv(0x0DB8, 0x2942)},
    .clip_begin = {fv(0x0DC0, 0x1A), fv(0x0DBA, 0x1A)},
    .clip = fv(0x0DC8, 0x1A),
    .wave_column = fv(0x0DC2, 0x0042),
    .sweep_speeds = 0x00C8,
    .widths = {0x0DC4},
    .frames = StageWorld<addr::Stg2>::frame_table_a,
    .enm_spawn = addr::stg2::enm_spawn,
    .calls = boss_callees<addr::Stg2>(false),
    .contact = boss_contact<addr::Stg2>({.ship_word = {0x0DCA}, .guarded = 0, .unguarded = 0, .pixel_test = 0}),
    .ret = addr::stg2::boss_update.off};

inline constexpr Stage3BossCopy kStage3Boss{
    .seg = addr::stg3::boss_begin_phase.seg,
    .begin = addr::stg3::boss_begin_phase.off,
    .update = addr::stg3::boss_update.off,
    .world = addr::stg3::world,
    .boss = boss_place_of<addr::Stg3>(),
    .bg_shake = StageWorld<addr::Stg3>::boss + BossBlock::bg_shake.off,
    .heading = StageWorld<addr::Stg3>::boss + BossBlock::heading.off,
    .speed = StageWorld<addr::Stg3>::boss + BossBlock::speed.off,
    .block = {0x0D9E},
    .phase_mid = fv(0x0DA4, StageWorld<addr::Stg3>::phase),
    .phase_stage = fv(0x0DA0, StageWorld<addr::Stg3>::phase),
    .entry_done_mid = fv(0x0DA6, 0x28D4),
    .entry_done_stage = fv(0x0DA2, 0x28D4),
    .clip = fv(0x0DA8, 0x1A),
    .wave_column = fv(0x0DAA, 0x0042),
    .widths = {0x0DAC},
    .frames = StageWorld<addr::Stg3>::frame_table_a,
    .palette = fv(0x0DB2, 0x243C),
    .calls = boss_callees<addr::Stg3>(true, addr::stg3::pal_set_dac_color),
    .contact = boss_contact<addr::Stg3>({.ship_word = {0x0DB0}, .guarded = 0, .unguarded = 0, .pixel_test = 0}),
    .ret = addr::stg3::boss_update.off};

inline constexpr Stage4BossCopy kStage4Boss{
    .seg = addr::stg4::boss_begin_phase.seg,
    .begin = addr::stg4::boss_begin_phase.off,
    .update = addr::stg4::boss_update.off,
    .world = addr::stg4::world,
    .boss = boss_place_of<addr::Stg4>(),
    .aux = 0x2604,
    .aim_dir = StageWorld<addr::Stg4>::boss + BossBlock::aim_dir.off,
    .block = {0x0E28},
    .phase = fv(0x0E2A, StageWorld<addr::Stg4>::phase),
    .vulnerable = fv(0x0E2C, 0x2850),
    .clip = fv(0x0E2E, 0x1A),
    .progress = fv(0x0E30, 0x0042),
    .widths = {0x0E32},
    .frames = StageWorld<addr::Stg4>::frame_table_a,
    .calls = boss_callees<addr::Stg4>(true),
    .contact = boss_contact<addr::Stg4>({.ship_word = {0x0E36}, .guarded = 0x42D, .unguarded = 0x4AE, .pixel_test = 0}),
    .ret_destroy = addr::past(addr::stg4::boss_update.off, 0x77),
    .ret = addr::stg4::boss_update.off};

inline constexpr Stage5BeginCopy kStage5Begin{
    .seg = addr::stg5::boss_begin_phase.seg,
    .begin = addr::stg5::boss_begin_phase.off,
    .world = addr::stg5::world,
    .boss = boss_place_of<addr::Stg5>(),
    .dir = kStage5BossBlockAt + Stage5BossBlock::boss_dir.off,
    .hp_word = {0x0C62},
    .block = {0x0C64},
    .phase = {fv(0x0C66, StageWorld<addr::Stg5>::phase), fv(0x0C6C, StageWorld<addr::Stg5>::phase),
              fv(0x0C70, StageWorld<addr::Stg5>::phase)},
    .vulnerable = {fv(0x0C68, 0x17FA), fv(0x0C6E, 0x17FA), fv(0x0C72, 0x17FA)},
    .width18 = fv(0x0C6A, 0x14E1),
    .progress = fv(0x0C74, 0x0042)};

inline constexpr Stage5BossCopy kStage5Boss{
    .seg = addr::stg5::boss_update.seg,
    .update = addr::stg5::boss_update.off,
    .world = addr::stg5::world,
    .boss = boss_place_of<addr::Stg5>(),
    .dir = kStage5BossBlockAt + Stage5BossBlock::boss_dir.off,
    .hp_word = {0x0C62},
    .block = {0x0C64},
    .widths = {0x0C6A},
    .clip_right = fv(0x0C76, 0x16),
    .ship_y = fv(0x0C78, StageWorld<addr::Stg5>::player + PlayerBlock::ship_y.off),
    .clip_left = fv(0x0C7A, 0x14),
    .vulnerable_form0 = fv(0x0C7C, 0x17FA),
    .ship_aim = fv(0x0C7E, StageWorld<addr::Stg5>::player),
    .vulnerable_form2 = fv(0x0C80, 0x17FA),
    .sfx5 = fv(0x0C82, 0x0053),
    .shape_block = fv(0x0C84, kStage5BossBlockAt),
    .ship_word = {0x0C86},
    .vulnerable = fv(0x0C88, 0x17FA),
    .plain_block = {0x0C8A},
    .ship = StageWorld<addr::Stg5>::player,
    .frames1 = StageWorld<addr::Stg5>::frame_table_a,
    .frames2 = StageWorld<addr::Stg5>::frame_table_b,
    .volley_dirs = 0x00C8,
    .pose_offset = 0x00D0,
    .calls = boss_callees<addr::Stg5>(true),
    .eshot_find_free = addr::stg5::eshot_find_free,
    .enm_clear_all = addr::stg5::enm_clear_all,
    .enm_spawn = addr::stg5::enm_spawn_stage5,
    .ret = addr::stg5::boss_update.off};

}  // namespace boss
