#include "host/tracks.h"

#include <SDL.h>
#include <strings.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

enum : int32_t { kNoTrack = 0, kOgg = 1, kWav = 2 };

const char* const kTrackNames[18] = {
    "intro",  "title",    "stage1", "boss",  "stage2",      "stage3",      "stage4",      "stage5", "stage6",
    "ending", "gameover", nullptr,  "title", "stage_clear", "stage_clear", "stage_clear", nullptr,  "intro",
};
const char* const kIndexPatterns[] = {
    "%s/track_%02d.ogg", "%s/track%02d.ogg", "%s/track_%d.ogg", "%s/track%d.ogg", "%s/%02d.ogg", "%s/%d.ogg",
    "%s/track_%02d.wav", "%s/track%02d.wav", "%s/track_%d.wav", "%s/track%d.wav", "%s/%02d.wav", "%s/%d.wav",
};
const char* const kProbeFiles[] = {
    "title.ogg",    "title.wav",    "stage1.ogg",  "stage1.wav",  "intro.ogg", "intro.wav",
    "track_01.ogg", "track_01.wav", "track01.ogg", "track01.wav", "01.ogg",    "01.wav",
};

int32_t g_enabled = 1;
char g_music_dir[kTrackPathMax] = "enhanced_music";

// The track state lock. It lives as long as the process, so the render side
// can never meet a destroyed one; g_mutex_ready stands for "the mutex exists"
// (made ready by init or a play, unready again by shutdown).
std::mutex g_mutex;
std::atomic<bool> g_mutex_ready{false};

// Track state, under g_mutex (the type is also read without it).
std::atomic<int32_t> g_track_type{kNoTrack};
stb_vorbis* g_vorbis = nullptr;
int16_t* g_wav_samples = nullptr;
int32_t g_wav_total_samples = 0;
int32_t g_wav_sample_idx = 0;

bool can_open(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Formats a candidate path into out (cut at kTrackPathMax - 1) and tests it.
bool try_path(char* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool try_path(char* out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(out, kTrackPathMax, fmt, ap);
    va_end(ap);
    return can_open(out);
}

bool try_named(char* out, const char* folder, const char* name) {
    return try_path(out, "%s/%s.ogg", folder, name) || try_path(out, "%s/%s.wav", folder, name);
}

void clear_track_locked() {
    if (g_vorbis) stb_vorbis_close(g_vorbis);
    g_vorbis = nullptr;
    std::free(g_wav_samples);
    g_wav_samples = nullptr;
    g_wav_total_samples = 0;
    g_wav_sample_idx = 0;
    g_track_type.store(kNoTrack);
}

void stop_if_ready() {
    if (!g_mutex_ready.load()) return;
    std::lock_guard lock(g_mutex);
    clear_track_locked();
}

bool open_ogg_locked(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const long start = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return false;
    }
    const long end = std::ftell(f);
    std::fseek(f, start, SEEK_SET);
    // The decoder owns the file from here on, also when it fails.
    g_vorbis = stb_vorbis_open_file_section(f, 1, nullptr, nullptr, static_cast<unsigned>(end - start));
    return g_vorbis != nullptr;
}

// The whole WAV file converted to 44100 Hz 16-bit stereo.
bool open_wav_locked(const char* path) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1, &spec, &data, &len)) return false;
    bool ok = false;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, 2, 44100) >= 0) {
        const size_t bytes = size_t{len} * static_cast<size_t>(cvt.len_mult);
        cvt.buf = static_cast<Uint8*>(std::malloc(bytes ? bytes : 1));
        cvt.len = static_cast<int>(len);
        if (cvt.buf) {
            std::memcpy(cvt.buf, data, len);
            if (SDL_ConvertAudio(&cvt) == 0) {
                g_wav_samples = reinterpret_cast<int16_t*>(cvt.buf);
                g_wav_total_samples = cvt.len_cvt / 4;
                g_wav_sample_idx = 0;
                ok = true;
            } else {
                std::free(cvt.buf);
            }
        }
    }
    SDL_FreeWAV(data);
    return ok;
}

void render_ogg_locked(int16_t* out, uint32_t n) {
    uint32_t done = 0;
    while (done < n) {
        const int want = static_cast<int>(n - done) * 2;
        int got = stb_vorbis_get_samples_short_interleaved(g_vorbis, 2, out + 2 * done, want);
        if (got <= 0) {  // the end: loop without a gap
            stb_vorbis_seek_start(g_vorbis);
            got = stb_vorbis_get_samples_short_interleaved(g_vorbis, 2, out + 2 * done, want);
            if (got <= 0) break;
        }
        done += static_cast<uint32_t>(got);
    }
    std::memset(out + 2 * done, 0, (n - done) * 4);
}

void render_wav_locked(int16_t* out, uint32_t n) {
    if (g_wav_total_samples <= 0) {
        std::memset(out, 0, n * 4);
        return;
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (g_wav_sample_idx >= g_wav_total_samples) g_wav_sample_idx = 0;
        out[2 * k] = g_wav_samples[2 * g_wav_sample_idx];
        out[2 * k + 1] = g_wav_samples[2 * g_wav_sample_idx + 1];
        ++g_wav_sample_idx;
    }
}

}  // namespace

void enhanced_music_init(const char* folder) {
    g_mutex_ready.store(true);
    if (folder && *folder) std::snprintf(g_music_dir, sizeof g_music_dir, "%s", folder);
}

void enhanced_music_set_enabled(int32_t enabled) {
    g_enabled = enabled;
    if (!enabled) stop_if_ready();
}

int32_t enhanced_music_is_enabled() { return g_enabled; }

int32_t enhanced_music_has_tracks(const char* folder) {
    const char* dir = folder && *folder ? folder : g_music_dir;
    char path[kTrackPathMax];
    for (const char* f : kProbeFiles) {
        if (try_path(path, "%s/%s", dir, f)) return 1;
    }
    return 0;
}

int32_t find_track_file(int32_t index, const char* name, char* out) {
    if (!name && index >= 0 && index < 18) name = kTrackNames[index];
    const char* const folders[] = {g_music_dir, "enhanced_music", "zelkor/enhanced_music"};
    if (index < 0 && !name) return 0;
    for (const char* folder : folders) {
        if (!*folder) continue;
        if (name && try_named(out, folder, name)) return 1;
        if (index < 0) continue;
        for (const char* pattern : kIndexPatterns) {
            if (try_path(out, pattern, folder, index)) return 1;
        }
    }
    return 0;
}

int32_t enhanced_music_play_track(int32_t index) {
    if (!g_enabled) return 0;
    char path[kTrackPathMax];
    if (find_track_file(index, nullptr, path)) return enhanced_music_play_name(path);
    stop_if_ready();
    return 0;
}

int32_t enhanced_music_play_name(const char* name) {
    if (!g_enabled || !name) return 0;
    g_mutex_ready.store(true);
    char path[kTrackPathMax];
    if (can_open(name)) {
        std::snprintf(path, sizeof path, "%s", name);
    } else if (!find_track_file(-1, name, path)) {
        stop_if_ready();
        return 0;
    }
    std::lock_guard lock(g_mutex);
    clear_track_locked();
    const size_t len = std::strlen(path);
    if (len < 5) return 0;
    const char* ext = path + len - 4;
    int32_t type = kNoTrack;
    if (strcasecmp(ext, ".ogg") == 0 && open_ogg_locked(path)) type = kOgg;
    if (strcasecmp(ext, ".wav") == 0 && open_wav_locked(path)) type = kWav;
    if (type == kNoTrack) {
        clear_track_locked();
        return 0;
    }
    g_track_type.store(type);
    return 1;
}

void enhanced_music_stop() { stop_if_ready(); }

int32_t enhanced_music_is_playing() { return g_track_type.load(std::memory_order_relaxed) != 0; }

void enhanced_music_render(int16_t* out, uint32_t n, int32_t /*rate*/) {
    // The audio thread never waits: while a play or stop holds the lock,
    // this chunk is silent.
    std::unique_lock lock(g_mutex, std::defer_lock);
    if (!g_mutex_ready.load() || !enhanced_music_is_playing() || !lock.try_lock()) {
        std::memset(out, 0, n * 4);
        return;
    }
    switch (g_track_type.load()) {
        case kOgg:
            render_ogg_locked(out, n);
            break;
        case kWav:
            render_wav_locked(out, n);
            break;
        default:
            std::memset(out, 0, n * 4);
            break;
    }
}

void enhanced_music_shutdown() {
    stop_if_ready();
    g_mutex_ready.store(false);
}
