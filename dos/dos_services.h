// The emulated MS-DOS and PC BIOS: the game folder and its path resolver,
// DOS file handles 5 to 19 over host files, INT 21h, INT 10h and the entry
// of translated code's INT instruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/cpu.h"

// DOS error codes (AX with CF set; negated where a function returns them).
enum : int {
    DOS_ERR_FUNCTION = 1,
    DOS_ERR_FILE_NOT_FOUND = 2,
    DOS_ERR_PATH_NOT_FOUND = 3,
    DOS_ERR_TOO_MANY_FILES = 4,
    DOS_ERR_ACCESS_DENIED = 5,
    DOS_ERR_HANDLE = 6,
    DOS_ERR_NO_MEMORY = 8,
    DOS_ERR_BLOCK = 9,
    DOS_ERR_SEEK = 25,
};

inline constexpr int kDosFirstHandle = 5;
inline constexpr int kDosHandles = 20;
inline constexpr size_t kDosDirSize = 1024;
// Room for any host path the resolver builds (game folder plus DOS path).
inline constexpr size_t kHostPathSize = 1536;
// Scans for a terminator stop after this many bytes.
inline constexpr uint32_t kScanLimit = 0x10000;

extern char g_dir[kDosDirSize];
extern FILE* g_handles[kDosHandles];

// Called with the status by INT 21h 4Ch and the C runtime's exit; it does
// not return. Without it the host process exits with the status.
extern void (*dos_exit_hook)(int status);

// Sets the game folder (null: ".") without its trailing separators and
// closes every open handle (a create's file is saved as at its close). An
// empty folder name, or one of 1024 characters or more, is refused: -1
// after a message, and the folder is left as it was. 0 otherwise.
int dos_init(const char* folder);
const char* dos_game_dir();

// Copies the NUL-terminated string at seg:off (offset wrapping in the
// segment, memory rules) into buf, at most size - 1 characters, always
// terminated. size below 2 gives an empty string.
void dos_read_cstr(uint16_t seg, uint16_t off, char* buf, size_t size);

// Looks in the folder at path folder (relative to the folder open at at_fd,
// or to the working folder where it is AT_FDCWD) for the entry whose name
// is the first len bytes of name ignoring ASCII case, as the resolver finds
// each component of a DOS path: the first the folder lists. Its name goes
// into out (at most out_size - 1 bytes); false when the folder cannot be
// listed or lists none.
bool dos_listed_name(int at_fd, const char* folder, const char* name, size_t len, char* out, size_t out_size);

// Results of dos_resolve besides 0.
enum : int { DOS_RESOLVE_MISSING = -1, DOS_RESOLVE_OUTSIDE = -3 };
// Turns a DOS path into a host path inside the game folder, matching each
// component case-insensitively against the host's directory entries. With
// must_exist 0 a missing last component keeps the program's spelling; with
// must_exist 1 it is there too where the run holds a file of that path
// (a save of this run that could not be written, host_held_size).
// 0, DOS_RESOLVE_MISSING, or DOS_RESOLVE_OUTSIDE for a ".." component.
int dos_resolve(const char* dos_path, char* out, size_t out_size, int must_exist);

// Opens a file by DOS path on the lowest free handle 5..19: to read (access
// 0), to write or both (1, 2), or, with create, to be written anew (read
// and written too). A create writes as a save does (host_replace_open):
// the file on disk stays as it was until the handle is closed, which puts
// what was written in place whole; where that cannot land, the old file
// stays, the run holds what was written (host_held_size) and a line says
// so. The handle, or a DOS error negated: -2 where the path leads to no
// file (for a create, to no folder) or the host does not open it, -3 for a
// ".." in the path or a create that the host refuses (no regular file of
// the folder to replace, or a save that cannot begin: its line says why),
// -4 without a free handle, -5 for an open to write into a file the run
// holds (named on stderr).
int dos_open(const char* dos_path, int access, int create);
FILE* dos_handle_file(int handle);
// A write to the handle was refused for the reason err (errno): the save of
// a create fails with it.
void dos_write_failed(int handle, int err);
// Closes a handle; a create's file is saved then. 0, -6 for a handle that is
// not open, or -5 when what a create wrote was neither saved nor held (the
// line says why).
int dos_close(int handle);
// Closes every handle that a create opened, as at its close: at the run's
// end, so that nothing a program wrote is lost.
void dos_close_creates();

// The interrupt vector table entry n.
void dos_get_vector(uint8_t n, uint16_t* seg, uint16_t* off);
// Writes entry n (four counted writes) unless it is a null handler for the
// timer or keyboard vector (08h, 09h), which keep theirs; 1 when written.
int dos_set_vector(uint8_t n, uint16_t seg, uint16_t off);

void dos_int21(CpuRegs* r);
void bios_int10(CpuRegs* r);
// Translated code's INT n: 10h and 21h; any other number is reported and
// ignored.
void rt_interrupt(CpuRegs* r, uint8_t n);

// --- transfers between host files and emulated memory ----------------------
// The offset wraps within the segment; every store follows the write rules.

enum class DosReadEnd { Complete, EndOfFile, Error };
// Reads up to count bytes from f into seg:off; gives the bytes stored.
uint32_t dos_file_to_mem(FILE* f, uint16_t seg, uint16_t off, uint32_t count, DosReadEnd* end);
// Writes count bytes from seg:off to f, stopping at the first refused byte;
// gives the bytes written.
uint32_t dos_mem_to_file(uint16_t seg, uint16_t off, uint32_t count, FILE* f);
// Stores n host bytes at seg:off.
void dos_store_bytes(uint16_t seg, uint16_t off, const void* data, size_t n);
