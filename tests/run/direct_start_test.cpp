// Direct starts (no launcher window): which game folder they play, and a
// folder that holds the DOS game but was never imported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/cheat.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "run/startup.h"
#include "host/audio.h"
#include "host/platform.h"
#include "tests/run/runner_fixture.h"

namespace qxtest {
namespace {

class DirectStart : public RunnerTest {
protected:
    TempDir cwd, home;
    char saved_cwd[4096] = {};

    void SetUp() override {
        RunnerTest::SetUp();
        ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
        ASSERT_EQ(chdir(cwd.path().c_str()), 0);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.at("config").c_str(), 1);
        setenv("XDG_DATA_HOME", home.at("data").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(saved_cwd), 0);
        g_dos_host = DosHostLinks{};
        platform_set_exit(nullptr);
        platform_set_key_hook(nullptr);
        platform_set_audio(HostAudio{});
        platform_set_cheat(HostCheat{});
        crt_getch_hook = nullptr;
        audio_set_speaker_source(nullptr, nullptr);
        cheat_set_infinite_shield(0);
        RunnerTest::TearDown();
    }
    // qx_main with the arguments; its result, with stderr in err.
    int main_with(std::vector<std::string> args, std::string* err = nullptr) {
        refresh_tables();
        args.insert(args.begin(), "quavix");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        const int code = qx_main(static_cast<int>(args.size()), argv.data());
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (err) *err = printed;
        return code;
    }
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
