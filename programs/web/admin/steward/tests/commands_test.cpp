// Steward's command handlers under lighttpd with the real Server on the demo pool: the command
// lines the form makes, as the recording relay saw them, as one table; a search paged through
// and a record shown; a typed command; the restore's question from a scripted server; tidy on
// every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;

// One runtime, one web session and one form token serve the whole suite. SetUpTestSuite fills all
// three, and the helpers below read them, so none of them works before openSession has run. What
// one test leaves in the session (the current set, its total, the display format) is still there
// for the next.
webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken; // the session's, read from a form of its pages

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

// An empty at means the session's own URL. The token goes along with the pairs, so a test that
// wants a request without it has to call curl itself.
std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

// The command lines of the C9010 requests the relay saw, each without the POOL= and LANGUAGE=
// that the call appends.
std::vector<std::string> sentLines() {
    // Built as a copy, so the expected lines in the tables can be written as the form makes them.
    // Connections stay in the relay's record until relay.clear(), so this returns everything since
    // the last clear.
    std::vector<std::string> out;
    for (std::string line : stewardpages::sentLines(*web)) {
        size_t tail = line.find(" POOL=\"L\" LANGUAGE=\"ENG\"");
        // 24 is the length of the text searched for, so the line is cut only where that text ends
        // it. The same text in the middle of a command stays and would show up in the comparison.
        // Change the number together with the text.
        if (tail != std::string::npos && tail + 24 == line.size()) line.resize(tail);
        out.push_back(line);
    }
    return out;
}

// The server, the web host and the session are started once for all tests of the suite. A test
// that points Steward at another port has to set the relay's port again before it ends, or the
// following tests would talk to a peer that is gone.
class Commands : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_cmd_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(web->dir() + "/run");
        // An ASSERT failing inside a called function only leaves that function. The macro ends the
        // set-up here as well, so it does not carry on with an empty session or token.
        ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "commands test key of 32 bytes...", session, formToken));
    }
    static void TearDownTestSuite() {
        stewardpages::stopWeb(web);
    }

protected:
    // Requests of the set-up and of the test before are dropped here, so a test that counts lines
    // sees only its own.
    void SetUp() override { web->relay.clear(); }
};

TEST_F(Commands, TheFormBecomesTheCommandLine) {
    // The case with PERIOD_FROM alone expects today as the upper end, so its expected line has to
    // be put together at run time.
    const std::string today = DAT_Sysdate("YYYYMMDD");
    // Sized for the 1000-character case. BORR_LIST MODE="1" takes 18 characters and each pair of
    // 190 takes 195 with its blank, name, equals sign and quotes: 18 + 5 * 195 = 993. The pair F
    // needs 11 more, which makes 1004, so it is left out. G would need only 6 and fit in 999, yet
    // is not sent either: the first pair that does not fit ends the list.
    const std::string v190(190, 'v');
    // One row is one posted form. The rows also fix that CMD keeps the case it was typed in, that
    // empty pairs are dropped, and that the FILTER built from several pairs comes after the plain
    // ones, whatever its place in the form.
    struct Case {
        const char *what;
        std::vector<std::string> pairs;
        std::vector<std::string> lines; // the command lines sent; none: nothing sent
        // Text that must be somewhere in the page; with nullptr only the command lines are
        // compared. Refusals give the end of the message, a colon and the name or value refused.
        const char *shows = nullptr;
    } cases[] = {
        {"REMIND without SELECT shows its form", {"CMD=REMIND", "A=1"}, {}, "Reminders</h1>"},
        {"REMIND with an empty SELECT", {"CMD=REMIND", "SELECT="}, {}, "Reminders</h1>"},
        {"REMIND with SELECT: every other pair in form order", {"CMD=remind", "B=2", "SELECT=x", "EMPTY=", "A=1"},
         {"remind B=\"2\" SELECT=\"x\" A=\"1\""}},
        {"a quote doubled, blanks trimmed", {"CMD=BORR_LIST", "MODE=  a\"b  "}, {"BORR_LIST MODE=\"a\"\"b\""}},
        {"line breaks become blanks", {"CMD=BORR_LIST", "MODE=a\r\nb"}, {"BORR_LIST MODE=\"a  b\""}},
        {"a pair filter", {"CMD=BORR_LIST", "FILTER_STATUS=A", "MODE=1", "FILTER_TYPE=B", "FILTER_X=", "FILTER_=C"},
         {"BORR_LIST MODE=\"1\" FILTER=\"STATUS=A AND TYPE=B\""}},
        {"a field filter without text", {"CMD=BORR_LIST", "MODE=1", "FILTERFIELD=STATUS", "FILTERTEXT="},
         {"BORR_LIST MODE=\"1\""}},
        {"a field filter", {"CMD=BORR_LIST", "MODE=1", "FILTERFIELD=STATUS", "FILTERTEXT=A"},
         {"BORR_LIST MODE=\"1\" FILTER=\"STATUS=A\""}},
        {"a period from alone", {"CMD=BORR_LIST", "MODE=1", "PERIOD_FROM=20260101"},
         {"BORR_LIST MODE=\"1\" SELECT=\"20260101 < " + today + "\""}},
        {"a period beside SELECT", {"CMD=BORR_LIST", "MODE=1", "SELECT=s", "PERIOD_FROM=20260101", "PERIOD_TO=20261231"},
         {"BORR_LIST MODE=\"1\" SELECT=\"s\""}},
        {"STAT_Loan with YEAR and MONTH", {"CMD=STAT_Loan", "YEAR=2026", "MONTH=03"},
         {"STATISTIC FROM=\"202603\" TO=\"202603\""}},
        {"STAT_Loan with a month but no year", {"CMD=STAT_Loan", "YEAR=", "MONTH=03", "X=1"}, {"STATISTIC X=\"1\""}},
        {"STAT_Loan with CALL", {"CMD=STAT_Loan", "CALL=LENDER_HITS", "YEAR=2026"},
         {"LENDER_HITS FROM=\"2026\" TO=\"2026\""}},
        {"the 1000-character limit ends the pairs",
         {"CMD=BORR_LIST", "MODE=1", "A=" + v190, "B=" + v190, "C=" + v190, "D=" + v190, "E=" + v190, "F=xxxxxx", "G=1"},
         {"BORR_LIST MODE=\"1\" A=\"" + v190 + "\" B=\"" + v190 + "\" C=\"" + v190 + "\" D=\"" + v190 + "\" E=\"" +
          v190 + "\""}},
        {"a value of 200 characters", {"CMD=BORR_LIST", "MODE=" + std::string(200, 'm')},
         {"BORR_LIST MODE=\"" + std::string(200, 'm') + "\""}},
        {"a value of 201 characters is refused", {"CMD=BORR_LIST", "MODE=1", "NOTE=" + std::string(201, 'n')}, {},
         ": NOTE"},
        {"a page name from the form that is a path", {"CMD=REMIND", "PAGE=../x"}, {}, ": ../x"},
        {"DISPLAY with XGETREC runs the record editor", {"CMD=DISPLAY", "XGETREC=1", "NO=2", "SETNO=4", "IDN=9"},
         {"XGETREC SET=4 NUMBER=2 IDN=9 TYPE=\"HTML\""}, "Record editor</h1>"},
        {"a typed command", {"CMD=BATCH", "TEXTCMD=GET_INFO\r\nWHAT=SUB-LIBRARY"}, {"GET_INFO  WHAT=SUB-LIBRARY"},
         "ZB"},
    };
    for (const Case &c : cases) {
        // Cleared for each row, since the comparison below is with the complete list: a command
        // too many fails the row just as a missing one does.
        web->relay.clear();
        std::string page = post(c.pairs);
        std::vector<std::string> lines = sentLines();
        EXPECT_EQ(lines, c.lines) << c.what;
        if (c.shows != nullptr) EXPECT_NE(page.find(c.shows), std::string::npos) << c.what << "\n" << page;
    }
}

// A scripted server: each C9010 answered with one window line (the text and supplement given)
// and the set and total given; the command lines it was sent, in order.
struct Scripted {
    std::string line = "Title";
    std::string supplement = "7";
    // Read anew for every answer, so a test that changes total gets the new value with its next
    // request.
    int setno = 3, total = 30;
    std::vector<std::string> lines;
    std::mutex mutex;
    // Declared last on purpose. Members are constructed in order and destroyed in reverse, so the
    // mutex and the list that serve() uses exist before the peer starts and outlive it.
    webharness::StandIn peer{[this](int fd) { serve(fd); }};

    // Answers one request per connection. Without a whole frame it returns with no answer; a frame
    // that does not parse as a request is answered but not recorded.
    void serve(int fd) {
        std::string frame;
        if (!webharness::readFrame(fd, frame)) return;
        stewardpages::Request request(webharness::payload(frame));
        if (request.read) {
            std::lock_guard<std::mutex> hold(mutex);
            std::string cmd = request.cmdline();
            // Administrator checks are answered like the rest but left out of the list, so the
            // tests count only the commands they caused. The line is cut at POOL=, which drops
            // what the call appends; without it the whole line is kept.
            if (!stewardpages::adminCheck(cmd)) lines.push_back(cmd.substr(0, cmd.find(" POOL=")));
        }
        auto answer = stewardpages::newAnswer();
        answer->setno = setno;
        answer->total_number_lines = total;
        stewardpages::sendAnswer(fd, *answer, stewardpages::windowLine(line, supplement));
    }
    // Hands over the lines and empties the list in one step under the lock. Calling it and
    // ignoring the result is how the tests discard the commands of a preparing request.
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> hold(mutex);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

TEST_F(Commands, ASearchOfTheDemoPool) {
    std::string found = post({"CMD=SEARCH", "QUERY=WTI=computer", "FILE=BIB"});
    EXPECT_NE(found.find("The command has been run."), std::string::npos) << found;
    EXPECT_NE(found.find("CMD=DISPLAY&amp;NO=1\">"), std::string::npos) << found;
    std::vector<std::string> lines = sentLines();
    // ASSERT, because the lines are indexed next and a shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 3u); // the file list before and after the search
    EXPECT_EQ(lines[0], "GET_INFO");
    EXPECT_EQ(lines[1], "SEARCH QUERY=\"WTI=computer\" FILE=\"BIB\"");
    EXPECT_EQ(lines[2], "GET_INFO");
}

TEST_F(Commands, TheSetIsPagedAndItsRecordShown) {
    Scripted server;
    // From here on requests bypass the relay, so sentLines() would stay empty; what was sent is
    // asked of server.taken() instead.
    web->set("Communication", "Port", std::to_string(server.peer.port));
    // The first request makes the set: set 3 of 30 lines, kept in the session.
    post({"CMD=BORR_LIST", "MODE=1"});
    server.taken();
    // A page step is 40 lines, and the position shows the total less one. With a total of 40, NEXT
    // from 1 would lead to 41, past 39, so the page stays at 1. With 90, 41 is within 89 and NEXT
    // is offered again, since 81 is too. PREV from 41 gives 1. A SETNO in the form goes before the
    // session's set 3.
    struct Case {
        const char *what;
        int total; // the reply's total before this request (kept by the one before)
        std::vector<std::string> pairs;
        const char *line;
        const char *position;
        bool next, prev;
    } cases[] = {
        {"the first page", 30, {"CMD=LIST_SET"}, "LIST_SET SETNO=3 START=1", "1 / 29", false, false},
        {"NEXT past a total of 30 stays at 1", 30, {"CMD=LIST_SET", "START=1", "NEXT=Next"}, "LIST_SET SETNO=3 START=1",
         "1 / 29", false, false},
        {"NEXT past a total of 40 stays at 1", 40, {"CMD=LIST_SET", "START=1", "NEXT=Next"}, "LIST_SET SETNO=3 START=1",
         "1 / 39", false, false},
        {"NEXT within a total of 90", 90, {"CMD=LIST_SET", "START=1", "NEXT=Next"}, "LIST_SET SETNO=3 START=41",
         "41 / 89", true, true},
        {"PREV from 41", 90, {"CMD=LIST_SET", "START=41", "PREV=Previous"}, "LIST_SET SETNO=3 START=1", "1 / 89", true,
         false},
        {"the form's set", 90, {"CMD=LIST_SET", "SETNO=8"}, "LIST_SET SETNO=8 START=1", "1 / 89", true, false},
    };
    for (const Case &c : cases) {
        server.total = c.total;
        // Paging is decided from the total of an earlier reply, before LIST_SET is sent. The new
        // total therefore has to reach the session through a command of its own first, and that
        // command's line is then thrown away.
        post({"CMD=BORR_LIST", "MODE=1"}); // TOTAL of the session becomes the case's
        server.taken();
        std::string page = post(c.pairs);
        std::vector<std::string> lines = server.taken();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.line) << c.what;
        EXPECT_NE(page.find(std::string("<span id=\"position\">") + c.position + "<"), std::string::npos)
            << c.what << "\n" << page;
        // The button has to be there exactly when the row says so; one offered at the end of the
        // set fails as well as a missing one.
        EXPECT_EQ(page.find("name=\"NEXT\"") != std::string::npos, c.next) << c.what;
        EXPECT_EQ(page.find("name=\"PREV\"") != std::string::npos, c.prev) << c.what;
        // The line's supplement, 7, becomes the record number of the link, and its text becomes
        // the link's text.
        EXPECT_NE(page.find("CMD=DISPLAY&amp;NO=7\">Title</a>"), std::string::npos) << c.what;
    }
    // A record of the set in a format: its link aspects, the formats, the record.
    server.total = 30;
    post({"CMD=BORR_LIST", "MODE=1"});
    server.taken();
    // NO is the record shown last and NEXT moves on from it, so record 3 is expected in both the
    // link request and the DISPLAY.
    std::string shown = post({"CMD=DISPLAY", "NO=2", "NEXT=Next", "FORMAT=MARC"});
    std::vector<std::string> lines = server.taken();
    std::vector<std::string> want = {"GET_INFO WHAT=RECLINKS SET=3 NUMBER=3", "GET_INFO WHAT=\"FORM\"",
                                     "DISPLAY SETNO=3 NO=3 FORMAT=\"MARC\""};
    EXPECT_EQ(lines, want);
    EXPECT_NE(shown.find("<span id=\"position\">3 / 29<"), std::string::npos) << shown;
    // The format stays for the next record.
    post({"CMD=DISPLAY", "NO=3", "PREV=Previous"});
    // No FORMAT was posted this time: MARC comes from the session, and PREV from 3 gives record 2.
    lines = server.taken();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "DISPLAY SETNO=3 NO=2 FORMAT=\"MARC\"");
    // Back to the relay, which the other tests of the suite read their command lines from.
    web->set("Communication", "Port", std::to_string(web->relay.port()));
}

// The session ids the C9010 requests the relay saw name in their envelope after ";WAD;".
std::vector<std::string> envelopeSessions() {
    std::vector<std::string> out;
    for (const auto &c : web->relay.connections())
        for (const std::string &f : webharness::frames(c.request)) {
            std::string p = webharness::payload(f);
            // The mark stands at offset 20 and is 5 characters long, so the id begins at 25 and
            // its 75 places end at 100. Shorter payloads and other requests are passed over before
            // anything is cut out of them.
            if (p.size() <= 100 || p.compare(20, 5, ";WAD;") != 0) continue;
            std::string id = p.substr(25, 75);
            // Takes off the blanks that pad the field. For a field of blanks only,
            // find_last_not_of gives npos, npos + 1 is 0, and the id becomes empty.
            id.erase(id.find_last_not_of(' ') + 1);
            out.push_back(id);
        }
    return out;
}

TEST_F(Commands, TheSetOfASearchIsPagedAndShownInTheRequestsAfterIt) {
    // Each request is a connection of its own: Server finds the set under the session's id.
    std::string found = post({"CMD=SEARCH", "QUERY=WTI=computer", "FILE=BIB"});
    ASSERT_NE(found.find("CMD=DISPLAY&amp;NO=1\">"), std::string::npos) << found;
    std::string listed = post({"CMD=LIST_SET"});
    EXPECT_EQ(listed.find("not there"), std::string::npos) << listed;
    EXPECT_NE(listed.find("<span id=\"position\">1 / "), std::string::npos) << listed;
    EXPECT_NE(listed.find("CMD=DISPLAY&amp;NO=1\">"), std::string::npos) << listed;
    // PREV on the first page has nothing before it and stays at 1.
    std::string again = post({"CMD=LIST_SET", "START=1", "PREV=Previous"});
    EXPECT_NE(again.find("<span id=\"position\">1 / "), std::string::npos) << again;
    std::string marc = post({"CMD=DISPLAY", "NO=1", "FORMAT=FULL"});
    EXPECT_EQ(marc.find("not there"), std::string::npos) << marc;
    EXPECT_NE(marc.find("<span id=\"position\">1 / "), std::string::npos) << marc;
    std::string other = post({"CMD=DISPLAY", "NO=1", "FORMAT=ISBD"});
    EXPECT_EQ(other.find("not there"), std::string::npos) << other;
    // Two formats of the same record must give different pages; otherwise a FORMAT that is ignored
    // would pass unnoticed.
    EXPECT_NE(marc, other);

    // One id for every request of the web session: 20 hex digits, not the web session's id.
    std::vector<std::string> ids = envelopeSessions();
    // The five posts above send at least one request each. The check also keeps ids[0] below from
    // reading an empty list.
    ASSERT_GE(ids.size(), 5u);
    for (const std::string &id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("[0-9a-f]{20}"))) << ids[0];
    // The id that Server knows the session by must not appear in the session's URL, nor, in the
    // next check, in the error log of the CGI program.
    EXPECT_EQ(session.find(ids[0]), std::string::npos);
    EXPECT_EQ(webharness::readFile(web->dir() + "/cgi-stderr.log").find(ids[0]), std::string::npos);
}

TEST_F(Commands, TheRecordEditorStoresAChangedAndANewSubfield) {
    // The server's edit form as the browser sends it back: every text and hidden input in
    // order, check boxes unchecked.
    std::string form = post({"CMD=XGETREC", "IDN=2"});
    ASSERT_NE(form.find("name=\"MAIN\" value=\"245\""), std::string::npos) << form;
    std::vector<std::string> pairs = {"CMD=XPUTREC"};
    // Captures type, name and value of each text or hidden input. Check boxes do not match and so
    // are left out, as a browser leaves out unchecked ones. The iterator keeps the order of the
    // page, which the loop relies on.
    static const std::regex input("<input type=\"(text|hidden)\" name=\"([^\"]*)\" value=\"([^\"]*)\"");
    bool inTitle = false, changed = false, added = false;
    for (std::sregex_iterator it(form.begin(), form.end(), input), end; it != end; ++it) {
        std::string name = (*it)[2], value = (*it)[3];
        // The form's own CMD is skipped, since the list already begins with XPUTREC.
        if (name == "CMD") continue;
        // A MAIN input opens a field, and the inputs after it belong to that field until the next
        // MAIN. inTitle is therefore true from the 245 to the field after it, and only there are
        // values replaced.
        if (name == "MAIN") inTitle = value == "245";
        // The last character of a SUB_ name is the subfield's code, as in SUB_0001a. Only the
        // first subfield a of the title is changed; the others go back as they came.
        if (inTitle && !changed && name.rfind("SUB_", 0) == 0 && name.back() == 'a') {
            value = "Edited title";
            changed = true;
        }
        // The code is set while added is still false, and NEWVAL then sets the flag. This needs
        // NEWSUB to come before its NEWVAL in the form, and it fills only the first such pair.
        if (inTitle && name == "NEWSUB" && !added) value = "c";
        if (inTitle && name == "NEWVAL" && !added) {
            value = "A. Editor";
            added = true;
        }
        pairs.push_back(name + "=" + value);
    }
    // Without both changes the post would store the record as it was, and the checks after it
    // would fail for a reason hard to see.
    ASSERT_TRUE(changed && added) << form;
    std::string stored = post(pairs);
    EXPECT_NE(stored.find("value=\"Edited title\""), std::string::npos) << stored;
    // Read back from Server: the record as it is stored.
    web->relay.clear();
    std::string back = post({"CMD=XGETREC", "IDN=2"});
    EXPECT_NE(back.find("value=\"Edited title\""), std::string::npos) << back;
    EXPECT_NE(back.find("value=\"A. Editor\""), std::string::npos) << back;
    std::vector<std::string> lines = sentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("XGETREC SET=[0-9]+ NUMBER=0 IDN=2 TYPE=\"HTML\""))) << lines[0];
}

// What changes something (a typed command, a batch command of a form, the editor's store, the
// restore's answer, a file stored) runs only from a POST carrying the session's form token: by
// GET, without the token or with another one it is refused with message 127 and nothing is
// sent.
TEST_F(Commands, ChangesNeedAPostWithTheSessionsFormToken) {
    // One request for each kind of change. The values hold no blank and no ampersand, so the loop
    // can also put them into a query string as they stand; keep to that when adding one.
    const std::vector<std::vector<std::string>> changes = {
        {"CMD=BATCH", "TEXTCMD=GET_INFO"},
        {"CMD=DELETE", "FILES=BIB", "SELECT=IDN=2"},
        {"CMD=XPUTREC", "idn=2", "base=L-BIB", "i1=1", "i2=0", "MAIN=245", "SUB_0001a=Refused"},
        {"CMD=RESTORE", "PATH=first", "CONFIRM=Y"},
        {"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/print/refused.txt", "OVER=Y", "TEXT=refused"},
    };
    // Differs from the real token in its first character alone, so it has the right length and
    // form and can be refused only for its value.
    std::string other = formToken;
    other[0] = other[0] == '0' ? '1' : '0';
    for (const auto &pairs : changes) {
        std::string query;
        for (const std::string &p : pairs) query += (query.empty() ? "?" : "&") + p;
        // The three requests run while this array is being filled, in the order written. The check
        // for sent lines after the inner loop therefore covers all three together.
        struct Way {
            const char *what;
            std::string page;
        } ways[] = {
            {"by GET with the token", curl({session + query + "&FORMTOKEN=" + formToken})},
            {"posted without a token", [&] {
                 // Goes to curl directly, since post() would hand the session's token along.
                 std::vector<std::string> args;
                 for (const std::string &p : pairs) {
                     args.push_back("--data-urlencode");
                     args.push_back(p);
                 }
                 args.push_back(session);
                 return curl(args);
             }()},
            {"posted with another token", post([&] {
                 auto p = pairs;
                 p.push_back("FORMTOKEN=" + other);
                 return p;
             }())},
        };
        for (const Way &w : ways) {
            EXPECT_NE(w.page.find("The form is not one of this session"), std::string::npos)
                << pairs[0] << " " << w.what << "\n" << w.page;
        }
        EXPECT_EQ(sentLines(), std::vector<std::string>{}) << pairs[0];
        web->relay.clear();
    }
    // The FILE_PUT among the changes named this file, so its absence shows that the refusal also
    // held on the disk.
    EXPECT_FALSE(std::filesystem::exists(web->demo.dir() + "/run/print/refused.txt"));
    // With it the command runs.
    std::string page = post({"CMD=BATCH", "TEXTCMD=GET_INFO WHAT=SUB-LIBRARY"});
    EXPECT_NE(page.find("The command has been run."), std::string::npos) << page;
}

TEST_F(Commands, AFileOfThePrintDirectoryFetchedAndStoredBack) {
    const std::string file = web->demo.dir() + "/run/print/note.txt";
    std::filesystem::create_directories(web->demo.dir() + "/run/backup");
    webharness::writeFile(file, "first <text>\n");
    std::string page = post({"CMD=FILE_GET", "PATH=../run/print/note.txt"});
    // The page holds the text escaped inside the textarea, with the file's line end kept.
    EXPECT_NE(page.find(">first &lt;text&gt;\n</textarea>"), std::string::npos) << page;
    EXPECT_NE(page.find("The file has been transferred."), std::string::npos) << page;
    page = post({"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/print/note.txt", "OVER=Y", "TEXT=second text\n"});
    EXPECT_NE(page.find("The file has been transferred."), std::string::npos) << page;
    // Read from the disk and not through Steward, and compared whole: the new text has replaced
    // the old one and nothing was added to it.
    EXPECT_EQ(webharness::readFile(file), "second text\n");
}

TEST_F(Commands, TheRestoreAsksItsQuestionFirst) {
    // A scripted server answers the restore's question; nothing is restored by this test.
    webharness::StandIn peer([](int fd) {
        std::string frame;
        if (!webharness::readFrame(fd, frame)) return;
        auto answer = stewardpages::newAnswer();
        stewardpages::sendAnswer(fd, *answer, stewardpages::windowLine("CONFIRM=20260101 12:00:00 <b>"));
    });
    web->set("Communication", "Port", std::to_string(peer.port));
    std::string page = post({"CMD=RESTORE", "PATH=x"});
    // Set back before the check, so the suite is on the relay again whatever the page shows.
    web->set("Communication", "Port", std::to_string(web->relay.port()));
    // The answer's CONFIRM= is taken off and the rest shown as the question, with its markup
    // escaped.
    EXPECT_NE(page.find("Please confirm: 20260101 12:00:00 &lt;b&gt;"), std::string::npos) << page;
}

} // namespace
