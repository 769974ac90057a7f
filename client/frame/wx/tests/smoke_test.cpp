// The base dialog on the wx back end under Xvfb: the caption-kinds dialog opened in a
// right-to-left language with captions from window.dat, its controls mirrored, and the login
// dialog with typed capitals; a screenshot of each kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/base_dialog.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/frame/customize.h"
#include "client/frame/form_view.h"
#include "client/frame/login.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/hot_key.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Runs dialogs, a form and a toolbar as real wx windows and checks their texts, states, geometry
// and screenshots. Each test makes a WxRoots first, puts the text files it needs under that root,
// and only then starts a UiApp with a UiTestDriver. A modal dialog blocks its caller, so its
// checks sit in a callback that the driver runs while the dialog is open, and the button pressed
// at the callback's end lets the call return. Tables and text resources are handed to the process
// as plain pointers to locals, so a test sets the pointer back to null while the local still
// lives.
void Write(const std::string &path, const std::string &text) {
    // The missing folders are made here, so a caller can name a deep path under a root that is
    // still empty.
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the next line of the test runs.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds one line of a text table: the id padded with blanks to 40 columns, one more blank, then
// the text. "EXIT" gets 36 blanks, so its text starts at offset 41. resize also shortens, so an id
// of more than 40 characters would lose its end.
std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

// A fresh data and installation root for Lender (program 3) with the shipped resources; gone
// again at the end of the test.
struct WxRoots {
    // The one folder that holds both the data and the installation root, so removing it clears
    // everything the test wrote.
    std::string path;
    WxRoots() {
        // The pattern has to be a string of its own that can be written to: mkdtemp replaces the
        // six X's in place with a unique ending, which keeps tests running at the same time apart.
        std::string pattern = (fs::temp_directory_path() / "kv-frame-wx-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        SetDataRoot(path + "/data");
        SetInstallRoot(path + "/install");
        SetProgramNumber(3);
        // The resources are read from the source tree and not from the temporary folder, so the
        // destructor's remove_all does not reach them.
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    }
    ~WxRoots() {
        SetDataRoot("");
        SetInstallRoot("");
        // With an error code, remove_all reports a failed removal instead of throwing. An
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(FrameWxSmoke, RightToLeftDialogWithCaptions) {
    WxRoots roots;
    const std::string &root = roots.path;
    // The language's code here and the folder "heb" in the next path belong together: the captions
    // below are expected from that folder's window.dat.
    Write(root + "/install/vembacom/tab/conv_lng.dat", "HEB R Hebrew\n");
    Write(root + "/install/lender/tab/heb/window.dat",
          IdLine("TestDlg.Title", "Right to left") + IdLine("TestDlg.Static.Name", "Borrower") +
              IdLine("global.Btn.Go", "Go on") + IdLine("TestDlg.Radio.One", "First") +
              IdLine("TestDlg.Group.Box", "Options") + IdLine("global.Btn.OK", "OK") +
              IdLine("global.Btn.Cancel", "Cancel") + IdLine("global.Btn.Help", "Help"));
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        ABaseDialog dlg(nullptr, "TestDlg", 7152);
        dlg.Controls().AddStatic(101, 0);
        dlg.Controls().AddCheck(102);
        dlg.Controls().AddButton(103);
        dlg.Controls().AddRadio(104);
        dlg.Controls().AddGroup(105);
        for (int id : {1, 2, 9}) dlg.Controls().AddButton(id);
        std::string png = Artifact("frame_wx_rtl_dialog.png");
        // The picture can only be taken while the dialog is shown, so the callback stores the
        // outcome here and the test checks it after the dialog has closed.
        bool captured = false;
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Text(101), "Borrower");
            EXPECT_EQ(d.Text(103), "Go on");
            EXPECT_EQ(d.Text(106), "A & B");  // a static not in the table shows its "&" too
            ASSERT_EQ(dlg.TitleMenu().size(), 2u);
            EXPECT_EQ(dlg.TitleMenu()[1].id, ABaseDialog::kVisualProperties);
            UiRect r = d.Control(101)->Rect();
            // The test asks that the control's right edge lies past the middle: left > half -
            // width is the same as left + width > half. In a client area 400 wide, a control 80
            // wide must start beyond 120.
            EXPECT_GT(r.left, dlg.ClientRect().Width() / 2 - r.Width());  // moved to the right
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_TRUE(captured);
        // file_size throws for a missing file, so absence is turned into 0, which fails the
        // comparison as an ordinary expectation. The 500 bytes are a floor that an empty or barely
        // started picture does not reach.
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    // The app and the dialog ended with the block above, so nothing of theirs still uses the table
    // when the pointer is cleared.
    SetCurrentLanguageTable(nullptr);
}

class SmokeForm : public ABaseFormView {
public:
    // Registers the tab strip (control 200, three screens) and four controls. Which screen a
    // control belongs to is settled later, in OnFormInitialized.
    SmokeForm() : ABaseFormView("TestForm", 7160) {
        AddScreenTabCtrl(200, 3);
        Controls().AddStatic(201, 0);
        Controls().AddStatic(203, 0);
        Controls().AddCheck(204);
        Controls().AddButton(205);
    }
    // Gives controls their screen, counted from 0. The test relies on it: with tab 1 chosen, 203
    // (screen 1) must be visible and 201 (screen 0) hidden.
    void OnFormInitialized() override {
        // Only the first element spells out its type. The list's element type is deduced from it,
        // and the bare braces after it are converted to the same pair.
        for (auto [id, screen] : {std::pair<int, int>{201, 0}, {202, 0}, {203, 1}, {204, 1},
                                  {205, 2}, {206, 2}, {209, -3}})
            SetControlState(id, screen);
    }
};

TEST(FrameWxSmoke, FormViewWithScreenTabs) {
    WxRoots roots;
    const std::string &root = roots.path;
    // The captions carry no number. The strip is expected to put one in front, counted from 1,
    // while screens and SelectTab count from 0: Screen1 "Copies" shows as "2. Copies" and is
    // chosen with SelectTab(1).
    Write(root + "/install/lender/tab/eng/window.dat",
          IdLine("TestForm.Tab.Screen0", "Title") + IdLine("TestForm.Tab.Screen1", "Copies") +
              IdLine("TestForm.Tab.Screen2", "Orders") + IdLine("TestForm.Static.Title", "Title") +
              IdLine("TestForm.Static.Author", "Author") + IdLine("TestForm.Check.Loan", "On loan") +
              IdLine("TestForm.Btn.Save", "Save"));
    Write(root + "/install/vembacom/tab/eng/window.dat", IdLine("global.Btn.OK", "OK"));
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 500, 400}, "Form"));
        SmokeForm form;
        ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 440, 340}));
        frame.Show(true);
        driver.ActIn(form);
        // Pending events are worked off before the driver reads the strip, and again after the tab
        // change below, so the checks see the settled state.
        app.RunUntilIdle();
        EXPECT_EQ(driver.ListLines(200),
                  (std::vector<std::string>{"1. Title", "2. Copies", "3. Orders"}));
        form.ScreenTabs()->SelectTab(1);
        app.RunUntilIdle();
        EXPECT_EQ(driver.Selection(200), 1);  // the native strip follows
        EXPECT_TRUE(form.Item(203)->Visible());
        EXPECT_FALSE(form.Item(201)->Visible());
        std::string png = Artifact("frame_wx_form_view.png");
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        // The form is a child of the frame, so it is destroyed before its parent.
        form.Destroy();
        frame.Destroy();
    }
}

TEST(FrameWxSmoke, CommandToolbarWithTextRight) {
    WxRoots roots;
    const std::string &root = roots.path;
    // The shipped client tree, with three commands on the toolbar of the user's copy.
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive);
    // The numbers are places on the bar. 0, 2 and 3 leave place 1 free, and the bar is expected to
    // show a separator there, which makes four buttons out of three commands.
    Write(root + "/data/lender/tab/eng/toolbar.dat",
          IdLine("EXIT", "0") + IdLine("IDR_DISCONNECT", "2") + IdLine("ShowAboutBox", "3"));
    // Written before the command table is filled, which is expected to read this word back as
    // bitmap type 5.
    WriteProgramZadIviSetting("AdjustToolbar", "BitmapType", "NormalWithTextRight");
    // The three toolbar commands share the base picture 20000; other ids get 0. The normal cold
    // picture checked below is 20200, the base plus 200.
    SetCommandBitmapIdSource([](int id) { return id == 32768 || id == 33853 || id == 32781 ? 20000 : 0; });
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 520, 200}, "Commands"));
        ACommandTable table;
        SetCurrentCommandTable(&table);
        UiMenu menu;
        ASSERT_TRUE(LoadMenu(7101, &menu));
        ASSERT_TRUE(table.Populate(&menu));
        EXPECT_EQ(table.GetBitmapType(), 5);
        CommandToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, CommandToolBar::kTop));
        // The order matters up to here: the menu fills the table, the bar needs its frame, and
        // only then can the table place its commands on the bar.
        ASSERT_TRUE(table.BuildToolBar(&bar));
        ASSERT_EQ(bar.ButtonCount(), 4);
        EXPECT_TRUE(bar.ButtonAt(1).separator);
        EXPECT_EQ(bar.ButtonAt(0).text, "Exit");
        EXPECT_EQ(bar.ButtonAt(2).text, "Disconnect");
        EXPECT_EQ(bar.ButtonAt(0).window->IconId(false), 20200);  // the normal cold picture
        frame.Show(true);
        app.RunUntilIdle();
        driver.ActIn(frame);
        EXPECT_EQ(driver.Text(33853), "Disconnect");
        EXPECT_TRUE(driver.Enabled(32768));
        std::string png = Artifact("frame_wx_command_toolbar.png");
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        bar.Destroy();
        frame.Destroy();
        SetCurrentCommandTable(nullptr);
    }
    // The source is process-wide and would otherwise stay in force for the tests that run after
    // this one.
    SetCommandBitmapIdSource(nullptr);
}

TEST(FrameWxSmoke, LoginDialog) {
    WxRoots roots;
    const std::string &root = roots.path;
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LoginDialog dlg(nullptr);
        std::string png = Artifact("frame_wx_login_dialog.png");
        bool captured = false;
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(dlg.Text(), "Login");
            // OK starts disabled and must become enabled once a user and a password have been
            // typed, which is checked again further down.
            EXPECT_FALSE(d.Enabled(IDOK));
            EXPECT_EQ(d.Checked(LoginDialog::kSave), 1);
            // Typed in small letters on purpose: the field has to show "DESK".
            d.TypeInto(LoginDialog::kUser, "desk");
            d.TypeInto(LoginDialog::kPassword, "secret");
            EXPECT_EQ(d.Text(LoginDialog::kUser), "DESK");
            EXPECT_TRUE(d.Enabled(IDOK));
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
}

// The customisation sheet's accelerator page with a key typed into the hot-key field.
TEST(FrameWxSmoke, AcceleratorPage) {
    WxRoots roots;
    const std::string &root = roots.path;
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        TextResources texts;
        SetCurrentTextResources(&texts);
        ACommandTable table;
        SetCurrentCommandTable(&table);
        table.AddCommand("EXIT", 32768, "E&xit");
        table.AddCommand("ShowAboutBox", 32781, "&About...");
        // Index 0 is the command added first, EXIT. It gets an accelerator, while the second
        // command has none.
        table.SetText(kAccelText, 0, "Alt+VK_F4");
        AConfigSheet sheet(AConfigPage::Text("CustomizeDlg", "Title", ""), nullptr, true, true, nullptr, nullptr, 0);
        std::string png = Artifact("frame_wx_accelerator_page.png");
        bool captured = false;
        // The callback must be in place before Run below, because Run does not return until the
        // sheet has been closed.
        driver.OnNextModal([&](UiTestDriver &d) {
            ASSERT_TRUE(sheet.ShowPage(1));
            d.ClickListLine(AAccelConfigDlg::kCommands, 1);
            d.FocusOn(AAccelConfigDlg::kHotKey);
            // Function key codes follow one another, so VK_F1 + 4 is F5, and with Ctrl the field
            // must show "Ctrl+VK_F5".
            d.PressKey(VK_F1 + 4, UI_MOD_CTRL);
            EXPECT_EQ(sheet.Accelerators().HotKey()->ShownText(), "Ctrl+VK_F5");
            EXPECT_TRUE(d.Enabled(AAccelConfigDlg::kAssign));
            // Gives the native toolkit a bounded number of turns to lay out and paint, so the
            // picture shows the typed key. A fixed count cannot hang the test.
            for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
            captured = app.Backend().Capture(sheet, png);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(sheet.Run(), IDCANCEL);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        SetCurrentCommandTable(nullptr);
        SetCurrentTextResources(nullptr);
    }
}

}  // namespace

namespace {

// The buttons of a shown dialog as GTK lays them out in the desktop's default font: each lies
// inside the dialog's native client area, at least as high and wide as its label needs; a
// screenshot of the dialog among the test artifacts.
void ExpectWholeButtons(UiApp &app, UiWindow &dialog, const std::string &name) {
    // Sizes are only meaningful once the toolkit has finished its layout, so native events are run
    // before anything is measured.
    for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
    // Each finding becomes a failure of its own that does not stop the test, so one run lists the
    // cut buttons of all three dialogs.
    for (const auto &cut : WxCutButtons(dialog)) ADD_FAILURE() << name << ": " << cut;
    for (const auto &f : AuditScreen(dialog, name)) ADD_FAILURE() << FormatAuditFinding("frame", f);
    EXPECT_TRUE(app.Backend().Capture(dialog, Artifact("frame_wx_bottom_row_" + name + ".png"))) << name;
}

}  // namespace

// The common dialogs whose bottom row of buttons a user met cut by the window's edge: the
// login, the About box and the customisation sheet, shown on wx with the shipped texts.
TEST(FrameWxSmoke, TheBottomRowsOfTheCommonDialogsAreWhole) {
    WxRoots roots;
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", roots.path + "/install",
             fs::copy_options::recursive);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    TextResources texts;
    SetCurrentTextResources(&texts);
    {
        LoginDialog dlg(nullptr);
        driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            ExpectWholeButtons(app, dlg, "login");
            // The native window stops at the smallest size the dialog keeps (its opening one).
            int least_w = 0, least_h = 0;
            EXPECT_TRUE(WxNativeMinimumSize(dlg, &least_w, &least_h));
            // Taken before the shrink below, which changes the dialog's rectangle.
            UiRect opened = dlg.Rect();
            UiRect least = AuditShrinkToSmallest(app, dlg);
            EXPECT_EQ(least_w, least.Width());
            EXPECT_EQ(least_h, least.Height());
            // Only the width is held against the opening size. The height is compared with the
            // native minimum alone.
            EXPECT_EQ(least.Width(), opened.Width());
            d.Press(IDCANCEL);
        });
    }
    {
        AboutDlg dlg(nullptr);
        driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            ExpectWholeButtons(app, dlg, "about");
            d.Press(AboutDlg::kOk);
        });
    }
    {
        ACommandTable table;
        SetCurrentCommandTable(&table);
        table.AddCommand("EXIT", 32768, "E&xit");
        AConfigSheet sheet(AConfigPage::Text("CustomizeDlg", "Title", ""), nullptr, true, true, nullptr, nullptr, 0);
        // The sheet opens its own modal loop in Run, so the checks are registered for the next
        // modal window, and d.Window() is then the sheet.
        driver.OnNextModal([&](UiTestDriver &d) {
            ExpectWholeButtons(app, *d.Window(), "customise");
            // The tab strip is shown whole at the sheet's top: wx shows it at its own height
            // (a strip lower than its tabs need is not shown), and its first caption's text is
            // drawn with room above it.
            UiWindow *tabs = d.Window()->FindChild(12320);
            ASSERT_NE(tabs, nullptr);
            ASSERT_FALSE(tabs->Items().empty());
            UiRect strip;
            ASSERT_TRUE(WxScreenRect(*tabs, &strip)) << "the tab strip is not shown";
            EXPECT_EQ(strip.Height(), tabs->Rect().Height());
            EXPECT_EQ(tabs->Rect().top, 0);
            UiImage shown;
            ASSERT_TRUE(WxCaptureImage(*tabs, &shown));
            // Rows are read from the top down, so the first dark pixel found gives the highest row
            // of the caption. Without any, first_ink stays -1 and fails the check on the caption's
            // top too.
            int first_ink = -1, inked = 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < std::min(shown.width, 150); ++x) {
                    uint32_t px = shown.Pixel(x, y);
                    // Dark means that each of the three low bytes is below 0x60, so the order of
                    // the colours does not matter: 0x202020 counts, 0x808080 does not. The columns
                    // stop at 150 to stay near the first tab.
                    if ((px & 0xFF) < 0x60 && (px >> 8 & 0xFF) < 0x60 && (px >> 16 & 0xFF) < 0x60) {
                        if (first_ink < 0) first_ink = y;
                        ++inked;
                    }
                }
            EXPECT_GE(inked, 30) << "the first tab's caption is not drawn";
            EXPECT_GE(first_ink, 3) << "the caption's top is cut";
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(sheet.Run(), IDCANCEL);
        SetCurrentCommandTable(nullptr);
    }
    // The texts serve all three dialogs, so they are withdrawn only after the last one has closed.
    SetCurrentTextResources(nullptr);
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
}
