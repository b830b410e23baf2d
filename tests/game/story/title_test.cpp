// The intro's title animation: its loops' frame counts and pacing, the
// shrink and the zoom by picture size (and the small pictures that would
// never end them), the descent's squeeze of picture 61, the key test that
// returns at once, and the idle loop that ends with the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos_services.h"
#include "tests/game/story/story_fixture.h"

namespace storytest {
namespace {

using namespace story;

constexpr FarAddr kFree{0x0000, 0x184C}, kPalette{0x045E, 0x0700}, kFmemset{0x09B0, 0x2022};
constexpr FarAddr kLoadPics{0x05A3, 0x03EB}, kLoadMusic{0x0293, 0x158F}, kStartSong{0x0293, 0x0030};
constexpr FarAddr kFade{0x045E, 0x00BC}, kSprite{0x0E50, 0x003B}, kImageT{0x0E50, 0x0E0F};
constexpr FarAddr kFlip{0x0E50, 0x0B92}, kRetrace{0x045E, 0x06DB}, kCopyBg{0x0E50, 0x0BBE};
constexpr FarAddr kRotate{0x045E, 0x0547}, kRotateBack{0x045E, 0x0611}, kScaled{0x0E50, 0x0AB1};
constexpr FarAddr kCopyPage{0x045E, 0x0DCB};
constexpr uint16_t kPlaying = 0x0A78, kPictures = 0x0FD8, kInput = 0x1336;

class TitleTest : public StoryTest {
protected:
    uint32_t polls = 0, ticks = 0, passes_e = 0;
    uint32_t key_at = 0;         // poll that holds a key down (0: none)
    uint32_t song_end_pass = 3;  // phase E pass after which the song has ended

    void SetUp() override {
        StoryTest::SetUp();
        for (FarAddr c : {kFree, kPalette, kFmemset, kLoadPics, kLoadMusic, kFade, kSprite, kImageT, kRetrace, kCopyBg,
                          kRotate, kRotateBack, kScaled, kCopyPage}) {
            spy(c);
        }
        spy(kStartSong, [this](CpuRegs*) { poke8(far_block(), kPlaying, 1); });
        spy(kFlip, [this](CpuRegs*) {
            // The idle loop's flips count its passes; the song ends after some.
            const auto& last = spies.calls.back();
            if (last.ret_off == 0x2639 && ++passes_e >= song_end_pass) poke8(far_block(), kPlaying, 0);
        });
        load_program("prolog");
        for (uint16_t w = 0x1200; w < 0x1340; w += 2) poke16(r.DS, w, far_block());
        poke16(r.DS, 0x12D8, seg_rel(0x0E50));
        poke16(r.DS, 0x12B0, seg_rel(0x0E50));
        poke16(seg_rel(0x0E50), 0x12, 0xA000);
        size(60, 200, 40);
        size(61, 320, 44);
        size(62, 320, 30);
        size(63, 80, 40);
        size(64, 90, 30);
        size(65, 64, 48);
        size(72, 100, 10);
        size(73, 120, 10);
        tick_every_poll();
    }
    void size(uint16_t n, uint16_t w, uint16_t h) {
        poke16(far_block(), static_cast<uint16_t>(kPictures + 11 * n), w);
        poke16(far_block(), static_cast<uint16_t>(kPictures + 11 * n + 2), h);
    }
    void tick(CpuRegs* regs) override {
        ++polls;
        if (rd8(regs->DS, 0x0042) != 0) ++ticks;  // a pass waited for its tick
        wr8(regs->DS, 0x0042, 0);
        if (key_at && polls >= key_at) poke16(far_block(), kInput, 0x1000);
        if (polls == 20000) {
            ADD_FAILURE() << "the animation does not end";
            dos_exit_hook(1);
        }
    }
    // Back to the start for another run in the same test.
    void again() {
        spies.calls.clear();
        polls = ticks = passes_e = 0;
        poke16(far_block(), kInput, 0);
        r.SP = qxtest::kStackTop;
    }
    size_t count(FarAddr c, uint16_t ret) const {
        return static_cast<size_t>(std::count_if(spies.calls.begin(), spies.calls.end(), [&](const auto& s) {
            return s.seg == c.seg && s.off == c.off && s.ret_off == ret;
        }));
    }
    std::vector<qxtest::SpyCall> at(uint16_t ret) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.ret_off == ret) out.push_back(c);
        }
        return out;
    }
};

TEST_F(TitleTest, LoopsAndPhasesFrameCounts) {
    ASSERT_TRUE(run(0x0000, 0x1C23).returned);
    EXPECT_EQ(count(kFlip, 0x1DEA), 36u);
    EXPECT_EQ(count(kFlip, 0x1ED5), 36u);
    EXPECT_EQ(count(kFlip, 0x1F86), 30u);
    EXPECT_EQ(count(kFlip, 0x2071), 36u);
    EXPECT_EQ(count(kFlip, 0x217D), 24u);  // w 64: widths 64, 56, ..., 8
    EXPECT_EQ(count(kRotateBack, 0x21AD), 54u);
    EXPECT_EQ(count(kRotateBack, 0x2399), 54u);
    EXPECT_EQ(count(kFlip, 0x231A), (44u + 12) / 8 + 1);  // the descent
    EXPECT_EQ(count(kFlip, 0x24EB), 24u);                 // the zoom
    EXPECT_EQ(count(kFlip, 0x2639), 3u);                  // idle until the song ends
    // Paced: loops 1 to 4, the descent and the two pauses, one tick a pass.
    EXPECT_EQ(ticks, 138u + 54 + 54 + (44 + 12) / 8 + 1);
    // The shrink's widths and the zoom's.
    std::vector<uint16_t> shrink, zoom;
    for (const auto& c : at(0x2159)) shrink.push_back(c.args[2]);
    for (const auto& c : at(0x24BF)) zoom.push_back(c.args[2]);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(shrink[i], 64 - 8 * (i / 3)) << i;
        EXPECT_EQ(zoom[i], 8 + 8 * (i / 3)) << i;
    }
    // Pictures 63 and 64 slide in; 64 stands 12 pixels on in the background.
    const auto right = at(0x2453), left = at(0x246A);
    ASSERT_EQ(right.size(), 24u);
    EXPECT_EQ(right[0].args[0], 80 + 320);
    EXPECT_EQ(right[23].args[0], 80 + 320 - 8 * 23);
    EXPECT_EQ(static_cast<int16_t>(left[0].args[0]), 10 - 90);
    EXPECT_EQ(at(0x2524)[0].args[0], right[23].args[0]);
    EXPECT_EQ(static_cast<int16_t>(at(0x253B)[0].args[0]), static_cast<int16_t>(left[23].args[0]) + 12);
}

TEST_F(TitleTest, ShrinkOfAWidthOfSixtyTakesTwentySevenFrames) {
    size(65, 60, 60);
    ASSERT_TRUE(run(0x0000, 0x1C23).returned);
    std::vector<uint16_t> widths;
    for (const auto& c : at(0x2159)) widths.push_back(c.args[2]);
    ASSERT_EQ(widths.size(), 27u);
    EXPECT_EQ(widths.front(), 60);
    EXPECT_EQ(widths.back(), 4);
}

// Picture 65 under 8x8: both size steps are 0. The shrink shows its one
// size three times and the zoom makes three passes; neither waits for a key.
TEST_F(TitleTest, APictureUnderEightPixelsEndsShrinkAndZoomAfterThreeFrames) {
    size(65, 4, 4);
    ASSERT_TRUE(run(0x0000, 0x1C23).returned);
    EXPECT_EQ(count(kFlip, 0x217D), 3u);
    EXPECT_EQ(count(kFlip, 0x24EB), 3u);
    EXPECT_EQ(count(kFlip, 0x2639), 3u);
    // A height that runs out first ends the shrink there, never at 0 rows.
    again();
    size(65, 60, 16);  // heights 16, 14, ..., 2, then 0 while the width is still 4
    ASSERT_TRUE(run(0x0000, 0x1C23).returned);
    for (const auto& c : at(0x2159)) {
        EXPECT_GT(static_cast<int16_t>(c.args[3]), 0);
    }
    EXPECT_EQ(count(kFlip, 0x217D), 24u);
}

TEST_F(TitleTest, DescentSqueezesPictureSixtyOne) {
    ASSERT_TRUE(run(0x0000, 0x1C23).returned);
    // SI 0, 8, ..., 56 with h61 = 44: y = SI - 3.
    std::vector<std::string> got;
    for (const auto& c : spies.calls) {
        if (c.ret_off == 0x2312) got.push_back("rest");
        if (c.ret_off == 0x22F7)
            got.push_back("squeeze " + std::to_string(c.args[1]) + " " + std::to_string(c.args[3]));
        if (c.ret_off == 0x231A) got.push_back("|");
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"rest", "|", "rest", "|", "squeeze 13 40", "|", "squeeze 21 32", "|",
                                        "squeeze 29 24", "|", "squeeze 37 16", "|", "squeeze 45 8", "|", "rest", "|"}));
}

TEST_F(TitleTest, AKeyHeldDownReturnsAtTheNextKeyTest) {
    struct Row {
        uint32_t poll;
        uint16_t last_ret;
    };
    const Row rows[] = {
        {1, 0x1D57},              // before any sprite: the fade in is the last call
        {10, 0x1DEA},             // loop 1
        {138 + 1, 0x2071},        // the shrink's first test: loop 4's last flip was the last call
        {138 + 24 + 10, 0x21FA},  // phase A does not look; the descent's first test returns
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.poll);
        again();
        key_at = row.poll;
        ASSERT_TRUE(run(0x0000, 0x1C23).returned);
        EXPECT_EQ(spies.calls.back().ret_off, row.last_ret);
    }
}

}  // namespace
}  // namespace storytest
