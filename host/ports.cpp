#include "host/ports.h"

#include "host/audio_port.h"
#include "host/poll.h"
#include "host/vga.h"

PortState g_io;
DspState g_dsp;

static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

static bool is_vga_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

// --- interval timer ----------------------------------------------------------

// The count is complete with its high byte. After a control word the
// counter starts on it at once: channel 0's next interrupt is one new period
// away (the poll's tick clock runs on the platform clock).
static void pit_count_complete(int ch) {
    if (!g_io.pit_waiting[ch]) return;
    g_io.pit_waiting[ch] = 0;
    if (ch == 0) g_next_tick = static_cast<double>(platform_now_us()) + 1e6 / pit_ch0_hz();
}

static void pit_data_write(int ch, uint8_t value) {
    const uint16_t old = g_io.pit_reload[ch].load(kRelaxed);
    if (g_io.pit_flipflop[ch] == 0) {
        g_io.pit_reload[ch].store(static_cast<uint16_t>((old & 0xFF00) | value), kRelaxed);
        g_io.pit_flipflop[ch] = 1;
    } else {
        g_io.pit_reload[ch].store(static_cast<uint16_t>((old & 0x00FF) | value << 8), kRelaxed);
        g_io.pit_flipflop[ch] = 0;
        pit_count_complete(ch);
    }
}

static void pit_control_write(uint8_t value) {
    const int ch = value >> 6;
    if (ch == 3) return;  // read-back command
    g_io.pit_control[ch] = value;
    g_io.pit_flipflop[ch] = 0;
    g_io.pit_waiting[ch] = 1;
}

double pit_ch0_hz() {
    const uint16_t reload = g_io.pit_reload[0].load(kRelaxed);
    return reload == 0 ? 18.206507369995116 : 1193181.667 / reload;
}

// --- Sound Blaster DSP ---------------------------------------------------------

static bool dsp_fifo_empty() { return g_dsp.read_index == g_dsp.write_index; }

static void dsp_push(uint8_t value) {
    const int32_t next = (g_dsp.write_index + 1) % kDspFifoSize;
    if (next == g_dsp.read_index) return;  // full: dropped
    g_dsp.fifo[g_dsp.write_index] = value;
    g_dsp.write_index = next;
}

static uint8_t dsp_pop() {
    if (dsp_fifo_empty()) return 0xAA;
    const uint8_t v = g_dsp.fifo[g_dsp.read_index];
    g_dsp.read_index = (g_dsp.read_index + 1) % kDspFifoSize;
    return v;
}

static void dsp_reset_write(uint8_t value) {
    if (value & 1) {
        g_dsp.reset_flag = 1;
    } else if (g_dsp.reset_flag) {
        g_dsp.args_left = 0;
        g_dsp.read_index = g_dsp.write_index = 0;
        g_dsp.reset_flag = 0;
        dsp_push(0xAA);
    }
}

static void dsp_write(uint8_t value) {
    if (g_dsp.args_left) {
        --g_dsp.args_left;
        if (g_dsp.command == 0xE0) dsp_push(static_cast<uint8_t>(~value));
        return;
    }
    g_dsp.command = value;
    switch (value) {
        case 0x14:
        case 0x24:  // 8-bit single-cycle output: done at once
            g_dsp.args_left = 2;
            g_dsp.interrupt_request = 1;
            break;
        case 0x40:
            g_dsp.args_left = 1;
            break;  // time constant
        case 0x48:
            g_dsp.args_left = 2;
            break;  // block size
        case 0xD8:
            dsp_push(0xFF);
            break;  // speaker status: on
        case 0xE0:
            g_dsp.args_left = 1;
            break;  // identification
        case 0xE1:
            dsp_push(0x03);
            dsp_push(0x02);
            break;  // version 3.02
        case 0xF2:
            g_dsp.interrupt_request = 1;
            break;  // interrupt test
        default:
            break;
    }
}

int io_sb_irq_pending() { return g_dsp.interrupt_request; }
void io_sb_irq_ack() { g_dsp.interrupt_request = 0; }

// --- FM chip and MIDI ------------------------------------------------------------

static void fm_write(uint8_t value) {
    if (g_audio_port.opl_write) g_audio_port.opl_write(g_io.fm_index, value);
}

// Without an FM chip attached the status port floats high like any empty
// port, so a detection routine finds no AdLib.
static uint8_t fm_status() { return g_audio_port.opl_status ? g_audio_port.opl_status() : 0xFF; }

static void midi_write(uint8_t value) {
    if (g_audio_port.midi_write) g_audio_port.midi_write(value);
}

// --- dispatch ----------------------------------------------------------------------

void port_out8(uint16_t port, uint8_t value) {
    if (g_io.trace) g_io.trace(1, port, value);
    if (is_vga_port(port)) {
        vga_port_out8(&g_vga, port, value);
        return;
    }
    switch (port) {
        case 0x20:
            break;  // end of interrupt: nothing to do
        case 0x21:
            g_io.pic_mask = value;
            break;
        case 0x40:
        case 0x41:
        case 0x42:
            pit_data_write(port - 0x40, value);
            break;
        case 0x43:
            pit_control_write(value);
            break;
        case 0x61:
            g_io.port_61h.store(value, kRelaxed);
            break;
        case 0x226:
            dsp_reset_write(value);
            break;
        case 0x228:
        case 0x388:
            g_io.fm_index = value;
            break;
        case 0x38A:
            g_io.fm_index = static_cast<uint16_t>(0x100 + value);
            break;
        case 0x229:
        case 0x389:
        case 0x38B:
            fm_write(value);
            break;
        case 0x22C:
            dsp_write(value);
            break;
        case 0x330:
            midi_write(value);
            break;
        default:
            ++g_io.unhandled;
            break;
    }
}

static uint8_t in8(uint16_t port) {
    if (is_vga_port(port)) return vga_port_in8(&g_vga, port);
    switch (port) {
        case 0x21:
            return g_io.pic_mask;
        case 0x60:
            return g_io.kbd_data;
        case 0x61:
            return g_io.port_61h.load(kRelaxed);
        case 0x64:
            return 0x14;
        case 0x228:
        case 0x388:
            return fm_status();
        case 0x22A:
            return dsp_pop();
        case 0x22C:
            return 0x00;  // always ready for a command
        case 0x22E:
            return dsp_fifo_empty() ? 0x7F : 0xFF;
        case 0x330:
            return 0xFE;  // MPU-401 acknowledge
        case 0x331:
            return 0x00;  // MPU-401 ready, data waiting
        case 0x379:
            // Parallel port with nothing attached: no status line active.
            ++g_io.unhandled;
            return 0x7F;
        default:
            ++g_io.unhandled;
            return 0xFF;
    }
}

uint8_t port_in8(uint16_t port) {
    const uint8_t value = in8(port);
    if (g_io.trace) g_io.trace(0, port, value);
    return value;
}

void port_out16(uint16_t port, uint16_t value) {
    const auto low = static_cast<uint8_t>(value);
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto next = static_cast<uint16_t>(port + 1);
    if (!is_vga_port(port)) {
        port_out8(port, low);
        port_out8(next, high);
        return;
    }
    if (g_io.trace) {
        g_io.trace(1, port, low);
        g_io.trace(1, next, high);
    }
    vga_port_out16(&g_vga, port, value);
}

uint16_t port_in16(uint16_t port) {
    const uint8_t low = port_in8(port);
    const uint8_t high = port_in8(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | high << 8);
}
