// The game folder: exists, the ready test, the data folder and the import.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_services.h"
#include "dos/host_files.h"
#include "dos/program_files.h"
#include "launcher/carry_over.h"
#include "launcher/game_import.h"
#include "launcher/launcher_ui.h"
#include "launcher/unpack.h"
#include "tests/launcher/packers.h"
#include "tests/launcher/temp_env.h"
#include "tests/support/folder_locks.h"
#include "tests/support/read_only.h"
#include "tests/support/synth_game.h"
#include "tests/support/unreadable.h"

namespace {

namespace fs = std::filesystem;
using qxpack::Bytes;

const char* const kDataFiles[] = {"QVX.EXE",    "QVX.DAT",   "QVX.PAL",  "ST1.PAT",          "ST5.PAT",
                                  "STAGE1.DAT", "ADLIB.DAT", "SC55.DAT", qxtest::kOpenedFile};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

class ImportTest : public qxtest::TempEnv {
protected:
    void SetUp() override {
        TempEnv::SetUp();
        src = root + "/dos game";
        data = root + "/data/Quavix/game";
        fs::create_directories(src);
        std::strcpy(game_dir, "/old/folder");
    }

    // The DOS game folder: the nine programs packed in all the ways the
    // import meets (PKLITE in its four variants, EXEPACK, twice, not at all)
    // and small data files. Remembers what each unpacked image must be.
    void make_game(bool lower_case) {
        int i = 0;
        for (const ProgramFile* row = g_progs; row->program; ++row, ++i) {
            const qxpack::DosProgram p = qxtest::game_program(*row, 100 + i);
            Bytes file;
            if (i == 3) {
                file = qxpack::write_mz(p);  // not packed: copied byte for byte
            } else if (i == 2 || i == 7) {
                file = qxpack::exepack_pack(p);
            } else {
                qxpack::PkliteOptions opt;
                opt.large = i & 1;
                opt.extra = i & 2;
                file = qxpack::pklite_pack(p, opt);
            }
            put(row->file, to_string(file), lower_case);
            uint8_t* out = nullptr;
            size_t size = 0;
            const int r = exe_unpack(file.data(), file.size(), &out, &size);
            ASSERT_GE(r, 0) << row->file;
            expected[row->program] = r == 0 ? std::string(out, out + size) : to_string(file);
            std::free(out);
        }
        for (const char* name : kDataFiles) {
            const std::string data = std::string("data of ") + name;
            put(name, name == std::string(qxtest::kOpenedFile) ? qxtest::opened_file(data) : data, lower_case);
        }
    }
    void put(const std::string& name, const std::string& content, bool lower_case = false) {
        write_file(src + "/" + (lower_case ? lower(name) : name), content);
    }
    int import(const std::string& from) { return qx_import(from.c_str(), game_dir, status, sizeof status); }
    // An import of the game, the state record written, then body in a child
    // process where no file lock can be had, in the game's folder: its
    // answer must be "" ("skip" where modes are not kept to here).
    void run_without_locks(const std::function<std::string()>& body);

    std::string src, data;
    char game_dir[512];
    char status[256] = "";
    std::map<std::string, std::string> expected;
};

TEST_F(ImportTest, LowerCaseFolderIsImported) {
    make_game(true);
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(std::string(game_dir), data);
    EXPECT_EQ(read_file(data + "/QVX.PAL"), "data of QVX.PAL");
    EXPECT_FALSE(file_exists(data + "/qvx.pal"));
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        std::string name = row->program;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(read_file(data + "/unpacked/" + name + ".EXE"), expected[row->program]) << name;
    }
    EXPECT_EQ(qx_data_ready(game_dir), 1);
    EXPECT_EQ(qx_pack_present(game_dir, 0), 1);
    EXPECT_EQ(qx_pack_present(game_dir, 1), 0);
    EXPECT_EQ(qx_pack_present(game_dir, 3), 1);
    EXPECT_EQ(qx_pack_present(game_dir, 4), 1);  // only the two low bits count
}

// A folder that lacks a file the game needs is told which and what it is;
// one that holds none of the game's files is told so.
TEST_F(ImportTest, SourceCheckNamesTheFirstMissingFile) {
    make_game(false);
    fs::remove(src + "/QVX.EXE");
    EXPECT_EQ(import(src), -1);
    EXPECT_EQ(std::string(status),
              src + " lacks QVX.EXE, the game's main program, which the game needs; import a folder that holds it.");
    EXPECT_STREQ(game_dir, "/old/folder");
    EXPECT_FALSE(file_exists(data + "/QVX.PAL")) << "nothing is copied";

    put("QVX.EXE", "data of QVX.EXE");
    fs::remove(src + "/STAGE1.DAT");
    const std::string lacks =
        " lacks STAGE1.DAT, stage 1's spawn schedule, which the game needs; import a folder that holds it.";
    EXPECT_EQ(import(src), -1);
    EXPECT_EQ(std::string(status), src + lacks);

    EXPECT_EQ(import(src + "/QVX.EXE"), -1) << "a dropped file stands for its folder";
    EXPECT_EQ(std::string(status), src + lacks);

    // A long folder is named by its end: a line of the launcher's status,
    // which shows the whole refusal.
    const std::string deep = root + "/" + std::string(80, 'd') + "/\xC3\xA9t\xC3\xA9";
    const std::string shown = "..." + std::string(65, 'd') + "/\xC3\xA9t\xC3\xA9";  // 72 characters, not bytes
    fs::create_directories(deep);
    EXPECT_EQ(import(deep), -1);
    EXPECT_EQ(std::string(status), "No Quavix files in " + shown + " (missing QVX.EXE).");
    fs::remove(deep);
    fs::rename(src, deep);
    EXPECT_EQ(import(deep), -1);
    EXPECT_EQ(std::string(status), shown + lacks);
    char lines[kStatusLines][kStatusColumns * 4 + 1];
    const int count = launcher_status_wrap(status, lines);
    std::string joined;
    for (int i = 0; i < count; ++i) joined += (i ? " " : "") + std::string(lines[i]);
    EXPECT_EQ(joined, status) << "the status line shows it whole";
}

// QVX.EXE dropped on the launcher imports the folder that holds it.
TEST_F(ImportTest, ADroppedFileStandsForItsFolder) {
    make_game(false);
    ASSERT_EQ(import(src + "/QVX.EXE"), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(read_file(data + "/QVX.PAL"), "data of QVX.PAL");
    EXPECT_EQ(read_file(data + "/unpacked/MENU.EXE"), expected["menu"]);
}

// A whole game in a folder the user may not read is not called one without
// the game's files: the import says that it cannot read it and why.
TEST_F(ImportTest, AFolderThatCannotBeReadIsNamedAsSuch) {
    make_game(false);
    qxtest::UnreadableFolder closed(src);
    if (!closed.refuses_reads()) GTEST_SKIP() << "this process reads a folder of mode 000";
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "Cannot read that folder: Permission denied.");
    EXPECT_STREQ(game_dir, "/old/folder");
    EXPECT_FALSE(file_exists(data + "/QVX.PAL")) << "nothing is copied";
}

TEST_F(ImportTest, MissingProgramStopsAtItsRow) {
    make_game(false);
    fs::remove(src + "/QVX3.SPR");
    EXPECT_EQ(import(src), -1);
    EXPECT_EQ(std::string(status),
              src + " lacks QVX3.SPR, stage 3's program, which the game needs; import a folder that holds it.");
    EXPECT_STREQ(game_dir, "/old/folder");
    EXPECT_FALSE(file_exists(data)) << "nothing of a failed import stays";

    // A program file that is there but empty is called so.
    put("QVX3.SPR", "");
    put("QVX2.DAT", "");
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "QVX2.DAT is empty; import a folder with a good copy of it.");
}

TEST_F(ImportTest, BrokenPackedProgram) {
    make_game(false);
    Bytes sel = qxpack::pklite_pack(qxpack::sample_program(5, 512));
    sel[qxpack::pklite_m_at(sel)] = 0xFF;  // the data start that the landmark gives lies past the image end
    put("SEL.P2", to_string(sel));
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "SEL.P2 is packed with PKLITE 1.12 but damaged; import a folder with a good copy of it.");

    // A damaged EXEPACK layer under PKLITE, behind a stub the import does
    // not know: named with the layer it lay under.
    const Bytes inner = qxpack::exepack_undecodable(
        qxpack::exepack_other_opening(qxpack::exepack_pack(qxpack::sample_program(7, 512))), 0);
    put("SEL.P2", to_string(qxpack::pack_file(inner, true)));
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(
        status,
        "SEL.P2 is packed with EXEPACK (16-byte header) under PKLITE 1.12 but damaged; import a folder with a good "
        "copy of it.");
}

TEST_F(ImportTest, DataFolderAsSourceOnlyUnpacksAgain) {
    make_game(false);
    ASSERT_EQ(import(src), 0);
    const std::string pal = read_file(data + "/QVX.PAL");
    std::strcpy(game_dir, "/old/folder");
    // Directly and through a link: never copied onto itself.
    ASSERT_EQ(symlink(data.c_str(), (root + "/link").c_str()), 0);
    for (const std::string& from : {data, root + "/link"}) {
        ASSERT_EQ(import(from), 0) << from << ": " << status;
        EXPECT_STREQ(status, "Game imported - ready for launch.");
        EXPECT_EQ(read_file(data + "/QVX.PAL"), pal);
        EXPECT_EQ(read_file(data + "/unpacked/MENU.EXE"), expected["menu"]);
    }
}

TEST_F(ImportTest, LinkIntoTheDataFolderIsNotTruncated) {
    make_game(false);
    ASSERT_EQ(import(src), 0);
    // The user's folder now links one file to the imported copy.
    fs::remove(src + "/QVX.PAL");
    ASSERT_EQ(symlink((data + "/QVX.PAL").c_str(), (src + "/QVX.PAL").c_str()), 0);
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(read_file(data + "/QVX.PAL"), "data of QVX.PAL");
}

TEST_F(ImportTest, WhatIsCopied) {
    make_game(false);
    fs::create_directories(src + "/SUBDIR");
    put("SUBDIR/INNER.TXT", "x");
    put(".hidden", "h");
    put("Mixed.Txt", "m");
    ASSERT_EQ(symlink("/nonexistent/target", (src + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink((src + "/Mixed.Txt").c_str(), (src + "/link.txt").c_str()), 0);
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_FALSE(file_exists(data + "/SUBDIR"));
    EXPECT_EQ(read_file(data + "/.HIDDEN"), "h");
    EXPECT_EQ(read_file(data + "/MIXED.TXT"), "m");
    EXPECT_FALSE(file_exists(data + "/DANGLING"));
    EXPECT_FALSE(fs::is_symlink(data + "/LINK.TXT"));
    EXPECT_EQ(read_file(data + "/LINK.TXT"), "m");
}

// What a save killed before its rename leaves (".NAME.qx-save-XXXXXX") is
// neither copied from the source nor carried over from the old import; the
// player's own files named like one are both.
TEST_F(ImportTest, TemporariesOfKilledSavesAreNotImported) {
    make_game(false);
    put(".qvx.ref.qx-save-aB3xYz", "cut record");
    put(".qvx.ref.bak", "kept: not a temporary");
    put(".QVX.SCO.backup", "the player's copy of the scores");
    ASSERT_EQ(import(src), 0) << status;
    write_file(data + "/.QVX.SCO.qx-save-Q1w2E3", "cut scores");
    write_file(data + "/.qvx.ref.manual", "the player's copy of the record");
    write_file(data + "/.config.SAVED1", "the player's settings");
    ASSERT_EQ(import(src), 0) << status;
    std::vector<std::string> dotted;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') dotted.push_back(name);
    }
    std::sort(dotted.begin(), dotted.end());
    EXPECT_EQ(dotted,
              (std::vector<std::string>{".QVX.REF.BAK", ".QVX.SCO.BACKUP", ".config.SAVED1", ".qvx.ref.manual"}));
    EXPECT_EQ(read_file(data + "/.qvx.ref.manual"), "the player's copy of the record");
    EXPECT_EQ(read_file(data + "/.config.SAVED1"), "the player's settings");
}

// Another run of the game, in a process of its own, that saves the state
// record of the data folder while a re-import runs: either a save begun
// before the import that it finishes only when the import waits for it or
// reaches the swap, or one it begins when the import reaches the swap.
struct SaveMeanwhile {
    bool begun_before;
    pid_t run = -1;
    int go[2] = {-1, -1};      // the import waits for the lock or reached the swap
    int opened[2] = {-1, -1};  // the save begun before has its temporary file
    int said[2] = {-1, -1};    // the run's stderr
    bool ended = false;
    int status = 0;

    void start(const std::string& data) {
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(opened), 0);
        ASSERT_EQ(pipe(said), 0);
        run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) _exit(save(data));
        close(opened[1]);  // go[0] stays open: the save may have ended before the swap
        close(said[1]);
        if (begun_before) {
            char c;
            ASSERT_EQ(read(opened[0], &c, 1), 1);
        }
    }
    int save(const std::string& data) {
        close(go[1]);
        close(opened[0]);
        close(said[0]);
        dup2(said[1], 2);
        if (dos_init(data.c_str()) != 0) return 2;
        char c;
        if (!begun_before && read(go[0], &c, 1) != 1) return 3;
        HostReplace rep;
        FILE* f = host_replace_open((data + "/qvx.ref").c_str(), "wb", &rep, nullptr);
        if (!f) return 4;
        std::fputs("the record saved meanwhile", f);
        if (begun_before) {
            if (write(opened[1], "o", 1) != 1) return 5;
            pollfd waited{go[0], POLLIN, 0};
            while (poll(&waited, 1, 0) == 0) usleep(1000);
        }
        return host_replace_finish(f, &rep) == 0 ? 0 : 6;
    }
    // What the import does while it waits for the lock: lets the save
    // begun before go on.
    const HostLockWait import_waits = {
        .between =
            [](void* ctx, bool first) {
                if (first && write(static_cast<SaveMeanwhile*>(ctx)->go[1], "w", 1) != 1) return false;
                return true;
            },
        .ctx = this,
    };
    // At the swap: lets the save go on and waits until it has ended or
    // says that it waits for the import's lock.
    void at_swap() {
        if (write(go[1], "g", 1) != 1) return;
        std::string err;
        while (!ended && err.find("qx: waiting for another program") == std::string::npos) {
            ended = waitpid(run, &status, WNOHANG) == run;
            pollfd line{said[0], POLLIN, 0};
            char buf[256];
            const ssize_t n = poll(&line, 1, 1) == 1 ? read(said[0], buf, sizeof buf) : 0;
            if (n > 0) err.append(buf, static_cast<size_t>(n));
        }
    }
    void finish() {
        if (!ended && run > 0) ended = waitpid(run, &status, 0) == run;
        for (int fd : {go[0], go[1], opened[0], said[0]}) close(fd);
    }
};
SaveMeanwhile* g_save_meanwhile = nullptr;

// A save of a game that runs while the folder is imported again lands in the
// new folder, whether it was under way when the import began or is made
// between the taking over of the player's files and the swap.
TEST_F(ImportTest, ASaveDuringAReimportIsKept) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    for (const bool begun_before : {true, false}) {
        SCOPED_TRACE(begun_before ? "begun before the import" : "made before the swap");
        write_file(data + "/qvx.ref", "the record before");
        SaveMeanwhile save{begun_before};
        ASSERT_NO_FATAL_FAILURE(save.start(data));
        g_save_meanwhile = &save;
        g_qx_import_before_swap = [] { g_save_meanwhile->at_swap(); };
        const int imported = qx_import(src.c_str(), game_dir, status, sizeof status, &save.import_waits);
        g_qx_import_before_swap = nullptr;
        save.finish();
        ASSERT_EQ(imported, 0) << status;
        ASSERT_TRUE(save.ended);
        EXPECT_TRUE(WIFEXITED(save.status) && WEXITSTATUS(save.status) == 0) << save.status;
        EXPECT_EQ(read_file(data + "/qvx.ref"), "the record saved meanwhile");
        std::vector<std::string> dotted;
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string()[0] == '.') dotted.push_back(e.path().filename().string());
        }
        EXPECT_EQ(dotted, std::vector<std::string>{}) << "no temporary file is left";
        EXPECT_FALSE(file_exists(data + "/QVX.REF")) << "one file per name";
    }
}

// The data folder and everything beside it, as path -> content.
std::map<std::string, std::string> tree(const std::string& top);

// A game stopped in the middle of a save (in a debugger, by Ctrl-Z) holds
// the folder's lock: the re-import waits for it a while, with the launcher's
// window kept alive, and gives up when the save does not end or the window
// is closed, keeping the earlier import as it was.
TEST_F(ImportTest, AReimportGivesUpOnAGameStoppedInItsSave) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    write_file(data + "/qvx.ref", "the record before");
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        HostReplace rep;
        if (dos_init(data.c_str()) != 0) _exit(2);
        FILE* f = host_replace_open((data + "/qvx.ref").c_str(), "wb", &rep, nullptr);
        if (!f) _exit(3);
        std::fputs("half a record", f);
        std::fflush(f);
        qxtest::stop_here();
        _exit(0);
    }
    struct Ended {
        pid_t pid;
        ~Ended() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } const ended{run};
    int run_status = 0;
    ASSERT_EQ(waitpid(run, &run_status, WUNTRACED), run);
    ASSERT_TRUE(WIFSTOPPED(run_status));
    const auto before = tree(root + "/data");
    std::strcpy(game_dir, "/old/folder");

    struct Window {
        bool closes;     // the window is closed while the import waits
        int calls = 0;   // how often it was kept alive
        int firsts = 0;  // how often it was told that the wait began
    };
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the window is closed" : "the save never ends");
        Window window{closes};
        const HostLockWait wait = {
            .between =
                [](void* ctx, bool first) {
                    auto* w = static_cast<Window*>(ctx);
                    ++w->calls;
                    w->firsts += first;
                    return !w->closes;
                },
            .ctx = &window,
        };
        EXPECT_EQ(qx_import(src.c_str(), game_dir, status, sizeof status, &wait), -1);
        EXPECT_STREQ(status, "Another program holds the game folder (a running game?): close it, then import again.");
        EXPECT_STREQ(game_dir, "/old/folder");
        EXPECT_EQ(window.firsts, 1);
        if (closes) {
            EXPECT_EQ(window.calls, 1) << "given up at once";
        } else {
            EXPECT_GT(window.calls, 1);
        }
        EXPECT_EQ(tree(root + "/data"), before);
    }
}

// Where no file lock can be had, the import goes on without the folder's
// lock, says so once, and takes over again a save made after the player's
// files were taken: it lands in the new folder.
TEST_F(ImportTest, AReimportWithoutFileLocksKeepsASaveMadeMeanwhile) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    write_file(data + "/qvx.ref", "the record before");
    write_file(data + "/QVX.SCO", "the scores before");
    static std::string s_data;
    s_data = data;
    const qxtest::WithoutLocks child = qxtest::without_file_locks([&]() -> std::string {
        if (dos_init(data.c_str()) != 0) return "no game folder";
        g_qx_import_before_swap = [] {
            HostReplace rep;
            if (FILE* f = host_replace_open((s_data + "/qvx.ref").c_str(), "wb", &rep, nullptr)) {
                std::fputs("the record saved meanwhile", f);
                host_replace_finish(f, &rep);
            }
        };
        if (import(src) != 0) return std::string("the import failed: ") + status;
        const std::string record = read_file(data + "/qvx.ref"), scores = read_file(data + "/QVX.SCO");
        if (record != "the record saved meanwhile") return "the record is " + record;
        if (scores != "the scores before") return "the scores are " + scores;
        if (file_exists(data + "/QVX.REF")) return "two records";
        return "";
    });
    ASSERT_TRUE(child.ran) << child.err;
    EXPECT_EQ(child.answer, "");
    EXPECT_EQ(child.err, "qx: the game folder " + data + " cannot be locked (" + std::strerror(ENOLCK) +
                             "); going on without its lock\n");
}

// The saves of a game that runs while the folder is imported again where no
// file lock can be had, at the swap itself.
struct SaveAtSwap {
    const char* name;
    const char* before;  // saved just before the swap (null: none)
    const char* begun;   // begun just before the swap, ended just after it (null: none)
    const char* after;   // saved just after the swap (null: none)
    const char* record;  // what the new folder's record then holds
    bool told;           // the save begun before says that it was not made, and why
    const char* kept;    // what the status says before the earlier import kept with the save (null: none kept)
};
const SaveAtSwap* g_save_at_swap = nullptr;
std::string g_saved_folder;

// A save of the state record as the game makes it; false when it failed.
bool save_record(const char* text) {
    HostReplace rep;
    FILE* f = host_replace_open((g_saved_folder + "/qvx.ref").c_str(), "wb", &rep, nullptr);
    if (!f) return false;
    std::fputs(text, f);
    return host_replace_finish(f, &rep) == 0;
}

// The moment a save lands, as quick as it can be: a new file written beside
// the state record (under the name a save gives it) and renamed over it.
bool land_record(const char* text) {
    const std::string temp = g_saved_folder + "/.qvx.ref.qx-save-race00";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    return close(fd) == 0 && written && rename(temp.c_str(), (g_saved_folder + "/qvx.ref").c_str()) == 0;
}

void ImportTest::run_without_locks(const std::function<std::string()>& body) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    g_saved_folder = data;
    write_file(data + "/qvx.ref", "the record before");
    const qxtest::WithoutLocks child = qxtest::without_file_locks(
        [&]() -> std::string { return dos_init(data.c_str()) != 0 ? "no game folder" : body(); });
    ASSERT_TRUE(child.ran) << child.err;
    if (child.answer == "skip") GTEST_SKIP() << "modes are not kept to here";
    EXPECT_EQ(child.answer, "");
}

// The earlier import that a status names as kept with a save ("" for
// none): parent's "game.earlier." and the rest of its name.
std::string earlier_named(const std::string& said, const std::string& parent) {
    const size_t at = said.find(parent + "/game.earlier.");
    if (at == std::string::npos) return "";
    size_t end = at + parent.size() + std::strlen("/game.earlier.");
    const auto digit = [&](size_t i) { return i < said.size() && std::isdigit(static_cast<unsigned char>(said[i])); };
    while (digit(end) || (said[end] == '.' && digit(end + 1))) ++end;
    return said.substr(at, end - at);
}

// Removes the earlier imports kept with a save beside the game folder.
void remove_kept(const std::string& parent) {
    for (const auto& e : fs::directory_iterator(parent)) {
        if (e.path().filename().string().rfind("game.earlier.", 0) == 0) fs::remove_all(e.path());
    }
}

// What a status says of a save kept with the earlier import; "" where all
// is well, else what is wrong: it names the earlier import (kept beside the
// game folder) as the text before the name, ending with ".", and the earlier
// import holds want as its state record.
std::string says_kept(const std::string& said, const std::string& parent, const std::string& before,
                      const std::string& want) {
    const std::string earlier = earlier_named(said, parent);
    if (earlier.empty()) return "no earlier import named: " + said;
    const std::string head = said.substr(0, said.find(earlier));
    if (head != before) return "said: " + said;
    std::ifstream in(earlier + "/qvx.ref");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kept != want) return earlier + " holds " + kept;
    return "";
}

// Where no file lock can be had, a save whose rename lands just before the
// swap, in the old folder, is taken from there: it still lies at the
// import's own path after the exchange. One begun before the swap and ended
// after it cannot land and says why; one made after the swap, in the new
// folder, is not taken back; a save after the import lands in the new folder.
TEST_F(ImportTest, AReimportWithoutFileLocksKeepsASaveAtTheSwap) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    g_saved_folder = data;
    const SaveAtSwap cases[] = {
        {.name = "a save just before the swap",
         .before = "saved just before the swap",
         .begun = nullptr,
         .after = nullptr,
         .record = "saved just before the swap",
         .told = false,
         .kept = "; qvx.ref, saved by the game during the import, is in place and kept in "},
        {.name = "a save begun before the swap and ended after it",
         .before = nullptr,
         .begun = "begun before the swap",
         .after = nullptr,
         .record = "the record before",
         .told = true,
         .kept = nullptr},
        {.name = "a save before the swap and one after it",
         .before = "saved just before the swap",
         .begun = nullptr,
         .after = "saved just after the swap",
         .record = "saved just after the swap",
         .told = false,
         .kept = "; qvx.ref was saved in both game folders during the import: the earlier one's is in "},
    };
    const std::string parent = root + "/data/Quavix";
    for (const SaveAtSwap& t : cases) {
        SCOPED_TRACE(t.name);
        write_file(data + "/qvx.ref", "the record before");
        g_save_at_swap = &t;
        const qxtest::WithoutLocks child = qxtest::without_file_locks([&]() -> std::string {
            if (dos_init(data.c_str()) != 0) return "no game folder";
            static HostReplace s_rep;
            static FILE* s_begun = nullptr;
            static std::string s_failed;
            g_qx_import_at_swap = [](bool swapped) {
                const SaveAtSwap& c = *g_save_at_swap;
                if (!swapped) {
                    if (c.before && !save_record(c.before)) s_failed = "the save before the swap failed";
                    if (c.begun) {
                        s_begun = host_replace_open((g_saved_folder + "/qvx.ref").c_str(), "wb", &s_rep, nullptr);
                        if (s_begun) std::fputs(c.begun, s_begun);
                    }
                    return;
                }
                if (s_begun && host_replace_finish(s_begun, &s_rep) == 0) s_failed = "the save begun before landed";
                if (c.after && !save_record(c.after)) s_failed = "the save after the swap failed";
            };
            const int imported = import(src);
            g_qx_import_at_swap = nullptr;
            if (imported != 0) return std::string("the import failed: ") + status;
            if (!s_failed.empty()) return s_failed;
            const std::string record = read_file(data + "/qvx.ref");
            if (record != g_save_at_swap->record) return "the record is " + record;
            if (file_exists(data + "/QVX.REF")) return "two records";
            const char* const ready = "Game imported - ready for launch";
            if (!g_save_at_swap->kept && std::string(status) != std::string(ready) + ".") {
                return std::string("said: ") + status;
            }
            if (g_save_at_swap->kept) {
                const std::string wrong =
                    says_kept(status, parent, std::string(ready) + g_save_at_swap->kept, "saved just before the swap");
                if (!wrong.empty()) return wrong;
            }
            if (!save_record("saved after the import")) return "the save after the import failed";
            if (read_file(data + "/qvx.ref") != "saved after the import") return "the save after the import is lost";
            return "";
        });
        ASSERT_TRUE(child.ran) << child.err;
        EXPECT_EQ(child.answer, "");
        std::string said = "qx: the game folder " + data + " cannot be locked (" + std::strerror(ENOLCK) +
                           "); going on without its lock\n";
        if (t.told) {
            said += "qx: could not write " + data +
                    "/qvx.ref: the game folder was replaced by an import while it saved; the old file is kept\n";
        }
        EXPECT_EQ(child.err, said);
        int entries = 0;
        for (const auto& e : fs::directory_iterator(root + "/data/Quavix")) (void)e, ++entries;
        EXPECT_EQ(entries, t.kept ? 2 : 1) << "only the game folder, and the earlier import where kept";
        remove_kept(parent);
        std::vector<std::string> dotted;
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string()[0] == '.') dotted.push_back(e.path().filename().string());
        }
        EXPECT_EQ(dotted, std::vector<std::string>{}) << "no temporary file is left";
    }
}

// Spins for ns nanoseconds.
void spin(long ns) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (timespec now = start;; clock_gettime(CLOCK_MONOTONIC, &now)) {
        if ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) >= ns) break;
    }
}

// Where no file lock can be had, a save made in the old folder just before
// the swap, and in the new folder, just after it, a save of a run of the
// game in a process of its own: either one that lands as soon as the swap
// is made, or the game's next program, which reads the new folder's record
// as soon as the swap is made and saves what it made of it a moment drawn
// at random later; the import goes on after a moment drawn at random too.
// Whichever lands first, the save made after the swap is the record in
// place, and the save made before it is never lost without a word: it is
// what the program read, or it is in the earlier import that the import
// keeps and names.
TEST_F(ImportTest, AReimportWithoutFileLocksNeverPutsAnOlderRecordOverARacingSave) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    g_saved_folder = data;
    const std::string parent = root + "/data/Quavix";
    const struct {
        const char* name;
        bool reads;  // the racing program reads the record first, and saves what it made of it
        int rounds;
    } racers[] = {{"a save that lands at once", false, 120}, {"the game's next program", true, 300}};
    constexpr long kSpreadNs = 80000;
    for (const auto& racer : racers) {
        SCOPED_TRACE(racer.name);
        const qxtest::WithoutLocks child = qxtest::without_file_locks([&]() -> std::string {
            if (dos_init(data.c_str()) != 0) return "no game folder";
            static int s_go[2];
            static std::string s_failed;
            static long s_delay_ns;
            std::mt19937 draw(20240611);
            int lost = 0;
            for (int round = 0; round < racer.rounds; ++round) {
                write_file(data + "/qvx.ref", "the record before");
                if (pipe(s_go) != 0) return "no pipe";
                s_delay_ns = std::uniform_int_distribution<long>(0, kSpreadNs)(draw);
                const long save_after_ns = std::uniform_int_distribution<long>(0, kSpreadNs)(draw);
                const pid_t saver = fork();
                if (saver < 0) return "no fork";
                if (saver == 0) {
                    close(s_go[1]);
                    char c;
                    if (read(s_go[0], &c, 1) != 1) _exit(2);
                    if (!racer.reads) _exit(land_record("saved after the swap") ? 0 : 3);
                    const std::string made = "made from: " + read_file(data + "/qvx.ref");
                    spin(save_after_ns);
                    _exit(land_record(made.c_str()) ? 0 : 3);
                }
                close(s_go[0]);
                g_qx_import_at_swap = [](bool swapped) {
                    if (!swapped) {
                        if (!save_record("saved just before the swap")) s_failed = "the save before the swap failed";
                        return;
                    }
                    if (write(s_go[1], "g", 1) != 1) s_failed = "the racing save was not started";
                    spin(s_delay_ns);
                };
                const int imported = import(src);
                g_qx_import_at_swap = nullptr;
                close(s_go[1]);
                int saved = 0;
                if (waitpid(saver, &saved, 0) != saver || !WIFEXITED(saved) || WEXITSTATUS(saved) != 0) {
                    return "the racing save failed";
                }
                if (imported != 0) return std::string("the import failed: ") + status;
                if (!s_failed.empty()) return s_failed;
                const std::string record = read_file(data + "/qvx.ref");
                if (record.rfind(racer.reads ? "made from: " : "saved after the swap", 0) != 0) {
                    return "the record is " + record;
                }
                const std::string earlier = earlier_named(status, parent);
                const bool kept = !earlier.empty() && read_file(earlier + "/qvx.ref") == "saved just before the swap";
                if (record != "made from: saved just before the swap" && !kept) ++lost;
                if (!kept && std::string(status) != "Game imported - ready for launch.") {
                    return std::string("said: ") + status;
                }
                remove_kept(parent);
            }
            return lost == 0 ? "" : std::to_string(lost) + " of " + std::to_string(racer.rounds) + " saves lost";
        });
        ASSERT_TRUE(child.ran) << child.err;
        EXPECT_EQ(child.answer, "");
    }
}

// Saves that land in the new folder just as the import puts in the record
// saved in the old one just before the swap, where no file lock can be had.
struct PutRecordCase {
    const char* name;
    bool no_exchange;        // a file system that cannot exchange two names
    bool record_at_swap;     // the new folder has the record (else the save before the swap made it)
    const char* landing[3];  // what is saved at each moment of the putting in (null: nothing)
    const char* record;      // what the record then holds
    bool in_place;           // the save before the swap went in place (else a later save is the record)
    const char* earlier;     // where saves kept landing: what an earlier of them holds, kept beside it
};
const PutRecordCase* g_put_case = nullptr;

// How many entries folder holds.
int entries_in(const std::string& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) (void)e, ++n;
    return n;
}

std::vector<std::string> dotted_entries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
    }
    return out;
}

// A save landing between the import's look at the new folder's record and
// its putting in the older one, or between two tries at it, is never
// replaced by the older record: the record exchanged for the new folder's
// comes out checked to be the one looked at, else it goes back, the same
// way; on a file system without the exchange, it goes aside and what goes
// in takes the name only where no save has put one there since. Where saves
// keep landing, the last of them and an earlier one are both kept and the
// import names them.
TEST_F(ImportTest, AReimportWithoutFileLocksPutsNoOlderRecordOverASaveThatLands) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    g_saved_folder = data;
    const char* const kBefore = "saved just before the swap";
    const PutRecordCase cases[] = {
        {"no save lands", false, true, {}, kBefore, true, nullptr},
        {"a save lands before the exchange", false, true, {"save 1"}, "save 1", false, nullptr},
        {"a save lands before each of two exchanges", false, true, {"save 1", "save 2"}, "save 2", false, nullptr},
        {"saves land before every exchange", false, true, {"save 1", "save 2", "save 3"}, "save 3", false, "save 2"},
        {"without the exchange, no save lands", true, true, {}, kBefore, true, nullptr},
        {"without the exchange, a save lands before the record goes aside",
         true,
         true,
         {"save 1"},
         "save 1",
         false,
         nullptr},
        {"without the exchange, saves land before it goes aside and after",
         true,
         true,
         {"save 1", "save 2"},
         "save 2",
         false,
         nullptr},
        {"without the exchange, a save lands after it goes aside",
         true,
         true,
         {nullptr, "save 2"},
         "save 2",
         false,
         nullptr},
        {"the new folder had no record, no save lands", false, false, {}, kBefore, true, nullptr},
        {"the new folder had no record, a save lands", false, false, {"save 1"}, "save 1", false, nullptr},
    };
    const std::string parent = root + "/data/Quavix";
    for (const PutRecordCase& t : cases) {
        SCOPED_TRACE(t.name);
        fs::remove(data + "/qvx.ref");
        if (t.record_at_swap) write_file(data + "/qvx.ref", "the record before");
        g_put_case = &t;
        const qxtest::WithoutLocks child = qxtest::without_file_locks([&]() -> std::string {
            if (dos_init(data.c_str()) != 0) return "no game folder";
            static int s_moments;
            static std::string s_failed;
            g_qx_carry_no_exchange = t.no_exchange;
            g_qx_import_at_swap = [](bool swapped) {
                if (!swapped && !save_record("saved just before the swap"))
                    s_failed = "the save before the swap failed";
            };
            g_qx_carry_at = [](CarryMoment at, const std::string& path) {
                if (at != CarryMoment::PutRecord) return;
                if (path != g_saved_folder + "/qvx.ref") s_failed = "put in at " + path;
                const int k = s_moments++;
                if (k < 3 && g_put_case->landing[k] && !save_record(g_put_case->landing[k])) s_failed = "a save failed";
            };
            const int imported = import(src);
            g_qx_carry_at = nullptr;
            g_qx_import_at_swap = nullptr;
            if (imported != 0) return std::string("the import failed: ") + status;
            if (!s_failed.empty()) return s_failed;
            const std::string record = read_file(data + "/qvx.ref");
            if (record != g_put_case->record) return "the record is " + record;
            const std::vector<std::string> dotted = dotted_entries(data);
            if (!dotted.empty()) return "left " + dotted[0];
            // The save before the swap stays with the earlier import, named.
            std::string said = status;
            const std::string earlier = earlier_named(said, parent);
            const std::string kept =
                g_put_case->in_place
                    ? "Game imported - ready for launch; qvx.ref, saved by the game during the import, is in place "
                      "and kept in "
                    : "Game imported - ready for launch; qvx.ref was saved in both game folders during the import: "
                      "the earlier one's is in ";
            const std::string tail = g_put_case->earlier ? "; an earlier save there is qvx.ref.earlier." : ".";
            if (said != kept + earlier + tail) return "said: " + said;
            if (const std::string wrong = says_kept(said, parent, kept, kBefore); !wrong.empty()) return wrong;
            if (!g_put_case->earlier) return file_exists(data + "/qvx.ref.earlier") ? "an earlier save is left" : "";
            const std::string before = read_file(data + "/qvx.ref.earlier");
            if (before != g_put_case->earlier) return "the earlier save is " + before;
            return "";
        });
        ASSERT_TRUE(child.ran) << child.err;
        EXPECT_EQ(child.answer, "");
        EXPECT_EQ(entries_in(parent), 2) << "only the game folder and the earlier import kept with the save";
        remove_kept(parent);
        fs::remove(data + "/qvx.ref.earlier");
    }
}

// Where a record saved in the old folder just before the swap cannot be put
// into the new one (the game folder takes no new file at that moment), the
// earlier import stays, the save in it, under a name that no later import
// clears away, and the import says where it is.
TEST_F(ImportTest, AReimportKeepsTheEarlierImportWithASaveItCouldNotPutIn) {
    const std::string parent = root + "/data/Quavix";
    run_without_locks([&]() -> std::string {
        static std::unique_ptr<qxtest::ReadOnlyFolder> s_closed;
        static std::string s_failed;
        g_qx_import_at_swap = [](bool swapped) {
            if (!swapped) {
                if (!save_record("saved just before the swap")) s_failed = "the save before the swap failed";
                return;
            }
            s_closed = std::make_unique<qxtest::ReadOnlyFolder>(g_saved_folder);
            if (!s_closed->refuses_writes()) s_failed = "skip";
        };
        // Earlier imports kept so in the same second (as far as this one
        // may take) keep their names.
        std::vector<std::string> kept_before;
        for (time_t t = time(nullptr), end = t + 3; t <= end; ++t) {
            kept_before.push_back(parent + "/game.earlier." + std::to_string(t));
            fs::create_directories(kept_before.back());
            write_file(kept_before.back() + "/qvx.ref", "kept before");
        }
        const int imported = import(src);
        g_qx_import_at_swap = nullptr;
        s_closed.reset();
        if (!s_failed.empty()) return s_failed;
        if (imported != 0) return std::string("the import failed: ") + status;
        for (const std::string& k : kept_before) {
            if (read_file(k + "/qvx.ref") != "kept before") return k + " was replaced";
        }
        const std::string said = status;
        const std::string head =
            "Game imported - ready for launch; qvx.ref, saved by the game during the import, "
            "could not be kept: it is in " +
            parent + "/game.earlier.";
        if (said.compare(0, head.size(), head) != 0 || said.back() != '.') return "said: " + said;
        const std::string earlier = said.substr(0, said.size() - 1).substr(said.find(parent));
        if (read_file(earlier + "/qvx.ref") != "saved just before the swap") return "the save is not in " + earlier;
        if (read_file(data + "/qvx.ref") != "the record before") return "the new folder's record changed";
        // Later imports leave it.
        if (import(src) != 0) return std::string("the next import failed: ") + status;
        if (read_file(earlier + "/qvx.ref") != "saved just before the swap") return "the earlier import went";
        return "";
    });
}

// Where the exchange that puts back a save landing in the new folder fails
// (the game folder takes no change at that moment), that save is not lost
// without a word: it stays in the game folder under the import's name for
// it, which the import names, beside the record in place.
TEST_F(ImportTest, AReimportWithoutFileLocksNamesASaveItCouldNotPutBack) {
    const std::string parent = root + "/data/Quavix";
    run_without_locks([&]() -> std::string {
        static std::unique_ptr<qxtest::ReadOnlyFolder> s_closed;
        static std::string s_failed;
        static int s_moments = 0;
        g_qx_import_at_swap = [](bool swapped) {
            if (!swapped && !save_record("saved just before the swap")) s_failed = "the save before the swap failed";
        };
        g_qx_carry_at = [](CarryMoment at, const std::string&) {
            if (at != CarryMoment::PutRecord) return;
            if (++s_moments == 1 && !save_record("saved in the new folder")) s_failed = "the save failed";
            if (s_moments == 2) {
                s_closed = std::make_unique<qxtest::ReadOnlyFolder>(g_saved_folder);
                if (!s_closed->refuses_writes()) s_failed = "skip";
            }
        };
        const int imported = import(src);
        g_qx_carry_at = nullptr;
        g_qx_import_at_swap = nullptr;
        s_closed.reset();
        if (!s_failed.empty()) return s_failed;
        if (imported != 0) return std::string("the import failed: ") + status;
        const std::vector<std::string> dotted = dotted_entries(data);
        if (dotted.size() != 1) return "not one other file";
        const std::string said = status, earlier = earlier_named(said, parent);
        if (said !=
            "Game imported - ready for launch; qvx.ref was saved in both game folders during the import: the "
            "earlier one's is in " +
                earlier + "; the new one's last save is " + dotted[0] + ".") {
            return "said: " + said;
        }
        if (read_file(data + "/" + dotted[0]) != "saved in the new folder") return "the save is not in " + dotted[0];
        if (read_file(earlier + "/qvx.ref") != "saved just before the swap") return "the earlier import lacks its save";
        if (read_file(data + "/qvx.ref") != "saved just before the swap")
            return "the record is " + read_file(data + "/qvx.ref");
        return "";
    });
}

// Where the earlier import kept with a save cannot be given a name of its
// own (the folder that holds the game folder takes no new name at that
// moment), it stays where the swap put it, and the import names that; a
// later import (of the same process, whose half-made import that name is),
// after the game has saved over the record, does not remove it as a
// half-made one but gives it its name then.
TEST_F(ImportTest, AnEarlierImportKeptWithASaveIsNeverRemovedAsAHalfMadeOne) {
    const std::string parent = root + "/data/Quavix";
    run_without_locks([&]() -> std::string {
        static std::unique_ptr<qxtest::ReadOnlyFolder> s_closed;
        static std::string s_failed, s_parent;
        s_parent = parent;
        g_qx_import_at_swap = [](bool swapped) {
            if (!swapped) {
                if (!save_record("saved just before the swap")) s_failed = "the save before the swap failed";
                return;
            }
            s_closed = std::make_unique<qxtest::ReadOnlyFolder>(s_parent);
            if (!s_closed->refuses_writes()) s_failed = "skip";
        };
        const int imported = import(src);
        g_qx_import_at_swap = nullptr;
        s_closed.reset();
        if (!s_failed.empty()) return s_failed;
        if (imported != 0) return std::string("the import failed: ") + status;
        const std::string there = parent + "/game." + std::to_string(getpid()) + ".import";
        const std::string said = status;
        if (said !=
            "Game imported - ready for launch; qvx.ref, saved by the game during the import, is in place and "
            "kept in " +
                there + ".") {
            return "said: " + said;
        }
        if (read_file(there + "/qvx.ref") != "saved just before the swap") return "the save is not in " + there;
        // The game saves what it made of the record it read.
        if (!save_record("saved after the import")) return "the save after the import failed";
        if (import(src) != 0) return std::string("the next import failed: ") + status;
        if (file_exists(there)) return there + " is left";
        for (const auto& e : fs::directory_iterator(parent)) {
            if (e.path().filename().string().rfind("game.earlier.", 0) == 0 &&
                read_file(e.path().string() + "/qvx.ref") == "saved just before the swap") {
                return "";
            }
        }
        return "the save is lost";
    });
}

// What another program (a screenshot tool, a file manager, a sync client)
// does in the game folder while it is imported again: new files, a new
// folder, a file put into a folder of the player's, files replaced by a
// rename (of a name of the program's own beside them), a file removed and
// one renamed, a folder removed and one renamed.
std::string g_changed_folder;
void change_game_folder() {
    const std::string& d = g_changed_folder;
    std::ofstream(d + "/late.png") << "put in late";
    fs::create_directories(d + "/late shots");
    std::ofstream(d + "/late shots/a.png") << "a late folder's";
    std::ofstream(d + "/shots/two.png") << "put into a folder late";
    std::ofstream(d + "/shots/.one.png.part") << "one, edited";
    fs::rename(d + "/shots/.one.png.part", d + "/shots/one.png");
    std::ofstream(d + "/.notes.part") << "notes, edited";
    fs::rename(d + "/.notes.part", d + "/notes.txt");
    fs::remove(d + "/shots/removed.png");
    fs::rename(d + "/renamed.png", d + "/renamed again.png");
    fs::remove_all(d + "/removed shots");
    fs::rename(d + "/moved shots", d + "/moved shots again");
}

// What another program puts into the game folder while it is imported
// again goes over, and of a file it replaces the last version: while the
// programs are checked, into the new import, which then holds nothing of
// what it removed or renamed; at the last moment before the swap, where the
// new import has nothing of its name, into the new import, and else it stays
// with the earlier import, kept with nothing else and named in the status,
// the new import holding the file as it was taken.
TEST_F(ImportTest, WhatAnotherProgramPutsIntoTheGameFolderDuringAReimportGoesOver) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const std::string parent = root + "/data/Quavix";
    g_changed_folder = data;
    const std::map<std::string, std::string> put_in = {
        {"late.png", "put in late"},
        {"late shots/a.png", "a late folder's"},
        {"shots/two.png", "put into a folder late"},
        {"renamed again.png", "renamed"},
        {"moved shots again/b.png", "a moved folder's"},
    };
    const std::map<std::string, std::string> replaced = {{"shots/one.png", "one, edited"},
                                                         {"notes.txt", "notes, edited"}};
    for (const bool at_swap : {false, true}) {
        SCOPED_TRACE(at_swap ? "just before the swap" : "while the programs are checked");
        for (const char* name : {"late.png", "late shots", "shots", "notes.txt", "renamed.png", "renamed again.png",
                                 "removed shots", "moved shots", "moved shots again"}) {
            fs::remove_all(data + "/" + name);
        }
        fs::create_directories(data + "/removed shots");
        write_file(data + "/removed shots/c.png", "a removed folder's");
        fs::create_directories(data + "/moved shots");
        write_file(data + "/moved shots/b.png", "a moved folder's");
        fs::create_directories(data + "/shots");
        write_file(data + "/shots/one.png", "one");
        write_file(data + "/shots/removed.png", "removed");
        write_file(data + "/renamed.png", "renamed");
        write_file(data + "/shots/kept.png", "not changed");
        write_file(data + "/notes.txt", "notes");
        if (at_swap) {
            g_qx_import_at_swap = [](bool swapped) {
                if (!swapped) change_game_folder();
            };
        } else {
            g_qx_import_before_swap = change_game_folder;
        }
        const int imported = import(src);
        g_qx_import_at_swap = nullptr;
        g_qx_import_before_swap = nullptr;
        ASSERT_EQ(imported, 0) << status;
        for (const auto& [path, text] : put_in) EXPECT_EQ(read_file(data + "/" + path), text) << path;
        EXPECT_EQ(read_file(data + "/shots/kept.png"), "not changed");
        EXPECT_EQ(dotted_entries(data), std::vector<std::string>{});
        const std::string said = status, earlier = earlier_named(said, parent);
        if (!at_swap) {
            EXPECT_EQ(said, "Game imported - ready for launch.");
            for (const auto& [path, text] : replaced) EXPECT_EQ(read_file(data + "/" + path), text) << path;
            EXPECT_FALSE(file_exists(data + "/shots/removed.png"));
            EXPECT_FALSE(file_exists(data + "/renamed.png"));
            EXPECT_FALSE(file_exists(data + "/removed shots"));
            EXPECT_FALSE(file_exists(data + "/moved shots"));
            EXPECT_EQ(entries_in(parent), 1) << "only the game folder";
            continue;
        }
        EXPECT_EQ(said,
                  "Game imported - ready for launch; what another program changed in the game folder during the "
                  "import is kept in " +
                      earlier + ".");
        EXPECT_EQ(read_file(data + "/shots/one.png"), "one");
        EXPECT_EQ(read_file(data + "/notes.txt"), "notes");
        const std::map<std::string, std::string> kept = {
            {"/notes.txt", "notes, edited"}, {"/shots", "/"}, {"/shots/one.png", "one, edited"}};
        EXPECT_EQ(tree(earlier), kept);
        EXPECT_EQ(entries_in(parent), 2) << "only the game folder and the earlier import";
        fs::remove_all(earlier);
    }
}

// A file that another program replaces by a rename just as the carry-over
// puts it into the new import goes over as it is then: the import goes on,
// and nothing of it is left beside the game folder.
TEST_F(ImportTest, AFileReplacedWhileItIsCarriedGoesOverAsItIsThen) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    write_file(data + "/notes.txt", "notes");
    g_changed_folder = data;
    g_qx_carry_at = [](CarryMoment at, const std::string& path) {
        const std::string notes = g_changed_folder + "/notes.txt";
        if (at != CarryMoment::KeepEntry || path != notes) return;
        std::ofstream(notes + ".part") << "notes, edited";
        fs::rename(notes + ".part", notes);
    };
    const int imported = import(src);
    g_qx_carry_at = nullptr;
    ASSERT_EQ(imported, 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(read_file(data + "/notes.txt"), "notes, edited");
    EXPECT_FALSE(file_exists(data + "/notes.txt.part"));
    EXPECT_EQ(entries_in(root + "/data/Quavix"), 1) << "only the game folder";
}

// Another program writes into the game folder all through a series of
// re-imports, every millisecond: a new file, or a new version of one of a few
// files put in place by a rename. After them the last version of every file
// is in the game folder or in an earlier import that a status named, and
// nothing else is left beside the game folder.
TEST_F(ImportTest, AProgramWritingThroughReimportsLosesNoFile) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const std::string parent = root + "/data/Quavix";
    std::atomic<bool> stop{false};
    std::map<std::string, std::string> last;  // the writer's until it ends
    std::thread writer([&] {
        for (int n = 0; !stop; ++n) {
            const std::string name = n % 3 == 2 ? "replaced" + std::to_string(n % 4) : "new" + std::to_string(n);
            const std::string text = name + " as written " + std::to_string(n);
            const std::string part = data + "/.part" + std::to_string(n);
            std::ofstream(part) << text;
            if (rename(part.c_str(), (data + "/" + name).c_str()) == 0) last[name] = text;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::set<std::string> earlier;
    for (int i = 0; i < 12; ++i) {
        const int imported = import(src);
        EXPECT_EQ(imported, 0) << status;
        if (const std::string named = earlier_named(status, parent); !named.empty()) earlier.insert(named);
    }
    stop = true;
    writer.join();
    ASSERT_GT(last.size(), 12u);
    for (const auto& [name, text] : last) {
        bool found = read_file(data + "/" + name) == text;
        for (const std::string& e : earlier) found = found || read_file(e + "/" + name) == text;
        EXPECT_TRUE(found) << name << ": " << text;
    }
    EXPECT_EQ(entries_in(parent), 1 + static_cast<int>(earlier.size())) << "the game folder and the named imports";
}

// Where an import is killed before it takes the game folder's place (the
// launcher killed, a crash, a power cut), its half-made copy goes at the next
// import whatever record it holds: the chosen folder's, copied into it, or
// the game folder's, which the game has saved over since. One killed just
// after the swap has left there the earlier import, with the save made in it
// at the end: that one is kept under a name of its own, which the next
// import's status gives, also where the game folder held the mark of an
// import killed just as it took the game folder's place.
TEST_F(ImportTest, AKilledImportsHalfCopyGoesAtTheNextImport) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    put("QVX.REF", "the chosen folder's record");
    fs::create_directories(data + "/shots");
    write_file(data + "/shots/shot.png", "picture");
    const std::string parent = root + "/data/Quavix";
    g_saved_folder = data;
    const struct {
        const char* name;
        // killed during the copy of the chosen folder (-1), during the
        // carry-over (0), just before the swap (1), just after it (2)
        int at;
        const char* held;  // the game folder's record at the killed import (null: none)
        bool marked;       // the game folder holds the mark of an import killed just after its swap
        bool kept;         // what the killed import left is an earlier import kept with a save
    } cases[] = {
        {"killed during the copy, half of the chosen folder copied", -1, "the record before", false, false},
        {"killed during the carry-over, the game folder without a record", 0, nullptr, false, false},
        {"killed before the swap, the record saved over since", 1, "the record before", false, false},
        {"killed after the swap, a save landed before it", 2, "the record before", false, true},
        {"killed after the swap, the game folder marked before", 2, "the record before", true, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        fs::remove(data + "/qvx.ref");
        if (t.held) write_file(data + "/qvx.ref", t.held);
        if (t.marked) {
            const int dir = open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dir, 0);
            EXPECT_NE(mark_half_made(dir), "");
            close(dir);
        }
        static int s_at;
        s_at = t.at;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (s_at < 0) _exit(0);  // the copy is made below, as the import makes it, for a run gone since
            g_qx_carry_at = [](CarryMoment at, const std::string&) {
                if (s_at == 0 && at == CarryMoment::OpenFolder) raise(SIGKILL);
            };
            g_qx_import_at_swap = [](bool swapped) {
                if (s_at == 1 && !swapped) raise(SIGKILL);
                if (s_at == 2 && !swapped) land_record("saved at the swap");
                if (s_at == 2 && swapped) raise(SIGKILL);
            };
            import(src);
            _exit(1);
        }
        int child_status = 0;
        ASSERT_EQ(waitpid(child, &child_status, 0), child);
        const std::string left = parent + "/game." + std::to_string(child) + ".import";
        if (t.at < 0) {
            ASSERT_TRUE(WIFEXITED(child_status)) << child_status;
            ASSERT_TRUE(fs::create_directory(left));
            const int dir = open(left.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dir, 0);
            EXPECT_NE(mark_half_made(dir), "");
            close(dir);
            for (const char* name : {"QVX.REF", "QVX.DAT", "QVX.PAL"})
                fs::copy_file(src + "/" + name, left + "/" + name);
        } else {
            ASSERT_TRUE(WIFSIGNALED(child_status) && WTERMSIG(child_status) == SIGKILL) << child_status;
        }
        ASSERT_TRUE(file_exists(left));
        if (t.at <= 0) {
            EXPECT_EQ(read_file(left + "/QVX.REF"), "the chosen folder's record");
        }
        if (t.at == 1) {
            ASSERT_TRUE(land_record("saved after the kill"));
        }
        ASSERT_EQ(import(src), 0) << status;
        EXPECT_FALSE(file_exists(left));
        EXPECT_EQ(read_file(data + "/shots/shot.png"), "picture");
        std::vector<std::string> earlier;
        for (const auto& e : fs::directory_iterator(parent)) {
            if (e.path().filename().string().rfind("game.earlier.", 0) == 0) earlier.push_back(e.path().string());
        }
        if (!t.kept) {
            EXPECT_STREQ(status, "Game imported - ready for launch.");
            EXPECT_EQ(earlier, std::vector<std::string>{});
            EXPECT_EQ(entries_in(parent), 1) << "only the game folder";
            continue;
        }
        ASSERT_EQ(earlier.size(), 1u);
        EXPECT_EQ(status,
                  "Game imported - ready for launch; an import cut off before left the earlier one with a "
                  "save in it: it is kept in " +
                      earlier[0] + ".");
        EXPECT_EQ(read_file(earlier[0] + "/qvx.ref"), "saved at the swap");
        remove_kept(parent);
    }
}

// A file of the player's named as the import once named a carried record
// for a moment (".qx-carry-" and the record's name) is the player's: it goes
// over with the rest and stays, whether it is carried before the record or
// after it, with the folder's lock and without it (where saves made
// meanwhile are taken again, before the swap and after it). The records go
// over as the very files the game saved, and nothing else is left.
TEST_F(ImportTest, AFileOfThePlayersNamedLikeTheImportsTemporaryIsKept) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const std::string mine_ref = data + "/.qx-carry-qvx.Ref", mine_sco = data + "/.qx-carry-Qvx.sco";
    struct Round {
        const char* name;
        bool players_first;  // the player's files made before the records
        bool locks;
    } const rounds[] = {
        {"the player's files made first", true, true},
        {"the records made first", false, true},
        {"without file locks, saves made meanwhile", true, false},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        for (const std::string& name : {std::string("/qvx.Ref"), std::string("/Qvx.sco")}) fs::remove(data + name);
        const auto players = [&] {
            write_file(mine_ref, "the player's own file");
            write_file(mine_sco, "another of the player's");
        };
        if (r.players_first) players();
        write_file(data + "/qvx.Ref", "the player's record");
        write_file(data + "/Qvx.sco", "the player's scores");
        if (!r.players_first) players();
        struct stat ref_before {
        }, sco_before{};
        ASSERT_EQ(stat((data + "/qvx.Ref").c_str(), &ref_before), 0);
        ASSERT_EQ(stat((data + "/Qvx.sco").c_str(), &sco_before), 0);
        static std::string s_data;
        s_data = data;
        // Where a save landed at the swap, the earlier import is kept with it.
        const auto check = [&](const char* record, bool kept = false) -> std::string {
            const std::string said = status, parent = root + "/data/Quavix";
            const std::string earlier = earlier_named(said, parent);
            if (kept && said !=
                            "Game imported - ready for launch; qvx.Ref, saved by the game during the import, is in "
                            "place and kept in " +
                                earlier + ".") {
                return "said: " + said;
            }
            if (kept && read_file(earlier + "/qvx.Ref") != record) return "the earlier import does not hold it";
            if (kept) fs::remove_all(earlier);
            if (!kept && said != "Game imported - ready for launch.") return "said: " + said;
            if (read_file(mine_ref) != "the player's own file") return "the player's file is " + read_file(mine_ref);
            if (read_file(mine_sco) != "another of the player's") return "the other is " + read_file(mine_sco);
            if (read_file(data + "/qvx.Ref") != record) return "the record is " + read_file(data + "/qvx.Ref");
            if (read_file(data + "/Qvx.sco") != "the player's scores") return "the scores are lost";
            std::vector<std::string> dotted = dotted_entries(data);
            std::sort(dotted.begin(), dotted.end());
            if (dotted != std::vector<std::string>{".qx-carry-Qvx.sco", ".qx-carry-qvx.Ref"}) {
                return "other files: " + std::to_string(dotted.size());
            }
            struct stat sco {};
            stat((data + "/Qvx.sco").c_str(), &sco);
            if (sco.st_ino != sco_before.st_ino) return "the scores are not the file the game saved";
            return "";
        };
        if (r.locks) {
            ASSERT_EQ(import(src), 0) << status;
            EXPECT_EQ(check("the player's record"), "");
            struct stat ref {};
            ASSERT_EQ(stat((data + "/qvx.Ref").c_str(), &ref), 0);
            EXPECT_EQ(ref.st_ino, ref_before.st_ino) << "the record is the file the game saved";
            continue;
        }
        const qxtest::WithoutLocks child = qxtest::without_file_locks([&]() -> std::string {
            // A save lands on the record: a new file renamed over it.
            static const auto land = [](const char* text) {
                std::ofstream(s_data + "/.qvx.Ref.qx-save-abc123") << text;
                rename((s_data + "/.qvx.Ref.qx-save-abc123").c_str(), (s_data + "/qvx.Ref").c_str());
            };
            g_qx_import_before_swap = [] { land("saved before the swap"); };
            g_qx_import_at_swap = [](bool swapped) {
                if (!swapped) land("saved at the swap");
            };
            const int imported = import(src);
            g_qx_import_before_swap = nullptr;
            g_qx_import_at_swap = nullptr;
            if (imported != 0) return std::string("the import failed: ") + status;
            return check("saved at the swap", true);
        });
        ASSERT_TRUE(child.ran) << child.err;
        EXPECT_EQ(child.answer, "");
    }
}

TEST_F(ImportTest, ReadErrorFailsTheCopy) {
    make_game(false);
    // Reading the process's own memory at address 0 fails with EIO after a
    // successful open: a read error in the middle of the copy.
    ASSERT_EQ(symlink("/proc/self/mem", (src + "/ZZ.BIN").c_str()), 0);
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "Could not copy ZZ.BIN (Input/output error).");
    EXPECT_STREQ(game_dir, "/old/folder");
}

TEST_F(ImportTest, NoUserDataFolder) {
    make_game(false);
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "No user data folder.");
    EXPECT_FALSE(file_exists(root + "/data"));

    // A data folder whose path could not be kept on one line of the ini file.
    setenv("XDG_DATA_HOME", (root + "/line\nbreak").c_str(), 1);
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "No user data folder.");
}

TEST_F(ImportTest, StatusIsCutToItsBuffer) {
    char small[12];
    EXPECT_EQ(qx_import(src.c_str(), game_dir, small, sizeof small), -1);
    EXPECT_STREQ(small, "No Quavix f");
}

TEST_F(ImportTest, DataFolderLocation) {
    char buf[512];
    ASSERT_EQ(qx_data_dir(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), data);
    EXPECT_FALSE(file_exists(root + "/data")) << "naming it creates nothing";

    setenv("XDG_DATA_HOME", "not/absolute", 1);
    ASSERT_EQ(qx_data_dir(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), home + "/.local/share/Quavix/game");

    char tiny[8] = "keep";
    EXPECT_EQ(qx_data_dir(tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "keep");
}

// A PKLITE file whose landmark gives a data start past the image end: it
// cannot be unpacked.
std::string broken_program() {
    Bytes b = qxpack::pklite_pack(qxpack::sample_program(5, 512));
    b[qxpack::pklite_m_at(b)] = 0xFF;
    return to_string(b);
}
constexpr char kBrokenStatus[] =
    "QVX3.SPR is packed with PKLITE 1.12 but damaged; import a folder with a good copy of it.";

// Programs packed by packers the import does not unpack, laid out as those
// packers write them: PKLITE 1.13 (its version word at 1Ch, its banner at
// 1Eh) and EXEPACK with the 18-byte header of its later versions.
std::string pklite_113() {
    qxpack::PkliteOptions opt;
    opt.version_lo = 0x0D;
    opt.banner = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
    return to_string(qxpack::pklite_pack(qxpack::sample_program(31, 512), opt));
}
std::string exepack_18() {
    qxpack::ExepackOptions opt;
    opt.long_header = true;
    return to_string(qxpack::exepack_pack(qxpack::sample_program(37, 512), opt));
}
// EXEPACK over PKLITE 1.12: EXEPACK's header keeps no PKLITE version word.
std::string exepack_over_pklite() {
    qxpack::DosProgram inner = qxpack::read_mz(qxpack::pklite_pack(qxpack::sample_program(43, 512)));
    inner.image.resize((inner.image.size() + 15) / 16 * 16 + 256, 0);  // room to unpack in place
    return to_string(qxpack::exepack_pack(inner));
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything below the data folder's parent, as path -> content ("/" for a folder).
std::map<std::string, std::string> tree(const std::string& top) {
    std::map<std::string, std::string> out;
    if (!fs::exists(top)) return out;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string rel = e.path().string().substr(top.size());
        out[rel] = e.is_directory() ? "/" : read_all(e.path().string());
    }
    return out;
}

// A re-import that fails in any way leaves the earlier import whole, with
// the files the game wrote there, and no half-made folder beside it.
TEST_F(ImportTest, FailedReimportKeepsTheOldImport) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    write_file(data + "/QVX.REF", "the player's record");
    const auto before = tree(root + "/data/Quavix");

    const std::string other = root + "/other";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<int()> run;
        const char* status;
    } cases[] = {
        {"a program that cannot be unpacked", [&] { write_file(other + "/QVX3.SPR", broken_program()); },
         [&] { return import(other); }, kBrokenStatus},
        {"a program packed with PKLITE 1.13", [&] { write_file(other + "/QVX3.SPR", pklite_113()); },
         [&] { return import(other); },
         "QVX3.SPR is packed with PKLITE 1.13, which the import cannot unpack; import a folder with an unpacked copy "
         "of it."},
        {"a program packed with EXEPACK's 18-byte header", [&] { write_file(other + "/QVX3.SPR", exepack_18()); },
         [&] { return import(other); },
         "QVX3.SPR is packed with EXEPACK (18-byte header), which the import cannot unpack; import a folder with an "
         "unpacked copy of it."},
        {"a program packed with EXEPACK over PKLITE", [&] { write_file(other + "/QVX3.SPR", exepack_over_pklite()); },
         [&] { return import(other); },
         "QVX3.SPR is packed with PKLITE 1.12 or 1.13 under EXEPACK (16-byte header), which the import cannot unpack; "
         "import a "
         "folder with an unpacked copy of it."},
        {"a plain program cut to 1000 bytes",
         [&] {
             write_file(other + "/QVX1.SPR",
                        to_string(qxpack::write_mz(qxpack::sample_program(41, 4096))).substr(0, 1000));
         },
         [&] { return import(other); },
         "QVX1.SPR is no DOS program the game can load (bad header); import a folder with a good copy of it."},
        {"a program of 2 bytes", [&] { write_file(other + "/QVX1.SPR", "XX"); }, [&] { return import(other); },
         "QVX1.SPR is no DOS program the game can load (not an MZ file); import a folder with a good copy of it."},
        {"a file that cannot be read", [&] { ASSERT_EQ(symlink("/proc/self/mem", (other + "/ZZ.BIN").c_str()), 0); },
         [&] { return import(other); }, "Could not copy ZZ.BIN (Input/output error)."},
        {"a full disk while copying", [&] { write_file(other + "/BIG.BIN", std::string(200000, 'b')); },
         [&] {
             qxtest::FileSizeLimit limit(100000);
             return import(other);
         },
         "Could not copy BIG.BIN (File too large)."},
        {"a file too big for the game", [&] { fs::resize_file(other + "/QVX.DAT", (16 << 20) + 1); },
         [&] { return import(other); }, "QVX.DAT is too big for a game file (16777217 bytes)."},
    };
    for (const Case& t : cases) {
        fs::remove_all(other);
        fs::copy(src, other);
        t.spoil();
        std::strcpy(game_dir, "/old/folder");
        EXPECT_EQ(t.run(), -1) << t.name;
        EXPECT_STREQ(status, t.status) << t.name;
        EXPECT_STREQ(game_dir, "/old/folder") << t.name;
        EXPECT_TRUE(tree(root + "/data/Quavix") == before) << t.name << ": the old import changed";
    }
    // A good re-import keeps the game's record too.
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(read_file(data + "/QVX.REF"), "the player's record");
    EXPECT_EQ(read_file(data + "/unpacked/MENU.EXE"), expected["menu"]);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(root + "/data/Quavix")) (void)e, ++entries;
    EXPECT_EQ(entries, 1) << "only the game folder";
}

// The state record and the score table that the game wrote into the data
// folder stay over the source folder's copies, whatever the case of either
// name, and each is there once.
TEST_F(ImportTest, ReimportKeepsTheGamesRecords) {
    make_game(false);
    put("QVX.REF", "the DOS folder's record");
    put("QVX.SCO", "the DOS folder's scores");
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(read_file(data + "/QVX.REF"), "the DOS folder's record") << "a first import takes the source's";

    write_file(data + "/QVX.SCO", "the player's scores");
    fs::remove(data + "/QVX.REF");
    write_file(data + "/qvx.ref", "the player's record");  // the game creates it in lower case
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(read_file(data + "/QVX.SCO"), "the player's scores");
    EXPECT_EQ(read_file(data + "/qvx.ref"), "the player's record");
    EXPECT_FALSE(file_exists(data + "/QVX.REF")) << "one file per name";

    // An earlier import left both spellings: the one written last stays, alone.
    write_file(data + "/QVX.REF", "an older copy");
    fs::last_write_time(data + "/QVX.REF", fs::last_write_time(data + "/qvx.ref") - std::chrono::hours(1));
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(read_file(data + "/qvx.ref"), "the player's record");
    EXPECT_FALSE(file_exists(data + "/QVX.REF"));
    EXPECT_EQ(read_file(data + "/QVX.SCO"), "the player's scores");
}

// The player's own folders in the game folder (screenshots, say) go over to
// a re-import whole, as its files do: the files and folders in them, links
// kept as the same links (never followed, out of the folder or in it), a
// folder made read-only as it was, and what the player put among the
// import's unpacked programs; the old import leaves nothing behind.
TEST_F(ImportTest, AReimportKeepsThePlayersFolders) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const std::string outside = root + "/outside", shots = data + "/shots";
    fs::create_directories(outside);
    write_file(outside + "/theirs.txt", "not the game's");
    fs::create_directories(shots + "/stage 1/boss");
    fs::create_directories(shots + "/best");
    write_file(shots + "/shot1.png", "picture 1");
    write_file(shots + "/stage 1/shot2.png", "picture 2");
    write_file(shots + "/stage 1/boss/shot3.png", "picture 3");
    write_file(shots + "/best/shot4.png", "picture 4");
    ASSERT_EQ(symlink("stage 1/shot2.png", (shots + "/latest.png").c_str()), 0);
    ASSERT_EQ(symlink("stage 1", (shots + "/stage one").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (shots + "/elsewhere").c_str()), 0);
    write_file(data + "/unpacked/notes.txt", "the player's notes");
    ASSERT_EQ(chmod((shots + "/best").c_str(), 0555), 0);
    struct Writable {
        std::string path;
        ~Writable() { chmod(path.c_str(), 0755); }
    } const writable{shots + "/best"};

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("re-import " + std::to_string(round));
        ASSERT_EQ(import(src), 0) << status;
        EXPECT_EQ(read_file(shots + "/shot1.png"), "picture 1");
        EXPECT_EQ(read_file(shots + "/stage 1/shot2.png"), "picture 2");
        EXPECT_EQ(read_file(shots + "/stage 1/boss/shot3.png"), "picture 3");
        EXPECT_EQ(read_file(shots + "/best/shot4.png"), "picture 4");
        EXPECT_EQ(fs::status(shots + "/best").permissions() & fs::perms::all, fs::perms(0555));
        ASSERT_TRUE(fs::is_symlink(shots + "/latest.png"));
        EXPECT_EQ(fs::read_symlink(shots + "/latest.png"), "stage 1/shot2.png");
        ASSERT_TRUE(fs::is_symlink(shots + "/stage one"));
        EXPECT_EQ(fs::read_symlink(shots + "/stage one"), "stage 1");
        ASSERT_TRUE(fs::is_symlink(shots + "/elsewhere"));
        EXPECT_EQ(fs::read_symlink(shots + "/elsewhere"), outside);
        EXPECT_EQ(read_file(data + "/unpacked/notes.txt"), "the player's notes");
        EXPECT_EQ(read_file(data + "/unpacked/MENU.EXE"), expected["menu"]);
        int entries = 0;
        for (const auto& e : fs::recursive_directory_iterator(shots)) (void)e, ++entries;
        EXPECT_EQ(entries, 10) << "nothing more in the folder";
        entries = 0;
        for (const auto& e : fs::directory_iterator(root + "/data/Quavix")) (void)e, ++entries;
        EXPECT_EQ(entries, 1) << "only the game folder";
        entries = 0;
        for (const auto& e : fs::directory_iterator(outside)) (void)e, ++entries;
        EXPECT_EQ(entries, 1) << "nothing put where a link leads";
        EXPECT_EQ(read_file(outside + "/theirs.txt"), "not the game's");
    }
}

// What else the player keeps there goes over too: a FIFO (at the top and
// in a folder of theirs), a folder named like one of the game's records,
// whose files are no record. A folder whose entries can be listed but not
// reached is never removed unseen: the import stops, naming what it could
// not keep, and the earlier import stays whole.
TEST_F(ImportTest, AReimportKeepsTheOddEntriesOfThePlayerOrStops) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    fs::create_directories(data + "/shots");
    ASSERT_EQ(mkfifo((data + "/talk").c_str(), 0640), 0);
    ASSERT_EQ(mkfifo((data + "/shots/pipe").c_str(), 0600), 0);
    fs::create_directories(data + "/qvx.sco");
    write_file(data + "/qvx.sco/mine.txt", "the player's, not the score table");
    const std::string table = read_file(src + "/QVX.SCO");
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_TRUE(fs::is_fifo(data + "/talk"));
    EXPECT_EQ(fs::status(data + "/talk").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_TRUE(fs::is_fifo(data + "/shots/pipe"));
    EXPECT_EQ(read_file(data + "/qvx.sco/mine.txt"), "the player's, not the score table");
    EXPECT_EQ(read_file(data + "/QVX.SCO"), table) << "the score table is the chosen folder's";

    fs::create_directories(data + "/locked");
    write_file(data + "/locked/secret.txt", "kept");
    {
        qxtest::Unreadable closed(data + "/locked");            // the capabilities that pass over modes given up
        ASSERT_EQ(chmod((data + "/locked").c_str(), 0600), 0);  // listed, not searched
        if (!closed.refuses_reads() && geteuid() == 0) GTEST_SKIP() << "modes are not kept to here";
        std::strcpy(game_dir, "/old/folder");
        EXPECT_EQ(import(src), -1);
        EXPECT_STREQ(status, "Could not keep locked/secret.txt of the earlier import (Permission denied).");
        EXPECT_STREQ(game_dir, "/old/folder");
    }
    EXPECT_EQ(read_file(data + "/locked/secret.txt"), "kept");
    EXPECT_TRUE(fs::is_fifo(data + "/talk"));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(root + "/data/Quavix")) (void)e, ++entries;
    EXPECT_EQ(entries, 1) << "only the game folder";
}

// A file of the chosen folder that would take the name of a folder the
// player made in the game folder would put the folder out: the import is
// refused, naming it, and the earlier import stays as it was.
TEST_F(ImportTest, AReimportThatWouldReplaceAPlayersFolderIsRefused) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    fs::create_directories(data + "/SHOTS");
    write_file(data + "/SHOTS/shot1.png", "picture 1");
    put("shots", "a file of the DOS folder");
    const auto before = tree(root + "/data/Quavix");
    std::strcpy(game_dir, "/old/folder");
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status,
                 "The game folder holds a folder SHOTS where the chosen folder has a file of that name; move or "
                 "rename one of them and import again.");
    EXPECT_STREQ(game_dir, "/old/folder");
    EXPECT_TRUE(tree(root + "/data/Quavix") == before) << "the old import changed";
}

// A folder outside the game folder, for the tests of a folder of the
// player's swapped for a link to it: a file and a read-only folder in it,
// with modes and times of its own.
struct Outside {
    std::string path;
    timespec mtime{};
    explicit Outside(std::string at) : path(std::move(at)) {
        fs::create_directories(path + "/sub");
        std::ofstream(path + "/theirs.txt") << "not the game's";
        chmod((path + "/sub").c_str(), 0555);
        chmod(path.c_str(), 0755);
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        mtime = times[1];
    }
    ~Outside() { chmod((path + "/sub").c_str(), 0755); }
    // What the import must have left as it was.
    void check() const {
        struct stat st {
        }, sub{}, theirs{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << "the outside folder's mode";
        EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec) << "the outside folder's time";
        ASSERT_EQ(stat((path + "/sub").c_str(), &sub), 0);
        EXPECT_EQ(sub.st_mode & 07777, 0555u) << "the mode of the folder in it";
        ASSERT_EQ(stat((path + "/theirs.txt").c_str(), &theirs), 0);
        EXPECT_EQ(theirs.st_nlink, 1u) << "no link to the outside file is made anywhere";
        EXPECT_EQ(entries_in(path), 2) << "nothing put in the outside folder, nothing taken out";
    }
};

// Where a test puts a link in place of a folder at a moment of the carry-over.
struct LinkSwap {
    CarryMoment at;
    std::string outside, moved;  // where the link leads; where the folder goes
    bool done = false;
};
LinkSwap* g_link_swap = nullptr;
void swap_for_link(CarryMoment at, const std::string& path) {
    LinkSwap& s = *g_link_swap;
    if (at != s.at || s.done || path.size() < 6 || path.compare(path.size() - 6, 6, "/shots") != 0) return;
    // The folder, read-only, is made writable first: it is moved to another folder.
    s.done = chmod(path.c_str(), 0700) == 0 && rename(path.c_str(), s.moved.c_str()) == 0 &&
             symlink(s.outside.c_str(), path.c_str()) == 0;
}

// A folder of the player's that another program puts a link in place of
// while the import carries it over, just before it is opened or just before
// the import's copy of it (in the new import) gets the player's mode and
// times, is never followed: nothing of the folder the link leads to goes
// into the import, its mode and times stay, and the import stops, naming the
// folder, with the earlier import as it was.
TEST_F(ImportTest, AFolderSwappedForALinkWhileCarriedIsNotFollowed) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const Outside outside(root + "/outside");
    const struct {
        const char* name;
        CarryMoment at;
    } cases[] = {
        {"the player's folder, as it is opened", CarryMoment::OpenFolder},
        {"the import's copy, as it gets the player's mode", CarryMoment::SetFolderMode},
    };
    int round = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        fs::remove_all(data + "/shots");
        fs::create_directories(data + "/shots");
        write_file(data + "/shots/shot1.png", "picture 1");
        ASSERT_EQ(chmod((data + "/shots").c_str(), 0500), 0);
        LinkSwap swap{t.at, outside.path, root + "/moved" + std::to_string(++round)};
        g_link_swap = &swap;
        g_qx_carry_at = swap_for_link;
        std::strcpy(game_dir, "/old/folder");
        const int imported = import(src);
        g_qx_carry_at = nullptr;
        ASSERT_TRUE(swap.done);
        EXPECT_EQ(imported, -1);
        EXPECT_STREQ(status, "Could not keep shots of the earlier import (it changed during the import).");
        EXPECT_STREQ(game_dir, "/old/folder");
        outside.check();
        EXPECT_EQ(entries_in(root + "/data/Quavix"), 1) << "only the game folder";
        if (t.at == CarryMoment::OpenFolder) {
            EXPECT_TRUE(fs::is_symlink(data + "/shots")) << "the earlier import as the other program left it";
        } else {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(data + "/shots")));
            EXPECT_EQ(read_file(data + "/shots/shot1.png"), "picture 1");
        }
        chmod(swap.moved.c_str(), 0755);
    }
}

// A folder of the player's that another program puts a link in place of in
// the old import, as it is removed after the swap and just before the
// folder, which its owner may not empty, is given the right to be (the first
// try leaves it: modes hold, as for any user), is never followed: the folder
// the link leads to, and the folder in it, keep their modes. The link, which
// the import never looked at, stays with the earlier import, alone, which
// the status names.
TEST_F(ImportTest, AFolderSwappedForALinkWhileTheOldImportIsRemovedIsNotFollowed) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const Outside outside(root + "/outside");
    fs::create_directories(data + "/shots");
    write_file(data + "/shots/shot1.png", "picture 1");
    ASSERT_EQ(chmod((data + "/shots").c_str(), 0500), 0);
    LinkSwap swap{CarryMoment::OpenUp, outside.path, root + "/moved"};
    g_link_swap = &swap;
    g_qx_carry_at = swap_for_link;
    int imported;
    {
        const qxtest::ModesHold modes;
        if (!modes.holds()) GTEST_SKIP() << "this process passes over modes";
        imported = import(src);
    }
    g_qx_carry_at = nullptr;
    chmod(swap.moved.c_str(), 0755);
    ASSERT_TRUE(swap.done);
    EXPECT_EQ(imported, 0);
    const std::string said = status, earlier = earlier_named(said, root + "/data/Quavix");
    EXPECT_EQ(said,
              "Game imported - ready for launch; what another program changed in the game folder during the import "
              "is kept in " +
                  earlier + ".");
    outside.check();
    EXPECT_TRUE(fs::is_symlink(earlier + "/shots"));
    EXPECT_EQ(entries_in(earlier), 1) << "only the link";
    EXPECT_EQ(entries_in(root + "/data/Quavix"), 2) << "only the game folder and the earlier import";
    EXPECT_EQ(read_file(data + "/shots/shot1.png"), "picture 1");
    EXPECT_EQ(fs::status(data + "/shots").permissions() & fs::perms::all, fs::perms(0500));
    chmod((data + "/shots").c_str(), 0755);
}

// A folder the player made read-only goes with the old import also where
// modes hold (root gives up passing over them): after the swap the old
// import is removed whole, the folder's copy in the new one as the player
// made it.
TEST_F(ImportTest, AReadOnlyFolderOfThePlayersGoesWithTheOldImportWhereModesHold) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    fs::create_directories(data + "/shots/stage 1");
    write_file(data + "/shots/shot1.png", "picture 1");
    write_file(data + "/shots/stage 1/shot2.png", "picture 2");
    ASSERT_EQ(chmod((data + "/shots/stage 1").c_str(), 0500), 0);
    ASSERT_EQ(chmod((data + "/shots").c_str(), 0555), 0);
    {
        const qxtest::ModesHold modes;
        if (!modes.holds()) GTEST_SKIP() << "this process passes over modes";
        ASSERT_EQ(import(src), 0) << status;
    }
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(entries_in(root + "/data/Quavix"), 1) << "only the game folder";
    EXPECT_EQ(read_file(data + "/shots/shot1.png"), "picture 1");
    EXPECT_EQ(read_file(data + "/shots/stage 1/shot2.png"), "picture 2");
    EXPECT_EQ(fs::status(data + "/shots").permissions() & fs::perms::all, fs::perms(0555));
    EXPECT_EQ(fs::status(data + "/shots/stage 1").permissions() & fs::perms::all, fs::perms(0500));
    chmod((data + "/shots/stage 1").c_str(), 0755);
    chmod((data + "/shots").c_str(), 0755);
}

// What body answers ("" for all well) in a child process whose descriptors
// are limited to fds (the soft and the hard limit).
std::string with_descriptors(rlim_t fds, const std::function<std::string()>& body) {
    int answer[2];
    if (pipe(answer) != 0) return "no pipe";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        const rlimit limit{fds, fds};
        const std::string said = setrlimit(RLIMIT_NOFILE, &limit) == 0 ? body() : "the limit could not be set";
        const bool written = write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 1);
    }
    close(answer[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(answer[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buf, static_cast<size_t>(n));
    }
    close(answer[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child did not answer";
    }
    return said;
}

// Makes levels folders named name one in the other below top (through
// descriptors: the path may be longer than a path can be) and a file at the
// bottom.
void make_deep(const std::string& top, int levels, const std::string& name = "d") {
    int dir = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0) << i;
        const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        ASSERT_GE(next, 0) << i;
        dir = next;
    }
    const int fd = openat(dir, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "deep", 4), 4);
    close(fd);
    close(dir);
}

// What the file at the bottom of make_deep's levels holds ("" for none).
std::string read_deep(const std::string& top, int levels, const std::string& name = "d") {
    int dir = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && dir >= 0; ++i) {
        const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        dir = next;
    }
    if (dir < 0) return "";
    const int fd = openat(dir, "bottom.txt", O_RDONLY | O_CLOEXEC);
    close(dir);
    if (fd < 0) return "";
    char buf[16];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// A folder of the player's many levels deep goes over whole however few
// descriptors the process may hold (the walk holds a few at any depth), and
// the earlier import goes with all its levels: 40 levels under 64
// descriptors, 1,800 under the common limit of 1,024.
TEST_F(ImportTest, AReimportCarriesADeepFolderOfThePlayersUnderFewDescriptors) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const struct {
        rlim_t fds;
        int levels;
    } cases[] = {{64, 40}, {1024, 1800}};
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.levels) + " levels under " + std::to_string(t.fds) + " descriptors");
        fs::remove_all(data + "/deep");
        fs::create_directories(data + "/deep");
        ASSERT_NO_FATAL_FAILURE(make_deep(data + "/deep", t.levels));
        const std::string said = with_descriptors(t.fds, [&]() -> std::string {
            for (int round = 1; round <= 2; ++round) {  // and again from the new import
                if (import(src) != 0) return std::string("the import failed: ") + status;
                if (read_deep(data + "/deep", t.levels) != "deep") return "the bottom file is not there";
                if (entries_in(root + "/data/Quavix") != 1) return "the earlier import is left";
            }
            return "";
        });
        EXPECT_EQ(said, "");
    }
    // Deeper than a path can name (as before, when the walk went by paths):
    // refused, naming the folder by its end, and why.
    const std::string name(200, 'n');  // 21 levels make a path of 4,221 characters
    fs::remove_all(data + "/deep");
    fs::create_directories(data + "/deep");
    ASSERT_NO_FATAL_FAILURE(make_deep(data + "/deep", 21, name));
    EXPECT_EQ(import(src), -1);
    EXPECT_EQ(std::string(status),
              "Could not keep ..." + name.substr(name.size() - 69) + " of the earlier import (File name too long).");
    EXPECT_EQ(read_deep(data + "/deep", 21, name), "deep") << "the earlier import stays";
}

// A folder of the player's that its owner may not read cannot be carried:
// the import stops, naming it and why, and the earlier import stays whole.
TEST_F(ImportTest, AReimportNamesWhyAFolderOfThePlayersCannotBeKept) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    fs::create_directories(data + "/locked");
    write_file(data + "/locked/secret.txt", "kept");
    const auto before = tree(root + "/data/Quavix");
    {
        const qxtest::Unreadable closed(data + "/locked");
        if (!closed.refuses_reads()) GTEST_SKIP() << "modes are not kept to here";
        std::strcpy(game_dir, "/old/folder");
        EXPECT_EQ(import(src), -1);
        EXPECT_STREQ(status, "Could not keep locked of the earlier import (Permission denied).");
        EXPECT_STREQ(game_dir, "/old/folder");
    }
    EXPECT_TRUE(tree(root + "/data/Quavix") == before) << "the old import changed";
}

// A listing that fails part way (an I/O error of the disk) is never taken
// for the whole folder: the import stops, naming the folder and why, and
// the earlier import keeps every file of it.
ino_t g_failing_folder = 0;
int g_listed = 0;
dirent* failing_readdir(DIR* d) {
    struct stat st {};
    if (fstat(dirfd(d), &st) == 0 && st.st_ino == g_failing_folder && ++g_listed > 1) {
        errno = EIO;
        return nullptr;
    }
    return readdir(d);
}
TEST_F(ImportTest, AReimportStopsWhereAFolderCannotBeListed) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    fs::create_directories(data + "/shots");
    for (int i = 1; i <= 4; ++i) write_file(data + "/shots/shot" + std::to_string(i) + ".png", "picture");
    struct stat shots {};
    ASSERT_EQ(stat((data + "/shots").c_str(), &shots), 0);
    const auto before = tree(root + "/data/Quavix");
    g_failing_folder = shots.st_ino;
    g_listed = 0;
    g_qx_carry_readdir = failing_readdir;
    std::strcpy(game_dir, "/old/folder");
    const int imported = import(src);
    g_qx_carry_readdir = readdir;
    EXPECT_EQ(imported, -1);
    EXPECT_STREQ(status, "Could not keep shots of the earlier import (Input/output error).");
    EXPECT_STREQ(game_dir, "/old/folder");
    EXPECT_TRUE(tree(root + "/data/Quavix") == before) << "the old import changed";
}

// A folder of the player's that another program changes while the
// carry-over walks it is not taken for what it was: another folder put in
// its place just before it is opened (no link: a folder moved there), or a
// folder moved out of the game folder while the walk is in a folder in it
// (the walk comes back only into the very folder it left). The import
// stops, naming the folder, and nothing of the other folder is taken.
struct FolderChange {
    const char* name;
    const char* made;     // the player's folder made, below the game folder, with shot1.png in it
    const char* opened;   // the folder at whose opening the other program acts
    const char* moved;    // the folder it moves out, to "outside" below the test's folder
    bool other_in;        // it puts "outside" in that folder's place
    const char* entry;    // what the import names
    const char* shot_at;  // where shot1.png is then, below the test's folder
    const char* theirs;   // where the other program's file is then
};
const FolderChange* g_folder_change = nullptr;
TEST_F(ImportTest, AFolderChangedWhileCarriedIsNotTaken) {
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    const FolderChange cases[] = {
        {"another folder put in its place", "shots", "shots", "shots", true, "shots", "moved/shot1.png",
         "data/Quavix/game/shots/theirs.txt"},
        {"moved out while the walk is in it", "shots/stage 1/boss", "shots/stage 1/boss", "shots/stage 1", false,
         "shots/stage 1", "outside/stage 1/boss/shot1.png", "outside/theirs.txt"},
    };
    for (const FolderChange& t : cases) {
        SCOPED_TRACE(t.name);
        fs::remove_all(data + "/shots");
        fs::remove_all(root + "/moved");
        fs::remove_all(root + "/outside");
        fs::create_directories(data + "/" + t.made);
        write_file(data + "/" + t.made + "/shot1.png", "picture 1");
        fs::create_directories(root + "/outside");
        write_file(root + "/outside/theirs.txt", "not the player's shots");
        g_folder_change = &t;
        g_qx_carry_at = [](CarryMoment at, const std::string& path) {
            const FolderChange& c = *g_folder_change;
            const std::string opened = std::string("/data/Quavix/game/") + c.opened;
            if (at != CarryMoment::OpenFolder || path.size() < opened.size() ||
                path.compare(path.size() - opened.size(), opened.size(), opened) != 0) {
                return;
            }
            const std::string top = path.substr(0, path.size() - opened.size());
            const std::string moved = top + "/data/Quavix/game/" + c.moved;
            if (c.other_in) {
                rename(moved.c_str(), (top + "/moved").c_str());
                rename((top + "/outside").c_str(), moved.c_str());
            } else {
                rename(moved.c_str(), (top + "/outside/" + moved.substr(moved.rfind('/') + 1)).c_str());
            }
        };
        std::strcpy(game_dir, "/old/folder");
        const int imported = import(src);
        g_qx_carry_at = nullptr;
        EXPECT_EQ(imported, -1);
        EXPECT_EQ(std::string(status),
                  std::string("Could not keep ") + t.entry + " of the earlier import (it changed during the import).");
        EXPECT_STREQ(game_dir, "/old/folder");
        EXPECT_EQ(read_file(root + "/" + t.shot_at), "picture 1");
        EXPECT_EQ(read_file(root + "/" + t.theirs), "not the player's shots") << "as the other program left it";
        EXPECT_EQ(entries_in(root + "/data/Quavix"), 1) << "only the game folder";
    }
}

// A half-made import that a killed run left holds a folder that its owner
// may neither read nor search (where modes hold, as for any user): the
// next import gives it the right and removes it whole.
TEST_F(ImportTest, AStaleHalfImportWithAFolderItsOwnerMayNotReadIsRemoved) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string stale = root + "/data/Quavix/game." + std::to_string(dead) + ".import";
    fs::create_directories(stale + "/shots/inner");
    write_file(stale + "/shots/inner/shot.png", "picture");
    ASSERT_EQ(chmod((stale + "/shots").c_str(), 0), 0);
    make_game(false);
    {
        const qxtest::ModesHold modes;
        if (!modes.holds()) GTEST_SKIP() << "this process passes over modes";
        ASSERT_EQ(import(src), 0) << status;
    }
    chmod((stale + "/shots").c_str(), 0755);
    EXPECT_FALSE(file_exists(stale));
    EXPECT_EQ(entries_in(root + "/data/Quavix"), 1) << "only the game folder";
}

TEST_F(ImportTest, FirstFailedImportLeavesNothing) {
    make_game(false);
    write_file(src + "/QVX3.SPR", broken_program());
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, kBrokenStatus);
    EXPECT_FALSE(file_exists(root + "/data")) << "no empty data folder, nor its parents";

    // A data folder whose parent was there before keeps the parent.
    fs::create_directories(root + "/data/Quavix");
    EXPECT_EQ(import(src), -1);
    EXPECT_TRUE(fs::is_directory(root + "/data/Quavix"));
    EXPECT_TRUE(fs::is_empty(root + "/data/Quavix"));
}

TEST_F(ImportTest, SizeLimitAndSpecialFiles) {
    make_game(false);
    // 16 MiB exactly is taken; one byte more is refused with the file's size.
    fs::resize_file(src + "/QVX.DAT", 16 << 20);
    ASSERT_EQ(mkfifo((src + "/PIPE.DAT").c_str(), 0644), 0);  // skipped without blocking
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_EQ(fs::file_size(data + "/QVX.DAT"), 16u << 20);
    EXPECT_FALSE(file_exists(data + "/PIPE.DAT"));

    // A sparse 8 GB program file: refused before anything is read.
    fs::resize_file(src + "/QVX.DAT", 100);
    fs::resize_file(src + "/QVX1.SPR", 8LL << 30);
    EXPECT_EQ(import(src), -1);
    EXPECT_STREQ(status, "QVX1.SPR is too big for a game file (8589934592 bytes).");
    EXPECT_EQ(fs::file_size(data + "/QVX.DAT"), 16u << 20) << "the earlier import stays";
}

TEST_F(ImportTest, StaleHalfImportsAreRemoved) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string parent = root + "/data/Quavix";
    for (const std::string& n : {"game." + std::to_string(dead) + ".import", "game." + std::to_string(dead) + ".old",
                                 "game." + std::to_string(getppid()) + ".import", std::string("keep.me")}) {
        fs::create_directories(parent + "/" + n + "/inner");
    }
    make_game(false);
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_FALSE(file_exists(parent + "/game." + std::to_string(dead) + ".import"));
    EXPECT_FALSE(file_exists(parent + "/game." + std::to_string(dead) + ".old"));
    EXPECT_TRUE(file_exists(parent + "/game." + std::to_string(getppid()) + ".import")) << "a running import's";
    EXPECT_TRUE(file_exists(parent + "/keep.me"));
}

// A file the game needs counts only as a regular file that is not empty and
// holds what the program that opens it reads first at a fixed place, found
// by its name in any case as the game's runtime finds it, and is copied
// under the name the game opens. Each odd form of a few files of each kind,
// first in the chosen folder (refused by name, the earlier import kept
// whole), then in the imported game folder (the ready test agrees, and says
// the same of it); the files the game goes on without may all be empty.
TEST_F(ImportTest, ANeededFileCountsOnlyAsAFileTheGameCanRead) {
    ASSERT_EQ(synth::make_game(src), "");
    fs::remove_all(src + "/unpacked");
    ASSERT_EQ(import(src), 0) << status;
    ASSERT_EQ(std::string(game_dir), data);

    enum Form { kEmpty, kFolder, kFifo, kShort, kOtherCase };
    const struct Case {
        const char* file;
        Form form;
        size_t kept;       // kShort: the bytes left; kOtherCase: -
        const char* odd;   // kOtherCase: the name it has
        std::string what;  // what is wrong, in the words of the refusal; empty: it imports
    } kCases[] = {
        {"QVX3.SPR", kEmpty, 0, "", "QVX3.SPR is empty"},
        {"QVX3.SPR", kFolder, 0, "", "QVX3.SPR is a folder, not a file"},
        {"QVX3.SPR", kFifo, 0, "", "QVX3.SPR is a FIFO, not a file"},
        {"QVX.EXE", kEmpty, 0, "", "QVX.EXE is empty"},
        {"QVX.EXE", kFolder, 0, "", "QVX.EXE is a folder, not a file"},
        {"QVX.EXE", kOtherCase, 0, "Qvx.exe", ""},
        {"QVX.DAT", kEmpty, 0, "", "QVX.DAT is empty"},
        {"QVX.DAT", kFifo, 0, "", "QVX.DAT is a FIFO, not a file"},
        {"QVX.DAT", kShort, 11079, "", "QVX.DAT holds 11079 bytes, fewer than the 11080 that the game reads first"},
        {"QVX.PAL", kFolder, 0, "", "QVX.PAL is a folder, not a file"},
        {"QVX.PAL", kShort, 767, "", "QVX.PAL holds 767 bytes, fewer than the 768 that the game reads first"},
        {"QVX.PAL", kOtherCase, 0, "qvx.pal", ""},
        {"EPILOG.PIC", kEmpty, 0, "", "EPILOG.PIC is empty"},
        {"EPILOG.PIC", kFolder, 0, "", "EPILOG.PIC is a folder, not a file"},
        {"EPILOG.PIC", kFifo, 0, "", "EPILOG.PIC is a FIFO, not a file"},
        {"EPILOG.PIC", kShort, 125, "", "EPILOG.PIC holds 125 bytes, fewer than the 126 that the game reads first"},
        {"ST2.PAT", kEmpty, 0, "", "ST2.PAT is empty"},
        {"ST2.PAT", kShort, 1, "", "ST2.PAT holds 1 byte, fewer than the 450 that the game reads first"},
        {"ST3.GFX", kFifo, 0, "", "ST3.GFX is a FIFO, not a file"},
        {"ST3.GFX", kShort, 239, "", "ST3.GFX holds 239 bytes, fewer than the 240 that the game reads first"},
        {"ST3.GFX", kOtherCase, 0, "ST3.gfx", ""},
        {"STAGE2.DAT", kFolder, 0, "", "STAGE2.DAT is a folder, not a file"},
        {"STAGE2.DAT", kShort, 4095, "", "STAGE2.DAT holds 4095 bytes, fewer than the 4096 that the game reads first"},
        {"STAGE2.DAT", kOtherCase, 0, "Stage2.Dat", ""},
    };
    // Puts the odd form of c's file into dir; takes it back.
    const auto plant = [](const std::string& dir, const Case& c, const std::string& good) {
        const std::string path = dir + "/" + c.file;
        fs::remove(path);
        switch (c.form) {
            case kEmpty:
                write_file(path, "");
                break;
            case kFolder:
                fs::create_directory(path);
                break;
            case kFifo:
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
                break;
            case kShort:
                write_file(path, good.substr(0, c.kept));
                break;
            case kOtherCase:
                write_file(dir + "/" + c.odd, good);
                break;
        }
    };
    const auto take_back = [](const std::string& dir, const Case& c, const std::string& good) {
        fs::remove(dir + "/" + c.file);
        if (c.form == kOtherCase) fs::remove(dir + "/" + c.odd);
        write_file(dir + "/" + c.file, good);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.form));
        const std::string good = read_file(src + "/" + c.file);
        ASSERT_GT(good.size(), c.kept);
        plant(src, c, good);
        if (c.what.empty()) {
            EXPECT_EQ(import(src), 0) << status;
            EXPECT_STREQ(status, "Game imported - ready for launch.");
            EXPECT_EQ(read_file(data + "/" + c.file), good) << "under the name the game opens";
            EXPECT_FALSE(file_exists(data + "/" + c.odd));
        } else {
            EXPECT_EQ(import(src), -1);
            EXPECT_EQ(status, c.what + "; import a folder with a good copy of it.");
            EXPECT_EQ(std::string(game_dir), data);
            EXPECT_EQ(read_file(data + "/" + c.file), good) << "the earlier import stays";
        }
        EXPECT_EQ(qx_data_ready(game_dir), 1);
        take_back(src, c, good);

        plant(data, c, good);
        char why[256];
        EXPECT_EQ(qx_data_check(game_dir, why, sizeof why), c.what.empty() ? 1 : 0);
        EXPECT_EQ(why, c.what.empty() ? "" : c.what + "; import the game again.");
        EXPECT_EQ(qx_data_ready(game_dir), c.what.empty() ? 1 : 0);
        take_back(data, c, good);
        EXPECT_EQ(qx_data_ready(game_dir), 1);
    }

    // The files the game goes on without, all empty.
    std::vector<std::string> optional = {"ADLIB.DAT",       "INTERNAL.DAT",    "MT32.DAT",        "SC55.DAT",
                                         synth::kSetupFile, synth::kStateFile, synth::kScoreFile, synth::kMenuArchive};
    for (int st = 1; st <= 5; ++st) optional.push_back(synth::voice_bank_name(st));
    for (int n = 0; n <= synth::kIntroClips; ++n) optional.push_back(synth::intro_clip_name(n));
    for (int n = 1; n <= synth::kEndingClips; ++n) optional.push_back(synth::ending_clip_name(n));
    for (const std::string& file : optional) {
        ASSERT_TRUE(file_exists(src + "/" + file)) << file;
        write_file(src + "/" + file, "");
    }
    ASSERT_EQ(import(src), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(qx_data_ready(game_dir), 1);
}

// Of two spellings of a needed file's name, the one that the folder lists
// first is the one that the game's runtime opens: the import looks at that
// one and copies it.
TEST_F(ImportTest, OfTwoSpellingsTheOneListedFirstIsLookedAtAndCopied) {
    ASSERT_EQ(synth::make_game(src), "");
    fs::remove_all(src + "/unpacked");
    const std::string good = read_file(src + "/ST3.GFX");
    for (const char* other : {"st3.gfx", "St3.Gfx"}) {
        SCOPED_TRACE(other);
        write_file(src + "/" + other, "");
        std::string first;
        for (const fs::directory_entry& e : fs::directory_iterator(src)) {
            const std::string n = e.path().filename().string();
            if (lower(n) == "st3.gfx" && first.empty()) first = n;
        }
        if (first == other) {
            EXPECT_EQ(import(src), -1);
            EXPECT_STREQ(status, "ST3.GFX is empty; import a folder with a good copy of it.");
        } else {
            ASSERT_EQ(import(src), 0) << status;
            EXPECT_EQ(read_file(data + "/ST3.GFX"), good);
            EXPECT_EQ(qx_data_ready(game_dir), 1);
        }
        fs::remove(src + "/" + other);
    }
}

// exists finds a name in any case, as the game's runtime does.
TEST_F(ImportTest, ExistsAndReady) {
    fs::create_directories(src + "/unpacked");
    put("QVX.EXE", "");
    put("qvx.dat", "");
    put("Qvx.pal", "");
    EXPECT_EQ(exists(src.c_str(), "QVX.EXE"), 1);
    EXPECT_EQ(exists(src.c_str(), "QVX.DAT"), 1);
    EXPECT_EQ(exists(src.c_str(), "QVX.PAL"), 1);
    EXPECT_EQ(exists(src.c_str(), "Qvx.pal"), 1);
    EXPECT_EQ(exists(src.c_str(), "QVX.SCO"), 0);
    EXPECT_EQ(exists(src.c_str(), "QVX.PA"), 0);
    EXPECT_EQ(exists(src.c_str(), "UNPACKED"), 1);  // a folder counts too
    EXPECT_EQ(exists((src + "/none").c_str(), "QVX.EXE"), 0);

    EXPECT_EQ(qx_data_ready(nullptr), 0);
    EXPECT_EQ(qx_data_ready(""), 0);
    fs::remove(src + "/qvx.dat");  // one spelling of each file
    fs::remove(src + "/Qvx.pal");
    make_game(false);
    // Each of the nine images must be there and be the game's program.
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        std::string name = row->program;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(qx_data_ready(src.c_str()), 0) << name << ".EXE is missing";
        put("unpacked/" + name + ".EXE", to_string(qxpack::write_mz(qxtest::game_program(*row, 3))));
    }
    EXPECT_EQ(qx_data_ready(src.c_str()), 1);
    put("unpacked/STG3.EXE", to_string(qxpack::write_mz(qxpack::sample_program(3, 120000))));
    EXPECT_EQ(qx_data_ready(src.c_str()), 0) << "a program that is not the game's";
    put("unpacked/STG3.EXE", "x");
    EXPECT_EQ(qx_data_ready(src.c_str()), 0) << "no MZ file";
}

}  // namespace
