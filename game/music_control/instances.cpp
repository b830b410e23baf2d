// Each program's copy of the control routines: entry offsets, the routines
// they install and call, and the return offsets of their calls (relative to
// the calling routine's entry).
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/music_control/music_control.h"

namespace {

constexpr FarAddr kNone{0, 0};

// What a file-loading copy (the menu's, the prolog's and the epilog's) holds
// of its own: the return offsets of its calls, whether its start-up sends a
// SysEx and its shutdown resets the MPU-401, and its music file names.
struct FileCopy {
    bool startup_sysex;
    uint16_t ret_install, ret_sysex;
    uint16_t ret_song_stop, ret_parse, ret_ch[3], ret_start;
    uint16_t ret_reset, ret_volume, ret_note_off, ret_tone, ret_notes_off[3];
    bool shutdown_resets_mpu;
    uint16_t ret_shutdown_stop, ret_remove, ret_mpu_init;
    uint16_t music_file_names[4], mode_string;
    const char* program;
};

// A file-loading copy: its routines, callees and runtime entries from the
// program's names (the chain to the next program where the program has one
// on record).
template <class P>
constexpr MusControlCopy file_copy(const MusicDriverState* s, const FileCopy& c) {
    constexpr FarAddr chain = [] {
        if constexpr (requires { P::prg_chain_next; }) {
            return P::prg_chain_next;
        } else {
            return kNone;
        }
    }();
    return {
        .s = s,
        .seg = P::mus_ensure_timer.seg,
        .ensure_timer = P::mus_ensure_timer.off,
        .start_song = P::mus_start_song.off,
        .shutdown = P::mus_shutdown.off,
        .stop = P::mus_stop.off,
        .set_timer_rate = 0,
        .select_device = P::mus_select_device.off,
        .load_music_file = P::mus_load_music_file.off,
        .sbd_send = P::sbd_midi_send_byte,
        .mpu_write = P::mpu_write_data,
        .sbd_send2 = kNone,
        .mpu_write2 = kNone,
        .afm_channel = P::afm_channel_event,
        .mspk_channel = P::mspk_channel_event,
        .mid_channel = P::mid_channel_event,
        .afm_meta = P::afm_meta_event,
        .mid_meta = P::mid_meta_event,
        .skip_sysex = P::smf_skip_sysex,
        .mid_sysex = P::mid_sysex_event,
        .adl_cold_init = P::adl_cold_init,
        .sfx = SfxVectors::None,
        .mtmr_install = P::mtmr_install,
        .startup_sysex = c.startup_sysex,
        .ret_install = c.ret_install,
        .ret_sysex = c.ret_sysex,
        .mtmr_set_rate = P::mtmr_set_rate,
        .ret_set_rate = 0,
        .layout = SongLayout::ParseFirst,
        .parse_header = P::smf_parse_header,
        .start_playback = P::smf_start_playback,
        .ret_song_stop = c.ret_song_stop,
        .ret_parse = c.ret_parse,
        .ret_ch = {c.ret_ch[0], c.ret_ch[1], c.ret_ch[2]},
        .ret_ch14 = {0, 0, 0},
        .ret_start = c.ret_start,
        .stop_resets_directly = true,
        .adl_set_voice_volume = P::adl_set_voice_volume,
        .adl_note_off = P::adl_note_off,
        .spk_tone = P::spk_tone,
        .ret_reset = c.ret_reset,
        .ret_volume = c.ret_volume,
        .ret_note_off = c.ret_note_off,
        .ret_tone = c.ret_tone,
        .ret_notes_off = {c.ret_notes_off[0], c.ret_notes_off[1], c.ret_notes_off[2]},
        .mtmr_remove = P::mtmr_remove,
        .mpu_init = c.shutdown_resets_mpu ? P::mpu_init : kNone,
        .shutdown_resets_mpu = c.shutdown_resets_mpu,
        .ret_shutdown_stop = c.ret_shutdown_stop,
        .ret_remove = c.ret_remove,
        .ret_mpu_init = c.ret_mpu_init,
        .music_file_names = {c.music_file_names[0], c.music_file_names[1], c.music_file_names[2],
                             c.music_file_names[3]},
        .mode_string = c.mode_string,
        .program = c.program,
        .crt = P::crt_entries,
        .prg_chain_next = chain,
    };
}

}  // namespace

// The menu's copies. Its song start, stop and device selection are the
// prolog's code, and the entry offsets of its timer check (0004h) and
// shutdown (00D2h) are derived from it: the song start lies 2 bytes and every
// later routine 7 bytes below the prolog's, and the 5 bytes between are the
// far call of the MPU-401 reset that only the prolog's shutdown makes. No
// call of the menu's copies has a return offset on record: each pushes the
// calling routine's entry offset. The address of the menu's own chain to the
// next program is on record nowhere: its music file loader, which calls it
// when the file cannot be opened, reports the file and loads nothing.
const MusControlCopy kMusMenu =
    file_copy<addr::Menu>(&kMusicMenu, {.startup_sysex = false,
                                        .ret_install = 0,
                                        .ret_sysex = 0,
                                        .ret_song_stop = 0,
                                        .ret_parse = 0,
                                        .ret_ch = {0, 0, 0},
                                        .ret_start = 0,
                                        .ret_reset = 0,
                                        .ret_volume = 0,
                                        .ret_note_off = 0,
                                        .ret_tone = 0,
                                        .ret_notes_off = {0, 0, 0},
                                        .shutdown_resets_mpu = false,
                                        .ret_shutdown_stop = 0,
                                        .ret_remove = 0,
                                        .ret_mpu_init = 0,
                                        .music_file_names = {0x0C12, 0x0C1F, 0x0C29, 0x0C32},
                                        .mode_string = 0x0C3B,
                                        .program = "menu"});
const MusControlCopy kMusProlog =
    file_copy<addr::Prolog>(&kMusicProlog, {.startup_sysex = false,
                                            .ret_install = 0x1F,
                                            .ret_sysex = 0,
                                            .ret_song_stop = 0x22,
                                            .ret_parse = 0x35,
                                            .ret_ch = {0x65, 0x75, 0x85},
                                            .ret_start = 0x98,
                                            .ret_reset = 0x1C,
                                            .ret_volume = 0x51,
                                            .ret_note_off = 0x5A,
                                            .ret_tone = 0x87,
                                            .ret_notes_off = {0xA1, 0xB1, 0xC1},
                                            .shutdown_resets_mpu = true,
                                            .ret_shutdown_stop = 0x0E,
                                            .ret_remove = 0x21,
                                            .ret_mpu_init = 0x2B,
                                            .music_file_names = {0x138C, 0x1399, 0x13A3, 0x13AC},
                                            .mode_string = 0x13B5,
                                            .program = "prolog"});
const MusControlCopy kMusEpilog =
    file_copy<addr::Epilog>(&kMusicEpilog, {.startup_sysex = true,
                                            .ret_install = 0x4B,
                                            .ret_sysex = 0x6F,
                                            .ret_song_stop = 0x22,
                                            .ret_parse = 0x35,
                                            .ret_ch = {0x69, 0x79, 0x89},
                                            .ret_start = 0x9E,
                                            .ret_reset = 0x1C,
                                            .ret_volume = 0x56,
                                            .ret_note_off = 0x61,
                                            .ret_tone = 0x90,
                                            .ret_notes_off = {0xAE, 0xBE, 0xCE},
                                            .shutdown_resets_mpu = false,
                                            .ret_shutdown_stop = 0x0E,
                                            .ret_remove = 0x21,
                                            .ret_mpu_init = 0,
                                            .music_file_names = {0x1836, 0x1843, 0x184D, 0x1856},
                                            .mode_string = 0x185F,
                                            .program = "epilog"});

namespace {

// The select screen's and the stage programs' copies: the same code in each
// but for the program's addresses. The select screen links no second Sound
// Blaster MIDI writer, and its sound effects go to the MPU-401 only.
template <class P>
constexpr MusControlCopy mus_sel_stage(const MusicDriverState* s, FarAddr sbd_send2, SfxVectors sfx) {
    return {
        .s = s,
        .seg = P::mus_ensure_timer.seg,
        .ensure_timer = P::mus_ensure_timer.off,
        .start_song = P::mus_start_song.off,
        .shutdown = P::mus_shutdown.off,
        .stop = P::mus_stop.off,
        .set_timer_rate = P::mus_set_timer_rate.off,
        .select_device = P::mus_select_device.off,
        .load_music_file = 0,
        .sbd_send = P::sbd_midi_send_byte,
        .mpu_write = P::mpu_write_data,
        .sbd_send2 = sbd_send2,
        .mpu_write2 = P::mpu_write_data2,
        .afm_channel = P::afm_channel_event,
        .mspk_channel = P::mspk_channel_event,
        .mid_channel = P::mid_channel_event,
        .afm_meta = P::afm_meta_event,
        .mid_meta = P::mid_meta_event,
        .skip_sysex = P::smf_skip_sysex,
        .mid_sysex = P::mid_sysex_event,
        .adl_cold_init = P::adl_cold_init,
        .sfx = sfx,
        .mtmr_install = P::mtmr_install,
        .startup_sysex = false,
        .ret_install = 0x1F,
        .ret_sysex = 0,
        .mtmr_set_rate = P::mtmr_set_rate,
        .ret_set_rate = 0x12,
        .layout = SongLayout::ParseLast,
        .parse_header = P::smf_parse_header,
        .start_playback = P::smf_start_playback,
        .ret_song_stop = 0x22,
        .ret_parse = 0xD1,
        .ret_ch = {0x4F, 0x5F, 0x6F},
        .ret_ch14 = {0x8A, 0x9A, 0xAA},
        .ret_start = 0xD9,
        .stop_resets_directly = false,
        .adl_set_voice_volume = P::adl_set_voice_volume,
        .adl_note_off = P::adl_note_off,
        .spk_tone = P::spk_tone,
        .ret_reset = 0x18,
        .ret_volume = 0x4A,
        .ret_note_off = 0x53,
        .ret_tone = 0x80,
        .ret_notes_off = {0x9A, 0xAA, 0xBA},
        .mtmr_remove = P::mtmr_remove,
        .mpu_init = P::mpu_init,
        .shutdown_resets_mpu = true,
        .ret_shutdown_stop = 0x0E,
        .ret_remove = 0x21,
        .ret_mpu_init = 0x2B,
        .music_file_names = {0, 0, 0, 0},
        .mode_string = 0,
        .program = nullptr,
        .crt = P::crt_entries,
        .prg_chain_next = kNone,
    };
}

}  // namespace

const MusControlCopy kMusSel = mus_sel_stage<addr::Sel>(&kMusicSel, kNone, SfxVectors::MpuOnly);
const MusControlCopy kMusStg1 =
    mus_sel_stage<addr::Stg1>(&kMusicStg1, addr::Stg1::sbd_midi_send_byte2, SfxVectors::Both);
const MusControlCopy kMusStg2 =
    mus_sel_stage<addr::Stg2>(&kMusicStg2, addr::Stg2::sbd_midi_send_byte2, SfxVectors::Both);
const MusControlCopy kMusStg3 =
    mus_sel_stage<addr::Stg3>(&kMusicStg3, addr::Stg3::sbd_midi_send_byte2, SfxVectors::Both);
const MusControlCopy kMusStg4 =
    mus_sel_stage<addr::Stg4>(&kMusicStg4, addr::Stg4::sbd_midi_send_byte2, SfxVectors::Both);
const MusControlCopy kMusStg5 =
    mus_sel_stage<addr::Stg5>(&kMusicStg5, addr::Stg5::sbd_midi_send_byte2, SfxVectors::Both);
