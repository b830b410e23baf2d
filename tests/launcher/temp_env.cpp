#include "tests/launcher/temp_env.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/program_files.h"
#include "launcher/config.h"
#include "tests/launcher/packers.h"

namespace qxtest {

qxpack::DosProgram game_program(const ProgramFile& row, uint32_t seed) {
    qxpack::DosProgram p = qxpack::sample_program(seed, 1024);
    const ProgramMarks& m = *row.marks;
    const uint32_t dg = uint32_t{m.dgroup} * 16;
    uint32_t top = 0;
    const auto put = [&](uint16_t off, const std::string& text) {
        if (p.image.size() < dg + off + text.size() + 1 + 32) p.image.resize(dg + off + text.size() + 1 + 32, 0);
        std::copy(text.begin(), text.end(), p.image.begin() + dg + off);
        top = std::max<uint32_t>(top, dg + off + static_cast<uint32_t>(text.size()) + 1);
    };
    for (const uint16_t mode : m.opens) {
        put(mode, "rb");
        put(static_cast<uint16_t>(mode + 3), kOpenedFile);
    }
    if (m.music_mode) put(m.music_mode, "rb");
    for (const uint16_t name : m.music_names) put(name, "M.DAT");
    for (const uint16_t w : m.far_words) {
        put(w, std::string{static_cast<char>(m.far_para & 0xFF), static_cast<char>(m.far_para >> 8)});
        p.relocs.push_back(dg + w);
    }
    // More data behind the last string (unpacking drops only the zeros at
    // the top), then whole paragraphs and a zero run as the packers want.
    p.image[top] = 'X';
    p.image.resize((top + 32 + 15) / 16 * 16, 0);
    return p;
}

std::string opened_file(const std::string& text) {
    std::string bytes = text;
    bytes.resize(std::max<size_t>(bytes.size(), 11080), '.');
    return bytes;
}

void TempEnv::SetUp() {
    char tmpl[] = "/tmp/qx_launcher_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home = root + "/home";
    work = root + "/work";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(work);
    for (Saved& s : saved_) {
        const char* v = std::getenv(s.name);
        s.set = v != nullptr;
        s.value = v ? v : "";
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    ASSERT_EQ(chdir(work.c_str()), 0);
    launcher_config_use("quavix.ini", "Quavix");
}

void TempEnv::TearDown() {
    if (!saved_cwd_.empty()) {
        EXPECT_EQ(chdir(saved_cwd_.c_str()), 0);
    }
    for (const Saved& s : saved_) {
        if (s.set) {
            setenv(s.name, s.value.c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
    if (!root.empty()) {
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }
}

std::string TempEnv::ready_folder(const std::string& name) const {
    const std::string dir = root + "/" + name;
    std::filesystem::create_directories(dir + "/unpacked");
    for (const char* f : {"QVX.EXE", "QVX2.DAT", "PROLOG.P1", "SEL.P2", "EPILOG.P3", "QVX1.SPR", "QVX2.SPR", "QVX3.SPR",
                          "QVX4.SPR", "QVX5.SPR", "QVX.DAT", "QVX.PAL", "ST1.PAT", "ST5.PAT", "STAGE1.DAT"}) {
        write_file(dir + "/" + f, "x");
    }
    write_file(dir + "/" + kOpenedFile, opened_file("x"));
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        std::string name = row->program;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const qxpack::Bytes program = qxpack::write_mz(game_program(*row, 1));
        write_file(dir + "/unpacked/" + name + ".EXE", std::string(program.begin(), program.end()));
    }
    return dir;
}

std::string TempEnv::dos_folder(const std::string& name) const {
    const std::string src = root + "/" + name;
    std::filesystem::create_directories(src);
    for (const char* f : {"QVX.EXE", "QVX.DAT", "QVX.PAL", "ST1.PAT", "ST5.PAT", "STAGE1.DAT"}) {
        write_file(src + "/" + f, std::string("MZ ") + f);
    }
    write_file(src + "/" + kOpenedFile, opened_file(std::string("MZ ") + kOpenedFile));
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        const qxpack::Bytes program = qxpack::write_mz(game_program(*row, 1));
        write_file(src + "/" + row->file, std::string(program.begin(), program.end()));
    }
    return src;
}

std::string TempEnv::read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempEnv::write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bool TempEnv::file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace qxtest
