// The new and cancelled orders list on the order index page, headless in Purveyor's frame
// against the real Server on the demo runtime, logged in as the demo's administrator (the
// acquisitions user may not delete orders). The runtime holds orders of three vendors of its
// own, so that every filter names one of them and never counts the demo's orders: HFBULK (45
// new orders of title 4), HFDATES (two opened in 2025, three in December 2026), HFSINGLE (one
// order without dependants, one with claims), HFTHREE (three orders) and HFFAIL (25 orders).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/new_cancel_list.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/record_info_views.h"
#include "client/transport/library_directory.h"

namespace {

ClientServerFixture server;
constexpr int kBulk = 45;
constexpr int kPlainSequence = 51, kClaimedSequence = 52;

void AddVendorOrders(DemoRuntime &demo) {
    int vendors = 0;
    {
        std::ifstream in(demo.dir() + "/records/vendors.txt");
        for (std::string line; std::getline(in, line);) vendors += line.rfind("COD ", 0) == 0 ? 1 : 0;
    }
    const char *names[] = {"HFBULK", "HFDATES", "HFSINGLE", "HFTHREE", "HFFAIL"};
    {
        std::ofstream out(demo.dir() + "/records/vendors.txt", std::ios::app);
        for (const char *n : names) out << "COD  " << n << "\n104  AC\nCUR  EUR\nNAM  " << n << " Books\n\n";
    }
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    auto order = [&](int sequence, int vendor, const char *date, bool claimed) {
        char number[16], record[16];
        std::snprintf(number, sizeof number, "HF-%04d", sequence);
        std::snprintf(record, sizeof record, "%09d", vendors + 1 + vendor);
        out << "002 " << date << "\n100 M\n102 " << number << "\n103 NEW\n104 " << date << "\n105 " << date << "\n115 N\n116 N\n118 "
            << names[vendor] << "\n129 1\n130 10.00\n";
        if (claimed) out << "139 000000002\n";
        out << "BIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << number << "\nODT  " << date
            << "\nPRC 10.00\nQTY 1\nSEQ " << sequence << "\nSTA NE\nSUB ZB\nVDR    $L " << record << "\nVEN " << record
            << "\n\n";
    };
    for (int s = 1; s <= kBulk; ++s) order(s, 0, "20261201", false);
    order(46, 1, "20250301", false);
    order(47, 1, "20250302", false);
    for (int s = 48; s <= 50; ++s) order(s, 1, "20261202", false);
    order(kPlainSequence, 2, "20261203", false);
    order(kClaimedSequence, 2, "20261203", true);
    for (int s = 53; s <= 55; ++s) order(s, 3, "20261204", false);
    for (int s = 56; s <= 80; ++s) order(s, 4, "20261205", false);
}

// What the tests see sent and change in the replies.
struct Deletion {
    std::string action;
    std::vector<int32_t> positions;
    std::string title;  // the view's title as the request left
};
struct Wire {
    std::vector<std::string> codes;  // every code but C0104
    std::vector<Deletion> deletions;
    std::vector<std::string> vendorsSent;  // C0517's vendor field
    bool invoices = false;   // SINGLE reports invoices for an order with claims
    int32_t firstPage = 0;   // C0517's reply cut to this many lines (0: as sent)
    int refuseChunk = 0;     // this SELECTED request (1 = the first) answers 10 unsent
} wire;
NewCanIndexList *shown = nullptr;

template <class Record>
void Rewrite(char *buffer, int32_t &length, const std::function<void(Record &)> &change) {
    Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    change(reply);
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
}

int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5);
    if (code != "C0104") wire.codes.push_back(code);
    if (code == "C0516") {
        RequestC0516Record sent;
        std::memcpy(sent.Wire(), buffer, size_t(std::min(length, sent.Size())));
        sent.Unpack();
        Deletion d;
        d.action = std::string(buffer + 10, 10);
        d.action.erase(d.action.find_last_not_of(' ') + 1);
        for (int32_t i = 0; i < sent.Msg().no_orders && i < int32_t(sent.Msg().order_positions.count); ++i)
            d.positions.push_back(sent.Msg().order_positions.ids[i]);
        if (shown) d.title = shown->Text();
        wire.deletions.push_back(d);
        if (d.action == "SELECTED" && int(wire.deletions.size()) == wire.refuseChunk) {
            Rewrite<RequestC0516Record>(buffer, length, [](RequestC0516Record &r) {
                r.Header().error_code = 10;
                std::snprintf(r.Header().error_text, sizeof r.Header().error_text, "%s", "chunk refused");
            });
            return 0;
        }
    }
    if (code == "C0517") {
        RequestC0517Record sent;
        std::memcpy(sent.Wire(), buffer, size_t(std::min(length, sent.Size())));
        sent.Unpack();
        wire.vendorsSent.push_back(sent.Msg().vdr);
    }
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (rc < 0) return rc;
    if (code == "C0516" && wire.invoices)
        Rewrite<RequestC0516Record>(buffer, length, [](RequestC0516Record &r) {
            if (r.Msg().has_field_139[0] == 'Y') std::strcpy(r.Msg().has_invoices, "Y");
        });
    if (code == "C0517" && wire.firstPage > 0)
        Rewrite<RequestC0517Record>(buffer, length, [](RequestC0517Record &r) {
            if (r.Msg().no_lines > wire.firstPage) r.Msg().no_lines = wire.firstPage;
        });
    return rc;
}

class NewCancelledOrders : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("newcancel");
        ASSERT_TRUE(server.Make("kv_purveyor_newcancel_", false, AddVendorOrders));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        AddLibraryLine("Demo patrons", "L-PAT", server.Address());
        InstallPurveyorClientFiles();
        RegisterPurveyorAdminViews();
    }
    static void TearDownTestSuite() {
        RegisterPurveyorView("NewMessages", nullptr);
        RegisterPurveyorView("EDIErrorList", nullptr);
        RegisterPurveyorView("NewCanIndexList", nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        shown = nullptr;
        view = nullptr;
        wire = Wire{};
        PurveyorFrameTest::TearDown();
    }
    // The frame on the order index page with the list shown (and refreshed for the library).
    bool Start() {
        if (!StartFrame()) return false;
        SetRequestServerCall(Requests);
        frame->SelectMainTabPage(PurveyorMainFrame::kIndexPage, -1);
        frame->IndexLayout().ShowCommand(2);
        view = dynamic_cast<NewCanIndexList *>(frame->IndexLayout().View("NewCanIndexList"));
        if (!view) return false;
        shown = view;
        view->Refresh();
        return true;
    }
    AListBox &Lines() { return *view->GetAListBox(NewCanIndexList::kList); }
    bool Enabled(int id) { return view->Item(id) && view->Item(id)->Enabled(); }
    void Press(int id) { app->Send(view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    void Enter(int id) { app->Send(view, UI_COMMAND, MakeCommandParam(id, kNotifyValueConfirmed), 0); }
    void SelectLines(const std::vector<int> &lines) {
        Lines().SetSelection(-1);
        for (int i : lines) Lines().SetSelected(i, true);
        app->Send(view, UI_COMMAND, MakeCommandParam(NewCanIndexList::kList, UI_LBN_SELCHANGE), 0);
    }
    // What typing does: the text, then the edit's change heard by the view.
    void Type(int id, const std::string &text) {
        view->Item(id)->SetText(text);
        app->Send(view, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
    }
    void Filter(const std::string &vendor, long from = 0, long to = 0) {
        view->Item(NewCanIndexList::kVendor)->SetText(vendor);
        Date(NewCanIndexList::kDateFrom)->SetDateValue(from);
        Date(NewCanIndexList::kDateTo)->SetDateValue(to);
        Press(NewCanIndexList::kFilter);
    }
    ADateEdit *Date(int id) { return dynamic_cast<ADateEdit *>(view->GetControl(id, BDLG_NONE)); }
    // The sequences of the listed orders (every page fetched).
    std::vector<int32_t> Listed() {
        std::vector<int32_t> out;
        for (int i = 0; i < Lines().Count(); ++i) {
            if (Lines().IsEmptyLine(i)) Lines().FetchRowsAround(i);
            std::string key;
            Lines().GetLineKey(&key, i);
            out.push_back(OrderIndexKey::Parse(key.c_str()).sequence);
        }
        return out;
    }
    // What Server lists for the vendor now, through the list's own request.
    int32_t ServerCount(const std::string &vendor, int32_t from = 0) {
        RequestC0517 &r = *RequestC0517::Instance();
        r.SetFilter(S().library, from, 0, "", vendor, "", "");
        RequestResult out;
        r.FetchLines(out, 0, 0);
        return r.PageTaken() ? r.second_count : -1;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    OrderShowExpand *Display() { return dynamic_cast<OrderShowExpand *>(frame->IndexLayout().View("OrderShowExpand")); }
    NewCanIndexList *view = nullptr;
};

// Writes the print.ini rows the list selects (besides the desk's own), printing on its queue.
void AddPrintRows(const std::vector<const char *> &rows) {
    const std::string ini = GetRootFolder(1, 1) + "/tab/print.ini";
    std::ifstream in(ini);
    std::string first;
    std::getline(in, first);
    std::ofstream out(ini, std::ios::app);
    for (const char *row : rows) {
        std::string line = first;
        line.replace(0, 40, std::string(40, ' '));
        line.replace(0, std::strlen(row), row);
        out << line << "\n";
    }
}

TEST(OrderIndexKeyParse, ReadsDocumentAndSequence) {
    OrderIndexKey k = OrderIndexKey::Parse("00000000400052");
    EXPECT_EQ(k.docNumber, 4);
    EXPECT_EQ(k.sequence, 52);
    OrderIndexKey none = OrderIndexKey::Parse(nullptr);
    EXPECT_EQ(none.docNumber, 0);
    EXPECT_EQ(none.sequence, 0);
}

// A vendor's filter lists only his orders; empty dates restrict nothing and are sent as no
// date, a date range keeps the orders of its dates; the tree shows the list's count and the display below shows the selected order; Expand
// opens it on the order page.
TEST_F(NewCancelledOrders, TheFilterListsTheVendorsOrders) {
    ASSERT_TRUE(Start());
    ASSERT_NE(view->ExpandView(), nullptr);
    Filter("HFDATES");
    EXPECT_EQ(Listed(), (std::vector<int32_t>{46, 47, 48, 49, 50}));
    EXPECT_EQ(RequestC0517::Instance()->Record().Msg().odt_from, std::string("00000000"));
    EXPECT_EQ(RequestC0517::Instance()->Record().Msg().odt_to, std::string("00000000"));
    EXPECT_EQ(view->GetLineCount(), 5);
    EXPECT_EQ(frame->IndexLayout().CountNewCandidates(), 5);
    EXPECT_EQ(view->Key().sequence, 46);
    EXPECT_EQ(view->ExpandView()->Mode(), 1);
    for (int id : {NewCanIndexList::kDelete, NewCanIndexList::kDeleteAll, NewCanIndexList::kPrint, NewCanIndexList::kExpand})
        EXPECT_TRUE(Enabled(id)) << id;
    Filter("HFDATES", 20260101, 0);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{48, 49, 50}));
    EXPECT_EQ(RequestC0517::Instance()->Record().Msg().odt_from, std::string("20260101"));
    Filter("HFDATES", 0, 20251231);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{46, 47}));
    Filter("HFSINGLE");
    EXPECT_EQ(Listed(), (std::vector<int32_t>{kPlainSequence, kClaimedSequence}));
    Filter("HFNOBODY");
    EXPECT_EQ(Lines().Count(), 0);
    for (int id : {NewCanIndexList::kDelete, NewCanIndexList::kDeleteAll, NewCanIndexList::kPrint, NewCanIndexList::kExpand})
        EXPECT_FALSE(Enabled(id)) << id;
    Filter("HFTHREE");
    EXPECT_EQ(Listed(), (std::vector<int32_t>{53, 54, 55}));
    Press(NewCanIndexList::kExpand);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kOrderPage);
    EXPECT_EQ(S().orderDocument, 4);
    EXPECT_EQ(S().orderSequence, 53);
}

// Expand and Print want exactly one line.
TEST_F(NewCancelledOrders, ExpandAndPrintWantOneLine) {
    ASSERT_TRUE(Start());
    Filter("HFDATES");
    SelectLines({0, 1});
    wire.codes.clear();
    for (int id : {NewCanIndexList::kExpand, NewCanIndexList::kPrint}) {
        driver->ExpectBox("exactly one", IDOK);
        Press(id);
    }
    EXPECT_TRUE(wire.codes.empty());
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kIndexPage);
}

// RefreshFilter "N": Enter in a filter edit does nothing, the Filter button still runs.
// RefreshOnStart "N": a library change empties the list and waits for Filter.
TEST_F(NewCancelledOrders, TheRefreshSettingsHoldEnterAndLibraryChanges) {
    WriteProgramSetting("NewCancelIndexList", "RefreshFilter", "N");
    WriteProgramSetting("NewCancelIndexList", "RefreshOnStart", "No");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(view->RefreshOnFilterEnter());
    EXPECT_FALSE(view->RefreshOnLibraryChange());
    EXPECT_EQ(Lines().Count(), 0) << "the first library waits for Filter too";
    view->Item(NewCanIndexList::kVendor)->SetText("HFDATES");
    wire.codes.clear();
    for (int id : {NewCanIndexList::kOrderType, NewCanIndexList::kMaterial, NewCanIndexList::kOrderGroup,
                   NewCanIndexList::kVendor})
        Enter(id);
    EXPECT_TRUE(wire.codes.empty());
    Press(NewCanIndexList::kFilter);
    EXPECT_EQ(Lines().Count(), 5);
    ASSERT_EQ(frame->OnLibrarySelect("L-PAT"), 1);
    view->Refresh();
    EXPECT_EQ(Lines().Count(), 0);
    EXPECT_EQ(view->RefreshedLibrary(), "L-PAT");
    WriteProgramSetting("NewCancelIndexList", "RefreshFilter", nullptr);
    WriteProgramSetting("NewCancelIndexList", "RefreshOnStart", nullptr);
}

// By default Enter runs the filter and the library's first showing lists at once.
TEST_F(NewCancelledOrders, ByDefaultEnterAndTheLibraryRunTheFilter) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(view->RefreshOnFilterEnter());
    EXPECT_EQ(wire.vendorsSent.size(), 1u);
    view->Item(NewCanIndexList::kVendor)->SetText("HFDATES");
    Enter(NewCanIndexList::kVendor);
    EXPECT_EQ(Lines().Count(), 5);
    EXPECT_EQ(wire.vendorsSent.back(), "HFDATES");
}

// The six filters are written as the view goes and read again by the next run (which waits
// for Filter: Server has no index for the material and order group typed here).
TEST_F(NewCancelledOrders, TheFiltersSurviveARestart) {
    WriteProgramSetting("NewCancelIndexList", "RefreshOnStart", "N");
    ASSERT_TRUE(Start());
    Type(NewCanIndexList::kOrderType, "M");
    Type(NewCanIndexList::kMaterial, "BK");
    Type(NewCanIndexList::kOrderGroup, "GROUP-A");
    Type(NewCanIndexList::kVendor, "HFDATES");
    Date(NewCanIndexList::kDateFrom)->SetDateValue(20260101);
    Date(NewCanIndexList::kDateTo)->SetDateValue(20261231);
    app->Send(view, UI_COMMAND, MakeCommandParam(NewCanIndexList::kDateTo, UI_EN_CHANGE), 0);
    SetRequestServerCall(nullptr);
    PurveyorFrameTest::TearDown();
    PurveyorFrameTest::SetUp();
    ASSERT_TRUE(Start());
    EXPECT_EQ(view->Item(NewCanIndexList::kOrderType)->Text(), "M");
    EXPECT_EQ(view->Item(NewCanIndexList::kMaterial)->Text(), "BK");
    EXPECT_EQ(view->Item(NewCanIndexList::kOrderGroup)->Text(), "GROUP-A");
    EXPECT_EQ(view->Item(NewCanIndexList::kVendor)->Text(), "HFDATES");
    EXPECT_EQ(Date(NewCanIndexList::kDateFrom)->GetDateValue(), 20260101);
    EXPECT_EQ(Date(NewCanIndexList::kDateTo)->GetDateValue(), 20261231);
    // Cleared, the filter runs without criteria.
    Press(NewCanIndexList::kClearFilter);
    EXPECT_TRUE(view->Item(NewCanIndexList::kVendor)->Text().empty());
    EXPECT_EQ(Date(NewCanIndexList::kDateFrom)->GetDateValue(), 0);
    EXPECT_GT(Lines().Count(), 0);
    WriteProgramSetting("NewCancelIndexList", "RefreshOnStart", nullptr);
}

// Single deletions with their lists printed on a CUPS queue of the test's own: an order with
// invoices and claims asks twice and "No" at the second keeps it; one without dependants goes
// at the first request, without a question, and its deletion list prints; the information
// sheet prints.
TEST_F(NewCancelledOrders, SingleDeletionsAskForDependantsAndPrint) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("newcancel")) << cups.Errors();
    CupsDeskPrinting desk(cups, "newcancel", "OrderDelete");
    ASSERT_TRUE(desk.Ready());
    AddPrintRows({"OrderInfo"});
    ASSERT_TRUE(Start());
    Filter("HFSINGLE");
    ASSERT_EQ(Listed(), (std::vector<int32_t>{kPlainSequence, kClaimedSequence}));

    wire.invoices = true;
    SelectLines({1});
    ASSERT_EQ(view->Key().sequence, kClaimedSequence);
    driver->ExpectBox("has invoices", IDYES);
    driver->ExpectBox("has claims", IDNO);
    Press(NewCanIndexList::kDelete);
    ASSERT_EQ(wire.deletions.size(), 1u);
    EXPECT_EQ(wire.deletions[0].action, "SINGLE");
    EXPECT_EQ(ServerCount("HFSINGLE"), 2);
    wire.invoices = false;

    Filter("HFSINGLE");
    SelectLines({1});
    wire.codes.clear();
    Press(NewCanIndexList::kPrint);
    EXPECT_EQ(std::count(wire.codes.begin(), wire.codes.end(), "C0508"), 1);
    const std::string sheet = desk.PdfText("HF-0052");
    EXPECT_NE(sheet.find("HF-0052"), std::string::npos) << sheet << cups.Errors();

    SelectLines({0});
    ASSERT_EQ(view->Key().sequence, kPlainSequence);
    wire.deletions.clear();
    Press(NewCanIndexList::kDelete);
    ASSERT_EQ(wire.deletions.size(), 1u) << "no forced request";
    EXPECT_EQ(Listed(), (std::vector<int32_t>{kClaimedSequence}));
    const std::string deletion = desk.PdfText("Orders deleted");
    EXPECT_NE(deletion.find("Orders deleted"), std::string::npos) << deletion << cups.Errors();
}

// Several and all: the question with the number (No deletes nothing), chunks of 20 positions
// of the set with the titles 20, 40 and 45 of 45, the result 45 of 45; DeleteAll over three
// lines names positions 1 to 3, two of them on a page never fetched.
TEST_F(NewCancelledOrders, SeveralAndAllGoInChunksOfTheSet) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("newcancel")) << cups.Errors();
    CupsDeskPrinting desk(cups, "newcancel", "OrderDeleteMulti");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(Start());
    Filter("HFBULK");
    ASSERT_EQ(Lines().Count(), kBulk);
    std::vector<int> all;
    for (int i = 0; i < kBulk; ++i) all.push_back(i);
    SelectLines(all);

    driver->ExpectBox("Delete these 45 orders", IDNO);
    Press(NewCanIndexList::kDelete);
    EXPECT_TRUE(wire.deletions.empty());

    driver->ExpectBox("Delete these 45 orders", IDYES);
    driver->ExpectBox("45 of 45 orders were deleted", IDOK);
    Press(NewCanIndexList::kDelete);
    ASSERT_EQ(wire.deletions.size(), 3u);
    const size_t sizes[] = {20, 20, 5};
    const char *titles[] = {"20 of 45", "40 of 45", "45 of 45"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(wire.deletions[i].action, "SELECTED");
        EXPECT_EQ(wire.deletions[i].positions.size(), sizes[i]) << i;
        EXPECT_NE(wire.deletions[i].title.find(titles[i]), std::string::npos) << wire.deletions[i].title;
    }
    EXPECT_EQ(wire.deletions[1].positions.front(), 21);
    EXPECT_EQ(wire.deletions[2].positions.back(), 45);
    EXPECT_EQ(ServerCount("HFBULK"), 0);
    EXPECT_EQ(Lines().Count(), 0) << "the filter ran again";
    EXPECT_FALSE(Enabled(NewCanIndexList::kDeleteAll));

    // Three lines, only the first fetched.
    wire.firstPage = 1;
    Filter("HFTHREE");
    ASSERT_EQ(Lines().Count(), 3);
    ASSERT_TRUE(Lines().IsEmptyLine(1));
    ASSERT_TRUE(Lines().IsEmptyLine(2));
    wire.firstPage = 0;
    wire.deletions.clear();
    driver->ExpectBox("Delete these 3 orders", IDYES);
    driver->ExpectBox("3 of 3 orders were deleted", IDOK);
    Press(NewCanIndexList::kDeleteAll);
    ASSERT_EQ(wire.deletions.size(), 1u);
    EXPECT_EQ(wire.deletions[0].positions, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ServerCount("HFTHREE"), 0);
    EXPECT_EQ(ServerCount("HFDATES"), 5);
    const std::string list = desk.PdfText("Orders deleted");
    EXPECT_NE(list.find("Orders deleted"), std::string::npos) << list << cups.Errors();
}

// A refused chunk stops the rest: its answer is shown, the result counts what the chunks before
// it deleted, and the filter runs again.
TEST_F(NewCancelledOrders, ARefusedChunkStopsTheRest) {
    ASSERT_TRUE(Start());
    Filter("HFFAIL");
    ASSERT_EQ(Lines().Count(), 25);
    std::vector<int> all;
    for (int i = 0; i < 25; ++i) all.push_back(i);
    SelectLines(all);
    wire.deletions.clear();
    wire.refuseChunk = 2;
    driver->ExpectBox("Delete these 25 orders", IDYES);
    driver->ExpectBox("chunk refused", IDOK);
    driver->ExpectBox("20 of 25 orders were deleted", IDOK);
    Press(NewCanIndexList::kDelete);
    EXPECT_EQ(wire.deletions.size(), 2u);
    EXPECT_EQ(Lines().Count(), 5);
    EXPECT_EQ(ServerCount("HFFAIL"), 5);
}

}  // namespace
