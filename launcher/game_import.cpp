#include "launcher/game_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/write_all.h"
#include "dos/dos_services.h"
#include "dos/host_files.h"
#include "dos/mz.h"
#include "dos/program_files.h"
#include "launcher/carry_over.h"
#include "launcher/program_check.h"
#include "launcher/retro.h"
#include "launcher/unpack.h"
#include "launcher/user_dirs.h"

namespace {

// The launcher's device index (0 AdLib, 1 PC speaker, 2 MT-32, 3 SC-55) in
// the order of the game's music file names (PC speaker, AdLib, MT-32, SC-55).
constexpr int kMusicFileOf[4] = {1, 0, 2, 3};
constexpr size_t kCopyChunk = 65536;
// The game file limit, in the type of file sizes.
constexpr auto kMaxGameFile = static_cast<long long>(kGameFileLimit);
constexpr char kTooBig[] = "%s is too big for a game file (%lld bytes).";

void set_status(char* status, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void set_status(char* status, size_t size, const char* fmt, ...) {
    if (!status || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(status, size, fmt, ap);
    va_end(ap);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies text into out (at most out_size - 1 characters) with its ASCII
// letters turned to upper or lower case.
void ascii_case(const char* text, char* out, size_t out_size, bool upper) {
    size_t i = 0;
    for (; text[i] && i < out_size - 1; ++i) {
        const char c = text[i];
        if (upper && c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        } else {
            out[i] = c;
        }
    }
    out[i] = '\0';
}

// Why a file was not taken.
struct Refusal {
    enum Kind { None, Failed, TooBig, Empty } kind = None;
    long long size = 0;
    int err = 0;  // Failed: why (0 where the file is no regular file)
};

// What is wrong with a file that the game needs (None: nothing).
struct Fault {
    enum Kind { None, Missing, Empty, Folder, NotFile, Short, Unreadable } kind = None;
    mode_t type = 0;     // NotFile: what it is (0: not known)
    long long size = 0;  // Short: how many bytes it holds
    uint32_t least = 0;  // Short: how many the game reads of it first
    int err = 0;         // Unreadable: why
};

// Opens the entry of the folder open at dir_fd (a path, with AT_FDCWD) to
// read only when it is a regular file (a link to one is one; a FIFO never
// blocks the open): its descriptor, with *st its status. -1 otherwise, with
// *fault saying why: Missing, Folder, NotFile or Unreadable.
int open_regular(int dir_fd, const char* entry, struct stat* st, Fault* fault) {
    *fault = {};
    const int fd = openat(dir_fd, entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, st) != 0) {
        const int err = errno;
        if (fd >= 0) close(fd);
        if (err == ENOENT) {
            fault->kind = Fault::Missing;  // or a link to nothing
        } else if (err == ENXIO) {
            fault->kind = Fault::NotFile;  // a socket
        } else {
            *fault = {.kind = Fault::Unreadable, .err = err};
        }
        return -1;
    }
    if (S_ISREG(st->st_mode)) return fd;
    close(fd);
    *fault = S_ISDIR(st->st_mode) ? Fault{.kind = Fault::Folder} : Fault{.kind = Fault::NotFile, .type = st->st_mode};
    return -1;
}

// Opens the entry as open_regular does, and also says what is wrong where it
// is empty or holds fewer than least bytes. -1 for those too.
int open_needed(int dir_fd, const char* entry, uint32_t least, struct stat* st, Fault* fault) {
    const int fd = open_regular(dir_fd, entry, st, fault);
    if (fd < 0) return -1;
    if (st->st_size == 0) {
        fault->kind = Fault::Empty;
    } else if (st->st_size < static_cast<off_t>(least)) {
        *fault = {.kind = Fault::Short, .size = static_cast<long long>(st->st_size), .least = least};
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// What is wrong with the file that the game opens as name in the folder
// open at dir_fd, found there as the game's runtime finds it (its name in
// any case) and looked at through what was opened: anything but a regular
// file of at least least bytes, not empty.
Fault look_needed(int dir_fd, const char* name, uint32_t least) {
    char entry[256];
    if (!dos_listed_name(dir_fd, ".", name, std::strlen(name), entry, sizeof entry)) return {.kind = Fault::Missing};
    struct stat st;
    Fault fault;
    const int fd = open_needed(dir_fd, entry, least, &st, &fault);
    if (fd >= 0) close(fd);
    return fault;
}

// A folder opened to look into, closed at the end of its scope.
struct FolderFd {
    int fd;
    explicit FolderFd(const char* path) : fd(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    ~FolderFd() {
        if (fd >= 0) close(fd);
    }
};

// Creates path afresh (a file or link already there is replaced, never
// written through) and writes data into it. 0, or why it failed.
int write_new(const char* path, const unsigned char* data, size_t size) {
    unlink(path);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = fd_write_all(fd, data, size);
    if (close(fd) != 0 && !err) err = errno;
    return err;
}

// Copies the open regular file in to the new file to (one of the import's
// own already there is replaced), refusing it when it holds more than limit
// bytes.
Refusal copy_file(int in, const char* to, std::vector<unsigned char>& buf, long long limit) {
    unlink(to);
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return {.kind = Refusal::Failed, .err = errno};
    const CopyEnd end = copy_fd(in, out, buf, limit);
    Refusal r;
    if (end.kind == CopyEnd::TooBig) r = {.kind = Refusal::TooBig, .size = end.size};
    if (end.kind == CopyEnd::Failed) r = {.kind = Refusal::Failed, .err = end.err};
    if (close(out) != 0 && r.kind == Refusal::None) r = {.kind = Refusal::Failed, .err = errno};
    return r;
}

// Copies every regular file of src into dst under its upper-case name. On
// failure *failed names the entry: the result is -1 (listing), -2 (copy,
// why in *err) or -3 (too big, its size in *size).
int copy_folder(const char* src, const char* dst, char* failed, size_t failed_size, long long* size, int* err) {
    DIR* dir = opendir(src);
    if (!dir) return -1;
    std::vector<unsigned char> buf(kCopyChunk);
    std::set<std::string> copied;
    int result = 0;
    while (const dirent* e = readdir(dir)) {
        char from[2048];
        std::snprintf(from, sizeof from, "%s/%s", src, e->d_name);
        struct stat st;
        if (host_is_replace_temporary(e->d_name) || stat(from, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char upper[256];
        ascii_case(e->d_name, upper, sizeof upper, true);
        // Of two spellings of a name, the game's runtime and the check of
        // the needed files find the one listed first: that one is taken.
        if (!copied.insert(upper).second) continue;
        Fault fault;
        const int in = open_regular(AT_FDCWD, from, &st, &fault);
        char to[2048];
        std::snprintf(to, sizeof to, "%s/%s", dst, upper);
        Refusal r;
        if (in < 0) {
            r = {.kind = Refusal::Failed, .err = fault.err};
        } else if (st.st_size > kMaxGameFile) {
            r = {Refusal::TooBig, static_cast<long long>(st.st_size)};
        } else {
            r = copy_file(in, to, buf, kMaxGameFile);  // a file that grows meanwhile is caught here
        }
        if (in >= 0) close(in);
        if (r.kind != Refusal::None) {
            std::snprintf(failed, failed_size, "%s", e->d_name);
            *size = r.size;
            *err = r.err;
            result = r.kind == Refusal::TooBig ? -3 : -2;
            break;
        }
    }
    closedir(dir);
    return result;
}

// Reads the open file fd of status st whole, when it holds at most
// kMaxGameFile bytes; closes it.
Refusal read_open(int fd, const struct stat& st, std::vector<uint8_t>* out) {
    Refusal r;
    if (st.st_size <= 0) {
        r.kind = Refusal::Empty;
    } else if (st.st_size > kMaxGameFile) {
        r = {Refusal::TooBig, static_cast<long long>(st.st_size)};
    } else {
        try {
            out->resize(static_cast<size_t>(st.st_size));
            size_t got = 0;
            while (got < out->size()) {
                const ssize_t n = read(fd, out->data() + got, out->size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) r.err = errno;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            if (got != out->size()) r.kind = Refusal::Failed;
        } catch (const std::bad_alloc&) {
            r = {.kind = Refusal::Failed, .err = ENOMEM};
        }
    }
    close(fd);
    return r;
}

// Reads a whole file of at most kMaxGameFile bytes.
Refusal read_whole(const char* path, std::vector<uint8_t>* out) {
    struct stat st;
    Fault fault;
    const int fd = open_regular(AT_FDCWD, path, &st, &fault);
    if (fd < 0) return {.kind = Refusal::Failed, .err = fault.err};
    return read_open(fd, st, out);
}

// The message for what the carry-over could not keep, with why.
void carry_refusal(const CarryFailure& f, char* status, size_t status_size) {
    const char* why = f.err == ESTALE ? "it changed during the import" : std::strerror(f.err);
    if (f.entry.empty()) {
        set_status(status, status_size, "Could not keep the earlier import (%s).", why);
    } else {
        // A long path by its end, so that the reason stays on the line.
        set_status(status, status_size, "Could not keep %s of the earlier import (%s).",
                   retro_utf8_tail(f.entry.c_str(), 72).c_str(), why);
    }
}

// How many names an earlier import kept with a save is tried under.
constexpr int kEarlierNames = 100;
// How often the earlier import is walked again for what other programs put
// into the game folder meanwhile, before the swap and after it.
constexpr int kLateRounds = 4;

// The message for a program that exe_unpack refused.
void unpack_refusal(const char* file, const UnpackFailure& why, char* status, size_t status_size) {
    char packer[128];
    packer_text(why.marks, packer, sizeof packer);
    // A layer under another is named with it: EXEPACK keeps no PKLITE header.
    if (why.under != PackerMarks::None) {
        char outer[64];
        packer_text(why.under_marks, outer, sizeof outer);
        if (!outer[0])
            std::snprintf(outer, sizeof outer, "%s", why.under == PackerMarks::Exepack ? "EXEPACK" : "PKLITE");
        const size_t len = std::strlen(packer);
        std::snprintf(packer + len, sizeof packer - len, " under %s", outer);
    }
    const char* const kUnpackedCopy = "import a folder with an unpacked copy of it.";
    switch (why.reason) {
        case UnpackFailure::Unsupported:
            set_status(status, status_size, "%s is packed with %s, which the import cannot unpack; %s", file, packer,
                       kUnpackedCopy);
            break;
        case UnpackFailure::UnknownStub:
            set_status(status, status_size, "%s is packed with %s by a stub the import does not know; %s", file, packer,
                       kUnpackedCopy);
            break;
        case UnpackFailure::TooManyLayers:
            set_status(status, status_size, "%s is still packed with %s after four unpackings; %s", file, packer,
                       kUnpackedCopy);
            break;
        case UnpackFailure::Damaged:
            set_status(status, status_size, "%s is packed with %s but damaged; import a folder with a good copy of it.",
                       file, packer);
            break;
    }
}

// A program's unpacked image in a game folder: "unpacked/STG1.EXE".
std::string image_name(const ProgramFile& row) {
    char name[16];
    ascii_case(row.program, name, sizeof name, true);
    return std::string("unpacked/") + name + ".EXE";
}

// Its path in folder.
std::string image_path(const char* folder, const ProgramFile& row) {
    return std::string(folder) + "/" + image_name(row);
}

// The first thing wrong in a game folder, or in a folder chosen to import
// (file empty: nothing): the file as the game names it, what it is, and
// what is wrong with it.
struct Trouble {
    std::string file;
    std::string what;
    Fault fault;
    std::string wrong;   // an image that is not the program it should be: why, as program_check says it
    bool none = false;   // the folder holds none of kGameFiles
    bool image = false;  // the file is an unpacked program, which the import makes
    bool found() const { return !file.empty(); }
};

// The trouble of a file named by the game.
Trouble file_trouble(const char* file, const char* what, const Fault& fault) {
    Trouble t;
    t.file = file;
    t.what = what;
    t.fault = fault;
    return t;
}

// The first of kGameFiles that is not a file the game can read in the
// folder open at dir_fd.
Trouble game_file_trouble(int dir_fd) {
    Trouble first;
    bool any = false;
    for (const NeededFile& f : kGameFiles) {
        const Fault fault = look_needed(dir_fd, f.name, 0);
        any = any || fault.kind != Fault::Missing;
        if (fault.kind != Fault::None && !first.found()) first = file_trouble(f.name, f.what, fault);
    }
    first.none = !any;
    return first;
}

// What is wrong with the unpacked image of row in folder: it must load and
// hold what the routines read, as the import makes it. *bytes receives it.
Trouble image_trouble(const char* folder, const ProgramFile& row, std::vector<uint8_t>* bytes) {
    Trouble t =
        file_trouble(image_name(row).c_str(), (std::string("the unpacked ") + row.role + " program").c_str(), {});
    t.image = true;
    struct stat st;
    const int fd = open_needed(AT_FDCWD, image_path(folder, row).c_str(), 0, &st, &t.fault);
    if (fd < 0) return t;
    if (const Refusal read = read_open(fd, st, bytes); read.kind != Refusal::None) {
        t.fault = {.kind = Fault::Unreadable, .err = read.kind == Refusal::TooBig ? EFBIG : read.err ? read.err : EIO};
    } else if (const char* flaw = mz_check(bytes->data(), bytes->size(), kProgramLoadSeg)) {
        t.wrong = t.file + " is no DOS program the game can load (" + flaw + ")";
    } else {
        t.wrong = program_check(t.file.c_str(), bytes->data(), bytes->size(), row);
    }
    if (t.fault.kind == Fault::None && t.wrong.empty()) return {};
    return t;
}

// The first trouble of the programs in "<images>/unpacked" (each image
// first) and of the files that each opens by the names it holds and cannot
// do without, looked for in the folder open at files_fd.
Trouble named_trouble(int files_fd, const char* images) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        std::vector<uint8_t> bytes;
        if (Trouble t = image_trouble(images, *row, &bytes); t.found()) return t;
        for (const NeededName& n : program_needed_files(bytes.data(), bytes.size(), *row->marks)) {
            const Fault fault = look_needed(files_fd, n.name.c_str(), program_reads_first(*row, n.mode));
            if (fault.kind != Fault::None) return file_trouble(n.name.c_str(), n.what, fault);
        }
    }
    return {};
}

// The first trouble of the game folder open at fd (its path folder).
Trouble folder_trouble(int fd, const char* folder) {
    Trouble t = game_file_trouble(fd);
    return t.found() ? t : named_trouble(fd, folder);
}

// What is wrong with t's file, in a sentence without its end: "EPILOG.PIC
// is empty".
std::string fault_text(const Trouble& t) {
    if (!t.wrong.empty()) return t.wrong;
    const Fault& f = t.fault;
    switch (f.kind) {
        case Fault::Empty:
            return t.file + " is empty";
        case Fault::Folder:
            return t.file + " is a folder, not a file";
        case Fault::NotFile:
            if (S_ISFIFO(f.type)) return t.file + " is a FIFO, not a file";
            if (S_ISCHR(f.type) || S_ISBLK(f.type)) return t.file + " is a device, not a file";
            return t.file + " is not a regular file";
        case Fault::Short:
            return t.file + " holds " + std::to_string(f.size) + (f.size == 1 ? " byte" : " bytes") +
                   ", fewer than the " + std::to_string(f.least) + " that the game reads first";
        case Fault::Unreadable:
            return t.file + " cannot be read (" + std::strerror(f.err) + ")";
        case Fault::None:
        case Fault::Missing:
            break;
    }
    return t.file + " is missing";
}

// Where a trouble was found: the folder chosen to import, the game folder
// that the import made of it, or the game folder that the launcher plays.
enum class Found { Chosen, Made, Game };

// The status line of a trouble found in the folder at path src.
std::string trouble_line(const Trouble& t, Found where, const char* src) {
    // A folder by its end, as the launcher's status line shows it.
    const std::string folder = where == Found::Chosen ? retro_utf8_tail(src, 72) : std::string();
    const bool missing = t.fault.kind == Fault::Missing && t.wrong.empty();
    switch (where) {
        case Found::Chosen:
            if (t.none) return "No Quavix files in " + folder + " (missing " + t.file + ").";
            if (missing) {
                return folder + " lacks " + t.file + ", " + t.what +
                       ", which the game needs; import a folder that holds it.";
            }
            if (t.fault.kind == Fault::Unreadable && (t.fault.err == EACCES || t.fault.err == EPERM)) {
                return fault_text(t) + "; give your user read access to it, then import again.";
            }
            return fault_text(t) + "; import a folder with a good copy of it.";
        case Found::Made:
            if (missing) return "The game folder the import made lacks " + t.file + ", " + t.what + "; import again.";
            return fault_text(t) + " in the game folder the import made; import again.";
        case Found::Game:
            break;
    }
    if (missing) return "The game folder lacks " + t.file + ", " + t.what + "; import the game again.";
    return fault_text(t) + "; import the game again.";
}

// Unpacks the nine programs into "<data>/unpacked", each checked to load as
// the runner loads it and to hold what the game's routines read in it;
// false with the message in status when one fails.
bool unpack_programs(const char* data, char* status, size_t status_size) {
    char unpacked[1100];
    std::snprintf(unpacked, sizeof unpacked, "%s/unpacked", data);
    make_dirs(unpacked);
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        char path[1200];
        std::snprintf(path, sizeof path, "%s/%s", data, row->file);
        std::vector<uint8_t> bytes;
        const Refusal read = read_whole(path, &bytes);
        if (read.kind == Refusal::TooBig) {
            set_status(status, status_size, kTooBig, row->file, read.size);
            return false;
        }
        if (read.kind == Refusal::Empty) {
            set_status(status, status_size, "%s is empty; import a folder with a good copy of it.", row->file);
            return false;
        }
        if (read.kind != Refusal::None) {
            set_status(status, status_size, "Missing %s.", row->file);
            return false;
        }
        uint8_t* image = nullptr;
        size_t image_size = 0;
        UnpackFailure why;
        const int r = exe_unpack(bytes.data(), bytes.size(), &image, &image_size, &why);
        if (r < 0) {
            unpack_refusal(row->file, why, status, status_size);
            return false;
        }
        const uint8_t* program = r == 0 ? image : bytes.data();
        const size_t program_size = r == 0 ? image_size : bytes.size();
        if (const char* flaw = mz_check(program, program_size, kProgramLoadSeg)) {
            std::free(image);
            set_status(status, status_size,
                       "%s is no DOS program the game can load (%s); import a folder with a good "
                       "copy of it.",
                       row->file, flaw);
            return false;
        }
        if (const std::string wrong = program_check(row->file, program, program_size, *row); !wrong.empty()) {
            std::free(image);
            set_status(status, status_size, "%s; import a folder with a good, unpacked copy of it.", wrong.c_str());
            return false;
        }
        const int err = write_new(image_path(data, *row).c_str(), program, program_size);
        std::free(image);
        if (err) {
            set_status(status, status_size, "Could not unpack %s (%s).", row->file, std::strerror(err));
            return false;
        }
    }
    return true;
}

// Gives the earlier import at old, kept with a save in it, a name beside
// the game folder that no import clears away ("game.earlier.<time>"); a
// folder of that name already there (an earlier import kept so in the same
// second) is never replaced: the next free name is taken. Where it is found.
std::string keep_earlier(const std::string& parent, const std::string& old) {
    const std::string earlier = parent + "/game.earlier." + std::to_string(time(nullptr));
    for (int n = 1; n <= kEarlierNames; ++n) {
        const std::string name = n == 1 ? earlier : earlier + "." + std::to_string(n);
        if (renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ||
            (errno == EINVAL && access(name.c_str(), F_OK) != 0 && rename(old.c_str(), name.c_str()) == 0)) {
            return name;
        }
        if (errno != EEXIST && errno != ENOTEMPTY && errno != EINVAL) break;
    }
    return old;
}

// Removes the half-made imports that killed runs (or an earlier import of
// this process) left in parent: "game.<pid>.import" and "game.<pid>.old" of
// processes that no longer run. One that was the game folder once (it holds
// no mark of a half-made import) and holds a game record that is not the
// game folder data's is an earlier import kept with a save (where it could
// not be given a name of its own, or its run was killed before): it gets
// such a name now, or stays. Where those are (empty for none).
std::string remove_stale_imports(const std::string& parent, const char* data) {
    DIR* dir = opendir(parent.c_str());
    if (!dir) return "";
    std::vector<std::string> stale;
    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (std::strncmp(n, "game.", 5) != 0 || !std::isdigit(static_cast<unsigned char>(n[5]))) continue;
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(n + 5, &end, 10);
        if ((std::strcmp(end, ".import") != 0 && std::strcmp(end, ".old") != 0) || errno != 0 || pid <= 0 ||
            pid > INT_MAX) {
            continue;
        }
        if (pid == getpid() || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            stale.push_back(parent + "/" + n);
        }
    }
    closedir(dir);
    std::string kept;
    for (const std::string& p : stale) {
        if (is_half_made(p.c_str()) || !holds_other_record(p.c_str(), data)) {
            remove_tree(p);
        } else {
            kept += (kept.empty() ? "" : " and ") + keep_earlier(parent, p);
        }
    }
    return kept;
}

// Puts the finished import in place of the old one. *old receives where
// the old one now lies (empty when there was none), for the caller to remove.
bool swap_in(const std::string& fresh, const std::string& data, const std::string& parent, std::string* old) {
    old->clear();
    if (rename(fresh.c_str(), data.c_str()) == 0) return true;  // no old import (or an empty one)
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE) == 0) {
        *old = fresh;
        return true;
    }
    // A file system without the exchange: two renames.
    const std::string aside = parent + "/game." + std::to_string(getpid()) + ".old";
    remove_tree(aside);
    if (rename(data.c_str(), aside.c_str()) != 0) return false;
    if (rename(fresh.c_str(), data.c_str()) != 0) {
        rename(aside.c_str(), data.c_str());
        return false;
    }
    *old = aside;
    return true;
}

}  // namespace

void (*g_qx_import_before_swap)() = nullptr;
void (*g_qx_import_at_swap)(bool swapped) = nullptr;

int qx_data_dir(char* buf, size_t size) {
    char path[1024];
    if (xdg_dir("XDG_DATA_HOME", ".local/share", "Quavix/game", path, sizeof path) != 0) return -1;
    if (std::strlen(path) >= size || has_line_break(path)) return -1;
    std::memcpy(buf, path, std::strlen(path) + 1);
    return 0;
}

int exists(const char* folder, const char* name) {
    char entry[256];
    return dos_listed_name(AT_FDCWD, folder, name, std::strlen(name), entry, sizeof entry) ? 1 : 0;
}

int qx_data_check(const char* folder, char* why, size_t why_size) {
    set_status(why, why_size, "%s", "");
    if (!folder || !folder[0]) return 0;
    const FolderFd dir(folder);
    if (dir.fd < 0) {
        set_status(why, why_size, "The game folder cannot be read (%s); import the game again.", std::strerror(errno));
        return 0;
    }
    const Trouble t = folder_trouble(dir.fd, folder);
    if (!t.found()) return 1;
    // A folder that holds none of the unpacked programs was never imported.
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        struct stat st;
        Fault fault;
        const int fd = open_regular(AT_FDCWD, image_path(folder, *row).c_str(), &st, &fault);
        if (fd >= 0) close(fd);
        if (fault.kind != Fault::Missing) {
            set_status(why, why_size, "%s", trouble_line(t, Found::Game, folder).c_str());
            break;
        }
    }
    return 0;
}

int qx_data_ready(const char* folder) { return qx_data_check(folder, nullptr, 0); }

const char* qx_pack_file(int device) { return kMusicFileNames[kMusicFileOf[device & 3]]; }

int qx_pack_present(const char* folder, int device) { return exists(folder, qx_pack_file(device)); }

int qx_import(const char* src, char game_dir[512], char* status, size_t status_size, const HostLockWait* wait) {
    // The data folder's path must fit the settings record's game folder.
    char data[512];
    if (qx_data_dir(data, sizeof data) != 0) {
        set_status(status, status_size, "No user data folder.");
        return -1;
    }
    // A dropped file stands for the folder that holds it.
    struct stat folder;
    std::string src_folder = src;
    if (stat(src, &folder) == 0 && !S_ISDIR(folder.st_mode)) {
        const size_t slash = src_folder.find_last_of('/');
        src_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : src_folder.substr(0, slash);
        src = src_folder.c_str();
    }
    const int unreadable = stat(src, &folder) == 0 && S_ISDIR(folder.st_mode) ? qx_folder_read_error(src) : 0;
    if (unreadable) {
        set_status(status, status_size, "Cannot read that folder: %s.", std::strerror(unreadable));
        return -1;
    }
    // The chosen folder is looked into through one descriptor, until the
    // files that the programs name have been looked for.
    const FolderFd src_dir(src);
    if (const Trouble t = game_file_trouble(src_dir.fd); t.found()) {
        set_status(status, status_size, "%s", trouble_line(t, Found::Chosen, src).c_str());
        return -1;
    }

    // The import is built in a folder of its own beside the data folder and
    // takes the data folder's place only when it is complete; whatever fails
    // leaves the old import as it was and nothing new behind.
    const std::string data_path = data;
    const std::string parent = data_path.substr(0, data_path.find_last_of('/'));
    std::string first_made = parent;  // the topmost level this import creates
    for (std::string p = parent; !p.empty() && access(p.c_str(), F_OK) != 0;) {
        first_made = p;
        const size_t slash = p.find_last_of('/');
        p = slash == std::string::npos || slash == 0 ? std::string() : p.substr(0, slash);
    }
    const bool parent_existed = access(parent.c_str(), F_OK) == 0;
    make_dirs(parent.c_str());
    const std::string kept_stale = remove_stale_imports(parent, data);
    const std::string fresh = parent + "/game." + std::to_string(getpid()) + ".import";
    if (access(fresh.c_str(), F_OK) == 0) {
        set_status(status, status_size,
                   "%s holds a save the game made during an earlier import; move it elsewhere, then import again.",
                   fresh.c_str());
        return -1;
    }

    // Cleans up after a failure whose message is already in status.
    auto fail = [&]() {
        remove_tree(fresh);
        if (!parent_existed) {
            // Every level this import made, deepest first; rmdir leaves any that is not empty.
            for (std::string p = parent; p.size() >= first_made.size();) {
                rmdir(p.c_str());
                const size_t slash = p.find_last_of('/');
                if (slash == std::string::npos || slash == 0) break;
                p = p.substr(0, slash);
            }
        }
        return -1;
    };

    char failed[256] = "";
    if (mkdir(fresh.c_str(), 0755) != 0) {
        set_status(status, status_size, "Cannot write the game folder %s.", data);
        return fail();
    }
    // Marked as half-made until it has taken the game folder's place: a
    // killed run's is then removed whole, whatever records it holds.
    struct Made {
        int fd;
        ~Made() {
            if (fd >= 0) close(fd);
        }
    } const made{open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    const std::string mark = made.fd < 0 ? std::string() : mark_half_made(made.fd);
    if (mark.empty()) {
        set_status(status, status_size, "Cannot write the game folder %s.", data);
        return fail();
    }
    // Choosing the data folder itself (by any path) only unpacks again.
    struct stat src_st, data_st;
    const bool same = stat(src, &src_st) == 0 && stat(data, &data_st) == 0 && same_file(src_st, data_st);
    if (!same) {
        long long size = 0;
        int err = 0;
        const int r = copy_folder(src, fresh.c_str(), failed, sizeof failed, &size, &err);
        if (r == -1) {
            set_status(status, status_size, "Cannot read that folder.");
            return fail();
        }
        if (r == -3) {
            set_status(status, status_size, kTooBig, failed, size);
            return fail();
        }
        if (r < 0) {
            if (err) {
                set_status(status, status_size, "Could not copy %s (%s).", failed, std::strerror(err));
            } else {
                set_status(status, status_size, "Could not copy %s.", failed);
            }
            return fail();
        }
    }
    // No save of a running game may fall between the taking over of the
    // player's files and the swap: it waits for the lock. A game stopped in
    // the middle of a save is not waited for without end.
    int lock_err = 0;
    struct FolderLock {
        int fd;
        ~FolderLock() { host_unlock_folder(fd); }
    } const lock{host_lock_folder(data, true, wait, &lock_err)};  // -1 when there is no earlier import
    if (lock_err == HOST_ERR_FOLDER_LOCKED) {
        set_status(status, status_size,
                   "Another program holds the game folder (a running game?): close it, then import "
                   "again.");
        return fail();
    }
    RecordFiles taken;
    Looked looked;
    CarryFailure carry;
    if (!carry_over(data, fresh.c_str(), &taken, &looked, &carry)) {
        if (carry.clash) {
            set_status(status, status_size,
                       "The game folder holds a folder %s where the chosen folder has a file of that name; move or "
                       "rename one of them and import again.",
                       carry.entry.c_str());
        } else {
            carry_refusal(carry, status, status_size);
        }
        return fail();
    }

    if (!unpack_programs(fresh.c_str(), status, status_size)) return fail();
    // What the programs open by the names they hold, in the chosen folder;
    // then the game folder made, as the ready test looks at it.
    if (const Trouble t = named_trouble(src_dir.fd, fresh.c_str()); t.found()) {
        set_status(status, status_size, "%s", trouble_line(t, t.image ? Found::Made : Found::Chosen, src).c_str());
        return fail();
    }
    if (const Trouble t = folder_trouble(made.fd, fresh.c_str()); t.found()) {
        set_status(status, status_size, "%s", trouble_line(t, Found::Made, src).c_str());
        return fail();
    }
    if (g_qx_import_before_swap) g_qx_import_before_swap();
    // Unlocked, a save made meanwhile is taken over again: it would be lost
    // with the old folder.
    if (lock.fd < 0 && !carry_over_saved_since(data, fresh.c_str(), &taken, &looked, &carry)) {
        carry_refusal(carry, status, status_size);
        return fail();
    }
    // What other programs put into the game folder since it was looked at
    // goes over too, until a walk finds nothing more.
    for (int r = 0; r < kLateRounds && carry_over_late(data, fresh.c_str(), true, &looked) > 0; ++r) {}
    const RecordFiles swapped_in = lock.fd < 0 ? record_files(fresh.c_str()) : RecordFiles{};
    if (g_qx_import_at_swap) g_qx_import_at_swap(false);
    std::string old;
    if (!swap_in(fresh, data_path, parent, &old)) {
        set_status(status, status_size, "Cannot write the game folder %s.", data);
        return fail();
    }
    unlinkat(made.fd, mark.c_str(), 0);  // in the game folder now
    if (g_qx_import_at_swap) g_qx_import_at_swap(true);
    // A save whose rename landed between that look and the swap is in the
    // old folder, which still lies beside the new one: taken once more,
    // unless a save has been made in the new folder since, and never over
    // one that lands meanwhile. A save begun in the old folder and ended
    // after this cannot land; it says why.
    LateRecords late;
    const bool put = lock.fd >= 0 || old.empty() || carry_over_after_swap(old.c_str(), data, taken, swapped_in, &late);
    std::snprintf(game_dir, 512, "%s", data);
    std::string said = "Game imported - ready for launch";
    // What other programs put into the game folder just before the swap
    // goes over where the new one has nothing of its name.
    if (!old.empty()) carry_over_late(old.c_str(), data, false, &looked);
    if (!put || !late.saved.empty()) {
        // The earlier import stays, with the save in it: a program of the
        // game may have read the new folder's older record meanwhile and
        // saved what it made of it.
        const std::string at = keep_earlier(parent, old);
        if (!put) {
            said += "; " + late.lost + ", saved by the game during the import, could not be kept: it is in " + at;
        } else if (late.in_place) {
            said += "; " + late.saved + ", saved by the game during the import, is in place and kept in " + at;
        } else {
            said +=
                "; " + late.saved + " was saved in both game folders during the import: the earlier one's is in " + at;
        }
    } else if (!old.empty()) {
        // Only what the import looked at goes with the earlier import: what
        // another program changed there and could not go over stays, named.
        bool gone = remove_looked(old, looked);
        for (int r = 1; r < kLateRounds && !gone; ++r) {
            carry_over_late(old.c_str(), data, false, &looked);
            gone = remove_looked(old, looked);
        }
        if (!gone) {
            said += "; what another program changed in the game folder during the import is kept in " +
                    keep_earlier(parent, old);
        }
    }
    if (!kept_stale.empty()) {
        said += "; an import cut off before left the earlier one with a save in it: it is kept in " + kept_stale;
    }
    if (!late.record.empty() && late.last.empty()) {
        said += "; an earlier save there is " + late.earlier;
    } else if (!late.record.empty()) {
        said += "; the new one's last save is " + late.last;
    }
    set_status(status, status_size, "%s.", said.c_str());
    return 0;
}
