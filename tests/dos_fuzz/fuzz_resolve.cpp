// libFuzzer target for the DOS path resolver and the opens behind it, over
// a fixture tree whose game folder holds links of every kind: inside,
// absolute inside, out of the folder, dangling, looping, a FIFO. Every file
// that an open gives must be a regular file beneath the game folder, and
// nothing outside the folder may change.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos_services.h"
#include "dos/host_files.h"
#include "host/platform.h"

// No window here: a save that waits for the folder's lock has none to keep
// and none to tell it over.
void platform_keep_alive() {}
int platform_notice(const char*, double) { return 0; }
void platform_notice_end(int) {}
bool platform_notice_up(int) { return false; }

namespace {

std::string g_root, g_game, g_real_game, g_outside;

void put(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fputs(text, f);
    std::fclose(f);
}

void link_to(const std::string& target, const std::string& rel) {
    if (symlink(target.c_str(), (g_game + "/" + rel).c_str()) != 0) std::abort();
}

bool beneath(const char* real) {
    const size_t n = g_real_game.size();
    return g_real_game == real || (std::strncmp(real, g_real_game.c_str(), n) == 0 && real[n] == '/');
}

void check_open_file(int fd) {
    char link[64], real[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, real, sizeof real - 1);
    if (n <= 0) std::abort();
    real[n] = '\0';
    struct stat st;
    if (!beneath(real) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "opened %s\n", real);
        __builtin_trap();
    }
}

// The folder outside holds exactly its two files, as they were.
void check_outside() {
    int entries = 0;
    DIR* d = opendir(g_outside.c_str());
    if (!d) std::abort();
    while (const dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    struct stat a, b;
    if (entries != 2 || stat((g_outside + "/victim").c_str(), &a) != 0 || a.st_size != 8 ||
        stat((g_outside + "/passwd").c_str(), &b) != 0 || b.st_size != 10) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/qx_fuzz_resolve_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_root = tmpl;
    g_game = g_root + "/game";
    g_outside = g_root + "/outside";
    mkdir(g_game.c_str(), 0755);
    mkdir(g_outside.c_str(), 0755);
    put(g_outside + "/victim", "precious");
    put(g_outside + "/passwd", "root:x:0:0");
    put(g_game + "/SEL.PAT", "pat");
    mkdir((g_game + "/QvX").c_str(), 0755);
    put(g_game + "/QvX/Data.Bin", "data");
    mkdir((g_game + "/sub").c_str(), 0755);
    put(g_game + "/sub/real.dat", "inside");
    link_to("sub/real.dat", "REL.DAT");
    link_to(g_game + "/sub/real.dat", "ABS.DAT");
    link_to("sub", "LDIR");
    link_to(g_outside, "OUT");
    link_to(g_outside + "/victim", "QVX.REF");
    link_to(g_outside + "/planted", "DANGLE");
    link_to("LOOP", "LOOP");
    link_to("..", "UP");
    link_to("../..", "sub/BACK");
    link_to("/", "ROOT");
    mkfifo((g_game + "/PIPE").c_str(), 0644);
    char real[PATH_MAX];
    if (!realpath(g_game.c_str(), real)) std::abort();
    g_real_game = real;
    if (dos_init(g_game.c_str()) != 0) std::abort();
    std::atexit([] { std::system(("rm -rf '" + g_root + "'").c_str()); });
    return 0;
}

// Input: a mode byte (bits 0-1 the open: read, read/write, create, replace;
// bit 2 without the kernel's resolution), then the DOS path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int op = data[0] & 3;
    g_host_files_no_openat2 = (data[0] & 4) != 0;
    char path[300];
    const size_t n = std::min(size - 1, sizeof path - 1);
    std::memcpy(path, data + 1, n);
    path[n] = '\0';

    char host[kHostPathSize];
    const int resolved = dos_resolve(path, host, sizeof host, op < 2 ? 1 : 0);
    if (resolved == 0 && std::strncmp(host, g_game.c_str(), g_game.size()) != 0) __builtin_trap();

    if (op < 3) {
        struct stat before;
        const bool existed = resolved == 0 && lstat(host, &before) == 0;
        const int h = dos_open(path, op == 1 ? 2 : 0, op == 2);
        if (h >= 0) {
            if (op != 2) check_open_file(fileno(dos_handle_file(h)));
            dos_close(h);
            if (op == 2) {
                // What a create wrote is put in place at its close.
                const int fd = open(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) __builtin_trap();
                check_open_file(fd);
                close(fd);
                if (!existed) unlink(host);  // keep the tree as it was
            }
        }
    } else if (resolved == 0) {
        HostReplace rep;
        if (FILE* f = host_replace_open(host, "wb", &rep, nullptr)) {
            if (rep.temp_fd >= 0) {
                check_open_file(rep.temp_fd);
                char real[PATH_MAX];
                const std::string target_dir = std::string(rep.target).substr(0, std::string(rep.target).rfind('/'));
                if (!realpath(target_dir.empty() ? "/" : target_dir.c_str(), real) || !beneath(real)) __builtin_trap();
            }
            host_replace_failed(&rep, EIO);  // never renamed nor held: the tree stays as it was
            host_replace_finish(f, &rep);
        }
    }
    check_outside();
    return 0;
}
