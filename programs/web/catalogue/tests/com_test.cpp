// The server call of the web programs against a scripted stand-in on loopback (the bytes it
// receives, replies it makes up, silence, a refused connect) and against the real Server on
// the demo pool (calls, file fetches of plain and gzip data, fetch and take away).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/c01.h"
#include "server/foundation/compress.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/requests/wire/demo_runtime.h"

namespace fs = std::filesystem;

namespace {

using webharness::framed;
using webharness::readFrame;
using webharness::sendAll;
using webharness::StandIn;

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// A reply header (2255 characters) with the error code.
std::string replyHeader(int code) {
    MessageHeader h;
    IFC_IniHdr(&h);
    std::snprintf(h.service, sizeof h.service, "C0111");
    h.error_code = code;
    std::vector<char> buf(3000);
    char *p = buf.data();
    int32_t n = 0;
    IFC_PutHdr(n, p, &h);
    return std::string(buf.data(), static_cast<size_t>(n));
}

class ServerCall : public testing::Test {
protected:
    std::string dir, oldCwd;
    void SetUp() override {
        char tmpl[] = "/tmp/kvcomXXXXXX";
        dir = mkdtemp(tmpl);
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        fs::create_directories(dir + "/bin");
        fs::create_directories(dir + "/etc");
        fs::create_directories(dir + "/tmp");
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        COM_SetLogin(nullptr, nullptr);
    }
    void TearDown() override {
        PAR_FreeCfg();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        fs::remove_all(dir);
    }
    // The web program's configuration: the communication lines given, the rest fixed.
    // Wait: the silence limit, short for the stand-ins; a real Server checking a password
    // under load takes longer.
    void configure(const std::string &communication, int wait = 1) {
        PAR_FreeCfg();
        webharness::writeFile(dir + "/etc/korvella.cfg",
                 "(Communication)\nVersionId = 5.0\n" + communication + "\n(Webapp)\nWait = " +
                     std::to_string(wait) + "\nApplication = ENG\n"
                 "(Directories)\nTemp = " + dir + "/tmp\n(WebMessage)\neng = " + KV_SOURCE_DIR +
                 "/demo/web/messages_eng.txt\n");
        ASSERT_EQ(PAR_Config(nullptr), 0);
    }
    std::string endpoint(int port, int compress = 3) {
        return "Host = 127.0.0.1\nPort = " + std::to_string(port) + "\nCompress = " + std::to_string(compress) + "\n";
    }
};

// The stand-in keeps the request's frame and answers with a frame of payload.
StandIn::Script answer(StandIn *&self, std::string payload, int method = 3) {
    return [&self, payload, method](int fd) {
        std::string frame;
        if (!readFrame(fd, frame)) return;
        self->received = frame;
        sendAll(fd, framed(payload, method));
    };
}

TEST_F(ServerCall, EnvelopeOfBothKindsAndTheReplyWithoutTheServersEnvelope) {
    StandIn *self = nullptr;
    StandIn peer(answer(self, std::string(100, 'E') + "REPLY-RECORD"));
    self = &peer;
    configure(endpoint(peer.port));
    struct Case {
        const char *session;
        std::string envelope;
    } cases[] = {
        {"SESSION-0001", std::string("127.0.0.1           ;WWW;SESSION-0001        ") + std::string(55, ' ')},
        {"", std::string("127.0.0.1           ;WWW;") + std::string(75, ' ')},
        {nullptr, std::string("127.0.0.1           ;WAD;") + std::string(75, ' ')},
    };
    for (const Case &c : cases) {
        char buffer[COM_REPLY_MAX];
        std::string request = "C0101     REQUEST";
        std::memcpy(buffer, request.data(), request.size());
        int32_t length = static_cast<int32_t>(request.size());
        ASSERT_EQ(COM_CallServer(buffer, &length, c.session), 0) << ERR_Form(nullptr);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "REPLY-RECORD");
        ASSERT_GE(peer.received.size(), 12u);
        EXPECT_EQ(peer.received.substr(0, 6), "5.0   ");
        EXPECT_EQ(std::atol(peer.received.substr(6, 6).c_str()), static_cast<long>(peer.received.size() - 12));
        EXPECT_EQ(webharness::payload(peer.received), c.envelope + request);
    }
}

TEST_F(ServerCall, RefusalsAndTransportFailures) {
    StandIn *self = nullptr;
    StandIn peer(answer(self, std::string(100, 'E')));
    self = &peer;
    // A listener that takes the connection and never answers.
    StandIn silent([](int fd) {
        std::string frame;
        readFrame(fd, frame);
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 3000);
    });
    int closedPort = 0;
    {
        StandIn gone([](int) {});
        closedPort = gone.port;
    }
    struct Case {
        const char *what;
        std::string communication;
        int rc;
        const char *text; // in the recorded error, or none
    } cases[] = {
        {"Compress 0", endpoint(peer.port, 0), COM_ERR_COMPRESS, nullptr},
        {"Compress 4", endpoint(peer.port, 4), COM_ERR_COMPRESS, nullptr},
        {"no Compress", "Host = 127.0.0.1\nPort = " + std::to_string(peer.port) + "\n", COM_ERR_COMPRESS, nullptr},
        {"Port 24", endpoint(24), COM_ERR_PORT, nullptr},
        {"a refused connect", endpoint(closedPort), COM_ERR_SERVER, "CONNECT FAILED"},
        {"a silent server", endpoint(silent.port), COM_ERR_SERVER, "Time out"},
    };
    for (const Case &c : cases) {
        configure(c.communication);
        ERR_Clear(nullptr);
        char buffer[COM_REPLY_MAX] = "UNTOUCHED";
        int32_t length = 5;
        EXPECT_EQ(COM_CallServer(buffer, &length, nullptr), c.rc) << c.what;
        EXPECT_STREQ(buffer, "UNTOUCHED") << c.what;
        EXPECT_EQ(length, 5) << c.what;
        std::string form = ERR_Form("%m %%%v");
        if (c.text != nullptr) EXPECT_NE(form.find(c.text), std::string::npos) << c.what << ": " << form;
    }
    // No refusal of the configuration reached the stand-in.
    EXPECT_EQ(peer.accepted.load(), 0);
}

TEST_F(ServerCall, RepliesAtTheBuffersEdges) {
    struct Case {
        const char *what;
        std::string reply; // the whole answer of the stand-in
        int method;
        int rc;
        int32_t length;
        const char *text;
    };
    std::string tooLong = framed(std::string(120, 'x'), 1);
    tooLong.replace(12, 6, "300000"); // a body that would expand beyond the buffers
    std::vector<Case> cases = {
        {"a payload of exactly the envelope", framed(std::string(100, 'E'), 3), 3, 0, 0, nullptr},
        {"an announcement beyond the buffers", "5.0   999999" + std::string(64, 'x'), 3, COM_ERR_SERVER, -1,
         "reply too long"},
        {"an expansion beyond the buffers", tooLong, 1, COM_ERR_SERVER, -1, "reply too long"},
        {"a payload shorter than the envelope", framed(std::string(40, 'E'), 3), 3, COM_ERR_SERVER, -1,
         "reply too short"},
        {"a body closed early", "5.0   000500" + std::string(20, 'x'), 3, COM_ERR_SERVER, -1, "recv()"},
    };
    for (const Case &c : cases) {
        StandIn peer([&c](int fd) {
            std::string frame;
            if (readFrame(fd, frame)) sendAll(fd, c.reply);
        });
        configure(endpoint(peer.port, c.method));
        char buffer[COM_REPLY_MAX] = "UNTOUCHED";
        int32_t length = 9;
        ERR_Clear(nullptr);
        EXPECT_EQ(COM_CallServer(buffer, &length, nullptr), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(length, c.length) << c.what;
        } else {
            EXPECT_STREQ(buffer, "UNTOUCHED") << c.what;
            std::string form = ERR_Form("%m %%%v");
            EXPECT_NE(form.find(c.text), std::string::npos) << c.what << ": " << form;
        }
    }
}

TEST_F(ServerCall, FileChunksOfAStandIn) {
    // The stand-in checks the login first, then sends the file plain ("-").
    for (size_t size : {size_t(200000), size_t(200001), size_t(1)}) {
        std::string data = randomBytes(size, static_cast<unsigned>(size));
        std::string fetch;
        StandIn peer([&](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            sendAll(fd, framed(std::string(100, 'E') + replyHeader(0), 3));
            if (!readFrame(fd, fetch)) return;
            char status[11];
            std::snprintf(status, sizeof status, "-%09zu", size);
            sendAll(fd, std::string(status, 10) + data);
        });
        configure(endpoint(peer.port));
        COM_SetLogin("DESK", "DEMO-DESK");
        std::string target = dir + "/fetched.bin";
        ASSERT_EQ(COM_RecvFile("/some/file.txt", target.c_str(), 0), 0) << size << " " << ERR_Form(nullptr);
        EXPECT_EQ(webharness::readFile(target), data) << size;
        EXPECT_EQ(fetch, "no_ver000017FTP/some/file.txt");
    }
}

TEST_F(ServerCall, FetchRefusalsOfAStandIn) {
    struct Case {
        const char *what;
        std::string login; // the reply header of the user check
        std::string answer;
        std::string target;
        int rc;
    } cases[] = {
        {"PATH", replyHeader(0), "PATH      ", "/f", COM_ERR_FILE},
        {"SIZE", replyHeader(0), "SIZE      ", "/f", COM_ERR_FILE},
        {"a size of 0", replyHeader(0), "-000000000", "/f", COM_ERR_FILE},
        {"a refused login", replyHeader(12), "", "/f", -1},
        {"a target in a missing folder", replyHeader(0), "-000000003abc", "/no/such/folder/f", COM_ERR_LOCAL},
        {"a target too long for the file layer", replyHeader(0), "", "/" + std::string(5000, 'a'), COM_ERR_LOCAL},
        {"gzip data that does not unpack", replyHeader(0), std::string("+000000012\x1f\x8b\x08\x00broken!!", 22), "/f",
         COM_ERR_UNZIP},
    };
    for (const Case &c : cases) {
        StandIn peer([&c](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            sendAll(fd, framed(std::string(100, 'E') + c.login, 3));
            if (readFrame(fd, frame)) sendAll(fd, c.answer);
        });
        configure(endpoint(peer.port));
        std::string target = c.target[0] == '/' && c.target.size() < 100 && c.target.rfind("/no/", 0) != 0
                                 ? dir + c.target
                                 : c.target;
        EXPECT_EQ(COM_RecvFile("/srv/file", target.c_str(), 1), c.rc) << c.what;
        // The gzip temporary is removed after a failure too.
        EXPECT_TRUE(fs::is_empty(dir + "/tmp")) << c.what;
    }
}

// ---- Against the real Server on the demo pool ----

// The demo runtime of the web harness (its web server is not started: the calls are the
// test's own).
webharness::WebRuntime *web = nullptr;
DemoRuntime *demo = nullptr;

class RealServer : public ServerCall {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("web_com_"));
        demo = &web->demo;
    }
    static void TearDownTestSuite() {
        web->stop();
        delete web;
        web = nullptr;
        demo = nullptr;
    }
};

// A login request (C0111) as the web programs send it: the reply header's error code.
int loginCall(const char *user, const char *password, const char *session) {
    C0111Message msg;
    IFC_IniC0111(&msg);
    std::snprintf(msg.header.service, sizeof msg.header.service, "C0111");
    std::snprintf(msg.header.library, sizeof msg.header.library, "L-BIB");
    std::snprintf(msg.header.user_name, sizeof msg.header.user_name, "%s", user);
    std::snprintf(msg.header.user_password, sizeof msg.header.user_password, "%s", password);
    static char buffer[COM_REPLY_MAX];
    char *p = buffer;
    int32_t n = 0;
    IFC_PutC0111(n, p, &msg);
    int rc = COM_CallServer(buffer, &n, session);
    if (rc != 0) return rc;
    MessageHeader h;
    const char *r = buffer;
    IFC_ClientGetHdr(n, r, &h);
    return h.error_code;
}

TEST_F(RealServer, CallsOfBothKindsAreAnswered) {
    configure(endpoint(demo->port), 20);
    EXPECT_EQ(loginCall("DESK", "DEMO-DESK", nullptr), 0) << ERR_Form(nullptr);
    // ";WWW;" without a session is answered too (the server decides what a session needs).
    EXPECT_GE(loginCall("DESK", "DEMO-DESK", ""), 0) << ERR_Form(nullptr);
    EXPECT_NE(loginCall("DESK", "WRONG", nullptr), 0);
}

// All the calls of a run, a file fetch among them, go over one connection; one the server
// closed meanwhile is replaced by a new one.
TEST_F(RealServer, TheCallsOfARunShareOneConnection) {
    configure(endpoint(web->relay.port()), 20);
    CloseConnection();
    web->relay.clear();
    COM_SetLogin("DESK", "DEMO-DESK");
    std::string source = demo->dir() + "/run/print/shared.txt";
    webharness::writeFile(source, "one connection\n");
    EXPECT_EQ(loginCall("DESK", "DEMO-DESK", nullptr), 0) << ERR_Form(nullptr);
    EXPECT_GE(loginCall("DESK", "DEMO-DESK", ""), 0) << ERR_Form(nullptr);
    ASSERT_EQ(COM_RecvFile(source.c_str(), (dir + "/shared.txt").c_str(), 0), 0) << ERR_Form(nullptr);
    EXPECT_EQ(webharness::readFile(dir + "/shared.txt"), "one connection\n");
    EXPECT_EQ(loginCall("DESK", "DEMO-DESK", nullptr), 0) << ERR_Form(nullptr);
    EXPECT_EQ(web->relay.connections().size(), 1u);
    // A stand-in answers once and closes: the next call finds a new connection.
    StandIn *self = nullptr;
    StandIn peer(answer(self, std::string(100, 'E') + "R"));
    self = &peer;
    configure(endpoint(peer.port));
    for (int i = 0; i < 2; ++i) {
        char buffer[COM_REPLY_MAX];
        std::memcpy(buffer, "C0101     X", 11);
        int32_t length = 11;
        EXPECT_EQ(COM_CallServer(buffer, &length, nullptr), 0) << i << " " << ERR_Form(nullptr);
    }
    EXPECT_EQ(peer.accepted.load(), 2);
    CloseConnection();

    // A server that closes the kept connection as the next request arrives, before it answers:
    // the call goes once more on a new connection and is answered there.
    std::atomic<int> served{0};
    StandIn closing([&served](int fd) {
        std::string frame;
        if (!readFrame(fd, frame)) return;
        ++served; // before the reply, which the call waits for
        sendAll(fd, framed(std::string(100, 'E') + "R"));
        readFrame(fd, frame); // the next request, left unanswered
    });
    configure(endpoint(closing.port));
    for (int i = 0; i < 2; ++i) {
        char buffer[COM_REPLY_MAX];
        std::memcpy(buffer, "C0101     X", 11);
        int32_t length = 11;
        EXPECT_EQ(COM_CallServer(buffer, &length, nullptr), 0) << i << " " << ERR_Form(nullptr);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "R") << i;
    }
    EXPECT_EQ(closing.accepted.load(), 2);
    EXPECT_EQ(served.load(), 2);
    CloseConnection();
}

TEST_F(RealServer, FilesArriveWholeAndTakeAwayRemovesThem) {
    configure(endpoint(demo->port), 20);
    COM_SetLogin("DESK", "DEMO-DESK");
    std::string print = demo->dir() + "/run/print";
    struct Case {
        const char *name;
        std::string data;
        int deleteFlag;
    } cases[] = {
        {"chunk.bin", randomBytes(200000, 1), 0},
        {"chunk1.bin", randomBytes(200001, 2), 1},
        {"text.txt", std::string(120000, 'a') + "end\n", 0}, // gzip ("+"), restored byte-equal
        {"small.txt", "a small plain file\n", 1},
    };
    for (const Case &c : cases) {
        std::string source = print + "/" + c.name;
        webharness::writeFile(source, c.data);
        std::string target = dir + "/" + c.name;
        ASSERT_EQ(COM_RecvFile(source.c_str(), target.c_str(), c.deleteFlag), 0) << c.name << " " << ERR_Form(nullptr);
        if (c.deleteFlag == 0) EXPECT_EQ(webharness::run({"cmp", source, target}).status, 0) << c.name;
        EXPECT_EQ(webharness::readFile(target), c.data) << c.name;
        // FTX takes the server's file away, FTP keeps it. The fetch has no acknowledgement:
        // Server removes the file once its last byte has left, so the next call on the same
        // connection is served only after that.
        EXPECT_EQ(loginCall("DESK", "DEMO-DESK", nullptr), 0) << c.name << " " << ERR_Form(nullptr);
        EXPECT_EQ(fs::exists(source), c.deleteFlag == 0) << c.name;
        EXPECT_TRUE(fs::is_empty(dir + "/tmp")) << c.name;
    }
    // A path outside the server's folders: "PATH".
    ERR_Clear(nullptr);
    EXPECT_EQ(COM_RecvFile("/etc/passwd", (dir + "/passwd").c_str(), 0), COM_ERR_FILE);
    EXPECT_NE(std::string(ERR_Form("%v")).find("/etc/passwd"), std::string::npos);
    // Without a user check the server serves no file.
    COM_SetLogin("DESK", "WRONG");
    webharness::writeFile(print + "/kept.txt", "kept\n");
    EXPECT_NE(COM_RecvFile((print + "/kept.txt").c_str(), (dir + "/kept.txt").c_str(), 1), 0);
    EXPECT_TRUE(fs::exists(print + "/kept.txt"));
}

} // namespace
