// The voice layer on the project's OPL3 emulation through the headless
// mixer: the note's pitch, its release, and the bass drum of percussive mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "tests/game/adlib_voice/voice_fixture.h"

namespace adlvtest {
namespace {

// Frequency of the left channel by its rising zero crossings.
double measured_hz(const std::vector<int16_t>& s, int rate) {
    int first = -1, last = -1, n = 0;
    for (size_t i = 1; 2 * i < s.size(); ++i) {
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++n;
        }
    }
    if (n < 2) return 0;
    return (n - 1) * static_cast<double>(rate) / (last - first);
}
int peak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(int{v}));
    return p;
}

class ChipSound : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        saved = g_audio_port;
        ASSERT_EQ(audio_init(44100, 0), 0);
        audio_set_master_volume(100);
        audio_set_music_volume(100);
        start("stg1", false);
        run(ADL_COLD_INIT, {kPort});
        rate = audio_sample_rate();
    }
    void TearDown() override {
        g_audio_port = saved;
        audio_shutdown();
        VoiceTest::TearDown();
    }
    std::vector<int16_t> render(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        audio_render(out.data(), static_cast<uint32_t>(frames));
        return out;
    }
    int rate = 44100;
    AudioPortSink saved{};
};

TEST_F(ChipSound, SustainedNoteAt440HzThenRelease) {
    // A sine: the modulator silent in frequency modulation, the carrier
    // loud, both sustained, fastest attack and release.
    const std::vector<uint16_t> op_mod = {0, 1, 0, 15, 0, 1, 0, 15, 63, 0, 0, 0, 1};
    const std::vector<uint16_t> op_car = {0, 1, 0, 15, 0, 1, 0, 15, 0, 0, 0, 0, 1};
    const uint16_t seg = abs_seg(0x3000);
    uint16_t off = 0;
    for (uint16_t w : op_mod) poke16(seg, std::exchange(off, static_cast<uint16_t>(off + 2)), w);
    for (uint16_t w : op_car) poke16(seg, std::exchange(off, static_cast<uint16_t>(off + 2)), w);
    poke16(seg, off, 0);
    poke16(seg, static_cast<uint16_t>(off + 2), 0);
    run(ADL_SET_VOICE_TIMBRE, {0, 0, seg});
    run(ADL_NOTE_ON, {0, 69});
    render(rate / 10);  // the attack
    const auto tone = render(rate);
    EXPECT_NEAR(measured_hz(tone, rate), 440.0, 4.4);
    const int loud = peak(tone);
    EXPECT_GT(loud, 1000);

    run(ADL_NOTE_OFF, {0});
    render(rate / 5);
    EXPECT_LT(peak(render(rate / 10)), loud / 20) << "the note decays after its release";
}

TEST_F(ChipSound, BassDrumSoundsInPercussiveMode) {
    run(ADL_SET_MODE, {1});
    EXPECT_LT(peak(render(rate / 10)), 200) << "silent before the key bit";
    run(ADL_NOTE_ON, {6, 48});
    EXPECT_GT(peak(render(rate / 5)), 1000);
}

}  // namespace
}  // namespace adlvtest
