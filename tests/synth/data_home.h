// While a DataHome lives, HOME and XDG_DATA_HOME point into a temporary
// folder of its own, so that an import writes its data folder there; both
// are put back as they were afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace qxtest {

class DataHome {
public:
    DataHome() {
        for (int i = 0; i < 2; ++i) {
            const char* v = std::getenv(kVars[i]);
            had_[i] = v != nullptr;
            if (v) saved_[i] = v;
        }
        home_.mkdir("data");
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", home_.at("data").c_str(), 1);
    }
    ~DataHome() {
        for (int i = 0; i < 2; ++i) {
            if (had_[i]) {
                setenv(kVars[i], saved_[i].c_str(), 1);
            } else {
                unsetenv(kVars[i]);
            }
        }
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
    const TempDir& home() const { return home_; }

private:
    static constexpr const char* kVars[2] = {"HOME", "XDG_DATA_HOME"};
    TempDir home_;
    std::string saved_[2];
    bool had_[2] = {false, false};
};

}  // namespace qxtest
