// txt_draw_string with its fast paths (the loop's passes in one step, the
// jamo merges in one pass, the glyph blits' rows at once, the glyph blits
// and _fstrlen called in one step) against the step by step walk: random
// strings of digits, of printable bytes, of Johab pairs and of a mix of
// them, through the real glyph blits, each run both ways from the same
// machine, must leave the same memory, planes, adapter, registers, write
// count, poll countdown and polls, and note the same changes where the
// access rule notes them. Random poll countdowns make the fast paths stop
// at the polls; a handler at some polls writes the map mask, the draw page
// record, the cell, the string, the clip window, the font pointer, the x
// argument, the font's glyph bytes, the adapter's bit mask or the registers
// saved on the stack, as an interrupt could. Every poll must see the same
// registers and flags, and the same stack, both ways: an interrupt pushes
// them; and the same cell, set bytes and code block, which a handler may
// read in the middle of a composition. Every Johab syllable is drawn both
// ways too, with polls falling due inside the compositions and handlers that
// change the jamo code tables, the jamo glyphs, the set bytes and their
// words, the code block and the cell.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "game/text/text.h"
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

    // What a poll sees that an interrupt would push: every register and
    // the flags word.
    static std::vector<uint16_t> poll_regs(const CpuRegs* cpu) {
        return {cpu->AX, cpu->BX, cpu->CX, cpu->DX, cpu->SI, cpu->DI,           cpu->BP,
                cpu->SP, cpu->CS, cpu->DS, cpu->ES, cpu->SS, flags_to_word(cpu)};
    }

    // What a handler at a poll may change, as an interrupt could: the map
    // mask, the draw page record's row offset, the cell, a byte of the
    // string, the clip window, the 8x16 font pointer, the x argument, a
    // glyph byte of the font, the adapter's bit mask, a word of the stack
    // just above SP (the registers a call saved there). 0: nothing.
    static constexpr uint32_t kMeddles = 12;
    void meddle(uint32_t what, const CpuRegs* cpu, uint32_t poll, const std::string& s) {
        const DrawPageRef page(lay->gfx_seg);
        if (what == 1) {
            port_out8(0x3C4, 0x02);
            port_out8(0x3C5, static_cast<uint8_t>(0x11 << (poll & 3)));
        } else if (what == 2) {
            page.set(DrawPage::dst_row, static_cast<uint16_t>(poll * 160));
        } else if (what == 3) {
            poke8(far_data(), static_cast<uint16_t>(lay->cell + poll % 32), static_cast<uint8_t>(poll));
        } else if (what == 4) {
            // A byte of the string ahead (a zero ends it there).
            poke8(dgroup(), static_cast<uint16_t>(kStringOff + poll % (s.size() + 1)),
                  static_cast<uint8_t>(poll % 5 ? '0' + poll % 10 : 0));
        } else if (what == 5) {
            page.set(DrawPage::clip_top, static_cast<int16_t>(kY + poll % 20));
        } else if (what == 6) {
            // The 8x16 font pointer's offset.
            poke8(var_seg(kFontVars), lay->font16[1], static_cast<uint8_t>(poll));
        } else if (what == 7) {
            // The x argument.
            poke8(r.SS, qxtest::kStackTop - 10, static_cast<uint8_t>(poll));
        } else if (what == 8) {
            // A row of a digit's glyph, drawn or still to be drawn.
            poke8(kFont16Seg, static_cast<uint16_t>(font16_glyph(static_cast<uint8_t>('0' + poll % 10)) + poll % 16),
                  static_cast<uint8_t>(poll * 37));
        } else if (what == 9) {
            // The bit mask: the adapter's writes are no longer plain.
            port_out8(0x3CE, 0x08);
            port_out8(0x3CF, static_cast<uint8_t>(poll % 2 ? 0x0F : 0xFF));
        } else if (what == 10) {
            // A saved register above the stack pointer: in a glyph blit's
            // frame DI, SI or DS, in the string walk's its SI or a local.
            poke16(cpu->SS, static_cast<uint16_t>(cpu->SP + 2 + 2 * (poll % 3)), static_cast<uint16_t>(poll * 0x0101));
        } else if (what == 11) {
            page.set(DrawPage::clip_bottom, static_cast<int16_t>(kY + 4 + poll % 16));
        }
    }

    // A random machine for one case of `program`: the drawing page and its
    // clip, the planes, the adapter's index and bit mask, the set bytes, the
    // cell, and the stack the last poll saw (all of it, part of it, none).
    void random_machine(const char* program) {
        use_program(program, true);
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
        const uint32_t stack = lin(r.SS, 0);
        const uint32_t lows[] = {0, stack, stack + r.SP - 40, lin(far_data(), lay->cell + 16)};
        g_scratch_lo = lows[rnd() % 4];
        g_scratch_len = g_scratch_lo ? static_cast<uint32_t>(rnd() % 0x10000) : 0;
    }

    // The string drawn both ways from the same machine, `meddle` called at
    // every poll with its registers: the same machine after, the same
    // changes counted where they count, the same stack and registers at
    // every poll.
    template <class Meddle>
    void draws_as_step_by_step(const std::string& s, uint16_t x, uint16_t colour, Meddle meddle) {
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
        // What each poll sees of the stores of a syllable's composition:
        // the cell (a merge cut by a poll has ORed in only the bytes before
        // it), the set bytes and the code block.
        // And the registers and flags each poll sees, and all the registers
        // each poll of a syllable's composition sees.
        std::vector<uint8_t> seen[2], composed[2];
        std::vector<uint16_t> regs[2];
        std::vector<CpuRegs> regs_seen[2];
        const uint32_t routine = code_addr(lay->seg, lay->string_entry);
        const auto handler = [&](CpuRegs* at_poll, uint32_t poll, uint32_t loop) {
            const uint8_t* const stack_bytes = &ram[lin(r.SS, qxtest::kStackTop - 0x80)];
            seen[run_no].insert(seen[run_no].end(), stack_bytes, stack_bytes + 0x80);
            const std::vector<uint8_t> cell_now = cell();
            composed[run_no].insert(composed[run_no].end(), cell_now.begin(), cell_now.end());
            for (const Jamo cls : {kInitial, kMedial, kFinal}) composed[run_no].push_back(set_byte(cls));
            composed[run_no].push_back(peek8(kCodeSeg, kCodeOff));
            composed[run_no].push_back(peek8(kCodeSeg, kCodeOff + 1));
            const std::vector<uint16_t> now = poll_regs(at_poll);
            regs[run_no].insert(regs[run_no].end(), now.begin(), now.end());
            if (loop - routine >= TXT_POLL_MEDIAL_MERGE && loop - routine <= TXT_POLL_FINAL_SET) {
                regs_seen[run_no].push_back(*at_poll);
            }
            meddle(at_poll, poll);
        };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
        EXPECT_EQ(changes[0], changes[1]) << "changes";
        EXPECT_EQ(scratch[0], scratch[1]) << "changes in the stack the last poll saw";
        EXPECT_TRUE(seen[0] == seen[1]) << "the stack as the polls see it";
        EXPECT_TRUE(composed[0] == composed[1]) << "the cell, set bytes and code block as the polls see them";
        EXPECT_TRUE(regs[0] == regs[1]) << "the registers as the polls see them";
        ASSERT_EQ(regs_seen[0].size(), regs_seen[1].size()) << "polls in the compositions";
        for (size_t i = 0; i < regs_seen[0].size(); ++i) {
            EXPECT_EQ(std::memcmp(&regs_seen[0][i], &regs_seen[1][i], sizeof(CpuRegs)), 0)
                << "the registers at poll " << i << " of the compositions";
        }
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
        random_machine(programs[n % 4]);
        const std::string s = random_string(1 + static_cast<int>(rnd() % 12), static_cast<Kind>(rnd() % 4));
        const auto x = static_cast<uint16_t>(rnd() % 4 ? rnd() % 300 : rnd());
        const auto colour = static_cast<uint16_t>(rnd() % 0x300);
        rt_poll_countdown = static_cast<int32_t>(rnd() % 3 ? 1 + rnd() % 1500 : 1 + rnd() % 40);
        rt_poll_interval = static_cast<int32_t>(rnd() % 3 ? 1024 : 1 + rnd() % 200);
        const uint32_t what = rnd() % kMeddles;  // what a handler at every seventh poll does
        SCOPED_TRACE(testing::Message() << "case " << n << ", " << lay->program << ", " << s.size()
                                        << " bytes, countdown " << rt_poll_countdown << "/" << rt_poll_interval
                                        << ", meddle " << what);
        draws_as_step_by_step(s, x, colour, [&](const CpuRegs* cpu, uint32_t poll) {
            if (poll % 7 == 0) meddle(what, cpu, poll, s);
        });
    }
}

TEST_F(FastPaths, PollAtEveryEdgeOfTheGlyphCallsAsStepByStep) {
    // A line of digits and one of syllables with the poll due at each back
    // edge of their first two passes in turn (every pixel and row of the
    // glyph calls, the compositions' edges, the string loop's), the top rows
    // cut or not, each handler's meddling at every poll, a second poll soon
    // after or not.
    rt_call_log = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    use_program("stg4", true);
    const DrawPageRef page(lay->gfx_seg);
    // 16 rows of 9 edges, the string loop's, a syllable's two merges
    constexpr int32_t kPassEdges = 16 * 9 + 1 + 2 * 32;
    for (const std::string s : {"0123",
                                "\x88\x61\x89\xB7\x94\x62"
                                "5"}) {
        for (int32_t due = 1; due <= 2 * kPassEdges + 1; ++due) {
            for (uint32_t what = 0; what < kMeddles; ++what) {
                page.set(DrawPage::page_seg, 0xA000);
                page.set(DrawPage::clip_top, static_cast<int16_t>(due % 3 ? 0 : kY + 5));
                page.set(DrawPage::clip_bottom, 200);
                g_vga.seq_index = SEQ_MAP_MASK;
                g_vga.gc[GC_BIT_MASK] = 0xFF;
                rt_poll_countdown = due;
                rt_poll_interval = what % 2 ? 1024 : 3 + static_cast<int32_t>(what);
                SCOPED_TRACE(testing::Message()
                             << s.size() << " bytes, poll due at edge " << due << ", meddle " << what);
                draws_as_step_by_step(s, static_cast<uint16_t>(8 + due % 4), 0x000F,
                                      [&](const CpuRegs* cpu, uint32_t poll) { meddle(what, cpu, poll, s); });
                if (HasFailure()) return;
            }
        }
    }
}

// Every syllable of the Johab set (19 initials, 21 vowels, 27 finals and
// none), twelve to a string, with polls falling due at random points of the
// compositions; a handler at some polls changes what the composition reads
// (a code table entry, a jamo glyph byte, a set byte, the word that the set
// bytes are read through, the code block) or the cell it stores.
TEST_F(FastPaths, EverySyllableComposesAsStepByStep) {
    rt_call_log = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    std::vector<uint16_t> syllables;
    for (uint16_t i = 2; i <= 20; ++i) {
        for (const uint16_t m : {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29}) {
            for (uint16_t f = 1; f <= 29; ++f) {
                if (f != 18) syllables.push_back(static_cast<uint16_t>(0x8000 | i << 10 | m << 5 | f));
            }
        }
    }
    ASSERT_EQ(syllables.size(), 11172u);
    const char* const programs[] = {"stg4", "sel", "stg1", "menu"};
    for (size_t first = 0, n = 0; first < syllables.size(); first += 12, ++n) {
        random_machine(programs[n % 4]);
        std::string s;
        for (size_t i = first; i < std::min(first + 12, syllables.size()); ++i) {
            s += static_cast<char>(syllables[i] >> 8);
            s += static_cast<char>(syllables[i] & 0xFF);
        }
        rt_poll_countdown = static_cast<int32_t>(1 + rnd() % 400);
        rt_poll_interval = static_cast<int32_t>(rnd() % 4 ? 1 + rnd() % 300 : 1024);
        const uint32_t meddle = rnd() % 8;
        const auto at = static_cast<uint16_t>(rnd());
        SCOPED_TRACE(testing::Message() << "syllables from " << first << ", " << lay->program << ", countdown "
                                        << rt_poll_countdown << "/" << rt_poll_interval << ", meddle " << meddle);
        draws_as_step_by_step(s, static_cast<uint16_t>(rnd() % 200), 0x000F, [&](const CpuRegs*, uint32_t poll) {
            if (poll % 3 != 0) return;
            const auto v = static_cast<uint8_t>(poll * 7 + at);
            const int cls = static_cast<int>(poll % 3);
            if (meddle == 1) {
                poke8(dgroup(), static_cast<uint16_t>(lay->tables[cls] + at % 32), v);
            } else if (meddle == 2) {
                poke8(far_data(), static_cast<uint16_t>(lay->jamo[cls] + at % 2048), v);
            } else if (meddle == 3) {
                poke8(var_seg(kInitialSetVar + cls), lay->set_bytes[cls][2], static_cast<uint8_t>(v % 9));
            } else if (meddle == 4) {
                // The set bytes read through another class's segment.
                poke16(dgroup(), lay->set_bytes[cls][1], var_seg(kInitialSetVar + (cls + 1) % 3));
            } else if (meddle == 5) {
                poke8(kCodeSeg, static_cast<uint16_t>(kCodeOff + poll % 2), v);
            } else if (meddle == 6) {
                poke8(far_data(), static_cast<uint16_t>(lay->cell + at % 32), v);
            } else if (meddle == 7) {
                // Every initial glyph of the current set at the cell, give
                // or take a glyph: the copy overlaps the cell.
                const auto from_set = static_cast<uint16_t>(lay->jamo[kInitial] + set_byte(kInitial) * 608);
                const auto glyph = static_cast<uint16_t>(lay->cell - from_set);
                for (uint16_t c = 0; c < 32; ++c) {
                    poke8(dgroup(), static_cast<uint16_t>(lay->tables[kInitial] + c),
                          static_cast<uint8_t>(glyph / 32 + poll % 2));
                }
            }
        });
    }
}

}  // namespace
}  // namespace texttest
