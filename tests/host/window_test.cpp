// One windowed run on a private X server (Xvfb) with the dummy audio driver:
// the window, presents, a fade, and a scripted run that pauses and still
// takes its screenshot and ends at --seconds. Skipped where no X server can
// be started.
#include <SDL.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/blit/blit_call.h"
#include "game/gfx/moves.h"
#include "host/sdl_video.h"
#include "tests/host/host_fixture.h"
#include "tests/support/pacing_game.h"
#include "tests/support/private_x.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qxtest {
namespace {

int g_frames_at_pause = -1;
uint64_t g_presents_at_pause = 0;
int pause_on_p(int32_t scancode) {
    if (scancode != 19) return 0;
    platform_toggle_pause();
    g_frames_at_pause = rd16(kDataSeg, pacing::kFrames);
    g_presents_at_pause = g_st.frames;
    return 1;
}

// The private X server is the fixture's: the window and SDL are closed
// (TearDown) before it ends, whatever way a test ends.
class WindowTest : public HostTest {
protected:
    // Starts the private server and points DISPLAY at it; gives why it
    // could not, or "".
    std::string start_x(const char* screen = "1280x1024x24", Desktop desktop = Desktop::Bare) {
        x = std::make_unique<PrivateX>(screen, desktop);
        if (x->display().empty()) return "no X server could be started: " + x->why();
        setenv("DISPLAY", x->display().c_str(), 1);
        return "";
    }
    void TearDown() override {
        HostTest::TearDown();
        SDL_Quit();
    }
    std::unique_ptr<PrivateX> x;
};

// Waits (in host time, as long as it takes) until the private server has
// shown the new window and the window has asked for its first present, and
// takes those events: no later window event comes unasked on a server
// without a window manager. False if the window never showed.
bool take_opening_events() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        SDL_PumpEvents();
        SDL_Event e[32];
        const int n = SDL_PeepEvents(e, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < n; ++i) {
            if (e[i].window.event == SDL_WINDOWEVENT_EXPOSED) {
                platform_drain_events();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Writes the display start of the page 16000 bytes in (the second page).
void show_second_page() {
    port_out8(0x3D4, CRTC_START_HI);
    port_out8(0x3D5, 16000 >> 8);
    port_out8(0x3D4, CRTC_START_LO);
    port_out8(0x3D5, 16000 & 0xFF);
}

// The pause's waits as the run asks for them (on the script's clock),
// passed on to the window's own wait; with `s_stall_in_pause`, the first one
// lasts until the host clock is well past the run's end (as on a machine too
// busy to wake the run).
std::vector<double> g_pause_waits;
bool g_stall_in_pause = false;
double pause_waiter(double until) {
    g_pause_waits.push_back(until - static_cast<double>(poll_lag_us()));
    if (!g_stall_in_pause) return platform_wait_events_until_us(until);
    g_stall_in_pause = false;
    double waited = 0;
    while (platform_now_us() < 1500000) waited += platform_wait_events_until_us(1500000);
    return waited;
}

// A scripted windowed run: P at 0.3 s pauses it, the screenshot at 0.6 s is
// taken while paused, the run ends at 0.9 s; also when the clock jumps past
// the end before the first poll (a window slow to map), or when a wait of
// the pause ends past the end (held up: that stretch is not the script's).
// What is checked is counted in the run's own clock and frames.
TEST_F(WindowTest, AScriptedWindowedRunPausesShootsAndEndsOnTime) {
    const struct {
        const char* name;
        bool slow_to_map;     // the clock is past the end at the first poll
        bool stall_in_pause;  // the pause's first wait ends past the end
    } kCases[] = {{"on time", false, false}, {"slow to map", true, false}, {"stalled in the pause", false, true}};
    const std::string why = start_x();
    if (!why.empty()) GTEST_SKIP() << why << ": windowed smoke test skipped";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_frames_at_pause = -1;
        g_presents_at_pause = 0;
        g_pause_waits.clear();
        g_stall_in_pause = c.stall_in_pause;

        const std::string shot = path(std::string(c.name) + ".ppm");
        const std::string shots = "0.6:" + shot;
        opt.headless = 0;
        opt.scale = 1;
        opt.aspect = 1;
        opt.seconds = 0.9;
        opt.keys = "0.3:P,0.4:A";
        opt.shots = shots.c_str();
        if (platform_init(&opt) != 0) {
            const std::string error = SDL_GetError();
            if (&c == kCases) GTEST_SKIP() << "no window on the private X server (" << error << "): skipped";
            FAIL() << "no window the second time: " << error;
        }
        ASSERT_TRUE(take_opening_events()) << "the private X server never showed the window";
        // The clock starts once the window is made; showing it can take
        // seconds more on a loaded machine: it is restarted here, or put 2 s
        // on.
        const uint64_t hz = SDL_GetPerformanceFrequency();
        poll_reset(platform_counter() - (c.slow_to_map ? 2 * hz : 0), hz);
        platform_install();
        platform_set_key_hook(pause_on_p);
        poll_set_pause_waiter(pause_waiter);
        pacing::install();

        int w = 0, h = 0;
        SDL_RenderGetLogicalSize(g_ren, &w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        EXPECT_STREQ(SDL_GetWindowTitle(g_win), "Quavix  -  arrows move, D/Ctrl fire, Space/Enter select, Esc skip");
        EXPECT_GE(g_present_us, 1e6 / 70 - 1e-9);
#ifdef __linux__
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1) << "the idle sleeps end when asked";
#endif

        testing::internal::CaptureStderr();
        EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
        testing::internal::GetCapturedStderr();
        poll_set_pause_waiter(nullptr);

        EXPECT_EQ(g_paused, 1) << "P paused the run";
        EXPECT_GE(platform_now_us() - poll_lag_us(), 900000u);
        if (c.stall_in_pause) {
            EXPECT_GE(poll_lag_us(), 1000000u) << "the stalled wait was a lag";
        }
        // The pause waited for the next scripted event (A, the releases, the
        // screenshot) or the end, never longer.
        for (const double until : g_pause_waits) {
            EXPECT_TRUE(until == 400000 || until == 420000 || until == 520000 || until == 600000 || until == 900000)
                << until;
        }
        // The frame drawn before the first poll, at least.
        EXPECT_GT(g_frames_at_pause, 0);
        // The poll that took the P press may still deliver its tick: one frame more.
        EXPECT_LE(rd16(r.DS, pacing::kFrames) - g_frames_at_pause, 1) << "the game stood still";
        EXPECT_LE(g_st.frames - g_presents_at_pause, 2u) << "a paused game presents only when the window needs it";
        const std::vector<uint8_t> ppm = read_file(shot);
        ASSERT_EQ(ppm.size(), 192015u) << "the screenshot fired while paused";
        const size_t at = 15 + 3 * static_cast<size_t>(pacing::kPixelY * 320 + pacing::kPixelX);
        EXPECT_EQ(ppm[at], 0xFF);
        EXPECT_EQ(ppm[at + 2], 0x82);

        const uint64_t presents = g_st.frames;
        platform_fade_out(64);
        EXPECT_EQ(g_st.frames - presents, 32u);
        EXPECT_NE(g_tex, nullptr);
        EXPECT_EQ(g_tex_h, 200);
        EXPECT_EQ(g_vga.dac[1][0], 0);
        EXPECT_EQ(g_vga.dac[1][2], 0);

        platform_shutdown();
        EXPECT_EQ(g_win, nullptr);
        EXPECT_EQ(g_ren, nullptr);
        EXPECT_EQ(g_tex, nullptr);
        platform_set_key_hook(nullptr);
        g_paused = 0;
    }
}

// The script's clock: the host clock less the time held up.
uint64_t script_clock() { return platform_now_us() - poll_lag_us(); }

// What reached the game's keyboard handler: each scan code, the game's
// timer ticks by then, the script's clock and the host's counter.
struct ScanIn {
    uint8_t code;
    int ticks;
    uint64_t script_us;
    uint64_t counter;
};
std::vector<ScanIn> g_scans_in;
constexpr uint16_t kIsrSeg = 0x0200;
void spy_on_scans(Spies& spies) {
    spies.at(
        kIsrSeg, 0x00,
        [](CpuRegs*) {
            g_scans_in.push_back(
                {port_in8(0x60), rd16(kDataSeg, pacing::kTicks), script_clock(), SDL_GetPerformanceCounter()});
        },
        SpyReturn::Iret);
}

// At the start of each poll: with g_mask_keyboard the keyboard masked; the
// first poll at or after g_lag_from on the script's clock (and, with
// g_lag_after_a_key, after the game has taken a key) is held up there
// for g_lag_for (as a process stopped or left without a processor would
// be), before it reads the clock. A poll comes however busy the machine is,
// and a key due before it may come in the same late poll, so the lag is
// made where asked, after that key.
bool g_mask_keyboard = false;
bool g_lag_after_a_key = false;
uint64_t g_lag_from = 0, g_lag_for = 0;
void lag_at_a_poll(CpuRegs*) {
    if (g_mask_keyboard) g_io.pic_mask |= 0x02;
    if (g_lag_for == 0 || script_clock() < g_lag_from) return;
    if (g_lag_after_a_key && g_scans_in.empty()) return;
    const double until = static_cast<double>(platform_now_us() + g_lag_for);
    g_lag_for = 0;
    while (static_cast<double>(platform_now_us()) < until) platform_sleep_until_us(until);
}

// A windowed run held up for a second from between two keys (A at 0.3 s,
// Enter at 1.0 s held 0.1 s) until past its end (1.2 s): the lag counts
// neither on the script's clock nor on the game's timer, and comes between
// the two keys on the host clock. The run is on the machine's own clock,
// whose polls may also come late by less than a lag (a busy machine),
// which stays in the run's time: so each key goes in at its time on the
// script's clock or up to kLagUs later, the game's timer never runs
// ahead of that clock (with the lag counted, it would be a second on),
// it runs while Enter is held, and the run ends at 1.2 s or later once
// every key has gone in. With the keyboard masked, where no key can go in,
// the run waits a second of the script's clock for the queued keys and
// still ends. (The poll's WindowedLagTest runs the same on a clock of
// its own, where every tick is known.)
TEST_F(WindowTest, ARunHeldUpAcrossItsEndKeepsTheSpacingOfItsKeysAndItsEnd) {
    const struct {
        const char* name;
        bool masked;
    } kCases[] = {{"keyboard open", false}, {"keyboard masked", true}};
    const std::string why = start_x();
    if (!why.empty()) GTEST_SKIP() << why;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Spies spies;
    spy_on_scans(spies);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_scans_in.clear();
        opt.headless = 0;
        opt.scale = 1;
        opt.seconds = 1.2;
        opt.keys = "0.3:A,1.0:ENTER~0.1";
        if (platform_init(&opt) != 0) GTEST_SKIP() << "no window on the private X server: " << SDL_GetError();
        ASSERT_TRUE(take_opening_events()) << "the private X server never showed the window";
        poll_reset(platform_counter(), SDL_GetPerformanceFrequency());
        platform_install();
        pacing::install();
        set_vector(0x09, kIsrSeg, 0x00);
        wr16(kDataSeg, pacing::kTicks, 0);  // the case before counted on
        g_mask_keyboard = c.masked;
        g_lag_after_a_key = !c.masked;  // after A, before Enter
        g_lag_from = 500000;
        g_lag_for = 1000000;
        platform_set_cheat(HostCheat{nullptr, lag_at_a_poll});
        EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
        const uint64_t end_us = script_clock();
        platform_set_cheat(HostCheat{});
        const int ticks = rd16(kDataSeg, pacing::kTicks);
        EXPECT_EQ(g_lag_for, 0u) << "held up";
        EXPECT_GE(poll_lag_us(), 1000000u);
        // The most timer ticks the game can have had by then.
        const auto ticks_by = [](uint64_t script_us) {
            return static_cast<int>(static_cast<double>(script_us) * pit_ch0_hz() / 1e6) + 1;
        };
        EXPECT_LE(ticks, ticks_by(end_us)) << "the timer counted no lag";

        if (c.masked) {
            EXPECT_TRUE(g_scans_in.empty());
            EXPECT_GE(end_us, 1200000u + 1000000u) << "the run waited a second for the queued keys";
        } else {
            ASSERT_EQ(g_scans_in.size(), 4u);
            const ScanIn& a = g_scans_in[0];
            const ScanIn& down = g_scans_in[2];
            const ScanIn& up = g_scans_in[3];
            EXPECT_EQ(a.code, 0x1E);
            EXPECT_EQ(down.code, 0x1C);
            EXPECT_EQ(up.code, 0x9C);
            // A key goes in at its time on the script's clock or in the first
            // poll after it, which comes less than kLagUs later (a later
            // one is a lag, taken off that clock): the ticks the game has
            // had by then are at most those of that time.
            EXPECT_GE(a.script_us, 300000u);
            EXPECT_LE(a.ticks, ticks_by(300000 + static_cast<uint64_t>(kLagUs)));
            EXPECT_GE(down.script_us, 1000000u);
            EXPECT_LE(down.ticks, ticks_by(1000000 + static_cast<uint64_t>(kLagUs))) << "the timer counted no lag";
            for (const ScanIn* in : {&a, &down, &up}) EXPECT_LE(in->ticks, ticks_by(in->script_us));
            EXPECT_LT(down.ticks, up.ticks) << "the game's timer ran with Enter held";
            EXPECT_GE(end_us, 1200000u);
            const double apart_s =
                static_cast<double>(down.counter - a.counter) / static_cast<double>(SDL_GetPerformanceFrequency());
            EXPECT_GE(apart_s, static_cast<double>(down.script_us - a.script_us) / 1e6 + 1.0 - 1e-5)
                << "on the host clock, the lag came between them";
        }
        platform_shutdown();
    }
}

// What is a lag and what is the run's own time in a window: the start
// before the first program (the sound's, which may load a SoundFont for
// seconds) and a fade's own sleeps between programs are the run's (a busy
// machine may still hold the fade up); a second in which nothing came back
// to the pacing between two programs' starts is not.
TEST_F(WindowTest, AStallBetweenProgramsIsALagAndTheStartAndAFadeAreNot) {
    const struct {
        const char* name;
        bool first;  // the second comes before the first program's start
        bool fade;   // a fade of a second between two programs' starts, else a stall
        bool lagged;
    } kCases[] = {{"the start", true, false, false}, {"a fade", false, true, false}, {"a stall", false, false, true}};
    const std::string why = start_x();
    if (!why.empty()) GTEST_SKIP() << why;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        opt.headless = 0;
        opt.scale = 1;
        if (platform_init(&opt) != 0) GTEST_SKIP() << "no window on the private X server: " << SDL_GetError();
        if (!c.first) platform_install();
        const uint64_t before = platform_now_us();
        if (c.fade) {
            platform_fade_out(1000);  // 32 steps, each sleeping 31 ms
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const uint64_t took = platform_now_us() - before;
        platform_install();
        if (c.lagged) {
            EXPECT_GE(poll_lag_us(), 1000000u);
        } else if (c.fade) {
            EXPECT_LE(poll_lag_us() + 32 * 31000, took) << "the fade took " << took << " us";
        } else {
            EXPECT_EQ(poll_lag_us(), 0u);
        }
        platform_shutdown();
    }
}

// The run's clock starts once its window is made: a window slow to make
// (here a second) takes none of the script's time, so that the first key
// goes in no sooner than scripted after the window is there.
uint64_t g_window_made_at = 0;
void make_the_window_slowly() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g_window_made_at = SDL_GetPerformanceCounter();
}

TEST_F(WindowTest, TheScriptsClockStartsOnceTheWindowIsMade) {
    const std::string why = start_x();
    if (!why.empty()) GTEST_SKIP() << why;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Spies spies;
    spy_on_scans(spies);
    g_scans_in.clear();
    opt.headless = 0;
    opt.scale = 1;
    opt.seconds = 0.7;
    opt.keys = "0.5:ENTER";
    platform_set_window_made(make_the_window_slowly);
    const int made = platform_init(&opt);
    platform_set_window_made(nullptr);
    if (made != 0) GTEST_SKIP() << "no window on the private X server: " << SDL_GetError();
    platform_install();
    pacing::install();
    set_vector(0x09, kIsrSeg, 0x00);
    EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
    ASSERT_FALSE(g_scans_in.empty());
    EXPECT_EQ(g_scans_in[0].code, 0x1C);
    EXPECT_GE(static_cast<double>(g_scans_in[0].counter - g_window_made_at) /
                  static_cast<double>(SDL_GetPerformanceFrequency()),
              0.5)
        << "Enter went in 0.5 s after the window was made, at the soonest";
    platform_shutdown();
}

// A frame tick presents only a frame that would look different from the
// last one shown: each change below is presented once, a write that stores
// what was there already or lands outside the shown rows is not, nor a flip
// to a page of the same picture, and a tick after it with nothing new
// presents nothing.
class ChangedFrameWindowTest : public WindowTest {
protected:
    // Opens a window of scale 1 on the private server over the unchained
    // mode (80 bytes a row, pages 16000 bytes apart) and ticks until it
    // stands still; gives why it could not, or "".
    std::string open_quiet_window() {
        if (!x) {
            const std::string why = start_x();
            if (!why.empty()) return why;
        }
        opt.headless = 0;
        opt.scale = 1;
        if (platform_init(&opt) != 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            return "no window on the private X server: " + why;
        }
        if (!take_opening_events()) return "the private X server never showed the window";
        platform_install();
        vga_qxr_set_mode_y(&g_vga);
        port_out8(0x3C4, SEQ_MAP_MASK);
        r.IF = 0;  // no timer interrupts in between
        // The first frame, and what the window asked for as it opened:
        // until five ticks in a row are quiet.
        for (int quiet = 0; quiet < 5;) {
            g_last_events = 0;
            quiet = tick() == 0 ? quiet + 1 : 0;
        }
        return "";
    }
    // One poll at a frame tick whose present is due; gives the presents.
    uint64_t tick() {
        g_next_frame = 0;
        g_present_due = 0;
        g_last_writes = g_mem_writes;
        const uint64_t before = g_st.frames;
        poll(&r, 0);
        return g_st.frames - before;
    }
};

TEST_F(ChangedFrameWindowTest, AFrameTickPresentsOnlyWhatChanged) {
    const std::string why = open_quiet_window();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(tick(), 0u);

    const struct {
        const char* what;
        void (*change)();
        uint64_t presents;
    } kCases[] = {
        {"nothing", [] {}, 0},
        {"a pixel of the shown page", [] { wr8(0xA000, 80 * 199 + 79, 5); }, 1},
        {"the same pixel stored again", [] { wr8(0xA000, 80 * 199 + 79, 5); }, 0},
        {"a pixel of the page behind", [] { wr8(0xA000, 16000 + 80 * 100, 5); }, 0},
        {"a read of the shown page", [] { (void)rd8(0xA000, 80 * 10); }, 0},
        {"the map mask", [] { port_out8(0x3C5, 0x03); }, 0},
        {"a DAC entry",
         [] {
             port_out8(0x3C8, 7);
             for (int i = 0; i < 3; ++i) port_out8(0x3C9, 20);
         },
         1},
        {"the same DAC entry stored again",
         [] {
             port_out8(0x3C8, 7);
             for (int i = 0; i < 3; ++i) port_out8(0x3C9, 20);
         },
         0},
        {"the pixel mask", [] { port_out8(0x3C6, 0x7F); }, 1},
        {"the same pixel mask stored again", [] { port_out8(0x3C6, 0x7F); }, 0},
        {"the display start (a page flip)", show_second_page, 1},
        {"the same display start written again", show_second_page, 0},
        {"a pixel of the page now shown", [] { wr8(0xA000, 16000 + 80 * 100, 6); }, 1},
        {"a pixel of the page now behind", [] { wr8(0xA000, 80 * 100, 6); }, 0},
        {"a latched row move into the shown page",
         [] {
             port_out8(0x3CE, GC_MODE);
             port_out8(0x3CF, 0x41);  // write mode 1: the latches
             EXPECT_TRUE(gfx_latched_rows(0xA000, 80 * 100, 0xA000, 16000 + 80 * 50, 10, 2));
         },
         1},
        {"a blit's direct plane write",
         [] {
             port_out8(0x3CE, GC_MODE);
             port_out8(0x3CF, 0x40);
             port_out8(0x3C5, 0x01);
             PageWriter page(0xA000);
             ASSERT_NE(page.direct_plane(), nullptr);
             page.write(16000 + 80 * 150, 9);
         },
         1},
        {"a mode set", [] { vga_qxr_set_mode_y(&g_vga); }, 1},
        {"a flip to a page of the same picture", show_second_page, 0},
        {"the window exposed",
         [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = SDL_GetWindowID(g_win);
             e.window.event = SDL_WINDOWEVENT_EXPOSED;
             SDL_PushEvent(&e);
             platform_drain_events();
         },
         1},
        {"the window moved",
         [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = SDL_GetWindowID(g_win);
             e.window.event = SDL_WINDOWEVENT_MOVED;
             SDL_PushEvent(&e);
             platform_drain_events();
         },
         0},
    };
    for (const auto& c : kCases) {
        c.change();
        EXPECT_EQ(tick(), c.presents) << c.what;
        EXPECT_EQ(tick(), 0u) << "a second tick after " << c.what;
    }
    platform_shutdown();
    SDL_Quit();
}

// With QX_PRESENT_LOG, a line a second counts the frames presented in it
// and what made each differ from the frame shown before it.
TEST_F(ChangedFrameWindowTest, ThePresentLogCountsEachFrameByWhatChanged) {
    const auto next_second = [] {
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 - platform_now_us() % 1000000 + 20000));
    };
    // The four presents must fall in one second of host time: on a machine
    // too busy for that, the window is opened again and they are tried again.
    for (int attempt = 0;; ++attempt) {
        setenv("QX_PRESENT_LOG", "1", 1);
        const std::string why = open_quiet_window();
        unsetenv("QX_PRESENT_LOG");
        if (!why.empty()) GTEST_SKIP() << why;
        next_second();  // the window's opening is logged in the seconds before
        ASSERT_EQ(tick(), 0u);

        testing::internal::CaptureStderr();
        const uint64_t second = platform_now_us() / 1000000;
        wr8(0xA000, 16000 + 5, 3);
        show_second_page();
        EXPECT_EQ(tick(), 1u) << "a flip";
        wr8(0xA000, 16000 + 80 * 3, 4);
        EXPECT_EQ(tick(), 1u) << "a pixel of the shown page";
        port_out8(0x3C8, 9);
        for (int i = 0; i < 3; ++i) port_out8(0x3C9, 30);
        EXPECT_EQ(tick(), 1u) << "a DAC entry";
        port_out8(0x3C6, 0x0F);
        port_out8(0x3D4, 0x0E);  // the cursor's place
        port_out8(0x3D5, 0x12);
        EXPECT_EQ(tick(), 1u) << "the pixel mask and a CRT controller register";
        const bool one_second = platform_now_us() / 1000000 == second;
        next_second();
        EXPECT_EQ(tick(), 0u);
        const std::string log = testing::internal::GetCapturedStderr();
        platform_shutdown();
        SDL_Quit();
        if (!one_second && attempt < 5) continue;
        ASSERT_TRUE(one_second) << "the presents never fell in one second";
        EXPECT_NE(log.find("] presented 4: window 0, page flip 1, shown page written 1, DAC 1, pixel mask 1, CRTC 1 "
                           "(monotonic "),
                  std::string::npos)
            << log;
        break;
    }
}

// The notices' panels as the test draws them: 40 rows of one colour, taken
// from the text ("00FF00": green; "00FF00 tall": all the notices' picture),
// counted as they are drawn.
int g_panels_drawn = 0;
int draw_test_panel(const char* text, uint32_t* pixels) {
    ++g_panels_drawn;
    char* after = nullptr;
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(std::strtoul(text, &after, 16));
    const int rows = std::strcmp(after, " tall") == 0 ? kHostNoticeH : 40;
    std::fill(pixels, pixels + rows * kHostNoticeW, colour);
    return rows;
}

// The colour of pixel (x, y) of the window as the X server shows it.
uint32_t window_pixel(int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_win, &info) || info.subsystem != SDL_SYSWM_X11) return 0x1000000;
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0x1000000;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// Notices are drawn over the game's picture, one below the other between a
// stage's status rows, and wait for nothing: a told one is presented at the next frame tick, and one goes
// when its teller ends it, when a fourth takes the oldest one's place, or
// when its time is over, also while the run waits for the window's events
// (paused). Headless, nothing is drawn.
TEST_F(ChangedFrameWindowTest, NoticesAreDrawnOverThePictureAndGoWhenDone) {
    platform_set_notice(draw_test_panel);
    g_panels_drawn = 0;
    ASSERT_EQ(platform_init(&opt), 0);
    EXPECT_EQ(platform_notice("00FF00"), 0) << "headless";
    EXPECT_EQ(g_panels_drawn, 0);
    platform_shutdown();

    const std::string why = open_quiet_window();  // 320x200: a row of the window is two of the notices'
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(tick(), 0u);
    const uint32_t ground = window_pixel(160, 40);
    ASSERT_NE(ground, 0x1000000u) << "the window's picture cannot be read";
    ASSERT_NE(ground, 0x00FF00u);

    const int green = platform_notice("00FF00", kHostNoticeUntilEnded);
    EXPECT_NE(green, 0);
    EXPECT_EQ(tick(), 1u) << "presented at once";
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(window_pixel(160, 40), 0x00FF00u) << "rows 64 to 103 of the notices' picture";
    EXPECT_EQ(window_pixel(160, 30), ground) << "above it: a stage's status row";
    const int blue = platform_notice("0000FF", kHostNoticeUntilEnded);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(window_pixel(160, 40), 0x00FF00u);
    EXPECT_EQ(window_pixel(160, 54), ground) << "8 rows between the two";
    EXPECT_EQ(window_pixel(160, 64), 0x0000FFu) << "the second one below the first, rows 112 to 151";
    EXPECT_EQ(platform_notices_up(), 2);

    platform_notice_end(green);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(window_pixel(160, 40), 0x0000FFu) << "the one left moves up";
    EXPECT_EQ(window_pixel(160, 64), ground);
    platform_notice_end(green);  // down already
    EXPECT_EQ(platform_notices_up(), 1);

    platform_notice("FF0000", kHostNoticeUntilEnded);
    platform_notice("FFFF00", kHostNoticeUntilEnded);
    EXPECT_EQ(platform_notices_up(), 3);
    platform_notice("00FFFF", kHostNoticeUntilEnded);
    EXPECT_EQ(platform_notices_up(), 3) << "the oldest gave its place";
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(window_pixel(160, 40), 0xFF0000u) << "blue, the oldest, went";
    platform_notice_end(blue);
    EXPECT_EQ(platform_notices_up(), 3) << "down already";
    EXPECT_EQ(g_panels_drawn, 5) << "each drawn once";

    // Paused, the run waits for the window's events: the wait ends when a
    // notice's time is over, and the next look presents the picture without it.
    platform_shutdown();
    ASSERT_EQ(open_quiet_window(), "");
    const auto start = std::chrono::steady_clock::now();
    platform_notice("00FF00", 0.3);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(window_pixel(160, 40), 0x00FF00u);
    for (int waits = 0; waits < 100 && platform_notices_up() > 0; ++waits) {
        platform_wait_events_until_us(static_cast<double>(platform_now_us()) + 60e6);
    }
    EXPECT_EQ(platform_notices_up(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "not the minute asked";
    EXPECT_EQ(tick(), 1u) << "the picture without it";
    EXPECT_EQ(window_pixel(160, 40), ground);

    // A notice taller than the room between a stage's status rows: cut at
    // its bottom, so that the score and lives (the game's rows 0 to 26) and
    // the shield cells (from row 180) show; told with the terminal's tag,
    // drawn without it.
    platform_notice("qx: 00FF00 tall", kHostNoticeUntilEnded);
    EXPECT_EQ(tick(), 1u);
    for (const int y : {0, 26, 31}) EXPECT_EQ(window_pixel(160, y), ground) << "the status row, " << y;
    for (const int y : {32, 100, 175}) EXPECT_EQ(window_pixel(160, y), 0x00FF00u) << "the notice, " << y;
    for (const int y : {176, 180, 199}) EXPECT_EQ(window_pixel(160, y), ground) << "the shield row, " << y;
    platform_shutdown();
    platform_set_notice(nullptr);
    SDL_Quit();
}

// While the player types a line, no notice stands over its rows: the
// notices stand at the end of the picture farther from them (kept 8 rows of
// the notices' picture, 4 of the window's, from its edge), the last one as
// far down as the edge lets it at the bottom; what does not fit before the
// typed rows is cut. The rows are the game's (the window's at scale 1), a
// row of the table's name entry being 16 rows from 40, 68, 96, 124 or 152.
TEST_F(ChangedFrameWindowTest, NoticesStandClearOfTheRowsThePlayerTypesIn) {
    platform_set_notice(draw_test_panel);
    const std::string why = open_quiet_window();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(tick(), 0u);
    const uint32_t ground = window_pixel(160, 100);
    ASSERT_NE(ground, 0x1000000u) << "the window's picture cannot be read";
    int top = -1, bottom = -1;
    EXPECT_FALSE(platform_notices_kept_clear(&top, &bottom));
    platform_notice("00FF00", kHostNoticeUntilEnded);
    platform_notice("0000FF", kHostNoticeUntilEnded);
    // Each case: the typed rows, and the window's rows of each notice (each
    // 20 tall) or of the cut one.
    const struct {
        int top, bottom;
        int green_from, green_to, blue_from, blue_to;
    } kCases[] = {
        {40, 56, 152, 172, 176, 196},                            // the first entry: both at the bottom
        {68, 84, 152, 172, 176, 196}, {96, 112, 4, 24, 28, 48},  // the third, just below the middle: at the top
        {152, 168, 4, 24, 28, 48},    {0, 0, 32, 52, 56, 76},    // none: between a stage's status rows again
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("typed rows " + std::to_string(c.top) + " to " + std::to_string(c.bottom));
        platform_notices_clear_of(c.top, c.bottom);
        EXPECT_EQ(platform_notices_kept_clear(&top, &bottom), c.top < c.bottom);
        if (c.top < c.bottom) {
            EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(c.top, c.bottom));
        }
        EXPECT_EQ(tick(), 1u) << "presented again";
        for (int y = 0; y < 200; ++y) {
            const uint32_t want = y >= c.green_from && y < c.green_to ? 0x00FF00u
                                  : y >= c.blue_from && y < c.blue_to ? 0x0000FFu
                                                                      : ground;
            ASSERT_EQ(window_pixel(160, y), want) << "row " << y;
        }
    }
    platform_notices_clear_of(0, 0);
    EXPECT_EQ(tick(), 0u) << "nothing changed";

    // A notice told while a row is typed in stands clear of it at once; one
    // taller than the room is cut before the typed rows.
    platform_shutdown();
    ASSERT_EQ(open_quiet_window(), "");
    platform_notices_clear_of(96, 112);
    platform_notice("00FF00 tall", kHostNoticeUntilEnded);
    EXPECT_EQ(tick(), 1u);
    for (int y = 0; y < 200; ++y) ASSERT_EQ(window_pixel(160, y), y >= 4 && y < 92 ? 0x00FF00u : ground) << y;
    platform_shutdown();
    EXPECT_FALSE(platform_notices_kept_clear(&top, &bottom)) << "a new window, a new run";
    platform_set_notice(nullptr);
    SDL_Quit();
}

TEST(WindowFit, TheLargestSizeOfTheSameProportionsThatFits) {
    const struct {
        int w, h, avail_w, avail_h, fit_w, fit_h;
    } kCases[] = {
        {960, 720, 1366, 768, 960, 720},     // fits as it is
        {1280, 960, 1366, 728, 970, 727},    // 4:3 on a wide laptop screen, below its panel
        {1600, 1000, 1366, 768, 1228, 767},  // 16:10 (320x200 at scale 5)
        {1280, 960, 1280, 1024, 1280, 960},  // exactly as wide
        {3200, 2400, 800, 1000, 800, 600},   // width bound
        {320, 240, 0, 0, 1, 1},              // nothing usable: at least a pixel
    };
    for (const auto& c : kCases) {
        int w = 0, h = 0;
        sdl_fit_size(c.w, c.h, c.avail_w, c.avail_h, &w, &h);
        EXPECT_EQ(w, c.fit_w) << c.w << "x" << c.h << " in " << c.avail_w << "x" << c.avail_h;
        EXPECT_EQ(h, c.fit_h) << c.w << "x" << c.h << " in " << c.avail_w << "x" << c.avail_h;
        EXPECT_LE(w, std::max(c.avail_w, 1));
        EXPECT_LE(h, std::max(c.avail_h, 1));
    }
}

// A message box is as wide as its longest line: the lines are broken at
// spaces to the columns that the screen's usable width holds.
TEST(MessageBoxText, LinesAreBrokenAtSpacesToFitTheScreen) {
    const struct {
        int usable_w, columns;
    } kWidths[] = {
        {1366, 100},  // a laptop screen: at most 100 columns, however wide
        {640, 56},    // (640 - 80) / 10
        {100, 20},    // never fewer than 20
        {0, 20},
    };
    for (const auto& c : kWidths) EXPECT_EQ(sdl_box_columns(c.usable_w), c.columns) << c.usable_w;

    const struct {
        const char* text;
        int columns;
        const char* wrapped;
    } kTexts[] = {
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two three four", 7, "one two\nthree\nfour"},  // exactly 7 fits
        {"ab\ncd ef gh\n", 5, "ab\ncd ef\ngh\n"},           // its own breaks stay
        {"abcdefghij k", 4, "abcd\nefgh\nij k"},            // a longer word is cut
        {"short", 20, "short"},
        {"", 20, ""},
        // Characters are counted, not bytes, and never cut: a folder name
        // with accents (two bytes each in UTF-8), and a four-byte one.
        {"/T\xC3\xA9l\xC3\xA9"
         "chargements",
         6,
         "/T\xC3\xA9l\xC3\xA9"
         "c\nhargem\nents"},
        {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 5,
         "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9"},
        {"\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5", 2, "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\n\xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : kTexts) EXPECT_EQ(sdl_wrap_text(c.text, c.columns), c.wrapped) << c.text;

    // The message of a folder without the game's programs, on a narrow
    // screen: every line fits, and no word is lost or cut.
    const std::string message =
        "qx: /home/player/Games/Quavix is not a game folder: none of the game's programs is there "
        "(unpacked/QVX.EXE, unpacked/PROLOG.EXE, unpacked/SEL.EXE, unpacked/STG1.EXE, unpacked/STG2.EXE, "
        "unpacked/STG3.EXE, unpacked/STG4.EXE, unpacked/STG5.EXE, unpacked/EPILOG.EXE); import your DOS copy of "
        "the game in the launcher, or give --game a folder that the launcher imported\n";
    const int columns = sdl_box_columns(640);
    const std::string wrapped = sdl_wrap_text(message.c_str(), columns);
    std::string rejoined;
    size_t at = 0;
    while (at < wrapped.size()) {
        const size_t nl = wrapped.find('\n', at);
        const std::string line = wrapped.substr(at, nl - at);
        EXPECT_LE(line.size(), static_cast<size_t>(columns)) << line;
        rejoined += (rejoined.empty() ? "" : " ") + line;
        at = nl + 1;
    }
    EXPECT_EQ(rejoined + "\n", message);
    EXPECT_EQ(wrapped.substr(0, 57), "qx: /home/player/Games/Quavix is not a game folder: none\n");  // 56 fit
}

TEST_F(WindowTest, AScaleLargerThanTheScreenGivesTheLargestWindowThatFits) {
    const std::string why = start_x();  // a 1280x1024 screen without a window manager
    if (!why.empty()) GTEST_SKIP() << why;
    const struct {
        int scale, aspect, w, h;
    } kCases[] = {{2, 1, 640, 480}, {5, 1, 1280, 960}, {7, 0, 1280, 800}, {1000000, 1, 1280, 960}};
    for (const auto& c : kCases) {
        opt.headless = 0;
        opt.scale = c.scale;
        opt.aspect = c.aspect;
        if (platform_init(&opt) != 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            if (&c == kCases) GTEST_SKIP() << "no window on the private X server: " << why;
            FAIL() << "scale " << c.scale << ": " << why;
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(g_win, &w, &h);
        EXPECT_EQ(w, c.w) << "scale " << c.scale;
        EXPECT_EQ(h, c.h) << "scale " << c.scale;
        platform_shutdown();
        SDL_Quit();
    }
}

// Under a window manager a --scale 4 window and its frame fit a 1366x768
// screen; a window that fits with its frame keeps its size.
TEST_F(WindowTest, UnderAWindowManagerTheWindowAndItsFrameFitTheScreen) {
    const std::string why = start_x("1366x768x24", Desktop::WindowManager);
    if (!why.empty()) GTEST_SKIP() << why << " (are the xvfb and openbox packages installed?)";
    const struct {
        int scale, aspect;
        bool kept;  // fits with its frame as it is
    } kCases[] = {{3, 1, true}, {4, 1, false}, {4, 0, false}};
    for (const auto& c : kCases) {
        opt.headless = 0;
        opt.scale = c.scale;
        opt.aspect = c.aspect;
        if (platform_init(&opt) != 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            FAIL() << "scale " << c.scale << ": " << why;
        }
        SDL_Rect usable{};
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        int w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0, px = 0, py = 0;
        EXPECT_TRUE(sdl_window_frame(g_win, &top, &left, &bottom, &right)) << "the window manager framed it";
        SDL_GetWindowSize(g_win, &w, &h);
        SDL_GetWindowPosition(g_win, &px, &py);
        const int logical_h = c.aspect ? 240 : 200;
        EXPECT_LE(w + left + right, usable.w) << "scale " << c.scale;
        EXPECT_LE(h + top + bottom, usable.h) << "scale " << c.scale;
        EXPECT_GE(py - top, usable.y) << "scale " << c.scale;
        EXPECT_LE(py + h + bottom, usable.y + usable.h) << "scale " << c.scale;
        EXPECT_NEAR(static_cast<double>(w) / h, 320.0 / logical_h, 0.01) << "scale " << c.scale;
        if (c.kept) {
            EXPECT_EQ(w, 320 * c.scale);
            EXPECT_EQ(h, logical_h * c.scale);
        } else {
            EXPECT_GE(h, usable.h - top - bottom - 2) << "as large as fits";
        }
        platform_shutdown();
        SDL_Quit();
    }
}

}  // namespace
}  // namespace qxtest
