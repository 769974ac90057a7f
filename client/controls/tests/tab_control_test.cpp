// The tab strip: rows and their shift, the painted outline, clicks by the painted geometry,
// the arrow keys, code 800 and the FgColor setting.
#include <gtest/gtest.h>

#include "client/controls/tests/fields_support.h"
#include "client/core/settings.h"
#include "client/ui/painter.h"

namespace {

class TabControlTest : public FieldsTest {
protected:
    ATabControl *Open(FieldsHost &host) {
        EXPECT_TRUE(driver->Open(host));
        ATabControl *tabs = host.Tabs();
        const char *names[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
        tabs->SetTabCount(10);
        tabs->SetTabsPerRow(4);
        tabs->SetRowHeight(25);
        for (int i = 0; i < 10; ++i) tabs->SetTabText(i, names[i]);
        tabs->SetTabText(3, nullptr);  // no caption: ignored
        return tabs;
    }
    static bool HasLine(const UiWindow &w, const UiRect &r, uint32_t colour) {
        for (const auto &op : Ops(w, "line"))
            if (op.rect == r && op.colour == colour) return true;
        return false;
    }
};

TEST_F(TabControlTest, TenTabsInThreeStaggeredRows) {
    FieldsHost host;
    ATabControl *tabs = Open(host);
    EXPECT_EQ(tabs->GetRowCount(), 3);
    EXPECT_EQ(tabs->TabText(3), "4. Four");
    EXPECT_EQ(tabs->TabText(9), "10. Ten");
    double x0, x1;
    int top;
    tabs->TabSpan(0, &x0, &x1, &top);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(top, 0);
    tabs->TabSpan(8, &x0, &x1, &top);  // the third row holds tabs 9 and 10
    EXPECT_EQ(x0, 20);
    EXPECT_EQ(top, 40);
    tabs->TabSpan(9, &x0, &x1, &top);
    EXPECT_EQ(x0, 412 / 4.0 + 20);  // usable width 432 - 30 + 10

    app->Paint(tabs);
    std::string texts;
    for (const auto &op : Ops(*tabs, "text")) texts += op.text;
    EXPECT_NE(texts.find("10. Ten"), std::string::npos);
    EXPECT_NE(texts.find("1. One"), std::string::npos);
    int dark = 0;
    for (const auto &op : Ops(*tabs, "line")) dark += op.colour == 0;
    EXPECT_EQ(dark, 20);  // two black lines a tab
    // The last tab's bottom edge is white until it is selected (open towards its page).
    UiRect bottom{123, 63, 226, 63};
    EXPECT_TRUE(HasLine(*tabs, bottom, kWhite));
    tabs->SetSelectedTab(9);
    app->Paint(tabs);
    EXPECT_FALSE(HasLine(*tabs, bottom, kWhite));
    EXPECT_EQ(tabs->GetRowCount(), 3);
    tabs->SetTabsPerRow(0);
    EXPECT_EQ(tabs->GetRowCount(), 1);
    host.Destroy();
}

TEST_F(TabControlTest, ClicksFollowThePaintingAndKeysMoveTheSelection) {
    FieldsHost host;
    ATabControl *tabs = Open(host);
    host.received.clear();
    struct Click { int x, y, selects; } clicks[] = {
        {5, 5, 0},
        {111, 22, 4},   // row 2 starts 10 px right: left of tab 6's edge is tab 5
        {115, 22, 5},
        {300, 50, -1},  // right of the last tab of the short row
        {130, 50, 9},
    };
    for (const Click &c : clicks) {
        tabs->SetSelectedTab(7);
        host.received.clear();
        app->MouseDown(tabs, c.x, c.y);
        EXPECT_EQ(tabs->GetSelectedTab(), c.selects < 0 ? 7 : c.selects) << c.x << "," << c.y;
        EXPECT_EQ(host.Notes(kTabsId), c.selects < 0 ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"800"});
    }

    app->SetFocus(tabs);
    struct Move { int from, vk, to; } moves[] = {
        {6, VK_DOWN, 9}, {9, VK_DOWN, 9}, {9, VK_UP, 5}, {1, VK_UP, 1}, {4, VK_LEFT, 4},
        {5, VK_LEFT, 4}, {9, VK_RIGHT, 9}, {3, VK_RIGHT, 3}, {2, VK_RIGHT, 3},
    };
    for (const Move &m : moves) {
        tabs->SetSelectedTab(m.from);
        host.received.clear();
        Key(m.vk);
        EXPECT_EQ(tabs->GetSelectedTab(), m.to) << m.from << " " << m.vk;
        EXPECT_TRUE(host.Notes(kTabsId).empty());  // arrows move without code 800
    }
    host.Destroy();
}

TEST_F(TabControlTest, TextColourComesFromAnElevenCharacterSetting) {
    FieldsHost host;
    ATabControl *tabs = Open(host);
    EXPECT_EQ(tabs->TextColour(), Rgb(0, 0, 128));
    EXPECT_EQ(tabs->BackgroundColour(), Rgb(192, 192, 192));
    WriteCommonSetting("ATabControl", "FgColor", "255,0,0");
    tabs->ReloadColours();
    EXPECT_EQ(tabs->TextColour(), Rgb(0, 0, 128));
    WriteCommonSetting("ATabControl", "FgColor", "255,000,000");
    tabs->ReloadColours();
    EXPECT_EQ(tabs->TextColour(), Rgb(255, 0, 0));
    tabs->SetBackgroundColour("010,020,030");
    EXPECT_EQ(tabs->BackgroundColour(), Rgb(10, 20, 30));
    tabs->SetTextColour("1,2,3");  // not the eleven-character form: kept
    EXPECT_EQ(tabs->TextColour(), Rgb(255, 0, 0));
    host.Destroy();
}

}  // namespace
