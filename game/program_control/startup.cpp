// Start-up of every program and the picture buffers of the intro and ending.
#include <cstdio>

#include "core/arith.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"

void prg_init(CpuRegs* r, const InitCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    for (const InitCall& s : k.calls) {
        switch (s.step) {
            case InitStep::kCall:
                c.call(s.callee, s.ret);
                break;
            case InitStep::kBankLoad:
                c.call(s.callee, s.ret, {0});
                break;
            case InitStep::kSongBuffer:
                c.call(s.callee, s.ret, {k.song_bytes});
                c.store_far(k.song_buffer, r->AX, r->DX);
                // The music file would be read over the vectors at 0000:0000.
                if (r->AX == 0 && r->DX == 0) {
                    std::fprintf(stderr, "qx: %s: not enough memory for the %u-byte song buffer\n", k.program,
                                 unsigned{k.song_bytes});
                    std::fflush(stderr);
                    c.call(k.exit, s.ret, {1});
                }
                break;
            case InitStep::kPaletteRead:
                push_args(r, {k.palette_record});
                c.call(s.callee, s.ret);  // the word stays for the next call
                break;
            case InitStep::kPaletteLoad:
                wr16(r->SS, r->SP, 255);
                c.call(s.callee, s.ret, {c.word_at(k.palette, 0), c.word_at(k.palette, 2), 0});
                drop_args(r, 2);  // the word the read left
                break;
        }
    }
    f.leave();
}

void prg_free_buffers(CpuRegs* r, const FreeBuffersCopy& k) {
    // The intro keeps the entry number in SI, the ending in a local word.
    CFrame f(r, k.tests_size ? 2 : 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    const uint16_t data = seg_rel(k.data_para);
    for (uint16_t n = 0; n < k.entries; ++n) {
        if (k.tests_size) {
            f.set_local(2, n);
        } else {
            r->SI = n;
        }
        loop_poll(r, k.loop_id);
        const uint16_t entry = add_w(k.table, mul_lo(n, 11));
        const uint16_t buf_off = rd16(data, add_w(entry, 0x07));
        const uint16_t buf_seg = rd16(data, add_w(entry, 0x09));
        if (k.tests_size) {
            c.call(k.fmsize, k.ret_fmsize, {buf_off, buf_seg});
            if (r->AX == 0) continue;
        }
        c.call(k.ffree, k.ret_ffree, {buf_off, buf_seg});
    }
    c.call(k.fmemset, k.ret_parts, {k.parts, data, 0, 22});
    c.call(k.fmemset, k.ret_flags, {k.flags, data, 0, k.entries});
    f.leave();
}
