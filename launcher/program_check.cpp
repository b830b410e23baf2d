#include "launcher/program_check.h"

#include <algorithm>

#include "game/bank_loader/bank_loader.h"
#include "game/palette/palette.h"
#include "game/resources/resources.h"
#include "game/stage_loop/stage_loop.h"
#include "launcher/unpack.h"

std::string program_check(const char* shown, const uint8_t* file, size_t size, const ProgramFile& row) {
    const std::string name = shown;
    const std::string role = row.role;
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') return name + " is not a DOS program";
    const std::string damaged = name + " is a damaged copy of the game's " + role + " program";
    if (!program_flaw(file, size, *row.marks)) {
        // DOS starts no program that asks for more memory than it has, and
        // the game's programs allocate their work block first of all.
        if (!program_memory_fits(file, res_work_paras(row.program))) {
            return damaged + ": it asks for more memory than DOS can give it";
        }
        return {};
    }
    if (const PackerMarks marks = packer_marks(file, size); marks.kind != PackerMarks::None) {
        char packer[64];
        packer_text(marks, packer, sizeof packer);
        return name + " is packed with " + packer;
    }
    for (const ProgramFile* other = g_progs; other->program; ++other) {
        if (other->marks != row.marks && !program_flaw(file, size, *other->marks)) {
            return name + " is the game's " + other->role + " program (" + other->file + "), not its " + role +
                   " program";
        }
    }
    // What no other program holds by chance means the rest was changed or
    // cut off: one of the game's own texts in its place, byte for byte, or a
    // relocation of each of its segment words. A name's shape alone is no
    // sign: any program may hold two letters and a zero where a name lies.
    const MarksHeld held = program_marks_held(file, size, *row.marks);
    const int words = static_cast<int>(row.marks->far_words.size());
    if (held.game_texts > 0 || (words > 0 && held.relocations == words)) return damaged;
    return name + " is not the game's " + role +
           " program: a program of another kind, or one packed by a packer the import does not know";
}

uint32_t program_reads_first(const ProgramFile& row, uint16_t mode) {
    return std::max({res_reads_first(row.program, mode), pal_reads_first(row.program, mode),
                     bank_reads_first(row.program, mode), stg::stg_reads_first(row.program, mode)});
}
