#include "launcher/carry_over.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "core/joined.h"
#include "core/write_all.h"
#include "dos/host_files.h"
#include "launcher/carry_walk.h"

using namespace carry;

void (*g_qx_carry_at)(CarryMoment at, const std::string& path) = nullptr;
bool g_qx_carry_no_exchange = false;
dirent* (*g_qx_carry_readdir)(DIR* dir) = readdir;

namespace {

constexpr size_t kCopyChunk = 65536;
// How often a record saved meanwhile is exchanged with the game folder's
// before the saves landing there are given up on.
constexpr int kExchangeTries = 3;

bool same_record(const RecordFiles& a, const RecordFiles& b, int i) {
    return a.name[i] == b.name[i] && (a.name[i].empty() || same_state(a.st[i], b.st[i]));
}

bool ascii_same(const char* a, const char* b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a && *b; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    return *a == *b;
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The game records of the open folder dir.
RecordFiles records_in(int dir) {
    RecordFiles out;
    std::vector<std::string> names;
    list_names(dir, &names);
    for (const std::string& n : names) {
        const int i = game_record(n.c_str());
        struct stat st;
        if (i < 0 || fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        if (out.name[i].empty() || later(st.st_mtim, out.st[i].st_mtim)) {
            out.name[i] = n;
            out.st[i] = st;
        }
    }
    return out;
}

// Puts the entry from_name of from_dir (of status st, no folder) into to_dir
// as to_name, which is not there: a link to the same file where the file
// system allows, else a copy (a FIFO made anew); a symbolic link as the same
// link. 0, EEXIST when to_name is taken, ESTALE when the entry is no longer
// the one looked at, else the errno.
int keep_entry(int from_dir, const char* from_name, const struct stat& st, int to_dir, const char* to_name,
               std::vector<unsigned char>& buf) {
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlinkat(from_dir, from_name, target, sizeof target - 1);
        if (n < 0) return errno == EINVAL ? ESTALE : errno;
        if (static_cast<size_t>(n) >= sizeof target - 1) return ENAMETOOLONG;
        target[n] = '\0';
        return symlinkat(target, to_dir, to_name) == 0 ? 0 : errno;
    }
    if (linkat(from_dir, from_name, to_dir, to_name, 0) == 0) {
        struct stat linked;
        if (fstatat(to_dir, to_name, &linked, AT_SYMLINK_NOFOLLOW) == 0 && same_file(linked, st)) return 0;
        unlinkat(to_dir, to_name, 0);  // the name made just now, for another entry
        return ESTALE;
    }
    const int why = errno;
    if (why == EEXIST || why == ENOENT) return why;
    if (S_ISFIFO(st.st_mode)) return mkfifoat(to_dir, to_name, st.st_mode & 07777) == 0 ? 0 : errno;
    if (!S_ISREG(st.st_mode)) return why;  // a socket or device on another file system
    const int in = openat(from_dir, from_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat opened;
    if (fstat(in, &opened) != 0 || !same_file(opened, st)) {
        close(in);
        return ESTALE;
    }
    const int out = openat(to_dir, to_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const int made = errno;
        close(in);
        return made;
    }
    // No size limit here: these are the import's own files.
    const CopyEnd copied = copy_fd(in, out, buf, LLONG_MAX);
    int err = copied.kind == CopyEnd::Done ? 0 : copied.err ? copied.err : EIO;
    if (close(out) != 0 && !err) err = errno;
    close(in);
    if (err) unlinkat(to_dir, to_name, 0);  // the copy made just now
    return err;
}

// Puts the game record i of the folder old (the entry name, of status st)
// into dst, a folder no other program writes to, in place of dst's own,
// whatever the case of either name. It goes in under a name of the import's
// own first and is renamed into place, so that dst keeps its record when it
// cannot be kept. 0, or why not.
int keep_record(int old, int dst, int i, const std::string& name, const struct stat& st,
                std::vector<unsigned char>& buf) {
    const std::string there = records_in(dst).name[i];
    std::string part;
    if (const int why =
            make_own(name, &part, [&](const char* n) { return keep_entry(old, name.c_str(), st, dst, n, buf); })) {
        return why;
    }
    if (renameat(dst, part.c_str(), dst, name.c_str()) != 0) {
        const int why = errno;
        unlinkat(dst, part.c_str(), 0);
        return why;
    }
    if (!there.empty() && there != name) unlinkat(dst, there.c_str(), 0);
    return 0;
}

// The entry at path was looked at as st, and put into the new import (the
// entry name of the folder dir is what went in for it) or not (dir < 0).
void note_looked(Looked* looked, const std::string& path, const struct stat& st, int dir = -1,
                 const char* name = nullptr) {
    LookedEntry& e = (*looked)[path];
    e.was = st;
    struct stat put;
    e.put = dir >= 0 && fstatat(dir, name, &put, AT_SYMLINK_NOFOLLOW) == 0;
    e.put_dev = e.put ? put.st_dev : 0;
    e.put_ino = e.put ? put.st_ino : 0;
}

// The walk of carry_over and carry_over_late: where it stops, what it looked
// at, and the tops' paths for the moments. A late walk (late) stops nowhere
// for an entry that cannot go over: the entry stays where it is.
struct Carry {
    std::vector<unsigned char> buf = std::vector<unsigned char>(kCopyChunk);
    CarryFailure* why;
    std::string old_top, new_top;
    Looked* looked;
    bool late = false;
    bool replace = false;  // a late walk puts the later entry over what was put for it
    int went = 0;          // the entries a late walk put in
    bool fail(const std::string& path, int err) {
        why->entry = path;
        why->err = err ? err : EIO;
        return false;
    }
    // An entry that cannot be kept: the carry-over stops, a late walk goes on.
    bool skip(const std::string& path, int err) { return late || fail(path, err); }
    // An entry that is gone since it was listed is passed over (only what
    // was looked at goes with the earlier import).
    bool vanished(const std::string& path, int err) { return err == ENOENT || skip(path, err); }
    void note(const std::string& path, const struct stat& st, int dir = -1, const char* name = nullptr) {
        note_looked(looked, path, st, dir, name);
    }
};

// An open that met a link or a file in a folder's place met an entry that
// is no longer the one looked at.
int changed(int err) { return err == ELOOP || err == ENOTDIR ? ESTALE : err; }

bool carry_entry(Fd* from_dir, Fd* to_dir, const std::string& name, const std::string& path, const struct stat& st,
                 Carry* c);
bool late_entry(Fd* from_dir, Fd* to_dir, const std::string& name, const std::string& path, const struct stat& st,
                Carry* c);

// Carries every entry of the open folder from into the open folder to (a
// late walk: those put in or changed since they were looked at); path names
// the folder in messages.
bool carry_folder(Fd* from, Fd* to, const std::string& path, Carry* c) {
    std::vector<std::string> names;
    if (const int why = list_names(from->fd, &names)) return c->skip(path, why);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(from->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // listed, but cannot be reached: never removed unseen
            if (!c->vanished(path + "/" + name, errno)) return false;
            continue;
        }
        if (!(c->late ? late_entry : carry_entry)(from, to, name, path + "/" + name, st, c)) return false;
    }
    if (c->late && c->replace) drop_gone(to->fd, c->new_top, path, names, c->looked);
    return true;
}

// Puts the entry name of from_dir (of status st; path names it in messages)
// into to_dir unless that has its own: a file or link as keep_entry does, a
// folder whole, made as the player's was (mode and times). Into a folder
// that to_dir has too, the entries it lacks are carried. While a folder is
// carried, the walk leaves from_dir and to_dir (a Descent).
bool carry_entry(Fd* from_dir, Fd* to_dir, const std::string& name, const std::string& path, const struct stat& st,
                 Carry* c) {
    const char* n = name.c_str();
    struct stat there;
    const bool taken = fstatat(to_dir->fd, n, &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (!taken && errno != ENOENT) return c->skip(path, errno);
    if (!S_ISDIR(st.st_mode)) {
        if (taken) {
            c->note(path, st);  // the new import's own
            return true;
        }
        moment(CarryMoment::KeepEntry, c->old_top + "/" + path);
        const int why = keep_entry(from_dir->fd, n, st, to_dir->fd, n, c->buf);
        // One replaced since it was looked at is not the one looked at: the
        // late walk takes the one there then.
        if (why == ESTALE) return true;
        if (why) return c->vanished(path, why);
        c->note(path, st, to_dir->fd, n);
        ++c->went;
        return true;
    }
    if (taken && !S_ISDIR(there.st_mode)) {
        c->why->clash = true;
        return c->skip(path, EEXIST);
    }
    // No deeper than a path can name (the walk's own depth stays bounded).
    if (path.size() >= PATH_MAX) return c->skip(path, ENAMETOOLONG);
    moment(CarryMoment::OpenFolder, c->old_top + "/" + path);
    Fd from{open_seen(from_dir->fd, n, st)};
    if (from.fd < 0) return c->vanished(path, changed(errno));
    // Filled before it gets the player's mode: a read-only folder included.
    if (!taken && mkdirat(to_dir->fd, n, 0700) != 0) return c->skip(path, errno);
    c->went += !taken;
    Fd to{openat(to_dir->fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat made;
    if (to.fd < 0) return c->skip(path, changed(errno));
    if (fstat(to.fd, &made) != 0) return c->skip(path, errno);
    if (taken && !same_file(made, there)) return c->skip(path, ESTALE);
    c->note(path, st, to.fd, ".");
    {
        Descent from_up(from_dir, &from), to_up(to_dir, &to);
        if (!carry_folder(&from, &to, path, c)) return false;
        if (const int why = from_up.back()) return c->fail(path, why);
        if (const int why = to_up.back()) return c->fail(path, why);
    }
    if (taken) return true;
    moment(CarryMoment::SetFolderMode, c->new_top + "/" + path);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The folder made, through its descriptor; its name must still lead to it.
    if (fchmod(to.fd, st.st_mode & 07777) != 0 || futimens(to.fd, times) != 0) return c->skip(path, errno);
    struct stat named;
    if (fstatat(to_dir->fd, n, &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(named, made)) {
        return c->skip(path, ESTALE);
    }
    return true;
}

// The late walk at the entry name of from_dir (of status st): one put in or
// changed since it was looked at goes into to_dir where that has none of
// its name, or, with replace, over what was put there for it; into a folder
// that both have, the walk goes on. Whatever else stays.
bool late_entry(Fd* from_dir, Fd* to_dir, const std::string& name, const std::string& path, const struct stat& st,
                Carry* c) {
    const bool folder = S_ISDIR(st.st_mode);
    const bool looked = as_looked(*c->looked, path, st);
    if (looked && !folder) return true;
    const char* n = name.c_str();
    struct stat there;
    if (fstatat(to_dir->fd, n, &there, AT_SYMLINK_NOFOLLOW) != 0) {
        // A folder that went over and has since been removed from to_dir stays removed.
        return errno != ENOENT || looked || carry_entry(from_dir, to_dir, name, path, st, c);
    }
    if (folder) return !S_ISDIR(there.st_mode) || carry_entry(from_dir, to_dir, name, path, st, c);
    if (same_file(there, st)) {  // linked: a change made in the file is in both
        c->note(path, st, to_dir->fd, n);
        return true;
    }
    if (!c->replace || !put_for(*c->looked, path, there)) return true;
    std::string temp;
    if (make_own("late", &temp,
                 [&](const char* t) { return keep_entry(from_dir->fd, n, st, to_dir->fd, t, c->buf); })) {
        return true;
    }
    if (renameat(to_dir->fd, temp.c_str(), to_dir->fd, n) != 0) {
        unlinkat(to_dir->fd, temp.c_str(), 0);
        return true;
    }
    c->note(path, st, to_dir->fd, n);
    ++c->went;
    return true;
}

// What putting a record saved meanwhile into the game folder came to.
struct Put {
    enum Kind { Settled, Unsettled, Failed, NoExchange } kind;
    // Unsettled: the names of the later save (not in place) and of an
    // earlier one (in place). Settled: an earlier save that saves landing
    // meanwhile left beside the record in place (empty for none).
    std::string last, earlier;
    bool in = false;  // the carried record is in place
};

// Gives the entry from of dir the name to, only where to is not there: 0
// (from is gone), EEXIST (from stays), else the errno (from stays).
int put_without_replacing(int dir, const char* from, const char* to) {
    if (linkat(dir, from, dir, to, 0) == 0) {
        unlinkat(dir, from, 0);
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links.
    return renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// The game folder had no record when it was looked at: the carried one (at
// temp) goes in unless a save has put one there since, the later.
Put put_in(int dir, const std::string& temp, const std::string& target, const std::string& where) {
    moment(CarryMoment::PutRecord, where);
    const int r = put_without_replacing(dir, temp.c_str(), target.c_str());
    if (r != 0) unlinkat(dir, temp.c_str(), 0);
    return {r == 0 || r == EEXIST ? Put::Settled : Put::Failed, {}, {}, r == 0};
}

// The record at temp goes in place of target, whose record is to be seen,
// where the file system cannot exchange two names, or where saves kept
// landing through every exchange: target's record goes aside (over an empty
// file made for it), and what goes in then, the record at temp or the later
// save that came out, takes its name only where no save has put one there
// since: the newest is the record in place. With keep, the earlier of what
// does not go in stays beside it, named in the result; else it goes.
Put move_in(int dir, const std::string& temp, const std::string& target, const struct stat& seen,
            const std::string& where, bool keep) {
    std::string aside;
    const auto make_empty = [dir](const char* n) {
        const int fd = openat(dir, n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    };
    if (make_own(target, &aside, make_empty) != 0) {
        if (keep) return {Put::Unsettled, temp, target};
        unlinkat(dir, temp.c_str(), 0);
        return {Put::Failed, {}, {}};
    }
    moment(CarryMoment::PutRecord, where);
    if (renameat(dir, target.c_str(), dir, aside.c_str()) != 0) {
        const int why = errno;
        unlinkat(dir, aside.c_str(), 0);
        if (why == ENOENT) return put_in(dir, temp, target, where);  // the record has gone since
        if (keep) return {Put::Unsettled, temp, target};
        unlinkat(dir, temp.c_str(), 0);
        return {Put::Failed, {}, {}};
    }
    struct stat got;
    const bool as_seen = fstatat(dir, aside.c_str(), &got, AT_SYMLINK_NOFOLLOW) == 0 && same_state(got, seen);
    const std::string& in = as_seen ? temp : aside;
    const std::string& out = as_seen ? aside : temp;
    moment(CarryMoment::PutRecord, where);
    const int r = put_without_replacing(dir, in.c_str(), target.c_str());
    if (r != 0 && r != EEXIST) return {Put::Unsettled, in, out};
    // Where a save landed there meanwhile, it is the later, and the one that
    // was to go in the earlier.
    const std::string& earlier = r == EEXIST ? in : out;
    unlinkat(dir, (r == EEXIST ? out : in).c_str(), 0);  // in: gone already where it went in
    if (keep) return {Put::Settled, {}, earlier, as_seen && r == 0};
    unlinkat(dir, earlier.c_str(), 0);
    return {Put::Settled, {}, {}, as_seen && r == 0};
}

// The carried record (at temp, of status want) goes in place of target, the
// record looked at (expect), by exchanging the two names; what came out
// must be the record looked at. Where it is not, a save landed in between:
// that is the later, and it goes back in the same way. Where saves keep
// landing through every exchange, the last that came out goes in as
// move_in puts it, the newest in place and the earlier beside it.
Put exchange_in(int dir, const std::string& temp, struct stat want, const std::string& target, struct stat expect,
                const std::string& where) {
    for (int t = 0; t < kExchangeTries; ++t) {
        moment(CarryMoment::PutRecord, where);
        if (renameat2(dir, temp.c_str(), dir, target.c_str(), RENAME_EXCHANGE) != 0) {
            const int why = errno;
            if (t > 0) return {Put::Unsettled, temp, target};  // temp holds the save that came out last
            if (why == EINVAL || why == ENOSYS || why == EOPNOTSUPP) return {Put::NoExchange, {}, {}};
            if (why == ENOENT) return put_in(dir, temp, target, where);  // the record has gone since
            unlinkat(dir, temp.c_str(), 0);
            return {Put::Failed, {}, {}};
        }
        struct stat got;
        if (fstatat(dir, temp.c_str(), &got, AT_SYMLINK_NOFOLLOW) != 0) return {Put::Unsettled, temp, target};
        if (same_state(got, expect)) {
            unlinkat(dir, temp.c_str(), 0);
            return {Put::Settled, {}, {}, t == 0};
        }
        expect = want;
        want = got;
    }
    Put put = move_in(dir, temp, target, expect, where, true);
    put.in = false;  // what went in is a save made in dir
    return put;
}

// Gives the earlier save kept at temp in the folder dir a name the player
// sees beside the record target ("qvx.ref.earlier", else with a number);
// the name it has then.
std::string show_earlier(int dir, const std::string& temp, const std::string& target) {
    for (int n = 1; n <= 9; ++n) {
        const std::string name = joined({target, ".earlier", n > 1 ? "." : "", n > 1 ? std::to_string(n) : ""});
        const int r = put_without_replacing(dir, temp.c_str(), name.c_str());
        if (r == 0) return name;
        if (r != EEXIST) break;
    }
    return temp;
}

}  // namespace

int game_record(const char* name) {
    for (int i = 0; i < kRecordCount; ++i) {
        if (ascii_same(name, kGameSavedFiles[i])) return i;
    }
    return -1;
}

RecordFiles record_files(const char* folder) {
    const Fd dir{open_top(folder)};
    return dir.fd < 0 ? RecordFiles{} : records_in(dir.fd);
}

CopyEnd copy_fd(int in, int out, std::vector<unsigned char>& buf, long long limit) {
    long long total = 0;
    for (;;) {
        const ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {.kind = CopyEnd::Failed, .err = errno};
        if (n == 0) return {};
        total += n;
        if (total > limit) return {.kind = CopyEnd::TooBig, .size = total};
        if (const int err = fd_write_all(out, buf.data(), static_cast<size_t>(n))) {
            return {.kind = CopyEnd::Failed, .err = err};
        }
    }
}

bool carry_over(const char* old_dir, const char* dst, RecordFiles* taken, Looked* looked, CarryFailure* why) {
    Carry c;
    c.why = why;
    c.old_top = old_dir;
    c.new_top = dst;
    c.looked = looked;
    Fd old{open_top(old_dir)};
    if (old.fd < 0) return errno == ENOENT || c.fail("", errno);
    Fd to{open_top(dst)};
    if (to.fd < 0) return c.fail("", errno);
    std::vector<std::string> names;
    if (const int err = list_names(old.fd, &names)) return c.fail("", err);
    const RecordFiles old_records = records_in(old.fd);
    for (const std::string& name : names) {
        if (host_is_replace_temporary(name.c_str())) continue;
        struct stat st;
        if (fstatat(old.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!c.vanished(name, errno)) return false;
            continue;
        }
        // A folder of the player's is no record, whatever its name.
        if (const int i = game_record(name.c_str()); own_mark(old.fd, name, st)) {
            // Left by an import killed just as it took the game folder's
            // place: it goes, else the swap would put it aside with the
            // earlier import, which would then pass for a half-made one.
            if (!drop_mark(old.fd, name)) c.note(name, st);
        } else if (i < 0 || S_ISDIR(st.st_mode)) {
            if (!carry_entry(&old, &to, name, name, st, &c)) return false;
        } else if (old_records.name[i] == name) {  // not an older spelling
            if (const int err = keep_record(old.fd, to.fd, i, name, st, c.buf)) return c.fail(name, err);
            taken->name[i] = name;
            taken->st[i] = st;
            c.note(name, st, to.fd, name.c_str());
        } else {
            c.note(name, st);
        }
    }
    return true;
}

int carry_over_late(const char* old_dir, const char* dst, bool replace, Looked* looked) {
    CarryFailure unused;
    Carry c;
    c.why = &unused;
    c.old_top = old_dir;
    c.new_top = dst;
    c.looked = looked;
    c.late = true;
    c.replace = replace;
    Fd old{open_top(old_dir)}, to{open_top(dst)};
    std::vector<std::string> names;
    if (old.fd < 0 || to.fd < 0 || list_names(old.fd, &names) != 0) return 0;
    for (const std::string& name : names) {
        struct stat st;
        if (host_is_replace_temporary(name.c_str()) || fstatat(old.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            (game_record(name.c_str()) >= 0 && !S_ISDIR(st.st_mode)) || own_mark(old.fd, name, st)) {
            continue;  // the records go as saves do
        }
        if (!late_entry(&old, &to, name, name, st, &c)) return c.went;
    }
    if (replace) drop_gone(to.fd, dst, "", names, looked);
    return c.went;
}

bool carry_over_saved_since(const char* old_dir, const char* dst, RecordFiles* taken, Looked* looked,
                            CarryFailure* failed) {
    const Fd old{open_top(old_dir)};
    if (old.fd < 0) return true;
    const Fd to{open_top(dst)};
    const int unopened = to.fd < 0 ? errno : 0;
    const RecordFiles now = records_in(old.fd);
    std::vector<unsigned char> buf(kCopyChunk);
    for (int i = 0; i < kRecordCount; ++i) {
        if (now.name[i].empty() || same_record(now, *taken, i)) continue;
        const int why = to.fd < 0 ? unopened : keep_record(old.fd, to.fd, i, now.name[i], now.st[i], buf);
        if (why) {
            failed->entry = now.name[i];
            failed->err = why;
            return false;
        }
        taken->name[i] = now.name[i];
        taken->st[i] = now.st[i];
        note_looked(looked, now.name[i], now.st[i], to.fd, now.name[i].c_str());
    }
    return true;
}

bool carry_over_after_swap(const char* old_dir, const char* dst, const RecordFiles& taken,
                           const RecordFiles& swapped_in, LateRecords* late) {
    const Fd old{open_top(old_dir)};
    if (old.fd < 0) return true;
    const Fd to{open_top(dst)};
    const RecordFiles now = records_in(old.fd);
    const RecordFiles there = to.fd >= 0 ? records_in(to.fd) : RecordFiles{};
    std::vector<unsigned char> buf(kCopyChunk);
    for (int i = 0; i < kRecordCount; ++i) {
        if (now.name[i].empty() || same_record(now, taken, i)) continue;
        const std::string& name = now.name[i];
        late->saved += (late->saved.empty() ? "" : " and ") + name;
        if (!same_record(there, swapped_in, i)) {  // saved in dst since the swap: the later
            late->in_place = false;
            continue;
        }
        std::string temp;
        struct stat carried;
        if (to.fd < 0 ||
            make_own(name, &temp,
                     [&](const char* n) { return keep_entry(old.fd, name.c_str(), now.st[i], to.fd, n, buf); }) != 0 ||
            fstatat(to.fd, temp.c_str(), &carried, AT_SYMLINK_NOFOLLOW) != 0) {
            late->lost = name;
            return false;
        }
        const std::string target = there.name[i].empty() ? name : there.name[i];
        const std::string where = std::string(dst) + "/" + target;
        Put put = there.name[i].empty()    ? put_in(to.fd, temp, target, where)
                  : g_qx_carry_no_exchange ? Put{Put::NoExchange, {}, {}}
                                           : exchange_in(to.fd, temp, carried, target, there.st[i], where);
        if (put.kind == Put::NoExchange) put = move_in(to.fd, temp, target, there.st[i], where, false);
        if (put.kind == Put::Failed) {
            late->lost = name;
            return false;
        }
        if (!put.in) late->in_place = false;
        if (late->record.empty() && (put.kind == Put::Unsettled || !put.earlier.empty())) {
            late->record = target;
            late->last = put.kind == Put::Unsettled ? put.last : "";
            late->earlier = put.kind == Put::Unsettled ? put.earlier : show_earlier(to.fd, put.earlier, target);
        }
    }
    return true;
}

bool holds_other_record(const char* folder, const char* game_folder) {
    const RecordFiles in = record_files(folder), game = record_files(game_folder);
    for (int i = 0; i < kRecordCount; ++i) {
        if (!in.name[i].empty() && (game.name[i].empty() || !same_file(in.st[i], game.st[i]))) return true;
    }
    return false;
}
