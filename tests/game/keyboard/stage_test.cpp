// The stage build of the keyboard handler: Space, F1, Ctrl+J, Ctrl+K,
// Ctrl+F12 and the three key sequences, in all five stage programs, on the
// host's IRQ1 delivery.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/game/keyboard/kbd_fixture.h"

namespace kbdtest {
namespace {

class StageKeys : public KbdTest, public ::testing::WithParamInterface<const char*> {
protected:
    const KbdStage* s = nullptr;

    void SetUp() override {
        KbdTest::SetUp();
        start(GetParam());
        s = m->stage;
        set_input(0);
        set_seq_state(5, 0);
    }

    uint16_t world() const { return abs_seg(s->world); }
    uint8_t player(uint16_t d) const { return rd8(world(), static_cast<uint16_t>(s->player.off + d)); }
    void set_player(uint16_t d, uint8_t v) { wr8(world(), static_cast<uint16_t>(s->player.off + d), v); }
    uint16_t shield() const { return rd16(world(), s->player.off); }
    void own(std::initializer_list<int> weapons) {
        for (int w = 25; w <= 29; ++w) set_player(static_cast<uint16_t>(0x0C + w - 25), 0);
        for (int w : weapons) set_player(static_cast<uint16_t>(0x0C + w - 25), 1);
    }
    uint8_t weapon() const { return player(0x08); }
    uint8_t phase() const { return get8(s->phase); }

    void set_rows(const std::vector<std::vector<uint8_t>>& rows) {
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t i = 0; i < rows[row].size(); ++i) {
                wr8(dgroup, static_cast<uint16_t>(s->seq_table.off + 7 * row + i), rows[row][i]);
            }
        }
    }
    void set_seq_state(uint8_t state, uint8_t pos) {
        wr8(dgroup, s->seq_state.off, state);
        wr8(dgroup, s->seq_pos.off, pos);
    }
    uint8_t seq_state() const { return rd8(dgroup, s->seq_state.off); }
    uint8_t seq_pos() const { return rd8(dgroup, s->seq_pos.off); }
    // Each key pressed and released.
    void type(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys) {
            key(k);
            key(static_cast<uint8_t>(k | 0x80));
        }
    }
    std::vector<uint16_t> effects() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_of(vfx_spy)) out.push_back(c.args[0]);
        return out;
    }
};

struct WeaponCase {
    uint8_t current;
    std::initializer_list<int> owned;
    uint8_t selected;
    int effect;  // -1: none
    uint8_t steps;
};

TEST_P(StageKeys, SpaceSelectsTheNextOwnedWeapon) {
    const WeaponCase cases[] = {
        {25, {25, 27}, 27, 4, 6},
        {29, {25}, 25, 2, 6},
        {27, {27}, 27, 4, 6},
        {26, {}, 26, -1, 5},
    };
    for (const WeaponCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << int{c.current});
        spies.calls.clear();
        seen.clear();
        set_player(0x08, c.current);
        own(c.owned);
        key(0x39);
        EXPECT_EQ(weapon(), c.selected);
        EXPECT_EQ(get8(s->weapon_steps), c.steps);
        if (c.effect < 0) {
            EXPECT_TRUE(effects().empty());
        } else {
            EXPECT_EQ(effects(), std::vector<uint16_t>{static_cast<uint16_t>(c.effect)});
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].IF, 0) << "vfx_play runs with interrupts off";
        }
    }
    // While paused the weapon changes too and the phase stays.
    wr8(seg_of(s->phase), s->phase.off, 6);
    set_player(0x08, 25);
    own({26});
    key(0x39);
    EXPECT_EQ(weapon(), 26);
    EXPECT_EQ(phase(), 6);
}

TEST_P(StageKeys, F1PausesAndResumesOverEveryPhase) {
    for (int p = 0; p < 256; ++p) {
        wr8(seg_of(s->phase), s->phase.off, static_cast<uint8_t>(p));
        key(0x3B);
        int want = p;
        switch (p) {
            case 1:
                want = 6;
                break;
            case 2:
                want = 7;
                break;
            case 10:
                want = 11;
                break;
            case 6:
                want = 1;
                break;
            case 7:
                want = 2;
                break;
            case 11:
                want = 10;
                break;
            default:
                break;
        }
        EXPECT_EQ(phase(), want) << "phase " << p;
        key(0xBB);
        EXPECT_EQ(phase(), want) << "the break code changes nothing";
    }
}

TEST_P(StageKeys, CtrlGatesJKAndF12) {
    set8(s->pad_flag, 7);
    wr16(dgroup, 0x0042, 0x1234);
    type({0x24, 0x25, 0x58});
    EXPECT_EQ(get8(s->pad_flag), 7);
    EXPECT_EQ(rd16(dgroup, 0x0042), 0x1234);

    key(0x1D);
    key(0x24);
    EXPECT_EQ(get8(s->pad_flag), 1);
    key(0xA4);
    EXPECT_EQ(get8(s->pad_flag), 1);
    type({0x25});
    EXPECT_EQ(get8(s->pad_flag), 0);
    type({0x58});
    EXPECT_EQ(rd16(dgroup, 0x0042), 0x00FA);
    wr16(dgroup, 0x0042, 0x0001);
    type({0x58});
    EXPECT_EQ(rd16(dgroup, 0x0042), 0x00FA);
    key(0x9D);
    EXPECT_TRUE(spies.calls.empty());
}

TEST_P(StageKeys, ShiftF10) {
    key(0x36);
    key(0x44);
    EXPECT_TRUE(spies.calls.empty());
    key(0xB6);
    key(0x2A);
    ports->all.clear();
    key(0x44);
    ASSERT_EQ(calls_of(quit_spy).size(), 1u);
    EXPECT_EQ(seen[0].IF, 1);
    EXPECT_EQ(eoi_count(), 1);
    EXPECT_EQ(rt_isr_depth(), 0);
}

// --- key sequences ------------------------------------------------------------------

const std::vector<std::vector<uint8_t>> kRows = {
    {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16},
    {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x26},
    {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32},
};

TEST_P(StageKeys, Row0PowersTheShipUp) {
    set_rows(kRows);
    wr8(seg_of(s->shield_max), s->shield_max.off, 6);
    wr16(world(), s->player.off, 2);
    set_player(0x04, 9);
    set_player(0x05, 1);
    set_player(0x08, 27);
    own({});
    type({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16});
    EXPECT_EQ(shield(), 0x0006);
    EXPECT_EQ(player(0x04), 0);
    EXPECT_EQ(player(0x05), 3);
    for (int w = 0; w < 5; ++w) EXPECT_EQ(player(static_cast<uint16_t>(0x0C + w)), 1);
    EXPECT_EQ(player(0x0A), 1);
    EXPECT_EQ(player(0x0B), 0x7F);
    EXPECT_EQ(weapon(), 27);
    EXPECT_EQ(seq_state(), 5);
}

TEST_P(StageKeys, Row1LeavesTheStage) {
    set_rows(kRows);
    type({0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23});
    ports->all.clear();
    key(0x26);
    const auto calls = calls_of(chain_spy);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 0);
    EXPECT_EQ(seen[0].ports, 2u);
    EXPECT_EQ(ports->all[1], (qxtest::PortAccess{1, 0x20, 0x20}));
    EXPECT_EQ(seen[0].IF, 1);
    EXPECT_EQ(eoi_count(), 1);
    EXPECT_EQ(rt_isr_depth(), 0);
}

TEST_P(StageKeys, Row2ClearsTheStageAndRepeats) {
    set_rows(kRows);
    wr8(seg_of(s->phase), s->phase.off, 6);
    type({0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32});
    EXPECT_EQ(player(0x07), 5);
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(seq_state(), 2);
    EXPECT_EQ(seq_pos(), 6);
    set_player(0x07, 0);
    wr8(seg_of(s->phase), s->phase.off, 10);
    type({0x32});
    EXPECT_EQ(player(0x07), 5);
    EXPECT_EQ(phase(), 3);
}

TEST_P(StageKeys, BreakCodesNeitherAdvanceNorReset) {
    set_rows(kRows);
    key(0x10);
    key(0x11);
    key(0x91);
    key(0x90);
    EXPECT_EQ(seq_state(), 0);
    EXPECT_EQ(seq_pos(), 2);
    type({0x12, 0x13, 0x14, 0x15, 0x16});
    EXPECT_EQ(player(0x05), 3);
}

TEST_P(StageKeys, AWrongKeyIsLost) {
    set_rows(kRows);
    type({0x10, 0x11, 0x1E});
    EXPECT_EQ(seq_state(), 5);
    EXPECT_EQ(seq_pos(), 2);
    type({0x1F});
    EXPECT_EQ(seq_state(), 5) << "the first key of row 1 had to be pressed again";
    type({0x1E});
    EXPECT_EQ(seq_state(), 1);
    EXPECT_EQ(seq_pos(), 1);
}

TEST_P(StageKeys, TheLowerRowWins) {
    set_rows({kRows[0], kRows[1], {0x10, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32}});
    type({0x10});
    EXPECT_EQ(seq_state(), 0);
    type({0x2D});
    EXPECT_EQ(seq_state(), 5) << "never switches rows";
}

TEST_P(StageKeys, ARowWithABreakCodeCannotComplete) {
    set_rows({{0x10, 0x11, 0x12, 0x93, 0x14, 0x15, 0x16}, kRows[1], kRows[2]});
    set_player(0x05, 1);
    key(0x10);
    key(0x11);
    key(0x12);
    key(0x93);
    EXPECT_EQ(seq_pos(), 3);
    type({0x13, 0x14, 0x15, 0x16});
    EXPECT_EQ(player(0x05), 1);
    EXPECT_EQ(seq_state(), 5);
}

TEST_P(StageKeys, EveryStateFromThreeUpIsIdle) {
    set_rows(kRows);
    for (uint8_t idle : {3, 4, 5, 200}) {
        set_seq_state(idle, 4);
        type({0x2C});
        EXPECT_EQ(seq_state(), 2) << int{idle};
        EXPECT_EQ(seq_pos(), 1);
        set_seq_state(idle, 4);
        type({0x24});
        EXPECT_EQ(seq_state(), idle) << "no row starts with it";
    }
}

// The last key of a sequence also does its own job: Space after row 0
// moves to the next of the weapons that row 0 has just given.
TEST_P(StageKeys, TheLastKeyKeepsItsOwnEffect) {
    set_rows({{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x39}, kRows[1], kRows[2]});
    set_player(0x08, 25);
    own({});
    type({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x39});
    EXPECT_EQ(weapon(), 26);
    EXPECT_EQ(effects(), std::vector<uint16_t>{3});
}

INSTANTIATE_TEST_SUITE_P(Stages, StageKeys, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kbdtest
