// Call helpers of the program-control routines: far calls from the routine's
// own code segment, arguments pushed the Microsoft C way and removed after
// the call (call_far_args).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/dos_string.h"
#include "core/memory.h"
#include "core/routine.h"
#include "game/program_control/program_control.h"

namespace pc {

class Calls {
public:
    Calls(CpuRegs* regs, uint16_t my_seg) : r(regs), seg_(my_seg) {}

    // CALL FAR to the callee with its argument words (call_far_args).
    void call(FarAddr c, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, c, seg_, ret, args);
    }
    // A far pointer stored at a far variable, and its words read back.
    void store_far(const FarPlace& v, uint16_t off, uint16_t seg) const {
        const uint16_t s = v.segment(r);
        wr16(s, v.off, off);
        wr16(s, static_cast<uint16_t>(v.off + 2), seg);
    }
    uint16_t word_at(const FarPlace& v, uint16_t at) const {
        return rd16(v.segment(r), static_cast<uint16_t>(v.off + at));
    }

    // The C runtime's streams: fopen(name, mode) with both strings in the
    // data group at paragraph `strings`, the FILE pointer stored at `stream`;
    // fread or fwrite(buffer, size, count, stream); fclose(stream).
    void fopen_into(const FarPlace& stream, uint16_t strings, uint16_t name, uint16_t mode, FarAddr fopen,
                    uint16_t ret) const {
        call(fopen, ret, {name, strings, mode, strings});
        store_far(stream, r->AX, r->DX);
    }
    void block_io(FarAddr fn, uint16_t ret, const FarPlace& buffer, uint16_t size, uint16_t count,
                  const FarPlace& stream) const {
        call(fn, ret, {buffer.off, buffer.segment(r), size, count, word_at(stream, 0), word_at(stream, 2)});
    }
    void fclose_var(FarAddr fclose, uint16_t ret, const FarPlace& stream) const {
        call(fclose, ret, {word_at(stream, 0), word_at(stream, 2)});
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
