// Scripted runs: key presses, key releases and screenshots scheduled by the
// --keys and --shots options, fired by the poll as its clock passes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int32_t { EV_KEY_DOWN = 0, EV_SHOT = 1, EV_KEY_UP = 2 };

inline constexpr int kShotNameSize = 200;
inline constexpr uint64_t kDefaultHoldUs = 120000;

struct ScriptEvent {
    uint64_t time;             // microseconds from the platform start
    int32_t kind;              // EV_KEY_DOWN, EV_SHOT or EV_KEY_UP
    int32_t key;               // SDL scancode (key events)
    char file[kShotNameSize];  // screenshot file name (screenshot events)
};

// The run's events in firing order and the next one to fire.
extern std::vector<ScriptEvent> g_ev;
extern size_t g_iev;

// The SDL scancode of a --keys name ("ENTER", "FIRE", "A", "7"...); -1 when
// the name is unknown.
int32_t name_to_sdl(const char* name);

// The end of a run of --seconds S (S > 0) on the clock the events are timed
// in, in whole microseconds: the poll ends the run there, and an event timed
// after it never fires (one timed at it does).
uint64_t script_end_us(double seconds);

// Adds the events of a key script "T:KEY[~H],..." (a press at T seconds and
// a release H seconds later, 0.12 s by default) or of a screenshot script
// "T:file.ppm,...", read whole however long. A token without a colon, an
// unknown key, a shot without a file name, a time that is not a number of
// seconds, and in a run of `seconds` (0: no end) a press or a shot timed
// after its end, is reported on stderr with the option's name and its
// token skipped. Gives the number of tokens reported.
int script_add_keys(std::vector<ScriptEvent>& out, const char* text, double seconds = 0);
int script_add_shots(std::vector<ScriptEvent>& out, const char* text, double seconds = 0);

// The sort order: -1, 0 or 1 by the two times.
int ev_cmp(const ScriptEvent* a, const ScriptEvent* b);
// Sorts by time; events of equal time keep the order they were added in, so
// a press comes before its own release and a script keeps its order.
void script_sort(std::vector<ScriptEvent>& events);

// Parses the key script, then the screenshot script (null = none) of a run
// of `seconds` (0: no end) into g_ev, sorts it and rewinds g_iev.
void script_load(const char* keys, const char* shots, double seconds = 0);
