// The host as the player meets it: the SDL window that shows the VGA frame,
// the keyboard (host keys to XT scan codes), the exit and key hooks, the BIOS
// key read behind getch, the fade to black between programs, pause,
// shutdown and the end-of-run counters. Emulation thread only.
#pragma once

#include <cstdint>
#include <limits>

struct CpuRegs;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The host options that main fills from the command line and the launcher.
// The texts are borrowed (argv or the launcher record) and must outlive the
// run; null or empty means "not given".
struct PlatformOptions {
    int32_t headless;    // --headless: no window, virtual clock
    double seconds;      // --seconds S: run limit; 0 = none
    const char* wav;     // --wav F: WAV output, headless only
    const char* shots;   // --shots T:file.ppm,...
    const char* record;  // --record DIR: frame recording folder
    double record_fps;   // --record-fps N; 0 = 60 frames a second
    const char* keys;    // --keys T:KEY[~H],...
    int32_t scale;       // --scale N; 0 or below becomes 3
    int32_t fullscreen;  // --fullscreen: desktop full screen
    int32_t aspect;      // show 320x200 at 4:3 (logical height 240)
    int32_t autofire;    // fire pulses while the fire key is held
    int32_t verbose;     // --verbose: traces and end-of-run counters
};

// End-of-run counters, in this order.
struct HostStats {
    uint64_t timer_irqs;  // IRQ0 deliveries
    uint64_t other_irqs;  // IRQ1 and IRQ7 deliveries
    uint64_t frames;      // presents, or frame periods when headless
    uint64_t idle_polls;
    uint64_t polls;
};

// Draws the panel of a notice's text into pixels (kHostNoticeW x
// kHostNoticeH, 0xAARRGGBB, all zero where the game's picture is to show)
// from its top row on, and gives the rows it takes. Called once, as the
// notice is told (not while presenting).
using HostNoticeDraw = int (*)(const char* text, uint32_t* pixels);
// Takes a key press (SDL scancode) away from the game when it answers non-zero.
using HostKeyHook = int (*)(int32_t scancode);
// Asked to end the run (0: window closed or --seconds over); does not return.
using HostExitFn = void (*)(int32_t code);

// The audio side as the host uses it. main connects the mixer here
// (audio_sample_rate, audio_render, audio_pause, ctvoice_pump); any entry may
// be null: the rate is then 44100, headless audio is silence, and pause and
// the voice pump do nothing. Set before the watchdog starts: its thread
// pauses the sound at a stall (host/watchdog.h).
struct HostAudio {
    int32_t (*sample_rate)();
    void (*render)(int16_t* out, uint32_t frames);  // interleaved stereo frames
    void (*pause)(int32_t on);
    void (*voice_pump)();
};

// A headless run may have its audio rendered ahead on a second thread: post
// queues `frames` more frames after those posted before (false: no room
// until finished frames are taken), take moves up to `max` finished frames
// into out, in order, and gives their number; with `wait` it waits until at
// least one is finished, unless none is outstanding. Null entries: the
// headless step renders through HostAudio::render.
struct HostAudioAhead {
    bool (*post)(uint32_t frames);
    uint32_t (*take)(int16_t* out, uint32_t max, int32_t wait);
};

// The game-side hooks of the cheat key sequence (cheat_on_key on every key
// press that reaches the game, cheat_poll at the start of every poll); null
// entries do nothing.
struct HostCheat {
    void (*on_key)(int32_t scancode);
    void (*poll)(CpuRegs* regs);
};

inline constexpr int kHostPixW = 320;
inline constexpr int kHostPixH = 480;
inline constexpr int kSdlScancodes = 512;
inline constexpr double kDefaultPresentUs = 16666.666666666668;

extern PlatformOptions g_o;
extern SDL_Window* g_win;
extern SDL_Renderer* g_ren;
extern SDL_Texture* g_tex;
extern int32_t g_tex_h;
extern uint32_t g_px[kHostPixW * kHostPixH];
extern double g_present_us;
extern double g_t_present_ms;
extern double g_t_present_cpu_ms;  // of that, on a processor (the calling thread's)
extern double g_t_sleep_ms;
extern int32_t g_paused;
extern HostKeyHook g_host_key_hook;
extern HostExitFn g_exit_fn;
extern int32_t g_fire_held;
extern uint8_t g_swallowed[kSdlScancodes];

// 0 on success, -1 when SDL or the window cannot start (message on stderr).
int platform_init(const PlatformOptions* options);
// Called by platform_init as the last step of making a window, before the
// run's clock starts (null: nothing): tests make the making slow with it.
void platform_set_window_made(void (*hook)());
void platform_present();
// Whether presenting now could show anything else than the window shows:
// the displayed rows of the planes, the DAC, its pixel mask or the CRT
// controller were written since the last present, a notice came or went
// (one whose time is over goes down here), or the window needs its picture
// again (shown, exposed, resized). True before the first present.
bool platform_frame_changed();
// QX_PRESENT_EVERY_TICK (read at platform_init) turns the check above off:
// every frame tick presents, and a paused game presents about once a frame,
// as the window did before it knew what changed. For comparing in benchmarks.
bool platform_presents_every_tick();
void key_event(int32_t scancode, int32_t down);
void platform_set_key_hook(HostKeyHook hook);
void platform_set_exit(HostExitFn callback);
// Also clears the render-ahead connection.
void platform_set_audio(const HostAudio& audio);
void platform_set_audio_ahead(const HostAudioAhead& ahead);
void platform_set_cheat(const HostCheat& cheat);

// --- notices over the picture --------------------------------------------------
//
// A notice is drawn over the game's picture as the window presents it and
// waits for no one: the game goes on under it, and the window's events are
// read as ever (a close ends the run). Up to kHostNotices are up at once,
// one below the other in the order they were told; one told while that
// many are up takes the oldest one's place. Its text is the player's: the
// terminal's tag of a line given as it is printed is left out
// (sdl_player_text); a teller whose line says more or other than a player
// can use gives the notice a text of its own.

// The picture the notices are drawn in, laid over the whole of the game's
// (two of its rows to a row of the game's 320 x 200).
inline constexpr int kHostNoticeW = 320;
inline constexpr int kHostNoticeH = 400;
inline constexpr int kHostNotices = 3;
// The notices lie between the rows where a stage shows its status: its
// score, weapon and lives along the top (the game's rows 0 to 26) and its
// shield cells along the bottom (from row 180); what does not fit above
// kHostNoticeBottom is cut. kHostNoticeGap rows lie between two notices.
inline constexpr int kHostNoticeTop = 64;
inline constexpr int kHostNoticeBottom = 352;
inline constexpr int kHostNoticeGap = 8;
// How long a notice stays up, on the host clock, unless its teller ends it.
inline constexpr double kHostNoticeSeconds = 8;
inline constexpr double kHostNoticeUntilEnded = std::numeric_limits<double>::infinity();

// What draws the notices (main sets the launcher's font).
void platform_set_notice(HostNoticeDraw draw);
// Tells text over the window for `seconds` (kHostNoticeUntilEnded: until
// platform_notice_end), from the next present on. Nothing without a window
// (a headless run) or without a drawing function: 0. Else the notice's id.
int platform_notice(const char* text, double seconds = kHostNoticeSeconds);
// Takes the notice down now (nothing when it is down already, or for 0).
void platform_notice_end(int id);
// The number of notices up (those whose time is over count no more).
int platform_notices_up();
// Whether the notice is up (false for 0, and once its time is over).
bool platform_notice_up(int id);
// While the player types a line into rows top to bottom (bottom excluded)
// of the game's picture (0 to 199), no notice stands there: they stand at
// the end of the picture farther from those rows, kHostNoticeGap rows in
// from its edge, and what does not fit before the typed rows is cut. top
// >= bottom: none is typed in, and the notices stand between a stage's
// status rows again (so does each new run).
void platform_notices_clear_of(int top, int bottom);
// The rows kept clear (false: none).
bool platform_notices_kept_clear(int* top, int* bottom);
// The next ASCII code of the BIOS key buffer; polls while it is empty.
uint8_t platform_bios_getkey(CpuRegs* regs);
// While the emulation thread waits for something outside the game (another
// program's lock): reads the window's events, as the poll does (a close
// calls the exit callback), and shows the picture again when it changed or
// the window asks for it. Nothing without a window. The wait is the run's
// own time, on the script's clock too: each call is a step of the window's
// pacing (poll_host_step), and only a lag within it does not count.
void platform_keep_alive();
// Fades the DAC to black in 32 steps over about `ms` milliseconds (windowed).
void platform_fade_out(int32_t ms);
void platform_toggle_pause();
// Ends a pause (and the audio's) if one is on: every program starts unpaused.
void platform_clear_pause();
void platform_shutdown();
HostStats* platform_stats(HostStats* out);

// --- used by the poll loop ----------------------------------------------------

// Drains the SDL event queue: a window close calls the exit callback, key
// presses and releases (not repeats) go to key_event.
void platform_drain_events();
// Sleeps about `ms` milliseconds and gives the measured time in microseconds.
double platform_sleep_ms(uint32_t ms);
// Sleeps until the host clock (platform_now_us) reaches `until` on the
// monotonic clock's absolute timer; gives the measured microseconds.
double platform_sleep_until_us(double until);
// Waits until an event is queued (left in the queue) or the host clock
// reaches `until` (infinity: no time limit); gives the measured microseconds.
double platform_wait_events_until_us(double until);
// The high-resolution counter behind the host clock.
uint64_t platform_counter();
// The connections as the poll and the WAV writer use them.
const HostAudio& platform_audio();
const HostAudioAhead& platform_audio_ahead();
const HostCheat& platform_cheat();
int32_t platform_sample_rate();
// The XT set-1 make codes of an SDL scancode (0, 1 or 2 of them).
int sdl_to_xt(int32_t scancode, uint8_t out[2]);
