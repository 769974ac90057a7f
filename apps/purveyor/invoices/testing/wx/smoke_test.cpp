// The invoice page's general invoice on the wx back end under Xvfb: logged in as the demo
// administrator, an invoice of V-ALPHA created and shown with its vendor summary; a screenshot
// of the frame among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/invoices/invoice_gen.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

// The frame is driven through its settings instead of typed input: SetInvoice makes the invoice
// current, ShowCommand(1) brings up its form, and the form's controls are then read. The inner
// block ends the frame, driver and application before the services are unwired and the server is
// shut down.
TEST(PurveyorInvoicesWx, TheGeneralInvoiceIsShown) {
    UsePurveyorRuntimeFolder("invoiceswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_invoiceswx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorInvoiceViews();
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        // The answer has to be queued before SetInvoice, because the question comes up inside that
        // call and nobody is there to press a button.
        driver.ExpectBox("", IDYES);  // "InvoiceCreate"
        ASSERT_EQ(frame.Settings().SetInvoice("V-ALPHA", "INV-WX"), 1);
        frame.SelectMainTabPage(PurveyorMainFrame::kInvoicePage, -1);
        frame.InvoiceLayout().ShowCommand(1);
        auto *form = dynamic_cast<InvoiceGenInvoice *>(frame.InvoiceLayout().View("InvoiceGenInvoice"));
        ASSERT_NE(form, nullptr);
        form->Refresh();
        EXPECT_EQ(form->Item(InvoiceGenInvoice::kVendor)->Text(), "V-ALPHA");
        EXPECT_TRUE(form->Item(InvoiceGenInvoice::kDelete)->Enabled());
        // The window is settled before the shot, so that pending layout and drawing are done when
        // the picture is taken.
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_general_invoice.png"));
        // A box nobody announced does not stop the test where it appears; it is collected by the
        // driver and reported here.
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwirePurveyorServices();
    // These names get a null entry after the frame is gone, since the frame looks its views up by
    // name while it lives.
    for (const char *name : {"InvoiceGenInvoice", "InvoiceLineItems", "InvoiceLineExpand"}) RegisterPurveyorView(name, nullptr);
    EndWxClient(server);
}
