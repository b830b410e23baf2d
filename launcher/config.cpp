#include "launcher/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/user_dirs.h"

const char* g_ini = "zelkor.ini";
const char* g_app = "Zelkor";

namespace {

enum class LineKind { Literal, Text, Number };

// One line of the file as it is written. Reading looks up the keys of the
// same table, so the two can never disagree.
struct IniLine {
    LineKind kind;
    const char* text;  // the whole line (Literal) or the key
    size_t offset;     // of the field in LauncherConfig
    int32_t lo, hi;    // allowed range of a number
};

constexpr size_t kTextMax = 511;  // characters of a text field
constexpr int32_t kAny = INT32_MAX;
constexpr int32_t kAnyLow = INT32_MIN;

#define QX_TEXT(f) \
    { LineKind::Text, #f, offsetof(LauncherConfig, f), 0, 0 }
#define QX_NUM(f, lo, hi) \
    { LineKind::Number, #f, offsetof(LauncherConfig, f), lo, hi }
#define QX_LIT(t) \
    { LineKind::Literal, t, 0, 0, 0 }

constexpr IniLine kLines[] = {
    QX_LIT("# Zelkor Recomp Configuration"),
    QX_LIT(""),
    QX_LIT("[game]"),
    QX_TEXT(game_dir),
    QX_TEXT(exe_path),
    QX_NUM(language, kAnyLow, kAny),
    QX_LIT(""),
    QX_LIT("[video]"),
    QX_NUM(scale, 1, 4),
    QX_NUM(aspect_4_3, 0, 1),
    QX_NUM(fullscreen, 0, 1),
    QX_LIT(""),
    QX_LIT("[audio]"),
    QX_NUM(sfx_mode, kAnyLow, kAny),
    QX_NUM(music_type, kAnyLow, kAny),
    QX_NUM(volume_master, 0, 100),
    QX_NUM(volume_music, 0, 100),
    QX_NUM(volume_sfx, 0, 100),
    QX_NUM(volume_voice, 0, 100),
    QX_NUM(music_device, 0, 3),
    QX_NUM(voice, 0, 1),
    QX_LIT(""),
    QX_LIT("[input]"),
    QX_NUM(autofire, 0, 1),
    QX_NUM(skip_intro, 0, 1),
    QX_NUM(stage_fade, 0, 1),
    QX_LIT(""),
    QX_LIT("[cheats]"),
    QX_NUM(infinite_shields, 0, 1),
};
static_assert(sizeof kLines / sizeof kLines[0] == 29, "the ini file has 29 lines");

#undef QX_TEXT
#undef QX_NUM
#undef QX_LIT

char* text_field(LauncherConfig* cfg, const IniLine& l) { return reinterpret_cast<char*>(cfg) + l.offset; }
const char* text_field(const LauncherConfig* cfg, const IniLine& l) {
    return reinterpret_cast<const char*>(cfg) + l.offset;
}
int32_t* num_field(LauncherConfig* cfg, const IniLine& l) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(cfg) + l.offset);
}
int32_t num_field(const LauncherConfig* cfg, const IniLine& l) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(cfg) + l.offset, sizeof v);
    return v;
}

bool blank(char c) { return c == ' ' || c == '\t'; }
bool blank_or_eol(char c) { return blank(c) || c == '\r' || c == '\n'; }

// A text written in double quotes: one with a blank or tab at either end,
// whose blanks the reader would otherwise drop, and one that itself starts
// or ends with a quote.
bool needs_quotes(const char* text) {
    const size_t n = std::strlen(text);
    if (n == 0) return false;
    const char first = text[0], last = text[n - 1];
    return blank(first) || blank(last) || first == '"' || last == '"';
}

// Takes the value as strtol reads it: digits after an optional sign, the
// rest ignored, no digits 0; then clamps it to the field's range. Returns
// false when the text was not a plain number in range (the caller reports it).
bool parse_number(const char* value, int32_t lo, int32_t hi, int32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value, &end, 10);
    const long clamped = v < lo ? lo : (v > hi ? hi : v);
    *out = static_cast<int32_t>(clamped);
    return end != value && *end == '\0' && errno == 0 && clamped == v;
}

void read_line(LauncherConfig* cfg, char* line, const char* path, long lineno) {
    char* eq = std::strchr(line, '=');
    if (!eq) return;

    char* key = line;
    while (blank(*key)) ++key;
    char* key_end = eq;
    while (key_end > key + 1 && blank_or_eol(key_end[-1])) --key_end;
    *key_end = '\0';

    char* value = eq + 1;
    while (blank(*value)) ++value;
    char* value_end = value + std::strlen(value);
    while (value_end > value && blank_or_eol(value_end[-1])) --value_end;
    *value_end = '\0';

    for (const IniLine& l : kLines) {
        if (l.kind == LineKind::Literal || std::strcmp(key, l.text) != 0) continue;
        if (l.kind == LineKind::Text) {
            size_t len = static_cast<size_t>(value_end - value);
            if (len >= 2 && value[0] == '"' && value_end[-1] == '"') {
                ++value;
                len -= 2;
                value[len] = '\0';
            }
            if (has_line_break(value)) {
                std::fprintf(stderr, "qx: %s, line %ld: %s holds a line break; ignored\n", path, lineno, key);
                return;
            }
            if (len > kTextMax) {
                std::fprintf(stderr, "qx: %s, line %ld: %s is %zu characters long, more than %zu; ignored\n", path,
                             lineno, key, len, kTextMax);
                return;
            }
            std::memset(text_field(cfg, l), 0, kTextMax + 1);
            std::memcpy(text_field(cfg, l), value, len);
        } else if (!parse_number(value, l.lo, l.hi, num_field(cfg, l))) {
            std::fprintf(stderr, "qx: %s, line %ld: %s = %s: using %d (a whole number from %d to %d)\n", path, lineno,
                         key, value, *num_field(cfg, l), l.lo, l.hi);
        }
        return;
    }
}

// Writes the 29 lines; false on the first failing write.
bool write_lines(FILE* f, const LauncherConfig* cfg) {
    for (const IniLine& l : kLines) {
        int n;
        switch (l.kind) {
            case LineKind::Literal:
                n = std::fprintf(f, "%s\n", l.text);
                break;
            case LineKind::Text: {
                const char* t = text_field(cfg, l);
                const char* q = needs_quotes(t) ? "\"" : "";
                n = std::fprintf(f, "%s = %s%s%s\n", l.text, q, t, q);
                break;
            }
            default:
                n = std::fprintf(f, "%s = %d\n", l.text, num_field(cfg, l));
                break;
        }
        if (n < 0) return false;
    }
    return true;
}

// The most a settings file holds: its 29 lines take about 1.6 KiB at most,
// the rest is room for a user's own comments.
constexpr long long kIniMaxBytes = 16384;

// Why a file of this type and size is not taken as the settings file ("is
// a FIFO, not a regular file"); empty for a regular file that is not too
// large. Reading anything else could wait for ever (a FIFO) or never end
// (a device), and a save never goes through it.
std::string refusal(mode_t mode, long long size) {
    if (S_ISREG(mode)) {
        if (size <= kIniMaxBytes) return "";
        return "is " + std::to_string(size) + " bytes long, more than a settings file holds (" +
               std::to_string(kIniMaxBytes) + " at most)";
    }
    const char* kind = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISDIR(mode)                  ? "a folder"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : nullptr;
    return kind ? std::string("is ") + kind + ", not a regular file" : "is not a regular file";
}

// What keeps a settings file from being read: the reason as the message
// gives it ("is a FIFO, not a regular file", "cannot be read (Permission
// denied)"), empty when nothing does; err when stat, open or read failed.
struct Unread {
    std::string why;
    int err = 0;
    void failed(int e) {
        err = e;
        why = std::string("cannot be read (") + std::strerror(e) + ")";
    }
};

// Opens the settings file for reading, without waiting, after refusal()
// took it; *st describes what was opened. -1 when it is not taken: with
// no reason when there is none (ENOENT, the first run).
int open_settings(const char* path, struct stat* st, Unread* unread) {
    *unread = {};
    if (stat(path, st) != 0) {
        if (errno != ENOENT) unread->failed(errno);
        return -1;
    }
    unread->why = refusal(st->st_mode, st->st_size);
    if (!unread->why.empty()) return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) unread->failed(errno);
        return -1;
    }
    // Looked at again: it may have been replaced since.
    if (fstat(fd, st) != 0) {
        unread->failed(errno);
    } else {
        unread->why = refusal(st->st_mode, st->st_size);
    }
    if (unread->why.empty()) return fd;
    close(fd);
    return -1;
}

// The settings file's text, at most kIniMaxBytes of it. False when there
// is none (not there); false after one line on stderr when it is there and
// is not read (refusal() refuses it, it cannot be opened or read), and
// then *unread is set.
bool read_settings_text(const char* path, std::string* text, bool* unread) {
    struct stat st;
    Unread u;
    const int fd = open_settings(path, &st, &u);
    if (fd >= 0) {
        text->assign(static_cast<size_t>(kIniMaxBytes) + 1, '\0');
        size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = read(fd, text->data() + got, text->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                u.failed(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        text->resize(got);
        if (u.why.empty() && got > static_cast<size_t>(kIniMaxBytes)) {  // it grew after the look
            u.why = "is longer than a settings file holds (" + std::to_string(kIniMaxBytes) + " bytes at most)";
        }
    }
    *unread = !u.why.empty();
    if (!*unread) return fd >= 0;
    // A file that its owner may not read is mended by giving read access;
    // anything else by a new file.
    const bool access = u.err == EACCES || u.err == EPERM;
    std::fprintf(stderr, "qx: the settings file %s %s; the default settings are used (%s)\n", path, u.why.c_str(),
                 access ? "make it readable, or rename or remove it" : "rename or remove it");
    return false;
}

// The path of the settings file that the last load found there and did
// not read ("" when it read one or found none): the run goes on with the
// defaults, and its saves leave that file as it is.
char s_unread[512] = "";

// Removes what saves that were killed before their rename left in folder:
// "<name>.<pid>.tmp" of a process that no longer runs.
void remove_stale_temporaries(const char* target) {
    const char* slash = std::strrchr(target, '/');
    const std::string folder =
        slash ? std::string(target, static_cast<size_t>(slash - target + (slash == target))) : ".";
    const std::string name = slash ? slash + 1 : target;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (std::strncmp(n, name.c_str(), name.size()) != 0 || n[name.size()] != '.') continue;
        const char* digits = n + name.size() + 1;
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || !std::isdigit(static_cast<unsigned char>(*digits)) || std::strcmp(end, ".tmp") != 0 ||
            errno != 0 || pid <= 0 || pid > INT_MAX || pid == getpid()) {
            continue;
        }
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // that save may still be running
        unlinkat(dirfd(dir), n, 0);
    }
    closedir(dir);
}

}  // namespace

void launcher_config_use(const char* ini_name, const char* app_folder) {
    g_ini = ini_name;
    g_app = app_folder;
}

void launcher_config_defaults(LauncherConfig* cfg) {
    std::memset(cfg, 0, sizeof *cfg);
    std::strcpy(cfg->game_dir, "zelkor");
    std::strcpy(cfg->exe_path, "work/QXR_EN_FINAL.EXE");
    cfg->scale = 3;
    cfg->aspect_4_3 = 1;
    cfg->autofire = 1;
    cfg->volume_master = 100;
    cfg->volume_music = 100;
    cfg->volume_sfx = 100;
    cfg->volume_voice = 100;
    cfg->voice = 1;
    cfg->stage_fade = 1;
}

void get_config_path(char out[512]) {
    // A file in the working folder is a portable set-up: it is used only
    // when its name is already there. A link counts whatever it leads to:
    // to a file not there yet it reads as empty and the save writes where
    // it leads; one that loops is named by the load, and one into a folder
    // that is not there is left as it is by the save.
    struct stat st;
    if (lstat(g_ini, &st) == 0) {
        std::snprintf(out, 512, "%s", g_ini);
        return;
    }
    char folder[512];
    if (xdg_dir("XDG_CONFIG_HOME", ".config", g_app, folder, sizeof folder) == 0) {
        const int n = std::snprintf(out, 512, "%s/%s", folder, g_ini);
        if (n >= 0 && n < 512) return;
    }
    out[0] = '\0';
}

int launcher_config_load(LauncherConfig* cfg) {
    launcher_config_defaults(cfg);
    char path[512];
    get_config_path(path);
    if (!path[0]) return -1;
    std::string text;
    bool unread = false;
    const bool read = read_settings_text(path, &text, &unread);
    std::snprintf(s_unread, sizeof s_unread, "%s", unread ? path : "");
    if (!read) return -1;
    long lineno = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);  // with its line feed, as the line ends are trimmed
        read_line(cfg, line.data(), path, ++lineno);
        at = end;
    }
    return 0;
}

// The file a save writes for path: path itself, or where its links lead,
// also a file that is not there yet (a link into a folder of dotfiles).
// false when a link leads into a folder that is not there (the link is left
// as it is) or round in a loop.
static bool settings_target(const char* path, char* target, size_t size) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) {
        std::snprintf(target, size, "%s", resolved);
        return true;
    }
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
        } else if (S_ISLNK(st.st_mode)) {
            char text[PATH_MAX];
            const ssize_t n = readlink(at.c_str(), text, sizeof text - 1);
            if (n < 0) return false;
            text[n] = '\0';
            const size_t slash = at.find_last_of('/');
            at = text[0] == '/' || slash == std::string::npos ? std::string(text) : at.substr(0, slash + 1) + text;
            continue;
        }
        // Not there, or no link: its folder must be.
        const size_t slash = at.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
        if (!realpath(folder.c_str(), resolved)) return false;
        const std::string file = std::string(resolved) + "/" + at.substr(slash == std::string::npos ? 0 : slash + 1);
        if (file.size() >= size) return false;
        std::memcpy(target, file.c_str(), file.size() + 1);
        return true;
    }
    return false;
}

int launcher_config_save(const LauncherConfig* cfg) {
    if (has_line_break(cfg->game_dir) || has_line_break(cfg->exe_path)) return -1;

    char path[512];
    get_config_path(path);
    if (!path[0]) return -1;
    // The file that this run's load could not read keeps its values while
    // it is there: these are the defaults, not what it holds.
    struct stat old;
    if (s_unread[0] && std::strcmp(path, s_unread) == 0 && lstat(path, &old) == 0) return -1;
    // The settings folder is made when the file is first written.
    if (const char* slash = std::strrchr(path, '/'); slash && slash != path) {
        make_dirs(std::string(path, static_cast<size_t>(slash - path)).c_str());
    }
    // A linked ini file stays a link: the new file replaces its target.
    char target[PATH_MAX];
    if (!settings_target(path, target, sizeof target)) return -1;
    // What is there and is not read as a settings file is left as it is.
    Unread unread;
    const int probe = open_settings(target, &old, &unread);
    const bool there = probe >= 0;
    if (there) close(probe);
    if (!unread.why.empty()) return -1;
    char tmp[PATH_MAX + 32];
    std::snprintf(tmp, sizeof tmp, "%s.%ld.tmp", target, static_cast<long>(getpid()));

    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && unlink(tmp) == 0) fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (there) fchmod(fd, old.st_mode & 07777);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(tmp);
        return -1;
    }
    bool ok = write_lines(f, cfg) && std::fflush(f) == 0 && fsync(fd) == 0;
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(tmp, target) == 0) {
        remove_stale_temporaries(target);
        return 0;
    }
    unlink(tmp);
    return -1;
}
