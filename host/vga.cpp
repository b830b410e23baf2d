#include "host/vga.h"

#include <cstring>

#include "core/memory.h"

VgaState g_vga;

uint8_t vga_mem_read(uint16_t offset) { return vga_read(&g_vga, offset); }
void vga_mem_write(uint16_t offset, uint8_t value) { vga_write(&g_vga, offset, value); }

// --- memory ------------------------------------------------------------------

static bool chain4(const VgaState* vga) { return vga->seq[SEQ_MEMORY_MODE] & 0x08; }

static uint8_t bit_of(uint8_t reg, int i) { return static_cast<uint8_t>((reg >> i) & 1); }
static uint8_t fill_of(uint8_t reg, int i) { return bit_of(reg, i) ? 0xFF : 0x00; }

uint8_t vga_read(VgaState* vga, uint16_t a) {
    const uint16_t p = chain4(vga) ? static_cast<uint16_t>(a >> 2) : a;
    for (int i = 0; i < 4; ++i) vga->latches[i] = vga->planes[i][p];
    if (chain4(vga)) return vga->latches[a & 3];
    if (vga->gc[GC_MODE] & 0x08) {
        uint8_t result = 0xFF;
        const uint8_t care = vga->gc[GC_COLOR_DONT_CARE];
        const uint8_t compare = vga->gc[GC_COLOR_COMPARE];
        for (int i = 0; i < 4; ++i) {
            if (bit_of(care, i)) result &= vga->latches[i] ^ static_cast<uint8_t>(~fill_of(compare, i));
        }
        return result;
    }
    return vga->latches[vga->gc[GC_READ_MAP] & 3];
}

// Write mode 0 with the replace function, every bit and no set/reset on the
// selected planes: a write stores the (rotated) byte itself.
static bool stores_rotated_byte(const VgaState* vga, unsigned planes) {
    return (vga->gc[GC_MODE] & 3) == 0 && (vga->gc[GC_DATA_ROTATE] & 0x18u) == 0 && vga->gc[GC_BIT_MASK] == 0xFF &&
           (vga->gc[GC_ENABLE_SET_RESET] & planes) == 0;
}

bool vga_writes_plain(const VgaState* vga, unsigned planes) {
    return !chain4(vga) && (vga->gc[GC_DATA_ROTATE] & 7u) == 0 && stores_rotated_byte(vga, planes & 0x0Fu);
}

uint8_t* vga_plain_write_plane(VgaState* vga) {
    const unsigned planes = vga->seq[SEQ_MAP_MASK] & 0x0Fu;
    const bool one_plane = planes != 0 && (planes & (planes - 1)) == 0;
    if (!one_plane || !vga_writes_plain(vga, planes)) return nullptr;
    return vga->planes[__builtin_ctz(planes)];
}

static uint8_t logic_op(unsigned fn, uint8_t s, uint8_t latch) {
    switch (fn) {
        case 1:
            return s & latch;
        case 2:
            return s | latch;
        case 3:
            return s ^ latch;
        default:
            return s;
    }
}

void vga_write(VgaState* vga, uint16_t a, uint8_t v) {
    uint16_t p = a;
    unsigned planes = vga->seq[SEQ_MAP_MASK] & 0x0Fu;
    if (chain4(vga)) {
        p = static_cast<uint16_t>(a >> 2);
        planes &= 1u << (a & 3);
    }
    const uint8_t mode = vga->gc[GC_MODE] & 3;
    const unsigned rot = vga->gc[GC_DATA_ROTATE] & 7u;
    const unsigned fn = (vga->gc[GC_DATA_ROTATE] >> 3) & 3u;
    const uint8_t r = static_cast<uint8_t>((v >> rot) | (v << ((8 - rot) & 7)));
    const uint8_t m = vga->gc[GC_BIT_MASK];
    const uint8_t sr = vga->gc[GC_SET_RESET];
    const uint8_t esr = vga->gc[GC_ENABLE_SET_RESET];
    ++vga->block_gen[p >> kVgaBlockShift];

    // The common case of every plain copy: write mode 0 storing the rotated byte.
    bool changed = false;
    if (stores_rotated_byte(vga, planes)) {
        for (int i = 0; i < 4; ++i) {
            if (!bit_of(static_cast<uint8_t>(planes), i)) continue;
            changed |= vga->planes[i][p] != r;
            vga->planes[i][p] = r;
        }
        g_mem_changes += changed;
        return;
    }

    for (int i = 0; i < 4; ++i) {
        if (!bit_of(static_cast<uint8_t>(planes), i)) continue;
        const uint8_t latch = vga->latches[i];
        uint8_t out;
        switch (mode) {
            case 0: {
                const uint8_t s = bit_of(esr, i) ? fill_of(sr, i) : r;
                out = static_cast<uint8_t>((logic_op(fn, s, latch) & m) | (latch & ~m));
                break;
            }
            case 1:
                out = latch;
                break;
            case 2:
                out = static_cast<uint8_t>((logic_op(fn, fill_of(v, i), latch) & m) | (latch & ~m));
                break;
            default: {
                const uint8_t k = r & m;
                out = static_cast<uint8_t>((bit_of(sr, i) ? k : 0) | (latch & ~k));
                break;
            }
        }
        changed |= vga->planes[i][p] != out;
        vga->planes[i][p] = out;
    }
    g_mem_changes += changed;
}

void vga_note_span(VgaState* vga, uint32_t offset, uint32_t len) {
    if (len == 0) return;
    uint32_t first = 0, n = 0;
    vga_blocks(offset, len, &first, &n);
    for (uint32_t b = 0; b < n; ++b) ++vga->block_gen[(first + b) % kVgaBlocks];
}

// --- mode sets -----------------------------------------------------------------

static constexpr uint8_t kCrtc13[kVgaCrtcRegs] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                  0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                  0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
static constexpr uint8_t kGc13[kVgaGcRegs] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};

// The 320x200 256-colour register set, chained or not, over cleared planes.
static void set_320x200(VgaState* vga, bool chained) {
    const uint8_t seq[kVgaSeqRegs] = {0x03, 0x01, 0x0F, 0x00, static_cast<uint8_t>(chained ? 0x0E : 0x06)};
    vga->misc_output = 0x63;
    std::memcpy(vga->seq, seq, sizeof seq);
    std::memcpy(vga->gc, kGc13, sizeof kGc13);
    for (uint8_t i = 0; i < 16; ++i) vga->attr[i] = i;
    vga->attr[0x10] = 0x41;
    vga->attr[0x12] = 0x0F;
    std::memcpy(vga->crtc, kCrtc13, sizeof kCrtc13);
    std::memset(vga->planes, 0, sizeof vga->planes);
}

void vga_reset(VgaState* vga) {
    const RetraceHook hook = vga->retrace_hook;
    const uint32_t gen = vga->write_gen, look = vga->look_gen;
    uint32_t blocks[kVgaBlocks];
    std::memcpy(blocks, vga->block_gen, sizeof blocks);
    std::memset(static_cast<void*>(vga), 0, sizeof *vga);
    vga->retrace_hook = hook;
    vga->write_gen = gen + 1;
    vga->look_gen = look + 1;
    std::memcpy(vga->block_gen, blocks, sizeof blocks);
    set_320x200(vga, true);
    vga->dac_mask = 0xFF;
}

void vga_set_mode13(VgaState* vga) {
    set_320x200(vga, true);
    ++vga->write_gen;
    ++vga->look_gen;
}

void vga_qxr_set_mode_y(VgaState* vga) {
    set_320x200(vga, false);
    ++vga->write_gen;
    ++vga->look_gen;
    vga->crtc[CRTC_UNDERLINE] &= 0xBF;     // doubleword addressing off
    vga->crtc[CRTC_MODE_CONTROL] |= 0x40;  // byte addressing
    vga->seq_index = SEQ_MAP_MASK;
    vga->gc_index = GC_MISC;
    vga->crtc_index = CRTC_MODE_CONTROL;
    // The register set writes 00h to all four planes at every window offset;
    // the planes are already clear, which is the same.
}

// --- register ports --------------------------------------------------------------

static void crtc_write(VgaState* vga, uint8_t value) {
    const uint8_t i = vga->crtc_index;
    if (i >= kVgaCrtcRegs) return;
    if (vga->crtc[CRTC_V_RETRACE_END] & 0x80) {
        if (i <= 0x06) return;
        if (i == CRTC_OVERFLOW) {
            vga->crtc[i] = static_cast<uint8_t>((vga->crtc[i] & ~0x10) | (value & 0x10));
            return;
        }
    }
    vga->crtc[i] = value;
}

static void dac_data_write(VgaState* vga, uint8_t value) {
    vga->dac_staging[vga->dac_write_step++] = value & 0x3F;
    if (vga->dac_write_step < 3) return;
    std::memcpy(vga->dac[vga->dac_write_index], vga->dac_staging, 3);
    ++vga->dac_write_index;
    vga->dac_write_step = 0;
}

static uint8_t dac_data_read(VgaState* vga) {
    const uint8_t v = vga->dac[vga->dac_read_index][vga->dac_read_step++];
    if (vga->dac_read_step == 3) {
        vga->dac_read_step = 0;
        ++vga->dac_read_index;
    }
    return v;
}

void vga_port_out8(VgaState* vga, uint16_t port, uint8_t value) {
    ++vga->write_gen;
    switch (port) {
        case 0x3B4:
        case 0x3D4:
            vga->crtc_index = value & 0x1F;
            break;
        case 0x3B5:
        case 0x3D5:
            ++vga->look_gen;
            crtc_write(vga, value);
            break;
        case 0x3C0:
            if (vga->attr_flipflop == 0) {
                vga->attr_index = value & 0x3F;
            } else if ((vga->attr_index & 0x1F) < kVgaAttrRegs) {
                vga->attr[vga->attr_index & 0x1F] = value;
            }
            vga->attr_flipflop ^= 1;
            break;
        case 0x3C2:
            vga->misc_output = value;
            break;
        case 0x3C4:
            vga->seq_index = value & 0x07;
            break;
        case 0x3C5:
            if (vga->seq_index < kVgaSeqRegs) vga->seq[vga->seq_index] = value;
            break;
        case 0x3C6:
            ++vga->look_gen;
            vga->dac_mask = value;
            break;
        case 0x3C7:
            vga->dac_read_index = value;
            vga->dac_read_step = 0;
            break;
        case 0x3C8:
            vga->dac_write_index = value;
            vga->dac_write_step = 0;
            break;
        case 0x3C9:
            ++vga->look_gen;
            dac_data_write(vga, value);
            break;
        case 0x3CE:
            vga->gc_index = value & 0x0F;
            break;
        case 0x3CF:
            if (vga->gc_index < kVgaGcRegs) vga->gc[vga->gc_index] = value;
            break;
        default:
            break;
    }
}

uint8_t vga_port_in8(VgaState* vga, uint16_t port) {
    switch (port) {
        case 0x3B4:
        case 0x3D4:
            return vga->crtc_index;
        case 0x3B5:
        case 0x3D5:
            return vga->crtc_index < kVgaCrtcRegs ? vga->crtc[vga->crtc_index] : 0xFF;
        case 0x3BA:
        case 0x3DA:
            if (vga->retrace_hook) vga->retrace_hook(vga);
            vga->attr_flipflop = 0;
            return vga->retrace ? 0x09 : 0x00;
        case 0x3C0:
            return vga->attr_index;
        case 0x3C1: {
            const uint8_t i = vga->attr_index & 0x1F;
            return i < kVgaAttrRegs ? vga->attr[i] : 0x00;
        }
        case 0x3C4:
            return vga->seq_index;
        case 0x3C5:
            return vga->seq_index < kVgaSeqRegs ? vga->seq[vga->seq_index] : 0xFF;
        case 0x3C6:
            return vga->dac_mask;
        case 0x3C7:
            return 0x00;
        case 0x3C8:
            return vga->dac_write_index;
        case 0x3C9:
            return dac_data_read(vga);
        case 0x3CC:
            return vga->misc_output;
        case 0x3CE:
            return vga->gc_index;
        case 0x3CF:
            return vga->gc_index < kVgaGcRegs ? vga->gc[vga->gc_index] : 0xFF;
        default:
            return 0xFF;
    }
}

void vga_port_out16(VgaState* vga, uint16_t port, uint16_t value) {
    vga_port_out8(vga, port, static_cast<uint8_t>(value));
    vga_port_out8(vga, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// --- geometry and rendering ---------------------------------------------------------

int vga_width(const VgaState* vga) { return (vga->crtc[CRTC_H_DISPLAY_END] + 1) * 4; }

int vga_height(const VgaState* vga) {
    const uint8_t ovf = vga->crtc[CRTC_OVERFLOW];
    const int lines = vga->crtc[CRTC_V_DISPLAY_END] + 256 * bit_of(ovf, 1) + 512 * bit_of(ovf, 6) + 1;
    const uint8_t msl = vga->crtc[CRTC_MAX_SCANLINE];
    int rows = (msl & 0x1F) + 1;
    if (msl & 0x80) rows *= 2;
    if (rows > lines || lines / rows > 480) return 200;
    return lines / rows;
}

uint16_t vga_start_addr(const VgaState* vga) {
    return static_cast<uint16_t>(vga->crtc[CRTC_START_HI] << 8 | vga->crtc[CRTC_START_LO]);
}

// Walks the displayed frame: pixel x of row y is plane x AND 3 at plane offset
// start + y * stride + x / 4 (wrapping in the plane); `lut` turns the byte,
// already through the DAC pixel mask, into an output pixel.
template <typename Pixel>
static void render(const VgaState* vga, Pixel* out, int pitch, const Pixel (&lut)[256]) {
    const int width = vga_width(vga) < pitch ? vga_width(vga) : pitch;
    const int height = vga_height(vga);
    const uint16_t start = vga_start_addr(vga);
    const int stride = vga->crtc[CRTC_OFFSET] * 2;
    const int groups = width / 4;
    for (int y = 0; y < height; ++y) {
        Pixel* row = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        const uint16_t base = static_cast<uint16_t>(start + y * stride);
        for (int g = 0; g < groups; ++g) {
            const uint16_t o = static_cast<uint16_t>(base + g);
            row[4 * g + 0] = lut[vga->planes[0][o]];
            row[4 * g + 1] = lut[vga->planes[1][o]];
            row[4 * g + 2] = lut[vga->planes[2][o]];
            row[4 * g + 3] = lut[vga->planes[3][o]];
        }
        for (int x = groups * 4; x < width; ++x) {
            row[x] = lut[vga->planes[x & 3][static_cast<uint16_t>(base + (x >> 2))]];
        }
    }
}

static uint8_t widen6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void vga_render_argb(const VgaState* vga, uint32_t* out, int pitch) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = vga->dac[i & vga->dac_mask];
        colours[i] = 0xFF000000u | uint32_t{widen6(c[0])} << 16 | uint32_t{widen6(c[1])} << 8 | widen6(c[2]);
    }
    render(vga, out, pitch, colours);
}

void vga_render_indexed(const VgaState* vga, uint8_t* out, int pitch) {
    uint8_t indices[256];
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i & vga->dac_mask);
    render(vga, out, pitch, indices);
}
