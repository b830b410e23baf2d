// A program image damaged after the import: the select program's music
// reaches its SysEx handler through a far pointer in a segment that a word of
// its data group names; with that word damaged, the first song's SysEx event
// calls an address where no routine lies. The run reports the call, advises
// a new import and ends with status 1, not by a signal.
#include <cstdint>
#include <string>

#include "core/programs.h"
#include "dos/program_files.h"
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

// An image that does not hold what the game's routines read in its data
// group never starts: another of the game's programs under a stage's name,
// and a stage whose segment word was overwritten. One line names the file,
// nothing of the program runs, status 1.
TEST_F(E2eTest, AnImageThatIsNotTheGamesProgramIsRefusedBeforeItRuns) {
    const std::string stage = "unpacked/STG1.EXE";
    const std::string plain = game.read(stage);
    ASSERT_GE(plain.size(), 10u);
    const size_t header = 16 * (static_cast<uint8_t>(plain[8]) | static_cast<uint8_t>(plain[9]) << 8);
    std::string overwritten = plain;
    const ProgramMarks& marks = *g_progs[4].marks;
    ASSERT_STREQ(g_progs[4].program, "stg1");
    const size_t word = header + 16 * size_t{marks.dgroup} + marks.far_words[0];
    ASSERT_LT(word + 1, overwritten.size());
    overwritten[word] = static_cast<char>(overwritten[word] ^ 0x40);
    const struct {
        const char* what;
        std::string image;
        const char* is;
    } cases[] = {
        {"the select program under the stage's name", game.read("unpacked/SEL.EXE"),
         " is the game's stage select program (SEL.P2), not its stage 1 program"},
        {"a segment word overwritten", overwritten, " is a damaged copy of the game's stage 1 program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.write(stage, c.image);
        GameRun r;
        r.seconds = 5;
        r.run = {"stg1", "k"};
        const Outcome o = start(r);
        EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.fault_line(), "") << o.err;
        const std::string line =
            "qx: " + game.at(stage) + c.is + "; import your DOS copy of the game again in the launcher\n";
        EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
    }
    game.write(stage, plain);
    GameRun r;
    r.seconds = 2;
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("stage 1 program"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace qxe2e
