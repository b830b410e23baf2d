// The frame loop of stage 5: fade-in, the two scroll bytes, the count that
// brings the boss's three forms, the final fade, the boss's end, the fly-out,
// the continue prompt and its restart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/stage_loop/loop_fixture.h"

namespace stgtest {
namespace {

using namespace stg;

constexpr uint16_t kCount = 0x42, kSpeed = 0x44, kWave = 0x54, kScroll = 0x55, kCue = 0x62;

class Loop5 : public LoopBase {
protected:
    const Stage5LoopCopy& k = kLoopStg5;
    std::function<void(CpuRegs*)> on_begin;

    void SetUp() override {
        LoopBase::SetUp();
        for (FarAddr c : {k.fade_step,     k.item_update,  k.boss_update,  k.enm_update_all,  k.ply_update,
                          k.pshot_update,  k.eshot_update, k.blast_update, k.mus_stop,        k.mus_start_song,
                          k.bg_draw,       k.rnd_draw,     k.blit_sprite,  k.txt_draw_string, k.flash_step,
                          k.fade_blocking, k.fill_page,    k.setup,        k.ply_init,        k.pad}) {
            spy(c);
        }
        spy(k.boss_begin_phase, [this](CpuRegs* regs) {
            if (on_begin) on_begin(regs);
        });
        frame_spies(k.flip_page, k.rets.flip, k.chain_next, {}, &k.pacing);
        load_program("stg5");
        for (const FarPlace* p : {&k.fade_level, &k.song, &k.playing_down, &k.playing_prompt, &k.phase, &k.frame_count,
                                  &k.ship_x, &k.fade_word, &k.pacing, &k.flyoff, &k.boss_form, &k.boss_hp,
                                  &k.boss_flash, &k.continues, &k.pad_on, &k.prompt_scan, &k.last_scan}) {
            point(*p, world());
        }
        point(k.fade_flag, kCueSeg);
        set_ds16(kCount, 0);
        set_ds8(kWave, 0);
        set_ds8(kCue, 0);
        for (uint16_t i = 0; i < 6; ++i) {
            set_ds8(static_cast<uint16_t>(0x4E + i), 0xFF);
            set_ds8(static_cast<uint16_t>(0x56 + i), 10);
        }
        set_b(k.phase, 1);
        set_b(k.playing_prompt, 1);
        set_b(k.pacing, 1);
        set_b(k.continues, 2);
    }
    Outcome go(int n) {
        stop_at = n;
        return run(k.seg, k.entry);
    }
    std::vector<uint16_t> forms() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_to(k.boss_begin_phase)) out.push_back(c.args[0]);
        return out;
    }
};

TEST_F(Loop5, FadeInStepsTheSpeedDownAt57_60_63) {
    std::vector<uint16_t> speed(1, 0);
    at_flip = [&](int) { speed.push_back(ds16(kSpeed)); };
    go(95);
    EXPECT_EQ(speed[1], 4);
    EXPECT_EQ(speed[56], 4);
    EXPECT_EQ(speed[57], 3);
    EXPECT_EQ(speed[60], 2);
    EXPECT_EQ(speed[63], 1);
    EXPECT_EQ(speed[95], 1);
    std::vector<int> expect;
    for (int f = 1; f <= 91; ++f) expect.push_back(f);
    EXPECT_EQ(frames_of(k.fade_step), expect);
    EXPECT_EQ(calls_to(k.fade_step)[0].args[1], 128);
}

TEST_F(Loop5, ScrollBytesWrapByRemainder) {
    set_ds8(kWave, 88);
    set_ds8(kScroll, 158);
    go(1);
    EXPECT_EQ(ds8(kWave), 2);
    EXPECT_EQ(ds8(kScroll), 2);
}

TEST_F(Loop5, TheCountBringsTheFormsAt40And80AndTheFinalOne21FramesAfter120) {
    // Each form is destroyed at once: the boss module sets phase 1 again.
    on_begin = [&](CpuRegs*) {
        const uint16_t form = spies.calls.back().args[0];
        set_b(k.phase, form == 2 ? 10 : 1);
    };
    go(91 + 120 + 22);
    EXPECT_EQ(forms(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(frames_of(k.boss_begin_phase, k.rets.form0), std::vector<int>{90 + 40});
    EXPECT_EQ(frames_of(k.boss_begin_phase, k.rets.form1), std::vector<int>{90 + 80});
    EXPECT_EQ(frames_of(k.boss_begin_phase, k.rets.final_boss), std::vector<int>{90 + 120 + 21});
    EXPECT_EQ(frames_of(k.mus_start_song, k.rets.final_song), std::vector<int>{90 + 120 + 21});
    EXPECT_EQ(b(k.song), 0);
    EXPECT_EQ(ds16(kCount), 140);  // runs on through the fade, stands from the final form
}

TEST_F(Loop5, TheFinalFadeStopsTheMusicAfter20Frames) {
    at_flip = [&](int f) {
        if (f == 4) set_ds8(kCue, 10);
    };
    go(30);
    EXPECT_EQ(frames_of(k.mus_stop, k.rets.fade_stop), std::vector<int>{25});
    EXPECT_TRUE(forms().empty());
}

TEST_F(Loop5, BossDownThenFlyOutChainsPastX400) {
    set_b(k.phase, 15);
    set_w(k.ship_x, 25);
    set_b(k.playing_down, 1);
    set_b(k.flyoff, 0);
    std::vector<int16_t> xs(1, 0);
    at_flip = [&](int f) {
        xs.push_back(static_cast<int16_t>(w(k.ship_x)));
        if (f == 3) set_b(k.playing_down, 0);
    };
    const Outcome o = go(200);
    EXPECT_EQ(xs[1], 15);
    EXPECT_EQ(xs[2], 20);
    EXPECT_EQ(xs[3], 20);
    EXPECT_EQ(xs[4], 0);
    EXPECT_EQ(o.status, kChained + 0);
    EXPECT_EQ(calls_to(k.chain_next).back().ret_off, k.rets.end_chain);
    EXPECT_GT(static_cast<int16_t>(w(k.ship_x)), 400);
    EXPECT_LE(static_cast<int16_t>(xs.back()), 400);
    // Flashes on odd frames only, two ranges each.
    for (int f : frames_of(k.flash_step)) EXPECT_EQ(f % 2, 1) << f;  // frame n counts n
    const auto flashes = calls_to(k.flash_step);
    ASSERT_GE(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].args[0], 0);
    EXPECT_EQ(flashes[0].args[1], 159);
    EXPECT_EQ(flashes[1].args[0], 192);
    EXPECT_EQ(flashes[1].args[1], 255);
}

TEST_F(Loop5, PromptSongEndLeavesBeforeTheKeys) {
    set_b(k.phase, 4);
    set_b(k.playing_prompt, 0);
    set_b(k.prompt_scan, 0x15);
    const Outcome o = go(5);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(calls_to(k.chain_next).back().ret_off, k.rets.song_end_chain);
    EXPECT_TRUE(calls_to(k.setup).empty());
}

TEST_F(Loop5, PromptWithoutContinuesWaitsForTheSong) {
    set_b(k.phase, 4);
    set_b(k.continues, 0);
    set_b(k.prompt_scan, 0x31);
    at_flip = [&](int f) {
        if (f == 2) set_b(k.playing_prompt, 0);
    };
    const Outcome o = go(10);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(calls_to(k.chain_next).back().ret_off, k.rets.no_continue_chain);
    EXPECT_TRUE(calls_to(k.txt_draw_string).empty());
}

TEST_F(Loop5, NoLeavesAndYesRestartsWithTheCueCleared) {
    set_b(k.phase, 4);
    set_b(k.prompt_scan, 0x31);
    Outcome o = go(5);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(calls_to(k.chain_next).back().ret_off, k.rets.n_chain);

    spies.calls.clear();
    frame_end.clear();
    frames = 0;
    set_b(k.phase, 4);
    set_b(k.prompt_scan, 0x15);
    set_ds8(kCue, 11);  // left by the final form before the game over
    at_flip = [&](int f) {
        if (f == 1) {
            set_b(k.phase, 1);
            set_b(k.prompt_scan, 0);
        }
    };
    o = go(3);
    EXPECT_EQ(o.status, kStopped);
    const std::vector<std::string> expect = {
        hex_call(k.mus_stop, k.rets.y_stop),  hex_call(k.fade_blocking, k.rets.y_fade),
        hex_call(k.fill_page, k.rets.y_fill), hex_call(k.flip_page, k.rets.y_flip),
        hex_call(k.setup, k.rets.y_setup),    hex_call(k.ply_init, k.rets.y_ply_init)};
    std::vector<std::string> got;
    for (const std::string& s : trail()) {
        for (const std::string& e : expect) {
            if (s == e) got.push_back(s);
        }
    }
    EXPECT_EQ(got, expect);
    EXPECT_EQ(ds8(kCue), 0);
    EXPECT_EQ(frames_of(k.fade_step), (std::vector<int>{1, 2, 3}));
}

// A fade of the count 120 that ends under the continue prompt brings no form.
TEST_F(Loop5, ThePromptOutlastsTheEndOfTheCountFade) {
    set_b(k.phase, 4);
    set_b(k.fade_flag, 1);
    set_b(k.fade_level, 120);
    go(3);
    EXPECT_EQ(b(k.fade_flag), 0);
    EXPECT_EQ(b(k.phase), 4);
    EXPECT_TRUE(forms().empty());
    EXPECT_TRUE(calls_to(k.mus_start_song).empty());
}

TEST_F(Loop5, EscAfterTheWaitAndThePadReadWhileOn) {
    set_b(k.pad_on, 1);
    at_flip = [&](int f) {
        if (f == 2) set_b(k.last_scan, 0x01);
    };
    const Outcome o = go(10);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(calls_to(k.chain_next).back().ret_off, k.rets.esc_chain);
    EXPECT_EQ(frames_of(k.pad, k.rets.pad), (std::vector<int>{2, 3}));  // after the flip of frames 1 and 2
}

}  // namespace
}  // namespace stgtest
