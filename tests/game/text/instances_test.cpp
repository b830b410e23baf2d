// Every program's copies of the two renderers: each registered under its
// name at its address and bound to its family and to its own program's
// instance (runtime and blitter addresses, return offsets, far data, jamo
// arrays, code tables, far variables and the words that reach them).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/programs.h"
#include "core/routine.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

struct Copy {
    const char* program;
    bool ascii;  // txt_draw_ascii, else txt_draw_string
};

std::string name_of(const Copy& c) {
    const Layout& l = layout_of(c.program);
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, l.seg, c.ascii ? l.ascii_entry : l.string_entry);
    return text;
}

std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

std::vector<Copy> all_copies() {
    std::vector<Copy> out;
    for (const Layout& l : kLayouts) {
        out.push_back({l.program, true});
        out.push_back({l.program, false});
    }
    return out;
}

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public TextTest, public ::testing::WithParamInterface<Copy> {};

TEST_P(Copies, RegisteredAndBoundToItsFamilyAndInstance) {
    const Copy& k = GetParam();
    use_program(k.program);
    const uint16_t entry = k.ascii ? lay->ascii_entry : lay->string_entry;
    const RegRow* row = find_row(k.program, lay->seg, entry);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(k));
    EXPECT_EQ(row->flags, 0u);

    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    const uint32_t at = code_addr(lay->seg, entry);
    const bool intro = std::string(k.program) == "prolog";

    if (k.ascii) {
        draw_ascii("A", 30, 0x010F);
        const Want len{lay->crt_seg, lay->fstrlen, lay->ascii_ret_fstrlen, {kStringOff, dgroup()}};
        EXPECT_TRUE(calls_are(
            calls,
            {len, {lay->gfx_seg, 0x0A01, lay->ascii_ret_glyph8, {30, kY, 0x010F, kFontOff + 0x21 * 8, kFont8Seg}}, len},
            caller()));
        EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>{at + 1});
        return;
    }

    // A syllable with all three jamo, then a font character.
    preset_sets(3, 0, 2);
    const std::string s =
        "\x89\xB7"
        "A";
    if (intro) {
        draw_string_intro(s, 20, 1);
    } else {
        draw_string(s, 20);
    }
    EXPECT_TRUE(calls_are(calls,
                          {fstrlen(lay->ret[0]), memmove(initial_source(6, 2)), glyph16(20), fstrlen(lay->ret[0]),
                           glyph8x16(36, 'A'), fstrlen(lay->ret[0])},
                          caller()));
    EXPECT_EQ(peek16(kCodeSeg, kCodeOff), 0x89B7);
    EXPECT_EQ(set_byte(kInitial), 6);
    EXPECT_EQ(set_byte(kMedial), 1);
    EXPECT_EQ(set_byte(kFinal), 2);
    EXPECT_EQ(cell(), cell_of({6, code_table(kInitial, 2)}, {1, code_table(kMedial, 13)}, {2, code_table(kFinal, 23)}));
    ASSERT_FALSE(poll.loop_ids.empty());
    EXPECT_EQ(poll.loop_ids.front(), at + 4);
    EXPECT_EQ(poll.loop_ids.back(), at + 1);

    // A syllable without an initial starts from _fmemset.
    if (intro) {
        draw_string_intro("\x84\x61", 0, 1);
    } else {
        draw_string("\x84\x61", 0);
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls_are({calls[1]}, {memset()}, caller()));
    EXPECT_EQ(cell(), cell_of({}, {0, code_table(kMedial, 3)}, {}));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Copies, ::testing::ValuesIn(all_copies()),
                         [](const auto& info) { return name_of(info.param).substr(2); });

}  // namespace
}  // namespace texttest
