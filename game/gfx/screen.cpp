// The screen module's register routines, whole-page routines and pixel plot.
#include "core/arith.h"
#include "core/frame.h"
#include "core/memory.h"
#include "dos/dos_services.h"
#include "game/blit/draw_page.h"
#include "game/gfx/gfx.h"
#include "game/gfx/moves.h"
#include "game/gfx/screen_call.h"
#include "host/poll.h"
#include "host/ports.h"
#include "host/vga.h"

namespace {

constexpr uint16_t kBiosCrtcPort = 0x0463;  // BIOS data word at 0000:0463h: the CRTC index port
constexpr uint16_t kStatusFromCrtc = 6;     // input status 1 = CRTC index port + 6
constexpr uint8_t kRetrace = 0x08;          // input status 1, bit 3: vertical retrace

}  // namespace

// --- register routines ----------------------------------------------------------

void gfx_set_map_mask(CpuRegs* r, const GfxScreen&) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->DX = kSeqIndex;
    r->AX = static_cast<uint16_t>(lo(f.arg(0)) << 8 | kSeqMapMask);
    port_out16(r->DX, r->AX);
    f.leave();
}

void gfx_set_write_mode(CpuRegs* r, const GfxScreen&) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->DX = kGcIndex;
    set_lo(r->AX, GC_MODE);
    port_out8(r->DX, GC_MODE);
    r->DX = kGcData;
    // Bits 0-1 cleared, then the whole argument byte ORed in: an argument
    // above 3 sets its higher bits as well.
    const auto mode = static_cast<uint8_t>((port_in8(r->DX) & 0xFCu) | lo(f.arg(0)));
    set_lo(r->AX, mode);
    port_out8(r->DX, mode);
    f.leave();
}

// The port comes from the BIOS word at every call. The loops only read the
// port, so a waiting game writes no memory and the host poll may sleep.
void gfx_wait_vretrace(CpuRegs* r, const GfxScreen& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = 0;
    r->ES = 0;
    r->DX = add_w(rd16(0x0000, kBiosCrtcPort), kStatusFromCrtc);
    do {
        r->AX = port_in8(r->DX) & kRetrace;
        if (r->AX) status_wait_skip(r->DX);
        loop_poll(r, m.retrace_end);
    } while (r->AX);
    do {
        r->AX = port_in8(r->DX) & kRetrace;
        if (!r->AX) status_wait_skip(r->DX);
        loop_poll(r, m.retrace_start);
    } while (!r->AX);
    f.leave();
}

void gfx_set_video_mode(CpuRegs* r, const GfxScreen&) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->AX = f.arg(0);
    rt_interrupt(r, 0x10);
    f.leave();
}

// --- whole pages -------------------------------------------------------------------

// The planes take the colour as the adapter's write state decides; the
// routine only enables all four.
void gfx_fill_page(CpuRegs* r, const GfxScreen& m) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const RecordRef<DrawPage> rec = screen_draw_page(r, m.page_word);
    f.set_local(2, rec.get(DrawPage::page_seg));
    f.stack.push(r, r->ES);
    r->DX = kSeqIndex;
    r->AX = 0x0F00 | kSeqMapMask;
    port_out16(r->DX, r->AX);
    r->ES = f.local(2);
    r->DI = 0;
    r->AX = f.arg(0);
    r->CX = kPageBytes;
    r->DF = 0;
    gfx_rep_stosb(r);
    r->ES = f.stack.pop(r);
    f.leave();
}

// The word is written back whole: its low byte unchanged.
void gfx_toggle_draw_page(CpuRegs* r, const GfxScreen& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const RecordRef<DrawPage> rec = screen_draw_page(r, m.page_word);
    rec.set(DrawPage::page_seg, static_cast<uint16_t>(rec.get(DrawPage::page_seg) ^ 0x0400u));
    f.leave();
}

// Each byte read loads the four latches at the source, each write in write
// mode 1 stores them: four pixels a byte. The write mode of the entry is not
// brought back.
void gfx_copy_page_latched(CpuRegs* r, const GfxScreen& m) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const RecordRef<DrawPage> rec = screen_draw_page(r, m.copy_word);
    r->AX = rec.get(DrawPage::page_seg);
    f.set_local(2, r->AX);
    port_out16(kSeqIndex, 0x0F00 | kSeqMapMask);
    screen_write_mode(r, 1);

    f.stack.push(r, r->DS);
    r->DS = f.arg(0);
    r->SI = 0;
    r->AX = f.local(2);
    r->ES = r->AX;
    r->DI = 0;
    r->CX = kPageBytes;
    r->DF = 0;
    gfx_rep_movsb(r, r->DS);
    r->DS = f.stack.pop(r);

    const auto mode = static_cast<uint8_t>(port_in8(r->DX) & 0xFCu);
    set_lo(r->AX, mode);
    port_out8(r->DX, mode);
    f.leave();
}

// --- pixel -------------------------------------------------------------------------

// x >> 2 is an arithmetic shift and the row product a signed multiply, both
// kept to 16 bits: nothing is clipped and the offset wraps in the page.
void gfx_plot_pixel(CpuRegs* r, const GfxScreen& m) {
    constexpr uint16_t kOffset = 2, kPage = 4, kMask = 6, kQuarterX = 8;
    const bool quarter_local = m.plot_shape == PlotShape::QuarterXLocal;
    CFrame f(r, quarter_local ? kQuarterX : kMask, {Saved::SI, Saved::DI});
    const RecordRef<DrawPage> rec = screen_draw_page(r, m.page_word);
    f.set_local(kPage, rec.get(DrawPage::page_seg));
    const uint16_t x = f.arg(0);
    if (quarter_local) {
        f.set_local(kQuarterX, sar_w(x, 2));
        r->AX = 80;
        imul_ax(r, f.arg(1));
        r->CX = add_w(f.local(kQuarterX), r->AX);
        f.set_local(kOffset, r->CX);
    } else {
        r->AX = 80;
        imul_ax(r, f.arg(1));
        r->DX = add_w(sar_w(x, 2), r->AX);
        f.set_local(kOffset, r->DX);
    }
    r->CX = x & 3u;
    r->AX = shl_w(1, r->CX);
    f.set_local8(kMask, lo(r->AX));
    r->DX = kSeqIndex;
    r->AX = static_cast<uint16_t>(f.local8(kMask) << 8 | kSeqMapMask);
    port_out16(r->DX, r->AX);
    r->ES = f.local(kPage);
    r->DI = f.local(kOffset);
    set_lo(r->AX, lo(f.arg(2)));
    wr8(r->ES, r->DI, lo(r->AX));
    f.leave();
}
