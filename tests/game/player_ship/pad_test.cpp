// The parallel-port pad reader of the stages and of the select program: on
// the real port emulation (no device: status 7Fh), and with scripted status
// bytes from a spy at the program's inp entry.
#include <gtest/gtest.h>

#include <deque>

#include "tests/game/player_ship/ship_fixture.h"

namespace shiptest {
namespace {

using P = PlayerBlock;
using qxtest::PortAccess;

class Pad : public ShipWeaponTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::deque<uint8_t> statuses;  // what the inp spy answers, in turn

    void SetUp() override {
        ShipWeaponTest::SetUp();
        start(GetParam());
        vfx_spy = add_spy(k->pad.vfx_play, "vfx_play");
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 0);
    }
    // From here on inp answers from `statuses`.
    void script_inp() {
        replace_entry(k->pad.inp.seg, k->pad.inp.off, spies.routine(k->pad.inp.seg, k->pad.inp.off, [this](CpuRegs* r) {
            r->AX = statuses.empty() ? 0x7F : statuses.front();
            if (!statuses.empty()) statuses.pop_front();
        }));
    }
    void read(uint8_t row1, uint8_t row2) {
        statuses = {row1, row2};
        call_ply(k->pad.entry);
    }
    std::vector<uint16_t> voices() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_of(vfx_spy)) out.push_back(c.args[0]);
        return out;
    }
};

// A status byte with the given lines of s pressed (s = status XOR 70h).
constexpr uint8_t pressed(uint8_t lines) { return static_cast<uint8_t>(0x7F ^ lines); }

TEST_P(Pad, NoDeviceClearsTheEightBitsAndKeepsTheKeyboardsOwn) {
    set_input(0x1FFF);
    const uint8_t weapon = ship().get(P::special_weapon);
    call_ply(k->pad.entry);
    EXPECT_EQ(input(), 0x1F00);
    EXPECT_EQ(ship().get(P::special_weapon), weapon);
    EXPECT_TRUE(voices().empty());
    EXPECT_EQ(ports->all,
              (std::vector<PortAccess>{{1, 0x378, 0xFE}, {0, 0x379, 0x7F}, {1, 0x378, 0xFD}, {0, 0x379, 0x7F}}));
    EXPECT_EQ(r.AX, 0x1F00);
}

TEST_P(Pad, EachButtonAlone) {
    script_inp();
    struct Case {
        uint8_t row1, row2;
        uint16_t bit;
    };
    const Case cases[] = {
        {0x80, 0, INPUT_UP},      {0x40, 0, INPUT_DOWN}, {0x20, 0, INPUT_LEFT},
        {0x10, 0, INPUT_RIGHT},   {0, 0x20, INPUT_FIRE}, {0, 0x10, INPUT_BUTTON2},
        {0, 0x80, INPUT_BUTTON4}, {0x0F, 0x0F, 0},  // the low four status bits mean nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.row1} << " " << int{c.row2});
        set_input(0x0500);
        read(static_cast<uint8_t>(pressed(c.row1 & 0xF0) ^ (c.row1 & 0x0F)),
             static_cast<uint8_t>(pressed(c.row2 & 0xF0) ^ (c.row2 & 0x0F)));
        EXPECT_EQ(input(), 0x0500 | c.bit);
    }
}

TEST_P(Pad, TheSwitchStepsOncePerPress) {
    script_inp();
    ship().set(P::special_weapon, 25);
    ship().set(owned_flag_of(26), 1);
    ship().set(owned_flag_of(28), 1);
    set_input(0);
    read(pressed(0), pressed(0x40));
    EXPECT_EQ(ship().get(P::special_weapon), 26);
    EXPECT_EQ(input(), INPUT_BUTTON3);
    read(pressed(0), pressed(0x40));  // held
    EXPECT_EQ(ship().get(P::special_weapon), 26);
    read(pressed(0), pressed(0));  // released
    EXPECT_EQ(input(), 0);
    read(pressed(0), pressed(0x40));  // pressed again
    EXPECT_EQ(ship().get(P::special_weapon), 28);
    EXPECT_EQ(voices(), (std::vector<uint16_t>{3, 5}));
    for (const auto& c : calls_of(vfx_spy)) EXPECT_EQ(c.ret_off, k->pad.entry + 0x268);
}

TEST_P(Pad, TheStepFindsTheNextOwnedKind) {
    script_inp();
    struct Case {
        uint8_t current;
        std::vector<uint8_t> owned;
        uint8_t want;
        std::vector<uint16_t> voices;
    };
    const Case cases[] = {
        {29, {25}, 25, {2}},
        {27, {27}, 27, {4}},
        {26, {}, 26, {}},
        {25, {25, 26, 27, 28, 29}, 26, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int{c.current});
        spies.calls.clear();
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 0);
        for (uint8_t kind : c.owned) ship().set(owned_flag_of(kind), 1);
        ship().set(P::special_weapon, c.current);
        set_input(0);
        read(pressed(0), pressed(0x40));
        EXPECT_EQ(ship().get(P::special_weapon), c.want);
        EXPECT_EQ(voices(), c.voices);
        EXPECT_EQ(input(), INPUT_BUTTON3);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, Pad, ::testing::ValuesIn(kStages));

// The select program's copy: no weapon step, no voice; the switch bit
// follows the line on every call.
class SelPad : public qxtest::ProgramTest {
protected:
    static constexpr uint16_t kFar = 0x6000;
    void SetUp() override {
        ProgramTest::SetUp();
        load("sel");
        place(kPadSel.input, kFar);
    }
};

TEST_F(SelPad, FollowsTheLinesWithoutAWeaponStep) {
    set16(kPadSel.input, 0x10FF);
    call(kPadSel.seg, kPadSel.entry);
    EXPECT_EQ(get16(kPadSel.input), 0x1000);
    EXPECT_EQ(ports->all,
              (std::vector<PortAccess>{{1, 0x378, 0xFE}, {0, 0x379, 0x7F}, {1, 0x378, 0xFD}, {0, 0x379, 0x7F}}));

    qxtest::Spies spies;
    std::deque<uint8_t> statuses;
    replace_entry(kPadSel.inp.seg, kPadSel.inp.off, spies.routine(kPadSel.inp.seg, kPadSel.inp.off, [&](CpuRegs* regs) {
        regs->AX = statuses.front();
        statuses.pop_front();
    }));
    for (int i = 0; i < 3; ++i) {
        statuses = {pressed(0), pressed(0x40)};
        call(kPadSel.seg, kPadSel.entry);
        EXPECT_EQ(get16(kPadSel.input), 0x1000 | INPUT_BUTTON3);
    }
    EXPECT_EQ(spies.calls.size(), 6u);
}

}  // namespace
}  // namespace shiptest
