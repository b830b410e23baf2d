// Each stage program's ship module and the select program's pad reader:
// their data places and callees, in the records to which each copy's row
// binds its family.
//
// The pad reader's one loop, the weapon step, has no poll site of its own
// on record; it polls with the routine's entry address.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/player_ship/player_block.h"
#include "game/player_ship/player_ship.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_world.h"

namespace {

using W = Field<DataGroup, uint16_t>;

template <class T>
constexpr FarVarOf<T> at(uint16_t word, uint16_t off) {
    return FarVarOf<T>{W{word}, off};
}
constexpr uint16_t kClipLeft = 0x14, kClipRight = 0x16, kClipTop = 0x18, kClipBottom = 0x1A;
constexpr uint16_t kGlide = 0x0001;

// What a program's copy holds of its own: where it keeps the ship block
// (with the data-group word of its segment), the word through which ply_init
// reaches the state record, and the first of the words that ply_update,
// ply_lose_life and the pad reader reach their variables through, one after
// the other: ply_update's frame table, clip bottom, entry_glide, InputWord,
// clip left, right, top; ply_lose_life's full shield, entry_glide, starting
// lives, phase, continues, song; the pad's InputWord.
struct StagePlaces {
    const PlayerBlockPlace& block;
    uint16_t init_word;
    uint16_t words;
};
template <class P>
constexpr PlyCopy stage_copy(const StagePlaces& a) {
    using V = StageWorld<P>;
    const auto word = [&a](int i) { return static_cast<uint16_t>(a.words + 2 * i); };
    const auto record = [](const auto& field) { return static_cast<uint16_t>(V::state_record + field.off); };
    constexpr uint16_t seg = P::ply_init.seg, update = P::ply_update.off, lose = P::ply_lose_life.off;
    constexpr uint16_t destroy = P::ply_destroy.off;
    PlyCopy k{};
    k.seg = seg;
    k.world = P::world;
    if constexpr (requires { P::ply_reset; }) k.reset_off = P::ply_reset.off;
    k.init_off = P::ply_init.off;
    k.update_off = update;
    k.hit_off = P::ply_hit.off;
    k.destroy_off = destroy;
    k.lose_off = lose;
    k.init_sets_position = k.reset_off == 0;
    k.block = at<uint16_t>(a.block.ship_seg_word, V::player);
    k.init_start_lives = at<uint8_t>(a.init_word, record(StateRecord::start_lives));
    k.init_full_shield = at<uint8_t>(a.init_word, record(StateRecord::full_shield));
    k.frames = at<uint16_t>(word(0), V::frame_table_b);
    k.clip_bottom = at<uint16_t>(word(1), kClipBottom);
    k.clip_left = at<uint16_t>(word(4), kClipLeft);
    k.clip_right = at<uint16_t>(word(5), kClipRight);
    k.clip_top = at<uint16_t>(word(6), kClipTop);
    k.update_glide = at<uint8_t>(word(2), kGlide);
    k.update_input = at<uint16_t>(word(3), V::input);
    k.lose_from_update = PlyCall{.to = P::ply_lose_life, .ret = addr::past(update, 0xB9)};
    k.fire_main = PlyCall{.to = P::wpn_fire_main, .ret = addr::past(update, 0x2E1)};
    k.fire_special = PlyCall{.to = P::wpn_fire_special, .ret = addr::past(update, 0x303)};
    k.hit_ret = addr::past(P::ply_hit.off, 0x7F);
    k.vfx_from_destroy = PlyCall{.to = P::vfx_play, .ret = addr::past(destroy, 0x51)};
    k.lose_full_shield = at<uint8_t>(word(7), record(StateRecord::full_shield));
    k.lose_glide = at<uint8_t>(word(8), kGlide);
    k.lose_start_lives = at<uint8_t>(word(9), record(StateRecord::start_lives));
    k.phase = at<uint8_t>(word(10), V::phase);
    k.continues = at<uint8_t>(word(11), record(StateRecord::continues));
    k.song = at<uint8_t>(word(12), static_cast<uint16_t>(V::phase - 1));
    k.save_state = PlyCall{.to = P::prg_save_state, .ret = addr::past(lose, 0x12B)};
    k.start_song = PlyCall{.to = P::mus_start_song, .ret = addr::past(lose, 0x13A)};
    k.pad =
        PadCopy{.seg = seg,
                .entry = P::ply_read_lpt_pad.off,
                .input = at<uint16_t>(word(13), V::input),
                .special = at<uint8_t>(a.block.ship_seg_word,
                                       static_cast<uint16_t>(V::player + PlayerBlock::special_weapon.off)),
                .owned_base = static_cast<uint16_t>(V::player + PlayerBlock::owned_special.off - kFirstSpecialWeapon),
                .world = P::world,
                .outp = P::crt::outp,
                .inp = P::crt::inp,
                .vfx_play = P::vfx_play,
                .weapon_step = true};
    return k;
}

}  // namespace

const PlyCopy kPlyStg1 = stage_copy<addr::Stg1>({.block = kPlayerBlockPlaces[0], .init_word = 0x0E0A, .words = 0x0E0C});
const PlyCopy kPlyStg2 = stage_copy<addr::Stg2>({.block = kPlayerBlockPlaces[1], .init_word = 0x0E78, .words = 0x0E62});
const PlyCopy kPlyStg3 = stage_copy<addr::Stg3>({.block = kPlayerBlockPlaces[2], .init_word = 0x0E60, .words = 0x0E4A});
const PlyCopy kPlyStg4 = stage_copy<addr::Stg4>({.block = kPlayerBlockPlaces[3], .init_word = 0x0EE4, .words = 0x0ECE});
const PlyCopy kPlyStg5 = stage_copy<addr::Stg5>({.block = kPlayerBlockPlaces[4], .init_word = 0x0D1A, .words = 0x0D04});

// The select program's copy: no weapon step, no voice.
const PadCopy kPadSel{.seg = addr::sel::ply_read_lpt_pad.seg,
                      .entry = addr::sel::ply_read_lpt_pad.off,
                      .input = at<uint16_t>(0x0A7A, 0x10AE),
                      .special = {},
                      .owned_base = 0,
                      .world = 0,
                      .outp = addr::sel::crt::outp,
                      .inp = addr::sel::crt::inp,
                      .vfx_play = {},
                      .weapon_step = false};

// The bindings of the rows whose component is player_ship.
#define QX_COPIES_player_ship QX_COPIES_HERE
#include "core/programs/copies.h"
