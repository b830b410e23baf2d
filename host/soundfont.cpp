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

#include "host/midi.h"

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

namespace {

// The file being checked, read at given places only: a SoundFont can be
// hundreds of megabytes, and its samples are never read here.
struct RiffReader {
    int fd;
    int error = 0;  // errno of a failed read
    ~RiffReader() { close(fd); }
    // The n bytes at off; false when they are not all there.
    bool read(uint64_t off, unsigned char* out, size_t n) {
        ssize_t got;
        do {
            got = pread(fd, out, n, static_cast<off_t>(off));
        } while (got < 0 && errno == EINTR);
        if (got < 0) error = errno;
        return got == static_cast<ssize_t>(n);
    }
};

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A chunk's header: its id and the extent of its data.
struct RiffChunk {
    char id[5] = {};
    uint64_t data = 0, size = 0;
};

bool read_chunk(RiffReader* file, uint64_t off, uint64_t end, RiffChunk* chunk) {
    unsigned char head[8];
    if (off + 8 > end || !file->read(off, head, 8)) return false;
    std::memcpy(chunk->id, head, 4);
    chunk->data = off + 8;
    chunk->size = le32(head + 4);
    return true;
}

// What of a SoundFont 2 file's structure is damaged, as FluidSynth checks it
// before it reads the samples ("" when nothing): the RIFF chunk is the whole
// file; the INFO, sdta and pdta lists follow each other within it; the
// sample data, if any, starts with its smpl chunk; the pdta list holds its
// nine chunks in their order, each of whole records.
std::string sfbk_damage(RiffReader* file, uint64_t whole, uint64_t size) {
    if (size > whole) return std::to_string(size - whole) + " bytes past the end of its RIFF chunk";
    uint64_t off = 12;
    RiffChunk lists[3];
    const char* const kForms[] = {"INFO", "sdta", "pdta"};
    for (int i = 0; i < 3; ++i) {
        RiffChunk& list = lists[i];
        unsigned char form[4];
        if (!read_chunk(file, off, whole, &list) || std::memcmp(list.id, "LIST", 4) != 0 || list.size < 4 ||
            !file->read(list.data, form, 4) || std::memcmp(form, kForms[i], 4) != 0) {
            return std::string("no ") + kForms[i] + " list";
        }
        if (list.data + list.size > whole) {
            return std::string("the ") + kForms[i] + " list runs past the end of the file";
        }
        off = list.data + list.size;
    }
    const uint64_t sdta_end = lists[1].data + lists[1].size;
    RiffChunk chunk;
    // FluidSynth reads the presets without the samples, then fails on a
    // sample chunk that holds no sample when it loads them.
    if (lists[1].size <= 4) return "no samples in the sdta list";
    if (!read_chunk(file, lists[1].data + 4, sdta_end, &chunk) || std::memcmp(chunk.id, "smpl", 4) != 0) {
        return "no smpl chunk in the sdta list";
    }
    if (chunk.data + chunk.size > sdta_end) return "the smpl chunk runs past the sdta list";
    if (chunk.size < 2) return "no samples in the smpl chunk";
    static const struct {
        char id[5];
        uint32_t record;
    } kPdta[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                 {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
    const uint64_t pdta_end = lists[2].data + lists[2].size;
    off = lists[2].data + 4;
    for (const auto& want : kPdta) {
        const std::string id = want.id;
        if (!read_chunk(file, off, pdta_end, &chunk) || id != chunk.id) return "no " + id + " chunk in the pdta list";
        if (chunk.size % want.record != 0) {
            return "the " + id + " chunk is not a whole number of " + std::to_string(want.record) + "-byte records";
        }
        if (chunk.data + chunk.size > pdta_end) return "the " + id + " chunk runs past the pdta list";
        off = chunk.data + chunk.size;
    }
    return "";
}

}  // namespace

std::string soundfont_problem(const std::string& path) {
    // Non-blocking: a FIFO given as the SoundFont does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    RiffReader file{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "it is not a regular file";
    unsigned char head[12];
    const bool got = file.read(0, head, sizeof head);
    if (file.error) return std::strerror(file.error);
    // A RIFF file: "RIFF", the length of what follows, and its form.
    const bool sfbk = got && std::memcmp(head + 8, "sfbk", 4) == 0;
    if (!got || std::memcmp(head, "RIFF", 4) != 0 || (!sfbk && std::memcmp(head + 8, "DLS ", 4) != 0)) {
        return "it is not a SoundFont";
    }
    const uint64_t whole = 8 + static_cast<uint64_t>(le32(head + 4));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < whole) {
        return "it is cut short (" + std::to_string(size) + " of its " + std::to_string(whole) + " bytes)";
    }
    // A DLS file is left to its own loader.
    if (!sfbk) return "";
    const std::string damage = sfbk_damage(&file, whole, size);
    if (file.error) return std::strerror(file.error);
    return damage.empty() ? "" : "its chunks are damaged (" + damage + ")";
}

std::string soundfont_refusal(const std::string& path) {
    const std::string problem = soundfont_problem(path);
    return problem.empty() ? midi_soundfont_refusal(path.c_str()) : problem;
}

std::string soundfont_pick(const SoundFontTake& take, bool tell, std::string* given_why) {
    if (given_why) given_why->clear();
    std::vector<std::string> order;
    if (qx_soundfont_given) order.emplace_back(qx_soundfont_given);
    char* base = SDL_GetBasePath();
    for (std::string& c : soundfont_candidates(base, qx_system_soundfont_dir)) {
        if (!qx_soundfont_given || c != qx_soundfont_given) order.push_back(std::move(c));
    }
    SDL_free(base);
    bool passed_over = false;
    for (const std::string& path : order) {
        std::string why = soundfont_refusal(path);
        if (why.empty() && take) why = take(path);
        if (why.empty()) {
            if (tell && passed_over)
                std::fprintf(stderr, "audio: MIDI music plays through SoundFont %s\n", path.c_str());
            return path;
        }
        if (tell) std::fprintf(stderr, "audio: cannot load SoundFont %s: %s\n", path.c_str(), why.c_str());
        if (given_why && !passed_over && qx_soundfont_given) *given_why = why;
        passed_over = true;
    }
    return "";
}
