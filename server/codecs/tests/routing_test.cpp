// Routing list and holdings link codecs: golden round trips of every code in both directions,
// the counted order lists of C0312 and C0340, the rows of C0311 and C0313 that never travel,
// the 100 member numbers, clear and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/routing.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// The fields of a, with those of b added or, where a names them already, replacing them.
std::vector<trip::Field> Plus(std::vector<trip::Field> a, const std::vector<trip::Field> &b) {
    // The caller's list is left alone because a is taken by value. With c0305 and c0305Reply,
    // line_number changes from 0 to 1 and no_lines from 0 to 3 in place, while total_no_lines and
    // list_lines go to the end.
    for (const trip::Field &f : b) {
        bool found = false;
        for (trip::Field &g : a)
            if (g.name == f.name) {
                g.value = f.value;
                found = true;
            }
        // Since a grows inside the loop, a name that stands twice in b ends up once in the result,
        // with its last value.
        if (!found) a.push_back(f);
    }
    return a;
}

// The routing list table of C0311, 16292 characters; the last row never travels.
const char *kC0311Cols = "N9 N5 N2 N4 X16000 N4 X1 N12 X50 X2 N2 X1 X200 N0";
// Keys are row numbers counted from 1, in step with the columns above. Row 14 has a value here,
// but its column is N0, so it adds no characters: 9+5+2+4+16000+4+1+12+50+2+2+1+200+0 = 16292.
const std::map<int, std::string> kC0311Values = {
    {1, "4711"}, {2, "2"},  {3, "1"},           {4, "12"},         {5, "client's own text"},
    {6, "3"},    {7, "K"},  {8, "120045"},      {9, "Staff room"}, {10, "AB"},
    {11, "4"},   {12, "Y"}, {13, "Route note"}, {14, "99"},
};
// What a reader must find after the table has travelled. The subscription is left out, so this
// list serves as the expected result, while Cases adds the link to the copy it writes from.
const std::vector<trip::Field> kC0311Fields = {
    {"doc_number", "4711"},
    {"copy_sequence", "2"},
    {"routing_sequence", "1"},
    {"spare_4", "12"},
    {"spare_5", "client's own text"},
    {"spare_6", "3"},
    {"spare_7", "K"},
    {"patron_number", "120045"},
    {"f101", "Staff room"},
    {"f102", "AB"},
    {"f103", "4"},
    {"f104", "Y"},
    {"f105", "Route note"},
};

// 1+12+2+2+0 = 17 characters. The last column has no width, which keeps routing_list off the wire.
const char *kC0313Cols = "X1 N12 N2 N2 N0";

// Two lines run together, 33 characters in all. As the last part of a reply this text goes out at
// its own length, without padding, unlike the 50000 blanks that hold its place in the C0312 and
// C0340 requests.
const std::string kLines = "0016Routing list 10013Second list";

std::vector<trip::Case> Cases() {
    const std::vector<trip::Field> c0305 = {{"doc_number", "4711"},    {"copy_sequence", "2"},
                                            {"routing_sequence", "1"}, {"sort_key", "0"},
                                            {"line_number", "0"},      {"start", "0"},
                                            {"no_lines", "0"}};
    // The fixed part both directions share, 9+5+2+20+6+6+4 = 52 characters. Only the line number
    // and the line count differ between the two cases, so they are the parameters; start stays 0.
    auto c0305Keys = [](int line, int lines) {
        return N(4711, 9) + N(2, 5) + N(1, 2) + T("0", 20) + N(line, 6) + N(0, 6) + N(lines, 4);
    };
    const std::vector<trip::Field> c0305Reply = {
        {"line_number", "1"}, {"no_lines", "3"}, {"total_no_lines", "2"}, {"list_lines", kLines}};

    std::vector<trip::Field> c0311 = kC0311Fields;
    c0311.push_back({"subscription", "99"}); // set, but never on the wire: reads as 0

    const std::vector<trip::Field> c0312 = {{"doc_number", "4711"},
                                            {"copy_sequence", "2"},
                                            {"routing_sequence", "1"},
                                            {"no_lines", "0"},
                                            {"no_members", "0"}};
    const std::string c0312Keys = N(4711, 9) + N(2, 5) + N(1, 2);

    // Entries 2 to 98 are not named and so must travel as zeros. Indexes 0, 1 and 99 pin both ends
    // of the array, and 999999999 puts nine digits into a field of twelve.
    const std::vector<trip::Field> c0313 = {{"doc_number", "4711"},
                                            {"copy_sequence", "2"},
                                            {"routing_sequence", "1"},
                                            {"member_id", "120045"},
                                            {"member_ids[0]", "120045"},
                                            {"member_ids[1]", "120046"},
                                            {"member_ids[99]", "999999999"},
                                            {"spare_1", "A"},
                                            {"patron_number", "120045"},
                                            {"f101", "2"},
                                            {"f102", "1"},
                                            {"routing_list", "55"}};
    // Keys of 9+5+2 digits, member_id with 12, then 2 + 97 + 1 = 100 member numbers of 12 digits,
    // then the 17 characters of the table. The routing_list value 55 appears nowhere in it, so
    // both cases expect 0 back.
    const std::string c0313Body =
        N(4711, 9) + N(2, 5) + N(1, 2) + N(120045, 12) + N(120045, 12) + N(120046, 12) +
        Rep(N(0, 12), 97) + N(999999999, 12) +
        trip::TableOfValues(kC0313Cols, {{1, "A"}, {2, "120045"}, {3, "2"}, {4, "1"}});

    const std::vector<trip::Field> c0318 = {{"print_id", "5"},
                                            {"printer_name", "ROUTE"},
                                            {"barcode", "BC-000015"},
                                            {"doc_number", "0"}};
    // The request leaves the file name blank and the document number 0, and the reply fills both.
    // Each keeps its full width either way, so both bodies are 2+100+100+30+9 = 241 characters
    // long.
    auto c0318Body = [](const std::string &file, int doc) {
        return N(5, 2) + T(file, 100) + T("ROUTE", 100) + T("BC-000015", 30) + N(doc, 9);
    };

    const std::vector<trip::Field> c0320 = {{"print_id", "5"},
                                            {"printer_name", "ROUTE"},
                                            {"doc_number", "4711"},
                                            {"copy_sequence", "2"},
                                            {"routing_sequence", "3"}};
    // Only the file name differs between request and reply; the empty one still takes its 100
    // characters, so the length stays 2+100+100+9+5+2 = 218.
    auto c0320Body = [](const std::string &file) {
        return N(5, 2) + T(file, 100) + T("ROUTE", 100) + N(4711, 9) + N(2, 5) + N(3, 2);
    };

    const std::vector<trip::Field> c0340 = {{"doc_number", "4711"}, {"copy_sequence", "2"},
                                            {"sequence", "1"},      {"routing_sequence", "3"},
                                            {"sort_key", "1"},      {"line_number", "0"},
                                            {"no_lines", "0"},      {"no_routing_lists", "0"}};
    // 9+5+3+2+20+6+4 = 49 characters, the offset that OrderListsWrittenWithTheirCount relies on.
    // Here sequence has three digits and stands before the two digits of routing_sequence.
    auto c0340Keys = [](int line, int lines) {
        return N(4711, 9) + N(2, 5) + N(1, 3) + N(3, 2) + T("1", 20) + N(line, 6) + N(lines, 4);
    };

    // The four holdings fields are empty or 0 in the request but still take 5+9+5+9 = 28
    // characters, which the reply overwrites with the link it found.
    const std::vector<trip::Field> c0330 = {{"doc_number", "4711"},  {"copy_sequence", "2"},
                                            {"sequence", "1"},       {"hol_library", ""},
                                            {"bib_doc_number", "0"}, {"hol_base", ""},
                                            {"hol_doc_number", "0"}};
    const std::vector<trip::Field> c0330Reply = {{"hol_library", "ABC60"},
                                                 {"bib_doc_number", "4711"},
                                                 {"hol_base", "A-HOL"},
                                                 {"hol_doc_number", "812"}};

    const std::vector<trip::Field> c0331 = {{"doc_number", "4711"},
                                            {"copy_sequence", "2"},
                                            {"sequence", "1"},
                                            {"hol_doc_number", "812"}};
    // Also the starting point for C0341 and C0343, whose requests carry the same three keys; their
    // replies add further fields through Plus.
    const std::vector<trip::Field> c0333 = {
        {"doc_number", "4711"}, {"copy_sequence", "2"}, {"sequence", "1"}};
    // The 17 characters that open the bodies of C0330, C0331, C0333, C0341 and C0343. A change of
    // width here shifts the expected bytes of all five codes.
    const std::string keys = N(4711, 9) + N(2, 5) + N(1, 3);

    // The handler's two tree lines; the second is 36 characters long.
    const std::string tree =
        "0021001L0013000L01C01" + std::string("0036001L0014000L01C01 ") + "ABC50" + N(4711, 9);

    // A case holds its name, the codec, 1 for a request or 0 for a reply, the fields set before
    // writing, the body expected after the header, the fields expected after reading, and the
    // characters the reader leaves over. For C0305 the 6 left over are the total_no_lines digits;
    // for C0341 and C0343 the 22 are 4+5+9+4, all that follows the keys.
    return {
        {"C0305 request", TRIP_CODEC(C0305), 1, c0305, c0305Keys(0, 0) + N(0, 6), c0305, 6},
        {"C0305 reply", TRIP_CODEC(C0305), 0, Plus(c0305, c0305Reply),
         c0305Keys(1, 3) + N(2, 6) + kLines, Plus(c0305, c0305Reply), 0},

        {"C0311 request", TRIP_CODEC(C0311), 1, c0311,
         trip::TableOfValues(kC0311Cols, kC0311Values), kC0311Fields, 0},
        {"C0311 reply", TRIP_CODEC(C0311), 0, c0311, trip::TableOfValues(kC0311Cols, kC0311Values),
         kC0311Fields, 0},

        // The request carries 50000 characters in place of the reply's list, then the count.
        {"C0312 request", TRIP_CODEC(C0312), 1, c0312,
         c0312Keys + N(0, 4) + std::string(50000, ' ') + N(0, 4), c0312, 0},
        // The reply ends with the list; the member order does not come back.
        {"C0312 reply", TRIP_CODEC(C0312), 0,
         Plus(c0312, {{"no_lines", "3"}, {"list_lines", kLines}}), c0312Keys + N(3, 4) + kLines,
         Plus(c0312, {{"no_lines", "3"}, {"list_lines", kLines}}), 0},

        {"C0313 request", TRIP_CODEC(C0313), 1, c0313, c0313Body,
         Plus(c0313, {{"routing_list", "0"}}), 0},
        {"C0313 reply", TRIP_CODEC(C0313), 0, c0313, c0313Body,
         Plus(c0313, {{"routing_list", "0"}}), 0},

        {"C0318 request", TRIP_CODEC(C0318), 1, c0318, c0318Body("", 0), c0318, 0},
        {"C0318 reply", TRIP_CODEC(C0318), 0,
         Plus(c0318, {{"printfile", "/print/route.prt"}, {"doc_number", "4711"}}),
         c0318Body("/print/route.prt", 4711),
         Plus(c0318, {{"printfile", "/print/route.prt"}, {"doc_number", "4711"}}), 0},

        {"C0320 request", TRIP_CODEC(C0320), 1, c0320, c0320Body(""), c0320, 0},
        {"C0320 reply", TRIP_CODEC(C0320), 0, Plus(c0320, {{"printfile", "/print/rtl.prt"}}),
         c0320Body("/print/rtl.prt"), Plus(c0320, {{"printfile", "/print/rtl.prt"}}), 0},

        {"C0327 request",
         TRIP_CODEC(C0327),
         1,
         {{"user_id", "120045"}},
         N(120045, 12),
         {{"user_id", "120045"}},
         0},
        {"C0327 reply",
         TRIP_CODEC(C0327),
         0,
         {{"user_id", "120045"}},
         N(120045, 12),
         {{"user_id", "120045"}},
         0},

        {"C0340 request", TRIP_CODEC(C0340), 1, c0340,
         c0340Keys(0, 0) + std::string(50000, ' ') + N(0, 3), c0340, 0},
        {"C0340 reply", TRIP_CODEC(C0340), 0,
         Plus(c0340, {{"line_number", "2"}, {"no_lines", "3"}, {"list_lines", kLines}}),
         c0340Keys(2, 3) + kLines,
         Plus(c0340, {{"line_number", "2"}, {"no_lines", "3"}, {"list_lines", kLines}}), 0},

        {"C0330 request", TRIP_CODEC(C0330), 1, c0330,
         keys + T("", 5) + N(0, 9) + T("", 5) + N(0, 9), c0330, 0},
        {"C0330 reply", TRIP_CODEC(C0330), 0, Plus(c0330, c0330Reply),
         keys + "ABC60" + N(4711, 9) + "A-HOL" + N(812, 9), Plus(c0330, c0330Reply), 0},

        {"C0331 request", TRIP_CODEC(C0331), 1, c0331, keys + N(812, 9), c0331, 0},
        {"C0331 reply", TRIP_CODEC(C0331), 0, c0331, keys + N(812, 9), c0331, 0},

        {"C0333 request", TRIP_CODEC(C0333), 1, c0333, keys, c0333, 0},
        {"C0333 reply", TRIP_CODEC(C0333), 0, c0333, keys, c0333, 0},

        {"C0341 request", TRIP_CODEC(C0341), 1, c0333,
         keys + N(0, 4) + T("", 5) + N(0, 9) + N(0, 4), c0333, 22},
        {"C0341 reply", TRIP_CODEC(C0341), 0,
         Plus(c0333, {{"line_number", "1"},
                      {"hol_library", "ABC50"},
                      {"bib_doc_number", "4711"},
                      {"no_lines", "3"},
                      {"list_lines", kLines}}),
         keys + N(1, 4) + "ABC50" + N(4711, 9) + N(3, 4) + kLines,
         Plus(c0333, {{"line_number", "1"},
                      {"hol_library", "ABC50"},
                      {"bib_doc_number", "4711"},
                      {"no_lines", "3"},
                      {"list_lines", kLines}}),
         0},

        {"C0343 request", TRIP_CODEC(C0343), 1, c0333,
         keys + N(0, 4) + T("", 5) + N(0, 9) + N(0, 4), c0333, 22},
        {"C0343 reply", TRIP_CODEC(C0343), 0,
         Plus(c0333, {{"hol_library", "ABC50"},
                      {"bib_doc_number", "4711"},
                      {"no_lines", "2"},
                      {"list_lines", tree}}),
         keys + N(0, 4) + "ABC50" + N(4711, 9) + N(2, 4) + tree,
         Plus(c0333, {{"hol_library", "ABC50"},
                      {"bib_doc_number", "4711"},
                      {"no_lines", "2"},
                      {"list_lines", tree}}),
         0},
    };
}

// Reads data of exactly its own length with a code's read operation.
template <typename M, typename Get> int32_t ReadExact(const std::string &data, M *m, Get get) {
    // A vector of exactly this size has no terminating zero behind the data, as a std::string
    // would, so a read beyond the end leaves the allocation and a memory checker can report it.
    std::vector<char> exact(data.begin(), data.end());
    int32_t left = static_cast<int32_t>(exact.size());
    // The read operation takes both the remaining count and the position by reference and moves
    // them itself; its own return value is not used here.
    char *q = exact.data();
    get(left, q, m);
    // Count and position must agree: from 100 characters with 36 left, q has to stand at offset
    // 64. A codec that lowers one without moving the other fails here.
    EXPECT_EQ(q, exact.data() + (exact.size() - static_cast<size_t>(left)));
    return left;
}

// Copies the ids, so the result stays valid after LST_Free. A list without an array gives an empty
// vector, which lets the rows with no entries be compared like the others.
std::vector<int32_t> Ids(const IdList &l) {
    return l.ids != nullptr ? std::vector<int32_t>(l.ids, l.ids + l.count) : std::vector<int32_t>();
}

} // namespace

// Each case is a full path through one codec in one direction. A new code needs only its rows in
// Cases to be covered here and in the cut test below.
TEST(RoutingCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(RoutingCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// The server reads at most 100 entries of the order list; a larger count is stored as 100
// and the rest stays unread; entries the data no longer holds are not added.
TEST(RoutingCodecs, OrderListsReadAtMost100Entries) {
    // The stored count and the length of the list are separate results. In the last row the wire
    // announces 10 and holds 4, so the count stays 10 while the list has 4; code that walks the
    // order must go by the list's own count.
    struct Row {
        const char *what;
        int count;    // the count on the wire
        int sent;     // entries that follow it
        int stored;   // the count after the read
        int listed;   // entries in the list
        int32_t left; // characters left unread
    } rows[] = {
        {"none", 0, 0, 0, 0, 0},
        {"three", 3, 3, 3, 3, 0},
        {"hundred", 100, 100, 100, 100, 0},
        {"250 sent", 250, 250, 100, 100, 150},
        {"more entries than counted", 2, 5, 2, 2, 3},
        {"data ends first", 10, 4, 10, 4, 0},
    };
    // Each row runs against both codes, which differ in the width of count and entry: 4 and 12
    // digits for C0312, 3 and 2 digits for C0340.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        {
            // The count stands behind the 50000 character list area, so the reader has to step
            // over that whole area, blank as it is, before it can find the entries.
            std::string wire = HeaderWire("C0312") + N(4711, 9) + N(2, 5) + N(1, 2) + N(0, 4) +
                               std::string(50000, ' ') + N(row.count, 4);
            for (int i = 0; i < row.sent; ++i)
                wire += N(500000 + i, 12);
            auto m = std::make_unique<C0312Message>();
            IFC_IniC0312(m.get());
            int32_t left = ReadExact(wire, m.get(), [](int32_t &n, char *&p, C0312Message *msg) {
                return IFC_GetC0312(n, p, msg);
            });
            // Leftover is counted in characters. With 250 entries sent, 150 stay unread and 150 *
            // 12 = 1800 remain.
            EXPECT_EQ(left, row.left * 12);
            EXPECT_EQ(m->no_members, row.stored);
            std::vector<int32_t> want;
            for (int i = 0; i < row.listed; ++i)
                want.push_back(500000 + i);
            EXPECT_EQ(Ids(m->member_order), want);
            EXPECT_EQ(m->doc_number, 4711);
            // The order list and the line text are released by hand before the smart pointer
            // deletes the message that points to them.
            LST_Free(&m->member_order);
            MEM_DataFree(&m->list_lines);
        }
        {
            std::string wire = HeaderWire("C0340") + N(4711, 9) + N(2, 5) + N(1, 3) + N(3, 2) +
                               T("", 20) + N(0, 6) + N(0, 4) + std::string(50000, ' ') +
                               N(row.count, 3);
            // Entries have two digits, so the numbers run from 1 to 99 and start again: i = 98
            // gives 99 and i = 99 gives 1. The expected list below uses the same formula.
            for (int i = 0; i < row.sent; ++i)
                wire += N(i % 99 + 1, 2);
            auto m = std::make_unique<C0340Message>();
            IFC_IniC0340(m.get());
            int32_t left = ReadExact(wire, m.get(), [](int32_t &n, char *&p, C0340Message *msg) {
                return IFC_GetC0340(n, p, msg);
            });
            EXPECT_EQ(left, row.left * 2);
            EXPECT_EQ(m->no_routing_lists, row.stored);
            std::vector<int32_t> want;
            for (int i = 0; i < row.listed; ++i)
                want.push_back(i % 99 + 1);
            EXPECT_EQ(Ids(m->routing_order), want);
            LST_Free(&m->routing_order);
            MEM_DataFree(&m->list_lines);
        }
    }
}

// A front end's request writes as many entries as the count says, at most 100 and at most
// the list's, with the count it wrote; the server's reply never carries them.
TEST(RoutingCodecs, OrderListsWrittenWithTheirCount) {
    // The number written is the smallest of count, entries and 100, and never below 0: 5 with 2
    // entries gives 2, 120 with 120 gives 100, and -4 with 3 gives 0.
    struct Row {
        int count;   // the structure's count
        int entries; // ids in the list
        int written;
    } rows[] = {{0, 0, 0}, {3, 3, 3}, {2, 5, 2}, {5, 2, 2}, {120, 120, 100}, {-4, 3, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + "/" + std::to_string(row.entries));
        trip::Codec codec = TRIP_CODEC(C0312);
        trip::Msg m(codec);
        auto *msg = static_cast<C0312Message *>(m.m);
        FillHeader(&msg->header, "C0312");
        // Set apart from the entries on purpose, because LST_Put knows only the list; the rows
        // where the two disagree depend on this.
        msg->no_members = row.count;
        for (int i = 0; i < row.entries; ++i)
            LST_Put(&msg->member_order, 700 + i);
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        codec.put(n, p, msg, 1);
        // The count on the wire is the corrected one, not the one in the structure. If 5 went out
        // with 2 entries behind it, the reader would look for three that are not there.
        std::string want =
            N(0, 9) + N(0, 5) + N(0, 2) + N(0, 4) + std::string(50000, ' ') + N(row.written, 4);
        for (int i = 0; i < row.written; ++i)
            want += N(700 + i, 12);
        EXPECT_TRUE(trip::SameBytes(w.text(n), HeaderWire("C0312") + want));
        // Because the write empties the list, a second write of the same message would need the
        // list filled again.
        EXPECT_EQ(msg->member_order.ids, nullptr); // released by the write

        // The server reads back what was written.
        trip::Msg srv(codec);
        // The closing 0 selects the server's side of the read, the one that takes the count and
        // the order.
        int32_t left = trip::Read(codec, w.text(n), srv.m, 0);
        EXPECT_EQ(left, 0);
        auto *s = static_cast<C0312Message *>(srv.m);
        EXPECT_EQ(s->no_members, row.written);
        EXPECT_EQ(s->member_order.count, static_cast<uint32_t>(row.written));

        // Its reply ends with the list area and releases the order list.
        int32_t out = 0;
        char *r = w.begin();
        codec.put(out, r, s, 0);
        // 20 is 9+5+2+4, the keys and no_lines. The blank list area read from the request adds
        // nothing, and neither the member count nor the order follows.
        EXPECT_EQ(out, 2255 + 20);
        EXPECT_EQ(s->member_order.ids, nullptr);
    }

    trip::Codec codec = TRIP_CODEC(C0340);
    trip::Msg m(codec);
    auto *msg = static_cast<C0340Message *>(m.m);
    FillHeader(&msg->header, "C0340");
    msg->no_routing_lists = 3;
    // Out of sequence on purpose: the wire must show 03, 01, 02 as they were put in, so a codec
    // that sorted them would fail.
    for (int id : {3, 1, 2})
        LST_Put(&msg->routing_order, id);
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    codec.put(n, p, msg, 1);
    // The offset skips the header, the 49 characters of keys and the blank list area. What remains
    // is the three digit count and the two digit entries.
    EXPECT_EQ(w.text(n).substr(2255 + 49 + 50000), "003" + std::string("030102"));
}

// C0311: the subscription link never travels and every read sets it to 0; the routing list's
// record number is not on the wire and only the clear empties it; the reply is 16292
// characters after the header.
TEST(C0311, RowsThatNeverTravel) {
    C0311Message *m = IFC_GetReqC0311();
    IFC_IniC0311(m);
    // Values other than 0 go in first, here and in the length below. Otherwise a read that left
    // these fields untouched would pass as well.
    m->subscription = 4242;
    m->record_number = 31;
    FixedField *fix = IFC_GetFixC0311();
    // The table counts from 0, so index 13 is row 14 of kC0311Values, the one with the N0 column.
    fix[13].length = 7;
    std::string wire = HeaderWire("C0311") + trip::TableOfValues(kC0311Cols, kC0311Values);
    // Checks the test's own input before the codec sees it; a wrong column list would otherwise
    // show up as a codec failure further down.
    ASSERT_EQ(wire.size(), 2255u + 16292u);
    int32_t left = ReadExact(
        wire, m, [](int32_t &n, char *&p, C0311Message *msg) { return IFC_GetC0311(n, p, msg); });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(m->subscription, 0);
    EXPECT_EQ(fix[13].length, 0);
    EXPECT_EQ(fix[13].width, 0);
    EXPECT_STREQ(fix[13].ref, "ABO$L");
    EXPECT_STREQ(fix[2].ref, "ABO$s");
    EXPECT_STREQ(fix[7].ref, "BEN$L");
    // The length is that of the text without its padding, although the field fills 16000
    // characters on the wire.
    EXPECT_EQ(fix[4].length, 17); // "client's own text"
    EXPECT_EQ(m->record_number, 31);

    m->subscription = 77; // set by the handler from the keys
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0311(n, p, m);
    EXPECT_EQ(n, 2255 + 16292);
    // The subscription is now 77, yet the body equals the one read before, which shows the link
    // adds no characters. The comparison starts behind the header.
    EXPECT_TRUE(trip::SameBytes(w.text(n).substr(2255), wire.substr(2255)));

    // The clear covers the header and the record number only as far as this test looks; table
    // fields keep their old values until the next read, so a reused message must be read before
    // its table is relied on.
    IFC_IniC0311(m);
    EXPECT_EQ(m->record_number, 0);
    EXPECT_STREQ(m->header.library, "");
    EXPECT_EQ(m->doc_number, 4711); // the table stays: the read sets it
    EXPECT_EQ(m->subscription, 77);

    // A request that ends early: rows present are read, the others empty or 0.
    std::string cut = wire.substr(0, 2255 + 9 + 5 + 1);
    left = ReadExact(
        cut, m, [](int32_t &n, char *&p, C0311Message *msg) { return IFC_GetC0311(n, p, msg); });
    EXPECT_EQ(m->doc_number, 4711);
    EXPECT_EQ(m->copy_sequence, 2);
    EXPECT_EQ(m->routing_sequence, 0);
    // The earlier read left Route note here, so the empty text proves that rows missing from the
    // data are reset and do not keep old values.
    EXPECT_STREQ(m->f105, "");
    EXPECT_EQ(m->subscription, 0);
}

// C0313: always 100 member numbers of 12 digits, zeros included; the routing list link never
// travels; the clear empties the plain fields and leaves the table.
TEST(C0313, HundredMemberNumbersAndTheTable) {
    C0313Message *m = IFC_GetReqC0313();
    IFC_IniC0313(m);
    FillHeader(&m->header, "C0313");
    m->member_ids[0] = 1;
    m->member_ids[50] = 987654321;
    m->patron_number = 120045;
    m->routing_list = 8;
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0313(n, p, m);
    // 28 is 9+5+2+12 for the keys and member_id, 1200 is 100 * 12, and 17 is the table. The test
    // stops here if the length is wrong, since the substr calls below depend on these offsets.
    ASSERT_EQ(n, 2255 + 28 + 1200 + 17);
    std::string ids = w.text(n).substr(2255 + 28, 1200);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ids.substr(static_cast<size_t>(i) * 12, 12), N(i == 0    ? 1
                                                                 : i == 50 ? 987654321
                                                                           : 0,
                                                                 12))
            << i;
    // 1228 is 28 + 1200, where the table begins: one blank, the patron number in 12 digits, then
    // two zero fields of two digits each. The routing_list value 8 does not show up.
    EXPECT_EQ(w.text(n).substr(2255 + 1228), " " + N(120045, 12) + "0000");

    // Reads back into the same message, whose routing_list still holds 8, so the 0 expected below
    // can only come from the read.
    int32_t left = ReadExact(w.text(n), m, [](int32_t &k, char *&q, C0313Message *msg) {
        return IFC_GetC0313(k, q, msg);
    });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(m->routing_list, 0);
    EXPECT_EQ(IFC_GetFixC0313()[1].length, 12);
    // A row whose value is zero gets length 0 even though its two digits were on the wire, whereas
    // the patron number above counts all 12, leading zeros included.
    EXPECT_EQ(IFC_GetFixC0313()[2].length, 0);
    EXPECT_STREQ(IFC_GetFixC0313()[4].ref, "RTL$L");

    IFC_IniC0313(m);
    EXPECT_EQ(m->member_ids[0], 0);
    EXPECT_EQ(m->member_ids[99], 0);
    // Unlike member_ids, the patron number belongs to the table and so survives the clear.
    EXPECT_EQ(m->patron_number, 120045);
}

// Trace prints: the fields each code shows, the password masked.
TEST(RoutingCodecs, TracePrintsTheNamedFields) {
    // The fields in set are filled before the trace; shown must appear in it and hidden must not
    // appear in its body. Labels are filled with dots to 20 characters, as in user_id, a space and
    // 12 dots, so the strings must match to the dot. An empty shown list checks only the masked
    // password and the hidden names.
    struct Row {
        const char *what;
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } rows[] = {
        {"C0305",
         TRIP_CODEC(C0305),
         {{"doc_number", "4711"}, {"sort_key", "9"}},
         {"doc_number .........4711\n"},
         {"sort_key", "copy_sequence"}},
        {"C0311", TRIP_CODEC(C0311), {{"doc_number", "4711"}}, {}, {"doc_number", "4711"}},
        {"C0312", TRIP_CODEC(C0312), {{"doc_number", "4711"}}, {}, {"doc_number", "member"}},
        {"C0313", TRIP_CODEC(C0313), {{"member_id", "5"}}, {}, {"member_id", "patron"}},
        {"C0318", TRIP_CODEC(C0318), {{"barcode", "BC"}}, {}, {"barcode"}},
        {"C0320", TRIP_CODEC(C0320), {{"print_id", "1"}}, {}, {"print_id"}},
        {"C0327", TRIP_CODEC(C0327), {{"user_id", "120045"}}, {"user_id ............120045\n"}, {}},
        {"C0340", TRIP_CODEC(C0340), {{"sort_key", "1"}}, {}, {"sort_key", "routing"}},
        {"C0330", TRIP_CODEC(C0330), {{"hol_base", "A-HOL"}}, {}, {"hol_base"}},
        {"C0331",
         TRIP_CODEC(C0331),
         {{"hol_doc_number", "812"}},
         {"doc_number .........0\n", "sequence ...........0\n", "hol_doc_number .....812\n"},
         {}},
        {"C0333",
         TRIP_CODEC(C0333),
         {{"doc_number", "4711"}, {"copy_sequence", "2"}},
         {"doc_number .........4711\n"},
         {"copy_sequence"}},
        {"C0341",
         TRIP_CODEC(C0341),
         {{"copy_sequence", "2"}, {"hol_library", "ABC50"}},
         {"doc_number .........0\n", "copy_sequence ......2\n"},
         {"\nsequence ", "hol_library"}},
        {"C0343",
         TRIP_CODEC(C0343),
         {{"sequence", "3"}, {"list_lines", "0004ABCD"}},
         {"copy_sequence ......0\n", "sequence ...........3\n"},
         {"line_number", "list_lines"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        trip::Msg m(row.codec);
        // The row's name doubles as the message code in the header, so it has to be a real code
        // and not free text.
        FillHeader(m.header(), row.what);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos) << trace;
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        // Hidden names are looked for only from message_text on, so that the header lines before
        // it cannot match. If that label were absent, find would return npos and substr would
        // throw, which fails the test.
        std::string body = trace.substr(trace.find("message_text"));
        // The search is for plain substrings, which is why C0341 hides sequence with a line break
        // in front: without it the printed copy_sequence line would match too.
        for (const std::string &s : row.hidden)
            EXPECT_EQ(body.find(s), std::string::npos) << s << "\n" << trace;
    }
}
