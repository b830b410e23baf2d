#include "tests/game/gfx/gfx_fixture.h"

#include <algorithm>
#include <cstdio>

#include "core/programs.h"
#include "host/ports.h"
#include "host/vga.h"

namespace gfxtest {

namespace {

const Program kPrograms[] = {
    {"menu", 0x028B, 0x0C26, 0x0C4E, 0x0C4E},   {"prolog", 0x045E, 0x0E50, 0x13D0, 0x13E0},
    {"sel", 0x0000, 0x0D07, 0x0A12, 0x0A12},    {"stg1", 0x0383, 0x14CE, 0x0D02, 0x0D02},
    {"stg2", 0x03BF, 0x15D8, 0x0D48, 0x0D48},   {"stg3", 0x03AC, 0x1509, 0x0D46, 0x0D46},
    {"stg4", 0x037D, 0x14D5, 0x0DD0, 0x0DD0},   {"stg5", 0x0360, 0x1308, 0x0C0A, 0x0C0A},
    {"epilog", 0x0359, 0x0D06, 0x1872, 0x1882},
};

}  // namespace

const Program& program_named(const std::string& name) {
    for (const Program& p : kPrograms) {
        if (name == p.name) return p;
    }
    ADD_FAILURE() << "no program " << name;
    return kPrograms[0];
}

Planes Planes::now() {
    Planes p;
    for (int i = 0; i < 4; ++i) std::copy(g_vga.planes[i], g_vga.planes[i] + 0x10000, p.bytes_.begin() + i * 0x10000);
    return p;
}

void Planes::store() const {
    for (int i = 0; i < 4; ++i) {
        std::copy(bytes_.begin() + i * 0x10000, bytes_.begin() + (i + 1) * 0x10000, g_vga.planes[i]);
    }
}

::testing::AssertionResult planes_are(const Planes& want) {
    const Planes have = Planes::now();
    int wrong = 0;
    std::string report;
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t off = 0; off < 0x10000; ++off) {
            const uint8_t h = have.at(plane, static_cast<uint16_t>(off));
            const uint8_t w = want.at(plane, static_cast<uint16_t>(off));
            if (h == w) continue;
            if (++wrong <= 8) {
                char line[64];
                std::snprintf(line, sizeof line, "\n  plane %d offset %04Xh: %02Xh, want %02Xh", plane, off, h, w);
                report += line;
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " bytes differ:" << report;
}

void fill_planes_with_pattern() {
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t off = 0; off < 0x10000; ++off) {
            g_vga.planes[plane][off] = static_cast<uint8_t>(1 + (off * 7 + plane * 61 + (off >> 8)) % 255);
        }
    }
}

void GfxTest::SetUp() {
    MachineTest::SetUp();
    g_vga.retrace_hook = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    qxtest::reset_ports();
    port_log_.emplace();
    use_program("stg1");
}

void GfxTest::TearDown() { port_log_.reset(); }

void GfxTest::use_program(const std::string& name) {
    prog = &program_named(name);
    far_reset();
    const ProgramRows* rows = program_rows(prog->name);
    ASSERT_NE(rows, nullptr) << name;
    rows->register_fn();
    poke16(qxtest::kDataSeg, prog->page_word, module_abs());
    poke16(qxtest::kDataSeg, prog->copy_word, module_abs());
    set_page(kPage0);
    rec().set(DrawPage::clip_left, 0);
    rec().set(DrawPage::clip_right, 320);
    set_clip_rows(0, 200);
}

std::vector<uint8_t> GfxTest::writes_to(uint16_t port) const {
    std::vector<uint8_t> out;
    for (const qxtest::PortAccess& e : ports()) {
        if (e.is_out && e.port == port) out.push_back(e.value);
    }
    return out;
}

}  // namespace gfxtest
