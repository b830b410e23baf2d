#include "host/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

std::vector<ScriptEvent> g_ev;
size_t g_iev = 0;

int32_t name_to_sdl(const char* name) {
    static constexpr struct {
        const char* name;
        int32_t scancode;
    } t[] = {
        {"ENTER", 40}, {"SPACE", 44}, {"ESC", 41},  {"UP", 82},     {"DOWN", 81}, {"LEFT", 80},
        {"RIGHT", 79}, {"CTRL", 224}, {"ALT", 226}, {"SHIFT", 225}, {"FIRE", 7},  {"BOMB", 6},
    };
    for (const auto& row : t) {
        if (std::strcmp(name, row.name) == 0) return row.scancode;
    }
    // F1 to F10, the function keys the game reads (F10 with the left Shift
    // quits to DOS).
    if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        const int n = name[2] == '\0' ? name[1] - '0' : (name[1] == '1' && name[2] == '0' && name[3] == '\0') ? 10 : 0;
        if (n != 0) return 58 + (n - 1);
    }
    if (name[0] == '\0' || name[1] != '\0') return -1;
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return 4 + (c - 'A');
    if (c >= '1' && c <= '9') return 30 + (c - '1');
    if (c == '0') return 39;
    return -1;
}

// Seconds as a whole number of microseconds; false for anything that is not
// a plain non-negative number of seconds within range.
static bool parse_seconds(const std::string& text, uint64_t* us) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(s) || s < 0.0 || s * 1e6 >= 9.2e18) return false;
    *us = static_cast<uint64_t>(s * 1e6);
    return true;
}

static void report_time(const std::string& text) {
    std::fprintf(stderr, "bad time '%s' (seconds expected)\n", text.c_str());
}

uint64_t script_end_us(double seconds) { return static_cast<uint64_t>(std::min(seconds * 1e6, 1.8e19)); }

// Whether an event at `time` comes after the end of a run of `seconds`
// (0: no end); if so the token is named with the option and the end.
static bool after_the_end(uint64_t time, double seconds, const char* option, const std::string& token) {
    if (!(seconds > 0) || time <= script_end_us(seconds)) return false;
    // The end as --seconds gave it: the shortest decimal that reads back as
    // it (a tiny one in the exponent form).
    char end[64];
    const auto written = std::to_chars(end, end + sizeof end - 1, seconds, std::chars_format::fixed);
    if (written.ec == std::errc{}) {
        *written.ptr = '\0';
    } else {
        std::snprintf(end, sizeof end, "%g", seconds);
    }
    std::fprintf(stderr, "%s: %s is after the run's end (%s s)\n", option, token.c_str(), end);
    return true;
}

// Calls fn(time text, text after the colon) for each comma-separated token
// that has a colon; a token without one is named (the option's own name and
// the form it expects) and counted as bad. Gives the number of bad tokens.
template <typename Fn>
static int for_each_token(const char* text, const char* option, const char* form, Fn fn) {
    if (!text) return 0;
    const std::string_view all(text);  // whole, as long as the command line carries it
    int bad = 0;
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string_view::npos) comma = all.size();
        const std::string_view token = all.substr(start, comma - start);
        const size_t colon = token.find(':');
        if (colon != std::string_view::npos) {
            bad += fn(std::string(token.substr(0, colon)), std::string(token.substr(colon + 1)));
        } else if (!token.empty()) {
            std::fprintf(stderr, "%s: no time before '%.*s' (%s expected)\n", option, static_cast<int>(token.size()),
                         token.data(), form);
            ++bad;
        }
        start = comma + 1;
    }
    return bad;
}

static ScriptEvent make_event(uint64_t time, int32_t kind, int32_t key) {
    ScriptEvent e{};
    e.time = time;
    e.kind = kind;
    e.key = key;
    return e;
}

int script_add_keys(std::vector<ScriptEvent>& out, const char* text, double seconds) {
    return for_each_token(text, "--keys", "T:KEY", [&](const std::string& when, std::string what) {
        const std::string token = when + ":" + what;
        uint64_t time = 0;
        if (!parse_seconds(when, &time)) {
            report_time(when);
            return 1;
        }
        uint64_t hold = kDefaultHoldUs;
        const size_t tilde = what.find('~');
        if (tilde != std::string::npos) {
            const std::string held = what.substr(tilde + 1);
            if (!parse_seconds(held, &hold)) {
                report_time(held);
                return 1;
            }
            what.resize(tilde);
        }
        const int32_t key = name_to_sdl(what.c_str());
        if (key < 0) {
            std::fprintf(stderr, "unknown key '%s'\n", what.c_str());
            return 1;
        }
        if (after_the_end(time, seconds, "--keys", token)) return 1;
        out.push_back(make_event(time, EV_KEY_DOWN, key));
        out.push_back(make_event(time + hold, EV_KEY_UP, key));
        return 0;
    });
}

int script_add_shots(std::vector<ScriptEvent>& out, const char* text, double seconds) {
    return for_each_token(text, "--shots", "T:file.ppm", [&](const std::string& when, const std::string& file) {
        uint64_t time = 0;
        if (!parse_seconds(when, &time)) {
            report_time(when);
            return 1;
        }
        if (file.empty()) {
            std::fprintf(stderr, "--shots: no file name after '%s:' (T:file.ppm expected)\n", when.c_str());
            return 1;
        }
        if (file.size() >= sizeof ScriptEvent::file) {
            std::fprintf(stderr, "screenshot name longer than %zu characters: %s\n", sizeof ScriptEvent::file - 1,
                         file.c_str());
            return 1;
        }
        if (after_the_end(time, seconds, "--shots", when + ":" + file)) return 1;
        ScriptEvent e = make_event(time, EV_SHOT, 0);
        std::snprintf(e.file, sizeof e.file, "%s", file.c_str());
        out.push_back(e);
        return 0;
    });
}

int ev_cmp(const ScriptEvent* a, const ScriptEvent* b) {
    if (a->time < b->time) return -1;
    return a->time > b->time ? 1 : 0;
}

void script_sort(std::vector<ScriptEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return ev_cmp(&a, &b) < 0; });
}

void script_load(const char* keys, const char* shots, double seconds) {
    g_ev.clear();
    g_iev = 0;
    script_add_keys(g_ev, keys, seconds);
    script_add_shots(g_ev, shots, seconds);
    script_sort(g_ev);
}
