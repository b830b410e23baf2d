// Headless runs: screenshots, recorded frames and the WAV file, byte for
// byte and the same on every run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "tests/host/host_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/file_limit.h"
#include "tests/support/pacing_game.h"

namespace qxtest {
namespace {

// A stand-in for the mixer: frame n is (n, -n) in 16 bits.
uint32_t g_rendered = 0;
void ramp_render(int16_t* out, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i, ++g_rendered) {
        out[2 * i] = static_cast<int16_t>(g_rendered);
        out[2 * i + 1] = static_cast<int16_t>(-static_cast<int32_t>(g_rendered));
    }
}
int32_t rate_44100() { return 44100; }

// A stand-in for the render-ahead thread: posted frames are rendered by
// ramp_render into a small ring and come back in pieces of at most 1000
// frames, the last 2995 posted only when waited for, as from a thread that
// lags behind.
constexpr uint32_t kFakeRing = 3000;
int16_t g_fake_ring[kFakeRing * 2];
uint64_t g_fake_posted = 0, g_fake_taken = 0;
int g_fake_refused = 0;
bool fake_post(uint32_t frames) {
    if (g_fake_posted + frames - g_fake_taken > kFakeRing) {
        ++g_fake_refused;
        return false;
    }
    for (uint32_t i = 0; i < frames; ++i, ++g_fake_posted) {
        ramp_render(&g_fake_ring[2 * (g_fake_posted % kFakeRing)], 1);
    }
    return true;
}
uint32_t fake_take(int16_t* out, uint32_t max, int32_t wait) {
    const uint64_t lagging = std::min<uint64_t>(g_fake_posted, 2995);
    const uint64_t ready = wait ? g_fake_posted : std::max(g_fake_taken, g_fake_posted - lagging);
    const auto n = static_cast<uint32_t>(std::min<uint64_t>({ready - g_fake_taken, max, 1000}));
    for (uint32_t i = 0; i < n; ++i, ++g_fake_taken) {
        out[2 * i] = g_fake_ring[2 * (g_fake_taken % kFakeRing)];
        out[2 * i + 1] = g_fake_ring[2 * (g_fake_taken % kFakeRing) + 1];
    }
    return n;
}

class HeadlessTest : public HostTest {
protected:
    // One run of the pacing game with `opt`, from a fresh machine; with
    // `ahead`, its frames are rendered through the render-ahead stand-in.
    void run_game(bool ahead = false) {
        reset_machine(r);
        vga_reset(&g_vga);
        reset_ports();
        g_rendered = 0;
        g_fake_posted = g_fake_taken = 0;
        g_fake_refused = 0;
        platform_set_audio(HostAudio{rate_44100, ramp_render, nullptr, nullptr});
        if (ahead) platform_set_audio_ahead(HostAudioAhead{fake_post, fake_take});
        start();
        pacing::install();
        EXPECT_EQ(run_until_exit(pacing::kCodeSeg, pacing::kMainOff), 0);
        platform_shutdown();
    }
};

TEST_F(HeadlessTest, ARunWritesTheSamePpmAndWavBytesEveryTime) {
    const std::string shot = path("a.ppm"), wav = path("a.wav");
    const std::string shots = "0.5:" + shot;
    opt.seconds = 1;
    opt.shots = shots.c_str();
    opt.wav = wav.c_str();
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("write_ppm: " + shot + ", nz_vram="), std::string::npos) << err;

    const std::vector<uint8_t> ppm = read_file(shot);
    ASSERT_EQ(ppm.size(), 192015u);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 15), "P6\n320 200\n255\n");
    const auto pixel = [&](int x, int y) {
        const size_t at = 15 + 3 * static_cast<size_t>(y * 320 + x);
        return std::vector<uint8_t>(ppm.begin() + static_cast<long>(at), ppm.begin() + static_cast<long>(at) + 3);
    };
    EXPECT_EQ(pixel(pacing::kPixelX, pacing::kPixelY), (std::vector<uint8_t>{0xFF, 0x00, 0x82}));
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));

    // Exactly one second of sound, however far past 1 s the last poll was.
    const std::vector<uint8_t> data = read_file(wav);
    const uint32_t frames = 44100;
    ASSERT_EQ(data.size(), 44u + 4u * frames);
    uint8_t header[kWavHeaderSize];
    wav_header(header, 44100, frames);
    EXPECT_TRUE(std::equal(header, header + kWavHeaderSize, data.begin()));
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "RIFF");
    EXPECT_EQ(le32(data, 4), 36u + 4u * frames);
    EXPECT_EQ(le32(data, 24), 44100u);
    EXPECT_EQ(le32(data, 40), 4u * frames);
    for (uint32_t n : {0u, 1u, 4095u, 4096u, 30000u, frames - 1}) {
        const uint32_t at = 44 + 4 * n;
        EXPECT_EQ(static_cast<int16_t>(data[at] | data[at + 1] << 8), static_cast<int16_t>(n));
        EXPECT_EQ(static_cast<int16_t>(data[at + 2] | data[at + 3] << 8),
                  static_cast<int16_t>(-static_cast<int32_t>(n)));
    }

    testing::internal::CaptureStderr();
    run_game();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(shot), ppm);
    EXPECT_EQ(read_file(wav), data);
}

TEST_F(HeadlessTest, FramesRenderedAheadGoIntoTheWavInOrderAndAllOfThem) {
    const std::string wav = path("ahead.wav");
    opt.seconds = 1;
    opt.wav = wav.c_str();
    run_game(true);
    EXPECT_GT(g_fake_refused, 0) << "the ring was full at times";
    EXPECT_EQ(g_fake_taken, 44100u);
    EXPECT_EQ(g_wav_frames, 44100u);
    const std::vector<uint8_t> data = read_file(wav);
    const uint32_t frames = 44100;
    ASSERT_EQ(data.size(), 44u + 4u * frames);
    EXPECT_EQ(le32(data, 40), 4u * frames);
    uint32_t wrong = 0;
    for (uint32_t n = 0; n < frames; ++n) {
        const uint32_t at = 44 + 4 * n;
        const auto left = static_cast<int16_t>(data[at] | data[at + 1] << 8);
        const auto right = static_cast<int16_t>(data[at + 2] | data[at + 3] << 8);
        wrong += left != static_cast<int16_t>(n) || right != static_cast<int16_t>(-static_cast<int32_t>(n));
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(HeadlessTest, WithoutAWavFileTheAudioIsStillRenderedToTheClock) {
    opt.seconds = 0.25;
    run_game();
    EXPECT_EQ(g_wav_frames, g_rendered);
    EXPECT_EQ(g_wav_frames, 11025u);
}

TEST_F(HeadlessTest, WavHeaderIsValidWhileDataIsAppended) {
    const std::string wav = path("b.wav");
    int16_t block[2 * 1000];
    for (int i = 0; i < 2000; ++i) block[i] = static_cast<int16_t>(i);
    wav_open(wav.c_str());
    ASSERT_NE(g_wav, nullptr);
    std::vector<uint8_t> on_disk = read_file(wav);
    ASSERT_EQ(on_disk.size(), 44u);
    EXPECT_EQ(le32(on_disk, 4), 36u);
    EXPECT_EQ(le32(on_disk, 40), 0u);

    for (int i = 0; i < 20; ++i) wav_append(block, 1000);  // a chunk is 16384 frames
    on_disk = read_file(wav);
    ASSERT_EQ(on_disk.size(), 44u + 4u * 16384);
    EXPECT_EQ(le32(on_disk, 4), 36u + 4u * 16384);
    EXPECT_EQ(le32(on_disk, 40), 4u * 16384);

    wav_close();
    on_disk = read_file(wav);
    ASSERT_EQ(on_disk.size(), 44u + 4u * 20000);
    EXPECT_EQ(le32(on_disk, 40), 4u * 20000);
    EXPECT_EQ(on_disk[44 + 4 * 19999], static_cast<uint8_t>(1998));
}

// A file that output_open takes: its former size given, emptied only when
// asked.
TEST_F(HeadlessTest, OutputOpenKeepsWhatItIsNotAskedToEmpty) {
    tmp.write("old.ppm", "12345");
    off_t size = -1;
    const OutputFile out = output_open(path("old.ppm").c_str(), false, &size);
    ASSERT_NE(out.file, nullptr);
    EXPECT_EQ(size, 5);
    std::fclose(out.file);
    EXPECT_EQ(read_file(path("old.ppm")), (std::vector<uint8_t>{'1', '2', '3', '4', '5'}));
    EXPECT_STREQ(output_failure_text(OutputFailure{}), "write failed");
}

// A WAV file that cannot be written is left out with one message, before
// the run starts and without waiting: a FIFO, with or without a reader, is
// refused (it would block the open, and a WAV file's header is rewritten at
// its start).
TEST_F(HeadlessTest, AWavFileThatCannotBeOpenedIsLeftOutWithAMessage) {
    tmp.mkdir("folder.wav");
    ASSERT_EQ(mkfifo(path("fifo.wav").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(path("read.wav").c_str(), 0644), 0);
    const int reader = open(path("read.wav").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // output_open gives the reason in its result: the file that is not
    // regular apart from errno's values.
    const struct {
        const char* name;
        bool not_regular;
        int err;
        const char* reason;
    } cases[] = {
        {"no/such/dir.wav", false, ENOENT, "No such file or directory"},
        {"folder.wav", false, EISDIR, "Is a directory"},
        {"fifo.wav", true, 0, "not a regular file"},
        {"read.wav", true, 0, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = path(c.name);
        const OutputFile out = output_open(wav.c_str(), false);
        EXPECT_EQ(out.file, nullptr);
        EXPECT_EQ(out.why.not_regular, c.not_regular);
        EXPECT_EQ(out.why.err, c.err);
        EXPECT_STREQ(output_failure_text(out.why), c.reason);
        opt.wav = wav.c_str();
        opt.seconds = 0.1;
        testing::internal::CaptureStderr();
        run_game();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "wav: cannot write " + wav + ": " + c.reason + "; no sound is written, the run goes on\n");
        EXPECT_EQ(g_wav, nullptr);
    }
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    close(reader);
    EXPECT_FALSE(std::filesystem::exists(path("no/such/dir.wav")));
}

// The WAV file in data: its size, and what its header counts.
void expect_whole_wav(const std::vector<uint8_t>& data, uint32_t frames) {
    ASSERT_EQ(data.size(), 44u + 4u * frames);
    EXPECT_EQ(le32(data, 4), 36u + 4u * frames);
    EXPECT_EQ(le32(data, 40), 4u * frames);
    const uint32_t last = 44 + 4 * (frames - 1);
    EXPECT_EQ(static_cast<int16_t>(data[last] | data[last + 1] << 8), static_cast<int16_t>(frames - 1));
}

// A file of `bytes` bytes of 0x5A at `path`, as a former run's WAV file.
void write_former_file(const std::string& path, size_t bytes) {
    const std::vector<char> junk(bytes, 0x5A);
    std::ofstream(path, std::ios::binary).write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// The same in a new file and over a larger one from a former run.
TEST_F(HeadlessTest, AWavWriteErrorEndsTheFileWithAMatchingHeaderAndTheRunGoesOn) {
    for (const bool former : {false, true}) {
        const std::string wav = path(former ? "former.wav" : "full.wav");
        if (former) write_former_file(wav, 300000);
        opt.wav = wav.c_str();
        opt.seconds = 1;
        testing::internal::CaptureStderr();
        {
            FileSizeLimit limit(44 + 4 * 16384 + 1000);  // one chunk fits, the next does not
            run_game();                                  // expects the run's own end (exit 0)
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "wav: cannot write " + wav + ": File too large; the sound ends there, the run goes on\n");
        EXPECT_EQ(g_wav, nullptr);
        expect_whole_wav(read_file(wav), 16384);
        EXPECT_EQ(g_wav_frames, 44100u) << "the audio still ran to the end";
    }
}

// What `run` writes to stderr, read through a pipe: a file size limit holds
// for the file that gtest's capture writes, not for a pipe. (A few lines:
// more than the pipe holds would block.)
std::string stderr_through_a_pipe(const std::function<void()>& run) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fds[1], 2);
    close(fds[1]);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    return out;
}

// A WAV file needs its 44-byte header whole: under a file size limit below
// that, what the writer could put there is no WAV file and goes, with the
// line of a file that is left out; from 44 bytes on a whole WAV file of what
// was written (here no frame: the first chunk does not fit) stays, and the
// sound ends there. A new file, one over a former run's file, and one
// through a link to a former file: the link stays as the user made it, what
// it leads to is handled as the file itself.
TEST_F(HeadlessTest, AWavFileThatCannotHoldItsHeaderIsRemoved) {
    const struct {
        rlim_t limit;
        bool kept;
    } cases[] = {{0, false}, {1, false}, {kWavHeaderSize - 1, false}, {kWavHeaderSize, true}, {1000, true}};
    enum Place { Fresh, OverAFormerFile, ThroughALink };
    for (const auto& c : cases) {
        for (const Place place : {Fresh, OverAFormerFile, ThroughALink}) {
            SCOPED_TRACE("limit " + std::to_string(c.limit) + ", place " + std::to_string(place));
            const std::string wav = path("limited.wav"), target = path("target.wav");
            std::filesystem::remove(wav);
            std::filesystem::remove(target);
            if (place == OverAFormerFile) write_former_file(wav, 300000);
            if (place == ThroughALink) {
                write_former_file(target, 300000);
                ASSERT_EQ(symlink("target.wav", wav.c_str()), 0);
            }
            opt.wav = wav.c_str();
            opt.seconds = 1;
            const std::string err = stderr_through_a_pipe([&] {
                FileSizeLimit limit(c.limit);
                run_game();  // expects the run's own end (exit 0)
            });
            EXPECT_EQ(g_wav, nullptr);
            EXPECT_EQ(g_wav_frames, 44100u) << "the audio still ran to the end";
            const std::string written = place == ThroughALink ? target : wav;
            if (place == ThroughALink) {
                ASSERT_TRUE(std::filesystem::is_symlink(wav)) << "the link is kept";
                EXPECT_EQ(std::filesystem::read_symlink(wav), "target.wav");
            }
            if (c.kept) {
                EXPECT_EQ(err,
                          "wav: cannot write " + wav + ": File too large; the sound ends there, the run goes on\n");
                const std::vector<uint8_t> data = read_file(written);
                uint8_t header[kWavHeaderSize];
                wav_header(header, 44100, 0);
                EXPECT_EQ(data, std::vector<uint8_t>(header, header + kWavHeaderSize));
            } else {
                EXPECT_EQ(err, "wav: cannot write " + wav + ": File too large; no sound is written, the run goes on\n");
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(written)))
                    << read_file(written).size() << " bytes left";
            }
        }
    }
    std::filesystem::remove(path("limited.wav"));
    std::filesystem::remove(path("target.wav"));
}

// A WAV file over a longer one from a former run holds only the new sound,
// byte for byte what a new file holds, even when it is closed at once.
TEST_F(HeadlessTest, AWavFileOverAFormerOneHoldsOnlyTheNewSound) {
    int16_t block[2 * 1000];
    for (int i = 0; i < 2000; ++i) block[i] = static_cast<int16_t>(i);
    for (const int blocks : {0, 20}) {
        const std::string fresh = path("fresh.wav"), over = path("over.wav");
        std::filesystem::remove(fresh);
        write_former_file(over, 300000);
        for (const std::string& wav : {fresh, over}) {
            wav_open(wav.c_str());
            ASSERT_NE(g_wav, nullptr);
            for (int i = 0; i < blocks; ++i) wav_append(block, 1000);
            wav_close();
        }
        const std::vector<uint8_t> written = read_file(over);
        ASSERT_EQ(written.size(), 44u + 4u * 1000 * blocks) << blocks << " blocks";
        EXPECT_EQ(le32(written, 40), 4u * 1000 * blocks);
        EXPECT_EQ(written, read_file(fresh)) << blocks << " blocks";
    }
}

TEST_F(HeadlessTest, AWavFileStopsAtTheFormatsSizeLimitWithAMessage) {
    const std::string wav = path("long.wav");
    opt.wav = wav.c_str();
    opt.seconds = 1;
    g_wav_max_frames = 30000;  // stands for the 4 GiB of the format
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    g_wav_max_frames = kWavMaxFrames;
    EXPECT_EQ(err, "wav: " + wav + " reached the WAV format's 4 GiB limit; the sound ends there\n");
    expect_whole_wav(read_file(wav), 30000);
    // The real limit: the RIFF size of the largest file still fits 32 bits.
    uint8_t header[kWavHeaderSize];
    wav_header(header, 44100, kWavMaxFrames);
    const std::vector<uint8_t> h(header, header + kWavHeaderSize);
    EXPECT_EQ(le32(h, 4), 36u + 4u * static_cast<uint32_t>(kWavMaxFrames));
    EXPECT_GE(le32(h, 4), 0xFFFFFFFFu - 3);
}

TEST_F(HeadlessTest, TheRecordFolderIsMadeWithItsParentsOrReportedOnce) {
    const std::string nested = path("a/b/frames");
    opt.record = nested.c_str();
    opt.seconds = 0.1;
    testing::internal::CaptureStderr();
    run_game();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists(nested + "/frame_000000.ppm"));

    tmp.write("plain", "a file, not a folder");
    const std::string blocked = path("plain/frames");
    opt.record = blocked.c_str();
    opt.seconds = 0.5;
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "record: cannot make the folder " + blocked + ": Not a directory; no frames are recorded\n");
    EXPECT_EQ(g_record_idx, 0u);
}

TEST_F(HeadlessTest, AFrameThatCannotBeWrittenEndsTheRecordingWithOneMessage) {
    const std::string frames = path("frames");
    opt.record = frames.c_str();
    opt.seconds = 0.5;
    tmp.mkdir("frames");
    tmp.mkdir("frames/frame_000000.ppm");  // in the way of the first frame
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(frames + "/frame_000000.ppm: Is a directory\nrecord: no further frames are recorded\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("frame_000001"), std::string::npos) << err;
    EXPECT_EQ(g_record_idx, 1u);
}

// On a full disk the frame being written is removed, not left cut.
TEST_F(HeadlessTest, AFrameCutByAFullDiskIsRemoved) {
    const std::string frames = path("frames");
    opt.record = frames.c_str();
    opt.seconds = 0.5;
    tmp.mkdir("frames");
    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(1000);  // a frame is 320 x 200 x 3 bytes and its header
        run_game();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(frames + "/frame_000000.ppm: File too large\nrecord: no further frames are recorded\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(frames));
}

// A screenshot written through a symbolic link and cut by a full disk: the
// link stays as the user made it, and no part of the picture is left under
// any name, whether the link led to a former picture or to nothing yet.
TEST_F(HeadlessTest, AScreenshotThroughALinkCutByAFullDiskLeavesTheLinkAndNoPart) {
    const std::string link = path("shot.ppm");
    const std::string shots = "0.1:" + link;
    opt.shots = shots.c_str();
    opt.seconds = 0.2;
    for (const bool former : {false, true}) {
        SCOPED_TRACE(former ? "to a former picture" : "to nothing yet");
        std::filesystem::remove_all(path("pictures"));
        std::filesystem::remove(link);
        tmp.mkdir("pictures");
        if (former) tmp.write("pictures/shot.ppm", "P6\n1 1\n255\nabc");
        ASSERT_EQ(symlink("pictures/shot.ppm", link.c_str()), 0);
        testing::internal::CaptureStderr();
        {
            FileSizeLimit limit(1000);  // a picture is 320 x 200 x 3 bytes and its header
            run_game();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(link + ": File too large\n"), std::string::npos) << err;
        ASSERT_TRUE(std::filesystem::is_symlink(link)) << "the link is kept";
        EXPECT_EQ(std::filesystem::read_symlink(link), "pictures/shot.ppm");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            left.push_back(std::filesystem::relative(e.path(), dir).string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"pictures", "shot.ppm"})) << "nothing else is there";
    }
}

TEST_F(HeadlessTest, AScreenshotThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    const std::string shot = path("missing/x.ppm");
    const std::string shots = "0.1:" + shot;
    opt.shots = shots.c_str();
    opt.seconds = 0.2;
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(shot + ": No such file or directory\n"), std::string::npos) << err;
}

// The lines of text without write_ppm's own "write_ppm: ..." lines.
std::string without_ppm_notes(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("write_ppm: ", 0) != 0) out += line + "\n";
    }
    return out;
}

// A named FIFO in a place where a run writes a picture, which nobody reads
// (an open for writing would wait for a reader) or which the test holds
// open for reading (every write would wait once its buffer is full).
struct Fifo {
    std::string path;
    int reader = -1;
    Fifo(std::string at, bool read_end) : path(std::move(at)) {
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        if (read_end) reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_EQ(reader >= 0, read_end);
    }
    ~Fifo() {
        if (reader >= 0) close(reader);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    // Nothing went into it (there is no reader to tell, or it holds no byte).
    bool nothing_written() const {
        char byte;
        return reader < 0 || read(reader, &byte, 1) <= 0;
    }
};

// A screenshot named by a FIFO is refused at once with one message, nothing
// goes into the FIFO, and the run goes on to the next screenshot and to its
// end.
TEST_F(HeadlessTest, AScreenshotNamedByAFifoIsRefusedAndTheRunGoesOn) {
    const Fifo unread(path("fifo.ppm"), false), held(path("read.ppm"), true);
    const std::string good = path("good.ppm");
    const std::string shots = "0.1:" + unread.path + ",0.2:" + held.path + ",0.3:" + good;
    opt.shots = shots.c_str();
    opt.seconds = 0.4;
    testing::internal::CaptureStderr();
    {
        CallWatch watch(20);
        run_game();  // expects the run's own end (exit 0)
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(without_ppm_notes(err), unread.path + ": not a regular file\n" + held.path + ": not a regular file\n");
    EXPECT_TRUE(held.nothing_written());
    EXPECT_EQ(read_file(good).size(), 192015u);
}

// A FIFO named like a frame of the recording ends the recording as any
// frame that cannot be written does, with one message, at once; the frames
// before it stay and nothing goes into the FIFO.
TEST_F(HeadlessTest, AFifoNamedLikeARecordedFrameEndsTheRecordingAtOnce) {
    const struct {
        const char* fifo;  // the frame a FIFO takes the place of
        bool read;         // whether the test holds it open for reading
        uint64_t written;  // the frames before it
    } cases[] = {{"frame_000000.ppm", false, 0}, {"frame_000002.ppm", true, 2}};
    for (const auto& c : cases) {
        TempDir frames;
        const Fifo fifo(frames.at(c.fifo), c.read);
        opt.record = frames.path().c_str();
        opt.seconds = 0.3;
        testing::internal::CaptureStderr();
        {
            CallWatch watch(20);
            run_game();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(without_ppm_notes(err), fifo.path + ": not a regular file\nrecord: no further frames are recorded\n")
            << c.fifo;
        EXPECT_TRUE(fifo.nothing_written()) << c.fifo;
        EXPECT_EQ(g_record_idx, c.written + 1) << c.fifo;
        for (uint64_t i = 0; i < c.written; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06llu.ppm", static_cast<unsigned long long>(i));
            EXPECT_EQ(read_file(frames.at(name)).size(), 192015u) << c.fifo << ": " << name;
        }
    }
}

TEST_F(HeadlessTest, RecordingWritesAboutSixtyNumberedFramesASecond) {
    opt.record = dir.c_str();
    opt.seconds = 1;
    testing::internal::CaptureStderr();
    run_game();
    testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 59u);
    ASSERT_LE(names.size(), 61u);
    for (size_t i = 0; i < names.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "frame_%06zu.ppm", i);
        EXPECT_EQ(names[i], want);
    }
    EXPECT_EQ(std::filesystem::file_size(path("frame_000000.ppm")), 192015u);
    EXPECT_EQ(g_record_idx, names.size());
    EXPECT_LE(g_record_idx, g_st.frames) << "never more than one a frame";
}

TEST_F(HeadlessTest, RecordFpsSetsTheRate) {
    opt.record = dir.c_str();
    opt.record_fps = 10;
    opt.seconds = 1;
    testing::internal::CaptureStderr();
    run_game();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_record_idx, 10u);  // at 0.0143 s, then every 0.1 s
}

TEST_F(HeadlessTest, StatsCopyTheCounters) {
    opt.seconds = 0.5;
    opt.verbose = 1;
    testing::internal::CaptureStderr();
    run_game();
    const std::string err = testing::internal::GetCapturedStderr();
    HostStats s{};
    EXPECT_EQ(platform_stats(&s), &s);
    EXPECT_EQ(s.timer_irqs, 35u);  // 70 Hz from the count written at 0
    EXPECT_EQ(s.frames, 35u);      // frame periods of 14.27 ms in 0.5 s
    EXPECT_EQ(s.other_irqs, 0u);
    EXPECT_GT(s.polls, s.idle_polls);
    EXPECT_GT(s.idle_polls, 0u);
    EXPECT_EQ(err.find("host time"), std::string::npos) << "headless runs have no host time";
    EXPECT_NE(err.find("[poll t=0.50s] at=01060 ifl=1"), std::string::npos) << err;
}

}  // namespace
}  // namespace qxtest
