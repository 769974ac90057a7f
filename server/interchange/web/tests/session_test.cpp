// Web sessions and the access counter behind a real web server: page addresses, expiry,
// the session limit, slot filling and concurrent runs under the counter lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "web_support.h"

using namespace webtest;

namespace {

constexpr long T0 = 1767225600; // 2026-01-01 00:00 UTC

std::string field(const std::string &reply, const std::string &key) {
    std::string answer = "\n" + reply;
    size_t at = answer.find("\n" + key);
    if (at == std::string::npos) return "<missing>";
    at += 1 + key.size();
    return answer.substr(at, answer.find('\n', at) - at);
}

class Sessions : public ::testing::Test {
protected:
    static WebServer *server;
    static std::string run; // folder of session and counter files
    static std::string config(const std::string &name, long now, const std::string &extra) {
        return demoConfig("(WebApp)\nLog=" + run + "/" + name + ".log\nCounter=" + run + "/" +
                          name + ".cnt\n" + extra + "\n(Test)\nNow=" + std::to_string(now) + "\n");
    }
    static void SetUpTestSuite() {
        server = new WebServer;
        run = server->dir.path + "/run";
        std::filesystem::create_directories(run);
        server->addCgi("session", config("session", T0, ""));
        server->addCgi("session_max", config("max", T0, "MaxConns=3\n"));
        // Room for the parallel test's twenty first pages from one address (an eighth of MaxConns).
        server->addCgi("session_par", config("par", T0, "MaxConns=200\n"));
        server->addCgi("session_old", config("old", T0, ""));
        // The page program on the session store of session.cgi: its error page logs a diagnosis.
        server->addCgi("page_session", config("session", T0, ""));
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static void setClock(const std::string &cgi, const std::string &name, long now,
                         const std::string &extra = "") {
        writeFile(server->htdocs() + "/etc/" + cgi + ".cfg", config(name, now, extra));
    }
    // Like a browser that keeps the session cookie: the session of the address is named in it.
    static std::string get(const std::string &path) {
        return curl({"-H", "Cookie: KVSESSION=" + idOf(path), server->url(path)});
    }
    static std::string idOf(const std::string &path) {
        size_t at = path.find(".cgi/");
        return at == std::string::npos ? "" : path.substr(at + 5, 20);
    }
};
WebServer *Sessions::server = nullptr;
std::string Sessions::run;

TEST_F(Sessions, AddressForms) {
    std::string first = get("/cgi/session.cgi");
    ASSERT_EQ(field(first, "rc="), "0") << first;
    std::string id = field(first, "session=");
    ASSERT_EQ(id.size(), 20u);
    for (char c : id) EXPECT_TRUE(c >= 'A' && c <= 'Z');

    struct Row {
        std::string path;
        const char *rc, *rest;
        bool sameId;
    } rows[] = {
        {"/cgi/session.cgi", "0", "", false},
        {"/cgi/session.cgi/", "0", "", false},
        {"/cgi/session.cgi/-search", "0", "search", false},
        {"/cgi/session.cgi/" + id + "-00012/search", "0", "/search", true},
        {"/cgi/session.cgi/" + id + "-0012/x", "-305", "", false},
        {"/cgi/session.cgi/" + id + "-000123/x", "-305", "", false},
        {"/cgi/session.cgi/" + id.substr(1) + "-00012/x", "-305", "", false},
        {"/cgi/session.cgi/search", "-305", "", false},
        // Well formed but not in the file: a new session without an error.
        {"/cgi/session.cgi/ABCDEFGHIJKLMNOPQRST-00001/search", "0", "/search", false},
    };
    for (const Row &row : rows) {
        std::string answer = get(row.path);
        SCOPED_TRACE(row.path);
        EXPECT_EQ(field(answer, "rc="), row.rc) << answer;
        if (std::string(row.rc) == "0") {
            EXPECT_EQ(field(answer, "rest="), row.rest);
            EXPECT_EQ(field(answer, "session=") == id, row.sameId);
            EXPECT_EQ(field(answer, "session=").size(), 20u);
        } else {
            EXPECT_EQ(field(answer, "recorded="), "-305|" + row.path.substr(16));
        }
    }
}

// The id of an address is open to Referer headers and logs: a run goes on in the session of
// its address only when the session cookie names that session.
TEST_F(Sessions, TheSessionCookieMustNameTheSessionOfTheAddress) {
    std::string id = field(get("/cgi/session.cgi"), "session=");
    std::string other = field(get("/cgi/session.cgi"), "session=");
    ASSERT_EQ(id.size(), 20u);
    ASSERT_NE(id, other);
    std::string url = server->url("/cgi/session.cgi/" + id + "-00001/x");
    struct Row {
        const char *what;
        std::vector<std::string> cookie;
        bool same;
    } rows[] = {
        {"no cookie", {}, false},
        {"another session's cookie", {"-H", "Cookie: KVSESSION=" + other}, false},
        {"the id under another name", {"-H", "Cookie: xKVSESSION=" + id}, false},
        {"the session's own cookie", {"-H", "Cookie: LANGUAGE=eng; KVSESSION=" + id}, true},
    };
    for (const Row &row : rows) {
        std::vector<std::string> args = row.cookie;
        args.push_back(url);
        std::string answer = curl(args);
        EXPECT_EQ(field(answer, "rc="), "0") << row.what << answer;
        EXPECT_EQ(field(answer, "session=") == id, row.same) << row.what << answer;
    }
}

TEST_F(Sessions, PageAddressesCountOnAndWrap) {
    std::string id = field(get("/cgi/session.cgi"), "session=");
    std::string answer = get("/cgi/session.cgi/" + id + "-00001/x?urls=1");
    std::string who = server->url("/cgi/session.cgi");
    // The second run of the session starts at 2; each address takes the next number.
    EXPECT_NE(answer.find("url=" + who + "/" + id + "-00002\nurl=" + who + "/" + id + "-00003"),
              std::string::npos)
        << answer;
    // A counter at the top of five digits goes on with 1, so addresses stay readable.
    std::string file = readFile(run + "/session.log");
    size_t at = file.find("(" + id + ")");
    ASSERT_NE(at, std::string::npos);
    size_t t = file.find("TRANSACTION=", at);
    file.replace(t, file.find('\n', t) - t, "TRANSACTION=99999");
    writeFile(run + "/session.log", file);
    answer = get("/cgi/session.cgi/" + id + "-99999/x?urls=1");
    EXPECT_NE(answer.find("/" + id + "-00001\n"), std::string::npos) << answer;
}

TEST_F(Sessions, ExpiryKeepsTheRunsOwnSession) {
    std::string a = field(get("/cgi/session_old.cgi"), "session=");
    std::string b = field(get("/cgi/session_old.cgi"), "session=");
    std::string fileA = run + "/a.tmp", fileB = run + "/b.tmp";
    writeFile(fileA, "a");
    writeFile(fileB, "b");
    // A file outside the session folder is never deleted through an entry.
    std::string outside = server->dir.path + "/keep.txt";
    writeFile(outside, "keep");
    get("/cgi/session_old.cgi/" + a + "-00001/x?set_FILE_A=" + fileA);
    get("/cgi/session_old.cgi/" + b + "-00001/x?set_FILE_B=" + fileB + "&set_FILE_C=" + outside);

    setClock("session_old", "old", T0 + 400);
    std::string answer = get("/cgi/session_old.cgi/" + a + "-00002/x");
    EXPECT_EQ(field(answer, "rc="), "0");
    EXPECT_EQ(field(answer, "session="), a); // older than the timeout, but its own run
    EXPECT_TRUE(std::filesystem::exists(fileA));
    EXPECT_FALSE(std::filesystem::exists(fileB));
    EXPECT_TRUE(std::filesystem::exists(outside));
    std::string sessions = readFile(run + "/old.log");
    EXPECT_EQ(sessions.find("(" + b + ")"), std::string::npos);
    EXPECT_NE(sessions.find("(" + a + ")"), std::string::npos);
    EXPECT_NE(sessions.find("LASTACCESS=" + std::to_string(T0 + 400)), std::string::npos);

    // The expired id gets a new session.
    answer = get("/cgi/session_old.cgi/" + b + "-00002/x");
    EXPECT_EQ(field(answer, "rc="), "0");
    EXPECT_NE(field(answer, "session="), b);

    // Leaving deletes the session's files and its section.
    answer = get("/cgi/session_old.cgi/" + a + "-00003/x?out=1");
    EXPECT_EQ(field(answer, "out="), "0");
    EXPECT_FALSE(std::filesystem::exists(fileA));
    EXPECT_EQ(readFile(run + "/old.log").find("(" + a + ")"), std::string::npos);
}

TEST_F(Sessions, LimitOfSessions) {
    // Sessions past their first page: an address's one-page sessions give way to its next.
    for (int i = 0; i < 3; ++i) {
        std::string id = field(get("/cgi/session_max.cgi"), "session=");
        EXPECT_EQ(field(get("/cgi/session_max.cgi/" + id + "-00002/x"), "rc="), "0");
    }
    std::string answer = get("/cgi/session_max.cgi");
    EXPECT_EQ(field(answer, "rc="), "-1");
    EXPECT_EQ(field(answer, "recorded="), "-117|3 (3)");
}

TEST_F(Sessions, FillEntriesGoToSlotsOnce) {
    std::string id = field(get("/cgi/session.cgi"), "session=");
    std::string base = "/cgi/session.cgi/" + id + "-00001/x";
    get(base + "?set_FILL_5=x&set_FILL_0=y&set_NOTE=%3Cb%3E");
    std::string answer = get(base + "?fill=1&get=FILL_5&get=FILL_0&get=NOTE");
    EXPECT_EQ(field(answer, "slot5="), "x");
    EXPECT_EQ(field(answer, "slot0="), "(null)");
    EXPECT_EQ(field(answer, "get FILL_5="), "");
    EXPECT_EQ(field(answer, "get FILL_0="), "");
    EXPECT_EQ(field(answer, "get NOTE="), "<b>");
    answer = get(base + "?fill=1");
    EXPECT_EQ(field(answer, "slot5="), "(null)");
}

TEST_F(Sessions, ParallelRunsLoseNoUpdate) {
    constexpr int loops = 20, rounds = 10;
    std::vector<std::string> ids;
    for (int i = 0; i < loops; ++i) ids.push_back(field(get("/cgi/session_par.cgi"), "session="));
    std::string script;
    for (int i = 0; i < loops; ++i) {
        std::string url = server->url("/cgi/session_par.cgi/" + ids[static_cast<size_t>(i)] +
                                      "-00001/x?inc=HITS&count=1");
        script += "(for j in $(seq " + std::to_string(rounds) + "); do curl -s -o /dev/null -H 'Cookie: KVSESSION=" +
                  ids[static_cast<size_t>(i)] + "' '" + url + "'; done) &\n";
    }
    script += "wait\n";
    ASSERT_EQ(webtest::run({"bash", "-c", script}).status, 0);
    std::string file = readFile(run + "/par.log");
    for (const std::string &id : ids) {
        size_t at = file.find("(" + id + ")");
        ASSERT_NE(at, std::string::npos);
        size_t end = file.find("\n(", at + 1);
        std::string section = file.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_NE(section.find("\nHITS=10\n"), std::string::npos) << section;
        EXPECT_NE(section.find("\nTRANSACTION=11\n"), std::string::npos) << section;
    }
    // Library ABCDE counts under A.
    EXPECT_EQ(readFile(run + "/par.cnt"), "A000000200");
}

TEST_F(Sessions, ProtocolLogHidesValuesAndIds) {
    std::string logfile = server->dir.path + "/prot.log";
    setClock("session", "session", T0, "Logprot=" + logfile);
    std::string id = field(get("/cgi/session.cgi"), "session=");
    get("/cgi/session.cgi/" + id + "-00001/x?password=secret&user=anna&set_X=1");
    std::string prot = readFile(logfile);
    setClock("session", "session", T0);
    EXPECT_NE(prot.find("QUERY_STRING:password=*&user=*&set_X=*"), std::string::npos) << prot;
    EXPECT_EQ(prot.find("secret"), std::string::npos);
    EXPECT_EQ(prot.find("anna"), std::string::npos);
    EXPECT_EQ(prot.find(id), std::string::npos);
    EXPECT_NE(prot.find("SID=" + id.substr(0, 4) + "****************"), std::string::npos);
    EXPECT_NE(prot.find("----------------Tree LOG_Off---------------"), std::string::npos);
}

// An address whose session part is malformed around a live id is refused with a diagnosis in
// the protocol log: its value, the address, shows the id shortened as every log line does.
TEST_F(Sessions, TheDiagnosisOfAMalformedAddressHidesTheId) {
    std::string logfile = server->dir.path + "/prot-diagnosis.log";
    std::string id = field(get("/cgi/session.cgi"), "session=");
    ASSERT_EQ(id.size(), 20u);
    setClock("page_session", "session", T0, "Logprot=" + logfile);
    std::string page = get("/cgi/page_session.cgi/" + id + "-000012/x?session=1");
    setClock("page_session", "session", T0);
    std::string prot = readFile(logfile);
    EXPECT_NE(prot.find("diagnosis"), std::string::npos) << prot << page;
    EXPECT_NE(prot.find(id.substr(0, 4) + "****************-000012/x"), std::string::npos) << prot;
    EXPECT_EQ(prot.find(id), std::string::npos) << prot;
}

} // namespace
