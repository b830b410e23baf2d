// The signals that ask a program to end (a kill's default, Ctrl+C, the
// terminal it was started from closed), which the tests send one by one.
#pragma once

#include <signal.h>

namespace qxtest {

struct EndSignal {
    int sig;
    const char* name;
};
inline constexpr EndSignal kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

}  // namespace qxtest
