// The order page's list and form on the wx back end under Xvfb: logged in as the acquisitions
// user, the orders of title 4 (three of this runtime's own) listed and the first shown on the
// form's general screen; a screenshot of the frame among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

void AddThreeOrders(DemoRuntime &demo) {
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    for (int s = 1; s <= 3; ++s)
        out << "002 20261201\n100 M\n102 WX-000" << s << "\n103 NEW\n104 20261201\n115 N\n116 N\n118 V-ALPHA\n129 "
            << s << "\n130 10.00\nBIB 000000004\nNUM WX-000" << s << "\nSEQ " << s
            << "\nSTA NE\nSUB ZB\nVDR    $L 000000001\nVEN 000000001\n\n";
}

}  // namespace

TEST(PurveyorOrdersWx, TheOrderListAndFormAreShown) {
    UsePurveyorRuntimeFolder("orderswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_orderswx_", false, AddThreeOrders));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorOrderViews();
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        frame.Settings().SetCurrentOrder(4, -1);
        frame.SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame.OrderLayout().ShowCommand(0);
        auto *list = dynamic_cast<OrderList *>(frame.OrderLayout().View("OrderList"));
        auto *form = dynamic_cast<OrderForm *>(frame.OrderLayout().View("OrderForm"));
        ASSERT_TRUE(list && form);
        list->Refresh();
        EXPECT_EQ(list->GetAListBox(OrderList::kList)->Count(), 3);
        EXPECT_EQ(form->Key().doc_number, 4);
        form->ScreenTabs()->SelectTab(1);
        EXPECT_EQ(form->Item(OrderForm::kVendorCode)->Text(), "V-ALPHA");
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_order_page.png"));
        {
            // The order type asked before a new order: its bottom row whole.
            std::string type, prefix;
            OrderTypeDialog dialog(&frame, &type, &prefix);
            driver.RunModal(dialog, &frame, [&](UiTestDriver &d) {
                for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
                for (const auto &cut : WxCutButtons(dialog)) ADD_FAILURE() << "order type: " << cut;
                for (const auto &f : AuditScreen(dialog, "order type")) ADD_FAILURE() << FormatAuditFinding("purveyor", f);
                EXPECT_TRUE(SaveShot(app, dialog, "purveyor_wx_order_type.png"));
                d.Press(IDCANCEL);
            });
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    RegisterPurveyorView("OrderList", nullptr);
    RegisterPurveyorView("OrderForm", nullptr);
    UnwirePurveyorServices();
    EndWxClient(server);
}
