// The launcher screen without a window: its buttons and what they do, the
// status line, the star field, the frame drawing and the frame-by-frame
// logic. The SDL window (launcher_window.cpp) and the snapshot drive it; so
// do the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/config.h"

inline constexpr int kLauncherWidth = 640;
inline constexpr int kLauncherHeight = 480;
inline constexpr int kLauncherButtons = 26;
inline constexpr int kLauncherStars = 70;
// The launch button blinks: this many frames (of 60 a second) lit, as many
// dark. Half a second, as a text cursor blinks; each change is one redraw of
// an otherwise still window.
inline constexpr int kLaunchBlinkFrames = 30;

// The buttons' ids: 6, 7, 12 and 13 have no button.
enum LauncherButtonId : int {
    kButtonFolder = 1,  // choose the game folder
    kButtonAdlib = 2,   // the music devices, in their setting's order
    kButtonSpeaker = 3,
    kButtonMt32 = 4,
    kButtonSc55 = 5,
    kButtonMasterDown = 8,
    kButtonMasterUp = 9,
    kButtonMusicDown = 10,
    kButtonMusicUp = 11,
    kButtonScale1 = 14,  // the window scales 1x to 4x
    kButtonScale2 = 15,
    kButtonScale3 = 16,
    kButtonScale4 = 17,
    kButtonFullscreen = 18,
    kButtonAspectCrt = 19,
    kButtonAspectWide = 20,
    kButtonRapidFire = 21,
    kButtonOriginalFire = 22,
    kButtonNormalShields = 23,
    kButtonInfiniteShields = 24,
    kButtonPlayIntro = 25,
    kButtonSkipIntro = 26,
    kButtonFadeOut = 27,
    kButtonHardCut = 28,
    kButtonQuit = 29,
    kButtonLaunch = 30,
};

// Why --soundfont F is not used, as the sound section shows it: broken at
// spaces into at most kSoundFontLines lines of kSoundFontColumns characters,
// as the status line is; a second line moves the rows under it down.
inline constexpr int kSoundFontLines = 2;
inline constexpr int kSoundFontColumns = 60;

struct LauncherStatus {
    int32_t ready;       // qx_data_ready held for game_dir
    char message[256];   // the status line
    int32_t tick;        // frames since the window opened
    char midi[256];      // the line under the music devices: the SoundFont MIDI music will use
    int32_t midi_found;  // a SoundFont was found
    // The lines above the music devices: why --soundfont F is not used (none when it is).
    char soundfont_refused[kSoundFontLines][kSoundFontColumns * 4 + 1];
    int32_t soundfont_refused_lines;
    int32_t refused;  // the status line tells of a refusal or a failure: drawn in the warning colour
    int32_t kept;     // an import was refused while a ready game stayed: the line says LAUNCH plays it
};

struct LauncherButton {
    int32_t x, y, w, h;
    const char* label;
    int32_t id;  // 1..30; 6, 7, 12 and 13 have no button
};

struct LauncherStar {
    int32_t x, y, speed;
};

// The 26 buttons; the labels of 1 and 30 follow ready, the rows of the
// sound section the lines of the SoundFont refusal.
void launcher_buttons(LauncherButton out[kLauncherButtons], int ready, int soundfont_lines = 0);
// The id of the button under (mx, my), 0 for none.
int launcher_hit_test(const LauncherButton* buttons, int count, int mx, int my);
// Volume steps of 10, always ending in 0..100.
int32_t launcher_volume_down(int32_t v);
int32_t launcher_volume_up(int32_t v);
// Whether a button shows as selected.
bool launcher_button_selected(int id, const LauncherConfig* cfg, const LauncherStatus* status);
// Changes the setting of a settings button (2, 3, 8..11, 14..28); false for any other id.
bool launcher_apply_setting(int id, LauncherConfig* cfg);
// Three rand() calls per star.
void launcher_stars_init(LauncherStar stars[kLauncherStars]);
// ready from qx_data_ready of game_dir and the matching status line (for a
// game folder that was imported and is no longer ready, what it lacks or
// what is wrong in it, qx_data_check's line); the
// MIDI line from the SoundFont search, and the lines of why --soundfont F is
// passed over, which is also printed whole on stderr, once for each call.
void launcher_status_init(LauncherStatus* status, const LauncherConfig* cfg);
// The status line for the ready state when nothing else is to be said.
const char* launcher_ready_text(int ready);
// The status line as the panel shows it: broken at spaces into at most
// kStatusLines lines of at most kStatusColumns characters (a longer word is
// cut); when the text goes on past the last line, that line ends in "...".
inline constexpr int kStatusLines = 3;
inline constexpr int kStatusColumns = 72;
int launcher_status_wrap(const char* text, char lines[kStatusLines][kStatusColumns * 4 + 1]);
// What the status line says after a refused import while the earlier one stays ready.
inline constexpr char kKeptText[] = "The earlier import is kept: LAUNCH plays it.";
// The lines of the status as the panel shows them: the message wrapped;
// after a refused import that kept the earlier one, kKeptText on a line
// after it (run on after the message where only so both fit; else the
// message is cut to leave it the last line).
int launcher_status_lines(const LauncherStatus* status, char lines[kStatusLines][kStatusColumns * 4 + 1]);

// Paints one frame into a 640x480 buffer and moves the stars.
void draw(uint32_t* pixels, const LauncherConfig* cfg, const LauncherStatus* status, const LauncherButton* buttons,
          int hovered, LauncherStar* stars);

// What the launcher needs of its window.
class LauncherHost {
public:
    virtual ~LauncherHost() = default;
    // Shows the buffer at once.
    virtual void present(const uint32_t* pixels) = 0;
    // Lets the user choose a folder: 0 with its path in out, -1 when none was chosen.
    virtual int browse_folder(const char* message, char* out, size_t out_size) = 0;
    // Where the pointer is now, in launcher pixels; false when it is not over the window.
    virtual bool pointer(int* x, int* y) {
        (void)x;
        (void)y;
        return false;
    }
    // While the launcher waits for another program (a game in the middle of
    // a save): takes the window's input and shows the last buffer again when
    // the window asks for it. false once the window was closed (the close
    // stays queued for the launcher's own loop).
    virtual bool keep_alive() { return true; }
};

// One input of a frame. Pointer events carry their own position.
struct LauncherEvent {
    enum Kind { Quit, MouseMove, LeftDown, LeftUp, Confirm, Escape, Drop } kind;
    int x = 0, y = 0;            // MouseMove, LeftDown, LeftUp
    int clicks = 1;              // LeftDown: 2 for the second press of a double click
    bool repeat = false;         // Confirm, Escape: a key held down repeating
    const char* path = nullptr;  // Drop
};

// Imports a folder with a notice on screen, then updates the status and
// saves the settings. Afterwards the launcher is ready exactly when
// game_dir (changed only by a successful import) is ready to play.
int import_folder(const char* path, LauncherConfig* cfg, LauncherStatus* status, uint32_t* pixels, LauncherHost* host);

// The launcher from opening to its result, one frame at a time:
//   begin_frame(); handle(event)...; end_frame();  while running().
// A button acts when the left button is released over the button that got
// the press; key repeats act on nothing. After the folder chooser closes, the
// second press of a double click that began in the chooser is ignored.
class LauncherSession {
public:
    // Seeds nothing: the stars take the next rand() values. A session_game
    // (the folder given on the command line) is shown and played in place of
    // cfg's game_dir without being saved into the ini file, until a folder
    // is imported in the launcher.
    LauncherSession(LauncherConfig* cfg, uint32_t* pixels, LauncherHost* host, const char* session_game = nullptr);
    void begin_frame();
    void handle(const LauncherEvent& e);
    void end_frame();
    // From here on the frames are those of the window's clock (60 a second
    // since it opened): the next end_frame draws frame `tick`. A window
    // that draws only when something changes sets it before each frame;
    // otherwise every end_frame counts one frame.
    void set_clock(int32_t tick) {
        clocked_ = true;
        status_.tick = tick;
    }
    // The launch button's blink on an otherwise still screen: only that
    // button is drawn again, as end_frame would draw it for the current
    // tick; the rest of the buffer (the stars and the ship's bar among it)
    // stays as the last frame left it. Returns the button: the part of the
    // buffer that changed.
    const LauncherButton& redraw_launch_button();
    bool running() const { return running_; }
    int result() const { return result_; }
    int hovered() const { return hovered_; }
    const LauncherStatus& status() const { return status_; }
    const LauncherButton* buttons() const { return buttons_; }

private:
    int save();
    void browse();
    void import(const char* path);
    void point_at(int x, int y);

    LauncherConfig* cfg_;
    uint32_t* pixels_;
    LauncherHost* host_;
    LauncherStatus status_{};
    LauncherButton buttons_[kLauncherButtons]{};
    LauncherStar stars_[kLauncherStars]{};
    int mouse_x_ = -1, mouse_y_ = -1;
    int hovered_ = 0;
    int pressed_ = 0;    // the button that got the left press, until its release
    bool armed_ = true;  // false after the chooser until a fresh single press
    int action_ = 0;
    bool running_ = true;
    int result_ = 0;
    bool clocked_ = false;
    bool session_game_ = false;  // cfg->game_dir is the command line's folder
    char saved_game_[512] = {};  // the ini's game_dir meanwhile
};
