// A track written by mido, played event by event through the handlers the
// way the sequencer calls them (running status resolved, the handler chosen
// by the status), out through mpu_write_data and port 330h: the bytes that
// reach the MIDI sink are mido's messages with explicit status, with and
// without a music fade.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/music_midi/midi_fixture.h"

namespace miditest {
namespace {

#include "tests/game/music_midi/oracle_fixtures.inc"

constexpr uint16_t kTrackAt = 0x0400;

class Oracle : public MidiTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Plays the track to its end-of-track event; gives the bytes sent.
    std::vector<uint8_t> play() {
        qxtest::AudioLog audio;
        place_event(kTrackAt, std::vector<uint8_t>(std::begin(kOracleTrack), std::end(kOracleTrack)));
        poke8(kFar, kStatusByte, 0);
        for (int events = 0; events < 100 && peek8(kFar, kStatusByte) != 0x2F; ++events) {
            // The delta time, then a status byte or a running status.
            uint16_t at = position();
            while (peek8(kImage, at++) & 0x80) {}
            if (peek8(kImage, at) & 0x80) poke8(kFar, kStatusByte, peek8(kImage, at++));
            set_position(at);
            const uint8_t status = peek8(kFar, kStatusByte);
            const uint16_t entry = status == 0xF0 || status == 0xF7 ? mid->sysex_event
                                   : status == 0xFF                 ? mid->meta_event
                                                                    : mid->channel_event;
            call_with(mid->seg, entry, {status});
        }
        EXPECT_EQ(peek8(kFar, kStatusByte), 0x2F);
        EXPECT_EQ(position(), kTrackAt + sizeof kOracleTrack - 3);  // on the FFh of FF 2F 00
        return audio.midi;
    }
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, Oracle, ::testing::ValuesIn(kAllPrograms));

TEST_P(Oracle, BytesAreMidosMessages) {
    const MidCopy& k = mid_of(GetParam());
    spies.at(k.seg, k.smf_apply_tempo);
    use_program(GetParam());
    set_fade(0, kOracleCut);
    EXPECT_EQ(play(), std::vector<uint8_t>(std::begin(kOracleSent), std::end(kOracleSent)));
}

TEST_P(Oracle, NoteOnsLoweredWhileFading) {
    const MidCopy& k = mid_of(GetParam());
    spies.at(k.seg, k.smf_apply_tempo);
    use_program(GetParam());
    set_fade(1, kOracleCut);
    EXPECT_EQ(play(), std::vector<uint8_t>(std::begin(kOracleSentFading), std::end(kOracleSentFading)));
}

}  // namespace
}  // namespace miditest
