// The driver's SI/DI frame against the general C frame: random stacks,
// registers, locals and local stores, opened, used and closed both ways from
// the same state. Memory, the write and change counts and every register
// must come out alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "game/music_control/direct_call.h"
#include "game/music_control/music_state.h"

namespace {

struct Outcome {
    std::vector<uint8_t> memory;
    CpuRegs regs{};
    uint32_t writes = 0, changes = 0, scratch_changes = 0;
};

template <class Frame>
Outcome run(Frame& f, uint16_t locals, uint16_t word, uint8_t byte) {
    if (locals >= 2) {
        f.set_local(locals, word);
        f.set_local8(1, byte);
        f.set_local(2, static_cast<uint16_t>(f.local(locals) + f.local8(1) + f.arg(0)));
    }
    f.leave();
    Outcome o;
    // The whole of the stack segment: everything either frame can reach.
    const uint8_t* seg = &ram[lin(f.r->SS, 0)];
    o.memory.assign(seg, seg + 0x10000);
    o.regs = *f.r;
    o.writes = g_mem_writes;
    o.changes = g_mem_changes;
    o.scratch_changes = g_scratch_changes;
    return o;
}

TEST(MusicFrame, StoresAndClosesAsTheCFrame) {
    mem_reset();
    std::mt19937 rng(0x51F0u);
    const auto rnd = [&](uint32_t n) { return static_cast<uint16_t>(rng() % n); };
    std::vector<uint8_t> start(0x10000);
    for (int i = 0; i < 300; ++i) {
        CpuRegs r{};
        r.SS = static_cast<uint16_t>(0x1000 + rnd(0x7000));
        // Also at the bottom of the segment, where the frame wraps.
        r.SP = rnd(6) == 0 ? rnd(0x20) : static_cast<uint16_t>(0x40 + rnd(0xFF80));
        r.BP = rnd(0xFFFF);
        r.SI = rnd(0xFFFF);
        r.DI = rnd(0xFFFF);
        r.AX = rnd(0xFFFF);
        for (uint16_t b = 0; b < 0x30; ++b) {
            const auto off = static_cast<uint16_t>(r.SP - 0x20 + b);
            wr8(r.SS, off, static_cast<uint8_t>(rnd(3) == 0 ? 0 : rnd(256)));
        }
        const uint16_t locals = static_cast<uint16_t>(2 * rnd(6));
        const uint16_t word = rnd(0xFFFF);
        const auto byte = static_cast<uint8_t>(rnd(256));
        uint8_t* const seg = &ram[lin(r.SS, 0)];
        std::memcpy(start.data(), seg, start.size());
        // A part of the stack around the frame as the poll's scratch area.
        g_scratch_lo = lin(r.SS, static_cast<uint16_t>(r.SP - rnd(0x18)));
        g_scratch_len = rnd(4) == 0 ? 0 : rnd(0x14);
        const uint32_t writes = g_mem_writes, changes = g_mem_changes, scratch = g_scratch_changes;
        SCOPED_TRACE(testing::Message() << "case " << i << std::hex << ": SS " << r.SS << " SP " << r.SP << " locals "
                                        << locals);

        CpuRegs a = r;
        CFrame general(&a, locals, {Saved::SI, Saved::DI});
        a.SI = a.DI = 0x1111;
        const Outcome slow = run(general, locals, word, byte);

        std::memcpy(seg, start.data(), start.size());
        g_mem_writes = writes;
        g_mem_changes = changes;
        g_scratch_changes = scratch;
        CpuRegs b = r;
        MusicFrame own(&b, locals);
        b.SI = b.DI = 0x1111;
        const Outcome fast = run(own, locals, word, byte);

        const auto diff = std::mismatch(slow.memory.begin(), slow.memory.end(), fast.memory.begin());
        ASSERT_TRUE(diff.first == slow.memory.end()) << "memory differs at " << (diff.first - slow.memory.begin());
        ASSERT_EQ(0, std::memcmp(&slow.regs, &fast.regs, sizeof(CpuRegs)));
        ASSERT_EQ(slow.writes, fast.writes);
        ASSERT_EQ(slow.changes, fast.changes);
        ASSERT_EQ(slow.scratch_changes, fast.scratch_changes);
        // The frame is gone: the caller's registers as they were, the return
        // address removed.
        EXPECT_EQ(fast.regs.SI, r.SI);
        EXPECT_EQ(fast.regs.DI, r.DI);
        EXPECT_EQ(fast.regs.BP, r.BP);
        EXPECT_EQ(fast.regs.SP, static_cast<uint16_t>(r.SP + 4));
    }
    g_scratch_lo = g_scratch_len = 0;
}

// The driver's variables read without a record reference: the same values
// and ES as through music_ref, also where a far pointer or a long wraps at
// the end of its segment or runs into the VGA window.
TEST(MusicRead, ReadsAsTheRecordReference) {
    mem_reset();
    constexpr uint16_t kDs = 0x2000;
    constexpr uint16_t kWord = 0x0010;
    const struct {
        uint16_t seg, off;
    } cases[] = {{0x3000, 0x0100}, {0x3000, 0xFFFC}, {0x3000, 0xFFFD}, {0x3000, 0xFFFE}, {0x3000, 0xFFFF},
                 {0x9FFF, 0x000C}, {0x9FFF, 0x000D}, {0x9FFF, 0x000F}, {0x9FF0, 0xFFFE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.seg << ":" << c.off);
        for (uint16_t i = 0; i < 4; ++i) {
            wr8(c.seg, static_cast<uint16_t>(c.off + i), static_cast<uint8_t>(0xA1 + 0x11 * i));
        }
        wr16(kDs, kWord, c.seg);
        const DataGroup::u16 word{kWord};
        const MusicData::far_ptr ptr{c.off};
        const MusicData::s32 time{c.off};
        const MusicData::u16 w16{c.off};
        const MusicData::u8 w8{c.off};
        CpuRegs a{}, b{};
        a.DS = b.DS = kDs;
        const FarPtr want = music_ref(&a, word).get(ptr);
        const FarPtr got = music_get(&b, word, ptr);
        EXPECT_EQ(got.off, want.off);
        EXPECT_EQ(got.seg, want.seg);
        EXPECT_EQ(b.ES, c.seg);
        EXPECT_EQ(music_get(&b, word, time), music_ref(&a, word).get(time));
        EXPECT_EQ(music_get(&b, word, w16), music_ref(&a, word).get(w16));
        EXPECT_EQ(music_get(&b, word, w8), music_ref(&a, word).get(w8));
        const FarPtr direct = music_rd_far(c.seg, c.off);
        EXPECT_EQ(direct.off, want.off);
        EXPECT_EQ(direct.seg, want.seg);
    }
    // In ordinary memory away from the edges: the bytes as stored.
    wr16(kDs, kWord, 0x3000);
    CpuRegs r{};
    r.DS = kDs;
    const FarPtr p = music_get(&r, DataGroup::u16{kWord}, MusicData::far_ptr{0x0100});
    EXPECT_EQ(p.off, 0xB2A1);
    EXPECT_EQ(p.seg, 0xD4C3);
}

// Long and far values stored at once against the two word stores of a
// record reference: random places (also at the end of a segment, across
// into the VGA window and in ROM), values and scratch areas; the bytes, the
// write count and both change counts must come out alike.
TEST(MusicWrite, StoresAsTheRecordReference) {
    mem_reset();
    std::mt19937 rng(0x3232u);
    const auto rnd = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    const uint16_t segs[] = {0x3000, 0x5123, 0x9FFF, 0x9FF8, 0xC000};
    const uint16_t edge_offs[] = {0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x0000};
    for (int i = 0; i < 2000; ++i) {
        const uint16_t seg = segs[rnd(std::size(segs))];
        const uint16_t off = rnd(3) == 0 ? edge_offs[rnd(std::size(edge_offs))] : static_cast<uint16_t>(rnd(0x10000));
        // Bytes there alike in part, so that some bytes change and some not.
        uint8_t start[4];
        for (uint16_t b = 0; b < 4; ++b) {
            start[b] = static_cast<uint8_t>(rnd(3) == 0 ? 0 : rnd(256));
            wr8(seg, static_cast<uint16_t>(off + b), start[b]);
        }
        uint32_t v = 0;
        for (uint16_t b = 0; b < 4; ++b) v |= uint32_t{rnd(2) ? start[b] : static_cast<uint8_t>(rnd(256))} << (8 * b);
        const uint32_t l = lin(seg, off);
        g_scratch_lo = l + rnd(8) - 4;
        g_scratch_len = rnd(4) == 0 ? 0 : rnd(6);
        SCOPED_TRACE(testing::Message() << "case " << i << std::hex << ": " << seg << ":" << off << " value " << v
                                        << " scratch " << g_scratch_lo << "+" << g_scratch_len);

        const uint32_t writes = g_mem_writes, changes = g_mem_changes, scratch = g_scratch_changes;
        const Segment mem(seg);
        mem.wr16(off, static_cast<uint16_t>(v));
        mem.wr16(static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
        uint8_t slow[4];
        for (uint16_t b = 0; b < 4; ++b) slow[b] = rd8(seg, static_cast<uint16_t>(off + b));
        const uint32_t slow_writes = g_mem_writes - writes, slow_changes = g_mem_changes - changes,
                       slow_scratch = g_scratch_changes - scratch;

        for (uint16_t b = 0; b < 4; ++b) wr8(seg, static_cast<uint16_t>(off + b), start[b]);
        const uint32_t writes2 = g_mem_writes, changes2 = g_mem_changes, scratch2 = g_scratch_changes;
        if (rnd(2)) {
            music_wr32(seg, off, v);
        } else {
            music_wr_far(seg, off, FarPtr{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)});
        }
        for (uint16_t b = 0; b < 4; ++b) EXPECT_EQ(rd8(seg, static_cast<uint16_t>(off + b)), slow[b]) << "byte " << b;
        EXPECT_EQ(g_mem_writes - writes2, slow_writes);
        EXPECT_EQ(g_mem_changes - changes2, slow_changes);
        EXPECT_EQ(g_scratch_changes - scratch2, slow_scratch);
    }
    g_scratch_lo = g_scratch_len = 0;
}

}  // namespace
