// The web and outside-system requests over the wire against the real Server on a demo pool:
// batch command lines through C9010 (paging, job numbers, the reply text sent, the cut of a
// reply larger than the message buffer, the commands of the public catalogue), the batch
// search commands paged through it, a partner's records replicated and read back, and the
// logout.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/search.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::entry;
using catwire::entryCount;
using catwire::num;
using catwire::pad;
using catwire::readFile;
using catwire::trim;
using catwire::windowLines;

// Points at the runtime of the suite now running. WebBatch::SetUpTestSuite creates it and
// TearDownTestSuite deletes it, and the fixtures derived from WebBatch each go through that pair
// as a suite of their own, so changes that one suite makes to records or configuration do not
// reach the next. It is null outside a suite, which is why the plain ReplyCut test works without
// it.
DemoRuntime *demo = nullptr;
// Several tests depend on this size. The paging test needs more than 91 titles, and the index
// browse test needs more than 250 together with the demo's own, so that the index overflows one
// reply. Lowering it makes those preconditions fail.
constexpr int kExtraTitles = 250;

// Answers -1 for a path that does not exist, and the tests use this as their existence check. stat
// follows symbolic links, so a link whose target is gone also gives -1; a test about a removed
// link has to show as well that the target is still there.
long fileSize(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A window line of the given length holding filler.
std::string windowLine(size_t length, char filler) {
    // The four digits count themselves, so windowLine(20, 'a') is "0020" and 16 filler characters,
    // 20 in total. The length must be at least 4, since the unsigned subtraction would otherwise
    // wrap to a huge count.
    return num(static_cast<long>(length), 4) + std::string(length - 4, filler);
}

// Library and session stay as WireLogin sets them. A test that needs another base or a web session
// assigns those fields on the result, which is returned by value.
WireLogin login(const std::string &user, const std::string &password,
                const std::string &application = "CAT") {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.application = application;
    return l;
}
WireLogin admin() { return login("SYS", "DEMO-ADMIN"); }
WireLogin cataloguer() { return login("CATALOGUER", "DEMO-CAT"); }

// Decoded answer of C9011. Everything but error and text keeps its zero or empty value when the
// reply record is too short to hold the fixed fields, so the checks for nothing stored also hold
// for a refused request that sends back a header alone.
struct Replicated {
    int error = 0;
    std::string text;
    long idn = 0, numberLines = 0, numberParents = 0, newflag = 0, delflag = 0, updflag = 0;
    std::string exchange;
    std::vector<std::string> parents; // 34 characters each
};

// Decoded answer of C9010. The request and the reply share one layout, so the fields mirror
// BatchIn. On a short record just error, text and replyLength are set and the rest stays zero or
// empty.
struct Batch {
    int error = 0;
    std::string text; // header error text
    std::string filename;
    long jobno = 0, setno = 0, start = 0, numberLines = 0, totalLines = 0;
    std::string reply;
    size_t replyLength = 0; // the whole reply record's length
};

// What a test sends along with the command line. The defaults describe a first call: no job, no
// set, no window position and no reply text carried over.
struct BatchIn {
    long jobno = 0, setno = 0, start = 0, numberLines = 0, totalLines = 0;
    std::string reply;
    std::string filename;
};

// Base fixture of the wire tests. The suite set-up prepares records, dictionary and configuration
// and starts one Server; the tests then talk to it through send() and batch(). The Server and its
// data are shared by the tests of a suite while the connection belongs to one test, so stored
// records outlive a test.
class WebBatch : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_webbatch_"));
        // Enough titles for pages beyond the first two.
        {
            // The inner scope closes the stream at its end, so the appended records are flushed to
            // disk before load() is called further down. Appending keeps the demo's own titles,
            // whose numbers 1 to 10 the tests name directly.
            std::ofstream bib(demo->dir() + "/records/bib.txt", std::ios::app);
            // Odd numbers get the year 2001 and even ones 2002, which makes 125 titles of each.
            // The year facet test relies on this alternation when it compares the two counts. The
            // newline in front of a record leaves a blank line after the record before it.
            for (int i = 1; i <= kExtraTitles; ++i)
                bib << "\n00000nam a2200000 a 4500\n"
                    << "008 240101s2024    xx            000 0 eng d\n"
                    << "100 1  $a Writer " << i << "\n"
                    << "245 10 $a Extra title " << i << "\n"
                    << "264  1 $c " << (i % 2 == 0 ? "2002" : "2001") << "\n";
            // Three titles whose authors differ in case only, or not only: the author facet.
            // Their authors sort last, after the extra titles' writers.
            for (const char *author : {"Zzcase, Anna", "ZZCASE, ANNA", "Zzcase, Otto"})
                bib << "\n00000nam a2200000 a 4500\n"
                    << "008 240101s2024    xx            000 0 eng d\n"
                    << "100 1  $a " << author << "\n245 10 $a Facetcase study\n";
        }
        // The author facet: a sort form of the author index, counted after the year.
        std::ofstream(demo->dir() + "/dict/appl_form.ad", std::ios::app)
            << "\nFORM=SORT,NAME=AUT,POOL=L,FILE=BIB,TAG=SRTFACETAUT\n(SRTFACETAUT)\n"
               "TAG=100$a,LENG=30,TYPE=FXL\n";
        {
            // AUT is inserted directly behind the YEA line, so the order of the index facets is
            // year, then author. The facet tests address them by position, with entry 1 as the
            // year and entry 2 as the author, so another insertion point would shift those
            // subscripts. The ASSERT stops the set-up when the demo configuration has no such
            // line.
            std::string cfg = demo->config();
            const std::string year = "\nIndex             = YEA";
            size_t at = cfg.find(year);
            ASSERT_NE(at, std::string::npos);
            cfg.insert(at + year.size(), "\nIndex             = AUT");
            ASSERT_TRUE(demo->writeConfig(cfg));
        }
        // A fourth item (of title 2) with a circulation note, which its availability display
        // shows; the loan records 2 (on loan), 1 and 3 (returned), numbered as the items they
        // belong to.
        {
            // The streams for items, holdings and loans live in this scope and are closed at its
            // end, ahead of load(). The 25 items of title 5 get volume i % 5 + 1 and year 2001 + i
            // % 3, so there are five per volume, eight each for 2001 and 2003 and nine for 2002.
            // The holdings test is built on exactly these numbers.
            std::ofstream items(demo->dir() + "/records/items.txt", std::ios::app);
            items << "\nBAR 30001000000004\nBIB 000000002\nSUB ZB\nCOL STACK\nCAL 999.9 RFI\n"
                  << "105 MAIN\nSTA 01\nA95 03\nA94 On the new books shelf\n";
            // 25 items of title 5 in volumes 1 to 5 and years 2001 to 2003.
            for (int i = 1; i <= 25; ++i)
                items << "\nBAR 3000500000" << num(i, 4) << "\nBIB 000000005\nSUB ZB\nCOL STACK\n"
                      << "CAL 500.5 SER\nENU v." << num(i, 2) << "\nSTA 01\nA95 01\nA82 " << (i % 5 + 1)
                      << "\nA85 " << (2001 + i % 3) << "\n";
            // Title 7 is a serial (its items belong to subscription 1): two items that arrived
            // and one expected.
            for (int i = 1; i <= 3; ++i)
                items << "\nBAR 3000700000" << num(i, 4) << "\nBIB 000000007\nSUB ZB\nCOL STACK\n"
                      << "CAL 050 PER\nSTA 01\nA95 01\nA82 " << i << "\nA85 " << (2020 + i)
                      << "\nA97 " << (i == 3 ? "02" : "01") << "\nABO    $L 000000001\n";
            // Three more holdings of title 1, so that its holdings fill more than one page.
            std::ofstream holdings(demo->dir() + "/records/holdings.txt", std::ios::app);
            // With the holding the demo brings, title 1 has four. The linked records test asks for
            // two at a time and the facet test counts the lines, so adding a call number here
            // changes the expected values in both.
            for (const char *call : {"005.1 COL a", "005.1 COL b", "005.1 COL c"})
                holdings << "\n004 000000001\n852 0  $b ZB $h " << call << "\n";
            // Opened without append, unlike the other record files, so the demo's own loans are
            // replaced. These three are then the complete set of loans: A for the item on loan, R
            // for the two that came back.
            std::ofstream loans(demo->dir() + "/records/loans.txt");
            loans << "ITM    $L 000000001\nSUB ZB\n100 R\n\nITM    $L 000000002\nSUB ZB\n100 A\n\n"
                  << "ITM    $L 000000003\nSUB ZB\n100 R\n";
        }
        // Items name their subscription (ABO$L) where the dictionary defines it; the runtime's
        // copy gains the field when it does not.
        {
            // The section runs from its heading to the next line that starts with a parenthesis.
            // The tag is looked for inside that range alone, because another section may define
            // the same tag. The new line goes in at the end of the section, which relies on a
            // further section following it.
            std::string dd = readFile(demo->dir() + "/dict/data_cat.dd");
            size_t items = dd.find("\n(ITMTAGS)\n"), end = dd.find("\n(", items + 1);
            ASSERT_NE(items, std::string::npos);
            if (dd.substr(items, end - items).find("\nTAG=ABO,") == std::string::npos) {
                dd.insert(end, "\nTAG=ABO,TYPE=MAIN,SUB=LORDS");
                // The temporary stream is destroyed at the end of this statement, so the rewritten
                // dictionary is complete on disk before the load.
                std::ofstream(demo->dir() + "/dict/data_cat.dd") << dd;
            }
        }
        // From here on the order matters: the port is set, the changed records and dictionary are
        // loaded, and then Server is started on the result. Changes to the input files belong
        // above this line.
        ASSERT_EQ(WIRE_Run("mkdir -p '" + demo->dir() + "/run/print'"), 0);
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        // The directory is removed while the runtime object still exists, since remove() is called
        // on it. The null afterwards keeps a later suite from reaching a deleted runtime.
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // Sends one request and returns the decoded reply. The connection is opened by the first call
    // of a test and then reused. A test that restarts Server has to close client_ first, because
    // an open descriptor would keep this method from connecting again. Failures of transport are
    // reported by EXPECT, and the caller still gets a reply object.
    WireReply send(const std::string &code, const std::string &body, const std::string &action = "",
                   const WireLogin &who = admin()) {
        // One connection for the test, as a client keeps: its result sets are its own.
        if (client_.fd() < 0) EXPECT_TRUE(client_.open(demo->port));
        WireReply r;
        EXPECT_TRUE(client_.call(who, WIRE_Header(who, code, action) + body, r));
        return r;
    }

    // Runs one command line through C9010. The fixed part is 1000 + 100 + 9 + 9 + 6 + 4 + 6 = 1134
    // characters, followed by the reply text of variable length. The answer is cut at the same
    // offsets, so a change of a width has to be made both in the body and in the substr calls.
    Batch batch(const std::string &line, const BatchIn &in = BatchIn{},
                const WireLogin &who = admin()) {
        std::string body = pad(line, 1000) + pad(in.filename, 100) + num(in.jobno, 9) +
                           num(in.setno, 9) + num(in.start, 6) + num(in.numberLines, 4) +
                           num(in.totalLines, 6) + in.reply;
        WireReply r = send("C9010", body, "", who);
        Batch b;
        b.error = r.header.error_control_id;
        b.text = r.header.error_text;
        std::string rec = r.record();
        b.replyLength = rec.size();
        // Without this check the substr calls below would throw std::out_of_range on a reply that
        // carries a header alone. The header error is already stored at this point, so the test
        // still sees why the request failed.
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 1134) return b;
        std::string f = rec.substr(IFC_HDR_LEN);
        b.filename = trim(f.substr(1000, 100));
        b.jobno = std::atol(f.substr(1100, 9).c_str());
        b.setno = std::atol(f.substr(1109, 9).c_str());
        b.start = std::atol(f.substr(1118, 6).c_str());
        b.numberLines = std::atol(f.substr(1124, 4).c_str());
        b.totalLines = std::atol(f.substr(1128, 6).c_str());
        b.reply = f.substr(1134);
        return b;
    }

    static std::string runFile(const std::string &name) { return demo->dir() + "/run/" + name; }

    // A new fixture object is built for each test, so this connection, and the result sets tied to
    // it, start afresh every time.
    WireClient client_;
};

// An open range from record 1 upwards, which finds the whole base. The answer has a heading line
// in front of the hits, so totalLines is the number of hits plus one; the tests subtract that one.
const char *kAllTitles = "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1 < *\"";

TEST_F(WebBatch, HelpListsTheCommandNamesAndAnUnknownNameAnswersNothing) {
    Batch help = batch("help");
    ASSERT_EQ(help.error, 0) << help.text;
    bool whole = false;
    std::vector<std::string> lines = windowLines(help.reply, &whole);
    EXPECT_TRUE(whole);
    // The exact number of commands. The test that sends reply text along expects 137, which is
    // this number plus its two own lines, so a new command changes both.
    EXPECT_EQ(lines.size(), 135u);
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    for (const char *name : {"SEARCH", "LIST_SET", "DISPLAY", "GET_INFO", "SDI_RUN", "HELP"})
        EXPECT_NE(all.find(name), std::string::npos) << name;
    EXPECT_EQ(help.jobno, 0);

    // A job number from an earlier call is sent with an unknown command. The answer has to carry
    // 0, which shows that the number is reset and not echoed from the request.
    BatchIn stale;
    stale.jobno = 4711;
    Batch unknown = batch("NO_SUCH_COMMAND A=1", stale);
    EXPECT_EQ(unknown.error, 0) << unknown.text;
    EXPECT_TRUE(unknown.reply.empty()) << unknown.reply.substr(0, 80);
    EXPECT_EQ(unknown.jobno, 0);

    // Echo went off with the first request and stayed off: no batch line on Server's output.
    std::string out = demo->server.out();
    // The output is taken from Server's own stream and holds everything written since its start.
    // The check therefore covers the requests made earlier in the suite too, and the first part of
    // the output is printed when it fails.
    EXPECT_EQ(out.find("Invalid command"), std::string::npos) << out.substr(0, 400);
}

TEST_F(WebBatch, EmptyNameIsRefusedWithoutTouchingTheBatchLog) {
    ASSERT_EQ(batch("HELP").error, 0);
    // The size is taken after a HELP that succeeded, so the comparison covers nothing but the two
    // refused lines.
    long before = fileSize(runFile("util.log"));
    // A line that begins with a blank counts as one with an empty name, even though a command
    // follows. Both forms have to answer 99 and leave the log at its former size.
    for (const char *line : {"", " SEARCH POOL=L"}) {
        Batch b = batch(line);
        EXPECT_EQ(b.error, 99) << "'" << line << "'";
        EXPECT_EQ(fileSize(runFile("util.log")), before) << "'" << line << "'";
    }
}

TEST_F(WebBatch, SearchPagesAJobCarriesItsNumberAndTheFileItWrote) {
    // Ten lines are asked for and eleven come back, since the heading is not counted in the
    // window. The job number 99 is sent so that the 0 in the answer proves a reset.
    BatchIn ten;
    ten.numberLines = 10;
    ten.jobno = 99;
    Batch all = batch(kAllTitles, ten);
    ASSERT_EQ(all.error, 0) << all.text;
    EXPECT_GT(all.setno, 0);
    EXPECT_EQ(all.jobno, 0) << "SEARCH keeps no job entry";
    EXPECT_EQ(all.numberLines, 11);
    EXPECT_EQ(windowLines(all.reply).size(), 11u);
    EXPECT_GT(all.totalLines, 11);

    // LIST, unlike SEARCH, keeps a job entry. Its number names the protocol file with four digits,
    // so job 7 would be found in prot.0007, and the answer names the file written from OUTPUT.
    Batch list = batch("LIST POOL=L FILE=BIB FORMAT=CARD OUTPUT=cards SELECT=\"IDN=1\"");
    ASSERT_EQ(list.error, 0) << list.text;
    EXPECT_GT(list.jobno, 0);
    EXPECT_NE(list.filename.find("/cards"), std::string::npos) << list.filename;
    std::string protocol = readFile(runFile("prot." + num(list.jobno, 4)));
    EXPECT_NE(protocol.find("LIST"), std::string::npos) << protocol;
}

TEST_F(WebBatch, ReplyTextSentComesBackInFrontOfTheCommandsLines) {
    // Two lines of 20 and 30 characters, 50 in all. They must stand unchanged at the start of the
    // reply, and the line count must be theirs plus the 135 of HELP.
    std::string sent = windowLine(20, 'a') + windowLine(30, 'b');
    BatchIn in;
    in.reply = sent;
    Batch help = batch("HELP", in);
    ASSERT_EQ(help.error, 0) << help.text;
    ASSERT_GE(help.reply.size(), sent.size());
    EXPECT_EQ(help.reply.substr(0, sent.size()), sent);
    EXPECT_EQ(windowLines(help.reply).size(), 137u);
}

TEST_F(WebBatch, ACommandLineOfExactlyAThousandCharactersIsReadWhole) {
    // The query's last character is the line's 1000th: one character less would leave
    // "IDN=" and no hit.
    std::string head = "SEARCH POOL=L FILE=BIB NOTE=";
    std::string tail = " QUERY=IDN=1";
    // The head has 28 characters and the tail 12, so 960 filler characters bring the line to 1000.
    // The ASSERT below guards the sum, because a shorter line would pass even if the last column
    // were lost.
    std::string line = head + std::string(1000 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(line.size(), 1000u);
    Batch whole = batch(line);
    ASSERT_EQ(whole.error, 0) << whole.text;
    // One heading and one hit. A query that lost its final digit would find nothing and give 1.
    EXPECT_EQ(whole.totalLines, 2);
    EXPECT_GT(whole.setno, 0);
}

// No command's list passes the reply buffer it is given, so the cut to the message room is
// checked on the reply itself.
TEST(ReplyCut, ATextPastTheRoomEndsOnItsLastWholeLineWithTheCounts) {
    // The lines end at 10, 30, 60, 100 and 150. The expected lengths below are read off these
    // ends: a room of 59 cuts at 30, since the third line would end at 60, and a room of 149 cuts
    // at 100.
    std::string five = windowLine(10, 'a') + windowLine(20, 'b') + windowLine(30, 'c') +
                       windowLine(40, 'd') + windowLine(50, 'e'); // 150 characters
    // Counts go in as a command would leave them and come out as CATR_CutReply sets them. When a
    // cut happens, the number of lines is what remains. The total keeps the value given, or
    // becomes the number of lines found in the text when it was 0, as in the case with room 59,
    // which goes from 0 and 0 to 2 and 5.
    struct Case {
        std::string text;
        uint32_t room;
        int32_t numberIn, totalIn;
        size_t length;
        int32_t numberOut, totalOut;
    } cases[] = {
        {five, 150, 5, 5, 150, 5, 5},    // fits exactly: untouched
        {five, 1000, 2, 9, 150, 2, 9},   // fits: the command's counts stand
        {five, 149, 5, 5, 100, 4, 5},    // one character short: the last line goes
        {five, 59, 0, 0, 30, 2, 5},      // counts the command did not set
        {five, 60, 3, 40, 60, 3, 40},    // a page of a longer list keeps its total
        {five, 5, 5, 5, 0, 0, 5},        // not even the first line
        {five + "raw text", 153, 0, 0, 153, 5, 5}, // no list of lines after 150: cut at room
        {five + "raw text", 120, 0, 0, 100, 4, 5}, // ... but a line across the room goes whole
        {std::string(300, 'x'), 120, 0, 0, 120, 0, 0},
    };
    for (const Case &c : cases) {
        C9010Message m{};
        // The message gets its own buffer with the text, released by MEM_DataFree at the end of
        // the round. CATR_CutReply changes length and counts in place, so both the length and the
        // bytes kept are compared with the start of the original text.
        MEM_DataMove(&m.reply, static_cast<uint32_t>(c.text.size()), c.text.data());
        m.number_lines = c.numberIn;
        m.total_number_lines = c.totalIn;
        CATR_CutReply(m, c.room);
        EXPECT_EQ(m.reply.length, c.length) << c.room;
        EXPECT_EQ(std::string(m.reply.data, m.reply.length), c.text.substr(0, c.length));
        EXPECT_EQ(m.number_lines, c.numberOut) << c.room;
        EXPECT_EQ(m.total_number_lines, c.totalOut) << c.room;
        MEM_DataFree(&m.reply);
    }
}

// The batch search commands paged through the request: a stored set, its pages from 41 and
// 81 in the default window of 40 lines, and the display of its third entry.
TEST_F(WebBatch, SearchListSetAndDisplayPageThroughAStoredSet) {
    Batch all = batch(kAllTitles);
    ASSERT_EQ(all.error, 0) << all.text;
    // The heading line is taken off. The ASSERT that follows makes sure that the page from 81
    // still has more than ten entries, so that the loop tests real pages and not an empty tail.
    long hits = all.totalLines - 1;
    ASSERT_GT(hits, 81 + 10);
    EXPECT_EQ(all.numberLines, 41);
    EXPECT_EQ(windowLines(all.reply).size(), 41u);
    for (long start : {41L, 81L}) {
        Batch page = batch("LIST_SET SETNO=" + std::to_string(all.setno) +
                           " START=" + std::to_string(start));
        ASSERT_EQ(page.error, 0) << page.text;
        EXPECT_EQ(page.setno, all.setno);
        EXPECT_EQ(page.start, start);
        EXPECT_EQ(page.totalLines, hits + 1);
        // The entries left from start on, at most 40, plus the heading. With 100 hits the page
        // from 41 gives 40 + 1 = 41 and the page from 81 gives 20 + 1 = 21.
        long expected = std::min(hits - start + 1, 40L) + 1;
        EXPECT_EQ(page.numberLines, expected) << start;
        EXPECT_EQ(static_cast<long>(windowLines(page.reply).size()), expected) << start;
        EXPECT_EQ(page.jobno, 0);
    }
    // DISPLAY takes its set from the request field here, while LIST_SET above names it in the
    // command line. Both ways lead to the set stored by the first search.
    BatchIn set;
    set.setno = all.setno;
    Batch third = batch("DISPLAY NO=3", set);
    ASSERT_EQ(third.error, 0) << third.text;
    EXPECT_GT(third.numberLines, 1);
    EXPECT_FALSE(windowLines(third.reply).empty());
    Batch first = batch("DISPLAY NO=1", set);
    EXPECT_NE(first.reply, third.reply);
    BatchIn beyond = set;
    // An entry past the end of the set is not an error. The reply is simply empty, and a caller
    // has to recognise the end by that.
    Batch none = batch("DISPLAY NO=" + std::to_string(hits + 5), beyond);
    EXPECT_EQ(none.error, 0);
    EXPECT_TRUE(none.reply.empty());
}

TEST_F(WebBatch, ThePublicCatalogueRunsOnlyItsCommands) {
    // The application WWW marks the public catalogue; user and password are the administrator's.
    // The refusal with 129 therefore comes from the application and not from missing rights. A
    // session id is set because a web request without one is refused with the same 129.
    WireLogin web = login("SYS", "DEMO-ADMIN", "WWW");
    web.session = "S0123456789WEBBATCH1";
    Batch refused = batch(kAllTitles, BatchIn{}, web);
    EXPECT_EQ(refused.error, 129) << refused.text;
    EXPECT_TRUE(refused.reply.empty());
    Batch info = batch("GET_INFO WHAT=SUBLIB", BatchIn{}, web);
    // Just the refusal is ruled out here. GET_INFO may still end with some other error without
    // failing the test.
    EXPECT_NE(info.error, 129) << info.text;
    // Another application keeps every command.
    EXPECT_EQ(batch(kAllTitles).error, 0);
}

// SDI_RUN from the public catalogue runs a search profile only for the session's verified end
// user, and only his own; the profiles are stored by SDI_NEW as the web administration sends it.
TEST_F(WebBatch, TheCataloguesEndUserRunsOnlyHisOwnSearchProfiles) {
    // The profile's pairs as one-column window lines.
    auto pairs = [](const std::vector<std::string> &texts) {
        std::string out;
        for (const std::string &t : texts) {
            // Both lengths count their own four digits. For the text 107=D, five characters long,
            // the segment is 0018 with its nine fixed characters and the text, 18 in all. The line
            // around it is 0026, then 001U and the segment, 26 in all.
            std::string segment = num(static_cast<long>(13 + t.size()), 4) + "100U01C01" + t;
            out += num(static_cast<long>(8 + segment.size()), 4) + "001U" + segment;
        }
        return out;
    };
    // Stores one profile for the user with the given barcode and returns its number. The number is
    // not in the answer used here; it is taken as the count of profiles in the base, which holds
    // as long as profiles are numbered without gaps and none is deleted.
    auto store = [&](const char *barcode, const char *name) {
        BatchIn in;
        in.reply = pairs({std::string("BOR$a=") + barcode, std::string("100=") + name,
                          "101=WTI=title", "107=D", "111=AC"});
        Batch b = batch("SDI_NEW POOL=L", in);
        EXPECT_EQ(b.error, 0) << b.text;
        Batch all = batch("SEARCH POOL=L FILE=SDI QUERY=\"IDN=1 < *\"");
        return all.totalLines - 1; // the import and SDI_NEW number profiles one after another
    };
    long mine = store("20001000000001", "Mine");
    long hers = store("20001000000002", "Hers");
    ASSERT_GT(mine, 0);
    // The two numbers must be neighbours. If they are not, the count no longer gives the number of
    // a profile, and the checks below would run the wrong ones.
    ASSERT_EQ(hers, mine + 1);

    WireLogin web = login("SYS", "DEMO-ADMIN", "WWW");
    web.session = "S0123456789SDIRUNWEB";
    // Runs one profile on the web session. Session and connection stay the same from call to call,
    // so the verification in the middle of the test is what turns the answer for the own profile
    // from 129 to success.
    auto run = [&](long id) {
        return batch("SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(id) + "\"", BatchIn{}, web);
    };
    EXPECT_EQ(run(mine).error, 129) << "no end user verified on the session yet";
    char check[64];
    // Three fixed columns of 20, 12 and 15 characters, 47 in all, which fit into the buffer with
    // the closing zero. The precisions in the format cut longer values, so the columns cannot
    // shift.
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified = send("C0106", check, "VERIFY", web);
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    Batch own = run(mine);
    EXPECT_EQ(own.error, 0) << own.text;
    // The result file carries the name of the profile, which shows that the profile stored first
    // was the one that ran.
    EXPECT_NE(own.filename.find("sdiresult.Mine"), std::string::npos) << own.filename;
    // The profile exists and the session is verified, so this refusal rests on the owner alone.
    EXPECT_EQ(run(hers).error, 129);
}

// C9011 on the demo catalogue. A partner's record names itself in 001 $a; the demo converts
// it by its partner table, which makes that identifier the union identifier 026. A record
// without 001 $a is no partner record and is passed over; one that its check refuses answers
// 21 instead of a success that stored nothing; the request changes storage and needs the
// cataloguing permission.
class Replication : public WebBatch {
protected:
    // Sends a flat record through C9011. The fixed part is 9 + 9 + 6 + 4 + 4 + 2 + 2 + 2 + 1 + 20
    // = 59 characters, then comes the record text. In the answer the record has the length given
    // at offset 18, and the list of parents follows directly behind it in entries of 34
    // characters.
    Replicated replicate(const std::string &action, long idn, const std::string &flat,
                         const std::string &getParents = "N", const WireLogin &who = cataloguer()) {
        std::string body = num(idn, 9) + num(0, 9) + num(static_cast<long>(flat.size()), 6) +
                           num(entryCount(flat), 4) + num(0, 4) + num(0, 2) + num(0, 2) +
                           num(0, 2) + pad(getParents, 1) + pad("", 20) + flat;
        WireReply r = send("C9011", body, action, who);
        Replicated out;
        out.error = r.header.error_control_id;
        out.text = r.header.error_text;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 59) return out;
        std::string b = rec.substr(IFC_HDR_LEN);
        out.idn = std::atol(b.substr(0, 9).c_str());
        long length = std::atol(b.substr(18, 6).c_str());
        out.numberLines = std::atol(b.substr(24, 4).c_str());
        out.numberParents = std::atol(b.substr(28, 4).c_str());
        out.newflag = std::atol(b.substr(32, 2).c_str());
        out.delflag = std::atol(b.substr(34, 2).c_str());
        out.updflag = std::atol(b.substr(36, 2).c_str());
        out.exchange = b.substr(59, static_cast<size_t>(length));
        // The loop starts where the record text ends and takes whole entries, so a cut entry at
        // the end is dropped. With an empty record text it starts at 59.
        for (size_t at = 59 + static_cast<size_t>(length); at + 34 <= b.size(); at += 34)
            out.parents.push_back(b.substr(at, 34));
        return out;
    }
    // Entries of a flat text as "tag|data" (the indicators and the attribute left out).
    static std::vector<std::string> fields(const std::string &flat) {
        // Here the length leaves out its own four digits, unlike a window line. It covers the tag
        // of three, the two indicators, the attribute and the data. A field with $$aHost, seven
        // characters, has the length 13 and takes up 17 characters.
        std::vector<std::string> out;
        for (size_t at = 0; at + 10 <= flat.size();) {
            size_t n = std::strtoul(flat.substr(at, 4).c_str(), nullptr, 10);
            // A length below 6 would make n - 6 wrap around, and one that passes the end means a
            // damaged text. Both end the reading, and the entries found so far are returned.
            if (n < 6 || at + 4 + n > flat.size()) break;
            out.push_back(trim(flat.substr(at + 4, 3)) + "|" + flat.substr(at + 10, n - 6));
            at += 4 + n;
        }
        return out;
    }
    // Compares the entry as a whole, in the form tag, bar, data that fields() makes. An extra
    // subfield or a blank is enough for no match.
    static bool holds(const std::vector<std::string> &f, const std::string &entry) {
        return std::find(f.begin(), f.end(), entry) != f.end();
    }
    // The record as storage holds it, read by the cataloguing client's request.
    std::vector<std::string> stored(long number) {
        // The request is 9 digits and 403 blanks. In the answer the six digits at offset 425 give
        // the length of the record text, which begins at 431. A record that is not there gives an
        // empty list, and the tests use that as the sign of absence.
        WireReply r = send("C0202", num(number, 9) + std::string(403, ' '), "", cataloguer());
        std::string rec = r.record();
        if (r.header.error_control_id != 0 || rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 431)
            return {};
        std::string b = rec.substr(IFC_HDR_LEN);
        return fields(b.substr(431, std::stoul(b.substr(425, 6))));
    }
    // The search answers one heading line plus its hits, so a query that finds nothing gives 1 - 1
    // = 0.
    long hits(const std::string &query) {
        return batch("SEARCH POOL=L FILE=BIB QUERY=\"" + query + "\"").totalLines - 1;
    }
    // The number of the one title that the query finds (0 for none), narrowed down by ranges
    // of record numbers, since the search lines show no number.
    long numberOf(const std::string &query) {
        // A query with two or more hits also gives 0, since the halving below could then settle on
        // either of them.
        if (hits(query) != 1) return 0;
        // Halves the range 1 to 1048576 until one number is left, which takes 20 searches. The
        // wanted number stays between low and high throughout. If it were 5 in a range of 1 to 8,
        // the steps would be 1 to 4 without a hit, 5 to 6 with one and 5 to 5 with one. The ranges
        // must include both ends, and the number must not exceed the upper limit.
        long low = 1, high = 1 << 20;
        while (low < high) {
            long middle = (low + high) / 2;
            std::string range = std::to_string(low) + " < " + std::to_string(middle);
            if (hits(query + " AND IDN=" + range) > 0)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }
    // Builds the smallest record that the tests use as a partner's: leader, 001 with the
    // identifier in $a, 008 and the title. Further fields go at the end through more.
    static std::string partner(const std::string &id, const std::string &title,
                               const std::string &more = "") {
        return entry("LDR", "", "00000nam a2200000 a 4500") + entry("001", "", "$$a" + id) +
               entry("008", "", "240101s2024    xx            000 0 eng d") +
               entry("245", "10", "$$a" + title) + more;
    }
};

TEST_F(Replication, PassOverRefusalOtherActionAndPermission) {
    // 245 has no subfield q here: the check refuses the record.
    std::string refused = partner("REPL0100", "Replicated zanzibar title$$qx");
    // This record has no 001 at all, so it is passed over and answers 0. The refused one has the
    // 001, which takes it as far as the check.
    std::string plain = entry("245", "10", "$$aReplicated quokka title");
    struct Case {
        std::string action;
        long idn;
        // A reference to one of the two strings above, so those must live as long as the array. A
        // temporary put in here would leave it dangling once the initialisation is over.
        const std::string &flat;
        int error;
    } cases[] = {
        {"NEWREPL", 0, refused, 21}, {"REPLIC", 1, refused, 21}, {"NEWREPL", 0, plain, 0},
        {"REPLIC", 1, plain, 0},     {"OTHER", 0, refused, 0},
    };
    for (const Case &c : cases) {
        // The parents are asked for in each round, so the empty list below is a result and not the
        // effect of leaving them out.
        Replicated r = replicate(c.action, c.idn, c.flat, "Y");
        EXPECT_EQ(r.error, c.error) << c.action << " " << r.text;
        if (c.error == 21) {
            EXPECT_FALSE(r.text.empty()) << c.action;
        }
        EXPECT_EQ(r.newflag + r.updflag + r.delflag, 0) << c.action;
        EXPECT_TRUE(r.exchange.empty()) << c.action;
        EXPECT_EQ(r.numberLines, 0) << c.action;
        EXPECT_TRUE(r.parents.empty()) << c.action;
    }
    for (const char *word : {"zanzibar", "quokka"}) {
        Batch found = batch(std::string("SEARCH POOL=L FILE=BIB QUERY=\"WTI=") + word + "\"");
        // One line is the heading alone, meaning no hit for the words of the two titles. They are
        // chosen so that no other record has them.
        EXPECT_EQ(found.totalLines, 1) << word << ": nothing stored";
    }
    EXPECT_FALSE(holds(stored(1), "245|$$aReplicated zanzibar title")) << "record 1 unchanged";
    EXPECT_FALSE(stored(1).empty()) << "record 1 is still there";

    // The record itself would pass its check, as the tests below show for others of the same form.
    // An error other than 21 therefore points to the missing permission.
    Replicated desk = replicate("NEWREPL", 0, partner("REPL0101", "Desk title"), "N",
                                login("DESK", "DEMO-DESK"));
    EXPECT_NE(desk.error, 0);
    EXPECT_NE(desk.error, 21);
}

// NEWREPL stores the partner's record under a new number, its identifier as the union
// identifier; REPLIC with that number replaces it (no merge is configured); both answer the
// record as stored, and storage holds what they answered.
TEST_F(Replication, APartnersRecordIsStoredNewThenReplaced) {
    Replicated added = replicate("NEWREPL", 0, partner("REPL0001", "Replicated walrus title"));
    ASSERT_EQ(added.error, 0) << added.text;
    EXPECT_EQ(added.newflag, 1);
    EXPECT_EQ(added.updflag + added.delflag, 0);
    // The new number is looked up through the index by the union identifier, which at the same
    // time proves that the record was indexed.
    long number = numberOf("VID=REPL0001");
    ASSERT_GT(number, 0);
    std::vector<std::string> held = stored(number);
    EXPECT_EQ(fields(added.exchange), held);
    EXPECT_EQ(added.numberLines, static_cast<long>(held.size()));
    EXPECT_TRUE(holds(held, "026|REPL0001"));
    EXPECT_TRUE(holds(held, "245|$$aReplicated walrus title"));
    // The 001 of the partner must be gone, since its identifier is now held in 026. A record kept
    // with both would fail here.
    EXPECT_TRUE(std::none_of(held.begin(), held.end(),
                             [](const std::string &f) { return f.rfind("001|", 0) == 0; }));

    // The same identifier with another title and one more field. As the whole record is replaced,
    // the old title must be missing from storage and from the index, while the number stays the
    // same.
    Replicated changed = replicate("REPLIC", number,
                                   partner("REPL0001", "Replicated narwhal title",
                                           entry("500", "", "$$aChanged at the partner")));
    ASSERT_EQ(changed.error, 0) << changed.text;
    EXPECT_EQ(changed.updflag, 1);
    EXPECT_EQ(changed.newflag + changed.delflag, 0);
    held = stored(number);
    EXPECT_EQ(fields(changed.exchange), held);
    EXPECT_TRUE(holds(held, "245|$$aReplicated narwhal title"));
    EXPECT_TRUE(holds(held, "500|$$aChanged at the partner"));
    EXPECT_TRUE(holds(held, "026|REPL0001"));
    EXPECT_EQ(hits("WTI=walrus"), 0);
    EXPECT_EQ(numberOf("WTI=narwhal"), number);

    // A number not stored here is not replaced, and the request says so.
    Replicated missing = replicate("REPLIC", 999999, partner("REPL0002", "Replicated lost title"));
    // The answer must be an error with no flag set. The searches that follow show that the record
    // was not stored under this or another number instead.
    EXPECT_NE(missing.error, 0);
    EXPECT_EQ(hits("WTI=lost"), 0);
    EXPECT_EQ(missing.updflag, 0);
    EXPECT_TRUE(missing.exchange.empty());
    EXPECT_TRUE(stored(999999).empty());
}

// A part names its host by the host's union identifier (773 $o "?VID="). With the parents
// asked for, a host not here is created as a record holding the identifier and listed; the
// partner then sends the host into that number. Without them, a host that is here is linked
// and nothing is listed.
TEST_F(Replication, PartsWithTheirHostsWithAndWithoutParents) {
    // A part with its host given by identifier in $o. The $t is there to show that the rest of the
    // field survives when the link is resolved.
    auto part = [](const std::string &id, const std::string &title, const std::string &host) {
        return partner(id, title, entry("773", "0", "$$o?VID=" + host + "$$tHost"));
    };
    Replicated first =
        replicate("NEWREPL", 0, part("REPL0011", "Replicated ibex part", "HOST0001"), "Y");
    ASSERT_EQ(first.error, 0) << first.text;
    EXPECT_EQ(first.newflag, 1);
    // Asserted and not merely expected, because the next lines read the first entry of the list.
    ASSERT_EQ(first.numberParents, 1);
    ASSERT_EQ(first.parents.size(), 1u);
    // An entry: the record's number (9), its base (5), its identifier (20).
    long host = std::atol(first.parents[0].substr(0, 9).c_str());
    EXPECT_EQ(first.parents[0].substr(9, 5), "L-BIB");
    EXPECT_EQ(trim(first.parents[0].substr(14, 20)), "HOST0001");
    ASSERT_GT(host, 0);
    EXPECT_EQ(numberOf("VID=HOST0001"), host);
    EXPECT_TRUE(holds(stored(host), "026|HOST0001"));
    long partNumber = numberOf("VID=REPL0011");
    ASSERT_GT(partNumber, 0);
    EXPECT_NE(partNumber, host);
    std::vector<std::string> held = stored(partNumber);
    EXPECT_EQ(fields(first.exchange), held);
    // The identifier in $o has been turned into $w with the host's number in nine digits, and $t
    // is unchanged. This holds although the host was a mere placeholder with an identifier when
    // the part arrived.
    EXPECT_TRUE(holds(held, "773|$$w" + num(host, 9) + "$$tHost")) << testing::PrintToString(held);

    // The host's own record goes by REPLIC into the number that was created for it. Since that
    // number stays, the link in the part remains right without being touched.
    Replicated hostSent =
        replicate("REPLIC", host, partner("HOST0001", "Replicated yak host"), "Y");
    ASSERT_EQ(hostSent.error, 0) << hostSent.text;
    EXPECT_EQ(hostSent.updflag, 1);
    EXPECT_EQ(hostSent.numberParents, 0);
    held = stored(host);
    EXPECT_TRUE(holds(held, "245|$$aReplicated yak host"));
    EXPECT_TRUE(holds(held, "026|HOST0001"));

    // The parents are not asked for here, as the default is N. The host already exists, so the
    // link is still made and the list stays empty.
    Replicated second =
        replicate("NEWREPL", 0, part("REPL0012", "Replicated oryx part", "HOST0001"));
    ASSERT_EQ(second.error, 0) << second.text;
    EXPECT_EQ(second.newflag, 1);
    EXPECT_EQ(second.numberParents, 0);
    EXPECT_TRUE(second.parents.empty());
    long secondNumber = numberOf("VID=REPL0012");
    ASSERT_GT(secondNumber, 0);
    EXPECT_TRUE(holds(stored(secondNumber), "773|$$w" + num(host, 9) + "$$tHost"));
    // One hit proves that the second part was linked to the existing host and that no other record
    // with this identifier came into being.
    EXPECT_EQ(hits("VID=HOST0001"), 1) << "no second host";
}

TEST_F(WebBatch, LogoutRemovesTheLinksOfItsSessionOnly) {
    std::string temp = demo->dir() + "/run/tmp/";
    std::string mine = "abcdefghij0123456789", other = "zyxwvutsrq9876543210";
    // Two sessions get a link each to the same target. The names begin with the session id, which
    // is how the links of one session are told from the other's.
    ASSERT_EQ(WIRE_Run("touch '" + temp + "target.pdf' && ln -sf '" + temp + "target.pdf' '" + temp +
                       mine + "_01.pdf' && ln -sf '" + temp + "target.pdf' '" + temp + other +
                       "_01.pdf'"),
              0);
    WireLogin web = login("SYS", "DEMO-ADMIN", "WWW");
    // Without a session id a web request is refused.
    WireReply none = send("C9099", "", "LOGOUT", web);
    EXPECT_EQ(none.header.error_control_id, 129) << none.header.error_text;
    // The refused request must not have removed anything. Without this check the later -1 could
    // not be credited to the real LOGOUT.
    EXPECT_GE(fileSize(temp + mine + "_01.pdf"), 0);
    web.session = mine;
    // Another action leaves the links; LOGOUT removes the session's own.
    EXPECT_EQ(send("C9099", "", "LOGIN", web).header.error_control_id, 0);
    EXPECT_GE(fileSize(temp + mine + "_01.pdf"), 0);
    WireReply out = send("C9099", "", "LOGOUT", web);
    EXPECT_EQ(out.header.error_control_id, 0) << out.header.error_text;
    // stat follows the link, so -1 alone could also mean a lost target. The last line of the test
    // shows the target still there, and together they prove that the link itself is gone.
    EXPECT_EQ(fileSize(temp + mine + "_01.pdf"), -1);
    EXPECT_GE(fileSize(temp + other + "_01.pdf"), 0);
    // LOGOUT removes the link and leaves the file it points to, which may be in use by other
    // sessions.
    EXPECT_GE(fileSize(temp + "target.pdf"), 0);
}

// C9017 on the demo catalogue, with lighttpd serving the object folder under [Templates]
// ObjectAlias and the session links of Temp under SymbolAlias, and curl fetching what the
// addresses name.
class Objects : public WebBatch {
public:
    static void SetUpTestSuite() {
        // The base set-up comes first because the lighttpd configuration is written into the
        // runtime's directory and names paths below it.
        WebBatch::SetUpTestSuite();
        ASSERT_EQ(WIRE_Run("mkdir -p '" + demo->dir() + "/run/objects' '" + demo->dir() + "/www'"), 0);
        webPort = WIRE_FreePort();
        ASSERT_GT(webPort, 0);
        std::string conf = demo->dir() + "/lighttpd.conf";
        {
            // The stream is closed at the end of this scope, before the fork, so lighttpd reads a
            // complete file. The two aliases must match the addresses the tests expect, /objects/
            // for the repository and /links/ for the session links.
            std::ofstream out(conf);
            out << "server.document-root = \"" << demo->dir() << "/www\"\n"
                << "server.bind = \"127.0.0.1\"\n"
                << "server.port = " << webPort << "\n"
                << "server.modules = (\"mod_alias\")\n"
                << "server.errorlog = \"" << demo->dir() << "/lighttpd.err\"\n"
                << "server.stat-cache-engine = \"disable\"\n"
                << "mimetype.assign = (\".txt\" => \"text/plain\")\n"
                << "alias.url = (\"/objects/\" => \"" << demo->dir() << "/run/objects/\", "
                << "\"/links/\" => \"" << demo->dir() << "/run/tmp/\")\n";
        }
        web = fork();
        if (web == 0) {
            // With -D lighttpd stays in the foreground, so the process id from fork remains the
            // one to stop later. The _exit after it is reached when the program cannot be started,
            // and it ends the child without running the exit handlers and buffers copied from the
            // test program.
            execlp("lighttpd", "lighttpd", "-D", "-f", conf.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        ASSERT_GT(web, 0);
        WireClient probe;
        // The wire client serves here as a plain connection test. If nothing listens on the port,
        // the suite stops with this message and not with failures in each fetch.
        ASSERT_TRUE(probe.open(webPort)) << "lighttpd did not start";
    }
    static void TearDownTestSuite() {
        // The check is essential: kill with -1 would signal every process the user may signal. The
        // value is -1 when no lighttpd was started. The web server is stopped and collected before
        // the base removes the directory it serves.
        if (web > 0) {
            kill(web, SIGTERM);
            waitpid(web, nullptr, 0);
            web = -1;
        }
        WebBatch::TearDownTestSuite();
    }

protected:
    static int webPort;
    static pid_t web;

    // One layout for request and reply of C9017. A test often fills it once, changes single fields
    // between calls and compares the answer with what it sent.
    struct Object {
        int error = 0;
        long doc = 0, size = 0;
        std::string pcFile, ftpFile, urltext, url, time, permission;
    };

    // The widths are 9, 9, 200, 200, 200, 1024, 20 and 1, together 1663. The answer is read at the
    // same offsets, and trailing blanks are trimmed, so a blank column comes back as an empty
    // string. The base is taken from the library of who.
    Object object(const std::string &action, const Object &in,
                  const WireLogin &who = cataloguer()) {
        std::string body = num(in.doc, 9) + num(in.size, 9) + pad(in.pcFile, 200) +
                           pad(in.ftpFile, 200) + pad(in.urltext, 200) + pad(in.url, 1024) +
                           pad(in.time, 20) + pad(in.permission, 1);
        WireReply r = send("C9017", body, action, who);
        Object out;
        out.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 1663) return out;
        std::string b = rec.substr(IFC_HDR_LEN);
        out.doc = std::atol(b.substr(0, 9).c_str());
        out.size = std::atol(b.substr(9, 9).c_str());
        out.pcFile = trim(b.substr(18, 200));
        out.ftpFile = trim(b.substr(218, 200));
        out.urltext = trim(b.substr(418, 200));
        out.url = trim(b.substr(618, 1024));
        out.time = trim(b.substr(1642, 20));
        out.permission = trim(b.substr(1662, 1));
        return out;
    }
    // A request that names the record alone, for reading and deleting.
    static Object at(long doc) {
        Object o;
        o.doc = doc;
        return o;
    }
    // Places a file where the client's transfer would have left it. The tests pass the bare name
    // as ftpFile, and the returned path lets a test check whether the file is still there. The
    // stream is closed on return, before the request is sent.
    static std::string upload(const std::string &name, const std::string &text) {
        std::string path = demo->dir() + "/run/tmp/" + name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    // The body curl fetches from the address, and the HTTP status.
    static std::string fetch(const std::string &url, int *status) {
        std::string out = demo->dir() + "/fetched";
        std::string code = demo->dir() + "/status";
        // The old output is removed first. If curl writes nothing, the result is an empty string
        // and not the body of an earlier fetch. The -g stops curl from treating brackets and
        // braces in the address as patterns.
        std::remove(out.c_str());
        WIRE_Run("curl -s -g -o '" + out + "' -w '%{http_code}' 'http://127.0.0.1:" +
                 std::to_string(webPort) + url + "' > '" + code + "'");
        *status = std::atoi(readFile(code).c_str());
        return readFile(out);
    }
    // The object records besides the demo's own (of title 4).
    long objectRecords() {
        Batch all = batch("SEARCH POOL=L FILE=OBJ QUERY=\"IDN=1 < *\"");
        // Takes off two lines, the heading and the demo's own object. With three lines in all the
        // result is 1. The condition keeps an empty or failed answer from giving a negative count.
        return all.totalLines > 1 ? all.totalLines - 2 : 0;
    }
};
int Objects::webPort = 0;
pid_t Objects::web = -1;

TEST_F(Objects, StoreReplaceReadChangeAndDeleteTheObjectOfATitle) {
    Object in;
    in.doc = 2;
    // Reading a title without an object is a success with empty fields, so a client has to look at
    // the address and not at the error.
    Object none = object("", in);
    ASSERT_EQ(none.error, 0);
    EXPECT_TRUE(none.url.empty());
    EXPECT_EQ(none.permission, "");
    EXPECT_EQ(none.size, 0);

    upload("first.up", "first object body");
    // A path in the style of a Windows client with the extension in capitals. It is stored as
    // sent, while the uploaded file is found by ftpFile.
    in.pcFile = "C:\\docs\\Notes.TXT";
    in.ftpFile = "first.up";
    in.urltext = "The notes";
    Object stored = object("UPDATE", in);
    ASSERT_EQ(stored.error, 0);
    // The body has 17 characters, and the later one has 30. The sizes in the answers are therefore
    // those of the files and not the 0 sent in the request.
    EXPECT_EQ(stored.size, 17);
    EXPECT_FALSE(stored.time.empty());
    EXPECT_EQ(stored.url.rfind("/objects/", 0), 0u) << stored.url;
    EXPECT_EQ(fileSize(demo->dir() + "/run/tmp/first.up"), -1) << "moved into the repository";
    EXPECT_EQ(objectRecords(), 1);

    Object read = object("", at(2));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.size, 17);
    EXPECT_EQ(read.time, stored.time);
    EXPECT_EQ(read.pcFile, in.pcFile);
    EXPECT_EQ(read.urltext, "The notes");
    // No permission was sent with the upload, so H is the value a new object gets on its own.
    EXPECT_EQ(read.permission, "H");
    int status = 0;
    EXPECT_EQ(fetch(read.url, &status), "first object body");
    EXPECT_EQ(status, 200);

    // A second upload replaces the file and updates the same object record.
    upload("second.up", "the second, longer object body");
    in.ftpFile = "second.up";
    in.permission = "P";
    Object replaced = object("UPDATE", in);
    ASSERT_EQ(replaced.error, 0);
    EXPECT_EQ(replaced.size, 30);
    EXPECT_EQ(objectRecords(), 1);
    EXPECT_EQ(fetch(object("", at(2)).url, &status), "the second, longer object body");

    // Text and permission are changed without a new file. The size of 30 afterwards shows that the
    // stored object is still the second upload.
    Object props = in;
    props.permission = "U";
    props.urltext = "Changed text";
    ASSERT_EQ(object("PROPS", props).error, 0);
    Object changed = object("", at(2));
    EXPECT_EQ(changed.permission, "U");
    EXPECT_EQ(changed.urltext, "Changed text");
    EXPECT_EQ(changed.size, 30);

    // The address is kept before the delete, because the record that could tell it is gone
    // afterwards. The 404 then shows that the file left the repository along with the record.
    std::string url = changed.url;
    ASSERT_EQ(object("DELETE", at(2)).error, 0);
    EXPECT_EQ(objectRecords(), 0);
    fetch(url, &status);
    EXPECT_EQ(status, 404);
    Object gone = object("", at(2));
    EXPECT_EQ(gone.error, 0);
    EXPECT_TRUE(gone.url.empty());
    // Changing or deleting needs an object and answers 457 without one, while reading the same
    // title just before was a success.
    EXPECT_EQ(object("DELETE", at(2)).error, 457);
    EXPECT_EQ(object("PROPS", at(2)).error, 457);
}

TEST_F(Objects, UploadsOutsideTempOrWithoutAnExtensionAreRefusedAndStay) {
    std::string kept = upload("kept.up", "stays");
    std::string outside = demo->dir() + "/outside.up";
    {
        std::ofstream out(outside);
        out << "outside";
    }
    // The first five cases vary the uploaded name, with the client's name in order; the other five
    // vary the client's name with a good upload. The path sub/../kept.up would end inside the
    // directory and is refused all the same. In dir.d/file the dot belongs to the directory, so
    // the file has no extension.
    struct Case {
        std::string pcFile, ftpFile;
        int error;
    } cases[] = {
        {"a.txt", "../outside.up", 172},
        {"a.txt", outside, 172},
        {"a.txt", "sub/../kept.up", 172},
        {"a.txt", "missing.up", 172},
        {"a.txt", "", 172},
        {"", "kept.up", 172},
        {"noextension", "kept.up", 172},
        {"a.toolong", "kept.up", 172},
        {"a.t%x", "kept.up", 172},
        {"dir.d/file", "kept.up", 172},
    };
    for (const Case &c : cases) {
        Object in;
        in.doc = 3;
        in.pcFile = c.pcFile;
        in.ftpFile = c.ftpFile;
        EXPECT_EQ(object("UPDATE", in).error, c.error) << c.pcFile << " " << c.ftpFile;
    }
    // Each refusal must leave both files with their contents. A file that had been moved or
    // deleted would read as empty or missing here.
    EXPECT_EQ(readFile(kept), "stays");
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_EQ(objectRecords(), 0);

    Object item;
    // Neither number 0 nor an unknown number is a record that could hold an object, hence 174. The
    // last case fails earlier, on the base itself, with 152 for the patrons.
    item.doc = 0;
    EXPECT_EQ(object("", item).error, 174);
    item.doc = 999999;
    EXPECT_EQ(object("", item).error, 174);
    WireLogin patrons = cataloguer();
    patrons.library = "L-PAT";
    item.doc = 1;
    EXPECT_EQ(object("", item, patrons).error, 152);
}

TEST_F(Objects, AWebSessionGetsALinkThatItsLogoutRemoves) {
    upload("item.up", "item object");
    WireLogin items = cataloguer();
    // The object belongs to item 1 here and not to title 1, because the library names the items
    // base.
    items.library = "L-ITM";
    Object in;
    in.doc = 1;
    in.pcFile = "scan.txt";
    in.ftpFile = "item.up";
    ASSERT_EQ(object("UPDATE", in, items).error, 0);

    // The same user and base, now as a web session. The only differences are the application and
    // the session id, and they turn the address from /objects/ into a link named after the
    // session.
    WireLogin web = items;
    web.application = "WWW";
    web.session = "sessionabcdef0123456";
    Object seen = object("", at(1), web);
    ASSERT_EQ(seen.error, 0);
    EXPECT_EQ(seen.url.rfind("/links/sessionabcdef0123456_01.txt?", 0), 0u) << seen.url;
    int status = 0;
    EXPECT_EQ(fetch(seen.url, &status), "item object");
    EXPECT_EQ(status, 200);
    // The logout comes from another user but with the same session id. The session decides which
    // links are removed.
    WireLogin logout = login("SYS", "DEMO-ADMIN", "WWW");
    logout.session = web.session;
    ASSERT_EQ(send("C9099", "", "LOGOUT", logout).header.error_control_id, 0);
    fetch(seen.url, &status);
    EXPECT_EQ(status, 404);
    // The object itself stays.
    EXPECT_EQ(fetch(object("", at(1), items).url, &status), "item object");
    EXPECT_EQ(status, 200);
    // The suite shares one set of data, so the object is removed again. The counts of object
    // records in the other tests assume that none is left over.
    ASSERT_EQ(object("DELETE", at(1), items).error, 0);
}

// C9015 against a SOAP stand-in of the RFID middleware: a python3 HTTP server that keeps each
// envelope it gets and answers the scripted replies in turn (none left: status 500).
const char *kStandIn = R"(import http.server, os, sys
root, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        kept = len(os.listdir(os.path.join(root, 'requests')))
        with open(os.path.join(root, 'requests', '%03d.xml' % (kept + 1)), 'wb') as f:
            f.write(body)
        queue = sorted(os.listdir(os.path.join(root, 'queue')))
        code, data = 500, b'no scripted reply'
        if queue:
            path = os.path.join(root, 'queue', queue[0])
            with open(path, 'rb') as f:
                data = f.read()
            os.remove(path)
            code = 200
        self.send_response(code)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
http.server.HTTPServer(('127.0.0.1', port), Handler).serve_forever()
)";

// Wraps a document the way the middleware answers. The inner XML stands in a CDATA section, so it
// travels as text with its own declaration and needs no escaping. It must not contain the end mark
// of such a section.
std::string soap(const std::string &inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ExecuteResponse>"
           "<ExecuteResult><![CDATA[<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + inner +
           "]]></ExecuteResult></ExecuteResponse></soap:Body></soap:Envelope>";
}
std::string tagRead(const std::string &item) {
    return soap("<ReadTagInformationResponse><RecognizedTags>" + item +
                "</RecognizedTags></ReadTagInformationResponse>");
}

class Rfid : public WebBatch {
public:
    static void SetUpTestSuite() {
        WebBatch::SetUpTestSuite();
        // The directory lies inside the runtime's, so it disappears with it. The python server
        // keeps the envelopes in requests and takes its answers from queue, and both must exist
        // before it gets its first request.
        root = demo->dir() + "/rfid";
        ASSERT_EQ(WIRE_Run("mkdir -p '" + root + "/requests' '" + root + "/queue'"), 0);
        {
            std::ofstream script(root + "/standin.py");
            script << kStandIn;
        }
        port = WIRE_FreePort();
        ASSERT_GT(port, 0);
        middleware = fork();
        if (middleware == 0) {
            // The arguments are the directory and the port, as the script reads them. The port
            // must be text, and p lives until the exec replaces the process.
            std::string p = std::to_string(port);
            execlp("python3", "python3", (root + "/standin.py").c_str(), root.c_str(), p.c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        ASSERT_GT(middleware, 0);
        WireClient probe;
        ASSERT_TRUE(probe.open(port)) << "the middleware stand-in did not start";
        // Server again, now with the stand-in as its middleware.
        demo->server.stop(SIGTERM);
        ASSERT_TRUE(demo->set("MiddlewareURL", "http://127.0.0.1:" + std::to_string(port) + "/rfid"));
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        // Guards against kill with -1, which would reach every process of the user. The python
        // server is waited for, so no zombie stays behind and its directory is free to be removed.
        if (middleware > 0) {
            kill(middleware, SIGTERM);
            waitpid(middleware, nullptr, 0);
            middleware = -1;
        }
        WebBatch::TearDownTestSuite();
    }

protected:
    static std::string root;
    static int port;
    static pid_t middleware;

    // The answer of one request together with what the middleware received for it. The number of
    // envelopes tells whether the middleware was asked at all and how often.
    struct Tag {
        int error = 0;
        std::string errorText, action;
        std::string itemTag, userTag, itemId, userId, errorMsg;
        std::vector<std::string> envelopes; // as the middleware got them
    };

    // Runs one C9015 request against scripted answers. Both directories are emptied first, so the
    // numbering begins at 001 again and envelopes of an earlier call cannot be counted. The
    // replies are numbered in three digits, because the python server hands them out in the order
    // of their sorted names.
    Tag rfid(const std::string &action, long doc, long sequence,
             const std::vector<std::string> &replies, const std::string &itemTag = "") {
        WIRE_Run("rm -f '" + root + "'/requests/* '" + root + "'/queue/*");
        for (size_t i = 0; i < replies.size(); ++i) {
            std::ofstream out(root + "/queue/" + num(static_cast<long>(i + 1), 3));
            out << replies[i];
        }
        // The widths are 9, 6, five times 30 and 255, together 420. The reader DESK1 comes first
        // among the columns of 30, at offset 15, and the item tag follows at 45, where the answer
        // has it too.
        std::string body = num(doc, 9) + num(sequence, 6) + pad("DESK1", 30) + pad(itemTag, 30) +
                           pad("", 30) + pad("", 30) + pad("", 30) + pad("", 255);
        // The middleware lends and returns: the circulation right.
        WireReply r = send("C9015", body, action, login("DESK", "DEMO-DESK", "LENDER"));
        Tag t;
        t.error = r.header.error_control_id;
        t.errorText = trim(r.header.error_text);
        t.action = trim(r.header.action);
        std::string rec = r.record();
        if (rec.size() >= static_cast<size_t>(IFC_HDR_LEN) + 420) {
            std::string b = rec.substr(IFC_HDR_LEN);
            t.itemTag = trim(b.substr(45, 30));
            t.userTag = trim(b.substr(75, 30));
            t.itemId = trim(b.substr(105, 30));
            t.userId = trim(b.substr(135, 30));
            t.errorMsg = trim(b.substr(165, 255));
        }
        // Reads the envelopes in order and stops at the first number without a file. Each one must
        // be well-formed XML, which xmllint checks without printing it, so that program has to be
        // installed.
        for (int i = 1;; ++i) {
            std::string path = root + "/requests/" + num(i, 3) + ".xml";
            if (fileSize(path) < 0) break;
            EXPECT_EQ(WIRE_Run("xmllint --noout '" + path + "' 2>/dev/null"), 0) << path;
            t.envelopes.push_back(readFile(path));
        }
        return t;
    }
    // The request document inside an envelope.
    static std::string inner(const std::string &envelope) {
        // Takes the text between the first opening mark, nine characters long, and the last
        // closing mark. An envelope without them gives an empty string, and the find in the test
        // then fails with a plain message.
        size_t a = envelope.find("<![CDATA["), b = envelope.rfind("]]>");
        return a == std::string::npos || b == std::string::npos ? "" : envelope.substr(a + 9, b - a - 9);
    }
};
std::string Rfid::root;
int Rfid::port = 0;
pid_t Rfid::middleware = -1;

TEST_F(Rfid, ReadCheckInAndOutAndAnUnknownAction) {
    // The request holds no record number, just the reader. Item and user come from the tag alone,
    // so the values checked below can have come from nowhere but the scripted answer.
    Tag read = rfid("READTAG", 0, 0,
                    {tagRead("<Item><UID>E0040001</UID><ItemID>30001000000001</ItemID></Item>"
                             "<User><UID>U7</UID><UserID>20001000000001</UserID></User>")});
    ASSERT_EQ(read.error, 0) << read.errorText;
    EXPECT_EQ(read.action, "READTAG");
    EXPECT_EQ(read.itemTag, "E0040001");
    EXPECT_EQ(read.itemId, "30001000000001");
    EXPECT_EQ(read.userId, "20001000000001");
    ASSERT_EQ(read.envelopes.size(), 1u);
    EXPECT_NE(read.envelopes[0].find("<bib:reader>DESK1</bib:reader>"), std::string::npos);
    EXPECT_NE(inner(read.envelopes[0]).find("<ReadTagInformationRequest/>"), std::string::npos);

    struct Case {
        const char *action;
        long doc, sequence;
        const char *barcode;
    } cases[] = {
        {"CHECKOUT", 1, 2, "30001000000002"},
        {"CHECKIN", 3, 0, "30001000000003"},
        {"CHECKOUT", 2, 0, "30001000000004"},
    };
    for (const Case &c : cases) {
        // The response element depends on the action. This local name hides the fixture's
        // directory of the same name, which is not needed inside the loop.
        std::string root = std::string(c.action) == "CHECKIN" ? "CheckInItemsResponse" : "CheckOutItemsResponse";
        Tag t = rfid(c.action, c.doc, c.sequence,
                     {soap("<" + root + "><SuccessList><Item><ItemID>" + c.barcode +
                           "</ItemID></Item></SuccessList></" + root + ">")});
        EXPECT_EQ(t.error, 0) << c.action << " " << t.errorText;
        EXPECT_EQ(t.action, c.action);
        ASSERT_EQ(t.envelopes.size(), 1u) << c.action;
        // The barcode must be in what was sent, not just in the scripted answer. It shows that
        // Server found the item from record number and sequence.
        EXPECT_NE(inner(t.envelopes[0]).find(std::string("<ItemID>") + c.barcode + "</ItemID>"),
                  std::string::npos) << inner(t.envelopes[0]);
    }
    // No answer is scripted. If the middleware were asked, it would reply with status 500 and keep
    // the envelope, so the empty list proves that the request ended before.
    Tag missing = rfid("CHECKOUT", 1, 77, {});
    EXPECT_EQ(missing.action, "CHECKOUT");
    EXPECT_NE(missing.error, 0);
    EXPECT_TRUE(missing.envelopes.empty()) << "no item: the middleware is not asked";

    // An unknown action is accepted and does nothing; it is not reported as an error.
    Tag other = rfid("WHATEVER", 1, 1, {});
    EXPECT_EQ(other.error, 0);
    EXPECT_TRUE(other.envelopes.empty());
}

TEST_F(Rfid, SettingUpATagWritesTheItemsDataAfterReadingTheTag) {
    // The loan record decides the Security element: 1 for an item on loan, 0 for a returned one,
    // and no element when the item has no loan record. That last case is the reason for the absent
    // list, since a missing element can be shown in no other way.
    struct Case {
        long doc, sequence;
        std::vector<std::string> present, absent;
    } cases[] = {
        // on loan, no circulation note, its collection as the location (title 1's second item)
        {1, 2, {"<ItemID>30001000000002</ItemID>", "<ItemType>01</ItemType>", "<Security>1</Security>",
                "<Availability>0</Availability>", "<Branch>ZB</Branch>", "<Signature>005.1 COL c.2</Signature>",
                "<Location>STACK</Location>"},
         {}},
        // returned
        {3, 0, {"<ItemID>30001000000003</ItemID>", "<ItemType>02</ItemType>", "<Security>0</Security>",
                "<Signature>001.6 MAR</Signature>"}, {}},
        // with a circulation note and a location, no loan record
        {2, 0, {"<ItemID>30001000000004</ItemID>", "<Availability>1</Availability>",
                "<Location>MAIN</Location>", "<ItemType>03</ItemType>"}, {"<Security>"}},
    };
    for (const Case &c : cases) {
        // Two answers are scripted because the tag is read before it is written. The request sends
        // OLDTAG, but the second envelope must carry E00499, the identifier just read from the
        // reader.
        Tag t = rfid("INITITEM", c.doc, c.sequence,
                     {tagRead("<Item><UID>E00499</UID></Item>"),
                      soap("<InitializeItemResponse></InitializeItemResponse>")},
                     "OLDTAG");
        EXPECT_EQ(t.error, 0) << c.doc << "/" << c.sequence << " " << t.errorText;
        EXPECT_EQ(t.action, "INITITEM");
        ASSERT_EQ(t.envelopes.size(), 2u);
        EXPECT_NE(inner(t.envelopes[0]).find("<ReadTagInformationRequest/>"), std::string::npos);
        std::string init = inner(t.envelopes[1]);
        EXPECT_NE(init.find("<InitializeItemRequest><ItemList><Item><UID>E00499</UID>"), std::string::npos)
            << init;
        for (const std::string &p : c.present)
            EXPECT_NE(init.find(p), std::string::npos) << c.doc << "/" << c.sequence << " " << p << "\n" << init;
        for (const std::string &a : c.absent)
            EXPECT_EQ(init.find(a), std::string::npos) << c.doc << "/" << c.sequence << " " << a;
    }
}

TEST_F(Rfid, ATagReadWithoutAnItemTagAndAnIncompletePackage) {
    // A user card lies on the reader and no item. The tag sent with the request is not used in its
    // place; the request ends with 39 after the read, and nothing is written.
    Tag noTag = rfid("INITITEM", 1, 0, {tagRead("<User><UID>U7</UID><UserID>2000</UserID></User>")},
                     "SENTTAG");
    EXPECT_EQ(noTag.error, 39) << noTag.errorText;
    EXPECT_EQ(noTag.envelopes.size(), 1u) << "nothing written";

    // A package of three parts of which two were found. The message names them as 2/3. The item's
    // tag is still in the answer, so a client can show which package is incomplete.
    Tag part = rfid("READTAG", 0, 0,
                    {tagRead("<Item><UID>E1</UID><ItemID>30001000000001</ItemID><MediaPackage>"
                             "<TotalParts>3</TotalParts><PartsFound>2</PartsFound></MediaPackage></Item>")});
    EXPECT_EQ(part.error, 20);
    EXPECT_NE(part.errorText.find("2/3"), std::string::npos) << part.errorText;
    // The message column is 255 wide while the header text is compared up to 200 characters, so a
    // long message may continue in the column.
    EXPECT_EQ(part.errorText, part.errorMsg.substr(0, 200));
    EXPECT_EQ(part.itemTag, "E1");
}

// The web catalogue's searches and selections (C9012, C9002) over the wire, as the public
// catalogue sends them.
class WebCatalogue : public WebBatch {
protected:
    // One fixed session for the whole fixture. Sets and selections made by one request can be used
    // by the next under this id.
    static WireLogin web() {
        WireLogin l = login("SYS", "DEMO-ADMIN", "WWW");
        l.session = "S0123456789CATALOGUE";
        return l;
    }

    // Decoded answer of C9012. The number entries tells how many records the page holds, and lines
    // may be more than that when a record takes several lines.
    struct Page {
        int error = 0;
        long results = 0, set = 0, entries = 0;
        std::vector<std::string> lines;
    };
    // The widths are 250, 10, 6, 6, 4 and 4, together 280, with the lines of the page behind them.
    // A new search passes set 0; a page of an existing set passes its number with empty action and
    // query.
    Page find(const std::string &action, const std::string &query, long set, long start,
              long entries) {
        std::string body = pad(query, 250) + pad("", 10) + num(0, 6) + num(set, 6) +
                           num(start, 4) + num(entries, 4);
        WireReply r = send("C9012", body, action, web());
        Page p;
        p.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 280) return p;
        std::string b = rec.substr(IFC_HDR_LEN);
        p.results = std::atol(b.substr(260, 6).c_str());
        p.set = std::atol(b.substr(266, 6).c_str());
        p.entries = std::atol(b.substr(276, 4).c_str());
        p.lines = windowLines(b.substr(280));
        return p;
    }

    // Decoded answer of C9002. What positions holds depends on the action: record numbers for
    // LIST, entries within a set for INFO.
    struct Selection {
        int error = 0;
        long dst = 0, results = 0;
        std::vector<long> positions;
    };
    // The widths are 9, 9, 6, 9 and 1, together 34, followed by numbers of nine digits. src is the
    // search set, dst the selection, and recnumber is a place in the set and not a record number.
    // With dst 0 a new selection is made and its number comes back in dst.
    Selection select(const std::string &action, long src, long dst, long recnumber, int reset = 0) {
        std::string body = num(src, 9) + num(dst, 9) + num(recnumber, 6) + num(0, 9) + num(reset, 1);
        WireReply r = send("C9002", body, action, web());
        Selection s;
        s.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 34) return s;
        std::string b = rec.substr(IFC_HDR_LEN);
        s.dst = std::atol(b.substr(9, 9).c_str());
        s.results = std::atol(b.substr(24, 9).c_str());
        for (size_t at = 34; at + 9 <= b.size(); at += 9)
            s.positions.push_back(std::atol(b.substr(at, 9).c_str()));
        return s;
    }
};

TEST_F(WebCatalogue, FindThenPagesOfTheSet) {
    Page first = find("FIND", "IDN=1 < *", 0, 0, 10);
    ASSERT_EQ(first.error, 0);
    ASSERT_GT(first.results, 100);
    EXPECT_GT(first.set, 0);
    EXPECT_EQ(first.entries, 10);
    EXPECT_GE(first.lines.size(), 10u);
    // The start of the last page of ten. With 303 results it is 302 / 10 * 10 + 1 = 301, which
    // leaves 3 entries; with 300 it is 291 and leaves a full ten. Taking one off first keeps the
    // exact multiple from starting past the end.
    long last = (first.results - 1) / 10 * 10 + 1;
    Page tail = find("", "", first.set, last, 10);
    ASSERT_EQ(tail.error, 0);
    EXPECT_EQ(tail.results, first.results);
    EXPECT_EQ(tail.set, first.set);
    EXPECT_EQ(tail.entries, first.results - last + 1);
    Page again = find("FIND", "IDN=1 < *", 0, 0, 10);
    EXPECT_NE(again.set, first.set) << "each search makes a new set";
    // A query that cannot be parsed and a set that does not exist must both be errors, so a client
    // can tell them from an empty result.
    EXPECT_NE(find("FIND", "(((", 0, 0, 10).error, 0);
    EXPECT_NE(find("", "", 999999, 0, 10).error, 0);
}

TEST_F(WebCatalogue, SelectionActions) {
    Page all = find("FIND", "IDN=1 < *", 0, 0, 1);
    ASSERT_EQ(all.error, 0);
    long src = all.set;

    Selection everything = select("ALL", src, 0, 0);
    ASSERT_EQ(everything.error, 0);
    EXPECT_EQ(everything.results, all.results);
    // LIST reads the selection from dst and needs no source set. Because the whole set was
    // selected, its ids serve below as the table that turns a place in the set into a record
    // number.
    Selection ids = select("LIST", 0, everything.dst, 0);
    ASSERT_EQ(ids.error, 0);
    ASSERT_EQ(static_cast<long>(ids.positions.size()), all.results) << "the set's ids in its order";

    // Starts a second selection with the third record of the set. The steps that follow all work
    // on it, and its number must differ from the first one.
    Selection one = select("ADDITEM", src, 0, 3);
    ASSERT_EQ(one.error, 0);
    EXPECT_EQ(one.results, 1);
    long sel = one.dst;
    ASSERT_GT(sel, 0);
    ASSERT_NE(sel, everything.dst);
    // The steps build on each other. Starting with the records at 3, the selection goes to 3 and
    // 5, loses 3, and the reset then leaves 7 alone. A result of -1 means that the count is not
    // checked. Reordering the steps changes the expected values.
    struct Step {
        const char *action;
        long recnumber;
        int reset;
        int error;
        long results;
    } steps[] = {
        {"ADDITEM", 3, 0, 0, 1},   // already there: unchanged
        {"ADDITEM", 5, 0, 0, 2},
        {"ADDITEM", 0, 0, 452, -1},
        {"ADDITEM", 9999, 0, 553, -1},
        {"REMITEM", 3, 0, 0, 1},
        {"REMITEM", 3, 0, 0, 1},   // not there: unchanged
        {"ADDITEM", 7, 1, 0, 1},   // reset first
        {"additem", 8, 0, 0, 0},   // actions are matched exactly: nothing done
    };
    for (const Step &st : steps) {
        Selection r = select(st.action, src, sel, st.recnumber, st.reset);
        EXPECT_EQ(r.error, st.error) << st.action << " " << st.recnumber;
        if (st.results >= 0) {
            EXPECT_EQ(r.results, st.results) << st.action << " " << st.recnumber;
        }
        // The number is compared only where the answer counts something. The step with the action
        // in small letters answers 0 results, so it is left out.
        if (st.error == 0 && st.results > 0) {
            EXPECT_EQ(r.dst, sel) << "the selection keeps its number";
        }
    }
    Selection listed = select("LIST", 0, sel, 0);
    ASSERT_EQ(listed.positions.size(), 1u);
    // Place 7 of the set has the subscript 6. It also proves that the last step, asking for place
    // 8, did not change the selection.
    EXPECT_EQ(listed.positions[0], ids.positions[6]);

    // Clearing without naming a selection is accepted. The next call names one and must leave it
    // empty but usable, as the LIST after it shows.
    EXPECT_EQ(select("CLEAR", 0, 0, 0).error, 0);
    Selection cleared = select("CLEAR", 0, sel, 0);
    EXPECT_EQ(cleared.error, 0);
    EXPECT_EQ(cleared.results, 0);
    EXPECT_TRUE(select("LIST", 0, sel, 0).positions.empty());
    EXPECT_EQ(select("SOMETHING", src, sel, 1).error, 0);
}

TEST_F(WebCatalogue, InfoGivesTheSelectedPositionsUpToTheFirstMissingThenZeros) {
    Page all = find("FIND", "IDN=1 < *", 0, 0, 1);
    Page some = find("FIND", "IDN=1 < 20", 0, 0, 1);
    ASSERT_EQ(all.error, 0);
    ASSERT_EQ(some.error, 0);
    // Both sets are selected whole and listed, which gives their record numbers in set order. With
    // these lists the test works out places in either set by itself and does not depend on the
    // record numbers the demo has.
    std::vector<long> allIds = select("LIST", 0, select("ALL", all.set, 0, 0).dst, 0).positions;
    std::vector<long> someIds = select("LIST", 0, select("ALL", some.set, 0, 0).dst, 0).positions;
    ASSERT_FALSE(someIds.empty());
    auto entryOf = [](const std::vector<long> &ids, long id) {
        // Places count from 1, so 0 is free to mean that the record is not in the list. INFO uses
        // the same convention in its answer.
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return static_cast<long>(i + 1);
        return 0L;
    };
    // Two records of both sets (the later one first), then one the smaller set lacks, then one
    // it holds again.
    long inBoth1 = someIds.back(), inBoth2 = someIds.front(), outside = 0;
    // Takes the first record that the smaller set does not hold. The ASSERT after the loop fails
    // if the sets are equal, since the test would then have no gap to show.
    for (long id : allIds)
        if (entryOf(someIds, id) == 0) {
            outside = id;
            break;
        }
    ASSERT_GT(outside, 0);
    long sel = 0;
    // The selection starts from 0 and is created by the first call. The fourth record comes from
    // the middle of the smaller set, so with at least three records there the four are distinct,
    // as the count of 4 below requires.
    for (long id : {inBoth1, inBoth2, outside, inBoth1 == inBoth2 ? inBoth1 : someIds[someIds.size() / 2]}) {
        Selection r = select("ADDITEM", all.set, sel, entryOf(allIds, id));
        ASSERT_EQ(r.error, 0);
        sel = r.dst;
    }
    Selection info = select("INFO", some.set, sel, 0);
    ASSERT_EQ(info.error, 0);
    // The last record of the set was selected before the first, but the answer is in ascending
    // order, so the expected places are sorted. For a set of 12 they would be 1 and 12.
    std::vector<long> expected = {entryOf(someIds, inBoth1), entryOf(someIds, inBoth2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(info.results, 4);
    ASSERT_EQ(info.positions.size(), 4u);
    EXPECT_EQ(info.positions[0], expected[0]);
    EXPECT_EQ(info.positions[1], expected[1]);
    // The third selected record is missing from the set. The fourth is in it, and still its place
    // is 0, because the positions end at the first one missing.
    EXPECT_EQ(info.positions[2], 0);
    EXPECT_EQ(info.positions[3], 0);
    EXPECT_EQ(select("INFO", some.set, 0, 0).positions.size(), 0u);
}

// C9001: the record from idn or from a set's entry, and the link-resolver entries, each sent
// as exactly 1000 characters, five at most.
TEST_F(WebCatalogue, FullRecordWithLinkResolverData) {
    struct Full {
        int error = 0;
        long idn = 0, lines = 0, total = 0, tarnel = 0;
        std::vector<std::string> metadata;
        std::string display;
    };
    // The widths are 6, 6, 9, 3, 4, 1 and 6 and five names of 10, together 85. In the answer the
    // link-resolver entries follow in blocks of 1000 characters, as many as tarnel says, and the
    // display takes up the rest.
    auto full = [&](long set, long rec, long idn, long tarnel, const std::string &name) {
        std::string body = num(set, 6) + num(rec, 6) + num(idn, 9) + pad("001", 3) + num(0, 4) +
                           num(tarnel, 1) + num(0, 6);
        for (int i = 0; i < 5; ++i)
            body += pad(name, 10);
        WireReply r = send("C9001", body, "", web());
        Full f;
        f.error = r.header.error_control_id;
        std::string rec_ = r.record();
        if (rec_.size() < static_cast<size_t>(IFC_HDR_LEN) + 85) return f;
        std::string b = rec_.substr(IFC_HDR_LEN);
        f.idn = std::atol(b.substr(12, 9).c_str());
        f.lines = std::atol(b.substr(24, 4).c_str());
        f.tarnel = std::atol(b.substr(28, 1).c_str());
        f.total = std::atol(b.substr(29, 6).c_str());
        size_t at = 85;
        for (long i = 0; i < f.tarnel && at + 1000 <= b.size(); ++i, at += 1000)
            f.metadata.push_back(b.substr(at, 1000));
        // substr throws when the start lies past the end, so the position is limited to the length
        // of the record. With no blocks the display begins at 85.
        f.display = b.substr(std::min(at, b.size()));
        return f;
    };
    Full plain = full(0, 0, 1, 0, "");
    ASSERT_EQ(plain.error, 0);
    EXPECT_EQ(plain.idn, 1);
    EXPECT_GT(plain.total, 0);
    EXPECT_EQ(plain.lines, plain.total);
    EXPECT_NE(plain.display.find("How to program a computer"), std::string::npos);
    EXPECT_TRUE(plain.metadata.empty());

    Page all = find("FIND", "IDN=1 < *", 0, 0, 1);
    std::vector<long> ids = select("LIST", 0, select("ALL", all.set, 0, 0).dst, 0).positions;
    ASSERT_GT(ids.size(), 3u);
    // The record number sent does not exist, so success is possible only if the third entry of the
    // set is used in its place.
    Full entry = full(all.set, 3, 999999, 0, "");
    EXPECT_EQ(entry.error, 0);
    EXPECT_EQ(entry.idn, ids[2]) << "the set's entry replaces idn";
    EXPECT_EQ(full(all.set, 9999, 1, 0, "").error, 457) << "idn ignored with a set";
    EXPECT_EQ(full(0, 0, 0, 0, "").error, 457);

    // Seven entries are asked for and there is room for five names, so five come back. Each block
    // is checked for its full 1000 characters, blanks included, because the display could not be
    // found behind shorter ones.
    Full resolver = full(0, 0, 1, 7, "OPENURL");
    ASSERT_EQ(resolver.error, 0);
    EXPECT_EQ(resolver.tarnel, 5);
    ASSERT_EQ(resolver.metadata.size(), 5u);
    for (const std::string &meta : resolver.metadata) {
        EXPECT_EQ(meta.size(), 1000u);
        EXPECT_NE(meta.find("How to program a computer"), std::string::npos) << trim(meta);
    }
    EXPECT_NE(resolver.display.find("How to program a computer"), std::string::npos);
}

// C9005 lists the records a link leads to, from entry 1 when start is 0, with the header
// naming their file; C9009 searches a browse entry.
TEST_F(WebCatalogue, LinkedRecordsAndABrowseEntrySearch) {
    struct Linked {
        int error = 0;
        long lines = 0, more = 0;
        std::string library, list;
    };
    // The widths are 9, 6, 6, 1, 3 and 10, together 35, with the list behind them. The base asked
    // for goes out in the header, and the header of the answer names the base of the records
    // listed.
    auto linked = [&](const std::string &library, long idn, long start, long lines,
                      const std::string &link) {
        WireLogin who = web();
        who.library = library;
        std::string body = num(idn, 9) + num(start, 6) + num(lines, 6) + num(0, 1) + pad(link, 3) +
                           pad("", 10);
        WireReply r = send("C9005", body, "", who);
        Linked l;
        l.error = r.header.error_control_id;
        l.library = trim(r.header.library);
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 35) return l;
        std::string b = rec.substr(IFC_HDR_LEN);
        l.lines = std::atol(b.substr(15, 6).c_str());
        l.more = std::atol(b.substr(21, 1).c_str());
        l.list = b.substr(35);
        return l;
    };
    // Title 1 has four holdings. The first call takes two of them and reports more to come. The
    // second starts at entry 3 with room for five, gets the two that are left and reports the end.
    Linked first = linked("L-BIB", 1, 0, 2, "HOL");
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.library, "L-HOL");
    EXPECT_EQ(first.lines, 2);
    EXPECT_EQ(first.more, 1);
    Linked rest = linked("L-BIB", 1, 3, 5, "HOL");
    EXPECT_EQ(rest.lines, 2);
    EXPECT_EQ(rest.more, 0);
    EXPECT_NE(rest.list.find("005.1 COL"), std::string::npos);
    EXPECT_EQ(linked("L-BIB", 1, 0, 2, "ZZZ").error, 142);
    EXPECT_EQ(linked("L-XYZ", 1, 0, 2, "HOL").error, 152);

    // A browse entry of the author index, as the search views list them.
    C1020Message browse{};
    IFC_IniC1020(&browse);
    std::snprintf(browse.req_code, sizeof browse.req_code, "AUT");
    std::snprintf(browse.req_text, sizeof browse.req_text, "jack col");
    browse.no_next_acc = 3;
    // Packs the browse request with the generated writer, since its structure is larger than the
    // hand-made bodies here. The result begins with a header, which is cut off below because
    // send() puts its own in front.
    std::string packed = WIRE_Pack(browse, [](int32_t &l, char *&c, C1020Message *x) {
        return IFC_PutC1020(l, c, x, 1);
    });
    WireReply listed = send("C1020", packed.substr(IFC_HDR_LEN), "TEXT", cataloguer());
    std::string text = listed.record();
    size_t at = text.find("ACC  ");
    ASSERT_NE(at, std::string::npos);
    // The number of the browse entry stands ten characters behind the start of the first ACC line.
    // C9009 then searches by this number and not by the text of the name.
    long entry = std::atol(text.substr(at + 10, 9).c_str());
    ASSERT_GT(entry, 0);
    WireReply found = send("C9009", pad("", 20) + num(entry, 9) + num(0, 6) + num(0, 6) + pad("", 250),
                           "", web());
    ASSERT_EQ(found.header.error_control_id, 0) << found.header.error_text;
    // The new set is at 29 and its count at 35, each of six digits, after the first three columns
    // of 20 and 9. Behind them, at 41, comes the text of the search that was made.
    std::string b = found.record().substr(IFC_HDR_LEN);
    long set = std::atol(b.substr(29, 6).c_str()), docs = std::atol(b.substr(35, 6).c_str());
    EXPECT_GT(set, 0);
    EXPECT_EQ(docs, 2) << "both titles of Jack Collins";
    EXPECT_FALSE(trim(b.substr(41, 250)).empty());
}

// C9003 browses the title index: a page from a term, the keys of the pages before and after,
// and the rule of an index that runs out (fewer ids than number_lines - 1).
TEST_F(WebCatalogue, IndexBrowseWithTheKeysOfThePagesAround) {
    // Decoded page of C9003. A key is a term together with a record number, because several titles
    // can share one term. The two keys lead to the page before and the page after.
    struct Browse {
        int error = 0;
        std::string previousTerm, nextTerm;
        long previousIdn = 0, nextIdn = 0, lines = 0;
        std::vector<std::string> reply;
    };
    // The fixed part is 351 characters. The term and number to start from are at 20 and 120, the
    // previous key at 129 and 229, the next key at 238 and 338. A number of 0 makes it a first
    // call, and back 1 turns the direction.
    auto browse = [&](const std::string &term, long from, int back, long lines,
                      const std::string &form = "BRIEF", const std::string &library = "L-BIB") {
        WireLogin who = web();
        who.library = library;
        std::string body = num(0, 6) + pad("TIT", 3) + num(back, 1) + pad(form, 10) + pad(term, 100) +
                           num(from, 9) + pad("", 100) + num(0, 9) + pad("", 100) + num(0, 9) +
                           num(lines, 4);
        WireReply r = send("C9003", body, "", who);
        Browse b;
        b.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 351) return b;
        std::string f = rec.substr(IFC_HDR_LEN);
        b.previousTerm = trim(f.substr(129, 100));
        b.previousIdn = std::atol(f.substr(229, 9).c_str());
        b.nextTerm = trim(f.substr(238, 100));
        b.nextIdn = std::atol(f.substr(338, 9).c_str());
        b.lines = std::atol(f.substr(347, 4).c_str());
        b.reply = windowLines(f.substr(351));
        return b;
    };
    Browse page = browse("extra title", 0, 0, 10);
    ASSERT_EQ(page.error, 0);
    EXPECT_EQ(page.lines, 10);
    EXPECT_GE(page.reply.size(), 10u);
    EXPECT_EQ(page.previousTerm.rfind("Extra title", 0), 0u) << page.previousTerm;
    EXPECT_GT(page.previousIdn, 0);
    EXPECT_GT(page.nextIdn, 0);
    EXPECT_NE(page.nextIdn, page.previousIdn);

    // The whole index does not fit into the reply's 20,000 bytes: the page ends on the last
    // line that fits, with that record's key as next, even after a full display (whose output
    // room is larger) ran before it.
    long total = find("FIND", "IDN=1 < *", 0, 0, 1).results; // every title has a title entry
    ASSERT_GT(total, 250);
    // The answer is not looked at. The display is run just to have the larger output room in use
    // before the browse, so that a size left over from it would show up.
    send("C9001", num(0, 6) + num(0, 6) + num(1, 9) + pad("001", 3) + num(0, 4) + num(0, 1) +
                      num(0, 6) + pad("", 50),
         "", web());
    Browse all = browse("", 0, 0, 9999);
    ASSERT_EQ(all.error, 0);
    size_t bytes = 0;
    // The four digits of the length are added again for each line, since windowLines takes them
    // off. The sum is thus the number of bytes the lines took in the reply.
    for (const std::string &l : all.reply)
        bytes += 4 + l.size();
    EXPECT_LE(bytes, 20000u);
    EXPECT_GT(all.lines, 100);
    EXPECT_LT(all.lines, total) << "the lines of every title do not fit";
    EXPECT_GT(all.nextIdn, 0);
    // The last line sent is repeated as the first of the next page, so its number comes back as
    // the previous key.
    Browse after = browse(all.nextTerm, all.nextIdn, 0, 2);
    ASSERT_GE(after.reply.size(), 2u);
    EXPECT_EQ(after.previousIdn, all.nextIdn) << "the next page starts at the last line sent";
    Browse exact = browse("", 0, 0, total + 1); // number_lines - 1 ids: both keys stay
    EXPECT_EQ(exact.lines, all.lines);
    EXPECT_GT(exact.previousIdn, 0);
    EXPECT_GT(exact.nextIdn, 0);
    // Fewer ids on a first call: both keys cleared (the last titles fit whole).
    Browse fewer = browse(all.nextTerm, 0, 0, total + 2);
    // The same term as before but with the number 0, which makes it a first call. Fewer titles
    // follow than were asked for, so the index has run out and no page lies on either side.
    EXPECT_GT(fewer.lines, 0);
    EXPECT_EQ(fewer.previousIdn, 0);
    EXPECT_EQ(fewer.nextIdn, 0);
    EXPECT_TRUE(fewer.previousTerm.empty());
    EXPECT_TRUE(fewer.nextTerm.empty());
    // Later calls: running out forward clears next, backward previous.
    Browse forward = browse(all.nextTerm, all.nextIdn, 0, total + 2);
    EXPECT_GT(forward.previousIdn, 0);
    EXPECT_EQ(forward.nextIdn, 0);
    // Goes back from the key of the first page and asks for more than the index holds. The
    // previous key is cleared as the beginning is reached, and the next one stays as the way
    // forward.
    Browse backward = browse(page.previousTerm, page.previousIdn, 1, total + 2);
    EXPECT_EQ(backward.previousIdn, 0);
    EXPECT_GT(backward.nextIdn, 0);
    // A first call that ran out but was cut to the room keeps the key of the lines left.
    Browse cut = browse("", 0, 0, total + 2);
    // Two rules meet here. The index ran out, which clears both keys on a first call, but the
    // lines were then cut to the room. The next key is set again to the last line left, or the
    // rest of the index could not be reached.
    EXPECT_EQ(cut.lines, all.lines);
    EXPECT_EQ(cut.previousIdn, 0);
    EXPECT_EQ(cut.nextIdn, all.nextIdn);

    EXPECT_EQ(browse("", 0, 0, 10, "NOSUCHFORM").error, 455);
    EXPECT_EQ(browse("", 0, 0, 10, "BRIEF", "L-XYZ").error, 152);
}

// C9004: the basket listed across the libraries L and M (each with its own form BASKET), a
// missing record skipped, at most 200 entries, an unknown library stopping the list; the
// printout "FILE" into a bare name in the temporary directory, other names replaced.
TEST_F(WebCatalogue, BasketListedAcrossLibrariesAndPrinted) {
    struct Basket {
        int error = 0;
        long count = 0;
        std::string prtfile;
        std::vector<std::string> lines;
    };
    using Entries = std::vector<std::pair<std::string, long>>;
    // The widths are 4, 3, 100 and 200, together 307, then 14 characters for each entry: five for
    // the base and nine for the number. A count of -1 means the real number of entries.
    auto basket = [&](const std::string &action, const Entries &entries, long count = -1,
                      const std::string &form = "", const std::string &file = "",
                      const std::string &head = "") {
        std::string body = num(count < 0 ? static_cast<long>(entries.size()) : count, 4) + pad(form, 3) +
                           pad(file, 100) + pad(head, 200);
        for (const auto &[library, idn] : entries)
            body += pad(library, 5) + num(idn, 9);
        WireReply r = send("C9004", body, action, web());
        Basket b;
        b.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 307) return b;
        std::string f = rec.substr(IFC_HDR_LEN);
        b.count = std::atol(f.substr(0, 4).c_str());
        b.prtfile = trim(f.substr(7, 100));
        // The area of the entries comes back blank in front of the lines, and its size varies with
        // the basket. The first character that is not a blank is the length of the first line. If
        // there is none, the list stays empty.
        size_t at = f.find_first_not_of(' ', 307); // the entries go back as blanks
        if (at != std::string::npos) b.lines = windowLines(f.substr(at));
        return b;
    };
    // Records of two libraries in turn, with a missing one between them. Three lines remain, in
    // the order of the basket, and the word BRANCH tells which of them were made with the form of
    // library M.
    Basket two = basket("", {{"L-BIB", 1}, {"M-BIB", 2}, {"L-BIB", 999999}, {"M-BIB", 3}});
    ASSERT_EQ(two.error, 0);
    EXPECT_EQ(two.count, 3) << "the missing record is skipped";
    ASSERT_EQ(two.lines.size(), 3u);
    EXPECT_NE(two.lines[0].find("How to program a computer"), std::string::npos) << two.lines[0];
    EXPECT_EQ(two.lines[0].find("BRANCH"), std::string::npos) << two.lines[0];
    EXPECT_NE(two.lines[1].find("BRANCH"), std::string::npos) << "the list form of library M";
    EXPECT_NE(two.lines[2].find("BRANCH"), std::string::npos);
    EXPECT_NE(two.lines[1], two.lines[2]);

    // One entry more than the limit, all with numbers that exist, so a count of 200 comes from the
    // limit and not from a record skipped.
    Entries many;
    for (long i = 1; i <= 201; ++i)
        many.push_back({"L-BIB", i});
    Basket full = basket("", many);
    ASSERT_EQ(full.error, 0);
    EXPECT_EQ(full.count, 200);
    EXPECT_EQ(full.lines.size(), 200u);

    // The list breaks off at the library that is not known. The line made before it is still sent
    // along with the error, and the third entry is not reached.
    Basket unknown = basket("", {{"L-BIB", 1}, {"X-BIB", 2}, {"L-BIB", 3}});
    EXPECT_NE(unknown.error, 0) << "an unknown library stops the list";
    EXPECT_EQ(unknown.lines.size(), 1u);
    EXPECT_EQ(basket("", {}).count, 0);

    // The printout: the head text, then each record with its place in the basket.
    const std::string temp = demo->dir() + "/run/tmp/";
    // The printout is stricter than the list: a missing record ends it with 457, where the list
    // above passed over the same number.
    Basket printed = basket("FILE", {{"L-BIB", 1}, {"M-BIB", 2}, {"L-BIB", 999999}}, -1, "BSK",
                            "basket.txt", "Reading list for May");
    EXPECT_EQ(printed.error, 457) << "the missing record ends the printout";
    Basket ok = basket("FILE", {{"L-BIB", 1}, {"M-BIB", 2}}, -1, "BSK", "basket.txt",
                       "Reading list for May");
    ASSERT_EQ(ok.error, 0);
    std::string text = readFile(temp + "basket.txt");
    EXPECT_EQ(text.rfind("## - PLAIN\n", 0), 0u) << text.substr(0, 200);
    // The places of the three texts in the file are compared, so not only their presence but their
    // order is checked: head, first entry, second entry.
    size_t head = text.find("Reading list for May"), first = text.find("Entry 1"),
           second = text.find("Entry 2");
    EXPECT_NE(head, std::string::npos) << text;
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(head, first);
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("How to program a computer"), std::string::npos) << text;
    EXPECT_EQ(ok.prtfile.substr(ok.prtfile.rfind('/') + 1), "basket.txt");

    // None of these is a bare file name. The request still succeeds, but the file gets another
    // name inside the temporary directory, and the answer tells which. The name must differ from
    // basket.txt, so the last part of the path sent is not simply kept.
    for (const char *bad : {"../basket.txt", "/tmp/kv_basket_out.txt", "sub/basket.txt", ".."}) {
        SCOPED_TRACE(bad);
        // A file left from an earlier run would make the check below fail, so it is removed before
        // the request.
        std::remove("/tmp/kv_basket_out.txt");
        Basket moved = basket("FILE", {{"L-BIB", 1}}, -1, "BSK", bad, "Head");
        ASSERT_EQ(moved.error, 0);
        EXPECT_NE(moved.prtfile.find("/run/tmp/"), std::string::npos) << moved.prtfile;
        std::string name = moved.prtfile.substr(moved.prtfile.rfind('/') + 1);
        EXPECT_NE(name, "basket.txt");
        EXPECT_NE(readFile(temp + name).find("How to program a computer"), std::string::npos);
        EXPECT_FALSE(std::ifstream("/tmp/kv_basket_out.txt").good());
        EXPECT_FALSE(std::ifstream(demo->dir() + "/run/basket.txt").good());
    }
}

// C9014 counts the holdings linked to the first records of a set and their years of
// publication; with Lookup 0 it answers ten empty texts.
class Facets : public WebCatalogue {
protected:
    // One line of a facet. The heading line has the code of the facet as its key; a value line has
    // the code followed by the value, such as YEA:2001.
    struct Line {
        std::string text, key;
    };
    // The ten facet texts as lines: the column's value and the key after it.
    std::vector<std::vector<Line>> facets(long set) {
        WireReply r = send("C9014", num(set, 6), "", web());
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        std::vector<std::vector<Line>> out;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 6) return out;
        std::string b = rec.substr(IFC_HDR_LEN + 6);
        size_t at = 0;
        // Each text has a length of five digits in front of it. An empty facet is five zeros and
        // becomes an empty list, so the place in the result still tells the facet. The loop ends
        // early when the record is too short, and the size of 10 checked by the tests reveals
        // that.
        for (int i = 0; i < 10 && at + 5 <= b.size(); ++i) {
            size_t n = std::strtoul(b.substr(at, 5).c_str(), nullptr, 10);
            std::vector<Line> lines;
            for (const std::string &l : windowLines(b.substr(at + 5, n))) {
                // prefix "%03d%c", one segment "%04d%03d%c%-2.2s%-3.3s" and the value, the key
                Line line;
                // Four characters of prefix and thirteen of segment head come before the value.
                // The segment's length counts its own head: with 0020 the value has 7 characters
                // from place 17, and the key starts at 24.
                if (l.size() >= 4 + 13) {
                    size_t seg = std::strtoul(l.substr(4, 4).c_str(), nullptr, 10);
                    line.text = l.substr(4 + 13, seg >= 13 ? seg - 13 : 0);
                    // The key has no length of its own and runs to the end of the line. The limit
                    // keeps a wrong segment length from making substr throw.
                    line.key = l.substr(std::min(l.size(), 4 + seg));
                }
                lines.push_back(line);
            }
            out.push_back(lines);
            at += 5 + n;
        }
        return out;
    }
};

TEST_F(Facets, IndexValuesThatDifferInCaseOnlyAreOneValue) {
    Page found = find("FIND", "WTI=facetcase", 0, 0, 1);
    ASSERT_EQ(found.error, 0);
    // Counted before the facets are asked for, so a wrong number below is the fault of the
    // counting and not of the search.
    ASSERT_EQ(found.results, 3);
    std::vector<std::vector<Line>> f = facets(found.set);
    ASSERT_EQ(f.size(), 10u);
    ASSERT_FALSE(f[2].empty());
    EXPECT_EQ(f[2][0].key, "AUT");
    // "Zzcase, Anna" twice (in two cases), "Zzcase, Otto" once.
    ASSERT_EQ(f[2].size(), 3u);
    // The two spellings of one name are counted together, and the value is shown in capitals. It
    // stands before the value with the smaller count.
    EXPECT_NE(f[2][1].text.find(" (2)"), std::string::npos) << f[2][1].text;
    EXPECT_NE(f[2][1].text.find("ANNA"), std::string::npos) << f[2][1].text;
    EXPECT_EQ(f[2][1].key.rfind("AUT:", 0), 0u) << f[2][1].key;
    EXPECT_NE(f[2][2].text.find(" (1)"), std::string::npos) << f[2][2].text;
    EXPECT_NE(f[2][2].text.find("OTTO"), std::string::npos) << f[2][2].text;
}

TEST_F(Facets, LinkAndIndexFacetsWithTheirKeysAndCounts) {
    Page all = find("FIND", "IDN=1 < *", 0, 0, 1);
    ASSERT_EQ(all.error, 0);
    std::vector<std::vector<Line>> f = facets(all.set);
    ASSERT_EQ(f.size(), 10u);
    // The holdings facet: heading and one line per holding of the first 100 titles.
    ASSERT_FALSE(f[0].empty());
    EXPECT_EQ(trim(f[0][0].text), "Holdings");
    EXPECT_EQ(f[0][0].key, "HOL");
    // The heading and five holdings, four of title 1 and one of title 3. The lines have a count of
    // 1 each, because a holding is linked to one title.
    ASSERT_GE(f[0].size(), 6u) << "title 1 with four holdings, title 3 with one";
    for (size_t i = 1; i < f[0].size(); ++i) {
        EXPECT_EQ(f[0][i].key.rfind("HOL-", 0), 0u) << f[0][i].key;
        EXPECT_NE(f[0][i].text.find(" (1)"), std::string::npos) << f[0][i].text;
        EXPECT_NE(f[0][i].text.find("ZB"), std::string::npos) << f[0][i].text;
    }
    // The year facet: the added titles alternate between two years, so within the first
    // Lookup records their counts differ by one at most, and by the few sample titles of those
    // years (the year of an older record, 260 $c, counts too); both appear.
    ASSERT_FALSE(f[1].empty());
    EXPECT_EQ(trim(f[1][0].text), "Year of publication");
    EXPECT_EQ(f[1][0].key, "YEA");
    bool y2001 = false, y2002 = false;
    long c2001 = 0, c2002 = 0;
    // The counts are read from the number behind the parenthesis. The flags are kept apart from
    // the counts, so a year that is missing is reported as such and not as a difference of counts.
    for (const Line &l : f[1]) {
        if (l.key == "YEA:2001") {
            y2001 = true;
            c2001 = std::atol(l.text.substr(l.text.find('(') + 1).c_str());
        }
        if (l.key == "YEA:2002") {
            y2002 = true;
            c2002 = std::atol(l.text.substr(l.text.find('(') + 1).c_str());
        }
    }
    EXPECT_TRUE(y2001 && y2002);
    EXPECT_LE(std::labs(c2001 - c2002), 3) << c2001 << " " << c2002;
    EXPECT_GT(c2001, 10);
    // The heading and at most ten values. Years beyond that are left out of the text even though
    // they were counted.
    EXPECT_LE(f[1].size(), 11u) << "Present 10";
    for (size_t i = 3; i < 10; ++i)
        EXPECT_TRUE(f[i].empty()) << i;

    // Lookup 0: ten empty texts.
    demo->server.stop(SIGTERM);
    client_.close(); // the connection went with the server
    // The setting changes the runtime that the whole suite shares and is not put back. Tests of
    // this fixture that need filled facets therefore have to run before this one.
    ASSERT_TRUE(demo->set("Lookup", "0"));
    ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    Page again = find("FIND", "IDN=1 < *", 0, 0, 1);
    std::vector<std::vector<Line>> none = facets(again.set);
    ASSERT_EQ(none.size(), 10u);
    for (const auto &t : none)
        EXPECT_TRUE(t.empty());
}

// C9006: the title display and a page of its items with the volume and year lists and
// filters; DETAIL shows the first item.
TEST_F(WebCatalogue, HoldingsOfATitleWithFiltersAndPages) {
    struct Holdings {
        int error = 0;
        long lines = 0, isbdLines = 0, volumes = 0, years = 0, total = 0, serial = 0;
        std::string isbd, volumeList, yearList, dsp;
    };
    // The fixed part is 87 characters. Behind it come three blocks of fixed size, 10000 for the
    // title display and 5000 each for the volume and the year list, and the items begin at 20087.
    // The length check covers the blocks as well, since they are sent even when empty.
    auto holdings = [&](const std::string &action, long doc, long start, const std::string &volume,
                        const std::string &year, const std::string &sublibrary = "") {
        std::string body = pad(sublibrary, 5) + num(doc, 9) + num(0, 6) + num(0, 1) + num(start, 6) +
                           num(0, 4) + num(0, 4) + num(0, 3) + num(0, 3) + num(0, 6) + pad(volume, 20) +
                           pad(year, 20);
        WireReply r = send("C9006", body, action, web());
        Holdings h;
        h.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 87 + 20000) return h;
        std::string b = rec.substr(IFC_HDR_LEN);
        h.serial = std::atol(b.substr(20, 1).c_str());
        h.lines = std::atol(b.substr(27, 4).c_str());
        h.isbdLines = std::atol(b.substr(31, 4).c_str());
        h.volumes = std::atol(b.substr(35, 3).c_str());
        h.years = std::atol(b.substr(38, 3).c_str());
        h.total = std::atol(b.substr(41, 6).c_str());
        h.isbd = b.substr(87, 10000);
        h.volumeList = b.substr(10087, 5000);
        h.yearList = b.substr(15087, 5000);
        h.dsp = b.substr(20087);
        return h;
    };
    Holdings one = holdings("", 3, 0, "", "");
    ASSERT_EQ(one.error, 0);
    EXPECT_GT(one.isbdLines, 0);
    EXPECT_EQ(one.total, 1);
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(one.volumes, 0);
    EXPECT_EQ(one.years, 0);
    EXPECT_NE(one.dsp.find("30001000000003"), std::string::npos);

    // The numbers follow from the 25 items of title 5. Starting at 21 leaves 5. Volumes 1 and 2
    // hold five items each, which gives 10, and of these the items 6, 15 and 21 have the year
    // 2001. The year 2002 has 9. The words of a volume filter are alternatives.
    struct Case {
        long start;
        const char *volume, *year, *sublibrary;
        long lines, total;
    } cases[] = {
        {0, "", "", "", 10, 25},
        {21, "", "", "", 5, 25},
        {40, "", "", "", 0, 25},
        {0, "1 2", "", "", 10, 10},
        {0, "1 2", "2001", "", 3, 3},
        {0, "", "2002", "ZB", 9, 9},
        {0, "9", "", "", 0, 0},
    };
    for (const Case &c : cases) {
        Holdings h = holdings("", 5, c.start, c.volume, c.year, c.sublibrary);
        EXPECT_EQ(h.error, 0) << c.start << " " << c.volume << " " << c.year;
        EXPECT_EQ(h.total, c.total) << c.start << " " << c.volume << " " << c.year;
        EXPECT_EQ(h.lines, c.lines) << c.start << " " << c.volume << " " << c.year;
        // The lists of volumes and years cover the whole title whatever the filter, so a user can
        // always choose another volume from them.
        EXPECT_EQ(h.volumes, 5);
        EXPECT_EQ(h.years, 3);
    }
    Holdings listed = holdings("", 5, 0, "", "");
    // The list is shorter than its block and is followed by zero bytes, so it is cut at the first
    // one before the lines are split.
    EXPECT_EQ(windowLines(listed.volumeList.substr(0, listed.volumeList.find('\0'))).size(), 5u);
    EXPECT_NE(listed.yearList.find("2003"), std::string::npos);
    Holdings down = holdings("LISTDESC", 5, 0, "", "");
    // The volume numbers have two digits, v.01 to v.25, and each stands in one item. Comparing
    // where two of them are found is enough to show the direction of the order.
    EXPECT_LT(down.dsp.find("v.25"), down.dsp.find("v.24")) << "descending by volume";
    EXPECT_LT(listed.dsp.find("v.01"), listed.dsp.find("v.02"));

    Holdings detail = holdings("DETAIL", 3, 0, "", "");
    EXPECT_EQ(detail.error, 0);
    EXPECT_GT(detail.lines, 0);
    EXPECT_NE(detail.dsp.find("30001000000003"), std::string::npos);
    Holdings empty = holdings("DETAIL", 10, 0, "", "");
    EXPECT_EQ(empty.error, 0);
    EXPECT_EQ(empty.lines, 0);
    EXPECT_TRUE(empty.dsp.empty());

    // The serial title 7: its expected item (A97 "02") is left out unless [Acquisition]
    // OrderedSerials says "Y".
    Holdings serial = holdings("", 7, 0, "", "");
    ASSERT_EQ(serial.error, 0);
    EXPECT_EQ(serial.serial, 1);
    EXPECT_EQ(serial.total, 2);
    // The expected item is missing from the items shown, but its volume is in the list, so three
    // volumes stand against two items.
    EXPECT_EQ(serial.volumes, 3);
    EXPECT_EQ(holdings("", 5, 0, "", "").serial, 0);
    // Restarted with OrderedSerials "Y" and at most three query terms, so that a filter of
    // five words fails: it ends the request with its error instead of the unfiltered list.
    demo->server.stop(SIGTERM);
    client_.close(); // the connection went with the server
    std::string cfg = demo->config();
    size_t at = cfg.find("\n(Acquisition)\n");
    ASSERT_NE(at, std::string::npos);
    // The heading with its two line ends has 15 characters, so the new line becomes the first of
    // the section. The changed configuration stays for the rest of the suite.
    cfg.insert(at + 15, "OrderedSerials    = Y\n");
    ASSERT_TRUE(demo->writeConfig(cfg));
    ASSERT_TRUE(demo->set("MaxAspects", "3"));
    ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    EXPECT_EQ(holdings("", 7, 0, "", "").total, 3);
    // Three words reach the limit and still work: three volumes of five items make 15. The request
    // with five words that follows therefore fails because of the limit and not for its form.
    Holdings three = holdings("", 5, 0, "1 2 3", "");
    EXPECT_EQ(three.error, 0);
    EXPECT_EQ(three.total, 15);
    Holdings failed = holdings("", 5, 0, "1 2 3 4 5", "");
    EXPECT_NE(failed.error, 0) << "a failed filter is the request's error";
    EXPECT_EQ(failed.lines, 0);
    EXPECT_TRUE(trim(failed.dsp).empty());
}

// C9014 on a catalogue with more than 10,000 distinct values in one facet: the index facet TIT
// (author and title, every record its own value) stops counting at 10,000 values and keeps
// them; the year facet counts every examined record, those after the stop included.
class FacetLimit : public testing::Test {
public:
    // The number of titles matches the limit of 10,000 values, so the facet is full before the
    // extra ones come. The 100 that follow are what the tests look for beyond the limit.
    static constexpr int kMany = 10000, kLast = 100;
    static void SetUpTestSuite() {
        runtime = new DemoRuntime;
        ASSERT_TRUE(runtime->make(KV_SOURCE_DIR, "kv_facets_"));
        {
            // 10,000 titles in ten years, then 100 titles whose authors sort after every other
            // and whose year is 2199: the last records of a set sorted by author and title.
            std::ofstream bib(runtime->dir() + "/records/bib.txt", std::ios::app);
            // The year 2101 + i % 10 gives each of the ten years exactly 1000 titles. None of them
            // uses 2199, so that year's count comes from the last 100 alone. The running number in
            // author and title makes each record a value of its own.
            for (int i = 0; i < kMany + kLast; ++i) {
                bool last = i >= kMany;
                bib << "\n00000nam a2200000 a 4500\n"
                    << "008 240101s2024    xx            000 0 eng d\n"
                    << "100 1  $a " << (last ? "Zzz writer " : "Facet writer ") << num(i, 5) << "\n"
                    << "245 10 $a Facet title " << num(i, 5) << "\n"
                    << "264  1 $c " << (last ? 2199 : 2101 + i % 10) << "\n";
            }
        }
        std::ofstream(runtime->dir() + "/dict/appl_form.ad", std::ios::app)
            << "\nFORM=SORT,NAME=TIT,POOL=L,FILE=BIB,TAG=SRTAUTTIT\n";
        std::string cfg = runtime->config();
        size_t at = cfg.find("\nIndex             = YEA");
        ASSERT_NE(at, std::string::npos);
        // Inserted in front of the YEA line, so TIT becomes the second facet and YEA the third.
        // The test reads them by these places.
        cfg.insert(at, "\nIndex             = TIT");
        ASSERT_TRUE(runtime->writeConfig(cfg));
        ASSERT_TRUE(runtime->set("Lookup", "20000"));
        ASSERT_TRUE(runtime->set("Present", "20"));
        ASSERT_TRUE(runtime->set("MaxResults", "2000000"));
        ASSERT_TRUE(runtime->setPort());
        ASSERT_TRUE(runtime->load());
        ASSERT_TRUE(runtime->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        runtime->remove();
        delete runtime;
        runtime = nullptr;
    }
    // A runtime of its own and not the shared one, since the fixture does not derive from
    // WebBatch. It has a far larger catalogue and other limits.
    static DemoRuntime *runtime;

    // Opens a new connection for each request, unlike the method of the same name in WebBatch. The
    // set found by one request is still used by the next, under the same session id.
    WireReply send(const std::string &code, const std::string &body, const std::string &action) {
        WireLogin who = login("SYS", "DEMO-ADMIN", "WWW");
        who.session = "S0123456789FACETLIMT";
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(runtime->port));
        EXPECT_TRUE(client.call(who, WIRE_Header(who, code, action) + body, r, 300000));
        return r;
    }
};
DemoRuntime *FacetLimit::runtime = nullptr;

TEST_F(FacetLimit, AFacetFullAtTenThousandValuesLeavesTheOthersWhole) {
    WireReply found = send("C9012", pad("IDN=1 < *", 250) + pad("", 10) + num(0, 6) + num(0, 6) +
                                        num(1, 4) + num(1, 4),
                           "FIND");
    ASSERT_EQ(found.header.error_control_id, 0) << found.header.error_text;
    std::string b = found.record().substr(IFC_HDR_LEN);
    long results = std::atol(b.substr(260, 6).c_str()), set = std::atol(b.substr(266, 6).c_str());
    // Makes sure the set goes past the limit. Otherwise the facet could not fill up, and the test
    // would pass without having tested it.
    ASSERT_GT(results, kMany + kLast);

    WireReply r = send("C9014", num(set, 6), "");
    ASSERT_EQ(r.header.error_control_id, 0) << r.header.error_text;
    std::string f = r.record().substr(IFC_HDR_LEN + 6);
    std::vector<std::vector<std::string>> texts;
    for (size_t at = 0; texts.size() < 10 && at + 5 <= f.size();) {
        size_t n = std::strtoul(f.substr(at, 5).c_str(), nullptr, 10);
        texts.push_back(windowLines(f.substr(at + 5, n)));
        at += 5 + n;
    }
    ASSERT_EQ(texts.size(), 10u);
    // Link HOL, then the index facets in the order of the configuration: TIT, YEA.
    const std::vector<std::string> &titles = texts[1], &years = texts[2];
    // The heading and the 20 values that Present allows. Although counting stopped, the values
    // found up to then are still shown, each with a count of 1.
    ASSERT_EQ(titles.size(), 21u) << "the heading and Present values of the full facet";
    EXPECT_NE(titles[0].find("TIT"), std::string::npos) << titles[0];
    for (size_t i = 1; i < titles.size(); ++i)
        EXPECT_NE(titles[i].find(" (1)"), std::string::npos) << titles[i];
    // The year facet: each of the ten years 1000 times, and the last records' year counted too.
    auto count = [&](const std::string &key) {
        // Finds the line that ends in the key and reads the number in the last parenthesis. A year
        // that is not listed gives 0, and a line without a count gives -1, so the two failures can
        // be told apart.
        for (const std::string &l : years)
            if (l.size() >= key.size() && l.compare(l.size() - key.size(), key.size(), key) == 0) {
                size_t open = l.rfind(" (");
                return open == std::string::npos ? -1L : std::atol(l.c_str() + open + 2);
            }
        return 0L;
    };
    EXPECT_EQ(count("YEA:2101"), 1000);
    EXPECT_EQ(count("YEA:2110"), 1000);
    EXPECT_EQ(count("YEA:2199"), kLast) << "records after the full facet's stop are counted";
}

// C9002 ADDITEM on a selection that holds 10,000 ids already (ALL on the set of more than
// 10,100 titles): the request succeeds and the selection stays as it was.
TEST_F(FacetLimit, AddingToAFullSelectionSucceedsWithoutAdding) {
    WireReply found = send("C9012", pad("IDN=1 < *", 250) + pad("", 10) + num(0, 6) + num(0, 6) +
                                        num(1, 4) + num(1, 4),
                           "FIND");
    ASSERT_EQ(found.header.error_control_id, 0) << found.header.error_text;
    std::string b = found.record().substr(IFC_HDR_LEN);
    long results = std::atol(b.substr(260, 6).c_str()), set = std::atol(b.substr(266, 6).c_str());
    ASSERT_GT(results, kMany + kLast);
    struct Selection {
        int error = 0;
        long dst = 0, results = 0;
        std::vector<long> ids;
    };
    // The same request as in WebCatalogue, written out again because this fixture sends through
    // its own method. The fixed part has 34 characters, and the record numbers follow in nine
    // digits each.
    auto select = [&](const std::string &action, long src, long dst, long recnumber) {
        WireReply r = send("C9002", num(src, 9) + num(dst, 9) + num(recnumber, 6) + num(0, 9) + num(0, 1),
                           action);
        Selection s;
        s.error = r.header.error_control_id;
        std::string rec = r.record();
        if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 34) return s;
        std::string f = rec.substr(IFC_HDR_LEN);
        s.dst = std::atol(f.substr(9, 9).c_str());
        s.results = std::atol(f.substr(24, 9).c_str());
        for (size_t at = 34; at + 9 <= f.size(); at += 9)
            s.ids.push_back(std::atol(f.substr(at, 9).c_str()));
        return s;
    };
    Selection full = select("ALL", set, 0, 0);
    ASSERT_EQ(full.error, 0);
    // The set has more than 10,100 records, but the selection stops at 10,000 without an error.
    // The later check depends on its being exactly full.
    ASSERT_EQ(full.results, 10000);
    std::vector<long> before = select("LIST", 0, full.dst, 0).ids;
    ASSERT_EQ(before.size(), 10000u);
    // The set's last record, outside the first 10,000.
    Selection last = select("LIST", 0, select("ADDITEM", set, 0, results).dst, 0);
    // The last record of the set is put into a selection of its own to learn its number. It must
    // not be among the first 10,000, or adding it would change nothing for a different reason.
    ASSERT_EQ(last.ids.size(), 1u);
    ASSERT_EQ(std::find(before.begin(), before.end(), last.ids[0]), before.end());

    Selection added = select("ADDITEM", set, full.dst, results);
    EXPECT_EQ(added.error, 0);
    EXPECT_EQ(added.results, 10000);
    EXPECT_EQ(added.dst, full.dst);
    // Compares the whole list in its order. An implementation that dropped one record to take in
    // the new one would keep the count and still fail here.
    EXPECT_EQ(select("LIST", 0, full.dst, 0).ids, before);
}

} // namespace
