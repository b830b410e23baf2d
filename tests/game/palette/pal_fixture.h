// A machine for the palette routines: one program's registration table and
// its C runtime bound to the real shims at the program's runtime segment, a
// temporary game folder, DS = SS = the program's data group, the VGA reset,
// every port access and every far call recorded, and the retrace wait of the
// program (a routine of the VGA primitives) standing in as a spy that waits
// on the status port while the scripted poll moves the retrace flag.
//
// Memory: the far data block at kFarSeg, the palette buffer at kBuffer.
// The low 8 KB of the data group hold the paragraph kPoisonSeg in every
// word, and the far block and the poison block are full of E7h: a routine
// that reaches a variable through a word or an offset other than the one
// set up reads E7h bytes (or a pointer into nowhere) instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/field.h"
#include "core/memory.h"
#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "host/ports.h"
#include "host/vga.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace paltest {

inline constexpr uint16_t kFarSeg = 0x4000;
inline constexpr uint16_t kPoisonSeg = 0x7000;
inline constexpr uint16_t kBufSeg = 0x5000;
inline constexpr uint16_t kBufOff = 0x0010;
inline constexpr uint16_t kPoisonWords = 0x2000;
inline constexpr uint8_t kPoison = 0xE7;

struct Program {
    const char* name;
    uint16_t dgroup;   // load-relative data group
    uint16_t crt_seg;  // load-relative C runtime segment
    const CrtBinding* const* table;
    uint16_t wait_seg, wait_off;  // gfx_wait_vretrace; 0:0 where no palette routine calls it
    bool has_wait;
};

inline const Program kPrograms[] = {
    {"menu", 0x0F76, 0x073F, &crt_menu, 0x028B, 0x04E0, true},
    {"prolog", 0x11B0, 0x09B0, &crt_prolog, 0x045E, 0x06DB, true},
    {"sel", 0x1044, 0x0919, &crt_sel, 0x0000, 0x07B0, true},
    {"stg1", 0x19B7, 0x10B1, &crt_stg1, 0, 0, false},
    {"stg2", 0x1ACB, 0x11AA, &crt_stg2, 0, 0, false},
    {"stg3", 0x19F6, 0x10EC, &crt_stg3, 0, 0, false},
    {"stg4", 0x19B9, 0x10B8, &crt_stg4, 0, 0, false},
    {"stg5", 0x16E6, 0x0F24, &crt_stg5, 0, 0, false},
    {"epilog", 0x103E, 0x085B, &crt_epilog, 0x0359, 0x0648, true},
};

inline const Program& program_named(const std::string& name) {
    for (const Program& p : kPrograms) {
        if (name == p.name) return p;
    }
    ADD_FAILURE() << "no program " << name;
    return kPrograms[0];
}

// One far call as the dispatcher saw it.
struct FarCall {
    uint16_t seg, off;  // target, load-relative
    uint16_t ret;       // the return offset pushed
    uint16_t caller;    // the caller's load-relative segment
    int depth;          // 0: the test's own call; 1: calls of the routine under test
    bool operator==(const FarCall& o) const {
        return seg == o.seg && off == o.off && ret == o.ret && caller == o.caller;
    }
};

// One DAC load as the port trace shows it: the index written to 3C8h and
// the bytes written to 3C9h after it (before the DAC drops their top bits).
struct DacLoad {
    uint8_t first;
    std::vector<uint8_t> bytes;
};

// A record of the synthetic palette file: distinctive bytes, some above 63.
inline std::vector<uint8_t> file_record(int n) {
    std::vector<uint8_t> rec(768);
    for (int k = 0; k < 768; ++k) rec[k] = static_cast<uint8_t>((n * 89 + k * 7 + k / 3 + 1) % 251);
    return rec;
}
inline std::string palette_file(int records) {
    std::string bytes;
    for (int n = 0; n < records; ++n) {
        const std::vector<uint8_t> rec = file_record(n);
        bytes.append(rec.begin(), rec.end());
    }
    return bytes;
}

// A palette of distinctive bytes, some above 63.
inline std::vector<uint8_t> pattern(int seed = 0) {
    std::vector<uint8_t> p(768);
    for (int k = 0; k < 768; ++k) p[k] = static_cast<uint8_t>((k * 13 + seed * 31 + k / 5) % 97);
    return p;
}

class PalTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    std::optional<qxtest::PortLog> port_log;
    std::optional<qxtest::ScriptedPoll> poll;
    std::optional<qxtest::Spies> spies;
    std::vector<FarCall> calls;
    int waits = 0;                          // retrace waits made
    std::vector<uint8_t> velocity_at_wait;  // the far byte `watch_off` at each wait
    uint16_t watch_off = 0;
    const Program* prog = nullptr;

    void SetUp() override {
        MachineTest::SetUp();
        vga_reset(&g_vga);
        qxtest::reset_ports();
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        crt_overlay_set(nullptr, nullptr, 0);
        active_ = this;
        rt_call_log = &log_call;
        use("stg2");
    }
    void TearDown() override {
        rt_call_log = nullptr;
        active_ = nullptr;
        crt_close_streams();
        dos_init(game.path().c_str());
        spies.reset();
        poll.reset();
        port_log.reset();
    }

    // Another program: its table, its runtime and its data group; memory,
    // ports, the call log and the DAC start afresh.
    void use(const std::string& name) {
        prog = &program_named(name);
        far_reset();
        std::memset(ram + lin(kFarSeg, 0), kPoison, 0x10000);
        std::memset(ram + lin(kPoisonSeg, 0), kPoison, 0x10000);
        std::memset(ram + lin(kBufSeg, 0), 0, 0x10000);
        heap_init(0x8000, 0x9000);
        for (const ProgramRows& p : kProgramRows) {
            if (name == p.program) p.register_fn();
        }
        ASSERT_EQ(crt_bind(prog->name, prog->crt_seg, *prog->table), 0);
        r.DS = r.ES = r.SS = static_cast<uint16_t>(g_load_seg + prog->dgroup);
        r.SP = qxtest::kStackTop;
        for (uint16_t w = 0; w < kPoisonWords; w = static_cast<uint16_t>(w + 2)) poke16(r.DS, w, kPoisonSeg);
        spies.reset();
        poll.reset();
        spies.emplace();
        poll.emplace();
        if (prog->has_wait) {
            spies->at(prog->wait_seg, prog->wait_off, [this](CpuRegs* regs) { wait_vretrace(regs); });
        }
        vga_reset(&g_vga);
        port_log.reset();
        port_log.emplace();
        calls.clear();
        waits = 0;
        velocity_at_wait.clear();
    }

    // --- data ----------------------------------------------------------------
    // The data-group word w holds the far block's paragraph.
    void word(uint16_t w) { poke16(r.DS, w, kFarSeg); }
    void far8(uint16_t off, uint8_t v) { poke8(kFarSeg, off, v); }
    void far16(uint16_t off, uint16_t v) { poke16(kFarSeg, off, v); }
    uint8_t far8(uint16_t off) const { return peek8(kFarSeg, off); }
    uint16_t far16(uint16_t off) const { return peek16(kFarSeg, off); }
    // pal_buffer at far offset `off` pointing at the buffer.
    void buffer_ptr(uint16_t off) {
        far16(off, kBufOff);
        far16(static_cast<uint16_t>(off + 2), kBufSeg);
    }
    void set_buffer(const std::vector<uint8_t>& bytes) { poke_bytes(kBufSeg, kBufOff, bytes); }
    std::vector<uint8_t> buffer() const { return peek_bytes(kBufSeg, kBufOff, 768); }
    std::vector<uint8_t> dac() const {
        std::vector<uint8_t> out(768);
        std::memcpy(out.data(), g_vga.dac, 768);
        return out;
    }
    void set_dac(const std::vector<uint8_t>& bytes) { std::memcpy(g_vga.dac, bytes.data(), 768); }

    // --- calls ---------------------------------------------------------------
    void run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
        push_args(args);
        call(seg, off);
    }
    // The far calls that the routine under test made itself.
    std::vector<FarCall> own_calls() const {
        std::vector<FarCall> out;
        for (const FarCall& c : calls) {
            if (c.depth == 1) out.push_back(c);
        }
        return out;
    }
    // The same, each distinct call once, in the order first made.
    std::vector<FarCall> distinct_calls() const {
        std::vector<FarCall> out;
        for (const FarCall& c : own_calls()) {
            bool seen = false;
            for (const FarCall& o : out) seen = seen || o == c;
            if (!seen) out.push_back(c);
        }
        return out;
    }

    // --- the DAC through the port trace ---------------------------------------
    std::vector<qxtest::PortAccess> outs() const { return port_log->outs(); }
    std::vector<DacLoad> loads() const {
        std::vector<DacLoad> out;
        for (const qxtest::PortAccess& a : port_log->outs()) {
            if (a.port == 0x3C8) {
                out.push_back(DacLoad{a.value, {}});
            } else if (a.port == 0x3C9 && !out.empty()) {
                out.back().bytes.push_back(a.value);
            }
        }
        return out;
    }
    void clear_log() {
        port_log->all.clear();
        calls.clear();
    }

private:
    // gfx_wait_vretrace: until the retrace bit is clear, then until it is
    // set, on the status port; each wait's next poll moves the flag.
    void wait_vretrace(CpuRegs* regs) {
        const uint32_t id = code_addr(prog->wait_seg, prog->wait_off);
        poll->at(poll->count + 1, [](CpuRegs*, uint32_t) { g_vga.retrace = 0; });
        while (port_in8(0x3DA) & 0x08) loop_poll(regs, id);
        poll->at(poll->count + 1, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
        while (!(port_in8(0x3DA) & 0x08)) loop_poll(regs, id + 1);
        ++waits;
        if (watch_off) velocity_at_wait.push_back(far8(watch_off));
        regs->AX = 0x0008;
        regs->DX = 0x03DA;
        regs->ES = 0;
    }

    static void log_call(CpuRegs* regs, uint16_t seg, uint16_t off, const char*) {
        if (!active_) return;
        active_->calls.push_back(FarCall{
            seg, off, rd16(regs->SS, regs->SP),
            static_cast<uint16_t>(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 2)) - g_load_seg), g_shadow_n});
    }
    static inline PalTest* active_ = nullptr;
};

}  // namespace paltest
