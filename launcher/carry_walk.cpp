#include "launcher/carry_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>

#include <cstring>
#include <ctime>

namespace carry {

void moment(CarryMoment at, const std::string& path) {
    if (g_qx_carry_at) g_qx_carry_at(at, path);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool same_state(const struct stat& a, const struct stat& b) {
    return same_file(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

int open_top(const char* folder) { return open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int list_names(int dir, std::vector<std::string>* names) {
    const int own = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return errno;
    DIR* d = fdopendir(own);
    if (!d) {
        const int why = errno;
        close(own);
        return why;
    }
    rewinddir(d);  // the copy shares dir's place in the listing
    int why = 0;
    for (;;) {
        errno = 0;
        const dirent* e = g_qx_carry_readdir(d);
        if (!e) {
            why = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names->push_back(e->d_name);
    }
    closedir(d);
    return why;
}

int open_seen(int dir, const char* name, const struct stat& seen) {
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !same_file(st, seen)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

std::string own_name(const std::string& label) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char r[6];
    if (getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long v = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20) ^
                          (++counter * 2654435761u);
        for (unsigned char& c : r) {
            c = static_cast<unsigned char>(v);
            v = v / 61 + 7919;
        }
    }
    std::string name = ".qx-carry-" + label + ".";
    for (const unsigned char c : r) name += kLetters[c % (sizeof kLetters - 1)];
    return name;
}

int move_new(int dir, const char* from, const char* to) {
    if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the flag: to is a name of the import's own.
    struct stat st;
    if (fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

bool as_looked(const Looked& looked, const std::string& path, const struct stat& st) {
    const auto it = looked.find(path);
    if (it == looked.end()) return false;
    const struct stat& was = it->second.was;
    return S_ISDIR(st.st_mode) ? S_ISDIR(was.st_mode) && same_file(st, was) : same_state(st, was);
}

bool put_for(const Looked& looked, const std::string& path, const struct stat& st) {
    const auto it = looked.find(path);
    return it != looked.end() && it->second.put && it->second.put_dev == st.st_dev && it->second.put_ino == st.st_ino;
}

}  // namespace carry
