#include <cerrno>
#include <cstdio>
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
    launcher_buttons(buttons, status.ready);
    retro_set_button_theme(&g_theme);
    draw(pixels.data(), &copy, &status, buttons, kButtonLaunch, stars);
    retro_set_button_theme(nullptr);

    const OutputFile out = output_open(path, true);
    if (!out.file) {
        *why = out.why;
        return -1;
    }
    FILE* f = out.file;
    errno = 0;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", kLauncherWidth, kLauncherHeight) > 0;
    unsigned char row[kLauncherWidth * 3];
    for (int y = 0; y < kLauncherHeight && ok; ++y) {
        for (int x = 0; x < kLauncherWidth; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * kLauncherWidth + x];
            row[3 * x] = static_cast<unsigned char>(p >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(p);
        }
        ok = std::fwrite(row, 1, sizeof row, f) == sizeof row;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (ok) return 0;
    why->err = errno;
    return -1;
}
