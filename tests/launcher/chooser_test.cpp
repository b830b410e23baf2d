// The in-window folder chooser, driven directly over temporary folders.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/folder_chooser.h"
#include "launcher/retro.h"
#include "tests/launcher/temp_env.h"

namespace {

namespace fs = std::filesystem;
using Key = FolderChooser::Key;
using State = FolderChooser::State;

class ChooserTest : public qxtest::TempEnv {
protected:
    void SetUp() override {
        TempEnv::SetUp();
        base = root + "/games";
        for (const char* d : {"zeta", "Alpha", "beta", ".hidden", "Quavix/unpacked"})
            fs::create_directories(base + "/" + d);
        write_file(base + "/readme.txt", "not a folder");
        write_file(base + "/Quavix/QVX.EXE", "x");
        ASSERT_EQ(symlink((base + "/zeta").c_str(), (base + "/link-to-zeta").c_str()), 0);
    }
    static std::vector<std::string> folders(const FolderChooser& c) {
        return std::vector<std::string>(c.rows().begin() + 2, c.rows().end());
    }
    // The row's centre in screen pixels, for a row that is shown.
    static int row_y(int shown_index) {
        return FolderChooser::kListY + shown_index * FolderChooser::kRowH + FolderChooser::kRowH / 2;
    }
    // A press and a release at one place; a double click is two, the second
    // press counted as such.
    static void click(FolderChooser& c, int x, int y) {
        c.mouse_down(x, y, 1);
        c.mouse_up(x, y);
    }
    static void double_click(FolderChooser& c, int x, int y) {
        click(c, x, y);
        c.mouse_down(x, y, 2);
        c.mouse_up(x, y);
    }
    std::string base;
};

TEST_F(ChooserTest, ListsSubFoldersInOrder) {
    FolderChooser c("Pick", base.c_str());
    EXPECT_EQ(c.folder(), base);
    EXPECT_EQ(c.rows()[0], "[ USE THIS FOLDER ]");
    EXPECT_EQ(c.rows()[1], "[ UP ONE LEVEL ]");
    EXPECT_EQ(folders(c), (std::vector<std::string>{"Alpha", "beta", "link-to-zeta", "Quavix", "zeta", ".hidden"}));
    EXPECT_EQ(c.state(), State::Open);
}

TEST_F(ChooserTest, KeysOpenGoUpAndChoose) {
    FolderChooser c("Pick", base.c_str());
    c.jump('q');
    EXPECT_EQ(c.rows()[c.selected()], "Quavix");
    c.key(Key::Activate);
    EXPECT_EQ(c.folder(), base + "/Quavix");
    EXPECT_EQ(folders(c), std::vector<std::string>{"unpacked"});
    c.key(Key::Parent);
    EXPECT_EQ(c.folder(), base);
    EXPECT_EQ(c.rows()[c.selected()], "Quavix") << "the folder we came from stays selected";
    c.key(Key::Activate);
    c.key(Key::Home);
    c.key(Key::Activate);
    EXPECT_EQ(c.state(), State::Chosen);
    EXPECT_EQ(c.chosen(), base + "/Quavix");
    c.key(Key::Cancel);  // nothing changes once chosen
    EXPECT_EQ(c.state(), State::Chosen);
}

TEST_F(ChooserTest, UpRowAndRoot) {
    FolderChooser c("Pick", base.c_str());
    c.key(Key::Down);
    c.key(Key::Activate);
    EXPECT_EQ(c.folder(), root);
    FolderChooser top("Pick", "/");
    EXPECT_EQ(top.folder(), "/");
    EXPECT_NE(top.rows()[1], "[ UP ONE LEVEL ]");
    top.key(Key::Parent);
    EXPECT_EQ(top.folder(), "/");
}

TEST_F(ChooserTest, EscapeCancels) {
    FolderChooser c("Pick", base.c_str());
    c.key(Key::Cancel);
    EXPECT_EQ(c.state(), State::Cancelled);
}

TEST_F(ChooserTest, StartFallsBackToHome) {
    FolderChooser c("Pick", (root + "/no/such/folder").c_str());
    EXPECT_EQ(c.folder(), home);
    FolderChooser file("Pick", (base + "/readme.txt").c_str());
    EXPECT_EQ(file.folder(), home);
}

TEST_F(ChooserTest, MouseRowsAndButtons) {
    FolderChooser c("Pick", base.c_str());
    // Shown rows: use, up, Alpha, beta, ...: a click selects beta, a double click opens it.
    click(c, 100, row_y(3));
    EXPECT_EQ(c.folder(), base);
    EXPECT_EQ(c.rows()[c.selected()], "beta");
    double_click(c, 100, row_y(3));
    EXPECT_EQ(c.folder(), base + "/beta");
    double_click(c, 100, row_y(1));
    EXPECT_EQ(c.folder(), base);
    click(c, 5, row_y(3));  // left of the list
    EXPECT_EQ(c.folder(), base);
    click(c, 40, 430);  // CHOOSE THIS FOLDER
    EXPECT_EQ(c.state(), State::Chosen);
    EXPECT_EQ(c.chosen(), base) << "back up, the folder shown: beta is highlighted only as where we came from";

    FolderChooser d("Pick", base.c_str());
    click(d, 500, 430);  // CANCEL (ESC)
    EXPECT_EQ(d.state(), State::Cancelled);
}

// CHOOSE THIS FOLDER takes the folder highlighted in the list, by a click
// or by the keys; with the "use" or the "up" row highlighted, the folder shown.
TEST_F(ChooserTest, ChooseTakesTheHighlightedFolder) {
    // The rows shown: use, up, Alpha, beta, link-to-zeta, Quavix, zeta, .hidden.
    const struct {
        const char* what;
        int row;             // the shown row clicked, -1 for none
        bool down, home;     // then Down, then Home pressed
        const char* chosen;  // below base
    } kCases[] = {
        {"a click on a folder's row", 5, false, false, "/Quavix"},
        {"a click, then the next row by the keys", 5, true, false, "/zeta"},
        {"as opened: the use row", -1, false, false, ""},
        {"a click on the up row", 1, false, false, ""},
        {"a click, then Home: the use row", 5, false, true, ""},
        {"as opened, then Down to the up row", -1, true, false, ""},
    };
    {
        // Into Quavix and back up: Quavix is highlighted as where we came
        // from, and the folder shown is what is chosen; Down from there picks.
        FolderChooser c("Pick", (base + "/Quavix").c_str());
        c.key(Key::Parent);
        click(c, 40, 430);
        EXPECT_EQ(c.chosen(), base) << "after going up";
        FolderChooser d("Pick", (base + "/Quavix").c_str());
        d.key(Key::Parent);
        d.key(Key::Down);
        click(d, 40, 430);
        EXPECT_EQ(d.chosen(), base + "/zeta") << "after going up and Down";
    }
    for (const auto& k : kCases) {
        FolderChooser c("Pick", base.c_str());
        if (k.row >= 0) click(c, 100, row_y(k.row));
        if (k.down) c.key(Key::Down);
        if (k.home) c.key(Key::Home);
        click(c, 40, 430);  // CHOOSE THIS FOLDER
        EXPECT_EQ(c.state(), State::Chosen) << k.what;
        EXPECT_EQ(c.chosen(), base + k.chosen) << k.what;
    }
}

// Event sequences of the usual file-dialog conventions: each starts on a
// freshly opened chooser in base.
TEST_F(ChooserTest, DoubleClicksAndHeldKeys) {
    struct Step {
        enum { Down, Up, Move, Enter, EnterRepeat, EscRepeat } what;
        int x = 0, y = 0, clicks = 1;
    };
    const int beta = row_y(3), use = row_y(0);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        State state;
        std::string folder;  // relative to base; the chosen one when Chosen
    } cases[] = {
        {"the rest of a double click that opened the chooser",
         {{Step::Down, 100, use, 2}, {Step::Up, 100, use}, {Step::Down, 40, 430, 2}, {Step::Up, 40, 430}},
         State::Open,
         ""},
        {"a double click on a row opens one level",
         {{Step::Down, 100, beta, 1},
          {Step::Up, 100, beta},
          {Step::Down, 100, beta, 2},
          {Step::Up, 100, beta},
          {Step::Down, 100, beta, 3},
          {Step::Up, 100, beta}},
         State::Open,
         "/beta"},
        {"two single presses on different rows open nothing",
         {{Step::Down, 100, row_y(2), 1}, {Step::Up, 100, row_y(2)}, {Step::Down, 100, beta, 2}, {Step::Up, 100, beta}},
         State::Open,
         ""},
        {"a double click on the use row chooses",
         {{Step::Down, 100, use, 1}, {Step::Up, 100, use}, {Step::Down, 100, use, 2}, {Step::Up, 100, use}},
         State::Chosen,
         ""},
        {"a press on CHOOSE released elsewhere", {{Step::Down, 40, 430}, {Step::Up, 300, 430}}, State::Open, ""},
        {"a press elsewhere released on CHOOSE", {{Step::Down, 300, 430}, {Step::Up, 40, 430}}, State::Open, ""},
        {"a press on CANCEL released on CHOOSE", {{Step::Down, 500, 430}, {Step::Up, 40, 430}}, State::Open, ""},
        {"press and release on CHOOSE", {{Step::Down, 40, 430}, {Step::Up, 41, 431}}, State::Chosen, ""},
        {"a held Enter chooses nothing", {{Step::EnterRepeat}, {Step::EnterRepeat}}, State::Open, ""},
        {"a held Escape cancels nothing", {{Step::EscRepeat}}, State::Open, ""},
        {"Enter opens the selected row",
         {{Step::Down, 100, beta, 1}, {Step::Up, 100, beta}, {Step::Enter}},
         State::Open,
         "/beta"},
    };
    for (const Case& t : cases) {
        FolderChooser c("Pick", base.c_str());
        for (const Step& s : t.steps) {
            switch (s.what) {
                case Step::Down:
                    c.mouse_down(s.x, s.y, s.clicks);
                    break;
                case Step::Up:
                    c.mouse_up(s.x, s.y);
                    break;
                case Step::Move:
                    c.mouse_move(s.x, s.y);
                    break;
                case Step::Enter:
                    c.key(Key::Activate);
                    break;
                case Step::EnterRepeat:
                    c.key(Key::Activate, true);
                    break;
                case Step::EscRepeat:
                    c.key(Key::Cancel, true);
                    break;
            }
        }
        EXPECT_EQ(c.state(), t.state) << t.name;
        EXPECT_EQ(t.state == State::Chosen ? c.chosen() : c.folder(), base + t.folder) << t.name;
    }
}

TEST_F(ChooserTest, LongListsScroll) {
    for (int i = 0; i < 40; ++i) fs::create_directories(base + "/many/d" + std::to_string(100 + i));
    FolderChooser c("Pick", (base + "/many").c_str());
    c.key(Key::End);
    EXPECT_EQ(c.rows()[c.selected()], "d139");
    // The last shown row is the selected one.
    double_click(c, 100, row_y(FolderChooser::kVisibleRows - 1));
    EXPECT_EQ(c.folder(), base + "/many/d139");
    c.key(Key::Parent);
    c.key(Key::PageUp);
    EXPECT_EQ(c.rows()[c.selected()], "d123");
    c.key(Key::Home);
    c.wheel(100);  // as far as it goes: the last row is the last one shown
    double_click(c, 100, row_y(FolderChooser::kVisibleRows - 1));
    EXPECT_EQ(c.folder(), base + "/many/d139");
}

TEST_F(ChooserTest, HighlightFollowsThePointerAfterAWheelScroll) {
    for (int i = 0; i < 40; ++i) fs::create_directories(base + "/many/d" + std::to_string(100 + i));
    FolderChooser c("Pick", (base + "/many").c_str());
    c.mouse_move(100, row_y(5));
    EXPECT_EQ(c.hovered_row(), 5);
    c.wheel(3);
    EXPECT_EQ(c.top(), 3);
    EXPECT_EQ(c.hovered_row(), 8) << "the row now under the pointer";
    // The highlighted row is the one that a click takes.
    c.mouse_down(100, row_y(5), 1);
    EXPECT_EQ(c.selected(), 8);
    // The pixels show it: the hover colour moved with the rows.
    c.mouse_move(100, row_y(9));
    c.wheel(-2);
    EXPECT_EQ(c.hovered_row(), 10);
    std::vector<uint32_t> px(640 * 480, 0);
    c.draw(px.data());
    const uint32_t hover = px[row_y(9) * 640 + FolderChooser::kListX + 2];
    const uint32_t plain = px[row_y(10) * 640 + FolderChooser::kListX + 2];
    EXPECT_NE(hover, plain);
    // Another folder shown by keys: the hover is where the pointer is.
    c.mouse_move(100, row_y(4));
    c.key(Key::Parent);
    EXPECT_EQ(c.folder(), base);
    EXPECT_EQ(c.hovered_row(), 4);
    c.key(Key::End);
    EXPECT_EQ(c.hovered_row(), 4);
}

TEST_F(ChooserTest, Utf8NamesAreDrawnCharacterByCharacter) {
    // "Spiele Übersicht" and a Japanese name: the one in its letters, the
    // other as one "?" per character.
    fs::create_directories(base +
                           "/one/Spiele \xC3\x9C"
                           "bersicht");
    fs::create_directories(base + "/one/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
    FolderChooser c("Pick", (base + "/one").c_str());
    ASSERT_EQ(folders(c).size(), 2u);
    std::vector<uint32_t> px(640 * 480, 0);
    c.draw(px.data());
    const int x0 = FolderChooser::kListX + 6;
    // A row's cell i as drawn, against the same text in plain glyphs drawn alone.
    auto same_cells = [&](int shown, const char* text, int cells) {
        std::vector<uint32_t> want(640 * 480, 0);
        retro_draw_utf8(want.data(), 640, 480, x0, 0, text, 0xFFFFFFFF, 0);
        for (int r = 0; r < 16; ++r) {
            for (int x = x0; x < x0 + 8 * cells; ++x) {
                const bool lit = px[(row_y(shown) - 8 + r) * 640 + x] == 0xFFFFFFFFu;
                if (lit != (want[r * 640 + x] == 0xFFFFFFFFu)) return false;
            }
        }
        return true;
    };
    // Sorted: the ASCII-initial name first.
    EXPECT_TRUE(same_cells(2,
                           "Spiele \xC3\x9C"
                           "bersicht/",
                           17));
    EXPECT_TRUE(same_cells(3,
                           "?"
                           "?"
                           "?/",
                           4));
    EXPECT_FALSE(same_cells(2, "Spiele  bersicht/", 17)) << "the U-umlaut has its glyph";
    // Ü is drawn from the Latin-1 table.
    const uint8_t* glyph = g_retro_font_latin1 + (0xDC - 0xA0) * 16;
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 8; ++col) {
            const bool lit = px[(row_y(2) - 8 + r) * 640 + x0 + 7 * 8 + col] == 0xFFFFFFFFu;
            ASSERT_EQ(lit, (glyph[r] & (0x80 >> col)) != 0) << r << "," << col;
        }
    }
}

TEST_F(ChooserTest, VanishedFolderShowsAsUnreadable) {
    FolderChooser c("Pick", base.c_str());
    c.jump('z');
    fs::remove(base + "/zeta");
    fs::remove(base + "/link-to-zeta");
    c.key(Key::Activate);
    EXPECT_TRUE(c.unreadable());
    EXPECT_EQ(c.rows().size(), 2u);
    c.key(Key::Parent);
    EXPECT_EQ(c.folder(), base);
    EXPECT_FALSE(c.unreadable());
}

TEST_F(ChooserTest, DropIsTheChoice) {
    FolderChooser c("Pick", base.c_str());
    c.drop((base + "/Alpha").c_str());
    EXPECT_EQ(c.state(), State::Chosen);
    EXPECT_EQ(c.chosen(), base + "/Alpha");
}

TEST_F(ChooserTest, DrawShowsTheSelection) {
    std::vector<uint32_t> px(640 * 480, 0);
    FolderChooser c("Pick", base.c_str());
    c.key(Key::Down);
    c.key(Key::Down);
    c.draw(px.data());
    const uint32_t bar = px[row_y(2) * 640 + FolderChooser::kListX + 2];
    const uint32_t plain = px[row_y(4) * 640 + FolderChooser::kListX + 2];
    EXPECT_NE(bar, plain);
    EXPECT_EQ(px[row_y(3) * 640 + FolderChooser::kListX + 2], plain);
}

}  // namespace
