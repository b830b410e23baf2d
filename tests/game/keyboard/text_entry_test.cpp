// The select screen's text entry: scan codes to characters, and a line typed
// through the real keyboard handler, one scan code per host poll, with
// txt_draw_string as a spy.
#include <gtest/gtest.h>

#include <deque>
#include <string>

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

}  // namespace
}  // namespace kbdtest
