#include "run/front.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos_services.h"
#include "dos/host_files.h"
#include "run/runner.h"
#include "game/program_control/state_record.h"
#include "host/audio.h"
#include "host/vga.h"

static constexpr char kStateFile[] = "qvx.ref";

// Why the last write of the state file failed (0: it did not).
static int s_unwritten = 0;
static char s_unwritten_path[kHostPathSize];

static void write_failed(const char* host, int err) {
    s_unwritten = err ? err : EIO;
    std::snprintf(s_unwritten_path, sizeof s_unwritten_path, "%s", host);
}

size_t qx_read_state_record(uint8_t* rec) {
    char host[kHostPathSize];
    if (dos_resolve(kStateFile, host, sizeof host, 1) != 0) return 0;
    size_t n = 0;
    if (std::FILE* f = host_fopen(host, "rb", true, nullptr)) {
        n = std::fread(rec, 1, kStateRecordBytes, f);  // a short file leaves the rest as it was
        std::fclose(f);
    }
    return n;
}

// Creates or replaces the state file the way the game's own saves do: a
// temporary file renamed over the old one, so that a failed write keeps the
// old record. A failure is reported and the run goes on.
static void write_state(const uint8_t* rec) {
    s_unwritten = 0;
    char host[kHostPathSize];
    if (dos_resolve(kStateFile, host, sizeof host, 0) != 0) {
        std::snprintf(host, sizeof host, "%s/%s", dos_game_dir(), kStateFile);
        host_report_unsaved(host, ENOENT);
        write_failed(host, ENOENT);
        return;
    }
    HostReplace rep;
    int err = 0;
    std::FILE* f = host_replace_open(host, "wb", &rep, &err);
    if (!f) {
        host_report_unsaved(host, err);
        write_failed(host, err);
        return;
    }
    if (std::fwrite(rec, 1, kStateRecordBytes, f) != kStateRecordBytes) host_replace_failed(&rep, errno);
    if (host_replace_finish(f, &rep) == HOST_LOST) write_failed(host, rep.err);  // reported there; one held is read
}

void qx_front_forget() { s_unwritten = 0; }

std::string qx_state_record_trouble(uint8_t device) {
    static const std::string kNoDevice = ", so the game finds no sound device in it and cannot be played; ";
    static const std::string kFront =
        "start the game without --run: its first program writes the sound device into the record";
    if (s_unwritten != 0) {
        const std::string path = s_unwritten_path;
        if (s_unwritten == HOST_ERR_NOT_REGULAR) {
            return path +
                   " is not a regular file, so the game can keep no state record there, finds no sound device and "
                   "cannot be played; rename or remove it";
        }
        std::string what =
            "the state record " + path + " cannot be written (" + host_err_text(s_unwritten) + ")" + kNoDevice;
        if (s_unwritten == EACCES || s_unwritten == EPERM || s_unwritten == EROFS) {
            return what +
                   "make the game folder writable, or import your DOS copy of the game into a folder you may "
                   "write to";
        }
        return what + "import your DOS copy of the game into another folder";
    }
    char host[kHostPathSize];
    if (dos_resolve(kStateFile, host, sizeof host, 1) != 0) {
        return "there is no state record " + std::string(dos_game_dir()) + "/" + kStateFile + kNoDevice + kFront;
    }
    int err = 0;
    std::FILE* f = host_fopen(host, "rb", true, &err);
    if (!f) {
        return "the state record " + qx_cannot_be_read(host, err) + kNoDevice + "rename or remove it, then " + kFront;
    }
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    if (empty) return "the state record " + std::string(host) + " is empty" + kNoDevice + kFront;
    return "the state record " + std::string(host) + " names sound device " + std::to_string(device) +
           ", which has no music file (1 to 4 have one), so the game cannot be played; " + kFront;
}

std::string qx_stored_device_trouble() {
    static const std::string kGive = "give --sound A, I, M or S";
    char host[kHostPathSize];
    if (dos_resolve(kStateFile, host, sizeof host, 1) != 0) {
        return "--sound R: there is no state record " + std::string(dos_game_dir()) + "/" + kStateFile +
               ", so no sound device is stored; " + kGive;
    }
    int err = 0;
    std::FILE* f = host_fopen(host, "rb", true, &err);
    if (!f && err == HOST_ERR_NOT_REGULAR) {
        return "--sound R: " + std::string(host) +
               " is not a regular file, so no sound device is stored; rename or remove it, then " + kGive;
    }
    if (!f) return "--sound R: the state record " + qx_cannot_be_read(host, err) + "; " + kGive;
    uint8_t rec[kStateRecordBytes] = {};
    const size_t n = std::fread(rec, 1, sizeof rec, f);
    err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (err) return "--sound R: the state record " + qx_cannot_be_read(host, err) + "; " + kGive;
    if (n == 0)
        return "--sound R: the state record " + std::string(host) + " is empty, so no sound device is stored; " + kGive;
    const uint8_t device = rec[StateRecord::device.off];
    if (device >= kDeviceSpeaker && device <= kDeviceSc55) return "";
    return "--sound R: the state record " + std::string(host) + " names no sound device (its device byte is " +
           std::to_string(device) + "; 1 to 4 name one); " + kGive;
}

// Sends the game file "qvx1.syx" (raw MIDI bytes) to the MIDI output,
// every byte of it however long it is.
static void send_sysex_file() {
    size_t size = 0;
    uint8_t* data = read_game_file("qvx1.syx", &size);
    const size_t lost = audio_midi_send(data, size);
    if (lost) std::fprintf(stderr, "qvx: qvx1.syx: %zu of its %zu bytes did not reach the MIDI output\n", lost, size);
    std::free(data);
}

static int usage() {
    std::fputs("Usage : QVX <I | A | M | S>\n", stdout);
    std::fflush(stdout);
    return 0;
}

struct Route {
    char letter;
    const char* file;  // "%d" takes the stage number
    int argc;
    const char* args[2];
};
static constexpr Route kRoutes[] = {
    {'B', "sel.p2", 2, {"k", "b"}},    {'E', "epilog.p3", 1, {"k"}},      {'K', "qvx%d.spr", 1, {"k"}},
    {'N', "sel.p2", 2, {"k", "c"}},    {'P', "prolog.p1", 2, {"k", "P"}}, {'S', "sel.p2", 2, {"k", "a"}},
    {'T', "prolog.p1", 2, {"k", "T"}},
};

int qx_front_pass() {
    uint8_t rec[kStateRecordBytes] = {};
    qx_read_state_record(rec);
    const int argc = g_req.argc;
    if (argc < 2) return usage();

    const char option = argc > 2 ? g_req.args[2][0] : '\0';
    rec[StateRecord::interface.off] = option == 'v'   ? kInterfaceVoice
                                      : option == 'm' ? kInterfaceSbMidi
                                                      : kInterfaceMpu;
    switch (std::toupper(static_cast<unsigned char>(g_req.args[1][0]))) {
        case 'A':
            rec[StateRecord::device.off] = kDeviceAdlib;
            break;
        case 'I':
            rec[StateRecord::device.off] = kDeviceSpeaker;
            break;
        case 'M':
            rec[StateRecord::device.off] = kDeviceMt32;
            break;
        case 'S':
            rec[StateRecord::device.off] = kDeviceSc55;
            break;
        case 'R':
            qx_read_state_record(rec);
            break;
        default:
            return usage();
    }

    char letter;
    if (argc < 4) {  // first start
        vga_qxr_set_mode_y(&g_vga);
        if (qx_skip_intro && rec[StateRecord::device.off] == kDeviceSc55) send_sysex_file();
        rec[StateRecord::start_lives.off] = 3;
        rec[StateRecord::full_shield.off] = 6;
        write_state(rec);
        letter = qx_skip_intro ? 'S' : 'P';
    } else {
        letter = g_req.args[3][0];
    }
    if (letter == 'W') letter = 'N';

    for (const Route& route : kRoutes) {
        if (route.letter != letter) continue;
        char file[32];
        std::snprintf(file, sizeof file, route.file, rec[StateRecord::stage.off]);
        const char* list[3] = {file, route.args[0], route.args[1]};
        set_req(file, route.argc + 1, list);
        return -1;
    }
    return 0;
}
