#include "tests/game/text/text_fixture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/far_table.h"
#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "run/runner.h"

namespace texttest {

// The text module of every program, from its build's listing.
const std::vector<Layout> kLayouts = {
    {"menu",
     0x0593,
     0x05C6,
     0x0545,
     0x073F,
     0x1B82,
     0x24B4,
     0x238C,
     0x0C26,
     {0x05E8, 0x08EA, 0x0905, 0x0A3C, 0x0A81},
     0x0D11,
     0x23C2,
     {0x107C, 0x0A3E, 0x0014},
     {0x00C4, 0x00E4, 0x0104},
     {0x0C64, 0x103A},
     {0x0C68, 0x1042},
     {0x0C6A, 0x1046},
     {{0x0CB8, 0x0CBC, 0x0F7E}, {0x0CB6, 0x0CBE, 0x0F85}, {0x0CBA, 0x0CC2, 0x0F87}},
     {0x0CC0, 0x23C2},
     0x056A,
     0x05B7,
     {0x0C64, 0x1036}},
    {"prolog",
     0x05A3,
     0x06BC,
     0x063B,
     0x09B0,
     0x1A64,
     0x2022,
     0x1EFA,
     0x0E50,
     {0x06DE, 0x09E0, 0x09FB, 0x0B40, 0x0BC4},
     0x0F3B,
     0x26BE,
     {0x1376, 0x0A7E, 0x0054},
     {0x0906, 0x0926, 0x0946},
     {0x143A, 0x1330},
     {0x13F0, 0x1338},
     {0x13F2, 0x133C},
     {{0x143E, 0x1442, 0x0FBE}, {0x143C, 0x1444, 0x0FC5}, {0x1440, 0x1448, 0x0FC6}},
     {0x1446, 0x26BE},
     0x0660,
     0x06AD,
     {0x143A, 0x132C}},
    {"sel",
     0x0382,
     0x0A6A,
     0x09E9,
     0x0919,
     0x1D0E,
     0x22A6,
     0x217E,
     0x0D07,
     {0x0A8C, 0x0D8E, 0x0DA9, 0x0EE0, 0x0F25},
     0x0DF2,
     0x2436,
     {0x10F0, 0x0A88, 0x000A},
     {0x00F4, 0x0114, 0x0134},
     {0x0BBC, 0x10A4},
     {0x0B00, 0x10B0},
     {0x0B02, 0x10B4},
     {{0x0BC0, 0x0BC4, 0x0FC8}, {0x0BBE, 0x0BC6, 0x0FCF}, {0x0BC2, 0x0BCA, 0x0FD0}},
     {0x0BC8, 0x2436},
     0x0A0E,
     0x0A5B,
     {0x0BBC, 0x10A0}},
    {"epilog",
     0x06A8,
     0x05DB,
     0x0556,
     0x085B,
     0x1B86,
     0x211E,
     0x1FF6,
     0x0D06,
     {0x0601, 0x090B, 0x0926, 0x0A59, 0x0AA1},
     0x0DF1,
     0x243C,
     {0x10F4, 0x0A48, 0x001E},
     {0x0D5E, 0x0D7E, 0x0D9E},
     {0x188C, 0x10A6},
     {0x1890, 0x10AE},
     {0x1892, 0x10B2},
     {{0x18E8, 0x18EC, 0x0F88}, {0x18E6, 0x18EE, 0x0F8F}, {0x18EA, 0x18F2, 0x0F90}},
     {0x18F0, 0x243C},
     0x057C,
     0x05CF,
     {0x188C, 0x10A2}},
    {"stg1",
     0x0B78,
     0x0ABC,
     0x0A3B,
     0x10B1,
     0x1BFC,
     0x2554,
     0x242C,
     0x14CE,
     {0x0ADE, 0x0DE0, 0x0DFB, 0x0F32, 0x0F77},
     0x15B9,
     0x3C0E,
     {0x2904, 0x0EB2, 0x0434},
     {0x013E, 0x015E, 0x017E},
     {0x0E4A, 0x2684},
     {0x0E4E, 0x2690},
     {0x0E50, 0x284A},
     {{0x0EC8, 0x0ECC, 0x23F2}, {0x0EC6, 0x0ECE, 0x2409}, {0x0ECA, 0x0ED2, 0x240A}},
     {0x0ED0, 0x3C0E},
     0x0A60,
     0x0AAD,
     {0x0E4A, 0x2680}},
    {"stg2",
     0x0C5B,
     0x0AB8,
     0x0A37,
     0x11AA,
     0x1D0A,
     0x2662,
     0x253A,
     0x15D8,
     {0x0ADA, 0x0DDC, 0x0DF7, 0x0F2E, 0x0F73},
     0x16C3,
     0x3CAA,
     {0x29A0, 0x0EEA, 0x046C},
     {0x0150, 0x0170, 0x0190},
     {0x0EA0, 0x270A},
     {0x0EA4, 0x2716},
     {0x0EA6, 0x28E6},
     {{0x0F1E, 0x0F22, 0x242A}, {0x0F1C, 0x0F24, 0x2441}, {0x0F20, 0x0F28, 0x2442}},
     {0x0F26, 0x3CAA},
     0x0A5C,
     0x0AA9,
     {0x0EA0, 0x2706}},
    {"stg3",
     0x0BB3,
     0x0ABE,
     0x0A3D,
     0x10EC,
     0x1BFC,
     0x2554,
     0x242C,
     0x1509,
     {0x0AE0, 0x0DE2, 0x0DFD, 0x0F34, 0x0F79},
     0x15F4,
     0x3C3C,
     {0x2932, 0x0EEA, 0x046C},
     {0x0150, 0x0170, 0x0190},
     {0x0E88, 0x269C},
     {0x0E8C, 0x26A8},
     {0x0E8E, 0x2878},
     {{0x0F06, 0x0F0A, 0x242A}, {0x0F04, 0x0F0C, 0x2441}, {0x0F08, 0x0F10, 0x2442}},
     {0x0F0E, 0x3C3C},
     0x0A62,
     0x0AAF,
     {0x0E88, 0x2698}},
    {"stg4",
     0x0B7B,
     0x0AB8,
     0x0A37,
     0x10B8,
     0x1BFC,
     0x2554,
     0x242C,
     0x14D5,
     {0x0ADA, 0x0DDC, 0x0DF7, 0x0F2E, 0x0F73},
     0x15C0,
     0x3BB8,
     {0x28AE, 0x0EEA, 0x046C},
     {0x013E, 0x015E, 0x017E},
     {0x0F0C, 0x2618},
     {0x0F10, 0x2624},
     {0x0F12, 0x27F4},
     {{0x0F8A, 0x0F8E, 0x242A}, {0x0F88, 0x0F90, 0x2441}, {0x0F8C, 0x0F94, 0x2442}},
     {0x0F92, 0x3BB8},
     0x0A5C,
     0x0AA9,
     {0x0F0C, 0x2614}},
    {"stg5",
     0x0A7D,
     0x0AB4,
     0x0A33,
     0x0F24,
     0x1BFC,
     0x21BA,
     0x2092,
     0x1308,
     {0x0AD6, 0x0DD8, 0x0DF3, 0x0F2A, 0x0F6F},
     0x13F3,
     0x2B62,
     {0x1858, 0x0EC2, 0x0444},
     {0x0130, 0x0150, 0x0170},
     {0x0D42, 0x15D8},
     {0x0D46, 0x15E4},
     {0x0D48, 0x179E},
     {{0x0DC0, 0x0DC4, 0x1402}, {0x0DBE, 0x0DC6, 0x1419}, {0x0DC2, 0x0DCA, 0x141A}},
     {0x0DC8, 0x2B62},
     0x0A58,
     0x0AA5,
     {0x0D42, 0x15D4}},
};

const Layout& layout_of(const std::string& program) {
    for (const Layout& l : kLayouts) {
        if (program == l.program) return l;
    }
    throw std::runtime_error("no layout for " + program);
}

namespace {

constexpr int kSets[3] = {8, 2, 3};
constexpr int kGlyphs[3] = {19, 21, 27};
constexpr int kSetBytes[3] = {608, 672, 864};
constexpr int kFirstRow[3] = {0, 5, 10}, kRows[3] = {5, 5, 6};

std::vector<Call>* g_log = nullptr;

void log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!g_log) return;
    Call c{seg, off, rd16(r->SS, r->SP), rd16(r->SS, static_cast<uint16_t>(r->SP + 2)), {}};
    for (uint16_t i = 0; i < 6; ++i) c.args[i] = rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i));
    g_log->push_back(c);
}

}  // namespace

std::vector<uint8_t> jamo_glyph(Jamo cls, int set, int glyph) {
    std::vector<uint8_t> g(32, 0);
    const int first = 2 * kFirstRow[cls];
    g[first] = static_cast<uint8_t>(0x10 * (cls + 1) + set + 1);
    g[first + 1] = static_cast<uint8_t>(glyph + 1);
    for (int i = 2; i < 2 * kRows[cls]; ++i) {
        g[first + i] = static_cast<uint8_t>((set * 37 + glyph * 11 + i * 5 + cls) | 0x01);
    }
    return g;
}

// The valid codes of a class in order, each to a glyph of its own by a
// scrambled rank; the other codes to glyphs as well.
uint8_t code_table(Jamo cls, int code) {
    static constexpr int kMul[3] = {7, 8, 10};
    int rank = -1, n = 0;
    for (int c = 0; c < 32; ++c) {
        const bool valid = cls == kInitial  ? c >= 2 && c <= 20
                           : cls == kMedial ? (c >= 3 && c <= 29 && c % 8 != 0 && c % 8 != 1)
                                            : c >= 2 && c <= 29 && c != 18;
        if (c == code && valid) rank = n;
        n += valid;
    }
    if (rank < 0) return static_cast<uint8_t>(code % kGlyphs[cls]);
    return static_cast<uint8_t>((rank * kMul[cls] + 5) % kGlyphs[cls]);
}

Pick pick_of(const std::vector<uint8_t>& cell, Jamo cls) {
    const int first = 2 * kFirstRow[cls];
    const int tag = cell[first], glyph = cell[first + 1];
    if (tag == 0 && glyph == 0) return {};
    return Pick{tag - 0x10 * (cls + 1) - 1, glyph - 1};
}

std::vector<uint8_t> cell_of(Pick initial, Pick medial, Pick final) {
    std::vector<uint8_t> cell(32, 0);
    const Pick picks[3] = {initial, medial, final};
    for (int c = 0; c < 3; ++c) {
        if (picks[c].set < 0) continue;
        const std::vector<uint8_t> g = jamo_glyph(static_cast<Jamo>(c), picks[c].set, picks[c].glyph);
        for (int i = 0; i < 32; ++i) cell[i] |= g[i];
    }
    return cell;
}

void place_resources(const Layout& lay, uint16_t ds, uint16_t fd) {
    // The DGROUP words. The two font pointers share theirs.
    wr16(ds, lay.font16[0], var_seg(kFontVars));
    wr16(ds, lay.font8[0], var_seg(kFontVars));
    wr16(ds, lay.code_word[0], var_seg(kCodeWordVar));
    wr16(ds, lay.code_byte[0], var_seg(kCodeByteVar));
    for (int cls = 0; cls < 3; ++cls) {
        wr16(ds, lay.set_bytes[cls][0], var_seg(kInitialSetVar + static_cast<int>(cls)));
        wr16(ds, lay.set_bytes[cls][1], var_seg(kInitialSetVar + static_cast<int>(cls)));
    }
    wr16(ds, lay.merge_cell[0], fd);

    const auto put_ptr = [](int group, uint16_t at, uint16_t off, uint16_t seg) {
        wr16(var_seg(group), at, off);
        wr16(var_seg(group), static_cast<uint16_t>(at + 2), seg);
    };
    put_ptr(kFontVars, lay.font16[1], kFontOff, kFont16Seg);
    put_ptr(kFontVars, lay.font8[1], kFontOff, kFont8Seg);
    put_ptr(kCodeWordVar, lay.code_word[1], kCodeOff, kCodeSeg);
    put_ptr(kCodeByteVar, lay.code_byte[1], kCodeOff, kCodeSeg);

    // Fonts whose glyph of c encodes c.
    for (int c = 0x20; c < 0x7F; ++c) {
        for (int row = 0; row < 16; ++row) {
            wr8(kFont16Seg, static_cast<uint16_t>(kFontOff + (c - 0x20) * 16 + row),
                static_cast<uint8_t>(row % 2 ? c : row));
        }
        for (int row = 0; row < 8; ++row) {
            wr8(kFont8Seg, static_cast<uint16_t>(kFontOff + (c - 0x20) * 8 + row),
                static_cast<uint8_t>(row % 2 ? c : row));
        }
    }
    for (int cls = 0; cls < 3; ++cls) {
        for (int code = 0; code < 32; ++code) {
            wr8(ds, static_cast<uint16_t>(lay.tables[cls] + code), code_table(static_cast<Jamo>(cls), code));
        }
        for (int s = 0; s < kSets[cls]; ++s) {
            for (int g = 0; g < kGlyphs[cls]; ++g) {
                const std::vector<uint8_t> glyph = jamo_glyph(static_cast<Jamo>(cls), s, g);
                const auto at = static_cast<uint16_t>(lay.jamo[cls] + s * kSetBytes[cls] + g * 32);
                for (uint16_t i = 0; i < 32; ++i) wr8(fd, static_cast<uint16_t>(at + i), glyph[i]);
            }
        }
    }
}

void TextTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(0x8000, 0x9000);
    g_log = &calls;
    rt_call_log = log_call;
    use_program("stg4");
}

void TextTest::TearDown() {
    rt_call_log = nullptr;
    g_log = nullptr;
    crt_close_streams();
    dos_init(game.path().c_str());
}

uint16_t TextTest::dgroup() const { return static_cast<uint16_t>(g_load_seg + qx_module_find(lay->program)->dgroup); }
uint16_t TextTest::far_data() const { return static_cast<uint16_t>(g_load_seg + lay->far_data); }

void TextTest::use_program(const std::string& program, bool real_blits) {
    lay = &layout_of(program);
    far_reset();
    spies.reset();
    spies.emplace();
    const ProgramRows* rows = program_rows(lay->program);
    ASSERT_NE(rows, nullptr);
    rows->register_fn();
    const ProgramModule* m = qx_module_find(lay->program);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(crt_bind(lay->program, m->crt_seg, m->crt), 0);

    // The blits change the registers that they may.
    const auto clobber = [](CpuRegs* c) { c->AX = c->BX = c->CX = c->DX = 0xDEAD; };
    const uint16_t blits[] = {0x0765, 0x083E, 0x0A01, 0x0944, 0x099E};
    for (uint16_t off : blits) {
        if (real_blits && (off == 0x0765 || off == 0x083E)) continue;
        spies->at(lay->gfx_seg, off, clobber);
    }

    r.DS = r.SS = r.ES = dgroup();
    r.SP = qxtest::kStackTop;
    place_resources(*lay, dgroup(), far_data());
}

::testing::AssertionResult calls_are(const std::vector<Call>& have, const std::vector<Want>& want, uint16_t caller) {
    const auto show = [](uint16_t seg, uint16_t off, uint16_t ret, const uint16_t* args, size_t n) {
        char text[96];
        int at = std::snprintf(text, sizeof text, "%04X:%04X ret %04X (", seg, off, ret);
        for (size_t i = 0; i < n && at < 80; ++i) {
            at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), i ? " %04X" : "%04X", args[i]);
        }
        return std::string(text) + ")";
    };
    std::string report;
    bool ok = have.size() == want.size();
    for (size_t i = 0; i < std::max(have.size(), want.size()); ++i) {
        std::string h = "-", w = "-";
        bool same = i < have.size() && i < want.size();
        if (i < want.size()) w = show(want[i].seg, want[i].off, want[i].ret, want[i].args.data(), want[i].args.size());
        if (i < have.size()) {
            const size_t n = i < want.size() ? want[i].args.size() : 5;
            h = show(have[i].seg, have[i].off, have[i].ret, have[i].args, n);
            if (have[i].caller != caller) h += " from " + std::to_string(have[i].caller), same = false;
        }
        if (same) {
            same = have[i].seg == want[i].seg && have[i].off == want[i].off && have[i].ret == want[i].ret;
            for (size_t a = 0; a < want[i].args.size(); ++a) same = same && have[i].args[a] == want[i].args[a];
        }
        ok = ok && same;
        report += "\n  " + std::string(same ? "  " : "! ") + h + (same ? "" : "   want " + w);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "calls:" << report;
}

uint16_t TextTest::caller() const { return static_cast<uint16_t>(g_load_seg + lay->seg); }

Want TextTest::fstrlen(uint16_t ret) const { return Want{lay->crt_seg, lay->fstrlen, ret, {kStringOff, dgroup()}}; }
Want TextTest::memmove(uint16_t src_off) const {
    return Want{lay->crt_seg, lay->fmemmove, lay->ret[1], {lay->cell, far_data(), src_off, far_data(), 32}};
}
Want TextTest::memset() const { return Want{lay->crt_seg, lay->fmemset, lay->ret[2], {lay->cell, far_data(), 0, 32}}; }
Want TextTest::glyph16(uint16_t x, uint16_t colour) const {
    return Want{lay->gfx_seg, 0x0765, lay->ret[3], {x, kY, colour, lay->cell, far_data()}};
}
Want TextTest::glyph8x16(uint16_t x, uint8_t c, uint16_t colour) const {
    return Want{lay->gfx_seg, 0x083E, lay->ret[4], {x, kY, colour, font16_glyph(c), kFont16Seg}};
}
uint16_t TextTest::initial_source(int set, int code) const {
    return static_cast<uint16_t>(lay->jamo[kInitial] + set * 608 + code_table(kInitial, code) * 32);
}

void TextTest::preset_sets(uint8_t initial, uint8_t medial, uint8_t final) {
    poke8(var_seg(kInitialSetVar), lay->set_bytes[0][2], initial);
    poke8(var_seg(kMedialSetVar), lay->set_bytes[1][2], medial);
    poke8(var_seg(kFinalSetVar), lay->set_bytes[2][2], final);
}

uint8_t TextTest::set_byte(Jamo cls) const {
    return peek8(var_seg(kInitialSetVar + static_cast<int>(cls)), lay->set_bytes[cls][2]);
}

std::vector<uint8_t> TextTest::cell() const { return peek_bytes(far_data(), lay->cell, 32); }

namespace {

void put_string(uint16_t seg, uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        wr8(seg, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

}  // namespace

void TextTest::draw_string(const std::string& s, uint16_t x, uint16_t colour) {
    put_string(dgroup(), kStringOff, s);
    const uint16_t x_at = static_cast<uint16_t>(r.SP - 10);
    push_args({x, kY, colour, kStringOff, dgroup()});
    calls.clear();
    call(lay->seg, lay->string_entry);
    if (!calls.empty()) calls.erase(calls.begin());  // the call itself, where the calls are logged
    x_after = peek16(r.SS, x_at);
}

void TextTest::draw_string_intro(const std::string& s, uint16_t x, uint16_t page, uint16_t colour) {
    put_string(dgroup(), kStringOff, s);
    const uint16_t x_at = static_cast<uint16_t>(r.SP - 12);
    push_args({x, kY, colour, kStringOff, dgroup(), page});
    calls.clear();
    call(lay->seg, lay->string_entry);
    if (!calls.empty()) calls.erase(calls.begin());  // the call itself, where the calls are logged
    x_after = peek16(r.SS, x_at);
}

void TextTest::draw_ascii(const std::string& s, uint16_t x, uint16_t colour) {
    put_string(dgroup(), kStringOff, s);
    push_args({x, kY, colour, kStringOff, dgroup()});
    calls.clear();
    call(lay->seg, lay->ascii_entry);
    if (!calls.empty()) calls.erase(calls.begin());  // the call itself, where the calls are logged
}

}  // namespace texttest
