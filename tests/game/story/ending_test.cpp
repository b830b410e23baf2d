// The ending's script against the step tables: its loops' pass counts with
// voice off and on, its voice chains (clips that play, clips that are
// missing), the Esc checkpoints, the music fade by device, and the credits
// roll with its dissolve and its last lines. Every service of another part
// of the program is a spy; a scripted poll is the timer tick (it clears the
// pacing flag), ends clips and songs and presses keys.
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

constexpr FarAddr kFree{0x0000, 0x1621}, kLoadMusic{0x01B2, 0x1663}, kStartSong{0x01B2, 0x0085};
constexpr FarAddr kPalette{0x0359, 0x066D}, kDac{0x0359, 0x000A}, kRotate{0x0359, 0x0574};
constexpr FarAddr kFade{0x0359, 0x00BF}, kFill{0x0359, 0x0525}, kRetrace{0x0359, 0x0648};
constexpr FarAddr kBgDraw{0x0359, 0x080A}, kText{0x06A8, 0x05DB}, kLoadPics{0x06A8, 0x02F4};
constexpr FarAddr kSprite{0x0D06, 0x003B}, kImage{0x0D06, 0x0385}, kImageT{0x0D06, 0x0E0F};
constexpr FarAddr kCopyBg{0x0D06, 0x0BBE}, kFlip{0x0D06, 0x0B92}, kWait{0x0337, 0x019C};
constexpr FarAddr kPlay{0x018F, 0x009B}, kCtvStop{0x0B4C, 0x0417}, kClose{0x085B, 0x2C98};
constexpr FarAddr kMusStop{0x01B2, 0x04C5}, kScaled{0x0D06, 0x0AB1}, kSin{0x075F, 0x0004};
constexpr FarAddr kCopyPage{0x0359, 0x07BF}, kFmemset{0x085B, 0x211E}, kChain{0x0000, 0x16BD};

constexpr uint16_t kPacing = 0x0042, kFadeFlag = 0x0043, kStatus = 0x139E;
constexpr uint16_t kVoice = 0x108B, kDevice = 0x108A, kScan = 0x1089, kInput = 0x10AC;
constexpr uint16_t kPlaying = 0x0A42, kAttenuation = 0x24BE;
constexpr uint16_t kPictures = 0x0FA2;
constexpr uint16_t kHandle = 9;
constexpr uint32_t kMaxPolls = 20000;

class Ending : public StoryTest {
protected:
    // The scenario.
    uint8_t voice = 0, device = 2;
    bool clips_exist = true;
    uint32_t clip_ticks = 4;  // polls a clip plays
    uint32_t song_ticks = 0;  // polls the credits song plays (0: ended at once)
    uint32_t key_at = 0;      // poll that presses a key (0: none)
    uint8_t key_scan = 0x01;

    // What the run saw.
    uint32_t polls = 0, clip_polls = 0, song_polls = 0;
    int attenuation_at_stop = -1, fade_flag_at_stop = -1;
    std::vector<std::string> clip_names;

    void SetUp() override {
        StoryTest::SetUp();
        for (FarAddr c :
             {kFree,   kLoadMusic, kPalette, kDac,    kRotate, kFade, kFill,   kRetrace,  kBgDraw,  kText, kLoadPics,
              kSprite, kImage,     kImageT,  kCopyBg, kFlip,   kWait, kScaled, kCopyPage, kFmemset, kChain}) {
            spy(c);
        }
        spy(kStartSong, [this](CpuRegs*) {
            poke8(far_block(), kPlaying, 1);
            song_polls = 0;
        });
        spy(kMusStop, [this](CpuRegs* regs) {
            poke8(far_block(), kPlaying, 0);
            if (attenuation_at_stop < 0) {
                attenuation_at_stop = peek8(far_block(), kAttenuation);
                fade_flag_at_stop = rd8(regs->DS, kFadeFlag);
            }
        });
        spy(kSin, [](CpuRegs* regs) { regs->AX = 0; });
        spy(kPlay, [this](CpuRegs* regs) {
            const uint16_t off = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
            const uint16_t seg = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6));
            std::string name;
            for (uint16_t i = 0; i < 14 && rd8(seg, static_cast<uint16_t>(off + i)); ++i) {
                name += static_cast<char>(rd8(seg, static_cast<uint16_t>(off + i)));
            }
            clip_names.push_back(name);
            regs->AX = clips_exist ? kHandle : 0;
            if (clips_exist) {
                wr16(regs->DS, kStatus, 0xFFFF);
                clip_polls = 0;
            }
        });
        spy(kCtvStop, [](CpuRegs* regs) { wr16(regs->DS, kStatus, 0); });
        spy(kClose, [](CpuRegs* regs) { regs->AX = 6; });
        load_program("epilog");
        const uint16_t blitter = seg_rel(0x0D06);
        for (uint16_t w = 0x171C; w <= 0x17B2; w += 2) poke16(r.DS, w, far_block());
        for (uint16_t w : {0x1720, 0x1732, 0x175A, 0x176A, 0x176E, 0x1774, 0x178A, 0x17A2, 0x17AC}) {
            poke16(r.DS, w, blitter);
        }
        poke16(r.DS, 0x17AA, r.DS);    // the tick counter is the data group's
        poke16(r.DS, 0x17A4, 0x5000);  // the canvas buffer's pointer
        poke16(0x5000, 0, 0x0000);
        poke16(0x5000, 2, 0x5100);
        poke16(blitter, 0x12, 0xA000);
        // Clip names and formats of the data group.
        put_ds(0x1728, "E1.VOC");
        put_ds(0x1734, "E2.VOC");
        put_ds(0x173E, "E%d.VOC");
        put_ds(0x1748, "E3.VOC");
        put_ds(0x1752, "E4.VOC");
        put_ds(0x175E, "F%d.VOC");
        put_ds(0x1778, "E6.VOC");
        put_ds(0x1782, "G%d.VOC");
        put_ds(0x178C, "E8.VOC");
        put_ds(0x1793, "H%d.VOC");
        picture(4, 50, 30);
        picture(7, 64, 48);
        picture(13, 20, 30);
        picture(16, 30, 40);
        picture(17, 30, 60);
        picture(20, 100, 40);
        tick_every_poll();
    }
    void picture(uint16_t n, uint16_t w, uint16_t h) { picture_size(kPictures, n, w, h); }

    // One timer tick: the pacing flag cleared, the tick counter on, a clip
    // or the song ended after its ticks, a key pressed at its poll.
    void tick(CpuRegs* regs) override {
        ++polls;
        wr8(regs->DS, kPacing, 0);
        wr16(regs->DS, 0x0D2C, static_cast<uint16_t>(rd16(regs->DS, 0x0D2C) + 1));
        if (rd16(regs->DS, kStatus) != 0 && ++clip_polls >= clip_ticks) wr16(regs->DS, kStatus, 0);
        if (peek8(far_block(), kPlaying) != 0 && ++song_polls >= song_ticks) poke8(far_block(), kPlaying, 0);
        if (polls == key_at) {
            poke8(far_block(), kScan, key_scan);
            poke16(far_block(), kInput, static_cast<uint16_t>(peek16(far_block(), kInput) | 0x1000));
        }
        if (polls == kMaxPolls) {
            ADD_FAILURE() << "a wait does not end";
            dos_exit_hook(1);
        }
    }

    Outcome play() {
        poke8(far_block(), kVoice, voice);
        poke8(far_block(), kDevice, device);
        return run(0x0000, 0x00D5);
    }
    size_t count(FarAddr c, uint16_t ret) const {
        return static_cast<size_t>(std::count_if(spies.calls.begin(), spies.calls.end(), [&](const auto& s) {
            return s.seg == c.seg && s.off == c.off && s.ret_off == ret;
        }));
    }
    size_t count_rets(FarAddr c, std::initializer_list<uint16_t> rets) const {
        size_t n = 0;
        for (uint16_t ret : rets) n += count(c, ret);
        return n;
    }
};

// The flips that end each loop's passes, by scene.
struct Loop {
    const char* name;
    uint16_t flip_ret;
};
constexpr Loop kLoops[] = {{"scene 1", 0x03FD},       {"scene 2", 0x06F2},      {"scene 3", 0x0885},
                           {"scene 4 blink", 0x09CF}, {"scene 4 rise", 0x0A83}, {"scene 5", 0x0CA1},
                           {"scene 6", 0x0E0A},       {"scene 7", 0x0FDA},      {"credits", 0x1537}};

TEST_F(Ending, VoiceOffLoopLengthsAndTheChain) {
    const Outcome o = play();
    ASSERT_TRUE(o.returned);
    const size_t want[] = {66, 73, 90, 88, 2 * 20 + 12, 83, 90, 121, 145 + 53 * 15};
    for (size_t i = 0; i < std::size(kLoops); ++i) {
        EXPECT_EQ(count(kFlip, kLoops[i].flip_ret), want[i]) << kLoops[i].name;
    }
    EXPECT_TRUE(clip_names.empty());
    EXPECT_EQ(count_rets(kCtvStop, {0x0455, 0x074A, 0x0CF9, 0x1032}), 0u);
    EXPECT_EQ(spies.calls.back().ret_off, 0x161B);
    EXPECT_EQ(hex_call({spies.calls.back().seg, spies.calls.back().off}, spies.calls.back().ret_off),
              hex_call(kChain, 0x161B));
    // The cards' captions and the scene lines: lines 0 and 2 on the cards.
    EXPECT_EQ(count(kText, 0x0196), 1u);
    EXPECT_EQ(count(kText, 0x04DF), 1u);
    EXPECT_EQ(count(kText, 0x03F1), 66u);
    EXPECT_EQ(count(kText, 0x06D9), 4u * 73);
    EXPECT_EQ(count(kText, 0x0C88), 5u * 83);
}

// Every text call takes its five words off the stack again: the stack
// pointer at each call of one site stays where it was on the first pass, so
// the long loops of scene lines and credits do not run the stack down.
TEST_F(Ending, TextCallsLeaveTheStackAsTheyFoundIt) {
    const Outcome o = play();
    ASSERT_TRUE(o.returned);
    for (uint16_t site : {0x03F1, 0x06D9, 0x0C88, 0x0FC1, 0x14E8}) {
        SCOPED_TRACE(site);
        std::vector<uint16_t> sps;
        for (const auto& c : spies.calls) {
            if (c.seg == kText.seg && c.off == kText.off && c.ret_off == site) sps.push_back(c.sp);
        }
        ASSERT_GT(sps.size(), 10u);
        EXPECT_EQ(*std::min_element(sps.begin(), sps.end()), *std::max_element(sps.begin(), sps.end()));
    }
}

TEST_F(Ending, SceneOneLineScrollsFromRow184To119) {
    play();
    std::vector<int16_t> rows;
    for (const auto& c : spies.calls) {
        if (c.ret_off == 0x03F1) rows.push_back(static_cast<int16_t>(c.args[1]));
    }
    ASSERT_EQ(rows.size(), 66u);
    EXPECT_EQ(rows.front(), 184);
    EXPECT_EQ(rows.back(), 119);
    // Scene 7: no line at a row of 20 or less among the first five.
    for (const auto& c : spies.calls) {
        if (c.ret_off != 0x0FC1) continue;
        const uint16_t line = static_cast<uint16_t>((c.args[3] - 0x0048) / 41);
        if (line <= 16) {
            EXPECT_GT(static_cast<int16_t>(c.args[1]) - 20 * (line - 12), 20) << line;
        }
    }
}

TEST_F(Ending, VoiceOnPlaysTheClipsAndDrawsNoSceneLine) {
    voice = 2;
    const Outcome o = play();
    ASSERT_TRUE(o.returned);
    // A clip plays 4 ticks, then the chain waits 19 idle passes: 22 passes a clip.
    const size_t want[] = {22, 44, 90, 88, 52, 44, 90, 110};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(count(kFlip, kLoops[i].flip_ret), want[i]) << kLoops[i].name;
    }
    EXPECT_EQ(clip_names, (std::vector<std::string>{"E1.VOC", "E2.VOC", "E3.VOC", "E4.VOC", "F5.VOC", "E6.VOC",
                                                    "G7.VOC", "E8.VOC", "H9.VOC", "H10.VOC", "H11.VOC", "H12.VOC"}));
    for (uint16_t ret : {0x0196, 0x04DF, 0x03F1, 0x06D9, 0x0C88, 0x0FC1}) EXPECT_EQ(count(kText, ret), 0u) << ret;
    // The voice outputs are stopped and closed after the scenes.
    EXPECT_EQ(count_rets(kCtvStop, {0x0455, 0x074A, 0x0CF9, 0x1032}), 4u);
    for (const auto& c : spies.calls) {
        if (c.seg == kClose.seg && c.off == kClose.off) {
            EXPECT_EQ(c.args[0], kHandle);
        }
    }
}

TEST_F(Ending, MissingClipFilesMoveOnAfterTheGap) {
    voice = 2;
    clips_exist = false;
    ASSERT_TRUE(play().returned);
    const size_t want[] = {19, 38, 90, 88, 52, 38, 90, 95};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(count(kFlip, kLoops[i].flip_ret), want[i]) << kLoops[i].name;
    }
    for (const auto& c : spies.calls) {
        if (c.seg == kClose.seg && c.off == kClose.off) {
            EXPECT_EQ(c.args[0], 0);
        }
    }
}

TEST_F(Ending, EscAtEachCheckpointReturnsWithoutAFade) {
    // Passes before each loop with voice off, and the last call of its pass.
    struct Row {
        uint32_t poll;
        uint16_t last_ret;
    };
    const Row rows[] = {
        {10, 0x03FD},                               // scene 1
        {66 + 5, 0x06F2},                           // scene 2
        {66 + 73 + 5, 0x0885},                      // scene 3
        {66 + 73 + 90 + 5, 0x09CF},                 // scene 4, blink
        {66 + 73 + 90 + 88 + 5, 0x0A83},            // scene 4, rise
        {66 + 73 + 90 + 88 + 52 + 5, 0x0CA1},       // scene 5
        {66 + 73 + 90 + 88 + 52 + 83 + 5, 0x0E0A},  // scene 6
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.poll);
        spies.calls.clear();
        polls = 0;
        key_at = row.poll;
        poke16(far_block(), kInput, 0);
        poke8(far_block(), kScan, 0);
        r.SP = qxtest::kStackTop;
        const Outcome o = play();
        ASSERT_TRUE(o.returned);
        EXPECT_EQ(spies.calls.back().ret_off, row.last_ret);
        EXPECT_EQ(count(kChain, 0x161B), 0u);
    }
}

TEST_F(Ending, EscReleasedOrInSceneSevenGoesOn) {
    key_at = 10;
    key_scan = 0x81;
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kChain, 0x161B), 1u);
    EXPECT_EQ(count(kFlip, 0x03FD), 10u);
}

TEST_F(Ending, MusicFadeRunsAHundredPassesForTheMidiDevicesOnly) {
    for (uint8_t dev : {1, 2, 3, 4}) {
        SCOPED_TRACE(int(dev));
        device = dev;
        attenuation_at_stop = -1;
        spies.calls.clear();
        polls = 0;
        r.SP = qxtest::kStackTop;
        ASSERT_TRUE(play().returned);
        // The first mus_stop of the run is the fade's.
        EXPECT_EQ(attenuation_at_stop, dev >= 3 ? 100 : 0);
        EXPECT_EQ(fade_flag_at_stop, 0);
    }
}

TEST_F(Ending, CreditsDissolveInAndOutAndTheLastLines) {
    song_ticks = 2000;  // the song outlasts the scroll: the roll waits for it
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kImageT, 0x13FE), 19u);  // dissolving in
    EXPECT_EQ(count(kImageT, 0x1438), 19u);  // dissolving out
    // Drawn unchanged from line 1 to 50, and twice on the pass the dissolve
    // completes.
    EXPECT_EQ(count(kImageT, 0x146C), static_cast<size_t>(50 * 15 - 19 + 1));
    for (const auto& c : spies.calls) {
        if (c.ret_off != 0x14E8) continue;
        const uint16_t i = static_cast<uint16_t>((c.args[3] - 0x037D) / 42);
        EXPECT_LE(i, 56u);
        EXPECT_GT(static_cast<int16_t>(c.args[1]), 20);
        EXPECT_LT(static_cast<int16_t>(c.args[1]), 200);
    }
    // The roll went on until the song ended.
    EXPECT_GE(count(kFlip, 0x1537), 2000u - 1);
    EXPECT_EQ(count(kChain, 0x161B), 1u);
}

// From the 3240th tick of the roll the picture shrinks in the middle of the
// screen instead of circling, one row and column a pass, until a size is 1.
TEST_F(Ending, ALongSongShrinksTheCirclingPictureAway) {
    song_ticks = 3300;
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kSprite, 0x1318), 3239u);
    std::vector<std::pair<uint16_t, uint16_t>> sizes;
    for (const auto& c : spies.calls) {
        if (c.ret_off != 0x138E) continue;
        sizes.emplace_back(c.args[2], c.args[3]);
        EXPECT_EQ(c.args[0], (320 - c.args[2]) / 2);
        EXPECT_EQ(c.args[1], (200 - c.args[3]) / 2);
    }
    ASSERT_EQ(sizes.size(), 47u);  // picture 7 is 64x48
    EXPECT_EQ(sizes.front(), (std::pair<uint16_t, uint16_t>{63, 47}));
    EXPECT_EQ(sizes.back(), (std::pair<uint16_t, uint16_t>{17, 1}));
}

}  // namespace
}  // namespace storytest
