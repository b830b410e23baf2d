// Each program's copies of the sequencer and speaker back-end: entry offsets,
// the routines of other components that they call, and the offsets that
// their far calls push. The menu's, intro's and ending program's dispatch and
// speaker routines, and the menu's and ending program's tick, have no return
// offsets of their own: their calls push the calling routine's entry offset.
// No copy has poll sites of its own: each poll is labelled with its routine's
// entry. The restart's timer call is gone (the pass that ran into the song's
// end arms the timer), so its return offset is not kept.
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
    .read_varlen = {0x00F2, 0x0238},
    .parse_header = {0x00F2, 0x02FF},
    .apply_tempo = {0, 0},
    .mus_stop = {0x00F2, 0x0468},
    .spk_tone = {0x0269, 0x006A},
    .spk_off = {0x0269, 0x010E},
    .adl_set_voice_pitch = {0x0658, 0x039B},
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = 0x073F,
    .crt_lmul = 0x3148,
    .crt_lshl = 0x321A,
    .crt_lshr = 0x3226,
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
    .read_varlen = {0x0293, 0x023F},
    .parse_header = {0x0293, 0x0306},
    .apply_tempo = {0, 0},
    .mus_stop = {0x0293, 0x046F},
    .spk_tone = {0x040A, 0x0070},
    .spk_off = {0x040A, 0x012B},
    .adl_set_voice_pitch = {0x08C9, 0x0399},
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = 0x09B0,
    .crt_lmul = 0x2CD2,
    .crt_lshl = 0x2DA4,
    .crt_lshr = 0x2DB0,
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
    .read_varlen = {0x01DE, 0x0280},
    .parse_header = {0x01DE, 0x0347},
    .apply_tempo = {0, 0},
    .mus_stop = {0x01DE, 0x04B0},
    .spk_tone = {0x018A, 0x006A},
    .spk_off = {0x018A, 0x0125},
    .adl_set_voice_pitch = {0x0847, 0x039F},
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = 0x0919,
    .crt_lmul = 0x2EE6,
    .crt_lshl = 0x2FB8,
    .crt_lshr = 0x2FC4,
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
         (FarAddr{0x0B19, 0x0072}), (FarAddr{0x0B19, 0x012D}), 0x0FCA, 0x0399, 0x03F6, 0x04D5, 0x10B1, 0x31DC, 0x32AE,
         0x32BA, 0x0FEC, 0x108A, 0x10C0, 0x10DF, 0x1115, 0x115E, 0x117D, 0x0631, 0x0724, 0x0750, 0x076B, 0x0C3B, 0x0C6B,
         0x0CAC);
QX_STAGE(Stg2, kMusicStg2, 0x0245, 0x0FC8, 0x0FFB, 0x0612, 0x0868, 0x0C0C, 0x16B3, 0x0280, 0x0347, 0x04B0,
         (FarAddr{0x0C12, 0x0078}), (FarAddr{0x0C12, 0x0133}), 0x10D8, 0x039B, 0x03F8, 0x04D7, 0x11AA, 0x32EA, 0x33BC,
         0x33C8, 0x0FF2, 0x1090, 0x10C6, 0x10E5, 0x111B, 0x1164, 0x1183, 0x0637, 0x072A, 0x0756, 0x0771, 0x0C41, 0x0C71,
         0x0CB2);
QX_STAGE(Stg3, kMusicStg3, 0x0232, 0x0FC4, 0x0FF7, 0x060E, 0x0864, 0x0C08, 0x16AF, 0x027C, 0x0343, 0x04AC,
         (FarAddr{0x0B54, 0x0074}), (FarAddr{0x0B54, 0x012F}), 0x101A, 0x039B, 0x03F8, 0x04D7, 0x10EC, 0x31DC, 0x32AE,
         0x32BA, 0x0FEE, 0x108C, 0x10C2, 0x10E1, 0x1117, 0x1160, 0x117F, 0x0633, 0x0726, 0x0752, 0x076D, 0x0C3D, 0x0C6D,
         0x0CAE);
QX_STAGE(Stg4, kMusicStg4, 0x0202, 0x0FD0, 0x1003, 0x061A, 0x0870, 0x0C14, 0x16BB, 0x0288, 0x034F, 0x04B8,
         (FarAddr{0x0B1C, 0x006E}), (FarAddr{0x0B1C, 0x0129}), 0x0FE6, 0x039B, 0x03F8, 0x04D7, 0x10B8, 0x31DC, 0x32AE,
         0x32BA, 0x0FFA, 0x1098, 0x10CE, 0x10ED, 0x1123, 0x116C, 0x118B, 0x063F, 0x0732, 0x075E, 0x0779, 0x0C49, 0x0C79,
         0x0CBA);
QX_STAGE(Stg5, kMusicStg5, 0x01E5, 0x0FD0, 0x1003, 0x061A, 0x0870, 0x0C14, 0x16BB, 0x0288, 0x034F, 0x04B8,
         (FarAddr{0x0A1E, 0x006A}), (FarAddr{0x0A1E, 0x0125}), 0x0E52, 0x039B, 0x03F8, 0x04D7, 0x0F24, 0x2E42, 0x2F14,
         0x2F20, 0x0FFA, 0x1098, 0x10CE, 0x10ED, 0x1123, 0x116C, 0x118B, 0x063F, 0x0732, 0x075E, 0x0779, 0x0C49, 0x0C79,
         0x0CBA);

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
    .read_varlen = {0x01B2, 0x028B},
    .parse_header = {0x01B2, 0x0352},
    .apply_tempo = {0x01B2, 0x05A9},
    .mus_stop = {0x01B2, 0x04C5},
    .spk_tone = {0x0337, 0x0074},
    .spk_off = {0x0337, 0x0130},
    .adl_set_voice_pitch = {0x0774, 0x039F},
    .adl_note_on = {0, 0},
    .adl_note_off = {0, 0},
    .crt_seg = 0x085B,
    .crt_lmul = 0x2D86,
    .crt_lshl = 0x2E58,
    .crt_lshr = 0x2E64,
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
