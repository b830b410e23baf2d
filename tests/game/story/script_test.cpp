// The intro's story script against its step tables: the scene set-ups as
// traces, the pass counts of its ten loops, the blink of entry 121, the
// palette thirds of the third scene, the zoom's sizes and pictures, the wipe
// positions, the Esc checkpoints, the voice chains and what SI and the frame
// carry from scene to scene. Every service of another part of the program is
// a spy; sprintf runs through the real runtime; a scripted poll is the timer
// tick (it clears the pacing flag), ends clips and songs and presses keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_services.h"
#include "host/vga.h"
#include "tests/game/story/story_fixture.h"

namespace storytest {
namespace {

using namespace story;

constexpr FarAddr kFree{0x0000, 0x184C}, kLoadMusic{0x0293, 0x158F}, kStartSong{0x0293, 0x0030};
constexpr FarAddr kMusStop{0x0293, 0x046F}, kPalette{0x045E, 0x0700}, kDac{0x045E, 0x000C};
constexpr FarAddr kRotate{0x045E, 0x0547}, kFade{0x045E, 0x00BC}, kFill{0x045E, 0x04F8};
constexpr FarAddr kRetrace{0x045E, 0x06DB}, kCopyRect{0x045E, 0x07AA}, kWipe{0x045E, 0x08B7};
constexpr FarAddr kFadeStep{0x045E, 0x09DD}, kText{0x05A3, 0x06BC}, kLoadPics{0x05A3, 0x03EB};
constexpr FarAddr kSprite{0x0E50, 0x003B}, kImage{0x0E50, 0x0385}, kImage2{0x0E50, 0x0D89};
constexpr FarAddr kScaled{0x0E50, 0x0AB1}, kCopyBg{0x0E50, 0x0BBE}, kFlip{0x0E50, 0x0B92};
constexpr FarAddr kWait{0x040A, 0x04BB}, kPlay{0x026C, 0x00A3}, kCtvStop{0x0C96, 0x0413};
constexpr FarAddr kClose{0x09B0, 0x2BE4};

constexpr uint16_t kPacing = 0x0042, kFadeFlag = 0x0043, kStatus = 0x0E90;
constexpr uint16_t kVoice = 0x1313, kScan = 0x1311, kInput = 0x1336, kPlaying = 0x0A78;
constexpr uint16_t kStepWord = 0x1352, kWipePos = 0x132A, kPalPtr = 0x0FC0, kPictures = 0x0FD8;
constexpr uint16_t kBlitSeg = 0x0E50, kPalSeg = 0x5000;
constexpr uint16_t kHandle = 9;

// The flips that end the passes of each loop.
struct Loop {
    const char* name;
    uint16_t flip_ret;
};
constexpr Loop kLoops[] = {{"passage 1", 0x03D5}, {"passage 2", 0x07B7}, {"passage 3", 0x0B58},
                           {"zoom", 0x0D9C},      {"wipe", 0x0FA7},      {"rise", 0x121B},
                           {"fly-in", 0x1601},    {"hover", 0x16E5},     {"fly-out", 0x17D7}};

class Script : public StoryTest {
protected:
    // The scenario.
    uint8_t voice = 0;
    bool clips_exist = true;
    uint32_t clip_ticks = 4;  // polls a clip plays
    uint32_t song_ticks = 5;  // polls a song plays
    uint32_t key_at = 0;      // poll that presses a key (0: none)
    uint32_t key_polls = 0;   // polls it is held (0: for good)
    uint8_t key_scan = 0x01;
    uint32_t fade_flag_at = 0;  // poll that raises the music fade flag (0: none)

    // What the run saw.
    uint32_t polls = 0, clip_polls = 0, song_polls = 0;
    std::vector<std::string> clip_names;
    std::vector<int16_t> wipe_at_call;
    struct Step {
        uint16_t first, step_word;
        size_t flips;
    };
    std::vector<Step> fade_steps;
    std::vector<std::vector<uint8_t>> entry121;  // at each DAC load
    std::vector<uint16_t> page_at_fill;
    // Extra work of some spies (a spy's address takes one action).
    std::function<void()> on_load_pictures, on_load_music, on_free, on_sprite;
    bool spy_scaled = true;      // false: the program's own scaled blit draws
    uint32_t max_polls = 40000;  // a run this long has a wait that never ends

    void SetUp() override {
        StoryTest::SetUp();
        for (FarAddr c :
             {kPalette, kRotate, kFade, kRetrace, kCopyRect, kText, kImage, kImage2, kCopyBg, kFlip, kWait}) {
            spy(c);
        }
        if (spy_scaled) spy(kScaled);
        spy(kFree, [this](CpuRegs*) {
            if (on_free) on_free();
        });
        spy(kLoadPics, [this](CpuRegs*) {
            if (on_load_pictures) on_load_pictures();
        });
        spy(kLoadMusic, [this](CpuRegs*) {
            if (on_load_music) on_load_music();
        });
        spy(kSprite, [this](CpuRegs*) {
            if (on_sprite) on_sprite();
        });
        spy(kStartSong, [this](CpuRegs*) {
            poke8(far_block(), kPlaying, 1);
            song_polls = 0;
        });
        spy(kMusStop, [this](CpuRegs*) { poke8(far_block(), kPlaying, 0); });
        spy(kFill, [this](CpuRegs*) { page_at_fill.push_back(peek16(seg_rel(kBlitSeg), 0x12)); });
        spy(kWipe, [this](CpuRegs*) { wipe_at_call.push_back(static_cast<int16_t>(peek16(far_block(), kWipePos))); });
        spy(kFadeStep, [this](CpuRegs* regs) {
            const uint16_t first = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6));
            const uint16_t w = peek16(far_block(), kStepWord);
            fade_steps.push_back({first, w, calls_to(kFlip).size()});
            if (w < 63) poke16(far_block(), kStepWord, static_cast<uint16_t>(w + 1));
        });
        spy(kDac, [this](CpuRegs*) { entry121.push_back(peek_bytes(kPalSeg, 3 * 121, 3)); });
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
        load_program("prolog");
        for (uint16_t w : {0x1206, 0x120A, 0x1210, 0x1212, 0x1214, 0x121E, 0x122C, 0x122E, 0x1230, 0x1232, 0x123E,
                           0x124A, 0x124C, 0x1258, 0x1266, 0x126A, 0x126E, 0x1270, 0x127A, 0x127C, 0x127E, 0x128E,
                           0x1290, 0x1292, 0x1294, 0x1296, 0x12B2, 0x12B4, 0x12C8, 0x12D6, 0x12DA, 0x12EC, 0x130C}) {
            poke16(r.DS, w, far_block());
        }
        for (uint16_t w :
             {0x120C, 0x1220, 0x1222, 0x1234, 0x1240, 0x124E, 0x125A, 0x125C, 0x1268, 0x126C, 0x12AE, 0x12B0, 0x12D8}) {
            poke16(r.DS, w, seg_rel(kBlitSeg));
        }
        poke16(seg_rel(kBlitSeg), 0x12, 0xA400);
        poke16(seg_rel(kBlitSeg), 0x18, 0);
        poke16(seg_rel(kBlitSeg), 0x1A, 200);
        poke16(far_block(), kPalPtr, 0x0000);
        poke16(far_block(), kPalPtr + 2, kPalSeg);
        put_ds(0x1216, "C1.VOC");
        put_ds(0x1224, "C%d.VOC");
        put_ds(0x1236, "D4.VOC");
        put_ds(0x1242, "D%d.VOC");
        put_ds(0x1250, "E7.VOC");
        put_ds(0x125E, "E%d.VOC");
        put_ds(0x1272, "Z.VOC");
        picture(44, 200, 120);
        picture(53, 40, 30);
        picture(54, 36, 20);
        tick_every_poll();
    }
    void picture(uint16_t n, uint16_t w, uint16_t h) { picture_size(kPictures, n, w, h); }

    // One timer tick: the pacing flag cleared, a clip or a song ended after
    // its ticks, a key pressed at its poll and released after its time.
    void tick(CpuRegs* regs) override {
        ++polls;
        wr8(regs->DS, kPacing, 0);
        if (rd16(regs->DS, kStatus) != 0 && ++clip_polls >= clip_ticks) wr16(regs->DS, kStatus, 0);
        if (peek8(far_block(), kPlaying) != 0 && ++song_polls >= song_ticks) poke8(far_block(), kPlaying, 0);
        if (polls == key_at) {
            poke8(far_block(), kScan, key_scan);
            poke16(far_block(), kInput, static_cast<uint16_t>(peek16(far_block(), kInput) | 0x1000));
        }
        if (key_polls != 0 && polls == key_at + key_polls) {
            poke8(far_block(), kScan, static_cast<uint8_t>(key_scan | 0x80));
            poke16(far_block(), kInput, static_cast<uint16_t>(peek16(far_block(), kInput) & 0xEFFF));
        }
        if (polls == fade_flag_at) wr8(regs->DS, kFadeFlag, 1);
        if (polls == max_polls) {
            ADD_FAILURE() << "a wait does not end";
            dos_exit_hook(1);
        }
    }

    Outcome play() {
        poke8(far_block(), kVoice, voice);
        return run(0x0000, 0x0140);
    }
    size_t count(FarAddr c, uint16_t ret) const {
        return static_cast<size_t>(std::count_if(spies.calls.begin(), spies.calls.end(), [&](const auto& s) {
            return s.seg == c.seg && s.off == c.off && s.ret_off == ret;
        }));
    }
    std::vector<qxtest::SpyCall> calls_at(FarAddr c, uint16_t ret) const {
        std::vector<qxtest::SpyCall> out;
        for (const qxtest::SpyCall& s : spies.calls) {
            if (s.seg == c.seg && s.off == c.off && s.ret_off == ret) out.push_back(s);
        }
        return out;
    }
    // The trail from the first call returning at `from`, n calls long.
    std::vector<std::string> trail_from(uint16_t from, size_t n) const {
        const std::vector<std::string> t = trail();
        for (size_t i = 0; i < spies.calls.size(); ++i) {
            if (spies.calls[i].ret_off != from) continue;
            return std::vector<std::string>(t.begin() + static_cast<long>(i),
                                            t.begin() + static_cast<long>(std::min(t.size(), i + n)));
        }
        return {};
    }
    // The flips of a loop before the call at index i.
    size_t flips_before(size_t i, uint16_t flip_ret) const {
        size_t n = 0;
        for (size_t j = 0; j < i; ++j) {
            const qxtest::SpyCall& s = spies.calls[j];
            if (s.seg == kFlip.seg && s.off == kFlip.off && s.ret_off == flip_ret) ++n;
        }
        return n;
    }
};

using Trail = std::vector<std::string>;
std::string c(FarAddr callee, uint16_t ret) { return hex_call(callee, ret); }

TEST_F(Script, VoiceOffPassCountsOfEveryLoop) {
    song_ticks = 1000;    // song 18 outlasts the flights: the script waits for its end
    fade_flag_at = 1600;  // during that wait
    const Outcome o = play();
    ASSERT_TRUE(o.returned);
    const size_t want[] = {191, 192, 816, 80, 34, 30 / 2 + 1, 80, 80, 80};
    for (size_t i = 0; i < std::size(kLoops); ++i) {
        EXPECT_EQ(count(kFlip, kLoops[i].flip_ret), want[i]) << kLoops[i].name;
    }
    EXPECT_TRUE(clip_names.empty());
    EXPECT_TRUE(calls_to(kCtvStop).empty());
    EXPECT_TRUE(calls_to(kClose).empty());
    // Every call is a far call from the script's segment.
    for (const qxtest::SpyCall& s : spies.calls) EXPECT_EQ(s.caller_cs, seg_rel(0x0000));
    // The last song ran out during the final wait, which then cleared the fade flag.
    EXPECT_EQ(spies.calls.back().ret_off, 0x17D7);
    EXPECT_GE(polls, 1329u + 1000);
    EXPECT_EQ(peek8(r.DS, kFadeFlag), 0);
    EXPECT_EQ(r.SP, qxtest::kStackTop);
}

TEST_F(Script, SceneSetUpsAsTraces) {
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(trail_from(0x018F, 11),
              (Trail{c(kFade, 0x018F), c(kFree, 0x0197), c(kPalette, 0x01A0), c(kLoadPics, 0x01B2),
                     c(kLoadMusic, 0x01C1), c(kStartSong, 0x01D0), c(kFill, 0x01ED), c(kSprite, 0x0205),
                     c(kCopyBg, 0x0216), c(kFlip, 0x021B), c(kFade, 0x0224)}));
    EXPECT_EQ(spies.calls.front().ret_off, 0x018F);
    EXPECT_EQ(trail_from(0x0525, 12),
              (Trail{c(kFade, 0x0525), c(kPalette, 0x0531), c(kFree, 0x0539), c(kLoadPics, 0x0548), c(kFill, 0x0565),
                     c(kSprite, 0x057D), c(kFree, 0x058E), c(kLoadPics, 0x05A7), c(kCopyBg, 0x05AC), c(kFlip, 0x05B1),
                     c(kFade, 0x05BA), c(kRetrace, 0x06E1)}));
    EXPECT_EQ(trail_from(0x0859, 12),
              (Trail{c(kFade, 0x0859), c(kFill, 0x0865), c(kFlip, 0x086D), c(kPalette, 0x0876), c(kFadeStep, 0x0895),
                     c(kFree, 0x089D), c(kLoadPics, 0x08AC), c(kImage, 0x08D5), c(kCopyBg, 0x08E6), c(kFlip, 0x08EB),
                     c(kFadeStep, 0x0ABD), c(kRetrace, 0x0AD8)}));
    EXPECT_EQ(trail_from(0x0C00, 16),
              (Trail{c(kFade, 0x0C00), c(kMusStop, 0x0C0D), c(kFree, 0x0C12), c(kPalette, 0x0C1B), c(kLoadPics, 0x0C2D),
                     c(kFill, 0x0C4A), c(kSprite, 0x0C62), c(kFree, 0x0C73), c(kLoadPics, 0x0C94), c(kCopyBg, 0x0CC4),
                     c(kSprite, 0x0CD9), c(kFlip, 0x0CE1), c(kFade, 0x0CEA), c(kRetrace, 0x0D4C), c(kCopyBg, 0x0D51),
                     c(kScaled, 0x0D94)}));
    EXPECT_EQ(trail_from(0x0E31, 17),
              (Trail{c(kFade, 0x0E31), c(kPalette, 0x0E3D), c(kFree, 0x0E4A), c(kLoadMusic, 0x0E59),
                     c(kStartSong, 0x0E68), c(kFill, 0x0E71), c(kText, 0x0E91), c(kFlip, 0x0E99), c(kFade, 0x0EA2),
                     c(kWait, 0x0EAE), c(kFree, 0x0EB6), c(kLoadPics, 0x0ECF), c(kFill, 0x0EEC), c(kImage, 0x0F04),
                     c(kRetrace, 0x0F71), c(kFill, 0x0F7A), c(kWipe, 0x0F82)}));
    EXPECT_EQ(trail_from(0x0FD2, 11), (Trail{c(kRetrace, 0x0FD2), c(kFill, 0x0FDB), c(kCopyRect, 0x0FFF),
                                             c(kText, 0x101F), c(kFlip, 0x1027), c(kWait, 0x1030), c(kFill, 0x103C),
                                             c(kImage, 0x1054), c(kText, 0x1074), c(kFlip, 0x107C), c(kWait, 0x1085)}));
    EXPECT_EQ(trail_from(0x10A7, 14),
              (Trail{c(kPalette, 0x10A7), c(kFade, 0x10B3), c(kFree, 0x10BB), c(kLoadPics, 0x10CA), c(kFill, 0x10E7),
                     c(kImage, 0x10FF), c(kFree, 0x1126), c(kLoadPics, 0x113F), c(kCopyBg, 0x1144), c(kFlip, 0x1149),
                     c(kFade, 0x1152), c(kWait, 0x115E), c(kCopyBg, 0x11B9), c(kSprite, 0x11F3)}));
    EXPECT_EQ(trail_from(0x124B, 6), (Trail{c(kWait, 0x124B), c(kCopyBg, 0x1253), c(kSprite, 0x1289), c(kText, 0x12A9),
                                            c(kFlip, 0x12B1), c(kWait, 0x12BA)}));
    EXPECT_EQ(trail_from(0x12DC, 37),
              (Trail{c(kFade, 0x12DC),  c(kFree, 0x12E4), c(kPalette, 0x12ED), c(kLoadPics, 0x1319), c(kFill, 0x1322),
                     c(kImage, 0x133A), c(kFlip, 0x1342), c(kFade, 0x134B),    c(kFill, 0x1357),     c(kWait, 0x1363),
                     c(kFlip, 0x136B),  c(kWait, 0x1374), c(kFill, 0x1380),    c(kImage, 0x1398),    c(kFlip, 0x13A0),
                     c(kFill, 0x13A9),  c(kWait, 0x13B5), c(kFlip, 0x13BD),    c(kWait, 0x13C6),     c(kImage, 0x13DE),
                     c(kFlip, 0x13E6),  c(kFill, 0x13EF), c(kWait, 0x13FB),    c(kFlip, 0x1403),     c(kWait, 0x140C),
                     c(kImage, 0x1424), c(kFlip, 0x142C), c(kFill, 0x1435),    c(kWait, 0x1441),     c(kFlip, 0x1449),
                     c(kWait, 0x1452),  c(kFill, 0x145E), c(kImage, 0x1476),   c(kText, 0x1496),     c(kFlip, 0x149E),
                     c(kWait, 0x14A7),  c(kFade, 0x14B8)}));
    EXPECT_EQ(
        trail_from(0x14B8, 15),
        (Trail{c(kFade, 0x14B8), c(kMusStop, 0x14C0), c(kFree, 0x14CA), c(kPalette, 0x14D3), c(kLoadPics, 0x14F7),
               c(kLoadMusic, 0x1506), c(kStartSong, 0x1515), c(kFill, 0x1529), c(kCopyBg, 0x153A), c(kSprite, 0x154F),
               c(kFlip, 0x1557), c(kFade, 0x1560), c(kRetrace, 0x1594), c(kCopyBg, 0x1599), c(kText, 0x15B6)}));
}

// The arguments of the set-ups: pictures, palette records, songs, waits.
TEST_F(Script, SetUpArgumentsAndFlags) {
    std::vector<std::vector<uint8_t>> flags_at_load;
    std::vector<uint8_t> songs;
    on_load_pictures = [&] { flags_at_load.push_back(peek_bytes(far_block(), 8, 75)); };
    on_load_music = [&] {
        for (uint8_t s = 0; s < 22; ++s) {
            if (peek8(far_block(), static_cast<uint16_t>(0x1360 + s))) songs.push_back(s);
        }
    };
    on_free = [&] {
        for (uint16_t i = 0; i < 75; ++i) poke8(far_block(), static_cast<uint16_t>(8 + i), 0);
        for (uint16_t i = 0; i < 22; ++i) poke8(far_block(), static_cast<uint16_t>(0x1360 + i), 0);
    };
    ASSERT_TRUE(play().returned);
    const std::vector<std::vector<int>> want = {
        {39}, {40}, {41, 42}, {0}, {43}, {44, 45, 46}, {47, 48}, {55}, {53, 54}, {49, 50, 51, 52}, {56, 57, 58}};
    ASSERT_EQ(flags_at_load.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        std::vector<int> set;
        for (int n = 0; n < 75; ++n) {
            if (flags_at_load[i][static_cast<size_t>(n)]) set.push_back(n);
        }
        EXPECT_EQ(set, want[i]) << "load " << i;
    }
    EXPECT_EQ(songs, (std::vector<uint8_t>{16, 17, 18}));
    std::vector<uint16_t> records, waits;
    for (const auto& s : calls_to(kPalette)) records.push_back(s.args[0]);
    for (const auto& s : calls_to(kWait)) waits.push_back(s.args[0]);
    EXPECT_EQ(records, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(waits,
              (std::vector<uint16_t>{3000, 500, 3000, 1000, 1000, 3000, 500, 500, 800, 500, 800, 500, 800, 500, 3500}));
    // The backgrounds are composed in the off-screen page, then the page word
    // goes back to the one SI holds; the flight's fill is composed too.
    EXPECT_EQ(page_at_fill.size(), calls_to(kFill).size());
    for (uint16_t ret : {0x01ED, 0x0565, 0x0C4A, 0x0EEC, 0x10E7, 0x1529}) {
        for (size_t i = 0, n = 0; i < spies.calls.size(); ++i) {
            const auto& s = spies.calls[i];
            if (s.seg != kFill.seg || s.off != kFill.off) continue;
            if (s.ret_off == ret) {
                EXPECT_EQ(page_at_fill[n], 0xA800) << ret;
            }
            ++n;
        }
    }
    EXPECT_EQ(peek16(seg_rel(kBlitSeg), 0x12), 0xA400);
    // Picture 0 opaque at the corner; 47 at (0, 45); 48 at (84, 45); the wipe's last copy.
    const auto image = calls_at(kImage, 0x08D5);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0].args[2], kPictures);
    const auto rect = calls_at(kCopyRect, 0x0FFF);
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(rect[0].args.begin(), rect[0].args.begin() + 7),
              (std::vector<uint16_t>{0xA800, 0, 45, 21, 45, 17, 109}));
    const auto text = calls_at(kText, 0x1496);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(text[0].args.begin(), text[0].args.begin() + 6),
              (std::vector<uint16_t>{200, 92, 3, 0x12CA, r.DS, 1}));
}

// Entry 121 is lit on the script's 2nd, 18th, 34th ... pass and dark on the others.
TEST_F(Script, Entry121BlinksInTheFirstPassage) {
    ASSERT_TRUE(play().returned);
    const auto lit = calls_at(kDac, 0x042E), dark = calls_at(kDac, 0x047C);
    EXPECT_EQ(lit.size() + dark.size(), 191u);
    ASSERT_EQ(entry121.size(), 191u);
    for (size_t pass = 1; pass <= 191; ++pass) {
        const bool on = pass % 16 == 2;
        EXPECT_EQ(entry121[pass - 1], (std::vector<uint8_t>{static_cast<uint8_t>(on ? 63 : 3), 3, 3})) << pass;
    }
    EXPECT_EQ(lit.size(), 12u);
    for (const auto& s : lit) {
        EXPECT_EQ(s.args[0], 0x0000);
        EXPECT_EQ(s.args[1], kPalSeg);
        EXPECT_EQ(s.args[2], 121);
        EXPECT_EQ(s.args[3], 121);
    }
    size_t i = 0;
    for (size_t j = 0; j < spies.calls.size(); ++j) {
        const auto& s = spies.calls[j];
        if (s.seg == kDac.seg && s.off == kDac.off && s.ret_off == 0x042E) {
            EXPECT_EQ(flips_before(j, 0x03D5), 2 + 16 * i);
            ++i;
        }
    }
}

// The third scene: entry 255 set up from step 62; the thirds 128, 64 and 0
// come up from the passes of the 2nd, 9th and 21st advance.
TEST_F(Script, PaletteThirdsFromPasses32_144_336) {
    ASSERT_TRUE(play().returned);
    ASSERT_FALSE(fade_steps.empty());
    EXPECT_EQ(fade_steps[0].first, 255);
    EXPECT_EQ(fade_steps[0].step_word, 62);
    ASSERT_EQ(fade_steps.size(), 817u);
    // The pass of each call: flips of the passage before it, plus one.
    std::vector<size_t> restarts;
    std::vector<uint16_t> firsts;
    const size_t flips_before_passage = fade_steps[1].flips;
    for (size_t i = 1; i < fade_steps.size(); ++i) {
        const size_t pass = fade_steps[i].flips - flips_before_passage + 1;
        if (fade_steps[i].step_word == 0) {
            restarts.push_back(pass);
            firsts.push_back(fade_steps[i].first);
        }
        if (pass >= 32 && pass < 144) {
            EXPECT_EQ(fade_steps[i].first, 128) << pass;
        }
        if (pass >= 144 && pass < 336) {
            EXPECT_EQ(fade_steps[i].first, 64) << pass;
        }
        if (pass >= 336) {
            EXPECT_EQ(fade_steps[i].first, 0) << pass;
        }
        if (pass < 32) {
            EXPECT_EQ(fade_steps[i].step_word, 63) << pass;
        }
    }
    EXPECT_EQ(restarts, (std::vector<size_t>{32, 144, 336}));
    EXPECT_EQ(firsts, (std::vector<uint16_t>{128, 64, 0}));
    for (const auto& s : calls_at(kFadeStep, 0x0ABD)) {
        EXPECT_EQ(s.args[0], 0);
        EXPECT_EQ(s.args[2], static_cast<uint16_t>(s.args[1] + 63));
    }
    // Lines 17 to 64 from the second table, in colour 255.
    const auto texts = calls_at(kText, 0x0B3F);
    ASSERT_FALSE(texts.empty());
    uint16_t last = 0;
    for (const auto& s : texts) {
        EXPECT_EQ(s.args[2], 255);
        last = std::max(last, s.args[3]);
        EXPECT_GE(s.args[3], 0x0276);
    }
    EXPECT_EQ(last, 0x0276 + 33 * 47);
}

// The zoom: 80 passes, pictures 45, 46, 44, ... shrinking by 4 columns and 3
// rows a pass around (160, 100); nothing scaled once a size is used up,
// whichever comes first (a height of 0 or below is no size either).
TEST_F(Script, ZoomSizesPicturesAndItsEnd) {
    struct Case {
        uint16_t w, h;
        size_t drawn;
    };
    for (Case k : {Case{200, 120, 39}, Case{320, 200, 66}, Case{64, 300, 15}, Case{6, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
        spies.calls.clear();
        polls = 0;
        r.SP = qxtest::kStackTop;
        picture(44, k.w, k.h);
        ASSERT_TRUE(play().returned);
        EXPECT_EQ(count(kFlip, 0x0D9C), 80u);
        EXPECT_EQ(count(kRotate, 0x0DA9), 80u);
        const auto scaled = calls_at(kScaled, 0x0D94);
        ASSERT_EQ(scaled.size(), k.drawn);
        for (size_t i = 0; i < scaled.size(); ++i) {
            const int pass = static_cast<int>(i) + 1;
            const int16_t w = static_cast<int16_t>(k.w - 4 * pass), h = static_cast<int16_t>(k.h - 3 * pass);
            EXPECT_EQ(static_cast<int16_t>(scaled[i].args[0]), 160 - (w >> 1));
            EXPECT_EQ(static_cast<int16_t>(scaled[i].args[1]), 100 - (h >> 1));
            EXPECT_EQ(scaled[i].args[2], static_cast<uint16_t>(w));
            EXPECT_EQ(scaled[i].args[3], static_cast<uint16_t>(h));
            EXPECT_EQ(scaled[i].args[4], kPictures + 11 * (44 + pass % 3));
            EXPECT_EQ(scaled[i].args[5], far_block());
            EXPECT_GT(h, 0);
            EXPECT_GT(w, 3);
        }
        const auto rot = calls_at(kRotate, 0x0DA9);
        EXPECT_EQ(rot.front().args[0], 92);
        EXPECT_EQ(rot.front().args[1], 98);
    }
}

// The zoom through the blitter's own scaled blit, with a full-screen
// picture 44: the last 13 passes have a height of 0 or below and draw
// nothing, so only the draw page changes and the other three keep their bytes.
class ScriptRealZoom : public Script {
protected:
    ScriptRealZoom() {
        spy_scaled = false;
        max_polls = 20000000;  // the blit's own loops poll too
    }
};

TEST_F(ScriptRealZoom, AFullScreenPicture44LeavesTheOtherPagesAlone) {
    vga_qxr_set_mode_y(&g_vga);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < kVgaPlaneSize; ++i) g_vga.planes[p][i] = static_cast<uint8_t>(0x40 + p + i % 7);
    }
    const uint16_t blit = seg_rel(kBlitSeg);
    poke16(blit, 0x12, 0xA000);
    poke16(blit, 0x14, 0);
    poke16(blit, 0x16, 320);
    constexpr uint16_t kPixels = 0x6000;  // one 320x200 picture for 44, 45 and 46
    for (uint32_t i = 0; i < 64000; ++i)
        wr8(static_cast<uint16_t>(kPixels + (i >> 4)), static_cast<uint16_t>(i & 15), 9);
    for (uint16_t n : {44, 45, 46}) {
        picture(n, 320, 200);
        const uint16_t e = static_cast<uint16_t>(kPictures + 11 * n);
        poke16(far_block(), static_cast<uint16_t>(e + 7), 0x0000);
        poke16(far_block(), static_cast<uint16_t>(e + 9), kPixels);
    }
    std::vector<std::vector<uint8_t>> before(4);
    for (int p = 0; p < 4; ++p) before[p].assign(g_vga.planes[p] + 0x4000, g_vga.planes[p] + kVgaPlaneSize);
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kFlip, 0x0D9C), 80u);
    for (int p = 0; p < 4; ++p) {
        const std::vector<uint8_t> after(g_vga.planes[p] + 0x4000, g_vga.planes[p] + kVgaPlaneSize);
        EXPECT_TRUE(after == before[p]) << "plane " << p;
    }
    // The draw page holds the first pass's picture: 316x197 in colour 9 from (2, 2).
    EXPECT_EQ(g_vga.planes[2][2 * 80 + 0], 9);
    EXPECT_EQ(g_vga.planes[1][2 * 80 + 79], 9);
    EXPECT_EQ(g_vga.planes[1][1 * 80 + 0], 0x40 + 1 + 80 % 7);
}

// The wipe: 34 passes from -97 to 332 by 13; a key (not Esc) ends it before
// the position moves again, and picture 47 is put in its place at once.
TEST_F(Script, WipePositions) {
    ASSERT_TRUE(play().returned);
    ASSERT_EQ(wipe_at_call.size(), 34u);
    for (size_t i = 0; i < 34; ++i) EXPECT_EQ(wipe_at_call[i], -97 + 13 * static_cast<int>(i));
    EXPECT_EQ(wipe_at_call.back(), 332);
    for (const auto& s : calls_at(kText, 0x0F9F)) {
        EXPECT_EQ(s.args[0], 220);
        EXPECT_EQ(s.args[3], 0x1298);
    }

    // Voice off the wipe starts after 191 + 192 + 816 + 80 passes.
    spies.calls.clear();
    wipe_at_call.clear();
    polls = 0;
    r.SP = qxtest::kStackTop;
    key_at = 1199 + 80 + 11;
    key_polls = 1;
    key_scan = 0x1E;
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(wipe_at_call.size(), 10u);
    EXPECT_EQ(count(kCopyRect, 0x0FFF), 1u);
    EXPECT_EQ(count(kFlip, 0x121B), 16u);  // the rise goes on as before
}

// The rise: picture 53 from the clip row 174 up by 2 rows a pass, left edge
// at 105; then picture 54 standing on that row.
TEST_F(Script, RisePositions) {
    std::vector<uint16_t> bottoms;
    on_sprite = [&] { bottoms.push_back(peek16(seg_rel(kBlitSeg), 0x1A)); };
    ASSERT_TRUE(play().returned);
    const auto rise = calls_at(kSprite, 0x11F3);
    ASSERT_EQ(rise.size(), 16u);
    for (size_t i = 0; i < rise.size(); ++i) {
        EXPECT_EQ(rise[i].args[0], 105 + 20);
        EXPECT_EQ(rise[i].args[1], 174 + 15 - 2 * i);
        EXPECT_EQ(rise[i].args[2], kPictures + 11 * 53);
    }
    const auto last = calls_at(kSprite, 0x1289);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].args[0], 105 + 18);
    EXPECT_EQ(last[0].args[1], 174 - 10);
    // The clip row is back to 200 for the flash cards and the flight.
    EXPECT_EQ(bottoms.back(), 200);
}

// The flights: 80 passes each; the sprite from (0, 260) by (2, -2), hovering
// at the centre, then out by (2, -2) from (160, 100), pictures cycling 56,
// 57, 58 with 0, 2 or 4 rows added (or taken while hovering).
TEST_F(Script, ClosingFlight) {
    song_ticks = 1000;
    ASSERT_TRUE(play().returned);
    const auto in = calls_at(kSprite, 0x15F5), hover = calls_at(kSprite, 0x16DA), out = calls_at(kSprite, 0x17CB);
    ASSERT_EQ(in.size(), 80u);
    ASSERT_EQ(hover.size(), 80u);
    ASSERT_EQ(out.size(), 80u);
    for (uint16_t i = 0; i < 80; ++i) {
        const uint16_t k = i % 3;
        EXPECT_EQ(in[i].args[0], 2 * i);
        EXPECT_EQ(in[i].args[1], 260 - 2 * i + 2 * k);
        EXPECT_EQ(in[i].args[2], kPictures + 11 * (56 + k));
        EXPECT_EQ(hover[i].args[0], 160);
        EXPECT_EQ(hover[i].args[1], 100 - 2 * k);
        EXPECT_EQ(hover[i].args[2], kPictures + 11 * (56 + k));
        EXPECT_EQ(out[i].args[0], 160 + 2 * i);
        EXPECT_EQ(static_cast<int16_t>(out[i].args[1]), 100 - 2 * i + 2 * k);
    }
    for (uint16_t ret : {0x15B6, 0x16A2, 0x1788}) EXPECT_EQ(count(kText, ret), 80u) << ret;
}

// Esc held at a checkpoint returns at once: nothing after the loop's last
// pass (voice off; one poll a pass).
TEST_F(Script, EscAtEachCheckpointReturnsWithoutAFade) {
    struct Row {
        const char* where;
        uint32_t poll;
        uint16_t last_ret;
    };
    const Row rows[] = {
        {"passage 1", 51, 0x047C},         {"passage 2", 191 + 40, 0x07B7}, {"passage 3", 383 + 500, 0x0B58},
        {"zoom", 1199 + 20, 0x0DA9},       {"wipe", 1279 + 10, 0x0FA7},     {"rise", 1313 + 5, 0x121B},
        {"fly-in", 1329 + 30, 0x1601},     {"hover", 1409 + 30, 0x16E5},    {"fly-out", 1489 + 30, 0x17D7},
        {"final wait", 1569 + 20, 0x17D7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        spies.calls.clear();
        polls = 0;
        song_ticks = 1000;
        key_at = row.poll;
        poke16(far_block(), kInput, 0);
        poke8(far_block(), kScan, 0);
        r.SP = qxtest::kStackTop;
        ASSERT_TRUE(play().returned);
        EXPECT_EQ(spies.calls.back().ret_off, row.last_ret);
        EXPECT_EQ(r.SP, qxtest::kStackTop);
    }
}

// A key other than Esc ends only the loop in progress.
TEST_F(Script, OtherKeysEndOnlyTheirLoop) {
    key_scan = 0x39;
    key_polls = 1;
    key_at = 1199 + 20;  // in the zoom
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kFlip, 0x0D9C), 20u);
    EXPECT_EQ(count(kFade, 0x0E31), 1u);
    EXPECT_EQ(count(kFlip, 0x17D7), 80u);
}

// A key ending the first passage early leaves its scroll offset to the
// second: at offset s its first advance comes on pass (34 - s) / 2. SI keeps
// the page word to the end.
TEST_F(Script, TheScrollOffsetCarriesIntoTheNextPassage) {
    key_scan = 0x1E;
    key_polls = 1;
    key_at = 40;  // offset 20 after pass 40
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kFlip, 0x03D5), 40u);
    const auto texts = calls_at(kText, 0x079E);
    ASSERT_FALSE(texts.empty());
    for (size_t j = 0; j < spies.calls.size(); ++j) {
        const auto& s = spies.calls[j];
        if (s.seg == kText.seg && s.off == kText.off && s.ret_off == 0x079E) {
            EXPECT_EQ(flips_before(j, 0x07B7) + 1, (34u - 20) / 2);
            EXPECT_EQ(s.args[1], 138);
            break;
        }
    }
    EXPECT_EQ(count(kFlip, 0x07B7), 7u + 11 * 16);
}

// Voice on: the clips of the three passages and the zoom, no story line;
// the palette thirds come up as clips 8, 11 and 15 start.
TEST_F(Script, VoiceOnPlaysTheClips) {
    voice = 2;
    ASSERT_TRUE(play().returned);
    std::vector<std::string> want{"C1.VOC", "C2.VOC", "C3.VOC", "D4.VOC", "D5.VOC", "D6.VOC", "E7.VOC"};
    for (int i = 8; i <= 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "E%d.VOC", i);
        want.push_back(name);
    }
    want.push_back("Z.VOC");
    EXPECT_EQ(clip_names, want);
    for (uint16_t ret : {0x03BC, 0x079E, 0x0B3F}) EXPECT_EQ(count(kText, ret), 0u);
    // A clip ends on the 4th tick, then the chain waits 19 idle passes: 22 passes a clip.
    EXPECT_EQ(count(kFlip, 0x03D5), 3u * 22);
    EXPECT_EQ(count(kFlip, 0x07B7), 3u * 22);
    EXPECT_EQ(count(kFlip, 0x0B58), 18u * 22);
    EXPECT_EQ(count(kFlip, 0x0D9C), 80u);
    for (uint16_t ret : {0x050B, 0x083F, 0x0BE1, 0x0E17}) EXPECT_EQ(count(kCtvStop, ret), 1u) << ret;
    for (uint16_t ret : {0x0519, 0x084D, 0x0BEF, 0x0E25}) EXPECT_EQ(count(kClose, ret), 1u) << ret;
    // The zoom's clip ends on its 4th tick: the close runs on that pass and every pass after.
    EXPECT_EQ(count(kClose, 0x0D39), 80u - 3);
    for (const auto& s : calls_to(kClose)) EXPECT_EQ(s.args[0], kHandle);
    // The thirds: each restart in the pass that starts its clip.
    std::vector<uint16_t> firsts;
    for (const Step& st : fade_steps) {
        if (st.step_word == 0) firsts.push_back(st.first);
    }
    EXPECT_EQ(firsts, (std::vector<uint16_t>{128, 64, 0}));
    size_t restarts = 0;
    for (size_t j = 0, played = 0; j < spies.calls.size(); ++j) {
        const auto& s = spies.calls[j];
        if (s.seg == kPlay.seg && s.off == kPlay.off && s.ret_off == 0x09C3) {
            ++played;  // clip 7 + played
            const size_t clip = 7 + played;
            if (clip == 8 || clip == 11 || clip == 15) {
                // The next fade step call is a restart.
                for (size_t m = j + 1; m < spies.calls.size(); ++m) {
                    const auto& n = spies.calls[m];
                    if (n.seg == kFadeStep.seg && n.off == kFadeStep.off) {
                        EXPECT_EQ(n.args[1], clip == 8 ? 128 : clip == 11 ? 64 : 0) << clip;
                        break;
                    }
                }
                ++restarts;
            }
        }
    }
    EXPECT_EQ(restarts, 3u);
}

// A zoom clip longer than the zoom: the loop still ends after 80 passes,
// never closes the playing clip, and the stop cuts it before the close.
TEST_F(Script, ALongZoomClipIsCutAfterEightyPasses) {
    voice = 2;
    clip_ticks = 100;
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kFlip, 0x0D9C), 80u);
    EXPECT_EQ(count(kClose, 0x0D39), 0u);
    EXPECT_EQ(trail_from(0x0E17, 3), (Trail{c(kCtvStop, 0x0E17), c(kClose, 0x0E25), c(kFade, 0x0E31)}));
}

// Missing clips: the handle stored is 0 and the chains go on after the gap.
TEST_F(Script, MissingClipFilesGoOnAfterTheGap) {
    voice = 2;
    clips_exist = false;
    ASSERT_TRUE(play().returned);
    EXPECT_EQ(count(kFlip, 0x03D5), 3u * 19);
    EXPECT_EQ(count(kFlip, 0x07B7), 3u * 19);
    EXPECT_EQ(count(kFlip, 0x0B58), 18u * 19);
    EXPECT_EQ(count(kClose, 0x0D39), 80u);
    for (const auto& s : calls_to(kClose)) EXPECT_EQ(s.args[0], 0);
}

}  // namespace
}  // namespace storytest
