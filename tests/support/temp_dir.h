// A folder under /tmp for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

namespace qxtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& rel) const { return path_ + "/" + rel; }
    void write(const std::string& rel, const std::string& bytes) const;
    void mkdir(const std::string& rel) const;
    // The whole file, or "<missing>".
    std::string read(const std::string& rel) const;
    // The names in the folder (not recursive), sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

}  // namespace qxtest
