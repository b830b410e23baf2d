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
    return {.lshl = addr::past(entry, 0x0A1),
            .up_mul = addr::past(entry, 0x0D0),
            .up_shr = addr::past(entry, 0x0D8),
            .down_halve = addr::past(entry, 0x144),
            .down_mul = addr::past(entry, 0x16B),
            .down_shr = addr::past(entry, 0x173),
            .off = addr::past(entry, 0x1BB),
            .tone = addr::past(entry, 0x1C4)};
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

#define QX_SFX_RETS(e)                                                               \
    .ret_sfx_adl_off = addr::past(e, 0x4F), .ret_sfx_adl_on = addr::past(e, 0x62),   \
    .ret_sfx_sc55 = {addr::past(e, 0x75), addr::past(e, 0x89), addr::past(e, 0x96)}, \
    .ret_sfx_mt32 = {addr::past(e, 0xA9), addr::past(e, 0xBD), addr::past(e, 0xCA)}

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

// The stage programs' copies: the same code in each but for where it lies,
// so every return offset is the same distance from its routine's entry.
template <class P>
constexpr SeqCopy stage_seq(const MusicDriverState* state) {
    constexpr uint16_t seg = P::seq_track_end.seg;
    constexpr uint16_t tick = P::seq_tick.off;
    constexpr uint16_t events = P::seq_process_events.off;
    constexpr uint16_t track_end = P::seq_track_end.off;
    constexpr uint16_t note = P::mspk_note.off;
    constexpr uint16_t channel = P::mspk_channel_event.off;
    constexpr uint16_t sfx = P::seq_sfx_note.off;
    return SeqCopy{
        .s = state,
        .seg = seg,
        .tick = tick,
        .process_events = events,
        .track_end = track_end,
        .note = note,
        .channel_event = channel,
        .sfx_note = sfx,
        .effect_step = true,
        .song_source = SeqSongSource::Table,
        .restart_sets_tempo = false,
        .read_varlen = P::smf_read_varlen,
        .parse_header = P::smf_parse_header,
        .apply_tempo = {0, 0},
        .mus_stop = P::mus_stop,
        .spk_tone = P::spk_tone,
        .spk_off = P::spk_off,
        .adl_set_voice_pitch = P::adl_set_voice_pitch,
        .adl_note_on = P::adl_note_on,
        .adl_note_off = P::adl_note_off,
        .crt_seg = P::crt_seg,
        .crt_lmul = P::crt::lmul.off,
        .crt_lshl = P::crt::lshl.off,
        .crt_lshr = P::crt::lshr.off,
        .ret_tick_events = tick + 0x2A,
        .ret_sysex = events + 0x95,
        .ret_meta = events + 0xCB,
        .ret_channel = events + 0xEA,
        .ret_sfx_start = events + 0x120,
        .ret_sfx_end = events + 0x169,
        .ret_track_end = events + 0x188,
        .ret_varlen = track_end + 0x25,
        .ret_parse = track_end + 0x118,
        .ret_tempo = 0,
        .ret_restart_events = track_end + 0x144,
        .ret_stop = track_end + 0x15F,
        QX_NOTE_RETS(note_rets(note)),
        .ret_ch_off = channel + 0x35,
        .ret_ch_note = channel + 0x65,
        .ret_ch_pitch = channel + 0xA6,
        QX_SFX_RETS(sfx),
        QX_POLLS(seg, events, track_end, channel, sfx),
    };
}

const SeqCopy kSeqStg1 = stage_seq<addr::Stg1>(&kMusicStg1);
const SeqCopy kSeqStg2 = stage_seq<addr::Stg2>(&kMusicStg2);
const SeqCopy kSeqStg3 = stage_seq<addr::Stg3>(&kMusicStg3);
const SeqCopy kSeqStg4 = stage_seq<addr::Stg4>(&kMusicStg4);
const SeqCopy kSeqStg5 = stage_seq<addr::Stg5>(&kMusicStg5);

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
