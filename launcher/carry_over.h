// The carry-over of a re-import: the files and folders of the earlier
// import that the new one does not replace, the game's records among them,
// put into the new import; the game's records saved while it was made, put
// in again; and the removal of a folder tree. Below the folders it is given,
// every folder is opened through its parent's descriptor without following
// a link and checked to be the folder that was looked at, and what is done
// in it is done through its descriptor: a folder put in place of another
// meanwhile (a link out of the game folder, say) is never followed.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "dos/program_files.h"

inline constexpr int kRecordCount = sizeof kGameSavedFiles / sizeof *kGameSavedFiles;

// The index of the game record that name spells in any case, or -1.
int game_record(const char* name);

// The game records of a folder (of each, the entry written last) and their
// status: what carry_over took, or what a folder held at a moment.
struct RecordFiles {
    std::string name[kRecordCount];  // empty when there is none
    struct stat st[kRecordCount] = {};
};
RecordFiles record_files(const char* folder);

// What the carry-over could not keep: the entry's path in the earlier
// import (empty for the earlier import itself), why (an errno; ESTALE for
// an entry that another program changed or put another in place of while it
// was carried), and whether it is a folder where the new import has
// something else of that name.
struct CarryFailure {
    std::string entry;
    int err = 0;
    bool clash = false;
};

// What the carry-over looked at in the earlier import: each entry by its
// path there, with its status then and, where one was put into the new
// import for it, that entry's device and inode.
struct LookedEntry {
    struct stat was {};
    bool put = false;
    dev_t put_dev = 0;
    ino_t put_ino = 0;
};
using Looked = std::unordered_map<std::string, LookedEntry>;

// Puts the files and folders of the earlier import old_dir that the new one
// dst does not replace into dst: files as links to the same files where the
// file system allows (else copies, a FIFO made anew), links as the same
// links, folders whole, made as the player's were (mode and times). Into a
// folder that dst has too, the entries it lacks are carried. The game's
// records of old_dir replace dst's, whatever the case of either name: of
// each, the one written last is kept, alone. false when an entry could not
// be kept or a folder changed while it was carried (*why names it); a file
// replaced meanwhile is left to carry_over_late. *taken receives the records
// as taken, *looked every entry it met. A missing old_dir carries nothing.
bool carry_over(const char* old_dir, const char* dst, RecordFiles* taken, Looked* looked, CarryFailure* why);

// After carry_over: the entries of old_dir (but the game's records) that
// another program put in or changed since they were looked at go into dst
// too, where dst has none of that name or, with replace (before the swap,
// where no other program writes to dst), over what was put there for them;
// with replace, a file put into dst for an entry that is gone from old_dir
// since goes too. What cannot go over stays in old_dir. *looked then names
// them as they went; the number that went in.
int carry_over_late(const char* old_dir, const char* dst, bool replace, Looked* looked);

// Removes the earlier import at path as far as it holds what the import
// looked at (*looked: unchanged since, or the very file put into the new
// import), never through a link: what another program put in or changed
// stays. true when nothing stays.
bool remove_looked(const std::string& path, const Looked& looked);

// Without the folder's lock, before the swap: the records of old_dir that a
// save has replaced since they were taken (*taken) are taken again into dst,
// which no other program writes to. false (the record and why in *failed)
// when one could not be kept.
bool carry_over_saved_since(const char* old_dir, const char* dst, RecordFiles* taken, Looked* looked,
                            CarryFailure* failed);

// What carry_over_after_swap found and did not settle.
struct LateRecords {
    // The records saved in old_dir after the last look before the swap
    // ("qvx.ref", or two joined with " and "; empty for none): old_dir is
    // to be kept with them, for a program of the game may have read dst's
    // older record meanwhile and saved what it made of it. in_place: each
    // went in place (else a save in dst since the swap is the later).
    std::string saved;
    bool in_place = true;
    std::string lost;  // a record that could not be put in: it is still in old_dir
    // A record saved in dst again and again while it was put in: where its
    // last save is when that is not in place (empty when it is), and an
    // earlier one, both in dst.
    std::string record, last, earlier;
};
// Without the folder's lock, just after the swap: the records of old_dir
// (the earlier import, now beside dst) that a save replaced after the last
// look before the swap are put into dst, the game folder in use, unless dst's
// has changed since it was as in swapped_in (a save made after the swap is
// the later). A save landing in dst while this runs is never replaced by the
// older record: the record is exchanged with dst's and what came out checked
// to be the record that was looked at, else put back; where saves keep
// landing, the newest goes in and an earlier one stays beside it. *late
// names what was found; where a record cannot be put in, *late names it and
// false is given.
bool carry_over_after_swap(const char* old_dir, const char* dst, const RecordFiles& taken,
                           const RecordFiles& swapped_in, LateRecords* late);

// Whether folder holds a game record that is not game_folder's (the same
// file).
bool holds_other_record(const char* folder, const char* game_folder);

// A half-made import is marked by a file in it that names the folder it was
// made in: the mark goes with the folder when it takes the game folder's
// place, and is then taken out, so that an earlier import put aside by the
// swap never holds one of its own. Marks the open folder dir: its name there
// (empty where it could not be made).
std::string mark_half_made(int dir);
// Whether the folder is a half-made import (it holds its own mark): one
// that never was the game folder, which no save of the game reached.
bool is_half_made(const char* folder);

// Removes the tree at path, never through a link; a folder of it that its
// owner may not empty (the player made it read-only) is given the right
// when the first try leaves something.
void remove_tree(const std::string& path);

// How copy_fd ended.
struct CopyEnd {
    enum Kind { Done, Failed, TooBig } kind = Done;
    long long size = 0;  // the bytes read when TooBig
    int err = 0;         // why, when Failed
};
// Copies the open file in to the open file out, through buf, stopping when
// it holds more than limit bytes.
CopyEnd copy_fd(int in, int out, std::vector<unsigned char>& buf, long long limit);

// The moments of the carry-over between a look at an entry and its use, for
// tests that change the entry there.
enum class CarryMoment {
    OpenFolder,     // a folder of the earlier import is about to be opened (its path)
    KeepEntry,      // a file or link of the earlier import is about to be put into the new import (its path)
    SetFolderMode,  // a carried folder is about to get the player's mode and times (its path in the new import)
    OpenUp,         // a folder of a tree being removed is about to be given the right to be emptied
    PutRecord,      // a record saved meanwhile is about to go into the game folder (the record's path)
};
// Tests set it to act at those moments.
extern void (*g_qx_carry_at)(CarryMoment at, const std::string& path);
// Tests set it to put records in as on a file system without the exchange of
// two names.
extern bool g_qx_carry_no_exchange;
// What the carry-over lists folders with (readdir); tests set it to make a
// listing fail.
extern dirent* (*g_qx_carry_readdir)(DIR* dir);
