// Another process's window on a private X server (tests/support/private_x.h):
// found by its title or its process, looked at, typed into and closed.
// Header-only; the test links Xlib (X11::X11). Include it last: Xlib's macros
// (None, Bool, Status) would clash with headers after it.
#pragma once

#include <dlfcn.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <string>

namespace qxtest {

// The first window at or under w (depth first) that match(window) takes,
// or 0.
template <typename Match>
Window find_window_below(Display* d, Window w, const Match& match) {
    if (match(w)) return w;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find_window_below(d, children[i], match);
    if (children) XFree(children);
    return found;
}

// The window titled `name` at or under w, or 0.
inline Window find_window(Display* d, Window w, const char* name) {
    return find_window_below(d, w, [&](Window at) {
        XTextProperty title{};
        if (!XGetWMName(d, at, &title) || !title.value) return false;
        const bool match = std::string(reinterpret_cast<const char*>(title.value)) == name;
        XFree(title.value);
        return match;
    });
}

// A window of process pid (by the _NET_WM_PID that SDL sets) at or under w,
// or 0.
inline Window window_of_process(Display* d, Window w, long pid) {
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    return find_window_below(d, w, [&](Window at) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(d, at, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &value) !=
                Success ||
            !value) {
            return false;
        }
        // Xlib hands 32-bit items over as longs.
        const bool match = format == 32 && items == 1 && *reinterpret_cast<const long*>(value) == pid;
        XFree(value);
        return match;
    });
}

// Asks w to close, as a window manager does when its close button is
// pressed: WM_DELETE_WINDOW of the WM_PROTOCOLS.
inline void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// A press and a release of the key `sym`, sent to w; `time` (in ms) grows
// from one key to the next, so that no press is taken for a repeat.
inline void send_key(Display* d, Window w, KeySym sym, unsigned long time) {
    XKeyEvent key{};
    key.display = d;
    key.window = w;
    key.root = XDefaultRootWindow(d);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(d, sym);
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        key.time = time;
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    }
    XFlush(d);
}

// The window that holds w among the root's children: w itself, or the
// frame a window manager put around it.
inline Window top_level_of(Display* d, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return w;
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

// A rectangle in the root window's coordinates.
struct RootRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool within(const RootRect& area) const {
        return x >= area.x && y >= area.y && x + w <= area.x + area.w && y + h <= area.y + area.h;
    }
};

// Where w lies on the screen (without its border), or a 0 x 0 rectangle.
inline RootRect root_rect(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return {};
    RootRect r;
    Window child = 0;
    XTranslateCoordinates(d, w, XDefaultRootWindow(d), 0, 0, &r.x, &r.y, &child);
    r.w = a.width;
    r.h = a.height;
    return r;
}

// A panel along the top of the screen, `height` pixels tall, as a desktop
// has one: a dock window that reserves its strip (_NET_WM_STRUT_PARTIAL),
// which a window manager leaves out of the usable area it tells
// (_NET_WORKAREA).
inline Window add_panel(Display* d, int height) {
    const Window root = XDefaultRootWindow(d);
    const int screen_w = XDisplayWidth(d, XDefaultScreen(d));
    XSetWindowAttributes a{};
    a.background_pixel = 0x303030;
    const Window w = XCreateWindow(d, root, 0, 0, static_cast<unsigned>(screen_w), static_cast<unsigned>(height), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then where each lies along its edge.
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, screen_w - 1, 0, 0};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(d, w);
    XFlush(d);
    return w;
}

// The usable area of the screen that the window manager tells (its first
// desktop's _NET_WORKAREA), or a 0 x 0 rectangle while it tells none.
inline RootRect work_area(Display* d) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    RootRect r;
    if (XGetWindowProperty(d, XDefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &after, &value) == Success &&
        value && format == 32 && items >= 4) {
        const long* area = reinterpret_cast<const long*>(value);  // 32-bit items come as longs
        r = {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
             static_cast<int>(area[3])};
    }
    if (value) XFree(value);
    return r;
}

// A click of the first mouse button at x, y of the screen, as a user's:
// the pointer moves there and the X server delivers the press and the
// release to the window it finds there (XTEST, from libXtst, loaded here:
// the tests link Xlib alone). False where XTEST cannot be used.
inline bool click_at(Display* d, int x, int y) {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    static void* const xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_NODELETE);
    if (!xtst) return false;
    const auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
    const auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
    int event = 0, error = 0, major = 0;
    if (!motion || !button || !XQueryExtension(d, "XTEST", &major, &event, &error)) return false;
    motion(d, -1, x, y, 0);
    XSync(d, False);
    button(d, 1, True, 0);
    button(d, 1, False, 0);
    XFlush(d);
    return true;
}

// What w shows, as a hash of its pixels: 0 while it is not viewable, and 1
// while it shows a single colour (nothing drawn yet). Reading a window that
// goes away meanwhile raises an X error: the caller's error handler must let
// it pass.
inline uint64_t window_picture(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    uint64_t hash = 1469598103934665603ull;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool one_colour = true;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            one_colour = one_colour && p == first;
            hash = (hash ^ p) * 1099511628211ull;
        }
    }
    XDestroyImage(image);
    return one_colour ? 1 : hash < 2 ? hash + 2 : hash;
}

// How many pixels of w show the colour rgb (0xRRGGBB, on a 24-bit
// display): 0 also while it is not viewable. As window_picture, the
// caller's error handler must let an X error of a window gone pass.
inline long window_pixels_of(Display* d, Window w, unsigned long rgb) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    long n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) n += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
    }
    XDestroyImage(image);
    return n;
}

}  // namespace qxtest
