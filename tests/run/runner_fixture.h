// Synthetic DOS programs for the runner's tests: module rows, registration
// rows and MZ images in a temporary game folder (which also holds a SEL.PAT
// and a font that the stage-name patch takes), run through the runner's real
// loop with the test's tables in place of the game's, on a headless host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/programs.h"
#include "dos/program_files.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

// The layout every synthetic program gets unless a test changes it
// (image-relative segments, DGROUP offsets).
inline constexpr uint16_t kCrtSeg = 0x0010;
inline constexpr uint16_t kExitOff = 0x0000;   // exit in the runtime table
inline constexpr uint16_t kExeclOff = 0x0010;  // execl
inline constexpr uint16_t kDgroup = 0x0040;
inline constexpr uint16_t kStackBase = 0x0100;
inline constexpr uint16_t kStackSize = 0x0200;
inline constexpr uint16_t kBssStart = 0x0020;
inline constexpr uint16_t kBssEnd = 0x0040;
inline constexpr uint16_t kMainSeg = 0x0001;
inline constexpr uint16_t kMainOff = 0x0000;
inline constexpr uint16_t kScratchOff = 0x0400;  // DGROUP room for test strings
inline constexpr uint32_t kImageBytes = 0x500;   // covers DGROUP up to its stack
inline constexpr uint8_t kImageFill = 0xAA;

// An MZ file around image: a two-paragraph header without relocations,
// asking for min_extra paragraphs above the image.
std::string mz_file(const std::vector<uint8_t>& image, uint16_t min_extra = 0x80);

// The bytes of a C string at seg:off of emulated memory.
std::string mem_str(uint16_t seg, uint16_t off);

// Inside a running synthetic program: the runtime's exit and execl, called
// as the program would (they do not come back).
void call_exit(CpuRegs* r, uint16_t status);
void call_execl(CpuRegs* r, std::initializer_list<const char*> path_and_args);

// kImageBytes of kImageFill.
std::vector<uint8_t> synthetic_image();

using Action = std::function<void(CpuRegs*)>;

class RunnerTest : public ::testing::Test {
protected:
    TempDir game;
    Spies spies;

    void SetUp() override;
    void TearDown() override;

    // A program named name (its image unpacked/NAME.EXE) whose main runs
    // action; the main spy is the program's first row.
    ProgramModule& add_program(const std::string& name, Action main_action = {},
                               std::vector<uint8_t> image = synthetic_image());
    // A further registration row of the program: a spy running action.
    Routine add_row(const std::string& name, uint16_t seg, uint16_t off, Action action = {});

    struct Outcome {
        bool exited;  // ended by the DOS exit hook
        int code;     // qx_run_program's result or the exit status
    };
    Outcome run(const char* path, std::initializer_list<const char*> args = {});
    // The game as main starts it: the front program with the device letter
    // (and "v" for voice).
    Outcome run_game(std::initializer_list<const char*> args);

    // Puts the synthetic programs in the runner's tables (run() does it).
    void refresh_tables() { refresh(); }

    // The spy calls of the main of program name.
    std::vector<SpyCall> main_calls(const std::string& name) const;

private:
    struct Program {
        std::string name;
        int main_spy;
        ProgramModule module;
        std::vector<RegRow> rows;
    };
    std::vector<Program> programs_;  // at most 8, never moved
    ProgramModule modules_[9] = {};
    ProgramRows rows_[8] = {};
    int spy_count_ = 0;

    static const ProgramRows* lookup(const char* name);
    template <int N>
    static void register_nth();
    void refresh();
    Outcome run_catching_exit(const char* path, std::initializer_list<const char*> args, bool front);
    static RunnerTest* active_;
};

// Whole runs of qx_main over the synthetic programs: a working folder and a
// home (HOME and XDG folders) of their own, no sound device, and the hooks
// that a run sets put back after it.
class MainTest : public RunnerTest {
protected:
    TempDir cwd, home;

    void SetUp() override;
    void TearDown() override;
    // qx_main with the arguments; its result, with stderr in err.
    int main_with(std::vector<std::string> args, std::string* err = nullptr);

private:
    char saved_cwd_[4096] = {};
};

}  // namespace qxtest
