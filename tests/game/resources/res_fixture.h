// A machine with one program's routines and its C runtime bound to the real
// shims over a temporary game folder, a DOS heap, a log of every far call
// (callee, return offset, argument words) and an exit that comes back to the
// test with its status.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace restest {

inline constexpr uint16_t kHeapFirst = 0x6000;
inline constexpr uint16_t kHeapEnd = 0x9000;
// Segments the data-group words of a test point at, 12 KB apart.
inline constexpr uint16_t var_seg(int k) { return static_cast<uint16_t>(0x4000 + 0x300 * k); }

struct Call {
    uint16_t seg, off;           // load-relative callee
    uint16_t ret;                // return offset the caller pushed
    std::vector<uint16_t> args;  // the 8 words above the return address
    uint16_t si = 0;             // the caller's SI
    uint16_t frame_word = 0;     // the word at SS:BP-2 of the caller's frame
};

// A byte string from a list of bytes or from text.
std::string bytes(std::initializer_list<uint8_t> list);

class ResTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    std::vector<Call> calls;  // every far call since the last call of run()/exit_of()

    void SetUp() override;
    void TearDown() override;

    // Registers the program's routines and binds its C runtime.
    void use_program(const std::string& name);
    uint16_t crt_seg() const { return crt_seg_; }

    // The program's data group at load segment + rel, as DS and ES.
    void set_dgroup(uint16_t rel);
    void put_str(uint16_t seg, uint16_t off, const std::string& s);
    void fill(uint16_t seg, uint16_t off, uint32_t n, uint8_t v);

    // Calls the routine at seg:off with the arguments given (first lowest)
    // through the dispatcher; the call log starts afresh.
    void run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});
    // The same for a call that must end the program: its exit status, or -1
    // when the routine returned.
    int exit_of(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

    // The calls to one callee (load-relative), in order.
    std::vector<Call> calls_to(uint16_t seg, uint16_t off) const;
    // (callee offset in the C runtime segment or the callee segment, return offset) pairs.
    std::vector<std::pair<uint32_t, uint16_t>> trace() const;

private:
    uint16_t crt_seg_ = 0;
};

}  // namespace restest
