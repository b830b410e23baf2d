// Palette records: record n of the palette file is the 768 bytes at n * 768.
// Each call opens, positions, reads and closes the file anew.
#include <cstdio>

#include "core/frame.h"
#include "game/palette/palette.h"

namespace {

// The file name as the program holds it, for messages: printable bytes only.
void name_text(uint16_t seg, uint16_t off, char* out, int size) {
    int n = 0;
    for (; n < size - 1; ++n) {
        const uint8_t c = rd8(seg, add_w(off, static_cast<uint16_t>(n)));
        if (c == 0) break;
        out[n] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    out[n] = '\0';
}

void push_file(CpuRegs* r, const PalReadCopy& k) { push_far(r, far_ptr_at(r, k.bank_file)); }

}  // namespace

void pal_read_record(CpuRegs* r, const PalReadCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t dgroup = seg_rel(k.dgroup);
    const uint8_t record = lo(f.arg(0));

    // fopen(name, mode)
    push16(r, dgroup);
    push16(r, k.mode);
    push16(r, dgroup);
    push16(r, k.name);
    call_to(r, k.fopen, k.seg, k.ret[0]);
    drop_args(r, 8);
    r->ES = far_block(r, k.bank_file);
    store_as<FarPtr>(Segment(r->ES), k.bank_file.off, FarPtr{r->AX, r->DX});
    const bool opened = r->AX != 0 || r->DX != 0;
    char name[64];
    if (!opened) {
        name_text(dgroup, k.name, name, sizeof name);
        std::fprintf(stderr, "qx: %s: the palette file does not open; palette record %u not read\n", name, record);
    }

    // fseek(file, record * 768L, SEEK_SET)
    push16(r, 0);
    push16(r, 0);
    push16(r, kPaletteBytes);
    push16(r, 0);
    push16(r, record);
    call_to(r, k.lmul, k.seg, k.ret[1]);  // removes its own 8 argument bytes
    push16(r, r->DX);
    push16(r, r->AX);
    push_file(r, k);
    call_to(r, k.fseek, k.seg, k.ret[2]);
    drop_args(r, 10);

    // fread(pal_buffer, 768, 1, file)
    push_file(r, k);
    push16(r, 1);
    push16(r, kPaletteBytes);
    push_far(r, far_ptr_at(r, k.pal_buffer));
    call_to(r, k.fread, k.seg, k.ret[3]);
    drop_args(r, 12);
    if (opened && r->AX != 1) {
        name_text(dgroup, k.name, name, sizeof name);
        std::fprintf(stderr, "qx: %s: palette record %u is missing or short\n", name, record);
    }

    // fclose(file)
    push_file(r, k);
    call_to(r, k.fclose, k.seg, k.ret[4]);
    drop_args(r, 4);
    f.leave();
}
