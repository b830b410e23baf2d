// Each program's copies of the sequencer and speaker back-end: entry offsets,
// the routines of other components that they call, and the offsets that
// their far calls push. The menu's and ending program's tick, speaker and
// channel routines, and their and the intro's dispatch, have no return
// offsets of their own: their calls push the calling routine's entry offset.
// No copy has poll sites of its own: each poll is labelled with its routine's
// entry. The restart's timer call is gone (the pass that ran into the song's
// end arms the timer), so its return offset is not kept.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/music_seq/music_seq.h"

namespace {

constexpr uint32_t at(uint16_t seg, uint16_t off) { return code_addr(seg, off); }

// What the driver's builds lay out differently: the distances from the track
// end's entry of its calls' return offsets, and whether the dispatch pushes
// return offsets of its own (the song-table builds: the select screen's and
// the stages').
struct SeqBuild {
    SeqSongSource song_source;
    bool restart_sets_tempo;
    bool dispatch_returns;
    uint16_t parse, tempo, restart, stop;  // seq_track_end's calls (tempo 0: none)
};
// The menu's and the prolog's.
constexpr SeqBuild kFileBuild{.song_source = SeqSongSource::Buffer,
                              .restart_sets_tempo = false,
                              .dispatch_returns = false,
                              .parse = 0x107,
                              .tempo = 0,
                              .restart = 0x133,
                              .stop = 0x14E};
// The select screen's and the stages'.
constexpr SeqBuild kTableBuild{.song_source = SeqSongSource::Table,
                               .restart_sets_tempo = false,
                               .dispatch_returns = true,
                               .parse = 0x118,
                               .tempo = 0,
                               .restart = 0x144,
                               .stop = 0x15F};
// The epilog's.
constexpr SeqBuild kEpilogBuild{.song_source = SeqSongSource::Buffer,
                                .restart_sets_tempo = true,
                                .dispatch_returns = false,
                                .parse = 0x11B,
                                .tempo = 0x153,
                                .restart = 0x15B,
                                .stop = 0x176};

// A program's copy: its routines and callees from the program's names, its
// return offsets the build's distances past the calling routine's entry. The
// stages' copies (the programs that link seq_sfx_note) step sound effects in
// the dispatch, between its MIDI slots and its call of the track end. A copy
// whose tick, speaker and channel routines have no return offsets on record
// (`on_record` false: the menu's and the epilog's) pushes each calling
// routine's entry offset.
template <class P>
constexpr SeqCopy seq_copy(const MusicDriverState* state, const SeqBuild& b, bool on_record) {
    constexpr bool sfx = requires { P::seq_sfx_note; };
    constexpr uint16_t seg = P::seq_track_end.seg;
    constexpr uint16_t tick = P::seq_tick.off;
    constexpr uint16_t events = P::seq_process_events.off;
    constexpr uint16_t track_end = P::seq_track_end.off;
    constexpr uint16_t note = P::mspk_note.off;
    constexpr uint16_t channel = P::mspk_channel_event.off;
    constexpr uint16_t sfx_note = [] {
        if constexpr (sfx) {
            return P::seq_sfx_note.off;
        } else {
            return uint16_t{0};
        }
    }();
    // A return offset `d` past `entry`, or the entry where the copy has none.
    const auto ret = [](bool own, uint16_t entry, uint16_t d) { return own ? addr::past(entry, d) : entry; };
    const bool dispatch = b.dispatch_returns;
    const auto sfx_ret = [](uint16_t d) { return sfx ? addr::past(sfx_note, d) : uint16_t{0}; };
    return SeqCopy{
        .s = state,
        .seg = seg,
        .tick = tick,
        .process_events = events,
        .track_end = track_end,
        .note = note,
        .channel_event = channel,
        .sfx_note = sfx_note,
        .effect_step = sfx,
        .song_source = b.song_source,
        .restart_sets_tempo = b.restart_sets_tempo,
        .read_varlen = P::smf_read_varlen,
        .parse_header = P::smf_parse_header,
        .apply_tempo = b.restart_sets_tempo ? P::smf_apply_tempo : FarAddr{0, 0},
        .mus_stop = P::mus_stop,
        .spk_tone = P::spk_tone,
        .spk_off = P::spk_off,
        .adl_set_voice_pitch = P::adl_set_voice_pitch,
        .adl_note_on = sfx ? P::adl_note_on : FarAddr{0, 0},
        .adl_note_off = sfx ? P::adl_note_off : FarAddr{0, 0},
        .crt = P::crt_entries,
        .ret_tick_events = ret(on_record, tick, 0x2A),
        .ret_sysex = ret(dispatch, events, 0x95),
        .ret_meta = ret(dispatch, events, 0xCB),
        .ret_channel = ret(dispatch, events, 0xEA),
        .ret_sfx_start = sfx ? addr::past(events, 0x120) : uint16_t{0},
        .ret_sfx_end = sfx ? addr::past(events, 0x169) : uint16_t{0},
        .ret_track_end = ret(dispatch, events, sfx ? 0x188 : 0xF2),
        .ret_varlen = addr::past(track_end, 0x25),
        .ret_parse = addr::past(track_end, b.parse),
        .ret_tempo = b.tempo ? addr::past(track_end, b.tempo) : uint16_t{0},
        .ret_restart_events = addr::past(track_end, b.restart),
        .ret_stop = addr::past(track_end, b.stop),
        .ret_note_lshl = ret(on_record, note, 0x0A1),
        .ret_note_up_mul = ret(on_record, note, 0x0D0),
        .ret_note_up_shr = ret(on_record, note, 0x0D8),
        .ret_note_down_halve = ret(on_record, note, 0x144),
        .ret_note_down_mul = ret(on_record, note, 0x16B),
        .ret_note_down_shr = ret(on_record, note, 0x173),
        .ret_note_off = ret(on_record, note, 0x1BB),
        .ret_note_tone = ret(on_record, note, 0x1C4),
        .ret_ch_off = ret(on_record, channel, 0x35),
        .ret_ch_note = ret(on_record, channel, 0x65),
        .ret_ch_pitch = ret(on_record, channel, 0xA6),
        .ret_sfx_adl_off = sfx_ret(0x4F),
        .ret_sfx_adl_on = sfx_ret(0x62),
        .ret_sfx_sc55 = {sfx_ret(0x75), sfx_ret(0x89), sfx_ret(0x96)},
        .ret_sfx_mt32 = {sfx_ret(0xA9), sfx_ret(0xBD), sfx_ret(0xCA)},
        .poll_events = at(seg, events),
        .poll_sfx_slot = at(seg, events),
        .poll_scan = at(seg, track_end),
        .poll_ch_case = at(seg, channel),
        .poll_sfx_case = at(seg, sfx_note),
    };
}

}  // namespace

const SeqCopy kSeqMenu = seq_copy<addr::Menu>(&kMusicMenu, kFileBuild, false);
const SeqCopy kSeqProlog = seq_copy<addr::Prolog>(&kMusicProlog, kFileBuild, true);
const SeqCopy kSeqSel = seq_copy<addr::Sel>(&kMusicSel, kTableBuild, true);
const SeqCopy kSeqStg1 = seq_copy<addr::Stg1>(&kMusicStg1, kTableBuild, true);
const SeqCopy kSeqStg2 = seq_copy<addr::Stg2>(&kMusicStg2, kTableBuild, true);
const SeqCopy kSeqStg3 = seq_copy<addr::Stg3>(&kMusicStg3, kTableBuild, true);
const SeqCopy kSeqStg4 = seq_copy<addr::Stg4>(&kMusicStg4, kTableBuild, true);
const SeqCopy kSeqStg5 = seq_copy<addr::Stg5>(&kMusicStg5, kTableBuild, true);
const SeqCopy kSeqEpilog = seq_copy<addr::Epilog>(&kMusicEpilog, kEpilogBuild, false);
