// A game program that cannot load a file it needs leaves for the next
// program, as the game does. Before it leaves it says so in one line, and
// the runner, which fills in the hook, keeps the failure for its check of a
// chain that goes round without end. One whose start-up cannot open its
// picture archive or pattern bank ends, as the game does, after a line that
// names the file and what to do; so does one that finds a file it cannot
// do without empty, or without its font, palette or (the intro) pictures,
// for which the game has no rule of its own. A stage whose schedule cannot
// be read whole plays on after its line.
#pragma once

#include <cstdint>
#include <string>

// What a program could not load when it leaves for the next one.
enum class LoadFailureKind : uint8_t {
    kBankFile,      // a graphics or pattern bank: file
    kPictureFile,   // a picture archive: file
    kMusicFile,     // the sound device's music file: file
    kNoMusic,       // the state record's device byte names no music file: device
    kFontFile,      // the font file: file
    kPaletteFile,   // the palette file: file
    kScheduleFile,  // a stage's spawn schedule: file
};
// What was wrong with the file (the file kinds).
enum class FileFault : uint8_t {
    kNotOpened,  // it did not open
    kEmpty,      // it opened and holds no byte
    kCut,        // it holds less than the program reads of it in one go
};
struct LoadFailure {
    LoadFailureKind kind;
    const char* program;  // the program that could not load it ("stg1")
    const char* file;     // its DOS name as the program wrote it (the file kinds)
    uint8_t device;       // the device byte (kNoMusic)
    FileFault fault;      // the file kinds
};

// The one line of a failure on stderr: "qx: stg1: cannot open the bank file
// "ST1.GFX"", "qx: stg1: the bank file "ST1.GFX" is empty", "qx: sel: sound
// device byte 9 names no music file", followed by "; leaving for the next
// program" when the program leaves. In a window, the line of a program
// that leaves for want of a bank file comes over the game's picture too,
// worded for the player (dos_failed_load_notice).
void dos_say_failed_load(const LoadFailure& failure, bool leaving);

// A program is about to leave for the next one because a load failed: the
// hook's, or without one the line of the failure (leaving).
void dos_leaving_on_failed_load(const LoadFailure& failure);
// A program is about to end because it cannot open a file: the hook's, or
// without one the line of the failure.
void dos_ending_on_failed_load(const LoadFailure& failure);
// A stage goes on without what a file should have given it (its schedule):
// the line of the failure with "; playing on", in a window over the game's
// picture too.
void dos_playing_on_without(const LoadFailure& failure);

// What the game's window tells the player of a program that leaves for want
// of a bank file, or plays on without its schedule (playing_on): the part
// of the game, the file and what is wrong with it, and what to do. Empty
// for the other failures, whose run ends with its error box.
std::string dos_failed_load_notice(const LoadFailure& failure, bool playing_on);

// Set by the runner. For a program that leaves (leaving) it notes the
// failure and says its line, but not when the chain has come round to the
// same failure (the runner then ends the run with one message of its own
// once the program has left); for one that ends, it says what is wrong with
// the file and what to do.
extern void (*dos_failed_load_hook)(const LoadFailure& failure, bool leaving);
