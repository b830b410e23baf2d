// What a file that should hold one of the game's programs holds instead, in
// a player's words. The import, the launcher's ready test and the runner all
// judge a program by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/program_files.h"

// Empty when file (size bytes) holds the plain program of row, as DOS can
// start it; otherwise one sentence that names shown and says what the file
// is: no DOS program, a packed program, another of the game's programs
// (named), a damaged copy of row's program (where it holds what chance does
// not give: one of the game's own texts in its place, or the relocations of
// all its segment words; or where it holds the whole program but asks for
// more memory than DOS has, with the work block it allocates first of
// all), or, where none of these is known, a program of
// another kind or one packed by a packer the import does not know. Without a
// full stop: the caller adds what to do.
std::string program_check(const char* shown, const uint8_t* file, size_t size, const ProgramFile& row);

// What the game's program of row reads of the file it opens at the place of
// its data group (the mode string's offset) before anything it reads there
// can say how much there is: the font file whole, a directory at the end of
// a picture archive, graphics bank or pattern bank, a palette record, the
// spawn schedule. A shorter file cannot be what the program reads; 0 where
// the program reads nothing at a fixed place first.
uint32_t program_reads_first(const ProgramFile& row, uint16_t mode);
