// The game folder: where the imported game lives, whether a folder is ready
// to play, and the import that copies the user's DOS folder there and
// unpacks its nine programs into "unpacked".
#pragma once

#include <cstddef>

struct HostLockWait;

// The data folder's path, $XDG_DATA_HOME/Quavix/game (else
// ~/.local/share/Quavix/game); nothing is created. 0, or -1 (buf untouched)
// when no user folder is known, the path does not fit or it holds a line
// break.
int qx_data_dir(char* buf, size_t size);

// 1 when folder holds an entry (of any kind) named name in any case, as the
// game's runtime finds a file (dos_listed_name), else 0.
int exists(const char* folder, const char* name);

// 1 when folder holds the game's files (kGameFiles, then every file that
// the programs open by the names they hold and cannot do without) and the
// nine unpacked programs, each loading and holding what the routines read.
// Each file is found by its name in any case, as the game's runtime finds
// it, and counts only as a regular file (a link to one is one) that is not
// empty and holds what the program that opens it reads of it first at a
// fixed place (program_reads_first).
int qx_data_ready(const char* folder);
// qx_data_ready, and where it gives 0 for a folder that was imported (it
// holds one of the unpacked programs at least), a line into why that names
// the first file it lacks or what is wrong with it, and says to import the
// game again; why is empty otherwise (may be null).
int qx_data_check(const char* folder, char* why, size_t why_size);

// exists() of the music data file of a device (0 AdLib, 1 PC speaker,
// 2 MT-32, 3 SC-55; only the two low bits count).
int qx_pack_present(const char* folder, int device);
// The music data file of a device index (two low bits).
const char* qx_pack_file(int device);

// Imports the folder src into the data folder: its regular files (each of
// at most 16 MiB) under upper-case names (of two spellings of one name, the
// one the folder lists first, which the game's runtime would open) and the
// nine programs unpacked. A folder where one of the files the ready test
// looks for is missing or no file the game can read is refused, naming the
// first such file and what is wrong with it (a folder that holds none of
// kGameFiles: "No Quavix files in ..."). The
// import is made in a new folder beside the data folder, with the files and
// folders (whole, links as links) of an earlier import that it does not
// replace, and takes the data folder's place only when it is complete; on
// failure the earlier import stays as it was and nothing is left behind. A
// folder of the earlier import that a file of src would replace fails it;
// so does a folder of it that changes while it is carried over (a link put
// in place of a folder is never followed). What other programs put into the
// data folder or change there after it was looked at goes over too; the
// earlier import is removed only as far as it holds what the import looked
// at, and what stays of it (a file replaced just at the swap, where the new
// import has the one taken) is kept beside the data folder and named in the
// message. A half-made import that a killed run left is removed at the next
// import. 0 when the data folder is ready to play (game_dir then holds its
// path), -1 otherwise (game_dir unchanged). status receives a one-line
// message in every case. From the taking over of the
// earlier import's files to the swap, the import holds the data folder's
// lock alone, so that a save of a game running meanwhile lands whole in one
// folder or the other and is never lost with the old one; wait (may be null)
// runs while a save holds it, and when one holds it too long the import
// gives up. Where the file system has no locks, the records that a save
// replaced after they were taken over are taken again just before the swap,
// and once more from the old folder just after it, never over a save that
// lands in the new folder meanwhile; where saves keep landing as one goes in,
// the message names the last of them and an earlier one, both kept.
int qx_import(const char* src, char game_dir[512], char* status, size_t status_size,
              const HostLockWait* wait = nullptr);

// Tests set it to act in the moment between the taking over of the earlier
// import's files and the swap.
extern void (*g_qx_import_before_swap)();
// Tests set it to act at the swap itself: just before it (swapped false,
// after the last look for saves made there without the lock) and just after
// it (true, before the look into the old folder, where it still lies).
extern void (*g_qx_import_at_swap)(bool swapped);
