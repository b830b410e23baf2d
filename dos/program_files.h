// Which DOS file holds which of the nine game programs, and where each
// program keeps its runtime, data group, stack and main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/few.h"
#include "dos/crt_binding.h"

// A text of the game's own at a place of a program's data group: the name
// of a file the program opens, as the program holds it.
struct GameText {
    uint16_t off;
    const char* text;
};

// The music file names of the four devices (PC speaker, AdLib, MT-32,
// SC-55), as every program that opens a music file holds them.
inline constexpr const char* kMusicFileNames[4] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};

// What the game's routines read at fixed places of a program's data group
// (offsets there): the mode strings of the files it opens, each with the
// file's name three bytes on; the music file's mode string and its name per
// device; and words that hold the load-relative paragraph of the program's
// far data (its stage world or far data block) and are relocated on load.
// The names whose text is the game's own are `texts` (the font's, the
// palette's, the select screen's pattern bank's, the SC-55 set-up file's);
// the music file names are kMusicFileNames, in order. `needs` are those
// of `opens` whose file the program cannot be played without (its font,
// palette, pictures, banks and schedule); it goes on without the others:
// the state record and the score table, which the game makes, the voice
// bank and the SC-55 set-up file. Each need says what its file is.
struct NeededAt {
    uint16_t mode;     // one of `opens`
    const char* what;  // what the file is to a player: "the font", "stage 2's graphics bank"
};
struct ProgramMarks {
    uint16_t dgroup;  // the data group's load-relative paragraph
    Few<uint16_t, 10> opens;
    Few<NeededAt, 6> needs;
    uint16_t music_mode;  // 0: the program opens no music file
    Few<uint16_t, 4> music_names;
    uint16_t far_para;
    Few<uint16_t, 16> far_words;
    Few<GameText, 3> texts;
};

struct ProgramFile {
    const char* program;  // "menu", "prolog", ..., "stg5"
    const char* file;     // its DOS file in the game folder, e.g. "QVX2.DAT"
    const char* role;     // what it is to a player: "menu", "intro", ..., "stage 5"
    const ProgramMarks* marks;
};

// The nine programs, ended by a row of null pointers.
extern const ProgramFile g_progs[10];

// A file of the game's folder that the game cannot be played without.
struct NeededFile {
    const char* name;  // as DOS names it
    const char* what;  // what it is to a player
};

// The files of the game's folder that both the import's source check and
// the launcher's ready test look for by these names, in this order, before
// the files that the programs name (program_needed_files): the front
// program, the nine programs and files that several of them open.
inline constexpr NeededFile kGameFiles[] = {
    {.name = "QVX.EXE", .what = "the game's main program"},
    {.name = "QVX2.DAT", .what = "the menu program"},
    {.name = "PROLOG.P1", .what = "the intro program"},
    {.name = "SEL.P2", .what = "the stage select program"},
    {.name = "EPILOG.P3", .what = "the ending program"},
    {.name = "QVX1.SPR", .what = "stage 1's program"},
    {.name = "QVX2.SPR", .what = "stage 2's program"},
    {.name = "QVX3.SPR", .what = "stage 3's program"},
    {.name = "QVX4.SPR", .what = "stage 4's program"},
    {.name = "QVX5.SPR", .what = "stage 5's program"},
    {.name = "QVX.DAT", .what = "the font"},
    {.name = "QVX.PAL", .what = "the palette"},
    {.name = "ST1.PAT", .what = "stage 1's pattern bank"},
    {.name = "ST5.PAT", .what = "stage 5's pattern bank"},
    {.name = "STAGE1.DAT", .what = "stage 1's spawn schedule"},
};

// Why the plain MZ file of size bytes does not hold what the routines read
// at the places of marks ("its data group lies past its image end", ...),
// or null when it does: a program packed by a packer the import does not
// know, another program under the game's name or a damaged one fails.
const char* program_flaw(const uint8_t* file, size_t size, const ProgramMarks& marks);
// What of it a file holds all the same: how many of the game's own texts
// (the names in marks.texts and the music file names) are in their places
// byte for byte with the zero that ends them, which no other program holds
// there by chance (a name's shape alone, or a mode, any may), and how many of
// the segment words the relocation table relocates, whatever they hold (the
// table is kept where the image is cut short).
struct MarksHeld {
    int game_texts = 0;
    int relocations = 0;
};
MarksHeld program_marks_held(const uint8_t* file, size_t size, const ProgramMarks& marks);

// A file that a program opens and cannot do without, at one of its places.
struct NeededName {
    std::string name;  // as the program holds it, in capitals
    const char* what;
    uint16_t mode;  // the place (marks.needs)
};
// The files that the program of file (one program_flaw passes; none
// otherwise) opens and cannot do without, as it holds them at the places of
// marks.needs, one for each place, in their order (a file that two places
// name comes twice). The game's folder must hold each of them.
std::vector<NeededName> program_needed_files(const uint8_t* file, size_t size, const ProgramMarks& marks);

// Whether DOS can give the program of the MZ file (one mz_check takes) the
// memory its header asks for, loaded at kProgramLoadSeg: its image and the
// minimum allocation below the VGA window, with `start_paras` paragraphs
// more above them for what the program allocates from the heap there
// before it can do anything else. DOS refuses to start one whose header
// does not fit, and a program without room for its start-up's block stops
// at once; the runner starts neither.
bool program_memory_fits(const uint8_t* file, uint16_t start_paras);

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
