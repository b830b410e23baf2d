// The MZ loader: a DOS program image into emulated memory, relocated, with
// its program segment prefix below it.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the runner loads every program image (its prefix lies below).
inline constexpr uint16_t kProgramLoadSeg = 0x0800;

struct MzLoadInfo {
    uint16_t psp;  // load segment - 10h
    uint16_t load_seg;
    uint16_t cs, ip;  // entry (absolute CS)
    uint16_t ss, sp;  // stack (absolute SS)
    uint32_t image_bytes;
    uint16_t reloc_count;
    uint16_t first_free;  // first paragraph above the image and its minimum extra memory
};

// The end of the image that the page fields of an MZ header (28 bytes at
// least) give, counted from the start of the file.
int64_t mz_file_bytes(const uint8_t* file);

// Why the MZ file of size bytes cannot be loaded at load_seg ("not an MZ
// file", "bad header", "image too large", "bad relocation table"), or null
// when it can.
const char* mz_check(const uint8_t* file, size_t size, uint16_t load_seg);

// Loads the MZ file at host_path at load_seg (and sets g_load_seg to it).
// tail (may be null) is the command tail for the prefix, cut to 126
// characters. 0, or -1 after a message on stderr.
int mz_load(const char* host_path, uint16_t load_seg, const char* tail, MzLoadInfo* info);
