// The intro's and the ending's renderers behind the English text hook, in
// synthetic programs started by the runner: the hook hands the renderer the
// English copy before it measures anything, and moves x for centred rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/routine.h"
#include "dos/crt_binding.h"
#include "run/runner.h"
#include "run/texts.h"
#include "tests/run/runner_fixture.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

using qxtest::SpyCall;

constexpr uint16_t kKoreanOff = 0x3000;                                  // DGROUP offset of the Korean string
const std::string kKorean = "\x88\x61\x89\xB7\x89\xD7\x88\x61\x88\x61";  // five syllables

constexpr uint16_t kGlyph16 = 0x0765, kGlyph8x16 = 0x083E;

class Hooked : public qxtest::RunnerTest {
protected:
    const TranslationRow* saved = g_qx_texts;
    std::vector<TranslationRow> rows;
    std::vector<Call> fstrlens;  // _fstrlen calls: their string pointers in args 0, 1

    void TearDown() override {
        g_qx_texts = saved;
        rt_call_log = nullptr;
        s_hooked = nullptr;
        RunnerTest::TearDown();
    }

    // A program with the layout of `program` whose main draws the Korean
    // string at (100, 20) through the hooked address: the renderer itself is
    // the program's row there, the glyph blits are spies.
    void add(const std::string& program, int32_t centre, const char* english) {
        const Layout& lay = layout_of(program);
        const ProgramModule* real = qx_module_find(program.c_str());
        // The image covers the far data segment and all of DGROUP.
        ProgramModule& m = add_program(
            program,
            [&lay, program](CpuRegs* r) {
                place_resources(lay, r->DS, static_cast<uint16_t>(g_load_seg + lay.far_data));
                for (size_t i = 0; i <= kKorean.size(); ++i) {
                    wr8(r->DS, static_cast<uint16_t>(kKoreanOff + i),
                        i < kKorean.size() ? static_cast<uint8_t>(kKorean[i]) : 0);
                }
                if (program == "prolog") push16(r, 1);  // the page flag
                for (uint16_t w : {r->DS, kKoreanOff, uint16_t{15}, uint16_t{20}, uint16_t{100}}) push16(r, w);
                call_far(r, nullptr, lay.seg, lay.string_entry, qxtest::kMainSeg, 0x0040);
                r->SP = static_cast<uint16_t>(r->SP + (program == "prolog" ? 12 : 10));
            },
            std::vector<uint8_t>(static_cast<size_t>(real->dgroup) * 16 + 0x4000, 0));
        m.crt_seg = real->crt_seg;
        m.crt = real->crt;
        m.dgroup = real->dgroup;
        // The renderer as the program's row: the spy's own return follows
        // the renderer's, so that one is taken back.
        const Routine renderer = program == "prolog" ? f_prolog_05A3_06BC : f_epilog_06A8_05DB;
        add_row(program, lay.seg, lay.string_entry, [renderer](CpuRegs* r) {
            renderer(r);
            r->SP = static_cast<uint16_t>(r->SP - 4);
        });
        add_row(program, lay.gfx_seg, kGlyph16);
        add_row(program, lay.gfx_seg, kGlyph8x16);

        const int32_t key = (real->dgroup * 16) + kKoreanOff;
        rows = {{lay.program, key, centre, english}, {nullptr, 0, 0, nullptr}};
        g_qx_texts = rows.data();
        s_hooked = this;
        rt_call_log = [](CpuRegs* r, uint16_t, uint16_t off, const char* name) {
            if (!s_hooked || !name || std::string(name) != "_fstrlen") return;
            Call c{0, off, rd16(r->SS, r->SP), 0, {}};
            for (uint16_t i = 0; i < 2; ++i) c.args[i] = rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i));
            s_hooked->fstrlens.push_back(c);
        };
    }

    // The glyph blits' calls, in order.
    std::vector<SpyCall> glyphs() const {
        std::vector<SpyCall> out;
        for (const SpyCall& c : spies.calls) {
            if (c.off == kGlyph16 || c.off == kGlyph8x16) out.push_back(c);
        }
        return out;
    }

    static inline Hooked* s_hooked = nullptr;
};

TEST_F(Hooked, TheIntroDrawsTheEnglishCopyCentred) {
    add("prolog", 1, "Hi");
    run("prolog.p1", {"k", "P"});
    ASSERT_EQ(g_tr_n, 1);

    // The English copy from the first length on.
    ASSERT_EQ(fstrlens.size(), 3u);
    for (const Call& c : fstrlens) {
        EXPECT_EQ(c.args[0], g_tr_off[0]);
        EXPECT_EQ(c.args[1], g_tr_seg);
    }
    // Ten Korean bytes, two English ones: x moves by 4 * 8.
    const std::vector<SpyCall> drawn = glyphs();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].off, kGlyph8x16);
    EXPECT_EQ(drawn[0].args[0], 132);
    EXPECT_EQ(drawn[0].args[3], font16_glyph('H'));
    EXPECT_EQ(drawn[1].args[0], 140);
    EXPECT_EQ(drawn[1].args[3], font16_glyph('i'));
}

TEST_F(Hooked, TheEndingDrawsTheEnglishCopyWhereTheKoreanWouldBe) {
    add("epilog", 0, "Credits");
    run("epilog.p3", {"k", "P"});
    ASSERT_EQ(fstrlens.size(), 8u);
    EXPECT_EQ(fstrlens[0].args[0], g_tr_off[0]);
    EXPECT_EQ(fstrlens[0].args[1], g_tr_seg);
    const std::vector<SpyCall> drawn = glyphs();
    ASSERT_EQ(drawn.size(), 7u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].off, kGlyph8x16);
        EXPECT_EQ(drawn[i].args[0], 100 + 8 * i);
        EXPECT_EQ(drawn[i].args[3], font16_glyph(static_cast<uint8_t>("Credits"[i])));
    }
}

TEST_F(Hooked, AStringWithoutARowIsDrawnAsStored) {
    add("epilog", 0, "Credits");
    rows[0].addr += 1;
    run("epilog.p3", {"k", "P"});
    const std::vector<SpyCall> drawn = glyphs();
    ASSERT_EQ(drawn.size(), 5u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].off, kGlyph16);
        EXPECT_EQ(drawn[i].args[0], 100 + 16 * i);
    }
}

}  // namespace
}  // namespace texttest
