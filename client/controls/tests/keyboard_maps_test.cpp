// The built-in Armenian and Northern Sami maps against the X keyboard data (xkb-data):
// symbols "am" and "no(smi)" (with "latin" for the keys the Sami section takes from it), row by
// row, a scan code + 8 being the X keycode; the differences are the ones the README lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "client/controls/keyboard_maps.h"

namespace {

const std::string kXkb = "/usr/share/X11/xkb";

// A missing or unreadable file gives an empty string rather than an error; SetUp depends on this
// to tell that the data is not installed.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Key name -> the keysyms of its levels, from one xkb_symbols section.
std::map<std::string, std::vector<std::string>> Section(const std::string &path, const std::string &name) {
    std::map<std::string, std::vector<std::string>> keys;
    std::string text = ReadAll(path);
    size_t at = text.find("xkb_symbols \"" + name + "\"");
    // An unknown section gives an empty map, so the test asserts that the Armenian and Sami maps
    // are not empty before comparing.
    if (at == std::string::npos) return keys;
    // The section ends at the first "};" standing at the start of a line. Its include statements
    // are not followed, so only keys written in the section itself are found.
    std::string body = text.substr(at, text.find("\n};", at) - at);
    // The level list is the bracket holding commas ("type[Group1]" is not one).
    std::regex key(R"(key\s+<(\w+)>\s*\{[^;]*?\[\s*([^\]]*,[^\]]*)\])");
    // Group 1 is the key name and group 2 the list between the brackets: "key <AC01> { [ a, A ]
    // };" gives AC01 -> {"a", "A"}.
    for (std::sregex_iterator it(body.begin(), body.end(), key), end; it != end; ++it) {
        std::vector<std::string> levels;
        std::stringstream list((*it)[2].str());
        for (std::string item; std::getline(list, item, ',');) {
            // An item of blanks only becomes empty here; the second erase then starts at npos + 1,
            // which is 0, and is harmless.
            item.erase(0, item.find_first_not_of(" \t"));
            item.erase(item.find_last_not_of(" \t") + 1);
            levels.push_back(item);
        }
        keys[(*it)[1].str()] = levels;
    }
    return keys;
}

class XkbData : public ::testing::Test {
protected:
    void SetUp() override {
        if (ReadAll(kXkb + "/symbols/am").empty() || ReadAll("/usr/include/X11/keysymdef.h").empty())
            GTEST_SKIP() << "xkb-data or the X keysym table not installed";
        std::regex code(R"(<(\w+)>\s*=\s*(\d+);)");
        std::string evdev = ReadAll(kXkb + "/keycodes/evdev");
        // A keycode may have several names; the first one in the file is kept. "<AC01> = 38;"
        // gives names[38] = "AC01".
        for (std::sregex_iterator it(evdev.begin(), evdev.end(), code), end; it != end; ++it)
            if (!names.count(std::stoi((*it)[2].str()))) names[std::stoi((*it)[2].str())] = (*it)[1].str();
        std::regex sym(R"(#define XK_(\w+)\s+0x([0-9a-fA-F]+)\s*(?:/\*.*?U\+([0-9A-Fa-f]+))?)");
        std::ifstream defs("/usr/include/X11/keysymdef.h");
        for (std::string line; std::getline(defs, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, sym)) continue;
            long v = std::stol(m[2].str(), nullptr, 16);
            // The code point in the U+ comment wins. Without one, a keysym below 0x100 equals its
            // Latin-1 character, and a higher one is stored as -1, meaning no known character.
            syms[m[1].str()] = m[3].matched ? std::stol(m[3].str(), nullptr, 16) : (v < 0x100 ? v : -1);
        }
    }
    // Takes the spellings a symbols file uses: "U0531", a hexadecimal keysym (0x1000531 less
    // 0x1000000 is U+0531), a single character, or a keysym name. An unknown name gives -1.
    long Unicode(const std::string &s) const {
        if (std::regex_match(s, std::regex("U[0-9A-Fa-f]{4,6}"))) return std::stol(s.substr(1), nullptr, 16);
        if (s.rfind("0x", 0) == 0) {
            long v = std::stol(s, nullptr, 16);
            return v >= 0x1000000 ? v - 0x1000000 : v;
        }
        if (s.size() == 1) return s[0];
        auto it = syms.find(s);
        return it == syms.end() ? -1 : it->second;
    }
    std::map<int, std::string> names;  // X keycode -> key name
    std::map<std::string, long> syms;
};

TEST_F(XkbData, BuiltInRowsAgreeButForTheListedDifferences) {
    auto am = Section(kXkb + "/symbols/am", "basic");
    auto smi = Section(kXkb + "/symbols/no", "smi");
    auto latin = Section(kXkb + "/symbols/latin", "basic");
    ASSERT_FALSE(am.empty());
    ASSERT_FALSE(smi.empty());
    std::vector<std::string> differences;
    // The level counts from 0 but is printed from 1. A missing key, a level beyond the list and an
    // unknown symbol all count as 0, so they agree with an empty entry of the built-in table.
    auto compare = [&](const char *map, int scan, int level, long mine, const std::vector<std::string> *levels) {
        long theirs = levels && size_t(level) < levels->size() ? Unicode((*levels)[size_t(level)]) : 0;
        if (theirs < 0) theirs = 0;
        if (mine != theirs) {
            char line[80];
            std::snprintf(line, sizeof line, "%s %02X level %d: U+%04lX, xkb U+%04lX", map, scan, level + 1, mine, theirs);
            differences.push_back(line);
        }
    };
    int count = 0;
    const KeyboardMapRow *rows = KeyboardMapRows(&count);
    for (int i = 0; i < count; ++i) {
        const KeyboardMapRow &r = rows[i];
        // An unlisted keycode yields an empty name here, which no section holds, so both pointers
        // below become null.
        std::string key = names[r.scan + 8];
        // The Sami section states only some keys itself; the others come from "latin".
        const std::vector<std::string> *sami = smi.count(key) ? &smi[key] : latin.count(key) ? &latin[key] : nullptr;
        const std::vector<std::string> *armenian = am.count(key) ? &am[key] : nullptr;
        compare("Sami", r.scan, 0, r.sami, sami);
        compare("Sami", r.scan, 1, r.sami_shift, sami);
        compare("Armenian", r.scan, 0, r.armenian, armenian);
        compare("Armenian", r.scan, 1, r.armenian_shift, armenian);
    }
    // The AltGr map: levels 3 and 4 of the key.
    const std::vector<std::string> *t = smi.count(names[0x14 + 8]) ? &smi[names[0x14 + 8]] : &latin[names[0x14 + 8]];
    compare("Sami AltGr", 0x14, 2, MapKey(KeyboardMap::Sami, 0x14, false, false, true), t);
    compare("Sami AltGr", 0x14, 3, MapKey(KeyboardMap::Sami, 0x14, true, false, true), t);
    std::vector<std::string> listed = {
        "Armenian 04 level 1: U+002D, xkb U+058A",
        "Armenian 08 level 1: U+002E, xkb U+2024",
        "Armenian 56 level 1: U+0000, xkb U+003F",
        "Armenian 56 level 2: U+0000, xkb U+058A",
        "Sami 05 level 2: U+00A4, xkb U+0024",
        "Sami 6F level 1: U+00E5, xkb U+0000",
    };
    // The differences arrive in table order, so both lists are sorted. The match is exact: a
    // listed difference that disappears fails the test just as a new one does.
    std::sort(listed.begin(), listed.end());
    std::sort(differences.begin(), differences.end());
    EXPECT_EQ(differences, listed);
}

TEST(KeyboardMaps, LayoutNamesAndShiftStates) {
    EXPECT_EQ(KeyboardMapForLayout("am"), KeyboardMap::Armenian);
    EXPECT_EQ(KeyboardMapForLayout("am(phonetic)"), KeyboardMap::Armenian);
    EXPECT_EQ(KeyboardMapForLayout("se(smi)"), KeyboardMap::Sami);
    EXPECT_EQ(KeyboardMapForLayout("us"), KeyboardMap::None);
    EXPECT_EQ(KeyboardMapForLayout(nullptr), KeyboardMap::None);
    EXPECT_EQ(MapKey(KeyboardMap::Armenian, 0x1E, false, false, false), 0x057B);
    // With the first two flags both set the key gives the same letter as with neither, so they
    // cancel out.
    EXPECT_EQ(MapKey(KeyboardMap::Armenian, 0x1E, true, true, false), 0x057B);
    EXPECT_EQ(MapKey(KeyboardMap::Sami, 0x56, true, false, false), 0x017D);
    // A result of 0 means the map has no character for this key and state.
    EXPECT_EQ(MapKey(KeyboardMap::Sami, 0x6F, true, false, false), 0);  // no Shift entry
    EXPECT_EQ(MapKey(KeyboardMap::Sami, 0x1E, false, false, true), 0);  // AltGr only on 14
    EXPECT_EQ(MapKey(KeyboardMap::Armenian, 0x56, false, false, false), 0);
}

}  // namespace
