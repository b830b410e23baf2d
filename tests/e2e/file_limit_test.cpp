// Under a file size limit (ulimit -f, as some batch systems and shells set
// it) a write past the limit fails as on a full disk: every writer of the
// real program says so in one line with the reason, leaves no cut file (a
// link stays as the user made it, and what it leads to is no cut file
// either), and the game or the launcher goes on.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_x.h"
#include "tests/support/synth_game.h"
#include "tests/support/x_window.h"  // last: Xlib's macros

namespace qxe2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kWavChunkFrames = 16384;  // the WAV writer's chunk: one fits under kWavLimit, two do not
constexpr uint64_t kWavLimit = 44 + 4 * kWavChunkFrames + 1000;

// How many times a line of err begins with `text` (which may span lines).
size_t times_said(const std::string& err, const std::string& text) {
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) {
        if (at == 0 || err[at - 1] == '\n') ++n;
    }
    return n;
}

// The file at path is a whole WAV file of `frames` stereo frames: its
// header counts exactly what follows it.
void expect_whole_wav(const std::string& path, uint32_t frames) {
    const std::string b = slurp(path);
    ASSERT_EQ(b.size(), 44u + 4u * frames) << path;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le32(b, 40), b.size() - 44);
}

// The names under folder, relative to it, sorted.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        names.push_back(e.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct LimitCase {
    const char* name;
    uint64_t limit;
    std::function<void(GameRun*, const std::string& dir)> set_up;  // dir: the case's own empty folder
    std::function<std::string(const std::string& dir)> said;       // the line(s) that name the failure
    int status;
    std::function<void(const std::string& dir, const Outcome&)> check;
};

// The WAV cases' set-ups: the file in the case's folder, or a link there to
// a file of the player's in its folder music; their line, ending with `end`;
// and the link as the player made it.
void wav_at(GameRun* r, const std::string& dir) { r->extra = {"--wav", dir + "/run.wav"}; }
void wav_through_a_link(GameRun* r, const std::string& dir) {
    fs::create_directories(dir + "/music");
    std::ofstream(dir + "/music/take.wav") << std::string(300000, 'Z');
    ASSERT_EQ(symlink("music/take.wav", (dir + "/run.wav").c_str()), 0);
    wav_at(r, dir);
}
std::function<std::string(const std::string&)> wav_line(const std::string& end) {
    return [end](const std::string& dir) {
        return "wav: cannot write " + dir + "/run.wav: File too large; " + end + "\n";
    };
}
void expect_the_link_kept(const std::string& dir) {
    ASSERT_TRUE(fs::is_symlink(dir + "/run.wav")) << "the link is kept";
    EXPECT_EQ(fs::read_symlink(dir + "/run.wav"), "music/take.wav");
}

TEST_F(E2eTest, EachWriterUnderAFileSizeLimitNamesTheFailureAndLeavesNoCutFile) {
    std::string state, scores;  // the game folder's as the save's run starts
    std::vector<std::string> names;
    const auto before_save = [&] {
        state = game.read(synth::kStateFile);
        scores = game.read(synth::kScoreFile);
        names = game.names();
    };
    const auto refused = [&](const char* file) {
        return "qx: could not write " + game.at(file) + ": File too large; the old file is kept\n";
    };
    const auto expect_kept = [&] {
        EXPECT_EQ(game.read(synth::kStateFile), state);
        EXPECT_EQ(game.read(synth::kScoreFile), scores);
        EXPECT_EQ(game.names(), names) << "no temporary file is left";
    };
    const std::string former_picture = "P6\n1 1\n255\nabc";

    const LimitCase cases[] = {
        {"screenshot", 4096,
         [](GameRun* r, const std::string& dir) {
             r->extra = {"--shots", "1:" + dir + "/shot.ppm"};
         },
         [](const std::string& dir) { return dir + "/shot.ppm: File too large\n"; }, 0,
         [](const std::string& dir, const Outcome&) { EXPECT_EQ(tree(dir), std::vector<std::string>{}); }},
        {"screenshot through a link to the player's picture", 4096,
         [&](GameRun* r, const std::string& dir) {
             fs::create_directories(dir + "/pictures");
             std::ofstream(dir + "/pictures/shot.ppm") << former_picture;
             ASSERT_EQ(symlink("pictures/shot.ppm", (dir + "/shot.ppm").c_str()), 0);
             r->extra = {"--shots", "1:" + dir + "/shot.ppm"};
         },
         [](const std::string& dir) { return dir + "/shot.ppm: File too large\n"; }, 0,
         [](const std::string& dir, const Outcome&) {
             ASSERT_TRUE(fs::is_symlink(dir + "/shot.ppm")) << "the link is kept";
             EXPECT_EQ(fs::read_symlink(dir + "/shot.ppm"), "pictures/shot.ppm");
             // No part of the new picture under any name: what the link
             // leads to is gone, not cut.
             EXPECT_EQ(tree(dir), (std::vector<std::string>{"pictures", "shot.ppm"}));
         }},
        {"recorded frame", 4096,
         [](GameRun* r, const std::string& dir) {
             r->extra = {"--record", dir + "/frames"};
         },
         [](const std::string& dir) {
             return dir + "/frames/frame_000000.ppm: File too large\nrecord: no further frames are recorded\n";
         },
         0, [](const std::string& dir, const Outcome&) { EXPECT_EQ(tree(dir), std::vector<std::string>{"frames"}); }},
        {"WAV", kWavLimit, wav_at, wav_line("the sound ends there, the run goes on"), 0,
         [](const std::string& dir, const Outcome&) { expect_whole_wav(dir + "/run.wav", kWavChunkFrames); }},
        {"WAV through a link to the player's file", kWavLimit, wav_through_a_link,
         wav_line("the sound ends there, the run goes on"), 0,
         [](const std::string& dir, const Outcome&) {
             expect_the_link_kept(dir);
             expect_whole_wav(dir + "/music/take.wav", kWavChunkFrames);
             EXPECT_EQ(tree(dir), (std::vector<std::string>{"music", "music/take.wav", "run.wav"}));
         }},
        // A WAV file needs its 44-byte header whole: one that cannot hold
        // it goes, and the line says that no sound is written.
        {"WAV under a limit below its header", 43, wav_at, wav_line("no sound is written, the run goes on"), 0,
         [](const std::string& dir, const Outcome&) { EXPECT_EQ(tree(dir), std::vector<std::string>{}); }},
        {"WAV through a link to the player's file under a limit of one byte", 1, wav_through_a_link,
         wav_line("no sound is written, the run goes on"), 0,
         [](const std::string& dir, const Outcome&) {
             expect_the_link_kept(dir);
             // No part of a WAV file under any name: what the link leads
             // to is gone, not cut.
             EXPECT_EQ(tree(dir), (std::vector<std::string>{"music", "run.wav"}));
         }},
        {"launcher picture", 24576,
         [&](GameRun* r, const std::string& dir) {
             r->args = {"--launcher-shot", dir + "/launcher.ppm", "--game", game.path()};
         },
         [](const std::string& dir) {
             return "qx: cannot write the launcher picture " + dir + "/launcher.ppm: File too large\n";
         },
         1, [](const std::string& dir, const Outcome&) { EXPECT_EQ(tree(dir), std::vector<std::string>{}); }},
        // The front program saves the state record first of all; the game
        // goes on to the intro.
        {"game save", 8,
         [&](GameRun* r, const std::string&) {
             before_save();
             r->seconds = 12;
             r->env = {"QX_TRACE_EXEC=1"};
         },
         [&](const std::string&) { return refused(synth::kStateFile); }, 0,
         [&](const std::string&, const Outcome& o) {
             expect_kept();
             const std::vector<std::string> ran = exec_lines(o.err);
             ASSERT_GE(ran.size(), 2u) << o.err;
             EXPECT_EQ(ran[1], "prolog.p1 k P") << "the game goes on";
         }},
        // Quitting at the select screen saves the score table, then the
        // state record (the screen reads its pictures from a patched copy).
        {"the select screen's saves", 8,
         [&](GameRun* r, const std::string&) {
             before_save();
             r->seconds = 20;
             r->run = {"sel", "k", "a"};
             r->keys = {"3:F10~0.3", "4:Y~0.3"};
         },
         [&](const std::string&) { return refused(synth::kScoreFile) + refused(synth::kStateFile); }, 0,
         [&](const std::string&, const Outcome&) { expect_kept(); }},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = out.at(c.name);
        fs::create_directories(dir);
        GameRun r;
        r.seconds = 2;
        r.file_limit = c.limit;
        c.set_up(&r, dir);
        const Outcome o = start(r);
        EXPECT_EQ(o.fault_line(), "") << o.err;
        EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(times_said(o.err, c.said(dir)), 1u) << o.err;
        c.check(dir, o);
    }
}

// Ignores the X errors of a window read while it goes away.
int pass_over(Display*, XErrorEvent*) { return 0; }

// The launcher's import under a file size limit, typed into its window on a
// private X server: the copy of a file past the limit fails, the import is
// refused naming the file, nothing cut is left in the data folder, and the
// launcher goes on until it is closed.
TEST_F(E2eTest, AnImportPastAFileSizeLimitIsRefusedAndTheLauncherGoesOn) {
    qxtest::PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    // The DOS folder is the home folder itself, where the launcher's chooser
    // opens: its first row, this folder, is chosen with Enter.
    ASSERT_EQ(synth::make_game(home.path()), "");
    fs::remove_all(home.at("unpacked"));
    std::ofstream(home.at("BIG.BIN")) << std::string(300000, 'b');  // the one file past the limit

    std::atomic<bool> ended{false};
    std::string driven;  // what the driver did not get to, for the failure message
    std::thread driver([&] {
        Display* d = XOpenDisplay(x.display().c_str());
        if (!d) {
            driven = "cannot open the display";
            return;
        }
        XSetErrorHandler(pass_over);
        const auto until = std::chrono::steady_clock::now() + 60s;
        const auto in_time = [&] { return !ended && std::chrono::steady_clock::now() < until; };
        Window w = 0;
        // What the window shows once it holds still (the launcher without a
        // game folder draws nothing by itself), other than `before`.
        const auto settled = [&](uint64_t before) {
            uint64_t last = 0;
            for (int same = 0; in_time() && same < 5;) {
                std::this_thread::sleep_for(100ms);
                if (!w) w = qxtest::find_window(d, XDefaultRootWindow(d), "Quavix - Launcher");
                const uint64_t now = w ? qxtest::window_picture(d, w) : 0;
                same = now > 1 && now != before && now == last ? same + 1 : 0;
                last = now;
            }
            return last;
        };
        unsigned long time = 1000;
        const uint64_t launcher = settled(0);
        if (in_time()) qxtest::send_key(d, w, XK_Return, time += 1000);  // no game: the chooser opens
        if (in_time() && settled(launcher)) qxtest::send_key(d, w, XK_Return, time += 1000);  // this folder
        if (!in_time()) driven = "the chooser was not shown";
        // Until the launcher closes (a key during the import goes unread).
        while (in_time()) {
            std::this_thread::sleep_for(500ms);
            qxtest::send_key(d, w, XK_Escape, time += 1000);
        }
        XCloseDisplay(d);
    });
    GameRun r;
    r.args = {"--sound", "A"};  // no game option: the launcher opens
    r.env = {"SDL_AUDIODRIVER=dummy"};
    r.file_limit = 200000;
    const Outcome o = start(r);
    ended = true;
    driver.join();
    unsetenv("DISPLAY");

    EXPECT_EQ(driven, "");
    EXPECT_EQ(o.fault_line(), "") << o.err;
    EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(times_said(o.err, "qx: import: Could not copy BIG.BIN"), 1u) << o.err;
    // Nothing of the import is left in the data folder.
    std::vector<std::string> files;
    if (fs::exists(home.at("data"))) {
        for (const auto& e : fs::recursive_directory_iterator(home.at("data"))) {
            if (!e.is_directory()) files.push_back(e.path().string());
        }
    }
    EXPECT_EQ(files, std::vector<std::string>{});
}

}  // namespace
}  // namespace qxe2e
