// The serials page headless in Purveyor's frame against the real Server on the demo runtime:
// the tree's nodes and captions, the layout's views and heights, the subscription list of title
// 25 (its demo subscriptions) and of its order of kind "S", the copy form's requests and its
// default file, and the holdings links with a stand-in cataloguing client on the sibling socket.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/pattern_list_expand.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/subscr_list.h"
#include "apps/purveyor/serials/subscr_list_expand.h"
#include "apps/purveyor/serials/subscription_view.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_requests.h"
#include "client/shared/trigger_views.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace fs = std::filesystem;

namespace {

// One Server serves the whole suite, so a copy stored by one test is still there for the next.
// That is why the tests that need a title without copies take one each (2, 3 and 4), and why tests
// on title 25 count relative to what they find or put values back.
ClientServerFixture server;
// The demo's serial title, with the bibliographic samples before it.
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);

// The requests sent (C0104 left out), with the C0131 texts as they left.
std::vector<std::string> sent;
std::vector<std::string> copyTexts;

// SetRequestServerCall installs this hook between the request classes and Server. The first five
// characters of the buffer are the request code. The text is recorded before the call is
// forwarded, because buffer and length are passed on as writable and may hold the reply
// afterwards.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    if (code != "C0104") sent.push_back(code);
    if (code == "C0131") copyTexts.emplace_back(buffer, size_t(length));
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

// Reading the log also empties it, so each check sees just what was sent since the previous call.
// Tests call it and drop the result to discard the traffic of their setup steps. The texts in
// copyTexts are not touched and have to be cleared separately.
std::vector<std::string> Sent() {
    std::vector<std::string> codes = sent;
    sent.clear();
    return codes;
}

bool Has(const std::vector<std::string> &codes, const std::string &code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class PurveyorSerials : public PurveyorFrameTest {
public:
    // The order matters: Server must be running before its address is written into the library
    // line, and the client files and serials views must be in place before a test starts a frame.
    // A failed ASSERT leaves the function at once, so the later steps never run against a Server
    // that did not start.
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("serials");
        ASSERT_TRUE(server.Make("kv_purveyor_serials_", true));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        AddLibraryLine("Demo patrons", "L-PAT", server.Address());
        InstallPurveyorClientFiles();
        RegisterPurveyorSerials();
    }
    static void TearDownTestSuite() {
        UnregisterPurveyorSerials();
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    // The hook comes off before the frame is torn down, so requests sent while it closes are not
    // recorded. The defaults file is removed because a later test's new copy would otherwise be
    // filled from it. The error_code overload keeps a file that was never written from throwing.
    void TearDown() override {
        SetRequestServerCall(nullptr);
        std::error_code ec;
        fs::remove(SubscrListExpand::DefaultsPath(), ec);
        PurveyorFrameTest::TearDown();
    }
    // Recording begins after the frame has started, so whatever the start and login send is in
    // neither list. An empty user means StartFrame's own default login. On failure the function
    // returns before the hook is installed.
    bool Start(const std::string &user = "", const std::string &password = "") {
        if (!(user.empty() ? StartFrame() : StartFrame(nullptr, user, password))) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        copyTexts.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    SerialTree &Tree() { return *static_cast<SerialTree *>(frame->GetSerialTree()); }
    // Node 12 shown for the title (and copy) of the context.
    SubscrList &ShowCopies() {
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(12);
        auto *list = dynamic_cast<SubscrList *>(Layout().Upper(12));
        EXPECT_NE(list, nullptr);
        // The driver's Text and TypeInto calls name just a control id, so the driver is pointed at
        // the copy form here. A test that types into the form or reads it through the driver has
        // to call ShowCopies first.
        driver->ActIn(*Form());
        return *list;
    }
    // The form is looked up on each call and is null as long as node 12 has no lower view, so it
    // is used after ShowCommand(12) or ShowCopies.
    SubscrListExpand *Form() { return dynamic_cast<SubscrListExpand *>(Layout().Lower(12)); }
    void Select(SubscrListExpand &form, int screen) { form.ScreenTabs()->SelectTab(screen); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    // Lines count from 0. The selection is set first and the change notification is then sent by
    // hand, since the view's handler reads the line that is selected when the message arrives.
    void Pick(ABaseFormView &view, int list, int line) {
        view.GetAListBox(list)->SetSelection(line);
        app->Send(&view, UI_COMMAND, MakeCommandParam(list, UI_LBN_SELCHANGE), 0);
    }
    int Lines(ABaseFormView &view, int list) { return view.GetAListBox(list)->Count(); }
    // The GET runs on the shared RequestC0131 instance, so it replaces the record the instance
    // held, while the caller gets a copy that later requests cannot change. It also passes through
    // the hook: clear or count copyTexts before calling this, or its GET is counted too.
    C0131Message Stored(int32_t copy) {
        RequestResult out;
        RequestC0131::Instance()->Get(out, "L-BIB", kTitle, copy, 0);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return RequestC0131::Instance()->Subscription();
    }
};

// ---- The tree and the layout ----

TEST_F(PurveyorSerials, TreeNodesFollowTheThreeFlags) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Tree().NodeIds(), (std::vector<int>{1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 18, 6, 7, 8, 9, 11, 19, 0, 20}));
    // The second tree is built after the flags are cleared. Compared with the full list above,
    // nodes 4, 5, 14, 18 and 19 drop out and the rest keep their order.
    S().patternEnabled = S().scheduleEnabled = S().routingEnabled = false;
    SerialTree without(&Layout());
    EXPECT_EQ(without.NodeIds(), (std::vector<int>{1, 2, 3, 12, 13, 15, 16, 17, 6, 7, 8, 9, 11, 0, 20}));
}

TEST_F(PurveyorSerials, CaptionsAreTheKeyCaptionsAndTheTitlesTexts) {
    ASSERT_TRUE(Start());
    S().ClearSerial();
    Sent();
    Tree().RefreshItems();
    EXPECT_FALSE(Has(Sent(), "C0337")) << "no title, no request";
    // Without a title the caption is the key caption and its trailing blank; a title's text is
    // appended after that blank, which the loop below relies on.
    EXPECT_EQ(Tree().CaptionOf(12), "Subscriptions ");
    EXPECT_EQ(Tree().CaptionOf(20), "Triggers ");
    EXPECT_EQ(Tree().CaptionOf(10), "???") << "node 10 has no item";

    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    // Selecting the title and the copy may send requests of its own, so the log is emptied first.
    // The exact comparison that follows then proves that a single C0337 supplies the texts for the
    // whole tree.
    Sent();
    Tree().RefreshItems();
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0337"});
    RequestC0337 &texts = *RequestC0337::Instance();
    ASSERT_STRNE(texts.Text(6), "") << "the title's subscriptions counted";
    // Text n of the reply (1-based in the class) goes to the node of the table.
    for (int node : {12, 13, 16, 17, 0, 1}) {
        // TextNumber counts from 0 and Text from 1, hence the added 1. Trailing blanks are cut
        // from the expected text before it is compared with the end of the caption.
        std::string text = texts.Text(SerialTree::TextNumber(node) + 1);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::string key = Tree().KeyOf(node);
        // The last size + 1 characters of the caption must be a blank and the text. With the text
        // "12" that is the last three characters, " 12"; with an empty text it is just the closing
        // blank of the key caption.
        EXPECT_EQ(Tree().CaptionOf(node).substr(Tree().CaptionOf(node).size() - text.size() - 1), " " + text) << node;
    }
    EXPECT_EQ(Tree().CaptionOf(20), "Triggers ") << "node 20 takes no text";
}

TEST_F(PurveyorSerials, NodeViewsAreMadeOnceWithTheirMinimumHeight) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    // A height of 10 is below the minimum, so showing the node has to raise it to DefaultHeight()
    // - 80. It is set before the first ShowCommand because that call makes the views and applies
    // the limit.
    Layout().Entry(12).height = 10;
    Layout().ShowCommand(12);
    ASSERT_NE(Layout().Upper(12), nullptr);
    ASSERT_NE(Layout().Lower(12), nullptr);
    EXPECT_EQ(Layout().Entry(12).height, Layout().DefaultHeight() - 80) << "10 raised to the minimum";
    EXPECT_EQ(Layout().DefaultHeight(), TabLayout::LoweredDefaultFor(96));
    // The count is taken after the first show, so any view made by the second ShowCommand would
    // raise it. The pointer comparison adds that the upper view is the same object and was not
    // replaced.
    int made = Layout().MadeViews();
    UiWindow *upper = Layout().Upper(12);
    Layout().ShowCommand(12);
    EXPECT_EQ(Layout().MadeViews(), made) << "the second selection only shows";
    EXPECT_EQ(Layout().Upper(12), upper);
    EXPECT_EQ(dynamic_cast<SubscrList *>(upper)->ExpandView(), Form());

    // An item list's choice: flag 0 makes it the current item, another flag only refreshes.
    Layout().OnItemSelected(0, 1);
    EXPECT_EQ(S().serialItem, 1);
    Layout().OnItemSelected(1, 9);
    EXPECT_EQ(S().serialItem, 1);

    // The pattern node's pair knows each other.
    Layout().ShowCommand(4);
    auto *patterns = dynamic_cast<PatternList *>(Layout().Upper(4));
    ASSERT_NE(patterns, nullptr);
    EXPECT_EQ(static_cast<UiWindow *>(patterns->ExpandView()), Layout().Lower(4));
    // The issue group node's pair and the check-in node's pair know each other.
    Layout().ShowCommand(3);
    auto *groups = dynamic_cast<GroupList *>(Layout().Upper(3));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->ExpandView(), Layout().Lower(3));
    EXPECT_EQ(groups->ExpandView()->ListView(), groups);
    Layout().ShowCommand(2);
    auto *checkin = dynamic_cast<CheckInList *>(Layout().Upper(2));
    ASSERT_NE(checkin, nullptr);
    EXPECT_EQ(checkin->ExpandView(), Layout().Lower(2));
    EXPECT_EQ(checkin->ExpandView()->ListView(), checkin);
}

TEST_F(PurveyorSerials, TriggersNodeShowsTheOrdersTriggers) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    // The order's document (2) differs on purpose from the selected title (25), so the assertion
    // on Document() can tell which of the two the trigger list used.
    ASSERT_EQ(S().SetCurrentOrder(2, 1), 1);
    Layout().ShowCommand(20);
    auto *triggers = dynamic_cast<DocTriggerList *>(Layout().Upper(20));
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->Document(), 2) << "the order's document, not title 25";
}

TEST_F(PurveyorSerials, SubscriptionViewShowsTheCurrentCopy) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    Layout().ShowCommand(13);
    auto *view = dynamic_cast<Subscription *>(Layout().Upper(13));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->EnabledState(), 0) << "no copy selected";
    // The log is emptied between selecting the copy and showing the node again, so the one C0153
    // comes from ShowCommand. The view already exists by then, which shows that a node shown a
    // second time loads the current copy.
    S().SelectSubscription(kTitle, 1, 0);
    Sent();
    Layout().ShowCommand(13);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0153"});
    EXPECT_NE(view->EnabledState(), 0);
    EXPECT_FALSE(RequestC0153::Instance()->info.empty());
}

// ---- The subscription list ----

TEST_F(PurveyorSerials, TitlesCopiesSelectTheContextsCopy) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 2, 0);
    SubscrList &list = ShowCopies();
    // The expected number of lines comes from the C0303 reply and not from a constant, because
    // other tests can add copies to title 25 on the shared Server.
    const int total = RequestC0303::Instance()->TotalLines();
    ASSERT_GE(total, 2);
    EXPECT_EQ(Lines(list, SubscrList::kList), total);
    EXPECT_EQ(list.Key().copySequence, 2);
    EXPECT_EQ(Form()->Key().copySequence, 2);
    EXPECT_EQ(Form()->EditMode(), 1);
    Pick(list, SubscrList::kList, 0);
    EXPECT_EQ(S().serialKey1, list.Key().copySequence) << "the selection is the context's copy";

    // Open all: Server answers without a change.
    Sent();
    Press(list, SubscrList::kOpenAll);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0301"});
    EXPECT_TRUE(driver->Boxes().empty());
    EXPECT_EQ(Lines(list, SubscrList::kList), total);

    // Mode 1 without an order sequence clears the list and the form.
    list.SetMode(1);
    // A sequence of -1 stands for no order. Refresh must then empty the list and reset the form to
    // edit mode 0 without asking Server, and the form must still have taken over list mode 1.
    S().orderSequence = -1;
    Sent();
    list.Refresh();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Lines(list, SubscrList::kList), 0);
    EXPECT_EQ(Form()->EditMode(), 0);
    EXPECT_EQ(Form()->ListMode(), 1);
}

// Print: the copy's information sheet (C0135) is fetched from Server and reaches the printer
// of its print.ini row, a CUPS queue of the test's own.
TEST_F(PurveyorSerials, PrintSendsTheCopysSheetToItsPrinter) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("serials")) << cups.Errors();
    // The scheduler and its queue have to exist before the desk is set up on them, and the desk is
    // ready before the frame starts. The later PDF check reads what arrived in this queue.
    CupsDeskPrinting desk(cups, "serials", "CopyInfo");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    SubscrList &list = ShowCopies();
    Pick(list, SubscrList::kList, 0);
    Sent();
    Press(list, SubscrList::kPrint);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_TRUE(Has(Sent(), "C0135"));
    const std::string sheet = desk.PdfText("Subscription");
    EXPECT_NE(sheet.find("Subscription"), std::string::npos) << sheet << cups.Errors();
    EXPECT_NE(sheet.find("From"), std::string::npos) << sheet;
}

// In mode 1 the sort type follows the order, not the title.
TEST_F(PurveyorSerials, OrderCopiesSortWithoutATitle) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    SubscrList &list = ShowCopies();
    ASSERT_EQ(S().SetCurrentOrder(kTitle, 1), 1);
    list.SetMode(1);
    list.Refresh();
    // ClearSerial removes the title while the order stays current. Mode 1 must therefore still
    // reload its list, and mode 0 must send nothing. The Has check below empties the log as it
    // reads it, so the final check sees the mode 0 call alone.
    S().ClearSerial();
    Sent();
    list.OnSortTypeChange();
    EXPECT_TRUE(Has(Sent(), "C0303")) << "the order's list loaded again";
    list.SetMode(0);
    list.OnSortTypeChange();
    EXPECT_TRUE(Sent().empty()) << "the title's list needs a title";
}

// The order's copies: a new one prefilled from the order ("G-O-COPY") with the order fields
// read-only; a title's only copy stored, its delete refused by Server for this user.
TEST_F(PurveyorSerials, OrderCopyPrefilledAndTheDeleteRefused) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    SubscrList &list = ShowCopies();
    ASSERT_EQ(S().SetCurrentOrder(kTitle, 1), 1);
    // An empty order number would let the later comparison with the form's field succeed on two
    // empty texts, so the test stops here if the order has none.
    ASSERT_FALSE(S().orderNumber.empty());
    list.SetMode(1);
    list.Refresh();
    ASSERT_EQ(Lines(list, SubscrList::kList), 0) << "the order pays for no copy yet";
    SubscrListExpand &form = *Form();
    copyTexts.clear();
    Press(list, SubscrList::kAdd);
    ASSERT_EQ(form.EditMode(), 2);
    ASSERT_EQ(copyTexts.size(), 1u);
    // The action is a field of 10 characters at offset 10 of the request, padded with blanks;
    // "G-O-COPY" fills its first 8. The full text is 3003 characters long, whatever the action.
    EXPECT_EQ(copyTexts[0].substr(10, 8), "G-O-COPY");
    EXPECT_EQ(copyTexts[0].size(), 3003u);
    // A control that is not found counts as not read-only, so a true result also proves that the
    // control exists.
    auto readOnly = [&](int id) { return form.Item(id) && (form.Item(id)->Style() & UI_READONLY) != 0; };
    EXPECT_TRUE(readOnly(SubscrListExpand::kOrderNumber));
    EXPECT_TRUE(readOnly(SubscrListExpand::kVendorCode));
    EXPECT_FALSE(readOnly(SubscrListExpand::kHolLink)) << "a new copy may name its holdings";
    EXPECT_EQ(driver->Text(SubscrListExpand::kOrderNumber), S().orderNumber);
    Press(form, SubscrListExpand::kCancel);
    EXPECT_NE(list.EnabledState(), 0);

    // A title without copies (of this test's alone: the copy stays): one stored, then deleted
    // as the last line.
    list.SetMode(0);
    // The copy stored below stays on Server, so no other test may expect title 3 to be without
    // copies. Cancelling the order's copy above leaves nothing behind.
    ASSERT_EQ(S().SelectTitle(3), 1);
    list.Refresh();
    ASSERT_EQ(Lines(list, SubscrList::kList), 0);
    Press(list, SubscrList::kAdd);
    ASSERT_EQ(form.EditMode(), 2);
    // The sub-library field is on screen 1 of the form, so that screen is selected before anything
    // is typed.
    Select(form, 1);
    driver->TypeInto(SubscrListExpand::kSubLibrary, "ZB");
    Press(form, SubscrListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    ASSERT_EQ(Lines(list, SubscrList::kList), 1) << "the stored copy listed";
    EXPECT_NE(list.EnabledState(), 0);
    EXPECT_GT(list.Key().copySequence, 0);
    EXPECT_EQ(form.EditMode(), 1);

    // Answered No, nothing is sent.
    Sent();
    // The answer is registered before the button is pressed, because the box opens and is answered
    // while Press runs. With No the delete ends at the box, so the log must stay empty.
    driver->ExpectBox("Delete this subscription copy", IDNO);
    Press(list, SubscrList::kDelete);
    EXPECT_TRUE(Sent().empty());
}

// The acquisitions desk deletes a copy: the last line deleted leaves an empty list and a
// cleared form.
TEST_F(PurveyorSerials, DeletingTheLastCopyEmptiesTheListAndTheForm) {
    ASSERT_TRUE(Start("ACQ", "DEMO-ACQ"));
    // A title without copies of this test's alone.
    ASSERT_EQ(S().SelectTitle(4), 1);
    SubscrList &list = ShowCopies();
    list.Refresh();
    ASSERT_EQ(Lines(list, SubscrList::kList), 0);
    SubscrListExpand &form = *Form();
    Press(list, SubscrList::kAdd);
    ASSERT_EQ(form.EditMode(), 2);
    Select(form, 1);
    driver->TypeInto(SubscrListExpand::kSubLibrary, "ZB");
    Press(form, SubscrListExpand::kOk);
    ASSERT_EQ(Lines(list, SubscrList::kList), 1);
    // The sequence is kept before the delete, because afterwards the list has no line left to take
    // it from.
    const int32_t copy = list.Key().copySequence;
    ASSERT_GT(copy, 0);
    Sent();
    driver->ExpectBox("Delete this subscription copy", IDYES);
    Press(list, SubscrList::kDelete);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_TRUE(Has(Sent(), "C0131"));
    EXPECT_EQ(Lines(list, SubscrList::kList), 0);
    EXPECT_EQ(form.EditMode(), 0) << "the form is cleared";
    EXPECT_EQ(driver->Text(SubscrListExpand::kSubLibrary), "");
    RequestResult out;
    // Get is called directly and not through Stored, which expects error code 0; here an error is
    // the proof that the copy is gone.
    RequestC0131::Instance()->Get(out, "L-BIB", 4, copy, 0);
    EXPECT_NE(out.error_code, 0) << "the copy is gone on Server";
}

// ---- The copy form ----

// The record after the header of the first C0131 of each action, as the golden file of the
// action holds it (KV_WRITE_GOLDEN=1 writes the files instead).
std::string CopyBodyOf(const std::string &action) {
    // The first match wins, so the order of the steps in the test decides which record is
    // compared. The action field is cut at its first blank and compared whole: "GET" padded to 10
    // characters gives "GET". The header, which carries the login's password, is left out by
    // starting at 2255. If nothing matches, the result is empty and fails the caller's length
    // check.
    for (const std::string &text : copyTexts) {
        std::string sent = text.substr(10, 10);
        if (sent.substr(0, sent.find(' ')) == action) return text.substr(2255);
    }
    return "";
}

TEST_F(PurveyorSerials, EachCopyRequestIsItsGoldenText) {
    ASSERT_TRUE(Start("SYS", "DEMO-ADMIN"));
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    // The texts are cleared before the list is shown, so that the GET which loads copy 1 into the
    // form is among those recorded. The steps from here to the last Add must between them send
    // each of the six actions checked below.
    copyTexts.clear();
    SubscrList &list = ShowCopies();
    SubscrListExpand &form = *Form();
    ASSERT_EQ(form.EditMode(), 1);
    Select(form, 1);
    Press(form, SubscrListExpand::kRefresh);
    // The number typed alone, whatever another test stored before.
    form.Item(SubscrListExpand::kVendorOrderNo)->SetText("");
    driver->TypeInto(SubscrListExpand::kVendorOrderNo, "VO-26");
    Press(form, SubscrListExpand::kOk);
    Press(form, SubscrListExpand::kCreateNew);
    // A title without copies (of this test's alone) gets its first; the demo order of kind "S"
    // offers its values.
    list.SetMode(0);
    ASSERT_EQ(S().SelectTitle(2), 1);
    list.Refresh();
    Press(list, SubscrList::kAdd);
    ASSERT_EQ(form.EditMode(), 2);
    Select(form, 1);
    driver->TypeInto(SubscrListExpand::kSubLibrary, "ZB");
    Press(form, SubscrListExpand::kOk);
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    ASSERT_EQ(S().SetCurrentOrder(kTitle, 1), 1);
    list.SetMode(1);
    list.Refresh();
    Press(list, SubscrList::kAdd);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    const bool write = std::getenv("KV_WRITE_GOLDEN") != nullptr;
    for (const char *action : {"GET", "CORRECT", "REPLACE", "CREATE", "NEW", "G-O-COPY"}) {
        const std::string body = CopyBodyOf(action);
        // The record is 3003 - 2255 = 748 characters long. This check also guards the write mode:
        // an action that was not sent stops the test before an empty golden file is written.
        ASSERT_EQ(body.size(), 3003u - 2255u) << action << " was not sent";
        const std::string golden = std::string(KV_SOURCE_DIR) +
                                   "/apps/purveyor/serials/testing/tests/golden/c0131_" + action + ".txt";
        if (write) {
            std::ofstream(golden, std::ios::binary) << body;
            continue;
        }
        // Both ways are binary, so padding and line ends are compared byte for byte. A golden file
        // that cannot be opened reads as empty and so fails against the 748 characters.
        std::ifstream in(golden, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(body, want) << action;
    }
}

TEST_F(PurveyorSerials, CopyRequestsSendTheWholeRecord) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    ShowCopies();
    SubscrListExpand &form = *Form();
    ASSERT_EQ(form.EditMode(), 1);
    // The vendor order number as found is kept so that it can be stored again at the end. Stored
    // is called before copyTexts is cleared, since its own GET would make the count of three
    // wrong.
    const std::string found = Stored(1).f101;
    Select(form, 1);
    copyTexts.clear();
    Press(form, SubscrListExpand::kRefresh);
    form.Item(SubscrListExpand::kVendorOrderNo)->SetText("");
    driver->TypeInto(SubscrListExpand::kVendorOrderNo, "VO-25");
    Press(form, SubscrListExpand::kOk);
    EXPECT_TRUE(driver->Boxes().empty());
    ASSERT_EQ(copyTexts.size(), 3u) << "CORRECT, REPLACE and the list's GET";
    const char *actions[] = {"CORRECT", "REPLACE", "GET"};
    for (size_t i = 0; i < copyTexts.size(); ++i) {
        EXPECT_EQ(copyTexts[i].size(), 3003u);
        EXPECT_EQ(copyTexts[i].substr(0, 5), "C0131");
        std::string action = copyTexts[i].substr(10, 10);
        EXPECT_EQ(action.substr(0, action.find(' ')), actions[i]);
        // The record opens with the title in nine digits and the copy in five: "000000025" and
        // "00001" for copy 1 of title 25.
        EXPECT_EQ(copyTexts[i].substr(2255, 14), "00000002500001") << actions[i];
    }
    EXPECT_STREQ(Stored(1).f101, "VO-25");

    // The number the test found, stored again (the golden requests start from it).
    form.Item(SubscrListExpand::kVendorOrderNo)->SetText("");
    // If there was no number before, a single blank is typed in its place; the comparison below
    // expects it to come back as an empty text.
    driver->TypeInto(SubscrListExpand::kVendorOrderNo, found.empty() ? " " : found);
    Press(form, SubscrListExpand::kOk);
    EXPECT_TRUE(driver->Boxes().empty());
    EXPECT_STREQ(Stored(1).f101, found.c_str());
}

TEST_F(PurveyorSerials, NewCopyStartsBlankOrFromTheDefaults) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    SubscrList &list = ShowCopies();
    SubscrListExpand &form = *Form();
    const std::string path = SubscrListExpand::DefaultsPath();
    fs::create_directories(fs::path(path).parent_path());
    // A file of another length is deleted, the copy starts blank.
    { std::ofstream(path, std::ios::binary) << "C0131 short"; }
    Press(list, SubscrList::kAdd);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(form.EditMode(), 2);
    // This is a reference to the shared record and not a copy, so the checks read what the form
    // has just prepared, before anything is stored.
    C0131Message &m = RequestC0131::Instance()->Subscription();
    EXPECT_EQ(m.bib_link, kTitle);
    EXPECT_STREQ(m.extra_4, "L");
    EXPECT_STREQ(m.sub_library, "");
    EXPECT_STREQ(m.vdr_a, "");
    EXPECT_EQ(driver->Text(SubscrListExpand::kVendorCode), "");
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the form";
    Press(form, SubscrListExpand::kCancel);
    EXPECT_NE(list.EnabledState(), 0);

    // Saved defaults: ten asterisks for the password, mode 0600; a new copy takes the fields.
    Pick(list, SubscrList::kList, 0);
    Select(form, 1);
    form.Item(SubscrListExpand::kVendorOrderNo)->SetText("");
    driver->TypeInto(SubscrListExpand::kVendorOrderNo, "DEFAULT-VO");
    driver->ExpectBox("Keep these values as the defaults", IDYES);
    Press(form, SubscrListExpand::kDefault);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 3003u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "C0131");
    // The password field starts at offset 38, after header fields of 10, 10, 5, 3 and 10
    // characters, and is itself 10 long. The second of these fields is the action.
    EXPECT_EQ(bytes.substr(10 + 10 + 5 + 3 + 10, 10), "**********") << "the password field";
    EXPECT_EQ(bytes.find("DEMO-ACQ"), std::string::npos);

    copyTexts.clear();
    Press(list, SubscrList::kAdd);
    ASSERT_EQ(form.EditMode(), 2);
    EXPECT_EQ(driver->Text(SubscrListExpand::kVendorOrderNo), "DEFAULT-VO");
    EXPECT_STREQ(RequestC0131::Instance()->Subscription().extra_4, "L");
    Select(form, 1);
    Press(form, SubscrListExpand::kOk);
    ASSERT_FALSE(copyTexts.empty());
    // The file's header stays out of the request: the login's password went out, not "*".
    EXPECT_EQ(copyTexts[0].substr(10, 3), "NEW");
    EXPECT_EQ(copyTexts[0].find("**********"), std::string::npos);
}

TEST_F(PurveyorSerials, FieldStatesSettingsAndFieldErrors) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 1, 0);
    ShowCopies();
    SubscrListExpand &form = *Form();
    auto readOnly = [&](int id) { return form.Item(id) && (form.Item(id)->Style() & UI_READONLY) != 0; };
    // For a stored copy of the title the holdings link is read-only and the order number is open.
    // A new copy differs, as its link may be typed, and so does mode 1 further down, which locks
    // the order fields.
    EXPECT_TRUE(readOnly(SubscrListExpand::kHolLink));
    EXPECT_FALSE(readOnly(SubscrListExpand::kOrderNumber));

    // The claims radio: "I" checks neither, and a write keeps it.
    {
        RequestResult out;
        // Stored also loads copy 1 into the shared request, so Replace sends that record back with
        // just the claims field changed. The size of 2 in the next call leaves room for the letter
        // and its closing null.
        C0131Message m = Stored(1);
        RequestC0131 &r = *RequestC0131::Instance();
        std::snprintf(r.Subscription().f122, 2, "I");
        r.Replace(out, "L-BIB", kTitle, 1, m.extra_3);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    // The record was changed behind the form's back, so the copy is shown again before the radio
    // buttons are read. Otherwise the Ok below would work from the old value.
    ASSERT_TRUE(form.ShowCopy(form.Key()));
    EXPECT_EQ(form.Item(SubscrListExpand::kClaimsYes)->Check(), 0);
    EXPECT_EQ(form.Item(SubscrListExpand::kClaimsNo)->Check(), 0);
    Select(form, 2);
    // The field is emptied first so that the stored note is the typed text alone, whatever the
    // copy held before.
    form.Item(SubscrListExpand::kNote)->SetText("");
    driver->TypeInto(SubscrListExpand::kNote, "Claims left as they were");
    Press(form, SubscrListExpand::kOk);
    EXPECT_STREQ(Stored(1).f122, "I");
    EXPECT_STREQ(Stored(1).f123, "Claims left as they were");

    // A field error at position 6 focuses VendorCode on screen 1.
    form.GoPosition(6, "No such vendor");
    EXPECT_EQ(driver->FocusedId(), SubscrListExpand::kVendorCode);
    EXPECT_EQ(form.ScreenTabs()->CurrentTab(), 1);

    // Mode 1: the order fields read-only, the vendor and user pickers off.
    form.SetMode(1);
    ASSERT_TRUE(form.ShowCopy(form.Key()));
    for (int id : {SubscrListExpand::kOrderNumber, SubscrListExpand::kVendorCode, SubscrListExpand::kDeliveryType,
                   SubscrListExpand::kId})
        EXPECT_TRUE(readOnly(id)) << id;
    EXPECT_FALSE(form.Item(SubscrListExpand::kVendorPicker)->Enabled());
    EXPECT_FALSE(form.Item(SubscrListExpand::kUserPicker)->Enabled());
    EXPECT_FALSE(form.Item(SubscrListExpand::kDirectDelivery)->Enabled());
}

TEST_F(PurveyorSerials, StatisticSettingDecidesTheControl) {
    ASSERT_TRUE(Start());
    struct Case {
        const char *value;
        bool picker, code;
    } cases[] = {{"3", true, false}, {"2", false, true}, {"1", false, false}};
    for (const Case &c : cases) {
        // The setting is written before each form is made, and each case gets a new form. With "3"
        // the picker is visible, with "2" the field is an expand edit, and with "1" it is neither.
        WriteCommonSetting("ExpandField", "SerialItemStatisticField", c.value);
        SubscrListExpand form;
        ASSERT_TRUE(form.CreateForm(frame.get(), {0, 0, 800, 400}));
        form.ScreenTabs()->SelectTab(2);
        EXPECT_EQ(form.Item(SubscrListExpand::kStatisticPicker)->Visible(), c.picker) << c.value;
        EXPECT_EQ(dynamic_cast<AExpandEdit *>(form.GetControl(SubscrListExpand::kStatistic, BDLG_NONE)) != nullptr,
                  c.code)
            << c.value;
        form.Destroy();
    }
    WriteCommonSetting("ExpandField", "SerialItemStatisticField", "1");
}

// ---- Holdings links ----

TEST_F(PurveyorSerials, HoldingsLinksMakeLinkAndUnlink) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 3, 0);
    ShowCopies();
    SubscrListExpand &form = *Form();
    Select(form, 3);
    // Holdings records made by other tests can already be listed, so the new one is checked as one
    // line more than before.
    const int before = Lines(form, SubscrListExpand::kHoldings);
    Press(form, SubscrListExpand::kNewHol);
    EXPECT_TRUE(driver->Boxes().empty());
    EXPECT_EQ(Lines(form, SubscrListExpand::kHoldings), before + 1) << "the new record listed";
    const int32_t linked = Stored(3).hol_link;
    EXPECT_GT(linked, 0);

    Press(form, SubscrListExpand::kUnlinkHol);
    EXPECT_EQ(Stored(3).hol_link, 0);
    EXPECT_EQ(form.Key().copySequence, 3) << "the list reloaded on the copy";
    EXPECT_EQ(Form()->Key().copySequence, 3);
    driver->ExpectBox("", IDOK);
    Press(form, SubscrListExpand::kUnlinkHol);  // no link to remove: Server's 111
    EXPECT_TRUE(driver->Unmet().empty());

    // Unlinking clears the copy's link but leaves the holdings record in the list, so there is
    // still a line to link again. Lines count from 0, so the last one is the count less 1.
    Pick(form, SubscrListExpand::kHoldings, Lines(form, SubscrListExpand::kHoldings) - 1);
    Press(form, SubscrListExpand::kLinkHol);
    EXPECT_GT(Stored(3).hol_link, 0);
    // The copy without a link again, as the test found it.
    Press(form, SubscrListExpand::kUnlinkHol);
    EXPECT_EQ(Stored(3).hol_link, 0);
}

TEST_F(PurveyorSerials, EditHoldingsReachesTheCataloguingClient) {
    ASSERT_TRUE(Start());
    SiblingReceiver registrar(2);
    ASSERT_TRUE(registrar.Listening());
    std::vector<std::string> pushed;
    registrar.SetHandler(13, [&](int, const std::string &text, std::string *) {
        pushed.push_back(text);
        return 0;
    });
    static SiblingReceiver *serving = nullptr;
    serving = &registrar;
    SetSiblingPump([] { serving->Serve(0); });
    ASSERT_EQ(S().SelectTitle(kTitle), 1);
    S().SelectSubscription(kTitle, 3, 0);
    ShowCopies();
    SubscrListExpand &form = *Form();
    Select(form, 3);
    // A holdings record made here is linked to the copy: the link goes again at the end.
    const bool made = Lines(form, SubscrListExpand::kHoldings) == 0;
    if (made) Press(form, SubscrListExpand::kNewHol);
    ASSERT_GT(Lines(form, SubscrListExpand::kHoldings), 0);
    Pick(form, SubscrListExpand::kHoldings, 0);
    std::string key;
    // The key is read before Edit is pressed, so the expected message is built from the very line
    // that was picked.
    form.GetAListBox(SubscrListExpand::kHoldings)->GetLineKey(&key, 0);
    Press(form, SubscrListExpand::kEditHol);
    // The pump is taken off before the test returns, because the receiver it serves is a local
    // object and ends with the test.
    SetSiblingPump(nullptr);
    ASSERT_EQ(pushed.size(), 1u);
    HoldingsLinkKey parsed;
    ParseHoldingsLinkKey(&parsed, key.c_str());
    char want[64];
    // The message is the record number in nine digits, the library and a Y or N, joined by commas:
    // number 7 in L-BIB with the flag set gives "000000007,L-BIB,Y".
    std::snprintf(want, sizeof want, "%09d,%s,%s", parsed.record_number, parsed.library, parsed.flag ? "Y" : "N");
    EXPECT_EQ(pushed[0], want);
    // Just a link made by this test is removed. If the title already had holdings, the copy's link
    // was not changed here and stays as it was.
    if (made) {
        Press(form, SubscrListExpand::kUnlinkHol);
        EXPECT_EQ(Stored(3).hol_link, 0);
    }
}

}  // namespace
