#include "core/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

uint8_t ram[kRamSize];
uint32_t g_mem_writes = 0;
uint32_t g_mem_changes = 0;
uint32_t g_scratch_lo = 0, g_scratch_len = 0, g_scratch_changes = 0;
uint16_t g_load_seg = 0x1000;

namespace {

// Clears ram without touching the whole pages of it that are not in memory.
// Touching a page costs a page fault, and a run uses only part of the 1 MB:
// those pages (never touched since the program was loaded, or swapped out)
// are given back to the system instead, which maps them anew, as ram was
// loaded (zero, being a zero-initialized array), when they are next touched.
// The pages in memory, and the parts of pages at either end, are cleared.
void clear_ram() {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(ram);
    const uintptr_t first = (start + page - 1) & ~(page - 1);  // the whole pages
    const uintptr_t end = (start + kRamSize) & ~(page - 1);
    constexpr size_t kMaxPages = kRamSize / 4096 + 1;
    unsigned char in_memory[kMaxPages];
    if (page < 4096 || end <= first || (end - first) / page > kMaxPages ||
        mincore(reinterpret_cast<void*>(first), end - first, in_memory) != 0) {
        std::memset(ram, 0, kRamSize);
        return;
    }
    std::memset(ram, 0, first - start);
    std::memset(reinterpret_cast<void*>(end), 0, start + kRamSize - end);
    // Runs of pages alike: those in memory cleared, the others given back.
    const size_t pages = (end - first) / page;
    for (size_t i = 0; i < pages;) {
        const bool resident = in_memory[i] & 1;
        size_t j = i + 1;
        while (j < pages && (in_memory[j] & 1) == resident) ++j;
        auto* run = reinterpret_cast<uint8_t*>(first + i * page);
        const size_t bytes = (j - i) * page;
        if (resident || madvise(run, bytes, MADV_DONTNEED) != 0) std::memset(run, 0, bytes);
        i = j;
    }
}

}  // namespace

void mem_reset() {
    clear_ram();
    ram[0x463] = 0xD4;  // BIOS data: CRT controller base port 03D4h
    ram[0x464] = 0x03;
}
