// The HTTP client against a real web server on a loopback port (static files, a redirect, a
// missing page and a CGI program that echoes what it got), and against a listener that never
// answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "server/frame/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/http.h"
#include "web_support.h"

using namespace webtest;

namespace {

// The client tests share one web server for the whole suite, while each test loads the
// configuration afresh from the server's bin directory and returns to the old working directory
// afterwards. A test opens a connection with connectTo, hands the socket to one HTTP call, reads
// the reply with text, then frees the buffer and closes the connection. The URL splitting test
// needs none of this and stands outside the fixture.
class Http : public ::testing::Test {
protected:
    static WebServer *server;
    // Written into the configuration as HTTPDebug, so the client's dump lands at a path that
    // GetRepliesAndStatus can read back.
    static std::string debugFile;
    static void SetUpTestSuite() {
        server = new WebServer;
        writeFile(server->htdocs() + "/static/a.txt", "hello");
        writeFile(server->htdocs() + "/suggest", "[\"a b\"]");
        server->addCgi("echo", "");
        // The pattern is anchored at both ends, so just the exact path /old is redirected. The
        // setting is filled in before start().
        server->extraConfig = "url.redirect = (\"^/old$\" => \"/static/a.txt\")\n"
                              "url.redirect-code = 302\n"
                              "server.max-keep-alive-requests = 100\n";
        ASSERT_TRUE(server->start());
        debugFile = server->dir.path + "/http.debug";
        writeFile(server->dir.path + "/etc/korvella.cfg", "(Files)\nHTTPDebug=" + debugFile + "\n");
        std::filesystem::create_directories(server->dir.path + "/bin");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    std::string oldCwd;
    // The old directory is noted before the change, because TearDown returns to it. Dropping the
    // configuration before loading keeps settings of an earlier test out of this one.
    void SetUp() override {
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir((server->dir.path + "/bin").c_str()), 0);
        PAR_FreeCfg();
        ASSERT_EQ(PAR_Config(nullptr), 0);
    }
    void TearDown() override {
        PAR_FreeCfg();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
    // the test goes on with whatever the socket variable holds, -1 unless the call changed it.
    static int connectTo(int port) {
        int s = -1;
        EXPECT_EQ(IOS_CreateConnection(s, "127.0.0.1", port), 0);
        return s;
    }
    // Built from the stored length, so zero bytes inside a reply are kept; a buffer without data
    // gives an empty string.
    static std::string text(const DataBuffer &b) { return b.data ? std::string(b.data, b.length) : ""; }
};
WebServer *Http::server = nullptr;
std::string Http::debugFile;

TEST_F(Http, GetRepliesAndStatus) {
    // A server of its own, stopped at the end to read its access log.
    WebServer own;
    writeFile(own.htdocs() + "/static/a.txt", "hello");
    writeFile(own.htdocs() + "/suggest", "[\"a b\"]");
    // Takes the redirect settings from the suite's server, which must happen before the local name
    // below hides it.
    own.extraConfig = server->extraConfig;
    ASSERT_TRUE(own.start());
    // Hides the suite's server, so the table, the loop and the log checks below all work on this
    // test's own one.
    WebServer *server = &own;
    struct Row {
        // The query replaces the %s in the path and is encoded on the way: "/suggest?q=%s" with "a
        // b" is requested as /suggest?q=a%20b, as the access log confirms.
        const char *path, *query;
        int rc;
        std::string body;
    } rows[] = {
        {"/static/a.txt", "", 0, "hello"},
        {"/suggest?q=%s", "a b", 0, "[\"a b\"]"},
        {"/missing", "", HTTP_ERR_REPLY, ""},
        {"/old", "", 0, curl({server->url("/old")})}, // the redirect's own body
    };
    for (const Row &r : rows) {
        int s = connectTo(server->port);
        DataBuffer body;
        // A generous idle limit: a reply must end by its length or the close, not by waiting.
        EXPECT_EQ(HTTP_Get(s, 30, "127.0.0.1", r.path, 0, r.query, &body), r.rc) << r.path;
        EXPECT_EQ(text(body), r.body) << r.path;
        // Reads one byte past the length, also for the refused /missing row, so HTTP_Get has to
        // leave a terminated buffer even when it fails.
        EXPECT_EQ(body.data[body.length], 0);
        MEM_DataFree(&body);
        IOS_CloseConnection(s);
    }
    server->stop(); // writes out the access log
    std::string log = readFile(server->accessLog());
    EXPECT_NE(log.find("\"GET /suggest?q=a%20b HTTP/1.0\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /old HTTP/1.0\" 302"), std::string::npos);
    EXPECT_NE(log.find("\"GET /missing HTTP/1.0\" 404"), std::string::npos);
    EXPECT_NE(log.find("\"Korvella/5.0\""), std::string::npos);
    // The dump of the last accepted exchange, readable by its owner only.
    struct stat st {};
    ASSERT_EQ(stat(debugFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string dump = readFile(debugFile);
    // rfind from position 0 is a prefix test. The dump has to begin with /old, the last row, so
    // the exchanges before it must not remain at the front. It lies in the suite server's
    // directory, because SetUp loaded the configuration from there.
    EXPECT_EQ(dump.rfind("==> REQUEST\nGET /old HTTP/1.0\r\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("Connection: close\r\n\r\n\n==> RESPONSE\n"), std::string::npos);
}

TEST_F(Http, HeadPostAndSoap) {
    int s = connectTo(server->port);
    DataBuffer out;
    ASSERT_EQ(HTTP_Head(s, 30, "127.0.0.1", "/static/%s", 0, "a.txt", &out), 0);
    std::string head = text(out);
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << head;
    // Five bytes is the length of "hello". The header announces it, but the reply must end with
    // the blank line and carry no body.
    EXPECT_NE(head.find("\r\nContent-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
    MEM_DataFree(&out);
    IOS_CloseConnection(s);

    // The body as mode 1 encodes it, and curl's request of the same data, reach the program alike.
    s = connectTo(server->port);
    ASSERT_EQ(HTTP_Post(s, 30, "127.0.0.1", "/cgi/echo.cgi", 1, "application/x-www-form-urlencoded",
                        "name=a b&note='x'/y", &out), 0);
    std::string mine = text(out);
    MEM_DataFree(&out);
    IOS_CloseConnection(s);
    std::string theirs = curl({"--data", "name=a%20b&note=x%2Fy", server->url("/cgi/echo.cgi")});
    EXPECT_EQ(mine, theirs);
    // "name=a b&note='x'/y" becomes "name=a%20b&note=x%2Fy": the space and slash are encoded, the
    // quotes vanish, and & and = stay as separators. That is 10 + 1 + 10 = 21 bytes.
    EXPECT_NE(mine.find("CONTENT_LENGTH=21\n"), std::string::npos) << mine;

    s = connectTo(server->port);
    // Empty data is a success with an empty reply, although the same program echoes its variables
    // when it gets data.
    ASSERT_EQ(HTTP_Post(s, 30, "127.0.0.1", "/cgi/echo.cgi", 1, "text/plain", "", &out), 0);
    EXPECT_EQ(out.length, 0u);
    MEM_DataFree(&out);
    IOS_CloseConnection(s);

    DataBuffer envelope;
    MEM_DataInit(&envelope, 0);
    std::string xml = "<?xml version=\"1.0\"?><Envelope><Body>&amp; 'x'</Body></Envelope>";
    MEM_DataMove(&envelope, static_cast<uint32_t>(xml.size()), xml.data());
    s = connectTo(server->port);
    ASSERT_EQ(HTTP_Soap(s, 30, "127.0.0.1", "/cgi/echo.cgi", "urn:ReadTag", &envelope, &out), 0);
    std::string soap = text(out);
    // The call passes the action without quotes; HTTP_Soap adds them in the header.
    EXPECT_NE(soap.find("REQUEST_METHOD=POST\nCONTENT_TYPE=text/xml\nHTTP_SOAPACTION=\"urn:ReadTag\"\n"),
              std::string::npos)
        << soap;
    // Unlike the form data above, the envelope arrives byte for byte, with its & and quotes
    // untouched.
    EXPECT_NE(soap.find("body=" + xml), std::string::npos);
    MEM_DataFree(&out);
    IOS_CloseConnection(s);
    // A redirect is no answer to a SOAP call.
    s = connectTo(server->port);
    EXPECT_EQ(HTTP_Soap(s, 30, "127.0.0.1", "/old", "urn:x", &envelope, &out), HTTP_ERR_REPLY);
    MEM_DataFree(&out);
    MEM_DataFree(&envelope);
    IOS_CloseConnection(s);
}

TEST_F(Http, SilentPeerEndsAfterTheIdleLimit) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one, and getsockname reads it back for
    // the client.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    // The listen queue completes the connection before accept is called, which lets one thread
    // play both sides.
    int s = connectTo(ntohs(a.sin_port));
    int peer = accept(listener, nullptr, nullptr); // accepted, never answered
    DataBuffer body;
    // The limit is one second here. The peer socket stays open until the call returns, since
    // closing it earlier would end the reply by a close and not by the limit.
    EXPECT_EQ(HTTP_Get(s, 1, "127.0.0.1", "/", 0, "", &body), HTTP_ERR_IO);
    MEM_DataFree(&body);
    IOS_CloseConnection(s);
    close(peer);
    close(listener);
}

TEST(HttpUrls, Split) {
    std::string longRest = "h/" + std::string(1023, 'x');
    struct Row {
        std::string url;
        int rc;
        const char *scheme, *host;
        // A missing port and an explicit 0 both give the scheme's default, 80 or 443. The scheme
        // itself comes back in the case it was written in.
        int port;
        const char *path;
    } rows[] = {
        {"http://h:8080/x/y", 0, "http", "h", 8080, "/x/y"},
        {"h", 0, "http", "h", 80, "/"},
        {"http://h:0", 0, "http", "h", 80, "/"},
        {"HTTP://lib.example/a?b=c", 0, "HTTP", "lib.example", 80, "/a?b=c"},
        {"https://h/x", 0, "https", "h", 443, "/x"},
        {"https://h:8443", 0, "https", "h", 8443, "/"},
        {"https://h:0/", 0, "https", "h", 443, "/"},
        {"httpx://h/x", 2, nullptr, nullptr, 0, nullptr},
        {"ftp://h/x", 2, nullptr, nullptr, 0, nullptr},
        {"gopher://h/x", 1, nullptr, nullptr, 0, nullptr},
        {"http://" + longRest, 3, nullptr, nullptr, 0, nullptr},
        {"http://h/" + std::string(1021, 'x'), 0, "http", "h", 80, nullptr},
    };
    for (const Row &r : rows) {
        char scheme[HTTP_SCHEME_SIZE], host[HTTP_URL_REST + 1], path[HTTP_URL_REST + 1];
        // Starts at a value no row expects, so a call that leaves the port unset fails the
        // comparison.
        int port = -1;
        EXPECT_EQ(HTTP_SplitURL(r.url.c_str(), scheme, host, &port, path), r.rc) << r.url;
        // The outputs are compared after a success only; rows that expect a refusal carry null
        // pointers.
        if (r.rc != 0 || r.scheme == nullptr) continue;
        EXPECT_STREQ(scheme, r.scheme);
        EXPECT_STREQ(host, r.host);
        EXPECT_EQ(port, r.port);
        // Null in the last row, where just the acceptance of the long path matters.
        if (r.path) {
            EXPECT_STREQ(path, r.path);
        }
    }
}

} // namespace
