#include "launcher/folder_chooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "launcher/game_import.h"
#include "launcher/retro.h"

namespace {

constexpr int W = 640, H = 480;
constexpr uint32_t kBackground = 0xFF030D06, kBorder = 0xFF3FBF3F, kPanel = 0xFF0A2410;
constexpr uint32_t kListBorder = 0xFF2E8B3A, kListFill = 0xFF051408;
constexpr uint32_t kSelected = 0xFF2E5A0E, kHover = 0xFF143A18;
constexpr uint32_t kGold = 0xFFFFD21E, kWhite = 0xFFFFFFFF, kDim = 0xFF5E8A5A, kGood = 0xFF7CFF5A, kWarn = 0xFFFF7A4A;

const char kUseRow[] = "[ USE THIS FOLDER ]";
const char kUpRow[] = "[ UP ONE LEVEL ]";

struct Button {
    int id, x, y, w, h;
    const char* label;
};
constexpr int kChoose = 1, kCancel = 2;
const Button kChooserButtons[2] = {{kChoose, 30, 420, 250, 34, "CHOOSE THIS FOLDER"},
                                   {kCancel, 450, 420, 160, 34, "CANCEL (ESC)"}};

// Folder names: visible ones first, then hidden ones, each without regard to case.
bool folder_order(const std::string& a, const std::string& b) {
    const bool ha = a[0] == '.', hb = b[0] == '.';
    if (ha != hb) return hb;
    const int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string child_of(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

FolderChooser::FolderChooser(const char* message, const char* start_dir) : message_(message ? message : "") {
    char resolved[PATH_MAX];
    struct stat st;
    const char* home = std::getenv("HOME");
    if (start_dir && start_dir[0] && realpath(start_dir, resolved) && stat(resolved, &st) == 0 && S_ISDIR(st.st_mode)) {
        enter(resolved);
    } else if (home && home[0] && realpath(home, resolved)) {
        enter(resolved);
    } else {
        enter("/");
    }
}

void FolderChooser::enter(const std::string& path) {
    char resolved[PATH_MAX];
    const std::string target = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    std::vector<std::string> names;
    DIR* dir = opendir(target.c_str());
    unreadable_ = dir == nullptr;
    if (dir) {
        while (const dirent* e = readdir(dir)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            struct stat st;
            if (stat(child_of(target, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(e->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), folder_order);
    folder_ = target;
    rows_.assign(1, kUseRow);
    if (folder_ != "/") rows_.push_back(kUpRow);
    rows_.insert(rows_.end(), names.begin(), names.end());
    has_game_ = exists(folder_.c_str(), "QVX.EXE") != 0;
    selected_ = 0;
    picked_ = false;
    top_ = 0;
    pressed_row_ = -1;
    armed_ = false;
    hover_row_ = row_at(mouse_x_, mouse_y_);
}

void FolderChooser::select(int row) {
    selected_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + kVisibleRows) top_ = selected_ - kVisibleRows + 1;
    hover_row_ = row_at(mouse_x_, mouse_y_);
}

void FolderChooser::activate(int row) {
    if (row == 0) {
        chosen_ = folder_;
        state_ = State::Chosen;
    } else if (row < specials()) {
        key(Key::Parent);
    } else if (row < static_cast<int>(rows_.size())) {
        enter(child_of(folder_, rows_[static_cast<size_t>(row)]));
    }
}

void FolderChooser::key(Key k, bool repeat) {
    if (state_ != State::Open) return;
    if (repeat && (k == Key::Activate || k == Key::Cancel)) return;
    // A row moved to by the keys is picked; Home goes back to the folder shown.
    picked_ = k == Key::Home ? false
                             : k == Key::Up || k == Key::Down || k == Key::PageUp || k == Key::PageDown ||
                                   k == Key::End || picked_;
    switch (k) {
        case Key::Up:
            select(selected_ - 1);
            break;
        case Key::Down:
            select(selected_ + 1);
            break;
        case Key::PageUp:
            select(selected_ - kVisibleRows);
            break;
        case Key::PageDown:
            select(selected_ + kVisibleRows);
            break;
        case Key::Home:
            select(0);
            break;
        case Key::End:
            select(static_cast<int>(rows_.size()) - 1);
            break;
        case Key::Activate:
            activate(selected_);
            break;
        case Key::Cancel:
            state_ = State::Cancelled;
            break;
        case Key::Parent: {
            if (folder_ == "/") break;
            const std::string from = folder_.substr(folder_.find_last_of('/') + 1);
            enter(parent_of(folder_));
            const auto it = std::find(rows_.begin() + specials(), rows_.end(), from);
            if (it != rows_.end()) select(static_cast<int>(it - rows_.begin()));
            break;
        }
    }
}

void FolderChooser::jump(char c) {
    if (state_ != State::Open) return;
    const int n = static_cast<int>(rows_.size());
    const int lc = std::tolower(static_cast<unsigned char>(c));
    for (int step = 1; step <= n; ++step) {
        const int row = (selected_ + step) % n;
        if (row >= specials() && std::tolower(static_cast<unsigned char>(rows_[static_cast<size_t>(row)][0])) == lc) {
            select(row);
            picked_ = true;
            return;
        }
    }
}

int FolderChooser::row_at(int x, int y) const {
    if (x < kListX || x >= kListX + kListW || y < kListY || y >= kListY + kVisibleRows * kRowH) return -1;
    const int row = top_ + (y - kListY) / kRowH;
    return row < static_cast<int>(rows_.size()) ? row : -1;
}

int FolderChooser::button_at(int x, int y) const {
    for (const Button& b : kChooserButtons) {
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.id;
    }
    return 0;
}

void FolderChooser::point_at(int x, int y) {
    mouse_x_ = x;
    mouse_y_ = y;
    hover_row_ = row_at(x, y);
    hover_button_ = button_at(x, y);
}

void FolderChooser::mouse_move(int x, int y) { point_at(x, y); }

void FolderChooser::mouse_down(int x, int y, int clicks) {
    point_at(x, y);
    if (state_ != State::Open) return;
    if (clicks <= 1) armed_ = true;
    pressed_button_ = 0;
    if (!armed_) return;  // the rest of a double click from before
    if (const int button = button_at(x, y)) {
        pressed_button_ = button;
        return;
    }
    const int row = row_at(x, y);
    if (row < 0) return;
    if (clicks >= 2 && row == pressed_row_) {
        activate(row);
        armed_ = false;  // a third press is no new double click
        pressed_row_ = -1;
        return;
    }
    select(row);
    picked_ = true;
    pressed_row_ = row;
}

void FolderChooser::mouse_up(int x, int y) {
    point_at(x, y);
    const int button = pressed_button_;
    pressed_button_ = 0;
    if (state_ != State::Open || button == 0 || button_at(x, y) != button) return;
    if (button == kChoose) {
        // The folder the user highlighted in the list, else the one shown
        // (also where going up has highlighted the folder come back from).
        chosen_ =
            picked_ && selected_ >= specials() ? child_of(folder_, rows_[static_cast<size_t>(selected_)]) : folder_;
        state_ = State::Chosen;
    } else if (button == kCancel) {
        state_ = State::Cancelled;
    }
}

void FolderChooser::wheel(int rows) {
    const int max_top = std::max(0, static_cast<int>(rows_.size()) - kVisibleRows);
    top_ = std::clamp(top_ + rows, 0, max_top);
    hover_row_ = row_at(mouse_x_, mouse_y_);
}

void FolderChooser::drop(const char* path) {
    if (state_ != State::Open || !path || !path[0]) return;
    chosen_ = path;
    state_ = State::Chosen;
}

void FolderChooser::draw(uint32_t* px) const {
    retro_fill_rect(px, W, H, 0, 0, W, H, kBackground);
    retro_draw_panel(px, W, H, 20, 20, 600, 444, kBorder, kPanel);
    retro_draw_text_shadow(px, W, H, 32, 28, message_.c_str(), kGold, 0xFF000000);
    retro_draw_utf8(px, W, H, 32, 50, retro_utf8_tail(folder_.c_str(), 72).c_str(), kWhite, 0);
    if (has_game_) {
        retro_draw_text(px, W, H, 32, 72, "QVX.EXE is here: choose this folder.", kGood, 0);
    } else if (unreadable_) {
        retro_draw_text(px, W, H, 32, 72, "This folder cannot be read.", kWarn, 0);
    } else {
        retro_draw_text(px, W, H, 32, 72, "Enter opens, Backspace goes up, Esc cancels.", kDim, 0);
    }

    retro_draw_panel(px, W, H, kListX - 4, kListY - 4, kListW + 8, kVisibleRows * kRowH + 8, kListBorder, kListFill);
    const int n = static_cast<int>(rows_.size());
    for (int i = top_; i < std::min(n, top_ + kVisibleRows); ++i) {
        const int y = kListY + (i - top_) * kRowH;
        if (i == selected_) {
            retro_fill_rect(px, W, H, kListX, y, kListW - 6, kRowH, kSelected);
        } else if (i == hover_row_) {
            retro_fill_rect(px, W, H, kListX, y, kListW - 6, kRowH, kHover);
        }
        const std::string& row = rows_[static_cast<size_t>(i)];
        if (i < specials()) {
            retro_draw_text(px, W, H, kListX + 6, y + 1, row.c_str(), kGold, 0);
        } else {
            const std::string label = retro_utf8_tail(row.c_str(), 69) + "/";
            retro_draw_utf8(px, W, H, kListX + 6, y + 1, label.c_str(), row[0] == '.' ? kDim : kWhite, 0);
        }
    }
    if (n > kVisibleRows) {
        // Where the shown rows lie in the whole list.
        const int track = kVisibleRows * kRowH;
        const int bar = std::max(8, track * kVisibleRows / n);
        const int pos = (track - bar) * top_ / std::max(1, n - kVisibleRows);
        retro_fill_rect(px, W, H, kListX + kListW - 4, kListY + pos, 3, bar, kListBorder);
    }
    for (const Button& b : kChooserButtons) {
        retro_draw_button(px, W, H, b.x, b.y, b.w, b.h, b.label, b.id == hover_button_,
                          b.id == pressed_button_ && b.id == hover_button_);
    }
}
