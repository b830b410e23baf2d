// The instance records of the six copies of bank_load_graphics.
//
// The five stage copies are one code layout: every return offset and poll
// label is stg1's moved by the program's shift (0, -4, +2, -4, -8), every
// data-group offset stg1's moved by the program's data-group shift (0, +56h,
// +3Eh, +0C2h, -108h). The runtime entries and the callees are the
// program's names; the state record's device byte and the song tables lie
// where the program's music driver record places them, the two frame tables
// at their place in the stage's world. What else lies in the world segment
// and the last frame are each program's own.
//
// The leave after a bank file that cannot be opened (a path the game did
// not have) has no return offset of its own: its call is labelled with the
// routine's entry offset.
#pragma once

#include <initializer_list>

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/bank_loader/bank_loader.h"
#include "game/music_control/music_state.h"
#include "game/stage_loop/stage_world.h"

namespace bank {

// stg1's values, the base of the stage copies.
inline constexpr BankReturns kStg1Returns{
    .names = {0x02F8, 0x0313, 0x032A, 0x0345, 0x035C, 0x0377, 0x038E},
    .pic_fopen = 0x03B1,
    .pic_fmalloc = 0x03CA,
    .pic_raw = {0x0412, 0x04D0},
    .pic_packed = {0x0446, 0x0504},
    .pic_rle = {0x0472, 0x0530},
    .pic_blit = {0x0495, 0x0553},
    .pic_ffree = 0x0574,
    .frm_fmalloc = 0x05B0,
    .frm_raw = 0x0620,
    .frm_packed = 0x065E,
    .frm_rle = 0x0692,
    .frm_fclose = 0x06B3,
    .pat_fopen = 0x06CB,
    .pat_seek_dir = 0x06FA,
    .pat_dir = 0x072D,
    .pat_seek_start = 0x075A,
    .pat_fmalloc = 0x0796,
    .pat_raw = 0x0806,
    .pat_packed = 0x0844,
    .pat_rle = 0x0878,
    .pat_fclose = 0x0899,
    .scratch_ffree = 0,
    .mus_fopen = 0x08D1,
    .mus_chain = 0x0900,
    .mus_header = 0x0922,
    .mus_fseek = 0x0968,
    .mus_fmalloc = 0x097E,
    .mus_fread = 0x09CB,
    .mus_fclose = 0x0A32,
    .bank_chain = 0x02D7,
};
inline constexpr uint16_t kStg1Sites[5] = {0x069D, 0x0738, 0x0883, 0x0A0B, 0x0A1C};
inline constexpr BankWords kStg1Words{.draw_page = {0x0E9A},
                                      .table = {0x0EA8},
                                      .bank_file = {0x0E5E},
                                      .scratch = {0x0EAA},
                                      .width_b = {0x0EBA},
                                      .device = {0x0EC0},
                                      .song_used = {0x0EC2},
                                      .song_table = {0x0EC4}};
inline constexpr BankStrings kStg1Strings{.names = {0x0E70, 0x0E7D, 0x0E87, 0x0E90},
                                          .first_mode = 0x0E9C,
                                          .first_name = 0x0E9F,
                                          .second_mode = 0x0EAC,
                                          .second_name = 0x0EAF,
                                          .music_mode = 0x0EBC};

constexpr BankReturns shifted(BankReturns t, int s) {
    const auto m = [s](uint16_t& v) { v = static_cast<uint16_t>(v + s); };
    for (uint16_t& v : t.names) m(v);
    for (int n = 0; n < 2; ++n) {
        m(t.pic_raw[n]);
        m(t.pic_packed[n]);
        m(t.pic_rle[n]);
        m(t.pic_blit[n]);
    }
    for (uint16_t* v : {&t.pic_fopen,  &t.pic_fmalloc,    &t.pic_ffree,   &t.frm_fmalloc, &t.frm_raw,
                        &t.frm_packed, &t.frm_rle,        &t.frm_fclose,  &t.pat_fopen,   &t.pat_seek_dir,
                        &t.pat_dir,    &t.pat_seek_start, &t.pat_fmalloc, &t.pat_raw,     &t.pat_packed,
                        &t.pat_rle,    &t.pat_fclose,     &t.mus_fopen,   &t.mus_chain,   &t.mus_header,
                        &t.mus_fseek,  &t.mus_fmalloc,    &t.mus_fread,   &t.mus_fclose,  &t.bank_chain}) {
        m(*v);
    }
    return t;
}
constexpr Field<DataGroup, uint16_t> moved(Field<DataGroup, uint16_t> w, int d) {
    return {static_cast<uint16_t>(w.off + d)};
}
constexpr BankWords shifted(BankWords w, int d) {
    return {.draw_page = moved(w.draw_page, d),
            .table = moved(w.table, d),
            .bank_file = moved(w.bank_file, d),
            .scratch = moved(w.scratch, d),
            .width_b = moved(w.width_b, d),
            .device = moved(w.device, d),
            .song_used = moved(w.song_used, d),
            .song_table = moved(w.song_table, d)};
}
constexpr BankStrings shifted(BankStrings s, int d) {
    const auto m = [d](uint16_t v) { return static_cast<uint16_t>(v + d); };
    return {.names = {m(s.names[0]), m(s.names[1]), m(s.names[2]), m(s.names[3])},
            .first_mode = m(s.first_mode),
            .first_name = m(s.first_name),
            .second_mode = m(s.second_mode),
            .second_name = m(s.second_name),
            .music_mode = m(s.music_mode)};
}

// The state record's device byte, the song requests and the song table, as
// the program's music driver places them.
constexpr BankPlaces music_places(BankPlaces at, const MusicDriverState& m) {
    at.device = m.device.off;
    at.song_used = m.song_request.off;
    at.song_table = m.song_table.off;
    return at;
}

// What a stage copy holds of its own.
struct StageCopy {
    const char* program;
    int shift, dg_shift;
    uint16_t bank_file, scratch;    // BankPlaces: the world segment's own
    const MusicDriverState* music;  // BankPlaces: the driver's
    uint16_t last_frame;
};
template <class P>
constexpr BankCopy stage_copy(const StageCopy& s) {
    const uint16_t seg = P::bank_load_graphics.seg;
    const auto site = [&](int n) { return code_addr(seg, static_cast<uint16_t>(kStg1Sites[n] + s.shift)); };
    const BankPlaces at{.bank_file = s.bank_file,
                        .scratch = s.scratch,
                        .table_a = StageWorld<P>::frame_table_a,
                        .table_b = StageWorld<P>::frame_table_b,
                        .device = 0,
                        .song_used = 0,
                        .song_table = 0};
    return BankCopy{
        .program = s.program,
        .form = BankForm::kStage,
        .seg = seg,
        .dgroup = P::dgroup,
        .world = P::world,
        .crt = P::crt_entries,
        .rle = P::res_rle_unpack,
        .blit = P::blit_image,
        .chain = P::prg_chain_next,
        .words = shifted(kStg1Words, s.dg_shift),
        .strings = shifted(kStg1Strings, s.dg_shift),
        .at = music_places(at, *s.music),
        .last_frame = s.last_frame,
        .scratch_bytes = 0x10000,
        .chain_selector = 1,
        .ret = shifted(kStg1Returns, s.shift),
        .sites = {.frames = site(0), .dir = site(1), .pattern = site(2), .bytes = site(3), .songs = site(4)},
    };
}

inline constexpr BankCopy kStg1 = stage_copy<addr::Stg1>({.program = "stg1",
                                                          .shift = 0,
                                                          .dg_shift = 0,
                                                          .bank_file = 0x042E,
                                                          .scratch = 0x042A,
                                                          .music = &kMusicStg1,
                                                          .last_frame = 39});
inline constexpr BankCopy kStg2 = stage_copy<addr::Stg2>({.program = "stg2",
                                                          .shift = -4,
                                                          .dg_shift = +0x56,
                                                          .bank_file = 0x0466,
                                                          .scratch = 0x0462,
                                                          .music = &kMusicStg2,
                                                          .last_frame = 49});
inline constexpr BankCopy kStg3 = stage_copy<addr::Stg3>({.program = "stg3",
                                                          .shift = +2,
                                                          .dg_shift = +0x3E,
                                                          .bank_file = 0x0466,
                                                          .scratch = 0x0462,
                                                          .music = &kMusicStg3,
                                                          .last_frame = 39});
inline constexpr BankCopy kStg4 = stage_copy<addr::Stg4>({.program = "stg4",
                                                          .shift = -4,
                                                          .dg_shift = +0xC2,
                                                          .bank_file = 0x0466,
                                                          .scratch = 0x0462,
                                                          .music = &kMusicStg4,
                                                          .last_frame = 27});
inline constexpr BankCopy kStg5 = stage_copy<addr::Stg5>({.program = "stg5",
                                                          .shift = -8,
                                                          .dg_shift = -0x108,
                                                          .bank_file = 0x043E,
                                                          .scratch = 0x043A,
                                                          .music = &kMusicStg5,
                                                          .last_frame = 26});

// The select copy: no pattern bank, so no words, strings or calls of one.
inline constexpr BankCopy kSel{
    .program = "sel",
    .form = BankForm::kSelect,
    .seg = addr::sel::bank_load_graphics.seg,
    .dgroup = addr::sel::dgroup,
    .world = addr::sel::far_data,
    .crt = addr::Sel::crt_entries,
    .rle = addr::sel::res_rle_unpack,
    .blit = addr::sel::blit_image,
    .chain = addr::sel::prg_chain_next,
    .words = {.draw_page = {0x0BA4},
              .table = {0x0BA6},
              .bank_file = {0x0B10},
              .scratch = {0x0B76},
              .width_b = {0x0000},
              .device = {0x0BB6},
              .song_used = {0x0BB8},
              .song_table = {0x0BBA}},
    .strings = {.names = {0x0B7A, 0x0B87, 0x0B91, 0x0B9A},
                .first_mode = 0x0BA8,
                .first_name = 0x0BAB,
                .second_mode = 0,
                .second_name = 0,
                .music_mode = 0x0BB3},
    .at = music_places({.bank_file = 0x0006,
                        .scratch = 0x0002,
                        .table_a = 0x0FE2,
                        .table_b = 0,
                        .device = 0,
                        .song_used = 0,
                        .song_table = 0},
                       kMusicSel),
    .last_frame = 14,
    .scratch_bytes = 64000,
    .chain_selector = 0,
    .ret =
        {
            .names = {0x0484, 0x049F, 0x04B6, 0x04D1, 0x04E8, 0x0503, 0x051A},
            .pic_fopen = 0x0556,
            .pic_fmalloc = 0x0531,
            .pic_raw = {0x059E, 0x065B},
            .pic_packed = {0x05D2, 0x068F},
            .pic_rle = {0x05FD, 0x06BA},
            .pic_blit = {0x0620, 0x06DD},
            .pic_ffree = 0x06FE,
            .frm_fmalloc = 0x073A,
            .frm_raw = 0x07AA,
            .frm_packed = 0x07E8,
            .frm_rle = 0x081C,
            .frm_fclose = 0x083D,
            .pat_fopen = 0,
            .pat_seek_dir = 0,
            .pat_dir = 0,
            .pat_seek_start = 0,
            .pat_fmalloc = 0,
            .pat_raw = 0,
            .pat_packed = 0,
            .pat_rle = 0,
            .pat_fclose = 0,
            .scratch_ffree = 0x0853,
            .mus_fopen = 0x087F,
            .mus_chain = 0x08AE,
            .mus_header = 0x08D0,
            .mus_fseek = 0x0916,
            .mus_fmalloc = 0x092C,
            .mus_fread = 0x0979,
            .mus_fclose = 0x09E0,
            .bank_chain = 0x0463,
        },
    .sites = {.frames = 0x4047, .dir = 0, .pattern = 0, .bytes = 0x41D9, .songs = 0x41EA},
};

}  // namespace bank
