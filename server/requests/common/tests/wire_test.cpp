// The common requests over the wire: the real Server on a demo pool built by the demo command file.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/req.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/common/reqc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

// One demo runtime and Server for the whole suite.
struct Demo {
    DemoRuntime runtime;
    std::string dir;
    std::string clientFiles;
    int port = 0;
    // The reference is bound to the server inside runtime, so a copied Demo would still point at
    // the first one's server. The tests share this one object through a pointer instead.
    WireServer &server = runtime.server;
};
// Set by SetUpTestSuite and cleared by TearDownTestSuite. What the tests change on the server or
// in the pool stays for the tests after them, so a test should compare with a count it took itself
// or leave things as it found them.
Demo *demo = nullptr;

// The server is started once for the suite, while the client connection is a member and so is new
// for each test.
class Wire : public testing::Test {
public:
    // The order matters: the pool is made first, the extra files and records are added to it, the
    // configuration is completed and written, and only then are the pool loaded and the server
    // started. A failed assertion returns from here at once, so the later steps do not run on a
    // half-built pool.
    static void SetUpTestSuite() {
        demo = new Demo;
        ASSERT_TRUE(demo->runtime.make(KV_SOURCE_DIR, "kv_wire_"));
        demo->dir = demo->runtime.dir();
        const std::string &d = demo->dir;
        // Client program files: 150 files in two folders, a hidden folder and a symbolic link
        // loop that the walk must pass over.
        demo->clientFiles = d + "/client";
        // The two folders get 75 files each, 150 together, which is more than the 100 names one
        // reply holds. The paths stand in single quotes so that the shell takes each as one word.
        ASSERT_EQ(WIRE_Run("mkdir -p '" + demo->clientFiles + "/a' '" + demo->clientFiles +
                           "/b' '" + demo->clientFiles + "/.hidden' && cd '" + demo->clientFiles +
                           "' && for i in $(seq 1 75); do echo x > a/f$i; echo y > b/g$i; done && "
                           "echo z > .hidden/h && ln -s .. b/loop"),
                  0);
        // 41 patrons more, for a list longer than a page.
        {
            std::ofstream more(d + "/records/patrons.txt", std::ios::app);
            // The barcodes run from 20002000001000 to 20002000001040 and the names from P10 to
            // P50. Two-digit numbers keep the order of the names the same as the order of the
            // numbers. 41 is one more than the 40 patrons of a page.
            for (int i = 0; i < 41; ++i)
                more << "\nID  2000200000" << 1000 + i << "\nNAM 1  $a Zeta $b P" << 10 + i
                     << "\nTYP 01\nSUB ZB\n";
        }
        // Arrived issues of the serial title, bound by volume (A82): volume 5 of copy 1 in
        // ZB, volume 6 of copy 2 in ZW; an issue on its way is left out.
        {
            std::ofstream issues(d + "/records/serial_items.txt", std::ios::app);
            // The columns are sublibrary, volume, copy, arrival date and issue text.
            // BindingListPrintsTheTitleAndItsBindableIssues looks for these issue texts in the
            // printout.
            const char *rows[][5] = {{"ZB", "5", "1", "20040105", "v.5 no.2"},
                                     {"ZW", "6", "2", "20050105", "v.6 no.1"},
                                     {"ZB", "6", "1", "", "v.6 no.2"}};
            char title[16];
            std::snprintf(title, sizeof title, "%09u", WIRE_SERIAL_TITLE);
            for (const auto &r : rows) {
                issues << "\nBIB " << title << "\nSUB " << r[0] << "\nA82 " << r[1]
                       << "\nA83 " << r[2] << "\nA85 2004\n125 " << r[4]
                       << "\nABO    $L 000000001\nSTA 02\n";
                // An empty date writes no A02 line at all; that is how the third row, v.6 no.2,
                // becomes the issue still on its way.
                if (r[3][0] != 0) issues << "A02    $b " << r[3] << "\n";
            }
        }
        ASSERT_TRUE(demo->runtime.setPort());
        demo->port = demo->runtime.port;
        ASSERT_TRUE(demo->runtime.set("ClientVersion", demo->clientFiles));
        // The text is taken after the port and the client folder are set, since the whole
        // configuration is written back from this copy below.
        std::string text = demo->runtime.config();
        // Twelve message languages: the session start offers the first ten.
        std::string more;
        // These ten codes join ENG and GER, which SessionStartByLibrary expects among the offered
        // languages, and so make twelve. In alphabetical order KKK and LLL fall outside the first
        // ten.
        for (const char *code : {"AAA", "BBB", "CCC", "DDD", "FFF", "HHH", "III", "JJJ", "KKK", "LLL"})
            more += std::string(code) + " = ../tables/messages_eng.cfg\n";
        size_t messages = text.find("(Messages)\n");
        // Without this check a missing section would go unnoticed: npos + 11 wraps round to 10,
        // and the lines would be inserted near the start of the text.
        ASSERT_NE(messages, std::string::npos);
        // 11 is the length of "(Messages)" and its newline, so the new lines become the first
        // entries of the section.
        text.insert(messages + 11, more);
        ASSERT_TRUE(demo->runtime.writeConfig(text));
        ASSERT_TRUE(demo->runtime.load());
        ASSERT_TRUE(demo->runtime.start(KV_SERVER_PROGRAM));
    }
    // The pointer is set in the first step of the setup, so it can be used here even when a later
    // step of the setup failed. The runtime is removed before the object that holds it is deleted.
    static void TearDownTestSuite() {
        demo->runtime.remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // A fatal failure here keeps the test body from running, so no test sends on a connection that
    // did not open.
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    // Joins the header made from the login, code and action to the body and sends both as one
    // record. A failed call is noted but does not stop the test; the caller then sees the reply as
    // the call left it. An error code in the reply is left for the caller to check.
    WireReply send(const WireLogin &login, const std::string &code, const std::string &action,
                   const std::string &body = "") {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        return reply;
    }
    static WireLogin as(const char *user, const char *password, const char *library = "L-BIB",
                        const char *application = "UTIL") {
        WireLogin l;
        l.user = user;
        l.password = password;
        l.library = library;
        l.application = application;
        return l;
    }
    // Cuts the header off the reply. A reply with nothing after the header gives an empty string,
    // and substr with an offset beyond the end throws, so tests that read at fixed offsets should
    // check the size first.
    static std::string body(const WireReply &r) {
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }
    // Takes off trailing spaces only, as the fixed-width fields are padded on the right. A field
    // of spaces becomes an empty string.
    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    WireClient client_;
};

// The offsets follow from the field widths: ten language codes of 3 from 2517 end at 2547, where
// the 3-digit total stands, and twelve month names of 50 start at 2550.
TEST_F(Wire, SessionStartByLibrary) {
    struct Row {
        const char *library;
        const char *relation;
        const char *relations;
    } rows[] = {{"L-BIB", "BIB", "001"}, {"L-PAT", "", "000"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.library);
        WireReply reply = send(as("SYS", "DEMO-ADMIN", r.library), "C0101", "");
        ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        EXPECT_STREQ(reply.header.action, "  500 3");
        EXPECT_STREQ(reply.header.error_text, "Dec 11 2018");
        std::string b = body(reply);
        ASSERT_GE(b.size(), 9396u);
        // For L-PAT the field is blank, so trimming gives the empty string of the row, in step
        // with its count 000.
        EXPECT_EQ(trim(b.substr(0, 3)), r.relation);
        EXPECT_EQ(b.substr(3, 3), r.relations);
        EXPECT_EQ(b.substr(2506, 5), "ZB   ");
        EXPECT_EQ(b.substr(2515, 2), "10");
        EXPECT_EQ(b.substr(2517, 30), "AAABBBCCCDDDENGFFFGERHHHIIIJJJ");
        EXPECT_EQ(b.substr(2547, 3), "012");
        EXPECT_EQ(trim(b.substr(2550, 50)), "January");
        EXPECT_EQ(trim(b.substr(2550 + 11 * 50, 50)), "December");
    }
    // Find codes: the items-flagged indexes of the bibliographic file.
    std::string b = body(send(as("SYS", "DEMO-ADMIN"), "C0101", ""));
    // A 2-digit count is followed by entries of 35 characters from 8552 on. Room for eight entries
    // ends at 8552 + 8 * 35 = 8832, where the next count stands.
    EXPECT_EQ(b.substr(8550, 2), "04");
    EXPECT_EQ(trim(b.substr(8552, 5)), "WRD");
    EXPECT_EQ(trim(b.substr(8552 + 35, 5)), "WTI");
    EXPECT_EQ(b.substr(8832, 2), "00");
}

TEST_F(Wire, LoginCheck) {
    // A function of the demo's function table that the administrator's rights cover.
    std::string fields = "ZB   " + WIRE_Pad("GUI-ADMIN", 20) + WIRE_Pad("STATION-ID", 20) + "N";
    // The 46 characters sent, 5 + 20 + 20 + 1, must come back unchanged.
    WireReply ok = send(as("SYS", "DEMO-ADMIN", "L", "CAT"), "C0111", "", fields);
    EXPECT_EQ(ok.header.error_code, 0);
    EXPECT_EQ(body(ok), fields);
    // Only the password differs from the request before, so the refusal can have no other cause.
    WireReply wrong = send(as("SYS", "WRONG", "L", "CAT"), "C0111", "", fields);
    EXPECT_EQ(wrong.header.error_control_id, 125);
    EXPECT_STREQ(wrong.header.error_text, "Wrong password");
    EXPECT_EQ(wrong.record().size(), static_cast<size_t>(IFC_HDR_LEN)); // the handler was not called
}

// The rows are one story about a single key and must stay in this order. Unlocking a free key
// gives 112, locking a held key gives 111 even for its holder, and unlocking another user's lock
// gives 113. The sixth row frees the key, so no lock is left behind.
TEST_F(Wire, RecordLocksRowByRow) {
    struct Row {
        const char *user;
        const char *password;
        const char *action;
        int result;
    } rows[] = {
        {"SYS", "DEMO-ADMIN", "UNLOCK", 112}, {"SYS", "DEMO-ADMIN", "LOCK", 0},
        {"SYS", "DEMO-ADMIN", "LOCK", 111},   {"DESK", "DEMO-DESK", "UNLOCK", 113},
        {"DESK", "DEMO-DESK", "LOCK", 111},   {"SYS", "DEMO-ADMIN", "UNLOCK", 0},
        {"SYS", "DEMO-ADMIN", "UNLOCK", 112}, {"DESK", "DEMO-DESK", "OTHER", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.user) + " " + r.action);
        // Both users send through the same client_, so the server has to tell the holder of a lock
        // by the login in the request. The key comes back in the body whatever the result.
        WireReply reply = send(as(r.user, r.password, "L-PAT", "LENDER"), "C0110", r.action,
                               "LOCKKEY000000007");
        EXPECT_EQ(reply.header.error_control_id, r.result) << reply.header.error_text;
        EXPECT_EQ(body(reply), "LOCKKEY000000007");
    }
}

TEST_F(Wire, ClientFilesStopAtOneHundredAndStayInPlace) {
    char before[PATH_MAX] = "";
    // On Linux this link names the working directory of the running server process. It is read
    // before and after the request, because a walk that changed directory and did not return would
    // make later relative paths lead elsewhere.
    std::string proc = "/proc/" + std::to_string(demo->server.pid()) + "/cwd";
    // readlink writes no terminating zero. The buffer starts filled with zeros and its last byte
    // is held back, so the result is a valid string.
    ASSERT_GT(readlink(proc.c_str(), before, sizeof before - 1), 0);
    WireReply reply = send(as("SYS", "DEMO-ADMIN"), "C0112", "", "WIN32     ");
    ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    std::string b = body(reply);
    ASSERT_GE(b.size(), 14u + 100 * (12 + 20 + 9 + 200));
    EXPECT_EQ(b.substr(10, 4), "0100");
    // The reply is laid out by column, not by file: after the 14 leading characters come 100
    // fields of 12, 100 of 20 and 100 of 9, so the names start at 14 + 4100 = 4114, each 200 wide.
    size_t names = 14 + 100 * (12 + 20 + 9);
    std::string first = trim(b.substr(names, 200));
    // rfind with position 0 tests only the start of the string: the name must begin with the
    // configured folder.
    EXPECT_EQ(first.rfind(demo->clientFiles + "/", 0), 0u) << first;
    for (int i = 0; i < 100; ++i) {
        std::string name = trim(b.substr(names + static_cast<size_t>(i) * 200, 200));
        EXPECT_EQ(name.find(".hidden"), std::string::npos) << name;
        // Following the link b/loop back to its parent folder would list the same files again
        // under names that contain "loop".
        EXPECT_EQ(name.find("loop"), std::string::npos) << name;
    }
    char after[PATH_MAX] = "";
    ASSERT_GT(readlink(proc.c_str(), after, sizeof after - 1), 0);
    EXPECT_STREQ(before, after);
}

// Goes through the whole service table and checks both directions: a row with a handler must not
// answer 99, and a row without one must. Any other error is accepted, as most rows are sent an
// empty body.
TEST_F(Wire, EveryRowWithAHandlerAnswersAndEveryOtherIsUnknown) {
    for (int i = 0; i < REQ_TABLE_ROWS; ++i) {
        const ServiceEntry &row = ServTab[i];
        SCOPED_TRACE(row.code);
        // C0516 answers an action word it does not know as an unknown request.
        const char *action = std::strcmp(row.code, "C0516") == 0 ? "SINGLE" : "";
        // C9010 refuses an empty command line as an unknown request: it is sent HELP.
        std::string body;
        if (std::strcmp(row.code, "C9010") == 0) {
            // The command is padded to 1100 characters and followed by 34 zeros for the number
            // fields, 1134 in all.
            body = "HELP";
            body.resize(1000 + 100, ' ');
            body += std::string(9 + 9 + 6 + 4 + 6, '0');
        }
        WireReply reply = send(as("SYS", "DEMO-ADMIN"), row.code, action, body);
        bool unknown = reply.header.error_control_id == 99 && reply.header.error_code == 99;
        EXPECT_EQ(unknown, REQ_Handler(&row) == nullptr) << reply.header.error_text;
    }
}

} // namespace

namespace {

// C0106 body: key 20, id 12, verification 15.
std::string checkBody(const std::string &key, long id, const std::string &verification) {
    // The three fields make 47 characters, and the precision in the two text fields cuts longer
    // values to their width. The number has only a minimum width, so an id of more than 12 digits
    // would shift what follows it.
    char b[64];
    std::snprintf(b, sizeof b, "%-20.20s%012ld%-15.15s", key.c_str(), id, verification.c_str());
    return b;
}

TEST_F(Wire, PatronVerificationNamesTheSessionsPatron) {
    WireLogin web = as("SYS", "DEMO-ADMIN", "L-PAT", "WWW");
    // With a fixed session id all the calls below belong to one web session, which is what lets
    // the server tie it to a patron.
    web.session = "S0123456789ABCDEFGHIJ";
    struct Row {
        const char *what;
        std::string body;
        int result;
        const char *id;
    } rows[] = {
        {"wrong password", checkBody("20001000000001", 0, "WRONG"), 115, "000000000001"},
        {"empty password", checkBody("20001000000001", 0, ""), 115, "000000000001"},
        {"unknown key", checkBody("NOBODY", 0, "JS-SECRET"), 116, "000000000000"},
        {"by record number", checkBody("2!", 0, "AS-SECRET"), 0, "000000000002"},
        {"right password", checkBody("20001000000001", 0, "JS-SECRET"), 0, "000000000001"},
    };
    // The order of the rows counts: patron 2 is verified before patron 1, so the session ends up
    // with patron 1, as the call after the loop needs.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        WireReply reply = send(web, "C0106", "VERIFY", r.body);
        EXPECT_EQ(reply.header.error_control_id, r.result) << reply.header.error_text;
        std::string b = body(reply);
        ASSERT_EQ(b.size(), 47u);
        // A wrong password still names the patron that the key found, while an unknown key gives
        // twelve zeros.
        EXPECT_EQ(b.substr(20, 12), r.id);
        EXPECT_EQ(b.substr(32), std::string(15, ' ')); // the password never comes back
    }
    // The session now belongs to patron 1: a claim of another patron is noted and ignored.
    WireReply reply;
    // The header claims patron 2 while the body verifies patron 1. The request must succeed, and
    // the disagreement shows only in the server's error output.
    ASSERT_TRUE(client_.call(web,
                             WIRE_Header(web, "C0106", "VERIFY", "USERID=2") +
                                 checkBody("1!", 0, "JS-SECRET"),
                             reply));
    EXPECT_EQ(reply.header.error_code, 0);
    std::string err = demo->server.err();
    EXPECT_NE(err.find("Web session of patron 1: disagreeing identity text ignored"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Patron verification of patron 1 from 127.0.0.1 failed, 1 in a row"),
              std::string::npos);
    EXPECT_EQ(err.find("JS-SECRET"), std::string::npos);
    // The search is case-sensitive, so the message text "Wrong password" would not match; only the
    // password that was sent would.
    EXPECT_EQ(err.find("WRONG"), std::string::npos);
}

// The number of lines includes the heading: a full page is 40 patrons and 0041, and the three
// patrons up to WEB give 0004. An empty list has no heading and gives 0000. An action word that is
// not known gives such an empty list and no error.
TEST_F(Wire, PatronListByName) {
    struct Row {
        const char *action;
        std::string start;
        const char *lines;
        const char *more;
        std::vector<std::string> names;
    } rows[] = {
        // 44 patrons from "SM" on: a page of 40 and the heading, more to come.
        {"NAME", "SM", "0041", "Y", {"Smith, John", "Smithy, Anne", "Weber, Karl"}},
        {"NAME", "WEB", "0041", "Y", {"Weber, Karl"}},
        {"NAME-X", "2", "0041", "Y", {"Smithy, Anne", "Weber, Karl"}},
        {"NAME", "ZETA", "0041", "Y", {"Zeta, P"}},
        // Backwards from the start key, listed in ascending order up to it; of the 41 Zeta
        // 41 patrons under the start key (ids in the index descending): the page keeps the 40
        // read first backwards, in index order.
        {"NAME-B", "WEB", "0004", "Y", {"Smith, John", "Smithy, Anne", "Weber, Karl"}},
        {"NAME-B", "ZETA", "0041", "Y", {"Zeta, P49", "Zeta, P10"}},
        {"NAME", "ZZ", "0000", "N", {}},
        {"OTHER", "SM", "0000", "N", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.start);
        char b[32];
        // The request is 22 characters, one blank on each side of the 20-character start key. In
        // the reply the flag for more stands at 22, the number of lines at 23 and the lines
        // themselves from 27 on.
        std::snprintf(b, sizeof b, " %-20.20s ", r.start.c_str());
        WireReply reply = send(as("DESK", "DEMO-DESK", "L-PAT", "LENDER"), "C0107", r.action, b);
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string out = body(reply);
        ASSERT_GE(out.size(), 27u);
        EXPECT_EQ(out.substr(22, 1), r.more);
        EXPECT_EQ(out.substr(23, 4), r.lines);
        // Each line ends with the borrower's key: his record number and "!".
        if (!r.names.empty()) {
            // The search starts at 38, which is 27 + 11, so the 11 characters taken before the "!"
            // cannot reach back into the fields ahead of the list.
            size_t bang = out.find('!', 38);
            ASSERT_NE(bang, std::string::npos) << out.substr(27);
            EXPECT_EQ(out.substr(bang - 11, 11).find_first_not_of("0123456789"), std::string::npos)
                << out.substr(bang - 11, 40);
        }
        size_t at = 27;
        for (const std::string &name : r.names) {
            size_t hit = out.find(name, at);
            EXPECT_NE(hit, std::string::npos) << name << "\n" << out.substr(27);
            // The next search starts where this name was found, so the names must appear in the
            // order of the row. After a miss the position stays, so one missing name does not make
            // the others fail too.
            at = hit == std::string::npos ? at : hit;
        }
    }
}

TEST_F(Wire, HoldingsListsAndAdministrationLines) {
    char b[128];
    // The request takes 5 + 9 + 1 + 50 + 9 = 74 characters; the empty strings become blanks of the
    // full width. The reply continues at 74 with one character and two 4-digit numbers, and its
    // lines start at 83.
    std::snprintf(b, sizeof b, "%-5s%09d%-1s%-50s%09d", "L-BIB", 1, "", "", 0);
    WireReply adm = send(as("SYS", "DEMO-ADMIN"), "C0102", "ADM", b);
    EXPECT_EQ(adm.header.error_code, 0);
    std::string out = body(adm);
    EXPECT_EQ(out.substr(74, 1 + 4 + 4), " 00020000");
    // The lines follow each other with no separator, and the comparison runs to the end of the
    // body, so one character too many also fails.
    EXPECT_EQ(out.substr(83), "0021001L0013000L01C010031001L0014000L01C01 000000001");

    WireReply hol = send(as("SYS", "DEMO-ADMIN"), "C0102", "HOL", b);
    EXPECT_EQ(hol.header.error_code, 0) << hol.header.error_text;
    out = body(hol);
    EXPECT_EQ(out.substr(0, 5), "L-BIB");
    EXPECT_EQ(out.substr(75, 8), "00020001"); // one holding and the heading; line 1 selected
    EXPECT_NE(out.find("005.1 COL", 83), std::string::npos) << out.substr(83);
    // A title without holdings lists nothing.
    std::snprintf(b, sizeof b, "%-5s%09d%-1s%-50s%09d", "L-BIB", 2, "", "", 0);
    hol = send(as("SYS", "DEMO-ADMIN"), "C0102", "HOL", b);
    // With no holdings the heading is not counted either, so the number is 0000 and not 0001.
    EXPECT_EQ(body(hol).substr(75, 8), "00000000");
}

// An empty barcode is answered like an unknown one, with 457 and zeros in the number fields.
TEST_F(Wire, ItemByBarcode) {
    // The item's title and its sequence within the title through its access link.
    struct Row {
        const char *barcode;
        int result;
        const char *title;    // doc_number
        const char *sequence; // item_sequence
    } rows[] = {{"30001000000002", 0, "000000001", "000002"},
                {"30001000000003", 0, "000000003", "000001"},
                {"", 457, "000000000", "000000"},
                {"NO-SUCH", 457, "000000000", "000000"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.barcode);
        char b[40];
        std::snprintf(b, sizeof b, "%-30s", r.barcode);
        WireReply reply = send(as("SYS", "DEMO-ADMIN", "L-ITM", "LENDER"), "C0105", "", b);
        EXPECT_EQ(reply.header.error_control_id, r.result) << reply.header.error_text;
        std::string out = body(reply);
        // Only the 30 characters of the barcode are sent; the reply is longer by the title, the
        // sequence and a last field of 5 that stays zero in all four cases.
        ASSERT_EQ(out.size(), 30u + 9 + 6 + 5);
        EXPECT_EQ(out.substr(30, 9), r.title);
        EXPECT_EQ(out.substr(39, 6), r.sequence);
        EXPECT_EQ(out.substr(45, 5), "00000");
    }
}

TEST_F(Wire, BindingListPrintsTheTitleAndItsBindableIssues) {
    struct Row {
        const char *what;
        unsigned title;
        const char *sub, *copy;
        int result;
        std::vector<std::string> present, absent;
    } rows[] = {
        {"every copy", WIRE_SERIAL_TITLE, "", "", 0,
         {"Title", "volume 5", "v.5 no.2", "volume 6", "v.6 no.1"}, {"v.6 no.2", "v.5 no.1"}},
        {"sublibrary ZW", WIRE_SERIAL_TITLE, "ZW", "", 0, {"v.6 no.1"}, {"v.5 no.2"}},
        {"copy 1", WIRE_SERIAL_TITLE, "", "1", 0, {"v.5 no.2"}, {"v.6 no.1"}},
        {"a title without subscriptions", 1, "", "", 0, {"Title"}, {"Issue"}},
        {"no such title", 999999, "", "", 457, {}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        char tail[40];
        // An empty sublibrary or copy becomes five blanks, which select all of them.
        std::snprintf(tail, sizeof tail, "%09u%-5s%-5s", r.title, r.sub, r.copy);
        WireReply reply = send(as("SYS", "DEMO-ADMIN"), "C0108", "",
                               "01" + std::string(100, ' ') + std::string(100, 'P') + tail);
        EXPECT_EQ(reply.header.error_control_id, r.result) << reply.header.error_text;
        // For a title that does not exist there is no printout to read, so the rest of the row is
        // skipped.
        if (r.result != 0) continue;
        std::string b = body(reply);
        ASSERT_GE(b.size(), 102u);
        std::string name = trim(b.substr(2, 100));
        ASSERT_FALSE(name.empty());
        // The name in the reply may be relative; it is then looked up in the run folder of the
        // demo.
        std::string path = name[0] == '/' ? name : demo->dir + "/run/" + name;
        std::ifstream in(path);
        // A file that cannot be opened reads as an empty string, and the absent texts alone would
        // then pass. Each successful row therefore also has a text that must be present.
        std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string &t : r.present)
            EXPECT_NE(printed.find(t), std::string::npos) << t << " in " << printed;
        for (const std::string &t : r.absent)
            EXPECT_EQ(printed.find(t), std::string::npos) << t << " in " << printed;
    }
    EXPECT_EQ(demo->server.err().find("not there"), std::string::npos);
}

} // namespace

namespace {

// Adds three holdings to title 3, one of them from an empty text, and leaves them in the pool.
TEST_F(Wire, NewHoldingsFromTheHoldingsText) {
    struct Row {
        const char *text;
    } rows[] = {{"$$nReading room copy$$aZB"}, {""}, {"$$aZB"}};
    // The holdings the title lists (C0102 HOL): their count, the heading line not counted.
    auto listed = [&]() {
        char b[128];
        std::snprintf(b, sizeof b, "%-5s%09d%-1s%-50s%09d", "L-BIB", 3, "", "", 0);
        WireReply hol = send(as("SYS", "DEMO-ADMIN"), "C0102", "HOL", b);
        EXPECT_EQ(hol.header.error_code, 0) << hol.header.error_text;
        // The number of lines includes the heading when there are holdings, so 0002 means one
        // holding; 0000 means none and must not become -1.
        int lines = std::stoi(body(hol).substr(75, 4));
        return lines > 0 ? lines - 1 : 0;
    };
    // Taken before the first addition, so the check at the end does not depend on what the title
    // already had.
    const int before = listed();
    long last = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char b[80];
        // The text field has a minimum width only, so a row's text must not exceed 50 characters
        // or the record grows longer than its 64.
        std::snprintf(b, sizeof b, "%-5s%09d%-50s", "L-BIB", 3, r.text);
        WireReply reply = send(as("SYS", "DEMO-ADMIN", "L-HOL", "CAT"), "C0103", "", b);
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string out = body(reply);
        ASSERT_EQ(out.size(), 5u + 9 + 50 + 9);
        long id = std::stol(out.substr(64, 9));
        // The new record number follows the 64 characters sent. Starting from 0, each number must
        // be greater than the one before, which also rules out a zero and a repeated number.
        EXPECT_GT(id, last);
        last = id;
    }
    // Each new holding is linked to its title.
    EXPECT_EQ(listed(), before + 3);
}

} // namespace
