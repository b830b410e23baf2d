// The two routines that frame every drawn screen: the background copy that
// restores the drawing page from the picture at A800h, and the page flip.
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"
#include "game/gfx/moves.h"
#include "host/poll.h"
#include "host/vga.h"

namespace {

using F = DrawPage;

constexpr uint16_t kBiosCrtcPort = 0x0463;  // BIOS data word at 0000:0463h: 03D4h
constexpr uint16_t kStatusFromCrtc = 6;     // input status 1 (3DAh) = CRTC index port + 6
constexpr uint8_t kRetrace = 0x08;          // input status 1, bit 3: vertical retrace
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint16_t kBackgroundSeg = 0xA800;
constexpr uint16_t kPageBytes = 16000;  // 320 x 200 pixels, four to a byte

}  // namespace

void blit_flip_page(CpuRegs* r, const BlitModule& m) {
    const DrawPageRef rec(m.seg);
    r->AX = 0;
    r->ES = 0;
    r->DX = static_cast<uint16_t>(rd16(0x0000, kBiosCrtcPort) + kStatusFromCrtc);
    // The retrace in progress must end first, so the flip always happens at
    // the start of a retrace and never in one that was joined late. The
    // branch goes on the status read before the poll.
    uint8_t status;
    do {
        status = port_in8(r->DX) & kRetrace;
        if (status) status_wait_skip(r->DX);
        loop_poll(r, m.flip_retrace_end);
    } while (status);
    do {
        status = port_in8(r->DX) & kRetrace;
        if (!status) status_wait_skip(r->DX);
        loop_poll(r, m.flip_retrace_start);
    } while (!status);

    r->DX = static_cast<uint16_t>(r->DX - kStatusFromCrtc);
    // Start address high := the page's paragraph byte shifted into place:
    // A0h gives 00h (offset 0000h), A4h gives 40h (offset 4000h).
    const auto start_hi = static_cast<uint8_t>(hi(rec.get(F::page_seg)) << 4);
    r->AX = static_cast<uint16_t>(start_hi << 8 | CRTC_START_HI);
    r->CX = 4;
    port_out16(r->DX, r->AX);
    const auto page = static_cast<uint16_t>(rec.get(F::page_seg) ^ 0x0400u);
    rec.set(F::page_seg, page);
    set_logic16(flags_of(r), page);
    retf(r);
}

// Four pixels a byte: each read loads the four latches at the picture, each
// write in write mode 1 stores them into the four planes of the drawing page.
void blit_copy_background(CpuRegs* r, const BlitModule& m) {
    const DrawPageRef rec(m.seg);
    push16(r, r->DS);
    push16(r, r->SI);
    push16(r, r->ES);
    push16(r, r->DI);
    port_out16(kSeqIndex, 0x0F00 | kSeqMapMask);
    port_out8(kGcIndex, GC_MODE);
    r->DX = kGcData;
    port_out8(r->DX, static_cast<uint8_t>((port_in8(r->DX) & 0xFCu) | 0x01u));

    r->AX = r->DS = kBackgroundSeg;
    r->SI = 0;
    r->ES = rec.get(F::page_seg);
    r->DI = 0;
    r->CX = kPageBytes;
    r->DF = 0;
    gfx_rep_movsb(r, r->DS);

    const auto mode = static_cast<uint8_t>(port_in8(r->DX) & 0xFCu);  // back to write mode 0
    set_lo(r->AX, mode);
    set_logic8(flags_of(r), mode);
    port_out8(r->DX, mode);
    r->DI = pop16(r);
    r->ES = pop16(r);
    r->SI = pop16(r);
    r->DS = pop16(r);
    retf(r);
}
