#include "dos/heap.h"

#include <cstring>

HeapBlock g_b[kHeapRows];
int g_n = 0;

void heap_init(uint16_t first, uint16_t end) {
    g_n = 0;
    if (end <= first) return;
    g_b[0] = HeapBlock{first, static_cast<uint16_t>(end - first), 0, 0};
    g_n = 1;
}

static void remove_row(int i) {
    std::memmove(&g_b[i], &g_b[i + 1], sizeof(HeapBlock) * static_cast<size_t>(g_n - i - 1));
    --g_n;
}

uint16_t heap_alloc_paras(uint32_t bytes) {
    uint64_t need = (uint64_t{bytes} + 15) / 16;
    if (need == 0) need = 1;
    for (int i = 0; i < g_n; ++i) {
        HeapBlock& b = g_b[i];
        if (b.used || b.paragraphs < need) continue;
        if (b.paragraphs > need) {
            if (g_n >= kHeapRows) return 0;  // no row left for the rest
            std::memmove(&g_b[i + 2], &g_b[i + 1], sizeof(HeapBlock) * static_cast<size_t>(g_n - i - 1));
            g_b[i + 1] =
                HeapBlock{static_cast<uint16_t>(b.segment + need), static_cast<uint16_t>(b.paragraphs - need), 0, 0};
            b.paragraphs = static_cast<uint16_t>(need);
            ++g_n;
        }
        b.used = 1;
        b.requested = bytes;
        return b.segment;
    }
    return 0;
}

static int used_row(uint16_t segment) {
    for (int i = 0; i < g_n; ++i) {
        if (g_b[i].used && g_b[i].segment == segment) return i;
    }
    return -1;
}

int heap_free(uint16_t segment) {
    int i = used_row(segment);
    if (i < 0) return -1;
    g_b[i].used = 0;
    g_b[i].requested = 0;
    if (i + 1 < g_n && !g_b[i + 1].used) {
        g_b[i].paragraphs = static_cast<uint16_t>(g_b[i].paragraphs + g_b[i + 1].paragraphs);
        remove_row(i + 1);
    }
    if (i > 0 && !g_b[i - 1].used) {
        g_b[i - 1].paragraphs = static_cast<uint16_t>(g_b[i - 1].paragraphs + g_b[i].paragraphs);
        remove_row(i);
    }
    return 0;
}

uint32_t heap_block_bytes(uint16_t segment) {
    const int i = used_row(segment);
    return i < 0 ? 0 : g_b[i].requested;
}

uint16_t heap_largest_free() {
    uint16_t best = 0;
    for (int i = 0; i < g_n; ++i) {
        if (!g_b[i].used && g_b[i].paragraphs > best) best = g_b[i].paragraphs;
    }
    return best;
}
