// The item and subscription record requests and the information and print requests against
// the layouts: sizes, request bytes after the header built row by row from the layouts
// (C0138's 66 rows and 400 slots, C0131's 33 rows), Server's reading of them, and replies taken
// from recorded answers (the dependents of a DELETE, an information text of the whole 50,000).
#include "client/shared/record_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/shared/tests/shared_support.h"

namespace {

// The kind also decides what an unset row looks like on the wire: blanks for 'X', zeros for 'N'.
struct Row {
    char kind; // 'X' text, 'N' number
    int width;
};

// The rows of a layout in order; "X1*7" repeats a row.
std::vector<Row> Layout(const std::string &text) {
    std::vector<Row> rows;
    size_t at = 0;
    while (at < text.size()) {
        // find gives npos for the last token, which has no blank behind it. Both the cut and the
        // next start handle that case, so the loop ends after the last token.
        size_t end = text.find(' ', at);
        std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // Two blanks in a row, or one at the end of the text, give an empty token, which has no
        // letter or width to read.
        if (token.empty()) continue;
        int times = 1;
        size_t star = token.find('*');
        if (star != std::string::npos) times = std::stoi(token.substr(star + 1));
        // For "X200*4" the star is at index 4, so the width is the three characters from index 1,
        // "200", and the row is added four times. Without a star the rest of the token is the
        // width.
        Row r{token[0], std::stoi(token.substr(1, star == std::string::npos ? std::string::npos : star - 1))};
        for (int i = 0; i < times; ++i)
            rows.push_back(r);
    }
    return rows;
}

// The rows' bytes: blanks or zeros, the given rows (numbered from 1) as given.
std::string Wire(const std::vector<Row> &rows, const std::map<int, std::string> &values) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The map counts rows from 1 as the layouts do, while the vector counts from 0. A repeated
        // token counts once for each repeat, so in kItem the flags "X1*7" are rows 1 to 7 and the
        // first number is row 8.
        auto v = values.find(static_cast<int>(i) + 1);
        if (v != values.end()) {
            // A value of the wrong width would shift every row after it and make the whole
            // comparison fail unclearly, so the row is named here. It is EXPECT because a fatal
            // ASSERT can't be used in a function that returns a value.
            EXPECT_EQ(v->second.size(), static_cast<size_t>(rows[i].width)) << "row " << i + 1;
            out += v->second;
        } else {
            out += rows[i].kind == 'N' ? std::string(static_cast<size_t>(rows[i].width), '0')
                                       : std::string(static_cast<size_t>(rows[i].width), ' ');
        }
    }
    return out;
}

// C0138 after the header: seven flags, the three numbers, the 55 item fields with the rows
// without reference, the count.
const std::vector<Row> kItem = Layout(
    "X1*7 N9 N6 N6 X30 X5 X5 X2 X8 X8 X10 N3 X1 X5 X1 X80 X1 X80 X200*4 X30 X20 X8 X8 X10 N9 N5 "
    "N5 X40 X200 X30 X8 X8 X8 X10 X2 N5 N9 X1 X20 X20 X20 X20*5 X20 X20*4 X30 X5 X1 N9 X1 N3");
// C0131 after the header: the three numbers, a flag, the 30 subscription fields' rows.
const std::vector<Row> kSubscription = Layout(
    "N9 N5 N3 X1 X5 X8 X8 X20 X30 X30 X1 N3 N12 X1 X2 X5 X1 X80 X1 X80 X1 X2 X1 N3 N3 N3 X100 "
    "X300 X10 N9 X1 X5 X5");

// Builds a reply by copying the last request sent and writing a two-digit status at position 48.
// The fields of the request therefore come back unchanged unless the test overwrites them. At
// least one request must have been sent before, and the caller still has to queue the result in
// RecordedReplies.
std::string Reply(int status) {
    std::string r = SentRequests().back();
    r.replace(48, 2, Num(status, 2));
    return r;
}

class RecordRequests : public RecordedRequestTest {
protected:
    void SetUp() override {
        // The base fixture is set up first; the selection filled afterwards is the one handed to
        // the print request.
        RecordedRequestTest::SetUp();
        selection.number = 12;
        selection.printers = {"SERIALS"};
    }
    PrintSelection selection;
};

TEST_F(RecordRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0138Record().Size(), 6447);
    EXPECT_EQ(RequestC0131Record().Size(), 3003);
    EXPECT_EQ(RequestC0152Record().Size(), 52276);
    EXPECT_EQ(RequestC0153Record().Size(), 52272);
    EXPECT_EQ(RequestC0169Record().Size(), 52267);
    EXPECT_EQ(RequestC0135Record().Size(), 2474);
    EXPECT_EQ(kItem.size(), 66u);
    EXPECT_EQ(kSubscription.size(), 33u);
    // The 66 rows add up to 1792 characters and the 400 slots of six digits to 2400. This ties the
    // row table to the packed size, so a wrong width in either is found here before the body
    // comparisons below depend on it.
    EXPECT_EQ(Wire(kItem, {}).size() + 2400 + IFC_HDR_LEN, 6447u);
    EXPECT_EQ(Wire(kSubscription, {}).size() + IFC_HDR_LEN, 3003u);
}

TEST_F(RecordRequests, ItemOperationsSendTheirActionsFieldsAndAll400Slots) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    const std::string zeroSlots(2400, '0');
    struct Case {
        const char *name, *action;
        std::map<int, std::string> rows;
        // The call is stored and run inside the loop, so that its request is the latest one when
        // the action and body are checked.
        std::function<void()> call;
    };
    const int32_t bound[] = {4, 9};
    std::vector<Case> cases = {
        {"Get", "GET", {{8, Num(26, 9)}, {9, Num(3, 6)}}, [&] { item.Get(out, "L-ITM", 26, 3); }},
        {"CheckDelete", "DELETE", {{1, "N"}, {8, Num(26, 9)}, {9, Num(3, 6)}},
         [&] { item.CheckDelete(out, "L-ITM", 26, 3); }},
        {"Delete", "DELETE", {{1, "Y"}, {8, Num(26, 9)}, {9, Num(3, 6)}},
         [&] { item.Delete(out, "L-ITM", 26, 3); }},
        {"DeleteHistory", "DELETE-HIS", {{8, Num(26, 9)}, {9, Num(3, 6)}, {10, Num(17, 6)}},
         [&] { item.DeleteHistory(out, "L-ITM", 26, 3, 17); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(Action(), Pad(c.action, 10));
        // The whole body is compared, so values left by the previous case would show. After Delete
        // has sent "Y" in row 1, DeleteHistory must send that row blank again.
        EXPECT_EQ(Body(), Wire(kItem, c.rows) + zeroSlots);
        // No reply is queued in this loop, so each call ends with -5, yet its request has been
        // recorded and can be checked.
        EXPECT_EQ(out.error_code, -5);
    }

    // The storing operations send the record as the caller left it: after a Get answering
    // the barcode, the call number and a note, the screen's edit travels with them.
    item.Get(out, "L-ITM", 26, 3);
    // The Get just above serves only to leave a request for Reply to copy; its own result isn't
    // used.
    std::string r = Reply(0);
    std::string answered = Wire(kItem, {{8, Num(26, 9)}, {9, Num(3, 6)}, {11, Pad("30001000000099", 30)},
                                        {22, Pad("QSA 03", 80)}, {28, Pad("Gift", 200)}});
    // Only the 1792 characters of the rows are replaced. The slots behind them stay the zeros of
    // the copied request.
    r.replace(IFC_HDR_LEN, answered.size(), answered);
    RecordedReplies().push_back(r);
    item.Get(out, "L-ITM", 26, 3);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(item.Item().f120, "30001000000099");
    std::snprintf(item.Item().a95, sizeof item.Item().a95, "03");
    const std::map<int, std::string> edited = {{11, Pad("30001000000099", 30)}, {14, "03"},
                                              {22, Pad("QSA 03", 80)}, {28, Pad("Gift", 200)}};
    // Adds rows to a copy of the first map, and a row present in both takes the second value, so
    // the shared expectation itself never changes.
    auto with = [&](std::map<int, std::string> rows, std::map<int, std::string> more) {
        for (auto &m : more)
            rows[m.first] = m.second;
        return rows;
    };
    item.Replace(out, "L-ITM", 26, 3);
    EXPECT_EQ(Action(), Pad("REPLACE", 10));
    EXPECT_EQ(Body(), Wire(kItem, with(edited, {{8, Num(26, 9)}, {9, Num(3, 6)}})) + zeroSlots);
    item.Correct(out, "L-ITM", 26, 3);
    EXPECT_EQ(Action(), Pad("CORRECT", 10));
    EXPECT_EQ(Body(), Wire(kItem, with(edited, {{8, Num(26, 9)}, {9, Num(3, 6)}})) + zeroSlots);
    // New takes no item sequence, so row 9 must go out as zeros although Correct has just sent 3
    // in it.
    item.New(out, "L-ITM", 26);
    EXPECT_EQ(Action(), Pad("NEW", 10));
    EXPECT_EQ(Body(), Wire(kItem, with(edited, {{8, Num(26, 9)}})) + zeroSlots);
    // The order number is written into row 29 of the record and stays there, which is why the Bind
    // that follows is expected to send "O-7" too.
    item.GetOrderInfo(out, "L-ITM", 26, "O-7");
    EXPECT_EQ(Action(), Pad("G-O-ITEM", 10));
    EXPECT_EQ(Body(), Wire(kItem, with(edited, {{8, Num(26, 9)}, {29, Pad("O-7", 30)}})) + zeroSlots);
    item.Bind(out, "L-ITM", 26, bound, 2);
    EXPECT_EQ(Action(), Pad("BIND", 10));
    // Row 66 holds the count and the sequences fill the slots from the front, six digits each.
    // With two used, 398 slots of zeros remain.
    EXPECT_EQ(Body(), Wire(kItem, with(edited, {{8, Num(26, 9)}, {29, Pad("O-7", 30)}, {66, "002"}})) +
                          Num(4, 6) + Num(9, 6) + std::string(398 * 6, '0'));
    // Server reads the two listed sequences and the edited fields.
    C0138Message srv{};
    std::string sent = SentRequests().back();
    int32_t n = static_cast<int32_t>(sent.size());
    char *p = sent.data();
    IFC_GetC0138(n, p, &srv, 0);
    EXPECT_STREQ(srv.header.action, "BIND");
    EXPECT_EQ(srv.bib_link, 26);
    EXPECT_EQ(srv.no_items, 2);
    // Fatal, because the next check reads the second element, which exists only if the count is
    // right.
    ASSERT_EQ(srv.item_numbers.count, 2u);
    EXPECT_EQ(srv.item_numbers.ids[1], 9);
    EXPECT_STREQ(srv.a95, "03");
    LST_Free(&srv.item_numbers);
    item.BindInfo(out, "L-ITM", 26, bound, 0);
    EXPECT_EQ(Action(), Pad("BIND-INFO", 10));
    // The rows before the count add up to 1789 characters, so its three digits start there. The
    // array is still passed, but with a count of 0 none of it is sent.
    EXPECT_EQ(Body().substr(1789, 3), "000"); // no sequences: nothing is deleted

    // A list over the 400 slots is refused before sending.
    size_t count = SentRequests().size();
    std::vector<int32_t> many(401, 1);
    item.Bind(out, "L-ITM", 26, many.data(), 401);
    EXPECT_EQ(out.error_code, kItemRequestRefused);
    EXPECT_STRNE(out.error_text, "");
    EXPECT_EQ(SentRequests().size(), count);
}

TEST_F(RecordRequests, DeleteFlagsOfTheReply) {
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    struct Case {
        // A "Y" sets its own flag, while "N" and blank both leave it false. The dependents flag is
        // true as soon as one of the six is "Y", as in the second case, where only the holds are
        // set.
        const char *flags; // flags 2 to 7 of the reply
        int status;
        bool dependents, loans, holds, photos, claims, shortTerm, fullSlot;
    } cases[] = {
        {"      ", 0, false, false, false, false, false, false, false},
        {" Y    ", 0, true, false, true, false, false, false, false},
        {"YNYNNY", 0, true, true, false, true, false, false, true},
        {"     Y", 0, true, false, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        item.CheckDelete(out, "L-ITM", 26, 3);
        std::string r = Reply(c.status);
        // Offset 1 skips the confirm flag in row 1, so the six characters land on rows 2 to 7.
        r.replace(IFC_HDR_LEN + 1, 6, c.flags);
        RecordedReplies().push_back(r);
        item.CheckDelete(out, "L-ITM", 26, 3);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(item.has_dependents, c.dependents);
        EXPECT_EQ(item.has_loans, c.loans);
        EXPECT_EQ(item.has_holds, c.holds);
        EXPECT_EQ(item.has_photos, c.photos);
        EXPECT_EQ(item.has_claims, c.claims);
        EXPECT_EQ(item.has_short_term, c.shortTerm);
        EXPECT_EQ(item.has_full_slot, c.fullSlot);
    }
    // A failed DELETE keeps the six flags; has_dependents is cleared before the call.
    item.Delete(out, "L-ITM", 26, 3);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_TRUE(item.has_full_slot);
    EXPECT_FALSE(item.has_dependents);
    EXPECT_STREQ(item.delete_confirm, "Y");
}

TEST_F(RecordRequests, SubscriptionOperations) {
    RequestC0131 &sub = *RequestC0131::Instance();
    RequestResult out;
    sub.Get(out, "L-ACQ", 25, 2, 1);
    EXPECT_EQ(Action(), Pad("GET", 10));
    EXPECT_EQ(Body(), Wire(kSubscription, {{1, Num(25, 9)}, {2, Num(2, 5)}, {3, Num(1, 3)}}));
    sub.GetDup(out, "L-ACQ", 25, 2, 1);
    EXPECT_EQ(Action(), Pad("GET-DUP", 10));
    // The caller's fields travel with the storing operations.
    std::snprintf(sub.Subscription().sub_library, sizeof sub.Subscription().sub_library, "ZB");
    std::snprintf(sub.Subscription().f104, sizeof sub.Subscription().f104, "20260101");
    const std::map<int, std::string> fields = {{5, "ZB   "}, {6, "20260101"}};
    auto with = [&](std::map<int, std::string> more) {
        std::map<int, std::string> rows = fields;
        for (auto &m : more)
            rows[m.first] = m.second;
        return rows;
    };
    struct Case {
        const char *action;
        std::map<int, std::string> keys;
        std::function<void()> call;
    };
    std::vector<Case> cases = {
        {"NEW", {{1, Num(25, 9)}}, [&] { sub.New(out, "L-ACQ", 25); }},
        {"REPLACE", {{1, Num(25, 9)}, {2, Num(2, 5)}, {3, Num(1, 3)}}, [&] { sub.Replace(out, "L-ACQ", 25, 2, 1); }},
        {"CREATE", {{1, Num(25, 9)}, {2, Num(2, 5)}}, [&] { sub.Create(out, "L-ACQ", 25, 2); }},
        {"DELETE", {{1, Num(25, 9)}, {2, Num(2, 5)}, {3, Num(1, 3)}}, [&] { sub.Delete(out, "L-ACQ", 25, 2, 1); }},
        {"CORRECT", {{1, Num(25, 9)}, {2, Num(2, 5)}, {3, Num(1, 3)}}, [&] { sub.Correct(out, "L-ACQ", 25, 2, 1); }},
    };
    // The order of the cases matters, as all share one record. NEW must clear the sequence and
    // copy numbers left by the Get calls, and CREATE must clear the copy number that REPLACE has
    // just sent.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        c.call();
        EXPECT_EQ(Action(), Pad(c.action, 10));
        EXPECT_EQ(Body(), Wire(kSubscription, with(c.keys)));
    }
    // Only the record number and the order number are passed. The 2 and 1 expected in rows 2 and 3
    // are those left in the record by CORRECT, the last case of the table, so reordering the table
    // changes this result.
    sub.GetFromOrder(out, "L-ACQ", 25, "O-4");
    EXPECT_EQ(Action(), Pad("G-O-COPY", 10));
    EXPECT_EQ(Body(), Wire(kSubscription, with({{1, Num(25, 9)}, {2, Num(2, 5)}, {3, Num(1, 3)}, {10, Pad("O-4", 30)}})));
    C0131Message srv{};
    std::string sent = SentRequests().back();
    int32_t n = static_cast<int32_t>(sent.size());
    char *p = sent.data();
    IFC_GetC0131(n, p, &srv);
    EXPECT_EQ(srv.bib_link, 25);
    EXPECT_STREQ(srv.ord_a, "O-4");
    EXPECT_STREQ(srv.f104, "20260101");
}

TEST_F(RecordRequests, InformationAndPrintRequestsAndTheirReplies) {
    RequestResult out;
    RequestC0152 &item = *RequestC0152::Instance();
    item.Send(out, "L-ITM", 26, 3);
    EXPECT_EQ(Action(), Pad("", 10));
    // Three numbers of 9, 6 and 6 digits take 21 places; the 22nd character is the first of the
    // text area and goes out blank.
    EXPECT_EQ(Body().substr(0, 22), Num(26, 9) + Num(3, 6) + Num(0, 6) + " ");
    item.History(out, "L-ITM", 26, 3, 2);
    EXPECT_EQ(Action(), Pad("HISTORY", 10));
    EXPECT_EQ(Body().substr(0, 21), Num(26, 9) + Num(3, 6) + Num(2, 6));
    // A text of exactly the 50,000 arrives whole; trailing blanks are cut.
    std::string whole(50000, 'x');
    // Eight characters replace eight, so the text keeps its 50,000. The blank inside it shows that
    // only blanks at the end are cut.
    whole.replace(0, 8, "##LABEL ");
    std::string r = Reply(0);
    r.replace(IFC_HDR_LEN + 21, 50000, whole);
    RecordedReplies().push_back(r);
    item.Send(out, "L-ITM", 26, 3);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(item.info, whole);
    r = Reply(0);
    r.replace(IFC_HDR_LEN + 21, 50000, Pad("<mexinfo/>", 50000));
    RecordedReplies().push_back(r);
    item.Send(out, "L-ITM", 26, 3);
    EXPECT_EQ(item.info, "<mexinfo/>");
    item.Send(out, "L-ITM", 26, 3); // a failure keeps the last text
    EXPECT_EQ(item.info, "<mexinfo/>");

    RequestC0153 &sub = *RequestC0153::Instance();
    sub.Send(out, "L-ACQ", 25, 2, 1);
    // The numbers here are 9, 5 and 3 digits wide, so the text area of this request starts at 17,
    // which is where the reply below is written.
    EXPECT_EQ(Body().substr(0, 17), Num(25, 9) + Num(2, 5) + Num(1, 3));
    r = Reply(0);
    r.replace(IFC_HDR_LEN + 17, 10, "<aboinfo/>");
    RecordedReplies().push_back(r);
    sub.Send(out, "L-ACQ", 25, 2, 1);
    EXPECT_EQ(sub.info, "<aboinfo/>");

    RequestC0169 &rec = *RequestC0169::Instance();
    // A format of -1 selects SIMPLE for both calls and is sent as "-01", the sign taking one of
    // the three places. From 0 upwards the action tells the calls apart, BIB or DOC, and the
    // format is zero-padded: 12 becomes "012".
    struct Case {
        bool bib;
        int format;
        const char *action, *digits;
    } cases[] = {{true, -1, "SIMPLE", "-01"}, {true, 0, "BIB", "000"}, {false, 12, "DOC", "012"},
                 {false, -1, "SIMPLE", "-01"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        if (c.bib)
            rec.SendBib(out, "L-BIB", 4, c.format);
        else
            rec.SendDoc(out, "L-BIB", 4, c.format);
        EXPECT_EQ(Action(), Pad(c.action, 10));
        EXPECT_EQ(Body().substr(0, 12), Num(4, 9) + c.digits);
    }

    RequestC0135 &print = *RequestC0135::Instance();
    print.Print(out, "L-ACQ", 25, 2, 1, selection);
    // The body is the print number, the printer, the three key numbers and a blank place for the
    // file name. The parts before that place take 2 + 100 + 9 + 5 + 3 = 119 characters, the offset
    // at which the reply below puts the name.
    EXPECT_EQ(Body(), Num(12, 2) + Pad("SERIALS", 100) + Num(25, 9) + Num(2, 5) + Num(1, 3) + Pad("", 100));
    C0135Message srv{};
    std::string sent = SentRequests().back();
    int32_t n = static_cast<int32_t>(sent.size());
    char *p = sent.data();
    IFC_GetC0135(n, p, &srv);
    EXPECT_EQ(srv.print_id, 12);
    EXPECT_EQ(srv.copy_sequence, 2);
    r = Reply(0);
    r.replace(IFC_HDR_LEN + 119, 100, Pad("print/abo01.prt", 100));
    RecordedReplies().push_back(r);
    print.Print(out, "L-ACQ", 25, 2, 1, selection);
    EXPECT_EQ(print.PrintFileName(), "print/abo01.prt");
}

} // namespace
