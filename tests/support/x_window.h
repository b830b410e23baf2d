// Another process's window on a private X server (tests/support/private_x.h):
// found by its title or its process, looked at, typed into and closed.
// Header-only; the test links Xlib (X11::X11). Include it last: Xlib's macros
// (None, Bool, Status) would clash with headers after it.
#pragma once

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

}  // namespace qxtest
