#include "launcher/program_check.h"

#include "launcher/unpack.h"

std::string program_check(const char* shown, const uint8_t* file, size_t size, const ProgramFile& row) {
    const std::string name = shown;
    const std::string role = row.role;
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') return name + " is not a DOS program";
    if (!program_flaw(file, size, *row.marks)) return {};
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
    // What no program holds by chance means the rest was changed or cut
    // off: two of the program's texts in their places, one longer than two
    // bytes (any program may hold a byte and a zero where a one-letter name
    // lies), or a relocation of each of its segment words.
    const MarksHeld held = program_marks_held(file, size, *row.marks);
    const int words = static_cast<int>(row.marks->far_words.size());
    if (held.texts > 1 || held.long_texts > 0 || (words > 0 && held.relocations == words)) {
        return name + " is a damaged copy of the game's " + role + " program";
    }
    return name + " is not the game's " + role +
           " program: a program of another kind, or one packed by a packer the import does not know";
}
