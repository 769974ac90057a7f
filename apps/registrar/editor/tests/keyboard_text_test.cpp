/*
 * Checks the way from keyboard files to placed keys: text parsed into groups of UTF-16 keys, the
 * choice between two folders, the layout read from an ini file and the coordinates of the keys.
 * Parsing and placing work on plain values, the other tests on files in a TempDir. The path from
 * FindKeyboardFile goes straight into ReadKeyboardText, so an empty path has to count as a failed
 * read. UseRoots is paired with ClearRoots in the one test that needs the roots.
 */
#include "apps/registrar/editor/keyboard_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/core/tests/core_support.h"

namespace {

// One input text with the groups expected from it; the name is printed on failure to tell which
// row broke.
struct Case {
    const char *name;
    std::string text;
    std::vector<KeyboardGroup> groups;
};

// An empty key still counts: a line starting with a bad piece, \qq, gives u"", while \0041\zz\0042
// stops at the bad piece and keeps u"A". A group line directly followed by another leaves an empty
// group.
TEST(KeyboardText, GroupsAndKeys) {
    const std::vector<Case> cases = {
        {"keys before the first group are dropped", "\\0041\n[Latin\n\\00E9\n\\00E8\n[Arabic\n\\0627\n",
         {{u"\u00E9", u"\u00E8"}, {u"\u0627"}}},
        {"no group line: one group of all keys", "\\0041\n\\0042\n", {{u"A", u"B"}}},
        {"two code units in one key", "[x\n\\0041\\0301\n", {{u"A\u0301"}}},
        {"a non-hexadecimal piece ends the key there", "[x\n\\0041\\zz\\0042\n\\qq\n", {{u"A", u""}}},
        {"a trailing backslash is ignored", "[x\n\\00E9\\\n", {{u"\u00E9"}}},
        {"comments, empty lines and blanks around keys", "! note\n\n[x\n   \\0041   \r\n! \\0042\n",
         {{u"A"}}},
        {"a double backslash is no key", "[x\n\\0041\n\\\\0042\n", {{u"A"}}},
        {"a line without a leading backslash is no key", "[x\n0042\n\\0043\n", {{u"C"}}},
        {"a long line is read to its end, kept to 10 units",
         "[x\n\\0041\\0042\\0043\\0044\\0045\\0046\\0047\\0048\\0049\\004A\\004B\n",
         {{u"ABCDEFGHIJ"}}},
        {"an empty group", "[a\n[b\n\\0041\n", {{}, {u"A"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(ParseKeyboardText(c.text), c.groups) << c.name;
}

// The data root's copy wins over the installation's; either alone is found; neither: none.
TEST(KeyboardText, FilesAtTheDataRootThenTheInstallation) {
    TempDir dir;
    UseRoots(dir, 1);
    const std::string data = BuildPathFor(ProgramNumber(), 2, {"tab", ""});
    const std::string install = BuildPathFor(ProgramNumber(), 4, {"tab", ""});
    std::vector<KeyboardGroup> groups;
    // Neither tab folder exists yet, so this covers the case of no file at all.
    EXPECT_EQ(FindKeyboardFile("keyboard.txt"), "");
    EXPECT_FALSE(ReadKeyboardText(FindKeyboardFile("keyboard.txt"), groups));
    EXPECT_TRUE(groups.empty());

    std::filesystem::create_directories(install);
    WriteText(install + "keyboard.txt", "[x\n\\0042\n");
    EXPECT_EQ(FindKeyboardFile("keyboard.txt"), install + "keyboard.txt");
    // The data copy is made second, with a different key, so that the result shows which file was
    // read: \0041 gives A, the installation's \0042 would give B.
    std::filesystem::create_directories(data);
    WriteText(data + "keyboard.txt", "[x\n\\0041\n");
    ASSERT_EQ(FindKeyboardFile("keyboard.txt"), data + "keyboard.txt");
    ASSERT_TRUE(ReadKeyboardText(FindKeyboardFile("keyboard.txt"), groups));
    EXPECT_EQ(groups, (std::vector<KeyboardGroup>{{u"A"}}));
    ClearRoots();
}

// keyboard.ini: the values given and the defaults of the missing ones; no file: one default tab.
TEST(KeyboardText, LayoutFromTheIniWithItsDefaults) {
    TempDir dir;
    const std::string ini = dir.File("keyboard.ini");
    // NoTabs=3 with only two tab sections: the third tab must still appear, made of defaults
    // alone.
    WriteText(ini, "[Main]\nTitle=Special\n[Tabs]\nNoTabs=3\n[Tab1]\nCaption=Latin\nNoCols=5\n"
                   "[Tab2]\nCaption=Arabic\nBtnWidth=30\nBtnHeight=20\n");
    const KeyboardLayout layout = ReadKeyboardLayout(ini);
    EXPECT_EQ(layout.title, "Special");
    // Captions and the row offset of 52 belong to several tabs; with a single tab both are off, as
    // checked below.
    EXPECT_TRUE(layout.captions);
    EXPECT_EQ(layout.row_offset, 52);
    ASSERT_EQ(layout.tabs.size(), 3u);
    EXPECT_EQ(layout.tabs[0].caption, "Latin");
    EXPECT_EQ(layout.tabs[0].columns, 5);
    EXPECT_EQ(layout.tabs[0].key_width, 40);
    EXPECT_EQ(layout.tabs[1].caption, "Arabic");
    EXPECT_EQ(layout.tabs[1].columns, 7);
    EXPECT_EQ(layout.tabs[1].key_width, 30);
    EXPECT_EQ(layout.tabs[1].key_height, 20);
    EXPECT_EQ(layout.tabs[2].caption, "");
    EXPECT_EQ(layout.tabs[2].key_height, 25);

    const KeyboardLayout missing = ReadKeyboardLayout(dir.File("none.ini"));
    EXPECT_EQ(missing.title, "Keyboard");
    ASSERT_EQ(missing.tabs.size(), 1u);
    EXPECT_EQ(missing.tabs[0].columns, 7);
    EXPECT_FALSE(missing.captions);
    EXPECT_EQ(missing.row_offset, 0);
    // Zero and a count that is no number fall back to one tab, the same result as an honest 1.
    for (const char *count : {"0", "x", "1"}) {
        WriteText(ini, std::string("[Tabs]\nNoTabs=") + count + "\n");
        EXPECT_EQ(ReadKeyboardLayout(ini).tabs.size(), 1u) << count;
        EXPECT_EQ(ReadKeyboardLayout(ini).row_offset, 0) << count;
    }
}

// Keys row by row from id 50, the rows below the offset, the tab control around them.
TEST(KeyboardText, KeyPlaces) {
    KeyboardTab tab;
    tab.columns = 3;
    tab.key_width = 40;
    tab.key_height = 25;
    // Seven keys in three columns fill rows of 3, 3 and 1. Key 6 is in row 2, so its y is 20 + 52
    // + 2 * 25 = 122; key 2 is two widths right of key 0, 18 + 2 * 40 = 98.
    const KeyboardPlaces p = PlaceKeyboardKeys(7, tab, 52, 10, 20, 2);
    ASSERT_EQ(p.keys.size(), 7u);
    EXPECT_EQ(p.keys[0].id, 50);
    EXPECT_EQ(p.keys[0].x, 18);
    EXPECT_EQ(p.keys[0].y, 72);
    EXPECT_EQ(p.keys[2].x, 98);
    EXPECT_EQ(p.keys[3].x, 18);
    EXPECT_EQ(p.keys[3].y, 97);
    EXPECT_EQ(p.keys[6].id, 56);
    EXPECT_EQ(p.keys[6].y, 122);
    EXPECT_EQ(p.tabs_x, 15);
    EXPECT_EQ(p.tabs_y, 50);
    EXPECT_EQ(p.tabs_width, 124);
    EXPECT_EQ(p.tabs_height, 100) << "three rows and one more";
    EXPECT_TRUE(PlaceKeyboardKeys(0, tab, 0, 0, 0, 2).keys.empty());
}

}  // namespace
