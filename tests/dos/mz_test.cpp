#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "dos/mz.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

struct Reloc {
    uint16_t off, seg;
};

// An MZ file: a 32-byte header (2 paragraphs) with the relocation table at
// 1Ch, then the image. last_page and pages default to what the size gives.
struct MzParts {
    std::vector<uint8_t> image;
    std::vector<Reloc> relocs;
    int last_page = -1, pages = -1;
    uint16_t header_paras = 0;  // 0: as needed
    uint16_t min_extra = 0x10, ss = 0x0100, sp = 0x0800, ip = 0x0010, cs = 0x0002;
};

void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::string make_mz(const MzParts& s) {
    const size_t table_end = 0x1C + 4 * s.relocs.size();
    const uint16_t paras = s.header_paras ? s.header_paras : static_cast<uint16_t>((table_end + 15) / 16);
    std::vector<uint8_t> f(size_t{paras} * 16, 0);
    f.insert(f.end(), s.image.begin(), s.image.end());
    f[0] = 'M';
    f[1] = 'Z';
    const size_t total = f.size();
    put16(f, 0x02, static_cast<uint16_t>(s.last_page >= 0 ? s.last_page : total % 512));
    put16(f, 0x04, static_cast<uint16_t>(s.pages >= 0 ? s.pages : (total + 511) / 512));
    put16(f, 0x06, static_cast<uint16_t>(s.relocs.size()));
    put16(f, 0x08, paras);
    put16(f, 0x0A, s.min_extra);
    put16(f, 0x0E, s.ss);
    put16(f, 0x10, s.sp);
    put16(f, 0x14, s.ip);
    put16(f, 0x16, s.cs);
    put16(f, 0x18, 0x1C);
    for (size_t i = 0; i < s.relocs.size(); ++i) {
        put16(f, 0x1C + 4 * i, s.relocs[i].off);
        put16(f, 0x1E + 4 * i, s.relocs[i].seg);
    }
    return {f.begin(), f.end()};
}

class MzTest : public MachineTest {
protected:
    TempDir dir;
    std::string path;

    int load(const std::string& bytes, const char* tail, MzLoadInfo* info) {
        path = dir.at("PROG.EXE");
        dir.write("PROG.EXE", bytes);
        return mz_load(path.c_str(), 0x0800, tail, info);
    }
};

TEST_F(MzTest, CopiesRelocatesAndReports) {
    MzParts s;
    s.image.assign(0x30, 0);
    for (size_t i = 0; i < s.image.size(); ++i) s.image[i] = static_cast<uint8_t>(0x40 + i);
    put16(s.image, 0x04, 0x0123);  // plain: 0123h + 0800h
    put16(s.image, 0x08, 0xFFF0);  // the sum wraps at 16 bits
    put16(s.image, 0x20, 0x0001);  // reached through a segment that wraps
    s.relocs = {{0x0004, 0x0000}, {0x0008, 0x0000}, {0x0020 - 0x10, 0x0001}, {0x1000, 0xF900}};
    g_load_seg = 0x1000;
    MzLoadInfo info{};
    ASSERT_EQ(load(make_mz(s), nullptr, &info), 0);

    EXPECT_EQ(g_load_seg, 0x0800);
    EXPECT_EQ(peek8(0x0800, 0x00), 0x40);
    EXPECT_EQ(peek8(0x0800, 0x2F), 0x6F);
    EXPECT_EQ(peek16(0x0800, 0x04), 0x0923);
    EXPECT_EQ(peek16(0x0800, 0x08), 0x07F0);
    EXPECT_EQ(peek16(0x0800, 0x20), 0x0801);
    // (0800h + F900h) & FFFFh = 0100h: the word at 0100:1000 = linear 2000h.
    EXPECT_EQ(ram[0x2000] | (ram[0x2001] << 8), 0x0800);

    EXPECT_EQ(info.psp, 0x07F0);
    EXPECT_EQ(info.load_seg, 0x0800);
    EXPECT_EQ(info.cs, 0x0802);
    EXPECT_EQ(info.ip, 0x0010);
    EXPECT_EQ(info.ss, 0x0900);
    EXPECT_EQ(info.sp, 0x0800);
    EXPECT_EQ(info.image_bytes, 0x30u);
    EXPECT_EQ(info.reloc_count, 4);
    EXPECT_EQ(info.first_free, 0x0800 + 0x10 + 3);
}

TEST_F(MzTest, LastPageZeroCountsAWholePage) {
    MzParts s;
    s.image.assign(1024 - 32, 0xAB);  // header 32 bytes + image = two full pages
    s.last_page = 0;
    s.pages = 2;
    MzLoadInfo info{};
    ASSERT_EQ(load(make_mz(s), nullptr, &info), 0);
    EXPECT_EQ(info.image_bytes, 1024u - 32);
    EXPECT_EQ(peek8(0x0800, 1024 - 33), 0xAB);
}

TEST_F(MzTest, PrefixHoldsTheCommandTail) {
    struct Case {
        std::string tail;
        size_t stored;
    };
    const Case cases[] = {{" k P", 4}, {std::string(126, 'x'), 126}, {std::string(127, 'y'), 126}};
    for (const Case& c : cases) {
        std::memset(&ram[0x7F00], 0xEE, 256);
        MzParts s;
        s.image.assign(16, 0);
        ASSERT_EQ(load(make_mz(s), c.tail.c_str(), nullptr), 0);
        EXPECT_EQ(peek8(0x07F0, 0x00), 0xCD);
        EXPECT_EQ(peek8(0x07F0, 0x01), 0x20);
        EXPECT_EQ(peek16(0x07F0, 0x02), 0xA000);
        EXPECT_EQ(peek8(0x07F0, 0x04), 0x00);
        EXPECT_EQ(peek8(0x07F0, 0x80), c.stored);
        const std::vector<uint8_t> stored = peek_bytes(0x07F0, 0x81, c.stored);
        EXPECT_EQ(std::string(stored.begin(), stored.end()), c.tail.substr(0, c.stored));
        EXPECT_EQ(peek8(0x07F0, static_cast<uint16_t>(0x81 + c.stored)), 0x0D);
    }
}

TEST_F(MzTest, NullTailGivesAnEmptyTail) {
    MzParts s;
    s.image.assign(16, 0);
    ASSERT_EQ(load(make_mz(s), nullptr, nullptr), 0);
    EXPECT_EQ(peek8(0x07F0, 0x80), 0);
    EXPECT_EQ(peek8(0x07F0, 0x81), 0x0D);
}

TEST_F(MzTest, BadFilesAreReportedAndNothingIsLoaded) {
    MzParts ok;
    ok.image.assign(64, 0x11);
    const std::string good = make_mz(ok);

    std::string not_mz = good;
    not_mz[0] = 'Z';
    MzParts longer = ok;
    longer.pages = 2;  // claims more than the file holds
    MzParts below_header = ok;
    below_header.pages = 1;
    below_header.last_page = 16;  // 16 bytes, header 32
    MzParts huge = ok;
    huge.image.assign(0x98001, 0);  // 0800:0000 + this passes A0000h
    std::vector<uint8_t> t(good.begin(), good.end());
    put16(t, 0x06, 0x4000);  // a relocation table far past the end

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"short", "MZ" + std::string(20, '\0'), "not an MZ file"},
        {"signature", not_mz, "not an MZ file"},
        {"larger than the file", make_mz(longer), "bad header"},
        {"smaller than the header", make_mz(below_header), "bad header"},
        {"too large", make_mz(huge), "image too large"},
        {"relocations past the end", std::string(t.begin(), t.end()), "bad relocation table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram[0x8000] = 0x5A;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(c.bytes, nullptr, nullptr), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": " + c.message + "\n");
        EXPECT_EQ(ram[0x8000], 0x5A);
    }
}

TEST_F(MzTest, MissingFileIsReportedWithTheSystemError) {
    const std::string missing = dir.at("NONE.EXE");
    testing::internal::CaptureStderr();
    EXPECT_EQ(mz_load(missing.c_str(), 0x0800, nullptr, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace qxtest
