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

#define QX_SFX_RETS(e)                                                                                         \
    .ret_sfx_adl_off = static_cast<uint16_t>((e) + 0x4F), .ret_sfx_adl_on = static_cast<uint16_t>((e) + 0x62), \
    .ret_sfx_sc55 = {static_cast<uint16_t>((e) + 0x75), static_cast<uint16_t>((e) + 0x89),                     \
                     static_cast<uint16_t>((e) + 0x96)},                                                       \
    .ret_sfx_mt32 = {static_cast<uint16_t>((e) + 0xA9), static_cast<uint16_t>((e) + 0xBD),                     \
                     static_cast<uint16_t>((e) + 0xCA)}

#define QX_POLLS(seg, pe, te, ch, sfx)                                                                               \
    .poll_events = at(seg, pe), .poll_sfx_slot = at(seg, pe), .poll_scan = at(seg, te), .poll_ch_case = at(seg, ch), \
    .poll_sfx_case = at(seg, sfx)

const SeqCopy kSeqMenu = {
    .s = &kMusicMenu,
    .seg = addr::menu::seq_track_end.seg,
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
    .seg = addr::prolog::seq_track_end.seg,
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
    .seg = addr::sel::seq_track_end.seg,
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

// What differs between the stage programs' copies of the sequencer: the
// entries, the speaker and AdLib routines, the runtime's long arithmetic and
// the return offsets of the calls.
struct StageSeqPlaces {
    const MusicDriverState* state;
    uint16_t seg;
    uint16_t tick;
    uint16_t process_events;
    uint16_t track_end;
    uint16_t note;
    uint16_t channel_event;
    uint16_t sfx_note;
    uint16_t read_varlen;
    uint16_t parse_header;
    uint16_t mus_stop;
    FarAddr spk_tone;
    FarAddr spk_off;
    uint16_t adl_seg;
    uint16_t adl_set_voice_pitch;
    uint16_t adl_note_on;
    uint16_t adl_note_off;
    uint16_t crt_seg;
    uint16_t crt_lmul;
    uint16_t crt_lshl;
    uint16_t crt_lshr;
    uint16_t ret_tick_events;
    uint16_t ret_sysex;
    uint16_t ret_meta;
    uint16_t ret_channel;
    uint16_t ret_sfx_start;
    uint16_t ret_sfx_end;
    uint16_t ret_track_end;
    uint16_t ret_varlen;
    uint16_t ret_parse;
    uint16_t ret_restart_events;
    uint16_t ret_stop;
    uint16_t ret_ch_off;
    uint16_t ret_ch_note;
    uint16_t ret_ch_pitch;
};

constexpr SeqCopy stage_seq(const StageSeqPlaces& p) {
    return SeqCopy{
        .s = p.state,
        .seg = p.seg,
        .tick = p.tick,
        .process_events = p.process_events,
        .track_end = p.track_end,
        .note = p.note,
        .channel_event = p.channel_event,
        .sfx_note = p.sfx_note,
        .effect_step = true,
        .song_source = SeqSongSource::Table,
        .restart_sets_tempo = false,
        .read_varlen = {p.seg, p.read_varlen},
        .parse_header = {p.seg, p.parse_header},
        .apply_tempo = {0, 0},
        .mus_stop = {p.seg, p.mus_stop},
        .spk_tone = p.spk_tone,
        .spk_off = p.spk_off,
        .adl_set_voice_pitch = {p.adl_seg, p.adl_set_voice_pitch},
        .adl_note_on = {p.adl_seg, p.adl_note_on},
        .adl_note_off = {p.adl_seg, p.adl_note_off},
        .crt_seg = p.crt_seg,
        .crt_lmul = p.crt_lmul,
        .crt_lshl = p.crt_lshl,
        .crt_lshr = p.crt_lshr,
        .ret_tick_events = p.ret_tick_events,
        .ret_sysex = p.ret_sysex,
        .ret_meta = p.ret_meta,
        .ret_channel = p.ret_channel,
        .ret_sfx_start = p.ret_sfx_start,
        .ret_sfx_end = p.ret_sfx_end,
        .ret_track_end = p.ret_track_end,
        .ret_varlen = p.ret_varlen,
        .ret_parse = p.ret_parse,
        .ret_tempo = 0,
        .ret_restart_events = p.ret_restart_events,
        .ret_stop = p.ret_stop,
        QX_NOTE_RETS(note_rets(p.note)),
        .ret_ch_off = p.ret_ch_off,
        .ret_ch_note = p.ret_ch_note,
        .ret_ch_pitch = p.ret_ch_pitch,
        QX_SFX_RETS(p.sfx_note),
        QX_POLLS(p.seg, p.process_events, p.track_end, p.channel_event, p.sfx_note),
    };
}

const SeqCopy kSeqStg1 = stage_seq({.state = &kMusicStg1,
                                    .seg = addr::stg1::seq_track_end.seg,
                                    .tick = 0x0FC2,
                                    .process_events = 0x0FF5,
                                    .track_end = 0x060C,
                                    .note = 0x0862,
                                    .channel_event = 0x0C06,
                                    .sfx_note = 0x16AD,
                                    .read_varlen = 0x027A,
                                    .parse_header = 0x0341,
                                    .mus_stop = 0x04AA,
                                    .spk_tone = addr::stg1::spk_tone,
                                    .spk_off = addr::stg1::spk_off,
                                    .adl_seg = 0x0FCA,
                                    .adl_set_voice_pitch = 0x0399,
                                    .adl_note_on = 0x03F6,
                                    .adl_note_off = 0x04D5,
                                    .crt_seg = addr::stg1::crt_seg,
                                    .crt_lmul = 0x31DC,
                                    .crt_lshl = 0x32AE,
                                    .crt_lshr = 0x32BA,
                                    .ret_tick_events = 0x0FEC,
                                    .ret_sysex = 0x108A,
                                    .ret_meta = 0x10C0,
                                    .ret_channel = 0x10DF,
                                    .ret_sfx_start = 0x1115,
                                    .ret_sfx_end = 0x115E,
                                    .ret_track_end = 0x117D,
                                    .ret_varlen = 0x0631,
                                    .ret_parse = 0x0724,
                                    .ret_restart_events = 0x0750,
                                    .ret_stop = 0x076B,
                                    .ret_ch_off = 0x0C3B,
                                    .ret_ch_note = 0x0C6B,
                                    .ret_ch_pitch = 0x0CAC});
const SeqCopy kSeqStg2 = stage_seq({.state = &kMusicStg2,
                                    .seg = addr::stg2::seq_track_end.seg,
                                    .tick = 0x0FC8,
                                    .process_events = 0x0FFB,
                                    .track_end = 0x0612,
                                    .note = 0x0868,
                                    .channel_event = 0x0C0C,
                                    .sfx_note = 0x16B3,
                                    .read_varlen = 0x0280,
                                    .parse_header = 0x0347,
                                    .mus_stop = 0x04B0,
                                    .spk_tone = addr::stg2::spk_tone,
                                    .spk_off = addr::stg2::spk_off,
                                    .adl_seg = 0x10D8,
                                    .adl_set_voice_pitch = 0x039B,
                                    .adl_note_on = 0x03F8,
                                    .adl_note_off = 0x04D7,
                                    .crt_seg = addr::stg2::crt_seg,
                                    .crt_lmul = 0x32EA,
                                    .crt_lshl = 0x33BC,
                                    .crt_lshr = 0x33C8,
                                    .ret_tick_events = 0x0FF2,
                                    .ret_sysex = 0x1090,
                                    .ret_meta = 0x10C6,
                                    .ret_channel = 0x10E5,
                                    .ret_sfx_start = 0x111B,
                                    .ret_sfx_end = 0x1164,
                                    .ret_track_end = 0x1183,
                                    .ret_varlen = 0x0637,
                                    .ret_parse = 0x072A,
                                    .ret_restart_events = 0x0756,
                                    .ret_stop = 0x0771,
                                    .ret_ch_off = 0x0C41,
                                    .ret_ch_note = 0x0C71,
                                    .ret_ch_pitch = 0x0CB2});
const SeqCopy kSeqStg3 = stage_seq({.state = &kMusicStg3,
                                    .seg = addr::stg3::seq_track_end.seg,
                                    .tick = 0x0FC4,
                                    .process_events = 0x0FF7,
                                    .track_end = 0x060E,
                                    .note = 0x0864,
                                    .channel_event = 0x0C08,
                                    .sfx_note = 0x16AF,
                                    .read_varlen = 0x027C,
                                    .parse_header = 0x0343,
                                    .mus_stop = 0x04AC,
                                    .spk_tone = addr::stg3::spk_tone,
                                    .spk_off = addr::stg3::spk_off,
                                    .adl_seg = 0x101A,
                                    .adl_set_voice_pitch = 0x039B,
                                    .adl_note_on = 0x03F8,
                                    .adl_note_off = 0x04D7,
                                    .crt_seg = addr::stg3::crt_seg,
                                    .crt_lmul = 0x31DC,
                                    .crt_lshl = 0x32AE,
                                    .crt_lshr = 0x32BA,
                                    .ret_tick_events = 0x0FEE,
                                    .ret_sysex = 0x108C,
                                    .ret_meta = 0x10C2,
                                    .ret_channel = 0x10E1,
                                    .ret_sfx_start = 0x1117,
                                    .ret_sfx_end = 0x1160,
                                    .ret_track_end = 0x117F,
                                    .ret_varlen = 0x0633,
                                    .ret_parse = 0x0726,
                                    .ret_restart_events = 0x0752,
                                    .ret_stop = 0x076D,
                                    .ret_ch_off = 0x0C3D,
                                    .ret_ch_note = 0x0C6D,
                                    .ret_ch_pitch = 0x0CAE});
const SeqCopy kSeqStg4 = stage_seq({.state = &kMusicStg4,
                                    .seg = addr::stg4::seq_track_end.seg,
                                    .tick = 0x0FD0,
                                    .process_events = 0x1003,
                                    .track_end = 0x061A,
                                    .note = 0x0870,
                                    .channel_event = 0x0C14,
                                    .sfx_note = 0x16BB,
                                    .read_varlen = 0x0288,
                                    .parse_header = 0x034F,
                                    .mus_stop = 0x04B8,
                                    .spk_tone = addr::stg4::spk_tone,
                                    .spk_off = addr::stg4::spk_off,
                                    .adl_seg = 0x0FE6,
                                    .adl_set_voice_pitch = 0x039B,
                                    .adl_note_on = 0x03F8,
                                    .adl_note_off = 0x04D7,
                                    .crt_seg = addr::stg4::crt_seg,
                                    .crt_lmul = 0x31DC,
                                    .crt_lshl = 0x32AE,
                                    .crt_lshr = 0x32BA,
                                    .ret_tick_events = 0x0FFA,
                                    .ret_sysex = 0x1098,
                                    .ret_meta = 0x10CE,
                                    .ret_channel = 0x10ED,
                                    .ret_sfx_start = 0x1123,
                                    .ret_sfx_end = 0x116C,
                                    .ret_track_end = 0x118B,
                                    .ret_varlen = 0x063F,
                                    .ret_parse = 0x0732,
                                    .ret_restart_events = 0x075E,
                                    .ret_stop = 0x0779,
                                    .ret_ch_off = 0x0C49,
                                    .ret_ch_note = 0x0C79,
                                    .ret_ch_pitch = 0x0CBA});
const SeqCopy kSeqStg5 = stage_seq({.state = &kMusicStg5,
                                    .seg = addr::stg5::seq_track_end.seg,
                                    .tick = 0x0FD0,
                                    .process_events = 0x1003,
                                    .track_end = 0x061A,
                                    .note = 0x0870,
                                    .channel_event = 0x0C14,
                                    .sfx_note = 0x16BB,
                                    .read_varlen = 0x0288,
                                    .parse_header = 0x034F,
                                    .mus_stop = 0x04B8,
                                    .spk_tone = addr::stg5::spk_tone,
                                    .spk_off = addr::stg5::spk_off,
                                    .adl_seg = 0x0E52,
                                    .adl_set_voice_pitch = 0x039B,
                                    .adl_note_on = 0x03F8,
                                    .adl_note_off = 0x04D7,
                                    .crt_seg = addr::stg5::crt_seg,
                                    .crt_lmul = 0x2E42,
                                    .crt_lshl = 0x2F14,
                                    .crt_lshr = 0x2F20,
                                    .ret_tick_events = 0x0FFA,
                                    .ret_sysex = 0x1098,
                                    .ret_meta = 0x10CE,
                                    .ret_channel = 0x10ED,
                                    .ret_sfx_start = 0x1123,
                                    .ret_sfx_end = 0x116C,
                                    .ret_track_end = 0x118B,
                                    .ret_varlen = 0x063F,
                                    .ret_parse = 0x0732,
                                    .ret_restart_events = 0x075E,
                                    .ret_stop = 0x0779,
                                    .ret_ch_off = 0x0C49,
                                    .ret_ch_note = 0x0C79,
                                    .ret_ch_pitch = 0x0CBA});

const SeqCopy kSeqEpilog = {
    .s = &kMusicEpilog,
    .seg = addr::epilog::seq_track_end.seg,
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
