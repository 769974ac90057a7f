// Print-file codecs: golden round trips of every code in both directions, the listing's page
// state, the entries of a target's print files and their bound, short requests, clears and
// traces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/print.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// One entry takes 130 characters on the wire, 100 of name and 30 of date. The C1205 test below
// relies on this stride to find the last entry.
std::string Entry(const std::string &name, const std::string &date) {
    return T(name, 100) + T(date, 30);
}

std::vector<trip::Case> Cases() {
    // These 30 characters go into the data area as they stand and must come out of the wire byte
    // for byte.
    const std::string lines = "0012laser-1.prt0012laser-2.prt";
    const std::vector<trip::Field> c1201 = {{"print_dir", "/print/abc50"},
                                            {"have_more", "Y"},
                                            {"start_point", "41"},
                                            {"no_lines", "2"},
                                            {"lines", lines}};
    // This list serves as the fields set and also as the fields expected back. It leaves out
    // no_lines and lines, so trip::Run does not compare those two in the cases that use it.
    const std::vector<trip::Field> c1201req = {
        {"print_dir", "/print/abc50"}, {"have_more", "Y"}, {"start_point", "41"}};
    const std::vector<trip::Field> c1202 = {{"file_size", "1234"}, {"filename", "/tmp/batch.log"}};
    const std::vector<trip::Field> c1204 = {{"filename", "laser-1.prt"}};
    // Field names are looked up with blanks removed, so "files[0].file_name" finds the label that
    // the trace prints as "files[ 0].file_name". The second name is in capitals, so a change of
    // letter case on the way would show.
    const std::vector<trip::Field> c1205 = {
        {"target", "LASER"},
        {"no_lines", "2"},
        {"files[0].file_name", "/print/abc50/laser-1.prt"},
        {"files[0].file_date", "21.12.2026 08:00"},
        {"files[1].file_name", "/print/abc50/LASER-2.prt"},
        {"files[1].file_date", "21.12.2026 08:05"},
    };
    const std::string c1201head = T("/print/abc50", 100) + "Y" + N(41, 4);
    const std::string c1205entries = Entry("/print/abc50/laser-1.prt", "21.12.2026 08:00") +
                                     Entry("/print/abc50/LASER-2.prt", "21.12.2026 08:05");
    // Each row gives the case's name, its codec, the writer's flag (1 front end, 0 server), the
    // fields set, the golden body, the fields expected back and the characters left unread. The
    // reader runs with the opposite flag. In the C1201 request the server stops after start_point,
    // so the four characters of no_lines stay unread.
    return {
        // A client's listing request: the reply fields stand empty after the request fields.
        {"C1201 request", TRIP_CODEC(C1201), 1, c1201req, c1201head + N(0, 4), c1201req, 4},
        // A front end reads the lines it asked for.
        {"C1201 reply", TRIP_CODEC(C1201), 0, c1201, c1201head + N(2, 4) + lines, c1201, 0},
        // An empty listing: the reply ends after no_lines.
        {"C1201 empty reply", TRIP_CODEC(C1201), 0, c1201req, c1201head + N(0, 4), c1201req, 0},
        {"C1202 request", TRIP_CODEC(C1202), 1, c1202, N(1234, 6) + T("/tmp/batch.log", 255), c1202,
         0},
        {"C1202 reply", TRIP_CODEC(C1202), 0, c1202, N(1234, 6) + T("/tmp/batch.log", 255), c1202,
         0},
        {"C1204 request", TRIP_CODEC(C1204), 1, c1204, T("laser-1.prt", 100), c1204, 0},
        {"C1204 reply", TRIP_CODEC(C1204), 0, c1204, T("laser-1.prt", 100), c1204, 0},
        {"C1205 request",
         TRIP_CODEC(C1205),
         1,
         {{"target", "LASER"}, {"no_lines", "0"}},
         T("LASER", 10) + N(0, 4),
         {{"target", "LASER"}, {"no_lines", "0"}},
         0},
        {"C1205 reply",
         TRIP_CODEC(C1205),
         0,
         c1205,
         T("LASER", 10) + N(2, 4) + c1205entries,
         c1205,
         0},
    };
}

std::string Body(C1205Message *m) {
    // The largest body here is 14 + 200 * 130 = 26014 characters, so the buffer leaves ample room
    // for the header as well.
    codec_test::Wire w(100000);
    int32_t n = 0;
    char *p = w.begin();
    EXPECT_EQ(IFC_PutC1205(n, p, m), 0);
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n).substr(IFC_HDR_LEN);
}

} // namespace

TEST(PrintCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

// A message of up to 6000 characters is cut at 0, 1 and 100, at every length from 2200 up and at
// its last nine lengths, each time into a fresh message.
TEST(PrintCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// A listing request that carries print_dir alone: have_more reads empty (the clear's "N" is
// overwritten) and start_point 0, so the listing starts at the first entry.
TEST(C1201, RequestWithTheDirectoryAloneStartsAtTheFirstEntry) {
    struct Row {
        std::string body;
        const char *have_more;
        int start_point;
        int32_t unread;
    } rows[] = {
        {T("/print/abc50", 100), "", 0, 0},
        {T("/print/abc50", 100) + "Y", "Y", 0, 0},
        {T("/print/abc50", 100) + "Y" + "004", "Y", 0, 3}, // a cut number reads 0, unread
        {T("/print/abc50", 100) + "Y" + "0041", "Y", 41, 0},
    };
    for (const Row &row : rows) {
        // The body sizes 100, 101, 104 and 105 all differ, so the size is enough to name the
        // failing row.
        SCOPED_TRACE(row.body.size());
        auto m = std::make_unique<C1201Message>();
        // The defaults are checked before the read. Without that, the empty have_more of the first
        // row would not prove that the read replaced the "N".
        IFC_IniC1201(m.get());
        EXPECT_STREQ(m->have_more, "N");
        EXPECT_EQ(m->lines.size, 50000u);
        std::string wire = HeaderWire("C1201") + row.body;
        // A std::string keeps a terminator behind its text, which would hide a read one character
        // too far. The vector ends at the last message byte.
        std::vector<char> exact(wire.begin(), wire.end());
        int32_t left = static_cast<int32_t>(exact.size());
        char *p = exact.data();
        EXPECT_EQ(IFC_GetC1201(left, p, m.get()), 0);
        EXPECT_EQ(left, row.unread);
        EXPECT_STREQ(m->print_dir, "/print/abc50");
        EXPECT_STREQ(m->have_more, row.have_more);
        EXPECT_EQ(m->start_point, row.start_point);
        // The unique_ptr deletes only the structure, so the data area is released here. The checks
        // above are EXPECTs, which let a failing row still reach this call.
        MEM_DataFree(&m->lines);
    }
}

// The reply carries no_lines entries of 130 characters, at most the 200 the structure holds.
TEST(C1205, EntriesFollowTheCountAtMost200) {
    struct Row {
        // The count is clamped at both ends: 250 writes a count of 200 with 200 entries, and -4
        // writes a count of 0 with none.
        int32_t no_lines, carried;
    } rows[] = {{0, 0}, {1, 1}, {3, 3}, {200, 200}, {250, 200}, {-4, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.no_lines);
        auto m = std::make_unique<C1205Message>();
        IFC_IniC1205(m.get());
        FillHeader(&m->header, "C1205");
        std::strcpy(m->target, "LASER");
        // All 200 entries are filled whatever the count, so an entry written beyond no_lines would
        // carry text and lengthen the body.
        for (int i = 0; i < 200; ++i) {
            std::snprintf(m->files[i].file_name, sizeof m->files[i].file_name,
                          "/print/abc50/laser-%d.prt", i);
            std::strcpy(m->files[i].file_date, "21.12.2026");
        }
        m->no_lines = row.no_lines;
        std::string body = Body(m.get());
        // The 14 characters are target (10) and no_lines (4), so three entries give 404. This is
        // an ASSERT because the substr calls below would throw on a body that is too short.
        ASSERT_EQ(body.size(), 14u + 130u * static_cast<size_t>(row.carried));
        EXPECT_EQ(body.substr(10, 4), N(row.carried, 4));
        if (row.carried > 0) {
            // Entries count from 0: with three carried, the last starts at 14 + 130 * 2 = 274 and
            // names laser-2.prt. For a count of 250 it names laser-199.prt, so the first 200 are
            // the ones kept.
            EXPECT_EQ(body.substr(14 + 130 * (row.carried - 1)),
                      Entry("/print/abc50/laser-" + std::to_string(row.carried - 1) + ".prt",
                            "21.12.2026"));
        }
    }
    // Three entries take 390 characters after no_lines.
    auto m = std::make_unique<C1205Message>();
    IFC_IniC1205(m.get());
    // The entries are still empty here, yet each takes its full 130 characters.
    m->no_lines = 3;
    EXPECT_EQ(Body(m.get()).size(), 14u + 390u);
    // The clear empties all 200 entries.
    std::strcpy(m->files[199].file_name, "last");
    // The first and last entries are dirtied, and no_lines is still 3, so a clear that stops short
    // of either end or skips the count fails below.
    std::strcpy(m->files[0].file_date, "first");
    IFC_IniC1205(m.get());
    EXPECT_STREQ(m->files[199].file_name, "");
    EXPECT_STREQ(m->files[0].file_date, "");
    EXPECT_EQ(m->no_lines, 0);
}

// Traces: the listing's fields and its length line; the target's entries in use; the password
// masked.
TEST(PrintCodecs, TracesShowTheirRows) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        // Every string in shown must occur in the trace and none in hidden may. The "N" for
        // have_more is not set by the row but comes from the clear, and the length 8 is that of
        // "0004a.pr".
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C1201),
         {{"print_dir", "/print/abc50"}, {"lines", "0004a.pr"}},
         {"print_dir ........../print/abc50\n", "have_more ..........N\n",
          "lines.leng .........8\n", "lines.data .......0004a.pr\n",
          "user_password ......**********\n"},
         {"s3cr3t"}},
        {TRIP_CODEC(C1205),
         {{"target", "LASER"}, {"no_lines", "1"}, {"files[0].file_name", "/p/l-1.prt"}},
         {"target .............LASER\n", "  files[ 0].file_name /p/l-1.prt\n"},
         {"files[ 1]"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        // Msg clears the structure on construction, so the header and fields must be filled after
        // it. Its destructor frees the data areas too.
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        // The search is for substrings, so the dots and blanks must match exactly, while the order
        // of the lines is not checked.
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\n" << trace;
    }
}
