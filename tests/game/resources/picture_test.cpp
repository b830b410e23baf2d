// The picture loader on its three copies: the call trace of a pass, the
// pixels it leaves, what it leaves alone, and the two stops.
#include <gtest/gtest.h>

#include <algorithm>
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

struct PictureCopy {
    const char* program;
    uint16_t seg, entry, dgroup, block, n, table;
    uint16_t flags_word, bank_file_word, scratch_word, width_word, mode, name;
    uint16_t fopen, fread, fseek, fmalloc, fclose;
    uint16_t rle_seg, rle_off;
    uint16_t ret_fopen, ret_fseek_size, ret_fseek_packed, ret_fmalloc, ret_fread_raw, ret_fread_packed, ret_rle,
        ret_fclose;
    uint32_t site_count, site_load;
    uint16_t rle_ret_fill, rle_ret_literal;  // the decoder's own calls, left out of the trace
};

const PictureCopy kCopies[] = {
    {"menu", 0x0593, 0x02F5, 0x0F76, 0x0D11, 12,     0x0F98, 0x0CA4, 0x0C78, 0x0CB4, 0x0CB2,
     0x0CA6, 0x0CA9, 0x079E, 0x07BA, 0x1D30, 0x1832, 0x06A4, 0x0593, 0x0A91, 0x0342, 0x03EE,
     0x0423, 0x042F, 0x049F, 0x04DD, 0x0511, 0x053C, 0x5C5A, 0x5E50, 0x0B00, 0x0B20},
    {"prolog", 0x05A3, 0x03EB, 0x11B0, 0x0F3B, 75,     0x0FD8, 0x1428, 0x1400, 0x1424, 0x1438,
     0x142A,   0x142D, 0x079C, 0x07B8, 0x1BB4, 0x1722, 0x06A2, 0x05A3, 0x0C2A, 0x0438, 0x04E4,
     0x0519,   0x0525, 0x0595, 0x05D3, 0x0607, 0x0632, 0x5E50, 0x6046, 0x0C99, 0x0CB9},
    {"epilog", 0x06A8, 0x02F4, 0x103E, 0x0DF1, 21,     0x0FA2, 0x18D2, 0x18A0, 0x18E4, 0x18E2,
     0x18D4,   0x18D7, 0x07A2, 0x07BE, 0x1CB0, 0x1836, 0x06A8, 0x06A8, 0x0AB1, 0x034A, 0x03F8,
     0x042E,   0x043C, 0x04B1, 0x04F0, 0x0526, 0x054D, 0x6DB2, 0x6FB7, 0x0B25, 0x0B47},
};

struct Pic {
    uint16_t w, h, packed;
    std::string stored;  // what the archive holds for it
};

class Pictures : public ResTest, public ::testing::WithParamInterface<PictureCopy> {
protected:
    uint16_t B = 0, work = 0;

    void SetUp() override {
        ResTest::SetUp();
        const PictureCopy& k = GetParam();
        use_program(k.program);
        set_dgroup(k.dgroup);
        B = static_cast<uint16_t>(kLoadSeg + k.block);
        poke16(r.DS, k.flags_word, B);
        poke16(r.DS, k.width_word, B);
        poke16(r.DS, k.bank_file_word, var_seg(0));
        poke16(r.DS, k.scratch_word, var_seg(1));
        work = heap_alloc_paras(64000);
        poke16(var_seg(1), 0x0000, 0);
        poke16(var_seg(1), 0x0002, work);
        put_str(r.DS, k.mode, "rb");
        put_str(r.DS, k.name, "PIC.DAT");
        fill(B, k.table, 11u * k.n, 0xEE);
        fill(B, 0x0008, k.n, 0);
        r.SI = 0x1111;
        r.DI = 0x2222;
        r.BP = 0x3333;
    }

    RecordRef<PictureEntry> entry(uint16_t i) const { return RecordRef<PictureEntry>::element(B, GetParam().table, i); }
    // The archive: the pictures back to back, then the directory.
    void archive(const std::vector<Pic>& pics) {
        std::string file, dir;
        for (uint16_t i = 0; i < GetParam().n; ++i) {
            const Pic p = i < pics.size() ? pics[i] : Pic{1, 1, 0, "\x01"};
            entry(i).set(PictureEntry::width, p.w);
            entry(i).set(PictureEntry::height, p.h);
            entry(i).set(PictureEntry::packed_size, p.packed);
            file += p.stored;
            dir += std::string(6, '\x00');
        }
        game.write("PIC.DAT", file + dir);
    }
    void want(uint16_t i, uint8_t flag = 1) { poke8(B, static_cast<uint16_t>(0x0008 + i), flag); }
    std::string pixels(uint16_t i, size_t n) const {
        const FarPtr p = entry(i).get(PictureEntry::pixels);
        const auto b = peek_bytes(p.seg, p.off, n);
        return std::string(b.begin(), b.end());
    }
    // The loader's calls (the decoder's own runtime calls left out).
    std::vector<Call> loader_calls() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.ret != GetParam().rle_ret_fill && c.ret != GetParam().rle_ret_literal) out.push_back(c);
        }
        return out;
    }
    void expect_untouched(uint16_t i) const {
        EXPECT_EQ(entry(i).get(PictureEntry::next_frame), 0xEE) << i;
        EXPECT_EQ(entry(i).get(PictureEntry::pixels), (FarPtr{0xEEEE, 0xEEEE})) << i;
    }
};

std::string seq(size_t n, uint8_t first) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i);
    return s;
}

// Pictures 2 (raw 4 x 4) and 5 (16 x 10, 40 packed bytes) wanted; 0 (raw
// 10 x 10), 1 (20 x 5, 30 packed), 3 (8 x 8, 12 packed) and 4 (raw 3 x 3)
// passed over.
TEST_P(Pictures, TheSixPictureExample) {
    const PictureCopy& k = GetParam();
    std::string packed5;
    for (int u = 0; u < 20; ++u) packed5 += bytes({0x88, static_cast<uint8_t>(0x30 + u)});
    archive({{10, 10, 0, seq(100, 0x80)},
             {20, 5, 30, std::string(30, '\x11')},
             {4, 4, 0, seq(16, 1)},
             {8, 8, 12, std::string(12, '\x22')},
             {3, 3, 0, std::string(9, '\x33')},
             {16, 10, 40, packed5}});
    want(2);
    want(5);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(k.seg, k.entry);

    const std::vector<Call> c = loader_calls();
    ASSERT_EQ(c.size(), 11u);
    const auto is = [&](size_t i, uint16_t seg, uint16_t off, uint16_t ret) {
        EXPECT_EQ(c[i].seg, seg) << "call " << i;
        EXPECT_EQ(c[i].off, off) << "call " << i;
        EXPECT_EQ(c[i].ret, ret) << "call " << i;
    };
    const uint16_t rt = crt_seg();
    is(0, rt, k.fopen, k.ret_fopen);
    is(1, rt, k.fseek, k.ret_fseek_size);
    EXPECT_EQ(c[1].args[2], 100);
    EXPECT_EQ(c[1].args[3], 0);
    EXPECT_EQ(c[1].args[4], 1);  // from the current position
    is(2, rt, k.fseek, k.ret_fseek_packed);
    EXPECT_EQ(c[2].args[2], 30);
    is(3, rt, k.fmalloc, k.ret_fmalloc);
    EXPECT_EQ(c[3].args[0], 16);
    is(4, rt, k.fread, k.ret_fread_raw);
    EXPECT_EQ(c[4].args[2], 16);
    EXPECT_EQ(c[4].args[3], 1);
    is(5, rt, k.fseek, k.ret_fseek_packed);
    EXPECT_EQ(c[5].args[2], 12);
    is(6, rt, k.fseek, k.ret_fseek_size);
    EXPECT_EQ(c[6].args[2], 9);
    is(7, rt, k.fmalloc, k.ret_fmalloc);
    EXPECT_EQ(c[7].args[0], 160);
    is(8, rt, k.fread, k.ret_fread_packed);
    EXPECT_EQ(c[8].args[0], 0);  // into the work block
    EXPECT_EQ(c[8].args[1], work);
    EXPECT_EQ(c[8].args[2], 40);
    is(9, k.rle_seg, k.rle_off, k.ret_rle);
    const FarPtr p5 = entry(5).get(PictureEntry::pixels);
    EXPECT_EQ(c[9].args, (std::vector<uint16_t>{0, work, p5.off, p5.seg, 160, 0, c[9].args[6], c[9].args[7]}));
    is(10, rt, k.fclose, k.ret_fclose);

    EXPECT_EQ(pixels(2, 16), seq(16, 1));
    std::string decoded;
    for (int u = 0; u < 20; ++u) decoded += std::string(8, static_cast<char>(0x30 + u));
    EXPECT_EQ(pixels(5, 160), decoded);
    for (uint16_t i : {0, 1, 3, 4, 6}) expect_untouched(i);
    EXPECT_EQ(entry(2).get(PictureEntry::next_frame), 0xEE);
    EXPECT_EQ(entry(5).get(PictureEntry::width), 16);
    EXPECT_EQ(peek8(B, 0x0008 + 2), 1);  // the flags stay

    std::vector<uint32_t> sites(k.n, k.site_count);
    sites.insert(sites.end(), 6, k.site_load);
    std::vector<uint32_t> loader_sites;  // the decoder polls too
    for (uint32_t id : poll.loop_ids) {
        if (id == k.site_count || id == k.site_load) loader_sites.push_back(id);
    }
    EXPECT_EQ(loader_sites, sites);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
}

TEST_P(Pictures, NoFlagOpensAndClosesOnly) {
    const PictureCopy& k = GetParam();
    archive({{4, 4, 0, seq(16, 1)}});
    run(k.seg, k.entry);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].off, k.fopen);
    EXPECT_EQ(calls[1].off, k.fclose);
    for (uint16_t i = 0; i < k.n; ++i) expect_untouched(i);
}

TEST_P(Pictures, AnyNonZeroFlagIsWantedAndOnlyTheLastCostsAReadEvenLastInTheTable) {
    const PictureCopy& k = GetParam();
    std::vector<Pic> pics;
    for (uint16_t i = 0; i + 1 < k.n; ++i) pics.push_back({1, 2, 0, "ab"});
    pics.push_back({2, 2, 0, "WXYZ"});
    archive(pics);
    want(static_cast<uint16_t>(k.n - 1), 7);
    run(k.seg, k.entry);
    EXPECT_EQ(pixels(static_cast<uint16_t>(k.n - 1), 4), "WXYZ");
    EXPECT_EQ(calls_to(crt_seg(), k.fseek).size(), k.n - 1u);
    EXPECT_EQ(calls_to(crt_seg(), k.fmalloc).size(), 1u);
}

// width x height is a 16-bit quantity: 300 x 300 gives 24,464 bytes.
TEST_P(Pictures, SizesAreTheLowWordOfTheProduct) {
    const PictureCopy& k = GetParam();
    archive({{300, 300, 0, seq(24464, 0)}, {0, 0, 0, ""}, {2, 1, 0, "ok"}});
    want(0);
    want(1);
    want(2);
    run(k.seg, k.entry);
    const auto allocs = calls_to(crt_seg(), k.fmalloc);
    ASSERT_EQ(allocs.size(), 3u);
    EXPECT_EQ(allocs[0].args[0], 24464);
    EXPECT_EQ(allocs[1].args[0], 0);
    const auto reads = calls_to(crt_seg(), k.fread);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].args[2], 24464);
    EXPECT_EQ(reads[1].args[2], 0);
    EXPECT_EQ(pixels(0, 24464), seq(24464, 0));
    EXPECT_EQ(pixels(2, 2), "ok");  // the file position went on right
}

// A directory entry far above a screen (the raw read takes the low word of
// the product, as ever): the picture is said to be refused and made 0 x 0,
// which the blitters draw as nothing; the pictures after it load as before.
TEST_P(Pictures, APictureAboveTheSizeOfAScreenIsMadeEmpty) {
    const PictureCopy& k = GetParam();
    archive({{0x8000, 0xFFFF, 0, seq(0x8000, 0)}, {2, 1, 0, "ok"}});
    want(0);
    want(1);
    testing::internal::CaptureStderr();
    run(k.seg, k.entry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: PIC.DAT: picture 0 is 32768 x 65535 pixels, more than its 64000-byte picture; it is not drawn\n");
    EXPECT_EQ(entry(0).get(PictureEntry::width), 0);
    EXPECT_EQ(entry(0).get(PictureEntry::height), 0);
    EXPECT_EQ(pixels(1, 2), "ok");
    EXPECT_EQ(entry(1).get(PictureEntry::width), 2);
}

// With the size check off (for comparing runs on damaged data) the same
// picture keeps its size and nothing is said.
TEST_P(Pictures, WithTheSizeCheckOffAPictureAboveTheSizeOfAScreenKeepsItsSize) {
    const PictureCopy& k = GetParam();
    archive({{0x8000, 0xFFFF, 0, seq(0x8000, 0)}, {2, 1, 0, "ok"}});
    want(0);
    want(1);
    setenv("QX_SIZE_CHECK", "0", 1);
    testing::internal::CaptureStderr();
    run(k.seg, k.entry);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QX_SIZE_CHECK");
    EXPECT_EQ(err, "");
    EXPECT_EQ(entry(0).get(PictureEntry::width), 0x8000);
    EXPECT_EQ(entry(0).get(PictureEntry::height), 0xFFFF);
    EXPECT_EQ(pixels(1, 2), "ok");
}

// A packed picture whose stored size ends inside its data: the decode is
// asked for what those bytes give (one fill of 8), not for a fill whose
// value byte was never read; the next picture comes from the right place.
TEST_P(Pictures, APackedPictureIsDecodedOnlyAsFarAsItsBytesGo) {
    const PictureCopy& k = GetParam();
    archive({{16, 10, 3, bytes({0x88, 0x30, 0x88})}, {2, 1, 0, "ok"}});
    poke8(work, 3, 0x41);  // stale: the value byte the fill would take
    want(0);
    want(1);
    testing::internal::CaptureStderr();
    run(k.seg, k.entry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: PIC.DAT: picture 0: its 3 packed bytes give only 8 of its 160 bytes; the rest is not filled\n");
    const auto decodes = calls_to(k.rle_seg, k.rle_off);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].args[4], 8);
    EXPECT_EQ(decodes[0].args[5], 0);
    EXPECT_EQ(pixels(0, 8), std::string(8, '\x30'));
    EXPECT_NE(pixels(0, 9).back(), '\x41');
    EXPECT_EQ(pixels(1, 2), "ok");
}

// Changes: a packed picture that would not fit the work block, and a buffer
// that cannot be had, end the run before anything is read.
TEST_P(Pictures, APackedPictureLargerThanTheWorkBlockStops) {
    const PictureCopy& k = GetParam();
    archive({{320, 201, 64001, std::string(64001, '\x81')}});
    want(0);
    testing::internal::CaptureStderr();
    const int status = exit_of(k.seg, k.entry);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "qx: cannot allocate picture 0: 64001 packed bytes do not fit the 64000-byte work block\n");
    EXPECT_TRUE(calls_to(crt_seg(), k.fread).empty());
    EXPECT_TRUE(calls_to(crt_seg(), k.fmalloc).empty());
}

TEST_P(Pictures, ABufferThatCannotBeHadStops) {
    const PictureCopy& k = GetParam();
    archive({{2, 2, 0, "abcd"}, {200, 200, 0, std::string(40000, 'x')}});
    want(0);
    want(1);
    while (heap_largest_free() * 16u > 20000) {
        ASSERT_NE(heap_alloc_paras(std::min(heap_largest_free() * 16u - 20000u, 0xFFF0u)), 0);
    }
    testing::internal::CaptureStderr();
    const int status = exit_of(k.seg, k.entry);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "qx: cannot allocate picture 1 (40000 bytes)\n");
    EXPECT_EQ(calls_to(crt_seg(), k.fread).size(), 1u);  // picture 0 only
    expect_untouched(1);
}

INSTANTIATE_TEST_SUITE_P(MenuIntroEnding, Pictures, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace restest
