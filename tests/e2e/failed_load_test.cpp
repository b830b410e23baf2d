// A stage whose load fails leaves for the next program through the real
// shutdown of its music (stop, timer removal, MIDI reset), before any device
// was selected: for every device byte the state file can hold, with a bank
// file or the device's music file missing, and with no usable state file.
// Each run ends at its limit without a fault, the failure said once.
#include <cstdio>
#include <fstream>
#include <ostream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

struct Case {
    const char* name;
    int device;           // the state file's device byte; -1: an empty state file
    const char* missing;  // removed from the game folder
    const char* line;     // what stg1 says as it leaves
};

constexpr Case kCases[] = {
    {"NoDevice", 0, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program"},
    {"Speaker", 1, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program"},
    {"AdLib", 2, "ST1.PAT", "qx: stg1: cannot open the bank file \"ST1.PAT\"; leaving for the next program"},
    {"Mt32", 3, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program"},
    {"Mt32Music", 3, "MT32.DAT", "qx: stg1: cannot open the music file \"MT32.DAT\"; leaving for the next program"},
    {"SoundCanvas", 4, "ST1.PAT", "qx: stg1: cannot open the bank file \"ST1.PAT\"; leaving for the next program"},
    {"SoundCanvasMusic", 4, "SC55.DAT",
     "qx: stg1: cannot open the music file \"SC55.DAT\"; leaving for the next program"},
    {"DeviceAboveFour", 9, "", "qx: stg1: sound device byte 9 names no music file; leaving for the next program"},
    {"EmptyStateFile", -1, "", "qx: stg1: sound device byte 0 names no music file; leaving for the next program"},
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class FailedLoad : public E2eTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FailedLoad, LeavesThroughTheRealShutdownWithoutAFault) {
    const Case& c = GetParam();
    std::string state;
    if (c.device >= 0) {
        state.assign(24, '\0');
        state[0x00] = static_cast<char>(c.device);
        state[0x03] = 1;
        state[0x09] = 3;
        state[0x0A] = 6;
    }
    std::ofstream(game.at(synth::kStateFile), std::ios::binary | std::ios::trunc) << state;
    if (*c.missing) {
        ASSERT_EQ(std::remove(game.at(c.missing).c_str()), 0);
    }

    GameRun r;
    r.seconds = 2;
    r.sound = c.device == 3 || c.device == 4 ? "M" : "I";
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string line = std::string(c.line) + "\n";
    const size_t at = o.err.find(line);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "said once\n" << o.err;
}

INSTANTIATE_TEST_SUITE_P(Devices, FailedLoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxe2e
