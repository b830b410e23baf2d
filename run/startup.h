// The executable's start: the command line, the ini settings and the
// launcher, the bring-up of the emulated PC and the host, the run of the
// front program (or of --run PROG) inside the exit frame, and shutdown.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cpu.h"
#include "host/platform.h"

// What the command line asks for.
struct StartOptions {
    const char* game = nullptr;           // --game DIR
    const char* sound = "A";              // --sound X: its first character counts
    int32_t voice = 1;                    // --no-voice: 0
    const char* soundfont = nullptr;      // --soundfont F
    const char* launcher_shot = nullptr;  // --launcher-shot F
    int32_t direct = 0;                   // start without the launcher
    int32_t skip_intro = 0;               // --skip-intro
    int32_t stage_fade = 1;               // --no-stage-fade: 0
    char** run_list = nullptr;            // --run PROG ARGS..: PROG and its arguments
    int32_t run_count = 0;
    PlatformOptions platform = {};  // scale 3 and aspect 1 unless changed
};

enum class StartParse { Run, Help, Error };

// Reads the options left to right; on Help and Error the usage text (and
// for an unknown argument "Unknown option: ...") is already on stderr, or
// for --wav without --headless the one line that says so.
StartParse parse_options(int argc, char** argv, StartOptions* out);
// The usage text with argv[0].
void print_usage(const char* argv0);

extern std::jmp_buf g_exit_jb;
extern int32_t g_exit_code;

// The end of the run from anywhere (DOS exit, window closed, --seconds
// over): keeps the code and jumps to the exit frame.
[[noreturn]] void on_exit_request(int32_t code);
// The C runtime's getch: the next key of the BIOS key buffer.
int getch_hook(CpuRegs* regs);

// What a run tells before play where no save can land in the game folder
// (its write check gave err): the terminal's line, and the words over the
// picture with the folder's path whole (the notice shortens it where the
// words would not fit).
struct NothingKept {
    std::string line, shown;
};
NothingKept qx_nothing_kept(const char* game, int err);

// The message of a windowed run's error box from what the run captured of its
// stderr (err) and of its stdout (out, whose start was dropped when
// out_cut, so that its first line is not whole): the lines of stderr
// without the indented details and the headers of the call dumps, each
// once at its last place (the last 12 of them, so that the message the run
// ended on is there, and last), then the last lines the game printed (at
// most 6; bytes that are not plain ASCII shown as "?").
std::string qx_error_box_text(std::string_view err, std::string_view out, bool out_cut);

// The message of what a windowed run has captured so far (qx_error_box_text of
// it), taken under the lock of its writers: what its error box shows at its
// end. Once a stall's box has taken it, nothing more is captured.
std::string qx_captured_message();

// Shows the message of a windowed run that ends on an error (what it
// printed to stderr, without the indented details), after stderr has it.
// An SDL message box; tests put their own function here.
extern void (*qx_error_box)(const char* text);

// Writes line to the terminal alone: a windowed run's error box does not
// show it (stderr as it was before the run captured it).
void qx_terminal_line(const char* line);

// Draws the panel of each notice told over the game's window: once before
// play starts what the run will not keep, during play a save that waits for
// another program holding the game folder and the save that failed so
// (qx_draw_notice; tests put their own function here). Headless runs print
// the text only.
extern HostNoticeDraw qx_notice_draw;

// The whole program; the process exit code.
int qx_main(int argc, char** argv);
