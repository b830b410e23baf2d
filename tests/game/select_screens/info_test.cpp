// The high-score screen: the score's place in the table, the rows drawn
// into the stored page, the name entry, and the way out by a key or the
// song's end. The real C runtime formats the rows; text, music, page and
// keyboard routines are spies.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "game/program_control/state_record.h"
#include "game/select_screens/select_screens.h"
#include "host/vga.h"
#include "tests/game/timer/program_fixture.h"

namespace seltest {
namespace {

using selscreens::InfoCopy;

std::jmp_buf g_jump;
class Info;
Info* g_active = nullptr;

struct Entry {
    uint32_t score;
    std::string name;
    uint8_t lives;
};

struct Drawn {
    uint16_t x, y, colour, page;
    std::string text;
};

class Info : public qxtest::ProgramTest {
protected:
    const InfoCopy& k = kInfoSel;
    qxtest::Spies spies;
    std::vector<Drawn> drawn;
    std::vector<uint16_t> chains;
    std::vector<uint8_t> loop_at_read;  // the loop flag while the name is typed
    std::string typed = "ACE";          // what the name entry leaves in the buffer
    bool music = true;
    uint32_t song_ticks = 5, ticks = 0, key_at = 0;  // key_at: the tick whose poll presses a key (0: none)
    int read_lines = 0;

    uint16_t data() const { return abs_seg(k.far_data); }
    uint16_t entry_at(int i) const { return static_cast<uint16_t>(k.table + 17 * i); }

    void SetUp() override {
        ProgramTest::SetUp();
        load("sel");
        vga_reset(&g_vga);
        vga_qxr_set_mode_y(&g_vga);
        g_vga.retrace_hook = [](VgaState* v) { v->retrace ^= 1; };
        for (uint16_t w : {k.w_scores, k.w_record, k.w_song, k.w_loop, k.w_playing, k.w_input, k.w_pacing}) {
            wr16(dgroup, w, data());
        }
        for (uint16_t w : {k.w_page, k.w_clip_top, k.w_clip_bottom}) wr16(dgroup, w, abs_seg(k.flip.seg));
        DrawPageRef page(k.flip.seg);
        page.set(DrawPage::page_seg, 0xA000);
        page.set(DrawPage::clip_top, 5);
        page.set(DrawPage::clip_bottom, 7);
        put_string(dgroup, k.label_one, "one");
        put_string(dgroup, k.label_three, "three");
        put_string(dgroup, k.label_other, "more");
        put_string(dgroup, k.row_format, "%d %ld %s %s");
        put_string(dgroup, k.name_format, "%d %ld %s");

        spies.at(k.draw_string.seg, k.draw_string.off, [this](CpuRegs* r) {
            const auto& c = spies.calls.back();
            std::string t;
            for (uint16_t i = 0; i < 200; ++i) {
                const uint8_t b = rd8(c.args[4], static_cast<uint16_t>(c.args[3] + i));
                if (b == 0) break;
                t.push_back(static_cast<char>(b));
            }
            drawn.push_back({c.args[0], c.args[1], c.args[2], DrawPageRef(k.flip.seg).get(DrawPage::page_seg), t});
            (void)r;
        });
        spies.at(k.start_song.seg, k.start_song.off, [this](CpuRegs*) {
            EXPECT_EQ(rd8(data(), k.song), 10);
            if (music) wr8(data(), k.playing, 1);
            ticks = 0;
        });
        spies.at(k.copy_page.seg, k.copy_page.off);
        spies.at(k.fade.seg, k.fade.off);
        spies.at(k.toggle_page.seg, k.toggle_page.off);
        spies.at(k.read_line.seg, k.read_line.off, [this](CpuRegs*) {
            const auto& c = spies.calls.back();
            ++read_lines;
            loop_at_read.push_back(rd8(data(), k.loop));
            for (size_t i = 0; i <= typed.size(); ++i) {
                wr8(c.args[3], static_cast<uint16_t>(c.args[2] + i), i < typed.size() ? typed[i] : 0);
            }
            wr16(data(), k.input, static_cast<uint16_t>(rd16(data(), k.input) | INPUT_KEY_DOWN));  // the Enter
        });
        spies.at(k.chain_next.seg, k.chain_next.off, [this](CpuRegs*) {
            chains.push_back(spies.calls.back().args[0]);
            std::longjmp(g_jump, 1);
        });
        g_active = this;
        rt_poll_fn = [](CpuRegs*, uint32_t) {
            Info* t = g_active;
            ++t->ticks;
            wr8(t->data(), t->k.pacing, 0);
            if (t->ticks >= t->song_ticks) wr8(t->data(), t->k.playing, 0);
            if (t->key_at != 0 && t->ticks == t->key_at) {
                wr16(t->data(), t->k.input, static_cast<uint16_t>(rd16(t->data(), t->k.input) | INPUT_KEY_DOWN));
            }
            if (t->ticks > 100000) {
                ADD_FAILURE() << "the screen never ended";
                std::longjmp(g_jump, 2);
            }
        };
        rt_poll_interval = rt_poll_countdown = 1;
    }
    void TearDown() override {
        g_active = nullptr;
        ProgramTest::TearDown();
    }

    static void put_string(uint16_t seg, uint16_t off, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) wr8(seg, static_cast<uint16_t>(off + i), i < s.size() ? s[i] : 0);
    }
    void set_table(const std::vector<Entry>& t) {
        for (int i = 0; i < 5; ++i) {
            RecordRef<SelBestEntry> e(data(), entry_at(i));
            e.set(SelBestEntry::score, t[i].score);
            for (uint16_t b = 0; b < 12; ++b) wr8(data(), static_cast<uint16_t>(entry_at(i) + 4 + b), 0);
            put_string(data(), static_cast<uint16_t>(entry_at(i) + 4), t[i].name);
            e.set(SelBestEntry::lives_setting, t[i].lives);
        }
    }
    std::vector<Entry> table() const {
        std::vector<Entry> t;
        for (int i = 0; i < 5; ++i) {
            RecordRef<SelBestEntry> e(data(), entry_at(i));
            std::string name;
            for (uint16_t b = 0; b < 12; ++b) {
                const uint8_t c = rd8(data(), static_cast<uint16_t>(entry_at(i) + 4 + b));
                if (c == 0) break;
                name.push_back(static_cast<char>(c));
            }
            t.push_back({e.get(SelBestEntry::score), name, e.get(SelBestEntry::lives_setting)});
        }
        return t;
    }
    void set_result(uint32_t score, uint8_t lives) {
        RecordRef<StateRecord> rec(data(), k.record);
        rec.set(StateRecord::score, score);
        rec.set(StateRecord::start_lives, lives);
    }
    void show() {
        if (setjmp(g_jump) == 0) {
            call(k.seg, k.entry);
            ADD_FAILURE() << "the screen returned";
        } else {
            rt_shadow_reset();
        }
    }
};

bool operator==(const Entry& a, const Entry& b) { return a.score == b.score && a.name == b.name && a.lives == b.lives; }
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.score << " '" << e.name << "' " << int{e.lives} << "}";
}

const std::vector<Entry> kTable = {
    {5000, "AAA", 1}, {4000, "BBB", 3}, {3000, "CCC", 5}, {2000, "DDD", 3}, {1000, "EEE", 3}};

TEST_F(Info, ScoreEntersItsPlace) {
    struct Case {
        std::vector<Entry> before;
        uint32_t score;
        int place;  // -1: none
    };
    const std::vector<Entry> zeros = {{7, "A", 3}, {0, "B", 3}, {0, "C", 3}, {0, "D", 3}, {0, "E", 3}};
    const Case cases[] = {
        {kTable, 4000, 1},                     // equal goes above
        {kTable, 6000, 0}, {kTable, 1500, 4},  // fifth: overwrites the last
        {kTable, 999, -1},                     // below all
        {zeros, 0, 1},                         // zero over zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score);
        spies.calls.clear();
        drawn.clear();
        chains.clear();
        read_lines = 0;
        set_table(c.before);
        set_result(c.score, 5);
        key_at = 0;
        show();
        std::vector<Entry> want = c.before;
        if (c.place >= 0) {
            want.insert(want.begin() + c.place, Entry{c.score, typed, 5});
            want.pop_back();
        }
        EXPECT_EQ(table(), want);
        EXPECT_EQ(read_lines, c.place >= 0 ? 1 : 0);
        EXPECT_EQ(RecordRef<StateRecord>(data(), k.record).get(StateRecord::score), 0u);
        EXPECT_EQ(chains, (std::vector<uint16_t>{1}));  // the song ended
    }
}

TEST_F(Info, RowsAndNameEntry) {
    set_table(kTable);
    set_result(2500, 1);
    show();
    const auto t = table();
    ASSERT_EQ(drawn.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        const std::string name = i == 3 ? "" : t[i].name;  // the new entry shows no name yet
        const char* label = t[i].lives == 1 ? "one" : t[i].lives == 3 ? "three" : "more";
        char want[100];
        std::snprintf(want, sizeof want, "%d %ld %s %s", i + 1, static_cast<long>(t[i].score) * 10, name.c_str(),
                      label);
        EXPECT_EQ(drawn[i].text, want) << i;
        EXPECT_EQ(drawn[i].x, 20);
        EXPECT_EQ(drawn[i].y, 40 + 28 * i);
        EXPECT_EQ(drawn[i].colour, 40);
        EXPECT_EQ(drawn[i].page, 0xA800);
    }
    EXPECT_EQ(drawn[5].text, "4 25000 ACE");
    EXPECT_EQ(drawn[5].y, 40 + 28 * 3);
    EXPECT_EQ(drawn[5].page, 0xA800);
    EXPECT_EQ(loop_at_read, (std::vector<uint8_t>{1}));
    EXPECT_EQ(rd8(data(), k.loop), 0);
    DrawPageRef page(k.flip.seg);
    EXPECT_EQ(page.get(DrawPage::clip_top), 0);
    EXPECT_EQ(page.get(DrawPage::clip_bottom), 200);
    // The name entry's call: x 132 on the new row, the entry's name field, 11.
    for (const auto& c : spies.calls) {
        EXPECT_EQ(c.ret_off, k.entry);
        if (c.seg == k.read_line.seg && c.off == k.read_line.off) {
            EXPECT_EQ(c.args[0], 132);
            EXPECT_EQ(c.args[1], 40 + 28 * 3);
            EXPECT_EQ(c.args[2], entry_at(3) + 4);
            EXPECT_EQ(c.args[3], data());
            EXPECT_EQ(c.args[4], 11);
        }
    }
    // The Enter that ended the entry does not end the screen: the song does.
    EXPECT_EQ(chains, (std::vector<uint16_t>{1}));
}

TEST_F(Info, KeyOrSongEndsTheScreen) {
    struct Case {
        bool music;
        uint32_t song_ticks, key_at;
        uint16_t chain;
    };
    const Case cases[] = {
        {true, 40, 10, 0},    // a key
        {true, 10, 40, 1},    // the song's end
        {true, 10, 10, 1},    // both in one tick: the song wins
        {false, 1000, 0, 1},  // no music: the first tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.song_ticks << " " << c.key_at);
        chains.clear();
        set_table(kTable);
        set_result(10, 3);  // below all: no name
        music = c.music;
        song_ticks = c.song_ticks;
        key_at = c.key_at;
        wr8(data(), k.playing, 0);
        show();
        EXPECT_EQ(chains, (std::vector<uint16_t>{c.chain}));
        EXPECT_EQ(table(), kTable);
    }
}

TEST_F(Info, DamagedNameEndsAtTheFieldsLastByte) {
    set_table(kTable);
    for (uint16_t b = 0; b < 12; ++b) wr8(data(), static_cast<uint16_t>(entry_at(2) + 4 + b), 'Z');
    const std::vector<uint8_t> before = peek_bytes(data(), k.table, 85);
    set_result(10, 3);
    show();
    std::vector<uint8_t> want = before;
    want[2 * 17 + 4 + 11] = 0;
    EXPECT_EQ(peek_bytes(data(), k.table, 85), want);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[2].text, "3 30000 ZZZZZZZZZZZ more");
}

}  // namespace
}  // namespace seltest
