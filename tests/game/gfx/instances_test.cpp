// Every program's copies of the primitives: each registered under its name
// at its address, bound to its family and to its own program's instance
// (the DGROUP word it reads, the module it works in, its loop addresses).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/programs.h"
#include "dos/crt_shims.h"
#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using F = DrawPage;

enum class Family {
    MapMask,
    WriteMode,
    WaitRetrace,
    VideoMode,
    Fill,
    Toggle,
    CopyLatched,
    Plot,
    CopyRect,
    Wipe,
    Glyph16,
    Glyph8x16,
    Glyph8,
    Linear16,
    Linear8,
};

struct Copy {
    const char* program;
    uint16_t seg, off;
    Family family;
    uint16_t word;                // the DGROUP word read for the draw page, 0 for none
    std::vector<uint32_t> loops;  // loop addresses in the order first reached
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return text;
}

std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

const Copy kCopies[] = {
    {"menu", 0x028B, 0x00A0, Family::VideoMode, 0, {}},
    {"menu", 0x028B, 0x0491, Family::Fill, 0x0C4E, {}},
    {"menu", 0x028B, 0x04C6, Family::Toggle, 0x0C4E, {}},
    {"menu", 0x028B, 0x04E0, Family::WaitRetrace, 0, {0x02DA8, 0x02DAD}},
    {"menu", 0x028B, 0x05AF, Family::CopyLatched, 0x0C4E, {}},
    {"menu", 0x0C26, 0x0765, Family::Glyph16, 0, {0x0CA81, 0x0CA96}},
    {"menu", 0x0C26, 0x083E, Family::Glyph8x16, 0, {0x0CB51, 0x0CB64}},
    {"menu", 0x0C26, 0x0A01, Family::Glyph8, 0, {0x0CCBE, 0x0CCD1}},

    {"prolog", 0x045E, 0x00A8, Family::VideoMode, 0, {}},
    {"prolog", 0x045E, 0x04A3, Family::Plot, 0x13D0, {}},
    {"prolog", 0x045E, 0x04F8, Family::Fill, 0x13D0, {}},
    {"prolog", 0x045E, 0x052D, Family::Toggle, 0x13D0, {}},
    {"prolog", 0x045E, 0x06DB, Family::WaitRetrace, 0, {0x04CD3, 0x04CD8}},
    {"prolog", 0x045E, 0x07AA, Family::CopyRect, 0x13E0, {0x04E4B}},
    {"prolog", 0x045E, 0x08B7, Family::Wipe, 0, {0x04FA7, 0x04E4B}},
    {"prolog", 0x045E, 0x0DCB, Family::CopyLatched, 0x13E0, {}},
    {"prolog", 0x0E50, 0x0765, Family::Glyph16, 0, {0x0ED21, 0x0ED36}},
    {"prolog", 0x0E50, 0x083E, Family::Glyph8x16, 0, {0x0EDF1, 0x0EE04}},
    {"prolog", 0x0E50, 0x0944, Family::Linear16, 0, {0x0EE8D, 0x0EE96}},
    {"prolog", 0x0E50, 0x099E, Family::Linear8, 0, {0x0EECE, 0x0EED5}},
    {"prolog", 0x0E50, 0x0A01, Family::Glyph8, 0, {0x0EF5E, 0x0EF71}},

    {"sel", 0x0000, 0x00EE, Family::VideoMode, 0, {}},
    {"sel", 0x0000, 0x06E1, Family::Fill, 0x0A12, {}},
    {"sel", 0x0000, 0x0716, Family::Toggle, 0x0A12, {}},
    {"sel", 0x0000, 0x0730, Family::CopyLatched, 0x0A12, {}},
    {"sel", 0x0000, 0x077B, Family::WriteMode, 0, {}},
    {"sel", 0x0000, 0x0798, Family::MapMask, 0, {}},
    {"sel", 0x0000, 0x07B0, Family::WaitRetrace, 0, {0x007C8, 0x007CD}},
    {"sel", 0x0000, 0x07D5, Family::CopyRect, 0x0A12, {0x0083E}},
    {"sel", 0x0D07, 0x0765, Family::Glyph16, 0, {0x0D891, 0x0D8A6}},
    {"sel", 0x0D07, 0x083E, Family::Glyph8x16, 0, {0x0D961, 0x0D974}},
    {"sel", 0x0D07, 0x0A01, Family::Glyph8, 0, {0x0DACE, 0x0DAE1}},

    {"stg1", 0x0383, 0x0329, Family::VideoMode, 0, {}},
    {"stg1", 0x0383, 0x087A, Family::Plot, 0x0D02, {}},
    {"stg1", 0x0383, 0x08CF, Family::Fill, 0x0D02, {}},
    {"stg1", 0x0383, 0x0904, Family::Toggle, 0x0D02, {}},
    {"stg1", 0x0383, 0x091E, Family::CopyLatched, 0x0D02, {}},
    {"stg1", 0x0383, 0x0969, Family::WriteMode, 0, {}},
    {"stg1", 0x0383, 0x0986, Family::MapMask, 0, {}},
    {"stg1", 0x0383, 0x099E, Family::WaitRetrace, 0, {0x041E6, 0x041EB}},
    {"stg1", 0x0383, 0x09C3, Family::CopyRect, 0x0D02, {0x0425C}},
    {"stg1", 0x14CE, 0x0765, Family::Glyph16, 0, {0x15501, 0x15516}},
    {"stg1", 0x14CE, 0x083E, Family::Glyph8x16, 0, {0x155D1, 0x155E4}},
    {"stg1", 0x14CE, 0x0A01, Family::Glyph8, 0, {0x1573E, 0x15751}},

    {"stg2", 0x03BF, 0x0388, Family::VideoMode, 0, {}},
    {"stg2", 0x03BF, 0x090F, Family::Plot, 0x0D48, {}},
    {"stg2", 0x03BF, 0x0964, Family::Fill, 0x0D48, {}},
    {"stg2", 0x03BF, 0x0999, Family::Toggle, 0x0D48, {}},
    {"stg2", 0x03BF, 0x09B3, Family::CopyLatched, 0x0D48, {}},
    {"stg2", 0x03BF, 0x09FE, Family::WriteMode, 0, {}},
    {"stg2", 0x03BF, 0x0A1B, Family::MapMask, 0, {}},
    {"stg2", 0x03BF, 0x0A33, Family::WaitRetrace, 0, {0x0463B, 0x04640}},
    {"stg2", 0x03BF, 0x0A58, Family::CopyRect, 0x0D48, {0x046B1}},
    {"stg2", 0x15D8, 0x0765, Family::Glyph16, 0, {0x165A1, 0x165B6}},
    {"stg2", 0x15D8, 0x083E, Family::Glyph8x16, 0, {0x16671, 0x16684}},
    {"stg2", 0x15D8, 0x0A01, Family::Glyph8, 0, {0x167DE, 0x167F1}},

    {"stg3", 0x03AC, 0x03C8, Family::VideoMode, 0, {}},
    {"stg3", 0x03AC, 0x093F, Family::Plot, 0x0D46, {}},
    {"stg3", 0x03AC, 0x0994, Family::Fill, 0x0D46, {}},
    {"stg3", 0x03AC, 0x09C9, Family::Toggle, 0x0D46, {}},
    {"stg3", 0x03AC, 0x0AB2, Family::CopyLatched, 0x0D46, {}},
    {"stg3", 0x03AC, 0x0AFD, Family::WriteMode, 0, {}},
    {"stg3", 0x03AC, 0x0B1A, Family::MapMask, 0, {}},
    {"stg3", 0x03AC, 0x0B32, Family::WaitRetrace, 0, {0x0460A, 0x0460F}},
    {"stg3", 0x03AC, 0x0B57, Family::CopyRect, 0x0D46, {0x046AE}},
    {"stg3", 0x1509, 0x0765, Family::Glyph16, 0, {0x158B1, 0x158C6}},
    {"stg3", 0x1509, 0x083E, Family::Glyph8x16, 0, {0x15981, 0x15994}},
    {"stg3", 0x1509, 0x0A01, Family::Glyph8, 0, {0x15AEE, 0x15B01}},

    {"stg4", 0x037D, 0x054B, Family::VideoMode, 0, {}},
    {"stg4", 0x037D, 0x0AC2, Family::Plot, 0x0DD0, {}},
    {"stg4", 0x037D, 0x0B17, Family::Fill, 0x0DD0, {}},
    {"stg4", 0x037D, 0x0B4C, Family::Toggle, 0x0DD0, {}},
    {"stg4", 0x037D, 0x0C35, Family::CopyLatched, 0x0DD0, {}},
    {"stg4", 0x037D, 0x0C80, Family::WriteMode, 0, {}},
    {"stg4", 0x037D, 0x0C9D, Family::MapMask, 0, {}},
    {"stg4", 0x037D, 0x0CB5, Family::WaitRetrace, 0, {0x0449D, 0x044A2}},
    {"stg4", 0x037D, 0x0CDA, Family::CopyRect, 0x0DD0, {0x04513}},
    {"stg4", 0x14D5, 0x0765, Family::Glyph16, 0, {0x15571, 0x15586}},
    {"stg4", 0x14D5, 0x083E, Family::Glyph8x16, 0, {0x15641, 0x15654}},
    {"stg4", 0x14D5, 0x0A01, Family::Glyph8, 0, {0x157AE, 0x157C1}},

    {"stg5", 0x0360, 0x03B3, Family::VideoMode, 0, {}},
    {"stg5", 0x0360, 0x0962, Family::Plot, 0x0C0A, {}},
    {"stg5", 0x0360, 0x09B7, Family::Fill, 0x0C0A, {}},
    {"stg5", 0x0360, 0x09EC, Family::Toggle, 0x0C0A, {}},
    {"stg5", 0x0360, 0x0A06, Family::CopyLatched, 0x0C0A, {}},
    {"stg5", 0x0360, 0x0A51, Family::WriteMode, 0, {}},
    {"stg5", 0x0360, 0x0A6E, Family::MapMask, 0, {}},
    {"stg5", 0x0360, 0x0A86, Family::WaitRetrace, 0, {0x0409E, 0x040A3}},
    {"stg5", 0x0360, 0x0AAB, Family::CopyRect, 0x0C0A, {0x04142}},
    {"stg5", 0x1308, 0x0765, Family::Glyph16, 0, {0x138A1, 0x138B6}},
    {"stg5", 0x1308, 0x083E, Family::Glyph8x16, 0, {0x13971, 0x13984}},
    {"stg5", 0x1308, 0x0A01, Family::Glyph8, 0, {0x13ADE, 0x13AF1}},

    {"epilog", 0x0359, 0x00AB, Family::VideoMode, 0, {}},
    {"epilog", 0x0359, 0x04D6, Family::Plot, 0x1872, {}},
    {"epilog", 0x0359, 0x0525, Family::Fill, 0x1872, {}},
    {"epilog", 0x0359, 0x055A, Family::Toggle, 0x1872, {}},
    {"epilog", 0x0359, 0x0648, Family::WaitRetrace, 0, {0x03BF0, 0x03BF5}},
    {"epilog", 0x0359, 0x0717, Family::CopyRect, 0x1882, {0x03D10}},
    {"epilog", 0x0359, 0x07BF, Family::CopyLatched, 0x1882, {}},
    {"epilog", 0x0D06, 0x0765, Family::Glyph16, 0, {0x0D881, 0x0D896}},
    {"epilog", 0x0D06, 0x083E, Family::Glyph8x16, 0, {0x0D951, 0x0D964}},
    {"epilog", 0x0D06, 0x0A01, Family::Glyph8, 0, {0x0DABE, 0x0DAD1}},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

constexpr uint16_t kDecoy = 0x7000;    // a paragraph that is not the blitter module
constexpr uint16_t kFarData = 0x4000;  // the prolog's far data block, for the wipe

class Copies : public GfxTest, public ::testing::WithParamInterface<Copy> {
protected:
    // The program's DGROUP words name a decoy record drawing into AC00h,
    // but for the copy's own word, which names the module's record drawing
    // into A400h.
    void set_words(uint16_t word) {
        poke16(qxtest::kDataSeg, prog->page_word, kDecoy);
        poke16(qxtest::kDataSeg, prog->copy_word, kDecoy);
        poke16(kDecoy, 0x12, kPicture2);
        if (word) poke16(qxtest::kDataSeg, word, module_abs());
    }
};

TEST_P(Copies, RegisteredAndBoundToItsFamilyAndInstance) {
    const Copy& k = GetParam();
    const RegRow* row = find_row(k.program, k.seg, k.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(k));
    EXPECT_EQ(row->flags, 0u);

    use_program(k.program);
    set_page(kPage1);
    set_words(k.word);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    g_vga.retrace = 0;
    poll.at(1, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    for (uint32_t off = 0x8000; off < 0xC000; ++off) {
        for (auto& plane : g_vga.planes) plane[off] = static_cast<uint8_t>(0x40 + off % 61);
    }
    g_vga.planes[2][0x8000 + 50 * 80 + 25] = 0x7E;  // pixel (102, 50) of the picture
    g_vga.planes[0][0x8000 + 50 * 80] = 0x7D;       // pixel (0, 50)
    set_glyph(std::vector<uint8_t>(32, 0xFF));
    const uint16_t buffer = 0x5000;
    rec().set(F::glyph_buffer, FarPtr{0, buffer});

    const auto at_screen = [&](std::initializer_list<uint16_t> args) { screen_call(k.off, args); };
    const auto at_module = [&](std::initializer_list<uint16_t> args) { glyph_call(k.off, args); };
    switch (k.family) {
        case Family::MapMask:
            at_screen({0x0005});
            EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x05);
            break;
        case Family::WriteMode:
            g_vga.gc[GC_MODE] = 0x40;
            at_screen({0x0001});
            EXPECT_EQ(g_vga.gc[GC_MODE], 0x41);
            break;
        case Family::WaitRetrace:
            at_screen({});
            break;
        case Family::VideoMode:
            at_screen({0x0013});
            EXPECT_EQ(g_vga.seq[SEQ_MEMORY_MODE], 0x0E);
            break;
        case Family::Fill:
            at_screen({0x0077});
            EXPECT_EQ(pixel_at(kPage1, 5, 5), 0x77);
            EXPECT_EQ(pixel_at(kPicture2, 5, 5), 0);
            break;
        case Family::Toggle:
            at_screen({});
            EXPECT_EQ(rec().get(F::page_seg), kPage0);
            EXPECT_EQ(peek16(kDecoy, 0x12), kPicture2);
            break;
        case Family::CopyLatched:
            at_screen({kPicture});
            EXPECT_EQ(pixel_at(kPage1, 102, 50), 0x7E);
            EXPECT_EQ(g_vga.gc[GC_MODE] & 3, 0);
            break;
        case Family::Plot:
            at_screen({102, 50, 0x0066});
            EXPECT_EQ(pixel_at(kPage1, 102, 50), 0x66);
            break;
        case Family::CopyRect: {
            g_vga.gc[GC_MODE] = 0x41;
            at_screen({kPicture, 25, 50, 25, 50, 10, 1});
            EXPECT_EQ(pixel_at(kPage1, 102, 50), 0x7E);
            // The shape: 10 bytes from column 75 of row 199, two rows. The
            // standard copy runs on into rows 200 and 201, the row clip
            // stops after row 199, the column clip at column 79.
            g_vga.gc[GC_MODE] = 0x41;
            at_screen({kPicture, 20, 60, 75, 199, 10, 2});
            const bool row200 = g_vga.planes[0][0x4000 + 200 * 80] != 0;
            const bool row201 = g_vga.planes[0][0x4000 + 201 * 80] != 0;
            const std::string p = k.program;
            if (p == "prolog") {
                EXPECT_FALSE(row200);
                EXPECT_FALSE(row201);
            } else if (p == "stg3" || p == "stg5") {
                EXPECT_TRUE(row200);
                EXPECT_FALSE(row201);
            } else {
                EXPECT_TRUE(row200);
                EXPECT_TRUE(row201);
            }
            break;
        }
        case Family::Wipe:
            poke16(qxtest::kDataSeg, prog->page_word, module_abs());
            poke16(qxtest::kDataSeg, prog->copy_word, module_abs());
            far_register(0x09B0, 0x20CE, s_abs, "abs");
            poke16(qxtest::kDataSeg, 0x13E2, kFarData);
            poke16(kFarData, 0x132A, 332);
            at_screen({});
            EXPECT_EQ(pixel_at(kPage1, 84, 50), 0x7D);
            EXPECT_EQ(pixel_at(kPage1, 0, 50), 0);
            break;
        case Family::Glyph16:
        case Family::Glyph8x16:
        case Family::Glyph8:
            at_module({100, 50, 0x005C, kGlyphOff, kGlyphSeg});
            EXPECT_EQ(pixel_at(kPage1, 100, 50), 0x5C);
            break;
        case Family::Linear16:
        case Family::Linear8:
            at_module({0, 50, 0x005C, kGlyphOff, kGlyphSeg, 16});
            EXPECT_EQ(peek8(buffer, 0), 0x5C);
            break;
    }

    std::vector<uint32_t> sites;
    for (uint32_t id : poll.loop_ids) {
        if (std::find(sites.begin(), sites.end(), id) == sites.end()) sites.push_back(id);
    }
    EXPECT_EQ(sites, k.loops);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param).substr(2); });

}  // namespace
}  // namespace gfxtest
