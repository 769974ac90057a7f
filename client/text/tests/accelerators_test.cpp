// Key names, key texts, the accelerator table's limits and its key map against key-downs of
// the UI interface.
#include <gtest/gtest.h>

#include "client/text/accelerators.h"
#include "client/text/tests/text_support.h"

namespace {

// The flags are sums: 2 in every case, 1 for a VK_ name, 4 for Shift, 8 for Ctrl, 16 for Alt.
// Ctrl+Shift+VK_F5 gives 2+1+4+8 = 15. With a bracketed letter Ctrl adds no flag but turns the key
// into the letter's place in the alphabet, whatever its case: [A] is 1, [x] is 24.
TEST(TextKeyTexts, ParseAndDisplay) {
    struct Case {
        const char *text;
        int flags, key;
    } cases[] = {
        {"Ctrl+Shift+VK_F5", 15, 0x74},
        {"ctrl+[A]", 2, 1},
        {"Ctrl+[x]", 2, 24},
        {"Shift+[a]", 6, 'a'},
        {"VK_F5+Ctrl", 11, 0},  // the name must run to the end
        {"Alt+VK_RETURN", 19, 0x0D},
        {"alt+vk_f24", 19, 0x87},
    };
    for (const Case &c : cases) {
        uint8_t flags = 0;
        uint16_t key = 0;
        // The answer is 1 even for "VK_F5+Ctrl", whose key comes out as 0, so a caller must look
        // at the key as well.
        EXPECT_EQ(AcceleratorTable::ParseKeyText(c.text, &flags, &key), 1) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
    }
    EXPECT_EQ(AcceleratorTable::ParseKeyText(nullptr, nullptr, nullptr), 0);

    struct Shown {
        const char *text, *shown;
    } shown[] = {{"Ctrl+VK_F5", "Ctrl+F5"}, {"Alt+[s]", "Alt+s"}, {"Ctrl+Q", ""}};
    // "Ctrl+Q" has neither a VK_ name nor brackets and is displayed as an empty text.
    for (const Shown &s : shown) {
        std::string out;
        AcceleratorTable::KeyTextForDisplay(s.text, &out);
        EXPECT_EQ(out, s.shown) << s.text;
    }
    EXPECT_EQ(VirtualKeyFromName("vk_numpad7"), 0x67);
    EXPECT_EQ(VirtualKeyFromName("VK_F25"), 0);
    EXPECT_EQ(VirtualKeyFromName(nullptr), 0);
    EXPECT_EQ(VirtualKeyName(0x91), "VK_SCROLL");
    EXPECT_EQ(VirtualKeyName(0x41), "");
}

TEST(TextAcceleratorTables, LimitsAndChanges) {
    AcceleratorTable t;
    EXPECT_EQ(t.GetHandle(), nullptr);
    // All hundred entries carry the same key text: the table does not refuse a key that is already
    // taken.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(t.AddKey(1000 + i, "Ctrl+VK_F1", false), 1);
    EXPECT_EQ(t.AddKey(2000, "Ctrl+VK_F2", true), 0);  // the 101st
    EXPECT_EQ(t.AddKey(2000, nullptr, true), 0);
    EXPECT_EQ(t.Count(), 100);
    EXPECT_EQ(t.RemoveKey(1000), 1);
    EXPECT_NE(t.GetHandle(), nullptr);
    EXPECT_EQ(t.RemoveKey(1000), 0);
    // The entries behind a removed one move up. 99 remain at indexes 0 to 98, so index 99 is out
    // of range below.
    EXPECT_EQ(t.EntryAt(0)->command, 1001);
    EXPECT_EQ(t.ChangeKey(1001, "Alt+[z]"), 1);
    EXPECT_EQ(t.FindCommand(1001)->key, 'z');
    EXPECT_EQ(t.FindCommand(1001)->flags, 18);
    EXPECT_EQ(t.ChangeKey(5, "Alt+[z]"), 0);
    EXPECT_EQ(t.RemoveAt(99), 0);
    EXPECT_EQ(t.EntryAt(99), nullptr);
}

// Gives FILE_PRINT its own key and hands other names back unchanged; a name that comes back as
// itself leaves the default key in force, as FILE_OPEN shows.
std::string OverrideText(const char *name) {
    return std::string(name) == "FILE_PRINT" ? "Ctrl+[p]" : std::string(name);
}

class Owner : public UiWindow {
public:
    Owner() : UiWindow(UiKind::Frame) {}
    // A key-down goes to the table first, which sends a match back to this window as UI_COMMAND,
    // where OnMessage records it.
    bool PreTranslateKey(const UiKey &key) override { return table.TranslateKey(this, key); }
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == UI_COMMAND) commands.push_back(int(e.wparam));
        return 0;
    }
    AcceleratorTable table;
    std::vector<int> commands;
};

class TextKeyMaps : public TextTest {};

TEST_F(TextKeyMaps, TheKeyMapAnswersKeyDowns) {
    Owner owner;
    ASSERT_TRUE(owner.Create(nullptr, 1, {0, 0, 400, 300}));
    app->SetMainWindow(&owner);
    SetAcceleratorTextHook(OverrideText);
    owner.table.AddKey(101, "Ctrl+Shift+VK_F5", false);
    owner.table.AddKey(102, "ctrl+[A]", false);
    owner.table.AddKeyWithOverride(103, "FILE_PRINT", "Ctrl+[o]", false);
    owner.table.AddKeyWithOverride(104, "FILE_OPEN", "Alt+VK_RETURN", true);
    // The hook is gone before the first key-down, yet Ctrl+P still works: the key text is settled
    // when the entry is added.
    SetAcceleratorTextHook(nullptr);

    app->KeyDown({0x74, 0, UI_MOD_CTRL | UI_MOD_SHIFT, 0});
    app->KeyDown({0x74, 0, UI_MOD_CTRL, 0});  // Shift missing: no command
    app->KeyDown({'A', 0, UI_MOD_CTRL, 0});
    app->KeyDown({'P', 0, UI_MOD_CTRL, 0});
    app->KeyDown({'O', 0, UI_MOD_CTRL, 0});   // replaced by the command table's text
    app->KeyDown({VK_RETURN, 0, UI_MOD_ALT, 0});
    // Command 101 therefore arrives as 65536 + 101 = 65637. Six key-downs give four commands.
    const int from = 1;  // accelerator notification in the high word
    EXPECT_EQ(owner.commands, (std::vector<int>{101 | from << 16, 102 | from << 16,
                                                103 | from << 16, 104 | from << 16}));
}

}  // namespace
