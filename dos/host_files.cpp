#include "dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <strings.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <sys/sysmacros.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/write_all.h"
#include "dos/held_files.h"
#include "dos/program_files.h"
#include "host/platform.h"

bool g_host_files_no_openat2 = false;

const char* host_err_text(int err) {
    switch (err) {
        case HOST_ERR_NOT_REGULAR:
            return "not a regular file";
        case HOST_ERR_OUTSIDE:
            return "leads outside the game folder";
        case HOST_ERR_TOO_LARGE:
            return "too large";
        case HOST_ERR_FOLDER_LOCKED:
            return "another program holds the game folder";
        case HOST_ERR_FOLDER_GONE:
            return "the game folder was replaced by an import while it saved";
        case HOST_ERR_HELD_UPDATE:
            return "its last save did not land and is held in memory, which a program may read or write whole "
                   "but not change in place";
        default:
            return std::strerror(err);
    }
}

HostSaveTrouble host_save_trouble(int err) {
    HostSaveTrouble t{};
    const char* state = nullptr;
    switch (err) {
        case EACCES:
        case EPERM:
            t.help = "give your user write access to the folder";
            break;
        case ENOSPC:
            state = "is on a full disk";
            t.help = "free space on that disk";
            break;
        case EDQUOT:
            state = "is on a disk where your quota is full";
            t.help = "free space within your quota on that disk";
            break;
        case EROFS:
            state = "is on a read-only disk";
            t.help = "import the game into a folder on a writable disk, or mount that disk writable";
            break;
        case EFBIG:  // the saves are small: it is the limit of the process (ulimit -f)
            t.help = "raise the file size limit the game runs under (ulimit -f)";
            break;
        default:  // the host's own reasons (an import replaced the folder) pass without help
            if (err < HOST_ERR_NOT_REGULAR) t.help = "import the game into a folder that can be written";
            break;
    }
    if (state) {
        std::snprintf(t.state, sizeof t.state, "%s", state);
    } else {
        std::snprintf(t.state, sizeof t.state, "cannot be written (%s)", host_err_text(err));
    }
    return t;
}

int host_mode_flags(const char* mode) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            return plus ? O_RDWR : O_RDONLY;
        case 'w':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return -1;
    }
}

// --- beneath the game folder --------------------------------------------------------

bool host_path_beneath(const char* real_path) {
    char root[PATH_MAX];
    if (!realpath(dos_game_dir(), root)) return false;
    const size_t n = std::strlen(root);
    if (n == 1) return real_path[0] == '/';  // the folder is the root itself
    return std::strncmp(real_path, root, n) == 0 && (real_path[n] == '\0' || real_path[n] == '/');
}

// The part of a resolver-built path after the game folder ("." for the
// folder itself), or null when path does not start with the folder.
static const char* beneath_part(const char* path) {
    const char* dir = dos_game_dir();
    const size_t n = std::strlen(dir);
    if (std::strncmp(path, dir, n) != 0) return nullptr;
    const char* rest = path + n;
    if (*rest == '\0') return ".";
    if (*rest != '/' && dir[n - 1] != '/') return nullptr;
    while (*rest == '/') ++rest;
    return *rest ? rest : ".";
}

// The real path of an open descriptor.
static bool fd_real_path(int fd, const char* opened_as, char (&out)[PATH_MAX]) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, sizeof out - 1);
    if (n > 0 && out[0] == '/') {
        out[n] = '\0';
        return true;
    }
    return realpath(opened_as, out) != nullptr;  // no /proc: the name as it resolves now
}

// The kernel's own beneath-the-folder resolution. -1 with errno; ENOSYS
// when the kernel or the headers lack it.
static int open_resolving_beneath(const char* rel, int flags) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    if (!g_host_files_no_openat2) {
        const int dirfd = open(dos_game_dir(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirfd < 0) return -1;
        open_how how{};
        how.flags = static_cast<uint64_t>(flags);
        how.mode = (flags & O_CREAT) ? 0666 : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const int fd = static_cast<int>(syscall(SYS_openat2, dirfd, rel, &how, sizeof how));
        const int saved = errno;
        close(dirfd);
        errno = saved;
        return fd;
    }
#else
    (void)rel;
    (void)flags;
#endif
    errno = ENOSYS;
    return -1;
}

// Without the kernel's help: a create needs its folder beneath the game
// folder and makes only a new file there (never through a link); any other
// open is checked by where the opened file really is.
static int open_checked_beneath(const char* path, int flags, int* err) {
    if (flags & O_CREAT) {
        char parent[PATH_MAX], real[PATH_MAX];
        std::snprintf(parent, sizeof parent, "%s", path);
        char* slash = std::strrchr(parent, '/');
        if (!slash) {
            std::snprintf(parent, sizeof parent, ".");
        } else if (slash == parent) {
            slash[1] = '\0';
        } else {
            *slash = '\0';
        }
        if (!realpath(parent, real)) {
            *err = errno;
            return -1;
        }
        if (!host_path_beneath(real)) {
            *err = HOST_ERR_OUTSIDE;
            return -1;
        }
        const int fd = open(path, flags | O_EXCL, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            *err = errno;
            return -1;
        }
        flags &= ~O_CREAT;  // it exists (maybe as a link): open what is there
    }
    const int fd = open(path, flags);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    char real[PATH_MAX];
    if (!fd_real_path(fd, path, real) || !host_path_beneath(real)) {
        close(fd);
        *err = HOST_ERR_OUTSIDE;
        return -1;
    }
    return fd;
}

// --- opening ----------------------------------------------------------------------------

int host_open(const char* path, int flags, bool beneath, int* err) {
    int dummy = 0;
    if (!err) err = &dummy;
    const bool truncate = (flags & O_TRUNC) != 0;
    flags = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    if (beneath) {
        const char* rel = beneath_part(path);
        if (!rel) {
            *err = HOST_ERR_OUTSIDE;
            return -1;
        }
        fd = open_resolving_beneath(rel, flags);
        if (fd < 0) {
            // EXDEV: a link that the kernel will not follow beneath (an
            // absolute one); the check decides where it really leads.
            if (errno != ENOSYS && errno != EXDEV && errno != EPERM && errno != EINVAL) {
                *err = errno == ENXIO ? HOST_ERR_NOT_REGULAR : errno;
                return -1;
            }
            fd = open_checked_beneath(path, flags, err);
        }
    } else {
        fd = open(path, flags, 0666);
        if (fd < 0) *err = errno;
    }
    if (fd < 0) {
        if (*err == ENXIO) *err = HOST_ERR_NOT_REGULAR;  // a FIFO without a reader, a socket
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *err = HOST_ERR_NOT_REGULAR;
        return -1;
    }
    if ((truncate && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        *err = errno;
        close(fd);
        return -1;
    }
    return fd;
}

FILE* host_fopen(const char* path, const char* mode, bool beneath, int* err) {
    int dummy = 0;
    if (!err) err = &dummy;
    const int flags = host_mode_flags(mode);
    if (flags < 0) {
        *err = EINVAL;
        return nullptr;
    }
    if (const HeldFile* h = held_file(path); h && !(flags & O_TRUNC)) {
        // The file on disk is not what the run reads: a write into it would
        // be lost to the run, and one into a copy of what is held to the disk.
        if (flags != O_RDONLY) {
            *err = HOST_ERR_HELD_UPDATE;
            return nullptr;
        }
        FILE* held = host_memory_stream(h->data, h->size, mode);
        if (!held) *err = ENOMEM;
        return held;
    }
    const int fd = host_open(path, flags, beneath, err);
    if (fd < 0) return nullptr;
    if (flags & O_TRUNC) held_drop(held_file(path));  // written anew in place
    FILE* f = fdopen(fd, mode);
    if (!f) {
        *err = errno;
        close(fd);
    }
    return f;
}

int host_read_whole(const char* path, bool beneath, uint64_t limit, std::vector<uint8_t>* out, int* err,
                    uint64_t* file_size) {
    int dummy = 0;
    if (!err) err = &dummy;
    out->clear();
    if (const HeldFile* h = held_file(path)) {
        if (file_size) *file_size = h->size;
        if (h->size > limit) {
            *err = HOST_ERR_TOO_LARGE;
            return -1;
        }
        out->assign(h->data, h->data + h->size);
        return 0;
    }
    const int fd = host_open(path, O_RDONLY, beneath, err);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *err = errno;
        close(fd);
        return -1;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (file_size) *file_size = size;
    if (size > limit) {
        close(fd);
        *err = HOST_ERR_TOO_LARGE;
        return -1;
    }
    out->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out->size()) {
        const ssize_t n = read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *err = errno;
            close(fd);
            out->clear();
            return -1;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<size_t>(n);
    }
    close(fd);
    out->resize(done);
    return 0;
}

// --- replacing ----------------------------------------------------------------------------

// The reason of a failed look at the game folder, creation or rename of a save's file: a folder that
// was there a moment ago and is not now (ENOENT) was put aside by an import,
// which puts a new game folder in its place.
static int vanished(int err) { return err == ENOENT ? HOST_ERR_FOLDER_GONE : err; }

// The real path of a file about to be replaced: where an existing name (a
// link inside the folder included) really is, or the real folder of a new
// name plus the name. It must lie beneath the game folder.
static int replace_target(const char* path, char (&real)[PATH_MAX]) {
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (!realpath(path, real)) return errno;  // a dangling link
        if (!host_path_beneath(real)) return HOST_ERR_OUTSIDE;
        if (stat(real, &st) != 0) return errno;
        return S_ISREG(st.st_mode) ? 0 : HOST_ERR_NOT_REGULAR;
    }
    if (errno != ENOENT) return errno;
    char parent[PATH_MAX], real_parent[PATH_MAX];
    std::snprintf(parent, sizeof parent, "%s", path);
    char* slash = std::strrchr(parent, '/');
    const char* base = slash ? path + (slash - parent) + 1 : path;
    if (!slash) {
        std::snprintf(parent, sizeof parent, ".");
    } else if (slash == parent) {
        slash[1] = '\0';
    } else {
        *slash = '\0';
    }
    if (!realpath(parent, real_parent)) return vanished(errno);
    if (!host_path_beneath(real_parent)) return HOST_ERR_OUTSIDE;
    const int n =
        std::snprintf(real, sizeof real, "%s/%s", std::strcmp(real_parent, "/") == 0 ? "" : real_parent, base);
    return n > 0 && static_cast<size_t>(n) < sizeof real ? 0 : ENAMETOOLONG;
}

// A save whose wait for the folder's lock ran out tells the later saves of
// the run to try the lock once and fail at once while it stays held (each
// would stand the game still for the whole wait again); a save that gets
// the lock waits again next time.
static bool s_wait_ran_out = false;
// The failure of the save whose wait ran out is still to be shown over the
// window.
static bool s_show_locked_failure = false;
// Who held the folder's lock when the last wait began (host_folder_holder).
static char s_holder[128] = "another program";
// The notice that last told why the saves do not land (0: none).
static int s_saves_notice = 0;

void host_saves_reset() {
    s_wait_ran_out = false;
    s_show_locked_failure = false;
    s_saves_notice = 0;
    held_drop_all();
}

// The terminal's line of a save that waits for the folder's lock.
static constexpr char kWaitingLine[] = "qx: waiting for another program that holds the game folder (an import?)\n";

// What the game's window shows of a save that waits for the folder's lock,
// and of one whose wait ran out: who holds the folder, what is kept, and
// what the player can do.
static void waiting_notice(char* out, size_t size, const char* holder) {
    std::snprintf(out, size,
                  "Saving waits for %s, which holds the game folder. The game goes on when it lets go, or in %d "
                  "seconds without the save. End that program to save now.",
                  holder, kHostLockWaitMs / 1000);
}
static void locked_failure_notice(char* out, size_t size, const char* holder) {
    std::snprintf(out, size,
                  "Could not save: %s still holds the game folder. Progress and scores are kept while the game "
                  "runs, but lost when it is closed. End that program so that the next saves can land.",
                  holder);
}

void host_saves_told(int notice) { s_saves_notice = notice; }

// A save held for the reason err, where the notice that last told why the
// saves do not land is down: said again, shortly.
static void tell_held(int err) {
    if (platform_notice_up(s_saves_notice)) return;
    char text[sizeof s_holder + 256];
    if (err == HOST_ERR_FOLDER_LOCKED) {
        std::snprintf(text, sizeof text,
                      "Not saved: %s still holds the game folder. Scores and progress are kept until the game is "
                      "closed.",
                      s_holder);
    } else {
        host_held_notice(text, sizeof text, err);
    }
    s_saves_notice = platform_notice(text);
}

void host_held_notice(char* out, size_t size, int err) {
    const HostSaveTrouble t = host_save_trouble(err);
    std::snprintf(out, size,
                  "Not saved: the game folder %s. Scores and progress are kept until the game is closed.%s%s%s",
                  t.state, t.help ? " To keep them, " : "", t.help ? t.help : "", t.help ? "." : "");
}

// How long a wait goes on before it is shown over the window as well: a
// holder that lets go at once shows nothing. Far inside the wait's bound,
// however long each try takes.
static constexpr int64_t kWaitShownAfterMs = 250;

static int64_t monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

// A save's wait for the folder's lock: when it began, whether it is shown
// over the window yet, and the notice that shows it (0: none).
struct SaveWait {
    int64_t since_ms = 0;
    bool shown = false;
    int notice = 0;
};

// While a save waits for the folder's lock: the window's events are read
// (a close or quit ends the run from here; nothing of the save is open yet)
// and its picture shown again when it asks; a wait that lasts is shown over
// it until it ends.
static bool save_waits(void* ctx, bool first) {
    SaveWait& w = *static_cast<SaveWait*>(ctx);
    if (first) {
        std::fputs(kWaitingLine, stderr);
        w.since_ms = monotonic_ms();
        host_folder_holder(dos_game_dir(), s_holder, sizeof s_holder);
    } else if (!w.shown && monotonic_ms() - w.since_ms >= kWaitShownAfterMs) {
        w.shown = true;
        char text[sizeof s_holder + 256];
        waiting_notice(text, sizeof text, s_holder);
        w.notice = platform_notice(text, kHostNoticeUntilEnded);
    }
    platform_keep_alive();
    return true;
}

// After a wait that ran out: one try, no wait.
static bool save_tries_once(void*, bool) { return false; }

// The mark between the saved name and mkostemp's six letters or digits.
static constexpr char kTempMark[] = ".qx-save-";

// Makes the temporary file of a replacement of path, whose real path is
// real, with the target's permissions or those of a new file: its
// descriptor, or -1 with the reason in *err.
static int make_temporary(const char* path, const char* real, HostReplace* rep, int* err) {
    const char* slash = std::strrchr(real, '/');
    const int dir_len = static_cast<int>(slash - real);
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const int len = std::snprintf(rep->temp, sizeof rep->temp, "%.*s/.%s%sXXXXXX", dir_len, real, name, kTempMark);
    if (len < 0 || static_cast<size_t>(len) >= sizeof rep->temp) {
        *err = ENAMETOOLONG;
        return -1;
    }
    const int fd = mkostemp(rep->temp, O_CLOEXEC);
    if (fd < 0) {
        *err = vanished(errno);
        return -1;
    }
    flock(fd, LOCK_EX);  // it is ours until closed, even if this process is killed
    struct stat st;
    mode_t mode;
    if (stat(real, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        *err = errno;
        close(fd);
        std::remove(rep->temp);
        return -1;
    }
    return fd;
}

FILE* host_replace_open(const char* path, const char* host_mode, HostReplace* rep, int* err) {
    int dummy = 0;
    if (!err) err = &dummy;
    rep->active = false;
    rep->unsaved = 0;
    rep->temp_fd = -1;
    rep->written = nullptr;
    // Taken before the target is resolved: a folder put in place of the
    // game folder meanwhile is the one saved into. Nothing is open or made
    // before it: a close of the window during the wait ends the run there.
    SaveWait waiting;
    const HostLockWait wait = {.between = s_wait_ran_out ? save_tries_once : save_waits, .ctx = &waiting};
    int lock_err = 0;
    const bool waits = !s_wait_ran_out;
    rep->folder_lock = host_lock_folder(dos_game_dir(), false, &wait, &lock_err);
    platform_notice_end(waiting.notice);  // the wait is over, either way
    s_wait_ran_out = lock_err == HOST_ERR_FOLDER_LOCKED;
    if (lock_err == HOST_ERR_FOLDER_LOCKED) {
        s_show_locked_failure = waits;
        rep->unsaved = lock_err;
    }
    std::snprintf(rep->target, sizeof rep->target, "%s", path);
    if (!rep->unsaved) {
        // A name that is no regular file of the folder is refused as a read
        // of it is; a folder that was replaced meanwhile only stops the save.
        char real[PATH_MAX];
        const int reason = replace_target(path, real);
        if (reason && reason != HOST_ERR_FOLDER_GONE) {
            host_unlock_folder(rep->folder_lock);
            rep->folder_lock = -1;
            *err = reason;
            return nullptr;
        }
        rep->unsaved = reason;
        if (!reason &&
            std::snprintf(rep->target, sizeof rep->target, "%s", real) >= static_cast<int>(sizeof rep->target)) {
            rep->unsaved = ENAMETOOLONG;
        }
        if (!rep->unsaved) rep->temp_fd = make_temporary(path, real, rep, &rep->unsaved);
    }
    MemoryFile* written = memory_file_new();
    FILE* f = written ? memory_stream(written, host_mode, false) : nullptr;
    if (!f) {
        memory_file_free(written);
        if (rep->temp_fd >= 0) {
            close(rep->temp_fd);
            std::remove(rep->temp);
        }
        host_unlock_folder(rep->folder_lock);
        rep->folder_lock = -1;
        *err = ENOMEM;
        return nullptr;
    }
    std::snprintf(rep->shown, sizeof rep->shown, "%s", path);
    rep->written = written;
    rep->active = true;
    rep->failed = false;
    rep->err = 0;
    if (rep->unsaved) host_report_unsaved(path, rep->unsaved);  // told as soon as it is known
    return f;
}

void host_replace_failed(HostReplace* rep, int err) {
    if (!rep->failed) rep->err = err ? err : EIO;
    rep->failed = true;
}

// Puts the bytes into the temporary file and renames it over the target:
// 0, or the reason it failed.
static int land(const HostReplace& rep, const MemoryFile& written) {
    int err = fd_write_all(rep.temp_fd, written.data, written.size);
    if (!err && fsync(rep.temp_fd) != 0) err = errno;
    if (close(rep.temp_fd) != 0 && !err) err = errno;
    if (!err && std::rename(rep.temp, rep.target) != 0) err = vanished(errno);
    return err;
}

HostFinished host_replace_finish(FILE* f, HostReplace* rep) {
    auto* written = static_cast<MemoryFile*>(rep->written);
    // A refused write leaves what the program wrote incomplete: it is not
    // saved, nor held.
    int refused = rep->failed ? (rep->err ? rep->err : EIO) : 0;
    if (!refused && (std::fflush(f) != 0 || std::ferror(f))) refused = errno ? errno : EIO;
    std::fclose(f);
    int err = refused ? refused : rep->unsaved;
    if (!err && rep->temp_fd >= 0)
        err = land(*rep, *written);
    else if (rep->temp_fd >= 0)
        close(rep->temp_fd);
    if (err && rep->temp_fd >= 0) std::remove(rep->temp);
    rep->temp_fd = -1;
    host_unlock_folder(rep->folder_lock);
    rep->folder_lock = -1;
    HostFinished done = HOST_LANDED;
    if (!err) {
        held_drop(held_file(rep->shown));
    } else {
        rep->err = err;
        done = HOST_LOST;
        if (!refused) {
            done = held_take(rep->shown, written->data, written->size) ? HOST_HELD : HOST_LOST;
            written->data = nullptr;  // taken over, or freed there
        }
        if (err != rep->unsaved) host_report_unsaved(rep->shown, err);  // one that could not begin is told
        if (done == HOST_HELD) tell_held(err);
    }
    memory_file_free(written);
    rep->written = nullptr;
    rep->active = false;
    return done;
}

void host_report_unsaved(const char* shown, int err) {
    struct stat st;
    const bool old_kept = stat(shown, &st) == 0;
    char line[kHostPathSize + 128];
    std::snprintf(line, sizeof line, "qx: could not write %s: %s%s\n", shown, host_err_text(err),
                  old_kept ? "; the old file is kept" : "");
    std::fputs(line, stderr);
    if (err == HOST_ERR_FOLDER_LOCKED && s_show_locked_failure) {
        s_show_locked_failure = false;
        char text[sizeof s_holder + 256];
        locked_failure_notice(text, sizeof text, s_holder);
        s_saves_notice = platform_notice(text);  // for a while: the game goes on under it
    }
}

// --- the game folder's lock ------------------------------------------------------

static constexpr long kLockStepNs = 10'000'000;

// Whether a refused flock means that the file system has no locks at all
// (rather than that someone holds this one); said once.
static bool no_locks_here(int why, const char* folder) {
    if (why == EWOULDBLOCK || why == EINTR) return false;
    static bool said = false;
    if (!said) {
        std::fprintf(stderr, "qx: the game folder %s cannot be locked (%s); going on without its lock\n", folder,
                     std::strerror(why));
        said = true;
    }
    return true;
}

int host_lock_folder(const char* folder, bool alone, const HostLockWait* wait, int* err) {
    const int64_t until = monotonic_ms() + kHostLockWaitMs;
    bool waited = false;
    // Nothing stays open while between runs: it may leave this frame for good.
    for (;;) {
        const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return -1;
        }
        const int locked = flock(fd, (alone ? LOCK_EX : LOCK_SH) | LOCK_NB);
        const int why = errno;
        if (locked == 0) {
            struct stat held, there;
            const bool found = stat(folder, &there) == 0;
            if (found && fstat(fd, &held) == 0 && held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
                return fd;
            }
            close(fd);
            if (!found) {
                *err = ENOENT;
                return -1;
            }
            continue;  // another folder took its place meanwhile: lock that
        }
        close(fd);
        if (no_locks_here(why, folder)) {
            *err = why;
            return -1;
        }
        if (monotonic_ms() >= until || (wait && wait->between && !wait->between(wait->ctx, !waited))) {
            *err = HOST_ERR_FOLDER_LOCKED;
            return -1;
        }
        waited = true;
        const timespec step = {0, kLockStepNs};
        nanosleep(&step, nullptr);
    }
}

void host_unlock_folder(int fd) {
    if (fd >= 0) close(fd);
}

void host_folder_holder(const char* folder, char* out, size_t size) {
    std::snprintf(out, size, "another program");
    struct stat st;
    if (stat(folder, &st) != 0) return;
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF": a waiter's line has
    // "->" before its kind; the device's numbers are hexadecimal.
    long pid = 0;
    char line[256];
    while (pid == 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16], how[16], access[16];
        long who = 0;
        unsigned major_no = 0, minor_no = 0;
        uintmax_t inode = 0;
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%ju", kind, how, access, &who, &major_no, &minor_no,
                        &inode) == 7 &&
            std::strcmp(kind, "FLOCK") == 0 && std::strcmp(access, "WRITE") == 0 && who > 0 &&
            major_no == major(st.st_dev) && minor_no == minor(st.st_dev) && inode == st.st_ino) {
            pid = who;
        }
    }
    std::fclose(locks);
    if (pid == 0) return;
    char path[64], name[64] = "";
    std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    if (std::FILE* comm = std::fopen(path, "re")) {
        if (!std::fgets(name, sizeof name, comm)) name[0] = '\0';
        std::fclose(comm);
    }
    name[std::strcspn(name, "\n")] = '\0';
    if (name[0]) std::snprintf(out, size, "another program (%s, process %ld)", name, pid);
}

// --- what killed replacements leave ------------------------------------------------

static constexpr int kTempSuffix = 6;           // mkostemp's X's
static constexpr time_t kTempQuietSeconds = 5;  // far longer than any save

// mkostemp fills its X's with these.
static bool temp_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool host_is_replace_temporary(const char* name) {
    if (name[0] != '.') return false;
    for (const char* saved : kGameSavedFiles) {
        const size_t n = std::strlen(saved);
        if (strncasecmp(name + 1, saved, n) != 0) continue;
        const char* rest = name + 1 + n;
        if (std::strncmp(rest, kTempMark, sizeof kTempMark - 1) != 0) return false;
        rest += sizeof kTempMark - 1;
        for (int i = 0; i < kTempSuffix; ++i) {
            if (!temp_letter(rest[i])) return false;
        }
        return rest[kTempSuffix] == '\0';
    }
    return false;
}

int host_remove_stale_temporaries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return 0;
    int removed = 0;
    const time_t now = std::time(nullptr);
    while (const dirent* e = readdir(dir)) {
        if (!host_is_replace_temporary(e->d_name)) continue;
        const int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A lock that is free belongs to no save that still runs; where no
        // lock can be had, the age alone tells.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kTempQuietSeconds &&
            (flock(fd, LOCK_EX | LOCK_NB) == 0 || no_locks_here(errno, folder)) &&
            unlinkat(dirfd(dir), e->d_name, 0) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

int qx_folder_read_error(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return errno;
    closedir(dir);
    return faccessat(AT_FDCWD, folder, X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int qx_folder_write_error(const char* folder) {
    return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}
