// A stage program on the emulated machine for the routines of its stage
// modules (the items, and the bosses that share their places): its
// registration table and its C runtime bound, a temporary game folder, and
// every data-group segment word pointing at a poison paragraph until a test
// points the words of the copy under test at their segments, so an access
// through a wrong word lands in the poison paragraph.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/programs.h"
#include "core/arith.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "tests/support/machine.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace stagetest {

inline constexpr uint16_t kPoison = 0x7000;   // absolute paragraph of wrong segment words
inline constexpr uint16_t kPixels = 0x6000;   // absolute paragraph of test pixel buffers
inline constexpr uint16_t kClipSeg = 0x7800;  // absolute paragraph of the blitter's variables

inline const auto& kStages = qxtest::kStagePrograms;

class StageModuleTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    uint16_t dgroup = 0, world = 0;  // absolute

    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        heap_init(0x4000, 0x6000);
        crt_rand_reset();
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    void load_program(const std::string& program) {
        const ProgramModule& m = qxtest::bind_program(program.c_str());
        ASSERT_STREQ(m.name, program.c_str());
        dgroup = seg_rel(m.dgroup);
        world = seg_rel(qxtest::stage_world_para(program));
        r.DS = r.ES = dgroup;
        for (uint16_t off = 0x0A00; off < 0x1000; off += 2) poke16(dgroup, off, kPoison);
    }
    void point(uint16_t word, uint16_t seg) { poke16(dgroup, word, seg); }

    void run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {}) {
        push_args(args);
        call(seg, off);
    }
    std::vector<qxtest::SpyCall> calls_to(FarAddr a) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.seg == a.seg && c.off == a.off) out.push_back(c);
        }
        return out;
    }
    // The Microsoft C generator from seed 1, computed here on its own.
    static std::vector<uint16_t> rand_series(int n) {
        std::vector<uint16_t> out;
        uint32_t s = 1;
        for (int i = 0; i < n; ++i) {
            s = s * 214013u + 2531011u;
            out.push_back(static_cast<uint16_t>((s >> 16) & 0x7FFF));
        }
        return out;
    }
    // How many values the runtime's generator has given since the reset.
    static int rand_draws() {
        uint32_t s = 1;
        for (int i = 0; i < 1000; ++i) {
            if (s == g_rand_state) return i;
            s = s * 214013u + 2531011u;
        }
        return -1;
    }
};

}  // namespace stagetest
