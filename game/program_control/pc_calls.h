// Call helpers of the program-control routines: far calls from the routine's
// own code segment, arguments pushed the Microsoft C way and removed after
// the call.
#pragma once

#include <cstdint>
#include <string>

#include "core/dos_string.h"
#include "core/memory.h"
#include "core/routine.h"
#include "game/program_control/program_control.h"

namespace pc {

class Calls {
public:
    Calls(CpuRegs* regs, uint16_t my_seg) : r(regs), seg_(my_seg) {}

    void push(uint16_t w) const { push16(r, w); }
    void push_far(uint16_t seg, uint16_t off) const {
        push16(r, seg);
        push16(r, off);
    }
    // CALL FAR to the callee, then ADD SP,arg_bytes.
    void call(FarAddr c, uint16_t ret, uint16_t arg_bytes = 0) const {
        call_far(r, nullptr, c.seg, c.off, seg_, ret);
        drop_args(r, arg_bytes);
    }
    // A far pointer stored at a far variable, and back.
    void store_far(const FarPlace& v, uint16_t off, uint16_t seg) const {
        const uint16_t s = v.segment(r);
        wr16(s, v.off, off);
        wr16(s, static_cast<uint16_t>(v.off + 2), seg);
    }
    void push_far_var(const FarPlace& v) const {
        const uint16_t s = v.segment(r);
        push_far(rd16(s, static_cast<uint16_t>(v.off + 2)), rd16(s, v.off));
    }

    // The C runtime's streams: fopen(name, mode) with both strings in the
    // data group at paragraph `strings`, the FILE pointer stored at `stream`;
    // fread or fwrite(buffer, size, count, stream); fclose(stream).
    void fopen_into(const FarPlace& stream, uint16_t strings, uint16_t name, uint16_t mode, FarAddr fopen,
                    uint16_t ret) const {
        push_far(strings, mode);
        push_far(strings, name);
        call(fopen, ret, 8);
        store_far(stream, r->AX, r->DX);
    }
    void block_io(FarAddr fn, uint16_t ret, const FarPlace& buffer, uint16_t size, uint16_t count,
                  const FarPlace& stream) const {
        push_far_var(stream);
        push(count);
        push(size);
        push_far(buffer.segment(r), buffer.off);
        call(fn, ret, 12);
    }
    void fclose_var(FarAddr fclose, uint16_t ret, const FarPlace& stream) const {
        push_far_var(stream);
        call(fclose, ret, 4);
    }

    CpuRegs* const r;

private:
    uint16_t seg_;
};

// A NUL-terminated data-group string, for messages (at most 64 characters).
inline std::string dgroup_text(const CpuRegs* r, uint16_t off) {
    return dos_string(r->DS, off, {.max = 64, .printable = true});
}

}  // namespace pc
