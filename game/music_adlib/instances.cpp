// Each program's copies of the AdLib back-end and the chip routines: their
// addresses, the variables they reach and the words through which they reach
// them, the routines they call, the offsets their far calls push and their
// poll sites.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/music_adlib/music_adlib.h"

namespace {

// The chip routines as every program links them: the same code, with the
// frequency tables where each program's data group holds them (the block
// and semitone tables follow the frequency table).
template <class P>
constexpr OplCopy opl_copy(const char* program, const AdlibLayout* driver, uint16_t fnum_table) {
    return {
        .program = program,
        .write_reg = P::opl_write_reg,
        .set_freq = P::opl_set_frequency,
        .driver = driver,
        .fnum_table = {fnum_table, 12 * 16},
        .note_block = {static_cast<uint16_t>(fnum_table + 0x180), 96},
        .note_semitone = {static_cast<uint16_t>(fnum_table + 0x1E0), 96},
        .ret_a0 = P::opl_set_frequency.off + 0xA8,
        .ret_b0 = P::opl_set_frequency.off + 0xCA,
    };
}

// Where the AdLib back-end's calls and poll sites lie past their routine's
// entry: the same in every program but for the ending's separate build of
// the note, channel and timbre routines.
struct AfmPlaces {
    bool separate_build;
    uint16_t note_off, note_volume, note_on;                                        // from afm_note
    uint16_t ch_note_off, ch_note, ch_key_pressure, ch_channel_pressure, ch_pitch;  // from afm_channel_event
    uint16_t timbre, mode, range;                                                   // from afm_set_timbre
    uint16_t poll_dispatch;     // the first of the dispatch's five jumps, 8 bytes apart
    uint16_t poll_timbre_copy;  // from afm_set_timbre
};
constexpr AfmPlaces kSharedAfm = {
    .separate_build = false,
    .note_off = 0x1D,
    .note_volume = 0x49,
    .note_on = 0x62,
    .ch_note_off = 0x36,
    .ch_note = 0x69,
    .ch_key_pressure = 0xB8,
    .ch_channel_pressure = 0x128,
    .ch_pitch = 0x188,
    .timbre = 0x5A,
    .mode = 0x78,
    .range = 0x96,
    .poll_dispatch = 0x196,
    .poll_timbre_copy = 0x41,
};
constexpr AfmPlaces kEndingAfm = {
    .separate_build = true,
    .note_off = 0x1A,
    .note_volume = 0x52,
    .note_on = 0x71,
    .ch_note_off = 0x3A,
    .ch_note = 0x6F,
    .ch_key_pressure = 0xC1,
    .ch_channel_pressure = 0x135,
    .ch_pitch = 0x198,
    .timbre = 0x62,
    .mode = 0x80,
    .range = 0x9E,
    .poll_dispatch = 0x1A6,
    .poll_timbre_copy = 0x49,
};

// A program's copy: its routines' places, and the variables of its driver
// record (game/music_control/music_state.h) through each routine's words.
template <class P>
constexpr AfmCopy afm_copy(const char* program, const MusicDriverState& s, const AfmPlaces& c) {
    constexpr uint16_t note = P::afm_note.off;
    constexpr uint16_t ch = P::afm_channel_event.off;
    constexpr uint16_t timbre = P::afm_set_timbre.off;
    constexpr uint16_t meta = P::afm_meta_event.off;
    constexpr uint32_t ch_at = code_addr(P::afm_channel_event.seg, ch);
    const MusicSegWords& w = s.words;
    return {
        .program = program,
        .separate_build = c.separate_build,
        .seg = P::afm_note.seg,
        .note = note,
        .channel_event = ch,
        .set_timbre = timbre,
        .meta_event = meta,
        .adl_note_off = P::adl_note_off,
        .adl_note_on = P::adl_note_on,
        .adl_set_voice_volume = P::adl_set_voice_volume,
        .adl_set_voice_pitch = P::adl_set_voice_pitch,
        .adl_set_voice_timbre = P::adl_set_voice_timbre,
        .adl_set_mode = P::adl_set_mode,
        .adl_set_pitch_range = P::adl_set_pitch_range,
        .smf_read_varlen = P::smf_read_varlen.off,
        .smf_apply_tempo = P::smf_apply_tempo.off,
        .crt = P::crt_entries,
        .note_voice_volume = {.word = w.afm_note.voice_volume, .field = s.voice_volume},
        .channel_track_cursor = {.word = w.afm_channel.track_cursor, .field = s.track_cursor},
        .channel_voice_volume = {.word = w.afm_channel.voice_volume, .field = s.voice_volume},
        .afm_pressure_enable = s.afm_pressure_enable,
        .fm_event_lengths = s.fm_event_lengths,
        .meta = meta_common(s, w.afm_meta, meta),
        .ret_note_off = addr::past(note, c.note_off),
        .ret_note_volume = addr::past(note, c.note_volume),
        .ret_note_on = addr::past(note, c.note_on),
        .ret_ch_note_off = addr::past(ch, c.ch_note_off),
        .ret_ch_note = addr::past(ch, c.ch_note),
        .ret_ch_key_pressure = addr::past(ch, c.ch_key_pressure),
        .ret_ch_channel_pressure = addr::past(ch, c.ch_channel_pressure),
        .ret_ch_pitch = addr::past(ch, c.ch_pitch),
        .ret_timbre = addr::past(timbre, c.timbre),
        .ret_mode = addr::past(timbre, c.mode),
        .ret_range = addr::past(timbre, c.range),
        .ret_varlen_7f = meta + 0x149,
        .ret_set_timbre = meta + 0x1D0,
        .ret_varlen_other = meta + 0x1FA,
        .poll_dispatch = {ch_at + c.poll_dispatch, ch_at + c.poll_dispatch + 8, ch_at + c.poll_dispatch + 16,
                          ch_at + c.poll_dispatch + 24, ch_at + c.poll_dispatch + 32},
        .poll_timbre_copy = code_addr(P::afm_set_timbre.seg, timbre) + c.poll_timbre_copy,
    };
}

}  // namespace

const OplCopy kOplMenu = opl_copy<addr::Menu>("menu", &kAdlibMenu, 0x0124);
const OplCopy kOplProlog = opl_copy<addr::Prolog>("prolog", &kAdlibProlog, 0x0966);
const OplCopy kOplSel = opl_copy<addr::Sel>("sel", &kAdlibSel, 0x0158);
const OplCopy kOplStg1 = opl_copy<addr::Stg1>("stg1", &kAdlibStg1, 0x01BC);
const OplCopy kOplStg2 = opl_copy<addr::Stg2>("stg2", &kAdlibStg2, 0x01CE);
const OplCopy kOplStg3 = opl_copy<addr::Stg3>("stg3", &kAdlibStg3, 0x01CE);
const OplCopy kOplStg4 = opl_copy<addr::Stg4>("stg4", &kAdlibStg4, 0x0272);
const OplCopy kOplStg5 = opl_copy<addr::Stg5>("stg5", &kAdlibStg5, 0x0246);
const OplCopy kOplEpilog = opl_copy<addr::Epilog>("epilog", &kAdlibEpilog, 0x0E74);

// The menu's variables of the back-end are not in its driver record: its
// copy names them itself.
const AfmCopy kAfmMenu = {
    .program = "menu",
    .separate_build = false,
    .seg = addr::menu::afm_note.seg,
    .note = addr::menu::afm_note.off,
    .channel_event = addr::menu::afm_channel_event.off,
    .set_timbre = addr::menu::afm_set_timbre.off,
    .meta_event = addr::menu::afm_meta_event.off,
    .adl_note_off = addr::menu::adl_note_off,
    .adl_note_on = addr::menu::adl_note_on,
    .adl_set_voice_volume = addr::menu::adl_set_voice_volume,
    .adl_set_voice_pitch = addr::menu::adl_set_voice_pitch,
    .adl_set_voice_timbre = addr::menu::adl_set_voice_timbre,
    .adl_set_mode = addr::menu::adl_set_mode,
    .adl_set_pitch_range = addr::menu::adl_set_pitch_range,
    .smf_read_varlen = addr::menu::smf_read_varlen.off,
    .smf_apply_tempo = addr::menu::smf_apply_tempo.off,
    .crt = addr::menu::crt_entries,
    .note_voice_volume = {{0x0BE0}, {0x23EA, 11}},
    .channel_track_cursor = {{0x0BCC}, {0x1062}},
    .channel_voice_volume = {{0x0BE0}, {0x23EA, 11}},
    .afm_pressure_enable = {0x006C},
    .fm_event_lengths = {0x009E, 7},
    .meta = {.track_cursor = {{0x0BCC}, {0x1062}},
             .status_cursor = {{0x0BD8}, {0x2646}},
             .division = {{0x0BF2}, {0x2644}},
             .ret_lshl_1 = 0x0DCF,
             .ret_lshl_2 = 0x0E09,
             .ret_tempo = 0x0E3A},
    .ret_note_off = 0x07A7,
    .ret_note_volume = 0x07D3,
    .ret_note_on = 0x07EC,
    .ret_ch_note_off = 0x09FE,
    .ret_ch_note = 0x0A31,
    .ret_ch_key_pressure = 0x0A80,
    .ret_ch_channel_pressure = 0x0AF0,
    .ret_ch_pitch = 0x0B50,
    .ret_timbre = 0x0CDE,
    .ret_mode = 0x0CFC,
    .ret_range = 0x0D1A,
    .ret_varlen_7f = 0x0E6C,
    .ret_set_timbre = 0x0EF3,
    .ret_varlen_other = 0x0F1D,
    .poll_dispatch = {0x01A7E, 0x01A86, 0x01A8E, 0x01A96, 0x01A9E},
    .poll_timbre_copy = 0x1BE5,
};

const AfmCopy kAfmProlog = afm_copy<addr::Prolog>("prolog", kMusicProlog, kSharedAfm);
const AfmCopy kAfmSel = afm_copy<addr::Sel>("sel", kMusicSel, kSharedAfm);
const AfmCopy kAfmStg1 = afm_copy<addr::Stg1>("stg1", kMusicStg1, kSharedAfm);
const AfmCopy kAfmStg2 = afm_copy<addr::Stg2>("stg2", kMusicStg2, kSharedAfm);
const AfmCopy kAfmStg3 = afm_copy<addr::Stg3>("stg3", kMusicStg3, kSharedAfm);
const AfmCopy kAfmStg4 = afm_copy<addr::Stg4>("stg4", kMusicStg4, kSharedAfm);
const AfmCopy kAfmStg5 = afm_copy<addr::Stg5>("stg5", kMusicStg5, kSharedAfm);
const AfmCopy kAfmEpilog = afm_copy<addr::Epilog>("epilog", kMusicEpilog, kEndingAfm);
