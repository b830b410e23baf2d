// Saves in a game folder the game may not write to: every save that fails
// says so once, naming the file and the reason, the old files stay as they
// were, and the run ends as it would otherwise.
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/folder_locks.h"
#include "tests/support/read_only.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

struct SaveCase {
    const char* name;
    std::vector<std::string> run;
    std::vector<std::string> keys;
    std::vector<const char*> refused;  // the files whose saves are refused, in order
};

const SaveCase kSaveCases[] = {
    {"select_screen_quit", {"sel", "k", "a"}, {"3:F10~0.3", "4:Y~0.3"}, {synth::kScoreFile, synth::kStateFile}},
    {"stage_quit", {"stg1", "k"}, {"3:SHIFT~2", "3.5:F10~0.3"}, {synth::kStateFile}},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyGameFolder : public E2eTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ReadOnlyGameFolder, EachFailedSaveIsReportedOnce) {
    const SaveCase& c = GetParam();
    game.write(synth::kStateFile, synth::stage_state_bytes(1, 2, 3, 6, 3));
    const std::string state = game.read(synth::kStateFile), scores = game.read(synth::kScoreFile);
    const std::vector<std::string> names = game.names();

    Outcome o;
    {
        qxtest::ReadOnlyFolder read_only(game.path(), true);
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
        GameRun r;
        r.seconds = 20;
        r.keys = c.keys;
        r.run = c.run;
        o = start(r);
    }
    EXPECT_CLEAN_RUN(o);
    std::string expected;
    for (const char* file : c.refused) {
        expected += "qx: could not write " + game.at(file) + ": " + std::strerror(EACCES) + "; the old file is kept\n";
    }
    std::string reported;
    for (size_t at = 0; (at = o.err.find("qx: could not write", at)) != std::string::npos;) {
        const size_t end = o.err.find('\n', at);
        reported += o.err.substr(at, end - at + 1);
        at = end;
    }
    EXPECT_EQ(reported, expected) << o.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);
    EXPECT_EQ(game.read(synth::kScoreFile), scores);
    EXPECT_EQ(game.names(), names);
}

INSTANTIATE_TEST_SUITE_P(Saves, ReadOnlyGameFolder, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

// A program that holds the game folder's lock and never lets it go (an
// import stopped in a debugger, a script's flock): a headless run does not
// wait for it without end. The save says once what it waits for, then fails
// as a save that cannot be written does, and the run goes on to its end.
TEST_F(E2eTest, ASaveThatAStoppedLockHolderBlocksFailsAndTheRunGoesOn) {
    game.write(synth::kStateFile, synth::stage_state_bytes(1, 2, 3, 6, 3));
    const std::string state = game.read(synth::kStateFile), scores = game.read(synth::kScoreFile);
    const std::vector<std::string> names = game.names();
    qxtest::LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    GameRun r;
    r.seconds = 20;
    r.keys = {"3:SHIFT~2", "3.5:F10~0.3"};
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string waiting = "qx: waiting for another program that holds the game folder (an import?)\n";
    const std::string failed = "qx: could not write " + game.at(synth::kStateFile) +
                               ": another program holds the game folder; the old file is kept\n";
    const size_t at = o.err.find(waiting);
    ASSERT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(waiting, at + 1), std::string::npos) << "said once\n" << o.err;
    EXPECT_EQ(o.err.compare(at + waiting.size(), failed.size(), failed), 0) << o.err;
    EXPECT_EQ(o.err.find("qx: could not write", at + waiting.size() + 1), std::string::npos) << o.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);
    EXPECT_EQ(game.read(synth::kScoreFile), scores);
    EXPECT_EQ(game.names(), names);
}

}  // namespace
}  // namespace qxe2e
