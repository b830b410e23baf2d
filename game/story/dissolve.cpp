// The credits dissolve: every step-th byte of the canvas from the picture
// (or cleared), the step counted down by one a call, so that the picture
// builds up (or vanishes) as ever denser dots.
#include <algorithm>
#include <cstring>

#include "core/arith.h"
#include "core/field.h"
#include "core/frame.h"
#include "game/resources/records.h"
#include "game/story/story.h"

namespace story {

namespace {

constexpr uint16_t kIndex = 2;  // BP-2: the byte index
constexpr uint16_t kCount = 4;  // BP-4: the byte count

FarPtr pixels_of(const CpuRegs* r, const FarPlace& frame) {
    return RecordRef<SpriteFrame>(frame.segment(r), frame.off).get(SpriteFrame::pixels);
}

// A linear range of ram that a run of native iterations may not write.
struct Span {
    uint32_t lo, hi;  // inclusive
};
bool hits(uint32_t lo, uint32_t hi, const Span& s) { return lo <= s.hi && s.lo <= hi; }

// Iterations (at most `limit`) of a byte run from off + i on, `step` apart,
// that stay inside their segment and below the VGA window.
uint32_t run_room(uint16_t seg, uint16_t off, uint32_t i, uint32_t step, uint32_t limit) {
    const uint32_t first = uint32_t{off} + i;
    if (first > 0xFFFF) return 0;
    uint32_t m = std::min(limit, (0xFFFFu - first) / step + 1);
    const uint32_t l = lin(seg, static_cast<uint16_t>(first));
    if (l >= kVgaWindow) return 0;
    return std::min(m, (kVgaWindow - 1 - l) / step + 1);
}

// The iterations from index i on that can run as one native step: nothing
// they write is read by a later iteration's pointers, step or frame, no poll
// falls due, no byte goes to the VGA, no offset wraps and the index does
// not pass FFFFh. 0 when the step path has to take the next one.
uint32_t native_run(const CpuRegs* r, const DissolveCopy& k, const CFrame& f, bool clear, uint16_t i, uint16_t n,
                    uint16_t step, FarPtr src, FarPtr dst) {
    if (!rt_fast_paths || step == 0 || i >= n) return 0;
    // The back edge of the last iteration may be the one that polls.
    uint32_t m = std::min<uint32_t>(poll_edges_free() + 1, (uint32_t{n} - i + step - 1) / step);
    m = std::min<uint32_t>(m, (0xFFFFu - i) / step);
    m = run_room(dst.seg, dst.off, i, step, m);
    if (!clear) m = run_room(src.seg, src.off, i, step, m);
    if (m == 0) return 0;
    const uint32_t lo = lin(dst.seg, static_cast<uint16_t>(dst.off + i));
    const uint32_t hi = lo + (m - 1) * step;
    const uint32_t ds = lin(r->DS, 0);
    const Span watched[] = {
        {ds + k.phase, ds + k.phase + 1u},
        {ds + k.picture.seg, ds + k.picture.seg + 1u},
        {ds + k.canvas.seg, ds + k.canvas.seg + 1u},
        {lin(k.picture.segment(r), k.picture.off), lin(k.picture.segment(r), k.picture.off) + 10u},
        {lin(k.canvas.segment(r), k.canvas.off), lin(k.canvas.segment(r), k.canvas.off) + 10u},
        {lin(r->SS, r->SP), lin(r->SS, f.arg_at(1))},
    };
    for (const Span& s : watched) {
        if (hits(lo, hi, s)) return 0;
    }
    return m;
}

}  // namespace

void story_credits_helper(CpuRegs* r, const DissolveCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const RecordRef<SpriteFrame> pic(k.picture.segment(r), k.picture.off);
    f.set_local(kCount, mul_lo(pic.get(SpriteFrame::width), pic.get(SpriteFrame::height)));
    const uint16_t phase = rd16(r->DS, k.phase);
    if (phase == 1) {
        f.leave();
        return;
    }
    wr16(r->DS, k.phase, sub_w(phase, 1));

    const uint32_t loop_id = code_addr(k.seg, k.entry);
    f.set_local(kIndex, 0);
    while (f.local(kIndex) < f.local(kCount)) {
        const uint16_t i = f.local(kIndex);
        const bool clear = f.arg(0) != 0;
        const uint16_t step = rd16(r->DS, k.phase);
        const FarPtr src = pixels_of(r, k.picture);
        const FarPtr dst = pixels_of(r, k.canvas);
        if (const uint32_t m = native_run(r, k, f, clear, i, f.local(kCount), step, src, dst)) {
            uint8_t* out = &ram[lin(dst.seg, static_cast<uint16_t>(dst.off + i))];
            const uint8_t* in = clear ? nullptr : &ram[lin(src.seg, static_cast<uint16_t>(src.off + i))];
            if (step == 1 && clear) {
                std::memset(out, 0, m);
            } else if (step == 1 && (out <= in || out >= in + m)) {
                std::memmove(out, in, m);  // as the bytes one by one: no later source byte is written first
            } else if (clear) {
                for (uint32_t t = 0; t < m; ++t) out[t * step] = 0;
            } else {
                for (uint32_t t = 0; t < m; ++t) out[t * step] = in[t * step];
            }
            writes_count(3 * m - 2);  // the byte and the index of each; the last index below
            const bool polls = m > poll_edges_free();
            poll_edges_take(polls ? m - 1 : m);
            f.set_local(kIndex, static_cast<uint16_t>(i + m * step));
            if (polls) loop_poll(r, loop_id);
            continue;
        }

        uint8_t v = 0;
        if (!clear) {
            const FarPtr p = pixels_of(r, k.picture);
            v = rd8(p.seg, add_w(p.off, i));
        }
        const FarPtr c = pixels_of(r, k.canvas);
        wr8(c.seg, add_w(c.off, i), v);
        const uint16_t next_step = rd16(r->DS, k.phase);
        // The index may not wrap past FFFFh: with a count close to 65,536
        // it would start over and never reach the count.
        if (uint32_t{i} + next_step > 0xFFFFu) break;
        f.set_local(kIndex, add_w(i, next_step));
        loop_poll(r, loop_id);
    }
    f.leave();
}

}  // namespace story
