#include "host/sdl_video.h"

#include <cstdlib>
#include <cstring>

int sdl_init_visible_video(Uint32 more_subsystems) {
    if (SDL_Init(SDL_INIT_VIDEO | more_subsystems) != 0) return -1;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && std::strstr(asked, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display to open a window on (DISPLAY or WAYLAND_DISPLAY is not set)");
        return -1;
    }
    return 0;
}
