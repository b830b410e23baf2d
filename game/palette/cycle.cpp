// Colour cycling: a run of the current palette rotated by three block moves
// through a save slot on the stack, then loaded into the DAC; and the
// blackout and whiteout of DAC entries from a filled work palette.
#include "core/frame.h"
#include "game/palette/palette.h"

namespace {

// Entry i of the current palette, as a far pointer (the pointer read afresh).
FarPtr entry(CpuRegs* r, const PalRotateCopy& k, uint16_t i) {
    FarPtr p = far_ptr_at(r, k.pal_buffer);
    p.off = add_w(p.off, entry_at(i));
    return p;
}

// The runs each copy can move: first <= last (two entries more in the
// two-place copy), all inside 0..255. The byte count of the middle move
// comes from last - first and would go wild for any other run.
bool run_fits(const PalRotateCopy& k, int first, int last) {
    const int shortest = k.rotation == Rotation::DownTwo ? 2 : 0;
    return first >= 0 && last <= 255 && last - first >= shortest;
}

}  // namespace

void pal_rotate_range(CpuRegs* r, const PalRotateCopy& k) {
    // The save slot: one entry, or three in the two-place copy (word-aligned).
    const uint16_t slot_bytes = k.rotation == Rotation::DownTwo ? 10 : 4;
    CFrame f(r, slot_bytes, {Saved::SI, Saved::DI});
    const uint16_t first = f.arg(0);
    const uint16_t last = f.arg(1);
    r->SI = first;
    r->DI = last;
    if (!run_fits(k, sw(first), sw(last))) {
        f.leave();
        return;
    }
    const FarPtr slot{f.local_at(slot_bytes), r->SS};
    const uint16_t span = mul_lo(sub_w(last, first), 3);

    switch (k.rotation) {
        case Rotation::Up:
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[0], slot, entry(r, k, last), 3);
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[1], entry(r, k, add_w(first, 1)), entry(r, k, first), span);
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[2], entry(r, k, first), slot, 3);
            break;
        case Rotation::Down:
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[0], slot, entry(r, k, first), 3);
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[1], entry(r, k, first), entry(r, k, add_w(first, 1)), span);
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[2], entry(r, k, last), slot, 3);
            break;
        case Rotation::DownTwo:
            // Three entries are saved but the run moves by two: entry last
            // ends up repeating the new entry first.
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[0], slot, entry(r, k, first), 9);
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[1], entry(r, k, first), entry(r, k, add_w(first, 2)),
                         sub_w(span, 6));
            crt_fmemmove(r, k.fmemmove, k.seg, k.ret[2], entry(r, k, sub_w(last, 2)), slot, 9);
            break;
    }
    call_load_dac_range(r, k.load, k.seg, k.ret[3], far_ptr_at(r, k.pal_buffer), first, last);
    f.leave();
}

void pal_fill_dac(CpuRegs* r, const PalFillCopy& k) {
    constexpr uint16_t kWork = kPaletteBytes;  // the work palette at BP-768
    CFrame f(r, kWork, {Saved::SI, Saved::DI});
    const uint16_t first = k.whole ? 0 : f.arg(0);
    const uint16_t last = k.whole ? 255 : f.arg(1);
    const FarPtr work{f.local_at(kWork), r->SS};
    crt_fmemset(r, k.fmemset, k.seg, k.ret[0], work, k.value, kPaletteBytes);
    call_load_dac_range(r, k.load, k.seg, k.ret[1], work, first, last);
    f.leave();
}
