// Every copy of the palette module and the palette fades: registered under
// its name at its address, and run once at its own program's addresses.
// Only the data-group words listed for the copy hold the far block's
// paragraph and only the listed far offsets hold the variables, so a wrong
// word or offset reads E7h bytes; the runtime entries and return offsets are
// those of the far calls the copy makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/game/palette/pal_fixture.h"

namespace paltest {
namespace {

enum class Fam { Load, SetColor, Read, RotUp, RotDown, RotTwo, Blackout, Whiteout, Blocking, Step, Flash };

struct Target {
    uint16_t seg, off, ret;
};

struct Copy {
    const char* program;
    uint16_t seg, off;
    Fam fam;
    std::vector<uint16_t> words;       // data-group words of the far block
    std::vector<uint16_t> far;         // far offsets, by family (below)
    std::vector<Target> calls;         // distinct far calls in the order first made
    std::vector<uint16_t> extra = {};  // Read: mode, name; Blocking: step, velocity cut offset
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return text;
}
void PrintTo(const Copy& c, std::ostream* os) { *os << name_of(c); }

// far: Read {bank_file, pal_buffer}; Rot* {pal_buffer}; Blocking {pal_buffer,
// red, green, blue} (stage) or {pal_buffer}; Step {fade_step, pal_buffer,
// red, green, blue}; Flash {fade_step, pal_buffer}.
const Copy kCopies[] = {
    // menu
    {"menu",
     0x028B,
     0x0004,
     Fam::Load,
     {},
     {},
     {{0x073F, 0x1FC6, 0x001C}, {0x073F, 0x1FC6, 0x0044}, {0x073F, 0x1FC6, 0x0067}, {0x073F, 0x1FC6, 0x008A}}},
    {"menu",
     0x028B,
     0x00B4,
     Fam::Blocking,
     {0x0C4A, 0x0C4C},
     {0x0F80},
     {{0x073F, 0x3290, 0x02DC},
      {0x028B, 0x0004, 0x0478},
      {0x028B, 0x04E0, 0x0480},
      {0x073F, 0x238C, 0x00E5},
      {0x028B, 0x0004, 0x02B1},
      {0x028B, 0x04E0, 0x02B9}},
     {2, 0x2444}},
    {"menu",
     0x028B,
     0x0505,
     Fam::Read,
     {0x0C5C, 0x0C4A},
     {0x0004, 0x0F80},
     {{0x073F, 0x079E, 0x0523},
      {0x073F, 0x3148, 0x054F},
      {0x073F, 0x1D30, 0x0564},
      {0x073F, 0x07BA, 0x0590},
      {0x073F, 0x06A4, 0x05A6}},
     {0x0C50, 0x0C53}},
    // prolog
    {"prolog",
     0x045E,
     0x000C,
     Fam::Load,
     {},
     {},
     {{0x09B0, 0x1E4A, 0x0024}, {0x09B0, 0x1E4A, 0x004C}, {0x09B0, 0x1E4A, 0x006F}, {0x09B0, 0x1E4A, 0x0092}}},
    {"prolog",
     0x045E,
     0x00BC,
     Fam::Blocking,
     {0x13CC, 0x13CE},
     {0x0FC0},
     {{0x09B0, 0x2E1A, 0x02EE},
      {0x045E, 0x000C, 0x048A},
      {0x045E, 0x06DB, 0x0492},
      {0x09B0, 0x1EFA, 0x00ED},
      {0x045E, 0x000C, 0x02C3},
      {0x045E, 0x06DB, 0x02CB}},
     {4, 0x2744}},
    {"prolog",
     0x045E,
     0x0547,
     Fam::RotDown,
     {0x13CC},
     {0x0FC0},
     {{0x09B0, 0x1EFA, 0x057D}, {0x09B0, 0x1EFA, 0x05C0}, {0x09B0, 0x1EFA, 0x05EA}, {0x045E, 0x000C, 0x0602}}},
    {"prolog",
     0x045E,
     0x0611,
     Fam::RotUp,
     {0x13CC},
     {0x0FC0},
     {{0x09B0, 0x1EFA, 0x0647}, {0x09B0, 0x1EFA, 0x068A}, {0x09B0, 0x1EFA, 0x06B4}, {0x045E, 0x000C, 0x06CC}}},
    {"prolog",
     0x045E,
     0x0700,
     Fam::Read,
     {0x13DE, 0x13CC},
     {0x0004, 0x0FC0},
     {{0x09B0, 0x079C, 0x071E},
      {0x09B0, 0x2CD2, 0x074A},
      {0x09B0, 0x1BB4, 0x075F},
      {0x09B0, 0x07B8, 0x078B},
      {0x09B0, 0x06A2, 0x07A1}},
     {0x13D2, 0x13D5}},
    {"prolog",
     0x045E,
     0x09DD,
     Fam::Step,
     {0x13E4, 0x13CC},
     {0x1352, 0x0FC0},
     {{0x09B0, 0x2E1A, 0x0C1D}, {0x045E, 0x000C, 0x0DBF}, {0x09B0, 0x1EFA, 0x0A2D}, {0x045E, 0x000C, 0x0C02}}},
    // sel
    {"sel",
     0x0000,
     0x0052,
     Fam::Load,
     {},
     {},
     {{0x0919, 0x20CE, 0x006A}, {0x0919, 0x20CE, 0x0092}, {0x0919, 0x20CE, 0x00B5}, {0x0919, 0x20CE, 0x00D8}}},
    {"sel",
     0x0000,
     0x0318,
     Fam::Blocking,
     {0x0A00},
     {0x0FCA},
     {{0x0919, 0x302E, 0x0536},
      {0x0000, 0x0052, 0x06C8},
      {0x0000, 0x07B0, 0x06D0},
      {0x0919, 0x217E, 0x0349},
      {0x0000, 0x0052, 0x050B},
      {0x0000, 0x07B0, 0x0513}},
     {4, 0}},
    {"sel",
     0x0000,
     0x087D,
     Fam::Read,
     {0x0A10, 0x0A00},
     {0x0006, 0x0FCA},
     {{0x0919, 0x07A0, 0x089B},
      {0x0919, 0x2EE6, 0x08C7},
      {0x0919, 0x1E38, 0x08DC},
      {0x0919, 0x07BC, 0x0908},
      {0x0919, 0x06A6, 0x091E}},
     {0x0A63, 0x0A66}},
    {"sel",
     0x0000,
     0x0927,
     Fam::Step,
     {0x0A6E, 0x0A00, 0x0A70, 0x0A72, 0x0A74, 0x0A76, 0x0A78},
     {0x10CC, 0x0FCA, 0x0155, 0x0156, 0x0157},
     {{0x0919, 0x302E, 0x0BA0}, {0x0000, 0x0052, 0x0D7B}, {0x0919, 0x217E, 0x0977}, {0x0000, 0x0052, 0x0B85}}},
    // stg1
    {"stg1",
     0x0383,
     0x028D,
     Fam::Load,
     {},
     {},
     {{0x10B1, 0x2066, 0x02A5}, {0x10B1, 0x2066, 0x02CD}, {0x10B1, 0x2066, 0x02F0}, {0x10B1, 0x2066, 0x0313}}},
    {"stg1",
     0x0383,
     0x045F,
     Fam::Blocking,
     {0x0D30, 0x0D32, 0x0D34, 0x0D36},
     {0x2404, 0x3C4C, 0x28A1, 0x289A},
     {{0x10B1, 0x3324, 0x06DF}, {0x0383, 0x028D, 0x0866}, {0x10B1, 0x242C, 0x0490}, {0x0383, 0x028D, 0x06B9}},
     {0, 1}},
    {"stg1",
     0x0383,
     0x0A6B,
     Fam::Read,
     {0x0D44, 0x0D46},
     {0x042E, 0x2404},
     {{0x10B1, 0x079C, 0x0A89},
      {0x10B1, 0x31DC, 0x0AB5},
      {0x10B1, 0x1DD0, 0x0ACA},
      {0x10B1, 0x07B8, 0x0AF6},
      {0x10B1, 0x06A2, 0x0B0C}},
     {0x0D38, 0x0D3B}},
    {"stg1",
     0x0383,
     0x0B15,
     Fam::Step,
     {0x0D48, 0x0D4A, 0x0D4C, 0x0D4E, 0x0D50, 0x0D52, 0x0D54, 0x0D56, 0x0D58},
     {0x289C, 0x2404, 0x3C4C, 0x28A1, 0x289A},
     {{0x10B1, 0x3324, 0x0D8E}, {0x0383, 0x028D, 0x0F69}, {0x10B1, 0x242C, 0x0B65}, {0x0383, 0x028D, 0x0D73}}},
    {"stg1", 0x0383, 0x0F75, Fam::Blackout, {}, {}, {{0x10B1, 0x3324, 0x0F99}, {0x0383, 0x028D, 0x0FAB}}},
    // stg2
    {"stg2",
     0x03BF,
     0x02EC,
     Fam::Load,
     {},
     {},
     {{0x11AA, 0x2174, 0x0304}, {0x11AA, 0x2174, 0x032C}, {0x11AA, 0x2174, 0x034F}, {0x11AA, 0x2174, 0x0372}}},
    {"stg2",
     0x03BF,
     0x04CE,
     Fam::Blocking,
     {0x0D8A, 0x0D8C, 0x0D8E, 0x0D90},
     {0x243C, 0x3CE8, 0x293D, 0x2936},
     {{0x11AA, 0x3432, 0x0774}, {0x03BF, 0x02EC, 0x08FB}, {0x11AA, 0x253A, 0x04FF}, {0x03BF, 0x02EC, 0x074E}},
     {0, 0}},
    {"stg2",
     0x03BF,
     0x0B00,
     Fam::Read,
     {0x0D9E, 0x0DA0},
     {0x0466, 0x243C},
     {{0x11AA, 0x079C, 0x0B1E},
      {0x11AA, 0x32EA, 0x0B4A},
      {0x11AA, 0x1EDE, 0x0B5F},
      {0x11AA, 0x07B8, 0x0B8B},
      {0x11AA, 0x06A2, 0x0BA1}},
     {0x0D92, 0x0D95}},
    {"stg2",
     0x03BF,
     0x0BAA,
     Fam::Step,
     {0x0DA2, 0x0DA4, 0x0DA6, 0x0DA8, 0x0DAA, 0x0DAC, 0x0DAE, 0x0DB0, 0x0DB2},
     {0x2938, 0x243C, 0x3CE8, 0x293D, 0x2936},
     {{0x11AA, 0x3432, 0x0E23}, {0x03BF, 0x02EC, 0x0FFE}, {0x11AA, 0x253A, 0x0BFA}, {0x03BF, 0x02EC, 0x0E08}}},
    {"stg2", 0x03BF, 0x100A, Fam::Blackout, {}, {}, {{0x11AA, 0x3432, 0x102E}, {0x03BF, 0x02EC, 0x1040}}},
    // stg3
    {"stg3",
     0x03AC,
     0x02C6,
     Fam::Load,
     {},
     {},
     {{0x10EC, 0x2066, 0x02DE}, {0x10EC, 0x2066, 0x0306}, {0x10EC, 0x2066, 0x0329}, {0x10EC, 0x2066, 0x034C}}},
    {"stg3",
     0x03AC,
     0x0362,
     Fam::SetColor,
     {},
     {},
     {{0x10EC, 0x2066, 0x0378}, {0x10EC, 0x2066, 0x038E}, {0x10EC, 0x2066, 0x03A5}, {0x10EC, 0x2066, 0x03BC}}},
    {"stg3",
     0x03AC,
     0x04FE,
     Fam::Blocking,
     {0x0D74, 0x0D76, 0x0D78, 0x0D7A},
     {0x243C, 0x3C7A, 0x28CF, 0x28C8},
     {{0x10EC, 0x3324, 0x07A4}, {0x03AC, 0x02C6, 0x092B}, {0x10EC, 0x242C, 0x052F}, {0x03AC, 0x02C6, 0x077E}},
     {0, 0}},
    {"stg3",
     0x03AC,
     0x09E3,
     Fam::RotUp,
     {0x0D74},
     {0x243C},
     {{0x10EC, 0x242C, 0x0A1A}, {0x10EC, 0x242C, 0x0A60}, {0x10EC, 0x242C, 0x0A8B}, {0x03AC, 0x02C6, 0x0AA3}}},
    {"stg3",
     0x03AC,
     0x0C2D,
     Fam::Read,
     {0x0D88, 0x0D8A},
     {0x0466, 0x243C},
     {{0x10EC, 0x079C, 0x0C4B},
      {0x10EC, 0x31DC, 0x0C77},
      {0x10EC, 0x1DD0, 0x0C8C},
      {0x10EC, 0x07B8, 0x0CB8},
      {0x10EC, 0x06A2, 0x0CCE}},
     {0x0D7C, 0x0D7F}},
    {"stg3",
     0x03AC,
     0x0CD7,
     Fam::Step,
     {0x0D8C, 0x0D8E, 0x0D90, 0x0D92, 0x0D94, 0x0D96, 0x0D98, 0x0D9A, 0x0D9C},
     {0x28CA, 0x243C, 0x3C7A, 0x28CF, 0x28C8},
     {{0x10EC, 0x3324, 0x0F50}, {0x03AC, 0x02C6, 0x112B}, {0x10EC, 0x242C, 0x0D27}, {0x03AC, 0x02C6, 0x0F35}}},
    {"stg3", 0x03AC, 0x1137, Fam::Blackout, {}, {}, {{0x10EC, 0x3324, 0x115B}, {0x03AC, 0x02C6, 0x116D}}},
    // stg4
    {"stg4",
     0x037D,
     0x04AF,
     Fam::Load,
     {},
     {},
     {{0x10B8, 0x2066, 0x04C7}, {0x10B8, 0x2066, 0x04EF}, {0x10B8, 0x2066, 0x0512}, {0x10B8, 0x2066, 0x0535}}},
    {"stg4",
     0x037D,
     0x0681,
     Fam::Blocking,
     {0x0DFE, 0x0E00, 0x0E02, 0x0E04},
     {0x243C, 0x3BF6, 0x284B, 0x2844},
     {{0x10B8, 0x3324, 0x0927}, {0x037D, 0x04AF, 0x0AAE}, {0x10B8, 0x242C, 0x06B2}, {0x037D, 0x04AF, 0x0901}},
     {0, 0}},
    {"stg4",
     0x037D,
     0x0B66,
     Fam::RotUp,
     {0x0DFE},
     {0x243C},
     {{0x10B8, 0x242C, 0x0B9D}, {0x10B8, 0x242C, 0x0BE3}, {0x10B8, 0x242C, 0x0C0E}, {0x037D, 0x04AF, 0x0C26}}},
    {"stg4",
     0x037D,
     0x0D82,
     Fam::Read,
     {0x0E12, 0x0E14},
     {0x0466, 0x243C},
     {{0x10B8, 0x079C, 0x0DA0},
      {0x10B8, 0x31DC, 0x0DCC},
      {0x10B8, 0x1DD0, 0x0DE1},
      {0x10B8, 0x07B8, 0x0E0D},
      {0x10B8, 0x06A2, 0x0E23}},
     {0x0E06, 0x0E09}},
    {"stg4",
     0x037D,
     0x0E2C,
     Fam::Step,
     {0x0E16, 0x0E18, 0x0E1A, 0x0E1C, 0x0E1E, 0x0E20, 0x0E22, 0x0E24, 0x0E26},
     {0x2846, 0x243C, 0x3BF6, 0x284B, 0x2844},
     {{0x10B8, 0x3324, 0x10A5}, {0x037D, 0x04AF, 0x1280}, {0x10B8, 0x242C, 0x0E7C}, {0x037D, 0x04AF, 0x108A}}},
    {"stg4", 0x037D, 0x128C, Fam::Blackout, {}, {}, {{0x10B8, 0x3324, 0x12B0}, {0x037D, 0x04AF, 0x12C2}}},
    // stg5
    {"stg5",
     0x0360,
     0x0317,
     Fam::Load,
     {},
     {},
     {{0x0F24, 0x1FE2, 0x032F}, {0x0F24, 0x1FE2, 0x0357}, {0x0F24, 0x1FE2, 0x037A}, {0x0F24, 0x1FE2, 0x039D}}},
    {"stg5",
     0x0360,
     0x04E2,
     Fam::Blocking,
     {0x0C38, 0x0C3A, 0x0C3C, 0x0C3E},
     {0x1414, 0x2BA0, 0x17F4, 0x17EE},
     {{0x0F24, 0x2F8A, 0x0788}, {0x0360, 0x0317, 0x090F}, {0x0F24, 0x2092, 0x0513}, {0x0360, 0x0317, 0x0762}},
     {0, 0}},
    {"stg5", 0x0360, 0x0923, Fam::Whiteout, {}, {}, {{0x0F24, 0x21BA, 0x0941}, {0x0360, 0x0317, 0x0959}}},
    {"stg5",
     0x0360,
     0x0B81,
     Fam::Read,
     {0x0C4C, 0x0C4E},
     {0x043E, 0x1414},
     {{0x0F24, 0x079C, 0x0B9F},
      {0x0F24, 0x2E42, 0x0BCB},
      {0x0F24, 0x1D4C, 0x0BE0},
      {0x0F24, 0x07B8, 0x0C0C},
      {0x0F24, 0x06A2, 0x0C22}},
     {0x0C40, 0x0C43}},
    {"stg5",
     0x0360,
     0x0C2B,
     Fam::Step,
     {0x0C50, 0x0C52, 0x0C54, 0x0C56, 0x0C58, 0x0C5A, 0x0C5C, 0x0C5E, 0x0C60},
     {0x17F0, 0x1414, 0x2BA0, 0x17F4, 0x17EE},
     {{0x0F24, 0x2F8A, 0x0EA4}, {0x0360, 0x0317, 0x107F}, {0x0F24, 0x2092, 0x0C7B}, {0x0360, 0x0317, 0x0E89}}},
    {"stg5",
     0x0360,
     0x108B,
     Fam::Flash,
     {0x0C50, 0x0C60},
     {0x17F0, 0x1414},
     {{0x0F24, 0x21BA, 0x10D8}, {0x0360, 0x0317, 0x10FC}}},
    // epilog
    {"epilog",
     0x0359,
     0x000A,
     Fam::Load,
     {},
     {},
     {{0x085B, 0x1F46, 0x001F}, {0x085B, 0x1F46, 0x004B}, {0x085B, 0x1F46, 0x006F}, {0x085B, 0x1F46, 0x0093}}},
    {"epilog",
     0x0359,
     0x00BF,
     Fam::Blocking,
     {0x186E, 0x1870},
     {0x0F8A},
     {{0x085B, 0x2ECE, 0x0304},
      {0x0359, 0x000A, 0x04BB},
      {0x0359, 0x0648, 0x04C3},
      {0x085B, 0x1FF6, 0x00F0},
      {0x0359, 0x000A, 0x02D7},
      {0x0359, 0x0648, 0x02DF}},
     {2, 0x24BE}},
    {"epilog",
     0x0359,
     0x0574,
     Fam::RotTwo,
     {0x186E},
     {0x0F8A},
     {{0x085B, 0x1FF6, 0x05A6}, {0x085B, 0x1FF6, 0x05F2}, {0x085B, 0x1FF6, 0x0623}, {0x0359, 0x000A, 0x063F}}},
    {"epilog",
     0x0359,
     0x066D,
     Fam::Read,
     {0x1880, 0x186E},
     {0x0004, 0x0F8A},
     {{0x085B, 0x07A2, 0x068B},
      {0x085B, 0x2D86, 0x06B7},
      {0x085B, 0x1CB0, 0x06CC},
      {0x085B, 0x07BE, 0x06F8},
      {0x085B, 0x06A8, 0x070E}},
     {0x1874, 0x1877}},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public PalTest, public ::testing::WithParamInterface<Copy> {
protected:
    void put_str(uint16_t off, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) {
            poke8(r.DS, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    std::vector<uint8_t> entries(const std::vector<uint8_t>& p, int first, int last) const {
        return {p.begin() + 3 * first, p.begin() + 3 * last + 3};
    }
    std::vector<uint8_t> dac_entries(int first, int last) const { return entries(dac(), first, last); }
    static std::vector<uint8_t> cut(std::vector<uint8_t> v) {
        for (uint8_t& b : v) b &= 0x3F;
        return v;
    }
    void run_copy(std::initializer_list<uint16_t> args) { run(GetParam().seg, GetParam().off, args); }

    const std::vector<uint8_t> pal = pattern(29);
};

TEST_P(Copies, RegisteredAndRunAtItsProgramsAddresses) {
    const Copy& k = GetParam();
    const RegRow* row = find_row(k.program, k.seg, k.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(k));
    EXPECT_EQ(row->flags, 0u);

    use(k.program);
    for (uint16_t w : k.words) word(w);
    set_buffer(pal);

    switch (k.fam) {
        case Fam::Load:
            run_copy({kBufOff, kBufSeg, 10, 11});
            EXPECT_EQ(dac_entries(10, 11), cut(entries(pal, 10, 11)));
            break;
        case Fam::SetColor:
            run_copy({static_cast<uint16_t>(kBufOff + 15), kBufSeg, 32});
            EXPECT_EQ(dac_entries(32, 32), cut(entries(pal, 5, 5)));
            break;
        case Fam::Read:
            game.write("QVX.PAL", palette_file(17));
            put_str(k.extra[0], "rb");
            put_str(k.extra[1], "QVX.PAL");
            buffer_ptr(k.far[1]);
            run_copy({3});
            EXPECT_EQ(buffer(), file_record(3));
            EXPECT_EQ(far16(k.far[0]), 0);
            EXPECT_EQ(far16(static_cast<uint16_t>(k.far[0] + 2)), g_iob_seg);
            break;
        case Fam::RotUp:
        case Fam::RotDown:
        case Fam::RotTwo: {
            buffer_ptr(k.far[0]);
            run_copy({100, 104});
            // The run's entries in their new order.
            const int order[3][5] = {{104, 100, 101, 102, 103}, {101, 102, 103, 104, 100}, {102, 103, 100, 101, 102}};
            const int* o = order[k.fam == Fam::RotUp ? 0 : k.fam == Fam::RotDown ? 1 : 2];
            std::vector<uint8_t> want;
            for (int i = 0; i < 5; ++i) {
                const std::vector<uint8_t> e = entries(pal, o[i], o[i]);
                want.insert(want.end(), e.begin(), e.end());
            }
            EXPECT_EQ(entries(buffer(), 100, 104), want);
            EXPECT_EQ(dac_entries(100, 104), cut(want));
            break;
        }
        case Fam::Blackout:
            set_dac(std::vector<uint8_t>(768, 9));
            run_copy({111, 127});
            EXPECT_EQ(dac_entries(111, 127), std::vector<uint8_t>(51, 0));
            EXPECT_EQ(dac_entries(110, 110), std::vector<uint8_t>(3, 9));
            break;
        case Fam::Whiteout:
            run_copy({});
            EXPECT_EQ(dac(), std::vector<uint8_t>(768, 63));
            break;
        case Fam::Blocking: {
            const bool stage = k.extra[0] == 0;
            buffer_ptr(k.far[0]);
            if (stage) {
                // All three clear: a byte read anywhere else would be E7h.
                for (int c = 1; c <= 3; ++c) far8(k.far[c], 0);
            } else if (k.extra[1]) {
                far8(k.extra[1], 100);
            }
            run_copy({0});
            std::vector<uint8_t> full(768);
            for (int b = 0; b < 768; ++b) full[b] = static_cast<uint8_t>(std::min<int>(pal[b], 63));
            EXPECT_EQ(loads().back().bytes, full);
            clear_log();
            run_copy({1});
            // The first fade-out level (ceiling 63) shows the channel rules.
            const bool red_rule_all = k.extra[1] == 1;
            std::vector<uint8_t> first(768);
            for (int b = 0; b < 768; ++b) {
                const int p = pal[b];
                const int ch = b % 3;
                if (!stage) {
                    first[b] = static_cast<uint8_t>(std::min(p, 63));
                } else if (ch == 0 || red_rule_all) {
                    first[b] = static_cast<uint8_t>(p >= 63 ? 63 : 0);
                } else {
                    first[b] = 0;
                }
            }
            const auto l = loads();
            ASSERT_EQ(l.size(), stage ? 64u : k.extra[0] == 2 ? 33u : 17u);
            EXPECT_EQ(l.front().bytes, first);
            EXPECT_EQ(dac(), std::vector<uint8_t>(768, 0));
            if (!stage && k.extra[1]) {
                EXPECT_EQ(far8(k.extra[1]), k.extra[0] == 4 ? 51 : 0);
            }
            // Both directions' calls, for the list below.
            clear_log();
            run_copy({0});
            std::vector<FarCall> in = distinct_calls();
            clear_log();
            run_copy({1});
            std::vector<FarCall> both = in;
            for (const FarCall& c : distinct_calls()) both.push_back(c);
            calls.clear();
            for (FarCall c : both) {
                c.depth = 1;
                calls.push_back(c);
            }
            break;
        }
        case Fam::Step: {
            const bool flags = k.far.size() == 5;
            buffer_ptr(k.far[1]);
            // Fading in only blue takes part, fading out none: a channel
            // byte read anywhere else would be E7h.
            if (flags) {
                far8(k.far[2], 0);
                far8(k.far[3], 0);
                far8(k.far[4], 0x7F);
            }
            far16(k.far[0], 20);
            run_copy({0, 0, 5});
            if (flags) far8(k.far[4], 0);
            run_copy({1, 0, 5});
            EXPECT_EQ(far16(k.far[0]), 22);
            const auto l = loads();
            ASSERT_EQ(l.size(), 2u);
            for (int b = 0; b < 18; ++b) {
                const bool in_part = !flags || b % 3 == 2;
                EXPECT_EQ(l[0].bytes[b], in_part ? std::min<int>(pal[b], 21) : pal[b]) << b;
                EXPECT_EQ(l[1].bytes[b], !flags ? std::min<int>(pal[b], 41) : pal[b]) << b;
            }
            break;
        }
        case Fam::Flash:
            buffer_ptr(k.far[1]);
            far16(k.far[0], 10);
            run_copy({0, 3});
            EXPECT_EQ(entries(buffer(), 0, 4), (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                                                     pal[12], pal[13], pal[14]}));
            EXPECT_EQ(far16(k.far[0]), 11);
            break;
    }

    std::vector<Target> made;
    for (const FarCall& c : distinct_calls()) {
        EXPECT_EQ(c.caller, k.seg);
        made.push_back(Target{c.seg, c.off, c.ret});
    }
    ASSERT_EQ(made.size(), k.calls.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].seg, k.calls[i].seg) << i;
        EXPECT_EQ(made[i].off, k.calls[i].off) << i;
        EXPECT_EQ(made[i].ret, k.calls[i].ret) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param).substr(2); });

TEST(CopiesPerProgram, FortySixInAll) {
    std::set<std::string> names;
    for (const Copy& c : kCopies) names.insert(name_of(c));
    EXPECT_EQ(names.size(), 46u);
}

// Rows stay in address order (the interrupt handlers' rows excepted, which
// come last).
TEST(CopiesPerProgram, RowsInAddressOrder) {
    for (const ProgramRows& p : kProgramRows) {
        uint32_t last = 0;
        for (size_t i = 0; i < p.count; ++i) {
            if (p.rows[i].flags) break;
            const uint32_t at = (uint32_t{p.rows[i].seg} << 4) + p.rows[i].off;
            if (i) {
                EXPECT_GT(at, last) << p.rows[i].name;
            }
            last = at;
        }
    }
}

}  // namespace
}  // namespace paltest
