// A folder that its owner may not read while an UnreadableFolder lives: its
// mode is 000. Root passes over modes, so a process running as root also
// gives up the capabilities that let it (from its effective set only; they
// are taken back at the end). refuses_reads() tells whether listing the
// folder really fails; where it does not, the test has nothing to show and
// skips itself.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/read_only.h"

namespace qxtest {

class UnreadableFolder {
public:
    explicit UnreadableFolder(std::string path) : path_(std::move(path)) {
        struct stat st {};
        stat(path_.c_str(), &st);
        mode_ = st.st_mode & 07777;
        chmod(path_.c_str(), 0);
        if (geteuid() == 0) dropped_ = set_effective_caps(kOverrides, false);
        DIR* dir = opendir(path_.c_str());
        refuses_ = dir == nullptr;
        if (dir) closedir(dir);
    }
    ~UnreadableFolder() {
        if (dropped_) set_effective_caps(kOverrides, true);
        chmod(path_.c_str(), mode_);
    }
    UnreadableFolder(const UnreadableFolder&) = delete;
    UnreadableFolder& operator=(const UnreadableFolder&) = delete;

    bool refuses_reads() const { return refuses_; }

private:
    std::string path_;
    mode_t mode_ = 0755;
    bool dropped_ = false;
    bool refuses_ = false;
    // The overrides of file modes: for reading, and for everything.
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
};

}  // namespace qxtest
