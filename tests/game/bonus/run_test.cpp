// The whole bonus screen: set-up and stored background, intro, won and lost
// turns, the prizes' effects, the end tests and the chain to the next
// program.
#include <gtest/gtest.h>

#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "tests/game/bonus/bonus_fixture.h"

namespace bonustest {
namespace {

using P = PlayerBlock;

class Run : public BonusTest {
protected:
    void SetUp() override {
        BonusTest::SetUp();
        set_codes({25, 26, 27, 28, 29, 30, 31, 32, 33});
        set_left(std::vector<uint8_t>(9, 1));
        ship().set(P::bonus_draws, 1);
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 0);
        ship().set(P::barrier, 0);
        ship().set(P::orbiter, 0);
        set_odds(101);
        // The player answers up in the third prompt frame; the pick takes
        // the cursor's first slot.
        on_retrace = [this](const qxtest::SpyCall& c) {
            if (c.ret_off == k->message_off + 0xDC && ++prompts % 3 == 0) set_input(INPUT_KEY_DOWN | INPUT_UP);
            if (c.ret_off == k->select_off) set_scan(0x1C);
        };
    }
    void set_odds(uint16_t v) { wr16(dgroup, k->win_odds, v); }
    uint16_t at(uint16_t d) const { return static_cast<uint16_t>(k->run_off + d); }
    std::vector<uint16_t> rets(int spy) const { return ret_offs(spy); }
    std::vector<uint16_t> args0(int spy) const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_of(spy)) out.push_back(c.args[0]);
        return out;
    }
    size_t retraces_at(uint16_t ret) const {
        size_t n = 0;
        for (uint16_t x : ret_offs(spy_retrace)) n += x == ret;
        return n;
    }
    int prompts = 0;
};

TEST_P(Run, AWonTurnTakesTheLastPrize) {
    set_left({0, 0, 0, 0, 0, 0, 0, 1, 0});
    ship().set(P::shield, 5);
    set_record(0x0A, 9);
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x526)}));
    EXPECT_EQ(args0(spy_chain), (std::vector<uint16_t>{0}));
    EXPECT_EQ(songs, (std::vector<uint8_t>{12, 13}));
    EXPECT_EQ(rets(spy_song), (std::vector<uint16_t>{at(0x26F), at(0x409)}));
    EXPECT_EQ(ship().get(P::shield), 9);  // slot 7 holds kind 32
    EXPECT_EQ(ship().get(P::bonus_draws), 1);
    EXPECT_EQ(rd8(world(), k->phase), 100);
    EXPECT_EQ(page_rec().get(DrawPage::clip_top), 0);
    EXPECT_EQ(page_rec().get(DrawPage::clip_bottom), 200);
    EXPECT_EQ(rets(spy_fade), (std::vector<uint16_t>{at(0x13C), at(0x287)}));
    EXPECT_EQ(args0(spy_fade), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(rets(spy_fill), (std::vector<uint16_t>{at(0x148), at(0x170)}));
    EXPECT_EQ(rets(spy_palette), (std::vector<uint16_t>{at(0x159)}));
    EXPECT_EQ(args0(spy_palette), (std::vector<uint16_t>{15}));
    EXPECT_TRUE(calls_of(spy_wait).size() >= 1);  // the pick's pause only
    for (uint16_t x : rets(spy_wait)) EXPECT_NE(x, at(0x5C5));
}

TEST_P(Run, ALostTurnCostsThePass) {
    set_odds(0);
    ship().set(owned_flag_of(26), 1);
    ship().set(owned_flag_of(29), 1);
    ship().set(P::barrier, 3);
    ship().set(P::orbiter, 1);
    const uint32_t seed = static_cast<uint16_t>(kHeadlessEpoch);
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x5E4)}));
    EXPECT_EQ(songs, (std::vector<uint8_t>{12, 11}));
    EXPECT_EQ(ship().get(P::bonus_draws), 0);
    EXPECT_TRUE(calls_of(spy_wait).empty() || rets(spy_wait).back() != at(0x5C5));
    // The holdings mirrored: slots 1 and 4 (kinds 26, 29), 6 and 8.
    const uint8_t held[9] = {0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int s = 0; s < 9; ++s) {
        EXPECT_EQ(owned(s), held[s]) << s;
        const int y = 20 * s + 12;
        EXPECT_EQ(pixel(0xA800, 40, y), colour_of(25 + s)) << s;
        EXPECT_EQ(pixel(0xA800, 300, y), held[s] ? colour_of(25 + s) : 0) << s;
    }
    EXPECT_EQ(pixel(0xA800, 280 - kFrameW, (200 - kFrameH) / 2), colour_of(7));
    EXPECT_EQ(pixel(0xA800, 280, (200 - kFrameH) / 2), 0);
    // time seeds the generator: ten border frames, then the turn's roll.
    uint32_t state = seed;
    for (int i = 0; i < 11; ++i) msc_rand(state);
    EXPECT_EQ(g_rand_state, state);
}

TEST_P(Run, WonTurnsCostNoPassAndPauseBeforeTheNext) {
    ship().set(P::bonus_draws, 2);
    on_wait = [this](const qxtest::SpyCall& c) {
        if (c.ret_off == at(0x5C5)) set_odds(0);  // the turns after the first are lost
    };
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(songs, (std::vector<uint8_t>{12, 13, 11, 11}));
    size_t pauses = 0;
    for (const auto& c : calls_of(spy_wait)) {
        if (c.ret_off != at(0x5C5)) continue;
        ++pauses;
        EXPECT_EQ(c.args[0], 1000);
    }
    EXPECT_EQ(pauses, 2u);
    EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x5E4)}));
    // The answer's Up is still held in the pick's first frame: slot 8.
    EXPECT_EQ(owned(8), 1);
    EXPECT_EQ(left(8), 0);
}

TEST_P(Run, PrizeEffects) {
    struct Case {
        uint16_t kind;
        uint8_t lives;
        int16_t shield;
        uint8_t special, owned_kind, barrier, orbiter, lives_after;
    };
    const Case cases[] = {
        {25, 3, 100, 25, 25, 0, 0, 3}, {27, 3, 100, 27, 27, 0, 0, 3}, {29, 3, 100, 29, 29, 0, 0, 3},
        {30, 3, 100, 26, 0, 0, 0, 3},  {31, 3, 100, 26, 0, 0, 0, 3},  {32, 3, 9, 26, 0, 0, 0, 3},
        {33, 3, 100, 26, 0, 10, 0, 3}, {34, 3, 100, 26, 0, 0, 0, 4},  {34, 255, 100, 26, 0, 0, 0, 255},
        {35, 3, 100, 26, 0, 0, 1, 3},  {24, 3, 100, 26, 0, 0, 0, 3},  {36, 3, 100, 26, 0, 0, 0, 3},
    };
    set_record(0x0A, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " lives " << int{c.lives});
        spies.calls.clear();
        songs.clear();
        set_left({1, 0, 0, 0, 0, 0, 0, 0, 0});
        set_codes({c.kind, 25, 25, 25, 25, 25, 25, 25, 25});
        ship().set(P::lives, c.lives);
        ship().set(P::shield, 100);
        ship().set(P::special_weapon, 26);
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 0);
        ship().set(P::barrier, 0);
        ship().set(P::orbiter, 0);
        ship().set(P::bonus_draws, 1);
        ASSERT_TRUE(run(k->run_off));
        EXPECT_EQ(ship().get(P::lives), c.lives_after);
        EXPECT_EQ(ship().get(P::shield), c.shield);
        EXPECT_EQ(ship().get(P::special_weapon), c.special);
        for (uint8_t kind = 25; kind <= 29; ++kind) EXPECT_EQ(ship().get(owned_flag_of(kind)), kind == c.owned_kind);
        EXPECT_EQ(ship().get(P::barrier), c.barrier);
        EXPECT_EQ(ship().get(P::orbiter), c.orbiter);
        EXPECT_EQ(ship().get(P::bonus_draws), 1);
        EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x526)}));
    }
}

TEST_P(Run, EveryHoldingAtEntryStillPlaysATurn) {
    for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 1);
    ship().set(P::barrier, 1);
    ship().set(P::orbiter, 1);
    set_left({0, 0, 0, 0, 0, 1, 0, 0, 0});
    set_owned(5, 1);
    set_owned(7, 1);
    ship().set(P::bonus_draws, 3);
    // Only slot 7 is not held after the mirror; picking slot 5 leaves it so,
    // and the pick closes the last prize.
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(owned(7), 0);
    EXPECT_EQ(owned(5), 1);
    EXPECT_EQ(retraces_at(static_cast<uint16_t>(k->message_off + 0xDC)) > 0, true);
    EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x526)}));
}

TEST_P(Run, NoMusicDrawsOneIntroFrame) {
    music = false;
    set_odds(0);
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(retraces_at(at(0x28F)), 1u);
    EXPECT_EQ(songs, (std::vector<uint8_t>{12, 11}));
}

TEST_P(Run, NoOpenPrizeAfterAWinChainsOn) {
    // The pick finds nothing open: no prize, and the end test chains.
    set_left(std::vector<uint8_t>(9, 0));
    ship().set(P::special_weapon, 26);
    ASSERT_TRUE(run(k->run_off));
    EXPECT_EQ(ship().get(P::special_weapon), 26);
    EXPECT_EQ(rets(spy_chain), (std::vector<uint16_t>{at(0x526)}));
}

INSTANTIATE_TEST_SUITE_P(Copies, Run, testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bonustest
