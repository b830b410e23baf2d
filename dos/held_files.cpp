#include "dos/held_files.h"

#include <strings.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/host_files.h"

// --- streams in memory ------------------------------------------------------------------

MemoryFile* memory_file_new() { return static_cast<MemoryFile*>(std::calloc(1, sizeof(MemoryFile))); }

void memory_file_free(MemoryFile* m) {
    if (!m) return;
    std::free(m->data);
    std::free(m);
}

namespace {

ssize_t memory_read(void* cookie, char* buf, size_t n) {
    MemoryFile& m = *static_cast<MemoryFile*>(cookie);
    const size_t got = m.at < m.size ? std::min(n, m.size - m.at) : 0;
    if (got) std::memcpy(buf, m.data + m.at, got);
    m.at += got;
    return static_cast<ssize_t>(got);
}

ssize_t memory_write(void* cookie, const char* buf, size_t n) {
    MemoryFile& m = *static_cast<MemoryFile*>(cookie);
    if (n > kGameFileLimit || m.at > kGameFileLimit - n) {
        errno = EFBIG;
        return 0;
    }
    const size_t end = m.at + n;
    if (end > m.room) {
        const size_t room = std::max<size_t>({end, 2 * m.room, 256});
        auto* grown = static_cast<uint8_t*>(std::realloc(m.data, room));
        if (!grown) {
            errno = ENOMEM;
            return 0;
        }
        m.data = grown;
        m.room = room;
    }
    if (m.at > m.size) std::memset(m.data + m.size, 0, m.at - m.size);  // a seek past the end leaves a gap of zeros
    std::memcpy(m.data + m.at, buf, n);
    m.at = end;
    m.size = std::max(m.size, end);
    return static_cast<ssize_t>(n);
}

int memory_seek(void* cookie, off64_t* offset, int whence) {
    MemoryFile& m = *static_cast<MemoryFile*>(cookie);
    const int64_t from = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(m.at)
                                              : static_cast<int64_t>(m.size);
    const int64_t to = from + *offset;
    if (to < 0 || static_cast<uint64_t>(to) > kGameFileLimit) {
        errno = EINVAL;
        return -1;
    }
    m.at = static_cast<size_t>(to);
    *offset = to;
    return 0;
}

int memory_close_owned(void* cookie) {
    memory_file_free(static_cast<MemoryFile*>(cookie));
    return 0;
}
int memory_close_kept(void*) { return 0; }

}  // namespace

FILE* memory_stream(MemoryFile* m, const char* mode, bool owned) {
    const cookie_io_functions_t io = {.read = memory_read,
                                      .write = memory_write,
                                      .seek = memory_seek,
                                      .close = owned ? memory_close_owned : memory_close_kept};
    return fopencookie(m, mode, io);
}

FILE* host_memory_stream(const void* data, size_t size, const char* mode) {
    MemoryFile* m = memory_file_new();
    if (!m || size > kGameFileLimit || (size && !(m->data = static_cast<uint8_t*>(std::malloc(size))))) {
        memory_file_free(m);
        return nullptr;
    }
    if (size) std::memcpy(m->data, data, size);
    m->size = m->room = size;
    FILE* f = memory_stream(m, mode, true);
    if (!f) memory_file_free(m);
    return f;
}

// --- what the run holds --------------------------------------------------------------------

static HeldFile s_held[kHostHeldFiles];

HeldFile* held_file(const char* path) {
    for (HeldFile& h : s_held) {
        if (h.path[0] && strcasecmp(h.path, path) == 0) return &h;
    }
    return nullptr;
}

void held_drop(HeldFile* h) {
    if (!h) return;
    std::free(h->data);
    *h = HeldFile{};
}

bool held_take(const char* path, uint8_t* data, size_t size) {
    HeldFile* h = held_file(path);
    for (HeldFile& free_place : s_held) {
        if (!h && !free_place.path[0]) h = &free_place;
    }
    if (!h || std::strlen(path) >= sizeof h->path) {
        std::free(data);
        return false;
    }
    std::free(h->data);
    std::snprintf(h->path, sizeof h->path, "%s", path);
    h->data = data;
    h->size = size;
    return true;
}

void held_drop_all() {
    for (HeldFile& h : s_held) held_drop(&h);
}

bool host_held_size(const char* path, uint64_t* size) {
    const HeldFile* h = held_file(path);
    if (h && size) *size = h->size;
    return h != nullptr;
}
