// Which DOS file holds which of the nine game programs.
#pragma once

struct ProgramFile {
    const char* program;  // "menu", "prolog", ..., "stg5"
    const char* file;     // its DOS file in the game folder, e.g. "QVX2.DAT"
};

// The nine programs, ended by a row of two null pointers.
extern const ProgramFile g_progs[10];
