// Menus with UTF-8 texts, long menus broken into columns, pop-up menus, list-box selection
// and control notifications.
#include <gtest/gtest.h>

#include "client/ui/menu.h"
#include "client/ui/painter.h"
#include "client/ui/tests/ui_support.h"

namespace {

using UiMenus = UiTest;

// Positions are counted from 1, so an entry is the number of the item that carries the break flag
// and itself opens the new column: 40 means m.items[39].
std::vector<int> Breaks(const UiMenu &m) {
    std::vector<int> at;
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].flags & MF_MENUBARBREAK) at.push_back(int(i) + 1);
    return at;
}

TEST_F(UiMenus, APopUpMenuAnswersAnEnabledItemOnly) {
    UiWindow owner(UiKind::Dialog);
    ASSERT_TRUE(owner.Create(nullptr, 0, {10, 10, 200, 200}, "Owner"));
    UiMenu m;
    AppendMenuUtf8(&m, MF_STRING, 101, "Copy");
    AppendMenuUtf8(&m, MF_GRAYED, 102, "Paste");
    AppendMenuUtf8(&m, MF_SEPARATOR, 0, nullptr);
    auto sub = std::make_shared<UiMenu>();
    AppendMenuUtf8(sub.get(), MF_STRING, 201, "Deeper");
    // The sub-menu hangs on an entry whose own id is 0, so an answer of 201 can only be found by
    // searching below the top level.
    m.items.push_back({MF_POPUP, 0, "More", sub, 0});
    // Nothing queued: the headless back end chooses nothing.
    EXPECT_EQ(app->TrackPopupMenu(&owner, m, 50, 60), 0);
    app->QueuePopupMenuAnswer(101);
    EXPECT_EQ(app->TrackPopupMenu(&owner, m, 50, 60), 101);
    app->QueuePopupMenuAnswer(201);  // an item of a sub-menu
    EXPECT_EQ(app->TrackPopupMenu(&owner, m, 50, 60), 201);
    // Three ways to be refused: 102 is there but grayed, 0 is the id that the separator and the
    // "More" entry carry, and 999 is in no menu. Each comes back as 0, the same as choosing
    // nothing.
    for (int refused : {102, 0, 999}) {
        app->QueuePopupMenuAnswer(refused);
        EXPECT_EQ(app->TrackPopupMenu(&owner, m, 50, 60), 0) << refused;
    }
    // A refused answer still counts as a shown menu: one call with nothing queued, two accepted
    // and three refused make six.
    EXPECT_EQ(app->ShownPopupMenus().size(), 6u);
    EXPECT_EQ(app->ShownPopupMenus()[0].items[1].text, "Paste");
    // No owner or an empty menu: nothing shown.
    EXPECT_EQ(app->TrackPopupMenu(nullptr, m, 0, 0), 0);
    EXPECT_EQ(app->TrackPopupMenu(&owner, UiMenu{}, 0, 0), 0);
    EXPECT_EQ(app->ShownPopupMenus().size(), 6u);
    owner.Destroy();
}

TEST_F(UiMenus, LongMenusBreakWhereTheWorkAreaEnds) {
    auto &b = static_cast<HeadlessBackend &>(app->Backend());
    b.SetDesktop({0, 0, 1280, 820}, {0, 0, 1280, 800});  // 40 items of 20 pixels
    UiMenu m;
    for (int i = 1; i <= 60; ++i) AppendMenuUtf8(&m, MF_STRING, 1000 + i, ("Item " + std::to_string(i)).c_str());
    SplitLongMenu(&m);
    // Heights add up until they reach the area: the 40th item brings the sum to 40 * 20 = 800, so
    // it takes the break. The 20 items after it end at 44 + 20 * 20 = 444, well short of a second
    // one.
    EXPECT_EQ(Breaks(m), (std::vector<int>{40}));
    EXPECT_EQ(m.items[39].id, 1040);
    EXPECT_EQ(m.items[39].text, "Item 40");

    // A taller area: the old break goes, new ones follow the caption's height after a break.
    b.SetDesktop({0, 0, 1280, 1000}, {0, 0, 1280, 500});  // 25 items
    // The work area's 500 pixels count here, not the desktop's 1000. Item 25 reaches 25 * 20 = 500
    // and breaks; from 44, 22 more items give 484 and the 23rd gives 504, so the next break is on
    // item 25 + 23 = 48.
    ResplitLongMenu(&m);
    // 25 items fill the first column; each later one starts at 20 + 24 = 44 pixels.
    EXPECT_EQ(Breaks(m), (std::vector<int>{25, 48}));
    // A null menu is accepted and simply returns.
    ResplitLongMenu(nullptr);

    // Separators count half an item.
    UiMenu s;
    for (int i = 0; i < 30; ++i) AppendMenuUtf8(&s, i % 2 ? MF_SEPARATOR : MF_STRING, i % 2 ? 0 : i + 1, i % 2 ? nullptr : "x");
    ResplitLongMenu(&s);
    EXPECT_EQ(Breaks(s), (std::vector<int>{}));  // 15 items + 15 halves = 450 < 500
}

TEST_F(UiMenus, ArabicTextRoundTripsAsUtf8) {
    const char *arabic = "\xD8\xA7\xD9\x84\xD9\x81\xD9\x87\xD8\xB1\xD8\xB3";  // "الفهرس"
    UiMenu m;
    ASSERT_TRUE(AppendMenuUtf8(&m, MF_STRING, 1, "First"));
    // Inserting at position 0 pushes "First" down, which is why the Arabic item is looked up at
    // index 0 below.
    ASSERT_TRUE(InsertMenuUtf8(&m, 0, MF_STRING, 2, arabic));
    ASSERT_TRUE(AppendMenuUtf8(&m, MF_SEPARATOR, 0, nullptr));
    EXPECT_FALSE(AppendMenuUtf8(nullptr, 0, 1, "x"));
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[0].text, arabic);
    EXPECT_EQ(m.items[0].id, 2);
    // The null text of a separator is kept as an empty string.
    EXPECT_EQ(m.items[2].text, "");
}

TEST_F(UiMenus, ListSelectionAndNotifications) {
    UiWindow dlg;
    ASSERT_TRUE(dlg.Create(nullptr, 1, {0, 0, 100, 100}));
    UiWindow *multi = dlg.AddChild(UiKind::ListBox, 10, {0, 0, 50, 50}, "", UI_MULTISELECT);
    for (int i = 0; i < 12; ++i) multi->AddItem("line");
    // A null list with the count -1 stands for every line; the result is the number of lines set,
    // here 12.
    EXPECT_EQ(SetListBoxSelection(multi, nullptr, -1, true), 12);
    EXPECT_TRUE(multi->IsSelected(11));
    const int some[] = {2, 5};
    // Only the listed lines change, counted from 0: 2 and 5 are cleared while 4 between them stays
    // selected.
    EXPECT_EQ(SetListBoxSelection(multi, some, 2, false), 2);
    EXPECT_FALSE(multi->IsSelected(5));
    EXPECT_TRUE(multi->IsSelected(4));
    EXPECT_EQ(SetListBoxSelection(multi, nullptr, -1, false), 12);
    EXPECT_EQ(multi->Selection(), -1);

    std::vector<int64_t> got;
    dlg.On(UI_COMMAND, [&](const UiEvent &e) {
        got.push_back(e.wparam);
        return 5;
    });
    // Sending runs the handler at once and hands back its answer, 5; posting only reports whether
    // the message was queued, so the second entry of got appears after RunUntilIdle.
    EXPECT_EQ(SendControlNotification(&dlg, multi, 1), 5);
    EXPECT_EQ(SendControlNotification(nullptr, multi, 1), 0);
    EXPECT_TRUE(PostControlNotification(&dlg, multi, 2));
    EXPECT_FALSE(PostControlNotification(&dlg, nullptr, 2));
    app->RunUntilIdle();
    // The notification code sits above the low 16 bits and the control's id in them: code 1 from
    // control 10 is 65536 + 10 = 65546. The calls with a null window or control add nothing.
    EXPECT_EQ(got, (std::vector<int64_t>{(1 << 16) | 10, (2 << 16) | 10}));

    SetWindowBkColor(&dlg, 0x00FF00);
    EXPECT_EQ(dlg.BackColour(), 0x00FF00u);
    EXPECT_FALSE(SetWindowIconResource(&dlg, 4242, true));  // no such bitmap
}

}  // namespace
