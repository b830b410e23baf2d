// Song start and stop: the gate on the installed timer, the controller bytes
// in order, the song parsed and started, and the silencing per device.
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

class StartStop : public MusicTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        spy_others(GetParam());
        use_program(GetParam());
        // The vectors as the device selection leaves them for the MPU-401.
        far().set(s->out_vector, FarPtr{mus->mpu_write.off, seg_rel(mus->mpu_write.seg)});
    }
    bool layout_b() const { return mus->layout == SongLayout::ParseLast; }

    // A two-track song at kImageSeg:0100h, in song_table[7] or song_buffer.
    void place_song() {
        Smf song;
        song.header(1, 2, 96).track({0x00, 0xFF, 0x2F, 0x00}).track({0x83, 0x60, 0x90, 0x3C, 0x64});
        poke_bytes(kImageSeg, 0x0100, song.bytes);
        const FarPtr image{0x0100, kImageSeg};
        if (layout_b()) {
            far().set(s->song_table[7], image);
        } else {
            far().set(s->song_buffer, image);
        }
        far().set(s->song_number, 7);
        ds().set(s->song_loop_table[7], 1);
    }
};

TEST_P(StartStop, NothingWithoutTheTimer) {
    ds().set(s->timer_installed, 0);
    place_song();
    far().set(s->loop_flag, 0x55);
    const std::vector<uint8_t> before = data_snapshot();
    r.AX = 0x7777;
    call_at(mus->start_song);
    EXPECT_EQ(r.AX, 0);
    EXPECT_TRUE(spies.calls.empty());
    EXPECT_TRUE(changed(before, data_snapshot()).empty());
}

TEST_P(StartStop, ControllersParseAndStart) {
    ds().set(s->timer_installed, 1);
    far().set(s->device, 1);  // the bytes go to the MIDI interface for any device
    place_song();
    far().set(s->loop_flag, 0x55);
    call_at(mus->start_song);
    EXPECT_EQ(r.AX, 1);

    std::vector<uint8_t> want;
    for (uint8_t ch = 0; ch < 16; ++ch) want.insert(want.end(), {static_cast<uint8_t>(0xB0 + ch), 0x79, 0x00});
    if (layout_b()) want.insert(want.end(), {0xBE, 0x01, 0x7F});
    // mus_stop (the real one, for the speaker) sends nothing through the vector.
    EXPECT_EQ(bytes_at(mus->mpu_write), want);
    const auto sends = calls_at(mus->mpu_write);
    for (size_t i = 0; i < sends.size(); ++i) {
        const uint16_t rel = i < 48 ? mus->ret_ch[i % 3] : mus->ret_ch14[i - 48];
        EXPECT_EQ(sends[i].ret_off, mus->start_song + rel) << i;
        EXPECT_EQ(sends[i].regs.AX, sends[i].args[0]) << "the byte is in AX too";
    }
    // The stop came first: the speaker silenced, then the controllers.
    ASSERT_FALSE(spies.calls.empty());
    EXPECT_EQ(spies.calls.front().off, mus->mtmr_set_rate.off);

    // Parsed and started: tracks set up, the cursor on track 0, playing.
    EXPECT_EQ(far().get(s->loop_flag), 1);
    EXPECT_EQ(far().get(s->track_count), 2);
    EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{0x0117, kImageSeg}));
    EXPECT_EQ(far().get(s->track_position[1]), (FarPtr{0x0124, kImageSeg}));
    EXPECT_EQ(far().get(s->track_next_time[1]), 480);
    EXPECT_EQ(far().get(s->track_cursor), music_element_ptr(*s, s->track_position, 0));
    EXPECT_EQ(far().get(s->playing), 1);
    const auto events = calls_at(FarAddr{smf->seg, smf->process_events});
    ASSERT_EQ(events.size(), 1u);
}

TEST_P(StartStop, StopPerDevice) {
    struct Case {
        uint8_t device;
        const char* what;
    };
    for (const Case c : {Case{2, "AdLib"}, Case{1, "speaker"}, Case{3, "MT-32"}, Case{4, "SC-55"}, Case{0, "none"},
                         Case{9, "other"}}) {
        SCOPED_TRACE(c.what);
        spies.calls.clear();
        far().set(s->device, c.device);
        for (uint16_t v = 0; v < 11; ++v) far().set(s->voice_volume[v], static_cast<uint16_t>(100 + v));
        far().set(s->playing, 1);
        far().set(s->song_ended, 0x33);
        far().set(s->track_cursor, FarPtr{0x1111, 0x2222});
        call_at(mus->stop);
        EXPECT_EQ(far().get(s->playing), 0);
        const auto resets = calls_at(mus->mtmr_set_rate);
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].args[0], 0);
        if (mus->stop_resets_directly) {
            EXPECT_EQ(resets[0].ret_off, mus->stop + mus->ret_reset);
        }

        const auto volume = calls_at(mus->adl_set_voice_volume);
        const auto off = calls_at(mus->adl_note_off);
        const auto tone = calls_at(mus->spk_tone);
        const auto bytes = bytes_at(mus->mpu_write);
        if (c.device == 2) {
            ASSERT_EQ(volume.size(), 11u);
            ASSERT_EQ(off.size(), 11u);
            for (uint16_t v = 0; v < 11; ++v) {
                EXPECT_EQ(volume[v].args[0], v);
                EXPECT_EQ(volume[v].args[1], 0);
                EXPECT_EQ(volume[v].ret_off, mus->stop + mus->ret_volume);
                EXPECT_EQ(off[v].args[0], v);
                EXPECT_EQ(off[v].ret_off, mus->stop + mus->ret_note_off);
                EXPECT_EQ(far().get(s->voice_volume[v]), 0);
            }
        } else {
            EXPECT_TRUE(volume.empty());
            EXPECT_EQ(far().get(s->voice_volume[3]), 103);
        }
        if (c.device == 1) {
            ASSERT_EQ(tone.size(), 1u);
            EXPECT_EQ(tone[0].args[0], 0);
            EXPECT_EQ(tone[0].ret_off, mus->stop + mus->ret_tone);
        } else {
            EXPECT_TRUE(tone.empty());
        }
        if (c.device != 1 && c.device != 2) {
            std::vector<uint8_t> want;
            for (uint8_t ch = 0; ch < 16; ++ch) want.insert(want.end(), {static_cast<uint8_t>(0xB0 + ch), 0x7B, 0x00});
            EXPECT_EQ(bytes, want);
            const auto sends = calls_at(mus->mpu_write);
            for (size_t i = 0; i < sends.size(); ++i) {
                EXPECT_EQ(sends[i].ret_off, mus->stop + mus->ret_notes_off[i % 3]);
            }
        } else {
            EXPECT_TRUE(bytes.empty());
        }
        // A stopped song keeps its place.
        EXPECT_EQ(far().get(s->song_ended), 0x33);
        EXPECT_EQ(far().get(s->track_cursor), (FarPtr{0x1111, 0x2222}));
    }
}

// A program that leaves before its device is selected (a failed load) still
// stops the music on the way out: with no output vector yet, nothing is sent
// and nothing is called through it, whatever the device byte says.
TEST_P(StartStop, StopBeforeTheDeviceIsSelectedSendsNothing) {
    far().set(s->out_vector, FarPtr{0, 0});
    for (const uint8_t device : {0, 3, 4, 9}) {
        SCOPED_TRACE(device);
        spies.calls.clear();
        far().set(s->device, device);
        far().set(s->playing, 1);
        call_at(mus->stop);
        EXPECT_EQ(far().get(s->playing), 0);
        EXPECT_EQ(calls_at(mus->mtmr_set_rate).size(), 1u);
        EXPECT_TRUE(bytes_at(mus->mpu_write).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, StartStop, ::testing::ValuesIn(kPrograms));

// The timer spy sees `playing` already 0 when mus_stop resets the rate.
class StopOrder : public MusicTest, public ::testing::WithParamInterface<const char*> {};
TEST_P(StopOrder, TimerSeesPlayingCleared) {
    const MusControlCopy& k = control_of(GetParam());
    int seen = -1;
    spies.at(k.mtmr_set_rate.seg, k.mtmr_set_rate.off, [&](CpuRegs*) { seen = far().get(s->playing); });
    spy_others(GetParam());
    use_program(GetParam());
    far().set(s->playing, 1);
    far().set(s->device, 1);
    call_at(k.stop);
    EXPECT_EQ(seen, 0);
}
INSTANTIATE_TEST_SUITE_P(AllPrograms, StopOrder, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace musictest
