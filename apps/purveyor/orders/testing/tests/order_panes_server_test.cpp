// The order page's arrivals, claims and log against the real Server on the demo runtime, in
// Purveyor's headless frame: orders of this runtime's own on title 4 (vendor HGBOOKS), Server on a
// day of 2026 through its clock file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_arrivals.h"
#include "apps/purveyor/orders/order_claims.h"
#include "apps/purveyor/orders/order_log.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/acquisition_requests.h"
#include "client/transport/library_directory.h"

namespace {

ClientServerFixture server;
constexpr int kTitle = 4;
// Sequences of title 4: 1 sent (SV, type M, 2 units), 2 new (NEW), 3 closed (CLS), 4 sent of
// type "O", 5 sent (SV, M) for the log, 6 sent (SV, M) for a requester (person 1).
constexpr int kSent = 1, kNew = 2, kClosed = 3, kOther = 4, kLogged = 5, kRequested = 6;

void AddOrders(DemoRuntime &demo) {
    int vendors = 0;
    {
        std::ifstream in(demo.dir() + "/records/vendors.txt");
        for (std::string line; std::getline(in, line);) vendors += line.rfind("COD ", 0) == 0 ? 1 : 0;
    }
    std::ofstream(demo.dir() + "/records/vendors.txt", std::ios::app) << "COD  HGBOOKS\n104  AC\nCUR  EUR\nNAM  Hg Books\n\n";
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "%09d", vendors + 1);
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    const struct {
        int sequence;
        const char *status, *type;
    } orders[] = {{kSent, "SV", "M"}, {kNew, "NEW", "M"}, {kClosed, "CLS", "M"}, {kOther, "SV", "O"}, {kLogged, "SV", "M"},
                  {kRequested, "SV", "M"}};
    for (const auto &o : orders) {
        char number[16];
        std::snprintf(number, sizeof number, "PN-%04d", o.sequence);
        out << "002 20261201\n100 " << o.type << "\n102 " << number << "\n103 " << o.status
            << "\n104 20261201\n115 N\n116 N\n118 HGBOOKS\n129 2\n130 10.00\n"
            << "BIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << number
            << "\nODT 20261201\nPRC 10.00\nQTY 2\nSEQ " << o.sequence << "\nSTA " << std::string(o.status).substr(0, 2)
            << "\nSUB ZB\nVDR    $L " << vendor << "\nVEN " << vendor << "\n";
        if (o.sequence == kRequested) out << "113 M\nBEN    $L 000000001\n";
        out << "\n";
    }
    std::ofstream(demo.dir() + "/clock") << "20261215 1000\n";
}

// The service and action of each request sent but C0104.
std::vector<std::string> sent;

int Record(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5), action = std::string(buffer + 10, 10);
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (code != "C0104") sent.push_back(code + " " + action.substr(0, action.find(' ')));
    return rc;
}

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

class OrderPanes : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("orderpanes");
        ASSERT_TRUE(server.Make("kv_purveyor_orderpanes_", false, AddOrders));
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"OrderList", "OrderForm", "OrderArrivalList", "OrderArrivalExpand", "OrderClaimList",
                                 "OrderClaimExpand", "OrderLog", "OrderLogExpand"})
            RegisterPurveyorView(name, nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        sent.clear();
        PurveyorFrameTest::TearDown();
    }
    // The frame on the order page with the order current and the command's pair shown.
    bool Start(int sequence, int command) {
        if (!StartFrame()) return false;
        SetRequestServerCall(Record);
        S().SetCurrentOrder(kTitle, sequence);
        frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame->OrderLayout().ShowCommand(command);
        sent.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    std::string TextOf(ABaseFormView &view, int id) { return view.Item(id) ? view.Item(id)->Text() : "?"; }
    void Type(ABaseFormView &view, int id, const std::string &text) {
        view.Item(id)->SetText(text);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
        app->Send(&view, kMsgControlChanged, id, 0);
    }
    void Click(ABaseFormView &view, int id, bool on) {
        view.Item(id)->SetCheck(on ? 1 : 0);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0);
    }
    // The order's figures as Server computes them now.
    C0506Message Figures(int sequence) {
        RequestResult out;
        RequestC0506 request;
        request.Order(out, S().library, kTitle, sequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return request.Record().Msg();
    }
    template <class View>
    View *Upper(const char *name) { return dynamic_cast<View *>(frame->OrderLayout().View(name)); }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const UiShownBox &b : driver->Boxes()) texts.push_back(b.text);
        return texts;
    }
};

// An order without arrivals shows only the heading with New; a new arrival, its correction and
// its deletion change the order's figures as Server computes them, and a correction of an
// arrival that completed the order leaves its arrival state.
TEST_F(OrderPanes, ArrivalsChangeTheOrderAsServerComputesIt) {
    ASSERT_TRUE(Start(kSent, 4));
    auto *list = Upper<OrderArrivalList>("OrderArrivalList");
    auto *form = Upper<OrderArrivalExpand>("OrderArrivalExpand");
    ASSERT_TRUE(list && form && list->ExpandView() == form && form->ListView() == list);
    list->Refresh();
    AListBox &lines = *list->GetAListBox(OrderArrivalList::kList);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_FALSE(lines.CaptionLine().empty());
    EXPECT_TRUE(Enabled(*list, OrderArrivalList::kNew));
    EXPECT_FALSE(Enabled(*list, OrderArrivalList::kDelete));
    EXPECT_FALSE(Enabled(*list, OrderArrivalList::kPrint));
    EXPECT_EQ(TextOf(*list, OrderArrivalList::kOrdered), "2");
    const int reportedBefore = Figures(kSent).no_units_reported;

    // One of two units, the box off: nothing to ask.
    Press(*list, OrderArrivalList::kNew);
    ASSERT_EQ(form->Mode(), OrderArrivalExpand::kNewMode);
    EXPECT_EQ(TextOf(*form, OrderArrivalExpand::kUnits), "2");
    EXPECT_EQ(list->EnabledState(), 0);
    Type(*form, OrderArrivalExpand::kUnits, "1");
    Press(*form, IDOK);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    EXPECT_EQ(Count("C0515 NEW"), 1);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(Figures(kSent).no_units_reported, reportedBefore + 1);
    // The order tree counts the stored arrival (ordered/arrived).
    ASSERT_NE(frame->GetOrderTree(), nullptr);
    EXPECT_NE(frame->GetOrderTree()->CaptionOf(4).find("(2/1)"), std::string::npos)
        << frame->GetOrderTree()->CaptionOf(4);

    // The second unit with the box on completes the order.
    Press(*list, OrderArrivalList::kNew);
    EXPECT_EQ(TextOf(*form, OrderArrivalExpand::kUnits), "1");
    Click(*form, OrderArrivalExpand::kComplete, true);
    Press(*form, IDOK);
    ASSERT_EQ(lines.Count(), 2);
    const C0506Message complete = Figures(kSent);
    EXPECT_EQ(complete.no_units_reported, reportedBefore + 2);
    EXPECT_EQ(std::string(complete.arrival_permission), "C");
    EXPECT_NE(frame->GetOrderTree()->CaptionOf(4).find("(2/2)"), std::string::npos)
        << frame->GetOrderTree()->CaptionOf(4);

    // The completing arrival corrected (its box hidden): the order stays complete.
    ASSERT_EQ(form->Mode(), OrderArrivalExpand::kUpdate);
    EXPECT_FALSE(form->Item(OrderArrivalExpand::kComplete)->Visible());
    Type(*form, OrderArrivalExpand::kNote, "corrected");
    sent.clear();
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0515 REPLACE"), 1);
    EXPECT_EQ(std::string(Figures(kSent).arrival_permission), "C");
    EXPECT_EQ(TextOf(*form, OrderArrivalExpand::kNote), "corrected");

    // Deleted: the first line is selected, Server's figures go back.
    lines.SetSelection(0);
    app->Send(list, UI_COMMAND, MakeCommandParam(OrderArrivalList::kList, UI_LBN_SELCHANGE), 0);
    driver->ExpectBox("Delete", IDYES);
    Press(*list, OrderArrivalList::kDelete);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Selection(), 0);
    EXPECT_EQ(Figures(kSent).no_units_reported, reportedBefore + 1);
    EXPECT_NE(frame->GetOrderTree()->CaptionOf(4).find("(2/1)"), std::string::npos)
        << frame->GetOrderTree()->CaptionOf(4);
    EXPECT_TRUE(driver->Unexpected().empty()) << driver->Unexpected()[0];
}

// An order of type "O" with more arrivals than a reply holds: the list goes on from the number
// of lines it has until a reply brings none, losing none; a new arrival's box is off and
// disabled, so nothing is asked whatever the units.
TEST_F(OrderPanes, ALongArrivalListLosesNoLine) {
    ASSERT_TRUE(Start(kOther, 4));
    auto *list = Upper<OrderArrivalList>("OrderArrivalList");
    auto *form = Upper<OrderArrivalExpand>("OrderArrivalExpand");
    ASSERT_TRUE(list && form);
    RequestResult out;
    RequestC0515 arrival;
    for (int i = 0; i < 45; ++i) {
        arrival.Record().Reset();
        arrival.Record().Msg().no_units_arrived = 1;
        std::strcpy(arrival.Record().Msg().arrival_date, "20261210");
        arrival.New(out, S().library, kTitle, kOther);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    list->Refresh();
    AListBox &lines = *list->GetAListBox(OrderArrivalList::kList);
    ASSERT_EQ(lines.Count(), 45);
    std::vector<int> numbers;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string text;
        lines.GetLineKey(&text, i);
        OrderArrivalKey key;
        ArrivalLineKey::Parse(&key, text.c_str());
        numbers.push_back(key.arrival_sequence);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end()) << "no line twice";
    EXPECT_EQ(TextOf(*list, OrderArrivalList::kArrived), "45");

    Press(*list, OrderArrivalList::kNew);
    ASSERT_EQ(form->Mode(), OrderArrivalExpand::kNewMode);
    EXPECT_EQ(TextOf(*form, OrderArrivalExpand::kUnits), "0") << "more arrived than ordered";
    UiWindow *box = form->Item(OrderArrivalExpand::kComplete);
    EXPECT_TRUE(box->Visible());
    EXPECT_FALSE(box->Enabled());
    EXPECT_EQ(box->Check(), 0);
    Type(*form, OrderArrivalExpand::kUnits, "3");
    Press(*form, IDOK);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    EXPECT_EQ(lines.Count(), 46);
}

// The order's question comes once per order: at the first New, not at the second, and again
// after a refresh; "No" stops the action.
TEST_F(OrderPanes, TheOrderCheckAsksOncePerRefresh) {
    ASSERT_TRUE(Start(kClosed, 4));
    auto *list = Upper<OrderArrivalList>("OrderArrivalList");
    auto *form = Upper<OrderArrivalExpand>("OrderArrivalExpand");
    ASSERT_TRUE(list && form);
    list->Refresh();
    ASSERT_NE(std::string(RequestC0506::Instance()->Record().Msg().status_permission), "Y");
    driver->ExpectBox("closed", IDNO);
    Press(*list, OrderArrivalList::kNew);
    EXPECT_NE(form->Mode(), OrderArrivalExpand::kNewMode);
    EXPECT_FALSE(list->OrderChecked());
    driver->ExpectBox("closed", IDYES);
    Press(*list, OrderArrivalList::kNew);
    EXPECT_EQ(form->Mode(), OrderArrivalExpand::kNewMode);
    Press(*form, IDCANCEL);
    const size_t asked = driver->Boxes().size();
    Press(*list, OrderArrivalList::kNew);
    EXPECT_EQ(driver->Boxes().size(), asked) << "asked once per order";
    Press(*form, IDCANCEL);
    list->Refresh();
    driver->ExpectBox("closed", IDYES);
    Press(*list, OrderArrivalList::kNew);
    EXPECT_EQ(driver->Boxes().size(), asked + 1);
    EXPECT_TRUE(driver->Unmet().empty());
}

// Claims: a new claim without its letter prints nothing and shows up selected; Delete takes
// its line away without asking Server for the list; an order not sent refuses the claim and the
// form keeps what was typed; a closed order asks at every refresh.
TEST_F(OrderPanes, ClaimsOfAnOrder) {
    ASSERT_TRUE(Start(kSent, 5));
    auto *list = Upper<OrderClaimList>("OrderClaimList");
    auto *form = Upper<OrderClaimExpand>("OrderClaimExpand");
    ASSERT_TRUE(list && form && list->ExpandView() == form && form->ListView() == list);
    list->Refresh();
    AListBox &lines = *list->GetAListBox(OrderClaimList::kList);
    const int before = lines.Count();
    Press(*list, OrderClaimList::kNew);
    ASSERT_EQ(form->Mode(), OrderClaimExpand::kNewMode);
    EXPECT_EQ(TextOf(*form, OrderClaimExpand::kFormat), "01");
    EXPECT_EQ(form->Item(OrderClaimExpand::kSendClaim)->Check(), 1);
    Click(*form, OrderClaimExpand::kSendClaim, false);
    EXPECT_FALSE(form->Item(OrderClaimExpand::kFormat)->Enabled());
    Type(*form, OrderClaimExpand::kClaimText, "Still waiting");
    sent.clear();
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0163 NEW"), 1);
    EXPECT_EQ(RequestC0163::Instance()->print_file_name.find_first_not_of(' '), std::string::npos)
        << "no letter without SendClaim";
    ASSERT_EQ(lines.Count(), before + 1);
    // The claim date in the user's date style, though Server writes it by its date template.
    bool shown = false;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line;
        lines.GetLine(&line, i);
        const std::string claim = ScreenLineSegmentText(line.c_str(), 0);
        if (claim.find("Still waiting") == std::string::npos) continue;
        shown = true;
        // The new claim is dated by the form, with the desk's today.
        const std::string today = ControlDates().Today();
        EXPECT_EQ(claim, std::string(ControlDates().FormatDate(today.c_str())) + "##Still waiting");
        EXPECT_NE(claim.substr(0, 8), today);
    }
    EXPECT_TRUE(shown) << "the new claim's line";
    EXPECT_EQ(form->Mode(), OrderClaimExpand::kUpdate);
    EXPECT_EQ(TextOf(*form, OrderClaimExpand::kClaimText), "Still waiting");
    EXPECT_NE(list->Key().claim_sequence, 0);

    sent.clear();
    Press(*list, OrderClaimList::kDelete);
    EXPECT_EQ(Count("C0163 DELETE"), 1);
    EXPECT_EQ(Count("C0162"), 0) << "the line goes without a reload";
    EXPECT_EQ(lines.Count(), before);

    // The order not sent yet: Server refuses, the typed text stays.
    S().SetCurrentOrder(kTitle, kNew);
    list->Refresh();
    Press(*list, OrderClaimList::kNew);
    Click(*form, OrderClaimExpand::kSendClaim, false);
    Type(*form, OrderClaimExpand::kClaimText, "Where is it");
    driver->ExpectBox("", IDOK);
    Press(*form, IDOK);
    EXPECT_EQ(form->Mode(), OrderClaimExpand::kNewMode);
    EXPECT_EQ(TextOf(*form, OrderClaimExpand::kClaimText), "Where is it");
    EXPECT_EQ(form->Item(OrderClaimExpand::kSendClaim)->Check(), 0);
    Press(*form, IDCANCEL);

    // A closed order: asked at each refresh; "No" leaves the views empty.
    S().SetCurrentOrder(kTitle, kClosed);
    driver->ExpectBox("closed", IDNO);
    list->Refresh();
    EXPECT_EQ(list->EnabledState(), 0);
    EXPECT_EQ(lines.Count(), 0);
    driver->ExpectBox("closed", IDYES);
    list->Refresh();
    EXPECT_EQ(list->EnabledState(), 1);
    EXPECT_TRUE(driver->Unmet().empty());
}

// Claims of an order of another type than "M": the expected arrival controls are hidden and a
// new claim asks for no recomputation.
TEST_F(OrderPanes, AHiddenUpdateEdaBoxSendsNo) {
    ASSERT_TRUE(Start(kOther, 5));
    auto *list = Upper<OrderClaimList>("OrderClaimList");
    auto *form = Upper<OrderClaimExpand>("OrderClaimExpand");
    ASSERT_TRUE(list && form);
    list->Refresh();
    Press(*list, OrderClaimList::kNew);
    EXPECT_FALSE(form->Item(OrderClaimExpand::kUpdateEda)->Visible());
    EXPECT_FALSE(form->Item(OrderClaimExpand::kExpected)->Visible());
    form->ReadForm();
    EXPECT_STREQ(RequestC0163::Instance()->Claim().update_eda, "N");
    Press(*form, IDCANCEL);
}

// The log: more than 40 entries show their total and page in; the user note is stored alone in
// update mode; an action date removed keeps the entry selected; a new entry without type or note
// is refused by the form; the filter outlives the view.
TEST_F(OrderPanes, TheLogOfAnOrder) {
    ASSERT_TRUE(Start(kLogged, 7));
    auto *log = Upper<OrderLog>("OrderLog");
    auto *form = Upper<OrderLogExpand>("OrderLogExpand");
    ASSERT_TRUE(log && form && log->ExpandView() == form && form->ListView() == log);
    EXPECT_EQ(log->Kind(), 0);
    RequestResult out;
    RequestC0526 entries;
    for (int i = 0; i < 44; ++i) {
        entries.Create(out, S().library, kTitle, kLogged, 0, i == 0 ? 20261220 : 0, "MN", "note " + std::to_string(i), "O");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    log->Refresh();
    AListBox &lines = *log->GetAListBox(OrderLog::kList);
    EXPECT_GE(log->TotalLines(), 44);
    EXPECT_EQ(lines.Count(), log->TotalLines());
    int placeholder = -1;
    for (int i = lines.Count() - 1; i >= 0 && placeholder < 0; --i)
        if (lines.IsEmptyLine(i)) placeholder = i;
    ASSERT_GE(placeholder, 0) << "Server sends at most 40 lines a page";
    sent.clear();
    lines.FetchRowsAround(placeholder);
    EXPECT_FALSE(lines.IsEmptyLine(placeholder));
    EXPECT_EQ(Count("C0525"), 1);

    // The entry with an action date: removing it keeps the entry selected.
    int dated = -1;
    for (int i = 0; i < lines.Count() && dated < 0; ++i) {
        if (lines.IsEmptyLine(i)) lines.FetchRowsAround(i);
        std::string text;
        lines.GetLineKey(&text, i);
        OrderLogKey key;
        LogLineKey::Parse(&key, text.c_str());
        if (key.date != 0) dated = i;
    }
    ASSERT_GE(dated, 0);
    lines.SetSelection(dated);
    app->Send(log, UI_COMMAND, MakeCommandParam(OrderLog::kList, UI_LBN_SELCHANGE), 0);
    EXPECT_TRUE(Enabled(*log, OrderLog::kDeleteActionDate));
    const std::string record = LogRecordKey(log->Key());
    Press(*log, OrderLog::kDeleteActionDate);
    EXPECT_EQ(LogRecordKey(log->Key()), record);
    EXPECT_EQ(log->Key().date, 0);
    EXPECT_FALSE(Enabled(*log, OrderLog::kDeleteActionDate));

    // Update mode stores the user note only.
    ASSERT_EQ(form->Mode(), OrderLogExpand::kUpdate);
    EXPECT_FALSE(form->GetExpandCombo(OrderLogExpand::kType)->Enabled());
    const std::string system = TextOf(*form, OrderLogExpand::kSystemNote);
    Type(*form, OrderLogExpand::kUserNote, "changed by hand");
    Press(*form, IDOK);
    std::string storedSystem, storedUser;
    entries.Get(out, S().library, kTitle, kLogged, record, "O", storedSystem, storedUser);
    EXPECT_EQ(storedUser.substr(0, 15), "changed by hand");
    EXPECT_EQ(storedSystem.substr(0, system.size()), system);

    // A new entry without a type (the manual types' table has no rows here) or without a note.
    Press(*log, OrderLog::kAdd);
    ASSERT_EQ(form->Mode(), OrderLogExpand::kNewMode);
    Type(*form, OrderLogExpand::kUserNote, "by hand");
    sent.clear();
    driver->ExpectBox("needs a type", IDOK);
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0526 CREATE"), 0);
    AExpand_Combo *types = form->GetExpandCombo(OrderLogExpand::kType);
    types->Request().AddTextRow("MN", "Manual", "MN");
    types->Fill();
    types->SetSelection(0);
    Type(*form, OrderLogExpand::kUserNote, "");
    driver->ExpectBox("needs a type", IDOK);
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0526 CREATE"), 0);
    // Server itself makes no entry of such a request, and answers without an error.
    const int total = log->TotalLines();
    entries.Create(out, S().library, kTitle, kLogged, 0, 0, "", "no type", "O");
    EXPECT_EQ(out.error_code, 0);
    entries.Create(out, S().library, kTitle, kLogged, 0, 0, "MN", "", "O");
    EXPECT_EQ(out.error_code, 0);
    sent.clear();
    Type(*form, OrderLogExpand::kUserNote, "by hand");
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0526 CREATE"), 1);
    EXPECT_EQ(log->TotalLines(), total + 1);
    EXPECT_TRUE(driver->Unmet().empty());
}

// The type filter is kept in ZadIvi.ini: a log view made later reads it.
TEST_F(OrderPanes, TheLogFilterOutlivesTheView) {
    ASSERT_TRUE(Start(kLogged, 7));
    auto *log = Upper<OrderLog>("OrderLog");
    ASSERT_TRUE(log);
    log->Refresh();
    AExp_ListCtrl *types = log->GetExpandListCtrl(OrderLog::kTypes);
    ASSERT_TRUE(types);
    types->AddCode("MN", "Manual", "MN");
    types->SetCheckBoxStyle();
    types->SetSelectedCodes("MN");
    Press(*log, OrderLog::kFilter);
    EXPECT_EQ(log->Filter(), "MN");
    char stored[101] = {};
    ReadProgramZadIviSetting("General", "PurveyorFilterLogger", "", stored, sizeof stored, 0, false);
    EXPECT_STREQ(stored, "MN");
    OrderLog later;
    later.SetMode(0);
    EXPECT_EQ(later.Filter(), "MN");
    later.SetMode(1);
    EXPECT_EQ(later.Filter(), "") << "the subscription log keeps a filter of its own";
    WriteProgramZadIviSetting("General", "PurveyorFilterLogger", "");
}

// The printouts on a CUPS queue of the test's own: an arrival for the order's requester prints
// Server's notice, Print the arrival's ticket; a new claim with SendClaim is sent with the
// "ClaimLetter" parameters.
TEST_F(OrderPanes, TicketsNoticesAndTheClaimLetterParameters) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("arrivals")) << cups.Errors();
    CupsDeskPrinting desk(cups, "arrivals", "ArrivalSlip");
    ASSERT_TRUE(desk.Ready());
    {
        const std::string ini = GetRootFolder(1, 1) + "/tab/print.ini";
        std::ifstream in(ini);
        std::string first;
        std::getline(in, first);
        std::ofstream out(ini, std::ios::app);
        for (const char *row : {"ArrivalMessage", "ClaimLetter"}) {
            std::string line = first;
            line.replace(0, 40, std::string(40, ' '));
            line.replace(0, std::strlen(row), row);
            out << line << "\n";
        }
    }
    ASSERT_TRUE(Start(kRequested, 4));
    auto *list = Upper<OrderArrivalList>("OrderArrivalList");
    auto *form = Upper<OrderArrivalExpand>("OrderArrivalExpand");
    ASSERT_TRUE(list && form);
    list->Refresh();
    Press(*list, OrderArrivalList::kNew);
    Type(*form, OrderArrivalExpand::kUnits, "1");
    Press(*form, IDOK);
    ASSERT_EQ(list->GetAListBox(OrderArrivalList::kList)->Count(), 1);
    // Server's notice to the requester, dated with Server's day.
    const std::string notice = desk.PdfText("2026");
    EXPECT_NE(notice.find("2026"), std::string::npos) << notice << cups.Errors();

    sent.clear();
    Press(*list, OrderArrivalList::kPrint);
    EXPECT_EQ(Count("C0523"), 1);
    const std::string ticket = desk.PdfText("Arrival");
    EXPECT_NE(ticket.find("Arrival"), std::string::npos) << ticket << cups.Errors();

    // A new claim with SendClaim goes with the "ClaimLetter" parameters. The runtime's vendors
    // have no letter address, so Server refuses the letter; the typed claim stays.
    frame->OrderLayout().ShowCommand(5);
    auto *claims = Upper<OrderClaimList>("OrderClaimList");
    auto *claim = Upper<OrderClaimExpand>("OrderClaimExpand");
    ASSERT_TRUE(claims && claim);
    claims->Refresh();
    Press(*claims, OrderClaimList::kNew);
    Type(*claim, OrderClaimExpand::kClaimText, "Kindly deliver soon");
    SelectPurveyorPrintout("ArrivalSlip");
    driver->ExpectBox("No such record", IDOK);
    Press(*claim, IDOK);
    const PrintSelection letter = SelectPurveyorPrintout("ClaimLetter");
    const C0163Message &m = RequestC0163::Instance()->Claim();
    EXPECT_EQ(m.print_id, letter.number);
    EXPECT_EQ(std::string(m.printer_name, 10).substr(0, letter.printers[0].size()), letter.printers[0]);
    EXPECT_EQ(claim->Mode(), OrderClaimExpand::kNewMode);
    EXPECT_EQ(TextOf(*claim, OrderClaimExpand::kClaimText), "Kindly deliver soon");
    EXPECT_TRUE(driver->Unmet().empty());
}

}  // namespace
