#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qxtest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/qx_dos_test_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(at(rel), std::ios::binary) << bytes;
}

void TempDir::mkdir(const std::string& rel) const { ::mkdir(at(rel).c_str(), 0755); }

std::string TempDir::read(const std::string& rel) const {
    std::ifstream in(at(rel), std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace qxtest
