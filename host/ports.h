// The I/O port space: every IN and OUT of the translated programs and of the
// runtime goes through these dispatchers, which model the interrupt
// controller's mask, the interval timer, the keyboard controller, the speaker
// gate, a Sound Blaster DSP at 220h, the FM chip, an MPU-401 and the VGA
// registers. FM and MIDI bytes leave through g_audio_port (host/audio_port.h).
#pragma once

#include <atomic>
#include <cstdint>

// Sees every access: is_out 1 for OUT, 0 for IN (after the value is known).
using PortTraceFn = void (*)(int is_out, uint16_t port, uint8_t value);

// Port 61h: timer 2's gate and the speaker data bit; the speaker sounds
// while both are set.
inline constexpr uint8_t kSpeakerGateBits = 0x03;

struct PortState {
    // Reload values of the three timer channels; 0 counts as 65536. The
    // audio thread reads channel 2 for the speaker tone: relaxed atomics.
    std::atomic<uint16_t> pit_reload[3];
    uint8_t pit_flipflop[3];  // 0: next data byte is the low byte
    uint8_t pit_control[3];   // last control word of each channel
    // 1 from a control word until its count is complete: the channel then
    // starts counting the new count at once.
    uint8_t pit_waiting[3];
    uint8_t pic_mask;  // port 21h; bit n masks IRQ n
    uint8_t kbd_data;  // port 60h, set by the poll before IRQ1
    // Last byte written to port 61h (bit 0 gates timer 2, bit 1 drives the
    // speaker: kSpeakerGateBits); read by the audio thread.
    std::atomic<uint8_t> port_61h;
    uint16_t fm_index;   // latched FM register; 100h added for bank 1
    PortTraceFn trace;   // null unless port tracing is on
    uint32_t unhandled;  // accesses to ports that no device answers
};

inline constexpr int kDspFifoSize = 8;

struct DspState {
    uint8_t fifo[kDspFifoSize];  // answers waiting for reads of 22Ah
    int32_t read_index;
    int32_t write_index;        // equal to read_index: empty; so 7 bytes at most
    uint8_t reset_flag;         // set by writing bit 0 = 1 to 226h
    uint8_t command;            // last command byte
    uint8_t args_left;          // data bytes still owed to the command
    int32_t interrupt_request;  // non-zero while the DSP requests IRQ7
};

// Both start at zero and are never reset: their values carry from program to
// program for the whole run.
extern PortState g_io;
extern DspState g_dsp;

void port_out8(uint16_t port, uint8_t value);
// Ports 3B0h-3DFh take the word as an index/data pair; any other port gets
// the low byte, then the high byte at port + 1.
void port_out16(uint16_t port, uint16_t value);
uint8_t port_in8(uint16_t port);
uint16_t port_in16(uint16_t port);

// IRQ0 rate from the channel 0 reload. A count written after a control word
// restarts the period: the next IRQ0 comes one new period after the count's
// last byte. A count written alone is taken at the next reload, so the IRQ0
// already due comes at its time.
double pit_ch0_hz();

// The DSP's interrupt request, taken and acknowledged by the host poll.
int io_sb_irq_pending();
void io_sb_irq_ack();
