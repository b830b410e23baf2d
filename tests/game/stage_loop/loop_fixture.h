// A stage program's frame loop under test: spies at every callee, the frames
// counted at the loop's own page flip (where the test's script for that frame
// runs and the timer's tick clears the pacing flag), a run stopped after a
// chosen frame, and the leaving calls (prg_chain_next, bonus_run) ending the
// run as they end the program.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "dos/crt_shims.h"
#include "tests/game/stage_loop/stage_fixture.h"

namespace stgtest {

inline constexpr int kStopped = 77;          // exit status of a run stopped by the test
inline constexpr int kChained = 1000;        // + the list of prg_chain_next
inline constexpr int kBonus = 2000;          // bonus_run
inline constexpr uint16_t kCueSeg = 0x6800;  // absolute paragraph of the cue flag's segment

class LoopBase : public StageLoopTest {
protected:
    int frames = 0;
    int stop_at = 400;
    bool clear_pacing = true;
    std::function<void(int)> at_flip;  // runs in frame n's flip, before its pacing wait
    std::vector<size_t> frame_end;     // spy call index after frame n's flip

    // The frame spies: the loop's page flip (told apart by its return
    // offset), the chain and the bonus screen.
    void frame_spies(FarAddr flip, uint16_t flip_ret, FarAddr chain_next, FarAddr bonus, const FarPlace* pacing) {
        spy(flip, [this, flip_ret, pacing](CpuRegs* regs) {
            if (spies.calls.back().ret_off != flip_ret) return;
            ++frames;
            frame_end.push_back(spies.calls.size());
            if (at_flip) at_flip(frames);
            if (clear_pacing) wr8(pacing->segment(regs), pacing->off, 0);
            if (frames >= stop_at) crt_exit(kStopped);
        });
        spy(chain_next, [this](CpuRegs*) { crt_exit(kChained + spies.calls.back().args[0]); });
        if (bonus.seg || bonus.off) spy(bonus, [](CpuRegs*) { crt_exit(kBonus); });
    }

    // The frame (1 = the first) of a spy call.
    int frame_of(size_t index) const {
        return static_cast<int>(std::upper_bound(frame_end.begin(), frame_end.end(), index) - frame_end.begin()) + 1;
    }
    // The frames of the calls of one callee (with one return offset).
    std::vector<int> frames_of(FarAddr c, int ret = -1) const {
        std::vector<int> out;
        for (size_t i = 0; i < spies.calls.size(); ++i) {
            const qxtest::SpyCall& s = spies.calls[i];
            if (s.seg == c.seg && s.off == c.off && (ret < 0 || s.ret_off == ret)) out.push_back(frame_of(i));
        }
        return out;
    }
    std::vector<qxtest::SpyCall> calls_in(FarAddr c, int frame) const {
        std::vector<qxtest::SpyCall> out;
        for (size_t i = 0; i < spies.calls.size(); ++i) {
            const qxtest::SpyCall& s = spies.calls[i];
            if (s.seg == c.seg && s.off == c.off && frame_of(i) == frame) out.push_back(s);
        }
        return out;
    }

    uint8_t b(const FarPlace& p) const { return peek8(p.segment(&r), p.off); }
    uint16_t w(const FarPlace& p) const { return peek16(p.segment(&r), p.off); }
    void set_b(const FarPlace& p, uint8_t v) { poke8(p.segment(&r), p.off, v); }
    void set_w(const FarPlace& p, uint16_t v) { poke16(p.segment(&r), p.off, v); }
    uint8_t ds8(uint16_t off) const { return peek8(r.DS, off); }
    uint16_t ds16(uint16_t off) const { return peek16(r.DS, off); }
    void set_ds8(uint16_t off, uint8_t v) { poke8(r.DS, off, v); }
    void set_ds16(uint16_t off, uint16_t v) { poke16(r.DS, off, v); }

    void point(const FarPlace& p, uint16_t seg) {
        if (p.via == FarPlace::kSegWord) poke16(r.DS, p.seg, seg);
    }
};

}  // namespace stgtest
