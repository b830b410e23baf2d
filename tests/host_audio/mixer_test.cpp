// The mixer driven directly through audio_render, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/audio_chip.h"
#include "host/audio_port.h"
#include "host/tracks.h"
#include "tests/host_audio/audio_test_util.h"

namespace {

using qxaudio::fresh_mixer;
using qxaudio::peak;
using qxaudio::render;

class Mixer : public ::testing::Test {
protected:
    void SetUp() override { fresh_mixer(); }
    void TearDown() override {
        enhanced_music_stop();
        audio_set_speaker_source(nullptr, nullptr);
    }
    std::atomic<uint16_t> reload{0};
    std::atomic<uint8_t> port61{0};
    void speaker(uint16_t r, uint8_t p61) {
        reload = r;
        port61 = p61;
        audio_set_speaker_source(&reload, &port61);
    }
};

AudioStats stats() {
    AudioStats s{};
    audio_stats(&s);
    return s;
}

// --- ring and FM ports ---------------------------------------------------------

TEST_F(Mixer, FullRingDropsAndCountsButTimerStatusStillChanges) {
    for (uint32_t i = 0; i < kAudioRingSize; ++i) audio_opl_write(0x20, 0);
    audio_opl_write(0x04, 0x01);  // the 8193rd: dropped
    EXPECT_EQ(stats().opl_writes, kAudioRingSize);
    EXPECT_EQ(stats().dropped, 1u);
    EXPECT_EQ(audio_opl_status(), 0xC0);
    audio_midi_write(0x90);  // MIDI shares the ring and the drop counter
    EXPECT_EQ(stats().dropped, 2u);
    EXPECT_EQ(stats().midi_bytes, 0u);

    audio_render(nullptr, 0);  // drains the ring
    audio_opl_write(0x20, 0);
    audio_midi_write(0x90);
    EXPECT_EQ(stats().opl_writes, kAudioRingSize + 1);
    EXPECT_EQ(stats().midi_bytes, 1u);
    EXPECT_EQ(stats().dropped, 2u);
}

TEST_F(Mixer, RingKeepsWorkingAcrossCounterWrap) {
    // Many fill-and-drain rounds: every word is applied, nothing dropped.
    for (int round = 0; round < 5; ++round) {
        for (uint32_t i = 0; i < kAudioRingSize - 1; ++i) audio_opl_write(0xA0, 0);
        audio_render(nullptr, 0);
    }
    EXPECT_EQ(stats().dropped, 0u);
}

TEST_F(Mixer, OplTimerStatus) {
    struct Case {
        std::vector<std::pair<int, uint8_t>> writes;
        uint8_t status;
    };
    const Case cases[] = {
        {{}, 0x00},
        {{{0x04, 0x60}, {0x04, 0x80}}, 0x00},
        {{{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}}, 0xC0},  // detection
        {{{0x04, 0x02}}, 0xA0},
        {{{0x04, 0x03}}, 0xE0},
        {{{0x04, 0x01}, {0x04, 0x80}}, 0x00},
        {{{0x04, 0x61}}, 0xC0},   // the mask bits change nothing
        {{{0x104, 0x02}}, 0xA0},  // bank 1 acts alike
        {{{0x04, 0x83}}, 0x00},   // IRQ reset wins over the start bits
    };
    for (const auto& c : cases) {
        fresh_mixer();
        for (auto [reg, v] : c.writes) audio_opl_write(reg, v);
        EXPECT_EQ(audio_opl_status(), c.status) << "after " << c.writes.size() << " writes";
    }
}

TEST_F(Mixer, InitAttachesThePorts) {
    g_audio_port = {};
    fresh_mixer();
    ASSERT_TRUE(g_audio_port.opl_write && g_audio_port.opl_status && g_audio_port.midi_write);
    g_audio_port.opl_write(0x104, 0x01);
    EXPECT_EQ(g_audio_port.opl_status(), 0xC0);
    g_audio_port.midi_write(0xF8);
    EXPECT_EQ(stats().opl_writes, 1u);
    EXPECT_EQ(stats().midi_bytes, 1u);
}

// Operator slots of the chip as the OPL numbers them: channel c (0..8) has
// its first operator at slot (c / 3) * 6 + c % 3 and its second 3 later.
int op_slot(int chan, int op) { return (chan / 3) * 6 + chan % 3 + 3 * op; }

TEST_F(Mixer, KeyOffAndRhythmBitsForceTheirOperatorsIntoRelease) {
    struct Case {
        int reg;
        uint8_t value;
        std::vector<std::pair<int, int>> released;  // (channel, operator)
    };
    const Case cases[] = {
        {0xB3, 0x12, {{3, 0}, {3, 1}}},
        {0xB8, 0x00, {{8, 0}, {8, 1}}},
        {0x1B5, 0x00, {{5, 0}, {5, 1}}},  // bank 1 acts on bank 0's channel
        {0xB3, 0x32, {}},                 // key-on: nothing
        {0xBD, 0x1F, {}},
        {0xBD, 0x0F, {{6, 0}, {6, 1}}},
        {0xBD, 0x17, {{7, 1}}},
        {0xBD, 0x1B, {{8, 0}}},
        {0xBD, 0x1D, {{8, 1}}},
        {0xBD, 0x1E, {{7, 0}}},
        {0xBD, 0x20, {{6, 0}, {6, 1}, {7, 0}, {7, 1}, {8, 0}, {8, 1}}},
        {0x1BD, 0x3F, {}},
    };
    for (const auto& c : cases) {
        fresh_mixer();
        for (auto& slot : g_chip.slot) slot.eg_gen = 1;  // everything in attack
        audio_opl_write(c.reg, c.value);
        audio_render(nullptr, 0);
        for (int chan = 0; chan < 9; ++chan) {
            for (int op = 0; op < 2; ++op) {
                const bool want =
                    std::find(c.released.begin(), c.released.end(), std::pair{chan, op}) != c.released.end();
                EXPECT_EQ(g_chip.slot[op_slot(chan, op)].eg_gen == kOplEgRelease, want)
                    << "reg " << std::hex << c.reg << " = " << int{c.value} << ": channel " << chan << " operator "
                    << op;
            }
        }
    }
}

TEST(OplChip, ReleaseConstantIsTheChipsOwnReleasePhase) {
    // The chip's own key-off puts the operators into the phase the mixer
    // forces.
    OPL3_Reset(&g_chip, 44100);
    OPL3_WriteReg(&g_chip, 0xB4, 0x20);
    EXPECT_NE(g_chip.channel[4].slots[0]->eg_gen, kOplEgRelease);
    OPL3_WriteReg(&g_chip, 0xB4, 0x00);
    EXPECT_EQ(g_chip.channel[4].slots[0]->eg_gen, kOplEgRelease);
    EXPECT_EQ(g_chip.channel[4].slots[1]->eg_gen, kOplEgRelease);
}

TEST_F(Mixer, FmNoteStopsAtOnceOnKeyOff) {
    qxaudio::fm_note_on();
    const auto on = render(4096);
    const int sounding = peak(on, 2048, 4096);
    ASSERT_GT(sounding, 1000) << "the FM note should sound";
    qxaudio::fm_note_off();
    const auto off = render(2048);
    EXPECT_LT(peak(off, 256, 2048), sounding / 20);
}

TEST_F(Mixer, SilentChipRendersSilence) {
    const auto out = render(2048);
    EXPECT_EQ(peak(out, 0, 2048), 0);
}

// --- PC speaker ----------------------------------------------------------------

// Full periods of a square wave in a rendering: rises from low to high.
int rises(const std::vector<int16_t>& s) {
    int n = 0;
    for (size_t i = 2; i < s.size(); i += 2) n += s[i - 2] < 0 && s[i] > 0;
    return n;
}

TEST_F(Mixer, SpeakerSoundsAtThePitRate) {
    speaker(1193, 0x03);  // 1193182 / 1193 = 1000 Hz
    const auto out = render(44100);
    EXPECT_EQ(out[0], -2000) << "the tone starts with its low half";
    EXPECT_EQ(out[1], -2000);
    EXPECT_EQ(peak(out, 0, 44100), 2000);
    EXPECT_NEAR(rises(out), 1000, 1);
}

// 1193182 / reload Hz to a fraction of a hertz (whole hertz would give
// 1996 periods in four seconds at 2387, 3136 at 1521).
TEST_F(Mixer, SpeakerToneIsThePitClockOverTheReload) {
    for (const uint16_t r : {uint16_t{2387}, uint16_t{1521}, uint16_t{1193}}) {
        speaker(r, 0x03);
        const auto out = render(4 * 44100);
        EXPECT_NEAR(rises(out), 4 * 1193182.0 / r, 1) << r;
    }
}

TEST_F(Mixer, SpeakerSilentCases) {
    struct Case {
        uint16_t reload;
        uint8_t port61;
    };
    const Case cases[] = {{59660, 3}, {1, 3}, {0, 3}, {59, 3}, {1193, 1}, {1193, 2}, {1193, 0xFC}};
    for (const auto& c : cases) {
        speaker(c.reload, c.port61);
        EXPECT_EQ(peak(render(2048), 0, 2048), 0) << c.reload << " " << int{c.port61};
    }
    speaker(60, 3);  // the highest tone that still sounds
    EXPECT_EQ(peak(render(2048), 0, 2048), 2000);
    speaker(59659, 3);  // the lowest
    EXPECT_EQ(peak(render(2048), 0, 2048), 2000);
}

TEST_F(Mixer, ClosingTheGateRestartsTheTone) {
    speaker(1193, 0x03);
    render(30);  // into the high half (a half period is 22 frames)
    EXPECT_EQ(render(1)[0], 2000);
    port61 = 0x01;
    render(1);
    port61 = 0x03;
    EXPECT_EQ(render(1)[0], -2000);
}

TEST_F(Mixer, OutOfRangeReloadHoldsThePhase) {
    speaker(1193, 0x03);
    render(30);
    reload = 30;  // too high a tone: silent, but the phase is kept
    EXPECT_EQ(peak(render(100), 0, 100), 0);
    reload = 1193;
    EXPECT_EQ(render(1)[0], 2000);
}

// --- voice clips -----------------------------------------------------------------

TEST_F(Mixer, ClipIsResampledByRepeatingBytes) {
    const uint8_t pcm[] = {0x00, 0x40, 0xC0, 0xFF};
    audio_voice_play(pcm, 4, 11025);
    EXPECT_EQ(audio_voice_busy(), 1);
    const auto out = render(20);
    for (int f = 0; f < 16; ++f) {
        const int want = pcm[f / 4] * 128 - 16384;
        EXPECT_EQ(out[2 * f], want) << "frame " << f;
        EXPECT_EQ(out[2 * f + 1], want) << "frame " << f;
    }
    for (int f = 16; f < 20; ++f) EXPECT_EQ(out[2 * f], 0);
    EXPECT_EQ(audio_voice_busy(), 0);
    EXPECT_EQ(stats().voice_frames, 16u);
    EXPECT_EQ(stats().voice_clips, 1u);
}

TEST_F(Mixer, ClipOfRateZeroPlaysAt8000) {
    std::vector<uint8_t> pcm(800, 0xFF);  // 0.1 s at 8000 Hz
    audio_voice_play(pcm.data(), 800, 0);
    render(44100 / 10 + 10);
    // 800 bytes at a step of 8000/44100 (rounded down): 4410 frames and the
    // one the rounding adds.
    EXPECT_NEAR(stats().voice_frames, 4410u, 1);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, EmptyClipEndsInTheFirstFrame) {
    audio_voice_play(nullptr, 0, 11025);
    EXPECT_EQ(audio_voice_busy(), 1);
    audio_render(nullptr, 0);
    EXPECT_EQ(audio_voice_busy(), 1) << "no frame mixed yet";
    EXPECT_EQ(render(1)[0], 0);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, OnlyTheLastOfTwoPostsIsHeard) {
    const uint8_t a[] = {0x00, 0x00};
    const uint8_t b[] = {0xFF, 0xFF};
    audio_voice_play(a, 2, 44100);
    audio_voice_play(b, 2, 44100);
    const auto out = render(3);
    EXPECT_EQ(out[0], 0xFF * 128 - 16384);
    EXPECT_EQ(out[2], 0xFF * 128 - 16384);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(stats().voice_clips, 2u);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, ClipPostedWhileAnotherEndsKeepsBusy) {
    const uint8_t a[] = {0xFF};
    audio_voice_play(a, 1, 44100);
    render(1);                      // a is current, at its end
    audio_voice_play(a, 1, 44100);  // b pending
    render(1);                      // takes b
    EXPECT_EQ(audio_voice_busy(), 1);
    render(1);  // b plays its byte, ends on the next frame
    render(1);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, StopEndsTheClipAtTheNextBlock) {
    std::vector<uint8_t> pcm(44100, 0xFF);
    audio_voice_play(pcm.data(), 44100, 44100);
    render(100);
    audio_voice_stop();
    EXPECT_EQ(audio_voice_busy(), 1) << "the render side has not stopped it yet";
    const auto out = render(10);
    EXPECT_EQ(peak(out, 0, 10), 0);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, StopThenPlayPlaysTheNewClip) {
    std::vector<uint8_t> pcm(1000, 0xFF);
    audio_voice_play(pcm.data(), 1000, 44100);
    render(10);
    audio_voice_stop();
    audio_voice_play(pcm.data(), 1000, 44100);
    const auto out = render(10);
    EXPECT_EQ(out[0], 0xFF * 128 - 16384);
    EXPECT_EQ(audio_voice_busy(), 1);
}

TEST_F(Mixer, BusyHoldsForEachPostWhileAnotherThreadRenders) {
    // The render side on its own thread ends one-frame clips while long ones
    // are posted: right after each post the flag reads 1 (and the sanitizer
    // builds see both sides at work). The render side renders as fast as it
    // can, so a post whose thread is held up for a few milliseconds may find
    // its long clip played through: the flag then reads 0 only after the
    // render side has rendered that clip's length since the post.
    constexpr int kBlock = 8;                // frames a render call takes
    constexpr uint64_t kLongFrames = 44100;  // the long clip: one byte at 1 Hz, a second at 44100 Hz
    std::atomic<bool> done{false};
    std::atomic<uint64_t> rendered{0};  // frames the render side has rendered
    std::thread renderer([&] {
        int16_t buf[2 * kBlock];
        while (!done) {
            audio_render(buf, kBlock);
            rendered.fetch_add(kBlock, std::memory_order_release);
        }
    });
    const uint8_t pcm[] = {0xFF};
    int failures = 0, played_through = 0;
    for (int i = 0; i < 5000; ++i) {
        audio_voice_play(pcm, 1, 44100);  // ends after one frame
        for (int spin = 0; spin < i % 200; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
        const uint64_t before = rendered.load(std::memory_order_acquire);
        audio_voice_play(pcm, 1, 1);  // lasts a second
        if (audio_voice_busy() != 1) {
            // The render call that ended it may not have counted its frames yet.
            const uint64_t since = rendered.load(std::memory_order_acquire) - before + kBlock;
            ++(since >= kLongFrames ? played_through : failures);
        }
        audio_voice_stop();
        while (audio_voice_busy()) std::this_thread::yield();
    }
    done = true;
    renderer.join();
    EXPECT_EQ(failures, 0) << played_through << " long clips were played through before the flag was read";
}

// --- volumes and clamping ----------------------------------------------------------

struct Volumes {
    int master, music, sfx, voice;
};

// One second's start of FM, speaker and voice together, or of just one of
// them, rendered from a fresh mixer at the given volumes.
enum Source : unsigned { kFm = 1, kSpeaker = 2, kVoice = 4 };

std::vector<int16_t> scene(unsigned sources, Volumes v, std::atomic<uint16_t>& reload, std::atomic<uint8_t>& port61) {
    fresh_mixer();
    audio_set_master_volume(v.master);
    audio_set_music_volume(v.music);
    audio_set_sfx_volume(v.sfx);
    audio_set_voice_volume(v.voice);
    reload = 2000;
    port61 = (sources & kSpeaker) ? 3 : 0;
    audio_set_speaker_source(&reload, &port61);
    static std::vector<uint8_t> pcm = [] {
        std::vector<uint8_t> p(4096);
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7);
        return p;
    }();
    if (sources & kVoice) audio_voice_play(pcm.data(), static_cast<uint32_t>(pcm.size()), 22050);
    if (sources & kFm) qxaudio::fm_note_on();
    return render(4096);
}

int scaled(int x, int percent) { return x * percent / 100; }

TEST_F(Mixer, VolumesScaleTheirSourcesAndMasterTheSum) {
    const Volumes full{100, 100, 100, 100};
    const auto fm = scene(kFm, full, reload, port61);
    const auto spk = scene(kSpeaker, full, reload, port61);
    const auto voice = scene(kVoice, full, reload, port61);
    ASSERT_GT(peak(fm, 0, 4096), 1000);
    const Volumes cases[] = {
        {100, 100, 100, 100}, {50, 100, 100, 100}, {100, 0, 100, 100},
        {100, 100, 0, 100},   {100, 100, 100, 0},  {73, 41, 67, 29},
    };
    for (const auto& v : cases) {
        const auto mix = scene(kFm | kSpeaker | kVoice, v, reload, port61);
        for (size_t i = 0; i < mix.size(); ++i) {
            const int sum = scaled(fm[i], v.music) + scaled(voice[i], v.voice) + scaled(spk[i], v.sfx);
            const int want = std::clamp(scaled(sum, v.master), -32768, 32767);
            ASSERT_EQ(mix[i], want) << "sample " << i << " at " << v.master << "/" << v.music << "/" << v.sfx << "/"
                                    << v.voice;
        }
    }
}

TEST_F(Mixer, VolumeSettersClamp) {
    audio_set_master_volume(150);
    audio_set_music_volume(-5);
    audio_set_sfx_volume(42);
    EXPECT_EQ(audio_get_master_volume(), 100);
    EXPECT_EQ(audio_get_music_volume(), 0);
    EXPECT_EQ(audio_get_sfx_volume(), 42);
    EXPECT_EQ(audio_get_voice_volume(), 100);
}

TEST_F(Mixer, MixSaturatesInsteadOfWrapping) {
    qxaudio::TempDir dir;
    // A replacement track at +30000 left and -30000 right, plus the loudest
    // voice bytes: both ends of the range are reached.
    std::vector<int16_t> track;
    for (int i = 0; i < 1000; ++i) track.insert(track.end(), {30000, -30000});
    qxaudio::write_wav(dir.at("loud.wav"), 2, 44100, track);
    ASSERT_EQ(enhanced_music_play_name(dir.at("loud.wav").c_str()), 1);
    const uint8_t pcm[] = {0xFF, 0x00};
    audio_voice_play(pcm, 2, 44100);
    const auto out = render(3);
    EXPECT_EQ(out[0], 32767);  // 30000 + 16256
    EXPECT_EQ(out[1], -30000 + 16256);
    EXPECT_EQ(out[2], 30000 - 16384);
    EXPECT_EQ(out[3], -32768);  // -30000 - 16384
    EXPECT_EQ(out[4], 30000);

    audio_set_music_volume(0);  // music 0 silences the track, not the voice
    audio_voice_play(pcm, 1, 44100);
    const auto quiet = render(2);
    EXPECT_EQ(quiet[0], 0xFF * 128 - 16384);
    EXPECT_EQ(quiet[2], 0);
}

// --- the SDL device ----------------------------------------------------------------

TEST(AudioDevice, CallbackRendersAndShutdownCloses) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(audio_init(44100, 1), 0);
    EXPECT_GT(audio_sample_rate(), 0);
    std::vector<uint8_t> pcm(4410, 0xC0);
    audio_voice_play(pcm.data(), 4410, 44100);
    EXPECT_EQ(audio_voice_busy(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio_voice_busy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(audio_voice_busy(), 0) << "the device callback should have played the clip";
    AudioStats s{};
    EXPECT_GE(audio_stats(&s)->voice_frames, 4410u);
    audio_pause(1);
    audio_pause(0);
    audio_shutdown();
    audio_pause(1);  // no device: nothing happens
}

TEST(AudioDevice, ABlockOfMidiBytesLargerThanTheRingArrivesWhole) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<uint8_t> block(10000, 0x7F);
    // With the audio thread running, the sender waits for room.
    ASSERT_EQ(audio_init(44100, 1), 0);
    EXPECT_EQ(audio_midi_send(block.data(), block.size()), 0u);
    AudioStats s{};
    audio_stats(&s);
    EXPECT_EQ(s.midi_bytes, 10000u);
    EXPECT_EQ(s.dropped, 0u);
    // A device that never takes anything: the wait is bounded and the bytes
    // without room are counted.
    audio_pause(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last callback is over
    const auto t0 = std::chrono::steady_clock::now();
    const size_t lost = audio_midi_send(block.data(), block.size());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kMidiSendWaitMs + 2000));
    audio_stats(&s);
    EXPECT_GE(lost, 10000u - kAudioRingSize);
    EXPECT_EQ(s.dropped, lost);
    EXPECT_EQ(s.midi_bytes, 20000u - lost);
    audio_shutdown();
    // Without an audio thread the sender empties the ring itself.
    ASSERT_EQ(audio_init(44100, 0), 0);
    EXPECT_EQ(audio_midi_send(block.data(), block.size()), 0u);
    EXPECT_EQ(audio_stats(&s)->dropped, 0u);
    audio_shutdown();
}

TEST(AudioDevice, WithoutADeviceClipsEndAtOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(audio_init(44100, 1), -1);
    const uint8_t pcm[] = {1, 2, 3};
    audio_voice_play(pcm, 3, 8000);
    EXPECT_EQ(audio_voice_busy(), 0);
    AudioStats s{};
    EXPECT_EQ(audio_stats(&s)->voice_clips, 1u);
    // The mixer stays usable for headless rendering.
    ASSERT_EQ(audio_init(44100, 0), 0);
    audio_voice_play(pcm, 3, 8000);
    EXPECT_EQ(audio_voice_busy(), 1);
    audio_shutdown();
}

}  // namespace
