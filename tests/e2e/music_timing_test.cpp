// Timed music: songs written by an independent Standard MIDI File library
// (mido; tests/e2e/music/make_songs.py, which also lists what the MIDI
// device must receive and when) put into every slot of a device's music
// file and played by the intro, its first song.
//
// On the MPU-401 every byte that port 330h receives (QX_TRACE_PORTS, each
// line with the virtual time) is checked in order, and every event's time
// against the song's tempo map with the music timer's count rounding; a
// looping song keeps its length over five passes. The floor on the song
// tick (QX_SONG_TICK_FLOOR) leaves real songs as they are and holds a
// damaged one at its fastest tick. On the AdLib the pitch of each sustained
// note, measured from the WAV, is what its F-number gives; on the speaker
// the tone is 1193182 / divisor Hz.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/music_control/music_file.h"
#include "game/music_control/music_state.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// The song the intro starts first.
const char* const kIntro[] = {"prolog", "k", "P"};

struct Event {
    uint32_t tick = 0;
    double tempo_us = 0;   // by the file's tempo map
    double driver_us = 0;  // with the timer count's rounding
    double tick_us = 0;    // the song tick at that time
    std::vector<uint8_t> bytes;
};
struct Song {
    std::string smf;
    std::vector<Event> events;
    Event end;  // where the song ends (and a looping song starts again)
};

Song read_song(const std::string& name) {
    const std::string dir = QX_E2E_MUSIC_DIR;
    Song s;
    s.smf = slurp(dir + "/" + name + ".mid");
    std::ifstream in(dir + "/" + name + ".events");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        Event e;
        std::string first;
        ls >> first;
        const bool end = first == "end";
        if (end) ls >> e.tick;
        if (!end) e.tick = static_cast<uint32_t>(std::stoul(first));
        ls >> e.tempo_us >> e.driver_us >> e.tick_us;
        unsigned b = 0;
        while (ls >> std::hex >> b) e.bytes.push_back(static_cast<uint8_t>(b));
        (end ? s.end : s.events.emplace_back()) = e;
    }
    return s;
}

struct Device {
    const char* letter;  // --sound
    uint8_t device;      // the state record's device byte
};
constexpr Device kMpu{"M", 3};
constexpr Device kAdlib{"A", 2};
constexpr Device kSpeaker{"I", 1};

// A byte the MIDI port received and when.
struct Out {
    uint8_t byte;
    uint64_t us;
};

std::vector<Out> midi_out(const std::string& err) {
    std::vector<Out> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        unsigned value = 0;
        unsigned long long us = 0;
        if (std::sscanf(line.c_str(), "OUT 330 %2x @%llu", &value, &us) == 2) {
            out.push_back({static_cast<uint8_t>(value), us});
        }
    }
    return out;
}

// The driver's own bytes around a song: all notes off on the 16 channels
// (controller 7Bh) when the intro loads the song and again when it starts
// it, then every channel's controllers reset (79h); all notes off again at
// its end.
std::vector<uint8_t> channel_mode(uint8_t controller) {
    std::vector<uint8_t> b;
    for (uint8_t ch = 0; ch < 16; ++ch) b.insert(b.end(), {static_cast<uint8_t>(0xB0 + ch), controller, 0});
    return b;
}
std::vector<uint8_t> song_lead() {
    std::vector<uint8_t> b;
    for (const uint8_t c : {0x7B, 0x7B, 0x79}) {
        const std::vector<uint8_t> m = channel_mode(c);
        b.insert(b.end(), m.begin(), m.end());
    }
    return b;
}

class MusicTiming : public E2eTest {
protected:
    // The music file of the device with the song in every slot; the
    // intro's copy of the driver loops every slot when asked.
    void install(const Song& song, Device dev, bool loop) {
        std::string sizes, songs;
        for (int slot = 0; slot < kMusicSlots; ++slot) {
            sizes.push_back(static_cast<char>(song.smf.size() & 0xFF));
            sizes.push_back(static_cast<char>(song.smf.size() >> 8));
            songs += song.smf;
        }
        // Any key: the loader takes it from the first byte, an "M".
        const auto key = static_cast<char>(0x35 + dev.device);
        for (char& c : songs) c = static_cast<char>(c ^ key);
        std::ofstream(game.at(music_file_name(dev.device)), std::ios::binary) << sizes << songs;

        std::string state(24, '\0');
        state[0x00] = static_cast<char>(dev.device);
        state[0x03] = 1;
        state[0x09] = 3;
        state[0x0A] = 6;
        std::ofstream(game.at(synth::kStateFile), std::ios::binary) << state;

        if (!loop) return;
        for (synth::ProgramImage& img : synth::program_images()) {
            if (std::string(img.program) != "prolog") continue;
            img.tables.push_back(
                {synth::kInDataGroup, kMusicProlog.song_loop_table.off, std::string(kMusicSlots, '\1'), "songs loop"});
            const std::string bytes = synth::mz_bytes(img);
            std::ofstream(game.at("unpacked/PROLOG.EXE"), std::ios::binary) << bytes;
            std::ofstream(game.at(img.dos_name), std::ios::binary) << bytes;
        }
    }

    // The song played to its end on the device: the run's WAV.
    Wav play_wav(const Song& song, Device dev) {
        install(song, dev, false);
        const Outcome o = play(dev, song.end.driver_us / 1e6 + 0.2, true);
        EXPECT_CLEAN_RUN(o);
        return read_wav(wav_path());
    }

    // `floor`: the floor on the song tick's timer count (QX_SONG_TICK_FLOOR).
    Outcome play(Device dev, double seconds, bool wav, bool floor = true) {
        GameRun r;
        r.seconds = seconds;
        r.sound = dev.letter;
        r.wav = wav;
        r.voice = false;
        r.env = {"QX_TRACE_PORTS=1"};
        if (!floor) r.env.push_back("QX_SONG_TICK_FLOOR=0");
        r.run.assign(std::begin(kIntro), std::end(kIntro));
        return start(r);
    }
};

// How far the driver's song time may stray from the tempo map's, as a part
// of that time: its timer count is whole clocks, from the tempo in whole
// milliseconds at 1194 clocks a millisecond (0.07% more than the timer's
// 1193.18), truncated (one clock short of 310.9 at 240 beats a minute and
// 960 ticks a beat, 0.3%).
constexpr double kCountRounding = 0.003;

// Compares what the port received from `from` on with `passes` plays of the
// song (or as much of them as came); gives the time of each pass's first
// byte. `max_error` is the largest distance from the driver's time,
// `max_drift` the largest from the tempo map's as a part of that time.
std::vector<uint64_t> check_passes(const std::vector<Out>& got, size_t from, const Song& song, int passes,
                                   double* max_error, double* max_drift) {
    std::vector<uint64_t> starts;
    size_t at = from;
    for (int p = 0; p < passes && at < got.size(); ++p) {
        starts.push_back(got[at].us);
        for (const Event& e : song.events) {
            if (at >= got.size()) break;
            const double since = static_cast<double>(got[at].us) - static_cast<double>(starts.back());
            const double late = since - e.driver_us;
            *max_error = std::max(*max_error, std::fabs(late));
            EXPECT_LE(std::fabs(late), e.tick_us)
                << "pass " << p << ", tick " << e.tick << ": " << late << " us off the song time";
            // The song's own tempo, as the library reads it.
            const double drift = since - e.tempo_us;
            if (e.tempo_us > 0) *max_drift = std::max(*max_drift, std::fabs(drift) / e.tempo_us);
            EXPECT_LE(std::fabs(drift), e.tick_us + kCountRounding * e.tempo_us)
                << "pass " << p << ", tick " << e.tick << ": " << drift << " us off the tempo map's " << e.tempo_us
                << " us";
            for (const uint8_t b : e.bytes) {
                if (at >= got.size()) break;
                EXPECT_EQ(got[at].byte, b) << "pass " << p << ", tick " << e.tick << ", byte " << at;
                ++at;
            }
        }
    }
    return starts;
}

struct TimedCase {
    const char* song;
    double seconds;  // the run: the song and a little more
};

class MpuSongs : public MusicTiming, public ::testing::WithParamInterface<TimedCase> {};

// Format 0 and 1, tempo changes (one at a tick shared with notes), running
// status, SysEx, text meta events: every byte in order, every event within
// one song tick of its time, and of the tempo map's but for the count's
// rounding.
TEST_P(MpuSongs, EveryByteInOrderAndOnTime) {
    const Song song = read_song(GetParam().song);
    ASSERT_FALSE(song.smf.empty());
    ASSERT_GT(song.events.size(), 10u);
    install(song, kMpu, false);
    const Outcome o = play(kMpu, GetParam().seconds, false);
    EXPECT_CLEAN_RUN(o);

    const std::vector<Out> got = midi_out(o.err);
    std::vector<uint8_t> want = song_lead();
    const size_t lead = want.size();
    for (const Event& e : song.events) want.insert(want.end(), e.bytes.begin(), e.bytes.end());
    const std::vector<uint8_t> off = channel_mode(0x7B);
    want.insert(want.end(), off.begin(), off.end());
    std::vector<uint8_t> bytes;
    for (const Out& b : got) bytes.push_back(b.byte);
    EXPECT_EQ(bytes, want);
    ASSERT_GT(got.size(), lead);

    double max_error = 0, max_drift = 0;
    const std::vector<uint64_t> starts = check_passes(got, lead, song, 1, &max_error, &max_drift);
    ASSERT_EQ(starts.size(), 1u);
    // The song's end: all notes off on time.
    const size_t end = want.size() - off.size();
    if (end < got.size()) {
        const double late = static_cast<double>(got[end].us - starts[0]) - song.end.driver_us;
        EXPECT_LE(std::fabs(late), song.end.tick_us) << "the song ends " << late << " us off its time";
    }
    std::printf("[ figures  ] %s: %zu events, largest time error %.1f us, largest drift from the tempo map %.3f%%\n",
                GetParam().song, song.events.size(), max_error, 100 * max_drift);
}

// Divisions 480 and 960, as sequencers commonly write, at 120 and 240 beats
// a minute: song ticks of 1 ms down to a quarter of one.
INSTANTIATE_TEST_SUITE_P(Songs, MpuSongs,
                         ::testing::Values(TimedCase{"format1", 6.3}, TimedCase{"format0", 3.2},
                                           TimedCase{"div480", 6.3}, TimedCase{"div960", 6.3}),
                         [](const auto& info) { return std::string(info.param.song); });

// A looping song: every pass is the whole song again, each starting one
// song length after the one before, that length the same over five passes.
TEST_F(MusicTiming, ALoopingSongKeepsItsLengthOverFivePasses) {
    const Song song = read_song("loop");
    install(song, kMpu, true);
    const double seconds = 5.5 * song.end.driver_us / 1e6 + 0.1;
    const Outcome o = play(kMpu, seconds, false);
    EXPECT_CLEAN_RUN(o);

    const std::vector<Out> got = midi_out(o.err);
    const std::vector<uint8_t> lead_bytes = song_lead();
    const size_t lead = lead_bytes.size();
    ASSERT_GT(got.size(), lead);
    for (size_t i = 0; i < lead; ++i) EXPECT_EQ(got[i].byte, lead_bytes[i]) << i;
    double max_error = 0, max_drift = 0;
    const std::vector<uint64_t> starts = check_passes(got, lead, song, 6, &max_error, &max_drift);
    ASSERT_EQ(starts.size(), 6u) << "five whole passes and the start of a sixth";
    std::vector<double> lengths;
    for (size_t p = 1; p < starts.size(); ++p) lengths.push_back(static_cast<double>(starts[p] - starts[p - 1]));
    const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
    EXPECT_LE(*longest - *shortest, 10.0) << "the loop's length changes from pass to pass";
    for (const double l : lengths) EXPECT_NEAR(l, song.end.driver_us, song.end.tick_us);
    std::printf("[ figures  ] loop: passes of %.0f to %.0f us (song %.1f us), largest time error %.1f us\n", *shortest,
                *longest, song.end.driver_us, max_error);
}

// --- the floor on the song tick ----------------------------------------------------

// The port trace's lines for port 330h: every byte and its time.
std::vector<std::string> midi_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OUT 330 ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The floor changes nothing that a real song asks: the fastest songs here
// (960 ticks a beat at 240 beats a minute, a count of 310) play the same
// bytes at the same times with it on and off, on the MPU-401 and, through
// the AdLib back-end's own tempo events, into the same WAV.
TEST_F(MusicTiming, TheSongTickFloorChangesNoRealSong) {
    for (const char* name : {"div960", "div480", "format1"}) {
        SCOPED_TRACE(name);
        const Song song = read_song(name);
        install(song, kMpu, false);
        const double seconds = song.end.driver_us / 1e6 + 0.2;
        const Outcome on = play(kMpu, seconds, false, true);
        EXPECT_CLEAN_RUN(on);
        const Outcome off = play(kMpu, seconds, false, false);
        EXPECT_CLEAN_RUN(off);
        const std::vector<std::string> with = midi_lines(on.err), without = midi_lines(off.err);
        EXPECT_GT(with.size(), song_lead().size() + song.events.size());
        EXPECT_TRUE(with == without) << with.size() << " bytes with the floor, " << without.size() << " without";
    }
    const Song song = read_song("div960");
    install(song, kAdlib, false);
    const double seconds = song.end.driver_us / 1e6 + 0.2;
    EXPECT_CLEAN_RUN(play(kAdlib, seconds, true, true));
    const std::string with = slurp(wav_path());
    EXPECT_CLEAN_RUN(play(kAdlib, seconds, true, false));
    const std::string without = slurp(wav_path());
    EXPECT_GT(with.size(), 44u * 1000);
    EXPECT_TRUE(with == without) << "the AdLib WAVs differ";
}

// The song tick the floor keeps: a count of 100 clocks, 83.81 us.
constexpr double kFloorTickUs = 100 / 1193181.667 * 1e6;

// A damaged song asks for a count of 24 (about 50,000 song ticks a second).
// Without the floor it plays so, every event within one such tick of its
// time; with it every song tick lasts 100 clocks instead, the same bytes
// each at its tick's time at that rate.
TEST_F(MusicTiming, TheSongTickFloorHoldsADamagedSongAtTheFastestTick) {
    const Song song = read_song("fast");
    ASSERT_GE(song.events.size(), 20u);
    ASSERT_LT(song.events[0].tick_us, kFloorTickUs) << "the song asks for ticks shorter than the floor's";
    install(song, kMpu, false);
    const double seconds = song.end.tick * kFloorTickUs / 1e6 + 0.2;
    std::vector<uint8_t> want = song_lead();
    const size_t lead = want.size();
    for (const Event& e : song.events) want.insert(want.end(), e.bytes.begin(), e.bytes.end());
    const std::vector<uint8_t> off_bytes = channel_mode(0x7B);
    want.insert(want.end(), off_bytes.begin(), off_bytes.end());
    const size_t end = want.size() - off_bytes.size();

    for (const bool floor : {false, true}) {
        SCOPED_TRACE(floor ? "with the floor" : "without the floor");
        const Outcome o = play(kMpu, seconds, false, floor);
        EXPECT_CLEAN_RUN(o);
        const std::vector<Out> got = midi_out(o.err);
        std::vector<uint8_t> bytes;
        for (const Out& b : got) bytes.push_back(b.byte);
        EXPECT_EQ(bytes, want);
        ASSERT_GT(got.size(), end);
        const uint64_t start = got[lead].us;
        double max_error = 0;
        size_t at = lead;
        for (const Event& e : song.events) {
            const double when = floor ? e.tick * kFloorTickUs : e.driver_us;
            const double tick = floor ? kFloorTickUs : e.tick_us;
            const double late = static_cast<double>(got[at].us - start) - when;
            max_error = std::max(max_error, std::fabs(late));
            EXPECT_LE(std::fabs(late), tick) << "tick " << e.tick << ": " << late << " us off " << when << " us";
            at += e.bytes.size();
        }
        const double song_us = static_cast<double>(got[end].us - start);
        EXPECT_NEAR(song_us, floor ? song.end.tick * kFloorTickUs : song.end.driver_us,
                    floor ? kFloorTickUs : song.end.tick_us);
        std::printf("[ figures  ] fast song %s the floor: %.0f us long, largest time error %.1f us\n",
                    floor ? "with" : "without", song_us, max_error);
    }
}

// --- pitch ---------------------------------------------------------------------------

// Frequency of the left channel between two times (seconds) by its rising
// zero crossings, each placed between its two samples.
double measured_hz(const Wav& w, double from, double to) {
    const auto first = static_cast<size_t>(from * w.rate);
    const auto last = static_cast<size_t>(to * w.rate);
    double t0 = -1, t1 = -1;
    int crossings = 0;
    for (size_t i = first + 1; i <= last && i * w.channels < w.samples.size(); ++i) {
        const double a = w.samples[(i - 1) * w.channels], b = w.samples[i * w.channels];
        if (a < 0 && b >= 0) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (t0 < 0) t0 = t;
            t1 = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * w.rate / (t1 - t0) : 0;
}

double cents(double f, double ref) { return 1200 * std::log2(f / ref); }

// The sustained notes of the tones song: MIDI note and the tick of its start.
struct Tone {
    int note;
    uint32_t tick;
};
constexpr Tone kTones[] = {{60, 0}, {69, 96}, {79, 192}};

// When a note of the tones song starts, in seconds of the run.
double tone_start(const Song& song, uint32_t tick) {
    for (const Event& e : song.events) {
        if (e.tick == tick && !e.bytes.empty() && (e.bytes[0] & 0xF0) == 0x90) return e.driver_us / 1e6;
    }
    return -1;
}

// The F-number and block of a note as the synthetic driver tables give
// them: the voice is keyed at note - 12, whose block and row the tables
// list; column 0 of the row (no bend) holds the F-number.
double fnumber_hz(int note) {
    const std::string t = synth::adlib_frequency_tables();
    const int index = note - 12;
    const int block = static_cast<uint8_t>(t[12 * 16 * 2 + index]);
    const int row = static_cast<uint8_t>(t[12 * 16 * 2 + 96 + index]);
    const int at = 2 * row * 16;
    const int fnum = (static_cast<uint8_t>(t[at]) | static_cast<uint8_t>(t[at + 1]) << 8) & 0x3FF;
    return fnum * 49716.0 / std::pow(2.0, 20 - block);
}

TEST_F(MusicTiming, AdlibNotesSoundAtTheirFNumbersPitch) {
    const Song song = read_song("tones");
    const Wav w = play_wav(song, kAdlib);
    ASSERT_TRUE(w.ok());
    for (const Tone& t : kTones) {
        const double at = tone_start(song, t.tick);
        ASSERT_GE(at, 0) << t.note;
        const double want = fnumber_hz(t.note);
        const double got = measured_hz(w, at + 0.1, at + 0.5);
        EXPECT_NEAR(cents(got, want), 0, 2) << "note " << t.note << ": " << got << " Hz for " << want << " Hz";
        std::printf("[ figures  ] AdLib note %d: %.3f Hz measured, F-number %.3f Hz, %.3f cents\n", t.note, got, want,
                    cents(got, want));
    }
}

// The speaker back-end's divisor of a note: its octave's frequency from
// the C4-B4 table of the synthetic driver, 1193180 / that.
uint16_t speaker_divisor(int note) {
    const std::string t = synth::speaker_note_table();
    const int i = 2 * (note % 12);
    int hz = static_cast<uint8_t>(t[i]) | static_cast<uint8_t>(t[i + 1]) << 8;
    const int octave = note / 12 - 1;
    hz = octave < 4 ? hz >> (4 - octave) : hz << (octave - 4);
    return static_cast<uint16_t>(1193180 / hz);
}

TEST_F(MusicTiming, SpeakerTonesAreThePitClockOverTheirDivisor) {
    const Song song = read_song("tones");
    const Wav w = play_wav(song, kSpeaker);
    ASSERT_TRUE(w.ok());
    for (const Tone& t : kTones) {
        const double at = tone_start(song, t.tick);
        const double want = 1193182.0 / speaker_divisor(t.note);
        const double got = measured_hz(w, at + 0.05, at + 0.55);
        // A square wave's crossings fall on whole samples: two samples' worth
        // over the half second (whole hertz would be 0.13 Hz off at A4).
        EXPECT_NEAR(got, want, want * 2 / (0.5 * w.rate))
            << "note " << t.note << ", divisor " << speaker_divisor(t.note);
        std::printf("[ figures  ] speaker note %d: %.3f Hz measured, 1193182 / %u = %.3f Hz\n", t.note, got,
                    speaker_divisor(t.note), want);
    }
}

}  // namespace
}  // namespace qxe2e
