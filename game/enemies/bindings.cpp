// Each stage program's enemy module: where its table and data lie and its
// callees, in the record to which each copy's row binds its family; stage
// 5's update is bound here.
//
// No return offset of the module's calls and no poll site is on record:
// calls push, and loops poll with, the calling routine's entry offset.
#include <initializer_list>

#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/enemies/enemies.h"
#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_world.h"

namespace {

using enm::DropDi;
using enm::EnmCopy;
using enm::SpawnCases;
using enm::WreckFrame;
using W = Field<DataGroup, uint16_t>;

template <class T>
constexpr FarVarOf<T> at(uint16_t word, uint16_t off) {
    return FarVarOf<T>{W{word}, off};
}

constexpr uint16_t kSfxEffect1 = 0x0051;
constexpr uint16_t kClipBottom = 0x1A;

using S1 = StageWorld<addr::Stg1>;
using S2 = StageWorld<addr::Stg2>;
using S3 = StageWorld<addr::Stg3>;
using S4 = StageWorld<addr::Stg4>;
using S5 = StageWorld<addr::Stg5>;

// What differs between the enemy modules of stages 1 to 4 beyond the
// places of their routines, tables and callees, which follow from the
// program: the data-group words through which each copy reaches its far
// data, and what the routines do differently.
struct EnmAt {
    const EnemySlot::Layout* layout;
    uint16_t table_word;  // holds the world paragraph
    uint16_t types;       // DS offset of the enemy type table
    uint16_t score_word, sfx_word;
    WreckFrame wreck;
    Few<uint8_t, 2> spared;
    DropDi drop_di;
    SpawnCases cases;
    uint8_t last_case;
    bool polls_case_jump;
    uint16_t ship_word;
    uint16_t boss_word;  // 0: the spawn reads no boss position (stages 3 and 4)
    uint16_t clip_word;  // 0: the spawn takes 200 for the clip bottom (stage 1)
};
template <class P>
constexpr EnmCopy enm_copy(const EnmAt& a) {
    using S = StageWorld<P>;
    return {.seg = P::enm_clear_all.seg,
            .world = P::world,
            .layout = a.layout,
            .table = S::enemies,
            .table_word = W{a.table_word},
            .types = a.types,
            .clear_off = P::enm_clear_all.off,
            .find_off = P::enm_find_free.off,
            .remove_off = P::enm_remove.off,
            .destroyed_off = P::enm_destroyed.off,
            .spawn_off = P::enm_spawn.off,
            .score = at<uint16_t>(a.score_word, S::state_record + StateRecord::score.off),
            .sfx = at<uint8_t>(a.sfx_word, kSfxEffect1),
            .wreck = a.wreck,
            .spared = a.spared,
            .drop_di = a.drop_di,
            .item_drop = P::item_drop,
            .cases = a.cases,
            .last_case = a.last_case,
            .polls_case_jump = a.polls_case_jump,
            .rand = P::crt::rand,
            .dir_from_vector = P::dir_from_vector,
            .dir_to_velocity = P::dir_to_velocity,
            .ship_x = at<int16_t>(a.ship_word, S::player + PlayerBlock::ship_x.off),
            .ship_y = at<int16_t>(a.ship_word, S::player + PlayerBlock::ship_y.off),
            .boss_x = a.boss_word != 0 ? at<int16_t>(a.boss_word, S::boss_x) : FarVarOf<int16_t>{},
            .boss_y = a.boss_word != 0 ? at<int16_t>(a.boss_word, S::boss_y) : FarVarOf<int16_t>{},
            .has_clip_bottom = a.clip_word != 0,
            .clip_bottom = a.clip_word != 0 ? at<int16_t>(a.clip_word, kClipBottom) : FarVarOf<int16_t>{},
            .frames = S::frame_table_a};
}

}  // namespace

const EnmCopy kEnmStg1 = enm_copy<addr::Stg1>({.layout = &EnemySlot::kStage1,
                                               .table_word = 0x0DC8,
                                               .types = 0x00C8,
                                               .score_word = 0x0DD6,
                                               .sfx_word = 0x0DDA,
                                               .wreck = WreckFrame::kTypeRow,
                                               .spared = {},
                                               .drop_di = DropDi::kWorld,
                                               .cases = SpawnCases::kStage1,
                                               .last_case = 8,
                                               .polls_case_jump = true,
                                               .ship_word = 0x0DCC,
                                               .boss_word = 0x0DD8,
                                               .clip_word = 0});
const EnmCopy kEnmStg2 = enm_copy<addr::Stg2>({.layout = &EnemySlot::kStage2to4,
                                               .table_word = 0x0E1C,
                                               .types = 0x00D4,
                                               .score_word = 0x0E30,
                                               .sfx_word = 0x0E32,
                                               .wreck = WreckFrame::kTypeRow,
                                               .spared = {9},
                                               .drop_di = DropDi::kWorld,
                                               .cases = SpawnCases::kStage2,
                                               .last_case = 9,
                                               .polls_case_jump = true,
                                               .ship_word = 0x0E24,
                                               .boss_word = 0x0E26,
                                               .clip_word = 0x0E22});
const EnmCopy kEnmStg3 = enm_copy<addr::Stg3>({.layout = &EnemySlot::kStage2to4,
                                               .table_word = 0x0E08,
                                               .types = 0x00D4,
                                               .score_word = 0x0E18,
                                               .sfx_word = 0x0E1A,
                                               .wreck = WreckFrame::kShotKindPlus,
                                               .spared = {},
                                               .drop_di = DropDi::kCaller,
                                               .cases = SpawnCases::kStage3,
                                               .last_case = 7,
                                               .polls_case_jump = false,
                                               .ship_word = 0x0E10,
                                               .boss_word = 0,
                                               .clip_word = 0x0E0E});
const EnmCopy kEnmStg4 = enm_copy<addr::Stg4>({.layout = &EnemySlot::kStage2to4,
                                               .table_word = 0x0E8A,
                                               .types = 0x00D4,
                                               .score_word = 0x0E9C,
                                               .sfx_word = 0x0E9E,
                                               .wreck = WreckFrame::kTypeRow,
                                               .spared = {4, 5},
                                               .drop_di = DropDi::kWorld,
                                               .cases = SpawnCases::kStage4,
                                               .last_case = 9,
                                               .polls_case_jump = false,
                                               .ship_word = 0x0E92,
                                               .boss_word = 0,
                                               .clip_word = 0x0E90});

// Stage 5 has no remove, destroy or map spawn; its spawn is the boss's.
const EnmCopy kEnmStg5{.seg = addr::stg5::enm_clear_all.seg,
                       .world = addr::stg5::world,
                       .layout = &EnemySlot::kStage5,
                       .table = S5::enemies,
                       .table_word = W{0x0CE4},
                       .types = 0x00D2,
                       .clear_off = addr::stg5::enm_clear_all.off,
                       .find_off = addr::stg5::enm_find_free.off,
                       .remove_off = 0x0000,
                       .destroyed_off = 0x0000,
                       .spawn_off = addr::stg5::enm_spawn_stage5.off,
                       .score = {},
                       .sfx = {},
                       .wreck = WreckFrame::kTypeRow,
                       .spared = {},
                       .drop_di = DropDi::kCaller,
                       .item_drop = {},
                       .cases = SpawnCases::kStage4,
                       .last_case = 0,
                       .polls_case_jump = false,
                       .rand = addr::stg5::crt::rand,
                       .dir_from_vector = {},
                       .dir_to_velocity = addr::stg5::dir_to_velocity,
                       .ship_x = {},
                       .ship_y = {},
                       .boss_x = {},
                       .boss_y = {},
                       .has_clip_bottom = false,
                       .clip_bottom = {},
                       .frames = S5::frame_table_a};

const enm::Spawn5Copy kEnmSpawnStg5{
    .base = &kEnmStg5, .boss_x = at<int16_t>(0x0CE8, S5::boss_x), .boss_y = at<int16_t>(0x0CE8, S5::boss_y)};

namespace {

constexpr uint32_t bodies(std::initializer_list<int> patterns) {
    uint32_t m = 0;
    for (int p : patterns) m |= uint32_t{1} << p;
    return m;
}

}  // namespace

const enm::UpdCopy kEnmUpdStg1{.base = &kEnmStg1,
                               .entry = addr::stg1::enm_update_all.off,
                               .body_before_move = true,
                               .wreck_at_clip_bottom = false,
                               .wreck_bottom = {},
                               .frames_word = W{0x0DCA},
                               .ship_frames = S1::frame_table_b,
                               .block = at<uint16_t>(0x0DCC, S1::player),
                               .lives = at<uint8_t>(0x0DD6, S1::state_record + StateRecord::start_lives.off),
                               .clip_left = at<int16_t>(0x0DCE, 0x14),
                               .clip_right = at<int16_t>(0x0DD0, 0x16),
                               .clip_top = at<int16_t>(0x0DD2, 0x18),
                               .clip_bottom = at<int16_t>(0x0DD4, 0x1A),
                               .land_bottom = {},
                               .input = {},
                               .bodies = enm::UpdBodies::kStage1,
                               .bodies_mask = bodies({3, 4, 5, 7, 8}),
                               .hop_shot_frame = 0,
                               .quiet = {0, 5},
                               .barrier_spares_strong = false,
                               .hull_flash = 1,
                               .has_harmless = false,
                               .harmless = 0,
                               .harmless_stays = false,
                               .chain = {},
                               .eshot_fire = {},
                               .eshot_fire_aimed = addr::stg1::eshot_fire_aimed,
                               .col_rects_overlap = addr::stg1::col_rects_overlap,
                               .ply_hit = addr::stg1::ply_hit};

// Stage 2's case jump takes patterns 1 to 9; 6 has an empty body.
const enm::UpdCopy kEnmUpdStg2{.base = &kEnmStg2,
                               .entry = addr::stg2::enm_update_all.off,
                               .body_before_move = false,
                               .wreck_at_clip_bottom = true,
                               .wreck_bottom = at<int16_t>(0x0E1E, 0x1A),
                               .frames_word = W{0x0E20},
                               .ship_frames = S2::frame_table_b,
                               .block = at<uint16_t>(0x0E24, S2::player),
                               .lives = at<uint8_t>(0x0E30, S2::state_record + StateRecord::start_lives.off),
                               .clip_left = at<int16_t>(0x0E2A, 0x14),
                               .clip_right = at<int16_t>(0x0E2C, 0x16),
                               .clip_top = at<int16_t>(0x0E2E, 0x18),
                               .clip_bottom = at<int16_t>(0x0E22, 0x1A),
                               .land_bottom = at<int16_t>(0x0E22, 0x1A),
                               .input = {},
                               .bodies = enm::UpdBodies::kStage2,
                               .bodies_mask = bodies({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                               .hop_shot_frame = 43,
                               .quiet = {6, 9},
                               .barrier_spares_strong = true,
                               .hull_flash = 1,
                               .has_harmless = true,
                               .harmless = 9,
                               .harmless_stays = true,
                               .chain = {at<uint8_t>(0x0E26, 0x26F2), 0x26F2, 0x26F5, 0x26F6, 0x26F7, 0x26FB, 0x26FC,
                                         0x26FE, 0x2700, 0x2702, 0x2704, at<uint8_t>(0x0E28, 0x00C8)},
                               .eshot_fire = addr::stg2::eshot_fire,
                               .eshot_fire_aimed = addr::stg2::eshot_fire_pattern,
                               .col_rects_overlap = addr::stg2::col_rects_overlap,
                               .ply_hit = addr::stg2::ply_hit};

const enm::UpdCopy kEnmUpdStg3{.base = &kEnmStg3,
                               .entry = addr::stg3::enm_update_all.off,
                               .body_before_move = false,
                               .wreck_at_clip_bottom = true,
                               .wreck_bottom = at<int16_t>(0x0E0A, 0x1A),
                               .frames_word = W{0x0E0C},
                               .ship_frames = S3::frame_table_b,
                               .block = at<uint16_t>(0x0E10, S3::player),
                               .lives = at<uint8_t>(0x0E18, S3::state_record + StateRecord::start_lives.off),
                               .clip_left = at<int16_t>(0x0E12, 0x14),
                               .clip_right = at<int16_t>(0x0E14, 0x16),
                               .clip_top = at<int16_t>(0x0E16, 0x18),
                               .clip_bottom = at<int16_t>(0x0E0E, 0x1A),
                               .land_bottom = at<int16_t>(0x0E0E, 0x1A),
                               .input = {},
                               .bodies = enm::UpdBodies::kStage3,
                               .bodies_mask = bodies({1, 2, 3, 4, 5, 7}),
                               .hop_shot_frame = 17,
                               .quiet = {6},
                               .barrier_spares_strong = true,
                               .hull_flash = 100,
                               .has_harmless = true,
                               .harmless = 9,
                               .harmless_stays = false,
                               .chain = {},
                               .eshot_fire = addr::stg3::eshot_fire,
                               .eshot_fire_aimed = addr::stg3::eshot_fire_aimed,
                               .col_rects_overlap = addr::stg3::col_rects_overlap,
                               .ply_hit = addr::stg3::ply_hit};

const enm::UpdCopy kEnmUpdStg4{.base = &kEnmStg4,
                               .entry = addr::stg4::enm_update_all.off,
                               .body_before_move = false,
                               .wreck_at_clip_bottom = true,
                               .wreck_bottom = at<int16_t>(0x0E8C, 0x1A),
                               .frames_word = W{0x0E8E},
                               .ship_frames = S4::frame_table_b,
                               .block = at<uint16_t>(0x0E92, S4::player),
                               .lives = at<uint8_t>(0x0E9C, S4::state_record + StateRecord::start_lives.off),
                               .clip_left = at<int16_t>(0x0E96, 0x14),
                               .clip_right = at<int16_t>(0x0E98, 0x16),
                               .clip_top = at<int16_t>(0x0E9A, 0x18),
                               .clip_bottom = at<int16_t>(0x0E90, 0x1A),
                               .land_bottom = at<int16_t>(0x0E90, 0x1A),
                               .input = at<uint16_t>(0x0E94, S4::input),
                               .bodies = enm::UpdBodies::kStage4,
                               .bodies_mask = bodies({1, 2, 3, 4, 5, 7, 8, 9}),
                               .hop_shot_frame = 2,
                               .quiet = {4, 5},
                               .barrier_spares_strong = true,
                               .hull_flash = 1,
                               .has_harmless = true,
                               .harmless = 9,
                               .harmless_stays = false,
                               .chain = {},
                               .eshot_fire = addr::stg4::eshot_fire,
                               .eshot_fire_aimed = addr::stg4::eshot_fire_aimed,
                               .col_rects_overlap = addr::stg4::col_rects_overlap,
                               .ply_hit = addr::stg4::ply_hit};

const enm::Upd5Copy kEnmUpdStg5{.base = &kEnmStg5,
                                .entry = addr::stg5::enm_update_all.off,
                                .boss = at<uint8_t>(0x0CE8, S5::boss_frame),
                                .boss_pose = S5::boss_frame,
                                .boss_vx = 0x15CE,
                                .boss_vy = 0x15D0,
                                .fire_signal = at<uint8_t>(0x0CEA, 0x00D0),
                                .fan_dirs = at<uint8_t>(0x0CEC, 0x00C8),
                                .block = at<uint16_t>(0x0CEE, S5::player),
                                .ship_frames = S5::frame_table_b,
                                .eshot_fire = addr::stg5::eshot_fire,
                                .col_rects_overlap = addr::stg5::col_rects_overlap,
                                .ply_hit = addr::stg5::ply_hit};

QX_ROUTINE(stg5, 0848, 0034) { enm::enm_update_stage5(r, kEnmUpdStg5); }

// The bindings of the rows whose component is enemies.
#define QX_COPIES_enemies QX_COPIES_HERE
#include "core/programs/copies.h"
