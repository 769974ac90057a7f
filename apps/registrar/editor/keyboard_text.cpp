/*
 * Reads the two files behind the special-character keyboard and computes where its keys go.
 * keyboard.txt becomes groups of key texts and keyboard.ini the tabs with their sizes;
 * PlaceKeyboardKeys then combines the number of keys with one tab's sizes. Bad input is replaced
 * by defaults or skipped rather than reported to the caller, except that ReadKeyboardText returns
 * false for a file it cannot open.
 */
#include "apps/registrar/editor/keyboard_text.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/ini_file.h"
#include "client/core/settings.h"

namespace {

// One hexadecimal piece as a code unit; 0 when it is empty, not hexadecimal or wider than a unit.
char16_t Unit(const std::string &piece) {
    // Four digits are the most a 16-bit unit holds. Since 0 also means failure, a piece "0000"
    // ends the key as a bad one does.
    if (piece.empty() || piece.size() > 4) return 0;
    unsigned value = 0;
    for (char c : piece) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return 0;
        value = value * 16 + unsigned(digit);
    }
    return char16_t(value);
}

}  // namespace

std::vector<KeyboardGroup> ParseKeyboardText(const std::string &text) {
    std::vector<KeyboardGroup> groups;
    KeyboardGroup keys;
    bool grouped = false;
    size_t start = 0, number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimmedBothEnds(text.substr(start, end - start), " \t\r\n");
        start = end + 1;
        // Counted before lines are skipped, so the number in the log is the line's place in the
        // file.
        ++number;
        if (line.empty() || line[0] == '!') continue;
        if (line[0] == '[') {
            // A group is stored when the next header or the end of the text is reached, so a
            // header followed by no keys still gives an empty group and later groups keep their
            // tab.
            if (grouped) groups.push_back(keys);
            keys.clear();  // keys before the first group are dropped
            grouped = true;
            continue;
        }
        if (line[0] != '\\' || (line.size() > 1 && line[1] == '\\')) {
            std::fprintf(stderr, "keyboard.txt: line %zu is not a key, skipped\n", number);
            continue;
        }
        std::u16string key;
        size_t at = 1;
        // In "\0041\0301" the first piece runs from 1 to 5 and the second from 6 to 10; at then
        // becomes 11, past the size of 10, and the loop ends with two units.
        while (at <= line.size() && key.size() < kKeyboardKeyUnits) {
            size_t next = line.find('\\', at);
            if (next == std::string::npos) next = line.size();
            const std::string piece = line.substr(at, next - at);
            if (piece.empty() && next == line.size()) break;  // a trailing backslash
            const char16_t unit = Unit(piece);
            if (unit == 0) break;
            key.push_back(unit);
            at = next + 1;
        }
        // A key whose first piece is unreadable is stored as an empty text, so the keys after it
        // keep their places.
        keys.push_back(key);
    }
    // The last group has no header after it to store it. The result thus holds at least one group,
    // even for an empty text.
    groups.push_back(keys);
    return groups;
}

std::string FindKeyboardFile(const std::string &name) {
    for (int root : {2, 4}) {
        const std::string path = BuildPathFor(ProgramNumber(), root, {"tab", name});
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error)) return path;
    }
    return "";
}

bool ReadKeyboardText(const std::string &path, std::vector<KeyboardGroup> &groups) {
    groups.clear();
    // Binary mode leaves carriage returns in the text; the parser trims them from the line ends.
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    groups = ParseKeyboardText(text.str());
    return true;
}

namespace {

std::string KeyText(const std::string &path, const std::string &section, const char *key, const char *fallback) {
    std::string value;
    // An empty path, as FindKeyboardFile returns when it finds nothing, gives the default for
    // every value.
    if (path.empty() || !IniReadValue(path, section, key, value)) return fallback;
    return value.substr(0, 255);
}

// A decimal value; the default when it is missing, 0 when it is not a number or negative.
int KeyNumber(const std::string &path, const std::string &section, const char *key, const char *fallback) {
    const std::string text = KeyText(path, section, key, fallback);
    // strtol stops at the first character that is not a digit, so "40px" reads as 40. Numbers
    // above 100000 become 0 as well.
    long n = std::strtol(text.c_str(), nullptr, 10);
    return n < 0 || n > 100000 ? 0 : int(n);
}

}  // namespace

KeyboardLayout ReadKeyboardLayout(const std::string &path) {
    KeyboardLayout layout;
    layout.title = KeyText(path, "Main", "Title", "Keyboard");
    std::string text = KeyText(path, "Tabs", "NoTabs", "1");
    char *end = nullptr;
    long count = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || count < 1 || count > 100000) count = 1;  // unreadable: one tab
    layout.captions = count > 1;
    layout.row_offset = count > 1 ? 52 : 0;
    for (int n = 1; n <= count; ++n) {
        const std::string section = "Tab" + std::to_string(n);
        KeyboardTab tab;
        tab.caption = KeyText(path, section, "Caption", "");
        tab.columns = KeyNumber(path, section, "NoCols", "7");
        tab.key_width = KeyNumber(path, section, "BtnWidth", "40");
        tab.key_height = KeyNumber(path, section, "BtnHeight", "25");
        layout.tabs.push_back(tab);
    }
    return layout;
}

KeyboardPlaces PlaceKeyboardKeys(size_t keys, const KeyboardTab &tab, int row_offset, int left, int top,
                                 int frame_width) {
    KeyboardPlaces places;
    // A column count of 0, which KeyNumber gives for an unreadable value, would divide by zero
    // below.
    const int columns = tab.columns > 0 ? tab.columns : 1;
    for (size_t i = 0; i < keys; ++i) {
        // With 7 columns of 40 by 25 pixels, key 9 falls in row 1, column 2: x is left + 88 and y
        // is top + row offset + 25.
        const int row = int(i) / columns, column = int(i) % columns;
        places.keys.push_back({kFirstKeyId + int(i), left + 8 + column * tab.key_width,
                               top + row_offset + row * tab.key_height, tab.key_width, tab.key_height});
    }
    // Rounds up to whole rows: 15 keys in 7 columns give 21 / 7 = 3 rows and a height of 4 keys.
    // No keys give 0 rows and the height of one key.
    const int rows = (int(keys) + columns - 1) / columns;
    places.tabs_x = left + 5;
    places.tabs_y = top + 30;
    places.tabs_width = columns * tab.key_width + 2 * frame_width;
    places.tabs_height = tab.key_height * (rows + 1);
    return places;
}
