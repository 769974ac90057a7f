// The test frame program on the wx back end under Xvfb: logged in to the demo Server through
// the login dialog (user and password typed in lower case with real keys), the first library current, the lower view pane active; screenshots of the
// frame, its status bar, its view splitter and its rebar with both field toolbars among the
// build's test artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>

#include "apps/frametest/shell_frame.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/frame/login.h"
#include "client/requests/common_requests.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"
#include "client/ui/wx/tests/xtest_input.h"

namespace fs = std::filesystem;

TEST(FrameTestWx, LoggedInFrameWithItsStatusBar) {
    std::string runtime = fs::temp_directory_path() / ("kv-shellwx-run-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_shell_wx_"));
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\nApplicationBgColor=000,128,255\n";
    ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        ShellFrame frame;
        // Typed in lower case with real keys: the edits show capitals in the order typed.
        driver.OnNextModal([&](UiTestDriver &d) {
            for (auto [id, typed, shown] : {std::tuple<int, const char *, const char *>{LoginDialog::kUser, "desk", "DESK"},
                                            {LoginDialog::kPassword, "demo-desk", "DEMO-DESK"}}) {
                UiWindow *edit = d.Control(id);
                ASSERT_NE(edit, nullptr);
                ASSERT_TRUE(XClick(app, *edit));
                EXPECT_TRUE(WaitNativeUntil(app, [&] { return app.Backend().NativeFocus() == edit->Handle(); }));
                ASSERT_TRUE(XType(typed));
                EXPECT_TRUE(WaitNativeUntil(app, [&] { return app.Backend().NativeText(*edit) == shown; }))
                    << app.Backend().NativeText(*edit);
            }
            std::string png = Artifact("frametest_wx_login_typed.png");
            EXPECT_TRUE(app.Backend().Capture(*d.Control(LoginDialog::kUser)->TopLevel(), png));
            d.Press(IDOK);
        });
        ASSERT_EQ(StartShellSession(frame, {20, 20, 1020, 720}, nullptr), 1);
        EXPECT_EQ(CurrentLogin().userName, "DESK");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        SettleNative(app);
        app.Send(&frame, UI_SIZE);  // the panes follow the native client area (the menu bar)
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        UiRect client = app.Backend().NativeClientRect(frame);
        EXPECT_EQ(frame.StatusBar()->Rect().bottom, client.bottom);

        const std::string folder = ArtifactFolder();
        // The lower view pane active: the view splitter frames it.
        frame.ViewSplitter().ActivateView(&frame.Lower());
        EXPECT_EQ(frame.ViewSplitter().GetActivePane(), &frame.Lower());
        EXPECT_GT(frame.Lower().Rect().Height(), 100);
        app.Invalidate(&frame.ViewSplitter());
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        // The rebar: the entry bar, the command toolbar beside it, the code bar below.
        ASSERT_EQ(frame.ReBar()->Bands().size(), 3u);
        // The first row is as high as its higher band.
        EXPECT_EQ(frame.CodeBar().Rect().top, std::max(frame.EntryBar().Rect().bottom, frame.Commands().Rect().bottom));
        EXPECT_EQ(frame.Commands().Rect().top, frame.EntryBar().Rect().top);
        // The layout command's first step enlarges the lower pane, the third restores it.
        int height = frame.ViewSplitter().RowHeight(0);
        frame.CyclePaneLayout(1);
        EXPECT_EQ(frame.ViewSplitter().RowHeight(0), 1);
        frame.CyclePaneLayout(1);
        frame.CyclePaneLayout(1);
        EXPECT_EQ(frame.ViewSplitter().RowHeight(0), height);
        frame.ViewSplitter().ActivateView(&frame.Lower());
        app.Invalidate(&frame.ViewSplitter());
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        for (auto [window, name] : {std::pair<UiWindow *, const char *>{&frame, "frametest_wx_main_frame.png"},
                                    {frame.StatusBar(), "frametest_wx_status_bar.png"},
                                    {&frame.ViewSplitter(), "frametest_wx_view_splitter.png"},
                                    {frame.Rebar(), "frametest_wx_rebar.png"}}) {
            std::string png = folder + "/" + name;
            fs::remove(png);
            EXPECT_TRUE(app.Backend().Capture(*window, png)) << name;
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u) << name;
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(runtime);
}
