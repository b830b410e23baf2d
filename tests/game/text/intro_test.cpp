// The intro's build of txt_draw_string: per character, its page flag sends
// the cell to the drawing page or, with the string's pixel width as stride,
// into the byte-per-pixel line image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

constexpr uint16_t kLineSeg = 0x5000;

class IntroString : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        use_program("prolog");
        DrawPageRef(lay->gfx_seg).set(DrawPage::glyph_buffer, FarPtr{0x0000, kLineSeg});
    }
    Want linear8(uint16_t x, uint8_t c, uint16_t stride, uint16_t colour = 0x000F) const {
        return Want{lay->gfx_seg, 0x099E, 0x0C1A, {x, kY, colour, font16_glyph(c), kFont16Seg, stride}};
    }
    Want linear16(uint16_t x, uint16_t stride, uint16_t colour = 0x000F) const {
        return Want{lay->gfx_seg, 0x0944, 0x0B71, {x, kY, colour, lay->cell, far_data(), stride}};
    }
};

TEST_F(IntroString, OnlyTheLowByteOfThePageFlagCounts) {
    struct Case {
        uint16_t page;
        bool line;
    };
    for (const Case& c : {Case{0x0100, true}, Case{0x0000, true}, Case{0x0001, false}, Case{0xFF80, false}}) {
        draw_string_intro("A", 8, c.page);
        if (c.line) {
            EXPECT_TRUE(
                calls_are(calls, {fstrlen(0x06DE), fstrlen(0x0BD5), linear8(8, 'A', 8), fstrlen(0x06DE)}, caller()))
                << c.page;
        } else {
            EXPECT_TRUE(calls_are(calls, {fstrlen(0x06DE), glyph8x16(8, 'A'), fstrlen(0x06DE)}, caller())) << c.page;
        }
        EXPECT_EQ(x_after, 16);
    }
}

TEST_F(IntroString, TheLineImageStrideIsThePixelWidthOfTheWholeString) {
    draw_string_intro("ABC", 0, 0);
    EXPECT_TRUE(
        calls_are(calls,
                  {fstrlen(0x06DE), fstrlen(0x0BD5), linear8(0, 'A', 24), fstrlen(0x06DE), fstrlen(0x0BD5),
                   linear8(8, 'B', 24), fstrlen(0x06DE), fstrlen(0x0BD5), linear8(16, 'C', 24), fstrlen(0x06DE)},
                  caller()));
}

TEST_F(IntroString, AJohabCellGoesToTheLineImageAfterItIsComposed) {
    preset_sets(3, 0, 2);
    draw_string_intro(
        "\x88\x61"
        "A",
        0, 0, 0x0007);
    EXPECT_TRUE(calls_are(calls,
                          {fstrlen(0x06DE), memmove(initial_source(0, 2)), fstrlen(0x0B51), linear16(0, 24, 0x0007),
                           fstrlen(0x06DE), fstrlen(0x0BD5), linear8(16, 'A', 24, 0x0007), fstrlen(0x06DE)},
                          caller()));
    // The same cell and set bytes as on the page.
    EXPECT_EQ(cell(), cell_of({0, code_table(kInitial, 2)}, {0, code_table(kMedial, 3)}, {}));
    EXPECT_EQ(set_byte(kInitial), 0);
}

TEST_F(IntroString, OnThePageItIsTheWalkOfEveryOtherProgram) {
    preset_sets(3, 0, 2);
    draw_string_intro(
        "\x89\xB7"
        "A",
        4, 1);
    EXPECT_TRUE(calls_are(calls,
                          {fstrlen(0x06DE), memmove(initial_source(6, 2)), glyph16(4), fstrlen(0x06DE),
                           glyph8x16(20, 'A'), fstrlen(0x06DE)},
                          caller()));
    EXPECT_EQ(x_after, 28);
}

TEST_F(IntroString, AnEmptyStringDrawsNothingWhateverThePage) {
    for (uint16_t page : {0, 1}) {
        draw_string_intro("", 8, page);
        EXPECT_TRUE(calls_are(calls, {fstrlen(0x06DE)}, caller()));
        EXPECT_EQ(x_after, 8);
    }
}

TEST_F(IntroString, ALongLineHasALongStride) {
    draw_string_intro(std::string(33, 'x'), 0, 0);
    ASSERT_EQ(calls.size(), 3u * 33 + 1);
    EXPECT_EQ(calls[2].args[5], 264);
    EXPECT_EQ(calls[98].args[5], 264);
}

}  // namespace
}  // namespace texttest
