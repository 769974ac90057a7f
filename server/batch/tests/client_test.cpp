// The client call against peers of the test on loopback: a scripted server that records the
// frame it gets and answers with a given one, a listener that never answers, a closed port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/core/client/clt.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"
#include "server/foundation/exm.h"
#include "server/foundation/par.h"

namespace {

using battest::DemoRuntime;

int listener(int *port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

bool readAll(int s, char *p, size_t n) {
    while (n > 0) {
        ssize_t got = read(s, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Accepts one call, keeps its frame and answers with reply as it is.
struct ScriptedServer {
    int sock = -1;
    int port = 0;
    std::string received;
    std::thread worker;

    explicit ScriptedServer(std::string reply) {
        DemoRuntime::get();
        sock = listener(&port);
        worker = std::thread([this, reply] {
            // A call that never connects must not hold the test up.
            pollfd p{sock, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return;
            int c = accept(sock, nullptr, nullptr);
            if (c < 0) return;
            char head[12];
            if (readAll(c, head, 12)) {
                size_t n = static_cast<size_t>(std::atol(std::string(head + 6, 6).c_str()));
                std::string body(n, '\0');
                if (readAll(c, body.data(), n)) received = std::string(head, 12) + body;
            }
            (void)!write(c, reply.data(), reply.size());
            close(c);
        });
    }
    ~ScriptedServer() {
        if (worker.joinable()) worker.join();
        close(sock);
    }
};

std::string frameOf(const std::string &payload) {
    char head[13];
    std::snprintf(head, sizeof head, "REPLY %06zu", payload.size());
    return head + payload;
}

// How a connection of the keeping peer ends at the request after those it answers.
enum class Ending {
    Dropped,   // ended without a byte of the reply
    FirstByte, // ended after the reply's first byte
    Silent,    // never answered, left open
};

// Serves the connections it accepts in turn: the k-th answers answered[k] requests (echoing
// each request's envelope and body as the reply, so that a reply shows its request) and then
// ends as ending[k] at the next; connections beyond the lists answer every request.
struct KeepingPeer {
    int sock = -1;
    int port = 0;
    std::vector<int> answered;
    std::vector<Ending> ending;
    std::mutex lock;
    int accepted = 0;
    std::vector<std::string> requests; // the bodies received, in order
    std::thread worker;
    int wake[2] = {-1, -1};

    KeepingPeer(std::vector<int> answers, std::vector<Ending> endings)
        : answered(std::move(answers)), ending(std::move(endings)) {
        DemoRuntime::get();
        sock = listener(&port);
        if (pipe(wake) != 0) return;
        worker = std::thread([this] { serve(); });
    }
    ~KeepingPeer() {
        (void)!write(wake[1], "x", 1);
        if (worker.joinable()) worker.join();
        close(sock);
        close(wake[0]);
        close(wake[1]);
    }
    // n bytes of c; false when the connection ends first or the peer is told to stop.
    bool take(int c, char *p, size_t n) {
        while (n > 0) {
            pollfd fds[2] = {{wake[0], POLLIN, 0}, {c, POLLIN, 0}};
            if (poll(fds, 2, 20000) <= 0 || fds[0].revents != 0) return false;
            ssize_t got = read(c, p, n);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    void serve() {
        std::vector<int> open;
        for (;;) {
            int c = -1;
            {
                pollfd p[2] = {{wake[0], POLLIN, 0}, {sock, POLLIN, 0}};
                if (poll(p, 2, 20000) <= 0 || p[0].revents != 0) break;
                c = accept(sock, nullptr, nullptr);
            }
            if (c < 0) break;
            open.push_back(c);
            size_t k = 0;
            {
                std::lock_guard<std::mutex> hold(lock);
                k = static_cast<size_t>(accepted++);
            }
            int answers = k < answered.size() ? answered[k] : 1 << 30;
            for (int served = 0;; ++served) {
                char head[12];
                if (!take(c, head, 12)) break;
                size_t n = static_cast<size_t>(std::atol(std::string(head + 6, 6).c_str()));
                std::string body(n, '\0');
                if (!take(c, body.data(), n)) break;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    requests.push_back(body.substr(std::min<size_t>(100, n)));
                }
                std::string reply = frameOf(body);
                if (served < answers) {
                    (void)!write(c, reply.data(), reply.size());
                    continue;
                }
                if (ending[k] == Ending::FirstByte) (void)!write(c, reply.data(), 1);
                // The end of the peer's sending (closed later): closing now would reset
                // the connection while requests are unread, and the client might lose the
                // replies it has not read yet.
                if (ending[k] != Ending::Silent) shutdown(c, SHUT_WR);
                break;
            }
        }
        for (int c : open)
            close(c);
    }
    int connections() {
        std::lock_guard<std::mutex> hold(lock);
        return accepted;
    }
};

std::string envelope() { return std::string(100, 'E'); }

// The section of the calls, set anew by each test.
void section(const std::string &host, int port, int wait = 1) {
    DemoRuntime::get();
    MSG_Get("ENG");
    PAR_PutParm(COMM.config_set, "CltTest", "Host", host.c_str());
    PAR_PutParm(COMM.config_set, "CltTest", "Port", std::to_string(port).c_str());
    PAR_PutParm(COMM.config_set, "CltTest", "VersionId", "KV0100");
    PAR_PutParm(COMM.config_set, "CltTest", "Wait", std::to_string(wait).c_str());
    // The scripted peers answer plain frames unless a test names a method (the demo's
    // configuration compresses consortium calls).
    PAR_PutParm(COMM.config_set, "Communication", "Compress", "0");
}

void compress(int method) {
    PAR_PutParm(COMM.config_set, "Communication", "Compress", std::to_string(method).c_str());
}

const char *application = "BAT";

struct Call {
    int rc;
    std::string reply;
    std::string log; // the batch log lines the call added
};

// The call's result and the batch log lines it added; run makes the call and gives its result.
template <class Run> Call logged(Run run) {
    std::string logPath = DemoRuntime::get().dir() + "/run/util.log";
    size_t before = DemoRuntime::read(logPath).size();
    ClientServices saved = CLT_Services;
    CLT_Services.application = [] { return application; };
    testing::internal::CaptureStdout();
    BAT_MsgOpen(nullptr);
    Call out{run(), "", ""};
    BAT_MsgClose();
    testing::internal::GetCapturedStdout();
    CLT_Services = saved;
    std::string log = DemoRuntime::read(logPath);
    out.log = log.size() > before ? log.substr(before) : "";
    return out;
}

// One call on a new connection, or on kept when it is given.
Call call(const std::string &request, int32_t capacity = CLT_REPLY_MAX, ClientConnection *kept = nullptr) {
    std::string buffer(CLT_BUFFER, '\0');
    std::memcpy(buffer.data(), request.data(), std::min(request.size(), buffer.size()));
    int32_t length = static_cast<int32_t>(request.size());
    Call out = logged([&] {
        return kept != nullptr ? CLT_CallServerKept(*kept, buffer.data(), &length, "CltTest", capacity)
                               : CLT_CallServer(buffer.data(), &length, "CltTest", capacity);
    });
    compress(0);
    if (out.rc == 0) out.reply = buffer.substr(0, static_cast<size_t>(length));
    return out;
}

TEST(ClientCall, FramesTheEnvelopeAndRequestAndHandsBackTheReplyWithoutItsEnvelope) {
    struct Row {
        const char *app;
        const char *ids; // bytes 20 to 24 of the envelope
    } rows[] = {{"BAT", ";BAT;"}, {"WW", "; WW;"}, {"CAT", ";CAT;"},
                // Codes of more than three places (a job run for such a client) go as BAT, not
                // cut to a code no partner knows.
                {"UTIL", ";BAT;"}, {"LENDER", ";BAT;"}};
    for (const Row &row : rows) {
        ScriptedServer peer(frameOf(envelope() + "HEADER+REPLY"));
        section("127.0.0.1", peer.port);
        compress(0);
        application = row.app;
        Call c = call("REQUEST-BYTES");
        EXPECT_EQ(c.rc, 0) << c.log;
        EXPECT_EQ(c.reply, "HEADER+REPLY");
        std::string host = "127.0.0.1" + std::string(11, ' ');
        std::string expected = "KV0100000113" + host + row.ids + std::string(75, ' ') + "REQUEST-BYTES";
        peer.worker.join();
        EXPECT_EQ(peer.received, expected) << row.app;
    }
    application = "BAT";
}

TEST(ClientCall, NamesTheSessionIdAfterTheApplicationIdUntilItIsCleared) {
    // 20 characters after ";BAT;"; a longer id is cut, and a cleared one leaves blanks.
    const char *ids[] = {"SESSION0123456789ABC", "SESSION0123456789ABCDEF", nullptr};
    const std::string sent[] = {"SESSION0123456789ABC", "SESSION0123456789ABC", std::string(20, ' ')};
    for (int i = 0; i < 3; ++i) {
        ScriptedServer peer(frameOf(envelope() + "REPLY"));
        section("127.0.0.1", peer.port);
        compress(0);
        CLT_SetSession(ids[i]);
        Call c = call("REQUEST");
        EXPECT_EQ(c.rc, 0) << c.log;
        peer.worker.join();
        ASSERT_GE(peer.received.size(), 12u + 45u);
        EXPECT_EQ(peer.received.substr(12 + 20, 25), ";BAT;" + sent[i]) << i;
    }
    CLT_SetSession(nullptr);
}

TEST(ClientCall, CompressesRequestAndExpandsReplyWithTheCommonMethod) {
    std::string payload = envelope() + "REPLY" + std::string(300, ' ') + "END";
    char packed[1024];
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed, 1);
    ASSERT_GT(n, 0);
    ScriptedServer peer(frameOf(std::string(packed, static_cast<size_t>(n))));
    section("127.0.0.1", peer.port);
    compress(1);
    Call c = call("REQ" + std::string(200, ' ') + "X");
    EXPECT_EQ(c.rc, 0) << c.log;
    EXPECT_EQ(c.reply, "REPLY" + std::string(300, ' ') + "END");
    peer.worker.join();
    ASSERT_GT(peer.received.size(), 12u);
    EXPECT_LT(peer.received.size(), 12u + 100u + 204u); // the blanks went compressed
    char plain[4096];
    int32_t m = CPR_Decompress(peer.received.data() + 12, static_cast<int32_t>(peer.received.size() - 12),
                               plain, 0, 1, sizeof plain);
    ASSERT_EQ(m, 100 + 204);
    EXPECT_EQ(std::string(plain + 100, 204), "REQ" + std::string(200, ' ') + "X");
}

TEST(ClientCall, TransportFailuresAreLoggedAndGiveMinus32) {
    int silentPort = 0;
    int silent = listener(&silentPort); // accepts through its backlog, never answers
    int closed = 0;
    close(listener(&closed));
    struct Row {
        std::string host;
        int port;
        const char *text;
    } rows[] = {
        {"127.0.0.1", 24, "PORT INVALID"},
        {"", silentPort, "HOST INVALID"},
        {"127.0.0.1", closed, "CONNECT FAILED"},
        {"127.0.0.1", silentPort, "Recv Time out"},
        {"no-such-host.invalid", silentPort, "HOST NOT FOUND"},
    };
    for (const Row &row : rows) {
        section(row.host, row.port);
        Call c = call("REQ");
        EXPECT_EQ(c.rc, -32) << row.text;
        EXPECT_NE(c.log.find("Call to the other server failed: " + std::string(row.text)), std::string::npos)
            << row.text << ": " << c.log;
    }
    close(silent);
}

TEST(ClientCall, AKeptConnectionClosedBeforeTheReplyBeginsIsNoFailureAndTheRequestGoesAgain) {
    // The peer's first connection answers one request and ends at the second.
    struct Row {
        Ending ending;
        int rc;          // of the second call
        int connections; // the peer has seen
        const char *log; // the second call's line, or nothing
    } rows[] = {
        {Ending::Dropped, 0, 2, nullptr},          // sent again on a new connection
        {Ending::FirstByte, -32, 1, "recv()"},     // the reply had begun: not sent again
        {Ending::Silent, -32, 1, "Recv Time out"}, // a time-out is no close: not sent again
    };
    for (const Row &row : rows) {
        KeepingPeer peer({1}, {row.ending});
        section("127.0.0.1", peer.port);
        ClientConnection kept;
        Call first = call("FIRST", CLT_REPLY_MAX, &kept);
        ASSERT_EQ(first.rc, 0) << first.log;
        EXPECT_EQ(first.reply, "FIRST");
        Call second = call("SECOND", CLT_REPLY_MAX, &kept);
        EXPECT_EQ(second.rc, row.rc) << second.log;
        if (row.rc == 0) {
            EXPECT_EQ(second.reply, "SECOND");
            EXPECT_EQ(second.log, "");
            EXPECT_GE(kept.socket, 0); // the new connection is kept
        } else {
            EXPECT_NE(second.log.find(row.log), std::string::npos) << second.log;
            EXPECT_LT(kept.socket, 0);
        }
        CLT_CloseKept(kept);
        EXPECT_EQ(peer.connections(), row.connections) << second.log;
    }
}

TEST(ClientCall, PipelinedRequestsGetTheirRepliesInOrderUntilTheFirstFailure) {
    struct Row {
        std::vector<int> answered; // per connection of the peer, then its ending
        std::vector<Ending> ending;
        bool warm;       // a single call kept the connection before
        int requests;    // pipelined
        int rc, ok;      // the call's result and the exchanges answered
        int connections; // the peer has seen
    } rows[] = {
        {{}, {}, false, 3 * CLT_PIPELINE + 2, 0, 3 * CLT_PIPELINE + 2, 1},
        {{3}, {Ending::FirstByte}, false, 6, -32, 3, 1},
        {{3}, {Ending::Dropped}, false, 6, -32, 3, 1}, // a new connection: nothing again
        {{1}, {Ending::Dropped}, true, 4, 0, 4, 2},    // closed while kept: all again
    };
    for (const Row &row : rows) {
        KeepingPeer peer(row.answered, row.ending);
        section("127.0.0.1", peer.port);
        ClientConnection kept;
        if (row.warm) ASSERT_EQ(call("WARM", CLT_REPLY_MAX, &kept).rc, 0);
        std::vector<ClientExchange> calls(static_cast<size_t>(row.requests));
        for (size_t i = 0; i < calls.size(); ++i)
            calls[i].request = "REQUEST-" + std::to_string(i);
        Call c = logged([&] { return CLT_CallServerPipelined(kept, calls, "CltTest"); });
        EXPECT_EQ(c.rc, row.rc) << c.log;
        for (size_t i = 0; i < calls.size(); ++i) {
            bool answered = static_cast<int>(i) < row.ok;
            EXPECT_EQ(calls[i].result, answered ? 0 : -32) << i;
            EXPECT_EQ(calls[i].reply, answered ? calls[i].request : "") << i;
        }
        EXPECT_EQ(kept.socket >= 0, row.rc == 0);
        CLT_CloseKept(kept);
        EXPECT_EQ(peer.connections(), row.connections);
    }
}

TEST(ClientCall, PortInvalidMakesNoConnectionAttempt) {
    int port = 0;
    int s = listener(&port);
    section("127.0.0.1", 24);
    PAR_PutParm(COMM.config_set, "CltTest", "Port", "24");
    EXPECT_EQ(call("REQ").rc, -32);
    // Nothing waits in the listener's backlog: an accept would block, so poll it.
    timeval tv{0, 0};
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    EXPECT_EQ(select(s + 1, &set, nullptr, nullptr, &tv), 0);
    close(s);
}

TEST(ClientCall, RefusesRequestsAndRepliesTooLongForItsBuffers) {
    // A request that cannot fit: refused before any connection.
    section("127.0.0.1", 24);
    Call big = call(std::string(CLT_BUFFER - 100, 'R'));
    EXPECT_EQ(big.rc, -32);
    EXPECT_NE(big.log.find("REQUEST TOO LONG"), std::string::npos) << big.log;
    EXPECT_EQ(big.log.find("PORT INVALID"), std::string::npos);

    // A reply frame that announces more than the frame buffer: refused before it is read.
    {
        ScriptedServer peer("REPLY 999999" + envelope());
        section("127.0.0.1", peer.port);
        Call c = call("REQ");
        EXPECT_EQ(c.rc, -32);
        EXPECT_NE(c.log.find("REPLY TOO LONG 999999"), std::string::npos) << c.log;
    }
    // A reply larger than the caller's buffer: refused, the buffer untouched past it.
    {
        ScriptedServer peer(frameOf(envelope() + std::string(64, 'r')));
        section("127.0.0.1", peer.port);
        Call c = call("REQ", 32);
        EXPECT_EQ(c.rc, -32);
        EXPECT_NE(c.log.find("REPLY TOO LONG"), std::string::npos) << c.log;
    }
}

TEST(ClientCall, EncryptsWithTheSectionsDesKeyAndNeverSendsInClearWithoutIt) {
    std::string keyFile = DemoRuntime::get().write("run/clt.key", "KEY1234\n");
    std::string payload = envelope() + "SECRET-REPLY";
    std::vector<char> sealed(4096);
    int32_t n = 0;
    ASSERT_EQ(ENC_Encrypt(payload.data(), static_cast<int32_t>(payload.size()), sealed.data(), n, 2,
                          "KEY1234", 4096),
              0);
    ScriptedServer peer(frameOf(std::string(sealed.data(), static_cast<size_t>(n))));
    section("127.0.0.1", peer.port);
    PAR_PutParm(COMM.config_set, "CltTest", "Encryption", "2");
    PAR_PutParm(COMM.config_set, "CltTest", "DESKey", keyFile.c_str());
    Call c = call("SECRET-REQUEST");
    EXPECT_EQ(c.rc, 0) << c.log;
    EXPECT_EQ(c.reply, "SECRET-REPLY");
    peer.worker.join();
    ASSERT_GT(peer.received.size(), 12u);
    EXPECT_EQ(peer.received.find("SECRET"), std::string::npos);
    std::vector<char> plain(4096);
    int32_t m = 0;
    ASSERT_EQ(ENC_Decrypt(peer.received.data() + 12, static_cast<int32_t>(peer.received.size() - 12),
                          plain.data(), m, 2, "KEY1234", 4096),
              0);
    EXPECT_EQ(std::string(plain.data() + 100, static_cast<size_t>(m) - 100), "SECRET-REQUEST");

    // Encryption asked for, the key file missing: refused before any connection.
    PAR_PutParm(COMM.config_set, "CltTest", "DESKey", (keyFile + ".gone").c_str());
    PAR_PutParm(COMM.config_set, "CltTest", "Port", "24");
    Call refused = call("SECRET-REQUEST");
    EXPECT_EQ(refused.rc, -32);
    EXPECT_NE(refused.log.find("DES KEY MISSING"), std::string::npos) << refused.log;
    EXPECT_EQ(refused.log.find("PORT INVALID"), std::string::npos);
    PAR_PutParm(COMM.config_set, "CltTest", "Encryption", "0");
}

// UPLOAD takes bytes that are no reply to its request as no answer: -32 with Util 190, and the
// entry stays queued for the next run (it was removed as if the partner had taken it).
TEST(ClientCall, UploadKeepsTheEntryWhenThePartnersReplyDoesNotDecode) {
    ScriptedServer peer(frameOf(envelope() + "NOT A REPLY"));
    const std::string queue = DemoRuntime::get().dir() + "/run/upload_undecoded.exm";
    ASSERT_EQ(EXM_Init(queue.c_str(), 94), 0);
    char entry[128];
    std::snprintf(entry, sizeof entry, "%-16s%02d%-5s%c%-5s %09ld %-5s    %s", "2026122905000000", 0,
                  "V-BIB", '1', "Z-BIB", 1L, "", "VID0000001");
    ASSERT_EQ(EXM_Write(queue.c_str(), entry), 0);
    PAR_PutParm(COMM.config_set, "Files", "MessUpload", queue.c_str());
    for (const auto &[key, value] : {std::pair<const char *, std::string>{"Host", "127.0.0.1"},
                                     {"Port", std::to_string(peer.port)},
                                     {"VersionId", "KV0100"},
                                     {"Wait", "1"},
                                     {"User", "SYS"},
                                     {"Password", "DEMO-ADMIN"}})
        PAR_PutParm(COMM.config_set, "Consort", key, value.c_str());
    compress(0);
    battest::BatchRun r = DemoRuntime::get().run("SYS", "DEMO-ADMIN", "UPLOAD POOL=L");
    EXPECT_EQ(r.result, -32) << r.protocol;
    std::string log = DemoRuntime::read(DemoRuntime::get().dir() + "/run/util.log");
    EXPECT_NE(log.find("REPLY INVALID"), std::string::npos) << log;
    char left[128];
    int32_t number = 0;
    EXPECT_EQ(EXM_Read(queue.c_str(), left, sizeof left, &number), 0) << "the entry is gone";
    PAR_DelParm(COMM.config_set, "Files", "MessUpload", 1);
}

} // namespace
