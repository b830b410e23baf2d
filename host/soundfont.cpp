#include "host/soundfont.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

const char* qx_system_soundfont_dir = "/usr/share/sounds/sf2";
const char* qx_soundfont_given = nullptr;

static bool is_readable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::vector<std::string> soundfont_candidates(const char* base, const char* system_dir) {
    std::vector<std::string> out;
    const std::string b = base ? base : "";
    for (const std::string& c : {std::string("soundfonts/GeneralUser-GS.sf2"), b + "soundfonts/GeneralUser-GS.sf2",
                                 b + "../soundfonts/GeneralUser-GS.sf2"}) {
        if (is_readable_file(c)) out.push_back(c);
    }
    if (!system_dir || !*system_dir) return out;
    const std::string dir = system_dir;
    const std::string general_midi = dir + "/default-GM.sf2";
    if (is_readable_file(general_midi)) out.push_back(general_midi);
    std::vector<std::string> others;
    if (DIR* d = opendir(system_dir)) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "default-GM.sf2" || name.size() < 5 ||
                strcasecmp(name.c_str() + name.size() - 4, ".sf2") != 0) {
                continue;
            }
            if (is_readable_file(dir + "/" + name)) others.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(others.begin(), others.end());
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

std::string soundfont_problem(const std::string& path) {
    // Non-blocking: a FIFO given as the SoundFont does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    unsigned char head[12];
    ssize_t got = -1;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        do {
            got = pread(fd, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
    }
    const int read_error = errno;
    close(fd);
    if (!regular) return "it is not a regular file";
    if (got < 0) return std::strerror(read_error);
    // A RIFF file: "RIFF", the length of what follows, and its form.
    if (got < static_cast<ssize_t>(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        (std::memcmp(head + 8, "sfbk", 4) != 0 && std::memcmp(head + 8, "DLS ", 4) != 0)) {
        return "it is not a SoundFont";
    }
    const uint64_t whole = 8 + (static_cast<uint64_t>(head[4]) | static_cast<uint64_t>(head[5]) << 8 |
                                static_cast<uint64_t>(head[6]) << 16 | static_cast<uint64_t>(head[7]) << 24);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < whole) {
        return "it is cut short (" + std::to_string(size) + " of its " + std::to_string(whole) + " bytes)";
    }
    return "";
}

std::string soundfont_pick(const SoundFontTake& take, bool tell) {
    std::vector<std::string> order;
    if (qx_soundfont_given) order.emplace_back(qx_soundfont_given);
    char* base = SDL_GetBasePath();
    for (std::string& c : soundfont_candidates(base, qx_system_soundfont_dir)) {
        if (!qx_soundfont_given || c != qx_soundfont_given) order.push_back(std::move(c));
    }
    SDL_free(base);
    bool passed_over = false;
    for (const std::string& path : order) {
        std::string why = soundfont_problem(path);
        if (why.empty() && take) why = take(path);
        if (why.empty()) {
            if (tell && passed_over)
                std::fprintf(stderr, "audio: MIDI music plays through SoundFont %s\n", path.c_str());
            return path;
        }
        if (tell) std::fprintf(stderr, "audio: cannot load SoundFont %s: %s\n", path.c_str(), why.c_str());
        passed_over = true;
    }
    return "";
}
