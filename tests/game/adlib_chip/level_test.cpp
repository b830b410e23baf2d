// The operator level: KSL and TL into 40h + offset, TL scaled by the owning
// voice's volume wherever the slot is heard.
#include <gtest/gtest.h>

#include "tests/game/adlib_chip/adl_fixture.h"

namespace adltest {
namespace {

// Slots of the fixture's layout.
constexpr uint16_t kCarrier = 3;      // channel 0, offset 03h
constexpr uint16_t kModulator = 0;    // channel 0, offset 00h
constexpr uint16_t kPercSingle = 13;  // modulator; percussive voice 10, melodic voice 7
constexpr uint16_t kPercBass = 12;    // modulator; voice 6 in both modes

struct LevelCase {
    const char* what;
    uint16_t slot;
    uint8_t perc_mode, con, tl, ksl, volume;
    uint16_t value;  // the value word passed to the chip write
};

class Level : public AdlTest {
protected:
    // The slot's level written once; gives the value word.
    uint16_t level_of(uint16_t slot, uint8_t perc_mode, uint8_t con, uint8_t tl, uint8_t ksl, uint8_t volume) {
        set(l->adl_perc_mode, perc_mode);
        set_param(slot, ADL_P_CON, con);
        set_param(slot, ADL_P_TL, tl);
        set_param(slot, ADL_P_KSL, ksl);
        const uint8_t voice = perc_mode ? kVoicePerc[slot] : kVoiceMel[slot];
        set(l->adl_voice_volume[voice], volume);
        clear();
        run(ADL_SLOT_SET_LEVEL, {slot});
        EXPECT_EQ(arg_after(0), slot) << "the argument word keeps the slot";
        const auto calls = opl_calls();
        if (calls.size() != 1 || writes().size() != 1) {
            ADD_FAILURE() << "one chip write, got " << calls.size();
            return 0xFFFF;
        }
        EXPECT_EQ(calls[0].args[0], 0x40 + kRegOffset[slot]);
        EXPECT_EQ(writes()[0], (Write{static_cast<uint16_t>(0x40 + kRegOffset[slot]), lo(calls[0].args[1])}));
        return calls[0].args[1];
    }
};

TEST_F(Level, WorkedRows) {
    const LevelCase kCases[] = {
        {"carrier, full volume", kCarrier, 0, 1, 0x00, 0, 127, 0x0000},
        {"carrier, half volume", kCarrier, 0, 1, 0x00, 0, 64, 0x001F},
        {"carrier, KSL 2", kCarrier, 0, 1, 0x10, 2, 64, 0x00A7},
        {"modulator in FM: unscaled", kModulator, 0, 1, 0x10, 2, 64, 0x0090},
        {"modulator, additive: scaled", kModulator, 0, 0, 0x10, 2, 64, 0x00A7},
        {"carrier, volume 100", kCarrier, 0, 1, 0x2A, 1, 100, 0x006F},
        {"carrier, softest", kCarrier, 0, 1, 0x3F, 3, 127, 0x00FF},
        {"volume 0 silences", kCarrier, 0, 1, 0x00, 3, 0, 0x00FF},
        {"volume 1 silences", kCarrier, 0, 1, 0x00, 3, 1, 0x00FF},
        {"volume 2", kCarrier, 0, 1, 0x00, 3, 2, 0x00FE},
        {"TL and KSL bits beyond the fields", kCarrier, 0, 1, 0xC7, 7, 100, 0x01D3},
        {"percussion voice 10: single operator, scaled", kPercSingle, 1, 1, 0x05, 1, 0, 0x007F},
        {"bass drum modulator: unscaled", kPercBass, 1, 1, 0x05, 1, 0, 0x0045},
        {"melodic mode ignores the percussive voice", kPercSingle, 0, 1, 0x05, 1, 0, 0x0045},
        {"carrier TL 20, KSL 2, volume 127", kCarrier, 0, 1, 20, 2, 127, 0x0094},
        {"carrier TL 20, KSL 2, volume 64", kCarrier, 0, 1, 20, 2, 64, 0x00A9},
        {"KSL 5 reaches the chip as 1", kCarrier, 0, 1, 0x00, 5, 127, 0x0140},
    };
    start();
    for (const LevelCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(level_of(c.slot, c.perc_mode, c.con, c.tl, c.ksl, c.volume), c.value);
    }
}

// Every TL at every volume on a carrier: the amplitude 63 - TL scaled by
// V/128 to the nearest step, half up, back into an attenuation.
TEST_F(Level, EveryLevelAtEveryVolume) {
    start();
    for (int tl = 0; tl < 64; ++tl) {
        for (int v = 0; v < 128; ++v) {
            const int amplitude = 63 - tl;
            const int want = 63 - (v * amplitude + 64) / 128;
            const uint16_t got = level_of(kCarrier, 0, 1, static_cast<uint8_t>(tl), 0, static_cast<uint8_t>(v));
            if (got != want) {
                ADD_FAILURE() << "TL " << tl << " volume " << v << ": " << got << " want " << want;
                return;
            }
        }
    }
}

// The voice whose volume counts: the melodic table in melodic mode, the
// percussive one in percussive mode; the locals hold voice and flag.
TEST_F(Level, VolumeOfTheOwningVoice) {
    start();
    for (uint8_t v = 0; v < 11; ++v) set(l->adl_voice_volume[v], static_cast<uint8_t>(10 * v));
    // Slot 17: melodic voice 8 (volume 80), percussive voice 9 (volume 90).
    EXPECT_EQ(level_of(17, 0, 1, 0, 0, 80), 63 - (80 * 63 + 64) / 128);
    EXPECT_EQ(level_of(17, 1, 1, 0, 0, 90), 63 - (90 * 63 + 64) / 128);
    EXPECT_EQ(rd16(r.SS, static_cast<uint16_t>(r.SP - 12)), 9) << "BP-4: the voice";
    EXPECT_EQ(rd16(r.SS, static_cast<uint16_t>(r.SP - 14)), 1) << "BP-6: single operator";
}

}  // namespace
}  // namespace adltest
