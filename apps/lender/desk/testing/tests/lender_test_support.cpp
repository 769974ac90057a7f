// Lender's shared test set-up (lender_test_support.h).
#include "apps/lender/desk/testing/tests/lender_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/lender/desk/lender_wiring.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

void UseLenderRuntimeFolder(const std::string &tag) {
    std::string runtime = fs::temp_directory_path() / ("kv-lender-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

ClientServerSetup LenderServerSetup(ClientServerFixture &fixture) {
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    fs::create_directories(fixture.Runtime().dir() + "/run/pictures");
    setup.serverConfig = "(Directories)\nBorPict = pictures\n";
    return setup;
}

void InstallLenderClientFiles() {
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/lender/resources");
}

void RemoveLenderClientFiles() {
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
}

void AddLibraryLine(const std::string &name, const std::string &code, const std::string &address) {
    std::string line = name;
    line.resize(31, ' ');
    std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app) << line << code << " " << address << "\n";
}

void PrepareWxDeskClient() {
    InstallLenderClientFiles();
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
}

void AnswerDeskLogin(UiTestDriver &driver) {
    driver.OnNextModal([](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "DESK");
        d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
        d.Press(IDOK);
    });
}

void LenderFrameTest::SetUp() {
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    WireLenderServices();
}

void LenderFrameTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    frame.reset();
    UnwireLenderServices();
    driver.reset();
    app.reset();
    DeleteSavedLogin();
    SetFrameKeyboardMode(0);
}

bool LenderFrameTest::StartFrame() {
    frame = std::make_unique<LenderMainFrame>();
    app->SetMainWindow(frame.get());
    AnswerDeskLogin(*driver);
    return frame->CreateFrame({0, 0, 1200, 800});
}

void LenderFrameTest::Send(int command) { app->Send(frame.get(), UI_COMMAND, command); }

