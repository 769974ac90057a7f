// Lectern's request wrappers in the test's own process with a CGI environment, through the
// recording relay to the real Server on the demo pool: the fields as sent (read back with the
// codecs) and what the replies leave in the session and the set files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/admin.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/web_hooks.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

// The storage a decoded record holds (the codecs allocate their data fields).
void release(C1011Message &m) { LST_Free(&m.setnumbers); }
void release(C1021Message &) {}
void release(C9099Message &) {}
void release(C0106Message &) {}
void release(C0121Message &) {}
void release(C9010Message &m) { MEM_DataFree(&m.reply); }
void release(C0405Message &m) { MEM_DataFree(&m.hold_data); }
void release(C9008Message &m) { MEM_DataFree(&m.listdsp); }
void release(C9013Message &m) { MEM_DataFree(&m.reply); }
void release(C9016Message &m) { MEM_DataFree(&m.order_data); }
void release(C0445Message &m) {
    MEM_DataFree(&m.data_lines);
    MEM_DataFree(&m.error_lines);
}
void release(C9012Message &m) { MEM_DataFree(&m.reply); }
void release(C9004Message &m) { MEM_DataFree(&m.listdsp); }
void release(C9003Message &m) { MEM_DataFree(&m.reply); }
void release(C9005Message &m) { MEM_DataFree(&m.listdsp); }
void release(C0140Message &m) { LST_Free(&m.doc_number); }
void release(C1013Message &m) { LST_Free(&m.doc_number); }
void release(C1020Message &m) { MEM_DataFree(&m.reply); }
void release(C0125Message &) {}
void release(C9002Message &) {}
void release(C9018Message &) {}
int getC9018(int32_t &left, char *&cursor, C9018Message *m, int flag) { return IFC_GetC9018(left, cursor, m, flag); }
// The selection's read as the front end reads it (positions only with a list attached).
int getC9002(int32_t &left, char *&cursor, C9002Message *m, int flag) { return IFC_GetC9002(left, cursor, m, flag); }
void release(C0419Message &m) { MEM_DataFree(&m.error_data); }
void release(C0421Message &) {}
void release(C0705Message &m) { MEM_DataFree(&m.cshdata); }
void release(C9001Message &m) {
    MEM_DataFree(&m.fulldsp);
    for (DataBuffer &d : m.metadata) MEM_DataFree(&d);
}
void release(C0407Message &m) { MEM_DataFree(&m.loan_data); }
void release(C9007Message &m) {
    MEM_DataFree(&m.data_lines);
    MEM_DataFree(&m.error_lines);
}
void release(C9006Message &m) {
    MEM_DataFree(&m.isbd);
    MEM_DataFree(&m.filter1_values);
    MEM_DataFree(&m.filter2_values);
    MEM_DataFree(&m.dsp);
}

class Wrappers : public testing::Test {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvdba"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    // lectern.cfg of the demo with the relay's port and extra lines, then a new session.
    void open(const std::string &extra = "") {
        LOG_Off();
        WWW_ClearPairs(nullptr);
        PAC_Reset();
        PAR_FreeCfg();
        writeFile(web->dir() + "/etc/lectern.cfg", pageruns::demoConfig(*web) + extra);
        ASSERT_EQ(PAR_Config("lectern.cfg"), 0);
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", "", 1);
        setenv("PATH_INFO", "/-/x", 1);
        unsetenv("HTTP_COOKIE");
        WWW_ReadPairs();
        ASSERT_EQ(LOG_In(), 0);
        web->relay.clear();
    }
    void TearDown() override {
        LOG_Off();
        WWW_ClearPairs(nullptr);
        WWW_FreeContent(nullptr);
        PAC_Reset();
        PAR_FreeCfg();
    }
    // The records the run sent since the last open, decoded by the code's codec.
    template <typename M>
    std::vector<M> sent(void (*ini)(M *), int (*get)(int32_t &, char *&, M *, int)) {
        std::vector<M> out;
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() <= COM_ENVELOPE) continue;
                std::string record = p.substr(COM_ENVELOPE);
                M m;
                ini(&m);
                char *cursor = record.data();
                int32_t left = static_cast<int32_t>(record.size());
                get(left, cursor, &m, 0);
                out.push_back(m); // the fields the tests read are texts and numbers
                release(m);
            }
        return out;
    }
};
WebRuntime *Wrappers::web = nullptr;
std::string Wrappers::oldCwd;

// Replies the demo pool cannot give (a spelling suggestion, long pages, warnings, profiles of
// a patron, set numbers of a stand-in's choosing) come from a stand-in that replies as
// Server's handlers do; the stand-in is the library's own server of [Libraries].
struct Scripted {
    std::vector<std::string> requests; // records as sent (envelope dropped)
    std::vector<std::string> replies;  // records to answer, one per request in turn
    std::unique_ptr<StandIn> server;
    Scripted() {
        server = std::make_unique<StandIn>([this](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            std::string p = payload(frame);
            requests.push_back(p.size() > COM_ENVELOPE ? p.substr(COM_ENVELOPE) : "");
            size_t n = requests.size() - 1;
            if (n < replies.size()) sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + replies[n]));
        });
    }
    std::string libraries() const { return "\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(server->port) + "\n"; }
};

template <typename M> std::string reply(M &m, int (*put)(int32_t &, char *&, M *, int)) {
    static char buffer[COM_BUFFER];
    char *cursor = buffer;
    int32_t length = 0;
    put(length, cursor, &m, 0);
    release(m);
    return std::string(buffer, static_cast<size_t>(length));
}

template <typename M> M decoded(const std::string &record, void (*ini)(M *), int (*get)(int32_t &, char *&, M *, int)) {
    M m;
    ini(&m);
    std::string copy = record;
    char *cursor = copy.data();
    int32_t left = static_cast<int32_t>(copy.size());
    get(left, cursor, &m, 0);
    release(m); // the fields the tests read are texts and numbers
    return m;
}

// The header every wrapper sends, the logout on the real Server, and the library's own server.
TEST_F(Wrappers, HeaderLogoutAndTheLibrarysOwnServer) {
    open();
    ASSERT_EQ(DBA_C9099("LOGOUT"), 0) << ERR_Form(nullptr);
    std::vector<C9099Message> out = sent(IFC_IniC9099, IFC_GetC9099);
    ASSERT_EQ(out.size(), 1u);
    const MessageHeader &h = out[0].header;
    EXPECT_STREQ(h.service, "C9099");
    EXPECT_STREQ(h.action, "LOGOUT");
    EXPECT_STREQ(h.library, "L-BIB");
    EXPECT_STREQ(h.con_lng, "ENG");
    EXPECT_STREQ(h.user_name, "WEB");
    EXPECT_STREQ(h.user_password, "DEMO-WEB");
    EXPECT_STREQ(h.message_text, "USERID=0 CLIENT_IP=127.0.0.1");
    std::string envelope = payload(frames(web->relay.connections()[0].request)[0]).substr(0, COM_ENVELOPE);
    EXPECT_NE(envelope.find(std::string(";WWW;") + LOG_GetSessionId()), std::string::npos) << envelope;
    // A logged-in patron's id goes along.
    LOG_PutLong(WWW_LibPrefix("USERID"), 42);
    web->relay.clear();
    ASSERT_EQ(DBA_C9099("LOGOUT"), 0);
    EXPECT_STREQ(sent(IFC_IniC9099, IFC_GetC9099).at(0).header.message_text, "USERID=42 CLIENT_IP=127.0.0.1");

    // A second Server on the demo pool, on its own port, for the library of [Libraries]: the
    // run's requests go there, none through the relay to the first.
    DemoRuntime second;
    ASSERT_TRUE(second.make(KV_SOURCE_DIR, "kvdba2_") && second.setPort() && second.load());
    ASSERT_TRUE(second.start(KV_SERVER_PROGRAM));
    WireClient probe; // waits until it listens
    ASSERT_TRUE(probe.open(second.port));
    probe.close();
    open("\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(second.port) + "\n");
    long hits = 0;
    EXPECT_EQ(DBA_C1011Find("WTI=puget", 'S', &hits), 0) << ERR_Form("%O %T");
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(DBA_C9099("LOGOUT"), 0) << ERR_Form("%O %T");
    EXPECT_TRUE(web->relay.connections().empty());
    second.server.stop();
    second.remove();
    open("\n(Libraries)\nL-BIB = elsewhere\n");
    EXPECT_EQ(DBA_C9099("LOGOUT"), 0);
    EXPECT_EQ(web->relay.connections().size(), 1u);
}

// Finds on the real Server: the fields sent; hits store the list set (its number given to the
// session), 0 hits nothing; mode C keeps the set in the run; an error reply is -1 with the
// server's text; LOAD-SET stores the reply's set.
TEST_F(Wrappers, FindsAndLoadedSets) {
    open();
    long hits = -1;
    std::string query = "WTI=puget" + std::string(600, ' ') + "OR WTI=quillfeather";
    ASSERT_EQ(DBA_C1011Find(query.c_str(), 'S', &hits), 0) << ERR_Form(nullptr);
    EXPECT_EQ(hits, 1);
    std::vector<C1011Message> out = sent(IFC_IniC1011, IFC_GetC1011);
    ASSERT_EQ(out.size(), 1u);
    C1011Message m = out[0];
    EXPECT_STREQ(m.header.service, "C1011");
    EXPECT_STREQ(m.header.action, "");
    EXPECT_EQ(std::string(m.query), "WTI=puget") << "the first 500 characters, the rest not sent";
    EXPECT_STREQ(m.query_alpha, "L");
    EXPECT_STREQ(m.adjacent, "S");
    long first = G_PAC.listSet.number;
    EXPECT_GT(first, 0);
    EXPECT_TRUE(PAC_SetGiven(first));
    PAC_SetClear(&G_PAC.listSet);
    ASSERT_EQ(PAC_GetSet("FILE_BLST"), 0);
    EXPECT_EQ(G_PAC.listSet.number, first);
    EXPECT_EQ(G_PAC.listSet.ids.count, 1u);
    EXPECT_EQ(std::string(G_PAC.listSet.query).rfind("WTI=puget", 0), 0u) << G_PAC.listSet.query;
    EXPECT_STREQ(G_PAC.listSet.pool, "L-BIB");
    std::string stored = readFile(LOG_GetString("FILE_BLST"));

    // 0 hits: the list set and its file stay as they were.
    ASSERT_EQ(DBA_C1011Find("WTI=qqqzzz", 'S', &hits), 0) << ERR_Form(nullptr);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(G_PAC.listSet.number, first);
    EXPECT_EQ(readFile(LOG_GetString("FILE_BLST")), stored);
    // Mode C: the run's list set and the history, not the stored list set.
    EXPECT_STREQ(LOG_GetString("FILE_HIST"), "");
    EXPECT_EQ(DBA_C1011Find("WTI=bible", 'C', &hits), 0) << ERR_Form(nullptr);
    EXPECT_NE(LOG_GetString("FILE_HIST")[0], 0);
    long second = G_PAC.listSet.number;
    EXPECT_NE(second, first);
    EXPECT_TRUE(PAC_SetGiven(second));
    EXPECT_EQ(readFile(LOG_GetString("FILE_BLST")), stored);
    // An error reply: -1 with the server's own text.
    EXPECT_EQ(DBA_C1011Find("ZZZ=abc", 'S', &hits), -1);
    EXPECT_STREQ(ERR_Form("%v"), "ZZZ=abc");
    EXPECT_STRNE(ERR_Form("%T"), "");

    // LOAD-SET: the reply's set becomes the stored list set.
    web->relay.clear();
    ASSERT_EQ(DBA_C1011Load(first), 0) << ERR_Form(nullptr);
    m = sent(IFC_IniC1011, IFC_GetC1011).at(0);
    EXPECT_STREQ(m.header.action, "LOAD-SET");
    EXPECT_EQ(m.set_number, first);
    ASSERT_EQ(PAC_GetSet("FILE_BLST"), 0);
    EXPECT_EQ(G_PAC.listSet.number, first);
    EXPECT_EQ(G_PAC.listSet.ids.count, 1u);
    // A plain find stores its set and notes it in the history.
    EXPECT_EQ(DBA_C1011Find("WTI=tomography", 'N', &hits), 0) << ERR_Form(nullptr);
    ASSERT_EQ(PAC_GetSet("FILE_BLST"), 0);
    EXPECT_NE(G_PAC.listSet.number, first);
    EXPECT_TRUE(PAC_SetGiven(G_PAC.listSet.number));
}

// Sort definitions of [Sorteng]: codes of up to five digits, up to three codes, "-" for
// descending; the same key twice in a row reverses the order, another key sends its own.
TEST_F(Wrappers, SortDefinitionsAndTheDirectionToggle) {
    open("\n(Sorteng)\nK35 = 3,5-\nLONG = 12345678\nFOUR = 1,2,3,4\nRESTART = 1x2\nEND = 1 2\n");
    long hits = 0;
    ASSERT_EQ(DBA_C1011Find("WTI=computer", 'S', &hits), 0) << ERR_Form(nullptr);
    ASSERT_GT(hits, 1);
    const long set = G_PAC.listSet.number;
    web->relay.clear();
    struct Row {
        const char *key;
        int rc;
        std::vector<std::string> codes;
        const char *sequence;
    } rows[] = {
        {"K35", 0, {"3", "5", ""}, "D"},
        {"01", 0, {"1", "", ""}, ""},
        {"02", 0, {"2", "1", ""}, "D"},
        {"LONG", 0, {"12345", "", ""}, ""},
        {"FOUR", 0, {"1", "2", "3"}, ""},
        {"RESTART", 0, {"2", "", ""}, ""},
        {"END", 0, {"1", "", ""}, ""},
        {"NONE", -105, {"", "", ""}, ""},
    };
    for (const Row &row : rows) {
        char codes[3][6];
        char sequence[2];
        EXPECT_EQ(DBA_SortDefinition(row.key, codes, sequence), row.rc) << row.key;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(codes[i], row.codes[static_cast<size_t>(i)]) << row.key << i;
        EXPECT_STREQ(sequence, row.sequence) << row.key;
    }

    // On the real Server: the set of this session sorted by the demo's sort formats.
    // The demo's key 02 (codes 2 and 1, descending) twice, then 01.
    for (const char *key : {"02", "02", "01"}) {
        ASSERT_EQ(DBA_C1021(set, key), 0) << key << ERR_Form(nullptr);
        LOG_PutString("SORT", key);
    }
    std::vector<C1021Message> out = sent(IFC_IniC1021, IFC_GetC1021);
    ASSERT_EQ(out.size(), 3u);
    const C1021Message &first = out[0], &again = out[1], &other = out[2];
    EXPECT_EQ(first.set_number, set);
    EXPECT_EQ(std::strtol(first.sort_code[0], nullptr, 10), 2);
    EXPECT_EQ(std::strtol(first.sort_code[1], nullptr, 10), 1);
    EXPECT_STREQ(first.sequence, "D");
    EXPECT_STREQ(again.sequence, "");
    EXPECT_STREQ(other.sequence, "");
    EXPECT_EQ(std::strtol(other.sort_code[0], nullptr, 10), 1);
    EXPECT_EQ(LOG_GetInt("SORTDIR"), 1);
    EXPECT_EQ(DBA_C1021(set, "NONE"), -105);
    EXPECT_STREQ(ERR_Form("%e|%v"), "-105|NONE");
    EXPECT_EQ(sent(IFC_IniC1021, IFC_GetC1021).size(), 3u);
}

// Patron verification on the real Server: the patron's id becomes the session's; a wrong PIN
// is -1 and leaves the id as it was.
TEST_F(Wrappers, PatronVerification) {
    open();
    LOG_PutLong(WWW_LibPrefix("USERID"), 5);
    EXPECT_EQ(DBA_C0106("20001000000001", "WRONG-PIN", 1), -1);
    EXPECT_EQ(LOG_GetLong(WWW_LibPrefix("USERID")), 5);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    EXPECT_GT(patron, 0);
    EXPECT_NE(patron, 5);
    std::vector<C0106Message> out = sent(IFC_IniC0106, IFC_GetC0106);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[1].header.action, "VERIFY");
    EXPECT_STREQ(out[1].key, "20001000000001");
    EXPECT_STREQ(out[1].verification, "JS-SECRET");
    // With the e-shelf on the server its entries are merged into the basket (none here).
    open("\n(Permissions)\neShelf = Y\n");
    EXPECT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form("%O %T");
    EXPECT_GT(LOG_GetLong(WWW_LibPrefix("USERID")), 0);
}

// Lectern's batch command lines: the action is the first word (10 characters at most), POOL=
// and LANGUAGE= of the run are added; the reply's lines split into key and value.
TEST_F(Wrappers, BatchCommandLines) {
    open();
    const DataBuffer *reply = nullptr;
    ASSERT_EQ(DBA_C9010("GET_INFO WHAT=\"SUBLIB\"", &reply), 0) << ERR_Form(nullptr);
    std::vector<C9010Message> out = sent(IFC_IniC9010, IFC_GetC9010);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "GET_INFO");
    EXPECT_STREQ(out[0].cmdline, "GET_INFO WHAT=\"SUBLIB\" POOL=L LANGUAGE=ENG");
    std::string key, value;
    int index = 0;
    int lines = 0;
    while (DBA_C9010_NextReply(reply, key, value, &index) == 0) {
        ++lines;
        EXPECT_FALSE(key.empty());
    }
    EXPECT_EQ(index, lines) << std::string(reply->data != nullptr ? reply->data : "", reply->length);

    // A first word of 12 characters: 10 of them in the action, the library left whole.
    web->relay.clear();
    DBA_C9010("ABCDEFGHIJKL X=1 POOL=L LANGUAGE=GER", nullptr);
    out = sent(IFC_IniC9010, IFC_GetC9010);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "ABCDEFGHIJ");
    EXPECT_STREQ(out[0].header.library, "L-BIB");
    EXPECT_STREQ(out[0].cmdline, "ABCDEFGHIJKL X=1 POOL=L LANGUAGE=GER");

    // Reply lines made here: key=value texts, a line without "=", an empty list.
    auto line = [](const std::string &text) {
        std::string element = std::to_string(text.size() + 13);
        element = std::string(4 - element.size(), '0') + element + "ATTRIBUTE" + text;
        std::string body = "001L" + element;
        std::string length = std::to_string(body.size() + 4);
        return std::string(4 - length.size(), '0') + length + body;
    };
    std::string bytes = line("SUBLIB=ZB") + line("plain") + "0000";
    DataBuffer made{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()), bytes.data()};
    index = 1;
    ASSERT_EQ(DBA_C9010_NextReply(&made, key, value, &index), 0);
    EXPECT_EQ(key, "plain");
    EXPECT_EQ(value, "");
    EXPECT_EQ(DBA_C9010_NextReply(&made, key, value, &index), -106);
    index = 0;
    ASSERT_EQ(DBA_C9010_NextReply(&made, key, value, &index), 0);
    EXPECT_EQ(key, "SUBLIB");
    EXPECT_EQ(value, "ZB");
    DataBuffer empty{};
    EXPECT_EQ(DBA_C9010_NextReply(&empty, key, value, &index), -106);
}

// The patron's own requests: none without a logged-in patron; the holds list and its page
// length; the PIN change.
TEST_F(Wrappers, PatronRequests) {
    open();
    long first = 1;
    int more = -1;
    const DataBuffer *list = nullptr;
    EXPECT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), DBA_ERR_NOPATRON);
    EXPECT_EQ(DBA_C0121("X"), DBA_ERR_NOPATRON);
    EXPECT_TRUE(web->relay.connections().empty());

    ASSERT_EQ(DBA_C0106("20001000000002", "AS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0) << ERR_Form(nullptr);
    std::vector<C0405Message> out = sent(IFC_IniC0405, IFC_GetC0405);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "LIST1");
    EXPECT_EQ(out[0].id, patron);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), more != 0 ? first - 1 : 0);

    // The PIN change: the new PIN opens the account, the old one no longer.
    web->relay.clear();
    ASSERT_EQ(DBA_C0121("NEW-SECRET"), 0) << ERR_Form(nullptr);
    std::vector<C0121Message> change = sent(IFC_IniC0121, IFC_GetC0121);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_STREQ(change[0].header.action, "CHGPASS");
    EXPECT_EQ(change[0].f001, patron);
    EXPECT_STREQ(change[0].f108, "NEW-SECRET");
    EXPECT_EQ(DBA_C0106("20001000000002", "AS-SECRET", 1), -1);
    EXPECT_EQ(DBA_C0106("20001000000002", "NEW-SECRET", 1), 0);
    EXPECT_EQ(DBA_C0121("AS-SECRET"), 0);

    // The page length of the flag form, from a stand-in's replies: 11 lines and more on the
    // first page give 10, 3 lines without more 0, a later page leaves it.
    Scripted s;
    for (auto [lines, flag] : {std::pair{11, "Y"}, std::pair{3, "N"}, std::pair{11, "Y"}}) {
        C0405Message r;
        IFC_IniC0405(&r);
        std::snprintf(r.header.service, sizeof r.header.service, "C0405");
        r.no_lines = lines;
        std::snprintf(r.have_more, sizeof r.have_more, "%s", flag);
        s.replies.push_back(reply(r, IFC_PutC0405));
    }
    open(s.libraries());
    LOG_PutLong(WWW_LibPrefix("USERID"), patron);
    first = 1;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0) << ERR_Form(nullptr);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 10);
    first = 0;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 0);
    LOG_PutLong("MAX_PAGELEN", 7);
    first = 11;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 12, 1, 2), 0);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 7);
    C0405Message one = decoded(s.requests.at(2), IFC_IniC0405, IFC_GetC0405);
    EXPECT_STREQ(one.header.action, "LINE");
    EXPECT_EQ(one.doc_number, 12);
    EXPECT_EQ(one.item_sequence, 1);
    EXPECT_EQ(one.sequence, 2);
}

// The code lists of [SearchTerms]: three-letter codes, a code with its sub-code, what is
// skipped and what is dropped; the library's own section before the common one; the keys of
// [Libraries] whatever their case.
TEST_F(Wrappers, CodeListsAndLibraries) {
    using Codes = std::vector<std::string>;
    struct Row {
        const char *value;
        Codes codes;
    } rows[] = {
        {"TIT,AUT,SUB", {"TIT", "AUT", "SUB"}},
        {"TITAUT", {"TIT", "AUT"}},
        {"TIT:ABC,AUT", {"TIT:ABC", "AUT"}},
        {"WRD, tit; Y2K 1AB", {"WRD", "Y2K"}}, // a leading digit skipped, "AB" left over
        {"TIT:ABCDEF", {"TIT:ABC", "DEF"}},
        {"TIT,AU", {"TIT"}},
        {"", {}},
    };
    for (const Row &r : rows) EXPECT_EQ(SCR_CodeList(r.value), r.codes) << r.value;
    EXPECT_EQ(SCR_CodeList(nullptr), Codes{});

    open("\n(SearchTerms)\nFIND = WRD,TIT\nSCAN = AUT\n(SearchTermsL)\nFIND = TIT:ABC,AUT\n"
         "(Libraries)\nL-BIB = 127.0.0.1:1\nm-bib = x\n");
    EXPECT_EQ(SCR_Codes("FIND"), (Codes{"TIT:ABC", "AUT"}));
    EXPECT_EQ(SCR_Codes("SCAN"), Codes{"AUT"}) << "the common section for a key the library lacks";
    EXPECT_EQ(SCR_Codes("UNKNOWN"), Codes{});
    for (const char *code : {"L-BIB", "l-bib", "M-BIB"}) EXPECT_EQ(SCR_IsBibLibrary(code), 1) << code;
    for (const char *code : {"L-PAT", "", "L-BI"}) EXPECT_EQ(SCR_IsBibLibrary(code), 0) << code;
    EXPECT_EQ(SCR_IsBibLibrary(nullptr), 0);
}

// Selections of the list set on the real Server: the first tick sends no selection set and
// stores the one Server makes; INFO and LIST hand out the positions; REMITEM, CLEAR, INFO and
// LIST send nothing without a selection, another action nothing at all.
TEST_F(Wrappers, Selections) {
    open();
    OwnedList positions;
    EXPECT_EQ(DBA_C9002(1, "REMITEM", &positions.list), 0);
    EXPECT_EQ(DBA_C9002(0, "INFO", &positions.list), 0);
    EXPECT_EQ(positions.list.count, 0u);
    EXPECT_EQ(DBA_C9002(0, "CLEAR", nullptr), 0);
    EXPECT_EQ(DBA_C9002(0, "LIST", &positions.list), 0);
    EXPECT_EQ(DBA_C9002(1, "MARK", nullptr), 0);
    EXPECT_TRUE(web->relay.connections().empty());

    long hits = 0;
    ASSERT_EQ(DBA_C1011Find("WTI=computer", 'S', &hits), 0) << ERR_Form(nullptr);
    ASSERT_GE(hits, 3);
    const long list = G_PAC.listSet.number;
    web->relay.clear();
    ASSERT_EQ(DBA_C9002(2, "ADDITEM", nullptr), 0) << ERR_Form("%O %T");
    C9002Message first = sent(IFC_IniC9002, getC9002).at(0);
    EXPECT_STREQ(first.header.action, "ADDITEM");
    EXPECT_EQ(first.src_setnumber, list);
    EXPECT_EQ(first.dst_setnumber, 0);
    EXPECT_EQ(first.recnumber, 2);
    ASSERT_EQ(PAC_GetSet("FILE_SELC"), 0);
    const long selection = G_PAC.selectionSet.number;
    EXPECT_GT(selection, 0);
    EXPECT_NE(selection, list);
    EXPECT_TRUE(PAC_SetGiven(selection));
    EXPECT_EQ(G_PAC.selectionSet.ids.count, 1u);
    EXPECT_STREQ(G_PAC.selectionSet.pool, "L-BIB");

    web->relay.clear();
    ASSERT_EQ(DBA_C9002(3, "ADDITEM", nullptr), 0) << ERR_Form("%O %T");
    EXPECT_EQ(sent(IFC_IniC9002, getC9002).at(0).dst_setnumber, selection);
    ASSERT_EQ(DBA_C9002(0, "INFO", &positions.list), 0) << ERR_Form("%O %T");
    ASSERT_EQ(positions.list.count, 2u);
    EXPECT_EQ(positions.list.ids[0], 2);
    EXPECT_EQ(positions.list.ids[1], 3);
    ASSERT_EQ(DBA_C9002(2, "REMITEM", nullptr), 0) << ERR_Form("%O %T");
    ASSERT_EQ(DBA_C9002(0, "INFO", &positions.list), 0) << ERR_Form("%O %T");
    ASSERT_EQ(positions.list.count, 1u);
    EXPECT_EQ(positions.list.ids[0], 3);
    // LIST hands out what the reply gives for the selection (its one entry) and stores nothing.
    web->relay.clear();
    std::string stored = readFile(LOG_GetString("FILE_SELC"));
    ASSERT_EQ(DBA_C9002(0, "LIST", &positions.list), 0) << ERR_Form("%O %T");
    EXPECT_EQ(positions.list.count, 1u);
    C9002Message listed = sent(IFC_IniC9002, getC9002).at(0);
    EXPECT_EQ(listed.src_setnumber, 0);
    EXPECT_EQ(listed.dst_setnumber, selection);
    EXPECT_EQ(readFile(LOG_GetString("FILE_SELC")), stored);

    web->relay.clear();
    ASSERT_EQ(DBA_C9002(0, "CLEAR", nullptr), 0) << ERR_Form("%O %T");
    C9002Message cleared = sent(IFC_IniC9002, getC9002).at(0);
    EXPECT_EQ(cleared.src_setnumber, 0);
    EXPECT_EQ(cleared.dst_setnumber, selection);
    ASSERT_EQ(PAC_GetSet("FILE_SELC"), 0);
    EXPECT_STREQ(G_PAC.selectionSet.query, "SELECTION");
    EXPECT_EQ(G_PAC.selectionSet.ids.count, 0u);
    ASSERT_EQ(DBA_C9002(0, "ALL", nullptr), 0) << ERR_Form("%O %T");
    ASSERT_EQ(PAC_GetSet("FILE_SELC"), 0);
    EXPECT_EQ(G_PAC.selectionSet.ids.count, static_cast<uint32_t>(hits));
}

// The patron's e-shelf on the real Server: with eShelf "N" nothing is sent either way; with
// the e-shelf on, the entries stored come back.
TEST_F(Wrappers, EShelf) {
    open();
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    std::vector<BasketItem> entries(1);
    entries[0].number = 2;
    std::snprintf(entries[0].base, sizeof entries[0].base, "L-BIB");
    EXPECT_EQ(DBA_C9018(&entries, 1), 0);
    EXPECT_EQ(DBA_C9018(&entries, 0), 0);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(web->relay.connections().empty());

    open("\n(Permissions)\neShelf = Y\n");
    LOG_PutLong(WWW_LibPrefix("USERID"), patron);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form("%O %T"); // the e-shelf merged
    entries.resize(2);
    entries[1].number = 3;
    std::snprintf(entries[1].base, sizeof entries[1].base, "L-BIB");
    web->relay.clear();
    ASSERT_EQ(DBA_C9018(&entries, 1), 0) << ERR_Form("%O %T");
    C9018Message stored = sent(IFC_IniC9018, getC9018).at(0);
    EXPECT_STREQ(stored.header.action, "PUT");
    EXPECT_EQ(stored.no_eshelf, 2);
    EXPECT_EQ(stored.eshelf[1].idnr, 3);
    EXPECT_STREQ(stored.eshelf[1].base, "L-BIB");
    std::vector<BasketItem> back;
    ASSERT_EQ(DBA_C9018(&back, 0), 0) << ERR_Form("%O %T");
    EXPECT_STREQ(sent(IFC_IniC9018, getC9018).at(1).header.action, "");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].number, 2);
    EXPECT_EQ(back[1].number, 3);
    EXPECT_STREQ(back[1].base, "L-BIB");
    EXPECT_STREQ(back[1].note, "");
}

// Holds and cash of the patron on the real Server: nothing sent without a logged-in patron; the
// check and the placement of a hold with the fields as sent (the exact flag with an item, only
// the form values given); the hold deleted again, and a hold of another patron refused; the
// cash lines with the count form of the paging.
TEST_F(Wrappers, HoldsAndCash) {
    open();
    long count = -1, first = 1;
    int more = -1;
    const DataBuffer *list = nullptr;
    EXPECT_EQ(DBA_C0419_Check(&count, &list, 1, 0), DBA_ERR_NOPATRON);
    EXPECT_EQ(DBA_C0419_Set(&count, &list, 1, 0, HoldForm{}), DBA_ERR_NOPATRON);
    EXPECT_EQ(DBA_C0421(1, 0, 1), DBA_ERR_NOPATRON);
    EXPECT_EQ(DBA_C0705(&first, &more, &list), DBA_ERR_NOPATRON);
    EXPECT_TRUE(web->relay.connections().empty());

    ASSERT_EQ(DBA_C0106("20001000000002", "AS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    ASSERT_EQ(DBA_C0419_Check(&count, &list, 1, 0), 0) << ERR_Form(nullptr);
    ASSERT_EQ(DBA_C0419_Check(&count, &list, 1, 2), 0) << ERR_Form(nullptr);
    std::vector<C0419Message> checks = sent(IFC_IniC0419, IFC_GetC0419);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_STREQ(checks[0].header.action, "GETWWW");
    EXPECT_EQ(checks[0].id, patron);
    EXPECT_EQ(checks[0].doc_number, 1);
    EXPECT_EQ(checks[1].item_sequence, 2);
    web->relay.clear();
    HoldForm form;
    form.note = "Please keep it at the desk";
    form.pickup = "ZB";
    form.volume = "";
    ASSERT_EQ(DBA_C0419_Set(&count, &list, 1, 2, form), 0) << ERR_Form(nullptr);
    C0419Message put = sent(IFC_IniC0419, IFC_GetC0419).at(0);
    EXPECT_STREQ(put.header.action, "PUTWWW");
    EXPECT_EQ(put.item_sequence, 2);
    const HoldRecord *h = HOLD_GetRec(); // as the decoding left it
    EXPECT_STREQ(h->f220, "Y");
    EXPECT_STREQ(h->f200, "Please keep it at the desk");
    EXPECT_STREQ(h->f206, "ZB");
    EXPECT_STREQ(h->f216, "");
    EXPECT_STREQ(h->f103, "");

    // The hold is there with its key (title 1, item 2, hold 1: its place among the copy's
    // holds), on the shelf at once: the web may not cancel it while the library keeps no
    // clear-shelf receipts (159).
    first = 1;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0) << ERR_Form(nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(list->data, list->length).find("000000001000002000101"), std::string::npos);
    web->relay.clear();
    EXPECT_EQ(DBA_C0421(1, 2, 1), -1);
    EXPECT_STREQ(ERR_Form("%O"), "159") << ERR_Form(nullptr);
    C0421Message gone = sent(IFC_IniC0421, IFC_GetC0421).at(0);
    EXPECT_STREQ(gone.header.action, "WEBDELETE");
    EXPECT_EQ(gone.doc_number, 1);
    EXPECT_EQ(gone.item_sequence, 2);
    EXPECT_EQ(gone.sequence, 1);

    // Another patron's hold: placed for patron 1 in his own session, refused in this one
    // before any rule of the hold.
    open();
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    ASSERT_EQ(DBA_C0419_Set(&count, &list, 1, 1, HoldForm{}), 0) << ERR_Form(nullptr);
    open();
    ASSERT_EQ(DBA_C0106("20001000000002", "AS-SECRET", 1), 0) << ERR_Form(nullptr);
    EXPECT_EQ(DBA_C0421(1, 1, 1), -1);
    EXPECT_STREQ(ERR_Form("%O"), "129") << ERR_Form(nullptr);

    web->relay.clear();
    first = 1;
    ASSERT_EQ(DBA_C0705(&first, &more, &list), 0) << ERR_Form(nullptr);
    C0705Message cash = sent(IFC_IniC0705, IFC_GetC0705).at(0);
    EXPECT_EQ(cash.id, patron);
    EXPECT_STREQ(cash.cash_status, "O");
    EXPECT_EQ(cash.start, 1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 0);
}

// Search profiles of the patron: the form's checks and defaults (interval type "O" sends count
// 0, no SDI_ACTIVE sends "NA"). On the real Server: patron 1 may keep no profiles (his HOME
// permission lacks it) and gets Server's own message; patron 3 makes, reads and changes one.
TEST_F(Wrappers, SearchProfiles) {
    open();
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    auto form = [](const std::string &query) {
        WWW_ClearPairs(nullptr);
        setenv("QUERY_STRING", query.c_str(), 1);
        WWW_ReadPairs();
    };
    web->relay.clear();
    long number = 0;
    struct Bad {
        const char *query, *missing;
    } bad[] = {{"SDI_SEARCH=WTI%3Driver", "SDI_NAME"},
               {"SDI_NAME=&SDI_SEARCH=WTI%3Driver", "SDI_NAME"},
               {"SDI_NAME=Rivers", "SDI_SEARCH"}};
    for (const Bad &b : bad) {
        form(b.query);
        EXPECT_EQ(DBA_C9008("NEW", &number), DBA_ERR_PROFILE) << b.query;
        EXPECT_STREQ(ERR_Form("%v"), b.missing) << b.query;
    }
    EXPECT_TRUE(web->relay.connections().empty());
    const char *profile = "SDI_NAME=Rivers&SDI_SEARCH=WTI%3Driver&SDI_ITYPE=O&SDI_ICOUNT=5&SDI_EMAIL=js%40example.org";
    form(profile);
    EXPECT_EQ(DBA_C9008("NEW", &number), -1);
    EXPECT_EQ(sent(IFC_IniC9008, IFC_GetC9008).size(), 1u);
    EXPECT_NE(std::string(ERR_Form(nullptr)).find("C9008"), std::string::npos) << ERR_Form(nullptr);

    // Patron 3 may keep profiles (his HOME permission allows them): the new profile, its
    // display and its change on the real Server.
    open();
    ASSERT_EQ(DBA_C0106("20001000000003", "KW-SECRET", 1), 0) << ERR_Form(nullptr);
    patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    form(profile);
    ASSERT_EQ(DBA_C9008("NEW", &number), 0) << ERR_Form("%O %T");
    EXPECT_GT(number, 0);
    const long profileNo = number;
    C9008Message m = sent(IFC_IniC9008, IFC_GetC9008).at(0);
    EXPECT_STREQ(m.header.action, "NEW");
    EXPECT_EQ(m.ben_idn, patron);
    EXPECT_EQ(m.sdi_idn, 0);
    EXPECT_STREQ(m.name, "Rivers");
    EXPECT_STREQ(m.search_request, "WTI=river");
    EXPECT_STREQ(m.email, "js@example.org");
    EXPECT_STREQ(m.interval_type, "O");
    EXPECT_EQ(m.interval_count, 0);
    EXPECT_STREQ(m.active, "NA");

    form("");
    WWW_FreeContent(nullptr);
    ASSERT_EQ(DBA_C9008("GET", &number), 0) << ERR_Form("%O %T");
    EXPECT_EQ(sent(IFC_IniC9008, IFC_GetC9008).at(1).sdi_idn, profileNo);
    EXPECT_STREQ(WWW_GetContent(1000), "Rivers");
    EXPECT_STREQ(WWW_GetContent(1002), "WTI=river");
    EXPECT_STREQ(WWW_GetContent(1008), "O");
    EXPECT_EQ(WWW_GetContent(1009), nullptr) << "an interval count of 0 is not shown";

    form("SDI_NAME=Rivers+and+lakes&SDI_SEARCH=WTI%3Driver+OR+WTI%3Dlake&SDI_ITYPE=W&SDI_ACTIVE=AC");
    ASSERT_EQ(DBA_C9008("MODIFY", &number), 0) << ERR_Form("%O %T");
    m = sent(IFC_IniC9008, IFC_GetC9008).at(2);
    EXPECT_EQ(m.sdi_idn, profileNo);
    EXPECT_STREQ(m.name, "Rivers and lakes");
    EXPECT_EQ(m.interval_count, 1);
    EXPECT_STREQ(m.active, "AC");
    form("");
    WWW_FreeContent(nullptr);
    ASSERT_EQ(DBA_C9008("GET", &number), 0) << ERR_Form("%O %T");
    EXPECT_STREQ(WWW_GetContent(1000), "Rivers and lakes");
    EXPECT_STREQ(WWW_GetContent(1008), "W");
    EXPECT_STREQ(WWW_GetContent(1009), "1");
    EXPECT_STREQ(WWW_GetContent(1013), "AC");
}

// The patron's information and orders on the real Server: the name and address taken into the
// session; a note only with SENDNOTE; the orders list with the first page's length.
TEST_F(Wrappers, PatronInformationAndOrders) {
    open();
    EXPECT_EQ(DBA_C9013(nullptr), DBA_ERR_NOPATRON);
    EXPECT_EQ(DBA_C9016(nullptr, nullptr, nullptr, 0, nullptr), DBA_ERR_NOPATRON);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    const C9013Message *info = nullptr;
    ASSERT_EQ(DBA_C9013(&info), 0) << ERR_Form(nullptr);
    EXPECT_STRNE(LOG_GetString(WWW_LibPrefix("USERNAME")), "");
    EXPECT_STREQ(LOG_GetString(WWW_LibPrefix("USERNAME")), info->patron_name);
    std::vector<C9013Message> out = sent(IFC_IniC9013, IFC_GetC9013);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "");
    EXPECT_EQ(out[0].id, patron);
    EXPECT_STREQ(out[0].note, "");

    WWW_ClearPairs(nullptr);
    setenv("QUERY_STRING", ("SENDNOTE=1&NOTE=" + std::string(90, 'n')).c_str(), 1);
    WWW_ReadPairs();
    web->relay.clear();
    DBA_C9013(nullptr);
    out = sent(IFC_IniC9013, IFC_GetC9013);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "SENDNOTE");
    EXPECT_EQ(std::string(out[0].note), std::string(80, 'n'));

    web->relay.clear();
    long first = 1, record = -1;
    int more = -1;
    const DataBuffer *list = nullptr;
    int rc = DBA_C9016(&first, &more, &list, 0, &record);
    EXPECT_TRUE(rc == 0 || rc == -1) << rc;
    std::vector<C9016Message> orders = sent(IFC_IniC9016, IFC_GetC9016);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_STREQ(orders[0].header.action, "LIST");
    EXPECT_EQ(orders[0].id, patron);
    EXPECT_EQ(orders[0].start_number, 1);
    if (rc == 0) EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), more != 0 ? first - 1 : 0);
}

// Renewals: none without a patron; the fields as sent to the real Server; a reply with error
// code 20 (a warning) is a success with its lines, another error code -1.
TEST_F(Wrappers, Renewals) {
    open();
    EXPECT_EQ(DBA_C0445("ALL", nullptr, nullptr, nullptr, 0, 0), DBA_ERR_NOPATRON);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    long count = -1;
    int rc = DBA_C0445("ALL", &count, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(rc == 0 || rc == -1) << rc;
    std::vector<C0445Message> out = sent(IFC_IniC0445, IFC_GetC0445);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "WEBALL");
    EXPECT_EQ(out[0].id, patron);
    EXPECT_EQ(out[0].doc_number, 0);

    Scripted s;
    for (int code : {20, 12}) {
        C0445Message r;
        IFC_IniC0445(&r);
        std::snprintf(r.header.service, sizeof r.header.service, "C0445");
        r.header.error_code = code;
        r.no_lines = 2;
        s.replies.push_back(reply(r, IFC_PutC0445));
    }
    open(s.libraries());
    LOG_PutLong(WWW_LibPrefix("USERID"), patron);
    EXPECT_EQ(DBA_C0445("", &count, nullptr, nullptr, 12, 1), 0);
    EXPECT_EQ(count, 2);
    C0445Message one = decoded(s.requests.at(0), IFC_IniC0445, IFC_GetC0445);
    EXPECT_STREQ(one.header.action, "WEB");
    EXPECT_EQ(one.doc_number, 12);
    EXPECT_EQ(one.item_sequence, 1);
    EXPECT_EQ(DBA_C0445("", &count, nullptr, nullptr, 12, 1), -1);
}

// The items of a record on the real Server: the fields as sent (sublibrary, the session's
// filters, the order of [Options] ITEMSORT), the reply's lines and the page length.
TEST_F(Wrappers, ItemsOfARecord) {
    open();
    LOG_PutString("FILTER_VOLUME", "vol. 1");
    ItemList list;
    ASSERT_EQ(DBA_C9006List(WIRE_ITEM_TITLE, 1, "ZB", &list), 0) << ERR_Form(nullptr);
    std::vector<C9006Message> out = sent(IFC_IniC9006, IFC_GetC9006);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "");
    EXPECT_EQ(out[0].doc_number, static_cast<int32_t>(WIRE_ITEM_TITLE));
    EXPECT_EQ(out[0].start, 1);
    EXPECT_STREQ(out[0].sublibrary, "ZB");
    EXPECT_STREQ(out[0].filter1, "vol. 1");
    EXPECT_STREQ(out[0].filter2, "");
    ASSERT_NE(list.lines, nullptr);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), list.more != 0 ? list.sent : 0);

    open("\n(Options)\nITEMSORT = DESC\n");
    ASSERT_EQ(DBA_C9006List(WIRE_ITEM_TITLE, 1, nullptr, &list), 0) << ERR_Form(nullptr);
    out = sent(IFC_IniC9006, IFC_GetC9006);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "LISTDESC");
    EXPECT_GT(list.sent, 0);
    EXPECT_GT(list.lines->length, 0u);

    web->relay.clear();
    const DataBuffer *isbd = nullptr, *lines = nullptr;
    int serial = -1;
    ASSERT_EQ(DBA_C9006Detail(WIRE_ITEM_TITLE, 1, &isbd, &lines, &serial), 0) << ERR_Form(nullptr);
    out = sent(IFC_IniC9006, IFC_GetC9006);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "DETAIL");
    EXPECT_EQ(out[0].item_sequence, 1);
    EXPECT_EQ(serial, 0);
}

// The system index list: the real Server gets the find (the demo's dictionary has no list
// format WEBSYSIX, so it answers with its own refusal, recorded); a stand-in answers the find
// and the next page as Server's handler does: the set kept as SCAN_SET and given to the
// session, the page length of the first page.
TEST_F(Wrappers, SystemIndexLists) {
    open();
    int more = -1;
    const DataBuffer *list = nullptr;
    // The demo's list format WEBSYSIX: the real Server finds and lists the entries.
    ASSERT_EQ(DBA_C9012("WTI", "puget", 1, &more, &list), 0) << ERR_Form(nullptr);
    EXPECT_STREQ(LOG_GetString("SCAN_CODE"), "WTI");
    EXPECT_GT(LOG_GetLong("SCAN_SET"), 0);
    EXPECT_TRUE(PAC_SetGiven(LOG_GetLong("SCAN_SET")));
    EXPECT_EQ(more, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(list->data != nullptr ? list->data : "", list->length).find("Puget"), std::string::npos);
    std::vector<C9012Message> out = sent(IFC_IniC9012, IFC_GetC9012);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "FIND");
    EXPECT_STREQ(out[0].query, "WTI=puget");
    EXPECT_STREQ(out[0].format, "WEBSYSIX");
    EXPECT_EQ(out[0].no_entries, 10);
    EXPECT_EQ(out[0].start, 1);

    Scripted s;
    for (auto [set, total] : {std::pair{41, 25}, std::pair{41, 25}}) {
        C9012Message r;
        IFC_IniC9012(&r);
        std::snprintf(r.header.service, sizeof r.header.service, "C9012");
        r.set_number = set;
        r.no_results = total;
        r.no_entries = 10;
        s.replies.push_back(reply(r, IFC_PutC9012));
    }
    open(s.libraries());
    ASSERT_EQ(DBA_C9012("WTI", "computer", 1, &more, &list), 0) << ERR_Form(nullptr);
    EXPECT_STREQ(LOG_GetString("SCAN_CODE"), "WTI");
    EXPECT_EQ(LOG_GetLong("SCAN_SET"), 41);
    EXPECT_TRUE(PAC_SetGiven(41));
    EXPECT_EQ(more, 1);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 10);
    LOG_PutString("SCAN_FILE", "ITM");
    ASSERT_EQ(DBA_C9012("WTI", "", 21, &more, &list), 0) << ERR_Form(nullptr);
    C9012Message next = decoded(s.requests.at(1), IFC_IniC9012, IFC_GetC9012);
    EXPECT_STREQ(next.header.action, "");
    EXPECT_EQ(next.set_number, 41);
    EXPECT_EQ(next.start, 21);
    EXPECT_STREQ(next.header.library, "L-ITM");
    EXPECT_EQ(more, 0); // 25 lines end on this page
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 10);
}

// The basket's entries on the real Server: the display lines from an entry on, at most the
// count asked for; the print file of all entries.
TEST_F(Wrappers, BasketLists) {
    open();
    std::vector<BasketItem> entries;
    for (int n : {1, 2, 3}) {
        BasketItem *item = BASKET_NewEntry();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->number, 0);
        EXPECT_STREQ(item->base, "");
        item->number = n;
        std::snprintf(item->base, sizeof item->base, "L-BIB");
        entries.push_back(*item);
        MEM_Free(item);
    }
    long count = 200;
    const DataBuffer *display = nullptr;
    ASSERT_EQ(DBA_C9004List(entries, 2, &count, &display), 0) << ERR_Form(nullptr);
    EXPECT_EQ(count, 2);
    ASSERT_NE(display, nullptr);
    EXPECT_GT(display->length, 0u);
    std::vector<C9004Message> out = sent(IFC_IniC9004, IFC_GetC9004);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].count, 2);
    EXPECT_EQ(out[0].basket_itm[0].idn, 2);
    EXPECT_STREQ(out[0].basket_itm[1].library, "L-BIB");
    count = 1;
    ASSERT_EQ(DBA_C9004List(entries, 1, &count, &display), 0);
    EXPECT_EQ(count, 1);

    web->relay.clear();
    WWW_ClearPairs(nullptr);
    setenv("QUERY_STRING", "CHARSET=UTF-8", 1);
    WWW_ReadPairs();
    std::string file;
    int rc = DBA_C9004File(entries, "BRIEF", "PRINT", "My basket", &file);
    out = sent(IFC_IniC9004, IFC_GetC9004);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "FILEPRINT");
    EXPECT_STREQ(out[0].header.message_text, "CHARSET=UTF-8");
    EXPECT_STREQ(out[0].prtformat, "BRI");
    EXPECT_STREQ(out[0].head_text, "My basket");
    EXPECT_EQ(out[0].count, 3);
    EXPECT_EQ(rc == 0, !file.empty()) << rc << " " << ERR_Form(nullptr);
}

// The index scans through the real Server (the fields as sent), and, from a stand-in, the
// spelling suggestion, the scan's neighbouring terms and the document search.
TEST_F(Wrappers, ScansSpellingAndDocumentSearch) {
    open();
    LOG_PutString("SCAN_FILE", "BIB");
    const DataBuffer *list = nullptr;
    std::string previous, next;
    // The title index from "computer" on, backwards, in the demo's list format WEBSYSIX.
    EXPECT_EQ(DBA_C9003("TITX", "computer", 0, 1, &list, &previous, &next), 0) << ERR_Form("%O %T");
    std::vector<C9003Message> scan = sent(IFC_IniC9003, IFC_GetC9003);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_STREQ(scan[0].scan_aspect, "TIT");
    EXPECT_STREQ(scan[0].requested_term, "computer");
    EXPECT_STREQ(scan[0].list_format, "WEBSYSIX");
    EXPECT_EQ(scan[0].number_lines, 10);
    EXPECT_EQ(scan[0].back, 1);
    EXPECT_STREQ(LOG_GetString("SCAN_CODE"), "TIT");
    web->relay.clear();
    int more = -1;
    DBA_C9005(4, 1, &more, &list);
    std::vector<C9005Message> links = sent(IFC_IniC9005, IFC_GetC9005);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].src_idn, 4);
    EXPECT_EQ(links[0].number_lines, 100);
    EXPECT_STREQ(links[0].link_aspect, "UBG");

    // The document search of the real Server: the first record found becomes the current one.
    web->relay.clear();
    long count = 0;
    G_PAC.recordNumber = 0;
    ASSERT_EQ(DBA_C0140("WTI=puget", &count), 0) << ERR_Form(nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_GT(G_PAC.recordNumber, 0);
    EXPECT_STREQ(sent(IFC_IniC0140, IFC_GetC0140).at(0).request, "WTI=puget");
    // The spelling help of a Server without a spelling service: no suggestion, nothing recorded.
    ERR_Clear(nullptr);
    std::string suggestion = "x";
    ASSERT_EQ(DBA_C1011Spelling("WTI=pugt", &suggestion), 0);
    EXPECT_EQ(suggestion, "");
    EXPECT_STREQ(ERR_Form("%e"), "");
    EXPECT_STREQ(sent(IFC_IniC1011, IFC_GetC1011).back().header.action, "SPELLING");

    // A suggestion and the browse terms as a stand-in gives them.
    Scripted s;
    C1011Message spell;
    IFC_IniC1011(&spell);
    std::snprintf(spell.header.service, sizeof spell.header.service, "C1011");
    std::snprintf(spell.query_long, sizeof spell.query_long, "river");
    s.replies.push_back(reply(spell, IFC_PutC1011));
    spell.header.error_code = 12;
    s.replies.push_back(reply(spell, IFC_PutC1011));
    C9003Message terms;
    IFC_IniC9003(&terms);
    std::snprintf(terms.header.service, sizeof terms.header.service, "C9003");
    std::snprintf(terms.previous_term, sizeof terms.previous_term, "rivage");
    std::snprintf(terms.next_term, sizeof terms.next_term, "rivet");
    s.replies.push_back(reply(terms, IFC_PutC9003));
    open(s.libraries());
    suggestion = "x";
    ASSERT_EQ(DBA_C1011Spelling("WTI=rivr", &suggestion), 0);
    EXPECT_EQ(suggestion, "river");
    EXPECT_STREQ(decoded(s.requests.at(0), IFC_IniC1011, IFC_GetC1011).header.action, "SPELLING");
    ERR_Clear(nullptr);
    ASSERT_EQ(DBA_C1011Spelling("WTI=rivr", &suggestion), 0);
    EXPECT_EQ(suggestion, "");
    EXPECT_STREQ(ERR_Form("%e"), "");
    ASSERT_EQ(DBA_C9003("WTI", "river", 0, 0, &list, &previous, &next), 0) << ERR_Form(nullptr);
    EXPECT_EQ(previous, "rivage");
    EXPECT_EQ(next, "rivet");
}

// Print files, self-service and the profile list: from a stand-in for the print (Server admits
// no C1013 from a web session), the others through the real Server and a stand-in for the
// warning of code 20.
TEST_F(Wrappers, PrintSelfServiceAndProfileList) {
    open();
    long first = 1;
    int more = -1;
    const DataBuffer *list = nullptr;
    EXPECT_EQ(DBA_C9008_GetList(&first, &more, &list), DBA_ERR_NOPATRON);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    int rc = DBA_C9008_GetList(&first, &more, &list);
    EXPECT_TRUE(rc == 0 || rc == -1) << rc;
    std::vector<C9008Message> profiles = sent(IFC_IniC9008, IFC_GetC9008);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_STREQ(profiles[0].header.action, "LIST");
    EXPECT_EQ(profiles[0].ben_idn, patron);
    EXPECT_EQ(profiles[0].start, 1);

    web->relay.clear();
    C9007Message self;
    IFC_IniC9007(&self);
    std::snprintf(self.barcode, sizeof self.barcode, "30001000000001");
    self.ben_idn = static_cast<int32_t>(patron);
    DBA_C9007(&self);
    std::vector<C9007Message> selfSent = sent(IFC_IniC9007, IFC_GetC9007);
    ASSERT_EQ(selfSent.size(), 1u);
    EXPECT_STREQ(selfSent[0].header.service, "C9007");
    EXPECT_STREQ(selfSent[0].header.user_name, "WEB");
    EXPECT_STREQ(selfSent[0].barcode, "30001000000001");
    release(self);

    // A print file of three records on the real Server: the fields as sent, the file it names.
    web->relay.clear();
    WWW_ClearPairs(nullptr);
    setenv("QUERY_STRING", "CHARSET=ISO-8859-1", 1);
    WWW_ReadPairs();
    {
        OwnedList ids;
        for (int32_t id : {1, 2, 3}) LST_Put(&ids.list, id);
        std::string file;
        ASSERT_EQ(DBA_C1013_List("WEBLIST", "My list", &ids.list, &file), 0) << ERR_Form("%O %T");
        EXPECT_FALSE(file.empty());
        C1013Message m = sent(IFC_IniC1013, IFC_GetC1013).at(0);
        EXPECT_EQ(m.number_docs, 3);
        EXPECT_STREQ(m.format_number, "WEB");
        EXPECT_STREQ(m.print_mode, "W");
        EXPECT_STREQ(m.subject, "My list");
        EXPECT_STREQ(m.header.message_text, "CHARSET=ISO-8859-1");
        // A format the pool does not have: Server's refusal, recorded with the format.
        G_PAC.recordNumber = 2;
        EXPECT_EQ(DBA_C1013_Record("ZZZ", "", &file), -1);
        EXPECT_STREQ(ERR_Form("%v"), "FORM=\"ZZZ\"");
        EXPECT_EQ(sent(IFC_IniC1013, IFC_GetC1013).back().number_docs, 1);
    }

    // Error code 20 of self-service is a success, as a stand-in gives it.
    Scripted s;
    C9007Message warned;
    IFC_IniC9007(&warned);
    std::snprintf(warned.header.service, sizeof warned.header.service, "C9007");
    warned.header.error_code = DBA_WARNING;
    warned.no_lines = 1;
    s.replies.push_back(reply(warned, IFC_PutC9007));
    open(s.libraries());
    C9007Message again;
    IFC_IniC9007(&again);
    EXPECT_EQ(DBA_C9007(&again), 0);
    EXPECT_EQ(again.no_lines, 1);
    release(again);
}

// The browse list (C1020, from a stand-in: Server admits no C1020 from a web session): the
// request's code, text, sequence and the lines before and after; the reply's links.
TEST_F(Wrappers, BrowseLists) {
    open();
    const DataBuffer *list = nullptr;
    long next = 0, previous = 0;
    // The author index of the real Server from "jack col" on, two entries before it.
    ASSERT_EQ(DBA_C1020("AUTX", "jack col", 0, 10, 2, &list, &next, &previous), 0) << ERR_Form("%O %T");
    EXPECT_STREQ(LOG_GetString("SCAN_CODE"), "AUT");
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->length, 0u);
    C1020Message m = sent(IFC_IniC1020, IFC_GetC1020).at(0);
    EXPECT_STREQ(m.header.action, "TEXT");
    EXPECT_STREQ(m.req_code, "AUT");
    EXPECT_STREQ(m.req_text, "jack col");
    EXPECT_STREQ(m.request_link, "0");
    EXPECT_EQ(m.no_prev_acc, 2);
    EXPECT_EQ(m.no_next_acc, 8);
    // On from the reply's next link: no text, the sequence number as sent.
    web->relay.clear();
    long from = next;
    ASSERT_EQ(DBA_C1020("AUT", "", from, 10, 0, &list, &next, &previous), 0) << ERR_Form("%O %T");
    m = sent(IFC_IniC1020, IFC_GetC1020).at(0);
    EXPECT_STREQ(m.header.action, "");
    EXPECT_EQ(std::string(m.request_link), std::to_string(from));
    EXPECT_EQ(m.no_next_acc, 10);
}

// The patron's address through the real Server; the loans list from a stand-in (Server admits
// no C0407 from a web session yet), with the page length of the flag form.
TEST_F(Wrappers, AddressAndLoans) {
    open();
    C0125Message address;
    IFC_IniC0125(&address);
    EXPECT_EQ(DBA_C0125("WEBGET", &address), DBA_ERR_NOPATRON);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form(nullptr);
    long patron = LOG_GetLong(WWW_LibPrefix("USERID"));
    web->relay.clear();
    int rc = DBA_C0125("WEBGET", &address);
    std::vector<C0125Message> out = sent(IFC_IniC0125, IFC_GetC0125);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].header.action, "WEBGET");
    EXPECT_EQ(out[0].bor_link, patron);
    if (rc == 0) EXPECT_STRNE(address.f100, "") << "the address's first line";
    else ADD_FAILURE() << ERR_Form(nullptr);
    // A second call on the same record starts from a cleared record.
    std::snprintf(address.f112, sizeof address.f112, "left over");
    web->relay.clear();
    DBA_C0125("WEBGET", &address);
    EXPECT_STREQ(sent(IFC_IniC0125, IFC_GetC0125).at(0).f112, "");

    // Loans on the real Server: patron 1 has none, so the first page is empty and "MAX_PAGELEN"
    // 0; the loan line of a title as sent.
    web->relay.clear();
    long first = 1;
    int more = -1;
    const DataBuffer *list = nullptr;
    ASSERT_EQ(DBA_C0407(&first, &more, &list, 0, 0), 0) << ERR_Form("%O %T");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(LOG_GetLong("MAX_PAGELEN"), 0);
    C0407Message m = sent(IFC_IniC0407, IFC_GetC0407).at(0);
    EXPECT_STREQ(m.header.action, "LIST");
    EXPECT_EQ(m.id, patron);
    EXPECT_EQ(m.start_number, 1);
    web->relay.clear();
    first = 1;
    // One copy that is not lent to the patron: Server refuses it.
    EXPECT_EQ(DBA_C0407(&first, &more, &list, 1, 2), -1);
    EXPECT_STREQ(ERR_Form("%O"), "129") << ERR_Form(nullptr);
    m = sent(IFC_IniC0407, IFC_GetC0407).at(0);
    EXPECT_STREQ(m.header.action, "LINE");
    EXPECT_EQ(m.doc_number, 1);
    EXPECT_EQ(m.item_sequence, 2);
}

// Full records: a set entry and a record by number, from a stand-in (the demo's dictionary has
// no display format WWW, which Lectern sends for 001): the format sent, the link queries of the
// Locate sections and their metadata, the record number taken from the reply.
TEST_F(Wrappers, FullRecords) {
    {
        // The demo's display format WWW on the real Server: the entry of a found set, then the
        // record by its number in another base's form.
        open();
        long hits = 0;
        ASSERT_EQ(DBA_C1011Find("WTI=puget", 'S', &hits), 0) << ERR_Form(nullptr);
        const DataBuffer *display = nullptr;
        ASSERT_EQ(DBA_C9001_SetEntry(G_PAC.listSet.number, 1, "001", &display, nullptr), 0) << ERR_Form("%O %T");
        ASSERT_NE(display, nullptr);
        EXPECT_NE(std::string(display->data, display->length).find("Puget Sound"), std::string::npos);
        EXPECT_GT(G_PAC.recordNumber, 0);
        EXPECT_STREQ(sent(IFC_IniC9001, IFC_GetC9001).back().format_number, "WWW");
        display = nullptr;
        ASSERT_EQ(DBA_C9001_Direct(&display, nullptr, "L-BIB"), 0) << ERR_Form("%O %T");
        ASSERT_NE(display, nullptr);
        EXPECT_NE(std::string(display->data, display->length).find("Puget Sound"), std::string::npos);
    }
    Scripted s;
    C9001Message r;
    IFC_IniC9001(&r);
    std::snprintf(r.header.service, sizeof r.header.service, "C9001");
    r.idn = 44;
    r.tarnel = 2;
    std::snprintf(r.meta_info[0].query_name, sizeof r.meta_info[0].query_name, "SFX");
    std::snprintf(r.meta_info[1].query_name, sizeof r.meta_info[1].query_name, "COVER");
    MEM_DataMove(&r.metadata[0], 9, "sfx=river");
    MEM_DataMove(&r.metadata[1], 7, "cover=1");
    for (int i = 0; i < 3; ++i) {
        std::string bytes = reply(r, IFC_PutC9001);
        s.replies.push_back(bytes);
        // reply() freed the texts: the next copy gets them again.
        MEM_DataMove(&r.metadata[0], 9, "sfx=river");
        MEM_DataMove(&r.metadata[1], 7, "cover=1");
    }
    release(r);
    open(s.libraries() + "\n(Locate1)\nQuery = SFX\n(Locate2)\nQuery = COVER\n(LocateBIB1)\nQuery = OTHER\n");
    const DataBuffer *display = nullptr;
    std::vector<LinkQuery> queries;
    ASSERT_EQ(DBA_C9001_SetEntry(17, 2, "", &display, &queries), 0) << ERR_Form(nullptr);
    EXPECT_EQ(G_PAC.recordNumber, 44);
    C9001Message m = decoded(s.requests.at(0), IFC_IniC9001, IFC_GetC9001);
    EXPECT_EQ(m.set_number, 17);
    EXPECT_EQ(m.rec_number, 2);
    EXPECT_STREQ(m.format_number, "WWW"); // [Replace] full_format 001
    EXPECT_EQ(m.tarnel, 2);
    EXPECT_STREQ(m.meta_info[0].query_name, "SFX");
    EXPECT_STREQ(m.meta_info[1].query_name, "COVER");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].name, "SFX");
    EXPECT_EQ(queries[0].text, "sfx=river");

    ASSERT_EQ(DBA_C9001_Direct(&display, &queries, "L-BIB"), 0) << ERR_Form(nullptr);
    m = decoded(s.requests.at(1), IFC_IniC9001, IFC_GetC9001);
    EXPECT_EQ(m.idn, 44);
    EXPECT_STREQ(m.header.library, "L-BIB");
    EXPECT_STREQ(m.format_number, "WWW");
    EXPECT_EQ(m.tarnel, 1);
    EXPECT_STREQ(m.meta_info[0].query_name, "OTHER");

    LOG_PutString("full_format", "EDITED");
    ASSERT_EQ(DBA_C9001_Direct(&display, nullptr, nullptr), 0);
    m = decoded(s.requests.at(2), IFC_IniC9001, IFC_GetC9001);
    EXPECT_STREQ(m.format_number, "EDI");
    EXPECT_EQ(m.tarnel, 0);
}

} // namespace
