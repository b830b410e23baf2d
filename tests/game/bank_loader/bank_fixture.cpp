#include "tests/game/bank_loader/bank_fixture.h"

#include <csetjmp>
#include <cstring>
#include <ostream>

#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "game/blit/draw_page.h"
#include "host/vga.h"
#include "tests/support/devices.h"

namespace banktest {
namespace {

std::jmp_buf g_jump;
Outcome g_outcome = Outcome::kReturned;
int g_status = -1;
std::vector<uint16_t>* g_chain_args = nullptr;
std::vector<Call>* g_calls = nullptr;
uint16_t g_loader_cs = 0, g_rle_off = 0;

void log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!g_calls) return;
    const uint16_t ret = rd16(r->SS, r->SP);
    const uint16_t caller = rd16(r->SS, static_cast<uint16_t>(r->SP + 2));
    // The decoder shares the loader's segment; its calls return above it.
    if (caller != g_loader_cs || ret >= g_rle_off) return;
    Call c{seg, off, ret, {}};
    for (uint16_t i = 0; i < 6; ++i) c.args.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)));
    g_calls->push_back(std::move(c));
}

void exit_to_test(int status) {
    g_status = status;
    g_outcome = Outcome::kExited;
    std::longjmp(g_jump, 1);
}

struct Runtime {
    const char* program;
    const CrtBinding* const* table;
    uint16_t entry;
};
const Runtime kRuntimes[] = {
    {"sel", &crt_sel, 0x0463},   {"stg1", &crt_stg1, 0x02D7}, {"stg2", &crt_stg2, 0x02D3},
    {"stg3", &crt_stg3, 0x02D9}, {"stg4", &crt_stg4, 0x02D3}, {"stg5", &crt_stg5, 0x02CF},
};
const Runtime& runtime_of(const char* program) {
    for (const Runtime& rt : kRuntimes) {
        if (std::strcmp(rt.program, program) == 0) return rt;
    }
    return kRuntimes[0];
}

void put_str(uint16_t seg, uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        wr8(seg, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

std::string le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

}  // namespace

const char* const BankTest::kMusicNames[4] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};

std::ostream& operator<<(std::ostream& os, const Call& c) {
    char text[48];
    std::snprintf(text, sizeof text, "%04X:%04X ret %04X", c.seg, c.off, c.ret);
    return os << text;
}

std::string Image::stored() const {
    if (packed) return rle_encode(pixels);
    return std::string(pixels.begin(), pixels.end());
}

std::string rle_encode(const std::vector<uint8_t>& p) {
    std::string out;
    const size_t n = p.size();
    const auto run_at = [&](size_t i) {
        size_t len = 1;
        while (i + len < n && len < 127 && p[i + len] == p[i]) ++len;
        return len;
    };
    size_t i = 0;
    while (i < n) {
        const size_t run = run_at(i);
        if (run >= 3) {
            out += static_cast<char>(0x80 | run);
            out += static_cast<char>(p[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        while (i < n && i - start < 127 && run_at(i) < 3) ++i;
        out += static_cast<char>(i - start);
        out.append(p.begin() + static_cast<std::ptrdiff_t>(start), p.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

std::string bank_file(const std::vector<Image>& images) {
    std::string file, dir;
    for (const Image& im : images) {
        file += im.stored();
        dir += le16(im.w) + le16(im.h) + le16(im.packed_size());
    }
    return file + dir;
}

std::string smf(unsigned song) {
    const char note = static_cast<char>(0x30 + song);
    std::string track = {0x00, static_cast<char>(0x90), note, 0x64, 0x60, static_cast<char>(0x80), note, 0x00};
    track.append(song % 5, '\x00');  // sizes differ
    track += std::string{0x00, static_cast<char>(0xFF), 0x2F, 0x00};
    std::string s = "MThd";
    s += std::string{0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60};
    s += "MTrk";
    s += std::string{0, 0, 0, static_cast<char>(track.size())};
    return s + track;
}

std::string scrambled(const std::string& bytes, uint8_t key) {
    std::string out = bytes;
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
    return out;
}

std::string music_file(const std::vector<std::string>& records) {
    std::string head, body;
    for (const std::string& rec : records) {
        head += le16(static_cast<uint16_t>(rec.size()));
        body += rec;
    }
    return head + body;
}

std::vector<uint8_t> picture_pixels(int n) {
    std::vector<uint8_t> p(bank::kPictureBytes);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            p[static_cast<size_t>(y * 320 + x)] =
                static_cast<uint8_t>(n == 0 ? x / 8 + (y / 4) * 3 : (x / 5) * 7 + y / 2 + 1);
        }
    }
    return p;
}

Image frame_image(unsigned i, bool packed) {
    Image im;
    im.w = static_cast<uint16_t>(3 + i % 6);
    im.h = static_cast<uint16_t>(2 + i % 5);
    im.packed = packed;
    for (unsigned j = 0; j < unsigned{im.w} * im.h; ++j) im.pixels.push_back(static_cast<uint8_t>(j / 3 + i * 11));
    return im;
}

void BankTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(kHeapFirst, kHeapEnd);
    crt_overlay_set(nullptr, nullptr, 0);
    dos_exit_hook = exit_to_test;
    g_calls = &calls;
    g_chain_args = &chain_args;
    rt_call_log = log_call;
    g_vga.retrace_hook = nullptr;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    qxtest::reset_ports();
}

void BankTest::TearDown() {
    rt_call_log = nullptr;
    g_calls = nullptr;
    g_chain_args = nullptr;
    dos_exit_hook = nullptr;
    crt_overlay_set(nullptr, nullptr, 0);
    crt_close_streams();
    dos_init(game.path().c_str());
}

uint16_t BankTest::table_entries() const {
    return k->form == BankForm::kStage ? static_cast<uint16_t>(k->last_frame + 1) : 15;
}

void BankTest::use(const BankCopy& copy) {
    k = &copy;
    far_reset();
    // prg_chain_next: the argument word, then back to the test (it never returns).
    spies.at(k->chain.seg, k->chain.off, [](CpuRegs* r) {
        g_chain_args->push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4)));
        g_outcome = Outcome::kChained;
        std::longjmp(g_jump, 1);
    });
    const ProgramRows* rows = program_rows(k->program);
    ASSERT_NE(rows, nullptr);
    rows->register_fn();
    const Runtime& rt = runtime_of(k->program);
    ASSERT_EQ(crt_bind(k->program, k->crt.seg, *rt.table), 0);
    g_loader_cs = seg_rel(k->seg);
    g_rle_off = k->rle.off;

    W = seg_rel(k->world);
    DG = seg_rel(k->dgroup);
    r.DS = r.ES = DG;
    for (Field<DataGroup, uint16_t> w : {k->words.table, k->words.bank_file, k->words.scratch, k->words.width_b,
                                         k->words.device, k->words.song_used, k->words.song_table}) {
        if (w.off != 0) poke16(DG, w.off, W);
    }
    poke16(DG, k->words.draw_page.off, seg_rel(k->blit.seg));
    RecordRef<DrawPage>(seg_rel(k->blit.seg)).set(DrawPage::page_seg, kPageBefore);
    for (int d = 0; d < 4; ++d) put_str(DG, k->strings.names[d], kMusicNames[d]);
    put_str(DG, k->strings.first_mode, "rb");
    put_str(DG, k->strings.music_mode, "rb");
    if (k->form == BankForm::kStage) {
        put_str(DG, k->strings.first_name, "BANK.DAT");
        put_str(DG, k->strings.second_mode, "rb");
        put_str(DG, k->strings.second_name, "PATS.PAT");
    } else {
        put_str(DG, k->strings.first_name, "SEL.PAT");
    }

    scratch = heap_alloc_paras(k->scratch_bytes);
    poke16(W, k->at.scratch, 0);
    poke16(W, static_cast<uint16_t>(k->at.scratch + 2), scratch);
    poke16(W, k->at.bank_file, 0x5555);
    poke16(W, static_cast<uint16_t>(k->at.bank_file + 2), 0x5555);

    const uint16_t n = table_entries();
    for (uint16_t i = 0; i < n; ++i) {
        frame_a(i).set(SpriteFrame::next_frame, static_cast<uint8_t>((i * 7 + 3) % n));
        frame_a(i).set(SpriteFrame::pixels, kStalePixels);
    }
    if (k->form == BankForm::kStage) {
        for (uint16_t i = 0; i < bank::kPatternImages; ++i) {
            frame_b(i).set(SpriteFrame::width, 0xEEEE);
            frame_b(i).set(SpriteFrame::next_frame, static_cast<uint8_t>((i * 5 + 1) % 75));
            frame_b(i).set(SpriteFrame::pixels, kStalePixels);
        }
    }
    for (uint16_t i = 0; i < bank::kSongs; ++i) {
        poke16(W, static_cast<uint16_t>(k->at.song_table + 4 * i), static_cast<uint16_t>(0x7700 + i));
        poke16(W, static_cast<uint16_t>(k->at.song_table + 4 * i + 2), 0x6600);
        song_used(i) = 0;
    }
    set_device(2);
}

FarPtr BankTest::song_ptr(uint16_t i) const {
    return FarPtr{peek16(W, static_cast<uint16_t>(k->at.song_table + 4 * i)),
                  peek16(W, static_cast<uint16_t>(k->at.song_table + 4 * i + 2))};
}

uint8_t& BankTest::song_used(uint16_t i) { return ram[lin(W, static_cast<uint16_t>(k->at.song_used + i))]; }

void BankTest::set_device(uint8_t d) { poke8(W, k->at.device, d); }

void BankTest::first_file(const std::vector<Image>& images, const std::string& name) {
    for (uint16_t i = 0; i < images.size(); ++i) {
        frame_a(i).set(SpriteFrame::width, images[i].w);
        frame_a(i).set(SpriteFrame::height, images[i].h);
        frame_a(i).set(SpriteFrame::packed_size, images[i].packed_size());
    }
    game.write(name, bank_file(images));
}

void BankTest::pattern_bank(const std::vector<Image>& images) { game.write("PATS.PAT", bank_file(images)); }

void BankTest::write_music(uint8_t device, const std::string& bytes) { game.write(kMusicNames[device - 1], bytes); }

Outcome BankTest::run(uint16_t skip_music) {
    if (k->form == BankForm::kStage) push16(&r, skip_music);
    calls.clear();
    chain_args.clear();
    g_status = -1;
    g_outcome = Outcome::kReturned;
    ::testing::internal::CaptureStderr();
    if (setjmp(g_jump) == 0) {
        rt_call_far(&r, nullptr, k->seg, runtime_of(k->program).entry, seg_rel(qxtest::kCallerSeg), qxtest::kReturnOff);
        if (k->form == BankForm::kStage) r.SP = static_cast<uint16_t>(r.SP + 2);
    } else {
        rt_shadow_reset();
    }
    err = ::testing::internal::GetCapturedStderr();
    exit_status = g_status;
    return g_outcome;
}

std::vector<Call> BankTest::calls_to(uint16_t seg, uint16_t off) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.seg == seg && c.off == off) out.push_back(c);
    }
    return out;
}

}  // namespace banktest
