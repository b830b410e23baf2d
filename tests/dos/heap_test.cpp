#include <gtest/gtest.h>

#include "dos/heap.h"

namespace {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { heap_init(0x1000, 0xA000); }
};

TEST_F(HeapTest, RoundsUpToParagraphs) {
    struct Case {
        uint32_t bytes;
        uint16_t paras;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{16, 1}, Case{17, 2}, Case{0x9000 * 16, 0x9000}}) {
        heap_init(0x1000, 0xA000);
        EXPECT_EQ(heap_alloc_paras(c.bytes), 0x1000) << c.bytes;
        EXPECT_EQ(g_b[0].paragraphs, c.paras) << c.bytes;
        EXPECT_EQ(heap_block_bytes(0x1000), c.bytes);
    }
}

TEST_F(HeapTest, WholeHeapIsOneFreeBlock) {
    EXPECT_EQ(heap_largest_free(), 0xA000 - 0x1000);
    EXPECT_EQ(heap_alloc_paras(0x9001 * 16), 0);
    EXPECT_EQ(heap_alloc_paras(0x9000 * 16), 0x1000);
    EXPECT_EQ(heap_largest_free(), 0);
    EXPECT_EQ(heap_alloc_paras(1), 0);
}

TEST_F(HeapTest, FirstFitSplitsAndTheRestFollows) {
    const uint16_t a = heap_alloc_paras(0x100 * 16);
    const uint16_t b = heap_alloc_paras(0x10 * 16);
    const uint16_t c = heap_alloc_paras(0x100 * 16);
    EXPECT_EQ(a, 0x1000);
    EXPECT_EQ(b, 0x1100);
    EXPECT_EQ(c, 0x1110);
    ASSERT_EQ(heap_free(a), 0);
    // The first free block that is big enough wins, even if a later one fits better.
    EXPECT_EQ(heap_alloc_paras(0x10 * 16), 0x1000);
    EXPECT_EQ(heap_alloc_paras(0xF0 * 16), 0x1010);  // exact fit of the rest
    EXPECT_EQ(heap_alloc_paras(16), 0x1210);
    EXPECT_EQ(heap_largest_free(), 0xA000 - 0x1211);
}

TEST_F(HeapTest, FreeMergesWithBothNeighbours) {
    const uint16_t a = heap_alloc_paras(32), b = heap_alloc_paras(32), c = heap_alloc_paras(32);
    heap_alloc_paras(32);  // keeps the rest of the heap apart
    ASSERT_EQ(g_n, 5);
    EXPECT_EQ(heap_free(b), 0);
    EXPECT_EQ(heap_free(a), 0);
    EXPECT_EQ(heap_free(c), 0);
    ASSERT_EQ(g_n, 3);
    EXPECT_EQ(g_b[0].segment, a);
    EXPECT_EQ(g_b[0].paragraphs, 6);
    EXPECT_EQ(g_b[0].used, 0);
    EXPECT_EQ(g_b[0].requested, 0u);
}

TEST_F(HeapTest, FreeingWhatIsNoBlockStartChangesNothing) {
    const uint16_t a = heap_alloc_paras(64);
    EXPECT_EQ(heap_free(static_cast<uint16_t>(a + 1)), -1);
    EXPECT_EQ(heap_free(0x2000), -1);  // inside the free rest
    EXPECT_EQ(heap_free(a), 0);
    EXPECT_EQ(heap_free(a), -1);  // already free
    EXPECT_EQ(heap_block_bytes(a), 0u);
    EXPECT_EQ(g_n, 1);
}

TEST_F(HeapTest, TheTableHoldsAtMost1024Rows) {
    // 1023 one-paragraph blocks and the free rest fill the table.
    for (int i = 0; i < kHeapRows - 1; ++i) ASSERT_NE(heap_alloc_paras(1), 0) << i;
    ASSERT_EQ(g_n, kHeapRows);
    // Free every other block: the rows stay (a used block between each).
    for (int i = 0; i < 10; i += 2) ASSERT_EQ(heap_free(static_cast<uint16_t>(0x1000 + i)), 0);
    ASSERT_EQ(g_n, kHeapRows);
    // A two-paragraph request needs a split of the big rest: refused.
    EXPECT_EQ(heap_alloc_paras(32), 0);
    // A one-paragraph request fits the first freed block exactly.
    EXPECT_EQ(heap_alloc_paras(16), 0x1000);
    // The search ends at the first block that would need a split, even when a
    // later one would fit exactly.
    heap_init(0x1000, 0xA000);
    for (int i = 0; i < kHeapRows - 1; ++i) heap_alloc_paras(i == 0 ? 32 : 16);
    ASSERT_EQ(heap_free(0x1000), 0);  // 2 paragraphs free at the front
    ASSERT_EQ(heap_free(0x1003), 0);  // 1 paragraph free further on
    ASSERT_EQ(g_n, kHeapRows);
    EXPECT_EQ(heap_alloc_paras(16), 0);
}

}  // namespace
