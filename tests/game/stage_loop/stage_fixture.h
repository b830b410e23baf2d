// A machine for the stage routines: one stage program's registration table
// and C runtime bound (spies registered before them take their addresses), a
// temporary game folder for the runtime's files, and the exit and exec hooks
// as recording sinks that end the run of a routine as the runner would.
//
// The data group's segment words are all set to a poison paragraph first;
// a test then points the words of the copy under test at the world, so an
// access through a wrong word lands in the poison paragraph.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/routine.h"
#include "game/program_control/program_control.h"
#include "game/stage_loop/instances.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace stgtest {

inline constexpr uint16_t kPoison = 0x7000;  // absolute paragraph of wrong segment words

struct Outcome {
    bool returned = false;
    bool exited = false;
    int status = -1;
};

class StageLoopTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;

    void SetUp() override;
    void TearDown() override;

    // Registers the program's rows and binds its C runtime; DS and ES := its
    // data group; the segment words DS:0A00h-0DFFh := the poison paragraph.
    void load_program(const std::string& program);
    uint16_t dgroup() const { return dgroup_; }
    // The world segment of the program (absolute).
    uint16_t world() const { return world_; }
    // Points a far variable's segment word at the world.
    void via_world(const FarPlace& v) {
        if (v.via == FarPlace::kSegWord) poke16(r.DS, v.seg, world_);
    }
    uint16_t seg_of(const FarPlace& v) const { return v.segment(&r); }

    Outcome run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

    void put_ds_str(uint16_t off, const std::string& s);

    // The calls that the spies saw, each as "seg:off@ret" in order, and the
    // calls of one address.
    std::vector<std::string> trail() const;
    std::vector<qxtest::SpyCall> calls_to(FarAddr c) const;
    void spy(FarAddr c, std::function<void(CpuRegs*)> action = {}) { spies.at(c.seg, c.off, std::move(action)); }

private:
    uint16_t dgroup_ = 0;
    uint16_t world_ = 0;
};

std::string hex_call(FarAddr c, uint16_t ret);

}  // namespace stgtest
