// Every stage program and the select screen started by name under each sound
// set-up the state file can name: the speaker, MIDI through the MPU-401 and
// through the Sound Blaster's own MIDI port, and digitized voice with AdLib.
// Each runs its few seconds to the limit without a fault, and the music it
// starts is heard.
#include <fstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

using qxtest::PrintTo;

struct Setup {
    const char* name;
    const char* letter;  // --sound: which host synthesizer the device needs
    uint8_t device, interface;
};
constexpr Setup kSetups[] = {
    {"Speaker", "I", 1, 0},
    {"Mpu", "M", 3, 0},
    {"BlasterMidi", "S", 4, 1},
    {"Voice", "A", 2, 2},
};

struct Case {
    const char* program;
    const char* args[2];
    Setup setup;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const char* p : {"stg1", "stg2", "stg3", "stg4", "stg5", "sel"}) {
        for (const Setup& s : kSetups) {
            const bool sel = std::string(p) == "sel";
            out.push_back({p, {"k", sel ? "a" : nullptr}, s});
        }
    }
    return out;
}

class SoundSetups : public E2eTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SoundSetups, RunWithoutAFaultAndPlayTheirMusic) {
    const Case& c = GetParam();
    std::string state(24, '\0');
    state[0x00] = static_cast<char>(c.setup.device);
    state[0x01] = static_cast<char>(c.setup.interface);
    state[0x02] = 2;
    state[0x03] = 1;
    state[0x09] = 3;
    state[0x0A] = 6;
    std::ofstream(game.at(synth::kStateFile), std::ios::binary) << state;

    GameRun r;
    r.seconds = 5;
    r.sound = c.setup.letter;
    r.wav = true;
    r.extra = {"--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    r.keys = {"1:RIGHT~1", "1.5:FIRE~2", "2.5:UP~0.5", "3:SPACE"};
    r.run = {c.program};
    for (const char* a : c.args) {
        if (a) r.run.push_back(a);
    }
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.0, 5.0), 200) << "no music was heard";
}

INSTANTIATE_TEST_SUITE_P(Programs, SoundSetups, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.program) + "_" + info.param.setup.name;
});

}  // namespace
}  // namespace qxe2e
