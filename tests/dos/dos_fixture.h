// Shared pieces of the DOS tests: a temporary game folder, a machine with a
// heap and the C runtime set up, and calls of shims the Microsoft C way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace qxtest {

// A folder under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& rel) const { return path_ + "/" + rel; }
    void write(const std::string& rel, const std::string& bytes) const;
    void mkdir(const std::string& rel) const;
    // The whole file, or "<missing>".
    std::string read(const std::string& rel) const;
    // The names in the folder (not recursive), sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

inline constexpr uint16_t kHeapFirst = 0x3000;  // above the test DS, below the stack
inline constexpr uint16_t kHeapEnd = 0x9000;
inline constexpr uint16_t kShimSeg = 0x0100;     // load-relative address the shims are called at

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
