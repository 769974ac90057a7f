// Request dispatch and set-up in the process: the demo library's users and messages, a slot
// that stands for the connection, and handlers registered for test codes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "server/frame/svc.h"

#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/services/sys.h"
#include "server/dictionary/usr.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"

namespace {

const std::string ROOT = KV_SOURCE_DIR;

// Process-wide set-up: configuration naming the demo tables, users and messages loaded.
class Demo : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_req_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The demo library copied (a check may rewrite a user entry), run from dir/run.
        std::string cmd = "cp -R '" + ROOT + "/demo/.' '" + dir + "/' && mkdir -p '" + dir +
                          "/run' '" + dir + "/pool'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ofstream(dir + "/etc/korvella.cfg")
            << "(Files)\nUserTab = ../tables/users.tab\nDataDict = ../dict/data.dd\n"
               "DataDict = ../dict/data_cat.dd\nDataDict = ../dict/data_circ.dd\n"
               "DataDict = ../dict/data_acq.dd\nApplDict = ../dict/appl.ad\n"
               "ApplDict = ../dict/appl_form.ad\nJobLog = ../run/job.log\n"
               "JobSeq = ../run/job.seq\n(Messages)\nENG = ../tables/messages_eng.cfg\n"
               "(Texts)\nENG = ../tables/texts_eng.cfg\n(LIB)\nPATH = ../pool/lib\nOpenMode = U\n";
        ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
        ASSERT_EQ(PAR_Config(nullptr), 0);
        ASSERT_EQ(DBM_InitPool("LIB", "../pool/lib"), 0);
        testing::internal::CaptureStdout();
        int rc = SYS_INI(nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << out;
    }
    void TearDown() override {
        DBM_CloseAll();
        SYS_END();
        PAR_FreeCfg();
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string dir;
};
const auto *demo = ::testing::AddGlobalTestEnvironment(new Demo);

ConnectionSlot slot;

void useSlot(const char *application, const char *session = "", const char *address = "10.0.0.1") {
    SRV_ClearSlot(&slot);
    std::strcpy(slot.application_id, application);
    std::strcpy(slot.session_id, session);
    std::strcpy(slot.client_address, address);
    std::strcpy(slot.client_port, "4000");
    SRV_SetCurrentSlot(&slot);
}

struct Request {
    const char *code;
    const char *user = "SYS";
    const char *password = "DEMO-ADMIN";
    const char *library = "";
    const char *message = "";
    const char *action = "";
};

// The record (header and a few body bytes) of a request.
std::vector<char> recordOf(const Request &r) {
    MessageHeader h;
    IFC_IniHdr(&h);
    std::snprintf(h.service, sizeof h.service, "%s", r.code);
    std::snprintf(h.action, sizeof h.action, "%s", r.action);
    std::snprintf(h.library, sizeof h.library, "%s", r.library);
    std::strcpy(h.con_lng, "ENG");
    std::snprintf(h.user_name, sizeof h.user_name, "%s", r.user);
    std::snprintf(h.user_password, sizeof h.user_password, "%s", r.password);
    std::snprintf(h.message_text, sizeof h.message_text, "%s", r.message);
    std::vector<char> record(SRV_BUFSIZE);
    int32_t written = 0;
    char *cursor = record.data();
    IFC_PutHdr(written, cursor, &h);
    std::memset(record.data() + written, ' ', 40);
    record.resize(static_cast<size_t>(written) + 40);
    return record;
}

// The header's error code on the wire: two digits, IFC_ERROR_CODE_LONG for a longer number;
// the control id carries the whole number.
int wireCode(int n) {
    return n <= 99 ? n : IFC_ERROR_CODE_LONG;
}

// A clock an hour on at every reading: no check is ever refused for the failures before it.
int64_t quietClock() {
    static int64_t now = 0;
    return now += 3600 * 1000;
}

struct Served {
    int32_t length;
    MessageHeader header;
};

Served serve(const Request &r) {
    std::vector<char> record = recordOf(r);
    int32_t length = static_cast<int32_t>(record.size());
    record.resize(SRV_BUFSIZE);
    EXPECT_EQ(REQU_Service(length, record.data()), 0);
    Served s{length, {}};
    IFC_IniHdr(&s.header);
    int32_t unread = length;
    const char *cursor = record.data();
    IFC_ClientGetHdr(unread, cursor, &s.header);
    return s;
}

// What the test handler saw of the server context.
struct Seen {
    int calls = 0;
    std::string user;
    std::string sublibrary;
    int32_t end_user = -2;
    std::string address;
    std::string pool, file;
} seen;

int recordingHandler(int32_t &length, char *record) {
    ++seen.calls;
    // A verification on a web session names its patron.
    if (std::strncmp(record + 10, "VERIFY", 6) == 0) REQ_SetSessionUser(4711);
    seen.user = COMM.current_user != nullptr ? COMM.current_user->name : "";
    seen.sublibrary = COMM.sublibrary;
    seen.end_user = COMM.end_user_id;
    seen.address = COMM.client_address;
    seen.pool = COMM.current_pool != nullptr ? COMM.current_pool->name : "";
    seen.file = COMM.current_file != nullptr ? COMM.current_file->name : "";
    length = IFC_HDR_LEN;
    return 0;
}

TEST(Dispatch, TableHoldsEveryCodeWithItsSetUp) {
    ASSERT_EQ(REQ_TABLE_ROWS, 259);
    std::string open;
    for (int i = 0; i < REQ_TABLE_ROWS; ++i) {
        const ServiceEntry &e = ServTab[i];
        if (i > 0) {
            EXPECT_LT(std::strcmp(ServTab[i - 1].code, e.code), 0) << e.code;
        }
        EXPECT_NE(e.layout, nullptr) << e.code;
        EXPECT_EQ(e.handler, nullptr) << e.code; // no handler is built yet
        if (e.permission == 0) open += std::string(open.empty() ? "" : " ") + e.code;
    }
    // Open to any user who passed the user check: only the rows that touch no patron data,
    // record or file.
    EXPECT_EQ(open, "C0101 C0104 C0111 C0112 C0150 C0151 C0167 C0171 C0173 C0180 C0607 C9010");
    EXPECT_EQ(ServTab[REQ_TABLE_ROWS].code[0], 0);
    struct Row {
        const char *code;
        uint16_t flags, permission;
    } rows[] = {
        {"C0112", 0, 0},  {"C3001", 2, 2}, {"C3009", 2, 1}, {"C0111", 3, 0},  {"C0150", 3, 0},
        {"C9010", 3, 0},  {"C0201", 3, 2}, {"C0213", 7, 2}, {"C9017", 7, 2},  {"C0905", 7, 3},
        {"C0470", 7, 4},  {"C0711", 7, 4}, {"C1305", 7, 4}, {"C0113", 7, 6},  {"C0537", 7, 6},
        {"C0163", 7, 6},  {"C0132", 7, 7}, {"C0345", 7, 7}, {"C9099", 7, 11}, {"C9016", 7, 11},
        {"C1205", 7, 12}, {"C0101", 7, 0}, {"C0607", 7, 0}, {"C1030", 7, 1},  {"C1507", 7, 1},
        {"C3008", 7, 1},  {"C9011", 7, 2}, {"C9015", 7, 4},  {"C1503", 7, 2},  {"C1505", 7, 2},
        // patron rows, catalogue reads, a record change of the header's file
        {"C0106", 7, 4},  {"C0107", 7, REQ_RIGHT_PATRON_LIST}, {"C0121", 7, 4}, {"C0124", 7, 4},  {"C0146", 7, 4},
        {"C0102", 7, 1},  {"C0133", 7, 1}, {"C0118", 7, 6}, {"C0108", 7, 7},
        {"C0103", 7, REQ_RIGHT_FILE},      {"C0110", 7, REQ_RIGHT_FILE},
    };
    for (const Row &r : rows) {
        const ServiceEntry *e = REQ_FindEntry(r.code);
        ASSERT_NE(e, nullptr) << r.code;
        EXPECT_EQ(e->flags, r.flags) << r.code;
        EXPECT_EQ(e->permission, r.permission) << r.code;
    }
    EXPECT_EQ(REQ_FindEntry("C0166"), nullptr);
}

TEST(Dispatch, RowsAnswerWithTheMessageOfTheirSetUp) {
    struct Row {
        const char *application;
        const char *session;
        Request request;
        int error; // 0: the test handler ran
        const char *text;
    } rows[] = {
        {"CAT", "", {"C0166"}, 99, "Unknown request code"},
        {"CAT", "", {"C0111", "SYS", "WRONG"}, 125, "Wrong password"},
        {"CAT", "", {"C0111", "NOBODY", "X"}, 125, "Wrong password"}, // the same answer
        {"CAT", "", {"C0111"}, 99, "Unknown request code"}, // set-up passed, no handler built
        {"PURVEYOR", "", {"C0101", "DESK", "DEMO-DESK"}, 129, "Permission denied"},
        {"PURVEYOR", "", {"C0101"}, 99, nullptr},
        {"UTIL", "", {"C0101", "DESK", "DEMO-DESK"}, 99, nullptr},
        {"LENDER", "", {"C0101", "DESK", "DEMO-DESK"}, 99, nullptr},
        {"CAT", "", {"C0101", "DESK", "DEMO-DESK"}, 129, nullptr},
        {"CAT", "", {"C0201", "DESK", "DEMO-DESK"}, 129, nullptr},
        {"LENDER", "", {"C0401", "DESK", "DEMO-DESK"}, 99, nullptr},
        {"XYZ", "", {"C0101"}, 150, "The requesting application is not known"},
        {"", "", {"C0101"}, 150, nullptr},
        // A session id switches no check off: the web programs' own user is checked.
        {"WWW", "ABCDEFGHIJ0123456789", {"C9001", "DESK", "DEMO-DESK"}, 129, nullptr},
        {"WWW", "ABCDEFGHIJ0123456789", {"C9001", "DESK", "WRONG"}, 125, nullptr},
        {"WWW", "ABCDEFGHIJ0123456789", {"C9001"}, 99, nullptr},
        // The row without a user check: no check for an application without a default, the
        // check of this request's user where a default permission is tested.
        {"UTIL", "", {"C0112", "NOBODY", "X"}, 99, nullptr},
        {"PURVEYOR", "", {"C0112", "SYS", "WRONG"}, 125, nullptr},
        {"PURVEYOR", "", {"C0112", "DESK", "DEMO-DESK"}, 129, nullptr},
        {"PURVEYOR", "", {"C0112"}, 99, nullptr},
        // Flags 2: no pool, also with a library text.
        {"CAT", "", {"C3001", "SYS", "DEMO-ADMIN", "NOPOOL"}, 99, nullptr},
    };
    REQ_SetPauseHook([](int) {});
    REQ_SetClockHook(quietClock);
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.application) + " " + r.request.code + " " + r.request.user);
        useSlot(r.application, r.session);
        Served s = serve(r.request);
        EXPECT_EQ(s.length, IFC_HDR_LEN);
        EXPECT_EQ(s.header.error_code, wireCode(r.error));
        EXPECT_EQ(s.header.error_control_id, r.error);
        EXPECT_STREQ(s.header.error_alpha, "L");
        EXPECT_STREQ(s.header.service, r.request.code);
        if (r.text != nullptr) {
            EXPECT_STREQ(s.header.error_text, r.text);
        }
    }
    // Called from inside the process (no connection): no application id.
    SRV_SetCurrentSlot(nullptr);
    EXPECT_EQ(serve({"C0101"}).header.error_control_id, 150);
    REQ_SetPauseHook(nullptr);
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
}

TEST(Dispatch, SetUpStepsRunInOrderBeforeTheHandler) {
    REQ_SetPauseHook([](int) {});
    REQ_SetClockHook(quietClock);
    REQ_TestRow("C7777", recordingHandler, 7, 6);
    struct Row {
        Request request;
        int error;
        const char *why;
    } rows[] = {
        // The library's pool is looked up before the user is checked.
        {{"C7777", "SYS", "WRONG", "NOPOOL"}, 151, "pool first"},
        {{"C7777", "SYS", "WRONG", "L-X"}, 152, "and its file"},
        {{"C7777", "SYS", "WRONG", "L"}, 125, "then the password"},
        {{"C7777", "DESK", "DEMO-DESK", "L"}, 129, "then the permission"},
        {{"C7777", "SYS", "DEMO-ADMIN", "L"}, 0, "all passed: the handler"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        useSlot("CAT");
        seen = Seen{};
        Served s = serve(r.request);
        EXPECT_EQ(seen.calls, r.error == 0 ? 1 : 0);
        if (r.error != 0) {
            EXPECT_EQ(s.header.error_control_id, r.error);
        }
    }
    EXPECT_EQ(seen.user, "SYS");
    EXPECT_EQ(seen.pool, "L");
    EXPECT_EQ(seen.file, ""); // five characters of library leave no room for a file name here
    EXPECT_EQ(seen.sublibrary, "ZB"); // no user parameters: the default sublibrary
    EXPECT_EQ(seen.end_user, -1);
    EXPECT_EQ(DBM_FindPool("LIB") != nullptr, true); // the storage was opened for the request

    // No request runs as the user of an earlier one.
    REQ_TestRow("C7777", recordingHandler, 0, 0);
    useSlot("UTIL");
    seen = Seen{};
    serve({"C7777", "", ""});
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.user, "");
    EXPECT_EQ(seen.pool, "");
    REQ_TestRow(nullptr, nullptr, 0, 0);
    REQ_SetPauseHook(nullptr);
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
}

// A handler writes its reply with the field writers; one that would pass the reply capacity
// writes nothing past it and the request is answered with message 100 alone, and the next
// request on the same buffer is served as usual. The record buffer is exactly as large as a
// payload, so a write past the capacity would be caught by the address sanitizer too.
int32_t replyWanted = 0;
int fillingHandler(int32_t &length, char *record) {
    length = 0;
    char *cursor = record;
    IFC_PutFill(length, cursor, replyWanted, 'x');
    return 0;
}

TEST(Dispatch, ReplyPastTheCapacityIsRefusedAndTheNextIsServed) {
    REQ_TestRow("C7779", fillingHandler, 0, 0);
    struct Row {
        int32_t wanted;
        int32_t length; // of the reply
        int error;
    } rows[] = {
        {REQ_REPLY_CAPACITY, REQ_REPLY_CAPACITY, 0}, // fits exactly
        {REQ_REPLY_CAPACITY + 1, IFC_HDR_LEN, 100},
        {200001, IFC_HDR_LEN, 100},
        {IFC_HDR_LEN, IFC_HDR_LEN, 0}, // served as usual after a refusal
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.wanted);
        useSlot("CAT");
        replyWanted = r.wanted;
        std::vector<char> record = recordOf({"C7779"});
        int32_t length = static_cast<int32_t>(record.size());
        record.resize(REQ_REPLY_CAPACITY); // what a payload buffer leaves behind the envelope
        testing::internal::CaptureStdout();
        EXPECT_EQ(REQU_Service(length, record.data()), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(length, r.length);
        if (r.error != 0) {
            MessageHeader h;
            IFC_IniHdr(&h);
            int32_t unread = length;
            const char *cursor = record.data();
            IFC_ClientGetHdr(unread, cursor, &h);
            EXPECT_EQ(h.error_control_id, r.error);
            EXPECT_STREQ(h.error_text, "The reply is too long for the reply buffer");
        } else {
            EXPECT_EQ(record[static_cast<size_t>(length) - 1], 'x');
        }
    }
    REQ_TestRow(nullptr, nullptr, 0, 0);
}

TEST(Dispatch, WebEndUserComesOnlyFromAVerification) {
    REQ_ClearSessions();
    REQ_TestRow("C9098", recordingHandler, 2, 0); // a web code
    const char *session = "WEB00000000000000001";
    const char *other = "WEB00000000000000002";
    const char *anonymous = "WEB00000000000000003";
    struct Row {
        const char *session;
        const char *message;
        const char *action;
        int32_t end_user;
        const char *address;
        const char *notice; // the line logged, empty for none
    } rows[] = {
        // Before a verification a claimed user id is ignored (a web user not logged in, 0);
        // the address is information.
        {session, "USERID=12345 CLIENT_IP=10.1.2.3", "", 0, "10.1.2.3",
         "Web session without a verified patron: USERID=12345 ignored"},
        {session, "USERID=12345 CLIENT_IP=10.1.2.3", "VERIFY", 4711, "10.1.2.3",
         "Web session without a verified patron: USERID=12345 ignored"},
        // Afterwards the session keeps its patron; disagreeing texts change nothing.
        {session, "USERID=12345 CLIENT_IP=10.9.9.9", "", 4711, "10.1.2.3",
         "Web session of patron 4711: disagreeing identity text ignored"},
        {session, "", "", 4711, "10.1.2.3", ""},
        {other, "USERID=4711", "", 0, "",
         "Web session without a verified patron: USERID=4711 ignored"},
        // Every call of a patron not logged in says USERID=0: the expected case, not noted.
        {anonymous, "USERID=0 CLIENT_IP=10.1.2.4", "", 0, "10.1.2.4", ""},
        {anonymous, "USERID=0", "", 0, "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.session) + " " + r.message + " " + r.action);
        useSlot("WWW", r.session);
        seen = Seen{};
        Request req{"C9098"};
        req.message = r.message;
        req.action = r.action;
        testing::internal::CaptureStderr();
        serve(req);
        std::string out = testing::internal::GetCapturedStderr();
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.end_user, r.end_user);
        EXPECT_EQ(seen.address, r.address);
        if (r.notice[0] != 0) EXPECT_NE(out.find(r.notice), std::string::npos) << out;
        else EXPECT_EQ(out.find("Web session"), std::string::npos) << out;
    }
    // The web administration's session id keeps result sets only: no web end user (-1).
    useSlot("WAD", "0123456789abcdef0123");
    seen = Seen{};
    Request admin{"C9098"};
    admin.message = "USERID=4711";
    serve(admin);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.end_user, -1);
    REQ_TestRow(nullptr, nullptr, 0, 0);
    REQ_ClearSessions();
}

// A web request without a session id, or with a code or action outside the web table, is
// refused before its handler; the web table's requests are served.
TEST(Dispatch, WebRequestsReachOnlyTheWebTable) {
    REQ_ClearSessions();
    REQ_TestRow("C9098", recordingHandler, 2, 0);
    struct Row {
        const char *code, *action, *session;
        bool allowed;
    } rows[] = {
        {"C9098", "", "WEB00000000000000001", true},
        {"C9098", "", "", false}, // no session id
        {"C9098", "", "WEB0000000000000001", false}, // 19 characters: none
        {"C0106", "VERIFY", "", false},
        {"C0111", "", "WEB00000000000000001", false},
        {"C1001", "", "WEB00000000000000001", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.code) + " " + r.action + " '" + r.session + "'");
        EXPECT_EQ(REQ_WebAllows(r.code, r.action) == 1,
                  std::strncmp(r.code, "C90", 3) == 0 || std::strcmp(r.action, "VERIFY") == 0);
        useSlot("WWW", r.session);
        seen = Seen{};
        Request req{r.code};
        req.action = r.action;
        Served served = serve(req);
        if (std::strcmp(r.code, "C9098") == 0) EXPECT_EQ(seen.calls, r.allowed ? 1 : 0);
        if (!r.allowed) EXPECT_EQ(served.header.error_control_id, 129);
    }
    for (const char *action : {"GET", "CHGPASS"})
        EXPECT_EQ(REQ_WebAllows("C0121", action), 1) << action;
    for (const char *action : {"NEW", "REPLACE", "DELETE"})
        EXPECT_EQ(REQ_WebAllows("C0121", action), 0) << action;
    // The catalogue's own requests, and what stays out: staff actions of the same codes, the
    // patron key without its PIN, the other catalogue-search codes.
    struct Web {
        const char *code, *action;
        int allowed;
    } web[] = {
        {"C1011", "", 1},        {"C1011", "LOAD-SET", 1}, {"C1011", "SPELLING", 1},
        {"C1011", "FACET", 1},   {"C1013", "", 1},         {"C1020", "TEXT", 1},
        {"C1021", "", 1},        {"C1005", "SET-WWW", 1},  {"C1005", "SET", 0},
        {"C1009", "", 1},        {"C0140", "", 1},         {"C0407", "LIST", 1},
        {"C0407", "LINE", 1},    {"C0407", "", 0},         {"C0705", "", 1},
        {"C0419", "GETWWW", 1},  {"C0419", "PUTWWW", 1},   {"C0419", "PUT", 0},
        {"C0421", "WEBDELETE", 1}, {"C0421", "DELETE", 0}, {"C0106", "", 0},
        {"C0445", "WEBALL", 1},  {"C0445", "RENEW", 0},    {"C1012", "", 0},
        {"C1016", "", 0},        {"C1030", "", 0},         {"C0141", "", 0},
    };
    for (const Web &w : web)
        EXPECT_EQ(REQ_WebAllows(w.code, w.action), w.allowed) << w.code << " " << w.action;
    REQ_TestRow(nullptr, nullptr, 0, 0);
}

std::vector<int> pauses;
int64_t fakeNow = 0;

// Failed checks count per user from an address, per address and per user. Each row is one
// request at a time of the test clock (a row after a pause waits it out). A passed check
// clears its pair and its address, never the user's own count; guesses from one address
// never keep the user's right password from another address out.
TEST(Dispatch, FailedChecksArePausedPerUserAndAddress) {
    // The lines of one kind are limited per minute: the lines of the tests before this one
    // in the same process must not use up this test's share.
    SVC_BoundLines(-1);
    REQ_ClearFailures();
    USR_SetCache(0); // every right password verified: the pauses alone decide
    pauses.clear();
    fakeNow = 100000;
    REQ_SetPauseHook([](int ms) { pauses.push_back(ms); });
    REQ_SetClockHook([] { return fakeNow; });
    struct Row {
        const char *address;
        Request request;
        int error;
        int pause;         // asked for the reply, 0 for none
        const char *line;  // on standard error, or null
    } rows[] = {
        {"10.0.0.7", {"C0111", "SYS", "GUESS"}, 125, 0, "'SYS' from 10.0.0.7 failed (125), 1 in a row for the user from the address, 1 for the address, 1 for the user - paused 0 ms"},
        {"10.0.0.7", {"C0111", "SYS", "GUESS"}, 125, 250, "2 in a row for the user from the address, 2 for the address, 2 for the user - paused 250 ms"},
        // A correct login of another user from the same address clears the address's count,
        // not SYS's from there.
        {"10.0.0.7", {"C0111", "DESK", "DEMO-DESK"}, 129, 0, nullptr}, // checked: no right
        {"10.0.0.8", {"C0111", "SYS", "GUESS"}, 125, 0, "'SYS' from 10.0.0.8 failed (125), 1 in a row for the user from the address, 1 for the address, 3 for the user - paused 0 ms"},
        {"10.0.0.7", {"C0111", "NOBODY", "X"}, 125, 0, "'NOBODY' from 10.0.0.7 failed (125), 1 in a row for the user from the address, 1 for the address, 1 for the user"},
        {"10.0.0.7", {"C0111", "SYS", "GUESS"}, 125, 500, "3 in a row for the user from the address, 2 for the address, 4 for the user - paused 500 ms"},
        // SYS's own correct login clears its pair and its address; SYS's count stays.
        {"10.0.0.9", {"C0111", "SYS", "DEMO-ADMIN"}, 99, 0, nullptr},
        {"10.0.0.9", {"C0111", "SYS", "GUESS"}, 125, 0, "'SYS' from 10.0.0.9 failed (125), 1 in a row for the user from the address, 1 for the address, 5 for the user"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.address) + " " + r.request.user + " " + r.request.password);
        testing::internal::CaptureStderr();
        pauses.clear();
        useSlot("CAT", "", r.address);
        Served s = serve(r.request);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.header.error_control_id, r.error);
        EXPECT_EQ(pauses, r.pause > 0 ? std::vector<int>{r.pause} : std::vector<int>{});
        if (r.line != nullptr) {
            EXPECT_NE(err.find(r.line), std::string::npos) << err;
        }
        fakeNow += r.pause + 1; // the client waited for its reply
    }

    // Over the limit: the pair and the address are refused before any hash, a correct
    // password too, with the rest of the pause; the user's right password from an address
    // that has not failed is verified and answered at once. Once the pause is over the
    // correct password passes from the guessing address as well.
    fakeNow += 10000;
    REQ_ClearFailures();
    useSlot("CAT", "", "10.0.0.7");
    serve({"C0111", "SYS", "GUESS"});
    serve({"C0111", "SYS", "GUESS"}); // 250 ms from now
    fakeNow += 100;
    const struct {
        const char *address;
        Request request;
        int error;
        int pause;
        const char *why; // of the refusal, or null when verified
    } blocked[] = {
        {"10.0.0.8", {"C0111", "SYS", "DEMO-ADMIN"}, 99, 0, nullptr}, // a clean address
        {"10.0.0.7", {"C0111", "SYS", "DEMO-ADMIN"}, 125, 150, "too many failed checks of the user from the address"},
        {"10.0.0.7", {"C0111", "DESK", "DEMO-DESK"}, 125, 150, "too many failed checks from the address"},
        {"10.0.0.8", {"C0111", "DESK", "DEMO-DESK"}, 129, 0, nullptr},
    };
    for (const auto &b : blocked) {
        SCOPED_TRACE(std::string(b.address) + " " + b.request.user);
        testing::internal::CaptureStderr();
        pauses.clear();
        useSlot("CAT", "", b.address);
        EXPECT_EQ(serve(b.request).header.error_control_id, b.error);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(pauses, b.pause > 0 ? std::vector<int>{b.pause} : std::vector<int>{});
        if (b.why != nullptr) {
            EXPECT_NE(err.find(std::string("from ") + b.address + " refused unverified: " + b.why), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("refused unverified"), std::string::npos) << err;
        }
    }
    fakeNow += 150;
    useSlot("CAT", "", "10.0.0.7");
    EXPECT_EQ(serve({"C0111", "SYS", "DEMO-ADMIN"}).header.error_control_id, 99);
    REQ_SetPauseHook(nullptr);
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
    USR_SetCache(1);
}

// A guessing spread over many addresses: past the user's first ten failures each wrong
// password of the user is held back, and while that pause lasts addresses that failed the user
// more than once are refused unverified; the right password from an address that has not
// failed is answered at once, and so is a login verified before, even from a paused address.
TEST(Dispatch, SpreadGuessesDelayOnlyTheGuessers) {
    REQ_ClearFailures();
    USR_SetCache(0);
    fakeNow = 10000000;
    REQ_SetPauseHook([](int ms) { pauses.push_back(ms); });
    REQ_SetClockHook([] { return fakeNow; });
    auto call = [](const char *address, const char *user, const char *password, int &pause,
                   std::string &err) {
        SVC_BoundLines(-1); // every failure line shown: the kinds' limits start anew
        testing::internal::CaptureStderr();
        pauses.clear();
        useSlot("CAT", "", address);
        int code = serve({"C0111", user, password}).header.error_control_id;
        err = testing::internal::GetCapturedStderr();
        pause = pauses.empty() ? 0 : pauses.back();
        fakeNow += pause + 1;
        return code;
    };
    int pause = 0;
    std::string err;
    const struct {
        const char *address;
        const char *password;
        int error;
        int pause;
        const char *line;
    } rows[] = {
        {"10.1.0.1", "GUESS", 125, 0, nullptr},   {"10.1.0.2", "GUESS", 125, 0, nullptr},
        {"10.1.0.3", "GUESS", 125, 0, nullptr},   {"10.1.0.4", "GUESS", 125, 0, nullptr},
        {"10.1.0.5", "GUESS", 125, 0, nullptr},   {"10.1.0.6", "GUESS", 125, 0, nullptr},
        {"10.1.0.7", "GUESS", 125, 0, nullptr},   {"10.1.0.8", "GUESS", 125, 0, nullptr},
        {"10.1.0.9", "GUESS", 125, 0, nullptr},   {"10.1.0.10", "GUESS", 125, 0, "10 for the user - paused 0 ms"},
        {"10.1.0.11", "GUESS", 125, 250, "'SYS' from 10.1.0.11 failed (125), 1 in a row for the user from the address, 1 for the address, 11 for the user - paused 250 ms"},
        {"10.1.0.12", "GUESS", 125, 500, "12 for the user - paused 500 ms"},
        // A second guess from an address: verified (one failure there), held 1 s.
        {"10.1.0.1", "GUESS", 125, 1000, "2 in a row for the user from the address, 2 for the address, 13 for the user - paused 1000 ms"},
        // The right password from a clean address while the user's pause lasts: answered.
        {"10.2.0.1", "DEMO-ADMIN", 99, 0, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.address) + " " + r.password);
        EXPECT_EQ(call(r.address, "SYS", r.password, pause, err), r.error);
        EXPECT_EQ(pause, r.pause) << err;
        if (r.line != nullptr) EXPECT_NE(err.find(r.line), std::string::npos) << err;
    }
    // During the user's pause (a failure of 10.1.0.2 renews it) the address that failed
    // twice is refused unverified, its right password too; one that failed once is verified.
    EXPECT_EQ(call("10.1.0.2", "SYS", "GUESS", pause, err), 125);
    fakeNow -= pause + 1; // the next checks come while its pause lasts
    EXPECT_EQ(call("10.1.0.1", "SYS", "DEMO-ADMIN", pause, err), 125);
    EXPECT_NE(err.find("'SYS' from 10.1.0.1 refused unverified: too many failed checks of the user, more than one from the address"), std::string::npos) << err;
    EXPECT_GT(pause, 0);
    fakeNow -= pause + 1;
    EXPECT_EQ(call("10.1.0.3", "SYS", "DEMO-ADMIN", pause, err), 99);
    EXPECT_EQ(pause, 0);
    EXPECT_EQ(err.find("refused"), std::string::npos) << err;
    // A login verified before comes before every throttle: 10.1.0.1's right password, now
    // remembered, is answered although the address is still refused for SYS.
    fakeNow += 1;
    USR_SetCache(1);
    EXPECT_EQ(call("10.1.0.3", "SYS", "DEMO-ADMIN", pause, err), 99);
    EXPECT_EQ(call("10.1.0.2", "SYS", "GUESS", pause, err), 125); // renews the user's pause
    fakeNow -= pause + 1;
    EXPECT_EQ(call("10.1.0.1", "SYS", "DEMO-ADMIN", pause, err), 99);
    EXPECT_EQ(pause, 0);
    EXPECT_EQ(err.find("refused"), std::string::npos) << err;
    REQ_SetPauseHook(nullptr);
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
}

// A service user marked as a front end names the end user behind each request: on its
// connection failed checks count by that address, so one machine's wrong logins pause neither
// the front end's address nor the other machines. Without the mark the claim counts nothing.
TEST(Dispatch, FrontEndFailuresCountByTheEndUsersAddress) {
    REQ_ClearFailures();
    USR_SetCache(0);
    fakeNow = 20000000;
    REQ_SetPauseHook([](int ms) { pauses.push_back(ms); });
    REQ_SetClockHook([] { return fakeNow; });
    const struct {
        bool marked;      // the connection passed a check of the front end's marked user
        const char *machine;
        const char *password;
        int error;
        const char *line;
    } rows[] = {
        {true, "10.5.0.1", "GUESS", 125, "'DESK' from 10.0.0.1/10.5.0.1 failed (125), 1 in a row for the user from the address, 1 for the address"},
        {true, "10.5.0.1", "GUESS", 125, "'DESK' from 10.0.0.1/10.5.0.1 failed (125), 2 in a row for the user from the address, 2 for the address"},
        {true, "10.5.0.2", "DEMO-DESK", 129, nullptr}, // another machine: verified at once
        {true, "10.5.0.1", "DEMO-DESK", 125, "'DESK' from 10.0.0.1/10.5.0.1 refused unverified"},
        {false, "10.5.0.3", "GUESS", 125, "'DESK' from 10.0.0.1 failed (125), 1 in a row for the user from the address, 1 for the address"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.machine) + " " + r.password);
        testing::internal::CaptureStderr();
        pauses.clear();
        useSlot("CAT", "", "10.0.0.1");
        if (r.marked) std::strcpy(slot.front_end_user, "DESK");
        std::string message = std::string("CLIENT_IP=") + r.machine;
        EXPECT_EQ(serve({"C0111", "DESK", r.password, "", message.c_str()}).header.error_control_id, r.error);
        std::string err = testing::internal::GetCapturedStderr();
        if (r.line != nullptr) {
            EXPECT_NE(err.find(r.line), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("User check"), std::string::npos) << err;
        }
        fakeNow += 1; // the machines send side by side: the 250 ms pause still lasts
    }
    // A marked user's check marks the connection.
    useSlot("SIP", "", "10.0.0.1");
    serve({"C0101", "DESK", "DEMO-DESK"});
    EXPECT_STREQ(slot.front_end_user, "DESK");
    REQ_SetPauseHook(nullptr);
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
    USR_SetCache(1);
}

// A machine's wrong login behind a front end that holds its answers itself ("HOLD=SELF") is
// handed over at once with the time to hold it, not held on Server: Kiosk's call, which the
// other machines' logins wait for, never waits out the pause. Without the front end's mark the
// refusal names no time (Server holds it).
TEST(Dispatch, AFrontEndGetsTheHoldOfAMachinesWrongLogin) {
    REQ_ClearFailures();
    USR_SetCache(0);
    fakeNow = 30000000;
    REQ_SetPauseHook(nullptr); // the real hold: SRV_TakeHold hands it over or the loop waits it
    REQ_SetClockHook([] { return fakeNow; });
    auto wrong = [](bool marked, const char *message) {
        useSlot("SIP", "", "10.0.0.1");
        if (marked) std::strcpy(slot.front_end_user, "KIOSK");
        Served s = serve({"C0101", "DESK", "GUESS", "", message});
        EXPECT_EQ(s.header.error_control_id, 125);
        std::string text = s.header.message_text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        SRV_TakeHold(); // what the loop would wait for
        fakeNow += 1;
        return text;
    };
    testing::internal::CaptureStderr();
    // The first: no pause; the second in a row: 250 ms; the third, 1 ms on: refused unverified
    // for the rest of that pause.
    EXPECT_EQ(wrong(true, "CLIENT_IP=10.6.0.1 HOLD=SELF").rfind("HOLD=", 0), std::string::npos);
    EXPECT_EQ(wrong(true, "CLIENT_IP=10.6.0.1 HOLD=SELF"), "HOLD=250");
    EXPECT_EQ(wrong(true, "CLIENT_IP=10.6.0.1 HOLD=SELF"), "HOLD=249");
    EXPECT_EQ(wrong(false, "CLIENT_IP=10.6.0.2 HOLD=SELF").rfind("HOLD=", 0), std::string::npos);
    EXPECT_EQ(wrong(false, "CLIENT_IP=10.6.0.2 HOLD=SELF").rfind("HOLD=", 0), std::string::npos);
    testing::internal::GetCapturedStderr();
    REQ_SetClockHook(nullptr);
    REQ_ClearFailures();
    USR_SetCache(1);
}

TEST(Dispatch, MessageFillerPutsNumberTextAndParameters) {
    MSG_Get("ENG");
    struct Row {
        const char *module;
        int result;
        int control_before;
        const char *text_before;
        const char *message;
        int control;
        const char *text;
    } rows[] = {
        {"Common", -160, 0, "", " PARM1=\"12345\"", 160, "ISBN 12345 is not valid"},
        {"Common", -125, 17, "", "", 17, "Wrong password"},
        {"Common", -99, 0, "Own text &1 &1 &10", " PARM1=\"X\"", 99, "Own text X X &10"},
        {"Common", -4242, 0, "", "", 4242, ""}, // no such message: empty text
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.result);
        MessageHeader h;
        IFC_IniHdr(&h);
        h.error_control_id = r.control_before;
        std::strcpy(h.error_text, r.text_before);
        std::strcpy(h.message_text, r.message);
        put_hdrmessage(r.module, &h, r.result);
        // error_code has two digits: a longer number is there whole in error_control_id only.
        EXPECT_EQ(h.error_code, wireCode(-r.result));
        EXPECT_EQ(h.error_control_id, r.control);
        EXPECT_STREQ(h.error_alpha, "L");
        EXPECT_STREQ(h.error_text, r.text);
    }
    // REQ_Message on a record: 0 leaves it alone, a positive result takes the code's module.
    std::vector<char> record = recordOf({"C0401"});
    std::vector<char> before = record;
    REQ_Message(record.data(), 0);
    EXPECT_EQ(record, before);
    REQ_Message(record.data(), -129);
    MessageHeader h;
    IFC_IniHdr(&h);
    int32_t unread = IFC_HDR_LEN;
    const char *cursor = record.data();
    IFC_ClientGetHdr(unread, cursor, &h);
    EXPECT_EQ(h.error_control_id, 129);
    EXPECT_STREQ(h.error_text, "Permission denied");
}

} // namespace
