// The menu's sound glue, run at the menu's addresses with the menu's rows:
// the countdown from the length table, the note on the PC speaker only.
#include <cstring>

#include "host/ports.h"
#include "game/music_control/menu_sound.h"
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

class MenuSound : public MusicTest {
protected:
    uint16_t state_seg() const { return seg_rel(kMenuSound.state_para); }

    void load_menu() {
        s = &kMusicMenu;
        qxtest::bind_program("menu");
        // Lengths 10..15 from DS:0042h, notes 60..69 from DS:0048h; the
        // indexes pick length 13 and note 62.
        for (uint16_t i = 0; i < 6; ++i) poke8(kDs, static_cast<uint16_t>(0x0042 + i), static_cast<uint8_t>(10 + i));
        for (uint16_t i = 0; i < 10; ++i) poke8(kDs, static_cast<uint16_t>(0x0048 + i), static_cast<uint8_t>(60 + i));
        poke8(kDs, 0x005C, 3);
        poke8(kDs, 0x005B, 2);
        poke8(kDs, 0x005E, 100);
    }
    void devices(uint8_t device, uint8_t midi_interface) {
        poke8(state_seg(), 0x101E, device);
        poke8(state_seg(), 0x101F, midi_interface);
    }
};

TEST_F(MenuSound, OnlyTheSpeakerSounds) {
    const FarAddr note{0x00F2, 0x07FB};
    spies.at(note.seg, note.off);
    load_menu();
    struct Case {
        uint8_t device, midi_interface;
        bool sounds;
    };
    const Case cases[] = {
        {1, 0, true}, {1, 2, true}, {1, 1, false}, {2, 0, false}, {3, 0, false}, {4, 1, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.device} << "/" << int{c.midi_interface});
        devices(c.device, c.midi_interface);
        spies.calls.clear();
        poke8(kDs, 0x005E, 100);
        call(0x0000, 0x0A4B);
        EXPECT_EQ(peek8(kDs, 0x005E), 13) << "the countdown is set whatever the device";
        poke8(kDs, 0x005E, 5);
        call(0x0000, 0x0B15);
        EXPECT_EQ(peek8(kDs, 0x005E), 5) << "ending the sound leaves the countdown";

        const auto notes = calls_at(note);
        ASSERT_EQ(notes.size(), c.sounds ? 2u : 0u);
        if (!c.sounds) continue;
        // channel, note, velocity; labelled with each routine's entry.
        EXPECT_EQ(std::vector<uint16_t>(notes[0].args.begin(), notes[0].args.begin() + 3),
                  (std::vector<uint16_t>{1, 62, 127}));
        EXPECT_EQ(notes[0].ret_off, 0x0A4B);
        EXPECT_EQ(std::vector<uint16_t>(notes[1].args.begin(), notes[1].args.begin() + 3),
                  (std::vector<uint16_t>{1, 62, 0}));
        EXPECT_EQ(notes[1].ret_off, 0x0B15);
    }
}

// Through the menu's own speaker back-end and timer to the speaker gate.
TEST_F(MenuSound, TheNoteReachesTheSpeaker) {
    load_menu();
    devices(1, 0);
    // The back-end's bend and range (through its words) and note table.
    poke16(kDs, 0x0BEE, data_seg());
    poke16(kDs, 0x0BF0, data_seg());
    for (uint16_t v = 0; v < 11; ++v) far().set(MusicData::u16{static_cast<uint16_t>(0x104A + 2 * v)}, 0x2000);
    far().set(MusicData::u16{0x1174}, 2);
    for (uint16_t i = 0; i < 12; ++i)
        poke16(kDs, static_cast<uint16_t>(0x0086 + 2 * i), static_cast<uint16_t>(4000 + 240 * i));
    g_io.port_61h = 0;
    g_io.pit_reload[2] = 0;
    call(0x0000, 0x0A4B);
    EXPECT_EQ(g_io.port_61h.load(), 0x4F) << "speaker on";
    EXPECT_NE(g_io.pit_reload[2].load(), 0) << "a tone";
    call(0x0000, 0x0B15);
    EXPECT_EQ(g_io.port_61h.load(), 0x4C) << "speaker off";
}

}  // namespace
}  // namespace musictest
