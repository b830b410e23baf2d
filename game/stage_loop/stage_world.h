// The stage variables that several components read, each at its own offset in
// the world segment of every stage program (P::world): written once here, so
// that a record names the variable (StageWorld<addr::Stg1>::phase) instead of
// repeating its offset.
#pragma once

#include <cstdint>

#include "core/programs/addresses.h"
#include "game/stage_loop/stage_phase.h"

template <class P>
struct StageWorld;  // only the five stage programs have a world

// The frame-pacing flag's place in the ship block: the frame loops and the
// bonus screen set it, the stage's timer handler clears it.
inline constexpr uint16_t kPacingFlag = 0x4D;

template <>
struct StageWorld<addr::Stg1> {
    static constexpr uint16_t phase = 0x3C09;          // the StagePhase byte
    static constexpr uint16_t song = 0x3C08;           // the StageSong byte
    static constexpr uint16_t player = 0x284E;         // the PlayerBlock
    static constexpr uint16_t state_record = 0x2654;   // the StateRecord buffer
    static constexpr uint16_t input = 0x268E;          // the InputWord
    static constexpr uint16_t last_scan = 0x25F2;      // kbd_last_scan
    static constexpr uint16_t frame_table_a = 0x243A;  // entry 0 of the first SpriteFrame table
    static constexpr uint16_t frame_table_b = 0x3C9A;  // entry 0 of the second
    static constexpr uint16_t boss = 0x266C;           // the boss block (BossBlock; stage 5: Stage5BossBlock)
    static constexpr uint16_t blasts = 0x25F4;         // the first of the five BlastSlot records
    static constexpr uint16_t items = 0x287C;          // the item records
    static constexpr uint16_t enemy_shots = 0x0002;    // the enemy shot records
    static constexpr uint16_t enemies = 0x0262;        // the enemy records, as their owner counts them
    static constexpr uint16_t main_shots = 0x2694;     // the main weapon's shot records
    static constexpr uint16_t special_shots = 0x0392;  // the special weapons' shot records
    static constexpr uint16_t boss_hp = 0x266C;        // the boss's hit points
    static constexpr uint16_t boss_frame = 0x2671;     // the boss's frame byte
    static constexpr uint16_t boss_x = 0x2677;         // the boss's position
    static constexpr uint16_t boss_y = 0x2679;
    static constexpr uint16_t pacing = player + kPacingFlag;
};
template <>
struct StageWorld<addr::Stg2> {
    static constexpr uint16_t phase = 0x3CA5;
    static constexpr uint16_t song = 0x3CA4;
    static constexpr uint16_t player = 0x28EA;
    static constexpr uint16_t state_record = 0x26DA;
    static constexpr uint16_t input = 0x2714;
    static constexpr uint16_t last_scan = 0x2674;
    static constexpr uint16_t frame_table_a = 0x244E;
    static constexpr uint16_t frame_table_b = 0x3D36;
    static constexpr uint16_t boss = 0x26F2;
    static constexpr uint16_t blasts = 0x2676;
    static constexpr uint16_t items = 0x2918;
    static constexpr uint16_t enemy_shots = 0x0002;
    static constexpr uint16_t enemies = 0x0282;
    static constexpr uint16_t main_shots = 0x271A;
    static constexpr uint16_t special_shots = 0x03C2;
    static constexpr uint16_t boss_hp = 0x26F2;
    static constexpr uint16_t boss_frame = 0x26F8;
    static constexpr uint16_t boss_x = 0x26FE;
    static constexpr uint16_t boss_y = 0x2700;
    static constexpr uint16_t pacing = player + kPacingFlag;
};
template <>
struct StageWorld<addr::Stg3> {
    static constexpr uint16_t phase = 0x3C37;
    static constexpr uint16_t song = 0x3C36;
    static constexpr uint16_t player = 0x287C;
    static constexpr uint16_t state_record = 0x266C;
    static constexpr uint16_t input = 0x26A6;
    static constexpr uint16_t last_scan = 0x2606;
    static constexpr uint16_t frame_table_a = 0x244E;
    static constexpr uint16_t frame_table_b = 0x3CC8;
    static constexpr uint16_t boss = 0x2684;
    static constexpr uint16_t blasts = 0x2608;
    static constexpr uint16_t items = 0x28AA;
    static constexpr uint16_t enemy_shots = 0x0002;
    static constexpr uint16_t enemies = 0x0282;
    static constexpr uint16_t main_shots = 0x26AC;
    static constexpr uint16_t special_shots = 0x03C2;
    static constexpr uint16_t boss_hp = 0x2684;
    static constexpr uint16_t boss_frame = 0x268A;
    static constexpr uint16_t boss_x = 0x2690;
    static constexpr uint16_t boss_y = 0x2692;
    static constexpr uint16_t pacing = player + kPacingFlag;
};
template <>
struct StageWorld<addr::Stg4> {
    static constexpr uint16_t phase = 0x3BB3;
    static constexpr uint16_t song = 0x3BB2;
    static constexpr uint16_t player = 0x27F8;
    static constexpr uint16_t state_record = 0x25E8;
    static constexpr uint16_t input = 0x2622;
    static constexpr uint16_t last_scan = 0x2582;
    static constexpr uint16_t frame_table_a = 0x244E;
    static constexpr uint16_t frame_table_b = 0x3C44;
    static constexpr uint16_t boss = 0x2600;
    static constexpr uint16_t blasts = 0x2584;
    static constexpr uint16_t items = 0x2826;
    static constexpr uint16_t enemy_shots = 0x0002;
    static constexpr uint16_t enemies = 0x0282;
    static constexpr uint16_t main_shots = 0x2628;
    static constexpr uint16_t special_shots = 0x03C2;
    static constexpr uint16_t boss_hp = 0x2600;
    static constexpr uint16_t boss_frame = 0x2606;
    static constexpr uint16_t boss_x = 0x260C;
    static constexpr uint16_t boss_y = 0x260E;
    static constexpr uint16_t pacing = player + kPacingFlag;
};
template <>
struct StageWorld<addr::Stg5> {
    static constexpr uint16_t phase = 0x2B5D;
    static constexpr uint16_t song = 0x2B5C;
    static constexpr uint16_t player = 0x17A2;
    static constexpr uint16_t state_record = 0x15A6;
    static constexpr uint16_t input = 0x15E2;
    static constexpr uint16_t last_scan = 0x1544;
    static constexpr uint16_t frame_table_a = 0x141B;
    static constexpr uint16_t frame_table_b = 0x2BE3;
    static constexpr uint16_t boss = 0x15C0;
    static constexpr uint16_t blasts = 0x1546;
    static constexpr uint16_t items = 0x17D0;
    static constexpr uint16_t enemy_shots = 0x0002;
    static constexpr uint16_t enemies = 0x0262;
    static constexpr uint16_t main_shots = 0x15E8;
    static constexpr uint16_t special_shots = 0x03A2;
    static constexpr uint16_t boss_hp = 0x15D2;
    static constexpr uint16_t boss_frame = 0x15C3;
    static constexpr uint16_t boss_x = 0x15CA;
    static constexpr uint16_t boss_y = 0x15CC;
    static constexpr uint16_t pacing = player + kPacingFlag;
};
