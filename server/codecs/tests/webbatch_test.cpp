// Web request codecs (second half): golden round trips of every code in both directions, the
// batch command's output and its masked trace, record replication with parents, facets, the
// RFID request's mode and message, the e-shelf's bound, short messages, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// A codec whose read takes the front-end flag and whose write does not.
template <typename M>
trip::Codec
ReadFlagOnly(const char *code, const CodecDesc &desc, int (*get)(int32_t &, char *&, M *, int),
             int (*put)(int32_t &, char *&, M *), void (*ini)(M *), void (*disp)(const M *)) {
    trip::Codec c;
    c.code = code;
    c.desc = &desc;
    c.make = [] { return static_cast<void *>(new M()); };
    c.destroy = [](void *m) { delete static_cast<M *>(m); };
    c.get = [get](int32_t &n, char *&p, void *m, int flag) {
        return get(n, p, static_cast<M *>(m), flag);
    };
    c.put = [put](int32_t &n, char *&p, void *m, int) { return put(n, p, static_cast<M *>(m)); };
    c.ini = [ini](void *m) { ini(static_cast<M *>(m)); };
    c.disp = [disp](const void *m) { disp(static_cast<const M *>(m)); };
    return c;
}

trip::Codec C9014Codec() {
    trip::Codec c = TRIP_CODEC(C9014);
    c.destroy = [](void *m) { // every entry's area, not only the first
        auto *msg = static_cast<C9014Message *>(m);
        for (DataBuffer &area : msg->facet)
            MEM_DataFree(&area);
        delete msg;
    };
    return c;
}

trip::Codec C9015Codec() {
    return ReadFlagOnly<C9015Message>("C9015", CDC_DescC9015, IFC_GetC9015, IFC_PutC9015,
                                      IFC_IniC9015, IFC_DispC9015);
}

trip::Codec C9018Codec() {
    return ReadFlagOnly<C9018Message>("C9018", CDC_DescC9018, IFC_GetC9018, IFC_PutC9018,
                                      IFC_IniC9018, IFC_DispC9018);
}

// A case of the round-trip table; serverHeader marks a code whose read always takes the
// header as the server does (the reply's error fields are then not read).
struct Row {
    trip::Case c;
    bool serverHeader = false;
};

// trip::Run, with the header expectation of codes that always read as the server does.
void RunRow(const Row &row) {
    const trip::Case &c = row.c;
    if (!row.serverHeader) return trip::Run(c);
    SCOPED_TRACE(c.what);
    const CodecDesc &d = *c.codec.desc;
    trip::Msg w(c.codec);
    std::string wire = trip::Write(c, w);
    EXPECT_TRUE(trip::SameBytes(wire, HeaderWire(c.codec.code) + c.body));
    trip::Msg r(c.codec);
    EXPECT_EQ(trip::Read(c.codec, wire, r.m, c.flag == 1 ? 0 : 1), c.unread);
    EXPECT_STREQ(r.header()->user_name, "CLERK");
    EXPECT_EQ(r.header()->error_code, 0);
    for (const trip::Field &f : c.set) {
        std::string want = trip::Empty(d, f.name);
        for (const trip::Field &b : c.back)
            if (b.name == f.name) want = b.value;
        EXPECT_EQ(trip::Get(d, r.m, f.name), want) << c.codec.code << " " << f.name;
    }
}

std::string C9010Body() {
    return T("EXPORT POOL=ABC FILE=x.txt", 1000) + T("out.txt", 100) + N(12, 9) + N(3, 9) +
           N(1, 6) + N(20, 4) + N(0, 6);
}

const std::string kExchange = "FMT   L BK\nLDR   L 00000nam  \n"; // kept exactly, blanks too

std::string C9011Body() {
    return N(100, 9) + N(0, 9) + N(static_cast<long>(kExchange.size()), 6) + N(2, 4) + N(0, 4) +
           N(1, 2) + N(0, 2) + N(0, 2) + "Y" + T("V1", 20) + kExchange;
}

std::string C9012Body() {
    return T("WRD=history", 250) + T("BRIEF", 10) + N(25, 6) + N(7, 6) + N(1, 4) + N(10, 4);
}

std::string C9013Body() {
    return N(120045, 12) + T("MAIN", 5) + T("Doe, Jane", 100) + T("P77", 20) + "03" + "20271231" +
           "20261201" + T("jane@x.org", 60) + T("Call me", 80) + N(2, 3) + N(1, 3) + N(0, 3) +
           N(4, 3) + "C" + Rep("0", 10) + "1250" + T("p.jpg", 100);
}

std::string C9015Body() {
    return N(5, 9) + N(10, 6) + T("R1", 30) + T("E004", 30) + T("", 30) + T("B123", 30) +
           T("U9", 30) + T(" no tag", 255);
}

std::string C9017Body() {
    return N(55, 9) + N(2048, 9) + T("c:\\obj\\a.pdf", 200) + T("obj/a.pdf", 200) +
           T("Table of contents", 200) + T("http://example.org/a.pdf", 1024) +
           T("20261221101500", 20) + "Y";
}

std::vector<Row> Cases() {
    const std::vector<trip::Field> c9010 = {
        {"cmdline", "EXPORT POOL=ABC FILE=x.txt"},
        {"filename", "out.txt"},
        {"jobno", "12"},
        {"setno", "3"},
        {"start", "1"},
        {"number_lines", "20"},
        {"total_number_lines", "0"},
    };
    auto c9010reply = c9010;
    c9010reply.push_back({"reply", "0012output line"});
    std::vector<trip::Field> c9011 = {
        {"idn", "100"},          {"dedup_idn", "0"}, {"dataleng", "3"},       {"number_lines", "2"},
        {"number_parents", "0"}, {"newflag", "1"},   {"delflag", "0"},        {"updflag", "0"},
        {"get_parents", "Y"},    {"new_vid", "V1"},  {"exchange", kExchange},
    };
    auto c9011back = c9011;
    c9011back[2].value = std::to_string(kExchange.size()); // recomputed from the text
    const std::vector<trip::Field> c9012 = {
        {"query", "WRD=history"}, {"format", "BRIEF"},  {"no_results", "25"},  {"set_number", "7"},
        {"start", "1"},           {"no_entries", "10"}, {"reply", "0004line"},
    };
    const std::vector<trip::Field> c9013 = {
        {"id", "120045"},
        {"sublibrary", "MAIN"},
        {"patron_name", "Doe, Jane"},
        {"patron_id", "P77"},
        {"patron_status", "03"},
        {"expiry_date", "20271231"},
        {"last_activity_date", "20261201"},
        {"email_address", "jane@x.org"},
        {"note", "Call me"},
        {"loan_count", "2"},
        {"hold_count", "1"},
        {"sdi_count", "0"},
        {"order_count", "4"},
        {"balance_type", "C"},
        {"balance", "-12.5"},
        {"photo_file", "p.jpg"},
        {"no_lines", "3"},
        {"reply", "0004acct"},
    };
    auto c9013back = c9013;
    c9013back[14].value = "12.50"; // unsigned on the wire
    const std::vector<trip::Field> c9014 = {
        {"set", "8"}, {"facet[0]", "Author: Doe (3)"}, {"facet[3]", "Year: 2020 (1)"}};
    const std::vector<trip::Field> c9015 = {
        {"doc_number", "5"},     {"item_sequence", "10"}, {"reader", "R1"},
        {"itemtagId", "E004"},   {"itemId", "B123"},      {"userId", "U9"},
        {"errorMsg", " no tag"},
    };
    const std::vector<trip::Field> c9016 = {
        {"id", "77"},
        {"start_number", "1"},
        {"bib_idn", "0"},
        {"ord_idn", "0"},
        {"have_more", "Y"},
        {"no_lines", "2"},
        {"order_data", "0005order"},
    };
    const std::vector<trip::Field> c9017 = {
        {"doc_number", "55"},
        {"file_size", "2048"},
        {"pc_file", "c:\\obj\\a.pdf"},
        {"ftp_file", "obj/a.pdf"},
        {"urltext", "Table of contents"},
        {"url", "http://example.org/a.pdf"},
        {"file_time", "20261221101500"},
        {"permission", "Y"},
    };
    const std::vector<trip::Field> c9018 = {
        {"no_eshelf", "2"},          {"eshelf[0].base", "ABC01"}, {"eshelf[0].idnr", "11"},
        {"eshelf[1].base", "XYZ01"}, {"eshelf[1].idnr", "22"},
    };
    const std::string facets = N(15, 5) + "Author: Doe (3)" + Rep("00000", 2) + N(14, 5) +
                               "Year: 2020 (1)" + Rep("00000", 6);
    const std::string eshelf = N(2, 4) + T("ABC01", 5) + N(11, 9) + T("XYZ01", 5) + N(22, 9);
    return {
        // C9010: request and reply have one layout; the front end sends reply empty.
        {{"C9010 request", TRIP_CODEC(C9010), 1, c9010, C9010Body(), c9010, 0}},
        {{"C9010 reply", TRIP_CODEC(C9010), 0, c9010reply, C9010Body() + "0012output line",
          c9010reply, 0}},
        // C9011: dataleng follows the text; the text travels unchanged, blanks included.
        {{"C9011 request", TRIP_CODEC(C9011), 1, c9011, C9011Body(), c9011back, 0}},
        {{"C9011 reply", TRIP_CODEC(C9011), 0, c9011, C9011Body(), c9011back, 0}},
        {{"C9012 request",
          TRIP_CODEC(C9012),
          1,
          c9012,
          C9012Body(),
          {c9012.begin(), c9012.end() - 1},
          0}},
        {{"C9012 reply", TRIP_CODEC(C9012), 0, c9012, C9012Body() + "0004line", c9012, 0}},
        // C9013: the balance travels unsigned in 14 digits.
        {{"C9013 request",
          TRIP_CODEC(C9013),
          1,
          c9013,
          C9013Body(),
          {c9013back.begin(), c9013back.end() - 2},
          0}},
        {{"C9013 reply", TRIP_CODEC(C9013), 0, c9013, C9013Body() + N(3, 4) + "0004acct", c9013back,
          0}},
        // C9014: a front end sends set alone; the reply always carries ten entries.
        {{"C9014 request", C9014Codec(), 1, c9014, N(8, 6), {{"set", "8"}}, 0}},
        {{"C9014 reply",
          C9014Codec(),
          0,
          c9014,
          N(8, 6) + facets,
          {{"set", "8"},
           {"facet[0]", "Author: Doe (3)"},
           {"facet_length[0]", "15"},
           {"facet[3]", "Year: 2020 (1)"},
           {"facet_length[3]", "14"},
           {"facet_length[1]", "0"}},
          0}},
        // C9015: one layout both ways; an errorMsg that begins with a blank leaves the
        // header's error_text, an action outside the table stays.
        {{"C9015 request", C9015Codec(), 1, c9015, C9015Body(), c9015, 0}, true},
        {{"C9015 reply", C9015Codec(), 0, c9015, C9015Body(), c9015, 0}, true},
        {{"C9016 request",
          TRIP_CODEC(C9016),
          1,
          c9016,
          N(77, 12) + N(1, 4) + N(0, 9) + N(0, 9),
          {c9016.begin(), c9016.begin() + 4},
          0}},
        {{"C9016 reply", TRIP_CODEC(C9016), 0, c9016,
          N(77, 12) + N(1, 4) + N(0, 9) + N(0, 9) + "Y" + N(2, 4) + "0005order", c9016, 0}},
        {{"C9017 request", TRIP_CODEC(C9017), 1, c9017, C9017Body(), c9017, 0}},
        {{"C9017 reply", TRIP_CODEC(C9017), 0, c9017, C9017Body(), c9017, 0}},
        {{"C9018 request", C9018Codec(), 1, c9018, eshelf, c9018, 0}},
        {{"C9018 reply", C9018Codec(), 0, c9018, eshelf, c9018, 0}},
        // C9099: the header alone.
        {{"C9099 request", TRIP_CODEC(C9099), 1, {}, "", {}, 0}},
        {{"C9099 reply", TRIP_CODEC(C9099), 0, {}, "", {}, 0}},
    };
}

// Writes with the named write; the whole message.
template <typename Put> std::string Write(Put put) {
    codec_test::Wire w(400000);
    int32_t n = 0;
    char *p = w.begin();
    put(n, p);
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n);
}

// Data in storage of exactly its size, so that a read past the end trips the sanitizer.
struct Exact {
    std::vector<char> bytes;
    int32_t left;
    char *cursor;
    explicit Exact(const std::string &s)
        : bytes(s.begin(), s.end()), left(static_cast<int32_t>(s.size())), cursor(bytes.data()) {}
};

} // namespace

TEST(WebBatchCodecs, GoldenRoundTrips) {
    for (const Row &row : Cases())
        RunRow(row);
}

TEST(WebBatchCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const Row &row : Cases())
        trip::Cuts(row.c);
}

// The output is written whole and left to the caller; either side reads at most 99999
// characters of it.
TEST(C9010, OutputIsWrittenWholeAndReadUpTo99999) {
    struct Case {
        size_t length;
        int flag; // of the read
        size_t read;
    } rows[] = {
        {0, 1, 0}, {99999, 1, 99999}, {100000, 1, 99999}, {120000, 1, 99999}, {120000, 0, 99999}};
    for (const Case &row : rows) {
        SCOPED_TRACE(row.length);
        auto m = std::make_unique<C9010Message>();
        IFC_IniC9010(m.get());
        FillHeader(&m->header, "C9010");
        std::string out(row.length, 'o');
        MEM_DataMove(&m->reply, static_cast<uint32_t>(out.size()), out.data());
        std::string wire = Write([&](int32_t &n, char *&p) { IFC_PutC9010(n, p, m.get(), 0); });
        ASSERT_EQ(wire.size(), IFC_HDR_LEN + 1134 + row.length);
        EXPECT_EQ(wire.substr(IFC_HDR_LEN + 1134), out);
        ASSERT_NE(m->reply.data, nullptr); // not released by the write
        EXPECT_EQ(m->reply.length, row.length);
        MEM_DataFree(&m->reply);

        auto back = std::make_unique<C9010Message>();
        IFC_IniC9010(back.get());
        Exact in(wire);
        EXPECT_EQ(IFC_GetC9010(in.left, in.cursor, back.get(), row.flag), 0);
        EXPECT_EQ(back->reply.length, row.read);
        EXPECT_EQ(in.left, static_cast<int32_t>(row.length - row.read));
        MEM_DataFree(&back->reply);
    }
}

// The trace shows the command line with the values of password-like keys masked, the rest of
// the line as it stands; the secret never appears in the trace.
TEST(C9010, TraceMasksPasswordLikeValues) {
    struct Case {
        const char *line, *shown, *secret;
    } rows[] = {
        {"LOGIN USER=ann PASSWORD=top9 PIN=1234 POOL=ABC",
         "LOGIN USER=ann PASSWORD=********** PIN=********** POOL=ABC", "top9"},
        {"SETPW pwd=\"a b\"\"cq\" NEXT=1", "SETPW pwd=********** NEXT=1", "cq"},
        {"CHECK VERIFICATION= hush7 REST=1", "CHECK VERIFICATION= ********** REST=1", "hush7"},
        {"X newpassword=abc77 userpin=9911 shipping=1 secret_word=zz9",
         "X newpassword=********** userpin=********** shipping=1 secret_word=**********", "abc77"},
        {"CMD word PWD=w0rd tail", "CMD word PWD=********** tail", "w0rd"},
        {"EXPORT POOL=a FILE=\"x y.txt\"", "EXPORT POOL=a FILE=\"x y.txt\"", nullptr},
        {"LOGIN PASSWORD=", "LOGIN PASSWORD=", nullptr},
        {"LOGIN PASSWORD=\"open ended", "LOGIN PASSWORD=**********", "open"},
    };
    trip::Codec c = TRIP_CODEC(C9010);
    for (const Case &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(C9010_MaskedCommand(row.line), row.shown);
        trip::Msg m(c);
        trip::Set(*c.desc, m.m, "cmdline", row.line);
        std::string trace = trip::Trace(c, m.m);
        EXPECT_NE(trace.find(std::string("cmdline ............") + row.shown + "\n"),
                  std::string::npos)
            << trace;
        if (row.secret != nullptr) {
            EXPECT_EQ(trace.find(row.secret), std::string::npos);
        }
    }
}

// Parents: 34 characters each after the text; the write recomputes dataleng from the text the
// handler left, releases the parents and leaves the text to the caller.
TEST(C9011, ParentsFollowTheTextAndDatalengFollowsTheText) {
    const std::string head = N(9, 9) + N(0, 9);
    std::string request = HeaderWire("C9011") + head + N(5, 6) + N(1, 4) + N(2, 4) + N(0, 2) +
                          N(0, 2) + N(1, 2) + "Y" + T("", 20) + "ABCDE" + N(101, 9) + "B-UP " +
                          T("Series A", 20) + N(102, 9) + "B-DN " + T(std::string(25, 'k'), 20);
    auto m = std::make_unique<C9011Message>();
    IFC_IniC9011(m.get());
    Exact in(request);
    EXPECT_EQ(IFC_GetC9011(in.left, in.cursor, m.get(), 0), 0);
    EXPECT_EQ(in.left, 0);
    EXPECT_EQ(trip::Get(CDC_DescC9011, m.get(), "exchange"), "ABCDE");
    ASSERT_NE(m->parents, nullptr);
    ASSERT_EQ(m->number_parents, 2);
    EXPECT_EQ(m->parents[0].parent_idn, 101);
    EXPECT_STREQ(m->parents[0].parent_link, "B-UP");
    EXPECT_STREQ(m->parents[0].parent_key, "Series A");
    EXPECT_STREQ(m->parents[1].parent_key, std::string(20, 'k').c_str());

    // The handler replaces the text: dataleng on the wire is the new text's length.
    const std::string text = "new flat text of 29 chars...";
    MEM_DataClear(&m->exchange);
    MEM_DataMove(&m->exchange, static_cast<uint32_t>(text.size()), text.data());
    std::string reply = Write([&](int32_t &n, char *&p) { IFC_PutC9011(n, p, m.get(), 0); });
    std::string body = reply.substr(IFC_HDR_LEN);
    EXPECT_EQ(body.substr(18, 6), N(static_cast<long>(text.size()), 6));
    EXPECT_EQ(body.size(), 59 + text.size() + 68);
    EXPECT_EQ(body.substr(59 + text.size()),
              N(101, 9) + "B-UP " + T("Series A", 20) + N(102, 9) + "B-DN " + std::string(20, 'k'));
    EXPECT_EQ(m->parents, nullptr);
    ASSERT_NE(m->exchange.data, nullptr); // the caller's to release
    EXPECT_EQ(m->exchange.length, text.size());

    // Without parents nothing follows the text.
    std::string none = Write([&](int32_t &n, char *&p) { IFC_PutC9011(n, p, m.get(), 0); });
    EXPECT_EQ(none.size(), IFC_HDR_LEN + 59 + text.size());
    EXPECT_EQ(none.substr(IFC_HDR_LEN + 28, 4), N(0, 4));

    // A handler's own parents, allocated for the write.
    ASSERT_EQ(C9011_AllocParents(m.get(), 1), 0);
    m->parents[0].parent_idn = 7;
    std::strcpy(m->parents[0].parent_link, "A-XY");
    m->number_parents = 3; // more than the array holds: only the one entry travels
    std::string one = Write([&](int32_t &n, char *&p) { IFC_PutC9011(n, p, m.get(), 0); });
    EXPECT_EQ(one.substr(IFC_HDR_LEN + 28, 4), N(1, 4));
    EXPECT_EQ(one.substr(IFC_HDR_LEN + 59 + text.size()), N(7, 9) + "A-XY " + T("", 20));
    MEM_DataFree(&m->exchange);
}

// A dataleng beyond the message takes what remains; an array that cannot be allocated ends
// the read with -401 and no entries.
TEST(C9011, ShortTextAndFailedAllocation) {
    const std::string fields = N(1, 9) + N(0, 9);
    struct Case {
        const char *what;
        std::string body;
        int failAlloc;
        int rc;
        std::string text;
        int parents;
        int32_t unread;
    } rows[] = {
        {"dataleng beyond the end",
         fields + N(500, 6) + N(0, 4) + N(0, 4) + "000000" + "N" + T("", 20) + "only this", 0, 0,
         "only this", 0, 0},
        {"negative dataleng",
         fields + "-00005" + N(0, 4) + N(0, 4) + "000000" + "N" + T("", 20) + "abc", 0, 0, "", 0,
         3},
        {"parents array fails",
         fields + N(3, 6) + N(0, 4) + N(2, 4) + "000000" + "Y" + T("", 20) + "abc" + N(1, 9) +
             "B-UP " + T("x", 20),
         1, C9011_NO_MEMORY, "abc", 0, 34},
        {"parents beyond the end read empty",
         fields + N(3, 6) + N(0, 4) + N(2, 4) + "000000" + "Y" + T("", 20) + "abc" + N(1, 9) +
             "B-U",
         0, 0, "abc", 2, 0},
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.what);
        auto m = std::make_unique<C9011Message>();
        IFC_IniC9011(m.get());
        Exact in(HeaderWire("C9011") + row.body);
        MEM_TestFailAlloc(row.failAlloc);
        EXPECT_EQ(IFC_GetC9011(in.left, in.cursor, m.get(), 1), row.rc);
        MEM_TestFailAlloc(0);
        EXPECT_EQ(in.left, row.unread);
        EXPECT_EQ(trip::Get(CDC_DescC9011, m.get(), "exchange"), row.text);
        EXPECT_EQ(m->number_parents, row.parents);
        EXPECT_EQ(m->parents != nullptr, row.parents > 0);
        if (row.parents == 2) {
            EXPECT_STREQ(m->parents[0].parent_link, "B-U");
            EXPECT_EQ(m->parents[1].parent_idn, 0);
        }
        IFC_IniC9011(m.get()); // releases the parents
        EXPECT_EQ(m->parents, nullptr);
        MEM_DataFree(&m->exchange);
    }
}

// Ten entries always; a facet longer than five digits can announce is cut to 99999.
TEST(C9014, TenEntriesEachWithItsLength) {
    struct Case {
        size_t first; // length of the first facet, the others empty
        size_t written;
    } rows[] = {{0, 0}, {1, 1}, {9999, 9999}, {99999, 99999}, {100005, 99999}};
    for (const Case &row : rows) {
        SCOPED_TRACE(row.first);
        trip::Codec c = C9014Codec();
        trip::Msg m(c);
        FillHeader(m.header(), "C9014");
        auto *msg = static_cast<C9014Message *>(m.m);
        msg->set = 4;
        std::string facet(row.first, 'f');
        MEM_DataMove(&msg->facet[0], static_cast<uint32_t>(facet.size()), facet.data());
        std::string wire = Write([&](int32_t &n, char *&p) { IFC_PutC9014(n, p, msg, 0); });
        EXPECT_EQ(wire.substr(IFC_HDR_LEN), N(4, 6) + N(static_cast<long>(row.written), 5) +
                                                std::string(row.written, 'f') + Rep("00000", 9));
        for (const DataBuffer &area : msg->facet)
            EXPECT_EQ(area.data, nullptr);

        trip::Msg back(c);
        auto *b = static_cast<C9014Message *>(back.m);
        EXPECT_EQ(trip::Read(c, wire, back.m, 1), 0);
        EXPECT_EQ(b->facet_length[0], static_cast<int32_t>(row.written));
        EXPECT_EQ(b->facet[0].length, row.written);
        for (int i = 1; i < 10; ++i)
            EXPECT_EQ(b->facet[i].length, 0u);
        // The server reads set alone.
        trip::Msg srv(c);
        EXPECT_EQ(trip::Read(c, wire, srv.m, 0),
                  static_cast<int32_t>(wire.size()) - IFC_HDR_LEN - 6);
    }
}

// The header's action selects the mode; the write names the mode in the action and carries a
// message of errorMsg into error_text.
TEST(C9015, ModeAndMessageReachTheHeader) {
    struct Case {
        const char *action;
        int32_t mode;
        std::string errorMsg;
        const char *replyAction;
        std::string errorText;
    } rows[] = {
        {"READTAG", 0, "", "READTAG", "Text of the error"},
        {"CHECKOUT", 1, "", "CHECKOUT", "Text of the error"},
        {"CHECKIN", 2, "", "CHECKIN", "Text of the error"},
        {"INITITEM", 3, "", "INITITEM", "Text of the error"},
        {"checkin", 4, "", "checkin", "Text of the error"},
        {"LIST", 4, "Reader offline", "LIST", "Reader offline"},
        {"CHECKIN", 2, std::string(255, 'e'), "CHECKIN", std::string(200, 'e')},
        {"CHECKIN", 2, " leading blank", "CHECKIN", "Text of the error"},
        {"CHECKIN", 2, "\xC4rger", "CHECKIN", "\xC4rger"}, // a Latin-1 letter is above the blank
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.action);
        auto m = std::make_unique<C9015Message>();
        IFC_IniC9015(m.get());
        FillHeader(&m->header, "C9015");
        std::strcpy(m->header.action, row.action);
        std::string request = Write([&](int32_t &n, char *&p) { IFC_PutC9015(n, p, m.get()); });
        auto srv = std::make_unique<C9015Message>();
        IFC_IniC9015(srv.get());
        Exact in(request);
        EXPECT_EQ(IFC_GetC9015(in.left, in.cursor, srv.get(), 1), 0); // the flag is not used
        EXPECT_EQ(srv->mode, row.mode);
        EXPECT_EQ(srv->header.error_code, 0); // read as the server reads
        std::strcpy(srv->header.error_text, "Text of the error");
        std::snprintf(srv->errorMsg, sizeof srv->errorMsg, "%s", row.errorMsg.c_str());
        std::string reply = Write([&](int32_t &n, char *&p) { IFC_PutC9015(n, p, srv.get()); });
        EXPECT_EQ(reply.substr(10, 10), T(row.replyAction, 10));
        EXPECT_EQ(reply.substr(55, 200), T(row.errorText, 200));
    }
    // The clear keeps reader and sets the mode to none.
    auto m = std::make_unique<C9015Message>();
    std::strcpy(m->reader, "GATE-1");
    std::strcpy(m->itemtagId, "E0");
    m->doc_number = 3;
    m->mode = 2;
    IFC_IniC9015(m.get());
    EXPECT_STREQ(m->reader, "GATE-1");
    EXPECT_STREQ(m->itemtagId, "");
    EXPECT_EQ(m->doc_number, 0);
    EXPECT_EQ(m->mode, C9015_NONE);
}

// The balance travels unsigned, rounded to the nearest cent, and reads back non-negative.
TEST(C9013, BalanceIsUnsignedAndRounded) {
    struct Row {
        double balance;
        const char *wire;
        double read;
    } rows[] = {
        {-12.5, "00000000001250", 12.5},      {0.29, "00000000000029", 0.29},
        {1500.75, "00000000150075", 1500.75}, {-0.07, "00000000000007", 0.07},
        {0.0, "00000000000000", 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.balance);
        auto m = std::make_unique<C9013Message>();
        IFC_IniC9013(m.get());
        m->balance = row.balance;
        std::string wire = Write([&](int32_t &n, char *&p) { IFC_PutC9013(n, p, m.get(), 0); });
        EXPECT_EQ(wire.substr(IFC_HDR_LEN + 308, 14), row.wire);
        auto back = std::make_unique<C9013Message>();
        IFC_IniC9013(back.get());
        Exact in(wire);
        EXPECT_EQ(IFC_GetC9013(in.left, in.cursor, back.get(), 1), 0);
        EXPECT_DOUBLE_EQ(back->balance, row.read);
        MEM_DataFree(&back->reply);
    }
}

// At most 200 entries travel: the read lowers a larger count, and so does the write.
TEST(C9018, AtMost200Entries) {
    std::string entries;
    for (int i = 0; i < 250; ++i)
        entries += T("B" + std::to_string(i % 7), 5) + N(i + 1, 9);
    auto m = std::make_unique<C9018Message>();
    IFC_IniC9018(m.get());
    Exact in(HeaderWire("C9018") + N(250, 4) + entries);
    EXPECT_EQ(IFC_GetC9018(in.left, in.cursor, m.get(), 0), 0);
    EXPECT_EQ(m->no_eshelf, 200);
    EXPECT_EQ(in.left, 50 * 14);
    EXPECT_EQ(m->eshelf[199].idnr, 200);
    m->no_eshelf = 250;
    std::string reply = Write([&](int32_t &n, char *&p) { IFC_PutC9018(n, p, m.get()); });
    EXPECT_EQ(reply.substr(IFC_HDR_LEN), N(200, 4) + entries.substr(0, 200 * 14));
}

// Clears: C9012 sets start to 1, C9013 leaves reply empty and terminated.
TEST(WebBatchCodecs, ClearsSetTheirStartValues) {
    auto a = std::make_unique<C9012Message>();
    IFC_IniC9012(a.get());
    EXPECT_EQ(a->start, 1);
    EXPECT_EQ(a->reply.size, 20000u);
    MEM_DataFree(&a->reply);
    auto b = std::make_unique<C9013Message>();
    b->balance = 5.5;
    IFC_IniC9013(b.get());
    EXPECT_EQ(b->balance, 0.0);
    ASSERT_NE(b->reply.data, nullptr);
    EXPECT_EQ(b->reply.data[0], '\0');
    EXPECT_EQ(b->reply.length, 0u);
    MEM_DataFree(&b->reply);
    auto c = std::make_unique<C9010Message>();
    IFC_IniC9010(c.get());
    EXPECT_EQ(c->reply.size, 100000u);
    MEM_DataFree(&c->reply);
}

// Traces: C9012 without the header block and without a length line; C9013 and C9014 the
// header and their key only; C9011 the text as a data area, not the parents; C9015 rows 1 to
// 5 and errorMsg; C9018 the entries without their count.
TEST(WebBatchCodecs, TracesShowTheirRows) {
    struct Case {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C9012),
         {{"query", "WRD=x"}, {"reply", "0004line"}},
         {"query ..............WRD=x\n", "start ..............1\n", "reply.data .......0004line\n"},
         {"service", "user_password", "reply.leng"}},
        {TRIP_CODEC(C9013),
         {{"id", "77"}, {"note", "Call me"}},
         {"id .................77\n", "user_password ......**********\n"},
         {"note", "Call me", "reply"}},
        {C9014Codec(),
         {{"set", "8"}, {"facet[0]", "Author"}},
         {"set ................8\n", "service ............C9014\n"},
         {"facet", "Author"}},
        {TRIP_CODEC(C9011),
         {{"idn", "9"}, {"exchange", "FMT"}},
         {"idn ................9\n", "exchange.leng ......3\n", "exchange.data .......FMT\n"},
         {"parent_idn", "parent_key"}},
        {C9015Codec(),
         {{"reader", "R1"}, {"itemId", "B123"}, {"userId", "U9"}, {"errorMsg", "bad"}},
         {"reader .............R1\n", "itemtagId ..........\n", "usertagId ..........\n",
          "errorMsg ...........bad\n", "item_sequence ......0\n"},
         {"B123", "U9"}},
        {C9018Codec(),
         {{"no_eshelf", "1"}, {"eshelf[0].base", "ABC01"}},
         {"  eshelf[ 0].base ..ABC01\n", "  eshelf[ 0].idnr ..0\n"},
         {"no_eshelf", "eshelf[ 1]"}},
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\n" << trace;
    }
}
