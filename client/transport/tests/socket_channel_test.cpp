// The socket channel against loopback peers: addresses, the kept connection and its probe,
// pieces, failures, and the pump with its cancel.
#include "client/transport/socket_channel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "client/transport/tests/transport_support.h"

namespace {

using Clock = std::chrono::steady_clock;

long Ms(Clock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The gap allowed between two pump calls beyond the round of 100 ms.
constexpr long kMarginMs = 60;

// Each test starts with a fresh channel, default settings and no pump.
class Channel : public testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir);
        SocketCleanup();
        SetSocketPump(nullptr);
    }
    void TearDown() override {
        SetSocketPump(nullptr);
        SocketCleanup();
        ClearRoots();
    }
    TempDir dir;
};

// Records the time of every pump call and cancels once the wait has lasted long enough.
struct PumpLog {
    explicit PumpLog(long cancelAfterMs) : cancelAfter(cancelAfterMs) {}
    void Install() {
        start = Clock::now();
        SetSocketPump([this] {
            Clock::time_point now = Clock::now();
            calls.push_back(now);
            if (!cancelled && Ms(now - start) >= cancelAfter) {
                cancelled = true;
                cancelledAt = now;
                SetSocketCancel(true);
            }
        });
    }
    long LongestGapMs() const {
        long longest = 0;
        for (size_t i = 1; i < calls.size(); ++i)
            longest = std::max(longest, Ms(calls[i] - calls[i - 1]));
        return longest;
    }
    long cancelAfter;
    Clock::time_point start, cancelledAt;
    bool cancelled = false;
    std::vector<Clock::time_point> calls;
};

// A peer that holds the connection open until the client closes it.
void HoldUntilClosed(int fd) {
    char scratch[4096];
    while (read(fd, scratch, sizeof scratch) > 0) {
    }
}

TEST_F(Channel, AddressesArePortedAsTheLibraryDirectoryWritesThem) {
    struct Row {
        const char *address;
        bool valid;
        const char *host;
        int port;
    } rows[] = {
        {"lib.example", true, "lib.example", 80}, {"lib.example:0", true, "lib.example", 80},
        {"10.1.2.3:2068", true, "10.1.2.3", 2068}, {"lib.example:", true, "lib.example", 80},
        {"h:65535", true, "h", 65535},             {"h:65536", false, "h", 0},
        {"h:20x", true, "h", 20},                  {"h:1:2", true, "h", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.address);
        std::string host;
        int port = 0;
        ASSERT_EQ(SplitSocketAddress(r.address, host, port), r.valid);
        EXPECT_EQ(host, r.host);
        if (r.valid) {
            EXPECT_EQ(port, r.port);
        }
    }
}

TEST_F(Channel, ConnectsByDottedAddressAndNameAndTellsUnknownHostsAndRefusals) {
    LoopbackPeer peer(HoldUntilClosed);
    std::string port = std::to_string(peer.port());
    EXPECT_GE(SocketConnect(("127.0.0.1:" + port).c_str()), 0);
    EXPECT_GE(SocketConnect(("localhost:" + port).c_str()), 0);
    EXPECT_TRUE(peer.WaitServed(1)); // the change of address closed the first connection
    EXPECT_EQ(SocketConnect(("no-such-host.invalid:" + port).c_str()), kSocketUnknownHost);

    // A port nobody listens on refuses; the system's reason is recorded.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    close(probe);
    std::string closed = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    EXPECT_EQ(SocketConnect(closed.c_str()), kSocketConnectFailed);
    ASSERT_TRUE(HasSocketError());
    RecordSocketError(__FILE__, __LINE__);
    EXPECT_EQ(LastSocketErrorText(),
              "[Errno=" + std::to_string(ECONNREFUSED) + "]\n" + std::strerror(ECONNREFUSED));
}

TEST_F(Channel, KeptConnectionIsReusedUntilThePeerClosesIt) {
    std::atomic<int> accepted{0};
    std::promise<void> firstClosed;
    LoopbackPeer peer([&](int fd) {
        int n = ++accepted;
        std::string got = ReadBytes(fd, 5);
        WriteBytes(fd, "ok:" + got);
        if (n == 1) return; // the peer ends the first connection after one exchange
        HoldUntilClosed(fd);
    });
    int first = SocketConnect(peer.Address().c_str());
    ASSERT_GE(first, 0);
    EXPECT_EQ(SocketConnect(peer.Address().c_str()), first); // still standing: kept
    ASSERT_EQ(SocketSend(true, first, "hello", 5), 0);
    char reply[8] = {};
    ASSERT_EQ(SocketReceive(true, first, reply, 8), 0);
    EXPECT_EQ(std::string(reply, 8), "ok:hello");
    ASSERT_TRUE(peer.WaitServed(1));

    // The probe sees the peer's close: the next call gets a new connection without an error.
    int second = SocketConnect(peer.Address().c_str());
    ASSERT_GE(second, 0);
    ASSERT_EQ(SocketSend(true, second, "again", 5), 0);
    ASSERT_EQ(SocketReceive(true, second, reply, 8), 0);
    EXPECT_EQ(std::string(reply, 8), "ok:again");
    EXPECT_EQ(accepted.load(), 2);
    EXPECT_FALSE(HasSocketError());
}

TEST_F(Channel, CloseConnectionAndSocketDebugSettingsAreReadAtFirstUse) {
    EXPECT_TRUE(KeepsConnection());
    EXPECT_TRUE(SocketDebugEnabled());
    UseRoots(dir, "[Main]\nCloseConnection = Yes\nSocketDebug = No\n");
    EXPECT_TRUE(KeepsConnection()); // read once: the change waits for the next start
    SocketCleanup();
    EXPECT_FALSE(KeepsConnection());
    EXPECT_FALSE(SocketDebugEnabled());

    // Without keeping, each call opens its own connection.
    std::atomic<int> accepted{0};
    LoopbackPeer peer([&](int fd) {
        ++accepted;
        HoldUntilClosed(fd);
    });
    ASSERT_GE(SocketConnect(peer.Address().c_str()), 0);
    ASSERT_GE(SocketConnect(peer.Address().c_str()), 0);
    ASSERT_GE(SocketConnect(peer.Address().c_str()), 0);
    SocketClose();
    EXPECT_TRUE(peer.WaitServed(3));
    EXPECT_EQ(accepted.load(), 3);
}

TEST_F(Channel, TwentyThousandBytesMoveInPiecesOfAtMost8192) {
    std::string payload(20000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 251);
    std::promise<void> written;
    std::string received;
    LoopbackPeer peer([&](int fd) {
        WriteBytes(fd, payload);
        written.set_value();
        received = ReadBytes(fd, payload.size());
        HoldUntilClosed(fd);
    });
    int fd = SocketConnect(peer.Address().c_str());
    ASSERT_GE(fd, 0);
    written.get_future().wait();
    // All 20,000 bytes wait in the socket: every round moves one piece, so three rounds at least.
    int rounds = 0;
    SetSocketPump([&] { ++rounds; });
    std::vector<char> buffer(payload.size());
    ASSERT_EQ(SocketReceive(true, fd, buffer.data(), static_cast<int32_t>(buffer.size())), 0);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), payload);
    EXPECT_GE(rounds, 3);

    rounds = 0;
    ASSERT_EQ(SocketSend(true, fd, payload.data(), static_cast<int32_t>(payload.size())), 0);
    EXPECT_GE(rounds, 3);
    SocketClose();
    ASSERT_TRUE(peer.WaitServed(1));
    EXPECT_EQ(received, payload);
}

TEST_F(Channel, FailuresGiveTheirCodesAndCloseTheConnection) {
    struct Row {
        const char *name;
        LoopbackPeer::Serve serve;
        bool sending;
        int expected;
    } rows[] = {
        {"peer closes during a receive", [](int fd) { WriteBytes(fd, "12345"); }, false,
         kSocketPeerClosed},
        {"peer resets during a receive", [](int fd) { ResetConnection(fd); }, false,
         kSocketReceiveFailed},
        {"send to a closed peer", [](int fd) { ResetConnection(fd); }, true, kSocketSendFailed},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SocketCleanup();
        LoopbackPeer peer(r.serve);
        int fd = SocketConnect(peer.Address().c_str());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer.WaitServed(1));
        std::vector<char> data(r.sending ? 1 << 20 : 100, 'x');
        // No SIGPIPE: the test process would end here if the send raised it.
        int rc = r.sending ? SocketSend(true, fd, data.data(), static_cast<int32_t>(data.size()))
                           : SocketReceive(true, fd, data.data(), static_cast<int32_t>(data.size()));
        EXPECT_EQ(rc, r.expected);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1); // closed
        if (r.expected != kSocketPeerClosed) {
            ASSERT_TRUE(HasSocketError());
            RecordSocketError(__FILE__, __LINE__);
            EXPECT_EQ(LastSocketErrorText().rfind("[Errno=", 0), 0u);
            EXPECT_NE(LastSocketErrorText().find("]\n"), std::string::npos);
        }
    }
}

TEST_F(Channel, PumpRunsEvery100MsDuringASilentPeerAndItsCancelEndsTheWait) {
    LoopbackPeer peer(HoldUntilClosed);
    int fd = SocketConnect(peer.Address().c_str());
    ASSERT_GE(fd, 0);
    PumpLog log(2000);
    log.Install();
    char buffer[10];
    int rc = SocketReceive(true, fd, buffer, sizeof buffer);
    Clock::time_point ended = Clock::now();
    EXPECT_EQ(rc, kSocketCancelled);
    ASSERT_TRUE(log.cancelled);
    EXPECT_GE(log.calls.size(), 15u);
    EXPECT_LE(log.LongestGapMs(), kSocketRoundMs + kMarginMs);
    EXPECT_LE(Ms(ended - log.cancelledAt), kSocketRoundMs + kMarginMs);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_TRUE(peer.WaitServed(1)); // the cancel closed the connection

    // A send that the peer does not take ends the same way.
    SetSocketPump(nullptr);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    LoopbackPeer stuck([released](int) { released.wait(); });
    fd = SocketConnect(stuck.Address().c_str());
    ASSERT_GE(fd, 0);
    PumpLog sendLog(500);
    sendLog.Install();
    std::vector<char> big(64 << 20, 'y');
    rc = SocketSend(true, fd, big.data(), static_cast<int32_t>(big.size()));
    ended = Clock::now();
    release.set_value();
    EXPECT_EQ(rc, kSocketCancelled);
    EXPECT_LE(sendLog.LongestGapMs(), kSocketRoundMs + kMarginMs);
    EXPECT_LE(Ms(ended - sendLog.cancelledAt), kSocketRoundMs + kMarginMs);
}

TEST_F(Channel, PumpRunsDuringAConnectThatDoesNotCompleteAndTheNextConnectSucceeds) {
    // A listener that never accepts and has no room left: further handshakes are not answered.
    LoopbackPeer full([](int) {}, 0, false);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(full.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fillers;
    bool blocked = false;
    for (int i = 0; i < 16 && !blocked; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) continue;
        pollfd p{fd, POLLOUT, 0};
        blocked = poll(&p, 1, 200) == 0;
    }
    ASSERT_TRUE(blocked) << "the listener's queue did not fill";

    PumpLog log(1000);
    log.Install();
    int rc = SocketConnect(full.Address().c_str());
    Clock::time_point ended = Clock::now();
    EXPECT_EQ(rc, kSocketCancelled);
    ASSERT_TRUE(log.cancelled);
    EXPECT_GE(log.calls.size(), 8u);
    EXPECT_LE(log.LongestGapMs(), kSocketRoundMs + kMarginMs);
    EXPECT_LE(Ms(ended - log.cancelledAt), kSocketRoundMs + kMarginMs);
    for (int fd : fillers) close(fd);

    // After the cancel the next connect is a new one, and it succeeds.
    EXPECT_FALSE(IsSocketCancelled());
    LoopbackPeer good(HoldUntilClosed);
    int fd = SocketConnect(good.Address().c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SocketSend(true, fd, "ping", 4), 0);
}

} // namespace
