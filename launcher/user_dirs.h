// Where the launcher keeps its files on the user's machine: the XDG base
// folders (settings under $XDG_CONFIG_HOME, the imported game under
// $XDG_DATA_HOME), with the usual fall-backs below HOME.
#pragma once

#include <cstddef>

// Writes "<base>/<sub>" into out: base is the variable env when it holds an
// absolute path, else "$HOME/<home_rel>". Returns 0, or -1 (out untouched)
// when neither is set or the path does not fit in out_size - 1 characters.
int xdg_dir(const char* env, const char* home_rel, const char* sub, char* out, size_t out_size);

// Creates every missing level of path with mode 0755 (slashes after the first
// character end a level). Failures, existing folders among them, are ignored:
// the caller finds out when it uses the folder.
void make_dirs(const char* path);

// True when text holds a carriage return or a line feed.
bool has_line_break(const char* text);
