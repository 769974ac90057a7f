// The list, summary and cash request classes against the real Server on the demo runtime,
// through the client test fixture, logged in as the desk user DESK: a test patron with 12
// holds, a title with 45 items of the test's own, and cash transactions booked by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/list_box.h"
#include "client/controls/testing/headless_list.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "server/codecs/gen/fix.h"

namespace {

ClientServerFixture fixture;
const char *const kLibrary = kDeskLibrary;
const char *kPatronBarcode = "20009000000051", *kPayerBarcode = "20009000000052",
           *kWaiverBarcode = "20009000000053", *kListerBarcode = "20009000000054";
constexpr int kHolds = 12, kItems = 45, kListTitle = 30, kMemberships = 41;
std::string patronId, payerId, waiverId, listerId;

// The hold key that ends a hold line (before its two-character tail).
std::string KeyOfLine(const std::string &line) {
    return line.size() >= 21 ? line.substr(line.size() - 21, 19) : "";
}

// The transaction key of a cash line: the 15 digits after the patron id in the cash line key
// (53 characters) that ends the line.
std::string TransactionOfLine(const std::string &line) {
    return line.size() >= 53 ? line.substr(line.size() - 53 + 12, 15) : "";
}

// The item's title and sequence by its barcode.
HoldKey ItemKey(const std::string &barcode) {
    RequestC0461 &item = *RequestC0461::Instance();
    RequestResult out;
    item.ByBarcode(out, kLibrary, barcode);
    EXPECT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
    return HoldKey{item.DocNumber(), item.ItemSequence(), 0};
}

// Books a debit of the amount (cash type 0014) for the patron through the entry screen's
// INIT and NEW; the class that booked it.
RequestC0706 &BookDebit(const std::string &id, double amount) {
    RequestC0706 &entry = *RequestC0706::Instance();
    RequestResult out;
    entry.Record().Reset();
    entry.Init(out, kLibrary, id, 0, 0);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(entry.Record().Msg().sub_library, "ZB") << "the entry screen's default";
    C0706Message &m = entry.Record().Msg();
    std::snprintf(m.f200, sizeof m.f200, "0014");
    std::snprintf(m.f201, sizeof m.f201, "D");
    m.f202 = amount;
    std::snprintf(m.f101, sizeof m.f101, "20240201");
    std::snprintf(m.f110, sizeof m.f110, "O");
    entry.New(out, kLibrary, id, "O");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return entry;
}

class ListServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_lists_", true));
        DemoRuntime &demo = fixture.Runtime();
        AddDeskPatron(demo, {kPatronBarcode, 4, "Holder", "Hal", kFullRights});
        AddDeskPatron(demo, {kPayerBarcode, 5, "Payer", "Pia", kFullRights});
        AddDeskPatron(demo, {kWaiverBarcode, 6, "Waiver", "Wes", kFullRights});
        AddDeskPatron(demo, {kListerBarcode, 7, "Lister", "Lou", kFullRights});
        {
            // The third payer is a member of 41 routing lists.
            std::ofstream members(demo.dir() + "/records/routing_members.txt", std::ios::app);
            for (int k = 1; k <= kMemberships; ++k)
                members << "\n\nBOR    $L 000000007\nRTL    $L 00000000" << 1 + k % 3
                        << "\nSUB ZB\n100 " << 100 + k << "\n";
        }
        AddDeskItem(demo, "LT-1", 8, "01"); // lent, with a hold waiting for it
        // HL-1 also carries the barcode field "120" the item displays read.
        for (int k = 1; k <= kHolds; ++k)
            AddDeskItem(demo, "HL-" + std::to_string(k), 10 + k, "01", k == 1 ? "120 HL-1\n" : "");
        for (int k = 1; k <= kItems; ++k)
            AddDeskItem(demo, "LS-" + std::to_string(k), kListTitle, "01");
        AddDeskItem(demo, "NH-1", 9, "01"); // never held
        std::string failure = StartDesk(fixture);
        ASSERT_EQ(failure, "");
        patronId = DeskPatronId(kPatronBarcode);
        ASSERT_NE(patronId, "");
        payerId = DeskPatronId(kPayerBarcode);
        ASSERT_NE(payerId, "");
        waiverId = DeskPatronId(kWaiverBarcode);
        ASSERT_NE(waiverId, "");
        listerId = DeskPatronId(kListerBarcode);
        ASSERT_NE(listerId, "");
        RequestC0425 &hold = *RequestC0425::Instance();
        RequestResult out;
        for (int k = 1; k <= kHolds; ++k) {
            HoldKey key = ItemKey("HL-" + std::to_string(k));
            hold.Get(out, kLibrary, patronId, key.docNumber, key.itemSequence);
            hold.Put(out, kLibrary, patronId, key.docNumber, key.itemSequence, true);
            ASSERT_EQ(out.error_code, 0) << k << ": " << out.error_text;
        }
        RequestC0441 &loan = *RequestC0441::Instance();
        loan.ClearOverrides();
        loan.Send(out, kLibrary, patronId, "LT-1", true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        HoldKey lent = ItemKey("LT-1");
        hold.Get(out, kLibrary, "1!", lent.docNumber, lent.itemSequence);
        hold.Put(out, kLibrary, "1!", lent.docNumber, lent.itemSequence, true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

// The patron's 12 holds as a page of 10 and, after the last key, a page of 2; one hold's
// detail, its tree text and the item's lines.
TEST_F(ListServer, HoldsPagedByTheLastKeyWithTheirDetail) {
    RequestResult out;
    RequestC0405 &holds = *RequestC0405::Instance();
    holds.List(out, kLibrary, patronId);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // The heading, then 10 holds.
    ASSERT_EQ(holds.Lines().size(), 11u);
    EXPECT_TRUE(holds.HaveMore());
    const std::string first = KeyOfLine(holds.Lines()[1]);
    holds.List(out, kLibrary, patronId, KeyOfLine(holds.Lines().back()));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(holds.Lines().size(), 3u) << "the heading and 2 holds";
    EXPECT_FALSE(holds.HaveMore());
    holds.LineByKey(out, kLibrary, first);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(holds.Lines().empty());
    EXPECT_EQ(KeyOfLine(holds.Lines().back()), first);

    RequestC0406 &detail = *RequestC0406::Instance();
    detail.SendByKey(out, kLibrary, first);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(detail.TitleLines().empty());
    EXPECT_NE(detail.Name(), "");
    // The hold's own fields for the hold dialog, in the record.
    const C0406Message &held = detail.Record().Msg();
    EXPECT_EQ(std::to_string(held.id) + "!", patronId);
    EXPECT_STREQ(held.name, detail.Name().c_str());
    ASSERT_NE(held.hold, nullptr);
    EXPECT_EQ(std::strlen(held.hold->f103), 8u) << "the request date";
    EXPECT_STRNE(held.hold->f100, "") << "the status";
    EXPECT_STRNE(held.hold->sub_library, "");
    RequestC0470 &tree = *RequestC0470::Instance();
    tree.Send(out, kLibrary, HoldKey::FromText(first).docNumber,
              HoldKey::FromText(first).itemSequence, HoldKey::FromText(first).sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(tree.Text(), "");

    // The held item's hold lines (Server's C0415 sends no title lines), then its title and
    // hold lines by the two others.
    const HoldKey item = ItemKey("HL-1");
    RequestC0415 &lines = *RequestC0415::Instance();
    lines.Send(out, kLibrary, item.docNumber, item.itemSequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(lines.TitleLines().empty());
    EXPECT_GE(lines.HoldLines().size(), 2u) << "the heading and the hold";
    RequestC0436 &returned = *RequestC0436::Instance();
    for (bool util : {false, true}) {
        if (util) returned.Util(out, kLibrary, item.docNumber, item.itemSequence);
        else returned.Return(out, kLibrary, item.docNumber, item.itemSequence);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_FALSE(returned.TitleLines().empty());
        EXPECT_EQ(returned.HoldLines(), lines.HoldLines());
        EXPECT_EQ(returned.Barcode(), "HL-1");
    }
    RequestC0454 &one = *RequestC0454::Instance();
    one.Send(out, kLibrary, item.docNumber, item.itemSequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(one.Barcode(), "HL-1");
    EXPECT_EQ(one.TitleLines(), returned.TitleLines());
    EXPECT_EQ(one.HoldLines(), lines.HoldLines());
}

// The hold states of three items: none, a hold it can fill, and waiting on the shelf once the
// hold is filled; the deletion letter of a hold names its print file.
TEST_F(ListServer, HoldStatesAndTheDeletionLetter) {
    RequestResult out;
    RequestC0412 &state = *RequestC0412::Instance();
    const HoldKey none = ItemKey("NH-1"), waiting = ItemKey("LT-1"), filled = ItemKey("HL-3"),
                  held = ItemKey("HL-2");
    PrintSettings print;
    print.number = 1;
    RequestC0429 &letter = *RequestC0429::Instance();
    letter.Send(out, kLibrary, filled.docNumber, filled.itemSequence, 1, true, 'L', print,
                "LETTER");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    struct Case {
        const char *what;
        HoldKey key;
        char want;
    } cases[] = {{"no hold", none, 'N'},
                 {"a lent item a hold waits for", waiting, 'Y'},
                 {"filled, on the shelf", filled, 'S'}};
    for (const Case &c : cases) {
        state.Send(out, kLibrary, c.key.docNumber, c.key.itemSequence);
        ASSERT_EQ(out.error_code, 0) << c.what << ": " << out.error_text;
        EXPECT_EQ(state.HoldStatus(), c.want) << c.what;
    }
    RequestC0448 &deleted = *RequestC0448::Instance();
    deleted.DeleteHold(out, kLibrary, held.docNumber, held.itemSequence, 1, "No longer wanted",
                       print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(deleted.PrintFile(), "");
}

// The tree decorations of the patron and of an item, read 0-based.
TEST_F(ListServer, TreeDecorationsOfThePatronAndAnItem) {
    RequestResult out;
    BookDebit(patronId, 3.00);
    RequestC0460 &tree = *RequestC0460::Instance();
    tree.Bor(out, kLibrary, patronId);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> bor;
    for (int32_t i = 0; i < RequestC0460::kDecorations; ++i)
        bor.push_back(tree.Decoration(i));
    // Server's slots, 0-based: 1 the balance, 2 loans, 3 holds, 4 routing lists; 0 blank.
    EXPECT_EQ(bor[0], "");
    EXPECT_NE(bor[1].find("3.00"), std::string::npos) << bor[1] << ": the balance";
    EXPECT_EQ(bor[2], "(1)") << "one loan";
    EXPECT_EQ(bor[3], "(12)") << "twelve holds";
    EXPECT_EQ(bor[4], "") << "no routing list";
    const HoldKey item = ItemKey("LT-1");
    tree.Item(out, kLibrary, item.docNumber, item.itemSequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int shown = 0;
    for (int32_t i = 0; i < RequestC0460::kDecorations; ++i)
        shown += tree.Decoration(i).empty() ? 0 : 1;
    EXPECT_GT(shown, 0);
    RequestC0465 &routing = *RequestC0465::Instance();
    routing.List(out, kLibrary, patronId, -1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(routing.Lines().empty()) << "a patron on no routing list";
    EXPECT_FALSE(routing.HaveMore());
}

// A title's 45 items as pages of 40 and 5 with the heading apart, through the paged source.
TEST_F(ListServer, TitleItemsInPagesOfFortyWithTheHeadingApart) {
    RequestResult out;
    const HoldKey title = ItemKey("LS-1");
    RequestC0414 &items = *RequestC0414::Instance();
    items.Setup(1, kLibrary, "", title.docNumber, 0);
    items.FetchRows(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(items.first_line, nullptr);
    const std::string heading = items.first_line;
    EXPECT_EQ(items.line_count, 40);
    EXPECT_EQ(items.TotalLines(), kItems);
    EXPECT_FALSE(items.TitleLines().empty());
    items.FetchRows(out, 41, 40);
    ASSERT_TRUE(out.error_code == 0 || out.error_code == 91 || out.error_code == 92)
        << out.error_text;
    EXPECT_EQ(items.line_count, 5);
    ASSERT_NE(items.first_line, nullptr);
    EXPECT_EQ(std::string(items.first_line), heading);

    // As the list box's paged source: a first page of 0 lines keeps the heading, the box shows
    // the 45 items, fetching the rows it paints in runs of at most 40, none of them the heading.
    items.FetchRows(out, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(items.first_line, nullptr);
    EXPECT_EQ(std::string(items.first_line), heading);
    HeadlessPagedList paged(&items);
    AListBox &list = paged.list;
    ASSERT_EQ(list.Count(), kItems);
    EXPECT_TRUE(paged.PageThrough());
    for (int i = 0; i < list.Count(); ++i) {
        std::string line;
        list.GetLine(&line, i);
        EXPECT_FALSE(list.IsEmptyLine(i)) << i;
        EXPECT_NE(line, heading) << i;
        EXPECT_EQ(line.find("Error retrieving"), std::string::npos) << i;
    }
    ASSERT_NE(items.first_line, nullptr);
    EXPECT_EQ(std::string(items.first_line), heading) << "every page keeps the heading apart";
    EXPECT_TRUE(paged.driver.Boxes().empty());
}

// Cash: a debit booked, listed with the status filter, paid by sum, and the printouts,
// text and sublibrary lines of the patron's transactions.
TEST_F(ListServer, CashBookedListedPaidAndPrinted) {
    RequestResult out;
    RequestC0706 &entry = BookDebit(payerId, 12.50);
    EXPECT_EQ(entry.Entries(), 1);
    EXPECT_EQ(entry.Balance().hundredths, -1250);

    RequestC0705 &list = *RequestC0705::Instance();
    list.SetKeys(kLibrary, payerId, "O");
    list.FetchRows(out, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(list.first_line, nullptr) << "the heading";
    EXPECT_EQ(list.line_count, 1);
    EXPECT_DOUBLE_EQ(list.Balance().Value(), -12.50);
    const std::string transaction = TransactionOfLine(list.lines[0]);

    PrintSettings print;
    print.number = 1;
    RequestC0710 &text = *RequestC0710::Instance();
    text.Send(out, kLibrary, payerId, transaction);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(text.Text(), "");
    RequestC0711 &sub = *RequestC0711::Instance();
    sub.Send(out, kLibrary, payerId);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(sub.Lines().size(), 2u) << "the heading and the debit";
    EXPECT_DOUBLE_EQ(sub.Balance().Value(), -12.50);

    RequestC0708 &pay = *RequestC0708::Instance();
    RequestC0708::Payment payment;
    payment.filter = "O";
    payment.hundredths = -1250;
    payment.copies = 1;
    payment.paymentType = 1;
    pay.PaySum(out, kLibrary, payerId, payment, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(pay.Balance().hundredths, 0);
    EXPECT_EQ(pay.Entries(), 0);
    EXPECT_NE(pay.PrintFile(), "") << "the receipt";

    RequestC0703 &receipt = *RequestC0703::Instance();
    receipt.Send(out, kLibrary, payerId, transaction, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(receipt.PrintFile(), "");
    RequestC0704 &printed = *RequestC0704::Instance();
    printed.Send(out, kLibrary, payerId, "", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(printed.PrintFile(), "");
    RequestC0709 &report = *RequestC0709::Instance();
    report.Send(out, kLibrary, 0, 20000101, 0, 20991231, 2359, true, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(report.PrintFile(), "");
}

// The entry screen prepared for a title shows the title's display lines; a patron's 22 open
// debits listed with no line count asked come as Server's 20 and the heading, the rest from
// line 21.
TEST_F(ListServer, CashEntryLinesOfATitleAndTwentyLinesWhenNoneAsked) {
    RequestResult out;
    RequestC0706 &entry = *RequestC0706::Instance();
    entry.Record().Reset();
    const HoldKey title = ItemKey("LS-1");
    entry.Init(out, kLibrary, listerId, title.docNumber, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(entry.Lines().empty()) << "the title's lines";
    entry.Record().Reset();
    entry.Init(out, kLibrary, listerId, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(entry.Lines().empty()) << "no title, no lines";

    for (int i = 0; i < 22; ++i)
        BookDebit(listerId, 1.00 + i);
    RequestC0705 &list = *RequestC0705::Instance();
    list.SetKeys(kLibrary, listerId, "O");
    list.FetchRows(out, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_NE(list.first_line, nullptr) << "the heading";
    EXPECT_EQ(list.line_count, 20);
    list.FetchRows(out, 21, 20);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 2);
    EXPECT_NE(list.first_line, nullptr);
}

// A patron's 41 routing memberships: a page of 40 after the heading with more to come, then
// from the last one shown the 41st alone.
TEST_F(ListServer, RoutingMembershipsPagedToTheFortyFirst) {
    RequestResult out;
    RequestC0465 &routing = *RequestC0465::Instance();
    routing.List(out, kLibrary, listerId, -1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(routing.Lines().size(), 41u) << "the heading and 40";
    EXPECT_TRUE(routing.HaveMore());
    routing.List(out, kLibrary, listerId, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(routing.Record().Msg().start, 41) << "line 41 asked";
    EXPECT_EQ(routing.Lines().size(), 2u) << "the heading and the 41st";
    EXPECT_FALSE(routing.HaveMore());
}

// The open transactions of a patron as their 15-digit numbers, and the balance the list answers.
std::vector<std::string> OpenTransactions(const std::string &id, CashBalance *balance) {
    RequestC0705 &list = *RequestC0705::Instance();
    RequestResult out;
    list.SetKeys(kLibrary, id, "O");
    list.FetchRows(out, 1, 50);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> numbers;
    for (int32_t i = 0; i < list.line_count; ++i)
        numbers.push_back(TransactionOfLine(list.lines[i]));
    *balance = list.Balance();
    return numbers;
}

// Two debits paid by their keys, two waived by theirs, one waived in part and the rest paid
// as the total.
TEST_F(ListServer, PaymentsAndWaiversByKeysPartAndTotal) {
    RequestResult out;
    PrintSettings print;
    RequestC0708 &pay = *RequestC0708::Instance();
    CashBalance balance;
    BookDebit(waiverId, 5.00);
    BookDebit(waiverId, 7.00);
    RequestC0708::Payment payment;
    payment.filter = "O";
    payment.transactions = OpenTransactions(waiverId, &balance);
    ASSERT_EQ(payment.transactions.size(), 2u);
    EXPECT_EQ(balance.hundredths, -1200);
    payment.hundredths = -1200;
    payment.paymentType = 1;
    pay.PayMulti(out, kLibrary, waiverId, payment, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(pay.Balance().hundredths, 0);
    EXPECT_TRUE(OpenTransactions(waiverId, &balance).empty());

    BookDebit(waiverId, 4.00);
    BookDebit(waiverId, 6.00);
    payment.transactions = OpenTransactions(waiverId, &balance);
    ASSERT_EQ(payment.transactions.size(), 2u);
    payment.remark = "Goodwill";
    pay.WaiveMulti(out, kLibrary, waiverId, payment, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(pay.Balance().hundredths, 0);
    EXPECT_EQ(pay.Entries(), 0);

    BookDebit(waiverId, 10.00);
    payment.transactions = OpenTransactions(waiverId, &balance);
    ASSERT_EQ(payment.transactions.size(), 1u);
    payment.hundredths = -400;
    pay.WaivePartial(out, kLibrary, waiverId, payment, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(pay.Balance().hundredths, -600) << "4.00 of the 10.00 waived";
    payment.transactions.clear();
    payment.hundredths = -600;
    pay.PayTotal(out, kLibrary, waiverId, payment, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(pay.Balance().hundredths, 0);
    EXPECT_TRUE(OpenTransactions(waiverId, &balance).empty());
}

} // namespace
