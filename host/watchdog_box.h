// The watchdog's side of the game's window while the game does not answer:
// the window system backs the window's picture, and a box of its own
// process tells the player. The one place the host reaches past SDL into
// Xlib (the Xlib that SDL loaded, by dlsym: the program does not link it).
// The watchdog's thread only, while it has the window (host/watchdog.h);
// nothing here draws with the renderer (it belongs to the game's thread).
#pragma once

// Reads the game window's X11 connection and window where SDL drives X11
// (g_win), and forgets that its picture was backed. At the watchdog's start.
void watchdog_window_find();

// While the game's thread does not draw the window, the X server backs its
// picture where other windows cover it (a compositing desktop keeps it
// anyway); once the game draws again, it is as SDL made it.
void watchdog_back_picture(bool back);
// Whether the window system backs the picture (it was asked to).
bool watchdog_picture_backed();

// The box's title and text (laid out for the display as every box is).
inline constexpr char kWatchdogBoxTitle[] = "Quavix is not answering";
inline constexpr char kWatchdogBoxText[] =
    "The game is not answering: it has not gone on for a few seconds.\n\n"
    "It may only be held up for a moment (a busy computer, a slow disk): this box goes by itself "
    "once the game answers again. \"End the game\", or closing the game's window, ends it now.";

// Shows the box that tells the player that the game does not answer
// (nothing when it is up).
void watchdog_box_up();
// Ends the box's process (nothing when none is up).
void watchdog_box_down();
// Whether the box's "End the game" was pressed; a box answered otherwise
// goes.
bool watchdog_box_says_end();
