// Opening host files for the game: only regular files, and for paths that
// the resolver built, only files that really lie beneath the game folder
// (a symlink inside the folder may point elsewhere inside it, never out).
// Replacing a file goes through a temporary file beside it and a rename,
// so that a failed write never leaves a cut or empty file behind; what a
// save that did not land wrote is held by the run, which reads it from then
// on in place of the file (dos/held_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dos/dos_services.h"

// Failure reasons besides the host's errno values.
enum : int {
    HOST_ERR_NOT_REGULAR = 100001,    // a folder, FIFO, device or socket
    HOST_ERR_OUTSIDE = 100002,        // the path leads out of the game folder
    HOST_ERR_TOO_LARGE = 100003,      // above the size limit of a whole-file read
    HOST_ERR_FOLDER_LOCKED = 100004,  // another program held the game folder's lock too long
    HOST_ERR_FOLDER_GONE = 100005,    // a save's folder vanished under it: an import replaced it
    HOST_ERR_HELD_UPDATE = 100006,    // an open to change a held file in place (dos/held_files.h)
};
// The text of a reason: strerror for errno values.
const char* host_err_text(int err);

// What keeps the game's saves from landing in its folder, for the reason
// err of a save that failed (or of the folder's write check), as the
// player is told it: `state` follows the folder's name ("cannot be written
// (Permission denied)", "is on a full disk"); `help` follows "to keep
// them, " (what can help), null where nothing the player does would.
struct HostSaveTrouble {
    char state[128];
    const char* help;
};
HostSaveTrouble host_save_trouble(int err);
// The short notice of a save that the run holds, in place of landing, for
// the reason err (not the folder's lock): what is so, what is kept, and
// what can help. Into out.
void host_held_notice(char* out, size_t size, int err);

// The largest game file: the import refuses a bigger one, and the runner
// reads none bigger (program images, SEL.PAT, the font, qvx1.syx whole; the
// disk voice driver a voice file to its end), so that every file an import
// took can be read in play. The game's largest files are read in parts or
// streamed: a music file holds 22 songs of up to 64 KiB, the intro's picture
// archive 75 pictures of up to 64 KiB (nearly 5 MiB together), and a voice
// file of the disk driver is read whole, up to the same 16 MiB. What must
// fit the emulated machine's memory (a program's image) is checked there.
inline constexpr uint64_t kGameFileLimit = uint64_t{16} << 20;

// open(2) flags of a C mode text ("rb", "r+b", "w+b", "ab", ...); -1 for a
// mode without r, w or a.
int host_mode_flags(const char* mode);

// Opens host path with the open(2) flags (O_RDONLY, O_RDWR, O_WRONLY with
// O_CREAT, O_TRUNC, O_APPEND). With beneath, path must be one the resolver
// built (the game folder, "/", the rest) and the file opened must lie
// beneath the game folder; a create also needs its folder there. The file
// must be regular; a FIFO is opened without blocking so that the check is
// reached. Truncation happens only after the checks. The descriptor (close
// on exec, blocking), or -1 with the reason in *err.
int host_open(const char* path, int flags, bool beneath, int* err);
// host_open with a C mode text, as a stream. Null with the reason in *err.
// A file the run holds is opened as held (dos/held_files.h): to read, a
// stream over what is held; to write from the start, on disk, and what was
// held goes; to update or append, refused (HOST_ERR_HELD_UPDATE).
FILE* host_fopen(const char* path, const char* mode, bool beneath, int* err);

// Reads a regular file whole when it holds at most limit bytes. 0, or -1
// with the reason in *err (HOST_ERR_TOO_LARGE with the size in *file_size).
int host_read_whole(const char* path, bool beneath, uint64_t limit, std::vector<uint8_t>* out, int* err,
                    uint64_t* file_size);

// The pending replacement of a file opened for writing from the start.
struct HostReplace {
    bool active;
    bool failed;                    // a write was refused
    int err;                        // the first refusal's reason (errno), 0 before one; after the finish, why
                                    // it did not land
    int unsaved;                    // why the save cannot land (0: it can): its lock, its temporary file
    char target[kHostPathSize];     // the real path that is replaced
    char shown[kHostPathSize];      // the path as asked for, for messages; what is held is held under it
    char temp[kHostPathSize + 32];  // the target's folder, ".", the saved name, ".qx-save-XXXXXX"
    int temp_fd;                    // the temporary file, -1 when it could not be made
    int folder_lock;                // the game folder's lock (host_lock_folder), -1 when it could not be taken
    void* written;                  // what the program writes, in memory until the finish
};
// Takes the game folder's lock, shared (while it waits, the game's window
// stays alive and, once the wait lasts, shows that it waits; when the lock
// stays held, HOST_ERR_FOLDER_LOCKED, and the later saves of the run fail so at
// once, without waiting, until one gets the lock again), and makes a
// temporary file beside the resolved host path (beside the file a link
// inside the folder points to, named after the path's own name), with the
// target's permissions or those of a new file. The program writes to a
// stream in memory (host_mode as for fopen), which is given also when the
// lock or the temporary file could not be had: that is reported at once
// (host_report_unsaved), and the finish holds what was written. Null with
// the reason in *err where the path names no regular file of the folder to
// replace (as host_open refuses it), or without memory for the stream.
FILE* host_replace_open(const char* path, const char* host_mode, HostReplace* rep, int* err);
// A write to the replacement was refused for the reason err (errno).
void host_replace_failed(HostReplace* rep, int err);
// What a replacement's finish did with what was written.
enum HostFinished : int {
    HOST_LOST = -1,   // nothing: a write was refused (it grew past kGameFileLimit), or it cannot be held
    HOST_LANDED = 0,  // saved: the file holds it, and a copy the run held of it is dropped
    HOST_HELD = 1,    // not saved, but held: the run reads it from now on
};
// Closes f and, when every write succeeded, writes it into the temporary
// file and renames that over the target; otherwise removes the temporary
// file, holds what was written where it can (host_held_size) and reports
// the failure (host_report_unsaved) unless the open did; one it holds is
// told over the window too (host_saves_told). Either way the game folder's
// lock is let go.
HostFinished host_replace_finish(FILE* f, HostReplace* rep);

// The one message of a game file that could not be saved: "qx: could not
// write NAME: REASON", and "; the old file is kept" when there is one. The
// save whose wait for the folder's lock ran out shows it over the window too.
void host_report_unsaved(const char* shown, int err);
// A new run: its first save that finds the folder's lock held waits again,
// and nothing of an earlier run's saves is held.
void host_saves_reset();
// The notice over the window that tells the player, before play, that the
// run's saves cannot land (0: none). A save that is held says so again over
// the window, in a short notice, unless the notice that last told it (this
// one, a wait's failure or the last such short one) is still up: the files
// that one save of the game writes together are told once.
void host_saves_told(int notice);

// What a wait for the game folder's lock does while another program holds
// it: between is called after each refused try (first on the first one) and
// may keep a window alive; false gives up at once. A null between only waits.
struct HostLockWait {
    bool (*between)(void* ctx, bool first);
    void* ctx;
};
// How long the lock is waited for at most, on the wall clock: the holder is
// another process, which may be stopped.
inline constexpr int kHostLockWaitMs = 5000;

// Locks folder: shared for a save, from the creation of its temporary file
// to its rename; alone for the import, which must see every save finished
// while it takes the player's files over and puts a new folder in its place.
// Tries in short steps, for at most kHostLockWaitMs; when the folder was
// replaced meanwhile, locks the one now there. The descriptor, or -1 with
// *err: HOST_ERR_FOLDER_LOCKED when the lock stayed held (or wait gave up),
// the lock's own reason when the file system has no locks (said once on
// stderr: what relies on the lock goes on without it), or the reason the
// folder cannot be opened.
int host_lock_folder(const char* folder, bool alone, const HostLockWait* wait, int* err);
// Lets go of a lock of host_lock_folder (nothing for -1).
void host_unlock_folder(int fd);
// Who holds folder's lock alone, as far as the system's table of file locks
// shows: "another program (NAME, process PID)", or "another program" where
// the table shows no holder, or one whose name cannot be read. Into out.
void host_folder_holder(const char* folder, char* out, size_t size);

// Whether name is that of a temporary file of one of the game's own saves,
// the state record's or the score table's: ".", the saved name in any case,
// ".qx-save-" and six letters or digits.
bool host_is_replace_temporary(const char* name);
// Removes from folder the temporary files that replacements killed before
// their rename left behind: those no process holds (each replacement locks
// its own; where the file system has no locks, any) and nobody wrote to in
// the last seconds. Gives how many.
int host_remove_stale_temporaries(const char* folder);

// Why folder cannot be read: 0 when its entries can be listed and its files
// reached, else the errno of the first that fails (for this process's
// effective rights).
int qx_folder_read_error(const char* folder);

// Why no file can be made in folder (a save makes its new file there and
// renames it over the old): 0 when it can, else the errno (EACCES, EROFS)
// for this process's effective rights.
int qx_folder_write_error(const char* folder);

// Whether the real path (no links, no "..") lies in the real game folder.
bool host_path_beneath(const char* real_path);

// Tests set it to run the check that stands in for the kernel's
// beneath-the-folder resolution where the kernel lacks it.
extern bool g_host_files_no_openat2;
