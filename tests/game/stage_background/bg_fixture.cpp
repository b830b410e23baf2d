#include "tests/game/stage_background/bg_fixture.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "host/vga.h"

namespace bgtest {

namespace {

constexpr uint16_t kPageOff = (kDrawSeg - 0xA000) * 16;

struct Places {
    const char* name;
    uint16_t world;          // load-relative world paragraph (0: none)
    uint16_t blit;           // blitter module
    uint16_t page_words[2];  // DGROUP words of the screen module that hold the blitter's paragraph
};

const Places kPlaces[] = {
    {"stg1", 0x15B9, blit_seg::stg1, {0x0D02, 0x0D02}}, {"stg2", 0x16C3, blit_seg::stg2, {0x0D48, 0x0D48}},
    {"stg3", 0x15F4, blit_seg::stg3, {0x0D46, 0x0D46}}, {"stg4", 0x15C0, blit_seg::stg4, {0x0DD0, 0x0DD0}},
    {"stg5", 0x13F3, blit_seg::stg5, {0x0C0A, 0x0C0A}}, {"epilog", 0, blit_seg::epilog, {0x1872, 0x1882}},
};

}  // namespace

Quad picture_quad(int pic, int row, int col) {
    const auto r = static_cast<uint8_t>(row);
    const auto c = static_cast<uint8_t>(col | pic << 7);
    return Quad{{r, c, static_cast<uint8_t>(r ^ 0xA5), static_cast<uint8_t>(c ^ 0x3C)}};
}

int16_t sine_entry(int k) {
    return static_cast<int16_t>(std::lround(10000.0 * std::sin(k * std::numbers::pi / 180.0)));
}

void BgTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(0x4000, 0x6000);
    crt_overlay_set(nullptr, nullptr, 0);
    g_vga.retrace_hook = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    qxtest::reset_ports();
    for (int pic = 0; pic < 2; ++pic) {
        for (int row = 0; row < 200; ++row) {
            for (int col = 0; col < 80; ++col) {
                const Quad q = picture_quad(pic, row, col);
                for (int plane = 0; plane < 4; ++plane) {
                    g_vga.planes[plane][0x8000 + pic * 0x4000 + row * 80 + col] = q.b[plane];
                }
            }
        }
    }
    for (auto& plane : g_vga.planes) {
        for (int i = 0; i < 16000; ++i) plane[kPageOff + i] = 0xEE;
    }
    g_vga.gc[GC_MODE] = 0x40;
    g_vga.seq[SEQ_MAP_MASK] = 0x03;
    active_ = this;
    rt_call_log = &log_call;
    port_log_.emplace();
}

void BgTest::TearDown() {
    rt_call_log = nullptr;
    active_ = nullptr;
    port_log_.reset();
    crt_close_streams();
    dos_init(game.path().c_str());
}

void BgTest::log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!active_) return;
    Call c{seg, off, rd16(r->SS, r->SP), {}};
    for (int i = 0; i < 8; ++i) c.args.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)));
    active_->calls.push_back(c);
}

void BgTest::load(const std::string& program) {
    const Places* places = nullptr;
    for (const Places& p : kPlaces) {
        if (program == p.name) places = &p;
    }
    ASSERT_NE(places, nullptr);
    far_reset();
    const ProgramModule& m = qxtest::bind_program(program.c_str());
    dgroup_ = seg_rel(m.dgroup);
    world_ = places->world ? seg_rel(places->world) : kPoison;
    r.DS = r.ES = dgroup_;
    for (uint32_t off = 0; off < 0x10000; off += 2) poke16(dgroup_, static_cast<uint16_t>(off), kPoison);
    for (uint32_t off = 0; off < 0x10000; off += 2) poke16(kPoison, static_cast<uint16_t>(off), 0x2D2D);
    const uint16_t blit = seg_rel(places->blit);
    for (uint16_t w : places->page_words) poke16(dgroup_, w, blit);
    const DrawPageRef rec(places->blit);
    rec.set(DrawPage::page_seg, kDrawSeg);
    calls.clear();
    if (port_log_) port_log_->all.clear();
}

void BgTest::put_sine_table(uint16_t off) {
    for (int k = 0; k <= 90; ++k)
        poke16(dgroup_, static_cast<uint16_t>(off + 2 * k), static_cast<uint16_t>(sine_entry(k)));
}

Quad BgTest::page_quad(int row, int col) {
    Quad q{};
    for (int plane = 0; plane < 4; ++plane) q.b[plane] = g_vga.planes[plane][kPageOff + row * 80 + col];
    return q;
}

namespace {
std::string describe(const Quad& q) {
    char t[64];
    if (q == kBlack) return "colour 0";
    if (q == kUntouched) return "untouched";
    const int pic = q.b[1] >> 7, row = q.b[0], col = q.b[1] & 0x7F;
    if (picture_quad(pic, row, col) == q) {
        std::snprintf(t, sizeof t, "picture %04Xh row %d col %d", pic ? kPic1 : kPic0, row, col);
    } else {
        std::snprintf(t, sizeof t, "%02X %02X %02X %02X", q.b[0], q.b[1], q.b[2], q.b[3]);
    }
    return t;
}
}  // namespace

::testing::AssertionResult BgTest::compare_page(const std::function<Quad(int, int)>& want) const {
    int wrong = 0;
    std::string report;
    for (int row = 0; row < 200; ++row) {
        for (int col = 0; col < 80; ++col) {
            const Quad have = page_quad(row, col);
            const Quad w = want(row, col);
            if (have == w) continue;
            if (++wrong <= 6) {
                char line[48];
                std::snprintf(line, sizeof line, "\n  row %d col %d: ", row, col);
                report += line + describe(have) + ", want " + describe(w);
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " page bytes differ:" << report;
}

::testing::AssertionResult BgTest::pictures_intact() const {
    for (int pic = 0; pic < 2; ++pic) {
        for (int row = 0; row < 200; ++row) {
            for (int col = 0; col < 80; ++col) {
                const Quad q = picture_quad(pic, row, col);
                for (int plane = 0; plane < 4; ++plane) {
                    if (g_vga.planes[plane][0x8000 + pic * 0x4000 + row * 80 + col] != q.b[plane]) {
                        return ::testing::AssertionFailure() << "picture " << pic << " row " << row << " col " << col
                                                             << " plane " << plane << " changed";
                    }
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<Call> BgTest::calls_to(uint16_t seg, uint16_t off) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.seg == seg && c.off == off) out.push_back(c);
    }
    return out;
}

}  // namespace bgtest
