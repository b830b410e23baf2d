// The registration tables of the nine DOS programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/far_table.h"

struct RegRow {
    uint16_t seg;  // load-relative code segment
    uint16_t off;
    Routine routine;
    const char* name;  // "f_<program>_<SEG>_<OFF>"
    uint32_t flags;    // FAR_ISR for the interrupt handlers
};

// Registers rows in order through far_register_flags.
void register_rows(const RegRow* rows, size_t count);

void recomp_register_menu();
void recomp_register_prolog();
void recomp_register_sel();
void recomp_register_stg1();
void recomp_register_stg2();
void recomp_register_stg3();
void recomp_register_stg4();
void recomp_register_stg5();
void recomp_register_epilog();

// A program's rows, for inspection (tests, diagnostics).
struct ProgramRows {
    const char* program;
    const RegRow* rows;
    size_t count;
    void (*register_fn)();
};
const ProgramRows* program_rows(const char* program);  // nullptr when unknown
extern const ProgramRows kProgramRows[9];
