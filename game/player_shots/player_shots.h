// Player shots in the stage programs: the per-frame update of the main and
// special shots with their hits on enemies, enemy shots and the boss, and
// the kind-27 shell's burst into a ring of eight kind-28 fragments.
//
// Each routine is one family over the register record and the program's
// copy record:
//
//   QX_ROUTINE(stg4, 0560, 0DB1) { pshot_step_kind27(r, kPshotStg4); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/enemies/enemy_slot.h"
#include "game/enemy_shots/shot_slot.h"

struct PshotCopy {
    const char* program;
    uint16_t seg = 0;    // load-relative code segment of the shot module
    uint16_t world = 0;  // load-relative world paragraph
    const ShotSlot::Layout* layout;
    Field<DataGroup, uint16_t> special_word;  // the special shots' state words
    uint16_t special_start = 0;
    uint16_t kind27_off = 0;
    uint16_t to_velocity_off = 0;  // dir_to_velocity, in the same segment
    // Stages 2 and 3 test the kind first: any kind but 27 explodes (frame
    // 20, state 1201). The others clear the state first and burst only a
    // kind 27.
    bool kind_first;
    // The return offset of the dir_to_velocity call is not on record: the
    // entry stands in for it.

    // The per-frame update (0: not built for this program).
    uint16_t update_off = 0;
    uint16_t main_start = 0;
    uint16_t enemies = 0;
    const EnemySlot::Layout* enemy_layout = nullptr;
    uint16_t shot_frames = 0, enemy_frames = 0;  // sprite-frame tables: player shots; enemies, enemy shots, boss
    uint16_t phase = 0;                          // the stage phase byte
    uint16_t boss_hp = 0, boss_frame = 0, boss_x = 0, boss_y = 0;
    uint16_t frame_counter = 0;  // PlayerBlock +11h
    uint16_t sfx_slot1 = 0;      // sound-effect slot 1 in the data group
    FarAddr overlap{}, destroyed{}, boss_hit{};
    uint16_t from_vector_off = 0, remove_off = 0;
    bool main_immune_mark = false;  // the main pass spares enemies marked 68 (the special pass always does)
    // Piercing stages (2): a shot that reaches an enemy's hit points pays
    // them and destroys it, flying on with what is left; a weaker one
    // damages it (an enemy of `armoured_kind` not at all) and is spent.
    // Kinds 27 and 28 burst or explode on the enemy they destroy.
    bool piercing = false;
    uint8_t armoured_kind = 0;
    bool sound = true;                // a hit that leaves an enemy alive requests sound effect 1
    bool boss_from_above = true;      // the boss is hurt only from above its centre line
    uint16_t ret_burst_hit = 0;       // the burst after a kind 27 or 28 destroyed an enemy
    bool special_immune_mark = true;  // the special pass spares enemies marked 68
    uint8_t hit_flash = 1;            // what a wearing hit leaves in the enemy's flash byte
    // Stage 3: the boss takes a fixed 2 from every shot, and only while its
    // hit-enable byte (world offset; 0: none) is set.
    uint16_t boss_enable = 0;
    int16_t boss_main_damage = 0;  // 0: half the main shot's power
    // Stage 5: a hit on an enemy record is taken off the boss's hit points
    // (which gate the enemy tests), no enemy is destroyed, the enemy-shot
    // sweep clears state words itself, and the hit-enable byte only gates
    // the damage: a shot touching the boss is spent all the same.
    bool boss_takes_enemy_hits = false;
    bool boss_enable_spends = false;

    // The data-group words and return offsets of each pass. Where none are
    // on record the entry offset stands in (and the entry's linear address
    // for the polls).
    struct Pass {
        Field<DataGroup, uint16_t> state_word, width_word, enemy_word, sfx_word, phase_word, boss_word;
        Field<DataGroup, uint16_t> clip_left, clip_right, clip_top, clip_bottom;
        Field<DataGroup, uint16_t> counter_word, shots_word;  // special pass: frame counter, enemy-shot states
        Field<DataGroup, uint16_t> enable_word{};             // the boss's hit-enable byte
        Field<DataGroup, uint16_t> boss_hp_word{};            // stage 5: the boss's hit points (else boss_word)
        uint16_t ret_enemy_test = 0, ret_destroy = 0, ret_destroy_spent = 0, ret_boss_test = 0, ret_boss_hit = 0;
        uint32_t poll_slot = 0, poll_enemy = 0;
    };
    Pass main_pass{}, special_pass{};
    // The special pass's other calls: dir_from_vector (heading, wanted),
    // dir_to_velocity (kind 25, kind 28), the burst, the enemy-shot test and
    // its removal; its polls of the kind dispatch and the enemy-shot loop.
    uint16_t ret_heading = 0, ret_wanted = 0, ret_velocity25 = 0, ret_velocity28 = 0, ret_burst = 0, ret_shot_test = 0,
             ret_shot_remove = 0;
    uint32_t poll_kind = 0, poll_shots = 0;
};

inline constexpr uint8_t kShellKind = 27, kFragmentKind = 28;

void pshot_step_kind27(CpuRegs* r, const PshotCopy& k);
void pshot_update(CpuRegs* r, const PshotCopy& k);

extern const PshotCopy kPshotStg1, kPshotStg2, kPshotStg3, kPshotStg4, kPshotStg5;
