// blit_sprite and blit_sprite_silhouette: placement by the centre, the clip
// window, plane passes, the colour effect and the silhouette colour.
#include <gtest/gtest.h>

#include "host/ports.h"
#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"
#include "tests/support/param_print.h"

namespace blittest {
namespace {

using qxtest::PrintTo;

using F = DrawPage;

struct Clip {
    int16_t left, right, top, bottom;
};
constexpr Clip kScreen{0, 320, 0, 200};

// The picture of a centred blit: source pixel (i, j) that is not 0 and lies
// inside the window lands at (x - w/2 + i, y - h/2 + j) in the given colour.
template <class Colour>
void paint_centred(Planes& want, uint16_t area, int x, int y, int w, int h, const std::vector<uint8_t>& px, Clip clip,
                   Colour colour) {
    const int left = x - w / 2;
    const int top = y - h / 2;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int sx = left + i;
            const int sy = top + j;
            const uint8_t p = px[static_cast<size_t>(j * w + i)];
            if (p && sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom) {
                want.pixel(area, sx, sy) = colour(p);
            }
        }
    }
}

const auto kOwnColour = [](uint8_t p) { return p; };

class Sprite : public BlitTest {};

TEST_F(Sprite, SixteenBySixteenAtOneHundredFifty) {
    set_frame(16, 16, pattern(16, 16));
    r.BP = 0x1111;
    r.SI = 0x2222;
    r.DI = 0x3333;
    r.ES = 0x4444;
    Planes want = Planes::now();
    paint_centred(want, kPage0, 100, 50, 16, 16, frame_pixels, kScreen, kOwnColour);
    draw(BLIT_SPRITE, 100, 50);

    EXPECT_TRUE(planes_are(want));
    // Columns 92 to 107, rows 42 to 57: the first byte in plane 0.
    EXPECT_EQ(g_vga.planes[0][42 * 80 + 23], frame_pixels[0]);
    EXPECT_EQ(pixel(kPage0, 107, 57), frame_pixels[255]);
    EXPECT_EQ(writes_to(0x3C4), std::vector<uint8_t>{0x02});
    EXPECT_EQ(writes_to(0x3C5), (std::vector<uint8_t>{0x11, 0x22, 0x44, 0x88}));
    EXPECT_EQ(r.BP, 0x1111);
    EXPECT_EQ(r.SI, 0x2222);
    EXPECT_EQ(r.DI, 0x3333);
    EXPECT_EQ(r.ES, 0x4444);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
}

// Ten by six at (20, 50): left edge 15 (plane 3), top 47, row offset 0EB3h;
// pass 0 draws frame columns 0, 4, 8 in plane 3 at 0EB3h-0EB5h, then the
// mask wraps and the later passes start one byte on.
TEST_F(Sprite, PlanePassesOfATenBySixFrame) {
    std::vector<uint8_t> px(60);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(0x40 + i);
    set_frame(10, 6, px);
    draw(BLIT_SPRITE, 20, 50);

    EXPECT_EQ(writes_to(0x3C5), (std::vector<uint8_t>{0x88, 0x11, 0x22, 0x44}));
    const auto row0 = [](int plane, uint16_t off) { return g_vga.planes[plane][off]; };
    EXPECT_EQ(row0(3, 0x0EB3), 0x40);
    EXPECT_EQ(row0(3, 0x0EB4), 0x44);
    EXPECT_EQ(row0(3, 0x0EB5), 0x48);
    EXPECT_EQ(row0(0, 0x0EB4), 0x41);
    EXPECT_EQ(row0(0, 0x0EB5), 0x45);
    EXPECT_EQ(row0(0, 0x0EB6), 0x49);
    EXPECT_EQ(row0(1, 0x0EB4), 0x42);
    EXPECT_EQ(row0(1, 0x0EB5), 0x46);
    EXPECT_EQ(row0(1, 0x0EB6), 0x00);
    EXPECT_EQ(row0(2, 0x0EB4), 0x43);
    EXPECT_EQ(row0(2, 0x0EB5), 0x47);
    EXPECT_EQ(g_vga.planes[3][0x0EB3 + 5 * 80], 0x40 + 50);  // last row
    EXPECT_EQ(rec().get(F::left_x), 2);                      // the last pass's columns
    EXPECT_EQ(rec().get(F::top_y), 47);
    EXPECT_EQ(rec().get(F::vis_cols), 10);
    EXPECT_EQ(rec().get(F::vis_rows), 6);
    EXPECT_EQ(rec().get(F::rem_cols), 2);
    EXPECT_EQ(rec().get(F::src_stride), 10);
}

TEST_F(Sprite, DrawsIntoTheAreaThatPageSegNames) {
    set_page(kBackground);
    set_frame(4, 4, pattern(4, 4));
    Planes want = Planes::now();
    paint_centred(want, kBackground, 10, 10, 4, 4, frame_pixels, kScreen, kOwnColour);
    draw(BLIT_SPRITE, 10, 10);
    EXPECT_TRUE(planes_are(want));
}

// --- the clip window, for both centred blits ----------------------------------

struct ClipCase {
    const char* name;
    int x, y, w, h;
    Clip clip;
    std::vector<uint8_t> masks;  // blit_sprite's map mask writes, one per pass
};

const ClipCase kClipCases[] = {
    {"inside", 40, 20, 8, 4, kScreen, {0x11, 0x22, 0x44, 0x88}},
    {"left_edge_on_the_window", 14, 20, 8, 4, {10, 320, 0, 200}, {0x44, 0x88, 0x11, 0x22}},
    {"one_column_cut_left", 13, 20, 8, 4, {10, 320, 0, 200}, {0x44, 0x88, 0x11, 0x22}},
    {"negative_x_leaves_the_last_column", -3, 20, 8, 4, kScreen, {0x11}},
    {"right_edge_on_the_window", 96, 20, 8, 4, {0, 100, 0, 200}, {0x11, 0x22, 0x44, 0x88}},
    {"one_column_cut_right", 97, 20, 8, 4, {0, 100, 0, 200}, {0x22, 0x44, 0x88, 0x11}},
    {"rows_cut_at_the_top", 40, 1, 8, 8, kScreen, {0x11, 0x22, 0x44, 0x88}},
    {"rows_cut_at_the_bottom", 40, 198, 8, 10, kScreen, {0x11, 0x22, 0x44, 0x88}},
    {"wider_than_the_window", 30, 20, 64, 4, {20, 40, 0, 200}, {0x11, 0x22, 0x44, 0x88}},
    {"wholly_right", 400, 20, 8, 4, kScreen, {}},
    {"wholly_left", -5, 20, 8, 4, kScreen, {}},
    {"wholly_below", 40, 210, 8, 8, kScreen, {}},
    {"wholly_above", 40, -10, 8, 8, kScreen, {}},
    {"width_0", 40, 20, 0, 4, kScreen, {}},
    {"height_0", 40, 20, 4, 0, kScreen, {}},
    {"empty_window", 40, 20, 8, 4, {50, 50, 0, 200}, {}},
    {"inverted_window", 40, 20, 8, 4, {0, 320, 100, 50}, {}},
    {"odd_width_5", 40, 20, 5, 3, kScreen, {0x44, 0x88, 0x11, 0x22}},
    {"width_1", 40, 20, 1, 3, kScreen, {0x11}},
    {"width_2", 40, 20, 2, 3, kScreen, {0x88, 0x11}},
    {"width_3", 40, 20, 3, 3, kScreen, {0x88, 0x11, 0x22}},
    {"first_column_in_plane_3", 7, 20, 8, 4, kScreen, {0x88, 0x11, 0x22, 0x44}},
};

class CentredClip : public BlitTest, public ::testing::WithParamInterface<ClipCase> {
protected:
    void SetUp() override {
        BlitTest::SetUp();
        const ClipCase& k = GetParam();
        Planes background;
        background.fill(0x5A);  // so that a skipped pixel shows
        background.store();
        set_clip(k.clip.left, k.clip.right, k.clip.top, k.clip.bottom);
        set_frame(static_cast<uint16_t>(k.w), static_cast<uint16_t>(k.h),
                  pattern(static_cast<uint16_t>(k.w), static_cast<uint16_t>(k.h)));
    }
};

TEST_P(CentredClip, SpriteDrawsTheVisiblePartInPlanePasses) {
    const ClipCase& k = GetParam();
    Planes want = Planes::now();
    paint_centred(want, kPage0, k.x, k.y, k.w, k.h, frame_pixels, k.clip, kOwnColour);
    draw(BLIT_SPRITE, static_cast<uint16_t>(k.x), static_cast<uint16_t>(k.y));
    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(writes_to(0x3C5), k.masks);
    if (k.masks.empty()) {
        EXPECT_TRUE(ports().empty()) << ports().size() << " port accesses";
    }
}

TEST_P(CentredClip, SilhouetteFillsTheSamePositionsInOneColour) {
    const ClipCase& k = GetParam();
    set_tint(0x3C);
    Planes want = Planes::now();
    size_t drawn = 0;
    paint_centred(want, kPage0, k.x, k.y, k.w, k.h, frame_pixels, k.clip, [&](uint8_t) {
        ++drawn;
        return uint8_t{0x3C};
    });
    draw(BLIT_SPRITE_SILHOUETTE, static_cast<uint16_t>(k.x), static_cast<uint16_t>(k.y));
    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(writes_to(0x3C5).size(), drawn);  // one mask write per drawn pixel
    if (k.masks.empty()) {
        EXPECT_TRUE(ports().empty()) << ports().size() << " port accesses";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CentredClip, ::testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the colour effect -----------------------------------------------------------

struct TintCase {
    uint8_t tint;
    std::vector<uint8_t> row;  // what the eight pixels below come out as over 77h
};

std::ostream& operator<<(std::ostream& os, const TintCase& c) { return os << "tint " << int{c.tint}; }

class SpriteTint : public BlitTest, public ::testing::WithParamInterface<TintCase> {};

TEST_P(SpriteTint, AppliesTheEffectToNonZeroPixels) {
    Planes background;
    background.fill(0x77);
    background.store();
    set_frame(8, 1, {0x11, 0x45, 0x4E, 0x0B, 0x00, 0x01, 0x80, 0xFF});
    set_tint(GetParam().tint);
    draw(BLIT_SPRITE, 104, 10);  // columns 100 to 107
    std::vector<uint8_t> row;
    for (int x = 100; x < 108; ++x) row.push_back(pixel(kPage0, x, 10));
    EXPECT_EQ(row, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Effects, SpriteTint,
                         ::testing::Values(TintCase{0, {0x11, 0x45, 0x4E, 0x0B, 0x77, 0x01, 0x80, 0xFF}},
                                           TintCase{100, {0xFF, 0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF}},
                                           TintCase{1, {0x00, 0x44, 0x44, 0x00, 0x77, 0x00, 0x00, 0x44}},
                                           TintCase{0x64 + 1, {0x00, 0x44, 0x44, 0x00, 0x77, 0x00, 0x00, 0x44}}),
                         [](const auto& info) { return "tint_" + std::to_string(info.param.tint); });

class Silhouette : public BlitTest {};

TEST_F(Silhouette, TintZeroCutsAHoleOfTheFrameShape) {
    Planes background;
    background.fill(0x99);
    background.store();
    set_frame(4, 2, {1, 0, 2, 0, 0, 3, 0, 4});
    set_tint(0);
    Planes want = Planes::now();
    paint_centred(want, kPage0, 50, 20, 4, 2, frame_pixels, kScreen, [](uint8_t) { return uint8_t{0}; });
    draw(BLIT_SPRITE_SILHOUETTE, 50, 20);
    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(pixel(kPage0, 48, 19), 0x00);
    EXPECT_EQ(pixel(kPage0, 49, 19), 0x99);
}

TEST_F(Silhouette, AnAllZeroFrameOnlySelectsTheMapMask) {
    set_frame(6, 3, std::vector<uint8_t>(18, 0));
    set_tint(0x21);
    Planes want = Planes::now();
    draw(BLIT_SPRITE_SILHOUETTE, 60, 60);
    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(ports(), (std::vector<PortEvent>{{1, 0x3C4, 0x02}}));
}

TEST_F(Silhouette, RowsRestartAtTheFirstVisibleSourceColumn) {
    // left edge -3: three columns cut, source column 3 at x 0 in plane 0.
    std::vector<uint8_t> px(16);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i + 1);
    set_frame(8, 2, px);
    set_tint(0x10);
    draw(BLIT_SPRITE_SILHOUETTE, 1, 30);
    EXPECT_EQ(rec().get(F::cut_left), 3);
    EXPECT_EQ(rec().get(F::cut_right), 3);  // the skip: cut_left + cut_right
    EXPECT_EQ(writes_to(0x3C5).front(), 0x11);
    EXPECT_EQ(writes_to(0x3C5).size(), 10u);
    EXPECT_EQ(pixel(kPage0, 0, 29), 0x10);
    EXPECT_EQ(pixel(kPage0, 4, 30), 0x10);
    EXPECT_EQ(pixel(kPage0, 5, 30), 0x00);
}

// --- the adapter's write state ------------------------------------------------------

// The blits program only the map mask. Whatever else the adapter is set to,
// their bytes go through it as any write of the game would.
struct WriteState {
    const char* name;
    uint8_t gc_index, gc_value;
    uint8_t latch;
    uint8_t (*result)(uint8_t pixel, uint8_t latch);
};

class SpriteWriteState : public BlitTest, public ::testing::WithParamInterface<WriteState> {};

TEST_P(SpriteWriteState, BytesGoThroughTheAdapter) {
    const WriteState& s = GetParam();
    g_vga.gc[s.gc_index] = s.gc_value;
    if (s.gc_index == GC_ENABLE_SET_RESET) g_vga.gc[GC_SET_RESET] = 0x0F;
    for (uint8_t& l : g_vga.latches) l = s.latch;
    set_frame(8, 2, pattern(8, 2));
    Planes want = Planes::now();
    paint_centred(want, kPage0, 40, 40, 8, 2, frame_pixels, kScreen, [&](uint8_t p) { return s.result(p, s.latch); });
    draw(BLIT_SPRITE, 40, 40);
    EXPECT_TRUE(planes_are(want));
}

INSTANTIATE_TEST_SUITE_P(
    States, SpriteWriteState,
    ::testing::Values(WriteState{"bit_mask_0F", GC_BIT_MASK, 0x0F, 0xA0,
                                 [](uint8_t p, uint8_t l) { return static_cast<uint8_t>((p & 0x0F) | (l & 0xF0)); }},
                      WriteState{"write_mode_1", GC_MODE, 0x41, 0x5A, [](uint8_t, uint8_t l) { return l; }},
                      WriteState{"xor_function", GC_DATA_ROTATE, 0x18, 0xFF,
                                 [](uint8_t p, uint8_t l) { return static_cast<uint8_t>(p ^ l); }},
                      WriteState{"set_reset", GC_ENABLE_SET_RESET, 0x0F, 0x00,
                                 [](uint8_t, uint8_t) { return uint8_t{0xFF}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// An interrupt handler that runs in a poll inside a plane pass and changes
// the map mask changes where the rest of that pass goes.
TEST_F(Sprite, APollThatReprogramsTheMapMaskRedirectsTheWrites) {
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    poll.at(1, [](CpuRegs*, uint32_t) { port_out8(0x3C5, 0x0F); });
    set_frame(5, 1, {1, 2, 3, 4, 5});
    draw(BLIT_SPRITE, 42, 0);  // columns 40 to 44: pass 0 draws columns 40 and 44
    EXPECT_EQ(poll.loop_ids.front(), 0x14CE0u + 0x01D0u);
    EXPECT_EQ(g_vga.planes[0][10], 1);
    for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(g_vga.planes[plane][11], 5) << plane;
    EXPECT_EQ(g_vga.planes[1][10], 2);
    EXPECT_EQ(g_vga.planes[3][10], 4);
}

TEST_F(Sprite, OffScreenDrawingThenBackgroundCopy) {
    set_page(kBackground);
    set_frame(8, 8, pattern(8, 8));
    draw(BLIT_SPRITE, 100, 100);
    set_page(kPage1);
    call_entry(BLIT_COPY_BACKGROUND);
    for (int y = 96; y < 104; ++y) {
        for (int x = 96; x < 104; ++x) {
            EXPECT_EQ(pixel(kPage1, x, y), pixel(kBackground, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(kPage1, 96, 96), frame_pixels[0]);
}

}  // namespace
}  // namespace blittest

namespace blittest {
namespace {

// The plane passes run in stretches between polls. Whatever the poll
// countdown, a sprite leaves the same planes, record and write count as a
// walk that polls at every back edge, and the polls fall on the same edges.
class SpriteStretches : public BlitTest {
protected:
    struct Outcome {
        Planes planes;
        std::vector<uint8_t> record;
        uint32_t writes;
        std::vector<uint32_t> polls;
        int32_t countdown;
    };

    Outcome run(int32_t countdown, int32_t interval) {
        Planes background;
        background.fill(0x21);
        background.store();
        set_frame(13, 9, pattern(13, 9));
        set_tint(1);
        set_clip(0, 320, 3, 200);
        qxtest::ScriptedPoll poll;
        rt_poll_interval = interval;
        rt_poll_countdown = countdown;
        const uint32_t before = g_mem_writes;
        draw(BLIT_SPRITE, 57, 6);
        return Outcome{Planes::now(), peek_bytes(static_cast<uint16_t>(g_load_seg + module_seg), 0, 0x3C),
                       g_mem_writes - before, poll.loop_ids, rt_poll_countdown};
    }
};

TEST_F(SpriteStretches, MatchThePixelByPixelWalk) {
    const Outcome walk = run(1, 1);  // a poll at every back edge
    const size_t edges = walk.polls.size();
    ASSERT_GT(edges, 60u);
    for (int32_t countdown : {100000, 30, 7, 2}) {
        SCOPED_TRACE(countdown);
        const Outcome o = run(countdown, 1024);
        EXPECT_TRUE(planes_are(walk.planes));
        EXPECT_EQ(o.record, walk.record);
        EXPECT_EQ(o.writes, walk.writes);
        if (static_cast<size_t>(countdown) > edges) {
            EXPECT_TRUE(o.polls.empty());
            EXPECT_EQ(o.countdown, countdown - static_cast<int32_t>(edges));
        } else {
            ASSERT_FALSE(o.polls.empty());
            EXPECT_EQ(o.polls.front(), walk.polls[static_cast<size_t>(countdown) - 1]);
        }
    }
}

}  // namespace
}  // namespace blittest
