// The picture loader of the menu, intro and ending: one forward pass over
// the picture archive that gives each wanted picture a buffer of its own,
// reads it raw or through the work block and the run-length decoder, and
// points its entry at it. Pictures that are not wanted are passed over by
// relative seeks; the pass ends after the last wanted picture.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "core/dos_string.h"
#include "core/arith.h"
#include "core/frame.h"
#include "core/segment.h"
#include "core/switches.h"
#include "game/resources/resources.h"

namespace {

// Frame words of the loader.
enum : uint16_t {
    kIndex = 2,    // the ending's picture index (the others keep it in SI)
    kWanted = 4,   // pictures to load
    kLoaded = 6,   // pictures loaded so far
    kSize = 8,     // the picture's pixel bytes (the others keep it in DI during the pass)
    kBufSeg = 10,  // first the width, then the new buffer's segment
    kBufOff = 12,
};

class PictureRun {
public:
    PictureRun(CpuRegs* regs, const ResPictureCopy& copy)
        : r(regs), k(copy), f(regs, 0x0C, {Saved::SI, Saved::DI}), ds(regs->DS) {}

    void run();

private:
    // A runtime call with its argument words (call_far_args). A far pointer
    // read through a segment word loads ES: such arguments are read into
    // locals first, in the order the module pushes them.
    void crt(uint16_t fn, uint16_t ret, std::initializer_list<uint16_t> args = {}) {
        call_far_args(r, FarAddr{k.crt.seg, fn}, k.seg, ret, args);
    }
    Segment via(Field<DataGroup, uint16_t> word) {
        r->ES = ds.get(word);
        return Segment(r->ES);
    }
    FarPtr file() {
        return FarPtr{via(k.bank_file_word).rd16(kBankFileAt), via(k.bank_file_word).rd16(kBankFileAt + 2)};
    }
    FarPtr scratch() {
        return FarPtr{via(k.scratch_word).rd16(kResScratchAt), via(k.scratch_word).rd16(kResScratchAt + 2)};
    }

    // The working values: in registers, or (the ending) in frame words.
    uint16_t index() const { return k.frame_words ? f.local(kIndex) : r->SI; }
    void set_index(uint16_t v) { k.frame_words ? f.set_local(kIndex, v) : void(r->SI = v); }
    uint16_t size() const { return k.frame_words ? f.local(kSize) : r->DI; }
    void set_size(uint16_t v) { k.frame_words ? f.set_local(kSize, v) : void(r->DI = v); }

    void load(const RecordRef<PictureEntry>& e, uint16_t i);
    void fit(const RecordRef<PictureEntry>& e, uint16_t i);

    CpuRegs* const r;
    const ResPictureCopy& k;
    CFrame f;
    const DataRef ds;
};

// The archive's name, for messages.
std::string archive_name(const ResPictureCopy& k) { return res_name_at(FarPtr{k.name, seg_rel(k.dgroup)}); }

void PictureRun::load(const RecordRef<PictureEntry>& e, uint16_t i) {
    const uint16_t packed = e.get(PictureEntry::packed_size);
    if (packed > kWorkBlockBytes) {
        char what[96];
        std::snprintf(what, sizeof what, "picture %u: %u packed bytes do not fit the %u-byte work block", i, packed,
                      kWorkBlockBytes);
        res_stop(what);
    }
    crt(k.crt.fmalloc, k.ret_fmalloc, {size()});
    if (r->AX == 0 && r->DX == 0) {
        char what[64];
        std::snprintf(what, sizeof what, "picture %u (%u bytes)", i, size());
        res_stop(what);
    }
    f.set_local(kBufOff, r->AX);
    f.set_local(kBufSeg, r->DX);
    e.set(PictureEntry::pixels, FarPtr{r->AX, r->DX});

    const FarPtr buf = e.get(PictureEntry::pixels);
    if (packed == 0) {
        const FarPtr fp = file();
        crt(k.crt.fread, k.ret_fread_raw, {buf.off, buf.seg, size(), 1, fp.off, fp.seg});
    } else {
        const FarPtr fp = file();
        const FarPtr to = scratch();
        crt(k.crt.fread, k.ret_fread_packed, {to.off, to.seg, packed, 1, fp.off, fp.seg});
        const FarPtr packed_at = scratch();
        char what[24];
        std::snprintf(what, sizeof what, "picture %u", unsigned{i});
        const auto within =
            static_cast<uint16_t>(res_rle_count_within(packed_at, packed, size(), archive_name(k).c_str(), what));
        if (within == 0 && size() != 0) return fit(e, i);
        const FarPtr from = scratch();
        push_args(r, {from.off, from.seg, buf.off, buf.seg, within, 0});
        call_far(r, k.rle_fn, k.rle.seg, k.rle.off, k.seg, k.ret_rle);  // the routine itself where no row binds it
        drop_args(r, 12);
    }
    fit(e, i);
}

// A picture counts as loaded; one that its buffer cannot hold whole (width
// x height above the 64,000 bytes of a picture) is drawn as nothing.
void PictureRun::fit(const RecordRef<PictureEntry>& e, uint16_t i) {
    char what[24];
    std::snprintf(what, sizeof what, "picture %u", unsigned{i});
    res_picture_fits(e, kWorkBlockBytes, archive_name(k).c_str(), what);
    f.set_local(kLoaded, add_w(f.local(kLoaded), 1));
}

void PictureRun::run() {
    // Counting pass: the wanted count ends at [BP-4] (the copies with
    // registers count in DI).
    if (k.frame_words) {
        f.set_local(kWanted, 0);
    } else {
        r->DI = 0;
    }
    for (set_index(0); index() < k.records; set_index(add_w(index(), 1))) {
        loop_poll(r, k.site_count);
        if (via(k.flags_word).rd8(add_w(kWantedAt, index())) == 0) continue;
        if (k.frame_words) {
            f.set_local(kWanted, add_w(f.local(kWanted), 1));
        } else {
            r->DI = add_w(r->DI, 1);
        }
    }
    if (!k.frame_words) f.set_local(kWanted, r->DI);

    crt(k.crt.fopen, k.ret_fopen, {k.name, seg_rel(k.dgroup), k.mode, seg_rel(k.dgroup)});
    via(k.bank_file_word).wr16(kBankFileAt, r->AX);
    via(k.bank_file_word).wr16(kBankFileAt + 2, r->DX);

    f.set_local(kLoaded, 0);
    if (!k.frame_words) r->DI = f.local(kSize);
    const uint16_t block = seg_rel(k.block);
    for (set_index(0); index() < k.records && f.local(kLoaded) != f.local(kWanted); set_index(add_w(index(), 1))) {
        loop_poll(r, k.site_load);
        const uint16_t i = index();
        const RecordRef<PictureEntry> e = RecordRef<PictureEntry>::element(block, k.table, i);
        const uint16_t width =
            RecordRef<PictureEntry>::element(via(k.width_word).seg(), k.table, i).get(PictureEntry::width);
        f.set_local(kBufSeg, width);
        set_size(mul_lo(width, e.get(PictureEntry::height)));

        if (via(k.flags_word).rd8(add_w(kWantedAt, i)) != 0) {
            load(e, i);
            continue;
        }
        const uint16_t packed = e.get(PictureEntry::packed_size);
        const FarPtr fp = file();
        crt(k.crt.fseek, packed != 0 ? k.ret_fseek_packed : k.ret_fseek_size,
            {fp.off, fp.seg, packed != 0 ? packed : size(), 0, 1});  // 1: from the current position
    }
    if (!k.frame_words) {
        f.set_local(kSize, r->DI);
        r->DI = f.local(kWanted);
    }

    const FarPtr fp = file();
    crt(k.crt.fclose, k.ret_fclose, {fp.off, fp.seg});
    f.leave();
}

}  // namespace

void res_load_picture(CpuRegs* r, const ResPictureCopy& k) { PictureRun(r, k).run(); }

namespace {

// `limit` ends the message's "more than ..." (e.g. "its 64000-byte picture").
bool size_fits(const RecordRef<SpriteFrame>& entry, uint32_t buffer, const char* limit, const char* file,
               const char* what) {
    const uint16_t w = entry.get(SpriteFrame::width), h = entry.get(SpriteFrame::height);
    if (uint32_t{w} * h <= buffer || !switch_on(Switch::size_check)) return true;
    std::fprintf(stderr, "qx: %s: %s is %u x %u pixels, more than %s; it is not drawn\n", file, what, unsigned{w},
                 unsigned{h}, limit);
    entry.set(SpriteFrame::width, 0);
    entry.set(SpriteFrame::height, 0);
    return false;
}

}  // namespace

bool res_picture_fits(const RecordRef<SpriteFrame>& entry, uint32_t buffer, const char* file, const char* what) {
    char limit[40];
    std::snprintf(limit, sizeof limit, "its %u-byte picture", static_cast<unsigned>(buffer));
    return size_fits(entry, buffer, limit, file, what);
}

bool res_frame_fits(const RecordRef<SpriteFrame>& entry, const char* file, const char* what) {
    char limit[48];
    std::snprintf(limit, sizeof limit, "the %u bytes a block can hold", static_cast<unsigned>(kResLargestFrame));
    return size_fits(entry, kResLargestFrame, limit, file, what);
}

std::string res_name_at(FarPtr at) { return dos_string(at.seg, at.off, {.max = kResNameMax, .printable = true}); }
