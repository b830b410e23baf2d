// txt_draw_string with its fast paths (the loop's passes in one step, the
// jamo merges in one pass, the glyph blits' rows at once, the glyph blits
// and _fstrlen called in one step) against the step by step walk: random
// strings of digits, of printable bytes, of Johab pairs and of a mix of
// them, through the real glyph blits, each run both ways from the same
// machine, must leave the same memory, planes, adapter, registers, write
// count, poll countdown and polls, and note the same changes where the
// access rule notes them. Random poll countdowns make the fast paths stop
// at the polls; a handler at some polls writes the map mask, the draw page
// record, the cell, the string, the clip window, the font pointer or the x
// argument, as an interrupt could.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "host/ports.h"
#include "host/vga.h"
#include "tests/game/text/text_fixture.h"
#include "tests/support/fast_path.h"

namespace texttest {
namespace {

class FastPaths : public TextTest {
protected:
    void TearDown() override {
        g_scratch_lo = g_scratch_len = 0;
        TextTest::TearDown();
    }

    // A string of `n` characters of one kind: digits only (a score panel),
    // printable bytes only, Johab pairs only, or a mix of printable bytes,
    // control bytes and Johab pairs. The pairs' codes reach every jamo code
    // (fill codes and codes without a glyph among them).
    enum Kind { kDigits, kPrintable, kPairs, kMixed };
    std::string random_string(int n, Kind kind) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (kind == kDigits) {
                s += static_cast<char>('0' + rnd() % 10);
            } else if (kind == kPrintable) {
                s += static_cast<char>(0x20 + rnd() % 0x5F);
            } else if (kind == kPairs || rnd() % 2) {
                const auto code = static_cast<uint16_t>(0x8000 | rnd() % 0x8000);
                s += static_cast<char>(code >> 8);
                s += static_cast<char>(code & 0xFF);
            } else {
                s += static_cast<char>(rnd() % 8 ? 0x20 + rnd() % 0x5F : 1 + rnd() % 0x1F);
            }
        }
        return s;
    }

    std::mt19937 rnd{20261217};
};

TEST_F(FastPaths, RandomStringsDrawAsStepByStep) {
    // Nothing watches the calls, as in the game: the glyph blits and
    // _fstrlen are then called in one step where they may be.
    rt_call_log = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    const char* const programs[] = {"stg4", "sel", "stg1", "menu"};
    for (int n = 0; n < 480; ++n) {
        use_program(programs[n % 4], true);
        const DrawPageRef page(lay->gfx_seg);
        const uint16_t pages[] = {0xA000, 0xA400, 0xAFF0, 0x7000};
        page.set(DrawPage::page_seg, pages[rnd() % 4 ? 0 : rnd() % 4]);
        const uint16_t top = static_cast<uint16_t>(rnd() % 3 ? 0 : rnd() % 60);
        page.set(DrawPage::clip_top, static_cast<int16_t>(top));
        page.set(DrawPage::clip_bottom, static_cast<int16_t>(rnd() % 3 ? 200 : top + 1 + rnd() % 100));
        for (auto& plane : g_vga.planes) {
            for (int i = 0; i < 0x10000; i += 1 + static_cast<int>(rnd() % 64)) plane[i] = static_cast<uint8_t>(rnd());
        }
        g_vga.seq_index = static_cast<uint8_t>(rnd() % 4 ? SEQ_MAP_MASK : 1);
        g_vga.gc[GC_BIT_MASK] = rnd() % 6 ? 0xFF : 0x0F;
        preset_sets(static_cast<uint8_t>(rnd() % 8), static_cast<uint8_t>(rnd() % 2), static_cast<uint8_t>(rnd() % 3));
        for (uint16_t i = 0; i < 32; ++i) {
            poke8(far_data(), static_cast<uint16_t>(lay->cell + i), static_cast<uint8_t>(rnd()));
        }
        // The stack the last poll saw: all of it, part of it, or none.
        const uint32_t stack = lin(r.SS, 0);
        const uint32_t lows[] = {0, stack, stack + r.SP - 40, lin(far_data(), lay->cell + 16)};
        g_scratch_lo = lows[rnd() % 4];
        g_scratch_len = g_scratch_lo ? static_cast<uint32_t>(rnd() % 0x10000) : 0;

        const std::string s = random_string(1 + static_cast<int>(rnd() % 12), static_cast<Kind>(rnd() % 4));
        const auto x = static_cast<uint16_t>(rnd() % 4 ? rnd() % 300 : rnd());
        const auto colour = static_cast<uint16_t>(rnd() % 0x300);
        rt_poll_countdown = static_cast<int32_t>(rnd() % 3 ? 1 + rnd() % 1500 : 1 + rnd() % 40);
        rt_poll_interval = static_cast<int32_t>(rnd() % 3 ? 1024 : 1 + rnd() % 200);
        const uint32_t meddle = rnd() % 8;  // what a handler at every seventh poll does

        uint32_t changes[2] = {}, scratch[2] = {};
        int run_no = 0;
        const auto run = [&](CpuRegs&) {
            const uint32_t c0 = g_mem_changes, s0 = g_scratch_changes;
            draw_string(s, x, colour);
            changes[run_no] = g_mem_changes - c0;
            scratch[run_no] = g_scratch_changes - s0;
            ++run_no;
        };
        // What each poll sees of the stack below the arguments, where the
        // calls leave their words: a call in one step must leave there what
        // the dispatched call leaves, also where later calls overwrite it.
        std::vector<uint8_t> seen[2];
        const auto handler = [&](CpuRegs*, uint32_t poll, uint32_t) {
            const uint8_t* const stack_bytes = &ram[lin(r.SS, qxtest::kStackTop - 0x80)];
            seen[run_no].insert(seen[run_no].end(), stack_bytes, stack_bytes + 0x80);
            if (poll % 7 != 0) return;
            if (meddle == 1) {
                port_out8(0x3C4, 0x02);
                port_out8(0x3C5, static_cast<uint8_t>(0x11 << (poll & 3)));
            } else if (meddle == 2) {
                page.set(DrawPage::dst_row, static_cast<uint16_t>(poll * 160));
            } else if (meddle == 3) {
                poke8(far_data(), static_cast<uint16_t>(lay->cell + poll % 32), static_cast<uint8_t>(poll));
            } else if (meddle == 4) {
                // A byte of the string ahead (a zero ends it there).
                poke8(dgroup(), static_cast<uint16_t>(kStringOff + poll % (s.size() + 1)),
                      static_cast<uint8_t>(poll % 5 ? '0' + poll % 10 : 0));
            } else if (meddle == 5) {
                page.set(DrawPage::clip_top, static_cast<int16_t>(kY + poll % 20));
            } else if (meddle == 6) {
                // The 8x16 font pointer's offset.
                poke8(var_seg(kFontVars), lay->font16[1], static_cast<uint8_t>(poll));
            } else if (meddle == 7) {
                // The x argument.
                poke8(r.SS, qxtest::kStackTop - 10, static_cast<uint8_t>(poll));
            }
        };
        SCOPED_TRACE(testing::Message() << "case " << n << ", " << lay->program << ", " << s.size()
                                        << " bytes, countdown " << rt_poll_countdown << "/" << rt_poll_interval
                                        << ", meddle " << meddle);
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
        EXPECT_EQ(changes[0], changes[1]) << "changes";
        EXPECT_EQ(scratch[0], scratch[1]) << "changes in the stack the last poll saw";
        EXPECT_TRUE(seen[0] == seen[1]) << "the stack as the polls see it";
    }
}

}  // namespace
}  // namespace texttest
