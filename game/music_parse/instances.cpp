// Each program's copy of the song parser: entry offsets, the C runtime and
// music timer routines it calls, and the offsets that its far calls push.
// Where a copy has no return offset of its own (the prolog's header parser
// and playback start, most of the ending program's separately built driver,
// every SysEx skip) the call pushes the routine's entry offset.
#include "core/programs/runtime.h"
#include "core/programs/addresses.h"
#include "game/music_parse/music_parse.h"

namespace {

// How far past its routine's entry each call's return offset lies: the
// select screen's and the stage programs' parsers push their own offsets;
// the prolog's header parser and playback start, and most of the menu's and
// the ending program's parser, push the calling routine's entry offset.
struct SmfReturns {
    uint16_t be32_lshl, find_be32, varlen_lshl;
    uint16_t parse_be32, parse_be16_count, parse_be16_division, parse_find, parse_varlen;
    uint16_t start_tempo, start_events, start_callback;
    uint16_t tempo_div_ms, tempo_mul, tempo_div_division, tempo_set_rate;
    uint16_t skip_varlen;
};
constexpr SmfReturns kOwnReturns = {
    .be32_lshl = 0x40,
    .find_be32 = 0x2E,
    .varlen_lshl = 0x81,
    .parse_be32 = 0x2D,
    .parse_be16_count = 0x48,
    .parse_be16_division = 0x65,
    .parse_find = 0x93,
    .parse_varlen = 0xBD,
    .start_tempo = 0x48,
    .start_events = 0x50,
    .start_callback = 0x56,
    .tempo_div_ms = 0x34,
    .tempo_mul = 0x54,
    .tempo_div_division = 0x5B,
    .tempo_set_rate = 0x6D,
    .skip_varlen = 0,
};
// The prolog's: its header parser and playback start push their entry
// offsets.
constexpr SmfReturns parse_and_start_at_entry(SmfReturns d) {
    d.parse_be32 = d.parse_be16_count = d.parse_be16_division = d.parse_find = d.parse_varlen = 0;
    d.start_tempo = d.start_events = d.start_callback = 0;
    return d;
}
constexpr SmfReturns kPrologReturns = parse_and_start_at_entry(kOwnReturns);
// The menu's and the ending program's: every call but the variable-length
// reader's shift pushes its entry offset.
constexpr SmfReturns kEntryReturns = [] {
    SmfReturns d{};
    d.varlen_lshl = kOwnReturns.varlen_lshl;
    return d;
}();

template <class P>
constexpr SmfCopy smf_copy(const MusicDriverState* state, const SmfReturns& d) {
    constexpr uint16_t be32 = P::smf_read_be32.off;
    constexpr uint16_t find = P::smf_find_track_chunk.off;
    constexpr uint16_t varlen = P::smf_read_varlen.off;
    constexpr uint16_t parse = P::smf_parse_header.off;
    constexpr uint16_t start = P::smf_start_playback.off;
    constexpr uint16_t tempo = P::smf_apply_tempo.off;
    constexpr uint16_t skip = P::smf_skip_sysex.off;
    return {
        .s = state,
        .seg = P::smf_read_be16.seg,
        .read_be16 = P::smf_read_be16.off,
        .read_be32 = be32,
        .find_track_chunk = find,
        .read_varlen = varlen,
        .parse_header = parse,
        .start_playback = start,
        .apply_tempo = tempo,
        .skip_sysex = skip,
        .crt = P::crt_entries,
        .timer_seg = P::mtmr_set_rate.seg,
        .mtmr_set_rate = P::mtmr_set_rate.off,
        .mtmr_set_callback = P::mtmr_set_callback.off,
        .process_events = P::seq_process_events.off,
        .ret_be32_lshl = addr::past(be32, d.be32_lshl),
        .ret_find_be32 = addr::past(find, d.find_be32),
        .ret_varlen_lshl = addr::past(varlen, d.varlen_lshl),
        .ret_parse_be32 = addr::past(parse, d.parse_be32),
        .ret_parse_be16_count = addr::past(parse, d.parse_be16_count),
        .ret_parse_be16_division = addr::past(parse, d.parse_be16_division),
        .ret_parse_find = addr::past(parse, d.parse_find),
        .ret_parse_varlen = addr::past(parse, d.parse_varlen),
        .ret_start_tempo = addr::past(start, d.start_tempo),
        .ret_start_events = addr::past(start, d.start_events),
        .ret_start_callback = addr::past(start, d.start_callback),
        .ret_tempo_div_ms = addr::past(tempo, d.tempo_div_ms),
        .ret_tempo_mul = addr::past(tempo, d.tempo_mul),
        .ret_tempo_div_division = addr::past(tempo, d.tempo_div_division),
        .ret_tempo_set_rate = addr::past(tempo, d.tempo_set_rate),
        .ret_skip_varlen = addr::past(skip, d.skip_varlen),
    };
}

}  // namespace

// The menu's copies. The entries of its chunk readers (00FEh, 0147h, 01B1h)
// are derived: every routine of the menu's parser on record lies 7 bytes
// below the prolog's copy. Every call without a return offset of its own
// pushes the calling routine's entry offset.
const SmfCopy kSmfMenu = smf_copy<addr::Menu>(&kMusicMenu, kEntryReturns);
const SmfCopy kSmfProlog = smf_copy<addr::Prolog>(&kMusicProlog, kPrologReturns);
const SmfCopy kSmfSel = smf_copy<addr::Sel>(&kMusicSel, kOwnReturns);
const SmfCopy kSmfStg1 = smf_copy<addr::Stg1>(&kMusicStg1, kOwnReturns);
const SmfCopy kSmfStg2 = smf_copy<addr::Stg2>(&kMusicStg2, kOwnReturns);
const SmfCopy kSmfStg3 = smf_copy<addr::Stg3>(&kMusicStg3, kOwnReturns);
const SmfCopy kSmfStg4 = smf_copy<addr::Stg4>(&kMusicStg4, kOwnReturns);
const SmfCopy kSmfStg5 = smf_copy<addr::Stg5>(&kMusicStg5, kOwnReturns);
const SmfCopy kSmfEpilog = smf_copy<addr::Epilog>(&kMusicEpilog, kEntryReturns);
