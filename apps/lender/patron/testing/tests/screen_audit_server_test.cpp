// The screen audit of Lender as the desk user meets it: headless against the real Server on the
// demo runtime, a patron and an item loaded, every node of every main-tab page's tree chosen
// and the whole frame audited on each (client/ui/screen_audit.h). It prints one line per
// finding and fails on a finding that cmake/screen_exceptions.txt does not list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_lists.h"
#include "apps/lender/patron/item_create_hold.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/util_create_hold.h"
#include "client/frame/main_frame.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kPatron = "20001000000001";
const char *const kItem = "30001000000001";
const char *const kDesk = "L-PAT";

std::string exceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LenderScreens : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("audit");
        ASSERT_TRUE(server.Make("kv_lender_audit_", true));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }
};

TEST_F(LenderScreens, EveryPageAndNodeShowsWordsWithRoom) {
    // Wired as the program wires its pages and dialogs.
    WireLenderPatronTab();
    WireLoanPatronDialogs();
    WireHoldUtilities();
    WireHoldLists();
    WireHoldCreation();
    WireHoldCreationUtility();
    ASSERT_TRUE(StartFrame());
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
    LenderContext &c = frame->Context();
    ASSERT_EQ(c.library, kDesk);
    ASSERT_EQ(c.LoadPatron(frame.get(), c.library, kPatron), 0);
    ASSERT_EQ(c.FindItem(frame.get(), kDesk, kItem), 0);
    app->RunUntilIdle();
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    for (int page = LenderMainFrame::kLoanPage; page <= LenderMainFrame::kSearchPage; ++page) {
        ABaseSwitchTree *tree = frame->Tree(page);
        ASSERT_NE(tree, nullptr) << page;
        for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
            frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
            app->RunUntilIdle();
            std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text;
            for (auto &f : AuditScreen(*frame, screen)) findings.push_back(f);
            ++screens;
        }
    }
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("lender", f).c_str());
    std::printf("lender: %d screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 15);
    for (const auto &f : AuditUnlisted("lender", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("lender", f);
    // The walk's boxes are findings too: the desk never meets one on a plain look.
    for (const auto &text : driver->Unexpected()) std::printf("lender | box | %s\n", text.c_str());
}

}  // namespace
