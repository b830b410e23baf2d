// Each program's copies of the sequencer and speaker back-end: entry offsets,
// the routines of other components that they call, and the offsets that
// their far calls push. The menu's, intro's and ending program's dispatch and
// speaker routines, and the menu's and ending program's tick, have no return
// offsets of their own: their calls push the calling routine's entry offset.
// No copy has poll sites of its own: each poll is labelled with its routine's
// entry. The restart's timer call is gone (the pass that ran into the song's
// end arms the timer), so its return offset is not kept.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/music_seq/music_seq.h"

namespace {

constexpr uint32_t at(uint16_t seg, uint16_t off) { return code_addr(seg, off); }

// The stage, select and intro programs' speaker pitch routine pushes these
// distances from its entry.
struct NoteRets {
    uint16_t lshl, up_mul, up_shr, down_halve, down_mul, down_shr, off, tone;
};
constexpr NoteRets note_rets(uint16_t entry) {
    const auto o = [entry](uint16_t d) { return static_cast<uint16_t>(entry + d); };
    return {.lshl = o(0x0A1),
            .up_mul = o(0x0D0),
            .up_shr = o(0x0D8),
            .down_halve = o(0x144),
            .down_mul = o(0x16B),
            .down_shr = o(0x173),
            .off = o(0x1BB),
            .tone = o(0x1C4)};
}
constexpr NoteRets note_entry(uint16_t entry) {
    return {.lshl = entry,
            .up_mul = entry,
            .up_shr = entry,
            .down_halve = entry,
            .down_mul = entry,
            .down_shr = entry,
            .off = entry,
            .tone = entry};
}

}  // namespace

#define QX_NOTE_RETS(n)                                                                                          \
    .ret_note_lshl = (n).lshl, .ret_note_up_mul = (n).up_mul, .ret_note_up_shr = (n).up_shr,                     \
    .ret_note_down_halve = (n).down_halve, .ret_note_down_mul = (n).down_mul, .ret_note_down_shr = (n).down_shr, \
    .ret_note_off = (n).off, .ret_note_tone = (n).tone

#define QX_SFX_RETS(e)                                                                                                 \
    .ret_sfx_adl_off = (e) + 0x4F, .ret_sfx_adl_on = (e) + 0x62, .ret_sfx_sc55 = {(e) + 0x75, (e) + 0x89, (e) + 0x96}, \
    .ret_sfx_mt32 = {(e) + 0xA9, (e) + 0xBD, (e) + 0xCA}

#define QX_POLLS(seg, pe, te, ch, sfx)                                                                               \
    .poll_events = at(seg, pe), .poll_sfx_slot = at(seg, pe), .poll_scan = at(seg, te), .poll_ch_case = at(seg, ch), \
    .poll_sfx_case = at(seg, sfx)

const SeqCopy kSeqMenu = {
    .s = &kMusicMenu,
    .seg = 0x00F2,
    .tick = 0x0F5B,
    .process_events = 0x0F8E,
    .track_end = 0x05B6,
    .note = 0x07FB,
    .channel_event = 0x0B9F,
    .sfx_note = 0,
    .effect_step = false,
    .song_source = SeqSongSource::Buffer,
    .restart_sets_tempo = false,
    .read_varlen = addr::menu::smf_read_varlen,
    .parse_header = addr::menu::smf_parse_header,
    .apply_tempo = {0, 0},
    .mus_stop = addr::menu::mus_stop,
    .spk_tone = addr::menu::spk_tone,
    .spk_off = addr::menu::spk_off,
    .adl_set_voice_pitch = addr::menu::adl_set_voice_pitch,
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = addr::menu::crt_seg,
    .crt_lmul = addr::menu::crt::lmul.off,
    .crt_lshl = addr::menu::crt::lshl.off,
    .crt_lshr = addr::menu::crt::lshr.off,
    .ret_tick_events = 0x0F5B,
    .ret_sysex = 0x0F8E,
    .ret_meta = 0x0F8E,
    .ret_channel = 0x0F8E,
    .ret_sfx_start = 0,
    .ret_sfx_end = 0,
    .ret_track_end = 0x0F8E,
    .ret_varlen = 0x05B6 + 0x25,
    .ret_parse = 0x05B6 + 0x107,
    .ret_tempo = 0,
    .ret_restart_events = 0x05B6 + 0x133,
    .ret_stop = 0x05B6 + 0x14E,
    QX_NOTE_RETS(note_entry(0x07FB)),
    .ret_ch_off = 0x0B9F,
    .ret_ch_note = 0x0B9F,
    .ret_ch_pitch = 0x0B9F,
    .ret_sfx_adl_off = 0,
    .ret_sfx_adl_on = 0,
    .ret_sfx_sc55 = {},
    .ret_sfx_mt32 = {},
    QX_POLLS(0x00F2, 0x0F8E, 0x05B6, 0x0B9F, 0),
};

const SeqCopy kSeqProlog = {
    .s = &kMusicProlog,
    .seg = 0x0293,
    .tick = 0x0F62,
    .process_events = 0x0F95,
    .track_end = 0x05BD,
    .note = 0x0802,
    .channel_event = 0x0BA6,
    .sfx_note = 0,
    .effect_step = false,
    .song_source = SeqSongSource::Buffer,
    .restart_sets_tempo = false,
    .read_varlen = addr::prolog::smf_read_varlen,
    .parse_header = addr::prolog::smf_parse_header,
    .apply_tempo = {0, 0},
    .mus_stop = addr::prolog::mus_stop,
    .spk_tone = addr::prolog::spk_tone,
    .spk_off = addr::prolog::spk_off,
    .adl_set_voice_pitch = addr::prolog::adl_set_voice_pitch,
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = addr::prolog::crt_seg,
    .crt_lmul = addr::prolog::crt::lmul.off,
    .crt_lshl = addr::prolog::crt::lshl.off,
    .crt_lshr = addr::prolog::crt::lshr.off,
    .ret_tick_events = 0x0F8C,
    .ret_sysex = 0x0F95,
    .ret_meta = 0x0F95,
    .ret_channel = 0x0F95,
    .ret_sfx_start = 0,
    .ret_sfx_end = 0,
    .ret_track_end = 0x0F95,
    .ret_varlen = 0x05BD + 0x25,
    .ret_parse = 0x05BD + 0x107,
    .ret_tempo = 0,
    .ret_restart_events = 0x05BD + 0x133,
    .ret_stop = 0x05BD + 0x14E,
    QX_NOTE_RETS(note_rets(0x0802)),
    .ret_ch_off = 0x0BDB,
    .ret_ch_note = 0x0C0B,
    .ret_ch_pitch = 0x0C4C,
    .ret_sfx_adl_off = 0,
    .ret_sfx_adl_on = 0,
    .ret_sfx_sc55 = {},
    .ret_sfx_mt32 = {},
    QX_POLLS(0x0293, 0x0F95, 0x05BD, 0x0BA6, 0),
};

const SeqCopy kSeqSel = {
    .s = &kMusicSel,
    .seg = 0x01DE,
    .tick = 0x0FC8,
    .process_events = 0x0FFB,
    .track_end = 0x0612,
    .note = 0x0868,
    .channel_event = 0x0C0C,
    .sfx_note = 0,
    .effect_step = false,
    .song_source = SeqSongSource::Table,
    .restart_sets_tempo = false,
    .read_varlen = addr::sel::smf_read_varlen,
    .parse_header = addr::sel::smf_parse_header,
    .apply_tempo = {0, 0},
    .mus_stop = addr::sel::mus_stop,
    .spk_tone = addr::sel::spk_tone,
    .spk_off = addr::sel::spk_off,
    .adl_set_voice_pitch = addr::sel::adl_set_voice_pitch,
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = addr::sel::crt_seg,
    .crt_lmul = addr::sel::crt::lmul.off,
    .crt_lshl = addr::sel::crt::lshl.off,
    .crt_lshr = addr::sel::crt::lshr.off,
    .ret_tick_events = 0x0FF2,
    .ret_sysex = 0x1090,
    .ret_meta = 0x10C6,
    .ret_channel = 0x10E5,
    .ret_sfx_start = 0,
    .ret_sfx_end = 0,
    .ret_track_end = 0x10ED,
    .ret_varlen = 0x0637,
    .ret_parse = 0x072A,
    .ret_tempo = 0,
    .ret_restart_events = 0x0756,
    .ret_stop = 0x0771,
    QX_NOTE_RETS(note_rets(0x0868)),
    .ret_ch_off = 0x0C41,
    .ret_ch_note = 0x0C71,
    .ret_ch_pitch = 0x0CB2,
    .ret_sfx_adl_off = 0,
    .ret_sfx_adl_on = 0,
    .ret_sfx_sc55 = {},
    .ret_sfx_mt32 = {},
    QX_POLLS(0x01DE, 0x0FFB, 0x0612, 0x0C0C, 0),
};

#define QX_STAGE(prog, state, SEG, TICK, PE, TE, NOTE, CH, SFX, VARLEN, PARSE, STOP, TONE, OFF, PITCH, PITCH_OFF,      \
                 ADL_ON, ADL_OFF, CRT, LMUL, LSHL, LSHR, RTICK, RSYX, RMETA, RCH, RSTART, REND, RTE, RVL, RPARSE, REV, \
                 RSTOP, RCHOFF, RCHNOTE, RCHPITCH)                                                                     \
    const SeqCopy kSeq##prog = {                                                                                       \
        .s = &state,                                                                                                   \
        .seg = SEG,                                                                                                    \
        .tick = TICK,                                                                                                  \
        .process_events = PE,                                                                                          \
        .track_end = TE,                                                                                               \
        .note = NOTE,                                                                                                  \
        .channel_event = CH,                                                                                           \
        .sfx_note = SFX,                                                                                               \
        .effect_step = true,                                                                                           \
        .song_source = SeqSongSource::Table,                                                                           \
        .restart_sets_tempo = false,                                                                                   \
        .read_varlen = {SEG, VARLEN},                                                                                  \
        .parse_header = {SEG, PARSE},                                                                                  \
        .apply_tempo = {0, 0},                                                                                         \
        .mus_stop = {SEG, STOP},                                                                                       \
        .spk_tone = TONE,                                                                                              \
        .spk_off = OFF,                                                                                                \
        .adl_set_voice_pitch = {PITCH, PITCH_OFF},                                                                     \
        .adl_note_on = {PITCH, ADL_ON},                                                                                \
        .adl_note_off = {PITCH, ADL_OFF},                                                                              \
        .crt_seg = CRT,                                                                                                \
        .crt_lmul = LMUL,                                                                                              \
        .crt_lshl = LSHL,                                                                                              \
        .crt_lshr = LSHR,                                                                                              \
        .ret_tick_events = RTICK,                                                                                      \
        .ret_sysex = RSYX,                                                                                             \
        .ret_meta = RMETA,                                                                                             \
        .ret_channel = RCH,                                                                                            \
        .ret_sfx_start = RSTART,                                                                                       \
        .ret_sfx_end = REND,                                                                                           \
        .ret_track_end = RTE,                                                                                          \
        .ret_varlen = RVL,                                                                                             \
        .ret_parse = RPARSE,                                                                                           \
        .ret_tempo = 0,                                                                                                \
        .ret_restart_events = REV,                                                                                     \
        .ret_stop = RSTOP,                                                                                             \
        QX_NOTE_RETS(note_rets(NOTE)),                                                                                 \
        .ret_ch_off = RCHOFF,                                                                                          \
        .ret_ch_note = RCHNOTE,                                                                                        \
        .ret_ch_pitch = RCHPITCH,                                                                                      \
        QX_SFX_RETS(SFX),                                                                                              \
        QX_POLLS(SEG, PE, TE, CH, SFX),                                                                                \
    }

QX_STAGE(Stg1, kMusicStg1, 0x0209, 0x0FC2, 0x0FF5, 0x060C, 0x0862, 0x0C06, 0x16AD, 0x027A, 0x0341, 0x04AA,
         (addr::stg1::spk_tone), (addr::stg1::spk_off), 0x0FCA, 0x0399, 0x03F6, 0x04D5, addr::stg1::crt_seg, 0x31DC,
         0x32AE, 0x32BA, 0x0FEC, 0x108A, 0x10C0, 0x10DF, 0x1115, 0x115E, 0x117D, 0x0631, 0x0724, 0x0750, 0x076B, 0x0C3B,
         0x0C6B, 0x0CAC);
QX_STAGE(Stg2, kMusicStg2, 0x0245, 0x0FC8, 0x0FFB, 0x0612, 0x0868, 0x0C0C, 0x16B3, 0x0280, 0x0347, 0x04B0,
         (addr::stg2::spk_tone), (addr::stg2::spk_off), 0x10D8, 0x039B, 0x03F8, 0x04D7, addr::stg2::crt_seg, 0x32EA,
         0x33BC, 0x33C8, 0x0FF2, 0x1090, 0x10C6, 0x10E5, 0x111B, 0x1164, 0x1183, 0x0637, 0x072A, 0x0756, 0x0771, 0x0C41,
         0x0C71, 0x0CB2);
QX_STAGE(Stg3, kMusicStg3, 0x0232, 0x0FC4, 0x0FF7, 0x060E, 0x0864, 0x0C08, 0x16AF, 0x027C, 0x0343, 0x04AC,
         (addr::stg3::spk_tone), (addr::stg3::spk_off), 0x101A, 0x039B, 0x03F8, 0x04D7, addr::stg3::crt_seg, 0x31DC,
         0x32AE, 0x32BA, 0x0FEE, 0x108C, 0x10C2, 0x10E1, 0x1117, 0x1160, 0x117F, 0x0633, 0x0726, 0x0752, 0x076D, 0x0C3D,
         0x0C6D, 0x0CAE);
QX_STAGE(Stg4, kMusicStg4, 0x0202, 0x0FD0, 0x1003, 0x061A, 0x0870, 0x0C14, 0x16BB, 0x0288, 0x034F, 0x04B8,
         (addr::stg4::spk_tone), (addr::stg4::spk_off), 0x0FE6, 0x039B, 0x03F8, 0x04D7, addr::stg4::crt_seg, 0x31DC,
         0x32AE, 0x32BA, 0x0FFA, 0x1098, 0x10CE, 0x10ED, 0x1123, 0x116C, 0x118B, 0x063F, 0x0732, 0x075E, 0x0779, 0x0C49,
         0x0C79, 0x0CBA);
QX_STAGE(Stg5, kMusicStg5, 0x01E5, 0x0FD0, 0x1003, 0x061A, 0x0870, 0x0C14, 0x16BB, 0x0288, 0x034F, 0x04B8,
         (addr::stg5::spk_tone), (addr::stg5::spk_off), 0x0E52, 0x039B, 0x03F8, 0x04D7, addr::stg5::crt_seg, 0x2E42,
         0x2F14, 0x2F20, 0x0FFA, 0x1098, 0x10CE, 0x10ED, 0x1123, 0x116C, 0x118B, 0x063F, 0x0732, 0x075E, 0x0779, 0x0C49,
         0x0C79, 0x0CBA);

const SeqCopy kSeqEpilog = {
    .s = &kMusicEpilog,
    .seg = 0x01B2,
    .tick = 0x102D,
    .process_events = 0x1060,
    .track_end = 0x061E,
    .note = 0x089B,
    .channel_event = 0x0C63,
    .sfx_note = 0,
    .effect_step = false,
    .song_source = SeqSongSource::Buffer,
    .restart_sets_tempo = true,
    .read_varlen = addr::epilog::smf_read_varlen,
    .parse_header = addr::epilog::smf_parse_header,
    .apply_tempo = addr::epilog::smf_apply_tempo,
    .mus_stop = addr::epilog::mus_stop,
    .spk_tone = addr::epilog::spk_tone,
    .spk_off = addr::epilog::spk_off,
    .adl_set_voice_pitch = addr::epilog::adl_set_voice_pitch,
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = addr::epilog::crt_seg,
    .crt_lmul = addr::epilog::crt::lmul.off,
    .crt_lshl = addr::epilog::crt::lshl.off,
    .crt_lshr = addr::epilog::crt::lshr.off,
    .ret_tick_events = 0x102D,
    .ret_sysex = 0x1060,
    .ret_meta = 0x1060,
    .ret_channel = 0x1060,
    .ret_sfx_start = 0,
    .ret_sfx_end = 0,
    .ret_track_end = 0x1060,
    .ret_varlen = 0x061E + 0x25,
    .ret_parse = 0x061E + 0x11B,
    .ret_tempo = 0x061E + 0x153,
    .ret_restart_events = 0x061E + 0x15B,
    .ret_stop = 0x061E + 0x176,
    QX_NOTE_RETS(note_entry(0x089B)),
    .ret_ch_off = 0x0C63,
    .ret_ch_note = 0x0C63,
    .ret_ch_pitch = 0x0C63,
    .ret_sfx_adl_off = 0,
    .ret_sfx_adl_on = 0,
    .ret_sfx_sc55 = {},
    .ret_sfx_mt32 = {},
    QX_POLLS(0x01B2, 0x1060, 0x061E, 0x0C63, 0),
};
