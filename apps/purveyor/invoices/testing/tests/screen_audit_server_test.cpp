// The screen audit of Purveyor as the acquisitions user meets it: headless against the real
// Server on the demo runtime with the program's views registered, every node of every
// main-tab page's tree chosen and the whole frame audited on each (client/ui/screen_audit.h).
// It prints one line per finding and fails on a finding that cmake/screen_exceptions.txt does
// not list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/orders/order_views.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/requests/request_base.h"
#include "client/transport/testing/client_fixture.h"
#include "client/controls/list_box.h"
#include "client/controls/tab_browser.h"
#include "client/frame/form_view.h"
#include "client/core/settings.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;

std::string exceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The boxes the demo's acquisitions user meets on a serial's nodes: the loan history of an
// item and of all items asks for the circulation right, which the user has not.
void ExpectSerialNodeBoxes(UiTestDriver &driver, const std::string &node) {
    if (node.rfind("All item history", 0) == 0 || node.rfind("Item history", 0) == 0)
        driver.ExpectBox("Permission denied", IDOK);
}

// What the user sees under a window: the rows its shown lists hold, and their lines and the
// shown controls' texts, one a line.
struct Shown {
    int rows = 0;
    std::string text;
};
void Collect(UiWindow &w, Shown *out) {
    if (!w.Visible()) return;
    out->text += w.Text() + "\n";
    if (auto *list = dynamic_cast<AListBox *>(&w)) {
        out->rows += list->Count();
        for (int i = 0; i < list->Count(); ++i) {
            std::string line;
            list->GetLine(&line, i);
            out->text += line + "\n";
        }
    }
    for (UiWindow *c : w.Children()) Collect(*c, out);
}

// Every tab browser shown in a form view of the frame with its strip: inside the form's width,
// its page at least the least height a stretched control keeps. One line per browser that is
// not. (How far down a form reaches is its scrolling's matter.)
void CheckBrowsers(const UiWindow &w, const std::string &screen, std::vector<std::string> *out) {
    if (!w.Visible()) return;
    if (const auto *form = dynamic_cast<const ABaseFormView *>(&w)) {
        const UiRect client = form->ClientRect();
        if (client.Empty()) return;  // a collapsed pane shows nothing
        for (const UiWindow *c : form->Children()) {
            const auto *browser = dynamic_cast<const ATabBrowser *>(c);
            if (!browser || !browser->Visible() || browser->Rect().Empty()) continue;
            const UiRect b = browser->Rect();
            const UiRect s = browser->TabStrip() ? browser->TabStrip()->Rect() : b;
            const UiRect reach{std::min(b.left, s.left), std::min(b.top, s.top), std::max(b.right, s.right),
                               std::max(b.bottom, s.bottom)};
            if (reach.left < 0 || reach.right > client.right || b.Height() < ABaseFormView::kLeastStretched)
                out->push_back(screen + ": browser " + std::to_string(browser->Id()) + " " + std::to_string(b.left) +
                               "," + std::to_string(b.top) + "-" + std::to_string(b.right) + "," +
                               std::to_string(b.bottom) + ", strip to " + std::to_string(s.right) + "," +
                               std::to_string(s.bottom) + ", in a form of " + std::to_string(client.Width()) + " x " +
                               std::to_string(client.Height()));
        }
    }
    for (const UiWindow *c : w.Children()) CheckBrowsers(*c, screen, out);
}

class PurveyorScreens : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("audit");
        ASSERT_TRUE(server.Make("kv_purveyor_audit_", true));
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

protected:
    // Every page and node of the frame at its opening size, then at its smallest; at gets each
    // with its screen's name once it is shown.
    void ForEveryPageAndNode(const std::function<void(const std::string &)> &at) {
        for (const char *size : {"", ", smallest"}) {
            if (*size) {
                UiRect r = AuditShrinkToSmallest(*app, *frame);
                std::printf("purveyor: the frame's smallest size %d x %d\n", r.Width(), r.Height());
            }
            for (int page = PurveyorMainFrame::kOrderPage; page <= PurveyorMainFrame::kSearchPage; ++page) {
                ABaseSwitchTree *tree = frame->Tree(page);
                if (!tree) continue;
                for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                    frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
                    app->RunUntilIdle();
                    at("page " + std::to_string(page) + " " + tree->TreeItems()[i].text + size);
                }
            }
        }
    }
};

TEST_F(PurveyorScreens, EveryPageAndNodeShowsWordsWithRoom) {
    // The demo's one date form, DD.MM.YYYY: the Server's display style 37 for texts, the date
    // edit's settings as scripts/client-tree writes them.
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    ASSERT_TRUE(StartFrame());
    app->RunUntilIdle();
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    // Every page and node at the frame's opening size, then at its smallest.
    UiRect opening = frame->Rect();
    ForEveryPageAndNode([&](const std::string &screen) {
        for (auto &f : AuditScreenTabs(*app, *frame, screen, &screens)) findings.push_back(f);
    });
    frame->Move(opening);
    app->RunUntilIdle();
    // The order form after New on title 1: the order type asked, then every tab of the form.
    frame->Settings().SetCurrentOrder(1, -1);
    frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
    frame->OrderLayout().ShowCommand(0);
    auto *list = dynamic_cast<OrderList *>(frame->OrderLayout().View("OrderList"));
    auto *form = dynamic_cast<OrderForm *>(frame->OrderLayout().View("OrderForm"));
    ASSERT_TRUE(list && form);
    list->Refresh();
    driver->OnNextModal([&](UiTestDriver &d) {
        for (auto &f : AuditScreen(*d.Window(), "5030 OrderTypeDialog")) findings.push_back(f);
        ++screens;
        d.Press(OrderTypeDialog::kMonograph);
        d.Press(IDOK);
    });
    app->Send(list, UI_COMMAND, MakeCommandParam(OrderList::kNew, UI_BN_CLICKED), 0);
    app->RunUntilIdle();
    EXPECT_EQ(form->Mode(), OrderForm::kPending);
    for (auto &f : AuditScreenTabs(*app, *frame, "order form after New", &screens)) findings.push_back(f);
    app->Send(form, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);  // the pending order goes
    app->RunUntilIdle();
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("purveyor", f).c_str());
    std::printf("purveyor: %d screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 10);
    for (const auto &f : AuditUnlisted("purveyor", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("purveyor", f);
    for (const auto &text : driver->Unexpected()) std::printf("purveyor | box | %s\n", text.c_str());
}

TEST_F(PurveyorScreens, TabBrowsersStayInsideTheirFormsAtEverySize) {
    // The order's invoice line and line item forms and the subscription copy form hold a tab
    // browser that follows the form's edges; the order index page gives its order form a row
    // of its own. At the frame's opening size and at its smallest, on every node and every tab
    // of it (and so with the browser parked on another tab and shown again), each browser
    // keeps inside its form's width and shows a page.
    ASSERT_TRUE(StartFrame());
    app->RunUntilIdle();
    std::vector<std::string> wrong;
    int screens = 0;
    ForEveryPageAndNode([&](const std::string &screen) {
        AuditScreenTabs(*app, *frame, screen, &screens,
                        [&](const std::string &name) { CheckBrowsers(*frame, name, &wrong); });
    });
    EXPECT_GE(screens, 100);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST_F(PurveyorScreens, AnOrderAndASerialWithDataShowWordsWithRoom) {
    // The order page's every node on the demo's order LQ-0106 (title 5: its budget postings,
    // its one arrived copy, its claim, its invoice line and its log), then the serials page on
    // the demo's serial title (its subscriptions, check-in and expected issues) and on the
    // lending serial with its fifteen arrived issues: the lists hold the demo's values.
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    ASSERT_TRUE(StartFrame());
    app->RunUntilIdle();
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    size_t boxes = 0;
    std::map<std::string, Shown> shown;  // what each screen walked shows
    auto expectBoxes = [&](const std::string &node) { ExpectSerialNodeBoxes(*driver, node); };
    auto walkPage = [&](int page, const std::string &what) {
        ABaseSwitchTree *tree = frame->Tree(page);
        ASSERT_TRUE(tree);
        frame->SelectMainTabPage(page, -1);
        app->RunUntilIdle();
        for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
            expectBoxes(tree->TreeItems()[i].text);
            frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
            app->RunUntilIdle();
            std::string screen = what + " " + tree->TreeItems()[i].text;
            for (auto &f : AuditScreenTabs(*app, *frame, screen, &screens)) findings.push_back(f);
            Collect(*frame, &shown[screen]);
            std::printf("purveyor | %s | rows | %d\n", screen.c_str(), shown[screen].rows);
            for (size_t b = boxes; b < driver->Unexpected().size(); ++b)
                std::printf("purveyor | %s | box | %s\n", screen.c_str(), driver->Unexpected()[b].c_str());
            boxes = driver->Unexpected().size();
        }
    };
    ASSERT_EQ(frame->ShowOrder(5, 1), 1);
    walkPage(PurveyorMainFrame::kOrderPage, "order LQ-0106");
    ASSERT_EQ(frame->ShowSerial(25, 0), 1);
    walkPage(PurveyorMainFrame::kSerialPage, "serial 25");
    ASSERT_EQ(frame->ShowSerial(73, 0), 1);
    walkPage(PurveyorMainFrame::kSerialPage, "serial 73");
    auto screenOf = [&](const std::string &prefix) -> const Shown & {
        static const Shown none;
        auto at = std::find_if(shown.begin(), shown.end(), [&](const auto &s) { return s.first.rfind(prefix, 0) == 0; });
        EXPECT_NE(at, shown.end()) << prefix;
        return at == shown.end() ? none : at->second;
    };
    // The serial lists hold the demo's rows: title 25's subscriptions, issues to check in,
    // items, issue groups, routing lists and pattern levels; the lending serial's fifteen issues.
    const std::pair<const char *, int> least[] = {
        {"serial 25 Subscriptions", 3}, {"serial 25 Check-in ", 1}, {"serial 25 Items", 3},
        {"serial 25 Issue groups", 1},  {"serial 25 Routing lists", 3}, {"serial 25 Patterns", 1},
        {"serial 73 Subscriptions", 1}, {"serial 73 Check-in ", 15}, {"serial 73 Items", 15},
        {"serial 73 Patterns", 1}};
    for (const auto &[prefix, count] : least) EXPECT_GE(screenOf(prefix).rows, count) << prefix;
    // The order's line names its title; its budgets show the order's price of three copies at
    // 15.00 beside the 45.00 its encumbrance covers.
    EXPECT_NE(screenOf("order LQ-0106 Order list").text.find("The Puget Sound Region"), std::string::npos);
    EXPECT_NE(screenOf("order LQ-0106 Budgets").text.find("Price\n45.00\nLocal price\n45.00\n"), std::string::npos)
        << screenOf("order LQ-0106 Budgets").text;
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("purveyor", f).c_str());
    std::printf("purveyor: %d screens walked with data, %zu findings\n", screens, findings.size());
    EXPECT_EQ(driver->Unmet(), std::vector<std::string>{});
    EXPECT_GE(screens, 20);
    for (const auto &f : AuditUnlisted("purveyor", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("purveyor", f);
    for (const auto &text : driver->Unexpected()) std::printf("purveyor | box | %s\n", text.c_str());
}

}  // namespace
