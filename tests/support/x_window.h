// Another process's window on a private X server (tests/support/private_x.h):
// found by its title, looked at, and typed into. Header-only; the test links
// Xlib (X11::X11). Include it last: Xlib's macros (None, Bool, Status) would
// clash with headers after it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <string>

namespace qxtest {

// The window titled `name` at or under w, or 0.
inline Window find_window(Display* d, Window w, const char* name) {
    XTextProperty title{};
    if (XGetWMName(d, w, &title) && title.value) {
        const bool match = std::string(reinterpret_cast<const char*>(title.value)) == name;
        XFree(title.value);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find_window(d, children[i], name);
    if (children) XFree(children);
    return found;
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
