// The General MIDI SoundFont of the MIDI music devices: where it is looked
// for, and the check that a file is one. The synthesizer's loading and the
// launcher's line both go down the same order.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the system's SoundFonts are: "/usr/share/sounds/sf2" (Debian).
extern const char* qx_system_soundfont_dir;
// The SoundFont the command line names (--soundfont F), null for none.
extern const char* qx_soundfont_given;

// The SoundFonts to try for the MIDI devices after the one given, in order,
// those that exist as readable files only: GeneralUser-GS.sf2 in
// soundfonts/ of the working folder, of the program's folder `base` (ends
// with a separator, or null) and of the folder above it; then the system's
// General MIDI SoundFont system_dir/default-GM.sf2; then every other .sf2
// in system_dir by name.
std::vector<std::string> soundfont_candidates(const char* base, const char* system_dir);

// Why the file at path is no SoundFont that loads, from its chunks' headers
// ("" when it may be one; its samples are not read): the reason it cannot be
// opened, "it is not a regular file", "it is not a SoundFont" (no RIFF file
// of SoundFont 2 or DLS form), "it is cut short (N of its M bytes)", or for
// a SoundFont 2 file whose structure FluidSynth refuses "its chunks are
// damaged (what is wrong)": bytes after its RIFF chunk, its INFO, sdta and
// pdta lists missing, out of order or past its end, no smpl chunk leading
// the sample data, the pdta list's nine chunks missing, out of order, past
// its end or not of whole records. A DLS file is checked by its header alone.
std::string soundfont_problem(const std::string& path);

// Why the SoundFont at path will not play ("" when it will): the reason of
// soundfont_problem, else that of FluidSynth reading its preset data
// (midi_soundfont_refusal, host/midi.h). Neither reads its samples.
std::string soundfont_refusal(const std::string& path);

// Takes the SoundFont at path: "" when it did, else why not.
using SoundFontTake = std::function<std::string(const std::string& path)>;

// Goes down the order: qx_soundfont_given, then the soundfont_candidates of
// the program's folder and of qx_system_soundfont_dir (the one given not
// again). The first that soundfont_refusal lets pass and that take (null:
// any) takes; "" when none does. When `tell`, each one passed over is named
// on stderr with why, and the one taken after them too. given_why, when not
// null, receives why the one given was passed over ("" when it was taken or
// none was given).
std::string soundfont_pick(const SoundFontTake& take, bool tell, std::string* given_why = nullptr);
