// The mixer's headless ways against each other and against the bare chip:
// frames rendered ahead (the FM chip on the render thread), frames rendered
// directly, and the chip driven by hand give the same samples, including
// after a stretch in which the chip sat silent and was not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "host/audio_chip.h"
#include "tests/host_audio/audio_test_util.h"

namespace {

using qxaudio::fresh_mixer;
using qxaudio::peak;

using Writes = std::vector<std::pair<int, int>>;

// Writes to queue, then frames to render (at most 4096, as the headless
// step renders them).
struct Step {
    Writes writes;
    uint32_t frames;
};

// An FM voice on a channel: operators' registers, then its F-number and
// key-on.
Writes voice_on(int chan, int fnum_low, int block_key) {
    const int op = (chan / 3) * 8 + chan % 3;
    Writes w;
    for (int o : {op, op + 3}) {
        w.insert(w.end(), {{0x20 + o, 0x21}, {0x60 + o, 0xF2}, {0x80 + o, 0x25}, {0xE0 + o, chan % 4}});
    }
    w.insert(
        w.end(),
        {{0x40 + op, 0x18}, {0x43 + op, 0x02}, {0xC0 + chan, 0x0C}, {0xA0 + chan, fnum_low}, {0xB0 + chan, block_key}});
    return w;
}

// What a game does: the AdLib detection and every key off (the chip stays
// silent), a long silent stretch, then notes that start, change and stop in
// the middle of blocks, a silent chip that still rings out, more notes.
std::vector<Step> script() {
    std::vector<Step> s;
    Writes detect = {{0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    for (int c = 0; c < 9; ++c) detect.push_back({0xB0 + c, 0x00});
    s.push_back({detect, 1});
    for (int i = 0; i < 40; ++i) s.push_back({{}, 4096});  // about 3.7 s of silence
    s.push_back({{{0x04, 0x60}}, 17});                     // still silent
    s.push_back({voice_on(0, 0x41, 0x32), 333});
    s.push_back({voice_on(4, 0x98, 0x2D), 4096});
    s.push_back({{{0xBD, 0xC0}}, 1000});  // deep tremolo and vibrato
    for (int i = 0; i < 20; ++i) {
        s.push_back({{{0xA0, 0x41 + 8 * i}, {0xB0, 0x32}}, static_cast<uint32_t>(1 + 211 * i)});
    }
    s.push_back({{{0xB0, 0x12}, {0xB4, 0x0D}}, 4096});  // both keys off
    for (int i = 0; i < 10; ++i) s.push_back({{}, 4096});
    s.push_back({voice_on(8, 0x20, 0x3A), 4096});
    for (int i = 0; i < 12; ++i) s.push_back({{}, 4095});
    return s;
}

uint32_t total_frames(const std::vector<Step>& s) {
    uint32_t n = 0;
    for (const Step& st : s) n += st.frames;
    return n;
}

void queue(const Writes& w) {
    for (auto [reg, value] : w) audio_opl_write(reg, static_cast<uint8_t>(value));
}

std::vector<int16_t> render_direct(const std::vector<Step>& s) {
    std::vector<int16_t> out;
    for (const Step& st : s) {
        queue(st.writes);
        const size_t at = out.size();
        out.resize(at + 2 * size_t{st.frames});
        audio_render(out.data() + at, st.frames);
    }
    return out;
}

// As the headless step does it: post each step's frames, taking finished
// frames whenever there is no room (and with `eager` after every post), and
// at the end all that are left.
std::vector<int16_t> render_ahead(const std::vector<Step>& s, bool eager, int* refused = nullptr) {
    std::vector<int16_t> out;
    int16_t buf[4096 * 2];
    const auto take = [&](int32_t wait) {
        const uint32_t n = audio_ahead_take(buf, 4096, wait);
        out.insert(out.end(), buf, buf + 2 * size_t{n});
        return n;
    };
    for (const Step& st : s) {
        queue(st.writes);
        while (!audio_ahead_post(st.frames)) {
            if (refused) ++*refused;
            take(1);
        }
        while (eager && take(0) != 0) {}
    }
    while (take(1) != 0) {}
    return out;
}

// The chip by hand, as the mixer drives it: each write (with the key-off
// release of channels 0..8) before the frames that follow it.
std::vector<int16_t> render_bare_chip(const std::vector<Step>& s) {
    static opl3_chip chip;
    OPL3_Reset(&chip, 44100);
    std::vector<int16_t> out;
    for (const Step& st : s) {
        for (auto [reg, value] : st.writes) {
            OPL3_WriteReg(&chip, static_cast<Bit16u>(reg), static_cast<Bit8u>(value));
            if (reg >= 0xB0 && reg <= 0xB8 && !(value & 0x20)) {
                chip.channel[reg & 0x0F].slots[0]->eg_gen = kOplEgRelease;
                chip.channel[reg & 0x0F].slots[1]->eg_gen = kOplEgRelease;
            }
        }
        for (uint32_t i = 0; i < st.frames; ++i) {
            int16_t f[2];
            OPL3_GenerateResampled(&chip, f);
            out.insert(out.end(), {f[0], f[1]});
        }
    }
    return out;
}

// The first frame where two renderings differ (their length when none).
size_t first_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return i / 2;
    }
    return n / 2;
}

TEST(MixerChip, SkippingTheSilentChipChangesNoSample) {
    const std::vector<Step> s = script();
    const std::vector<int16_t> bare = render_bare_chip(s);
    ASSERT_EQ(bare.size(), 2 * size_t{total_frames(s)});
    const size_t first_note = 1 + 40 * 4096 + 17;
    ASSERT_EQ(peak(bare, 0, first_note), 0) << "the chip is silent until the first note";
    ASSERT_GT(peak(bare, first_note, first_note + 4096), 1000) << "the notes sound";

    fresh_mixer();
    const std::vector<int16_t> mixed = render_direct(s);
    ASSERT_EQ(mixed.size(), bare.size());
    EXPECT_EQ(first_difference(mixed, bare), total_frames(s));
}

// The ahead rendering against the direct one, with volumes, the speaker and
// a voice clip in the mix.
class Ahead : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        audio_set_speaker_source(nullptr, nullptr);
        fresh_mixer();  // ends the render thread
    }
    void start() {
        fresh_mixer();
        audio_set_master_volume(90);
        audio_set_music_volume(70);
        audio_set_voice_volume(60);
        reload = 1193;
        port61 = 3;
        audio_set_speaker_source(&reload, &port61);
        audio_voice_play(clip.data(), static_cast<uint32_t>(clip.size()), 11025);
    }
    std::atomic<uint16_t> reload{0};
    std::atomic<uint8_t> port61{0};
    std::vector<uint8_t> clip = [] {
        std::vector<uint8_t> c(30000);
        for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(128 + (i % 50) - 25);
        return c;
    }();
};

TEST_F(Ahead, RendersTheDirectFramesAndWaitsWhenItsRingIsFull) {
    const std::vector<Step> s = script();
    const std::vector<int16_t> direct = render_direct(s);
    AudioStats direct_stats{};
    audio_stats(&direct_stats);

    start();
    int refused = 0;
    const std::vector<int16_t> ahead = render_ahead(s, false, &refused);
    AudioStats ahead_stats{};
    audio_stats(&ahead_stats);
    ASSERT_EQ(ahead.size(), direct.size());
    EXPECT_EQ(first_difference(ahead, direct), total_frames(s));
    EXPECT_GT(refused, 0) << "the script runs further ahead than the ring holds";
    EXPECT_EQ(ahead_stats.voice_frames, direct_stats.voice_frames);
    EXPECT_EQ(ahead_stats.opl_writes, direct_stats.opl_writes);
    EXPECT_EQ(ahead_stats.dropped, 0u);
}

TEST_F(Ahead, TheSameRunTwiceGivesTheSameFrames) {
    const std::vector<Step> s = script();
    const std::vector<int16_t> first = render_ahead(s, true);
    start();
    const std::vector<int16_t> second = render_ahead(s, true);
    ASSERT_EQ(first.size(), 2 * size_t{total_frames(s)});
    EXPECT_EQ(first, second);
}

// The render thread's own account, as it ends: one thread for the run, and
// the chip frames it generated: all of them once a note has sounded (those
// of the silent stretch generated at the next write), none while the chip
// had no write after the silent stretch.
TEST_F(Ahead, TheRenderThreadCountsTheChipFramesItGenerated) {
    const std::vector<Step> sounding = script();
    const std::vector<Step> silent(sounding.begin(), sounding.begin() + 41);
    ASSERT_EQ(total_frames(silent), 1 + 40 * 4096u);
    const struct {
        const std::vector<Step>& steps;
        uint64_t chip_frames;
    } cases[] = {{sounding, total_frames(sounding)}, {silent, 0}};
    for (const auto& c : cases) {
        start();
        render_ahead(c.steps, false);
        audio_shutdown();
        AheadTimes t{};
        audio_ahead_times(&t);
        EXPECT_EQ(t.threads, 1u);
        EXPECT_EQ(t.chip_frames, c.chip_frames);
        EXPECT_GE(t.ended_ms, t.started_ms);
        if (c.chip_frames > 0) {
            EXPECT_GT(t.thread_cpu_ms, 0.0);
        }
    }
}

TEST_F(Ahead, UnheardOutputLeavesTheChipOutButVoiceClipsRunOnTime) {
    // The clip is 30000 frames at 11025 Hz: 120000 output frames.
    audio_set_heard(0);
    queue(voice_on(0, 0x41, 0x32));
    ASSERT_TRUE(audio_ahead_post(4096));
    int16_t buf[4096 * 2];
    EXPECT_EQ(audio_ahead_take(buf, 4096, 1), 0u) << "no frames come back";
    for (uint32_t done = 4096; done < 120000;) {
        const uint32_t n = std::min<uint32_t>(3000, 120000 - done);
        ASSERT_TRUE(audio_ahead_post(n));
        done += n;
    }
    EXPECT_TRUE(audio_voice_busy());
    ASSERT_TRUE(audio_ahead_post(1));
    EXPECT_FALSE(audio_voice_busy());
    AudioStats st{};
    audio_stats(&st);
    EXPECT_EQ(st.voice_frames, 120000u);
    EXPECT_EQ(st.opl_writes, 13u);
}

}  // namespace
