// Slot records, default timbres, voice timbres and volumes, and the mode
// switch, through the chip layer's slot writers and the real chip write.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/game/adlib_voice/voice_fixture.h"

namespace adlvtest {
namespace {

// The registers that one whole-slot write sends, in order.
std::vector<uint16_t> slot_group(uint16_t slot) {
    const uint16_t off = kRegOffset[slot];
    std::vector<uint16_t> out = {0xBD, 0x08, static_cast<uint16_t>(0x40 + off)};
    if (!kIsCarrier[slot]) out.push_back(static_cast<uint16_t>(0xC0 + kVoiceMel[slot]));
    for (uint16_t base : {0x60, 0x80, 0x20, 0xE0}) out.push_back(static_cast<uint16_t>(base + off));
    return out;
}
void append(std::vector<uint16_t>& to, const std::vector<uint16_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

constexpr uint16_t kScratch = 0x3000;  // load-relative paragraph for argument data

class Slots : public VoiceTest {
protected:
    uint16_t scratch() const { return abs_seg(kScratch); }
    void put_words(uint16_t off, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) poke16(scratch(), static_cast<uint16_t>(off + 2 * i), words[i]);
    }
};

TEST_F(Slots, WordFormStoresLowBytesAndWaveform) {
    struct Case {
        const char* what;
        uint16_t ptr, wave;
        uint8_t stored_wave;
    };
    const Case kCases[] = {{"plain", 0x0100, 1, 1},           {"wave 5", 0x0100, 5, 1},
                           {"wave 7", 0x0100, 7, 3},          {"wave 4", 0x0100, 4, 0},
                           {"wave FFFFh", 0x0100, 0xFFFF, 3}, {"pointer wraps", 0xFFF0, 2, 2}};
    std::vector<uint16_t> words;
    std::vector<uint8_t> want;
    for (uint16_t i = 0; i < 13; ++i) {
        const uint8_t low = static_cast<uint8_t>(0x05 + 0x11 * i);
        words.push_back(static_cast<uint16_t>(0x0100 * (i + 1) | low));
        want.push_back(low);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        start();
        melodic_ready();
        put_words(c.ptr, words);
        clear();
        run(ADL_SLOT_SET_PARAMS, {7, c.ptr, scratch(), c.wave});
        std::vector<uint8_t> rec(want);
        rec.push_back(c.stored_wave);
        EXPECT_EQ(record(7), rec);
        EXPECT_EQ(regs_written(), slot_group(7)) << "the slot written after its record";
    }
}

// The byte form widens without sign and reads exactly 13 bytes.
TEST_F(Slots, ByteFormWidensUnsigned) {
    for (uint16_t ptr : {uint16_t{0x0200}, uint16_t{0xFFF8}}) {
        SCOPED_TRACE(ptr);
        start();
        melodic_ready();
        std::vector<uint16_t> seen;
        spies.at(l->seg, l->at(ADL_SLOT_SET_PARAMS), [&seen](CpuRegs* rr) {
            const uint16_t off = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 6));
            const uint16_t seg = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 8));
            for (uint16_t i = 0; i < 13; ++i) seen.push_back(rd16(seg, static_cast<uint16_t>(off + 2 * i)));
        });
        for (uint16_t i = 0; i < 14; ++i)
            poke8(scratch(), static_cast<uint16_t>(ptr + i), static_cast<uint8_t>(0x80 + 9 * i));
        run(ADL_SLOT_SET_PARAMS_FAR, {5, ptr, scratch(), 6});
        ASSERT_EQ(spies.calls.size(), 1u);
        const auto& c = spies.calls[0];
        EXPECT_EQ(c.args[0], 5);
        EXPECT_EQ(c.args[2], r.SS) << "the widened copy lies in the frame";
        EXPECT_EQ(c.args[3], 6) << "the waveform passed on unchanged";
        EXPECT_EQ(c.ret_off, l->at(0x073F));
        std::vector<uint16_t> want;
        for (uint16_t i = 0; i < 13; ++i) want.push_back(static_cast<uint16_t>(0x80 + 9 * i));
        EXPECT_EQ(seen, want);
    }
    // Through the real word form: waveform 6 is stored as 2.
    start();
    melodic_ready();
    for (uint16_t i = 0; i < 13; ++i) poke8(scratch(), static_cast<uint16_t>(0x40 + i), static_cast<uint8_t>(0xF0 + i));
    run(ADL_SLOT_SET_PARAMS_FAR, {5, 0x40, scratch(), 6});
    EXPECT_EQ(record(5)[12], 0xFC);
    EXPECT_EQ(record(5)[13], 2);
}

// 18 loads in melodic mode, 24 in percussive mode, with their records and
// return offsets; then the records as the real loads leave them.
TEST_F(Slots, DefaultTimbres) {
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{0x80}}) {
        SCOPED_TRACE(int{mode});
        start();
        melodic_ready();
        set(l->adl_perc_mode, mode);
        spies.at(l->seg, l->at(ADL_SLOT_SET_PARAMS_FAR));
        run(ADL_INIT_SLOT_PARAMS);
        struct Load {
            uint16_t slot, record, ret;
        };
        std::vector<Load> want;
        for (uint16_t s = 0; s < 18; ++s)
            want.push_back({s, kIsCarrier[s], kIsCarrier[s] ? uint16_t{0x058D} : uint16_t{0x05A4}});
        if (mode) {
            const Load drums[] = {{12, 2, 0x05D4}, {15, 3, 0x05EB}, {16, 4, 0x0602},
                                  {14, 5, 0x0619}, {17, 6, 0x0630}, {13, 7, 0x0647}};
            want.insert(want.end(), std::begin(drums), std::end(drums));
        }
        ASSERT_EQ(spies.calls.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const auto& c = spies.calls[i];
            EXPECT_EQ(c.args[0], want[i].slot) << i;
            EXPECT_EQ(c.args[1], l->adl_default_slot_params.off + 14 * want[i].record) << i;
            EXPECT_EQ(c.args[2], dgroup) << i;
            EXPECT_EQ(c.args[3], 0) << i;
            EXPECT_EQ(c.ret_off, l->at(want[i].ret)) << i;
        }
    }
    // The real loads: each slot's record, its old waveform 3 gone.
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        start();
        melodic_ready();
        set(l->adl_perc_mode, mode);
        for (uint16_t s = 0; s < 18; ++s) set(adl_slot_param(*l, s, ADL_P_WAVE), 3);
        clear();
        run(ADL_INIT_SLOT_PARAMS);
        std::vector<uint16_t> regs;
        for (uint16_t s = 0; s < 18; ++s) append(regs, slot_group(s));
        const uint16_t drums[] = {12, 15, 16, 14, 17, 13};
        if (mode) {
            for (uint16_t s : drums) append(regs, slot_group(s));
        }
        EXPECT_EQ(regs_written(), regs);
        for (uint16_t s = 0; s < 18; ++s) {
            uint8_t n = kIsCarrier[s];
            for (uint8_t i = 0; mode && i < 6; ++i) {
                if (drums[i] == s) n = static_cast<uint8_t>(2 + i);
            }
            auto want = default_record(n);
            want[13] = 0;
            EXPECT_EQ(record(s), want) << "slot " << s;
        }
    }
}

// --- voice timbres and volumes --------------------------------------------------------

TEST_F(Slots, VoiceTimbreBoundsAndSlots) {
    struct Case {
        const char* what;
        bool perc;
        uint16_t voice;
        std::vector<uint16_t> slots;  // loaded, in order
    };
    const Case kCases[] = {
        {"melodic 8", false, 8, {14, 17}},    {"melodic 9", false, 9, {}},       {"melodic 10", false, 10, {}},
        {"melodic FFFFh", false, 0xFFFF, {}}, {"melodic 7", false, 7, {13, 16}}, {"percussive 7", true, 7, {16}},
        {"percussive 10", true, 10, {13}},    {"percussive 11", true, 11, {}},   {"percussive FFFFh", true, 0xFFFF, {}},
        {"percussive 6", true, 6, {12, 15}},
    };
    for (uint16_t ptr : {uint16_t{0x0100}, uint16_t{0xFFF0}}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << ptr);
            start();
            c.perc ? percussive_ready() : melodic_ready();
            std::vector<uint16_t> words;
            for (uint16_t i = 0; i < 26; ++i) words.push_back(static_cast<uint16_t>(0x0100 + i));
            words.push_back(0x0001);  // modulator waveform
            words.push_back(0x0102);  // carrier waveform: AND 3 keeps 2
            put_words(ptr, words);
            const auto before = peek_bytes(dgroup, l->adl_slot_params.off, 18 * 14);
            clear();
            r.AX = 0x4242;
            run(ADL_SET_VOICE_TIMBRE, {c.voice, ptr, scratch()});
            std::vector<uint16_t> regs;
            for (uint16_t s : c.slots) append(regs, slot_group(s));
            EXPECT_EQ(regs_written(), regs);
            if (c.slots.empty()) {
                EXPECT_EQ(peek_bytes(dgroup, l->adl_slot_params.off, 18 * 14), before);
                EXPECT_EQ(r.AX, 0x4242);
                continue;
            }
            for (size_t half = 0; half < c.slots.size(); ++half) {
                std::vector<uint8_t> want;
                for (uint16_t i = 0; i < 13; ++i) want.push_back(static_cast<uint8_t>(13 * half + i));
                want.push_back(half == 0 ? 1 : 2);
                EXPECT_EQ(record(c.slots[half]), want) << "half " << half;
            }
            if (c.slots.size() == 1) {
                EXPECT_EQ(r.AX, 0x00FF);
            }
        }
    }
}

TEST_F(Slots, VoiceVolume) {
    struct Case {
        const char* what;
        bool perc;
        uint16_t voice, volume;
        int stored;  // -1: nothing
        std::vector<uint16_t> slots;
    };
    const Case kCases[] = {
        {"melodic 8", false, 8, 100, 100, {14, 17}}, {"melodic 9", false, 9, 100, -1, {}},
        {"volume 200", false, 0, 200, 127, {0, 3}},  {"volume FFFFh", false, 1, 0xFFFF, 127, {1, 4}},
        {"volume 0", false, 2, 0, 0, {2, 5}},        {"percussive 10", true, 10, 64, 64, {13}},
        {"percussive 7", true, 7, 64, 64, {16}},     {"percussive 11", true, 11, 64, -1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        start();
        c.perc ? percussive_ready() : melodic_ready();
        for (uint16_t s = 0; s < 18; ++s) set(adl_slot_param(*l, s, ADL_P_TL), 0x10);
        clear();
        run(ADL_SET_VOICE_VOLUME, {c.voice, c.volume});
        std::vector<uint16_t> regs;
        for (uint16_t s : c.slots) regs.push_back(static_cast<uint16_t>(0x40 + kRegOffset[s]));
        EXPECT_EQ(regs_written(), regs);
        if (c.stored < 0) {
            for (uint16_t v = 0; v < 11; ++v) EXPECT_EQ(get(l->adl_voice_volume[v]), 0x7F);
        } else {
            EXPECT_EQ(get(l->adl_voice_volume[c.voice]), c.stored);
            // A carrier's level follows the volume: 63 - (47 * volume + 64) / 128.
            const uint8_t level = static_cast<uint8_t>(63 - (47 * c.stored + 64) / 128);
            EXPECT_EQ(writes().back().value, level);
        }
    }
}

// --- modes -----------------------------------------------------------------------------

TEST_F(Slots, ModeSwitch) {
    struct Case {
        uint16_t mode;
        uint8_t perc_mode;
        uint16_t count;
    };
    const Case kCases[] = {{0, 0, 9}, {1, 1, 11}, {0x00FF, 0xFF, 11}, {0x0100, 0, 11}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        start();
        melodic_ready();
        set(l->adl_perc_bits, 0x15);
        set(l->adl_voice_keyon[8], 0x20);
        set(l->adl_voice_note[7], 50);
        set_bend(7, 0x3000);
        set(l->adl_voice_volume[3], 33);
        set(l->adl_am_depth, 1);
        clear();
        run(ADL_SET_MODE, {c.mode});
        EXPECT_EQ(get(l->adl_perc_mode), c.perc_mode);
        EXPECT_EQ(get(l->adl_voice_count), c.count);
        EXPECT_EQ(get(l->adl_perc_bits), 0);
        EXPECT_EQ(get(l->adl_voice_volume[3]), 33);
        std::vector<uint16_t> regs;
        if (c.mode != 0) regs = {0xA8, 0xB8, 0xA7, 0xB7};
        for (uint16_t s = 0; s < 18; ++s) append(regs, slot_group(s));
        if (c.perc_mode != 0) {
            for (uint16_t s : {12, 15, 16, 14, 17, 13}) append(regs, slot_group(s));
        }
        regs.push_back(0xBD);
        EXPECT_EQ(regs_written(), regs);
        EXPECT_EQ(writes().back().value, c.perc_mode ? 0xA0 : 0x80);
        if (c.mode != 0) {
            EXPECT_EQ(get(l->adl_voice_note[8]), 24);
            EXPECT_EQ(get(l->adl_voice_note[7]), 31);
            EXPECT_EQ(bend(7), 0x2000);
            EXPECT_EQ(bend(8), 0x2000);
            EXPECT_EQ(writes()[1].value, freq_bytes(24 * 16).second | 0x20) << "channel 8 keeps its key-on";
            EXPECT_EQ(writes()[3].value, freq_bytes(31 * 16).second);
        } else {
            EXPECT_EQ(get(l->adl_voice_note[7]), 50);
            EXPECT_EQ(bend(7), 0x3000);
        }
    }
}

// The whole start with the chip layer: the chip's registers as the cold
// start leaves them, and a second warm start after play leaves the same.
TEST_F(Slots, ColdAndWarmStartEndState) {
    start();
    set(l->adl_port, 0);
    run(ADL_COLD_INIT, {kPort});
    const auto after_cold = chip();
    for (uint8_t off : kRegOffset) EXPECT_EQ(after_cold.at(static_cast<uint16_t>(0xE0 + off)), 0);
    EXPECT_EQ(after_cold.at(0xBD), 0);
    EXPECT_EQ(after_cold.at(0x01), 0x20);
    EXPECT_EQ(get(l->adl_pitch_range), 1);
    EXPECT_EQ(get(l->adl_voice_count), 9);
    EXPECT_EQ(get(l->adl_perc_mode), 0);
    const auto vars = peek_bytes(dgroup, l->adl_slot_params.off, 18 * 14);
    for (uint16_t s = 0; s < 18; ++s) {
        auto want = default_record(kIsCarrier[s]);
        want[13] = 0;
        EXPECT_EQ(record(s), want) << s;
    }

    run(ADL_SET_MODE, {1});
    run(ADL_NOTE_ON, {6, 40});
    run(ADL_NOTE_ON, {2, 70});
    run(ADL_SET_VOICE_VOLUME, {2, 10});
    clear();
    run(ADL_WARM_INIT);
    auto after_warm = chip();
    // The warm start leaves the frequency registers cleared; the cold start
    // did too (both clear 01h..F5h and tune nothing).
    EXPECT_EQ(after_warm, after_cold);
    EXPECT_EQ(peek_bytes(dgroup, l->adl_slot_params.off, 18 * 14), vars);
    EXPECT_EQ(get(l->adl_voice_volume[2]), 0x7F);
}

}  // namespace
}  // namespace adlvtest
