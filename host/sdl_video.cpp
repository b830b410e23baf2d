#include "host/sdl_video.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/joined.h"
#include "core/write_all.h"

// A hangup (the terminal the program was started from closed) is passed on
// as SIGTERM, which SDL turns into a quit.
static void hangup_as_sigterm(int) {
    const int saved = errno;
    kill(getpid(), SIGTERM);
    errno = saved;
}

// SDL turns SIGTERM and SIGINT into a quit where they would end the program
// by default; SIGHUP then ends it as they do.
static void hangup_as_quit() {
    struct sigaction term {
    }, hup{};
    if (sigaction(SIGTERM, nullptr, &term) != 0 || sigaction(SIGHUP, nullptr, &hup) != 0) return;
    const bool sdl_takes_term =
        (term.sa_flags & SA_SIGINFO) || (term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN);
    if (!sdl_takes_term || (hup.sa_flags & SA_SIGINFO) || hup.sa_handler != SIG_DFL) return;
    struct sigaction a {};
    a.sa_handler = hangup_as_sigterm;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &a, nullptr);
}

// The displays the environment names, "DISPLAY=:0", "WAYLAND_DISPLAY=w" or
// both with `joint` between; empty when it names none.
static std::string displays_named(const char* joint) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string named;
    if (x && *x) named.append("DISPLAY=").append(x);
    if (wayland && *wayland) named.append(named.empty() ? "" : joint).append("WAYLAND_DISPLAY=").append(wayland);
    return named;
}

int sdl_init_visible_video(Uint32 more_subsystems) {
    if (SDL_Init(SDL_INIT_VIDEO | more_subsystems) != 0) return -1;
    hangup_as_quit();
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && std::strstr(asked, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const std::string named = displays_named(" nor ");
        if (named.empty()) {
            SDL_SetError("no display to open a window on (DISPLAY or WAYLAND_DISPLAY is not set)");
        } else {
            SDL_SetError("cannot open the display %s", named.c_str());
        }
        return -1;
    }
    return 0;
}

void sdl_fit_size(int w, int h, int avail_w, int avail_h, int* out_w, int* out_h) {
    if ((w <= avail_w && h <= avail_h) || w <= 0 || h <= 0) {
        *out_w = w;
        *out_h = h;
        return;
    }
    const int64_t fit_w = std::min<int64_t>(std::max(avail_w, 1), int64_t{std::max(avail_h, 1)} * w / h);
    *out_w = static_cast<int>(std::max<int64_t>(fit_w, 1));
    *out_h = static_cast<int>(std::max<int64_t>(fit_w * h / w, 1));
}

bool sdl_needs_picture(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return true;
        default:
            return false;
    }
}

bool sdl_window_frame(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        if (SDL_GetWindowBordersSize(window, top, left, bottom, right) != 0) break;
        if (*top > 0 || *left > 0 || *bottom > 0 || *right > 0) return true;
        if (SDL_GetTicks64() - start >= kSdlFrameWaitMs) break;
        // The manager frames the window after it is mapped; its answer
        // comes in with the events.
        SDL_Delay(2);
        SDL_PumpEvents();
    }
    *top = *left = *bottom = *right = 0;
    return false;
}

void sdl_fit_window(SDL_Window* window, SdlFitFn fit) {
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    const bool framed = sdl_window_frame(window, &top, &left, &bottom, &right);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int avail_w = usable.w - left - right, avail_h = usable.h - top - bottom;
    int fit_w = w, fit_h = h;
    if (w > avail_w || h > avail_h) fit(w, h, avail_w, avail_h, &fit_w, &fit_h);
    // A framed window was centred before its frame was known, and the
    // manager may still move it there: its frame can lie off the usable
    // area even where its size fits. It is centred again, frame and all.
    if (fit_w == w && fit_h == h && !framed) return;
    if (fit_w != w || fit_h != h) SDL_SetWindowSize(window, fit_w, fit_h);
    SDL_SetWindowPosition(window, usable.x + left + (avail_w - fit_w) / 2, usable.y + top + (avail_h - fit_h) / 2);
}

// --- message boxes ----------------------------------------------------------------

int sdl_box_columns(int usable_w) {
    return std::clamp((usable_w - kSdlBoxMarginPx) / kSdlBoxCharPx, kSdlBoxMinColumns, kSdlBoxColumns);
}

// The byte offset in s after its first `chars` characters (UTF-8: a
// character is a byte and the continuation bytes after it, three at most);
// s.size() when it has no more.
static size_t utf8_offset(std::string_view s, size_t chars) {
    size_t at = 0;
    for (size_t n = 0; n < chars && at < s.size(); ++n) {
        ++at;
        for (int more = 0; more < 3 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; ++more) {
            ++at;
        }
    }
    return at;
}

std::string sdl_wrap_text(const char* text, int columns) {
    const size_t width = static_cast<size_t>(std::max(columns, 1));
    std::string out;
    const std::string all = text ? text : "";
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find('\n', at);
        const bool last = end == std::string::npos;
        if (last) end = all.size();
        std::string_view line(all.data() + at, end - at);
        // Where the first `width` characters end: the line is longer when
        // anything comes after them.
        for (size_t fits; (fits = utf8_offset(line, width)) < line.size();) {
            size_t cut = line.rfind(' ', fits);
            const bool at_space = cut != std::string_view::npos && cut > 0;
            if (!at_space) cut = fits;
            out.append(line.substr(0, cut));
            out += '\n';
            line.remove_prefix(at_space ? cut + 1 : cut);
        }
        out.append(line);
        if (last) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

int sdl_box_rows(int usable_h) {
    return std::max((usable_h - kSdlBoxChromePx - kSdlBoxFramePx) / kSdlBoxLinePx, kSdlBoxMinRows);
}

namespace {

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The rows that line takes in a box of `columns`.
int box_rows(const std::string& line, int columns) {
    const std::string wrapped = sdl_wrap_text(line.c_str(), columns);
    return 1 + static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n'));
}

int box_rows(const std::vector<std::string>& lines, int columns) {
    int rows = 0;
    for (const std::string& line : lines) rows += box_rows(line, columns);
    return rows;
}

// line with each word that holds a '/' shown as sdl_path_shortened shows it.
std::string paths_by_their_end(const std::string& line, int columns) {
    std::string out;
    for (size_t at = 0; at < line.size();) {
        const size_t space = line.find(' ', at);
        const size_t end = space == std::string::npos ? line.size() : space;
        const std::string_view word(line.data() + at, end - at);
        if (word.find('/') != std::string_view::npos) {
            out += sdl_path_shortened(word, columns);
        } else {
            out.append(word);
        }
        if (space == std::string::npos) break;
        out += ' ';
        at = space + 1;
    }
    return out;
}

}  // namespace

std::string sdl_path_shortened(std::string_view path, int columns) {
    const size_t max = static_cast<size_t>(std::max(columns / 2, 8));
    const size_t n = utf8_length(path);
    if (n <= max) return std::string(path);
    std::string out(3, '.');
    out.append(path.substr(utf8_offset(path, n - (max - 3))));
    return out;
}

void sdl_lines_once(std::vector<std::string>* lines) {
    std::vector<bool> keep(lines->size());
    {
        std::unordered_set<std::string_view> later;
        for (size_t i = lines->size(); i-- > 0;) {
            const std::string& line = (*lines)[i];
            keep[i] = line.empty() || later.insert(line).second;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < lines->size(); ++i) {
        if (!keep[i]) continue;
        if (kept != i) (*lines)[kept] = std::move((*lines)[i]);
        ++kept;
    }
    lines->resize(kept);
}

std::string sdl_box_text(const char* text, int usable_w, int usable_h) {
    return sdl_box_layout(text, sdl_box_columns(usable_w), sdl_box_rows(usable_h));
}

std::string sdl_box_layout(const char* text, int columns, int rows) {
    std::vector<std::string> all_lines;
    const std::string all = text ? text : "";
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        all_lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    sdl_lines_once(&all_lines);
    std::vector<std::string> lines;
    for (std::string& line : all_lines) {
        // A blank line parts the text: one stays between two lines.
        if (line.empty() && (lines.empty() || lines.back().empty())) continue;
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (box_rows(lines, columns) > rows) {
        for (std::string& line : lines) line = paths_by_their_end(line, columns);
    }
    std::string out;
    if (lines.empty() || box_rows(lines, columns) <= rows) {
        for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
        return sdl_wrap_text(out.c_str(), columns);
    }
    const std::string last = sdl_wrap_text(lines.back().c_str(), columns);
    const int last_rows = box_rows(lines.back(), columns);
    if (last_rows >= rows) {
        // Its end, where a message says what to do.
        size_t from = last.size();
        for (int n = 0; n < rows - 1; ++n) from = last.rfind('\n', from - 1);
        return "...\n" + last.substr(from + 1);
    }
    // The lines before it from the end back, as many as fit below the line
    // that counts the earlier ones left out: the message and what follows
    // it (what the game printed last) stand at the end.
    int used = last_rows + 1;
    size_t first = lines.size() - 1;
    while (first > 0 && used + box_rows(lines[first - 1], columns) <= rows) {
        --first;
        used += box_rows(lines[first], columns);
    }
    out = joined({"(", std::to_string(first), first == 1 ? " earlier line)" : " earlier lines)"});
    for (size_t i = first; i + 1 < lines.size(); ++i) {
        out += '\n';
        out += sdl_wrap_text(lines[i].c_str(), columns);
    }
    return out + "\n" + last;
}

std::string sdl_player_text(const char* text) {
    std::string out;
    const std::string_view all = text ? text : "";
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        for (const char* tag : kSdlTerminalTags) {
            if (line.substr(0, std::strlen(tag)) == tag) {
                line.remove_prefix(std::strlen(tag));
                break;
            }
        }
        const size_t word = line.find(' ');
        const bool named = word != std::string_view::npos && word > 0 && line[word - 1] == ':';
        const size_t first = out.size();
        out.append(line);
        if (!named && first < out.size() && out[first] >= 'a' && out[first] <= 'z') out[first] -= 'a' - 'A';
        if (end < all.size() && end + 1 < all.size()) out += '\n';
    }
    return out;
}

// The process that shows a box from this thread (0: no box is being shown).
static thread_local pid_t t_box_parent = 0;

// In a child forked by a thread that shows a box (SDL's box process): it is
// killed when the thread that forked it ends, so that a signal that ends the
// program ends its box too; a parent gone before that was asked leaves it
// to end at once.
static void box_child_ends_with_parent() {
    const pid_t parent = t_box_parent;
    if (parent == 0) return;
    t_box_parent = 0;
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) _exit(1);
}

void sdl_box_usable_size(SDL_Window* window, int* usable_w, int* usable_h) {
    *usable_w = kSdlBoxFallbackWidth;
    *usable_h = kSdlBoxFallbackHeight;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_Rect usable;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) == 0 && usable.w > 0 &&
        usable.h > 0) {
        *usable_w = usable.w;
        *usable_h = usable.h;
    }
}

bool sdl_show_box_laid_out(Uint32 flags, const char* title, const char* text, SDL_Window* window, int usable_w,
                           int usable_h, const SDL_MessageBoxButtonData* buttons, int count, int* pressed) {
    const std::string shown = sdl_box_text(text, usable_w, usable_h);
    // The box's own loop reads no quit: while it is up, SIGTERM, SIGINT and
    // SIGHUP end the program as they do a program without handlers (SDL's
    // would only queue a quit that nobody reads).
    static constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction plain {
    }, before[std::size(kEndSignals)]{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &plain, &before[i]);
    // SDL's X11 box is drawn by a process it forks for it: that process
    // ends with this one (box_child_ends_with_parent).
    static const bool kWatched = pthread_atfork(nullptr, nullptr, box_child_ends_with_parent) == 0;
    (void)kWatched;
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = window;
    box.title = title;
    box.message = shown.c_str();
    box.numbuttons = count;
    box.buttons = buttons;
    t_box_parent = getpid();
    const bool drawn = SDL_ShowMessageBox(&box, pressed) == 0;
    t_box_parent = 0;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &before[i], nullptr);
    return drawn;
}

void sdl_show_box(Uint32 flags, const char* title, const char* text, SDL_Window* window) {
    // Before any window the video subsystem may not run: it is started for
    // the box and kept until the box is closed, so that the box's process
    // never connects to an X server that this program has just left. A
    // server that resets once its last client has gone (Xvfb as it starts,
    // a bare X session) would reset then, and drop the box's connection
    // before the box is drawn.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    int usable_w = 0, usable_h = 0;
    sdl_box_usable_size(window, &usable_w, &usable_h);
    const SDL_MessageBoxButtonData ok = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    int pressed = -1;
    const bool drawn = sdl_show_box_laid_out(flags, title, text, window, usable_w, usable_h, &ok, 1, &pressed);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (drawn) return;
    // SDL's error after a box that failed is not the box's own (its process
    // reports none; SDL then tries zenity, whose error it keeps): the line
    // names the display alone. It is written past stdio, whose lock a thread
    // parked where it stands may have (a stall's box).
    const std::string named = displays_named(" or ");
    const std::string line =
        named.empty()
            ? "qx: the message box could not be shown: there is no display (DISPLAY or WAYLAND_DISPLAY is not set)\n"
            : joined({"qx: the message box could not be shown on ", named, "\n"});
    fd_write_all(STDERR_FILENO, line.data(), line.size());
}
