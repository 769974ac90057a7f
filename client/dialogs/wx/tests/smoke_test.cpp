// The shared dialog bases on the wx back end under Xvfb: a three-screen dialog switched by its
// tab strip with a field error shown, a scrolling dialog with its grip, a bubble beside a
// focused edit and a dialog splitter framing its focused pane; a screenshot of each is kept
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/dialogs/bubble_message.h"
#include "client/dialogs/dlg_splitter.h"
#include "client/dialogs/screen_dialog.h"
#include "client/dialogs/scroll_dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are created first because ofstream does not make them. Binary mode writes the
// line ends exactly as given.
void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Fills the id with blanks to 40 columns, then adds a separating blank. "ScrollDlg.Static.Top" has
// 20 characters and gets 20 blanks before the separator.
std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

// A fresh data and installation root for Lender (program 3) with the tests' templates.
struct WxRoots {
    std::string path;
    WxRoots() {
        std::string pattern = (fs::temp_directory_path() / "kv-dialogs-wx-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so pattern has to be a
        // writable string. Each test gets a folder of its own.
        path = ::mkdtemp(pattern.data());
        SetDataRoot(path + "/data");
        SetInstallRoot(path + "/install");
        SetProgramNumber(3);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/dialogs/tests/resources");
    }
    // The roots are global, so they are reset before the folder they point to is deleted. The
    // error_code form of remove_all keeps a failed deletion from throwing out of the destructor.
    ~WxRoots() {
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Six edits spread over three screens, two on each, with static 401 as the message line.
// "ScreenDlg" is the prefix under which the tab texts are looked up in window.dat.
class ThreeScreens : public AScreenDialog {
public:
    ThreeScreens() : AScreenDialog(nullptr, "ScreenDlg", 3, 7400) {
        Controls().AddStatic(401, 1);
        for (int id = 402; id <= 407; ++id) Controls().AddEdit(id, 20);
        // The ids of a screen are a list closed by -1: edits 402 and 405 belong to screen 0, 403
        // and 406 to screen 1, 404 and 407 to screen 2.
        SetControlsScreen(0, 402, 405, -1);
        SetControlsScreen(1, 403, 406, -1);
        SetControlsScreen(2, 404, 407, -1);
        // Ties edit 403 to position 8, the number by which a request error names its field.
        // Without it the error in the test could not lead to that edit.
        SetControlPosition(403, 8);
        SetMessageControl(401, 1);
    }
};

TEST(DialogsWxSmoke, ThreeScreenDialogWithAFieldError) {
    WxRoots roots;
    Write(roots.path + "/install/lender/tab/eng/window.dat",
          IdLine("ScreenDlg.Tab.Screen0", "Name") + IdLine("ScreenDlg.Tab.Screen1", "Dates") +
              IdLine("ScreenDlg.Tab.Screen2", "Notes") + IdLine("global.Btn.OK", "OK") +
              IdLine("global.Btn.Cancel", "Cancel"));
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    ThreeScreens dlg;
    dlg.Controls().AddButton(IDOK);
    dlg.Controls().AddButton(IDCANCEL);
    std::string png = Artifact("dialogs_wx_screen_dialog.png");
    int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        ASSERT_NE(dlg.TabControl(), nullptr);
        // The dialog numbers the tabs from 1 in front of the text from window.dat, so tab index 2
        // with "Notes" reads "3. Notes".
        EXPECT_EQ(dlg.TabControl()->TabText(2), "3. Notes");
        // Moves away from the screen with the faulty field, so that the error has to switch
        // screens by itself.
        dlg.TabControl()->SetSelectedTab(2);
        EXPECT_EQ(dlg.CurrentScreen(), 2);
        RequestResult r;
        r.error_code = 20;
        r.error_control_id = 8;
        std::strcpy(r.error_text, "The date is not valid");
        // Control id 8 leads to edit 403, which lies on screen 1. The dialog therefore goes from
        // screen 2 to screen 1, focuses the edit and puts the text into 401.
        dlg.ShowRequestError(r);
        app.RunUntilIdle();
        EXPECT_EQ(dlg.CurrentScreen(), 1);
        EXPECT_EQ(d.FocusedId(), 403);
        EXPECT_EQ(d.Text(401), "The date is not valid");
        EXPECT_EQ(d.Control(401)->TextColour(), AScreenDialog::kMessageColour);
        // Edit 406 shares screen 1 with the faulty field and is shown, while 402 belongs to screen
        // 0 and stays hidden.
        EXPECT_TRUE(d.Control(406)->Visible());
        EXPECT_FALSE(d.Control(402)->Visible());
        EXPECT_TRUE(app.Backend().Capture(dlg, png));
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_TRUE(Kept(png));
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
}

class TallScroll : public AScrollDialog {
public:
    TallScroll() : AScrollDialog(7401, nullptr, "ScrollDlg") {
        Controls().AddStatic(411, 0);
        Controls().AddEdit(412, 20);
    }
    bool OnInitDialog() override {
        UiRect c = ClientRect();
        // Set before the base class initialises, with the bars updated after it. Only the height
        // exceeds the client area: the 100 pixels make 25 units, so a unit is 4 pixels.
        SetContentRect({0, 0, c.Width(), c.Height() + 100});  // 25 units more than it shows
        if (!AScrollDialog::OnInitDialog()) return false;
        UpdateScrollBars();
        return true;
    }
};

TEST(DialogsWxSmoke, ScrollingDialogWithItsGrip) {
    WxRoots roots;
    Write(roots.path + "/install/lender/tab/eng/window.dat", IdLine("ScrollDlg.Static.Top", "Top"));
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    TallScroll dlg;
    std::string png = Artifact("dialogs_wx_scroll_dialog.png");
    // Opened without a modal loop, so the steps run in the test body itself. RunUntilIdle then has
    // to process the pending events before each check, and the test destroys the dialog at its
    // end.
    ASSERT_TRUE(driver.Open(dlg));
    app.RunUntilIdle();
    EXPECT_FALSE(dlg.SizeGrip().Visible());  // scrolling is needed
    EXPECT_EQ(dlg.VerticalMaximum(), 25);
    // A press on the vertical bar's lower arrow scrolls a line of 10 units.
    AScrollBar &bar = dlg.VerticalBar();
    ASSERT_TRUE(bar.Visible());
    // The point is relative to the bar: 3 pixels above its lower edge, which falls on the arrow.
    app.MouseDown(&bar, 5, bar.Rect().Height() - 3);
    app.RunUntilIdle();
    EXPECT_EQ(dlg.VerticalPosition(), 10);
    EXPECT_TRUE(app.Backend().Capture(dlg, png));
    EXPECT_TRUE(Kept(png));
    // Grown to hold the whole content: no bar, the grip in the corner.
    UiRect r = dlg.Rect();
    // The 120 pixels added are more than the 100 that were missing, so nothing is left to scroll
    // and the position of 10 falls back to 0.
    dlg.Move({r.left, r.top, r.right, r.bottom + 120});
    app.RunUntilIdle();
    EXPECT_EQ(dlg.VerticalPosition(), 0);
    EXPECT_FALSE(bar.Visible());
    EXPECT_TRUE(dlg.SizeGrip().Visible());
    UiRect c = dlg.ClientRect();
    EXPECT_EQ(dlg.SizeGrip().Rect().right, c.right);
    EXPECT_EQ(dlg.SizeGrip().Rect().bottom, c.bottom);
    png = Artifact("dialogs_wx_scroll_dialog_grip.png");
    EXPECT_TRUE(app.Backend().Capture(dlg, png));
    EXPECT_TRUE(Kept(png));
    dlg.Destroy();
}

TEST(DialogsWxSmoke, BubbleBesideAFocusedEdit) {
    WxRoots roots;
    UiApp app(MakeWxBackend(true));
    UiFrameWindow form;
    ASSERT_TRUE(form.Create(nullptr, 1, {100, 100, 600, 400}, "Form"));
    UiWindow *edit = form.AddChild(UiKind::Edit, 10, {200, 100, 400, 124});
    form.Show(true);
    app.RunUntilIdle();
    app.SetFocus(edit);
    // The owner's monitor: Xvfb's one screen.
    EXPECT_EQ(app.Backend().WorkAreaOf(form), app.Backend().WorkArea());
    // Two empty rectangles would also compare equal above, so this makes sure that a real work
    // area was found.
    EXPECT_FALSE(app.Backend().WorkAreaOf(form).Empty());
    BubbleMessage bubble;
    ASSERT_TRUE(bubble.Create(&form));
    bubble.SetWidth(160);
    std::string png = Artifact("dialogs_wx_bubble.png");
    bubble.Show("The field is required", {300, 200, 500, 224});
    app.RunUntilIdle();
    EXPECT_TRUE(bubble.Visible());
    // The bubble ends 10 pixels left of the field's left edge, 300 - 10 = 290, and its width of
    // 160 puts the left side at 130. Its bottom at 197 is 3 above the field's top of 200, and it
    // is 20 high.
    EXPECT_EQ(bubble.Rect(), (UiRect{130, 177, 290, 197}));
    EXPECT_TRUE(app.Backend().Capture(bubble, png));
    EXPECT_TRUE(Kept(png));
    bubble.Hide();
    bubble.Destroy();
    form.Destroy();
}

TEST(DialogsWxSmoke, SplitterFramesItsFocusedPane) {
    WxRoots roots;
    UiApp app(MakeWxBackend(true));
    UiFrameWindow dialog;
    ASSERT_TRUE(dialog.Create(nullptr, 1, {100, 100, 500, 420}, "Splitter"));
    ADlgSplitter splitter;
    ASSERT_TRUE(splitter.Create(&dialog, 5, {0, 0, 400, 320}));
    UiWindow *edits[2] = {};
    for (int row = 0; row < 2; ++row) {
        // Each pane holds one edit, so edits[row] can later stand for the pane it lies in.
        UiWindow *pane = splitter.AddChild(UiKind::View, 100 + row, {0, 0, 10, 10});
        edits[row] = pane->AddChild(UiKind::Edit, 200 + row, {10, 10, 200, 34});
        splitter.SetPane(row, pane);
    }
    dialog.Show(true);
    app.RunUntilIdle();
    // Takes a control inside a pane, not the pane itself. edits[1] is a child of the second pane,
    // so row 1 is the one framed.
    ASSERT_TRUE(splitter.SetActivePaneOf(edits[1]));
    app.RunUntilIdle();
    EXPECT_EQ(splitter.FramedRow(), 1);
    std::string png = Artifact("dialogs_wx_splitter.png");
    EXPECT_TRUE(app.Backend().Capture(dialog, png));
    EXPECT_TRUE(Kept(png));
    // The splitter is a child of the dialog and is destroyed before its parent.
    splitter.Destroy();
    dialog.Destroy();
}

}  // namespace
