// CHECK_URL on demo records whose links point at lighttpd (200, 301, 404), a scripted web
// server (wrong status line, a status text with ":", the request lines it got), a listener
// that never answers, a closed port and names that cannot be resolved; all on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

std::string abs(const std::string &path) { return DemoRuntime::get().dir() + "/" + path; }

// A listening socket on a free loopback port.
int listener(int *port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0 || listen(s, 16) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

int closedPort() {
    int port = 0;
    close(listener(&port));
    return port;
}

// lighttpd serving ok.html, a 301 for /moved and 404 for the rest; it takes the listening
// socket from the test (socket activation), so it serves as soon as it runs.
struct Lighttpd {
    int port = 0;
    pid_t pid = -1;
    Lighttpd() {
        std::string dir = abs("www");
        std::filesystem::create_directories(dir + "/htdocs");
        DemoRuntime::get().write("www/htdocs/ok.html", "<p>ok</p>\n");
        int s = listener(&port);
        if (s < 0) return;
        DemoRuntime::get().write("www/lighttpd.conf",
            "server.document-root = \"" + dir + "/htdocs\"\nserver.bind = \"127.0.0.1\"\n"
            "server.port = " + std::to_string(port) + "\nserver.systemd-socket-activation = \"enable\"\n"
            "server.errorlog = \"" + dir + "/error.log\"\nserver.modules = (\"mod_redirect\")\n"
            "url.redirect = (\"^/moved$\" => \"/ok.html\")\nurl.redirect-code = 301\n");
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            dup2(s, 3);
            if (s != 3) close(s);
            setenv("LISTEN_FDS", "1", 1);
            setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
            execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", (dir + "/lighttpd.conf").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(s);
    }
    ~Lighttpd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The scripted server: a child process that listens until its standard input closes.
struct Stub {
    pid_t pid = -1;
    int input = -1, output = -1, port = 0;
    std::string log = abs("stub.log");
    Stub() {
        std::filesystem::remove(log);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::string script = std::string(KV_SOURCE_DIR) + "/server/batch/tests/url_stub.py";
            execl("/usr/bin/python3", "python3", script.c_str(), log.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        // It binds a free port itself and tells it: "ready PORT".
        char buf[32] = {};
        ssize_t n = read(out[0], buf, sizeof buf - 1);
        output = out[0];
        if (n > 0 && std::string(buf).rfind("ready ", 0) == 0) port = std::atoi(buf + 6);
    }
    ~Stub() {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    std::string requests() const { return DemoRuntime::read(log); }
};

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class UrlCheck : public ::testing::Test {
protected:
    struct InPool {
        InPool() {
            if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
            ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
            COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
            USR_SetSystemUser();
        }
        ~InPool() { DBM_ClosePool("LIB"); }
        bool ok = false;
    };
    // A title whose 856 fields hold the links; its record number.
    static uint32_t title(const std::vector<std::string> &links) {
        InPool pool;
        EXPECT_TRUE(pool.ok);
        EXPECT_EQ(UTL_SetFile("BIBLS"), 0);
        Record r{};
        REC_Init(&r, 32000, REC_EXTERNAL);
        EXPECT_EQ(RCS_Add(&r, "245$a", "Links"), 0);
        for (size_t i = 0; i < links.size(); ++i)
            EXPECT_EQ(RCS_Add(&r, ("856." + std::to_string(i + 1) + "$u").c_str(), links[i].c_str()), 0)
                << links[i];
        REC_PutHead(&r);
        EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
        uint32_t id = r.id;
        REC_Free(&r);
        return id;
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // Some of the demo's sample titles link to hosts outside; they go, so that the checks of
    // these tests reach only the peers the tests start.
    static void SetUpTestSuite() {
        DemoRuntime::get();
        std::vector<uint32_t> outside;
        {
            InPool pool;
            ASSERT_TRUE(pool.ok);
            ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
            for (uint32_t id = 1; id < 1000; ++id) {
                Record r{};
                if (REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, id, &r,
                             REC_MaxRecLen(), REC_EXTERNAL) == 0) {
                    char link[600] = "";
                    if (RCS_Get(&r, "856$u", link, sizeof link - 1) == 0 && link[0] != '\0')
                        outside.push_back(id);
                }
                REC_Free(&r);
            }
        }
        for (uint32_t id : outside) {
            battest::BatchRun gone = admin("DELREC POOL=L FILE=BIB IDN=" + std::to_string(id));
            ASSERT_EQ(gone.result, 0) << gone.protocol;
        }
    }
    void SetUp() override { PAR_PutParm(COMM.config_set, "URLCheck", "Denied", ""); }
    void TearDown() override { PAR_DelParm(COMM.config_set, "URLCheck", "Denied", 1); }
};

TEST_F(UrlCheck, ListsEveryLinkNotAnsweredWith200AndWhy) {
    Lighttpd web;
    Stub stub;
    ASSERT_NE(web.port, 0);
    ASSERT_NE(stub.port, 0);
    int silentPort = 0;
    int silent = listener(&silentPort); // accepts in the kernel, never answers
    ASSERT_GE(silent, 0);
    std::string w = "http://127.0.0.1:" + std::to_string(web.port);
    std::string s = "127.0.0.1:" + std::to_string(stub.port);
    struct Case {
        std::string link, reason, detail; // reason empty: not listed
    } cases[] = {
        {w + "/ok.html", "", ""},
        {w + "/missing.html", "HTTP STATUS", "404 Not Found"},
        {w + "/moved", "HTTP STATUS", "301 Moved Permanently"},
        {"http://" + s + "/wrong", "WRONG HEADER", "SPDY/3 200 OK"},
        {"http://" + s + "/colon", "HTTP STATUS", "503 Busy"},
        {"http://127.0.0.1:" + std::to_string(silentPort) + "/", "TIME OUT", "( errno="},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", "CONNECT FAILED", "( errno="},
        {"http://no-such-host.invalid/", "HOST NOT FOUND", "( errno="},
        {"gopherx://example.org/", "INVALID PROTOCOL", ""},
        {"http://example.org/" + std::string(1100, 'a'), "TOO LONG", ""},
        {"ftp://example.org/file", "", ""},
        {"https://127.0.0.1:" + std::to_string(stub.port) + "/secure", "NOT CHECKED", ""},
        {s + "/a", "", ""},
        {s + "/twice", "", ""},
        {s + "/twice", "", ""},
    };
    std::vector<std::string> links;
    for (const Case &c : cases) links.push_back(c.link);
    uint32_t id = title(links);
    battest::BatchRun run = admin("CHECK_URL POOL=L FILE=BIB FORMAT=FULL TYPE=URL TIMEOUT=1");
    close(silent);
    ASSERT_EQ(run.result, 0) << run.console;
    std::string list = DemoRuntime::read(run.filename);
    // Each list record: its fields as lines "011 link", "012 reason", "013 detail".
    for (const Case &c : cases) {
        size_t at = list.find("011 " + c.link + "\n");
        if (c.reason.empty()) {
            EXPECT_EQ(at, std::string::npos) << c.link << "\n" << list;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << c.link << "\n" << list;
        size_t r = list.find('\n', at) + 1;
        std::string reason = list.substr(r, list.find('\n', r) - r);
        size_t d = list.find('\n', r) + 1;
        std::string detail = list.substr(d, list.find('\n', d) - d);
        EXPECT_EQ(reason, "012 " + c.reason) << c.link;
        if (c.detail.rfind("( errno=", 0) == 0)
            EXPECT_EQ(detail.rfind("013 ( errno=", 0), 0u) << c.link << ": " << detail;
        else
            EXPECT_EQ(detail, "013 " + c.detail) << c.link;
    }
    EXPECT_NE(run.console.find("000015 links found"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("000009 links failed"), std::string::npos) << run.console;
    std::string got = stub.requests();
    EXPECT_EQ(count(got, "GET /twice HTTP/1.0\n"), 2u) << got;
    EXPECT_NE(got.find("GET /a HTTP/1.0\nUser-Agent: Korvella/5.0\nAccept: */*\nHost: 127.0.0.1\n"
                       "Connection: Keep-Alive\n\n"),
              std::string::npos) << got;
    EXPECT_EQ(got.find("/secure"), std::string::npos) << "https never goes out in clear";
}

TEST_F(UrlCheck, DeniedRangesAreNotRequestedAndAListFormIsRefused) {
    Stub stub;
    ASSERT_NE(stub.port, 0);
    std::string link = "http://127.0.0.1:" + std::to_string(stub.port) + "/inside";
    title({link});
    PAR_DelParm(COMM.config_set, "URLCheck", "Denied", 1); // the default: loopback and private
    battest::BatchRun run = admin("CHECK_URL POOL=L FILE=BIB FORMAT=FULL TYPE=URL");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(DemoRuntime::read(run.filename).find("011 " + link + "\n012 NOT CHECKED\n"),
              std::string::npos) << DemoRuntime::read(run.filename);
    EXPECT_EQ(stub.requests().find("/inside"), std::string::npos);
    // Not requested is not failed: the link may well be sound.
    EXPECT_NE(run.console.find("000001 links found"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("000000 links failed"), std::string::npos) << run.console;

    // Progress every 100 records and once at the end, over 250 records.
    {
        InPool pool;
        ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
        int32_t last = 0;
        DBM_LastId("LIB", COMM.current_file->dd_file->number, &last);
        int stored = 0; // the numbers have gaps
        for (int32_t id = 1; id <= last; ++id) {
            Record r{};
            stored += REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                               static_cast<uint32_t>(id), &r, REC_MaxRecLen(), REC_EXTERNAL) == 0;
            REC_Free(&r);
        }
        for (int i = stored; i < 250; ++i) {
            Record r{};
            REC_Init(&r, 4000, REC_EXTERNAL);
            RCS_Add(&r, "245$a", "Filler");
            REC_PutHead(&r);
            ASSERT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
            REC_Free(&r);
        }
    }
    battest::BatchRun many = admin("CHECK_URL POOL=L FILE=BIB FORMAT=FULL TYPE=URL RECMESS=100");
    ASSERT_EQ(many.result, 0);
    EXPECT_EQ(count(many.console, " records handled"), 3u) << many.console;
    for (const char *n : {"000100 records handled", "000200 records handled", "000250 records handled"})
        EXPECT_NE(many.console.find(n), std::string::npos) << n << many.console;
    EXPECT_EQ(count(many.console, " links found"), 3u);
    EXPECT_EQ(count(many.console, " links failed"), 3u);

    battest::BatchRun list = admin("CHECK_URL POOL=L FILE=BIB FORMAT=BRIEF TYPE=URL OUTPUT=brief");
    EXPECT_EQ(list.result, -455);
    EXPECT_FALSE(std::filesystem::exists(abs("run/print/brief")));
}

} // namespace
