// A machine for the story routines: the intro's or the ending's registration
// table and C runtime bound (spies registered before them take their
// addresses), a temporary game folder, and the exit and exec hooks as
// recording sinks that end a run as the runner would.
//
// The data group's segment words are set to a poison paragraph first; a test
// points the words of the copy under test at the program's far data block,
// so an access through a wrong word lands in the poison paragraph.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/routine.h"
#include "game/program_control/program_control.h"
#include "game/story/instances.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace storytest {

inline constexpr uint16_t kPoison = 0x7000;  // absolute paragraph of wrong segment words

struct Outcome {
    bool returned = false;
    bool exited = false;
    int status = -1;
};

class StoryTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;

    void SetUp() override;
    void TearDown() override;

    // Registers the program's rows and binds its C runtime; DS and ES := its
    // data group; the segment words DS:1200h-17FFh := the poison paragraph.
    void load_program(const std::string& program);
    uint16_t far_block() const { return far_; }
    void via_far(const FarPlace& v) {
        if (v.via == FarPlace::kSegWord) poke16(r.DS, v.seg, far_);
    }
    // A C string at DS:off.
    void put_ds(uint16_t off, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) {
            poke8(r.DS, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    // The width and height of picture n of the far block's picture table at
    // `table` (11-byte entries).
    void picture_size(uint16_t table, uint16_t n, uint16_t w, uint16_t h) {
        poke16(far_, static_cast<uint16_t>(table + 11 * n), w);
        poke16(far_, static_cast<uint16_t>(table + 11 * n + 2), h);
    }

    Outcome run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

    // From now until TearDown, every poll of the routine under test is one
    // timer tick of the test's own (tick).
    void tick_every_poll();
    virtual void tick(CpuRegs*) {}

    // The calls that the spies saw, each as "seg:off@ret" in order.
    std::vector<std::string> trail() const;
    std::vector<qxtest::SpyCall> calls_to(FarAddr c) const;
    void spy(FarAddr c, std::function<void(CpuRegs*)> action = {}) { spies.at(c.seg, c.off, std::move(action)); }

private:
    uint16_t far_ = 0;
};

std::string hex_call(FarAddr c, uint16_t ret);

}  // namespace storytest
