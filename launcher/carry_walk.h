// What the carry-over's files share: the walk through folders by their
// descriptors, the import's own names for what it puts in a folder for a
// moment, what the carry-over looked at, and what the carry-over takes of
// the removal of an earlier import and of the marks of a half-made one.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "launcher/carry_over.h"

namespace carry {

// Tells a test's hook of a moment between a look at an entry and its use.
void moment(CarryMoment at, const std::string& path);

// Whether a and b are the same file (device and inode).
bool same_file(const struct stat& a, const struct stat& b);

// Whether a and b are the same file as it was, of the same size and time
// of change: a save puts a new file in place of the record (linking a
// record into another folder changes only its ctime).
bool same_state(const struct stat& a, const struct stat& b);

// A descriptor closed at the end of its scope, or when another takes its
// place.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int f = -1) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Opens a folder the import was given, to read through its descriptor.
int open_top(const char* folder);

// The names of the open folder dir but "." and "..", listed through a
// descriptor of the listing's own: 0, or the errno of the listing.
int list_names(int dir, std::vector<std::string>* names);

// Opens the folder name of the folder dir for reading when it is the very
// folder that was looked at (seen), never through a link: -1 otherwise
// (errno ESTALE for another entry put in its place).
int open_seen(int dir, const char* name, const struct stat& seen);

// A walk into a folder leaves the folder it is in (parent) while it is
// there and takes it again, through the folder's "..", once it is done: the
// walk holds a few descriptors at any depth. What it takes again must be the
// very folder it left (a folder moved meanwhile is never followed). Where
// the folder's ".." cannot be opened (its owner may not search it, so that
// nothing in it can be reached either), the parent stays open.
class Descent {
public:
    Descent(Fd* parent, const Fd* child) : parent_(parent), child_(child) {
        const Fd up{openat(child->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (up.fd < 0 || fstat(parent->fd, &seen_) != 0) return;
        parent->reset();
        left_ = true;
    }
    ~Descent() { back(); }
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;

    // Takes the parent again: 0, or the errno (ESTALE: not the folder left).
    int back() {
        if (!left_) return 0;
        left_ = false;
        if (child_->fd < 0) return EBADF;
        const int fd = open_seen(child_->fd, "..", seen_);
        const int why = errno;
        parent_->reset(fd);
        return fd < 0 ? why : 0;
    }

private:
    Fd* parent_;
    const Fd* child_;
    struct stat seen_ {};
    bool left_ = false;
};

// A new name for an entry that the import puts in a folder for a moment:
// ".qx-carry-", label, "." and six letters or digits.
std::string own_name(const std::string& label);

// Makes an entry under a new name of the import's own: make(name) gives 0,
// or the errno of a creation that fails with EEXIST where the name is taken.
// The name in *name; 0 or the errno.
template <class Make>
int make_own(const std::string& label, std::string* name, Make make) {
    for (int tries = 0; tries < 64; ++tries) {
        *name = own_name(label);
        const int r = make(name->c_str());
        if (r != EEXIST) return r;
    }
    return EEXIST;
}

// Gives the entry from of the folder dir the new name to: 0 or the errno
// (EEXIST where to is taken).
int move_new(int dir, const char* from, const char* to);

// Whether the entry st at path is as the carry-over looked at it (a folder:
// the same folder; what is in it is looked at entry by entry).
bool as_looked(const Looked& looked, const std::string& path, const struct stat& st);

// Whether st is the entry that was put into the new import for path.
bool put_for(const Looked& looked, const std::string& path, const struct stat& st);

// Whether the entry name of the open folder dir (of status st) is a mark of
// dir itself.
bool own_mark(int dir, const std::string& name, const struct stat& st);

// Removes the mark name of the open folder dir: taken aside under a name of
// the import's own first, so that what goes is the mark looked at; anything
// else is put back. Whether it is gone.
bool drop_mark(int dir, const std::string& name);

// Before the swap, where no other program writes to the new import: what
// was put into the folder to (path in the earlier import) for an entry that
// is gone from there since (listed: what the earlier import's folder holds
// now) goes too, as it would have, had the import looked later: removed, or
// renamed (the new name goes over as an entry put in). A folder goes whole:
// everything in it is the import's own (top: the new import's path, for the
// moments).
void drop_gone(int to, const std::string& top, const std::string& path, const std::vector<std::string>& listed,
               Looked* looked);

}  // namespace carry
