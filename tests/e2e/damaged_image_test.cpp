// A program image damaged after the import: the select program's music
// reaches its SysEx handler through a far pointer in a segment that a word of
// its data group names; with that word damaged, the first song's SysEx event
// calls an address where no routine lies. The run reports the call, advises
// a new import and ends with status 1, not by a signal.
#include <cstdint>
#include <string>

#include "core/programs.h"
#include "run/runner.h"
#include "game/music_control/music_state.h"
#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {
namespace {

TEST_F(E2eTest, ADamagedProgramImageEndsTheRunWithStatusOneAndTheAdvice) {
    const std::string image_name = "unpacked/SEL.EXE";
    std::string image = game.read(image_name);
    const ProgramModule* sel = qx_module_find("sel");
    ASSERT_NE(sel, nullptr);
    ASSERT_GE(image.size(), 10u);
    const size_t header = 16 * (static_cast<uint8_t>(image[8]) | static_cast<uint8_t>(image[9]) << 8);
    const size_t word = header + 16 * size_t{sel->dgroup} + kMusicSel.words.process_events.sysex_handler.off;
    ASSERT_LT(word + 1, image.size());
    image[word] = image[word + 1] = '\xFF';
    game.write(image_name, image);

    GameRun r;
    r.seconds = 20;
    r.run = {"sel", "k", "a"};
    const Outcome o = start(r);
    EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string report = o.fault_line();
    EXPECT_EQ(report.rfind("call to ", 0), 0u) << o.err;
    EXPECT_NE(report.find(": no recompiled or native function (from "), std::string::npos) << o.err;
    const std::string advice = "\nqx: the program file " + game.at(image_name) +
                               " may be damaged; import your DOS copy of the game again in the launcher\n";
    EXPECT_NE(o.err.find(advice), std::string::npos) << o.err;
    EXPECT_LT(o.err.find(report), o.err.find(advice)) << "the report comes first";
}

}  // namespace
}  // namespace qxe2e
