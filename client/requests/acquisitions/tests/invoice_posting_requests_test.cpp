// The invoice, summary, budget posting and arrival classes over the recording call: request
// bytes built by hand from the layouts (Server's reader of the same table reads them back),
// the fixed codes and dates at their edges, and recorded replies: signed totals, budget years
// ending at the first 0, check messages taken on 20 only and bounded, lists split within their
// field whatever the counts announce, values kept when a call fails; order deletion's positions
// and flags.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/acquisitions/deletion_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/acquisitions/tests/reply_support.h"
#include "client/requests/tests/request_support.h"

namespace {

// The base class's recording call is used as it is: requests collect in SentRequests, replies are
// taken from RecordedReplies in order, and a call that finds none left returns -5.
class InvoicePostingRequests : public RecordedCallTest {};

// A reset record's body from its fields in wire order: 'X' text (blanks), 'N' number, 'M'
// amount, 'D' date and 'F' fixed code (all four zero digits).
std::string ResetBody(const std::vector<std::pair<char, int>> &fields) {
    std::string body;
    for (const auto &[kind, width] : fields)
        body +=
            kind == 'X' ? Blanks(static_cast<size_t>(width)) : Zeros(static_cast<size_t>(width));
    return body;
}

// The widths add up to 647. The offsets used further down follow from them: 0 the five flags, 19
// the vendor, 39 the invoice, 69 the line number, 364 the subscription dates, 591 the currency
// ratio.
std::string InvoiceLineBody() {
    return ResetBody({{'X', 1},  {'X', 1},   {'X', 1},  {'X', 1},   {'X', 1}, {'N', 9},
                      {'N', 5},  {'X', 20},  {'X', 30}, {'N', 5},   {'X', 5}, {'X', 1},
                      {'M', 14}, {'M', 14},  {'M', 14}, {'M', 14},  {'X', 5}, {'M', 14},
                      {'X', 1},  {'X', 3},   {'N', 5},  {'X', 200}, {'D', 8}, {'D', 8},
                      {'X', 1},  {'X', 200}, {'X', 1},  {'X', 3},   {'X', 3}, {'X', 3},
                      {'F', 12}, {'D', 8},   {'D', 8},  {'D', 8},   {'X', 20}});
}

// 591 bytes in wire order. 240 is the currency ratio; the amounts run from 252 in steps of 14, so
// the sixth, at 322, is the total; the invoice date is at 350 and the received date at 358.
std::string InvoiceHeaderBody() {
    return ResetBody({{'X', 20}, {'X', 30}, {'X', 30}, {'X', 150}, {'X', 3},  {'X', 3},  {'X', 1},
                      {'X', 3},  {'F', 12}, {'M', 14}, {'M', 14},  {'M', 14}, {'M', 14}, {'M', 14},
                      {'M', 14}, {'M', 14}, {'D', 8},  {'D', 8},   {'D', 8},  {'X', 60}, {'N', 4},
                      {'D', 8},  {'X', 30}, {'M', 14}, {'X', 1},   {'X', 5},  {'M', 14}, {'X', 1},
                      {'X', 40}, {'X', 20}, {'X', 20}});
}

// The keys of an invoice line over a reset body.
std::string LineWithKeys(const char *flags, const char *vendor, const char *invoice, int line) {
    std::string body = InvoiceLineBody();
    // Each replacement has to be as long as the bytes it takes out, flags exactly five characters,
    // or the later fields shift. The 14 digits between flags and vendor stay zeros.
    body.replace(0, 5, flags);
    body.replace(19, 20, Pad(vendor, 20));
    body.replace(39, 30, Pad(invoice, 30));
    body.replace(69, 5, Digits(line, 5));
    return body;
}

TEST_F(InvoicePostingRequests, RequestBytesOfEveryOperation) {
    RequestResult out;
    RequestC0510 check;
    RequestC0511 header;
    RequestC0512 totals;
    RequestC0513 line;
    RequestC0529 renumber;
    RequestC0533 budget;
    RequestC0536 tree;
    RequestC0537 summary;
    RequestC0520 texts;
    RequestC0524 years;
    RequestC0527 postings;
    RequestC0528 posting;
    RequestC0514 arrivals;
    RequestC0523 ticket;
    RequestPrintChoice print;
    print.print_id = 3;
    print.setup[0] = "PRN-A";
    print.setup[1] = "PRINTER-LONG"; // twelve characters, cut to ten
    std::string headerGet = InvoiceHeaderBody();
    headerGet.replace(0, 50, Pad("V-ACT", 20) + Pad("INV-1", 30));
    const SentRow rows[] = {
        {"C0510", [&] { check.Send(out, "L-BIB", "V-ACT", "INV-1", true, "ACQ"); },
         HeaderOf("C0510", "") + Pad("V-ACT", 20) + Pad("INV-1", 30) + " " + "Y" + Pad("ACQ", 20) +
             "   " + Blanks(2000) + Blanks(200)},
        {"C0510 VENDOR-N", [&] { check.VendorNote(out, "L-BIB", "V-ACT"); },
         HeaderOf("C0510", "VENDOR-N") + Pad("V-ACT", 20) + Blanks(30) + "  " + Blanks(20) + "   " +
             Blanks(2200)},
        {"C0511 GET", [&] { header.Get(out, "L-BIB", "V-ACT", "INV-1"); },
         HeaderOf("C0511", "GET") + headerGet},
        {"C0512", [&] { totals.Send(out, "L-BIB", "V-ACT", "INV-1"); },
         HeaderOf("C0512", "") + Pad("V-ACT", 20) + Pad("INV-1", 30) + " " + Zeros(14) + " " +
             Zeros(14)},
        {"C0513 GET", [&] { line.Get(out, "L-BIB", "V-ACT", "INV-1", 2, false); },
         HeaderOf("C0513", "GET") + LineWithKeys("N N  ", "V-ACT", "INV-1", 2)},
        {"C0513 DELETE with the header",
         [&] {
             // A value left in the record from a form must not travel with DELETE: the expected
             // body holds flags and keys over blanks and zeros.
             std::strcpy(line.Record().note(), "left from the form");
             line.Delete(out, "L-BIB", "V-ACT", "INV-1", 3, true);
         },
         HeaderOf("C0513", "DELETE") + LineWithKeys("Y N  ", "V-ACT", "INV-1", 3)},
        {"C0529", [&] { renumber.Send(out, "L-BIB", "V-ACT", "INV-1", "INV-2"); },
         HeaderOf("C0529", "") + Pad("V-ACT", 20) + Pad("INV-1", 30) + Pad("INV-2", 30)},
        {"C0533 CHECK", [&] { budget.Check(out, "L-BIB", "V-ACT", "INV-1", 2, 7); },
         HeaderOf("C0533", "CHECK") + "0007" + Pad("V-ACT", 20) + Pad("INV-1", 30) + "00002" +
             "0000" + Blanks(10000)},
        {"C0536", [&] { tree.Html(out, "L-BIB", "V-ACT"); },
         HeaderOf("C0536", "HTML") + Pad("V-ACT", 20) + Blanks(50000)},
        {"C0537", [&] { summary.Send(out, "L-BIB", "V-ACT", "INV-1"); },
         HeaderOf("C0537", "") + Pad("V-ACT", 20) + Pad("INV-1", 30) + Zeros(14) + " " + Zeros(14) +
             " " + "0000"},
        {"C0520 ORDER-DOC", [&] { texts.Order(out, "L-BIB", 73, -1); },
         HeaderOf("C0520", "ORDER-DOC") + "000000073" + "00000" + Blanks(50) + Blanks(600)},
        {"C0520 INVOICE", [&] { texts.Invoice(out, "L-BIB", "V-ACT", "INV-1"); },
         HeaderOf("C0520", "INVOICE") + Zeros(14) + Pad("V-ACT", 20) + Pad("INV-1", 30) +
             Blanks(600)},
        {"C0524", [&] { years.Send(out, "L-BIB", 73, 2); },
         HeaderOf("C0524", "") + "000000073" + "00002" + Zeros(400)},
        {"C0527 ENC", [&] { postings.Encumbrance(out, "L-BIB", 73, 2); },
         HeaderOf("C0527", "ENC") + "000000073" + "00002" + Blanks(50) + "00000" + Zeros(42) +
             Blanks(3) + "0000" + Blanks(50000)},
        {"C0527 INV",
         [&] { postings.ListInvoicePostings(out, "L-BIB", 73, 2, "V-ACT", "INV-1", 4); },
         HeaderOf("C0527", "INV") + "000000073" + "00002" + Pad("V-ACT", 20) + Pad("INV-1", 30) +
             "00004" + Zeros(42) + Blanks(3) + "0000" + Blanks(50000)},
        {"C0528 ENC-A", [&] { posting.EncAdd(out, "L-BIB", 73, 2, "BUD-1", 12.5); },
         HeaderOf("C0528", "ENC-A") + "000000073" + "00002" + Blanks(50) + "00000" +
             Pad("BUD-1", 50) + Zeros(15) + "00000000001250"},
        {"C0528 INV-R",
         [&] {
             // The fifteen-digit string is passed on as it stands, while the amount 7 becomes 700
             // hundredths in 14 digits. EncAdd in the row above takes no such string and sends
             // fifteen zeros.
             posting.InvReplace(out, "L-BIB", 73, 2, "V-ACT", "INV-1", 4, "BUD-1",
                                "000000000001234", 7);
         },
         HeaderOf("C0528", "INV-R") + "000000073" + "00002" + Pad("V-ACT", 20) + Pad("INV-1", 30) +
             "00004" + Pad("BUD-1", 50) + "000000000001234" + "00000000000700"},
        {"C0514 from the first arrival", [&] { arrivals.List(out, "L-BIB", 73, 2, 0); },
         HeaderOf("C0514", "") + "000000073" + "00002" + "000" + " " + Zeros(18) + Blanks(50000)},
        {"C0523", [&] { ticket.PrintSlip(out, "L-BIB", 73, 2, 1, print); },
         HeaderOf("C0523", "") + "03" + Blanks(100) + Pad("PRN-A", 10) + "PRINTER-LO" + Blanks(80) +
             "000000073" + "00002" + "001"},
    };
    for (const SentRow &row : rows)
        ExpectSent(row);
    // Nothing answered: the recording call's transport status.
    EXPECT_EQ(out.error_code, -5);
}

TEST_F(InvoicePostingRequests, FixedCodesAndDatesOfTheEditedRecords) {
    RequestResult out;
    RequestC0511 header;
    RequestC0511Record &h = header.Record();
    struct Case {
        const char *ratio, *sent;
    } cases[] = {
        {"001500000000", "001500000000"}, // exactly twelve: unchanged
        {"1500000", "000000000000"},      // any other length: twelve zeros
        {"", "000000000000"},
    };
    for (const Case &c : cases) {
        // One record serves all the cases, so each starts from Reset; without it an earlier date
        // or amount could make a check pass.
        h.Reset();
        // A fixed code is sent as twelve digits or not at all. 1500000 has seven, and it becomes
        // twelve zeros and not 000001500000, so the caller must hand over the full width.
        std::strcpy(h.currency_ratio(), c.ratio);
        std::strcpy(h.invoice_date(), "20260105");
        h.total_amount() = 100.0;
        std::strcpy(h.debit_credit(), "D");
        header.Replace(out, "L-BIB", "V-ACT", "INV-1");
        const std::string &w = SentRequests().back();
        EXPECT_EQ(w.substr(10, 10), "REPLACE   ");
        EXPECT_EQ(w.substr(2255 + 240, 12), c.sent) << c.ratio;
        EXPECT_EQ(w.substr(2255 + 350, 8), "20260105");
        EXPECT_EQ(w.substr(2255 + 358, 8), Zeros(8)) << "no received date";
        // 100.0 is 10000 hundredths; the D set above travels in a field of its own and puts no
        // sign on the amount.
        EXPECT_EQ(w.substr(2255 + 322, 14), "00000000010000");
    }
    // Server's reader of the same table reads the header back.
    C0511Message served{};
    std::string copy = SentRequests().back();
    int32_t remaining = static_cast<int32_t>(copy.size());
    char *cursor = copy.data();
    ASSERT_EQ(CDC_Get(remaining, cursor, CDC_DescC0511, &served, 0), 0);
    EXPECT_STREQ(served.vendor_code, "V-ACT");
    EXPECT_STREQ(served.invoice_number, "INV-1");
    EXPECT_DOUBLE_EQ(served.f110, 100.0);
    EXPECT_STREQ(served.f103, "D");

    // An invoice line sent as the form left it, with a ratio of twelve digits.
    RequestC0513 line;
    RequestC0513Record &l = line.Record();
    l.Reset();
    std::strcpy(l.currency_ratio(), "000001000000");
    std::strcpy(l.subscription_from(), "20260101");
    l.no_units() = 2;
    l.total_amount() = 45.5;
    // The action is the plain REPLACE; the confirmation shows in the third flag, Y here where the
    // GET and DELETE rows above have N.
    line.ReplaceConfirmed(out, "L-BIB", "V-ACT", "INV-1", 2, false);
    const std::string &w = SentRequests().back();
    EXPECT_EQ(w.substr(10, 10), "REPLACE   ");
    EXPECT_EQ(w.substr(2255, 5), "N Y  ");
    EXPECT_EQ(w.substr(2255 + 591, 12), "000001000000");
    // Sixteen bytes cover both subscription dates: the one that was set and the one left empty,
    // which goes out as eight zeros.
    EXPECT_EQ(w.substr(2255 + 364, 16), "20260101" + Zeros(8));
    C0513Message got{};
    copy = w;
    remaining = static_cast<int32_t>(copy.size());
    cursor = copy.data();
    ASSERT_EQ(CDC_Get(remaining, cursor, CDC_DescC0513, &got, 0), 0);
    EXPECT_STREQ(got.extra_31, "000001000000");
    EXPECT_EQ(got.line_204, 2);
    EXPECT_DOUBLE_EQ(got.line_203, 45.5);
    EXPECT_EQ(got.line_number, 2);
}

TEST_F(InvoicePostingRequests, CheckThenPutSendsTheSameKeysAndMessagesAreTakenOn20Only) {
    RequestResult out;
    RequestC0533 budget;
    auto reply = [](int message, int count, const std::string &list) {
        return ReplyHeader("C0533", message) + "0007" + Pad("V-ACT", 20) + Pad("INV-1", 30) +
               "00002" + Digits(count, 4) + list;
    };
    std::string many;
    for (int i = 1; i <= 150; ++i)
        many += Entry("M" + std::to_string(i));
    RecordedReplies() = {
        reply(20, 2, Entry("Budget BUD-1 is short") + Entry("Budget BUD-2 is closed")),
        reply(0, 0, ""),
        reply(20, 150, many),
        reply(20, 9, Entry("One") + "0200cut"),
    };
    budget.Check(out, "L-BIB", "V-ACT", "INV-1", 2, 7);
    EXPECT_EQ(out.error_code, 20);
    ASSERT_EQ(budget.MessageCount(), 2);
    EXPECT_STREQ(budget.Message(0), "Budget BUD-1 is short");
    EXPECT_STREQ(budget.Message(1), "Budget BUD-2 is closed");
    // PUT after the check: the same keys with "PUT"; status 0 leaves the messages.
    budget.Put(out, "L-BIB", "V-ACT", "INV-1", 2, 7);
    ASSERT_EQ(SentRequests().size(), 2u);
    const std::string &checked = SentRequests()[0], &put = SentRequests()[1];
    EXPECT_EQ(put.substr(10, 10), "PUT       ");
    // 59 is 4+20+30+5: the number 7, vendor, invoice and line. Put fills them in from its own
    // arguments, so check and posting concern the same line as long as the caller passes the same
    // values.
    EXPECT_EQ(put.substr(2255, 59), checked.substr(2255, 59));
    EXPECT_EQ(out.error_code, 0);
    // The successful reply announced no messages, yet the two from the check are still there.
    // MessageCount therefore tells nothing about the last call unless its code was 20.
    EXPECT_EQ(budget.MessageCount(), 2);
    // At most 100 messages; an entry running past the field ends the list there.
    budget.Check(out, "L-BIB", "V-ACT", "INV-1", 2, 7);
    // 150 entries arrive and 100 are kept; the rest is dropped without an error, and index 99 is
    // the last.
    ASSERT_EQ(budget.MessageCount(), 100);
    EXPECT_STREQ(budget.Message(99), "M100");
    budget.Check(out, "L-BIB", "V-ACT", "INV-1", 2, 7);
    // The second entry claims 200 bytes where three characters follow. The test leaves open
    // whether it counts as a message and holds to the rest: nine announced yield at most two, and
    // the first is whole.
    ASSERT_GE(budget.MessageCount(), 1);
    EXPECT_LE(budget.MessageCount(), 2);
    EXPECT_STREQ(budget.Message(0), "One");
}

TEST_F(InvoicePostingRequests, TotalsKeepDebitsNegative) {
    RequestResult out;
    RequestC0537 summary;
    RequestC0512 totals;
    // In C0537 the sign follows its amount; in C0512, below, it comes before it.
    auto reply0537 = [](int message, const char *total, const char *sign, const char *lines,
                        const char *linesSign, int count) {
        return ReplyHeader("C0537", message) + Pad("V-ACT", 20) + Pad("INV-1", 30) + total + sign +
               lines + linesSign + Digits(count, 4);
    };
    auto reply0512 = [](const char *sign, const char *total, const char *linesSign,
                        const char *lines) {
        return ReplyHeader("C0512") + Pad("V-ACT", 20) + Pad("INV-1", 30) + sign + total +
               linesSign + lines;
    };
    RecordedReplies() = {
        reply0537(0, "00000000010000", "D", "00000000009000", "C", 2),
        reply0537(457, "00000000000100", "C", "00000000000100", "C", 9),
        reply0512("D", "00000000012345", "C", "00000000012345"),
        reply0512("C", "00000000000500", "D", "00000000000000"),
    };
    summary.Send(out, "L-BIB", "V-ACT", "INV-1");
    ASSERT_EQ(out.error_code, 0);
    // 10000 hundredths with D are -100.00 and 9000 with C are 90.00: the wire amount has no sign,
    // and the letter decides.
    EXPECT_DOUBLE_EQ(summary.InvoiceTotal(), -100.00);
    EXPECT_DOUBLE_EQ(summary.LinesTotal(), 90.00);
    // The count is handed out as text, with the leading zeros of 0002 removed.
    EXPECT_EQ(summary.LineCount(), "2");
    // A message leaves the kept values.
    summary.Send(out, "L-BIB", "V-ACT", "INV-1");
    EXPECT_EQ(out.error_code, 45);
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_DOUBLE_EQ(summary.InvoiceTotal(), -100.00);
    EXPECT_EQ(summary.LineCount(), "2");

    totals.Send(out, "L-BIB", "V-ACT", "INV-1");
    EXPECT_DOUBLE_EQ(totals.InvoiceTotal(), -123.45);
    EXPECT_DOUBLE_EQ(totals.LinesTotal(), 123.45);
    totals.Send(out, "L-BIB", "V-ACT", "INV-1");
    EXPECT_DOUBLE_EQ(totals.InvoiceTotal(), 5.00);
    // A debit of nothing. EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal, so the sign of the zero
    // does not matter.
    EXPECT_DOUBLE_EQ(totals.LinesTotal(), 0.0);
}

TEST_F(InvoicePostingRequests, BudgetYearsEndAtTheFirstZero) {
    RequestResult out;
    RequestC0524 years;
    // Years 2100 down to 2001: 100 of four digits, which fills the 400 bytes of the year field and
    // leaves no 0 at its end.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += Digits(2100 - i, 4);
    const std::string head = "000000073" + std::string("00002");
    RecordedReplies() = {
        // Server sends only the years it found: the reply is shorter than the record, and the
        // request's zero years stand behind it.
        ReplyHeader("C0524") + head + "2009" + "2008" + "2007",
        ReplyHeader("C0524") + head + hundred + "2222",
        ReplyHeader("C0524") + head,
        ReplyHeader("C0524", 457) + head + "1999",
    };
    years.Send(out, "L-BIB", 73, 2);
    ASSERT_EQ(years.YearCount(), 3);
    EXPECT_EQ(years.Year(0), 2009);
    EXPECT_EQ(years.Year(2), 2007);
    years.Send(out, "L-BIB", 73, 2);
    EXPECT_EQ(years.YearCount(), 100);
    // The 2222 in this reply lies behind the full field. With no 0 to stop at, the reader has to
    // end by the field's size, and the last year is 2001.
    EXPECT_EQ(years.Year(99), 2001);
    years.Send(out, "L-BIB", 73, 2);
    // Keys without a year: the request's zeros follow directly, so the list is empty and the
    // hundred years of the last call are gone. A successful reply replaces the list even with
    // nothing.
    EXPECT_EQ(years.YearCount(), 0);
    years.Send(out, "L-BIB", 73, 2);
    EXPECT_EQ(out.error_code, 45);
    EXPECT_EQ(years.YearCount(), 0);
}

TEST_F(InvoicePostingRequests, ListsSplitWithinTheirFieldAndStayOnFailure) {
    RequestResult out;
    RequestC0527 postings;
    auto reply0527 = [](int message, int count, const std::string &list) {
        return ReplyHeader("C0527", message) + "000000073" + "00002" + Blanks(50) + "00000" +
               "00000000004500" + "00000000005000" + "00000000005000" + "EUR" + Digits(count, 4) +
               list;
    };
    const std::string two = Entry("Budget | Sum") + Entry("BUD-1 | 45.00");
    RecordedReplies() = {
        reply0527(0, 2, two),
        reply0527(0, 9, two), // more announced than the field holds
        reply0527(0, 1, Entry("Budget | Sum")),
        reply0527(45, 2, Entry("X") + Entry("Y")),
    };
    postings.Encumbrance(out, "L-BIB", 73, 2);
    // The heading is an entry like the others here: Line(0) is the heading and LineCount includes
    // it, unlike the paged lists, where it goes to first_line.
    ASSERT_EQ(postings.LineCount(), 2);
    EXPECT_STREQ(postings.Line(1), "BUD-1 | 45.00");
    EXPECT_DOUBLE_EQ(postings.CoveredPrice(), 45.0);
    EXPECT_DOUBLE_EQ(postings.Price(), 50.0);
    EXPECT_EQ(postings.Currency(), "EUR");
    postings.Encumbrance(out, "L-BIB", 73, 2);
    EXPECT_EQ(postings.LineCount(), 2);
    postings.Encumbrance(out, "L-BIB", 73, 2);
    // A shorter list replaces the longer one completely; no row of the call before is counted.
    ASSERT_EQ(postings.LineCount(), 1);
    EXPECT_STREQ(postings.Line(0), "Budget | Sum");
    postings.Encumbrance(out, "L-BIB", 73, 2);
    EXPECT_EQ(out.error_code, 45);
    ASSERT_EQ(postings.LineCount(), 1);
    // The refused reply brought X and Y, and the kept row still reads as before, so the lines do
    // not change with what a failed call receives.
    EXPECT_STREQ(postings.Line(0), "Budget | Sum");

    RequestC0514 arrivals;
    // Title lines come first in data and arrival lines after them, with no mark between;
    // titleLines alone says where the first group ends. The two counts stand in the other order,
    // arrivals before titles.
    auto reply0514 = [](int message, int lines, int titleLines, const std::string &data) {
        return ReplyHeader("C0514", message) + "000000073" + "00002" + "001" + " " + "00004" +
               "00001" + Digits(lines, 4) + Digits(titleLines, 4) + data;
    };
    const std::string title = Entry("Quillon shelving almanac") + Entry("Brill, 2026");
    RecordedReplies() = {
        reply0514(0, 2, 2, title + Entry("Arrivals") + Entry("20260310 | 1")),
        reply0514(0, 40, 9, title + Entry("Arrivals")), // counts past the data
        reply0514(107, 1, 1, Entry("T") + Entry("A")),
    };
    arrivals.Send(out, "L-BIB", 73, 2, 0);
    ASSERT_EQ(arrivals.TitleLineCount(), 2);
    EXPECT_STREQ(arrivals.TitleLine(1), "Brill, 2026");
    ASSERT_EQ(arrivals.ArrivalLineCount(), 2);
    EXPECT_STREQ(arrivals.ArrivalLine(0), "Arrivals");
    EXPECT_STREQ(arrivals.ArrivalLine(1), "20260310 | 1");
    EXPECT_EQ(arrivals.Record().Msg().no_units, 4);
    arrivals.Send(out, "L-BIB", 73, 2, 0);
    // 40 and 9 are announced for three entries. How the three are shared between title and
    // arrivals is left open; the sum must not go past what was sent.
    EXPECT_LE(arrivals.TitleLineCount() + arrivals.ArrivalLineCount(), 3);
    arrivals.Send(out, "L-BIB", 73, 2, 0);
    EXPECT_EQ(out.error_code, 10);
    EXPECT_EQ(out.error_control_id, 107);
    EXPECT_LE(arrivals.TitleLineCount() + arrivals.ArrivalLineCount(), 3);
}

TEST_F(InvoicePostingRequests, FlagsAndKeptValuesOnSuccessOnly) {
    RequestResult out;
    RequestC0513 line;
    // Read from the left, the second flag is the conflict, the fourth the missing budget and the
    // fifth the complete budget.
    auto reply0513 = [](int message, const char *flags) {
        std::string body = InvoiceLineBody();
        body.replace(0, 5, flags);
        return ReplyHeader("C0513", message) + body;
    };
    RecordedReplies() = {
        reply0513(0, "NYNYN"),  // REPLACE: conflict, no budget
        reply0513(0, "NYNNY"),  // CORRECT: the conflict flag comes back, but only REPLACE sets it
        reply0513(20, "NYNYY"), // a checked warning leaves the flags
    };
    line.Replace(out, "L-BIB", "V-ACT", "INV-1", 2, false);
    EXPECT_TRUE(line.Conflict());
    EXPECT_TRUE(line.NoBudget());
    EXPECT_FALSE(line.BudgetComplete());
    line.Correct(out, "L-BIB", "V-ACT", "INV-1", 2, false);
    // Two things are shown: Correct ignores the Y in its reply, and it also clears the conflict
    // the Replace before it had set.
    EXPECT_FALSE(line.Conflict());
    EXPECT_FALSE(line.NoBudget());
    EXPECT_TRUE(line.BudgetComplete());
    line.Replace(out, "L-BIB", "V-ACT", "INV-1", 2, false);
    EXPECT_EQ(out.error_code, 20);
    EXPECT_FALSE(line.Conflict());
    EXPECT_TRUE(line.BudgetComplete());

    RequestC0510 check;
    // exists is followed by a fixed N and 20 blanks, then y for frozen, N for denied, the state
    // and two texts of 2000 and 200 bytes.
    auto reply0510 = [](int message, const char *exists, const char *state, const char *note) {
        return ReplyHeader("C0510", message) + Pad("V-ACT", 20) + Pad("INV-1", 30) + exists + "N" +
               Blanks(20) + "y" + "N" + state + Pad(note, 2000) + Pad("INV-1 of Active Books", 200);
    };
    RecordedReplies() = {reply0510(0, "Y", "P", "Pay by transfer"), reply0510(117, "N", "N", "")};
    check.Send(out, "L-BIB", "V-ACT", "INV-1", false, "");
    EXPECT_TRUE(check.InvoiceExists());
    EXPECT_TRUE(check.InvoiceFrozen()); // "y": compared without regard to case
    EXPECT_FALSE(check.InvoiceDenied());
    EXPECT_EQ(check.InvoiceState(), 'P');
    EXPECT_EQ(check.VendorNoteText(), "Pay by transfer");
    check.GetInvoice(out, "L-BIB", "V-ACT", "INV-1", false, "");
    EXPECT_EQ(out.error_code, 11);
    EXPECT_EQ(out.error_control_id, 117);
    EXPECT_TRUE(check.InvoiceExists());

    RequestC0523 ticket;
    RequestPrintChoice print;
    // The 100 bytes after the print id are the file name, blank in the request and filled in by
    // the reply; the printer block follows it.
    RecordedReplies() = {ReplyHeader("C0523") + "00" + Pad("/tmp/kv-ticket-1", 100) + Blanks(100) +
                         "000000073" + "00002" + "001"};
    ticket.Send(out, "L-BIB", 73, 2, 1, print);
    EXPECT_EQ(ticket.FileName(), "/tmp/kv-ticket-1");
    ticket.Send(out, "L-BIB", 73, 2, 1, print); // nothing answered: the name stays
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(ticket.FileName(), "/tmp/kv-ticket-1");

    RequestC0536 tree;
    RecordedReplies() = {ReplyHeader("C0536") + Pad("V-ACT", 20) + "<vendor>Active Books</vendor>"};
    tree.Html(out, "L-BIB", "V-ACT");
    // The reply is far shorter than the 50000-byte field, and info ends with its last character
    // instead of running on into blanks.
    EXPECT_EQ(tree.info, "<vendor>Active Books</vendor>");
}

TEST_F(InvoicePostingRequests, InstanceTwiceIsOneObjectAndOneDeleter) {
    // The registry is emptied first, which lets the test ask for a count of exactly 1 and shows
    // that DeleteAll leaves nothing registered.
    RequestRegistry::DeleteAll();
    RequestC0533 *first = RequestC0533::Instance();
    EXPECT_EQ(RequestC0533::Instance(), first);
    EXPECT_EQ(RequestRegistry::Count(), 1);
    RequestRegistry::DeleteAll();
    EXPECT_FALSE(RequestC0533::Exists());
}

TEST_F(InvoicePostingRequests, OrderDeletionSendsItsPositionsAndTakesTheFlags) {
    RequestResult out;
    RequestC0516 deletion;
    RequestPrintChoice print;
    print.print_id = 2;
    print.setup[0] = "NO-PRINT";
    const std::string block = Pad("NO-PRINT", 100);
    const int32_t three[] = {3, 5, 12};
    deletion.DeleteSelected(out, "L-BIB", "17", three, 3, print);
    ASSERT_EQ(SentRequests().size(), 1u);
    // Positions are six digits each in a table of 1000: three are filled and 997 left as zeros.
    // Ahead of the table stand the count 000003 and a deleted count of 0. The string 17 goes out
    // as text in 100 bytes while the numeric key stays zeros.
    EXPECT_EQ(SentRequests()[0],
              HeaderOf("C0516", "SELECTED") + "02" + block + "    N" + Zeros(14) + "000003" +
                  "000000" + "000003000005000012" + Zeros(6 * 997) + Pad("17", 100) + Blanks(100));
    // More than 1000 positions: refused here, nothing sent.
    std::vector<int32_t> many(1001, 1);
    // One more than the table has room for. The whole call is refused before the transport, and
    // not cut to the first 1000, so a caller with a longer list has to split it.
    deletion.Selected(out, "L-BIB", "17", many.data(), 1001, print);
    EXPECT_EQ(out.error_code, kRequestRefused);
    EXPECT_EQ(SentRequests().size(), 1u);

    // SINGLE: the checks' flags on success, exactly "Y"; forced sends "Y".
    auto reply = [](int message, const char *flags, int deleted) {
        return ReplyHeader("C0516", message) + "00" + Blanks(100) + flags + Zeros(14) +
               "000000" + Digits(deleted, 6) + Zeros(6000) + Blanks(200);
    };
    // The second flag of the first reply is a small y, which does not count here, unlike the
    // frozen flag of C0510: HasArrivals stays false.
    RecordedReplies() = {reply(0, "Yy  N", 0), reply(108, "YYYYN", 0), reply(0, "    N", 2)};
    deletion.SingleCheck(out, "L-BIB", 73, 2, print);
    EXPECT_TRUE(deletion.HasInvoices());
    EXPECT_FALSE(deletion.HasArrivals());
    // 102 is the two digits of the print id plus the printer block; the five flags follow, and the
    // last of them is the force flag, N for a check and Y when forced.
    EXPECT_EQ(SentRequests().back().substr(2255 + 102, 5), "    N");
    deletion.SingleForce(out, "L-BIB", 73, 2, print);
    EXPECT_EQ(SentRequests().back().substr(2255 + 102, 5), "    Y");
    EXPECT_EQ(out.error_code, 10);
    // The first call had set it and this refused reply carries a Y as well, so false means that
    // the flags are cleared for each call and filled again on success.
    EXPECT_FALSE(deletion.HasInvoices()) << "a refusal leaves the flags false";
    deletion.DeleteSelected(out, "L-BIB", "17", three, 2, print);
    EXPECT_EQ(deletion.Deleted(), 2);
}

TEST_F(InvoicePostingRequests, OrderLogKeysDatesAndPages) {
    RequestResult out;
    RequestC0525 log;
    // FetchLines takes just a start and a count, so the other keys of the request come from here.
    // The empty string goes out as fifteen zeros.
    log.SetLog("L-BIB", 73, 2, 0, "", "O", "01 08");
    log.FetchLines(out, 0, 0);
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0], HeaderOf("C0525", "") + "O" + "000000073" + "00002" + "000" +
                                     Zeros(15) + Pad("01 08", 100) + Zeros(6) + Zeros(6) +
                                     "0000" + Zeros(6) + Blanks(50000));
    RequestC0526 entry;
    entry.Create(out, "L-BIB", 73, 2, 0, 0, "01", "Call the vendor", "O");
    EXPECT_EQ(SentRequests().back(), HeaderOf("C0526", "CREATE") + "O" + "000000073" + "00002" +
                                         "000" + Zeros(15) + Zeros(8) + "01" + Blanks(2000) +
                                         Pad("Call the vendor", 2000) + Blanks(15));
    // RESET-TRIG is ten characters and so fills the action field with no blank behind it. 18,
    // where the fifteen-digit number stands, is 1+9+5+3.
    entry.ResetReminder(out, "L-BIB", 73, 2, "000000000000042", "O", 2);
    EXPECT_EQ(SentRequests().back().substr(10, 10), "RESET-TRIG");
    EXPECT_EQ(SentRequests().back().substr(2255 + 18, 15), "000000000000042");
    entry.ResetActionDate(out, "L-BIB", 73, 2, "42", "O", 1); // not fifteen digits: none
    EXPECT_EQ(SentRequests().back().substr(10, 10), "RESET-DATE");
    EXPECT_EQ(SentRequests().back().substr(2255 + 18, 15), Zeros(15));

    // Pages split as the other lists, also on 91; a failure leaves no pointer into the record.
    std::string sixty = Entry("Heading");
    for (int i = 1; i <= 60; ++i)
        sixty += Entry("E" + std::to_string(i));
    RequestC0535 messages;
    messages.SetLibrary("L-BIB");
    RecordedReplies() = {
        ReplyHeader("C0535", 91) + "0000001" + "0000001" + "0000060" + "0000060" + sixty,
        ReplyHeader("C0535", 45) + "0000001" + "0000001" + "0000002" + "0000002" + sixty,
    };
    // Code 91 comes with lines. 60 entries follow the heading, 50 are kept, and second_count has
    // the 60 Server named.
    messages.FetchLines(out, 41, 20);
    EXPECT_EQ(out.error_code, 91);
    EXPECT_EQ(messages.line_count, 50);
    EXPECT_EQ(messages.second_count, 60);
    EXPECT_STREQ(messages.first_line, "Heading");
    EXPECT_STREQ(messages.lines[49], "E50");
    EXPECT_EQ(messages.LineNumber(), 1);
    EXPECT_EQ(SentRequests().back().substr(2255, 21), "0000000" "0000041" "0000020");
    messages.FetchLines(out, 1, 5);
    EXPECT_EQ(out.error_code, 45);
    // The refused reply carried a full list, but no pointer into it or into the page before may
    // remain.
    EXPECT_EQ(messages.first_line, nullptr);
}

TEST_F(InvoicePostingRequests, InvoiceLineListsPageAnOrderOrAnInvoice) {
    RequestResult out;
    RequestC0518 lines;
    // An order number of 0 selects the invoice: the action becomes INVOICE and the order key goes
    // out as zeros.
    lines.SetOrder("L-BIB", 0, 0, "V-ACT", "INV-1", 3); // no order: the invoice's lines
    lines.FetchLines(out, 41, 5);
    EXPECT_EQ(SentRequests().back(), HeaderOf("C0518", "INVOICE") + Pad("V-ACT", 20) +
                                         Pad("INV-1", 30) + "00003" + Zeros(14) + Zeros(6) +
                                         "000041" + "0005" + Zeros(6) + Blanks(50000));
    lines.SetOrder("L-BIB", 73, 2, "", "", 0);
    std::string five = Entry("Heading");
    for (int i = 1; i <= 5; ++i)
        five += Entry("Line " + std::to_string(i));
    RecordedReplies() = {ReplyHeader("C0518", 92) + Blanks(50) + "00000" + "000000073" + "00002" +
                         "000001" + "000041" + "0005" + "000045" + five};
    lines.FetchLines(out, 41, 5);
    EXPECT_EQ(SentRequests().back().substr(10, 10), "ORDER     ");
    // 92 is kept as the code and the page is still split, as with 91 in the message list.
    EXPECT_EQ(out.error_code, 92);
    EXPECT_EQ(lines.line_count, 5);
    EXPECT_EQ(lines.second_count, 45);
    EXPECT_STREQ(lines.first_line, "Heading");
    EXPECT_STREQ(lines.lines[4], "Line 5");
}

} // namespace
