// Holdings, item and label codecs: golden round trips of every code in both directions,
// every cut of every message, the item record's table with its counted list, the barcode
// labels' bound, the fixed reply lengths, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/holdings.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;
using trip::Table;

namespace {

// The 66 rows of the item record as they travel.
const char *const kItem = "X1*7 N9 N6 N6 X30 X5 X5 X2 X8 X8 X10 N3 X1 X5 X1 X80 X1 X80 X200*4 "
                          "X30 X20 X8 X8 X10 N9 N5 N5 X40 X200 X30 X8*3 X10 X2 N5 N9 X1 X20*13 "
                          "X30 X5 X1 N9 X1 N3";

using Case = trip::ListCase;

// C0138 is the one code here whose message carries an IdList, so every other code yields null. The
// cast is unchecked: m must really point to a C0138Message whenever code says "C0138".
IdList *ListOf(void *m, const char *code) {
    return std::strcmp(code, "C0138") == 0 ? &static_cast<C0138Message *>(m)->item_numbers
                                           : nullptr;
}

// Binds this file's ListOf to the shared helper, so that callers pass just the message and its
// code. The code has to be the one m was made for, because ListOf picks the cast by it.
std::vector<int32_t> TakeList(void *m, const char *code) {
    return trip::TakeList(ListOf, m, code);
}

void RunCase(const Case &k) {
    trip::RunListCase(k, ListOf);
}

void CutCase(const Case &k) {
    trip::CutListCase(k, ListOf);
}

// Serves as input and as expected result for C0138, and ItemTable spells out the same values as
// they travel, so a change here needs the matching row there. The 200 characters of a77_b fill
// their row completely, which leaves no padding to hide a wrong width. The "3" in no_items has to
// agree with the three item numbers given in the C0138 cases.
const std::vector<trip::Field> kItemFields = {
    {"extra_1", "Y"},    {"bib_link", "4711"},    {"bib_s", "10"},
    {"f120", "BC-0001"}, {"sub_library", "MAIN"}, {"a95", "01"},
    {"extra_18", "7"},   {"f100_a", "Shelf 3"},   {"f107_t", "X"},
    {"a94", "Gift"},     {"a83", "12"},           {"a77_b", std::string(200, 'n')},
    {"a63", "3"},        {"hol_link", "900"},     {"a76_m", "M"},
    {"a41", "NW"},       {"abo_link", "55"},      {"extra_65", "Z"},
    {"no_items", "3"},
};

// Row numbers count from 1 along kItem. They equal the indexes into the array from
// IFC_GetFixC0138, because index 0 there is the order link, which has no place on the wire.
// Padding depends on the kind of row: extra_18 is set as "7" and travels as "007", while
// sub_library "MAIN" gets a trailing blank to fill five. The count is a parameter so that a test
// can announce a different number of items than it appends.
std::string ItemTable(int no_items) {
    return Table(kItem, {{1, "Y"},
                         {8, N(4711, 9)},
                         {9, N(10, 6)},
                         {11, T("BC-0001", 30)},
                         {12, "MAIN "},
                         {14, "01"},
                         {18, "007"},
                         {22, T("Shelf 3", 80)},
                         {23, "X"},
                         {28, T("Gift", 200)},
                         {36, N(12, 5)},
                         {38, std::string(200, 'n')},
                         {45, N(3, 5)},
                         {46, N(900, 9)},
                         {60, T("M", 20)},
                         {62, "NW   "},
                         {64, N(55, 9)},
                         {65, "Z"},
                         {66, N(no_items, 3)}});
}

// Each entry gives a label, the codec, 1 for a request or 0 for a reply, the fields to set, the
// exact body expected after the header, the fields expected back, and how many characters the
// reader leaves at the end. The two lists that follow are the item numbers put in and those
// expected out; they are empty for codes without a list. Fields set but absent from the expected
// ones are those that do not travel or are read past, such as printer_name in the C0136 request.
std::vector<Case> Cases() {
    const std::string holdings = "0010HOL 1    0010HOL 2    ";
    const std::string items = "0008item 1  0008item 2  ";
    const std::string shelf = "0009QA 76.1 ";
    // A front end reads a reply's list as text: without its trailing blanks.
    const std::string holdingsRead = "0010HOL 1    0010HOL 2", shelfRead = "0009QA 76.1";
    const std::string hol = "$$aMAIN$$nReading room";
    // A copy, so that the C0138 cases can set ord_link while kItemFields, the result they expect,
    // stays without it. If the link did travel, its nine digits would shift every row of
    // ItemTable.
    std::vector<trip::Field> itemOrder = kItemFields;
    itemOrder.push_back({"ord_link", "99"}); // never travels; the reader clears it
    // Input and expected result of the C0182 reply. The widths also explain the request, which
    // sends the same fields empty: 15+3+80+200+200+80+80 makes its 658 blanks, then come the two
    // flags as "00", and 10+12 makes the last 22 blanks. The serving side reads none of these,
    // hence the 682 characters left over there.
    std::vector<trip::Field> c0182 = {
        {"doc_number", "4711"},         {"item_sequence", "10"},   {"barcode", "BC-0001"},
        {"item_status", "01"},          {"isbn", "0306406152"},    {"title", "A title"},
        {"author", "Doe, Jane"},        {"field_100a", "Shelf 3"}, {"location", "MAIN/QA 76.1"},
        {"loan_allowed", "1"},          {"on_loan", "1"},          {"loan_date", "21.12.2026"},
        {"patron_key", "00000120045!"},
    };
    // The number closing each inner entry can be checked against the tail of its body. In the
    // C0102 request the server stops after select_doc_no, and the flag and two four-digit counts
    // behind it leave 1+4+4 = 9. In the C0138 request three of 400 slots are read, which leaves
    // 397*6 = 2382. A zero means that the reader gets to the very end.
    return {
        {{"C0102 request",
          TRIP_CODEC(C0102),
          1,
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"force_create", "Y"},
           {"hol_text", hol},
           {"select_doc_no", "12"}},
          T("ABC01", 5) + N(4711, 9) + "Y" + T(hol, 50) + N(12, 9) + " " + N(0, 4) + N(0, 4),
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"force_create", "Y"},
           {"hol_text", hol},
           {"select_doc_no", "12"}},
          9},
         {},
         {}},
        {{"C0102 reply",
          TRIP_CODEC(C0102),
          0,
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"has_item_link", "Y"},
           {"no_lines", "3"},
           {"selected_line", "2"},
           {"reply", holdings}},
          T("ABC01", 5) + N(4711, 9) + " " + T("", 50) + N(0, 9) + "Y" + N(3, 4) + N(2, 4) +
              holdings,
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"has_item_link", "Y"},
           {"no_lines", "3"},
           {"selected_line", "2"},
           {"reply", holdingsRead}},
          0},
         {},
         {}},
        {{"C0103 request",
          TRIP_CODEC(C0103),
          1,
          {{"bib_library", "ABC01"}, {"bib_doc_no", "4711"}, {"hol_text", hol}},
          T("ABC01", 5) + N(4711, 9) + T(hol, 50) + N(0, 9),
          {{"bib_library", "ABC01"}, {"bib_doc_no", "4711"}, {"hol_text", hol}},
          9},
         {},
         {}},
        {{"C0103 reply",
          TRIP_CODEC(C0103),
          0,
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"hol_text", hol},
           {"hol_doc_no", "900"}},
          T("ABC01", 5) + N(4711, 9) + T(hol, 50) + N(900, 9),
          {{"bib_library", "ABC01"},
           {"bib_doc_no", "4711"},
           {"hol_text", hol},
           {"hol_doc_no", "900"}},
          0},
         {},
         {}},
        {{"C0105 request",
          TRIP_CODEC(C0105),
          1,
          {{"barcode", "BC-0001"}},
          T("BC-0001", 30) + Rep("0", 20),
          {{"barcode", "BC-0001"}},
          20},
         {},
         {}},
        {{"C0105 reply",
          TRIP_CODEC(C0105),
          0,
          {{"barcode", "BC-0001"}, {"doc_number", "4711"}, {"item_sequence", "10"}},
          T("BC-0001", 30) + N(4711, 9) + N(10, 6) + N(0, 5),
          {{"barcode", "BC-0001"}, {"doc_number", "4711"}, {"item_sequence", "10"}},
          0},
         {},
         {}},
        // printfile stands between request fields: the server reads past it.
        {{"C0108 request",
          TRIP_CODEC(C0108),
          1,
          {{"print_id", "3"},
           {"printer_name", "LASER-1"},
           {"doc_number", "4711"},
           {"filter_sub_library", "MAIN"},
           {"filter_a83", "7"}},
          N(3, 2) + T("", 100) + T("LASER-1", 100) + N(4711, 9) + T("MAIN", 5) + T("7", 5),
          {{"print_id", "3"},
           {"printer_name", "LASER-1"},
           {"doc_number", "4711"},
           {"filter_sub_library", "MAIN"},
           {"filter_a83", "7"}},
          0},
         {},
         {}},
        {{"C0108 reply",
          TRIP_CODEC(C0108),
          0,
          {{"print_id", "3"},
           {"printfile", "/print/abc50/bind-1.prt"},
           {"printer_name", "LASER-1"},
           {"doc_number", "4711"}},
          N(3, 2) + T("/print/abc50/bind-1.prt", 100) + T("LASER-1", 100) + N(4711, 9) + T("", 10),
          {{"print_id", "3"},
           {"printfile", "/print/abc50/bind-1.prt"},
           {"printer_name", "LASER-1"},
           {"doc_number", "4711"}},
          0},
         {},
         {}},
        {{"C0122 request",
          TRIP_CODEC(C0122),
          1,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"order_number", "ORD-1"},
           {"copy_sequence", "2"},
           {"sort_type", "3"},
           {"start", "41"}},
          N(4711, 9) + N(10, 6) + T("ORD-1", 30) + N(2, 5) + T("3", 20) + N(0, 6) + N(41, 6) +
              N(0, 4) + N(0, 6),
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"order_number", "ORD-1"},
           {"copy_sequence", "2"},
           {"sort_type", "3"},
           {"start", "41"}},
          0},
         {},
         {}},
        {{"C0122 reply",
          TRIP_CODEC(C0122),
          0,
          {{"doc_number", "4711"},
           {"line_number", "2"},
           {"start", "1"},
           {"no_lines", "2"},
           {"total_no_lines", "2"},
           {"reply", items}},
          N(4711, 9) + N(0, 6) + T("", 30) + N(0, 5) + T("", 20) + N(2, 6) + N(1, 6) + N(2, 4) +
              N(2, 6) + items,
          {{"doc_number", "4711"},
           {"line_number", "2"},
           {"start", "1"},
           {"no_lines", "2"},
           {"total_no_lines", "2"},
           {"reply", "0008item 1  0008item 2"}}, // the front end's text loses trailing blanks
          0},
         {},
         {}},
        // The server reads past prtfile and printer_name.
        {{"C0136 request",
          TRIP_CODEC(C0136),
          1,
          {{"print_id", "2"},
           {"printer_name", "LASER-1"},
           {"no_barcodes", "2"},
           {"barcodes[0]", "BC-0001"},
           {"barcodes[1]", std::string(30, 'b')}},
          N(2, 2) + T("", 100) + T("LASER-1", 100) + N(2, 4) + T("BC-0001", 30) +
              std::string(30, 'b'),
          {{"print_id", "2"},
           {"no_barcodes", "2"},
           {"barcodes[0]", "BC-0001"},
           {"barcodes[1]", std::string(30, 'b')}},
          0},
         {},
         {}},
        // The reply ends after prtfile: 102 characters; a front end reads prtfile.
        {{"C0136 reply",
          TRIP_CODEC(C0136),
          0,
          {{"print_id", "2"},
           {"prtfile", "/print/abc50/labels.prt"},
           {"printer_name", "LASER-1"},
           {"no_barcodes", "1"},
           {"barcodes[0]", "BC-0001"}},
          N(2, 2) + T("/print/abc50/labels.prt", 100),
          {{"print_id", "2"}, {"prtfile", "/print/abc50/labels.prt"}},
          0},
         {},
         {}},
        // The table and its list in both directions; the order link stays behind. A front
        // end's request carries all 400 slots, zeros after the list; the serving side reads
        // the count's.
        {{"C0138 request", TRIP_CODEC(C0138), 1, itemOrder,
          ItemTable(3) + N(11, 6) + N(22, 6) + N(999999, 6) + Rep("000000", 397), kItemFields,
          397 * 6},
         {11, 22, 999999},
         {11, 22, 999999}},
        {{"C0138 reply", TRIP_CODEC(C0138), 0, itemOrder,
          ItemTable(3) + N(11, 6) + N(22, 6) + N(999999, 6), kItemFields, 0},
         {11, 22, 999999},
         {11, 22, 999999}},
        {{"C0142 request",
          TRIP_CODEC(C0142),
          1,
          {{"location_number", "1"},
           {"list_start", "  QA 76"},
           {"cont_doc_number", "4711"},
           {"cont_item_sequence", "10"}},
          "1" + T("  QA 76", 80) + N(4711, 9) + N(10, 6) + " " + N(0, 4),
          {{"location_number", "1"},
           {"list_start", "  QA 76"},
           {"cont_doc_number", "4711"},
           {"cont_item_sequence", "10"}},
          5},
         {},
         {}},
        {{"C0142 reply",
          TRIP_CODEC(C0142),
          0,
          {{"location_number", "1"},
           {"list_start", "QA 76"},
           {"have_more", "N"},
           {"no_lines", "2"},
           {"reply", shelf}},
          "1" + T("QA 76", 80) + N(0, 9) + N(0, 6) + "N" + N(2, 4) + shelf,
          {{"location_number", "1"},
           {"list_start", "QA 76"},
           {"have_more", "N"},
           {"no_lines", "2"},
           {"reply", shelfRead}},
          0},
         {},
         {}},
        // 420 characters after the request fields either way, the 6th to the 20th zeros.
        {{"C0170 request",
          TRIP_CODEC(C0170),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          N(4711, 9) + N(10, 6) + T("", 5) + Rep("0", 15) + T("", 400),
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          420},
         {},
         {}},
        {{"C0170 reply",
          TRIP_CODEC(C0170),
          0,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"item_list_root", "Items (12)"},
           {"item_bib", "A title"},
           {"item_root", "BC-0001 MAIN"},
           {"item_history", "History"},
           {"item_summary", std::string(50, 's')}},
          N(4711, 9) + N(10, 6) + T("", 5) + Rep("0", 15) + T("Items (12)", 50) + T("A title", 50) +
              T("BC-0001 MAIN", 50) + T("History", 50) + T("", 50) + std::string(50, 's') +
              T("", 100),
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"item_list_root", "Items (12)"},
           {"item_bib", "A title"},
           {"item_root", "BC-0001 MAIN"},
           {"item_history", "History"},
           {"item_summary", std::string(50, 's')}},
          100},
         {},
         {}},
        {{"C0174 request",
          TRIP_CODEC(C0174),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"call_no", "QA 76.1"}},
          N(4711, 9) + N(10, 6) + T("", 30) + T("QA 76.1", 80) + T("", 205) + Rep("0", 15),
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"call_no", "QA 76.1"}},
          220},
         {},
         {}},
        {{"C0174 reply",
          TRIP_CODEC(C0174),
          0,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"barcode", "00000004711!"},
           {"call_no", "QA 76.1"},
           {"bar_text", "QA 76.1 / A title"}},
          N(4711, 9) + N(10, 6) + T("00000004711!", 30) + T("QA 76.1", 80) +
              T("QA 76.1 / A title", 200) + T("", 5) + Rep("0", 15),
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"barcode", "00000004711!"},
           {"call_no", "QA 76.1"},
           {"bar_text", "QA 76.1 / A title"}},
          20},
         {},
         {}},
        {{"C0182 request",
          TRIP_CODEC(C0182),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          N(4711, 9) + N(10, 6) + T("", 658) + "00" + T("", 22),
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          682},
         {},
         {}},
        {{"C0182 reply",
          TRIP_CODEC(C0182),
          0,
          c0182,
          N(4711, 9) + N(10, 6) + T("BC-0001", 15) + "01 " + T("0306406152", 80) +
              T("A title", 200) + T("Doe, Jane", 200) + T("Shelf 3", 80) + T("MAIN/QA 76.1", 80) +
              "11" + "21.12.2026" + "00000120045!",
          c0182,
          0},
         {},
         {}},
    };
}

// Reads a message of exactly its own length with the named read operation.
template <typename M, typename Get> int32_t ReadInto(const std::string &wire, M *m, Get get) {
    // The copy has no terminating null and no spare room behind the last character, so the reader
    // has to stop by the count it is given and not by what it finds in the data.
    std::vector<char> exact(wire.begin(), wire.end());
    // Passed by reference: the read operation lowers it by what it consumes, and what remains is
    // the result of this function.
    int32_t left = static_cast<int32_t>(exact.size());
    char *p = exact.data();
    EXPECT_EQ(get(left, p, m), 0);
    // The pointer and the remaining count must move together. With 2305 characters and 0 left, p
    // has to stand 2305 past the start; a reader that advanced just one of the two fails here even
    // if all its fields came out right.
    EXPECT_EQ(p, exact.data() + (exact.size() - static_cast<size_t>(left)));
    return left;
}

} // namespace

// This test and the next both draw on Cases(), so a code added there gets its round trip and its
// cuts without a new test.
TEST(HoldingsCodecs, GoldenRoundTripOfEveryCode) {
    for (const Case &c : Cases())
        RunCase(c);
}

TEST(HoldingsCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const Case &c : Cases())
        CutCase(c);
}

// The item record's table: 67 rows, the first (the order link) never on the wire, 1792
// characters for the other 66, the last of them the list's count.
TEST(C0138, TableHas67RowsOf_WhichTheLast66Travel) {
    // The table's value pointers lead into the one static message that IFC_GetReqC0138 returns,
    // which is why they can be compared with the addresses of its fields below.
    FixedField *fix = IFC_GetFixC0138();
    C0138Message *m = IFC_GetReqC0138();
    int n = 0, width = 0;
    // A row with a null value ends the table and is not counted. The sum of widths takes in the
    // order link as well, so it comes to 1801 before that row's 9 are taken off.
    for (; fix[n].value != nullptr; ++n)
        width += fix[n].width;
    EXPECT_EQ(n, 67);
    EXPECT_EQ(width - fix[0].width, 1792);
    EXPECT_STREQ(fix[0].ref, "ORD$L");
    EXPECT_EQ(fix[0].kind, 'N');
    EXPECT_EQ(fix[0].width, 9);
    EXPECT_EQ(fix[0].value, &m->ord_link);
    // A sample of rows from the start, middle and end of the table. With the order link at index
    // 0, each index is also the row number in kItem: index 36 is the N5 that ItemTable fills for
    // a83. A row inserted or dropped in between would show up as a wrong kind, width or ref
    // further down.
    struct Row {
        int index;
        const char *ref;
        char kind;
        int width, control;
    } rows[] = {{8, "BIB$L", 'N', 9, 0},   {9, "BIB$s", 'N', 6, 0},   {11, "120", 'X', 30, 4},
                {21, "100$t", 'X', 1, 32}, {32, "A02$c", 'X', 8, 50}, {36, "A83", 'N', 5, 20},
                {46, "HOL$L", 'N', 9, 2},  {64, "ABO$L", 'N', 9, 0},  {65, nullptr, 'X', 1, 52},
                {66, nullptr, 'N', 3, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        // Rows 65 and 66 have no ref at all. A null pointer is required there, so an empty text
        // would not pass.
        if (r.ref == nullptr)
            EXPECT_EQ(fix[r.index].ref, nullptr);
        else
            EXPECT_STREQ(fix[r.index].ref, r.ref);
        EXPECT_EQ(fix[r.index].kind, r.kind);
        EXPECT_EQ(fix[r.index].width, r.width);
        EXPECT_EQ(fix[r.index].control_id, r.control);
    }
    // The last row must point at the message's own count, since the numbers behind the table are
    // taken by it.
    EXPECT_EQ(fix[66].value, &m->no_items);
}

// The count row on the wire is the number of item numbers that follow it: the smaller of the
// row's value and the list's entries (and never more than its three digits can say).
TEST(C0138, CountRowIsWrittenAsTheNumbersWritten) {
    // The rows cover a count above, below and equal to the entries, and zero on either side. A
    // negative count works as zero, so -2 with three entries writes none. With 999 and 1200 it is
    // the count that ends the list, at the largest value three digits hold.
    struct Row {
        int32_t no_items;
        int32_t entries; // the list holds 1, 2, ... entries
        int32_t written;
    } rows[] = {{5, 3, 3}, {3, 5, 3},  {3, 3, 3},       {0, 4, 0},
                {4, 0, 0}, {-2, 3, 0}, {999, 1200, 999}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.no_items << " " << row.entries);
        C0138Message *m = IFC_GetReqC0138();
        // Needed on every turn: LST_Put adds to the list that this call sets up, and the write at
        // the end of the previous turn has released the one before.
        IFC_IniC0138(m);
        FillHeader(&m->header, "C0138");
        m->no_items = row.no_items;
        // The entries are their own positions, so a number that was skipped or written twice shows
        // in the comparison below. The 1200 of the last row go beyond the capacity of 500 that the
        // clear sets up, so the list also has to take more than it starts with.
        for (int32_t k = 1; k <= row.entries; ++k)
            LST_Put(&m->item_numbers, k);
        codec_test::Wire w;
        // Counts up from zero as the message is written, while p moves along with it through the
        // buffer.
        int32_t n = 0;
        char *p = w.begin();
        // With 0 as the last argument the body ends after the counted numbers, as in the C0138
        // reply case; the 400 slots of a request are not filled up.
        EXPECT_EQ(IFC_PutC0138(n, p, m, 0), 0);
        // Writing takes the list away from the message. Whoever still needs the numbers has to
        // copy them before the write.
        EXPECT_EQ(m->item_numbers.ids, nullptr); // released
        // The header takes the first 2255 characters of every message here, so offsets from this
        // point on count within the body.
        std::string body = w.text(n).substr(2255);
        // For the row 5, 3 this is 1792 + 18 = 1810. It asserts rather than expects, because the
        // cuts below need a body of at least the table's length.
        ASSERT_EQ(body.size(), 1792u + 6u * static_cast<size_t>(row.written));
        // The count is the last row of the table, three digits wide, so it starts at 1792 - 3 =
        // 1789.
        EXPECT_EQ(body.substr(1789, 3), N(row.written, 3));
        std::string numbers;
        // The expected numbers run from 1, so when the count is the smaller side it is the front
        // of the list that travels: 3 with five entries gives 1, 2, 3.
        for (int32_t k = 1; k <= row.written; ++k)
            numbers += N(k, 6);
        EXPECT_EQ(body.substr(1792), numbers);
    }
}

// Reading into the static structure: the order link is cleared, the list holds the numbers
// that arrived (no more than the count says, none past the end of the data), and the
// current lengths follow the rows.
TEST(C0138, ReadClearsTheOrderLinkAndTakesTheNumbersThatArrive) {
    // The count announced in the table, the raw digits sent behind it, and the list that should
    // result. The two are set apart on purpose of each row: five announced with two sent, two
    // announced with three sent, and one announced with only four of its six digits.
    struct Row {
        int32_t no_items;
        std::string numbers;
        std::vector<int32_t> list;
    } rows[] = {
        {5, N(11, 6) + N(22, 6), {11, 22}},            // the data ends first
        {2, N(11, 6) + N(22, 6) + N(33, 6), {11, 22}}, // the count ends the list
        {1, "0000", {}},                               // a number cut short is not read
        {0, N(11, 6), {}},
    };
    C0138Message *m = IFC_GetReqC0138();
    FixedField *fix = IFC_GetFixC0138();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.numbers);
        IFC_IniC0138(m);
        // Planted after the clear, so that the zeros checked below can come only from the read.
        // The structure is static, and a link from an earlier message would otherwise stay in it.
        m->ord_link = 4711;
        fix[0].length = 9;
        std::string wire = HeaderWire("C0138") + ItemTable(row.no_items) + row.numbers;
        // The lambda supplies the fourth argument of IFC_GetC0138, as ReadInto calls its operation
        // with three.
        int32_t left = ReadInto(wire, m, [](int32_t &l, char *&p, C0138Message *x) {
            return IFC_GetC0138(l, p, x, 0);
        });
        EXPECT_EQ(m->ord_link, 0);
        EXPECT_EQ(fix[0].length, 0);
        EXPECT_EQ(m->bib_link, 4711);
        // A number row reports its full width of 9 although 4711 has four digits. A text row, like
        // the next one, reports the text without its padding.
        EXPECT_EQ(fix[8].length, 9);
        EXPECT_EQ(fix[11].length, 7); // "BC-0001"
        // The count stays as it was sent even when fewer numbers arrive: 5 remains 5 with two in
        // the list. Code that walks the list has to go by item_numbers.count, not by no_items.
        EXPECT_EQ(m->no_items, row.no_items);
        std::vector<int32_t> got(m->item_numbers.ids, m->item_numbers.ids + m->item_numbers.count);
        EXPECT_EQ(got, row.list);
        // What was not taken stays unread. The second row sends 18 characters and takes two
        // numbers, which leaves 6; the third sends 4 and leaves all 4.
        EXPECT_EQ(left, static_cast<int32_t>(row.numbers.size() - 6 * row.list.size()));
        // Reading leaves the list with the message, unlike writing, so it is released here.
        LST_Free(&m->item_numbers);
    }
}

// C0136 holds 100 barcodes: a request that counts more is read as its first 100.
TEST(C0136, BarcodesBeyondTheHundredHeldAreNotRead) {
    // The count put on the wire and the count that should be in the message afterwards. The rows
    // 100 and 101 stand on either side of the bound.
    struct Row {
        int32_t sent, read;
    } rows[] = {{0, 0}, {1, 1}, {100, 100}, {101, 100}, {150, 100}, {9999, 100}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sent);
        // The 200 blanks are the two file and printer names of 100 characters each, which the
        // server reads past to get to the count.
        std::string wire = HeaderWire("C0136") + N(1, 2) + T("", 200) + N(row.sent, 4);
        // At most 150 barcodes are really appended. The row 9999 therefore announces far more than
        // the data holds, and the reader still has to stop at 100.
        int32_t present = std::min(row.sent, 150);
        for (int32_t k = 0; k < present; ++k)
            wire += T("BC-" + std::to_string(k), 30);
        auto m = std::make_unique<C0136Message>();
        IFC_IniC0136(m.get());
        int32_t left = ReadInto(wire, m.get(), IFC_GetC0136);
        // Here the count itself is brought down to what is held, so 0 to no_barcodes - 1 are valid
        // indexes into barcodes after a read.
        EXPECT_EQ(m->no_barcodes, row.read);
        // Barcodes beyond the bound are left in the data: with 150 present, 30 * 50 = 1500
        // characters remain, and with 101 just 30.
        EXPECT_EQ(left, 30 * (present - std::min(present, row.read)));
        // With no barcode read there is no last one, and the index below would be -1. Otherwise
        // the last slot in use is checked, which for 100 is slot 99 with "BC-99".
        if (row.read > 0) {
            EXPECT_EQ(std::string(m->barcodes[row.read - 1]), "BC-" + std::to_string(row.read - 1));
        }
    }
}

// Replies of fixed length and their landmarks.
TEST(HoldingsCodecs, RepliesKeepTheirLengths) {
    // C0105 without such an item: zeros in rows 2 to 4, the message in the header.
    auto c0105 = std::make_unique<C0105Message>();
    IFC_IniC0105(c0105.get());
    std::strcpy(c0105->barcode, "NO-SUCH");
    c0105->header.error_code = 20;
    std::strcpy(c0105->header.error_text, "No item with this barcode");
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0105(n, p, c0105.get());
    // The 50 are the barcode's 30 and the number rows of 9, 6 and 5. A failed lookup has the same
    // length as a successful one, so a front end tells them apart by the header.
    ASSERT_EQ(n, 2255 + 50);
    EXPECT_EQ(w.text(n).substr(2255), T("NO-SUCH", 30) + Rep("0", 20));
    EXPECT_EQ(w.text(n).substr(48, 6), "200000"); // error_code and error_control_id
    EXPECT_EQ(w.text(n).substr(55, 25), "No item with this barcode");

    // C0170: 420 characters after the request fields, the 6th to the 20th zeros.
    auto c0170 = std::make_unique<C0170Message>();
    // This clear empties just the header. The blanks and zeros expected below also rest on
    // make_unique value-initialising the rest of the message.
    IFC_IniC0170(c0170.get());
    // The buffer is used again, so the count and the pointer both have to go back to the start.
    // Text from the longer or shorter message before is cut off by w.text(n).
    n = 0;
    p = w.begin();
    IFC_PutC0170(n, p, c0170.get(), 0);
    // The 15 are doc_number with 9 and item_sequence with 6; the 420 split into 5 blanks, 15 zeros
    // and 400 blanks.
    ASSERT_EQ(n, 2255 + 15 + 420);
    std::string after = w.text(n).substr(2255 + 15);
    EXPECT_EQ(after.substr(0, 5), T("", 5));
    EXPECT_EQ(after.substr(5, 15), Rep("0", 15));
    EXPECT_EQ(after.substr(20), T("", 400));

    // C0136: 102 characters.
    auto c0136 = std::make_unique<C0136Message>();
    IFC_IniC0136(c0136.get());
    // Set so that the length check means something: with three barcodes counted the reply is still
    // 2 for print_id plus 100 for prtfile.
    c0136->no_barcodes = 3;
    n = 0;
    p = w.begin();
    IFC_PutC0136(n, p, c0136.get());
    EXPECT_EQ(n, 2255 + 102);
}

// Clears: C0170 and C0174 empty the header only; C0138 sets up its list; C0136 empties all 100
// barcodes.
TEST(HoldingsCodecs, ClearEmptiesWhatTheCodeSays) {
    auto t = std::make_unique<C0170Message>();
    // Body fields are filled along with the header, to show that the clear leaves them standing. A
    // caller that uses such a message again has to reset them itself.
    t->doc_number = 7;
    std::strcpy(t->item_root, "root");
    std::strcpy(t->header.service, "C0170");
    IFC_IniC0170(t.get());
    EXPECT_STREQ(t->header.service, "");
    EXPECT_EQ(t->doc_number, 7);
    EXPECT_STREQ(t->item_root, "root");

    auto l = std::make_unique<C0174Message>();
    std::strcpy(l->bar_text, "label");
    std::strcpy(l->header.action, "BY-DOCNO");
    IFC_IniC0174(l.get());
    EXPECT_STREQ(l->header.action, "");
    EXPECT_STREQ(l->bar_text, "label");

    auto b = std::make_unique<C0136Message>();
    // The last slot, because a clear that stopped short of the hundredth barcode would leave this
    // one behind.
    std::strcpy(b->barcodes[99], "last");
    b->no_barcodes = 100;
    IFC_IniC0136(b.get());
    EXPECT_STREQ(b->barcodes[99], "");
    EXPECT_EQ(b->no_barcodes, 0);

    C0138Message *m = IFC_GetReqC0138();
    // The static message keeps its fields through a clear, so values of an earlier message stay
    // until a read or an assignment replaces them.
    std::strcpy(m->f120, "kept");
    IFC_IniC0138(m);
    EXPECT_NE(m->item_numbers.ids, nullptr);
    EXPECT_EQ(m->item_numbers.count, 0u);
    EXPECT_EQ(m->item_numbers.capacity, 500);
    EXPECT_STREQ(m->f120, "kept");
    IFC_IniC0138(m); // a second clear releases the first list
    // Releases the list of the second clear, so that the static message goes on to the next test
    // without one.
    LST_Free(&m->item_numbers);
}

// Traces: C0108 the header and doc_number, C0182 the header and its two request fields,
// C0138 the header only; the others every field.
TEST(HoldingsCodecs, TracesShowTheirFields) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        // Texts that must and must not occur anywhere in the trace. A name is followed by a blank
        // and dots up to 20 characters: "doc_number " is 11 and takes 9 dots. The closing newline
        // in most of the shown texts pins the whole value, so 47110 would not pass for 4711. The
        // password line must show asterisks in place of the value.
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0108),
         {{"doc_number", "4711"}, {"printer_name", "LASER-1"}, {"printfile", "f.prt"}},
         {"doc_number .........4711\n", "user_password ......**********\n"},
         {"LASER-1", "f.prt", "print_id"}},
        {TRIP_CODEC(C0182),
         {{"doc_number", "4711"}, {"item_sequence", "10"}, {"title", "A title"}},
         {"doc_number .........4711\n", "item_sequence ......10\n"},
         {"A title", "barcode"}},
        {TRIP_CODEC(C0138),
         {{"f120", "BC-0001"}, {"bib_link", "4711"}},
         {"service ............C0138\n"},
         {"BC-0001", "4711", "bib_link"}},
        {TRIP_CODEC(C0136),
         {{"no_barcodes", "2"}, {"barcodes[0]", "B1"}, {"barcodes[1]", "B2"}},
         {"no_barcodes ........2\n", "  barcodes[ 0] .....B1\n", "  barcodes[ 1] .....B2\n",
          "printer_name ......."},
         {"barcodes[ 2]"}},
        {TRIP_CODEC(C0102),
         {{"hol_text", "$$aMAIN"}, {"reply", "0003abc"}},
         {"hol_text ...........$$aMAIN\n", "reply.leng .........7\n",
          "reply.data .......0003abc\n"},
         {}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        // Fills the header first, since every trace begins with it and the service and password
        // lines are among the expected texts.
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string out = trip::Trace(row.codec, m.m);
        // The whole trace is printed on failure, as a missing text is often there with different
        // padding.
        for (const std::string &s : row.shown)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
        // The numbers are not looked at here. Among these rows only C0138 has a list to take.
        TakeList(m.m, row.codec.code);
    }
}
