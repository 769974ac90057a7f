// The search history in the test's own process with a CGI environment on the demo's files: the
// file's bytes, the history page and its buttons, deletion, the combination of two entries and
// its checks. Server admits no C1011 from a web session, so the searches of the union view and
// the combination go to a stand-in (the library's own server of [Libraries]) that answers as
// Server's find does and keeps what it was sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/search.h"
#include "server/foundation/dat.h"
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

time_t clockNow = 1767268245; // 2026-01-01 11:50:45 UTC
time_t testClock() { return clockNow; }

// A find server: answers each C1011 with set 30 and the next hit count, keeps the queries.
struct Finds {
    std::vector<std::string> queries;
    std::vector<long> hits;
    std::unique_ptr<StandIn> server;
    Finds() {
        server = std::make_unique<StandIn>([this](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            std::string record = payload(frame).substr(COM_ENVELOPE);
            C1011Message m;
            IFC_IniC1011(&m);
            char *cursor = record.data();
            int32_t left = static_cast<int32_t>(record.size());
            IFC_GetC1011(left, cursor, &m, 0);
            LST_Free(&m.setnumbers);
            queries.push_back(m.query);
            C1011Message r;
            IFC_IniC1011(&r);
            std::snprintf(r.header.service, sizeof r.header.service, "C1011");
            std::snprintf(r.header.library, sizeof r.header.library, "%s", m.header.library);
            r.set_number = 30;
            r.no_results = static_cast<int32_t>(queries.size() <= hits.size() ? hits[queries.size() - 1] : 5);
            static char buffer[COM_BUFFER];
            char *out = buffer;
            int32_t length = 0;
            IFC_PutC1011(length, out, &r, 0);
            LST_Free(&r.setnumbers);
            sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + std::string(buffer, static_cast<size_t>(length))));
        });
    }
};

std::string be32(long n) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xff);
    return b;
}

// One entry of the file as its layout gives it.
std::string entry(long set, long hits, const std::string &pool, const std::string &time, const std::string &query) {
    std::string e = be32(set) + be32(hits);
    e += (pool + std::string(5, '\0')).substr(0, 5);
    e += time;
    e += (query + std::string(250, '\0')).substr(0, 250);
    return e;
}

class History : public testing::Test {
protected:
    std::string dir, oldCwd;
    std::unique_ptr<Finds> finds;
    void SetUp() override {
        char tmpl[] = "/tmp/kvhistXXXXXX";
        dir = mkdtemp(tmpl);
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        fs::create_directories(dir + "/bin");
        fs::create_directories(dir + "/etc");
        fs::create_directories(dir + "/run/tmp");
        fs::copy(std::string(KV_SOURCE_DIR) + "/demo/web", dir + "/web", fs::copy_options::recursive);
        finds = std::make_unique<Finds>();
        writeFile(dir + "/etc/lectern.cfg", readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg") +
                                                "\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(finds->server->port) +
                                                "\nABC = 127.0.0.1:" + std::to_string(finds->server->port) + "\n");
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        setenv("TZ", "UTC", 1);
        tzset();
        clockNow = 1767268245;
        DAT_SetClock(testClock);
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        unsetenv("HTTP_COOKIE");
    }
    void TearDown() override {
        LOG_Off();
        WWW_ClearPairs(nullptr);
        WWW_FreeContent(nullptr);
        WWW_FreePages(nullptr);
        PAC_Reset();
        PAR_FreeCfg();
        DAT_SetClock(nullptr);
        unsetenv("HTTP_COOKIE");
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        finds.reset();
        fs::remove_all(dir);
    }
    // A run of the session (a new one the first time) with the function path and POST body.
    void open(const std::string &path, const std::string &body = "") {
        std::string id = LOG_GetSessionId();
        LOG_Off();
        WWW_ClearPairs(nullptr);
        PAR_FreeCfg();
        ASSERT_EQ(PAR_Config("lectern.cfg"), 0);
        TXT_Lang("ENG");
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", body.c_str(), 1);
        setenv("PATH_INFO", ((id.empty() ? "/-" : "/" + id + "-00001") + path).c_str(), 1);
        if (!id.empty()) setenv("HTTP_COOKIE", ("KVSESSION=" + id).c_str(), 1);
        WWW_ReadPairs();
        ERR_Clear(nullptr);
        ASSERT_EQ(LOG_In(), 0);
        G_PAC.refreshCount = 0;
    }
    void add(long set, long hits, const std::string &pool, const std::string &query) {
        G_PAC.listSet.number = static_cast<int32_t>(set);
        G_PAC.listSet.ids.count = static_cast<uint32_t>(hits);
        std::snprintf(G_PAC.listSet.pool, sizeof G_PAC.listSet.pool, "%s", pool.c_str());
        std::snprintf(G_PAC.listSet.query, sizeof G_PAC.listSet.query, "%s", query.c_str());
        ASSERT_EQ(HIST_AddSet(), 0) << ERR_Form(nullptr);
    }
    std::string page(int *rc) {
        testing::internal::CaptureStdout();
        *rc = PAC_Request();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    static int rows(const std::string &out) {
        int n = 0;
        for (size_t at = out.find("class=\"entry\""); at != std::string::npos; at = out.find("class=\"entry\"", at + 1)) ++n;
        return n;
    }
};

// The file after one and two searches: newest first, the query cut to 250 bytes, a short pool
// followed by zero bytes.
TEST_F(History, FileBytes) {
    open("/history");
    std::string longQuery = "WTI=" + std::string(296, 'q');
    add(12, 3, "ABC", longQuery);
    std::string file = LOG_GetString("FILE_HIST");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(readFile(file), be32(1) + entry(12, 3, "ABC", "11:50:45", longQuery));
    clockNow += 61;
    add(13, 40, "L-BIB", "WAU=smith");
    EXPECT_EQ(readFile(file), be32(2) + entry(13, 40, "L-BIB", "11:51:46", "WAU=smith") +
                                   entry(12, 3, "ABC", "11:50:45", longQuery));

    // A count that promises more entries than the file holds: refused, the file kept as it is.
    std::string damaged = be32(3) + readFile(file).substr(4);
    writeFile(file, damaged);
    G_PAC.listSet.number = 14;
    EXPECT_EQ(HIST_AddSet(), HIST_ERR_FILE);
    EXPECT_EQ(readFile(file), damaged);
    std::vector<HistoryEntry> entries;
    EXPECT_EQ(HIST_ReadAll(reinterpret_cast<const unsigned char *>(damaged.data()), damaged.size(), entries), -1);
    EXPECT_EQ(entries.size(), 2u);

    // The query of an entry into a slot; a number not in the history writes nothing.
    writeFile(file, be32(2) + damaged.substr(4));
    EXPECT_EQ(HIST_AddQuery(1, 700), 0);
    EXPECT_STREQ(WWW_GetContent(700), "WAU=smith");
    EXPECT_EQ(HIST_AddQuery(5, 701), 0);
    EXPECT_EQ(WWW_GetContent(701), nullptr);
}

// Pages of 10: with 10 entries no forward button, with 11 one; slot 600 only for a logged-in
// patron's field query; deleting every entry removes the file and FILE_HIST.
TEST_F(History, PagesAndDeletion) {
    open("/history");
    for (int i = 1; i <= 10; ++i) add(100 + i, i, "L-BIB", i == 10 ? "SET=3 OR SET=5" : "WTI=history" + std::to_string(i));
    int rc = 0;
    std::string out = page(&rc);
    EXPECT_EQ(rc, 0) << ERR_Form(nullptr);
    EXPECT_EQ(rows(out), 10);
    EXPECT_EQ(out.find("START=11"), std::string::npos) << out;
    EXPECT_EQ(out.find("Keep as a profile"), std::string::npos);
    add(111, 11, "L-BIB", "WTI=history11");
    open("/history");
    out = page(&rc);
    EXPECT_EQ(rows(out), 10);
    EXPECT_NE(out.find("START=11\">Next</a>"), std::string::npos) << out;
    // Entry 1 is the newest.
    EXPECT_NE(out.find("value=\"000001\"> 000001</td><td>L-BIB</td><td>11:50:45</td><td>WTI=history11</td><td>11</td>"),
              std::string::npos) << out;
    open("/history", "START=11");
    out = page(&rc);
    EXPECT_EQ(rows(out), 1);
    EXPECT_NE(out.find("START=1\">Previous</a>"), std::string::npos) << out;

    // A logged-in patron: the field queries get the profile link, the set combination not.
    open("/history");
    LOG_PutLong(WWW_LibPrefix("USERID"), 7);
    out = page(&rc);
    EXPECT_NE(out.find("/form/sdi-new?SET=1\">Keep as a profile"), std::string::npos) << out;
    EXPECT_EQ(out.find("/form/sdi-new?SET=2\">"), std::string::npos) << out; // SET=3 OR SET=5
    LOG_PutLong(WWW_LibPrefix("USERID"), 0);

    // Delete all eleven: the file goes, the page has no rows and no forward button.
    std::string file = LOG_GetString("FILE_HIST");
    ASSERT_EQ(PAC_SaveCGI(nullptr), 0); // the history page is the one redrawn
    std::string marks = "DELETE=x";
    for (int i = 1; i <= 11; ++i) marks += "&SET=" + std::to_string(i);
    open("/history-exec", marks);
    out = page(&rc);
    EXPECT_EQ(rc, 0) << ERR_Form(nullptr);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_STREQ(LOG_GetString("FILE_HIST"), "");
    EXPECT_NE(out.find("id=\"history\""), std::string::npos) << out;
    EXPECT_EQ(rows(out), 0);
    EXPECT_EQ(out.find("Next</a>"), std::string::npos) << out;
}

// The combination: operands by entry number (the newer first, NOT2 exchanged), the checks of
// the pair, the pools and the number of marks; the result joins the history.
TEST_F(History, Combinations) {
    open("/history");
    add(14, 9, "L-BIB", "WTI=sea");
    add(15, 4, "ABC", "WTI=lake");
    add(20, 7, "L-BIB", "WTI=river"); // entries: 1 set 20, 2 set 15 (ABC), 3 set 14
    struct Row {
        const char *body;
        int rc;
        const char *query; // sent to the find, or null for none
    } cases[] = {
        {"SET-LIST=000001-000003&OP=NOT2", 0, "SET=14 NOT SET=20"},
        // entries now: 1 set 30, 2 set 20, 3 set 15 (ABC), 4 set 14
        {"SET-LIST=000004-000002&OP=NOT", 0, "SET=20 NOT SET=14"}, // the newer entry first
        {"SET-LIST=000001-000003&OP=OR", 0, "SET=30 OR SET=20"},
        {"SET-LIST=000005-000001&OP=AND", HIST_ERR_POOLS, nullptr}, // entry 5 is of ABC
        {"SET-LIST=000001-000099&OP=AND", -105, nullptr},
        {"SET-LIST=000001&OP=AND", -105, nullptr},
        {"SET-LIST=000001-000003", -105, nullptr},
        {"OP=AND", -105, nullptr},
    };
    for (const Row &r : cases) {
        size_t before = finds->queries.size();
        open("/history-cross", r.body);
        int rc = 0;
        std::string out = page(&rc);
        EXPECT_EQ(rc, r.rc == 0 ? 1 : r.rc) << r.body << ERR_Form(nullptr); // a flagged row: 1
        if (r.query != nullptr) {
            ASSERT_EQ(finds->queries.size(), before + 1) << r.body;
            EXPECT_EQ(finds->queries.back(), r.query) << r.body;
            EXPECT_NE(out.find("id=\"history\""), std::string::npos) << r.body; // the history page
        } else {
            EXPECT_EQ(finds->queries.size(), before) << r.body;
        }
    }
    // Each combination that found something joined the history; the list set stayed.
    std::vector<HistoryEntry> entries;
    std::string bytes = readFile(LOG_GetString("FILE_HIST"));
    ASSERT_EQ(HIST_ReadAll(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), entries), 0);
    EXPECT_EQ(entries.size(), 6u);
    EXPECT_STREQ(entries[0].query, "SET=30 OR SET=20");
    EXPECT_STREQ(LOG_GetString("FILE_BLST"), "");

    // Nothing found: message 160 and no entry.
    finds->hits.assign(finds->queries.size(), 5);
    finds->hits.push_back(0);
    open("/history-cross", "SET-LIST=000001-000002&OP=AND");
    int rc = 0;
    std::string out = page(&rc);
    EXPECT_NE(out.find("Nothing was found. Please try other words or another field."), std::string::npos) << out;
    bytes = readFile(LOG_GetString("FILE_HIST"));
    ASSERT_EQ(HIST_ReadAll(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), entries), 0);
    EXPECT_EQ(entries.size(), 6u);

    // The buttons: three marked and CROSS, none marked, no button; two marked: the form.
    struct Button {
        const char *body;
        int rc;
    } buttons[] = {
        {"SET=1&SET=2&SET=3&CROSS=x", HIST_ERR_PAIR},
        {"CROSS.x=4", HIST_ERR_PAIR},
        {"VIEW=x", HIST_ERR_NOMARK},
        {"SET=1", PAC_ERR_FUNCTION},
        {"SET=1&SET=5&VIEW=x", HIST_ERR_POOLS},
        {"SET=2&SET=4&CROSS=x", 0},
    };
    for (const Button &b : buttons) {
        open("/history-exec", b.body);
        out = page(&rc);
        EXPECT_EQ(rc, b.rc) << b.body << ERR_Form(nullptr);
    }
    EXPECT_NE(out.find("name=\"SET-LIST\" value=\"000002-000004\""), std::string::npos) << out;
    EXPECT_EQ(rows(out), 2);

    // The union of marked entries of one pool: SET= ... OR SET= in list order (its short list
    // follows; the browser test sees it on the real Server).
    size_t before = finds->queries.size();
    open("/history-exec", "SET=4&SET=1&VIEW=x");
    out = page(&rc);
    ASSERT_GT(finds->queries.size(), before);
    EXPECT_EQ(finds->queries[before], "SET=30 OR SET=20");
    EXPECT_STREQ(LOG_GetString("POOL"), "L-BIB");
}

} // namespace
