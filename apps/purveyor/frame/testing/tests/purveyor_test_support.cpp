// Purveyor's shared test set-up (purveyor_test_support.h).
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

void UsePurveyorRuntimeFolder(const std::string &tag) {
    std::string runtime = fs::temp_directory_path() / ("kv-purveyor-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

ClientServerSetup PurveyorServerSetup() {
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    return setup;
}

void InstallPurveyorClientFiles() {
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/purveyor/resources");
}

void RemovePurveyorClientFiles() {
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
}

void AddLibraryLine(const std::string &name, const std::string &code, const std::string &address) {
    std::string line = name;
    line.resize(31, ' ');
    std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app) << line << code << " " << address << "\n";
}

void PurveyorFrameTest::SetUp() {
    DeleteSavedLogin();
    SetLoginState(LoginState{1});
    SetFrameKeyboardMode(1);
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    WirePurveyorServices();
}

void PurveyorFrameTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    frame.reset();
    UnwirePurveyorServices();
    driver.reset();
    app.reset();
    DeleteSavedLogin();
    SetFrameKeyboardMode(0);
}

bool PurveyorFrameTest::StartFrame(std::unique_ptr<PurveyorMainFrame> made, const std::string &user,
                                   const std::string &password) {
    frame = made ? std::move(made) : std::make_unique<PurveyorMainFrame>();
    app->SetMainWindow(frame.get());
    driver->OnNextModal([user, password](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, user);
        d.TypeInto(LoginDialog::kPassword, password);
        d.Press(IDOK);
    });
    return frame->CreateFrame({0, 0, 1200, 800});
}

void PurveyorFrameTest::Send(int command) { app->Send(frame.get(), UI_COMMAND, command); }
