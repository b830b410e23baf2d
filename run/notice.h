// The notices of the run and of its saves as the game's window shows them:
// a panel over the game's picture, below a stage's status row, in the
// launcher's font.
#pragma once

#include <cstdint>
#include <string>

// The panel of a notice (the host's HostNoticeDraw): text laid out as a
// message box lays it out (sdl_box_layout), kNoticeColumns wide and at most
// kNoticeLines tall, light on a dark ground that lets the game show through
// a little, in a frame of the warning colour. Gives its rows.
inline constexpr int kNoticeColumns = 37;
inline constexpr int kNoticeLines = 7;
int qx_draw_notice(const char* text, uint32_t* pixels);

// text, which names path (its last place), as a notice is to be told: as
// it is where it fits a notice whole, else with the path shown as a box
// shows a path in a text too tall for it (sdl_path_shortened), so that the
// notice keeps what comes before the path. A path with spaces is one of
// them too.
std::string qx_notice_with_path(const std::string& text, const std::string& path);
