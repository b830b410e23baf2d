#include "launcher/game_import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dos/program_files.h"
#include "launcher/unpack.h"
#include "launcher/user_dirs.h"

namespace {

// What both the import's source check and the ready test look for, in order.
const char* const kRequired[] = {"QVX.EXE",  "QVX2.DAT", "PROLOG.P1", "SEL.P2",  "EPILOG.P3", "QVX1.SPR",
                                 "QVX5.SPR", "QVX.DAT",  "QVX.PAL",   "ST1.PAT", "ST5.PAT",   "STAGE1.DAT"};
const char* const kPacks[4] = {"ADLIB.DAT", "INTERNAL.DAT", "MT32.DAT", "SC55.DAT"};
constexpr size_t kCopyChunk = 65536;

void set_status(char* status, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void set_status(char* status, size_t size, const char* fmt, ...) {
    if (!status || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(status, size, fmt, ap);
    va_end(ap);
}

// The first required file that folder lacks, or null.
const char* first_missing(const char* folder) {
    for (const char* name : kRequired) {
        if (!exists(folder, name)) return name;
    }
    return nullptr;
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

// Copies one file; false on any failure of opening, reading, writing or
// closing. A target that already is the source file is left alone.
bool copy_file(const char* from, const struct stat& from_st, const char* to, std::vector<unsigned char>& buf) {
    struct stat to_st;
    if (stat(to, &to_st) == 0 && same_file(from_st, to_st)) return true;
    FILE* in = std::fopen(from, "rb");
    if (!in) return false;
    FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, buf.size(), in);
        if (n == 0) {
            ok = !std::ferror(in);
            break;
        }
        if (std::fwrite(buf.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    std::fclose(in);
    return (std::fclose(out) == 0) && ok;
}

// Copies every regular file of src into dst under its upper-case name. On
// failure *failed names the entry and the result is -1 (listing) or -2 (copy).
int copy_folder(const char* src, const char* dst, char* failed, size_t failed_size) {
    DIR* dir = opendir(src);
    if (!dir) return -1;
    std::vector<unsigned char> buf(kCopyChunk);
    int result = 0;
    while (const dirent* e = readdir(dir)) {
        char from[2048];
        std::snprintf(from, sizeof from, "%s/%s", src, e->d_name);
        struct stat st;
        if (stat(from, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char upper[256];
        ascii_case(e->d_name, upper, sizeof upper, true);
        char to[2048];
        std::snprintf(to, sizeof to, "%s/%s", dst, upper);
        if (!copy_file(from, st, to, buf)) {
            std::snprintf(failed, failed_size, "%s", e->d_name);
            result = -2;
            break;
        }
    }
    closedir(dir);
    return result;
}

// Reads a whole file; false when it cannot be opened, is empty or reads short.
bool read_whole(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            try {
                out->resize(static_cast<size_t>(size));
                ok = std::fread(out->data(), 1, out->size(), f) == out->size();
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    std::fclose(f);
    return ok;
}

bool write_whole(const char* path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0) && ok;
}

// Unpacks the nine programs into "<data>/unpacked"; null, or the DOS file
// that failed with *missing telling which message fits.
const char* unpack_programs(const char* data, bool* missing) {
    char unpacked[1100];
    std::snprintf(unpacked, sizeof unpacked, "%s/unpacked", data);
    make_dirs(unpacked);
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        char name[16];
        ascii_case(row->program, name, sizeof name, true);

        char path[1200];
        std::snprintf(path, sizeof path, "%s/%s", data, row->file);
        std::vector<uint8_t> bytes;
        if (!read_whole(path, &bytes)) {
            *missing = true;
            return row->file;
        }
        *missing = false;
        uint8_t* image = nullptr;
        size_t image_size = 0;
        const int r = exe_unpack(bytes.data(), bytes.size(), &image, &image_size);
        if (r < 0) return row->file;
        std::snprintf(path, sizeof path, "%s/%s.EXE", unpacked, name);
        const bool ok = r == 0 ? write_whole(path, image, image_size) : write_whole(path, bytes.data(), bytes.size());
        std::free(image);
        if (!ok) return row->file;
    }
    return nullptr;
}

}  // namespace

int qx_data_dir(char* buf, size_t size) {
    char path[1024];
    if (xdg_dir("XDG_DATA_HOME", ".local/share", "Quavix/game", path, sizeof path) != 0) return -1;
    if (std::strlen(path) >= size || has_line_break(path)) return -1;
    std::memcpy(buf, path, std::strlen(path) + 1);
    make_dirs(buf);
    return 0;
}

int exists(const char* folder, const char* name) {
    char path[1024];
    struct stat st;
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    if (stat(path, &st) == 0) return 1;
    char lower[64];
    ascii_case(name, lower, sizeof lower, false);
    std::snprintf(path, sizeof path, "%s/%s", folder, lower);
    return stat(path, &st) == 0 ? 1 : 0;
}

int qx_data_ready(const char* folder) {
    if (!folder || !folder[0] || first_missing(folder)) return 0;
    char unpacked[1100];
    std::snprintf(unpacked, sizeof unpacked, "%s/unpacked", folder);
    return exists(unpacked, "STG1.EXE") && exists(unpacked, "STG5.EXE");
}

const char* qx_pack_file(int device) { return kPacks[device & 3]; }

int qx_pack_present(const char* folder, int device) { return exists(folder, qx_pack_file(device)); }

int qx_import(const char* src, char game_dir[512], char* status, size_t status_size) {
    // The data folder's path must fit the settings record's game folder.
    char data[512];
    if (qx_data_dir(data, sizeof data) != 0) {
        set_status(status, status_size, "No user data folder.");
        return -1;
    }
    if (const char* missing = first_missing(src)) {
        set_status(status, status_size, "No Quavix files there (missing %s).", missing);
        return -1;
    }

    // Choosing the data folder itself (by any path) only unpacks again.
    struct stat src_st, data_st;
    const bool same = stat(src, &src_st) == 0 && stat(data, &data_st) == 0 && same_file(src_st, data_st);
    if (!same) {
        char failed[256] = "";
        const int r = copy_folder(src, data, failed, sizeof failed);
        if (r == -1) {
            set_status(status, status_size, "Cannot read that folder.");
            return -1;
        }
        if (r < 0) {
            set_status(status, status_size, "Could not copy %s.", failed);
            return -1;
        }
    }

    bool missing = false;
    if (const char* failed = unpack_programs(data, &missing)) {
        set_status(status, status_size, missing ? "Missing %s." : "Could not unpack %s.", failed);
        return -1;
    }
    if (!qx_data_ready(data)) {
        set_status(status, status_size, "Import incomplete.");
        return -1;
    }
    std::snprintf(game_dir, 512, "%s", data);
    set_status(status, status_size, "Game imported - ready for launch.");
    return 0;
}
