// The base helpers over the interface: sounds, key state, the move state of a list, the input
// method's code page, and the fixed metrics of the painter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "client/core/settings.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"
#include "client/ui/tests/ui_support.h"

namespace {

using UiHelpers = UiTest;

// The names are spelt in mixed case on purpose: the lookup must not depend on it. "ok" and
// "DEFAULT" share one beep, and the recorded list also checks the order of the calls.
TEST_F(UiHelpers, SoundsGoThroughTheBackEnd) {
    auto &b = static_cast<HeadlessBackend &>(app->Backend());
    for (const char *name : {"ok", "DEFAULT", "Asterisk", "EXCLAMATION", "hand", "QUESTION", "BEEP"})
        EXPECT_EQ(PlaySystemSound(name), 1) << name;
    EXPECT_EQ(b.Sounds(), (std::vector<std::string>{"beep:5", "beep:5", "beep:1", "beep:2",
                                                    "beep:3", "beep:4", "beep:0"}));
    EXPECT_FALSE(PlaySoundFile(nullptr));
    EXPECT_FALSE(PlaySoundFile(""));
    EXPECT_FALSE(PlaySoundFile("/nonexistent/ding.wav"));
    // A text file will do here: the call needs a file that exists, and the headless back end
    // records the path.
    std::string wav = std::string(KV_SOURCE_DIR) + "/client/resources/strings.txt";
    EXPECT_TRUE(PlaySoundFile(wav.c_str()));
    EXPECT_EQ(b.Sounds().back(), "wave:" + wav);
}

TEST_F(UiHelpers, KeyStateFollowsTheKeysPressed) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 10, 10}));
    app->SetMainWindow(&w);
    bool shift_seen = false, ctrl_seen = false;
    // The modifiers are sampled while the key is being delivered, because PressKey has cleared
    // them by the time it returns.
    w.On(UI_KEYDOWN, [&](const UiEvent &) {
        shift_seen = IsShiftKeyDown();
        ctrl_seen = IsCtrlKeyDown();
        return 0;
    });
    app->SetFocus(&w);
    EXPECT_FALSE(IsInsertToggled());
    driver->ActIn(w);
    // Insert is a toggle: the first press turns it on, the key in between leaves it alone, and the
    // second press turns it off.
    driver->PressKey(VK_INSERT);
    EXPECT_TRUE(IsInsertToggled());
    driver->PressKey('A', UI_MOD_SHIFT | UI_MOD_CTRL);
    EXPECT_TRUE(shift_seen);
    EXPECT_TRUE(ctrl_seen);
    EXPECT_FALSE(IsShiftKeyDown());  // released after the press
    driver->PressKey(VK_INSERT);
    EXPECT_FALSE(IsInsertToggled());
}

TEST_F(UiHelpers, ListMoveState) {
    UiWindow dlg;
    ASSERT_TRUE(dlg.Create(nullptr, 1, {0, 0, 100, 100}));
    UiWindow *single = dlg.AddChild(UiKind::ListBox, 2, {});
    UiWindow *multi = dlg.AddChild(UiKind::ListBox, 3, {}, "", UI_EXTENDEDSELECT);
    for (int i = 0; i < 3; ++i) {
        single->AddItem("x");
        multi->AddItem("x");
    }
    struct Case { UiWindow *list; int sel; bool up, down; };
    const Case cases[] = {
        {single, -1, false, false}, {single, 0, false, true}, {single, 1, true, true},
        {single, 2, true, false}, {multi, 1, false, false},
    };
    for (const auto &c : cases) {
        c.list->SetSelection(c.sel);
        // Both start as true, so a case that expects false fails if the helper leaves them
        // unwritten.
        bool up = true, down = true;
        GetListMoveState(c.list, &up, &down);
        EXPECT_EQ(up, c.up) << c.sel;
        EXPECT_EQ(down, c.down) << c.sel;
    }
    // A single line is first and last at once, so it can move neither way.
    UiWindow *one = dlg.AddChild(UiKind::ListBox, 4, {});
    one->AddItem("only");
    one->SetSelection(0);
    bool up, down;
    GetListMoveState(one, &up, &down);
    EXPECT_FALSE(up || down);
}

TEST_F(UiHelpers, ImeCodePageIsASetting) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/kv_ui_ime_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/install");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    // With nothing written yet the code page reads as 0.
    EXPECT_EQ(ReadImeCodePage(), 0);
    ASSERT_EQ(WriteCommonSetting("Main", "ImeCodePage", "936"), 1);
    EXPECT_EQ(ReadImeCodePage(), 936);
    // The roots are global and must not go on pointing at the folder removed below.
    SetDataRoot("");
    SetInstallRoot("");
    std::filesystem::remove_all(root);
}

TEST_F(UiHelpers, PainterMetricsAreFixed) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 100, 100}));
    UiPainter &p = PainterOf(w);
    // Height 16: 8 pixels below U+0080, 9 up to U+024F, 16 above.
    EXPECT_EQ(p.TextWidth("ab"), 16);
    EXPECT_EQ(p.TextWidth("\xC3\xA9"), 9);
    EXPECT_EQ(p.TextWidth("\xE4\xB8\xAD"), 16);
    // "one two" takes 7 * 8 = 56 of the 60 pixels, and "three" no longer fits. A word wider than
    // the limit is kept whole on its own line, as the next check shows.
    EXPECT_EQ(p.Wrap("one two three", 60), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(p.Wrap("unbreakableword x", 40), (std::vector<std::string>{"unbreakableword", "x"}));
    EXPECT_EQ(p.TextHeight("one two three", 60), 2 * p.LineHeight());
    // Positions outside the text are clamped to its ends, 0 and 3. Pixel 9 lies just past the
    // first character, which is 8 wide, and gives 1.
    EXPECT_EQ(p.HitTest("abc", -3), 0);
    EXPECT_EQ(p.HitTest("abc", 9), 1);
    EXPECT_EQ(p.HitTest("abc", 99), 3);

    UiGdiObject big;
    big.font.height = 32;
    SelectGdiObject(&p, &big);
    // Selecting null keeps the font chosen before: two characters of 16 pixels still make 32.
    SelectGdiObject(&p, nullptr);
    EXPECT_EQ(p.TextWidth("ab"), 32);
    FillClientArea(&w, 0x112233);
    ASSERT_FALSE(p.Ops().empty());
    EXPECT_EQ(p.Ops().back().what, "fill");
    EXPECT_EQ(p.Ops().back().rect, (UiRect{0, 0, 100, 100}));
}

}  // namespace
