// The acquisitions order classes over a stand-in call: request bytes built by hand from the
// layouts and read back by Server's reader of the same table, the reply values taken on
// success only (a server message, a transport failure and the busy connection leave them),
// the order record's sticky flags, the order list's pages split within their field, and the
// singletons' registry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/tests/reply_support.h"
#include "client/requests/field_codec.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"

namespace {

// The stand-in server call: records each request and answers with the next reply (its bytes
// over the buffer's start, as the transport does) or the next negative status.
struct Answer {
    // A negative status is returned as it stands and nothing is copied; for 0 or more the reply is
    // copied and StandIn returns 1, whatever the number was.
    int status = 1;
    std::string reply;
};
// Both vectors live outside the fixture and so outlast a test; SetUp empties them. answers is used
// up from the front, one entry a call, and an empty queue means the connection is busy.
std::vector<Answer> answers;
std::vector<std::string> sent;

// The request is recorded before anything else, so a call that ends busy or failed still shows up
// in sent. It is taken over size, the whole record, and not over length, so the byte comparisons
// also cover the blank fields at the record's end.
int StandIn(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    sent.emplace_back(buffer, static_cast<size_t>(size));
    if (answers.empty()) return kCallBusy;
    Answer a = answers.front();
    answers.erase(answers.begin());
    if (a.status < 0) return a.status;
    // A short reply overwrites the start of the buffer alone and the request's own bytes stay
    // behind it; a longer one is cut at size, so the copy cannot run past the record.
    size_t n = std::min(a.reply.size(), static_cast<size_t>(size));
    std::memcpy(buffer, a.reply.data(), n);
    length = static_cast<int32_t>(n);
    return 1;
}

class AcquisitionRequests : public RecordedCallTest {
protected:
    void SetUp() override {
        RecordedCallTest::SetUp();
        answers.clear();
        sent.clear();
        SetRequestServerCall(StandIn);
    }
};

// The order record's body as Server's table lays it out, every field empty: (width, zero
// digits?) in wire order.
std::string EmptyOrderBody() {
    // The order of the rows is the layout: a field's offset is the sum of the widths before it.
    // The widths come to 2515, and with the 2255 bytes of the header that is the record's 4770.
    // The tests below reach into the body by such sums, so a changed or inserted width moves the
    // offsets after it.
    const std::pair<int, bool> rows[] = {
        {6, true},  {6, true},   {1, false},  {100, false}, {50, false}, {1, false},
        {5, false}, {1, false},  {1, false},  {9, true},    {5, true},   {1, false},
        {30, false}, {30, false}, {30, false}, {10, false}, {8, true},  {3, false},
        {8, true}, {1, false},  {1, false},  {8, true},   {5, false},  {1, false},
        {2, false}, {8, true},  {2, false},  {2, false},   {2, false},  {5, false},
        {2, false}, {1, false},  {8, true},  {200, false}, {20, false}, {30, false},
        {150, false}, {200, false}, {200, false}, {200, false}, {3, false}, {5, true},
        {10, false}, {13, false}, {3, false}, {14, true},  {5, true},   {1, false},
        {14, true}, {14, true},  {200, false}, {12, false}, {12, false}, {200, false},
        {1, false}, {8, true},  {8, true},  {8, true},   {1, true},   {4, true},
        {1, false}, {20, false}, {5, false},  {200, false}, {200, false}, {200, false}};
    std::string body;
    for (const auto &[width, digits] : rows)
        body += digits ? Zeros(static_cast<size_t>(width)) : Blanks(static_cast<size_t>(width));
    return body;
}

TEST_F(AcquisitionRequests, ResetOrderRecordIsBlanksAndZerosWithTheCode) {
    RequestC0503Record record;
    // A number and a text are dirtied first, so the comparison shows that Reset clears both kinds
    // and does not just leave a new record as it was.
    record.Msg().bib_link = 9;
    std::strcpy(record.Msg().f118, "V-ALPHA");
    record.Reset();
    ASSERT_EQ(record.Pack(), 0);
    std::string wire(record.Wire(), static_cast<size_t>(record.Size()));
    HeaderBytes h;
    h.service = "C0503";
    h.language = h.user = h.password = "";
    EXPECT_EQ(wire.substr(0, 10), "C0503     ");
    EXPECT_EQ(wire, h.Bytes() + EmptyOrderBody());
    EXPECT_EQ(record.Size(), 4770);
}

struct SentRow {
    const char *what;
    std::function<void()> send;
    std::string expected; // the whole request
};

TEST_F(AcquisitionRequests, RequestBytesOfEveryOperation) {
    RequestResult out;
    RequestC0501 create;
    RequestC0502 list;
    // ClearParams takes just a start and a count, so the order has to be set here before the page
    // row runs: 73 and 2 become 000000073 and 00002 ahead of the page fields.
    list.SetKey("L-BIB", 73, 2);
    RequestC0503 order;
    RequestC0505 find;
    RequestC0506 figures;
    RequestC0507 defaults;
    RequestC0515 arrival;
    RequestPrintChoice three;
    // Goes out as the two digits 07, followed by a block of 100 bytes in which each setup has a
    // ten-byte slot: three slots filled, 70 blanks left.
    three.print_id = 7;
    three.setup[0] = "PRN-A";
    three.setup[1] = "PRN-B";
    three.setup[2] = "PRN-CCCCCCCCCCCC"; // cut to ten
    std::string getBody = EmptyOrderBody();
    // 171 is 6+6+1+100+50+1+5+1+1, the widths ahead of the key. Nine digits of document number and
    // five of sequence replace 14 zeros, so the length stays the same and nothing after the key
    // moves.
    getBody.replace(171, 14, "00000007300002");
    const SentRow rows[] = {
        {"C0501 NEW", [&] { create.New(out, "L-BIB", 73, "M", "ab"); },
         HeaderOf("C0501", "NEW") + Zeros(12) + "000000073" + "00000" + "M" + Pad("ab", 5)},
        {"C0501 DUP", [&] { create.Duplicate(out, "L-BIB", 73, 4, "CD"); },
         HeaderOf("C0501", "DUP") + Zeros(12) + "000000073" + "00004" + " " + Pad("CD", 5)},
        {"C0502 page", [&] { list.ClearParams(out, 41, 5); },
         HeaderOf("C0502", "") + "000000073" + "00002" + " " + Blanks(100) + "000000" +
             "000041" + "0005" + "000000" + Blanks(50000)},
        {"C0503 GET", [&] { order.Get(out, "L-BIB", 73, 2); },
         HeaderOf("C0503", "GET") + getBody},
        {"C0505", [&] { find.Send(out, "L-BIB", "ORDNO", "LQ-0001"); },
         HeaderOf("C0505", "") + Pad("ORDNO", 5) + Pad("LQ-0001", 35) + " " + Zeros(14)},
        {"C0506 ORDER", [&] { figures.Send(out, "L-BIB", 73, 2); },
         HeaderOf("C0506", "ORDER") + "00000007300002" + Blanks(50) + Blanks(4) + Zeros(15) +
             Blanks(400)},
        {"C0506 DOC", [&] { figures.Send(out, "L-BIB", 73, -1); },
         HeaderOf("C0506", "DOC") + "00000007300000" + Blanks(50) + Blanks(4) + Zeros(15) +
             Blanks(400)},
        {"C0507", [&] { defaults.Send(out, "L-BIB", "V-ALPHA", 20260131, "", "LE", "S", "ZB", "U1"); },
         HeaderOf("C0507", "S") + Pad("V-ALPHA", 20) + Pad("ZB", 5) + Pad("U1", 5) + "20260131" +
             "LE" + "  " + Zeros(8) + Blanks(4) + "00000" + Blanks(207)},
        {"C0507 without an open date", [&] { defaults.Send(out, "L-BIB", "V-ALPHA", 0, "", "", "M", "", ""); },
         HeaderOf("C0507", "M") + Pad("V-ALPHA", 20) + Blanks(10) + Zeros(8) + Blanks(4) +
             Zeros(8) + Blanks(4) + "00000" + Blanks(207)},
        {"C0515 GET", [&] { arrival.Get(out, "L-BIB", 73, 2, 1); },
         HeaderOf("C0515", "GET") + "00000007300002001" + "00000" + Blanks(76) + "00" +
             Blanks(201)},
        {"C0515 NEW without a print choice", [&] {
             arrival.Record().Reset();
             // Seven digits for a field of five: the leading five go out, 12345, and the rest is
             // dropped without an error.
             arrival.Record().Msg().no_units_arrived = 1234567;
             arrival.New(out, "L-BIB", 73, 2);
         },
         HeaderOf("C0515", "NEW") + "00000007300002000" + "12345" + Blanks(76) + "00" +
             Blanks(201)},
        {"C0515 NEW with three printers", [&] {
             // Empties the count the row before put in; New sends what the record holds.
             arrival.Record().Reset();
             arrival.New(out, "L-BIB", 73, 2, &three);
         },
         HeaderOf("C0515", "NEW") + "00000007300002000" + "00000" + Blanks(76) + "07" +
             Pad("PRN-A", 10) + Pad("PRN-B", 10) + "PRN-CCCCCC" + Blanks(70) + Blanks(101)},
        {"C0515 DELETE", [&] { arrival.Delete(out, "L-BIB", 73, 2, 3); },
         HeaderOf("C0515", "DELETE") + "00000007300002003" + "00000" + Blanks(76) + "00" +
             Blanks(201)},
    };
    for (const SentRow &row : rows) {
        sent.clear();
        row.send();
        ASSERT_EQ(sent.size(), 1u) << row.what;
        EXPECT_EQ(out.error_code, kCallBusy) << row.what;
        ASSERT_EQ(sent[0].size(), row.expected.size()) << row.what;
        for (size_t i = 0; i < row.expected.size(); ++i)
            if (sent[0][i] != row.expected[i]) {
                // Some of these records run past 50000 bytes, so just the first difference is
                // shown, with its offset and twenty bytes from both sides, instead of two whole
                // strings.
                ADD_FAILURE() << row.what << ": first difference at " << i << ": "
                              << sent[0].substr(i, 20) << " | " << row.expected.substr(i, 20);
                break;
            }
    }
    // The action of GET: the word and seven blanks.
    sent.clear();
    order.Get(out, "L-BIB", 73, 2);
    EXPECT_EQ(sent[0].substr(10, 10), "GET       ");
}

TEST_F(AcquisitionRequests, EditedOrderGoesOutInItsFieldFormsAndServerReadsItBack) {
    RequestResult out;
    RequestC0503 order;
    RequestC0503Record &r = order.Record();
    r.Reset();
    r.price() = 1234.5;
    r.terms_percent() = 12.5;
    r.set_letter_type(5);
    // The field has one digit, so 12 goes out as 1 and is read back as 1.
    r.budget_period() = 12;
    std::strcpy(r.Msg().f118, "V-ALPHA");
    std::strcpy(r.Msg().extra_8, "L");
    order.Correct(out, "L-BIB", 73, 2);
    ASSERT_EQ(sent.size(), 1u);
    // A reference into the vector: it holds until the next call appends a request and may move the
    // strings, which arrival.New does after the last use of w.
    const std::string &w = sent[0];
    EXPECT_EQ(w.substr(10, 10), "CORRECT   ");
    // Amounts travel as hundredths without a point: 1234.5 becomes 123450, filled with zeros to 14
    // digits. 1407 is the sum of the body widths before the price, 2255 the header's length.
    EXPECT_EQ(w.substr(2255 + 1407, 14), "00000000123450");
    EXPECT_EQ(w.substr(2255 + 1401, 5), "01250");
    EXPECT_EQ(w.substr(2255 + 333, 2), "05");
    EXPECT_EQ(w.substr(2255 + 1884, 1), "1");
    EXPECT_EQ(w.substr(2255 + 553, 20), Pad("V-ALPHA", 20));
    EXPECT_EQ(w.substr(2255 + 345, 8), Zeros(8)); // no expected date

    // Server's reader of the same table (flag 0) reads the values back.
    C0503Message served{};
    // CDC_Get takes the cursor as a plain char pointer, and the recorded request is const here, so
    // it works on a copy.
    std::string copy = w;
    int32_t remaining = static_cast<int32_t>(copy.size());
    char *cursor = copy.data();
    ASSERT_EQ(CDC_Get(remaining, cursor, CDC_DescC0503, &served, 0), 0);
    EXPECT_STREQ(served.header.action, "CORRECT");
    EXPECT_DOUBLE_EQ(served.f133, 1234.5);
    EXPECT_DOUBLE_EQ(served.f204_p, 12.5);
    EXPECT_STREQ(served.f121, "05");
    EXPECT_EQ(served.f146, 1);
    EXPECT_EQ(served.bib_link, 73);
    EXPECT_EQ(served.sequence, 2);
    EXPECT_STREQ(served.f118, "V-ALPHA");
    EXPECT_STREQ(served.extra_8, "L");

    // The same for the other request forms: Server reads the request fields as sent.
    RequestC0515 arrival;
    arrival.Record().Reset();
    arrival.Record().Msg().no_units_arrived = 3;
    std::strcpy(arrival.Record().Msg().arrival_date, "20260131");
    arrival.New(out, "L-BIB", 73, 2);
    C0515Message got{};
    copy = sent.back();
    remaining = static_cast<int32_t>(copy.size());
    // Cursor and length are set again, since the assignment to copy may have moved its characters.
    cursor = copy.data();
    ASSERT_EQ(CDC_Get(remaining, cursor, CDC_DescC0515, &got, 0), 0);
    EXPECT_EQ(got.doc_number, 73);
    EXPECT_EQ(got.no_units_arrived, 3);
    EXPECT_STREQ(got.arrival_date, "20260131");
}

TEST_F(AcquisitionRequests, FieldFormsAtTheirEdges) {
    char wire[16];
    std::memset(wire, ' ', sizeof wire);
    // Eleven digits for a field of twelve: a fixed code is not padded but replaced as a whole by
    // zeros.
    FieldCodec::PutFixed(wire, 0, "12345678901", 12);
    EXPECT_EQ(std::string(wire, 12), Zeros(12));
    FieldCodec::PutFixed(wire, 0, "123456789012", 12);
    EXPECT_EQ(std::string(wire, 12), "123456789012");
    // Unlike the fixed code, a number too long for its field keeps its leading digits: 1234567 in
    // five is 12345.
    FieldCodec::PutLong(wire, 0, 1234567, 5);
    EXPECT_EQ(std::string(wire, 5), "12345");
    FieldCodec::PutAmount(wire, 0, 5.50, 14);
    EXPECT_EQ(std::string(wire, 14), "00000000000550");
    // An amount field is digits alone: a sign or any other character reads as 0, so a debit
    // never arrives as a credit of the same size.
    const std::pair<const char *, double> amounts[] = {
        {"00000000000550", 5.50}, {"-0000000000550", 0.0}, {"0000000000055x", 0.0},
        {"+0000000000550", 0.0},  {"00000000005.50", 0.0}, {"              ", 0.0}};
    for (const auto &[text, value] : amounts) {
        // Starts at -1, so a 0.0 below proves that GetAmount wrote the value and did not just
        // leave the variable alone.
        double amount = -1;
        std::memcpy(wire, text, 14);
        FieldCodec::GetAmount(wire, 0, amount, 14);
        EXPECT_DOUBLE_EQ(amount, value) << text;
    }
}

TEST_F(AcquisitionRequests, ReplyValuesTakenOnSuccessOnly) {
    RequestResult out;
    RequestC0501 create;
    auto reply0501 = [](int message, int seq) {
        return ReplyHeader("C0501", message) + "000003" + "000004" + "000000073" +
               Digits(seq, 5) + "M" + Blanks(5);
    };
    // Success with sequence 7, a refusal that carries sequence 9, and a transport failure; the
    // fourth call then finds the queue empty.
    answers = {{1, reply0501(0, 7)}, {1, reply0501(457, 9)}, {-7, ""}};
    create.New(out, "L-BIB", 73, "M", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(create.Sequence(), 7);
    EXPECT_EQ(create.LineNumber(), 3);
    EXPECT_EQ(create.TotalLines(), 4);
    // A message above 99: its first two digits as the code, the whole number as the control.
    create.New(out, "L-BIB", 73, "M", "");
    EXPECT_EQ(out.error_code, 45);
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_STREQ(out.error_text, "Refused");
    EXPECT_EQ(create.Sequence(), 7);
    // A transport failure, then the connection refusing a second call: the status is the
    // transport's, the values stay, and the same call can be tried again.
    create.New(out, "L-BIB", 73, "M", "");
    EXPECT_EQ(out.error_code, -7);
    EXPECT_EQ(create.Sequence(), 7);
    create.New(out, "L-BIB", 73, "M", "");
    EXPECT_EQ(out.error_code, kCallBusy);
    EXPECT_EQ(create.Sequence(), 7);
    answers = {{1, reply0501(0, 8)}};
    create.New(out, "L-BIB", 73, "M", "");
    EXPECT_EQ(create.Sequence(), 8);

    RequestC0505 find;
    auto reply0505 = [](int message, const char *status, int doc, int seq) {
        return ReplyHeader("C0505", message) + Pad("ORDNO", 5) + Pad("X", 35) + Pad(status, 1) +
               Digits(doc, 9) + Digits(seq, 5);
    };
    answers = {{1, reply0505(0, "", 73, 2)}, {1, reply0505(0, "M", 0, 0)},
               {1, reply0505(20, "N", 5, 5)}};
    find.Send(out, "L-BIB", "ORDNO", "X");
    EXPECT_EQ(find.DocNumber(), 73);
    EXPECT_EQ(find.Sequence(), 2);
    EXPECT_EQ(find.Status(), "");
    find.Find(out, "L-BIB", "ORDNO", "X");
    EXPECT_EQ(find.Status(), "M");
    // A successful reply with zeros does overwrite: the 73 from the call before is gone.
    EXPECT_EQ(find.DocNumber(), 0);
    find.Send(out, "L-BIB", "ORDNO", "X");
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(find.Status(), "M");
}

TEST_F(AcquisitionRequests, OrderRecordFlagsStickAndAFailureKeepsTheCounts) {
    RequestResult out;
    RequestC0503 order;
    auto reply = [](int message, int line, const char *unit, const char *recheck) {
        std::string body = EmptyOrderBody();
        // Twelve digits at the start, line number and total; the single characters at 12, 169 and
        // 170 and the three at 294 are width sums from EmptyOrderBody.
        body.replace(0, 12, Digits(line, 6) + "000009");
        body[12] = 'L';
        body[169] = unit[0];
        body[170] = recheck[0];
        body.replace(294, 3, "NEW");
        return ReplyHeader("C0503", message, message > 0 ? 10 : 0) + body;
    };
    EXPECT_FALSE(order.OrderUnitFlag());
    answers = {{1, reply(0, 2, "y", "N")}, {1, reply(0, 3, "N", "Y")}, {1, reply(20, 5, "N", "N")}};
    order.Get(out, "L-BIB", 73, 2);
    EXPECT_TRUE(order.OrderUnitFlag());
    EXPECT_FALSE(order.RecheckFlag());
    EXPECT_EQ(order.LineNumber(), 2);
    EXPECT_EQ(order.TotalLines(), 9);
    EXPECT_STREQ(order.Record().Msg().title_alpha, "L");
    EXPECT_STREQ(order.Record().Msg().f103, "NEW");
    order.Get(out, "L-BIB", 73, 2);
    // This reply said N; the flag stays true from the first one, which had a small y.
    EXPECT_TRUE(order.OrderUnitFlag());
    EXPECT_TRUE(order.RecheckFlag());
    order.Replace(out, "L-BIB", 73, 2);
    EXPECT_EQ(out.error_code, 20);
    // A message of two digits is the code itself, and the control number then comes from the
    // reply's header, here the 10 that the lambda put there.
    EXPECT_EQ(out.error_control_id, 10);
    // Two copies of one number part here: LineNumber keeps the 3 of the last success while the
    // record has been overwritten with the refused reply's 5.
    EXPECT_EQ(order.LineNumber(), 3);
    EXPECT_EQ(order.Record().Msg().line_number, 5); // the record shows the reply
}

TEST_F(AcquisitionRequests, ListEntriesSplitWithinTheirField) {
    // Each length counts its own four digits: 0009 is 4+5 for abcde, 0008 is 4+4 for fghi, 17 in
    // all. The array must be writable, as SplitList ends the entries in place.
    char text[] = "0009abcde0008fghi";
    char *rows[4] = {};
    ASSERT_EQ(SplitList(text, 17, 4, rows, 4), 2);
    EXPECT_STREQ(rows[0], "abcde");
    EXPECT_STREQ(rows[1], "fghi");
    EXPECT_EQ(text[0], '\0');
    // The first digit of the second length has become the terminator of abcde, so the text cannot
    // be split a second time.
    EXPECT_EQ(text[9], '\0');
}

// lines is the count Server announces and is written independently of data, so a case can claim
// more entries than it brings.
std::string PageReply(int message, int lines, int total, int line, const std::string &data) {
    return ReplyHeader("C0502", message) + "000000073" + "00000" + "L" + Pad("A title", 100) +
           Digits(line, 6) + "000000" + Digits(lines, 4) + Digits(total, 6) + data;
}

TEST_F(AcquisitionRequests, OrderListPages) {
    RequestResult out;
    RequestC0502 list;
    list.SetKey("L-BIB", 73, 2);
    std::string five = Entry("Heading");
    for (int i = 1; i <= 5; ++i)
        five += Entry("Line " + std::to_string(i));
    std::string sixty = Entry("Heading");
    for (int i = 1; i <= 60; ++i)
        sixty += Entry("L" + std::to_string(i));
    struct Case {
        const char *what;
        std::string reply;
        int32_t code, lines, total, line;
        const char *heading, *last;
    };
    // The heading is the first entry and is not counted: five announced means six entries. The
    // cases with 9 and 60 announced show the count limited by the data and by 50 rows, while
    // second_count keeps the number Server gave. In the last case 0002 is less than the length's
    // own four digits, so the split ends after A.
    const Case cases[] = {
        {"a page", PageReply(0, 5, 45, 2, five), 0, 5, 45, 2, "Heading", "Line 5"},
        {"soft code 91 still carries lines", PageReply(91, 5, 45, 2, five), 91, 5, 45, 2,
         "Heading", "Line 5"},
        {"a title without orders", PageReply(0, 0, 0, 0, ""), 0, 0, 0, 0, nullptr, nullptr},
        {"more announced than the field holds", PageReply(0, 9, 45, 1, five), 0, 5, 45, 1,
         "Heading", "Line 5"},
        {"more than fifty lines are cut", PageReply(0, 60, 60, 1, sixty), 0, 50, 60, 1,
         "Heading", "L50"},
        {"a length below four stops", PageReply(0, 5, 45, 1, Entry("Heading") + Entry("A") + "0002xx"),
         0, 1, 45, 1, "Heading", "A"},
    };
    // One list object serves all the cases, so each reply must also replace the lines of the page
    // before it.
    for (const Case &c : cases) {
        answers = {{1, c.reply}};
        list.ClearParams(out, 0, 0);
        EXPECT_EQ(out.error_code, c.code) << c.what;
        EXPECT_EQ(list.line_count, c.lines) << c.what;
        EXPECT_EQ(list.second_count, c.total) << c.what;
        EXPECT_EQ(list.LineNumber(), c.line) << c.what;
        if (c.heading == nullptr)
            EXPECT_TRUE(list.first_line == nullptr || list.first_line[0] == '\0') << c.what;
        else
            EXPECT_STREQ(list.first_line, c.heading) << c.what;
        if (c.last != nullptr && list.line_count > 0)
            EXPECT_STREQ(list.lines[list.line_count - 1], c.last) << c.what;
    }
    // Any other message: no lines (the page operation cleared the slots asked for).
    answers = {{1, PageReply(45, 5, 45, 2, five)}};
    list.FetchLines(out, 0, 5);
    EXPECT_EQ(out.error_code, 45);
    // After a refusal line_count is the number asked for, not the number received, so a caller has
    // to test the pointers before using a row.
    EXPECT_EQ(list.line_count, 5);
    EXPECT_EQ(list.lines[0], nullptr);
    EXPECT_EQ(list.first_line, nullptr); // nothing points into the page before
    EXPECT_EQ(list.LineNumber(), 1);
    // A transport failure leaves the count asked for and no pointer into the record.
    answers = {{-7, ""}};
    list.FetchLines(out, 0, 3);
    EXPECT_EQ(out.error_code, -7);
    EXPECT_EQ(list.line_count, 3);
    EXPECT_EQ(list.first_line, nullptr);
    EXPECT_EQ(list.LineNumber(), 1);
}

TEST_F(AcquisitionRequests, InstanceTwiceIsOneObjectAndOneDeleter) {
    RequestRegistry::DeleteAll();
    int before = RequestRegistry::Count();
    RequestC0507 *first = RequestC0507::Instance();
    RequestC0507 *second = RequestC0507::Instance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(RequestRegistry::Count(), before + 1);
    // Private objects of the vendor defaults are objects of their own.
    RequestC0507 mine;
    EXPECT_NE(&mine, first);
    // Ends the shared object, so first and second must not be used from here on; mine is not
    // affected.
    RequestRegistry::DeleteAll();
    EXPECT_FALSE(RequestC0507::Exists());
}

} // namespace
