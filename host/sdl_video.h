// Starting SDL for a window that the user can see.
#pragma once

#include <SDL.h>

// SDL_Init with video (and the given extra subsystems) for a visible window.
// Without a reachable display SDL falls back to its invisible "offscreen" or
// "dummy" driver, where a window would run unseen for ever: that counts as a
// failure unless SDL_VIDEODRIVER names the driver. Returns 0, or -1 with the
// reason in SDL_GetError().
int sdl_init_visible_video(Uint32 more_subsystems);
