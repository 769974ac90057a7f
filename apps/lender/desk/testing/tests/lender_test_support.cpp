// Lender's shared test set-up (lender_test_support.h).
#include "apps/lender/desk/testing/tests/lender_test_support.h"

#include <filesystem>

#include "apps/lender/desk/lender_wiring.h"
#include "client/frame/command_table.h"
#include "client/transport/saved_login.h"
#include "client/ui/backend.h"

namespace fs = std::filesystem;

// Builds the headless set-up the desk tests share: the runtime folder and server configuration
// come first, then the client files, and StartFrame finally creates the main frame logged in as
// DESK.
void UseLenderRuntimeFolder(const std::string &tag) { UseClientRuntimeFolder("lender", tag); }

ClientServerSetup LenderServerSetup(ClientServerFixture &fixture) {
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    // Made up front because a test writes a patron's picture here through std::ofstream, which
    // creates no directories.
    fs::create_directories(fixture.Runtime().dir() + "/run/pictures");
    setup.serverConfig = "(Directories)\nBorPict = pictures\n";
    return setup;
}

void InstallLenderClientFiles() { InstallClientFiles("lender"); }

void RemoveLenderClientFiles() { RemoveClientFiles(); }

void PrepareWxDeskClient() {
    InstallLenderClientFiles();
    PrepareWxClient(3);
}

void AnswerDeskLogin(UiTestDriver &driver) { AnswerLogin(driver, "DESK", "DEMO-DESK"); }

LenderFrameTest::LenderFrameTest() : HeadlessClientTest(3, WireLenderServices, UnwireLenderServices) {}

bool LenderFrameTest::StartFrame() {
    frame = std::make_unique<LenderMainFrame>();
    app->SetMainWindow(frame.get());
    // The answer has to be in place before CreateFrame, since the login dialog runs modally inside
    // that call and control returns only once it is closed.
    AnswerDeskLogin(*driver);
    return frame->CreateFrame({0, 0, 1200, 800});
}

void LenderFrameTest::Send(int command) { app->Send(frame.get(), UI_COMMAND, command); }

