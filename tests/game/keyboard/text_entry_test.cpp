// The select screen's text entry: scan codes to characters, and a line typed
// through the real keyboard handler, one scan code per host poll, with
// txt_draw_string as a spy.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/platform.h"
#include "host/poll.h"
#include "host/vga.h"
#include "tests/game/keyboard/kbd_fixture.h"

namespace kbdtest {
namespace {

constexpr uint16_t kBufSeg = 0x3000;
constexpr uint16_t kBufOff = 0x0100;
constexpr uint8_t kCursorChar = '_', kEraseChar = ' ';

class TextEntry : public KbdTest {
protected:
    const KbdText* t = nullptr;
    std::deque<uint8_t> keys;  // delivered one per poll

    void SetUp() override {
        KbdTest::SetUp();
        start("sel");
        t = m->text;
        const char* rows[4] = {"qwertyuiop", "asdfghjkl", "zxcvbnm,.", "1234567890-="};
        for (int i = 0; i < 4; ++i) {
            for (size_t k = 0; rows[i][k]; ++k) {
                wr8(dgroup, static_cast<uint16_t>(t->rows[i].off + k), static_cast<uint8_t>(rows[i][k]));
            }
        }
        wr16(dgroup, t->cursor.off, kCursorChar);
        wr16(dgroup, t->erase.off, kEraseChar);
        // The string is read when it is drawn: the typed character lives
        // on the caller's stack.
        spies.at(
            t->draw_string.seg, t->draw_string.off,
            [this](CpuRegs* regs) {
                const uint16_t at = static_cast<uint16_t>(regs->SP + 4);
                EXPECT_EQ(rd16(regs->SS, static_cast<uint16_t>(at + 2)), 40);
                EXPECT_EQ(rd16(regs->SS, static_cast<uint16_t>(at + 4)), 0x0101);
                const uint8_t c =
                    rd8(rd16(regs->SS, static_cast<uint16_t>(at + 8)), rd16(regs->SS, static_cast<uint16_t>(at + 6)));
                draws.push_back(std::to_string(rd16(regs->SS, at)) + ":" + static_cast<char>(c));
            },
            qxtest::SpyReturn::Far, 0, "txt_draw_string");
        rt_poll_interval = rt_poll_countdown = 1;
        rt_poll_fn = [](CpuRegs* regs, uint32_t id) { active->next_key(regs, id); };
        active = this;
    }
    void TearDown() override {
        active = nullptr;
        rt_poll_fn = nullptr;
        KbdTest::TearDown();
    }

    static inline TextEntry* active = nullptr;
    uint32_t polls = 0;
    void next_key(CpuRegs*, uint32_t id) {
        ++polls;
        EXPECT_EQ(id, t->key_wait);
        if (keys.empty()) {
            if (polls > 10000) {
                ADD_FAILURE() << "the line never ended";
                keys.push_back(0x01);
            } else {
                return;
            }
        }
        const uint8_t k = keys.front();
        keys.pop_front();
        key(k);
    }
    void press(std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) {
            keys.push_back(c);
            keys.push_back(static_cast<uint8_t>(c | 0x80));
        }
    }

    uint16_t to_char(uint8_t scan) {
        push_args({scan});
        call(m->seg, t->to_char_off);
        return r.AX;
    }
    uint16_t read_line(uint16_t limit) {
        push_args({100, 40, kBufOff, kBufSeg, limit});
        call(m->seg, t->read_line_off);
        return r.AX;
    }
    std::string buffer() const {
        std::string s;
        for (uint16_t i = 0; i < 64; ++i) {
            const uint8_t c = rd8(kBufSeg, static_cast<uint16_t>(kBufOff + i));
            if (!c) break;
            s += static_cast<char>(c);
        }
        return s;
    }
    // What was drawn, as "x:c" per call.
    std::vector<std::string> draws;
    const std::vector<std::string>& drawn() const { return draws; }
};

TEST_F(TextEntry, ScanCodesToCharacters) {
    struct Case {
        uint8_t scan;
        uint16_t plain, shifted;
    };
    const Case cases[] = {
        {0x0F, 0, 0},      {0x10, 'q', 'Q'}, {0x19, 'p', 'P'}, {0x1A, 0, 0},      {0x1D, 0, 0},
        {0x1E, 'a', 'A'},  {0x26, 'l', 'L'}, {0x27, 0, 0},     {0x2B, 0, 0},      {0x2C, 'z', 'Z'},
        {0x34, '.', 0x0E}, {0x35, 0, 0},     {0x01, 0, 0},     {0x02, '1', 0x11}, {0x0D, '=', 0x1D},
        {0x0E, 0, 0},      {0x39, ' ', 0},   {0x1C, 0, 0},     {0x90, 0, 0},      {0xB9, 0, 0},
    };
    for (const Case& c : cases) {
        set_input(0);
        EXPECT_EQ(to_char(c.scan), c.plain) << std::hex << int{c.scan};
        set_input(INPUT_LSHIFT);
        EXPECT_EQ(to_char(c.scan), c.shifted) << std::hex << int{c.scan};
        set_input(INPUT_RSHIFT);
        EXPECT_EQ(to_char(c.scan), c.shifted) << std::hex << int{c.scan};
    }
}

TEST_F(TextEntry, EnterFirst) {
    set_input(0);
    wr8(kBufSeg, kBufOff, 'x');
    press({0x1C});
    EXPECT_EQ(read_line(11), 1);
    EXPECT_EQ(rd8(kBufSeg, kBufOff), 0);
    EXPECT_EQ(drawn(), std::vector<std::string>{"100:_"});
    EXPECT_EQ(scan(), 0x1C);
}

TEST_F(TextEntry, EscAfterTypingKeepsTheText) {
    set_input(0);
    press({0x1E, 0x30, 0x2E, 0x01});  // a b c Esc
    EXPECT_EQ(read_line(11), 0);
    EXPECT_EQ(buffer(), "abc");
    EXPECT_EQ(drawn(), (std::vector<std::string>{"100:_", "100:a", "108:_", "108:b", "116:_", "116:c", "124:_"}));
}

TEST_F(TextEntry, ShiftTypesCapitals) {
    set_input(0);
    keys = {0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E, 0x1C};
    EXPECT_EQ(read_line(11), 1);
    EXPECT_EQ(buffer(), "Aa");
}

TEST_F(TextEntry, BackspaceAndCursorLeftErase) {
    set_input(0);
    press({0x0E, 0x1E, 0x30, 0x4B, 0x0E, 0x0E, 0x2E, 0x1C});
    EXPECT_EQ(read_line(11), 1);
    EXPECT_EQ(buffer(), "c");
    EXPECT_EQ(drawn(), (std::vector<std::string>{"100:_", "100: ", "100:_", "100:a", "108:_", "108:b", "116:_", "116: ",
                                                 "108:_", "108: ", "100:_", "100: ", "100:_", "100:c", "108:_"}));
}

TEST_F(TextEntry, AFullLineTakesNoMore) {
    set_input(0);
    press({0x10, 0x11, 0x12, 0x13, 0x1C});
    EXPECT_EQ(read_line(3), 1);
    EXPECT_EQ(buffer(), "qwe");
    EXPECT_EQ(rd8(kBufSeg, kBufOff + 3), 0);
    EXPECT_EQ(drawn().size(), 8u) << "the fourth key draws nothing";
}

TEST_F(TextEntry, AKeyHeldAtTheStartTypesNothing) {
    set_input(INPUT_KEY_DOWN);
    set8(m->last_scan, 0x1E);
    keys = {0x9E, 0x30, 0xB0, 0x1C};
    EXPECT_EQ(read_line(11), 1);
    EXPECT_EQ(buffer(), "b");
}

// A letter held for a while, then let go and Enter, through the real
// keyboard handler at given polls, with the real txt_draw_string. While the
// letter is held every pass draws the cursor where it stands; with the idle
// rule on, headless or windowed, the passes that only repeat the ones before
// leave the drawing out. The line, the screen, the adapter, the registers
// and memory (but for the frames below the stack pointer of calls that have
// returned) end as when every pass draws the cursor (the idle rule off).
class HeldKey : public KbdTest {
protected:
    static constexpr uint32_t kRelease = 400, kEnter = 401;  // polls

    void SetUp() override {
        KbdTest::SetUp();
        start("sel");
        const KbdText* t = m->text;
        const char* letters = "asdfghjkl";
        for (size_t k = 0; letters[k]; ++k) {
            wr8(dgroup, static_cast<uint16_t>(t->rows[1].off + k), static_cast<uint8_t>(letters[k]));
        }
        wr16(dgroup, t->cursor.off, kCursorChar);
        wr16(dgroup, t->erase.off, kEraseChar);
        // What the resource start-up leaves for the select program's text:
        // the 8x16 font's far pointer (at 10A4h of the segment that DGROUP
        // word 0BBCh names), here a font whose glyph rows of c are c and the
        // row number. The blitter module draws into page A000h, rows 0-199.
        constexpr uint16_t kFontVars = 0x6800, kFontSeg = 0x6000, kBlitterSeg = 0x0D07;
        wr16(dgroup, 0x0BBC, kFontVars);
        wr16(kFontVars, 0x10A4, 0x0000);
        wr16(kFontVars, 0x10A6, kFontSeg);
        for (int c = 0x20; c < 0x7F; ++c) {
            for (int row = 0; row < 16; ++row) {
                wr8(kFontSeg, static_cast<uint16_t>((c - 0x20) * 16 + row), static_cast<uint8_t>(row % 2 ? c : row));
            }
        }
        wr16(abs_seg(kBlitterSeg), 0x12, 0xA000);  // page_seg
        wr16(abs_seg(kBlitterSeg), 0x18, 0);       // clip_y_min
        wr16(abs_seg(kBlitterSeg), 0x1A, 200);     // clip_y_end
        g_vga.gc[8] = 0xFF;                        // the bit mask as a mode set leaves it
        // The drawings counted on their way to the routine.
        const auto key = static_cast<int32_t>(lin(t->draw_string.seg, t->draw_string.off));
        for (FarEntry& e : g_far) {
            if (e.key != key) continue;
            real_draw = e.routine;
            e.routine = [](CpuRegs* regs) {
                ++active->draws;
                real_draw(regs);
            };
        }
        ASSERT_NE(real_draw, nullptr);
        delete ports;  // no port trace
        ports = nullptr;
        rt_poll_fn = [](CpuRegs* regs, uint32_t) { active->poll_at(regs); };
        active = this;
        headless0 = g_o.headless;
    }
    void TearDown() override {
        g_o.headless = headless0;
        active = nullptr;
        KbdTest::TearDown();
    }

    static inline HeldKey* active = nullptr;
    static inline Routine real_draw = nullptr;
    bool headless0 = false;
    uint32_t draws = 0;
    uint32_t polls = 0;
    void poll_at(CpuRegs*) {
        ++polls;
        const uint8_t scan = polls == 1 ? 0x1E : polls == kRelease ? 0x9E : polls == kEnter ? 0x1C : 0;
        if (scan == 0) return;
        key(scan);
        ++g_poll_work;  // as the host's poll counts a delivery
    }

    struct End {
        uint16_t result = 0;
        std::vector<uint8_t> memory;
        VgaState vga{};
        CpuRegs regs{};
        uint32_t draws = 0;
    };
    // How the run takes the held key's passes.
    enum class Mode { EveryPassDrawn, Headless, Windowed };
    void run(Mode mode, End* e) {
        if (mode == Mode::EveryPassDrawn) setenv("QX_IDLE_POLL", "0", 1);
        poll_reset(0, 1);  // reads the idle rule's switch
        unsetenv("QX_IDLE_POLL");
        g_o.headless = mode != Mode::Windowed;
        polls = 0;
        draws = 0;
        rt_poll_interval = rt_poll_countdown = 16;
        push_args({100, 40, kBufOff, kBufSeg, 11});
        call(m->seg, m->text->read_line_off);
        e->result = r.AX;
        e->draws = draws;
        e->memory.assign(ram, ram + kRamSize);
        // The frames of the calls made from the stack pointer down.
        const uint32_t frames = lin(r.SS, r.SP);
        std::memset(e->memory.data() + frames - 0x400, 0, 0x400);
        e->vga = g_vga;
        e->regs = r;
    }
};

TEST_F(HeldKey, PassesLeftOutLeaveTheLineAsEveryPassDrawingIt) {
    set_input(0);
    std::vector<uint8_t> memory(ram, ram + kRamSize);
    auto vga = std::make_unique<VgaState>(g_vga);
    const CpuRegs regs = r;
    auto slow = std::make_unique<End>();
    run(Mode::EveryPassDrawn, slow.get());
    EXPECT_EQ(slow->result, 1);
    EXPECT_EQ(rd8(kBufSeg, kBufOff), 'a');
    EXPECT_EQ(rd8(kBufSeg, kBufOff + 1), 0);
    // The letter and the cursor after it are on the page.
    size_t lit = 0;
    for (int p = 0; p < 4; ++p) {
        for (uint32_t i = 0; i < kVgaPlaneSize; ++i) lit += slow->vga.planes[p][i] != 0;
    }
    EXPECT_GT(lit, 0u) << "nothing was drawn";

    for (const Mode mode : {Mode::Headless, Mode::Windowed}) {
        SCOPED_TRACE(mode == Mode::Headless ? "headless" : "windowed");
        std::memcpy(ram, memory.data(), kRamSize);
        g_vga = *vga;
        r = regs;
        auto fast = std::make_unique<End>();
        run(mode, fast.get());
        EXPECT_EQ(fast->result, slow->result);
        EXPECT_LT(fast->draws, slow->draws / 2) << "the held key's passes drew the cursor every time";
        EXPECT_GE(fast->draws, 4u);
        size_t first = 0;
        while (first < kRamSize && fast->memory[first] == slow->memory[first]) ++first;
        EXPECT_EQ(first, kRamSize) << "memory differs from " << std::hex << first;
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(std::memcmp(fast->vga.planes[p], slow->vga.planes[p], kVgaPlaneSize), 0) << "plane " << p;
        }
        EXPECT_EQ(std::memcmp(fast->vga.seq, slow->vga.seq, sizeof slow->vga.seq), 0);
        EXPECT_EQ(std::memcmp(fast->vga.gc, slow->vga.gc, sizeof slow->vga.gc), 0);
        EXPECT_EQ(std::memcmp(fast->vga.latches, slow->vga.latches, sizeof slow->vga.latches), 0);
        EXPECT_EQ(std::memcmp(&fast->regs, &slow->regs, sizeof slow->regs), 0);
    }
}

}  // namespace
}  // namespace kbdtest
