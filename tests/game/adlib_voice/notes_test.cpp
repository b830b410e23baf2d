// Notes on and off, pitch bends and the re-tune, through the real chip
// write and frequency routines into the recording sink.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "tests/game/adlib_voice/voice_fixture.h"

namespace adlvtest {
namespace {

// A call's words, at most two. Not a vector: GCC 12 at -O3 takes the clean-up
// of the table's rows, whose calls would each hold one, for a read of
// uninitialized words (a false -Wmaybe-uninitialized).
struct Args {
    uint16_t words[2] = {};
    size_t count = 0;
    Args(std::initializer_list<uint16_t> given) {
        for (const uint16_t w : given) {
            if (count < 2) words[count++] = w;
        }
    }
    uint16_t operator[](size_t i) const { return words[i]; }
};

struct Call {
    uint16_t entry;
    Args args;
};

class Notes : public VoiceTest {
protected:
    void call_(const Call& c) {
        for (size_t i = c.args.count; i-- > 0;) push16(&r, c.args.words[i]);
        pushed_ = static_cast<uint16_t>(2 * c.args.count);
        run_pushed(c.entry);
    }
    void run_pushed(uint16_t entry) {
        const CpuRegs before = r;
        call(l->seg, l->at(entry));
        r.SP = static_cast<uint16_t>(r.SP + pushed_);
        EXPECT_EQ(r.SI, before.SI);
        EXPECT_EQ(r.DI, before.DI);
        EXPECT_EQ(r.BP, before.BP);
    }
    uint16_t pushed_ = 0;
};

// One row: the mode, calls made first (not checked), the call checked, the
// registers it writes in order, and bytes of the driver's variables after it.
struct NoteCase {
    const char* what;
    bool percussive;
    std::vector<Call> before;
    Call call;
    std::vector<uint16_t> regs;
};

TEST_F(Notes, NoteOnAndOffTable) {
    const std::vector<NoteCase> kCases = {
        {"melodic note", false, {}, {ADL_NOTE_ON, {3, 72}}, {0xA3, 0xB3}},
        {"pitch 5 plays note 0", false, {}, {ADL_NOTE_ON, {0, 5}}, {0xA0, 0xB0}},
        {"pitch 8005h", false, {}, {ADL_NOTE_ON, {1, 0x8005}}, {0xA1, 0xB1}},
        {"melodic voice 9", false, {}, {ADL_NOTE_ON, {9, 60}}, {}},
        {"melodic voice 9 off", false, {}, {ADL_NOTE_OFF, {9}}, {}},
        {"percussive voice 11", true, {}, {ADL_NOTE_ON, {11, 60}}, {}},
        {"percussive voice FFFFh", true, {}, {ADL_NOTE_ON, {0xFFFF, 60}}, {}},
        {"percussive melodic voice 4", true, {}, {ADL_NOTE_ON, {4, 72}}, {0xA4, 0xB4}},
        {"bass drum", true, {}, {ADL_NOTE_ON, {6, 48}}, {0xA6, 0xB6, 0xBD}},
        {"tom-tom, new note", true, {}, {ADL_NOTE_ON, {8, 50}}, {0xA8, 0xB8, 0xA7, 0xB7, 0xBD}},
        {"tom-tom, same note", true, {{ADL_NOTE_ON, {8, 50}}}, {ADL_NOTE_ON, {8, 50}}, {0xBD}},
        {"snare", true, {}, {ADL_NOTE_ON, {7, 50}}, {0xBD}},
        {"cymbal", true, {}, {ADL_NOTE_ON, {9, 60}}, {0xBD}},
        {"melodic off", false, {{ADL_NOTE_ON, {4, 72}}}, {ADL_NOTE_OFF, {4}}, {0xB4}},
        {"off without an on", false, {}, {ADL_NOTE_OFF, {2}}, {0xB2}},
        {"percussive off 5", true, {{ADL_NOTE_ON, {5, 72}}}, {ADL_NOTE_OFF, {5}}, {0xB5}},
        {"percussive off 6", true, {{ADL_NOTE_ON, {6, 48}}, {ADL_NOTE_ON, {8, 40}}}, {ADL_NOTE_OFF, {6}}, {0xBD}},
        {"percussive off 11", true, {}, {ADL_NOTE_OFF, {11}}, {}},
    };
    for (const NoteCase& c : kCases) {
        SCOPED_TRACE(c.what);
        start();
        c.percussive ? percussive_ready() : melodic_ready();
        for (const Call& b : c.before) call_(b);
        const uint8_t bits_before = get(l->adl_perc_bits);
        const std::vector<uint8_t> notes_before = peek_bytes(dgroup, l->adl_voice_note.off, 9);
        clear();
        call_(c.call);
        EXPECT_EQ(regs_written(), c.regs);
        const uint16_t v = c.call.args[0];
        const bool on = c.call.entry == ADL_NOTE_ON;
        if (c.regs.empty()) {
            EXPECT_EQ(get(l->adl_perc_bits), bits_before);
            EXPECT_EQ(peek_bytes(dgroup, l->adl_voice_note.off, 9), notes_before);
            continue;
        }
        const auto w = chip();
        if (c.regs.back() == 0xBD) {
            // The rhythm bit and the voice's key bit (set or cleared).
            const uint8_t bit = kKeyMask[v - 6];
            EXPECT_EQ(w.at(0xBD) & 0x20, 0x20);
            EXPECT_EQ((w.at(0xBD) & bit) != 0, on);
            EXPECT_EQ(w.at(0xBD) & 0x1F, get(l->adl_perc_bits));
        } else {
            const uint16_t b0 = static_cast<uint16_t>(0xB0 + v);
            EXPECT_EQ((w.at(b0) & 0x20) != 0, on) << "key-on bit";
            EXPECT_EQ(get(l->adl_voice_keyon[v]), on ? 0x20 : 0x00);
            EXPECT_EQ(get(l->adl_voice_b0[v]), w.at(b0));
        }
    }
}

// Stored notes and the tuning they give.
TEST_F(Notes, StoredNotesAndTheirPitch) {
    start();
    melodic_ready();
    run(ADL_NOTE_ON, {3, 72});
    EXPECT_EQ(get(l->adl_voice_note[3]), 60);
    EXPECT_EQ(chip().at(0xA3), freq_bytes(60 * 16).first);
    EXPECT_EQ(chip().at(0xB3), freq_bytes(60 * 16).second | 0x20);
    run(ADL_NOTE_ON, {0, 5});
    EXPECT_EQ(get(l->adl_voice_note[0]), 0);
    run(ADL_NOTE_ON, {1, 0x8005});
    EXPECT_EQ(get(l->adl_voice_note[1]), 0xF9);
    EXPECT_EQ(chip().at(0xA1), freq_bytes(0).first) << "note F9h wraps below the tables";

    start();
    percussive_ready();
    set(l->adl_voice_note[8], 24);
    set(l->adl_voice_note[7], 31);
    clear();
    run(ADL_NOTE_ON, {6, 48});
    EXPECT_EQ(get(l->adl_voice_note[6]), 36);
    EXPECT_EQ(chip().at(0xB6) & 0x20, 0) << "the bass drum's key-on byte stays 0";
    run(ADL_NOTE_ON, {8, 50});
    EXPECT_EQ(get(l->adl_voice_note[8]), 38);
    EXPECT_EQ(get(l->adl_voice_note[7]), 45);
    EXPECT_EQ(chip().at(0xA7), freq_bytes(45 * 16).first);
    clear();
    run(ADL_NOTE_ON, {8, 36});
    EXPECT_EQ(regs_written(), (std::vector<uint16_t>{0xA8, 0xB8, 0xA7, 0xB7, 0xBD}));
    clear();
    run(ADL_NOTE_ON, {8, 36});
    EXPECT_EQ(regs_written(), (std::vector<uint16_t>{0xBD}));
    run(ADL_NOTE_ON, {9, 60});
    EXPECT_EQ(get(l->adl_perc_bits), 0x10 | 0x04 | 0x02);
    EXPECT_EQ(get(l->adl_voice_note[8]), 24);
}

// The music stop's calls: volume 0 and note off for voices 0 to 10.
TEST_F(Notes, MusicStopSequenceInBothModes) {
    for (bool perc : {false, true}) {
        SCOPED_TRACE(perc ? "percussive" : "melodic");
        start();
        perc ? percussive_ready() : melodic_ready();
        set(l->adl_perc_bits, 0x1F);
        clear();
        for (uint16_t v = 0; v <= 10; ++v) {
            run(ADL_SET_VOICE_VOLUME, {v, 0});
            run(ADL_NOTE_OFF, {v});
        }
        std::vector<uint16_t> want;
        std::vector<uint8_t> bd;
        for (uint16_t v = 0; v <= 10; ++v) {
            if (!perc && v > 8) continue;
            const uint8_t* pair = perc ? kSlotsPerc[v] : kSlotsMel[v];
            want.push_back(static_cast<uint16_t>(0x40 + kRegOffset[pair[0]]));
            if (pair[1] != 0xFF) want.push_back(static_cast<uint16_t>(0x40 + kRegOffset[pair[1]]));
            want.push_back(perc && v >= 6 ? 0xBD : static_cast<uint16_t>(0xB0 + v));
        }
        EXPECT_EQ(regs_written(), want);
        for (const Write& w : writes()) {
            if (w.reg == 0xBD) bd.push_back(w.value);
        }
        if (perc) {
            EXPECT_EQ(bd, (std::vector<uint8_t>{0x2F, 0x27, 0x23, 0x21, 0x20})) << "bits cleared one by one";
        }
        for (uint16_t v = 0; v < (perc ? 11 : 9); ++v) EXPECT_EQ(get(l->adl_voice_volume[v]), 0) << v;
        if (!perc) {
            EXPECT_EQ(get(l->adl_voice_volume[9]), 0x7F);
        }
    }
}

// --- pitch -------------------------------------------------------------------------

TEST_F(Notes, PitchAcceptsVoicesByMode) {
    struct Case {
        bool perc;
        uint16_t voice;
        bool accepted;
    };
    std::vector<Case> cases;
    for (uint16_t v = 0; v <= 10; ++v) cases.push_back({false, v, v <= 8});
    for (uint16_t v = 0; v <= 10; ++v) cases.push_back({true, v, v <= 6});
    cases.push_back({false, 0x8000, false});
    cases.push_back({true, 0x8000, false});
    cases.push_back({false, 0xFFFF, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.perc ? "percussive " : "melodic ") << c.voice);
        start();
        c.perc ? percussive_ready() : melodic_ready();
        clear();
        r.AX = 0x7777;
        run(ADL_SET_VOICE_PITCH, {c.voice, 0x2800});
        if (c.accepted) {
            EXPECT_EQ(bend(c.voice), 0x2800);
            EXPECT_EQ(regs_written(), (std::vector<uint16_t>{static_cast<uint16_t>(0xA0 + c.voice),
                                                             static_cast<uint16_t>(0xB0 + c.voice)}));
            EXPECT_EQ(r.AX, get(l->adl_voice_b0[c.voice]));
        } else {
            EXPECT_TRUE(writes().empty());
            for (uint16_t v = 0; v < 9; ++v) EXPECT_EQ(bend(v), 0x2000);
            EXPECT_EQ(r.AX, c.perc ? 1 : 0) << "the mode byte";
        }
    }
}

// Bend limits, the worked example and the table limits on the A0h/B0h bytes.
TEST_F(Notes, PitchTable) {
    struct Case {
        const char* what;
        uint8_t note;
        uint16_t bend, range;
        uint8_t keyon;
        uint16_t stored;
        int step;
    };
    const Case kCases[] = {
        {"bend 4000h held", 48, 0x4000, 2, 0x20, 0x3FFF, (48 * 256 + 255 * 2 + 8) >> 4},
        {"bend FFFFh held", 48, 0xFFFF, 2, 0x20, 0x3FFF, (48 * 256 + 255 * 2 + 8) >> 4},
        {"worked example", 48, 0x3000, 2, 0x20, 0x3000, 784},
        {"centre ignores the range", 48, 0x2000, 0, 0x20, 0x2000, 768},
        {"note 0, bend 0, range 12", 0, 0x0000, 12, 0x00, 0x0000, 0},
        {"note 96", 96, 0x2000, 1, 0x20, 0x2000, 0x5FF},
        {"note 127", 127, 0x2000, 1, 0x00, 0x2000, 0x5FF},
        {"note 128", 128, 0x2000, 1, 0x00, 0x2000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        start();
        melodic_ready();
        set(l->adl_pitch_range, c.range);
        set(l->adl_voice_note[2], c.note);
        set(l->adl_voice_keyon[2], c.keyon);
        clear();
        run(ADL_SET_VOICE_PITCH, {2, c.bend});
        EXPECT_EQ(bend(2), c.stored);
        const auto [a0, b0] = freq_bytes(c.step);
        ASSERT_EQ(writes().size(), 2u);
        EXPECT_EQ(writes()[0], (Write{0xA2, a0}));
        EXPECT_EQ(writes()[1], (Write{0xB2, static_cast<uint8_t>(b0 | c.keyon)}));
        EXPECT_EQ(r.AX, b0 | c.keyon);
        EXPECT_EQ(get(l->adl_voice_b0[2]), b0 | c.keyon);
    }
}

// A program whose driver never started (the speaker device): port 0, range
// 0, no voice count. The bend is stored, the routine returns, and nothing
// reaches the FM chip.
TEST_F(Notes, PitchBendWithTheDriverNeverStarted) {
    start();
    set(l->adl_port, 0);
    set_bend(0, 0x1234);
    clear();
    ports->all.clear();
    run(ADL_SET_VOICE_PITCH, {0, 0x3000});
    EXPECT_EQ(bend(0), 0x3000);
    EXPECT_TRUE(writes().empty());
    // Both register writes went to ports 0 and 1, where nothing answers.
    std::vector<uint16_t> out_ports;
    for (const auto& a : ports->outs()) out_ports.push_back(a.port);
    EXPECT_EQ(out_ports, (std::vector<uint16_t>{0, 1, 0, 1}));
    EXPECT_EQ(get(l->adl_voice_b0[0]), lo(r.AX));
    EXPECT_EQ(r.AX, freq_bytes(0).second) << "range 0 bends nothing";
}

}  // namespace
}  // namespace adlvtest
