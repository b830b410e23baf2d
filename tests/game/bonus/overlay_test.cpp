// The per-frame overlay: hands, pass icons, the border's animation, and the
// parallel-port pad turned into InputWord bits and a scan code.
#include <gtest/gtest.h>

#include <deque>

#include "tests/game/bonus/bonus_fixture.h"

namespace bonustest {
namespace {

using qxtest::PortAccess;

class Overlay : public BonusTest {
protected:
    std::deque<uint8_t> statuses;

    std::vector<PortAccess> pad_ports() const {
        std::vector<PortAccess> out;
        for (const PortAccess& a : ports->all) {
            if (a.port == 0x378 || a.port == 0x379) out.push_back(a);
        }
        return out;
    }
    void script_inp() {
        replace_entry(k->crt.seg, k->crt.inp, spies.routine(k->crt.seg, k->crt.inp, [this](CpuRegs* r) {
            r->AX = statuses.empty() ? 0x7F : statuses.front();
            if (!statuses.empty()) statuses.pop_front();
        }));
    }
};

// A status byte with the given lines active (active = status XOR 70h).
constexpr uint8_t status(uint8_t lines) { return static_cast<uint8_t>(0x7F ^ lines); }

TEST_P(Overlay, HandsPassesAndBorder) {
    set_dg8(k->opponent_hand, 2);
    set_dg8(k->player_hand, 1);
    ship().set(PlayerBlock::bonus_draws, 3);
    for (int i = 0; i < 10; ++i) set_border(i, static_cast<uint8_t>(16 + i % 3));
    set_input(0x1234);
    set_scan(0x48);
    run(k->read_off);

    EXPECT_EQ(pixel(0xA000, 160, 40), colour_of(6));
    EXPECT_EQ(pixel(0xA000, 160, 160), colour_of(2));
    for (int x : {310, 300, 290}) EXPECT_EQ(pixel(0xA000, x, 188), colour_of(0)) << x;
    EXPECT_EQ(pixel(0xA000, 280, 188), 0);
    for (int i = 0; i < 10; ++i) {
        const uint8_t was = static_cast<uint8_t>(16 + i % 3);
        EXPECT_EQ(pixel(0xA000, 16 + 32 * i, 6), colour_of(was)) << i;
        EXPECT_EQ(pixel(0xA000, 16 + 32 * i, 194), colour_of(was)) << i;
        EXPECT_EQ(border(i), was == 18 ? 16 : was + 1) << i;
    }
    // The pad is off: no port, and the keyboard's bits and scan code stay.
    EXPECT_TRUE(pad_ports().empty());
    EXPECT_EQ(input(), 0x1234);
    EXPECT_EQ(scan(), 0x48);
}

TEST_P(Overlay, NoPassNoIcon) {
    run(k->read_off);
    for (int x = 250; x < 320; ++x) EXPECT_EQ(pixel(0xA000, x, 188), 0) << x;
}

TEST_P(Overlay, PadWithoutDeviceReleasesEverything) {
    set_record(0x04, 1);
    set_input(0x1FFF);
    set_scan(0x48);
    run(k->read_off);
    EXPECT_EQ(input(), 0x0F00);
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(pad_ports(),
              (std::vector<PortAccess>{{1, 0x378, 0xFE}, {0, 0x379, 0x7F}, {1, 0x378, 0xFD}, {0, 0x379, 0x7F}}));
    EXPECT_EQ(rd8(world(), k->pad_dirs), 0x0F);
    EXPECT_EQ(rd8(world(), k->pad_buttons), 0x0F);
}

TEST_P(Overlay, PadLines) {
    set_record(0x04, 1);
    script_inp();
    struct Case {
        uint8_t dirs, buttons;
        uint16_t bits;  // of 0001h..0080h and 1000h
        uint8_t scan;
    };
    const Case cases[] = {
        {0x10, 0x20, 0x1012, 0x1C},  // right and fire
        {0x80, 0x00, 0x1004, 0x48}, {0x40, 0x00, 0x1008, 0x50},
        {0x20, 0x00, 0x1001, 0x4B}, {0x00, 0x10, 0x1020, 0x33},  // the second button keeps the scan code
        {0x00, 0x40, 0x1040, 0x33}, {0x80, 0xA0, 0x1094, 0x01},  // Esc wins
        {0x0F, 0x0F, 0x0000, 0x00},                              // the low bits mean nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.dirs} << " " << int{c.buttons});
        set_input(0x0300);
        set_scan(0x33);
        statuses = {static_cast<uint8_t>(status(c.dirs & 0xF0) ^ (c.dirs & 0x0F)),
                    static_cast<uint8_t>(status(c.buttons & 0xF0) ^ (c.buttons & 0x0F))};
        run(k->read_off);
        EXPECT_EQ(input(), 0x0300 | c.bits);
        EXPECT_EQ(scan(), c.scan);
    }
}

TEST_P(Overlay, ReturnOffsetsAreTheEntry) {
    set_record(0x04, 1);
    replace_entry(k->crt.seg, k->crt.outp, spies.routine(k->crt.seg, k->crt.outp));
    run(k->read_off);
    ASSERT_EQ(spies.calls.size(), 2u);
    for (const auto& c : spies.calls) {
        EXPECT_EQ(c.ret_off, k->read_off);
        EXPECT_EQ(c.args[0], 0x378);
    }
    EXPECT_EQ(spies.calls[0].args[1], 0xFE);
    EXPECT_EQ(spies.calls[1].args[1], 0xFD);
}

INSTANTIATE_TEST_SUITE_P(Copies, Overlay, testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bonustest
