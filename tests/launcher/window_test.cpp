// The launcher window itself, on an X server of its own (Xvfb): a folder is
// dropped on it, Enter launches. Skipped when no X server can be started.
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl_video.h"
#include "launcher/folder_chooser.h"
#include "launcher/launcher.h"
#include "launcher/launcher_window.h"
#include "tests/launcher/temp_env.h"
#include "tests/support/end_signals.h"
#include "tests/support/private_x.h"

namespace {

using qxtest::PrivateX;
using namespace std::chrono_literals;

void push_drop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&e);
}

void push_key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// A press and a release of the left button at (x, y) of the launcher's
// 640x480 (no window id: SDL takes the position as it is).
void push_click(int x, int y) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = x;
    m.motion.y = y;
    SDL_PushEvent(&m);
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event b{};
        b.type = type;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = x;
        b.button.y = y;
        SDL_PushEvent(&b);
    }
}

// Until the window has taken every event given to it, then a while for
// what they set going (the chooser opening or closing).
void settle() {
    const auto start = std::chrono::steady_clock::now();
    while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && std::chrono::steady_clock::now() - start < 20s) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
}

// Should the launcher not end by itself by `until`, its window is closed.
void close_unless_done(const std::atomic<bool>& done, std::chrono::steady_clock::time_point until) {
    while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    while (!done) {
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
        std::this_thread::sleep_for(50ms);
    }
}

class WindowTest : public qxtest::TempEnv {
protected:
    void SetUp() override {
        TempEnv::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        launcher_config_defaults(&cfg);
        cfg.game_dir[0] = '\0';
    }
    LauncherConfig cfg;
};

TEST_F(WindowTest, DropAFolderThenLaunch) {
    PrivateX server;
    const std::string display = server.display();
    if (display.empty()) {
        GTEST_SKIP() << "no X server for the window test: " << server.why();
    }
    setenv("DISPLAY", display.c_str(), 1);

    // A game folder that imports: the programs need not be packed.
    const std::string src = dos_folder("dos");

    std::atomic<bool> done{false};
    std::thread driver([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!SDL_WasInit(SDL_INIT_VIDEO) && !done && std::chrono::steady_clock::now() - start < 20s) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(300ms);
        push_drop(src);
        std::this_thread::sleep_for(300ms);
        push_key(SDLK_RETURN);
        close_unless_done(done, start + 30s);
    });
    const int r = qx_launcher_run(&cfg);
    done = true;
    driver.join();

    EXPECT_EQ(r, 1);
    EXPECT_EQ(std::string(cfg.game_dir), root + "/data/Quavix/game");
    EXPECT_TRUE(file_exists(root + "/data/Quavix/game/unpacked/STG5.EXE"));
    EXPECT_NE(read_file(root + "/config/Quavix/quavix.ini").find("game_dir = " + root + "/data/Quavix/game\n"),
              std::string::npos);
    EXPECT_FALSE(file_exists(work + "/quavix.ini")) << "nothing is made in the working folder";
    SDL_Quit();
}

// In the window's folder chooser a click on a folder's row highlights it,
// and CHOOSE THIS FOLDER imports that folder, not the one listed; a folder
// without the game is named in the refusal.
TEST_F(WindowTest, ChooseImportsTheHighlightedFolder) {
    PrivateX server;
    if (server.display().empty()) GTEST_SKIP() << "no X server for the window test: " << server.why();
    setenv("DISPLAY", server.display().c_str(), 1);
    // The chooser opens in HOME; its rows: use, up, "empty", "Quavix DOS".
    const std::string game = dos_folder("home/Quavix DOS");
    std::filesystem::create_directories(home + "/empty");
    const int empty_y = FolderChooser::kListY + 2 * FolderChooser::kRowH + 9;
    const int game_y = empty_y + FolderChooser::kRowH;

    std::atomic<bool> done{false};
    std::thread driver([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!SDL_WasInit(SDL_INIT_VIDEO) && !done && std::chrono::steady_clock::now() - start < 20s) {
            std::this_thread::sleep_for(10ms);
        }
        settle();
        for (const int row_y : {empty_y, game_y}) {
            push_click(500, 76);  // SELECT GAME FOLDER...
            settle();
            push_click(100, row_y);
            settle();
            push_click(60, 436);  // CHOOSE THIS FOLDER
            settle();
        }
        push_key(SDLK_RETURN);
        close_unless_done(done, start + 60s);
    });
    testing::internal::CaptureStderr();
    const int r = qx_launcher_run(&cfg);
    const std::string said = testing::internal::GetCapturedStderr();
    done = true;
    driver.join();

    EXPECT_NE(said.find("qx: import: No Quavix files in " + home + "/empty (missing QVX.EXE).\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("qx: import: Game imported - ready for launch.\n"), std::string::npos) << said;
    EXPECT_EQ(r, 1) << "launched";
    EXPECT_EQ(std::string(cfg.game_dir), root + "/data/Quavix/game");
    EXPECT_TRUE(file_exists(root + "/data/Quavix/game/unpacked/STG5.EXE"));
    SDL_Quit();
}

TEST(LauncherWindowSize, FitsTheUsableArea) {
    const struct {
        int usable_w, usable_h, w, h;
    } cases[] = {
        {1920, 1080, 1280, 960}, {1280, 960, 1280, 960},  {1366, 768, 1024, 768}, {1366, 728, 968, 726},
        {1024, 1024, 1024, 768}, {1279, 2000, 1276, 957}, {100, 100, 320, 240},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        launcher_fit_size(c.usable_w, c.usable_h, &w, &h);
        EXPECT_EQ(w, c.w) << c.usable_w << "x" << c.usable_h;
        EXPECT_EQ(h, c.h) << c.usable_w << "x" << c.usable_h;
        EXPECT_EQ(w * 3, h * 4);
    }
}

// On a 1366x768 screen the window opens at the largest 4:3 size that fits,
// without a window manager and with one, whose frame must fit as well.
TEST_F(WindowTest, WindowFitsASmallScreen) {
    for (const qxtest::Desktop desktop : {qxtest::Desktop::Bare, qxtest::Desktop::WindowManager}) {
        const bool framed = desktop == qxtest::Desktop::WindowManager;
        PrivateX server("1366x768x24", desktop);
        const std::string display = server.display();
        if (display.empty()) {
            GTEST_SKIP() << "no X server for the window test: " << server.why()
                         << (framed ? " (are the xvfb and openbox packages installed?)" : "");
        }
        setenv("DISPLAY", display.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_Rect usable{};
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        SDL_Renderer* renderer = nullptr;
        SDL_Window* window = launcher_open_window(&renderer);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        int top = 0, left = 0, bottom = 0, right = 0;
        EXPECT_EQ(sdl_window_frame(window, &top, &left, &bottom, &right), framed);
        EXPECT_LE(w + left + right, usable.w) << (framed ? "framed" : "bare");
        EXPECT_LE(h + top + bottom, usable.h) << (framed ? "framed" : "bare");
        EXPECT_EQ(w * 3, h * 4);
        EXPECT_GE(h, usable.h - top - bottom - 3) << "as large as fits";
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        EXPECT_GE(y - top, usable.y) << "the frame's top on the screen";
        EXPECT_LE(y + h + bottom, usable.y + usable.h) << "the footer on the screen";
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
}

// The launcher draws through SDL's software renderer into the window's own
// surface, asked for only while its renderer is made: the hints are put back
// for the game's window. Pointer
// positions still arrive in the launcher's 640x480, and the picture is
// scaled up pixel by pixel, never blended.
TEST_F(WindowTest, SoftwareRendererWithLogicalSize) {
    PrivateX server("1366x768x24");
    const std::string display = server.display();
    if (display.empty()) {
        GTEST_SKIP() << "no X server for the window test: " << server.why();
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    for (const char* asked : {static_cast<const char*>(nullptr), "opengl"}) {
        const std::string name = asked ? asked : "no driver asked for";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        if (asked) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, asked);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, asked);
        }
        SDL_Renderer* renderer = nullptr;
        SDL_Window* window = launcher_open_window(&renderer);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
        EXPECT_STREQ(info.name, "software") << name;
        for (const char* hint : {SDL_HINT_RENDER_DRIVER, SDL_HINT_FRAMEBUFFER_ACCELERATION}) {
            if (asked) {
                EXPECT_STREQ(SDL_GetHint(hint), asked) << hint;
            } else {
                EXPECT_EQ(SDL_GetHint(hint), nullptr) << hint;
            }
        }

        SDL_RenderSetLogicalSize(renderer, 640, 480);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ASSERT_EQ(w * 3, h * 4);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const struct {
            int wx, wy, x, y;
        } points[] = {{0, 0, 0, 0}, {w / 2, h / 2, 320, 240}, {w - 1, h - 1, 639, 479}};
        for (const auto& p : points) {
            SDL_Event m{};
            m.type = SDL_MOUSEMOTION;
            m.motion.windowID = SDL_GetWindowID(window);
            m.motion.x = p.wx;
            m.motion.y = p.wy;
            SDL_PushEvent(&m);
            SDL_Event got{};
            ASSERT_EQ(SDL_PeepEvents(&got, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1);
            EXPECT_EQ(got.motion.x, p.x) << name << ": " << p.wx << "," << p.wy;
            EXPECT_EQ(got.motion.y, p.y) << name << ": " << p.wx << "," << p.wy;
        }

        // A checkerboard of single pixels in two colours: shown scaled, it
        // holds those two colours only.
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
        ASSERT_NE(texture, nullptr) << SDL_GetError();
        std::vector<uint32_t> board(640 * 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) board[y * 640 + x] = (x + y) % 2 ? 0xFFFFD21Eu : 0xFF030D06u;
        }
        SDL_UpdateTexture(texture, nullptr, board.data(), 640 * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4), 0)
            << SDL_GetError();
        for (size_t i = 0; i < shown.size(); ++i) {
            const uint32_t rgb = shown[i] & 0xFFFFFFu;
            ASSERT_TRUE(rgb == 0xFFD21Eu || rgb == 0x030D06u) << name << ": pixel " << i << " is " << std::hex << rgb;
        }
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        SDL_Quit();
    }
}

// SIGTERM, SIGINT and SIGHUP end the launcher as closing its window does
// (it returns 0), whichever of them comes. Each in a child of its own.
TEST_F(WindowTest, SigtermSigintAndSighupEndTheLauncherAsACloseDoes) {
    PrivateX server;
    if (server.display().empty()) GTEST_SKIP() << "no X server for the window test: " << server.why();
    setenv("DISPLAY", server.display().c_str(), 1);
    for (const qxtest::EndSignal& s : qxtest::kEndSignals) {
        SCOPED_TRACE(s.name);
        int up[2];
        ASSERT_EQ(pipe(up), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(up[0]);
            for (const qxtest::EndSignal& e : qxtest::kEndSignals)
                signal(e.sig, SIG_DFL);  // as in a process of its own
            // Tells the test once SDL is up and the signals have their
            // handlers (at most 10 s after SDL: the test then sends it
            // anyway).
            std::thread([fd = up[1]] {
                const auto start = std::chrono::steady_clock::now();
                while (!SDL_WasInit(SDL_INIT_VIDEO)) std::this_thread::sleep_for(10ms);
                for (;;) {
                    struct sigaction term {
                    }, hup{};
                    sigaction(SIGTERM, nullptr, &term);
                    sigaction(SIGHUP, nullptr, &hup);
                    if ((term.sa_handler != SIG_DFL && hup.sa_handler != SIG_DFL) ||
                        std::chrono::steady_clock::now() - start > 10s) {
                        break;
                    }
                    std::this_thread::sleep_for(10ms);
                }
                if (write(fd, "u", 1) != 1) _exit(120);
            }).detach();
            _exit(qx_launcher_run(&cfg));
        }
        close(up[1]);
        pollfd p{up[0], POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 60000), 1) << "the launcher did not start";
        close(up[0]);
        kill(child, s.sig);
        int status = 0;
        for (int tries = 0; waitpid(child, &status, WNOHANG) == 0; ++tries) {
            if (tries == 30000) kill(child, SIGKILL);  // 30 s, however busy the machine
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(WindowTest, NoDisplayIsReported) {
    setenv("DISPLAY", ":65000", 1);  // no server there
    testing::internal::CaptureStderr();
    const int r = qx_launcher_run(&cfg);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    EXPECT_NE(err.find("qx: launcher: cannot start SDL video: "), std::string::npos) << err;
    SDL_Quit();
}

// With no display at all SDL would fall back to an invisible window: the
// launcher must fail instead of running unseen.
TEST_F(WindowTest, NoDisplayAtAllIsReported) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::internal::CaptureStderr();
    const int r = qx_launcher_run(&cfg);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    EXPECT_NE(err.find("no display to open a window on"), std::string::npos) << err;
    SDL_Quit();
}

}  // namespace
