// Start-up of every program and the picture buffers of the intro and ending.
#include <cstdio>

#include "core/arith.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"

void prg_init(CpuRegs* r, const InitCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    for (uint8_t i = 0; i < k.count; ++i) {
        const InitCall& s = k.calls[i];
        switch (s.step) {
            case InitStep::kCall:
                c.call(s.callee, s.ret);
                break;
            case InitStep::kBankLoad:
                c.push(0);
                c.call(s.callee, s.ret, 2);
                break;
            case InitStep::kSongBuffer:
                c.push(k.song_bytes);
                c.call(s.callee, s.ret, 2);
                c.store_far(k.song_buffer, r->AX, r->DX);
                // The music file would be read over the vectors at 0000:0000.
                if (r->AX == 0 && r->DX == 0) {
                    std::fprintf(stderr, "qx: %s: not enough memory for the %u-byte song buffer\n", k.program,
                                 unsigned{k.song_bytes});
                    std::fflush(stderr);
                    c.push(1);
                    c.call(k.exit, s.ret, 2);
                }
                break;
            case InitStep::kPaletteRead:
                c.push(k.palette_record);
                c.call(s.callee, s.ret);  // the word stays for the next call
                break;
            case InitStep::kPaletteLoad:
                wr16(r->SS, r->SP, 255);
                c.push(0);
                c.push_far_var(k.palette);
                c.call(s.callee, s.ret, 8);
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
            c.push_far(buf_seg, buf_off);
            c.call(k.fmsize, k.ret_fmsize, 4);
            if (r->AX == 0) continue;
        }
        c.push_far(buf_seg, buf_off);
        c.call(k.ffree, k.ret_ffree, 4);
    }
    c.push(22);
    c.push(0);
    c.push_far(data, k.parts);
    c.call(k.fmemset, k.ret_parts, 8);
    c.push(k.entries);
    c.push(0);
    c.push_far(data, k.flags);
    c.call(k.fmemset, k.ret_flags, 8);
    f.leave();
}
