// End-to-end runs: the game's executable started headless (or in a window
// on a private X server) on a synthetic
// game folder, with its own home and XDG folders, scripted keys, screenshots
// and a WAV file; what it leaves behind read back for the checks.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qxe2e {

// A screenshot (binary PPM) as RGB bytes.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool ok() const { return w > 0 && h > 0; }
    uint32_t pixel(int x, int y) const;  // 0xRRGGBB
    // The number of pixels whose colour differs from other's.
    size_t differing(const Shot& other) const;
    size_t distinct_colours() const;
};
Shot read_ppm(const std::string& path);

// A file's bytes (empty when it cannot be read).
std::string slurp(const std::string& path);
// The little-endian 32-bit number at bytes[at..at+3].
uint32_t le32(const std::string& bytes, size_t at);

// The colour of entry i of record `record` of a palette file's bytes, as a
// screenshot shows it (6-bit components widened to 8 bits).
uint32_t palette_colour(const std::string& pal, int record, int i);

// A picture's pixels, w x h, row by row (palette indices, 0 transparent).
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};
// The scaled blit's rule, written once for the tests: output pixel (c, r)
// of an ow x oh picture shows the source pixel at column c * w / ow and row
// r * h / oh, both quotients truncated.
Pixels scaled_picture(const Pixels& source, int ow, int oh);
// Whether the shot shows p with its top-left corner at (x, y): every
// non-zero pixel in its colour of the palette record and, with `ground`,
// every pixel of colour 0 in that colour.
bool shows_picture(const Shot& s, const std::string& pal, int record, const Pixels& p, int x, int y,
                   const uint32_t* ground = nullptr);
// What the runner names in its "qx: exec" lines (QX_TRACE_EXEC=1), in the
// order it starts the programs.
std::vector<std::string> exec_lines(const std::string& err);
// The exec lines that a hand-over of stage `stage` (1 to 4) leads to on the
// synthetic folder, whose stage programs hand over by route N: the select
// program's announcement of the next stage (its route c), which moves the
// state record's stage byte on, then its route K to the stage after
// `stage`.
std::vector<std::string> to_next_stage(int stage);

// A 16-bit PCM WAV file's samples (channels interleaved).
struct Wav {
    int channels = 0, rate = 0;
    std::vector<int16_t> samples;
    bool ok() const { return channels > 0 && rate > 0; }
    // The largest absolute sample between the two times (seconds).
    int peak(double from, double to) const;
};
Wav read_wav(const std::string& path);

struct GameRun {
    double seconds = 10;             // --seconds (virtual)
    std::string sound = "A";         // --sound
    std::vector<std::string> keys;   // "T:KEY" or "T:KEY~HOLD"
    std::vector<double> shots;       // times; files shot_<i>.ppm in out
    bool wav = false;                // --wav out/run.wav
    bool voice = true;               // false: --no-voice
    std::vector<std::string> extra;  // further options before --run
    std::vector<std::string> run;    // --run PROG ARGS... (empty: the front route)
    double wall_limit = 120;         // the process is killed after this
    std::vector<std::string> env;    // further environment entries "NAME=value"
    bool callhist = false;           // QX_CALLHIST=1: the far-call histogram into err
    std::string game_dir;            // the game folder (empty: the test's synthetic one)
    bool window = false;             // windowed on $DISPLAY at --scale 1 with no sound device (not --headless)
    // When not empty, the whole command line after the program: the options
    // above are not given (the launcher, its picture).
    std::vector<std::string> args;
    // Files the run writes may grow to this many bytes, as under ulimit -f
    // (0: no limit); the run's output then goes through a pipe, which the
    // limit leaves alone.
    uint64_t file_limit = 0;
    // While it runs, every few milliseconds: the seconds since it started,
    // what it wrote to stderr and stdout so far, and its process.
    std::function<void(double wall, const std::string& output, pid_t pid)> meanwhile;
};

struct Outcome {
    bool exited = false;  // ended by itself (not killed, no signal)
    int status = -1;      // exit status
    int signal = 0;
    bool timed_out = false;
    std::string err;  // everything it wrote to stderr and stdout
    double wall = 0;  // seconds
    double cpu = 0;   // processor seconds the run used, user and system, all its threads
    // A line of stderr that reports a missing routine, a fault or an abort;
    // empty when there is none.
    std::string fault_line() const;
    // With GameRun::callhist: how often the routine (its histogram name,
    // e.g. "f_stg5_0471_0002") was called; 0 when it is not listed.
    uint64_t calls(const std::string& routine) const;
};

class E2eTest : public ::testing::Test {
protected:
    qxtest::TempDir home;  // HOME and XDG_* below it
    qxtest::TempDir game;  // the synthetic game folder
    qxtest::TempDir out;   // screenshots, WAV, logs

    void SetUp() override;
    // Starts the executable and waits for it. With QX_E2E_CALLHIST_DIR set,
    // the run's far-call histogram is kept there as <test>_<n>.txt; with
    // QX_E2E_KEEP_DIR set, the output and game folders as they are after the
    // run are copied to <test>_<n>/out and <test>_<n>/game there.
    Outcome start(const GameRun& run);
    std::string shot_path(size_t i) const { return out.at("shot_" + std::to_string(i) + ".ppm"); }
    Shot shot(size_t i) const { return read_ppm(shot_path(i)); }
    std::string wav_path() const { return out.at("run.wav"); }

private:
    void add_game_options(const GameRun& run, const std::string& game_dir, std::vector<std::string>* args) const;
    void keep_outputs(int n, const std::string& game_dir) const;
    int runs_ = 0;
};

// Expect a clean end: no fault, not killed, exit status 0.
#define EXPECT_CLEAN_RUN(o)                                                    \
    do {                                                                       \
        EXPECT_EQ((o).fault_line(), "") << (o).err;                            \
        EXPECT_TRUE((o).exited) << "signal " << (o).signal << "\n" << (o).err; \
        EXPECT_FALSE((o).timed_out);                                           \
        EXPECT_EQ((o).status, 0) << (o).err;                                   \
    } while (0)

}  // namespace qxe2e
