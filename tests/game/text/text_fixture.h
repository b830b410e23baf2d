// A machine with one program's registration rows and its C runtime bound as
// the runner binds them, what the resource start-up would have loaded (the
// two fonts, the code block and its pointers, the jamo arrays, the code
// tables), and the glyph blits as spies. Every far call the renderers make
// is logged with its return offset and argument words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace texttest {

// One program's text module as its build lays it out (load-relative
// segments, hexadecimal as listed for the program).
struct Layout {
    const char* program;
    uint16_t seg;           // the text module's code segment
    uint16_t string_entry;  // txt_draw_string
    uint16_t ascii_entry;   // txt_draw_ascii
    uint16_t crt_seg, fstrlen, fmemset, fmemmove;
    uint16_t gfx_seg;
    // Return offsets after _fstrlen, _fmemmove, _fmemset, gfx_put_glyph16,
    // gfx_put_glyph8x16.
    uint16_t ret[5];
    uint16_t far_data, cell;
    uint16_t jamo[3];                                // initial, medial, final arrays in the far data segment
    uint16_t tables[3];                              // DGROUP code tables: initial, medial, final
    uint16_t font16[2], code_word[2], code_byte[2];  // DGROUP word, offset
    uint16_t set_bytes[3][3];                        // initial, medial, final: write word, read word, offset
    uint16_t merge_cell[2];
    uint16_t ascii_ret_fstrlen, ascii_ret_glyph8;
    uint16_t font8[2];
};

const Layout& layout_of(const std::string& program);
extern const std::vector<Layout> kLayouts;

inline constexpr uint16_t kStringOff = 0x3000;  // test strings, in DGROUP
// The far variables lie in segments of their own, one per group of
// variables reached through one DGROUP word, 0x3000 bytes apart, so that a
// variable read through another group's word reads nothing of its own.
enum VarGroup { kFontVars, kCodeWordVar, kCodeByteVar, kInitialSetVar, kMedialSetVar, kFinalSetVar };
inline constexpr uint16_t var_seg(int group) { return static_cast<uint16_t>(0x6800 + 0x300 * group); }
inline constexpr uint16_t kFont16Seg = 0x6000, kFont8Seg = 0x6100, kFontOff = 0x0400;
inline constexpr uint16_t kCodeSeg = 0x6200, kCodeOff = 0x0010;
inline constexpr uint16_t kY = 40;

// Offset of the 8x16 font glyph of c: (c - 20h) * 16 from the font.
inline uint16_t font16_glyph(uint8_t c) { return static_cast<uint16_t>(kFontOff + (c - 0x20) * 16); }

// The fixture's jamo glyph: glyph g of set s of a class has a pattern of
// its own in the rows of its class (initial 0-4, medial 5-9, final 10-15).
enum Jamo { kInitial, kMedial, kFinal };
std::vector<uint8_t> jamo_glyph(Jamo cls, int set, int glyph);
// The code tables: not the identity.
uint8_t code_table(Jamo cls, int code);
// Which (set, glyph) of a class a composed cell holds; {-1, -1} for none.
struct Pick {
    int set = -1, glyph = -1;
    bool operator==(const Pick&) const = default;
};
Pick pick_of(const std::vector<uint8_t>& cell, Jamo cls);
// The cell composed of the given picks.
std::vector<uint8_t> cell_of(Pick initial, Pick medial, Pick final);

// What the resource start-up leaves for the program's text module, with
// its DGROUP at ds and its far data segment at fd (absolute): the 8x16 and
// 8x8 fonts whose glyph of c encodes c, the code block and its two pointers,
// the jamo arrays and the code tables. The far variables lie in the
// var_seg() segments that their DGROUP words name; the merge loops' word
// names fd.
void place_resources(const Layout& lay, uint16_t ds, uint16_t fd);

// A logged far call: target, return offset, caller's absolute segment, the
// argument words above the return address.
struct Call {
    uint16_t seg, off, ret, caller;
    uint16_t args[6];
};

// An expected call: target, return offset and its first argument words.
struct Want {
    uint16_t seg, off, ret;
    std::vector<uint16_t> args;
};
// The calls in order, each from the caller segment `caller` (absolute).
::testing::AssertionResult calls_are(const std::vector<Call>& have, const std::vector<Want>& want, uint16_t caller);

class TextTest : public qxtest::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the program: rows, runtime, data, spies (blits left to their
    // rows when real_blits).
    void use_program(const std::string& program, bool real_blits = false);

    // Calls with a string in DGROUP; x is read back from its argument slot.
    void draw_string(const std::string& s, uint16_t x, uint16_t colour = 0x000F);
    void draw_string_intro(const std::string& s, uint16_t x, uint16_t page, uint16_t colour = 0x000F);
    void draw_ascii(const std::string& s, uint16_t x, uint16_t colour = 0x000F);

    // The calls out of the routine, without the call into it.
    std::vector<Call> calls;
    uint16_t x_after = 0;  // the x argument slot at the return

    // Absolute segments.
    uint16_t dgroup() const;
    uint16_t far_data() const;
    uint16_t font16_off() const { return kFontOff; }

    // Expected calls of the loaded program's copies.
    Want fstrlen(uint16_t ret) const;
    Want memmove(uint16_t src_off) const;
    Want memset() const;
    Want glyph16(uint16_t x, uint16_t colour = 0x000F) const;
    Want glyph8x16(uint16_t x, uint8_t c, uint16_t colour = 0x000F) const;
    uint16_t caller() const;  // the text module's absolute segment
    // The initial glyph's source for a set and an initial code.
    uint16_t initial_source(int set, int code) const;

    std::vector<uint8_t> cell() const;
    uint8_t set_byte(Jamo cls) const;
    void preset_sets(uint8_t initial, uint8_t medial, uint8_t final);

    const Layout* lay = nullptr;
    qxtest::TempDir game;
    std::optional<qxtest::Spies> spies;
};

}  // namespace texttest
