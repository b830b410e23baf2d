// Streams in memory and what a run holds of its saves that did not land:
// the bytes of a save are written to a stream in memory until its finish
// (host_replace_open), and a save that could not be written stays there,
// held under its host path, for the rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dos/dos_services.h"

// --- streams in memory ----------------------------------------------------------------

// The bytes of a stream in memory: they grow as it is written, up to
// kGameFileLimit.
struct MemoryFile {
    uint8_t* data;
    size_t size, room, at;
};
// An empty one, or null without memory.
MemoryFile* memory_file_new();
// Frees m and its bytes (nothing for null).
void memory_file_free(MemoryFile* m);
// A stream over m, at its start, opened with the C mode. A stream that owns
// its bytes frees them when it is closed; one of a replacement leaves them to
// its finish. Null when the stream cannot be made.
FILE* memory_stream(MemoryFile* m, const char* mode, bool owned);

// A stream over a copy of size bytes (at most kGameFileLimit), at its start,
// opened with the C mode: it is read and written in memory only, so that no
// full disk or file size limit keeps a program from its bytes. Null when
// there is no memory for it.
FILE* host_memory_stream(const void* data, size_t size, const char* mode);

// --- what a run holds of its saves that did not land ---------------------------------
//
// A file that a program of this run wrote but could not save (the folder
// cannot be written, another program held its lock past the wait, the disk
// is full) is held in memory under the host path it was written to, and
// every later read of the run finds it there as if the save had landed:
// host_fopen for reading, host_read_whole, host_held_size and the resolver
// (dos_resolve finds a held file that is not in the folder). An open to
// change it in place (host_fopen to update or append) is refused: the file
// on disk is not what the run reads, and the game's programs only read their
// saves or write them whole. A save of it that lands drops it, and so does a
// new run (host_saves_reset). A file of
// more than kGameFileLimit bytes is not held, nor more than kHostHeldFiles
// files (the game saves two, of 24 and 85 bytes), nor a save that found no
// regular file to replace (a folder or device under its name, a link out of
// the game folder): the run reads what is there, as before.
inline constexpr int kHostHeldFiles = 8;
// Whether the file of host path (compared without case, as DOS names are) is
// held; its size in *size when it is (size may be null).
bool host_held_size(const char* path, uint64_t* size);

// A file held: its host path and its bytes.
struct HeldFile {
    char path[kHostPathSize];  // empty: a free place
    uint8_t* data;
    size_t size;
};
// The file held under host path (compared without case), or null.
HeldFile* held_file(const char* path);
// Lets go of what h holds (nothing for null).
void held_drop(HeldFile* h);
// Holds the bytes (taken over: freed here when they cannot be held) under
// path in place of what was held there. Whether they are held.
bool held_take(const char* path, uint8_t* data, size_t size);
// Lets go of every file held.
void held_drop_all();
