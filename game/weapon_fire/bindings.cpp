// Each stage program's weapon module: its tables, data-group words and
// return offsets, in the record to which each copy's row binds its family.
#include "core/routine.h"
#include "core/programs/runtime.h"
#include "core/programs/addresses.h"
#include "game/stage_loop/stage_world.h"
#include "game/weapon_fire/weapon_fire.h"

namespace {

using W = Field<DataGroup, uint16_t>;

constexpr uint16_t kMainSearched = 15, kSpecialRecords = 8;
constexpr uint16_t kSfxSlots = 0x0050, kSfxSlotsStg5 = 0x004E;

// What a program's copy holds of its own. Its data-group words lie one after
// the other from `words`: the main table's state words, (a word between),
// the ship block's, the option shot's frame widths, the sound-effect slots',
// the other frame widths, the special table's for kind 25, the targets', the
// special table's. The return offsets lie at the same distances from their
// routine's entry in every copy, the special ones moved by `special_shift`.
struct StageWpn {
    const ShotSlot::Layout* layout;
    uint16_t words;
    uint16_t sfx_slots;
    uint16_t target_stride;
    bool target_boss = false;  // kind 25 aims by the boss's hit points, not the enemies
    int special_shift = 0;
};
constexpr uint16_t kRetMainTest = 0x0263, kRetMainShot = 0x02C3;
constexpr uint16_t kRetSpecial[5] = {0x0205, 0x0355, 0x046E, 0x05A0, 0x05C1};

template <class P>
constexpr WpnCopy wpn_copy(const StageWpn& a) {
    using V = StageWorld<P>;
    const auto word = [&a](int i) { return W{static_cast<uint16_t>(a.words + 2 * i)}; };
    constexpr uint16_t main = P::wpn_fire_main.off, special = P::wpn_fire_special.off;
    const auto ret_special = [&a](int i) {
        return static_cast<uint16_t>(addr::past(special, kRetSpecial[i]) + a.special_shift);
    };
    return WpnCopy{.seg = P::wpn_fire_main.seg,
                   .world = P::world,
                   .find_main_off = P::wpn_find_free_main.off,
                   .find_special_off = P::wpn_find_free_special.off,
                   .fire_main_off = main,
                   .fire_special_off = special,
                   .layout = a.layout,
                   .main = {.state_word = word(0), .start = V::main_shots, .count = kMainSearched},
                   .special = {.state_word = word(8), .start = V::special_shots, .count = kSpecialRecords},
                   .special_word_kind25 = word(6),
                   .block = {word(2), V::player},
                   .frames = V::frame_table_b,
                   .frames_word_option = word(3),
                   .frames_word = word(5),
                   .sfx_slot0 = {word(4), a.sfx_slots},
                   .target_word = word(7),
                   .targets = a.target_boss ? V::boss_hp : V::enemies,
                   .target_stride = a.target_stride,
                   .target_boss = a.target_boss,
                   .ret_main_test = addr::past(main, kRetMainTest),
                   .ret_main_shot = addr::past(main, kRetMainShot),
                   .ret_special = {ret_special(0), ret_special(1), ret_special(2), ret_special(3), ret_special(4)}};
}

}  // namespace

const WpnCopy kWpnStg1 =
    wpn_copy<addr::Stg1>({.layout = &ShotSlot::kShort, .words = 0x0D8C, .sfx_slots = kSfxSlots, .target_stride = 19});
const WpnCopy kWpnStg2 =
    wpn_copy<addr::Stg2>({.layout = &ShotSlot::kLong, .words = 0x0DE4, .sfx_slots = kSfxSlots, .target_stride = 20});
const WpnCopy kWpnStg3 =
    wpn_copy<addr::Stg3>({.layout = &ShotSlot::kLong, .words = 0x0DCC, .sfx_slots = kSfxSlots, .target_stride = 20});
const WpnCopy kWpnStg4 =
    wpn_copy<addr::Stg4>({.layout = &ShotSlot::kLong, .words = 0x0E4E, .sfx_slots = kSfxSlots, .target_stride = 20});
// Stage 5 aims its homing shots by its boss's hit points, and its
// fire_special is 0Eh shorter before its calls.
const WpnCopy kWpnStg5 = wpn_copy<addr::Stg5>({.layout = &ShotSlot::kShort,
                                               .words = 0x0CA4,
                                               .sfx_slots = kSfxSlotsStg5,
                                               .target_stride = 0,
                                               .target_boss = true,
                                               .special_shift = -0x0E});

// The bindings of the rows whose component is weapon_fire.
#define QX_COPIES_weapon_fire QX_COPIES_HERE
#include "core/programs/copies.h"
