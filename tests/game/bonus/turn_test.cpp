// The two steps of a turn: the opponent's roll and spin, and the countdown
// with the answer window that takes the player's hand.
#include <gtest/gtest.h>

#include "dos/crt_shims.h"
#include "tests/game/bonus/bonus_fixture.h"

namespace bonustest {
namespace {

class Roll : public BonusTest {
protected:
    // A generator state whose next roll (rand % 100 + 1) is `roll`.
    static uint32_t state_for(int roll) {
        for (uint32_t s = 1;; ++s) {
            uint32_t t = s;
            if (msc_rand(t) % 100 + 1 == roll) return s;
        }
    }
};

TEST_P(Roll, DecisionTable) {
    const bool full = std::string(GetParam()) == "stg2";  // the other copies take a few rows
    int done = 0;
    for (uint16_t late : {0, 1}) {
        for (uint16_t odds : {0, 1, 50, 60, 70, 101}) {
            for (int roll : {1, 49, 50, 60, 69, 70, 100}) {
                for (uint8_t hand = 0; hand < 3; ++hand) {
                    if (!full && (done++ % 17) != 0) continue;
                    SCOPED_TRACE(testing::Message()
                                 << "late " << late << " odds " << odds << " roll " << roll << " hand " << int{hand});
                    spies.calls.clear();
                    g_rand_state = state_for(roll);
                    uint32_t after = g_rand_state;
                    msc_rand(after);
                    wr16(dgroup, k->win_odds, odds);
                    set_dg8(k->player_hand, hand);
                    set_dg8(k->opponent_hand, 7);
                    run(k->roll_off, {late});

                    const bool won = late == 0 && roll < odds;
                    const uint8_t want = won ? (hand + 2) % 3 : (hand + 1) % 3;
                    EXPECT_EQ(dg8(k->opponent_hand), want);
                    EXPECT_EQ(dg8(k->player_hand), hand);
                    EXPECT_EQ(g_rand_state, after);
                    EXPECT_EQ(pixel(shown_page(), 160, 40), colour_of(4 + want));
                    EXPECT_EQ(calls_of(spy_note).size(), 24u);
                }
            }
        }
    }
}

TEST_P(Roll, TwentyFourStepsWithGrowingWaits) {
    g_rand_state = 5;
    wr16(dgroup, k->win_odds, 50);
    set_dg8(k->player_hand, 1);
    std::vector<uint8_t> shown;
    on_retrace = [this, &shown](const qxtest::SpyCall&) {
        if (!calls_of(spy_wait).empty() || shown.size() > 0) shown.push_back(pixel(shown_page(), 160, 40));
    };
    run(k->roll_off, {1});
    const uint8_t decided = 2;  // late: the hand that beats 1
    EXPECT_EQ(dg8(k->opponent_hand), decided);

    const auto notes = calls_of(spy_note);
    ASSERT_EQ(notes.size(), 24u);
    for (const auto& n : notes) {
        EXPECT_EQ(n.args[0], 2);
        EXPECT_EQ(n.args[1], 127);
        EXPECT_EQ(n.ret_off, k->roll_off + 0x7E);
    }
    const auto waits = calls_of(spy_wait);
    ASSERT_EQ(waits.size(), 24u);
    for (size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(waits[i].args[0], 10 * i);
        EXPECT_EQ(waits[i].ret_off, k->roll_off + 0xBB);
    }
    for (uint16_t ret : ret_offs(spy_retrace)) EXPECT_EQ(ret, k->roll_off + 0x71);
    // The hands shown by spin frames 1 to 23 (seen at the next step's
    // retrace), then the last one on screen now.
    ASSERT_EQ(shown.size(), 23u);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], colour_of(4 + (decided + 1 + i) % 3)) << i;
    EXPECT_EQ(pixel(shown_page(), 160, 40), colour_of(4 + decided));
}

class Message : public BonusTest {
protected:
    uint16_t window() const { return static_cast<uint16_t>(k->message_off + 0xDC); }
    uint16_t countdown() const { return static_cast<uint16_t>(k->message_off + 0x4C); }
    size_t retraces_at(uint16_t ret) const {
        size_t n = 0;
        for (uint16_t r : ret_offs(spy_retrace)) n += r == ret;
        return n;
    }
};

TEST_P(Message, KeyInTheWindowPicksTheHand) {
    struct Case {
        uint16_t bits;
        uint8_t hand;
    };
    const Case cases[] = {
        {INPUT_UP, 1},
        {INPUT_DOWN, 1},
        {INPUT_LEFT, 0},
        {INPUT_RIGHT, 2},
        {INPUT_FIRE, 2},
        {INPUT_UP | INPUT_LEFT, 1},
        {INPUT_DOWN | INPUT_RIGHT, 1},
        {0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        spies.calls.clear();
        set_input(0);
        set_dg8(k->player_hand, 9);
        int seen = 0;
        on_retrace = [&](const qxtest::SpyCall& call) {
            if (call.ret_off == window() && ++seen == 3) set_input(static_cast<uint16_t>(c.bits | INPUT_KEY_DOWN));
        };
        run(k->message_off);
        EXPECT_EQ(r.AX, 0);
        EXPECT_EQ(dg8(k->player_hand), c.hand);
        EXPECT_EQ(retraces_at(window()), 3u);
        EXPECT_EQ(ret_offs(spy_note),
                  (std::vector<uint16_t>{
                      static_cast<uint16_t>(k->message_off + 0x44), static_cast<uint16_t>(k->message_off + 0x44),
                      static_cast<uint16_t>(k->message_off + 0x44), static_cast<uint16_t>(k->message_off + 0xBB),
                      static_cast<uint16_t>(k->message_off + 0x1A0)}));
        // The frame after the key shows the picked hand and no prompt.
        EXPECT_EQ(pixel(shown_page(), 160, 160), colour_of(1 + c.hand));
        EXPECT_EQ(pixel(shown_page(), 160, 100), 0);
    }
}

TEST_P(Message, NoKeyRunsOutAfterTwentyOnePrompts) {
    // A key already down when the window opens does not count.
    set_input(INPUT_KEY_DOWN | INPUT_UP);
    set_dg8(k->player_hand, 1);
    std::vector<uint8_t> frames;  // the picture at the centre of each frame, seen at the next retrace
    on_retrace = [&](const qxtest::SpyCall& call) {
        if (call.ret_off == window() && frames.size() == 57) set_input(INPUT_UP);
        if (!spies.calls.empty() && calls_of(spy_retrace).size() > 1) frames.push_back(pixel(shown_page(), 160, 100));
    };
    run(k->message_off);
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(dg8(k->player_hand), 1);
    EXPECT_EQ(retraces_at(countdown()), 57u);
    EXPECT_EQ(retraces_at(window()), 21u);
    EXPECT_EQ(calls_of(spy_note).size(), 4u);
    ASSERT_EQ(frames.size(), 77u);
    for (size_t i = 0; i < frames.size(); ++i) {
        const int want = i < 19 ? 15 : i < 38 ? 14 : i < 57 ? 13 : 8;
        EXPECT_EQ(frames[i], colour_of(want)) << i;
    }
    EXPECT_EQ(pixel(shown_page(), 160, 100), colour_of(8));
    EXPECT_EQ(input() & INPUT_KEY_DOWN, 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, Roll, testing::ValuesIn(kPrograms));
INSTANTIATE_TEST_SUITE_P(Copies, Message, testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bonustest
