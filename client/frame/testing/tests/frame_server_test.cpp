// The main frame's login and session start against the real Server of the demo runtime
// (library L-BIB), driven headless: a sibling's login, password.dat, the login dialog, and a
// session without a login whose first request Server refuses with its message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/login.h"
#include "client/frame/main_frame.h"
#include "client/frame/testing/client_setup.h"
#include "client/requests/common_requests.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;

LoginState Login(const std::string &user, const std::string &password) {
    LoginState login;
    login.program = 3;
    login.userName = user;
    login.password = password;
    return login;
}

// The login check at the runtime's library under the current login.
RequestResult Check() {
    RequestResult out;
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    return out;
}

class FrameSession : public testing::Test {
public:
    static void SetUpTestSuite() {
        UsePrivateRuntimeDir("kv-shell-run-");
        ASSERT_TRUE(server.Make("kv_frame_shell_"));
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
        UseSourceResources(fs::copy_options::skip_existing);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        app.reset();
        server.Stop();
        server.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        driver = std::make_unique<UiTestDriver>(*app);
        DeleteSavedLogin();
        SetLoginState(Login("", ""));
    }
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        driver.reset();
        DeleteSavedLogin();
    }
    std::unique_ptr<AMDIMainFrame> Frame() {
        auto frame = std::make_unique<AMDIMainFrame>(nullptr, 7101);
        EXPECT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(frame.get());
        return frame;
    }
};

TEST_F(FrameSession, ASiblingsLoginWinsThenPasswordDatThenTheDialog) {
    // A login taken over from a sibling: no file is read, no dialog opens.
    SetLoginState(Login("SYS", "DEMO-ADMIN"));
    {
        auto frame = Frame();
        EXPECT_EQ(frame->StartSession(), 1);
        EXPECT_EQ(Check().error_code, 0);
        EXPECT_TRUE(driver->Boxes().empty());
    }

    // Else the sealed password.dat.
    SaveLogin();
    SetLoginState(Login("", ""));
    {
        auto frame = Frame();
        EXPECT_EQ(frame->StartSession(), 1);
        EXPECT_EQ(CurrentLogin().userName, "SYS");
        EXPECT_EQ(Check().error_code, 0);
    }
    DeleteSavedLogin();

    // Else the login dialog, which asks Server.
    SetLoginState(Login("", ""));
    {
        auto frame = Frame();
        bool hidden = false;
        driver->OnNextModal([&](UiTestDriver &d) {
            hidden = !frame->Visible();  // the frame waits hidden behind the dialog
            d.TypeInto(LoginDialog::kUser, "sys");
            d.TypeInto(LoginDialog::kPassword, "demo-admin");
            d.Press(IDOK);
        });
        EXPECT_EQ(frame->StartSession(), 1);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(frame->Visible());
        EXPECT_EQ(CurrentLogin().userName, "SYS");
        EXPECT_EQ(Check().error_code, 0);
    }
}

TEST_F(FrameSession, WithoutALoginServerRefusesTheFirstRequest) {
    auto frame = Frame();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    driver->ExpectBox("not logged in", IDYES);
    EXPECT_EQ(frame->StartSession(), 1);
    EXPECT_TRUE(frame->Exists());
    EXPECT_EQ(CurrentLogin().userName, "");
    EXPECT_EQ(CurrentLogin().password, "");
    RequestResult refused = Check();
    EXPECT_GT(refused.error_code, 0);
    EXPECT_NE(std::string(refused.error_text), "") << "Server's message";
}

// A message posted while a call waits (a list's page fetch, posted as the list is drawn)
// starts a request of its own: it runs once the call has returned, never inside it, where the
// running call would refuse it. A cancel asked for meanwhile still ends the call.
TEST_F(FrameSession, APostedRequestWaitsUntilTheRunningCallReturns) {
    SetLoginState(Login("SYS", "DEMO-ADMIN"));
    auto frame = Frame();
    ASSERT_EQ(frame->StartSession(), 1);
    UiWindow list;
    ASSERT_TRUE(list.Create(frame.get(), 1, {0, 0, 100, 100}, "list"));
    constexpr int kFetch = 0x7F00;
    std::vector<int> fetched;
    list.On(kFetch, [&](const UiEvent &) {
        fetched.push_back(Check().error_code);
        return int64_t(0);
    });
    app->Post(&list, kFetch);
    RequestResult running = Check();  // the pump runs while it waits for the reply
    EXPECT_EQ(running.error_code, 0) << running.error_text;
    EXPECT_TRUE(fetched.empty());
    app->RunUntilIdle();
    EXPECT_EQ(fetched, std::vector<int>{0});

    app->RequestCancel();
    EXPECT_NE(Check().error_code, 0);
    EXPECT_EQ(Check().error_code, 0);
    list.Destroy();
}

TEST_F(FrameSession, NoVembaLoginAnsweredNoEndsTheProgram) {
    auto frame = Frame();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    driver->ExpectBox("not logged in", IDNO);
    EXPECT_EQ(frame->StartSession(), -1);
    EXPECT_FALSE(frame->Exists());
    EXPECT_TRUE(frame->Ended());
}

} // namespace
