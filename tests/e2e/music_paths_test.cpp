// The music driver's paths for every kind of song event: each program that
// plays music started by name under the sound set-up whose back-end takes
// the events of its songs (SysEx messages, meta events other than tempo and
// end of track, controllers, pitch bends): the MIDI back-end through the
// MPU-401 or through the Sound Blaster's MIDI port, the AdLib and the PC
// speaker. Each run ends at its time limit without a fault, its song is
// heard, and the far-call histogram shows the handlers that the set-up
// installs at work.
#include <fstream>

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

struct Case {
    const char* program;
    std::vector<std::string> args;
    Setup setup;
    double seconds;
    double music_from, music_to;  // where the song is heard
    // Routines (histogram names) that the run must call.
    std::vector<std::string> called;
};

std::vector<Case> cases() {
    return {
        // The intro's opening song; its start-up opens the MIDI interface.
        {"prolog", {"k", "P"}, kMpu, 3, 0.2, 2.0,
         {"f_prolog_027C_000C",    // mpu_init
          "f_prolog_0293_13DC",    // mid_sysex_event
          "f_prolog_0293_1200"}},  // mid_meta_event
        {"prolog", {"k", "P"}, kBlasterMidi, 3, 0.2, 2.0,
         {"f_prolog_0672_0000",    // sbd_midi_init
          "f_prolog_0672_001F",    // sbd_midi_send_byte
          "f_prolog_0C96_047C",    // sbc_midi_write
          "f_prolog_0293_13DC"}},  // mid_sysex_event
        {"prolog", {"k", "P"}, kAdlib, 3, 0.2, 2.0,
         {"f_prolog_0293_0F36",    // smf_skip_sysex
          "f_prolog_08C9_0399"}},  // adl_set_voice_pitch
        // The select program's information screen plays its song once, after
        // the title menu has waited 92 frames for a key.
        {"sel", {"k", "a"}, kMpu, 8, 5.5, 7.5,
         {"f_sel_01DE_1126",    // mid_channel_event
          "f_sel_01DE_1266",    // mid_meta_event
          "f_sel_01DE_1442"}},  // mid_sysex_event
        {"sel", {"k", "a"}, kSpeaker, 8, 5.5, 7.5,
         {"f_sel_01DE_0C0C",    // mspk_channel_event
          "f_sel_01DE_0868",    // mspk_note
          "f_sel_0847_039F",    // adl_set_voice_pitch
          "f_sel_01DE_0F9C"}},  // smf_skip_sysex
        // The stages' songs, on a MIDI device and on the AdLib or the speaker.
        {"stg1", {"k"}, kMpu, 3, 0.2, 2.0, {"f_stg1_0209_14D6"}},
        {"stg1", {"k"}, kAdlib, 3, 0.2, 2.0, {"f_stg1_0209_0F96", "f_stg1_0FCA_0399"}},
        {"stg2", {"k"}, kBlasterMidi, 3, 0.2, 2.0, {"f_stg2_0245_14DC"}},
        {"stg2", {"k"}, kSpeaker, 3, 0.2, 2.0, {"f_stg2_0245_0F9C", "f_stg2_10D8_039B"}},
        {"stg3", {"k"}, kMpu, 3, 0.2, 2.0, {"f_stg3_0232_14D8"}},
        {"stg3", {"k"}, kAdlib, 3, 0.2, 2.0, {"f_stg3_0232_0F98", "f_stg3_101A_039B"}},
        {"stg4", {"k"}, kBlasterMidi, 3, 0.2, 2.0, {"f_stg4_0202_14E4"}},
        {"stg4", {"k"}, kSpeaker, 3, 0.2, 2.0, {"f_stg4_0202_0FA4", "f_stg4_0FE6_039B"}},
        {"stg5", {"k"}, kMpu, 3, 0.2, 2.0, {"f_stg5_01E5_14E4"}},
        {"stg5", {"k"}, kAdlib, 3, 0.2, 2.0, {"f_stg5_01E5_0FA4", "f_stg5_0E52_039B"}},
        // The ending's first song.
        {"epilog", {"k"}, kBlasterMidi, 3, 0.2, 2.0,
         {"f_epilog_0462_0000",    // sbd_midi_init
          "f_epilog_0462_001F",    // sbd_midi_send_byte
          "f_epilog_0B4C_0480",    // sbc_midi_write
          "f_epilog_01B2_14B0"}},  // mid_sysex_event
        {"epilog", {"k"}, kAdlib, 3, 0.2, 2.0,
         {"f_epilog_01B2_1001",    // smf_skip_sysex
          "f_epilog_0774_039F"}},  // adl_set_voice_pitch
    };
}

class MusicPaths : public E2eTest, public ::testing::WithParamInterface<Case> {};

TEST_P(MusicPaths, PlayEveryKindOfSongEvent) {
    const Case& c = GetParam();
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
    for (const std::string& name : c.called) EXPECT_GT(o.calls(name), 0u) << name << " never ran";
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(c.music_from, c.music_to), 200) << "no music was heard";
}

INSTANTIATE_TEST_SUITE_P(Songs, MusicPaths, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.program) + "_" + info.param.setup.name;
});

}  // namespace
}  // namespace qxe2e
