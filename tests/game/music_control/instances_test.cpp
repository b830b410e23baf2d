// Every program's copies of the music driver's control and parser
// routines: each registered under its name at its address (the family tests
// run every copy through the table with its own program's addresses), and
// the programs' variable addresses as the tables give them.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

struct Copy {
    const char* program;
    uint16_t seg, off;
    const char* family;
};

const Copy kCopies[] = {
    {"menu", 0x00F2, 0x0004, "mus_ensure_timer"},
    {"menu", 0x00F2, 0x002E, "mus_start_song"},
    {"menu", 0x00F2, 0x00D2, "mus_shutdown"},
    {"menu", 0x00F2, 0x0468, "mus_stop"},
    {"menu", 0x00F2, 0x1471, "mus_select_device"},
    {"menu", 0x00F2, 0x1588, "mus_load_music_file"},
    {"menu", 0x00F2, 0x00FE, "smf_read_be16"},
    {"menu", 0x00F2, 0x0147, "smf_read_be32"},
    {"menu", 0x00F2, 0x01B1, "smf_find_track_chunk"},
    {"menu", 0x00F2, 0x0238, "smf_read_varlen"},
    {"menu", 0x00F2, 0x02FF, "smf_parse_header"},
    {"menu", 0x00F2, 0x03FF, "smf_start_playback"},
    {"menu", 0x00F2, 0x053D, "smf_apply_tempo"},
    {"menu", 0x00F2, 0x0F2F, "smf_skip_sysex"},
    {"prolog", 0x0293, 0x0006, "mus_ensure_timer"},
    {"prolog", 0x0293, 0x0030, "mus_start_song"},
    {"prolog", 0x0293, 0x00D4, "mus_shutdown"},
    {"prolog", 0x0293, 0x046F, "mus_stop"},
    {"prolog", 0x0293, 0x1478, "mus_select_device"},
    {"prolog", 0x0293, 0x158F, "mus_load_music_file"},
    {"sel", 0x01DE, 0x0006, "mus_ensure_timer"},
    {"sel", 0x01DE, 0x0030, "mus_start_song"},
    {"sel", 0x01DE, 0x0115, "mus_shutdown"},
    {"sel", 0x01DE, 0x04B0, "mus_stop"},
    {"sel", 0x01DE, 0x057E, "mus_set_timer_rate"},
    {"sel", 0x01DE, 0x14DE, "mus_select_device"},
    {"stg1", 0x0209, 0x0000, "mus_ensure_timer"},
    {"stg1", 0x0209, 0x002A, "mus_start_song"},
    {"stg1", 0x0209, 0x010F, "mus_shutdown"},
    {"stg1", 0x0209, 0x04AA, "mus_stop"},
    {"stg1", 0x0209, 0x0578, "mus_set_timer_rate"},
    {"stg1", 0x0209, 0x1572, "mus_select_device"},
    {"stg2", 0x0245, 0x0006, "mus_ensure_timer"},
    {"stg2", 0x0245, 0x0030, "mus_start_song"},
    {"stg2", 0x0245, 0x0115, "mus_shutdown"},
    {"stg2", 0x0245, 0x04B0, "mus_stop"},
    {"stg2", 0x0245, 0x057E, "mus_set_timer_rate"},
    {"stg2", 0x0245, 0x1578, "mus_select_device"},
    {"stg3", 0x0232, 0x0002, "mus_ensure_timer"},
    {"stg3", 0x0232, 0x002C, "mus_start_song"},
    {"stg3", 0x0232, 0x0111, "mus_shutdown"},
    {"stg3", 0x0232, 0x04AC, "mus_stop"},
    {"stg3", 0x0232, 0x057A, "mus_set_timer_rate"},
    {"stg3", 0x0232, 0x1574, "mus_select_device"},
    {"stg4", 0x0202, 0x000E, "mus_ensure_timer"},
    {"stg4", 0x0202, 0x0038, "mus_start_song"},
    {"stg4", 0x0202, 0x011D, "mus_shutdown"},
    {"stg4", 0x0202, 0x04B8, "mus_stop"},
    {"stg4", 0x0202, 0x0586, "mus_set_timer_rate"},
    {"stg4", 0x0202, 0x1580, "mus_select_device"},
    {"stg5", 0x01E5, 0x000E, "mus_ensure_timer"},
    {"stg5", 0x01E5, 0x0038, "mus_start_song"},
    {"stg5", 0x01E5, 0x011D, "mus_shutdown"},
    {"stg5", 0x01E5, 0x04B8, "mus_stop"},
    {"stg5", 0x01E5, 0x0586, "mus_set_timer_rate"},
    {"stg5", 0x01E5, 0x1580, "mus_select_device"},
    {"epilog", 0x01B2, 0x0000, "mus_ensure_timer"},
    {"epilog", 0x01B2, 0x0085, "mus_start_song"},
    {"epilog", 0x01B2, 0x012F, "mus_shutdown"},
    {"epilog", 0x01B2, 0x04C5, "mus_stop"},
    {"epilog", 0x01B2, 0x154C, "mus_select_device"},
    {"epilog", 0x01B2, 0x1663, "mus_load_music_file"},
    {"prolog", 0x0293, 0x0105, "smf_read_be16"},
    {"prolog", 0x0293, 0x014E, "smf_read_be32"},
    {"prolog", 0x0293, 0x01B8, "smf_find_track_chunk"},
    {"prolog", 0x0293, 0x023F, "smf_read_varlen"},
    {"prolog", 0x0293, 0x0306, "smf_parse_header"},
    {"prolog", 0x0293, 0x0406, "smf_start_playback"},
    {"prolog", 0x0293, 0x0544, "smf_apply_tempo"},
    {"prolog", 0x0293, 0x0F36, "smf_skip_sysex"},
    {"sel", 0x01DE, 0x0146, "smf_read_be16"},
    {"sel", 0x01DE, 0x018F, "smf_read_be32"},
    {"sel", 0x01DE, 0x01F9, "smf_find_track_chunk"},
    {"sel", 0x01DE, 0x0280, "smf_read_varlen"},
    {"sel", 0x01DE, 0x0347, "smf_parse_header"},
    {"sel", 0x01DE, 0x0447, "smf_start_playback"},
    {"sel", 0x01DE, 0x0599, "smf_apply_tempo"},
    {"sel", 0x01DE, 0x0F9C, "smf_skip_sysex"},
    {"stg1", 0x0209, 0x0140, "smf_read_be16"},
    {"stg1", 0x0209, 0x0189, "smf_read_be32"},
    {"stg1", 0x0209, 0x01F3, "smf_find_track_chunk"},
    {"stg1", 0x0209, 0x027A, "smf_read_varlen"},
    {"stg1", 0x0209, 0x0341, "smf_parse_header"},
    {"stg1", 0x0209, 0x0441, "smf_start_playback"},
    {"stg1", 0x0209, 0x0593, "smf_apply_tempo"},
    {"stg1", 0x0209, 0x0F96, "smf_skip_sysex"},
    {"stg2", 0x0245, 0x0146, "smf_read_be16"},
    {"stg2", 0x0245, 0x018F, "smf_read_be32"},
    {"stg2", 0x0245, 0x01F9, "smf_find_track_chunk"},
    {"stg2", 0x0245, 0x0280, "smf_read_varlen"},
    {"stg2", 0x0245, 0x0347, "smf_parse_header"},
    {"stg2", 0x0245, 0x0447, "smf_start_playback"},
    {"stg2", 0x0245, 0x0599, "smf_apply_tempo"},
    {"stg2", 0x0245, 0x0F9C, "smf_skip_sysex"},
    {"stg3", 0x0232, 0x0142, "smf_read_be16"},
    {"stg3", 0x0232, 0x018B, "smf_read_be32"},
    {"stg3", 0x0232, 0x01F5, "smf_find_track_chunk"},
    {"stg3", 0x0232, 0x027C, "smf_read_varlen"},
    {"stg3", 0x0232, 0x0343, "smf_parse_header"},
    {"stg3", 0x0232, 0x0443, "smf_start_playback"},
    {"stg3", 0x0232, 0x0595, "smf_apply_tempo"},
    {"stg3", 0x0232, 0x0F98, "smf_skip_sysex"},
    {"stg4", 0x0202, 0x014E, "smf_read_be16"},
    {"stg4", 0x0202, 0x0197, "smf_read_be32"},
    {"stg4", 0x0202, 0x0201, "smf_find_track_chunk"},
    {"stg4", 0x0202, 0x0288, "smf_read_varlen"},
    {"stg4", 0x0202, 0x034F, "smf_parse_header"},
    {"stg4", 0x0202, 0x044F, "smf_start_playback"},
    {"stg4", 0x0202, 0x05A1, "smf_apply_tempo"},
    {"stg4", 0x0202, 0x0FA4, "smf_skip_sysex"},
    {"stg5", 0x01E5, 0x014E, "smf_read_be16"},
    {"stg5", 0x01E5, 0x0197, "smf_read_be32"},
    {"stg5", 0x01E5, 0x0201, "smf_find_track_chunk"},
    {"stg5", 0x01E5, 0x0288, "smf_read_varlen"},
    {"stg5", 0x01E5, 0x034F, "smf_parse_header"},
    {"stg5", 0x01E5, 0x044F, "smf_start_playback"},
    {"stg5", 0x01E5, 0x05A1, "smf_apply_tempo"},
    {"stg5", 0x01E5, 0x0FA4, "smf_skip_sysex"},
    {"epilog", 0x01B2, 0x015B, "smf_read_be16"},
    {"epilog", 0x01B2, 0x01A0, "smf_read_be32"},
    {"epilog", 0x01B2, 0x020E, "smf_find_track_chunk"},
    {"epilog", 0x01B2, 0x028B, "smf_read_varlen"},
    {"epilog", 0x01B2, 0x0352, "smf_parse_header"},
    {"epilog", 0x01B2, 0x045C, "smf_start_playback"},
    {"epilog", 0x01B2, 0x05A9, "smf_apply_tempo"},
    {"epilog", 0x01B2, 0x1001, "smf_skip_sysex"},
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return text;
}

TEST(MusicCopies, EveryCopyRegisteredAtItsAddress) {
    EXPECT_EQ(std::size(kCopies), 126u);
    for (const Copy& c : kCopies) {
        const ProgramRows* rows = program_rows(c.program);
        ASSERT_NE(rows, nullptr);
        const RegRow* row = nullptr;
        for (size_t i = 0; i < rows->count; ++i) {
            if (rows->rows[i].seg == c.seg && rows->rows[i].off == c.off) row = &rows->rows[i];
        }
        ASSERT_NE(row, nullptr) << name_of(c);
        EXPECT_EQ(row->name, name_of(c));
        EXPECT_EQ(row->flags, 0u);
    }
}

// The entry offsets of the instance records are the registered copies.
TEST(MusicCopies, InstanceEntriesAreTheCopies) {
    std::set<std::string> want, have;
    for (const Copy& c : kCopies) want.insert(name_of(c));
    std::vector<const char*> programs = {"menu"};
    programs.insert(programs.end(), std::begin(kPrograms), std::end(kPrograms));
    for (const char* p : programs) {
        const MusControlCopy& k = control_of(p);
        const SmfCopy& q = parser_of(p);
        const uint16_t control[] = {k.ensure_timer, k.start_song, k.shutdown, k.stop, k.select_device};
        for (uint16_t off : control) have.insert(name_of(Copy{p, k.seg, off, ""}));
        have.insert(name_of(Copy{p, k.seg, k.load_music_file ? k.load_music_file : k.set_timer_rate, ""}));
        const uint16_t parser[] = {q.read_be16,    q.read_be32,      q.find_track_chunk, q.read_varlen,
                                   q.parse_header, q.start_playback, q.apply_tempo,      q.skip_sysex};
        for (uint16_t off : parser) have.insert(name_of(Copy{p, q.seg, off, ""}));
        EXPECT_EQ(k.s, q.s);
        EXPECT_EQ(k.s, music_state(p));
    }
    EXPECT_EQ(have, want);
}

// A sample of each program's variables, against the tables.
struct StateRow {
    const char* program;
    uint16_t para, device, out_vector, playing, track_count, track_cursor, status_cursor, position, next_time, status,
        timer_installed, song_clock, loop_table, varlen_word, stop_playing_word;
};
const StateRow kStates[] = {
    {"menu", 0x0D11, 0x101E, 0x0A34, 0x0A38, 0x105C, 0x1062, 0x2646, 0x2404, 0x2380, 0x0F88, 0x006F, 0x0066, 0x0070,
     0x0BCC, 0x0BDC},
    {"prolog", 0x0F3B, 0x1312, 0x0A74, 0x0A78, 0x1356, 0x135C, 0x2748, 0x2704, 0x267A, 0x0FC8, 0x08B1, 0x08A8, 0x08B2,
     0x1346, 0x1356},
    {"sel", 0x0DF2, 0x1088, 0x0A2A, 0x0A2E, 0x10D0, 0x10D6, 0x251A, 0x247C, 0x23F0, 0x0FD2, 0x0083, 0x007A, 0x0084,
     0x0A9E, 0x0AAE},
    {"stg1", 0x15B9, 0x2654, 0x0E54, 0x0E58, 0x289E, 0x28E8, 0x3FD8, 0x3C50, 0x28A8, 0x23F4, 0x0071, 0x0068, 0x0072,
     0x0CB0, 0x0CC0},
    {"stg2", 0x16C3, 0x26DA, 0x0E8C, 0x0E90, 0x293A, 0x2984, 0x4074, 0x3CEC, 0x2944, 0x242C, 0x0071, 0x0068, 0x0072,
     0x0CF6, 0x0D06},
    {"stg3", 0x15F4, 0x266C, 0x0E8C, 0x0E90, 0x28CC, 0x2916, 0x4012, 0x3C7E, 0x28D6, 0x242C, 0x0071, 0x0068, 0x0072,
     0x0CF2, 0x0D02},
    {"stg4", 0x15C0, 0x25E8, 0x0E8C, 0x0E90, 0x2848, 0x2892, 0x3F82, 0x3BFA, 0x2852, 0x242C, 0x0071, 0x0068, 0x0072,
     0x0D7A, 0x0D8A},
    {"stg5", 0x13F3, 0x15A6, 0x0E64, 0x0E68, 0x17F2, 0x183C, 0x2F22, 0x2BA2, 0x17FC, 0x1404, 0x0071, 0x0068, 0x0072,
     0x0BB6, 0x0BC6},
    {"epilog", 0x0DF1, 0x108A, 0x0A3E, 0x0A42, 0x10C8, 0x10DA, 0x24C2, 0x247E, 0x23F8, 0x0F92, 0x0CE1, 0x0CD8, 0x0CE2,
     0x17EC, 0x17FC},
};

TEST(MusicCopies, VariableAddresses) {
    for (const StateRow& w : kStates) {
        SCOPED_TRACE(w.program);
        const MusicDriverState* s = music_state(w.program);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->data_para, w.para);
        EXPECT_EQ(s->device.off, w.device);
        if (present(w.device)) {
            EXPECT_EQ(s->midi_interface.off, w.device + 1);
        }
        EXPECT_EQ(s->out_vector.off, w.out_vector);
        EXPECT_EQ(s->playing.off, w.playing);
        EXPECT_EQ(s->track_count.off, w.track_count);
        EXPECT_EQ(s->track_cursor.off, w.track_cursor);
        EXPECT_EQ(s->status_cursor.off, w.status_cursor);
        EXPECT_EQ(s->track_position.off, w.position);
        EXPECT_EQ(s->track_next_time.off, w.next_time);
        EXPECT_EQ(s->track_status.off, w.status);
        EXPECT_EQ(s->timer_installed.off, w.timer_installed);
        EXPECT_EQ(s->song_clock.off, w.song_clock);
        EXPECT_EQ(s->current_track.off, w.song_clock + 4);
        EXPECT_EQ(s->song_loop_table.off, w.loop_table);
        EXPECT_EQ(s->words.read_varlen.track_cursor.off, w.varlen_word);
        EXPECT_EQ(s->words.stop.playing.off, w.stop_playing_word);
        EXPECT_EQ(s->track_position.count, 16);
        // The song images: a table in sel and the stages, a buffer elsewhere,
        // two bytes after `playing`.
        if (present(s->song_table.off)) {
            EXPECT_EQ(s->song_table.off, w.playing + 2);
            EXPECT_EQ(s->song_table.count, 22);
        } else {
            EXPECT_EQ(s->song_buffer.off, w.playing + 2);
        }
    }
}

// The menu's words and driver strings on record all lie 77Ah below the
// prolog's; the words given nowhere are derived the same way.
TEST(MusicCopies, MenuWordsLieBelowTheProlog) {
    static_assert(sizeof(MusicSegWords) % 2 == 0);
    uint16_t menu[sizeof(MusicSegWords) / 2], prolog[sizeof(MusicSegWords) / 2];
    std::memcpy(menu, &kMusicMenu.words, sizeof menu);
    std::memcpy(prolog, &kMusicProlog.words, sizeof prolog);
    int given = 0;
    for (size_t i = 0; i < std::size(menu); ++i) {
        if (menu[i] == kNoWord) continue;
        ++given;
        ASSERT_NE(prolog[i], kNoWord) << i;
        EXPECT_EQ(menu[i], prolog[i] - 0x77A) << i;
    }
    EXPECT_EQ(given, 57);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(kMusMenu.music_file_names[n], kMusProlog.music_file_names[n] - 0x77A);
    }
    EXPECT_EQ(kMusMenu.mode_string, kMusProlog.mode_string - 0x77A);
    // And the driver's code: from the chunk readers on, 7 bytes below.
    const uint16_t menu_code[] = {kSmfMenu.read_be16,     kSmfMenu.read_be32,      kSmfMenu.find_track_chunk,
                                  kSmfMenu.read_varlen,   kSmfMenu.parse_header,   kSmfMenu.start_playback,
                                  kSmfMenu.apply_tempo,   kSmfMenu.skip_sysex,     kMusMenu.stop,
                                  kMusMenu.select_device, kMusMenu.load_music_file};
    const uint16_t prolog_code[] = {kSmfProlog.read_be16,     kSmfProlog.read_be32,      kSmfProlog.find_track_chunk,
                                    kSmfProlog.read_varlen,   kSmfProlog.parse_header,   kSmfProlog.start_playback,
                                    kSmfProlog.apply_tempo,   kSmfProlog.skip_sysex,     kMusProlog.stop,
                                    kMusProlog.select_device, kMusProlog.load_music_file};
    for (size_t i = 0; i < std::size(menu_code); ++i) EXPECT_EQ(menu_code[i], prolog_code[i] - 7) << i;
}

}  // namespace
}  // namespace musictest
