#include "tests/game/blit/blit_fixture.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "core/programs.h"
#include "host/ports.h"
#include "host/vga.h"

namespace blittest {

Planes Planes::now() {
    Planes p;
    for (int i = 0; i < 4; ++i) {
        std::copy(g_vga.planes[i], g_vga.planes[i] + 0x10000, p.bytes_.begin() + i * 0x10000);
    }
    return p;
}

void Planes::store() const {
    for (int i = 0; i < 4; ++i) {
        std::copy(bytes_.begin() + i * 0x10000, bytes_.begin() + (i + 1) * 0x10000, g_vga.planes[i]);
    }
}

::testing::AssertionResult planes_are(const Planes& want) {
    Planes have = Planes::now();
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

uint8_t pixel(uint16_t area, int x, int y) { return qxtest::page_pixel(Planes::page_of(area), x, y); }

void BlitTest::SetUp() {
    MachineTest::SetUp();
    g_vga.retrace_hook = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    qxtest::reset_ports();
    port_log_.emplace();
    use_program(program.c_str(), module_seg);
}

void BlitTest::TearDown() { port_log_.reset(); }

void BlitTest::use_program(const char* name, uint16_t seg) {
    program = name;
    module_seg = seg;
    far_reset();
    const ProgramRows* rows = program_rows(name);
    ASSERT_NE(rows, nullptr) << name;
    rows->register_fn();
    set_page(kPage0);
    set_clip(0, 320, 0, 200);
    set_tint(0);
}

void BlitTest::set_clip(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    rec().set(DrawPage::clip_left, static_cast<uint16_t>(left));
    rec().set(DrawPage::clip_right, static_cast<uint16_t>(right));
    rec().set(DrawPage::clip_top, static_cast<uint16_t>(top));
    rec().set(DrawPage::clip_bottom, static_cast<uint16_t>(bottom));
}

void BlitTest::set_frame(uint16_t w, uint16_t h, const std::vector<uint8_t>& pixels) {
    frame_w = w;
    frame_h = h;
    frame_pixels = pixels;
    poke16(qxtest::kDataSeg, kFrameOff + 0, w);
    poke16(qxtest::kDataSeg, kFrameOff + 2, h);
    poke16(qxtest::kDataSeg, kFrameOff + 4, 0);    // packed size: not read
    poke8(qxtest::kDataSeg, kFrameOff + 6, 0xEE);  // next frame: not read
    poke16(qxtest::kDataSeg, kFrameOff + 7, 0x0000);
    poke16(qxtest::kDataSeg, kFrameOff + 9, kPixelSeg);
    poke_bytes(kPixelSeg, 0, pixels);
}

std::vector<uint8_t> BlitTest::pattern(uint16_t w, uint16_t h) {
    std::vector<uint8_t> px(size_t{w} * h);
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = i % 7 == 3 ? 0 : static_cast<uint8_t>(1 + (i * 37) % 254);
    }
    return px;
}

void BlitTest::draw(uint16_t entry, uint16_t x, uint16_t y) {
    push_args({x, y, kFrameOff, qxtest::kDataSeg});
    call(module_seg, entry);
}

void BlitTest::draw_scaled(uint16_t x, uint16_t y, uint16_t ow, uint16_t oh) {
    push_args({x, y, ow, oh, kFrameOff, qxtest::kDataSeg});
    call(module_seg, BLIT_SPRITE_SCALED);
}

void BlitTest::call_entry(uint16_t entry) { call(module_seg, entry); }

std::vector<uint8_t> BlitTest::writes_to(uint16_t port) const {
    std::vector<uint8_t> out;
    for (const PortEvent& e : ports()) {
        if (e.is_out && e.port == port) out.push_back(e.value);
    }
    return out;
}

}  // namespace blittest
