// Every program's copies of the blitter entries: each registered under its
// name at its address, bound to its family and to its own program's module
// (its draw page record and its poll sites).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "core/programs.h"
#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"

namespace blittest {
namespace {

using F = DrawPage;

struct Copy {
    const char* program;
    uint16_t seg;                 // the program's blitter module
    uint16_t entry;               // the family, by its module offset
    std::vector<uint32_t> loops;  // poll sites in the order first reached
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.entry);
    return text;
}

std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

// The image puts' and the silhouette's loops run inner first, the sprite's
// column, row and plane loops in that order, the flip's two waits in turn.
const Copy kCopies[] = {
    {"menu", 0x0C26, BLIT_SPRITE, {0x0C430, 0x0C44D, 0x0C476}},
    {"menu", 0x0C26, BLIT_FLIP_PAGE, {0x0CE01, 0x0CE06}},
    {"menu", 0x0C26, BLIT_COPY_BACKGROUND, {}},
    {"menu", 0x0C26, BLIT_IMAGE_TRANSPARENT, {0x0D0DB, 0x0D0ED}},

    {"prolog", 0x0E50, BLIT_SPRITE, {0x0E6D0, 0x0E6ED, 0x0E716}},
    {"prolog", 0x0E50, BLIT_IMAGE, {0x0E8EC, 0x0E8FE}},
    {"prolog", 0x0E50, BLIT_SPRITE_SCALED, {0x0F06B, 0x0F08A}},
    {"prolog", 0x0E50, BLIT_FLIP_PAGE, {0x0F0A1, 0x0F0A6}},
    {"prolog", 0x0E50, BLIT_COPY_BACKGROUND, {}},
    {"prolog", 0x0E50, BLIT_IMAGE_SECOND, {0x0F2F5, 0x0F307}},
    {"prolog", 0x0E50, BLIT_IMAGE_TRANSPARENT, {0x0F37B, 0x0F38D}},

    {"sel", 0x0D07, BLIT_SPRITE, {0x0D240, 0x0D25D, 0x0D286}},
    {"sel", 0x0D07, BLIT_IMAGE, {0x0D45C, 0x0D46E}},
    {"sel", 0x0D07, BLIT_FLIP_PAGE, {0x0DC11, 0x0DC16}},
    {"sel", 0x0D07, BLIT_IMAGE_TRANSPARENT, {0x0DEEB, 0x0DEFD}},

    {"stg1", 0x14CE, BLIT_SPRITE, {0x14EB0, 0x14ECD, 0x14EF6}},
    {"stg1", 0x14CE, BLIT_SPRITE_SILHOUETTE, {0x15046, 0x1505D}},
    {"stg1", 0x14CE, BLIT_IMAGE, {0x150CC, 0x150DE}},
    {"stg1", 0x14CE, BLIT_SPRITE_SCALED, {0x1584B, 0x1586A}},
    {"stg1", 0x14CE, BLIT_FLIP_PAGE, {0x15881, 0x15886}},
    {"stg1", 0x14CE, BLIT_COPY_BACKGROUND, {}},
    {"stg1", 0x14CE, BLIT_IMAGE_TRANSPARENT, {0x15B5B, 0x15B6D}},

    {"stg2", 0x15D8, BLIT_SPRITE, {0x15F50, 0x15F6D, 0x15F96}},
    {"stg2", 0x15D8, BLIT_SPRITE_SILHOUETTE, {0x160E6, 0x160FD}},
    {"stg2", 0x15D8, BLIT_IMAGE, {0x1616C, 0x1617E}},
    {"stg2", 0x15D8, BLIT_FLIP_PAGE, {0x16921, 0x16926}},
    {"stg2", 0x15D8, BLIT_COPY_BACKGROUND, {}},
    {"stg2", 0x15D8, BLIT_IMAGE_TRANSPARENT, {0x16BFB, 0x16C0D}},

    {"stg3", 0x1509, BLIT_SPRITE, {0x15260, 0x1527D, 0x152A6}},
    {"stg3", 0x1509, BLIT_SPRITE_SILHOUETTE, {0x153F6, 0x1540D}},
    {"stg3", 0x1509, BLIT_IMAGE, {0x1547C, 0x1548E}},
    {"stg3", 0x1509, BLIT_FLIP_PAGE, {0x15C31, 0x15C36}},
    {"stg3", 0x1509, BLIT_COPY_BACKGROUND, {}},
    {"stg3", 0x1509, BLIT_IMAGE_TRANSPARENT, {0x15F0B, 0x15F1D}},

    {"stg4", 0x14D5, BLIT_SPRITE, {0x14F20, 0x14F3D, 0x14F66}},
    {"stg4", 0x14D5, BLIT_SPRITE_SILHOUETTE, {0x150B6, 0x150CD}},
    {"stg4", 0x14D5, BLIT_IMAGE, {0x1513C, 0x1514E}},
    {"stg4", 0x14D5, BLIT_FLIP_PAGE, {0x158F1, 0x158F6}},
    {"stg4", 0x14D5, BLIT_COPY_BACKGROUND, {}},
    {"stg4", 0x14D5, BLIT_IMAGE_TRANSPARENT, {0x15BCB, 0x15BDD}},

    {"stg5", 0x1308, BLIT_SPRITE, {0x13250, 0x1326D, 0x13296}},
    {"stg5", 0x1308, BLIT_IMAGE, {0x1346C, 0x1347E}},
    {"stg5", 0x1308, BLIT_SPRITE_SCALED, {0x13BEB, 0x13C0A}},
    {"stg5", 0x1308, BLIT_FLIP_PAGE, {0x13C21, 0x13C26}},
    {"stg5", 0x1308, BLIT_IMAGE_TRANSPARENT, {0x13EFB, 0x13F0D}},

    {"epilog", 0x0D06, BLIT_SPRITE, {0x0D230, 0x0D24D, 0x0D276}},
    {"epilog", 0x0D06, BLIT_IMAGE, {0x0D44C, 0x0D45E}},
    {"epilog", 0x0D06, BLIT_SPRITE_SCALED, {0x0DBCB, 0x0DBEA}},
    {"epilog", 0x0D06, BLIT_FLIP_PAGE, {0x0DC01, 0x0DC06}},
    {"epilog", 0x0D06, BLIT_COPY_BACKGROUND, {}},
    {"epilog", 0x0D06, BLIT_IMAGE_TRANSPARENT, {0x0DEDB, 0x0DEED}},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public BlitTest, public ::testing::WithParamInterface<Copy> {};

TEST_P(Copies, RegisteredAndBoundToItsFamilyAndModule) {
    const Copy& k = GetParam();
    const RegRow* row = find_row(k.program, k.seg, k.entry);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(k));
    EXPECT_EQ(row->flags, 0u);

    // The copy draws (or flips, or copies) through the record of its own
    // program's module, whose drawing page is A400h here.
    use_program(k.program, k.seg);
    set_page(kPage1);
    set_tint(0x3C);
    set_frame(2, 2, {0x61, 0x62, 0x63, 0x64});
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    g_vga.retrace = 0;
    poll.at(1, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    g_vga.planes[2][0x8000 + 50 * 80 + 25] = 0x7E;  // pixel (102, 50) of the background

    switch (k.entry) {
        case BLIT_SPRITE:
        case BLIT_SPRITE_SILHOUETTE:
            draw(k.entry, 101, 51);  // centred: top-left pixel at (100, 50)
            break;
        case BLIT_SPRITE_SCALED:
            draw_scaled(100, 50, 2, 2);
            break;
        case BLIT_FLIP_PAGE:
        case BLIT_COPY_BACKGROUND:
            call_entry(k.entry);
            break;
        default:
            draw(k.entry, 100, 50);
            break;
    }

    switch (k.entry) {
        case BLIT_SPRITE_SILHOUETTE:
            EXPECT_EQ(pixel(kPage1, 100, 50), 0x3C);
            break;
        case BLIT_SPRITE:
            EXPECT_EQ(pixel(kPage1, 100, 50), 0x61 & 0x44);
            break;  // tint 3Ch
        case BLIT_FLIP_PAGE:
            EXPECT_EQ(g_vga.crtc[CRTC_START_HI], 0x40);
            EXPECT_EQ(rec().get(F::page_seg), kPage0);
            break;
        case BLIT_COPY_BACKGROUND:
            EXPECT_EQ(pixel(kPage1, 102, 50), 0x7E);
            break;
        case BLIT_IMAGE_SECOND:  // over the plane-0 byte that its left neighbour wrote
            EXPECT_EQ(pixel(kPage1, 101, 51), 0x63 ^ 0x64);
            break;
        default:
            EXPECT_EQ(pixel(kPage1, 101, 51), 0x64);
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

// A program carries exactly the entries that it calls: no row at any other
// entry of the module.
TEST(CopiesPerProgram, NoEntryBeyondTheTable) {
    const uint16_t entries[] = {BLIT_SPRITE,    BLIT_SPRITE_SILHOUETTE, BLIT_IMAGE,        BLIT_SPRITE_SCALED,
                                BLIT_FLIP_PAGE, BLIT_COPY_BACKGROUND,   BLIT_IMAGE_SECOND, BLIT_IMAGE_TRANSPARENT};
    for (const ProgramRows& p : kProgramRows) {
        std::set<std::string> want;
        uint16_t seg = 0;
        for (const Copy& c : kCopies) {
            if (std::string(c.program) != p.program) continue;
            want.insert(name_of(c));
            seg = c.seg;
        }
        std::set<std::string> have;
        for (uint16_t e : entries) {
            if (const RegRow* row = find_row(p.program, seg, e)) have.insert(row->name);
        }
        EXPECT_EQ(have, want) << p.program;
    }
}

}  // namespace
}  // namespace blittest
