#include "launcher/launcher_ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/host_files.h"
#include "host/soundfont.h"
#include "launcher/game_import.h"
#include "launcher/retro.h"

namespace {

constexpr int W = kLauncherWidth, H = kLauncherHeight;

const char kReadyText[] = "Game files OK - ready for launch.";
const char kNotReadyText[] = "Select or drop your Quavix DOS folder (QVX.EXE, QVX*.SPR, ...).";
const char kNoFolderText[] = "No folder chosen - you can also drop it on this window.";
const char kSaveFailedText[] = "Settings not saved: cannot write ";

// Colours of the screen.
constexpr uint32_t kBackground = 0xFF030D06;
constexpr uint32_t kOuterBorder = 0xFF3FBF3F;
constexpr uint32_t kGold = 0xFFFFD21E;
constexpr uint32_t kLabel = 0xFFB8F0A0;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDim = 0xFF5E8A5A;
constexpr uint32_t kGood = 0xFF7CFF5A;
constexpr uint32_t kWarn = 0xFFFF7A4A;
constexpr uint32_t kSectionBorder = 0xFF2E8B3A;
constexpr uint32_t kSectionFill = 0xEE07200C;
constexpr uint32_t kSectionTitle = 0xFFFFE04A;
// The status line of a launcher that is not ready, and of every refusal.
constexpr uint32_t kStatusWarn = kGold;

// The ship picture, 13 rows of 21 colour letters.
const char* const SHIP[13] = {
    ".....................", "..........K..........", "..........K..........", "...RRRRRRRRRRRRRRRR..",
    "..RPPPPPPPPPPPPPPPPR.", "..RPWPPPPPPPPBBBBBPR.", "..RPPPPPPPPPPBbbWBPR.", "WWRPPPPPPPPPPBbbbBPR.",
    ".WRPPPPPPPPPPPBBBPPR.", "WWRppppppppppppppppR.", "...RRRRRRRRRRRRRRRR..", ".....K.........K.....",
    "...WWWWWWWWWWWWWWWW..",
};

uint32_t ship_colour(char c) {
    switch (c) {
        case 'B':
            return 0xFF1E3CC8;
        case 'b':
            return 0xFF4F8CFF;
        case 'K':
            return 0xFF9A9AA8;
        case 'P':
            return 0xFFFF7AA8;
        case 'p':
            return 0xFFD84A7E;
        case 'R':
            return 0xFF8A1030;
        case 'W':
            return 0xFFFFFFFF;
        default:
            return 0;
    }
}

struct ButtonRow {
    int id, x, y, w, h;
    const char* label;
};
const ButtonRow kButtons[kLauncherButtons] = {
    {kButtonFolder, 420, 66, 190, 20, nullptr},
    {kButtonAdlib, 130, 184, 100, 20, "ADLIB FM"},
    {kButtonSpeaker, 236, 184, 110, 20, "PC SPEAKER"},
    {kButtonMt32, 352, 184, 125, 20, "MT-32 (MIDI)"},
    {kButtonSc55, 483, 184, 125, 20, "SC-55 (MIDI)"},
    {kButtonMasterDown, 96, 234, 22, 18, "-"},
    {kButtonMasterUp, 156, 234, 22, 18, "+"},
    {kButtonMusicDown, 296, 234, 22, 18, "-"},
    {kButtonMusicUp, 356, 234, 22, 18, "+"},
    {kButtonScale1, 130, 290, 40, 20, "1x"},
    {kButtonScale2, 175, 290, 40, 20, "2x"},
    {kButtonScale3, 220, 290, 40, 20, "3x"},
    {kButtonScale4, 265, 290, 40, 20, "4x"},
    {kButtonFullscreen, 310, 290, 60, 20, "FULL"},
    {kButtonAspectCrt, 450, 290, 80, 20, "4:3 CRT"},
    {kButtonAspectWide, 536, 290, 72, 20, "16:10"},
    {kButtonRapidFire, 130, 314, 190, 20, "RAPID AUTOFIRE"},
    {kButtonOriginalFire, 326, 314, 130, 20, "ORIGINAL FIRE"},
    {kButtonNormalShields, 130, 338, 140, 20, "NORMAL"},
    {kButtonInfiniteShields, 276, 338, 200, 20, "INFINITE (CHEAT)"},
    {kButtonPlayIntro, 130, 362, 140, 20, "PLAY INTRO"},
    {kButtonSkipIntro, 276, 362, 140, 20, "SKIP INTRO"},
    {kButtonFadeOut, 130, 386, 140, 20, "FADE OUT"},
    {kButtonHardCut, 276, 386, 200, 20, "HARD CUT (ORIGINAL)"},
    {kButtonQuit, 20, 420, 140, 34, "QUIT (ESC)"},
    {kButtonLaunch, 175, 420, 445, 34, nullptr},
};

// The rows of the sound section under its title row (tops of the device
// buttons, the MIDI line and the volume row): a second line of the SoundFont
// refusal under the title row takes the section's spare pixels between them.
struct SoundRows {
    int devices, midi, volumes;
};
SoundRows sound_rows(int soundfont_lines) {
    return soundfont_lines > 1 ? SoundRows{198, 221, 239} : SoundRows{184, 210, 234};
}

void text(uint32_t* px, int x, int y, const char* s, uint32_t colour) { retro_draw_text(px, W, H, x, y, s, colour, 0); }

void section(uint32_t* px, int y, int h, const char* title) {
    retro_draw_panel(px, W, H, 20, y, 600, h, kSectionBorder, kSectionFill);
    text(px, 30, y + 4, title, kSectionTitle);
}

void stars_step(uint32_t* px, LauncherStar* stars) {
    static const uint32_t col[4] = {0, 0xFF1E5A2A, 0xFF6FBF5A, 0xFFE8FFB0};
    for (int i = 0; i < kLauncherStars; ++i) {
        LauncherStar& s = stars[i];
        s.y += s.speed;
        if (s.y > H - 1) {
            s.y = 0;
            s.x = std::rand() % W;
        }
        if (s.x >= 0 && s.x < W && s.y >= 0 && s.y < H) px[s.y * W + s.x] = col[std::clamp(s.speed, 1, 3)];
    }
}

void draw_ship(uint32_t* px, int tick) {
    for (int i = 0; i < 13; ++i) {
        for (int j = 0; j < 21; ++j) {
            const uint32_t c = ship_colour(SHIP[i][j]);
            if (c) retro_fill_rect(px, W, H, 548 + 3 * j, 6 + 3 * i, 3, 3, c);
        }
    }
    const bool long_bar = (tick / 3) % 2 == 0;
    for (int j = long_bar ? 1 : 6; j <= (long_bar ? 19 : 14); ++j)
        retro_fill_rect(px, W, H, 548 + 3 * j, 6, 3, 3, kWhite);
}

// One button as the frame shows it; the MIDI buttons never take the hover colours.
void draw_button(uint32_t* px, const LauncherButton& b, const LauncherConfig* cfg, const LauncherStatus* status,
                 int hovered) {
    const bool inert = b.id == kButtonMt32 || b.id == kButtonSc55;
    retro_draw_button(px, W, H, b.x, b.y, b.w, b.h, b.label, b.id == hovered && !inert,
                      launcher_button_selected(b.id, cfg, status));
}

// A new status line; the note of a kept import belongs to the line it followed.
void set_status(LauncherStatus* status, const char* text, bool refused) {
    std::snprintf(status->message, sizeof status->message, "%s", text);
    status->refused = refused;
    status->kept = 0;
}

// The status line of the game folder as it is: ready, never imported, or
// no longer ready (why, and to import the game again).
void ready_status(LauncherStatus* status, const LauncherConfig* cfg) {
    char why[sizeof status->message];
    status->ready = qx_data_check(cfg->game_dir, why, sizeof why);
    set_status(status, why[0] ? why : launcher_ready_text(status->ready), false);
}

// Saves and says so in the status line when the file could not be written;
// a later successful save takes that message back.
int save_settings(const LauncherConfig* cfg, LauncherStatus* status) {
    const bool failed_before = std::strncmp(status->message, kSaveFailedText, sizeof kSaveFailedText - 1) == 0;
    if (launcher_config_save(cfg) == 0) {
        if (failed_before) ready_status(status, cfg);
        return 0;
    }
    char path[512];
    get_config_path(path);
    // A long path is cut at the end.
    const std::string text = std::string(kSaveFailedText) + (path[0] ? path : "a settings file (HOME is not set)");
    set_status(status, text.c_str(), true);
    return -1;
}

}  // namespace

void launcher_buttons(LauncherButton out[kLauncherButtons], int ready, int soundfont_lines) {
    const SoundRows rows = sound_rows(soundfont_lines), usual = sound_rows(0);
    for (int i = 0; i < kLauncherButtons; ++i) {
        const ButtonRow& r = kButtons[i];
        const char* label = r.label;
        if (r.id == kButtonFolder) label = ready ? "CHANGE GAME FOLDER" : "SELECT GAME FOLDER...";
        if (r.id == kButtonLaunch) label = ready ? ">>> LAUNCH MISSION (ENTER) <<<" : "[ GAME FILES REQUIRED ]";
        int y = r.y;
        if (r.id >= kButtonAdlib && r.id <= kButtonSc55) y += rows.devices - usual.devices;
        if (r.id >= kButtonMasterDown && r.id <= kButtonMusicUp) y += rows.volumes - usual.volumes;
        out[i] = {r.x, y, r.w, r.h, label, r.id};
    }
}

int launcher_hit_test(const LauncherButton* buttons, int count, int mx, int my) {
    int hit = 0;
    for (int i = 0; i < count; ++i) {
        const LauncherButton& b = buttons[i];
        if (mx >= b.x && mx < b.x + b.w && my >= b.y && my < b.y + b.h) hit = b.id;
    }
    return hit;
}

int32_t launcher_volume_down(int32_t v) { return std::max(std::min(v, 110), 10) - 10; }
int32_t launcher_volume_up(int32_t v) { return std::max(std::min(v, 90), -10) + 10; }

bool launcher_button_selected(int id, const LauncherConfig* c, const LauncherStatus* s) {
    switch (id) {
        case kButtonAdlib:
        case kButtonSpeaker:
        case kButtonMt32:
        case kButtonSc55:
            return c->music_device == id - kButtonAdlib;
        case kButtonScale1:
        case kButtonScale2:
        case kButtonScale3:
        case kButtonScale4:
            return c->fullscreen == 0 && c->scale == id - kButtonScale1 + 1;
        case kButtonFullscreen:
            return c->fullscreen != 0;
        case kButtonAspectCrt:
            return c->aspect_4_3 != 0;
        case kButtonAspectWide:
            return c->aspect_4_3 == 0;
        case kButtonRapidFire:
            return c->autofire != 0;
        case kButtonOriginalFire:
            return c->autofire == 0;
        case kButtonNormalShields:
            return c->infinite_shields == 0;
        case kButtonInfiniteShields:
            return c->infinite_shields != 0;
        case kButtonPlayIntro:
            return c->skip_intro == 0;
        case kButtonSkipIntro:
            return c->skip_intro != 0;
        case kButtonFadeOut:
            return c->stage_fade != 0;
        case kButtonHardCut:
            return c->stage_fade == 0;
        case kButtonLaunch:
            return s->ready && (s->tick / kLaunchBlinkFrames) % 2 == 0;
        default:
            return false;
    }
}

bool launcher_apply_setting(int id, LauncherConfig* c) {
    switch (id) {
        case kButtonAdlib:
        case kButtonSpeaker:
            c->music_device = id - kButtonAdlib;
            break;
        case kButtonMasterDown:
            c->volume_master = launcher_volume_down(c->volume_master);
            break;
        case kButtonMasterUp:
            c->volume_master = launcher_volume_up(c->volume_master);
            break;
        case kButtonMusicDown:
            c->volume_music = launcher_volume_down(c->volume_music);
            break;
        case kButtonMusicUp:
            c->volume_music = launcher_volume_up(c->volume_music);
            break;
        case kButtonScale1:
        case kButtonScale2:
        case kButtonScale3:
        case kButtonScale4:
            c->scale = id - kButtonScale1 + 1;
            c->fullscreen = 0;
            break;
        case kButtonFullscreen:
            c->fullscreen = 1;
            break;
        case kButtonAspectCrt:
        case kButtonAspectWide:
            c->aspect_4_3 = id == kButtonAspectCrt;
            break;
        case kButtonRapidFire:
        case kButtonOriginalFire:
            c->autofire = id == kButtonRapidFire;
            break;
        case kButtonNormalShields:
        case kButtonInfiniteShields:
            c->infinite_shields = id == kButtonInfiniteShields;
            break;
        case kButtonPlayIntro:
        case kButtonSkipIntro:
            c->skip_intro = id == kButtonSkipIntro;
            break;
        case kButtonFadeOut:
        case kButtonHardCut:
            c->stage_fade = id == kButtonFadeOut;
            break;
        default:
            return false;
    }
    return true;
}

void launcher_stars_init(LauncherStar stars[kLauncherStars]) {
    for (int i = 0; i < kLauncherStars; ++i) {
        stars[i].x = std::rand() % W;
        stars[i].y = std::rand() % H;
        stars[i].speed = std::rand() % 3 + 1;
    }
}

const char* launcher_ready_text(int ready) { return ready ? kReadyText : kNotReadyText; }

// The first `kept` characters of text and "..." for the rest.
static std::string cut_after(const char* text, size_t kept) {
    return std::string(text, retro_utf8_skip(text, kept)) + "...";
}

namespace {

// text broken into at most max_lines lines of `columns` characters, line i
// at lines + i * line_size; *whole tells whether all of it fit.
int wrap_text(const char* text, int columns, char* lines, size_t line_size, int max_lines, bool* whole) {
    const char* p = text;
    int count = 0;
    *whole = true;
    while (*p && count < max_lines) {
        while (*p == ' ') ++p;
        if (!*p) break;
        // As many whole words as fit, else the first `columns` characters.
        const char* end = p;
        const char* cut = retro_utf8_skip(p, columns);
        if (!*cut || *cut == ' ') {
            end = cut;
        } else {
            for (const char* q = p; q < cut; ++q) {
                if (*q == ' ') end = q;
            }
            if (end == p) end = cut;
        }
        std::string row(p, end);
        p = end;
        const bool more = [p] {
            const char* q = p;
            while (*q == ' ') ++q;
            return *q != '\0';
        }();
        if (count == max_lines - 1 && more) {
            row = cut_after(row.c_str(), columns - 3);
            *whole = false;
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::snprintf(lines + count++ * line_size, line_size, "%s", row.c_str());
    }
    return count;
}

int wrap_status(const char* text, char lines[kStatusLines][kStatusColumns * 4 + 1], int max_lines, bool* whole) {
    return wrap_text(text, kStatusColumns, lines[0], sizeof lines[0], max_lines, whole);
}

}  // namespace

int launcher_status_wrap(const char* text, char lines[kStatusLines][kStatusColumns * 4 + 1]) {
    bool whole = true;
    return wrap_status(text, lines, kStatusLines, &whole);
}

int launcher_status_lines(const LauncherStatus* status, char lines[kStatusLines][kStatusColumns * 4 + 1]) {
    if (!status->kept) return launcher_status_wrap(status->message, lines);
    // The note on a line of its own, unless the message then would not fit
    // while the two run on together would.
    bool whole = true;
    int first = wrap_status(status->message, lines, kStatusLines - 1, &whole);
    if (!whole) {
        const std::string both = std::string(status->message) + " " + kKeptText;
        const int count = wrap_status(both.c_str(), lines, kStatusLines, &whole);
        if (whole) return count;
        first = wrap_status(status->message, lines, kStatusLines - 1, &whole);
    }
    std::snprintf(lines[first], kStatusColumns * 4 + 1, "%s", kKeptText);
    return first + 1;
}

// The MIDI line fits the section: 60 characters from its column on.
constexpr size_t kMidiLineChars = kSoundFontColumns;
constexpr char kMidiThrough[] = "MIDI plays through ";

void launcher_status_init(LauncherStatus* status, const LauncherConfig* cfg) {
    std::memset(status, 0, sizeof *status);
    // A game folder that was imported and is no longer ready is told why.
    ready_status(status, cfg);
    // The SoundFont the game will load, judged as the game judges it.
    std::string given_why;
    const std::string soundfont = soundfont_pick(nullptr, false, &given_why);
    status->midi_found = !soundfont.empty();
    const std::string line =
        soundfont.empty()
            ? "No SoundFont found: MIDI music is silent"
            : kMidiThrough + retro_utf8_tail(soundfont.c_str(), kMidiLineChars - (sizeof kMidiThrough - 1));
    std::snprintf(status->midi, sizeof status->midi, "%s", line.c_str());
    // The one given and why it is passed over, whole on the terminal. In
    // the section in as few lines as hold it, the whole path before its file
    // name alone; cut at the last line's end only when even that does not
    // fit.
    if (!given_why.empty()) {
        const std::string given = qx_soundfont_given;
        std::fprintf(stderr, "qx: --soundfont %s refused: %s\n", given.c_str(), given_why.c_str());
        const std::string forms[2] = {given + " refused: " + given_why,
                                      given.substr(given.find_last_of('/') + 1) + " refused: " + given_why};
        char* lines = status->soundfont_refused[0];
        const size_t size = sizeof status->soundfont_refused[0];
        bool whole = false;
        for (int most = 1; most <= kSoundFontLines && !whole; ++most) {
            for (const std::string& form : forms) {
                status->soundfont_refused_lines = wrap_text(form.c_str(), kSoundFontColumns, lines, size, most, &whole);
                if (whole) break;
            }
        }
    }
}

void draw(uint32_t* px, const LauncherConfig* cfg, const LauncherStatus* status, const LauncherButton* buttons,
          int hovered, LauncherStar* stars) {
    retro_fill_rect(px, W, H, 0, 0, W, H, kBackground);
    stars_step(px, stars);
    retro_draw_panel(px, W, H, 8, 6, 624, 468, kOuterBorder, 0);
    retro_draw_text_2x(px, W, H, 28, 12, "QUAVIX", kGold, 0xFF3A2A00);
    text(px, 30, 44, "ZELKOR: VANTREL * 1992 MORVANE", kLabel);
    draw_ship(px, status->tick);

    section(px, 64, 88, "GAME FILES");
    char line[120];
    if (!cfg->game_dir[0]) {
        text(px, 30, 86, "[ not set: select the original DOS folder ]", kWarn);
    } else {
        retro_draw_utf8(px, W, H, 30, 86, retro_utf8_tail(cfg->game_dir, 72).c_str(), kWhite, 0);
    }
    text(px, 150, 68, "MUSIC DATA:", kLabel);
    static const char kPackLetters[4] = {'A', 'I', 'M', 'S'};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "[%c]", kPackLetters[i]);
        const bool present = status->ready && qx_pack_present(cfg->game_dir, i);
        text(px, 254 + 34 * i, 68, line, present ? kGood : kDim);
    }
    // The status below the folder, in the panel's last three text rows.
    char lines[kStatusLines][kStatusColumns * 4 + 1];
    const int count = launcher_status_lines(status, lines);
    const uint32_t colour = status->ready && !status->refused ? kGood : kStatusWarn;
    for (int i = 0; i < count; ++i) retro_draw_utf8(px, W, H, 30, 103 + 16 * i, lines[i], colour, 0);

    section(px, 160, 100, "SOUND");
    for (int i = 0; i < status->soundfont_refused_lines; ++i) {
        retro_draw_utf8(px, W, H, 130, 164 + 16 * i, status->soundfont_refused[i], kWarn, 0);
    }
    const SoundRows rows = sound_rows(status->soundfont_refused_lines);
    text(px, 30, rows.devices + 2, "Music:", kLabel);
    retro_draw_utf8(px, W, H, 130, rows.midi, status->midi, status->midi_found ? kDim : kWarn, 0);
    text(px, 30, rows.volumes + 1, "Master", kLabel);
    text(px, 240, rows.volumes + 1, "Music", kLabel);
    std::snprintf(line, sizeof line, "%3d%%", cfg->volume_master);
    text(px, 122, rows.volumes + 1, line, kWhite);
    std::snprintf(line, sizeof line, "%3d%%", cfg->volume_music);
    text(px, 322, rows.volumes + 1, line, kWhite);

    section(px, 268, 144, "VIDEO & GAMEPLAY");
    text(px, 30, 292, "Window:", kLabel);
    text(px, 390, 292, "Aspect:", kLabel);
    text(px, 30, 316, "Fire:", kLabel);
    text(px, 30, 340, "Shield:", kLabel);
    text(px, 30, 364, "Intro:", kLabel);
    text(px, 30, 388, "Stage end:", kLabel);

    for (int i = 0; i < kLauncherButtons; ++i) draw_button(px, buttons[i], cfg, status, hovered);
    text(px, 36, 458, "In game: P pause * Ravelo code: infinite shield * Esc skips intro", kDim);
}

namespace {

// The import with its notice and the status it leaves; the caller saves.
int run_import(const char* path, LauncherConfig* cfg, LauncherStatus* status, uint32_t* pixels, LauncherHost* host) {
    retro_draw_panel(pixels, W, H, 120, 200, 400, 60, kGold, 0xFF0A2410);
    text(pixels, 200, 222, "IMPORTING GAME FILES...", kGold);
    host->present(pixels);

    status->message[0] = '\0';
    struct Waiting {
        uint32_t* pixels;
        LauncherHost* host;
    } waiting{pixels, host};
    const HostLockWait wait = {
        .between =
            [](void* ctx, bool first) {
                auto* w = static_cast<Waiting*>(ctx);
                if (first) {
                    text(w->pixels, 200, 240, "WAITING FOR THE RUNNING GAME...", kGold);
                    w->host->present(w->pixels);
                }
                return w->host->keep_alive();
            },
        .ctx = &waiting,
    };
    const int r = qx_import(path, cfg->game_dir, status->message, sizeof status->message, &wait);
    // A failed import changes neither game_dir nor what it holds.
    status->ready = qx_data_ready(cfg->game_dir);
    if (!status->message[0]) {
        std::snprintf(status->message, sizeof status->message, "%s", launcher_ready_text(status->ready));
    }
    status->refused = r != 0;
    status->kept = r != 0 && status->ready;
    std::fprintf(stderr, "qx: import: %s%s%s\n", status->message, status->kept ? " " : "",
                 status->kept ? kKeptText : "");
    return r;
}

}  // namespace

int import_folder(const char* path, LauncherConfig* cfg, LauncherStatus* status, uint32_t* pixels, LauncherHost* host) {
    run_import(path, cfg, status, pixels, host);
    return save_settings(cfg, status);
}

LauncherSession::LauncherSession(LauncherConfig* cfg, uint32_t* pixels, LauncherHost* host, const char* session_game)
    : cfg_(cfg), pixels_(pixels), host_(host) {
    if (session_game) {
        std::memcpy(saved_game_, cfg_->game_dir, sizeof saved_game_);
        std::memset(cfg_->game_dir, 0, sizeof cfg_->game_dir);
        std::snprintf(cfg_->game_dir, sizeof cfg_->game_dir, "%s", session_game);
        session_game_ = true;
    }
    launcher_stars_init(stars_);
    launcher_status_init(&status_, cfg_);
    launcher_buttons(buttons_, status_.ready, status_.soundfont_refused_lines);
}

int LauncherSession::save() {
    if (!session_game_) return save_settings(cfg_, &status_);
    // The folder of this run only: the ini keeps its own.
    LauncherConfig kept = *cfg_;
    std::memcpy(kept.game_dir, saved_game_, sizeof kept.game_dir);
    return save_settings(&kept, &status_);
}

void LauncherSession::point_at(int x, int y) {
    mouse_x_ = x;
    mouse_y_ = y;
    hovered_ = launcher_hit_test(buttons_, kLauncherButtons, x, y);
}

void LauncherSession::begin_frame() {
    launcher_buttons(buttons_, status_.ready, status_.soundfont_refused_lines);
    hovered_ = launcher_hit_test(buttons_, kLauncherButtons, mouse_x_, mouse_y_);
    action_ = 0;
}

void LauncherSession::handle(const LauncherEvent& e) {
    switch (e.kind) {
        case LauncherEvent::Quit:
            running_ = false;
            break;
        case LauncherEvent::Escape:
            if (!e.repeat) running_ = false;
            break;
        case LauncherEvent::MouseMove:
            point_at(e.x, e.y);
            break;
        case LauncherEvent::LeftDown:
            point_at(e.x, e.y);
            if (e.clicks <= 1) armed_ = true;
            pressed_ = armed_ ? hovered_ : 0;
            break;
        case LauncherEvent::LeftUp:
            point_at(e.x, e.y);
            if (pressed_ != 0 && pressed_ == hovered_) action_ = pressed_;
            pressed_ = 0;
            break;
        case LauncherEvent::Confirm:
            if (!e.repeat) action_ = kButtonLaunch;
            break;
        case LauncherEvent::Drop:
            import(e.path);
            break;
    }
}

void LauncherSession::import(const char* path) {
    // An imported folder is the launcher's choice: it goes into the ini.
    if (run_import(path, cfg_, &status_, pixels_, host_) == 0) session_game_ = false;
    save();
}

void LauncherSession::browse() {
    char path[512] = {0};
    const int chosen = host_->browse_folder("Select the Quavix DOS folder", path, sizeof path);
    // What the pointer does next starts afresh where it is now.
    pressed_ = 0;
    armed_ = false;
    int x = -1, y = -1;
    if (!host_->pointer(&x, &y)) x = y = -1;
    launcher_buttons(buttons_, status_.ready, status_.soundfont_refused_lines);
    point_at(x, y);
    if (chosen == 0) {
        import(path);
    } else {
        set_status(&status_, kNoFolderText, false);
    }
}

void LauncherSession::end_frame() {
    if (action_ == kButtonFolder || (action_ == kButtonLaunch && !status_.ready)) {
        browse();
    } else if (action_ == kButtonQuit) {
        running_ = false;
    } else if (action_ == kButtonLaunch) {
        save();
        result_ = 1;
        running_ = false;
    } else if (launcher_apply_setting(action_, cfg_)) {
        save();
    }
    if (!clocked_) ++status_.tick;
    launcher_buttons(buttons_, status_.ready, status_.soundfont_refused_lines);
    hovered_ = launcher_hit_test(buttons_, kLauncherButtons, mouse_x_, mouse_y_);
    draw(pixels_, cfg_, &status_, buttons_, hovered_, stars_);
}

const LauncherButton& LauncherSession::redraw_launch_button() {
    const LauncherButton* launch = buttons_;
    while (launch->id != kButtonLaunch) ++launch;
    draw_button(pixels_, *launch, cfg_, &status_, hovered_);
    return *launch;
}
