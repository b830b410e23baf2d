// Direct starts (no launcher window): which game folder they play, and a
// folder that holds the DOS game but was never imported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/runner_fixture.h"

namespace qxtest {
namespace {

class DirectStart : public MainTest {
protected:
    void launcher_setting(const std::string& folder) {
        home.mkdir("config");
        home.mkdir("config/Quavix");
        home.write("config/Quavix/quavix.ini", "game_dir = " + folder + "\n");
    }
};

TEST_F(DirectStart, WithoutGameTheLauncherFolderIsPlayedElseWorkGame) {
    add_program("alpha", [](CpuRegs* r) { call_exit(r, 42); });
    std::string err;
    // No setting: work/game of the working folder.
    EXPECT_EQ(main_with({"--no-launcher", "--headless", "--run", "alpha.exe"}, &err), 1);
    EXPECT_NE(err.find("qx: game folder not found: work/game"), std::string::npos) << err;

    launcher_setting(game.path());
    EXPECT_EQ(main_with({"--no-launcher", "--headless", "--run", "alpha.exe"}, &err), 42) << err;

    // --game wins over the setting.
    launcher_setting("/no/such/folder");
    EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "alpha.exe"}, &err), 42) << err;
    EXPECT_EQ(main_with({"--headless", "--run", "alpha.exe"}, &err), 1);
    EXPECT_NE(err.find("qx: game folder not found: /no/such/folder"), std::string::npos) << err;
}

TEST_F(DirectStart, DosFilesWithoutUnpackedProgramsMustBeImported) {
    TempDir dos;
    dos.write("QVX.EXE", "MZ");
    dos.write("QVX1.SPR", "MZ");
    std::string err;
    EXPECT_EQ(main_with({"--headless", "--game", dos.path()}, &err), 1);
    EXPECT_EQ(err, "qx: " + dos.path() +
                       " holds the DOS game but not its unpacked programs: import it first (choose the folder in "
                       "the launcher)\n");
    EXPECT_EQ(dos.names(), (std::vector<std::string>{"QVX.EXE", "QVX1.SPR"})) << "nothing is written there";

    // With its programs unpacked (here one) the folder is played.
    add_program("stg1", [](CpuRegs* r) { call_exit(r, 7); });
    game.write("QVX.EXE", "MZ");
    EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "stg1.exe"}, &err), 7) << err;
}

}  // namespace
}  // namespace qxtest
