// Web catalogue codecs (first half): golden round trips of every code in both directions,
// the link-resolver metadata, the basket's positions and entries, the fixed data fields,
// short messages, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/web.h"
#include "server/codecs/hooks/web_hooks.h"
#include "server/codecs/tests/round_trip.h"
#include "server/foundation/lst.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// C9002 reads with the front-end flag and writes without it.
trip::Codec C9002Codec() {
    trip::Codec c;
    c.code = "C9002";
    c.desc = &CDC_DescC9002;
    c.make = [] { return static_cast<void *>(new C9002Message()); };
    c.destroy = [](void *m) { delete static_cast<C9002Message *>(m); };
    c.get = [](int32_t &n, char *&p, void *m, int flag) {
        return IFC_GetC9002(n, p, static_cast<C9002Message *>(m), flag);
    };
    c.put = [](int32_t &n, char *&p, void *m, int) {
        return IFC_PutC9002(n, p, static_cast<C9002Message *>(m));
    };
    c.ini = [](void *m) { IFC_IniC9002(static_cast<C9002Message *>(m)); };
    c.disp = [](const void *m) { IFC_DispC9002(static_cast<const C9002Message *>(m)); };
    return c;
}

// C9001 with its five metadata areas freed with the structure (the shared helper frees the
// data areas of a group's first entry only).
trip::Codec C9001Codec() {
    trip::Codec c = TRIP_CODEC(C9001);
    c.destroy = [](void *m) {
        auto *msg = static_cast<C9001Message *>(m);
        for (DataBuffer &area : msg->metadata)
            MEM_DataFree(&area);
        delete msg;
    };
    return c;
}

std::string C9001Request() {
    return N(12, 6) + N(3, 6) + N(4711, 9) + T("999", 3) + N(40, 4) + N(2, 1) + N(120, 6) +
           T("SFX", 10) + T("OPENURL", 10) + T("", 30);
}

std::string C9003Request() {
    return N(4, 6) + T("TIT", 3) + N(1, 1) + T("BRIEF", 10) + T("history", 100) + N(0, 9) +
           T("hi", 100) + N(17, 9) + T("hz", 100) + N(99, 9) + N(10, 4);
}

std::string C9004Head() {
    return N(2, 4) + T("001", 3) + T("basket.prt", 100) + T("My basket", 200);
}

std::string C9006Request() {
    return T("MAIN", 5) + N(55, 9) + N(10, 6) + N(0, 1) + N(1, 6) + N(10, 4) + N(3, 4) + N(2, 3) +
           N(0, 3) + N(14, 6) + T("2020", 20) + T("", 20);
}

std::string C9007Request() {
    return T("B123", 30) + T("U77", 20) + T("Doe, Jane", 100) + N(5, 9) + N(6, 9) + "A";
}

// The profile's table (17 rows, 1997 characters) and the three plain fields.
std::string C9008Request() {
    return N(12, 9) + N(34, 9) + T("20260101", 8) + T("", 8) + T("", 8) + T("Y", 2) + T("MAIN", 5) +
           T("New books", 100) + T("", 100) + T("WRD=history", 500) + T("", 500) + T("", 10) +
           T("", 10) + T("a@b.c", 100) + " " + "W" + N(2, 2) + N(1, 6) + N(10, 4) + N(0, 6);
}

std::vector<trip::Field> Without(std::vector<trip::Field> fields,
                                 const std::vector<std::string> &names) {
    std::vector<trip::Field> out;
    for (const trip::Field &f : fields) {
        bool drop = false;
        for (const std::string &n : names)
            drop = drop || f.name == n;
        if (!drop) out.push_back(f);
    }
    return out;
}

std::vector<trip::Case> Cases() {
    const std::vector<trip::Field> c9001 = {
        {"set_number", "12"},
        {"rec_number", "3"},
        {"idn", "4711"},
        {"format_number", "999"},
        {"number_lines", "40"},
        {"tarnel", "2"},
        {"total_number_lines", "120"},
        {"meta_info[0].query_name", "SFX"},
        {"meta_info[1].query_name", "OPENURL"},
        {"metadata[0]", "m1"},
        {"metadata[1]", std::string(1200, 'm')},
        {"fulldsp", "0004full"},
    };
    const std::vector<trip::Field> c9002 = {{"src_setnumber", "5"},
                                            {"dst_setnumber", "6"},
                                            {"recnumber", "7"},
                                            {"dst_results", "3"},
                                            {"reset", "1"}};
    const std::vector<trip::Field> c9003 = {
        {"set", "4"},
        {"scan_aspect", "TIT"},
        {"back", "1"},
        {"list_format", "BRIEF"},
        {"requested.term", "history"},
        {"requested.from_idn", "0"},
        {"previous.term", "hi"},
        {"previous.from_idn", "17"},
        {"next.term", "hz"},
        {"next.from_idn", "99"},
        {"number_lines", "10"},
        {"reply", "0005a b  "},
    };
    const std::vector<trip::Field> c9004 = {
        {"count", "2"},
        {"prtformat", "001"},
        {"prtfile", "basket.prt"},
        {"head_text", "My basket"},
        {"basket_itm[0].library", "ABC50"},
        {"basket_itm[0].idn", "11"},
        {"basket_itm[1].library", "XYZ50"},
        {"basket_itm[1].idn", "22"},
        {"listdsp", "0003abc"},
    };
    const std::vector<trip::Field> c9005 = {
        {"src_idn", "77"},     {"start", "1"},           {"number_lines", "20"}, {"have_more", "1"},
        {"link_aspect", "UP"}, {"list_format", "BRIEF"}, {"listdsp", "0004up"},
    };
    const std::vector<trip::Field> c9006 = {
        {"sublibrary", "MAIN"},
        {"doc_number", "55"},
        {"item_sequence", "10"},
        {"is_serial", "0"},
        {"start", "1"},
        {"no_lines", "10"},
        {"isbd_lines", "3"},
        {"filter1_count", "2"},
        {"filter2_count", "0"},
        {"total_no_lines", "14"},
        {"filter1", "2020"},
        {"isbd", "Title / author"},
        {"filter1_values", "2019 2020"},
        {"dsp", "0004item"},
    };
    const std::vector<trip::Field> c9007 = {
        {"barcode", "B123"},     {"userkey", "U77"},
        {"name", "Doe, Jane"},   {"item_idn", "5"},
        {"ben_idn", "6"},        {"status", "A"},
        {"no_lines", "2"},       {"no_error_lines", "1"},
        {"data_lines", "lines"}, {"error_lines", "0005error"},
    };
    const std::vector<trip::Field> c9008 = {
        {"sdi_idn", "12"},
        {"ben_idn", "34"},
        {"open_date", "20260101"},
        {"active", "Y"},
        {"sublibrary", "MAIN"},
        {"name", "New books"},
        {"search_request", "WRD=history"},
        {"email", "a@b.c"},
        {"interval_type", "W"},
        {"interval_count", "2"},
        {"start", "1"},
        {"no_lines", "10"},
        {"total_no_lines", "0"},
        {"listdsp", "0004prof"},
    };
    const std::vector<trip::Field> c9009 = {{"base", "ABC01"},
                                            {"req_acc_seq", "42"},
                                            {"set_number", "3"},
                                            {"no_of_docs", "10"},
                                            {"query", "WRD=x"}};
    auto meta1 = c9001;
    meta1[10].value = std::string(1000, 'm'); // cut to 1000 on the wire
    auto c9003back = c9003;
    c9003back.back().value = "0005a b"; // trailing blanks dropped
    return {
        // C9001: a front end's request ends after the five query names; the reply carries
        // tarnel metadata fields of 1000 characters, then the display.
        {"C9001 request", C9001Codec(), 1, c9001, C9001Request(),
         Without(c9001, {"metadata[0]", "metadata[1]", "fulldsp"}), 0},
        {"C9001 reply", C9001Codec(), 0, c9001,
         C9001Request() + T("m1", 1000) + Rep("m", 1000) + "0004full", meta1, 0},
        // C9002 without an attached list: the message ends after reset both ways.
        {"C9002 request", C9002Codec(), 1, c9002, N(5, 9) + N(6, 9) + N(7, 6) + N(3, 9) + N(1, 1),
         c9002, 0},
        {"C9002 reply", C9002Codec(), 0, c9002, N(5, 9) + N(6, 9) + N(7, 6) + N(3, 9) + N(1, 1),
         c9002, 0},
        {"C9003 request", TRIP_CODEC(C9003), 1, c9003, C9003Request(), Without(c9003, {"reply"}),
         0},
        {"C9003 reply", TRIP_CODEC(C9003), 0, c9003, C9003Request() + "0005a b  ", c9003back, 0},
        // C9004: the front end writes the entries, the server writes 14 blanks per entry.
        {"C9004 request", TRIP_CODEC(C9004), 1, c9004,
         C9004Head() + T("ABC50", 5) + N(11, 9) + T("XYZ50", 5) + N(22, 9),
         Without(c9004, {"listdsp"}), 0},
        {"C9004 reply", TRIP_CODEC(C9004), 0, c9004, C9004Head() + Rep(" ", 28) + "0003abc",
         Without(c9004, {"basket_itm[0].library", "basket_itm[0].idn", "basket_itm[1].library",
                         "basket_itm[1].idn"}),
         0},
        {"C9005 request", TRIP_CODEC(C9005), 1, c9005,
         N(77, 9) + N(1, 6) + N(20, 6) + N(1, 1) + T("UP", 3) + T("BRIEF", 10),
         Without(c9005, {"listdsp"}), 0},
        {"C9005 reply", TRIP_CODEC(C9005), 0, c9005,
         N(77, 9) + N(1, 6) + N(20, 6) + N(1, 1) + T("UP", 3) + T("BRIEF", 10) + "0004up", c9005,
         0},
        // C9006: the three fixed data fields always take their widths; an empty one is blanks
        // and reads back empty.
        {"C9006 request", TRIP_CODEC(C9006), 1, c9006, C9006Request(),
         Without(c9006, {"isbd", "filter1_values", "dsp"}), 0},
        {"C9006 reply", TRIP_CODEC(C9006), 0, c9006,
         C9006Request() + T("Title / author", 10000) + T("2019 2020", 5000) + T("", 5000) +
             "0004item",
         c9006, 0},
        {"C9007 request", TRIP_CODEC(C9007), 1, c9007, C9007Request(),
         Without(c9007, {"no_lines", "no_error_lines", "data_lines", "error_lines"}), 0},
        {"C9007 reply", TRIP_CODEC(C9007), 0, c9007,
         C9007Request() + N(2, 4) + N(1, 4) + T("lines", 5000) + "0005error", c9007, 0},
        {"C9008 request", TRIP_CODEC(C9008), 1, c9008, C9008Request(), Without(c9008, {"listdsp"}),
         0},
        {"C9008 reply", TRIP_CODEC(C9008), 0, c9008, C9008Request() + "0004prof", c9008, 0},
        // C9009: a front end's request ends after req_acc_seq.
        {"C9009 request",
         TRIP_CODEC(C9009),
         1,
         c9009,
         T("ABC01", 20) + N(42, 9),
         {{"base", "ABC01"}, {"req_acc_seq", "42"}},
         0},
        {"C9009 reply", TRIP_CODEC(C9009), 0, c9009,
         T("ABC01", 20) + N(42, 9) + N(3, 6) + N(10, 6) + T("WRD=x", 250), c9009, 0},
    };
}

// Writes msg with the named write and returns the body after the header.
template <typename M, typename Put> std::string Body(M *msg, Put put) {
    codec_test::Wire w(300000);
    int32_t n = 0;
    char *p = w.begin();
    put(n, p, msg);
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n).substr(IFC_HDR_LEN);
}

// Data in storage of exactly its size, so that a read past the end trips the sanitizer.
struct Exact {
    std::vector<char> bytes;
    int32_t left;
    char *cursor;
    explicit Exact(const std::string &s)
        : bytes(s.begin(), s.end()), left(static_cast<int32_t>(s.size())), cursor(bytes.data()) {
        bytes.shrink_to_fit();
        if (bytes.empty()) cursor = nullptr;
    }
};

} // namespace

TEST(WebCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(WebCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// tarnel says how many metadata fields travel, at most five; every write releases all five
// areas and the display.
TEST(C9001, TarnelCountsTheMetadataFieldsAtMostFive) {
    struct Row {
        int tarnel, carried;
    } rows[] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {7, 5}, {9, 5}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tarnel);
        auto m = std::make_unique<C9001Message>();
        IFC_IniC9001(m.get());
        FillHeader(&m->header, "C9001");
        m->tarnel = row.tarnel;
        for (DataBuffer &area : m->metadata)
            MEM_DataMove(&area, 3, "abc");
        MEM_DataMove(&m->fulldsp, 4, "FULL");
        std::string body = Body(m.get(), [](int32_t &n, char *&p, C9001Message *msg) {
            return IFC_PutC9001(n, p, msg, 0);
        });
        ASSERT_EQ(body.size(), 85u + 1000u * row.carried + 4u);
        // The count on the wire says what follows.
        EXPECT_EQ(body.substr(28, 1), N(row.carried, 1));
        for (int i = 0; i < row.carried; ++i)
            EXPECT_EQ(body.substr(85 + 1000 * i, 1000), T("abc", 1000));
        EXPECT_EQ(body.substr(body.size() - 4), "FULL");
        for (const DataBuffer &area : m->metadata)
            EXPECT_EQ(area.data, nullptr);
        EXPECT_EQ(m->fulldsp.data, nullptr);

        // The front end reads as many fields as the count says, then the display.
        auto back = std::make_unique<C9001Message>();
        IFC_IniC9001(back.get());
        Exact in(HeaderWire("C9001") + body);
        EXPECT_EQ(IFC_GetC9001(in.left, in.cursor, back.get(), 1), 0);
        EXPECT_EQ(in.left, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(trip::Get(CDC_DescC9001, back.get(), "metadata[" + std::to_string(i) + "]"),
                      i < row.carried ? "abc" : "");
        EXPECT_EQ(trip::Get(CDC_DescC9001, back.get(), "fulldsp"), "FULL");
        Body(back.get(), [](int32_t &n, char *&p, C9001Message *msg) {
            return IFC_PutC9001(n, p, msg, 1); // a front end's write releases too
        });
        for (const DataBuffer &area : back->metadata)
            EXPECT_EQ(area.data, nullptr);
    }
}

// The positions of an attached list: written up to dst_results, read by a front end into its
// own list; the server's read and a read without a list stop after reset.
TEST(C9002, PositionsTravelInTheAttachedList) {
    struct Row {
        const char *what;
        int32_t dst_results;
        std::vector<int32_t> attached; // the server's list
        bool frontEndList;
        int flag; // of the read
        std::vector<int32_t> readBack;
    } rows[] = {
        {"three positions", 3, {7, 80, 900}, true, 1, {7, 80, 900}},
        {"count below the list", 2, {7, 80, 900}, true, 1, {7, 80}},
        {"count above the list: the read stops at the end", 5, {7, 80}, true, 1, {7, 80}},
        {"front end without a list", 3, {7, 80, 900}, false, 1, {}},
        {"server's read", 3, {7, 80, 900}, true, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        IdList served{};
        ASSERT_EQ(LST_Alloc(&served, 10), 0);
        for (int32_t v : row.attached)
            LST_Put(&served, v);
        auto m = std::make_unique<C9002Message>();
        IFC_IniC9002(m.get());
        EXPECT_EQ(m->positions, nullptr);
        FillHeader(&m->header, "C9002");
        m->dst_results = row.dst_results;
        m->positions = &served;
        std::string body = Body(m.get(), [](int32_t &n, char *&p, C9002Message *msg) {
            return IFC_PutC9002(n, p, msg);
        });
        size_t written = std::min(row.attached.size(), static_cast<size_t>(row.dst_results));
        std::string want = N(0, 9) + N(0, 9) + N(0, 6) + N(row.dst_results, 9) + N(0, 1);
        for (size_t i = 0; i < written; ++i)
            want += N(row.attached[i], 9);
        EXPECT_EQ(body, want);
        EXPECT_EQ(m->positions, nullptr); // released
        EXPECT_EQ(served.ids, nullptr);

        auto back = std::make_unique<C9002Message>();
        IFC_IniC9002(back.get());
        IdList mine{};
        ASSERT_EQ(LST_Alloc(&mine, 1), 0);
        if (row.frontEndList) back->positions = &mine;
        Exact in(HeaderWire("C9002") + body);
        EXPECT_EQ(IFC_GetC9002(in.left, in.cursor, back.get(), row.flag), 0);
        EXPECT_EQ(back->dst_results, row.dst_results);
        std::vector<int32_t> got(mine.ids, mine.ids + mine.count);
        EXPECT_EQ(got, row.readBack);
        EXPECT_EQ(in.left, row.readBack.empty() ? static_cast<int32_t>(written * 9) : 0);
        LST_Free(&mine);
    }
}

// An append that fails ends the read early; what was appended stays.
TEST(C9002, ReadStopsWhenAnAppendFails) {
    std::string body =
        N(0, 9) + N(0, 9) + N(0, 6) + N(3, 9) + N(0, 1) + N(1, 9) + N(2, 9) + N(3, 9);
    auto m = std::make_unique<C9002Message>();
    IFC_IniC9002(m.get());
    IdList list{};
    ASSERT_EQ(LST_Alloc(&list, 1), 0);
    m->positions = &list;
    Exact in(HeaderWire("C9002") + body);
    MEM_TestFailAlloc(1); // the list's growth for the second position fails
    EXPECT_EQ(IFC_GetC9002(in.left, in.cursor, m.get(), 1), 0);
    MEM_TestFailAlloc(0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.ids[0], 1);
    LST_Free(&list);
}

// The entries travel in the request only, at most 200 of them; the reply carries 14 blanks
// per entry in their place.
TEST(C9004, EntriesAreCappedAndStandInAsBlanks) {
    // A request of 250 entries: the server reads 200 and leaves the other 50 unread.
    std::string entries;
    for (int i = 0; i < 250; ++i)
        entries += T("LIB" + std::to_string(i % 10), 5) + N(i + 1, 9);
    std::string request =
        HeaderWire("C9004") + N(250, 4) + T("", 3) + T("", 100) + T("", 200) + entries + "0003abc";
    auto m = std::make_unique<C9004Message>();
    IFC_IniC9004(m.get());
    Exact in(request);
    EXPECT_EQ(IFC_GetC9004(in.left, in.cursor, m.get(), 0), 0);
    EXPECT_EQ(m->count, 200);
    EXPECT_EQ(in.left, 50 * 14 + 7);
    EXPECT_EQ(m->basket_itm[199].idn, 200);
    EXPECT_STREQ(m->basket_itm[199].library, "LIB9");
    EXPECT_EQ(m->listdsp.length, 0u);

    // The reply for a count of 3: 42 blanks after head_text, then the list.
    m->count = 3;
    MEM_DataMove(&m->listdsp, 7, "0003xyz");
    std::string body = Body(m.get(), [](int32_t &n, char *&p, C9004Message *msg) {
        return IFC_PutC9004(n, p, msg, 0);
    });
    EXPECT_EQ(body, N(3, 4) + T("", 303) + Rep(" ", 42) + "0003xyz");
    EXPECT_EQ(m->listdsp.data, nullptr);
}

// The clears: C9006's four areas are set up empty and terminated; C9008's static structure
// is emptied, its table rows included, and its list set up.
TEST(WebCodecs, ClearsSetUpTheAreas) {
    auto m = std::make_unique<C9006Message>();
    IFC_IniC9006(m.get());
    EXPECT_EQ(m->isbd.size, 10000u);
    EXPECT_EQ(m->filter1_values.size, 5000u);
    EXPECT_EQ(m->filter2_values.size, 5000u);
    EXPECT_EQ(m->dsp.size, 50000u);
    for (const DataBuffer *area : {&m->isbd, &m->filter1_values, &m->filter2_values, &m->dsp}) {
        EXPECT_EQ(area->length, 0u);
        EXPECT_EQ(area->data[0], '\0');
    }
    IFC_IniC9006(m.get()); // a second clear releases the first areas (leak checker)
    for (DataBuffer *area : {&m->isbd, &m->filter1_values, &m->filter2_values, &m->dsp})
        MEM_DataFree(area);

    C9008Message *s = IFC_GetReqC9008();
    IFC_IniC9008(s);
    std::strcpy(s->name, "old");
    s->interval_count = 3;
    s->start = 9;
    std::strcpy(s->header.action, "GET");
    IFC_GetFixC9008()[7].length = 3;
    IFC_IniC9008(s);
    EXPECT_STREQ(s->name, "");
    EXPECT_EQ(s->interval_count, 0);
    EXPECT_EQ(s->start, 0);
    EXPECT_STREQ(s->header.action, "");
    EXPECT_EQ(IFC_GetFixC9008()[7].length, 0);
    EXPECT_EQ(IFC_GetFixC9008()[7].value, s->name);
    EXPECT_EQ(s->listdsp.size, 20000u);

    // Read into the static structure, the table's current lengths follow the values.
    Exact in(HeaderWire("C9008") + C9008Request());
    EXPECT_EQ(IFC_GetC9008(in.left, in.cursor, s, 0), 0);
    EXPECT_EQ(IFC_GetFixC9008()[7].length, 9); // "New books"
    EXPECT_EQ(IFC_GetFixC9008()[1].length, 9); // ben_idn 34
    EXPECT_EQ(IFC_GetFixC9008()[8].length, 0); // empty title_message
    EXPECT_STREQ(IFC_GetFixC9008()[1].ref, "BOR$L");
    MEM_DataFree(&s->listdsp);
}

// Traces: C9001 shows only metadata that holds text; C9006 rows 1 to 6, 10 and dsp; C9008 its
// labels without active and the list's length only; the password is always masked.
TEST(WebCodecs, TracesShowTheirRows) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {C9001Codec(),
         {{"tarnel", "2"}, {"meta_info[1].query_name", "OPENURL"}, {"metadata[1]", "<meta/>"}},
         {"tarnel .............2\n", "  meta_info[ 1].query_name OPENURL\n",
          "  meta_info[ 1].metadata .......<meta/>\n", "fulldsp.leng .......0\n",
          "user_password ......**********\n"},
         {"meta_info[ 0].metadata", "s3cr3t"}},
        {TRIP_CODEC(C9006),
         {{"doc_number", "55"}, {"total_no_lines", "14"}, {"filter1", "2020"}, {"dsp", "0004x"}},
         {"doc_number .........55\n", "total_no_lines .....14\n", "no_lines ...........0\n",
          "dsp.leng ...........5\n", "dsp.data .......0004x\n"},
         {"filter1", "isbd", "isbd_lines", "filter1_count"}},
        {TRIP_CODEC(C9008),
         {{"name", "New books"}, {"active", "Y"}, {"listdsp", "0004prof"}},
         {"sdi_idn ............0\n", "name ...............New books\n", "interval_count .....0\n",
          "total_no_lines .....0\n", "listdsp.leng .......8\n"},
         {"active", "0004prof", "listdsp.data"}},
    };
    for (const Row &row : rows) {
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
