// The port dispatch and the PC chips behind it.
#include <vector>

#include "host/platform.h"
#include "host/poll.h"
#include "tests/host_vga/fixture.h"

namespace qxtest {
namespace {

using Ports = DeviceTest;

uint16_t reload(int ch) { return g_io.pit_reload[ch].load(std::memory_order_relaxed); }

std::vector<uint8_t> read_dsp(int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(port_in8(0x22A));
    return out;
}

void dsp_reset() {
    port_out8(0x226, 1);
    port_out8(0x226, 0);
}

// --- interval timer ---

TEST_F(Ports, Channel0ReloadSetsTheTimerRate) {
    EXPECT_DOUBLE_EQ(pit_ch0_hz(), 18.206507369995116);
    port_out8(0x43, 0x36);
    port_out8(0x40, 0x9C);
    port_out8(0x40, 0x2E);
    EXPECT_EQ(reload(0), 0x2E9C);
    EXPECT_EQ(g_io.pit_control[0], 0x36);
    EXPECT_NEAR(pit_ch0_hz(), 99.998, 0.0005);
    port_out8(0x40, 0x00);
    port_out8(0x40, 0x00);
    EXPECT_DOUBLE_EQ(pit_ch0_hz(), 18.206507369995116);
}

TEST_F(Ports, LowByteAloneWaitsForTheHighByte) {
    port_out8(0x43, 0x36);
    port_out8(0x40, 0x34);
    port_out8(0x40, 0x12);
    port_out8(0x43, 0x36);
    port_out8(0x40, 0x78);
    EXPECT_EQ(reload(0), 0x1278);
    EXPECT_EQ(g_io.pit_flipflop[0], 1);
    port_out8(0x40, 0x56);
    EXPECT_EQ(reload(0), 0x5678);
    EXPECT_EQ(g_io.pit_flipflop[0], 0);
}

TEST_F(Ports, ControlWordAddressesItsOwnChannel) {
    port_out8(0x43, 0xB6);  // channel 2, the speaker tone
    port_out8(0x42, 0xA9);
    port_out8(0x41, 0x12);  // channel 1 has its own flip-flop
    port_out8(0x42, 0x04);
    EXPECT_EQ(reload(2), 0x04A9);
    EXPECT_EQ(reload(1), 0x0012);
    EXPECT_EQ(reload(0), 0x0000);
    EXPECT_EQ(g_io.pit_control[2], 0xB6);

    port_out8(0x42, 0x11);  // half-way through the next reload...
    port_out8(0x43, 0xF0);  // ...a read-back command changes nothing
    EXPECT_EQ(g_io.pit_flipflop[2], 1);
    EXPECT_EQ(g_io.pit_control[2], 0xB6);
    port_out8(0x43, 0xB6);  // a control word restarts at the low byte
    port_out8(0x42, 0x22);
    EXPECT_EQ(reload(2), 0x0422);
}

// The next IRQ0 is due one new period after the count's high byte when a
// control word came before the count; a count written alone, or a count of
// another channel, leaves it where it is.
TEST_F(Ports, ACountAfterAControlWordRestartsChannel0) {
    const int32_t headless = g_o.headless;
    const uint64_t clock = g_virt_us;
    const double next_tick = g_next_tick;
    g_o.headless = 1;
    const double pending = 54925.4;
    g_next_tick = pending;

    g_virt_us = 40000;
    port_out8(0x43, 0x36);
    port_out8(0x40, 0x9C);
    EXPECT_EQ(g_next_tick, pending) << "the count is not complete yet";
    g_virt_us = 40002;
    port_out8(0x40, 0x2E);  // 2E9Ch = 11932: 10000.15 us
    EXPECT_NEAR(g_next_tick, 40002 + 10000.15, 0.01);

    g_next_tick = pending;
    port_out8(0x40, 0xA9);  // a count alone
    port_out8(0x40, 0x04);
    EXPECT_EQ(reload(0), 0x04A9);
    EXPECT_EQ(g_next_tick, pending);
    port_out8(0x43, 0xB6);  // channel 2's control word and count
    port_out8(0x42, 0xA9);
    port_out8(0x42, 0x04);
    EXPECT_EQ(g_next_tick, pending);
    port_out8(0x43, 0x36);  // a control word of 0 counts: 65536
    port_out8(0x40, 0x00);
    port_out8(0x40, 0x00);
    EXPECT_NEAR(g_next_tick, 40002 + 54925.42, 0.01);

    g_o.headless = headless;
    g_virt_us = clock;
    g_next_tick = next_tick;
}

// --- interrupt controller, keyboard, speaker gate ---

TEST_F(Ports, PicKeyboardAndSpeakerGate) {
    port_out8(0x21, 0xB8);
    EXPECT_EQ(port_in8(0x21), 0xB8);
    EXPECT_EQ(g_io.pic_mask, 0xB8);
    port_out8(0x20, 0x20);  // end of interrupt
    EXPECT_EQ(g_io.pic_mask, 0xB8);

    g_io.kbd_data = 0x9C;
    EXPECT_EQ(port_in8(0x60), 0x9C);
    EXPECT_EQ(port_in8(0x64), 0x14);

    port_out8(0x61, 0x03);
    EXPECT_EQ(g_io.port_61h.load(std::memory_order_relaxed), 0x03);
    EXPECT_EQ(port_in8(0x61), 0x03);
    EXPECT_EQ(g_io.unhandled, 0u);
}

// --- Sound Blaster DSP ---

TEST_F(Ports, DspResetAnswersAAOnce) {
    EXPECT_EQ(port_in8(0x22E), 0x7F);
    dsp_reset();
    EXPECT_EQ(port_in8(0x22E), 0xFF);
    EXPECT_EQ(port_in8(0x22A), 0xAA);
    EXPECT_EQ(port_in8(0x22E), 0x7F);
    EXPECT_EQ(port_in8(0x22A), 0xAA) << "an empty FIFO also reads AAh";
    EXPECT_EQ(port_in8(0x22E), 0x7F);
}

TEST_F(Ports, DspResetNeedsTheOneBeforeTheZero) {
    port_out8(0x226, 0);
    EXPECT_EQ(port_in8(0x22E), 0x7F);
    port_out8(0x226, 0x03);
    port_out8(0x226, 0x02);  // bit 0 clear
    EXPECT_EQ(port_in8(0x22E), 0xFF);
    port_out8(0x226, 0);  // the flag is gone: no second answer
    EXPECT_EQ(read_dsp(2), (std::vector<uint8_t>{0xAA, 0xAA}));
    EXPECT_EQ(port_in8(0x22E), 0x7F);
}

TEST_F(Ports, DspIdentification) {
    EXPECT_EQ(port_in8(0x22C), 0x00);
    port_out8(0x22C, 0xE1);
    EXPECT_EQ(read_dsp(2), (std::vector<uint8_t>{0x03, 0x02}));
    port_out8(0x22C, 0xE0);
    port_out8(0x22C, 0xC6);
    EXPECT_EQ(read_dsp(1), (std::vector<uint8_t>{0x39}));
    port_out8(0x22C, 0xD8);
    EXPECT_EQ(read_dsp(1), (std::vector<uint8_t>{0xFF}));
}

TEST_F(Ports, DspFifoKeepsSevenBytes) {
    for (int i = 0; i < 4; ++i) port_out8(0x22C, 0xE1);  // eight answers
    EXPECT_EQ(read_dsp(8), (std::vector<uint8_t>{0x03, 0x02, 0x03, 0x02, 0x03, 0x02, 0x03, 0xAA}));
    // Indices keep going round: the FIFO works across its end.
    for (int i = 0; i < 3; ++i) port_out8(0x22C, 0xE1);
    EXPECT_EQ(read_dsp(7), (std::vector<uint8_t>{0x03, 0x02, 0x03, 0x02, 0x03, 0x02, 0xAA}));
}

TEST_F(Ports, DspArgumentsAreSwallowed) {
    struct Case {
        uint8_t command;
        int args;
    };
    for (const Case& c : {Case{0x40, 1}, Case{0x48, 2}, Case{0x14, 2}, Case{0x24, 2}}) {
        SCOPED_TRACE(int{c.command});
        port_out8(0x22C, c.command);
        for (int i = 0; i < c.args; ++i) port_out8(0x22C, 0xE1);  // not commands now
        EXPECT_EQ(port_in8(0x22E), 0x7F);
        port_out8(0x22C, 0xD8);  // the next byte is a command again
        EXPECT_EQ(read_dsp(1), (std::vector<uint8_t>{0xFF}));
    }
}

TEST_F(Ports, DspResetDropsOwedArgumentsAndAnswers) {
    port_out8(0x22C, 0xE1);
    port_out8(0x22C, 0xE0);
    dsp_reset();
    port_out8(0x22C, 0xD8);  // a command, not the E0h argument
    EXPECT_EQ(read_dsp(3), (std::vector<uint8_t>{0xAA, 0xFF, 0xAA}));
}

TEST_F(Ports, DspInterruptRequestStaysUntilAcknowledged) {
    EXPECT_EQ(io_sb_irq_pending(), 0);
    port_out8(0x22C, 0xF2);
    EXPECT_NE(io_sb_irq_pending(), 0);
    (void)port_in8(0x22E);
    (void)port_in8(0x22A);
    EXPECT_NE(io_sb_irq_pending(), 0) << "reading the status port does not acknowledge";
    io_sb_irq_ack();
    EXPECT_EQ(io_sb_irq_pending(), 0);

    port_out8(0x22C, 0x14);  // a single-cycle block requests at once
    EXPECT_NE(g_dsp.interrupt_request, 0);
}

// --- FM chip and MIDI ---

TEST_F(Ports, FmIndexLatchesForBothBanksAndBothPortPairs) {
    AudioLog audio;
    port_out8(0x388, 0xB0);
    port_out8(0x389, 0x31);
    port_out8(0x389, 0x32);  // same register again
    port_out8(0x38A, 0x05);
    port_out8(0x38B, 0x01);
    port_out8(0x228, 0xBD);
    port_out8(0x229, 0x20);
    port_out8(0x38A, 0xB0);
    port_out8(0x389, 0x11);  // any data port takes the latched register
    using W = AudioLog::OplWrite;
    EXPECT_EQ(audio.opl, (std::vector<W>{{0xB0, 0x31}, {0xB0, 0x32}, {0x105, 0x01}, {0xBD, 0x20}, {0x1B0, 0x11}}));
    EXPECT_EQ(g_io.unhandled, 0u);
}

TEST_F(Ports, FmStatusComesFromTheChip) {
    AudioLog audio;
    audio.status = 0xC0;
    EXPECT_EQ(port_in8(0x388), 0xC0);
    EXPECT_EQ(port_in8(0x228), 0xC0);
    EXPECT_EQ(audio.status_reads, 2);
    EXPECT_EQ(port_in8(0x389), 0xFF);
    EXPECT_EQ(audio.status_reads, 2);
}

TEST_F(Ports, WithoutAnAudioSideFmAndMidiAreQuiet) {
    const AudioPortSink saved = g_audio_port;
    g_audio_port = {nullptr, nullptr, nullptr};
    port_out8(0x388, 0x04);
    port_out8(0x389, 0x60);
    port_out8(0x330, 0x90);
    EXPECT_EQ(port_in8(0x388), 0xFF) << "no chip: an AdLib probe finds nothing";
    g_audio_port = saved;
}

TEST_F(Ports, MpuDataPortCarriesMidi) {
    AudioLog audio;
    for (uint8_t b : {0x90, 0x3C, 0x7F}) port_out8(0x330, b);
    EXPECT_EQ(audio.midi, (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(port_in8(0x331), 0x00);
    EXPECT_EQ(port_in8(0x330), 0xFE);
    port_out8(0x331, 0x3F);  // UART command: no device behind it
    EXPECT_EQ(audio.midi.size(), 3u);
    EXPECT_EQ(g_io.unhandled, 1u);
}

// --- everything else ---

TEST_F(Ports, ParallelPortReportsNoActiveLine) {
    port_out8(0x378, 0xFE);
    EXPECT_EQ(port_in8(0x379), 0x7F);
    port_out8(0x378, 0xFD);
    // The game's pad handler flips bits 4-6: with 7Fh no line reads active.
    EXPECT_EQ(port_in8(0x379) ^ 0x70, 0x0F);
    EXPECT_EQ(g_io.unhandled, 4u);
}

TEST_F(Ports, UnemulatedPortsReadFFAndAreCounted) {
    const uint16_t reads[] = {0x00, 0x20, 0x40, 0x43, 0x226, 0x389, 0x38A, 0x38B, 0x201, 0xFFFF};
    for (uint16_t p : reads) EXPECT_EQ(port_in8(p), 0xFF) << std::hex << p;
    const uint16_t writes[] = {0x00, 0x60, 0x64, 0x227, 0x22A, 0x22B, 0x22E, 0x3E0};
    const DspState dsp = g_dsp;
    for (uint16_t p : writes) port_out8(p, 0x01);
    EXPECT_EQ(g_io.unhandled, std::size(reads) + std::size(writes));
    EXPECT_EQ(g_io.kbd_data, 0);
    EXPECT_EQ(g_dsp.write_index, dsp.write_index);
}

TEST_F(Ports, VgaRangeGoesToTheAdapter) {
    port_out8(0x3C2, 0x67);
    EXPECT_EQ(port_in8(0x3CC), 0x67);
    EXPECT_EQ(port_in8(0x3B0), 0xFF);
    port_out8(0x3DF, 0x00);
    EXPECT_EQ(g_io.unhandled, 0u) << "the adapter answers its whole range";
}

TEST_F(Ports, TraceSeesEveryAccess) {
    PortLog log;
    port_out8(0x21, 0xFC);
    EXPECT_EQ(port_in8(0x21), 0xFC);
    port_out16(0x3C4, 0x0F02);
    port_out16(0x40, 0x2E9C);
    (void)port_in16(0x22A);
    using A = PortAccess;
    EXPECT_EQ(log.all, (std::vector<A>{{1, 0x21, 0xFC},
                                       {0, 0x21, 0xFC},
                                       {1, 0x3C4, 0x02},
                                       {1, 0x3C5, 0x0F},
                                       {1, 0x40, 0x9C},
                                       {1, 0x41, 0x2E},
                                       {0, 0x22A, 0xAA},
                                       {0, 0x22B, 0xFF}}));
    EXPECT_EQ(log.outs().size(), 5u);
}

TEST_F(Ports, TraceRunsBeforeTheOutTakesEffect) {
    static uint8_t mask_at_trace;
    g_io.trace = [](int, uint16_t, uint8_t) { mask_at_trace = g_io.pic_mask; };
    g_io.pic_mask = 0x11;
    port_out8(0x21, 0x22);
    EXPECT_EQ(mask_at_trace, 0x11);
    g_io.trace = nullptr;
}

TEST_F(Ports, WordAccess) {
    port_out16(0x3D4, 0x400C);  // CRTC start address, high byte
    EXPECT_EQ(g_vga.crtc[CRTC_START_HI], 0x40);
    EXPECT_EQ(g_vga.crtc_index, CRTC_START_HI);
    g_io.pic_mask = 0x5A;
    EXPECT_EQ(port_in16(0x21), 0xFF5A);
    port_out16(0x20, 0xB800);  // EOI, then the mask
    EXPECT_EQ(g_io.pic_mask, 0xB8);
}

}  // namespace
}  // namespace qxtest
