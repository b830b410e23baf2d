// Enemy shots and the 16-direction arithmetic of the stage programs: the
// direction routines, the enemy-shot table (clear, free-slot search,
// removal), firing (straight, aimed, stage 2's patterns) and the per-frame
// movement of the enemy shots with their hits on the barrier, the ship and
// the pods.
//
// Each routine is one family over the register record and the program's
// copy record:
//
//   QX_ROUTINE(stg3, 05B0, 2648) { eshot_fire(r, kEshotStg3); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/enemies/enemy_slot.h"
#include "game/enemy_shots/shot_slot.h"
#include "game/keyboard/input.h"

// Direction n (0..15, 22.5 degrees apart, 0 down the screen, 4 left, 8 up,
// 12 right) as a velocity of 300 hundredths of a pixel per frame.
struct DirVelocity {
    int16_t x, y;
};
inline constexpr DirVelocity kDirVelocity[16] = {
    {.x = 0, .y = 300},  {.x = -115, .y = 277},  {.x = -212, .y = 212},  {.x = -277, .y = 115},
    {.x = -300, .y = 0}, {.x = -277, .y = -115}, {.x = -212, .y = -212}, {.x = -115, .y = -277},
    {.x = 0, .y = -300}, {.x = 115, .y = -277},  {.x = 212, .y = -212},  {.x = 277, .y = -115},
    {.x = 300, .y = 0},  {.x = 277, .y = 115},   {.x = 212, .y = 212},   {.x = 115, .y = 277},
};

inline constexpr uint16_t kEnemyShots = 32, kMainShots = 23, kSpecialShots = 8;
inline constexpr uint16_t kEnemyShotTable = 0x0002;
inline constexpr int16_t kRemovedX = 500;

// What a program's copy of the shot module holds of its own. Its data-group
// words lie one after the other: from `words` the three tables' (enemy
// shots, main, special); from `clip_words` the update's clip right, (a word
// between), clip bottom, the ship's, clip left and clip top. The update's
// return offsets and its slot loop's poll site lie at the same distances
// from its entry in every copy that has them on record (`sites_on_record`);
// in the others the routine's entry offset stands in for them (traces only).
struct EshotAt {
    const char* program;
    const ShotSlot::Layout* layout;
    uint16_t words, clip_words;

    // Entry offsets in `seg` of the routines not every program has; 0: the
    // program has no such routine.
    uint16_t remove_off, aimed_off, pattern_off;

    // The enemy records that aim.
    const EnemySlot::Layout* enemy_layout;
    Field<EnemySlot, uint8_t> shot_kind;  // the byte an aimed shot takes as its kind

    // The aimed shot: strength and frame (stage 3 draws the frame: rand % 4 + 17).
    int16_t aimed_strength;
    uint8_t aimed_frame;
    bool aimed_frame_drawn;

    FarAddr ply_destroy;
    // false: stage 5's update, in which every contact ends the shot, nothing
    // accelerates and a removal only clears the state word.
    bool strength;
    bool sites_on_record = false;
};

// What a copy takes from its program's names and the stage's world, and
// what follows from its own values.
struct EshotDerived {
    uint16_t seg;    // load-relative code segment of the module
    uint16_t world;  // load-relative world paragraph

    // The data-group words through which the three tables' state words are
    // reached (enemy shots, main shots, special shots); the other fields go
    // through the world paragraph.
    Field<DataGroup, uint16_t> shots_word, main_word, special_word;
    uint16_t main_start, special_start;

    // Entry offsets in `seg` of the routines every program has.
    uint16_t clear_off, find_off, fire_off, update_off;
    uint16_t to_velocity_off, from_vector_off;
    FarAddr abs, rand;  // the C runtime's abs and rand

    // The ship (its shield word) and the enemy records.
    FarVarOf<uint16_t> ship;
    uint16_t enemies;

    // The per-frame update: the clip words, the two sprite-frame tables
    // (enemy shots; ship, barrier and pods), the callees.
    FarVarOf<uint16_t> clip_right, clip_left, clip_bottom, clip_top;
    uint16_t shot_frames, ship_frames;
    FarAddr overlap, ply_hit;
    uint16_t update_loop;  // the slot loop's back edge
    // The update's return offsets: clip removal, abs, barrier test, barrier
    // removal, ship test, ply_destroy, ply_hit, removal after ply_hit, pod
    // tests 1..3, pod removal.
    uint16_t ret_update[12];
};

// One stage program's shot module.
struct EshotCopy : EshotAt, EshotDerived {};

void dir_to_velocity(CpuRegs* r, const EshotCopy& k);
void dir_from_vector(CpuRegs* r, const EshotCopy& k);
void eshot_clear_tables(CpuRegs* r, const EshotCopy& k);
void eshot_find_free(CpuRegs* r, const EshotCopy& k);
void eshot_remove(CpuRegs* r, const EshotCopy& k);
void eshot_fire(CpuRegs* r, const EshotCopy& k);
void eshot_fire_aimed(CpuRegs* r, const EshotCopy& k);
void eshot_fire_pattern(CpuRegs* r, const EshotCopy& k);
void eshot_update(CpuRegs* r, const EshotCopy& k);

extern const EshotCopy kEshotStg1, kEshotStg2, kEshotStg3, kEshotStg4, kEshotStg5;
