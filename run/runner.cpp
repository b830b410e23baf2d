#include "run/runner.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/isr.h"
#include "core/memory.h"
#include "core/switches.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/failed_load.h"
#include "run/front.h"
#include "run/game_hooks.h"
#include "dos/heap.h"
#include "dos/host_files.h"
#include "dos/mz.h"
#include "dos/program_files.h"
#include "run/texts.h"
#include "game/music_seq/music_seq.h"
#include "game/voice_fx/voice_fx.h"
#include "host/audio.h"
#include "host/platform.h"
#include "host/poll.h"
#include "host/ports.h"
#include "host/vga.h"
#include "host/voice.h"
#include "host/watchdog.h"
#include "launcher/program_check.h"

ExecRequest g_req;
char g_cur[16];
int32_t qx_skip_intro = 0;
int32_t qx_stage_fade = 1;

static std::jmp_buf s_loop_head;  // every execl and intro skip comes back here

static const ProgramModule* s_modules = g_qx_modules;
static ProgramRowsLookup s_rows_of = program_rows;
static const ProgramRows* s_running = nullptr;  // registration rows of the running program
static char s_image[kHostPathSize];             // its image file

void qx_runner_use(const ProgramModule* modules, ProgramRowsLookup rows) {
    s_modules = modules ? modules : g_qx_modules;
    s_rows_of = rows ? rows : program_rows;
}

static bool tracing() { return switch_on(Switch::trace_exec); }

// --- requests ------------------------------------------------------------------

void set_req(const char* path, int argc, const char* const* argv) {
    g_req = ExecRequest{};
    std::snprintf(g_req.path, sizeof g_req.path, "%s", path ? path : "");
    for (int i = 0; i < argc && i < kReqArgs && argv[i]; ++i) {
        std::snprintf(g_req.args[i], sizeof g_req.args[i], "%s", argv[i]);
        ++g_req.argc;
    }
}

void exec_hook(const char* path, int argc, const char* const* argv) {
    if (qx_stage_fade && std::strncmp(g_cur, "stg", 3) == 0) platform_fade_out(1000);
    set_req(path, argc, argv);
    qx_leave_program();
}

// --- names and tables ------------------------------------------------------------

void qx_program_name(const char* path, char* out, size_t size) {
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    }
    char lower[32];
    size_t n = 0;
    for (; base[n] && n < sizeof lower - 1; ++n) {
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(base[n])));
    }
    lower[n] = '\0';
    if (std::strcmp(lower, "qvx2.dat") == 0) {
        std::snprintf(out, size, "menu");
    } else if (std::strncmp(lower, "qvx", 3) == 0 && lower[3] >= '1' && lower[3] <= '5' &&
               std::strcmp(lower + 4, ".spr") == 0) {
        std::snprintf(out, size, "stg%c", lower[3]);
    } else {
        lower[std::strcspn(lower, ".")] = '\0';
        std::snprintf(out, size, "%s", lower);
    }
}

static const ProgramModule* find_module(const ProgramModule* rows, const char* name) {
    for (const ProgramModule* m = rows; m->name; ++m) {
        if (strcasecmp(m->name, name) == 0) return m;
    }
    return nullptr;
}

const ProgramModule* qx_module_find(const char* name) { return find_module(g_qx_modules, name); }

void qx_call_replaced(CpuRegs* r, uint16_t seg, uint16_t off) {
    for (size_t i = 0; s_running && i < s_running->count; ++i) {
        const RegRow& row = s_running->rows[i];
        if (lin(row.seg, row.off) != lin(seg, off)) continue;
        if (rt_call_count) rt_call_count(r, CallKind::Direct, row.seg, row.off, row.name, row.routine);
        return row.routine(r);
    }
    missing(r, 1, seg, off);
}

void qx_runner_set_rows(const ProgramRows* rows) { s_running = rows; }

const char* qx_running_image() { return s_image; }

// --- files -------------------------------------------------------------------------

uint8_t* read_game_file(const char* name, size_t* size, GameFileLack* lack) {
    char host[kHostPathSize];
    GameFileLack unused;
    if (!lack) lack = &unused;
    if (size) *size = 0;
    *lack = GameFileLack::kNone;
    int err = ENOENT;
    uint64_t file_size = 0;
    std::vector<uint8_t> data;
    if (dos_resolve(name, host, sizeof host, 1) != 0 ||
        host_read_whole(host, true, kGameFileLimit, &data, &err, &file_size) != 0) {
        *lack = err == ENOENT ? GameFileLack::kMissing : GameFileLack::kUnread;
        if (err == HOST_ERR_TOO_LARGE) {
            std::fprintf(stderr, "qx: %s is %llu bytes, more than the %llu MiB a game file may have; not read\n", host,
                         static_cast<unsigned long long>(file_size),
                         static_cast<unsigned long long>(kGameFileLimit >> 20));
        } else if (err != ENOENT) {
            std::fprintf(stderr, "qx: %s: %s\n", host, host_err_text(err));
        }
        return nullptr;
    }
    if (data.empty()) {
        *lack = GameFileLack::kEmpty;
        return nullptr;
    }
    auto* buf = static_cast<uint8_t*>(std::malloc(data.size()));
    if (!buf) {
        *lack = GameFileLack::kUnread;
        return nullptr;
    }
    std::memcpy(buf, data.data(), data.size());
    if (size) *size = data.size();
    return buf;
}

// The unpacked image of a program: the game folder's copy, else the one in
// work/pristine of the current folder. False when neither is a readable
// regular file; *why then tells what is wrong with the game folder's copy.
static bool find_image(const char* upper, char* out, size_t size, int* why) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 0) {
            std::snprintf(out, size, "%s/unpacked/%s.EXE", dos_game_dir(), upper);
        } else {
            std::snprintf(out, size, "work/pristine/%s.EXE", upper);
        }
        int err = 0;
        const int fd = host_open(out, O_RDONLY, false, &err);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (attempt == 0) *why = err;
    }
    return false;
}

// The image name of a program: its name in upper case.
static void image_name(const char* name, char (&upper)[32]) {
    for (size_t i = 0; i < sizeof upper; ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        if (!name[i]) break;
    }
    upper[sizeof upper - 1] = '\0';
}

// --- a chain that goes round --------------------------------------------------------
//
// A program whose load fails leaves for the next one. Where the next ones
// fail too and lead back to it, nothing is ever played; where the ones in
// between play but the state record, which says where the chain goes, stays
// as it was (a folder that cannot be written keeps the old record), the
// chain comes back to the same failure just as surely. Either way the same
// failure coming round ends the run.

namespace {

struct NotedFailure {
    char program[16];
    LoadFailureKind kind;
    char file[16];
    uint8_t device;
    FileFault fault;
    uint32_t plays;  // the watch's counts when it was last met
    uint32_t record_changes;
};

bool same_failure(const NotedFailure& a, const NotedFailure& b) {
    return std::strcmp(a.program, b.program) == 0 && a.kind == b.kind &&
           (a.kind == LoadFailureKind::kNoMusic ? a.device == b.device : strcasecmp(a.file, b.file) == 0);
}

// A program leaves on the first load that fails, so a chain of the nine
// programs comes round long before this many different failures; more are
// not kept.
constexpr int kNotedFailures = 32;
struct ChainWatch {
    bool running;  // a program of the chain (not the front program) runs, from its start to its end or leave
    bool left;     // it left for the next program (qx_leave_program) instead of ending
    bool failed;   // it leaves on a failed load
    bool ends;     // that failure came round again
    bool stuck;    // ... after programs that played but left the state record as it was
    NotedFailure repeated;
    uint32_t plays;           // programs that left without a failed load
    uint32_t record_changes;  // loop heads that found the state record changed
    size_t record_size;       // the state record as the last loop head found it
    uint8_t record[kStateRecordBytes];
    int count;
    NotedFailure noted[kNotedFailures];
};
ChainWatch s_watch;

// The failure as the watch keeps it, with the watch's counts now.
NotedFailure noted(const LoadFailure& failure) {
    NotedFailure n{};
    std::snprintf(n.program, sizeof n.program, "%s", g_cur);
    n.kind = failure.kind;
    std::snprintf(n.file, sizeof n.file, "%s", failure.kind == LoadFailureKind::kNoMusic ? "" : failure.file);
    n.device = failure.kind == LoadFailureKind::kNoMusic ? failure.device : 0;
    n.fault = failure.fault;
    n.plays = s_watch.plays;
    n.record_changes = s_watch.record_changes;
    return n;
}

void report_unplayable(const NotedFailure& n, bool stuck);

// The runner's failed-load hook: a program that ends says what is wrong
// with the file and what to do; the failure of one that leaves is noted,
// and its line said unless it came round again (the run then ends at the
// loop head).
void note_failed_load(const LoadFailure& failure, bool leaving) {
    if (!leaving) return report_unplayable(noted(failure), false);
    if (!s_watch.running) return dos_say_failed_load(failure, true);
    s_watch.failed = true;
    const NotedFailure n = noted(failure);
    NotedFailure* const end = s_watch.noted + s_watch.count;
    NotedFailure* const met =
        std::find_if(s_watch.noted, end, [&](const NotedFailure& m) { return same_failure(m, n); });
    if (met != end && (met->plays == n.plays || met->record_changes == n.record_changes)) {
        s_watch.ends = true;
        s_watch.stuck = met->plays != n.plays;
        s_watch.repeated = n;
        return;
    }
    if (met != end) {
        *met = n;
    } else if (s_watch.count < kNotedFailures) {
        *end = n;
        ++s_watch.count;
    }
    dos_say_failed_load(failure, true);
}

// At every loop head: whether the state record changed since the last one.
void watch_state_record() {
    uint8_t now[kStateRecordBytes] = {};
    const size_t size = qx_read_state_record(now);
    if (size == s_watch.record_size && std::memcmp(now, s_watch.record, size) == 0) return;
    ++s_watch.record_changes;
    s_watch.record_size = size;
    std::memcpy(s_watch.record, now, sizeof now);
}

}  // namespace

void qx_leave_program() {
    s_watch.left = s_watch.running;
    s_watch.running = false;
    std::longjmp(s_loop_head, 1);
}

std::string qx_cannot_be_read(const char* host, int err) {
    return std::string(host) + " cannot be read (" + host_err_text(err) + ")";
}

// What is wrong with a game file that a program could not open, or found
// empty (fault).
static std::string file_trouble(const char* file, FileFault fault) {
    char host[kHostPathSize];
    if (dos_resolve(file, host, sizeof host, 1) != 0) return std::string(dos_game_dir()) + "/" + file + " is missing";
    if (fault == FileFault::kEmpty) return std::string(host) + " is empty";
    int err = 0;
    const int fd = host_open(host, O_RDONLY, true, &err);
    if (fd < 0) return qx_cannot_be_read(host, err);
    close(fd);
    return std::string(host) + " could not be opened";
}

namespace {

// The run's last message for a failure it cannot go on from (the chain has
// come round to it, or the program ends for want of the file): what is
// missing, why the game keeps coming back to it when its folder cannot be
// written (stuck), and what to do.
void report_unplayable(const NotedFailure& n, bool stuck) {
    std::string what, todo;
    switch (n.kind) {
        case LoadFailureKind::kMusicFile:
            what = "the music file " + file_trouble(n.file, n.fault);
            todo =
                "choose another music device (--sound, or in the launcher) or import your DOS copy of the game again";
            break;
        case LoadFailureKind::kBankFile:
        case LoadFailureKind::kPictureFile:
        case LoadFailureKind::kFontFile:
        case LoadFailureKind::kPaletteFile:
        case LoadFailureKind::kScheduleFile:
            what = "the game file " + file_trouble(n.file, n.fault);
            todo = "import your DOS copy of the game again in the launcher";
            break;
        case LoadFailureKind::kNoMusic:
            std::fprintf(stderr, "qx: %s\n", qx_state_record_trouble(n.device).c_str());
            return;
    }
    std::string why;
    if (const int err = stuck ? qx_folder_write_error(dos_game_dir()) : 0) {
        // The file's path has named the folder already.
        why = ": the game folder cannot be written (" + std::string(std::strerror(err)) +
              "), so the game cannot record that it went on without it and comes back to it";
        todo += ", into a folder you may write to";
    }
    std::fprintf(stderr, "qx: %s, and the game cannot be played without it%s; %s\n", what.c_str(), why.c_str(),
                 todo.c_str());
}

}  // namespace

// At the loop head: the program that ran has left for the next one. True
// after the message when the chain goes round without end.
static bool chain_goes_round() {
    watch_state_record();
    if (!s_watch.left) return false;
    s_watch.left = false;
    if (s_watch.ends) {
        report_unplayable(s_watch.repeated, s_watch.stuck);
        return true;
    }
    if (!s_watch.failed) ++s_watch.plays;
    return false;
}

// --- one program start ---------------------------------------------------------------

// Registers the native voice-driver entries over every driver image found
// in the loaded image: a near jump followed by the driver's signature, at
// the start of a paragraph.
static void register_voice_drivers(uint32_t image_bytes) {
    static const struct {
        const char* signature;
        Routine entry;
        const char* name;
    } kDrivers[] = {{"CT-VOICE", ctvoice_entry, "ctvoice_entry"}, {"CTVDSK", ctvdsk_entry, "ctvdsk_entry"}};
    const uint8_t* image = &ram[lin(kProgramLoadSeg, 0)];
    for (uint32_t off = 0; off + 16 < image_bytes; off += 16) {
        if (image[off] != 0xE9) continue;
        for (const auto& d : kDrivers) {
            if (std::memcmp(image + off + 3, d.signature, std::strlen(d.signature)) != 0) continue;
            const auto seg = static_cast<uint16_t>(off / 16);
            far_register(seg, 0, d.entry, d.name);
            if (tracing()) std::fprintf(stderr, "qx:   %s at %04X:0000\n", d.name, seg);
            break;
        }
    }
}

// The argument block: far pointers from offset 0, an empty environment at
// 0080h, the texts from 0100h. Gives its segment, 0 when there is no room.
static uint16_t build_argv_block(const char* argv0, int argc) {
    size_t text_bytes = std::strlen(argv0) + 1;
    for (int i = 1; i < argc; ++i) text_bytes += std::strlen(g_req.args[i]) + 1;
    const uint16_t block = heap_alloc_paras(static_cast<uint32_t>(std::max<size_t>(1024, 0x100 + text_bytes)));
    if (!block) return 0;
    uint16_t text = 0x100;
    for (int i = 0; i < argc; ++i) {
        const char* s = i == 0 ? argv0 : g_req.args[i];
        wr16(block, static_cast<uint16_t>(4 * i), text);
        wr16(block, static_cast<uint16_t>(4 * i + 2), block);
        const size_t len = std::strlen(s);
        for (size_t k = 0; k <= len; ++k) wr8(block, text++, static_cast<uint8_t>(s[k]));
    }
    wr16(block, static_cast<uint16_t>(4 * argc), 0);
    wr16(block, static_cast<uint16_t>(4 * argc + 2), 0);
    for (uint16_t k = 0; k < 4; ++k) wr8(block, static_cast<uint16_t>(0x80 + k), 0);
    return block;
}

static int no_program(const char* name) {
    std::fprintf(stderr, "qx: no program '%s'\n", name);
    return 1;
}

// False after a message when the game folder is not there at all.
static bool game_folder_found() {
    struct stat folder;
    if (stat(dos_game_dir(), &folder) == 0 && S_ISDIR(folder.st_mode)) return true;
    std::fprintf(stderr, "qx: game folder not found: %s (import the game in the launcher, or give --game DIR)\n",
                 dos_game_dir());
    return false;
}

int qx_check_game_folder() {
    if (!game_folder_found()) return -1;
    if (const int err = qx_folder_read_error(dos_game_dir())) {
        std::fprintf(stderr,
                     "qx: the game folder %s cannot be read: %s; give your user read access to it, or import the "
                     "game in the launcher\n",
                     dos_game_dir(), std::strerror(err));
        return -1;
    }
    std::string missing;
    int programs = 0, absent = 0;
    for (const ProgramModule* m = s_modules; m->name; ++m) {
        char upper[32], image[kHostPathSize];
        image_name(m->name, upper);
        int why = 0;
        ++programs;
        if (find_image(upper, image, sizeof image, &why)) continue;
        missing += std::string(absent++ ? ", " : "") + "unpacked/" + upper + ".EXE";
    }
    if (absent == 0) return 0;
    static constexpr char kHow[] =
        "import your DOS copy of the game in the launcher, or give --game a folder that the launcher imported";
    if (absent == programs) {
        std::fprintf(stderr, "qx: %s is not a game folder: none of the game's programs is there (%s); %s\n",
                     dos_game_dir(), missing.c_str(), kHow);
    } else {
        std::fprintf(stderr, "qx: %s is not a whole game folder: %s %s missing; %s\n", dos_game_dir(), missing.c_str(),
                     absent == 1 ? "is" : "are", kHow);
    }
    return -1;
}

// A known program whose image cannot be read: say so plainly when the whole
// game folder is missing, else why its image cannot be used.
static int no_image(const char* name, const char* upper, int why) {
    if (!game_folder_found()) return 1;
    std::fprintf(stderr, "qx: no program '%s' (unpacked/%s.EXE: %s)\n", name, upper, host_err_text(why));
    return 1;
}

// The command tail of the request: a blank before each argument, as long
// as the whole stays within 127 characters.
static void build_tail(char (&tail)[128]) {
    size_t used = 0;
    tail[0] = '\0';
    for (int i = 1; i < g_req.argc; ++i) {
        const size_t len = std::strlen(g_req.args[i]);
        if (used + 1 + len > 127) break;
        tail[used++] = ' ';
        std::memcpy(tail + used, g_req.args[i], len + 1);
        used += len;
    }
}

// Everything of the previous program goes; the hooks come before the
// program's own routines, so each hook wins at its address.
static void reset_and_register(const char* name, const ProgramModule& m, const ProgramRows& rows,
                               uint32_t image_bytes) {
    for (int c = 0; c < 9; ++c) audio_opl_write(0xB0 + c, 0);  // every FM note off
    // The speaker gate closed: a tone that the program left sounding stops.
    g_io.port_61h.store(static_cast<uint8_t>(g_io.port_61h.load() & ~kSpeakerGateBits));
    far_reset();
    platform_install();
    intro_poll_wrap();
    rt_isr_reset();
    rt_shadow_reset();
    crt_rand_reset();
    ctvoice_reset();
    shield_reset();
    seq_reset();
    vfx_reset();

    s_running = &rows;
    shield_hooks_register(name, m.dgroup);
    typed_line_hook_register(name);
    register_voice_drivers(image_bytes);
    text_setup(name);
    rows.register_fn();
}

// Registers, BSS, argument block and start frame; then main. Its AX, or 1
// when the argument block finds no room.
static int enter_main(const char* name, const char* upper, const ProgramModule& m, Routine main_fn, const char* tail) {
    const uint16_t load = g_load_seg;
    CpuRegs r{};
    r.DS = r.ES = r.SS = static_cast<uint16_t>(load + m.dgroup);
    r.IF = 1;
    const auto sp0 = static_cast<uint16_t>((m.stack_base + m.stack_size) & 0xFFFE);
    poll_set_stack(r.SS, m.stack_base, sp0);
    for (uint32_t off = m.bss_start; off < m.bss_end; ++off) wr8(r.DS, static_cast<uint16_t>(off), 0);

    char argv0[64];
    std::snprintf(argv0, sizeof argv0, "C:\\QVX\\%s.EXE", upper);
    const int argc = std::max(g_req.argc, 1);
    const uint16_t block = build_argv_block(argv0, argc);
    if (!block) {
        std::fprintf(stderr, "qx: %s: no memory for the arguments\n", name);
        return 1;
    }
    if (tracing()) {
        std::fprintf(stderr, "qx: run %s%s (main %04X:%04X, DGROUP %04X)\n", name, tail, m.main_seg, m.main_off,
                     m.dgroup);
    }

    // Return address into the runtime, argc, argv, envp.
    const uint16_t frame[7] = {
        0x0000, static_cast<uint16_t>(load + m.crt_seg), static_cast<uint16_t>(argc), 0x0000, block, 0x0080, block};
    r.SP = static_cast<uint16_t>(sp0 - sizeof frame);
    for (uint16_t i = 0; i < 7; ++i) wr16(r.SS, static_cast<uint16_t>(r.SP + 2 * i), frame[i]);
    r.CS = static_cast<uint16_t>(load + m.main_seg);
    if (rt_call_count) {
        const char* main_name = nullptr;
        far_lookup_ex(r.CS, m.main_off, nullptr, &main_name);
        rt_call_count(&r, CallKind::Direct, m.main_seg, m.main_off, main_name, main_fn);
    }
    main_fn(&r);
    return static_cast<int16_t>(r.AX);
}

// The row of the game's program `name`, or null where it is none of them.
static const ProgramFile* game_program_row(const char* name) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        if (std::strcmp(row->program, name) == 0) return row;
    }
    return nullptr;
}

// Whether the image of a game program holds what its routines read in its
// data group (as the import and the launcher's ready test check it); one
// line naming the file when it does not. Programs other than the game's
// (a test's own modules) are taken as they are.
static bool holds_the_games_program(const char* name, const char* image) {
    if (s_modules != g_qx_modules) return true;
    const ProgramFile* row = game_program_row(name);
    if (!row) return true;
    std::vector<uint8_t> bytes;
    int err = 0;
    uint64_t size = 0;
    // A file that cannot be read whole is left to the loader, which says why.
    if (host_read_whole(image, false, kGameFileLimit, &bytes, &err, &size) != 0) return true;
    const std::string wrong = program_check(image, bytes.data(), bytes.size(), *row);
    if (wrong.empty()) return true;
    std::fprintf(stderr, "qx: %s; import your DOS copy of the game again in the launcher\n", wrong.c_str());
    return false;
}

// The program's own code runs from here: a program that stops answering is
// ended by the watchdog with a line that names it as a player knows it (the
// part of the game it plays: "the stage 1 program") and its file.
static void arm_watchdog(const char* name) {
    const ProgramFile* row = game_program_row(name);
    const std::string shown = row ? std::string("the ") + row->role + " program" : std::string("the program ") + name;
    std::string advice = std::string("the program file ") + s_image +
                         " may be damaged; import your DOS copy of the game again, from a good copy, in the launcher";
    watchdog_arm(shown.c_str(), advice.c_str());
}

// Loads the program named by g_req and runs its main; its result, or 1.
static int start_program(const char* name) {
    const ProgramModule* m = find_module(s_modules, name);
    const ProgramRows* rows = s_rows_of(name);
    if (!m || !rows) return no_program(name);

    char upper[32], image[kHostPathSize];
    image_name(name, upper);
    int why = ENOENT;
    if (!find_image(upper, image, sizeof image, &why)) return no_image(name, upper, why);
    if (!holds_the_games_program(name, image)) return 1;
    std::snprintf(s_image, sizeof s_image, "%s", image);
    char tail[128];
    build_tail(tail);

    const uint32_t dos_memory = lin(kProgramLoadSeg - 0x10, 0);  // from the prefix up to the VGA window
    std::memset(&ram[dos_memory], 0, kVgaWindow - dos_memory);
    MzLoadInfo info{};
    if (mz_load(image, kProgramLoadSeg, tail, &info) != 0) return 1;
    heap_init(info.first_free, 0xA000);
    std::snprintf(g_cur, sizeof g_cur, "%s", name);

    reset_and_register(name, *m, *rows, info.image_bytes);
    if (crt_bind(name, m->crt_seg, m->crt) != 0) return 1;
    const Routine main_fn = far_lookup(static_cast<uint16_t>(g_load_seg + m->main_seg), m->main_off);
    if (!main_fn) {
        std::fprintf(stderr, "qx: %s: main %04X:%04X not recompiled\n", name, m->main_seg, m->main_off);
        return 1;
    }
    s_watch.running = true;
    s_watch.left = false;
    s_watch.failed = false;
    arm_watchdog(name);
    const int result = enter_main(name, upper, *m, main_fn, tail);
    watchdog_disarm();
    s_watch.running = false;
    return result;
}

// --- the loop ------------------------------------------------------------------------

int qx_run_program(const char* path, int argc, const char* const* argv) {
    crt_exec_hook = exec_hook;
    dos_failed_load_hook = note_failed_load;
    const char* list[kReqArgs] = {path};
    int n = 1;
    for (; n < argc && n < kReqArgs && argv[n]; ++n) list[n] = argv[n];
    set_req(path, n, list);
    s_image[0] = '\0';
    s_watch = ChainWatch{};
    qx_front_forget();
    vga_qxr_set_mode_y(&g_vga);
    sel_pat_patch();

    // Every execl and intro skip comes back here; all state lives in globals.
    setjmp(s_loop_head);
    watchdog_disarm();  // the program that left; loading the next is no stall
    for (;;) {
        // A pause belongs to the program it was taken in: a P that came in
        // while the last one faded out must not freeze the next.
        platform_clear_pause();
        if (chain_goes_round()) return 1;
        char name[32];
        qx_program_name(g_req.path, name, sizeof name);
        if (tracing()) {
            std::fprintf(stderr, "qx: exec %s", g_req.path);
            for (int i = 1; i < g_req.argc; ++i) std::fprintf(stderr, " %s", g_req.args[i]);
            std::fputc('\n', stderr);
        }
        if (std::strcmp(name, "qvx") == 0) {
            const int result = qx_front_pass();
            if (result >= 0) return result;
            continue;
        }
        return start_program(name);
    }
}

int qx_run(int argc, const char* const* argv) { return qx_run_program("qvx.exe", argc, argv); }
