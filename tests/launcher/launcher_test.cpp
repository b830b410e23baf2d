// The launcher's logic without a window: buttons, hit test, volume steps,
// actions, saving, drops, the folder chooser call and the screen it draws.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/midi.h"
#include "host/soundfont.h"
#include "launcher/game_import.h"
#include "launcher/launcher_ui.h"
#include "launcher/retro.h"
#include "tests/launcher/temp_env.h"
#include "tests/support/soundfont_file.h"
#include "tests/support/folder_locks.h"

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
    bool keep_alive() override {
        ++kept_alive;
        waiting_shown = presents;
        return !closed_while_waiting;
    }
    bool pointer(int* x, int* y) override {
        if (pointer_x < 0) return false;
        *x = pointer_x;
        *y = pointer_y;
        return true;
    }
    std::vector<uint32_t> shown;
    int presents = 0, browses = 0;
    int kept_alive = 0;                 // keep_alive calls
    int waiting_shown = 0;              // presents before the last keep_alive
    bool closed_while_waiting = false;  // keep_alive's answer: the window was closed
    std::string asked, answer;
    int pointer_x = -1, pointer_y = -1;  // where the pointer is when asked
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
    LauncherSession& open(const char* session_game = nullptr) {
        session = std::make_unique<LauncherSession>(&cfg, pixels.data(), &host, session_game);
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
    static LauncherEvent down(int x, int y, int clicks = 1) {
        LauncherEvent e{LauncherEvent::LeftDown};
        e.x = x;
        e.y = y;
        e.clicks = clicks;
        return e;
    }
    static LauncherEvent up(int x, int y) {
        LauncherEvent e{LauncherEvent::LeftUp};
        e.x = x;
        e.y = y;
        return e;
    }
    static LauncherEvent key(LauncherEvent::Kind kind, bool repeat) {
        LauncherEvent e{kind};
        e.repeat = repeat;
        return e;
    }
    // A press and a release on a button in one frame, without a motion event.
    void click(int id) {
        const LauncherButton& b = button(*session, id);
        frame({down(b.x + 1, b.y + 1), up(b.x + 1, b.y + 1)});
    }
    std::string ini() const { return root + "/config/Quavix/quavix.ini"; }
    bool ini_exists() const { return file_exists(ini()); }
    std::string saved_game_dir() const {
        LauncherConfig saved;
        EXPECT_EQ(launcher_config_load(&saved), 0);
        return saved.game_dir;
    }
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
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 420, 66), 1);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 609, 85), 1);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 610, 85), 0);
    EXPECT_EQ(launcher_hit_test(b, kLauncherButtons, 420, 86), 0);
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
    } cases[] = {{100, 90, 100}, {0, 0, 10},   {105, 95, 100},   {-5, 0, 5},   {95, 85, 100},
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

// A game folder that was imported and is no longer ready is told, as the
// launcher opens, what it lacks or what is wrong in it, and to import the
// game again; the launch button asks for the game files as before. A folder
// that was never imported (none of the unpacked programs is there) keeps
// the line that asks for the DOS folder.
TEST_F(LauncherTest, TheOpeningStatusNamesWhatAGameFolderNoLongerReadyLacks) {
    const std::string game = ready_folder("game");
    std::strcpy(cfg.game_dir, game.c_str());
    const struct {
        std::function<void()> change;
        const char* said;
    } kCases[] = {
        {[&] { fs::remove(game + "/QVX.PAL"); }, "The game folder lacks QVX.PAL, the palette; import the game again."},
        {[&] { write_file(game + "/QVX.PAL", ""); }, "QVX.PAL is empty; import the game again."},
        {[&] {
             write_file(game + "/QVX.PAL", "x");
             fs::remove(game + "/unpacked/STG2.EXE");
         },
         "The game folder lacks unpacked/STG2.EXE, the unpacked stage 2 program; import the game again."},
        {[&] { fs::remove_all(game + "/unpacked"); }, kNotReady},
    };
    for (const auto& c : kCases) {
        c.change();
        LauncherSession& s = open();
        EXPECT_EQ(s.status().ready, 0);
        EXPECT_STREQ(s.status().message, c.said);
        EXPECT_STREQ(button(s, kButtonLaunch).label, "[ GAME FILES REQUIRED ]");
    }
    fs::remove_all(game);
    LauncherSession& gone = open();
    EXPECT_STREQ(gone.status().message,
                 "The game folder cannot be read (No such file or directory); import the game again.");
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
    EXPECT_EQ(std::string(session->status().message), "No Quavix files in " + root + " (missing QVX.EXE).");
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
    const LauncherButton& b = button(*session, kButtonLaunch);
    frame({{LauncherEvent::Quit}, down(b.x + 5, b.y + 5), up(b.x + 5, b.y + 5)});
    EXPECT_EQ(session->result(), 1);
    EXPECT_FALSE(session->running());
}

TEST_F(LauncherTest, SettingsChangeAndAreSavedAtOnce) {
    open();
    click(15);
    EXPECT_EQ(cfg.scale, 2);
    EXPECT_NE(read_file(ini()).find("\nscale = 2\n"), std::string::npos);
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
    } cases[] = {{3, &LauncherConfig::music_device, 1},      {2, &LauncherConfig::music_device, 0},
                 {20, &LauncherConfig::aspect_4_3, 0},       {19, &LauncherConfig::aspect_4_3, 1},
                 {22, &LauncherConfig::autofire, 0},         {21, &LauncherConfig::autofire, 1},
                 {24, &LauncherConfig::infinite_shields, 1}, {23, &LauncherConfig::infinite_shields, 0},
                 {26, &LauncherConfig::skip_intro, 1},       {25, &LauncherConfig::skip_intro, 0},
                 {28, &LauncherConfig::stage_fade, 0},       {27, &LauncherConfig::stage_fade, 1},
                 {8, &LauncherConfig::volume_master, 90},    {9, &LauncherConfig::volume_master, 100},
                 {10, &LauncherConfig::volume_music, 90},    {11, &LauncherConfig::volume_music, 100}};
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

TEST_F(LauncherTest, ClicksActWhereTheyHappen) {
    open();
    const LauncherButton full = button(*session, 18), one = button(*session, 14);
    // No motion event at all: each click acts on the button under it.
    for (int i = 0; i < 5; ++i) {
        frame({down(full.x + 2, full.y + 2), up(full.x + 2, full.y + 2)});
        EXPECT_EQ(cfg.fullscreen, 1) << i;
        frame({down(one.x + 2, one.y + 2), up(one.x + 2, one.y + 2)});
        EXPECT_EQ(cfg.fullscreen, 0) << i;
    }
    // A motion elsewhere in the same frame does not move the click.
    frame({move(5, 5), down(full.x + 2, full.y + 2), move(600, 5), up(full.x + 2, full.y + 2)});
    EXPECT_EQ(cfg.fullscreen, 1);
    frame({move(one.x + 2, one.y + 2)});
    EXPECT_EQ(session->hovered(), 14);
}

TEST_F(LauncherTest, ButtonsActOnReleaseAndIgnoreRepeats) {
    open();
    const LauncherButton two = button(*session, 15), three = button(*session, 16), quit = button(*session, 29);
    struct Case {
        const char* name;
        std::vector<LauncherEvent> events;
        int32_t scale;
    } cases[] = {
        {"press only", {down(two.x + 1, two.y + 1)}, 3},
        {"release only", {up(two.x + 1, two.y + 1)}, 3},
        {"pressed on 2x, released on 3x", {down(two.x + 1, two.y + 1), up(three.x + 1, three.y + 1)}, 3},
        {"pressed on 2x, released outside", {down(two.x + 1, two.y + 1), up(5, 5)}, 3},
        {"pressed on 2x, moved off and back", {down(two.x + 1, two.y + 1), move(5, 5), up(two.x + 3, two.y + 3)}, 2},
    };
    for (const Case& t : cases) {
        cfg.scale = 3;
        frame({up(0, 0)});  // no press pending
        session->begin_frame();
        for (const LauncherEvent& e : t.events) session->handle(e);
        session->end_frame();
        EXPECT_EQ(cfg.scale, t.scale) << t.name;
    }
    // A press held over the end of a frame acts at its release.
    cfg.scale = 3;
    frame({down(two.x + 1, two.y + 1)});
    frame({});
    EXPECT_EQ(cfg.scale, 3);
    frame({up(two.x + 2, two.y + 2)});
    EXPECT_EQ(cfg.scale, 2);
    // A held key: only its first press counts.
    frame({key(LauncherEvent::Escape, true), key(LauncherEvent::Escape, true)});
    EXPECT_TRUE(session->running());
    frame({key(LauncherEvent::Confirm, false)});
    EXPECT_EQ(host.browses, 1);
    frame({key(LauncherEvent::Confirm, true), key(LauncherEvent::Confirm, true)});
    frame({key(LauncherEvent::Confirm, true)});
    EXPECT_EQ(host.browses, 1) << "key repeats open no chooser";
    // The second press of a double click begun in the chooser (here: on its
    // CHOOSE button, which lies over QUIT) does nothing in the launcher.
    frame({down(quit.x + 20, quit.y + 10, 2), up(quit.x + 20, quit.y + 10)});
    EXPECT_TRUE(session->running());
    // A fresh click does.
    frame({down(quit.x + 20, quit.y + 10, 1), up(quit.x + 20, quit.y + 10)});
    EXPECT_FALSE(session->running());
}

TEST_F(LauncherTest, DoubleClicksOpenTheChooserOnce) {
    const LauncherButton select = [&] {
        open();
        return button(*session, 1);
    }();
    // A double click on SELECT GAME FOLDER...: the first click opens the
    // chooser (cancelled here); the second press lands back in the launcher.
    frame({down(select.x + 5, select.y + 5, 1), up(select.x + 5, select.y + 5)});
    EXPECT_EQ(host.browses, 1);
    frame({down(select.x + 5, select.y + 5, 2), up(select.x + 5, select.y + 5)});
    EXPECT_EQ(host.browses, 1);

    // A held Enter while ready never launches by repeat.
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    open();
    frame({key(LauncherEvent::Confirm, true)});
    EXPECT_TRUE(session->running());
    frame({key(LauncherEvent::Confirm, false)});
    EXPECT_EQ(session->result(), 1);
}

TEST_F(LauncherTest, HoverFollowsThePointerAfterTheChooser) {
    open();
    const LauncherButton quit = button(*session, 29), select = button(*session, 1);
    // The chooser closes with the pointer resting on QUIT.
    host.pointer_x = quit.x + 10;
    host.pointer_y = quit.y + 10;
    frame({move(select.x + 5, select.y + 5), down(select.x + 5, select.y + 5), up(select.x + 5, select.y + 5)});
    EXPECT_EQ(host.browses, 1);
    EXPECT_EQ(session->hovered(), 29) << "hover taken from the pointer, not the last motion";
    frame({});
    EXPECT_EQ(session->hovered(), 29);
    // A click there without moving quits.
    frame({down(quit.x + 10, quit.y + 10), up(quit.x + 10, quit.y + 10)});
    EXPECT_FALSE(session->running());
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
    session->handle(down(b.x + 2, b.y + 2));
    session->handle(up(b.x + 2, b.y + 2));
    session->handle(drop);
    EXPECT_EQ(host.presents, 1) << "the import notice is shown before the import";
    // The notice: a gold-bordered panel at (120, 200).
    EXPECT_EQ(host.shown[200 * kLauncherWidth + 120], 0xFFFFD21Eu);
    EXPECT_EQ(std::string(session->status().message), "No Quavix files in " + dropped + " (missing QVX.EXE).");
    session->end_frame();
    EXPECT_EQ(cfg.music_device, 1) << "the click is carried out after the events";
}

TEST_F(LauncherTest, FailedImportKeepsAReadyGame) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    open();
    ASSERT_EQ(session->status().ready, 1);
    host.answer = root + "/empty";
    fs::create_directories(host.answer);
    click(1);
    EXPECT_EQ(std::string(session->status().message), "No Quavix files in " + host.answer + " (missing QVX.EXE).");
    EXPECT_EQ(std::string(cfg.game_dir), root + "/game") << "the folder setting stays";
    EXPECT_EQ(session->status().ready, 1) << "the game there is untouched";
    EXPECT_FALSE(file_exists(root + "/data/Quavix")) << "no empty data folder is left";
    frame({{LauncherEvent::Confirm}});
    EXPECT_EQ(session->result(), 1);

    // Without a ready game a failed import leaves the launcher not ready;
    // Enter then opens the chooser instead of launching.
    cfg.game_dir[0] = '\0';
    open();
    click(1);
    EXPECT_EQ(session->status().ready, 0);
    host.answer.clear();
    frame({{LauncherEvent::Confirm}});
    EXPECT_TRUE(session->running());
    EXPECT_EQ(host.browses, 3);
}

// The pixels of the status rows (y 103..150) in a colour.
int status_pixels(const std::vector<uint32_t>& pixels, uint32_t colour) {
    int n = 0;
    for (int y = 103; y < 151; ++y) {
        for (int x = 20; x < 620; ++x) n += pixels[y * kLauncherWidth + x] == colour;
    }
    return n;
}

// A refused re-import after a good one: the refusal in the warning colour,
// then that the earlier import is kept and is what LAUNCH plays; LAUNCH
// still launches. A good import after it is "ready" in green again.
TEST_F(LauncherTest, ARefusedReimportSaysTheEarlierImportIsKept) {
    constexpr uint32_t kGood = 0xFF7CFF5Au, kWarn = 0xFFFFD21Eu;
    const std::string dos = dos_folder("dos");
    open();
    host.answer = dos;
    click(1);
    ASSERT_STREQ(session->status().message, "Game imported - ready for launch.");
    EXPECT_GT(status_pixels(pixels, kGood), 0);
    const std::string data = cfg.game_dir;

    host.answer = root + "/empty";
    fs::create_directories(host.answer);
    click(1);
    const std::string refusal = "No Quavix files in " + host.answer + " (missing QVX.EXE).";
    EXPECT_EQ(std::string(session->status().message), refusal);
    EXPECT_EQ(session->status().ready, 1);
    EXPECT_EQ(std::string(cfg.game_dir), data);
    char lines[kStatusLines][kStatusColumns * 4 + 1];
    ASSERT_EQ(launcher_status_lines(&session->status(), lines), 2);
    EXPECT_EQ(std::string(lines[0]), refusal);
    EXPECT_STREQ(lines[1], "The earlier import is kept: LAUNCH plays it.");
    EXPECT_EQ(status_pixels(pixels, kGood), 0) << "nothing of the refusal in the ready colour";
    // Both lines drawn in the warning colour, cell for cell.
    std::vector<uint32_t> want(pixels.size(), 0);
    retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, 30, 103, lines[0], kWarn, 0);
    retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, 30, 119, lines[1], kWarn, 0);
    EXPECT_EQ(status_pixels(pixels, kWarn), status_pixels(want, kWarn));
    for (int y = 103; y < 135; ++y) {
        for (int x = 30; x < 30 + 72 * 8; ++x) {
            ASSERT_EQ(pixels[y * kLauncherWidth + x] == kWarn, want[y * kLauncherWidth + x] == kWarn) << x << "," << y;
        }
    }
    EXPECT_STREQ(button(*session, kButtonLaunch).label, ">>> LAUNCH MISSION (ENTER) <<<");

    host.answer = dos;
    click(1);
    EXPECT_STREQ(session->status().message, "Game imported - ready for launch.");
    EXPECT_EQ(launcher_status_lines(&session->status(), lines), 1);
    EXPECT_GT(status_pixels(pixels, kGood), 0);
    EXPECT_EQ(status_pixels(pixels, kWarn), 0);
    frame({{LauncherEvent::Confirm}});
    EXPECT_EQ(session->result(), 1);
}

// After a refused re-import the note goes on its own line where the
// message leaves one, runs on after it where only that way both fit, and
// else takes the last line from the message, which ends in "...".
TEST(LauncherStatusLines, TheNoteOfAKeptImportIsAlwaysShown) {
    const struct Case {
        const char* message;
        std::vector<std::string> lines;
    } cases[] = {
        {"QVX.PAL is empty.", {"QVX.PAL is empty.", kKeptText}},
        {"EPILOG.P3 is not the game's program as the import knows it: packed by a packer the import cannot unpack.",
         {"EPILOG.P3 is not the game's program as the import knows it: packed by a", "packer the import cannot unpack.",
          kKeptText}},
        {"QVX3.SPR is packed with EXEPACK (18-byte header), which the import cannot unpack; import a folder with an "
         "unpacked copy of it, or with a good copy.",
         {"QVX3.SPR is packed with EXEPACK (18-byte header), which the import",
          "cannot unpack; import a folder with an unpacked copy of it, or with a",
          "good copy. The earlier import is kept: LAUNCH plays it."}},
        {"EPILOG.P3 is not the game's program as the import knows it: packed by a packer the import cannot unpack, "
         "or damaged; import a folder with a good, unpacked copy of it.",
         {"EPILOG.P3 is not the game's program as the import knows it: packed by a",
          "packer the import cannot unpack, or damaged; import a folder with a",
          "good, unpacked copy of it. The earlier import is kept: LAUNCH plays it."}},
        {"EPILOG.P3 is not the game's program as the import knows it: packed by a packer the import cannot unpack, "
         "or damaged; import a folder with a good, unpacked copy of it, then try again.",
         {"EPILOG.P3 is not the game's program as the import knows it: packed by a",
          "packer the import cannot unpack, or damaged; import a folder with a...", kKeptText}},
    };
    for (const Case& c : cases) {
        LauncherStatus s{};
        std::snprintf(s.message, sizeof s.message, "%s", c.message);
        s.ready = s.refused = s.kept = 1;
        char lines[kStatusLines][kStatusColumns * 4 + 1];
        const int n = launcher_status_lines(&s, lines);
        ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.message;
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.message;
    }
}

// A re-import that waits for a game in the middle of a save keeps the
// launcher's window alive and shows what it waits for; closed meanwhile, the
// import gives up at once and the earlier import stays.
TEST_F(LauncherTest, AnImportThatWaitsForAGameKeepsTheWindowAlive) {
    const std::string dos = dos_folder("dos game");
    open();
    host.answer = dos;
    click(1);
    ASSERT_EQ(session->status().ready, 1) << session->status().message;
    const std::string data = cfg.game_dir;
    qxtest::LockHolder saving(data, true);  // a game stopped in its save
    ASSERT_TRUE(saving.holds());
    host.closed_while_waiting = true;
    const int presents = host.presents;
    click(1);
    EXPECT_EQ(host.kept_alive, 1);
    EXPECT_EQ(host.waiting_shown, presents + 2) << "the notice, then what it waits for";
    EXPECT_STREQ(session->status().message,
                 "Another program holds the game folder (a running game?): close it, then import again.");
    EXPECT_EQ(session->status().kept, 1) << "the note says once that the earlier import is kept";
    EXPECT_EQ(session->status().ready, 1);
    EXPECT_EQ(std::string(cfg.game_dir), data);
}

TEST_F(LauncherTest, CommandLineFolderIsNotSaved) {
    std::strcpy(cfg.game_dir, "/the/ini/folder");
    const std::string given = ready_folder("given");
    open(given.c_str());
    EXPECT_EQ(session->status().ready, 1);
    EXPECT_EQ(std::string(cfg.game_dir), given);
    click(15);
    EXPECT_EQ(saved_game_dir(), "/the/ini/folder");
    EXPECT_NE(read_file(ini()).find("\nscale = 2\n"), std::string::npos);
    // A failed import keeps it the folder of this run only.
    host.answer = root + "/empty";
    fs::create_directories(host.answer);
    click(1);
    EXPECT_EQ(std::string(cfg.game_dir), given);
    EXPECT_EQ(saved_game_dir(), "/the/ini/folder");
    frame({{LauncherEvent::Confirm}});
    EXPECT_EQ(session->result(), 1);
    EXPECT_EQ(std::string(cfg.game_dir), given) << "the given folder is played";
    EXPECT_EQ(saved_game_dir(), "/the/ini/folder");

    // A folder imported in the launcher is the setting from then on.
    open(given.c_str());
    host.answer = dos_folder("dos");
    click(1);
    ASSERT_STREQ(session->status().message, "Game imported - ready for launch.");
    EXPECT_EQ(saved_game_dir(), root + "/data/Quavix/game");
    click(16);
    EXPECT_EQ(saved_game_dir(), root + "/data/Quavix/game");
}

TEST_F(LauncherTest, FailedSaveIsShownAndClearedByTheNextSave) {
    open();
    fs::create_directories(root + "/config/Quavix");
    const std::string blocker = ini() + "." + std::to_string(getpid()) + ".tmp";
    fs::create_directories(blocker + "/x");
    click(15);
    EXPECT_EQ(std::string(session->status().message), "Settings not saved: cannot write " + ini());
    fs::remove_all(blocker);
    click(16);
    EXPECT_STREQ(session->status().message, kNotReady);
    EXPECT_NE(read_file(ini()).find("\nscale = 3\n"), std::string::npos);

    // Of a game folder that is no longer ready, the line it opened with
    // comes back: what it lacks.
    const std::string game = ready_folder("game");
    fs::remove(game + "/QVX.PAL");
    std::strcpy(cfg.game_dir, game.c_str());
    open();
    const char* const lacks = "The game folder lacks QVX.PAL, the palette; import the game again.";
    ASSERT_STREQ(session->status().message, lacks);
    fs::create_directories(blocker + "/x");
    click(15);
    EXPECT_EQ(std::string(session->status().message), "Settings not saved: cannot write " + ini());
    fs::remove_all(blocker);
    click(16);
    EXPECT_STREQ(session->status().message, lacks);
    EXPECT_EQ(session->status().ready, 0);
}

TEST_F(LauncherTest, LaunchButtonBlinksWhileReady) {
    LauncherStatus s{};
    s.ready = 1;
    // Half a second lit, half a second dark (60 frames a second).
    for (int tick : {0, 29, 60, 89}) {
        s.tick = tick;
        EXPECT_TRUE(launcher_button_selected(kButtonLaunch, &cfg, &s)) << tick;
    }
    for (int tick : {30, 59, 90}) {
        s.tick = tick;
        EXPECT_FALSE(launcher_button_selected(kButtonLaunch, &cfg, &s)) << tick;
    }
    s.ready = 0;
    s.tick = 0;
    EXPECT_FALSE(launcher_button_selected(kButtonLaunch, &cfg, &s));
}

// A blink draws the launch button alone: inside it the buffer is what a
// whole frame of that tick shows, outside it nothing changes.
TEST_F(LauncherTest, BlinkRedrawsOnlyTheLaunchButton) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    const struct {
        int from, to;  // the ticks of the last frame and of the blink
        bool hovered;
    } cases[] = {{0, 30, false}, {45, 60, false}, {10, 31, true}, {31, 61, true}};
    for (const auto& c : cases) {
        open();
        session->set_clock(c.from);
        frame({c.hovered ? move(180, 425) : move(5, 5)});
        const std::vector<uint32_t> before = pixels;

        session->begin_frame();
        session->set_clock(c.to);
        const LauncherButton area = session->redraw_launch_button();
        const std::vector<uint32_t> blinked = pixels;
        EXPECT_EQ(area.id, kButtonLaunch);
        EXPECT_EQ(area.x, 175);
        EXPECT_EQ(area.y, 420);
        EXPECT_EQ(area.w, 445);
        EXPECT_EQ(area.h, 34);

        frame({});  // the whole frame of the same tick
        int changed = 0;
        for (int y = 0; y < kLauncherHeight; ++y) {
            for (int x = 0; x < kLauncherWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * kLauncherWidth + x;
                if (x >= 175 && x < 175 + 445 && y >= 420 && y < 420 + 34) {
                    ASSERT_EQ(blinked[i], pixels[i]) << c.from << " to " << c.to << " at " << x << "," << y;
                    changed += blinked[i] != before[i];
                } else {
                    ASSERT_EQ(blinked[i], before[i]) << c.from << " to " << c.to << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(changed, 1000) << c.from << " to " << c.to << ": the button blinked";
    }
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

    // In UTF-8 the end is counted in characters: 100 e-acutes show as "..."
    // and 69 of them, each in the Latin-1 glyph.
    std::string accents = "/";
    for (int i = 0; i < 99; ++i) accents += "\xC3\xA9";
    std::strcpy(cfg.game_dir, accents.c_str());
    open();
    frame({});
    const uint8_t* glyph = g_retro_font_latin1 + (0xE9 - 0xA0) * 16;
    for (int cell : {3, 71}) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 8; ++c) {
                const bool lit = pixels[(86 + r) * kLauncherWidth + 30 + cell * 8 + c] == 0xFFFFFFFFu;
                ASSERT_EQ(lit, (glyph[r] & (0x80 >> c)) != 0) << cell << ":" << r << "," << c;
            }
        }
    }
    for (int r = 0; r < 16; ++r) {
        ASSERT_NE(pixels[(86 + r) * kLauncherWidth + 30 + 72 * 8 + 2], 0xFFFFFFFFu) << "nothing past 72 characters";
    }
}

// The search's folder and the SoundFont given, put back after a test.
struct SavedSoundFontSearch {
    const char* system_dir = qx_system_soundfont_dir;
    const char* given = qx_soundfont_given;
    ~SavedSoundFontSearch() {
        qx_system_soundfont_dir = system_dir;
        qx_soundfont_given = given;
    }
};

// The line under the music devices names the SoundFont that MIDI music will
// use, by the search the game makes (the one given on the command line,
// the working folder's, the system's), or says that none was found. A file
// that the game would not load is passed over as the game passes it over:
// one cut short, one whose header is right but whose chunks are damaged.
TEST_F(LauncherTest, MidiLineNamesTheSoundFontFound) {
    const std::string sf2 = qxtest::minimal_soundfont();
    // A SoundFont's header over zeros; and one whose pdta list lacks its
    // modulators, its size and every header else right.
    const std::string header_only = qxtest::soundfont_file(4000, 4000);
    std::vector<std::string> pdta = qxtest::minimal_soundfont_pdta();
    pdta.erase(pdta.begin() + 2);
    const std::string damaged = qxtest::riff_list(
        "sfbk", {qxtest::minimal_soundfont_info(), qxtest::minimal_soundfont_sdta(), qxtest::riff_list("pdta", pdta)},
        "RIFF");
    const std::string system = root + "/sf2";
    fs::create_directory(system);
    write_file(system + "/notes.sf2", "not a SoundFont\n");
    write_file(root + "/cut.sf2", qxtest::soundfont_file(4000, 100));
    write_file(root + "/header-only.sf2", header_only);
    write_file(root + "/damaged.sf2", damaged);
    // Longer than the line holds: shown by its end.
    fs::create_directory(root + "/a-folder-of-soundfonts-with-a-long-name");
    write_file(root + "/a-folder-of-soundfonts-with-a-long-name/given.sf2", sf2);
    const SavedSoundFontSearch saved;
    qx_system_soundfont_dir = system.c_str();
    const std::string cut = root + "/cut.sf2", given = root + "/a-folder-of-soundfonts-with-a-long-name/given.sf2";
    const std::string header_given = root + "/header-only.sf2", damaged_given = root + "/damaged.sf2";
    // The last characters of a long path, "..." for the rest: 60 in all.
    auto through = [](const std::string& path) {
        return "MIDI plays through " + (path.size() <= 41 ? path : "..." + path.substr(path.size() - 38));
    };
    const std::string none = "No SoundFont found: MIDI music is silent";
    const struct {
        const char* name;
        const char* given;
        const std::string* system_default;  // system/default-GM.sf2, null: none
        const std::string* system_other;    // system/other.sf2, null: none
        bool here;                          // soundfonts/GeneralUser-GS.sf2 in the working folder is one
        std::string line;
        uint32_t colour;
        int row = 210;  // 221 under a refusal of the one given on two lines
    } kCases[] = {
        {"none", nullptr, nullptr, nullptr, false, none, 0xFFFF7A4A},
        {"a cut one given", cut.c_str(), nullptr, nullptr, false, none, 0xFFFF7A4A},
        {"a header alone given", header_given.c_str(), nullptr, nullptr, false, none, 0xFFFF7A4A, 221},
        {"the system's", cut.c_str(), &sf2, nullptr, false, through(system + "/default-GM.sf2"), 0xFF5E8A5A},
        {"a damaged one given", damaged_given.c_str(), &sf2, nullptr, false, through(system + "/default-GM.sf2"),
         0xFF5E8A5A, 221},
        {"the system's next", nullptr, &damaged, &sf2, false, through(system + "/other.sf2"), 0xFF5E8A5A},
        {"the system's damaged", nullptr, &header_only, &damaged, false, none, 0xFFFF7A4A},
        {"the working folder's", nullptr, &sf2, nullptr, true, "MIDI plays through soundfonts/GeneralUser-GS.sf2",
         0xFF5E8A5A},
        {"the one given", given.c_str(), &sf2, nullptr, true,
         "MIDI plays through ...-soundfonts-with-a-long-name/given.sf2", 0xFF5E8A5A},
    };
    for (const auto& c : kCases) {
        qx_soundfont_given = c.given;
        fs::remove(system + "/default-GM.sf2");
        fs::remove(system + "/other.sf2");
        if (c.system_default) write_file(system + "/default-GM.sf2", *c.system_default);
        if (c.system_other) write_file(system + "/other.sf2", *c.system_other);
        fs::remove_all("soundfonts");
        if (c.here) {
            fs::create_directory("soundfonts");
            write_file("soundfonts/GeneralUser-GS.sf2", sf2);
        }
        testing::internal::CaptureStderr();
        open();
        frame({});
        testing::internal::GetCapturedStderr();
        std::vector<uint32_t> want(pixels.size(), 0xEE07200C);
        retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, 130, c.row, c.line.c_str(), c.colour, 0);
        for (int y = c.row; y < c.row + 16; ++y) {
            for (int x = 130; x < 130 + 60 * 8; ++x) {
                ASSERT_EQ(pixels[y * kLauncherWidth + x], want[y * kLauncherWidth + x])
                    << c.name << ": " << x << "," << y;
            }
        }
    }
}

// A SoundFont given that FluidSynth refuses, its chunks whole: the line
// names the system's, which the run then loads, and the lines above the
// devices name the one given and why, in as few lines as hold it (one, or
// two with the rows under them moved down), by its whole path where that
// fits and else by its file name.
TEST_F(LauncherTest, MidiLineNamesWhatTheRunLoads) {
    const std::string system = root + "/sf2";
    fs::create_directory(system);
    write_file(system + "/default-GM.sf2", qxtest::minimal_soundfont());
    const SavedSoundFontSearch saved;
    qx_system_soundfont_dir = system.c_str();
    const std::string given = root + "/given.sf2";
    qx_soundfont_given = given.c_str();
    auto row = [&](int x, int y, const std::string& line, uint32_t colour) {
        std::vector<uint32_t> want(pixels.size(), 0xEE07200C);
        retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, x, y, line.c_str(), colour, 0);
        for (int py = y; py < y + 16; ++py) {
            for (int px = x; px < x + 60 * 8; ++px) {
                if (pixels[py * kLauncherWidth + px] != want[py * kLauncherWidth + px]) return false;
            }
        }
        return true;
    };
    const std::string through =
        "MIDI plays through " + ("..." + (system + "/default-GM.sf2").substr((system + "/default-GM.sf2").size() - 38));
    const struct {
        const char* name;
        std::vector<std::string> refused;  // the lines above the devices
    } kShown[] = {
        {"an INAM of odd size",
         {root + "/given.sf2 refused: INFO sub chunk", "INAM has invalid chunk size of 5 bytes"}},
        {"version 1",
         {"given.sf2 refused: Sound font version is 1.0 which is not", "supported, convert to version 2.0x"}},
        {"preset indices going back", {"given.sf2 refused: Preset header indices not monotonic"}},
        {"instrument indices going back", {"given.sf2 refused: Instrument header indices not monotonic"}},
        {"a preset modulator too many", {"given.sf2 refused: Preset modulator chunk size mismatch"}},
        {"no sample headers", {"given.sf2 refused: Sample header has invalid size"}},
    };
    const auto refused = qxtest::fluidsynth_refused_soundfonts();
    for (const auto& c : refused) {
        write_file(given, c.file);
        testing::internal::CaptureStderr();
        open();
        frame({});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: --soundfont " + given + " refused: " + c.refusal + "\n");
        // Under a refusal of two lines the MIDI line is 11 pixels lower.
        const bool two_lines = ("given.sf2 refused: " + c.refusal).size() > 60;
        EXPECT_TRUE(row(130, two_lines ? 221 : 210, through, 0xFF5E8A5A)) << c.name;
        // The run passes over the same file and loads the system's.
        EXPECT_EQ(audio_midi_load(0), system + "/default-GM.sf2") << c.name;
        audio_shutdown();
        for (const auto& shown : kShown) {
            if (std::string(shown.name) != c.name) continue;
            for (size_t i = 0; i < shown.refused.size(); ++i) {
                EXPECT_TRUE(row(130, 164 + 16 * static_cast<int>(i), shown.refused[i], 0xFFFF7A4A)) << c.name;
            }
        }
    }
    // A short path is shown whole; nothing is said when the one given plays.
    fs::create_directory("s");
    write_file("s/x.sf2", "RIFF");
    qx_soundfont_given = "s/x.sf2";
    testing::internal::CaptureStderr();
    open();
    frame({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: --soundfont s/x.sf2 refused: it is not a SoundFont\n");
    EXPECT_TRUE(row(130, 164, "s/x.sf2 refused: it is not a SoundFont", 0xFFFF7A4A));
    write_file("s/x.sf2", qxtest::minimal_soundfont());
    testing::internal::CaptureStderr();
    open();
    frame({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(row(130, 210, "MIDI plays through s/x.sf2", 0xFF5E8A5A));
    EXPECT_TRUE(row(130, 164, "", 0));
}

// The reason a SoundFont given is refused is never lost: it is printed
// whole on the terminal, once however many frames are drawn, and the lines
// above the devices hold all of it where two lines can (the rows under
// them, the buttons among them, moved down clear of the second line);
// only what two lines cannot hold ends in "...".
TEST_F(LauncherTest, ARefusedSoundFontsReasonIsShownWhole) {
    const SavedSoundFontSearch saved;
    const std::string no_system = root + "/no-system-soundfonts";
    qx_system_soundfont_dir = no_system.c_str();
    const std::string reason = "Sound font version is 1.0 which is not supported, convert to version 2.0x";
    std::string version_1;
    for (const auto& c : qxtest::fluidsynth_refused_soundfonts()) {
        if (c.refusal == reason) version_1 = c.file;
    }
    ASSERT_FALSE(version_1.empty());
    const struct {
        std::string given;
        std::vector<std::string> lines;
    } kCases[] = {
        {"a folder of SoundFonts with quite a long name/and deeper still/GeneralUser GS v1.471.sf2",
         {"GeneralUser GS v1.471.sf2 refused: Sound font version is 1.0",
          "which is not supported, convert to version 2.0x"}},
        {"sf/GM.sf2",
         {"sf/GM.sf2 refused: Sound font version is 1.0 which is not", "supported, convert to version 2.0x"}},
        {"sf/The Complete General MIDI Collection - Extended Edition.sf2",
         {"The Complete General MIDI Collection - Extended Edition.sf2",
          "refused: Sound font version is 1.0 which is not supported..."}},
    };
    auto row = [&](int y, const std::string& line) {
        std::vector<uint32_t> want(pixels.size(), 0xEE07200C);
        retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, 130, y, line.c_str(), 0xFFFF7A4A, 0);
        for (int py = y; py < y + 16; ++py) {
            for (int px = 130; px < 130 + 60 * 8; ++px) {
                if (pixels[py * kLauncherWidth + px] != want[py * kLauncherWidth + px]) return false;
            }
        }
        return true;
    };
    for (const auto& c : kCases) {
        fs::create_directories(fs::path(c.given).parent_path());
        write_file(c.given, version_1);
        qx_soundfont_given = c.given.c_str();
        testing::internal::CaptureStderr();
        open();
        for (int i = 0; i < 5; ++i) frame({});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: --soundfont " + c.given + " refused: " + reason + "\n");
        ASSERT_EQ(session->status().soundfont_refused_lines, 2) << c.given;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(session->status().soundfont_refused[i], c.lines[i]) << c.given;
            EXPECT_TRUE(row(164 + 16 * i, c.lines[i])) << c.given << ": line " << i;
        }
        // The devices, the MIDI line and the volumes below the second line,
        // and the buttons where they are drawn.
        EXPECT_EQ(button(*session, kButtonAdlib).y, 198);
        EXPECT_EQ(button(*session, kButtonSc55).y, 198);
        EXPECT_EQ(button(*session, kButtonMasterDown).y, 239);
        EXPECT_EQ(button(*session, kButtonMusicUp).y, 239);
        EXPECT_EQ(launcher_hit_test(session->buttons(), kLauncherButtons, 131, 199), kButtonAdlib);
        EXPECT_EQ(launcher_hit_test(session->buttons(), kLauncherButtons, 131, 185), 0);
        std::vector<uint32_t> midi(pixels.size(), 0xEE07200C);
        retro_draw_utf8(midi.data(), kLauncherWidth, kLauncherHeight, 130, 221, session->status().midi, 0xFFFF7A4A, 0);
        EXPECT_STREQ(session->status().midi, "No SoundFont found: MIDI music is silent");
        for (int y = 221; y < 237; ++y) {
            for (int x = 130; x < 130 + 60 * 8; ++x) {
                ASSERT_EQ(pixels[y * kLauncherWidth + x], midi[y * kLauncherWidth + x])
                    << c.given << ": " << x << "," << y;
            }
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
        for (int y = 68; y < 84; ++y) {
            for (int x = x0; x < x0 + 24; ++x) seen.push_back(pixels[y * kLauncherWidth + x]);
        }
        return seen;
    };
    const auto a = colours_in(254), i = colours_in(288);
    EXPECT_NE(std::find(a.begin(), a.end(), 0xFF7CFF5Au), a.end());
    EXPECT_EQ(std::find(i.begin(), i.end(), 0xFF7CFF5Au), i.end());
    EXPECT_NE(std::find(i.begin(), i.end(), 0xFF5E8A5Au), i.end());
}

}  // namespace

namespace {

// The longest messages of the import and of the settings, as the status
// line wraps them: whole words on at most three lines of 72 characters.
TEST(LauncherStatusWrap, LongMessagesKeepEveryWord) {
    const struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"SEL.P2 is not the game's stage select program: a program of another kind, or one packed by a packer the "
         "import does not know; import a folder with a good, unpacked copy of it.",
         {"SEL.P2 is not the game's stage select program: a program of another",
          "kind, or one packed by a packer the import does not know; import a",
          "folder with a good, unpacked copy of it."}},
        {"QVX3.SPR is packed with EXEPACK (18-byte header), which the import cannot unpack; import a folder with an "
         "unpacked copy of it.",
         {"QVX3.SPR is packed with EXEPACK (18-byte header), which the import",
          "cannot unpack; import a folder with an unpacked copy of it."}},
        {kReady, {kReady}},
        // A word longer than a line is cut; the text that does not fit ends in "...".
        {"Settings not saved: cannot write /home/a-very-long-user-name-that-goes-on/and-on/and-on/and-on/and-on/"
         "and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/quavix.ini",
         {"Settings not saved: cannot write",
          "/home/a-very-long-user-name-that-goes-on/and-on/and-on/and-on/and-on/and",
          "-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/and-on/an..."}},
        {"", {}},
    };
    for (const Case& c : cases) {
        char lines[kStatusLines][kStatusColumns * 4 + 1];
        const int n = launcher_status_wrap(c.text, lines);
        ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.text;
    }
}

// An import refused with the longest message shows all of it inside the
// game files panel, and says it on the terminal too.
TEST_F(LauncherTest, ARefusalIsShownWholeInsideItsPanel) {
    const std::string src = dos_folder("dos");
    const qxpack::Bytes foreign = qxpack::write_mz(qxpack::sample_program(9, 120000));
    write_file(src + "/SEL.P2", std::string(foreign.begin(), foreign.end()));
    open();
    LauncherEvent drop{LauncherEvent::Drop};
    drop.path = src.c_str();
    testing::internal::CaptureStderr();
    frame({drop});
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string refusal =
        "SEL.P2 is not the game's stage select program: a program of another kind, or one packed by a packer the "
        "import does not know; import a folder with a good, unpacked copy of it.";
    ASSERT_STREQ(session->status().message, refusal.c_str());
    EXPECT_NE(said.find(refusal), std::string::npos) << said;
    // The status colour only inside the panel (20..619, 64..151); the third
    // line holds the end of the text.
    constexpr uint32_t kGold = 0xFFFFD21Eu;
    int third = 0;
    for (int y = 60; y < 160; ++y) {
        for (int x = 0; x < kLauncherWidth; ++x) {
            if (pixels[y * kLauncherWidth + x] != kGold) continue;
            ASSERT_TRUE(x >= 30 && x < 30 + 72 * 8 && y >= 103 && y < 151) << x << "," << y;
            if (y >= 135) ++third;
        }
    }
    EXPECT_GT(third, 0) << "the third line is drawn";
    // Its first characters are those of "folder": the same cells as a
    // drawing of the word alone.
    std::vector<uint32_t> want(pixels.size(), 0);
    retro_draw_utf8(want.data(), kLauncherWidth, kLauncherHeight, 30, 135, "folder", kGold, 0);
    for (int y = 135; y < 151; ++y) {
        for (int x = 30; x < 30 + 6 * 8; ++x) {
            ASSERT_EQ(pixels[y * kLauncherWidth + x] == kGold, want[y * kLauncherWidth + x] == kGold) << x << "," << y;
        }
    }
}

}  // namespace
