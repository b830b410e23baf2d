// The fast paths against the step-by-step paths: random calls of the glyph
// blits, the rectangle copy, the fill and the latched page copy, each run
// twice from the same machine, with and without the fast paths, must leave
// the same memory, planes, latches, registers of the adapter, write count,
// poll countdown and register record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "host/platform.h"
#include "host/poll.h"
#include "core/segment.h"
#include "host/vga.h"
#include "tests/support/fast_path.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

struct Machine {
    std::unique_ptr<uint8_t[]> ram_copy = std::make_unique<uint8_t[]>(kRamSize);
    std::unique_ptr<VgaState> vga = std::make_unique<VgaState>();
    uint32_t writes = 0;
    int32_t countdown = 0;
    CpuRegs regs{};

    void take(const CpuRegs& r) {
        std::memcpy(ram_copy.get(), ram, kRamSize);
        std::memcpy(static_cast<void*>(vga.get()), &g_vga, sizeof g_vga);
        writes = g_mem_writes;
        countdown = rt_poll_countdown;
        regs = r;
    }
    void put(CpuRegs& r) const {
        std::memcpy(ram, ram_copy.get(), kRamSize);
        std::memcpy(static_cast<void*>(&g_vga), vga.get(), sizeof g_vga);
        g_mem_writes = writes;
        rt_poll_countdown = countdown;
        r = regs;
    }
};

::testing::AssertionResult same(const Machine& a, const Machine& b) {
    if (std::memcmp(a.ram_copy.get(), b.ram_copy.get(), kRamSize) != 0)
        return ::testing::AssertionFailure() << "memory";
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(a.vga->planes[i], b.vga->planes[i], kVgaPlaneSize) != 0) {
            return ::testing::AssertionFailure() << "plane " << i;
        }
    }
    if (std::memcmp(a.vga->latches, b.vga->latches, 4) != 0) return ::testing::AssertionFailure() << "latches";
    if (std::memcmp(a.vga->seq, b.vga->seq, sizeof a.vga->seq) != 0 || a.vga->seq_index != b.vga->seq_index) {
        return ::testing::AssertionFailure() << "sequencer";
    }
    if (std::memcmp(a.vga->gc, b.vga->gc, sizeof a.vga->gc) != 0 || a.vga->gc_index != b.vga->gc_index) {
        return ::testing::AssertionFailure() << "graphics controller";
    }
    if (a.vga->write_gen != b.vga->write_gen) return ::testing::AssertionFailure() << "write generation";
    if (a.writes != b.writes) return ::testing::AssertionFailure() << "writes " << a.writes << " / " << b.writes;
    if (a.countdown != b.countdown)
        return ::testing::AssertionFailure() << "countdown " << a.countdown << " / " << b.countdown;
    if (std::memcmp(&a.regs, &b.regs, sizeof a.regs) != 0) return ::testing::AssertionFailure() << "registers";
    return ::testing::AssertionSuccess();
}

class FastPaths : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        stop_port_log();  // a watched port takes the step-by-step path
    }
    void TearDown() override {
        rt_fast_paths = true;
        GfxTest::TearDown();
    }

    // Runs `call` step by step and fast from the same machine.
    template <class Call>
    void compare(Call call, int case_no) {
        Machine start, step, fast;
        start.take(r);
        rt_fast_paths = false;
        call();
        step.take(r);
        start.put(r);
        rt_fast_paths = true;
        call();
        fast.take(r);
        EXPECT_TRUE(same(step, fast)) << "case " << case_no;
    }

    // A random adapter write state: mostly the game's plain one.
    void random_write_state() {
        const int k = rnd() % 8;
        g_vga.gc[GC_MODE] = static_cast<uint8_t>(0x40 | (k == 0 ? 1 : k == 1 ? 2 : 0));
        g_vga.gc[GC_ENABLE_SET_RESET] = k == 2 ? 0x04 : 0;
        g_vga.gc[GC_SET_RESET] = 0x0A;
        g_vga.gc[GC_BIT_MASK] = k == 3 ? 0x3C : 0xFF;
        g_vga.gc[GC_DATA_ROTATE] = k == 4 ? 0x10 : 0;
        const uint8_t masks[] = {0x0F, 0x0F, 0x01, 0x06, 0x00};
        g_vga.seq[SEQ_MAP_MASK] = masks[rnd() % 5];
        for (uint8_t& l : g_vga.latches) l = static_cast<uint8_t>(rnd());
    }
    uint16_t random_area() {
        const uint16_t areas[] = {kPage0, kPage1, kPicture, kPicture2, 0xA123, 0xAFF0, 0x6000};
        return areas[rnd() % 7];
    }

    std::mt19937 rnd{20240611};
};

TEST_F(FastPaths, GlyphBlits) {
    fill_planes_with_pattern();
    std::vector<uint8_t> glyph(32);
    for (int n = 0; n < 200; ++n) {
        // Some glyphs all set: a 16x16 cell of 256 stores.
        const bool full = rnd() % 10 == 0;
        for (uint8_t& b : glyph) b = static_cast<uint8_t>(full ? 0xFF : rnd() % 3 ? rnd() : 0);
        set_glyph(glyph);
        random_write_state();
        if (rnd() % 4) g_vga.gc[GC_MODE] = 0x40;
        set_page(random_area());
        const uint16_t top = static_cast<uint16_t>(rnd() % 210);
        set_clip_rows(top, static_cast<uint16_t>(rnd() % 5 ? top + 1 + rnd() % 200 : rnd() % 210));
        const uint16_t x = static_cast<uint16_t>(rnd() % 4 ? rnd() % 330 : rnd());
        const uint16_t y = static_cast<uint16_t>(rnd() % 4 ? rnd() % 220 : rnd());
        const uint16_t colour = static_cast<uint16_t>(rnd() % 0x200);
        const uint16_t entries[] = {GFX_PUT_GLYPH16, GFX_PUT_GLYPH8X16, GFX_PUT_GLYPH8};
        const uint16_t entry = entries[rnd() % 3];
        rt_poll_countdown = static_cast<int32_t>(rnd() % 4 ? 200 + rnd() % 800 : 1 + rnd() % 150);
        // The stack that the last poll saw, where the changes of the row
        // count on the stack are noted apart: none, or around the stack.
        g_scratch_lo = rnd() % 2 ? lin(r.SS, static_cast<uint16_t>(r.SP - rnd() % 40)) : 0;
        g_scratch_len = g_scratch_lo ? rnd() % 64 : 0;
        // Some glyphs drawn twice over: the second call's stores mostly
        // leave their bytes as they are.
        const bool twice = rnd() % 4 == 0;
        // The changes the two runs note, each where the access rule notes it.
        uint32_t changes[2] = {}, scratch[2] = {};
        int run_no = 0;
        compare(
            [&] {
                const uint32_t c0 = g_mem_changes, s0 = g_scratch_changes;
                glyph_call(entry, {x, y, colour, kGlyphOff, kGlyphSeg});
                if (twice) glyph_call(entry, {x, y, colour, kGlyphOff, kGlyphSeg});
                changes[run_no] = g_mem_changes - c0;
                scratch[run_no++] = g_scratch_changes - s0;
            },
            n);
        EXPECT_EQ(changes[0], changes[1]) << "case " << n;
        EXPECT_EQ(scratch[0], scratch[1]) << "case " << n;
    }
    g_scratch_lo = g_scratch_len = 0;
}

// An 8x16 glyph whose row count on the stack a poll handler raises at the
// first poll of a row's column steps (as an interrupt could): the walk then
// draws on for 65 to 200 rows, more than the rows drawn natively at once,
// its rows before and after the poll fast and the polling row's steps
// before the polling edge too.
TEST_F(FastPaths, GlyphRowCountRaisedAtAPoll) {
    fill_planes_with_pattern();
    std::vector<uint8_t> glyph(32);
    use_program("stg1");
    const GlyphModule* m = gfx_glyph_module(far_lookup(module_abs(), GFX_PUT_GLYPH8X16), GFX_PUT_GLYPH8X16);
    ASSERT_NE(m, nullptr);
    for (int n = 0; n < 80; ++n) {
        for (uint8_t& b : glyph) b = static_cast<uint8_t>(rnd());
        set_glyph(glyph);
        set_page(kPage0);
        set_clip_rows(0, 200);
        const auto x = static_cast<uint16_t>(rnd() % 320);
        const auto y = static_cast<uint16_t>(rnd() % 16);
        const auto colour = static_cast<uint16_t>(rnd() % 0x200);
        rt_poll_countdown = static_cast<int32_t>(1 + rnd() % 140);
        rt_poll_interval = static_cast<int32_t>(rnd() % 2 ? 1024 : 1 + rnd() % 300);
        const auto count = static_cast<uint16_t>(65 + rnd() % 136);
        bool raised = false;
        const auto handler = [&](CpuRegs* regs, uint32_t, uint32_t loop_id) {
            if (raised || (loop_id != m->glyph8x16_transparent.pixels && loop_id != m->glyph8x16_opaque.pixels)) return;
            raised = true;
            wr16(regs->SS, regs->SP, count);  // the count waits at the top of the stack during a row
        };
        const auto run = [&](CpuRegs&) {
            raised = false;
            glyph_call(GFX_PUT_GLYPH8X16, {x, y, colour, kGlyphOff, kGlyphSeg});
        };
        EXPECT_TRUE(qxtest::fast_matches_slow(r, run, handler)) << "case " << n;
    }
    rt_poll_interval = 1024;
}

// The glyph calls in one step against the pushes, the dispatched call
// step by step and the ADD SP: random cells, clip windows, write states,
// stacks (some at the bottom of their segment), records, registers and
// glyphs (some inside the stack or the draw page record), the stack the
// last poll saw anywhere around the stores, and poll countdowns on both
// sides of the call's back edges. The same memory, planes, adapter,
// registers, counts and polls, and the same changes where the access rule
// notes them.
TEST_F(FastPaths, GlyphCallsInOneStep) {
    fill_planes_with_pattern();
    int in_one_step = 0;
    for (int n = 0; n < 600; ++n) {
        use_program(rnd() % 2 ? "stg1" : "prolog");
        const uint16_t entry = rnd() % 2 ? GFX_PUT_GLYPH16 : GFX_PUT_GLYPH8X16;
        const GlyphModule* m = gfx_glyph_module(far_lookup(module_abs(), entry), entry);
        ASSERT_NE(m, nullptr);
        random_write_state();
        if (rnd() % 3) {  // mostly the game's own write state
            g_vga.gc[GC_MODE] = 0x40;
            g_vga.gc[GC_ENABLE_SET_RESET] = g_vga.gc[GC_DATA_ROTATE] = 0;
            g_vga.gc[GC_BIT_MASK] = 0xFF;
        }
        g_vga.seq_index = static_cast<uint8_t>(rnd() % 5 ? SEQ_MAP_MASK : 0);
        set_page(rnd() % 3 ? kPage0 : random_area());
        const uint16_t top = static_cast<uint16_t>(rnd() % 3 ? 0 : rnd() % 210);
        set_clip_rows(top, static_cast<uint16_t>(rnd() % 3 ? 200 : rnd() % 5 ? top + 1 + rnd() % 200 : rnd() % 210));
        for (uint16_t off = 0x1E; off < 0x3B; ++off) wr8(module_abs(), off, static_cast<uint8_t>(rnd()));
        r.SP = static_cast<uint16_t>(rnd() % 8 ? qxtest::kStackTop - rnd() % 64 : rnd() % 48);
        for (uint16_t i = 1; i <= 64; ++i) {
            wr8(r.SS, static_cast<uint16_t>(r.SP - i), static_cast<uint8_t>(rnd() % 3 ? rnd() : 0));
        }
        r.BP = static_cast<uint16_t>(rnd());
        r.SI = static_cast<uint16_t>(rnd());
        r.DI = static_cast<uint16_t>(rnd());
        r.ES = static_cast<uint16_t>(rnd());
        // The glyph: its own bytes, or bytes of the stack or of the record.
        FarPtr glyph{kGlyphOff, kGlyphSeg};
        if (const int k = rnd() % 8; k == 0) {
            glyph = FarPtr{static_cast<uint16_t>(r.SP - rnd() % 40), r.SS};
        } else if (k == 1) {
            glyph = FarPtr{static_cast<uint16_t>(rnd() % 0x40), module_abs()};
        } else if (k == 2) {
            glyph = FarPtr{static_cast<uint16_t>(0x10000 - rnd() % 40), kGlyphSeg};
        }
        const bool full = rnd() % 6 == 0;  // all set: a 16x16 cell of 256 stores
        for (uint16_t i = 0; glyph.seg == kGlyphSeg && i < 32; ++i) {
            wr8(kGlyphSeg, static_cast<uint16_t>(glyph.off + i),
                static_cast<uint8_t>(full        ? 0xFF
                                     : rnd() % 3 ? rnd()
                                                 : 0));
        }
        g_scratch_lo = rnd() % 2 ? lin(r.SS, static_cast<uint16_t>(r.SP - rnd() % 40)) : 0;
        g_scratch_len = g_scratch_lo ? rnd() % 64 : 0;
        const uint16_t args[5] = {
            static_cast<uint16_t>(rnd() % 4 ? rnd() % 330 : rnd()),
            static_cast<uint16_t>(rnd() % 4 ? rnd() % 220 : rnd()),
            static_cast<uint16_t>(rnd() % 0x200),
            glyph.off,
            glyph.seg,
        };
        rt_poll_countdown = static_cast<int32_t>(rnd() % 4 ? 130 + rnd() % 400 : 1 + rnd() % 150);
        const uint16_t caller = seg_rel(qxtest::kCallerSeg);

        uint32_t changes[2] = {}, scratch[2] = {};
        int run_no = 0;
        const auto run = [&](CpuRegs& regs) {
            const uint32_t c0 = g_mem_changes, s0 = g_scratch_changes;
            if (rt_fast_paths && gfx_put_glyph_call(&regs, *m, entry, caller, qxtest::kReturnOff, args)) {
                ++in_one_step;
            } else {
                const Segment stack(regs.SS);
                for (int i = 4; i >= 0; --i) stack.push(&regs, args[i]);
                rt_call_far(&regs, nullptr, prog->blit, entry, caller, qxtest::kReturnOff);
                drop_args(&regs, 10);
            }
            changes[run_no] = g_mem_changes - c0;
            scratch[run_no++] = g_scratch_changes - s0;
        };
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << prog->name << " entry " << entry << " at ("
                                        << args[0] << ", " << args[1] << "), SP " << r.SP << ", countdown "
                                        << rt_poll_countdown);
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run));
        EXPECT_EQ(changes[0], changes[1]) << "changes";
        EXPECT_EQ(scratch[0], scratch[1]) << "changes in the stack the last poll saw";
    }
    g_scratch_lo = g_scratch_len = 0;
    // Most cases are made in one step; the others show where it stops.
    EXPECT_GT(in_one_step, 120);
    EXPECT_LT(in_one_step, 480);
}

// Only the programs' own glyph blits are called in one step.
TEST_F(FastPaths, GlyphModulesOfTheBindings) {
    const Routine glyph16 = far_lookup(module_abs(), GFX_PUT_GLYPH16);
    ASSERT_NE(glyph16, nullptr);
    EXPECT_NE(gfx_glyph_module(glyph16, GFX_PUT_GLYPH16), nullptr);
    EXPECT_EQ(gfx_glyph_module(glyph16, GFX_PUT_GLYPH8X16), nullptr);
    EXPECT_EQ(gfx_glyph_module(far_lookup(module_abs(), GFX_PUT_GLYPH8), GFX_PUT_GLYPH8), nullptr);
    EXPECT_EQ(gfx_glyph_module(nullptr, GFX_PUT_GLYPH16), nullptr);
}

// Each program's two 16-row glyph bindings find that program's module, and
// no other's.
TEST_F(FastPaths, GlyphModuleOfEachProgram) {
    struct Case {
        const char* program;
        uint16_t seg;
    };
    const Case cases[] = {{"menu", 0x0C26}, {"prolog", 0x0E50}, {"sel", 0x0D07},  {"stg1", 0x14CE},  {"stg2", 0x15D8},
                          {"stg3", 0x1509}, {"stg4", 0x14D5},   {"stg5", 0x1308}, {"epilog", 0x0D06}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        use_program(c.program);
        for (const uint16_t entry : {GFX_PUT_GLYPH16, GFX_PUT_GLYPH8X16}) {
            const GlyphModule* m = gfx_glyph_module(far_lookup(module_abs(), entry), entry);
            ASSERT_NE(m, nullptr) << entry;
            EXPECT_EQ(m->seg, c.seg) << entry;
        }
    }
}

TEST_F(FastPaths, RectangleCopies) {
    fill_planes_with_pattern();
    for (int n = 0; n < 200; ++n) {
        use_program(rnd() % 3 == 0 ? "stg3" : rnd() % 2 ? "prolog" : "stg1");
        const uint16_t entry = std::string(prog->name) == "stg3"     ? 0x0B57
                               : std::string(prog->name) == "prolog" ? 0x07AA
                                                                     : 0x09C3;
        random_write_state();
        set_page(random_area());
        const uint16_t src = random_area();
        const auto col = [&] { return static_cast<uint16_t>(rnd() % 4 ? rnd() % 90 : rnd()); };
        const uint16_t width = static_cast<uint16_t>(rnd() % 3 == 0 ? 80 : rnd() % 4 ? rnd() % 81 : rnd() % 200);
        const uint16_t height = static_cast<uint16_t>(rnd() % 4 ? rnd() % 210 : rnd() % 900);
        const uint16_t src_row = static_cast<uint16_t>(rnd() % 210);
        const auto dst_row = static_cast<uint16_t>(static_cast<int>(rnd() % 260) - 40);
        const uint16_t sc = col(), dc = col();
        rt_poll_countdown = static_cast<int32_t>(1 + rnd() % 1024);
        compare([&] { screen_call(entry, {src, sc, src_row, dc, dst_row, width, height}); }, n);
    }
}

// Short latched copies whose rows all come before the next poll, as the
// stage backgrounds make them (one call in one step), over a stack of
// random bytes.
TEST_F(FastPaths, ShortLatchedCopies) {
    fill_planes_with_pattern();
    for (int n = 0; n < 400; ++n) {
        use_program(rnd() % 2 ? "stg3" : "stg1");
        const uint16_t entry = std::string(prog->name) == "stg3" ? 0x0B57 : 0x09C3;
        random_write_state();
        if (rnd() % 4) {
            g_vga.gc[GC_MODE] = 0x41;
            g_vga.seq[SEQ_MAP_MASK] = rnd() % 3 ? 0x0F : static_cast<uint8_t>(rnd() % 16);
        }
        set_page(rnd() % 4 ? kPage1 : random_area());
        const uint16_t src = rnd() % 4 ? kPicture : random_area();
        const uint16_t width = static_cast<uint16_t>(rnd() % 8 ? rnd() % 81 : rnd() % 200);
        const uint16_t height = static_cast<uint16_t>(rnd() % 4 ? 1 + rnd() % 6 : rnd() % 40);
        const uint16_t src_row = static_cast<uint16_t>(rnd() % 210);
        const auto dst_row = static_cast<uint16_t>(static_cast<int>(rnd() % 240) - 20);
        const auto sc = static_cast<uint16_t>(rnd() % 90), dc = static_cast<uint16_t>(rnd() % 90);
        for (uint16_t off = qxtest::kStackTop - 64; off != qxtest::kStackTop; ++off) {
            wr8(qxtest::kStackSeg, off, static_cast<uint8_t>(rnd() % 3 ? rnd() : 0));
        }
        rt_poll_countdown = static_cast<int32_t>(rnd() % 4 ? 50 + rnd() % 100 : 1 + rnd() % 8);
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << prog->name << " " << width << "x" << height
                                        << " to row " << static_cast<int16_t>(dst_row));
        const auto run = [&](CpuRegs&) { screen_call(entry, {src, sc, src_row, dc, dst_row, width, height}); };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run));
    }
}

// Latched copies of every row width up to 130 bytes, each run through the
// pieces its width takes natively: one row or several, all planes or some,
// between two pictures or within one page, where a row's two runs lie
// apart, touch or overlap.
TEST_F(FastPaths, LatchedRowsOfEveryWidth) {
    fill_planes_with_pattern();
    use_program("stg1");
    g_vga.gc[GC_MODE] = 0x41;
    for (uint16_t width = 1; width <= 130; ++width) {
        for (int k = 0; k < 4; ++k) {
            g_vga.seq[SEQ_MAP_MASK] = k == 3 ? static_cast<uint8_t>(1 + rnd() % 14) : 0x0F;
            const bool one_page = k == 2;
            set_page(kPage1);
            const uint16_t src = one_page ? kPage1 : kPicture;
            const uint16_t height = static_cast<uint16_t>(k == 0 ? 1 : 2 + rnd() % 30);
            const auto src_row = static_cast<uint16_t>(rnd() % 120);
            const auto dst_row = static_cast<uint16_t>(one_page ? src_row + rnd() % 2 : rnd() % 120);
            const auto sc = static_cast<uint16_t>(rnd() % 80);
            const auto dc = static_cast<uint16_t>(one_page ? sc + width - 8 + rnd() % 16 : rnd() % 80);
            rt_poll_countdown = 1000;
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << " from column " << sc << " row " << src_row << " to column " << dc
                         << " row " << dst_row << " in " << (one_page ? "one page" : "two"));
            const auto run = [&](CpuRegs&) { screen_call(0x09C3, {src, sc, src_row, dc, dst_row, width, height}); };
            ASSERT_TRUE(qxtest::fast_matches_slow(r, run));
        }
    }
}

TEST_F(FastPaths, WholePages) {
    fill_planes_with_pattern();
    for (int n = 0; n < 120; ++n) {
        random_write_state();
        set_page(random_area());
        const uint16_t arg = rnd() % 2 ? random_area() : static_cast<uint16_t>(rnd());
        const uint16_t entry = rnd() % 2 ? 0x08CF : 0x091E;  // stg1's fill and latched copy
        compare([&] { screen_call(entry, {arg}); }, n);
    }
}

// The retrace waits of the screen module and of the blitter's page flip,
// headless under the host's own status read, whose clock moves only with
// the poll: the passes up to the next poll are taken at once. Random clock
// starts and steps per poll, poll countdowns and intervals; the polls fall
// at the same loop ids and the machine ends the same.
TEST_F(FastPaths, HeadlessRetraceWaits) {
    const int32_t headless = g_o.headless;
    g_o.headless = 1;
    g_vga.retrace_hook = status_read;
    g_t_frame0 = 0;
    for (int n = 0; n < 300; ++n) {
        const uint64_t t0 = rnd() % 100000;
        const uint64_t step = rnd() % 3 ? 1 + rnd() % 700 : 1 + rnd() % 5000;
        rt_poll_interval = static_cast<int32_t>(rnd() % 4 ? 1 + rnd() % 2048 : 1 + rnd() % 3);
        rt_poll_countdown = static_cast<int32_t>(1 + rnd() % 3000);
        const bool flip = rnd() % 2;
        SCOPED_TRACE(testing::Message() << "case " << n << ": clock " << t0 << " + " << step << " per poll, "
                                        << (flip ? "page flip" : "retrace wait") << ", countdown " << rt_poll_countdown
                                        << "/" << rt_poll_interval);
        const auto run = [&](CpuRegs&) {
            g_virt_us = t0;
            if (flip) {
                glyph_call(0x0B92, {});  // stg1's blit_flip_page
            } else {
                screen_call(0x099E, {});  // stg1's gfx_wait_vretrace
            }
        };
        const auto tick = [&](CpuRegs*, uint32_t poll, uint32_t) { g_virt_us = t0 + poll * step; };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, tick));
    }
    g_vga.retrace_hook = nullptr;
    g_o.headless = headless;
}

}  // namespace
}  // namespace gfxtest
