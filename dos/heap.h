// DOS memory: a first-fit paragraph heap above the loaded program.
#pragma once

#include <cstdint>

struct HeapBlock {
    uint16_t segment;
    uint16_t paragraphs;
    uint32_t requested;  // bytes asked for; 0 when free
    uint8_t used;
};

inline constexpr int kHeapRows = 1024;
// The rows, sorted by segment and covering the heap without gaps.
extern HeapBlock g_b[kHeapRows];
extern int g_n;

// The heap becomes one free block [first, end).
void heap_init(uint16_t first, uint16_t end);
// A block of (bytes + 15) / 16 paragraphs, at least one: its segment, or 0.
uint16_t heap_alloc_paras(uint32_t bytes);
// 0, or -1 when no used block starts at segment.
int heap_free(uint16_t segment);
// The bytes requested for the used block at segment, 0 when there is none.
uint32_t heap_block_bytes(uint16_t segment);
// Paragraphs of the largest free block, 0 when there is none.
uint16_t heap_largest_free();
