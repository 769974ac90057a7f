// The item request classes and the item and subscription record classes against the real
// Server on the demo runtime, with items, loan history, a hold and an order of the test's own
// added before the pool is built: a title's item lines paged (also with the binding screens'
// keys), the global change with Server's
// counts, the holdings links made, listed, removed and made again, an item made, read,
// replaced, numbered and deleted, the delete of an item with a hold, one loan-history entry
// removed, a binding, an order's data, a subscription's round trip, the information texts and
// the label and subscription printouts fetched and cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client/shared/item_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

// Appended to the demo's three items (record numbers 1 to 3), so that the test's items are
// 4 to 10:
//   4      title 3, sequence 2: loan-history records 1 and 2
//   5      title 3, sequence 3: a hold of patron 1
//   6, 7   title 2, sequences 1 and 2: loan-history records 3 and 4 (bound together)
//   8..10  title 5, sequences 1 to 3: A95 01, 01 and 03 (the global change, a new holdings
//          record)
// and holdings record 3 of title 1.
void addRecords(DemoRuntime &runtime) {
    const std::string d = runtime.dir() + "/records/";
    auto item = [](int title, const char *more) {
        char text[160];
        std::snprintf(text, sizeof text, "\nBIB %09d\nSUB ZB\n%s\n", title, more);
        return std::string(text);
    };
    std::ofstream(d + "items.txt", std::ios::app)
        << item(3, "A95 01\n120 30001000000104") << item(3, "A95 01\n120 30001000000105")
        << item(2, "A95 01\n120 30001000000106") << item(2, "A95 01\n120 30001000000107")
        << item(5, "A95 01") << item(5, "A95 01") << item(5, "A95 03");
    auto history = [](int itemId, const char *returned) {
        char text[120];
        std::snprintf(text, sizeof text, "ITM    $L %09d\nSUB ZB\n100 R\n105 %s\n\n", itemId, returned);
        return std::string(text);
    };
    std::ofstream(d + "loan_history.txt") << history(4, "20250201") << history(4, "20250101")
                                          << history(6, "20250115") << history(7, "20250116");
    std::ofstream(d + "holds.txt")
        << "BOR    $L 000000001\nBIB    $L 000000003\nITM    $L 000000005\nSUB ZB\n100 S\nSEQ 1\n";
    // Holdings 3 of title 1, after the demo's 1 (title 1) and 2 (title 3).
    std::ofstream(d + "holdings.txt", std::ios::app) << "\n004 000000001\n852 0  $b ZB $h 005.1 ALT\n";
    std::ofstream(d + "orders.txt") << "NUM O-1\nBIB 000000003\nSUB ZW\n103 SV\n130 REF-7\n";
}

class ItemRecordServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_itemrecord_", 2, true, addRecords));
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    static constexpr const char *kLib = "L-BIB";
    // Server's message number of a refusal (-457 "not found" and the like).
    static int Number(const RequestResult &r) { return std::abs(r.error_control_id); }
    static bool Exists(int title, int sequence) {
        RequestResult out;
        RequestC0138::Instance()->Get(out, kLib, title, sequence);
        return out.error_code == 0;
    }
};

TEST_F(ItemRecordServer, ItemLinesOfTheDemoTitlePageByPage) {
    RequestC0901 &lines = *RequestC0901::Instance();
    lines.SetParams(kLib, "", "0", 26, 7);
    RequestResult out;
    lines.ClearParams(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.Total(), 55);
    EXPECT_EQ(lines.line_count, 40);
    EXPECT_EQ(lines.LineNumber(), 7);
    EXPECT_STRNE(lines.Caption(), "");
    ASSERT_NE(lines.lines[39], nullptr);
    lines.ClearParams(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.line_count, 15);
    EXPECT_NE(lines.lines[14], nullptr);
    EXPECT_EQ(lines.lines[15], nullptr);

    // The binding screens' lines: the given item's line first, each key the item's six-digit
    // sequence and the four-digit sort number.
    lines.SetParams(kLib, "BIND", "ITEM-BIND", 26, 7);
    lines.ClearParams(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.Total(), 55);
    EXPECT_EQ(lines.LineNumber(), 7);
    ASSERT_EQ(lines.line_count, 40);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        std::string line = lines.lines[i];
        ASSERT_GE(line.size(), 11u);
        char key[16];
        std::snprintf(key, sizeof key, "%06d %04d", i + 1, i + 1);
        EXPECT_EQ(line.substr(line.size() - 11), key);
    }
}

TEST_F(ItemRecordServer, GlobalChangeAnswersTheItemsMatchedAndChanged) {
    RequestC0902 &fields = *RequestC0902::Instance();
    RequestResult out;
    // Items 1 and 2 of title 5 match A95 "01"; item 3 does not.
    fields.Record().Blank();
    std::snprintf(fields.Fields().a95, sizeof fields.Fields().a95, "01");
    std::snprintf(fields.Fields().new_f105, sizeof fields.Fields().new_f105, "CHG");
    std::snprintf(fields.Fields().reserved_flag, sizeof fields.Fields().reserved_flag, "N");
    const int32_t three[] = {1, 2, 3};
    fields.Change(out, kLib, 5, three, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(fields.Matched(), 2);
    EXPECT_EQ(fields.Changed(), 2);
    // Count 0: every item of the title, with an empty selection.
    fields.Record().Blank();
    std::snprintf(fields.Fields().new_a41, sizeof fields.Fields().new_a41, "ALL");
    fields.Change(out, kLib, 5, nullptr, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(fields.Matched(), 3);
    EXPECT_EQ(fields.Changed(), 3);

    struct Case {
        int sequence;
        const char *f105;
    } cases[] = {{1, "CHG"}, {2, "CHG"}, {3, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sequence);
        fields.Get(out, kLib, 5, c.sequence);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(fields.Fields().f105, c.f105);
        EXPECT_STREQ(fields.Fields().a41, "ALL");
    }
}

TEST_F(ItemRecordServer, HoldingsLinksMadeListedRemovedAndMadeAgain) {
    RequestResult out;
    const int32_t one[] = {1};
    RequestC0905::Instance()->Send(out, kLib, 5, one, 1);
    EXPECT_EQ(Number(out), 105);

    // A holdings record made for item 1 of title 5 and linked to it; a second answers 103.
    RequestC0910 &make = *RequestC0910::Instance();
    make.Send(out, kLib, 5, 1, kLib, 5);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t made = make.HoldingsNumber();
    EXPECT_GT(made, 3);
    EXPECT_EQ(make.DocNumber(), 5);
    EXPECT_EQ(make.Library(), kLib);
    EXPECT_EQ(make.HoldingsText().size(), 5u);
    RequestC0902 &fields = *RequestC0902::Instance();
    fields.Get(out, kLib, 5, 1);
    EXPECT_EQ(fields.Fields().hol_link, made);
    make.Send(out, kLib, 5, 1, kLib, 5);
    EXPECT_EQ(Number(out), 103);
    // The title lists the new holdings record, the item's own.
    RequestC0912::Instance()->Send(out, kLib, 5, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(RequestC0912::Instance()->LineCount(), 2);
    EXPECT_EQ(RequestC0912::Instance()->MarkedLine(), 1);

    // Title 1's holdings 1 and 3: the line of the item's own is marked (the first line when
    // it has none).
    RequestC0912 &list = *RequestC0912::Instance();
    list.Send(out, kLib, 1, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.LineCount(), 3); // the caption and the two
    EXPECT_EQ(list.MarkedLine(), 1);
    EXPECT_EQ(list.DocNumber(), 1);
    EXPECT_EQ(list.Library(), kLib);
    RequestC0911 &link = *RequestC0911::Instance();
    link.Send(out, kLib, 1, 2, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    list.Send(out, kLib, 1, 2);
    EXPECT_EQ(list.MarkedLine(), 2);
    link.Send(out, kLib, 1, 2, 1); // linked already
    EXPECT_EQ(Number(out), 103);

    // Removed, then linked to the other one.
    RequestC0913 &unlink = *RequestC0913::Instance();
    unlink.Send(out, kLib, 1, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    unlink.Send(out, kLib, 1, 2);
    EXPECT_EQ(Number(out), 102);
    list.Send(out, kLib, 1, 2);
    EXPECT_EQ(list.MarkedLine(), 1);
    link.Send(out, kLib, 1, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    fields.Get(out, kLib, 1, 2);
    EXPECT_EQ(fields.Fields().hol_link, 1);
    list.Send(out, kLib, 1, 2);
    EXPECT_EQ(list.MarkedLine(), 1);
}

TEST_F(ItemRecordServer, AnItemMadeReadReplacedCorrectedAndDeleted) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    item.Record().Blank();
    C0138Message &m = item.Item();
    std::snprintf(m.sub_library, sizeof m.sub_library, "ZB");
    std::snprintf(m.a95, sizeof m.a95, "01");
    std::snprintf(m.f120, sizeof m.f120, "30001000000777");
    std::snprintf(m.f100_a, sizeof m.f100_a, "NEW 1");
    item.New(out, kLib, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t made = m.bib_s;
    ASSERT_GT(made, 3);
    EXPECT_EQ(std::string(m.a02_a).size(), 8u) << m.a02_a; // today

    item.Get(out, kLib, 3, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f120, "30001000000777");
    EXPECT_STREQ(m.f100_a, "NEW 1");
    std::snprintf(m.f100_a, sizeof m.f100_a, "NEW 2");
    item.Replace(out, kLib, 3, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::snprintf(m.f100_a, sizeof m.f100_a, "NEW 3");
    item.Correct(out, kLib, 3, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f100_a, "NEW 3");
    item.Get(out, kLib, 3, made);
    EXPECT_STREQ(m.f100_a, "NEW 2"); // the correction stored nothing

    // Without dependents the check deletes it.
    item.CheckDelete(out, kLib, 3, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(item.has_dependents);
    EXPECT_FALSE(Exists(3, made));
}

TEST_F(ItemRecordServer, AnItemWithAHoldStaysUntilTheConfirmedDelete) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    item.CheckDelete(out, kLib, 3, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(item.has_holds);
    EXPECT_TRUE(item.has_dependents);
    EXPECT_FALSE(item.has_loans);
    EXPECT_TRUE(Exists(3, 3));
    item.Delete(out, kLib, 3, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(item.has_dependents);
    EXPECT_FALSE(Exists(3, 3));
}

TEST_F(ItemRecordServer, OneLoanHistoryEntryIsRemoved) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    item.DeleteHistory(out, kLib, 3, 2, 3); // item 6's entry
    EXPECT_EQ(Number(out), 457);
    item.DeleteHistory(out, kLib, 3, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    item.DeleteHistory(out, kLib, 3, 2, 1); // gone
    EXPECT_EQ(Number(out), 457);
    item.DeleteHistory(out, kLib, 3, 2, 2); // the other one is still there
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(Exists(3, 2));
}

TEST_F(ItemRecordServer, BindingAndAnOrdersData) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    item.Record().Blank();
    std::snprintf(item.Item().sub_library, sizeof item.Item().sub_library, "ZB");
    std::snprintf(item.Item().f100_a, sizeof item.Item().f100_a, "BOUND 1-2");
    const int32_t bound[] = {1, 2};
    item.Bind(out, kLib, 2, bound, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t made = item.Item().bib_s;
    ASSERT_GT(made, 2);
    EXPECT_FALSE(Exists(2, 1));
    EXPECT_FALSE(Exists(2, 2));
    item.Get(out, kLib, 2, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(item.Item().f100_a, "BOUND 1-2");
    // Their history went with them.
    item.DeleteHistory(out, kLib, 2, made, 3);
    EXPECT_EQ(Number(out), 457);

    // The order's sublibrary and status code, the item's fields sent unchanged.
    item.Get(out, kLib, 3, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const std::string barcode = item.Item().f120;
    item.GetOrderInfo(out, kLib, 3, "O-1");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(item.Item().sub_library, "ZW");
    EXPECT_STREQ(item.Item().a97, "02");
    EXPECT_STREQ(item.Item().a86, "REF-7");
    EXPECT_EQ(item.Item().f120, barcode);
}

TEST_F(ItemRecordServer, ASubscriptionsRoundTrip) {
    RequestC0131 &sub = *RequestC0131::Instance();
    RequestResult out;
    sub.Get(out, kLib, 25, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(sub.Subscription().f104, "20040101");
    EXPECT_STREQ(sub.Subscription().f105, "20041231");
    sub.GetDup(out, kLib, 25, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(sub.Subscription().f104, "20040101");

    // A copy of it as a new subscription, then changed.
    sub.New(out, kLib, 25);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t copy = sub.Subscription().extra_2;
    ASSERT_GT(copy, 3);
    std::snprintf(sub.Subscription().f101, sizeof sub.Subscription().f101, "REPLACED");
    sub.Replace(out, kLib, 25, copy, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    sub.Get(out, kLib, 25, copy, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(sub.Subscription().f101, "REPLACED");

    // Its follow-up from 2006 closes it on the last day of 2005.
    std::snprintf(sub.Subscription().f104, sizeof sub.Subscription().f104, "20060101");
    std::snprintf(sub.Subscription().f105, sizeof sub.Subscription().f105, "20061231");
    sub.Create(out, kLib, 25, copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t next = sub.Subscription().extra_2;
    ASSERT_NE(next, copy);
    sub.Correct(out, kLib, 25, next, 0);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    sub.Get(out, kLib, 25, copy, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(sub.Subscription().f105, "20051231");

    sub.Get(out, kLib, 25, next, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    sub.Delete(out, kLib, 25, next, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    sub.Get(out, kLib, 25, next, 0);
    EXPECT_NE(out.error_code, 0);
}

TEST_F(ItemRecordServer, InformationTextsAndPrintouts) {
    RequestResult out;
    RequestC0152 &item = *RequestC0152::Instance();
    item.Send(out, kLib, 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(item.info.find("##LABEL "), std::string::npos) << item.info;
    RequestC0153 &sub = *RequestC0153::Instance();
    sub.Send(out, kLib, 25, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(sub.info.empty());
    RequestC0169 &rec = *RequestC0169::Instance();
    rec.SendBib(out, kLib, 3, -1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(rec.info.empty());

    PrintSelection selection;
    selection.number = 1;
    RequestC0903 &label = *RequestC0903::Instance();
    label.Send(out, kLib, 1, 1, selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(label.print_file_name.empty());
    std::string all;
    for (const std::string &t : server.FetchAndCut(kLib, label.print_file_name))
        all += t;
    EXPECT_NE(all.find("Label"), std::string::npos) << all;

    RequestC0135 &print = *RequestC0135::Instance();
    print.Print(out, kLib, 25, 1, 0, selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(print.PrintFileName().empty());
    all.clear();
    for (const std::string &t : server.FetchAndCut(kLib, print.PrintFileName()))
        all += t;
    EXPECT_FALSE(all.empty());
}

} // namespace
