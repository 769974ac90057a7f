// The screen audit of Purveyor as the acquisitions user meets it: headless against the real
// Server on the demo runtime with the program's views registered, every node of every
// main-tab page's tree chosen and the whole frame audited on each (client/ui/screen_audit.h).
// It prints one line per finding and fails on a finding that cmake/screen_exceptions.txt does
// not list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "apps/purveyor/orders/order_views.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/requests/request_base.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;

std::string exceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PurveyorScreens : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("audit");
        ASSERT_TRUE(server.Make("kv_purveyor_audit_"));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
        // Registered as the program registers its views.
        RegisterPurveyorAdminViews();
        RegisterPurveyorReferenceViews();
        RegisterPurveyorBudgetViews();
        RegisterPurveyorOrderViews();
        RegisterPurveyorSerials();
        RegisterPurveyorInvoiceViews();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }
};

TEST_F(PurveyorScreens, EveryPageAndNodeShowsWordsWithRoom) {
    ASSERT_TRUE(StartFrame());
    app->RunUntilIdle();
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    for (int page = PurveyorMainFrame::kOrderPage; page <= PurveyorMainFrame::kSearchPage; ++page) {
        ABaseSwitchTree *tree = frame->Tree(page);
        if (!tree) continue;
        for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
            frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
            app->RunUntilIdle();
            std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text;
            for (auto &f : AuditScreen(*frame, screen)) findings.push_back(f);
            ++screens;
        }
    }
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("purveyor", f).c_str());
    std::printf("purveyor: %d screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 10);
    for (const auto &f : AuditUnlisted("purveyor", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("purveyor", f);
    for (const auto &text : driver->Unexpected()) std::printf("purveyor | box | %s\n", text.c_str());
}

}  // namespace
