#include "host/platform.h"

#include <SDL.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "core/switches.h"
#include "host/capture.h"
#include "host/poll.h"
#include "host/sdl_video.h"
#include "host/thread_times.h"
#include "host/script.h"
#include "host/vga.h"
#include "host/watchdog.h"

PlatformOptions g_o;
SDL_Window* g_win = nullptr;
SDL_Renderer* g_ren = nullptr;
SDL_Texture* g_tex = nullptr;
int32_t g_tex_h = 0;
uint32_t g_px[kHostPixW * kHostPixH];
double g_present_us = kDefaultPresentUs;
double g_t_present_ms = 0.0;
double g_t_present_cpu_ms = 0.0;
double g_t_sleep_ms = 0.0;
int32_t g_paused = 0;
HostKeyHook g_host_key_hook = nullptr;
HostExitFn g_exit_fn = nullptr;
int32_t g_fire_held = 0;
uint8_t g_swallowed[kSdlScancodes];

static HostAudio s_audio{};
static HostAudioAhead s_audio_ahead{};
static HostCheat s_cheat{};
static int s_tex_w = 0;  // width the texture was made for

// What the window showed at its last present: the generations of the VGA
// state it was made from, and that state itself (the displayed bytes of the
// planes from the display start on, the DAC, its mask, the CRT controller),
// so that a frame whose writes change nothing that shows (a cursor drawn
// again in place, a palette set to itself, a flip to a page that holds the
// same picture) is not presented again. Not valid before the first
// present, and when the window needs its picture again (shown, exposed,
// resized).
namespace {
struct ShownFrame {
    bool valid;
    uint32_t look_gen;
    uint32_t block_gen[kVgaBlocks];
    uint32_t span;                     // displayed bytes of each plane
    uint8_t planes[4][kVgaPlaneSize];  // those bytes, from the display start on
    uint8_t dac[256][3];
    uint8_t dac_mask;
    uint8_t crtc[kVgaCrtcRegs];  // the display start aside
    uint16_t start;              // the display start
};

// QX_PRESENT_LOG: the frames presented in a second of host time, and what
// made each differ from the frame shown before it (one frame may count
// under several).
struct PresentCauses {
    uint32_t frames;
    uint32_t window;  // nothing shown yet, or the window asked for its picture
    uint32_t flip;    // another display start
    uint32_t page;    // the displayed bytes, under the same display start
    uint32_t dac;
    uint32_t mask;
    uint32_t crtc;  // a CRT controller register besides the display start
};
}  // namespace
static ShownFrame s_shown{};
static bool s_every_tick = false;   // QX_PRESENT_EVERY_TICK
static bool s_present_log = false;  // QX_PRESENT_LOG
static PresentCauses s_causes{};
static uint64_t s_causes_second = 0;

static constexpr char kWindowTitle[] = "Quavix  -  arrows move, D/Ctrl fire, Space/Enter select, Esc skip";
static constexpr int64_t kMaxWindowSide = 16384;
static constexpr int32_t kScanLeftCtrl = 224;
static constexpr int32_t kScanD = 7;

// --- keyboard ------------------------------------------------------------------

namespace {
struct XtKeys {
    uint8_t n;
    uint8_t code[2];
};
}  // namespace

// SDL scancode -> XT set-1 make codes. No E0h prefixes: the cursor keys send
// the keypad codes. D is the fire key (Ctrl + D), C the bomb key (Alt + C).
static constexpr std::array<XtKeys, kSdlScancodes> make_xt_table() {
    std::array<XtKeys, kSdlScancodes> t{};
    auto one = [&t](int sdl, uint8_t code) { t[sdl] = XtKeys{1, {code, 0}}; };
    constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) one(4 + i, letters[i]);
    t[kScanD] = XtKeys{2, {0x1D, 0x20}};
    t[6] = XtKeys{2, {0x38, 0x2E}};
    for (int i = 0; i < 9; ++i) one(30 + i, static_cast<uint8_t>(0x02 + i));  // 1-9
    one(39, 0x0B);                                                            // 0
    one(40, 0x1C);
    one(88, 0x1C);  // Return, keypad Enter
    one(41, 0x01);
    one(42, 0x0E);
    one(43, 0x0F);
    one(44, 0x39);
    one(45, 0x0C);
    one(46, 0x0D);
    one(54, 0x33);
    one(55, 0x34);
    one(56, 0x35);
    for (int i = 0; i < 10; ++i) one(58 + i, static_cast<uint8_t>(0x3B + i));  // F1-F10
    one(74, 0x47);
    one(95, 0x47);  // Home, keypad 7
    one(75, 0x49);
    one(97, 0x49);  // Page Up, keypad 9
    one(77, 0x4F);
    one(89, 0x4F);  // End, keypad 1
    one(78, 0x51);
    one(91, 0x51);  // Page Down, keypad 3
    one(79, 0x4D);
    one(94, 0x4D);  // Right, keypad 6
    one(80, 0x4B);
    one(92, 0x4B);  // Left, keypad 4
    one(81, 0x50);
    one(90, 0x50);  // Down, keypad 2
    one(82, 0x48);
    one(96, 0x48);  // Up, keypad 8
    one(224, 0x1D);
    one(228, 0x1D);  // Ctrl
    one(225, 0x2A);
    one(229, 0x36);  // Shift
    one(226, 0x38);
    one(230, 0x38);  // Alt
    return t;
}
static constexpr std::array<XtKeys, kSdlScancodes> kXt = make_xt_table();

int sdl_to_xt(int32_t scancode, uint8_t out[2]) {
    if (scancode < 0 || scancode >= kSdlScancodes) return 0;
    const XtKeys& k = kXt[static_cast<size_t>(scancode)];
    out[0] = k.code[0];
    out[1] = k.code[1];
    return k.n;
}

void key_event(int32_t scancode, int32_t down) {
    if (scancode < 0 || scancode >= kSdlScancodes) return;
    if (down && g_host_key_hook && g_host_key_hook(scancode)) {
        g_swallowed[scancode] = 1;
        return;
    }
    if (!down && g_swallowed[scancode]) {
        g_swallowed[scancode] = 0;
        return;
    }
    if (scancode == kScanLeftCtrl || scancode == kScanD) g_fire_held = down ? 1 : 0;
    if (down && s_cheat.on_key) s_cheat.on_key(scancode);
    uint8_t make[2];
    const int n = sdl_to_xt(scancode, make);
    if (down) {
        for (int i = 0; i < n; ++i) key_queue_push(make[i]);
    } else {
        for (int i = n - 1; i >= 0; --i) key_queue_push(static_cast<uint8_t>(make[i] | 0x80));
    }
}

void platform_set_key_hook(HostKeyHook hook) { g_host_key_hook = hook; }
void platform_set_exit(HostExitFn callback) { g_exit_fn = callback; }
void platform_set_audio(const HostAudio& audio) {
    s_audio = audio;
    s_audio_ahead = HostAudioAhead{};
}
void platform_set_audio_ahead(const HostAudioAhead& ahead) { s_audio_ahead = ahead; }
void platform_set_cheat(const HostCheat& cheat) { s_cheat = cheat; }
const HostAudio& platform_audio() { return s_audio; }
const HostAudioAhead& platform_audio_ahead() { return s_audio_ahead; }
const HostCheat& platform_cheat() { return s_cheat; }
int32_t platform_sample_rate() {
    const int32_t rate = s_audio.sample_rate ? s_audio.sample_rate() : 0;
    return rate > 0 ? rate : 44100;
}

// --- notices over the picture ---------------------------------------------------

// Each notice's panel as its drawing function left it; the picture of all of
// them one below the other, in the texture the presenter lays over the
// game's. The panels are drawn, and the picture made and handed to the
// texture, as a notice comes and goes: presenting only copies the texture.
namespace {
struct Notice {
    int id;  // 0: no notice here
    double until_us;
    int rows;
    uint32_t pixels[kHostNoticeW * kHostNoticeH];
};
}  // namespace
static HostNoticeDraw s_notice_draw = nullptr;
static Notice s_notices[kHostNotices];
static int s_notices_up = 0;
static int s_last_notice_id = 0;
static uint32_t s_notice_picture[kHostNoticeW * kHostNoticeH];
static SDL_Texture* s_notice_tex = nullptr;
// The rows of the notices' picture that the player types in (none when
// s_clear_top >= s_clear_bottom).
static int s_clear_top = 0, s_clear_bottom = 0;

void platform_set_notice(HostNoticeDraw draw) { s_notice_draw = draw; }

// The next notice up after the one of id `after` in the order they were told
// (their ids grow); null when none is.
static const Notice* notice_after(int after) {
    const Notice* next = nullptr;
    for (const Notice& n : s_notices) {
        if (n.id > after && (!next || n.id < next->id)) next = &n;
    }
    return next;
}

// The picture of the notices up, in the order they were told, into the
// texture: from kHostNoticeTop down, and what does not fit above
// kHostNoticeBottom is cut. While rows are typed in, they stand between the
// farther end of the picture and those rows instead: at its bottom (as
// far down as they fit) below rows in its upper half, else at its top.
static void show_notices() {
    s_shown.valid = false;  // the window's picture is presented again
    if (!s_notice_tex || s_notices_up == 0) return;
    std::memset(s_notice_picture, 0, sizeof s_notice_picture);
    int row = kHostNoticeTop, end = kHostNoticeBottom;
    if (s_clear_top < s_clear_bottom) {
        const bool below = s_clear_top + s_clear_bottom <= kHostNoticeH;
        row = below ? s_clear_bottom + kHostNoticeGap : kHostNoticeGap;
        end = below ? kHostNoticeH - kHostNoticeGap : s_clear_top - kHostNoticeGap;
        if (below) {
            int all = -kHostNoticeGap;
            for (const Notice* n = notice_after(0); n; n = notice_after(n->id)) all += n->rows + kHostNoticeGap;
            row = std::max(row, end - all);
        }
    }
    for (const Notice* n = notice_after(0); n && row < end; n = notice_after(n->id)) {
        const int rows = std::min(n->rows, end - row);
        std::memcpy(s_notice_picture + row * kHostNoticeW, n->pixels,
                    sizeof(uint32_t) * static_cast<size_t>(rows) * kHostNoticeW);
        row += rows + kHostNoticeGap;
    }
    watchdog_host_enter();
    SDL_UpdateTexture(s_notice_tex, nullptr, s_notice_picture, kHostNoticeW * 4);
    watchdog_host_leave();
}

static void take_notice_down(Notice& n) {
    n.id = 0;
    --s_notices_up;
}

static void notices_clear() {
    for (Notice& n : s_notices) n.id = 0;
    s_notices_up = 0;
    s_clear_top = s_clear_bottom = 0;
}

int platform_notice(const char* text, double seconds) {
    if (!g_win || !g_ren || !s_notice_draw) return 0;
    watchdog_host_enter();
    if (!s_notice_tex) {
        s_notice_tex =
            SDL_CreateTexture(g_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kHostNoticeW, kHostNoticeH);
        if (s_notice_tex) SDL_SetTextureBlendMode(s_notice_tex, SDL_BLENDMODE_BLEND);
    }
    Notice* place = s_notices;  // a free one, else the oldest
    for (Notice& n : s_notices) {
        if (place->id != 0 && (n.id == 0 || n.id < place->id)) place = &n;
    }
    if (place->id != 0) take_notice_down(*place);
    std::memset(place->pixels, 0, sizeof place->pixels);
    const std::string shown = sdl_player_text(text);
    place->rows = std::clamp(s_notice_draw(shown.c_str(), place->pixels), 0, kHostNoticeH);
    place->id = ++s_last_notice_id;
    place->until_us = static_cast<double>(platform_now_us()) + seconds * 1e6;
    ++s_notices_up;
    show_notices();
    watchdog_host_leave();
    return place->id;
}

void platform_notice_end(int id) {
    for (Notice& n : s_notices) {
        if (id != 0 && n.id == id) {
            take_notice_down(n);
            show_notices();
        }
    }
}

int platform_notices_up() {
    if (s_notices_up == 0) return 0;
    const double now = static_cast<double>(platform_now_us());
    bool over = false;
    for (Notice& n : s_notices) {
        if (n.id != 0 && n.until_us <= now) {
            take_notice_down(n);
            over = true;
        }
    }
    if (over) show_notices();
    return s_notices_up;
}

bool platform_notice_up(int id) {
    platform_notices_up();  // those whose time is over go down
    for (const Notice& n : s_notices) {
        if (id != 0 && n.id == id) return true;
    }
    return false;
}

void platform_notices_clear_of(int top, int bottom) {
    int picture_top = std::clamp(top, 0, kHostNoticeH / 2) * 2;
    int picture_bottom = std::clamp(bottom, 0, kHostNoticeH / 2) * 2;
    if (picture_top >= picture_bottom) picture_top = picture_bottom = 0;
    if (picture_top == s_clear_top && picture_bottom == s_clear_bottom) return;
    s_clear_top = picture_top;
    s_clear_bottom = picture_bottom;
    if (s_notices_up > 0) show_notices();
}

bool platform_notices_kept_clear(int* top, int* bottom) {
    *top = s_clear_top / 2;
    *bottom = s_clear_bottom / 2;
    return s_clear_top < s_clear_bottom;
}

// When the first notice up is to go down (infinity: none is).
static double notices_until_us() {
    double until = std::numeric_limits<double>::infinity();
    for (const Notice& n : s_notices) {
        if (n.id != 0) until = std::min(until, n.until_us);
    }
    return until;
}

// --- time --------------------------------------------------------------------------

uint64_t platform_counter() { return SDL_GetPerformanceCounter(); }

double platform_sleep_ms(uint32_t ms) {
    const uint64_t t0 = platform_now_us();
    SDL_Delay(ms);
    return static_cast<double>(platform_now_us() - t0);
}

double platform_sleep_until_us(double until) {
    const uint64_t t0 = platform_now_us();
    const double left = until - static_cast<double>(t0);
    if (left <= 0) return 0;
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    const auto ns = static_cast<int64_t>(left * 1000);
    at.tv_sec += static_cast<time_t>(ns / 1000000000);
    at.tv_nsec += static_cast<long>(ns % 1000000000);
    if (at.tv_nsec >= 1000000000) {
        at.tv_nsec -= 1000000000;
        ++at.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
    return static_cast<double>(platform_now_us() - t0);
}

double platform_wait_events_until_us(double until) {
    until = std::min(until, notices_until_us());  // a notice that goes down is presented so
    const uint64_t t0 = platform_now_us();
    const double left = until - static_cast<double>(t0);
    if (left <= 0) return 0;
    watchdog_host_enter();
    if (std::isinf(until)) {
        SDL_WaitEvent(nullptr);
    } else {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(std::ceil(left / 1000), 3.6e6)));
    }
    watchdog_host_leave();
    return static_cast<double>(platform_now_us() - t0);
}

// --- window ------------------------------------------------------------------------

bool platform_presents_every_tick() { return s_every_tick; }

// The bytes of each plane that the displayed rows are read from (as
// presenting reads them), from the display start on (wrapping).
static uint32_t displayed_span() {
    const uint32_t stride = uint32_t{g_vga.crtc[CRTC_OFFSET]} * 2;
    const uint32_t groups = static_cast<uint32_t>(std::min(vga_width(&g_vga), kHostPixW) + 3) / 4;
    return std::min<uint32_t>(static_cast<uint32_t>(vga_height(&g_vga) - 1) * stride + groups, kVgaPlaneSize);
}

// Copies (to the shown frame) or compares n displayed bytes of plane p.
static void copy_displayed(int p, uint32_t n) {
    const uint32_t start = vga_start_addr(&g_vga), first = std::min<uint32_t>(n, kVgaPlaneSize - start);
    std::memcpy(s_shown.planes[p], g_vga.planes[p] + start, first);
    std::memcpy(s_shown.planes[p] + first, g_vga.planes[p], n - first);
}
static bool displayed_as_shown(int p, uint32_t n) {
    const uint32_t start = vga_start_addr(&g_vga), first = std::min<uint32_t>(n, kVgaPlaneSize - start);
    return std::memcmp(s_shown.planes[p], g_vga.planes[p] + start, first) == 0 &&
           std::memcmp(s_shown.planes[p] + first, g_vga.planes[p], n - first) == 0;
}

// The CRT controller's registers with the display start as zero.
static void crtc_but_start(uint8_t (&out)[kVgaCrtcRegs]) {
    std::memcpy(out, g_vga.crtc, sizeof out);
    out[CRTC_START_HI] = out[CRTC_START_LO] = 0;
}

// Prints the counts of a second once it is over, stamped with the system's
// monotonic clock (so that a tool reading the log can place it).
static void present_log_second() {
    const uint64_t second = platform_now_us() / 1000000;
    if (second == s_causes_second) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr,
                 "[%3llus] presented %u: window %u, page flip %u, shown page written %u, DAC %u, pixel mask %u, "
                 "CRTC %u (monotonic %.3f s)\n",
                 static_cast<unsigned long long>(s_causes_second), s_causes.frames, s_causes.window, s_causes.flip,
                 s_causes.page, s_causes.dac, s_causes.mask, s_causes.crtc,
                 static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
    s_causes = PresentCauses{};
    s_causes_second = second;
}

// Counts the frame about to be shown by what differs from the one shown.
static void note_present_cause() {
    present_log_second();
    ++s_causes.frames;
    if (!s_shown.valid) {
        ++s_causes.window;
        return;
    }
    uint8_t crtc[kVgaCrtcRegs];
    crtc_but_start(crtc);
    const bool flip = vga_start_addr(&g_vga) != s_shown.start;
    bool page = false;
    for (int p = 0; p < 4 && !flip && !page && displayed_span() == s_shown.span; ++p) {
        page = !displayed_as_shown(p, s_shown.span);
    }
    s_causes.flip += flip;
    s_causes.page += page;
    s_causes.dac += std::memcmp(s_shown.dac, g_vga.dac, sizeof s_shown.dac) != 0;
    s_causes.mask += s_shown.dac_mask != g_vga.dac_mask;
    s_causes.crtc += std::memcmp(s_shown.crtc, crtc, sizeof crtc) != 0;
}

bool platform_frame_changed() {
    if (s_present_log) present_log_second();
    platform_notices_up();  // those whose time is over go down
    if (s_every_tick || !s_shown.valid) return true;
    // Nothing written that shows: the same frame, without a look at it.
    bool written = s_shown.look_gen != g_vga.look_gen;
    uint32_t first = 0, count = 0;
    const uint32_t span = displayed_span();
    vga_blocks(vga_start_addr(&g_vga), span, &first, &count);
    for (uint32_t k = 0; k < count && !written; ++k) {
        const uint32_t b = (first + k) % kVgaBlocks;
        written = s_shown.block_gen[b] != g_vga.block_gen[b];
    }
    if (!written) return false;
    uint8_t crtc[kVgaCrtcRegs];
    crtc_but_start(crtc);
    if (span != s_shown.span || s_shown.dac_mask != g_vga.dac_mask ||
        std::memcmp(s_shown.crtc, crtc, sizeof crtc) != 0 ||
        std::memcmp(s_shown.dac, g_vga.dac, sizeof s_shown.dac) != 0) {
        return true;
    }
    for (int p = 0; p < 4; ++p) {
        if (!displayed_as_shown(p, span)) return true;
    }
    // It shows what was shown: the writes so far are taken as seen.
    s_shown.look_gen = g_vga.look_gen;
    std::memcpy(s_shown.block_gen, g_vga.block_gen, sizeof s_shown.block_gen);
    return false;
}

// Takes the state that the window now shows.
static void note_shown() {
    s_shown.valid = true;
    s_shown.look_gen = g_vga.look_gen;
    std::memcpy(s_shown.block_gen, g_vga.block_gen, sizeof s_shown.block_gen);
    s_shown.span = displayed_span();
    for (int p = 0; p < 4; ++p) copy_displayed(p, s_shown.span);
    std::memcpy(s_shown.dac, g_vga.dac, sizeof s_shown.dac);
    s_shown.dac_mask = g_vga.dac_mask;
    crtc_but_start(s_shown.crtc);
    s_shown.start = vga_start_addr(&g_vga);
}

static void destroy_window() {
    notices_clear();
    if (s_notice_tex) SDL_DestroyTexture(s_notice_tex);
    s_notice_tex = nullptr;
    if (g_tex) SDL_DestroyTexture(g_tex);
    if (g_ren) SDL_DestroyRenderer(g_ren);
    if (g_win) SDL_DestroyWindow(g_win);
    g_tex = nullptr;
    g_ren = nullptr;
    g_win = nullptr;
    g_tex_h = 0;
    s_tex_w = 0;
    s_shown.valid = false;
}

// The run's own clock from now on, and the poll's run-wide state anew.
static void start_clock() { poll_reset(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency()); }

static void (*s_window_made)() = nullptr;
void platform_set_window_made(void (*hook)()) { s_window_made = hook; }

int platform_init(const PlatformOptions* options) {
    g_o = *options;
    if (g_o.scale <= 0) g_o.scale = 3;
    g_paused = 0;
    g_fire_held = 0;
    std::memset(g_swallowed, 0, sizeof g_swallowed);
    g_present_us = kDefaultPresentUs;
    g_t_present_ms = g_t_present_cpu_ms = g_t_sleep_ms = 0.0;
    s_every_tick = switch_on(Switch::present_every_tick);
    s_present_log = switch_on(Switch::present_log);
    s_causes = PresentCauses{};
    s_causes_second = 0;
    notices_clear();
    start_clock();
    script_load(g_o.keys, g_o.shots, g_o.seconds);
    capture_reset();
    record_open();

    if (g_o.headless) {
        if (g_o.wav && *g_o.wav) wav_open(g_o.wav);
        return 0;
    }
#ifdef __linux__
    // The idle sleeps of this thread end when asked, not up to the kernel's
    // default 50 us later: what the wait spins after them stays short.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    if (sdl_init_visible_video(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    const int h = g_o.aspect ? 240 : 200;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (g_o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A scale larger than the screen gives the largest window that fits
    // (the logical size keeps the picture's proportions within it).
    // The window opens at the size that fits the usable area of the screen,
    // then, once the window manager's frame is known, the size that fits
    // with the frame.
    int64_t w_px = int64_t{320} * g_o.scale, h_px = int64_t{h} * g_o.scale;
    if (w_px > kMaxWindowSide) {  // no screen is that large: same proportions, in range
        h_px = h_px * kMaxWindowSide / w_px;
        w_px = kMaxWindowSide;
    }
    int win_w = static_cast<int>(w_px), win_h = static_cast<int>(h_px);
    SDL_Rect usable;
    if (!g_o.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        sdl_fit_size(win_w, win_h, usable.w, usable.h, &win_w, &win_h);
    }
    g_win = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h, flags);
    if (g_win) SDL_ShowWindow(g_win);
    if (g_win) g_ren = SDL_CreateRenderer(g_win, -1, SDL_RENDERER_ACCELERATED);
    if (!g_win || !g_ren) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        destroy_window();
        return -1;
    }
    // Once the renderer is made (making it may make the window anew).
    if (!g_o.fullscreen) sdl_fit_window(g_win);
    SDL_RenderSetLogicalSize(g_ren, 320, h);
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(g_win);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        g_present_us = 1e6 / std::min(mode.refresh_rate, 70);
    }
    SDL_RaiseWindow(g_win);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (s_window_made) s_window_made();
    // A windowed run's own clock starts once its window is made: making it
    // can take seconds on a loaded machine.
    start_clock();
    return 0;
}

// Processor time of the calling thread, in milliseconds.
static double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

void platform_present() {
    if (!g_ren) return;
    watchdog_host_enter();
    const uint64_t t0 = platform_now_us();
    const double cpu0 = thread_cpu_ms();
    ++g_st.frames;
    const int w = std::min(vga_width(&g_vga), kHostPixW);
    const int h = vga_height(&g_vga);
    if (!g_tex || h != g_tex_h || w != s_tex_w) {
        if (g_tex) SDL_DestroyTexture(g_tex);
        g_tex = SDL_CreateTexture(g_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        g_tex_h = h;
        s_tex_w = w;
    }
    vga_render_argb(&g_vga, g_px, w);
    SDL_RenderClear(g_ren);
    if (g_tex) {
        SDL_UpdateTexture(g_tex, nullptr, g_px, 4 * w);
        SDL_RenderCopy(g_ren, g_tex, nullptr, nullptr);
    }
    if (s_notices_up > 0 && s_notice_tex) SDL_RenderCopy(g_ren, s_notice_tex, nullptr, nullptr);
    SDL_RenderPresent(g_ren);
    if (s_present_log) note_present_cause();
    note_shown();
    g_t_present_ms += static_cast<double>(platform_now_us() - t0) / 1000;
    g_t_present_cpu_ms += thread_cpu_ms() - cpu0;
    watchdog_host_leave();
}

void platform_drain_events() {
    watchdog_host_enter();  // a close leaves the section by the exit's jump
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            if (g_exit_fn) g_exit_fn(0);
        } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !e.key.repeat) {
            key_event(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        } else if (sdl_needs_picture(e)) {
            s_shown.valid = false;
        }
    }
    watchdog_host_leave();
}

void platform_keep_alive() {
    watchdog_beat();    // headless too: a wait outside the game is no stall
    poll_host_step(0);  // the wait is the run's own time; a lag in it is not
    if (!g_win) return;
    platform_drain_events();
    if (platform_frame_changed()) platform_present();
}

void platform_fade_out(int32_t ms) {
    if (g_o.headless || !g_ren) return;
    uint8_t saved[256][3];
    std::memcpy(saved, g_vga.dac, sizeof saved);
    const auto step_ms = static_cast<uint32_t>(std::max(ms, 0) / 32);
    for (int n = 31; n >= 0; --n) {
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) g_vga.dac[i][c] = static_cast<uint8_t>(saved[i][c] * n >> 5);
        }
        platform_present();
        platform_drain_events();
        poll_host_step(step_ms * 1000.0);  // a fade that lags is paced as a poll is
        platform_sleep_ms(step_ms);
    }
}

void platform_toggle_pause() {
    if (g_o.headless) return;
    g_paused = !g_paused;
    if (s_audio.pause) s_audio.pause(g_paused);
}

void platform_clear_pause() {
    if (!g_paused) return;
    g_paused = 0;
    if (s_audio.pause) s_audio.pause(0);
}

void platform_shutdown() {
    headless_audio_finish();
    wav_close();
    destroy_window();
}

HostStats* platform_stats(HostStats* out) {
    if (g_o.verbose && !g_o.headless) {
        std::fprintf(stderr, "host time: present %.0f ms, idle sleep %.0f ms\n", g_t_present_ms, g_t_sleep_ms);
    }
    *out = g_st;
    return out;
}
