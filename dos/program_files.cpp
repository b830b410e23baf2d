#include "dos/program_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/programs/addresses.h"
#include "core/memory.h"
#include "core/programs/runtime.h"
#include "dos/mz.h"

namespace {

constexpr size_t kDataGroupBytes = 0x10000;  // a segment's reach from the data group

// The names every program holds of the font and the palette file.
constexpr const char* kFont = "QVX.DAT";
constexpr const char* kPalette = "QVX.PAL";

// The front programs: the font file, the picture archive (opened by the
// start-up and by the picture loader) and the palette; the intro and the
// ending also the state file, and the intro the SC-55 set-up file. Their far
// words are the start-up's pointers into the far data block. No route of
// the game starts the menu program: it needs no file.
constexpr ProgramMarks kMarksMenu = {
    .dgroup = addr::menu::dgroup,
    .opens = {0x0C50, 0x0C6C, 0x0C7C, 0x0CA6},
    .needs = {},
    .music_mode = 0,
    .music_names = {},
    .far_para = addr::menu::far_data,
    .far_words = {0x0C4A, 0x0C5C, 0x0C64, 0x0C66, 0x0C68, 0x0C6A, 0x0C78, 0x0C7A, 0x0CA2, 0x0CA4, 0x0CB2, 0x0CB4},
    .texts = {{0x0C53, kPalette}, {0x0C6F, kFont}},
};
constexpr ProgramMarks kMarksProlog = {
    .dgroup = addr::prolog::dgroup,
    .opens = {0x132C, 0x13D2, 0x13F4, 0x1404, 0x1414, 0x142A},
    .needs = {{.mode = 0x13D2, .what = "the palette"},
              {.mode = 0x13F4, .what = "the font"},
              {.mode = 0x1404, .what = "the intro's pictures"},
              {.mode = 0x142A, .what = "the intro's pictures"}},
    .music_mode = 0x13B5,
    .music_names = {0x138C, 0x1399, 0x13A3, 0x13AC},
    .far_para = addr::prolog::far_data,
    .far_words = {0x13CC, 0x13DE, 0x13EC, 0x13EE, 0x13F0, 0x13F2, 0x1400, 0x1402, 0x1412, 0x1420, 0x1422, 0x1424,
                  0x1426, 0x1428, 0x1438},
    .texts = {{0x13D5, kPalette}, {0x13F7, kFont}, {0x1417, "qvx1.syx"}},
};
constexpr ProgramMarks kMarksEpilog = {
    .dgroup = addr::epilog::dgroup,
    .opens = {0x17CE, 0x1874, 0x1894, 0x18A4, 0x18D4},
    .needs = {{.mode = 0x1874, .what = "the palette"},
              {.mode = 0x1894, .what = "the font"},
              {.mode = 0x18A4, .what = "the ending's pictures"},
              {.mode = 0x18D4, .what = "the ending's pictures"}},
    .music_mode = 0x185F,
    .music_names = {0x1836, 0x1843, 0x184D, 0x1856},
    .far_para = addr::epilog::far_data,
    .far_words = {0x186E, 0x1880, 0x188C, 0x188E, 0x1890, 0x1892, 0x18A0, 0x18A2, 0x18D0, 0x18D2, 0x18E2, 0x18E4},
    .texts = {{0x1877, kPalette}, {0x1897, kFont}},
};
// The select program: its score file (read, and written by the leave and
// quit routines), the state file (read and written), the font, SEL.PAT (by
// the start-up and the bank loader) and the palette; far words of the
// start-up and the bank loader.
constexpr ProgramMarks kMarksSel = {
    .dgroup = addr::sel::dgroup,
    .opens = {0x0A02, 0x0A56, 0x0A63, 0x0B04, 0x0B14, 0x0B67, 0x0BA8, 0x0CF6, 0x0D04},
    .needs = {{.mode = 0x0A63, .what = "the palette"},
              {.mode = 0x0B04, .what = "the font"},
              {.mode = 0x0B14, .what = "the stage select's graphics bank"},
              {.mode = 0x0BA8, .what = "the stage select's graphics bank"}},
    .music_mode = 0x0BB3,
    .music_names = {0x0B7A, 0x0B87, 0x0B91, 0x0B9A},
    .far_para = addr::sel::far_data,
    .far_words = {0x0A00, 0x0A10, 0x0AFC, 0x0AFE, 0x0B00, 0x0B02, 0x0B10, 0x0B12, 0x0B74, 0x0B76, 0x0B78},
    .texts = {{0x0A66, kPalette}, {0x0B07, kFont}, {0x0B17, "SEL.PAT"}},
};
// The stages: the schedule, the state file (read and written), the palette,
// the voice bank, the font, the first file (by the start-up and the bank
// loader) and the pattern bank; far words of the start-up and the voice
// bank's loader, into the stage world.
constexpr ProgramMarks kMarksStg1 = {
    .dgroup = addr::stg1::dgroup,
    .opens = {0x0C72, 0x0C8C, 0x0C9C, 0x0D38, 0x0E3A, 0x0E52, 0x0E62, 0x0E9C, 0x0EAC},
    .needs = {{.mode = 0x0C72, .what = "stage 1's spawn schedule"},
              {.mode = 0x0D38, .what = "the palette"},
              {.mode = 0x0E52, .what = "the font"},
              {.mode = 0x0E62, .what = "stage 1's graphics bank"},
              {.mode = 0x0E9C, .what = "stage 1's graphics bank"},
              {.mode = 0x0EAC, .what = "stage 1's pattern bank"}},
    .music_mode = 0x0EBC,
    .music_names = {0x0E70, 0x0E7D, 0x0E87, 0x0E90},
    .far_para = addr::stg1::world,
    .far_words = {0x0D44, 0x0D46, 0x0E32, 0x0E34, 0x0E36, 0x0E38, 0x0E48, 0x0E4A, 0x0E4C, 0x0E4E, 0x0E50, 0x0E5E,
                  0x0E60, 0x0E6E},
    .texts = {{0x0D3B, kPalette}, {0x0E55, kFont}},
};
constexpr ProgramMarks kMarksStg2 = {
    .dgroup = addr::stg2::dgroup,
    .opens = {0x0C92, 0x0CAC, 0x0CBC, 0x0D92, 0x0E90, 0x0EA8, 0x0EB8, 0x0EF2, 0x0F02},
    .needs = {{.mode = 0x0C92, .what = "stage 2's spawn schedule"},
              {.mode = 0x0D92, .what = "the palette"},
              {.mode = 0x0EA8, .what = "the font"},
              {.mode = 0x0EB8, .what = "stage 2's graphics bank"},
              {.mode = 0x0EF2, .what = "stage 2's graphics bank"},
              {.mode = 0x0F02, .what = "stage 2's pattern bank"}},
    .music_mode = 0x0F12,
    .music_names = {0x0EC6, 0x0ED3, 0x0EDD, 0x0EE6},
    .far_para = addr::stg2::world,
    .far_words = {0x0D9E, 0x0DA0, 0x0E88, 0x0E8A, 0x0E8C, 0x0E8E, 0x0E9E, 0x0EA0, 0x0EA2, 0x0EA4, 0x0EA6, 0x0EB4,
                  0x0EB6, 0x0EC4},
    .texts = {{0x0D95, kPalette}, {0x0EAB, kFont}},
};
constexpr ProgramMarks kMarksStg3 = {
    .dgroup = addr::stg3::dgroup,
    .opens = {0x0C8C, 0x0CA6, 0x0CB6, 0x0D7C, 0x0E78, 0x0E90, 0x0EA0, 0x0EDA, 0x0EEA},
    .needs = {{.mode = 0x0C8C, .what = "stage 3's spawn schedule"},
              {.mode = 0x0D7C, .what = "the palette"},
              {.mode = 0x0E90, .what = "the font"},
              {.mode = 0x0EA0, .what = "stage 3's graphics bank"},
              {.mode = 0x0EDA, .what = "stage 3's graphics bank"},
              {.mode = 0x0EEA, .what = "stage 3's pattern bank"}},
    .music_mode = 0x0EFA,
    .music_names = {0x0EAE, 0x0EBB, 0x0EC5, 0x0ECE},
    .far_para = addr::stg3::world,
    .far_words = {0x0D88, 0x0D8A, 0x0E70, 0x0E72, 0x0E74, 0x0E76, 0x0E86, 0x0E88, 0x0E8A, 0x0E8C, 0x0E8E, 0x0E9C,
                  0x0E9E, 0x0EAC},
    .texts = {{0x0D7F, kPalette}, {0x0E93, kFont}},
};
constexpr ProgramMarks kMarksStg4 = {
    .dgroup = addr::stg4::dgroup,
    .opens = {0x0D16, 0x0D30, 0x0D40, 0x0E06, 0x0EFC, 0x0F14, 0x0F24, 0x0F5E, 0x0F6E},
    .needs = {{.mode = 0x0D16, .what = "stage 4's spawn schedule"},
              {.mode = 0x0E06, .what = "the palette"},
              {.mode = 0x0F14, .what = "the font"},
              {.mode = 0x0F24, .what = "stage 4's graphics bank"},
              {.mode = 0x0F5E, .what = "stage 4's graphics bank"},
              {.mode = 0x0F6E, .what = "stage 4's pattern bank"}},
    .music_mode = 0x0F7E,
    .music_names = {0x0F32, 0x0F3F, 0x0F49, 0x0F52},
    .far_para = addr::stg4::world,
    .far_words = {0x0E12, 0x0E14, 0x0EF4, 0x0EF6, 0x0EF8, 0x0EFA, 0x0F0A, 0x0F0C, 0x0F0E, 0x0F10, 0x0F12, 0x0F20,
                  0x0F22, 0x0F30},
    .texts = {{0x0E09, kPalette}, {0x0F17, kFont}},
};
// The last stage has no schedule file.
constexpr ProgramMarks kMarksStg5 = {
    .dgroup = addr::stg5::dgroup,
    .opens = {0x0B6A, 0x0B7C, 0x0C40, 0x0D32, 0x0D4A, 0x0D5A, 0x0D94, 0x0DA4},
    .needs = {{.mode = 0x0C40, .what = "the palette"},
              {.mode = 0x0D4A, .what = "the font"},
              {.mode = 0x0D5A, .what = "stage 5's graphics bank"},
              {.mode = 0x0D94, .what = "stage 5's graphics bank"},
              {.mode = 0x0DA4, .what = "stage 5's pattern bank"}},
    .music_mode = 0x0DB4,
    .music_names = {0x0D68, 0x0D75, 0x0D7F, 0x0D88},
    .far_para = addr::stg5::world,
    .far_words = {0x0C4C, 0x0C4E, 0x0D2A, 0x0D2C, 0x0D2E, 0x0D30, 0x0D40, 0x0D42, 0x0D44, 0x0D46, 0x0D48, 0x0D56,
                  0x0D58, 0x0D66},
    .texts = {{0x0C43, kPalette}, {0x0D4D, kFont}},
};

// Whether each place of a needed file is one of the program's files.
constexpr bool needs_opened(const ProgramMarks& m) {
    for (const NeededAt& need : m.needs) {
        bool opened = false;
        for (const uint16_t open : m.opens) opened = opened || open == need.mode;
        if (!opened) return false;
    }
    return true;
}
static_assert(needs_opened(kMarksMenu) && needs_opened(kMarksProlog) && needs_opened(kMarksEpilog) &&
              needs_opened(kMarksSel) && needs_opened(kMarksStg1) && needs_opened(kMarksStg2) &&
              needs_opened(kMarksStg3) && needs_opened(kMarksStg4) && needs_opened(kMarksStg5));

// A C runtime fopen mode: r, w or a, then at most one of b, t and +.
bool is_mode(const uint8_t* s, size_t room) {
    if (room < 2 || (s[0] != 'r' && s[0] != 'w' && s[0] != 'a')) return false;
    if (s[1] == 0) return true;
    return room >= 3 && (s[1] == 'b' || s[1] == 't' || s[1] == '+') && s[2] == 0;
}

// A DOS file name: one to eight characters, then a dot and one to three.
bool is_dos_name(const uint8_t* s, size_t room) {
    static constexpr char kSigns[] = "!#$%&'()-@^_`{}~";  // besides letters and digits
    size_t base = 0, ext = 0;
    bool dot = false;
    for (size_t i = 0; i < room; ++i) {
        const uint8_t c = s[i];
        if (c == 0) return base > 0 && (!dot || ext > 0);
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        std::strchr(kSigns, c) != nullptr;
        if (!ok || (dot ? ++ext > 3 : ++base > 8)) return false;
    }
    return false;
}

uint16_t word(const uint8_t* f, size_t at) { return static_cast<uint16_t>(f[at] | (f[at + 1] << 8)); }

// The data group of an MZ file whose header holds (its image within the
// file) as the program has it once loaded: the image's bytes, and zeros
// past its end (the runner clears the memory it loads into, and the
// unpacker leaves an image's trailing zeros out of the file). Empty when
// the data group lies past the image's end.
std::vector<uint8_t> loaded_data_group(const uint8_t* file, const ProgramMarks& marks) {
    const size_t header = size_t{word(file, 0x08)} * 16;
    const size_t image_size = static_cast<size_t>(mz_file_bytes(file)) - header;
    const size_t dg = size_t{marks.dgroup} * 16;
    if (dg >= image_size) return {};
    std::vector<uint8_t> data(kDataGroupBytes, 0);
    std::memcpy(data.data(), file + header + dg, std::min(image_size - dg, data.size()));
    return data;
}

}  // namespace

const ProgramFile g_progs[10] = {
    {.program = "menu", .file = "QVX2.DAT", .role = "menu", .marks = &kMarksMenu},
    {.program = "prolog", .file = "PROLOG.P1", .role = "intro", .marks = &kMarksProlog},
    {.program = "sel", .file = "SEL.P2", .role = "stage select", .marks = &kMarksSel},
    {.program = "epilog", .file = "EPILOG.P3", .role = "ending", .marks = &kMarksEpilog},
    {.program = "stg1", .file = "QVX1.SPR", .role = "stage 1", .marks = &kMarksStg1},
    {.program = "stg2", .file = "QVX2.SPR", .role = "stage 2", .marks = &kMarksStg2},
    {.program = "stg3", .file = "QVX3.SPR", .role = "stage 3", .marks = &kMarksStg3},
    {.program = "stg4", .file = "QVX4.SPR", .role = "stage 4", .marks = &kMarksStg4},
    {.program = "stg5", .file = "QVX5.SPR", .role = "stage 5", .marks = &kMarksStg5},
    {.program = nullptr, .file = nullptr, .role = nullptr, .marks = nullptr},
};

namespace {

// Checks the places of marks in file as the program has it once loaded. With
// held null it stops at the first place that fails; otherwise it goes on and
// counts what holds in *held. The first failure's reason, or null.
const char* check_marks(const uint8_t* file, size_t size, const ProgramMarks& marks, MarksHeld* held) {
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') return "not an MZ file";
    const size_t header = size_t{word(file, 0x08)} * 16;
    const int64_t end = mz_file_bytes(file);
    if (end > static_cast<int64_t>(size) || end < static_cast<int64_t>(header)) return "bad header";
    const size_t reloc_at = word(file, 0x18), relocs = word(file, 0x06);
    if (reloc_at + relocs * 4 > size) return "bad relocation table";
    std::vector<uint32_t> relocated;
    relocated.reserve(relocs);
    for (size_t i = 0; i < relocs; ++i) {
        const uint8_t* r = file + reloc_at + 4 * i;
        relocated.push_back(uint32_t{word(r, 2)} * 16 + word(r, 0));
    }
    std::sort(relocated.begin(), relocated.end());
    const size_t dg = size_t{marks.dgroup} * 16;
    const auto is_relocated = [&](uint16_t w) {
        return std::binary_search(relocated.begin(), relocated.end(), static_cast<uint32_t>(dg + w));
    };
    if (held) {
        for (const uint16_t w : marks.far_words) held->relocations += is_relocated(w) ? 1 : 0;
    }
    // Everything below is read in the data group as the program has it once
    // loaded.
    const std::vector<uint8_t> data = loaded_data_group(file, marks);
    if (data.empty()) return "its data group lies past its image end";
    const auto room = [&](uint16_t off) { return data.size() - off; };
    const auto at = [&](uint16_t off) { return data.data() + off; };

    if (held) {
        // The game's own texts, compared as the program holds them, each
        // with the zero that ends it.
        const auto holds_text = [&](uint16_t off, const char* text) {
            const size_t n = std::strlen(text) + 1;
            return room(off) >= n && std::memcmp(at(off), text, n) == 0;
        };
        for (const GameText& t : marks.texts) held->game_texts += holds_text(t.off, t.text) ? 1 : 0;
        for (size_t k = 0; k < marks.music_names.size(); ++k) {
            held->game_texts += holds_text(marks.music_names[k], kMusicFileNames[k]) ? 1 : 0;
        }
    }

    const char* first = nullptr;
    // Whether to go on after a place that holds (ok) or fails for why.
    const auto place = [&](bool ok, const char* why) {
        if (!ok && !first) first = why;
        return held || !first;
    };
    for (const uint16_t mode : marks.opens) {
        const auto name = static_cast<uint16_t>(mode + 3);
        const bool is_open = is_mode(at(mode), room(mode));
        if (!place(is_open && is_dos_name(at(name), room(name)),
                   is_open ? "a file name is not where the program keeps it"
                           : "a file mode is not where the program keeps it")) {
            return first;
        }
    }
    if (marks.music_mode != 0 && !place(is_mode(at(marks.music_mode), room(marks.music_mode)),
                                        "the music file's mode is not where the program keeps it")) {
        return first;
    }
    for (const uint16_t name : marks.music_names) {
        if (!place(is_dos_name(at(name), room(name)), "a music file name is not where the program keeps it")) {
            return first;
        }
    }
    for (const uint16_t w : marks.far_words) {
        const bool holds = room(w) >= 2 && word(at(w), 0) == marks.far_para;
        if (!place(holds && is_relocated(w),
                   holds ? "a segment word is not relocated" : "a segment word does not hold its segment")) {
            return first;
        }
    }
    return first;
}

}  // namespace

const char* program_flaw(const uint8_t* file, size_t size, const ProgramMarks& marks) {
    return check_marks(file, size, marks, nullptr);
}

MarksHeld program_marks_held(const uint8_t* file, size_t size, const ProgramMarks& marks) {
    MarksHeld held;
    check_marks(file, size, marks, &held);
    return held;
}

std::vector<NeededName> program_needed_files(const uint8_t* file, size_t size, const ProgramMarks& marks) {
    std::vector<NeededName> names;
    if (program_flaw(file, size, marks)) return names;
    const std::vector<uint8_t> data = loaded_data_group(file, marks);
    for (const NeededAt& need : marks.needs) {
        // A DOS name with its zero, as the check found it.
        std::string name(reinterpret_cast<const char*>(data.data() + static_cast<uint16_t>(need.mode + 3)));
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back({.name = std::move(name), .what = need.what, .mode = need.mode});
    }
    return names;
}

bool program_memory_fits(const uint8_t* file, uint16_t start_paras) {
    const int64_t image = mz_file_bytes(file) - int64_t{word(file, 0x08)} * 16;
    const int64_t top = int64_t{kProgramLoadSeg} + (image + 15) / 16 + word(file, 0x0A) + start_paras;
    return top <= int64_t{kVgaWindow / 16};
}

// name    crt     dgroup  stackpara size  base    bss start/end   main
const ProgramModule g_qx_modules[10] = {
    {"menu", addr::menu::crt_seg, addr::menu::dgroup, 0x1090, 0x0800, 0x119E, 0x0E52, 0x11A0, 0x0000, 0x0000, crt_menu},
    {"prolog", addr::prolog::crt_seg, addr::prolog::dgroup, 0x1343, 0x0800, 0x192E, 0x15D8, 0x1930, 0x0000, 0x0000,
     crt_prolog},
    {"sel", addr::sel::crt_seg, addr::sel::dgroup, 0x1166, 0x0800, 0x121E, 0x0ED0, 0x1220, addr::sel::main.seg,
     addr::sel::main.off, crt_sel},
    {"epilog", addr::epilog::crt_seg, addr::epilog::dgroup, 0x121B, 0x0800, 0x1DCE, 0x1A82, 0x1DD0, 0x0000, 0x0000,
     crt_epilog},
    {"stg1", addr::stg1::crt_seg, addr::stg1::dgroup, 0x1AF5, 0x0800, 0x13DE, 0x1096, 0x13E0, addr::stg1::prg_main.seg,
     addr::stg1::prg_main.off, crt_stg1},
    {"stg2", addr::stg2::crt_seg, addr::stg2::dgroup, 0x1C0F, 0x0800, 0x143E, 0x10EC, 0x1440, addr::stg2::prg_main.seg,
     addr::stg2::prg_main.off, crt_stg2},
    {"stg3", addr::stg3::crt_seg, addr::stg3::dgroup, 0x1B39, 0x0800, 0x142E, 0x10D4, 0x1430, addr::stg3::prg_main.seg,
     addr::stg3::prg_main.off, crt_stg3},
    {"stg4", addr::stg4::crt_seg, addr::stg4::dgroup, 0x1B04, 0x0800, 0x14AE, 0x1158, 0x14B0, addr::stg4::prg_main.seg,
     addr::stg4::prg_main.off, crt_stg4},
    {"stg5", addr::stg5::crt_seg, addr::stg5::dgroup, 0x1812, 0x0800, 0x12BE, 0x0F74, 0x12C0, addr::stg5::prg_main.seg,
     addr::stg5::prg_main.off, crt_stg5},
    {},
};
