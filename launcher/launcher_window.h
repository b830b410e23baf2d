// The launcher's window: its size on the user's display.
#pragma once

#include <SDL.h>

// The launcher window's size for a display whose usable area (less panels
// and the window's frame) is usable_w x usable_h: 1280x960, or where that
// does not fit the largest 4:3 size that does (never below 320x240).
void launcher_fit_size(int usable_w, int usable_h, int* w, int* h);

// Opens the launcher's window and its renderer (in *renderer), centred on
// the first display at the size that fits its usable area, the window
// manager's frame included; null with SDL's reason on failure.
SDL_Window* launcher_open_window(SDL_Renderer** renderer);
