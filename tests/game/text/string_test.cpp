// txt_draw_string of the stage 4 program: the walk over the string, and
// the composition of each Johab syllable from its jamo glyphs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/routine.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

using qxtest::ScriptedPoll;

class DrawString : public TextTest {};

TEST_F(DrawString, AnEmptyStringMeasuresOnceAndDrawsNothing) {
    draw_string("", 100);
    EXPECT_TRUE(calls_are(calls, {fstrlen(0x0ADA)}, caller()));
    EXPECT_EQ(x_after, 100);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.ZF, 1);
    EXPECT_EQ(r.CF, 0);
}

TEST_F(DrawString, SingleBytesAreFontCellsEightPixelsApart) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    draw_string("AB", 10);
    EXPECT_TRUE(calls_are(
        calls, {fstrlen(0x0ADA), glyph8x16(10, 'A'), fstrlen(0x0ADA), glyph8x16(18, 'B'), fstrlen(0x0ADA)}, caller()));
    EXPECT_EQ(x_after, 26);
    EXPECT_EQ(r.AX, 2);
    EXPECT_EQ(r.CX, 2);
    EXPECT_EQ(r.ZF, 1);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.DS, dgroup());
}

TEST_F(DrawString, AJohabPairIsOneSixteenPixelCell) {
    preset_sets(3, 0, 2);
    draw_string(
        "\x88\x61"
        "A",
        40, 0x01FE);
    EXPECT_TRUE(calls_are(calls,
                          {fstrlen(0x0ADA), memmove(initial_source(0, 2)), glyph16(40, 0x01FE), fstrlen(0x0ADA),
                           glyph8x16(56, 'A', 0x01FE), fstrlen(0x0ADA)},
                          caller()));
    EXPECT_EQ(x_after, 64);
    EXPECT_EQ(peek16(kCodeSeg, kCodeOff), 0x8861);  // lead byte high
}

TEST_F(DrawString, ATrailingLeadByteIsPairedWithTheTerminatingZero) {
    preset_sets(3, 0, 2);
    draw_string("\x8C", 0);
    EXPECT_TRUE(
        calls_are(calls, {fstrlen(0x0ADA), memmove(initial_source(3, 3)), glyph16(0), fstrlen(0x0ADA)}, caller()));
    EXPECT_EQ(peek16(kCodeSeg, kCodeOff), 0x8C00);  // I 3, M 0, F 0
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(r.CX, 2);  // the index has passed the length
    EXPECT_EQ(r.ZF, 0);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(x_after, 16);
    // No vowel group for M 0: the initial set stays; F 0 is a final.
    EXPECT_EQ(set_byte(kInitial), 3);
    EXPECT_EQ(set_byte(kMedial), 1);
    EXPECT_EQ(set_byte(kFinal), 1);
    EXPECT_EQ(cell(), cell_of({3, code_table(kInitial, 3)}, {1, code_table(kMedial, 0)}, {1, code_table(kFinal, 0)}));
}

TEST_F(DrawString, ControlBytesAndDeleteAreDrawnFromAroundTheFont) {
    draw_string("\x01\x7F", 0);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].args[3], kFontOff - 496);
    EXPECT_EQ(calls[3].args[3], kFontOff + 1520);
    EXPECT_EQ(calls[3].args[4], kFont16Seg);
}

TEST_F(DrawString, XWrapsAtSixteenBits) {
    draw_string("A\x88\x61", 0xFFF8);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].args[0], 0xFFF8);
    EXPECT_EQ(calls[4].args[0], 0x0000);
    EXPECT_EQ(x_after, 0x0010);
}

TEST_F(DrawString, PollPointsLabelTheLoopsAndBranches) {
    ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    draw_string(
        "\x89\xB7"
        "A",
        0);
    const uint32_t at = code_addr(0x0B7B, 0x0AB8);
    std::vector<uint32_t> want = {at + 4, at + 5};
    want.insert(want.end(), 31, at + 2);
    want.insert(want.end(), 31, at + 3);
    want.insert(want.end(), 2, at + 1);
    EXPECT_EQ(poll.loop_ids, want);
}

// An interrupt handler that runs at the poll point between two characters
// finds the registers the walk left and may change the string's next byte.
TEST_F(DrawString, AHandlerAtThePollPointSeesTheNextByte) {
    ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    poll.at(1, [this](CpuRegs* c, uint32_t) {
        EXPECT_EQ(c->SI, 1);  // the index, moved on
        poke8(dgroup(), kStringOff + 1, 'C');
    });
    draw_string("AB", 0);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].args[3], font16_glyph('C'));
}

// --- composition ------------------------------------------------------------------

struct Syllable {
    uint8_t lead, second;
    int i, m, f;                             // the code's fields
    int initial_set, medial_set, final_set;  // the set bytes after it
    bool medial, final;                      // whether those glyphs are merged
};

std::ostream& operator<<(std::ostream& os, const Syllable& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X", s.lead, s.second);
    return os << text;
}

// Set bytes before each case: initial 3, medial 0, final 2.
const Syllable kSyllables[] = {
    {0x88, 0x61, 2, 3, 1, 0, 0, 2, true, false},   // ga: an open syllable, the final set stays
    {0x89, 0xB7, 2, 13, 23, 6, 1, 2, true, true},  // gong
    {0x89, 0xD7, 2, 14, 23, 7, 1, 0, true, true},  // gwang
    {0x84, 0x61, 1, 3, 1, 0, 0, 2, true, false},   // no initial: the cell starts from zeros
    {0x88, 0x41, 2, 2, 1, 0, 0, 2, false, false},  // no vowel, open
    {0x88, 0x44, 2, 2, 4, 5, 1, 1, false, true},   // no vowel, with a final
    {0x89, 0x01, 2, 8, 1, 3, 0, 2, true, false},   // M 8 is no vowel: the initial set stays
    {0x88, 0x60, 2, 3, 0, 5, 1, 0, true, true},    // F 0 counts as a final
};

class Compose : public TextTest, public ::testing::WithParamInterface<Syllable> {};

TEST_P(Compose, SetBytesAndCell) {
    const Syllable& s = GetParam();
    preset_sets(3, 0, 2);
    draw_string(std::string{static_cast<char>(s.lead), static_cast<char>(s.second)}, 8);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls_are({calls[1]}, {s.i == 1 ? memset() : memmove(initial_source(s.initial_set, s.i))}, caller()));
    EXPECT_EQ(set_byte(kInitial), s.initial_set);
    EXPECT_EQ(set_byte(kMedial), s.medial_set);
    EXPECT_EQ(set_byte(kFinal), s.final_set);
    const Pick initial = s.i == 1 ? Pick{} : Pick{s.initial_set, code_table(kInitial, s.i)};
    const Pick medial = s.medial ? Pick{s.medial_set, code_table(kMedial, s.m)} : Pick{};
    const Pick final = s.final ? Pick{s.final_set, code_table(kFinal, s.f)} : Pick{};
    EXPECT_EQ(cell(), cell_of(initial, medial, final));
}

INSTANTIATE_TEST_SUITE_P(Codes, Compose, ::testing::ValuesIn(kSyllables), [](const auto& info) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", info.param.lead, info.param.second);
    return std::string(text);
});

// A cell keeps nothing of the previous syllable.
TEST_F(DrawString, EachSyllableStartsAFreshCell) {
    draw_string("\x89\xB7\x84\x61", 0);
    EXPECT_EQ(cell(), cell_of({}, {0, code_table(kMedial, 3)}, {}));
}

// --- against the Johab codec --------------------------------------------------------

// Code words and their jamo from Python's johab codec and unicodedata:
//
//   import unicodedata
//   letters = {unicodedata.name(chr(c)).split()[-1]: chr(c) for c in range(0x3131, 0x3164)}
//   letter = lambda j: letters[unicodedata.name(j).split()[-1]]
//   def row(ch):
//       w = ch.encode('johab'); p = unicodedata.normalize('NFD', ch)
//       return (w[0] << 8 | w[1], ch, letter(p[0]), letter(p[1]), letter(p[2]) if len(p) > 2 else '')
//   for v in range(21):
//       print(row(chr(0xAC00 + ((v % 19) * 21 + v) * 28)))
//       print(row(chr(0xAC00 + (((v * 5 + 3) % 19) * 21 + v) * 28 + v % 27 + 1)))
struct Codec {
    uint16_t code;
    const char *syllable, *initial, *vowel, *final;
};
const Codec kCodec[] = {
    {0x8861, "가", "ㄱ", "ㅏ", ""},   {0x9462, "닥", "ㄷ", "ㅏ", "ㄱ"}, {0x8C81, "깨", "ㄲ", "ㅐ", ""},
    {0xA883, "빾", "ㅃ", "ㅐ", "ㄲ"}, {0x90A1, "냐", "ㄴ", "ㅑ", ""},   {0xBCA4, "쨗", "ㅉ", "ㅑ", "ㄳ"},
    {0x94C1, "댸", "ㄷ", "ㅒ", ""},   {0xD0C5, "햰", "ㅎ", "ㅒ", "ㄴ"}, {0x98E1, "떠", "ㄸ", "ㅓ", ""},
    {0x98E6, "떥", "ㄸ", "ㅓ", "ㄵ"}, {0x9D41, "레", "ㄹ", "ㅔ", ""},   {0xAD47, "섾", "ㅅ", "ㅔ", "ㄶ"},
    {0xA161, "며", "ㅁ", "ㅕ", ""},   {0xC168, "쳗", "ㅊ", "ㅕ", "ㄷ"}, {0xA581, "볘", "ㅂ", "ㅖ", ""},
    {0x8989, "곌", "ㄱ", "ㅖ", "ㄹ"}, {0xA9A1, "뽀", "ㅃ", "ㅗ", ""},   {0x9DAA, "롥", "ㄹ", "ㅗ", "ㄺ"},
    {0xADC1, "솨", "ㅅ", "ㅘ", ""},   {0xB1CB, "쏾", "ㅆ", "ㅘ", "ㄻ"}, {0xB1E1, "쐐", "ㅆ", "ㅙ", ""},
    {0xC5EC, "쾗", "ㅋ", "ㅙ", "ㄼ"}, {0xB641, "외", "ㅇ", "ㅚ", ""},   {0x8E4D, "꾌", "ㄲ", "ㅚ", "ㄽ"},
    {0xBA61, "죠", "ㅈ", "ㅛ", ""},   {0xA26E, "묥", "ㅁ", "ㅛ", "ㄾ"}, {0xBE81, "쭈", "ㅉ", "ㅜ", ""},
    {0xB68F, "욾", "ㅇ", "ㅜ", "ㄿ"}, {0xC2A1, "춰", "ㅊ", "ㅝ", ""},   {0xCAB0, "퉗", "ㅌ", "ㅝ", "ㅀ"},
    {0xC6C1, "퀘", "ㅋ", "ㅞ", ""},   {0x92D1, "뉌", "ㄴ", "ㅞ", "ㅁ"}, {0xCAE1, "튀", "ㅌ", "ㅟ", ""},
    {0xA6F3, "뷥", "ㅂ", "ㅟ", "ㅂ"}, {0xCF41, "퓨", "ㅍ", "ㅠ", ""},   {0xBB54, "쥾", "ㅈ", "ㅠ", "ㅄ"},
    {0xD361, "흐", "ㅎ", "ㅡ", ""},   {0xCF75, "픗", "ㅍ", "ㅡ", "ㅅ"}, {0x8B81, "긔", "ㄱ", "ㅢ", ""},
    {0x9796, "딌", "ㄷ", "ㅢ", "ㅆ"}, {0x8FA1, "끼", "ㄲ", "ㅣ", ""},   {0xABB7, "삥", "ㅃ", "ㅣ", "ㅇ"},
};

// The vowel groups: the initial set without and with a final, the final set.
struct VowelGroup {
    const char* vowels;
    int open, closed, final;
};
const VowelGroup kGroups[] = {
    {"ㅏㅑ", 0, 5, 0}, {"ㅐㅒㅓㅔㅕㅖㅣ", 0, 5, 1}, {"ㅗㅛㅡ", 1, 6, 2}, {"ㅜㅠ", 2, 6, 2},
    {"ㅘ", 3, 7, 0},   {"ㅙㅚㅢ", 3, 7, 1},         {"ㅝㅞㅟ", 4, 7, 1},
};

const VowelGroup& group_of(const std::string& vowel) {
    for (const VowelGroup& g : kGroups) {
        if (std::string(g.vowels).find(vowel) != std::string::npos) return g;
    }
    throw std::runtime_error("no group for " + vowel);
}

TEST_F(DrawString, EverySyllableOfTheCodecIsComposedFromItsOwnJamo) {
    // Each jamo letter must always take the same glyph, and two letters of a
    // class never the same one.
    std::map<std::string, int> glyph_of[3];
    std::map<int, std::string> letter_of[3];
    const auto same_jamo = [&](Jamo cls, const std::string& letter, int glyph, const char* syllable) {
        const auto [it, fresh] = glyph_of[cls].emplace(letter, glyph);
        EXPECT_EQ(it->second, glyph) << syllable << ": " << letter << " took another glyph before";
        const auto [jt, fresh_glyph] = letter_of[cls].emplace(glyph, letter);
        EXPECT_EQ(jt->second, letter) << syllable << ": glyph " << glyph << " was " << jt->second << "'s";
    };
    for (const Codec& c : kCodec) {
        preset_sets(3, 0, 2);
        draw_string(std::string{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)}, 0);
        const VowelGroup& g = group_of(c.vowel);
        const bool closed = *c.final != '\0';
        EXPECT_EQ(set_byte(kInitial), closed ? g.closed : g.open) << c.syllable;
        EXPECT_EQ(set_byte(kMedial), closed ? 1 : 0) << c.syllable;
        EXPECT_EQ(set_byte(kFinal), closed ? g.final : 2) << c.syllable;
        const std::vector<uint8_t> composed = cell();
        const Pick i = pick_of(composed, kInitial), m = pick_of(composed, kMedial), f = pick_of(composed, kFinal);
        EXPECT_EQ(i.set, set_byte(kInitial)) << c.syllable;
        EXPECT_EQ(m.set, set_byte(kMedial)) << c.syllable;
        EXPECT_EQ(f.set, closed ? g.final : -1) << c.syllable;
        same_jamo(kInitial, c.initial, i.glyph, c.syllable);
        same_jamo(kMedial, c.vowel, m.glyph, c.syllable);
        if (closed) same_jamo(kFinal, c.final, f.glyph, c.syllable);
        EXPECT_EQ(composed, cell_of(i, m, closed ? f : Pick{})) << c.syllable;
    }
    EXPECT_EQ(glyph_of[kMedial].size(), 21u);
}

}  // namespace
}  // namespace texttest
