// The process-wide flags of the list: the information-list style (lists of views and pages
// once the frame switches it on) and the link column's setting.
#include <gtest/gtest.h>

#include "client/controls/line_bubble.h"
#include "client/controls/list_box.h"
#include "client/controls/tests/list_support.h"
#include "client/core/settings.h"

namespace {

using InfoStyleTest = ListTest;

// The style is a flag of the class and nothing here switches it off again. The list in the host, a
// dialog, shows that lists outside a view keep their usual look.
TEST_F(InfoStyleTest, ViewListsBecomeInformationLists) {
    WriteCommonSetting("TextListBox", "InfoListBgColor", "240,240,240");
    AListBox::EnableInfoListStyle();
    UiWindow view(UiKind::View);
    view.Create(&host, 50, {0, 0, 500, 350});
    // A view's list loses its caption only when it also shows no selection.
    struct Case {
        UiWindow *owner;
        bool selection_shown, info, caption;
    } cases[] = {{&view, false, true, false}, {&view, true, true, true}, {&host, false, false, true}};
    for (const Case &c : cases) {
        AListBox l(c.owner, 100, false, c.selection_shown);
        l.Create(c.owner, 100, {0, 0, 400, 300});
        l.SetupControl();
        EXPECT_EQ(l.InfoList(), c.info);
        EXPECT_EQ(l.Caption() != nullptr, c.caption);
        l.AddLine(OneSegment("zero"));
        l.AddLine(OneSegment("one"));
        UiPainter p;
        // Row 1 is drawn because the secondary background is used for odd rows.
        l.DrawRow(p, l.ItemRect(1), 1, false);
        uint32_t background = p.Ops()[0].colour, text = 0;
        for (const auto &op : p.Ops())
            if (op.what == "text") text = op.colour;
        if (c.info && !c.selection_shown) {
            EXPECT_EQ(background, 0xF0F0F0u);  // InfoListBgColor
            EXPECT_EQ(text, 0x000000u);        // the button text colour
            // No bubble for an information list without selection.
            app->Send(&l, UI_RBUTTONDOWN, 0, MakePointParam(10, 5));
            EXPECT_FALSE(l.Bubble()->Exists() && l.Bubble()->Visible());
        } else if (c.info) {
            EXPECT_EQ(background, 0xFFCC99u);  // odd rows: SecondaryBgColor
        } else {
            EXPECT_EQ(background, 0xFFFFFFu);
        }
        // The list is destroyed before it leaves scope and before the view that is its parent.
        l.Destroy();
    }
    view.Destroy();
}

TEST_F(InfoStyleTest, TheLinkSettingIsReadAndWritten) {
    WriteCommonSetting("TextListBox", "ShowLineLinkInBubble", "y");
    // A small y counts as well as the Y that SetShowLineLink writes; a longer value such as YES
    // turns the link off.
    AListBox::LoadLinkSetting();
    EXPECT_TRUE(AListBox::GetShowLineLink());
    WriteCommonSetting("TextListBox", "ShowLineLinkInBubble", "YES");  // not one character
    AListBox::LoadLinkSetting();
    EXPECT_FALSE(AListBox::GetShowLineLink());
    AListBox::SetShowLineLink(true);
    char value[8];
    ReadCommonSetting("TextListBox", "ShowLineLinkInBubble", "", value, sizeof value, 1, false);
    EXPECT_STREQ(value, "Y");
    // The flag belongs to the class and would carry over into later tests, so it is switched off.
    AListBox::SetShowLineLink(false);
}

}  // namespace
