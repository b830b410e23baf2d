#include "run/startup.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "core/joined.h"
#include "core/memory.h"
#include "core/switches.h"
#include "game/program_control/state_record.h"
#include "run/cheat.h"
#include "run/front.h"
#include "run/notice.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "run/game_hooks.h"
#include "dos/host_files.h"
#include "dos/program_files.h"
#include "run/runner.h"
#include "run/traces.h"
#include "host/audio.h"
#include "host/capture.h"
#include "host/midi.h"
#include "host/soundfont.h"
#include "host/poll.h"
#include "host/ports.h"
#include "host/sdl_video.h"
#include "host/thread_times.h"
#include "host/vga.h"
#include "host/voice.h"
#include "host/watchdog.h"
#include "launcher/game_import.h"
#include "launcher/launcher.h"

std::jmp_buf g_exit_jb;
int32_t g_exit_code = 0;

// --- options -----------------------------------------------------------------------

void print_usage(const char* argv0) {
    std::fprintf(stderr,
                 "\n"
                 "Usage: %s [options]\n"
                 "  (no options)      open the launcher\n"
                 "  --no-launcher     start the game directly with the options below\n"
                 "  --game DIR        game files (default: launcher setting, else work/game)\n"
                 "  --launcher-shot F render the launcher to F.ppm and exit (docs)\n"
                 "  --sound X         music device: A (AdLib/Sound Blaster FM, default), I (PC speaker)\n"
                 "                    M (MT-32), S (Sound Canvas): MIDI, played with a SoundFont\n"
                 "                    R: the one the game stored in qvx.ref\n"
                 "  --soundfont F     General MIDI SoundFont for M and S\n"
                 "                    (default: soundfonts/GeneralUser-GS.sf2 here or next to the program,\n"
                 "                    else the system's in /usr/share/sounds/sf2)\n"
                 "  --skip-intro      start at the menu (Esc/Space also skips the intro)\n"
                 "  --no-stage-fade   hard cut when a stage ends, as the original on a fast PC\n"
                 "  --no-voice        no Sound Blaster speech\n"
                 "  --run PROG ARGS.. start at a program instead of QVX.EXE, e.g.\n"
                 "                    --run stg1 k         (stage 1; stg1..stg5, prolog k P, sel k a, epilog k)\n"
                 "                    --run qvx r r S      (menu route)\n"
                 "  --scale N         window scale (default 3)\n"
                 "  --fullscreen\n"
                 "  --verbose\n"
                 "  --headless --seconds S --shots T:file.ppm,... --keys T:KEY,... --record DIR "
                 "[--record-fps N] [--wav F]\n"
                 "\n"
                 "Debug environment: QX_TRACE_EXEC=1, QX_CALLHIST=1\n",
                 argv0);
}

static StartParse bad_option(const char* argv0) {
    print_usage(argv0);
    return StartParse::Error;
}

// The whole text as a number; false (with a message) for anything else, so
// that a mistyped value is not silently taken as 0.
static bool number_option(const char* name, const char* text, bool integer, double* out) {
    char* end = nullptr;
    errno = 0;
    const double v = integer ? static_cast<double>(std::strtol(text, &end, 10)) : std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || (integer && (v < INT32_MIN || v > INT32_MAX))) {
        std::fprintf(stderr, "Bad value for %s: %s\n", name, text);
        return false;
    }
    *out = v;
    return true;
}

// The options that take a value (--run takes the rest of the line).
static bool is_value_option(const char* a) {
    static const char* const kValueOptions[] = {"--game",   "--launcher-shot", "--sound", "--soundfont",
                                                "--scale",  "--seconds",       "--shots", "--keys",
                                                "--record", "--record-fps",    "--wav",   "--run"};
    for (const char* name : kValueOptions) {
        if (std::strcmp(a, name) == 0) return true;
    }
    return false;
}

StartParse parse_options(int argc, char** argv, StartOptions* o) {
    *o = StartOptions{};
    o->platform.scale = 3;
    o->platform.aspect = 1;
    PlatformOptions& p = o->platform;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool has_value = i + 1 < argc;
        auto is = [&](const char* name) { return std::strcmp(a, name) == 0; };
        auto takes = [&](const char* name) { return has_value && is(name); };
        if (!has_value && is_value_option(a)) {
            std::fprintf(stderr, "%s needs a value\n", a);
            return bad_option(argv[0]);
        }
        if (is("--help") || is("-h")) {
            print_usage(argv[0]);
            return StartParse::Help;
        } else if (is("--no-launcher")) {
            o->direct = 1;
        } else if (takes("--game")) {
            o->game = argv[++i];
        } else if (takes("--launcher-shot")) {
            o->launcher_shot = argv[++i];
        } else if (takes("--sound")) {
            o->sound = argv[++i];
            // Its first letter names the device, in either case, or R the one
            // the state record holds, as the front program reads them; any
            // other would reach the front program, which prints its usage
            // line and ends as if the game had been played.
            if (!o->sound[0] || !std::strchr("IAMSR", std::toupper(static_cast<unsigned char>(o->sound[0])))) {
                std::fprintf(stderr,
                             "Bad value for --sound: %s (the music device: I, A, M or S, or R for the one the game "
                             "stored)\n",
                             o->sound);
                return bad_option(argv[0]);
            }
        } else if (takes("--soundfont")) {
            o->soundfont = argv[++i];
        } else if (is("--no-voice")) {
            o->voice = 0;
        } else if (is("--skip-intro")) {
            o->skip_intro = 1;
        } else if (is("--no-stage-fade")) {
            o->stage_fade = 0;
        } else if (takes("--scale")) {
            double v = 0;
            if (!number_option(a, argv[++i], true, &v)) return bad_option(argv[0]);
            p.scale = static_cast<int32_t>(v);
        } else if (is("--fullscreen")) {
            p.fullscreen = 1;
        } else if (is("--verbose")) {
            p.verbose = 1;
        } else if (is("--headless")) {
            p.headless = 1;
            o->direct = 1;
        } else if (takes("--seconds")) {
            if (!number_option(a, argv[++i], false, &p.seconds)) return bad_option(argv[0]);
            if (!(p.seconds >= 0) || std::isinf(p.seconds)) {  // a run that would never end (0: no limit)
                std::fprintf(stderr, "Bad value for --seconds: %s (a number of seconds, 0 for no limit)\n", argv[i]);
                return bad_option(argv[0]);
            }
        } else if (takes("--shots")) {
            p.shots = argv[++i];
            o->direct = 1;
        } else if (takes("--keys")) {
            p.keys = argv[++i];
            o->direct = 1;
        } else if (takes("--record")) {
            p.record = argv[++i];
            o->direct = 1;
        } else if (takes("--record-fps")) {
            if (!number_option(a, argv[++i], false, &p.record_fps)) return bad_option(argv[0]);
        } else if (takes("--wav")) {
            p.wav = argv[++i];
        } else if (takes("--run")) {
            o->direct = 1;
            o->run_list = argv + i + 1;
            o->run_count = argc - i - 1;
            break;
        } else {
            std::fprintf(stderr, "Unknown option: %s\n", a);
            return bad_option(argv[0]);
        }
    }
    // A window's sound goes to the audio device only: rather than end the
    // run without the file asked for, and without a word, it is refused.
    if (p.wav && !p.headless) {
        std::fprintf(stderr, "--wav writes the sound of a headless run only: add --headless, or leave out --wav (%s)\n",
                     p.wav);
        return StartParse::Error;
    }
    return StartParse::Run;
}

// --- hooks ---------------------------------------------------------------------------

void on_exit_request(int32_t code) {
    ch_dump();
    g_exit_code = code;
    std::longjmp(g_exit_jb, 1);
}

int getch_hook(CpuRegs* regs) { return platform_bios_getkey(regs); }

// --- start-up steps --------------------------------------------------------------------

// The letter of the music device the front program will set: --sound's own
// (in capitals), or for R the device the state record holds.
static char played_device(const char* sound) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(sound[0])));
    if (letter != 'R') return letter;
    uint8_t rec[kStateRecordBytes] = {};
    qx_read_state_record(rec);
    switch (rec[StateRecord::device.off]) {
        case kDeviceMt32:
            return 'M';
        case kDeviceSc55:
            return 'S';
        case kDeviceSpeaker:
            return 'I';
        default:
            return 'A';
    }
}

// The launcher's settings in place of the options.
static void apply_launcher(const LauncherConfig& cfg, StartOptions* o) {
    static const char* const kDevices[4] = {"A", "I", "M", "S"};
    o->sound = kDevices[cfg.music_device & 3];
    o->voice = cfg.voice;
    o->skip_intro = cfg.skip_intro;
    o->stage_fade = cfg.stage_fade;
    o->platform.scale = cfg.scale;
    o->platform.fullscreen = cfg.fullscreen;
    o->platform.aspect = cfg.aspect_4_3;
    o->platform.autofire = cfg.autofire;
    cheat_set_infinite_shield(cfg.infinite_shields);
    audio_set_master_volume(cfg.volume_master);
    audio_set_music_volume(cfg.volume_music);
    audio_set_sfx_volume(cfg.volume_music);  // the speaker follows the music volume
    audio_set_voice_volume(cfg.volume_voice);
}

// A folder with the game's DOS files in which none of the nine programs has
// been unpacked: it has not been imported.
static bool needs_import(const char* game) {
    if (!game[0] || !exists(game, "QVX.EXE")) return false;
    const std::string unpacked = std::string(game) + "/unpacked";
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        std::string image = row->program;
        for (char& c : image) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (exists(unpacked.c_str(), (image + ".EXE").c_str())) return false;
    }
    return true;
}

// --- the error box of windowed runs --------------------------------------------------

// While a windowed run goes on, stderr is a stream that writes to the same
// file descriptor and captures the first kErrCaptured bytes, and stdout (where the
// game's own programs print) one that captures the last kOutCaptured bytes, so
// that a run ending on an error can show both to a user who has no
// terminal. Of stderr only the program's own lines are captured: what the
// libraries print while they bring up the sound (ALSA's lines when no card
// answers, the SoundFont loaders') and whatever another thread writes (the
// sound device's, a library's own) goes to the terminal alone.
static constexpr size_t kErrCaptured = 8192;
static constexpr size_t kOutCaptured = 2048;
static constexpr int kErrLinesShown = 12;
static constexpr int kOutLinesShown = 6;
static FILE* s_plain_stderr = nullptr;
static FILE* s_plain_stdout = nullptr;
static char s_err_captured[kErrCaptured];
static size_t s_err_len = 0;
static char s_out_captured[kOutCaptured];
static size_t s_out_len = 0;
static bool s_out_cut = false;  // its start was dropped
// The captured text is written on the game's thread and read at a stall on the
// watchdog's, which may come while the game's thread prints; once read
// there it is closed: nothing more is captured.
static std::mutex s_capture_lock;
static bool s_capture_closed = false;              // under s_capture_lock
static std::atomic<std::thread::id> s_err_thread;  // whose lines are captured: the program's
static bool s_capture_paused = false;  // a library is being brought up: nothing captured (read on that thread only)

static void write_fd(int fd, const char* buf, size_t n) {
    for (size_t done = 0; done < n;) {
        const ssize_t w = write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

static ssize_t tee_err_write(void*, const char* buf, size_t n) {
    write_fd(STDERR_FILENO, buf, n);
    if (std::this_thread::get_id() != s_err_thread.load(std::memory_order_relaxed) || s_capture_paused) {
        return static_cast<ssize_t>(n);
    }
    const std::lock_guard<std::mutex> lock(s_capture_lock);
    if (s_capture_closed) return static_cast<ssize_t>(n);
    const size_t keep = std::min(n, kErrCaptured - s_err_len);
    std::memcpy(s_err_captured + s_err_len, buf, keep);
    s_err_len += keep;
    return static_cast<ssize_t>(n);
}

static ssize_t tee_out_write(void*, const char* buf, size_t n) {
    write_fd(STDOUT_FILENO, buf, n);
    const std::lock_guard<std::mutex> lock(s_capture_lock);
    if (s_capture_closed) return static_cast<ssize_t>(n);
    if (n >= kOutCaptured) {
        std::memcpy(s_out_captured, buf + n - kOutCaptured, kOutCaptured);
        s_out_len = kOutCaptured;
        s_out_cut = true;
    } else {
        if (s_out_len + n > kOutCaptured) {
            const size_t drop = s_out_len + n - kOutCaptured;
            std::memmove(s_out_captured, s_out_captured + drop, s_out_len - drop);
            s_out_len -= drop;
            s_out_cut = true;
        }
        std::memcpy(s_out_captured + s_out_len, buf, n);
        s_out_len += n;
    }
    return static_cast<ssize_t>(n);
}

// A stream over write that replaces *stream; its old value goes to *plain.
static void tee_start(FILE** stream, FILE** plain, cookie_write_function_t* write) {
    cookie_io_functions_t io{};
    io.write = write;
    FILE* tee = fopencookie(nullptr, "w", io);
    if (!tee) return;
    std::setvbuf(tee, nullptr, _IONBF, 0);
    std::fflush(*stream);
    *plain = *stream;
    *stream = tee;
}

static void tee_stop(FILE** stream, FILE** plain) {
    if (!*plain) return;
    FILE* tee = *stream;
    *stream = *plain;
    *plain = nullptr;
    std::fclose(tee);
}

static void capture_start() {
    s_err_len = s_out_len = 0;
    s_capture_closed = false;
    s_out_cut = false;
    s_err_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    s_capture_paused = false;
    tee_start(&stderr, &s_plain_stderr, tee_err_write);
    tee_start(&stdout, &s_plain_stdout, tee_out_write);
}

static void capture_stop() {
    tee_stop(&stderr, &s_plain_stderr);
    tee_stop(&stdout, &s_plain_stdout);
}

// Around the bring-up of a library: what is printed stays on the terminal.
static void capture_pause(bool held) {
    std::fflush(stderr);
    s_capture_paused = held;
}

// The lines of text[0, len) that pass keep(line start, length), in order.
template <typename Keep>
static std::vector<std::string> captured_lines(const char* text, size_t len, Keep keep) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < len;) {
        const char* start = text + at;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', len - at));
        size_t n = nl ? static_cast<size_t>(nl - start) : len - at;
        at += n + 1;
        while (n > 0 && start[n - 1] == '\r') --n;  // DOS line ends
        if (n > 0 && keep(start, n)) lines.emplace_back(start, n);
    }
    return lines;
}

std::string qx_error_box_text(std::string_view err, std::string_view out, bool out_cut) {
    std::string text;
    auto errs = captured_lines(err.data(), err.size(), [](const char* start, size_t n) {
        return start[0] != ' ' && start[0] != '[' && start[n - 1] != ':';
    });
    sdl_lines_once(&errs);
    for (size_t i = errs.size() > kErrLinesShown ? errs.size() - kErrLinesShown : 0; i < errs.size(); ++i) {
        text += sdl_player_text(errs[i].c_str()) + "\n";
    }
    // A line cut at the start of what is captured is not shown.
    if (out_cut) {
        const size_t nl = out.find('\n');
        out = nl == std::string_view::npos ? std::string_view() : out.substr(nl + 1);
    }
    auto printed = captured_lines(out.data(), out.size(), [](const char* start, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (start[i] != ' ' && start[i] != '\t') return true;
        }
        return false;
    });
    if (printed.empty()) return text;
    text += "The game printed last:\n";
    for (size_t i = printed.size() > kOutLinesShown ? printed.size() - kOutLinesShown : 0; i < printed.size(); ++i) {
        for (char& c : printed[i]) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        }
        text += printed[i] + "\n";
    }
    return text;
}

std::string qx_captured_message() {
    const std::lock_guard<std::mutex> lock(s_capture_lock);
    return qx_error_box_text(std::string_view(s_err_captured, s_err_len), std::string_view(s_out_captured, s_out_len),
                             s_out_cut);
}

// Over the game's window while it is shown (a stall's box comes once the
// watchdog has hidden it).
static void sdl_error_box(const char* text) {
    SDL_Window* over = g_win && (SDL_GetWindowFlags(g_win) & SDL_WINDOW_SHOWN) ? g_win : nullptr;
    sdl_show_box(SDL_MESSAGEBOX_ERROR, "Quavix", text, over);
}

void (*qx_error_box)(const char* text) = sdl_error_box;

HostNoticeDraw qx_notice_draw = qx_draw_notice;

void qx_terminal_line(const char* line) { std::fputs(line, s_plain_stderr ? s_plain_stderr : stderr); }

// What the run will not do, told once before play: the line goes to the
// terminal (not to what a windowed run captures for an error box); a windowed
// run shows it over the game's picture for its first seconds as well, as
// `player` says it (the line itself without its tag when null).
// Gives the notice's id (0: none).
static int tell_before_play(const char* line, const char* player = nullptr) {
    qx_terminal_line(line);
    return platform_notice(player ? player : line);
}

NothingKept qx_nothing_kept(const char* game, int err) {
    const HostSaveTrouble t = host_save_trouble(err);
    const std::string help = t.help ? t.help : "";
    NothingKept said;
    said.line = joined({"qx: the game folder ", game, " ", t.state,
                        ": scores and progress are kept while the game runs but lost when it is closed",
                        t.help ? "; to keep them, " : "", help, "\n"});
    said.shown = joined({"The game folder ", game, " ", t.state,
                         ". Scores and progress are kept while the game runs, but lost when it is closed.",
                         t.help ? " To keep them, " : "", help, t.help ? "." : ""});
    return said;
}

// A game folder where no save can be made: the game plays, and every save
// fails (each with its line on stderr) but is held by the run, which reads
// it from then on; so the player is told that scores and progress last
// until the game is closed, and what can help.
static void tell_if_nothing_is_kept(const char* game) {
    const int err = qx_folder_write_error(game);
    if (!err) return;
    const NothingKept said = qx_nothing_kept(game, err);
    host_saves_told(tell_before_play(said.line.c_str(), qx_notice_with_path(said.shown, game).c_str()));
}

// A MIDI music device without a SoundFont that loads: the music is silent.
static constexpr char kNoSoundFont[] =
    "audio: no SoundFont could be loaded, so MIDI music is silent in this run; install one (on Debian: sudo apt "
    "install fluid-soundfont-gm) or give --soundfont F with a General MIDI SoundFont\n";
static constexpr char kNoSoundFontNotice[] =
    "No SoundFont could be loaded, so the music is silent. For music, choose ADLIB FM in the launcher, or install "
    "a General MIDI SoundFont (on Debian: sudo apt install fluid-soundfont-gm).";

// A windowed run ends on an error: the captured message in a box as well.
static void show_captured_errors() {
    const std::string text = qx_captured_message();
    capture_stop();
    if (!text.empty() && qx_error_box) qx_error_box(text.c_str());
}

// A windowed run that the watchdog ends on a stall: the run's captured lines and
// the watchdog's in the error box, as at the end of a run (from the
// watchdog's thread, which holds the window). The game's thread, stuck in
// its code, may still print: what it printed before is taken under the
// captured text's lock, and nothing more is captured; a print that holds the lock
// for over a second leaves the watchdog's line alone in the box.
static void show_stall_box(const char* line) {
    std::string err, out;
    bool out_cut = false;
    bool taken = s_capture_lock.try_lock();
    for (int tries = 0; !taken && tries < 1000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        taken = s_capture_lock.try_lock();
    }
    if (taken) {
        s_capture_closed = true;
        err.assign(s_err_captured, s_err_len);
        out.assign(s_out_captured, s_out_len);
        out_cut = s_out_cut;
        s_capture_lock.unlock();
    }
    if (!err.empty() && err.back() != '\n') err += '\n';  // the captured text ran out inside a line
    err += line;
    const std::string text = qx_error_box_text(err, out, out_cut);
    if (qx_error_box) qx_error_box(text.c_str());
}

static std::jmp_buf s_fault_jb;
static bool s_faulted = false;  // the run ended on a fault (set after the jump)

// After the report of a call to an address without a routine or of a
// fault: what the running program met is not in its image as the import
// made it.
static void report_damaged_program() {
    const char* image = qx_running_image();
    std::fprintf(stderr, "qx: %s%s may be damaged; import your DOS copy of the game again in the launcher\n",
                 *image ? "the program file " : "a program file of the game", image);
    std::fflush(stderr);
}

static void print_stats() {
    HostStats host{};
    platform_stats(&host);
    std::fprintf(stderr, "exit %d: %llu frames, %llu timer IRQs, %llu keyboard IRQs\n", g_exit_code,
                 static_cast<unsigned long long>(host.frames), static_cast<unsigned long long>(host.timer_irqs),
                 static_cast<unsigned long long>(host.other_irqs));
    AudioStats audio{};
    audio_stats(&audio);
    std::fprintf(stderr, "audio: %u opl writes, %u midi bytes, %u voice clips, %u voice frames\n", audio.opl_writes,
                 audio.midi_bytes, audio.voice_clips, audio.voice_frames);
}

// --- run times (QX_RUN_TIMES) -------------------------------------------------------
//
// Where a run's time went, for profiling: wall time since the program was
// loaded, the main thread's processor time and its waits for the audio
// render thread, and that thread's own figures (AheadTimes), as one line on
// stderr at the end.

static const double s_loaded_ms = clock_ms(CLOCK_MONOTONIC);

// `over_ms`: when the game ended (the frames still being rendered are
// waited for after it).
static void print_run_times(double over_ms) {
    AheadTimes a{};
    audio_ahead_times(&a);
    std::fprintf(stderr,
                 "run times: wall %.1f ms, game over at %.1f ms; main thread %.1f ms processor time, %.1f ms "
                 "waiting for a processor, waited %.1f ms in %u waits; %u render threads, from %.1f ms to %.1f ms, "
                 "%.1f ms processor time, %.1f ms waiting for a processor, %llu chip frames, asleep %.1f ms in %u "
                 "sleeps\n",
                 clock_ms(CLOCK_MONOTONIC) - s_loaded_ms, over_ms - s_loaded_ms, clock_ms(CLOCK_THREAD_CPUTIME_ID),
                 runqueue_wait_ms(), a.emu_waited_ms, a.emu_waits, a.threads,
                 a.threads ? a.started_ms - s_loaded_ms : 0.0, a.threads ? a.ended_ms - s_loaded_ms : 0.0,
                 a.thread_cpu_ms, a.thread_runqueue_ms, static_cast<unsigned long long>(a.chip_frames), a.asleep_ms,
                 a.sleeps);
}

// After the reason why no window opens.
static constexpr char kNoWindowAdvice[] =
    "qx: no window can be opened here; to play without one, give --headless (see --help)\n";

int qx_main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) fails with EFBIG like
    // one on a full disk, and its writer names it and removes what it cut,
    // instead of the signal's default ending the whole program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    StartOptions o;
    switch (parse_options(argc, argv, &o)) {
        case StartParse::Help:
            return 0;
        case StartParse::Error:
            return 1;
        case StartParse::Run:
            break;
    }
    traces_from_env();
    qx_soundfont_given = o.soundfont;

    launcher_config_use("quavix.ini", "Quavix");
    LauncherConfig cfg;
    launcher_config_load(&cfg);
    if (std::strcmp(cfg.game_dir, "zelkor") == 0) cfg.game_dir[0] = '\0';

    // A --game folder that the launcher's record cannot hold whole is
    // refused rather than cut to another folder's name.
    if (o.game && (o.launcher_shot || !o.direct) && std::strlen(o.game) >= sizeof cfg.game_dir) {
        std::fprintf(stderr, "qx: the game folder's name is too long (%zu characters, at most %zu): %.60s...\n",
                     std::strlen(o.game), sizeof cfg.game_dir - 1, o.game);
        return 1;
    }
    if (o.launcher_shot) {
        if (o.game) std::snprintf(cfg.game_dir, sizeof cfg.game_dir, "%s", o.game);
        OutputFailure why;
        if (qx_launcher_snapshot(o.launcher_shot, &cfg, &why) == 0) return 0;
        std::fprintf(stderr, "qx: cannot write the launcher picture %s: %s\n", o.launcher_shot,
                     output_failure_text(why));
        return 1;
    }
    // The folder given, else the launcher's, else work/game.
    const char* game = o.game ? o.game : (cfg.game_dir[0] ? cfg.game_dir : "work/game");
    if (!o.direct) {
        const int launched = qx_launcher_run(&cfg, o.game);
        if (launched < 0) {
            std::fputs(kNoWindowAdvice, stderr);
            return 1;
        }
        if (launched != 1) return 0;
        apply_launcher(cfg, &o);
        game = cfg.game_dir;
    }
    qx_skip_intro = o.skip_intro;
    qx_stage_fade = o.stage_fade;

    // A windowed run captures what it prints, for a box if it ends on an error.
    const bool windowed = !o.platform.headless;
    if (windowed) capture_start();

    if (needs_import(game)) {
        std::fprintf(stderr,
                     "qx: %s holds the DOS game but not its unpacked programs: import it first "
                     "(choose the folder in the launcher)\n",
                     game);
        if (windowed) show_captured_errors();
        return 1;
    }

    // Bring-up, in this order. Nothing is written into a folder that is
    // not the game's; what saves killed there left behind goes first.
    if (dos_init(game) != 0 || qx_check_game_folder() != 0) {  // reported
        if (windowed) show_captured_errors();
        return 1;
    }
    // The device the game stored, for the front program: where there is
    // none, the game could not be played, and it does not start.
    if (o.run_count == 0 && std::toupper(static_cast<unsigned char>(o.sound[0])) == 'R') {
        const std::string trouble = qx_stored_device_trouble();
        if (!trouble.empty()) {
            std::fprintf(stderr, "qx: %s\n", trouble.c_str());
            if (windowed) show_captured_errors();
            return 1;
        }
    }
    host_remove_stale_temporaries(dos_game_dir());
    mem_reset();
    vga_reset(&g_vga);
    platform_set_audio(HostAudio{audio_sample_rate, audio_render, audio_pause, ctvoice_pump});
    platform_set_cheat(HostCheat{cheat_on_key, cheat_poll});
    platform_set_notice(qx_notice_draw);
    if (platform_init(&o.platform) != 0) {
        if (windowed) {
            std::fputs(kNoWindowAdvice, stderr);
            show_captured_errors();
        }
        return 1;
    }
    tell_if_nothing_is_kept(dos_game_dir());
    const int32_t headless = o.platform.headless;
    g_dos_host.headless_clock_us = headless ? platform_now_us : nullptr;
    capture_pause(true);
    if (audio_init(44100, !headless) != 0 && !headless) {
        std::fputs("audio: no output device, continuing silently\n", stderr);
    }
    capture_pause(false);
    // Headless, the FM chip renders ahead on a thread of its own; without a
    // WAV file nobody hears it, and it is left out.
    if (headless) {
        audio_set_heard(o.platform.wav && *o.platform.wav);
        platform_set_audio_ahead(HostAudioAhead{audio_ahead_post, audio_ahead_take});
    }
    audio_set_speaker_source(&g_io.pit_reload[2], &g_io.port_61h);
    // The disk voice driver reads every game file to its end.
    static_assert(kVoiceClipMax >= kGameFileLimit);
    ctvoice_set_file_source(dos_handle_file);
    const char device = played_device(o.sound);
    if (device == 'M' || device == 'S') {
        capture_pause(true);
        const bool silent = audio_midi_load(device == 'M').empty();
        capture_pause(false);
        if (silent) tell_before_play(kNoSoundFont, kNoSoundFontNotice);
    }
    platform_install();
    platform_set_exit(on_exit_request);
    dos_exit_hook = on_exit_request;
    crt_getch_hook = getch_hook;
    platform_set_key_hook(host_key);
    watchdog_start(windowed, ch_dump_fd, windowed ? show_stall_box : nullptr);

    // The run, inside the exit frame. A missing routine or a fault has
    // printed its report: the run ends there with status 1, the advice
    // after the report (a windowed run shows both in its box below). A file
    // the program was still writing is not finished then: its old contents
    // stay.
    s_faulted = false;
    rt_trap = &s_fault_jb;
    if (setjmp(s_fault_jb) != 0) {
        s_faulted = true;
        rt_trap = nullptr;
        report_damaged_program();
        ch_dump();
        g_exit_code = 1;
    } else if (setjmp(g_exit_jb) == 0) {
        if (o.run_count > 0) {
            g_exit_code = qx_run_program(o.run_list[0], o.run_count, o.run_list);
        } else {
            const char* list[4] = {"", o.sound, o.voice ? "v" : nullptr, nullptr};
            g_exit_code = qx_run(o.voice ? 3 : 2, list);
        }
        ch_dump();
    }
    rt_trap = nullptr;
    watchdog_stop();
    const double over_ms = clock_ms(CLOCK_MONOTONIC);
    if (!s_faulted) {  // a file still open for writing is finished
        crt_close_streams();
        dos_close_creates();
    }

    if (o.platform.verbose) print_stats();
    // The game's window goes first: the error box is then the only window,
    // and closing it ends the program.
    platform_shutdown();
    if (windowed && g_exit_code != 0) {
        show_captured_errors();  // nothing when the run printed nothing
    } else if (windowed) {
        capture_stop();
    }
    audio_shutdown();
    if (switch_on(Switch::run_times)) print_run_times(over_ms);
    return g_exit_code & 0xFF;
}
