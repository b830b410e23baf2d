// Korean text and the high-score screen: Johab strings where the programs
// draw text from their data, the tables through which the text renderer
// finds a jamo's glyph, and the select program's high-score screen words,
// labels and row formats.
#include <cstring>

#include "game/blit/module_segs.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

// The 5-bit Johab codes of the 21 vowels in syllable order, and of the 27
// final consonants (after the code 1 of "none").
constexpr uint8_t kMedialCodes[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr uint8_t kFinalCodes[27] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Where one program's text renderer keeps its jamo tables and set bytes.
struct JamoPlaces {
    const char* program;
    uint16_t far_seg;                       // the far data segment of the set bytes and cells
    uint16_t codes[3];                      // data-group tables: initial, medial, final
    std::initializer_list<uint16_t> words;  // set-byte, cell and font words
};

const JamoPlaces kJamoPlaces[] = {
    {"sel", 0x0DF2, {0x00F4, 0x0114, 0x0134}, {0x0BBC, 0x0BBE, 0x0BC0, 0x0BC2, 0x0BC4, 0x0BC6, 0x0BC8, 0x0BCA}},
    {"prolog", 0x0F3B, {0x0906, 0x0926, 0x0946}, {0x143A, 0x143C, 0x143E, 0x1440, 0x1442, 0x1444, 0x1446, 0x1448}},
    {"epilog", 0x0DF1, {0x0D5E, 0x0D7E, 0x0D9E}, {0x18E6, 0x18E8, 0x18EA, 0x18EC, 0x18EE, 0x18F0, 0x18F2}},
    {"stg1", 0x15B9, {0x013E, 0x015E, 0x017E}, {0x0EC6, 0x0EC8, 0x0ECA, 0x0ECC, 0x0ECE, 0x0ED0, 0x0ED2}},
    {"stg2", 0x16C3, {0x0150, 0x0170, 0x0190}, {0x0F1C, 0x0F1E, 0x0F20, 0x0F22, 0x0F24, 0x0F26, 0x0F28}},
    {"stg3", 0x15F4, {0x0150, 0x0170, 0x0190}, {0x0F04, 0x0F06, 0x0F08, 0x0F0A, 0x0F0C, 0x0F0E, 0x0F10}},
    {"stg4", 0x15C0, {0x013E, 0x015E, 0x017E}, {0x0F88, 0x0F8A, 0x0F8C, 0x0F8E, 0x0F90, 0x0F92, 0x0F94}},
    {"stg5", 0x13F3, {0x0130, 0x0150, 0x0170}, {0x0DBE, 0x0DC0, 0x0DC2, 0x0DC4, 0x0DC6, 0x0DC8, 0x0DCA}},
};

// The high-score screen's labels (by starting lives: 1, 3, other) and its
// two row formats; the rank and the shown score take 14 columns, so that
// the name starts at x = 132 where it is typed.
struct ScoreText {
    uint16_t off;
    const char* text;  // null: the label
};

}  // namespace

std::string johab(const char32_t* text) {
    std::string out;
    for (const char32_t* p = text; *p; ++p) {
        const char32_t c = *p;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const uint32_t s = c - 0xAC00;  // a precomposed syllable
        const uint32_t l = s / (21 * 28), v = s / 28 % 21, t = s % 28;
        const uint16_t code = static_cast<uint16_t>(0x8000 | (l + 2) << 10 | uint32_t{kMedialCodes[v]} << 5 |
                                                    (t == 0 ? 1u : kFinalCodes[t - 1]));
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
    return out;
}

std::string jamo_glyph_table(int cls) {
    std::string t(32, '\0');
    if (cls == 0) {
        for (int c = 2; c <= 20; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c - 2);
    } else if (cls == 1) {
        for (int i = 0; i < 21; ++i) t[kMedialCodes[i]] = static_cast<char>(i);
    } else {
        for (int i = 0; i < 27; ++i) t[kFinalCodes[i]] = static_cast<char>(i);
    }
    return t;
}

std::string score_label(uint8_t start_lives) {
    return johab(start_lives == 1 ? U"상급" : start_lives == 3 ? U"중급" : U"초급");
}
const char* score_row_format() { return "%d%10ld   %-11Fs %Fs"; }
const char* score_name_format() { return "%d%10ld   %Fs"; }

std::string intro_line(int n) {
    // Eight syllables that walk the syllable block (initial, vowel and final
    // all changing), then the line's number.
    std::u32string text;
    for (int k = 0; k < 8; ++k) text.push_back(static_cast<char32_t>(0xAC00 + (n * 37 + k * 613) % 11172));
    text += U" ";
    for (const char c : std::to_string(n)) text.push_back(static_cast<char32_t>(c));
    return johab(text.c_str());
}

std::string intro_caption(int n, int syllables) {
    std::u32string text;
    for (int k = 0; k < syllables; ++k) text.push_back(static_cast<char32_t>(0xAC00 + (n * 1237 + k * 389) % 11172));
    return johab(text.c_str());
}

namespace {

// The intro's story script: its narrated passages' lines (33 bytes each,
// 17 from DS:0044h, 48 from DS:0276h), its captions between the words it
// reads, and those words: its far variables (flags, songs, input, scan,
// fade step, wipe, palette and picture tables) and the draw page's words.
void add_story_data(ProgramImage& img) {
    for (int i = 0; i < kIntroLines; ++i) {
        const uint16_t at =
            i < 17 ? static_cast<uint16_t>(0x0044 + 33 * i) : static_cast<uint16_t>(0x0276 + 33 * (i - 17));
        img.strings.push_back({at, intro_line(i)});
    }
    const struct {
        uint16_t off;
        int syllables;
    } captions[] = {{0x1280, 6}, {0x1298, 3}, {0x129F, 3}, {0x12A6, 3}, {0x12B6, 4},
                    {0x12BF, 3}, {0x12CA, 5}, {0x12DC, 7}, {0x12EE, 6}};
    int n = 0;
    for (const auto& c : captions) img.strings.push_back({c.off, intro_caption(n++, c.syllables)});
    place_words(img, {0x1210, 0x1212, 0x1214, 0x121E, 0x122C, 0x122E, 0x1232, 0x123E, 0x124A, 0x124C,
                      0x1258, 0x1266, 0x126A, 0x1270, 0x127A, 0x127C, 0x127E, 0x128E, 0x1290, 0x1292,
                      0x1294, 0x1296, 0x12B2, 0x12B4, 0x12C8, 0x12D6, 0x12DA, 0x12EC},
                0x0F3B);
    place_words(
        img, {0x120C, 0x1220, 0x1222, 0x1234, 0x1240, 0x124E, 0x125A, 0x125C, 0x1268, 0x126C, 0x12AE, 0x12B0, 0x12D8},
        blit_seg::prolog);
}

}  // namespace

void add_text_data(ProgramImage& img) {
    if (std::strcmp(img.program, "prolog") == 0) add_story_data(img);
    for (const JamoPlaces& p : kJamoPlaces) {
        if (std::strcmp(p.program, img.program) != 0) continue;
        for (int cls = 0; cls < 3; ++cls) {
            img.tables.push_back({kInDataGroup, p.codes[cls], jamo_glyph_table(cls), "jamo glyph numbers"});
        }
        place_words(img, p.words, p.far_seg);
    }
    if (std::strcmp(img.program, "sel") != 0) return;

    // The name entry's characters of the scan-code rows 10h-19h, 1Eh-26h,
    // 2Ch-34h and 02h-0Dh (a US keyboard, lower case: Shift makes capitals),
    // its cursor and the blank that erases it.
    const struct {
        uint16_t off;
        const char* keys;
    } rows[] = {{0x0044, "qwertyuiop"}, {0x004E, "asdfghjkl"}, {0x0058, "zxcvbnm,."}, {0x0062, "1234567890-="}};
    for (const auto& row : rows) img.tables.push_back({kInDataGroup, row.off, row.keys, "key characters"});
    img.strings.push_back({0x0A82, "_"});
    img.strings.push_back({0x0A84, " "});

    // The high-score screen: the table's and the music's far variables, the
    // draw page record's words.
    place_words(img, {0x0CB2, 0x0CDE, 0x0CE0, 0x0CE2, 0x0CF2, 0x0CF4}, 0x0DF2);
    place_words(img, {0x0CAC, 0x0CAE, 0x0CB0}, blit_seg::sel);
    const ScoreText texts[] = {{0x0CB4, nullptr},
                               {0x0CB9, nullptr},
                               {0x0CC0, nullptr},
                               {0x0CC5, score_row_format()},
                               {0x0CE4, score_name_format()}};
    const uint8_t lives[3] = {1, 3, 5};
    for (size_t i = 0; i < 5; ++i) {
        img.strings.push_back({texts[i].off, texts[i].text ? std::string(texts[i].text) : score_label(lives[i])});
    }
}

}  // namespace synth
