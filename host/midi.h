// MIDI synthesis: the bytes of the MPU-401 data port, parsed into messages
// for a General MIDI SoundFont synthesizer (FluidSynth). The parser runs on
// the mixer's render side; the synthesizer is created once at start-up.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <string>

// Null until a SoundFont has been loaded; deleted by audio_shutdown.
extern fluid_synth_t* g_fs;
extern fluid_settings_t* g_fs_settings;
// Non-zero when program numbers are MT-32 numbers (music device MT-32).
extern int32_t g_mt32;
// MT-32 program number -> General MIDI program number.
extern const uint8_t k_mt32_gm[128];

// Sets g_mt32; creates the synthesizer from the SoundFont at path unless one
// exists. 0 on success or when one exists, -1 on failure (nothing left
// allocated; why, when given, is the synthesizer's first error) or when path
// is null and none exists. What FluidSynth and GLib print while the
// SoundFont loads is not shown.
int audio_midi_init(const char* path, int32_t mt32, std::string* why = nullptr);
// Why FluidSynth refuses the SoundFont at path ("" when it loads it), as
// audio_midi_init would, from its structure and preset data alone: it is
// loaded with dynamic sample loading and no preset chosen, so its samples
// are not read. Its messages are kept off the terminal as there.
std::string midi_soundfont_refusal(const char* path);
// Sets g_mt32 and creates the synthesizer from the first SoundFont of the
// search (soundfont_pick, host/soundfont.h) that loads, telling on stderr
// which were passed over and why. Its path, "" when none loads.
std::string audio_midi_load(int32_t mt32);

// The synthesizer's panics, errors and warnings are printed on stderr once
// per text (the first kMidiLoggedTexts texts; after them one line says that
// no more are shown). midi_log_first tells what to do with a text.
inline constexpr int kMidiLoggedTexts = 64;
enum class MidiLogSeen : uint8_t { First, Again, Full };
MidiLogSeen midi_log_first(const char* message);
void midi_log_reset();  // for tests: every text unseen

// Feeds one byte of the MIDI stream to the parser (ignored while no
// synthesizer exists).
void midi_byte(uint8_t b);

// The synthesizer as the parser drives it. midi_byte uses FluidSynth; tests
// put a recording layer in its place through midi_parse.
struct MidiSynthOps {
    void (*noteoff)(int chan, int key);
    void (*noteon)(int chan, int key, int vel);
    void (*key_pressure)(int chan, int key, int value);
    void (*cc)(int chan, int ctrl, int value);
    void (*program_change)(int chan, int program);
    void (*channel_pressure)(int chan, int value);
    void (*pitch_bend)(int chan, int value);
    void (*sysex)(const uint8_t* data, int len);
};

// The parser's state; it lives across blocks and program runs.
struct MidiParser {
    uint8_t status = 0;  // running status, 0 = none
    uint8_t d[2] = {0, 0};
    uint8_t n = 0;  // data bytes collected
    uint8_t sx[256] = {};
    int32_t sx_len = -1;  // SysEx bytes collected, -1 = no SysEx open
};

// One byte through a parser into a synthesizer layer.
void midi_parse(MidiParser* p, const MidiSynthOps& ops, uint8_t b);
