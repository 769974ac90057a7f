// The administration page's lists headless in Purveyor's frame against the real Server on the
// demo runtime: the new messages (reminders made through C0526 "CREATE" first) and the EDI
// error list, whose C0534 Server does not serve: against Server it shows Server's answer, and
// its list is driven by recorded replies put in place of Server's on the request path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/edi_error_list.h"
#include "apps/purveyor/admin/line_keys.h"
#include "apps/purveyor/admin/new_messages.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/record_info_views.h"
#include "client/transport/library_directory.h"
#include "server/foundation/mem.h"

namespace {

ClientServerFixture server;

// ---- The request path ----

std::vector<std::string> sent;  // the codes sent, C0104 left out
std::string subscriptionKey;    // a C0535 line key whose kind letter becomes "C"
int32_t moreLines = 0;          // lines added to C0535's total: placeholders past the page

// A recorded C0534 reply: the number given back, the line to select and the lines' keys.
struct EdiReply {
    int32_t number = 0, select = 1;
    std::vector<std::string> keys;
};
EdiReply ediReply;
bool ediRecorded = false;
int32_t ediNumberSent = -1;
std::string ediTypeSent;

std::string EdiKey(int32_t document, int32_t sequence, const char *vendor, const char *invoice) {
    char key[96];
    std::snprintf(key, sizeof key, "%-15s%09d%05d%-20s%-30s", "EDI", document, sequence, vendor, invoice);
    return key;
}

// One screen line of one segment with the key after it; its length-prefixed list entry.
std::string Entry(const std::string &text, const std::string &key) {
    char segment[16];
    std::snprintf(segment, sizeof segment, "%04zu100L01C01", text.size() + 13);
    std::string line = "001L" + std::string(segment) + text + key;
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", line.size() + 4);
    return length + line;
}

int AnswerEdi(char *buffer, int32_t &length) {
    RequestC0534Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    C0534Message &m = reply.Msg();
    ediNumberSent = m.search_number;
    ediTypeSent = m.edi_type;
    m.header.error_code = 0;
    m.search_number = ediReply.number;
    m.line_number = ediReply.select;
    m.start = 1;
    m.no_lines = int32_t(ediReply.keys.size());
    m.total_no_lines = int32_t(ediReply.keys.size());
    std::string list = Entry("Error", "");
    for (size_t i = 0; i < ediReply.keys.size(); ++i) list += Entry("Error " + std::to_string(i + 1), ediReply.keys[i]);
    MEM_DataClear(&m.dsp);
    MEM_DataMove(&m.dsp, uint32_t(list.size()), list.data());
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
    return 0;
}

int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    if (code != "C0104") sent.push_back(code);
    if (code == "C0534" && ediRecorded) return AnswerEdi(buffer, length);
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (code != "C0535") return rc;
    if (!subscriptionKey.empty()) {
        char *end = buffer + length;
        char *at = std::search(buffer, end, subscriptionKey.begin(), subscriptionKey.end());
        if (at != end) *at = 'C';
    }
    if (moreLines > 0) {
        RequestC0535Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        reply.Msg().total_no_lines += moreLines;
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
    }
    return rc;
}

std::vector<std::string> Sent() {
    std::vector<std::string> codes = sent;
    sent.clear();
    return codes;
}

class PurveyorAdminLists : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("admin");
        ASSERT_TRUE(server.Make("kv_purveyor_admin_"));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        AddLibraryLine("Demo patrons", "L-PAT", server.Address());
        InstallPurveyorClientFiles();
        RegisterPurveyorAdminViews();
    }
    static void TearDownTestSuite() {
        RegisterPurveyorView("NewMessages", nullptr);
        RegisterPurveyorView("EDIErrorList", nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        subscriptionKey.clear();
        moreLines = 0;
        ediRecorded = false;
        PurveyorFrameTest::TearDown();
    }
    bool Start() {
        if (!StartFrame()) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        return true;
    }
    template <class View>
    View *Show(int command) {
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame->AdminLayout().ShowCommand(command);
        auto *view = dynamic_cast<View *>(frame->AdminLayout().View(command == 4 ? "EDIErrorList" : "NewMessages"));
        if (view) view->Refresh();
        return view;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    OrderShowExpand *Display() {
        return dynamic_cast<OrderShowExpand *>(frame->AdminLayout().View("OrderShowExpand"));
    }
    void Select(ABaseFormView &view, int list, int line) {
        view.GetAListBox(list)->SetSelection(line);
        app->Send(&view, UI_COMMAND, MakeCommandParam(list, UI_LBN_SELCHANGE), 0);
    }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
};

// The line keys under the lists' names read what the shared parsers read; the invoice number
// keeps its whole 30 characters.
TEST(AdminLineKeys, TheKeysReadTheirFields) {
    MessageLineKey m = MessageLineKey::Parse("O00000000200001000000000000042" "20261210");
    EXPECT_EQ(m.kind, "O");
    EXPECT_EQ(m.docNumber, 2);
    EXPECT_EQ(m.sequence, 1);
    EXPECT_EQ(m.logRecord, "000000000000042");
    EXPECT_EQ(m.date, 20261210);
    EXPECT_EQ(MessageLineKey::Parse(nullptr).docNumber, 0);
    EDIErrorKey e = EDIErrorKey::Parse(EdiKey(3, 2, "V-ALPHA", "INV-2026-000000000000123456789").c_str());
    EXPECT_EQ(e.docNumber, 3);
    EXPECT_EQ(e.sequence, 2);
    EXPECT_EQ(e.vendor, "V-ALPHA");
    EXPECT_EQ(e.invoiceNumber, "INV-2026-000000000000123456789");
    EXPECT_TRUE(EDIErrorKey::Parse(nullptr).invoiceNumber.empty());
}

// The reminders of two orders: shown once per library, the order entry in the display, a
// subscription entry without Order, a placeholder without a key, and the list emptied by
// dismissing its entries one by one.
TEST_F(PurveyorAdminLists, NewMessagesListsDismissesAndFollowsTheLibrary) {
    ASSERT_TRUE(Start());
    RequestResult out;
    RequestC0526 &log = *RequestC0526::Instance();
    log.Create(out, "L-BIB", 2, 1, 0, 20261210, "RM", "Ask the vendor", "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    log.Create(out, "L-BIB", 3, 1, 0, 20261211, "RM", "Claim the copy", "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    Sent();

    NewMessages *view = Show<NewMessages>(5);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->ExpandView(), Display());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "C0535"), 1);
    AListBox &list = *view->GetAListBox(NewMessages::kList);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(view->Key().docNumber, 2);
    EXPECT_TRUE(Enabled(*view, NewMessages::kOrder));
    EXPECT_TRUE(Enabled(*view, NewMessages::kDismiss));
    EXPECT_EQ(Display()->Mode(), 1);
    Sent();
    view->Refresh();  // the same library: nothing is sent
    EXPECT_TRUE(Sent().empty());

    // Order opens the order on the order page.
    Press(*view, NewMessages::kOrder);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kOrderPage);
    EXPECT_EQ(S().orderDocument, 2);
    view = Show<NewMessages>(5);

    // The second entry as a subscription's: no Order, the display cleared.
    subscriptionKey = "O00000000300001";
    Press(*view, NewMessages::kRefresh);
    subscriptionKey.clear();
    Select(*view, NewMessages::kList, 1);
    EXPECT_EQ(view->Key().kind, "C");
    EXPECT_FALSE(Enabled(*view, NewMessages::kOrder));
    EXPECT_TRUE(Enabled(*view, NewMessages::kDismiss));
    EXPECT_EQ(Display()->EnabledState(), 0);

    // A placeholder not fetched yet has no key: neither Order nor Dismiss, and Dismiss sends
    // nothing.
    moreLines = 5;
    Press(*view, NewMessages::kRefresh);
    moreLines = 0;
    ASSERT_EQ(list.Count(), 7);
    ASSERT_TRUE(list.IsEmptyLine(6));
    Select(*view, NewMessages::kList, 6);
    EXPECT_EQ(view->Key().docNumber, 0);
    EXPECT_FALSE(Enabled(*view, NewMessages::kOrder));
    EXPECT_FALSE(Enabled(*view, NewMessages::kDismiss));
    Sent();
    Press(*view, NewMessages::kDismiss);
    EXPECT_TRUE(Sent().empty());

    // Dismissing both entries: the list is empty and both buttons off.
    Press(*view, NewMessages::kRefresh);
    for (int left : {1, 0}) {
        Select(*view, NewMessages::kList, 0);
        Sent();
        Press(*view, NewMessages::kDismiss);
        // The order left is shown in the display (C0504).
        std::vector<std::string> wanted = {"C0526", "C0535"};
        if (left > 0) wanted.push_back("C0504");
        EXPECT_EQ(Sent(), wanted);
        EXPECT_EQ(list.Count(), left);
    }
    EXPECT_FALSE(Enabled(*view, NewMessages::kOrder));
    EXPECT_FALSE(Enabled(*view, NewMessages::kDismiss));
    EXPECT_TRUE(Enabled(*view, NewMessages::kRefresh));

    // Another library loads its list once.
    ASSERT_EQ(frame->OnLibrarySelect("L-PAT"), 1);
    Sent();
    view->Refresh();
    view->Refresh();
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0535"});
    EXPECT_EQ(view->LoadedLibrary(), "L-PAT");
}

// Server answers C0534 with its message 99: shown, and the form cleared and disabled.
TEST_F(PurveyorAdminLists, TheEdiErrorListShowsServersAnswerAndClears) {
    ASSERT_TRUE(Start());
    driver->ExpectBox("", IDOK);
    EDIErrorList *view = Show<EDIErrorList>(4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "C0534"), 1);
    EXPECT_EQ(view->GetAListBox(EDIErrorList::kList)->Count(), 0);
    EXPECT_EQ(view->EnabledState(), 0);
    EXPECT_FALSE(Enabled(*view, EDIErrorList::kOrder));
    // Shown again for the same library it stays cleared, without a request.
    Sent();
    view->Refresh();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(view->EnabledState(), 0);
}

// The list by recorded replies: the buttons by the key, the number sent and written back, and
// the reload of a library change with the remembered filter.
TEST_F(PurveyorAdminLists, TheEdiErrorListPagesByNumberAndFilter) {
    WriteProgramZadIviSetting("EDIErrorList", "Fiter", "Q");
    ASSERT_TRUE(Start());
    ediRecorded = true;
    ediReply = {4711, 1, {EdiKey(2, 1, "V-ALPHA", "INV-EDI-1"), EdiKey(3, 0, "", "")}};
    EDIErrorList *view = Show<EDIErrorList>(4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Filter(), "Q");
    EXPECT_EQ(ediTypeSent, "Q");
    EXPECT_EQ(ediNumberSent, 0);
    EXPECT_EQ(view->Item(EDIErrorList::kNumber)->Text(), "4711");
    ASSERT_EQ(view->GetAListBox(EDIErrorList::kList)->Count(), 2);
    EXPECT_TRUE(Enabled(*view, EDIErrorList::kOrder));
    EXPECT_TRUE(Enabled(*view, EDIErrorList::kInvoice));
    EXPECT_EQ(Display()->Mode(), 1);
    // A document number without a sequence: no Order, and no invoice either.
    Select(*view, EDIErrorList::kList, 1);
    EXPECT_EQ(view->Key().docNumber, 3);
    EXPECT_FALSE(Enabled(*view, EDIErrorList::kOrder));
    EXPECT_FALSE(Enabled(*view, EDIErrorList::kInvoice));

    // Return with the number emptied sends 0; the reply's number and line come back.
    ediReply = {12, 2, {EdiKey(2, 1, "V-ALPHA", "INV-EDI-1"), EdiKey(2, 2, "V-BET", "INV-EDI-2")}};
    view->Item(EDIErrorList::kNumber)->SetText("");
    driver->ActIn(*view);
    driver->FocusOn(EDIErrorList::kNumber);
    Sent();
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"C0534", "C0504"}));
    EXPECT_EQ(ediNumberSent, 0);
    EXPECT_EQ(view->Item(EDIErrorList::kNumber)->Text(), "12");
    EXPECT_EQ(view->Key().sequence, 2);

    // Order opens the order; Invoice the invoice (not there: the user declines to make it).
    Press(*view, EDIErrorList::kOrder);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kOrderPage);
    EXPECT_EQ(S().orderDocument, 2);
    EXPECT_EQ(S().orderSequence, 2);
    view = Show<EDIErrorList>(4);
    Sent();  // the same library: the list stays
    EXPECT_TRUE(sent.empty());
    driver->ExpectBox("INV-EDI-2", IDNO);
    Press(*view, EDIErrorList::kInvoice);

    // Another library: loaded again with the remembered filter.
    ASSERT_EQ(frame->OnLibrarySelect("L-PAT"), 1);
    Sent();
    ediTypeSent.clear();
    view->Refresh();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"C0534", "C0504"}));
    EXPECT_EQ(ediTypeSent, "Q");
    frame.reset();
    char value[4] = {};
    ReadProgramZadIviSetting("EDIErrorList", "Fiter", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "Q");
    WriteProgramZadIviSetting("EDIErrorList", "Fiter", nullptr);
}

}  // namespace
