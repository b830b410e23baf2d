// Audio output: the emulated PC's sound hardware mixed into one stream of
// 16-bit stereo frames. FM register writes and MIDI bytes travel from the
// emulation thread to the render side through a lock-free ring; voice clips
// and volumes through atomics. The render side is the SDL audio callback when
// a device is open, else whoever calls audio_render (the headless poll).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// End-of-run counters, in this order.
struct AudioStats {
    uint32_t opl_writes;    // OPL writes queued
    uint32_t dropped;       // events dropped because the ring was full
    uint32_t midi_bytes;    // MIDI bytes queued
    uint32_t voice_clips;   // voice clips posted
    uint32_t voice_frames;  // output frames during which a clip sounded
};

// One ring word: bit 31 clear = OPL write (register in bits 8..16, value in
// 0..7); bit 31 set = one MIDI byte in bits 0..7.
using AudioEvent = uint32_t;
inline constexpr uint32_t kAudioRingSize = 8192;
inline constexpr AudioEvent kAudioMidiFlag = 0x80000000u;

// --- emulation thread ------------------------------------------------------

// Resets the chip, ring, timer status, speaker phase and counters at `rate`
// (44100 when <= 0); with open_device, opens and starts the SDL device.
// 0, or -1 when the device cannot be opened (the mixer stays usable for
// headless rendering; voice clips then count as ended at once). Also
// attaches the FM and MIDI ports (g_audio_port).
int audio_init(int32_t rate, int32_t open_device);
// reg: 00h..FFh bank 0, 100h..1FFh bank 1.
void audio_opl_write(int32_t reg, uint8_t value);
uint8_t audio_opl_status();
void audio_midi_write(uint8_t byte);
// Queues a whole block of MIDI bytes (such as a SysEx file), waiting for the
// audio thread to make room whenever the ring is full (at most
// kMidiSendWaitMs in all). The number of bytes that found no room, counted
// as dropped; 0 when everything was queued.
inline constexpr uint32_t kMidiSendWaitMs = 2000;
size_t audio_midi_send(const uint8_t* data, size_t n);

// Copies an 8-bit unsigned PCM clip (rate 0 = 8000 Hz) and posts it,
// replacing any clip not yet taken by the render side.
void audio_voice_play(const uint8_t* pcm, uint32_t length, int32_t rate);
void audio_voice_stop();
// 1 from audio_voice_play until that clip (or a later one) ended or stopped.
int32_t audio_voice_busy();

void audio_set_master_volume(int32_t percent);
void audio_set_music_volume(int32_t percent);
void audio_set_sfx_volume(int32_t percent);
void audio_set_voice_volume(int32_t percent);
int32_t audio_get_master_volume();
int32_t audio_get_music_volume();
int32_t audio_get_sfx_volume();
int32_t audio_get_voice_volume();

int32_t audio_sample_rate();
// 0: nothing will ever listen to the mixed frames (a headless run without a
// WAV file): audio_ahead_post then leaves out the FM chip and the MIDI
// synthesizer, which nothing else observes, and gives back no frames.
// Ignored while a device is open; audio_init sets 1.
void audio_set_heard(int32_t heard);
// Also from the watchdog's thread, which pauses the sound at a stall while
// the emulation thread is stuck in the game's code.
void audio_pause(int32_t pause_on);
AudioStats* audio_stats(AudioStats* out);
// Where a headless run's time went on the render-ahead side, for profiling:
// the render thread's figures as it ends (audio_shutdown), the emulation
// thread's waits as they happen; audio_init clears them. Times in
// milliseconds.
struct AheadTimes {
    uint32_t threads;           // render threads started
    double started_ms;          // CLOCK_MONOTONIC when the first one started
    double ended_ms;            // ... and when the last one ended
    double thread_cpu_ms;       // processor time of the render thread(s)
    double thread_runqueue_ms;  // ... and their time waiting for a processor
    uint64_t chip_frames;       // frames the chip generated on them
    uint32_t sleeps;            // times the render thread went to sleep for want of work
    double asleep_ms;           // ... and the wall time it slept
    uint32_t emu_waits;         // times the emulation thread waited for finished frames or for room
    double emu_waited_ms;       // ... and the wall time it waited
};
AheadTimes* audio_ahead_times(AheadTimes* out);
// Closes the device, then deletes the MIDI synthesizer.
void audio_shutdown();

// The PC speaker's inputs: the PIT channel 2 reload and the last value
// written to port 61h, which the port emulation keeps as atomics. The render
// side reads them (relaxed) every frame. Null pointers: the speaker is off.
void audio_set_speaker_source(const std::atomic<uint16_t>* pit2_reload, const std::atomic<uint8_t>* port61);

// Holds the SDL audio device lock for its lifetime when a device is open:
// for publishing what the callback reads.
class AudioDeviceLock {
public:
    AudioDeviceLock();
    ~AudioDeviceLock();
    AudioDeviceLock(const AudioDeviceLock&) = delete;
    AudioDeviceLock& operator=(const AudioDeviceLock&) = delete;

private:
    uint32_t dev_;
};

// --- render side -------------------------------------------------------------

// Applies the queued events, takes over voice clips and mixes `frames`
// interleaved stereo frames into out.
void audio_render(int16_t* out, uint32_t frames);
// Headless runs: the same frames rendered ahead, the FM chip on a thread of
// its own (started by the first post; audio_init and audio_shutdown end
// it). post renders `frames` frames up to the chip on the calling thread
// and queues them (false: no room until finished frames are taken); take
// moves up to `max` finished frames into out, in order, and gives their
// number, with `wait` waiting for at least one unless none is outstanding.
// audio_render must not be used while posted frames are outstanding.
bool audio_ahead_post(uint32_t frames);
uint32_t audio_ahead_take(int16_t* out, uint32_t max, int32_t wait);
// The SDL audio callback.
void sdl_cb(void* userdata, uint8_t* stream, int len);
