// One windowed run on a private X server (Xvfb) with the dummy audio driver:
// the window, presents, a fade, and a scripted run that pauses and still
// takes its screenshot and ends at --seconds. Skipped where no X server can
// be started.
#include <SDL.h>

#include <chrono>
#include <cstdlib>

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

}  // namespace
}  // namespace qxtest
