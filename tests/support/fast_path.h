// The rule for fast paths: every fast path has a test that runs random cases
// through it and through the step-by-step path from the same start, and
// compares the whole machine afterwards.
//
//   EXPECT_TRUE(qxtest::fast_matches_slow(r, [&](CpuRegs& r) { draw(...); }));
//
// runs the case once with rt_fast_paths cleared and once with it set, from
// the same memory, planes, adapter registers, latches, register record, write
// count and poll countdown, and compares all of them, the loop ids of the
// polls that fell due and the number of write generations the adapter went
// through. During both runs the poll is the checker's own: it records the
// loop ids and runs an optional handler (the same one at the same polls in
// both runs, as an interrupt would).
// Header-only, so that the core's own tests never link the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/joined.h"
#include "core/cpu.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/routine.h"
#include "host/vga.h"

namespace qxtest {

// What a fast path may change, and so what it must leave as the slow path does.
struct MachineSnapshot {
    std::vector<uint8_t> memory;  // all of ram
    std::unique_ptr<VgaState> vga;
    CpuRegs regs{};
    uint32_t writes = 0;
    int32_t countdown = 0;
    int32_t interval = 0;
    std::vector<uint32_t> polls;  // loop ids of the polls of the run (not restored)
    uint32_t write_gens = 0;      // adapter write generations the run went through

    // Into this snapshot (its buffers are reused).
    void take(const CpuRegs& r) {
        memory.assign(ram, ram + kRamSize);
        if (!vga) vga = std::make_unique<VgaState>();
        *vga = g_vga;
        regs = r;
        writes = g_mem_writes;
        countdown = rt_poll_countdown;
        interval = rt_poll_interval;
    }
    // Everything back as taken, but the adapter's write generation, which
    // only ever moves on (a state cached under an earlier one must not come
    // back to life).
    void restore(CpuRegs& r) const {
        std::memcpy(ram, memory.data(), kRamSize);
        const uint32_t gen = g_vga.write_gen;
        g_vga = *vga;
        g_vga.write_gen = gen + 1;
        r = regs;
        g_mem_writes = writes;
        rt_poll_countdown = countdown;
        rt_poll_interval = interval;
    }
};

namespace fast_path_detail {

// Up to kShown differences of a byte range, as "<what> <offset>: slow s, fast f".
class Report {
public:
    void bytes(const char* what, const uint8_t* slow, const uint8_t* fast, size_t n) {
        if (std::memcmp(slow, fast, n) == 0) return;
        for (size_t i = 0; i < n; ++i) {
            if (slow[i] == fast[i]) continue;
            if (++count_ <= kShown) {
                char line[96];
                std::snprintf(line, sizeof line, "\n  %s %05zXh: slow %02Xh, fast %02Xh", what, i, slow[i], fast[i]);
                text_ += line;
            }
        }
    }
    template <class T>
    void value(const char* what, const T& slow, const T& fast) {
        if (slow == fast) return;
        ++count_;
        text_ += "\n  " + std::string(what) + ": slow " + std::to_string(slow) + ", fast " + std::to_string(fast);
    }
    void line(const std::string& s) {
        ++count_;
        text_ += "\n  " + s;
    }
    int count() const { return count_; }
    const std::string& text() const { return text_; }

private:
    static constexpr int kShown = 12;
    int count_ = 0;
    std::string text_;
};

#define QX_FP_FIELD(field)                                                   \
    rep.bytes("adapter " #field, reinterpret_cast<const uint8_t*>(&s.field), \
              reinterpret_cast<const uint8_t*>(&f.field), sizeof s.field)

inline void compare_adapter(Report& rep, const VgaState& s, const VgaState& f) {
    static const char* const kPlane[4] = {"plane 0", "plane 1", "plane 2", "plane 3"};
    for (int p = 0; p < 4; ++p) rep.bytes(kPlane[p], s.planes[p], f.planes[p], kVgaPlaneSize);
    QX_FP_FIELD(latches);
    QX_FP_FIELD(misc_output);
    QX_FP_FIELD(seq_index);
    QX_FP_FIELD(seq);
    QX_FP_FIELD(gc_index);
    QX_FP_FIELD(gc);
    QX_FP_FIELD(crtc_index);
    QX_FP_FIELD(crtc);
    QX_FP_FIELD(attr_index);
    QX_FP_FIELD(attr_flipflop);
    QX_FP_FIELD(attr);
    QX_FP_FIELD(dac_mask);
    QX_FP_FIELD(dac_write_index);
    QX_FP_FIELD(dac_read_index);
    QX_FP_FIELD(dac_write_step);
    QX_FP_FIELD(dac_read_step);
    QX_FP_FIELD(dac);
    QX_FP_FIELD(dac_staging);
    QX_FP_FIELD(retrace);
}
#undef QX_FP_FIELD

inline void compare_regs(Report& rep, const CpuRegs& s, const CpuRegs& f) {
#define QX_FP_REG(name) rep.value("register " #name, unsigned{s.name}, unsigned{f.name})
    QX_FP_REG(AX);
    QX_FP_REG(BX);
    QX_FP_REG(CX);
    QX_FP_REG(DX);
    QX_FP_REG(SI);
    QX_FP_REG(DI);
    QX_FP_REG(BP);
    QX_FP_REG(SP);
    QX_FP_REG(CS);
    QX_FP_REG(DS);
    QX_FP_REG(ES);
    QX_FP_REG(SS);
    QX_FP_REG(CF);
    QX_FP_REG(ZF);
    QX_FP_REG(SF);
    QX_FP_REG(OF);
    QX_FP_REG(PF);
    QX_FP_REG(AF);
    QX_FP_REG(DF);
    QX_FP_REG(IF);
#undef QX_FP_REG
}

inline std::vector<uint32_t>* g_polls = nullptr;
inline std::function<void(CpuRegs*, uint32_t poll_number, uint32_t loop_id)>* g_handler = nullptr;

inline void record_poll(CpuRegs* r, uint32_t loop_id) {
    g_polls->push_back(loop_id);
    if (*g_handler) (*g_handler)(r, static_cast<uint32_t>(g_polls->size()), loop_id);
}

}  // namespace fast_path_detail

// The two end states against each other, every difference named.
inline ::testing::AssertionResult same_machine(const MachineSnapshot& slow, const MachineSnapshot& fast) {
    fast_path_detail::Report rep;
    rep.bytes("ram", slow.memory.data(), fast.memory.data(), kRamSize);
    fast_path_detail::compare_adapter(rep, *slow.vga, *fast.vga);
    fast_path_detail::compare_regs(rep, slow.regs, fast.regs);
    rep.value("write count", slow.writes, fast.writes);
    rep.value("poll countdown", slow.countdown, fast.countdown);
    rep.value("poll interval", slow.interval, fast.interval);
    rep.value("adapter write generations", slow.write_gens, fast.write_gens);
    if (slow.polls != fast.polls) {
        std::string s = "polls: slow";
        for (const uint32_t id : slow.polls) s += joined({" ", std::to_string(id)});
        s += "; fast";
        for (const uint32_t id : fast.polls) s += joined({" ", std::to_string(id)});
        rep.line(s);
    }
    if (rep.count() == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << rep.count()
                                         << " differences between the step-by-step and the fast run:" << rep.text();
}

// Runs `run` step by step and then with the fast paths from the same start
// and compares the end states. Leaves the machine as the fast run left it.
// `handler` (optional) runs at each poll with the poll's number in the run
// (1 = the first) and its loop id.
template <class Run>
::testing::AssertionResult fast_matches_slow(
    CpuRegs& r, Run run, std::function<void(CpuRegs*, uint32_t poll_number, uint32_t loop_id)> handler = {}) {
    // Three machines' worth of bytes, kept from case to case.
    static MachineSnapshot start, slow, fast;
    start.take(r);
    const PollFn saved_poll = rt_poll_fn;
    const bool saved_fast = rt_fast_paths;
    std::vector<uint32_t> polls;
    fast_path_detail::g_polls = &polls;
    fast_path_detail::g_handler = &handler;
    rt_poll_fn = fast_path_detail::record_poll;

    const auto one_run = [&](bool fast_paths, MachineSnapshot& end) {
        polls.clear();
        rt_fast_paths = fast_paths;
        const uint32_t gen = g_vga.write_gen;
        run(r);
        end.take(r);
        end.polls = polls;
        end.write_gens = g_vga.write_gen - gen;
    };
    one_run(false, slow);
    start.restore(r);
    one_run(true, fast);

    rt_fast_paths = saved_fast;
    rt_poll_fn = saved_poll;
    fast_path_detail::g_polls = nullptr;
    fast_path_detail::g_handler = nullptr;
    return same_machine(slow, fast);
}

}  // namespace qxtest
