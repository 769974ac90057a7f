// The routing lists of title 25 and of its first copy headless in Purveyor's frame against the
// real Server on a runtime of its own, on a day of the test's own: the title's lists page, the
// routing list form with its members and their order, the member dialogs, the copy's lists in
// routing order; the printout on a CUPS queue of the test's own, the push to a stand-in
// circulation client on the sibling socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/routing_lists.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/dialogs/user_list.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/shared/key_parsers.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// One Server for the whole suite: SetUpTestSuite makes and starts it, TearDownTestSuite stops and
// removes it. What a test stores is therefore still there for the next one, so the tests compare
// counts with a value taken at their start, or put the data back.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);
// The two nodes of the serial page that ShowCommand and Upper take: 18 yields the
// RoutListSubscription of one copy, 19 the RoutList of the whole title.
constexpr int kCopyNode = 18, kTitleNode = 19;
// Where the loan days (2) and the loan flag (1) travel in a C0311 request.
constexpr int kLoanDaysAt = 18344, kLoanFlagAt = 18346;

// The requests sent (code and action), the last C0311 NEW or REPLACE as it left, and an answer
// of the test's for one code and action (code, position).
std::vector<std::string> sent;
// The raw bytes as the form built them, so that a test can check fields by their offset in the
// request and not just by what Server made of them.
std::string stored;
std::string refuse;  // "C0313 NEW": a field error at position 0; "C0313 GET": 114
// Seven characters are copied from it, so it must hold at least that many: "200005E" is code 200,
// position 005, alpha E.
std::string refuse_with;  // when set, the code, position and alpha of the refusal instead
// Stands between the request classes and Server while a test runs. It notes the request, answers
// it itself when refuse names it, and otherwise hands it on unchanged. The code is read from bytes
// 0 to 4 and the action from bytes 10 to 19.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    // The action is padded with blanks. If it is all blanks, find_last_not_of gives npos, npos + 1
    // wraps to 0 and the action becomes empty, which leaves an entry such as "C0320 " in sent.
    action.erase(action.find_last_not_of(' ') + 1);
    // Noted before the refusal is decided, so a refused request counts as sent too.
    sent.push_back(code + " " + action);
    // The buffer also carries the answer back, so the copy has to be taken before the call or the
    // refusal writes into it.
    if (code == "C0311" && (action == "NEW" || action == "REPLACE")) stored.assign(buffer, size_t(length));
    if (!refuse.empty() && refuse == code + " " + action) {
        // refuse_with goes first; without it NEW is answered with 200 and another action with 114.
        // The seven bytes fill 48 to 54, right up to the message text at 55.
        std::memcpy(buffer + 48, !refuse_with.empty() ? refuse_with.c_str() : action == "NEW" ? "200000E" : "114000E", 7);
        std::string text = !refuse_with.empty() ? "Field refused" : action == "NEW" ? "No such user" : "No such member";
        // The message is a fixed field of 200 characters padded with blanks. The resize also sets
        // how much the next line copies, so it must come first.
        text.resize(200, ' ');
        std::memcpy(buffer + 55, text.data(), text.size());
        // The refusal travels in the buffer, not in the return value. Server never sees the
        // request, so a refused NEW or REPLACE leaves its data untouched.
        return 0;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

// Counts by the beginning of the entry: "C0313 NEW" counts one action, while "C0313" alone takes
// in each action of that code.
int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0;
    return n;
}

// The server side is set up once for the suite, the frame anew by each test through Start. The
// helpers reach the views through the frame's serial layout and read Server's own state with
// requests of their own, so that a test can compare what is shown with what is stored.
class PurveyorRouting : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("routing");
        // The callback writes the clock file into the demo's folder, and the Clock line of the
        // configuration below names that same file. Make has to come before Start because the
        // folder must exist when the configuration is put together.
        ASSERT_TRUE(server.Make("kv_purveyor_routing_", true,
                                [](DemoRuntime &demo) { std::ofstream(demo.dir() + "/clock") << "20260310 0930\n"; }));
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorSerials();
    }
    // The serials part and the request objects go while Server is still up; its files are removed
    // after it has stopped.
    static void TearDownTestSuite() {
        UnregisterPurveyorSerials();
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    // The hook and the two refusal strings outlive a test, so they are reset here. This also
    // covers a test that ended early on a failed ASSERT, or one that leaves refuse set to its end.
    void TearDown() override {
        SetRequestServerCall(nullptr);
        refuse.clear();
        refuse_with.clear();
        PurveyorFrameTest::TearDown();
    }
    // The hook goes in after the frame has started, so the requests of the sign-on are neither
    // noted nor refused. A false return means there is no frame to work with, hence the
    // ASSERT_TRUE around each call.
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        stored.clear();
        S().routingEnabled = true;
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    // The selection is set first and announced second, so the view's handler finds the new line
    // when it reads the list.
    void Pick(ABaseFormView &view, int list, int line) {
        view.GetAListBox(list)->SetSelection(line);
        app->Send(&view, UI_COMMAND, MakeCommandParam(list, UI_LBN_SELCHANGE), 0);
    }
    // The title is selected before the page and its node are shown, because the view works on the
    // title held in the settings. The Refresh at the end takes in lists that earlier tests stored.
    // The layout keeps the view; the caller just borrows it.
    RoutList &TitleLists() {
        EXPECT_EQ(S().SelectTitle(kTitle), 1);
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(kTitleNode);
        auto *list = dynamic_cast<RoutList *>(Layout().Upper(kTitleNode));
        EXPECT_NE(list, nullptr);
        EXPECT_NE(list->ExpandView(), nullptr);
        list->Refresh();
        return *list;
    }
    // Takes the same road as TitleLists, with a copy selected as well. A copy of 0 skips that
    // selection and gives the view of a title without a current copy.
    RoutListSubscription &CopyLists(int32_t copy) {
        EXPECT_EQ(S().SelectTitle(kTitle), 1);
        if (copy > 0) S().SelectSubscription(kTitle, copy, 0);
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(kCopyNode);
        auto *view = dynamic_cast<RoutListSubscription *>(Layout().Upper(kCopyNode));
        EXPECT_NE(view, nullptr);
        EXPECT_NE(view->ExpandView(), nullptr);
        view->Refresh();
        return *view;
    }
    // The user goes to the members' tab.
    static void MembersTab(RoutListExpand &form) {
        // Both the tab control and the screen below it are switched, so that the form agrees with
        // the tab shown.
        form.ScreenTabs()->SelectTab(1);
        form.ShowScreen(1);
    }
    static AListBox &Lines(ABaseFormView &view, int id) { return *view.GetAListBox(id); }
    // The numbers of the copy's routing lists the view lists.
    static std::vector<int32_t> Listed(ABaseFormView &view, int id, int32_t copy) {
        std::vector<int32_t> numbers;
        AListBox &list = Lines(view, id);
        for (int i = 0; i < list.Count(); ++i) {
            std::string text;
            list.GetLineKey(&text, i);
            RoutingKey k;
            ParseRoutingKey(&k, text.c_str());
            // The title's page can list routing lists of several copies, so the other copies are
            // left out here. The numbers keep the order of the lines, which lets a test compare
            // order as well as content.
            if (k.subscription_sequence == copy) numbers.push_back(k.routing_sequence);
        }
        return numbers;
    }
    // The number listed now that was not listed before (Server numbers a new list itself), or 0.
    static int32_t Added(const std::vector<int32_t> &before, const std::vector<int32_t> &now) {
        // With 1 and 2 before and 1, 2 and 3 now, the result is 3. If several are new, the one on
        // the uppermost line is returned, so a test that adds two lists puts the first into the
        // old numbers before it asks again.
        for (int32_t n : now)
            if (std::find(before.begin(), before.end(), n) == before.end()) return n;
        return 0;
    }
    // The line of the routing list, -1 when not listed.
    static int LineOf(ABaseFormView &view, int id, int32_t copy, int32_t routing) {
        AListBox &list = Lines(view, id);
        for (int i = 0; i < list.Count(); ++i) {
            std::string text;
            list.GetLineKey(&text, i);
            RoutingKey k;
            ParseRoutingKey(&k, text.c_str());
            // A routing list is known by copy and number together; the number by itself could
            // match a list of another copy.
            if (k.subscription_sequence == copy && k.routing_sequence == routing) return i;
        }
        return -1;
    }
    // Reads the lines as they stand, so a move that has not been applied shows in the result.
    // StoredMembers asks Server instead.
    static std::vector<std::string> MemberIds(RoutListExpand &form) {
        std::vector<std::string> ids;
        AListBox &list = Lines(form, RoutListExpand::kMembers);
        for (int i = 0; i < list.Count(); ++i) {
            std::string text;
            list.GetLineKey(&text, i);
            RoutingMemberKey k;
            ParseRoutingMemberKey(&k, text.c_str());
            ids.push_back(k.patron);
        }
        return ids;
    }
    // The members Server holds for a routing list, in their order.
    int StoredMembers(int32_t copy, int32_t routing) {
        RequestResult out;
        RequestC0312::Instance()->Get(out, S().library, kTitle, copy, routing);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        // The answer has one row more than there are members: a list with a single member gives 2
        // rows and so 1 here.
        return RequestC0312::Instance()->RowCount() - 1;
    }
    int StoredLists(int32_t copy) {
        RequestResult out;
        RequestC0340::Instance()->Get(out, S().library, kTitle, copy, 0, 0);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        // As with the members, one row is not a list. The result equals the number of lines in the
        // copy's view.
        return RequestC0340::Instance()->RowCount() - 1;
    }
    void Type(ABaseFormView &view, int id, const std::string &text) {
        // The field is emptied first, or the typed text would join what it already holds. ActIn
        // then points the driver at this view, so that the ID is looked up there and not in the
        // window it last worked in.
        view.Item(id)->SetText("");
        driver->ActIn(view);
        driver->TypeInto(id, text);
    }
};

// ---- The title's lists and the form ----

TEST_F(PurveyorRouting, AddFromTheTitleCreatesTheListWithItsFirstMemberAndDuplicateCopiesIt) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    // Both the count and the numbers are taken before the add: the count shows that exactly one
    // list came, the numbers show which one.
    const int before = StoredLists(1);
    const std::vector<int32_t> listed = Listed(list, RoutList::kList, 1);
    ASSERT_GT(Lines(list, RoutList::kList).Count(), 0);
    EXPECT_EQ(form.Mode(), 1) << "the selected list shown";

    Press(list, RoutList::kAdd);
    EXPECT_EQ(form.Mode(), 2);
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the form";
    EXPECT_EQ(form.Item(RoutListExpand::kCopy)->Text(), "");
    // From the title's page the copy is not given, so the field is empty and can be typed into.
    // From a copy's page the same form fixes it.
    EXPECT_EQ(form.Item(RoutListExpand::kCopy)->Style() & UI_READONLY, 0u);
    EXPECT_EQ(form.Item(RoutListExpand::kAddMember)->Check(), 1);
    EXPECT_EQ(form.Item(RoutListExpand::kStatus)->Text(), "AC");
    Type(form, RoutListExpand::kCopy, "1");
    Type(form, RoutListExpand::kId, "2");
    Type(form, RoutListExpand::kNote, "Branch room");
    // Cleared right before OK, so that the counts below cover what OK sends and not the loading
    // before it.
    sent.clear();
    Press(form, RoutListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Count("C0311 NEW"), 1);
    EXPECT_EQ(Count("C0313 NEW"), 1) << "the ID as the first member";
    EXPECT_EQ(StoredLists(1), before + 1);
    EXPECT_NE(list.EnabledState(), 0);
    const int32_t created = Added(listed, Listed(list, RoutList::kList, 1));
    ASSERT_GT(created, 0) << "the new list listed";
    EXPECT_EQ(StoredMembers(1, created), 1);

    // Duplicate: a new list with the shown values and no member.
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, created));
    sent.clear();
    Press(list, RoutList::kDuplicate);
    EXPECT_EQ(form.Mode(), 2);
    // The cleared box is what keeps Duplicate from sending a C0313 NEW with the OK that follows.
    EXPECT_EQ(form.Item(RoutListExpand::kAddMember)->Check(), 0);
    EXPECT_EQ(form.Item(RoutListExpand::kNote)->Text(), "Branch room");
    Press(form, RoutListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Count("C0311 NEW"), 1);
    EXPECT_EQ(Count("C0313 NEW"), 0);
    EXPECT_EQ(StoredLists(1), before + 2);
    // The first new list joins the known numbers, so that Added can only find the duplicate.
    std::vector<int32_t> withFirst = listed;
    withFirst.push_back(created);
    EXPECT_GT(Added(withFirst, Listed(list, RoutList::kList, 1)), 0) << "listed after the reload";

    // Cancel of a new list: nothing sent, the list back and the form on its line again.
    sent.clear();
    Press(list, RoutList::kAdd);
    Press(form, RoutListExpand::kCancel);
    EXPECT_EQ(Count("C0311 NEW"), 0);
    EXPECT_NE(list.EnabledState(), 0);
    EXPECT_EQ(form.Mode(), 1);
    EXPECT_EQ(StoredLists(1), before + 2);
}

TEST_F(PurveyorRouting, MovedMembersAskBeforeAnotherLineAndApplyStoresTheirOrder) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    const int first = LineOf(list, RoutList::kList, 1, 1);
    ASSERT_GE(first, 0);
    Pick(list, RoutList::kList, first);
    const std::vector<std::string> stored_order = MemberIds(form);
    ASSERT_GE(stored_order.size(), 2u) << "the demo's members of list 1";
    EXPECT_FALSE(form.Item(RoutListExpand::kUp)->Enabled()) << "the first member";
    EXPECT_TRUE(form.Item(RoutListExpand::kDown)->Enabled());

    Pick(form, RoutListExpand::kMembers, 0);
    sent.clear();
    Press(form, RoutListExpand::kDown);
    EXPECT_TRUE(sent.empty()) << "a move sends nothing";
    EXPECT_TRUE(form.OrderUnsaved());
    EXPECT_TRUE(form.Item(RoutListExpand::kApply)->Enabled());

    // Another line: asked; Cancel goes back to the line, which shows the stored order.
    const int other = first == 0 ? 1 : 0;
    // A box has to be announced before the step that raises it, because the answer is given while
    // that step is still running.
    driver->ExpectBox("order of the members has changed", IDCANCEL);
    Pick(list, RoutList::kList, other);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Lines(list, RoutList::kList).Selection(), first);
    // Cancel gives up the move as well: the members are back in Server's order and nothing is left
    // to apply. That is why the move is made again below.
    EXPECT_EQ(MemberIds(form), stored_order);
    EXPECT_FALSE(form.OrderUnsaved());

    // Apply on the members' tab stores the moved order; the members come back in it.
    MembersTab(form);
    Pick(form, RoutListExpand::kMembers, 0);
    Press(form, RoutListExpand::kDown);
    sent.clear();
    Press(form, RoutListExpand::kApply);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0312 SORT"), 1);
    std::vector<std::string> moved = stored_order;
    // Down on the first member swaps the first two and leaves the rest: A, B, C becomes B, A, C.
    std::swap(moved[0], moved[1]);
    EXPECT_EQ(MemberIds(form), moved);
    EXPECT_FALSE(form.OrderUnsaved());
    EXPECT_FALSE(form.Item(RoutListExpand::kApply)->Enabled());
    EXPECT_EQ(Lines(form, RoutListExpand::kMembers).Selection(), 1) << "the remembered index: the moved member";

    // An order of 101 members is refused before anything is sent.
    AListBox &members = Lines(form, RoutListExpand::kMembers);
    std::string line;
    // The first line is repeated until the list holds 101: the loop still adds at 100 lines and
    // stops once the count is above the limit.
    members.GetLine(&line, 0);
    while (members.Count() <= kMaxRoutingOrder) members.AddLine(line);
    sent.clear();
    driver->ExpectBox("more than 100", IDOK);
    // Called directly because Apply is disabled after the store above, and lines added straight to
    // the list box are not a move that would enable it.
    EXPECT_FALSE(form.OnApply());
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(PurveyorRouting, LoanOffSendsLoanDaysZero) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 1));
    driver->ActIn(form);
    // The press toggles the box, so it is made just when the loan is on. The loan must be off
    // before OK for the typed 9 to be dropped.
    if (form.Item(RoutListExpand::kLoan)->Check() != 0) driver->Press(RoutListExpand::kLoan);
    Type(form, RoutListExpand::kLoanDays, "9");
    ASSERT_TRUE(form.Item(RoutListExpand::kOk)->Enabled());
    Press(form, RoutListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    // Makes sure the request reaches past the flag before three bytes are cut out of it, so a
    // short request fails here and not in substr.
    ASSERT_GT(stored.size(), size_t(kLoanFlagAt));
    // Two digits of loan days at 18344 and the flag at 18346: the typed 9 would have travelled as
    // "09", but with the loan off it is "00" followed by N.
    EXPECT_EQ(stored.substr(kLoanDaysAt, 3), "00N");
    RequestResult out;
    // Read back from Server, because the bytes sent do not yet prove what was stored.
    RequestC0311::Instance()->Get(out, S().library, kTitle, 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(RequestC0311::Instance()->Record().Msg().f103, 0);
    EXPECT_STREQ(RequestC0311::Instance()->Record().Msg().f104, "N");
}

// The form's screen tabs: every tab is shown, -1 is not a tab.
TEST_F(PurveyorRouting, TheFormAcceptsEveryScreenButMinusOne) {
    ASSERT_TRUE(Start());
    RoutListExpand &form = *TitleLists().ExpandView();
    EXPECT_EQ(app->Send(&form, kMsgShowScreen, -1, 0), 0);
    // 5 is accepted as well, so the form does not hold the number against an upper limit; -1 alone
    // is answered with 0 here.
    for (int tab : {0, 1, 5}) EXPECT_EQ(app->Send(&form, kMsgShowScreen, tab, 0), 1) << tab;
}

// A field error of OK: the refused field (the note, position 5) is focused, the user's values
// stay and nothing is stored; OK again stores them.
TEST_F(PurveyorRouting, AFieldErrorOfOkFocusesItsFieldAndKeepsTheValues) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 1));
    driver->ActIn(form);
    Type(form, RoutListExpand::kNote, "Desk first");
    // A second field is changed along with the refused one, to show that the form keeps all the
    // input and not just the field in error.
    Type(form, RoutListExpand::kLoanDays, "4");
    refuse = "C0311 REPLACE";
    refuse_with = "200005E";
    Press(form, RoutListExpand::kOk);
    // A field error is shown by the focus on its field, so a message box here counts as a failure.
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(driver->FocusedId(), RoutListExpand::kNote);
    EXPECT_EQ(form.Item(RoutListExpand::kNote)->Text(), "Desk first");
    EXPECT_EQ(form.Item(RoutListExpand::kLoanDays)->Text(), "4");
    EXPECT_TRUE(form.Item(RoutListExpand::kOk)->Enabled()) << "the edit is still to store";
    RequestResult out;
    // The refusal names REPLACE alone, so this read still reaches Server although refuse is set.
    RequestC0311::Instance()->Get(out, S().library, kTitle, 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STRNE(RequestC0311::Instance()->Record().Msg().f105, "Desk first") << "nothing stored";

    refuse.clear();
    Press(form, RoutListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    RequestC0311::Instance()->Get(out, S().library, kTitle, 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(RequestC0311::Instance()->Record().Msg().f105, "Desk first");
}

// Server lets only the administrators delete records: the administrator deletes.
TEST_F(PurveyorRouting, DeleteAsksAndRemovesTheListWithItsMembers) {
    ASSERT_TRUE(Start("ACQ", "DEMO-ACQ"));
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    // A list of the test's own with its first member: the demo's lists stay for the others.
    const int before = StoredLists(1);
    const std::vector<int32_t> listed = Listed(list, RoutList::kList, 1);
    Press(list, RoutList::kAdd);
    Type(form, RoutListExpand::kCopy, "1");
    Type(form, RoutListExpand::kId, "2");
    Type(form, RoutListExpand::kNote, "To be deleted");
    Press(form, RoutListExpand::kOk);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    ASSERT_EQ(StoredLists(1), before + 1);
    const int32_t made = Added(listed, Listed(list, RoutList::kList, 1));
    const int line = LineOf(list, RoutList::kList, 1, made);
    ASSERT_GE(line, 0);
    // The list must have a member, or the delete would not show that a list goes together with its
    // members.
    ASSERT_GT(StoredMembers(1, made), 0);
    Pick(list, RoutList::kList, line);
    sent.clear();
    // Asked twice: No must send nothing and leave the list on its line, so that the second press
    // meets the same list and Yes deletes it.
    driver->ExpectBox("Delete this routing list", IDNO);
    Press(list, RoutList::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Count("C0311 DELETE"), 0);
    driver->ExpectBox("Delete this routing list", IDYES);
    Press(list, RoutList::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0311 DELETE"), 1);
    EXPECT_EQ(StoredLists(1), before);
    // The same numbers in the same order as at the start: the test's own list is gone and the
    // demo's lists are still there.
    EXPECT_EQ(Listed(list, RoutList::kList, 1), listed);
}

TEST_F(PurveyorRouting, PrintReachesTheQueue) {
    // The scheduler has to run before the queue is added, and the queue has to exist before the
    // desk prints to it. Being locals, they last until the slip has been read.
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("routing")) << cups.Errors();
    CupsDeskPrinting desk(cups, "routing", "RoutList");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 1));
    sent.clear();
    Press(list, RoutList::kPrint);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0320"), 1);
    const std::string slip = desk.PdfText("Reading room");
    EXPECT_NE(slip.find("Reading room"), std::string::npos) << slip << cups.Errors();
}

TEST_F(PurveyorRouting, PushSendsTheMemberToTheCirculationClient) {
    ASSERT_TRUE(Start());
    SiblingReceiver lender(3);
    ASSERT_TRUE(lender.Listening());
    std::vector<std::string> pushed;
    lender.SetHandler(43, [&](int, const std::string &text, std::string *) {
        pushed.push_back(text);
        return 0;
    });
    // The pump's lambda captures nothing, so it can reach the receiver only through a static
    // pointer.
    static SiblingReceiver *serving = nullptr;
    serving = &lender;
    // Push and receiver share this one thread. The pump lets the receiver answer while the client
    // waits; without it nobody would serve the message.
    SetSiblingPump([] { serving->Serve(0); });
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 1));
    MembersTab(form);
    Pick(form, RoutListExpand::kMembers, 0);
    Press(form, RoutListExpand::kPush);
    // Taken out before the first ASSERT that follows, which could leave the test at once: the
    // receiver is a local, and a pump left in place would call it after its end.
    SetSiblingPump(nullptr);
    ASSERT_EQ(pushed.size(), 1u);
    std::string id = form.Member().patron;
    id.erase(id.find_first_not_of("0123456789"));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(pushed[0], S().library + "," + id);
}

// ---- The member dialogs ----

TEST_F(PurveyorRouting, TheNewMemberDialogNeedsAnIdAndKeepsAFieldErrorInItsMessageLine) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 2));
    const int before = StoredMembers(1, 2);
    refuse = "C0313 NEW";
    bool ran = false;
    // The dialog is modal, so the press on New returns only once it has closed. The steps inside
    // it must be handed over beforehand and run during that press.
    driver->OnNextModal([&](UiTestDriver &d) {
        ran = true;
        EXPECT_EQ(d.Text(RoutMemberAddForm::kId), "");
        EXPECT_FALSE(d.Enabled(RoutMemberAddForm::kUpdate)) << "no ID";
        d.TypeInto(RoutMemberAddForm::kId, "3");
        EXPECT_TRUE(d.Enabled(RoutMemberAddForm::kUpdate)) << "ID " << d.Text(RoutMemberAddForm::kId);
        // The refused ID: the text in the message line, the focus on ID, the dialog open.
        d.Press(RoutMemberAddForm::kUpdate);
        EXPECT_NE(d.Text(RoutMemberAddForm::kMessage).find("No such user"), std::string::npos);
        EXPECT_EQ(d.FocusedId(), RoutMemberAddForm::kId);
        // From here on the request reaches Server. The second Update sends the same ID again, is
        // accepted and closes the dialog.
        refuse.clear();
        d.Press(RoutMemberAddForm::kUpdate);
    });
    sent.clear();
    Press(form, RoutListExpand::kNew);
    // Without this check a dialog that never opened would pass unnoticed, as the expectations
    // inside would not have run at all.
    EXPECT_TRUE(ran);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    // The refused request and the accepted one; just the second adds a member, hence before + 1
    // below.
    EXPECT_EQ(Count("C0313 NEW"), 2);
    EXPECT_EQ(StoredMembers(1, 2), before + 1);
    EXPECT_EQ(Lines(form, RoutListExpand::kMembers).Count(), before + 1);
}

// Routing members are patrons: the picker lists them to the acquisitions user and its choice
// fills the ID.
TEST_F(PurveyorRouting, ThePickerFillsTheNewMembersId) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 2));
    bool picked = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(RoutMemberAddForm::kUpdate));
        // The dialog's window is kept because the driver works in the user list after the picker
        // opens and has to be led back to read the ID.
        UiWindow *dialog = d.Control(RoutMemberAddForm::kId)->Parent();
        // A modal inside a modal: the steps for the user list have to be in place before the
        // picker is pressed, as that press returns only when the list has closed.
        d.OnNextModal([&](UiTestDriver &users) {
            picked = true;
            users.ClickListLine(UserList::kList, 0);
            users.Press(IDOK);
        });
        d.Press(RoutMemberAddForm::kPicker);
        d.ActIn(*dialog);  // back from the user list
        const std::string id = d.Text(RoutMemberAddForm::kId);
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        EXPECT_TRUE(d.Enabled(RoutMemberAddForm::kUpdate));
        // Left by Cancel, so the chosen patron is not stored and list 2 stays as it was.
        d.Press(IDCANCEL);
    });
    sent.clear();
    Press(form, RoutListExpand::kNew);
    EXPECT_TRUE(picked);
    EXPECT_EQ(Count("C0313"), 0) << "cancelled";
}

TEST_F(PurveyorRouting, AFailedGetNeverShowsTheModifyDialog) {
    ASSERT_TRUE(Start());
    RoutList &list = TitleLists();
    RoutListExpand &form = *list.ExpandView();
    Pick(list, RoutList::kList, LineOf(list, RoutList::kList, 1, 1));
    Pick(form, RoutListExpand::kMembers, 0);
    refuse = "C0313 GET";
    bool ran = false;
    // A dialog that opens would set ran. The member is fetched before the dialog is shown, so the
    // refused GET must end in the message box and leave ran false.
    driver->OnNextModal([&](UiTestDriver &) { ran = true; });
    driver->ExpectBox("No such member", IDOK);
    Press(form, RoutListExpand::kModify);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_FALSE(ran);
    EXPECT_EQ(Count("C0313 MODIFY"), 0);
}

// ---- The copy's lists ----

TEST_F(PurveyorRouting, WithoutACopyTheCopysViewStaysEmptyAndDisabled) {
    ASSERT_TRUE(Start());
    sent.clear();
    RoutListSubscription &view = CopyLists(0);
    // The view does not ask Server at all without a copy, so it is empty because nothing was
    // fetched and not because the answer had no lists.
    EXPECT_EQ(Count("C0340"), 0);
    EXPECT_EQ(Lines(view, RoutListSubscription::kList).Count(), 0);
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(view.ExpandView()->EnabledState(), 0);
}

TEST_F(PurveyorRouting, TheCopysListsAreRenumberedBySortAndAddFixesTheCopy) {
    ASSERT_TRUE(Start());
    RoutListSubscription &view = CopyLists(1);
    AListBox &lines = Lines(view, RoutListSubscription::kList);
    ASSERT_EQ(lines.Count(), StoredLists(1));
    ASSERT_GE(lines.Count(), 2);
    // The first line is selected after loading, so the Down below moves it without a Pick.
    EXPECT_EQ(lines.Selection(), 0);
    EXPECT_FALSE(view.Item(RoutListSubscription::kApply)->Enabled());
    std::string first_text, second_text;
    lines.GetLine(&first_text, 0);
    lines.GetLine(&second_text, 1);

    sent.clear();
    Press(view, RoutListSubscription::kDown);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(view.Item(RoutListSubscription::kApply)->Enabled());
    Press(view, RoutListSubscription::kApply);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Count("C0340 SORT"), 1);
    EXPECT_FALSE(view.Item(RoutListSubscription::kApply)->Enabled());
    // Server numbered the lists by their new places.
    for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(LineOf(view, RoutListSubscription::kList, 1, i + 1), i);
    std::string now_first;
    lines.GetLine(&now_first, 0);
    // Just the first 20 characters are compared, so a difference further along the line, after the
    // lists have been renumbered, does not matter.
    EXPECT_EQ(now_first.substr(0, 20), second_text.substr(0, 20)) << "the former second list leads";

    // Delete asks first; No sends nothing.
    sent.clear();
    driver->ExpectBox("Delete this routing list", IDNO);
    Press(view, RoutListSubscription::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(sent.empty());

    // Add: the copy is the current one, fixed; the focus goes to ID.
    RoutListExpand &form = *view.ExpandView();
    Press(view, RoutListSubscription::kAdd);
    EXPECT_EQ(form.Mode(), 2);
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(form.Item(RoutListExpand::kCopy)->Text(), "1");
    EXPECT_NE(form.Item(RoutListExpand::kCopy)->Style() & UI_READONLY, 0u);
    EXPECT_EQ(app->Focus(), form.Item(RoutListExpand::kId));

    // The lists' order as the test found it: the add cancelled, the first two swapped back.
    Press(form, RoutListExpand::kCancel);
    // The order has to be put back because Sort renumbers the lists in the shared Server: other
    // tests look for list 1 of copy 1 by its number and would otherwise work on a different list.
    // The add is cancelled first, since the lists are disabled while the form is open for it.
    Pick(view, RoutListSubscription::kList, 0);
    Press(view, RoutListSubscription::kDown);
    sent.clear();
    Press(view, RoutListSubscription::kApply);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0340 SORT"), 1);
    lines.GetLine(&now_first, 0);
    EXPECT_EQ(now_first.substr(0, 20), first_text.substr(0, 20)) << "the first list leads again";
}

TEST_F(PurveyorRouting, AnOrderOfMoreThanAHundredListsIsRefusedBeforeSort) {
    ASSERT_TRUE(Start());
    RoutListSubscription &view = CopyLists(1);
    AListBox &lines = Lines(view, RoutListSubscription::kList);
    ASSERT_GT(lines.Count(), 0);
    std::string line;
    // The last line is repeated up to 101 lines. They exist in the list box alone, and the refusal
    // before Sort keeps them from reaching Server.
    lines.GetLine(&line, lines.Count() - 1);
    while (lines.Count() <= kMaxRoutingOrder) lines.AddLine(line);
    Pick(view, RoutListSubscription::kList, 0);
    // A real move is needed here, because added lines by themselves do not enable Apply.
    Press(view, RoutListSubscription::kDown);
    ASSERT_TRUE(view.Item(RoutListSubscription::kApply)->Enabled());
    sent.clear();
    driver->ExpectBox("more than 100", IDOK);
    Press(view, RoutListSubscription::kApply);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(view.Item(RoutListSubscription::kApply)->Enabled()) << "the order is still to store";
}

}  // namespace
