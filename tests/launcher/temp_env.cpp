#include "tests/launcher/temp_env.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/program_files.h"
#include "launcher/config.h"
#include "tests/launcher/packers.h"

namespace qxtest {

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
    for (const char* f : {"QVX.EXE", "QVX2.DAT", "PROLOG.P1", "SEL.P2", "EPILOG.P3", "QVX1.SPR", "QVX5.SPR", "QVX.DAT",
                          "QVX.PAL", "ST1.PAT", "ST5.PAT", "STAGE1.DAT", "unpacked/STG1.EXE", "unpacked/STG5.EXE"}) {
        write_file(dir + "/" + f, "x");
    }
    return dir;
}

std::string TempEnv::dos_folder(const std::string& name) const {
    const std::string src = root + "/" + name;
    std::filesystem::create_directories(src);
    for (const char* f : {"QVX.EXE", "QVX.DAT", "QVX.PAL", "ST1.PAT", "ST5.PAT", "STAGE1.DAT"}) {
        write_file(src + "/" + f, std::string("MZ ") + f);
    }
    const qxpack::Bytes program = qxpack::write_mz(qxpack::sample_program(1, 256));
    for (const ProgramFile* row = g_progs; row->program; ++row) {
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

FileSizeLimit::FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = limit;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
}

}  // namespace qxtest
