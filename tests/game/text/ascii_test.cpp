// txt_draw_ascii of the select program (its one caller): one 8x8 cell per
// byte, the length measured before every character.
#include <gtest/gtest.h>

#include <string>

#include "core/routine.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

class DrawAscii : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        use_program("sel");
    }
    Want len() const { return Want{lay->crt_seg, lay->fstrlen, 0x0A0E, {kStringOff, dgroup()}}; }
    Want glyph8(uint16_t x, uint16_t glyph_off, uint16_t colour = 0x000F) const {
        return Want{lay->gfx_seg, 0x0A01, 0x0A5B, {x, kY, colour, glyph_off, kFont8Seg}};
    }
};

TEST_F(DrawAscii, TwoCharactersAreFiveCallsInOrder) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    draw_ascii("AB", 10);
    EXPECT_TRUE(calls_are(
        calls, {len(), glyph8(10, kFontOff + 0x21 * 8), len(), glyph8(18, kFontOff + 0x22 * 8), len()}, caller()));
    EXPECT_EQ(r.AX, 2);
    EXPECT_EQ(r.CX, 2);
    EXPECT_EQ(r.ZF, 1);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
}

TEST_F(DrawAscii, EveryCodeIsDrawnFromItsPlaceAroundTheFont) {
    struct Case {
        uint8_t code;
        uint16_t font_off, glyph_off;
    };
    const Case cases[] = {
        {0x20, kFontOff, kFontOff},             // a space is the font's first glyph
        {0x05, kFontOff, kFontOff - 256 + 40},  // below the font
        {0x7F, kFontOff, kFontOff + 760},       // right after it
        {0xFF, kFontOff, kFontOff + 0xDF * 8},
        {0x01, 0x0010, 0xFF18},  // the offset wraps in the segment
    };
    for (const Case& c : cases) {
        poke16(var_seg(kFontVars), lay->font8[1], c.font_off);
        draw_ascii(std::string(1, static_cast<char>(c.code)), 0);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].args[3], c.glyph_off) << int{c.code};
        EXPECT_EQ(calls[1].args[4], kFont8Seg);
    }
}

TEST_F(DrawAscii, TheColourWordIsPassedWhole) {
    draw_ascii("Y", 88, 0x010F);
    EXPECT_TRUE(calls_are(calls, {len(), glyph8(88, kFontOff + 0x39 * 8, 0x010F), len()}, caller()));
}

TEST_F(DrawAscii, AnEmptyStringMeasuresOnce) {
    draw_ascii("", 88);
    EXPECT_TRUE(calls_are(calls, {len()}, caller()));
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.CX, 0);
}

TEST_F(DrawAscii, XWrapsAtSixteenBits) {
    draw_ascii("AB", 0xFFFC);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].args[0], 0xFFFC);
    EXPECT_EQ(calls[3].args[0], 0x0004);
}

TEST_F(DrawAscii, TheLoopPollsOncePerCharacter) {
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    draw_ascii("ABC", 0);
    EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>(3, code_addr(0x0382, 0x09E9) + 1));
}

}  // namespace
}  // namespace texttest
