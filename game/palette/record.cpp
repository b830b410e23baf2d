// Palette records: record n of the palette file is the 768 bytes at n * 768.
// Each call opens, positions, reads and closes the file anew.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dos_string.h"

#include "core/frame.h"
#include "dos/crt_shims.h"
#include "dos/failed_load.h"
#include "game/palette/palette.h"

namespace {

// The file name as the program holds it, for messages (a temporary that ends
// with the message, before the next call into the game's code).
std::string file_name(uint16_t dgroup, const PalReadCopy& k) {
    return dos_string(dgroup, k.name, {.max = 63, .printable = true});
}

// The game has no rule for a palette file that does not open or is empty
// (every colour would stay black): the program ends after the line that
// names it.
void say_without_palette(uint16_t dgroup, const PalReadCopy& k, FileFault fault) {
    const std::string file = file_name(dgroup, k);
    dos_ending_on_failed_load({.kind = LoadFailureKind::kPaletteFile,
                               .program = k.program,
                               .file = file.c_str(),
                               .device = 0,
                               .fault = fault});
}
[[noreturn]] void end_without_palette(uint16_t dgroup, const PalReadCopy& k, FileFault fault) {
    say_without_palette(dgroup, k, fault);
    crt_exit(1);   // exit status 1: the program could not go on
    std::abort();  // the exit does not come back
}

}  // namespace

void pal_read_record(CpuRegs* r, const PalReadCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t dgroup = seg_rel(k.dgroup);
    const uint8_t record = lo(f.arg(0));

    // fopen(name, mode)
    call_far_args(r, k.fopen, k.seg, k.ret[0], {k.name, dgroup, k.mode, dgroup});
    r->ES = far_block(r, k.bank_file);
    store_as<FarPtr>(Segment(r->ES), k.bank_file.off, FarPtr{r->AX, r->DX});
    const bool opened = r->AX != 0 || r->DX != 0;
    if (!opened || crt_stream_bytes(r->DX, r->AX) == 0) {
        end_without_palette(dgroup, k, opened ? FileFault::kEmpty : FileFault::kNotOpened);
    }

    // fseek(file, record * 768L, SEEK_SET)
    // SEEK_SET is pushed first, then the product's arguments; the product
    // removes its own 8 bytes and leaves DX:AX, and the file pointer's read
    // loads ES after it.
    push_args(r, {record, 0, kPaletteBytes, 0, 0});
    call_to(r, k.lmul, k.seg, k.ret[1]);
    const uint16_t offset_lo = r->AX, offset_hi = r->DX;
    const FarPtr seek_file = far_ptr_at(r, k.bank_file);
    call_far_args(r, k.fseek, k.seg, k.ret[2], {seek_file.off, seek_file.seg, offset_lo, offset_hi});
    drop_args(r, 2);  // SEEK_SET

    // fread(pal_buffer, 768, 1, file)
    // Each far pointer read loads ES: read in the order the code pushes.
    const FarPtr read_file = far_ptr_at(r, k.bank_file);
    const FarPtr buffer = far_ptr_at(r, k.pal_buffer);
    call_far_args(r, k.fread, k.seg, k.ret[3],
                  {buffer.off, buffer.seg, kPaletteBytes, 1, read_file.off, read_file.seg});
    if (opened && r->AX != 1) {
        std::fprintf(stderr, "qx: %s: palette record %u is missing or short\n", file_name(dgroup, k).c_str(), record);
    }

    // fclose(file)
    const FarPtr close_file = far_ptr_at(r, k.bank_file);
    call_far_args(r, k.fclose, k.seg, k.ret[4], {close_file.off, close_file.seg});
    f.leave();
}
