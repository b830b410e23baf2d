// The settings record and the ini file: path choice, reading, the 29-line
// layout and the safe save.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/config.h"
#include "tests/launcher/temp_env.h"

namespace {

using qxtest::TempEnv;

const char kDefaultFile[] =
    "# Zelkor Recomp Configuration\n"
    "\n"
    "[game]\n"
    "game_dir = zelkor\n"
    "exe_path = work/QXR_EN_FINAL.EXE\n"
    "language = 0\n"
    "\n"
    "[video]\n"
    "scale = 3\n"
    "aspect_4_3 = 1\n"
    "fullscreen = 0\n"
    "\n"
    "[audio]\n"
    "sfx_mode = 0\n"
    "music_type = 0\n"
    "volume_master = 100\n"
    "volume_music = 100\n"
    "volume_sfx = 100\n"
    "volume_voice = 100\n"
    "music_device = 0\n"
    "voice = 1\n"
    "\n"
    "[input]\n"
    "autofire = 1\n"
    "skip_intro = 0\n"
    "stage_fade = 1\n"
    "\n"
    "[cheats]\n"
    "infinite_shields = 0\n";

class ConfigTest : public TempEnv {
protected:
    // Leaves the working folder without a way to hold the ini file: it no
    // longer exists (a permission bit would not stop root).
    void lose_working_folder() {
        std::filesystem::remove_all(work);
    }
    LauncherConfig load_text(const std::string& text) {
        write_file(work + "/quavix.ini", text);
        LauncherConfig c;
        EXPECT_EQ(launcher_config_load(&c), 0);
        return c;
    }
};

TEST_F(ConfigTest, DefaultsAndByteExactSave) {
    LauncherConfig c;
    std::memset(&c, 0x5A, sizeof c);
    launcher_config_defaults(&c);
    EXPECT_STREQ(c.game_dir, "zelkor");
    // Everything behind the default texts is zero.
    for (size_t i = std::strlen(c.game_dir); i < sizeof c.game_dir; ++i) ASSERT_EQ(c.game_dir[i], 0) << i;
    for (size_t i = std::strlen(c.exe_path); i < sizeof c.exe_path; ++i) ASSERT_EQ(c.exe_path[i], 0) << i;
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_EQ(read_file(work + "/quavix.ini"), kDefaultFile);

    c.game_dir[0] = '\0';
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_NE(read_file(work + "/quavix.ini").find("\ngame_dir = \nexe_path"), std::string::npos);
}

TEST_F(ConfigTest, LoadCreatesAnEmptyFileInAWritableWorkingFolder) {
    LauncherConfig c;
    EXPECT_EQ(launcher_config_load(&c), 0);
    EXPECT_TRUE(file_exists(work + "/quavix.ini"));
    EXPECT_EQ(read_file(work + "/quavix.ini"), "");
    EXPECT_EQ(c.scale, 3);
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_EQ(read_file(work + "/quavix.ini"), kDefaultFile);
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(work)) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ConfigTest, PathChoice) {
    char path[512];
    write_file(work + "/quavix.ini", "scale = 2\n");
    get_config_path(path);
    EXPECT_STREQ(path, "quavix.ini");

    lose_working_folder();
    get_config_path(path);
    EXPECT_EQ(std::string(path), root + "/config/Quavix/quavix.ini");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/config/Quavix"));

    // A relative or missing XDG_CONFIG_HOME falls back to ~/.config, every level created.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    get_config_path(path);
    EXPECT_EQ(std::string(path), home + "/.config/Quavix/quavix.ini");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.config/Quavix"));

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    get_config_path(path);
    EXPECT_STREQ(path, "quavix.ini");
    LauncherConfig c;
    EXPECT_EQ(launcher_config_load(&c), -1);
    EXPECT_EQ(c.volume_master, 100);
    EXPECT_STREQ(c.game_dir, "zelkor");
}

TEST_F(ConfigTest, FallbackFolderIsReadAndWritten) {
    lose_working_folder();
    LauncherConfig c;
    launcher_config_defaults(&c);
    c.scale = 1;
    ASSERT_EQ(launcher_config_save(&c), 0);
    const std::string file = root + "/config/Quavix/quavix.ini";
    EXPECT_NE(read_file(file).find("\nscale = 1\n"), std::string::npos);
    LauncherConfig d;
    EXPECT_EQ(launcher_config_load(&d), 0);
    EXPECT_EQ(d.scale, 1);
}

struct LineCase {
    const char* text;
    int32_t LauncherConfig::*field;
    int32_t expected;
};

TEST_F(ConfigTest, NumberLines) {
    const LineCase cases[] = {
        {"scale=2\n", &LauncherConfig::scale, 2},
        {"  scale \t=\t 2 \t\n", &LauncherConfig::scale, 2},
        {"scale = 2\r\n", &LauncherConfig::scale, 2},
        {"[video]\nscale = 2", &LauncherConfig::scale, 2},  // no line feed at the end
        {"Scale = 2\n", &LauncherConfig::scale, 3},
        {"# scale = 2\n", &LauncherConfig::scale, 3},
        {"; scale = 2\n", &LauncherConfig::scale, 3},
        {"scale 2\n", &LauncherConfig::scale, 3},
        {"scale = 2x\n", &LauncherConfig::scale, 2},
        {"scale = 9\n", &LauncherConfig::scale, 4},
        {"scale = x\n", &LauncherConfig::scale, 1},  // no digits: 0, clamped
        {"scale =\n", &LauncherConfig::scale, 1},
        {"volume_master = -30\n", &LauncherConfig::volume_master, 0},
        {"volume_master = 99999999999999999999\n", &LauncherConfig::volume_master, 100},
        {"volume_music = +55\n", &LauncherConfig::volume_music, 55},
        {"music_device = 7\n", &LauncherConfig::music_device, 3},
        {"music_device = 2\n", &LauncherConfig::music_device, 2},
        {"fullscreen = 5\n", &LauncherConfig::fullscreen, 1},
        {"language = -7\n", &LauncherConfig::language, -7},
        {"sfx_mode = 2147483648\n", &LauncherConfig::sfx_mode, 2147483647},
        {"scale = 1\nscale = 4\n", &LauncherConfig::scale, 4},
        {"future_key = 1\nvoice = 0\n", &LauncherConfig::voice, 0},
    };
    for (const LineCase& t : cases) {
        const LauncherConfig c = load_text(t.text);
        EXPECT_EQ(c.*t.field, t.expected) << t.text;
    }
}

TEST_F(ConfigTest, TextLines) {
    struct {
        const char* text;
        const char* game_dir;
    } cases[] = {
        {"game_dir = \n", ""},
        {"game_dir = /a=b/c\n", "/a=b/c"},
        {"game_dir = /games/qvx # mine\n", "/games/qvx # mine"},
        {"game_dir =\t/games/qvx  \r\n", "/games/qvx"},
        {"game_dir = /a\rb\n", "zelkor"},  // a line break inside is refused
    };
    for (const auto& t : cases) {
        const LauncherConfig c = load_text(t.text);
        EXPECT_STREQ(c.game_dir, t.game_dir) << t.text;
    }
}

TEST_F(ConfigTest, SectionsAndCommentsOnlyLeaveTheDefaults) {
    LauncherConfig c = load_text("# Zelkor Recomp Configuration\n\n[game]\n[video]\n\n");
    LauncherConfig d;
    launcher_config_defaults(&d);
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

TEST_F(ConfigTest, LongLineIsReadInPieces) {
    // 511 characters per piece: the key and its blanks take 11, the path the
    // rest; what follows is read as a line of its own.
    const std::string path = "/" + std::string(499, 'p');
    const LauncherConfig c = load_text("game_dir = " + path + "scale = 2\n");
    EXPECT_EQ(std::string(c.game_dir), path);
    EXPECT_EQ(c.scale, 2);
}

TEST_F(ConfigTest, RoundTripKeepsEveryField) {
    LauncherConfig c;
    launcher_config_defaults(&c);
    std::strcpy(c.game_dir, "  /home/u/Quavix Game/");
    std::memset(c.exe_path, 0, sizeof c.exe_path);
    std::strcpy(c.exe_path, "x.exe");
    c.scale = 2;
    c.aspect_4_3 = 0;
    c.fullscreen = 1;
    c.sfx_mode = 5;
    c.autofire = 0;
    c.infinite_shields = 1;
    c.language = -12;
    c.music_type = 9;
    c.volume_master = 70;
    c.volume_music = 0;
    c.volume_sfx = 10;
    c.volume_voice = 20;
    c.music_device = 3;
    c.voice = 0;
    c.skip_intro = 1;
    c.stage_fade = 0;
    ASSERT_EQ(launcher_config_save(&c), 0);
    LauncherConfig d;
    ASSERT_EQ(launcher_config_load(&d), 0);
    std::memset(c.game_dir, 0, sizeof c.game_dir);
    std::strcpy(c.game_dir, "/home/u/Quavix Game/");  // blanks at the ends are lost
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

TEST_F(ConfigTest, RefusedSaveKeepsTheOldFile) {
    LauncherConfig c;
    launcher_config_defaults(&c);
    ASSERT_EQ(launcher_config_save(&c), 0);

    std::strcpy(c.game_dir, "/evil\nscale = 4");
    EXPECT_EQ(launcher_config_save(&c), -1);
    EXPECT_EQ(read_file(work + "/quavix.ini"), kDefaultFile);

    // The temporary file cannot be made: the old file stays as it was.
    std::strcpy(c.game_dir, "/other");
    const std::string blocker = work + "/quavix.ini." + std::to_string(getpid()) + ".tmp";
    std::filesystem::create_directories(blocker + "/x");
    EXPECT_EQ(launcher_config_save(&c), -1);
    EXPECT_EQ(read_file(work + "/quavix.ini"), kDefaultFile);
}

TEST_F(ConfigTest, FailingWriteKeepsTheOldFile) {
    LauncherConfig c;
    launcher_config_defaults(&c);
    ASSERT_EQ(launcher_config_save(&c), 0);
    c.scale = 1;

    int r;
    {
        qxtest::FileSizeLimit limit(64);  // the new file cannot be completed
        r = launcher_config_save(&c);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(read_file(work + "/quavix.ini"), kDefaultFile);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(work)) (void)e, ++entries;
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

TEST_F(ConfigTest, LinkedFileStaysALink) {
    const std::string real = root + "/dotfiles-quavix.ini";
    write_file(real, "");
    ASSERT_EQ(symlink(real.c_str(), (work + "/quavix.ini").c_str()), 0);
    LauncherConfig c;
    launcher_config_defaults(&c);
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(work + "/quavix.ini"));
    EXPECT_EQ(read_file(real), kDefaultFile);
}

}  // namespace
