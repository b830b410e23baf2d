#include "host/midi.h"

#include <glib.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "host/audio.h"
#include "host/soundfont.h"

fluid_synth_t* g_fs = nullptr;
fluid_settings_t* g_fs_settings = nullptr;
int32_t g_mt32 = 0;

const uint8_t k_mt32_gm[128] = {
    0,   1,   0,   4,   5,   4,   5,   3,    // 0
    16,  17,  18,  16,  19,  19,  20,  21,   // 8
    6,   6,   6,   7,   7,   7,   8,   8,    // 16
    62,  63,  62,  63,  38,  39,  38,  39,   // 24
    88,  89,  91,  98,  97,  99,  98,  85,   // 32
    102, 96,  68,  101, 81,  80,  98,  80,   // 40
    48,  48,  49,  45,  40,  40,  42,  42,   // 48
    43,  46,  46,  24,  25,  26,  27,  104,  // 56
    32,  32,  33,  34,  36,  37,  35,  35,   // 64
    73,  73,  72,  72,  74,  75,  64,  65,   // 72
    66,  67,  71,  71,  68,  69,  70,  22,   // 80
    56,  56,  57,  57,  60,  60,  58,  61,   // 88
    61,  11,  11,  12,  112, 9,   14,  13,   // 96
    12,  107, 109, 77,  78,  78,  76,  75,   // 104
    47,  117, 118, 118, 118, 116, 115, 119,  // 112
    115, 112, 55,  124, 123, 98,  114, 9,    // 120
};

namespace {

MidiParser s_parser;  // render side only

// FluidSynth as the parser's synthesizer layer.
const MidiSynthOps kFluidOps = {
    [](int c, int k) { fluid_synth_noteoff(g_fs, c, k); },
    [](int c, int k, int v) { fluid_synth_noteon(g_fs, c, k, v); },
    [](int c, int k, int v) { fluid_synth_key_pressure(g_fs, c, k, v); },
    [](int c, int n, int v) { fluid_synth_cc(g_fs, c, n, v); },
    [](int c, int p) { fluid_synth_program_change(g_fs, c, p); },
    [](int c, int v) { fluid_synth_channel_pressure(g_fs, c, v); },
    [](int c, int v) { fluid_synth_pitch_bend(g_fs, c, v); },
    [](const uint8_t* data, int len) {
        fluid_synth_sysex(g_fs, reinterpret_cast<const char*>(data), len, nullptr, nullptr, nullptr, 0);
    },
};

void send_message(const MidiParser& p, const MidiSynthOps& ops) {
    const int chan = p.status & 0x0F;
    switch (p.status & 0xF0) {
        case 0x80:
            ops.noteoff(chan, p.d[0]);
            break;
        case 0x90:
            ops.noteon(chan, p.d[0], p.d[1]);
            break;
        case 0xA0:
            ops.key_pressure(chan, p.d[0], p.d[1]);
            break;
        case 0xB0:
            ops.cc(chan, p.d[0], p.d[1]);
            break;
        case 0xC0:
            ops.program_change(chan, g_mt32 && chan != 9 ? k_mt32_gm[p.d[0]] : p.d[0]);
            break;
        case 0xD0:
            ops.channel_pressure(chan, p.d[0]);
            break;
        default:
            ops.pitch_bend(chan, p.d[1] * 128 + p.d[0]);
            break;  // E0h
    }
}

// The synthesizer's messages (FLUID_PANIC to FLUID_WARN), each text once:
// a damaged song can make it repeat a warning millions of times a minute.
std::mutex s_log_mutex;
std::string s_logged[kMidiLoggedTexts];
int s_logged_count = 0;
bool s_log_full = false;  // the line that says so printed

void log_once(int level, const char* message, void*) {
    static const char* const kLevel[] = {"panic", "error", "warning"};
    const char* name = level >= 0 && level <= FLUID_WARN ? kLevel[level] : "message";
    switch (midi_log_first(message)) {
        case MidiLogSeen::First:
            std::fprintf(stderr, "fluidsynth: %s: %s\n", name, message);
            break;
        case MidiLogSeen::Full:
            std::fprintf(stderr, "fluidsynth: further messages of the synthesizer are not shown\n");
            break;
        case MidiLogSeen::Again:
            break;
    }
}

// While a SoundFont loads, the synthesizer's messages and those of the
// libraries under it (GLib's log) are kept off the terminal: a file it
// refuses is named with the first error as the reason.
std::string s_load_error;

void log_while_loading(int level, const char* message, void*) {
    if (level <= FLUID_ERR && s_load_error.empty() && message) s_load_error = message;
}

void glib_while_loading(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// A synthesizer with the run's settings over the SoundFont at path, made
// with the messages kept off the terminal. With presets_only FluidSynth
// reads the file's structure and preset data alone: its samples would be
// read when a preset is chosen, and none is. "" when it loads, else why not,
// in FluidSynth's words (nothing is left allocated then).
std::string fluid_open(const char* path, bool presets_only, fluid_settings_t** settings_out,
                       fluid_synth_t** synth_out) {
    s_load_error.clear();
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) {
        fluid_set_log_function(level, log_while_loading, nullptr);
    }
    // Its notes and debugging lines too, shown again afterwards as before.
    const fluid_log_function_t info_log = fluid_set_log_function(FLUID_INFO, log_while_loading, nullptr);
    const fluid_log_function_t debug_log = fluid_set_log_function(FLUID_DBG, log_while_loading, nullptr);
    const GLogFunc glib_log = g_log_set_default_handler(glib_while_loading, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    bool ok = settings != nullptr;
    ok = ok && fluid_settings_setnum(settings, "synth.sample-rate", audio_sample_rate()) == FLUID_OK;
    ok = ok && fluid_settings_setnum(settings, "synth.gain", 0.5) == FLUID_OK;
    // Roland GS messages (device 10h: the GS reset, drum parts) are acted on
    // only when the synthesizer answers to that device number.
    ok = ok && fluid_settings_setint(settings, "synth.device-id", 16) == FLUID_OK;
    ok = ok && fluid_settings_setint(settings, "synth.dynamic-sample-loading", presets_only ? 1 : 0) == FLUID_OK;
    ok = ok && (synth = new_fluid_synth(settings)) != nullptr;
    ok = ok && fluid_synth_sfload(synth, path, presets_only ? 0 : 1) != FLUID_FAILED;
    if (!ok) {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
    }
    g_log_set_default_handler(glib_log, nullptr);
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, log_once, nullptr);
    fluid_set_log_function(FLUID_INFO, info_log, nullptr);
    fluid_set_log_function(FLUID_DBG, debug_log, nullptr);
    *settings_out = settings;
    *synth_out = synth;
    if (ok) return "";
    return s_load_error.empty() ? "FluidSynth cannot read it" : s_load_error;
}

}  // namespace

MidiLogSeen midi_log_first(const char* message) {
    const std::lock_guard<std::mutex> lock(s_log_mutex);
    for (int i = 0; i < s_logged_count; ++i) {
        if (s_logged[i] == message) return MidiLogSeen::Again;
    }
    if (s_logged_count == kMidiLoggedTexts) {
        if (s_log_full) return MidiLogSeen::Again;
        s_log_full = true;
        return MidiLogSeen::Full;
    }
    s_logged[s_logged_count++] = message;
    return MidiLogSeen::First;
}

void midi_log_reset() {
    const std::lock_guard<std::mutex> lock(s_log_mutex);
    for (std::string& t : s_logged) t.clear();
    s_logged_count = 0;
    s_log_full = false;
}

void midi_parse(MidiParser* p, const MidiSynthOps& ops, uint8_t b) {
    // A System Reset ends everything in progress: the game sends song meta
    // events out raw as FFh, type, data, which must not play as notes under
    // the running status. The other real-time bytes change nothing.
    if (b == 0xFF) {
        p->sx_len = -1;
        p->status = 0;
        p->n = 0;
        return;
    }
    if (b >= 0xF8) return;
    if (p->sx_len >= 0) {
        if (b == 0xF7) {
            ops.sysex(p->sx, p->sx_len);
            p->sx_len = -1;
            return;
        }
        if (b < 0x80) {
            if (p->sx_len < static_cast<int32_t>(sizeof p->sx)) p->sx[p->sx_len++] = b;
            return;
        }
        p->sx_len = -1;  // cut short by a status byte: never sent
    }
    if (b == 0xF0) {
        p->sx_len = 0;
        p->status = 0;
        return;
    }
    if (b >= 0x80) {
        p->status = b < 0xF0 ? b : 0;
        p->n = 0;
        return;
    }
    if (p->status == 0) return;
    p->d[p->n++] = b;
    const uint8_t kind = p->status & 0xF0;
    const uint8_t need = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (p->n < need) return;
    p->n = 0;
    send_message(*p, ops);
}

void midi_byte(uint8_t b) {
    if (!g_fs) return;
    midi_parse(&s_parser, kFluidOps, b);
}

int audio_midi_init(const char* path, int32_t mt32, std::string* why) {
    g_mt32 = mt32;
    if (!path || g_fs) {
        if (!g_fs && why) *why = "no SoundFont named";
        return g_fs ? 0 : -1;
    }

    fluid_settings_t* settings;
    fluid_synth_t* synth;
    const std::string failed = fluid_open(path, false, &settings, &synth);
    if (!synth) {
        if (why) *why = failed;
        return -1;
    }
    AudioDeviceLock lock;
    g_fs_settings = settings;
    g_fs = synth;
    return 0;
}

std::string midi_soundfont_refusal(const char* path) {
    fluid_settings_t* settings;
    fluid_synth_t* synth;
    const std::string why = fluid_open(path, true, &settings, &synth);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    return why;
}

std::string audio_midi_load(int32_t mt32) {
    g_mt32 = mt32;
    return soundfont_pick(
        [mt32](const std::string& path) {
            std::string why;
            audio_midi_init(path.c_str(), mt32, &why);
            return why;
        },
        true);
}
