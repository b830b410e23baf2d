// The PKLITE 1.12 decompressor: hand-made bit streams, the four variants,
// matches, the end code, the relocation lists and every bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/pklite.h"
#include "tests/launcher/packers.h"

namespace {

using qxpack::Bytes;
using qxpack::DosProgram;
using qxpack::PkliteOptions;
using qxpack::PkToken;

constexpr uint8_t kSmall = 0x00, kExtra = 0x10;

// A file made by hand: PKLITE 1.12's stub at the entry point, for the
// given flags (its code and the version word's bits agree), then the given
// bytes as the compressed data and what follows it.
Bytes hand_file(uint8_t flags, const Bytes& data) {
    PkliteOptions opt;
    opt.large = flags & 0x20;
    opt.extra = flags & 0x10;
    opt.raw_stream = data.empty() ? Bytes{0x00} : data;
    Bytes f = qxpack::pklite_pack(DosProgram{}, opt);
    if (data.empty()) f = qxpack::chop(f, 1);
    return f;
}

const Bytes kNoRelocsRegs = {0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44};

struct Step {
    int result;
    UnpackedProgram p;
};
Step run(const Bytes& f) {
    Step s{};
    EXPECT_TRUE(pklite_detect(f.data(), f.size()));
    s.result = pklite_unpack(f.data(), f.size(), pklite_stub(f.data(), f.size()), &s.p);
    return s;
}
std::string image_of(const Step& s) {
    return std::string(s.p.image.begin(), s.p.image.begin() + static_cast<long>(s.p.image_len));
}
DosProgram program_of(const std::string& image) {
    DosProgram p;
    p.image.assign(image.begin(), image.end());
    p.ss = 0x1000;
    p.sp = 0x0200;
    p.cs = 0x0010;
    p.ip = 0x0123;
    return p;
}
Step pack_run(const std::vector<PkToken>& tokens, bool large, bool extra = false) {
    PkliteOptions opt;
    opt.large = large;
    opt.extra = extra;
    opt.tokens = tokens;
    return run(qxpack::pklite_pack(program_of(""), opt));
}
PkToken lit(uint8_t b) { return {PkToken::Literal, b, 0}; }
PkToken match(uint32_t len, uint32_t off) { return {PkToken::Match, len, off}; }

TEST(Pklite, CodeTablesArePrefixFree) {
    for (const char* const* table : {LEN_SM, LEN_LG, OFFS}) {
        double kraft = 0;
        for (int i = 0; table[i]; ++i) {
            kraft += 1.0 / (1 << std::strlen(table[i]));
            for (int j = 0; table[j]; ++j) {
                if (i == j) continue;
                EXPECT_NE(std::string(table[j]).rfind(table[i], 0), 0u) << table[i] << " " << table[j];
            }
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0);  // complete: every bit string starts with a code
    }
}

TEST(Pklite, HandMadeStream) {
    // Small model: literal A, literal B, end code (1, "011", FFh). Flag word
    // bits from bit 0: 0 0 1 0 1 1 = 34h.
    Bytes data = {0x34, 0x00, 'A', 'B', 0xFF};
    data.insert(data.end(), kNoRelocsRegs.begin(), kNoRelocsRegs.end());
    const Step s = run(hand_file(kSmall, data));
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(image_of(s), "AB");
    EXPECT_TRUE(s.p.relocs.empty());
    EXPECT_EQ(s.p.ss, 0x1111);
    EXPECT_EQ(s.p.sp, 0x2222);
    EXPECT_EQ(s.p.cs, 0x3333);
    EXPECT_EQ(s.p.ip, 0x4444);
    EXPECT_EQ(s.p.image.size(), 0x40000u);
}

TEST(Pklite, SixteenthFlagBitReloadsBeforeTheLiteral) {
    // Sixteen literals: the sixteenth flag bit empties the first word, so the
    // second word (holding the end code 1 011 = 0Dh) comes before the
    // sixteenth literal byte.
    for (bool extra : {false, true}) {
        Bytes data = {0x00, 0x00};
        for (int k = 1; k <= 15; ++k) data.push_back(static_cast<uint8_t>(('a' + k) ^ (extra ? 16 - k : 0)));
        data.insert(data.end(), {0x0D, 0x00});
        data.push_back(static_cast<uint8_t>('q' ^ (extra ? 16 : 0)));
        data.push_back(0xFF);
        if (extra) data.insert(data.end(), {0xFF, 0xFF});  // the list's end word, then the registers
        data.insert(data.end(), kNoRelocsRegs.begin() + (extra ? 1 : 0), kNoRelocsRegs.end());
        const Step s = run(hand_file(extra ? kExtra : kSmall, data));
        ASSERT_EQ(s.result, 0) << extra;
        EXPECT_EQ(image_of(s), "bcdefghijklmnopq") << extra;
        EXPECT_EQ(s.p.ip, 0x4444) << extra;
    }
}

TEST(Pklite, FourVariantsRoundTrip) {
    for (uint8_t flags : {0x00, 0x10, 0x20, 0x30}) {
        for (uint32_t seed : {1u, 2u}) {
            const DosProgram p = qxpack::sample_program(seed, 3000);
            PkliteOptions opt;
            opt.large = flags & 0x20;
            opt.extra = flags & 0x10;
            const Bytes f = qxpack::pklite_pack(p, opt);
            EXPECT_EQ(f[0x1D], 0x01 | flags);
            const Step s = run(f);
            ASSERT_EQ(s.result, 0) << int(flags);
            EXPECT_EQ(Bytes(s.p.image.begin(), s.p.image.begin() + static_cast<long>(s.p.image_len)), p.image);
            std::vector<uint32_t> want = p.relocs, got = s.p.relocs;
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want);
            EXPECT_EQ(s.p.ip, p.ip);
            EXPECT_EQ(s.p.ss, p.ss);
        }
    }
}

TEST(Pklite, Matches) {
    for (bool large : {false, true}) {
        EXPECT_EQ(image_of(pack_run({lit('A'), match(5, 1)}, large)), "AAAAAA");
        EXPECT_EQ(image_of(pack_run({lit('A'), lit('B'), lit('C'), match(3, 3)}, large)), "ABCABC");
        EXPECT_EQ(image_of(pack_run({lit('x'), lit('y'), match(2, 2)}, large)), "xyxy");
        EXPECT_EQ(pack_run({lit('A'), match(3, 2)}, large).result, -1) << "offset beyond the output";
        EXPECT_EQ(pack_run({lit('A'), match(2, 0)}, large).result, -1) << "offset 0";
        // The longest extended lengths (byte FCh).
        const size_t longest = large ? 277 : 262;
        EXPECT_EQ(image_of(pack_run({lit('z'), match(static_cast<uint32_t>(longest), 1)}, large)),
                  std::string(longest + 1, 'z'));
        EXPECT_EQ(image_of(pack_run({lit('z'), match(large ? 25 : 10, 1)}, large)), std::string(large ? 26 : 11, 'z'));
        // A far offset: high byte 31.
        std::vector<PkToken> far;
        for (int i = 0; i < 8191; ++i) far.push_back(lit(static_cast<uint8_t>(i * 7 + 1)));
        far.push_back(match(3, 8191));
        const Step s = pack_run(far, large, true);
        ASSERT_EQ(s.result, 0);
        EXPECT_EQ(s.p.image_len, 8194u);
        EXPECT_EQ(s.p.image[8191], 1);
        EXPECT_EQ(s.p.image[8193], 15);
    }
}

TEST(Pklite, ExtendedLengthBytes) {
    const PkToken fe = {PkToken::Nop, 0, 0};
    EXPECT_EQ(image_of(pack_run({lit('A'), fe, lit('B')}, true)), "AB");
    EXPECT_EQ(pack_run({lit('A'), fe, lit('B')}, false).result, -1);
    for (bool large : {false, true}) {
        EXPECT_EQ(pack_run({lit('A'), {PkToken::RawLength, 0xFD, 0}}, large).result, -1);
    }
}

TEST(Pklite, OutputLimit) {
    // 1 literal and matches of 277 up to exactly n bytes, then the end code.
    auto tokens_for = [](size_t n) {
        std::vector<PkToken> t = {lit(0x11)};
        size_t have = 1;
        while (have < n) {
            const size_t len = std::min<size_t>(277, n - have);
            t.push_back(len >= 3 ? match(static_cast<uint32_t>(len), 1) : lit(0x11));
            have += len >= 3 ? len : 1;
        }
        return t;
    };
    const Step ok = pack_run(tokens_for(261844), true);
    ASSERT_EQ(ok.result, 0);
    EXPECT_EQ(ok.p.image_len, 261844u);
    EXPECT_EQ(pack_run(tokens_for(261845), true).result, -1);
}

TEST(Pklite, StreamRunningOutFails) {
    PkliteOptions opt;
    opt.tokens = {lit('A'), lit('B')};
    opt.end_code = false;
    opt.tail_override = {0x00};
    EXPECT_EQ(run(qxpack::pklite_pack(program_of(""), opt)).result, -1);
}

TEST(Pklite, RelocationLists) {
    PkliteOptions opt;
    opt.tokens = {lit('A')};

    opt.tail_override = {0x00, 1, 0, 2, 0, 3, 0, 4, 0};  // a single zero count
    Step s = run(qxpack::pklite_pack(program_of(""), opt));
    ASSERT_EQ(s.result, 0);
    EXPECT_TRUE(s.p.relocs.empty());
    EXPECT_EQ(s.p.ip, 4);

    opt.tail_override = {0x02, 0x34, 0x12, 0x05, 0x00, 0x10, 0x00, 0x00, 1, 0, 2, 0, 3, 0, 4, 0};
    s = run(qxpack::pklite_pack(program_of(""), opt));
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.p.relocs, (std::vector<uint32_t>{0x12345, 0x12350}));

    // Extra compression: counts 0, 0, 2 put both entries in segment 1FFEh.
    opt.extra = true;
    opt.tail_override = {0, 0, 0, 0, 2, 0, 0x05, 0x00, 0x10, 0x00, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0};
    s = run(qxpack::pklite_pack(program_of(""), opt));
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.p.relocs, (std::vector<uint32_t>{0x1FFE0 + 5, 0x1FFE0 + 0x10}));

    // The list or the registers reaching past the image end.
    opt.extra = false;
    for (const Bytes& tail :
         {Bytes{0x00, 1, 0, 2, 0, 3, 0, 4}, Bytes{0x02, 0x34, 0x12, 0x05, 0x00, 0x10}, Bytes{0x01, 0x34}}) {
        opt.tail_override = tail;
        EXPECT_EQ(run(qxpack::pklite_pack(program_of(""), opt)).result, -1) << tail.size();
    }
}

// The landmark lies in the stub, within 1,000 bytes of the entry point.
TEST(Pklite, Landmark) {
    PkliteOptions opt;
    opt.tokens = {lit('A'), lit('B')};
    opt.landmark_at = 999;
    const Bytes far = qxpack::pklite_pack(program_of(""), opt);
    EXPECT_EQ(image_of(run(far)), "AB");
    opt.landmark_at = 1000;
    const Bytes too_far = qxpack::pklite_pack(program_of(""), opt);
    EXPECT_EQ(pklite_stub(too_far.data(), too_far.size()).landmark, -1);
    EXPECT_EQ(run(too_far).result, -1);
    // m = 10h: the data would start at the stub itself.
    opt.landmark_at = 0x44;
    Bytes at_stub = qxpack::pklite_pack(program_of(""), opt);
    at_stub[qxpack::pklite_m_at(at_stub)] = 0x10;
    EXPECT_EQ(run(at_stub).result, -1);
}

TEST(Pklite, BadDataStart) {
    PkliteOptions opt;
    opt.tokens = {lit('A')};
    const Bytes good = qxpack::pklite_pack(program_of(""), opt);
    ASSERT_EQ(run(good).result, 0);
    for (uint8_t m : {0x0E /* data start 0 */, 0x00 /* negative */, 0xFF /* past the image end */}) {
        Bytes f = good;
        f[qxpack::pklite_m_at(f)] = m;
        EXPECT_EQ(run(f).result, -1) << int(m);
    }
}

TEST(Pklite, HeaderBounds) {
    PkliteOptions opt;
    opt.tokens = {lit('A')};
    Bytes f = qxpack::pklite_pack(program_of(""), opt);
    Bytes short_image = f;  // image end not beyond the header end + 8
    short_image[2] = 40;
    short_image[4] = 1;
    EXPECT_EQ(run(short_image).result, -1);
    Bytes no_landmark = f;
    no_landmark[qxpack::pklite_m_at(f) - 6] = 0;
    EXPECT_EQ(run(no_landmark).result, -1);
}

// The decompressor takes version 1.12 alone, whatever its flag bits. The
// word does not make a file packed, nor does PKLITE's banner beside it: a
// file without PKLITE's decompressor at its entry point is plain. With the
// decompressor there, a file of any version word that cannot be unpacked is
// refused (the versions named: unpack_test.cpp).
TEST(Pklite, VersionWord) {
    Bytes f(64, 0);
    f[0] = 'M';
    f[1] = 'Z';
    const char banner[] = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
    const struct {
        uint8_t lo, hi;
        bool pklite;
    } cases[] = {{0x0C, 0x01, true},  {0x0C, 0x31, true},  {0x0C, 0xC1, true},
                 {0x0D, 0x01, false}, {0x0C, 0x02, false}, {0x00, 0x00, false}};
    for (const auto& c : cases) {
        f[0x1C] = c.lo;
        f[0x1D] = c.hi;
        std::memset(f.data() + 0x1E, 0, f.size() - 0x1E);
        EXPECT_EQ(pklite_detect(f.data(), f.size()), c.pklite) << std::hex << int(c.hi) << int(c.lo);
        uint8_t* out = nullptr;
        size_t size = 0;
        EXPECT_EQ(exe_unpack(f.data(), f.size(), &out, &size), 1) << std::hex << int(c.hi) << int(c.lo);
        std::memcpy(f.data() + 0x1E, banner, 0x20);  // the banner's first 32 characters fill the file
        EXPECT_EQ(exe_unpack(f.data(), f.size(), &out, &size), 1) << std::hex << int(c.hi) << int(c.lo);
        EXPECT_EQ(out, nullptr);

        // The landmark at the entry point, and a stream of zeros that runs out.
        Bytes stub = hand_file(kSmall, {});
        stub[0x1C] = c.lo;
        stub[0x1D] = c.hi;
        EXPECT_EQ(exe_unpack(stub.data(), stub.size(), &out, &size), -1) << std::hex << int(c.hi) << int(c.lo);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_FALSE(pklite_detect(f.data(), 63));
}

// The stub is known by its first instructions at the entry point, the
// image start where PKLITE puts it (FFF0h:0100h, or 0000h:0000h, the same
// place); not elsewhere in the image.
TEST(Pklite, EntryCode) {
    const Bytes f = hand_file(kSmall, {0x34, 0x00, 'A', 'B', 0xFF});
    auto with_entry = [&f](uint16_t cs, uint16_t ip) {
        Bytes g = f;
        g[0x14] = static_cast<uint8_t>(ip);
        g[0x15] = static_cast<uint8_t>(ip >> 8);
        g[0x16] = static_cast<uint8_t>(cs);
        g[0x17] = static_cast<uint8_t>(cs >> 8);
        return g;
    };
    const struct {
        uint16_t cs, ip;
        bool stub;
    } cases[] = {
        {0xFFF0, 0x0100, true},  {0x0000, 0x0000, true},   // the image start: CS wraps
        {0x0000, 0x0001, false}, {0x0001, 0x0000, false},  // inside the stub
        {0x1000, 0x0000, false},                           // past the image
    };
    for (const auto& c : cases) {
        const Bytes g = with_entry(c.cs, c.ip);
        const PkliteStub st = pklite_stub(g.data(), g.size());
        EXPECT_EQ(st.family, c.stub ? PkliteStub::V112 : PkliteStub::NoStub) << std::hex << c.cs << ":" << c.ip;
        EXPECT_EQ(st.landmark, c.stub ? 0x20 + 0x44 : -1) << std::hex << c.cs << ":" << c.ip;
    }
    // Each family by its own first instructions.
    const struct {
        qxpack::PkliteStubKind kind;
        PkliteStub::Family family;
    } families[] = {{qxpack::PkliteStubKind::V100, PkliteStub::V100},
                    {qxpack::PkliteStubKind::V112, PkliteStub::V112},
                    {qxpack::PkliteStubKind::V114, PkliteStub::V114},
                    {qxpack::PkliteStubKind::V150, PkliteStub::V150}};
    for (const auto& c : families) {
        PkliteOptions opt;
        opt.tokens = {lit('A')};
        opt.stub = c.kind;
        const Bytes g = qxpack::pklite_pack(program_of(""), opt);
        EXPECT_EQ(pklite_stub(g.data(), g.size()).family, c.family) << int(c.family);
    }
    // The entry code must lie whole inside the file and the image.
    EXPECT_EQ(pklite_stub(f.data(), 0x20 + 23).family, PkliteStub::NoStub);
}

// The stub's code shows whether it decompresses with extra compression;
// where it shows neither setting, nothing is read from it.
TEST(Pklite, SettingsFromTheStubsCode) {
    for (bool code : {true, false}) {
        for (uint8_t flags : {0x00, 0x10, 0x20, 0x30}) {
            PkliteOptions opt;
            opt.tokens = {lit('A')};
            opt.large = flags & 0x20;
            opt.extra = flags & 0x10;
            opt.settings_code = code;
            const Bytes f = qxpack::pklite_pack(program_of(""), opt);
            const PkliteStub st = pklite_stub(f.data(), f.size());
            EXPECT_EQ(st.extra, code ? (flags & 0x10 ? 1 : 0) : -1) << int(flags) << code;
            EXPECT_EQ(image_of(run(f)), "A") << int(flags) << code;
        }
    }
}

// The model is the header's: an add cx of either model's base in the
// decompressor's code, where a stub holds one, is no mark of it. The large
// model's file with add cx,0Ah and the small model's with add cx,19h (and
// with neither) unpack by their flag bit.
TEST(Pklite, ModelComesFromTheHeaderBit) {
    const DosProgram p = qxpack::sample_program(97, 20480);
    for (bool large : {false, true}) {
        for (const Bytes& base :
             {Bytes{0x83, 0xC1, static_cast<uint8_t>(large ? 0x0A : 0x19)}, Bytes{0x90, 0x90, 0x90}}) {
            PkliteOptions opt;
            opt.large = large;
            Bytes f = qxpack::pklite_pack(p, opt);
            const Bytes own = {0x83, 0xC1, static_cast<uint8_t>(large ? 0x19 : 0x0A)};
            const auto at = std::search(f.begin(), f.end(), own.begin(), own.end());
            ASSERT_NE(at, f.end());
            std::copy(base.begin(), base.end(), at);
            const Step s = run(f);
            ASSERT_EQ(s.result, 0) << large << " " << int(base[2]);
            EXPECT_EQ(Bytes(s.p.image.begin(), s.p.image.begin() + static_cast<long>(s.p.image_len)), p.image);
        }
    }
}

TEST(Pklite, DecodeGivesUpAfterFifteenBits) {
    const char* const partial[] = {"11", "10", nullptr};
    const uint8_t zeros[4] = {0, 0, 0, 0};
    BitReader br{zeros + 2, zeros + 4, 0, 16, 0};
    EXPECT_EQ(decode(&br, partial), -1);
    EXPECT_EQ(br.eof, 1);
    const uint8_t ones[4] = {0xFF, 0xFF, 0, 0};
    BitReader ok{ones + 2, ones + 4, 0xFFFF, 16, 0};
    EXPECT_EQ(decode(&ok, partial), 0);
    EXPECT_EQ(ok.eof, 0);
    EXPECT_EQ(ok.bits_left, 14);
}

}  // namespace
