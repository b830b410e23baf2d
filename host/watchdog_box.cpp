#include "host/watchdog_box.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/platform.h"
#include "host/sdl_video.h"

#include <SDL_syswm.h>  // last: Xlib's macros

namespace {

// The game window's X11 connection and window, where SDL drives X11 (read
// at the start), and Xlib's call that changes a window's attributes (from
// the Xlib that SDL loaded, which the program does not link).
Display* s_x_display = nullptr;
::Window s_x_window = 0;
using XChangeAttributesFn = int (*)(Display*, ::Window, unsigned long, XSetWindowAttributes*);
using XGetAttributesFn = int (*)(Display*, ::Window, XWindowAttributes*);
using XFlushFn = int (*)(Display*);
using XIoHandler = int (*)(Display*);
using XSetIoHandlerFn = XIoHandler (*)(XIoHandler);
XChangeAttributesFn s_x_change = nullptr;
XGetAttributesFn s_x_get = nullptr;
XFlushFn s_x_flush = nullptr;
XSetIoHandlerFn s_x_set_io_handler = nullptr;
bool s_backed = false;  // the window system backs the picture

// Whether a window manager places the windows of the game window's screen
// (it redirects their mapping, as only one client can): where none does,
// SDL would place a box over the game's window from that window's place
// counted twice, off the screen beside a large window. Where it cannot be
// told, as though one did.
bool windows_placed() {
    XWindowAttributes game{}, root{};
    if (!s_x_get(s_x_display, s_x_window, &game) || !s_x_get(s_x_display, game.root, &root)) return true;
    return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The box that tells the player that the game does not answer, laid out
// as every box is (sdl_show_box_laid_out) for the usable bounds of the game
// window's display, over the game's window where a window manager places
// it, else where SDL places a box over no window (centred across the
// display, a third of the way down); both are read before the box's process
// is made (its copy of SDL's connection goes nowhere). SDL's message box
// needs no renderer, but it waits until it is answered: it is shown by a
// process of its own, in a process group of its own (SDL shows the box from
// a child of that process again, which ends with it), which the watchdog
// ends as the game answers or the run ends, and which ends itself should
// the watchdog's thread end otherwise (its parent-death signal).
enum BoxButton : int { kBoxEnd = 0, kBoxWait = 1 };
pid_t s_box = 0;
int s_box_answer = -1;  // read end: the button pressed

// In the box's process.
int s_box_fd = -1;
int s_box_button = -1;
[[noreturn]] void box_answered() {
    const char answer = s_box_button == kBoxEnd ? 'e' : 'w';
    _exit(write(s_box_fd, &answer, 1) == 1 ? 0 : 1);
}
int box_connection_gone(Display*) { box_answered(); }

[[noreturn]] void run_box(int answer_fd, pid_t parent, SDL_Window* over, int usable_w, int usable_h) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    // SDL in this copy of the program still holds the program's X11
    // connection (it raises the game's window after the box): what it
    // would send there goes nowhere, and where it waits for an answer the
    // box's answer is given.
    s_box_fd = answer_fd;
    if (s_x_display) {
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) dup2(null, ConnectionNumber(s_x_display));
        s_x_set_io_handler(box_connection_gone);
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxWait, "Wait"},
        {0, kBoxEnd, "End the game"},
    };
    // The box opens a connection of its own.
    sdl_show_box_laid_out(SDL_MESSAGEBOX_WARNING, kWatchdogBoxTitle, kWatchdogBoxText, over, usable_w, usable_h,
                          buttons, 2, &s_box_button);
    box_answered();
}

}  // namespace

void watchdog_window_find() {
    s_backed = false;
    s_x_display = nullptr;
    s_x_window = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!g_win || !SDL_GetWindowWMInfo(g_win, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    s_x_change = reinterpret_cast<XChangeAttributesFn>(dlsym(xlib, "XChangeWindowAttributes"));
    s_x_get = reinterpret_cast<XGetAttributesFn>(dlsym(xlib, "XGetWindowAttributes"));
    s_x_flush = reinterpret_cast<XFlushFn>(dlsym(xlib, "XFlush"));
    s_x_set_io_handler = reinterpret_cast<XSetIoHandlerFn>(dlsym(xlib, "XSetIOErrorHandler"));
    dlclose(xlib);  // SDL keeps it loaded
    if (!s_x_change || !s_x_get || !s_x_flush || !s_x_set_io_handler) return;
    s_x_display = info.info.x11.display;
    s_x_window = info.info.x11.window;
}

void watchdog_back_picture(bool back) {
    if (back == s_backed || !s_x_display) return;
    XSetWindowAttributes a{};
    a.backing_store = back ? WhenMapped : NotUseful;
    s_x_change(s_x_display, s_x_window, CWBackingStore, &a);
    s_x_flush(s_x_display);
    s_backed = back;
}

bool watchdog_picture_backed() { return s_backed; }

void watchdog_box_up() {
    int fds[2];
    if (s_box || pipe2(fds, O_CLOEXEC) != 0) return;
    int usable_w = 0, usable_h = 0;
    sdl_box_usable_size(g_win, &usable_w, &usable_h);
    SDL_Window* const over = s_x_display && windows_placed() ? g_win : nullptr;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) run_box(fds[1], parent, over, usable_w, usable_h);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    setpgid(pid, pid);  // here too: the group is there whichever comes first
    s_box = pid;
    s_box_answer = fds[0];
}

void watchdog_box_down() {
    if (!s_box) return;
    kill(-s_box, SIGKILL);
    kill(s_box, SIGKILL);
    while (waitpid(s_box, nullptr, 0) < 0 && errno == EINTR) {}
    close(s_box_answer);
    s_box = 0;
    s_box_answer = -1;
}

bool watchdog_box_says_end() {
    if (!s_box) return false;
    pollfd p{s_box_answer, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    char answer = 0;
    const bool end = read(s_box_answer, &answer, 1) == 1 && answer == 'e';
    watchdog_box_down();
    return end;
}
