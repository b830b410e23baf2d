// The settings record and the ini file: path choice, reading, the 29-line
// layout and the safe save.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "launcher/config.h"
#include "tests/launcher/temp_env.h"
#include "tests/support/call_watch.h"
#include "tests/support/unreadable.h"

namespace {

using qxtest::CallWatch;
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
    // Where the settings live unless the working folder already holds a file.
    std::string ini() const { return root + "/config/Quavix/quavix.ini"; }
    LauncherConfig load_text(const std::string& text) {
        std::filesystem::create_directories(root + "/config/Quavix");
        write_file(ini(), text);
        LauncherConfig c;
        EXPECT_EQ(launcher_config_load(&c), 0);
        return c;
    }
    static int entries(const std::string& folder) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++n;
        return n;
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
    EXPECT_EQ(read_file(ini()), kDefaultFile);

    c.game_dir[0] = '\0';
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_NE(read_file(ini()).find("\ngame_dir = \nexe_path"), std::string::npos);
}

TEST_F(ConfigTest, NothingIsCreatedUntilTheFirstSave) {
    LauncherConfig c;
    EXPECT_EQ(launcher_config_load(&c), -1);
    EXPECT_EQ(c.scale, 3);
    EXPECT_EQ(entries(work), 0) << "a start leaves nothing in the working folder";
    EXPECT_FALSE(file_exists(root + "/config"));

    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_EQ(read_file(ini()), kDefaultFile);
    EXPECT_EQ(entries(root + "/config/Quavix"), 1) << "no temporary file is left behind";
    EXPECT_EQ(entries(work), 0);
}

// Where the file is read from and written to, by what the working folder
// holds and which of XDG_CONFIG_HOME and HOME are set.
TEST_F(ConfigTest, Location) {
    struct Case {
        bool work_file;
        const char* xdg;  // null: unset
        bool home_set;
        const char* expect;  // relative to root; "quavix.ini": the working folder's; "": none
    } cases[] = {
        {true, "config", true, "quavix.ini"},
        {true, nullptr, false, "quavix.ini"},
        {false, "config", true, "config/Quavix/quavix.ini"},
        {false, "relative/dir", true, "home/.config/Quavix/quavix.ini"},
        {false, nullptr, true, "home/.config/Quavix/quavix.ini"},
        {false, "config", false, "config/Quavix/quavix.ini"},
        {false, nullptr, false, ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.work_file ? "file in the working folder, " : "") +
                     "XDG_CONFIG_HOME=" + (t.xdg ? t.xdg : "(unset)") + (t.home_set ? ", HOME set" : ", no HOME"));
        std::filesystem::remove_all(root + "/config");
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(work);
        ASSERT_EQ(chdir(work.c_str()), 0);  // the working folder was made anew
        if (t.work_file) write_file(work + "/quavix.ini", "");
        if (!t.xdg) {
            unsetenv("XDG_CONFIG_HOME");
        } else if (t.xdg[0] == 'r') {
            setenv("XDG_CONFIG_HOME", t.xdg, 1);
        } else {
            setenv("XDG_CONFIG_HOME", (root + "/" + t.xdg).c_str(), 1);
        }
        if (t.home_set) {
            setenv("HOME", home.c_str(), 1);
        } else {
            unsetenv("HOME");
        }

        char path[512];
        get_config_path(path);
        const std::string expect =
            t.expect[0] == 0 || !std::strcmp(t.expect, "quavix.ini") ? t.expect : root + "/" + t.expect;
        EXPECT_EQ(std::string(path), expect);

        LauncherConfig c;
        launcher_config_defaults(&c);
        c.scale = 1;
        if (expect.empty()) {
            EXPECT_EQ(launcher_config_save(&c), -1);
            EXPECT_EQ(launcher_config_load(&c), -1);
            EXPECT_EQ(c.scale, 3);
        } else {
            ASSERT_EQ(launcher_config_save(&c), 0);
            const std::string file = expect == "quavix.ini" ? work + "/quavix.ini" : expect;
            EXPECT_NE(read_file(file).find("\nscale = 1\n"), std::string::npos);
            LauncherConfig d;
            EXPECT_EQ(launcher_config_load(&d), 0);
            EXPECT_EQ(d.scale, 1);
        }
        // The working folder gets nothing it did not have.
        EXPECT_EQ(entries(work), t.work_file ? 1 : 0);
        if (t.work_file) {
            EXPECT_FALSE(file_exists(root + "/config"));
        }
    }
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
    const std::string max(511, 'm');
    struct {
        std::string text;
        std::string game_dir;
    } cases[] = {
        {"game_dir = \n", ""},
        {"game_dir = /a=b/c\n", "/a=b/c"},
        {"game_dir = /games/qvx # mine\n", "/games/qvx # mine"},
        {"game_dir =\t/games/qvx  \r\n", "/games/qvx"},
        {"game_dir = /a\rb\n", "zelkor"},  // a line break inside is refused
        {"game_dir = \"  /games/qvx \t\"\n", "  /games/qvx \t"},
        {"game_dir = \"\"\n", ""},
        {"game_dir = \"\n", "\""},
        {"game_dir = \"\"\"\n", "\""},
        {"game_dir = \"/a\" \"/b\"\n", "/a\" \"/b"},
        {"game_dir = " + max + "\n", max},
        {"game_dir = /old\ngame_dir = /" + max + "\n", "/old"},  // too long: refused, never cut
        {"game_dir = \"" + max + "\"\n", max},
    };
    for (const auto& t : cases) {
        testing::internal::CaptureStderr();
        const LauncherConfig c = load_text(t.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(c.game_dir), t.game_dir) << t.text;
        if (t.game_dir == "/old") {
            EXPECT_NE(err.find("line 2: game_dir is 512 characters long, more than 511; ignored"), std::string::npos)
                << err;
        }
    }
}

TEST_F(ConfigTest, SectionsAndCommentsOnlyLeaveTheDefaults) {
    LauncherConfig c = load_text("# Zelkor Recomp Configuration\n\n[game]\n[video]\n\n");
    LauncherConfig d;
    launcher_config_defaults(&d);
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

TEST_F(ConfigTest, LongLinesAreReadWhole) {
    // A 505-character folder comes back whole.
    std::string path(505, 'p');
    path[0] = '/';
    LauncherConfig c = load_text("game_dir = " + path + "\n");
    EXPECT_EQ(std::string(c.game_dir), path);

    // What stands in the tail of a long line is part of that line, never a
    // line of its own.
    testing::internal::CaptureStderr();
    c = load_text("game_dir = " + std::string(600, ' ') + "/x scale = 4\nvoice = 0\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.scale, 3);
    EXPECT_STREQ(c.game_dir, "/x scale = 4");  // blanks after the equals sign are not part of the value
    EXPECT_EQ(c.voice, 0) << "the next line is read";
    EXPECT_EQ(err, "");

    testing::internal::CaptureStderr();
    c = load_text("game_dir = /" + std::string(600, 'q') + " scale = 4\nvoice = 0\n");  // too long: refused
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.scale, 3);
    EXPECT_STREQ(c.game_dir, "zelkor");
    EXPECT_EQ(c.voice, 0);
    EXPECT_NE(err.find("line 1: game_dir is 611 characters long, more than 511; ignored"), std::string::npos) << err;

    // A line of ten thousand characters without a key of ours.
    c = load_text("junk" + std::string(10000, '=') + "\nscale = 2\n");
    EXPECT_EQ(c.scale, 2);
}

TEST_F(ConfigTest, RoundTripKeepsEveryField) {
    const char* const folders[] = {
        "  /home/u/Quavix Game/ ", "\t/x\t", "\"/quoted\"", "/a\"", "\"", "\" \"", "/plain", ""};
    for (const char* folder : folders) {
        LauncherConfig c;
        launcher_config_defaults(&c);
        std::memset(c.game_dir, 0, sizeof c.game_dir);
        std::strcpy(c.game_dir, folder);
        std::memset(c.exe_path, 0, sizeof c.exe_path);
        std::strcpy(c.exe_path, "x.exe ");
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
        EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0) << "[" << folder << "] came back as [" << d.game_dir << "]";
    }
}

TEST_F(ConfigTest, StaleTemporaryFilesGoAtTheNextSave) {
    // A process that has ended: its pid names a killed save.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string folder = root + "/config/Quavix";
    std::filesystem::create_directories(folder);
    const std::string stale = folder + "/quavix.ini." + std::to_string(dead) + ".tmp";
    const std::string running = folder + "/quavix.ini." + std::to_string(getppid()) + ".tmp";
    const std::string other[] = {folder + "/quavix.ini.12x.tmp", folder + "/other.ini." + std::to_string(dead) + ".tmp",
                                 folder + "/quavix.ini." + std::to_string(dead) + ".tmp.keep"};
    for (const std::string& f : {stale, running, other[0], other[1], other[2]}) write_file(f, "half");

    LauncherConfig c;
    launcher_config_defaults(&c);
    // A failed save removes nothing.
    std::strcpy(c.game_dir, "/a\nb");
    EXPECT_EQ(launcher_config_save(&c), -1);
    EXPECT_TRUE(file_exists(stale));

    std::strcpy(c.game_dir, "/games");
    ASSERT_EQ(launcher_config_save(&c), 0);
    EXPECT_FALSE(file_exists(stale));
    EXPECT_TRUE(file_exists(running)) << "a save that may still be running keeps its file";
    for (const std::string& f : other) EXPECT_TRUE(file_exists(f)) << f;
}

TEST_F(ConfigTest, RefusedSaveKeepsTheOldFile) {
    LauncherConfig c;
    launcher_config_defaults(&c);
    ASSERT_EQ(launcher_config_save(&c), 0);

    std::strcpy(c.game_dir, "/evil\nscale = 4");
    EXPECT_EQ(launcher_config_save(&c), -1);
    EXPECT_EQ(read_file(ini()), kDefaultFile);

    // The temporary file cannot be made: the old file stays as it was.
    std::strcpy(c.game_dir, "/other");
    const std::string blocker = ini() + "." + std::to_string(getpid()) + ".tmp";
    std::filesystem::create_directories(blocker + "/x");
    EXPECT_EQ(launcher_config_save(&c), -1);
    EXPECT_EQ(read_file(ini()), kDefaultFile);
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
    EXPECT_EQ(read_file(ini()), kDefaultFile);
    EXPECT_EQ(entries(root + "/config/Quavix"), 1) << "the temporary file is removed";
}

// A settings file that is not a regular file of a settings file's size is
// not read: one line names it, the defaults stand, and no start waits on
// it. A save leaves it as it is: it never replaces it, nor writes into
// what it leads to.
TEST_F(ConfigTest, OnlyARegularFileOfBoundedSizeIsRead) {
    const std::string folder = root + "/config/Quavix";
    const std::string fifo = root + "/a-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string tail = "; the default settings are used (rename or remove it)\n";
    struct Case {
        const char* name;
        bool in_work;                                  // the working folder's quavix.ini
        std::function<void(const std::string&)> make;  // makes the file
        std::string said;                              // after "qx: the settings file PATH "
        bool saves;                                    // a save is tried (never through a device)
    } cases[] = {
        {"FIFO", false, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is a FIFO, not a regular file", true},
        {"FIFO in the working folder", true, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is a FIFO, not a regular file", true},
        {"link to a FIFO", false, [&](const std::string& p) { ASSERT_EQ(symlink(fifo.c_str(), p.c_str()), 0); },
         "is a FIFO, not a regular file", true},
        {"link to /dev/zero", false, [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "is a device, not a regular file", false},
        {"folder", false, [](const std::string& p) { std::filesystem::create_directories(p + "/x"); },
         "is a folder, not a regular file", true},
        {"oversized", false,
         [](const std::string& p) { write_file(p, "scale = 1\n" + std::string(16375, '#') + "\n"); },
         "is 16386 bytes long, more than a settings file holds (16384 at most)", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(work + "/quavix.ini");
        std::filesystem::create_directories(folder);
        const std::string path = t.in_work ? "quavix.ini" : ini();
        t.make(t.in_work ? work + "/quavix.ini" : path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);

        LauncherConfig c, d;
        std::memset(&c, 0x5A, sizeof c);
        launcher_config_defaults(&d);
        testing::internal::CaptureStderr();
        int loaded;
        {
            CallWatch watch(20);
            loaded = launcher_config_load(&c);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: the settings file " + path + " " + t.said + tail);
        EXPECT_EQ(loaded, -1);
        EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0) << "the defaults stand";

        if (t.saves) {
            c.scale = 2;
            {
                CallWatch watch(20);
                EXPECT_EQ(launcher_config_save(&c), -1);
            }
            struct stat after {};
            ASSERT_EQ(lstat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "it is not replaced";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(entries(t.in_work ? work : folder), 1) << "no temporary file is left";
        }
    }
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "what a link leads to stays as it was";

    // The largest file that is read.
    std::filesystem::remove_all(folder);
    LauncherConfig c = load_text("scale = 1\n" + std::string(16373, '#') + "\n");
    EXPECT_EQ(c.scale, 1);
}

// A settings file that is there but cannot be read (one its owner may not
// read, as a run with sudo leaves it; a link that loops) is named with the
// reason, the defaults stand, and no save of that run writes over it. One
// that is not there says nothing: that is the first run.
TEST_F(ConfigTest, ASettingsFileThatCannotBeReadIsNamedAndKept) {
    const std::string folder = root + "/config/Quavix";
    const std::string user_text = "scale = 1\nvolume_music = 40\n";
    {
        LauncherConfig c;
        testing::internal::CaptureStderr();
        EXPECT_EQ(launcher_config_load(&c), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file: nothing to say";
    }
    struct Case {
        const char* name;
        bool in_work;  // the working folder's quavix.ini
        bool closed;   // the file's mode is 000 and this process may not pass over it (these come last)
        std::function<void(const std::string&)> make;
        std::string said;  // after "qx: the settings file PATH "
    } cases[] = {
        {"link to itself", false, false, [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); },
         "cannot be read (Too many levels of symbolic links); the default settings are used (rename or remove it)"},
        {"link to itself in the working folder", true, false,
         [](const std::string& p) { ASSERT_EQ(symlink("quavix.ini", p.c_str()), 0); },
         "cannot be read (Too many levels of symbolic links); the default settings are used (rename or remove it)"},
        {"two links to each other", false, false,
         [&](const std::string& p) {
             ASSERT_EQ(symlink((root + "/other.ini").c_str(), p.c_str()), 0);
             ASSERT_EQ(symlink(p.c_str(), (root + "/other.ini").c_str()), 0);
         },
         "cannot be read (Too many levels of symbolic links); the default settings are used (rename or remove it)"},
        {"no read access", false, true, [&](const std::string& p) { write_file(p, user_text); },
         "cannot be read (Permission denied); the default settings are used (make it readable, or rename or "
         "remove it)"},
        {"no read access in the working folder", true, true, [&](const std::string& p) { write_file(p, user_text); },
         "cannot be read (Permission denied); the default settings are used (make it readable, or rename or "
         "remove it)"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(work + "/quavix.ini");
        std::filesystem::remove_all(root + "/other.ini");
        std::filesystem::create_directories(folder);
        const std::string path = t.in_work ? "quavix.ini" : ini();
        t.make(t.in_work ? work + "/quavix.ini" : path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        const std::string link_text = S_ISLNK(before.st_mode) ? std::filesystem::read_symlink(path).string() : "";

        std::optional<qxtest::Unreadable> closed;
        if (t.closed) {
            closed.emplace(path);
            // (The cases that need it come last.)
            if (!closed->refuses_reads()) GTEST_SKIP() << "this process reads a file of mode 000";
        }
        LauncherConfig c, d;
        launcher_config_defaults(&d);
        testing::internal::CaptureStderr();
        EXPECT_EQ(launcher_config_load(&c), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: the settings file " + path + " " + t.said + "\n");
        EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0) << "the defaults stand";

        c.scale = 2;
        EXPECT_EQ(launcher_config_save(&c), -1);
        closed.reset();
        // Readable again, it still holds the user's values, not this run's.
        EXPECT_EQ(launcher_config_save(&c), -1);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "it is not replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!link_text.empty()) {
            std::error_code no_link;
            EXPECT_EQ(std::filesystem::read_symlink(path, no_link).string(), link_text) << "the link stays as it was";
        } else {
            EXPECT_EQ(read_file(t.in_work ? work + "/quavix.ini" : path), user_text);
        }
        EXPECT_EQ(entries(t.in_work ? work : folder), 1) << "no temporary file is left";
        if (t.in_work) {
            EXPECT_EQ(entries(folder), 0) << "nor a file in the configuration folder";
        }

        if (t.closed) {
            // The next start reads it, and saves over it again.
            ASSERT_EQ(launcher_config_load(&c), 0);
            EXPECT_EQ(c.scale, 1);
            EXPECT_EQ(c.volume_music, 40);
            c.scale = 2;
            ASSERT_EQ(launcher_config_save(&c), 0);
            EXPECT_NE(read_file(t.in_work ? work + "/quavix.ini" : path).find("\nscale = 2\n"), std::string::npos);
        }
    }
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

// A link whose file is not there yet (a folder of dotfiles, the file to
// come) gets its file where it leads, through a chain of links and a
// relative one too, also as the working folder's portable settings file
// (then nothing goes into the configuration folder); a link into a folder
// that is not there is left as it is, and the save fails rather than put a
// file in its place.
TEST_F(ConfigTest, ALinkToAFileNotThereYetStaysALink) {
    std::filesystem::create_directories(root + "/config/Quavix");
    std::filesystem::create_directories(root + "/dotfiles");
    const std::string portable = work + "/quavix.ini";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its text
        std::string written;                                     // empty: the save fails
    } kCases[] = {
        {"an absolute link", {{ini(), root + "/dotfiles/quavix.ini"}}, root + "/dotfiles/quavix.ini"},
        {"a relative link", {{ini(), "../../dotfiles/quavix.ini"}}, root + "/dotfiles/quavix.ini"},
        {"a chain of links",
         {{ini(), root + "/dotfiles/current.ini"}, {root + "/dotfiles/current.ini", "v2.ini"}},
         root + "/dotfiles/v2.ini"},
        {"a link into no folder", {{ini(), root + "/gone/quavix.ini"}}, ""},
        {"an absolute link in the working folder",
         {{portable, root + "/dotfiles/quavix.ini"}},
         root + "/dotfiles/quavix.ini"},
        {"a relative link in the working folder",
         {{portable, "../dotfiles/quavix.ini"}},
         root + "/dotfiles/quavix.ini"},
        {"a link into no folder in the working folder", {{portable, root + "/gone/quavix.ini"}}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ini());
        std::filesystem::remove(portable);
        for (const auto& [link, text] : c.links) {
            std::filesystem::remove(link);
            ASSERT_EQ(symlink(text.c_str(), link.c_str()), 0);
        }
        const bool in_work = c.links[0].first == portable;
        LauncherConfig cfg;
        launcher_config_defaults(&cfg);
        testing::internal::CaptureStderr();
        EXPECT_EQ(launcher_config_load(&cfg), -1) << "nothing to read yet";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(launcher_config_save(&cfg), c.written.empty() ? -1 : 0);
        for (const auto& [link, text] : c.links) {
            ASSERT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), text);
        }
        if (!c.written.empty()) {
            EXPECT_EQ(read_file(c.written), kDefaultFile);
            std::filesystem::remove(c.written);
        }
        if (in_work) {
            EXPECT_EQ(entries(root + "/config/Quavix"), 0) << "nothing in the configuration folder";
            EXPECT_EQ(entries(work), 1) << "the link alone";
        } else {
            EXPECT_EQ(entries(root + "/config/Quavix"), 1) << "the link alone";
        }
    }
}

}  // namespace
