// The in-window folder chooser, driven directly over temporary folders.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/folder_chooser.h"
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
        for (const char* d : {"zeta", "Alpha", "beta", ".hidden", "Quavix/unpacked"}) fs::create_directories(base + "/" + d);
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
    // Shown rows: use, up, Alpha, beta, ...: a click on beta opens it.
    c.mouse_move(100, row_y(3));
    c.click(100, row_y(3));
    EXPECT_EQ(c.folder(), base + "/beta");
    c.click(100, row_y(1));
    EXPECT_EQ(c.folder(), base);
    c.click(5, row_y(3));  // left of the list
    EXPECT_EQ(c.folder(), base);
    c.click(40, 430);  // CHOOSE THIS FOLDER
    EXPECT_EQ(c.state(), State::Chosen);
    EXPECT_EQ(c.chosen(), base);

    FolderChooser d("Pick", base.c_str());
    d.click(500, 430);  // CANCEL (ESC)
    EXPECT_EQ(d.state(), State::Cancelled);
}

TEST_F(ChooserTest, LongListsScroll) {
    for (int i = 0; i < 40; ++i) fs::create_directories(base + "/many/d" + std::to_string(100 + i));
    FolderChooser c("Pick", (base + "/many").c_str());
    c.key(Key::End);
    EXPECT_EQ(c.rows()[c.selected()], "d139");
    // The last shown row is the selected one.
    c.click(100, row_y(FolderChooser::kVisibleRows - 1));
    EXPECT_EQ(c.folder(), base + "/many/d139");
    c.key(Key::Parent);
    c.key(Key::PageUp);
    EXPECT_EQ(c.rows()[c.selected()], "d123");
    c.key(Key::Home);
    c.wheel(100);  // as far as it goes: the last row is the last one shown
    c.click(100, row_y(FolderChooser::kVisibleRows - 1));
    EXPECT_EQ(c.folder(), base + "/many/d139");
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
