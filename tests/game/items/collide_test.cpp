// The collision test: the rectangle cases on both axes in every copy, the
// objects straddling the left and top edges, and the pixel test's five
// points, its bounds and its multiplications.
#include <gtest/gtest.h>

#include <string>

#include "game/items/instances.h"
#include "tests/game/items/stage_fixture.h"
#include "tests/support/param_print.h"

namespace stagetest {
namespace {

using qxtest::PrintTo;

using namespace items;

struct CollideStage {
    const char* program;
    const CollideCopy* k;
    uint16_t table1, table2;
};
const CollideStage kCollides[] = {
    {"stg1", &kCollideStg1, 0x243A, 0x3C9A}, {"stg2", &kCollideStg2, 0x244E, 0x3D36},
    {"stg3", &kCollideStg3, 0x244E, 0x3CC8}, {"stg4", &kCollideStg4, 0x244E, 0x3C44},
    {"stg5", &kCollideStg5, 0x141B, 0x2BE3},
};

constexpr uint16_t kFrameA = 5, kFrameB = 9;  // A in the second table, B in the first
constexpr uint16_t kBuffer = 0x0100;          // B's pixels at kPixels:0100h

class Collide : public StageModuleTest, public ::testing::WithParamInterface<CollideStage> {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        load_program(GetParam().program);
        set_a(16, 16);
        set_b(16, 16);
    }
    bool inner() const { return GetParam().k->inner_a; }
    void set_frame(uint16_t table, uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(table + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
        poke16(world, static_cast<uint16_t>(at + 7), kBuffer);
        poke16(world, static_cast<uint16_t>(at + 9), kPixels);
    }
    void set_a(uint16_t w, uint16_t h) { set_frame(GetParam().table2, kFrameA, w, h); }
    void set_b(uint16_t w, uint16_t h) { set_frame(GetParam().table1, kFrameB, w, h); }
    uint16_t test(int16_t xa, int16_t ya, int16_t xb, int16_t yb, int16_t pixel = 0) {
        const CollideStage& c = GetParam();
        r.AX = 0x5555;
        run(c.k->seg, c.k->entry,
            {kFrameA, kFrameB, uw(xa), uw(ya), uw(xb), uw(yb), c.table2, world, c.table1, world, uw(pixel)});
        return r.AX;
    }
};

// Two 16x16 frames, A at (100, 100): B to the right, to the left, below and
// above; the copies that take a pixel off A's far edges miss at 115.
TEST_P(Collide, SixteenBySixteenEdges) {
    const struct {
        int16_t d;
        int normal, in;
    } cases[] = {{16, 0, 0}, {15, 1, 0}, {14, 1, 1}, {-15, 1, 1}, {-16, 0, 0}, {0, 1, 1}};
    for (const auto& c : cases) {
        const int want = inner() ? c.in : c.normal;
        EXPECT_EQ(test(100, 100, static_cast<int16_t>(100 + c.d), 100), want) << "x offset " << c.d;
        EXPECT_EQ(test(100, 100, 100, static_cast<int16_t>(100 + c.d)), want) << "y offset " << c.d;
    }
}

// A width of 15 gives a half width of 7, as B in every copy and as A where
// A's right edge is not taken in.
TEST_P(Collide, OddWidthLosesItsLastBit) {
    set_a(15, 16);
    EXPECT_EQ(test(100, 100, 114, 100), inner() ? 0 : 1);
    EXPECT_EQ(test(100, 100, 113, 100), 1);
    EXPECT_EQ(test(100, 100, 115, 100), 0);
    set_a(16, 16);
    set_b(15, 16);
    EXPECT_EQ(test(100, 100, 114, 100), inner() ? 0 : 1);  // left_b 107
    EXPECT_EQ(test(100, 100, 115, 100), 0);                // left_b 108
    EXPECT_EQ(test(100, 100, 86, 100), 1);                 // right_b 93 against left_a 92
    EXPECT_EQ(test(100, 100, 85, 100), 0);
}

// A wide object whose left or top edge lies off screen still meets what it
// covers; an object below another whose bottom is off the top does not.
TEST_P(Collide, StraddlingObjectsCompareSigned) {
    set_a(80, 16);
    EXPECT_EQ(test(37, 100, 32, 100), 1);  // left_a -3 against right_b 40
    set_a(16, 80);
    EXPECT_EQ(test(100, 37, 100, 32), 1);  // top_a -3 against bottom_b 40
    set_a(16, 16);
    EXPECT_EQ(test(100, 18, 100, -10), 0);  // top_a 10 below bottom_b -2
    EXPECT_EQ(test(18, 100, -10, 100), 0);
}

class CollidePixels : public Collide {
protected:
    void SetUp() override {
        Collide::SetUp();
        for (uint16_t i = 0; i < 0x300; ++i) poke8(kPixels, i, 0);
    }
    // The offset in B's buffer of a point, B 16 wide at (100, 100).
    static uint16_t at(int col, int row) { return static_cast<uint16_t>((row - 92) * 16 + (col - 92)); }
    void pixel(int col, int row, uint8_t v = 7) { poke8(kPixels, static_cast<uint16_t>(kBuffer + at(col, row)), v); }
};

// A 4x4 at (100, 100) over a transparent B: no touch; each of its five
// points alone on an opaque pixel: a touch.
TEST_P(CollidePixels, FivePoints) {
    set_a(4, 4);
    EXPECT_EQ(test(100, 100, 100, 100, 0), 1);
    EXPECT_EQ(test(100, 100, 100, 100, 1), 0);
    EXPECT_EQ(test(100, 100, 100, 100, 2), 0);
    EXPECT_EQ(test(100, 100, 100, 100, -1), 0);
    const int e = inner() ? 101 : 102;  // A's right and bottom edges
    const struct { int col, row; } points[] = {{98, 98}, {e, 98}, {98, e}, {e, e}, {100, 100}};
    for (const auto& p : points) {
        pixel(p.col, p.row);
        EXPECT_EQ(test(100, 100, 100, 100, 1), 1) << p.col << "," << p.row;
        EXPECT_EQ(test(100, 100, 100, 100, -1), 1) << p.col << "," << p.row;
        pixel(p.col, p.row, 0);
    }
    // A pixel that none of the five points lands on.
    pixel(99, 99);
    EXPECT_EQ(test(100, 100, 100, 100, 1), 0);
}

// A point one column left of B samples the last pixel of the row above; in
// B's first row it falls before the buffer and reads as transparent; points
// past the last row read as transparent whatever lies there.
TEST_P(CollidePixels, OffsetsOutsideTheRows) {
    set_a(4, 4);
    poke8(kPixels, static_cast<uint16_t>(kBuffer + 6 * 16 - 1), 9);  // row 5, last column
    EXPECT_EQ(test(93, 100, 100, 100, 1), 1);                        // P1 at column -1 of row 6
    poke8(kPixels, static_cast<uint16_t>(kBuffer + 6 * 16 - 1), 0);
    poke8(kPixels, static_cast<uint16_t>(kBuffer - 1), 9);
    EXPECT_EQ(test(93, 94, 100, 100, 1), 0);  // P1 at column -1 of row 0
    for (uint16_t i = 0x200; i < 0x300; ++i) poke8(kPixels, i, 9);
    EXPECT_EQ(test(100, 107, 100, 100, 1), 0);  // P3, P4 in row 17
}

// B's buffer ends with its last pixel: A's centre on B's last byte (row 15,
// column 15: offset 255) is sampled, one byte further (offset 256, the
// first column of the row below B) is not, whatever lies there.
TEST_P(CollidePixels, BuffersLastByteAndOnePast) {
    set_a(4, 4);
    const struct {
        int16_t xa, ya;
        uint16_t off;
    } cases[] = {{107, 107, 255}, {92, 108, 256}};
    for (const auto& c : cases) {
        poke8(kPixels, static_cast<uint16_t>(kBuffer + c.off), 9);
        EXPECT_EQ(test(c.xa, c.ya, 100, 100, 1), c.off < 256 ? 1 : 0) << "offset " << c.off;
        poke8(kPixels, static_cast<uint16_t>(kBuffer + c.off), 0);
        EXPECT_EQ(test(c.xa, c.ya, 100, 100, 1), 0) << "offset " << c.off;
    }
}

// A 200x200 B holds 40,000 pixels: a point past the first 32,768 is sampled.
TEST_P(CollidePixels, LargeFrameIsSampled) {
    set_a(4, 4);
    set_b(200, 200);
    const auto off = static_cast<uint16_t>(kBuffer + 178 * 200 + 148);  // P1 of A at (150, 180)
    poke8(kPixels, off, 3);
    EXPECT_EQ(test(150, 180, 100, 100, 1), 1);
    poke8(kPixels, off, 0);
    EXPECT_EQ(test(150, 180, 100, 100, 1), 0);
}

// The five multiplications: the row difference and B's width as 32-bit
// operands, each call labelled with the copy's own return offset, and the
// products checked against 64-bit arithmetic.
TEST_P(CollidePixels, MultipliesThroughTheRuntime) {
    const CollideCopy& k = *GetParam().k;
    spies.at(k.lmul.seg, k.lmul.off, [](CpuRegs* c) {
        const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
        const int64_t a = static_cast<int32_t>(uint32_t{arg(0)} | uint32_t{arg(1)} << 16);
        const int64_t b = static_cast<int32_t>(uint32_t{arg(2)} | uint32_t{arg(3)} << 16);
        const auto p = static_cast<uint64_t>(a * b);
        c->AX = static_cast<uint16_t>(p);
        c->DX = static_cast<uint16_t>(p >> 16);
        // RETF 8: the return address moved over the operands.
        const uint16_t ret = rd16(c->SS, c->SP), cs = rd16(c->SS, static_cast<uint16_t>(c->SP + 2));
        c->SP = static_cast<uint16_t>(c->SP + 8);
        wr16(c->SS, c->SP, ret);
        wr16(c->SS, static_cast<uint16_t>(c->SP + 2), cs);
    });
    set_a(4, 4);
    EXPECT_EQ(test(100, 97, 100, 100, 1), 0);
    ASSERT_EQ(spies.calls.size(), 5u);
    const int e = inner() ? 98 : 99;
    const int rows[5] = {95 - 92, 95 - 92, e - 92, e - 92, 97 - 92};
    for (int i = 0; i < 5; ++i) {
        const auto& c = spies.calls[static_cast<size_t>(i)];
        EXPECT_EQ(c.ret_off, k.lmul_ret[i]);
        EXPECT_EQ(c.args[0], 16);  // B's width, then its high word
        EXPECT_EQ(c.args[1], 0);
        EXPECT_EQ(c.args[2], rows[i]);  // the row difference, low word first
        EXPECT_EQ(c.args[3], 0);
    }
}

TEST_P(CollidePixels, NegativeRowDifferencesThroughTheRuntime) {
    // A 4x4 at (100, 92): its top row lies above B's first row (difference
    // -2), so P1 and P2 fall before the buffer; its centre lies in row 0.
    set_a(4, 4);
    poke8(kPixels, static_cast<uint16_t>(kBuffer - 2 * 16 + 6), 9);
    EXPECT_EQ(test(100, 92, 100, 100, 1), 0);
    pixel(100, 92);
    EXPECT_EQ(test(100, 92, 100, 100, 1), 1);
}

TEST_P(Collide, KeepsTheCallersRegisters) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    test(100, 100, 100, 100, 1);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.DS, dgroup);
}

INSTANTIATE_TEST_SUITE_P(Stages, Collide, ::testing::ValuesIn(kCollides));
INSTANTIATE_TEST_SUITE_P(Stages, CollidePixels, ::testing::ValuesIn(kCollides));

}  // namespace
}  // namespace stagetest
