// spk_tone and spk_off in all nine programs, on the real C runtime's long
// division and outp and the real PIT and speaker port; one tone through the
// real mixer.
#include <gtest/gtest.h>

#include <vector>

#include "host/audio.h"
#include "tests/game/timer/tmr_fixture.h"

namespace tmrtest {
namespace {

using qxtest::PortAccess;

class Speaker : public TmrTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TmrTest::SetUp();
        start(GetParam());
    }
    uint16_t tone(uint16_t freq) {
        push_args({freq});
        call(t->seg, t->spk_tone_off);
        return r.AX;
    }
};

// Channel-2 bytes for each frequency: 1193180 / f, low byte of the
// remainder by 256, then of the quotient by 256 (worked out apart from the
// code under test).
TEST_P(Speaker, ToneWritesThePitAndTheGate) {
    struct Case {
        int16_t freq;
        uint8_t lo, hi;
        uint16_t reload;
    };
    const Case cases[] = {
        {1, 0xDC, 0x34, 13532},   {18, 0xEF, 0x02, 751},   {440, 0x97, 0x0A, 2711},
        {1000, 0xA9, 0x04, 1193}, {-1, 0x24, 0xCC, 52260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        ports->all.clear();
        const uint16_t si = r.SI, di = r.DI, bp = r.BP, ds = r.DS;
        EXPECT_EQ(tone(static_cast<uint16_t>(c.freq)), 0x4F);
        EXPECT_EQ(ports->all,
                  (std::vector<PortAccess>{{1, 0x43, 0xB6}, {1, 0x42, c.lo}, {1, 0x42, c.hi}, {1, 0x61, 0x4F}}));
        EXPECT_EQ(g_io.pit_reload[2].load(), c.reload);
        EXPECT_EQ(g_io.port_61h.load(), 0x4F);
        EXPECT_EQ(r.SI, si);
        EXPECT_EQ(r.DI, di);
        EXPECT_EQ(r.BP, bp);
        EXPECT_EQ(r.DS, ds);
    }
    ports->all.clear();
    EXPECT_EQ(tone(0), 0x4C);
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}}));
    EXPECT_EQ(g_io.pit_reload[2].load(), 52260) << "the PIT is not touched";

    ports->all.clear();
    call(t->seg, t->spk_off_off);
    call(t->seg, t->spk_off_off);
    EXPECT_EQ(r.AX, 0x4C);
    EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}, {1, 0x61, 0x4C}}));
}

// The select and stage copies keep the last frequency unless the lock byte
// is exactly 1; the tone starts either way.
TEST_P(Speaker, LastFrequencyUnderTheLock) {
    if (!t->spk.stores_freq) {
        const std::vector<uint8_t> before = [&] {
            std::vector<uint8_t> b(0x10000);
            for (uint32_t i = 0; i < 0x10000; ++i) b[i] = rd8(dgroup, static_cast<uint16_t>(i));
            return b;
        }();
        tone(440);
        for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(rd8(dgroup, static_cast<uint16_t>(i)), before[i]);
        return;
    }
    for (const auto& [lock, stored] : {std::pair<uint8_t, bool>{0, true}, {1, false}, {2, true}}) {
        set8(t->spk.freq_lock, lock);
        wr16(dgroup, t->spk.last_freq.off, 0x7777);
        ports->all.clear();
        tone(1000);
        EXPECT_EQ(rd16(dgroup, t->spk.last_freq.off), stored ? 1000 : 0x7777) << int{lock};
        EXPECT_EQ(ports->all.size(), 4u);
        wr16(dgroup, t->spk.last_freq.off, 0x7777);
        tone(0);
        EXPECT_EQ(rd16(dgroup, t->spk.last_freq.off), stored ? 0 : 0x7777) << int{lock};
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Speaker, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

class SpeakerSound : public TmrTest {
protected:
    void tone(uint16_t freq) {
        push_args({freq});
        call(t->seg, t->spk_tone_off);
    }
};

// spk_tone(440) heard through the mixer: divisor 2711, 1193182 / 2711 =
// 440.1 Hz; the mixer takes the whole hertz of that quotient, 440.
TEST_F(SpeakerSound, A440ThroughTheMixer) {
    start("stg1");
    ASSERT_EQ(audio_init(44100, 0), 0);
    audio_set_master_volume(100);
    audio_set_sfx_volume(100);
    audio_set_speaker_source(&g_io.pit_reload[2], &g_io.port_61h);
    tone(440);
    constexpr uint32_t kSeconds = 20, kFrames = 44100 * kSeconds;
    std::vector<int16_t> out(2 * kFrames);
    for (uint32_t done = 0; done < kFrames; done += 1024) {
        audio_render(out.data() + 2 * done, std::min<uint32_t>(1024, kFrames - done));
    }
    int rises = 0;
    for (size_t i = 2; i < out.size(); i += 2) rises += out[i - 2] < 0 && out[i] > 0;
    EXPECT_EQ(g_io.pit_reload[2].load(), 2711);
    EXPECT_NEAR(rises / double{kSeconds}, 440.1, 0.15);

    call(t->seg, t->spk_off_off);
    std::vector<int16_t> quiet(2 * 4410);
    audio_render(quiet.data(), 4410);
    for (int16_t v : quiet) ASSERT_EQ(v, 0);
    audio_set_speaker_source(nullptr, nullptr);
    audio_shutdown();
}

}  // namespace
}  // namespace tmrtest
