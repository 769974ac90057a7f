// The item tab's tree and its item views headless against the real Server on the demo
// runtime: the captions with Server's texts, the item page's buttons by the loan letter, the
// lost-item sequence, and the item's loan with its borrower and renewal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "apps/lender/desk/item_list.h"
#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/tab_browser.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const DeskPatron kHolder{"20009000000061", 4, "Borrower", "Bea", kFullRights};

// The test's items of one title, after the demo's own items.
const char *const kLent = "HM-ITEM-LENT";     // on loan "A"
const char *const kLost = "HM-ITEM-LOST";     // on loan "L"
const char *const kShelf = "HM-ITEM-SHELF";   // never lent
const char *const kToLose = "HM-ITEM-TOLOSE"; // on loan "A", declared lost by a test
const char *const kRenew = "HM-ITEM-RENEW";   // on loan "A", renewed by a test
const char *const kAsked = "HM-ITEM-ASKED";   // on loan "A", lost with the cost asked
const char *const kClaim = "HM-ITEM-CLAIM";   // on loan "A", claimed returned from the list
constexpr int kTitle = 6;

std::string Loan(int item, int patron, char letter, const char *due = "20990101") {
    char text[300];
    std::snprintf(text, sizeof text,
                  "\nIDN %09d\nITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 %c\n101 20240201\n103 %s\n"
                  "104 2359\n110 01\n111 01\n",
                  item, item, patron, letter, due);
    return text;
}

void AddItems(DemoRuntime &demo) {
    const std::string d = demo.dir();
    int base = 0;
    {
        std::ifstream in(d + "/records/items.txt");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("BAR ", 0) == 0) ++base;
    }
    AddDeskPatron(demo, kHolder);
    const char *items[] = {kLent, kLost, kShelf, kToLose, kRenew, kAsked, kClaim};
    for (const char *barcode : items)
        AddDeskItem(demo, barcode, kTitle, "01", "A86 12,50\n");
    // Without its bill's printout Server books a loss but refuses the bill (C0450 PUT).
    {
        const std::string path = d + "/dict/appl_form.ad";
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string bill = "FORM=PRINT,NAME=LOSTBILL,";
        const size_t at = text.find(bill);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, bill.size(), "FORM=PRINT,NAME=LOSTGONE,");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::ofstream loans(d + "/records/loans.txt", std::ios::app);
    loans << Loan(base + 1, kHolder.number, 'A') << Loan(base + 2, kHolder.number, 'L')
          << Loan(base + 4, kHolder.number, 'A') << Loan(base + 5, kHolder.number, 'A', "20240229")
          << Loan(base + 6, kHolder.number, 'A') << Loan(base + 7, kHolder.number, 'A');
}

class ItemViews : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("itemviews");
        ASSERT_TRUE(server.Make("kv_lender_items_", true, AddItems));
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

protected:
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    bool Find(const char *barcode) {
        LenderContext &c = frame->Context();
        return c.FindItem(frame.get(), kDesk, barcode) == 0 && c.IsItemLoaded();
    }
    ItemTree *Tree() { return dynamic_cast<ItemTree *>(frame->Tree(LenderMainFrame::kItemPage)); }
    // The tree's node of the page, -1 for none.
    int Node(int page) {
        ItemTree *tree = Tree();
        for (size_t i = 0; i < tree->TreeItems().size(); ++i)
            if (tree->ItemCommand(int(i)) == page) return int(i);
        return -1;
    }
    std::string Caption(int page) { return Tree()->TreeItems()[size_t(Node(page))].text; }
    ItemExpandItem *ShowItemPage() {
        frame->Items().ShowItemExpandItem(1);
        auto *view = dynamic_cast<ItemExpandItem *>(frame->Items().ItemExpandItem());
        if (view) view->Refresh();
        return view;
    }
    ItemLoan *ShowLoanPage() {
        frame->Items().ShowItemLoan(8);
        auto *view = dynamic_cast<ItemLoan *>(frame->Items().ItemLoan());
        if (view) view->Refresh();
        return view;
    }
    ItemList *ShowList() {
        frame->Items().ShowItemList(0);
        auto *view = dynamic_cast<ItemList *>(frame->Items().ItemList());
        if (view) view->Refresh();
        return view;
    }
    char LoanStatus() {
        const LenderContext &c = frame->Context();
        RequestResult out;
        RequestC0462::Instance()->Send(out, kDesk, c.docNumber, c.itemSequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return RequestC0462::Instance()->Status();
    }
};

// As a new user meets the tree: without an item the bare captions and a blank; with the lent
// item the title's count behind "Items" and the item's texts; a page without caption "???".
TEST_F(ItemViews, TreeCaptionsCarryServersTexts) {
    ASSERT_TRUE(StartAtDesk());
    ItemTree *tree = Tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCommandCount(), 11);
    frame->Context().ClearItem();
    tree->RefreshItems();
    EXPECT_EQ(Caption(0), "Items ");
    EXPECT_EQ(Caption(9), "History of all items ");
    EXPECT_EQ(Caption(8), "Loan ");
    EXPECT_TRUE(tree->TreeItems()[size_t(Node(0))].bold);
    EXPECT_FALSE(tree->TreeItems()[size_t(Node(8))].bold);
    EXPECT_EQ(Node(6), -1);  // the summary has no node

    ASSERT_TRUE(Find(kLent));
    tree->RefreshItems();
    const std::string items = Caption(0);
    EXPECT_EQ(items.rfind("Items (", 0), 0u) << items;
    // The item's own nodes carry Server's texts of the item as they came.
    const LenderContext &c = frame->Context();
    RequestResult out;
    RequestC0460 &texts = *RequestC0460::Instance();
    texts.Item(out, kDesk, c.docNumber, c.itemSequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(items, "Items " + texts.Decoration(8));
    EXPECT_EQ(Caption(1), "Item " + texts.Decoration(10));
    EXPECT_EQ(Caption(2), "Holds " + texts.Decoration(11));
    EXPECT_EQ(Caption(8), "Loan " + texts.Decoration(13));
    // The item status by its text, not its code.
    EXPECT_EQ(Caption(8).find("Status"), std::string::npos) << Caption(8);
    EXPECT_NE(Caption(8).find("loan)"), std::string::npos) << Caption(8);
    EXPECT_EQ(Caption(9), "History of all items ");

    const int stray = tree->InsertItem("", 3);
    tree->RefreshItems();
    EXPECT_EQ(tree->TreeItems()[size_t(stray)].text, "???");
}

// The item page's commands by the loan letter: "A" claims and loses, "L" neither, an item
// not on loan neither; without an item the page is cleared and disabled.
TEST_F(ItemViews, ItemPageButtonsFollowTheLoanLetter) {
    ASSERT_TRUE(StartAtDesk());
    struct Case {
        const char *barcode;
        bool claim, lost;
    } cases[] = {{kLent, true, true}, {kLost, false, false}, {kShelf, false, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.barcode);
        ASSERT_TRUE(Find(k.barcode));
        ItemExpandItem *view = ShowItemPage();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Item(ItemExpandItem::kClaimReturn)->Enabled(), k.claim);
        EXPECT_EQ(view->Item(ItemExpandItem::kLost)->Enabled(), k.lost);
        EXPECT_TRUE(view->Item(ItemExpandItem::kItemSlip)->Enabled());
        EXPECT_TRUE(view->Item(ItemExpandItem::kPushItem)->Enabled());
        EXPECT_GT(view->Browser()->TabCount(), 0);
    }
    frame->Context().ClearItem();
    ItemExpandItem *view = ShowItemPage();
    EXPECT_EQ(view->Browser()->TabCount(), 0);
    EXPECT_FALSE(view->Item(ItemExpandItem::kLost)->Enabled());
}

// Lost with ManualReplacement off: no amount asked, Server's cost booked and the loan lost;
// the bill Server then refuses is said so and offered again ("LostBillRetry"), once more
// refused and then given up.
TEST_F(ItemViews, LostWithoutManualReplacementBooksServersCost) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kToLose));
    frame->Context().manualReplacement = false;
    ItemExpandItem *view = ShowItemPage();
    ASSERT_TRUE(view->Item(ItemExpandItem::kLost)->Enabled());
    // Only the confirmation is asked: no amount dialog opens.
    driver->ExpectBox("lost?", IDOK);
    driver->ExpectBox("bill is not booked", IDOK);
    driver->ExpectBox("bill is not booked", IDCANCEL);
    view->OnLost();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(LoanStatus(), 'L');  // Server's letter of a loan declared lost
}

// Lost with ManualReplacement on: the cost is asked (Server's cost as the start) before the
// loan is declared lost; a cancelled amount leaves the loan as it was.
TEST_F(ItemViews, LostWithManualReplacementAsksTheCost) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kAsked));
    frame->Context().manualReplacement = true;
    ItemExpandItem *view = ShowItemPage();
    ASSERT_TRUE(view->Item(ItemExpandItem::kLost)->Enabled());
    driver->ExpectBox("lost?", IDOK);
    int asked = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        ++asked;
        d.Press(IDCANCEL);
    });
    view->OnLost();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LoanStatus(), 'A');
    driver->ExpectBox("lost?", IDOK);
    driver->OnNextModal([&](UiTestDriver &d) {
        ++asked;
        d.Press(IDOK);
    });
    driver->ExpectBox("bill is not booked", IDCANCEL);
    view->OnLost();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(LoanStatus(), 'L');
}

// The item's loan: Bor makes the borrower the current patron on the patron page; Renew renews
// the loan and reads it again.
TEST_F(ItemViews, ItemLoanShowsTheBorrowerAndRenews) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kRenew));
    ItemLoan *view = ShowLoanPage();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Item(ItemLoan::kBor)->Enabled());
    EXPECT_TRUE(view->Item(ItemLoan::kRenew)->Enabled());
    // The renewal on the loan's own day: the dialog's OK renews, the loan is read again.
    std::ofstream(server.Runtime().dir() + "/clock") << "20240201 1000\n";
    driver->OnNextModal([](UiTestDriver &d) { d.Press(LoanRenew::kOk); });
    view->OnRenew();
    std::remove((server.Runtime().dir() + "/clock").c_str());
    EXPECT_EQ(LastRequestText().substr(0, 5), "C0462");  // the loan read again
    RequestResult out;
    RequestC0440 &dialogue = *RequestC0440::Instance();
    dialogue.Get(out, kDesk, frame->Context().docNumber, frame->Context().itemSequence);
    EXPECT_GT(dialogue.DueDate(), 20240229);

    view->OnBor();
    EXPECT_EQ(frame->Context().patronId, LenderContext::PatronIdOf("4"));
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);

    ASSERT_TRUE(Find(kShelf));
    ItemLoan *empty = ShowLoanPage();
    EXPECT_FALSE(empty->Item(ItemLoan::kBor)->Enabled());
    EXPECT_FALSE(empty->Item(ItemLoan::kRenew)->Enabled());
}

// The item list selects the current item and sets the commands by its line's loan letter,
// the lower pane showing it; Recall keeps its state without a selection.
TEST_F(ItemViews, ItemListButtonsFollowTheSelectedLine) {
    ASSERT_TRUE(StartAtDesk());
    struct Case {
        const char *barcode;
        bool claim, lost, recall;
    } cases[] = {{kLent, true, true, true}, {kLost, false, false, true}, {kShelf, false, false, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.barcode);
        ASSERT_TRUE(Find(k.barcode));
        const int32_t sequence = frame->Context().itemSequence;
        ItemList *list = ShowList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Key().item_sequence, sequence);
        EXPECT_EQ(frame->Context().itemSequence, sequence);
        EXPECT_EQ(list->Item(ItemList::kClaimReturn)->Enabled(), k.claim);
        EXPECT_EQ(list->Item(ItemList::kLost)->Enabled(), k.lost);
        EXPECT_EQ(list->Item(ItemList::kRecall)->Enabled(), k.recall);
        EXPECT_TRUE(list->Item(ItemList::kItemSlip)->Enabled());
        auto *expand = dynamic_cast<lender::ItemExpand *>(frame->Items().ItemExpand());
        ASSERT_NE(expand, nullptr);
        EXPECT_GT(expand->Browser()->TabCount(), 0);
    }
    // Nothing selected: the commands off but Recall as it was.
    ItemList *list = dynamic_cast<ItemList *>(frame->Items().ItemList());
    const bool recall = list->Item(ItemList::kRecall)->Enabled();
    list->GetAListBox(ItemList::kList)->SetSelection(-1);
    list->OnSelChange();
    EXPECT_FALSE(list->Item(ItemList::kItemSlip)->Enabled());
    EXPECT_FALSE(list->Item(ItemList::kLost)->Enabled());
    EXPECT_EQ(list->Item(ItemList::kRecall)->Enabled(), recall);
}

// ClaimReturn from the list: confirmed, booked by Server, and the list read again with the
// same item selected, now under Server's letter (no second claim).
TEST_F(ItemViews, ItemListClaimReloadsAroundTheItem) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kClaim));
    const int32_t sequence = frame->Context().itemSequence;
    ItemList *list = ShowList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Item(ItemList::kClaimReturn)->Enabled());
    driver->ExpectBox("claims to have returned", IDOK);
    list->OnClaimReturn();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(list->Key().item_sequence, sequence);
    EXPECT_NE(list->Key().flag_char, 'A');
    EXPECT_EQ(list->Key().flag_char, LoanStatus());
    EXPECT_FALSE(list->Item(ItemList::kClaimReturn)->Enabled());
}

// A line not fetched yet changes neither the current item nor the commands.
TEST_F(ItemViews, ItemListPlaceholderChangesNothing) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kLent));
    ItemList *list = ShowList();
    ASSERT_NE(list, nullptr);
    AListBox *lines = list->GetAListBox(ItemList::kList);
    const int32_t sequence = frame->Context().itemSequence;
    const int placeholder = lines->Count();
    lines->FillEmptyLines(lines->Count() + 1);
    ASSERT_TRUE(lines->IsEmptyLine(placeholder));
    lines->SetSelection(placeholder);
    list->OnSelChange();
    EXPECT_EQ(frame->Context().itemSequence, sequence);
    EXPECT_TRUE(list->Item(ItemList::kClaimReturn)->Enabled());
    EXPECT_TRUE(list->Item(ItemList::kItemSlip)->Enabled());
}

// A saved sort type the library's table lacks is replaced by its first code; the filter
// switch lists the loans and keeps the lent item selected.
TEST_F(ItemViews, ItemListSortTypeAndFilter) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kLent));
    LenderContext &c = frame->Context();
    c.itemSortType = "NO-SUCH-SORT";
    const int32_t sequence = c.itemSequence;
    ItemList *list = ShowList();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->ItemSorts().empty());
    EXPECT_EQ(c.itemSortType, list->ItemSorts()[0].code);
    EXPECT_EQ(list->GetComboBox(ItemList::kSort)->Selection(), 0);

    list->Item(ItemList::kFilter)->SetCheck(1);
    list->OnFilter();
    EXPECT_EQ(c.filterType, 2);
    EXPECT_EQ(list->Key().item_sequence, sequence);
    EXPECT_EQ(c.itemSequence, sequence);
    list->Item(ItemList::kFilter)->SetCheck(0);
    list->OnFilter();
    EXPECT_EQ(c.filterType, 1);
    EXPECT_EQ(list->Key().item_sequence, sequence);
}

// The item text of a chosen line: the barcode without its trailing blanks, else the document
// number and the key's item sequence.
TEST(UtilItemListText, BarcodeElseDocumentAndSequence) {
    const std::string blank(30, ' ');
    struct Case {
        int32_t doc;
        std::string key, text;
    } cases[] = {
        {12345, "000010" "0001" "0002" "N" + blank + "00000", "000012345-000010"},
        {12345, "000010" "0001" "0002" "A" + std::string("HM-BAR 1") + std::string(22, ' ') + "00000", "HM-BAR 1"},
        {7, "000003", "000000007-000003"},
    };
    for (const Case &k : cases) EXPECT_EQ(UtilItemList::ItemText(k.doc, k.key), k.text) << k.key;
}

// The utility lists the record's items with the given item selected; OK hands back the
// record, the item's sequence and its text (Server's item keys carry no barcode here, so the
// record and sequence).
TEST_F(ItemViews, UtilItemListHandsBackTheChosenItem) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kShelf));
    int32_t doc = frame->Context().docNumber, sequence = frame->Context().itemSequence;
    const int32_t wanted = sequence;
    std::string text = "old";
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(d.Enabled(UtilItemList::kOk));
        d.Press(UtilItemList::kOk);
    });
    EXPECT_EQ(RunUtilItemList(frame.get(), &doc, &sequence, &text), 1);
    EXPECT_EQ(sequence, wanted);
    EXPECT_EQ(doc, frame->Context().docNumber);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%09d-%06d", doc, wanted);
    EXPECT_EQ(text, expected);
}

// PushItem hands the item to the cataloguing client on the per-user sibling socket: command
// 21 with "library,document(9),sequence(6)" and nothing else.
TEST_F(ItemViews, PushItemReachesTheCataloguingClient) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_TRUE(Find(kLent));
    SiblingReceiver registrar(2);
    ASSERT_TRUE(registrar.Listening());
    std::vector<std::pair<int, std::string>> got;
    auto record = [&](int command, const std::string &text, std::string *) {
        got.push_back({command, text});
        return 0;
    };
    for (int command = 0; command < 50; ++command) registrar.SetHandler(command, record);
    std::thread serve([&] {
        for (int i = 0; i < 50 && got.empty(); ++i) registrar.Serve(100);
    });
    ItemExpandItem *view = ShowItemPage();
    ASSERT_TRUE(view->Item(ItemExpandItem::kPushItem)->Enabled());
    view->OnPushItem();
    serve.join();
    ASSERT_EQ(got.size(), 1u);
    char text[40];
    std::snprintf(text, sizeof text, "%s,%09d,%06d", kDesk, frame->Context().docNumber, frame->Context().itemSequence);
    EXPECT_EQ(got[0].first, 21);
    EXPECT_EQ(got[0].second, text);
}

}  // namespace
