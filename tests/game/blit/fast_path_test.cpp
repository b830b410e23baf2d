// blit_sprite's plane passes run in stretches stored straight into a plane
// where nothing can come between the pixels, and the row walk of the image
// puts, the silhouette and the scaled blit keeps its map mask writes and
// stores out of the adapter's ports for such rows. Random sprites (frames,
// source offsets that wrap, positions, clip windows, tints, pages, adapter
// states, poll countdowns and interrupt handlers that reprogram the adapter
// in a poll) leave the whole machine as the step-by-step walk leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/ports.h"
#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"
#include "tests/support/fast_path.h"

namespace blittest {
namespace {

struct SpriteCase {
    uint16_t w, h;
    uint16_t pix_seg, pix_off;
    uint16_t x, y;
    int16_t clip[4];
    uint8_t tint;
    uint16_t page;
    int32_t countdown, interval;
    std::vector<std::pair<uint16_t, uint8_t>> adapter;  // port writes before the call
    uint32_t handler_poll;                              // 0: no handler
    std::vector<std::pair<uint16_t, uint8_t>> handler;  // port writes of the handler
    std::vector<uint8_t> pixels;
};

class CaseMaker {
public:
    explicit CaseMaker(uint32_t seed) : rng_(seed) {}

    SpriteCase next() {
        SpriteCase k{};
        k.w = chance(8) ? pick(0, 2) : chance(10) ? pick(100, 260) : pick(1, 70);
        k.h = chance(8) ? pick(0, 2) : chance(10) ? pick(80, 210) : pick(1, 50);
        const uint32_t area = uint32_t{k.w} * k.h;
        k.pix_seg = chance(12) ? 0x9FF8 : 0x3000;  // the first reaches into the VGA window
        k.pix_off = chance(4) ? static_cast<uint16_t>(0x10000 - pick(1, area / 2 + 2)) : pick(0, 0x4000);
        k.x = chance(20) ? static_cast<uint16_t>(pick(0x7FF0, 0x8010)) : static_cast<uint16_t>(pick(0, 400) - 40);
        k.y = chance(20) ? static_cast<uint16_t>(pick(0x7FF0, 0x8010)) : static_cast<uint16_t>(pick(0, 280) - 40);
        if (chance(2)) {
            k.clip[0] = 0, k.clip[1] = 320, k.clip[2] = 0, k.clip[3] = 200;
        } else {
            k.clip[0] = static_cast<int16_t>(pick(0, 340) - 20);
            k.clip[1] = static_cast<int16_t>(k.clip[0] + pick(0, 200) - 10);
            k.clip[2] = static_cast<int16_t>(pick(0, 220) - 20);
            k.clip[3] = static_cast<int16_t>(k.clip[2] + pick(0, 150) - 10);
        }
        const uint8_t tints[] = {0, 0, 100, static_cast<uint8_t>(pick(1, 255))};
        k.tint = tints[pick(0, 3)];
        const uint16_t pages[] = {0xA000, 0xA400, 0xA800, 0xAC00};
        k.page = pages[pick(0, 3)];
        if (chance(6)) {
            // An area that runs out of the window (into ram below or above
            // it) or whose offsets wrap in its segment, at the row where it
            // does, under a clip window tall enough to reach it.
            struct Edge {
                uint16_t page, row;
            };
            const Edge edges[] = {{0x9C00, 205}, {0xAF00, 51}, {0x9100, 768}, {0x9100, 819}};
            const Edge e = edges[pick(0, 3)];
            k.page = e.page;
            k.y = static_cast<uint16_t>(e.row + pick(0, 60) - 30);
            k.clip[0] = 0, k.clip[1] = 320, k.clip[2] = 0, k.clip[3] = 1000;
        }
        k.interval = chance(4) ? pick(1, 3) : pick(4, 2048);
        k.countdown = chance(3) ? pick(1, 8) : pick(1, 5000);
        if (chance(10)) k.adapter = {{0x3CE, GC_BIT_MASK}, {0x3CF, static_cast<uint8_t>(pick(0, 255))}};
        if (chance(10)) k.adapter = {{0x3CE, GC_MODE}, {0x3CF, 0x41}};
        if (chance(5)) {
            k.handler_poll = pick(1, 6);
            if (chance(2)) {
                k.handler = {{0x3C5, static_cast<uint8_t>(pick(0, 15))}};  // the index is on the map mask
            } else {
                k.handler = {{0x3CE, GC_MODE}, {0x3CF, static_cast<uint8_t>(chance(2) ? 0x41 : 0x40)}};
            }
        }
        k.pixels.resize(area);
        const uint32_t zeros = pick(0, 4);  // one in zeros + 1 transparent; 0: none
        for (uint8_t& p : k.pixels) p = zeros && pick(0, zeros) == 0 ? 0 : static_cast<uint8_t>(pick(1, 255));
        return k;
    }

private:
    uint16_t pick(uint32_t lo, uint32_t hi) {
        return static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(lo, hi)(rng_));
    }
    bool chance(uint32_t one_in) { return pick(1, one_in) == 1; }
    std::mt19937 rng_;
};

class SpriteFastPath : public BlitTest {
protected:
    void prepare(const SpriteCase& k) {
        vga_qxr_set_mode_y(&g_vga);  // the state the last case left goes
        for (int p = 0; p < 4; ++p) std::fill_n(g_vga.planes[p], kVgaPlaneSize, static_cast<uint8_t>(0x60 + p));
        for (int p = 0; p < 4; ++p) g_vga.latches[p] = static_cast<uint8_t>(0x70 + p);
        set_clip(k.clip[0], k.clip[1], k.clip[2], k.clip[3]);
        set_tint(k.tint);
        set_page(k.page);
        poke16(qxtest::kDataSeg, kFrameOff + 0, k.w);
        poke16(qxtest::kDataSeg, kFrameOff + 2, k.h);
        poke16(qxtest::kDataSeg, kFrameOff + 7, k.pix_off);
        poke16(qxtest::kDataSeg, kFrameOff + 9, k.pix_seg);
        port_out8(0x3C4, SEQ_MAP_MASK);
        port_out8(0x3C5, 0x0F);
        for (size_t i = 0; i < k.pixels.size(); ++i) {
            poke8(k.pix_seg, static_cast<uint16_t>(k.pix_off + i), k.pixels[i]);
        }
        for (const auto& [port, value] : k.adapter) port_out8(port, value);
        rt_poll_interval = k.interval;
        rt_poll_countdown = k.countdown;
    }

    // Random sprites from `seed` through blit_sprite, each both ways. The
    // stack the last poll saw (where changes count apart) lies nowhere,
    // around the call's frame or around the draw page record's scratch
    // words, and now and then a small frame's pixels lie on the record or
    // on the stack: the fast run counts at least the changes of the other,
    // outside the stack window and in all. A poll's handler may also write
    // memory the blit reads: a scratch word of the record (its own value
    // again, or the row offsets moved on), the tint, a pixel, or the words
    // on the stack (the pass count while a pass runs, the saved registers).
    void random_sprites(uint32_t seed, int count) {
        CaseMaker make(seed);
        std::mt19937 rng(seed ^ 0x5C7A7C);
        std::mt19937 rng_writes(seed ^ 0x3E3A11);
        const auto pick = [&](uint32_t lo, uint32_t hi) { return lo + rng() % (hi - lo + 1); };
        const uint32_t record = lin(DrawPageRef(module_seg).seg(), 0);
        for (int i = 0; i < count; ++i) {
            SpriteCase k = make.next();
            const uint32_t where = pick(0, 2);  // the stack window: nowhere, the frame, the record
            const uint32_t from = pick(0, 48), len = pick(0, 48);
            if (pick(1, 8) == 1) {
                k.w = static_cast<uint16_t>(pick(1, 16));
                k.h = static_cast<uint16_t>(pick(1, 16));
                k.pixels.resize(uint32_t{k.w} * k.h, 0x5A);
                if (pick(0, 1)) {
                    k.pix_seg = DrawPageRef(module_seg).seg();
                    k.pix_off = static_cast<uint16_t>(pick(DrawPage::rem_cols.off, DrawPage::row_plane_mask.off));
                } else {
                    k.pix_seg = qxtest::kStackSeg;
                    k.pix_off = static_cast<uint16_t>(qxtest::kStackTop - pick(0, 60));
                }
            }
            SCOPED_TRACE(testing::Message()
                         << "case " << i << ": " << k.w << "x" << k.h << " at " << int16_t(k.x) << "," << int16_t(k.y)
                         << " pixels " << std::hex << k.pix_seg << ":" << k.pix_off << " page " << k.page << std::dec
                         << " tint " << int{k.tint} << " countdown " << k.countdown << "/" << k.interval
                         << " handler at " << k.handler_poll << " stack window " << where << " +" << from << " len "
                         << len);
            const uint32_t write = rng_writes() % 7;  // 0: the handler writes no memory
            const auto value = static_cast<uint16_t>(rng_writes());
            SCOPED_TRACE(testing::Message() << "handler write " << write << " value " << value);
            prepare(k);
            uint32_t changes[2] = {}, scratch[2] = {};
            int run_no = 0;
            const auto run = [&](CpuRegs& regs) {
                // The frame: 12 bytes below the return address, below the arguments.
                const uint32_t frame = lin(regs.SS, static_cast<uint16_t>(regs.SP - 8 - 4 - 12));
                g_scratch_lo = where == 0 ? 0 : (where == 1 ? frame : record + DrawPage::rem_cols.off) + from - 24;
                g_scratch_len = where == 0 ? 0 : len;
                const uint32_t c0 = g_mem_changes, s0 = g_scratch_changes;
                push_args({k.x, k.y, kFrameOff, qxtest::kDataSeg});
                call(module_seg, BLIT_SPRITE);
                changes[run_no] = g_mem_changes - c0;
                scratch[run_no++] = g_scratch_changes - s0;
            };
            const uint16_t rec_seg = DrawPageRef(module_seg).seg();
            const auto handler = [&](CpuRegs* regs, uint32_t n, uint32_t) {
                if (n != k.handler_poll) return;
                for (const auto& [port, v] : k.handler) port_out8(port, v);
                const auto word = static_cast<uint16_t>(DrawPage::rem_cols.off + 2 * (value % 14));
                switch (write) {
                    case 1:
                        wr16(rec_seg, word, rd16(rec_seg, word));
                        break;
                    case 2:
                        wr8(rec_seg, DrawPage::tint.off, static_cast<uint8_t>(value));
                        break;
                    case 3:
                        if (!k.pixels.empty()) {
                            wr8(k.pix_seg, static_cast<uint16_t>(k.pix_off + value % k.pixels.size()),
                                static_cast<uint8_t>(value >> 8));
                        }
                        break;
                    case 4: {
                        const uint16_t row_word = value & 1 ? DrawPage::dst_row.off : DrawPage::src_row.off;
                        wr16(rec_seg, row_word, static_cast<uint16_t>(rd16(rec_seg, row_word) + (value >> 8) % 3 * 80));
                        break;
                    }
                    case 5:
                        wr16(regs->SS, regs->SP, static_cast<uint16_t>(1 + value % 4));
                        break;
                    case 6:
                        wr16(regs->SS, static_cast<uint16_t>(regs->SP + 2 + 2 * (value % 4)), value);
                        break;
                    default:
                        break;
                }
            };
            ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
            // A stretch made straight may count a write that changes
            // nothing as a change, never the other way round: the poll
            // must not take a run that draws for an idle one.
            EXPECT_GE(changes[1], changes[0]);
            EXPECT_GE(changes[1] + scratch[1], changes[0] + scratch[0]);
        }
        g_scratch_lo = g_scratch_len = 0;
    }
};

TEST_F(SpriteFastPath, RandomSpritesMatchTheStepByStepWalk) { random_sprites(0x5EED1234, 600); }

// With no port watch, blit_sprite makes its opening, its map mask writes and
// the passes that nothing comes between as one native step, and the passes
// that a poll falls in row by row: the same random sprites, and more of them,
// leave the machine as the step-by-step walk does, also when the poll's
// handler reprograms the adapter between two passes.
class SpriteOneStep : public SpriteFastPath {
protected:
    void SetUp() override {
        SpriteFastPath::SetUp();
        stop_port_log();
    }
};

TEST_F(SpriteOneStep, RandomSpritesMatchTheStepByStepWalk) { random_sprites(0x0E57E9, 1500); }

// The entries of the row walk, with the port watch off (a watched port keeps
// them step by step).
class RowWalkFastPath : public SpriteFastPath {
protected:
    void SetUp() override {
        SpriteFastPath::SetUp();
        stop_port_log();
    }
};

TEST_F(RowWalkFastPath, RandomPutsMatchTheStepByStepWalk) {
    CaseMaker make(0x20E1A9E5);
    std::mt19937 rng(77);
    const uint16_t entries[] = {BLIT_IMAGE, BLIT_IMAGE_TRANSPARENT, BLIT_IMAGE_SECOND, BLIT_SPRITE_SILHOUETTE,
                                BLIT_SPRITE_SCALED};
    for (int i = 0; i < 500; ++i) {
        const SpriteCase k = make.next();
        const uint16_t entry = entries[rng() % 5];
        // The scaled blit's output size, at least 1 (0 ends the game in a
        // divide fault).
        const auto ow = static_cast<uint16_t>(1 + rng() % (rng() % 8 ? 60 : 300));
        const auto oh = static_cast<uint16_t>(1 + rng() % (rng() % 8 ? 40 : 220));
        SCOPED_TRACE(testing::Message() << "case " << i << ": entry " << std::hex << entry << std::dec << " " << k.w
                                        << "x" << k.h << " (" << ow << "x" << oh << ") at " << int16_t(k.x) << ","
                                        << int16_t(k.y) << " pixels " << std::hex << k.pix_seg << ":" << k.pix_off
                                        << " page " << k.page << std::dec << " tint " << int{k.tint} << " countdown "
                                        << k.countdown << "/" << k.interval << " handler at " << k.handler_poll);
        if (entry != BLIT_SPRITE_SILHOUETTE && entry != BLIT_SPRITE_SCALED && uint32_t{k.w} * k.h > 20000) continue;
        // An area below the window reaches the stack, where the row walk
        // keeps its row count: such a case would draw over its own count.
        if (k.page < 0xA000) continue;
        // The intro's module has every entry but the silhouette.
        if (entry == BLIT_SPRITE_SILHOUETTE) {
            use_program("stg1", 0x14CE);
        } else {
            use_program("prolog", 0x0E50);
        }
        prepare(k);
        const auto run = [&](CpuRegs&) {
            if (entry == BLIT_SPRITE_SCALED) {
                push_args({k.x, k.y, ow, oh, kFrameOff, qxtest::kDataSeg});
            } else {
                push_args({k.x, k.y, kFrameOff, qxtest::kDataSeg});
            }
            call(module_seg, entry);
        };
        const auto handler = [&](CpuRegs*, uint32_t n, uint32_t) {
            if (n != k.handler_poll) return;
            for (const auto& [port, value] : k.handler) port_out8(port, value);
        };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
    }
}

// blit_copy_background moves the picture plane by plane where the latched
// copy allows: random drawing pages (also ones that run out of the window),
// adapter states and latches.
TEST_F(RowWalkFastPath, BackgroundCopyMatchesTheByteMove) {
    use_program("prolog", 0x0E50);
    std::mt19937 rng(0xBAC6);
    for (int p = 0; p < 4; ++p) {
        for (uint32_t off = 0; off < kVgaPlaneSize; ++off) g_vga.planes[p][off] = static_cast<uint8_t>(rng());
    }
    const uint16_t pages[] = {0xA000, 0xA400, 0xA123, 0xAC00, 0xAFFF, 0x9F00, 0x6000};
    for (int i = 0; i < 60; ++i) {
        const uint16_t page = pages[rng() % 7];
        SCOPED_TRACE(testing::Message() << "case " << i << ": page " << std::hex << page);
        set_page(page);
        g_vga.seq[SEQ_MEMORY_MODE] = rng() % 6 ? 0x06 : 0x0E;
        g_vga.gc[GC_MODE] = static_cast<uint8_t>(rng() % 4 ? 0x40 : 0x48 | (rng() & 3));
        for (uint8_t& l : g_vga.latches) l = static_cast<uint8_t>(rng());
        rt_poll_countdown = static_cast<int32_t>(1 + rng() % 2000);
        ASSERT_TRUE(qxtest::fast_matches_slow(r, [&](CpuRegs&) { call(module_seg, BLIT_COPY_BACKGROUND); }));
    }
}

}  // namespace
}  // namespace blittest
