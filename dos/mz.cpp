#include "dos/mz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "dos/host_files.h"

static uint16_t word_at(const std::vector<uint8_t>& f, size_t at) {
    return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// The prefix at psp:0000: INT 20h, the top of memory, the command tail.
static void build_prefix(uint16_t psp, const char* tail) {
    uint8_t* p = &ram[lin(psp, 0)];
    std::memset(p, 0, 256);
    p[0x00] = 0xCD;
    p[0x01] = 0x20;
    p[0x02] = 0x00;
    p[0x03] = 0xA0;
    const size_t len = tail ? std::min<size_t>(std::strlen(tail), 126) : 0;
    p[0x80] = static_cast<uint8_t>(len);
    if (len) std::memcpy(p + 0x81, tail, len);
    p[0x81 + len] = 0x0D;
}

int64_t mz_file_bytes(const uint8_t* f) {
    const uint16_t last_page = static_cast<uint16_t>(f[2] | (f[3] << 8));
    const uint16_t pages = static_cast<uint16_t>(f[4] | (f[5] << 8));
    return (int64_t{pages} - 1) * 512 + (last_page ? last_page : 512);
}

const char* mz_check(const uint8_t* file, size_t size, uint16_t load_seg) {
    if (size < 28 || file[0] != 'M' || file[1] != 'Z') return "not an MZ file";
    const auto word = [file](size_t at) { return static_cast<uint16_t>(file[at] | (file[at + 1] << 8)); };
    const int64_t header_bytes = int64_t{word(0x08)} * 16;
    const int64_t file_bytes = mz_file_bytes(file);
    if (file_bytes > static_cast<int64_t>(size) || file_bytes < header_bytes) return "bad header";
    if (lin(load_seg, 0) + static_cast<uint64_t>(file_bytes - header_bytes) > kVgaWindow) return "image too large";
    if (word(0x18) + size_t{word(0x06)} * 4 > size) return "bad relocation table";
    return nullptr;
}

int mz_load(const char* host_path, uint16_t load_seg, const char* tail, MzLoadInfo* info) {
    std::vector<uint8_t> file;
    int err = 0;
    uint64_t size = 0;
    if (host_read_whole(host_path, false, kGameFileLimit, &file, &err, &size) != 0) {
        if (err == HOST_ERR_TOO_LARGE) {
            std::fprintf(stderr, "%s: %llu bytes, more than the %llu MiB a game file may have\n", host_path,
                         static_cast<unsigned long long>(size), static_cast<unsigned long long>(kGameFileLimit >> 20));
        } else {
            std::fprintf(stderr, "%s: %s\n", host_path, host_err_text(err));
        }
        return -1;
    }

    if (const char* why = mz_check(file.data(), file.size(), load_seg)) {
        std::fprintf(stderr, "%s: %s\n", host_path, why);
        return -1;
    }
    const uint16_t relocs = word_at(file, 0x06);
    const int64_t header_bytes = int64_t{word_at(file, 0x08)} * 16;
    const auto image_bytes = static_cast<uint32_t>(mz_file_bytes(file.data()) - header_bytes);
    const size_t reloc_at = word_at(file, 0x18);

    std::memcpy(&ram[lin(load_seg, 0)], file.data() + header_bytes, image_bytes);
    for (size_t i = 0; i < relocs; ++i) {
        const uint16_t off = word_at(file, reloc_at + 4 * i);
        const uint16_t seg = word_at(file, reloc_at + 4 * i + 2);
        // At most FFFF0h + FFFFh + 1: always inside ram.
        const uint32_t at = lin(static_cast<uint16_t>(load_seg + seg), off);
        const uint16_t v = static_cast<uint16_t>((ram[at] | (ram[at + 1] << 8)) + load_seg);
        ram[at] = static_cast<uint8_t>(v);
        ram[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    const auto psp = static_cast<uint16_t>(load_seg - 0x10);
    build_prefix(psp, tail);
    g_load_seg = load_seg;

    if (info) {
        info->psp = psp;
        info->load_seg = load_seg;
        info->cs = static_cast<uint16_t>(load_seg + word_at(file, 0x16));
        info->ip = word_at(file, 0x14);
        info->ss = static_cast<uint16_t>(load_seg + word_at(file, 0x0E));
        info->sp = word_at(file, 0x10);
        info->image_bytes = image_bytes;
        info->reloc_count = relocs;
        info->first_free = static_cast<uint16_t>(load_seg + word_at(file, 0x0A) + (image_bytes + 15) / 16);
    }
    return 0;
}
