// The game's programs as the tests name them: each program's module (its
// data group, C runtime and rows) by name, a program's rows and runtime bound, the five stage programs, and the
// paragraph of each stage's world (the data segment its stage modules share).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/program_files.h"

namespace qxtest {

inline const char* const kStagePrograms[] = {"stg1", "stg2", "stg3", "stg4", "stg5"};

// The module of a program; a test failure (and the first module) when the
// name is unknown.
inline const ProgramModule& program_module(const char* program) {
    for (const ProgramModule* m = g_qx_modules; m->name; ++m) {
        if (std::strcmp(m->name, program) == 0) return *m;
    }
    ADD_FAILURE() << "no program " << program;
    return g_qx_modules[0];
}

// Registers a program's rows and binds its C runtime, as loading the program
// does; a test failure when either is missing. Returns the program's module.
inline const ProgramModule& bind_program(const char* program) {
    const ProgramModule& m = program_module(program);
    const ProgramRows* rows = program_rows(program);
    if (rows == nullptr) {
        ADD_FAILURE() << "no rows of " << program;
        return m;
    }
    rows->register_fn();
    EXPECT_EQ(crt_bind(m.name, m.crt_seg, m.crt), 0) << program;
    return m;
}

// The world of a stage program (load-relative paragraph).
inline uint16_t stage_world_para(const std::string& program) {
    if (program == "stg1") return 0x15B9;
    if (program == "stg2") return 0x16C3;
    if (program == "stg3") return 0x15F4;
    if (program == "stg4") return 0x15C0;
    return 0x13F3;
}

}  // namespace qxtest
