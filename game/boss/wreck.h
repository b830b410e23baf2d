// A boss's hits and its destruction: the score and flash of a hit, the start
// of the wreck when the hit points are used up, and the wreck's frames of
// explosions and sinking until it has left the clip window.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/addresses.h"
#include "game/boss/boss_block.h"
#include "game/stage_loop/stage_world.h"

namespace boss {

// World offsets of a boss record's fields, as the stage lays them out.
struct BossPlace {
    uint16_t hp, tick, mode, pose, flash, form, x, y, vx, vy, base_y;
};
constexpr BossPlace boss_place(uint16_t base, const BossBlock::Layout& l) {
    const auto at = [base](uint16_t off) { return static_cast<uint16_t>(base + off); };
    return {.hp = at(BossBlock::hp.off),
            .tick = at(BossBlock::timer.off),
            .mode = at(l.mode.off),
            .pose = at(l.pose.off),
            .flash = at(l.flash.off),
            .form = at(l.form.off),
            .x = at(l.x.off),
            .y = at(l.y.off),
            .vx = at(l.vx.off),
            .vy = at(l.vy.off),
            .base_y = 0};
}
constexpr BossPlace boss_place5(uint16_t base) {
    const auto at = [base](uint16_t off) { return static_cast<uint16_t>(base + off); };
    using B = Stage5BossBlock;
    return {.hp = at(B::boss_hp.off),
            .tick = at(B::boss_tick.off),
            .mode = at(B::boss_sub.off),
            .pose = at(B::boss_pose.off),
            .flash = at(B::boss_flash.off),
            .form = at(B::boss_form.off),
            .x = at(B::boss_x.off),
            .y = at(B::boss_y.off),
            .vx = at(B::boss_vx.off),
            .vy = at(B::boss_vy.off),
            .base_y = at(B::boss_base_y.off)};
}
// The boss record of program P in its world: stage 1's layout, that of
// stages 2 to 4, or stage 5's record.
template <class P>
constexpr BossPlace boss_place_of() {
    if constexpr (std::is_same_v<P, addr::Stg5>) {
        return boss_place5(StageWorld<P>::boss);
    } else {
        return boss_place(StageWorld<P>::boss,
                          std::is_same_v<P, addr::Stg1> ? BossBlock::kStage1 : BossBlock::kStage2to4);
    }
}

// How a stage's hit starts the wreck.
struct HitRule {
    bool entry_gate;  // stage 1: no hit at all while the mode is 5
    uint16_t points;
    uint8_t flash;
    int16_t pose_mid;      // the mid-stage boss's wreck pose (-1: unchanged)
    int16_t pose_stage;    // the stage boss's wreck pose (-1: unchanged)
    bool cue_before_pose;  // the stage boss: music cue before the pose
    bool clears_mode;
    bool has_form;  // without forms the boss is the stage boss
};

// How a stage's wreck ends.
enum class SinkRule : uint8_t {
    kStage1,  // mid-stage: cue 20, phase 13; stage boss: phase 14
    kStage2,  // as stage 3, and the stage boss's wreck takes pose 6
    kStage3,  // mid-stage: cue 20, phase 13; stage boss: phase 15, flag, fade step, sub-state, song
    kStage4,  // phase 15, song 2
    kStage5,  // last form: phase 15, song 2; the others: phase 1
};

// What a copy holds of its own and its record takes whole: the far
// variables it reaches, the clip window, the widths' word, its enemy call
// and the rules of its hit and its wreck.
struct WreckAt {
    FarVar sfx_hit, sfx_wreck, cue;
    FarVar sub_phase, done_flag, fade_step, song, vulnerable;  // where the stage has them
    FarVar clip_area, clip_sink;                               // the clip window's bottom, for the two tests
    DataGroup::u16 widths;                                     // 0: the widths through the world segment too
    FarAddr enemy_call;                                        // stage 1 enm_spawn, stage 5 enm_clear_all
    HitRule hit;
    SinkRule sink;
};

// What a copy takes from its program's names and the stage's world, and
// what follows from its data-group words and the distances of its returns.
struct WreckDerived {
    uint16_t seg, take_hit, destroy;  // entries
    uint16_t world;                   // paragraph
    BossPlace boss;
    // Segment words of the boss record: the hit's fields and its hit points,
    // the wreck's reads, its hit points and its move (one word in stages 1-4).
    DataGroup::u16 hit_block, hit_hp, read_block, hp_block, move_block;
    FarVar score, phase;
    uint16_t frames;  // world offset of the first frame table
    FarAddr rand, spawn, song_start;
    uint16_t rand_ret[4];   // area A y, x; area B y, x
    uint16_t spawn_ret[2];  // area A, B
    uint16_t song_ret, enemy_ret;
};

struct WreckCopy : WreckAt, WreckDerived {};

void boss_take_hit(CpuRegs* r, const WreckCopy& k);
void boss_destroy_sequence(CpuRegs* r, const WreckCopy& k);

inline constexpr FarVar kNoVar{{0}, 0};

}  // namespace boss
