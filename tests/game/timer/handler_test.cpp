// The game timer handlers on the host's IRQ0 delivery through the vector that
// tmr_install wrote, chaining to the BIOS timer handler; install and restore.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/timer/tmr_fixture.h"

namespace tmrtest {
namespace {

using qxtest::PortAccess;

class Handlers : public TmrTest, public ::testing::WithParamInterface<const char*> {
protected:
    // One IRQ0 with distinctive registers; checks that the interrupted code
    // gets them back and that the tick reached the BIOS.
    void tick() {
        r.AX = 0x1111, r.BX = 0x2222, r.CX = 0x3333, r.DX = 0x4444;
        r.SI = 0x5555, r.DI = 0x6666, r.BP = 0x7777, r.ES = 0x1234;
        r.DF = 1;
        const CpuRegs before = r;
        const uint32_t bios = bios_ticks();
        deliver(&r, 0);
        EXPECT_EQ(std::memcmp(&r, &before, offsetof(CpuRegs, CF)), 0) << "registers";
        EXPECT_EQ(r.IF, 1);
        EXPECT_EQ(r.DF, 1);
        EXPECT_EQ(bios_ticks(), bios + 1) << "the tick reaches bios_int08";
        EXPECT_EQ(rt_isr_depth(), 0);
    }
};

TEST_P(Handlers, CountsWithCarryAndClearsTheFrameFlag) {
    start(GetParam());
    for (const auto& [from, to] : {std::pair<uint32_t, uint32_t>{0x0000FFFF, 0x00010000}, {0xFFFFFFFF, 0}, {7, 8}}) {
        set_ticks(from);
        set8(t->data.frame_flag, 1);
        tick();
        EXPECT_EQ(ticks(), to);
        EXPECT_EQ(get8(t->data.frame_flag), 0);
        tick();
        EXPECT_EQ(get8(t->data.frame_flag), 0) << "also when it already was 0";
    }
    EXPECT_TRUE(outs_to(0x20).empty()) << "the handler sends no end of interrupt";
}

TEST_P(Handlers, InstallAndRestore) {
    start(GetParam(), false);
    set_vector(8, FarPtr{0xFEA5, 0xF000});
    call(t->seg, t->install_off);
    EXPECT_EQ(vector(8), (FarPtr{t->isr_off, abs_seg(t->seg)}));
    EXPECT_EQ(getp(t->old_vector), (FarPtr{0xFEA5, 0xF000}));
    EXPECT_TRUE(ports->all.empty());

    g_io.port_61h = 0x4F;
    call(t->seg, t->restore_off);
    EXPECT_EQ(vector(8), (FarPtr{0xFEA5, 0xF000}));
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}}));
    call(t->seg, t->restore_off);
    EXPECT_EQ(vector(8), (FarPtr{0xFEA5, 0xF000}));

    // Without an install: a null saved vector keeps INT 08h, the speaker
    // still goes off.
    ports->all.clear();
    setp(t->old_vector, FarPtr{0, 0});
    set_vector(8, FarPtr{0x1111, 0x2222});
    call(t->seg, t->restore_off);
    EXPECT_EQ(vector(8), (FarPtr{0x1111, 0x2222}));
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}}));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Handlers, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Handlers, MenuSoundCountdown) {
    start("menu");
    for (const auto& [from, to] :
         {std::pair<uint8_t, uint8_t>{0, 0}, {1, 0}, {19, 18}, {20, 20}, {100, 100}, {255, 255}}) {
        set8(t->data.sound_countdown, from);
        tick();
        EXPECT_EQ(get8(t->data.sound_countdown), to) << int{from};
    }
}

class StageHandler : public Handlers {};

TEST_P(StageHandler, PausedPhasesHoldThePacingFlag) {
    start(GetParam());
    for (uint8_t phase : {1, 2, 3, 6, 7, 10, 11, 100}) {
        set8(t->data.phase, phase);
        set8(t->data.frame_flag, 1);
        const uint32_t before = ticks();
        tick();
        const bool held = phase == 6 || phase == 7 || phase == 11;
        EXPECT_EQ(get8(t->data.frame_flag), held ? 1 : 0) << int{phase};
        EXPECT_EQ(ticks(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, StageHandler, ::testing::Values("stg1", "stg2", "stg3", "stg4", "stg5"),
                         [](const auto& info) { return std::string(info.param); });

// The ending's handler writes no data-group byte but the counter and the
// frame flag (which lives in the data group).
TEST_F(Handlers, EndingTouchesOnlyItsTwoVariables) {
    start("epilog");
    place(t->data.frame_flag, dgroup);
    set8(t->data.frame_flag, 1);
    std::vector<uint8_t> before(0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i) before[i] = rd8(dgroup, static_cast<uint16_t>(i));
    tick();
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const auto off = static_cast<uint16_t>(i);
        if (off >= t->ticks.off && off < t->ticks.off + 4) continue;
        if (off == 0x0042) {
            EXPECT_EQ(rd8(dgroup, off), 0);
            continue;
        }
        // The stack lies elsewhere (segment 9000h).
        ASSERT_EQ(rd8(dgroup, off), before[i]) << std::hex << i;
    }
}

// --- the pad --------------------------------------------------------------------

class Pad : public TmrTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TmrTest::SetUp();
        start(GetParam());
    }
    uint16_t pad_input() const { return get16(t->data.input); }
};

// No pad on the port: 379h reads 7Fh, no line is active.
TEST_P(Pad, RealPortReadsNoLine) {
    set8(t->data.pad_flag, 1);
    set16(t->data.input, 0x1FFF);
    set8(t->data.last_scan, 0x48);
    deliver(&r, 0);
    EXPECT_EQ(get16(t->data.pad_a), 0x000F);
    EXPECT_EQ(get16(t->data.pad_b), 0x000F);
    EXPECT_EQ(pad_input(), 0x0F00);
    EXPECT_EQ(get8(t->data.last_scan), 0);
    EXPECT_EQ(ports->all,
              (std::vector<PortAccess>{{1, 0x378, 0xFE}, {0, 0x379, 0x7F}, {1, 0x378, 0xFD}, {0, 0x379, 0x7F}}));
}

TEST_P(Pad, FlagZeroTouchesNoPort) {
    set8(t->data.pad_flag, 0);
    set16(t->data.input, 0x1234);
    set8(t->data.last_scan, 0x48);
    deliver(&r, 0);
    EXPECT_TRUE(ports->all.empty());
    EXPECT_EQ(pad_input(), 0x1234);
    EXPECT_EQ(get8(t->data.last_scan), 0x48);
    EXPECT_EQ(ticks(), 1u);
}

// Lines pressed: a spy stands in for the program's inp and answers the two
// reads of port 379h.
TEST_P(Pad, PressedLines) {
    struct Case {
        const char* what;
        uint8_t a, b;  // what 379h reads after FEh, after FDh
        uint16_t input;
        uint8_t scan;
    };
    const Case cases[] = {
        {"up and fire", 0xF0, 0x50, 0x1014, 0x1C},
        {"all read high", 0xFF, 0xFF, 0x1084, 0x01},
        {"up", 0xF0, 0x70, 0x1004, 0x48},
        {"down", 0x30, 0x70, 0x1008, 0x50},
        {"left", 0x50, 0x70, 0x1001, 0x4B},
        {"right", 0x60, 0x70, 0x1002, 0x4D},
        {"fire", 0x70, 0x50, 0x1010, 0x1C},
        {"button 2", 0x70, 0x60, 0x1020, 0x55},
        {"button 3", 0x70, 0x30, 0x1040, 0x55},
        {"button 4", 0x70, 0xF0, 0x1080, 0x01},
        {"low nibble only", 0x7F, 0x7F, 0x0000, 0x00},
    };
    static const Case* current = nullptr;
    static int read = 0;
    replace_entry(t->crt.seg, t->crt.inp, spies.routine(t->crt.seg, t->crt.inp, [](CpuRegs* regs) {
        regs->AX = read++ == 0 ? current->a : current->b;
    }));
    set8(t->data.pad_flag, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = &c;
        read = 0;
        set16(t->data.input, 0x0F00 | 0x00FF);
        set8(t->data.last_scan, 0x55);
        deliver(&r, 0);
        EXPECT_EQ(read, 2);
        EXPECT_EQ(pad_input(), 0x0F00 | c.input) << std::hex << pad_input();
        EXPECT_EQ(get8(t->data.last_scan), c.scan);
    }
}

// With the pad on and no line pressed, a key that the keyboard handler
// delivered is gone again at the next tick, before a reader saw it.
TEST_P(Pad, ATickErasesAKeyTypedBeforeIt) {
    set8(t->data.pad_flag, 1);
    set16(t->data.input, 0);
    key(0x1E);
    EXPECT_EQ(get8(t->data.last_scan), 0x1E);
    EXPECT_EQ(pad_input(), INPUT_KEY_DOWN);
    deliver(&r, 0);
    EXPECT_EQ(get8(t->data.last_scan), 0);
    EXPECT_EQ(pad_input(), 0);
}

INSTANTIATE_TEST_SUITE_P(IntroAndSelect, Pad, ::testing::Values("prolog", "sel"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tmrtest
