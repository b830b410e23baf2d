// The intro's first narrated passage run on its own inside a test routine
// with the script's frame: the scrolling lines with the voice off, the clip
// chain with the voice on, missing clips, a key and Esc.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/far_table.h"
#include "dos/dos_services.h"
#include "tests/game/story/story_fixture.h"

namespace storytest {
namespace {

using namespace story;

constexpr FarAddr kFlip{0x0E50, 0x0B92}, kRetrace{0x045E, 0x06DB}, kCopyBg{0x0E50, 0x0BBE};
constexpr FarAddr kText{0x05A3, 0x06BC}, kPlay{0x026C, 0x00A3}, kCtvStop{0x0C96, 0x0413};
constexpr FarAddr kClose{0x09B0, 0x2BE4}, kSprintf{0x09B0, 0x1DD0}, kImage2{0x0E50, 0x0D89};
constexpr uint16_t kRoutineSeg = 0x3000, kBlitSeg = 0x0E50, kSavedPage = 0xA400;
constexpr uint16_t kVoice = 0x1313, kInput = 0x1336, kScan = 0x1311, kStatus = 0x0E90;

// What the test routine saw when the passage was over.
struct After {
    bool esc = false;
    uint16_t si = 0, di = 0, clip_no = 0, scroll_y = 0, extra = 0;
} g_after;

// The script's frame around the passage, its locals as the script's entry
// leaves them; the extra work counts its passes in the blink word.
void passage_routine(CpuRegs* r) {
    CFrame f(r, 48, {Saved::SI, Saved::DI});
    r->SI = kSavedPage;
    f.set_local(4, 1);
    f.set_local(22, 0);
    f.set_local(30, 32);
    f.set_local(34, 0);
    r->DI = 0;
    const Steps s(r, kStepsScript, f);
    g_after.esc = s.narrated_passage(
        kIntroPassage1, kIntroPassageAt, [] {}, [&] { f.set_local(22, static_cast<uint16_t>(f.local(22) + 1)); });
    g_after.si = r->SI;
    g_after.di = r->DI;
    g_after.clip_no = f.local(4);
    g_after.scroll_y = f.local(30);
    g_after.extra = f.local(22);
    f.leave();
}

// The second passage as the script reaches it: the scroll offset as the
// first left it (2 after its last advance), clip 4 next.
void passage2_routine(CpuRegs* r) {
    CFrame f(r, 48, {Saved::SI, Saved::DI});
    r->SI = kSavedPage;
    f.set_local(30, 2);
    r->DI = 0;
    f.set_local(4, 4);
    const Steps s(r, kStepsScript, f);
    g_after.esc = s.narrated_passage(
        kIntroPassage2, kIntroPassageAt, [&] { s.flicker(kIntroFlicker); }, [] {});
    g_after.si = r->SI;
    g_after.di = r->DI;
    g_after.clip_no = f.local(4);
    g_after.scroll_y = f.local(30);
    g_after.extra = f.local(22);
    f.leave();
}

class Passage1 : public StoryTest {
protected:
    int passes = 0;         // flips so far: one per pass
    int clip_ticks = 40;    // polls a clip plays
    int clip_started = -1;  // poll count at the clip's start
    int polls = 0;
    int key_pass = -1;  // the pass during which a key goes down
    uint8_t key_scan = 0x1E;
    uint16_t handle = 7;  // what the clip file's open answers
    std::vector<int> play_passes, end_polls, text_passes, image_passes;
    std::vector<uint16_t> rows_during;  // the clip rows at the last line drawn

    void SetUp() override {
        StoryTest::SetUp();
        g_after = After{};
        spy(kFlip, [this](CpuRegs*) {
            ++passes;
            if (passes == key_pass) {
                poke16(far_block(), kInput, 0x1000);
                poke8(far_block(), kScan, key_scan);
            }
        });
        spy(kText, [this](CpuRegs*) {
            text_passes.push_back(passes + 1);
            rows_during = {clip_top(), clip_bottom()};
        });
        spy(kPlay, [this](CpuRegs* regs) {
            play_passes.push_back(passes + 1);
            regs->AX = handle;
            if (handle != 0) {
                poke16(regs->DS, kStatus, 0xFFFF);
                clip_started = polls;
            }
        });
        spy(kImage2, [this](CpuRegs*) { image_passes.push_back(passes + 1); });
        for (FarAddr c : {kRetrace, kCopyBg, kCtvStop, kClose, kSprintf}) spy(c);
        load_program("prolog");
        far_register(kRoutineSeg, 0x0000, passage_routine, "passage test");
        far_register(kRoutineSeg, 0x0010, passage2_routine, "second passage test");
        for (uint16_t w : {0x1206, 0x120A, 0x1230, 0x121E, 0x122E, 0x123E}) poke16(r.DS, w, far_block());
        for (uint16_t w : {0x1220, 0x1222, 0x1240}) poke16(r.DS, w, seg_rel(kBlitSeg));
        poke16(seg_rel(kBlitSeg), 0x0018, 0);
        poke16(seg_rel(kBlitSeg), 0x001A, 200);
        tick_every_poll();
    }
    void tick(CpuRegs* regs) override {
        ++polls;
        wr8(regs->DS, 0x0042, 0);
        if (rd16(regs->DS, kStatus) != 0 && polls - clip_started >= clip_ticks) {
            wr16(regs->DS, kStatus, 0);
            end_polls.push_back(passes);
        }
        if (polls == 20000) {
            ADD_FAILURE() << "the passage does not end";
            dos_exit_hook(1);
        }
    }
    void voice(bool on) { poke8(far_block(), kVoice, on ? 2 : 0); }
    uint16_t clip_top() { return peek16(seg_rel(kBlitSeg), 0x0018); }
    uint16_t clip_bottom() { return peek16(seg_rel(kBlitSeg), 0x001A); }
};

TEST_F(Passage1, VoiceOffScrollsElevenAdvancesEndingOnPass191) {
    voice(false);
    poke16(far_block(), kInput, 0x1000);  // a key down before the passage is forgotten
    ASSERT_TRUE(run(kRoutineSeg, 0x0000).returned);
    EXPECT_FALSE(g_after.esc);
    EXPECT_EQ(passes, 191);
    EXPECT_EQ(g_after.extra, 191);
    EXPECT_EQ(g_after.di, 11);
    EXPECT_EQ(g_after.si, kSavedPage);
    EXPECT_EQ(g_after.clip_no, 1);
    EXPECT_EQ(rows_during, (std::vector<uint16_t>{76, 138}));
    EXPECT_EQ(clip_top(), 0);
    EXPECT_EQ(clip_bottom(), 200);
    EXPECT_TRUE(calls_to(kPlay).empty());
    EXPECT_TRUE(calls_to(kClose).empty());
    EXPECT_TRUE(calls_to(kCtvStop).empty());
    EXPECT_TRUE(calls_to(kSprintf).empty());
    EXPECT_EQ(calls_to(kRetrace).size(), 191u);
    EXPECT_EQ(calls_to(kCopyBg).size(), 191u);

    // Each pass: the retrace wait, the background, its lines, the flip.
    const std::vector<std::string> t = trail();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], hex_call(kRetrace, 0x0355));
    EXPECT_EQ(t[1], hex_call(kCopyBg, 0x035A));
    EXPECT_EQ(t[2], hex_call(kFlip, 0x03D5));

    // The lines: line j first shows on pass 31 + 16j at the window's bottom;
    // three at most, newest lowest, line 7 the last.
    const std::vector<qxtest::SpyCall> texts = calls_to(kText);
    struct Seen {
        int pass;
        uint16_t y, line;
    };
    std::vector<Seen> seen;
    for (size_t i = 0; i < texts.size(); ++i) {
        const qxtest::SpyCall& c = texts[i];
        EXPECT_EQ(c.ret_off, 0x03BC);
        EXPECT_EQ(c.args[0], 32);
        EXPECT_EQ(c.args[2], 1);
        EXPECT_EQ(c.args[4], r.DS);
        EXPECT_EQ(c.args[5], 1);
        seen.push_back({text_passes[i], c.args[1], static_cast<uint16_t>((c.args[3] - 0x0044) / 33)});
    }
    for (uint16_t j = 0; j < 8; ++j) {
        const int first = 31 + 16 * j;
        bool found = false;
        for (const Seen& s : seen) {
            if (s.line != j) continue;
            EXPECT_GE(s.pass, first) << "line " << j;
            if (s.pass == first) {
                EXPECT_EQ(s.y, 138) << "line " << j;
                found = true;
            }
        }
        EXPECT_TRUE(found) << "line " << j;
    }
    // Pass 32: offset 4, line 0 at 136; pass 47: line 1 new at 138, line 0 at 107.
    const auto ys = [&](int pass) {
        std::vector<uint16_t> out;
        for (const Seen& s : seen) {
            if (s.pass == pass) out.push_back(s.y);
        }
        return out;
    };
    EXPECT_TRUE(ys(30).empty());
    EXPECT_EQ(ys(32), (std::vector<uint16_t>{136}));
    EXPECT_EQ(ys(47), (std::vector<uint16_t>{138, 107}));
    EXPECT_EQ(ys(79), (std::vector<uint16_t>{138, 107, 76}));
    // Past line 7 the slots stay empty: line 7 leaves at the top on pass 175
    // and the last pass draws nothing.
    for (const Seen& s : seen) EXPECT_LE(s.line, 7);
    EXPECT_EQ(ys(175), (std::vector<uint16_t>{76}));
    EXPECT_TRUE(ys(191).empty());
}

TEST_F(Passage1, VoiceOnChainsClipsNineteenIdlePassesApart) {
    voice(true);
    clip_ticks = 25;
    ASSERT_TRUE(run(kRoutineSeg, 0x0000).returned);
    EXPECT_FALSE(g_after.esc);
    EXPECT_TRUE(calls_to(kText).empty());
    const std::vector<qxtest::SpyCall> plays = calls_to(kPlay);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].ret_off, 0x0247);
    EXPECT_EQ(plays[0].args[0], 0x1216);
    EXPECT_EQ(plays[0].args[1], r.DS);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(plays[i].ret_off, 0x02F3);
    // Clip k's name is formatted with k into the frame's buffer, then played from it.
    const std::vector<qxtest::SpyCall> fmts = calls_to(kSprintf);
    ASSERT_EQ(fmts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fmts[i].ret_off, 0x02DC);
        EXPECT_EQ(fmts[i].args[1], r.SS);
        EXPECT_EQ(fmts[i].args[2], 0x1224);
        EXPECT_EQ(fmts[i].args[3], r.DS);
        EXPECT_EQ(fmts[i].args[4], i + 2);
    }
    EXPECT_EQ(plays[1].args[0], fmts[0].args[0]);
    EXPECT_EQ(plays[1].args[1], r.SS);
    // Each clip starts on the 19th idle pass after the previous one ended.
    ASSERT_EQ(end_polls.size(), 3u);
    ASSERT_EQ(play_passes.size(), 3u);
    EXPECT_EQ(play_passes[1], end_polls[0] + 19);
    EXPECT_EQ(play_passes[2], end_polls[1] + 19);
    EXPECT_EQ(passes, end_polls[2] + 19);
    // One close per idle pass, the last clip's after the stop.
    const std::vector<qxtest::SpyCall> closes = calls_to(kClose);
    ASSERT_EQ(closes.size(), 3u * 19 + 1);
    for (size_t i = 0; i + 1 < closes.size(); ++i) EXPECT_EQ(closes[i].ret_off, 0x02B4);
    for (const qxtest::SpyCall& c : closes) EXPECT_EQ(c.args[0], 7);
    const std::vector<std::string> t = trail();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2], hex_call(kCtvStop, 0x050B));
    EXPECT_EQ(t.back(), hex_call(kClose, 0x0519));
    EXPECT_EQ(g_after.clip_no, 4);
    EXPECT_EQ(g_after.di, 0);
    EXPECT_EQ(g_after.scroll_y, 32 + 2 * (passes - 30));
}

TEST_F(Passage1, MissingClipFilesChainOnAfterTheGap) {
    voice(true);
    handle = 0;
    ASSERT_TRUE(run(kRoutineSeg, 0x0000).returned);
    // The status stays 0: each clip's 19 idle passes follow at once.
    EXPECT_EQ(play_passes, (std::vector<int>{1, 19, 38}));
    EXPECT_EQ(passes, 57);
    for (const qxtest::SpyCall& c : calls_to(kClose)) EXPECT_EQ(c.args[0], 0);
    EXPECT_EQ(calls_to(kCtvStop).size(), 1u);
}

// A key down at a pass's end stops the passage; Esc returns before the stop.
TEST_F(Passage1, AKeyEndsThePassageAtItsPass) {
    struct Case {
        bool voice_on;
        uint8_t scan;
        int pass;
    };
    for (Case c : {Case{false, 0x1E, 5}, Case{false, 0x1E, 100}, Case{false, 0x01, 40}, Case{true, 0x01, 3},
                   Case{true, 0x39, 12}}) {
        SCOPED_TRACE(testing::Message() << "voice " << c.voice_on << " scan " << int(c.scan) << " pass " << c.pass);
        spies.calls.clear();
        passes = 0;
        polls = 0;
        poke16(r.DS, kStatus, 0);
        poke16(far_block(), kInput, 0);
        poke8(far_block(), kScan, 0);
        voice(c.voice_on);
        key_pass = c.pass;
        key_scan = c.scan;
        ASSERT_TRUE(run(kRoutineSeg, 0x0000).returned);
        EXPECT_EQ(passes, c.pass);
        EXPECT_EQ(g_after.esc, c.scan == 0x01);
        EXPECT_EQ(g_after.si, kSavedPage);
        EXPECT_EQ(clip_top(), 0);
        EXPECT_EQ(clip_bottom(), 200);
        const bool stops = c.voice_on && c.scan != 0x01;
        EXPECT_EQ(calls_to(kCtvStop).size(), stops ? 1u : 0u);
    }
}

// The second passage, voice off: the text moves from the first pass, so the
// twelfth advance comes on pass 16 + 11*16; each pass draws r = rand() % 100
// + 1 from the runtime's generator, which starts at 1.
TEST_F(Passage1, SecondPassageScrollsAndFlickersFromTheRuntimeGenerator) {
    voice(false);
    ASSERT_TRUE(run(kRoutineSeg, 0x0010).returned);
    EXPECT_FALSE(g_after.esc);
    EXPECT_EQ(passes, 192);
    EXPECT_EQ(g_after.di, 12);
    EXPECT_EQ(g_after.clip_no, 4);

    uint32_t state = 1;
    std::vector<int> want_passes;
    std::vector<uint16_t> want_pics;
    uint16_t last = 0;
    for (int pass = 1; pass <= 192; ++pass) {
        state = state * 214013u + 2531011u;
        const int v = static_cast<int>((state >> 16) & 0x7FFF) % 100 + 1;
        last = static_cast<uint16_t>(v);
        if (v < 12) {
            want_passes.push_back(pass);
            want_pics.push_back(v < 6 ? 41 : 42);
        }
    }
    ASSERT_FALSE(want_passes.empty());
    EXPECT_EQ(image_passes, want_passes);
    EXPECT_EQ(g_after.extra, last);
    const std::vector<qxtest::SpyCall> images = calls_to(kImage2);
    ASSERT_EQ(images.size(), want_pics.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const bool a = want_pics[i] == 41;
        EXPECT_EQ(images[i].ret_off, a ? 0x0715 : 0x0739);
        EXPECT_EQ(images[i].args[0], a ? 70 : 80);
        EXPECT_EQ(images[i].args[1], a ? 15 : 18);
        EXPECT_EQ(images[i].args[2], 0x0FD8 + 11 * want_pics[i]);
        EXPECT_EQ(images[i].args[3], far_block());
    }
    // The flicker comes between the background and the lines.
    const std::vector<std::string> t = trail();
    const std::string copy = hex_call(kCopyBg, 0x06E6), image = hex_call(kImage2, 0x0715);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i + 1] == image || t[i + 1] == hex_call(kImage2, 0x0739)) {
            EXPECT_EQ(t[i], copy);
        }
    }
    // Line 8 + j first shows at the window's bottom on pass 16 + 16j, in colour 255.
    const std::vector<qxtest::SpyCall> texts = calls_to(kText);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(text_passes.front(), 16);
    EXPECT_EQ(texts.front().args[1], 138);
    EXPECT_EQ(texts.front().args[3], 0x014C);
    for (const qxtest::SpyCall& c : texts) {
        EXPECT_EQ(c.ret_off, 0x079E);
        EXPECT_EQ(c.args[2], 255);
        EXPECT_LE(c.args[3], 0x014C + 33 * 8);
    }
}

}  // namespace
}  // namespace storytest
