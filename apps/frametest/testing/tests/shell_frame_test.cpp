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
#include "client/core/settings.h"
#include "client/frame/busy_indicator.h"
#include "client/frame/login.h"
#include "client/requests/common_requests.h"
#include "client/startup/siblings.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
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
