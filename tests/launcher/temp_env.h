// A fixture that gives each test its own HOME, XDG folders and working
// folder under /tmp, so that nothing the launcher writes reaches the real
// ones; everything is put back and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "dos/program_files.h"
#include "tests/launcher/packers.h"
#include "tests/support/file_limit.h"

namespace qxtest {

// The name that game_program gives every file its program opens.
inline constexpr char kOpenedFile[] = "F.DAT";
// The file as the fixtures' folders hold it: text, then dots up to the
// size of the font file (11,080 bytes), the most that a program reads of a
// file first, so that it passes for each file the programs need.
std::string opened_file(const std::string& text);

// A small program that holds, in the data group of the game's program row,
// what the game's routines read there: a mode string and a file name
// (kOpenedFile) at each place of a file, the segment words with their
// relocations. Its code and data are those of
// qxpack::sample_program(seed, 1024).
qxpack::DosProgram game_program(const ProgramFile& row, uint32_t seed);

class TempEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string root;  // the test's own folder
    std::string home;  // $HOME
    std::string work;  // the working folder during the test

    // A folder below root that passes the launcher's ready test: the game's
    // required files, each holding "x", the file its programs open
    // (opened_file), and the nine programs' images made by game_program.
    std::string ready_folder(const std::string& name) const;
    // A DOS folder below root that imports: the required data files, each
    // holding "MZ " and its name, the file its programs open (opened_file of
    // the same), and the nine programs as plain MZ files made by
    // game_program.
    std::string dos_folder(const std::string& name) const;

    static std::string read_file(const std::string& path);
    static void write_file(const std::string& path, const std::string& content);
    static bool file_exists(const std::string& path);

private:
    std::string saved_cwd_;
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    Saved saved_[3] = {{"HOME", false, {}}, {"XDG_CONFIG_HOME", false, {}}, {"XDG_DATA_HOME", false, {}}};
};

}  // namespace qxtest
