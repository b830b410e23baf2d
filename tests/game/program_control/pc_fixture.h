// A machine for the program-control routines: one program's registration
// table and C runtime bound (spies registered before them take their
// addresses), a temporary game folder for the runtime's files, the real DOS
// heap, and the exec and exit hooks as recording sinks that end the run of a
// routine as the runner would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/routine.h"
#include "game/program_control/instances.h"
#include "game/program_control/program_control.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace pctest {

inline constexpr uint16_t kHeapFirst = 0x4000;
inline constexpr uint16_t kHeapEnd = 0x8000;

// How a routine's run ended.
struct Outcome {
    bool returned = false;
    bool exited = false;
    int status = -1;
    bool execd = false;
    std::string path;
    std::vector<std::string> argv;
    int isr_depth = 0;  // interrupt nesting when the run ended
};

class PcTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;

    void SetUp() override;
    void TearDown() override;

    // Registers the program's rows and binds its C runtime; DS and ES := its
    // data group. Spies registered before keep their addresses.
    void load_program(const std::string& program);
    uint16_t dgroup() const { return dgroup_; }

    // Calls the routine at load-relative seg:off with the argument words.
    Outcome run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

    void put_str(uint16_t seg, uint16_t off, const std::string& s);
    std::string get_str(uint16_t seg, uint16_t off) const;
    void put_ds_str(uint16_t off, const std::string& s) { put_str(r.DS, off, s); }
    // A far variable's paragraph word of the data group := the paragraph.
    void set_seg_word(const FarPlace& v, uint16_t para);
    uint16_t seg_of(const FarPlace& v) const { return v.segment(&r); }

    // The calls that the spies saw, each as "seg:off@ret" in order, and the
    // calls of one spy address.
    std::vector<std::string> trail() const;
    std::vector<qxtest::SpyCall> calls_to(FarAddr c) const;
    // A spy at the callee's address; with an action, it runs at the call.
    void spy(FarAddr c, std::function<void(CpuRegs*)> action = {}) { spies.at(c.seg, c.off, std::move(action)); }

    std::string file(const std::string& name) const { return game.read(name); }

private:
    uint16_t dgroup_ = 0;
};

std::string hex_call(uint16_t seg, uint16_t off, uint16_t ret);
std::string bytes(std::initializer_list<int> v);

}  // namespace pctest
