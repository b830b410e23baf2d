// Each stage program's enemy module: where its table and data lie, its
// callees, and one binding of a family to the program's record per copy.
//
// No return offset of the module's calls and no poll site is on record:
// calls push, and loops poll with, the calling routine's entry offset.
#include <initializer_list>

#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/enemies/enemies.h"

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
constexpr uint16_t kEnemyFrames = 0x244E;

}  // namespace

const EnmCopy kEnmStg1{0x0833,
                       0x15B9,
                       &EnemySlot::kStage1,
                       0x0262,
                       W{0x0DC8},
                       0x00C8,
                       0x0002,
                       0x137F,
                       0x1406,
                       0x142D,
                       0x0C1C,
                       at<uint16_t>(0x0DD6, 0x2659),
                       at<uint8_t>(0x0DDA, kSfxEffect1),
                       WreckFrame::kTypeRow,
                       {0, 0},
                       0,
                       DropDi::kWorld,
                       addr::stg1::item_drop,
                       SpawnCases::kStage1,
                       8,
                       true,
                       addr::stg1::crt::rand,
                       addr::stg1::dir_from_vector,
                       addr::stg1::dir_to_velocity,
                       at<int16_t>(0x0DCC, 0x2862),
                       at<int16_t>(0x0DCC, 0x2864),
                       at<int16_t>(0x0DD8, 0x2677),
                       at<int16_t>(0x0DD8, 0x2679),
                       false,
                       {},
                       0x243A};

const EnmCopy kEnmStg2{0x08AA,
                       0x16C3,
                       &EnemySlot::kStage2to4,
                       0x0282,
                       W{0x0E1C},
                       0x00D4,
                       0x0008,
                       0x1B40,
                       0x1BC7,
                       0x1BEE,
                       0x1247,
                       at<uint16_t>(0x0E30, 0x26DF),
                       at<uint8_t>(0x0E32, kSfxEffect1),
                       WreckFrame::kTypeRow,
                       {9, 0},
                       1,
                       DropDi::kWorld,
                       addr::stg2::item_drop,
                       SpawnCases::kStage2,
                       9,
                       true,
                       addr::stg2::crt::rand,
                       addr::stg2::dir_from_vector,
                       addr::stg2::dir_to_velocity,
                       at<int16_t>(0x0E24, 0x28FE),
                       at<int16_t>(0x0E24, 0x2900),
                       at<int16_t>(0x0E26, 0x26FE),
                       at<int16_t>(0x0E26, 0x2700),
                       true,
                       at<int16_t>(0x0E22, kClipBottom),
                       kEnemyFrames};

const EnmCopy kEnmStg3{0x0865,
                       0x15F4,
                       &EnemySlot::kStage2to4,
                       0x0282,
                       W{0x0E08},
                       0x00D4,
                       0x0002,
                       0x13F8,
                       0x147F,
                       0x14A6,
                       0x0CB8,
                       at<uint16_t>(0x0E18, 0x2671),
                       at<uint8_t>(0x0E1A, kSfxEffect1),
                       WreckFrame::kShotKindPlus,
                       {0, 0},
                       0,
                       DropDi::kCaller,
                       addr::stg3::item_drop,
                       SpawnCases::kStage3,
                       7,
                       false,
                       addr::stg3::crt::rand,
                       addr::stg3::dir_from_vector,
                       addr::stg3::dir_to_velocity,
                       at<int16_t>(0x0E10, 0x2890),
                       at<int16_t>(0x0E10, 0x2892),
                       {},
                       {},
                       true,
                       at<int16_t>(0x0E0E, kClipBottom),
                       kEnemyFrames};

const EnmCopy kEnmStg4{0x0807,
                       0x15C0,
                       &EnemySlot::kStage2to4,
                       0x0282,
                       W{0x0E8A},
                       0x00D4,
                       0x0002,
                       0x15E8,
                       0x166F,
                       0x1696,
                       0x0DC6,
                       at<uint16_t>(0x0E9C, 0x25ED),
                       at<uint8_t>(0x0E9E, kSfxEffect1),
                       WreckFrame::kTypeRow,
                       {4, 5},
                       2,
                       DropDi::kWorld,
                       addr::stg4::item_drop,
                       SpawnCases::kStage4,
                       9,
                       false,
                       addr::stg4::crt::rand,
                       addr::stg4::dir_from_vector,
                       addr::stg4::dir_to_velocity,
                       at<int16_t>(0x0E92, 0x280C),
                       at<int16_t>(0x0E92, 0x280E),
                       {},
                       {},
                       true,
                       at<int16_t>(0x0E90, kClipBottom),
                       kEnemyFrames};

// Stage 5 has no remove, destroy or map spawn; its spawn is the boss's.
const EnmCopy kEnmStg5{0x0848,
                       0x13F3,
                       &EnemySlot::kStage5,
                       0x0262,
                       W{0x0CE4},
                       0x00D2,
                       0x0002,
                       0x0994,
                       0x0000,
                       0x0000,
                       0x06D0,
                       {},
                       {},
                       WreckFrame::kTypeRow,
                       {0, 0},
                       0,
                       DropDi::kCaller,
                       {},
                       SpawnCases::kStage4,
                       0,
                       false,
                       addr::stg5::crt::rand,
                       {},
                       addr::stg5::dir_to_velocity,
                       {},
                       {},
                       {},
                       {},
                       false,
                       {},
                       0x141B};

const enm::Spawn5Copy kEnmSpawnStg5{&kEnmStg5, at<int16_t>(0x0CE8, 0x15CA), at<int16_t>(0x0CE8, 0x15CC)};

namespace {

constexpr uint32_t bodies(std::initializer_list<int> patterns) {
    uint32_t m = 0;
    for (int p : patterns) m |= uint32_t{1} << p;
    return m;
}

}  // namespace

const enm::UpdCopy kEnmUpdStg1{&kEnmStg1,
                               0x0034,
                               true,
                               false,
                               {},
                               W{0x0DCA},
                               0x3C9A,
                               at<uint16_t>(0x0DCC, 0x284E),
                               at<uint8_t>(0x0DD6, 0x265D),
                               at<int16_t>(0x0DCE, 0x14),
                               at<int16_t>(0x0DD0, 0x16),
                               at<int16_t>(0x0DD2, 0x18),
                               at<int16_t>(0x0DD4, 0x1A),
                               {},
                               {},
                               enm::UpdBodies::kStage1,
                               bodies({3, 4, 5, 7, 8}),
                               0,
                               {0, 5},
                               2,
                               false,
                               1,
                               false,
                               0,
                               false,
                               {},
                               {},
                               addr::stg1::eshot_fire_aimed,
                               addr::stg1::col_rects_overlap,
                               addr::stg1::ply_hit};

// Stage 2's case jump takes patterns 1 to 9; 6 has an empty body.
const enm::UpdCopy kEnmUpdStg2{&kEnmStg2,
                               0x003A,
                               false,
                               true,
                               at<int16_t>(0x0E1E, 0x1A),
                               W{0x0E20},
                               0x3D36,
                               at<uint16_t>(0x0E24, 0x28EA),
                               at<uint8_t>(0x0E30, 0x26E3),
                               at<int16_t>(0x0E2A, 0x14),
                               at<int16_t>(0x0E2C, 0x16),
                               at<int16_t>(0x0E2E, 0x18),
                               at<int16_t>(0x0E22, 0x1A),
                               at<int16_t>(0x0E22, 0x1A),
                               {},
                               enm::UpdBodies::kStage2,
                               bodies({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                               43,
                               {6, 9},
                               2,
                               true,
                               1,
                               true,
                               9,
                               true,
                               {at<uint8_t>(0x0E26, 0x26F2), 0x26F2, 0x26F5, 0x26F6, 0x26F7, 0x26FB, 0x26FC, 0x26FE,
                                0x2700, 0x2702, 0x2704, at<uint8_t>(0x0E28, 0x00C8)},
                               addr::stg2::eshot_fire,
                               addr::stg2::eshot_fire_pattern,
                               addr::stg2::col_rects_overlap,
                               addr::stg2::ply_hit};

const enm::UpdCopy kEnmUpdStg3{&kEnmStg3,
                               0x0034,
                               false,
                               true,
                               at<int16_t>(0x0E0A, 0x1A),
                               W{0x0E0C},
                               0x3CC8,
                               at<uint16_t>(0x0E10, 0x287C),
                               at<uint8_t>(0x0E18, 0x2675),
                               at<int16_t>(0x0E12, 0x14),
                               at<int16_t>(0x0E14, 0x16),
                               at<int16_t>(0x0E16, 0x18),
                               at<int16_t>(0x0E0E, 0x1A),
                               at<int16_t>(0x0E0E, 0x1A),
                               {},
                               enm::UpdBodies::kStage3,
                               bodies({1, 2, 3, 4, 5, 7}),
                               17,
                               {6, 0},
                               1,
                               true,
                               100,
                               true,
                               9,
                               false,
                               {},
                               addr::stg3::eshot_fire,
                               addr::stg3::eshot_fire_aimed,
                               addr::stg3::col_rects_overlap,
                               addr::stg3::ply_hit};

const enm::UpdCopy kEnmUpdStg4{&kEnmStg4,
                               0x0034,
                               false,
                               true,
                               at<int16_t>(0x0E8C, 0x1A),
                               W{0x0E8E},
                               0x3C44,
                               at<uint16_t>(0x0E92, 0x27F8),
                               at<uint8_t>(0x0E9C, 0x25F1),
                               at<int16_t>(0x0E96, 0x14),
                               at<int16_t>(0x0E98, 0x16),
                               at<int16_t>(0x0E9A, 0x18),
                               at<int16_t>(0x0E90, 0x1A),
                               at<int16_t>(0x0E90, 0x1A),
                               at<uint16_t>(0x0E94, 0x2622),
                               enm::UpdBodies::kStage4,
                               bodies({1, 2, 3, 4, 5, 7, 8, 9}),
                               2,
                               {4, 5},
                               2,
                               true,
                               1,
                               true,
                               9,
                               false,
                               {},
                               addr::stg4::eshot_fire,
                               addr::stg4::eshot_fire_aimed,
                               addr::stg4::col_rects_overlap,
                               addr::stg4::ply_hit};

const enm::Upd5Copy kEnmUpdStg5{&kEnmStg5,
                                0x0034,
                                at<uint8_t>(0x0CE8, 0x15C3),
                                0x15C3,
                                0x15CE,
                                0x15D0,
                                at<uint8_t>(0x0CEA, 0x00D0),
                                at<uint8_t>(0x0CEC, 0x00C8),
                                at<uint16_t>(0x0CEE, 0x17A2),
                                0x2BE3,
                                addr::stg5::eshot_fire,
                                addr::stg5::col_rects_overlap,
                                addr::stg5::ply_hit};

QX_ROUTINE(stg1, 0833, 0002) { enm::enm_clear_all(r, kEnmStg1); }
QX_ROUTINE(stg1, 0833, 0034) { enm::enm_update_all(r, kEnmUpdStg1); }
QX_ROUTINE(stg1, 0833, 0C1C) { enm::enm_spawn(r, kEnmStg1); }
QX_ROUTINE(stg1, 0833, 137F) { enm::enm_find_free(r, kEnmStg1); }
QX_ROUTINE(stg1, 0833, 1406) { enm::enm_remove(r, kEnmStg1); }
QX_ROUTINE(stg1, 0833, 142D) { enm::enm_destroyed(r, kEnmStg1); }

QX_ROUTINE(stg2, 08AA, 0008) { enm::enm_clear_all(r, kEnmStg2); }
QX_ROUTINE(stg2, 08AA, 003A) { enm::enm_update_all(r, kEnmUpdStg2); }
QX_ROUTINE(stg2, 08AA, 1247) { enm::enm_spawn(r, kEnmStg2); }
QX_ROUTINE(stg2, 08AA, 1B40) { enm::enm_find_free(r, kEnmStg2); }
QX_ROUTINE(stg2, 08AA, 1BC7) { enm::enm_remove(r, kEnmStg2); }
QX_ROUTINE(stg2, 08AA, 1BEE) { enm::enm_destroyed(r, kEnmStg2); }

QX_ROUTINE(stg3, 0865, 0002) { enm::enm_clear_all(r, kEnmStg3); }
QX_ROUTINE(stg3, 0865, 0034) { enm::enm_update_all(r, kEnmUpdStg3); }
QX_ROUTINE(stg3, 0865, 0CB8) { enm::enm_spawn(r, kEnmStg3); }
QX_ROUTINE(stg3, 0865, 13F8) { enm::enm_find_free(r, kEnmStg3); }
QX_ROUTINE(stg3, 0865, 147F) { enm::enm_remove(r, kEnmStg3); }
QX_ROUTINE(stg3, 0865, 14A6) { enm::enm_destroyed(r, kEnmStg3); }

QX_ROUTINE(stg4, 0807, 0002) { enm::enm_clear_all(r, kEnmStg4); }
QX_ROUTINE(stg4, 0807, 0034) { enm::enm_update_all(r, kEnmUpdStg4); }
QX_ROUTINE(stg4, 0807, 0DC6) { enm::enm_spawn(r, kEnmStg4); }
QX_ROUTINE(stg4, 0807, 15E8) { enm::enm_find_free(r, kEnmStg4); }
QX_ROUTINE(stg4, 0807, 166F) { enm::enm_remove(r, kEnmStg4); }
QX_ROUTINE(stg4, 0807, 1696) { enm::enm_destroyed(r, kEnmStg4); }

QX_ROUTINE(stg5, 0848, 0002) { enm::enm_clear_all(r, kEnmStg5); }
QX_ROUTINE(stg5, 0848, 0034) { enm::enm_update_stage5(r, kEnmUpdStg5); }
QX_ROUTINE(stg5, 0848, 06D0) { enm::enm_spawn_stage5(r, kEnmSpawnStg5); }
QX_ROUTINE(stg5, 0848, 0994) { enm::enm_find_free(r, kEnmStg5); }
