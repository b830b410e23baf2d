// The resource start-up of the nine programs: what lands where, the calls
// and their return offsets, the poll sites, and the cases of missing, short
// and long files and of failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "game/resources/records.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"

namespace restest {
namespace {

using qxtest::PrintTo;

using qxtest::kLoadSeg;

struct Var {
    uint16_t word, off;
};

struct InitCase {
    const char* program;
    uint16_t seg, entry, dgroup, far_seg;
    // C runtime offsets
    uint16_t fmalloc, fopen, fread, fclose, allocmem, fseek, puts, exit;
    Var font8, font16, palette, code_read, code_write, bank_file, res_scratch, scratch_read, scratch_copy;
    uint16_t font_mode, font_name, second_mode, second_name, message;
    uint16_t initial, medial, final;
    uint16_t n, table, paras;
    // fmalloc x4, fopen, fread 8x8, 8x16, initial, medial, final, fclose,
    // _dos_allocmem, fopen, fseek, fread directory, fclose
    std::vector<uint16_t> rets;
    std::vector<uint32_t> sites;                      // initial, medial, final, directory
    std::vector<std::pair<uint16_t, uint16_t>> tail;  // (function, return) after the common calls
    std::vector<uint32_t> tail_sites;
};

// The stage form: stg2's return offsets and sites moved by the stage's shift.
std::vector<uint16_t> stage_rets(int shift) {
    std::vector<uint16_t> v = {0x0018, 0x0031, 0x004A, 0x0063, 0x00A2, 0x00DB, 0x0107, 0x013D,
                               0x0180, 0x01C3, 0x01E7, 0x01FA, 0x0228, 0x0257, 0x028D, 0x02B0};
    for (uint16_t& x : v) x = static_cast<uint16_t>(x + shift);
    return v;
}
std::vector<uint32_t> stage_sites(uint16_t seg, int shift) {
    std::vector<uint32_t> v;
    for (uint16_t off : {0x014A, 0x018D, 0x01CE, 0x029A}) v.push_back((seg << 4) + off + shift);
    return v;
}

const InitCase kCases[] = {
    {"menu",
     0x0593,
     0x0008,
     0x0F76,
     0x0D11,
     0x1832,
     0x079E,
     0x07BA,
     0x06A4,
     0x3032,
     0x1D30,
     0x092C,
     0x01DD,
     {0x0C64, 0x1036},
     {0x0C64, 0x103A},
     {0x0C66, 0x0F80},
     {0x0C68, 0x1042},
     {0x0C6A, 0x1046},
     {0x0C78, 0x0004},
     {0x0C7A, 0x0000},
     {0x0C7A, 0x0000},
     {0x0CA2, 0x000E},
     0x0C6C,
     0x0C6F,
     0x0C7C,
     0x0C7F,
     0x0C87,
     0x107C,
     0x0A3E,
     0x0014,
     12,
     0x0F98,
     0x0FA0,
     {0x001A, 0x0033, 0x004C, 0x0065, 0x00A4, 0x00DD, 0x0109, 0x013F, 0x0182, 0x01C5, 0x01E9, 0x01FC, 0x022A, 0x028F,
      0x02C5, 0x0008},
     {0x5A7C, 0x5ABF, 0x5B00, 0x5C02},
     {},
     {}},
    {"prolog",
     0x05A3,
     0x000A,
     0x11B0,
     0x0F3B,
     0x1722,
     0x079C,
     0x07B8,
     0x06A2,
     0x2BAE,
     0x1BB4,
     0,
     0,
     {0x13EC, 0x132C},
     {0x13EC, 0x1330},
     {0x13EE, 0x0FC0},
     {0x13F0, 0x1338},
     {0x13F2, 0x133C},
     {0x1400, 0x0004},
     {0x1402, 0x0000},
     {0x1424, 0x0000},
     {0x1426, 0x000E},
     0x13F4,
     0x13F7,
     0x1404,
     0x1407,
     0,
     0x1376,
     0x0A7E,
     0x0054,
     75,
     0x0FD8,
     0x0FA0,
     {0x001C, 0x0035, 0x004E, 0x0067, 0x00A6, 0x00DF, 0x010B, 0x0141, 0x0184, 0x01C7, 0x01EB, 0x01FE, 0x022C, 0x025B,
      0x0291, 0x02B4},
     {0x5B7E, 0x5BC1, 0x5C02, 0x5CCE},
     {},
     {}},
    {"sel",
     0x0382,
     0x0004,
     0x1044,
     0x0DF2,
     0x19CC,
     0x07A0,
     0x07BC,
     0x06A6,
     0x2DEA,
     0x1E38,
     0x0AC6,
     0x01DF,
     {0x0AFC, 0x10A0},
     {0x0AFC, 0x10A4},
     {0x0AFE, 0x0FCA},
     {0x0B00, 0x10B0},
     {0x0B02, 0x10B4},
     {0x0B10, 0x0006},
     {0x0B12, 0x0002},
     {0x0B76, 0x0002},
     {0x0B78, 0x000E},
     0x0B04,
     0x0B07,
     0x0B14,
     0x0B17,
     0x0B1F,
     0x10F0,
     0x0A88,
     0x000A,
     15,
     0x0FE2,
     0x0FA0,
     {0x0016, 0x002F, 0x0048, 0x0061, 0x00A0, 0x00D9, 0x0105, 0x013B, 0x017E, 0x01C1, 0x01E5, 0x01F8, 0x0226, 0x028B,
      0x02C1, 0x02E4},
     {0x3968, 0x39AB, 0x39EC, 0x3AEE},
     // no score file: five default names, the open, five default scores
     {{0x1CD8, 0x02FC},
      {0x1CD8, 0x0314},
      {0x1CD8, 0x032C},
      {0x1CD8, 0x0344},
      {0x1CD8, 0x035C},
      {0x07A0, 0x0374},
      {0x2EE6, 0x03BE},
      {0x2EE6, 0x03BE},
      {0x2EE6, 0x03BE},
      {0x2EE6, 0x03BE},
      {0x2EE6, 0x03BE}},
     {0x3C21, 0x3C21, 0x3C21, 0x3C21, 0x3C21}},
    {"epilog",
     0x06A8,
     0x0008,
     0x103E,
     0x0DF1,
     0x1836,
     0x07A2,
     0x07BE,
     0x06A8,
     0x2C62,
     0x1CB0,
     0x0930,
     0x01E1,
     {0x188C, 0x10A2},
     {0x188C, 0x10A6},
     {0x188E, 0x0F8A},
     {0x1890, 0x10AE},
     {0x1892, 0x10B2},
     {0x18A0, 0x0004},
     {0x18A2, 0x0000},
     {0x18A2, 0x0000},
     {0x18D0, 0x000E},
     0x1894,
     0x1897,
     0x18A4,
     0x18A7,
     0x18B2,
     0x10F4,
     0x0A48,
     0x001E,
     21,
     0x0FA2,
     0x0FA0,
     {0x001A, 0x0033, 0x004C, 0x0065, 0x00A4, 0x00DD, 0x0109, 0x013F, 0x0182, 0x01C5, 0x01E8, 0x01FB, 0x0229, 0x028E,
      0x02C4, 0x0008},
     {0x6BCC, 0x6C0F, 0x6C52, 0x6D51},
     {},
     {}},
    {"stg1",
     0x0B78,
     0x000A,
     0x19B7,
     0x15B9,
     0x18BA,
     0x079C,
     0x07B8,
     0x06A2,
     0x30E0,
     0x1DD0,
     0,
     0,
     {0x0E4A, 0x2680},
     {0x0E4A, 0x2684},
     {0x0E4C, 0x2404},
     {0x0E4E, 0x2690},
     {0x0E50, 0x284A},
     {0x0E5E, 0x042E},
     {0x0E60, 0x042A},
     {0x0E60, 0x042A},
     {0x0E6E, 0x000E},
     0x0E52,
     0x0E55,
     0x0E62,
     0x0E65,
     0,
     0x2904,
     0x0EB2,
     0x0434,
     40,
     0x243A,
     0x1000,
     stage_rets(4),
     stage_sites(0x0B78, 4),
     {},
     {}},
    {"stg2",
     0x0C5B,
     0x0006,
     0x1ACB,
     0x16C3,
     0x19C8,
     0x079C,
     0x07B8,
     0x06A2,
     0x31EE,
     0x1EDE,
     0,
     0,
     {0x0EA0, 0x2706},
     {0x0EA0, 0x270A},
     {0x0EA2, 0x243C},
     {0x0EA4, 0x2716},
     {0x0EA6, 0x28E6},
     {0x0EB4, 0x0466},
     {0x0EB6, 0x0462},
     {0x0EB6, 0x0462},
     {0x0EC4, 0x000E},
     0x0EA8,
     0x0EAB,
     0x0EB8,
     0x0EBB,
     0,
     0x29A0,
     0x0EEA,
     0x046C,
     50,
     0x244E,
     0x1000,
     stage_rets(0),
     stage_sites(0x0C5B, 0),
     {},
     {}},
    {"stg3",
     0x0BB3,
     0x000C,
     0x19F6,
     0x15F4,
     0x18BA,
     0x079C,
     0x07B8,
     0x06A2,
     0x30E0,
     0x1DD0,
     0,
     0,
     {0x0E88, 0x2698},
     {0x0E88, 0x269C},
     {0x0E8A, 0x243C},
     {0x0E8C, 0x26A8},
     {0x0E8E, 0x2878},
     {0x0E9C, 0x0466},
     {0x0E9E, 0x0462},
     {0x0E9E, 0x0462},
     {0x0EAC, 0x000E},
     0x0E90,
     0x0E93,
     0x0EA0,
     0x0EA3,
     0,
     0x2932,
     0x0EEA,
     0x046C,
     40,
     0x244E,
     0x1000,
     stage_rets(6),
     stage_sites(0x0BB3, 6),
     {},
     {}},
    {"stg4",
     0x0B7B,
     0x0006,
     0x19B9,
     0x15C0,
     0x18BA,
     0x079C,
     0x07B8,
     0x06A2,
     0x30E0,
     0x1DD0,
     0,
     0,
     {0x0F0C, 0x2614},
     {0x0F0C, 0x2618},
     {0x0F0E, 0x243C},
     {0x0F10, 0x2624},
     {0x0F12, 0x27F4},
     {0x0F20, 0x0466},
     {0x0F22, 0x0462},
     {0x0F22, 0x0462},
     {0x0F30, 0x000E},
     0x0F14,
     0x0F17,
     0x0F24,
     0x0F27,
     0,
     0x28AE,
     0x0EEA,
     0x046C,
     28,
     0x244E,
     0x1000,
     stage_rets(0),
     stage_sites(0x0B7B, 0),
     {},
     {}},
    {"stg5",
     0x0A7D,
     0x0002,
     0x16E6,
     0x13F3,
     0x18BA,
     0x079C,
     0x07B8,
     0x06A2,
     0x2D46,
     0x1D4C,
     0,
     0,
     {0x0D42, 0x15D4},
     {0x0D42, 0x15D8},
     {0x0D44, 0x1414},
     {0x0D46, 0x15E4},
     {0x0D48, 0x179E},
     {0x0D56, 0x043E},
     {0x0D58, 0x043A},
     {0x0D58, 0x043A},
     {0x0D66, 0x000E},
     0x0D4A,
     0x0D4D,
     0x0D5A,
     0x0D5D,
     0,
     0x1858,
     0x0EC2,
     0x0444,
     27,
     0x141B,
     0x1000,
     stage_rets(-4),
     stage_sites(0x0A7D, -4),
     {},
     {}},
};

const InitCase& case_of(const std::string& program) {
    for (const InitCase& c : kCases) {
        if (program == c.program) return c;
    }
    return kCases[0];
}

// QVX.DAT with every byte telling its position.
std::string font_file_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}
std::string directory_bytes(uint16_t n) {
    std::string s(6u * n, '\0');
    for (size_t j = 0; j < s.size(); ++j) s[j] = static_cast<char>(j * 13 + 1);
    return s;
}

class InitTest : public ResTest {
protected:
    const InitCase* c = nullptr;
    std::map<uint16_t, uint16_t> segs;  // data-group word -> its test segment
    uint16_t F = 0;
    std::string second_name;

    void prepare(const InitCase& k) {
        c = &k;
        use_program(k.program);
        set_dgroup(k.dgroup);
        F = static_cast<uint16_t>(kLoadSeg + k.far_seg);
        for (const Var& v :
             {k.font8, k.palette, k.code_read, k.code_write, k.bank_file, k.res_scratch, k.scratch_copy}) {
            if (!segs.count(v.word)) segs[v.word] = var_seg(static_cast<int>(segs.size()));
        }
        segs[k.scratch_read.word] = segs[k.res_scratch.word];  // the same pointer through another word
        if (std::string(k.program) == "prolog") {
            segs[0x1412] = segs[0x1422] = F;  // the state record's segment
            segs[0x1420] = segs[k.res_scratch.word];
        }
        if (std::string(k.program) == "sel") segs[0x0B74] = F;
        for (auto [word, seg] : segs) poke16(r.DS, word, seg);

        second_name = std::string(k.program) == "sel" ? "SEL.PAT" : "BANK.DT";
        put_str(r.DS, k.font_mode, "rb");
        put_str(r.DS, k.font_name, "QVX.DAT");
        put_str(r.DS, k.second_mode, "rb");
        put_str(r.DS, k.second_name, second_name);
        if (k.message) put_str(r.DS, k.message, "file missing");
        if (std::string(k.program) == "sel") {
            const char* names[] = {"AAA", "BBBBBBB", "CCCC", "DDDDDDDDDDD", "EEE"};
            const uint16_t at[] = {0x0B3A, 0x0B42, 0x0B4A, 0x0B53, 0x0B5F};
            for (int i = 0; i < 5; ++i) put_str(r.DS, at[i], names[i]);
            put_str(r.DS, 0x0B67, "rb");
            put_str(r.DS, 0x0B6A, "SCORE.DT");
        }

        for (int b = 0; b < g_n; ++b) {  // what the heap has not given out yet
            if (!g_b[b].used) fill(g_b[b].segment, 0, g_b[b].paragraphs * 16u, 0xCC);
        }
        fill(F, k.initial, 4864, 0xDD);
        fill(F, k.medial, 1344, 0xDD);
        fill(F, k.final, 2592, 0xDD);
        fill(F, k.table, 11u * k.n + 1, 0xEE);
        if (std::string(k.program) == "prolog") poke8(F, 0x1312, 0);  // no SC-55
        game.write("QVX.DAT", font_file_bytes(11080));
        game.write(second_name, std::string(37, '\x55') + directory_bytes(k.n));
        r.SI = 0x1111;
        r.DI = 0x2222;
        r.BP = 0x3333;
    }

    FarPtr ptr(const Var& v) const {
        const uint16_t s = segs.at(v.word);
        return FarPtr{peek16(s, v.off), peek16(s, static_cast<uint16_t>(v.off + 2))};
    }
    std::string mem(uint16_t seg, uint16_t off, size_t n) const {
        const auto b = peek_bytes(seg, off, n);
        return std::string(b.begin(), b.end());
    }
    std::string expected_fonts_region(size_t from, size_t n) const { return font_file_bytes(11080).substr(from, n); }
};

class EveryCopy : public InitTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(EveryCopy, FillsTheFontSetDirectoryAndWorkBlockWithTheCallsOfItsListing) {
    const InitCase& k = GetParam();
    prepare(k);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(k.seg, k.entry);

    // Fonts: the two blocks and the three jamo arrays, region by region.
    const FarPtr a8 = ptr(k.font8), a16 = ptr(k.font16);
    EXPECT_EQ(a8.off, 0);
    EXPECT_EQ(a16.off, 0);
    EXPECT_EQ(heap_block_bytes(a8.seg), 760u);
    EXPECT_EQ(heap_block_bytes(a16.seg), 1520u);
    EXPECT_EQ(mem(a8.seg, 0, 760), expected_fonts_region(0, 760));
    EXPECT_EQ(mem(a16.seg, 0, 1520), expected_fonts_region(760, 1520));
    EXPECT_EQ(mem(F, k.initial, 4864), expected_fonts_region(2280, 4864));
    EXPECT_EQ(mem(F, k.medial, 1344), expected_fonts_region(7144, 1344));
    EXPECT_EQ(mem(F, k.final, 2592), expected_fonts_region(8488, 2592));

    // The palette and character-code buffers.
    EXPECT_EQ(heap_block_bytes(ptr(k.palette).seg), 768u);
    EXPECT_EQ(heap_block_bytes(ptr(k.code_read).seg), 2u);
    EXPECT_EQ(ptr(k.code_read), ptr(k.code_write));

    // The work block, published twice.
    const FarPtr work = ptr(k.res_scratch);
    EXPECT_EQ(work.off, 0);
    EXPECT_EQ(heap_block_bytes(work.seg), k.paras * 16u);
    EXPECT_EQ(ptr(k.scratch_copy), work);

    // The directory: bytes 0-5 of each record only.
    const std::string dir = directory_bytes(k.n);
    for (uint16_t i = 0; i < k.n; ++i) {
        const uint16_t at = static_cast<uint16_t>(k.table + 11 * i);
        EXPECT_EQ(mem(F, at, 6), dir.substr(6u * i, 6)) << "record " << i;
        EXPECT_EQ(mem(F, static_cast<uint16_t>(at + 6), 5), std::string(5, '\xEE')) << "record " << i;
    }
    EXPECT_EQ(peek8(F, static_cast<uint16_t>(k.table + 11 * k.n)), 0xEE);

    // Registers on return (SP is checked by the call).
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.DX, work.seg);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);

    // Every call, its callee and its return offset.
    std::vector<std::pair<uint32_t, uint16_t>> want;
    const auto add = [&](uint16_t fn, uint16_t ret, int times = 1) {
        for (int t = 0; t < times; ++t) want.emplace_back(fn, ret);
    };
    for (int i = 0; i < 4; ++i) add(k.fmalloc, k.rets[i]);
    add(k.fopen, k.rets[4]);
    add(k.fread, k.rets[5]);
    add(k.fread, k.rets[6]);
    add(k.fread, k.rets[7], 8);
    add(k.fread, k.rets[8], 2);
    add(k.fread, k.rets[9], 3);
    add(k.fclose, k.rets[10]);
    add(k.allocmem, k.rets[11]);
    add(k.fopen, k.rets[12]);
    add(k.fseek, k.rets[13]);
    add(k.fread, k.rets[14], k.n);
    add(k.fclose, k.rets[15]);
    for (auto [fn, ret] : k.tail) add(fn, ret);
    EXPECT_EQ(trace(), want);
    for (const Call& call : calls) EXPECT_EQ(call.seg, crt_seg());
    // The final-consonant loop counts in SI, but in the ending in [BP-2].
    const auto font_close = calls_to(crt_seg(), k.fclose);
    ASSERT_FALSE(font_close.empty());
    EXPECT_EQ(font_close[0].si, std::string(k.program) == "epilog" ? 0x1111 : 3);
    EXPECT_EQ(font_close[0].frame_word, 3);

    // The poll sites, once before every pass of every loop.
    std::vector<uint32_t> sites;
    const int passes[] = {8, 2, 3, k.n};
    for (int l = 0; l < 4; ++l) sites.insert(sites.end(), passes[l], k.sites[l]);
    sites.insert(sites.end(), k.tail_sites.begin(), k.tail_sites.end());
    EXPECT_EQ(poll.loop_ids, sites);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, EveryCopy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.program); });

// The arguments of the calls that place data: the seek to the directory and
// the reads of the directory.
TEST_F(InitTest, SeeksSixTimesNBeforeTheEndAndReadsSixBytesPerRecord) {
    prepare(case_of("stg2"));
    run(c->seg, c->entry);
    const auto seeks = calls_to(crt_seg(), c->fseek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].args[2], 0xFED4);  // -300, low word
    EXPECT_EQ(seeks[0].args[3], 0xFFFF);
    EXPECT_EQ(seeks[0].args[4], 2);  // from the end
    const auto reads = calls_to(crt_seg(), c->fread);
    ASSERT_EQ(reads.size(), 15u + 50u);
    for (uint16_t i = 0; i < 50; ++i) {
        const Call& rd = reads[15 + i];
        EXPECT_EQ(rd.args[0], 0x244E + 11 * i);
        EXPECT_EQ(rd.args[1], F);
        EXPECT_EQ(rd.args[2], 6);
        EXPECT_EQ(rd.args[3], 1);
    }
}

// --- the font file ------------------------------------------------------------------

struct FontCase {
    const char* name;
    size_t size;
    size_t filled;  // bytes of the FontSet that come from the file
};

class FontFiles : public InitTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontFiles, FillTheRegionsAsFarAsTheFileGoes) {
    const FontCase& fc = GetParam();
    prepare(case_of("stg2"));
    game.write("QVX.DAT", font_file_bytes(fc.size));
    run(c->seg, c->entry);

    const FarPtr a8 = ptr(c->font8), a16 = ptr(c->font16);
    struct Region {
        uint16_t seg, off;
        size_t from, n;
    };
    const Region regions[] = {{a8.seg, 0, 0, 760},
                              {a16.seg, 0, 760, 1520},
                              {F, c->initial, 2280, 4864},
                              {F, c->medial, 7144, 1344},
                              {F, c->final, 8488, 2592}};
    for (const Region& g : regions) {
        const uint8_t untouched = g.seg == F ? 0xDD : 0xCC;
        for (size_t i = 0; i < g.n; i += 97) {
            const size_t at = g.from + i;
            const uint8_t want = at < fc.filled ? static_cast<uint8_t>(at % 251) : untouched;
            ASSERT_EQ(peek8(g.seg, static_cast<uint16_t>(g.off + i)), want) << "file offset " << at;
        }
    }
    // The rest of the start-up happens all the same.
    EXPECT_EQ(ptr(c->scratch_copy), ptr(c->res_scratch));
    EXPECT_EQ(peek8(F, c->table), static_cast<uint8_t>(directory_bytes(1)[0]));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FontFiles,
                         ::testing::Values(FontCase{"Exact", 11080, 11080}, FontCase{"Longer", 12000, 11080},
                                           FontCase{"AsciiOnly", 2280, 2280}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the second file -------------------------------------------------------------------

TEST_F(InitTest, ABankOfExactlySixNBytesIsReadWholeAsTheDirectory) {
    prepare(case_of("stg4"));
    game.write(second_name, directory_bytes(28));
    run(c->seg, c->entry);
    for (uint16_t i = 0; i < 28; ++i) {
        EXPECT_EQ(mem(F, static_cast<uint16_t>(c->table + 11 * i), 6), directory_bytes(28).substr(6u * i, 6));
    }
}

TEST_F(InitTest, AMissingBankLeavesTheRecordsAndStillPublishesTheWorkBlock) {
    prepare(case_of("stg1"));
    std::remove(game.at(second_name).c_str());
    run(c->seg, c->entry);
    EXPECT_EQ(mem(F, c->table, 11u * 40), std::string(11u * 40, '\xEE'));
    EXPECT_EQ(ptr(c->res_scratch).off, 0);
    EXPECT_EQ(heap_block_bytes(ptr(c->res_scratch).seg), 65536u);
    EXPECT_EQ(ptr(c->scratch_copy), ptr(c->res_scratch));
    EXPECT_EQ(mem(F, c->initial, 608), expected_fonts_region(2280, 608));
}

class MissingSecondFile : public InitTest, public ::testing::WithParamInterface<const char*> {};

// Before the exit a line names the file (the runner, which is not here,
// says there what is wrong with it and what to do).
TEST_P(MissingSecondFile, PrintsTheMessageAndExitsWithStatusOne) {
    prepare(case_of(GetParam()));
    std::remove(game.at(second_name).c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = exit_of(c->seg, c->entry);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "file missing\n");
    const std::string what = std::string(GetParam()) == "sel" ? "bank" : "picture";
    EXPECT_EQ(err, "qx: " + std::string(GetParam()) + ": cannot open the " + what + " file \"" + second_name + "\"\n");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().off, c->exit);  // nothing after the exit
    EXPECT_EQ(calls.back().args[0], 1);
    EXPECT_EQ(calls_to(crt_seg(), c->puts).size(), 1u);
    EXPECT_TRUE(calls_to(crt_seg(), c->fseek).empty());
    EXPECT_EQ(mem(F, c->table, 6), std::string(6, '\xEE'));
}

INSTANTIATE_TEST_SUITE_P(MenuEndingSelect, MissingSecondFile, ::testing::Values("menu", "epilog", "sel"));

// A file that a program cannot do without, gone or empty where the game
// tests nothing (the font everywhere, the intro's pictures) or where it tests
// only the open (an empty second file): the program ends with status 1
// after the line that names the file and what is wrong with it, before it
// reads from it; the game's own message comes only where its test fails. A
// stage's empty bank is left to its bank loader.
struct WithoutCase {
    const char* name;
    const char* program;
    bool font;   // the font file, else the second file
    bool empty;  // else removed
    const char* line;
};
void PrintTo(const WithoutCase& c, std::ostream* os) { *os << c.name; }

const WithoutCase kWithoutCases[] = {
    {"StageFontMissing", "stg2", true, false, "qx: stg2: cannot open the font file \"QVX.DAT\"\n"},
    {"IntroFontEmpty", "prolog", true, true, "qx: prolog: the font file \"QVX.DAT\" is empty\n"},
    {"SelectFontEmpty", "sel", true, true, "qx: sel: the font file \"QVX.DAT\" is empty\n"},
    {"IntroPicturesMissing", "prolog", false, false, "qx: prolog: cannot open the picture file \"BANK.DT\"\n"},
    {"IntroPicturesEmpty", "prolog", false, true, "qx: prolog: the picture file \"BANK.DT\" is empty\n"},
    {"EndingPicturesEmpty", "epilog", false, true, "qx: epilog: the picture file \"BANK.DT\" is empty\n"},
    {"MenuPicturesEmpty", "menu", false, true, "qx: menu: the picture file \"BANK.DT\" is empty\n"},
    {"SelectBankEmpty", "sel", false, true, "qx: sel: the bank file \"SEL.PAT\" is empty\n"},
    {"StageBankEmpty", "stg1", false, true, nullptr},
};

class WithoutANeededFile : public InitTest, public ::testing::WithParamInterface<WithoutCase> {};

TEST_P(WithoutANeededFile, EndsTheProgramWithALineThatNamesIt) {
    const WithoutCase& w = GetParam();
    prepare(case_of(w.program));
    const std::string file = w.font ? "QVX.DAT" : second_name;
    if (w.empty) {
        game.write(file, "");
    } else {
        std::remove(game.at(file).c_str());
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    if (!w.line) {
        run(c->seg, c->entry);  // returns
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(calls_to(crt_seg(), c->fseek).size(), 1u) << "the directory is looked for all the same";
        return;
    }
    const int status = exit_of(c->seg, c->entry);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the game's message is its failed open's";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, w.line);
    const auto opens = calls_to(crt_seg(), c->fopen);
    ASSERT_EQ(opens.size(), w.font ? 1u : 2u);
    EXPECT_EQ(calls_to(crt_seg(), c->fread).size(), w.font ? 0u : 15u) << "nothing read from it";
    EXPECT_TRUE(calls_to(crt_seg(), c->fseek).empty());
    EXPECT_EQ(mem(F, c->table, 6), std::string(6, '\xEE'));
}

INSTANTIATE_TEST_SUITE_P(Files, WithoutANeededFile, ::testing::ValuesIn(kWithoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An open stream at offset 0 of the runtime's record block is open: only
// 0000h:0000h counts as missing.
TEST_F(InitTest, TheFirstStreamRecordPassesTheOpenTest) {
    prepare(case_of("menu"));
    run(c->seg, c->entry);  // the font file's stream was the first record, closed again
    const auto opens = calls_to(crt_seg(), c->fopen);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(ptr(c->bank_file).off, 0);  // the archive got the first record again
    EXPECT_NE(ptr(c->bank_file).seg, 0);
    EXPECT_EQ(calls_to(crt_seg(), c->fseek).size(), 1u);
}

// --- failed allocations (the run ends) -----------------------------------------------------

struct AllocCase {
    const char* name;
    const char* program;
    uint32_t left;  // bytes the heap can still give
    const char* what;
};

class FailedAllocation : public InitTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(FailedAllocation, EndsTheRunWithOneLineAndStatusOne) {
    const AllocCase& a = GetParam();
    prepare(case_of(a.program));
    // Take everything but `left` bytes.
    while (heap_largest_free() > 0) {
        const uint32_t free_bytes = heap_largest_free() * 16u;
        if (free_bytes <= a.left) break;
        const uint32_t take = std::min<uint32_t>(free_bytes - a.left, 0xFFF0);
        ASSERT_NE(heap_alloc_paras(take), 0);
    }
    testing::internal::CaptureStderr();
    const int status = exit_of(c->seg, c->entry);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, std::string("qx: cannot allocate ") + a.what + "\n");
    EXPECT_TRUE(calls_to(crt_seg(), c->fread).empty() || std::string(a.name) == "WorkBlock");
    EXPECT_EQ(peek16(0, 0), 0);  // nothing went to the interrupt vectors
    EXPECT_EQ(peek16(0, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, FailedAllocation,
                         ::testing::Values(AllocCase{"Font8", "stg2", 700, "the 8x8 font (760 bytes)"},
                                           AllocCase{"Font16", "menu", 800, "the 8x16 font (1520 bytes)"},
                                           AllocCase{"CharacterCode", "sel", 3056,
                                                     "the character-code buffer (2 bytes)"},
                                           AllocCase{"WorkBlock", "prolog", 40000, "the work block (64000 bytes)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the select program's score table ---------------------------------------------------------

class SelScores : public InitTest {
protected:
    void SetUp() override {
        InitTest::SetUp();
        prepare(case_of("sel"));
        fill(F, 0x24C2, 85, 0x77);
    }
    RecordRef<ScoreEntry> entry(uint16_t i) const { return RecordRef<ScoreEntry>::element(F, 0x24C2, i); }
    std::string name(uint16_t i) const {
        std::string s;
        for (uint16_t b = 0; b < 12; ++b) {
            const uint8_t ch = entry(i).get(ScoreEntry::name[b]);
            if (!ch) break;
            s += static_cast<char>(ch);
        }
        return s;
    }
};

TEST_F(SelScores, NoScoreFileGivesTheDefaultTable) {
    run(c->seg, c->entry);
    const char* names[] = {"AAA", "BBBBBBB", "CCCC", "DDDDDDDDDDD", "EEE"};
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entry(i).get(ScoreEntry::score), 50000u - 10000u * i);
        EXPECT_EQ(name(i), names[i]);
        EXPECT_EQ(entry(i).get(ScoreEntry::start_lives), 3);
    }
    EXPECT_EQ(calls_to(crt_seg(), c->fclose).size(), 2u);  // font file and SEL.PAT only
    EXPECT_EQ(ptr(c->bank_file), (FarPtr{0, 0}));
    EXPECT_EQ(ptr(c->scratch_copy), ptr(c->res_scratch));
    EXPECT_EQ(r.BX, 0x2506);
    EXPECT_EQ(r.CX, F);
}

TEST_F(SelScores, AScoreFileReplacesTheWholeTableNamesIncluded) {
    std::string file(85, '\0');
    for (size_t i = 0; i < 85; ++i) file[i] = static_cast<char>(0x30 + i % 40);
    game.write("SCORE.DT", file + "trailing bytes");
    run(c->seg, c->entry);
    EXPECT_EQ(mem(F, 0x24C2, 85), file);
    EXPECT_EQ(calls_to(crt_seg(), c->fclose).size(), 3u);
    EXPECT_EQ(calls_to(crt_seg(), 0x1CD8).size(), 5u);  // the default names went first
    EXPECT_TRUE(calls_to(crt_seg(), 0x2EE6).empty());
    EXPECT_EQ(trace().back(), (std::pair<uint32_t, uint16_t>{0x06A6, 0x0440}));
    EXPECT_EQ(r.CX, 0x107C);
}

TEST_F(SelScores, AShortScoreFileLeavesTheRestOfTheTable) {
    game.write("SCORE.DT", bytes({0x10, 0x27, 0, 0, 'Z', 'Z', 0}));
    run(c->seg, c->entry);
    EXPECT_EQ(entry(0).get(ScoreEntry::score), 10000u);
    EXPECT_EQ(name(0), "ZZ");
    EXPECT_EQ(entry(0).get(ScoreEntry::start_lives), 0x77);  // the image's byte
    EXPECT_EQ(name(1), "BBBBBBB");
    EXPECT_EQ(entry(1).get(ScoreEntry::score), 0x77777777u);
}

// --- the intro's SC-55 set-up ------------------------------------------------------------------

struct SetupCase {
    const char* name;
    uint8_t device, interface;
    bool file;  // false: no set-up file
    std::string data;
    size_t sent;  // bytes sent (the first ones of the file)
    bool sb;      // through the Sound Blaster (else the MPU-401)
    int mpu_inits;
};

std::string counting(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
    return s;
}

const SetupCase kSetups[] = {
    {"Speaker", 1, 0, true, bytes({0x90, 0x3C, 0x7F}), 0, false, 0},
    {"AdLib", 2, 2, true, bytes({0x90, 0x3C, 0x7F}), 0, false, 0},
    {"Mt32", 3, 1, true, bytes({0x90, 0x3C, 0x7F}), 0, false, 0},
    {"SoundBlasterMidi", 4, 1, true, bytes({0x90, 0x3C, 0x7F}), 3, true, 0},
    {"Mpu401Interface0", 4, 0, true, bytes({0x90, 0x3C, 0x7F}), 3, false, 1},
    {"Mpu401Interface2", 4, 2, true, bytes({0x90, 0x3C, 0x7F}), 3, false, 1},
    {"EmptyFileMpu", 4, 0, true, "", 0, false, 1},
    {"EmptyFileSoundBlaster", 4, 1, true, "", 0, true, 0},
    {"MissingFileMpu", 4, 2, false, "", 0, false, 1},
    {"MissingFileSoundBlaster", 4, 1, false, "", 0, true, 0},
    {"TwelveThousandBytes", 4, 0, true, counting(12000), 10000, false, 1},
    {"SysEx", 4, 2, true, bytes({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), 6, false, 1},
};

class IntroSetup : public InitTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(IntroSetup, SendsTheSetupFileToTheChosenInterface) {
    const SetupCase& sc = GetParam();
    prepare(case_of("prolog"));
    poke8(F, 0x1312, sc.device);
    poke8(F, 0x1313, sc.interface);
    put_str(r.DS, 0x1414, "rb");
    put_str(r.DS, 0x1417, "qvx1.syx");
    if (sc.file) game.write("qvx1.syx", sc.data);
    qxtest::Spies spies;
    // sbd_midi_send_byte is registered with the program: the spy takes its place.
    const Routine send_spy = spies.routine(0x0672, 0x001F);
    for (FarEntry& e : g_far) {
        if (e.key == static_cast<int32_t>(lin(0x0672, 0x001F))) e.routine = send_spy;
    }
    spies.at(0x027C, 0x00E7);  // mpu_write_data
    spies.at(0x027C, 0x000C);  // mpu_init
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(c->seg, c->entry);

    std::vector<uint16_t> sent;
    int inits = 0;
    for (size_t i = 0; i < spies.calls.size(); ++i) {
        const qxtest::SpyCall& sp = spies.calls[i];
        EXPECT_EQ(sp.caller_cs, kLoadSeg + 0x05A3);
        if (sp.spy == 2) {
            ++inits;
            EXPECT_EQ(sp.ret_off, 0x03CB);
            EXPECT_EQ(i, spies.calls.size() - 1) << "mpu_init comes last";
            continue;
        }
        EXPECT_EQ(sp.spy, sc.sb ? 0 : 1);
        EXPECT_EQ(sp.ret_off, sc.sb ? 0x0373 : 0x03B4);
        sent.push_back(sp.args[0]);
    }
    std::vector<uint16_t> want;
    for (size_t i = 0; i < sc.sent; ++i) want.push_back(static_cast<uint8_t>(sc.data[i]));
    EXPECT_EQ(sent, want);
    EXPECT_EQ(inits, sc.mpu_inits);

    const uint32_t site = sc.sb ? 0x5DAF : 0x5DF0;
    EXPECT_EQ(std::count(poll.loop_ids.begin(), poll.loop_ids.end(), site), static_cast<long>(sc.sent));
    const size_t opens = calls_to(crt_seg(), 0x079C).size();
    EXPECT_EQ(opens, sc.device == 4 ? 3u : 2u);
    if (sc.device == 4) {
        const auto reads = calls_to(crt_seg(), 0x07B8);
        EXPECT_EQ(reads.back().ret, 0x0318);
        EXPECT_EQ(reads.back().args[2], 1);      // item size
        EXPECT_EQ(reads.back().args[3], 10000);  // items
    }

    // The work block holds what was read; the state record and the byte
    // before it are only read.
    const FarPtr work = ptr(c->res_scratch);
    EXPECT_EQ(mem(work.seg, 0, sc.sent), sc.data.substr(0, sc.sent));
    if (sc.sent == 10000) {
        EXPECT_EQ(peek8(work.seg, 10000), 0xCC);
    }
    EXPECT_EQ(peek8(F, 0x1311), 0xEE);
    EXPECT_EQ(peek8(F, 0x1312), sc.device);
    EXPECT_EQ(peek8(F, 0x1313), sc.interface);
    EXPECT_EQ(ptr(c->scratch_copy), work);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.DX, work.seg);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
}

INSTANTIATE_TEST_SUITE_P(DevicesAndInterfaces, IntroSetup, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace restest
