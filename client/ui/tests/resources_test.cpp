// The resource readers: the project's own files read whole, and faulty lines refused with
// their line numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/ui/resources.h"
#include "client/ui/tests/ui_support.h"

namespace {

// Ties the readers to the shipped resource files: a change to dialog 1018, menu 100 or command
// 32781 there has to be followed here.
TEST(UiResources, TheProjectsFilesRead) {
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    UiDialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(1018, &t));
    EXPECT_EQ(t.title, "Input");
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ(t.items[1].id, 6099);
    EXPECT_EQ(t.items[2].style, unsigned(UI_TABSTOP | UI_DEFAULT));
    // An id that no dialog has gives false rather than an empty template.
    EXPECT_FALSE(LoadDialogTemplate(4711, &t));
    UiMenu m;
    ASSERT_TRUE(LoadMenu(100, &m));
    ASSERT_EQ(m.items.size(), 1u);
    ASSERT_TRUE(m.items[0].popup);
    EXPECT_EQ(m.items[0].popup->items.size(), 3u);
    EXPECT_EQ(m.items[0].popup->items[1].flags, unsigned(MF_SEPARATOR));
    EXPECT_EQ(CommandName(32781), "ShowAboutBox");
    // An unknown command gives an empty name, so callers can tell it from a known one.
    EXPECT_EQ(CommandName(1), "");
}

// A program's own folder is read first: its ids win over the common folder's (both have a
// menu 100), and what it lacks comes from the common folder.
TEST(UiResources, TheProgramsFolderComesBeforeTheCommonOne) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    std::string own = (fs::temp_directory_path() / ("kv-ui-own-" + std::to_string(::getpid()))).string();
    fs::create_directories(own + "/bitmaps");
    // Two popups here against one in the common menu 100, so the number of items tells which
    // folder answered.
    std::ofstream(own + "/menus.txt") << "MENU 100\n  POPUP \"A\"\n  END\n  POPUP \"B\"\n  END\nEND\n";
    std::ofstream(own + "/dialogs.txt") << "DIALOG 1018 0 0 10 10 \"Own input\"\nEND\nDIALOG 1015 0 0 10 10 \"Own\"\nEND\n";
    std::ofstream(own + "/strings.txt") << "34044 NEW_USER\n";
    std::ofstream(own + "/bitmaps/903.png") << "png";
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(own);
    UiMenu m;
    ASSERT_TRUE(LoadMenu(100, &m));
    EXPECT_EQ(m.items.size(), 2u);
    UiDialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(1018, &t));
    EXPECT_EQ(t.title, "Own input");
    // Dialog 1000 is missing in a dialogs.txt that does exist, so the fallback works for each id
    // and not just for a whole file.
    ASSERT_TRUE(LoadDialogTemplate(1000, &t));  // only the common folder has it
    EXPECT_EQ(CommandName(34044), "NEW_USER");
    EXPECT_EQ(CommandName(32781), "ShowAboutBox");
    EXPECT_EQ(BitmapPath(903), own + "/bitmaps/903.png");
    EXPECT_EQ(BitmapPath(512), std::string(KV_SOURCE_DIR) + "/client/resources/bitmaps/512.png");
    // Without a file of a kind, that kind is the common folder's.
    fs::remove(own + "/menus.txt");
    // The menus are read anew once the file has gone: the count drops from 2 to the common
    // folder's 1.
    ASSERT_TRUE(LoadMenu(100, &m));
    EXPECT_EQ(m.items.size(), 1u);
    SetProgramResourceFolder("");
    fs::remove_all(own);
}

TEST(UiResources, TextsKeepTheirEscapesAndUtf8) {
    std::vector<UiDialogTemplate> all;
    std::string error;
    // Two layers of escapes: the compiler turns this literal into \"q\" and \\, and the parser
    // turns those into plain quotes and one backslash. The two bytes of the accented letter pass
    // through unchanged.
    ASSERT_TRUE(ParseDialogTemplates("DIALOG 5 0 0 10 10 \"A \\\"q\\\" \\\\ \xC3\xA9\"\nEND\n", &all, &error)) << error;
    EXPECT_EQ(all[0].title, "A \"q\" \\ \xC3\xA9");
}

TEST(UiResources, AnEditMayAskForUpperCase) {
    std::vector<UiDialogTemplate> all;
    std::string error;
    // Style names are joined by a bar in the text and end up as bits of one number.
    ASSERT_TRUE(ParseDialogTemplates("DIALOG 5 0 0 10 10\nEDIT 2 0 0 1 1 TABSTOP|UPPERCASE\nEND\n", &all, &error)) << error;
    ASSERT_EQ(all[0].items.size(), 1u);
    EXPECT_EQ(all[0].items[0].style, unsigned(UI_TABSTOP | UI_UPPERCASE));
}

TEST(UiResources, FaultyLinesAreRefusedWithTheirNumbers) {
    struct Case { const char *text; const char *error; };
    // Each text breaks one rule, and the number in the message is that of the offending line. A
    // missing END has no line of its own, so its message carries none. The id 70000 is refused in
    // the same words as a missing number.
    const Case dialogs[] = {
        {"DIALOG 1 0 0 10\nEND\n", "line 1: expected an id and four numbers"},
        {"DIALOG 1 0 0 10 10\nKNOB 2 0 0 1 1\nEND\n", "line 2: unknown control kind KNOB"},
        {"EDIT 2 0 0 1 1\n", "line 1: control outside a dialog"},
        {"DIALOG 1 0 0 10 10\nEDIT 2 0 0 1 1 BOLD\nEND\n", "line 2: unknown style BOLD"},
        {"DIALOG 1 0 0 10 10 \"open\n", "line 1: unclosed text"},
        {"DIALOG 1 0 0 10 10\n", "dialog without END"},
        {"DIALOG 70000 0 0 10 10\nEND\n", "line 1: expected an id and four numbers"},
        {"DIALOG 1 0 0 10 10\nDIALOG 2 0 0 1 1\n", "line 2: DIALOG inside a dialog"},
        {"DIALOG 1 0 0 10 10 \"a\\n\"\nEND\n", "line 1: unknown escape"},
        {"DIALOG 1 0 0 10 10\n\"EDIT\" 2 0 0 1 1\nEND\n", "line 2: a line starts with a text"},
    };
    for (const auto &c : dialogs) {
        std::vector<UiDialogTemplate> out;
        std::string error;
        EXPECT_FALSE(ParseDialogTemplates(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // An ITEM whose id is not a number is reported as an unknown menu line, not as a bad id.
    const Case menus[] = {
        {"ITEM 1 \"x\"\n", "line 1: ITEM outside a menu"},
        {"MENU 1\nITEM x \"y\"\nEND\n", "line 2: unknown menu line ITEM"},
        {"MENU 1\nPOPUP \"p\"\nEND\n", "menu without END"},
        {"MENU 1\nITEM 3 \"y\" BOLD\nEND\n", "line 2: unknown item flag BOLD"},
    };
    for (const auto &c : menus) {
        std::map<int, UiMenu> out;
        std::string error;
        EXPECT_FALSE(ParseMenus(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::map<int, std::string> table;
    std::string error;
    EXPECT_FALSE(ParseStringTable("1 One\n2\n", &table, &error));
    EXPECT_EQ(error, "line 2: expected <command id> <command name>");
    // Too many controls in one dialog.
    std::string big = "DIALOG 1 0 0 1 1\n";
    for (int i = 0; i <= kMaxTemplateItems; ++i) big += "EDIT 1 0 0 1 1\n";
    std::vector<UiDialogTemplate> out;
    EXPECT_FALSE(ParseDialogTemplates(big, &out, &error));
    EXPECT_EQ(error, "line " + std::to_string(kMaxTemplateItems + 2) + ": too many controls");
}

}  // namespace
