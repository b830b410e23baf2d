// The options screen: the text tables built on the stack, the labels in
// the off-screen page, the frame's strings, the key dispatch with its
// wraps, the music test and the end of the visit. The real C runtime
// builds the tables; text, music, page and fade routines are spies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/programs.h"
#include "game/blit/draw_page.h"
#include "game/program_control/state_record.h"
#include "game/select_screens/select_screens.h"
#include "host/vga.h"
#include "tests/game/timer/program_fixture.h"

namespace seltest {
namespace {

using selscreens::OptionsCopy;

struct CrtCall {
    uint16_t off, ret;
    std::vector<uint16_t> args;
};
std::vector<CrtCall> g_crt_calls;

class Options;
Options* g_options = nullptr;

struct Drawn {
    uint16_t x, y, colour, page, ret;
    std::string text;
};

class Options : public qxtest::ProgramTest {
protected:
    const OptionsCopy& k = kOptionsSel;
    qxtest::Spies spies;
    std::vector<Drawn> drawn;
    std::vector<uint8_t> keys;                    // the scan code of each iteration; Esc after the last
    std::vector<std::vector<uint8_t>> frames_at;  // the stack tables at each iteration's first string
    size_t iteration = 0;
    bool music = true;
    int spy_start = -1, spy_stop = -1, spy_fade = -1;

    uint16_t data() const { return abs_seg(0x0DF2); }

    void SetUp() override {
        ProgramTest::SetUp();
        load("sel");
        vga_reset(&g_vga);
        vga_qxr_set_mode_y(&g_vga);
        g_vga.retrace_hook = [](VgaState* v) { v->retrace ^= 1; };
        for (uint16_t w : {k.w_scan, k.w_record, k.w_pacing, k.w_song_start, k.w_loop_start, k.w_playing, k.w_song_row,
                           k.w_loop_silent}) {
            wr16(dgroup, w, data());
        }
        wr16(dgroup, k.w_page, abs_seg(k.flip.seg));
        DrawPageRef(k.flip.seg).set(DrawPage::page_seg, 0xA400);
        // The nineteen strings end to end, row i as letters 'a' + i.
        uint16_t at = 0x0BD0;
        for (size_t i = 0; i < 19; ++i) {
            EXPECT_EQ(at, k.rows[i].string);
            for (uint16_t b = 0; b < k.rows[i].bytes; ++b) {
                wr8(dgroup, at++, b + 1 < k.rows[i].bytes ? static_cast<uint8_t>('a' + i) : 0);
            }
        }
        EXPECT_EQ(at, 0x0C63);
        for (const auto& l : k.labels) put_string(dgroup, l.string, "L" + std::to_string(l.y));
        set_record(StateRecord::start_lives.off, 3);
        set_record(StateRecord::full_shield.off, 6);

        spies.at(k.wait_retrace.seg, k.wait_retrace.off, [this](CpuRegs*) {
            if (spies.calls.back().ret_off != k.ret_retrace) return;
            wr8(data(), k.scan, iteration < keys.size() ? keys[iteration] : 0x01);
            ++iteration;
        });
        spies.at(k.copy_page.seg, k.copy_page.off);
        spies.at(k.draw_string.seg, k.draw_string.off, [this](CpuRegs* r) {
            const auto& c = spies.calls.back();
            std::string t;
            for (uint16_t i = 0; i < 40; ++i) {
                const uint8_t b = rd8(c.args[4], static_cast<uint16_t>(c.args[3] + i));
                if (b == 0) break;
                t.push_back(static_cast<char>(b));
            }
            drawn.push_back(
                {c.args[0], c.args[1], c.args[2], DrawPageRef(k.flip.seg).get(DrawPage::page_seg), c.ret_off, t});
            if (c.ret_off == k.ret_strings[0])
                frames_at.push_back(peek_bytes(r->SS, static_cast<uint16_t>(r->BP - 0x100), 0x100));
        });
        spy_fade = 3;
        spies.at(k.fade.seg, k.fade.off);
        spy_start = 4;
        spies.at(k.start_song.seg, k.start_song.off, [this](CpuRegs*) {
            if (music) wr8(data(), k.playing, 1);
        });
        spy_stop = 5;
        spies.at(k.stop.seg, k.stop.off, [this](CpuRegs*) { wr8(data(), k.playing, 0); });
        g_crt_calls.clear();
        g_options = this;
        rt_call_hook = [](CpuRegs* r, int, uint16_t seg, uint16_t off) {
            if (seg == g_options->k.crt.seg) {
                CrtCall c{off, rd16(r->SS, r->SP), {}};
                for (uint16_t i = 0; i < 5; ++i)
                    c.args.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)));
                g_crt_calls.push_back(c);
            }
            return 0;
        };
        rt_poll_fn = [](CpuRegs*, uint32_t) { wr8(g_options->data(), g_options->k.pacing, 0); };
        rt_poll_interval = rt_poll_countdown = 1;
    }
    void TearDown() override {
        rt_call_hook = nullptr;
        g_options = nullptr;
        ProgramTest::TearDown();
    }
    static void put_string(uint16_t seg, uint16_t off, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) wr8(seg, static_cast<uint16_t>(off + i), i < s.size() ? s[i] : 0);
    }
    void set_record(uint16_t d, uint8_t v) { wr8(data(), static_cast<uint16_t>(0x1088 + d), v); }
    uint8_t record(uint16_t d) const { return rd8(data(), static_cast<uint16_t>(0x1088 + d)); }
    void visit(std::vector<uint8_t> script) {
        keys = std::move(script);
        iteration = 0;
        drawn.clear();
        frames_at.clear();
        spies.calls.clear();
        const uint16_t si = r.SI = 0x1111, di = r.DI = 0x2222, bp = r.BP = 0x3333;
        call(k.seg, k.entry);
        EXPECT_EQ(r.SI, si);
        EXPECT_EQ(r.DI, di);
        EXPECT_EQ(r.BP, bp);
    }
    // The values drawn in iteration n (0-based): row 1, row 2, row 3, and
    // the marked row's y.
    struct Shown {
        std::string lives, shield, title;
        uint16_t mark_y;
    };
    Shown shown(size_t n) const {
        const size_t base = 4 + 7 * n;
        return {drawn[base + 4].text, drawn[base + 5].text, drawn[base + 6].text, drawn[base].y};
    }
    std::vector<uint16_t> rets(int spy) const {
        std::vector<uint16_t> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c.ret_off);
        }
        return out;
    }
};

std::string row_text(int i, uint16_t bytes) { return std::string(bytes - 1, static_cast<char>('a' + i)); }

TEST_F(Options, SetUpBuildsTheTablesAndLabels) {
    visit({});
    // Nineteen copies and seventeen fills, in order, with their places.
    std::vector<CrtCall> want;
    for (const auto& row : k.rows) {
        want.push_back({k.crt.fmemcpy, row.ret_copy, {0, 0, row.string, dgroup, row.bytes}});
        if (row.bytes < row.length) {
            want.push_back({k.crt.fmemset2, row.ret_fill, {0, 0, 0, static_cast<uint16_t>(row.length - row.bytes), 0}});
        }
    }
    ASSERT_EQ(g_crt_calls.size(), want.size());
    EXPECT_EQ(want.size(), 36u);
    ASSERT_FALSE(frames_at.empty());
    const auto& frame = frames_at[0];  // bytes from BP-100h
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_crt_calls[i].off, want[i].off);
        EXPECT_EQ(g_crt_calls[i].ret, want[i].ret);
        if (want[i].off == k.crt.fmemcpy) {
            EXPECT_EQ(g_crt_calls[i].args[2], want[i].args[2]);
            EXPECT_EQ(g_crt_calls[i].args[3], want[i].args[3]);
            EXPECT_EQ(g_crt_calls[i].args[4], want[i].args[4]);
        } else {
            EXPECT_EQ(g_crt_calls[i].args[2], 0);
            EXPECT_EQ(g_crt_calls[i].args[3], want[i].args[3]);
        }
    }
    // Every row: its string, the zero, zeros to its end.
    for (size_t i = 0; i < 19; ++i) {
        const auto& row = k.rows[i];
        for (uint16_t b = 0; b < row.length; ++b) {
            const uint8_t want_b = b + 1 < row.bytes ? static_cast<uint8_t>('a' + i) : 0;
            EXPECT_EQ(frame[0x100 - row.bp_d + b], want_b) << "row " << i << " byte " << b;
        }
    }
    // The labels went to AC00h; the page word is back.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].x, 40);
        EXPECT_EQ(drawn[i].y, k.labels[i].y);
        EXPECT_EQ(drawn[i].colour, 31);
        EXPECT_EQ(drawn[i].page, 0xAC00);
        EXPECT_EQ(drawn[i].ret, k.labels[i].ret);
        EXPECT_EQ(drawn[i].text, "L" + std::to_string(k.labels[i].y));
    }
    EXPECT_EQ(drawn[4].page, 0xA400);
    // One iteration: the frame's seven strings.
    ASSERT_EQ(drawn.size(), 11u);
    const uint16_t xs[] = {40, 201, 201, 201, 200, 200, 200}, ys[] = {110, 111, 131, 151, 110, 130, 150},
                   cs[] = {3, 240, 240, 240, 255, 255, 255};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(drawn[4 + i].x, xs[i]);
        EXPECT_EQ(drawn[4 + i].y, ys[i]);
        EXPECT_EQ(drawn[4 + i].colour, cs[i]);
        EXPECT_EQ(drawn[4 + i].ret, k.ret_strings[i]);
    }
    EXPECT_EQ(drawn[4].text, row_text(0, 6));
    EXPECT_EQ(shown(0).lives, row_text(5, 7));    // lives 3: the middle word
    EXPECT_EQ(shown(0).shield, row_text(5, 7));   // shield 6: the middle word
    EXPECT_EQ(shown(0).title, row_text(18, 10));  // the silent entry
    EXPECT_EQ(rets(spy_fade), (std::vector<uint16_t>{k.ret_fade_in, k.ret_fade_out}));
    EXPECT_EQ(rets(spy_stop), (std::vector<uint16_t>{k.ret_stop_end}));
    EXPECT_EQ(rd8(data(), k.song), 11);
    EXPECT_EQ(rd8(data(), k.loop), 0);
}

TEST_F(Options, KeysMoveAndStepWithWraps) {
    struct Case {
        std::vector<uint8_t> keys;
        uint8_t lives, shield;
        uint16_t row_y;  // the marked row in the last iteration
        int title;       // the music row's entry shown last
    };
    const uint8_t U = 0x48, D = 0x50, L = 0x4B, R = 0x4D;
    const Case cases[] = {
        {{U}, 3, 6, 170, 11},           // row 1 up: row 4
        {{D, D, D, D}, 3, 6, 110, 11},  // row 4 down: row 1
        {{R}, 5, 6, 110, 11},
        {{R, R}, 1, 6, 110, 11},
        {{L}, 1, 6, 110, 11},
        {{L, L}, 5, 6, 110, 11},
        {{D, R}, 3, 9, 130, 11},
        {{D, R, R}, 3, 3, 130, 11},
        {{D, L}, 3, 3, 130, 11},
        {{D, L, L}, 3, 9, 130, 11},
        {{D, D, R}, 3, 6, 150, 0},  // the silent entry wraps to 0
        {{D, D, L}, 3, 6, 150, 10},
        {{U, L, R}, 3, 6, 170, 11},           // row 4: nothing
        {{0x00, 0xCB, 0x20}, 3, 6, 110, 11},  // other bytes: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        set_record(StateRecord::start_lives.off, 3);
        set_record(StateRecord::full_shield.off, 6);
        std::vector<uint8_t> script = c.keys;
        script.push_back(0);  // one more frame to show the result
        visit(script);
        EXPECT_EQ(record(StateRecord::start_lives.off), c.lives);
        EXPECT_EQ(record(StateRecord::full_shield.off), c.shield);
        const Shown s = shown(script.size() - 1);
        EXPECT_EQ(s.mark_y, c.row_y);
        const auto& t = k.rows[7 + c.title];
        EXPECT_EQ(s.title, row_text(7 + c.title, t.bytes));
        const int li = c.lives / 2, si = c.shield / 3 - 1;
        EXPECT_EQ(s.lives, row_text(4 + li, k.rows[4 + li].bytes));
        EXPECT_EQ(s.shield, row_text(4 + si, k.rows[4 + si].bytes));
    }
}

TEST_F(Options, MusicTestAndLeaving) {
    const uint8_t D = 0x50, R = 0x4D, E = 0x1C, S = 0x39;
    // Row 3, entry 0: Enter starts it, Enter again while it plays does not.
    visit({D, D, R, E, E, S});
    EXPECT_EQ(rets(spy_start), (std::vector<uint16_t>{k.ret_start_song}));
    EXPECT_EQ(rd8(data(), k.song), 0);
    EXPECT_EQ(rets(spy_stop), (std::vector<uint16_t>{k.ret_stop_end}));
    // The silent entry stops the music, each iteration the key stays.
    wr8(data(), k.loop, 1);
    visit({D, D, E, E});
    EXPECT_EQ(rets(spy_stop), (std::vector<uint16_t>{k.ret_stop_silent, k.ret_stop_silent, k.ret_stop_end}));
    EXPECT_TRUE(rets(spy_start).empty());
    // Without music nothing plays, so each Enter starts the song again.
    music = false;
    visit({D, D, R, E, E});
    EXPECT_EQ(rets(spy_start).size(), 2u);
    // Enter or Space on row 4 ends the visit in the same iteration.
    for (uint8_t key : {E, S}) {
        visit({D, D, D, key, 0x48, 0x48});
        EXPECT_EQ(iteration, 4u);
        EXPECT_EQ(rets(spy_fade), (std::vector<uint16_t>{k.ret_fade_in, k.ret_fade_out}));
        EXPECT_EQ(rets(spy_stop), (std::vector<uint16_t>{k.ret_stop_end}));
    }
}

TEST_F(Options, ValuesOutsideTheSetsShowAndStepAsTheFirstStart) {
    struct Case {
        uint8_t lives, shield;
        std::vector<uint8_t> keys;
        uint8_t lives_after, shield_after;
    };
    const uint8_t D = 0x50, L = 0x4B, R = 0x4D;
    const Case cases[] = {
        {0, 0, {}, 0, 0},  // kept until stepped
        {7, 200, {}, 7, 200}, {255, 12, {R}, 5, 12}, {2, 1, {L}, 1, 1}, {4, 4, {D, R}, 4, 9}, {9, 0, {D, L}, 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.lives} << " " << int{c.shield});
        set_record(StateRecord::start_lives.off, c.lives);
        set_record(StateRecord::full_shield.off, c.shield);
        visit(c.keys);
        const Shown s = shown(0);
        EXPECT_EQ(s.lives, row_text(5, 7));
        EXPECT_EQ(s.shield, row_text(5, 7));
        EXPECT_EQ(record(StateRecord::start_lives.off), c.lives_after);
        EXPECT_EQ(record(StateRecord::full_shield.off), c.shield_after);
    }
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

TEST(SelectScreenRows, BoundAtTheirAddresses) {
    struct Row {
        uint16_t off;
        const char* name;
    };
    const Row rows[] = {{0x012B, "f_sel_06C5_012B"}, {0x0C3C, "f_sel_06C5_0C3C"}};
    const ProgramRows* table = program_rows("sel");
    ASSERT_NE(table, nullptr);
    for (const Row& want : rows) {
        const RegRow* found = nullptr;
        for (size_t i = 0; i < table->count; ++i) {
            if (table->rows[i].seg == 0x06C5 && table->rows[i].off == want.off) found = &table->rows[i];
        }
        ASSERT_NE(found, nullptr) << want.name;
        EXPECT_STREQ(found->name, want.name);
        EXPECT_EQ(found->flags, 0u);
    }
    EXPECT_EQ(kOptionsSel.seg, 0x06C5);
    EXPECT_EQ(kOptionsSel.entry, 0x012B);
    EXPECT_EQ(kInfoSel.seg, 0x06C5);
    EXPECT_EQ(kInfoSel.entry, 0x0C3C);
}

}  // namespace
}  // namespace seltest
