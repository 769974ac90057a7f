// Subscription, order, claim and search codecs: golden round trips of every code in both
// directions, every cut of every message, the record numbers of C0140, the 50 entries of
// C0161, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;
using trip::Table;

namespace {

// Each token is a kind and a width, N for a number and X for text, in wire order. The 33 widths
// add up to 748 characters, the same figures that the table test at the end expects from
// IFC_GetFixC0131, so a changed row has to be changed here and there together.
const char *const kSubscription = "N9 N5 N3 X1 X5 X8 X8 X20 X30 X30 X1 N3 N12 X1 X2 X5 X1 X80 X1 "
                                  "X80 X1 X2 X1 N3 N3 N3 X100 X300 X10 N9 X1 X5 X5";

using Case = trip::ListCase;

// Maps a message and its code to the list of record numbers it owns, or to a null pointer for
// every code but C0140. The cast trusts the code: m must really point to a C0140Message when
// "C0140" is passed, since nothing about the void pointer is checked.
IdList *ListOf(void *m, const char *code) {
    return std::strcmp(code, "C0140") == 0 ? &static_cast<C0140Message *>(m)->doc_number : nullptr;
}

// Binds ListOf to the shared helper, so callers name only the message and its code. The trace test
// calls it for six codes, of which only C0140 has a list behind it.
std::vector<int32_t> TakeList(void *m, const char *code) {
    return trip::TakeList(ListOf, m, code);
}

// The shared runner knows nothing of C0140Message and reaches the record numbers through ListOf
// alone. A new code with a list needs a branch there, or its numbers stay out of the run.
void RunCase(const Case &k) {
    trip::RunListCase(k, ListOf, true);
}

// Takes the same cases as RunCase, so a case added to Cases() is cut as well without further work.
void CutCase(const Case &k) {
    trip::CutListCase(k, ListOf);
}

// The 14 fields stand in the same order as the 14 rows given in SubscriptionBody. Both partly and
// completely filled fields are present: sub_library has 4 of 5 characters, while f124 fills all
// 300 and f150_4 all 3 digits, so no padding can hide a width that is off by one.
const std::vector<trip::Field> kSubscriptionFields = {
    {"bib_link", "4711"}, {"extra_2", "2"},    {"extra_4", "Y"},   {"sub_library", "MAIN"},
    {"f104", "20260101"}, {"vdr_a", "V-ACME"}, {"ord_a", "ORD-1"}, {"f150_1", "12"},
    {"f130", "12345678"}, {"f113", "Note"},    {"f150_4", "999"},  {"f124", std::string(300, 'r')},
    {"hol_link", "900"},  {"f128", "END"},
};

// The keys are row numbers counted from 1 in kSubscription, and rows without a key are left to
// Table to fill. Key 12 is the twelfth token, N3, so f150_1 with the value 12 is expected as
// "012"; key 5 is X5, so MAIN becomes "MAIN " with one blank. Numbers are filled with zeros on the
// left, text with blanks on the right.
std::string SubscriptionBody() {
    return Table(kSubscription, {{1, N(4711, 9)},
                                 {2, N(2, 5)},
                                 {4, "Y"},
                                 {5, "MAIN "},
                                 {6, "20260101"},
                                 {8, T("V-ACME", 20)},
                                 {10, T("ORD-1", 30)},
                                 {12, "012"},
                                 {13, N(12345678, 12)},
                                 {18, T("Note", 80)},
                                 {26, "999"},
                                 {28, std::string(300, 'r')},
                                 {30, N(900, 9)},
                                 {33, "END  "}});
}

// The brief title form: two entries in use, the last of the 50 set as well.
std::vector<trip::Field> FormFields() {
    return {{"extra_1", "BRIEF"},
            {"no_entries", "2"},
            {"entry_type[0]", "BIB"},
            {"optional[0]", "N"},
            {"tag[0]", "245"},
            {"subfield[0]", "a"},
            {"label[0]", "Title"},
            {"value[0]", "A brief title"},
            {"entry_type[1]", "BIB"},
            {"optional[1]", "Y"},
            {"tag[1]", "100"},
            {"label[1]", std::string(30, 'L')},
            {"value[49]", std::string(100, 'v')}};
}

// One entry is 3 + 1 + 5 + 1 + 30 + 100 = 140 characters. Two used entries come first, then 47
// blank ones, then the entry at index 49 with 40 blanks before its value: 2 + 47 + 1 = 50. The
// single blank after tag 100 is the subfield that FormFields leaves unset in the second entry.
std::string FormEntries() {
    return "BIB" + std::string("N") + T("245", 5) + "a" + T("Title", 30) + T("A brief title", 100) +
           "BIB" + std::string("Y") + T("100", 5) + " " + std::string(30, 'L') + T("", 100) +
           std::string(47 * 140, ' ') + std::string(40, ' ') + std::string(100, 'v');
}

// Builds the cases that both the round trip and the cut test walk through. Within a case stand the
// name, the codec, the flag of the writing side (1 front end, 0 server), the fields set before the
// write, the expected body after the header, the fields expected from the opposite side's read,
// and the number of characters that read leaves over. The two lists behind them hold record
// numbers and are empty except in the C0140 reply.
std::vector<Case> Cases() {
    const std::string query = "WRD=library#WYR=2026";
    // 12 needs seven leading zeros in its 9 characters, and 999999999 is the largest number that
    // fits there, so both ends of the width are covered.
    const std::vector<int32_t> docs = {4711, 12, 999999999};
    const std::string dsp = "0010Doe, Jane0010Doe, John";
    const std::string claims = "0013Claim 1 open";
    const std::string lines = "0006Title10006Title2";
    std::vector<trip::Field> form = FormFields();
    std::vector<trip::Field> formReply = form;
    formReply.insert(
        formReply.end(),
        {{"bib_link", "4711"}, {"extra_3", "4711"}, {"no_lines", "2"}, {"reply", lines}});
    std::vector<trip::Field> formBack = form;
    // A front end reads the display lines too.
    formBack.insert(formBack.end(),
                    {{"bib_link", "4711"}, {"extra_3", "4711"}, {"no_lines", "2"}, {"reply", lines}});
    // The part before the entries is 5 + 9 + 9 + 10 characters of fixed fields and 4 of
    // no_entries, 37 in all. The closing N(0, 4) is the line count, which the server does not
    // read; it is the 4 characters left over in the request case.
    const std::string formRequest =
        T("BRIEF", 5) + N(0, 9) + N(0, 9) + T("", 10) + N(2, 4) + FormEntries() + N(0, 4);
    // Has the layout of formRequest with both links filled, and the line count is followed
    // directly by the display lines, without padding to the size of the data area.
    const std::string formAnswer = T("BRIEF", 5) + N(4711, 9) + N(4711, 9) + T("", 10) + N(2, 4) +
                                   FormEntries() + N(2, 4) + lines;
    const std::vector<trip::Field> claim = {{"print_id", "2"},
                                            {"printer_name", "LASER-1"},
                                            {"doc_number", "4711"},
                                            {"ord_sequence", "1"},
                                            {"claim_sequence", "3"},
                                            {"claim_format", "01"},
                                            {"claim_date", "20261221"},
                                            {"claim_text", "Not arrived"},
                                            {"vendor_reply", "Sent"},
                                            {"vendor_reply_date", "20261222"},
                                            {"expected_arrival_date", "20270115"},
                                            {"update_eda", "Y"},
                                            {"sw_print", "Y"}};
    std::vector<trip::Field> claimReply = claim;
    claimReply.push_back({"printfile", "/print/abc50/claim-3.prt"});
    // Everything behind printfile, identical in both directions, so request and reply differ only
    // in the 100 characters before it. The final "YY" is two separate fields of one character,
    // update_eda and sw_print.
    const std::string claimTail = T("LASER-1", 100) + N(4711, 9) + N(1, 5) + N(3, 5) + "01" +
                                  "20261221" + T("Not arrived", 200) + T("Sent", 200) + "20261222" +
                                  "20270115" + "YY";

    // The leftover counts follow from reply-only fields at the end of a request. C0135 leaves 100,
    // the blank printfile; C0147 and C0162 leave 4, the line count; C0159 leaves 5, have_more with
    // its 1 character plus 4 for the line count. In the C0140 reply no_docs is not among the
    // fields set, yet 3 is expected on the wire and after the read, because the count comes from
    // the list of three numbers.
    return {
        {{"C0131 request", TRIP_CODEC(C0131), 1, kSubscriptionFields, SubscriptionBody(),
          kSubscriptionFields, 0},
         {},
         {}},
        {{"C0131 reply", TRIP_CODEC(C0131), 0, kSubscriptionFields, SubscriptionBody(),
          kSubscriptionFields, 0},
         {},
         {}},
        {{"C0135 request",
          TRIP_CODEC(C0135),
          1,
          {{"print_id", "2"},
           {"print_area", "AREA 1"},
           {"doc_number", "4711"},
           {"copy_sequence", "2"},
           {"sequence", "1"}},
          N(2, 2) + T("AREA 1", 100) + N(4711, 9) + N(2, 5) + N(1, 3) + T("", 100),
          {{"print_id", "2"},
           {"print_area", "AREA 1"},
           {"doc_number", "4711"},
           {"copy_sequence", "2"},
           {"sequence", "1"}},
          100},
         {},
         {}},
        {{"C0135 reply",
          TRIP_CODEC(C0135),
          0,
          {{"print_id", "2"},
           {"print_area", "AREA 1"},
           {"doc_number", "4711"},
           {"copy_sequence", "2"},
           {"printfile", "/print/abc50/subs-2.prt"}},
          N(2, 2) + T("AREA 1", 100) + N(4711, 9) + N(2, 5) + N(0, 3) +
              T("/print/abc50/subs-2.prt", 100),
          {{"print_id", "2"},
           {"print_area", "AREA 1"},
           {"doc_number", "4711"},
           {"copy_sequence", "2"},
           {"printfile", "/print/abc50/subs-2.prt"}},
          0},
         {},
         {}},
        // A front end's request with its empty list: no_docs 0, no numbers.
        {{"C0140 request",
          TRIP_CODEC(C0140),
          1,
          {{"request", query}, {"bib_library", "ABC01"}},
          T(query, 500) + "ABC01" + N(0, 3),
          {{"request", query}, {"bib_library", "ABC01"}, {"no_docs", "0"}},
          0},
         {},
         {}},
        // The reply's numbers; the front end reads them into its list.
        {{"C0140 reply",
          TRIP_CODEC(C0140),
          0,
          {{"request", query}, {"bib_library", "ABC01"}},
          T(query, 500) + "ABC01" + N(3, 3) + N(4711, 9) + N(12, 9) + N(999999999, 9),
          {{"request", query}, {"bib_library", "ABC01"}, {"no_docs", "3"}},
          0},
         docs,
         docs},
        {{"C0147 request",
          TRIP_CODEC(C0147),
          1,
          {{"key_type", "Z303"}, {"spare_flag", "N"}, {"search_text", "BEN=DOE"}},
          T("Z303", 5) + "N" + T("BEN=DOE", 510) + N(0, 4),
          {{"key_type", "Z303"}, {"spare_flag", "N"}, {"search_text", "BEN=DOE"}},
          4},
         {},
         {}},
        {{"C0147 reply",
          TRIP_CODEC(C0147),
          0,
          {{"key_type", "Z303"}, {"search_text", "DOE"}, {"no_lines", "3"}, {"dsp", dsp}},
          T("Z303", 5) + " " + T("DOE", 510) + N(3, 4) + dsp,
          // a front end reads the list it asked for
          {{"key_type", "Z303"}, {"search_text", "DOE"}, {"no_lines", "3"}, {"dsp", dsp}},
          0},
         {},
         {}},
        {{"C0159 request",
          TRIP_CODEC(C0159),
          1,
          {{"doc_number", "4711"},
           {"order_sequence", "1"},
           {"order_number", "ORD-1"},
           {"start", "41"}},
          N(4711, 9) + N(1, 5) + T("ORD-1", 30) + N(41, 4) + " " + N(0, 4),
          {{"doc_number", "4711"},
           {"order_sequence", "1"},
           {"order_number", "ORD-1"},
           {"start", "41"}},
          5},
         {},
         {}},
        {{"C0159 reply",
          TRIP_CODEC(C0159),
          0,
          {{"doc_number", "4711"},
           {"start", "1"},
           {"have_more", "Y"},
           {"no_lines", "2"},
           {"dsp", dsp}},
          N(4711, 9) + N(0, 5) + T("", 30) + N(1, 4) + "Y" + N(2, 4) + dsp,
          {{"doc_number", "4711"},
           {"start", "1"},
           {"have_more", "Y"},
           {"no_lines", "2"},
           {"dsp", dsp}},
          0},
         {},
         {}},
        // Always 50 entries of 140 characters.
        {{"C0161 request", TRIP_CODEC(C0161), 1, form, formRequest, form, 4}, {}, {}},
        {{"C0161 reply", TRIP_CODEC(C0161), 0, formReply, formAnswer, formBack, 0},
         {},
         {}},
        {{"C0162 request",
          TRIP_CODEC(C0162),
          1,
          {{"doc_number", "4711"}, {"order_sequence", "1"}},
          N(4711, 9) + N(1, 5) + N(0, 4),
          {{"doc_number", "4711"}, {"order_sequence", "1"}},
          4},
         {},
         {}},
        {{"C0162 reply",
          TRIP_CODEC(C0162),
          0,
          {{"doc_number", "4711"}, {"order_sequence", "1"}, {"no_lines", "1"}, {"dsp", claims}},
          N(4711, 9) + N(1, 5) + N(1, 4) + claims,
          {{"doc_number", "4711"}, {"order_sequence", "1"}, {"no_lines", "1"}, {"dsp", claims}},
          0},
         {},
         {}},
        // printfile stands between request fields: the server reads past it, the front end
        // reads it.
        {{"C0163 request", TRIP_CODEC(C0163), 1, claim, N(2, 2) + T("", 100) + claimTail, claim, 0},
         {},
         {}},
        {{"C0163 reply", TRIP_CODEC(C0163), 0, claimReply,
          N(2, 2) + T("/print/abc50/claim-3.prt", 100) + claimTail, claimReply, 0},
         {},
         {}},
    };
}

// Writes the message into a fresh buffer and returns all of it, header included; a caller that
// wants the body cuts off the first 2255 characters. With flag 0 the call also releases the list
// in m, so its numbers cannot be used afterwards.
std::string Put(C0140Message *m, int flag) {
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    // n and p are handed over as variables because the codec moves them on: n ends as the number
    // of characters written, which is the length taken from the buffer.
    EXPECT_EQ(IFC_PutC0140(n, p, m, flag), 0);
    return w.text(n);
}

// Reads a wire text into m and returns how many characters were left unread. The message has to be
// set up by IFC_IniC0140 first, and with flag 1 the caller must free the list afterwards.
int32_t Get(const std::string &wire, C0140Message *m, int flag) {
    // The copy is exactly as long as the text, with no terminator or spare room behind it, so a
    // read beyond the data leaves the allocation, where a memory checker can notice it.
    std::vector<char> exact(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(exact.size());
    char *p = exact.data();
    EXPECT_EQ(IFC_GetC0140(left, p, m, flag), 0);
    // The pointer and the remaining count must agree. For a text of 2790 characters with 27 left
    // over, p has to stand at offset 2763.
    EXPECT_EQ(p, exact.data() + (exact.size() - static_cast<size_t>(left)));
    return left;
}

} // namespace

// The table gives 16 cases, eight codes with a request and a reply each.
TEST(SubsInfoCodecs, GoldenRoundTripOfEveryCode) {
    for (const Case &c : Cases())
        RunCase(c);
}

TEST(SubsInfoCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const Case &c : Cases())
        CutCase(c);
}

// A search that found more than 100 records: no_docs 100 and the first 100 numbers travel,
// whatever no_docs said before.
TEST(C0140, ReplyCarriesAtMostAHundredNumbers) {
    // found is the number of records put into the list, written the number expected on the wire.
    // The rows sit on both sides of the limit: 100 is sent whole, 101 loses one number and 150
    // loses fifty.
    struct Row {
        int32_t found, written;
    } rows[] = {{0, 0}, {1, 1}, {99, 99}, {100, 100}, {101, 100}, {150, 100}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.found);
        auto m = std::make_unique<C0140Message>();
        IFC_IniC0140(m.get());
        EXPECT_EQ(m->doc_number.capacity, 100);
        FillHeader(&m->header, "C0140");
        // A stale count on purpose: if the write took no_docs instead of the list's count, every
        // row would show 007.
        m->no_docs = 7;
        for (int32_t k = 1; k <= row.found; ++k)
            LST_Put(&m->doc_number, 1000 + k);
        // Drops the header. What remains is 500 + 5 + 3 characters and 9 for each number, so 508
        // for an empty list and 1408 for the rows with 100 numbers or more.
        std::string body = Put(m.get(), 0).substr(2255);
        EXPECT_EQ(m->doc_number.ids, nullptr); // the serving side releases the list
        std::string numbers;
        for (int32_t k = 1; k <= row.written; ++k)
            numbers += N(1000 + k, 9);
        EXPECT_EQ(body, T("", 500) + T("", 5) + N(row.written, 3) + numbers);
    }
}

// The reply's numbers are read only with the front-end flag; the serving side reads no_docs
// alone. A reply cut short gives the numbers that arrived.
TEST(C0140, NumbersAreReadOnlyWithTheFrontEndFlag) {
    // The three numbers at the end take 27 characters, which is what the cuts and the leftovers in
    // the rows are counted against.
    const std::string reply = HeaderWire("C0140") + T("WRD=x", 500) + "ABC01" + N(3, 3) +
                              N(4711, 9) + N(12, 9) + N(13, 9);
    // With 5 characters lost, 22 of the 27 remain: two whole numbers use 18 and the 4 of the
    // broken third stay unread instead of becoming a wrong number. With all 27 lost the list is
    // empty and nothing is left over.
    struct Row {
        int flag;
        size_t cut; // characters lost at the end
        std::vector<int32_t> list;
        int32_t unread;
    } rows[] = {
        {0, 0, {}, 27},
        {1, 0, {4711, 12, 13}, 0},
        {1, 5, {4711, 12}, 4},
        {1, 27, {}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.flag << " " << row.cut);
        auto m = std::make_unique<C0140Message>();
        IFC_IniC0140(m.get());
        int32_t left = Get(reply.substr(0, reply.size() - row.cut), m.get(), row.flag);
        EXPECT_EQ(left, row.unread);
        // The count field keeps the sender's value even if fewer numbers arrived or none were
        // read. Code that walks the list must therefore go by doc_number.count and not by no_docs.
        EXPECT_EQ(m->no_docs, 3);
        std::vector<int32_t> got(m->doc_number.ids, m->doc_number.ids + m->doc_number.count);
        EXPECT_EQ(got, row.list);
        // The read with either flag leaves the list with the caller, so it is released here for
        // each row before the message itself goes away.
        LST_Free(&m->doc_number);
    }
}

// A front end's write keeps the list, so the reply's numbers can be read into the same
// structure; the write with the serving flag releases it.
TEST(C0140, FrontEndWriteKeepsTheList) {
    auto m = std::make_unique<C0140Message>();
    IFC_IniC0140(m.get());
    FillHeader(&m->header, "C0140");
    std::strcpy(m->request, "WRD=x");
    Put(m.get(), 1);
    // Stops the test if the write has released the list, since the following read is meant to fill
    // this same list without another IFC_IniC0140.
    ASSERT_NE(m->doc_number.ids, nullptr);
    std::string reply = HeaderWire("C0140") + T("WRD=x", 500) + "ABC01" + N(1, 3) + N(99, 9);
    Get(reply, m.get(), 1);
    // Has to be a stopping check, because the next line reads the first element and would go
    // outside an empty list.
    ASSERT_EQ(m->doc_number.count, 1u);
    EXPECT_EQ(m->doc_number.ids[0], 99);
    LST_Free(&m->doc_number);
}

// C0161: 50 entries of 140 characters whatever no_entries says; the clear empties the header,
// all 50 entries and both counts and sets up the data area of 10000.
TEST(C0161, ReplyAlwaysCarriesFiftyEntriesAndTheClearEmptiesThem) {
    // 0, 1 and 50 are counts that fit the table and 51 is one beyond it; the length of the message
    // must be the same for all four, so the count must not steer the loop over the entries.
    for (int32_t entries : {0, 1, 50, 51}) {
        SCOPED_TRACE(entries);
        C0161Message *m = IFC_GetReqC0161();
        IFC_IniC0161(m);
        EXPECT_EQ(m->reply.size, 10000u);
        FillHeader(&m->header, "C0161");
        m->no_entries = entries;
        std::strcpy(m->value[0], "v0");
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0161(n, p, m);
        // Header, fixed fields, no_entries, the entries and the line count: 9296 characters. A
        // stopping check, since the substr below throws if the text is shorter than its start
        // position.
        ASSERT_EQ(n, 2255 + 33 + 4 + 50 * 140 + 4);
        // Skips the header and the 37 characters before the table, which leaves the first entry.
        // Its type, optional, tag, subfield and label are blank, 3 + 1 + 5 + 1 + 30 = 40, and the
        // value follows.
        EXPECT_EQ(w.text(n).substr(2255 + 37, 140), T("", 40) + T("v0", 100));
    }
    // Puts something in the header, in the first and last entry, in both counts and in one fixed
    // field, so that the clear can be seen to reach the end of the table and to stop short of the
    // fixed fields. value[0] still holds "v0" from the last pass of the loop.
    C0161Message *m = IFC_GetReqC0161();
    std::strcpy(m->label[49], "last");
    std::strcpy(m->header.action, "WRITE");
    std::strcpy(m->extra_1, "KEEP");
    m->no_entries = 3;
    m->no_lines = 4;
    IFC_IniC0161(m);
    EXPECT_STREQ(m->label[49], "");
    EXPECT_STREQ(m->value[0], "");
    EXPECT_STREQ(m->header.action, "");
    EXPECT_EQ(m->no_entries, 0);
    EXPECT_EQ(m->no_lines, 0);
    EXPECT_STREQ(m->extra_1, "KEEP"); // the table is left to the read
    MEM_DataFree(&m->reply);
}

// The subscription table: 33 rows, 748 characters, the links where the record mapping
// expects them. The clears of C0131 and C0163 empty the header only.
TEST(SubsInfoCodecs, SubscriptionTableAndHeaderOnlyClears) {
    // The table ends with a row whose value is null, so the loop needs no length; without that row
    // it would run past the end. Rows count from 0 here and from 1 in SubscriptionBody: fix[11] is
    // row 12, f150_1, and fix[29] is row 30, hol_link.
    FixedField *fix = IFC_GetFixC0131();
    int n = 0, width = 0;
    for (; fix[n].value != nullptr; ++n)
        width += fix[n].width;
    EXPECT_EQ(n, 33);
    EXPECT_EQ(width, 748);
    EXPECT_STREQ(fix[0].ref, "BIB$L");
    EXPECT_STREQ(fix[11].ref, "150.1");
    EXPECT_EQ(fix[11].control_id, 10);
    EXPECT_STREQ(fix[29].ref, "HOL$L");
    EXPECT_EQ(fix[29].control_id, 25);
    // A row may have no ref at all; code that compares refs has to test for null first.
    EXPECT_EQ(fix[1].ref, nullptr);
    // The rows point straight into the structure that IFC_GetReqC0131 returns, so both calls must
    // go on referring to the same object.
    EXPECT_EQ(fix[29].value, &IFC_GetReqC0131()->hol_link);
    FixedField *brief = IFC_GetFixC0161();
    EXPECT_STREQ(brief[1].ref, "BIB$L");
    // The table of C0161 covers just the four fixed fields, 33 characters, and then ends. The
    // count and the entries that follow them on the wire are not rows of it.
    EXPECT_EQ(brief[4].value, nullptr);

    // Since the clear leaves the body alone, hol_link keeps its 9 until a read or an assignment
    // replaces it. Code that uses the structure again cannot count on empty fields after
    // IFC_IniC0131.
    C0131Message *s = IFC_GetReqC0131();
    s->hol_link = 9;
    std::strcpy(s->header.user_name, "CLERK");
    IFC_IniC0131(s);
    EXPECT_STREQ(s->header.user_name, "");
    EXPECT_EQ(s->hol_link, 9);

    auto c = std::make_unique<C0163Message>();
    std::strcpy(c->claim_text, "kept");
    c->claim_sequence = 3;
    std::strcpy(c->header.action, "NEW");
    IFC_IniC0163(c.get());
    EXPECT_STREQ(c->header.action, "");
    EXPECT_STREQ(c->claim_text, "kept");
    EXPECT_EQ(c->claim_sequence, 3);
}

// Traces: C0131, C0147, C0159 and C0161 the header only; C0135 the header, doc_number and
// copy_sequence; C0140 every field with one line per record number.
TEST(SubsInfoCodecs, TracesShowTheirFields) {
    // set holds the fields filled before the trace, shown the text that must appear, hidden the
    // text that must not. The hidden values are mostly ones that were set, so their absence shows
    // that the trace leaves the field out and not that it was empty. The password line is expected
    // as asterisks.
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0131),
         {{"f124", "note"}},
         {"user_password ......**********\n"},
         {"note", "f124"}},
        {TRIP_CODEC(C0147),
         {{"search_text", "BEN=DOE"}},
         {"service ............C0147\n"},
         {"BEN=DOE", "key_type"}},
        {TRIP_CODEC(C0159),
         {{"order_number", "ORD-1"}},
         {"library ............ABC50\n"},
         {"ORD-1", "start"}},
        {TRIP_CODEC(C0161),
         {{"label[0]", "Title"}, {"no_entries", "1"}},
         {"con_lng"},
         {"Title", "no_entries"}},
        {TRIP_CODEC(C0135),
         {{"doc_number", "4711"}, {"copy_sequence", "2"}, {"print_area", "AREA"}},
         {"doc_number .........4711\n", "copy_sequence ......2\n"},
         {"AREA", "print_id", "printfile"}},
        {TRIP_CODEC(C0140),
         {{"request", "WRD=x"}, {"bib_library", "ABC01"}},
         {"request ............WRD=x\n", "bib_library ........ABC01\n", "no_docs ............0\n"},
         {"doc_number["}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string out = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
        // The returned numbers are dropped. C0140 is the only row for which ListOf supplies a
        // list.
        TakeList(m.m, row.codec.code);
    }
    // The C0140 row above traces an empty list, where no "doc_number[" line may appear; this part
    // covers a filled one. no_docs is not set here, so the two expected lines have to come from
    // the list itself.
    auto m = std::make_unique<C0140Message>();
    IFC_IniC0140(m.get());
    LST_Put(&m->doc_number, 4711);
    LST_Put(&m->doc_number, 12);
    // Must be in place before the trace prints, and is ended by GetCapturedStdout before the
    // checks, so that a failure message reaches the real output.
    testing::internal::CaptureStdout();
    IFC_DispC0140(m.get());
    std::string out = testing::internal::GetCapturedStdout();
    // Name, blank and dots fill 20 characters before each value. With two leading blanks and an
    // index of width 2, "  doc_number[ 0]" takes 16, the blank 1, and 3 dots remain; a plain
    // doc_number takes 10 and gets 9 dots.
    EXPECT_NE(out.find("  doc_number[ 0] ...4711\n  doc_number[ 1] ...12\n"), std::string::npos)
        << out;
    LST_Free(&m->doc_number);
}
