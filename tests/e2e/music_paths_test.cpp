// The music driver's paths for every kind of song event: each program that
// plays music started by name under the sound set-up whose back-end takes
// the events of its songs (SysEx messages, meta events other than tempo and
// end of track, controllers, pitch bends): the MIDI back-end through the
// MPU-401 or through the Sound Blaster's MIDI port, the AdLib and the PC
// speaker. Each run ends at its time limit without a fault, its song is
// heard, and the far-call histogram shows the handlers that the set-up
// installs at work.
#include <fstream>
#include <ostream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

struct Setup {
    const char* name;
    const char* letter;  // --sound: the host synthesizer the device needs
    uint8_t device, interface;
};
constexpr Setup kMpu{"Mpu", "M", 3, 0};
constexpr Setup kBlasterMidi{"BlasterMidi", "S", 4, 1};
constexpr Setup kAdlib{"Adlib", "A", 2, 0};
constexpr Setup kSpeaker{"Speaker", "I", 1, 0};

// Each program's copies of the music driver's event handlers (SEG:OFF).
struct Handlers {
    const char* program;
    // MIDI back-end: channel, meta and SysEx events.
    const char *midi_channel, *midi_meta, *midi_sysex;
    // AdLib and speaker back-ends: their channel events, the meta events
    // and SysEx skipping that they share, the voice layer's pitch bend and
    // the speaker's note pitch.
    const char *fm_channel, *spk_channel, *fm_meta, *skip_sysex, *voice_pitch, *spk_note;
};
constexpr Handlers kHandlers[] = {
    {"prolog", "0293:10C0", "0293:1200", "0293:13DC", "0293:09CF", "0293:0BA6", "0293:0D2A", "0293:0F36", "08C9:0399",
     "0293:0802"},
    {"sel", "01DE:1126", "01DE:1266", "01DE:1442", "01DE:0A35", "01DE:0C0C", "01DE:0D90", "01DE:0F9C", "0847:039F",
     "01DE:0868"},
    {"stg1", "0209:11BA", "0209:12FA", "0209:14D6", "0209:0A2F", "0209:0C06", "0209:0D8A", "0209:0F96", "0FCA:0399",
     "0209:0862"},
    {"stg2", "0245:11C0", "0245:1300", "0245:14DC", "0245:0A35", "0245:0C0C", "0245:0D90", "0245:0F9C", "10D8:039B",
     "0245:0868"},
    {"stg3", "0232:11BC", "0232:12FC", "0232:14D8", "0232:0A31", "0232:0C08", "0232:0D8C", "0232:0F98", "101A:039B",
     "0232:0864"},
    {"stg4", "0202:11C8", "0202:1308", "0202:14E4", "0202:0A3D", "0202:0C14", "0202:0D98", "0202:0FA4", "0FE6:039B",
     "0202:0870"},
    {"stg5", "01E5:11C8", "01E5:1308", "01E5:14E4", "01E5:0A3D", "01E5:0C14", "01E5:0D98", "01E5:0FA4", "0E52:039B",
     "01E5:0870"},
    {"epilog", "01B2:118F", "01B2:12D4", "01B2:14B0", "01B2:0A7C", "01B2:0C63", "01B2:0DF5", "01B2:1001", "0774:039F",
     nullptr},
};

// The histogram name of a program's routine at SEG:OFF.
std::string routine(const std::string& program, const char* at) {
    return "f_" + program + "_" + std::string(at, 4) + "_" + std::string(at + 5, 4);
}

// What every synthetic song holds: at time 0 a SysEx message, a text event
// and the tempo (on the AdLib also its three set-up events), two
// controllers and a program change; four notes, each on and off, the third
// and fourth after a pitch bend; the end of its track.
constexpr uint64_t kSongChannelEvents = 2 + 1 + 2 + 8;
constexpr uint64_t kSongMetaEvents = 3;
constexpr uint64_t kSongAdlibMetaEvents = 3 + 3;
constexpr uint64_t kSongBends = 2;
constexpr uint64_t kSongNotes = 4;

struct Case {
    const char* program;
    std::vector<std::string> args;
    Setup setup;
    double seconds;
    double music_from, music_to;  // the one song of the run, played to its end
    // Further routines (histogram names) that the set-up makes the run call.
    std::vector<std::string> called;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.program << " under " << c.setup.name; }

std::vector<Case> cases() {
    return {
        // The intro's opening song; its start-up opens the MIDI interface.
        {"prolog", {"k", "P"}, kMpu, 3, 0.2, 2.0, {"f_prolog_027C_000C"}},  // mpu_init
        {"prolog",
         {"k", "P"},
         kBlasterMidi,
         3,
         0.2,
         2.0,
         {"f_prolog_0672_0000",    // sbd_midi_init
          "f_prolog_0672_001F",    // sbd_midi_send_byte
          "f_prolog_0C96_047C"}},  // sbc_midi_write
        {"prolog", {"k", "P"}, kAdlib, 3, 0.2, 2.0, {}},
        // The select program's information screen plays its song once, after
        // the title menu has waited 92 frames for a key.
        {"sel", {"k", "a"}, kMpu, 8, 5.5, 7.5, {}},
        {"sel", {"k", "a"}, kSpeaker, 8, 5.5, 7.5, {}},
        // The stages' first songs, on a MIDI device and on the AdLib or the
        // speaker.
        {"stg1", {"k"}, kMpu, 3, 0.2, 2.0, {}},
        {"stg1", {"k"}, kAdlib, 3, 0.2, 2.0, {}},
        {"stg2", {"k"}, kBlasterMidi, 3, 0.2, 2.0, {}},
        {"stg2", {"k"}, kSpeaker, 3, 0.2, 2.0, {}},
        {"stg3", {"k"}, kMpu, 3, 0.2, 2.0, {}},
        {"stg3", {"k"}, kAdlib, 3, 0.2, 2.0, {}},
        {"stg4", {"k"}, kBlasterMidi, 3, 0.2, 2.0, {}},
        {"stg4", {"k"}, kSpeaker, 3, 0.2, 2.0, {}},
        {"stg5", {"k"}, kMpu, 3, 0.2, 2.0, {}},
        {"stg5", {"k"}, kAdlib, 3, 0.2, 2.0, {}},
        // The ending's first song.
        {"epilog",
         {"k"},
         kBlasterMidi,
         3,
         0.4,
         2.4,
         {"f_epilog_0462_0000",    // sbd_midi_init
          "f_epilog_0462_001F",    // sbd_midi_send_byte
          "f_epilog_0B4C_0480"}},  // sbc_midi_write
        {"epilog", {"k"}, kAdlib, 3, 0.4, 2.4, {}},
    };
}

class MusicPaths : public E2eTest, public ::testing::WithParamInterface<Case> {};

// The run plays one song to its end: each of its events reaches the handler
// of its kind exactly once, through the back-end that the set-up chose.
TEST_P(MusicPaths, PlayEveryKindOfSongEvent) {
    const Case& c = GetParam();
    const Handlers* h = nullptr;
    for (const Handlers& x : kHandlers) {
        if (std::string(x.program) == c.program) h = &x;
    }
    ASSERT_NE(h, nullptr);
    const auto name = [&c](const char* at) { return routine(c.program, at); };

    // The state record as the front program writes it for the set-up.
    std::string state(24, '\0');
    state[0x00] = static_cast<char>(c.setup.device);
    state[0x01] = static_cast<char>(c.setup.interface);
    state[0x03] = 1;
    state[0x09] = 3;
    state[0x0A] = 6;
    std::ofstream(game.at(synth::kStateFile), std::ios::binary) << state;

    GameRun r;
    r.seconds = c.seconds;
    r.sound = c.setup.letter;
    r.wav = true;
    r.callhist = true;
    r.extra = {"--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    r.run = {c.program};
    r.run.insert(r.run.end(), c.args.begin(), c.args.end());
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    const bool midi = c.setup.device > 2;
    const bool adlib = c.setup.device == 2;
    if (midi) {
        EXPECT_EQ(o.calls(name(h->midi_sysex)), 1u);
        EXPECT_EQ(o.calls(name(h->midi_meta)), kSongMetaEvents);
        EXPECT_EQ(o.calls(name(h->midi_channel)), kSongChannelEvents);
        EXPECT_EQ(o.calls(name(h->skip_sysex)), 0u);
    } else {
        EXPECT_EQ(o.calls(name(h->skip_sysex)), 1u);
        EXPECT_EQ(o.calls(name(h->fm_meta)), adlib ? kSongAdlibMetaEvents : kSongMetaEvents);
        EXPECT_EQ(o.calls(name(adlib ? h->fm_channel : h->spk_channel)), kSongChannelEvents);
        EXPECT_EQ(o.calls(name(h->voice_pitch)), kSongBends);
        if (!adlib && h->spk_note) {
            EXPECT_EQ(o.calls(name(h->spk_note)), kSongNotes);
        }
        EXPECT_EQ(o.calls(name(h->midi_sysex)), 0u);
    }
    for (const std::string& n : c.called) EXPECT_GT(o.calls(n), 0u) << n << " never ran";

    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(c.music_from, c.music_to), 200) << "no music was heard";
}

INSTANTIATE_TEST_SUITE_P(Songs, MusicPaths, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.program) + "_" + info.param.setup.name;
});

}  // namespace
}  // namespace qxe2e
