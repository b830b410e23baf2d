// Message boxes never grow past their screen: the layout of their text for a
// screen's usable bounds, and a real box on a private X server (Xvfb) whose
// OK button lies on the screen.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "host/sdl_video.h"
#include "tests/support/end_signals.h"
#include "tests/support/private_x.h"
#include "tests/support/random_lines.h"

#include "tests/support/x_window.h"  // last: Xlib's macros

namespace {

using namespace std::chrono_literals;

int rows_of(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

size_t count_of(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A box 20 columns wide and 6 rows tall: (280 - 80) / 10 and (308 - 130 - 40) / 23.
constexpr int kSmallW = 280, kSmallH = 308;

TEST(MessageBoxLayout, TheRowsAndColumnsOfAScreen) {
    EXPECT_EQ(sdl_box_columns(kSmallW), 20);
    EXPECT_EQ(sdl_box_rows(kSmallH), 6);
    EXPECT_EQ(sdl_box_rows(768), 26);    // (768 - 170) / 23
    EXPECT_EQ(sdl_box_rows(738), 24);    // the same screen below a 30-pixel panel
    EXPECT_EQ(sdl_box_rows(100), 3);     // never fewer
    EXPECT_LE(130 + 23 * 26, 768 - 30);  // a box of as many rows as fit, and a title bar
}

TEST(MessageBoxLayout, RepeatsThenPathsThenEarlierLinesGive) {
    const struct {
        const char* what;
        std::string text;
        const char* shown;
    } kCases[] = {
        {"a repeat is shown once; one blank line between stays, those at the start and the end go",
         "\n\none two three\none two three\n\n\n\nfour\n\n", "one two three\n\nfour"},
        {"fits as it is: paths stay whole", "could not write /a/bb/ccc/dddd/QVX.REF: kept\nno ST1.GFX\n",
         "could not write\n/a/bb/ccc/dddd/QVX.R\nEF: kept\nno ST1.GFX"},
        {"seven rows: the paths are shown by their ends (the repeat where it came last)",
         "could not write /a/bb/ccc/dddd/QVX.REF: kept\ncould not write /a/bb/ccc/dddd/QVX.SCO: kept\n"
         "could not write /a/bb/ccc/dddd/QVX.REF: kept\nno ST1.GFX\n",
         "could not write\n...VX.SCO: kept\ncould not write\n...VX.REF: kept\nno ST1.GFX"},
        {"a repeat stands where it came last", "one\ntwo\none\n", "two\none"},
        {"the last line came earlier too: it stays the last, the earlier lines give",
         "no ST1.GFX\na\nb\nc\nd\ne\nf\nno ST1.GFX\n", "(2 earlier lines)\nc\nd\ne\nf\nno ST1.GFX"},
        {"a repeat between blank lines: one blank line stays", "a\n\nb\n\nb\nc\n", "a\n\nb\nc"},
        {"nine rows with short paths: a count of the earlier lines, the last lines that fit",
         "could not write /a/bb/ccc/dddd/QVX.REF: kept\ncould not write /a/bb/ccc/dddd/QVX.SCO: kept\n"
         "could not write /a/bb/ccc/dddd/QVX.CFG: kept\ncould not write /a/bb/ccc/dddd/QVX.DAT: kept\n"
         "no ST1.GFX\n",
         "(2 earlier lines)\ncould not write\n...VX.CFG: kept\ncould not write\n...VX.DAT: kept\nno ST1.GFX"},
        {"what the game printed after the message: the message stays, the earlier lines give",
         "could not write /a/bb/ccc/dddd/QVX.REF: kept\ncould not write /a/bb/ccc/dddd/QVX.SCO: kept\n"
         "no ST1.GFX\nThe game printed last:\nFile not found\n",
         "(2 earlier lines)\nno ST1.GFX\nThe game printed\nlast:\nFile not found"},
        {"five hundred blank lines before the message", std::string(500, '\n') + "no ST1.GFX", "no ST1.GFX"},
        {"the last line alone is too tall: its end",
         "earlier\nw01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 "
         "w25 w26 w27 w28 w29 w30 w31 w32 w33 w34 w35",
         "...\nw11 w12 w13 w14 w15\nw16 w17 w18 w19 w20\nw21 w22 w23 w24 w25\nw26 w27 w28 w29 w30\nw31 w32 w33 w34 "
         "w35"},
    };
    for (const auto& c : kCases) {
        const std::string shown = sdl_box_text(c.text.c_str(), kSmallW, kSmallH);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_LE(rows_of(shown), 6) << c.what;
    }
}

// Whatever the text, the box ends on its last line: random texts of short
// lines (no path, none wider than the narrowest box) drawn from a few, so
// that lines come again, in boxes of 20 to 40 columns and 3 to 12 rows.
// Every line is shown once at most, and the box is never taller than its rows.
TEST(MessageBoxLayout, TheLastLineIsAlwaysTheBoxsLast) {
    const char* const kLines[] = {"qx: the message", "one", "two words", "", "qx: three four five", "six"};
    std::mt19937 random(20261219);
    int cut = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string text, last;
        for (const std::string& line : qxtest::random_lines(random, kLines, 24)) {
            text += line + "\n";
            if (!line.empty()) last = line;
        }
        if (random() % 2) text.pop_back();  // without a line end after the last line
        const int columns = 20 + static_cast<int>(random() % 21), rows = 3 + static_cast<int>(random() % 10);
        const std::string shown = sdl_box_layout(text.c_str(), columns, rows);
        ASSERT_LE(rows_of(shown), rows) << text;
        const size_t nl = shown.rfind('\n');
        ASSERT_EQ(nl == std::string::npos ? shown : shown.substr(nl + 1), last)
            << columns << " columns, " << rows << " rows:\n"
            << text << "\nshown:\n"
            << shown;
        for (const char* line : kLines) {
            if (*line) {
                ASSERT_LE(count_of(std::string(1, '\n').append(shown).append(1, '\n'),
                                   std::string(1, '\n').append(line).append(1, '\n')),
                          1u)
                    << text;
            }
        }
        cut += shown.find("earlier line") != std::string::npos;
    }
    EXPECT_GT(cut, 1000) << "most boxes are cut";
}

// What a player reads of the terminal's lines: each without its tag, its
// first letter capital unless it starts with a name and a colon, and no
// line end after the last.
TEST(MessageBoxText, ThePlayersTextLeavesOutTheTerminalsTag) {
    const struct {
        const char* line;
        const char* shown;
    } kCases[] = {
        {"qx: waiting for the folder\n", "Waiting for the folder"},
        {"audio: no SoundFont could be loaded\n", "No SoundFont could be loaded"},
        {"qx: stg1: cannot open the bank file\n", "stg1: cannot open the bank file"},
        {"qx: a\nqx: b\n\nqx: c", "A\nB\n\nC"},
        {"Earlier lines\nqx: each line its own\n", "Earlier lines\nEach line its own"},
        {"Already a player's text.", "Already a player's text."},
        {"qx:no space after the tag", "Qx:no space after the tag"},
        {"", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(sdl_player_text(c.line), c.shown) << c.line;
}

// What a load that fails in a folder that cannot be written leaves for the
// box: four lines of saves that failed (the scores three times), each with
// the whole game folder's path of about 300 characters, then the message.
std::string game_path() {
    std::string path = "/home/player";
    while (path.size() < 290) path += "/a-folder-with-a-long-name";
    return path + "/Quavix";
}

std::string unwritable_folder_text() {
    const std::string game = game_path();
    const std::string denied = ": Permission denied; the old file is kept\n";
    return "qx: could not write " + game + "/QVX.REF" + denied + "qx: could not write " + game + "/QVX.REF" + denied +
           "qx: could not write " + game + "/QVX.SCO" + denied + "qx: could not write " + game + "/QVX.REF" + denied +
           "qx: the game file " + game +
           "/ST1.GFX is missing, and the game cannot be played without it: the game folder " + game +
           " cannot be written (Permission denied), so the game cannot record that it went on without it and comes "
           "back to it; import your DOS copy of the game again in the launcher, into a folder you may write to\n";
}

TEST(MessageBoxLayout, TheUnwritableFolderMessageFitsA1024x768Screen) {
    const std::string text = unwritable_folder_text();
    ASSERT_GT(rows_of(sdl_wrap_text(text.c_str(), sdl_box_columns(1024))), 30) << "as tall as the screen before";
    for (const int usable_h : {768, 738}) {
        const std::string shown = sdl_box_text(text.c_str(), 1024, usable_h);
        EXPECT_LE(rows_of(shown), sdl_box_rows(usable_h)) << usable_h;
        EXPECT_EQ(count_of(shown, "QVX.REF"), 1u) << "the scores' line once: " << shown;
        EXPECT_EQ(count_of(shown, "QVX.SCO"), 1u) << shown;
        // The message whole to its remedy, at the end.
        const std::string remedy = "into a folder you may write to";
        ASSERT_GE(shown.size(), remedy.size());
        EXPECT_EQ(shown.substr(shown.size() - remedy.size()), remedy) << shown;
        EXPECT_NE(shown.find("ST1.GFX is missing, and"), std::string::npos) << shown;
    }
}

// The box of the unwritable folder's message, on a 1024x768 screen: all of
// it, and so its OK button along its bottom edge, lies on the screen. Return
// (the box's default button) closes it.
TEST(WindowedMessageBox, TheBoxAndItsOkButtonAreOnA1024x768Screen) {
    for (const qxtest::Desktop desktop : {qxtest::Desktop::Bare, qxtest::Desktop::WindowManager}) {
        const char* what = desktop == qxtest::Desktop::Bare ? "bare" : "under a window manager";
        qxtest::PrivateX x("1024x768x24", desktop);
        if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string text = unwritable_folder_text();
        // The box's thread holds its own text: where the test cannot close
        // the box it leaves the thread behind rather than end the process.
        std::thread box([text] { sdl_show_box(SDL_MESSAGEBOX_ERROR, "Quavix", text.c_str(), nullptr); });
        Display* d = XOpenDisplay(x.display().c_str());
        if (!d) {
            box.detach();
            FAIL() << what << ": the test cannot open the display";
        }
        const Window root = XDefaultRootWindow(d);
        Window w = 0;
        XWindowAttributes a{};
        // Until the box is shown and its size settled (in no time of ours:
        // the box's process takes what it takes).
        for (int tries = 0, same = 0, last_h = -1; tries < 3000 && same < 5; ++tries) {
            std::this_thread::sleep_for(10ms);
            if (!w) w = qxtest::find_window(d, root, "Quavix");
            if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
            same = a.height == last_h ? same + 1 : 0;
            last_h = a.height;
        }
        if (!w) {
            XCloseDisplay(d);
            box.detach();
            FAIL() << what << ": no box was shown";
        }
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, root, 0, 0, &left, &top, &child);
        EXPECT_GE(top, 0) << what;
        EXPECT_GE(left, 0) << what;
        EXPECT_LE(top + a.height, 768) << what << ": the box is " << a.height << " pixels tall";
        EXPECT_LE(left + a.width, 1024) << what;

        qxtest::send_key(d, w, XK_Return, CurrentTime);
        box.join();
        XCloseDisplay(d);
    }
}

// An X server that resets once its last client has gone (Xvfb as it
// starts, a bare X session) drops a client that connects just then: the
// box's process, which SDL forks after this program asked the display for
// its usable bounds, must not be the first to connect after the program has
// left the server. Here the server ends at its last client: the box, drawn
// in a process of the program's, is up and stays until it is closed. The
// test holds no connection of its own until the box has had its time to come
// up (2 s of the test's; a box that is up waits for ever), so that it keeps
// no server alive for the program.
TEST(WindowedMessageBox, TheBoxComesUpOnAServerThatEndsWithItsLastClient) {
    qxtest::PrivateX x("1024x768x24", qxtest::Desktop::Bare, qxtest::LastClient::ServerEnds);
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        close(err_pipe[1]);
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        sdl_show_box(SDL_MESSAGEBOX_ERROR, "Quavix", "the box on a server that ends", nullptr);
        _exit(0);
    }
    close(err_pipe[1]);
    // What the box's process printed, once it has ended.
    const auto said = [&] {
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        return text;
    };
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 200 && ended == 0; ++tries) {
        std::this_thread::sleep_for(10ms);
        ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == child) {
        ADD_FAILURE() << "the program ended without a box that waits: " << said();
        close(err_pipe[0]);
        return;
    }
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(err_pipe[0]);
        FAIL() << "the server has ended: the program left it without a client before its box";
    }
    Window w = 0;
    XWindowAttributes a{};
    for (int tries = 0; tries < 3000 && !(w && a.map_state == IsViewable); ++tries) {
        if (!w) w = qxtest::find_window(d, XDefaultRootWindow(d), "Quavix");
        if (w && !XGetWindowAttributes(d, w, &a)) a.map_state = IsUnmapped;
        if (!(w && a.map_state == IsViewable)) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(a.map_state, IsViewable) << "no box was shown";
    if (w) qxtest::send_key(d, w, XK_Return, CurrentTime);
    for (int tries = 0; tries < 3000 && ended == 0; ++tries) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(10ms);
    }
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(d);
    EXPECT_TRUE(ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "closed by Return: " << status;
    EXPECT_EQ(said(), "") << "the box was shown: nothing to say on the terminal";
    close(err_pipe[0]);
}

// Where no box can be shown, the terminal says so, naming the display; the
// call returns (the message itself is on the terminal already).
TEST(WindowedMessageBox, ABoxThatCannotBeShownIsToldOnTheTerminal) {
    qxtest::PrivateX x("1024x768x24", qxtest::Desktop::Bare);
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    // A screen that the server does not have: no connection opens.
    const std::string no_screen = x.display() + ".7";
    const struct {
        const char* what;
        const char* display;  // null: none named
        std::string said;     // the line
    } kCases[] = {
        {"no display named", nullptr,
         "qx: the message box could not be shown: there is no display (DISPLAY or WAYLAND_DISPLAY is not set)\n"},
        {"a display that does not open", no_screen.c_str(),
         "qx: the message box could not be shown on DISPLAY=" + no_screen + "\n"},
    };
    for (const auto& c : kCases) {
        if (c.display) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ::testing::internal::CaptureStderr();
        sdl_show_box(SDL_MESSAGEBOX_ERROR, "Quavix", "a box nobody sees", nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said) << c.what;
    }
}

// The top-level windows on d's screen (on a bare server: the clients' own).
unsigned top_level_windows(Display* d) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, XDefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return n;
}

// SIGTERM, SIGINT or SIGHUP ends the program while a box is up, also where
// SDL's handlers (which only queue a quit) were installed: the box's loop
// reads no quit. SDL draws the box in a process it forks for it, which ends
// with the program: after the signal no process of the program is left, nor
// any window on its X server. The program runs in a process group of its
// own, and this process takes in the group's orphans (a subreaper), so that
// a box process left behind is seen, and ended after the test.
TEST(WindowedMessageBox, ASignalEndsTheProgramAndItsBox) {
#ifndef __linux__
    GTEST_SKIP() << "the box's process ends with the program only on Linux";
#else
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const qxtest::EndSignal& s : qxtest::kEndSignals) {
        SCOPED_TRACE(s.name);
        qxtest::PrivateX x("1024x768x24", qxtest::Desktop::Bare);
        if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        Display* d = XOpenDisplay(x.display().c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(top_level_windows(d), 0u) << "a window before the program's";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setpgid(0, 0);
            // As a windowed run has it: SDL's events are up (its handlers
            // turn the signals into a quit).
            if (SDL_Init(SDL_INIT_EVENTS) != 0) _exit(3);
            sdl_show_box(SDL_MESSAGEBOX_ERROR, "Quavix", "the box a signal ends", nullptr);
            _exit(0);  // closed otherwise: not by the signal
        }
        setpgid(child, child);  // as the child does, whichever comes first
        Window w = 0;
        for (int tries = 0; tries < 3000 && !w; ++tries) {
            std::this_thread::sleep_for(10ms);
            w = qxtest::find_window(d, XDefaultRootWindow(d), "Quavix");
        }
        EXPECT_NE(w, 0u) << "no box was shown";
        const auto sent = std::chrono::steady_clock::now();
        kill(child, s.sig);
        int status = 0;
        bool ended = false, left = true;
        // However busy the machine: 30 s, where the box would stay for ever.
        for (int tries = 0; tries < 30000 && left; ++tries) {
            int st = 0;
            for (pid_t p; (p = waitpid(-child, &st, WNOHANG)) > 0;) {
                if (p == child) {
                    status = st;
                    ended = true;
                }
            }
            const bool processes = !(kill(-child, 0) == -1 && errno == ESRCH);
            left = processes || top_level_windows(d) != 0;
            if (left) std::this_thread::sleep_for(1ms);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        if (left) {
            ADD_FAILURE() << "after " << ms << " ms: "
                          << (kill(-child, 0) == 0 ? "a process of the program is left" : "a window is left");
            kill(-child, SIGKILL);
            while (waitpid(-child, nullptr, 0) > 0) {}
        } else {
            std::printf("%s: no process and no window of the program after %.1f ms\n", s.name, ms);
            std::fflush(stdout);  // before the next fork copies it
        }
        XCloseDisplay(d);
        EXPECT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == s.sig) << "status " << status;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

}  // namespace
