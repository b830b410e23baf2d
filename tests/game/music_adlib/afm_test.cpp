// The AdLib back-end's four routines in every program, both builds, with the
// AdLib driver's routines as spies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/music_parse/music_parse.h"
#include "tests/game/music_adlib/adlib_fixture.h"

namespace adlibtest {
namespace {

using qxtest::ScriptedPoll;

// An expected call: which routine, its first argument words and the offset
// its far call pushed.
enum FarAddr { kNoteOff, kNoteOn, kVolume, kPitch, kTimbre, kMode, kRange, kAfmNote };
struct Call {
    FarAddr to;
    std::vector<uint16_t> args;
    uint16_t ret;
    bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
    static const char* const names[] = {"note_off", "note_on", "volume", "pitch",
                                        "timbre",   "mode",    "range",  "afm_note"};
    os << names[c.to] << "(";
    for (uint16_t a : c.args) os << std::hex << a << " ";
    return os << ") ret " << std::hex << c.ret;
}

class Backend : public AdlibTest, public ::testing::WithParamInterface<const char*> {
protected:
    int spy_afm_note = -1, spy_set_timbre = -1;

    // The driver spies, the back-end's own routines as chosen, then the rows.
    void load(bool spy_note, bool spy_timbre = false) {
        const std::string p = GetParam();
        spy_driver(p);
        const AfmCopy& k = afm_of(p);
        if (spy_note) spy_afm_note = spy_at({k.seg, k.note});
        if (spy_timbre) spy_set_timbre = spy_at({k.seg, k.set_timbre});
        if (p == "menu") {
            // The menu's song parser is not among its rows: a one-byte length.
            spy_at({k.seg, k.smf_read_varlen}, [this](CpuRegs* rr) {
                const uint16_t at = position();
                rr->AX = peek8(kImage, at);
                rr->DX = 0;
                set_position(static_cast<uint16_t>(at + 1));
            });
            spy_at({k.seg, k.smf_apply_tempo});
        }
        use_program(p);
        // The song parser's own word for the track cursor.
        if (const MusicDriverState* s = music_state(p.c_str())) {
            if (s->words.read_varlen.track_cursor.off != kNoWord) {
                ds().set(s->words.read_varlen.track_cursor, kFar);
            }
        }
    }

    // The calls made since the last clear, as (callee, 1..3 argument words).
    std::vector<Call> made(size_t words = 2) const {
        std::vector<Call> out;
        for (const auto& c : spies.calls) {
            FarAddr to;
            size_t n = words;
            if (c.spy == spy_note_off)
                to = kNoteOff, n = 1;
            else if (c.spy == spy_note_on)
                to = kNoteOn;
            else if (c.spy == spy_volume)
                to = kVolume;
            else if (c.spy == spy_pitch)
                to = kPitch;
            else if (c.spy == spy_timbre)
                to = kTimbre, n = 3;
            else if (c.spy == spy_mode)
                to = kMode, n = 1;
            else if (c.spy == spy_range)
                to = kRange, n = 1;
            else if (c.spy == spy_afm_note)
                to = kAfmNote, n = 3;
            else
                continue;
            EXPECT_EQ(c.caller_cs, seg_rel(afm->seg));
            out.push_back({to, {c.args.begin(), c.args.begin() + static_cast<long>(n)}, c.ret_off});
        }
        return out;
    }
    MusicData::u16 entry(const MusicVar<MusicData::array<uint16_t>>& t, uint16_t v) const { return t.field[v]; }
};

// --- afm_note ---------------------------------------------------------------------

struct NoteStep {
    const char* what;
    uint16_t voice, note, velocity;
    std::vector<FarAddr> calls;  // arguments: the voice, then volume or note
    uint16_t entry_after;
};

const NoteStep kNoteSteps[] = {
    {"first note at 64 sets the volume", 2, 60, 64, {kVolume, kNoteOn}, 64},
    {"second note at 64 only keys on, no key-off first", 2, 62, 64, {kNoteOn}, 64},
    {"velocity 0 keys off", 2, 62, 0, {kNoteOff}, 0},
    {"velocity 0 on an entry of 0", 2, 60, 0, {kNoteOff}, 0},
    {"64 again sets the volume again", 2, 60, 64, {kVolume, kNoteOn}, 64},
    {"velocity 200 recorded whole", 2, 60, 200, {kVolume, kNoteOn}, 200},
    {"127 differs from 200", 2, 60, 127, {kVolume, kNoteOn}, 127},
    {"voice 10", 10, 40, 90, {kVolume, kNoteOn}, 90},
};

TEST_P(Backend, NoteSequence) {
    load(false);
    const AfmCopy& k = *afm;
    far().set(entry(k.note_voice_volume, 2), 0);
    far().set(entry(k.note_voice_volume, 10), 0);
    for (const NoteStep& st : kNoteSteps) {
        SCOPED_TRACE(st.what);
        spies.calls.clear();
        r.SI = 0xAAAA, r.DI = 0xBBBB;
        const auto after = call_with(k.seg, k.note, {st.voice, st.note, st.velocity});
        std::vector<Call> want;
        for (FarAddr c : st.calls) {
            if (c == kNoteOff) want.push_back({kNoteOff, {st.voice}, k.ret_note_off});
            if (c == kVolume) want.push_back({kVolume, {st.voice, st.velocity}, k.ret_note_volume});
            if (c == kNoteOn) want.push_back({kNoteOn, {st.voice, st.note}, k.ret_note_on});
        }
        EXPECT_EQ(made(), want);
        EXPECT_EQ(far().get(entry(k.note_voice_volume, st.voice)), st.entry_after);
        EXPECT_EQ(after, (std::vector<uint16_t>{st.voice, st.note, st.velocity}));
        EXPECT_EQ(r.SI, 0xAAAA);
        EXPECT_EQ(r.DI, 0xBBBB);
        EXPECT_EQ(r.DS, kDs);
    }
}

// The common build writes its register copies back into the argument words:
// a callee that changed them does not change them for the caller.
TEST_P(Backend, NoteArgumentWordsKeepTheirValues) {
    load(false);
    const AfmCopy& k = *afm;
    far().set(entry(k.note_voice_volume, 3), 0);
    const auto after = call_with(k.seg, k.note, {3, 61, 70});
    EXPECT_EQ(after, (std::vector<uint16_t>{3, 61, 70}));
}

// --- afm_channel_event -------------------------------------------------------------

constexpr uint16_t kLengths[7] = {2, 2, 2, 2, 1, 1, 2};
constexpr uint16_t kSpeakerFirst = 7;  // the word behind the table, read for kind 7
constexpr int kNoPoll = -1;

struct ChannelCase {
    const char* what;
    std::vector<uint8_t> event;  // the status, then the data bytes
    uint16_t enable;
    uint16_t entry_before;  // the channel's afm_voice_volume entry
    std::vector<std::pair<FarAddr, std::vector<uint16_t>>> calls;
    int entry_after;  // -1: as before
    uint16_t skip;
    int poll;  // dispatch jump taken, or kNoPoll
    uint16_t at = 0x0200;
};

const ChannelCase kChannelCases[] = {
    {"note on", {0x90, 0x3C, 0x64}, 1, 0, {{kAfmNote, {0, 0x3C, 0x64}}}, -1, 2, 1},
    {"note on with velocity 0", {0x90, 0x3C, 0x00}, 1, 0, {{kAfmNote, {0, 0x3C, 0}}}, -1, 2, 1},
    {"note off ignores its bytes", {0x85, 0x3C, 0x40}, 1, 0x33, {{kNoteOff, {5}}}, -1, 2, 0},
    {"channel 11 is not played", {0x9B, 0x3C, 0x64}, 1, 0, {}, -1, 2, kNoPoll},
    {"channel 15 is not played", {0x9F, 0x3C, 0x64}, 1, 0, {}, -1, 2, kNoPoll},
    {"control change", {0xB0, 0x07, 0x7F}, 1, 0, {}, -1, 2, kNoPoll},
    {"program change", {0xC3, 0x05}, 1, 0, {}, -1, 1, kNoPoll},
    {"bend centre", {0xE0, 0x00, 0x40}, 1, 0, {{kPitch, {0, 0x2000}}}, -1, 2, 4},
    {"bend top", {0xE2, 0x7F, 0x7F}, 1, 0, {{kPitch, {2, 0x3FFF}}}, -1, 2, 4},
    {"bend bottom", {0xE2, 0x00, 0x00}, 1, 0, {{kPitch, {2, 0}}}, -1, 2, 4},
    {"bend low byte only", {0xE2, 0x7F, 0x00}, 1, 0, {{kPitch, {2, 0x007F}}}, -1, 2, 4},
    {"bend bytes unmasked", {0xEA, 0xFF, 0xFF}, 1, 0, {{kPitch, {10, 0x7FFF}}}, -1, 2, 4},
    {"channel pressure sent", {0xD4, 0x50}, 1, 0x64, {{kVolume, {4, 0x50}}}, 0x50, 1, 3},
    {"channel pressure equal", {0xD4, 0x50}, 1, 0x50, {}, 0x50, 1, 3},
    {"channel pressure, switch off", {0xD0, 0x40}, 0, 0, {}, 0x40, 1, 3},
    {"key pressure sent, key ignored", {0xA1, 0x3C, 0x20}, 1, 0x64, {{kVolume, {1, 0x20}}}, 0x20, 2, 2},
    {"key pressure equal", {0xA1, 0x3C, 0x20}, 1, 0x20, {}, 0x20, 2, 2},
    {"key pressure, switch off", {0xA1, 0x3C, 0x20}, 0, 0x64, {}, 0x20, 2, 2},
    {"key pressure above 7Fh", {0xA6, 0x3C, 0xC8}, 1, 0, {{kVolume, {6, 0xC8}}}, 0xC8, 2, 2},
    {"status F5h skipped by the word behind the table", {0xF5, 0x01, 0x02}, 1, 0, {}, -1, kSpeakerFirst, kNoPoll},
    {"offset wraps in its segment", {0xB0, 0x07, 0x7F}, 1, 0, {}, -1, 2, kNoPoll, 0xFFFF},
};

TEST_P(Backend, ChannelEvents) {
    load(true);
    const AfmCopy& k = *afm;
    for (uint16_t i = 0; i < 7; ++i) ds().set(k.fm_event_lengths[i], kLengths[i]);
    ds().set(DataGroup::u16{static_cast<uint16_t>(k.fm_event_lengths.off + 14)}, kSpeakerFirst);
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.what);
        spies.calls.clear();
        const uint16_t channel = c.event[0] & 0x0F;
        ds().set(k.afm_pressure_enable, c.enable);
        if (channel <= 10) far().set(entry(k.channel_voice_volume, channel), c.entry_before);
        place_event(c.at, {c.event.begin() + 1, c.event.end()});
        ScriptedPoll poll;
        rt_poll_countdown = 1;
        r.SI = 0x1234, r.DI = 0x5678;

        call_with(k.seg, k.channel_event, {c.event[0]});

        std::vector<Call> want;
        for (const auto& [to, args] : c.calls) {
            uint16_t ret = k.ret_ch_note;
            if (to == kNoteOff) ret = k.ret_ch_note_off;
            if (to == kPitch) ret = k.ret_ch_pitch;
            if (to == kVolume) {
                ret = (c.event[0] >> 4) == 0xA ? k.ret_ch_key_pressure : k.ret_ch_channel_pressure;
            }
            want.push_back({to, args, ret});
        }
        EXPECT_EQ(made(), want);
        if (channel <= 10) {
            const uint16_t e = far().get(entry(k.channel_voice_volume, channel));
            EXPECT_EQ(e, c.entry_after < 0 ? c.entry_before : c.entry_after);
        }
        EXPECT_EQ(position(), static_cast<uint16_t>(c.at + c.skip));
        EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
        if (c.poll == kNoPoll) {
            EXPECT_EQ(poll.count, 0u);
        } else {
            EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{k.poll_dispatch[c.poll]}));
        }
        EXPECT_EQ(r.SI, 0x1234);
        EXPECT_EQ(r.DI, 0x5678);
        EXPECT_EQ(r.AX, c.skip);
    }
}

// With the switch at 0 a pressure is recorded but not sent, so a following
// note at the same velocity keeps the voice's earlier volume.
TEST_P(Backend, PressureWithoutTheSwitchHidesTheNextVolume) {
    load(false);
    const AfmCopy& k = *afm;
    for (uint16_t i = 0; i < 7; ++i) ds().set(k.fm_event_lengths[i], kLengths[i]);
    ds().set(k.afm_pressure_enable, 0);
    far().set(entry(k.channel_voice_volume, 0), 0);
    place_event(0x0300, {0x40, 0x3C, 0x40});
    call_with(k.seg, k.channel_event, {0xD0});
    call_with(k.seg, k.channel_event, {0x90});
    EXPECT_EQ(made(), (std::vector<Call>{{kNoteOn, {0, 0x3C}, k.ret_note_on}}));
    EXPECT_EQ(position(), 0x0303);
}

// --- afm_set_timbre ------------------------------------------------------------------

TEST_P(Backend, TimbreEventPassesTwentyEightWordsInPayloadOrder) {
    load(false);
    const AfmCopy& k = *afm;
    for (uint16_t at : {uint16_t{0x0400}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(at);
        spies.calls.clear();
        timbre_words.clear();
        std::vector<uint16_t> want;
        poke8(kImage, at, 3);  // the voice
        for (uint16_t i = 0; i < AdlibTimbre::kValues; ++i) {
            poke8(kImage, static_cast<uint16_t>(at + 1 + i), static_cast<uint8_t>(0xC0 + i));
            want.push_back(0xC0 + i);
        }
        ScriptedPoll poll;
        rt_poll_countdown = 1;
        rt_poll_interval = 1;
        const uint16_t sp = r.SP;
        call_with(k.seg, k.set_timbre, {kAdlibEventTimbre, at, kImage});
        rt_poll_interval = 1024;
        const auto calls = made(3);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].to, kTimbre);
        // The voice, then the far pointer to the array in the frame.
        EXPECT_EQ(calls[0].args[0], 3);
        EXPECT_EQ(calls[0].args[1], static_cast<uint16_t>(sp - 6 - 4 - 2 - 0x3A));
        EXPECT_EQ(calls[0].args[2], kDs);
        EXPECT_EQ(calls[0].ret, k.ret_timbre);
        EXPECT_EQ(timbre_words, want);
        EXPECT_EQ(poll.count, 28u);
        EXPECT_EQ(poll.loop_ids.front(), k.poll_timbre_copy);
        EXPECT_EQ(poll.loop_ids.back(), k.poll_timbre_copy);
    }
}

struct SubCase {
    uint16_t sub_type;
    uint8_t arg;
    std::vector<FarAddr> calls;
};

TEST_P(Backend, ModeRangeAndOtherSubTypes) {
    load(false);
    const AfmCopy& k = *afm;
    const SubCase cases[] = {
        {2, 0x00, {kMode}}, {2, 0x01, {kMode}}, {3, 0x00, {kRange}}, {3, 0x0C, {kRange}}, {3, 0xFF, {kRange}},
        {0x0100, 0x01, {}}, {0x0200, 0x01, {}}, {0x0300, 0x01, {}},  {0, 1, {}},
    };
    for (const SubCase& c : cases) {
        SCOPED_TRACE(c.sub_type);
        spies.calls.clear();
        poke8(kImage, 0x0500, c.arg);
        ScriptedPoll poll;
        rt_poll_countdown = 1;
        call_with(k.seg, k.set_timbre, {c.sub_type, 0x0500, kImage});
        std::vector<Call> want;
        for (FarAddr to : c.calls) want.push_back({to, {c.arg}, to == kMode ? k.ret_mode : k.ret_range});
        EXPECT_EQ(made(1), want);
        EXPECT_EQ(poll.count, 0u);
    }
}

// --- afm_meta_event ----------------------------------------------------------------------

TEST_P(Backend, EndOfTrackMarksTheStatusAndStepsBack) {
    load(false, true);
    const AfmCopy& k = *afm;
    for (uint16_t at : {uint16_t{0x0600}, uint16_t{0x0000}}) {
        spies.calls.clear();
        poke8(kFar, kStatusByte, 0x90);
        place_event(at, {0x2F, 0x00});
        call_with(k.seg, k.meta_event, {0xFF});
        EXPECT_EQ(peek8(kFar, kStatusByte), 0x2F);
        EXPECT_EQ(position(), static_cast<uint16_t>(at - 1));
        EXPECT_TRUE(spies.calls.empty());
    }
}

struct MetaCase {
    const char* what;
    std::vector<uint8_t> bytes;    // from the type byte
    std::vector<uint16_t> timbre;  // the sub-type and payload offset passed, or none
    uint16_t end;                  // the position after, from the type byte
};

TEST_P(Backend, SequencerSpecificAndOtherEvents) {
    load(false, true);
    const AfmCopy& k = *afm;
    constexpr uint16_t at = 0x0700;
    std::vector<MetaCase> cases = {
        {"timbre event", {0x7F, 0x05, 0x00, 0x00, 0x3F, 0x00, 0x01}, {1, at + 2 + 5}, 7},
        {"wrong identification", {0x7F, 0x03, 0x00, 0x00, 0x3E}, {}, 5},
        {"other maker", {0x7F, 0x03, 0x01, 0x02, 0x03}, {}, 5},
        {"length 0 still reads the bytes behind", {0x7F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x03, 0x05}, {3, at + 2 + 5}, 2},
        {"big-endian sub-type", {0x7F, 0x06, 0x00, 0x00, 0x3F, 0x01, 0x02, 0x00}, {0x0102, at + 2 + 5}, 8},
        {"text event skipped", {0x01, 0x03, 'a', 'b', 'c'}, {}, 5},
    };
    if (std::string(GetParam()) != "menu") {
        std::vector<uint8_t> long_event = {0x03, 0x81, 0x00};
        long_event.resize(3 + 128, 0x3F);
        cases.push_back({"two-byte length", long_event, {}, 3 + 128});
    }
    for (const MetaCase& c : cases) {
        SCOPED_TRACE(c.what);
        spies.calls.clear();
        place_event(at, c.bytes);
        call_with(k.seg, k.meta_event, {0xFF});
        std::vector<Call> want;
        if (!c.timbre.empty()) want.push_back({kTimbre, {c.timbre[0], c.timbre[1], kImage}, k.ret_set_timbre});
        std::vector<Call> got;
        for (const auto& sc : spies.calls) {
            if (sc.spy == spy_set_timbre) {
                got.push_back({kTimbre, {sc.args[0], sc.args[1], sc.args[2]}, sc.ret_off});
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(position(), static_cast<uint16_t>(at + c.end));
        EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
    }
}

// Tempo events: the 24-bit tempo and the song's division to the tempo
// routine; the position five bytes on whatever the length byte says.
TEST_P(Backend, TempoEvents) {
    const std::string p = GetParam();
    const AfmCopy& k = afm_of(p);
    const int tempo_spy = spy_at({k.seg, k.smf_apply_tempo});
    load(false);
    struct Tempo {
        std::vector<uint8_t> bytes;
        uint32_t tempo;
    } cases[] = {
        {{0x51, 0x03, 0x07, 0xA1, 0x20}, 500000},
        {{0x51, 0x03, 0xFF, 0xFF, 0xFF}, 0xFFFFFF},
        {{0x51, 0x03, 0x00, 0x00, 0x00}, 0},
        {{0x51, 0x04, 0x07, 0xA1, 0x20, 0x99}, 500000},
    };
    far().set(k.meta.division.field, 192);
    for (const Tempo& c : cases) {
        spies.calls.clear();
        place_event(0x0800, c.bytes);
        call_with(k.seg, k.meta_event, {0xFF});
        ASSERT_EQ(spies.calls.size(), 1u);
        const auto& sc = spies.calls[0];
        EXPECT_EQ(sc.spy, tempo_spy);
        EXPECT_EQ(sc.args[0], 192);
        EXPECT_EQ(sc.args[1] | uint32_t{sc.args[2]} << 16, c.tempo);
        EXPECT_EQ(sc.ret_off, k.meta.ret_tempo);
        // The bytes are added from the frame: CX is as the long shift left it.
        EXPECT_EQ(sc.regs.CX, 0);
        EXPECT_EQ(position(), 0x0805);
    }
}

// An equal key pressure still rewrites its entry; an equal channel pressure
// does not: the two events differ by exactly that word's two byte writes.
TEST_P(Backend, EqualKeyPressureRewritesItsEntry) {
    load(false);
    const AfmCopy& k = *afm;
    for (uint16_t i = 0; i < 7; ++i) ds().set(k.fm_event_lengths[i], kLengths[i]);
    ds().set(k.afm_pressure_enable, 1);
    far().set(entry(k.channel_voice_volume, 1), 0x20);
    auto writes_of = [&](uint8_t status, std::vector<uint8_t> data) {
        place_event(0x0A00, data);
        const uint32_t before = g_mem_writes;
        call_with(k.seg, k.channel_event, {status});
        return g_mem_writes - before;
    };
    const uint32_t key = writes_of(0xA1, {0x3C, 0x20});
    const uint32_t channel = writes_of(0xD1, {0x20});
    EXPECT_EQ(key, channel + 2);
    EXPECT_TRUE(spies.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Backend, ::testing::ValuesIn(kAllPrograms));

// Through the real tempo routine the music timer gets its rate.
const SmfCopy& parser_of(const std::string& p) {
    const SmfCopy* all[] = {&kSmfProlog, &kSmfSel, &kSmfStg1, &kSmfStg2, &kSmfStg3, &kSmfStg4, &kSmfStg5, &kSmfEpilog};
    for (const SmfCopy* s : all) {
        if (p == s->s->program) return *s;
    }
    return kSmfStg1;
}

class RealTempo : public AdlibTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealTempo, DefaultTempoAtDivision96GivesTheTimer6218) {
    const std::string p = GetParam();
    const SmfCopy& q = parser_of(p);
    spies.at(q.timer_seg, q.mtmr_set_rate);
    use_program(p);
    far().set(afm->meta.division.field, 96);
    place_event(0x0900, {0x51, 0x03, 0x07, 0xA1, 0x20});
    call_with(afm->seg, afm->meta_event, {0xFF});
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].args[0], 6218);
    EXPECT_EQ(position(), 0x0905);
}

INSTANTIATE_TEST_SUITE_P(ProgramsWithTheirParser, RealTempo,
                         ::testing::Values("prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"));

}  // namespace
}  // namespace adlibtest
