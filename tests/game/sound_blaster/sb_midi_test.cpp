// MIDI through the Sound Blaster: the senders down to the MIDI sink through
// the card module's wrapper and the SB-MIDI driver, the driver's first-use
// initialisation against the emulated DSP, its dispatch and its failures.
#include <gtest/gtest.h>

#include "tests/game/sound_blaster/sb_fixture.h"

namespace sbtest {
namespace {

using D = SbMidiDriverVars;
using qxtest::PortAccess;

class SbMidi : public SbTest, public ::testing::WithParamInterface<const char*> {
protected:
    qxtest::AudioLog sink;

    void SetUp() override {
        SbTest::SetUp();
        start(GetParam());
        vars().set(SbCardVars::irq, 7);
        drv().set(D::dx_result, 0x4D58);
    }
    void send(uint16_t word, bool second = false) {
        push_args({word});
        call(d->seg, second ? d->send_byte2 : d->send_byte);
    }
    // A far call of the driver entry with the given registers and flags.
    void entry(uint16_t bx) {
        r.BX = bx;
        call(d->seg, d->driver_entry);
    }
};

TEST_P(SbMidi, FirstByteInitialisesTheDriverAndReachesTheSink) {
    const uint16_t arg_at = static_cast<uint16_t>(r.SP - 2);
    r.SI = 0x1111, r.DI = 0x2222, r.BP = 0x3333, r.CX = 0x4444, r.ES = 0x5555, r.DS = 0x6666;
    send(0x1290);
    EXPECT_EQ(sink.midi, std::vector<uint8_t>{0x90});
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{0, 0x22C, 0x00},
                                                   {1, 0x22C, 0xE1},
                                                   {0, 0x22E, 0xFF},
                                                   {0, 0x22A, 0x03},
                                                   {0, 0x22E, 0xFF},
                                                   {0, 0x22A, 0x02}}));
    EXPECT_EQ(drv().get(D::dsp_version), 0x0302);
    EXPECT_EQ(drv().get(D::ready), 1);
    EXPECT_EQ(drv().get(D::drv_base_port), 0x0220);
    EXPECT_EQ(drv().get(D::drv_irq), 7);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.DX, 0x4D58);
    EXPECT_EQ(r.BX, 1);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.CX, 0x4444);
    EXPECT_EQ(r.ES, 0x5555);
    EXPECT_EQ(r.DS, 0x6666);
    EXPECT_EQ(peek16(r.SS, arg_at), 0x1290) << "the argument word is only read";

    // Later bytes go straight to the function: no port, no copy.
    ports->all.clear();
    vars().set(SbCardVars::base_port, 0x0240);
    send(0x0045, d->has_send_byte2);
    send(0xFF7F);
    EXPECT_EQ(sink.midi, (std::vector<uint8_t>{0x90, 0x45, 0x7F}));
    EXPECT_TRUE(ports->all.empty());
    EXPECT_EQ(drv().get(D::drv_base_port), 0x0220);
}

TEST_P(SbMidi, FunctionsOutsideSendingDoNothing) {
    entry(1);  // initialises with a count of 0
    ASSERT_EQ(drv().get(D::ready), 1);
    sink.midi.clear();
    ports->all.clear();
    for (uint16_t bx : {0, 2, 3, 4, 5, 0xFFFF}) {
        r.AX = 3, r.CX = 0x3000, r.SI = 0x0010, r.DI = 0x2222, r.BP = 0x3333;
        r.CF = 1, r.ZF = 1, r.DF = 1, r.IF = 0;
        entry(bx);
        EXPECT_EQ(r.AX, 0) << bx;
        EXPECT_EQ(r.DX, 0x4D58);
        EXPECT_EQ(r.BX, bx);
        EXPECT_EQ(r.CX, 0x3000);
        EXPECT_EQ(r.SI, 0x0010);
        EXPECT_EQ(r.DI, 0x2222);
        EXPECT_EQ(r.BP, 0x3333);
        EXPECT_EQ(r.CF, 1);
        EXPECT_EQ(r.ZF, 1);
        EXPECT_EQ(r.DF, 1);
        EXPECT_EQ(r.IF, 0);
    }
    EXPECT_TRUE(sink.midi.empty());
    EXPECT_TRUE(ports->all.empty());
}

TEST_P(SbMidi, SendFunctionTakesCountBytesFromCxSi) {
    poke8(0x3000, 0xFFFF, 0xC0);
    poke8(0x3000, 0x0000, 0x05);
    poke8(0x3000, 0x0001, 0x90);
    r.AX = 3, r.CX = 0x3000, r.SI = 0xFFFF;
    entry(1);
    EXPECT_EQ(sink.midi, (std::vector<uint8_t>{0xC0, 0x05, 0x90})) << "the offset wraps";
    EXPECT_EQ(r.AX, 0);
}

TEST_P(SbMidi, DeadBaseFailsAndIsTriedAgain) {
    vars().set(SbCardVars::base_port, 0x02F8);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ports->all.clear();
        r.CF = 0, r.IF = 1;
        send(0x0090);
        EXPECT_EQ(r.AX, 1);
        EXPECT_EQ(r.CF, 0) << "the caller's flags come back";
        EXPECT_EQ(reads_of(0x0204), 4095u) << "base + 0Ch wraps in the low byte";
        EXPECT_EQ(writes_to(0x0204), 0u);
        EXPECT_EQ(reads_of(0x0206), 2u);
        EXPECT_EQ(reads_of(0x0202), 2u);
        EXPECT_EQ(drv().get(D::ready), 0);
        EXPECT_EQ(drv().get(D::drv_base_port), 0x02F8);
        EXPECT_TRUE(sink.midi.empty());
    }
}

TEST_P(SbMidi, CallFn0PassesItsLowBytesAndKeepsAh) {
    qxtest::Spies spies;
    replace_entry(d->seg, d->driver_entry, spies.routine(d->seg, d->driver_entry));
    for (uint16_t ah : {0x11, 0xEE}) {
        r.AX = static_cast<uint16_t>(ah << 8);
        push_args({0x1234, 0x5678, 0x9ABC});
        call(m->seg, m->midi_call_fn0);
    }
    ASSERT_EQ(spies.calls.size(), 2u);
    EXPECT_EQ(spies.calls[0].regs.AX, 0x1134);
    EXPECT_EQ(spies.calls[1].regs.AX, 0xEE34);
    EXPECT_EQ(spies.calls[0].regs.DX, 0xBC78);
    EXPECT_EQ(spies.calls[0].regs.BX, 0);
    EXPECT_EQ(spies.calls[0].ret_off, static_cast<uint16_t>(m->midi_call_fn0 + 0x14));
    EXPECT_EQ(spies.calls[0].caller_cs, abs_seg(m->seg));
}

TEST_P(SbMidi, MidiWriteHandsTheDriverItsBuffer) {
    qxtest::Spies spies;
    replace_entry(d->seg, d->driver_entry, spies.routine(d->seg, d->driver_entry));
    r.CX = 0x7777, r.SI = 0x8888, r.DS = 0x9999;
    push_args({0x3F00, 0x1ACB, 3});
    call(m->seg, m->midi_write);
    ASSERT_EQ(spies.calls.size(), 1u);
    const CpuRegs& in = spies.calls[0].regs;
    EXPECT_EQ(in.BX, 1);
    EXPECT_EQ(in.SI, 0x3F00);
    EXPECT_EQ(in.DS, 0x1ACB);
    EXPECT_EQ(in.CX, 0x1ACB);
    EXPECT_EQ(in.AX, 3);
    EXPECT_EQ(spies.calls[0].ret_off, static_cast<uint16_t>(m->midi_write + 0x18));
    EXPECT_EQ(r.CX, 0x7777);
    EXPECT_EQ(r.SI, 0x8888);
    EXPECT_EQ(r.DS, 0x9999);
    EXPECT_EQ(r.BX, 1);
}

TEST_P(SbMidi, InitStoresTheBaseAndRunsBothProbes) {
    qxtest::Spies spies;
    replace_entry(m->seg, m->probe_card, spies.routine(m->seg, m->probe_card));
    replace_entry(m->seg, m->detect_irq, spies.routine(m->seg, m->detect_irq, [](CpuRegs* regs) { regs->AX = 7; }));
    vars().set(SbCardVars::base_port, 0x0240);
    r.SI = 0x1111, r.DI = 0x2222, r.BP = 0x3333;
    call(d->seg, d->midi_init);
    EXPECT_EQ(vars().get(SbCardVars::base_port), 0x0220);
    ASSERT_EQ(spies.calls.size(), 2u);
    EXPECT_EQ(spies.calls[0].spy, 0);
    EXPECT_EQ(spies.calls[0].ret_off, 0x0014);
    EXPECT_EQ(spies.calls[1].ret_off, 0x0019);
    EXPECT_EQ(spies.calls[1].caller_cs, abs_seg(d->seg));
    EXPECT_EQ(r.AX, 7);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SbMidi, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace sbtest
