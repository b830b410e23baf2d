// The data-file test: each file's size and weighted byte sum against the
// values of the intact file.
#include <cstdio>

#include "core/arith.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"

namespace {

// Locals: the byte just read (BP-8), the running sum (BP-6).
enum : uint16_t { kByte = 8, kSum = 6 };

void fail(const pc::Calls& c, const DataCheckCopy& k, const DataFile& file, const char* test, uint16_t ret) {
    std::fprintf(stderr, "qx: %s: data file %s failed its %s test; the game files are not intact\n", k.program,
                 pc::dgroup_text(c.r, file.name).c_str(), test);
    std::fflush(stderr);
    c.call(k.exit, ret, {1});  // does not return
}

}  // namespace

void prg_check_data_files(CpuRegs* r, const DataCheckCopy& k) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    if (!k.values) {  // nothing to compare with
        r->AX = 0;
        f.leave();
        return;
    }
    const pc::Calls c(r, k.seg);
    const uint16_t strings = seg_rel(k.dgroup);
    f.set_local8(kSum, 0);
    for (uint8_t i = 0; i < k.files; ++i) {
        const DataFile& file = k.file[i];
        const DataFileValue& want = k.values->file[i];
        if (!k.sum_carried) f.set_local8(kSum, 0);

        c.fopen_into(k.stream, strings, file.name, file.mode, k.fopen, file.ret_open);

        c.call(k.fread, file.ret_read,
               {c.word_at(k.buffer, 0), c.word_at(k.buffer, 2), 1, file.limit, c.word_at(k.stream, 0),
                c.word_at(k.stream, 2)});
        r->SI = r->AX;

        c.fclose_var(k.fclose, file.ret_close, k.stream);

        const bool size_differs =
            k.wide_size ? uint32_t{r->SI} != want.size : r->SI != static_cast<uint16_t>(want.size);
        if (size_differs) fail(c, k, file, "size", file.ret_exit_size);

        for (r->DI = 0; r->DI < r->SI; r->DI = add_w(r->DI, 1)) {
            const uint16_t bs = k.buffer.segment(r);
            const uint16_t buf_off = rd16(bs, k.buffer.off);
            const uint16_t buf_seg = rd16(bs, static_cast<uint16_t>(k.buffer.off + 2));
            f.set_local(kByte, rd8(buf_seg, add_w(buf_off, r->DI)));
            const uint16_t w = static_cast<uint16_t>(r->DI % want.modulus);
            const uint8_t product = static_cast<uint8_t>(imul_s16(f.local(kByte), w));
            f.set_local8(kSum, static_cast<uint8_t>(f.local8(kSum) + product));
            loop_poll(r, k.loop_id);
        }
        if (f.local8(kSum) != want.sum) fail(c, k, file, "check sum", file.ret_exit_sum);
    }
    r->AX = f.local8(kSum);
    f.leave();
}
