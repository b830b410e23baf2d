// Strings and file data between the host and emulated memory.
#include <algorithm>
#include <cstdio>

#include "core/dos_string.h"
#include "core/memory.h"
#include "dos/dos_services.h"

void dos_read_cstr(uint16_t seg, uint16_t off, char* buf, size_t size) {
    if (size == 0) return;
    const std::string s = dos_string(seg, off, {.max = static_cast<uint32_t>(std::min<size_t>(size - 1, 0x10000))});
    std::copy(s.begin(), s.end(), buf);
    buf[s.size()] = '\0';
}

void dos_store_bytes(uint16_t seg, uint16_t off, const void* data, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) wr8(seg, static_cast<uint16_t>(off + i), bytes[i]);
}

static constexpr uint32_t kPiece = 4096;

uint32_t dos_file_to_mem(FILE* f, uint16_t seg, uint16_t off, uint32_t count, DosReadEnd* end) {
    uint8_t piece[kPiece];
    uint32_t done = 0;
    *end = DosReadEnd::Complete;
    while (done < count) {
        const uint32_t want = std::min(kPiece, count - done);
        const size_t got = std::fread(piece, 1, want, f);
        dos_store_bytes(seg, static_cast<uint16_t>(off + done), piece, got);
        done += static_cast<uint32_t>(got);
        if (got < want) {
            *end = std::feof(f) ? DosReadEnd::EndOfFile : DosReadEnd::Error;
            break;
        }
    }
    return done;
}

uint32_t dos_mem_to_file(uint16_t seg, uint16_t off, uint32_t count, FILE* f) {
    uint8_t piece[kPiece];
    uint32_t done = 0;
    while (done < count) {
        const uint32_t want = std::min(kPiece, count - done);
        for (uint32_t i = 0; i < want; ++i) piece[i] = rd8(seg, static_cast<uint16_t>(off + done + i));
        const size_t put = std::fwrite(piece, 1, want, f);
        done += static_cast<uint32_t>(put);
        if (put < want) break;
    }
    return done;
}
