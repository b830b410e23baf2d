// A game program that cannot load a file it needs leaves for the next
// program, as the game does. Before it leaves it says so in one line, and
// the runner, which fills in the hook, keeps the failure for its check of a
// chain that goes round without end. One whose start-up cannot open its
// picture archive or pattern bank ends, as the game does, after a line that
// names the file and what to do.
#pragma once

#include <cstdint>

// What a program could not load when it leaves for the next one.
enum class LoadFailureKind : uint8_t {
    kBankFile,     // a graphics or pattern bank: file
    kPictureFile,  // a picture archive: file
    kMusicFile,    // the sound device's music file: file
    kNoMusic,      // the state record's device byte names no music file: device
};
struct LoadFailure {
    LoadFailureKind kind;
    const char* program;  // the program that could not load it ("stg1")
    const char* file;     // its DOS name as the program wrote it (the file kinds)
    uint8_t device;       // the device byte (kNoMusic)
};

// The one line of a failure on stderr: "qx: stg1: cannot open the bank file
// "ST1.GFX"", "qx: sel: sound device byte 9 names no music file", followed
// by "; leaving for the next program" when the program leaves.
void dos_say_failed_load(const LoadFailure& failure, bool leaving);

// A program is about to leave for the next one because a load failed: the
// hook's, or without one the line of the failure (leaving).
void dos_leaving_on_failed_load(const LoadFailure& failure);
// A program is about to end because it cannot open a file: the hook's, or
// without one the line of the failure.
void dos_ending_on_failed_load(const LoadFailure& failure);
// Set by the runner. For a program that leaves (leaving) it notes the
// failure and says its line, but not when the chain has come round to the
// same failure (the runner then ends the run with one message of its own
// once the program has left); for one that ends, it says what is wrong with
// the file and what to do.
extern void (*dos_failed_load_hook)(const LoadFailure& failure, bool leaving);
