// The game folder, the resolver that maps DOS paths into it, and DOS file
// handles 5 to 19 over host files.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dos/dos_services.h"
#include "dos/held_files.h"
#include "dos/host_files.h"

char g_dir[kDosDirSize] = ".";
FILE* g_handles[kDosHandles] = {};

// The save of each handle that a create opened: what the program writes
// stays in memory until the close puts it in place.
static HostReplace s_created[kDosHandles];

const char* dos_game_dir() { return g_dir; }

static int set_game_dir(const char* folder) {
    if (folder && folder[0] == '\0') {
        std::fputs("qx: no game folder given\n", stderr);
        return -1;
    }
    if (folder && std::strlen(folder) >= sizeof g_dir) {
        std::fprintf(stderr, "qx: the game folder's name is too long (%zu characters, at most %zu): %.60s...\n",
                     std::strlen(folder), sizeof g_dir - 1, folder);
        return -1;
    }
    std::snprintf(g_dir, sizeof g_dir, "%s", folder ? folder : ".");
    size_t n = std::strlen(g_dir);
    while (n > 1 && (g_dir[n - 1] == '/' || g_dir[n - 1] == '\\')) g_dir[--n] = '\0';
    return 0;
}

static char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whole-name comparison of a (NUL-terminated) with the first b_len bytes of b.
static bool same_name_ignoring_case(const char* a, const char* b, size_t b_len) {
    for (size_t i = 0; i < b_len; ++i) {
        if (a[i] == '\0' || ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return a[b_len] == '\0';
}

bool dos_listed_name(int at_fd, const char* folder, const char* name, size_t len, char* out, size_t out_size) {
    const int fd = openat(at_fd, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (same_name_ignoring_case(e->d_name, name, len)) {
            if (out_size > 0) std::snprintf(out, out_size, "%s", e->d_name);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Appends "/" and the entry of directory `host` that matches the component
// (ignoring case) to host; false when there is none.
static bool append_listed_name(char* host, size_t host_size, const char* comp, size_t len) {
    char entry[256];
    if (!dos_listed_name(AT_FDCWD, host, comp, len, entry, sizeof entry)) return false;
    const size_t used = std::strlen(host);
    std::snprintf(host + used, host_size - used, "/%s", entry);
    return true;
}

int dos_resolve(const char* dos_path, char* out, size_t out_size, int must_exist) {
    char work[260];
    std::snprintf(work, sizeof work, "%s", dos_path ? dos_path : "");
    char* p = work;
    if (ascii_lower(p[0]) >= 'a' && ascii_lower(p[0]) <= 'z' && p[1] == ':') p += 2;  // drive
    for (char* q = p; *q; ++q) {
        if (*q == '\\') *q = '/';
    }
    while (*p == '/') ++p;  // every DOS path is taken from the game folder

    char host[kHostPathSize];
    std::snprintf(host, sizeof host, "%s", g_dir);
    while (*p) {
        const size_t len = std::strcspn(p, "/");
        const char* comp = p;
        p += len;
        while (*p == '/') ++p;
        if (len == 0 || (len == 1 && comp[0] == '.')) continue;
        if (len == 2 && comp[0] == '.' && comp[1] == '.') return DOS_RESOLVE_OUTSIDE;
        const bool last = *p == '\0';
        if (append_listed_name(host, sizeof host, comp, len)) continue;
        if (!last) return DOS_RESOLVE_MISSING;
        const size_t used = std::strlen(host);
        std::snprintf(host + used, sizeof host - used, "/%.*s", static_cast<int>(len), comp);
        // A file that this run saved but could not write is there for it.
        if (must_exist && !host_held_size(host, nullptr)) return DOS_RESOLVE_MISSING;
    }
    if (out_size > 0) std::snprintf(out, out_size, "%s", host);
    return 0;
}

int dos_init(const char* folder) {
    if (set_game_dir(folder) != 0) return -1;
    for (int h = kDosFirstHandle; h < kDosHandles; ++h) {
        if (g_handles[h]) dos_close(h);
    }
    host_saves_reset();  // after the closes: nothing of them is held by the new run
    return 0;
}

static int free_handle() {
    for (int h = kDosFirstHandle; h < kDosHandles; ++h) {
        if (!g_handles[h]) return h;
    }
    return -1;
}

// A create writes its file as every save does (host_replace_open): in
// memory until the handle is closed, which puts it in place whole, or, where
// it cannot land, leaves the old file and has the run hold what was written.
// One that cannot even begin (the folder's lock or a file beside the target
// cannot be had; its line is said) is refused and changes nothing.
static int create_file(const char* host, int h) {
    HostReplace& rep = s_created[h];
    FILE* f = host_replace_open(host, "w+b", &rep, nullptr);
    if (f && rep.unsaved) {
        host_replace_failed(&rep, rep.unsaved);  // so that the finish holds nothing
        host_replace_finish(f, &rep);
        f = nullptr;
    }
    if (!f) return -DOS_ERR_PATH_NOT_FOUND;
    g_handles[h] = f;
    return h;
}

int dos_open(const char* dos_path, int access, int create) {
    char host[kHostPathSize];
    const int resolved = dos_resolve(dos_path, host, sizeof host, create ? 0 : 1);
    if (resolved == DOS_RESOLVE_OUTSIDE) return -DOS_ERR_PATH_NOT_FOUND;
    if (resolved != 0) return -DOS_ERR_FILE_NOT_FOUND;
    // The handle is taken before the host file is touched, so that a create
    // without a free handle leaves an existing file as it was.
    const int h = free_handle();
    if (h < 0) return -DOS_ERR_TOO_MANY_FILES;
    if (create) return create_file(host, h);
    int err = 0;
    FILE* f = host_fopen(host, (access & 3) ? "r+b" : "rb", true, &err);
    if (!f && err == HOST_ERR_HELD_UPDATE) {
        host_report_unsaved(host, err);
        return -DOS_ERR_ACCESS_DENIED;
    }
    if (!f) return -DOS_ERR_FILE_NOT_FOUND;
    g_handles[h] = f;
    return h;
}

FILE* dos_handle_file(int handle) {
    if (handle < kDosFirstHandle || handle >= kDosHandles) return nullptr;
    return g_handles[handle];
}

void dos_write_failed(int handle, int err) {
    if (dos_handle_file(handle) && s_created[handle].active) host_replace_failed(&s_created[handle], err);
}

int dos_close(int handle) {
    FILE* f = dos_handle_file(handle);
    if (!f) return -DOS_ERR_HANDLE;
    HostReplace& rep = s_created[handle];
    bool lost = false;
    if (rep.active) {
        lost = host_replace_finish(f, &rep) == HOST_LOST;
    } else {
        std::fclose(f);
    }
    g_handles[handle] = nullptr;
    return lost ? -DOS_ERR_ACCESS_DENIED : 0;
}

void dos_close_creates() {
    for (int h = kDosFirstHandle; h < kDosHandles; ++h) {
        if (s_created[h].active) dos_close(h);
    }
}
