// A file or folder that its owner may not read while an Unreadable lives:
// its mode is 000. Root passes over modes, so a process running as root
// also gives up the capabilities that let it (from its effective set only;
// they are taken back at the end). refuses_reads() tells whether opening it
// for reading really fails; where it does not, the test has nothing to show
// and skips itself.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/read_only.h"

namespace qxtest {

class Unreadable {
public:
    explicit Unreadable(std::string path) : path_(std::move(path)) {
        struct stat st {};
        stat(path_.c_str(), &st);
        mode_ = st.st_mode & 07777;
        chmod(path_.c_str(), 0);
        if (geteuid() == 0) dropped_ = set_effective_caps(kOverrides, false);
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        refuses_ = fd < 0;
        if (fd >= 0) close(fd);
    }
    ~Unreadable() {
        if (dropped_) set_effective_caps(kOverrides, true);
        chmod(path_.c_str(), mode_);
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

    bool refuses_reads() const { return refuses_; }

private:
    std::string path_;
    mode_t mode_ = 0755;
    bool dropped_ = false;
    bool refuses_ = false;
    // The overrides of file modes: for reading, and for everything.
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
};
using UnreadableFolder = Unreadable;

}  // namespace qxtest
