// The MZ writer, the EXEPACK step and the passes of exe_unpack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "launcher/pklite.h"
#include "launcher/unpack.h"
#include "tests/launcher/packers.h"

namespace {

using qxpack::Bytes;
using qxpack::DosProgram;

// exe_unpack as a value: the result and the output file.
struct Unpacked {
    int result;
    Bytes file;
};
Unpacked unpack(const Bytes& in) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);  // must stay untouched unless 0 is returned
    size_t size = 12345;
    const int r = exe_unpack(in.data(), in.size(), &out, &size);
    Unpacked u{r, {}};
    if (r == 0) {
        u.file.assign(out, out + size);
        std::free(out);
    } else {
        EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
        EXPECT_EQ(size, 12345u);
    }
    return u;
}

Bytes build(const Bytes& image, std::vector<uint32_t> relocs, uint16_t ss = 0, uint16_t sp = 0, uint16_t extra = 0) {
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(
        build_mz(image.data(), image.size(), relocs.data(), relocs.size(), ss, sp, 0x1234, 0x5678, extra, &out, &size),
        0);
    Bytes f(out, out + size);
    std::free(out);
    return f;
}
uint16_t w(const Bytes& f, size_t at) { return le16(f.data() + at); }

// The output must be the program itself, as build_mz keeps it.
void expect_program(const Bytes& file, const DosProgram& p) {
    const DosProgram got = qxpack::read_mz(file);
    EXPECT_EQ(got.image, qxpack::trimmed_image(p.image));
    std::vector<uint32_t> want = p.relocs;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got.relocs, want);
    EXPECT_EQ(got.ss, p.ss);
    EXPECT_EQ(got.sp, p.sp);
    EXPECT_EQ(got.cs, p.cs);
    EXPECT_EQ(got.ip, p.ip);
}

// A program's file as the image of another program (the next layer of packing).
DosProgram as_program(const Bytes& file) {
    DosProgram p = qxpack::read_mz(file);
    p.image.resize((p.image.size() + 15) / 16 * 16 + 256, 0);  // room to unpack in place
    return p;
}

TEST(BuildMz, RelocationsAreSortedAndSplit) {
    const Bytes f = build(Bytes(16, 0x90), {0x30000, 0x12345, 0x10010, 0x10010});
    ASSERT_EQ(w(f, 0x06), 4);
    EXPECT_EQ(w(f, 0x18), 0x001C);
    const uint16_t want[4][2] = {{0x0000, 0x1001}, {0x0000, 0x1001}, {0x0005, 0x1234}, {0x0000, 0x3000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w(f, 0x1C + 4 * i), want[i][0]) << i;
        EXPECT_EQ(w(f, 0x1E + 4 * i), want[i][1]) << i;
    }
    EXPECT_EQ(w(f, 0x14), 0x5678);
    EXPECT_EQ(w(f, 0x16), 0x1234);
    EXPECT_EQ(w(f, 0x0C), 0xFFFF);
}

TEST(BuildMz, HeaderSizeFollowsTheCount) {
    const struct {
        size_t count;
        uint16_t paras;
    } cases[] = {{0, 2}, {1, 2}, {2, 3}, {5, 3}, {6, 4}};
    for (const auto& c : cases) {
        const Bytes f = build(Bytes(16, 1), std::vector<uint32_t>(c.count, 0x100));
        EXPECT_EQ(w(f, 0x08), c.paras) << c.count;
        EXPECT_EQ(f.size(), c.paras * 16u + 16u) << c.count;
    }
}

TEST(BuildMz, TrailingZerosAreLeftOut) {
    Bytes image(1000, 0x41);
    std::fill(image.end() - 100, image.end(), 0);
    EXPECT_EQ(build(image, {}).size(), 32u + 912u);
    EXPECT_EQ(build(Bytes(64, 0), {}).size(), 32u);
    EXPECT_EQ(build(Bytes(), {}).size(), 32u);
    // An image whose length is no multiple of 16 is padded with zeros.
    const Bytes f = build(Bytes(17, 0x41), {});
    ASSERT_EQ(f.size(), 32u + 32u);
    EXPECT_EQ(f[32 + 16], 0x41);
    EXPECT_EQ(f[32 + 17], 0);
}

TEST(BuildMz, PageFields) {
    // 32-byte header: images of 480 and 481 bytes give totals of 512 and 513.
    Bytes f = build(Bytes(480, 7), {});
    EXPECT_EQ(w(f, 0x02), 0);
    EXPECT_EQ(w(f, 0x04), 1);
    f = build(Bytes(496, 7), {});
    EXPECT_EQ(f.size(), 528u);
    EXPECT_EQ(w(f, 0x02), 16);
    EXPECT_EQ(w(f, 0x04), 2);
}

TEST(BuildMz, MinimumAllocation) {
    const struct {
        uint16_t ss, sp;
        size_t image;
        uint16_t extra, want;
    } cases[] = {
        {0x0100, 0x0800, 0x1000, 0x20, 0x00B0},
        {0xFFFF, 0x0000, 0x1000, 0x20, 0x0030},  // SS is signed: no stack beyond the image
        {0x0100, 0x0801, 0x1000, 0x00, 0x0091},  // a part paragraph counts whole
        {0x7FFF, 0xFFFF, 0x0010, 0xFFF0, 0xFFFF},
    };
    for (const auto& c : cases) {
        const Bytes f = build(Bytes(c.image, 0x11), {}, c.ss, c.sp, c.extra);
        EXPECT_EQ(w(f, 0x0A), c.want) << std::hex << c.ss << ":" << c.sp;
        EXPECT_EQ(w(f, 0x0E), c.ss);
        EXPECT_EQ(w(f, 0x10), c.sp);
    }
}

TEST(BuildMz, TooManyRelocationsFail) {
    std::vector<uint32_t> relocs(65536, 0x10);
    uint8_t* out = nullptr;
    size_t size = 0;
    const uint8_t image[16] = {1};
    EXPECT_EQ(build_mz(image, 16, relocs.data(), relocs.size(), 0, 0, 0, 0, 0, &out, &size), -1);
    EXPECT_EQ(out, nullptr);
    relocs.pop_back();
    ASSERT_EQ(build_mz(image, 16, relocs.data(), relocs.size(), 0, 0, 0, 0, 0, &out, &size), 0);
    EXPECT_EQ(le16(out + 6), 0xFFFF);
    std::free(out);
}

TEST(BuildMz, CompareIsUnsigned) {
    const uint32_t a = 0xFFFFFFFF, b = 1;
    EXPECT_EQ(cmp_u32(&a, &b), 1);
    EXPECT_EQ(cmp_u32(&b, &a), -1);
    EXPECT_EQ(cmp_u32(&a, &a), 0);
}

TEST(ExeUnpack, NotPacked) {
    DosProgram p = qxpack::sample_program(1, 256);
    const Bytes plain = qxpack::write_mz(p);
    EXPECT_EQ(unpack(plain).result, 1);
    EXPECT_EQ(unpack(Bytes(plain.begin(), plain.begin() + 63)).result, 1);
    Bytes not_mz = plain;
    not_mz[0] = 'Z';
    EXPECT_EQ(unpack(not_mz).result, 1);
    // IP 0010h or 0012h but no "RB" closing a header at CS:0000.
    for (uint16_t ip : {0x10, 0x12}) {
        p.ip = ip;
        EXPECT_EQ(unpack(qxpack::write_mz(p)).result, 1) << ip;
    }
    // A word at 1Ch that is no version 1.12, without PKLITE's banner.
    Bytes word = plain;
    word[0x1C] = 0x0D;
    word[0x1D] = 0x01;
    EXPECT_EQ(unpack(word).result, 1);
}

// exe_unpack's result and, on a refusal, its reason and the packer it names.
struct Outcome {
    int result;
    UnpackFailure::Reason reason;
    std::string packer;
    PackerMarks::Kind under;
};
Outcome unpack_why(const Bytes& in) {
    uint8_t* out = nullptr;
    size_t size = 0;
    UnpackFailure why;
    why.reason = UnpackFailure::Damaged;
    const int r = exe_unpack(in.data(), in.size(), &out, &size, &why);
    std::free(out);
    char text[64] = "";
    if (r < 0) packer_text(why.marks, text, sizeof text);
    return {r, r < 0 ? why.reason : UnpackFailure::Damaged, text, r < 0 ? why.under : PackerMarks::None};
}

// A file, what unpacking it gives, and for a refusal its reason and the
// packer it names.
struct PackerCase {
    const char* what;
    Bytes file;
    int result;
    UnpackFailure::Reason reason;
    const char* packer;
};
// With program: an unpacked file must give it exactly.
void expect_outcome(const PackerCase& c, const DosProgram* program = nullptr) {
    const Outcome o = unpack_why(c.file);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_EQ(o.packer, c.packer) << c.what;
    if (c.result < 0) {
        EXPECT_EQ(o.reason, c.reason) << c.what;
    }
    if (program && c.result == 0) {
        const Unpacked u = unpack(c.file);
        EXPECT_EQ(u.result, 0) << c.what;
        if (u.result == 0) expect_program(u.file, *program);
    }
}

// A case of a file of several layers and the layer taken off before the
// one refused (None: none was, or the file unpacked).
struct LayerCase {
    PackerCase c;
    PackerMarks::Kind under;
};
void expect_layers(const LayerCase& k, const DosProgram* program = nullptr) {
    expect_outcome(k.c, program);
    EXPECT_EQ(unpack_why(k.c.file).under, k.under) << k.c.what;
}

// Files with the marks real packers leave, laid out as the packers write
// them: PKLITE's version word at 1Ch with its banner behind it at 1Eh, in
// every version from 1.00 to 2.01; EXEPACK's header at CS:0000 ending in
// "RB", in its 16-byte form (IP 0010h) and in the 18-byte form of later
// versions (a skip word before "RB", IP 0012h); stubs with another error
// text. What the import cannot unpack is refused naming packer and version.
TEST(ExeUnpack, PackerMarksAreUnpackedOrRefused) {
    const DosProgram p = qxpack::sample_program(29, 1024);
    const char kBanner[] = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
    auto pklite = [&](uint8_t lo, uint8_t hi, const char* banner, bool large = false, bool extra = false) {
        qxpack::PkliteOptions opt;
        opt.version_lo = lo;
        opt.version_hi = hi;
        opt.banner = banner;
        opt.large = large;
        opt.extra = extra;
        return qxpack::pklite_pack(p, opt);
    };
    auto exepack = [&](bool long_header, const char* message) {
        qxpack::ExepackOptions opt;
        opt.long_header = long_header;
        opt.message = message;
        return qxpack::exepack_pack(p, opt);
    };
    Bytes broken_pklite = pklite(0x0C, 0x01, kBanner);
    broken_pklite[qxpack::pklite_m_at(broken_pklite)] =
        0xFF;  // the data start that the landmark gives lies past the image end
    const Bytes exepack16 = exepack(false, "Packed file is corrupt");
    constexpr auto kNo = UnpackFailure::Unsupported;
    constexpr auto kBad = UnpackFailure::Damaged;
    const PackerCase cases[] = {
        {"PKLITE 1.00", pklite(0x00, 0x01, "PKLITE Copr. 1990 PKWARE Inc. All Rights Reserved"), -1, kNo,
         "PKLITE 1.00"},
        {"PKLITE 1.03", pklite(0x03, 0x01, kBanner), -1, kNo, "PKLITE 1.03"},
        {"PKLITE 1.05", pklite(0x05, 0x01, kBanner), -1, kNo, "PKLITE 1.05"},
        {"PKLITE 1.12", pklite(0x0C, 0x01, kBanner), 0, kBad, ""},
        {"PKLITE 1.12 large, extra", pklite(0x0C, 0x01, kBanner, true, true), 0, kBad, ""},
        {"PKLITE 1.13", pklite(0x0D, 0x01, kBanner), -1, kNo, "PKLITE 1.13"},
        {"PKLITE 1.14 large", pklite(0x0E, 0x01, kBanner, true), -1, kNo, "PKLITE 1.14"},
        {"PKLITE 1.15 extra", pklite(0x0F, 0x01, kBanner, false, true), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.50", pklite(0x32, 0x01, kBanner), -1, kNo, "PKLITE 1.50"},
        {"PKLITE 2.01, banner in mixed case", pklite(0x01, 0x02, "PKlite Copr. 1990-92 PKWARE Inc."), -1, kNo,
         "PKLITE 2.01"},
        {"PKLITE 1.12 damaged", broken_pklite, -1, kBad, "PKLITE 1.12"},
        {"EXEPACK, 16-byte header", exepack16, 0, kBad, ""},
        {"EXEPACK, 18-byte header", exepack(true, "Packed file is corrupt"), -1, kNo, "EXEPACK (18-byte header)"},
        {"EXEPACK, Spanish stub", exepack(false, "Fichero corrompido"), -1, UnpackFailure::UnknownStub,
         "EXEPACK (16-byte header)"},
        {"EXEPACK, 18-byte header, Spanish stub", exepack(true, "Fichero corrompido"), -1, kNo,
         "EXEPACK (18-byte header)"},
    };
    for (const PackerCase& c : cases) expect_outcome(c);
}

// The EXEPACK header's place in a file: its CS:0000.
size_t exepack_header_at(const Bytes& f) { return w(f, 0x08) * 16u + w(f, 0x16) * 16u; }
void put_w(Bytes& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A plain MZ file whose relocation table starts at 1Ch, as linkers write
// it: the first entry's offset word lies where PKLITE keeps its version.
Bytes mz_table_at_1c(const DosProgram& p, const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    const size_t header = (0x1C + 4 * entries.size() + 15) & ~size_t{15};
    Bytes f(header, 0);
    f[0] = 'M';
    f[1] = 'Z';
    put_w(f, 0x06, static_cast<uint16_t>(entries.size()));
    put_w(f, 0x08, static_cast<uint16_t>(header / 16));
    put_w(f, 0x0C, 0xFFFF);
    put_w(f, 0x0E, p.ss);
    put_w(f, 0x10, p.sp);
    put_w(f, 0x14, p.ip);
    put_w(f, 0x16, p.cs);
    put_w(f, 0x18, 0x1C);
    for (size_t i = 0; i < entries.size(); ++i) {
        put_w(f, 0x1C + 4 * i, entries[i].first);
        put_w(f, 0x1E + 4 * i, entries[i].second);
    }
    f.insert(f.end(), p.image.begin(), p.image.end());
    put_w(f, 0x02, static_cast<uint16_t>(f.size() % 512));
    put_w(f, 0x04, static_cast<uint16_t>((f.size() + 511) / 512));
    return f;
}

// A packer is known by the decompressor at the program's entry point, not by
// words or text in the header: a plain program that carries PKLITE's version
// word or banner is plain; a packed one whose marks are gone is unpacked, or
// refused naming the packer.
TEST(ExeUnpack, PackerIsKnownByItsEntryCode) {
    const DosProgram p = qxpack::sample_program(43, 1024);
    const char kBanner[] = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
    auto with_word = [&](uint8_t lo, uint8_t hi, const char* banner) {
        Bytes f = qxpack::write_mz(p);  // its relocation table lies at 40h
        f[0x1C] = lo;
        f[0x1D] = hi;
        std::memcpy(f.data() + 0x1E, banner, std::min<size_t>(std::strlen(banner), 0x40 - 0x1E));
        return f;
    };
    auto pklite = [&](uint8_t lo, uint8_t hi) {
        qxpack::PkliteOptions opt;
        opt.version_lo = lo;
        opt.version_hi = hi;
        return qxpack::pklite_pack(p, opt);
    };
    Bytes no_rb = qxpack::exepack_pack(p);
    put_w(no_rb, exepack_header_at(no_rb) + 0x0E, 0);
    const Bytes exepack_over_pklite = qxpack::exepack_pack(as_program(qxpack::pklite_pack(p)));
    // 29 bytes: the MZ header's fields and the landmark inside them, no room for a version word.
    Bytes short_file(29, 0);
    short_file[0] = 'M';
    short_file[1] = 'Z';
    short_file[2] = 29;
    short_file[4] = 1;
    const uint8_t landmark[7] = {0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3, 0x11};
    std::memcpy(short_file.data() + 10, landmark, sizeof landmark);

    constexpr auto kNo = UnpackFailure::Unsupported;
    const PackerCase cases[] = {
        {"plain, PKLITE 1.12's version word", with_word(0x0C, 0x01, ""), 1, kNo, ""},
        {"plain, PKLITE 1.12's version word with the model bits", with_word(0x0C, 0x31, ""), 1, kNo, ""},
        {"plain, first relocation offset 010Ch", mz_table_at_1c(p, {{0x010C, 0x0000}, {0x0004, 0x0012}}), 1, kNo, ""},
        {"plain, PKLITE's banner", with_word(0x01, 0x00, kBanner), 1, kNo, ""},
        {"plain, PKLITE's banner and version word", with_word(0x0C, 0x01, kBanner), 1, kNo, ""},
        {"PKLITE 1.15 without its banner", pklite(0x0F, 0x01), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 2.01 without its banner", pklite(0x01, 0x02), -1, kNo, "PKLITE 2.01"},
        {"PKLITE 1.12's decompressor, no version word", pklite(0x00, 0x00), -1, kNo, "PKLITE 1.12 or 1.13"},
        {"EXEPACK with \"RB\" blanked", no_rb, 0, kNo, ""},
        {"EXEPACK over PKLITE 1.12: named by the inner stub", exepack_over_pklite, -1, kNo, "PKLITE 1.12 or 1.13"},
        {"PKLITE's landmark in a file too short for any stub", short_file, 1, kNo, ""},
    };
    for (const PackerCase& c : cases) expect_outcome(c);
    const Unpacked u = unpack(no_rb);
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
}

// Files of real size that carry each stub the packers write, as their first
// instructions stand at the entry point: PKLITE 1.00-1.05, 1.12-1.13,
// 1.14-1.15 and 1.50-2.01, and PKLITE's own executables (version word 1.20),
// whose entry code differs from the later families' in its operands only,
// with and without the banner; EXEPACK's linker stubs of 258 and 290 bytes
// (the later one opens with mov bp,ax) behind either header form, "RB" there
// or cleared, and an open-source packer's stub. None passes as plain: the
// formats the import has are unpacked exactly, any other refused naming its
// release, or its family where the version word is none of the family's.
TEST(ExeUnpack, EveryStubIsKnownByItsCode) {
    const DosProgram p = qxpack::sample_program(61, 40960);
    const char kBanner[] = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
    using Kind = qxpack::PkliteStubKind;
    auto pklite = [&](Kind kind, uint8_t lo, uint8_t hi, bool large, bool extra, const char* banner) {
        qxpack::PkliteOptions opt;
        opt.stub = kind;
        opt.version_lo = lo;
        opt.version_hi = hi;
        opt.large = large;
        opt.extra = extra;
        opt.banner = banner;
        // Only the 1.12 stub's stream is ever decoded: the others hold the
        // image as literals (quick to write for an image of this size).
        if (kind != Kind::V112) {
            for (uint8_t b : p.image) opt.tokens.push_back({qxpack::PkToken::Literal, b, 0});
        }
        return qxpack::pklite_pack(p, opt);
    };
    using Stub = qxpack::ExepackStub;
    auto exepack = [&](bool long_header, bool blank_rb, const char* message, Stub stub = Stub::Linker258) {
        qxpack::ExepackOptions opt;
        opt.long_header = long_header;
        opt.blank_rb = blank_rb;
        opt.message = message;
        opt.stub = stub;
        return qxpack::exepack_pack(p, opt);
    };
    constexpr auto kNo = UnpackFailure::Unsupported;
    constexpr auto kOk = UnpackFailure::Damaged;  // not looked at for a result of 0
    const char* const kEnglish = "Packed file is corrupt";
    const PackerCase cases[] = {
        {"PKLITE 1.00", pklite(Kind::V100, 0x00, 0x01, false, false, kBanner), -1, kNo, "PKLITE 1.00"},
        {"PKLITE 1.05 large, no banner", pklite(Kind::V100, 0x05, 0x01, true, false, ""), -1, kNo, "PKLITE 1.05"},
        {"PKLITE 1.00 stub, word 1.20", pklite(Kind::V100, 0x14, 0x01, false, false, ""), -1, kNo,
         "PKLITE 1.00, 1.03 or 1.05"},
        {"PKLITE 1.12 small", pklite(Kind::V112, 0x0C, 0x01, false, false, kBanner), 0, kOk, ""},
        {"PKLITE 1.12 large, extra, no banner", pklite(Kind::V112, 0x0C, 0x01, true, true, ""), 0, kOk, ""},
        {"PKLITE 1.13", pklite(Kind::V112, 0x0D, 0x01, false, true, kBanner), -1, kNo, "PKLITE 1.13"},
        {"PKLITE 1.15 small", pklite(Kind::V114, 0x0F, 0x01, false, false, kBanner), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.15 large", pklite(Kind::V114, 0x0F, 0x01, true, false, kBanner), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.15 small, extra", pklite(Kind::V114, 0x0F, 0x01, false, true, kBanner), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.15 large, extra", pklite(Kind::V114, 0x0F, 0x01, true, true, kBanner), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.15 without its banner", pklite(Kind::V114, 0x0F, 0x01, false, false, ""), -1, kNo, "PKLITE 1.15"},
        {"PKLITE 1.14 stub, word 1.20", pklite(Kind::V114, 0x14, 0x01, false, true, kBanner), -1, kNo,
         "PKLITE 1.14 or 1.15"},
        // PKLITE 1.12's version word and a stream that decodes: unpacked, whatever the entry code.
        {"PKLITE 1.14 stub, word 1.12", pklite(Kind::V114, 0x0C, 0x01, false, false, kBanner), 0, kOk, ""},
        {"PKLITE 1.50", pklite(Kind::V150, 0x32, 0x01, true, true, kBanner), -1, kNo, "PKLITE 1.50"},
        {"PKLITE 1.50 stub, word 1.20", pklite(Kind::V150, 0x14, 0x01, false, false, kBanner), -1, kNo,
         "PKLITE 1.50 or 2.01"},
        {"PKLITE 2.01 without its banner", pklite(Kind::V150, 0x01, 0x02, false, false, ""), -1, kNo, "PKLITE 2.01"},
        {"PKLITE's own executable, push ax, jump 32h", pklite(Kind::Own120, 0x14, 0x01, false, false, kBanner), -1, kNo,
         "PKLITE 1.50 or 2.01"},
        {"PKLITE's own executable, no push ax, jump 26h", pklite(Kind::Own120NoPush, 0x14, 0x01, true, false, ""), -1,
         kNo, "PKLITE 1.14 or 1.15"},
        {"EXEPACK, 16-byte header", exepack(false, false, kEnglish), 0, kOk, ""},
        {"EXEPACK, 16-byte header, \"RB\" cleared", exepack(false, true, kEnglish), 0, kOk, ""},
        {"EXEPACK, 290-byte stub", exepack(false, false, kEnglish, Stub::Linker290), 0, kOk, ""},
        {"EXEPACK, 290-byte stub, \"RB\" cleared", exepack(false, true, kEnglish, Stub::Linker290), 0, kOk, ""},
        {"EXEPACK, 290-byte stub, Spanish text", exepack(false, false, "Fichero corrompido", Stub::Linker290), -1,
         UnpackFailure::UnknownStub, "EXEPACK (16-byte header)"},
        {"EXEPACK, 18-byte header, \"RB\" cleared", exepack(true, true, kEnglish), -1, kNo, "EXEPACK (18-byte header)"},
        {"EXEPACK, Spanish stub, \"RB\" cleared", exepack(false, true, "Fichero corrompido"), -1,
         UnpackFailure::UnknownStub, "EXEPACK (16-byte header)"},
        {"EXEPACK, open-source stub, 16-byte header", exepack(false, false, kEnglish, Stub::Open), 0, kOk, ""},
        {"EXEPACK, open-source stub, 18-byte header, \"RB\" cleared", exepack(true, true, kEnglish, Stub::Open), -1,
         kNo, "EXEPACK (18-byte header)"},
    };
    for (const PackerCase& c : cases) {
        EXPECT_GT(c.file.size(), 10000u) << c.what;
        expect_outcome(c, &p);
    }
}

// Where the formats put their marks: EXEPACK's "RB" closing a 16-byte
// header at CS:0000 (IP 0010h) inside the image, PKLITE 1.12's version word.
// A file with them whose data decode is unpacked, whatever its entry code;
// one whose data do not decode is damaged where its entry code is a known
// stub's, and otherwise a plain program that happens to hold those bytes.
TEST(ExeUnpack, TheFormatsOwnMarksAreUnpackedWhateverTheStub) {
    const DosProgram p = qxpack::sample_program(83, 40960);
    qxpack::ExepackOptions later;
    later.stub = qxpack::ExepackStub::Linker290;
    const Bytes exepack = qxpack::exepack_pack(p), exepack290 = qxpack::exepack_pack(p, later);
    const Bytes pklite = qxpack::pklite_pack(p);
    // The stub's first instructions overwritten: no known stub opens so.
    auto unknown_opening = [](Bytes f, size_t at) {
        std::fill_n(f.begin() + static_cast<long>(at), 8, 0x90);
        return f;
    };
    const size_t exepack_entry = exepack_header_at(exepack) + 16, pklite_entry = w(pklite, 0x08) * 16u;
    // A command byte that is none, read first; a first match whose offset
    // lies before the output.
    auto broken_exepack = [](Bytes f) {
        f[exepack_header_at(f) - 1] = 0x41;
        return f;
    };
    auto broken_pklite = [](Bytes f) {
        const size_t start = w(f, 0x08) * 16u + f[qxpack::pklite_m_at(f)] * 16u - 256;
        f[start] = f[start + 1] = 0xFF;
        return f;
    };
    constexpr auto kOk = UnpackFailure::Damaged;  // not looked at for a result of 0
    const PackerCase cases[] = {
        {"EXEPACK, 290-byte stub", exepack290, 0, kOk, ""},
        {"EXEPACK, a stub of another opening", unknown_opening(exepack, exepack_entry), 0, kOk, ""},
        {"PKLITE 1.12, an entry of another opening", unknown_opening(pklite, pklite_entry), 0, kOk, ""},
        {"EXEPACK, 290-byte stub, damaged", broken_exepack(exepack290), -1, UnpackFailure::Damaged,
         "EXEPACK (16-byte header)"},
        {"EXEPACK, a stub of another opening, data not decoding",
         broken_exepack(unknown_opening(exepack, exepack_entry)), 1, kOk, ""},
        {"PKLITE 1.12, an entry of another opening, data not decoding",
         broken_pklite(unknown_opening(pklite, pklite_entry)), 1, kOk, ""},
        {"PKLITE 1.12, damaged", broken_pklite(pklite), -1, UnpackFailure::Damaged, "PKLITE 1.12"},
    };
    for (const PackerCase& c : cases) {
        expect_outcome(c, &p);
    }
}

// Each pass's output is tested by every rule again: a layer under another
// is unpacked where its format is known, whatever its stub, and a known
// layer that cannot be unpacked refuses the whole file by name; the output
// is never the inner packed file.
TEST(ExeUnpack, EachLayerIsTestedByEveryRule) {
    const DosProgram p = qxpack::sample_program(89, 40960);
    qxpack::ExepackOptions later;
    later.stub = qxpack::ExepackStub::Linker290;
    const Bytes exepack290 = qxpack::exepack_pack(p, later);
    auto own = [&](qxpack::PkliteStubKind kind) {
        qxpack::PkliteOptions opt;
        opt.stub = kind;
        opt.version_lo = 0x14;  // 1.20
        opt.version_hi = 0x01;
        for (uint8_t b : p.image) opt.tokens.push_back({qxpack::PkToken::Literal, b, 0});
        return qxpack::pklite_pack(p, opt);
    };
    auto exepack_over = [](const Bytes& inner) { return qxpack::exepack_pack(as_program(inner)); };
    constexpr auto kOk = UnpackFailure::Damaged;  // not looked at for a result of 0
    const LayerCase cases[] = {
        {{"EXEPACK over the 290-byte stub", exepack_over(exepack290), 0, kOk, ""}, PackerMarks::None},
        {{"PKLITE 1.12 over the 290-byte stub", qxpack::pklite_pack(as_program(exepack290)), 0, kOk, ""},
         PackerMarks::None},
        {{"EXEPACK over a stub of another opening",
          exepack_over(qxpack::exepack_other_opening(qxpack::exepack_pack(p))), 0, kOk, ""},
         PackerMarks::None},
        {{"EXEPACK over PKLITE's own executable, push ax", exepack_over(own(qxpack::PkliteStubKind::Own120)), -1,
          UnpackFailure::Unsupported, "PKLITE 1.50 or 2.01"},
         PackerMarks::Exepack},
        {{"EXEPACK over PKLITE's own executable, no push ax", exepack_over(own(qxpack::PkliteStubKind::Own120NoPush)),
          -1, UnpackFailure::Unsupported, "PKLITE 1.14 or 1.15"},
         PackerMarks::Exepack},
    };
    for (const LayerCase& k : cases) expect_layers(k, &p);
}

// A damaged layer under another is refused as damaged, naming its packer
// and the layer it lay under: also where its stub is none the import knows,
// as a format's marks in what a layer unpacked to are no plain program's.
// The file itself with those marks and that stub is plain (the rules of the
// outermost layer stay). PKLITE under EXEPACK has lost its version word with
// the header EXEPACK replaced: it is named by its stub, damaged or not, as
// the import does not unpack it.
TEST(ExeUnpack, ADamagedInnerLayerIsRefused) {
    const DosProgram p = qxpack::sample_program(101, 8192);
    qxpack::ExepackOptions later, open;
    later.stub = qxpack::ExepackStub::Linker290;
    open.stub = qxpack::ExepackStub::Open;
    const Bytes linker = qxpack::exepack_pack(p), linker290 = qxpack::exepack_pack(p, later),
                open_source = qxpack::exepack_pack(p, open);
    // PKLITE's first token, a literal, made a match by its flag bit: its
    // offset lies before the output.
    Bytes pklite = qxpack::pklite_pack(p);
    pklite[w(pklite, 0x08) * 16u + pklite[qxpack::pklite_m_at(pklite)] * 16u - 256] ^= 0x01;
    const auto broken = qxpack::exepack_undecodable;
    const auto other = qxpack::exepack_other_opening;
    auto exepack_over = [](const Bytes& inner) { return qxpack::exepack_pack(as_program(inner)); };
    auto pklite_over = [](const Bytes& inner) { return qxpack::pklite_pack(as_program(inner)); };
    constexpr auto kBad = UnpackFailure::Damaged;
    const char* const kExepack = "EXEPACK (16-byte header)";
    const LayerCase cases[] = {
        {{"EXEPACK over EXEPACK, command byte", exepack_over(broken(linker, 0)), -1, kBad, kExepack},
         PackerMarks::Exepack},
        {{"EXEPACK over EXEPACK, count", exepack_over(broken(linker290, 2)), -1, kBad, kExepack}, PackerMarks::Exepack},
        {{"EXEPACK over EXEPACK of another opening, command byte", exepack_over(broken(other(linker), 1)), -1, kBad,
          kExepack},
         PackerMarks::Exepack},
        {{"EXEPACK over EXEPACK of another opening, count", exepack_over(broken(other(linker), 2)), -1, kBad, kExepack},
         PackerMarks::Exepack},
        {{"PKLITE over EXEPACK, command byte", pklite_over(broken(linker, 1)), -1, kBad, kExepack},
         PackerMarks::Pklite},
        {{"PKLITE over EXEPACK's open-source stub, count", pklite_over(broken(open_source, 2)), -1, kBad, kExepack},
         PackerMarks::Pklite},
        {{"PKLITE over EXEPACK of another opening, command byte", pklite_over(broken(other(linker290), 0)), -1, kBad,
          kExepack},
         PackerMarks::Pklite},
        {{"PKLITE over EXEPACK of another opening, count", pklite_over(broken(other(linker), 2)), -1, kBad, kExepack},
         PackerMarks::Pklite},
        {{"EXEPACK over PKLITE 1.12, damaged", exepack_over(pklite), -1, UnpackFailure::Unsupported,
          "PKLITE 1.12 or 1.13"},
         PackerMarks::Exepack},
        {{"EXEPACK of another opening, damaged, as the file itself", broken(other(linker), 1), 1, kBad, ""},
         PackerMarks::None},
    };
    for (const LayerCase& k : cases) expect_layers(k);
}

// Random single bit flips in two-layer files: in the inner layer's image
// (its packed data, EXEPACK's header, stub, text and relocation table)
// under either outer packer, and anywhere in the two-layer file. What comes
// out is never still packed: a success gives the program exactly, or where
// a flipped byte is one EXEPACK carries unchecked (a literal, a relocation,
// "RB" of a stub nobody knows) another program that no rule calls packed;
// else the file is refused naming a packer. With the inner layer's bits
// flipped the outer layer always comes off, so a refusal names the layer.
TEST(ExeUnpack, BitFlipsInTwoLayersNeverPassStillPacked) {
    const DosProgram p = qxpack::sample_program(103, 4096);
    qxpack::ExepackOptions later, open;
    later.stub = qxpack::ExepackStub::Linker290;
    open.stub = qxpack::ExepackStub::Open;
    const Bytes linker = qxpack::exepack_pack(p);
    const Bytes inners[] = {linker, qxpack::exepack_other_opening(linker), qxpack::exepack_pack(p, later),
                            qxpack::exepack_other_opening(qxpack::exepack_pack(p, open))};
    auto over = [](const Bytes& inner, bool pklite) {
        return pklite ? qxpack::pklite_pack(as_program(inner)) : qxpack::exepack_pack(as_program(inner));
    };
    uint32_t s = 0x2545F491u;  // xorshift, so that the sweep is the same on every run
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    // The program as every unflipped file gives it.
    const Unpacked plain = unpack(over(linker, true));
    ASSERT_EQ(plain.result, 0);
    expect_program(plain.file, p);
    const Bytes& good = plain.file;
    int exact = 0, other = 0, refused = 0;
    auto check = [&](const Bytes& f, PackerMarks::Kind under, const std::string& what) {
        const Outcome o = unpack_why(f);
        if (o.result == 0) {
            const Unpacked u = unpack(f);
            ASSERT_EQ(u.result, 0) << what;
            EXPECT_FALSE(pklite_detect(u.file.data(), u.file.size())) << what;
            EXPECT_FALSE(exepack_detect(u.file.data(), u.file.size())) << what;
            EXPECT_EQ(packer_marks(u.file.data(), u.file.size()).kind, PackerMarks::None) << what;
            ++(u.file == good ? exact : other);
        } else if (o.result < 0) {
            EXPECT_NE(o.packer, "") << what;
            if (under != PackerMarks::None) {
                EXPECT_EQ(o.under, under) << what;
            }
            ++refused;
        } else {
            EXPECT_EQ(under, PackerMarks::None) << what << ": the outer layer is whole";
        }
    };
    for (size_t i = 0; i < std::size(inners); ++i) {
        for (const bool pklite : {false, true}) {
            const PackerMarks::Kind outer = pklite ? PackerMarks::Pklite : PackerMarks::Exepack;
            const Bytes whole = over(inners[i], pklite);
            for (int n = 0; n < 40; ++n) {
                const size_t header_end = w(inners[i], 0x08) * 16u;
                const size_t at = header_end + next() % (inners[i].size() - header_end);
                const int bit = static_cast<int>(next() % 8);
                Bytes inner = inners[i];
                inner[at] ^= static_cast<uint8_t>(1 << bit);
                const std::string layers = "inner " + std::to_string(i) + (pklite ? " under PKLITE" : " under EXEPACK");
                check(over(inner, pklite), outer,
                      layers + ", inner byte " + std::to_string(at) + " bit " + std::to_string(bit));
                Bytes f = whole;
                const size_t at2 = next() % f.size();
                const int bit2 = static_cast<int>(next() % 8);
                f[at2] ^= static_cast<uint8_t>(1 << bit2);
                check(f, PackerMarks::None, layers + ", byte " + std::to_string(at2) + " bit " + std::to_string(bit2));
            }
        }
    }
    EXPECT_GT(exact, 0);
    EXPECT_GT(other, 0);
    EXPECT_GT(refused, 0);
}

// The model and extra compression are those of the stub's code: a version
// word whose flag bits disagree with it belongs to a damaged header (the
// stream would unpack to another program). A stub whose code shows neither
// setting is read by the flag bits. The program has 256 relocations in its
// first segment, so that an extra-compression list read without extra
// compression ends at once (its count word's low byte is 0) and would give
// another program rather than fail.
TEST(ExeUnpack, SettingsComeFromTheStubsCode) {
    DosProgram p = qxpack::sample_program(67, 20480);
    p.relocs.clear();
    for (uint32_t i = 0; i < 256; ++i) p.relocs.push_back(i * 40);
    for (uint8_t code : {0x00, 0x10, 0x20, 0x30}) {
        qxpack::PkliteOptions opt;
        opt.large = code & 0x20;
        opt.extra = code & 0x10;
        const Bytes good = qxpack::pklite_pack(p, opt);
        for (uint8_t flags : {0x00, 0x10, 0x20, 0x30}) {
            Bytes f = good;
            f[0x1D] = static_cast<uint8_t>(0x01 | flags);
            const Outcome o = unpack_why(f);
            if (flags == code) {
                const Unpacked u = unpack(f);
                ASSERT_EQ(u.result, 0) << int(code);
                expect_program(u.file, p);
            } else {
                EXPECT_EQ(o.result, -1) << int(code) << " " << int(flags);
                EXPECT_EQ(o.reason, UnpackFailure::Damaged) << int(code) << " " << int(flags);
                EXPECT_EQ(o.packer, "PKLITE 1.12") << int(code) << " " << int(flags);
            }
        }
        opt.settings_code = false;
        const Unpacked u = unpack(qxpack::pklite_pack(p, opt));
        ASSERT_EQ(u.result, 0) << int(code);
        expect_program(u.file, p);
    }
}

// Plain programs that hold what a stub holds, but not as a stub's code at
// their entry point: EXEPACK's error text elsewhere in the image of a
// program whose IP is 0010h, an entry right behind the bytes "RB", PKLITE's
// landmark and its settings' instructions in ordinary code at the entry,
// 1.12's first instructions away from the entry. Every one is plain.
TEST(ExeUnpack, PlainProgramsWithAStubsBytesArePlain) {
    const DosProgram base = qxpack::sample_program(71, 40960);
    auto plain = [&](uint16_t cs, uint16_t ip, size_t at, const Bytes& bytes, bool pklite_word = false) {
        DosProgram p = base;
        p.cs = cs;
        p.ip = ip;
        std::copy(bytes.begin(), bytes.end(), p.image.begin() + static_cast<long>(at));
        Bytes f = qxpack::write_mz(p);
        if (pklite_word) {
            f[0x1C] = 0x0C;
            f[0x1D] = 0x01;
        }
        return f;
    };
    const std::string msg = "Packed file is corrupt";
    const Bytes text(msg.begin(), msg.end());
    const Bytes rb = {'R', 'B'};
    // std; mov bx,ds; push bx; add bx,11h; then PKLITE's bit reader and literal step.
    const Bytes landmark_code = {0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3, 0x11, 0xB2,
                                 0x10, 0x72, 0x08, 0xA4, 0x83, 0xC1, 0x0A};
    const Bytes entry112 = {0xB8, 0x34, 0x12, 0xBA, 0x56, 0x00, 0x05, 0x00, 0x00, 0x3B, 0x06, 0x02,
                            0x00, 0x73, 0x1A, 0x2D, 0x20, 0x00, 0xFA, 0x8E, 0xD0, 0xFB, 0x2D, 0x40};
    const Bytes exepack_entry = {0x8C, 0xC0, 0x05, 0x10, 0x00, 0x0E, 0x1F, 0xA3, 0x04, 0x00, 0x03, 0x06,
                                 0x0C, 0x00, 0x8E, 0xC0, 0x8B, 0x0E, 0x06, 0x00, 0x8B, 0xF9, 0x4F, 0x8B};
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"IP 0010h, EXEPACK's text far into the image", plain(0x0100, 0x0010, 30000, text)},
        {"IP 0010h, EXEPACK's text right behind the entry", plain(0x0100, 0x0010, 0x1010, text)},
        {"IP 0012h, EXEPACK's text behind the entry", plain(0x0100, 0x0012, 0x1100, text)},
        {"entry right behind \"RB\", IP 0010h", plain(0x0100, 0x0010, 0x100E, rb)},
        {"entry right behind \"RB\", IP 0012h", plain(0x0100, 0x0012, 0x1010, rb)},
        {"PKLITE's landmark at the entry, version word 1.12", plain(0x0000, 0x0040, 0x40, landmark_code, true)},
        {"PKLITE's landmark behind the entry", plain(0x0000, 0x0040, 0x200, landmark_code)},
        {"PKLITE 1.12's entry code away from the entry", plain(0x0000, 0x0040, 0x400, entry112, true)},
        {"EXEPACK's stub code away from the entry", plain(0x0100, 0x0010, 0x1100, exepack_entry)},
    };
    for (const auto& c : cases) EXPECT_EQ(unpack(c.file).result, 1) << c.what;
}

// The stub is found from the entry point on: bytes before the entry that
// look like its landmark are no part of it and are not decoded from while
// the stub's own landmark decodes.
TEST(ExeUnpack, TheStubIsFoundOnceFromTheEntry) {
    const DosProgram p = qxpack::sample_program(73, 8192);
    const Bytes packed = qxpack::pklite_pack(p);
    const size_t header_end = w(packed, 0x08) * 16u;
    // 40h bytes in front of the stub: a landmark whose data start lies in
    // the stub itself; the entry and the real landmark's byte m move behind them.
    Bytes f(packed.begin(), packed.begin() + static_cast<long>(header_end));
    Bytes front(0x40, 0x90);
    const uint8_t decoy[7] = {0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3, 0x12};
    std::copy(decoy, decoy + 7, front.begin() + 0x10);
    f.insert(f.end(), front.begin(), front.end());
    f.insert(f.end(), packed.begin() + static_cast<long>(header_end), packed.end());
    put_w(f, 0x16, 0xFFF4);  // CS:IP FFF4h:0100h, 40h bytes into the image
    f[qxpack::pklite_m_at(packed) + 0x40] += 4;
    put_w(f, 0x02, static_cast<uint16_t>(f.size() % 512));
    put_w(f, 0x04, static_cast<uint16_t>((f.size() + 511) / 512));
    const Unpacked u = unpack(f);
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
}

// A file cut inside EXEPACK's packed data has lost its stub, but its header
// still says what it is: damaged, never plain. Cut inside the stub's first
// instructions, the same.
TEST(ExeUnpack, ExepackCutInsideItsDataIsDamaged) {
    const DosProgram p = qxpack::sample_program(79, 20480);
    for (bool long_header : {false, true}) {
        qxpack::ExepackOptions opt;
        opt.long_header = long_header;
        const Bytes good = qxpack::exepack_pack(p, opt);
        const size_t x = exepack_header_at(good);
        const char* const name = long_header ? "EXEPACK (18-byte header)" : "EXEPACK (16-byte header)";
        for (size_t keep : {x / 2, x - 1, x + (long_header ? 18u : 16u) + 5}) {
            const Bytes cut(good.begin(), good.begin() + static_cast<long>(keep));
            const Outcome o = unpack_why(cut);
            EXPECT_EQ(o.result, -1) << keep;
            EXPECT_EQ(o.reason, UnpackFailure::Damaged) << keep;
            EXPECT_EQ(o.packer, name) << keep;
        }
    }
}

PackerMarks marks_of(PackerMarks::Kind kind, uint16_t version, int header_len,
                     PkliteStub::Family family = PkliteStub::NoStub) {
    PackerMarks m;
    m.kind = kind;
    m.version = version;
    m.header_len = header_len;
    m.pklite.family = family;
    return m;
}

// Only versions that exist are named, and a version word only where it is a
// release of the stub's family; else the family is.
TEST(PackerText, NamesOnlyVersionsThatExist) {
    const struct {
        PackerMarks marks;
        const char* text;
    } cases[] = {
        {marks_of(PackerMarks::Pklite, 0x10C, 0, PkliteStub::V112), "PKLITE 1.12"},
        {marks_of(PackerMarks::Pklite, 0x100, 0, PkliteStub::V100), "PKLITE 1.00"},
        {marks_of(PackerMarks::Pklite, 0x132, 0, PkliteStub::V150), "PKLITE 1.50"},
        {marks_of(PackerMarks::Pklite, 0x201, 0, PkliteStub::V150), "PKLITE 2.01"},
        {marks_of(PackerMarks::Pklite, 0x001, 0, PkliteStub::V100), "PKLITE 1.00, 1.03 or 1.05"},
        {marks_of(PackerMarks::Pklite, 0x10B, 0, PkliteStub::V112), "PKLITE 1.12 or 1.13"},
        {marks_of(PackerMarks::Pklite, 0x1FF, 0, PkliteStub::V150), "PKLITE 1.50 or 2.01"},
        {marks_of(PackerMarks::Pklite, 0x103, 0, PkliteStub::V100), "PKLITE 1.03"},
        {marks_of(PackerMarks::Pklite, 0x10C, 0, PkliteStub::V100), "PKLITE 1.00, 1.03 or 1.05"},
        {marks_of(PackerMarks::Pklite, 0x10D, 0, PkliteStub::V112), "PKLITE 1.13"},
        {marks_of(PackerMarks::Pklite, 0x000, 0, PkliteStub::V112), "PKLITE 1.12 or 1.13"},
        {marks_of(PackerMarks::Pklite, 0x10F, 0, PkliteStub::V114), "PKLITE 1.15"},
        {marks_of(PackerMarks::Pklite, 0x114, 0, PkliteStub::V114), "PKLITE 1.14 or 1.15"},
        {marks_of(PackerMarks::Pklite, 0x10C, 0, PkliteStub::V114), "PKLITE 1.14 or 1.15"},
        {marks_of(PackerMarks::Pklite, 0x114, 0, PkliteStub::V150), "PKLITE 1.50 or 2.01"},
        {marks_of(PackerMarks::Pklite, 0x201, 0, PkliteStub::V150), "PKLITE 2.01"},
        {marks_of(PackerMarks::Exepack, 0, 18), "EXEPACK (18-byte header)"},
        {marks_of(PackerMarks::None, 0, 0), ""},
    };
    for (const auto& c : cases) {
        char text[64] = "junk";
        packer_text(c.marks, text, sizeof text);
        EXPECT_STREQ(text, c.text) << std::hex << c.marks.version << " " << c.marks.pklite.family;
    }
}

TEST(Exepack, RoundTrip) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const DosProgram p = qxpack::sample_program(seed, 4096);
        const Bytes packed = qxpack::exepack_pack(p);
        ASSERT_TRUE(exepack_detect(packed.data(), packed.size()));
        const Unpacked u = unpack(packed);
        ASSERT_EQ(u.result, 0) << seed;
        expect_program(u.file, p);
        // The extra paragraphs are the packed file's minimum allocation.
        EXPECT_EQ(w(u.file, 0x0A),
                  ((p.ss * 16 + p.sp - qxpack::trimmed_image(p.image).size() + 15) / 16) + p.min_alloc + 16);
    }
}

TEST(Exepack, RelocationGroups) {
    DosProgram p = qxpack::sample_program(7, 1024);
    p.relocs = {0x12345, 0x30000, 0x10010, 0x10010, 0xF0002, 0x00004};
    const Unpacked u = unpack(qxpack::exepack_pack(p));
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
}

TEST(Exepack, TrailingPadding) {
    const DosProgram p = qxpack::sample_program(3, 1024);
    qxpack::ExepackOptions opt;
    opt.ff_padding = 15;
    const Unpacked u = unpack(qxpack::exepack_pack(p, opt));
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
    opt.ff_padding = 16;  // the sixteenth FFh is read as a command byte
    EXPECT_EQ(unpack(qxpack::exepack_pack(p, opt)).result, -1);
}

TEST(Exepack, RelocationTableCut) {
    DosProgram p = qxpack::sample_program(5, 1024);
    p.relocs = {0x00010, 0x10020, 0x30030, 0x40040};
    qxpack::ExepackOptions opt;
    // The image end cuts the table off after group 3, or before the last
    // group's count: damaged.
    for (int groups : {4, 15}) {
        opt.cut_after_group = groups;
        const Outcome o = unpack_why(qxpack::exepack_pack(p, opt));
        EXPECT_EQ(o.result, -1) << groups;
        EXPECT_EQ(o.reason, UnpackFailure::Damaged) << groups;
    }

    // A count inside the image whose offsets are not.
    opt.cut_after_group = 2;
    EXPECT_EQ(unpack(qxpack::chop(qxpack::exepack_pack(p, opt), 1)).result, -1);
}

// A group count that runs past the table takes the next group's count word
// for an offset: the file is damaged.
TEST(Exepack, RelocationCountPastItsTable) {
    DosProgram p = qxpack::sample_program(47, 1024);
    p.relocs = {0x00010, 0x00120, 0x10020};
    const Bytes good = qxpack::exepack_pack(p);
    const char kMsg[] = "Packed file is corrupt";
    const auto msg = std::search(good.begin(), good.end(), kMsg, kMsg + sizeof kMsg - 1);
    ASSERT_NE(msg, good.end());
    const size_t table = static_cast<size_t>(msg - good.begin()) + sizeof kMsg - 1;
    ASSERT_EQ(w(good, table), 2);  // group 0: two entries
    for (const size_t group_at : {table, table + 6 /* group 1 */}) {
        Bytes f = good;
        put_w(f, group_at, static_cast<uint16_t>(w(f, group_at) + 1));
        const Outcome o = unpack_why(f);
        EXPECT_EQ(o.result, -1) << group_at - table;
        EXPECT_EQ(o.reason, UnpackFailure::Damaged) << group_at - table;
        EXPECT_EQ(o.packer, "EXEPACK (16-byte header)") << group_at - table;
    }
}

TEST(Exepack, Failures) {
    const DosProgram p = qxpack::sample_program(9, 1024);
    qxpack::ExepackOptions no_msg;
    no_msg.drop_msg = true;
    EXPECT_EQ(unpack(qxpack::exepack_pack(p, no_msg)).result, -1);

    // Hand-made packed data (the commands are read from the end backwards).
    const struct {
        const char* what;
        Bytes data;
        uint16_t paras;
        int result;
    } cases[] = {
        {"unknown command byte", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x41, 0x01, 0x00, 0xB4}, 2, -1},
        {"copy longer than the input", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x41, 0x20, 0x00, 0xB3}, 4, -1},
        {"copy longer than the output", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x02, 0x00, 0xB3, 0x41, 0x10, 0x00, 0xB0}, 1, -1},
        {"fill longer than the output", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x41, 0x21, 0x00, 0xB1}, 2, -1},
        {"no command left", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x0B, 0x00, 0xB2}, 2, -1},
        {"unpacked size below the packed", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x41, 0x10, 0x00, 0xB1}, 0, -1},
        {"fill of the top paragraph", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x41, 0x10, 0x00, 0xB1}, 2, 0},
    };
    for (const auto& c : cases) {
        qxpack::ExepackOptions opt;
        opt.raw_data = c.data;
        opt.raw_paras = c.paras;
        EXPECT_EQ(unpack(qxpack::exepack_pack(p, opt)).result, c.result) << c.what;
    }
}

TEST(Exepack, LastCommandWithCountZeroLeavesThePackedBytes) {
    DosProgram p = qxpack::sample_program(11, 512);
    qxpack::ExepackOptions opt;
    opt.raw_data = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0x41, 0x00, 0x00, 0xB1};
    opt.raw_paras = 2;
    const Unpacked u = unpack(qxpack::exepack_pack(p, opt));
    ASSERT_EQ(u.result, 0);
    const DosProgram got = qxpack::read_mz(u.file);
    EXPECT_EQ(got.image, opt.raw_data);  // the zero paragraph above it is trimmed
}

TEST(Exepack, HeaderFlaws) {
    const DosProgram p = qxpack::sample_program(13, 1024);
    const Bytes good = qxpack::exepack_pack(p);

    // An IP or CS that leads away from the stub, which lies behind its
    // header at a paragraph of the file, and an image end beyond the file:
    // a damaged file, never taken as plain nor unpacked.
    Bytes bad_ip = good;
    bad_ip[0x14] = 0x12;
    Bytes past_end = good;  // the EXEPACK header lies beyond the image end
    past_end[0x16] = 0xF0;
    const Bytes cut(good.begin(), good.end() - 1);
    for (const Bytes* f : std::initializer_list<const Bytes*>{&bad_ip, &past_end, &cut}) {
        const Outcome o = unpack_why(*f);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.reason, UnpackFailure::Damaged);
        EXPECT_EQ(o.packer, "EXEPACK (16-byte header)");
    }
    const Bytes pk = qxpack::pklite_pack(p);
    EXPECT_EQ(unpack(Bytes(pk.begin(), pk.end() - 1)).result, -1);
}

// The inner table's empty groups are trailing zeros of the first pass's
// image, which its output leaves out: they still count as the table's.
TEST(ExeUnpack, TwoLayers) {
    const DosProgram p = qxpack::sample_program(17, 2048);
    const Bytes inner = qxpack::exepack_pack(p);
    qxpack::PkliteOptions opt;
    opt.large = true;
    const Unpacked u = unpack(qxpack::pklite_pack(as_program(inner), opt));
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
    EXPECT_EQ(unpack(u.file).result, 1);
}

TEST(ExeUnpack, AtMostFourPasses) {
    const DosProgram p = qxpack::sample_program(19, 1024);
    std::vector<Bytes> layers = {qxpack::exepack_pack(p)};
    for (int i = 0; i < 4; ++i) layers.push_back(qxpack::exepack_pack(as_program(layers.back())));

    // Four layers come out plain; five are refused, as the fourth output is
    // still packed.
    Unpacked u = unpack(layers[3]);
    ASSERT_EQ(u.result, 0);
    expect_program(u.file, p);
    const Outcome o = unpack_why(layers[4]);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.reason, UnpackFailure::TooManyLayers);
    EXPECT_EQ(o.packer, "EXEPACK (16-byte header)");
}

TEST(ExeUnpack, FailureInALaterPass) {
    const DosProgram p = qxpack::sample_program(23, 1024);
    qxpack::ExepackOptions no_msg;
    no_msg.drop_msg = true;
    const Bytes inner = qxpack::exepack_pack(p, no_msg);
    EXPECT_EQ(unpack(qxpack::pklite_pack(as_program(inner))).result, -1);
}

}  // namespace
