// The launcher's SDL window: it turns SDL events into the launcher's input,
// shows its frames scaled into a 1280x960 window and runs the folder chooser.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/switches.h"
#include "host/sdl_video.h"
#include "launcher/folder_chooser.h"
#include "launcher/launcher.h"
#include "launcher/launcher_ui.h"
#include "launcher/launcher_window.h"
#include "launcher/retro.h"

namespace {

constexpr int kPitch = kLauncherWidth * 4;
constexpr Uint32 kFramesPerSecond = 60;  // the launcher's clock

class SdlHost : public LauncherHost {
public:
    SdlHost(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, uint32_t* pixels)
        : window_(window), renderer_(renderer), texture_(texture), pixels_(pixels) {}

    bool pointer(int* x, int* y) override {
        if (SDL_GetMouseFocus() != window_) return false;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
        *x = static_cast<int>(lx);
        *y = static_cast<int>(ly);
        return true;
    }

    void present(const uint32_t* pixels) override { present_area(pixels, nullptr); }

    // Uploads only the area of the buffer (all of it for null) and shows the
    // whole texture: the rest of it still holds what was shown before.
    void present_area(const uint32_t* pixels, const SDL_Rect* area) {
        const uint32_t* from = area ? pixels + area->y * kLauncherWidth + area->x : pixels;
        SDL_UpdateTexture(texture_, area, from, kPitch);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Everything queued but a close, which stays for the launcher's loop.
    bool keep_alive() override {
        SDL_PumpEvents();
        SDL_Event e;
        bool show = false;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT + 1, SDL_LASTEVENT) == 1) {
            if (sdl_needs_picture(e)) show = true;
            if (e.type == SDL_DROPFILE) SDL_free(e.drop.file);
        }
        if (show) present(pixels_);
        return !SDL_HasEvent(SDL_QUIT);
    }

    // The chooser runs its own loop until a folder is chosen or it is cancelled.
    int browse_folder(const char* message, char* out, size_t out_size) override {
        FolderChooser chooser(message, nullptr);
        int x = 0, y = 0;
        if (pointer(&x, &y)) chooser.mouse_move(x, y);
        bool quit = false;
        // Nothing in it moves by itself: it draws after input and waits for more.
        chooser.draw(pixels_);
        present(pixels_);
        while (chooser.state() == FolderChooser::State::Open) {
            SDL_Event e;
            if (!SDL_WaitEvent(&e)) break;
            do {
                handle(chooser, e, &quit);
            } while (SDL_PollEvent(&e));
            chooser.draw(pixels_);
            present(pixels_);
        }
        if (quit) {
            // Closing the window while choosing closes the launcher too.
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        }
        struct stat st;
        const std::string& path = chooser.chosen();
        if (chooser.state() != FolderChooser::State::Chosen || path.size() >= out_size ||
            stat(path.c_str(), &st) != 0) {
            return -1;
        }
        std::memcpy(out, path.c_str(), path.size() + 1);
        return 0;
    }

private:
    static void handle(FolderChooser& c, const SDL_Event& e, bool* quit) {
        using Key = FolderChooser::Key;
        switch (e.type) {
            case SDL_QUIT:
                *quit = true;
                c.key(Key::Cancel);
                break;
            case SDL_MOUSEMOTION:
                c.mouse_move(e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) c.mouse_down(e.button.x, e.button.y, e.button.clicks);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) c.mouse_up(e.button.x, e.button.y);
                break;
            case SDL_MOUSEWHEEL:
                c.wheel(-3 * e.wheel.y);
                break;
            case SDL_DROPFILE:
                c.drop(e.drop.file);
                SDL_free(e.drop.file);
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode k = e.key.keysym.sym;
                const bool repeat = e.key.repeat != 0;
                switch (k) {
                    case SDLK_UP:
                        c.key(Key::Up);
                        break;
                    case SDLK_DOWN:
                        c.key(Key::Down);
                        break;
                    case SDLK_PAGEUP:
                        c.key(Key::PageUp);
                        break;
                    case SDLK_PAGEDOWN:
                        c.key(Key::PageDown);
                        break;
                    case SDLK_HOME:
                        c.key(Key::Home);
                        break;
                    case SDLK_END:
                        c.key(Key::End);
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        c.key(Key::Activate, repeat);
                        break;
                    case SDLK_BACKSPACE:
                    case SDLK_LEFT:
                        c.key(Key::Parent, repeat);
                        break;
                    case SDLK_ESCAPE:
                        c.key(Key::Cancel, repeat);
                        break;
                    default:
                        if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) c.jump(static_cast<char>(k));
                        break;
                }
                break;
            }
            default:
                break;
        }
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    uint32_t* pixels_;
};

// The launcher's input in an SDL event; false for events it ignores.
bool translate(const SDL_Event& e, LauncherEvent* out) {
    switch (e.type) {
        case SDL_QUIT:
            *out = {LauncherEvent::Quit};
            return true;
        case SDL_MOUSEMOTION:
            *out = {LauncherEvent::MouseMove};
            out->x = e.motion.x;
            out->y = e.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            *out = {e.type == SDL_MOUSEBUTTONDOWN ? LauncherEvent::LeftDown : LauncherEvent::LeftUp};
            out->x = e.button.x;
            out->y = e.button.y;
            out->clicks = e.button.clicks;
            return true;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE:
                    *out = {LauncherEvent::Confirm};
                    break;
                case SDLK_ESCAPE:
                    *out = {LauncherEvent::Escape};
                    break;
                default:
                    return false;
            }
            out->repeat = e.key.repeat != 0;
            return true;
        default:
            return false;
    }
}

// An SDL hint set while it lives; then it is what it was before.
class ScopedHint {
public:
    ScopedHint(const char* name, const char* value) : name_(name) {
        const char* was = SDL_GetHint(name);
        had_ = was != nullptr;
        if (had_) was_ = was;
        SDL_SetHint(name, value);
    }
    ~ScopedHint() {
        if (had_) {
            SDL_SetHint(name_, was_.c_str());
        } else {
            SDL_ResetHint(name_);
        }
    }
    ScopedHint(const ScopedHint&) = delete;
    ScopedHint& operator=(const ScopedHint&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string was_;
};

void report(const char* what) { std::fprintf(stderr, "qx: launcher: %s: %s\n", what, SDL_GetError()); }

constexpr int kFullWidth = 1280, kFullHeight = 960;

}  // namespace

void launcher_fit_size(int usable_w, int usable_h, int* w, int* h) {
    if (usable_w >= kFullWidth && usable_h >= kFullHeight) {
        *w = kFullWidth;
        *h = kFullHeight;
        return;
    }
    int fw = std::min(usable_w, usable_h / 3 * 4);
    fw -= fw % 4;
    fw = std::max(fw, 320);
    *w = fw;
    *h = fw / 4 * 3;
}

SDL_Window* launcher_open_window(SDL_Renderer** renderer) {
    int w = kFullWidth, h = kFullHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) launcher_fit_size(usable.w, usable.h, &w, &h);
    SDL_Window* window = SDL_CreateWindow("Quavix - Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return nullptr;
    {
        // SDL's software renderer, drawing into the window's own surface (not
        // one that SDL would show through GL in its turn): a still screen
        // that changes a button at a time costs little to show that way,
        // where presenting through GL (Mesa's software GL on many desktops)
        // costs milliseconds a frame. Asked for only here: the game's window
        // keeps its accelerated renderer. Either named in the environment
        // (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) wins.
        const ScopedHint driver(SDL_HINT_RENDER_DRIVER, "software");
        const ScopedHint surface(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        *renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!*renderer) *renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (!*renderer) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // The frame that the window manager adds must fit as well. Fitted once
    // the renderer is made: making it may make the window anew.
    sdl_fit_window(window, [](int, int, int avail_w, int avail_h, int* out_w, int* out_h) {
        launcher_fit_size(avail_w, avail_h, out_w, out_h);
    });
    return window;
}

int qx_launcher_run(LauncherConfig* cfg, const char* session_game) {
    if (sdl_init_visible_video(SDL_INIT_EVENTS) != 0) {
        report("cannot start SDL video");
        return -1;
    }
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = launcher_open_window(&renderer);
    if (!window) {
        report("cannot open the window");
        return -1;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             kLauncherWidth, kLauncherHeight);
    std::vector<uint32_t> pixels;
    if (texture) {
        try {
            pixels.assign(static_cast<size_t>(kLauncherWidth) * kLauncherHeight, 0);
        } catch (const std::bad_alloc&) {
            SDL_SetError("out of memory for the screen");
        }
    }
    if (pixels.empty()) {
        report("cannot set up drawing");
        if (texture) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        return -1;
    }
    SDL_RenderSetLogicalSize(renderer, kLauncherWidth, kLauncherHeight);
    retro_set_button_theme(&g_theme);

    SdlHost host(window, renderer, texture, pixels.data());
    LauncherSession session(cfg, pixels.data(), &host, session_game);
    // A frame is drawn when what it shows may change: after input that does
    // more than move the pointer within a button or off them, and when the
    // launch button blinks; the window shows its last frame again when it
    // needs it. Between these the launcher waits for events.
    const Uint64 opened = SDL_GetTicks64();
    const auto clock = [opened] { return static_cast<int32_t>((SDL_GetTicks64() - opened) * kFramesPerSecond / 1000); };
    bool draw = true;
    const bool every_frame = switch_on(Switch::present_every_tick);  // for benchmarks
    while (session.running()) {
        session.begin_frame();
        const int hovered = session.hovered();
        int wait_ms = -1;
        if (!draw && session.status().ready) {
            // Up to the next change of the launch button's blink.
            const Uint64 frame =
                (static_cast<Uint64>(session.status().tick) / kLaunchBlinkFrames + 1) * kLaunchBlinkFrames;
            const Uint64 next = (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
            const Uint64 now = SDL_GetTicks64() - opened;
            wait_ms = next > now ? static_cast<int>(next - now) : 0;
        }
        bool show = false;
        const auto take = [&](SDL_Event& e) {
            if (sdl_needs_picture(e)) show = true;
            if (e.type == SDL_DROPFILE) {
                LauncherEvent drop{LauncherEvent::Drop};
                drop.path = e.drop.file;
                session.handle(drop);
                SDL_free(e.drop.file);
                draw = true;
                return;
            }
            LauncherEvent le{LauncherEvent::Quit};
            if (!translate(e, &le)) return;
            session.handle(le);
            if (le.kind != LauncherEvent::MouseMove || session.hovered() != hovered) draw = true;
        };
        SDL_Event e;
        bool blink = false;
        if (!draw) {
            if (SDL_WaitEventTimeout(&e, wait_ms)) {
                take(e);
            } else {
                blink = true;  // the blink's time
            }
        }
        while (SDL_PollEvent(&e)) take(e);
        if (draw) {
            session.set_clock(clock());
            session.end_frame();
            draw = false;
            show = true;
        } else if (blink) {
            // Nothing else changed: the button alone is drawn and uploaded.
            session.set_clock(clock());
            const LauncherButton& b = session.redraw_launch_button();
            const SDL_Rect area{b.x, b.y, b.w, b.h};
            if (!show && session.running()) host.present_area(pixels.data(), &area);
        }
        if (show && session.running()) host.present(pixels.data());
        if (every_frame) {  // as the launcher drew before it waited for changes
            SDL_Delay(1000 / kFramesPerSecond);
            draw = true;
        }
    }

    retro_set_button_theme(nullptr);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return session.result();
}
