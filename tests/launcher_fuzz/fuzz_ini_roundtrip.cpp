// libFuzzer target: the ini file's round trip. Any file is loaded; the
// record is saved and loaded again, which must give the same record byte for
// byte, and saving that gives the same file again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "launcher/config.h"

namespace {

std::string g_root, g_file;

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void clean_up() {
    unlink(g_file.c_str());
    rmdir((g_root + "/config/Quavix").c_str());
    rmdir((g_root + "/config").c_str());
    rmdir((g_root + "/work").c_str());
    rmdir(g_root.c_str());
}

}  // namespace

// A folder of its own as HOME, configuration folder and working folder, so
// that nothing reaches the user's own settings; in memory where there is a
// tmpfs, as each save waits for its file to reach the disk.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char shm[] = "/dev/shm/qx_fuzz_ini_XXXXXX";
    char tmp[] = "/tmp/qx_fuzz_ini_XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    const char* tmpl = made;
    g_root = tmpl;
    for (const char* sub : {"/work", "/config", "/config/Quavix"}) mkdir((g_root + sub).c_str(), 0755);
    setenv("HOME", g_root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    if (chdir((g_root + "/work").c_str()) != 0) std::abort();
    launcher_config_use("quavix.ini", "Quavix");
    g_file = g_root + "/config/Quavix/quavix.ini";
    std::atexit(clean_up);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file(g_file, data, size);
    LauncherConfig first;
    if (launcher_config_load(&first) != 0) std::abort();
    // What was loaded can always be saved: it holds no line break.
    if (launcher_config_save(&first) != 0) std::abort();
    const std::string saved = read_file(g_file);
    LauncherConfig second;
    std::memset(&second, 0x5A, sizeof second);
    if (launcher_config_load(&second) != 0) std::abort();
    if (std::memcmp(&first, &second, sizeof first) != 0) std::abort();
    if (launcher_config_save(&second) != 0 || read_file(g_file) != saved) std::abort();
    return 0;
}
