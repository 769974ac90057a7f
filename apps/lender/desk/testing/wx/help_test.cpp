// Lender on the wx back end under Xvfb with real keys (xdotool through XTest): Help > Contents
// from the menu bar (F10, Left to the Help menu, Down to Contents, Return) opens Lender's help
// contents in the HTML view; Ctrl+A then typing in the patron bar replaces its text.
#include <gtest/gtest.h>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/html_view.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/xtest_input.h"
#include "client/ui/wx/wx_backend.h"

TEST(LenderHelpWx, HelpContentsFromTheMenuBarOpensInTheHtmlView) {
    UseLenderRuntimeFolder("wxkeys");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wxkeys_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        ASSERT_EQ(frame.Context().library, "L-BIB");
        app.RunUntilIdle();
        // Help > Contents through the menu bar's keys: F10 opens the first menu, Left wraps to
        // the last (Help), whose first item is Contents.
        std::string location;
        driver.OnNextModal([&](UiTestDriver &d) {
            if (auto *browser = dynamic_cast<AWebBrowser2 *>(d.Control(ABrowserDlg::kBrowser)))
                location = browser->LocationURL();
            d.PressKey(VK_ESCAPE);
        });
        ASSERT_TRUE(XKey("F10"));
        WxWaitNative(300);
        ASSERT_TRUE(RunXdotool({"key", "--delay", "150", "Left", "Down", "Return"}));
        EXPECT_TRUE(WaitNativeUntil(app, [&] { return !location.empty(); })) << "no help shown";
        EXPECT_NE(location.find("LenderHlp/index.html"), std::string::npos) << location;

        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}

// Ctrl+A in the patron bar selects its whole text, so that the barcode typed next replaces the
// one shown (the desk's way to take the next patron) and the patron is found.
TEST(LenderHelpWx, CtrlAThenTypingReplacesThePatronBarsText) {
    UseLenderRuntimeFolder("wxselect");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wxselect_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.RunUntilIdle();
        UiWindow *edit = frame.UserBar().Edit();
        ASSERT_NE(edit, nullptr);
        edit->SetText("20001000000002");
        ASSERT_TRUE(XClick(app, *edit));
        EXPECT_TRUE(WaitNativeUntil(app, [&] { return app.Focus() == edit; })) << "the bar's edit has no focus";
        ASSERT_TRUE(RunXdotool({"key", "--delay", "80", "ctrl+a"}));
        WxWaitNative(200);
        ASSERT_TRUE(XType("20001000000001"));
        EXPECT_TRUE(WaitNativeUntil(app, [&] { return edit->Text() == "20001000000001"; }))
            << "the bar holds \"" << edit->Text() << "\"";
        ASSERT_TRUE(XKey("Return"));
        EXPECT_TRUE(WaitNativeUntil(app, [&] { return frame.Context().IsPatronLoaded(); }))
            << LastRequestResult.error_text;
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}
