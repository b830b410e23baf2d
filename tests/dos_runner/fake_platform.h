// What the stand-in host platform saw.
#pragma once

#include <cstdint>
#include <vector>

#include "core/dispatch.h"

namespace qxtest {

struct FakePlatform {
    int installs = 0;
    std::vector<int32_t> fades;
    int pause_toggles = 0;
    PollFn poll = nullptr;  // what platform_install makes the poll
};
extern FakePlatform g_fake_platform;

}  // namespace qxtest
