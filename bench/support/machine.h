// The emulated machine of a benchmark program that runs one DOS program's
// routines: made once, the program's rows bound at kLoadSeg, and the calls
// into them as the program makes them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/cpu.h"
#include "core/field.h"
#include "core/memory.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "run/runner.h"

namespace qxbench {

inline constexpr uint16_t kLoadSeg = 0x0800;   // where the program is loaded
inline constexpr uint16_t kStackSeg = 0x9000;  // the calls' stack (SP FF00h)

// What of the program's C runtime is bound: nothing, its entries' shims
// only, or the shims and the runtime's start (crt_bind, as loading the
// program does; its FILE records need the DOS heap).
enum class Runtime : uint8_t { Unbound, Shims, Bound };

// Empties the emulated machine and registers `program`'s rows at kLoadSeg,
// and its C runtime as `runtime` says. Only the first call does this and
// gives true: a benchmark's setup() returns when it gives false, so that the
// machine is made once for all of a program's benchmarks.
inline bool fresh_machine(const char* program, Runtime runtime = Runtime::Unbound) {
    static bool done = false;
    if (done) return false;
    done = true;
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    program_rows(program)->register_fn();
    const ProgramModule* m = qx_module_find(program);
    if (runtime == Runtime::Shims) {
        for (const CrtBinding* row = m->crt; row->name; ++row) {
            far_register(m->crt_seg, row->off, crt_shim_lookup(row->name), row->name);
        }
    } else if (runtime == Runtime::Bound) {
        crt_bind(program, m->crt_seg, m->crt);
    }
    return true;
}

// The data group of `program` as loaded at kLoadSeg.
inline uint16_t dgroup(const char* program) {
    return static_cast<uint16_t>(kLoadSeg + qx_module_find(program)->dgroup);
}

// Registers for calls on the stack at kStackSeg:FF00, everything else zero.
inline CpuRegs stack_regs() {
    CpuRegs r{};
    r.SS = kStackSeg;
    r.SP = 0xFF00;
    return r;
}

}  // namespace qxbench
