// Purveyor's shared test set-up (purveyor_test_support.h).
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"

#include <unistd.h>

#include <cstdio>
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

void AddPurveyorOrders(DemoRuntime &demo) {
    struct Order {
        int title, sequence;
        const char *number, *type, *status, *vendor;
        int vendorRecord;
        const char *date, *units, *price;
    } const orders[] = {
        {2, 1, "LQ-0101", "M", "NEW", "V-ALPHA", 1, "20261105", "1", "24.00"},
        {2, 2, "LQ-0102", "M", "SV", "V-BET", 3, "20261012", "2", "18.50"},
        {3, 1, "LQ-0103", "O", "LC", "V-ALPHA", 1, "20260915", "1", "120.00"},
        {3, 2, "LQ-0104", "M", "CLS", "V-BET", 3, "20260310", "1", "32.00"},
        {25, 1, "LQ-0105", "S", "SV", "V-ALPHA", 1, "20260102", "1", "96.00"},
        {5, 1, "LQ-0106", "M", "SV", "V-ALPHA", 1, "20261120", "3", "15.00"},
    };
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    char link[16];
    for (const Order &o : orders) {
        out << "002 " << o.date << "\n100 " << o.type << "\n102 " << o.number << "\n103 " << o.status << "\n104 "
            << o.date << "\n115 N\n116 N\n118 " << o.vendor << "\n129 " << o.units << "\n130 " << o.price;
        std::snprintf(link, sizeof link, "%09d", o.title);
        out << "\nBIB " << link << "\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << o.number
            << "\nODT " << o.date << "\nPRC " << o.price << "\nQTY " << o.units << "\nSEQ " << o.sequence
            << "\nSTA " << std::string(o.status).substr(0, 2) << "\nSUB ZB";
        std::snprintf(link, sizeof link, "%09d", o.vendorRecord);
        out << "\nVDR    $L " << link << "\nVEN " << link << "\n\n";
    }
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

void PrepareWxAcquisitionsClient() {
    DeleteSavedLogin();
    SetLoginState(LoginState{1});
    SetFrameKeyboardMode(1);
}

void AnswerAcquisitionsLogin(UiTestDriver &driver) {
    driver.OnNextModal([](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "ACQ");
        d.TypeInto(LoginDialog::kPassword, "DEMO-ACQ");
        d.Press(IDOK);
    });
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
