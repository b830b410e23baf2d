// The launcher's own folder chooser, drawn inside its window with the pixel
// font: the sub-folders of the current folder, keys and mouse to move, open,
// go up and choose, Escape to cancel. No SDL here: the window feeds it input
// and shows what it draws.
//
// It follows the usual file-dialog rules: a click selects a row, a double
// click or Enter opens it; CHOOSE THIS FOLDER takes the folder selected in
// the list, else (with the first two rows, which are no folders) the folder
// shown; a button acts when the left button is released over the button
// that got the press; key repeats open, choose and cancel
// nothing; the second press of a double click that began before the chooser
// opened (or before a folder was opened by it) does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FolderChooser {
public:
    enum class State { Open, Chosen, Cancelled };
    enum class Key { Up, Down, PageUp, PageDown, Home, End, Activate, Parent, Cancel };

    // Starts in start_dir (resolved), else in $HOME, else in "/".
    FolderChooser(const char* message, const char* start_dir);

    // repeat: the key is held down and repeating.
    void key(Key k, bool repeat = false);
    // A letter or digit: the next folder whose name starts with it.
    void jump(char c);
    void mouse_move(int x, int y);
    // clicks: 1 for a single press, 2 for the second press of a double click.
    void mouse_down(int x, int y, int clicks);
    void mouse_up(int x, int y);
    void wheel(int rows);  // positive scrolls down; the pointer stays where it is
    // A folder dropped on the window while the chooser is open is the choice.
    void drop(const char* path);

    // Paints the chooser over the whole 640x480 buffer.
    void draw(uint32_t* pixels) const;

    State state() const { return state_; }
    const std::string& folder() const { return folder_; }  // the folder shown
    const std::string& chosen() const { return chosen_; }  // valid when Chosen
    // The rows: "use this folder", "up one level" (not at "/"), then the sub-folders.
    const std::vector<std::string>& rows() const { return rows_; }
    int selected() const { return selected_; }
    int hovered_row() const { return hover_row_; }
    int top() const { return top_; }
    bool unreadable() const { return unreadable_; }

    // Layout, in the launcher's 640x480 pixels.
    static constexpr int kListX = 30, kListY = 104, kListW = 580, kRowH = 18, kVisibleRows = 16;

private:
    void enter(const std::string& path);
    void activate(int row);
    void select(int row);
    int row_at(int x, int y) const;
    int button_at(int x, int y) const;
    void point_at(int x, int y);
    int specials() const { return folder_ == "/" ? 1 : 2; }

    std::string message_;
    std::string folder_;
    std::string chosen_;
    std::vector<std::string> rows_;
    int selected_ = 0;
    bool picked_ = false;  // the highlight is the user's (not the folder come back from)
    int top_ = 0;          // first row shown
    int hover_row_ = -1;
    int hover_button_ = 0;
    int mouse_x_ = -1, mouse_y_ = -1;
    int pressed_button_ = 0;  // the button that got the left press, until its release
    int pressed_row_ = -1;    // the row of the last single press, for a double click
    bool armed_ = false;      // a single press has been seen since the chooser or folder opened
    bool unreadable_ = false;
    bool has_game_ = false;  // the folder shown holds QVX.EXE
    State state_ = State::Open;
};
