// Purveyor's screens on the wx back end under Xvfb against the demo Server: every node of every
// main-tab page's tree chosen and each tab of what it shows, then the order type dialog and the
// order form after Add on title 1, then the order page on an order with data and the serials
// page on two serials, audited as the headless walk audits them, a screenshot of
// each among the build's test artifacts, and the critical and warning lines of GTK on the way
// counted: none.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/orders/order_views.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// The boxes the demo's acquisitions user meets on a serial's nodes: the loan history of an
// item and of all items asks for the circulation right, which the user has not.
void ExpectSerialNodeBoxes(UiTestDriver &driver, const std::string &node) {
    if (node.rfind("All item history", 0) == 0 || node.rfind("Item history", 0) == 0)
        driver.ExpectBox("Permission denied", IDOK);
}

}  // namespace

TEST(PurveyorScreensWx, EveryScreenShownWithoutGtkComplaints) {
    UsePurveyorRuntimeFolder("screens-wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_screens_wx_", true));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    // Registered as the program registers its views.
    RegisterPurveyorAdminViews();
    RegisterPurveyorReferenceViews();
    RegisterPurveyorBudgetViews();
    RegisterPurveyorOrderViews();
    RegisterPurveyorSerials();
    RegisterPurveyorInvoiceViews();
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        SettleNative(app);
        std::vector<UiAuditFinding> findings;
        int screens = 0, shots = 0;
        auto shootWindow = [&](UiWindow &w, const std::string &name) {
            SettleNative(app);
            if (SaveShot(app, w, "purveyor_screen_" + ScreenFileName(name) + ".png")) ++shots;
            else ADD_FAILURE() << "no screenshot of " << name;
            for (const std::string &cut : ScrolledTexts(w)) ADD_FAILURE() << name << ": text cut, " << cut;
            // A list holding lines is on the screen, not a header over nothing; rows drawn lower
            // than a line or without text are logged.
            for (UiWindow *list : ShownListsWithLines(w)) {
                UiRect at;
                if (!WxScreenRect(*list, &at)) {
                    ADD_FAILURE() << name << ": list " << list->Id() << " holds lines but is not on the screen";
                    continue;
                }
                for (const std::string &fault : WxRowsNotDrawn(*list, 3))
                    std::fprintf(stderr, "purveyor (wx): %s: %s\n", name.c_str(), fault.c_str());
            }
            std::fprintf(stderr, "purveyor (wx): %s shown, %d GTK lines so far\n", name.c_str(), WxGtkProblemCount());
        };
        auto shoot = [&](const std::string &name) { shootWindow(frame, name); };
        for (int page = PurveyorMainFrame::kOrderPage; page <= PurveyorMainFrame::kSearchPage; ++page) {
            ABaseSwitchTree *tree = frame.Tree(page);
            if (!tree) continue;
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                frame.SelectMainTabPage(page, tree->ItemCommand(int(i)));
                const std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text;
                for (auto &f : AuditScreenTabs(app, frame, screen, &screens, shoot)) findings.push_back(f);
            }
        }
        // The order form after Add on title 1: the order type asked, then every tab of the form.
        frame.Settings().SetCurrentOrder(1, -1);
        frame.SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame.OrderLayout().ShowCommand(0);
        auto *list = dynamic_cast<OrderList *>(frame.OrderLayout().View("OrderList"));
        auto *form = dynamic_cast<OrderForm *>(frame.OrderLayout().View("OrderForm"));
        ASSERT_TRUE(list && form);
        list->Refresh();
        driver.OnNextModal([&](UiTestDriver &d) {
            shootWindow(*d.Window(), "5030 OrderTypeDialog");
            for (auto &f : AuditScreen(*d.Window(), "5030 OrderTypeDialog")) findings.push_back(f);
            ++screens;
            d.Press(OrderTypeDialog::kMonograph);
            d.Press(IDOK);
        });
        app.Send(list, UI_COMMAND, MakeCommandParam(OrderList::kNew, UI_BN_CLICKED), 0);
        SettleNative(app);
        EXPECT_EQ(form->Mode(), OrderForm::kPending);
        for (auto &f : AuditScreenTabs(app, frame, "order form after New", &screens, shoot)) findings.push_back(f);
        // The order form after Add, kept under a name of its own.
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_screen_order_form_after_add_title_1.png"));
        app.Send(form, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);  // the pending order goes
        SettleNative(app);
        // The order page's every node on the demo's order LQ-0106 with its postings, arrival,
        // claim, invoice line and log, then the serials page on the serial title and on the
        // lending serial with their subscriptions, check-in lists and issues.
        auto expectBoxes = [&](const std::string &node) { ExpectSerialNodeBoxes(driver, node); };
        auto walkPage = [&](int page, const std::string &what) {
            ABaseSwitchTree *tree = frame.Tree(page);
            ASSERT_TRUE(tree);
            frame.SelectMainTabPage(page, -1);
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                expectBoxes(tree->TreeItems()[i].text);
                frame.SelectMainTabPage(page, tree->ItemCommand(int(i)));
                const std::string screen = what + " " + tree->TreeItems()[i].text;
                for (auto &f : AuditScreenTabs(app, frame, screen, &screens, shoot)) findings.push_back(f);
            }
        };
        ASSERT_EQ(frame.ShowOrder(5, 1), 1);
        walkPage(PurveyorMainFrame::kOrderPage, "order LQ-0106");
        ASSERT_EQ(frame.ShowSerial(25, 0), 1);
        walkPage(PurveyorMainFrame::kSerialPage, "serial 25");
        ASSERT_EQ(frame.ShowSerial(73, 0), 1);
        walkPage(PurveyorMainFrame::kSerialPage, "serial 73");

        for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("purveyor", f).c_str());
        std::printf("purveyor (wx): %d screens walked, %d screenshots, %zu findings, %d GTK lines\n", screens,
                    shots, findings.size(), WxGtkProblemCount());
        EXPECT_GE(screens, 10);
        EXPECT_EQ(shots, screens);
        for (const auto &f : AuditUnlisted("purveyor", findings, ScreenExceptionsTable()))
            ADD_FAILURE() << FormatAuditFinding("purveyor", f);
        EXPECT_EQ(WxGtkProblemCount(), 0) << "GTK logged critical or warning lines (above on standard error)";
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        EXPECT_EQ(driver.Unmet(), std::vector<std::string>{});
        frame.Destroy();
    }
    UnwirePurveyorServices();
    EndWxClient(server);
}
