// The patron page headless against the real Server on the demo runtime, as the desk uses it:
// the tree with its counts, the pages the tree opens, the routing lists page by page and the
// addresses listed, added, changed and deleted, by DESK and by a clerk without rights in the
// patron's home sublibrary.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/user_address.h"
#include "apps/lender/patron/user_rout_list.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/login.h"
#include "client/frame/splitters.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture server;
const char *const kDesk = kDeskLibrary;
constexpr int kMemberships = 41;

// The test's patrons by record number (after the demo's three).
struct TestPatron {
    const char *barcode;
    int number;
    const char *name; // field 102 of the global record
    const char *sublibrary;
    std::vector<std::string> addresses; // the names of the addresses; "-" none stored
};
const TestPatron kRouter{"20009100000004", 4, "Router, Rita", "ZB", {"Rita Router"}};
const TestPatron kSixer{
    "20009100000005", 5, "Sixer, Sam", "ZB", {"A1", "A2", "A3", "A4", "A5", "A6"}};
const TestPatron kNameless{"20009100000006", 6, "Nilsson, Karin", "ZB", {"-"}};
const TestPatron kStored{"20009100000007",
                         7,
                         "Stored, Sten",
                         "ZB",
                         {"\xC3\x96"
                          "degaard Lund",
                          "7th Floor Office"}};
const TestPatron kSingle{"20009100000008", 8, "Single, Sue", "ZB", {"Sue Single"}};
const TestPatron kSaver{"20009100000009", 9, "Saver, Sal", "ZB", {"Sal Saver"}};
const TestPatron kForeign{"20009100000010", 10, "Foreign, Fay", "ZW", {"Fay Foreign"}};
const TestPatron kNobody{"20009100000011", 11, "Nobody, Ned", "ZB", {}};

void AddPatron(DemoRuntime &demo, const TestPatron &p) {
    const std::string &d = demo.dir();
    char bor[16];
    std::snprintf(bor, sizeof bor, "%09d", p.number);
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\n100 " << p.barcode << "\nID  " << p.barcode << "\n102 " << p.name << "\nSUB "
        << p.sublibrary << "\nTYP 01\n";
    std::ofstream(d + "/records/perms.txt", std::ios::app)
        << "\nSUB " << p.sublibrary << "\nBOR    $L " << bor << "\n201 01\n"
        << kFullRights;
    int sequence = 0;
    for (const std::string &name : p.addresses) {
        std::ofstream out(d + "/records/addresses.txt", std::ios::app);
        out << "\n";
        if (name != "-") out << "100 " << name << "\n";
        ++sequence;
        out << "101 " << sequence << " Test Road\nBOR    $L " << bor << "\nSEQ " << sequence
            << "\n";
    }
}

// A debit of the amount for the patron (the entry screen's INIT and NEW).
void BookDebit(const std::string &id, double amount) {
    RequestC0706 &entry = *RequestC0706::Instance();
    RequestResult out;
    entry.Record().Reset();
    entry.Init(out, kDesk, id, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0706Message &m = entry.Record().Msg();
    std::snprintf(m.f200, sizeof m.f200, "0014");
    std::snprintf(m.f201, sizeof m.f201, "D");
    m.f202 = amount;
    std::snprintf(m.f101, sizeof m.f101, "20240201");
    std::snprintf(m.f110, sizeof m.f110, "O");
    entry.New(out, kDesk, id, "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
}

void Lend(const std::string &id, const std::string &barcode) {
    RequestC0441 &loan = *RequestC0441::Instance();
    RequestResult out;
    loan.ClearOverrides();
    loan.Send(out, kDesk, id, barcode, true);
    ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
}

std::string routerId;

class PatronTab : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("patron");
        ASSERT_TRUE(server.Make("kv_lender_patron_", true));
        DemoRuntime &demo = server.Runtime();
        for (const TestPatron *p :
             {&kRouter, &kSixer, &kNameless, &kStored, &kSingle, &kSaver, &kForeign, &kNobody})
            AddPatron(demo, *p);
        {
            std::ofstream members(demo.dir() + "/records/routing_members.txt", std::ios::app);
            for (int k = 1; k <= kMemberships; ++k)
                members << "\n\nBOR    $L 000000004\nRTL    $L 00000000" << 1 + k % 3
                        << "\nSUB ZB\n100 " << 100 + k << "\n";
        }
        for (const char *barcode : {"PT-1", "PT-2", "PT-H"})
            AddDeskItem(demo, barcode, 11, "01");
        // A clerk of the desk's sublibrary who may not act for another one.
        std::ofstream(demo.dir() + "/tables/users.tab", std::ios::app)
            << "CLERK     1000010010000000110000000000000000000$TJxcgdRlV4AViPytVH72Ly3lslVaF\n";
        std::ofstream(demo.dir() + "/scripts/demo_pool.cmd", std::ios::app)
            << "USER_UPD POOL=L NAME=CLERK GROUP=1 SUBLIB=ZB PERM=SEA+CIR+JOB+FRE FUNC=LST+CLI\n";
        // Server refuses an address that ends before it begins, naming the valid-to date.
        {
            std::string path = demo.dir() + "/dict/appl.ad";
            std::ifstream in(path);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            const std::string anchor = "SCRIPT=MEMBERIN,PATH=../scripts/library.scr\n";
            size_t at = text.find(anchor);
            ASSERT_NE(at, std::string::npos);
            text.insert(at + anchor.size(), "SCRIPT=CHKCI,PATH=../scripts/library.scr\n");
            std::ofstream(path) << text;
        }
        std::ofstream(demo.dir() + "/scripts/library.scr", std::ios::app)
            << "*\nPROC CHKCI\n  IF :109 # \"\" AND :108 # \"\" AND :109 < :108 THEN\n    MESSAGE "
               ":109 161\n"
               "  END IF\nEND PROC\n";
        ASSERT_EQ(StartDesk(server, LenderServerSetup(server)), "");
        InstallLenderClientFiles();
        routerId = DeskPatronId(kRouter.barcode);
        ASSERT_NE(routerId, "");
        Lend(routerId, "PT-1");
        BookDebit(routerId, 3.00);
        RequestC0461 &item = *RequestC0461::Instance();
        RequestResult out;
        item.ByBarcode(out, kDesk, "PT-H");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        RequestC0425 &hold = *RequestC0425::Instance();
        hold.Get(out, kDesk, routerId, item.DocNumber(), item.ItemSequence());
        hold.Put(out, kDesk, routerId, item.DocNumber(), item.ItemSequence(), true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        RequestRegistry::DeleteAll();
        WireLenderPatronTab();
    }
    static void TearDownTestSuite() {
        SetPatronPageMakers({});
        RequestRegistry::DeleteAll();
        server.Close();
        RemoveLenderClientFiles();
    }

protected:
    // The frame started as the user, at the desk's library.
    bool StartAs(const std::string &user) {
        frame = std::make_unique<LenderMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([user](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, user);
            d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    bool Start() { return StartAs("DESK"); }
    bool LoadPatron(const TestPatron &p) {
        return frame->Context().LoadPatron(frame.get(), kDesk, p.barcode) == 0 &&
               frame->Context().IsPatronLoaded();
    }
    UserTree &Tree() {
        return *dynamic_cast<UserTree *>(frame->Tree(LenderMainFrame::kPatronPage));
    }
    UserTabLayout &Layout() { return dynamic_cast<UserTabLayout &>(frame->Patron()); }
    std::string Caption(int command) {
        int item = Tree().ItemOf(command);
        return item < 0 ? "?" : Tree().TreeItems()[size_t(item)].text;
    }
    // The patron page with the node chosen by its number, as the menu's commands choose it.
    void Choose(int command) { frame->SelectMainTabPage(LenderMainFrame::kPatronPage, command); }
    UserAddress &Addresses() {
        Choose(UserTree::kAddress);
        return *Layout().Address();
    }
    AListBox &AddressList() { return *Layout().Address()->GetAListBox(UserAddress::kList); }
    std::string Shown(int id) { return Layout().AddressExpand()->Item(id)->Text(); }
    bool ButtonEnabled(int id) { return Layout().Address()->Item(id)->Enabled(); }
};

// The tree: its nine nodes, the plain captions without a patron, the counts Server gives for
// a patron, the parents leading to their first child, and counts read again only when a node
// is chosen again.
TEST_F(PatronTab, TreeCaptionsCarryTheCountsOfTheCurrentPatron) {
    ASSERT_TRUE(Start());
    ASSERT_NE(frame->Tree(LenderMainFrame::kPatronPage), nullptr);
    UserTree &tree = Tree();
    EXPECT_EQ(tree.Id(), UserTree::kId);
    ASSERT_EQ(tree.TreeItems().size(), 9u);
    EXPECT_TRUE(tree.TreeItems()[size_t(tree.ItemOf(UserTree::kActivity))].bold);
    EXPECT_TRUE(tree.TreeItems()[size_t(tree.ItemOf(UserTree::kRegistration))].expanded);
    EXPECT_FALSE(tree.TreeItems()[size_t(tree.ItemOf(UserTree::kLoan))].bold);
    // No patron: the caption and a blank, and no request (the record keeps the test's id).
    RequestC0460::Instance()->Record().Msg().id = 777;
    Choose(UserTree::kCash);
    EXPECT_EQ(RequestC0460::Instance()->Record().Msg().id, 777);
    EXPECT_EQ(Caption(UserTree::kLoan), "Loans ");
    EXPECT_EQ(Caption(UserTree::kRoutList), "Routing lists ");
    EXPECT_EQ(Caption(UserTree::kAddress), "Addresses ");

    ASSERT_TRUE(LoadPatron(kRouter));
    Choose(UserTree::kActivity);
    EXPECT_EQ(frame->SelectedNode(LenderMainFrame::kPatronPage), UserTree::kLoan)
        << "the activity leads to the loans";
    EXPECT_NE(Layout().Loan(), nullptr);
    EXPECT_EQ(Caption(UserTree::kLoan), "Loans (1)");
    EXPECT_EQ(Caption(UserTree::kHold), "Holds (1)");
    EXPECT_NE(Caption(UserTree::kCash).find("3.00"), std::string::npos) << Caption(UserTree::kCash);
    EXPECT_EQ(Caption(UserTree::kRoutList).rfind("Routing lists (41", 0), 0u)
        << Caption(UserTree::kRoutList);
    EXPECT_EQ(Caption(UserTree::kGlobalInfo), "Global record ");

    Choose(UserTree::kRegistration);
    EXPECT_EQ(frame->SelectedNode(LenderMainFrame::kPatronPage), UserTree::kGlobalInfo);
    EXPECT_NE(Layout().GlobalInfo(), nullptr);

    // A loan made elsewhere shows once a node is chosen again.
    Lend(routerId, "PT-2");
    EXPECT_EQ(Caption(UserTree::kLoan), "Loans (1)");
    Choose(UserTree::kLoan);
    EXPECT_EQ(Caption(UserTree::kLoan), "Loans (2)");
}

// The layout: a page's views made once, the remembered height held to the page's minimum,
// and the pay command idle without a patron.
TEST_F(PatronTab, PagesAreMadeOnceWithTheirHeights) {
    WriteProgramZadIviSetting("UserTree", "1", "250");
    ASSERT_TRUE(Start());
    UserTabLayout &layout = Layout();
    EXPECT_EQ(layout.DefaultHeight(), 300) << "96 dots per inch, lowered by 100";
    testing::internal::CaptureStderr();
    layout.PayTotal();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no cash page: nothing";

    int views = frame->ViewSplitter().ViewCount();
    Choose(UserTree::kCash);
    UiWindow *cash = layout.Cash();
    ASSERT_NE(cash, nullptr);
    EXPECT_NE(layout.CashExpand(), nullptr);
    EXPECT_EQ(frame->ViewSplitter().ViewCount(), views + 2);
    ASSERT_GT(layout.Entries().size(), 1u);
    EXPECT_EQ(layout.Entries()[1].height, 300) << "250 remembered, 300 the least";
    Choose(UserTree::kLoan);
    views = frame->ViewSplitter().ViewCount();
    Choose(UserTree::kCash);
    EXPECT_EQ(layout.Cash(), cash);
    EXPECT_EQ(frame->ViewSplitter().ViewCount(), views) << "shown again, nothing made";
    EXPECT_EQ(layout.Entries()[2].height, 400) << "loans: base + 100";

    // The cash page pays only a patron's balance: without one nothing is asked or sent.
    testing::internal::CaptureStderr();
    layout.PayTotal();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(driver->Boxes().empty());
    struct Case {
        int remembered, minimum, height;
    } cases[] = {{250, 300, 300}, {0, 300, 300}, {-5, 220, 220}, {450, 300, 450}, {300, 300, 300}};
    for (const Case &c : cases)
        EXPECT_EQ(UserTabLayout::PageHeight(c.remembered, c.minimum), c.height) << c.remembered;
    WriteProgramZadIviSetting("UserTree", "1", "");
}

// The routing lists: the caption alone for a patron on none; 40 lines, then line 41 asked and
// appended when the list is scrolled past its end; nothing asked after the last page.
TEST_F(PatronTab, RoutingListsArePagedAsTheListScrolls) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LoadPatron(kSixer));
    Choose(UserTree::kRoutList);
    UserRoutList *view = Layout().RoutList();
    ASSERT_NE(view, nullptr);
    AListBox &list = *view->GetAListBox(UserRoutList::kList);
    EXPECT_EQ(list.Count(), 0) << "Server sends no line, not even the caption, for no membership";
    EXPECT_EQ(view->EnabledState(), 1) << "listed, not cleared";

    ASSERT_TRUE(LoadPatron(kRouter));
    Choose(UserTree::kRoutList);
    ASSERT_EQ(list.Count(), 40);
    EXPECT_EQ(list.Selection(), 0);
    RequestC0465 &request = *RequestC0465::Instance();
    EXPECT_TRUE(request.HaveMore());
    driver->ActIn(*view);
    driver->ClickListLine(UserRoutList::kList, 39);
    driver->PressKey(VK_DOWN);
    EXPECT_EQ(request.Record().Msg().start, 41) << "line 41 asked";
    EXPECT_EQ(list.Count(), 41);
    EXPECT_FALSE(request.HaveMore());
    // Past the last page no request goes out: the record keeps what the test put there.
    request.Record().Msg().start = 7;
    driver->ClickListLine(UserRoutList::kList, 40);
    driver->PressKey(VK_DOWN);
    EXPECT_EQ(request.Record().Msg().start, 7);
    EXPECT_EQ(list.Count(), 41);
}

// Six addresses: New and Duplicate disabled, Delete enabled; one deleted after the question
// enables them again. Deleting the only address leaves New alone.
TEST_F(PatronTab, SixAddressesHoldBackNewUntilOneIsDeleted) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LoadPatron(kSixer));
    UserAddress &view = Addresses();
    ASSERT_EQ(AddressList().Count(), 6);
    EXPECT_EQ(AddressList().Selection(), 0);
    EXPECT_FALSE(ButtonEnabled(UserAddress::kNew));
    EXPECT_FALSE(ButtonEnabled(UserAddress::kDuplicate));
    EXPECT_TRUE(ButtonEnabled(UserAddress::kDelete));
    EXPECT_EQ(view.Key().sequence, 1);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "A1");
    EXPECT_EQ(Layout().AddressExpand()->Mode(), UserAddressExpand::kExisting);
    EXPECT_FALSE(Layout().AddressExpand()->Item(IDOK)->Enabled()) << "Update waits for a change";

    driver->ActIn(view);
    driver->ClickListLine(UserAddress::kList, 2);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "A3");
    // Cancel keeps the address.
    driver->ExpectBox("Delete the selected address", IDCANCEL);
    driver->Press(UserAddress::kDelete);
    EXPECT_EQ(AddressList().Count(), 6);
    driver->ExpectBox("Delete the selected address", IDOK);
    driver->Press(UserAddress::kDelete);
    ASSERT_EQ(AddressList().Count(), 5);
    EXPECT_EQ(AddressList().Selection(), 4) << "the last line";
    // The lines keep their sequences after a deletion: the last line is still the sixth.
    EXPECT_EQ(Shown(UserAddressExpand::kName), "A6");
    EXPECT_TRUE(ButtonEnabled(UserAddress::kNew));
    EXPECT_TRUE(ButtonEnabled(UserAddress::kDuplicate));

    ASSERT_TRUE(LoadPatron(kSingle));
    Addresses();
    ASSERT_EQ(AddressList().Count(), 1);
    driver->ActIn(*Layout().Address());
    driver->ExpectBox("Delete the selected address", IDOK);
    driver->Press(UserAddress::kDelete);
    EXPECT_EQ(AddressList().Count(), 0);
    EXPECT_EQ(AddressList().Selection(), -1);
    EXPECT_TRUE(ButtonEnabled(UserAddress::kNew));
    EXPECT_FALSE(ButtonEnabled(UserAddress::kDuplicate));
    EXPECT_FALSE(ButtonEnabled(UserAddress::kDelete));
    EXPECT_EQ(Shown(UserAddressExpand::kLine1), "") << "the form cleared";
    EXPECT_EQ(Layout().AddressExpand()->EnabledState(), 0);
}

// The name: a missing one shows the patron's "Surname, Given" as "Given Surname"; names that
// begin with a non-ASCII letter or a digit are shown as stored.
TEST_F(PatronTab, AddressNamesAreShownAsStoredOrFromThePatron) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LoadPatron(kNameless));
    Addresses();
    ASSERT_EQ(AddressList().Count(), 1);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "Karin Nilsson");
    ASSERT_TRUE(LoadPatron(kStored));
    UserAddress &view = Addresses();
    ASSERT_EQ(AddressList().Count(), 2);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "\xC3\x96"
                                               "degaard Lund");
    driver->ActIn(view);
    driver->ClickListLine(UserAddress::kList, 1);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "7th Floor Office");

    struct Case {
        const char *stored, *shown;
    } cases[] = {{"Nilsson, Karin", "Karin Nilsson"},
                 {"Nilsson,   Karin Eva", "Karin Eva Nilsson"},
                 {"Madonna", "Madonna"},
                 {"Nilsson,", " Nilsson"}};
    for (const Case &c : cases)
        EXPECT_EQ(UserAddressExpand::DisplayNameOf(c.stored), c.shown) << c.stored;
    for (const char *missing : {"", "   "})
        EXPECT_TRUE(UserAddressExpand::NameMissing(missing));
    for (const char *kept : {"7th", "\xC3\x96rn", " x", "-"})
        EXPECT_FALSE(UserAddressExpand::NameMissing(kept)) << kept;
}

// New, change and cancel as the desk does them: a new address is selected as the last line,
// a changed one keeps its line, Cancel in New mode goes back to the selected address, and a
// valid-to date Server refuses gets the focus.
TEST_F(PatronTab, SavingAndCancellingKeepTheRightLine) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LoadPatron(kSaver));
    UserAddress &view = Addresses();
    UserAddressExpand &form = *Layout().AddressExpand();
    ASSERT_EQ(AddressList().Count(), 1);

    driver->ActIn(view);
    driver->Press(UserAddress::kNew);
    EXPECT_EQ(form.Mode(), UserAddressExpand::kNewMode);
    EXPECT_EQ(view.EnabledState(), 0) << "the list waits for the form";
    EXPECT_EQ(Shown(UserAddressExpand::kName), "Sal Saver") << "the patron's name";
    auto *from =
        dynamic_cast<ADateEdit *>(form.GetControl(UserAddressExpand::kValidFrom, BDLG_NONE));
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->GetDateValue(), ControlDates().TodayNumber());
    driver->ActIn(form);
    driver->Press(IDCANCEL);
    EXPECT_EQ(view.EnabledState(), 1);
    EXPECT_EQ(form.Mode(), UserAddressExpand::kExisting);
    EXPECT_EQ(Shown(UserAddressExpand::kLine1), "1 Test Road") << "back to the selected address";

    driver->ActIn(view);
    driver->Press(UserAddress::kNew);
    driver->ActIn(form);
    driver->TypeInto(UserAddressExpand::kLine1, "9 New Street");
    driver->Press(IDOK);
    ASSERT_EQ(AddressList().Count(), 2);
    EXPECT_EQ(AddressList().Selection(), 1) << "the new address, last";
    EXPECT_EQ(form.Mode(), UserAddressExpand::kExisting);
    EXPECT_EQ(Shown(UserAddressExpand::kLine1), "9 New Street");

    driver->ActIn(view);
    driver->ClickListLine(UserAddress::kList, 0);
    driver->ActIn(form);
    driver->FocusOn(UserAddressExpand::kLine2);
    driver->TypeInto(UserAddressExpand::kLine2, "Back Lane");
    EXPECT_TRUE(form.Item(IDOK)->Enabled()) << "the change enables Update";
    driver->Press(IDOK);
    EXPECT_EQ(AddressList().Selection(), 0) << "the changed address keeps its line";
    EXPECT_EQ(Shown(UserAddressExpand::kLine2), "Back Lane");

    // A duplicate keeps the shown fields and is added as the last line.
    driver->ActIn(view);
    driver->Press(UserAddress::kDuplicate);
    EXPECT_EQ(form.Mode(), UserAddressExpand::kDuplicateMode);
    EXPECT_EQ(view.EnabledState(), 0);
    driver->ActIn(form);
    driver->Press(IDOK);
    ASSERT_EQ(AddressList().Count(), 3);
    EXPECT_EQ(AddressList().Selection(), 2);
    EXPECT_EQ(Shown(UserAddressExpand::kLine2), "Back Lane");
    EXPECT_EQ(view.EnabledState(), 1);

    // Valid to before valid from: Server names the date, the form keeps its mode.
    auto *to = dynamic_cast<ADateEdit *>(form.GetControl(UserAddressExpand::kValidTo, BDLG_NONE));
    ASSERT_NE(to, nullptr);
    from->SetDateValue(20260601);
    to->SetDateValue(20250101);
    form.ArmLinkedControls();
    form.EnableLinkedControls(1);
    driver->Press(IDOK);
    EXPECT_EQ(form.Mode(), UserAddressExpand::kExisting);
    EXPECT_EQ(driver->FocusedId(), UserAddressExpand::kValidTo);
}

// A clerk without rights in the patron's home sublibrary sees the addresses with every button
// and the form disabled.
TEST_F(PatronTab, WithoutRightsTheAddressesAreOnlyShown) {
    ASSERT_TRUE(StartAs("CLERK"));
    ASSERT_TRUE(LoadPatron(kForeign));
    Addresses();
    ASSERT_EQ(AddressList().Count(), 1);
    for (int id : {UserAddress::kNew, UserAddress::kDuplicate, UserAddress::kDelete})
        EXPECT_FALSE(ButtonEnabled(id)) << id;
    EXPECT_EQ(Layout().AddressExpand()->EnabledState(), 0);
    EXPECT_EQ(Shown(UserAddressExpand::kName), "Fay Foreign") << "shown all the same";
    // The same clerk in his own sublibrary may change the addresses.
    ASSERT_TRUE(LoadPatron(kSaver));
    Addresses();
    EXPECT_TRUE(ButtonEnabled(UserAddress::kDelete));
    EXPECT_EQ(Layout().AddressExpand()->EnabledState(), 1);
}

} // namespace
