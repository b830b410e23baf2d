// DAC loads through the real outp shim into the emulated DAC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/palette/pal_fixture.h"
#include "tests/support/param_print.h"

namespace paltest {
namespace {

using qxtest::PrintTo;

struct Build {
    const char* program;
    uint16_t seg, off;
};
// The canonical build and the epilog's own build.
const Build kBuilds[] = {{"stg2", 0x03BF, 0x02EC}, {"epilog", 0x0359, 0x000A}};

class LoadTest : public PalTest, public ::testing::WithParamInterface<Build> {
protected:
    void SetUp() override {
        PalTest::SetUp();
        use(GetParam().program);
        set_buffer(pal);
        set_dac(old);
    }
    void load(uint16_t first, uint16_t last) { run(GetParam().seg, GetParam().off, {kBufOff, kBufSeg, first, last}); }
    static std::vector<uint8_t> masked(std::vector<uint8_t> v) {
        for (uint8_t& b : v) b &= 0x3F;
        return v;
    }
    const std::vector<uint8_t> pal = pattern(1);
    const std::vector<uint8_t> old = masked(pattern(2));
};

TEST_P(LoadTest, AnEmptyRangeWritesOnlyTheIndex) {
    load(10, 9);
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C8, 10}}));
    EXPECT_EQ(dac(), old);
}

TEST_P(LoadTest, OneEntryIsFourWrites) {
    load(121, 121);
    const auto o = outs();
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0], (qxtest::PortAccess{1, 0x3C8, 121}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(o[1 + c], (qxtest::PortAccess{1, 0x3C9, pal[363 + c]}));
    std::vector<uint8_t> want = old;
    for (int c = 0; c < 3; ++c) want[363 + c] = pal[363 + c] & 0x3F;
    EXPECT_EQ(dac(), want);
}

TEST_P(LoadTest, TheWholePaletteIs769WritesAndTheIndexWrapsToZero) {
    load(0, 255);
    EXPECT_EQ(outs().size(), 769u);
    const auto l = loads();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].bytes, pal);  // sent as they are
    EXPECT_EQ(dac(), masked(pal));
    EXPECT_EQ(g_vga.dac_write_index, 0);
    EXPECT_EQ(g_vga.dac_write_step, 0);
}

TEST_P(LoadTest, TheDacKeepsTheLowSixBits) {
    std::vector<uint8_t> p = pal;
    p[30] = 64;
    p[31] = 255;
    p[32] = 70;
    set_buffer(p);
    load(10, 10);
    EXPECT_EQ(loads()[0].bytes, (std::vector<uint8_t>{64, 255, 70}));
    EXPECT_EQ(g_vga.dac[10][0], 0);
    EXPECT_EQ(g_vga.dac[10][1], 63);
    EXPECT_EQ(g_vga.dac[10][2], 6);
}

TEST_P(LoadTest, KeepsTheCallersRegisters) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    load(3, 40);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
}

INSTANTIATE_TEST_SUITE_P(Builds, LoadTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.program); });

// stg3's single colour: its local red, then entry 32 of the palette back.
TEST_F(PalTest, SetDacColorLoadsOneEntryFromThreeBytes) {
    use("stg3");
    const std::vector<uint8_t> pal = pattern(3);
    set_buffer(pal);
    poke_bytes(r.DS, 0x0300, {63, 0, 0});
    run(0x03AC, 0x0362, {0x0300, r.DS, 32});
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C8, 32}, {1, 0x3C9, 63}, {1, 0x3C9, 0}, {1, 0x3C9, 0}}));
    EXPECT_EQ(g_vga.dac[32][0], 63);
    EXPECT_EQ(g_vga.dac[32][1], 0);
    EXPECT_EQ(g_vga.dac[32][2], 0);
    EXPECT_EQ(g_vga.dac_write_index, 33);

    run(0x03AC, 0x0362, {static_cast<uint16_t>(kBufOff + 96), kBufSeg, 32});
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g_vga.dac[32][c], pal[96 + c] & 0x3F);
}

}  // namespace
}  // namespace paltest
