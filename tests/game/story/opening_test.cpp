// The intro's opening against its step table: the whole trace of callee and
// return offset, the frames of its three loops with their pictures and
// places, and the wait for the song's end, which no key ends.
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
constexpr FarAddr kFill{0x045E, 0x04F8}, kFade{0x045E, 0x00BC}, kSprite{0x0E50, 0x003B};
constexpr FarAddr kImageT{0x0E50, 0x0E0F}, kFlip{0x0E50, 0x0B92}, kWait{0x040A, 0x04BB};
constexpr uint16_t kPlaying = 0x0A78, kPictures = 0x0FD8;

class Opening : public StoryTest {
protected:
    uint32_t song_ticks = 30, polls = 0, song_polls = 0;
    uint8_t flag_at_load = 0, song_at_start = 0;

    void SetUp() override {
        StoryTest::SetUp();
        for (FarAddr c : {kFree, kPalette, kFmemset, kLoadPics, kFill, kFade, kSprite, kImageT, kFlip, kWait}) spy(c);
        spy(kLoadMusic, [this](CpuRegs*) { flag_at_load = peek8(far_block(), 0x1360 + 15); });
        spy(kStartSong, [this](CpuRegs*) {
            song_at_start = peek8(far_block(), 0x26BC);
            poke8(far_block(), kPlaying, 1);
        });
        load_program("prolog");
        for (uint16_t w : {0x1316, 0x126E, 0x12C6, 0x12FC}) poke16(r.DS, w, far_block());
        poke16(far_block(), kPictures + 11 * 12, 101);
        poke16(far_block(), kPictures + 11 * 12 + 2, 60);
        tick_every_poll();
    }
    void tick(CpuRegs* regs) override {
        ++polls;
        wr8(regs->DS, 0x0042, 0);
        // Keys are down all the time: nothing before the timed wait looks.
        poke16(far_block(), 0x1336, 0x1000);
        if (peek8(far_block(), kPlaying) && ++song_polls >= song_ticks) poke8(far_block(), kPlaying, 0);
        if (polls == 5000) {
            ADD_FAILURE() << "a wait does not end";
            dos_exit_hook(1);
        }
    }
};

TEST_F(Opening, TheStepsInOrder) {
    ASSERT_TRUE(run(0x0000, 0x19BA).returned);
    std::vector<std::string> want = {hex_call(kFree, 0x19F5),      hex_call(kPalette, 0x19FE),
                                     hex_call(kFmemset, 0x1A16),   hex_call(kLoadPics, 0x1A1E),
                                     hex_call(kLoadMusic, 0x1A2D), hex_call(kStartSong, 0x1A3C),
                                     hex_call(kFill, 0x1A45),      hex_call(kFade, 0x1A51)};
    const auto frames = [&](int n, FarAddr blit, uint16_t fill, uint16_t b, uint16_t flip) {
        for (int i = 0; i < n; ++i) {
            want.push_back(hex_call(kFill, fill));
            want.push_back(hex_call(blit, b));
            want.push_back(hex_call(kFlip, flip));
        }
    };
    frames(24, kSprite, 0x1A63, 0x1A82, 0x1A8A);
    frames(5, kSprite, 0x1ABA, 0x1AD9, 0x1AE1);
    frames(13, kImageT, 0x1B11, 0x1B2E, 0x1B36);
    for (const std::string& s :
         {hex_call(kFill, 0x1B60), hex_call(kSprite, 0x1B78), hex_call(kSprite, 0x1B90), hex_call(kFlip, 0x1B98),
          hex_call(kFade, 0x1BB7), hex_call(kFree, 0x1BBF), hex_call(kFmemset, 0x1BD4), hex_call(kLoadPics, 0x1BDC),
          hex_call(kFill, 0x1BE5), hex_call(kSprite, 0x1BFD), hex_call(kFlip, 0x1C05), hex_call(kFade, 0x1C0E),
          hex_call(kWait, 0x1C1A)}) {
        want.push_back(s);
    }
    EXPECT_EQ(trail(), want);
    EXPECT_EQ(flag_at_load, 1);
    EXPECT_EQ(song_at_start, 15);
}

TEST_F(Opening, PicturesPlacesAndArguments) {
    ASSERT_TRUE(run(0x0000, 0x19BA).returned);
    std::vector<uint16_t> pictures;
    for (const auto& c : spies.calls) {
        if (c.ret_off == 0x1A82 || c.ret_off == 0x1AD9 || c.ret_off == 0x1B2E) {
            pictures.push_back(static_cast<uint16_t>((c.args[2] - kPictures) / 11));
            EXPECT_EQ(c.args[3], far_block());
            // Sprites centred; loop C at the corner that centres picture 12.
            const bool corner = c.ret_off == 0x1B2E;
            EXPECT_EQ(c.args[0], corner ? (321 - 101) / 2 : 160);
            EXPECT_EQ(c.args[1], corner ? (201 - 60) / 2 : 100);
        }
        if (c.ret_off == 0x1A63 || c.ret_off == 0x1A45) {
            EXPECT_EQ(c.args[0], 15);
        }
        if (c.ret_off == 0x1BE5) {
            EXPECT_EQ(c.args[0], 255);
        }
        if (c.ret_off == 0x1A16) {
            EXPECT_EQ(std::vector<uint16_t>(c.args.begin(), c.args.begin() + 4),
                      (std::vector<uint16_t>{0x0009, far_block(), 1, 38}));
        }
        if (c.ret_off == 0x1BD4) {
            EXPECT_EQ(std::vector<uint16_t>(c.args.begin(), c.args.begin() + 4),
                      (std::vector<uint16_t>{0x0043, far_block(), 1, 1}));
        }
        if (c.ret_off == 0x1B90) {
            EXPECT_EQ(c.args[0], 162);
            EXPECT_EQ(c.args[1], 115);
            EXPECT_EQ(c.args[2], kPictures + 11 * 25);
        }
        if (c.ret_off == 0x1C1A) {
            EXPECT_EQ(c.args[0], 5000);
        }
        if (c.ret_off == 0x1A51 || c.ret_off == 0x1C0E) {
            EXPECT_EQ(c.args[0], 0);
        }
        if (c.ret_off == 0x1BB7) {
            EXPECT_EQ(c.args[0], 1);
        }
    }
    std::vector<uint16_t> want;
    for (uint16_t n = 1; n <= 24; ++n) want.push_back(n);
    for (uint16_t n = 8; n <= 12; ++n) want.push_back(n);
    for (uint16_t n = 26; n <= 38; ++n) want.push_back(n);
    EXPECT_EQ(pictures, want);
}

TEST_F(Opening, TheLastFrameStaysUntilTheSongHasEnded) {
    for (uint32_t ticks : {1u, 42u, 43u, 400u}) {
        SCOPED_TRACE(ticks);
        song_ticks = ticks;
        polls = song_polls = 0;
        spies.calls.clear();
        r.SP = qxtest::kStackTop;
        ASSERT_TRUE(run(0x0000, 0x19BA).returned);
        // One poll a frame, then the wait polls until the song has ended.
        EXPECT_EQ(polls, std::max<uint32_t>(42, ticks));
    }
}

}  // namespace
}  // namespace storytest
