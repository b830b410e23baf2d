// The run-length decoder of every packed picture, background and sprite
// frame. A unit is a control byte b, n = b AND 7Fh: with bit 7 set the next
// byte repeated n times, else the next n bytes as they are. The units go to
// the destination through the C runtime's block fill and block move, one
// call per unit, until the count is reached; the unit that passes it is cut.
//
// The argument words are the working variables: the source and destination
// offsets move on in place (wrapping in their segments) and the count goes
// down by each unit's full length.
#include <algorithm>
#include <cstdio>

#include "core/arith.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/segment.h"
#include "game/resources/resources.h"

namespace {

enum : int { kSrcOff = 0, kSrcSeg = 1, kDstOff = 2, kDstSeg = 3, kCountLo = 4, kCountHi = 5 };

}  // namespace

void res_rle_unpack(CpuRegs* r, const ResRleCopy& k) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    // The unit's length: SI, or (the ending) the frame word at BP-2.
    const auto n = [&]() { return k.n_in_frame ? f.local(2) : r->SI; };
    const auto set_n = [&](uint16_t v) {
        if (k.n_in_frame) {
            f.set_local(2, v);
        } else {
            r->SI = v;
        }
    };
    const auto control = [&]() {
        r->ES = f.arg(kSrcSeg);
        r->BX = f.arg(kSrcOff);
        return Segment(r->ES).rd8(r->BX);
    };

    uint32_t empty_units = 0;
    for (;;) {
        r->AX = control() & 0x7Fu;
        set_n(r->AX);
        r->DX = 0;
        const int32_t count = static_cast<int32_t>((uint32_t{f.arg(kCountHi)} << 16 | f.arg(kCountLo)) - r->AX);
        f.set_arg(kCountLo, static_cast<uint16_t>(count));
        f.set_arg(kCountHi, static_cast<uint16_t>(static_cast<uint32_t>(count) >> 16));
        if (count < 0) {  // the unit ends where the count does
            r->AX = f.arg(kCountLo);
            r->DX = f.arg(kCountHi);
            set_n(add_w(n(), r->AX));
        }

        r->AX = control() & 0x80u;
        if (r->AX != 0) {
            f.set_arg(kSrcOff, add_w(f.arg(kSrcOff), 1));
            const uint16_t length = n();
            r->AX = control();  // the value byte
            call_far_args(r, FarAddr{k.crt.seg, k.crt.fmemset}, k.seg, k.ret_fill,
                          {f.arg(kDstOff), f.arg(kDstSeg), r->AX, length});
            f.set_arg(kSrcOff, add_w(f.arg(kSrcOff), 1));
        } else {
            f.set_arg(kSrcOff, add_w(f.arg(kSrcOff), 1));
            call_far_args(r, FarAddr{k.crt.seg, k.crt.fmemmove}, k.seg, k.ret_literal,
                          {f.arg(kDstOff), f.arg(kDstSeg), f.arg(kSrcOff), f.arg(kSrcSeg), n()});
            r->AX = n();
            f.set_arg(kSrcOff, add_w(f.arg(kSrcOff), r->AX));
        }
        r->AX = n();
        f.set_arg(kDstOff, add_w(f.arg(kDstOff), r->AX));

        const int16_t hi = sw(f.arg(kCountHi));
        if (hi < 0 || (hi == 0 && f.arg(kCountLo) == 0)) break;
        // Units of length 0 move only the source offset: after 65,536 of
        // them in a row the source has come round and the stream never ends.
        empty_units = n() == 0 ? empty_units + 1 : 0;
        if (empty_units == kRleEmptyUnitLimit) {
            std::fprintf(stderr, "qx: run-length data at %04X:%04X has only empty units; decoding stopped\n",
                         f.arg(kSrcSeg), f.arg(kSrcOff));
            break;
        }
        loop_poll(r, hi > 0 ? k.site_high : k.site_low);
    }
    f.leave();
}

uint32_t res_rle_count_within(FarPtr source, uint16_t packed, uint32_t count, const char* file, const char* what) {
    const auto byte = [&](uint32_t i) { return rd8(source.seg, add_w(source.off, static_cast<uint16_t>(i))); };
    uint32_t out = 0, at = 0;
    while (out < count && at < packed) {
        const uint8_t control = byte(at);
        const uint32_t n = control & 0x7Fu;
        if (control & 0x80u) {
            if (at + 1 >= packed) break;  // the value byte was not read
            out += n;
            at += 2;
        } else {
            const uint32_t there = std::min<uint32_t>(n, packed - at - 1);
            out += there;
            at += 1 + n;
            if (there < n) break;
        }
    }
    out = std::min(out, count);
    if (out < count) {
        std::fprintf(stderr, "qx: %s: %s: its %u packed bytes give only %u of its %u bytes; the rest is not filled\n",
                     file, what, unsigned{packed}, static_cast<unsigned>(out), static_cast<unsigned>(count));
    }
    return out;
}
