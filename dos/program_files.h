// Which DOS file holds which of the nine game programs, and where each
// program keeps its runtime, data group, stack and main.
#pragma once

#include <cstdint>

#include "dos/crt_binding.h"

struct ProgramFile {
    const char* program;  // "menu", "prolog", ..., "stg5"
    const char* file;     // its DOS file in the game folder, e.g. "QVX2.DAT"
};

// The nine programs, ended by a row of two null pointers.
extern const ProgramFile g_progs[10];

// The files the game itself saves into its folder, as DOS names (the folder
// may hold them in any case): the state record and the score table.
inline constexpr const char* kGameSavedFiles[] = {"QVX.REF", "QVX.SCO"};

// One program's layout. Segments and main's address are image-relative;
// the stack, BSS bounds and offsets are DGROUP offsets.
struct ProgramModule {
    const char* name;
    uint16_t crt_seg;     // the C runtime's code segment
    uint16_t dgroup;      // the data group
    uint16_t stack_para;  // paragraph of dgroup:stack_base rounded up (not used)
    uint16_t stack_size;
    uint16_t stack_base;  // low end of the stack
    uint16_t bss_start;   // zeroed before main: [bss_start, bss_end)
    uint16_t bss_end;
    uint16_t main_seg;
    uint16_t main_off;
    const CrtBinding* crt;  // the program's runtime table
};
static_assert(sizeof(ProgramModule) == 40);

// The nine programs, ended by an all-zero row.
extern const ProgramModule g_qx_modules[10];
