// Shared pieces of the DOS tests: a temporary game folder, a machine with a
// heap and the C runtime set up, and calls of shims the Microsoft C way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

inline constexpr uint16_t kHeapFirst = 0x3000;  // above the test DS, below the stack
inline constexpr uint16_t kHeapEnd = 0x9000;
inline constexpr uint16_t kShimSeg = 0x0100;  // load-relative address the shims are called at

class DosTest : public MachineTest {
protected:
    TempDir game;

    void SetUp() override;
    void TearDown() override;

    // Calls a shim that removes only its return address; checks that.
    void call_shim(Routine fn, std::initializer_list<uint16_t> args = {});
    // A NUL-terminated string at seg:off, and back.
    void put_str(uint16_t seg, uint16_t off, const std::string& s);
    std::string get_str(uint16_t seg, uint16_t off) const;
    uint32_t dxax() const { return (uint32_t{r.DX} << 16) | r.AX; }
};

}  // namespace qxtest
