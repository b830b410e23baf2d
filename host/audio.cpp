#include "host/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "host/audio_chip.h"
#include "host/audio_port.h"
#include "host/midi.h"
#include "host/thread_times.h"
#include "host/tracks.h"

opl3_chip g_chip;

namespace {

constexpr uint32_t kRingMask = kAudioRingSize - 1;
constexpr uint32_t kChunk = 512;  // frames mixed per scratch buffer
constexpr uint32_t kPitHz = 1193182;
constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// A posted voice clip. seq numbers the posts: the clip is busy until the
// render side has ended or stopped the clip of the newest seq.
struct VoiceClip {
    uint8_t* pcm;
    uint32_t length;
    uint32_t rate;
    uint64_t seq;
    VoiceClip* next_retired;
};

// --- shared between the two sides ---
AudioEvent g_ring[kAudioRingSize];
std::atomic<uint32_t> g_head{0};  // words ever written (emulation thread)
std::atomic<uint32_t> g_tail{0};  // words ever consumed (render side)
std::atomic<int32_t> g_vol_master{100}, g_vol_music{100}, g_vol_sfx{100}, g_vol_voice{100};
std::atomic<VoiceClip*> g_pending_ptr{nullptr};
// Clips the render side is done with, for the emulation thread to free: the
// audio thread never calls the allocator.
std::atomic<VoiceClip*> g_retired{nullptr};
std::atomic<uint64_t> g_voice_posted{0};  // seq of the newest post (emulation thread)
std::atomic<uint64_t> g_voice_ended{0};   // seq up to which all clips ended (render side)
std::atomic<uint64_t> g_voice_stop{0};    // stop request: posted seq + 1, 0 = none
std::atomic<const std::atomic<uint16_t>*> g_spk_reload{nullptr};
std::atomic<const std::atomic<uint8_t>*> g_spk_port61{nullptr};
struct {
    std::atomic<uint32_t> opl_writes, dropped, midi_bytes, voice_clips, voice_frames;
} g_stats;

// --- emulation thread ---
uint8_t g_opl_status = 0;
int32_t g_rate = 44100;
SDL_AudioDeviceID g_dev = 0;
bool g_no_render_side = false;  // a device was asked for and none opened

// --- render side ---
VoiceClip* g_cur = nullptr;
uint64_t g_pos_fp = 0;  // 32.32 position in g_cur
int32_t g_spk_phase = 0;
uint16_t g_spk_step_reload = 0;  // reload value g_spk_step was computed for
uint32_t g_spk_step = 0;

void free_clip(VoiceClip* c) {
    if (!c) return;
    std::free(c->pcm);
    std::free(c);
}

// Render side: hands a clip back (lock-free push).
void retire_clip(VoiceClip* c) {
    if (!c) return;
    c->next_retired = g_retired.load(kRelaxed);
    while (!g_retired.compare_exchange_weak(c->next_retired, c, std::memory_order_release, kRelaxed)) {}
}

// Emulation thread: frees every clip handed back so far.
void free_retired_clips() {
    for (VoiceClip* c = g_retired.exchange(nullptr, std::memory_order_acquire); c;) {
        VoiceClip* next = c->next_retired;
        free_clip(c);
        c = next;
    }
}

void count(std::atomic<uint32_t>& c, uint32_t n = 1) { c.fetch_add(n, kRelaxed); }

int32_t scale(int32_t v, int32_t percent) { return percent == 100 ? v : v * percent / 100; }

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The game's AdLib detection only needs the timers to appear run out the
// moment they are started.
void opl_timer_status(int32_t reg, uint8_t value) {
    if ((reg & 0xFF) != 0x04) return;
    if (value & 0x80) {
        g_opl_status = 0;
        return;
    }
    if (value & 0x01) g_opl_status |= 0xC0;
    if (value & 0x02) g_opl_status |= 0xA0;
}

void queue_event(AudioEvent word, std::atomic<uint32_t>& counter) {
    const uint32_t head = g_head.load(kRelaxed);
    const uint32_t tail = g_tail.load(std::memory_order_acquire);
    if (head - tail > kRingMask) {
        count(g_stats.dropped);
        return;
    }
    g_ring[head & kRingMask] = word;
    g_head.store(head + 1, std::memory_order_release);
    count(counter);
}

// --- render side: the chip -------------------------------------------------------
//
// A chip that has only had writes since its reset that leave it silent
// (keeps_chip_silent) gives 0 for every frame; while no device is open the
// frames of such a quiet chip are counted instead of generated, and the chip
// generates them (the outputs thrown away) just before its next write. The
// chip therefore goes through exactly the same calls in the same order as
// without the skip, only later; a run that never plays FM never runs it.
bool g_skip_quiet = false;    // set by audio_init: no device open
bool g_chip_quiet = false;    // silent since the reset, frames being skipped
uint64_t g_chip_skipped = 0;  // frames owed to the chip

// Why these leave a reset chip silent: bank 0's registers 00h..07h (test,
// timers) do not reach the operators; B0h..B8h written 0 keep every channel's
// F-number 0 (A0h..A8h are never written while quiet), so no phase ever
// moves from 0, and no key goes on, so every envelope stays at its full
// attenuation and every operator gives 0; the forced release of such a
// write only puts an envelope that is already at rest into release, which
// ends on the next frame.
bool keeps_chip_silent(uint16_t reg, uint8_t value) {
    return reg <= 0x07 || (reg >= 0xB0 && reg <= 0xB8 && value == 0);
}

void chip_reset(int32_t rate) {
    OPL3_Reset(&g_chip, static_cast<Bit32u>(rate));
    g_chip_quiet = g_skip_quiet;
    g_chip_skipped = 0;
}

// One output frame of the chip.
void chip_frame(int16_t fm[2]) {
    if (g_chip_quiet) {
        ++g_chip_skipped;
        fm[0] = fm[1] = 0;
        return;
    }
    OPL3_GenerateResampled(&g_chip, fm);
}

void release_op(int chan, int op) { g_chip.channel[chan].slots[op]->eg_gen = kOplEgRelease; }

// Notes stop at once on key-off: the operators go straight to release.
void apply_opl(uint16_t reg, uint8_t value) {
    if (g_chip_quiet) {
        for (; g_chip_skipped > 0; --g_chip_skipped) {
            int16_t owed[2];
            OPL3_GenerateResampled(&g_chip, owed);
        }
        g_chip_quiet = keeps_chip_silent(reg, value);
    }
    OPL3_WriteReg(&g_chip, reg, value);
    const uint8_t low = static_cast<uint8_t>(reg);
    if (low == 0xBD) {
        if (!(value & 0x10)) release_op(6, 0), release_op(6, 1);  // bass drum
        if (!(value & 0x08)) release_op(7, 1);                    // snare
        if (!(value & 0x04)) release_op(8, 0);                    // tom-tom
        if (!(value & 0x02)) release_op(8, 1);                    // cymbal
        if (!(value & 0x01)) release_op(7, 0);                    // hi-hat
    } else if (low >= 0xB0 && low <= 0xB8 && !(value & 0x20)) {
        release_op(low & 0x0F, 0);
        release_op(low & 0x0F, 1);
    }
}

// --- the render-ahead thread (headless runs) ----------------------------------------
//
// The chip is most of a headless run's work, so there it runs on a thread of
// its own. The emulation thread renders everything but the chip as before,
// frame by frame (MixIn), and passes the chip's register writes and, for
// each block of frames, a marker word through a single-producer,
// single-consumer ring (g_words), in the order the direct render applies
// them; the thread applies the writes, generates the block's chip frames,
// mixes them in (mix_out) and hands the finished frames back in g_ahead_out.
// Its output is therefore the direct render's, frame for frame.

// A frame before the chip: the music channels without FM (MIDI synthesizer,
// plus the replacement track when one plays) and voice plus speaker.
struct MixIn {
    int32_t l, r, vs;
};

// The last step of the mix: the music at its volume (the FM chip's frame
// unless a replacement track plays), voice and speaker, at the master volume.
void mix_out(const MixIn& in, const int16_t fm[2], bool track, int32_t music, int32_t master, int16_t* o) {
    const int32_t ml = scale(in.l + (track ? 0 : fm[0]), music);
    const int32_t mr = scale(in.r + (track ? 0 : fm[1]), music);
    o[0] = clamp16(scale(ml + in.vs, master));
    o[1] = clamp16(scale(mr + in.vs, master));
}

constexpr uint32_t kAheadFrames = 1u << 16;  // about 1.5 s at 44100 Hz
constexpr uint32_t kAheadMask = kAheadFrames - 1;
constexpr uint32_t kWords = 1u << 16;
constexpr uint32_t kWordMask = kWords - 1;
// A marker word: frames in bits 0..15, master volume 16..22, music volume
// 23..29, bit 30 a replacement track plays; other words are OPL writes as in
// g_ring.
constexpr uint32_t kMarker = 0x80000000u;
constexpr uint32_t kMarkerTrack = 0x40000000u;
// The thread, once asleep, is woken when this many frames wait for it (or
// when the emulation thread waits for it).
constexpr uint32_t kWakeFrames = 2048;

MixIn g_ahead_in[kAheadFrames];
int16_t g_ahead_out[kAheadFrames * 2];
uint32_t g_words[kWords];
std::atomic<uint32_t> g_words_head{0};   // words written (emulation thread)
std::atomic<uint32_t> g_words_tail{0};   // words done (render thread)
std::atomic<uint32_t> g_ahead_done{0};   // frames finished (render thread)
std::atomic<uint32_t> g_bell{0};         // moved on to wake the render thread
std::atomic<bool> g_ahead_idle{false};   // the render thread is asleep (or about to be)
std::atomic<bool> g_emu_waiting{false};  // the emulation thread waits on g_ahead_done
std::atomic<uint32_t> g_emu_want{0};     // ... until it reaches this
std::atomic<bool> g_ahead_stop{false};
// The render thread's fields are written by it (the last ones as it ends),
// the emulation thread's by that thread.
AheadTimes g_times{};
// Made at the first post and never destroyed by exit(): a run that exits
// without audio_shutdown leaves the thread to the process's end.
std::thread* g_ahead_thread = nullptr;
// Emulation thread only.
bool g_heard = true;          // false: nothing listens to the output (audio_set_heard)
bool g_ahead_on = false;      // the render thread has the chip
uint32_t g_ahead_posted = 0;  // frames posted
uint32_t g_ahead_taken = 0;   // frames taken back

void ring_bell() {
    g_ahead_idle.store(false);
    g_bell.fetch_add(1);
    g_bell.notify_one();
}

// Adds the wall time since `t0` (clock_ms(CLOCK_MONOTONIC)) to `ms` and
// counts the wait.
void count_wait(double t0, uint32_t* waits, double* ms) {
    ++*waits;
    *ms += clock_ms(CLOCK_MONOTONIC) - t0;
}

void ahead_main() {
    uint32_t tail = 0;
    uint32_t pos = 0;  // frames finished
    for (;;) {
        const uint32_t bell = g_bell.load();
        uint32_t head = g_words_head.load(std::memory_order_acquire);
        if (tail == head) {
            if (g_ahead_stop.load()) {
                g_times.thread_cpu_ms += clock_ms(CLOCK_THREAD_CPUTIME_ID);
                g_times.thread_runqueue_ms += runqueue_wait_ms();
                g_times.chip_frames += pos - g_chip_skipped;  // those owed were never generated
                g_times.ended_ms = clock_ms(CLOCK_MONOTONIC);
                return;
            }
            g_ahead_idle.store(true);
            head = g_words_head.load();
            if (tail == head && !g_ahead_stop.load()) {
                const double t0 = clock_ms(CLOCK_MONOTONIC);
                g_bell.wait(bell);
                count_wait(t0, &g_times.sleeps, &g_times.asleep_ms);
            }
            g_ahead_idle.store(false);
            continue;
        }
        for (; tail != head; ++tail) {
            const uint32_t w = g_words[tail & kWordMask];
            if (!(w & kMarker)) {
                apply_opl(static_cast<uint16_t>((w >> 8) & 0x1FF), static_cast<uint8_t>(w));
                g_words_tail.store(tail + 1, std::memory_order_release);
                continue;
            }
            const uint32_t n = w & 0xFFFF;
            const bool track = (w & kMarkerTrack) != 0;
            const auto music = static_cast<int32_t>((w >> 23) & 0x7F);
            const auto master = static_cast<int32_t>((w >> 16) & 0x7F);
            for (uint32_t k = 0; k < n; ++k, ++pos) {
                int16_t fm[2];
                chip_frame(fm);
                mix_out(g_ahead_in[pos & kAheadMask], fm, track, music, master, &g_ahead_out[2 * (pos & kAheadMask)]);
            }
            g_ahead_done.store(pos);
            g_words_tail.store(tail + 1, std::memory_order_release);
            if (g_emu_waiting.load() && static_cast<int32_t>(pos - g_emu_want.load(kRelaxed)) >= 0) {
                g_ahead_done.notify_one();
            }
        }
    }
}

// Emulation thread: queues one word for the render thread, waiting for room.
void push_word(uint32_t w) {
    const uint32_t head = g_words_head.load(kRelaxed);
    if (head - g_words_tail.load(std::memory_order_acquire) >= kWords) {
        const double t0 = clock_ms(CLOCK_MONOTONIC);
        while (head - g_words_tail.load(std::memory_order_acquire) >= kWords) {
            if (g_ahead_idle.load()) ring_bell();
            std::this_thread::yield();
        }
        count_wait(t0, &g_times.emu_waits, &g_times.emu_waited_ms);
    }
    g_words[head & kWordMask] = w;
    g_words_head.store(head + 1);  // ordered before the look at g_ahead_idle
}

bool g_ahead_failed = false;  // no thread could be made: the frames are rendered at once

void ahead_start() {
    if (g_ahead_on || g_ahead_failed) return;
    g_ahead_stop.store(false);
    try {
        g_ahead_thread = new std::thread(ahead_main);
        g_ahead_on = true;
        if (g_times.threads++ == 0) g_times.started_ms = clock_ms(CLOCK_MONOTONIC);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "audio: no render thread (%s); rendering on the main thread\n", e.what());
        g_ahead_failed = true;
    }
}

// Ends the render thread (what it has not finished is dropped) and clears
// the rings.
void ahead_stop() {
    g_ahead_failed = false;
    if (!g_ahead_on) {
        g_ahead_done.store(0);
        g_ahead_posted = 0;
        g_ahead_taken = 0;
        return;
    }
    g_ahead_stop.store(true);
    ring_bell();
    g_ahead_thread->join();
    delete g_ahead_thread;
    g_ahead_thread = nullptr;
    g_ahead_on = false;
    g_words_head.store(0);
    g_words_tail.store(0);
    g_ahead_done.store(0);
    g_ahead_posted = 0;
    g_ahead_taken = 0;
}

// Applies the queued events: MIDI bytes here, OPL writes to the chip, or
// in order to the render thread when it has the chip.
void apply_events() {
    const uint32_t head = g_head.load(std::memory_order_acquire);
    for (uint32_t t = g_tail.load(kRelaxed); t != head; ++t) {
        const AudioEvent e = g_ring[t & kRingMask];
        if (e & kAudioMidiFlag) {
            midi_byte(static_cast<uint8_t>(e));
        } else if (!g_heard) {
            // Nobody hears the chip: it is left out.
        } else if (g_ahead_on) {
            push_word(e);
        } else {
            apply_opl(static_cast<uint16_t>((e >> 8) & 0x1FF), static_cast<uint8_t>(e));
        }
    }
    g_tail.store(head, std::memory_order_release);
}

void end_current_clip() {
    g_voice_ended.store(g_cur->seq, std::memory_order_release);
    retire_clip(g_cur);
    g_cur = nullptr;
}

void take_voice_clips() {
    if (const uint64_t stop = g_voice_stop.exchange(0, std::memory_order_acq_rel)) {
        // Everything posted up to the stop is over; a clip posted after it
        // (taken in an earlier block by a race) plays on.
        const uint64_t stopped = stop - 1;
        if (g_cur && g_cur->seq <= stopped) {
            retire_clip(g_cur);
            g_cur = nullptr;
        }
        if (stopped > g_voice_ended.load(kRelaxed)) {
            g_voice_ended.store(stopped, std::memory_order_release);
        }
    }
    if (VoiceClip* next = g_pending_ptr.exchange(nullptr, std::memory_order_acq_rel)) {
        retire_clip(g_cur);
        g_cur = next;
        g_pos_fp = 0;
    }
}

// One speaker sample: a square wave of 1193182 / reload Hz, low half first.
int32_t speaker_sample(uint16_t reload, uint8_t port61, int32_t sfx) {
    if ((port61 & 3) != 3 || reload < 2) {
        g_spk_phase = 0;
        return 0;
    }
    if (reload < 60 || reload > 59659) return 0;
    if (reload != g_spk_step_reload) {
        g_spk_step_reload = reload;
        // Phase steps of 2^-32 periods: 1193182 / reload Hz, not rounded to
        // whole hertz.
        g_spk_step =
            static_cast<uint32_t>((uint64_t{kPitHz} << 32) / (uint64_t{reload} * static_cast<uint64_t>(g_rate)));
    }
    const int32_t s = scale(g_spk_phase < 0 ? 2000 : -2000, sfx);
    g_spk_phase = static_cast<int32_t>(static_cast<uint32_t>(g_spk_phase) + g_spk_step);
    return s;
}

void reset_render_state(int32_t rate) {
    g_rate = rate;
    chip_reset(rate);
    g_spk_phase = 0;
    g_spk_step_reload = 0;
}

void close_device() {
    if (!g_dev) return;
    SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void set_volume(std::atomic<int32_t>& v, int32_t percent) { v.store(std::clamp(percent, 0, 100), kRelaxed); }

}  // namespace

// --- emulation thread ---------------------------------------------------------

int audio_init(int32_t rate, int32_t open_device) {
    close_device();
    ahead_stop();
    g_times = AheadTimes{};
    g_heard = true;
    g_skip_quiet = !open_device;
    reset_render_state(rate > 0 ? rate : 44100);
    g_head.store(0);
    g_tail.store(0);
    g_opl_status = 0;
    for (auto* c :
         {&g_stats.opl_writes, &g_stats.dropped, &g_stats.midi_bytes, &g_stats.voice_clips, &g_stats.voice_frames}) {
        c->store(0);
    }
    g_audio_port = {[](uint16_t reg, uint8_t v) { audio_opl_write(reg, v); }, audio_opl_status, audio_midi_write};
    g_no_render_side = false;
    if (!open_device) return 0;

    g_no_render_side = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = g_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 512;
    want.callback = sdl_cb;
    g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_dev) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    g_no_render_side = false;
    if (have.freq != g_rate) reset_render_state(have.freq);
    SDL_PauseAudioDevice(g_dev, 0);
    return 0;
}

void audio_opl_write(int32_t reg, uint8_t value) {
    opl_timer_status(reg, value);
    queue_event((static_cast<uint32_t>(reg) & 0x1FF) << 8 | value, g_stats.opl_writes);
}

uint8_t audio_opl_status() { return g_opl_status; }

void audio_midi_write(uint8_t byte) { queue_event(kAudioMidiFlag | byte, g_stats.midi_bytes); }

size_t audio_midi_send(const uint8_t* data, size_t n) {
    uint64_t deadline = 0;  // set at the first wait
    for (size_t i = 0; i < n;) {
        const uint32_t head = g_head.load(kRelaxed);
        if (head - g_tail.load(std::memory_order_acquire) <= kRingMask) {
            g_ring[head & kRingMask] = kAudioMidiFlag | data[i++];
            g_head.store(head + 1, std::memory_order_release);
            count(g_stats.midi_bytes);
            continue;
        }
        if (!g_dev) {
            // No audio thread: the render side is this thread's poll, which
            // has not run yet; the ring is emptied into the synthesizer here.
            apply_events();
            continue;
        }
        const uint64_t now = SDL_GetTicks64();
        if (deadline == 0) deadline = now + kMidiSendWaitMs;
        if (now >= deadline) {
            const auto lost = static_cast<uint32_t>(std::min<size_t>(n - i, UINT32_MAX));
            count(g_stats.dropped, lost);
            return n - i;
        }
        SDL_Delay(1);
    }
    return 0;
}

void audio_voice_play(const uint8_t* pcm, uint32_t length, int32_t rate) {
    free_retired_clips();
    auto* clip = static_cast<VoiceClip*>(std::malloc(sizeof(VoiceClip)));
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(length, 1)));
    if (!clip || !copy) {
        std::free(clip);
        std::free(copy);
        return;
    }
    count(g_stats.voice_clips);
    if (g_no_render_side) {  // nothing would ever play it: it has ended at once
        std::free(clip);
        std::free(copy);
        return;
    }
    if (length) std::memcpy(copy, pcm, length);
    const uint64_t seq = g_voice_posted.load(kRelaxed) + 1;
    *clip = VoiceClip{copy, length, rate == 0 ? 8000u : static_cast<uint32_t>(rate), seq, nullptr};
    g_voice_posted.store(seq, std::memory_order_release);
    free_clip(g_pending_ptr.exchange(clip, std::memory_order_acq_rel));
}

void audio_voice_stop() {
    free_retired_clips();
    free_clip(g_pending_ptr.exchange(nullptr, std::memory_order_acq_rel));
    g_voice_stop.store(g_voice_posted.load(kRelaxed) + 1, std::memory_order_release);
}

int32_t audio_voice_busy() { return g_voice_posted.load(kRelaxed) != g_voice_ended.load(std::memory_order_acquire); }

void audio_set_master_volume(int32_t p) { set_volume(g_vol_master, p); }
void audio_set_music_volume(int32_t p) { set_volume(g_vol_music, p); }
void audio_set_sfx_volume(int32_t p) { set_volume(g_vol_sfx, p); }
void audio_set_voice_volume(int32_t p) { set_volume(g_vol_voice, p); }
int32_t audio_get_master_volume() { return g_vol_master.load(kRelaxed); }
int32_t audio_get_music_volume() { return g_vol_music.load(kRelaxed); }
int32_t audio_get_sfx_volume() { return g_vol_sfx.load(kRelaxed); }
int32_t audio_get_voice_volume() { return g_vol_voice.load(kRelaxed); }

int32_t audio_sample_rate() { return g_rate; }

void audio_set_heard(int32_t heard) { g_heard = heard != 0 || g_dev; }

void audio_pause(int32_t pause_on) {
    if (g_dev) SDL_PauseAudioDevice(g_dev, pause_on);
}

AudioStats* audio_stats(AudioStats* out) {
    *out =
        AudioStats{g_stats.opl_writes.load(kRelaxed), g_stats.dropped.load(kRelaxed), g_stats.midi_bytes.load(kRelaxed),
                   g_stats.voice_clips.load(kRelaxed), g_stats.voice_frames.load(kRelaxed)};
    return out;
}

AheadTimes* audio_ahead_times(AheadTimes* out) {
    *out = g_times;
    return out;
}

void audio_shutdown() {
    close_device();  // the callback is gone before the synthesizer goes
    ahead_stop();
    free_retired_clips();
    if (g_fs) delete_fluid_synth(g_fs);
    if (g_fs_settings) delete_fluid_settings(g_fs_settings);
    g_fs = nullptr;
    g_fs_settings = nullptr;
}

void audio_set_speaker_source(const std::atomic<uint16_t>* pit2_reload, const std::atomic<uint8_t>* port61) {
    g_spk_reload.store(pit2_reload, std::memory_order_release);
    g_spk_port61.store(port61, std::memory_order_release);
}

AudioDeviceLock::AudioDeviceLock() : dev_(g_dev) {
    if (dev_) SDL_LockAudioDevice(dev_);
}
AudioDeviceLock::~AudioDeviceLock() {
    if (dev_) SDL_UnlockAudioDevice(dev_);
}

// --- render side -------------------------------------------------------------

namespace {

// Renders `frames` frames up to the chip: applies the queued events, takes
// over voice clips, and hands each block of at most kChunk frames to
// block(in, n, track, music, master).
template <class Block>
void render_frames(uint32_t frames, Block block) {
    apply_events();
    take_voice_clips();

    const int32_t master = g_vol_master.load(kRelaxed);
    const int32_t music = g_vol_music.load(kRelaxed);
    const int32_t sfx = g_vol_sfx.load(kRelaxed);
    const int32_t voice = g_vol_voice.load(kRelaxed);
    const bool track = enhanced_music_is_playing() != 0;
    const uint64_t step = g_cur ? (uint64_t{g_cur->rate} << 32) / static_cast<uint64_t>(g_rate) : 0;
    const std::atomic<uint16_t>* reload_src = g_spk_reload.load(std::memory_order_acquire);
    const std::atomic<uint8_t>* port61_src = g_spk_port61.load(std::memory_order_acquire);
    if (!reload_src || !port61_src) g_spk_phase = 0;
    uint32_t voice_frames = 0;

    int16_t track_buf[kChunk * 2];
    int16_t synth_buf[kChunk * 2];
    MixIn in[kChunk];
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kChunk, frames - done);
        if (track) enhanced_music_render(track_buf, n, g_rate);
        if (g_fs && g_heard) {
            fluid_synth_write_s16(g_fs, static_cast<int>(n), synth_buf, 0, 2, synth_buf, 1, 2);
        } else {
            std::memset(synth_buf, 0, n * 4);
        }
        for (uint32_t k = 0; k < n; ++k) {
            in[k].l = synth_buf[2 * k] + (track ? track_buf[2 * k] : 0);
            in[k].r = synth_buf[2 * k + 1] + (track ? track_buf[2 * k + 1] : 0);

            int32_t v = 0;
            if (g_cur) {
                const uint64_t i = g_pos_fp >> 32;
                if (i < g_cur->length) {
                    v = scale(g_cur->pcm[i] * 128 - 16384, voice);
                    g_pos_fp += step;
                    ++voice_frames;
                } else {
                    // Count the clip's frames before its end becomes visible.
                    count(g_stats.voice_frames, voice_frames);
                    voice_frames = 0;
                    end_current_clip();
                }
            }

            const int32_t s = reload_src && port61_src
                                  ? speaker_sample(reload_src->load(kRelaxed), port61_src->load(kRelaxed), sfx)
                                  : 0;
            in[k].vs = v + s;
        }
        block(in, n, track, music, master);
        done += n;
    }
    count(g_stats.voice_frames, voice_frames);
}

}  // namespace

void audio_render(int16_t* out, uint32_t frames) {
    render_frames(frames, [&out](const MixIn* in, uint32_t n, bool track, int32_t music, int32_t master) {
        for (uint32_t k = 0; k < n; ++k, out += 2) {
            int16_t fm[2];
            chip_frame(fm);
            mix_out(in[k], fm, track, music, master, out);
        }
    });
}

bool audio_ahead_post(uint32_t frames) {
    if (!g_heard) {
        // Events, voice clips and their counts move on; no sound is made.
        render_frames(frames, [](const MixIn*, uint32_t, bool, int32_t, int32_t) {});
        return true;
    }
    if (frames > kAheadFrames - (g_ahead_posted - g_ahead_taken)) {
        if (g_ahead_idle.load()) ring_bell();
        return false;
    }
    ahead_start();
    render_frames(frames, [](const MixIn* in, uint32_t n, bool track, int32_t music, int32_t master) {
        if (!g_ahead_on) {  // no thread: finished at once
            for (uint32_t k = 0; k < n; ++k, ++g_ahead_posted) {
                int16_t fm[2];
                chip_frame(fm);
                mix_out(in[k], fm, track, music, master, &g_ahead_out[2 * (g_ahead_posted & kAheadMask)]);
            }
            g_ahead_done.store(g_ahead_posted, std::memory_order_release);
            return;
        }
        for (uint32_t k = 0; k < n; ++k) g_ahead_in[(g_ahead_posted + k) & kAheadMask] = in[k];
        g_ahead_posted += n;
        push_word(kMarker | (track ? kMarkerTrack : 0) | static_cast<uint32_t>(music) << 23 |
                  static_cast<uint32_t>(master) << 16 | n);
    });
    if (g_ahead_idle.load() && g_ahead_posted - g_ahead_done.load(kRelaxed) >= kWakeFrames) ring_bell();
    return true;
}

uint32_t audio_ahead_take(int16_t* out, uint32_t max, int32_t wait) {
    uint32_t done = g_ahead_done.load(std::memory_order_acquire);
    if (wait && done == g_ahead_taken && g_ahead_posted != g_ahead_taken) {
        // Waits for a good batch, not for a single block: fewer wake-ups.
        const uint32_t want = g_ahead_taken + std::min(g_ahead_posted - g_ahead_taken, kWakeFrames * 4);
        g_emu_want.store(want, kRelaxed);
        g_emu_waiting.store(true);
        const double t0 = clock_ms(CLOCK_MONOTONIC);
        while (static_cast<int32_t>((done = g_ahead_done.load()) - want) < 0) {
            if (g_ahead_idle.load()) ring_bell();
            g_ahead_done.wait(done);
        }
        count_wait(t0, &g_times.emu_waits, &g_times.emu_waited_ms);
        g_emu_waiting.store(false);
    }
    const uint32_t n = std::min(done - g_ahead_taken, max);
    for (uint32_t k = 0; k < n; ++k, ++g_ahead_taken) {
        const uint32_t at = 2 * (g_ahead_taken & kAheadMask);
        out[2 * k] = g_ahead_out[at];
        out[2 * k + 1] = g_ahead_out[at + 1];
    }
    return n;
}

void sdl_cb(void* /*userdata*/, uint8_t* stream, int len) {
    audio_render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}
