// Starting SDL for a window that the user can see.
#pragma once

#include <SDL.h>

// SDL_Init with video (and the given extra subsystems) for a visible window.
// Without a reachable display SDL falls back to its invisible "offscreen" or
// "dummy" driver, where a window would run unseen for ever: that counts as a
// failure unless SDL_VIDEODRIVER names the driver. Returns 0, or -1 with the
// reason in SDL_GetError().
int sdl_init_visible_video(Uint32 more_subsystems);

// The largest size of w x h's proportions that fits avail_w x avail_h (whole
// pixels, at least 1 x 1), or w x h when it fits as it is.
void sdl_fit_size(int w, int h, int avail_w, int avail_h, int* out_w, int* out_h);

// Shrinks a window that does not fit the usable area of its display (its
// frame included) to the largest size of the same proportions that does,
// and centres it there. A window that fits is left as it is.
void sdl_fit_window(SDL_Window* window);
