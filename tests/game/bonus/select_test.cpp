// The prize pick: the cursor over the open slots, the blinking picture, the
// keys that end the pick, and what the pick leaves in the stored
// background and the prize tables.
#include <gtest/gtest.h>

#include "tests/game/bonus/bonus_fixture.h"

namespace bonustest {
namespace {

class Select : public BonusTest {
protected:
    // Runs the pick: the InputWord of frame n + 1 is inputs[n] (set during
    // frame n's retrace wait), and Enter goes down in the last frame.
    uint16_t pick(const std::vector<uint16_t>& inputs, uint8_t enter = 0x1C) {
        set_input(0);
        set_scan(0);
        size_t frame = 0;
        on_retrace = [&, this](const qxtest::SpyCall&) {
            ++frame;
            if (frame <= inputs.size()) set_input(inputs[frame - 1]);
            if (frame == inputs.size() + 1) set_scan(enter);
        };
        run(k->select_off);
        on_retrace = nullptr;
        return r.AX;
    }
};

constexpr uint16_t U = INPUT_UP, D = INPUT_DOWN, L = INPUT_LEFT, R = INPUT_RIGHT;

TEST_P(Select, CursorMoves) {
    set_codes({25, 26, 27, 28, 29, 30, 31, 32, 33});
    struct Case {
        std::vector<uint8_t> open;
        std::vector<uint16_t> inputs;
        uint16_t slot;
    };
    const std::vector<uint8_t> all(9, 1), some{0, 0, 1, 0, 0, 1, 0, 1, 0}, one{0, 0, 0, 0, 1, 0, 0, 0, 0};
    const Case cases[] = {
        {all, {}, 0},
        {all, {D, D, U}, 1},
        {all, {U}, 8},            // from the lowest to the highest
        {all, {D, D, U | D}, 1},  // up and down together: up
        {all, {R, 0, R}, 2},
        {some, {}, 2},  // the lowest open slot
        {some, {U}, 7},
        {some, {U, D}, 2},
        {some, {D}, 5},
        {some, {L}, 7},
        {some, {R, R, R}, 2},  // closed slots are skipped, the highest wraps
        {one, {U, D, L, R}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        set_left(c.open);
        EXPECT_EQ(pick(c.inputs), c.slot);
        EXPECT_EQ(left(c.slot), 0);
        EXPECT_EQ(owned(c.slot), 1);
    }
}

TEST_P(Select, OnlyEnterAndSpaceEndThePick) {
    set_left(std::vector<uint8_t>(9, 1));
    set_codes({25, 26, 27, 28, 29, 30, 31, 32, 33});
    const uint8_t scans[] = {0x9C, 0xB9, 0x01, 0x1D, 0x39};
    size_t frame = 0;
    on_retrace = [&](const qxtest::SpyCall&) {
        if (frame < 5) set_scan(scans[frame]);
        ++frame;
    };
    run(k->select_off);
    EXPECT_EQ(frame, 5u);
    EXPECT_EQ(r.AX, 0);
    frame = 0;
    set_left(std::vector<uint8_t>(9, 1));
    set_scan(0x1C);  // still down on entry: the first frame ends it
    on_retrace = [&](const qxtest::SpyCall&) { ++frame; };
    set_input(D);
    run(k->select_off);
    EXPECT_EQ(frame, 1u);
    EXPECT_EQ(r.AX, 1);
}

TEST_P(Select, ThePictureBlinksFourOnFourOff) {
    set_left(std::vector<uint8_t>(9, 1));
    set_codes({25, 26, 27, 28, 29, 30, 31, 32, 33});
    std::vector<bool> shown;  // frame n's blink, seen at frame n + 1's retrace
    int frame = 0;
    on_retrace = [&](const qxtest::SpyCall&) {
        if (++frame > 1) shown.push_back(pixel(shown_page(), 160, 100) == colour_of(10));
        if (frame == 20) set_scan(0x39);
    };
    run(k->select_off);
    ASSERT_EQ(shown.size(), 19u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const size_t n = i + 1;
        EXPECT_EQ(shown[i], n % 8 <= 3) << "frame " << n;
    }
}

TEST_P(Select, ThePickMovesTheIconToTheHeldColumn) {
    fill_area(0xA800, 0xEE);
    set_left({0, 0, 0, 1, 1, 0, 0, 0, 0});
    set_codes({25, 26, 27, 28, 31, 30, 29, 32, 33});
    page_rec().set(DrawPage::tint, 9);
    const uint16_t page = page_rec().get(DrawPage::page_seg);
    EXPECT_EQ(pick({D}), 4);
    const int y = 20 * 4 + 12;
    for (int dx = 0; dx < kFrameW; ++dx) {
        for (int dy = 0; dy < kFrameH; ++dy) {
            EXPECT_EQ(pixel(0xA800, 300 + dx, y + dy), colour_of(31));
            EXPECT_EQ(pixel(0xA800, 45 + dx, 20 * 4 + 16 + dy), 0);
        }
    }
    EXPECT_EQ(pixel(0xA800, 299, y), 0xEE);
    EXPECT_EQ(pixel(0xA800, 44, 20 * 4 + 16), 0xEE);
    // The last frame shows the changed background, without cursor or blink.
    EXPECT_EQ(pixel(shown_page(), 300, y), colour_of(31));
    EXPECT_EQ(pixel(shown_page(), 160, 100), 0xEE);
    EXPECT_EQ(page_rec().get(DrawPage::tint), 0);
    const size_t flips = calls_of(spy_retrace).size() + 1;
    EXPECT_EQ(page_rec().get(DrawPage::page_seg), flips % 2 ? page ^ 0x0400 : page);
    EXPECT_EQ(left(3), 1);
    EXPECT_EQ(left(4), 0);
    EXPECT_EQ(owned(4), 1);
    const auto notes = calls_of(spy_note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].args[0], 2);
    EXPECT_EQ(notes[0].args[1], 127);
    const auto waits = calls_of(spy_wait);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].args[0], 1000);
    for (const auto& c : spies.calls) EXPECT_EQ(c.ret_off, k->select_off);
}

TEST_P(Select, NoOpenPrizeReturnsAtOnce) {
    set_left(std::vector<uint8_t>(9, 0));
    const uint16_t page = page_rec().get(DrawPage::page_seg);
    run(k->select_off);
    EXPECT_EQ(r.AX, bonus::kNoSlot);
    EXPECT_TRUE(spies.calls.empty());
    EXPECT_EQ(page_rec().get(DrawPage::page_seg), page);
    for (int s = 0; s < 9; ++s) EXPECT_EQ(owned(s), 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, Select, testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bonustest
