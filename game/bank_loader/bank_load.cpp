// bank_load_graphics: the stage and select forms, phase by phase.
//
// Frame (both forms): BP-34h music_names, four rows of 13; BP-66h the saved
// page word; BP-68h the register that the per-byte pass borrows; BP-6Ch the
// block just allocated (its segment word first holds the frame's width).
// Stages keep song_sizes at BP-60h and byte_index at BP-64h, the entry index
// in SI and the pixel count in DI; the select copy keeps song_sizes at
// BP-64h and byte_index at BP-38h, with the roles of SI and DI swapped.
//
// The files are read strictly in order and never checked against their
// length. Far pointers (the stream, the scratch block, a frame's pixels, a
// song's block) are read from memory at each use.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/arith.h"
#include "core/frame.h"
#include "core/segment.h"
#include "dos/crt_shims.h"
#include "dos/failed_load.h"
#include "game/bank_loader/bank_loader.h"
#include "game/music_control/music_file.h"
#include "game/blit/draw_page.h"
#include "game/resources/records.h"

namespace {

using namespace bank;

class BankRun {
public:
    BankRun(CpuRegs* regs, const BankCopy& copy)
        : r(regs), k(copy), f(regs, kLocals, {Saved::SI, Saved::DI}), ds(regs->DS), W(seg_rel(copy.world)) {}

    void run();

private:
    bool stage() const { return k.form == BankForm::kStage; }
    // The loop index and the count beside it: SI and DI in the stages, the
    // other way round in the select program.
    uint16_t& index() { return stage() ? r->SI : r->DI; }
    uint16_t& count() { return stage() ? r->DI : r->SI; }
    uint16_t song_sizes() const { return stage() ? kSongSizesStage : kSongSizesSelect; }
    uint16_t byte_index() const { return stage() ? kByteIndexStage : kByteIndexSelect; }

    // Calls with their argument words (call_far_args). A far pointer read
    // through a segment word loads ES: such arguments are read into locals
    // first, in the order the module pushes them.
    void crt(uint16_t fn, uint16_t ret, std::initializer_list<uint16_t> args = {}) {
        call_far_args(r, FarAddr{k.crt.seg, fn}, k.seg, ret, args);
    }
    void call(FarAddr t, uint16_t ret, std::initializer_list<uint16_t> args = {}) {
        call_far_args(r, t, k.seg, ret, args);
    }

    // ES := the data-group word's paragraph.
    Segment via(Field<DataGroup, uint16_t> word) {
        r->ES = ds.get(word);
        return Segment(r->ES);
    }
    RecordRef<SpriteFrame> entry_via(Field<DataGroup, uint16_t> word, uint16_t table, uint16_t i) {
        return RecordRef<SpriteFrame>::element(via(word).seg(), table, i);
    }
    RecordRef<SpriteFrame> entry(uint16_t table, uint16_t i) const {
        return RecordRef<SpriteFrame>::element(W, table, i);
    }

    FarPtr file() {
        return FarPtr{via(k.words.bank_file).rd16(k.at.bank_file),
                      via(k.words.bank_file).rd16(add_w(k.at.bank_file, 2))};
    }
    FarPtr scratch() {
        return FarPtr{via(k.words.scratch).rd16(k.at.scratch), via(k.words.scratch).rd16(add_w(k.at.scratch, 2))};
    }
    uint16_t dgroup() const { return seg_rel(k.dgroup); }
    void store_file() {
        via(k.words.bank_file).wr16(k.at.bank_file, r->AX);
        via(k.words.bank_file).wr16(add_w(k.at.bank_file, 2), r->DX);
    }
    bool file_open() { return file().off != 0 || file().seg != 0; }
    // Whether the open stream's file is empty (ES left alone).
    bool file_empty() const {
        const Segment at(ds.get(k.words.bank_file));
        return crt_stream_bytes(at.rd16(add_w(k.at.bank_file, 2)), at.rd16(k.at.bank_file)) == 0;
    }

    void read(FarPtr dest, uint16_t size, uint16_t ret) {
        const FarPtr fp = file();
        crt(k.crt.fread, ret, {dest.off, dest.seg, size, 1, fp.off, fp.seg});
    }
    void read_scratch(uint16_t size, uint16_t ret) {
        const FarPtr fp = file();
        const FarPtr sc = scratch();
        crt(k.crt.fread, ret, {sc.off, sc.seg, size, 1, fp.off, fp.seg});
    }
    // The decode of the `packed` bytes just read into n bytes at dest. It
    // stops where those bytes end (said once, naming the file and `what`);
    // with nothing to give, the decoder is not called.
    void unpack(FarPtr dest, uint16_t packed, uint16_t n, uint16_t ret, uint16_t file, const char* what) {
        const FarPtr packed_at = scratch();
        const auto within = static_cast<uint16_t>(
            res_rle_count_within(packed_at, packed, n, res_name_at(FarPtr{file, r->DS}).c_str(), what));
        if (within == 0 && n != 0) return;
        const FarPtr sc = scratch();
        call(k.rle, ret, {sc.off, sc.seg, dest.off, dest.seg, within, 0});
    }
    void seek(uint32_t offset, uint16_t origin, uint16_t ret) {
        const FarPtr fp = file();
        crt(k.crt.fseek, ret,
            {fp.off, fp.seg, static_cast<uint16_t>(offset), static_cast<uint16_t>(offset >> 16), origin});
    }
    void close(uint16_t ret) {
        const FarPtr fp = file();
        crt(k.crt.fclose, ret, {fp.off, fp.seg});
    }
    // _fmalloc(n): DX:AX. A null block ends the run before anything is
    // stored through it.
    void allocate(uint16_t n, uint16_t ret, const char* what) {
        crt(k.crt.fmalloc, ret, {n});
        if (r->AX == 0 && r->DX == 0) res_stop(what);
    }
    // fopen of a data-group name into the stream; false after the leave.
    bool open_bank(uint16_t mode, uint16_t name, uint16_t ret);
    // The line of a bank or music file (what) that cannot be opened, or is
    // empty.
    void leaving_without(LoadFailureKind kind, FarPtr name, FileFault fault = FileFault::kNotOpened);
    // The failure path: the line on stderr is written; prg_chain_next with
    // the copy's selector. Does not come back (should it, the routine ends).
    void leave_program(uint16_t ret);
    void end() { f.leave(); }

    // A packed record is read whole into the scratch block.
    void check_packed(uint16_t packed, const char* what, unsigned i);

    void music_names();
    bool pictures();
    void picture(int n, uint16_t page);
    void frames(uint16_t table, Field<DataGroup, uint16_t> width_word, uint16_t first, uint16_t last, uint32_t site,
                bool pattern);
    bool pattern_bank();
    bool music();
    void song(uint16_t i);

    CpuRegs* const r;
    const BankCopy& k;
    CFrame f;
    const DataRef ds;
    const uint16_t W;  // the world (select: F) as a constant
};

void BankRun::leave_program(uint16_t ret) {
    std::fflush(stderr);
    call(k.chain, ret, {k.chain_selector});
}

// A file the program cannot open: it leaves for the next program.
void BankRun::leaving_without(LoadFailureKind kind, FarPtr name, FileFault fault) {
    const std::string file = res_name_at(name);
    dos_leaving_on_failed_load({.kind = kind, .program = k.program, .file = file.c_str(), .device = 0, .fault = fault});
}

// A bank that is empty is left as one that does not open: nothing of the
// program's pictures could come from it.
bool BankRun::open_bank(uint16_t mode, uint16_t name, uint16_t ret) {
    crt(k.crt.fopen, ret, {name, dgroup(), mode, dgroup()});
    store_file();
    const bool opened = file_open();
    if (opened && !file_empty()) return true;
    leaving_without(LoadFailureKind::kBankFile, FarPtr{name, r->DS},
                    opened ? FileFault::kEmpty : FileFault::kNotOpened);
    leave_program(k.ret.bank_chain);
    return false;
}

void BankRun::check_packed(uint16_t packed, const char* what, unsigned i) {
    if (packed <= k.scratch_bytes) return;
    char text[112];
    std::snprintf(text, sizeof text, "%s %u: %u packed bytes beyond the %u-byte scratch block", what, i,
                  unsigned{packed}, static_cast<unsigned>(k.scratch_bytes));
    res_stop(text);
}

// Rows 1 to 3 are completed with zero bytes; row 0 takes all 13.
void BankRun::music_names() {
    static constexpr uint16_t kCopied[4] = {13, 10, 9, 9};
    int call_no = 0;
    for (int row = 0; row < 4; ++row) {
        const uint16_t dest = f.local_at(static_cast<uint16_t>(kNameRows - kNameRowBytes * row));
        crt(k.crt.fmemcpy, k.ret.names[call_no++], {dest, r->SS, k.strings.names[row], dgroup(), kCopied[row]});
        if (kCopied[row] == kNameRowBytes) continue;
        crt(k.crt.fmemset2, k.ret.names[call_no++],
            {add_w(dest, kCopied[row]), r->SS, 0, static_cast<uint16_t>(kNameRowBytes - kCopied[row])});
    }
}

// One picture: raw 64,000 bytes, or packed through the scratch block, into
// the picture buffer (entry 0's pixels), then drawn through entry 0 into the
// area at `page`.
void BankRun::picture(int n, uint16_t page) {
    const uint16_t packed =
        entry_via(k.words.table, k.at.table_a, static_cast<uint16_t>(n)).get(SpriteFrame::packed_size);
    if (packed == 0) {
        read(entry_via(k.words.table, k.at.table_a, 0).get(SpriteFrame::pixels), kPictureBytes, k.ret.pic_raw[n]);
    } else {
        check_packed(packed, "picture", static_cast<unsigned>(n + 1));
        read_scratch(entry_via(k.words.table, k.at.table_a, static_cast<uint16_t>(n)).get(SpriteFrame::packed_size),
                     k.ret.pic_packed[n]);
        char what[16];
        std::snprintf(what, sizeof what, "picture %d", n + 1);
        unpack(entry_via(k.words.table, k.at.table_a, 0).get(SpriteFrame::pixels), packed, kPictureBytes,
               k.ret.pic_rle[n], k.strings.first_name, what);
    }
    RecordRef<DrawPage>(via(k.words.draw_page).seg()).set(DrawPage::page_seg, page);
    call(k.blit, k.ret.pic_blit[n], {0, 0, k.at.table_a, W});
}

bool BankRun::pictures() {
    f.set_local(kSavedPage, RecordRef<DrawPage>(via(k.words.draw_page).seg()).get(DrawPage::page_seg));
    const auto buffer = [&] {
        allocate(kPictureBytes, k.ret.pic_fmalloc, "the picture buffer (64000 bytes)");
        entry_via(k.words.table, k.at.table_a, 0).set(SpriteFrame::pixels, FarPtr{r->AX, r->DX});
    };
    if (!stage()) buffer();
    if (!open_bank(k.strings.first_mode, k.strings.first_name, k.ret.pic_fopen)) return false;
    if (stage()) buffer();

    // Both pictures are drawn through entry 0, from the 64,000-byte buffer.
    res_picture_fits(entry_via(k.words.table, k.at.table_a, 0), kPictureBytes,
                     res_name_at(FarPtr{k.strings.first_name, r->DS}).c_str(), "entry 0");
    picture(0, kOffscreen1);
    picture(1, kOffscreen2);
    RecordRef<DrawPage>(via(k.words.draw_page).seg()).set(DrawPage::page_seg, f.local(kSavedPage));
    const FarPtr pixels = entry_via(k.words.table, k.at.table_a, 0).get(SpriteFrame::pixels);
    crt(k.crt.ffree, k.ret.pic_ffree, {pixels.off, pixels.seg});
    return true;
}

// Entries first..last of a table get a block of width * height bytes (the
// low 16 bits of the product) each, filled raw or through the decoder. The
// test stands at the end of the body.
void BankRun::frames(uint16_t table, Field<DataGroup, uint16_t> width_word, uint16_t first, uint16_t last,
                     uint32_t site, bool pattern) {
    const BankReturns& t = k.ret;
    index() = first;
    for (;;) {
        const uint16_t i = index();
        const RecordRef<SpriteFrame> e = entry(table, i);
        f.set_local(kBlockSeg, entry_via(width_word, table, i).get(SpriteFrame::width));
        count() = mul_lo(f.local(kBlockSeg), e.get(SpriteFrame::height));
        const uint16_t n = count();

        char block[64];
        std::snprintf(block, sizeof block, "%s %u (%u bytes)", pattern ? "pattern image" : "sprite frame", unsigned{i},
                      unsigned{n});
        allocate(n, pattern ? t.pat_fmalloc : t.frm_fmalloc, block);
        f.set_local(kBlockOff, r->AX);
        f.set_local(kBlockSeg, r->DX);
        e.set(SpriteFrame::pixels, FarPtr{f.local(kBlockOff), f.local(kBlockSeg)});

        // An entry too large for its block is named and made 0 x 0; its
        // record is still read, so the records after it come from their
        // places, but not decoded.
        const uint16_t name = pattern ? k.strings.second_name : k.strings.first_name;
        char what[32];
        std::snprintf(what, sizeof what, "%s %u", pattern ? "pattern image" : "frame", unsigned{i});
        const bool fits = res_frame_fits(e, res_name_at(FarPtr{name, r->DS}).c_str(), what);

        const uint16_t packed = e.get(SpriteFrame::packed_size);
        if (packed == 0) {
            read(e.get(SpriteFrame::pixels), n, pattern ? t.pat_raw : t.frm_raw);
        } else {
            check_packed(packed, pattern ? "pattern image" : "frame", i);
            read_scratch(e.get(SpriteFrame::packed_size), pattern ? t.pat_packed : t.frm_packed);
            if (fits) unpack(e.get(SpriteFrame::pixels), packed, n, pattern ? t.pat_rle : t.frm_rle, name, what);
        }
        index() = add_w(index(), 1);
        if (index() > last) break;
        loop_poll(r, site);
    }
}

// The stage's second file: its directory of 75 entries from the last 450
// bytes into frame_table_b, then the 75 images from the start.
bool BankRun::pattern_bank() {
    if (!open_bank(k.strings.second_mode, k.strings.second_name, k.ret.pat_fopen)) return false;
    seek(static_cast<uint32_t>(-6 * int32_t{kPatternImages}), 2, k.ret.pat_seek_dir);
    index() = 0;
    for (;;) {
        const FarPtr fp = file();
        crt(k.crt.fread, k.ret.pat_dir,
            {entry(k.at.table_b, index()).base(), W, PatternBankEntry::kSize, 1, fp.off, fp.seg});
        index() = add_w(index(), 1);
        if (index() >= kPatternImages) break;
        loop_poll(r, k.sites.dir);
    }
    seek(0, 0, k.ret.pat_seek_start);
    frames(k.at.table_b, k.words.width_b, 0, kPatternImages - 1, k.sites.pattern, true);
    close(k.ret.pat_fclose);
    return true;
}

// A marked song: a block of its size, the record read into it, every byte
// XORed with the key.
void BankRun::song(uint16_t i) {
    const auto size = [&] { return f.local(static_cast<uint16_t>(song_sizes() - 2 * i)); };
    const auto table = [&] { return via(k.words.song_table); };
    const uint16_t ptr = add_w(k.at.song_table, static_cast<uint16_t>(4 * i));

    char what[48];
    std::snprintf(what, sizeof what, "song %u (%u bytes)", unsigned{i}, unsigned{size()});
    allocate(size(), k.ret.mus_fmalloc, what);
    table().wr16(ptr, r->AX);
    table().wr16(add_w(ptr, 2), r->DX);
    read(FarPtr{table().rd16(ptr), table().rd16(add_w(ptr, 2))}, size(), k.ret.mus_fread);

    const uint8_t key = music_slot_key(table().rd16(add_w(ptr, 2)), table().rd16(ptr), size(), k.program, i);
    f.set_local(kSavedReg, count());
    count() = 0;
    while (count() < size()) {
        loop_poll(r, k.sites.bytes);
        const uint16_t seg = table().rd16(add_w(ptr, 2));
        const uint16_t at = add_w(table().rd16(ptr), count());
        r->ES = seg;
        r->BX = at;
        const Segment block(seg);
        block.wr8(at, static_cast<uint8_t>(block.rd8(at) ^ key));
        count() = add_w(count(), 1);
    }
    music_blank_unless_song(table().rd16(add_w(ptr, 2)), table().rd16(ptr), size());
    f.set_local(byte_index(), count());
    count() = f.local(kSavedReg);
}

// The music data file of the sound device: its 44-byte header, then the 22
// records in order, each read when marked and stepped over when not.
bool BankRun::music() {
    const uint8_t device = via(k.words.device).rd8(k.at.device);
    r->AX = device;
    if (device < 1 || device > 4) {
        dos_leaving_on_failed_load({.kind = LoadFailureKind::kNoMusic,
                                    .program = k.program,
                                    .file = nullptr,
                                    .device = device,
                                    .fault = FileFault::kNotOpened});
        leave_program(k.ret.mus_chain);
        return false;
    }
    const uint16_t row = add_w(f.local_at(kNameRows), sub_w(mul_lo(device, kNameRowBytes), kNameRowBytes));
    crt(k.crt.fopen, k.ret.mus_fopen, {row, r->SS, k.strings.music_mode, dgroup()});
    store_file();
    if (!file_open()) {
        leaving_without(LoadFailureKind::kMusicFile, FarPtr{row, r->SS});
        leave_program(k.ret.mus_chain);
        return false;
    }

    read(FarPtr{f.local_at(song_sizes()), r->SS}, 2 * kSongs, k.ret.mus_header);
    index() = 0;
    for (;;) {
        const uint16_t i = index();
        if (via(k.words.song_used).rd8(add_w(k.at.song_used, i)) == 0) {
            seek(f.local(static_cast<uint16_t>(song_sizes() - 2 * i)), 1, k.ret.mus_fseek);
        } else {
            song(i);
        }
        index() = add_w(index(), 1);
        if (index() >= kSongs) break;
        loop_poll(r, k.sites.songs);
    }
    close(k.ret.mus_fclose);
    return true;
}

void BankRun::run() {
    music_names();
    if (!pictures()) return end();
    frames(k.at.table_a, k.words.table, 2, k.last_frame, k.sites.frames, false);
    close(k.ret.frm_fclose);
    if (stage()) {
        if (!pattern_bank()) return end();
        if (f.arg(0) != 0) return end();  // skip_music: AX holds the pattern bank's fclose
    } else {
        const FarPtr sc = scratch();
        crt(k.crt.ffree, k.ret.scratch_ffree, {sc.off, sc.seg});
    }
    music();
    end();
}

}  // namespace

void bank_load_graphics(CpuRegs* r, const BankCopy& k) { BankRun(r, k).run(); }
