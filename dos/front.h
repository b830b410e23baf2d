// The front program QVX.EXE, played natively: it keeps the sound device in
// the state file "qvx.ref" of the game folder and turns its route letter
// into the next program and its arguments.
#pragma once

#include <cstdint>

inline constexpr int kStateRecordBytes = 24;

// One pass over g_req (args: own name, device letter, option letter, route
// letter). -1 when g_req now holds the next program; otherwise the run ends
// with the result (0).
int qx_front_pass();
