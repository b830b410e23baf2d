// The voice module's routines. Far variables are read through their
// data-group segment words at every use, as the module does.
#include "game/voice_fx/voice_fx.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/dos_string.h"
#include "core/arith.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/segment.h"
#include "dos/dos_services.h"
#include "game/keyboard/input.h"
#include "game/stage_loop/stage_phase.h"

namespace {

constexpr uint16_t kVoiceOn = 2;
constexpr uint16_t kBankBytes = 0xF7DD;       // the most a bank load reads
constexpr uint16_t kHeaderDataOffset = 0x14;  // first-data-block offset in a voice file header
constexpr uint8_t kSelParts = 8;              // parts read one by one; the rest as one piece
constexpr uint32_t kSelTailOffset = 0x00021566;
constexpr uint16_t kSelTailBytes = 0xF3E8;

// The bank mark: whether the block holds a bank, and whether this program
// run has already said that it does not.
bool s_bank_present = false;
bool s_bank_warned = false;

class VoiceRun {
public:
    VoiceRun(CpuRegs* regs, const VfxCopy& copy, uint16_t entry) : r(regs), k(copy), entry_(entry) {}

    // ES := the variable's paragraph; its segment.
    Segment via(const FarVar& v) const {
        r->ES = v.segment(r->DS);
        return Segment(r->ES);
    }
    uint8_t get8(const FarVar& v) const { return via(v).rd8(v.off); }
    void set8(const FarVar& v, uint8_t x) const { via(v).wr8(v.off, x); }
    FarPtr getp(const FarVar& v) const {
        const Segment s = via(v);
        return FarPtr{s.rd16(v.off), s.rd16(add_w(v.off, 2))};
    }
    void setp(const FarVar& v, FarPtr p) const {
        const Segment s = via(v);
        s.wr16(v.off, p.off);
        s.wr16(add_w(v.off, 2), p.seg);
    }
    Segment ds() const { return Segment(r->DS); }

    // Voice on: the interface byte widened to a word is 2 (sel: its byte is 0).
    bool voice_on() const {
        if (k.form == VfxForm::Select) return ds().rd8(k.voice_unavailable) == 0;
        r->AX = get8(k.voice_on);
        return r->AX == kVoiceOn;
    }

    // Calls into the voice driver and the C runtime with their argument
    // words (call_far_args).
    void sb(uint16_t off, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, FarAddr{k.sb->seg, off}, k.seg, entry_, args);
    }
    void crt(uint16_t off, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, FarAddr{k.crt.seg, off}, k.seg, entry_, args);
    }
    uint32_t site() const { return code_addr(k.seg, entry_); }

    // fread(the load block, size, 1, the open file), then fclose(the file).
    // Each far pointer read loads ES: read in the order the module pushes.
    void read_and_close(uint16_t size) const {
        const FarPtr file = getp(k.load_file);
        const FarPtr block = getp(k.load_block);
        crt(k.crt.fread, {block.off, block.seg, size, 1, file.off, file.seg});
        const FarPtr close_file = getp(k.load_file);
        crt(k.crt.fclose, {close_file.off, close_file.seg});
    }

    // ctv_speaker(on), argument removed after the call.
    void speaker(uint16_t on) const { sb(k.sb->ctv_speaker, {on}); }

    // Element i of vfx_lengths.
    uint16_t length(uint16_t i) const { return ds().rd16(add_w(k.lengths, shl_w(i, 1))); }

    // Steps shared by both play routines: stop, the walk over `passes`
    // elements from walk_from, the header offset, the start. The walk
    // accumulates privately and vfx_play_ptr is written once, just before the
    // start: a play entered from an interrupt at the walk's poll cannot move
    // this one's entry.
    void stop_and_start(int16_t n) const {
        sb(k.sb->ctv_stop);
        FarPtr p = getp(k.load_block);
        for (int16_t i = static_cast<int16_t>(k.walk_from); i < n; ++i) {
            p.off = add_w(p.off, length(static_cast<uint16_t>(i)));
            loop_poll(r, site());
        }
        p.off = add_w(p.off, Segment(p.seg).rd16(add_w(p.off, kHeaderDataOffset)));
        setp(k.play_ptr, p);
        const FarPtr play = getp(k.play_ptr);
        sb(k.sb->ctv_play, {play.off, play.seg});
    }

    CpuRegs* const r;
    const VfxCopy& k;

private:
    uint16_t entry_;
};

}  // namespace

void vfx_reset() {
    s_bank_present = false;
    s_bank_warned = false;
}

bool vfx_bank_present() { return s_bank_present; }

void vfx_init(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const VoiceRun v(r, k, k.init);
    if (!v.voice_on()) return f.leave();
    RecordRef<SbCardVars>(r->DS, k.sb->vars).set(SbCardVars::base_port, 0x0220);
    v.sb(k.sb->probe_card);
    r->AX &= 4;  // bit 2: the DSP answered
    if (r->AX != 0) {
        v.sb(k.sb->detect_irq);
        if (k.form == VfxForm::Disk) {
            v.sb(k.sb->ctv_init, {16});  // disk buffers
        } else {
            v.sb(k.sb->ctv_init);
        }
    } else if (k.form == VfxForm::Select) {
        v.ds().wr8(k.voice_unavailable, 1);
    } else {
        v.set8(k.voice_on, 0);
    }
    v.speaker(1);
    f.leave();
}

void vfx_shutdown(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const VoiceRun v(r, k, k.shutdown);
    if (v.voice_on()) v.sb(k.sb->ctv_terminate);
    f.leave();
}

// The speaker-off routine's body: speaker off, then terminate, while voice is on.
static void speaker_off_body(CpuRegs* r, const VfxCopy& k) {
    const VoiceRun v(r, k, k.shutdown);
    if (v.voice_on()) {
        v.speaker(0);
        v.sb(k.sb->ctv_terminate);
    }
}

void vfx_speaker_off_and_shutdown(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    speaker_off_body(r, k);
    f.leave();
}

// The epilogue as the module has it: POP DI, POP SI, POP BP, RETF.
static void module_epilogue(CpuRegs* r) {
    r->DI = pop16(r);
    r->SI = pop16(r);
    r->BP = pop16(r);
    retf(r);
}

void vfx_init_tail(CpuRegs* r, const VfxCopy&) { module_epilogue(r); }

void vfx_speaker_off_body(CpuRegs* r, const VfxCopy& k) {
    speaker_off_body(r, k);
    module_epilogue(r);
}

void vfx_load_bank(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const VoiceRun v(r, k, k.load);
    if (!v.voice_on()) return f.leave();
    const uint16_t dg = seg_rel(k.sb->dgroup);
    v.crt(k.crt.fopen, {k.name_str, dg, k.mode_str, dg});
    v.setp(k.load_file, FarPtr{r->AX, r->DX});
    const bool opened = (r->AX | r->DX) != 0;
    if (!opened && !s_bank_warned) {
        s_bank_warned = true;
        std::fprintf(stderr, "qx: voice bank %s is missing from the game folder; the stage plays no voice effects\n",
                     dos_string(r->DS, k.name_str, {.max = 80}).c_str());
    }
    s_bank_present = opened;

    v.read_and_close(kBankBytes);
    f.leave();
}

void vfx_play(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const VoiceRun v(r, k, k.play);
    r->DI = f.arg(0);
    if (!v.voice_on()) return f.leave();
    if (k.form == VfxForm::Stage) {
        if (v.get8(k.phase) == PHASE_BONUS) return f.leave();
        if (!s_bank_present) return f.leave();  // nothing to decode in the block
    }
    v.stop_and_start(static_cast<int16_t>(r->DI));
    f.leave();
}

void vfx_play_from_bank_start(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const VoiceRun v(r, k, k.play_start);
    if (!v.voice_on()) return f.leave();
    if (k.form == VfxForm::Stage && !s_bank_present) return f.leave();
    v.stop_and_start(static_cast<int16_t>(k.walk_from));  // no walk
    f.leave();
}

void vfx_load_part(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});  // BP-4: the 32-bit file offset
    const VoiceRun v(r, k, k.load);
    if (!v.voice_on()) return f.leave();
    const uint8_t n = static_cast<uint8_t>(f.arg(0));
    const uint16_t dg = seg_rel(k.sb->dgroup);
    v.crt(k.crt.fopen, {k.name_str, dg, k.mode_str, dg});
    v.setp(k.load_file, FarPtr{r->AX, r->DX});
    v.setp(k.play_ptr, v.getp(k.load_block));

    uint32_t offset = kSelTailOffset;
    uint16_t size = kSelTailBytes;
    if (n < kSelParts) {
        f.set_local(4, 0);
        f.set_local(2, 0);
        for (uint16_t i = 0; i < n; ++i) {
            const auto add = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v.length(i))));
            const uint32_t sum = (uint32_t{f.local(2)} << 16 | f.local(4)) + add;
            f.set_local(4, static_cast<uint16_t>(sum));
            f.set_local(2, static_cast<uint16_t>(sum >> 16));
            loop_poll(r, v.site());
        }
        offset = uint32_t{f.local(2)} << 16 | f.local(4);
        size = v.length(n);
    }
    const FarPtr seek_file = v.getp(k.load_file);
    v.crt(k.crt.fseek, {seek_file.off, seek_file.seg, static_cast<uint16_t>(offset),
                        static_cast<uint16_t>(offset >> 16), 0});  // SEEK_SET
    v.read_and_close(size);
    f.leave();
}

void vfx_play_file(CpuRegs* r, const VfxCopy& k) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});  // BP-2: the handle
    const VoiceRun v(r, k, k.play_file);
    const Segment in = v.via(k.input_word);
    in.wr16(k.input_word.off, static_cast<uint16_t>(in.rd16(k.input_word.off) & ~INPUT_KEY_DOWN));
    const FarPtr name = f.arg_far(0);
    v.crt(k.crt.dos_open, {name.off, name.seg, 0, f.local_at(2), r->SS});  // 0: read only
    if (r->AX != 0) {
        r->AX = 0;
        return f.leave();
    }
    const uint16_t handle = f.local(2);
    v.sb(k.sb->ctv_play, {handle});
    if (r->AX == 0) {
        r->AX = handle;
    } else {
        // Refused (a clip still plays): nothing plays, so the file is closed
        // here; the caller's later close of 0 is refused harmlessly.
        dos_close(handle);
        r->AX = 0;
    }
    f.leave();
}
