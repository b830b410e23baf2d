// The resource start-up, as every program runs it first: four small
// buffers, the font file into the FontSet, the work block, the directory at
// the end of the second file (picture archive or bank) into the first six
// bytes of each frame record, and a second copy of the work block pointer.
// The intro adds its SC-55 set-up, the select program its score table; the
// menu, the ending and the select program stop when the second file is
// missing. A font file that does not open or is empty ends every program,
// and so does such a second file in all but the stages (whose bank loader
// leaves for the next program without it), with the runner's line.
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <string>

#include "core/arith.h"
#include "core/frame.h"
#include "core/segment.h"
#include "dos/crt_shims.h"
#include "game/resources/resources.h"

void res_stop(const char* what) {
    std::fprintf(stderr, "qx: cannot allocate %s\n", what);
    crt_exit(1);
    std::abort();  // the exit does not come back
}

namespace {

namespace ff = font_file;

class InitRun {
public:
    InitRun(CpuRegs* regs, const ResInitCopy& copy)
        : r(regs), k(copy), f(regs, copy.locals, {Saved::SI, Saved::DI}), ds(regs->DS) {}

    void run();

private:
    // Calls with their argument words (call_far_args). A far pointer read
    // through a segment word loads ES: such arguments are read into locals
    // first, in the order the module pushes them.
    void crt(uint16_t fn, uint16_t ret, std::initializer_list<uint16_t> args = {}) {
        call_far_args(r, FarAddr{k.crt.seg, fn}, k.seg, ret, args);
    }
    void call(FarAddr t, uint16_t ret, std::initializer_list<uint16_t> args = {}) {
        call_far_args(r, t, k.seg, ret, args);
    }

    // ES := the variable's data-group word, then the word at ES:off + d.
    Segment at(const FarVar& v) {
        r->ES = ds.get(v.seg_word);
        return Segment(r->ES);
    }
    uint16_t get(const FarVar& v, uint16_t d) { return at(v).rd16(add_w(v.off, d)); }
    void set(const FarVar& v, uint16_t d, uint16_t w) { at(v).wr16(add_w(v.off, d), w); }
    // DX:AX into a far pointer variable.
    void store_dxax(const FarVar& v) {
        set(v, 0, r->AX);
        set(v, 2, r->DX);
    }
    // The far pointer a variable holds.
    FarPtr far(const FarVar& v) { return FarPtr{get(v, 0), get(v, 2)}; }
    // The data group's paragraph (the strings' segment).
    uint16_t dgroup() const { return seg_rel(k.dgroup); }
    void open(uint16_t mode, uint16_t name, uint16_t ret) {
        crt(k.crt.fopen, ret, {name, dgroup(), mode, dgroup()});
        store_dxax(k.bank_file);
    }
    // fread(far pointer, size, 1, file).
    void read_to(uint16_t seg, uint16_t off, uint16_t size, uint16_t ret) {
        const FarPtr file = far(k.bank_file);
        crt(k.crt.fread, ret, {off, seg, size, 1, file.off, file.seg});
    }
    // fread(F:base + stride * i, size, 1, file), with the registers the code leaves.
    void read_set(uint16_t i, uint16_t base, uint16_t stride, uint16_t size, uint16_t ret) {
        r->AX = mul_lo(stride, i);
        r->CX = add_w(r->AX, base);
        r->DX = seg_rel(k.far_seg);
        read_to(r->DX, r->CX, size, ret);
    }
    void close(uint16_t ret) {
        const FarPtr file = far(k.bank_file);
        crt(k.crt.fclose, ret, {file.off, file.seg});
    }

    // The loops count up from 0 in [BP-2], with the test after the body:
    // the back edge, and so the poll, comes before every pass.
    template <class Body>
    void count_loop(uint16_t last, uint32_t site, Body body) {
        f.set_local(2, 0);
        while (f.local(2) <= last) {
            loop_poll(r, site);
            body(f.local(2));
            f.set_local(2, add_w(f.local(2), 1));
        }
    }

    // The stream just opened, as bank_file holds it (ES left alone).
    FarPtr opened_stream() const {
        const Segment at(ds.get(k.bank_file.seg_word));
        return FarPtr{at.rd16(k.bank_file.off), at.rd16(add_w(k.bank_file.off, 2))};
    }
    // Whether that stream reads a file that holds something; false with
    // what is wrong when it does not.
    bool stream_holds(FileFault* fault) const;

    void allocate(FarVar dest, uint16_t bytes, uint16_t ret, const char* what);
    void needs_stream(LoadFailureKind kind, uint16_t name);
    bool second_file_opened();
    void say_without(LoadFailureKind kind, uint16_t name, FileFault fault);
    void setup_file(const ResSetupFile& s);
    void score_table(const ResScoreSetup& s);

    CpuRegs* const r;
    const ResInitCopy& k;
    CFrame f;
    const DataRef ds;
};

void InitRun::allocate(FarVar dest, uint16_t bytes, uint16_t ret, const char* what) {
    crt(k.crt.fmalloc, ret, {bytes});
    if (r->AX == 0 && r->DX == 0) res_stop(what);
    store_dxax(dest);
}

bool InitRun::stream_holds(FileFault* fault) const {
    const FarPtr file = opened_stream();
    *fault = file.off == 0 && file.seg == 0 ? FileFault::kNotOpened : FileFault::kEmpty;
    return *fault == FileFault::kEmpty && crt_stream_bytes(file.seg, file.off) != 0;
}

// A file the program cannot do without, just opened: without it, the
// program ends after the line that names it.
void InitRun::needs_stream(LoadFailureKind kind, uint16_t name) {
    FileFault fault;
    if (stream_holds(&fault)) return;
    say_without(kind, name, fault);
    crt_exit(1);   // exit status 1: the program could not start
    std::abort();  // the exit does not come back
}

// The open test: an open stream is any pointer but 0000h:0000h (the
// runtime's first stream record lies at offset 0). A missing file ends the
// program after the message, and a line that names the file.
bool InitRun::second_file_opened() {
    if (get(k.bank_file, 0) != 0) return true;
    if (get(k.bank_file, 2) != 0) return true;
    const ResOpenTest& t = *k.open_test;
    crt(k.crt.puts, t.ret_puts, {t.message, dgroup()});
    say_without(k.second_kind, k.second_name, FileFault::kNotOpened);
    r->AX = 1;  // exit status 1: the program could not start
    crt(k.crt.exit, t.ret_exit, {r->AX});
    return false;  // exit does not come back
}

// The line of a program that ends for want of a file (its text is gone
// before the exit, which leaves this frame for good).
void InitRun::say_without(LoadFailureKind kind, uint16_t name, FileFault fault) {
    const std::string file = res_name_at(FarPtr{name, dgroup()});
    dos_ending_on_failed_load({.kind = kind, .program = k.program, .file = file.c_str(), .device = 0, .fault = fault});
}

void InitRun::setup_file(const ResSetupFile& s) {
    r->AX = at(s.device).rd8(s.device.off);
    if (r->AX != 4) return;  // only the SC-55 gets the set-up
    open(s.mode, s.name, s.ret_fopen);
    const FarPtr file = far(k.bank_file);
    const FarPtr buf = far(s.read_buf);
    crt(k.crt.fread, s.ret_fread, {buf.off, buf.seg, 1, s.max_bytes, file.off, file.seg});
    f.set_local(4, r->AX);  // the bytes read
    close(s.ret_fclose);

    r->AX = at(s.interface).rd8(s.interface.off);
    r->SI = f.local(4);
    f.set_local(2, 0);
    const bool sb = r->AX == 1;
    while (f.local(2) < r->SI) {
        loop_poll(r, sb ? s.site_sb : s.site_mpu);
        r->AX = f.local(2);
        r->BX = get(s.send_buf, 0);
        r->CX = get(s.send_buf, 2);
        r->BX = add_w(r->BX, r->AX);
        r->ES = r->CX;
        r->AX = Segment(r->ES).rd8(r->BX);
        if (sb) {
            call(s.sb_send, s.ret_sb_send, {r->AX});
        } else {
            call(s.mpu_write, s.ret_mpu_write, {r->AX});
        }
        f.set_local(2, add_w(f.local(2), 1));
    }
    f.set_local(4, r->SI);
    if (!sb) call(s.mpu_init, s.ret_mpu_init);  // UART mode again, also after no byte
}

void InitRun::score_table(const ResScoreSetup& s) {
    const uint16_t F = seg_rel(k.far_seg);
    for (uint16_t i = 0; i < ScoreEntry::kEntries; ++i) {
        const RecordRef<ScoreEntry> e = RecordRef<ScoreEntry>::element(F, s.table, i);
        crt(k.crt.fstrcpy, s.ret_fstrcpy[i], {e.at(ScoreEntry::name[0]), F, s.names[i], dgroup()});
    }

    open(s.mode, s.name, s.ret_fopen);
    if (get(k.bank_file, 0) != 0 || get(k.bank_file, 2) != 0) {
        const FarPtr file = far(k.bank_file);
        crt(k.crt.fread, s.ret_fread, {s.table, F, ScoreEntry::kSize, ScoreEntry::kEntries, file.off, file.seg});
        close(s.ret_fclose);
        return;
    }
    // No score file: 50,000 down to 10,000, each with the label byte 3.
    // Nothing is closed on this path.
    count_loop(ScoreEntry::kEntries - 1, s.site_defaults, [&](uint16_t i) {
        r->AX = sub_w(ScoreEntry::kEntries, i);
        r->DX = 0;
        push_args(r, {r->AX, r->DX, 10000, 0});
        crt(k.crt.lmul, s.ret_aflmul);  // removes its own arguments
        r->CX = ScoreEntry::kSize;
        f.set_local(8, r->AX);
        f.set_local(6, r->DX);
        r->AX = r->CX;
        imul_ax(r, i);
        r->BX = r->AX;
        r->AX = f.local(8);
        r->DX = f.local(6);
        const RecordRef<ScoreEntry> by_word(ds.get(s.score_word), add_w(s.table, r->BX));
        r->ES = by_word.seg();
        by_word.set(ScoreEntry::score, uint32_t{r->AX} | uint32_t{r->DX} << 16);
        r->AX = ScoreEntry::kSize;
        imul_ax(r, i);
        r->CX = F;
        r->BX = add_w(r->AX, s.table);
        r->ES = r->CX;
        RecordRef<ScoreEntry>(r->ES, r->BX).set(ScoreEntry::start_lives, 3);
    });
}

void InitRun::run() {
    const FontSetPlaces& fonts = *k.fonts;
    const FarVar ascii8{fonts.ptr_word, fonts.ascii8};
    const FarVar ascii16{fonts.ptr_word, fonts.ascii16};

    allocate(ascii8, ff::kAscii8Bytes, k.ret.fmalloc[0], "the 8x8 font (760 bytes)");
    allocate(ascii16, ff::kAscii16Bytes, k.ret.fmalloc[1], "the 8x16 font (1520 bytes)");
    allocate(k.palette, 768, k.ret.fmalloc[2], "the palette buffer (768 bytes)");
    allocate(k.code_read, 2, k.ret.fmalloc[3], "the character-code buffer (2 bytes)");
    r->AX = get(k.code_read, 0);
    r->DX = get(k.code_read, 2);
    store_dxax(k.code_write);

    // The font file, front to back; the game tests nothing.
    open(k.font_mode, k.font_name, k.ret.fopen_font);
    needs_stream(LoadFailureKind::kFontFile, k.font_name);
    read_to(get(ascii8, 2), get(ascii8, 0), ff::kAscii8Bytes, k.ret.fread_ascii8);
    read_to(get(ascii16, 2), get(ascii16, 0), ff::kAscii16Bytes, k.ret.fread_ascii16);
    count_loop(ff::kInitialSets - 1, k.sites.initial, [&](uint16_t i) {
        read_set(i, fonts.initial, ff::kInitialSetBytes, ff::kInitialSetBytes, k.ret.fread_initial);
    });
    count_loop(ff::kMedialSets - 1, k.sites.medial, [&](uint16_t i) {
        read_set(i, fonts.medial, ff::kMedialSetBytes, ff::kMedialSetBytes, k.ret.fread_medial);
    });
    if (k.final_in_frame) {
        count_loop(ff::kFinalSets - 1, k.sites.final, [&](uint16_t i) {
            read_set(i, fonts.final, ff::kFinalSetBytes, ff::kFinalSetBytes, k.ret.fread_final);
        });
    } else {
        for (r->SI = 0; r->SI < ff::kFinalSets; r->SI = add_w(r->SI, 1)) {
            loop_poll(r, k.sites.final);
            read_set(r->SI, fonts.final, ff::kFinalSetBytes, ff::kFinalSetBytes, k.ret.fread_final);
        }
        f.set_local(2, r->SI);
    }
    close(k.ret.fclose_font);

    // The work block: [BP-2] receives its segment.
    crt(k.crt.dos_allocmem, k.ret.dos_allocmem, {k.work_paras, f.local_at(2), r->SS});
    if (r->AX != 0) {
        char what[64];
        std::snprintf(what, sizeof what, "the work block (%u bytes)", k.work_paras * 16u);
        res_stop(what);
    }
    r->AX = f.local(2);
    set(k.res_scratch, 2, r->AX);
    set(k.res_scratch, 0, 0);

    // The directory at the end of the second file into bytes 0-5 of each
    // frame record.
    open(k.second_mode, k.second_name, k.ret.fopen_second);
    if (k.open_test && !second_file_opened()) return;
    if (k.second_needed) needs_stream(k.second_kind, k.second_name);
    const uint32_t back = static_cast<uint32_t>(-6 * static_cast<int32_t>(k.records));
    const FarPtr file = far(k.bank_file);
    crt(k.crt.fseek, k.ret.fseek,
        {file.off, file.seg, static_cast<uint16_t>(back), static_cast<uint16_t>(back >> 16), 2});  // 2: from the end
    count_loop(k.records - 1, k.sites.dir,
               [&](uint16_t i) { read_set(i, k.table, SpriteFrame::kSize, PatternBankEntry::kSize, k.ret.fread_dir); });
    close(k.ret.fclose_second);

    if (k.setup) setup_file(*k.setup);
    if (k.scores) score_table(*k.scores);

    // The second work block pointer.
    r->AX = get(k.scratch_read, 0);
    r->DX = get(k.scratch_read, 2);
    store_dxax(k.scratch_copy);
    f.leave();
}

}  // namespace

void res_init(CpuRegs* r, const ResInitCopy& k) { InitRun(r, k).run(); }
