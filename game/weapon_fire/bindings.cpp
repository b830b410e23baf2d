// Each stage program's weapon module: its tables, data-group words and
// return offsets, and one binding of a family to the program's record per
// copy.
#include "core/routine.h"
#include "game/weapon_fire/weapon_fire.h"

namespace {

using W = Field<DataGroup, uint16_t>;

constexpr uint16_t kMainSearched = 15, kSpecialRecords = 8;
constexpr uint16_t kSfxSlots = 0x0050, kSfxSlotsStg5 = 0x004E;

}  // namespace

const WpnCopy kWpnStg1{0x058D,
                       0x15B9,
                       0x0CAD,
                       0x0D34,
                       0x0084,
                       0x058F,
                       &ShotSlot::kShort,
                       {W{0x0D8C}, 0x2694, kMainSearched},
                       {W{0x0D9C}, 0x0392, kSpecialRecords},
                       W{0x0D98},
                       {W{0x0D90}, 0x284E},
                       0x3C9A,
                       W{0x0D92},
                       W{0x0D96},
                       {W{0x0D94}, kSfxSlots},
                       W{0x0D9A},
                       0x0262,
                       19,
                       false,
                       0x02E7,
                       0x0347,
                       {0x0794, 0x08E4, 0x09FD, 0x0B2F, 0x0B50}};
const WpnCopy kWpnStg2{0x05CA,
                       0x16C3,
                       0x0CA9,
                       0x0D30,
                       0x0080,
                       0x058B,
                       &ShotSlot::kLong,
                       {W{0x0DE4}, 0x271A, kMainSearched},
                       {W{0x0DF4}, 0x03C2, kSpecialRecords},
                       W{0x0DF0},
                       {W{0x0DE8}, 0x28EA},
                       0x3D36,
                       W{0x0DEA},
                       W{0x0DEE},
                       {W{0x0DEC}, kSfxSlots},
                       W{0x0DF2},
                       0x0282,
                       20,
                       false,
                       0x02E3,
                       0x0343,
                       {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}};
const WpnCopy kWpnStg3{0x05B0,
                       0x15F4,
                       0x0CA9,
                       0x0D30,
                       0x0080,
                       0x058B,
                       &ShotSlot::kLong,
                       {W{0x0DCC}, 0x26AC, kMainSearched},
                       {W{0x0DDC}, 0x03C2, kSpecialRecords},
                       W{0x0DD8},
                       {W{0x0DD0}, 0x287C},
                       0x3CC8,
                       W{0x0DD2},
                       W{0x0DD6},
                       {W{0x0DD4}, kSfxSlots},
                       W{0x0DDA},
                       0x0282,
                       20,
                       false,
                       0x02E3,
                       0x0343,
                       {0x0790, 0x08E0, 0x09F9, 0x0B2B, 0x0B4C}};
const WpnCopy kWpnStg4{0x0560,
                       0x15C0,
                       0x0CA3,
                       0x0D2A,
                       0x007A,
                       0x0585,
                       &ShotSlot::kLong,
                       {W{0x0E4E}, 0x2628, kMainSearched},
                       {W{0x0E5E}, 0x03C2, kSpecialRecords},
                       W{0x0E5A},
                       {W{0x0E52}, 0x27F8},
                       0x3C44,
                       W{0x0E54},
                       W{0x0E58},
                       {W{0x0E56}, kSfxSlots},
                       W{0x0E5C},
                       0x0282,
                       20,
                       false,
                       0x02DD,
                       0x033D,
                       {0x078A, 0x08DA, 0x09F3, 0x0B25, 0x0B46}};
// Stage 5 aims its homing shots by its boss's hit points.
const WpnCopy kWpnStg5{0x05BB,
                       0x13F3,
                       0x0C9F,
                       0x0D26,
                       0x0084,
                       0x058F,
                       &ShotSlot::kShort,
                       {W{0x0CA4}, 0x15E8, kMainSearched},
                       {W{0x0CB4}, 0x03A2, kSpecialRecords},
                       W{0x0CB0},
                       {W{0x0CA8}, 0x17A2},
                       0x2BE3,
                       W{0x0CAA},
                       W{0x0CAE},
                       {W{0x0CAC}, kSfxSlotsStg5},
                       W{0x0CB2},
                       0x15D2,
                       0,
                       true,
                       0x02E7,
                       0x0347,
                       {0x0786, 0x08D6, 0x09EF, 0x0B21, 0x0B42}};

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
