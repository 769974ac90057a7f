// Purveyor's three search bars, the EDI error list and the budget list on the wx back end under
// Xvfb: logged in as the acquisitions user, a text in each bar, the EDI error list shown from a
// recorded C0534 reply (Server serves none), then Server's budgets listed with the first one's
// form below (the search-mode code table, which the demo lacks, answered on the request path);
// a screenshot of the frame for each among the build's test artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/admin/edi_error_list.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

std::string Entry(const std::string &text, const std::string &key) {
    char segment[16];
    std::snprintf(segment, sizeof segment, "%04zu100L01C01", text.size() + 13);
    std::string line = "001L" + std::string(segment) + text + key;
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", line.size() + 4);
    return length + line;
}

std::string CodePart(const std::string &text) {
    char n[8];
    std::snprintf(n, sizeof n, "%04zu", text.size());
    return n + text;
}

// The budget search modes 1 to 6 as the code table PURVEYOR-BUDGET-SEARCH-MODE; false for
// another table.
bool SearchModes(char *buffer, int32_t &length) {
    RequestC0104Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    C0104Message &m = reply.Msg();
    std::string table(m.longname, ::strnlen(m.longname, sizeof m.longname));
    table.erase(table.find_last_not_of(' ') + 1);
    if (table != "PURVEYOR-BUDGET-SEARCH-MODE") return false;
    std::string data;
    for (const char *code : {"1", "2", "3", "4", "5", "6"}) data += CodePart(code) + CodePart(std::string("Mode ") + code) + CodePart(code);
    m.no_lines = 6;
    std::strcpy(m.have_more, "N");
    MEM_DataMove(&m.boxdsp, uint32_t(data.size()), data.data());
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
    return true;
}

// Server's replies, C0534 answered with two recorded errors, the budget search modes given.
int RecordedEdi(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    if (std::string(buffer, 5) == "C0104" && SearchModes(buffer, length)) return 0;
    if (std::string(buffer, 5) != "C0534") return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    RequestC0534Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    C0534Message &m = reply.Msg();
    m.header.error_code = 0;
    m.search_number = 1;
    m.line_number = 1;
    m.start = 1;
    m.no_lines = m.total_no_lines = 2;
    char key1[96], key2[96];
    std::snprintf(key1, sizeof key1, "%-15s%09d%05d%-20s%-30s", "EDI", 2, 1, "V-ALPHA", "INV-EDI-1");
    std::snprintf(key2, sizeof key2, "%-15s%09d%05d%-20s%-30s", "EDI", 3, 0, "", "");
    std::string list = Entry("EDI error", "") + Entry("ORDRSP: unknown price for LQ-0101", key1) +
                       Entry("INVOIC: no order line", key2);
    MEM_DataClear(&m.dsp);
    MEM_DataMove(&m.dsp, uint32_t(list.size()), list.data());
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
    return 0;
}

}  // namespace

TEST(PurveyorAdminWx, TheBarsTheEdiErrorListAndTheBudgetListAreShown) {
    UsePurveyorRuntimeFolder("adminwx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_adminwx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorAdminViews();
    RegisterPurveyorBudgetViews();
    for (const char *key : {"SubLibrary", "Year", "Status"}) WriteCommonZadIviSetting("BudgetListFilter", key, "");
    WriteCommonZadIviSetting("BudgetListFilter", "Authorized", "N");
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        ASSERT_EQ(frame.Settings().library, "L-BIB");
        SetRequestServerCall(RecordedEdi);
        frame.SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame.AdminLayout().ShowCommand(4);
        auto *edi = dynamic_cast<EDIErrorList *>(frame.AdminLayout().View("EDIErrorList"));
        ASSERT_NE(edi, nullptr);
        edi->Refresh();
        EXPECT_EQ(edi->GetAListBox(EDIErrorList::kList)->Count(), 2);
        EXPECT_TRUE(edi->Item(EDIErrorList::kOrder)->Enabled());
        // The bars' texts after the page's reset.
        frame.GetOrderBar()->SearchEdit()->SetText("LQ-0101");
        frame.GetSerialBar()->SearchEdit()->SetText("QUILLON");
        frame.GetInvoiceBar()->SearchEdit()->SetText("V-ALPHA");
        frame.GetInvoiceBar()->InvoiceEdit()->SetText("INV-EDI-1");
        EXPECT_TRUE(frame.IsPurveyorCommandEnabled(OrderBar::kGo));
        EXPECT_TRUE(frame.IsPurveyorCommandEnabled(InvoiceBar::kGo));
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_bars_and_edi_errors.png"));

        // The budget list in mode 1 (LIST) from the first budget; BOOKS-2026 chosen, its budget
        // in the form below.
        frame.AdminLayout().ShowCommand(1);
        auto *budgets = dynamic_cast<AdminBudgets *>(frame.AdminLayout().View("AdminBudgets"));
        ASSERT_NE(budgets, nullptr);
        budgets->Refresh();
        EXPECT_EQ(budgets->LastAction(), "LIST");
        AListBox *list = budgets->GetAListBox(AdminBudgets::kList);
        ASSERT_NE(list, nullptr);
        int books = -1;
        for (int i = 0; i < list->Count() && books < 0; ++i) {
            std::string line;
            list->GetLine(&line, i);
            if (BudgetListKey::FromLine(line).code == "BOOKS-2026") books = i;
        }
        ASSERT_GE(books, 0);
        list->SetSelection(books);
        app.Send(budgets, UI_COMMAND, MakeCommandParam(AdminBudgets::kList, UI_LBN_SELCHANGE), 0);
        AdminBudgetsExpand *form = budgets->ExpandView();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Key().code, "BOOKS-2026");
        EXPECT_EQ(form->Item(AdminBudgetsExpand::kCode)->Text(), "BOOKS-2026");
        // The date edits and the opening date shown are the form's own controls (a template
        // window of another kind would stand in their place and show nothing).
        for (int id : {AdminBudgetsExpand::kFrom, AdminBudgetsExpand::kTo, AdminBudgetsExpand::kOpenDate}) {
            UiWindow *shown = form->Item(id);
            ASSERT_NE(shown, nullptr) << id;
            EXPECT_EQ(shown, form->GetControl(id, BDLG_NONE)) << id;
            EXPECT_TRUE(shown->Visible()) << id;
        }
        // The transactions list of screen 4 is hidden, its caption with it.
        AListBox *transactions = form->GetAListBox(AdminBudgetsExpand::kTrList);
        ASSERT_NE(transactions, nullptr);
        EXPECT_FALSE(transactions->Visible());
        ASSERT_NE(transactions->Caption(), nullptr);
        EXPECT_FALSE(transactions->Caption()->Visible());
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_budgets.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        SetRequestServerCall(nullptr);
        frame.Destroy();
    }
    UnwirePurveyorServices();
    EndWxClient(server);
}
