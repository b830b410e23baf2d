// The emulated machine as tests see it: a fixture that resets memory, the
// far-call table and the histories, places data, pushes far-call arguments
// the Microsoft C way and calls routines through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/isr.h"
#include "core/memory.h"
#include "core/routine.h"

// A routine of a made-up test program, which has no registration row: the
// declaration that a row would give, then the definition. Only tests may
// define routines without rows. At namespace scope outside any anonymous
// namespace.
#define QX_TEST_ROUTINE(prog, seg, off)             \
    namespace qx_rows {                             \
    void QX_ROUTINE_NAME(prog, seg, off)(CpuRegs*); \
    }                                               \
    QX_ROUTINE(prog, seg, off)

namespace qxtest {

inline constexpr uint16_t kLoadSeg = 0x0800;
inline constexpr uint16_t kDataSeg = 0x2000;    // absolute DS/ES of a test program
inline constexpr uint16_t kStackSeg = 0x9000;   // absolute SS
inline constexpr uint16_t kStackTop = 0xFF00;   // SP at the start of a test
inline constexpr uint16_t kCallerSeg = 0x0777;  // load-relative segment of "the caller"
inline constexpr uint16_t kReturnOff = 0x4321;  // return offset pushed by call()

// Resets every piece of core state that a test could have changed.
void reset_machine(CpuRegs& r);
// Clears the recent-call ring (it is never reset by the system itself).
void reset_recent();

// Escapes a literal text for a death-test regular expression.
std::string re_escape(const std::string& text);

class MachineTest : public ::testing::Test {
protected:
    CpuRegs r{};

    void SetUp() override { reset_machine(r); }

    // Memory at absolute segment:offset through the access rule.
    void poke8(uint16_t seg, uint16_t off, uint8_t v) { wr8(seg, off, v); }
    void poke16(uint16_t seg, uint16_t off, uint16_t v) { wr16(seg, off, v); }
    void poke_bytes(uint16_t seg, uint16_t off, const std::vector<uint8_t>& bytes);
    uint8_t peek8(uint16_t seg, uint16_t off) const { return rd8(seg, off); }
    uint16_t peek16(uint16_t seg, uint16_t off) const { return rd16(seg, off); }
    std::vector<uint8_t> peek_bytes(uint16_t seg, uint16_t off, size_t n) const;

    // Pushes far-call arguments: the first argument ends lowest on the stack,
    // so words are pushed last to first. A far pointer is two words:
    // {offset, segment}.
    void push_args(std::initializer_list<uint16_t> words);
    // Calls the routine at load-relative seg:off (the table's entry, else fn)
    // from kCallerSeg:kReturnOff, then removes the pushed arguments as the
    // caller would. Checks that the callee removed exactly its return address.
    void call(uint16_t rel_seg, uint16_t off, Routine fn = nullptr);

private:
    uint16_t arg_bytes_ = 0;
};

// Spy routines: registered at chosen addresses, they record each call
// (address, return offset, caller segment, SP, CS, the argument words) in
// one shared log, run an optional action and return as a far routine
// (RETF), a near routine (RET) or an interrupt handler (IRET).
enum class SpyReturn { Far, Near, Iret };

struct SpyCall {
    int spy;  // index of the spy in registration order
    uint16_t seg, off;
    uint16_t ret_off, caller_cs;
    uint16_t sp, cs;
    std::vector<uint16_t> args;  // the 8 words above the return address
    CpuRegs regs;                // the record at entry
};

class Spies {
public:
    Spies();
    ~Spies();
    Spies(const Spies&) = delete;
    Spies& operator=(const Spies&) = delete;

    // Registers a spy at load-relative seg:off and gives its routine. It
    // replaces a program's routine registered there before; an earlier spy
    // at the same address stays.
    Routine at(uint16_t seg, uint16_t off, std::function<void(CpuRegs*)> action = {}, SpyReturn ret = SpyReturn::Far,
               uint32_t flags = 0, const char* name = "spy");
    // A spy routine without registration (to pass as a routine argument).
    Routine routine(uint16_t seg, uint16_t off, std::function<void(CpuRegs*)> action = {},
                    SpyReturn ret = SpyReturn::Far);

    std::vector<SpyCall> calls;

    static constexpr int kMaxSpies = 48;
    void run(int index, CpuRegs* r);

private:
    struct Slot {
        uint16_t seg, off;
        std::function<void(CpuRegs*)> action;
        SpyReturn ret;
    };
    std::vector<Slot> slots_;
};

// A host poll for tests: counts its calls, records the loop identifiers and
// runs actions at chosen call numbers (1 = the first poll).
class ScriptedPoll {
public:
    ScriptedPoll();
    ~ScriptedPoll();
    ScriptedPoll(const ScriptedPoll&) = delete;
    ScriptedPoll& operator=(const ScriptedPoll&) = delete;

    void at(uint32_t call_number, std::function<void(CpuRegs*, uint32_t)> action);
    uint32_t count = 0;
    std::vector<uint32_t> loop_ids;

    void fire(CpuRegs* r, uint32_t loop_id);

private:
    std::vector<std::pair<uint32_t, std::function<void(CpuRegs*, uint32_t)>>> actions_;
};

}  // namespace qxtest
