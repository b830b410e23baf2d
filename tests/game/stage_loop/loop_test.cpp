// The frame loop of stages 1 to 4: fade-in, scroll, spawn schedule, the
// music cue and the approach, the screen-clear wait, the boss's end, the
// stage clear, the continue prompt, Esc and the pacing wait, in every copy.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "tests/support/devices.h"
#include "tests/support/fast_path.h"
#include "tests/game/stage_loop/loop_fixture.h"

namespace stgtest {
namespace {

using namespace stg;

// What each program's copy does, as it was built: the tests compare the
// loop with these values, never with the record under test.
struct LoopCase {
    const char* program;
    const LoopCopy* k;
    int step_frames;               // frames per timeline step
    int cue_frames;                // frames from a cue request to its firing
    uint16_t fade_first;           // the fade-in's range starts here (to 159)
    bool entry_speed;              // scroll_speed := 10 at entry
    bool boss_before_enemies;      // boss_update before enm_update_all (else after the cue)
    bool approach_speeds_up;       // the scroll speeds up again in the approach
    bool midboss;                  // the interlude at step 128 brings the mid-stage boss
    uint8_t theme;                 // the stage's song after the mid-stage boss
    uint16_t approach_fade_level;  // fade_step at the start of the approach (0: none written)
    uint16_t fade_resets[2];       // timeline steps at which the fade level restarts (0: none)
    bool continue_speed;           // 'Y' at the prompt sets scroll_speed 10
    bool continue_ply_init;        // 'Y' at the prompt calls ply_init
    bool pause_in_11;              // the pause text also in phase 11
};
std::ostream& operator<<(std::ostream& os, const LoopCase& c) { return os << c.program; }

const LoopCase kLoops[] = {
    {.program = "stg1",
     .k = &kLoopStg1,
     .step_frames = 7,
     .cue_frames = 30,
     .fade_first = 128,
     .entry_speed = true,
     .boss_before_enemies = false,
     .approach_speeds_up = true,
     .midboss = true,
     .theme = 5,
     .approach_fade_level = 35,
     .fade_resets = {190, 220},
     .continue_speed = true,
     .continue_ply_init = false,
     .pause_in_11 = true},
    {.program = "stg2",
     .k = &kLoopStg2,
     .step_frames = 9,
     .cue_frames = 20,
     .fade_first = 64,
     .entry_speed = false,
     .boss_before_enemies = true,
     .approach_speeds_up = false,
     .midboss = true,
     .theme = 6,
     .approach_fade_level = 25,
     .fade_resets = {190, 0},
     .continue_speed = false,
     .continue_ply_init = true,
     .pause_in_11 = false},
    {.program = "stg3",
     .k = &kLoopStg3,
     .step_frames = 9,
     .cue_frames = 20,
     .fade_first = 64,
     .entry_speed = false,
     .boss_before_enemies = true,
     .approach_speeds_up = false,
     .midboss = true,
     .theme = 7,
     .approach_fade_level = 25,
     .fade_resets = {190, 0},
     .continue_speed = true,
     .continue_ply_init = true,
     .pause_in_11 = false},
    {.program = "stg4",
     .k = &kLoopStg4,
     .step_frames = 9,
     .cue_frames = 20,
     .fade_first = 64,
     .entry_speed = false,
     .boss_before_enemies = true,
     .approach_speeds_up = false,
     .midboss = false,
     .theme = 8,
     .approach_fade_level = 0,
     .fade_resets = {0, 0},
     .continue_speed = true,
     .continue_ply_init = true,
     .pause_in_11 = false},
};

constexpr uint16_t kTimeline = 0x42, kScrollPos = 0x44, kSpeed = 0x46, kDivider = 0x4D, kPending = 0x4E;

class Loop : public LoopBase, public ::testing::WithParamInterface<LoopCase> {
protected:
    const LoopCopy& k() const { return *GetParam().k; }
    bool real_set_dac_color = false;
    std::function<void(CpuRegs*)> on_pad, on_setup, on_find_free, on_rand, on_begin;

    void SetUp() override {
        LoopBase::SetUp();
        const LoopCopy& m = k();
        for (FarAddr c :
             {m.fade_step,      m.load_dac,        m.blackout,      m.item_update, m.enm_update_all, m.ply_update,
              m.pshot_update,   m.eshot_update,    m.blast_update,  m.boss_update, m.enm_spawn,      m.wait_vretrace,
              m.bg_draw,        m.rnd_draw,        m.sweep_step,    m.randomize,   m.blit_sprite,    m.mus_stop,
              m.mus_start_song, m.txt_draw_string, m.fade_blocking, m.fill_page,   m.ply_init}) {
            if (c.seg || c.off) spy(c);
        }
        spy(m.pad, [this](CpuRegs* regs) {
            if (on_pad) on_pad(regs);
        });
        spy(m.boss_begin_phase, [this](CpuRegs* regs) {
            if (on_begin) on_begin(regs);
        });
        spy(m.setup, [this](CpuRegs* regs) {
            if (on_setup) on_setup(regs);
        });
        if (m.rand.seg) {
            spy(m.rand, [this](CpuRegs* regs) {
                if (on_rand) on_rand(regs);
            });
        }
        if (m.enm_find_free.seg) {
            spy(m.enm_find_free, [this](CpuRegs* regs) {
                if (on_find_free) on_find_free(regs);
            });
        }
        frame_spies(m.flip_page, m.rets.flip, m.chain_next, m.bonus_run, &m.pacing);
    }

    // Loads the program (the set_dac_color spy is left out when the real
    // one is wanted) and puts the stage as setup leaves it.
    void start() {
        const LoopCopy& m = k();
        if ((m.set_dac_color.seg || m.set_dac_color.off) && !real_set_dac_color) spy(m.set_dac_color);
        load_program(GetParam().program);
        for (const FarPlace* p :
             {&m.phase_ply,      &m.phase_boss, &m.phase_timeline,  &m.phase,          &m.phase_pause,
              &m.frame_count,    &m.palette,    &m.fade_step_reset, &m.fade_step_test, &m.fade_word,
              &m.scenery,        &m.pad_on,     &m.pacing,          &m.last_scan,      &m.prompt_scan,
              &m.song,           &m.cue_timer,  &m.fade_red,        &m.lives,          &m.ship_frame,
              &m.bonus_pass,     &m.ship_x,     &m.ship_y,          &m.continues,      &m.start_lives,
              &m.flyoff,         &m.sweep_x,    &m.approach_x,      &m.playing,        &m.playing_prompt,
              &m.approach_height}) {
            point(*p, world());
        }
        point(m.cue_flag, kCueSeg);
        point(m.cue_flag_start, kCueSeg);
        set_ds16(kTimeline, 0);
        set_ds16(kScrollPos, 0);
        set_ds16(kSpeed, 10);
        set_ds16(0x4A, 0);
        set_ds8(kDivider, 0);
        set_ds8(kPending, 1);
        for (uint16_t i = 0; i < 6; ++i) {
            set_ds8(static_cast<uint16_t>(0x50 + i), 0xFF);
            set_ds8(static_cast<uint16_t>(m.limits + i), 10);
        }
        set_ds8(m.cue_state, 0);
        set_b(m.phase, 1);
        set_b(m.playing, 1);
        set_b(m.pacing, 1);
        set_w(m.approach_x, 400);
        set_w(m.approach_height, 30);
        set_b(m.continues, 2);
        set_b(m.lives, 3);
        set_b(m.start_lives, 3);
        set_w(m.ship_y, 100);
        for (uint16_t i = 0; i < 4096; i += 2) poke8(world(), static_cast<uint16_t>(m.stage_block + i), 100);
        if (m.palette.via == FarPlace::kSegWord) {
            set_w(m.palette, 0x0100);
            set_w(FarPlace{m.palette.via, m.palette.seg, static_cast<uint16_t>(m.palette.off + 2)}, world());
        }
    }
    Outcome go(int frames_to_run) {
        stop_at = frames_to_run;
        return run(k().seg, k().entry);
    }
    // Skips the fade-in: the loop counts its own fade frames, so a test
    // that starts later runs the 91 frames first.
    std::vector<int> spawn_frames() const { return frames_of(k().enm_spawn); }
};

TEST_P(Loop, FadeInLowersTheSpeedAndFadesOnFramesOneTo91) {
    start();
    std::vector<uint16_t> speed(1, 0);
    at_flip = [&](int) { speed.push_back(ds16(kSpeed)); };
    const Outcome o = go(100);
    EXPECT_EQ(o.status, kStopped);
    EXPECT_EQ(speed[56], 10);
    EXPECT_EQ(speed[57], 9);
    EXPECT_EQ(speed[80], 2);
    EXPECT_EQ(speed[81], 1);
    EXPECT_EQ(speed[100], 1);
    std::vector<int> expect;
    for (int f = 1; f <= 91; ++f) expect.push_back(f);
    EXPECT_EQ(frames_of(k().fade_step, k().rets.fade_in), expect);
    const auto first = calls_in(k().fade_step, 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].args[0], 0);
    EXPECT_EQ(first[0].args[1], GetParam().fade_first);
    EXPECT_EQ(first[0].args[2], 159);
}

TEST_P(Loop, ScrollWrapsToZeroAtOrPast160) {
    start();
    set_ds16(kSpeed, 7);  // stage 1 starts its loop at 10
    std::vector<uint16_t> pos;
    at_flip = [&](int) { pos.push_back(ds16(kScrollPos)); };
    go(40);
    const uint16_t speed = GetParam().entry_speed ? 10 : 7;
    std::vector<uint16_t> expect;
    uint16_t p = 0;
    for (int f = 0; f < 40; ++f) {
        p = static_cast<uint16_t>(p + speed);
        if (p >= 160) p = 0;
        expect.push_back(p);
    }
    EXPECT_EQ(pos, expect);
    EXPECT_EQ(pos[speed == 7 ? 22 : 15], 0);
}

TEST_P(Loop, SpawnsAfterTheFadeInOneStepPerPeriodAndStopsAt256) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 252);
    // Lane 3 of step 252: kind 7, parameter 9; the rest of the schedule asks
    // for no enemy, which the loop hands on all the same.
    poke8(world(), static_cast<uint16_t>(m.stage_block + 3 * 512 + 252 * 2), 7);
    poke8(world(), static_cast<uint16_t>(m.stage_block + 3 * 512 + 252 * 2 + 1), 9);
    std::vector<uint8_t> phase(1, 0);
    at_flip = [&](int) { phase.push_back(b(m.phase)); };
    go(91 + 5 * GetParam().step_frames);
    const int p = GetParam().step_frames;
    const auto frames = spawn_frames();
    ASSERT_EQ(frames.size(), 32u);  // steps 252..255, eight lanes each
    for (int s = 0; s < 4; ++s) {
        for (int lane = 0; lane < 8; ++lane) EXPECT_EQ(frames[8 * s + lane], 90 + p * (s + 1));
    }
    const auto lanes = calls_to(m.enm_spawn);
    for (uint16_t lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(lanes[lane].args[1], lane);
        EXPECT_EQ(lanes[lane].args[0], lane == 3 ? 7 : 100);
        EXPECT_EQ(lanes[lane].args[2], lane == 3 ? 9 : 0);
    }
    EXPECT_EQ(ds16(kTimeline), 256);
    // The end of the schedule begins the interlude in the frame of the last step.
    EXPECT_EQ(phase[90 + 4 * p - 1], 1);
    EXPECT_EQ(phase[90 + 4 * p], 13);
}

TEST_P(Loop, TheEndOfTheScheduleLeadsToTheApproachAfterTheCue) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 256);  // the last step is taken before frame 1
    std::vector<uint8_t> phase(1, 0);
    at_flip = [&](int) { phase.push_back(b(m.phase)); };
    go(GetParam().cue_frames + 3);
    const int n = GetParam().cue_frames + 1;  // the cue fires that many frames later
    EXPECT_EQ(phase[1], 13);
    EXPECT_EQ(phase[n], 13);
    EXPECT_EQ(phase[n + 1], 9);
    EXPECT_EQ(frames_of(m.mus_start_song), std::vector<int>{n + 1});
    EXPECT_EQ(ds16(kTimeline), 257);
    EXPECT_EQ(b(m.song), 21);
    if (GetParam().approach_fade_level) {
        EXPECT_EQ(b(m.fade_red), 0);
        EXPECT_EQ(w(m.fade_word), GetParam().approach_fade_level);
    }
    EXPECT_TRUE(frames_of(m.mus_stop).empty());
}

TEST_P(Loop, ACueRequestStopsTheMusicAfterItsFrames) {
    start();
    const LoopCopy& m = k();
    at_flip = [&](int f) {
        if (f == 5) set_ds8(m.cue_state, 10);  // the boss's last hit, seen by frame 6
    };
    go(6 + GetParam().cue_frames + 2);
    EXPECT_EQ(frames_of(m.mus_stop), std::vector<int>{6 + GetParam().cue_frames});
    EXPECT_EQ(ds8(m.cue_state), 11);
    EXPECT_TRUE(frames_of(m.boss_begin_phase).empty());
}

TEST_P(Loop, ApproachLasts53FramesWithoutMusicAnd43AfterAContinue) {
    for (uint16_t x : {uint16_t{400}, uint16_t{320}}) {
        spies.calls.clear();
        frame_end.clear();
        frames = 0;
        start();
        const LoopCopy& m = k();
        set_b(m.phase, 9);
        set_b(m.playing, 0);
        set_w(m.approach_x, x);
        go(60);
        const int expect = x == 400 ? 53 : 43;
        const auto boss = frames_of(m.boss_begin_phase, m.rets.approach_boss);
        ASSERT_FALSE(boss.empty());
        EXPECT_EQ(boss.front(), expect);
        EXPECT_EQ(calls_to(m.boss_begin_phase).front().args[0], 1);
        const auto blits = calls_in(m.blit_sprite, 1);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].args[0], x);
        EXPECT_EQ(blits[0].args[1], 185);  // 200 - 30 / 2
        EXPECT_EQ(blits[0].args[2], m.approach_sprite);
        EXPECT_EQ(blits[0].args[3], world());
        EXPECT_EQ(b(m.song), 0);
    }
}

TEST_P(Loop, BossDownGlidesToTwentyThenClears) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 15);
    set_w(m.ship_x, 25);
    std::vector<int16_t> xs;
    at_flip = [&](int f) {
        xs.push_back(static_cast<int16_t>(w(m.ship_x)));
        if (f == 3) set_b(m.playing, 0);
    };
    go(4);
    ASSERT_GE(xs.size(), 4u);
    EXPECT_EQ(xs[0], 15);
    EXPECT_EQ(xs[1], 20);
    EXPECT_EQ(xs[2], 20);
    EXPECT_EQ(xs[3], 0);
    EXPECT_EQ(b(m.phase), 3);
    EXPECT_EQ(w(m.sweep_x), 390);
}

TEST_P(Loop, FlyOffPassesTheSpriteInFrame25) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 3);
    set_w(m.sweep_x, 390);
    set_w(m.ship_x, 0);
    set_b(m.flyoff, 0);
    int passed = 0;
    at_flip = [&](int f) {
        if (!passed && b(m.ship_frame) >= 68) {
            passed = f;
            EXPECT_EQ(w(m.ship_x), 144);
            EXPECT_EQ(w(m.sweep_x), 140);
        }
    };
    const Outcome o = go(40);
    EXPECT_EQ(passed, 25);
    EXPECT_EQ(frames_of(m.mus_start_song, m.rets.clear_song), std::vector<int>{25});
    EXPECT_EQ(ds8(kPending), 0);
    EXPECT_EQ(o.status, kStopped);  // the stage-clear song plays on
}

struct Tally {
    uint8_t lives, start;
    uint16_t threshold;
};

TEST_P(Loop, TheStageClearSetsTheThresholdAndLeaves) {
    for (const Tally t : {Tally{4, 3, 50}, Tally{3, 3, 60}, Tally{1, 3, 70}}) {
        for (uint8_t pass : {uint8_t{0}, uint8_t{2}}) {
            spies.calls.clear();
            frame_end.clear();
            frames = 0;
            start();
            const LoopCopy& m = k();
            set_b(m.phase, 3);
            set_w(m.sweep_x, 0);
            set_w(m.ship_x, 100);
            set_ds8(kPending, 0);
            set_b(m.playing, 0);
            set_b(m.lives, t.lives);
            set_b(m.start_lives, t.start);
            set_b(m.bonus_pass, pass);
            const Outcome o = go(5);
            EXPECT_EQ(ds16(kTimeline), t.threshold);
            if (pass) {
                EXPECT_EQ(o.status, kBonus);
                EXPECT_EQ(calls_to(m.bonus_run).back().ret_off, m.rets.clear_bonus);
            } else {
                EXPECT_EQ(o.status, kChained + 0);
                EXPECT_EQ(calls_to(m.chain_next).back().ret_off, m.rets.clear_chain);
            }
        }
    }
}

TEST_P(Loop, ContinuePromptWithoutContinuesWaitsForTheSongAndIgnoresKeys) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 4);
    set_b(m.continues, 0);
    set_b(m.prompt_scan, 0x15);
    at_flip = [&](int f) {
        if (f == 3) set_b(m.playing, 0);
    };
    const Outcome o = go(10);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(calls_to(m.chain_next).back().ret_off, m.rets.timeout_chain);
    EXPECT_TRUE(calls_to(m.txt_draw_string).empty());
    EXPECT_TRUE(calls_to(m.setup).empty());
}

TEST_P(Loop, YesRestartsTheStageAndNoLeaves) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 4);
    set_b(m.playing, 0);  // even without a song the restart frame stays
    set_b(m.prompt_scan, 0x15);
    set_w(m.approach_x, -100);
    set_ds16(kSpeed, 3);
    at_flip = [&](int f) {
        if (f == 1) {
            set_b(m.phase, 1);  // as the setup leaves it
            set_b(m.prompt_scan, 0);
        }
    };
    go(2);
    std::vector<std::string> expect = {hex_call(m.mus_stop, m.rets.y_stop), hex_call(m.fade_blocking, m.rets.y_fade),
                                       hex_call(m.fill_page, m.rets.y_fill), hex_call(m.flip_page, m.rets.y_flip),
                                       hex_call(m.setup, m.rets.y_setup)};
    if (GetParam().continue_ply_init) expect.push_back(hex_call(m.ply_init, m.rets.y_ply_init));
    std::vector<std::string> got;
    for (const std::string& s : trail()) {
        for (const std::string& e : expect) {
            if (s == e) got.push_back(s);
        }
    }
    EXPECT_EQ(got, expect);
    EXPECT_EQ(calls_to(m.fade_blocking)[0].args[0], 1);
    EXPECT_EQ(calls_to(m.fill_page)[0].args[0], 0);
    EXPECT_EQ(w(m.approach_x), 320);
    EXPECT_EQ(ds16(kSpeed), GetParam().continue_speed ? 10 : 3);
    EXPECT_EQ(frames, 2);
    // The fade-in replays from the frame after.
    EXPECT_EQ(frames_of(m.fade_step, m.rets.fade_in), (std::vector<int>{1, 2}));

    spies.calls.clear();
    frame_end.clear();
    frames = 0;
    at_flip = {};
    start();
    set_b(m.phase, 4);
    set_b(m.prompt_scan, 0x31);
    const Outcome o = go(5);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(calls_to(m.chain_next).back().ret_off, m.rets.n_chain);
    EXPECT_EQ(calls_in(m.txt_draw_string, 1).at(0).args[0], 96);
    EXPECT_EQ(calls_in(m.txt_draw_string, 1).at(0).args[3], m.prompt_text);
}

// While the prompt stands, neither the end of the schedule nor the end of a
// cue ends it; a cue still stops the music.
TEST_P(Loop, ThePromptOutlastsTheScheduleEndAndTheCues) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 4);
    set_b(m.continues, 1);
    set_ds16(kTimeline, 256);
    go(40);
    EXPECT_EQ(b(m.phase), 4);
    EXPECT_EQ(b(m.cue_flag), 0);

    for (uint8_t state : {uint8_t{11}, uint8_t{21}}) {
        for (uint16_t step : {uint16_t{128}, uint16_t{256}}) {
            spies.calls.clear();
            frame_end.clear();
            frames = 0;
            start();
            set_b(m.phase, 4);
            set_b(m.continues, 1);
            set_ds16(kTimeline, step);
            set_ds8(m.cue_state, state);
            set_b(m.cue_flag, 1);
            set_b(m.cue_timer, 200);
            go(3);
            EXPECT_EQ(b(m.phase), 4);
            EXPECT_EQ(b(m.cue_flag), 0);
            EXPECT_EQ(ds16(kTimeline), step == 128 ? 128 : 256);
            EXPECT_TRUE(calls_to(m.mus_start_song).empty());
            EXPECT_TRUE(frames_of(m.boss_begin_phase).empty());
            EXPECT_EQ(calls_to(m.mus_stop).size(), state == 11 ? 1u : 0u);
        }
    }
}

TEST_P(Loop, EscIsSeenOnlyAfterThePacingWait) {
    start();
    const LoopCopy& m = k();
    set_b(m.pad_on, 1);
    // A key release stored during the wait hides the Esc.
    at_flip = [&](int f) {
        if (f == 1) set_b(m.last_scan, 0x01);
    };
    on_pad = [&](CpuRegs*) {
        if (frames == 1) set_b(m.last_scan, 0x81);
        if (frames == 2) set_b(m.last_scan, 0x01);
    };
    const Outcome o = go(10);
    EXPECT_EQ(o.status, kChained + 1);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(calls_to(m.chain_next).back().ret_off, m.rets.esc_chain);
    if (m.rets.pad != m.entry) {
        EXPECT_EQ(calls_to(m.pad).back().ret_off, m.rets.pad);
    }
}

TEST_P(Loop, WithoutThePadThePacingWaitWritesNothing) {
    start();
    const LoopCopy& m = k();
    clear_pacing = false;
    qxtest::ScriptedPoll poll;
    rt_poll_interval = 1;
    rt_poll_countdown = 1;
    std::vector<uint32_t> writes;
    uint32_t first = 0;
    at_flip = [&](int) { first = poll.count + 6; };  // five counter edges, then the wait
    for (uint32_t n = 1; n < 4000; ++n) {
        poll.at(n, [&, n](CpuRegs* regs, uint32_t) {
            if (first && n >= first && n < first + 50) writes.push_back(g_mem_writes);
            if (first && n == first + 50) wr8(m.pacing.segment(regs), m.pacing.off, 0);
        });
    }
    go(2);
    ASSERT_EQ(writes.size(), 50u);
    EXPECT_EQ(writes.front(), writes.back());
    EXPECT_TRUE(calls_to(m.pad).empty());
}

// Without the pad, the passes of the pacing wait up to the next poll are
// taken at once: random poll countdowns and intervals, with the pad on or
// off, the flag cleared by the tick at a random poll (or already clear), leave
// the machine and the polls as the pass-by-pass wait leaves them.
TEST_P(Loop, PacingWaitFastMatchesSlow) {
    start();
    const LoopCopy& m = k();
    clear_pacing = false;
    std::mt19937 rng(0x9AC1 + static_cast<uint32_t>(GetParam().step_frames));
    const auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    for (int i = 0; i < 40; ++i) {
        const bool pad = pick(0, 3) == 0;
        const uint32_t tick_at = pick(0, 4) == 0 ? 0 : pick(1, 60);  // 0: the flag is already clear
        const auto interval = static_cast<int32_t>(pick(0, 3) == 0 ? pick(1, 3) : pick(4, 2048));
        const auto countdown = static_cast<int32_t>(pick(1, 3000));
        SCOPED_TRACE(testing::Message() << "case " << i << ": pad " << pad << ", tick at poll " << tick_at
                                        << ", countdown " << countdown << "/" << interval);
        set_b(m.pad_on, pad ? 1 : 0);
        rt_poll_interval = interval;
        rt_poll_countdown = countdown;
        uint32_t flip_polls = 0;
        at_flip = [&](int f) {
            if (f == 1 && tick_at == 0) set_b(m.pacing, 0);
        };
        const auto run = [&](CpuRegs&) {
            frames = 0;
            spies.calls.clear();
            frame_end.clear();
            go(2);
        };
        // The tick comes at the tick_at-th poll after the first frame's flip.
        const auto handler = [&](CpuRegs* regs, uint32_t n, uint32_t) {
            if (frames == 0) flip_polls = n;
            if (frames == 1 && tick_at != 0 && n == flip_polls + tick_at) {
                wr8(m.pacing.segment(regs), m.pacing.off, 0);
            }
        };
        set_b(m.pacing, 1);
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
        EXPECT_EQ(frames, 2);
    }
}

TEST_P(Loop, MidStageBossComesAtStep128AndTheThemeAfterIt) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 128);
    on_begin = [&](CpuRegs*) {  // as the boss module starts a fight
        set_b(m.phase, spies.calls.back().args[0] ? 10 : 2);
        set_ds16(kTimeline, static_cast<uint16_t>(ds16(kTimeline) + 1));
    };
    const int n = GetParam().cue_frames + 1;
    const int gone = 91 + n + 5;  // the mid-stage boss leaves the screen
    std::vector<uint8_t> song(1, 0);
    at_flip = [&](int f) {
        song.push_back(b(m.song));
        if (f == gone) {
            set_ds8(m.cue_state, 20);
            set_b(m.phase, 13);
        }
    };
    go(91 + 2 * n + 10);
    if (!GetParam().midboss) {
        EXPECT_TRUE(calls_to(m.boss_begin_phase).empty());
        EXPECT_GT(ds16(kTimeline), 128);
        return;
    }
    EXPECT_EQ(frames_of(m.boss_begin_phase, m.rets.cue_boss), std::vector<int>{91 + n});
    EXPECT_EQ(calls_to(m.boss_begin_phase).at(0).args[0], 0);
    const int theme_at = gone + 1 + GetParam().cue_frames;
    EXPECT_EQ(frames_of(m.mus_start_song), (std::vector<int>{91 + n, theme_at}));
    EXPECT_EQ(song[91 + n], 1);
    EXPECT_EQ(song[theme_at - 1], 1);
    EXPECT_EQ(song[theme_at], GetParam().theme);
    EXPECT_EQ(ds8(m.cue_state), 21);
    EXPECT_EQ(b(m.phase), 1);
    EXPECT_EQ(b(m.song), GetParam().theme);
    EXPECT_GE(ds16(kTimeline), 129);
}

TEST_P(Loop, PauseTextInThePausedPhases) {
    for (uint8_t phase : {uint8_t{6}, uint8_t{7}, uint8_t{11}, uint8_t{1}}) {
        spies.calls.clear();
        frame_end.clear();
        frames = 0;
        start();
        const LoopCopy& m = k();
        set_b(m.phase, phase);
        go(1);
        const bool shown = phase == 6 || phase == 7 || (phase == 11 && GetParam().pause_in_11);
        const auto texts = calls_to(m.txt_draw_string);
        ASSERT_EQ(texts.size(), shown ? 1u : 0u) << int{phase};
        if (shown) {
            EXPECT_EQ(texts[0].args[0], 130);
            EXPECT_EQ(texts[0].args[1], 92);
            EXPECT_EQ(texts[0].args[2], 3);
            EXPECT_EQ(texts[0].args[3], m.pause_text);
            EXPECT_EQ(texts[0].args[4], r.DS);
        }
    }
}

TEST_P(Loop, TheBossUpdatesBeforeTheEnemiesOrAfterTheCue) {
    for (uint8_t phase : {uint8_t{2}, uint8_t{10}, uint8_t{4}, uint8_t{1}}) {
        spies.calls.clear();
        frame_end.clear();
        frames = 0;
        start();
        const LoopCopy& m = k();
        set_b(m.phase, phase);
        go(1);
        // The order of the item, enemy, blast and boss updates in the frame.
        const std::pair<FarAddr, char> named[] = {
            {m.item_update, 'i'}, {m.enm_update_all, 'e'}, {m.blast_update, 'x'}, {m.boss_update, 'B'}};
        std::string order;
        for (const qxtest::SpyCall& c : spies.calls) {
            for (const auto& [callee, letter] : named) {
                if (c.seg == callee.seg && c.off == callee.off) order += letter;
            }
        }
        const bool fights = phase != 1;
        const char* expect = !fights ? "iex" : GetParam().boss_before_enemies ? "iBex" : "iexB";
        EXPECT_EQ(order, expect) << "phase " << int{phase};
    }
}

TEST_P(Loop, OnlyStageOneSpeedsUpInTheApproach) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 9);
    std::vector<uint16_t> speed(1, 0);
    at_flip = [&](int) { speed.push_back(ds16(kSpeed)); };
    go(150);
    bool rose = false;
    for (int f = 92; f <= 150; ++f) {
        const uint16_t up = GetParam().approach_speeds_up && f % 6 == 0 && speed[f - 1] < 10 ? 1 : 0;
        EXPECT_EQ(speed[f], speed[f - 1] + up) << f;
        rose = rose || up;
    }
    EXPECT_EQ(rose, GetParam().approach_speeds_up);
    if (GetParam().approach_speeds_up) {
        EXPECT_EQ(speed[150], 10);
    }
}

TEST_P(Loop, TheFadeLevelRestartsWhileTheTimelineStandsOnItsMarks) {
    const LoopCopy& m = k();
    const uint16_t(&resets_at)[2] = GetParam().fade_resets;
    if (!resets_at[0]) GTEST_SKIP() << "no palette timeline";
    for (uint16_t mark : {uint16_t{190}, uint16_t{220}}) {
        spies.calls.clear();
        frame_end.clear();
        frames = 0;
        start();
        set_ds16(kTimeline, mark);
        std::vector<uint16_t> level(1, 0);
        at_flip = [&](int) {
            level.push_back(w(m.fade_step_reset));
            set_w(m.fade_step_reset, 50);
        };
        go(92);
        const bool resets = mark == resets_at[0] || mark == resets_at[1];
        EXPECT_EQ(level[90], 50);  // not before the schedule runs, from frame 91
        EXPECT_EQ(level[91], resets ? 0 : 50) << mark;
        EXPECT_EQ(level[92], resets ? 0 : 50) << mark;
    }
}

// Stage 1 alone: the screen-clear wait and the palette timeline.
class Loop1 : public Loop {};

TEST_P(Loop1, ScreenClearWaitsForSixteenFreeSlots) {
    start();
    const LoopCopy& m = k();
    set_b(m.phase, 14);
    int free_slots = 15;
    on_find_free = [&](CpuRegs* regs) { regs->AX = static_cast<uint16_t>(free_slots << 8 | 3); };
    at_flip = [&](int f) {
        if (f == 2) free_slots = 16;
    };
    go(4);
    EXPECT_EQ(frames_of(m.enm_find_free), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b(m.phase), 15);
    EXPECT_EQ(b(m.song), 2);
    EXPECT_EQ(b(m.fade_red), 1);
    EXPECT_EQ(frames_of(m.mus_start_song), std::vector<int>{3});
    // Phase 15 from frame 4 fades 128..159 up again; the level was set to 15.
    EXPECT_EQ(w(m.fade_word), 15);
    const auto fades = calls_in(m.fade_step, 4);
    ASSERT_FALSE(fades.empty());
    EXPECT_EQ(fades.back().args[0], 0);
    EXPECT_EQ(fades.back().args[1], 128);
}

TEST_P(Loop1, TimelineDarkensThreeRangesAndKeepsColourTwo) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 190);
    set_b(m.phase, 13);  // the timeline stands still
    go(2);
    const auto fades = calls_in(m.fade_step, 2);
    ASSERT_EQ(fades.size(), 4u);  // the fade-in's and three darkening steps
    const uint16_t ranges[3][2] = {{128, 159}, {1, 31}, {192, 223}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fades[1 + i].args[0], 1);
        EXPECT_EQ(fades[1 + i].args[1], ranges[i][0]);
        EXPECT_EQ(fades[1 + i].args[2], ranges[i][1]);
    }
    const auto loads = calls_in(m.load_dac, 2);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].args[0], 0x0100);
    EXPECT_EQ(loads[0].args[1], world());
    EXPECT_EQ(loads[0].args[2], 2);
    EXPECT_EQ(loads[0].args[3], 2);
}

INSTANTIATE_TEST_SUITE_P(Stage1, Loop1, ::testing::Values(kLoops[0]));

// Stage 2 alone: the storm's lightning from timeline step 190.
class Loop2 : public Loop {};

TEST_P(Loop2, LightningStrikesOnCycleFrameFourAndDarkensOnSix) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 190);
    set_b(m.phase, 13);
    set_b(m.frame_count, 3);  // frame 1 counts 4, frame 3 counts 6
    const std::vector<uint16_t> values = {60, 4, 95, 2, 0, 5, 100};
    size_t next = 0;
    on_rand = [&](CpuRegs* regs) { regs->AX = next < values.size() ? values[next++] : 0; };
    go(3);
    EXPECT_EQ(next, values.size());
    EXPECT_EQ(frames_of(m.rand), std::vector<int>(7, 1));
    const auto loads = calls_in(m.load_dac, 1);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].args[2], 111);
    EXPECT_EQ(loads[0].args[3], 127);
    const auto bolts = calls_in(m.blit_sprite, 1);
    ASSERT_EQ(bolts.size(), 3u);
    const uint16_t xs[3] = {14, 110, 219}, frames[3] = {45, 46, 46};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bolts[i].args[0], xs[i]);
        EXPECT_EQ(bolts[i].args[1], 90);
        EXPECT_EQ(bolts[i].args[2], 0x244E + 11 * frames[i]);
        EXPECT_EQ(bolts[i].args[3], world());
    }
    EXPECT_EQ(ds8(0x55), 2);  // effect 5 restarted in frame 1, counted in frames 1 and 2
    const auto dark = calls_to(m.blackout);
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(frames_of(m.blackout), std::vector<int>{3});
    EXPECT_EQ(dark[0].args[0], 111);
    EXPECT_EQ(dark[0].args[1], 127);
}

TEST_P(Loop2, NoLightningBeforeStep190) {
    start();
    const LoopCopy& m = k();
    set_ds16(kTimeline, 189);
    set_b(m.phase, 13);
    set_b(m.frame_count, 3);
    go(20);
    EXPECT_TRUE(calls_to(m.rand).empty());
    EXPECT_TRUE(calls_to(m.blackout).empty());
}

INSTANTIATE_TEST_SUITE_P(Stage2, Loop2, ::testing::Values(kLoops[1]));

// Stage 3 alone: colour 32 blinks red through the real DAC ports.
class Loop3 : public Loop {};

TEST_P(Loop3, ColourThirtyTwoBlinksThroughTheDac) {
    real_set_dac_color = true;
    start();
    const LoopCopy& m = k();
    for (uint16_t i = 0; i < 3; ++i)
        poke8(world(), static_cast<uint16_t>(0x0100 + 96 + i), static_cast<uint8_t>(10 + i));
    set_b(m.frame_count, 3);  // frame 1 counts 4, frame 3 counts 6
    qxtest::PortLog ports;
    go(3);
    std::vector<std::pair<uint16_t, uint8_t>> outs;
    for (const auto& a : ports.outs()) {
        if (a.port == 0x3C8 || a.port == 0x3C9) outs.emplace_back(a.port, static_cast<uint8_t>(a.value));
    }
    const std::vector<std::pair<uint16_t, uint8_t>> expect = {{0x3C8, 32}, {0x3C9, 63}, {0x3C9, 0},  {0x3C9, 0},
                                                              {0x3C8, 32}, {0x3C9, 10}, {0x3C9, 11}, {0x3C9, 12}};
    EXPECT_EQ(outs, expect);
}

TEST_P(Loop3, SceneryDriftsLeftAndIsPlacedAgainPastTheEdge) {
    start();
    const LoopCopy& m = k();
    const uint16_t xs[3] = {100, 200, static_cast<uint16_t>(-1)};
    for (uint16_t i = 0; i < 3; ++i) poke16(world(), static_cast<uint16_t>(0x4006 + 4 * i), xs[i]);
    go(3);
    EXPECT_EQ(peek16(world(), 0x4006), 40);
    EXPECT_EQ(peek16(world(), 0x400A), 140);
    EXPECT_EQ(frames_of(m.randomize), (std::vector<int>{2, 3}));  // -41 and below
}

INSTANTIATE_TEST_SUITE_P(Stage3, Loop3, ::testing::Values(kLoops[2]));

INSTANTIATE_TEST_SUITE_P(Stages, Loop, ::testing::ValuesIn(kLoops));

}  // namespace
}  // namespace stgtest
