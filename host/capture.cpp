#include "host/capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "core/write_all.h"
#include "host/platform.h"
#include "host/vga.h"

uint64_t g_record_idx = 0;
double g_record_next = 0.0;
FILE* g_wav = nullptr;
uint64_t g_wav_frames = 0;

// --- output files --------------------------------------------------------------

OutputFile output_open(const char* path, bool empty, off_t* size) {
    // Without O_NONBLOCK, opening a FIFO waits for a reader; with it, a FIFO
    // without one fails at once (ENXIO) and one with a reader opens.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader, a socket.
        return {.file = nullptr, .why = {.not_regular = errno == ENXIO, .err = errno == ENXIO ? 0 : errno}};
    }
    struct stat st;
    OutputFailure why;
    if (fstat(fd, &st) != 0) {
        why.err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        why.not_regular = true;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (empty && ftruncate(fd, 0) != 0)) {
        why.err = errno;
    }
    const bool refused = why.not_regular || why.err != 0;
    FILE* f = refused ? nullptr : fdopen(fd, "wb");
    if (!f) {
        if (!refused) why.err = errno;
        close(fd);
        return {.file = nullptr, .why = why};
    }
    if (size) *size = st.st_size;
    return {.file = f, .why = {}};
}

const char* output_failure_text(OutputFailure why) {
    if (why.not_regular) return "not a regular file";
    return why.err ? std::strerror(why.err) : "write failed";
}

// --- PPM ---------------------------------------------------------------------

static void ppm_diagnostics(const char* path) {
    int nz_vram = 0;
    for (const auto& plane : g_vga.planes) {
        for (uint8_t b : plane) nz_vram += b != 0;
    }
    int nz_dac = 0;
    for (const auto& c : g_vga.dac) nz_dac += (c[0] | c[1] | c[2]) != 0;
    std::fprintf(stderr, "write_ppm: seq4=%02X gc5=%02X gc6=%02X crtc9=%02X 13=%02X 14=%02X 17=%02X\n",
                 g_vga.seq[SEQ_MEMORY_MODE], g_vga.gc[GC_MODE], g_vga.gc[GC_MISC], g_vga.crtc[CRTC_MAX_SCANLINE],
                 g_vga.crtc[CRTC_OFFSET], g_vga.crtc[CRTC_UNDERLINE], g_vga.crtc[CRTC_MODE_CONTROL]);
    std::fprintf(stderr, "write_ppm: %s, nz_vram=%d, nz_dac=%d, start=%04X, w=%d, h=%d\n", path, nz_vram, nz_dac,
                 vga_start_addr(&g_vga), vga_width(&g_vga), vga_height(&g_vga));
}

// A picture cut by a failed write is no picture, nor a WAV file without its
// whole header a WAV file. It is emptied through fd
// (when it is still open), so that no name of the file keeps a part of it,
// and removed under its own name: for a path through a symbolic link that
// is the link's target, and the link stays as the user made it.
// opened is the status of the file as it was opened.
static void discard_cut(const char* path, int fd, const struct stat& opened) {
    if (fd >= 0 && ftruncate(fd, 0) != 0) {
        // Still removed by its name below.
    }
    char real[PATH_MAX];
    if (!realpath(path, real)) return;
    struct stat named;
    if (lstat(real, &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return;  // another file has taken that name since
    }
    unlink(real);
}

int ppm_write(const char* path, const uint32_t* px, int w, int h, OutputFailure* why) {
    if (w < 0 || w > kPpmMaxWidth || h < 0) {
        *why = {.not_regular = false, .err = EINVAL};
        return -1;
    }
    const OutputFile out = output_open(path, true);
    if (!out.file) {
        *why = out.why;
        return -1;
    }
    // Written straight to the descriptor, a few rows at a time: nothing
    // waits in the stream's buffer that closing could still write after a
    // failure.
    const int fd = fileno(out.file);
    struct stat opened {};
    const bool known = fstat(fd, &opened) == 0;  // what a cut picture's name must still lead to
    constexpr size_t kRow = kPpmMaxWidth * 3;
    uint8_t chunk[16 * kRow];
    size_t used = static_cast<size_t>(std::snprintf(reinterpret_cast<char*>(chunk), kRow, "P6\n%d %d\n255\n", w, h));
    const size_t row = static_cast<size_t>(w) * 3;
    int err = 0;
    for (int y = 0; y < h && !err; ++y) {
        const uint32_t* src = px + static_cast<size_t>(y) * static_cast<size_t>(w);
        uint8_t* dst = chunk + used;
        for (int x = 0; x < w; ++x) {
            dst[3 * x + 0] = static_cast<uint8_t>(src[x] >> 16);
            dst[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            dst[3 * x + 2] = static_cast<uint8_t>(src[x]);
        }
        used += row;
        if (sizeof chunk - used < row) {
            err = fd_write_all(fd, chunk, used);
            used = 0;
        }
    }
    if (!err) err = fd_write_all(fd, chunk, used);
    if (err && known) discard_cut(path, fd, opened);
    if (std::fclose(out.file) != 0 && !err) {
        err = errno ? errno : EIO;
        if (known) discard_cut(path, -1, opened);
    }
    if (err) {
        *why = {.not_regular = false, .err = err};
        return -1;
    }
    return 0;
}

int write_ppm(const char* path) {
    ppm_diagnostics(path);
    const int w = std::min(vga_width(&g_vga), kHostPixW);
    const int h = vga_height(&g_vga);
    vga_render_argb(&g_vga, g_px, w);
    OutputFailure why;
    if (ppm_write(path, g_px, w, h, &why) != 0) {
        std::fprintf(stderr, "%s: %s\n", path, output_failure_text(why));
        return -1;
    }
    return 0;
}

// --- recording -------------------------------------------------------------------

static bool s_record_off = false;  // the folder could not be made, or a frame failed

// Makes path and every missing folder above it; 0, or -1 with errno.
static int make_folders(const char* path) {
    std::string at(path);
    for (size_t i = 1; i <= at.size(); ++i) {
        if (i < at.size() && at[i] != '/') continue;
        const std::string prefix = at.substr(0, i);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

int record_open() {
    s_record_off = false;
    if (!g_o.record || !*g_o.record) return 0;
    if (make_folders(g_o.record) == 0) return 0;
    std::fprintf(stderr, "record: cannot make the folder %s: %s; no frames are recorded\n", g_o.record,
                 std::strerror(errno));
    s_record_off = true;
    return -1;
}

void record_step(double now) {
    if (!g_o.record || !*g_o.record || s_record_off || now < g_record_next) return;
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/frame_%06llu.ppm", g_o.record,
                                static_cast<unsigned long long>(g_record_idx));
    ++g_record_idx;
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) {
        std::fprintf(stderr, "record: folder name too long: %s; no frames are recorded\n", g_o.record);
        s_record_off = true;
    } else if (write_ppm(path) != 0) {
        std::fputs("record: no further frames are recorded\n", stderr);
        s_record_off = true;
    }
    const double interval = g_o.record_fps > 0 ? 1e6 / g_o.record_fps : kDefaultPresentUs;
    g_record_next = (g_record_next != 0.0 ? g_record_next : now) + interval;
}

// --- WAV ---------------------------------------------------------------------------

static constexpr uint32_t kWavPendingFrames = 16384;  // about 0.37 s at 44100 Hz
static uint8_t s_wav_pending[kWavPendingFrames * 4];
static uint32_t s_wav_pending_n = 0;  // frames waiting in s_wav_pending
static uint64_t s_wav_written = 0;    // frames in the file
static char s_wav_path[4096];         // for messages
static int16_t s_audio[kAudioChunkFrames * 2];
uint64_t g_wav_max_frames = kWavMaxFrames;

static void put_le(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void wav_header(uint8_t out[kWavHeaderSize], int32_t rate, uint64_t frames) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames, kWavMaxFrames) * 4);
    std::memcpy(out, "RIFF", 4);
    put_le(out + 4, 36 + data, 4);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put_le(out + 16, 16, 4);
    put_le(out + 20, 1, 2);  // PCM
    put_le(out + 22, 2, 2);  // channels
    put_le(out + 24, static_cast<uint32_t>(rate), 4);
    put_le(out + 28, static_cast<uint32_t>(rate) * 4, 4);
    put_le(out + 32, 4, 2);   // bytes per frame
    put_le(out + 34, 16, 2);  // bits
    std::memcpy(out + 36, "data", 4);
    put_le(out + 40, data, 4);
}

// Writes the header `h` at the start of `wav`; the write position stays at
// the end. False when any of it fails.
static bool put_header(FILE* wav, const uint8_t h[kWavHeaderSize]) {
    bool ok = std::fseek(wav, 0, SEEK_SET) == 0;
    ok = ok && std::fwrite(h, 1, kWavHeaderSize, wav) == kWavHeaderSize;
    ok = ok && std::fseek(wav, 0, SEEK_END) == 0;
    return std::fflush(wav) == 0 && ok;
}

// The header for what the file holds now, as put_header.
static bool wav_write_header() {
    uint8_t h[kWavHeaderSize];
    wav_header(h, platform_sample_rate(), s_wav_written);
    return put_header(g_wav, h);
}

// The message of a WAV file that cannot be written from its start: the run
// goes on without it.
static void wav_left_out(const char* path, OutputFailure why) {
    std::fprintf(stderr, "wav: cannot write %s: %s; no sound is written, the run goes on\n", path,
                 output_failure_text(why));
}

// Ends the WAV file after a write error: what was written whole stays, with
// a header that counts exactly that (as far as the disk still takes it). A
// file that holds no frame and cannot be made as long as its header (a file
// size limit under its 44 bytes) is no WAV: it is removed as a cut picture
// is, and no sound is written.
static void wav_fail(int err) {
    // The stream is unbuffered: nothing is pending that closing could add.
    const int fd = fileno(g_wav);
    const bool cut = ftruncate(fd, static_cast<off_t>(kWavHeaderSize + 4 * s_wav_written)) == 0;
    if (!cut && s_wav_written == 0) {
        struct stat opened {};
        if (fstat(fd, &opened) == 0) discard_cut(s_wav_path, fd, opened);
        wav_left_out(s_wav_path, {.not_regular = false, .err = err});
    } else {
        std::fprintf(stderr, "wav: cannot write %s: %s; the sound ends there, the run goes on\n", s_wav_path,
                     std::strerror(err));
        uint8_t h[kWavHeaderSize];
        wav_header(h, platform_sample_rate(), s_wav_written);
        if (cut && pwrite(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
            std::fprintf(stderr, "wav: %s: its header could not be corrected\n", s_wav_path);
        }
    }
    std::fclose(g_wav);
    g_wav = nullptr;
    s_wav_pending_n = 0;
}

// Emptying a file that holds a former run's sound frees its blocks, which
// takes milliseconds: such a file is emptied, and its first header written,
// on a thread of its own while the run starts. Whatever writes the file or
// closes it first waits for that (wav_started).
struct WavStart {
    FILE* wav;
    uint8_t header[kWavHeaderSize];
    int truncate_err;  // errno of emptying the file, else 0
    int header_err;    // errno of writing the header, else 0
};
static WavStart s_wav_start;
static bool s_wav_unstarted = false;  // g_wav is open, its start not yet looked at
// Made by wav_open and never destroyed by exit(): a run that exits without
// wav_close leaves the thread to the process's end.
static std::thread* s_wav_starting = nullptr;

static void wav_start_file(WavStart* w) {
    errno = 0;
    if (ftruncate(fileno(w->wav), 0) != 0) {
        w->truncate_err = errno;
    } else if (!put_header(w->wav, w->header)) {
        w->header_err = errno ? errno : EIO;
    }
}

// The file emptied and headed, or left out (with the message of a file
// that cannot be opened) when it could not be emptied.
static void wav_started() {
    if (s_wav_starting) {
        s_wav_starting->join();
        delete s_wav_starting;
        s_wav_starting = nullptr;
    }
    if (!s_wav_unstarted) return;
    s_wav_unstarted = false;
    if (s_wav_start.truncate_err) {
        wav_left_out(s_wav_path, {.not_regular = false, .err = s_wav_start.truncate_err});
        std::fclose(g_wav);
        g_wav = nullptr;
    } else if (s_wav_start.header_err) {
        wav_fail(s_wav_start.header_err);
    }
}

// Writes the pending frames, then the header that counts them. False after
// a write error (the file is then closed).
static bool wav_flush() {
    wav_started();
    if (!g_wav) return false;
    errno = 0;
    const size_t n = std::fwrite(s_wav_pending, 4, s_wav_pending_n, g_wav);
    if (n != s_wav_pending_n || std::fflush(g_wav) != 0) {
        wav_fail(errno ? errno : EIO);
        return false;
    }
    s_wav_written += s_wav_pending_n;
    s_wav_pending_n = 0;
    if (!wav_write_header()) {
        wav_fail(errno ? errno : EIO);
        return false;
    }
    return true;
}

void wav_open(const char* path) {
    wav_started();
    s_wav_pending_n = 0;
    s_wav_written = 0;
    std::snprintf(s_wav_path, sizeof s_wav_path, "%s", path);
    off_t size = 0;
    const OutputFile out = output_open(path, false, &size);  // a former file is emptied below
    g_wav = out.file;
    if (!g_wav) {
        wav_left_out(path, out.why);
        return;
    }
    std::setvbuf(g_wav, nullptr, _IONBF, 0);  // the chunks are large; nothing waits in a buffer
    s_wav_start = WavStart{.wav = g_wav, .header = {}, .truncate_err = 0, .header_err = 0};
    s_wav_unstarted = true;
    wav_header(s_wav_start.header, platform_sample_rate(), 0);
    if (size > 0) {
        try {
            s_wav_starting = new std::thread(wav_start_file, &s_wav_start);
            return;
        } catch (const std::exception&) {
            // No thread: emptied here.
        }
    }
    wav_start_file(&s_wav_start);
    wav_started();
}

void wav_append(const int16_t* stereo, uint32_t frames) {
    for (uint32_t i = 0; i < frames && g_wav; ++i) {
        if (s_wav_written + s_wav_pending_n >= g_wav_max_frames) {
            // The format's sizes are 32-bit: the file ends here, complete.
            if (wav_flush()) {
                std::fprintf(stderr, "wav: %s reached the WAV format's 4 GiB limit; the sound ends there\n",
                             s_wav_path);
                std::fclose(g_wav);
                g_wav = nullptr;
            }
            return;
        }
        uint8_t* p = s_wav_pending + 4 * s_wav_pending_n;
        put_le(p, static_cast<uint16_t>(stereo[2 * i]), 2);
        put_le(p + 2, static_cast<uint16_t>(stereo[2 * i + 1]), 2);
        if (++s_wav_pending_n == kWavPendingFrames) wav_flush();
    }
}

void wav_close() {
    wav_started();
    if (!g_wav) return;
    if (!wav_flush()) return;
    if (std::fclose(g_wav) != 0) {
        std::fprintf(stderr, "wav: cannot write %s: %s\n", s_wav_path, std::strerror(errno));
    }
    g_wav = nullptr;
}

// Appends the frames the render-ahead thread has finished: all of them, or
// with `wait` until none is outstanding.
static void take_rendered(const HostAudioAhead& ahead, bool wait) {
    while (const uint32_t n = ahead.take(s_audio, kAudioChunkFrames, wait)) wav_append(s_audio, n);
}

void headless_audio_step(uint64_t now) {
    const uint64_t target = now * static_cast<uint64_t>(platform_sample_rate()) / 1000000u;
    const HostAudio& audio = platform_audio();
    const HostAudioAhead& ahead = platform_audio_ahead();
    if (ahead.post && ahead.take) {
        // The frames are cut exactly where the direct path below cuts them.
        while (g_wav_frames < target) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - g_wav_frames, kAudioChunkFrames));
            while (!ahead.post(n)) {
                const uint32_t got = ahead.take(s_audio, kAudioChunkFrames, 1);
                wav_append(s_audio, got);
            }
            g_wav_frames += n;
        }
        take_rendered(ahead, false);
        return;
    }
    while (g_wav_frames < target) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - g_wav_frames, kAudioChunkFrames));
        if (audio.render) {
            audio.render(s_audio, n);
        } else {
            std::memset(s_audio, 0, sizeof(int16_t) * 2 * n);
        }
        wav_append(s_audio, n);
        g_wav_frames += n;
    }
}

void headless_audio_finish() {
    const HostAudioAhead& ahead = platform_audio_ahead();
    if (ahead.post && ahead.take) take_rendered(ahead, true);
}

void capture_reset() {
    g_record_idx = 0;
    g_record_next = 0.0;
    g_wav_frames = 0;
    s_wav_pending_n = 0;
    s_wav_written = 0;
}
