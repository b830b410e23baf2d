// Each stage program's weapon module: its tables, data-group words and
// return offsets, and one binding of a family to the program's record per
// copy.
#include "core/routine.h"
#include "core/programs/runtime.h"
#include "game/weapon_fire/weapon_fire.h"
#include "core/programs/addresses.h"

namespace {

using W = Field<DataGroup, uint16_t>;

constexpr uint16_t kMainSearched = 15, kSpecialRecords = 8;
constexpr uint16_t kSfxSlots = 0x0050, kSfxSlotsStg5 = 0x004E;

}  // namespace

const WpnCopy kWpnStg1{.seg = addr::stg1::wpn_fire_main.seg,
                       .world = addr::stg1::world,
                       .find_main_off = addr::stg1::wpn_find_free_main.off,
                       .find_special_off = addr::stg1::wpn_find_free_special.off,
                       .fire_main_off = addr::stg1::wpn_fire_main.off,
                       .fire_special_off = addr::stg1::wpn_fire_special.off,
                       .layout = &ShotSlot::kShort,
                       .main = {.state_word = W{0x0D8C}, .start = 0x2694, .count = kMainSearched},
                       .special = {.state_word = W{0x0D9C}, .start = 0x0392, .count = kSpecialRecords},
                       .special_word_kind25 = W{0x0D98},
                       .block = {W{0x0D90}, 0x284E},
                       .frames = 0x3C9A,
                       .frames_word_option = W{0x0D92},
                       .frames_word = W{0x0D96},
                       .sfx_slot0 = {W{0x0D94}, kSfxSlots},
                       .target_word = W{0x0D9A},
                       .targets = 0x0262,
                       .target_stride = 19,
                       .target_boss = false,
                       .ret_main_test = 0x02E7,
                       .ret_main_shot = 0x0347,
                       .ret_special = {0x0794, 0x08E4, 0x09FD, 0x0B2F, 0x0B50}};
const WpnCopy kWpnStg2{.seg = addr::stg2::wpn_fire_main.seg,
                       .world = addr::stg2::world,
                       .find_main_off = addr::stg2::wpn_find_free_main.off,
                       .find_special_off = addr::stg2::wpn_find_free_special.off,
                       .fire_main_off = addr::stg2::wpn_fire_main.off,
                       .fire_special_off = addr::stg2::wpn_fire_special.off,
                       .layout = &ShotSlot::kLong,
                       .main = {.state_word = W{0x0DE4}, .start = 0x271A, .count = kMainSearched},
                       .special = {.state_word = W{0x0DF4}, .start = 0x03C2, .count = kSpecialRecords},
                       .special_word_kind25 = W{0x0DF0},
                       .block = {W{0x0DE8}, 0x28EA},
                       .frames = 0x3D36,
                       .frames_word_option = W{0x0DEA},
                       .frames_word = W{0x0DEE},
                       .sfx_slot0 = {W{0x0DEC}, kSfxSlots},
                       .target_word = W{0x0DF2},
                       .targets = 0x0282,
                       .target_stride = 20,
                       .target_boss = false,
                       .ret_main_test = 0x02E3,
                       .ret_main_shot = 0x0343,
                       .ret_special = {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}};
const WpnCopy kWpnStg3{.seg = addr::stg3::wpn_fire_main.seg,
                       .world = addr::stg3::world,
                       .find_main_off = addr::stg3::wpn_find_free_main.off,
                       .find_special_off = addr::stg3::wpn_find_free_special.off,
                       .fire_main_off = addr::stg3::wpn_fire_main.off,
                       .fire_special_off = addr::stg3::wpn_fire_special.off,
                       .layout = &ShotSlot::kLong,
                       .main = {.state_word = W{0x0DCC}, .start = 0x26AC, .count = kMainSearched},
                       .special = {.state_word = W{0x0DDC}, .start = 0x03C2, .count = kSpecialRecords},
                       .special_word_kind25 = W{0x0DD8},
                       .block = {W{0x0DD0}, 0x287C},
                       .frames = 0x3CC8,
                       .frames_word_option = W{0x0DD2},
                       .frames_word = W{0x0DD6},
                       .sfx_slot0 = {W{0x0DD4}, kSfxSlots},
                       .target_word = W{0x0DDA},
                       .targets = 0x0282,
                       .target_stride = 20,
                       .target_boss = false,
                       .ret_main_test = 0x02E3,
                       .ret_main_shot = 0x0343,
                       .ret_special = {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}};
const WpnCopy kWpnStg4{.seg = addr::stg4::wpn_fire_main.seg,
                       .world = addr::stg4::world,
                       .find_main_off = addr::stg4::wpn_find_free_main.off,
                       .find_special_off = addr::stg4::wpn_find_free_special.off,
                       .fire_main_off = addr::stg4::wpn_fire_main.off,
                       .fire_special_off = addr::stg4::wpn_fire_special.off,
                       .layout = &ShotSlot::kLong,
                       .main = {.state_word = W{0x0E4E}, .start = 0x2628, .count = kMainSearched},
                       .special = {.state_word = W{0x0E5E}, .start = 0x03C2, .count = kSpecialRecords},
                       .special_word_kind25 = W{0x0E5A},
                       .block = {W{0x0E52}, 0x27F8},
                       .frames = 0x3C44,
                       .frames_word_option = W{0x0E54},
                       .frames_word = W{0x0E58},
                       .sfx_slot0 = {W{0x0E56}, kSfxSlots},
                       .target_word = W{0x0E5C},
                       .targets = 0x0282,
                       .target_stride = 20,
                       .target_boss = false,
                       .ret_main_test = 0x02DD,
                       .ret_main_shot = 0x033D,
                       .ret_special = {0x078A, 0x08DA, 0x09F3, 0x0B25, 0x0B46}};
// Stage 5 aims its homing shots by its boss's hit points.
const WpnCopy kWpnStg5{.seg = addr::stg5::wpn_fire_main.seg,
                       .world = addr::stg5::world,
                       .find_main_off = addr::stg5::wpn_find_free_main.off,
                       .find_special_off = addr::stg5::wpn_find_free_special.off,
                       .fire_main_off = addr::stg5::wpn_fire_main.off,
                       .fire_special_off = addr::stg5::wpn_fire_special.off,
                       .layout = &ShotSlot::kShort,
                       .main = {.state_word = W{0x0CA4}, .start = 0x15E8, .count = kMainSearched},
                       .special = {.state_word = W{0x0CB4}, .start = 0x03A2, .count = kSpecialRecords},
                       .special_word_kind25 = W{0x0CB0},
                       .block = {W{0x0CA8}, 0x17A2},
                       .frames = 0x2BE3,
                       .frames_word_option = W{0x0CAA},
                       .frames_word = W{0x0CAE},
                       .sfx_slot0 = {W{0x0CAC}, kSfxSlotsStg5},
                       .target_word = W{0x0CB2},
                       .targets = 0x15D2,
                       .target_stride = 0,
                       .target_boss = true,
                       .ret_main_test = 0x02E7,
                       .ret_main_shot = 0x0347,
                       .ret_special = {0x0786, 0x08D6, 0x09EF, 0x0B21, 0x0B42}};

QX_ROUTINE(stg1, 058D, 0084) { wpn_fire_main(r, kWpnStg1); }
QX_ROUTINE(stg1, 058D, 058F) { wpn_fire_special(r, kWpnStg1); }
QX_ROUTINE(stg1, 058D, 0CAD) { wpn_find_free_main(r, kWpnStg1); }
QX_ROUTINE(stg1, 058D, 0D34) { wpn_find_free_special(r, kWpnStg1); }

QX_ROUTINE(stg2, 05CA, 0080) { wpn_fire_main(r, kWpnStg2); }
QX_ROUTINE(stg2, 05CA, 058B) { wpn_fire_special(r, kWpnStg2); }
QX_ROUTINE(stg2, 05CA, 0CA9) { wpn_find_free_main(r, kWpnStg2); }
QX_ROUTINE(stg2, 05CA, 0D30) { wpn_find_free_special(r, kWpnStg2); }

QX_ROUTINE(stg3, 05B0, 0080) { wpn_fire_main(r, kWpnStg3); }
QX_ROUTINE(stg3, 05B0, 058B) { wpn_fire_special(r, kWpnStg3); }
QX_ROUTINE(stg3, 05B0, 0CA9) { wpn_find_free_main(r, kWpnStg3); }
QX_ROUTINE(stg3, 05B0, 0D30) { wpn_find_free_special(r, kWpnStg3); }

QX_ROUTINE(stg4, 0560, 007A) { wpn_fire_main(r, kWpnStg4); }
QX_ROUTINE(stg4, 0560, 0585) { wpn_fire_special(r, kWpnStg4); }
QX_ROUTINE(stg4, 0560, 0CA3) { wpn_find_free_main(r, kWpnStg4); }
QX_ROUTINE(stg4, 0560, 0D2A) { wpn_find_free_special(r, kWpnStg4); }

QX_ROUTINE(stg5, 05BB, 0084) { wpn_fire_main(r, kWpnStg5); }
QX_ROUTINE(stg5, 05BB, 058F) { wpn_fire_special(r, kWpnStg5); }
QX_ROUTINE(stg5, 05BB, 0C9F) { wpn_find_free_main(r, kWpnStg5); }
QX_ROUTINE(stg5, 05BB, 0D26) { wpn_find_free_special(r, kWpnStg5); }
