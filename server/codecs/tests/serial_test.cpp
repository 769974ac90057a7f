// Subscription, issue and claim codecs: golden round trips of every code in both directions,
// the issue sequence list of C0306, the arrival request of C0309, the 24 tree texts, the
// fixed-field tables, clear and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/serial.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// The issue table of C0307, 747 characters.
const char *kC0307Cols =
    "X200 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 X20 X1 "
    "X20 X1 X20 X1 X30 X1 X8 X1 X100 X1 X100 X1 N9 X1 X1 N9 X1 X2 X1 X2 X1 X1 X1 X1 X1";
// Keys are column numbers counted from 1 in kC0307Cols, unlike the probes further down, which
// count from 0. Column 37 is N9, so its "88" travels as nine digits; columns without an entry go
// out empty.
const std::map<int, std::string> kC0307Values = {
    {1, "Vol. 12 no. 3 (2026)"},
    {3, "12"},
    {5, "3"},
    {9, "2026"},
    {19, "Spring"},
    {29, "Arrived"},
    {33, "Copy note"},
    {37, "88"},
    {40, "5"},
    {42, "01"},
    {44, "NW"},
    {49, "Z"},
};
// The same values under their member names, which is how a case sets and checks them. An entry
// here and its column above must change together: hol_doc_number is column 37, and the number in
// spare_40 is its column.
const std::vector<trip::Field> kC0307Fields = {
    {"f125", "Vol. 12 no. 3 (2026)"},
    {"fa82", "12"},
    {"fa70", "3"},
    {"fa75_d", "2026"},
    {"fa85", "Spring"},
    {"fa40", "Arrived"},
    {"fa71", "Copy note"},
    {"hol_doc_number", "88"},
    {"spare_40", "5"},
    {"fa95", "01"},
    {"fa97", "NW"},
    {"spare_49", "Z"},
};

// The arrival table of C0309, 1276 characters.
const char *kC0309Cols = "N9 N6 X1 X30 X8 X1 X80 X1 X80 X1 X30 X100 X100 X300 X5 X5 X5 X2 X2 "
                         "X20 X20 X20 X20 X20 X20 X20 X20 X20 X20 X20 X20 X20 X30 X1 X200 N9 "
                         "X1 N9";
// Counted from 1 like the C0307 values. The barcode is column 4 and starts 16 characters into the
// table, after 9, 6 and 1, an offset that the early-end test of C0309 relies on.
const std::map<int, std::string> kC0309Values = {
    {1, "4711"},           {2, "15"},    {3, "Y"},   {4, "BC-000015"},
    {7, "Shelf 4"},        {15, "MAIN"}, {18, "01"}, {20, "12"},
    {35, "Vol. 12 no. 3"}, {36, "88"},   {38, "9"},
};
const std::vector<trip::Field> kC0309Fields = {
    {"doc_number", "4711"},   {"item_sequence", "15"}, {"arrival_flag", "Y"},
    {"barcode", "BC-000015"}, {"f100_a", "Shelf 4"},   {"sub_library", "MAIN"},
    {"fa95", "01"},           {"fa82", "12"},          {"f125", "Vol. 12 no. 3"},
    {"hol_doc_number", "88"}, {"spare_38", "9"},
};

// The fields of a, with those of b added or, where a names them already, replacing them.
std::vector<trip::Field> Plus(std::vector<trip::Field> a, const std::vector<trip::Field> &b) {
    // a is a copy, so the shared request lists stay as they are. A replaced field keeps its place
    // and a new one goes to the end. For C0302, line_number "0" becomes "3" in place, while
    // no_lines is appended.
    for (const trip::Field &f : b) {
        bool found = false;
        for (trip::Field &g : a)
            if (g.name == f.name) {
                g.value = f.value;
                found = true;
            }
        if (!found) a.push_back(f);
    }
    return a;
}

// 34 characters that the codecs carry as one run. The length matters in
// FilledListAreaTravelsAtItsUsedLength, where the fields after the area move with it.
const std::string kLines = "0016Expected issue0014Another line";

std::vector<trip::Case> Cases() {
    const std::vector<trip::Field> c0301 = {{"doc_number", "4711"},
                                            {"copy_sequence", "2"},
                                            {"sequence", "3"},
                                            {"spare_text", "ABCDEFGH"}};
    // 25 characters of request rows and then three counters of six digits. Those 18 are what the
    // receiver of the request leaves unread. The reply has the same bytes but reads the counters
    // as well.
    const std::string c0301Body =
        N(4711, 9) + N(2, 5) + N(3, 3) + "ABCDEFGH" + N(0, 6) + N(0, 6) + N(0, 6);

    const std::vector<trip::Field> c0302 = {{"doc_number", "4711"}, {"item_sequence", "12"},
                                            {"group_key", "GRP-1"}, {"group_mode", "SUBLIB"},
                                            {"line_number", "0"},   {"start", "41"}};
    // Holds the request's line_number 0. The reply sets it to 3, so the C0302 and C0308 replies
    // spell their rows out again, while C0303 leaves it at 0 and can reuse its keys.
    const std::string c0302Keys =
        N(4711, 9) + N(12, 6) + T("GRP-1", 20) + T("SUBLIB", 20) + N(0, 6) + N(41, 6);
    const std::vector<trip::Field> c0302Reply = {
        {"line_number", "3"}, {"no_lines", "2"}, {"total_no_lines", "42"}, {"list_lines", kLines}};

    const std::vector<trip::Field> c0303 = {{"doc_number", "4711"}, {"copy_sequence", "2"},
                                            {"sequence", "1"},      {"order_number", "ORD-77"},
                                            {"sort_key", "1"},      {"line_number", "0"},
                                            {"start", "0"}};
    const std::string c0303Keys =
        N(4711, 9) + N(2, 5) + N(1, 3) + T("ORD-77", 30) + T("1", 20) + N(0, 6) + N(0, 6);

    const std::vector<trip::Field> c0306 = {{"print_id", "3"},      {"printer_name", "SLIPS"},
                                            {"issue_key", "KEY-A"}, {"doc_number", "4711"},
                                            {"item_sequence", "5"}, {"select_flag", "Y"}};
    // 237 characters, with the print file left blank. no_lines follows and brings the start of the
    // list area to 241, the offset used by the C0306 tests below.
    const std::string c0306Head =
        N(3, 2) + T("", 100) + T("SLIPS", 100) + T("KEY-A", 20) + N(4711, 9) + N(5, 6);

    const std::vector<trip::Field> c0307 = Plus({{"issue_key", "ISS-1"},
                                                 {"doc_number", "4711"},
                                                 {"item_sequence", "15"},
                                                 {"spare_number", "7"},
                                                 {"spare_flag", "A"},
                                                 {"spare_text", "spare one"},
                                                 {"spare_text_2", "two"},
                                                 {"spare_flag_2", "B"},
                                                 {"spare_flag_3", "C"}},
                                                kC0307Fields);
    // The list area lies in the middle of the message and is padded to 50000 even when it holds 14
    // characters, so the rows behind it keep their positions. The body is 52789 characters long in
    // both directions: 39 before the area, 2003 after it and the table of 747.
    auto c0307Body = [&](const std::string &lines) {
        return T("ISS-1", 20) + N(4711, 9) + N(15, 6) + N(7, 4) + T(lines, 50000) + "A" +
               T("spare one", 1000) + T("two", 1000) + "B" + "C" +
               trip::TableOfValues(kC0307Cols, kC0307Values);
    };

    const std::vector<trip::Field> c0308 = {
        {"doc_number", "4711"}, {"item_sequence", "15"}, {"copy_sequence", "2"}, {"sequence", "1"},
        {"spare_text", "kept"}, {"sort_key", "2"},       {"line_number", "0"},   {"start", "1"}};
    // The spare text takes 1000 of these 1055 characters and lies in front of sort_key, so it has
    // to be sent at full width although it holds one short word.
    const std::string c0308Keys = N(4711, 9) + N(15, 6) + N(2, 5) + N(1, 3) + T("kept", 1000) +
                                  T("2", 20) + N(0, 6) + N(1, 6);

    const std::vector<trip::Field> c0309 =
        Plus({{"print_id", "1"}, {"printer_name", "LABELS"}, {"list_flag", "Y"}}, kC0309Fields);
    // 202 characters for the printing rows, then the arrival table of 1276. Request and reply
    // differ from here on, and in the reply's print file.
    const std::string c0309Head =
        N(1, 2) + T("", 100) + T("LABELS", 100) + trip::TableOfValues(kC0309Cols, kC0309Values);

    const std::vector<trip::Field> c0310 = {{"doc_number", "4711"},
                                            {"item_sequence", "0"},
                                            {"copy_sequence", "2"},
                                            {"sequence", "1"},
                                            {"spare_text", "SPARE"}};
    const std::string c0310Keys = N(4711, 9) + N(0, 6) + N(2, 5) + N(1, 3) + T("SPARE", 20);

    const std::vector<trip::Field> c0317 = {{"print_id", "4"},
                                            {"printer_name", "LETTERS"},
                                            {"doc_number", "4711"},
                                            {"item_sequence", "15"},
                                            {"claim_sequence", "2"},
                                            {"claim_format", "01"},
                                            {"claim_date", "20261221"},
                                            {"claim_text", "Issue not received"},
                                            {"vendor_reply", "Sent again"},
                                            {"vendor_reply_date", "20261222"},
                                            {"expected_arrival_date", "20270105"}};
    // The print file is the one row in which request and reply differ. A blank one still takes its
    // 100 characters, so both bodies are 648 characters long.
    auto c0317Body = [](const std::string &printfile) {
        return N(4, 2) + T(printfile, 100) + T("LETTERS", 100) + N(4711, 9) + N(15, 6) + N(2, 5) +
               "01" + "20261221" + T("Issue not received", 200) + T("Sent again", 200) +
               "20261222" + "20270105";
    };

    const std::vector<trip::Field> c0335 = {{"find_value", "0028-0836"}, {"find_index", "ISSN"}};
    const std::vector<trip::Field> c0335Reply = {{"doc_number", "4711"},
                                                 {"item_sequence", "0"},
                                                 {"set_flag", "Y"},
                                                 {"set_library", "ABC50"},
                                                 {"set_number", "12"}};
    // The receiver of the request stops after these 220 characters. The 27 it leaves are the
    // result rows: 9, 6, 1, 5 and 6.
    const std::string c0335Keys = T("0028-0836", 200) + T("ISSN", 20);

    const std::vector<trip::Field> c0337 = {
        {"doc_number", "4711"}, {"item_sequence", "15"}, {"copy_sequence", "2"}, {"sequence", "1"}};
    // 23 characters of keys. C0337 adds 20 node texts of 50 characters to them, C0339 one flag and
    // texts of 100, 100 and 200; the requests carry those as 1000 and 401 blanks that are left
    // unread.
    const std::string c0337Keys = N(4711, 9) + N(15, 6) + N(2, 5) + N(1, 3);

    const std::vector<trip::Field> c0339 = c0337;
    const std::vector<trip::Field> c0345 = {{"vendor_code", "V-100"}, {"vendor_extra", "X1"}};

    // Side 1 writes the requests and side 0 the replies. The last number of a case is what the
    // reader leaves over: the blank reply rows for most requests, such as 4 + 6 = 10 for C0302 and
    // 200 + 30 = 230 for C0345. C0306 leaves 6 in both directions, the "000000" that ends its
    // issue list.
    return {
        {"C0301 request", TRIP_CODEC(C0301), 1, c0301, c0301Body, c0301, 18},
        // The counters stay 0 and travel as "000000".
        {"C0301 reply", TRIP_CODEC(C0301), 0,
         Plus(c0301, {{"counter_1", "0"}, {"counter_2", "0"}, {"counter_3", "0"}}), c0301Body,
         Plus(c0301, {{"counter_1", "0"}, {"counter_2", "0"}, {"counter_3", "0"}}), 0},

        {"C0302 request", TRIP_CODEC(C0302), 1, c0302, c0302Keys + N(0, 4) + N(0, 6), c0302, 10},
        {"C0302 reply", TRIP_CODEC(C0302), 0, Plus(c0302, c0302Reply),
         N(4711, 9) + N(12, 6) + T("GRP-1", 20) + T("SUBLIB", 20) + N(3, 6) + N(41, 6) + N(2, 4) +
             N(42, 6) + kLines,
         Plus(c0302, c0302Reply), 0},

        {"C0303 request", TRIP_CODEC(C0303), 1, c0303, c0303Keys + N(0, 4) + N(0, 6), c0303, 10},
        {"C0303 reply", TRIP_CODEC(C0303), 0,
         Plus(c0303, {{"no_lines", "2"}, {"total_no_lines", "2"}, {"list_lines", kLines}}),
         c0303Keys + N(2, 4) + N(2, 6) + kLines,
         Plus(c0303, {{"no_lines", "2"}, {"total_no_lines", "2"}, {"list_lines", kLines}}), 0},

        // The request reads past no_lines and the 50000 characters of the list area.
        {"C0306 request", TRIP_CODEC(C0306), 1, c0306,
         c0306Head + N(0, 4) + std::string(50000, ' ') + "Y" + "000000", c0306, 6},
        // Empty area and list: 50000 blanks, the request's select_flag, "000000".
        {"C0306 reply", TRIP_CODEC(C0306), 0, Plus(c0306, {{"printfile", "/print/slips.prt"}}),
         N(3, 2) + T("/print/slips.prt", 100) + T("SLIPS", 100) + T("KEY-A", 20) + N(4711, 9) +
             N(5, 6) + N(0, 4) + std::string(50000, ' ') + "Y" + "000000",
         Plus(c0306, {{"printfile", "/print/slips.prt"}}), 6},

        {"C0307 request", TRIP_CODEC(C0307), 1, c0307, c0307Body(""), c0307, 0},
        {"C0307 reply", TRIP_CODEC(C0307), 0, Plus(c0307, {{"issue_lines", "0010Issue line"}}),
         c0307Body("0010Issue line"), Plus(c0307, {{"issue_lines", "0010Issue line"}}), 0},

        {"C0308 request", TRIP_CODEC(C0308), 1, c0308, c0308Keys + N(0, 4) + N(0, 6), c0308, 10},
        {"C0308 reply", TRIP_CODEC(C0308), 0,
         Plus(c0308, {{"line_number", "7"},
                      {"no_lines", "2"},
                      {"total_no_lines", "9"},
                      {"list_lines", kLines}}),
         N(4711, 9) + N(15, 6) + N(2, 5) + N(1, 3) + T("kept", 1000) + T("2", 20) + N(7, 6) +
             N(1, 6) + N(2, 4) + N(9, 6) + kLines,
         Plus(c0308, {{"line_number", "7"},
                      {"no_lines", "2"},
                      {"total_no_lines", "9"},
                      {"list_lines", kLines}}),
         0},

        // A front end's request: 50004 characters stand in for the reply's lines.
        {"C0309 request", TRIP_CODEC(C0309), 1, c0309,
         c0309Head + N(0, 4) + std::string(50000, ' ') + "Y", c0309, 0},
        // The reply ends with the lines; list_flag does not come back.
        {"C0309 reply", TRIP_CODEC(C0309), 0,
         Plus(c0309,
              {{"printfile", "/print/label.prt"}, {"no_lines", "1"}, {"list_lines", kLines}}),
         N(1, 2) + T("/print/label.prt", 100) + T("LABELS", 100) +
             trip::TableOfValues(kC0309Cols, kC0309Values) + N(1, 4) + kLines,
         Plus({{"print_id", "1"},
               {"printer_name", "LABELS"},
               {"printfile", "/print/label.prt"},
               {"no_lines", "1"},
               {"list_lines", kLines}},
              kC0309Fields),
         0},

        {"C0310 request", TRIP_CODEC(C0310), 1, c0310, c0310Keys + N(0, 4), c0310, 4},
        {"C0310 reply", TRIP_CODEC(C0310), 0,
         Plus(c0310, {{"no_lines", "2"}, {"list_lines", kLines}}), c0310Keys + N(2, 4) + kLines,
         Plus(c0310, {{"no_lines", "2"}, {"list_lines", kLines}}), 0},

        {"C0317 request", TRIP_CODEC(C0317), 1, c0317, c0317Body(""), c0317, 0},
        {"C0317 reply", TRIP_CODEC(C0317), 0, Plus(c0317, {{"printfile", "/print/claim.prt"}}),
         c0317Body("/print/claim.prt"), Plus(c0317, {{"printfile", "/print/claim.prt"}}), 0},

        {"C0335 request", TRIP_CODEC(C0335), 1, c0335,
         c0335Keys + N(0, 9) + N(0, 6) + " " + T("", 5) + N(0, 6), c0335, 27},
        {"C0335 reply", TRIP_CODEC(C0335), 0, Plus(c0335, c0335Reply),
         c0335Keys + N(4711, 9) + N(0, 6) + "Y" + "ABC50" + N(12, 6), Plus(c0335, c0335Reply), 0},

        {"C0337 request", TRIP_CODEC(C0337), 1, c0337, c0337Keys + std::string(1000, ' '), c0337,
         1000},
        {"C0337 reply", TRIP_CODEC(C0337), 0,
         Plus(c0337, {{"node_texts[0]", "Subscription 2 (12)"}, {"node_texts[19]", "Claims (1)"}}),
         c0337Keys + T("Subscription 2 (12)", 50) + std::string(18 * 50, ' ') + T("Claims (1)", 50),
         Plus(c0337, {{"node_texts[0]", "Subscription 2 (12)"}, {"node_texts[19]", "Claims (1)"}}),
         0},

        {"C0339 request", TRIP_CODEC(C0339), 1, c0339, c0337Keys + std::string(401, ' '), c0339,
         401},
        {"C0339 reply", TRIP_CODEC(C0339), 0, Plus(c0339, {{"bar_text", "Nature 12 (2026) 3"}}),
         c0337Keys + " " + T("", 100) + T("", 100) + T("Nature 12 (2026) 3", 200),
         Plus(c0339, {{"bar_text", "Nature 12 (2026) 3"}}), 0},

        {"C0345 request", TRIP_CODEC(C0345), 1, c0345, T("V-100", 20) + T("X1", 5) + T("", 230),
         c0345, 230},
        {"C0345 reply", TRIP_CODEC(C0345), 0,
         Plus(c0345, {{"vendor_name", "Periodicals Ltd."}, {"vendor_extra_copy", "X1"}}),
         T("V-100", 20) + T("X1", 5) + T("Periodicals Ltd.", 200) + T("X1", 30),
         Plus(c0345, {{"vendor_name", "Periodicals Ltd."}, {"vendor_extra_copy", "X1"}}), 0},
    };
}

// Keeps a message on the heap, zeroed at the start by make_unique. It deletes the structure and
// nothing more, so lists and data areas set up by a clear must be released by a write or freed by
// the test.
template <typename M> struct Owned {
    std::unique_ptr<M> m = std::make_unique<M>();
    M *operator->() { return m.get(); }
    M *get() { return m.get(); }
};

} // namespace

TEST(SerialCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(SerialCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// The issue sequences follow select_flag, at most 4999 of them, and "000000" ends them; the
// write releases the list (and the data area).
TEST(C0306, IssueSequenceListIsCutAbove4999AndEnded) {
    // The rows stand on both sides of the limit: 4999 entries are written in full, while 5000 and
    // 6200 both end at 4999.
    struct Row {
        int entries;
        int written;
    } rows[] = {{0, 0}, {1, 1}, {3, 3}, {4999, 4999}, {5000, 4999}, {6200, 4999}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entries);
        Owned<C0306Message> m;
        IFC_IniC0306(m.get());
        FillHeader(&m->header, "C0306");
        std::strcpy(m->select_flag, "A");
        // Entries start at 100 because an entry of 0 would be written as "000000" and look like
        // the end mark. Rising values also show which end of a long list is cut: the first 4999
        // must arrive, so the last one written is 5098.
        for (int i = 0; i < row.entries; ++i)
            ASSERT_EQ(LST_Put(&m->issue_sequences, 100 + i), 0);
        // The longest message here is 82497 characters: 2255 + 241 + 50000 + 1, then 4999 entries
        // and the end mark of 6 each. The buffer is given a size well above that.
        codec_test::Wire w(400000);
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0306(n, p, m.get());
        // The write releases both, so a second write of the same message would need a new clear
        // and new content first.
        EXPECT_EQ(m->issue_sequences.ids, nullptr);
        EXPECT_EQ(m->list_lines.data, nullptr);
        std::string expect = std::string(50000, ' ') + "A";
        for (int i = 0; i < row.written; ++i)
            expect += N(100 + i, 6);
        expect += "000000";
        // Stops the test on a wrong length, before the comparison cuts the text at a fixed offset.
        // 2255 is the header and 241 the rows up to the list area.
        ASSERT_EQ(n, static_cast<int32_t>(2255 + 241 + expect.size()));
        // Compares through a function that returns true or false, since a failing EXPECT_EQ would
        // print two texts of up to 80000 characters.
        EXPECT_TRUE(trip::SameBytes(w.text(n).substr(2255 + 241), expect));
    }
}

// A list area that the handler filled goes out at its used length, moving the later fields.
TEST(C0306, FilledListAreaTravelsAtItsUsedLength) {
    Owned<C0306Message> m;
    IFC_IniC0306(m.get());
    FillHeader(&m->header, "C0306");
    std::strcpy(m->select_flag, "Y");
    LST_Put(&m->issue_sequences, 7);
    // Replaces the blanks sent for an empty area by 34 characters, so select_flag starts at 2255 +
    // 241 + 34 = 2530 in the message and not at 52496. A reader cannot rely on a fixed offset for
    // it.
    MEM_DataMove(&m->list_lines, static_cast<uint32_t>(kLines.size()), kLines.data());
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0306(n, p, m.get());
    // The comparison runs from no_lines to the end of the message, so anything after the end mark
    // would fail it. no_lines stays 0 because the write does not derive it from the area.
    EXPECT_EQ(w.text(n).substr(2255 + 237), N(0, 4) + kLines + "Y" + N(7, 6) + "000000");
}

// A request that ends before list_flag reads it empty; its other fields are those present.
TEST(C0309, RequestEndingEarlyReadsTheRestEmpty) {
    // A complete request of 53738 characters, with list_flag as its last one. Cutting off a single
    // character is therefore enough to lose the flag.
    std::string full = HeaderWire("C0309") + N(1, 2) + T("", 100) + T("LABELS", 100) +
                       trip::TableOfValues(kC0309Cols, kC0309Values) + N(0, 4) +
                       std::string(50000, ' ') + "Y";
    // The cuts fall just before the flag, inside the blanks, five characters into the barcode,
    // right before the table, and inside the header. Barcode "BC-000015" cut after five characters
    // reads as "BC-00", so a field that is cut keeps its part.
    struct Row {
        size_t cut;
        const char *flag;
        int32_t doc;
        const char *barcode;
    } rows[] = {
        {full.size(), "Y", 4711, "BC-000015"},
        {full.size() - 1, "", 4711, "BC-000015"},
        {full.size() - 30000, "", 4711, "BC-000015"},
        {2255 + 202 + 9 + 6 + 1 + 5, "", 4711, "BC-00"},
        {2255 + 202, "", 0, ""},
        {100, "", 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.cut);
        C0309Message *m = IFC_GetReqC0309();
        IFC_IniC0309(m);
        // Set after the clear, so that an empty flag can only come from the read. Without it the
        // clear alone would satisfy the check.
        std::strcpy(m->list_flag, "N");
        std::string data = full.substr(0, row.cut);
        // A vector of the exact length has no terminating zero behind it, unlike the string. A
        // read past the end then leaves the allocation, where a memory checker can see it.
        std::vector<char> exact(data.begin(), data.end());
        int32_t left = static_cast<int32_t>(exact.size());
        char *q = exact.data();
        IFC_GetC0309(left, q, m);
        EXPECT_EQ(left, 0);
        // The position and the remaining count have to agree: at 0 left, q stands just behind the
        // last character, also when the request ended in the middle of a field.
        EXPECT_EQ(q, exact.data() + exact.size());
        EXPECT_STREQ(m->list_flag, row.flag);
        EXPECT_EQ(m->doc_number, row.doc);
        EXPECT_STREQ(m->barcode, row.barcode);
        // Every row is set by the read, so a short request leaves no stale value.
        EXPECT_EQ(IFC_GetFixC0309()[3].length, static_cast<int32_t>(std::strlen(row.barcode)));
    }
}

// The static structures carry their tables: row count, wire width, references and controls
// as the issue record maps them; the read on the static structure sets the current lengths.
TEST(SerialCodecs, FixedFieldTablesOfTheStaticStructures) {
    // Expected shape of a table and one probed row of it. The probe counts from 0, so 8 is column
    // 9, the "2026" of kC0307Values, and 36 is column 37, hol_doc_number.
    struct Row {
        const char *code;
        FixedField *table;
        int rows;
        int width;
        int probe;       // 0-based row
        const char *ref; // its reference, null for none
        int control;
    } rows[] = {
        {"C0307", IFC_GetFixC0307(), 49, 747, 8, "A75$d", 0},
        {"C0307", IFC_GetFixC0307(), 49, 747, 36, "HOL$L", 0},
        {"C0307", IFC_GetFixC0307(), 49, 747, 48, nullptr, 0},
        {"C0309", IFC_GetFixC0309(), 38, 1276, 1, "BIB$s", 0},
        {"C0309", IFC_GetFixC0309(), 38, 1276, 3, "120", 4},
        {"C0309", IFC_GetFixC0309(), 38, 1276, 33, nullptr, 52},
        {"C0309", IFC_GetFixC0309(), 38, 1276, 35, "HOL$L", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.code) + " row " + std::to_string(row.probe + 1));
        // A row without a value pointer ends the table and is not counted. A table lacking that
        // row would send this loop past its end.
        int n = 0, width = 0;
        while (row.table[n].value != nullptr)
            width += row.table[n++].width;
        EXPECT_EQ(n, row.rows);
        EXPECT_EQ(width, row.width);
        if (row.ref == nullptr)
            EXPECT_EQ(row.table[row.probe].ref, nullptr);
        else
            EXPECT_STREQ(row.table[row.probe].ref, row.ref);
        EXPECT_EQ(row.table[row.probe].control_id, row.control);
    }

    // The named operations on the static structure: the table's own current lengths.
    std::string wire = HeaderWire("C0307") + T("ISS", 20) + N(4711, 9) + N(1, 6) + N(0, 4) +
                       std::string(50000, ' ') + "A" + T("", 1000) + T("", 1000) + "BC" +
                       trip::TableOfValues(kC0307Cols, kC0307Values);
    // The read has to go into the static structure, because the table returned by IFC_GetFixC0307
    // describes that one. A read into a message of the test's own would leave nothing to check in
    // its lengths.
    C0307Message *m = IFC_GetReqC0307();
    IFC_IniC0307(m);
    int32_t left = static_cast<int32_t>(wire.size());
    char *q = wire.data();
    IFC_GetC0307(left, q, m);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(m->f125, "Vol. 12 no. 3 (2026)");
    EXPECT_EQ(m->hol_doc_number, 88);
    FixedField *fix = IFC_GetFixC0307();
    // Text rows report the characters in use, 20 for the volume text in a field of 200. Number
    // rows report their width, so 88 and 5 both give 9, and a length of 0 marks an empty text.
    EXPECT_EQ(fix[0].length, 20); // text: its length
    EXPECT_EQ(fix[36].length, 9); // number 88: the width
    EXPECT_EQ(fix[1].length, 0);  // empty text
    EXPECT_EQ(fix[39].length, 9); // 5
}

// The clear empties header and plain fields; the fixed-field rows of C0307 and C0309 stay,
// since every read sets them.
TEST(SerialCodecs, ClearLeavesTheTablesOfTheStaticStructures) {
    C0307Message *s7 = IFC_GetReqC0307();
    std::strcpy(s7->issue_key, "KEY");
    s7->doc_number = 5;
    std::strcpy(s7->f125, "stays");
    s7->hol_doc_number = 9;
    // The values on both sides of the rule are set first: issue_key and doc_number have to go,
    // f125 and hol_doc_number are table rows and have to stay. Code that fills these tables
    // without a read must therefore empty them itself.
    IFC_IniC0307(s7);
    EXPECT_STREQ(s7->issue_key, "");
    EXPECT_EQ(s7->doc_number, 0);
    EXPECT_STREQ(s7->f125, "stays");
    EXPECT_EQ(s7->hol_doc_number, 9);
    EXPECT_NE(s7->issue_lines.data, nullptr);
    EXPECT_GE(s7->issue_lines.size, 50000u);
    // No write follows the clear here, so the area it set up is freed by hand.
    MEM_DataFree(&s7->issue_lines);

    C0309Message *s9 = IFC_GetReqC0309();
    std::strcpy(s9->printer_name, "P");
    std::strcpy(s9->list_flag, "Y");
    std::strcpy(s9->barcode, "stays");
    IFC_IniC0309(s9);
    EXPECT_STREQ(s9->printer_name, "");
    EXPECT_STREQ(s9->list_flag, "");
    EXPECT_STREQ(s9->barcode, "stays");
    MEM_DataFree(&s9->list_lines);

    Owned<C0306Message> m6;
    IFC_IniC0306(m6.get());
    // Room for 5000 entries covers the 4999 that a write sends. The check accepts more, since the
    // list may be given a larger start size.
    EXPECT_GE(m6->issue_sequences.capacity, 5000);
    EXPECT_EQ(m6->issue_sequences.count, 0u);
    LST_Put(&m6->issue_sequences, 1);
    IFC_IniC0306(m6.get()); // a second clear starts a fresh list
    EXPECT_EQ(m6->issue_sequences.count, 0u);
    // Both are released by hand, as no IFC_PutC0306 runs here to do it.
    LST_Free(&m6->issue_sequences);
    MEM_DataFree(&m6->list_lines);

    Owned<C0337Message> m37;
    // Fills all the texts first, so that a clear which reaches just the first of them would fail
    // the second loop.
    for (auto &t : m37->node_texts)
        std::strcpy(t, "x");
    IFC_IniC0337(m37.get());
    for (auto &t : m37->node_texts)
        EXPECT_STREQ(t, "");
}

// Trace prints: the fields each code shows, the password masked, C0317 at column 25.
TEST(SerialCodecs, TracePrintsTheNamedFields) {
    // The value follows a label padded with dots to 20 characters, as in "copy_sequence ......2",
    // and to 25 in C0317, where the name expected_arrival_date alone has 21. The shown texts
    // include the line end, so a value with extra characters after it fails. Hidden "\nsequence "
    // starts with a line end because copy_sequence, which C0310 does print, ends in the same word.
    struct Row {
        const char *what;
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } rows[] = {
        {"C0301",
         TRIP_CODEC(C0301),
         {{"doc_number", "4711"}, {"copy_sequence", "2"}},
         {"doc_number .........4711\n"},
         {"copy_sequence", "counter_1"}},
        {"C0302",
         TRIP_CODEC(C0302),
         {{"doc_number", "4711"}, {"list_lines", "0004ABCD"}},
         {"doc_number .........4711\n"},
         {"group_key", "list_lines"}},
        {"C0306",
         TRIP_CODEC(C0306),
         {{"print_id", "3"}},
         {"service ............C0306\n"},
         {"print_id", "issue_sequences"}},
        {"C0307",
         TRIP_CODEC(C0307),
         {{"doc_number", "4711"}, {"f125", "Vol"}},
         {"doc_number .........4711\n"},
         {"issue_key", "f125", "Vol"}},
        {"C0308",
         TRIP_CODEC(C0308),
         {{"doc_number", "1"}, {"sequence", "3"}, {"start", "9"}},
         {"doc_number .........1\n", "item_sequence ......0\n", "copy_sequence ......0\n",
          "sequence ...........3\n"},
         {"start", "spare_text"}},
        {"C0309", TRIP_CODEC(C0309), {{"barcode", "BC-1"}}, {}, {"barcode", "BC-1", "print_id"}},
        {"C0310",
         TRIP_CODEC(C0310),
         {{"copy_sequence", "2"}},
         {"copy_sequence ......2\n"},
         {"\nsequence ", "spare_text"}},
        {"C0317",
         TRIP_CODEC(C0317),
         {{"print_id", "4"}, {"claim_text", "Missing"}},
         {"print_id ................4\n", "claim_text ..............Missing\n",
          "expected_arrival_date ...\n"},
         {}},
        {"C0335", TRIP_CODEC(C0335), {{"find_value", "ISSN"}}, {}, {"find_value"}},
        {"C0337",
         TRIP_CODEC(C0337),
         {{"sequence", "1"}, {"node_texts[0]", "Node"}},
         {"sequence ...........1\n"},
         {"node_texts", "Node"}},
        {"C0339",
         TRIP_CODEC(C0339),
         {{"bar_text", "Bar"}},
         {"doc_number .........0\n", "is_expected ........\n", "bar_text ...........Bar\n"},
         {}},
        {"C0345", TRIP_CODEC(C0345), {{"vendor_code", "V"}}, {}, {"vendor_code"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        trip::Msg m(row.codec);
        // row.what is the scoped label and also the code put into the header. The C0306 row looks
        // for that code in the service line, so the label has to be the exact code.
        FillHeader(m.header(), row.what);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("s3cr3t"), std::string::npos) << trace;
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        // Hidden names are searched for from message_text onwards, so words in the header lines
        // before it do not count. If the trace had no such line, find would return npos and substr
        // would throw, which also fails the test. The shown texts are searched in the whole trace,
        // because the service line stands in the header part.
        std::string body = trace.substr(trace.find("message_text"));
        for (const std::string &s : row.hidden)
            EXPECT_EQ(body.find(s), std::string::npos) << s << "\n" << trace;
    }
}
