// The MIDI parser against a recording synthesizer layer, and one run through
// real FluidSynth with the Debian SoundFont.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "core/joined.h"
#include "host/audio.h"
#include "host/midi.h"
#include "host/soundfont.h"
#include "tests/host_audio/audio_test_util.h"
#include "tests/support/leak_check.h"
#include "tests/support/soundfont_file.h"

namespace {

std::vector<std::string> g_log;

void log(const std::string& s) { g_log.push_back(s); }
std::string str(int v) { return std::to_string(v); }

const MidiSynthOps kRecorder = {
    [](int c, int k) { log("off " + str(c) + " " + str(k)); },
    [](int c, int k, int v) { log("on " + str(c) + " " + str(k) + " " + str(v)); },
    [](int c, int k, int v) { log("kp " + str(c) + " " + str(k) + " " + str(v)); },
    [](int c, int n, int v) { log("cc " + str(c) + " " + str(n) + " " + str(v)); },
    [](int c, int p) { log("pc " + str(c) + " " + str(p)); },
    [](int c, int v) { log("cp " + str(c) + " " + str(v)); },
    [](int c, int v) { log("pb " + str(c) + " " + str(v)); },
    [](const uint8_t* d, int n) {
        log(n > 0 ? joined({"sysex ", str(n), " ", str(d[0]), "..", str(d[n - 1])}) : joined({"sysex ", str(n)}));
    },
};

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> messages;
    int mt32 = 0;
};

std::vector<uint8_t> sysex_of(int n) {
    std::vector<uint8_t> b{0xF0};
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i % 128));
    b.push_back(0xF7);
    return b;
}

TEST(MidiParser, Messages) {
    const Case cases[] = {
        {"note on and off", {0x93, 60, 100, 0x83, 60, 5}, {"on 3 60 100", "off 3 60"}},
        {"velocity 0 passes unchanged", {0x90, 60, 0}, {"on 0 60 0"}},
        {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {"on 0 60 64", "on 0 62 64"}},
        {"real-time inside a message", {0x90, 0x3C, 0xF8, 0xFE, 0x40}, {"on 0 60 64"}},
        {"key pressure", {0xA1, 10, 20}, {"kp 1 10 20"}},
        {"controller", {0xBF, 7, 90}, {"cc 15 7 90"}},
        {"program change, running", {0xC2, 5, 6}, {"pc 2 5", "pc 2 6"}},
        {"channel pressure", {0xD4, 77}, {"cp 4 77"}},
        {"pitch bend", {0xE0, 0x00, 0x40, 0xE1, 0x7F, 0x7F}, {"pb 0 8192", "pb 1 16383"}},
        {"data without status", {0x3C, 0x40, 0x05}, {}},
        {"system common cancels running status", {0x90, 60, 64, 0xF2, 60, 64}, {"on 0 60 64"}},
        {"stray F7 cancels running status", {0x90, 60, 64, 0xF7, 61, 64}, {"on 0 60 64"}},
        {"new status drops a half message", {0x90, 60, 0x80, 61, 0}, {"off 0 61"}},
        {"sysex", {0xF0, 0x41, 0x10, 0x42, 0xF7}, {"sysex 3 65..66"}},
        {"sysex clears running status", {0x90, 60, 64, 0xF0, 1, 0xF7, 61, 64}, {"on 0 60 64", "sysex 1 1..1"}},
        {"sysex cut by a status is never sent", {0xF0, 1, 2, 0x90, 0x3C, 0x40}, {"on 0 60 64"}},
        {"real-time inside a sysex", {0xF0, 1, 0xF8, 2, 0xF7}, {"sysex 2 1..2"}},
        {"empty sysex", {0xF0, 0xF7}, {"sysex 0"}},
        // Song meta events reach the port raw as FFh, type, data.
        {"system reset clears running status", {0x90, 60, 64, 0xFF, 0x03, 0x05, 0x41}, {"on 0 60 64"}},
        {"system reset ends a sysex unsent", {0xF0, 1, 2, 0xFF, 3, 0xF7, 0x90, 1, 2}, {"on 0 1 2"}},
        {"mt32 program mapped", {0xC0, 1, 0xC0, 3, 0xC5, 127}, {"pc 0 1", "pc 0 4", "pc 5 9"}, 1},
        {"mt32 percussion channel not mapped", {0xC9, 0, 0xC9, 3}, {"pc 9 0", "pc 9 3"}, 1},
        {"no mapping without the flag", {0xC0, 3, 0xC0, 56}, {"pc 0 3", "pc 0 56"}},
        {"mt32 table ends", {0xC0, 0, 0xC0, 64, 0xC0, 126}, {"pc 0 0", "pc 0 32", "pc 0 114"}, 1},
    };
    for (const auto& c : cases) {
        g_log.clear();
        g_mt32 = c.mt32;
        MidiParser p;
        for (uint8_t b : c.bytes) midi_parse(&p, kRecorder, b);
        EXPECT_EQ(g_log, c.messages) << c.what;
    }
    g_mt32 = 0;
}

TEST(MidiParser, LongSysexKeepsItsFirst256Bytes) {
    g_log.clear();
    MidiParser p;
    for (uint8_t b : sysex_of(300)) midi_parse(&p, kRecorder, b);
    // bytes 0..255 of the pattern i % 128: the last one kept is 255 % 128.
    EXPECT_EQ(g_log, std::vector<std::string>{"sysex 256 0..127"});
}

TEST(MidiParser, StateCarriesAcrossCalls) {
    g_log.clear();
    MidiParser p;
    midi_parse(&p, kRecorder, 0x95);
    midi_parse(&p, kRecorder, 40);
    EXPECT_TRUE(g_log.empty());
    midi_parse(&p, kRecorder, 50);
    midi_parse(&p, kRecorder, 41);
    midi_parse(&p, kRecorder, 51);
    EXPECT_EQ(g_log, (std::vector<std::string>{"on 5 40 50", "on 5 41 51"}));
}

// --- real FluidSynth --------------------------------------------------------------

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class Fluid : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kSoundFont, R_OK) != 0) GTEST_SKIP() << kSoundFont << " missing (timgm6mb-soundfont)";
        qxaudio::fresh_mixer();
    }
    void TearDown() override { audio_shutdown(); }
    static void send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) audio_midi_write(b);
    }
};

TEST_F(Fluid, CreationRulesAndFailures) {
    EXPECT_EQ(audio_midi_init(nullptr, 1), -1);
    EXPECT_EQ(g_mt32, 1);
    qxaudio::TempDir dir;
    qxaudio::write_file(dir.at("bad.sf2"), {'n', 'o', 't', ' ', 's', 'f', '2'});
    EXPECT_EQ(audio_midi_init(dir.at("bad.sf2").c_str(), 0), -1);
    EXPECT_EQ(audio_midi_init(dir.at("missing.sf2").c_str(), 0), -1);
    EXPECT_EQ(g_fs, nullptr);
    EXPECT_EQ(g_fs_settings, nullptr);

    ASSERT_EQ(audio_midi_init(kSoundFont, 0), 0);
    fluid_synth_t* first = g_fs;
    EXPECT_NE(first, nullptr);
    // A second SoundFont is never loaded, but the MT-32 flag follows the call.
    EXPECT_EQ(audio_midi_init(dir.at("bad.sf2").c_str(), 1), 0);
    EXPECT_EQ(g_fs, first);
    EXPECT_EQ(g_mt32, 1);
    EXPECT_EQ(audio_midi_init(nullptr, 0), 0);
    EXPECT_EQ(g_mt32, 0);
    audio_shutdown();
    EXPECT_EQ(g_fs, nullptr);
    EXPECT_EQ(g_fs_settings, nullptr);
}

// The check of a SoundFont's chunks refuses what FluidSynth refuses before
// it reads the samples, each with what is damaged, and lets through what it
// loads: the launcher's line and the run go by the same files. A list that
// runs past the end of the file is refused though FluidSynth reads on.
TEST(SoundFontCheck, RefusesTheStructureFluidSynthRefuses) {
    using namespace qxtest;
    const std::string info = minimal_soundfont_info(), sdta = minimal_soundfont_sdta();
    const std::vector<std::string> pdta = minimal_soundfont_pdta();
    auto sfbk = [&](const std::vector<std::string>& lists) { return riff_list("sfbk", lists, "RIFF"); };
    auto without = [&](size_t i) {
        std::vector<std::string> chunks = pdta;
        chunks.erase(chunks.begin() + static_cast<long>(i));
        return chunks;
    };
    auto replaced = [&](size_t i, const std::string& chunk) {
        std::vector<std::string> chunks = pdta;
        chunks[i] = chunk;
        return chunks;
    };
    // The size field at off made `more` bytes larger than it is.
    auto grown = [](std::string file, size_t off, uint8_t more) {
        file[off] = static_cast<char>(static_cast<uint8_t>(file[off]) + more);
        return file;
    };
    const std::string minimal = minimal_soundfont();
    const size_t pdta_at = 12 + info.size() + sdta.size();
    const std::string damaged = "its chunks are damaged (";
    const struct {
        const char* name;
        std::string file;
        std::string problem;
        bool fluidsynth_reads = false;  // refused here though FluidSynth would read it
    } kCases[] = {
        {"minimal", minimal, ""},
        {"padded within its RIFF chunk", grown(minimal + std::string(4, '\0'), 4, 4), ""},
        {"a chunk after the pdta list's own",
         sfbk({info, sdta,
               riff_list("pdta",
                         [&] {
                             std::vector<std::string> chunks = pdta;
                             chunks.push_back(riff_chunk("note", "ab"));
                             return chunks;
                         }())}),
         ""},
        {"header only", soundfont_file(4000, 4000), damaged + "no INFO list)"},
        {"bytes after it", minimal + std::string(2, '\0'), damaged + "2 bytes past the end of its RIFF chunk)"},
        {"no pdta list", sfbk({info, sdta}), damaged + "no pdta list)"},
        {"lists out of order", sfbk({info, riff_list("pdta", pdta), sdta}), damaged + "no sdta list)"},
        {"pdta list past the end", grown(minimal, pdta_at + 4, 2),
         damaged + "the pdta list runs past the end of the file)", true},
        {"smpl past the sdta list", grown(minimal, 12 + info.size() + 16, 2),
         damaged + "the smpl chunk runs past the sdta list)"},
        {"no smpl chunk", sfbk({info, riff_list("sdta", {riff_chunk("sm24", "ab")}), riff_list("pdta", pdta)}),
         damaged + "no smpl chunk in the sdta list)"},
        {"no pmod chunk", sfbk({info, sdta, riff_list("pdta", without(2))}),
         damaged + "no pmod chunk in the pdta list)"},
        {"a pbag of part of a record",
         sfbk({info, sdta, riff_list("pdta", replaced(1, riff_chunk("pbag", std::string(5, '\0'))))}),
         damaged + "the pbag chunk is not a whole number of 4-byte records)"},
        {"shdr past the pdta list", grown(minimal, minimal.size() - 2 * 46 - 4, 46),
         damaged + "the shdr chunk runs past the pdta list)"},
    };
    qxaudio::TempDir dir;
    for (const auto& c : kCases) {
        const std::string path = dir.at("test.sf2");
        qxaudio::write_file(path, std::vector<uint8_t>(c.file.begin(), c.file.end()));
        EXPECT_EQ(soundfont_problem(path), c.problem) << c.name;
        qxaudio::fresh_mixer();
        std::string why;
        EXPECT_EQ(audio_midi_init(path.c_str(), 0, &why), c.problem.empty() || c.fluidsynth_reads ? 0 : -1)
            << c.name << ": " << why;
        audio_shutdown();
    }
}

// What FluidSynth refuses in a SoundFont whose chunks are whole: INFO
// sub-chunks of a bad size, a version 1 file, preset or instrument indices
// that go back, modulators, zones or headers that do not add up. The judge
// of the search (the launcher's line) and the run's full load agree on each,
// and the judge names FluidSynth's reason.
TEST(SoundFontCheck, FluidSynthsRefusalsAreTheSearchsToo) {
    qxaudio::TempDir dir;
    for (const auto& c : qxtest::fluidsynth_refused_soundfonts()) {
        const std::string path = dir.at("test.sf2");
        qxaudio::write_file(path, std::vector<uint8_t>(c.file.begin(), c.file.end()));
        EXPECT_EQ(soundfont_problem(path), "") << c.name << ": its chunks are whole";
        EXPECT_EQ(soundfont_refusal(path), c.refusal) << c.name;
        qxaudio::fresh_mixer();
        std::string why;
        EXPECT_EQ(audio_midi_init(path.c_str(), 0, &why), -1) << c.name;
        EXPECT_EQ(why, c.refusal) << c.name;
        audio_shutdown();
    }
}

// A SoundFont without sample data passes FluidSynth's look at its presets
// but not the run's load, which reads the samples: the chunk check refuses
// it, so that the launcher does not name it.
TEST(SoundFontCheck, ASoundFontWithoutSamplesIsRefusedByTheSearchAsByTheLoad) {
    using namespace qxtest;
    const struct {
        const char* name;
        std::string sdta;
        const char* refusal;
    } kCases[] = {
        {"an empty smpl chunk", riff_list("sdta", {riff_chunk("smpl", "")}),
         "its chunks are damaged (no samples in the smpl chunk)"},
        {"an empty sdta list", riff_list("sdta", {}), "its chunks are damaged (no samples in the sdta list)"},
    };
    qxaudio::TempDir dir;
    for (const auto& c : kCases) {
        const std::string file =
            riff_list("sfbk", {minimal_soundfont_info(), c.sdta, riff_list("pdta", minimal_soundfont_pdta())}, "RIFF");
        const std::string path = dir.at("test.sf2");
        qxaudio::write_file(path, std::vector<uint8_t>(file.begin(), file.end()));
        EXPECT_EQ(soundfont_refusal(path), c.refusal) << c.name;
        qxaudio::fresh_mixer();
        std::string why;
        EXPECT_EQ(audio_midi_init(path.c_str(), 0, &why), -1) << c.name << ": the run's load refuses it too";
        audio_shutdown();
    }
}

// Bytes this process has read through read(2) so far.
uint64_t bytes_read() {
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f) return 0;
    char key[64];
    unsigned long long value = 0, rchar = 0;
    while (std::fscanf(f, "%63s %llu", key, &value) == 2) {
        if (std::strcmp(key, "rchar:") == 0) rchar = value;
    }
    std::fclose(f);
    return rchar;
}

// The judge reads a SoundFont's structure and presets, never its samples: a
// 4 MB sample chunk costs it nothing, where the run's load reads it all.
// The same holds for the Debian General MIDI SoundFont of 6 MB.
TEST(SoundFontCheck, TheJudgeLeavesTheSamplesUnread) {
    using namespace qxtest;
    std::string smpl;
    for (int i = 0; i < 8; ++i) put_le(&smpl, i < 4 ? 0x2000 : 0xE000, 2);
    smpl.resize(4 << 20, '\0');
    const std::string big = riff_list("sfbk",
                                      {minimal_soundfont_info(), riff_list("sdta", {riff_chunk("smpl", smpl)}),
                                       riff_list("pdta", minimal_soundfont_pdta())},
                                      "RIFF");
    qxaudio::TempDir dir;
    const std::string path = dir.at("big.sf2");
    qxaudio::write_file(path, std::vector<uint8_t>(big.begin(), big.end()));
    uint64_t before = bytes_read();
    ASSERT_EQ(soundfont_refusal(path), "");
    EXPECT_LT(bytes_read() - before, 64u << 10);
    qxaudio::fresh_mixer();
    before = bytes_read();
    ASSERT_EQ(audio_midi_init(path.c_str(), 0), 0);
    EXPECT_GT(bytes_read() - before, 4u << 20) << "the measure sees the samples read";
    audio_shutdown();
    if (access(kSoundFont, R_OK) != 0) GTEST_SKIP() << kSoundFont << " missing (timgm6mb-soundfont)";
    before = bytes_read();
    EXPECT_EQ(soundfont_refusal(kSoundFont), "");
    // Its presets are 205324 bytes, its samples 5764348.
    EXPECT_LT(bytes_read() - before, 1u << 20);
}

// Each byte of the minimal SoundFont's INFO and pdta lists one up, but for
// the tails of names and the unused fields of presets (each file that loads
// costs a full load): of the files whose chunks are whole, the judge refuses
// exactly those that the run's load refuses, with the same reason.
TEST(SoundFontCheck, TheJudgeAndTheLoadAgreeOnEveryMutation) {
    const std::string minimal = qxtest::minimal_soundfont();
    const size_t info_to = 12 + qxtest::minimal_soundfont_info().size();
    const size_t pdta_from = info_to + qxtest::minimal_soundfont_sdta().size();
    // The bytes left alone: [from, to) ranges.
    std::vector<std::pair<size_t, size_t>> left = {{info_to, pdta_from}};
    // The texts of isng (8 bytes) and INAM (6) after ifil's 4 bytes.
    left.push_back({12 + 12 + 12 + 8 + 1, 12 + 12 + 12 + 8 + 8});
    left.push_back({12 + 12 + 12 + 16 + 8 + 1, 12 + 12 + 12 + 16 + 8 + 6});
    size_t chunk_at = pdta_from + 12;
    for (const std::string& chunk : qxtest::minimal_soundfont_pdta()) {
        const std::string id = chunk.substr(0, 4);
        const size_t record = id == "phdr" ? 38 : id == "inst" ? 22 : id == "shdr" ? 46 : 0;
        for (size_t r = 0; record && r + record <= chunk.size() - 8; r += record) {
            const size_t at = chunk_at + 8 + r;
            left.push_back({at + 1, at + 20});
            if (id == "phdr") left.push_back({at + 26, at + 38});
        }
        chunk_at += chunk.size();
    }
    auto is_left = [&](size_t at) {
        for (const auto& [from, to] : left) {
            if (at >= from && at < to) return true;
        }
        return false;
    };
    qxaudio::TempDir dir;
    const std::string path = dir.at("mutated.sf2");
    int whole = 0, refused = 0;
    for (size_t at = 12; at < minimal.size(); ++at) {
        if (is_left(at)) continue;
        std::string file = minimal;
        file[at] = static_cast<char>(static_cast<uint8_t>(file[at]) + 1);
        qxaudio::write_file(path, std::vector<uint8_t>(file.begin(), file.end()));
        if (!soundfont_problem(path).empty()) continue;
        ++whole;
        std::string judged, why;
        int loaded = -1;
        {
            // FluidSynth loses a few blocks of its own on some of these
            // files, which it refuses part way through their preset data.
            const qxtest::LeaksUnchecked fluidsynths_losses;
            judged = soundfont_refusal(path);
            qxaudio::fresh_mixer();
            loaded = audio_midi_init(path.c_str(), 0, &why);
            audio_shutdown();
        }
        EXPECT_EQ(judged, loaded == 0 ? "" : why) << "byte " << at;
        if (!judged.empty()) ++refused;
    }
    // Mutations of names and unused fields load; of sizes and indices not.
    EXPECT_GT(whole, 100);
    EXPECT_GT(refused, 40);
}

// A damaged song can make the synthesizer repeat a warning millions of
// times: each text is printed once.
TEST_F(Fluid, ARepeatedWarningIsPrintedOnce) {
    midi_log_reset();
    ASSERT_EQ(audio_midi_init(kSoundFont, 0), 0);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        fluid_log(FLUID_WARN, "Ringbuffer full, try increasing synth.polyphony!");
        fluid_log(FLUID_ERR, "Unknown error");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "fluidsynth: warning: Ringbuffer full, try increasing synth.polyphony!\n"
              "fluidsynth: error: Unknown error\n");
}

TEST(MidiLog, TextsAreKeptUpToTheLimitThenOneLineSaysSo) {
    midi_log_reset();
    EXPECT_EQ(midi_log_first("a"), MidiLogSeen::First);
    EXPECT_EQ(midi_log_first("a"), MidiLogSeen::Again);
    for (int i = 1; i < kMidiLoggedTexts; ++i) {
        EXPECT_EQ(midi_log_first(std::to_string(i).c_str()), MidiLogSeen::First) << i;
    }
    EXPECT_EQ(midi_log_first("one too many"), MidiLogSeen::Full);
    EXPECT_EQ(midi_log_first("and another"), MidiLogSeen::Again);
    EXPECT_EQ(midi_log_first("a"), MidiLogSeen::Again);
    midi_log_reset();
    EXPECT_EQ(midi_log_first("a"), MidiLogSeen::First);
}

TEST_F(Fluid, WithoutSynthesizerBytesAreIgnored) {
    send({0x90, 60, 100});
    EXPECT_EQ(qxaudio::peak(qxaudio::render(4096), 0, 4096), 0);
    ASSERT_EQ(audio_midi_init(kSoundFont, 0), 0);
    send({0x40, 0x40});  // would complete a note under a kept running status
    EXPECT_LT(qxaudio::peak(qxaudio::render(4096), 0, 4096), 8) << "only the synthesizer's dither";
}

TEST_F(Fluid, NoteSoundsAndAllNotesOffDecays) {
    ASSERT_EQ(audio_midi_init(kSoundFont, 0), 0);
    send({0xC0, 0, 0x90, 60, 120});
    const auto on = qxaudio::render(8192);
    const int sounding = qxaudio::peak(on, 0, 8192);
    EXPECT_GT(sounding, 1000);
    send({0xB0, 123, 0});  // all notes off
    const auto off = qxaudio::render(44100 * 2);
    EXPECT_LT(qxaudio::peak(off, 44100 * 2 - 4096, 44100 * 2), sounding / 50);
}

TEST_F(Fluid, GsResetSysexIsAccepted) {
    ASSERT_EQ(audio_midi_init(kSoundFont, 0), 0);
    send({0xC0, 40});
    audio_render(nullptr, 0);
    int sfont = 0, bank = 0, preset = -1;
    ASSERT_EQ(fluid_synth_get_program(g_fs, 0, &sfont, &bank, &preset), FLUID_OK);
    ASSERT_EQ(preset, 40);
    send({0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    audio_render(nullptr, 0);
    ASSERT_EQ(fluid_synth_get_program(g_fs, 0, &sfont, &bank, &preset), FLUID_OK);
    EXPECT_EQ(preset, 0) << "the GS reset should have reset the programs";
    send({0x90, 60, 120});
    EXPECT_GT(qxaudio::peak(qxaudio::render(8192), 0, 8192), 1000);
}

}  // namespace
