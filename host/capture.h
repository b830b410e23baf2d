// What runs leave on disk: PPM screenshots and recorded frames, and the WAV
// file of a headless run's sound.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

inline constexpr int kWavHeaderSize = 44;
inline constexpr uint32_t kAudioChunkFrames = 4096;  // frames rendered per call

extern uint64_t g_record_idx;  // next recorded frame number
extern double g_record_next;   // time of the next recorded frame (0 before the first)
extern FILE* g_wav;            // open WAV file or null
extern uint64_t g_wav_frames;  // stereo frames rendered by the headless audio step

// Why a file that a run writes could not be opened or written.
struct OutputFailure {
    bool not_regular = false;  // a folder, a FIFO, a device or a socket
    int err = 0;               // else errno's value (0: none known)
};
// "not a regular file", strerror of err, or "write failed" when none is known.
const char* output_failure_text(OutputFailure why);

struct OutputFile {
    FILE* file;         // null when refused
    OutputFailure why;  // when refused
};
// Opens a file that a run writes on request (a screenshot, a recorded
// frame, the WAV file, the launcher's picture) for writing, made when it is
// not there. Only a regular file is taken: anything else is refused without
// waiting (a FIFO would block the open, or every write, for ever). With
// `empty` the file is emptied once it has passed that check; *size (when not
// null) receives its former size.
OutputFile output_open(const char* path, bool empty, off_t* size = nullptr);

// The widest picture ppm_write takes.
inline constexpr int kPpmMaxWidth = 1024;
// Writes w x h pixels (0xRRGGBB in the low three bytes, row after row) to
// path as a binary PPM (P6), the file opened by output_open. 0 when
// written; -1 with the reason in *why when it cannot be opened or written
// (EINVAL for a size out of range). A file cut by the failed write is
// emptied and removed under its own name: through a symbolic link that is
// the link's target, and the link stays as it was.
int ppm_write(const char* path, const uint32_t* px, int w, int h, OutputFailure* why);

// Writes the displayed VGA frame as a binary PPM (P6); 0 when written, -1
// when the file cannot be opened (output_open) or written (the reason goes to
// stderr, and a file cut by a write error is removed as ppm_write does).
int write_ppm(const char* path);

// With --record DIR: makes DIR and the folders above it. -1 after one
// message when it cannot, and then no frame is recorded.
int record_open();
// The recording step of a due frame: with --record, writes the next
// "DIR/frame_NNNNNN.ppm" once its time has come. The first frame that
// cannot be written ends the recording (with one message).
void record_step(double now);

// The 44-byte header of a 16-bit stereo PCM WAV with `frames` frames.
void wav_header(uint8_t out[kWavHeaderSize], int32_t rate, uint64_t frames);
// The most frames a WAV file holds: its RIFF size (data + 36) is 32-bit.
inline constexpr uint64_t kWavMaxFrames = (0xFFFFFFFFull - 36) / 4;
// Where a WAV file ends (kWavMaxFrames; tests lower it).
extern uint64_t g_wav_max_frames;

// Opens the WAV file with an empty header (a former file there is emptied
// on a thread of its own while the run starts); one that output_open
// refuses is left out with one message; the data that follows is appended
// in chunks, each followed by a header rewrite, so the file on disk is a
// valid WAV at all times. A write error ends the file with one message, its
// header counting what it holds; so does reaching g_wav_max_frames. A file
// that cannot take its first header whole (a file size limit under its 44
// bytes) is removed as ppm_write removes a cut picture, with the message of
// a file left out. The run goes on either way.
void wav_open(const char* path);
void wav_append(const int16_t* stereo, uint32_t frames);
// Writes what is pending, the final header, and closes the file.
void wav_close();

// The headless audio step of the poll: renders the audio up to `now`
// (microseconds) and appends it to the WAV file when one is open. With a
// render-ahead thread (platform_audio_ahead) the frames are posted there
// and appended as they come back finished.
void headless_audio_step(uint64_t now);

// With a render-ahead thread: waits for every frame posted so far and
// appends them to the WAV file (before it is closed).
void headless_audio_finish();

// Clears the recording and WAV state for a new run (closing no file).
void capture_reset();
