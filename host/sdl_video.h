// Starting SDL for a window that the user can see.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

// SDL_Init with video (and the given extra subsystems) for a visible window.
// Without a reachable display SDL falls back to its invisible "offscreen" or
// "dummy" driver, where a window would run unseen for ever: that counts as a
// failure unless SDL_VIDEODRIVER names the driver. Returns 0, or -1 with the
// reason in SDL_GetError().
int sdl_init_visible_video(Uint32 more_subsystems);

// The largest size of w x h's proportions that fits avail_w x avail_h (whole
// pixels, at least 1 x 1), or w x h when it fits as it is.
void sdl_fit_size(int w, int h, int avail_w, int avail_h, int* out_w, int* out_h);

// Whether the event asks for the window's picture again: shown, exposed,
// resized, restored, moved to another display, or the renderer's textures
// or device lost.
bool sdl_needs_picture(const SDL_Event& e);

// The frame that the window manager puts around a shown window, once it is
// known: waits up to kSdlFrameWaitMs for it. False, with zeros, when there
// is none in that time (no window manager) or the system does not tell.
inline constexpr Uint32 kSdlFrameWaitMs = 150;
bool sdl_window_frame(SDL_Window* window, int* top, int* left, int* bottom, int* right);

// w x h shrunk to fit avail_w x avail_h (sdl_fit_size and the launcher's rule).
using SdlFitFn = void (*)(int w, int h, int avail_w, int avail_h, int* out_w, int* out_h);
// Shrinks a shown window that does not fit the usable area of its display,
// its frame included (waiting for the frame to be known), to the size `fit`
// gives, and centres it there, frame and all. A framed window of a size
// that fits is centred likewise; an unframed one is left as it is.
void sdl_fit_window(SDL_Window* window, SdlFitFn fit = sdl_fit_size);

// An SDL message box is as wide as its longest line (it wraps nothing): the
// columns that fit a screen usable_w pixels wide, at about kSdlBoxCharPx a
// character and a margin, and at most kSdlBoxColumns (long lines read badly).
inline constexpr int kSdlBoxCharPx = 10;
inline constexpr int kSdlBoxMarginPx = 80;
inline constexpr int kSdlBoxColumns = 100;
inline constexpr int kSdlBoxMinColumns = 20;
inline constexpr int kSdlBoxFallbackWidth = 1024;  // when the display does not tell
int sdl_box_columns(int usable_w);
// text with each line longer than columns broken at spaces into lines of at
// most columns characters (a word longer than that is cut, between two
// characters); the line breaks it has are kept. Characters are UTF-8's.
std::string sdl_wrap_text(const char* text, int columns);
// A box grows a line of text at a time; around the text lie its margins and
// the row of its button, and a window manager adds a title bar and borders.
// As SDL's X11 box draws it with the X server's own font.
inline constexpr int kSdlBoxLinePx = 23;
inline constexpr int kSdlBoxChromePx = 130;
inline constexpr int kSdlBoxFramePx = 40;
inline constexpr int kSdlBoxMinRows = 3;
inline constexpr int kSdlBoxFallbackHeight = 768;  // when the display does not tell
// The lines of text that a box on a screen usable_h pixels tall holds.
int sdl_box_rows(int usable_h);
// lines with each line that comes again later left out, so that every
// line stands once, at its last place (the last line stays the last);
// blank lines all stay.
void sdl_lines_once(std::vector<std::string>* lines);
// The text of a box on a screen of usable_w x usable_h: sdl_box_layout for
// its columns and rows.
std::string sdl_box_text(const char* text, int usable_w, int usable_h);
// text wrapped to `columns` and never taller than `rows`: a line that comes
// again is shown once, at its last place, a run of blank lines as one, and
// the blank lines at its start and end are dropped; when that is still too
// tall, a path longer than half a line is shown by its end ("..." and its
// last characters), and then the earlier lines are cut to what fits, the
// last ones kept (the message and what follows it), after a line that
// counts those left out. The last line is always shown, and last, by its
// end when it alone is too tall.
std::string sdl_box_layout(const char* text, int columns, int rows);
// path as sdl_box_layout shows a path in a text too tall for `columns` x
// its rows: by its end ("..." and its last characters) where it is longer
// than half the columns (at least 8); else whole.
std::string sdl_path_shortened(std::string_view path, int columns);
// The terminal's tags, which a line on stderr begins with.
inline constexpr const char* kSdlTerminalTags[] = {"qx: ", "audio: "};
// text as a player reads it in a box or a notice: each line without the
// terminal's tag it begins with, and then with its first letter capital
// (unless its first word is a name with a colon: "stg1: ..."); the line end
// after the last line is dropped. Other lines stay as they are.
std::string sdl_player_text(const char* text);
// The usable bounds of the display of window (the first display without
// one; kSdlBoxFallbackWidth x kSdlBoxFallbackHeight where the video
// subsystem does not run or none tells), which a box's text is laid out for.
void sdl_box_usable_size(SDL_Window* window, int* usable_w, int* usable_h);
// Shows text in a message box over window (may be null) with the buttons
// given, laid out by sdl_box_text for a screen of usable_w x usable_h;
// *pressed gets the id of the button pressed as soon as SDL has it (it is
// left as it was where the box could not be shown); whether the box was
// shown. While the box is up, SIGTERM, SIGINT and SIGHUP end the program,
// and the process that SDL forks to draw the box ends with it.
bool sdl_show_box_laid_out(Uint32 flags, const char* title, const char* text, SDL_Window* window, int usable_w,
                           int usable_h, const SDL_MessageBoxButtonData* buttons, int count, int* pressed);
// Shows text in a message box with an OK button (Return and Escape press
// it), laid out for the usable bounds of the display of window
// (sdl_box_usable_size, sdl_show_box_laid_out), starting the video
// subsystem for the box where it does not run. Where no box can be shown
// (no display, the box's process lost its server), a line on stderr says
// so, naming the display, written past stdio (from any thread): the
// message itself is the caller's to have told there.
void sdl_show_box(Uint32 flags, const char* title, const char* text, SDL_Window* window);
