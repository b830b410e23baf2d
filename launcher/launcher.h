// What start-up uses of the launcher: the settings record and its ini file
// (config.h), the launcher window and its snapshot.
#pragma once

#include "host/capture.h"
#include "launcher/config.h"

// Runs the launcher window over the caller's settings, changing them in
// place and saving each change. session_game (a folder given on the command
// line, or null) is shown and played in place of game_dir but never saved
// into the ini file; a folder imported in the launcher replaces it. On launch
// cfg->game_dir is the folder to play. 1: launch the game (settings saved);
// 0: the user quit; -1: the window could not be opened (SDL's reason on
// stderr).
int qx_launcher_run(LauncherConfig* cfg, const char* session_game = nullptr);

// Renders the launcher's first frame without a window and writes it to path
// as a 640x480 binary PPM. 0, or -1 when the file could not be opened (as
// output_open opens it: a regular file only) or written whole (what was
// written of it is removed), with the reason in *why.
int qx_launcher_snapshot(const char* path, const LauncherConfig* cfg, OutputFailure* why);
