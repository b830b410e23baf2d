#include "launcher/user_dirs.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int xdg_dir(const char* env, const char* home_rel, const char* sub, char* out, size_t out_size) {
    const char* base = std::getenv(env);
    char tmp[1024];
    int len;
    if (base && base[0] == '/') {
        len = std::snprintf(tmp, sizeof tmp, "%s/%s", base, sub);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) return -1;
        len = std::snprintf(tmp, sizeof tmp, "%s/%s/%s", home, home_rel, sub);
    }
    if (len < 0 || static_cast<size_t>(len) >= sizeof tmp || static_cast<size_t>(len) >= out_size) return -1;
    std::memcpy(out, tmp, static_cast<size_t>(len) + 1);
    return 0;
}

void make_dirs(const char* path) {
    char work[1024];
    std::snprintf(work, sizeof work, "%s", path);
    for (char* p = work + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(work, 0755);
        *p = '/';
    }
    mkdir(work, 0755);
}

bool has_line_break(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }
