// The budget list and form headless in Purveyor's frame against the real Server on the demo
// runtime, on a day of the tests' own inside the budgets' year, with budgets of its own beside
// the demo's. The search-mode and order-unit code tables are answered on the request path (the
// demo has neither); what went out is recorded there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/budget_transfer.h"
#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/serials/transaction_allocate.h"
#include "client/controls/number_fields.h"
#include "client/shared/acquisition_requests.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/vendor_requests.h"
#include "client/shared/budget_requests.h"
#include "client/transport/library_directory.h"
#include "client/ui/test_driver.h"
#include "server/foundation/mem.h"

namespace {

ClientServerFixture server;

// What went out: "C0116 <action> <start key>", "C0115 <key type> <budget>", "C0120 <action>",
// "C0145 <action>"; the code tables are left out.
std::vector<std::string> sent;
int orderUnitRows = 0;  // ORDER-UNIT answered with U01 .. Unn
bool nameError = false; // C0120 NEW answered with a field error on the name (12)
bool moreHits = false;  // C0116 answered "more"

std::string codePart(const std::string &text) {
    char n[8];
    std::snprintf(n, sizeof n, "%04zu", text.size());
    return n + text;
}

std::string trimmed(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The hundredths of a row of Server's balance table ("<td>TOTAL</td>\n<td>-10.00</td>");
// a row not there is a failure.
long long BalanceRow(const std::string &html, const std::string &row) {
    const size_t at = html.find("<td>" + row + "</td>");
    const size_t cell = at == std::string::npos ? at : html.find("<td>", at + row.size() + 9);
    if (cell == std::string::npos) {
        ADD_FAILURE() << "no row " << row << " in " << html;
        return 0;
    }
    const size_t end = html.find("</td>", cell);
    long long value = 0;
    bool negative = false;
    for (size_t i = cell + 4; i < end; ++i) {
        if (html[i] == '-') negative = true;
        else if (html[i] >= '0' && html[i] <= '9') value = value * 10 + (html[i] - '0');
    }
    return negative ? -value : value;
}

std::string library() { return CurrentPurveyorSettings() ? CurrentPurveyorSettings()->library : ""; }

template <class Record>
void unpack(Record &r, const char *buffer, int32_t length) {
    std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
    r.Unpack();
}

template <class Record>
int answer(Record &r, char *buffer, int32_t &length) {
    r.Pack();
    std::memcpy(buffer, r.Wire(), size_t(r.Size()));
    length = r.Size();
    return 0;
}

int CodeTable(char *buffer, int32_t &length) {
    RequestC0104Record reply;
    unpack(reply, buffer, length);
    C0104Message &m = reply.Msg();
    const std::string table = trimmed(m.longname, sizeof m.longname);
    std::string data;
    int rows = 0;
    if (table == "PURVEYOR-BUDGET-SEARCH-MODE") {
        for (const char *code : {"1", "2", "3", "4", "5", "6"}) {
            data += codePart(code) + codePart(std::string("Mode ") + code) + codePart(code);
            ++rows;
        }
    } else if (table == "ORDER-UNIT") {
        for (int i = 1; i <= orderUnitRows; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "U%02d", i);
            data += codePart(code) + codePart(code) + codePart(code);
            ++rows;
        }
    } else {
        return -1;
    }
    m.no_lines = rows;
    std::strcpy(m.have_more, "N");
    MEM_DataMove(&m.boxdsp, uint32_t(data.size()), data.data());
    return answer(reply, buffer, length);
}

int Requests(const std::string &lib, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5);
    if (code == "C0104" && CodeTable(buffer, length) == 0) return 0;
    if (code == "C0116") {
        RequestC0116Record r;
        unpack(r, buffer, length);
        sent.push_back("C0116 " + trimmed(r.Msg().header.action, 9) + " " +
                       trimmed(r.Msg().list_start, sizeof r.Msg().list_start));
        int rc = RequestDirectory()->ServerCall(lib, buffer, length, size, cache);
        if (rc < 0 || !moreHits) return rc;
        RequestC0116Record reply;
        unpack(reply, buffer, length);
        std::strcpy(reply.Msg().have_more, "Y");
        return answer(reply, buffer, length);
    } else if (code == "C0115") {
        RequestC0115Record r;
        unpack(r, buffer, length);
        sent.push_back("C0115 " + trimmed(r.Msg().key_type, 16) + " " + trimmed(r.Msg().budget_number, 51));
    } else if (code == "C0120" || code == "C0145") {
        RequestC0120Record r;
        unpack(r, buffer, length);
        const std::string action = trimmed(r.Msg().header.action, 9);
        sent.push_back(code + " " + action);
        if (code == "C0120" && nameError && action == "NEW") {
            MessageHeader &h = r.Msg().header;
            h.error_code = 20;
            h.error_control_id = 12;
            std::snprintf(h.error_text, sizeof h.error_text, "%s", "The name is missing");
            return answer(r, buffer, length);
        }
    } else if (code != "C0104") {
        sent.push_back(code);
    }
    return RequestDirectory()->ServerCall(lib, buffer, length, size, cache);
}

std::vector<std::string> Sent() {
    std::vector<std::string> codes = sent;
    sent.clear();
    return codes;
}

bool Has(const std::vector<std::string> &codes, const std::string &prefix) {
    return std::any_of(codes.begin(), codes.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
}

class PurveyorBudgets : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("budgets");
        ASSERT_TRUE(server.Make("kv_purveyor_budgets_", false, [](DemoRuntime &demo) {
            std::ofstream b(demo.dir() + "/records/budgets.txt", std::ios::app);
            for (const char *c : {"KV-A", "KV-B", "KV-C"})
                b << "\nCOD " << c << "\n100 " << c << "\nNAM Fund " << c << "\nYEA 2026\nSUB ZB\nCUR EUR\n"
                  << "105 AC\n106 20260101\n107 20261231\n";
            // One that nothing points to, for the delete.
            b << "\nCOD KV-0\nNAM Fund to delete\nYEA 2026\nSUB ZB\nCUR EUR\n";
            // The printouts' own, which no other test books on.
            b << "\nCOD KV-P\n100 KV-P\nNAM Fund KV-P\nYEA 2026\nSUB ZB\nCUR EUR\n105 AC\n106 20260101\n107 20261231\n";
        }));
        // Server's day is the tests' own, inside the budgets' year.
        const std::string clock = server.Runtime().dir() + "/clock.txt";
        std::ofstream(clock) << "20260315 1000\n";
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "\n(Test)\nClock = " + clock + "\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorAdminViews();
        RegisterPurveyorBudgetViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"NewMessages", "EDIErrorList", "NewCanIndexList", "AdminBudgets", "AdminBudgetsExpand", "BudgetTransfer"})
            RegisterPurveyorView(name, nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        orderUnitRows = 0;
        nameError = moreHits = false;
        PurveyorFrameTest::TearDown();
    }
    // The demo's acquisitions user: its pool entry's budget function lets it make, allocate
    // and transfer budgets with the acquisitions right.
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        return true;
    }
    AdminBudgets *Show() {
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame->AdminLayout().ShowCommand(1);
        auto *view = dynamic_cast<AdminBudgets *>(frame->AdminLayout().View("AdminBudgets"));
        if (view) view->Refresh();
        return view;
    }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    void Mode(AdminBudgets &view, const char *code) {
        view.GetExpandCombo(AdminBudgets::kMode)->SelectCode(code);
        app->Send(&view, UI_COMMAND, MakeCommandParam(AdminBudgets::kMode, UI_CBN_SELCHANGE), 0);
    }
    void Search(AdminBudgets &view, const char *mode, const std::string &text) {
        Mode(view, mode);
        view.Item(AdminBudgets::kText)->SetText(text);
        Press(view, AdminBudgets::kApply);
    }
    std::vector<std::string> Codes(AdminBudgets &view) {
        std::vector<std::string> codes;
        AListBox &list = *view.GetAListBox(AdminBudgets::kList);
        for (int i = 0; i < list.Count(); ++i) {
            std::string line;
            list.GetLine(&line, i);
            codes.push_back(BudgetListKey::FromLine(line).code);
        }
        return codes;
    }
    int LineOf(AdminBudgets &view, const std::string &code) {
        std::vector<std::string> codes = Codes(view);
        auto it = std::find(codes.begin(), codes.end(), code);
        return it == codes.end() ? -1 : int(it - codes.begin());
    }
    void Select(AdminBudgets &view, int line) {
        view.GetAListBox(AdminBudgets::kList)->SetSelection(line);
        app->Send(&view, UI_COMMAND, MakeCommandParam(AdminBudgets::kList, UI_LBN_SELCHANGE), 0);
    }
};

}  // namespace

// The search modes go out as their sub-functions; GROUP joins text, year (or "%") and
// status; mode 5 leaves year and status, the other searches no filter; the title follows the
// filters; the filters are kept in [BudgetListFilter]; the same library again sends nothing.
TEST_F(PurveyorBudgets, SearchModesFiltersAndTitle) {
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ExpandView(), nullptr);
    std::vector<std::string> first = Sent();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], "C0116 LIST ");
    EXPECT_TRUE(Has(first, "C0120 GET")) << ::testing::PrintToString(first);
    view->Refresh();
    EXPECT_TRUE(Sent().empty());
    EXPECT_GE(LineOf(*view, "KV-A"), 0);

    struct Case {
        const char *mode, *text, *sent;
    } cases[] = {
        {"1", "KV-B", "C0116 LIST KV-B"},       {"2", "KV-A", "C0116 KEYWORDS KV-A"},
        {"3", "KV-C", "C0116 SINGLE KV-C"},     {"4", "KV-", "C0116 WILDCARD KV-"},
        {"5", "ZB", "C0116 GROUP ZB"},          {"6", "ZB", "C0116 GROUP ZB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Search(*view, c.mode, c.text);
        std::vector<std::string> out = Sent();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.sent);
    }
    // SINGLE lists the one budget, and its form shows it.
    Search(*view, "3", "KV-C");
    Sent();
    EXPECT_EQ(Codes(*view), std::vector<std::string>{"KV-C"});
    EXPECT_EQ(view->ExpandView()->Key().code, "KV-C");
    EXPECT_EQ(view->ExpandView()->Mode(), 1);

    // GROUP with a status and no year: "%" stands for the year.
    Mode(*view, "5");
    EXPECT_FALSE(Enabled(*view, AdminBudgets::kSubFilter));
    EXPECT_FALSE(Enabled(*view, AdminBudgets::kAuthorized));
    for (int id : {AdminBudgets::kYearFilter, AdminBudgets::kStatusFilter, AdminBudgets::kClear, AdminBudgets::kApply})
        EXPECT_TRUE(Enabled(*view, id)) << id;
    view->Item(AdminBudgets::kStatusFilter)->SetText("AC");
    view->Item(AdminBudgets::kText)->SetText("ZB");
    Press(*view, AdminBudgets::kApply);
    EXPECT_EQ(Sent()[0], "C0116 GROUP ZB % AC");
    Mode(*view, "3");
    for (int id : {AdminBudgets::kSubFilter, AdminBudgets::kYearFilter, AdminBudgets::kStatusFilter,
                   AdminBudgets::kAuthorized, AdminBudgets::kClear})
        EXPECT_FALSE(Enabled(*view, id)) << id;
    Mode(*view, "1");
    EXPECT_TRUE(Enabled(*view, AdminBudgets::kSubFilter));

    // The filters were written where the next start reads them.
    char status[4] = "";
    ReadCommonZadIviSetting("BudgetListFilter", "Status", "", status, sizeof status, 0, false);
    EXPECT_STREQ(status, "AC");
    char authorized[4] = "";
    ReadCommonZadIviSetting("BudgetListFilter", "Authorized", "", authorized, sizeof authorized, 0, false);
    EXPECT_STREQ(authorized, "N");
    RequestC0116 &request = *RequestC0116::Instance();
    EXPECT_EQ(request.GetStatusFilter(), "AC");

    // The title on the next load: a filter gives "Title", none (authorized "N") "Title1".
    PurveyorSettings &settings = *CurrentPurveyorSettings();
    const std::string lib = settings.library;
    for (bool filtered : {true, false}) {
        SCOPED_TRACE(filtered);
        settings.library.clear();
        view->Refresh();
        request.SetStatusFilter(filtered ? "AC" : "");
        request.SetYearFilter("");
        request.SetSubLibraryFilter("");
        request.SetAuthorizedFilter("N");
        settings.library = lib;
        view->Refresh();
        EXPECT_EQ(view->Text(), filtered ? "Budgets (filtered)" : "Budgets");
    }
}

// Scrolling past the last line: a code list goes on from its last code (the repeated line
// left out); the other searches with more hits send nothing and say so once.
TEST_F(PurveyorBudgets, PagingOnlyContinuesACodeList) {
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    auto pageOn = [&] { app->Send(view, UI_COMMAND, MakeCommandParam(AdminBudgets::kList, kNotifyNextPage), 0); };
    moreHits = true;
    Search(*view, "1", "KV-A");
    Sent();
    const std::vector<std::string> before = Codes(*view);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0], "KV-A");
    pageOn();
    EXPECT_EQ(Sent()[0], "C0116 LIST " + before.back());
    std::vector<std::string> after = Codes(*view);
    EXPECT_EQ(std::count(after.begin(), after.end(), before.back()), 1);

    Search(*view, "2", "KV-B");
    Sent();
    ASSERT_EQ(Codes(*view), std::vector<std::string>{"KV-B"});
    driver->ExpectBox("narrow the search", IDOK);
    pageOn();
    pageOn();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
    EXPECT_FALSE(Has(Sent(), "C0116"));
    EXPECT_EQ(Codes(*view), std::vector<std::string>{"KV-B"});
}

// The form: New stores a budget and the list runs from its code; a field error on the name
// keeps the creation and focuses the name; Duplicate empties the code and keeps the rest; the
// order units: 21 refused before C0145, 20 stored and shown again; deleting the first line
// selects the new first line: the demo's closed budget of 2023, which Server's purge rule lets
// go, is gone from Server's list.
TEST_F(PurveyorBudgets, NewDuplicateOrderUnitsAndDelete) {
    ASSERT_TRUE(Start());
    orderUnitRows = 21;
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    AdminBudgetsExpand *form = view->ExpandView();
    ASSERT_NE(form, nullptr);
    Sent();

    Press(*view, AdminBudgets::kNew);
    EXPECT_EQ(form->Mode(), 2);
    EXPECT_FALSE(Enabled(*view, AdminBudgets::kList));
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kType)->Text(), "REG");
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kStatus)->Text(), "AC");
    form->Item(AdminBudgetsExpand::kCode)->SetText("KV-NEW");
    form->Item(AdminBudgetsExpand::kName)->SetText("Fund of the form");
    nameError = true;
    Press(*form, AdminBudgetsExpand::kUpdate);
    nameError = false;
    EXPECT_EQ(form->Mode(), 2);
    EXPECT_EQ(app->Focus(), form->Item(AdminBudgetsExpand::kName));
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kCode)->Text(), "KV-NEW");
    Sent();
    Press(*form, AdminBudgetsExpand::kUpdate);
    std::vector<std::string> out = Sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "C0120 NEW");
    EXPECT_TRUE(Has(out, "C0116 LIST KV-NEW")) << ::testing::PrintToString(out);
    ASSERT_FALSE(Codes(*view).empty());
    EXPECT_EQ(Codes(*view)[0], "KV-NEW");
    EXPECT_EQ(form->Mode(), 1);
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kName)->Text(), "Fund of the form");
    EXPECT_TRUE(Enabled(*view, AdminBudgets::kList));

    Press(*view, AdminBudgets::kDuplicate);
    EXPECT_EQ(form->Mode(), 2);
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kCode)->Text(), "");
    EXPECT_EQ(form->Item(AdminBudgetsExpand::kName)->Text(), "Fund of the form");
    Press(*form, IDCANCEL);
    EXPECT_EQ(form->Mode(), 1);
    EXPECT_EQ(form->Key().code, "KV-NEW");

    // Order units: every one of 21 ticked is refused; 20 are stored and read back.
    AExp_ListCtrl *units = form->GetExpandListCtrl(AdminBudgetsExpand::kOrderUnits);
    ASSERT_NE(units, nullptr);
    form->ScreenTabs()->SelectTab(4);
    std::string all, twenty;
    for (int i = 1; i <= 21; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "U%02d ", i);
        all += code;
        if (i <= 20) twenty += code;
    }
    units->SetSelectedCodes(all);
    form->Item(AdminBudgetsExpand::kRecordUpdate)->Enable(true);
    driver->ExpectBox("order units", IDOK);
    Sent();
    Press(*form, AdminBudgetsExpand::kRecordUpdate);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_FALSE(Has(Sent(), "C0145 REPLACE"));
    units->SetSelectedCodes(twenty);
    form->Item(AdminBudgetsExpand::kRecordUpdate)->Enable(true);
    Press(*form, AdminBudgetsExpand::kRecordUpdate);
    out = Sent();
    EXPECT_TRUE(Has(out, "C0145 REPLACE"));
    EXPECT_TRUE(Has(out, "C0145 GET"));
    std::string shown;
    units->GetSelectedCodes(&shown);
    EXPECT_EQ(shown, twenty);

    // Delete the first line: the new first line is selected and shown.
    Search(*view, "1", "BOOKS-2023");
    std::vector<std::string> codes = Codes(*view);
    ASSERT_GE(codes.size(), 2u);
    ASSERT_EQ(codes[0], "BOOKS-2023");
    driver->ExpectBox("Delete this budget", IDYES);
    Press(*view, AdminBudgets::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Codes(*view)[0], codes[1]);
    EXPECT_EQ(view->GetAListBox(AdminBudgets::kList)->Selection(), 0);
    EXPECT_EQ(form->Key().code, codes[1]);
    Sent();
    Search(*view, "1", "BOOKS-2023");
    EXPECT_TRUE(Has(Sent(), "C0116 LIST BOOKS-2023"));
    ASSERT_FALSE(Codes(*view).empty());
    EXPECT_EQ(Codes(*view)[0], codes[1]);
}

// A summary line: only the balance screen, read with the key type of the line; Duplicate and
// Delete go off.
TEST_F(PurveyorBudgets, SummaryLinesShowOnlyTheBalance) {
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    AdminBudgetsExpand *form = view->ExpandView();
    struct Case {
        const char *type, *keyType;
    } cases[] = {{"W", "BUDGET-NUMBER-W"}, {"G", "SUB-KEY"}, {"", "BUDGET-NUMBER"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Sent();
        BudgetListKey key;
        key.code = "KV-B";
        key.type = c.type;
        EXPECT_EQ(form->ShowBudget(key), 1);
        std::vector<std::string> out = Sent();
        EXPECT_TRUE(Has(out, std::string("C0115 ") + c.keyType + " KV-B")) << ::testing::PrintToString(out);
        const bool summary = *c.type != 0;
        EXPECT_EQ(Has(out, "C0120 GET"), !summary);
        AScreenTabCtrl *tabs = form->ScreenTabs();
        if (summary) EXPECT_EQ(tabs->CurrentTab(), 2);
    }
}

// The transfer view of the administration page: the arrows want both codes, both sides
// loaded and an amount above 0; a transfer goes out as C0129 with the direction's source and
// target, both balances are read again and on Server have changed by exactly the amount (12.34,
// to the hundredth), and the next amount typed enables the arrows again although the target's
// code stays selected; with the active check on, a budget not "AC" declined empties its side.
TEST_F(PurveyorBudgets, TransferArrowsDirectionAndActiveCheck) {
    WriteProgramSetting("Budget", "CheckActiveBudgetOnTransfer", "Y");
    ASSERT_TRUE(Start());
    frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
    frame->AdminLayout().ShowCommand(7);
    auto *view = dynamic_cast<BudgetTransfer *>(frame->AdminLayout().View("BudgetTransfer"));
    ASSERT_NE(view, nullptr);
    view->Refresh();
    EXPECT_TRUE(Sent().empty());
    auto type = [&](int id, const std::string &text) {
        view->Item(id)->SetText(text);
        app->Send(view, kMsgControlChanged, id, 0);
    };
    auto amount = [&](double value) {
        dynamic_cast<ANumberEdit *>(view->GetControl(BudgetTransfer::kAmount, BDLG_NONE))->SetValue(value);
        app->Send(view, kMsgControlChanged, BudgetTransfer::kAmount, 0);
    };
    auto enter = [&](int id) { app->Send(view, UI_COMMAND, MakeCommandParam(id, kNotifyEditReturn), 0); };
    auto arrows = [&] {
        bool right = Enabled(*view, BudgetTransfer::kToRight), left = Enabled(*view, BudgetTransfer::kToLeft);
        EXPECT_EQ(right, left);
        return right;
    };

    // The rule: codes, loaded sides, amount.
    type(BudgetTransfer::kLeftCode, "KV-A");
    enter(BudgetTransfer::kLeftCode);
    EXPECT_TRUE(view->Loaded(true));
    amount(10);
    EXPECT_FALSE(arrows());  // the right side is empty
    type(BudgetTransfer::kRightCode, "KV-B");
    EXPECT_FALSE(arrows());  // typed, not loaded
    enter(BudgetTransfer::kRightCode);
    EXPECT_TRUE(arrows());
    amount(0);
    EXPECT_FALSE(arrows());
    amount(10);
    type(BudgetTransfer::kLeftCode, "KV-A ");
    EXPECT_FALSE(view->Loaded(true));
    EXPECT_FALSE(arrows());
    enter(BudgetTransfer::kLeftCode);
    EXPECT_TRUE(arrows());
    Sent();

    // Right to left: KV-B is the source. Both balances change by exactly the amount, in its
    // transfers and its total.
    auto balance = [&](const char *code) {
        RequestResult r;
        RequestC0115::Instance()->GetHtml(r, library(), code, "BUDGET-NUMBER");
        EXPECT_EQ(r.error_code, 0);
        return RequestC0115::Instance()->Html();
    };
    struct Sums {
        long long transferred, total;
    };
    auto sums = [&](const char *code) {
        const std::string html = balance(code);
        return Sums{BalanceRow(html, "TRANSFERRED"), BalanceRow(html, "TOTAL")};
    };
    const std::string before = balance("KV-A");
    const Sums targetBefore = sums("KV-A"), sourceBefore = sums("KV-B");
    amount(12.34);
    EXPECT_TRUE(arrows());
    Sent();
    driver->ExpectBox("moved from KV-B to KV-A", IDOK);
    Press(*view, BudgetTransfer::kToLeft);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(view->Direction(), 0);
    const C0129Message &m = RequestC0129::Instance()->Transfer();
    EXPECT_EQ(trimmed(m.from_budget, 51), "KV-B");
    EXPECT_EQ(trimmed(m.to_budget, 51), "KV-A");
    std::vector<std::string> out = Sent();
    EXPECT_TRUE(Has(out, "C0129"));
    EXPECT_TRUE(Has(out, "C0115 BUDGET-NUMBER KV-A"));
    EXPECT_TRUE(Has(out, "C0115 BUDGET-NUMBER KV-B"));
    EXPECT_EQ(app->Focus(), view->Item(BudgetTransfer::kLeftCode));
    EXPECT_NE(balance("KV-A"), before);
    const Sums targetAfter = sums("KV-A"), sourceAfter = sums("KV-B");
    EXPECT_EQ(targetAfter.transferred - targetBefore.transferred, 1234);
    EXPECT_EQ(targetAfter.total - targetBefore.total, 1234);
    EXPECT_EQ(sourceAfter.transferred - sourceBefore.transferred, -1234);
    EXPECT_EQ(sourceAfter.total - sourceBefore.total, -1234);
    Sent();
    EXPECT_FALSE(arrows());
    amount(5);
    EXPECT_TRUE(arrows());

    // A budget without the status "AC", declined: its side is emptied.
    driver->ExpectBox("not active", IDCANCEL);
    type(BudgetTransfer::kRightCode, "KV-0");
    enter(BudgetTransfer::kRightCode);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(view->Item(BudgetTransfer::kRightCode)->Text(), "");
    EXPECT_FALSE(view->Loaded(false));
    EXPECT_FALSE(arrows());
    WriteProgramSetting("Budget", "CheckActiveBudgetOnTransfer", "N");
}

// TrTransfer of the budget form: the dialog opens with the shown budget loaded on the left
// without the active question; after a transfer the form's transactions are read again.
TEST_F(PurveyorBudgets, TransferDialogFromTheForm) {
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    AdminBudgetsExpand *form = view->ExpandView();
    Search(*view, "3", "KV-C");
    ASSERT_EQ(form->Key().code, "KV-C");
    Sent();
    bool loaded = false;
    driver->OnNextModal([&](UiTestDriver &) {
        BudgetTransferDialog *dialog = form->OpenTransfer();
        ASSERT_NE(dialog, nullptr);
        BudgetTransfer *t = dialog->View();
        ASSERT_NE(t, nullptr);
        loaded = t->Loaded(true) && t->Item(BudgetTransfer::kLeftCode)->Text() == "KV-C";
        t->Item(BudgetTransfer::kRightCode)->SetText("KV-B");
        app->Send(t, UI_COMMAND, MakeCommandParam(BudgetTransfer::kRightCode, kNotifyEditReturn), 0);
        dynamic_cast<ANumberEdit *>(t->GetControl(BudgetTransfer::kAmount, BDLG_NONE))->SetValue(2);
        app->Send(t, kMsgControlChanged, BudgetTransfer::kAmount, 0);
        driver->ExpectBox("moved from KV-C to KV-B", IDOK);
        app->Send(t, UI_COMMAND, MakeCommandParam(BudgetTransfer::kToRight, UI_BN_CLICKED), 0);
        dialog->EndDialog(IDOK);
    });
    form->Item(AdminBudgetsExpand::kTrTransfer)->Enable(true);
    Press(*form, AdminBudgetsExpand::kTrTransfer);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(driver->Unmet().empty());
    std::vector<std::string> out = Sent();
    EXPECT_TRUE(Has(out, "C0129"));
    EXPECT_EQ(std::count(out.begin(), out.end(), "C0126"), 1) << ::testing::PrintToString(out);
    EXPECT_EQ(out.back(), "C0115 BUDGET-NUMBER KV-C");
}

// TrAdd: a currency Server does not know is refused (Server answers "No such record or entry"
// at its position 457, which the dialog reports) and the dialog stays open; then OK books the
// allocation and the transaction list grows by one.
TEST_F(PurveyorBudgets, AllocationFromTheForm) {
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    AdminBudgetsExpand *form = view->ExpandView();
    Search(*view, "3", "KV-B");
    ASSERT_EQ(form->Key().code, "KV-B");
    const int before = form->GetAListBox(AdminBudgetsExpand::kTrList)->Count();
    Sent();
    int position = -1;
    bool open = false;
    driver->OnNextModal([&](UiTestDriver &) {
        TransactionAllocate *dialog = form->OpenAllocation();
        ASSERT_NE(dialog, nullptr);
        dialog->Item(TransactionAllocate::kCurrency)->SetText("QQQ");
        driver->ExpectBox("no position 457", IDOK);
        dynamic_cast<ANumberEdit *>(dialog->GetControl(TransactionAllocate::kAmount, BDLG_NONE))->SetValue(25);
        app->Send(dialog, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        position = RequestC0127::Instance()->Transaction().header.error_control_id;
        open = form->OpenAllocation() != nullptr;
        dialog->Item(TransactionAllocate::kCurrency)->SetText("EUR");
        app->Send(dialog, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
    });
    form->Item(AdminBudgetsExpand::kTrAdd)->Enable(true);
    Press(*form, AdminBudgetsExpand::kTrAdd);
    EXPECT_EQ(position, 457);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(open);
    std::vector<std::string> out = Sent();
    EXPECT_EQ(std::count(out.begin(), out.end(), "C0127"), 2) << ::testing::PrintToString(out);
    EXPECT_EQ(form->GetAListBox(AdminBudgetsExpand::kTrList)->Count(), before + 1);
    EXPECT_EQ(out.back(), "C0115 BUDGET-NUMBER KV-B");
}

// The two printouts go out with the shown budget, BalancePrint as C0130 and TrPrint as C0128,
// and print on a CUPS queue of the test's own with the budget's code. The budget has no
// transactions, so only the balance sheet carries the allocations' row "ALC".
TEST_F(PurveyorBudgets, PrintoutsGoOutForTheShownBudget) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("budgets")) << cups.Errors();
    CupsDeskPrinting desk(cups, "budgets", "BudgetInfo");
    ASSERT_TRUE(desk.Ready());
    {
        // The transactions on the same printer.
        const std::string ini = GetRootFolder(1, 1) + "/tab/print.ini";
        std::ifstream in(ini);
        std::string first;
        std::getline(in, first);
        std::ofstream out(ini, std::ios::app);
        std::string line = first;
        line.replace(0, 40, std::string(40, ' '));
        line.replace(0, std::strlen("Transactions"), "Transactions");
        out << line << "\n";
    }
    ASSERT_TRUE(Start());
    AdminBudgets *view = Show();
    ASSERT_NE(view, nullptr);
    AdminBudgetsExpand *form = view->ExpandView();
    Search(*view, "3", "KV-P");
    ASSERT_EQ(form->Key().code, "KV-P");
    Sent();
    // The transactions first: the queue's first sheet names the budget; the balance after it
    // is told by its sums.
    form->ScreenTabs()->SelectTab(3);
    form->Item(AdminBudgetsExpand::kTrPrint)->Enable(true);
    Press(*form, AdminBudgetsExpand::kTrPrint);
    EXPECT_TRUE(Has(Sent(), "C0128"));
    const std::string transactions = desk.PdfText("Budget KV-P");
    EXPECT_NE(transactions.find("Budget KV-P"), std::string::npos) << transactions << cups.Errors();
    EXPECT_EQ(transactions.find("ALC"), std::string::npos) << transactions;
    form->ShowBalanceScreen();
    Press(*form, AdminBudgetsExpand::kBalancePrint);
    EXPECT_TRUE(Has(Sent(), "C0130"));
    const std::string balance = desk.PdfText("ALC");
    EXPECT_NE(balance.find("Budget KV-P"), std::string::npos) << balance << cups.Errors();
    EXPECT_NE(balance.find("ALC"), std::string::npos) << balance;
}
