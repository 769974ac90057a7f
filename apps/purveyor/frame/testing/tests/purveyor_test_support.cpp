// Purveyor's shared test set-up (purveyor_test_support.h).
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"

#include <cstdio>
#include <fstream>

#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/frame/command_table.h"
#include "client/transport/saved_login.h"
#include "client/ui/backend.h"

void UsePurveyorRuntimeFolder(const std::string &tag) { UseClientRuntimeFolder("purveyor", tag); }

// Title and vendor record are plain numbers here and become nine-digit links below. Date and price
// stay text, so 24.00 is written with both decimals.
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
    // Appending keeps the records already in the file. The first order starts writing at once, so
    // the existing text must end with a blank line.
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    char link[16];
    for (const Order &o : orders) {
        out << "002 " << o.date << "\n100 " << o.type << "\n102 " << o.number << "\n103 " << o.status << "\n104 "
            << o.date << "\n115 N\n116 N\n118 " << o.vendor << "\n129 " << o.units << "\n130 " << o.price;
        // Pads with zeros: title 25 becomes 000000025.
        std::snprintf(link, sizeof link, "%09d", o.title);
        // STA takes only the first two letters of the status, so CLS gives CL and NEW gives NE,
        // while field 103 above keeps the whole word.
        out << "\nBIB " << link << "\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << o.number
            << "\nODT " << o.date << "\nPRC " << o.price << "\nQTY " << o.units << "\nSEQ " << o.sequence
            << "\nSTA " << std::string(o.status).substr(0, 2) << "\nSUB ZB";
        // Reuses the buffer, which is possible only because the title's link is already written
        // out.
        std::snprintf(link, sizeof link, "%09d", o.vendorRecord);
        // The closing blank line separates this order from the next.
        out << "\nVDR    $L " << link << "\nVEN " << link << "\n\n";
    }
}

ClientServerSetup PurveyorServerSetup() {
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    return setup;
}

void InstallPurveyorClientFiles() { InstallClientFiles("purveyor"); }

void PrepareWxAcquisitionsClient() { PrepareWxClient(1); }

// StartFrame's default arguments repeat this user and password; change them together.
void AnswerAcquisitionsLogin(UiTestDriver &driver) { AnswerLogin(driver, "ACQ", "DEMO-ACQ"); }

void RemovePurveyorClientFiles() { RemoveClientFiles(); }

PurveyorFrameTest::PurveyorFrameTest() : HeadlessClientTest(1, WirePurveyorServices, UnwirePurveyorServices) {}

bool PurveyorFrameTest::StartFrame(std::unique_ptr<PurveyorMainFrame> made, const std::string &user,
                                   const std::string &password) {
    // A test may hand in a frame of its own; null gives a plain one. The fixture owns either.
    frame = made ? std::move(made) : std::make_unique<PurveyorMainFrame>();
    app->SetMainWindow(frame.get());
    // The answer has to be ready before CreateFrame, which brings up the login dialog.
    AnswerLogin(*driver, user, password);
    return frame->CreateFrame({0, 0, 1200, 800});
}

// Needs StartFrame first, as the frame pointer is null until then.
void PurveyorFrameTest::Send(int command) { app->Send(frame.get(), UI_COMMAND, command); }
