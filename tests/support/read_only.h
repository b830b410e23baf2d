// A folder that nobody may write to while a ReadOnlyFolder lives: its mode
// loses every write bit. Root passes over modes, so a process running as
// root also gives up the capability that lets it: from its effective set
// (taken back at the end) and, with children_too (for tests that start the
// executable), from its bounding set, which cannot be taken back, so that
// the programs it starts lack it too. refuses_writes() tells whether a
// probe file was really refused; where it was not (a kernel that keeps the
// capability), the test has nothing to show and skips itself. A ModesHold
// gives up every capability that passes over modes, for the tests of what
// the program does where modes hold.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace qxtest {

// Adds or removes capabilities (CAP_* bits of the first word) in this
// process's effective set. Gives whether that was done.
inline bool set_effective_caps(unsigned bits, bool on) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    data[0].effective = on ? (data[0].effective | bits) : (data[0].effective & ~bits);
    return syscall(SYS_capset, &head, data) == 0;
}

// While a ModesHold lives, the modes of files and folders hold for this
// process as for any other user's: a process running as root gives up, from
// its effective set, the capabilities that pass over them (taken back at the
// end). holds() tells whether they do.
class ModesHold {
public:
    ModesHold() : dropped_(geteuid() == 0 && set_effective_caps(kOverrides, false)) {}
    ~ModesHold() {
        if (dropped_) set_effective_caps(kOverrides, true);
    }
    ModesHold(const ModesHold&) = delete;
    ModesHold& operator=(const ModesHold&) = delete;

    bool holds() const { return geteuid() != 0 || dropped_; }

private:
    bool dropped_;
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
};

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path, bool children_too = false) : path_(std::move(path)) {
        struct stat st {};
        stat(path_.c_str(), &st);
        mode_ = st.st_mode & 07777;
        chmod(path_.c_str(), mode_ & ~0222u);
        bool children_refused = true;
        if (geteuid() == 0) {
            dropped_ = set_effective_caps(1u << CAP_DAC_OVERRIDE, false);
            if (children_too) children_refused = prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
        }
        const std::string probe = path_ + "/.probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        refuses_ = fd < 0 && children_refused;
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
        }
    }
    ~ReadOnlyFolder() {
        if (dropped_) set_effective_caps(1u << CAP_DAC_OVERRIDE, true);
        chmod(path_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool refuses_writes() const { return refuses_; }

private:
    std::string path_;
    mode_t mode_ = 0755;
    bool dropped_ = false;
    bool refuses_ = false;
};

}  // namespace qxtest
