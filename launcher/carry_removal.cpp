// The removal of an earlier import, or of a tree of the import's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "dos/host_files.h"
#include "launcher/carry_over.h"
#include "launcher/carry_walk.h"

using namespace carry;

namespace {

// How remove_at removes: with open_up, a folder that its owner may not
// empty is given the right first; with only, no more than what the
// carry-over looked at.
struct Removal {
    bool open_up = false;
    const Looked* only = nullptr;
};

// Removes the entry name (no folder) of the folder dir where it is what the
// carry-over looked at for rel, or the very file put into the new import for
// it. It is taken aside under a name of the import's own first, so that what
// is looked at is what goes; what is not is put back.
bool remove_looked_entry(int dir, const std::string& name, const std::string& rel, const Looked& looked) {
    std::string aside;
    const int r = make_own("gone", &aside, [&](const char* a) { return move_new(dir, name.c_str(), a); });
    if (r == ENOENT) return true;
    if (r != 0) return false;
    struct stat st;
    if (fstatat(dir, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
        (as_looked(looked, rel, st) || put_for(looked, rel, st)) && unlinkat(dir, aside.c_str(), 0) == 0) {
        return true;
    }
    move_new(dir, aside.c_str(), name.c_str());
    return false;
}

// Removes the emptied folder name of dir where it is still the folder
// emptied (its descriptor emptied), taken aside first as above.
bool remove_emptied(int dir, const std::string& name, int emptied) {
    struct stat was, st;
    std::string aside;
    if (fstat(emptied, &was) != 0 ||
        make_own("gone", &aside, [&](const char* a) { return move_new(dir, name.c_str(), a); }) != 0) {
        return false;
    }
    if (fstatat(dir, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, was) &&
        unlinkat(dir, aside.c_str(), AT_REMOVEDIR) == 0) {
        return true;
    }
    move_new(dir, aside.c_str(), name.c_str());
    return false;
}

// Removes the entry name of the folder dir and everything in it, never
// through a link (path names it for the moments; rel is its path in the
// earlier import, empty for the import itself), as how says. false when
// something stays.
bool remove_at(Fd* dir, const std::string& name, const std::string& path, const std::string& rel, const Removal& how) {
    const char* n = name.c_str();
    // What the import looked at, or a temporary of a save whose game folder the swap took away.
    const bool any = !how.only || rel.empty() || (rel == name && host_is_replace_temporary(n));
    for (int tries = 0; tries < 3; ++tries) {
        struct stat st;
        if (fstatat(dir->fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        if (!S_ISDIR(st.st_mode)) {
            if (!any) return remove_looked_entry(dir->fd, name, rel, *how.only);
            return unlinkat(dir->fd, n, 0) == 0 || errno == ENOENT;
        }
        if (!any && !as_looked(*how.only, rel, st)) return false;
        if (path.size() >= 2 * PATH_MAX) return false;  // deeper than anything the import makes
        const bool closed = how.open_up && (st.st_mode & S_IRWXU) != S_IRWXU;
        if (closed) {
            moment(CarryMoment::OpenUp, path);
            // Through a descriptor that only names the folder (fchmod takes
            // none such): one its owner may not read is opened up too.
            const Fd pin{openat(dir->fd, n, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
            struct stat pinned;
            if (pin.fd >= 0 && fstat(pin.fd, &pinned) == 0 && same_file(pinned, st)) {
                char proc[40];
                std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", pin.fd);
                chmod(proc, (st.st_mode & 07777) | S_IRWXU);
            }
        }
        Fd sub{open_seen(dir->fd, n, st)};
        if (sub.fd < 0) {
            if (errno == ESTALE || errno == ELOOP || errno == ENOTDIR) continue;  // another entry now: looked at again
            return false;
        }
        struct stat opened;
        if (closed && fstat(sub.fd, &opened) == 0 && (opened.st_mode & S_IRWXU) != S_IRWXU) {
            fchmod(sub.fd, (opened.st_mode & 07777) | S_IRWXU);  // without /proc
        }
        std::vector<std::string> names;
        bool emptied = list_names(sub.fd, &names) == 0;
        {
            Descent up(dir, &sub);
            for (const std::string& e : names) {
                emptied = remove_at(&sub, e, path + "/" + e, rel.empty() ? e : rel + "/" + e, how) && emptied;
            }
            if (up.back() != 0) return false;
        }
        if (!any) return emptied && remove_emptied(dir->fd, name, sub.fd);
        return unlinkat(dir->fd, n, AT_REMOVEDIR) == 0 && emptied;
    }
    return false;
}

// Removes the entry name of dir and everything in it as how says, a second
// time with the right to empty a folder its owner may not where the first
// try leaves something.
bool remove_tried(Fd* dir, const std::string& name, const std::string& path, Removal how) {
    if (remove_at(dir, name, path, "", how)) return true;
    how.open_up = true;
    return remove_at(dir, name, path, "", how);
}

// The same for the tree at path.
bool remove_path(const std::string& path, Removal how) {
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Fd dir{open_top(parent.c_str())};
    return dir.fd >= 0 && remove_tried(&dir, name, path, how);
}

}  // namespace

namespace carry {

void drop_gone(int to, const std::string& top, const std::string& path, const std::vector<std::string>& listed,
               Looked* looked) {
    std::vector<std::string> names;
    if (list_names(to, &names) != 0) return;
    const std::unordered_set<std::string> there(listed.begin(), listed.end());
    for (const std::string& n : names) {
        const std::string at = path.empty() ? n : path + "/" + n;
        struct stat st;
        if (there.count(n) || fstatat(to, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !put_for(*looked, at, st)) {
            continue;
        }
        bool gone = false;
        if (!S_ISDIR(st.st_mode)) {
            gone = unlinkat(to, n.c_str(), 0) == 0;
        } else {
            Fd dir{fcntl(to, F_DUPFD_CLOEXEC, 0)};
            gone = dir.fd >= 0 && remove_tried(&dir, n, top + "/" + at, {});
        }
        if (!gone) continue;
        const std::string inside = at + "/";
        for (auto it = looked->begin(); it != looked->end();) {
            it =
                it->first == at || it->first.compare(0, inside.size(), inside) == 0 ? looked->erase(it) : std::next(it);
        }
    }
}

}  // namespace carry

void remove_tree(const std::string& path) { remove_path(path, {}); }

bool remove_looked(const std::string& path, const Looked& looked) { return remove_path(path, {.only = &looked}); }
