// The import's size limit is the game's: a program file of exactly 16 MiB
// (a plain stage followed by padding) imports ready and its stage plays from
// the imported folder; one byte more is refused at the import, naming it.
#include <filesystem>
#include <string>

#include "launcher/game_import.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"
#include "tests/synth/data_home.h"

namespace qxe2e {
namespace {

TEST_F(E2eTest, AProgramFileAtTheSizeLimitImportsReadyAndPlays) {
    const qxtest::DataHome data_home;
    qxtest::TempDir src;
    ASSERT_EQ(synth::make_game(src.path()), "");
    std::filesystem::remove_all(src.at("unpacked"));
    char game_dir[512] = "/old/folder";
    char status[256] = "";

    std::filesystem::resize_file(src.at("QVX1.SPR"), (16 << 20) + 1);
    EXPECT_EQ(qx_import(src.path().c_str(), game_dir, status, sizeof status), -1);
    EXPECT_STREQ(status, "QVX1.SPR is too big for a game file (16777217 bytes).");
    EXPECT_STREQ(game_dir, "/old/folder");

    std::filesystem::resize_file(src.at("QVX1.SPR"), 16 << 20);
    ASSERT_EQ(qx_import(src.path().c_str(), game_dir, status, sizeof status), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(std::filesystem::file_size(std::string(game_dir) + "/unpacked/STG1.EXE"), 16u << 20);

    GameRun r;
    r.seconds = 2;
    r.run = {"stg1", "k"};
    r.game_dir = game_dir;
    const Outcome o = start(r);
    EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("MiB"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace qxe2e
