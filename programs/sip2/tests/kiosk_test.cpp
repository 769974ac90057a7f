// The real Kiosk with the SIP2 test client, against the real Server on the demo pool: the
// status, login and end-of-session messages, error detection with its resend requests, the
// local answers, the line reader on the wire; as a daemon its connection table, machines
// that stall or vanish mid-message, idle rows, the stop signal, a missing Port, Server down.
// Each Kiosk runs on the demo's kiosk.cfg with the keys a test changes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "programs/sip2/tests/kiosk_support.h"
#include "programs/sip2/tests/sip2_support.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

using sip2test::Sip2Client;

DemoRuntime *demo = nullptr;

using Settings = sip2test::KioskSettings;

// A Kiosk on its own folder calling the suite's Server unless the settings say otherwise.
struct Kiosk : sip2test::KioskRun {
    explicit Kiosk(const Settings &settings, bool start = true) : KioskRun(*demo, settings, start) {}
};

class KioskWire : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_kiosk_", false));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        // Kiosk's calls find Server listening.
        WireClient server;
        ASSERT_TRUE(server.open(demo->port));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    static std::string exchange(Sip2Client &client, const std::string &message) {
        std::string answer, why;
        EXPECT_TRUE(client.Exchange(message, answer, &why)) << why << " for " << message;
        return answer;
    }
    static void login(Sip2Client &client) {
        ASSERT_EQ(exchange(client, sip2test::LoginMessage("DESK", "DEMO-DESK")).substr(0, 3), "941");
    }
};

TEST_F(KioskWire, StatusLoginAndEndOfSessionAgainstServer) {
    Kiosk kiosk(Settings{});
    Sip2Client client;
    ASSERT_TRUE(client.open(kiosk.port));
    std::string first = exchange(client, sip2test::StatusMessage());
    kiosk.clock("20260315 1001");
    std::string second = exchange(client, sip2test::StatusMessage());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first.substr(0, 14), "98YYYYYY999003");
    EXPECT_EQ(first.substr(14, 18), "20260315    1000" + first.substr(30, 2));
    EXPECT_EQ(second.substr(14, 16), "20260315    1001");
    EXPECT_EQ(first.substr(32), second.substr(32));
    EXPECT_EQ(first.substr(32), "2.00AOL-BIB|BXYYYYYYYYYNYNYYYY|AMKorvella Demo Library|");

    // A wrong login: 940 and Server's verdict in Kiosk's log.
    EXPECT_EQ(exchange(client, sip2test::LoginMessage("DESK", "WRONG")), "940");
    std::string log = kiosk.log();
    size_t at = log.find(" - SIP2_LOGIN (C0101) ERROR ");
    ASSERT_NE(at, std::string::npos) << log;
    std::string rest = log.substr(at + 28, log.find('\n', at) - at - 28);
    EXPECT_GT(std::atoi(rest.c_str()), 0) << rest;
    EXPECT_NE(rest.find(" ["), std::string::npos);
    EXPECT_GT(rest.size(), rest.find(" [") + 3) << "Server's text";
    EXPECT_EQ(log.find("DEMO-DESK"), std::string::npos);

    // Before a login the status, the resend requests and a line that is no message are
    // answered; a message of a patron closes the connection.
    Sip2Client early;
    ASSERT_TRUE(early.open(kiosk.port));
    EXPECT_EQ(exchange(early, "97"), "97") << "no answer yet to send again";
    std::string status = exchange(early, sip2test::StatusMessage());
    EXPECT_EQ(exchange(early, "97"), status);
    EXPECT_EQ(exchange(early, "96"), "96");
    EXPECT_EQ(exchange(early, "no message"), "no message");
    ASSERT_TRUE(early.SendRaw(sip2test::EndSessionMessage("MAIN", "12345") + "\r"));
    EXPECT_TRUE(early.ClosedByPeer());

    login(client);
    std::string end = exchange(client, sip2test::EndSessionMessage("MAIN", "12345"));
    EXPECT_EQ(end.substr(0, 3), "36Y");
    EXPECT_EQ(end.substr(3, 16), "20260315    1001");
    EXPECT_EQ(end.substr(21), "AOMAIN|AA12345|");
    EXPECT_EQ(kiosk.process.stop(), 0);
    EXPECT_NE(kiosk.process.out().find("SIP2 self-check server"), std::string::npos);
}

TEST_F(KioskWire, ErrorDetectionResendsLocalAnswersAndTheLineReader) {
    Kiosk kiosk(Settings{{{"SelfCheck", "ErrorDetection"}, "Y"}});
    Sip2Client client, other;
    client.errorDetection = other.errorDetection = true;
    ASSERT_TRUE(client.open(kiosk.port));
    ASSERT_TRUE(other.open(kiosk.port));
    client.sequence = 1;
    std::string status = exchange(client, sip2test::StatusMessage());
    EXPECT_EQ(status.substr(status.size() - 9, 5), "AY1AZ");
    login(client);

    // A checksum in lower-case digits is wrong: 96AZFEF6 twice, then 96; the other
    // connection is answered meanwhile, its answer not held back by the resend's second.
    std::string good = client.Protect(sip2test::StatusMessage());
    std::string bad = good.substr(0, good.size() - 4);
    for (char c : good.substr(good.size() - 4))
        bad += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(bad, good);
    ASSERT_TRUE(client.SendRaw(bad + "\r"));
    std::string answer;
    ASSERT_TRUE(other.SendRaw(other.Protect(sip2test::StatusMessage()) + "\r"));
    ASSERT_TRUE(other.ReadAnswer(answer, 900)) << "the other connection waits for the resend";
    EXPECT_EQ(answer.substr(0, 2), "98");
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer, "96AZFEF6");
    ASSERT_TRUE(client.SendRaw(bad + "\r"));
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer, "96AZFEF6");
    ASSERT_TRUE(client.SendRaw(bad + "\r"));
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer, "96");

    // 97 repeats the last answer; 37, 19 and an unknown id.
    std::string last = exchange(client, sip2test::EndSessionMessage("MAIN", "777"));
    ASSERT_TRUE(client.SendRaw("97AZ" + sip2test::Checksum("97AZ") + "\r"));
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer, last);
    std::string fee = exchange(client, sip2test::FeePaidMessage("MAIN", "777"));
    EXPECT_EQ(fee.substr(0, 3), "38N");
    EXPECT_NE(fee.find("AFFees are paid at the desk|"), std::string::npos);
    EXPECT_EQ(exchange(client, sip2test::ItemStatusMessage("MAIN", "B1")).substr(0, 3), "200");
    std::string echo = exchange(client, "02xyzAOMAIN|");
    EXPECT_EQ(echo.substr(0, 12), "02xyzAOMAIN|");

    // The Telnet negotiation, CR LF, NUL bytes, a line of 9000 bytes.
    std::string status2 = client.Protect(sip2test::StatusMessage());
    ASSERT_TRUE(client.SendRaw(std::string("\xFF\xFB\x01\xFF\xFD\x01", 6) + status2.substr(0, 4) +
                               std::string(1, '\0') + status2.substr(4) + "\r\n"));
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer.substr(0, 2), "98");
    EXPECT_TRUE(sip2test::ChecksumGood(answer));
    ASSERT_TRUE(client.SendRaw(std::string(9000, 'a') + "\r"));
    ASSERT_TRUE(client.ReadAnswer(answer));
    EXPECT_EQ(answer, "96AZFEF6");
    std::string after = exchange(client, sip2test::StatusMessage());
    EXPECT_EQ(after.substr(0, 2), "98");
    // The answers end in one CR: the LF of the CR LF above left nothing behind.
    pollfd p{client.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0);
    std::string out = kiosk.process.out();
    EXPECT_NE(out.find("Skipping SIP2 INIT sequence"), std::string::npos);
    std::string log = kiosk.log();
    EXPECT_NE(log.find("Max. number repetitions exceeded"), std::string::npos);
    EXPECT_NE(log.find("Message too long"), std::string::npos);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

TEST_F(KioskWire, AFullTableStalledAndVanishedMachinesDoNotHoldUpTheOthers) {
    Kiosk kiosk(Settings{{{"SelfCheck", "MaxConns"}, "3"}});
    Sip2Client a, b;
    ASSERT_TRUE(a.open(kiosk.port));
    ASSERT_TRUE(b.open(kiosk.port));
    login(a);
    // b sends half a line and goes silent; a is served.
    ASSERT_TRUE(b.SendRaw("9900"));
    EXPECT_EQ(exchange(a, sip2test::StatusMessage()).substr(0, 2), "98");
    // One that resets mid-message and one that closes mid-message.
    for (bool reset : {true, false}) {
        Sip2Client c;
        ASSERT_TRUE(c.open(kiosk.port));
        ASSERT_TRUE(c.SendRaw("99003"));
        if (reset) {
            linger l{1, 0};
            setsockopt(c.fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        c.close();
        EXPECT_EQ(exchange(a, sip2test::StatusMessage()).substr(0, 2), "98");
        EXPECT_TRUE(kiosk.waitFor("Closed Connection", reset ? 1 : 2)) << kiosk.process.out();
    }
    // A machine that ends its side after a message without CR gets the answer, then the close.
    {
        Sip2Client last;
        ASSERT_TRUE(last.open(kiosk.port));
        ASSERT_TRUE(last.SendRaw(sip2test::StatusMessage()));
        shutdown(last.fd(), SHUT_WR);
        std::string answer;
        ASSERT_TRUE(last.ReadAnswer(answer));
        EXPECT_EQ(answer.substr(0, 2), "98");
        EXPECT_TRUE(last.ClosedByPeer());
    }
    EXPECT_TRUE(kiosk.waitFor("Closed Connection", 3));
    // A third connection fills the table; a fourth is refused while the others go on (no
    // row is idle without a login: b's message is under way).
    Sip2Client c, d;
    ASSERT_TRUE(c.open(kiosk.port));
    login(c);
    ASSERT_TRUE(d.open(kiosk.port));
    EXPECT_TRUE(d.ClosedByPeer());
    EXPECT_NE(kiosk.process.err().find("Connection table full - rejecting"), std::string::npos);
    EXPECT_EQ(exchange(a, sip2test::StatusMessage()).substr(0, 2), "98");
    ASSERT_TRUE(b.SendRaw("302.00\r"));
    std::string answer;
    ASSERT_TRUE(b.ReadAnswer(answer));
    EXPECT_EQ(answer.substr(0, 2), "98");
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// With both rows logged in a third connection is refused; a row without a login gives way.
TEST_F(KioskWire, WithTwoRowsAThirdConnectionIsRefusedWhileTheTwoGoOn) {
    Kiosk kiosk(Settings{{{"SelfCheck", "MaxConns"}, "2"}});
    Sip2Client a, b, c;
    ASSERT_TRUE(a.open(kiosk.port));
    ASSERT_TRUE(b.open(kiosk.port));
    login(a);
    login(b);
    ASSERT_TRUE(c.open(kiosk.port));
    EXPECT_TRUE(c.ClosedByPeer());
    EXPECT_NE(kiosk.process.err().find("Connection table full - rejecting"), std::string::npos);
    EXPECT_EQ(exchange(a, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(exchange(b, sip2test::StatusMessage()).substr(0, 2), "98");

    // b ends its session and connects again without a login; a newcomer takes its row.
    b.close();
    ASSERT_TRUE(kiosk.waitFor("Client Closed Connection"));
    Sip2Client again, newcomer;
    ASSERT_TRUE(again.open(kiosk.port));
    EXPECT_EQ(exchange(again, sip2test::StatusMessage()).substr(0, 2), "98");
    ASSERT_TRUE(newcomer.open(kiosk.port));
    login(newcomer);
    EXPECT_TRUE(again.ClosedByPeer());
    EXPECT_NE(kiosk.process.out().find("Idle without login, given to a new connection"),
              std::string::npos);
    EXPECT_EQ(exchange(a, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(kiosk.process.stop(), 0);
}

TEST_F(KioskWire, IdleRowsAndUnfinishedMessagesCloseWhenTheirTimeHasPassed) {
    Kiosk kiosk(Settings{{{"SelfCheck", "MaxIdle"}, "60"}});
    Sip2Client idle, half, busy;
    ASSERT_TRUE(idle.open(kiosk.port));
    ASSERT_TRUE(half.open(kiosk.port));
    ASSERT_TRUE(busy.open(kiosk.port));
    EXPECT_EQ(exchange(idle, sip2test::StatusMessage()).substr(0, 2), "98");
    ASSERT_TRUE(half.SendRaw("9900"));
    EXPECT_EQ(exchange(busy, sip2test::StatusMessage()).substr(0, 2), "98");
    // A minute later nothing has happened; two minutes later both rows are closed.
    kiosk.clock("20260315 1001");
    pollfd p{idle.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 1500), 0);
    kiosk.clock("20260315 1002");
    EXPECT_TRUE(idle.ClosedByPeer());
    EXPECT_TRUE(half.ClosedByPeer());
    std::string out = kiosk.process.out();
    EXPECT_NE(out.find("Timed out [Address=127.0.0.1]"), std::string::npos);
    EXPECT_NE(out.find("Message not ended in time"), std::string::npos);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// With MaxIdle 0 a row that has served a message stays, one that never sent a whole message
// closes once ten seconds have passed since its accept.
TEST_F(KioskWire, WithoutMaxIdleARowThatNeverSendsAMessageIsClosed) {
    Kiosk kiosk(Settings{{{"SelfCheck", "MaxIdle"}, "0"}});
    Sip2Client silent, talking;
    ASSERT_TRUE(silent.open(kiosk.port));
    ASSERT_TRUE(talking.open(kiosk.port));
    EXPECT_EQ(exchange(talking, sip2test::StatusMessage()).substr(0, 2), "98");
    pollfd p{silent.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 1500), 0) << "not closed within its time";
    kiosk.clock("20260315 1001");
    EXPECT_TRUE(silent.ClosedByPeer());
    EXPECT_NE(kiosk.process.out().find("Timed out [Address=127.0.0.1]"), std::string::npos);
    EXPECT_EQ(exchange(talking, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(kiosk.process.stop(), 0);
}

TEST_F(KioskWire, TheStopSignalEndsWithStatusZeroAndFreesThePort) {
    Kiosk kiosk(Settings{});
    Sip2Client client;
    ASSERT_TRUE(client.open(kiosk.port));
    EXPECT_EQ(exchange(client, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(kiosk.process.stop(SIGTERM), 0);
    std::string out = kiosk.process.out();
    EXPECT_NE(out.find("Signal 15 received..."), std::string::npos) << out;
    EXPECT_NE(out.find("Performing shutdown"), std::string::npos);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(kiosk.port));
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    close(s);
}

TEST_F(KioskWire, TheStopSignalDuringAServerCallEndsAfterThatMessage) {
    // A "Server" that takes the call and never answers.
    int mute = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(mute, reinterpret_cast<sockaddr *>(&a), &len), 0);
    ASSERT_EQ(listen(mute, 4), 0);
    Kiosk kiosk(Settings{{{"Communication", "Port"}, std::to_string(ntohs(a.sin_port))},
                 {{"Communication", "Wait"}, "3"}});
    Sip2Client client;
    ASSERT_TRUE(client.open(kiosk.port));
    ASSERT_TRUE(client.SendRaw(sip2test::LoginMessage("DESK", "DEMO-DESK") + "\r"));
    pollfd p{mute, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int call = accept(mute, nullptr, nullptr);
    EXPECT_EQ(kiosk.process.stop(SIGTERM), 0);
    std::string answer;
    EXPECT_TRUE(client.ReadAnswer(answer, 100)) << "the message in hand is answered";
    EXPECT_EQ(answer, "940");
    EXPECT_NE(kiosk.process.out().find("Performing shutdown"), std::string::npos);
    close(call);
    close(mute);
}

namespace {

// A whole frame of the request protocol from a blocking socket (12-byte head, then the body
// its length announces); empty when none came within 10 seconds.
std::string readFrame(int s) {
    std::string frame;
    size_t want = 12;
    while (frame.size() < want) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return "";
        char piece[65536];
        ssize_t n = recv(s, piece, std::min(sizeof piece, want - frame.size()), 0);
        if (n <= 0) return "";
        frame.append(piece, static_cast<size_t>(n));
        if (want == 12 && frame.size() == 12) want += std::stoul(frame.substr(6, 6));
    }
    return frame;
}

bool sendAll(int s, const std::string &bytes) {
    return send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

} // namespace

// A scripted Server between Kiosk and the real one holds machine A's login reply: meanwhile
// machine B's messages are answered at once, and A's answer comes when its reply is let go.
TEST_F(KioskWire, AMachineWaitingForServerHoldsUpNoOtherMachine) {
    int relay = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(relay, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(relay, reinterpret_cast<sockaddr *>(&a), &len), 0);
    ASSERT_EQ(listen(relay, 4), 0);
    Kiosk kiosk(Settings{{{"Communication", "Port"}, std::to_string(ntohs(a.sin_port))}});
    Sip2Client machineA, machineB;
    ASSERT_TRUE(machineA.open(kiosk.port));
    ASSERT_TRUE(machineB.open(kiosk.port));
    ASSERT_TRUE(machineA.SendRaw(sip2test::LoginMessage("DESK", "DEMO-DESK") + "\r"));
    pollfd p{relay, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int call = accept(relay, nullptr, nullptr);
    // A login is two requests on the call's connection: Kiosk's own session start and the
    // machine's. The real Server answers both; the replies stay with the test.
    WireClient server;
    ASSERT_TRUE(server.open(demo->port));
    std::string reply;
    for (int i = 0; i < 2; ++i) {
        std::string request = readFrame(call);
        ASSERT_FALSE(request.empty());
        ASSERT_TRUE(sendAll(server.fd(), request));
        std::string one = readFrame(server.fd());
        ASSERT_FALSE(one.empty());
        reply += one;
    }
    // B is served while A's call waits, twice over.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(exchange(machineB, sip2test::StatusMessage()).substr(0, 2), "98");
    std::string answer;
    EXPECT_FALSE(machineA.ReadAnswer(answer, 0)) << "A's answer waits for its reply";
    ASSERT_TRUE(sendAll(call, reply));
    ASSERT_TRUE(machineA.ReadAnswer(answer));
    EXPECT_EQ(answer, "941");
    close(call);
    close(relay);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

namespace {

// A scripted Server between Kiosk and the real one that holds the replies of the calls the
// test names: it takes Kiosk's calls on each connection Kiosk opens, has the real Server answer
// them, and keeps the replies of the held calls until the test lets them go, so that the calls
// Kiosk has under way can be counted. Held are the machines' logins (the second of each pair on
// a connection that carries logins only), or the requests of one service code.
class HeldServer {
public:
    /// Holds the requests naming code, or with an empty code the machines' logins.
    explicit HeldServer(std::string code = "") : code_(std::move(code)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) == 0 &&
            listen(listener_, 64) == 0)
            port = ntohs(a.sin_port);
    }
    ~HeldServer() {
        for (Link &link : links_)
            close(link.kiosk);
        close(listener_);
    }
    HeldServer(const HeldServer &) = delete;
    HeldServer &operator=(const HeldServer &) = delete;

    int port = 0;

    /// Takes calls until count are held or ms pass without a new one; the number held.
    size_t hold(size_t count, int ms) {
        while (held_.size() < count) {
            std::vector<pollfd> p{{listener_, POLLIN, 0}};
            for (Link &link : links_)
                p.push_back({link.kiosk, POLLIN, 0});
            if (poll(p.data(), p.size(), ms) <= 0) break;
            if ((p[0].revents & POLLIN) != 0) {
                Link link;
                link.kiosk = accept(listener_, nullptr, nullptr);
                link.server = std::make_shared<WireClient>();
                if (link.kiosk >= 0 && link.server->open(demo->port)) links_.push_back(link);
            }
            for (size_t i = 1; i < p.size(); ++i) {
                if ((p[i].revents & (POLLIN | POLLHUP)) == 0) continue;
                Link &link = links_[i - 1];
                std::string request = readFrame(link.kiosk);
                if (request.empty()) continue; // Kiosk closed it: it stays quiet
                std::string reply;
                if (sendAll(link.server->fd(), request)) reply = readFrame(link.server->fd());
                // A machine's login is two requests on its call's connection: Kiosk's own
                // session start, answered at once, and the machine's, whose reply is held.
                bool held = code_.empty() ? link.frames++ % 2 == 1
                                          : request.find(code_, 12) != std::string::npos;
                if (!held) {
                    sendAll(link.kiosk, reply);
                    continue;
                }
                held_.push_back({link.kiosk, reply});
            }
        }
        return held_.size();
    }
    /// Lets the replies of the first n held calls go, one right after the other.
    void release(size_t n) {
        for (; n > 0 && !held_.empty(); --n) {
            sendAll(held_.front().first, held_.front().second);
            held_.erase(held_.begin());
        }
    }

private:
    struct Link {
        int kiosk = -1;
        std::shared_ptr<WireClient> server;
        size_t frames = 0; // requests taken on the connection
    };
    std::string code_;
    int listener_ = -1;
    std::vector<Link> links_;
    std::vector<std::pair<int, std::string>> held_; // Kiosk's connection, the reply it waits for
};

} // namespace

// Kiosk's own count of its calls, printed at its stop: on average while more than 8 messages
// were at their calls, -1 when the notice is missing.
double crowdedCalls(const std::string &out) {
    size_t at = out.find("Server calls under way on average ");
    double all = -1, seconds = 0, crowded = -1, crowdedSeconds = 0;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "Server calls under way on average %lf in %lf s, %lf while more than 8 "
                    "messages were at their calls (%lf s)", &all, &seconds, &crowded, &crowdedSeconds) != 4)
        return -1;
    return crowded;
}

// More messages than call slots wait for a Server that holds its replies: every slot is in
// use and no more; whenever replies go, one by one, two and eight at once, as many waiting
// messages take the slots freed until the queue is empty, and every machine is answered. So
// for the logins, which take turns of their own, and for the other messages (patron
// information); Kiosk's count at its stop has every slot in use while more messages waited.
TEST_F(KioskWire, MoreMessagesThanCallSlotsKeepEverySlotInUseUntilTheQueueIsEmpty) {
    constexpr size_t kMachines = 24;
    constexpr size_t kSlots = 8;
    const std::string patronInformation = "63001" + sip2test::SipDate() + "  Y       AOMAIN|AA20001000000001|ACt|";
    struct Case {
        const char *what;
        const char *held; // the service code held, empty: the logins
    } cases[] = {{"logins", ""}, {"patron information", "C1301"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HeldServer server(c.held);
        ASSERT_NE(server.port, 0);
        // Kiosk waits for its held calls far longer than the test for a call that should come.
        Kiosk kiosk(Settings{{{"Communication", "Port"}, std::to_string(server.port)},
                             {{"Communication", "Wait"}, "60"},
                             {{"SelfCheck", "MaxConns"}, "30"}});
        const bool logins = c.held[0] == 0;
        std::vector<std::unique_ptr<Sip2Client>> machines;
        for (size_t i = 0; i < kMachines; ++i) {
            machines.push_back(std::make_unique<Sip2Client>());
            ASSERT_TRUE(machines.back()->open(kiosk.port));
            ASSERT_TRUE(machines.back()->SendRaw(sip2test::LoginMessage("DESK", "DEMO-DESK") + "\r"));
        }
        if (!logins) {
            // The logins pass; then every machine asks for a patron's information at once.
            std::string answer;
            for (size_t i = 0; i < kMachines; ++i) {
                while (!machines[i]->ReadAnswer(answer, 0)) server.hold(1, 10);
                ASSERT_EQ(answer, "941") << "machine " << i;
            }
            for (auto &machine : machines)
                ASSERT_TRUE(machine->SendRaw(patronInformation + "\r"));
        }
        ASSERT_EQ(server.hold(kSlots, 10000), kSlots);
        EXPECT_EQ(server.hold(kSlots + 1, 300), kSlots) << "no more calls than slots";
        size_t released = 0;
        for (size_t step : {1, 2, 8, 1, 8, 4}) {
            server.release(step);
            released += step;
            size_t expected = std::min(kSlots, kMachines - released);
            EXPECT_EQ(server.hold(expected, 5000), expected)
                << "calls under way after " << released << " replies";
        }
        server.release(kSlots);
        for (size_t i = 0; i < kMachines; ++i) {
            std::string answer;
            EXPECT_TRUE(machines[i]->ReadAnswer(answer)) << "machine " << i;
            EXPECT_EQ(answer.substr(0, logins ? 3 : 2), logins ? "941" : "64") << "machine " << i;
        }
        EXPECT_EQ(kiosk.process.stop(), 0);
        // The slot freed by a reply is taken again in the same instant.
        EXPECT_GT(crowdedCalls(kiosk.process.out()), 7.9) << kiosk.process.out();
    }
}

// Refusals of wrong PINs that Server holds back wait on their machines' connections, not on
// Server: while as many machines as there are call slots wait for theirs (held two seconds
// each, after three wrong PINs from the address before), another machine's message, which
// takes a call slot of the same turns, is answered; each refusal comes later, with CQ N.
TEST_F(KioskWire, HeldBackRefusalsOfWrongPinsHoldNoCallSlot) {
    // The trace shows each message as its task starts, which takes its call turn at once.
    Kiosk kiosk(Settings{{{"SelfCheck", "MaxConns"}, "30"}, {{"SelfCheck", "DebugLevel"}, "1"}});
    const std::string date = sip2test::SipDate();
    auto wrongPin = [&](const std::string &patron) {
        return "23001" + date + "AOMAIN|AA" + patron + "|ACt|ADWRONG|";
    };
    Sip2Client first;
    ASSERT_TRUE(first.open(kiosk.port));
    login(first);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sip2test::Field(exchange(first, wrongPin("20001000000003")), "CQ"), "N");
    constexpr size_t kSlots = 8;
    std::vector<std::unique_ptr<Sip2Client>> refused;
    for (size_t i = 0; i < kSlots; ++i) {
        refused.push_back(std::make_unique<Sip2Client>());
        ASSERT_TRUE(refused.back()->open(kiosk.port));
        login(*refused.back());
    }
    Sip2Client other;
    ASSERT_TRUE(other.open(kiosk.port));
    login(other);
    for (auto &machine : refused)
        ASSERT_TRUE(machine->SendRaw(wrongPin("20001000000001") + "\r"));
    ASSERT_TRUE(kiosk.waitFor("Incoming: 23", 3 + kSlots)) << "every slot taken by a refusal";
    // An item's information: Server's data, the item's title.
    const std::string item = exchange(other, "17" + date + "AOMAIN|AB30001000000001|ACt|");
    EXPECT_EQ(item.substr(0, 2), "18") << item;
    EXPECT_NE(sip2test::Field(item, "AJ"), "") << item;
    std::string answer;
    for (size_t i = 0; i < kSlots; ++i)
        EXPECT_FALSE(refused[i]->ReadAnswer(answer, 0)) << "refusal " << i << " came first";
    for (size_t i = 0; i < kSlots; ++i) {
        ASSERT_TRUE(refused[i]->ReadAnswer(answer)) << i;
        EXPECT_EQ(answer.substr(0, 2), "24") << answer;
        EXPECT_EQ(sip2test::Field(answer, "CQ"), "N") << answer;
    }
    EXPECT_EQ(kiosk.process.stop(), 0);
}

TEST_F(KioskWire, WithoutPortTheStartFailsAndWithServerDownTheLoginIsRefused) {
    {
        Kiosk kiosk(Settings{{{"SelfCheck", "Port"}, ""}});
        EXPECT_EQ(kiosk.process.stop(0), 1);
        EXPECT_EQ(kiosk.process.err(), "Invalid configuration parameter: Port\n");
    }
    Kiosk kiosk(Settings{{{"Communication", "Port"}, std::to_string(WIRE_FreePort())}});
    Sip2Client client;
    ASSERT_TRUE(client.open(kiosk.port));
    EXPECT_EQ(exchange(client, sip2test::LoginMessage("DESK", "DEMO-DESK")), "940");
    EXPECT_EQ(exchange(client, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// A socket from the given loopback address to the port (-1 when the connect fails).
int connectFrom(const char *source, const char *to, int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to, &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Whether the peer closes the socket within ten seconds.
bool closedByPeer(int s) {
    char piece[64];
    for (;;) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return false;
        if (recv(s, piece, sizeof piece, 0) <= 0) return true;
    }
}

// Ten idle connections from an address the filter denies fill no row: each is closed at its
// accept, and an allowed machine is served beside them.
TEST_F(KioskWire, ConnectionsFromADeniedAddressAreClosedAtOnceAndHoldNoRow) {
    Kiosk kiosk(Settings{{{"IpfilterSIP", "Denied"}, "127.0.0.2"}});
    Sip2Client allowed;
    ASSERT_TRUE(allowed.open(kiosk.port)) << "Kiosk listens";
    std::vector<int> denied;
    for (int i = 0; i < 10; ++i) {
        int s = connectFrom("127.0.0.2", "127.0.0.1", kiosk.port);
        ASSERT_GE(s, 0);
        denied.push_back(s);
    }
    for (int s : denied)
        EXPECT_TRUE(closedByPeer(s));
    login(allowed);
    Sip2Client later;
    ASSERT_TRUE(later.open(kiosk.port));
    EXPECT_EQ(exchange(later, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_EQ(exchange(allowed, sip2test::StatusMessage()).substr(0, 2), "98");
    std::string err = kiosk.process.err();
    EXPECT_NE(err.find("Denying Access to Client Address 127.0.0.2 - rejecting"), std::string::npos);
    EXPECT_EQ(err.find("Connection table full"), std::string::npos) << err;
    EXPECT_EQ(kiosk.process.out().find("Initialized from Address 127.0.0.2"), std::string::npos);
    for (int s : denied)
        close(s);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// Kiosk listens on the configured address only; an address that is none stops the start.
TEST_F(KioskWire, KioskListensOnItsConfiguredAddressOnly) {
    {
        Kiosk kiosk(Settings{{{"SelfCheck", "Listen"}, "127.0.0.300"}});
        EXPECT_EQ(kiosk.process.stop(0), 1);
        EXPECT_EQ(kiosk.process.err(), "Invalid configuration parameter: Listen\n");
    }
    Kiosk kiosk(Settings{{{"SelfCheck", "Listen"}, "127.0.0.1"}});
    Sip2Client local;
    ASSERT_TRUE(local.open(kiosk.port));
    EXPECT_EQ(exchange(local, sip2test::StatusMessage()).substr(0, 2), "98");
    int other = connectFrom("127.0.0.1", "127.0.0.2", kiosk.port);
    EXPECT_LT(other, 0) << "nothing listens on 127.0.0.2";
    if (other >= 0) close(other);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// Kiosk's resident memory in kB (VmRSS).
long residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A line of 512 MB is dropped as it arrives and answered with one resend request; Kiosk's
// memory stays where it was, while the connection lasts and after it closed.
TEST_F(KioskWire, AHugeLineIsDroppedAsItArrivesAndLeavesNoMemoryBehind) {
    // A sanitizer build keeps freed memory aside for a while; Kiosk's own is measured.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizer + (sanitizer.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    Kiosk kiosk(Settings{});
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    Sip2Client client;
    ASSERT_TRUE(client.open(kiosk.port));
    std::string piece(1 << 20, 'a');
    long start = residentKb(kiosk.process.pid());
    ASSERT_GT(start, 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(client.SendRaw(piece)) << i;
    ASSERT_TRUE(client.SendRaw("\r"));
    std::string answer;
    ASSERT_TRUE(client.ReadAnswer(answer, 60000));
    EXPECT_EQ(answer, "96");
    EXPECT_EQ(exchange(client, sip2test::StatusMessage()).substr(0, 2), "98");
    EXPECT_LT(residentKb(kiosk.process.pid()) - start, 2048) << "while the connection lasts";
    client.close();
    ASSERT_TRUE(kiosk.waitFor("Client Closed Connection"));
    EXPECT_LT(residentKb(kiosk.process.pid()) - start, 2048) << "after the close";
    EXPECT_NE(kiosk.log().find("Message too long"), std::string::npos);
    EXPECT_EQ(kiosk.process.stop(), 0);
}

// How often Server's standard error shows text, waiting up to 30 s for count of them.
bool serverShows(const std::string &text, size_t count) {
    for (int i = 0; i < 600; ++i) {
        std::string err = demo->server.err();
        size_t n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1))
            ++n;
        if (n >= count) return true;
        poll(nullptr, 0, 50);
    }
    return false;
}

// One machine's wrong logins pause that machine alone: Kiosk's user, marked as a front end,
// opens each login's call, so Server counts the failures by the machine's address. Meanwhile
// another machine's login (a user never verified before), a logged-in machine's message and a
// staff client on Kiosk's host are answered, not refused as from a paused address.
TEST_F(KioskWire, OneMachinesWrongLoginsPauseNoOtherMachine) {
    Kiosk kiosk(Settings{{{"IpfilterSIP", "Allowed"}, "127.0.0.\\*"}});
    Sip2Client loggedIn, guesser, other;
    ASSERT_TRUE(loggedIn.open(kiosk.port, 10000, "127.0.0.1", "127.0.0.21"));
    login(loggedIn);
    ASSERT_TRUE(guesser.open(kiosk.port, 10000, "127.0.0.1", "127.0.0.22"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(exchange(guesser, sip2test::LoginMessage("ACQ", "WRONG")), "940");
    // The fifth wrong login holds the machine for 2 s: the others ask meanwhile.
    ASSERT_TRUE(guesser.SendRaw(sip2test::LoginMessage("ACQ", "WRONG") + "\r"));
    ASSERT_TRUE(serverShows("User check of 'ACQ' from 127.0.0.1", 5)) << demo->server.err();
    ASSERT_TRUE(other.open(kiosk.port, 10000, "127.0.0.1", "127.0.0.23"));
    EXPECT_EQ(exchange(other, sip2test::LoginMessage("CATALOGUER", "DEMO-CAT")).substr(0, 3), "941");
    std::string item = exchange(loggedIn, "1720260315    100000AOMAIN|AB30001000000001|ACt|");
    EXPECT_EQ(item.substr(0, 2), "18");
    WireClient staff;
    ASSERT_TRUE(staff.open(demo->port));
    WireLogin sys{.application = "LENDER", .user = "SYS", .password = "DEMO-ADMIN"};
    WireReply reply;
    ASSERT_TRUE(staff.call(sys, WIRE_Header(sys, "C0111", ""), reply));
    EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    std::string answer;
    ASSERT_TRUE(guesser.ReadAnswer(answer));
    EXPECT_EQ(answer.substr(0, 3), "940");
    std::string err = demo->server.err();
    EXPECT_NE(err.find("'ACQ' from 127.0.0.1/127.0.0.22 failed (125), 5 in a row"), std::string::npos) << err;
    EXPECT_EQ(err.find("refused unverified"), std::string::npos) << err;
    EXPECT_EQ(kiosk.log().find("(C1303) ERROR"), std::string::npos) << kiosk.log();
    EXPECT_EQ(kiosk.process.stop(), 0);
}

} // namespace
