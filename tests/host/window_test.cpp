// One windowed run on a private X server (Xvfb) with the dummy audio driver:
// the window, presents, a fade, and a scripted run that pauses and still
// takes its screenshot and ends at --seconds. Skipped where no X server can
// be started.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "host/sdl_video.h"
#include "tests/host/host_fixture.h"
#include "tests/support/pacing_game.h"
#include "tests/support/private_x.h"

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

class WindowTest : public HostTest {};

TEST_F(WindowTest, AScriptedWindowedRunPausesShootsAndEndsOnTime) {
    PrivateX x;
    if (x.display().empty()) {
        GTEST_SKIP() << "no X server could be started (Xvfb missing or failed): "
                        "windowed smoke test skipped";
    }
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_frames_at_pause = -1;
    g_presents_at_pause = 0;

    const std::string shot = path("w.ppm");
    const std::string shots = "0.6:" + shot;
    opt.headless = 0;
    opt.scale = 1;
    opt.aspect = 1;
    opt.seconds = 0.9;
    opt.keys = "0.3:P,0.4:A";
    opt.shots = shots.c_str();
    if (platform_init(&opt) != 0) {
        SDL_Quit();
        GTEST_SKIP() << "no window on the private X server: windowed smoke test skipped";
    }
    // The clock starts before the window is made, which can take seconds on
    // a loaded machine: restart it so that the script counts from here.
    poll_reset(platform_counter(), SDL_GetPerformanceFrequency());
    platform_install();
    platform_set_key_hook(pause_on_p);
    pacing::install();

    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(g_ren, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_STREQ(SDL_GetWindowTitle(g_win),
                 "Quavix  -  arrows move, D/Ctrl fire, Space/Enter select, Esc skip");
    EXPECT_GE(g_present_us, 1e6 / 70 - 1e-9);

    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(g_paused, 1) << "P paused the run";
    EXPECT_GE(platform_now_us(), 900000u);
    EXPECT_LT(wall, 5.0);
    EXPECT_GT(g_frames_at_pause, 0);
    // The poll that took the P press may still deliver its tick: one frame more.
    EXPECT_LE(rd16(r.DS, pacing::kFrames) - g_frames_at_pause, 1) << "the game stood still";
    EXPECT_GE(g_st.frames - g_presents_at_pause, 5u) << "presents went on while paused";
    EXPECT_NE(g_tex, nullptr);
    EXPECT_EQ(g_tex_h, 200);

    const std::vector<uint8_t> ppm = read_file(shot);
    ASSERT_EQ(ppm.size(), 192015u) << "the screenshot fired while paused";
    const size_t at = 15 + 3 * static_cast<size_t>(pacing::kPixelY * 320 + pacing::kPixelX);
    EXPECT_EQ(ppm[at], 0xFF);
    EXPECT_EQ(ppm[at + 2], 0x82);

    const uint64_t presents = g_st.frames;
    platform_fade_out(64);
    EXPECT_EQ(g_st.frames - presents, 32u);
    EXPECT_EQ(g_vga.dac[1][0], 0);
    EXPECT_EQ(g_vga.dac[1][2], 0);

    platform_shutdown();
    EXPECT_EQ(g_win, nullptr);
    EXPECT_EQ(g_ren, nullptr);
    EXPECT_EQ(g_tex, nullptr);
    SDL_Quit();
}

TEST(WindowFit, TheLargestSizeOfTheSameProportionsThatFits) {
    const struct {
        int w, h, avail_w, avail_h, fit_w, fit_h;
    } kCases[] = {
        {960, 720, 1366, 768, 960, 720},      // fits as it is
        {1280, 960, 1366, 728, 970, 727},     // 4:3 on a wide laptop screen, below its panel
        {1600, 1000, 1366, 768, 1228, 767},   // 16:10 (320x200 at scale 5)
        {1280, 960, 1280, 1024, 1280, 960},   // exactly as wide
        {3200, 2400, 800, 1000, 800, 600},    // width bound
        {320, 240, 0, 0, 1, 1},               // nothing usable: at least a pixel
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

TEST_F(WindowTest, AScaleLargerThanTheScreenGivesTheLargestWindowThatFits) {
    PrivateX x;  // a 1280x1024 screen without a window manager
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb missing or failed)";
    setenv("DISPLAY", x.display().c_str(), 1);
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

}  // namespace
}  // namespace qxtest
