#include "dos/dos_host.h"

#include <ctime>

DosHostLinks g_dos_host = {nullptr};

int64_t dos_clock_seconds() {
    if (g_dos_host.headless_clock_us) {
        return kHeadlessEpoch + static_cast<int64_t>(g_dos_host.headless_clock_us() / 1000000u);
    }
    return static_cast<int64_t>(std::time(nullptr));
}
