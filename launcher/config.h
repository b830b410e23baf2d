// The launcher's settings record and the ini file that keeps it between runs.
#pragma once

#include <cstdint>

struct LauncherConfig {
    char game_dir[512];  // NUL-terminated, at most 511 characters
    char exe_path[512];
    int32_t scale;
    int32_t aspect_4_3;
    int32_t fullscreen;
    int32_t sfx_mode;
    int32_t autofire;
    int32_t infinite_shields;
    int32_t language;
    int32_t music_type;
    int32_t volume_master;
    int32_t volume_music;
    int32_t volume_sfx;
    int32_t volume_voice;
    int32_t music_device;
    int32_t voice;
    int32_t skip_intro;
    int32_t stage_fade;
};
static_assert(sizeof(LauncherConfig) == 1088, "LauncherConfig is a 1088-byte record");

// The ini file name and the name of its fallback folder under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config). Pointers, not
// copies: "zelkor.ini" and "Zelkor" until launcher_config_use names others.
extern const char* g_ini;
extern const char* g_app;

// Names the ini file and its fallback folder; both texts must outlive the process.
void launcher_config_use(const char* ini_name, const char* app_folder);

// Zeroes the record and stores the defaults.
void launcher_config_defaults(LauncherConfig* cfg);

// Defaults, then the file's "key = value" lines over them. 0 when the file was
// read, -1 when none could be opened (the defaults stand). Only a regular
// file of at most 16 KiB is read: anything else (a FIFO, a device, a folder,
// a larger file) and a file that cannot be opened or read (permission
// denied, a link that loops) is named in one line on stderr, the defaults
// stand and the saves of the run leave that file as it is. A file that is
// not there is the first run's case and says nothing.
// Lines may be of any length within it. Numbers are clamped to their field's range; a text longer than its
// field or holding a line break is refused (the field keeps its value); each
// such line is reported on stderr. A text in double quotes is taken without
// them, so that blanks at its ends are kept.
int launcher_config_load(LauncherConfig* cfg);

// The ini file's path: g_ini in the working folder when a file of that name
// is already there (a portable set-up; also a link there that cannot be
// followed), else "<g_app>/<g_ini>" under the user's configuration folder;
// empty when there is none (no HOME). Creates nothing.
void get_config_path(char out[512]);

// Writes the 29-line file through a temporary file "<name>.<pid>.tmp" in the
// same folder that replaces the old file only when every write succeeded,
// creating the configuration folder first. What load refuses to read, what
// cannot be opened for reading, and a file that this run's load could not
// read (while it is there) are left as they are (-1). A linked file stays a
// link: the save writes where it leads, also a file not there yet, and
// leaves a link into a folder that is not there as it is (-1). A text with a blank
// or a quote at either end is written in double quotes. 0 on success (temporary files that
// killed saves left behind are then removed), -1 when nothing could be
// written (the old file is then unchanged); a text field holding a line break
// is refused with -1.
int launcher_config_save(const LauncherConfig* cfg);
