// Every program's copies of the AdLib back-end and the chip routines: each
// registered under its name at its address, bound to its family and to its
// own program's instance record, and the records agreeing with the music
// driver's variables where both give a place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "tests/game/music_adlib/adlib_fixture.h"

namespace adlibtest {
namespace {

enum Family { kWriteReg, kSetFreq, kNote, kChannel, kTimbre, kMeta };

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
    {"menu", 0x00F2, 0x078A, kNote},   {"menu", 0x00F2, 0x09C8, kChannel},    {"menu", 0x00F2, 0x0C84, kTimbre},
    {"menu", 0x00F2, 0x0D23, kMeta},   {"menu", 0x0647, 0x000A, kWriteReg},   {"menu", 0x064B, 0x0006, kSetFreq},
    {"prolog", 0x0293, 0x0791, kNote}, {"prolog", 0x0293, 0x09CF, kChannel},  {"prolog", 0x0293, 0x0C8B, kTimbre},
    {"prolog", 0x0293, 0x0D2A, kMeta}, {"prolog", 0x08B8, 0x0008, kWriteReg}, {"prolog", 0x08BC, 0x0004, kSetFreq},
    {"sel", 0x01DE, 0x07F7, kNote},    {"sel", 0x01DE, 0x0A35, kChannel},     {"sel", 0x01DE, 0x0CF1, kTimbre},
    {"sel", 0x01DE, 0x0D90, kMeta},    {"sel", 0x0821, 0x000C, kWriteReg},    {"sel", 0x0825, 0x0008, kSetFreq},
    {"stg1", 0x0209, 0x07F1, kNote},   {"stg1", 0x0209, 0x0A2F, kChannel},    {"stg1", 0x0209, 0x0CEB, kTimbre},
    {"stg1", 0x0209, 0x0D8A, kMeta},   {"stg1", 0x0FB9, 0x0008, kWriteReg},   {"stg1", 0x0FBD, 0x0004, kSetFreq},
    {"stg2", 0x0245, 0x07F7, kNote},   {"stg2", 0x0245, 0x0A35, kChannel},    {"stg2", 0x0245, 0x0CF1, kTimbre},
    {"stg2", 0x0245, 0x0D90, kMeta},   {"stg2", 0x10B2, 0x0008, kWriteReg},   {"stg2", 0x10B6, 0x0004, kSetFreq},
    {"stg3", 0x0232, 0x07F3, kNote},   {"stg3", 0x0232, 0x0A31, kChannel},    {"stg3", 0x0232, 0x0CED, kTimbre},
    {"stg3", 0x0232, 0x0D8C, kMeta},   {"stg3", 0x0FF4, 0x0008, kWriteReg},   {"stg3", 0x0FF8, 0x0004, kSetFreq},
    {"stg4", 0x0202, 0x07FF, kNote},   {"stg4", 0x0202, 0x0A3D, kChannel},    {"stg4", 0x0202, 0x0CF9, kTimbre},
    {"stg4", 0x0202, 0x0D98, kMeta},   {"stg4", 0x0FC0, 0x0008, kWriteReg},   {"stg4", 0x0FC4, 0x0004, kSetFreq},
    {"stg5", 0x01E5, 0x07FF, kNote},   {"stg5", 0x01E5, 0x0A3D, kChannel},    {"stg5", 0x01E5, 0x0CF9, kTimbre},
    {"stg5", 0x01E5, 0x0D98, kMeta},   {"stg5", 0x0E2C, 0x0008, kWriteReg},   {"stg5", 0x0E30, 0x0004, kSetFreq},
    {"epilog", 0x01B2, 0x0821, kNote}, {"epilog", 0x01B2, 0x0A7C, kChannel},  {"epilog", 0x01B2, 0x0D4E, kTimbre},
    {"epilog", 0x01B2, 0x0DF5, kMeta}, {"epilog", 0x0763, 0x000E, kWriteReg}, {"epilog", 0x0767, 0x000A, kSetFreq},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public AdlibTest, public ::testing::WithParamInterface<Copy> {};

// Each copy runs one small case and shows its program's constants: the
// offsets its far calls push, its variables' places, its poll sites.
TEST_P(Copies, RegisteredAndBoundToItsFamilyAndInstance) {
    const Copy& c = GetParam();
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(c));
    EXPECT_EQ(row->flags, 0u);

    const OplCopy& o = opl_of(c.program);
    const AfmCopy& k = afm_of(c.program);
    switch (c.family) {
        case kWriteReg:
            EXPECT_EQ(o.write_reg.seg, c.seg);
            EXPECT_EQ(o.write_reg.off, c.off);
            break;
        case kSetFreq:
            EXPECT_EQ(o.set_freq.seg, c.seg);
            EXPECT_EQ(o.set_freq.off, c.off);
            break;
        case kNote:
            EXPECT_EQ(k.note, c.off);
            break;
        case kChannel:
            EXPECT_EQ(k.channel_event, c.off);
            break;
        case kTimbre:
            EXPECT_EQ(k.set_timbre, c.off);
            break;
        case kMeta:
            EXPECT_EQ(k.meta_event, c.off);
            break;
    }
    if (c.family != kWriteReg && c.family != kSetFreq) {
        EXPECT_EQ(k.seg, c.seg);
    }

    const int write_spy = c.family == kSetFreq ? spy_at(o.write_reg) : -1;
    spy_driver(c.program);
    const int note_spy = c.family == kChannel ? spy_at({k.seg, k.note}) : -1;
    use_program(c.program);
    qxtest::AudioLog audio;
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;

    switch (c.family) {
        case kWriteReg:
            ds().set(o.driver->adl_port, 0x0388);
            call_with(c.seg, c.off, {0x20, 0x01});
            EXPECT_EQ(audio.opl, (std::vector<qxtest::AudioLog::OplWrite>{{0x20, 0x01}}));
            break;
        case kSetFreq: {
            ds().set(o.note_semitone[30], 6);
            ds().set(o.note_block[30], 2);
            ds().set(o.fnum_table[6 * 16], 0x8123);
            call_with(c.seg, c.off, {1, 30, 0x2000, 0x20});
            ASSERT_EQ(spies.calls.size(), 2u);
            EXPECT_EQ(spies.calls[0].spy, write_spy);
            EXPECT_EQ(spies.calls[0].args[1], 0x23);
            EXPECT_EQ(spies.calls[0].ret_off, o.ret_a0);
            EXPECT_EQ(spies.calls[1].args[1], 0x29);
            EXPECT_EQ(spies.calls[1].ret_off, o.ret_b0);
            break;
        }
        case kNote:
            far().set(k.note_voice_volume.field[4], 9);
            call_with(c.seg, c.off, {4, 50, 60});
            ASSERT_EQ(spies.calls.size(), 2u);
            EXPECT_EQ(spies.calls[0].ret_off, k.ret_note_volume);
            EXPECT_EQ(spies.calls[1].ret_off, k.ret_note_on);
            EXPECT_EQ(far().get(k.note_voice_volume.field[4]), 60);
            break;
        case kChannel:
            ds().set(k.fm_event_lengths[1], 2);
            place_event(0x0200, {0x3C, 0x40});
            call_with(c.seg, c.off, {0x93});
            ASSERT_EQ(spies.calls.size(), 1u);
            EXPECT_EQ(spies.calls[0].spy, note_spy);
            EXPECT_EQ(spies.calls[0].ret_off, k.ret_ch_note);
            EXPECT_EQ(position(), 0x0202);
            EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{k.poll_dispatch[1]}));
            break;
        case kTimbre:
            poke8(kImage, 0x0300, 7);
            call_with(c.seg, c.off, {kAdlibEventPitchRange, 0x0300, kImage});
            ASSERT_EQ(spies.calls.size(), 1u);
            EXPECT_EQ(spies.calls[0].spy, spy_range);
            EXPECT_EQ(spies.calls[0].ret_off, k.ret_range);
            break;
        case kMeta:
            place_event(0x0400, {0x2F, 0x00});
            poke8(kFar, kStatusByte, 0x91);
            call_with(c.seg, c.off, {0xFF});
            EXPECT_EQ(peek8(kFar, kStatusByte), 0x2F);
            EXPECT_EQ(position(), 0x03FF);
            EXPECT_TRUE(spies.calls.empty());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param).substr(2); });

// The chip routines' code: opl_set_frequency right behind opl_write_reg's 60
// bytes; the return offsets 0A8h and 0CAh into it.
TEST(Instances, ChipRoutinesLieBackToBack) {
    for (const char* p : kAllPrograms) {
        const OplCopy& o = opl_of(p);
        EXPECT_EQ(code_addr(o.write_reg.seg, o.write_reg.off) + 60, code_addr(o.set_freq.seg, o.set_freq.off)) << p;
        EXPECT_EQ(o.ret_a0, o.set_freq.off + 0xA8) << p;
        EXPECT_EQ(o.ret_b0, o.set_freq.off + 0xCA) << p;
    }
}

// Return offsets and poll sites at their fixed distances from each entry,
// per build.
TEST(Instances, BackEndOffsetsFollowTheirBuild) {
    for (const char* p : kAllPrograms) {
        SCOPED_TRACE(p);
        const AfmCopy& k = afm_of(p);
        const bool e = k.separate_build;
        EXPECT_EQ(e, std::string(p) == "epilog");
        const uint16_t ch = k.channel_event;
        EXPECT_EQ(k.ret_ch_note_off, ch + (e ? 0x3A : 0x36));
        EXPECT_EQ(k.ret_ch_note, ch + (e ? 0x6F : 0x69));
        EXPECT_EQ(k.ret_ch_key_pressure, ch + (e ? 0xC1 : 0xB8));
        EXPECT_EQ(k.ret_ch_channel_pressure, ch + (e ? 0x135 : 0x128));
        EXPECT_EQ(k.ret_ch_pitch, ch + (e ? 0x198 : 0x188));
        for (uint32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(k.poll_dispatch[i], code_addr(k.seg, ch) + (e ? 0x1A6u : 0x196u) + 8 * i);
        }
        const uint16_t t = k.set_timbre;
        EXPECT_EQ(k.ret_timbre, t + (e ? 0x62 : 0x5A));
        EXPECT_EQ(k.ret_mode, t + (e ? 0x80 : 0x78));
        EXPECT_EQ(k.ret_range, t + (e ? 0x9E : 0x96));
        EXPECT_EQ(k.poll_timbre_copy, code_addr(k.seg, t) + (e ? 0x49u : 0x41u));
        const uint16_t m = k.meta_event;
        EXPECT_EQ(k.meta.ret_lshl_1, m + 0xAC);
        EXPECT_EQ(k.meta.ret_lshl_2, m + 0xE6);
        EXPECT_EQ(k.meta.ret_tempo, m + 0x117);
        EXPECT_EQ(k.ret_varlen_7f, m + 0x149);
        EXPECT_EQ(k.ret_set_timbre, m + 0x1D0);
        EXPECT_EQ(k.ret_varlen_other, m + 0x1FA);
        // The AdLib driver is one code segment.
        for (FarAddr a : {k.adl_note_off, k.adl_note_on, k.adl_set_voice_volume, k.adl_set_voice_pitch,
                          k.adl_set_voice_timbre, k.adl_set_mode, k.adl_set_pitch_range}) {
            EXPECT_EQ(a.seg, k.adl_note_off.seg);
        }
    }
}

// Where the music driver's record gives a variable or a routine's word, the
// back-end's records give the same.
TEST(Instances, AgreeWithTheMusicDriverState) {
    for (const char* p : kAllPrograms) {
        SCOPED_TRACE(p);
        const AfmCopy& k = afm_of(p);
        const OplCopy& o = opl_of(p);
        const MusicDriverState* s = music_state(p);
        ASSERT_NE(s, nullptr);
        auto same = [](uint16_t theirs, uint16_t ours) {
            if (theirs != kNoField) {
                EXPECT_EQ(theirs, ours);
            }
        };
        same(s->track_cursor.off, k.channel_track_cursor.field.off);
        same(s->track_cursor.off, k.meta.track_cursor.field.off);
        same(s->status_cursor.off, k.meta.status_cursor.field.off);
        same(s->division.off, k.meta.division.field.off);
        same(s->voice_volume.off, k.note_voice_volume.field.off);
        same(s->voice_volume.off, k.channel_voice_volume.field.off);
        same(s->afm_pressure_enable.off, k.afm_pressure_enable.off);
        same(s->fm_event_lengths.off, k.fm_event_lengths.off);
        if (s->fm_event_lengths.off != kNoField) {
            // The speaker's table right behind: kind 7 reads its first word.
            EXPECT_EQ(s->speaker_event_lengths.off, k.fm_event_lengths.off + 14);
        }
        same(s->bend_range.off, o.driver->adl_pitch_range.off);
        same(s->words.afm_note.voice_volume.off, k.note_voice_volume.word.off);
        same(s->words.afm_channel.track_cursor.off, k.channel_track_cursor.word.off);
        same(s->words.afm_channel.voice_volume.off, k.channel_voice_volume.word.off);
        same(s->words.afm_meta.track_cursor.off, k.meta.track_cursor.word.off);
        same(s->words.afm_meta.status_cursor.off, k.meta.status_cursor.word.off);
        same(s->words.afm_meta.division.off, k.meta.division.word.off);
    }
}

}  // namespace
}  // namespace adlibtest
