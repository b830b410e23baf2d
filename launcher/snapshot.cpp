#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include "host/capture.h"
#include "launcher/launcher.h"
#include "launcher/launcher_ui.h"
#include "launcher/retro.h"

int qx_launcher_snapshot(const char* path, const LauncherConfig* cfg, OutputFailure* why) {
    *why = OutputFailure{};
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(static_cast<size_t>(kLauncherWidth) * kLauncherHeight, 0);
    } catch (const std::bad_alloc&) {
        why->err = ENOMEM;
        return -1;
    }
    std::srand(1993);
    LauncherStar stars[kLauncherStars];
    launcher_stars_init(stars);
    const LauncherConfig copy = *cfg;
    LauncherStatus status;
    launcher_status_init(&status, &copy);
    LauncherButton buttons[kLauncherButtons];
    launcher_buttons(buttons, status.ready, status.soundfont_refused_lines);
    retro_set_button_theme(&g_theme);
    draw(pixels.data(), &copy, &status, buttons, kButtonLaunch, stars);
    retro_set_button_theme(nullptr);

    static_assert(kLauncherWidth <= kPpmMaxWidth);
    return ppm_write(path, pixels.data(), kLauncherWidth, kLauncherHeight, why);
}
