// Typed record fields through the memory access rule: widths, signedness,
// far pointers, tables inside records and tables of records, offsets that
// wrap at the end of their segment, the write count, and a record whose
// segment runs into the VGA window (here the recording stand-in; the real
// adapter's side is tested with the blitter).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/field.h"
#include "core/memory.h"
#include "tests/core/fake_vga.h"
#include "tests/support/machine.h"

namespace {

struct Probe : Fields<Probe> {
    static constexpr uint16_t kSize = 0x18;
    static constexpr u8 flags{0x00};
    static constexpr s8 dx{0x01};
    static constexpr u16 count{0x02};
    static constexpr s16 x{0x04};
    static constexpr u32 score{0x06};
    static constexpr s32 delta{0x0A};
    static constexpr far_ptr next{0x0E};
    static constexpr array<uint16_t> slots{0x12, 3};
};

struct Other : Fields<Other> {
    static constexpr u16 count{0x02};
};

// A field of one record is not a field of another.
template <class Rec, class F>
concept FieldOf = requires(const RecordRef<Rec>& ref, F f) {
    ref.get(f);
};
static_assert(FieldOf<Probe, decltype(Probe::count)>);
static_assert(!FieldOf<Probe, decltype(Other::count)>);
static_assert(!FieldOf<Other, decltype(Probe::count)>);

class RecordFields : public qxtest::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_fake_vga.clear();
    }
    // The bytes at seg:off, as stored in ram, the offsets wrapping.
    static std::vector<uint8_t> raw(uint16_t seg, uint16_t off, int n) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i) out.push_back(ram[lin(seg, static_cast<uint16_t>(off + i))]);
        return out;
    }
};

using Bytes = std::vector<uint8_t>;

// Each field type at bases in the middle of a segment and so close to its
// end that the fields' bytes run on at offset 0.
TEST_F(RecordFields, ValuesAreLittleEndianAndWrapInTheSegment) {
    constexpr uint16_t kSeg = 0x2000;
    for (uint16_t base : {uint16_t{0x0100}, uint16_t{0xFFF0}, uint16_t{0xFFFB}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << "base " << std::hex << base);
        mem_reset();
        const RecordRef<Probe> p(kSeg, base);
        const auto at = [&](uint16_t field_off) { return static_cast<uint16_t>(base + field_off); };

        uint32_t w0 = g_mem_writes;
        p.set(Probe::flags, 0xA5);
        p.set(Probe::dx, -2);
        EXPECT_EQ(g_mem_writes - w0, 2u);
        EXPECT_EQ(raw(kSeg, at(0x00), 2), (Bytes{0xA5, 0xFE}));

        w0 = g_mem_writes;
        p.set(Probe::count, 0xBEEF);
        p.set(Probe::x, -300);  // FED4h
        EXPECT_EQ(g_mem_writes - w0, 4u);
        EXPECT_EQ(raw(kSeg, at(0x02), 4), (Bytes{0xEF, 0xBE, 0xD4, 0xFE}));

        w0 = g_mem_writes;
        p.set(Probe::score, 0x89ABCDEFu);
        p.set(Probe::delta, -2);
        EXPECT_EQ(g_mem_writes - w0, 8u);
        EXPECT_EQ(raw(kSeg, at(0x06), 8), (Bytes{0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF}));

        w0 = g_mem_writes;
        p.set(Probe::next, FarPtr{0x1234, 0xB800});
        EXPECT_EQ(g_mem_writes - w0, 4u);
        EXPECT_EQ(raw(kSeg, at(0x0E), 4), (Bytes{0x34, 0x12, 0x00, 0xB8}));

        // Reading back costs no write, and the signed fields come back signed.
        w0 = g_mem_writes;
        EXPECT_EQ(p.get(Probe::flags), 0xA5);
        EXPECT_EQ(p.get(Probe::dx), -2);
        EXPECT_EQ(p.get(Probe::count), 0xBEEF);
        EXPECT_EQ(p.get(Probe::x), -300);
        EXPECT_EQ(p.get(Probe::score), 0x89ABCDEFu);
        EXPECT_EQ(p.get(Probe::delta), -2);
        EXPECT_EQ(p.get(Probe::next), (FarPtr{0x1234, 0xB800}));
        EXPECT_EQ(g_mem_writes, w0);
        static_assert(std::is_same_v<decltype(p.get(Probe::x)), int16_t>);
        static_assert(std::is_same_v<decltype(p.get(Probe::dx)), int8_t>);
        static_assert(std::is_same_v<decltype(p.get(Probe::delta)), int32_t>);

        // Nothing outside the record's bytes was touched: the rest of the
        // segment and the paragraphs on either side are still zero.
        size_t nonzero = 0;
        for (uint32_t l = lin(kSeg, 0) - 0x100; l < lin(kSeg, 0) + 0x10100; ++l) nonzero += ram[l] != 0;
        size_t in_record = 0;
        for (uint16_t i = 0; i < 0x12; ++i) in_record += ram[lin(kSeg, at(i))] != 0;
        EXPECT_EQ(nonzero, in_record);
    }
}

TEST_F(RecordFields, AddWrapsAtTheFieldsWidth) {
    const RecordRef<Probe> p(0x2000, 0xFFFE);  // flags and dx at the segment's end, the rest from 0
    struct {
        uint16_t start, d, want;
    } const words[] = {{0xFFFF, 1, 0}, {0, 0xFFFF, 0xFFFF}, {0x7FFF, 1, 0x8000}, {0x1234, 0x0100, 0x1334}};
    for (const auto& k : words) {
        p.set(Probe::count, k.start);
        const uint32_t w0 = g_mem_writes;
        EXPECT_EQ(p.add(Probe::count, k.d), k.want);
        EXPECT_EQ(p.get(Probe::count), k.want);
        EXPECT_EQ(g_mem_writes - w0, 2u);
    }
    p.set(Probe::x, 32767);
    EXPECT_EQ(p.add(Probe::x, 1), -32768);
    EXPECT_EQ(p.add(Probe::x, -1), 32767);
    p.set(Probe::dx, 127);
    EXPECT_EQ(p.add(Probe::dx, 1), -128);
    p.set(Probe::flags, 0xFF);
    EXPECT_EQ(p.add(Probe::flags, 2), 1);
    p.set(Probe::score, 0xFFFFFFFFu);
    EXPECT_EQ(p.add(Probe::score, 1), 0u);
    EXPECT_EQ(p.get(Probe::count), 0x1334);  // the other fields kept their values
}

TEST_F(RecordFields, TablesInsideRecordsAndTablesOfRecords) {
    constexpr uint16_t kSeg = 0x2000;
    EXPECT_EQ(Probe::slots[0].off, 0x12);
    EXPECT_EQ(Probe::slots[2].off, 0x16);
    static_assert(Probe::slots.count == 3);
    constexpr ArrayField<Probe, FarPtr> ptrs{0x04, 2};
    static_assert(ptrs[1].off == 0x08);
    constexpr ArrayField<Probe, int32_t> longs{0x00, 4};
    static_assert(longs[3].off == 0x0C);

    // Record 2 of a table that starts 0x20 bytes before the segment's end
    // lies at offset 0x20 + 2 * 0x18 - 0x40 = 0x0010 of the same segment.
    const RecordRef<Probe> e = RecordRef<Probe>::element(kSeg, 0xFFE0, 2);
    EXPECT_EQ(e.seg(), kSeg);
    EXPECT_EQ(e.base(), 0x0010);
    EXPECT_EQ(e.at(Probe::slots[1]), 0x0024);
    for (uint16_t i = 0; i < Probe::slots.count; ++i) e.set(Probe::slots[i], static_cast<uint16_t>(0x1111 * (i + 1)));
    EXPECT_EQ(raw(kSeg, 0x0022, 6), (Bytes{0x11, 0x11, 0x22, 0x22, 0x33, 0x33}));
    EXPECT_EQ(RecordRef<Probe>::element(kSeg, 0xFFE0, 1).base(), 0xFFF8);
    EXPECT_EQ(RecordRef<Probe>::element(kSeg, 0x0100, 0).base(), 0x0100);
}

// A program's data-group variables: fields of DataGroup whose offsets come
// from an instance record.
TEST_F(RecordFields, DataGroupVariablesAtOffsetsOfTheirOwn) {
    struct Copy {
        Field<DataGroup, uint16_t> lives;
        Field<DataGroup, int16_t> speed;
    };
    constexpr Copy kCopy{{0x1A40}, {0x1A42}};
    const DataRef dg(qxtest::kDataSeg);
    dg.set(kCopy.lives, 3);
    dg.set(kCopy.speed, -4);
    EXPECT_EQ(peek16(qxtest::kDataSeg, 0x1A40), 3);
    EXPECT_EQ(peek16(qxtest::kDataSeg, 0x1A42), 0xFFFC);
    EXPECT_EQ(dg.get(kCopy.speed), -4);
}

// A record in a segment that reaches into the VGA window goes through the
// access rule byte by byte: the bytes below A0000h in ram, the others to the
// adapter, each write counted.
TEST_F(RecordFields, ARecordAcrossTheStartOfTheVgaWindow) {
    const RecordRef<Probe> p(0x9FFF, 0x000C);  // linear 9FFFCh
    const uint32_t w0 = g_mem_writes;
    p.set(Probe::score, 0x44332211u);  // bytes 9FFFCh + 6.. = A0002h..A0005h
    p.set(Probe::count, 0xBBAA);       // 9FFFEh, 9FFFFh
    p.set(Probe::x, 0x0DCC);           // A0000h, A0001h
    EXPECT_EQ(g_mem_writes - w0, 8u);
    EXPECT_EQ(ram[0x9FFFE], 0xAA);
    EXPECT_EQ(ram[0x9FFFF], 0xBB);
    EXPECT_EQ(ram[0xA0000], 0);  // the window is not ram
    using W = std::pair<uint16_t, uint8_t>;
    EXPECT_EQ(g_fake_vga.writes, (std::vector<W>{{2, 0x11}, {3, 0x22}, {4, 0x33}, {5, 0x44}, {0, 0xCC}, {1, 0x0D}}));
    EXPECT_EQ(p.get(Probe::count), 0xBBAA);
    EXPECT_TRUE(g_fake_vga.reads.empty());
    EXPECT_EQ(p.get(Probe::score), 0x44332211u);
    EXPECT_EQ(g_fake_vga.reads, (std::vector<uint16_t>{2, 3, 4, 5}));
}

// In ROM space a record reads as zero and keeps nothing, but every byte
// written is counted.
TEST_F(RecordFields, ARecordInRomKeepsNothing) {
    const RecordRef<Probe> p(0xF000, 0x0000);
    const uint32_t w0 = g_mem_writes;
    p.set(Probe::next, FarPtr{0xFFFF, 0xFFFF});
    EXPECT_EQ(g_mem_writes - w0, 4u);
    EXPECT_EQ(p.get(Probe::next), (FarPtr{0, 0}));
}

}  // namespace
