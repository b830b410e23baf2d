// The VGA adapter: four bit planes behind the A0000h window with their
// latches, the sequencer, graphics controller, CRT controller and attribute
// register files, the 256-entry DAC, and the conversion of the displayed page
// into host pixels. Emulation thread only.
#pragma once

#include <cstdint>

inline constexpr int kVgaPlaneSize = 0x10000;
inline constexpr int kVgaSeqRegs = 5;
inline constexpr int kVgaGcRegs = 9;
inline constexpr int kVgaCrtcRegs = 25;
inline constexpr int kVgaAttrRegs = 21;
// Plane writes are noted per block of plane offsets, 1 KB each.
inline constexpr int kVgaBlockShift = 10;
inline constexpr int kVgaBlocks = kVgaPlaneSize >> kVgaBlockShift;

// Register numbers the emulation itself looks at.
enum : uint8_t {
    SEQ_MAP_MASK = 0x02,
    SEQ_MEMORY_MODE = 0x04,  // bit 3: chain-4
    GC_SET_RESET = 0x00,
    GC_ENABLE_SET_RESET = 0x01,
    GC_COLOR_COMPARE = 0x02,
    GC_DATA_ROTATE = 0x03,  // bits 0-2 count, bits 3-4 function
    GC_READ_MAP = 0x04,
    GC_MODE = 0x05,  // bits 0-1 write mode, bit 3 read mode
    GC_MISC = 0x06,
    GC_COLOR_DONT_CARE = 0x07,
    GC_BIT_MASK = 0x08,
    CRTC_H_DISPLAY_END = 0x01,
    CRTC_OVERFLOW = 0x07,
    CRTC_MAX_SCANLINE = 0x09,
    CRTC_START_HI = 0x0C,
    CRTC_START_LO = 0x0D,
    CRTC_V_RETRACE_END = 0x11,  // bit 7: registers 00h-07h protected
    CRTC_V_DISPLAY_END = 0x12,
    CRTC_OFFSET = 0x13,
    CRTC_UNDERLINE = 0x14,
    CRTC_MODE_CONTROL = 0x17,
};

struct VgaState;
using RetraceHook = void (*)(VgaState* vga);

struct VgaState {
    uint8_t planes[4][kVgaPlaneSize];
    uint8_t latches[4];   // loaded by every memory read
    uint8_t misc_output;  // 3C2h write, 3CCh read
    uint8_t seq_index;    // AND 07h
    uint8_t seq[kVgaSeqRegs];
    uint8_t gc_index;  // AND 0Fh
    uint8_t gc[kVgaGcRegs];
    uint8_t crtc_index;  // AND 1Fh
    uint8_t crtc[kVgaCrtcRegs];
    uint8_t attr_index;     // AND 3Fh
    uint8_t attr_flipflop;  // 0: next 3C0h write is an index; 1: data
    uint8_t attr[kVgaAttrRegs];
    uint8_t dac_mask;          // 3C6h
    uint8_t dac_write_index;   // 3C8h
    uint8_t dac_read_index;    // 3C7h
    uint8_t dac_write_step;    // 0-2: component being written
    uint8_t dac_read_step;     // 0-2: component being read
    uint8_t dac[256][3];       // red, green, blue; 6 bits each
    uint8_t dac_staging[3];    // components of the entry being written
    uint8_t retrace;           // non-zero during vertical retrace
    RetraceHook retrace_hook;  // runs on every 3BAh/3DAh read; survives vga_reset
    // Moves on with every write to a register and every mode change or reset
    // (never back to an earlier value): what was derived from the registers
    // under one value holds as long as the value stays.
    uint32_t write_gen;
    // What the displayed frame is made of, so that a window can tell a frame
    // that looks as the last one shown: look_gen moves on with every write
    // to the DAC, its pixel mask or the CRT controller and every mode change
    // or reset; block_gen[b] with every write into plane offsets
    // b * 1 KB .. b * 1 KB + 1023 of any plane. Neither goes back.
    uint32_t look_gen;
    uint32_t block_gen[kVgaBlocks];
};

extern VgaState g_vga;

// One byte of the A0000h window (offset = low 16 bits of the linear address).
uint8_t vga_read(VgaState* vga, uint16_t offset);
void vga_write(VgaState* vga, uint16_t offset, uint8_t value);
// The plane that an unchained write stores its byte into unchanged: one plane
// in the map mask, write mode 0, no rotation, replace, every bit, no
// set/reset. Null when a write would do anything else. Fast paths that write
// a plane directly use it while write_gen stays what it was when they asked.
uint8_t* vga_plain_write_plane(VgaState* vga);
// Whether an unchained write stores its byte unchanged into each plane of
// `planes` (bits 0-3) that the map mask enables: the plain state above,
// whatever the map mask holds now.
bool vga_writes_plain(const VgaState* vga, unsigned planes);

// Notes a write into plane offset `offset` (any plane): every store into
// the planes outside vga_write goes through one of these two.
inline void vga_note_write(VgaState* vga, uint32_t offset) {
    ++vga->block_gen[(offset & (kVgaPlaneSize - 1)) >> kVgaBlockShift];
}
// Notes writes into the plane offsets offset .. offset + len - 1 (wrapping).
void vga_note_span(VgaState* vga, uint32_t offset, uint32_t len);
// The blocks that plane offsets offset .. offset + len - 1 (len > 0,
// wrapping) lie in: `count` of them from `first` on, wrapping.
inline void vga_blocks(uint32_t offset, uint32_t len, uint32_t* first, uint32_t* count) {
    const uint32_t o = offset & (kVgaPlaneSize - 1);
    const uint32_t last = (o + len - 1) >> kVgaBlockShift;  // past the last block: wraps
    *first = o >> kVgaBlockShift;
    *count = last - *first + 1 < kVgaBlocks ? last - *first + 1 : kVgaBlocks;
}

// Power-on state: everything zero but the retrace hook, then mode 13h with
// the DAC mask at FFh.
void vga_reset(VgaState* vga);
// INT 10h mode 13h: the chained register set; the planes are cleared.
void vga_set_mode13(VgaState* vga);
// The game's unchained 320x200 register set; the planes are cleared.
void vga_qxr_set_mode_y(VgaState* vga);

// Register ports 3B0h-3DFh.
void vga_port_out8(VgaState* vga, uint16_t port, uint8_t value);
uint8_t vga_port_in8(VgaState* vga, uint16_t port);
// Low byte to port, high byte to port + 1.
void vga_port_out16(VgaState* vga, uint16_t port, uint16_t value);

int vga_width(const VgaState* vga);
int vga_height(const VgaState* vga);
// Display start as a plane offset.
uint16_t vga_start_addr(const VgaState* vga);

// The displayed frame as FFh:R:G:B pixels, rows `pitch` pixels apart; a row
// wider than the pitch is cut. The output must hold pitch x vga_height pixels.
void vga_render_argb(const VgaState* vga, uint32_t* out, int pitch);
// The same frame as colour indices after the DAC pixel mask.
void vga_render_indexed(const VgaState* vga, uint8_t* out, int pitch);
