// Every program's copies of the MPU-401 module and the MIDI back-end: each
// registered under its name at its address, bound to its family and to its
// own program's instance record, the records agreeing with the music
// driver's variables where both give a place, and the offsets and poll
// sites where they follow from the entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "core/programs.h"
#include "tests/game/music_midi/midi_fixture.h"

namespace miditest {
namespace {

enum Family { kInit, kCommand, kWrite, kWrite2, kChannel, kMeta, kSysex };

struct Copy {
    const char* program;
    uint16_t seg, off;
    Family family;
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return text;
}
std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

const Copy kCopies[] = {
    {"menu", 0x00DB, 0x000A, kInit},      {"menu", 0x00DB, 0x004D, kCommand},  {"menu", 0x00DB, 0x00E5, kWrite},
    {"menu", 0x00DB, 0x012C, kWrite2},    {"menu", 0x00F2, 0x10B9, kChannel},  {"menu", 0x00F2, 0x11F9, kMeta},
    {"menu", 0x00F2, 0x13D5, kSysex},     {"prolog", 0x027C, 0x000C, kInit},   {"prolog", 0x027C, 0x004F, kCommand},
    {"prolog", 0x027C, 0x00E7, kWrite},   {"prolog", 0x027C, 0x012E, kWrite2}, {"prolog", 0x0293, 0x10C0, kChannel},
    {"prolog", 0x0293, 0x1200, kMeta},    {"prolog", 0x0293, 0x13DC, kSysex},  {"sel", 0x033E, 0x0008, kInit},
    {"sel", 0x033E, 0x004B, kCommand},    {"sel", 0x033E, 0x00E3, kWrite},     {"sel", 0x033E, 0x012A, kWrite2},
    {"sel", 0x01DE, 0x1126, kChannel},    {"sel", 0x01DE, 0x1266, kMeta},      {"sel", 0x01DE, 0x1442, kSysex},
    {"stg1", 0x0B3F, 0x0002, kInit},      {"stg1", 0x0B3F, 0x0045, kCommand},  {"stg1", 0x0B3F, 0x00DD, kWrite},
    {"stg1", 0x0B3F, 0x0124, kWrite2},    {"stg1", 0x0209, 0x11BA, kChannel},  {"stg1", 0x0209, 0x12FA, kMeta},
    {"stg1", 0x0209, 0x14D6, kSysex},     {"stg2", 0x0E55, 0x0004, kInit},     {"stg2", 0x0E55, 0x0047, kCommand},
    {"stg2", 0x0E55, 0x00DF, kWrite},     {"stg2", 0x0E55, 0x0126, kWrite2},   {"stg2", 0x0245, 0x11C0, kChannel},
    {"stg2", 0x0245, 0x1300, kMeta},      {"stg2", 0x0245, 0x14DC, kSysex},    {"stg3", 0x0B7A, 0x0004, kInit},
    {"stg3", 0x0B7A, 0x0047, kCommand},   {"stg3", 0x0B7A, 0x00DF, kWrite},    {"stg3", 0x0B7A, 0x0126, kWrite2},
    {"stg3", 0x0232, 0x11BC, kChannel},   {"stg3", 0x0232, 0x12FC, kMeta},     {"stg3", 0x0232, 0x14D8, kSysex},
    {"stg4", 0x0B41, 0x000E, kInit},      {"stg4", 0x0B41, 0x0051, kCommand},  {"stg4", 0x0B41, 0x00E9, kWrite},
    {"stg4", 0x0B41, 0x0130, kWrite2},    {"stg4", 0x0202, 0x11C8, kChannel},  {"stg4", 0x0202, 0x1308, kMeta},
    {"stg4", 0x0202, 0x14E4, kSysex},     {"stg5", 0x0A43, 0x000A, kInit},     {"stg5", 0x0A43, 0x004D, kCommand},
    {"stg5", 0x0A43, 0x00E5, kWrite},     {"stg5", 0x0A43, 0x012C, kWrite2},   {"stg5", 0x01E5, 0x11C8, kChannel},
    {"stg5", 0x01E5, 0x1308, kMeta},      {"stg5", 0x01E5, 0x14E4, kSysex},    {"epilog", 0x019F, 0x0004, kInit},
    {"epilog", 0x019F, 0x0044, kCommand}, {"epilog", 0x019F, 0x00E5, kWrite},  {"epilog", 0x01B2, 0x118F, kChannel},
    {"epilog", 0x01B2, 0x12D4, kMeta},    {"epilog", 0x01B2, 0x14B0, kSysex},
};

TEST(MidiCopies, SixtyTwo) { EXPECT_EQ(std::size(kCopies), 62u); }

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public MidiTest, public ::testing::WithParamInterface<Copy> {};

// Each copy runs one small case through its registered row and shows its
// program's constants: the offsets its far calls push, its variables'
// places, its poll sites.
TEST_P(Copies, RegisteredAndBoundToItsFamilyAndInstance) {
    const Copy& c = GetParam();
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(c));
    EXPECT_EQ(row->flags, 0u);

    const MpuCopy& m = mpu_of(c.program);
    const MidCopy& k = mid_of(c.program);
    const bool mpu_family = c.family <= kWrite2;
    EXPECT_EQ(mpu_family ? m.seg : k.seg, c.seg);
    switch (c.family) {
        case kInit:
            EXPECT_EQ(m.init, c.off);
            break;
        case kCommand:
            EXPECT_EQ(m.command, c.off);
            break;
        case kWrite:
            EXPECT_EQ(m.write_data.entry, c.off);
            break;
        case kWrite2:
            EXPECT_EQ(m.write_data2.entry, c.off);
            break;
        case kChannel:
            EXPECT_EQ(k.channel_event, c.off);
            break;
        case kMeta:
            EXPECT_EQ(k.meta_event, c.off);
            break;
        case kSysex:
            EXPECT_EQ(k.sysex_event, c.off);
            break;
    }

    if (c.family == kInit) spies.at(m.seg, m.command);
    if (c.family == kMeta) spies.at(k.seg, k.smf_apply_tempo);
    use_program(c.program);
    vector_to_sink();
    qxtest::AudioLog audio;
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    switch (c.family) {
        case kInit:
            call_with(c.seg, c.off, {});
            ASSERT_EQ(spies.calls.size(), 2u);
            EXPECT_EQ(spies.calls[0].ret_off, m.ret_init_reset);
            EXPECT_EQ(spies.calls[1].ret_off, m.ret_init_uart);
            break;
        case kCommand:
            call_with(c.seg, c.off, {0x3F});
            EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{m.poll_cmd_ack}));
            break;
        case kWrite:
        case kWrite2:
            call_with(c.seg, c.off, {0x42});
            EXPECT_EQ(audio.midi, (std::vector<uint8_t>{0x42}));
            break;
        case kChannel:
            far().set(k.ch_velocity_cut.field, 0x10);
            MusicRef(kFade).set(k.ch_velocity_cut_on.field, 1);
            place_event(0x0200, {0x3C, 0x50});
            call_with(c.seg, c.off, {0x93});
            EXPECT_EQ(sent_words(), (std::vector<uint16_t>{0x93, 0x3C, 0x40}));
            EXPECT_EQ(sent_rets(), (std::vector<uint16_t>{k.ret_ch_status, k.ret_ch_first, k.ret_ch_faded}));
            EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{k.poll_ch_dispatch}));
            break;
        case kMeta:
            far().set(k.meta.division.field, 120);
            place_event(0x0200, {0x51, 0x03, 0x01, 0x02, 0x03});
            call_with(c.seg, c.off, {0xFF});
            ASSERT_EQ(spies.calls.size(), 1u);
            EXPECT_EQ(spies.calls[0].args[0], 120);
            EXPECT_EQ(spies.calls[0].args[1], 0x0203);
            EXPECT_EQ(spies.calls[0].args[2], 0x0001);
            break;
        case kSysex:
            place_event(0x0200, {0x01, 0x7E});
            call_with(c.seg, c.off, {0xF0});
            EXPECT_EQ(sent_words(), (std::vector<uint16_t>{0xF0, 0x7E}));
            EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{k.poll_sx[1]}));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(AllCopies, Copies, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<Copy>& i) { return name_of(i.param); });

// The offsets and poll sites as they follow from each copy's entry (the
// ending program's build has its own distances in the MPU-401 module and
// the channel handler).
TEST(MidiCopies, OffsetsFollowTheEntries) {
    for (const char* p : kAllPrograms) {
        SCOPED_TRACE(p);
        const MpuCopy& m = mpu_of(p);
        const bool e = m.separate_build;
        auto site = [](uint16_t seg, uint16_t off, uint16_t d) { return code_addr(seg, off) + d; };
        EXPECT_EQ(m.ret_init_inp, m.init + (e ? 0x1C : 0x1A));
        EXPECT_EQ(m.ret_init_reset, m.init + (e ? 0x2B : 0x28));
        EXPECT_EQ(m.ret_init_uart, m.init + (e ? 0x37 : 0x34));
        EXPECT_EQ(m.ret_cmd_wait, m.command + (e ? 0x17 : 0x15));
        EXPECT_EQ(m.ret_cmd_outp, m.command + (e ? 0x42 : 0x3E));
        EXPECT_EQ(m.ret_cmd_byte, m.command + (e ? 0x56 : 0x50));
        EXPECT_EQ(m.ret_cmd_data, m.command + (e ? 0x7E : 0x76));
        EXPECT_EQ(m.poll_cmd_wait, site(m.seg, m.command, e ? 0x33 : 0x2F));
        EXPECT_EQ(m.poll_cmd_byte, site(m.seg, m.command, e ? 0x72 : 0x6A));
        EXPECT_EQ(m.poll_cmd_ack, site(m.seg, m.command, e ? 0x98 : 0x8F));
        for (const MpuWrite* w : {&m.write_data, &m.write_data2}) {
            if (w->entry == kNoEntry) continue;
            EXPECT_EQ(w->ret_inp, w->entry + (e ? 0x17 : 0x15));
            EXPECT_EQ(w->ret_outp, w->entry + (e ? 0x42 : 0x3E));
            EXPECT_EQ(w->poll_wait, site(m.seg, w->entry, e ? 0x33 : 0x2F));
        }
        EXPECT_EQ(m.write_data2.entry == kNoEntry, e);

        const MidCopy& k = mid_of(p);
        EXPECT_EQ(k.separate_build, e);
        const uint16_t ch = k.channel_event;
        EXPECT_EQ(k.ret_ch_status, ch + (e ? 0x27 : 0x26));
        EXPECT_EQ(k.ret_ch_one, ch + (e ? 0x10A : 0x105));
        EXPECT_EQ(k.ret_ch_first, ch + (e ? 0x4C : 0x4A));
        EXPECT_EQ(k.ret_ch_faded, ch + (e ? 0xB8 : 0xB3));
        EXPECT_EQ(k.ret_ch_second, ch + (e ? 0xDB : 0xD6));
        EXPECT_EQ(k.poll_ch_dispatch, site(k.seg, ch, e ? 0x12C : 0x127));
        const uint16_t me = k.meta_event;
        EXPECT_EQ(k.meta.ret_lshl_1, me + 0xAC);
        EXPECT_EQ(k.meta.ret_lshl_2, me + 0xE6);
        EXPECT_EQ(k.meta.ret_tempo, me + 0x117);
        EXPECT_EQ(k.ret_meta_status, me + 0x12D);
        EXPECT_EQ(k.ret_meta_type, me + 0x14C);
        EXPECT_EQ(k.ret_meta_data, me + 0x19E);
        EXPECT_EQ(k.ret_meta_varlen, me + 0x161);
        EXPECT_EQ(k.poll_meta[0], site(k.seg, me, 0x1B4));
        EXPECT_EQ(k.poll_meta[1], site(k.seg, me, 0x1C1));
        const uint16_t sx = k.sysex_event;
        EXPECT_EQ(k.ret_sx_varlen, sx + 0x0E);
        EXPECT_EQ(k.ret_sx_status, sx + 0x24);
        EXPECT_EQ(k.ret_sx_data, sx + 0x5E);
        EXPECT_EQ(k.poll_sx[0], site(k.seg, sx, 0x74));
        EXPECT_EQ(k.poll_sx[1], site(k.seg, sx, 0x81));
    }
}

// Where the music driver's record gives a variable's place and word, the
// back-end's records give the same (the menu's gives none of them).
TEST(MidiCopies, VariablesAgreeWithTheDriverRecord) {
    for (const char* p : kAllPrograms) {
        SCOPED_TRACE(p);
        const MidCopy& k = mid_of(p);
        const MusicDriverState* s = music_state(p);
        ASSERT_NE(s, nullptr);
        if (!present(s->out_vector.off)) continue;
        for (const auto* v : {&k.ch_out_vector, &k.meta_out_vector, &k.sx_out_vector}) {
            EXPECT_EQ(v->field.off, s->out_vector.off);
        }
        for (const auto* v : {&k.ch_track_cursor, &k.ch_track_cursor_first, &k.meta.track_cursor, &k.sx_track_cursor}) {
            EXPECT_EQ(v->field.off, s->track_cursor.off);
        }
        EXPECT_EQ(k.meta.status_cursor.field.off, s->status_cursor.off);
        EXPECT_EQ(k.meta.division.field.off, s->division.off);
        EXPECT_EQ(k.ch_velocity_cut.field.off, s->velocity_cut.off);
        EXPECT_EQ(k.ch_velocity_cut_on.field.off, s->velocity_cut_on.off);
        EXPECT_EQ(k.ch_velocity_cut_on.word.off, s->velocity_cut_on.seg_word.off);

        const auto& w = s->words;
        EXPECT_EQ(k.ch_out_vector.word.off, w.mid_channel.out_vector.off);
        EXPECT_EQ(k.ch_track_cursor_first.word.off, w.mid_channel.track_cursor.off);
        EXPECT_EQ(k.ch_track_cursor.word.off, w.mid_channel.track_cursor_late.off);
        EXPECT_EQ(k.ch_velocity_cut.word.off, w.mid_channel.velocity_cut.off);
        EXPECT_EQ(k.ch_velocity_cut_on.word.off, w.mid_channel.velocity_cut_on.off);
        EXPECT_EQ(k.meta_out_vector.word.off, w.mid_meta.out_vector.off);
        EXPECT_EQ(k.meta.division.word.off, w.mid_meta.division.off);
        EXPECT_EQ(k.meta.track_cursor.word.off, w.mid_meta.track_cursor.off);
        EXPECT_EQ(k.meta.status_cursor.word.off, w.mid_meta.status_cursor.off);
        EXPECT_EQ(k.sx_out_vector.word.off, w.mid_sysex.out_vector.off);
        EXPECT_EQ(k.sx_track_cursor.word.off, w.mid_sysex.track_cursor.off);
    }
}

}  // namespace
}  // namespace miditest
