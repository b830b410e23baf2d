// The environment switches of a run: every variable the program reads for
// itself, each declared once here with its default and what it does. A
// switch is read where it acts (a hot path's component reads it when its
// run starts, a check on damaged data when it finds some) and always by the
// same rule:
//   unset             the default below;
//   "0"               off;
//   any other value   on (the empty one too).
// A shortcut or a check that is on by default is turned off with NAME=0 (so
// that runs can be compared with it on and off); a trace or a log that is
// off by default is turned on with NAME=1. QX_WATCH carries a value instead
// (unset: nothing is watched).
// README.md lists the same variables (a test holds the two together).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

enum class Switch : uint8_t {
    idle_poll,
    song_tick_floor,
    size_check,
    no_sb_irq,
    trace_voice,
    idle_log,
    rate_log,
    present_every_tick,
    present_log,
    trace_exec,
    trace_text,
    trace_io,
    trace_heap,
    trace_ports,
    callhist,
    watch,
    run_times,
};

struct SwitchRow {
    Switch id;
    const char* name;   // the environment variable
    bool on;            // unset: on or off
    const char* value;  // what a switch that carries a value takes (QX_WATCH), else null
    const char* does;   // what it turns on, or with "0" off
};

inline constexpr SwitchRow kSwitches[] = {
    {.id = Switch::idle_poll,
     .name = "QX_IDLE_POLL",
     .on = true,
     .value = nullptr,
     .does = "the headless idle rule: a poll with nothing to do lets the virtual clock run on (and, in a window "
             "too, the name entry's passes that only draw its cursor again are left out); 0 makes every poll "
             "work"},
    {.id = Switch::song_tick_floor,
     .name = "QX_SONG_TICK_FLOOR",
     .on = true,
     .value = nullptr,
     .does = "no song tick shorter than 100 timer clocks, whatever a damaged tempo asks; 0 turns the floor off"},
    {.id = Switch::size_check,
     .name = "QX_SIZE_CHECK",
     .on = true,
     .value = nullptr,
     .does = "a picture, sprite frame or pattern image larger than its buffer is named and not drawn; 0 draws it"},
    {.id = Switch::no_sb_irq,
     .name = "QX_NO_SB_IRQ",
     .on = false,
     .value = nullptr,
     .does = "the Sound Blaster's IRQ 7 is never delivered (the voice drivers' paths without it)"},
    {.id = Switch::trace_voice,
     .name = "QX_TRACE_VOICE",
     .on = false,
     .value = nullptr,
     .does = "the voice drivers' calls and each IRQ 7 delivery on stderr"},
    {.id = Switch::idle_log,
     .name = "QXR_IDLE_LOG",
     .on = false,
     .value = nullptr,
     .does = "the first 60 idle polls on stderr: where, and how far the clock runs on"},
    {.id = Switch::rate_log,
     .name = "QXR_RATE_LOG",
     .on = false,
     .value = nullptr,
     .does = "a line a second on stderr: the timer's rate and the timer interrupts delivered"},
    {.id = Switch::present_every_tick,
     .name = "QX_PRESENT_EVERY_TICK",
     .on = false,
     .value = nullptr,
     .does = "the game's window and the launcher present every frame tick, changed or not (for benchmarks)"},
    {.id = Switch::present_log,
     .name = "QX_PRESENT_LOG",
     .on = false,
     .value = nullptr,
     .does = "a line a second on stderr: the frames the window presented and what changed in them"},
    {.id = Switch::trace_exec,
     .name = "QX_TRACE_EXEC",
     .on = false,
     .value = nullptr,
     .does = "the runner's lines on stderr: each program run (its main and data group), each exec with its arguments"},
    {.id = Switch::trace_text,
     .name = "QVX_TRACE_TEXT",
     .on = false,
     .value = nullptr,
     .does = "each string the text hook draws, with its address and whether it has an English row"},
    {.id = Switch::trace_io,
     .name = "QX_TRACE_IO",
     .on = false,
     .value = nullptr,
     .does = "the C runtime's fopen and fread calls on stderr"},
    {.id = Switch::trace_heap,
     .name = "QX_TRACE_HEAP",
     .on = false,
     .value = nullptr,
     .does = "the C runtime's _fmalloc calls on stderr"},
    {.id = Switch::trace_ports,
     .name = "QX_TRACE_PORTS",
     .on = false,
     .value = nullptr,
     .does = "every port access on stderr, with its virtual time"},
    {.id = Switch::callhist,
     .name = "QX_CALLHIST",
     .on = false,
     .value = nullptr,
     .does = "the count of every routine entered, per program, on stderr at the run's end"},
    {.id = Switch::watch,
     .name = "QX_WATCH",
     .on = false,
     .value = "PTR,OFF",
     .does = "the four bytes at OFF in the segment that the data group's word PTR holds (both hex), watched: each "
             "change on stderr with the two calls it fell between"},
    {.id = Switch::run_times,
     .name = "QX_RUN_TIMES",
     .on = false,
     .value = nullptr,
     .does = "where the run's time went, as one line on stderr at its end (for profiling)"},
};

inline constexpr size_t kSwitchCount = sizeof kSwitches / sizeof kSwitches[0];

namespace switches_detail {
constexpr bool rows_in_order() {
    for (size_t i = 0; i < kSwitchCount; ++i) {
        if (static_cast<size_t>(kSwitches[i].id) != i) return false;
    }
    return true;
}
}  // namespace switches_detail
static_assert(switches_detail::rows_in_order(), "each switch's row stands at its own place in kSwitches");

inline constexpr const SwitchRow& switch_row(Switch s) { return kSwitches[static_cast<size_t>(s)]; }

// The rule for a variable's text (null: unset).
inline constexpr bool switch_rule(const char* text, bool by_default) {
    if (!text) return by_default;
    return !(text[0] == '0' && text[1] == '\0');
}

inline bool switch_on(Switch s) {
    const SwitchRow& row = switch_row(s);
    return switch_rule(std::getenv(row.name), row.on);
}

// The value of a switch that carries one; null when it is unset.
inline const char* switch_text(Switch s) { return std::getenv(switch_row(s).name); }
