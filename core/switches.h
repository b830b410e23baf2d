// The environment switches that turn a shortcut or a check off for a run:
// each is on unless its variable is "0" (QX_IDLE_POLL=0, say), so that runs
// can be compared with it on and off.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool switch_on(const char* name) {
    const char* v = std::getenv(name);
    return !(v && std::strcmp(v, "0") == 0);
}
