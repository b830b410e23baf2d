// Palette records: record n of the palette file is the 768 bytes at n * 768.
// Each call opens, positions, reads and closes the file anew.
#include <cstdio>
#include <string>

#include "core/dos_string.h"

#include "core/frame.h"
#include "game/palette/palette.h"

namespace {

// The file name as the program holds it, for messages (a temporary that ends
// with the message, before the next call into the game's code).
std::string file_name(uint16_t dgroup, const PalReadCopy& k) {
    return dos_string(dgroup, k.name, {.max = 63, .printable = true});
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
    if (!opened) {
        std::fprintf(stderr, "qx: %s: the palette file does not open; palette record %u not read\n",
                     file_name(dgroup, k).c_str(), record);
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
        std::fprintf(stderr, "qx: %s: palette record %u is missing or short\n", file_name(dgroup, k).c_str(), record);
    }

    // fclose(file)
    push_file(r, k);
    call_to(r, k.fclose, k.seg, k.ret[4]);
    drop_args(r, 4);
    f.leave();
}
