// Start-up: the options, and whole runs of qx_main over synthetic programs
// in temporary folders (working folder, home and game folder).
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/dispatch.h"
#include "core/memory.h"
#include "run/cheat.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "dos/failed_load.h"
#include "dos/host_files.h"
#include "run/notice.h"
#include "run/runner.h"
#include "run/startup.h"
#include "host/audio.h"
#include "host/midi.h"
#include "host/soundfont.h"
#include "host/platform.h"
#include "host/sdl_video.h"
#include "host/voice.h"
#include "tests/run/runner_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/file_limit.h"
#include "tests/support/folder_locks.h"
#include "tests/support/private_x.h"
#include "tests/support/random_lines.h"
#include "tests/support/read_only.h"
#include "tests/support/soundfont_file.h"
#include "tests/support/unreadable.h"

namespace qxtest {
namespace {

// --- options ----------------------------------------------------------------------

struct ParseCase {
    std::vector<const char*> args;  // after the program name
    StartParse result;
    std::string printed;  // what stderr starts with ("" for nothing)
    void (*check)(const StartOptions&);
};
std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    os << "args";
    for (const char* a : c.args) os << " \"" << a << '"';
    return os;
}

const std::string kUsageStart = "\nUsage: quavix [options]\n  (no options)      open the launcher\n";

class Options : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Options, AreReadLeftToRight) {
    const ParseCase& c = GetParam();
    std::vector<char*> argv = {const_cast<char*>("quavix")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    StartOptions o;
    ::testing::internal::CaptureStderr();
    const StartParse result = parse_options(static_cast<int>(argv.size()), argv.data(), &o);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    if (c.printed.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(err.substr(0, c.printed.size()), c.printed);
    }
    if (c.check) c.check(o);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, Options,
    ::testing::Values(
        ParseCase{{},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 0);  // the launcher opens
                      EXPECT_STREQ(o.sound, "A");
                      EXPECT_EQ(o.voice, 1);
                      EXPECT_EQ(o.platform.scale, 3);
                      EXPECT_EQ(o.platform.aspect, 1);
                      EXPECT_EQ(o.platform.autofire, 0);
                      EXPECT_EQ(o.game, nullptr);
                  }},
        ParseCase{{"--headless"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 1);
                      EXPECT_EQ(o.platform.headless, 1);
                  }},
        ParseCase{{"--no-launcher"}, StartParse::Run, "", [](const StartOptions& o) { EXPECT_EQ(o.direct, 1); }},
        ParseCase{{"--shots", "1:a.ppm"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 1);
                      EXPECT_STREQ(o.platform.shots, "1:a.ppm");
                  }},
        ParseCase{{"--keys", "1:ENTER"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 1);
                      EXPECT_STREQ(o.platform.keys, "1:ENTER");
                  }},
        ParseCase{{"--record", "frames"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 1);
                      EXPECT_STREQ(o.platform.record, "frames");
                  }},
        ParseCase{
            {"--seconds", "2.5", "--record-fps", "30", "--verbose", "--fullscreen", "--scale", "2", "--scale", "4"},
            StartParse::Run,
            "",
            [](const StartOptions& o) {
                EXPECT_EQ(o.direct, 0);  // none of these starts directly
                EXPECT_EQ(o.platform.seconds, 2.5);
                EXPECT_EQ(o.platform.record_fps, 30.0);
                EXPECT_EQ(o.platform.verbose, 1);
                EXPECT_EQ(o.platform.fullscreen, 1);
                EXPECT_EQ(o.platform.scale, 4);  // the later one counts
            }},
        ParseCase{{"--wav", "o.wav", "--headless"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_STREQ(o.platform.wav, "o.wav");
                      EXPECT_EQ(o.platform.headless, 1);
                  }},
        ParseCase{{"--sound", "S", "--soundfont", "f.sf2", "--no-voice", "--skip-intro", "--no-stage-fade", "--game",
                   "g", "--launcher-shot", "l.ppm"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_STREQ(o.sound, "S");
                      EXPECT_STREQ(o.soundfont, "f.sf2");
                      EXPECT_EQ(o.voice, 0);
                      EXPECT_EQ(o.skip_intro, 1);
                      EXPECT_EQ(o.stage_fade, 0);
                      EXPECT_STREQ(o.game, "g");
                      EXPECT_STREQ(o.launcher_shot, "l.ppm");
                  }},
        ParseCase{{"--run", "stg1", "k", "--headless"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_EQ(o.direct, 1);
                      ASSERT_EQ(o.run_count, 3);  // parsing ends at --run
                      EXPECT_STREQ(o.run_list[0], "stg1");
                      EXPECT_STREQ(o.run_list[2], "--headless");
                      EXPECT_EQ(o.platform.headless, 0);
                  }},
        // An option that takes a value, standing last, says so.
        ParseCase{{"--game"}, StartParse::Error, "--game needs a value\n" + kUsageStart, nullptr},
        ParseCase{{"--run"}, StartParse::Error, "--run needs a value\n" + kUsageStart, nullptr},
        ParseCase{{"--headless", "--seconds"}, StartParse::Error, "--seconds needs a value\n" + kUsageStart, nullptr},
        ParseCase{{"--wav"}, StartParse::Error, "--wav needs a value\n" + kUsageStart, nullptr},
        ParseCase{{"--record-fps"}, StartParse::Error, "--record-fps needs a value\n" + kUsageStart, nullptr},
        ParseCase{{"--HEADLESS"}, StartParse::Error, "Unknown option: --HEADLESS\n" + kUsageStart, nullptr},
        ParseCase{{"-hx"}, StartParse::Error, "Unknown option: -hx\n" + kUsageStart, nullptr},
        // A value that is not a number is refused rather than taken as 0.
        ParseCase{{"--scale", "abc"}, StartParse::Error, "Bad value for --scale: abc\n" + kUsageStart, nullptr},
        ParseCase{{"--scale", "2.5"}, StartParse::Error, "Bad value for --scale: 2.5\n" + kUsageStart, nullptr},
        ParseCase{{"--seconds", "10s"}, StartParse::Error, "Bad value for --seconds: 10s\n" + kUsageStart, nullptr},
        ParseCase{{"--record-fps", ""}, StartParse::Error, "Bad value for --record-fps: \n" + kUsageStart, nullptr},
        // A time limit that never comes is refused; 0 means no limit.
        ParseCase{{"--seconds", "-1"},
                  StartParse::Error,
                  "Bad value for --seconds: -1 (a number of seconds, 0 for no limit)\n" + kUsageStart,
                  nullptr},
        ParseCase{{"--seconds", "nan"},
                  StartParse::Error,
                  "Bad value for --seconds: nan (a number of seconds, 0 for no limit)\n" + kUsageStart,
                  nullptr},
        ParseCase{{"--seconds", "-inf"},
                  StartParse::Error,
                  "Bad value for --seconds: -inf (a number of seconds, 0 for no limit)\n" + kUsageStart,
                  nullptr},
        ParseCase{{"--seconds", "inf"},
                  StartParse::Error,
                  "Bad value for --seconds: inf (a number of seconds, 0 for no limit)\n" + kUsageStart,
                  nullptr},
        ParseCase{
            {"--seconds", "0"}, StartParse::Run, "", [](const StartOptions& o) { EXPECT_EQ(o.platform.seconds, 0.0); }},
        ParseCase{{"--seconds", "2.5", "--record-fps", "30"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) {
                      EXPECT_DOUBLE_EQ(o.platform.seconds, 2.5);
                      EXPECT_DOUBLE_EQ(o.platform.record_fps, 30.0);
                  }},
        // The music device: its first letter counts, in either case, R for the
        // stored one as the front program reads it; any other is refused.
        ParseCase{{"--sound", "m"}, StartParse::Run, "", [](const StartOptions& o) { EXPECT_STREQ(o.sound, "m"); }},
        ParseCase{{"--sound", "r"}, StartParse::Run, "", [](const StartOptions& o) { EXPECT_STREQ(o.sound, "r"); }},
        ParseCase{{"--sound", "Restore"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) { EXPECT_STREQ(o.sound, "Restore"); }},
        ParseCase{{"--sound", "Sound Canvas"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) { EXPECT_STREQ(o.sound, "Sound Canvas"); }},
        ParseCase{{"--sound", "i", "--sound", "A"},
                  StartParse::Run,
                  "",
                  [](const StartOptions& o) { EXPECT_STREQ(o.sound, "A"); }},
        ParseCase{{"--no-launcher", "--sound", "X"},
                  StartParse::Error,
                  "Bad value for --sound: X (the music device: I, A, M or S, or R for the one the game stored)\n" +
                      kUsageStart,
                  nullptr},
        ParseCase{{"--sound", ""},
                  StartParse::Error,
                  "Bad value for --sound:  (the music device: I, A, M or S, or R for the one the game stored)\n" +
                      kUsageStart,
                  nullptr},
        ParseCase{{"--sound", "-a"},
                  StartParse::Error,
                  "Bad value for --sound: -a (the music device: I, A, M or S, or R for the one the game stored)\n" +
                      kUsageStart,
                  nullptr},
        ParseCase{{"-h", "--bogus"}, StartParse::Help, kUsageStart, nullptr},
        ParseCase{{"--headless", "--help"}, StartParse::Help, kUsageStart, nullptr}));

TEST(Usage, EndsWithTheDebugVariables) {
    ::testing::internal::CaptureStderr();
    print_usage("q");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string tail =
        "  --headless --seconds S --shots T:file.ppm,... --keys T:KEY,... --record DIR [--record-fps N] [--wav F]\n"
        "\nDebug environment: QX_TRACE_EXEC=1, QX_CALLHIST=1\n";
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 24);
}

// A windowed run does not write its sound: --wav without --headless is
// refused before anything starts, with one line and no usage text, whatever
// else is asked for (--headless after --run belongs to the program).
TEST(StartupOptions, WavWithoutHeadlessIsRefusedWithOneLine) {
    const std::vector<std::vector<const char*>> cases = {
        {"--wav", "o.wav"},
        {"--no-launcher", "--game", "g", "--wav", "o.wav"},
        {"--wav", "o.wav", "--shots", "1:a.ppm", "--record", "frames"},
        {"--launcher-shot", "l.ppm", "--wav", "o.wav"},
        {"--wav", "o.wav", "--run", "stg1", "k", "--headless"},
    };
    for (const auto& args : cases) {
        std::vector<char*> argv = {const_cast<char*>("quavix")};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        StartOptions o;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &o), StartParse::Error) << args[0];
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "--wav writes the sound of a headless run only: add --headless, or leave out --wav (o.wav)\n")
            << args[0];
    }
}

// --- whole runs ------------------------------------------------------------------------

const CrtBinding kWriterCrt[] = {{0x0000, "exit"},   {0x0010, "execl"},  {0x0020, "fopen"},
                                 {0x0030, "fwrite"}, {0x0040, "fclose"}, {0, nullptr}};

// The error boxes a run would have shown.
std::vector<std::string> g_boxes;
void record_box(const char* text) { g_boxes.emplace_back(text); }

class Startup : public MainTest {
protected:
    // main_with, the error boxes it shows recorded in g_boxes instead.
    int main_recording_boxes(std::vector<std::string> args, std::string* err = nullptr) {
        void (*saved)(const char*) = qx_error_box;
        qx_error_box = record_box;
        g_boxes.clear();
        const int code = main_with(std::move(args), err);
        qx_error_box = saved;
        return code;
    }

    // The advice after a fatal report in a run of program NAME.
    std::string damaged_advice(const std::string& upper) const {
        return "qx: the program file " + game.path() + "/unpacked/" + upper +
               ".EXE may be damaged; import your DOS copy of the game again in the launcher\n";
    }
    std::vector<std::string> headless_run(std::initializer_list<std::string> run) {
        std::vector<std::string> args = {"--headless", "--game", game.path(), "--run"};
        args.insert(args.end(), run);
        return args;
    }
};

TEST_F(Startup, TheProcessEndsWithTheLowByteOfTheRunsStatus) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0xFFFF; });    // main returns -1
    add_program("beta", [](CpuRegs* r) { call_exit(r, 300); });  // exit(300)
    add_program("gamma", [](CpuRegs* r) {
        for (;;) rt_poll_slow(r, 1);
    });  // until --seconds
    EXPECT_EQ(main_with(headless_run({"alpha.exe"})), 255);
    EXPECT_EQ(main_with(headless_run({"beta.exe"})), 44);
    std::vector<std::string> timed = {"--seconds", "0.05"};
    for (const std::string& a : headless_run({"gamma.exe"})) timed.push_back(a);
    EXPECT_EQ(main_with(timed), 0);
}

TEST_F(Startup, AStreamStillOpenWhenTheRunEndsIsWritten) {
    add_program("alpha", [](CpuRegs* r) {
        const char texts[] = "out.txt\0w\0saved";
        for (uint16_t i = 0; i < sizeof texts; ++i) wr8(r->DS, static_cast<uint16_t>(kScratchOff + i), texts[i]);
        for (uint16_t w : {r->DS, uint16_t{kScratchOff + 8}, r->DS, kScratchOff}) push16(r, w);
        rt_call_far(r, nullptr, kCrtSeg, 0x0020, r->CS, 0x0040);
        const uint16_t file_off = r->AX, file_seg = r->DX;
        r->SP = static_cast<uint16_t>(r->SP + 8);
        for (uint16_t w : {file_seg, file_off, uint16_t{5}, uint16_t{1}, r->DS, uint16_t{kScratchOff + 10}})
            push16(r, w);
        rt_call_far(r, nullptr, kCrtSeg, 0x0030, r->CS, 0x0050);
        r->SP = static_cast<uint16_t>(r->SP + 12);
        for (;;) rt_poll_slow(r, 1);
    }).crt = kWriterCrt;
    std::vector<std::string> args = {"--seconds", "0.05"};
    for (const std::string& a : headless_run({"alpha.exe"})) args.push_back(a);
    EXPECT_EQ(main_with(args), 0);
    EXPECT_EQ(game.read("out.txt"), "saved");
}

TEST_F(Startup, AMissingProgramOrGameFolderEndsWithStatusOne) {
    std::string err;
    EXPECT_EQ(main_with(headless_run({"zeta.exe", "k"}), &err), 1);
    EXPECT_EQ(err, "qx: no program 'zeta'\n");
    EXPECT_EQ(main_with({"--headless", "--game", "", "--run", "zeta.exe"}, &err), 1);
    EXPECT_EQ(err, "qx: no game folder given\n");
    // A known program in a game folder that is not there.
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    const std::string gone = game.path() + "/missing";
    const auto last_line = [](const std::string& text) {
        const size_t start = text.rfind('\n', text.size() - 2);
        return start == std::string::npos ? text : text.substr(start + 1);
    };
    EXPECT_EQ(main_with({"--headless", "--game", gone, "--run", "alpha.exe"}, &err), 1);
    EXPECT_EQ(last_line(err),
              "qx: game folder not found: " + gone + " (import the game in the launcher, or give --game DIR)\n");
    // The folder is looked at before the program is.
    EXPECT_EQ(main_with({"--headless", "--game", gone, "--run", "zeta.exe"}, &err), 1);
    EXPECT_EQ(last_line(err),
              "qx: game folder not found: " + gone + " (import the game in the launcher, or give --game DIR)\n");
}

// A game folder the user may not read is named as such, with the reason,
// not as a folder without the game's programs.
TEST_F(Startup, AGameFolderThatCannotBeReadIsNamedWithTheReason) {
    add_program("prolog", [](CpuRegs* r) { r->AX = 0; });
    UnreadableFolder closed(game.path());
    if (!closed.refuses_reads()) GTEST_SKIP() << "this process reads a folder of mode 000";
    std::string err;
    EXPECT_EQ(main_with({"--headless", "--game", game.path()}, &err), 1);
    EXPECT_EQ(err, "qx: the game folder " + game.path() +
                       " cannot be read: Permission denied; give your user read access to it, or import the game in "
                       "the launcher\n");
}

// A folder without the game's programs is named as such, with what it
// lacks, and nothing is written into it (the front program would write its
// state file first).
TEST_F(Startup, AFolderWithoutTheGamesProgramsIsNotWrittenTo) {
    add_program("prolog", [](CpuRegs* r) { r->AX = 0; });
    add_program("sel", [](CpuRegs* r) { r->AX = 0; });
    TempDir empty;
    const std::string how =
        "; import your DOS copy of the game in the launcher, or give --game a folder that the launcher imported\n";
    struct Case {
        const char* name;
        std::function<std::string()> folder;
        std::string message;  // after "qx: FOLDER "
    } cases[] = {
        {"empty", [&] { return empty.path(); },
         "is not a game folder: none of the game's programs is there (unpacked/PROLOG.EXE, unpacked/SEL.EXE)" + how},
        {"one program gone",
         [&] {
             std::filesystem::remove(game.at("unpacked/SEL.EXE"));
             return game.path();
         },
         "is not a whole game folder: unpacked/SEL.EXE is missing" + how},
    };
    for (const Case& c : cases) {
        const std::string folder = c.folder();
        std::vector<std::string> before;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) before.push_back(e.path());
        std::sort(before.begin(), before.end());
        std::string err;
        EXPECT_EQ(main_with({"--headless", "--game", folder}, &err), 1) << c.name;
        EXPECT_EQ(err, "qx: " + folder + " " + c.message) << c.name;
        std::vector<std::string> after;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) after.push_back(e.path());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << c.name;
    }
}

// What a save killed before its rename left in the game folder goes when
// the next run starts.
TEST_F(Startup, ATemporaryFileOfAKilledSaveGoesAtStart) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    game.write(".qvx.ref.qx-save-Ab12Cd", "half a record");
    std::filesystem::last_write_time(game.at(".qvx.ref.qx-save-Ab12Cd"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(main_with(headless_run({"alpha.exe"})), 0);
    EXPECT_EQ(game.read(".qvx.ref.qx-save-Ab12Cd"), "<missing>");
}

TEST_F(Startup, TheGameStartsWithTheFrontProgramAndTheIniIsNotApplied) {
    cwd.write("quavix.ini", "infinite_shields = 1\nscale = 5\nmusic_device = 3\n");
    std::vector<std::string> prolog_args;
    add_program("prolog", [&](CpuRegs* r) {
        const uint16_t argc = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
        const uint16_t argv_seg = rd16(r->SS, static_cast<uint16_t>(r->SP + 8));
        for (uint16_t i = 1; i < argc; ++i) {
            prolog_args.push_back(mem_str(rd16(argv_seg, 4 * i + 2), rd16(argv_seg, 4 * i)));
        }
        r->AX = 0;
    });
    EXPECT_EQ(main_with({"--headless", "--game", game.path()}), 0);
    EXPECT_EQ(prolog_args, (std::vector<std::string>{"k", "P"}));
    EXPECT_EQ(game.read("qvx.ref").substr(0, 2), std::string("\x02\x02", 2));  // AdLib, voice on
    EXPECT_EQ(cheat_is_infinite_shield(), 0);
    EXPECT_EQ(g_o.scale, 3);

    EXPECT_EQ(main_with({"--headless", "--no-voice", "--sound", "I", "--game", game.path()}), 0);
    EXPECT_EQ(game.read("qvx.ref").substr(0, 2), std::string("\x01\x00", 2));
}

TEST_F(Startup, VerboseRunsPrintTheirCounters) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 7; });
    std::string err;
    std::vector<std::string> args = {"--verbose"};
    for (const std::string& a : headless_run({"alpha.exe"})) args.push_back(a);
    EXPECT_EQ(main_with(args, &err), 7);
    EXPECT_NE(err.find("exit 7: "), std::string::npos) << err;
    EXPECT_NE(err.find(" frames, "), std::string::npos) << err;
    EXPECT_NE(err.find("audio: 9 opl writes, 0 midi bytes, 0 voice clips, 0 voice frames\n"), std::string::npos) << err;
}

// The line of a MIDI device without a SoundFont that loads.
const std::string kNoSoundFont =
    "audio: no SoundFont could be loaded, so MIDI music is silent in this run; install one (on Debian: sudo apt "
    "install fluid-soundfont-gm) or give --soundfont F with a General MIDI SoundFont\n";

// R keeps the device and option bytes the game stored, as the front program
// reads them, and a stored MIDI device looks for its SoundFont as M or S do.
TEST_F(Startup, TheStoredDeviceLetterKeepsTheRecordsSoundBytes) {
    add_program("prolog", [](CpuRegs* r) { r->AX = 0; });
    const std::string no_system = cwd.at("no-system-soundfonts");
    const char* saved_system_dir = qx_system_soundfont_dir;
    qx_system_soundfont_dir = no_system.c_str();
    const struct {
        std::string stored;  // device, interface
        bool midi;           // a SoundFont is looked for (none is there)
    } kCases[] = {
        {std::string("\x01\x00", 2), false},  // the PC speaker, MIDI through the MPU-401
        {std::string("\x03\x01", 2), true},   // MT-32 through the card's MIDI port
        {std::string("\x04\x02", 2), true},   // Sound Canvas, voices on
    };
    for (const auto& c : kCases) {
        game.write("qvx.ref", c.stored + std::string(22, '\0'));
        std::string err;
        EXPECT_EQ(main_with({"--headless", "--no-voice", "--sound", "R", "--game", game.path()}, &err), 0) << err;
        EXPECT_EQ(game.read("qvx.ref").substr(0, 2), c.stored);
        EXPECT_EQ(err.find(kNoSoundFont) != std::string::npos, c.midi) << err;
    }
    qx_system_soundfont_dir = saved_system_dir;
}

// The SoundFont given is tried first; one that cannot be loaded (missing, a
// text file, a cut file, one whose chunks are damaged) is named with why, and
// the search goes on to the working folder's. The synthesizer's and GLib's
// lines stay off the terminal: the program's own lines are all there is.
TEST_F(Startup, MidiDevicesLookForASoundFont) {
    add_program("alpha");
    const std::string plays_here = "audio: MIDI music plays through SoundFont soundfonts/GeneralUser-GS.sf2\n";
    const struct {
        const char* sound;
        const char* soundfont;  // null: the search
        bool found_here;        // soundfonts/GeneralUser-GS.sf2 in the working folder
        std::string message;
        int32_t mt32;
    } kCases[] = {
        {"s", "missing.sf2", false,
         "audio: cannot load SoundFont missing.sf2: No such file or directory\n" + kNoSoundFont, 0},
        {"S", nullptr, false, kNoSoundFont, 0},
        {"M", nullptr, true, "", 1},
        {"s", "/usr/share/sounds/sf2/TimGM6mb.sf2", false, "", 0},
        {"S", "missing.sf2", true, "audio: cannot load SoundFont missing.sf2: No such file or directory\n" + plays_here,
         0},
        {"m", "notes.sf2", true, "audio: cannot load SoundFont notes.sf2: it is not a SoundFont\n" + plays_here, 1},
        {"S", "cut.sf2", true,
         "audio: cannot load SoundFont cut.sf2: it is cut short (112 of its 4000 bytes)\n" + plays_here, 0},
        {"S", "soundfonts", true, "audio: cannot load SoundFont soundfonts: it is not a regular file\n" + plays_here,
         0},
        {"S", "garbled.sf2", false,
         "audio: cannot load SoundFont garbled.sf2: its chunks are damaged (no INFO list)\n" + kNoSoundFont, 0},
        {"S", "no-pmod.sf2", true,
         "audio: cannot load SoundFont no-pmod.sf2: its chunks are damaged (no pmod chunk in the pdta list)\n" +
             plays_here,
         0},
        {"S", "long.sf2", true,
         "audio: cannot load SoundFont long.sf2: its chunks are damaged (2 bytes past the end of its RIFF chunk)\n" +
             plays_here,
         0},
        {"S", "minimal.sf2", false, "", 0},
        {"A", nullptr, false, "", -1},
    };
    FILE* sf = std::fopen("/usr/share/sounds/sf2/TimGM6mb.sf2", "rb");
    if (!sf) GTEST_SKIP() << "the timgm6mb-soundfont package is not installed";
    std::fclose(sf);
    cwd.mkdir("soundfonts");
    cwd.write("notes.sf2", "These are not the notes of a song.\n");
    cwd.write("cut.sf2", soundfont_file(4000, 112));
    cwd.write("garbled.sf2", soundfont_file(4000, 4000));
    std::vector<std::string> pdta = minimal_soundfont_pdta();
    pdta.erase(pdta.begin() + 2);
    cwd.write("no-pmod.sf2",
              riff_list("sfbk", {minimal_soundfont_info(), minimal_soundfont_sdta(), riff_list("pdta", pdta)}, "RIFF"));
    cwd.write("long.sf2", minimal_soundfont() + std::string(2, '\0'));
    cwd.write("minimal.sf2", minimal_soundfont());
    // No system SoundFonts here (their fallback has a test of its own).
    const char* saved_system_dir = qx_system_soundfont_dir;
    const std::string no_system = cwd.at("no-system-sf2");
    qx_system_soundfont_dir = no_system.c_str();
    for (const auto& c : kCases) {
        std::remove(cwd.at("soundfonts/GeneralUser-GS.sf2").c_str());
        if (c.found_here) {
            ASSERT_EQ(symlink("/usr/share/sounds/sf2/TimGM6mb.sf2", cwd.at("soundfonts/GeneralUser-GS.sf2").c_str()),
                      0);
        }
        std::vector<std::string> args = {"--sound", c.sound};
        if (c.soundfont) {
            args.push_back("--soundfont");
            args.push_back(c.soundfont);
        }
        g_mt32 = -1;
        for (const std::string& a : headless_run({"alpha.exe"})) args.push_back(a);
        std::string err;
        EXPECT_EQ(main_with(args, &err), 0);
        EXPECT_EQ(err, c.message) << c.sound << " " << (c.soundfont ? c.soundfont : "");
        EXPECT_EQ(g_mt32, c.mt32) << c.sound;
        EXPECT_EQ(g_fs, nullptr);  // deleted at shutdown
    }
    qx_system_soundfont_dir = saved_system_dir;
}

const std::string kNoWindow = "qx: no window can be opened here; to play without one, give --headless (see --help)\n";

// DISPLAY names a server that is not there: the launcher and the game's
// window both name it and advise the headless mode, which needs none.
TEST_F(Startup, ADisplayThatIsNotThereIsNamedAndHeadlessIsAdvised) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    std::vector<std::pair<const char*, std::string>> saved_env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* v = std::getenv(name)) saved_env.emplace_back(name, v);
    }
    setenv("DISPLAY", ":65000", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    void (*saved)(const char*) = qx_error_box;
    qx_error_box = record_box;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string reason;  // the line before the advice
    } cases[] = {
        {"launcher", {}, "qx: launcher: cannot start SDL video: cannot open the display DISPLAY=:65000\n"},
        {"game window",
         {"--no-launcher", "--game", game.path(), "--run", "alpha.exe"},
         "SDL_Init: cannot open the display DISPLAY=:65000\n"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(main_with(c.args, &err), 1) << c.name;
        EXPECT_NE(err.find(c.reason + kNoWindow), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(err.find("is not set"), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(err.find("--no-launcher"), std::string::npos) << c.name << ": " << err;
        SDL_Quit();
    }
    qx_error_box = saved;
    // headless, the same run needs no display.
    EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "alpha.exe"}), 0);
    unsetenv("DISPLAY");
    for (const auto& [name, value] : saved_env) setenv(name, value.c_str(), 1);
}

TEST_F(Startup, TheLauncherRunsWithoutDirectStartOptions) {
    // No video driver: the launcher window cannot open.
    setenv("SDL_VIDEODRIVER", "qx_no_such_driver", 1);
    std::string err;
    EXPECT_EQ(main_with({}, &err), 1);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_NE(err.find(kNoWindow), std::string::npos) << err;

    // Its picture needs no window.
    EXPECT_EQ(main_with({"--launcher-shot", cwd.at("launcher.ppm"), "--game", game.path()}), 0);
    EXPECT_EQ(cwd.read("launcher.ppm").substr(0, 2), "P6");
    // A picture that cannot be written says why.
    std::string err2;
    EXPECT_EQ(main_with({"--launcher-shot", cwd.at("no/such/folder/l.ppm")}, &err2), 1);
    EXPECT_EQ(err2, "qx: cannot write the launcher picture " + cwd.at("no/such/folder/l.ppm") +
                        ": No such file or directory\n");
    cwd.mkdir("folder.ppm");
    EXPECT_EQ(main_with({"--launcher-shot", cwd.at("folder.ppm")}, &err2), 1);
    EXPECT_EQ(err2, "qx: cannot write the launcher picture " + cwd.at("folder.ppm") + ": Is a directory\n");
}

// A device letter that is none of the four ends the start with status 1
// before any window or program, so that it cannot pass as a run that ended
// well.
TEST_F(Startup, AnUnknownDeviceLetterEndsWithStatusOne) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    std::string err;
    EXPECT_EQ(main_with({"--headless", "--sound", "X", "--game", game.path()}, &err), 1);
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "Bad value for --sound: X (the music device: I, A, M or S, or R for the one the game stored)\n");
    EXPECT_EQ(game.read("qvx.ref"), "<missing>") << "the front program did not run";
}

// A scripted screenshot or key press that the run's end comes before is
// named with its option and the end, as the other tokens that cannot be
// taken are, and skipped: the run goes on and ends well. One timed at the
// end itself is taken.
TEST_F(Startup, AScriptedEventAfterTheRunsEndIsNamedAndSkipped) {
    add_program("gamma", [](CpuRegs* r) {
        for (;;) rt_poll_slow(r, 1);
    });                                                   // until --seconds
    add_program("delta", [](CpuRegs* r) { r->AX = 0; });  // at once
    const struct {
        std::vector<std::string> options;  // before --headless --game GAME --run gamma.exe (delta.exe without an end)
        std::string err;
        std::vector<std::string> shots;  // the pictures written
    } kCases[] = {
        {{"--seconds", "10", "--shots", "12:a.ppm"}, "--shots: 12:a.ppm is after the run's end (10 s)\n", {}},
        {{"--seconds", "0.05", "--shots", "0.05:end.ppm"}, "", {"end.ppm"}},
        {{"--seconds", "0.05", "--shots", "0.01:in.ppm,0.0501:out.ppm,0.04:also.ppm"},
         "--shots: 0.0501:out.ppm is after the run's end (0.05 s)\n",
         {"also.ppm", "in.ppm"}},
        {{"--seconds", "0.05", "--keys", "0.5:ENTER~0.2"},
         "--keys: 0.5:ENTER~0.2 is after the run's end (0.05 s)\n",
         {}},
        {{"--seconds", "0.05", "--keys", "0.05:ENTER,0.01:SPACE~1"}, "", {}},
        {{"--seconds", "0.25", "--keys", "1:ESC", "--shots", "2:b.ppm,0.25:c.ppm"},
         "--keys: 1:ESC is after the run's end (0.25 s)\n--shots: 2:b.ppm is after the run's end (0.25 s)\n",
         {"c.ppm"}},
        // Without an end nothing is after it.
        {{"--seconds", "0", "--shots", "99:a.ppm", "--keys", "99:ESC"}, "", {}},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = c.options;
        std::string label;
        for (const std::string& a : c.options) label += a + " ";
        for (const std::string& a : headless_run({c.options[1] == "0" ? "delta.exe" : "gamma.exe"})) args.push_back(a);
        std::string err;
        EXPECT_EQ(main_with(args, &err), 0) << label;
        // The shots' own lines are not part of what is judged here.
        std::string said;
        for (size_t at = 0; at < err.size();) {
            const size_t nl = err.find('\n', at);
            const std::string line = err.substr(at, nl - at + 1);
            if (line.rfind("write_ppm", 0) != 0) said += line;
            at = nl == std::string::npos ? err.size() : nl + 1;
        }
        EXPECT_EQ(said, c.err) << label;
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(cwd.path())) {
            if (e.path().extension() == ".ppm") written.push_back(e.path().filename().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.shots) << label;
        for (const std::string& f : written) std::remove(cwd.at(f).c_str());
    }
}

// --sound R plays the device the state record holds; where the record names
// none of the four, the game is not started at all (it could not be played,
// and its first program would store no device either): the record is named
// with what it holds and what to give instead, with status 1, before any
// window, and in a windowed run in the error box too. With --run the front
// program's own arguments decide and nothing is judged.
TEST_F(Startup, SoundRWithoutAStoredDeviceIsRefusedBeforeTheGameStarts) {
    add_program("prolog", [](CpuRegs* r) { r->AX = 0; });
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    const std::string record = game.at("qvx.ref");
    auto stored = [](int device) { return std::string(1, static_cast<char>(device)) + std::string(23, '\0'); };
    const std::string give = "give --sound A, I, M or S\n";
    enum Record { kNone, kEmpty, kFolder, kBytes };
    const struct {
        const char* name;
        Record record;
        std::string bytes;
        std::vector<std::string> options;  // before --game GAME
        int status;
        std::string err;  // RECORD: the state record's path
    } kCases[] = {
        {"no record",
         kNone,
         "",
         {"--headless", "--sound", "R"},
         1,
         "qx: --sound R: there is no state record RECORD, so no sound device is stored; " + give},
        {"an empty record",
         kEmpty,
         "",
         {"--headless", "--sound", "r"},
         1,
         "qx: --sound R: the state record RECORD is empty, so no sound device is stored; " + give},
        {"device byte 0",
         kBytes,
         stored(0),
         {"--headless", "--sound", "R"},
         1,
         "qx: --sound R: the state record RECORD names no sound device (its device byte is 0; 1 to 4 name one); " +
             give},
        {"device byte 5",
         kBytes,
         stored(5),
         {"--headless", "--sound", "R"},
         1,
         "qx: --sound R: the state record RECORD names no sound device (its device byte is 5; 1 to 4 name one); " +
             give},
        {"device byte 255",
         kBytes,
         stored(255),
         {"--headless", "--sound", "Rr"},
         1,
         "qx: --sound R: the state record RECORD names no sound device (its device byte is 255; 1 to 4 name one); " +
             give},
        {"a folder in its place",
         kFolder,
         "",
         {"--headless", "--sound", "R"},
         1,
         "qx: --sound R: RECORD is not a regular file, so no sound device is stored; rename or remove it, then " +
             give},
        {"the AdLib stored", kBytes, stored(2), {"--headless", "--sound", "R"}, 0, ""},
        {"a device letter given", kNone, "", {"--headless", "--sound", "I"}, 0, ""},
        {"the front program's own arguments", kNone, "", {"--headless", "--sound", "R", "--run", "alpha.exe"}, 0, ""},
    };
    for (const auto& c : kCases) {
        std::filesystem::remove_all(record);
        if (c.record == kEmpty || c.record == kBytes) game.write("qvx.ref", c.bytes);
        if (c.record == kFolder) game.mkdir("qvx.ref");
        std::vector<std::string> args = c.options;
        const auto run = std::find(args.begin(), args.end(), "--run");
        args.insert(run, {"--game", game.path()});
        std::string err;
        EXPECT_EQ(main_with(args, &err), c.status) << c.name << ": " << err;
        std::string want = c.err;
        if (want.find("RECORD") != std::string::npos) want.replace(want.find("RECORD"), 6, record);
        EXPECT_EQ(err, want) << c.name;
        if (c.status != 0 && c.record == kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(record)) << c.name;
        } else if (c.status != 0) {  // the front program did not run
            EXPECT_EQ(game.read("qvx.ref"), c.record == kNone ? "<missing>" : c.bytes) << c.name;
        }
    }

    // Windowed: refused before a window opens, the same line in the box
    // without the terminal's tag.
    std::filesystem::remove_all(record);
    std::string err;
    EXPECT_EQ(main_recording_boxes({"--no-launcher", "--sound", "R", "--game", game.path()}, &err), 1);
    const std::string line =
        "qx: --sound R: there is no state record " + record + ", so no sound device is stored; " + give;
    EXPECT_EQ(err, line);
    EXPECT_EQ(g_boxes, std::vector<std::string>{line.substr(std::strlen("qx: "))});
    EXPECT_EQ(game.read("qvx.ref"), "<missing>");
}

// A state record the user may not read is named with the reason.
TEST_F(Startup, SoundRWithAStateRecordThatCannotBeReadIsRefusedWithTheReason) {
    add_program("prolog", [](CpuRegs* r) { r->AX = 0; });
    game.write("qvx.ref", std::string(1, '\x02') + std::string(23, '\0'));
    std::string err;
    {
        Unreadable closed(game.at("qvx.ref"));
        if (!closed.refuses_reads()) GTEST_SKIP() << "this process reads a file of mode 000";
        EXPECT_EQ(main_with({"--headless", "--sound", "R", "--game", game.path()}, &err), 1);
    }
    EXPECT_EQ(err, "qx: --sound R: the state record " + game.at("qvx.ref") +
                       " cannot be read (Permission denied); give --sound A, I, M or S\n");
}

// The launcher's picture on a disk that fills up while it is written: the
// message, and no cut picture left behind.
TEST_F(Startup, ALauncherPictureCutByAFullDiskIsRemoved) {
    const std::string shot = cwd.at("l.ppm");
    std::string err;
    int code;
    {
        FileSizeLimit limit(24576);
        code = main_with({"--launcher-shot", shot, "--game", game.path()}, &err);
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "qx: cannot write the launcher picture " + shot + ": File too large\n");
    EXPECT_EQ(cwd.read("l.ppm"), "<missing>");
}

// A settings file that would block every start (a FIFO in the working
// folder) is named and passed over: the start goes on with the defaults.
TEST_F(Startup, ASettingsFifoDoesNotBlockTheStart) {
    ASSERT_EQ(mkfifo(cwd.at("quavix.ini").c_str(), 0644), 0);
    std::string err;
    int code;
    {
        CallWatch watch(20);
        code = main_with({"--launcher-shot", cwd.at("l.ppm"), "--game", game.path()}, &err);
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err,
              "qx: the settings file quavix.ini is a FIFO, not a regular file; the default settings are used "
              "(rename or remove it)\n");
    EXPECT_EQ(cwd.read("l.ppm").substr(0, 2), "P6");
}

// A launcher picture named by a FIFO is refused at once, whether anybody
// reads the FIFO or not, and nothing goes into it.
TEST_F(Startup, ALauncherPictureNamedByAFifoIsRefusedAtOnce) {
    for (const bool held : {false, true}) {
        const std::string fifo = cwd.at(held ? "read.ppm" : "fifo.ppm");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const int reader = held ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ASSERT_EQ(reader >= 0, held);
        std::string err;
        {
            CallWatch watch(20);
            EXPECT_EQ(main_with({"--launcher-shot", fifo}, &err), 1);
        }
        EXPECT_EQ(err, "qx: cannot write the launcher picture " + fifo + ": not a regular file\n");
        if (held) {
            char byte;
            EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
            close(reader);
        }
    }
}

TEST_F(Startup, TheSoundFontSearchEndsAtTheSystemsGeneralMidiSoundFonts) {
    TempDir tree;
    const std::string sf2 = "a SoundFont";
    cwd.mkdir("soundfonts");
    cwd.write("soundfonts/GeneralUser-GS.sf2", sf2);
    tree.mkdir("bin");
    tree.mkdir("bin/soundfonts");
    tree.write("bin/soundfonts/GeneralUser-GS.sf2", sf2);
    tree.mkdir("soundfonts");
    tree.write("soundfonts/GeneralUser-GS.sf2", sf2);
    tree.mkdir("sf2");
    tree.write("sf2/zeta.sf2", sf2);
    tree.write("sf2/Alpha.SF2", sf2);
    tree.write("sf2/real-GM.sf2", sf2);
    ASSERT_EQ(symlink(tree.at("sf2/real-GM.sf2").c_str(), tree.at("sf2/default-GM.sf2").c_str()), 0);
    tree.write("sf2/notes.txt", "not a SoundFont");
    tree.mkdir("sf2/folder.sf2");
    ASSERT_EQ(symlink("gone.sf2", tree.at("sf2/dangling.sf2").c_str()), 0);

    const std::string base = tree.at("bin/");
    EXPECT_EQ(
        soundfont_candidates(base.c_str(), tree.at("sf2").c_str()),
        (std::vector<std::string>{"soundfonts/GeneralUser-GS.sf2", base + "soundfonts/GeneralUser-GS.sf2",
                                  base + "../soundfonts/GeneralUser-GS.sf2", tree.at("sf2/default-GM.sf2"),
                                  tree.at("sf2/Alpha.SF2"), tree.at("sf2/real-GM.sf2"), tree.at("sf2/zeta.sf2")}));
    // A fresh machine: nothing of the program's own, the Debian package's file.
    std::remove(cwd.at("soundfonts/GeneralUser-GS.sf2").c_str());
    EXPECT_EQ(soundfont_candidates(nullptr, tree.at("sf2").c_str()),
              (std::vector<std::string>{tree.at("sf2/default-GM.sf2"), tree.at("sf2/Alpha.SF2"),
                                        tree.at("sf2/real-GM.sf2"), tree.at("sf2/zeta.sf2")}));
    EXPECT_EQ(soundfont_candidates(nullptr, tree.at("none").c_str()), std::vector<std::string>{});
}

TEST_F(Startup, MidiMusicFallsBackToASystemSoundFontThatLoads) {
    const char* real = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (access(real, R_OK) != 0) GTEST_SKIP() << "no timgm6mb-soundfont";
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    TempDir sf2;
    sf2.write("default-GM.sf2", "broken");  // FluidSynth refuses it; the next one is tried
    ASSERT_EQ(symlink(real, sf2.at("timgm.sf2").c_str()), 0);
    const char* saved = qx_system_soundfont_dir;
    std::string err;
    const std::string empty = sf2.at("empty");  // the pointer below must outlive the runs
    qx_system_soundfont_dir = empty.c_str();
    EXPECT_EQ(main_with({"--headless", "--sound", "S", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
    EXPECT_NE(err.find(kNoSoundFont), std::string::npos) << err;
    audio_shutdown();
    const std::string dir = sf2.path();
    qx_system_soundfont_dir = dir.c_str();
    EXPECT_EQ(main_with({"--headless", "--sound", "S", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
    EXPECT_EQ(err.find("no SoundFont"), std::string::npos) << err;
    audio_shutdown();
    qx_system_soundfont_dir = saved;
}

const CrtBinding kPrinterCrt[] = {{0x0000, "exit"}, {0x0010, "execl"}, {0x0040, "puts"}, {0, nullptr}};

// What the game's programs print goes to stdout: a windowed run that ends
// on a failure shows its last lines in the box too, after the runtime's.
TEST_F(Startup, TheErrorBoxShowsTheLastLinesTheGamePrinted) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    add_program("delta", [](CpuRegs* r) {
        // Plain texts: exit leaves this frame without running destructors.
        const char* const lines[] = {"Quavix stage 4", "one",           "two",  "",
                                     "three",          "\x88\x61 four", "five", "Can't open ST4.GFX\r"};
        for (const char* line : lines) {
            for (size_t i = 0; i <= std::strlen(line); ++i) {
                wr8(r->DS, static_cast<uint16_t>(kScratchOff + i), static_cast<uint8_t>(line[i]));
            }
            push16(r, r->DS);
            push16(r, kScratchOff);
            rt_call_far(r, nullptr, kCrtSeg, 0x0040, r->CS, 0x0060);
            r->SP = static_cast<uint16_t>(r->SP + 4);
        }
        call_exit(r, 2);
    }).crt = kPrinterCrt;
    void (*saved)(const char*) = qx_error_box;
    qx_error_box = record_box;
    g_boxes.clear();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(main_with({"--no-launcher", "--scale", "1", "--game", game.path(), "--run", "delta.exe"}), 2);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    qx_error_box = saved;
    EXPECT_EQ(g_boxes, std::vector<std::string>{"The game printed last:\none\ntwo\nthree\n?a four\nfive\n"
                                                "Can't open ST4.GFX\n"});
    EXPECT_NE(printed.find("Quavix stage 4\none\n"), std::string::npos) << "stdout has it as it was";
    SDL_Quit();  // while its display is there: no later test meets a connection to one that is gone
}

TEST_F(Startup, AWindowedRunThatEndsOnAnErrorShowsItsMessageInABox) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    add_program("beta", [](CpuRegs* r) { r->AX = 3; });  // a game's own status: no message
    add_program("gamma", [](CpuRegs* r) { rt_call_far(r, nullptr, 0x0777, 0x1234, r->CS, 0x0010); });
    add_program("epsilon", [](CpuRegs* r) {
        dos_ending_on_failed_load({.kind = LoadFailureKind::kPictureFile,
                                   .program = "epsilon",
                                   .file = "E.PIC",
                                   .device = 0,
                                   .fault = FileFault::kNotOpened});
        call_exit(r, 1);
    });
    void (*saved)(const char*) = qx_error_box;
    qx_error_box = record_box;
    const auto windowed = [&](const char* program) {
        return std::vector<std::string>{"--no-launcher", "--scale", "1", "--game", game.path(), "--run", program};
    };
    g_boxes.clear();
    std::string err;
    EXPECT_EQ(main_with(windowed("zeta.exe"), &err), 1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"No program 'zeta'\n"}) << err;
    EXPECT_NE(err.find("qx: no program 'zeta'\n"), std::string::npos) << "stderr has it as well";
    g_boxes.clear();
    EXPECT_EQ(main_with(windowed("alpha.exe"), &err), 0);
    EXPECT_EQ(main_with(windowed("beta.exe"), &err), 3);
    EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "zeta.exe"}, &err), 1);
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

    // A missing routine: the box shows the report's own line and the
    // advice, and the run ends with status 1 as it does without a window.
    EXPECT_EQ(main_with(windowed("gamma.exe"), &err), 1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Call to 0777:1234: no recompiled or native function (from 0001:0010, "
                                                "ds=0040)\nThe program file " +
                                                game.path() +
                                                "/unpacked/GAMMA.EXE may be damaged; import your DOS "
                                                "copy of the game again in the launcher\n"})
        << err;

    // A program that ends because it cannot open a file: the line that
    // names it and what to do.
    g_boxes.clear();
    EXPECT_EQ(main_with(windowed("epsilon.exe"), &err), 1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"The game file " + game.path() +
                                                "/E.PIC is missing, and the game cannot be played without it; import "
                                                "your DOS copy of the game again in the launcher\n"})
        << err;
    qx_error_box = saved;
    SDL_Quit();  // while its display is there
}

// The select program without its pattern bank: the stage-name patch's line
// about the bank stays on the terminal, and the box holds the program's own
// line once, without the terminal's tag, as the ending's box does.
TEST_F(Startup, AWindowedSelectScreensBoxWithoutItsBankHoldsOneLine) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    add_program("sel", [](CpuRegs* r) {
        dos_ending_on_failed_load({.kind = LoadFailureKind::kBankFile,
                                   .program = "sel",
                                   .file = "SEL.PAT",
                                   .device = 0,
                                   .fault = FileFault::kNotOpened});
        call_exit(r, 1);
    });
    ASSERT_EQ(std::remove(game.at("SEL.PAT").c_str()), 0);
    std::string err;
    EXPECT_EQ(main_recording_boxes({"--no-launcher", "--scale", "1", "--game", game.path(), "--run", "sel.exe"}, &err),
              1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"The game file " + game.path() +
                                                "/SEL.PAT is missing, and the game cannot be played without it; "
                                                "import your DOS copy of the game again in the launcher\n"})
        << err;
    EXPECT_NE(err.find("qvx: SEL.PAT is missing in " + game.path() + ": the game cannot go on past the intro"),
              std::string::npos)
        << "the terminal keeps it: " << err;
    SDL_Quit();
}

// The line of a game folder where nothing can be saved.
std::string nothing_kept(const std::string& folder) {
    return "qx: the game folder " + folder +
           " cannot be written (Permission denied): scores and progress are kept while the game runs but lost when "
           "it is closed; to keep them, give your user write access to the folder\n";
}
// What the game's window shows of it: no terminal tag, what is lost when,
// and what the player can do.
std::string nothing_kept_shown(const std::string& folder) {
    return "The game folder " + folder +
           " cannot be written (Permission denied). Scores and progress are kept while the game runs, but lost when "
           "it is closed. To keep them, give your user write access to the folder.";
}

// A notice's text is laid out whole in the notice's panel: only wrapped.
void expect_fits_a_notice(const std::string& text) {
    std::string laid_out = sdl_box_layout(text.c_str(), kNoticeColumns, kNoticeLines);
    std::replace(laid_out.begin(), laid_out.end(), '\n', ' ');
    EXPECT_EQ(laid_out, text) << "it fits a notice whole";
}

// A game folder where nothing can be saved: the game plays, and a headless
// run says once, before play starts, that scores and progress last only
// while the game runs. A folder that can be written says nothing.
TEST_F(Startup, AReadOnlyGameFolderIsToldOnceBeforePlayHeadless) {
    add_program("alpha", [](CpuRegs* r) {
        std::fputs("alpha plays\n", stderr);
        r->AX = 0;
    });
    const std::vector<std::string> headless = {"--headless", "--game", game.path(), "--run", "alpha.exe"};
    std::string err;
    EXPECT_EQ(main_with(headless, &err), 0);
    EXPECT_EQ(err, "alpha plays\n") << "a folder that can be written";
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write bits";
    EXPECT_EQ(main_with(headless, &err), 0);
    EXPECT_EQ(err, nothing_kept(game.path()) + "alpha plays\n");
}

std::vector<std::string> g_notices;
// Each notice's text as it is told, and its panel as the run draws it.
int record_notice(const char* text, uint32_t* pixels) {
    g_notices.emplace_back(text);
    return qx_draw_notice(text, pixels);
}
size_t g_notices_at_start = 0;  // how many the program found when it started
int g_up_at_start = 0;          // how many of them were still up then

// The notices told go to g_notices while it lives.
struct NoticesRecorded {
    HostNoticeDraw saved = qx_notice_draw;
    NoticesRecorded() { qx_notice_draw = record_notice; }
    ~NoticesRecorded() { qx_notice_draw = saved; }
    NoticesRecorded(const NoticesRecorded&) = delete;
    NoticesRecorded& operator=(const NoticesRecorded&) = delete;
};

// A windowed run tells it over the game's picture, before the program
// starts and still up as it plays (nothing waits for the player), and on the
// terminal; a headless run tells no notice. The folder is found out by
// whether a file can be made in it.
TEST_F(Startup, AReadOnlyGameFolderIsToldOverThePictureBeforePlayWindowed) {
    add_program("alpha", [](CpuRegs* r) {
        g_notices_at_start = g_notices.size();
        g_up_at_start = platform_notices_up();
        r->AX = 0;
    });
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb missing or failed)";
    setenv("DISPLAY", x.display().c_str(), 1);
    const NoticesRecorded hook;
    const std::vector<std::string> windowed = {"--no-launcher", "--scale", "1",        "--game",
                                               game.path(),     "--run",   "alpha.exe"};
    std::string err;
    {
        ReadOnlyFolder read_only(game.path());
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write bits";
        EXPECT_EQ(qx_folder_write_error(game.path().c_str()), EACCES);
        g_notices.clear();
        EXPECT_EQ(main_with(windowed, &err), 0);
        EXPECT_EQ(g_notices, std::vector<std::string>{nothing_kept_shown(game.path())});
        expect_fits_a_notice(nothing_kept_shown(game.path()));
        EXPECT_EQ(g_notices_at_start, 1u) << "told before the program started";
        EXPECT_EQ(g_up_at_start, 1) << "and still up as it played";
        EXPECT_EQ(err, nothing_kept(game.path())) << "and on the terminal";
        g_notices.clear();
        EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
        EXPECT_TRUE(g_notices.empty()) << "no notice without a window";
    }
    EXPECT_EQ(qx_folder_write_error(game.path().c_str()), 0);
    g_notices.clear();
    EXPECT_EQ(main_with(windowed, &err), 0);
    EXPECT_TRUE(g_notices.empty()) << "a folder that can be written: " << g_notices.front();
    SDL_Quit();  // while its display is there
}

// Where the game folder's path does not let the notice fit, the path is
// shown by its end, as a box shows a long path, and the notice keeps its
// words whole, that the folder cannot be written and what can help; a path
// with spaces is shortened as one. (Whole, the notice would take 8 lines of
// the 7.)
TEST_F(Startup, AReadOnlyGameFolderWithALongPathKeepsItsReasonInTheNotice) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    const NoticesRecorded hook;
    ASSERT_EQ(mkdir(cwd.at("Quavix games").c_str(), 0755), 0);
    const std::string spaced = cwd.at("Quavix games/the old game folder");
    ASSERT_EQ(symlink(game.path().c_str(), spaced.c_str()), 0);
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write bits";
    std::string err;
    g_notices.clear();
    EXPECT_EQ(main_with({"--no-launcher", "--scale", "1", "--game", spaced, "--run", "alpha.exe"}, &err), 0);
    const std::string shown =
        "The game folder ...old game folder cannot be written (Permission denied). Scores and progress are kept "
        "while the game runs, but lost when it is closed. To keep them, give your user write access to the folder.";
    EXPECT_EQ(g_notices, std::vector<std::string>{shown});
    expect_fits_a_notice(shown);
    EXPECT_EQ(err, nothing_kept(spaced)) << "the terminal's line names it whole";
    const std::string whole = sdl_wrap_text(nothing_kept_shown(spaced).c_str(), kNoticeColumns);
    EXPECT_GT(std::count(whole.begin(), whole.end(), '\n'), kNoticeLines - 1) << "whole, it would not fit";
    SDL_Quit();  // while its display is there
}

// A notice's text with a path in it: as it is where it fits; else the path
// by its end (its last 15 characters after "..."), wherever it stands.
TEST(Notices, APathIsShortenedOnlyWhereTheNoticeWouldNotFit) {
    const std::string path = "/home/player/My Games/Quavix/the game folder";
    const struct {
        std::string text, shown;
    } kCases[] = {
        {"Saved into " + path + ".", "Saved into " + path + "."},
        {std::string(230, 'x') + " in " + path, std::string(230, 'x') + " in ...the game folder"},
        {"In " + path + " " + std::string(190, 'y') + " end",
         "In ...the game folder " + std::string(190, 'y') + " end"},
        {std::string(250, 'z') + " no path", std::string(250, 'z') + " no path"},
    };
    for (const auto& c : kCases) EXPECT_EQ(qx_notice_with_path(c.text, path), c.shown) << c.text;
}

// Why the saves cannot land, for each reason a write into the game folder
// can fail with, as the player is told it: what is so of the folder and what
// can help, the same in the short notice of a save that is held and in the
// line and the notice before play. Each notice fits its panel, the one
// before play with a long path shortened.
TEST(Notices, EachReasonASaveFailsForIsToldWithWhatCanHelp) {
    const struct {
        int err;
        const char* state;  // after "the game folder"
        const char* help;   // after "to keep them, "
    } kCases[] = {
        {EACCES, "cannot be written (Permission denied)", "give your user write access to the folder"},
        {ENOSPC, "is on a full disk", "free space on that disk"},
        {EDQUOT, "is on a disk where your quota is full", "free space within your quota on that disk"},
        {EROFS, "is on a read-only disk",
         "import the game into a folder on a writable disk, or mount that disk writable"},
        {EFBIG, "cannot be written (File too large)", "raise the file size limit the game runs under (ulimit -f)"},
        {EIO, "cannot be written (Input/output error)", "import the game into a folder that can be written"},
    };
    const std::string path =
        "/media/player/A DISK WITH A LONG NAME/Games/DOS games of 1992/Shoot-em-ups/Quavix/as imported for the "
        "port/the game folder";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        char held[512];
        host_held_notice(held, sizeof held, c.err);
        EXPECT_EQ(held, std::string("Not saved: the game folder ") + c.state +
                            ". Scores and progress are kept until the game is closed. To keep them, " + c.help + ".");
        expect_fits_a_notice(held);
        const NothingKept said = qx_nothing_kept(path.c_str(), c.err);
        EXPECT_EQ(said.line, "qx: the game folder " + path + " " + c.state +
                                 ": scores and progress are kept while the game runs but lost when it is closed; to "
                                 "keep them, " +
                                 c.help + "\n");
        const std::string words = std::string(" ") + c.state +
                                  ". Scores and progress are kept while the game runs, but lost when it is closed. To "
                                  "keep them, " +
                                  c.help + ".";
        EXPECT_EQ(said.shown, "The game folder " + path + words);
        const std::string shown = qx_notice_with_path(said.shown, path);
        EXPECT_EQ(shown, "The game folder ...the game folder" + words);
        expect_fits_a_notice(shown);
    }
}

// How the saves' notices name the holder of the folder's lock, a copy of
// this process.
std::string holder_shown(const LockHolder& holder) {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return "another program (" + name + ", process " + std::to_string(holder.pid()) + ")";
}

// The save of the state record, fopen("qvx.ref", "wb"), fwrite and fclose.
void save_the_state_record(CpuRegs* r) {
    const char texts[] = "qvx.ref\0wb\0saved";
    for (uint16_t i = 0; i < sizeof texts; ++i) wr8(r->DS, static_cast<uint16_t>(kScratchOff + i), texts[i]);
    for (uint16_t w : {r->DS, uint16_t{kScratchOff + 8}, r->DS, kScratchOff}) push16(r, w);
    rt_call_far(r, nullptr, kCrtSeg, 0x0020, r->CS, 0x0040);
    const uint16_t file_off = r->AX, file_seg = r->DX;
    r->SP = static_cast<uint16_t>(r->SP + 8);
    for (uint16_t w : {file_seg, file_off, uint16_t{5}, uint16_t{1}, r->DS, uint16_t{kScratchOff + 11}}) push16(r, w);
    rt_call_far(r, nullptr, kCrtSeg, 0x0030, r->CS, 0x0050);
    r->SP = static_cast<uint16_t>(r->SP + 12);
    for (uint16_t w : {file_seg, file_off}) push16(r, w);
    rt_call_far(r, nullptr, kCrtSeg, 0x0040, r->CS, 0x0060);
    r->SP = static_cast<uint16_t>(r->SP + 4);
}

// The notices told by the time of each save's end in saves_after_the_notices_go.
std::vector<size_t> g_told_after;

// A save, then, once every notice is down (on the wall clock, at most a
// minute), two saves one after the other, as a game's save writes its
// files; the notices told after each are counted.
void saves_after_the_notices_go(CpuRegs* r) {
    g_told_after.clear();
    save_the_state_record(r);
    g_told_after.push_back(g_notices.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (platform_notices_up() > 0 && std::chrono::steady_clock::now() < until) rt_poll_slow(r, 1);
    for (int save = 0; save < 2; ++save) {
        save_the_state_record(r);
        g_told_after.push_back(g_notices.size());
    }
    r->AX = 0;
}

// A save that is held, in place of landing, once the notice that told why
// the saves do not land is down, says so again over the window, shortly,
// with what can help: the saves of a folder that cannot be written after
// the notice before play, those of a folder another program holds after
// the notice of the failed wait, and those that a file size limit cuts
// after the first one's. A save while that notice is up tells nothing more.
TEST_F(Startup, AHeldSaveAfterTheNoticeWentSaysSoAgainShortly) {
    add_program("alpha", saves_after_the_notices_go).crt = kWriterCrt;
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    const NoticesRecorded hook;
    const std::vector<std::string> windowed = {"--no-launcher", "--scale", "1",        "--game",
                                               game.path(),     "--run",   "alpha.exe"};
    const std::string again_read_only =
        "Not saved: the game folder cannot be written (Permission denied). Scores and progress are kept until the "
        "game is closed. To keep them, give your user write access to the folder.";
    std::string err;
    {
        ReadOnlyFolder read_only(game.path());
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write bits";
        g_notices.clear();
        EXPECT_EQ(main_with(windowed, &err), 0);
        EXPECT_EQ(g_notices, (std::vector<std::string>{nothing_kept_shown(game.path()), again_read_only})) << err;
        EXPECT_EQ(g_told_after, (std::vector<size_t>{1, 2, 2})) << "the first save in the notice before play";
        expect_fits_a_notice(again_read_only);
    }
    {
        LockHolder holder(game.path(), true);
        ASSERT_TRUE(holder.holds());
        const std::string again_held = "Not saved: " + holder_shown(holder) +
                                       " still holds the game folder. Scores and progress are kept until the game is "
                                       "closed.";
        g_notices.clear();
        EXPECT_EQ(main_with(windowed, &err), 0);
        ASSERT_EQ(g_notices.size(), 3u) << err;
        EXPECT_EQ(g_notices[0].substr(0, 17), "Saving waits for ");
        EXPECT_EQ(g_notices[1].substr(0, 16), "Could not save: ");
        EXPECT_EQ(g_notices[2], again_held);
        EXPECT_EQ(g_told_after, (std::vector<size_t>{2, 3, 3}));
        expect_fits_a_notice(again_held);
    }
    {
        // Saves cut short by the file size limit, which no check before
        // play sees: the first that is held tells it.
        const std::string again_too_large =
            "Not saved: the game folder cannot be written (File too large). Scores and progress are kept until the "
            "game is closed. To keep them, raise the file size limit the game runs under (ulimit -f).";
        g_notices.clear();
        {
            FileSizeLimit limit(0);  // what the run prints meanwhile is lost
            EXPECT_EQ(main_with(windowed), 0);
        }
        EXPECT_EQ(g_notices, (std::vector<std::string>{again_too_large, again_too_large}));
        EXPECT_EQ(g_told_after, (std::vector<size_t>{1, 2, 2}));
    }
    g_notices.clear();
    EXPECT_EQ(main_with(windowed, &err), 0);
    EXPECT_TRUE(g_notices.empty()) << "saves that land: " << g_notices.front();
    EXPECT_EQ(game.read("qvx.ref"), "saved");
    SDL_Quit();  // while its display is there
}

// A MIDI device without a SoundFont that loads: a windowed run tells it
// over the game's picture before the program starts (still up as it
// plays), and on the terminal; a headless run prints the line alone. A
// SoundFont that loads says nothing.
TEST_F(Startup, MidiMusicThatCannotPlayIsToldOverThePictureBeforePlay) {
    const char* real = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (access(real, R_OK) != 0) GTEST_SKIP() << "no timgm6mb-soundfont";
    add_program("alpha", [](CpuRegs* r) {
        g_notices_at_start = g_notices.size();
        g_up_at_start = platform_notices_up();
        r->AX = 0;
    });
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    struct Hooks {
        HostNoticeDraw saved = qx_notice_draw;
        const char* saved_system_dir = qx_system_soundfont_dir;
        Hooks() { qx_notice_draw = record_notice; }
        ~Hooks() {
            qx_notice_draw = saved;
            qx_system_soundfont_dir = saved_system_dir;
        }
    } hooks;
    const std::string no_system = cwd.at("no-system-sf2");
    qx_system_soundfont_dir = no_system.c_str();
    const std::vector<std::string> windowed = {"--no-launcher", "--scale",   "1",     "--sound",  "S",
                                               "--game",        game.path(), "--run", "alpha.exe"};
    std::string err;
    g_notices.clear();
    EXPECT_EQ(main_with(windowed, &err), 0);
    // What the player can do about it, where the terminal's line names an option.
    EXPECT_EQ(g_notices, std::vector<std::string>{
                             "No SoundFont could be loaded, so the music is silent. For music, choose ADLIB FM in the "
                             "launcher, or install a General MIDI SoundFont (on Debian: sudo apt install "
                             "fluid-soundfont-gm)."});
    EXPECT_EQ(g_notices_at_start, 1u) << "told before the program started";
    EXPECT_EQ(g_up_at_start, 1) << "and still up as it played";
    EXPECT_NE(err.find(kNoSoundFont), std::string::npos) << "and on the terminal: " << err;
    g_notices.clear();
    EXPECT_EQ(main_with({"--headless", "--sound", "S", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
    EXPECT_TRUE(g_notices.empty()) << "no notice without a window";
    EXPECT_EQ(err, kNoSoundFont);
    std::vector<std::string> with_soundfont = windowed;
    with_soundfont.insert(with_soundfont.begin(), {"--soundfont", real});
    EXPECT_EQ(main_with(with_soundfont, &err), 0);
    EXPECT_TRUE(g_notices.empty()) << "a SoundFont that loads: " << g_notices.front();
    SDL_Quit();  // while its display is there
}

// The notices up after each save of save_the_state_record_twice.
int g_notices_up_after[2];

// The game's save of its state record, fopen("qvx.ref", "wb"), twice, as
// the end of a stage saves more than once; the streams that open are left
// for the end of the run.
void save_the_state_record_twice(CpuRegs* r) {
    const char texts[] = "qvx.ref\0wb";
    for (uint16_t i = 0; i < sizeof texts; ++i) wr8(r->DS, static_cast<uint16_t>(kScratchOff + i), texts[i]);
    for (int save = 0; save < 2; ++save) {
        for (uint16_t w : {r->DS, uint16_t{kScratchOff + 8}, r->DS, kScratchOff}) push16(r, w);
        rt_call_far(r, nullptr, kCrtSeg, 0x0020, r->CS, 0x0040);
        r->SP = static_cast<uint16_t>(r->SP + 8);
        g_notices_up_after[save] = platform_notices_up();
    }
    r->AX = 0;
}

// A save that waits for another program holding the game folder tells it
// over the window while it waits, naming the program, and then that the
// save failed and what that means for the player: once the wait is over
// only that notice is up, and the game goes on under it. The next save of
// the run fails at once, without a wait (no waiting line) and without
// another notice. A headless run prints the same lines and tells no notice.
TEST_F(Startup, AWindowedSaveThatWaitsForTheFolderShowsTheWaitAndTheFailureOverThePicture) {
    add_program("alpha", save_the_state_record_twice).crt = kWriterCrt;
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    const NoticesRecorded hook;
    game.write("QVX.REF", "the old state record");
    LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    const std::string waiting = "qx: waiting for another program that holds the game folder (an import?)\n";
    const std::string failed =
        "qx: could not write " + game.at("QVX.REF") + ": another program holds the game folder; the old file is kept\n";
    const std::string holder_named = holder_shown(holder);
    const std::string waiting_shown = "Saving waits for " + holder_named +
                                      ", which holds the game folder. The game goes on when it lets go, or in 5 "
                                      "seconds without the save. End that program to save now.";
    const std::string failed_shown = "Could not save: " + holder_named +
                                     " still holds the game folder. Progress and scores are kept while the game "
                                     "runs, but lost when it is closed. End that program so that the next saves can "
                                     "land.";
    std::string err;
    g_notices.clear();
    EXPECT_EQ(main_with({"--no-launcher", "--scale", "1", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
    EXPECT_EQ(g_notices, (std::vector<std::string>{waiting_shown, failed_shown}));
    for (const std::string& shown : g_notices) expect_fits_a_notice(shown);
    EXPECT_EQ(g_notices_up_after[0], 1) << "the failure's: the wait's went when it ended";
    EXPECT_EQ(g_notices_up_after[1], 1);
    EXPECT_EQ(err, waiting + failed + failed) << "the second save did not wait";
    EXPECT_EQ(platform_notices_up(), 0) << "the window went with the run";
    g_notices.clear();
    EXPECT_EQ(main_with({"--headless", "--game", game.path(), "--run", "alpha.exe"}, &err), 0);
    EXPECT_TRUE(g_notices.empty()) << "no notice without a window";
    EXPECT_EQ(err, waiting + failed + failed) << "a new run waits once again";
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    SDL_Quit();  // while its display is there
}

// What libraries print (ALSA's lines when no sound card answers, a line of
// another thread) and the notice of a silent run stay on the terminal: the
// box shows the program's own message alone.
TEST_F(Startup, TheErrorBoxLeavesOutWhatLibrariesPrint) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    add_program("delta", [](CpuRegs* r) {
        {
            std::thread library(
                [] { std::fputs("ALSA lib pcm.c:8568:(snd_pcm_recover) underrun occurred\n", stderr); });
            library.join();
        }
        std::fputs("qx: delta: ST4.GFX is damaged; import your DOS copy of the game again in the launcher\n", stderr);
        r->AX = 1;
    });
    // ALSA with a configuration that has no default device: it prints its
    // lines and the sound device cannot be opened.
    cwd.write("empty-alsa.conf", "");
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", cwd.at("empty-alsa.conf").c_str(), 1);
    std::string err;
    EXPECT_EQ(
        main_recording_boxes({"--no-launcher", "--scale", "1", "--game", game.path(), "--run", "delta.exe"}, &err), 1);
    unsetenv("ALSA_CONFIG_PATH");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"delta: ST4.GFX is damaged; import your DOS copy of the game "
                                                "again in the launcher\n"})
        << err;
    for (const char* line : {"audio: no output device, continuing silently\n", "Unknown PCM default\n",
                             "underrun occurred\n", "qx: delta: ST4.GFX is damaged"}) {
        EXPECT_NE(err.find(line), std::string::npos) << "the terminal has " << line << ": " << err;
    }
    SDL_Quit();
}

// A run that printed many lines before the one it ended on: the box holds
// each line once, the last of them, and so the message the run ended on.
TEST_F(Startup, TheErrorBoxEndsWithTheMessageTheRunEndedOn) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    add_program("delta", [](CpuRegs* r) {
        for (int i = 0; i < 3; ++i) std::fputs("qx: could not write /g/QVX.REF: the old file is kept\n", stderr);
        for (int i = 1; i <= 12; ++i) std::fprintf(stderr, "qx: note %d\n", i);
        std::fputs("qx: delta: ST4.GFX is damaged; import your DOS copy of the game again in the launcher\n", stderr);
        r->AX = 1;
    });
    std::string err;
    EXPECT_EQ(
        main_recording_boxes({"--no-launcher", "--scale", "1", "--game", game.path(), "--run", "delta.exe"}, &err), 1);
    std::string want;
    for (int i = 2; i <= 12; ++i) want += "Note " + std::to_string(i) + "\n";
    want += "delta: ST4.GFX is damaged; import your DOS copy of the game again in the launcher\n";
    EXPECT_EQ(g_boxes, std::vector<std::string>{want}) << err;
    SDL_Quit();
}

// The box's text from what a windowed run kept: each line of stderr once,
// where it came last, so that the line the run ended on is the last even
// when it came before too; then what the game printed.
TEST(ErrorBoxText, EachLineOnceWhereItCameLast) {
    const struct {
        const char* err;
        const char* out;
        bool out_cut;
        const char* text;
    } kCases[] = {
        {"qx: A\nqx: B\nqx: A\n", "", false, "B\nA\n"},
        {"qx: A\n  at 0001:0010\n[call dump]\nqx: calls:\nqx: B\r\n", "", false, "A\nB\n"},
        {"qx: A\n", "the end of a line\nFile not found\n", true, "A\nThe game printed last:\nFile not found\n"},
        {"qx: A\n", "Quavix\n\n \nFile not found", false, "A\nThe game printed last:\nQuavix\nFile not found\n"},
        // The terminal's tags go, and a first letter left small is made capital.
        {"qx: stg1: cannot open it\naudio: no device\nqx: the folder\nplain line\n", "", false,
         "stg1: cannot open it\nNo device\nThe folder\nPlain line\n"},
    };
    for (const auto& c : kCases) EXPECT_EQ(qx_error_box_text(c.err, c.out, c.out_cut), c.text) << c.err;
}

// Whatever stderr held, the box's text ends on the last line it keeps:
// random runs of a few lines that come again, details and dump headers
// among them. At most 12 lines, each once.
TEST(ErrorBoxText, TheLineTheRunEndedOnIsAlwaysTheLast) {
    const char* const kLines[] = {"qx: could not write /g/QVX.REF: kept",
                                  "qx: note",
                                  "  a detail",
                                  "[call dump]",
                                  "qx: the calls:",
                                  "qx: the message",
                                  "audio: silent"};
    // Each line as the box shows it (none for those it leaves out).
    const std::map<std::string, std::string> kShown = {
        {"qx: could not write /g/QVX.REF: kept", "Could not write /g/QVX.REF: kept"},
        {"qx: note", "Note"},
        {"qx: the message", "The message"},
        {"audio: silent", "Silent"}};
    std::mt19937 random(20261219);
    for (int n = 0; n < 20000; ++n) {
        std::string err, last;
        for (const std::string& line : random_lines(random, kLines, 30)) {
            err += line + "\n";
            if (kShown.count(line)) last = kShown.at(line) + "\n";
        }
        const std::string text = qx_error_box_text(err, "", false);
        ASSERT_GE(text.size(), last.size()) << err;
        ASSERT_EQ(text.substr(text.size() - last.size()), last) << err << "\nshown:\n" << text;
        ASSERT_LE(std::count(text.begin(), text.end(), '\n'), 12) << err;
        for (const auto& [line, shown] : kShown) {
            const std::string whole = shown + "\n";
            const size_t at = ("\n" + text).find("\n" + whole);
            if (at != std::string::npos) {
                ASSERT_EQ(("\n" + text).find("\n" + whole, at + 1), std::string::npos) << "once: " << line;
            }
        }
    }
}

// A damaged program image calls an address without a routine or jumps where
// no code is: the report, the advice naming the program file, and the
// process ends with status 1, not by a signal.
TEST_F(Startup, AFatalReportEndsTheRunWithStatusOneAndTheAdvice) {
    const struct {
        const char* program;
        Action main;
        std::string report;  // its first line
    } kCases[] = {
        {"alpha", [](CpuRegs* r) { rt_call_far(r, nullptr, 0x0777, 0x1234, r->CS, 0x0010); },
         "call to 0777:1234: no recompiled or native function (from 0001:0010, ds=0040)\n"},
        {"beta", [](CpuRegs* r) { rt_call_near(r, nullptr, kMainSeg, 0x0300, 0x0020); },
         "call to 0001:0300: no recompiled or native function (from 0001:0020, ds=0040)\n"},
        {"gamma", [](CpuRegs* r) { fault_computed_jmp(r, code_addr(kMainSeg, 0x0044)); },
         "recomp fault 4 (computed jmp) at image 00054\n"},
    };
    for (const auto& c : kCases) add_program(c.program, c.main);
    refresh_tables();
    for (const auto& c : kCases) {
        std::string upper = c.program;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::vector<std::string> args = {"quavix", "--headless", "--game", game.path(), "--run", c.program};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EXIT(std::exit(qx_main(static_cast<int>(args.size()), argv.data())), ::testing::ExitedWithCode(1),
                    "^" + re_escape(c.report) + "(.|\n)*" + re_escape(damaged_advice(upper)))
            << c.program;
    }
}

TEST_F(Startup, AGameFolderNameTooLongForItsBufferIsRefusedNotCut) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 0; });
    // A long name that leads to the game folder after all ("/./" repeated).
    std::string via_dots = game.path();
    while (via_dots.size() < 1100) via_dots += "/.";
    std::string err;
    EXPECT_EQ(main_with({"--headless", "--game", via_dots, "--run", "alpha.exe"}, &err), 1);
    EXPECT_EQ(err, "qx: the game folder's name is too long (" + std::to_string(via_dots.size()) +
                       " characters, at most 1023): " + via_dots.substr(0, 60) + "...\n");
    EXPECT_EQ(main_with({"--launcher-shot", cwd.at("l.ppm"), "--game", via_dots}, &err), 1);
    EXPECT_NE(err.find("qx: the game folder's name is too long"), std::string::npos) << err;
    EXPECT_EQ(cwd.read("l.ppm"), "<missing>");
    // Within the buffer the same folder works.
    std::string fits = game.path();
    while (fits.size() < 1020) fits += "/.";
    EXPECT_EQ(main_with({"--headless", "--game", fits, "--run", "alpha.exe"}, &err), 0) << err;
}

}  // namespace
}  // namespace qxtest
