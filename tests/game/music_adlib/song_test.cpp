// A hand-made song for the AdLib device (make_song.py; mido reads it back as
// a valid Standard MIDI File) played the way a program plays it: the device
// selection starts the AdLib driver, the song start parses the file and runs
// its first events (mode, bend range, instrument) through the sequencer and
// the AdLib back-end, the music tick plays its first note, and the project's
// OPL3 emulation sounds it at the note's pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/adlib_chip/adlib_chip.h"
#include "game/adlib_voice/adlib_voice.h"
#include "game/music_adlib/music_adlib.h"
#include "host/audio.h"
#include "host/audio_port.h"
#include "tests/game/adlib_voice/voice_fixture.h"
#include "tests/game/music_control/music_fixture.h"

namespace adlibsong {

FarAddr stg1_seq_tick();  // song_seq.cpp

namespace {

#include "tests/game/music_adlib/adlib_song.inc"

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

class AdlibSong : public musictest::MusicTest {
protected:
    const AdlibLayout& l = kAdlibStg1;
    const OplCopy& opl = kOplStg1;
    AudioPortSink saved{};
    std::vector<uint16_t> waits;  // the sequencer's countdowns handed to the timer

    void SetUp() override {
        MusicTest::SetUp();
        r.SS = musictest::kDs;  // the driver's frames rely on SS = DS
        r.SP = 0xFF00;
        saved = g_audio_port;
        ASSERT_EQ(audio_init(44100, 0), 0);
        audio_set_master_volume(100);
        audio_set_music_volume(100);
        // The music timer is another component's: spies. Everything on the
        // road of a note is the program's own.
        const MusControlCopy& k = kMusStg1;
        const SmfCopy& q = kSmfStg1;
        for (FarAddr a : {k.mtmr_install, k.mtmr_remove, k.mtmr_set_rate, k.mpu_init, k.mpu_write, k.sbd_send,
                          k.mpu_write2, k.sbd_send2, FarAddr{q.timer_seg, q.mtmr_set_rate}}) {
            if (a.seg != 0 || a.off != 0) spies.at(a.seg, a.off);
        }
        spies.at(q.timer_seg, q.mtmr_set_callback,
                 [this](CpuRegs* rr) { waits.push_back(rd16(rr->SS, static_cast<uint16_t>(rr->SP + 4))); });
        use_program("stg1");
        image_tables();
    }
    void TearDown() override {
        g_audio_port = saved;
        audio_shutdown();
        MusicTest::TearDown();
    }

    // The AdLib driver's game tables and the frequency tables, as the
    // program image holds them; its far block is the driver data segment.
    void image_tables() {
        using namespace adlvtest;
        const DataRef d = ds();
        for (uint16_t s = 0; s < 18; ++s) {
            d.set(l.adl_slot_reg_offset[s], kRegOffset[s]);
            d.set(l.adl_slot_is_carrier[s], kIsCarrier[s]);
            d.set(l.adl_slot_voice_mel[s], kVoiceMel[s]);
            d.set(l.adl_slot_voice_perc[s], kVoicePerc[s]);
        }
        for (uint16_t v = 0; v < 9; ++v) {
            d.set(l.adl_voice_slots_mel[2 * v], kSlotsMel[v][0]);
            d.set(l.adl_voice_slots_mel[2 * v + 1], kSlotsMel[v][1]);
        }
        for (uint16_t v = 0; v < 11; ++v) {
            d.set(l.adl_voice_slots_perc[2 * v], kSlotsPerc[v][0]);
            d.set(l.adl_voice_slots_perc[2 * v + 1], kSlotsPerc[v][1]);
        }
        for (uint16_t i = 0; i < 5; ++i) d.set(l.adl_perc_key_mask[i], kKeyMask[i]);
        for (uint8_t n = 0; n < 8; ++n) {
            const auto rec = default_record(n);
            for (uint16_t i = 0; i < ADL_SLOT_RECORD; ++i) {
                d.set(l.adl_default_slot_params[static_cast<uint16_t>(n * ADL_SLOT_RECORD + i)], rec[i]);
            }
        }
        d.set(l.adl_far_seg, data_seg());
        for (uint16_t row = 0; row < 12; ++row) {
            for (uint16_t col = 0; col < 16; ++col) {
                d.set(opl.fnum_table[static_cast<uint16_t>(row * 16 + col)],
                      static_cast<uint16_t>(0x8000 | fnum_of(row, col)));
            }
        }
        for (uint16_t s = 0; s < 96; ++s) {
            d.set(opl.note_block[s], static_cast<uint8_t>(s / 12));
            d.set(opl.note_semitone[s], static_cast<uint8_t>(s % 12));
        }
    }
    uint8_t slot_byte(uint16_t slot, uint16_t p) const { return ds().get(adl_slot_param(l, slot, p)); }
    std::vector<int16_t> render(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        audio_render(out.data(), static_cast<uint32_t>(frames));
        return out;
    }
};

TEST_F(AdlibSong, FirstNoteSoundsAtItsPitch) {
    far().set(s->device, 2);
    call_at(mus->select_device);
    ASSERT_EQ(ds().get(l.adl_port), 0x388) << "the AdLib driver started";
    ASSERT_EQ(ds().get(l.adl_voice_count), 9);
    ds().set(s->timer_installed, 1);

    poke_bytes(musictest::kImageSeg, 0x0100, kAdlibSong);
    far().set(s->song_table[7], FarPtr{0x0100, musictest::kImageSeg});
    far().set(s->song_number, 7);
    call_at(mus->start_song);
    ASSERT_EQ(r.AX, 1);

    // The events at time 0: melodic mode, a bend range of 2 and voice 0's
    // instrument (modulator silent, carrier loud) in its two slots.
    EXPECT_EQ(ds().get(l.adl_perc_mode), 0);
    EXPECT_EQ(ds().get(l.adl_pitch_range), 2);
    const uint8_t mod = adlvtest::kSlotsMel[0][0], car = adlvtest::kSlotsMel[0][1];
    EXPECT_EQ(slot_byte(mod, ADL_P_TL), 63);
    EXPECT_EQ(slot_byte(car, ADL_P_TL), 0);
    EXPECT_EQ(slot_byte(car, ADL_P_AR), 15);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], kAdlibSongFirstTick) << "the note is due at mido's time";
    EXPECT_EQ(ds().get(l.adl_voice_keyon[kAdlibSongFirstChannel]), 0);

    // The tick that the countdown ends in plays the note.
    const FarAddr tick = stg1_seq_tick();
    call(tick.seg, tick.off);
    EXPECT_EQ(ds().get(l.adl_voice_keyon[kAdlibSongFirstChannel]), 0x20);
    EXPECT_EQ(ds().get(l.adl_voice_note[kAdlibSongFirstChannel]), kAdlibSongFirstNote - 12);
    EXPECT_EQ(ds().get(l.adl_voice_volume[kAdlibSongFirstChannel]), 100);

    const int rate = audio_sample_rate();
    render(rate / 10);  // the attack
    const double want = 440.0 * std::pow(2.0, (kAdlibSongFirstNote - 69) / 12.0);
    EXPECT_NEAR(measured_hz(render(rate), rate), want, want * 0.005);
}

}  // namespace
}  // namespace adlibsong
