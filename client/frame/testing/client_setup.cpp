// The desktop clients' shared test set-up (client_setup.h).
#include "client/frame/testing/client_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

std::string UsePrivateRuntimeDir(const std::string &prefix) {
    // The process id keeps parallel test processes apart: prefix "kv-shell-run-" in process 4211
    // gives "kv-shell-run-4211". A second call with that prefix in one process gets the same
    // folder, which create_directories accepts.
    std::string runtime = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(runtime);
    // Replaces the mode rather than adding to it, so group and others lose whatever the umask left
    // them.
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return runtime;
}

void UseSourceResources(fs::copy_options existing) {
    // InstallRoot() is read here, so the install root must be set first. With neither skip nor
    // overwrite in existing, fs::copy throws at a file already there.
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
}

void ExpectScriptedBoxes(UiTestDriver &driver) {
    for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
}

void UseClientRuntimeFolder(const std::string &program, const std::string &tag) {
    UsePrivateRuntimeDir("kv-" + program + "-" + tag + "-");
}

void InstallClientFiles(const std::string &program) {
    UseSourceResources(fs::copy_options::skip_existing);
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/" + program + "/resources");
}

void RemoveClientFiles() {
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
}

void AddLibraryLine(const std::string &name, const std::string &code, const std::string &address) {
    std::string line = name;
    // Pads or cuts the name to 31 bytes, so the code starts in column 32: "L-BIB" gets 26 blanks.
    line.resize(31, ' ');
    std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app) << line << code << " " << address << "\n";
}

void PrepareWxClient(int loginState) {
    DeleteSavedLogin();
    SetLoginState(LoginState{loginState});
    SetFrameKeyboardMode(1);
}

void AnswerLogin(UiTestDriver &driver, const std::string &user, const std::string &password) {
    // Both strings are captured by value, since the lambda runs when the dialog opens, after this
    // function has returned.
    driver.OnNextModal([user, password](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, user);
        d.TypeInto(LoginDialog::kPassword, password);
        d.Press(IDOK);
    });
}

void HeadlessClientTest::SetUp() {
    PrepareWxClient(loginState_);
    // The driver is built on *app, so the app comes first; wire_ runs once both exist.
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    wire_();
}

void HeadlessClientTest::TearDown() {
    // Needs the live driver, which in turn is released before the app it was built on.
    ExpectScriptedBoxes(*driver);
    EndFrame();
    unwire_();
    driver.reset();
    app.reset();
    DeleteSavedLogin();
    SetFrameKeyboardMode(0);
}

void EndWxClient(ClientServerFixture &server) {
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
    RequestRegistry::DeleteAll();
    // Server must have stopped before the folder it runs in is removed.
    server.Stop();
    server.Remove();
    RemoveClientFiles();
}
