// Property pages as control-table hosts, and the resizable sheet: page rectangles, anchored
// sheet controls and the minimum size.
#include <gtest/gtest.h>

#include "client/controls/buttons.h"
#include "client/controls/frame_services.h"
#include "client/core/settings.h"
#include "client/frame/sheets.h"
#include "client/frame/tests/frame_support.h"

namespace {

// Tests property pages inside a CResizablePropertySheet: each test builds a sheet, opens it with
// Setup and reads back rectangles, texts or recorded commands. TestPage fills its control table in
// the constructor but its resizer only in OnInitDialog, when the page is being opened. The tests
// add their pages before Setup and declare them before the sheet, so the sheet, which is handed
// their addresses, is destroyed first.
constexpr int kTemplate = 7152;
// Just the address is used: as a non-null owner it lets a page bind its control table.
int g_owner;

class TestPage : public ABasePropertyPage {
public:
    TestPage(const std::string &name, std::vector<int> resized = {})
        : ABasePropertyPage(&g_owner, name, kTemplate, name), resized_(std::move(resized)) {
        Controls().AddStatic(101, 0);
        Controls().AddCheck(102);
    }

protected:
    bool OnInitDialog() override {
        // Registered before the base's OnInitDialog runs. The default empty list adds nothing.
        for (int id : resized_) PageResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
        return ABasePropertyPage::OnInitDialog();
    }

private:
    std::vector<int> resized_;
};

using SheetsTest = FrameTest;

// The sheet's own control (the pages have controls with the same ids).
UiWindow *Own(UiWindow &sheet, int id) {
    // Looks at direct children only, so controls that belong to a page are not reached. Null when
    // no id matches.
    for (UiWindow *c : sheet.Children())
        if (c->Id() == id) return c;
    return nullptr;
}

TEST_F(SheetsTest, PagesBindOnlyWithAnOwner) {
    Program("window.dat", IdLine("PageOne.Static.Name", "Borrower") +
                              IdLine("global.Static.Name", "Anyone"));
    ABasePropertyPage plain(kTemplate);
    plain.Controls().AddStatic(101, 0);  // never bound: the page has no owner
    TestPage named("PageOne");
    CResizablePropertySheet sheet("Sheet");
    sheet.AddSheetPage(&plain);
    sheet.AddSheetPage(&named);
    ASSERT_TRUE(sheet.Setup(nullptr, {0, 0, 500, 400}));
    EXPECT_EQ(plain.Item(101)->Text(), "Name");
    EXPECT_EQ(dynamic_cast<AStaticText *>(plain.Item(101)), nullptr);
    // Both lines of window.dat fit control 101; the page's own key wins over the global one.
    EXPECT_EQ(named.Item(101)->Text(), "Borrower");
    EXPECT_NE(dynamic_cast<VembaCheckBox *>(named.Item(102)), nullptr);
    // A key is built from page name, kind and the control's text: 101 has the text Name, while the
    // key of 102 ends at the dot.
    EXPECT_EQ(named.Controls().KeyList(),
              (std::vector<std::string>{"PageOne.Static.Name", "PageOne.Check."}));
    sheet.Destroy();
}

TEST_F(SheetsTest, FailedPageCheckLeavesThePageInTheSheet) {
    TestPage page("PageOne", {101});
    CResizablePropertySheet sheet("Sheet");
    sheet.AddSheetPage(&page);
    // Queued before Setup because the box comes up while the sheet opens. It names control 98, not
    // the registered 101.
    driver->ExpectBox("Dialog: PageOne\nMismatch in AddToResizer:\nControl ID = 98", IDOK);
    ASSERT_TRUE(sheet.Setup(nullptr, {0, 0, 500, 400}));
    EXPECT_EQ(sheet.ActivePage(), 0);
    EXPECT_TRUE(page.Exists());
    EXPECT_TRUE(page.Visible());
    EXPECT_FALSE(sheet.Ended());
    sheet.Destroy();
}

TEST_F(SheetsTest, ResizingKeepsThePageRectangleAndStopsAtTheInitialSize) {
    TestPage one("PageOne"), two("PageTwo");
    CResizablePropertySheet sheet("Sheet");
    sheet.AddSheetPage(&one);
    sheet.AddSheetPage(&two);
    ASSERT_TRUE(sheet.Setup(nullptr, {10, 10, 510, 410}));
    ASSERT_TRUE(sheet.SetActivePage(1));
    // Taken before the first Move, as the base that the later rectangles are measured against.
    UiRect page = sheet.InitialPageRect();
    ASSERT_TRUE(Own(sheet, IDOK) && Own(sheet, CResizablePropertySheet::kTabStrip));
    UiRect ok = Own(sheet, IDOK)->Rect();
    UiRect tabs = Own(sheet, CResizablePropertySheet::kTabStrip)->Rect();

    sheet.Move({10, 10, 610, 460});  // 100 wider, 50 higher
    UiRect grown{page.left, page.top, page.right + 100, page.bottom + 50};
    EXPECT_EQ(two.Rect(), grown);
    // Page one is not the active page, yet it has to follow the sheet too.
    EXPECT_EQ(one.Rect(), grown);
    UiRect moved_ok = Own(sheet, IDOK)->Rect();
    EXPECT_EQ(moved_ok, (UiRect{ok.left + 100, ok.top + 50, ok.right + 100, ok.bottom + 50}));
    UiRect stretched = Own(sheet, CResizablePropertySheet::kTabStrip)->Rect();
    EXPECT_EQ(stretched.left, tabs.left);
    EXPECT_EQ(stretched.Width(), tabs.Width() + 100);

    sheet.Move({10, 10, 300, 200});  // smaller than it opened
    // The move asked for 290 x 190; the sheet stops at the 500 x 400 it opened with, which puts
    // the page back at its first rectangle.
    EXPECT_EQ(sheet.Rect().Width(), 500);
    EXPECT_EQ(sheet.Rect().Height(), 400);
    EXPECT_EQ(two.Rect(), page);
    sheet.Destroy();
}

class KeyPage : public TestPage {
public:
    KeyPage() : TestPage("KeyPage") { Accelerators().AddKey(5002, "Ctrl+[K]", true); }
    std::vector<int> commands;

protected:
    bool OnCommand(int id, int code) override {
        // Commands with another code go on to the base unrecorded.
        if (code == 1) commands.push_back(id);
        return TestPage::OnCommand(id, code);
    }
};

TEST_F(SheetsTest, PageKeysThenTheFramesInEveryProgram) {
    FrameKeys frame;
    SetFrameServices(&frame);
    for (int program : {3, 4}) {
        SetProgramNumber(program);
        KeyPage page;
        CResizablePropertySheet sheet("Sheet");
        sheet.AddSheetPage(&page);
        ASSERT_TRUE(sheet.Setup(nullptr, {0, 0, 500, 400}));
        app->SetFocus(page.Item(102));
        // With the focus in a control of the page, Ctrl+K becomes the page's command 5002, Ctrl+M
        // goes on to the frame, and Ctrl+Q is recorded by neither.
        for (int vk : {'K', 'M', 'Q'}) app->KeyDown({vk, 0, UI_MOD_CTRL, 0});
        EXPECT_EQ(page.commands, std::vector<int>{5002}) << program;
        sheet.Destroy();
    }
    // The frame object outlives the loop, so it holds one M for each of the two programs.
    EXPECT_EQ(frame.keys, (std::vector<int>{'M', 'M'}));
    // The services object is a local, so the pointer to it is cleared before it goes out of scope.
    SetFrameServices(nullptr);
}

}  // namespace
