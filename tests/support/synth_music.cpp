// The songs' further events: what a song of the game carries besides its
// notes, so that every kind of event reaches the music driver's back-ends:
// a system-exclusive message, a meta event that the driver does not act on,
// controllers and pitch bends.
#include <cstring>
#include <string>

#include "game/sound_blaster/sound_blaster.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

void event(std::string& trk, std::initializer_list<uint8_t> bytes) {
    trk.push_back(0);  // at once: delta time 0
    for (uint8_t b : bytes) trk.push_back(static_cast<char>(b));
}

}  // namespace

std::string song_setup_events(int song) {
    std::string trk;
    // A Roland GS reset: F0h, its length, then the message up to its F7h.
    event(trk, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    // A text event naming the song.
    event(trk, {0xFF, 0x01, 0x04, 'Q', 'V', 'X', static_cast<uint8_t>('A' + song % 26)});
    // Channel volume and pan.
    event(trk, {0xB0, 0x07, 0x64});
    event(trk, {0xB0, 0x0A, static_cast<uint8_t>(0x20 + 8 * (song % 8))});
    return trk;
}

std::string song_note_events(int song, int k) {
    std::string trk;
    if (k == 2) {
        // The third note bent up by an eighth of the bend range (more with
        // the song), the fourth back at the centre.
        event(trk, {0xE0, 0x00, static_cast<uint8_t>(0x48 + song % 4)});
    } else if (k == 3) {
        event(trk, {0xE0, 0x00, 0x40});
    }
    return trk;
}

void add_music_data(std::vector<ProgramImage>& images) {
    // The SB-MIDI driver's table of the near offsets of its five function
    // handlers, in its own code segment: handler code of the image lies
    // between the driver's byte routines and its entry (the select
    // program's build 20h lower).
    struct SbMidi {
        const char* program;
        const SbdModule& m;
        uint16_t shift;
    };
    const SbMidi drivers[] = {{"menu", kSbdMenu, 0x00}, {"prolog", kSbdProlog, 0x00}, {"sel", kSbdSel, 0x20},
                              {"stg1", kSbdStg1, 0x00}, {"stg2", kSbdStg2, 0x00},     {"stg3", kSbdStg3, 0x00},
                              {"stg4", kSbdStg4, 0x00}, {"stg5", kSbdStg5, 0x00},     {"epilog", kSbdEpilog, 0x00}};
    for (ProgramImage& img : images) {
        for (const SbMidi& d : drivers) {
            if (std::strcmp(d.program, img.program) != 0) continue;
            const SbdModule& m = d.m;
            std::string table;
            for (uint16_t n = 0; n < 5; ++n) {
                const auto off = static_cast<uint16_t>(0x2200 + 0x40 * n - d.shift);
                table.push_back(static_cast<char>(off & 0xFF));
                table.push_back(static_cast<char>(off >> 8));
            }
            img.tables.push_back({m.seg, static_cast<uint16_t>(m.vars + SbMidiDriverVars::handler_table.off), table,
                                  "SB-MIDI handler table"});
        }
        if (std::strcmp(img.program, "prolog") != 0) continue;
        // The intro's start-up reads the state record's device and interface
        // bytes (far 1312h) to open the MIDI interface, and its fades set the
        // music's attenuation byte (far 2744h): both in the far data block,
        // through words of their own.
        place_words(img, {0x1206, 0x1208}, 0x0F3B);
    }
}

}  // namespace synth
