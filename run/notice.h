// The notices of the run and of its saves as the game's window shows them:
// a panel over the game's picture, below a stage's status row, in the
// launcher's font.
#pragma once

#include <cstdint>

// The panel of a notice (the host's HostNoticeDraw): text laid out as a
// message box lays it out (sdl_box_layout), kNoticeColumns wide and at most
// kNoticeLines tall, light on a dark ground that lets the game show through
// a little, in a frame of the warning colour. Gives its rows.
inline constexpr int kNoticeColumns = 37;
inline constexpr int kNoticeLines = 7;
int qx_draw_notice(const char* text, uint32_t* pixels);
