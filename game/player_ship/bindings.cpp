// Each stage program's ship module and the select program's pad reader:
// their data places and callees, and one binding of a family to the
// program's record per copy.
//
// The pad reader's one loop, the weapon step, has no poll site of its own
// on record; it polls with the routine's entry address.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/player_ship/player_ship.h"

namespace {

using W = Field<DataGroup, uint16_t>;

template <class T>
constexpr FarVarOf<T> at(uint16_t word, uint16_t off) {
    return FarVarOf<T>{W{word}, off};
}
constexpr uint16_t kClipLeft = 0x14, kClipRight = 0x16, kClipTop = 0x18, kClipBottom = 0x1A;
constexpr uint16_t kGlide = 0x0001;

// The data-group words of ply_update in their order: frame table, clip
// bottom, entry_glide, InputWord, clip left, right, top.
struct UpdateWords {
    uint16_t frames, bottom, glide, input, left, right, top;
};
// The words of ply_lose_life: full shield, entry_glide, starting lives,
// phase, continues, song.
struct LoseWords {
    uint16_t full, glide, start, phase, continues, song;
};
struct StagePlaces {
    uint16_t record;  // StateRecord +00h
    uint16_t phase;   // phase byte; the song number lies below it
    uint16_t input;   // InputWord
    uint16_t frames;  // second sprite-frame table
};

struct StagePly {
    uint16_t seg;
    uint16_t world;
    uint16_t block_word;
    uint16_t shield_off;
    uint16_t reset;
    uint16_t init;
    uint16_t update;
    uint16_t hit;
    uint16_t destroy;
    uint16_t lose;
    uint16_t pad;
    uint16_t init_word;
    UpdateWords u;
    LoseWords l;
    StagePlaces p;
    PlyCall fire_main;
    PlyCall fire_special;
    FarAddr vfx;
    uint16_t ret_lose;
    uint16_t ret_hit;
    uint16_t ret_vfx;
    PlyCall save;
    PlyCall song;
    uint16_t pad_input_word;
    FarAddr outp;
    FarAddr inp;
};
constexpr PlyCopy stage_copy(const StagePly& a) {
    PlyCopy k{};
    k.seg = a.seg;
    k.world = a.world;
    k.reset_off = a.reset;
    k.init_off = a.init;
    k.update_off = a.update;
    k.hit_off = a.hit;
    k.destroy_off = a.destroy;
    k.lose_off = a.lose;
    k.init_sets_position = a.reset == 0;
    k.block = at<uint16_t>(a.block_word, a.shield_off);
    k.init_start_lives = at<uint8_t>(a.init_word, static_cast<uint16_t>(a.p.record + 0x09));
    k.init_full_shield = at<uint8_t>(a.init_word, static_cast<uint16_t>(a.p.record + 0x0A));
    k.frames = at<uint16_t>(a.u.frames, a.p.frames);
    k.clip_bottom = at<uint16_t>(a.u.bottom, kClipBottom);
    k.clip_left = at<uint16_t>(a.u.left, kClipLeft);
    k.clip_right = at<uint16_t>(a.u.right, kClipRight);
    k.clip_top = at<uint16_t>(a.u.top, kClipTop);
    k.update_glide = at<uint8_t>(a.u.glide, kGlide);
    k.update_input = at<uint16_t>(a.u.input, a.p.input);
    k.lose_from_update = PlyCall{.to = {.seg = a.seg, .off = a.lose}, .ret = a.ret_lose};
    k.fire_main = a.fire_main;
    k.fire_special = a.fire_special;
    k.hit_ret = a.ret_hit;
    k.vfx_from_destroy = PlyCall{.to = a.vfx, .ret = a.ret_vfx};
    k.lose_full_shield = at<uint8_t>(a.l.full, static_cast<uint16_t>(a.p.record + 0x0A));
    k.lose_glide = at<uint8_t>(a.l.glide, kGlide);
    k.lose_start_lives = at<uint8_t>(a.l.start, static_cast<uint16_t>(a.p.record + 0x09));
    k.phase = at<uint8_t>(a.l.phase, a.p.phase);
    k.continues = at<uint8_t>(a.l.continues, static_cast<uint16_t>(a.p.record + 0x02));
    k.song = at<uint8_t>(a.l.song, static_cast<uint16_t>(a.p.phase - 1));
    k.save_state = a.save;
    k.start_song = a.song;
    k.pad = PadCopy{
        .seg = a.seg,
        .entry = a.pad,
        .input = at<uint16_t>(a.pad_input_word, a.p.input),
        .special = at<uint8_t>(a.block_word, static_cast<uint16_t>(a.shield_off + PlayerBlock::special_weapon.off)),
        .owned_base = static_cast<uint16_t>(a.shield_off + PlayerBlock::owned_special.off - kFirstSpecialWeapon),
        .world = a.world,
        .outp = a.outp,
        .inp = a.inp,
        .vfx_play = a.vfx,
        .weapon_step = true};
    return k;
}

}  // namespace

const PlyCopy kPlyStg1 = stage_copy({.seg = addr::stg1::ply_init.seg,
                                     .world = addr::stg1::world,
                                     .block_word = 0x0E08,
                                     .shield_off = 0x284E,
                                     .reset = 0x0000,
                                     .init = addr::stg1::ply_init.off,
                                     .update = addr::stg1::ply_update.off,
                                     .hit = addr::stg1::ply_hit.off,
                                     .destroy = addr::stg1::ply_destroy.off,
                                     .lose = addr::stg1::ply_lose_life.off,
                                     .pad = addr::stg1::ply_read_lpt_pad.off,
                                     .init_word = 0x0E0A,
                                     .u = {0x0E0C, 0x0E0E, 0x0E10, 0x0E12, 0x0E14, 0x0E16, 0x0E18},
                                     .l = {0x0E1A, 0x0E1C, 0x0E1E, 0x0E20, 0x0E22, 0x0E24},
                                     .p = {0x2654, 0x3C09, 0x268E, 0x3C9A},
                                     .fire_main = {addr::stg1::wpn_fire_main, 0x03C5},
                                     .fire_special = {addr::stg1::wpn_fire_special, 0x03E7},
                                     .vfx = addr::stg1::vfx_play,
                                     .ret_lose = 0x019D,
                                     .ret_hit = 0x0606,
                                     .ret_vfx = 0x057E,
                                     .save = {addr::stg1::prg_save_state, 0x0518},
                                     .song = {addr::stg1::mus_start_song, 0x0527},
                                     .pad_input_word = 0x0E26,
                                     .outp = addr::stg1::crt::outp,
                                     .inp = addr::stg1::crt::inp});
const PlyCopy kPlyStg2 = stage_copy({.seg = addr::stg2::ply_reset.seg,
                                     .world = addr::stg2::world,
                                     .block_word = 0x0E60,
                                     .shield_off = 0x28EA,
                                     .reset = addr::stg2::ply_reset.off,
                                     .init = addr::stg2::ply_init.off,
                                     .update = addr::stg2::ply_update.off,
                                     .hit = addr::stg2::ply_hit.off,
                                     .destroy = addr::stg2::ply_destroy.off,
                                     .lose = addr::stg2::ply_lose_life.off,
                                     .pad = addr::stg2::ply_read_lpt_pad.off,
                                     .init_word = 0x0E78,
                                     .u = {0x0E62, 0x0E64, 0x0E66, 0x0E68, 0x0E6A, 0x0E6C, 0x0E6E},
                                     .l = {0x0E70, 0x0E72, 0x0E74, 0x0E76, 0x0E78, 0x0E7A},
                                     .p = {0x26DA, 0x3CA5, 0x2714, 0x3D36},
                                     .fire_main = {addr::stg2::wpn_fire_main, 0x0346},
                                     .fire_special = {addr::stg2::wpn_fire_special, 0x0368},
                                     .vfx = addr::stg2::vfx_play,
                                     .ret_lose = 0x011E,
                                     .ret_hit = 0x0587,
                                     .ret_vfx = 0x04FF,
                                     .save = {addr::stg2::prg_save_state, 0x0499},
                                     .song = {addr::stg2::mus_start_song, 0x04A8},
                                     .pad_input_word = 0x0E7C,
                                     .outp = addr::stg2::crt::outp,
                                     .inp = addr::stg2::crt::inp});
const PlyCopy kPlyStg3 = stage_copy({.seg = addr::stg3::ply_reset.seg,
                                     .world = addr::stg3::world,
                                     .block_word = 0x0E48,
                                     .shield_off = 0x287C,
                                     .reset = addr::stg3::ply_reset.off,
                                     .init = addr::stg3::ply_init.off,
                                     .update = addr::stg3::ply_update.off,
                                     .hit = addr::stg3::ply_hit.off,
                                     .destroy = addr::stg3::ply_destroy.off,
                                     .lose = addr::stg3::ply_lose_life.off,
                                     .pad = addr::stg3::ply_read_lpt_pad.off,
                                     .init_word = 0x0E60,
                                     .u = {0x0E4A, 0x0E4C, 0x0E4E, 0x0E50, 0x0E52, 0x0E54, 0x0E56},
                                     .l = {0x0E58, 0x0E5A, 0x0E5C, 0x0E5E, 0x0E60, 0x0E62},
                                     .p = {0x266C, 0x3C37, 0x26A6, 0x3CC8},
                                     .fire_main = {addr::stg3::wpn_fire_main, 0x0342},
                                     .fire_special = {addr::stg3::wpn_fire_special, 0x0364},
                                     .vfx = addr::stg3::vfx_play,
                                     .ret_lose = 0x011A,
                                     .ret_hit = 0x0583,
                                     .ret_vfx = 0x04FB,
                                     .save = {addr::stg3::prg_save_state, 0x0495},
                                     .song = {addr::stg3::mus_start_song, 0x04A4},
                                     .pad_input_word = 0x0E64,
                                     .outp = addr::stg3::crt::outp,
                                     .inp = addr::stg3::crt::inp});
const PlyCopy kPlyStg4 = stage_copy({.seg = addr::stg4::ply_reset.seg,
                                     .world = addr::stg4::world,
                                     .block_word = 0x0ECC,
                                     .shield_off = 0x27F8,
                                     .reset = addr::stg4::ply_reset.off,
                                     .init = addr::stg4::ply_init.off,
                                     .update = addr::stg4::ply_update.off,
                                     .hit = addr::stg4::ply_hit.off,
                                     .destroy = addr::stg4::ply_destroy.off,
                                     .lose = addr::stg4::ply_lose_life.off,
                                     .pad = addr::stg4::ply_read_lpt_pad.off,
                                     .init_word = 0x0EE4,
                                     .u = {0x0ECE, 0x0ED0, 0x0ED2, 0x0ED4, 0x0ED6, 0x0ED8, 0x0EDA},
                                     .l = {0x0EDC, 0x0EDE, 0x0EE0, 0x0EE2, 0x0EE4, 0x0EE6},
                                     .p = {0x25E8, 0x3BB3, 0x2622, 0x3C44},
                                     .fire_main = {addr::stg4::wpn_fire_main, 0x034C},
                                     .fire_special = {addr::stg4::wpn_fire_special, 0x036E},
                                     .vfx = addr::stg4::vfx_play,
                                     .ret_lose = 0x0124,
                                     .ret_hit = 0x058D,
                                     .ret_vfx = 0x0505,
                                     .save = {addr::stg4::prg_save_state, 0x049F},
                                     .song = {addr::stg4::mus_start_song, 0x04AE},
                                     .pad_input_word = 0x0EE8,
                                     .outp = addr::stg4::crt::outp,
                                     .inp = addr::stg4::crt::inp});
const PlyCopy kPlyStg5 = stage_copy({.seg = addr::stg5::ply_reset.seg,
                                     .world = addr::stg5::world,
                                     .block_word = 0x0D02,
                                     .shield_off = 0x17A2,
                                     .reset = addr::stg5::ply_reset.off,
                                     .init = addr::stg5::ply_init.off,
                                     .update = addr::stg5::ply_update.off,
                                     .hit = addr::stg5::ply_hit.off,
                                     .destroy = addr::stg5::ply_destroy.off,
                                     .lose = addr::stg5::ply_lose_life.off,
                                     .pad = addr::stg5::ply_read_lpt_pad.off,
                                     .init_word = 0x0D1A,
                                     .u = {0x0D04, 0x0D06, 0x0D08, 0x0D0A, 0x0D0C, 0x0D0E, 0x0D10},
                                     .l = {0x0D12, 0x0D14, 0x0D16, 0x0D18, 0x0D1A, 0x0D1C},
                                     .p = {0x15A6, 0x2B5D, 0x15E2, 0x2BE3},
                                     .fire_main = {addr::stg5::wpn_fire_main, 0x0348},
                                     .fire_special = {addr::stg5::wpn_fire_special, 0x036A},
                                     .vfx = addr::stg5::vfx_play,
                                     .ret_lose = 0x0120,
                                     .ret_hit = 0x0589,
                                     .ret_vfx = 0x0501,
                                     .save = {addr::stg5::prg_save_state, 0x049B},
                                     .song = {addr::stg5::mus_start_song, 0x04AA},
                                     .pad_input_word = 0x0D1E,
                                     .outp = addr::stg5::crt::outp,
                                     .inp = addr::stg5::crt::inp});

// The select program's copy: no weapon step, no voice.
const PadCopy kPadSel{.seg = addr::sel::ply_read_lpt_pad.seg,
                      .entry = 0x0D87,
                      .input = at<uint16_t>(0x0A7A, 0x10AE),
                      .special = {},
                      .owned_base = 0,
                      .world = 0,
                      .outp = addr::sel::crt::outp,
                      .inp = addr::sel::crt::inp,
                      .vfx_play = {},
                      .weapon_step = false};

QX_ROUTINE(stg1, 0A8A, 0008) { ply_init(r, kPlyStg1); }
QX_ROUTINE(stg1, 0A8A, 00E4) { ply_update(r, kPlyStg1); }
QX_ROUTINE(stg1, 0A8A, 03ED) { ply_lose_life(r, kPlyStg1); }
QX_ROUTINE(stg1, 0A8A, 052D) { ply_destroy(r, kPlyStg1); }
QX_ROUTINE(stg1, 0A8A, 0587) { ply_hit(r, kPlyStg1); }
QX_ROUTINE(stg1, 0A8A, 0619) { ply_read_lpt_pad(r, kPlyStg1.pad); }

QX_ROUTINE(stg2, 0B7F, 0006) { ply_reset(r, kPlyStg2); }
QX_ROUTINE(stg2, 0B7F, 0065) { ply_update(r, kPlyStg2); }
QX_ROUTINE(stg2, 0B7F, 036E) { ply_lose_life(r, kPlyStg2); }
QX_ROUTINE(stg2, 0B7F, 04AE) { ply_destroy(r, kPlyStg2); }
QX_ROUTINE(stg2, 0B7F, 0508) { ply_hit(r, kPlyStg2); }
QX_ROUTINE(stg2, 0B7F, 059A) { ply_read_lpt_pad(r, kPlyStg2.pad); }
QX_ROUTINE(stg2, 0B7F, 0878) { ply_init(r, kPlyStg2); }

QX_ROUTINE(stg3, 0AC1, 0002) { ply_reset(r, kPlyStg3); }
QX_ROUTINE(stg3, 0AC1, 0061) { ply_update(r, kPlyStg3); }
QX_ROUTINE(stg3, 0AC1, 036A) { ply_lose_life(r, kPlyStg3); }
QX_ROUTINE(stg3, 0AC1, 04AA) { ply_destroy(r, kPlyStg3); }
QX_ROUTINE(stg3, 0AC1, 0504) { ply_hit(r, kPlyStg3); }
QX_ROUTINE(stg3, 0AC1, 0596) { ply_read_lpt_pad(r, kPlyStg3.pad); }
QX_ROUTINE(stg3, 0AC1, 0874) { ply_init(r, kPlyStg3); }

QX_ROUTINE(stg4, 0A88, 000C) { ply_reset(r, kPlyStg4); }
QX_ROUTINE(stg4, 0A88, 006B) { ply_update(r, kPlyStg4); }
QX_ROUTINE(stg4, 0A88, 0374) { ply_lose_life(r, kPlyStg4); }
QX_ROUTINE(stg4, 0A88, 04B4) { ply_destroy(r, kPlyStg4); }
QX_ROUTINE(stg4, 0A88, 050E) { ply_hit(r, kPlyStg4); }
QX_ROUTINE(stg4, 0A88, 05A0) { ply_read_lpt_pad(r, kPlyStg4.pad); }
QX_ROUTINE(stg4, 0A88, 087E) { ply_init(r, kPlyStg4); }

QX_ROUTINE(stg5, 098A, 0008) { ply_reset(r, kPlyStg5); }
QX_ROUTINE(stg5, 098A, 0067) { ply_update(r, kPlyStg5); }
QX_ROUTINE(stg5, 098A, 0370) { ply_lose_life(r, kPlyStg5); }
QX_ROUTINE(stg5, 098A, 04B0) { ply_destroy(r, kPlyStg5); }
QX_ROUTINE(stg5, 098A, 050A) { ply_hit(r, kPlyStg5); }
QX_ROUTINE(stg5, 098A, 059C) { ply_read_lpt_pad(r, kPlyStg5.pad); }
QX_ROUTINE(stg5, 098A, 087A) { ply_init(r, kPlyStg5); }

QX_ROUTINE(sel, 0000, 0D87) { ply_read_lpt_pad(r, kPadSel); }
