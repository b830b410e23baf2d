// The program runner: runs the game's DOS programs one after another in
// this process. Each start loads the program's unpacked image, prepares
// what its translated main expects and calls it; execl in the game comes
// back to the runner's loop head with the next request. QVX.EXE, the front
// program, is played natively (run/front.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/far_table.h"
#include "core/programs.h"
#include "dos/program_files.h"

inline constexpr int kReqArgs = 16;

// The next program to run: its DOS path as the caller wrote it and its
// arguments, args[0] being the program's own name.
struct ExecRequest {
    char path[128];
    int32_t argc;
    char args[kReqArgs][64];
};
static_assert(sizeof(ExecRequest) == 1156);

extern ExecRequest g_req;
extern char g_cur[16];  // name of the running program ("stg1", ...)

// Settings that the command line and the launcher set.
extern int32_t qx_skip_intro;  // 0 at start
extern int32_t qx_stage_fade;  // 1 at start

// Runs path (argv[1..argc-1] its arguments; argv[0] is replaced by path)
// and every program it chains to. The last program's AX from main as a
// signed 16-bit value, 0 when the front program ends the run, 1 after a
// failure (reported on stderr).
//
// A chain that goes round without end ends the run: a program leaving on a
// failed load (dos/failed_load.h) that came before, the same program with
// the same file or device byte, and nothing played in between (every
// program started since then left on a failed load too; the front program
// only hands over and does not count). That program says nothing more, and
// once it has left the run ends with one message of what is missing or
// unreadable and what to do, and gives 1.
int qx_run_program(const char* path, int argc, const char* const* argv);
// qx_run_program of the front program "qvx.exe".
int qx_run(int argc, const char* const* argv);

// The execl hook: fades out when a stage program leaves (with stage fade
// on), sets the request and jumps to the loop head.
[[noreturn]] void exec_hook(const char* path, int argc, const char* const* argv);
// The running program leaves for the one in g_req (execl, the intro skip):
// back to the runner's loop head, which then starts it.
[[noreturn]] void qx_leave_program();
// g_req := path and argv[0..argc-1] (stopping at a null entry, at most 16);
// texts longer than the request's fields are cut.
void set_req(const char* path, int argc, const char* const* argv);

// Why read_game_file gave no file.
enum class GameFileLack : uint8_t {
    kNone,     // it gave the file
    kMissing,  // the game folder has none of that name
    kEmpty,    // it holds no byte
    kUnread,   // it could not be read (unreadable, not a regular file, above kGameFileLimit, no memory)
};
// A whole file of the game folder in a new malloc'd buffer (the caller
// frees it), or null when it is missing, unreadable, not a regular file,
// empty or above kGameFileLimit (*lack says which). What keeps a file that
// is there from being read is reported on stderr.
uint8_t* read_game_file(const char* name, size_t* size, GameFileLack* lack = nullptr);
// "HOST cannot be read (REASON)": the words for a game file (host path) that
// could not be opened for the reason err.
std::string qx_cannot_be_read(const char* host, int err);

// Whether the game folder is one to play, before anything is written
// there: it must exist, be readable and hold the image ("unpacked/NAME.EXE",
// or one in work/pristine) of every program of the runner's table. 0, or -1
// after one message naming what is missing or why the folder cannot be read,
// and how to get a game folder.
int qx_check_game_folder();

// The image file (host path) of the program that was started last, empty
// before the first start of a run.
const char* qx_running_image();

// The program-module row whose name equals name ignoring case, or null.
const ProgramModule* qx_module_find(const char* name);

// The program name of a DOS path: base name, lower case, "qvx2.dat" ->
// "menu", "qvxN.spr" -> "stgN" (N 1..5), else cut at its first ".".
void qx_program_name(const char* path, char* out, size_t size);

// Calls, with the same registers, the routine that the running program's
// own registration rows put at image-relative seg:off: the routine that a
// hook registered at that address stands in front of. A routine that is
// not there is reported like any missing routine.
void qx_call_replaced(CpuRegs* r, uint16_t seg, uint16_t off);
// Makes rows the running program's rows, as starting the program would,
// without starting it (for calling a program's hooked routines on their
// own); null forgets them.
void qx_runner_set_rows(const ProgramRows* rows);

// The tables the runner starts programs from: the game's own by default.
// Tests run synthetic programs through their own module rows (ended by a
// row without a name) and registration rows; null restores the game's.
using ProgramRowsLookup = const ProgramRows* (*)(const char* program);
void qx_runner_use(const ProgramModule* modules, ProgramRowsLookup rows);
