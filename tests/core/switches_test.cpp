// The environment switches: one reading rule for all, every variable the
// program reads declared in the table and listed in README.md, and no
// other place in the program that reads one of its own variables.
#include "core/joined.h"
#include "core/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void set_variable(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Unset gives the default, "0" turns a switch off, anything else on.
TEST(Switches, EveryOneIsReadByTheSameRule) {
    struct Case {
        const char* value;  // null: unset
        int on;             // -1: the switch's default
    };
    const Case cases[] = {{nullptr, -1}, {"0", 0}, {"1", 1}, {"", 1}, {"00", 1}, {"0 ", 1}, {"no", 1}, {"yes", 1}};
    for (const SwitchRow& row : kSwitches) {
        if (row.value) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value ? joined({row.name, "=\"", c.value, "\""}) : joined({row.name, "=(unset)"}));
            set_variable(row.name, c.value);
            EXPECT_EQ(switch_on(row.id), c.on < 0 ? row.on : c.on == 1);
        }
        unsetenv(row.name);
    }
}

TEST(Switches, TheDefaultsAreTheOnesTheProgramHasAlwaysHad) {
    // The shortcuts and checks are on; the traces, logs and test switches off.
    const std::set<std::string> on = {"QX_IDLE_POLL", "QX_SONG_TICK_FLOOR", "QX_SIZE_CHECK"};
    for (const SwitchRow& row : kSwitches) EXPECT_EQ(row.on, on.count(row.name) == 1) << row.name;
}

TEST(Switches, OneCarryingAValueGivesItsText) {
    for (const SwitchRow& row : kSwitches) {
        if (!row.value) continue;
        unsetenv(row.name);
        EXPECT_EQ(switch_text(row.id), nullptr) << row.name;
        for (const char* value : {"0", "", "1a,FF00"}) {
            setenv(row.name, value, 1);
            ASSERT_NE(switch_text(row.id), nullptr) << row.name;
            EXPECT_STREQ(switch_text(row.id), value) << row.name;
        }
        unsetenv(row.name);
    }
}

TEST(Switches, EachIsNamedOnceAndSaysWhatItDoes) {
    std::set<std::string> names;
    for (const SwitchRow& row : kSwitches) {
        EXPECT_TRUE(std::regex_match(row.name, std::regex("(QX|QXR|QVX)_[A-Z0-9_]+"))) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_GT(std::strlen(row.does), 10u) << row.name;
    }
}

// README's section "Environment variables" lists each switch as
// "- `NAME` (on|off|VALUE): what it does" (the table's words), and only
// those.
TEST(Switches, ReadmeListsExactlyTheTable) {
    const std::string readme = read_text(fs::path(QX_SOURCE_DIR) / "README.md");
    const size_t start = readme.find("\n## Environment variables\n");
    ASSERT_NE(start, std::string::npos) << "README.md has no section \"Environment variables\"";
    const size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);

    struct Item {
        std::string default_;  // what its parentheses say
        std::string does;      // its text, on one line, without backticks
    };
    std::map<std::string, Item> listed;
    const std::regex item(R"(\n- `([A-Z0-9_]+)` \(([^)]*)\): ((?:[^\n]|\n  )*))");
    for (std::sregex_iterator i(section.begin(), section.end(), item), e; i != e; ++i) {
        std::string does = std::regex_replace((*i)[3].str(), std::regex("\n +"), " ");
        does.erase(std::remove(does.begin(), does.end(), '`'), does.end());
        EXPECT_TRUE(listed.emplace((*i)[1], Item{(*i)[2], does}).second) << (*i)[1] << " listed twice";
    }
    for (const SwitchRow& row : kSwitches) {
        const auto it = listed.find(row.name);
        if (it == listed.end()) {
            ADD_FAILURE() << row.name << " is not in README's list";
            continue;
        }
        EXPECT_EQ(it->second.default_, row.value ? row.value : row.on ? "on" : "off") << row.name;
        EXPECT_EQ(it->second.does.rfind(row.does, 0), 0u)
            << row.name << ": README says \"" << it->second.does << "\", the table \"" << row.does << "\"";
    }
    for (const auto& [name, what] : listed) {
        bool known = false;
        for (const SwitchRow& row : kSwitches) known = known || name == row.name;
        EXPECT_TRUE(known) << name << " is in README's list but not in the table";
    }
}

// Outside the table no source of the program names one of its variables: a
// switch is read through switch_on or switch_text only.
TEST(Switches, NoOtherPlaceReadsAVariableOfTheProgram) {
    const std::regex literal(R"re("(QX|QXR|QVX)_[A-Z0-9_]*")re");
    const std::regex getenv_call(R"(getenv\s*\(\s*[^")\s])");  // a name given by a constant
    const fs::path root(QX_SOURCE_DIR);
    int files = 0;
    for (const char* folder : {"core", "host", "dos", "game", "launcher", "run", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
            if (path == root / "core" / "switches.h") continue;
            ++files;
            const std::string text = read_text(path);
            std::smatch m;
            EXPECT_FALSE(std::regex_search(text, m, literal)) << path << " names " << m.str();
            for (std::sregex_iterator i(text.begin(), text.end(), getenv_call), e; i != e; ++i) {
                // The launcher's user folders read the XDG variable they are given.
                const std::string at = text.substr(static_cast<size_t>(i->position()), 20);
                EXPECT_EQ(path.filename(), "user_dirs.cpp") << path << ": " << at;
            }
        }
    }
    EXPECT_GT(files, 100);
}

}  // namespace
