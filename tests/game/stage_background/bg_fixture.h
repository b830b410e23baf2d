// A machine for the backgrounds: the VGA in the game's unchained mode, one
// program's registration table and C runtime bound, its data group poisoned
// (every word holds a paragraph full of junk) except the words that the
// routine under test reads, the draw page record of its blitter module
// drawing into A400h, and the two off-screen pictures filled so that the four
// plane bytes of every byte column tell which picture, row and column they
// came from. Every far call is logged with its arguments; every port access
// is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/field.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace bgtest {

inline constexpr uint16_t kPic0 = 0xA800;
inline constexpr uint16_t kPic1 = 0xAC00;
inline constexpr uint16_t kDrawSeg = 0xA400;
inline constexpr uint16_t kPoison = 0x7000;

// The four plane bytes of byte column `col` of row `row` of picture 0 or 1.
struct Quad {
    uint8_t b[4];
    bool operator==(const Quad&) const = default;
};
Quad picture_quad(int pic, int row, int col);
inline constexpr Quad kBlack{{0, 0, 0, 0}};
inline constexpr Quad kUntouched{{0xEE, 0xEE, 0xEE, 0xEE}};  // the page before a call

// One logged far call: target, return offset and the first eight argument
// words.
struct Call {
    uint16_t seg, off, ret;
    std::vector<uint16_t> args;
};

// The sine table the game's data would hold: entry k = round(10000 sin k).
int16_t sine_entry(int k);

class BgTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;

    void SetUp() override;
    void TearDown() override;

    // Loads the program's rows and runtime; DS := its data group, every word
    // of which := the poison paragraph; the draw page record set up.
    void load(const std::string& program);
    uint16_t dgroup() const { return dgroup_; }
    uint16_t world() const { return world_; }
    // Points the data-group word at the data group itself or at the world.
    void word_to_dgroup(uint16_t word) { poke16(dgroup_, word, dgroup_); }
    void word_to_world(uint16_t word) { poke16(dgroup_, word, world_); }
    // The 91 entries of the sine table at DS:off.
    void put_sine_table(uint16_t off);

    // Runs the routine at seg:off with no arguments; `calls` then holds the
    // calls it made.
    void run(uint16_t seg, uint16_t off) {
        calls.clear();
        call(seg, off);
        if (!calls.empty()) calls.erase(calls.begin());  // the test's own call
    }

    // The page's byte column `col` of row `row` as its four planes hold it.
    static Quad page_quad(int row, int col);
    // Compares every byte of the page with want(row, col); reports the first
    // few differences by what they show.
    template <class F>
    ::testing::AssertionResult page_is(F want) const {
        return compare_page([&](int row, int col) { return want(row, col); });
    }
    // The off-screen pictures still hold what they were filled with.
    ::testing::AssertionResult pictures_intact() const;

    // The logged calls of one target, and all of them.
    std::vector<Call> calls_to(uint16_t seg, uint16_t off) const;
    std::vector<Call> calls;

    std::vector<qxtest::PortAccess> ports() const {
        return port_log_ ? port_log_->all : std::vector<qxtest::PortAccess>{};
    }

private:
    ::testing::AssertionResult compare_page(const std::function<Quad(int, int)>& want) const;
    static void log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char* name);
    static inline BgTest* active_ = nullptr;
    std::optional<qxtest::PortLog> port_log_;
    uint16_t dgroup_ = 0, world_ = 0;
};

}  // namespace bgtest
