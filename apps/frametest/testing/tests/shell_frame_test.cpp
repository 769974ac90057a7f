// The test frame program headless against the demo Server: the login typed into the dialog,
// the first library shown as current, a request under the login, sibling command 3 and the
// stop file ending the program's loop.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/frametest/shell_frame.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/ui/painter.h"
#include "client/frame/busy_indicator.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/text/accelerators.h"
#include "client/frame/login.h"
#include "client/requests/common_requests.h"
#include "client/startup/siblings.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;

class ShellProgram : public testing::Test {
public:
    static void SetUpTestSuite() {
        std::string runtime = fs::temp_directory_path() / ("kv-shellprog-run-" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(server.Make("kv_shell_prog_"));
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        DeleteSavedLogin();
        SetLoginState(LoginState{3});
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        driver.reset();
        app.reset();
        DeleteSavedLogin();
        fs::remove(AMDIMainFrame::StopFilePath());
    }
    void TypeLogin() {
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "SYS");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
            d.Press(IDOK);
        });
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(ShellProgram, LoggedInTheFirstLibraryIsShownAndServed) {
    ShellFrame frame;
    TypeLogin();
    ASSERT_EQ(StartShellSession(frame, {0, 0, 1200, 800}, nullptr), 1);
    EXPECT_EQ(frame.CurrentLibrary(), "L-BIB");
    AStatusBar &bar = *frame.StatusBar();
    EXPECT_TRUE(bar.Connected());
    EXPECT_EQ(bar.IconOf(AStatusBar::kConnection), 204);
    EXPECT_EQ(bar.ConnectionText().rfind("Connected to 127.0.0.1:", 0), 0u) << bar.ConnectionText();
    EXPECT_EQ(bar.UserText(), "SYS");
    EXPECT_EQ(bar.IconOf(AStatusBar::kUser), 210);
    EXPECT_EQ(frame.Text().rfind("Lender 5.0          ", 0), 0u) << frame.Text();
    EXPECT_NE(frame.Text().find("Connected to 127.0.0.1:"), std::string::npos);
    EXPECT_EQ(frame.CanCloseViewPanes(), 1);
    // The menu of the program, translated.
    ASSERT_FALSE(frame.Menu().items.empty());
    EXPECT_EQ(frame.Menu().items[0].text, "&File");
    // The frame as the user sees it: words, room, no control over another.
    for (const auto &f : AuditScreenUnlisted("frametest", frame, "Shell frame",
                                             std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt"))
        ADD_FAILURE() << FormatAuditFinding("frametest", f);

    // A request under the login; the indicator is at rest again afterwards.
    RequestResult out;
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_FALSE(bar.Indicator()->Running());

    // The stop file ends the program's loop within one tick.
    std::string stop = AMDIMainFrame::StopFilePath();
    std::ofstream(stop) << "stop\n";
    timeval times[2] = {{1800000000, 0}, {1800000000, 0}};
    ASSERT_EQ(::utimes(stop.c_str(), times), 0);
    app->AdvanceClock(AMDIMainFrame::kStopTimerMs);
    EXPECT_EQ(RunShellLoop(*app, frame, nullptr), 0);
    EXPECT_FALSE(frame.Exists());
}

// The three splitters of the client area: the left column (locked in Lender) and the two view
// panes by their pane ids, the focus frame moving with the activated view pane.
TEST_F(ShellProgram, TheClientAreaIsDividedByTheFrameSplitters) {
    ShellFrame frame;
    TypeLogin();
    ASSERT_EQ(StartShellSession(frame, {0, 0, 1200, 800}, nullptr), 1);
    TreeSplitter &nav = frame.NavigationSplitter();
    MultiViewSplitter &views = frame.ViewSplitter();
    EXPECT_EQ(nav.Rect(), frame.ClientWnd().ClientRect());
    EXPECT_EQ(nav.GetPane(0, 0), &frame.LeftColumn());
    EXPECT_EQ(nav.GetPane(0, 1), &views);
    EXPECT_EQ(frame.LeftColumn().GetPane(0, 0), &frame.MainTabView());
    // The main tab view's three pages, the first shown; the column fits the icon tabs.
    AMainTabCtrl &strip = *frame.MainTabView().Strip();
    EXPECT_EQ(strip.TabCount(), 3);
    EXPECT_EQ(strip.CurrentPage(), 0);
    EXPECT_TRUE(frame.PageTree(0).Visible());
    EXPECT_FALSE(frame.PageTree(1).Visible());
    EXPECT_EQ(nav.ColumnWidth(0), strip.ColumnWidth());
    // Wider than the icon tabs alone: no tree text is cut.
    int tabs = 0;
    for (int t = 0; t < strip.TabCount(); ++t) tabs += strip.TabRect(t).Width();
    EXPECT_GT(strip.TreeTextWidth(), tabs + 4);
    EXPECT_EQ(strip.ColumnWidth(), strip.TreeTextWidth());
    UiPainter painter;
    for (const UiTreeItem &item : frame.PageTree(0).TreeItems())
        EXPECT_LE(AMainTabCtrl::kTreeIndent + painter.TextWidth(item.text), frame.PageTree(0).Rect().Width()) << item.text;
    // The tabs' icons from bitmap 7110, light grey showing the tab beneath.
    EXPECT_EQ(strip.IconCount(), 3);
    PaintWindow(strip);
    int icons = 0;
    for (const auto &op : PainterOf(strip).Ops())
        if (op.what == "image" && op.image) {
            ++icons;
            for (size_t i = 0; i + 2 < op.image->rgb.size(); i += 3)
                EXPECT_FALSE(op.image->rgb[i] == 192 && op.image->rgb[i + 1] == 192 && op.image->rgb[i + 2] == 192);
        }
    EXPECT_EQ(icons, 3);
    // The trees' font is "NavigationTree" of the font table.
    ASSERT_NE(frame.PageTree(0).Font(), nullptr);
    EXPECT_EQ(frame.PageTree(0).Font()->face, "DejaVu Sans");
    EXPECT_EQ(frame.PageTree(0).Font()->height, 14);
    UiRect second = strip.TabRect(1);
    app->Send(&strip, UI_LBUTTONDOWN, 0, MakePointParam(second.left + 1, second.top + 1));
    EXPECT_EQ(strip.CurrentPage(), 1);
    EXPECT_TRUE(frame.PageTree(1).Visible());
    EXPECT_TRUE(frame.LeftColumn().Locked());  // every program but Registrar
    EXPECT_FALSE(nav.Locked());
    EXPECT_EQ(views.GetPane(0, 0), &frame.Upper());
    EXPECT_EQ(views.GetPane(1, 0), &frame.Lower());
    EXPECT_EQ(frame.Upper().Id(), ASplitterWnd::PaneId(0, 0));
    EXPECT_EQ(frame.Lower().Id(), ASplitterWnd::PaneId(1, 0));
    EXPECT_GT(frame.Upper().Rect().Height(), 100);
    EXPECT_EQ(frame.CanCloseViewPanes(), 1);

    views.ActivateView(&frame.Lower());
    EXPECT_EQ(app->Focus(), &frame.Lower());
    PaintWindow(views);
    int framed = 0;
    for (const auto &op : PainterOf(views).Ops())
        if (op.what == "line" && op.colour == 0x194BB4 && op.rect.top > frame.Upper().Rect().bottom) ++framed;
    EXPECT_EQ(framed, 2);  // the outer frame's left and top edges around the lower pane

    // The frame follows a new size of the client area.
    frame.Move({0, 0, 1000, 700});
    EXPECT_EQ(nav.Rect(), frame.ClientWnd().ClientRect());
    frame.Destroy();
}

// The test frame with what the program hears of its keys: commands (accelerators) and Enter.
class KeyShell : public ShellFrame {
public:
    std::vector<int> commands;
    int returns = 0;
    void OnReturnKey() override { ++returns; }
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_COMMAND && (event.wparam & 0xFFFF) >= 40000) commands.push_back(int(event.wparam & 0xFFFF));
        return ShellFrame::OnMessage(event);
    }
};

// The keyboard as a new user types it on the test frame: the toolbar fields, the pane cycle
// both ways, the digit keys, the Ctrl+Alt hot keys of the current tree, Enter in a field and
// the keys the frame leaves to the accelerators.
TEST_F(ShellProgram, TheKeysMoveThroughFieldsAndPanes) {
    SetFrameKeyboardMode(1);
    KeyShell frame;
    TypeLogin();
    ASSERT_EQ(StartShellSession(frame, {0, 0, 1200, 800}, nullptr), 1);
    ASSERT_EQ(frame.ToolbarFields().size(), 3u);  // the command edit, the expand edit and its button
    // The toolbars' tips: the commands' menu texts, none on the info field.
    EXPECT_EQ(frame.EntryBar().ButtonWindow(2)->ToolTip(), frame.EntryBar().ToolTipOf(32768));
    EXPECT_FALSE(frame.EntryBar().ButtonWindow(2)->ToolTip().empty());
    EXPECT_TRUE(frame.EntryBar().InfoField()->ToolTip().empty());
    EXPECT_EQ(frame.Commands().ButtonCount(), 1);  // Exit, as toolbar.dat places it
    for (auto [vk, command] : {std::pair{'8', 40008}, {'0', 40000}, {'A', 40065}}) {
        ASSERT_EQ(CommonAccelerators()->AddKey(command, "Ctrl+VK_F12", false), 1);
        ASSERT_EQ(CommonAccelerators()->ChangeKeyCode(command, ACCEL_VIRTKEY | ACCEL_CONTROL, uint16_t(vk)), 1);
    }
    ASSERT_EQ(CommonAccelerators()->Rebuild(), 1);
    UiWindow *edit = frame.EntryBar().CommandEdit(), *expand = frame.CodeBar().ExpandEdit();
    UiWindow *button = frame.CodeBar().ExpandEdit()->Button();
    frame.MainTabView().Strip()->SelectPage(0);  // a run before may have left another page selected
    UiWindow *tree = &frame.PageTree(0), *upper = &frame.Upper(), *lower = &frame.Lower();
    app->SetFocus(edit);
    struct Step { int vk; unsigned mods; UiWindow *want; const char *what; };
    const unsigned ctrl = UI_MOD_CTRL, alt = UI_MOD_ALT, shift = UI_MOD_SHIFT;
    const Step steps[] = {
        {VK_TAB, 0, expand, "Tab: the next field"},
        {VK_TAB, shift, button, "Shift+Tab as Tab"},
        {VK_TAB, 0, edit, "after the last field the first"},
        {VK_TAB, ctrl, expand, "the cycle: the next field"},
        {VK_TAB, ctrl, button, ""},
        {VK_TAB, ctrl, tree, "the last field: the main pane"},
        {VK_TAB, ctrl | shift, upper, "Ctrl+Shift+Tab as Ctrl+Tab"},
        {VK_TAB, ctrl, lower, ""},
        {VK_TAB, ctrl, edit, "back to the fields"},
        {VK_TAB, ctrl | alt, lower, "backward from the first field: the lower pane"},
        {VK_TAB, ctrl | alt, upper, ""},
        {VK_TAB, ctrl | alt, tree, ""},
        {VK_TAB, ctrl | alt, button, "the main pane: the last field"},
        {VK_TAB, ctrl | alt, expand, ""},
        {'3', ctrl, lower, "Ctrl+3"},
        {'2', ctrl, upper, "Ctrl+2"},
        {'1', ctrl, tree, "Ctrl+1"},
        {'6', ctrl, expand, "Ctrl+6: the second field toolbar"},
        {'5', ctrl, edit, "Ctrl+5: the first one"},
        {'8', ctrl, edit, "Ctrl+8 is no pane key"},
        {'0', ctrl, edit, "nor Ctrl+0"},
        {'A', ctrl, edit, "nor Ctrl+A, which the focused edit keeps (select all)"},
        {'L', ctrl | alt, tree, "the tree's hot key"},
    };
    for (const auto &s : steps) {
        driver->PressKey(s.vk, s.mods);
        EXPECT_EQ(app->Focus(), s.want) << s.what << " (key " << s.vk << ", " << s.mods << ") focus id "
                                        << (app->Focus() ? app->Focus()->Id() : -1);
    }
    // Ctrl+A's accelerator (40065) is left to the focused edit.
    EXPECT_EQ(frame.commands, (std::vector<int>{40008, 40000}));
    EXPECT_EQ(frame.PageTree(0).GetSelectedData(), 1);  // "Loans"
    // The focus frames follow: the main pane lit, the view panes not.
    driver->PressKey('1', ctrl);
    EXPECT_TRUE(frame.LeftColumn().HasFocus());
    EXPECT_FALSE(frame.ViewSplitter().HasFocus());
    driver->PressKey('3', ctrl);
    EXPECT_TRUE(frame.ViewSplitter().HasFocus());
    EXPECT_FALSE(frame.LeftColumn().HasFocus());

    // Enter in a field is the program's; a read-only expand edit is passed over with its button.
    app->SetFocus(edit);
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(frame.returns, 1);
    frame.CodeBar().EnableEmbeddedControls(false);
    driver->PressKey(VK_TAB);
    EXPECT_EQ(app->Focus(), edit);
    frame.Destroy();
}

// The layout command: the active pane enlarged, then the left column hidden, then the layout
// as it was; the collapsed row and the hidden column take no digit key.
TEST_F(ShellProgram, TheLayoutCommandCyclesThroughThreeStates) {
    SetFrameKeyboardMode(1);
    ShellFrame frame;
    TypeLogin();
    ASSERT_EQ(StartShellSession(frame, {0, 0, 1200, 800}, nullptr), 1);
    TreeSplitter &nav = frame.NavigationSplitter();
    MultiViewSplitter &views = frame.ViewSplitter();
    int width = nav.ColumnWidth(0), height = views.RowHeight(0);
    ASSERT_GT(width, 1);
    ASSERT_GT(height, 1);
    auto picture = [&] { return frame.EntryBar().Images()[size_t(frame.EntryBar().Images().size() - 1)].file; };
    EXPECT_EQ(picture(), "HalfFull.bmp");

    views.ActivateView(&frame.Lower());
    app->Send(&frame, UI_COMMAND, MakeCommandParam(AToolBar::kPaneSizeId, 0), 0);
    EXPECT_EQ(frame.PaneLayoutState(), 1);
    EXPECT_EQ(views.RowHeight(0), 1);  // the lower pane fills the column
    EXPECT_TRUE(views.Locked());
    EXPECT_EQ(picture(), "Full.bmp");
    EXPECT_EQ(frame.OnPaneDigitKey('2', false), 0);  // the upper row is collapsed
    driver->PressKey('2', UI_MOD_CTRL);
    EXPECT_EQ(app->Focus(), &frame.Lower());

    app->Send(&frame, UI_COMMAND, MakeCommandParam(AToolBar::kPaneSizeId, 0), 0);
    EXPECT_EQ(frame.PaneLayoutState(), 2);
    EXPECT_EQ(nav.ColumnWidth(0), 1);
    EXPECT_TRUE(nav.Locked());
    EXPECT_EQ(picture(), "NormFull.bmp");
    driver->PressKey('1', UI_MOD_CTRL);  // no main pane to go to
    EXPECT_EQ(app->Focus(), &frame.Lower());

    app->Send(&frame, UI_COMMAND, MakeCommandParam(AToolBar::kPaneSizeId, 0), 0);
    EXPECT_EQ(frame.PaneLayoutState(), 0);
    EXPECT_EQ(nav.ColumnWidth(0), width);
    EXPECT_EQ(views.RowHeight(0), height);
    EXPECT_FALSE(nav.Locked());
    EXPECT_FALSE(views.Locked());
    EXPECT_EQ(picture(), "HalfFull.bmp");
    // The menu item shows the state's picture too.
    int bitmap = 0;
    for (const auto &top : frame.Menu().items)
        if (top.popup)
            for (const auto &item : top.popup->items)
                if (item.id == AToolBar::kPaneSizeId) bitmap = item.bitmap;
    EXPECT_EQ(bitmap, 176);
    frame.Destroy();
}

TEST_F(ShellProgram, ASiblingsCloseCommandEndsTheProgram) {
    SiblingReceiver receiver(3);
    ASSERT_TRUE(receiver.Listening());
    SetLoginState([] { LoginState l{3}; l.userName = "SYS"; l.password = "DEMO-ADMIN"; return l; }());
    ShellFrame frame;
    ASSERT_EQ(StartShellSession(frame, {0, 0, 1200, 800}, &receiver), 1);
    // A sibling asks for the login, then closes the program.
    std::string text;
    EXPECT_EQ(SendToSibling(3, 5, &text), 0);
    EXPECT_EQ(text.substr(text.find('/')), "/SYS/DEMO-ADMIN");
    driver->ExpectBox("Close the program", IDYES);  // the close sequence asks first
    EXPECT_EQ(SendToSibling(3, 3), 0);
    EXPECT_TRUE(frame.Ended());
    EXPECT_EQ(RunShellLoop(*app, frame, &receiver), 0);
}

} // namespace
