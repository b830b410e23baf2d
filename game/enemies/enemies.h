// The enemy module of the stage programs: the 16-slot enemy table (clear,
// free-slot search, removal), the destruction of an enemy into a falling
// wreck, and the spawning of enemies from the wave schedule and the bosses.
//
// Each routine is one family over the register record and the program's
// copy record (where its table lies, which data-group words reach which
// segment, its callees and constants):
//
//   QX_ROUTINE(stg3, 0865, 13F8) { enm_find_free(r, kEnmStg3); }
//
// Calls to other modules go through the far-call table by address. The
// module keeps no return offsets of its calls on record; every call pushes
// the entry offset of the calling routine, which only labels traces.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/few.h"
#include "core/field.h"
#include "game/enemies/enemy_slot.h"
#include "game/keyboard/input.h"

namespace enm {

// How a copy of the destruction routine finds the wreck frame and who it
// spares.
enum class WreckFrame : uint8_t {
    kTypeRow,       // first_frame + frame_count of the row of the full type byte
    kShotKindPlus,  // the record's shot_kind + 10
};
// What DI holds while the item routine runs.
enum class DropDi : uint8_t {
    kWorld,   // the world paragraph, loaded while the frame is written
    kCaller,  // as the caller left it
};
// Which stage's set-up cases the spawn runs.
enum class SpawnCases : uint8_t { kStage1, kStage2, kStage3, kStage4 };

struct EnmCopy {
    uint16_t seg;    // load-relative code segment of the module
    uint16_t world;  // load-relative world paragraph
    const EnemySlot::Layout* layout;
    uint16_t table;                         // world offset of slot 0
    Field<DataGroup, uint16_t> table_word;  // holds the world paragraph; every hp access goes through it
    uint16_t types;                         // DS offset of the enemy type table (EnemyTypeRow)

    // Entries (0: the program has no such routine).
    uint16_t clear_off, find_off, remove_off, destroyed_off, spawn_off;

    // enm_destroyed.
    FarVarOf<uint16_t> score;  // low word of the 32-bit score; the high word follows
    FarVarOf<uint8_t> sfx;     // request byte of sound effect 1
    WreckFrame wreck;
    Few<uint8_t, 2> spared;  // type bytes the routine leaves alone
    DropDi drop_di;
    FarAddr item_drop;

    // enm_spawn.
    SpawnCases cases;
    uint8_t last_case;     // selectors above it get no set-up
    bool polls_case_jump;  // the jump to the set-up counts one back edge
    FarAddr rand, dir_from_vector, dir_to_velocity;
    FarVarOf<int16_t> ship_x, ship_y;
    FarVarOf<int16_t> boss_x, boss_y;  // stages 1 and 2
    bool has_clip_bottom;              // stage 1 uses the constant 200
    FarVarOf<int16_t> clip_bottom;
    uint16_t frames;  // world offset of the enemy SpriteFrame table
};

void enm_clear_all(CpuRegs* r, const EnmCopy& k);
void enm_find_free(CpuRegs* r, const EnmCopy& k);
void enm_remove(CpuRegs* r, const EnmCopy& k);
// enm_destroyed and enm_destroyed_stage4.
void enm_destroyed(CpuRegs* r, const EnmCopy& k);
void enm_spawn(CpuRegs* r, const EnmCopy& k);

// Stage 5's spawn, called by the final boss.
struct Spawn5Copy {
    const EnmCopy* base;
    FarVarOf<int16_t> boss_x, boss_y;
};
void enm_spawn_stage5(CpuRegs* r, const Spawn5Copy& k);

// The per-frame step of stages 1, 3 and 4.
enum class UpdBodies : uint8_t {
    kStage1,  // hopper on line 120 without a shot, random re-aim in pattern 8
    kStage3,  // hopper on its own line with a shot at the top of each hop
    kStage4,  // as stage 3, and pattern 8 hangs from the top, 9 follows the keys
    kStage2,  // as stage 3 with stage 1's pattern 8, and 9 a link of the boss's chain
};
// Stage 2's chain: the boss block's places (world offsets) and the swing
// table.
struct ChainPlaces {
    FarVarOf<uint8_t> boss;  // the block's paragraph (the offset is unused)
    uint16_t hp, released, fast, mode, speed_step, counter, x, y, vx, vy;
    FarVarOf<uint8_t> swing;  // eleven speeds, indexed by tick
};
struct UpdCopy {
    const EnmCopy* base;
    uint16_t entry;
    bool body_before_move;      // stage 1 steers, then moves
    bool wreck_at_clip_bottom;  // else wrecks leave below 250
    FarVarOf<int16_t> wreck_bottom;
    Field<DataGroup, uint16_t> frames_word;  // enemy frame widths
    uint16_t ship_frames;                    // world offset of the ship's SpriteFrame table
    FarVarOf<uint16_t> block;                // PlayerBlock
    FarVarOf<uint8_t> lives;                 // StateRecord +09h: 10 times it is the fire period
    FarVarOf<int16_t> clip_left, clip_right, clip_top, clip_bottom;
    FarVarOf<int16_t> land_bottom;  // the hopper's ground
    FarVarOf<uint16_t> input;       // stage 4's pattern 9
    UpdBodies bodies;
    uint32_t bodies_mask;  // patterns with a body; entering one polls
    uint8_t hop_shot_frame;
    Few<uint8_t, 2> quiet;       // types that never fire
    bool barrier_spares_strong;  // the barrier destroys only enemies below 10
    uint8_t hull_flash;
    bool has_harmless;
    uint8_t harmless;     // a type that does the hull no harm
    bool harmless_stays;  // ... and never leaves through the clip window
    ChainPlaces chain;
    FarAddr eshot_fire, eshot_fire_aimed, col_rects_overlap, ply_hit;  // stage 2 fires its pattern shot
};
void enm_update_all(CpuRegs* r, const UpdCopy& u);

// The per-frame step of stage 5.
struct Upd5Copy {
    const EnmCopy* base;
    uint16_t entry;
    FarVarOf<uint8_t> boss;                // the boss block's paragraph (the offset is unused)
    uint16_t boss_pose, boss_vx, boss_vy;  // world offsets
    FarVarOf<uint8_t> fire_signal;         // 0 none, 1 two shots, 2 a fan of eight
    FarVarOf<uint8_t> fan_dirs;            // eight directions
    FarVarOf<uint16_t> block;              // PlayerBlock
    uint16_t ship_frames;                  // world offset of the ship's SpriteFrame table
    FarAddr eshot_fire, col_rects_overlap, ply_hit;
};
void enm_update_stage5(CpuRegs* r, const Upd5Copy& u);

// The slot routines' one loop and the spawn's case jump poll with the
// routine's entry address.
inline constexpr uint32_t poll_id(const EnmCopy& k, uint16_t entry) { return (uint32_t{k.seg} << 4) + entry; }

}  // namespace enm

extern const enm::EnmCopy kEnmStg1, kEnmStg2, kEnmStg3, kEnmStg4, kEnmStg5;
extern const enm::Spawn5Copy kEnmSpawnStg5;
extern const enm::UpdCopy kEnmUpdStg1, kEnmUpdStg2, kEnmUpdStg3, kEnmUpdStg4;
extern const enm::Upd5Copy kEnmUpdStg5;
