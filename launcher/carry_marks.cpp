// The marks of a half-made import.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/write_all.h"
#include "launcher/carry_over.h"
#include "launcher/carry_walk.h"

using namespace carry;

namespace {

// The names of the import's own marks of a half-made import begin so.
constexpr char kMarkLabel[] = "half-made";
const std::string kMarkStart = ".qx-carry-" + std::string(kMarkLabel) + ".";

// What a mark holds: the device and inode of the folder it marks.
std::string identity_text(const struct stat& st) {
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n";
}

// Whether the file name of the open folder dir holds a mark of dir itself
// (what is read is the file opened, whatever the name holds by then).
bool marks_folder(int dir, const char* name) {
    struct stat self, opened;
    const Fd mark{openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (mark.fd < 0 || fstat(mark.fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size > 64 ||
        fstat(dir, &self) != 0) {
        return false;
    }
    char text[64];
    const ssize_t n = read(mark.fd, text, sizeof text);
    return n > 0 && std::string(text, static_cast<size_t>(n)) == identity_text(self);
}

}  // namespace

namespace carry {

bool own_mark(int dir, const std::string& name, const struct stat& st) {
    return S_ISREG(st.st_mode) && name.compare(0, kMarkStart.size(), kMarkStart) == 0 && st.st_size <= 64 &&
           marks_folder(dir, name.c_str());
}

bool drop_mark(int dir, const std::string& name) {
    std::string aside;
    const int r = make_own("gone", &aside, [&](const char* a) { return move_new(dir, name.c_str(), a); });
    if (r != 0) return r == ENOENT;
    if (marks_folder(dir, aside.c_str()) && unlinkat(dir, aside.c_str(), 0) == 0) {
        return true;
    }
    move_new(dir, aside.c_str(), name.c_str());
    return false;
}

}  // namespace carry

std::string mark_half_made(int dir) {
    struct stat self;
    if (fstat(dir, &self) != 0) return "";
    const std::string text = identity_text(self);
    std::string name;
    int fd = -1;
    const auto make = [&](const char* n) {
        fd = openat(dir, n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd < 0 ? errno : 0;
    };
    if (make_own(kMarkLabel, &name, make) != 0) return "";
    const int err = fd_write_all(fd, text.data(), text.size());
    if (close(fd) != 0 || err) {
        unlinkat(dir, name.c_str(), 0);
        return "";
    }
    return name;
}

bool is_half_made(const char* folder) {
    const Fd dir{open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    std::vector<std::string> names;
    if (dir.fd < 0 || list_names(dir.fd, &names) != 0) return false;
    for (const std::string& n : names) {
        struct stat st;
        if (fstatat(dir.fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && own_mark(dir.fd, n, st)) return true;
    }
    return false;
}
