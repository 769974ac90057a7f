// Who may do what, over the wire against the real Server on the demo pool: the permission of
// each dispatch row whatever the application id, batch lines that ask the right of the
// request doing the same, the throttle of patron verifications on the test clock, the
// restrictions of web sessions, the client folders' store right and the print file refusal,
// result sets of their own connection only, two stations of one user side by side, and the
// secrets the request log leaves out.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/admin.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/transfer.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

unsigned modeOf(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 01000;
}

WireLogin as(const std::string &user, const std::string &password,
             const std::string &application = "UTIL", const std::string &library = "L-PAT") {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.application = application;
    l.library = library;
    return l;
}
const WireLogin kNobody = as("NOBODY", "NOBODY-PW");
const WireLogin kDesk = as("DESK", "DEMO-DESK", "LENDER");
const WireLogin kCataloguer = as("CATALOGUER", "DEMO-CAT", "CAT", "L-BIB");
const WireLogin kAdmin = as("SYS", "DEMO-ADMIN", "CAT", "L-BIB");
const WireLogin kAcquisitions = as("ACQ", "DEMO-ACQ", "PURVEYOR");

WireLogin web(const std::string &session = "S0123456789ABCDEFGHIJ") {
    WireLogin l = as("SYS", "DEMO-ADMIN", "WWW");
    l.session = session;
    return l;
}

// The message number of a reply without its sign, 0 for none.
int number(const WireReply &r) {
    return r.header.error_code == 0 ? 0 : std::abs(r.header.error_control_id);
}

class Rights : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_rights_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->set("MaxStore", "1000"));
        // The log test reads what the request log keeps of request bodies.
        ASSERT_TRUE(demo->set("Bodies", "Y"));
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        setClock("20250303 1000");
        // A user with no permission at all, in the pool's user parameters.
        std::ofstream(d + "/scripts/demo_pool.cmd", std::ios::app)
            << "USER_ADD POOL=L NAME=NOBODY PASS=NOBODY-PW GROUP=0 SUBLIB=ZB\n";
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    // The server reads the clock file at any moment: it is replaced whole, never half written.
    static void setClock(const std::string &when) {
        const std::string path = demo->dir() + "/clock";
        std::ofstream(path + ".new") << when << "\n";
        std::rename((path + ".new").c_str(), path.c_str());
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    WireReply send(const WireLogin &who, const std::string &code, const std::string &action,
                   const std::string &body = "", const std::string &message = "") {
        WireReply r;
        EXPECT_TRUE(client_.call(who, WIRE_Header(who, code, action, message) + body, r));
        return r;
    }
    // C0121 of a patron by record id (the fixed-field table, password in 108).
    WireReply patron(const WireLogin &who, const std::string &action, long id,
                     const char *password = "") {
        C0121Message *m = IFC_GetReqC0121();
        *m = C0121Message{};
        m->f001 = static_cast<int32_t>(id);
        std::snprintf(m->f108, sizeof m->f108, "%s", password);
        std::string body(3000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0121());
        body.resize(static_cast<size_t>(length));
        return send(who, "C0121", action, body);
    }
    // C0106 VERIFY of a patron by record id.
    WireReply verify(const WireLogin &who, long id, const std::string &password) {
        std::string key = WIRE_Pad(std::to_string(id) + "!", 20);
        return send(who, "C0106", "VERIFY", key + WIRE_Num(0, 12) + WIRE_Pad(password, 15));
    }
    // A batch line through C9010; the reply's set number in setno.
    WireReply batch(const WireLogin &who, const std::string &line, long setno = 0,
                    long *setOut = nullptr) {
        std::string body = WIRE_Pad(line, 1000) + WIRE_Pad("", 100) + WIRE_Num(0, 9) +
                           WIRE_Num(setno, 9) + WIRE_Num(0, 6) + WIRE_Num(10, 4) + WIRE_Num(0, 6);
        WireReply r = send(who, "C9010", "", body);
        std::string rec = r.record();
        if (setOut != nullptr && rec.size() >= static_cast<size_t>(IFC_HDR_LEN) + 1134)
            *setOut = std::atol(rec.substr(IFC_HDR_LEN + 1109, 9).c_str());
        return r;
    }

    WireClient client_;
};

// A right never comes from the application id: rows that read or change patron data, records
// or files name their permission, and an application without a default permission gets none.
TEST_F(Rights, TheApplicationIdNeverLowersARight) {
    struct Case {
        const char *what;
        WireLogin who;
        const char *code, *action;
        std::string body;
        int expected;
    };
    const std::string patron3 = WIRE_Num(3, 12);
    const Case cases[] = {
        {"patron list, no permission", kNobody, "C0107", "NAME",
         WIRE_Pad("", 1) + WIRE_Pad("A", 100), 129},
        {"patron summary, no permission", kNobody, "C0438", "", patron3 + WIRE_Pad("", 5), 129},
        {"addresses, no permission", kNobody, "C0124", "", patron3, 129},
        {"addresses, cataloguer", kCataloguer, "C0124", "", patron3, 129},
        {"addresses, desk", kDesk, "C0124", "", patron3, 0},
        {"session start, no permission", kNobody, "C0101", "", "", 0},
        {"record lock of a title, desk", as("DESK", "DEMO-DESK", "LENDER", "L-BIB"), "C0110",
         "LOCK", WIRE_Num(5, 9), 129},
        {"record lock of a title, cataloguer", kCataloguer, "C0110", "LOCK", WIRE_Num(5, 9), 0},
        {"its unlock", kCataloguer, "C0110", "UNLOCK", WIRE_Num(5, 9), 0},
        // The patron list picks an order's patron and a routing list's members at the
        // acquisitions desk; the patron record, a loan and a title stay refused there.
        {"patron list, acquisitions", kAcquisitions, "C0107", "NAME",
         WIRE_Pad("", 1) + WIRE_Pad("A", 100), 0},
        {"patron list, cataloguer", kCataloguer, "C0107", "NAME",
         WIRE_Pad("", 1) + WIRE_Pad("A", 100), 129},
        {"patron list, desk", kDesk, "C0107", "NAME", WIRE_Pad("", 1) + WIRE_Pad("A", 100), 0},
        // The patron's number by his barcode, as the routing removal asks it; the patron's
        // verification stays the desk's.
        {"patron number, acquisitions", kAcquisitions, "C0106", "ID",
         WIRE_Pad("20001000000001", 20) + WIRE_Num(0, 12) + WIRE_Pad("", 15), 0},
        {"patron number, cataloguer", kCataloguer, "C0106", "ID",
         WIRE_Pad("20001000000001", 20) + WIRE_Num(0, 12) + WIRE_Pad("", 15), 129},
        {"patron verification, acquisitions", kAcquisitions, "C0106", "VERIFY",
         WIRE_Pad("3!", 20) + WIRE_Num(0, 12) + WIRE_Pad("KW-SECRET", 15), 129},
        {"patron record, acquisitions", kAcquisitions, "C0121", "GET", patron3, 129},
        {"addresses, acquisitions", kAcquisitions, "C0124", "", patron3, 129},
        {"a loan, acquisitions", kAcquisitions, "C0401", "", "", 129},
        {"a return, acquisitions", kAcquisitions, "C0402", "", "", 129},
        {"a new title, acquisitions", as("ACQ", "DEMO-ACQ", "PURVEYOR", "L-BIB"), "C0202",
         "NEW", "", 129},
    };
    for (const Case &c : cases) {
        WireReply r = send(c.who, c.code, c.action, c.body);
        EXPECT_EQ(number(r), c.expected) << c.what << ": " << r.header.error_text;
    }

    // The patron record: read, password change and verification as another patron.
    EXPECT_EQ(number(patron(kNobody, "GET", 3)), 129);
    EXPECT_EQ(number(patron(kNobody, "CHGPASS", 3, "TAKEN")), 129);
    EXPECT_EQ(number(verify(kNobody, 3, "TAKEN")), 129);
    EXPECT_EQ(number(verify(kNobody, 3, "KW-SECRET")), 129);
    WireReply read = patron(kDesk, "GET", 3);
    EXPECT_EQ(number(read), 0) << read.header.error_text;
    EXPECT_EQ(number(verify(kDesk, 3, "KW-SECRET")), 0);
}

// A batch line asks the right of the request that makes the same change.
TEST_F(Rights, BatchLinesAskTheRightOfTheRequest) {
    const WireLogin desk = as("DESK", "DEMO-DESK", "LENDER", "L-BIB");
    WireReply viaRequest = send(desk, "C0203", "DELETE", "");
    EXPECT_EQ(number(viaRequest), 129);
    for (const char *line : {"XDELREC POOL=L FILE=BIB IDN=30 TYPE=LST",
                             "DELREC POOL=L FILE=BIB IDN=30",
                             "USER_ADD NAME=MINE PASS=MINE PERM=ADM"}) {
        WireReply r = batch(desk, line);
        EXPECT_EQ(number(r), 129) << line << ": " << r.header.error_text;
    }
    WireReply stillThere = batch(kAdmin, "XGETREC POOL=L FILE=BIB IDN=30 TYPE=LST");
    EXPECT_EQ(number(stillThere), 0) << stillThere.header.error_text;
    WireReply deleted = batch(kAdmin, "XDELREC POOL=L FILE=BIB IDN=30 TYPE=LST");
    EXPECT_EQ(number(deleted), 0) << deleted.header.error_text;
    EXPECT_NE(number(batch(kAdmin, "XGETREC POOL=L FILE=BIB IDN=30 TYPE=LST")), 0);
}

// Five wrong passwords in a row lock the patron and the address, the right one included,
// for a time that grows; the request's own staff login clears nothing of it. While the lock
// holds, the reply says so and for how long, not that the password is wrong.
TEST_F(Rights, PatronVerificationIsThrottledPerPatronAndAddress) {
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(number(verify(kDesk, 2, "GUESS" + std::to_string(i))), 115) << i;
    WireReply locked = verify(kDesk, 2, "AS-SECRET");
    EXPECT_EQ(number(locked), 123) << "locked";
    EXPECT_STREQ(locked.header.error_text,
                 "The account is locked for a while after repeated wrong PINs: try again in 60 seconds");
    EXPECT_EQ(number(verify(kDesk, 1, "JS-SECRET")), 123) << "the address is locked too";
    EXPECT_NE(demo->server.err().find("Patron verification of patron 2 refused"), std::string::npos)
        << demo->server.err();

    setClock("20250303 1002"); // the first lock (60 s) is over
    EXPECT_EQ(number(verify(kDesk, 2, "GUESS6")), 115);
    locked = verify(kDesk, 2, "AS-SECRET");
    EXPECT_EQ(number(locked), 123) << "locked again, longer";
    EXPECT_NE(std::string(locked.header.error_text).find("try again in 120 seconds"), std::string::npos)
        << locked.header.error_text;
    setClock("20250303 1003");
    EXPECT_EQ(number(verify(kDesk, 2, "AS-SECRET")), 123) << "the second lock is 120 s";
    setClock("20250303 1005");
    EXPECT_EQ(number(verify(kDesk, 2, "AS-SECRET")), 0);
    EXPECT_EQ(number(verify(kDesk, 1, "JS-SECRET")), 0) << demo->server.err();
    setClock("20250303 1000");
}

// A web session reaches the web codes, the verification and the handlers that answer for
// its verified patron alone; a web request without a session id is refused.
TEST_F(Rights, WebSessionsReachOnlyTheirOwnPatron) {
    WireLogin blank = web("");
    EXPECT_EQ(number(patron(blank, "GET", 3)), 129);
    EXPECT_EQ(number(verify(blank, 3, "KW-SECRET")), 129);

    const WireLogin session = web("SRIGHTS0123456789ABC");
    EXPECT_EQ(number(send(session, "C1001", "", "")), 129) << "not a web code";
    EXPECT_EQ(number(send(session, "C0124", "", WIRE_Num(3, 12))), 129) << "no verified patron";
    EXPECT_EQ(number(send(session, "C0438", "", WIRE_Num(3, 12) + WIRE_Pad("", 5))), 129);
    ASSERT_EQ(number(verify(session, 3, "KW-SECRET")), 0);

    EXPECT_EQ(number(send(session, "C0124", "", WIRE_Num(3, 12))), 0);
    EXPECT_EQ(number(send(session, "C0124", "", WIRE_Num(1, 12))), 129);
    EXPECT_EQ(number(send(session, "C0438", "", WIRE_Num(3, 12) + WIRE_Pad("", 5))), 0);
    EXPECT_EQ(number(send(session, "C0438", "", WIRE_Num(1, 12) + WIRE_Pad("", 5))), 129);
    EXPECT_EQ(number(patron(session, "GET", 3)), 0);
    EXPECT_EQ(number(patron(session, "GET", 1)), 129);
    EXPECT_EQ(number(patron(session, "DELETE", 3)), 129) << "not a web action";
    // The patron list shows the session's own patron only.
    WireReply list = send(session, "C0107", "NAME", WIRE_Pad("", 1) + WIRE_Pad("", 100));
    EXPECT_EQ(number(list), 0);
    std::string rec = list.record();
    ASSERT_GT(rec.size(), static_cast<size_t>(IFC_HDR_LEN) + 105);
    EXPECT_EQ(rec.find("20001000000001"), std::string::npos);
    EXPECT_NE(rec.find("20001000000003"), std::string::npos);
}

// The request body of a codec structure written as a front end writes it.
template <class M> std::string bodyOf(M &m, int (*put)(int32_t &, char *&, M *, int)) {
    std::string packed = WIRE_Pack(m, [put](int32_t &l, char *&c, M *x) { return put(l, c, x, 1); });
    return packed.substr(IFC_HDR_LEN);
}

// The web catalogue's own requests: searches, lists, sorts, browse lists, print files and the
// document search on the public files, the loans and cash of the session's patron alone;
// staff functions, other files and other patrons stay refused.
TEST_F(Rights, WebSessionsSearchTheCatalogueAndReadTheirOwnAccount) {
    WireLogin session = web("SCATALOG0123456789AB");
    session.library = "L-BIB";
    auto find = [&](const WireLogin &who, const char *query, long *set = nullptr) {
        C1011Message m{};
        IFC_IniC1011(&m);
        std::snprintf(m.query_alpha, sizeof m.query_alpha, "L");
        std::snprintf(m.query, sizeof m.query, "%s", query);
        WireReply r = send(who, "C1011", "", bodyOf(m, IFC_PutC1011));
        LST_Free(&m.setnumbers);
        std::string rec = r.record();
        char *cursor = rec.data();
        int32_t left = static_cast<int32_t>(rec.size());
        C1011Message back{};
        IFC_IniC1011(&back);
        if (left >= IFC_HDR_LEN) IFC_GetC1011(left, cursor, &back, 1);
        LST_Free(&back.setnumbers);
        if (set != nullptr) *set = back.set_number;
        return r;
    };
    long set = 0;
    WireReply found = find(session, "WTI=puget", &set);
    ASSERT_EQ(number(found), 0) << found.header.error_text << demo->server.err();
    EXPECT_GT(set, 0);

    C1021Message sort{};
    IFC_IniC1021(&sort);
    sort.set_number = static_cast<int32_t>(set);
    std::snprintf(sort.sort_code[0], sizeof sort.sort_code[0], "1");
    EXPECT_EQ(number(send(session, "C1021", "", bodyOf(sort, IFC_PutC1021))), 0);

    C1005Message list{};
    IFC_IniC1005(&list);
    list.set_number = static_cast<int32_t>(set);
    list.start = 1;
    list.no_lines = 10;
    WireReply lines = send(session, "C1005", "SET-WWW", bodyOf(list, IFC_PutC1005));
    EXPECT_NE(number(lines), 129);
    EXPECT_EQ(number(send(session, "C1005", "SET", bodyOf(list, IFC_PutC1005))), 129)
        << "only the web layout";
    MEM_DataFree(&list.reply);

    C1020Message browse{};
    IFC_IniC1020(&browse);
    std::snprintf(browse.req_code, sizeof browse.req_code, "AUT");
    std::snprintf(browse.req_text, sizeof browse.req_text, "jack col");
    browse.no_next_acc = 3;
    EXPECT_EQ(number(send(session, "C1020", "TEXT", bodyOf(browse, IFC_PutC1020))), 0);
    MEM_DataFree(&browse.reply);

    C0140Message docs{};
    IFC_IniC0140(&docs);
    std::snprintf(docs.request, sizeof docs.request, "WTI=puget");
    EXPECT_EQ(number(send(session, "C0140", "", bodyOf(docs, IFC_PutC0140))), 0);
    LST_Free(&docs.doc_number);

    C1013Message print{};
    IFC_IniC1013(&print);
    print.set_number = static_cast<int32_t>(set);
    std::snprintf(print.format_number, sizeof print.format_number, "WEB");
    std::snprintf(print.print_mode, sizeof print.print_mode, "W");
    WireReply printed = send(session, "C1013", "", bodyOf(print, IFC_PutC1013));
    EXPECT_NE(number(printed), 129) << printed.header.error_text;
    LST_Free(&print.doc_number);

    // The patrons' file is no public file; a staff code stays a staff code.
    WireLogin patrons = session;
    patrons.library = "L-PAT";
    EXPECT_EQ(number(find(patrons, "WRD=smith")), 129);
    docs = C0140Message{};
    IFC_IniC0140(&docs);
    std::snprintf(docs.request, sizeof docs.request, "WRD=smith");
    EXPECT_EQ(number(send(patrons, "C0140", "", bodyOf(docs, IFC_PutC0140))), 129);
    LST_Free(&docs.doc_number);
    EXPECT_EQ(number(send(session, "C1001", "", "")), 129);
    EXPECT_EQ(number(send(session, "C1012", "", "")), 129);
    // A patron key without its PIN is the login of a patron the web server authenticated:
    // taken only from the service user marked as the web front end (the demo's WEB), never
    // from a desk user with the circulation right (DESK).
    const std::string pinless = WIRE_Pad("3!", 20) + WIRE_Num(0, 12) + WIRE_Pad("", 15);
    WireLogin deskOnWeb = as("DESK", "DEMO-DESK", "WWW");
    deskOnWeb.session = "SPINLESS0123456789AB";
    deskOnWeb.library = "L-BIB";
    EXPECT_EQ(number(send(deskOnWeb, "C0106", "", pinless)), 129) << "a patron key without its PIN";
    WireLogin trusted = as("WEB", "DEMO-WEB", "WWW");
    trusted.session = "SREMOTE00123456789AB";
    trusted.library = "L-BIB";
    EXPECT_EQ(number(send(trusted, "C0106", "", pinless)), 0) << "the login of the web front end";
    EXPECT_EQ(number(send(session, "C0421", "DELETE", "")), 129);
    EXPECT_EQ(number(send(session, "C0419", "PUT", "")), 129);
    // Without a session id a web request is refused whatever its code.
    WireLogin blank = web("");
    blank.library = "L-BIB";
    EXPECT_EQ(number(find(blank, "WTI=puget")), 129);

    // Loans and cash: the session's patron alone, and only after the verification.
    WireLogin account = web("SACCOUNT0123456789AB");
    auto loans = [&](long patron, const char *action) {
        C0407Message m{};
        IFC_IniC0407(&m);
        m.id = static_cast<int32_t>(patron);
        m.start_number = 1;
        m.doc_number = 1;
        int n = number(send(account, "C0407", action, bodyOf(m, IFC_PutC0407)));
        MEM_DataFree(&m.loan_data);
        return n;
    };
    auto cash = [&](long patron) {
        C0705Message m{};
        IFC_IniC0705(&m);
        m.id = static_cast<int32_t>(patron);
        std::snprintf(m.cash_status, sizeof m.cash_status, "O");
        int n = number(send(account, "C0705", "", bodyOf(m, IFC_PutC0705)));
        MEM_DataFree(&m.cshdata);
        return n;
    };
    EXPECT_EQ(loans(3, "LIST"), 129) << "no verified patron";
    EXPECT_EQ(cash(3), 129);
    ASSERT_EQ(number(verify(account, 3, "KW-SECRET")), 0);
    EXPECT_EQ(loans(3, "LIST"), 0) << demo->server.err();
    EXPECT_EQ(loans(1, "LIST"), 129);
    EXPECT_EQ(loans(3, "LINE"), 0) << "the session's own loans of a title";
    auto copy = [&](long item) {
        C0407Message m{};
        IFC_IniC0407(&m);
        m.id = 3;
        m.doc_number = 1;
        m.item_sequence = static_cast<int32_t>(item);
        int n = number(send(account, "C0407", "LINE", bodyOf(m, IFC_PutC0407)));
        MEM_DataFree(&m.loan_data);
        return n;
    };
    EXPECT_EQ(copy(1), 129) << "one copy, not lent to the session's patron";
    EXPECT_EQ(loans(3, "RENEW"), 129) << "not a web action";
    EXPECT_EQ(cash(3), 0) << demo->server.err();
    EXPECT_EQ(cash(1), 129);
}

// The client folders and the print folder take stores only from a user with the set-up
// right, files there get mode 0640, a store over MaxStore is refused, and C1204 refuses names
// outside the print folder.
TEST_F(Rights, ClientAndPrintFoldersAskTheSetupRight) {
    const WireLogin jobs = as("DESK", "DEMO-DESK", "UTIL");
    for (const char *name : {"../etc/korvella.cfg", "/etc/passwd", ".."}) {
        WireReply r = send(jobs, "C1204", "", WIRE_Pad(name, 100));
        EXPECT_EQ(number(r), 129) << name;
    }
    EXPECT_EQ(number(send(jobs, "C1204", "", WIRE_Pad("none.lst", 100))), 0);

    const std::string menu = demo->dir() + "/gui/ENG/CAT_menu.xml";
    const std::string before = WIRE_ReadFile(menu);
    struct Case {
        WireLogin who;
        std::string path, data, token;
    };
    const Case cases[] = {
        {kDesk, menu, "<menu/>", "PATH      "},
        {kDesk, demo->dir() + "/run/print/job.lst", "lines", "PATH      "},
        {kAdmin, demo->dir() + "/run/print/big.lst", std::string(1001, 'x'), "SIZE      "},
        {kAdmin, demo->dir() + "/run/print/job.lst", "lines", "OK        "},
    };
    for (const Case &c : cases) {
        WireClient conn;
        ASSERT_TRUE(conn.open(demo->port));
        WireReply login;
        ASSERT_TRUE(conn.call(c.who, WIRE_Header(c.who, "C0101", ""), login));
        std::string token;
        ASSERT_TRUE(WIRE_Store(conn.fd(), c.path, c.data, token)) << c.path;
        EXPECT_EQ(token, c.token) << c.who.user << " " << c.path;
        // The connection serves its next request once the store ended.
        ASSERT_TRUE(conn.call(c.who, WIRE_Header(c.who, "C0101", ""), login));
    }
    EXPECT_EQ(WIRE_ReadFile(menu), before);
    EXPECT_EQ(modeOf(demo->dir() + "/run/print/job.lst"), 0640u);

}

// A result set answers only the connection that made it.
TEST_F(Rights, ResultSetsBelongToTheirConnection) {
    long setno = 0;
    WireReply made = batch(kAdmin, "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"", 0, &setno);
    ASSERT_EQ(number(made), 0) << made.header.error_text;
    ASSERT_GT(setno, 0);
    EXPECT_EQ(number(batch(kAdmin, "LIST_SET SETNO=" + std::to_string(setno), setno)), 0);

    WireClient other;
    ASSERT_TRUE(other.open(demo->port));
    std::string body = WIRE_Pad("LIST_SET SETNO=" + std::to_string(setno), 1000) +
                       WIRE_Pad("", 100) + WIRE_Num(0, 9) + WIRE_Num(setno, 9) + WIRE_Num(0, 6) +
                       WIRE_Num(10, 4) + WIRE_Num(0, 6);
    WireReply r;
    ASSERT_TRUE(other.call(kAdmin, WIRE_Header(kAdmin, "C9010", "") + body, r));
    EXPECT_EQ(number(r), 555) << r.header.error_text;
}

// Two stations of one user work side by side: the second one's login leaves the first one's
// connection, its login and its result set as they were, and each goes on with its own.
TEST_F(Rights, TwoStationsOfOneUserWorkSideBySide) {
    const std::string login = WIRE_Pad("ZB", 5) + WIRE_Pad("", 20) + WIRE_Pad("", 20) + "N";
    WireReply first = send(kAdmin, "C0111", "", login);
    ASSERT_EQ(number(first), 0) << first.header.error_text;
    long mine = 0;
    ASSERT_EQ(number(batch(kAdmin, "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"", 0, &mine)), 0);
    ASSERT_GT(mine, 0);

    WireClient second;
    ASSERT_TRUE(second.open(demo->port));
    WireReply r;
    ASSERT_TRUE(second.call(kAdmin, WIRE_Header(kAdmin, "C0111", "") + login, r));
    EXPECT_EQ(number(r), 0) << r.header.error_text;
    std::string search = WIRE_Pad("SEARCH POOL=L FILE=BIB QUERY=\"IDN=2\"", 1000) + WIRE_Pad("", 100) +
                         WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6) + WIRE_Num(10, 4) + WIRE_Num(0, 6);
    ASSERT_TRUE(second.call(kAdmin, WIRE_Header(kAdmin, "C9010", "") + search, r));
    EXPECT_EQ(number(r), 0) << r.header.error_text;

    // The first station: its session start, its login and its set, after the second's.
    WireReply start = send(kAdmin, "C0101", "", "");
    EXPECT_EQ(number(start), 0) << start.header.error_text;
    EXPECT_EQ(number(send(kAdmin, "C0111", "", login)), 0);
    EXPECT_EQ(number(batch(kAdmin, "LIST_SET SETNO=" + std::to_string(mine), mine)), 0);
}

// Logs and runtime files are the owner's alone; the request log keeps no batch password and
// no e-mail address.
TEST_F(Rights, LogsKeepNoSecrets) {
    WireReply added = batch(kAdmin, "USER_ADD NAME=LOGGED PASS=SECRET-PW9 PERM=SEA");
    EXPECT_EQ(number(added), 0) << added.header.error_text;
    C0121Message *m = IFC_GetReqC0121();
    (void)m;
    // A connection's log lines are written before Server closes it.
    ASSERT_TRUE(client_.finish());
    const std::string log = WIRE_ReadFile(demo->dir() + "/run/request.log");
    EXPECT_NE(log.find("USER_ADD NAME=LOGGED PASS=*"), std::string::npos);
    EXPECT_EQ(log.find("SECRET-PW9"), std::string::npos);
    EXPECT_EQ(log.find("@mail"), std::string::npos);
    for (const char *file : {"run/lib.jnl", "run/util.log", "run/job.log", "run/server.log"})
        EXPECT_EQ(modeOf(demo->dir() + "/" + file), 0600u) << file;
}

} // namespace
