// A string drawn through the real glyph blits of the stage 4 program into
// the emulated adapter, against the pixels the cells should give. The blits
// belong to the VGA primitives; until their rows are in the program's list
// this test has nothing to run against.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/programs.h"
#include "game/blit/draw_page.h"
#include "host/vga.h"
#include "tests/game/text/text_fixture.h"

namespace texttest {
namespace {

bool has_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return true;
    }
    return false;
}

class RealBlits : public TextTest {};

TEST_F(RealBlits, AStringOnThePage) {
    if (!has_row("stg4", 0x14D5, 0x0765) || !has_row("stg4", 0x14D5, 0x083E)) {
        GTEST_SKIP() << "the glyph blits are not in the stage 4 program's list";
    }
    use_program("stg4", true);
    g_vga.retrace_hook = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    const DrawPageRef page(lay->gfx_seg);
    page.set(DrawPage::page_seg, 0xA000);
    page.set(DrawPage::clip_top, 0);
    page.set(DrawPage::clip_bottom, 200);
    for (auto& plane : g_vga.planes) std::fill(plane, plane + 0x10000, 0x33);

    draw_string(
        "\x89\xB7"
        "A",
        6, 0x000F);

    std::vector<std::vector<uint8_t>> want(4, std::vector<uint8_t>(0x10000, 0x33));
    const auto put = [&](int x, int y) { want[x & 3][static_cast<uint16_t>(y * 80 + (x >> 2))] = 0x0F; };
    const std::vector<uint8_t> c = cell();
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            if (c[row * 2 + col / 8] & (0x80 >> (col % 8))) put(6 + col, kY + row);
        }
        const uint8_t a = peek8(kFont16Seg, static_cast<uint16_t>(font16_glyph('A') + row));
        for (int col = 0; col < 8; ++col) {
            if (a & (0x80 >> col)) put(22 + col, kY + row);
        }
    }
    for (int p = 0; p < 4; ++p) {
        EXPECT_TRUE(std::equal(want[p].begin(), want[p].end(), g_vga.planes[p])) << "plane " << p;
    }
}

}  // namespace
}  // namespace texttest
