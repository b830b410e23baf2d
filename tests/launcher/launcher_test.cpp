// The launcher's logic without a window: buttons, hit test, volume steps,
// actions, saving, drops, the folder chooser call and the screen it draws.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "launcher/game_import.h"
#include "launcher/launcher_ui.h"
#include "launcher/retro.h"
#include "tests/launcher/temp_env.h"

namespace {

namespace fs = std::filesystem;

const char kNotReady[] = "Select or drop your Quavix DOS folder (QVX.EXE, QVX*.SPR, ...).";
const char kReady[] = "Game files OK - ready for launch.";

// A window stand-in: counts what is shown and answers the folder chooser.
class FakeHost : public LauncherHost {
public:
    void present(const uint32_t* pixels) override {
        shown.assign(pixels, pixels + kLauncherWidth * kLauncherHeight);
        ++presents;
    }
    int browse_folder(const char* message, char* out, size_t out_size) override {
        ++browses;
        asked = message;
        if (answer.empty() || answer.size() >= out_size) return -1;
        std::strcpy(out, answer.c_str());
        return 0;
    }
    std::vector<uint32_t> shown;
    int presents = 0, browses = 0;
    std::string asked, answer;
};

const LauncherButton& button(const LauncherSession& s, int id) {
    for (int i = 0; i < kLauncherButtons; ++i) {
        if (s.buttons()[i].id == id) return s.buttons()[i];
    }
    throw std::runtime_error("no such button");
}

class LauncherTest : public qxtest::TempEnv {
protected:
    void SetUp() override {
        TempEnv::SetUp();
        launcher_config_defaults(&cfg);
        cfg.game_dir[0] = '\0';
        pixels.assign(kLauncherWidth * kLauncherHeight, 0);
    }
    LauncherSession& open() {
        session = std::make_unique<LauncherSession>(&cfg, pixels.data(), &host);
        return *session;
    }
    // One frame with the given input.
    void frame(std::initializer_list<LauncherEvent> events) {
        session->begin_frame();
        for (const LauncherEvent& e : events) session->handle(e);
        session->end_frame();
    }
    static LauncherEvent move(int x, int y) {
        LauncherEvent e{LauncherEvent::MouseMove};
        e.x = x;
        e.y = y;
        return e;
    }
    // Moves onto a button in one frame and clicks it in the next.
    void click(int id) {
        const LauncherButton& b = button(*session, id);
        frame({move(b.x + 1, b.y + 1)});
        frame({{LauncherEvent::LeftClick}});
    }
    bool ini_exists() const { return file_exists(work + "/quavix.ini"); }

    LauncherConfig cfg;
    std::vector<uint32_t> pixels;
    FakeHost host;
    std::unique_ptr<LauncherSession> session;
};

TEST(LauncherButtons, TableAndHitTest) {
    LauncherButton b[kLauncherButtons];
    launcher_buttons(b, 0);
    EXPECT_STREQ(b[0].label, "SELECT GAME FOLDER...");
    EXPECT_STREQ(b[kLauncherButtons - 1].label, "[ GAME FILES REQUIRED ]");
    launcher_buttons(b, 1);
    EXPECT_STREQ(b[0].label, "CHANGE GAME FOLDER");
    EXPECT_STREQ(b[kLauncherButtons - 1].label, ">>> LAUNCH MISSION (ENTER) <<<");
    for (int i = 0; i < kLauncherButtons; ++i) {
        EXPECT_NE(b[i].id, 6);
        EXPECT_NE(b[i].id, 7);
        EXPECT_NE(b[i].id, 12);
        EXPECT_NE(b[i].id, 13);
    }
    // Edges: x <= mx < x + w.
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 420, 102), 1);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 609, 121), 1);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 610, 121), 0);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 420, 122), 0);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 19, 430), 0);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 20, 430), 29);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 619, 453), 30);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, -1, -1), 0);
    // No two buttons share a pixel.
    for (int y = 0; y < kLauncherHeight; ++y) {
        for (int x = 0; x < kLauncherWidth; ++x) {
            int hits = 0;
            for (int i = 0; i < kLauncherButtons; ++i) hits += launcher_hit_test(&b[i], 1, x, y) != 0;
            ASSERT_LE(hits, 1) << x << "," << y;
        }
    }
}

TEST(LauncherButtons, VolumeSteps) {
    const struct {
        int32_t v, down, up;
    } cases[] = {{100, 90, 100}, {0, 0, 10}, {105, 95, 100}, {-5, 0, 5}, {95, 85, 100},
                 {5, 0, 15},     {50, 40, 60}, {1000, 100, 100}, {-1000, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(launcher_volume_down(c.v), c.down) << c.v;
        EXPECT_EQ(launcher_volume_up(c.v), c.up) << c.v;
    }
}

TEST_F(LauncherTest, OpeningStatus) {
    LauncherSession& s = open();
    EXPECT_EQ(s.status().ready, 0);
    EXPECT_STREQ(s.status().message, kNotReady);
    EXPECT_EQ(s.status().tick, 0);
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    LauncherSession& r = open();
    EXPECT_EQ(r.status().ready, 1);
    EXPECT_STREQ(r.status().message, kReady);
}

TEST_F(LauncherTest, ConfirmOpensTheChooserWhileNotReady) {
    open();
    frame({{LauncherEvent::Confirm}});
    EXPECT_EQ(host.browses, 1);
    EXPECT_EQ(host.asked, "Select the Quavix DOS folder");
    EXPECT_STREQ(session->status().message, "No folder chosen - you can also drop it on this window.");
    EXPECT_TRUE(session->running());
    EXPECT_FALSE(ini_exists()) << "a cancelled chooser saves nothing";

    // The chooser's folder is imported; here it lacks the game.
    host.answer = root;
    click(1);
    EXPECT_EQ(host.browses, 2);
    EXPECT_STREQ(session->status().message, "No Quavix files there (missing QVX.EXE).");
    EXPECT_TRUE(ini_exists());
}

TEST_F(LauncherTest, ConfirmLaunchesWhileReady) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    open();
    frame({{LauncherEvent::Confirm}});
    EXPECT_EQ(host.browses, 0);
    EXPECT_FALSE(session->running());
    EXPECT_EQ(session->result(), 1);
    EXPECT_TRUE(ini_exists()) << "saved at launch";
}

TEST_F(LauncherTest, QuitAndEscapeEndWithoutLaunch) {
    open();
    click(29);
    EXPECT_FALSE(session->running());
    EXPECT_EQ(session->result(), 0);
    open();
    frame({{LauncherEvent::Escape}});
    EXPECT_FALSE(session->running());
    EXPECT_EQ(session->result(), 0);
    EXPECT_FALSE(ini_exists());
}

TEST_F(LauncherTest, CloseAndLaunchInOneFrameLaunches) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    open();
    const LauncherButton& b = button(*session, kLaunchButton);
    frame({move(b.x + 5, b.y + 5)});
    frame({{LauncherEvent::Quit}, {LauncherEvent::LeftClick}});
    EXPECT_EQ(session->result(), 1);
    EXPECT_FALSE(session->running());
}

TEST_F(LauncherTest, SettingsChangeAndAreSavedAtOnce) {
    open();
    click(15);
    EXPECT_EQ(cfg.scale, 2);
    EXPECT_NE(read_file(work + "/quavix.ini").find("\nscale = 2\n"), std::string::npos);
    click(18);
    EXPECT_EQ(cfg.fullscreen, 1);
    EXPECT_EQ(cfg.scale, 2) << "FULL keeps the scale";
    for (int id = 14; id <= 17; ++id) EXPECT_FALSE(launcher_button_selected(id, &cfg, &session->status()));
    click(17);
    EXPECT_EQ(cfg.scale, 4);
    EXPECT_EQ(cfg.fullscreen, 0);

    const struct {
        int id;
        int32_t LauncherConfig::*field;
        int32_t value;
    } cases[] = {{3, &LauncherConfig::music_device, 1},  {2, &LauncherConfig::music_device, 0},
                 {20, &LauncherConfig::aspect_4_3, 0},   {19, &LauncherConfig::aspect_4_3, 1},
                 {22, &LauncherConfig::autofire, 0},     {21, &LauncherConfig::autofire, 1},
                 {24, &LauncherConfig::infinite_shields, 1}, {23, &LauncherConfig::infinite_shields, 0},
                 {26, &LauncherConfig::skip_intro, 1},   {25, &LauncherConfig::skip_intro, 0},
                 {28, &LauncherConfig::stage_fade, 0},   {27, &LauncherConfig::stage_fade, 1},
                 {8, &LauncherConfig::volume_master, 90}, {9, &LauncherConfig::volume_master, 100},
                 {10, &LauncherConfig::volume_music, 90}, {11, &LauncherConfig::volume_music, 100}};
    for (const auto& c : cases) {
        click(c.id);
        EXPECT_EQ(cfg.*c.field, c.value) << c.id;
        if (c.id < 8 || c.id > 11) {
            EXPECT_TRUE(launcher_button_selected(c.id, &cfg, &session->status())) << c.id;
        }
        LauncherConfig saved;
        ASSERT_EQ(launcher_config_load(&saved), 0);
        EXPECT_EQ(saved.*c.field, c.value) << c.id;
    }
}

TEST_F(LauncherTest, MidiButtonsAreInert) {
    cfg.music_device = 2;
    open();
    frame({});
    EXPECT_TRUE(launcher_button_selected(4, &cfg, &session->status()));
    click(4);
    click(5);
    EXPECT_EQ(cfg.music_device, 2);
    EXPECT_FALSE(ini_exists());
    // Hovering it draws it exactly as without the pointer.
    const LauncherButton& b = button(*session, 5);
    frame({move(b.x + 3, b.y + 3)});
    frame({});
    EXPECT_EQ(session->hovered(), 5);
    const uint32_t border = pixels[b.y * kLauncherWidth + b.x];
    EXPECT_EQ(border, g_btn.normal_border);
}

TEST_F(LauncherTest, ClickUsesThePositionFromTheFrameStart) {
    open();
    frame({{LauncherEvent::LeftClick}});  // no motion yet: nothing is hit
    const LauncherButton& b = button(*session, 16);
    frame({move(b.x + 2, b.y + 2), {LauncherEvent::LeftClick}});
    EXPECT_EQ(cfg.scale, 3);
    EXPECT_FALSE(ini_exists());
    frame({{LauncherEvent::LeftClick}});
    EXPECT_EQ(cfg.scale, 3);  // 3x was already set, but the click counts now
    EXPECT_TRUE(ini_exists());
}

TEST_F(LauncherTest, DropImportsAtOnceBeforeThePendingClick) {
    open();
    const LauncherButton& b = button(*session, 3);
    frame({move(b.x + 2, b.y + 2)});
    LauncherEvent drop{LauncherEvent::Drop};
    const std::string dropped = root + "/nothing here";
    fs::create_directories(dropped);
    drop.path = dropped.c_str();
    session->begin_frame();
    session->handle({LauncherEvent::LeftClick});
    session->handle(drop);
    EXPECT_EQ(host.presents, 1) << "the import notice is shown before the import";
    // The notice: a gold-bordered panel at (120, 200).
    EXPECT_EQ(host.shown[200 * kLauncherWidth + 120], 0xFFFFD21Eu);
    EXPECT_STREQ(session->status().message, "No Quavix files there (missing QVX.EXE).");
    session->end_frame();
    EXPECT_EQ(cfg.music_device, 1) << "the click is carried out after the events";
}

TEST_F(LauncherTest, FailedImportLeavesTheLauncherNotReady) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    open();
    ASSERT_EQ(session->status().ready, 1);
    host.answer = root + "/empty";
    fs::create_directories(host.answer);
    click(1);
    EXPECT_EQ(session->status().ready, 0);
    EXPECT_STREQ(session->status().message, "No Quavix files there (missing QVX.EXE).");
    EXPECT_EQ(std::string(cfg.game_dir), root + "/game") << "the folder setting stays";
    // Enter now opens the chooser instead of launching.
    host.answer.clear();
    frame({{LauncherEvent::Confirm}});
    EXPECT_TRUE(session->running());
    EXPECT_EQ(host.browses, 2);
}

TEST_F(LauncherTest, FailedSaveIsShownAndClearedByTheNextSave) {
    open();
    const std::string blocker = work + "/quavix.ini." + std::to_string(getpid()) + ".tmp";
    fs::create_directories(blocker + "/x");
    click(15);
    EXPECT_STREQ(session->status().message, "Settings not saved: cannot write quavix.ini");
    fs::remove_all(blocker);
    click(16);
    EXPECT_STREQ(session->status().message, kNotReady);
    EXPECT_NE(read_file(work + "/quavix.ini").find("\nscale = 3\n"), std::string::npos);
}

TEST_F(LauncherTest, LaunchButtonBlinksWhileReady) {
    LauncherStatus s{};
    s.ready = 1;
    for (int tick : {0, 19, 40, 59}) {
        s.tick = tick;
        EXPECT_TRUE(launcher_button_selected(kLaunchButton, &cfg, &s)) << tick;
    }
    for (int tick : {20, 39, 60}) {
        s.tick = tick;
        EXPECT_FALSE(launcher_button_selected(kLaunchButton, &cfg, &s)) << tick;
    }
    s.ready = 0;
    s.tick = 0;
    EXPECT_FALSE(launcher_button_selected(kLaunchButton, &cfg, &s));
}

TEST_F(LauncherTest, LongFolderIsShownByItsEnd) {
    std::string dir = "/";
    for (int i = 0; dir.size() < 100; ++i) dir += static_cast<char>('a' + i % 26);
    std::strcpy(cfg.game_dir, dir.c_str());
    open();
    frame({});
    // The same line drawn on its own over the section's fill.
    std::vector<uint32_t> want(pixels.size(), 0xEE07200C);
    retro_draw_text(want.data(), kLauncherWidth, kLauncherHeight, 30, 86, ("..." + dir.substr(100 - 69)).c_str(),
                    0xFFFFFFFF, 0);
    for (int y = 86; y < 102; ++y) {
        for (int x = 30; x < 30 + 72 * 8; ++x) {
            ASSERT_EQ(pixels[y * kLauncherWidth + x], want[y * kLauncherWidth + x]) << x << "," << y;
        }
    }
}

TEST_F(LauncherTest, MusicDataLettersFollowTheFiles) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    write_file(root + "/game/ADLIB.DAT", "x");
    open();
    frame({});
    // [A]: ADLIB.DAT is there; [I]: INTERNAL.DAT is not.
    auto colours_in = [&](int x0) {
        std::vector<uint32_t> seen;
        for (int y = 104; y < 120; ++y) {
            for (int x = x0; x < x0 + 24; ++x) seen.push_back(pixels[y * kLauncherWidth + x]);
        }
        return seen;
    };
    const auto a = colours_in(134), i = colours_in(168);
    EXPECT_NE(std::find(a.begin(), a.end(), 0xFF7CFF5Au), a.end());
    EXPECT_EQ(std::find(i.begin(), i.end(), 0xFF7CFF5Au), i.end());
    EXPECT_NE(std::find(i.begin(), i.end(), 0xFF5E8A5Au), i.end());
}

}  // namespace
