// The HTTP client over TLS and with chunked replies, against a Python web server on a loopback
// port (tests/https_peer.py) that uses a certificate this test makes with openssl: the
// certificate verified against the CA file setting and the host, refusals without a trusted
// certificate or for another host name, never a request in clear text to a TLS address, and
// chunked bodies decoded (a broken one refused) over both transports.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "server/frame/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/http.h"
#include "web_support.h"

using namespace webtest;

namespace {

// The peer script as a child process, its port read from its first output line.
struct Peer {
    pid_t pid = -1;
    int port = 0;
    Peer(const std::string &log, const std::string &cert = "", const std::string &key = "") {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::string script = std::string(KV_SOURCE_DIR) + "/server/interchange/web/tests/https_peer.py";
            if (cert.empty())
                execl("/usr/bin/python3", "python3", script.c_str(), log.c_str(),
                      static_cast<char *>(nullptr));
            else
                execl("/usr/bin/python3", "python3", script.c_str(), log.c_str(), cert.c_str(),
                      key.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE *f = fdopen(out[0], "r");
        if (f != nullptr && std::fscanf(f, "%d", &port) != 1) port = 0;
        if (f != nullptr) std::fclose(f);
    }
    ~Peer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

class Https : public ::testing::Test {
protected:
    static ScratchDir *dir;
    static std::string cert;
    static void SetUpTestSuite() {
        dir = new ScratchDir;
        cert = dir->path + "/cert.pem";
        // A certificate of its own for the loopback address only (not for "localhost").
        Outcome made = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            dir->path + "/key.pem", "-out", cert, "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_EQ(made.status, 0) << made.out;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    std::string oldCwd;
    // Reads a configuration whose (Files) section holds the lines given.
    void configure(const std::string &files) {
        writeFile(dir->path + "/etc/korvella.cfg", "(Files)\n" + files);
        PAR_FreeCfg();
        ASSERT_EQ(PAR_Config(nullptr), 0);
    }
    void SetUp() override {
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        run({"mkdir", "-p", dir->path + "/bin", dir->path + "/etc"});
        ASSERT_EQ(chdir((dir->path + "/bin").c_str()), 0);
        configure("CAFile=" + cert + "\n");
    }
    void TearDown() override {
        PAR_FreeCfg();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // A GET through HTTP_Connect: the call's result and the body.
    static int get(const char *scheme, const char *host, int port, const char *path,
                   std::string *body) {
        int socket = -1;
        int rc = HTTP_Connect(socket, scheme, host, port, 5);
        if (rc != 0) return rc;
        DataBuffer reply{};
        rc = HTTP_Get(socket, 5, host, path, 0, "", &reply);
        if (body != nullptr) *body = reply.data != nullptr ? std::string(reply.data, reply.length) : "";
        MEM_DataFree(&reply);
        HTTP_Disconnect(socket);
        return rc;
    }
};
ScratchDir *Https::dir = nullptr;
std::string Https::cert;

TEST_F(Https, VerifiedTlsAndChunkedBodies) {
    const std::string tlsLog = dir->path + "/tls.log", plainLog = dir->path + "/plain.log";
    Peer tls(tlsLog, cert, dir->path + "/key.pem");
    Peer plain(plainLog);
    ASSERT_NE(tls.port, 0);
    ASSERT_NE(plain.port, 0);
    struct Case {
        const char *scheme;
        const char *host;
        bool overTls;
        const char *path;
        int rc;
        const char *body;
    } cases[] = {
        {"https", "127.0.0.1", true, "/chunked", 0, "hello chunked world"},
        {"https", "127.0.0.1", true, "/length", 0, "plain"},
        {"https", "127.0.0.1", true, "/broken", HTTP_ERR_REPLY, ""},
        {"https", "127.0.0.1", true, "/missing", HTTP_ERR_REPLY, ""},
        {"HTTPS", "127.0.0.1", true, "/chunked", 0, "hello chunked world"},
        {"http", "127.0.0.1", false, "/chunked", 0, "hello chunked world"},
        {"http", "127.0.0.1", false, "/broken", HTTP_ERR_REPLY, ""},
        // The certificate names 127.0.0.1, not localhost (which reaches the same peer).
        {"https", "localhost", true, "/chunked", HTTP_ERR_TLS, ""},
        // A TLS address whose peer speaks no TLS: refused, and no request goes out in clear.
        {"https", "127.0.0.1", false, "/cleartext", HTTP_ERR_TLS, ""},
    };
    for (const Case &c : cases) {
        std::string body = "unset";
        int rc = get(c.scheme, c.host, c.overTls ? tls.port : plain.port, c.path, &body);
        EXPECT_EQ(rc, c.rc) << c.scheme << " " << c.host << c.path;
        if (rc == 0 || rc == HTTP_ERR_REPLY) {
            EXPECT_EQ(body, c.body) << c.path;
        }
    }
    EXPECT_EQ(readFile(plainLog).find("/cleartext"), std::string::npos) << readFile(plainLog);
    EXPECT_NE(readFile(tlsLog).find("GET /chunked HTTP/1.0"), std::string::npos) << readFile(tlsLog);
    EXPECT_EQ(readFile(tlsLog).find("localhost"), std::string::npos);

    // Without the CA file the system's store does not know the certificate: refused.
    configure("");
    EXPECT_EQ(get("https", "127.0.0.1", tls.port, "/chunked", nullptr), HTTP_ERR_TLS);
    // A CA file that cannot be read is no trust either.
    configure("CAFile=" + dir->path + "/none.pem\n");
    EXPECT_EQ(get("https", "127.0.0.1", tls.port, "/chunked", nullptr), HTTP_ERR_TLS);
    // Nobody listening: the connection's own failure.
    int closed = freeLoopbackPort();
    EXPECT_EQ(get("https", "127.0.0.1", closed, "/", nullptr), HTTP_ERR_IO);
}

} // namespace
