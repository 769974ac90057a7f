// PRINT_DIR, MAIL_DIR and DEL_FILE on the demo runtime's folders, and MAIL_FILE against an
// SMTP server on a loopback port (aiosmtpd, started by the test), whose mails Python's email
// package takes apart.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"

namespace {

using battest::DemoRuntime;
using battest::SmtpPeer;
using battest::mailField;

// Runs one job line under the same two identifiers for each test here. The returned record carries
// the result code, console text, protocol, list data and line counts, so one run can be checked
// from several sides.
battest::BatchRun admin(const std::string &line) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
}

// Turns a path relative to the runtime's folder into a full one. DemoRuntime's write takes the
// relative form, while stat, utime and std::filesystem get the full one.
std::string abs(const std::string &path) { return DemoRuntime::get().dir() + "/" + path; }

// Expects a full path, so callers wrap the name in abs(). It is true for folders as well as files,
// and false whenever stat fails, whatever the reason.
bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// Writes a file whose last change lies minutes after a fixed moment.
void writeAged(const std::string &path, const std::string &text, int minutes) {
    // The write has to come before utime, because writing sets the change time to now and would
    // undo the chosen age.
    DemoRuntime::get().write(path, text);
    struct utimbuf t{};
    t.actime = t.modtime = 1767225600 + minutes * 60;
    utime(abs(path).c_str(), &t);
}

// The columns and the supplement of one list line.
struct ListLine {
    // The texts of the columns in order, without their segment headers.
    std::vector<std::string> columns;
    // What remains of the line after its last column segment.
    std::string supplement;
};

// Walks the packed list by the lengths stored in it. A line opens with 8 bytes: 4 digits of total
// length, counted from the line's own start, 3 digits of column count and one byte skipped here.
// Each column is a segment whose first 4 digits give its length including a 13-byte header, so a
// column "abc" has length 16. Non-digits in a length make stoul throw, which fails the test.
std::vector<ListLine> listLines(const std::string &data) {
    std::vector<ListLine> out;
    size_t at = 0;
    // A rest shorter than a line header ends the walk, so empty data gives an empty list.
    while (at + 8 <= data.size()) {
        size_t length = std::stoul(data.substr(at, 4));
        size_t end = at + length;
        size_t p = at + 8;
        ListLine line;
        int columns = std::stoi(data.substr(at + 4, 3));
        for (int c = 0; c < columns && p + 13 <= end; ++c) {
            size_t seg = std::stoul(data.substr(p, 4));
            line.columns.push_back(data.substr(p + 13, seg - 13));
            p += seg;
        }
        // The bytes between the last segment and the line's end carry no header of their own;
        // their size follows from the line length alone.
        line.supplement = data.substr(p, end - p);
        out.push_back(line);
        at = end;
    }
    return out;
}

// Reduces a run to the names in listed order, checking on the way that each line repeats its name
// as the supplement. A line without columns makes at(0) throw.
std::vector<std::string> names(const battest::BatchRun &run) {
    std::vector<std::string> n;
    for (const ListLine &l : listLines(run.data)) {
        EXPECT_EQ(l.supplement, l.columns.at(0)) << "the name is the line's supplement";
        n.push_back(l.columns.at(0));
    }
    return n;
}

// Gives each test an empty run/print, so that totals and positions depend on the test's own files.
// Other folders, such as run/tmp, keep what earlier tests or jobs left there.
class PrintDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(abs("run/print"));
        std::filesystem::create_directories(abs("run/print"));
    }
};

TEST_F(PrintDir, PagesNewestFirstAndCountsTheHtmlPrintouts) {
    // 45 print files, one minute apart; the oldest holds two HTML printouts.
    for (int i = 0; i < 45; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "run/print/list_MAIN.%04d", i + 1);
        // Ages run from minute 10 for 0001 to minute 54 for 0045, so a higher number means a newer
        // file. Each file is 21 bytes long: 10 for the heading line and 11 for the paragraph.
        writeAged(name, "## - HTML\n<p>one</p>\n", i + 10);
    }
    // Minute 0 makes this the oldest file, so it must come last. Two of its three sections are
    // HTML, which gives the count 0002 checked below.
    writeAged("run/print/report_MAIN.0012", "## - HTML\na\n## - PLAIN\nb\n## - HTML\nc\n", 0);
    // Leaves 44 list files, which with the report make the expected total of 45.
    std::filesystem::remove(abs("run/print/list_MAIN.0001"));
    // This file and the next two are newer than all the others, so if one were listed by mistake
    // it would show up at the front of the first page.
    writeAged("run/print/notes.txt", "## - HTML\n", 100);     // no four digits
    writeAged("run/print/plain.0099", "## - PLAIN\nx\n", 101); // no HTML printout
    writeAged("run/print/short.12a4", "## - HTML\n", 102);     // not four digits

    battest::BatchRun first = admin("PRINT_DIR");
    ASSERT_EQ(first.result, 0);
    // The total counts all matching files, while numberLines counts those on this page. With a
    // page of 40, the newest 0045 comes first and 0006 is the fortieth.
    EXPECT_EQ(first.totalLines, 45);
    EXPECT_EQ(first.numberLines, 40);
    std::vector<std::string> n = names(first);
    ASSERT_EQ(n.size(), 40u);
    EXPECT_EQ(n.front(), "list_MAIN.0045");
    EXPECT_EQ(n.back(), "list_MAIN.0006");
    ListLine top = listLines(first.data).front();
    ASSERT_EQ(top.columns.size(), 5u);
    EXPECT_EQ(top.columns[1], "0001");
    EXPECT_EQ(top.columns[2], "000000021");
    EXPECT_EQ(top.columns[4].size(), 5u);
    EXPECT_EQ(top.columns[4][2], ':');

    // START counts from 1: entries 1 to 40 end at 0006, so entry 41 is 0005 and five remain.
    battest::BatchRun last = admin("PRINT_DIR START=41");
    EXPECT_EQ(last.totalLines, 45);
    EXPECT_EQ(names(last), (std::vector<std::string>{"list_MAIN.0005", "list_MAIN.0004",
                                                     "list_MAIN.0003", "list_MAIN.0002",
                                                     "report_MAIN.0012"}));
    EXPECT_EQ(listLines(last.data).back().columns[1], "0002");
    // One past the last entry is no error: the page is empty but the total is still reported.
    battest::BatchRun none = admin("PRINT_DIR START=46");
    EXPECT_EQ(none.totalLines, 45);
    EXPECT_EQ(none.numberLines, 0);
    EXPECT_TRUE(none.data.empty());
    EXPECT_EQ(admin("PRINT_DIR START=-3").numberLines, 40) << "below 1 counts as 1";
}

TEST_F(PrintDir, OtherFoldersListNamesWithAnInnerPointAndTheSuffix) {
    std::filesystem::remove_all(abs("run/tmp/list"));
    // The last two names must never be listed: one has its only point at the start, the other has
    // none. c.log.old appears without a suffix filter but not under log, since only the end of the
    // name counts.
    for (const char *f : {"a.log", "b.LOG", "c.log.old", "d.txt", ".profile", "noext"})
        writeAged(std::string("run/tmp/") + f, "x\n", 0);
    struct Case {
        const char *line;
        std::vector<std::string> listed; // sorted
    } cases[] = {
        {"PRINT_DIR DIR=Temp SUFFIX=log", {"a.log", "b.LOG"}},
        {"PRINT_DIR DIR=Temp SUFFIX=LoG", {"a.log", "b.LOG"}},
        {"PRINT_DIR DIR=Temp", {"a.log", "b.LOG", "c.log.old", "d.txt"}},
        {"PRINT_DIR DIR=Nowhere", {}},
    };
    for (const Case &c : cases) {
        battest::BatchRun run = admin(c.line);
        EXPECT_EQ(run.result, 0) << c.line;
        std::vector<std::string> n;
        // Temporary files of the runtime may lie in the same folder, so names ending in .TMP are
        // dropped before the comparison.
        for (const std::string &name : names(run))
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".TMP") != 0) n.push_back(name);
        // The files share one change time, so their listed order is not something to rely on;
        // sorting makes the comparison stable.
        std::sort(n.begin(), n.end());
        EXPECT_EQ(n, c.listed) << c.line;
        for (const ListLine &l : listLines(run.data))
            EXPECT_EQ(l.columns[1], "0000") << c.line;
    }
}

TEST_F(PrintDir, DeleteTakesOnlyPlainNamesOfTheFolder) {
    writeAged("run/print/old_MAIN.0001", "## - HTML\n", 0);
    // Lies one level above run/print, exactly where the name ../x would lead.
    writeAged("run/x", "keep\n", 0);
    battest::BatchRun del = admin("DEL_FILE NAME=old_MAIN.0001");
    EXPECT_EQ(del.result, 0);
    EXPECT_FALSE(exists(abs("run/print/old_MAIN.0001")));
    EXPECT_NE(del.protocol.find("NAME=old_MAIN.0001"), std::string::npos) << del.protocol;
    EXPECT_NE(del.protocol.find("print/old_MAIN.0001"), std::string::npos) << del.protocol;
    // A missing file and a name that leaves the folder end alike, with result -13 and 0013 on the
    // console.
    for (const char *line : {"DEL_FILE NAME=missing.0001", "DEL_FILE NAME=../x",
                             "DEL_FILE NAME=.\x80.", "DEL_FILE NAME=.."}) {
        battest::BatchRun r = admin(line);
        EXPECT_EQ(r.result, -13) << line;
        EXPECT_NE(r.console.find("CANCELLED: 0013"), std::string::npos) << line << r.console;
    }
    // Leaving out the name has its own result code, unlike MAIL_FILE, which ends with 0 in that
    // case.
    EXPECT_EQ(admin("DEL_FILE").result, BAT_E_MISSING);
    EXPECT_TRUE(exists(abs("run/x")));
    EXPECT_TRUE(exists(abs("run/print")));
}

// Gives two lowercase digits per byte, the form of Python's hex(), so "ü" in UTF-8 becomes c3bc.
// The loop variable is unsigned so that bytes above 127 cannot give a negative index.
std::string hex(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Counts the .TMP files lying in run/tmp. Others may be there already, so a test compares the
// number before and after a job rather than expecting zero.
int tmpFiles() {
    int n = 0;
    for (auto &e : std::filesystem::directory_iterator(abs("run/tmp")))
        n += e.path().extension() == ".TMP";
    return n;
}

// Adds the mail settings to the emptied print folder. A test first starts its peer, then calls
// configure with that port, and only then runs a mail job.
class MailFile : public PrintDir {
protected:
    // The mail sender reads the main settings, the sender address those of the server.
    void configure(int port) {
        PAR_Config(nullptr); // the main settings, as Server loads them (once)
        for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
            PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(port)).c_str());
            PAR_PutParm(set, "WebApp", "MailFrom", "desk@library.test");
            PAR_PutParm(set, "MailAuth", "Wait", "5");
        }
    }
    // The settings outlive a single test in this process, so server and sender address are blanked
    // again; otherwise later jobs would still point at a port that has closed.
    void TearDown() override {
        for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
            PAR_PutParm(set, "Communication", "Mail", "");
            PAR_PutParm(set, "WebApp", "MailFrom", "");
        }
    }
};

TEST_F(MailFile, SendsTheAddressedHtmlPrintoutsEachAsOneMail) {
    SmtpPeer peer("-");
    ASSERT_NE(peer.port, 0);
    configure(peer.port);
    writeAged("run/print/remind_MAIN.0007M",
              "## - HTML\n## - EMAIL_ADDRESS ann@patron.test\n"
              "## - SUBJECT  Erinnerung f\xc3\xbcr Ann\n<html><p>first</p></html>\n"
              "## - HTML\n<p>paper only</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS bob@patron.test\n## - SUBJECT Second notice\n"
              "<html><p>second</p>\n<p>two lines</p></html>\n",
              0);
    battest::BatchRun dir = admin("MAIL_DIR");
    ASSERT_EQ(dir.result, 0);
    std::vector<ListLine> lines = listLines(dir.data);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].columns[0], "remind_MAIN.0007M");
    // Two of the three HTML printouts carry an address; the number in brackets counts all three.
    EXPECT_EQ(lines[0].columns[1], "0002(0003)");

    int tmpBefore = tmpFiles();
    battest::BatchRun run = admin("MAIL_FILE NAME=remind_MAIN.0007M");
    ASSERT_EQ(run.result, 0) << run.console;
    // The first number is the mails sent, the one in brackets the addressed printouts counted for
    // the file.
    EXPECT_NE(run.console.find("2 (2) mails sent"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("TO:ann@patron.test SUBJECT:Erinnerung"), std::string::npos);
    ASSERT_EQ(peer.mails(), 2);
    std::string first = peer.mail(1), second = peer.mail(2);
    EXPECT_EQ(mailField(first, "m['rcpt']"), "['ann@patron.test']");
    EXPECT_EQ(mailField(first, "m['from']"), "desk@library.test");
    // The subject is compared as hex digits, so the umlaut travels as plain ASCII. The second
    // blank after SUBJECT in the file is not part of the expected text.
    EXPECT_EQ(mailField(first, "m['subject'].encode('utf-8').hex()"),
              hex("Erinnerung f\xc3\xbcr Ann"));
    EXPECT_EQ(mailField(first, "[p['type'] for p in m['parts']]"), "['text/html']");
    EXPECT_EQ(mailField(first, "m['parts'][0]['body'].strip()"), "<html><p>first</p></html>");
    EXPECT_EQ(mailField(second, "m['subject']"), "Second notice");
    EXPECT_EQ(mailField(second, "m['parts'][0]['body'].strip()"),
              "<html><p>second</p>\n<p>two lines</p></html>");
    EXPECT_EQ(tmpFiles(), tmpBefore) << "the body file is deleted after each mail";
}

// Five printouts, of which only the last gets through: the first has its subject before the
// address, the server refuses the second, and the third and fourth have addresses the sender
// itself turns down. None of these stops the job, so the result stays 0.
TEST_F(MailFile, PrintoutsThatCannotBeMailedAreLoggedAndTheRestGo) {
    SmtpPeer peer("refuse");
    ASSERT_NE(peer.port, 0);
    configure(peer.port);
    // No four-digit extension: mailed, but counted 0 and not listed by MAIL_DIR.
    writeAged("run/print/letters.txt",
              "## - HTML\n## - SUBJECT Wrong order\n## - EMAIL_ADDRESS order@patron.test\n<p>x</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS refuse@patron.test\n## - SUBJECT Refused\n<p>r</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS cr@patron.test\rBcc: evil@other.test\n"
              "## - SUBJECT Injected\n<p>c</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS semi@patron.test;evil@other.test\n"
              "## - SUBJECT Two\n<p>s</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS last@patron.test\n## - SUBJECT Last\n<p>l</p>\n",
              0);
    battest::BatchRun dir = admin("MAIL_DIR");
    EXPECT_TRUE(listLines(dir.data).empty());
    battest::BatchRun run = admin("MAIL_FILE NAME=letters.txt");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("1 (0) mails sent"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("(Code 550)"), std::string::npos) << run.console;
    // The carriage return inside the address appears as a blank in the console message.
    EXPECT_NE(run.console.find("refused, not sent: cr@patron.test Bcc"), std::string::npos);
    EXPECT_NE(run.console.find("refused, not sent: semi@patron.test;evil"), std::string::npos);
    ASSERT_EQ(peer.mails(), 1);
    EXPECT_EQ(mailField(peer.mail(1), "m['rcpt']"), "['last@patron.test']");
    for (const char *line : {"MAIL_FILE NAME=../x.0001", "MAIL_FILE NAME=.\x80.",
                             "MAIL_FILE NAME=missing.0001"})
        EXPECT_EQ(admin(line).result, -13) << line;
    EXPECT_EQ(admin("MAIL_FILE").result, 0) << "no name: nothing to do";
}

// In contrast to a single refused recipient, a failed connection ends the job with -900. The count
// in brackets is still 2, and the second address never reaches the console.
TEST_F(MailFile, AServerThatCannotBeReachedStopsTheFile) {
    int port = 0;
    {
        SmtpPeer gone("-"); // a port that was free a moment ago, now closed
        port = gone.port;
    }
    ASSERT_NE(port, 0);
    configure(port);
    writeAged("run/print/two_MAIN.0003",
              "## - HTML\n## - EMAIL_ADDRESS a@patron.test\n## - SUBJECT A\n<p>a</p>\n"
              "## - HTML\n## - EMAIL_ADDRESS b@patron.test\n## - SUBJECT B\n<p>b</p>\n",
              0);
    battest::BatchRun run = admin("MAIL_FILE NAME=two_MAIN.0003");
    EXPECT_EQ(run.result, -900) << run.console;
    EXPECT_NE(run.console.find("0 (2) mails sent"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("TO:b@patron.test"), std::string::npos) << "reading stopped";
}

} // namespace
