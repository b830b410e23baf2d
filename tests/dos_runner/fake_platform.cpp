// Stand-ins for the host platform entries that the runner and the hooks
// call, until the host platform is part of the library.
#include "tests/dos_runner/fake_platform.h"

#include "core/dispatch.h"

namespace qxtest {
FakePlatform g_fake_platform;
}

void platform_install() {
    ++qxtest::g_fake_platform.installs;
    rt_poll_fn = qxtest::g_fake_platform.poll;
}
void platform_fade_out(int32_t ms) { qxtest::g_fake_platform.fades.push_back(ms); }
void platform_toggle_pause() { ++qxtest::g_fake_platform.pause_toggles; }
