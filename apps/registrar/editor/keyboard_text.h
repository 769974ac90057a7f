// The keys of the special-character keyboard as keyboard.txt defines them: groups (one a tab)
// of keys, each key up to 10 UTF-16 code units.
#pragma once

#include <string>
#include <vector>

/// The code units a key may carry.
constexpr size_t kKeyboardKeyUnits = 10;

using KeyboardGroup = std::vector<std::u16string>;

/// Reads keyboard.txt's text: empty lines and lines starting with "!" are skipped; a line
/// starting with "[" opens the next group (keys before the first one are dropped; a text without
/// any makes one group of all its keys); any other line is one key, "\XXXX" code units separated
/// by backslashes, read to the line's end (blanks cut at both ends) and kept to 10 units. A piece
/// that is not hexadecimal ends the key's text there; a trailing backslash is ignored. A line
/// that is not a key (no single leading backslash) is skipped and logged.
std::vector<KeyboardGroup> ParseKeyboardText(const std::string &text);

/// keyboard.ini or keyboard.txt: the file in the common folder's "tab" at the data root, else the
/// one at the installation root; empty when neither exists.
std::string FindKeyboardFile(const std::string &name);

/// Reads keyboard.txt from path into groups; false (groups empty) when it cannot be opened.
bool ReadKeyboardText(const std::string &path, std::vector<KeyboardGroup> &groups);

/// One tab of keyboard.ini ([TabN]): its caption (UTF-8), keys per row and key size in pixels.
struct KeyboardTab {
    std::string caption;
    int columns = 7;
    int key_width = 40;
    int key_height = 25;
};

/// keyboard.ini: the title ([Main] Title) and the tabs ([Tabs] NoTabs, then [Tab1] ...), each
/// value missing from the file taking its default.
struct KeyboardLayout {
    std::string title = "Keyboard";
    /// At least one: tab 0 is shown even when NoTabs is 0 or not a number.
    std::vector<KeyboardTab> tabs;
    /// Several tabs show their captions, and the key rows start 52 pixels down.
    bool captions = false;
    int row_offset = 0;
};

/// Where a tab's keys go: row by row, `columns` a row, from (left + 8, top + row offset); key ids
/// from 50 upward. The tab control at (left + 5, top + 30), as wide as a row plus both frames and
/// as high as the rows and one more.
struct KeyPlace {
    int id, x, y, width, height;
};
struct KeyboardPlaces {
    std::vector<KeyPlace> keys;
    int tabs_x = 0, tabs_y = 0, tabs_width = 0, tabs_height = 0;
};
constexpr int kFirstKeyId = 50;
KeyboardPlaces PlaceKeyboardKeys(size_t keys, const KeyboardTab &tab, int row_offset, int left, int top,
                                 int frame_width);
KeyboardLayout ReadKeyboardLayout(const std::string &path);
