#include "run/cheat.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/memory.h"
#include "run/game_hooks.h"
#include "host/audio.h"

int32_t g_infinite_shield = 0;
int32_t g_cheat_step = 0;
int32_t g_first_btn = 0;
int32_t g_in_menu = 1;
uint8_t g_chime_pcm[kChimeBytes];
int32_t g_chime_ready = 0;
void (*cheat_shield_fn)(CpuRegs* regs) = nullptr;

// --- the key sequence ---------------------------------------------------------------

enum KeyGroup : int8_t { kNoGroup = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4, kBtnB = 5, kBtnA = 6 };

static KeyGroup group_of(int32_t scancode) {
    switch (scancode) {
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_KP_8:
            return kUp;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_KP_2:
            return kDown;
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_KP_4:
            return kLeft;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_KP_6:
            return kRight;
        case SDL_SCANCODE_B:
        case SDL_SCANCODE_C:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return kBtnB;
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return kBtnA;
        default:
            return kNoGroup;
    }
}

// The eight direction keys; then one key of each button group, in either order.
static constexpr KeyGroup kDirections[8] = {kUp, kUp, kDown, kDown, kLeft, kRight, kLeft, kRight};

// The keys pressed since the last reset, the latest last (enough to hold
// any beginning of the sequence).
static KeyGroup s_recent[kCheatKeys];
static int s_recent_n = 0;

// True when keys[0..n-1] are the sequence's first n keys.
static bool begins_sequence(const KeyGroup* keys, int n) {
    for (int i = 0; i < n; ++i) {
        if (i < 8 && keys[i] != kDirections[i]) return false;
        if (i == 8 && keys[i] != kBtnB && keys[i] != kBtnA) return false;
        if (i == 9 && ((keys[i] != kBtnB && keys[i] != kBtnA) || keys[i] == keys[8])) return false;
    }
    return true;
}

static void activate() {
    g_infinite_shield = 1;
    cheat_play_sound();
    std::fputs("\n=======================================================\n", stderr);
    std::fputs(" [CHEAT] Ravelo code activated: infinite shield enabled!\n", stderr);
    std::fputs("=======================================================\n\n", stderr);
}

void cheat_on_key(int32_t scancode) {
    if (!g_in_menu) return;
    const KeyGroup g = group_of(scancode);
    if (g == kNoGroup) {
        g_cheat_step = s_recent_n = 0;
        return;
    }
    if (s_recent_n == kCheatKeys) {
        std::copy(s_recent + 1, s_recent + kCheatKeys, s_recent);
        --s_recent_n;
    }
    s_recent[s_recent_n++] = g;
    // The longest beginning of the sequence that the latest keys form.
    int step = s_recent_n;
    while (step > 0 && !begins_sequence(s_recent + s_recent_n - step, step)) --step;
    g_cheat_step = step;
    if (step >= 9) g_first_btn = s_recent[s_recent_n - step + 8];
    if (step == kCheatKeys) {
        g_cheat_step = s_recent_n = 0;
        activate();
    }
}

int32_t cheat_is_infinite_shield() { return g_infinite_shield; }
void cheat_set_infinite_shield(int32_t on) { g_infinite_shield = on; }
void cheat_set_in_menu(int32_t on) { g_in_menu = on; }

void cheat_poll(CpuRegs* regs) {
    if (!g_infinite_shield) return;
    if (cheat_shield_fn) cheat_shield_fn(regs);
    uint16_t seg, off;
    if (!g_in_menu && shield_word_at(&seg, &off)) {
        const auto v = static_cast<int16_t>(rd16(seg, off));
        if (v >= 1 && v < 9) wr16(seg, off, 9);
    }
}

// --- the chime ------------------------------------------------------------------------

void cheat_build_chime() {
    if (g_chime_ready) return;
    static constexpr struct {
        double hz;
        int first, length;
    } kNotes[] = {{523.25, 0, 1543}, {659.25, 1543, 1543}, {783.99, 3086, 1543}, {1046.50, 4629, 4851}};
    for (const auto& note : kNotes) {
        const double w = 2 * std::numbers::pi * note.hz;
        for (int n = 0; n < note.length; ++n) {
            const double t = n / double{kChimeRate};
            const double s = 0.7 * std::sin(w * t) + 0.2 * std::sin(2 * w * t) + 0.1 * std::sin(3 * w * t);
            const double envelope = std::exp((n / double(note.length)) * -3.5) * std::min(1.0, n / 110.25);
            const auto v = static_cast<int>((envelope * 90) * s + 128 + 0.5);
            g_chime_pcm[note.first + n] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    g_chime_ready = 1;
}

void cheat_play_sound() {
    cheat_build_chime();
    audio_voice_play(g_chime_pcm, kChimeBytes, kChimeRate);
}
