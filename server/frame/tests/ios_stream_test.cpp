// The non-blocking steps of the loops: one read (also with the time its bytes came), the
// pending output, one accept and the listener's rest after a failing accept.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/frame/tests/socket_pair.h"

namespace {

TEST(IosStream, OneReadTellsBytesNothingAndTheEnd) {
    struct Case {
        const char *name;
        std::string sent;
        bool peerCloses;
        int32_t want;
        int32_t result;
    } cases[] = {
        {"bytes waiting", "HEAD01", false, 64, 6},
        {"more than asked", "ABCDEFGH", false, 3, 3},
        {"nothing yet", "", false, 64, IOS_AGAIN},
        {"the peer closed", "", true, 64, 0},
        {"bytes before the end", "AB", true, 64, 2},
    };
    for (const Case &c : cases) {
        Pair p;
        if (!c.sent.empty()) p.put(c.sent);
        if (c.peerCloses) {
            close(p.fd[1]);
            p.fd[1] = -1;
        }
        char room[64];
        EXPECT_EQ(IOS_ReadSome(p.fd[0], room, c.want), c.result) << c.name;
        if (c.result > 0) {
            EXPECT_EQ(std::string(room, static_cast<size_t>(c.result)),
                      c.sent.substr(0, static_cast<size_t>(c.result)))
                << c.name;
        }
    }
    EXPECT_EQ(IOS_ReadSome(-1, nullptr, 4), IOS_ERR_IO);
    EXPECT_EQ(errno, EBADF);
}

// A read that also tells when its bytes came: on a connection of a listener asked to stamp
// arrivals the kernel's time (or, before its stamping is on, the time of the read), between
// the send and the end of the read; the same results as IOS_ReadSome otherwise.
TEST(IosStream, AStampedReadTellsWhenItsBytesCame) {
    int listener = -1;
    ASSERT_EQ(IOS_OpenListener(listener, "127.0.0.1", 0, 8, 0), 0);
    ASSERT_EQ(IOS_StampArrivals(listener), 0);
    sockaddr_in at{};
    socklen_t len = sizeof at;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&at), &len), 0);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    pollfd ready{listener, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1);
    int socket = -1;
    IosPeer peer;
    ASSERT_EQ(IOS_AcceptOne(listener, socket, peer, 0), 1);
    auto realNs = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    char room[64];
    int64_t arrived = 0;
    EXPECT_EQ(IOS_ReadStamped(socket, room, sizeof room, arrived), IOS_AGAIN);
    const int64_t before = realNs();
    ASSERT_EQ(send(client, "HEAD01", 6, 0), 6);
    pollfd data{socket, POLLIN, 0};
    ASSERT_EQ(poll(&data, 1, 30000), 1);
    ASSERT_EQ(IOS_ReadStamped(socket, room, sizeof room, arrived), 6);
    const int64_t after = realNs();
    EXPECT_EQ(std::string(room, 6), "HEAD01");
    EXPECT_GE(arrived, before);
    EXPECT_LE(arrived, after);
    close(client);
    ASSERT_EQ(poll(&data, 1, 30000), 1);
    EXPECT_EQ(IOS_ReadStamped(socket, room, sizeof room, arrived), 0) << "the peer closed";
    EXPECT_EQ(IOS_ReadStamped(-1, room, sizeof room, arrived), IOS_ERR_IO);
    close(socket);
    close(listener);
}

TEST(IosStream, PendingOutputLeavesAsTheSocketTakesIt) {
    Pair p;
    // A socket that takes only part of a large reply: the rest stays, sent marks where.
    std::string reply(4 << 20, 'r');
    size_t sent = 0;
    ASSERT_EQ(IOS_WriteSome(p.fd[0], reply.data(), reply.size(), sent), 0);
    ASSERT_GT(sent, 0u);
    ASSERT_LT(sent, reply.size());
    // The peer reads; the next step goes on from sent, and the bytes come in order.
    std::string got;
    std::vector<char> piece(1 << 16);
    int rc = 0;
    while ((rc = IOS_WriteSome(p.fd[0], reply.data(), reply.size(), sent)) == 0) {
        ssize_t n = read(p.fd[1], piece.data(), piece.size());
        ASSERT_GT(n, 0);
        got.append(piece.data(), static_cast<size_t>(n));
    }
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(sent, reply.size());
    // Nothing left: nothing sent, done at once.
    EXPECT_EQ(IOS_WriteSome(p.fd[0], reply.data(), reply.size(), sent), 1);
    // A peer gone: a failure, not a full socket, and no SIGPIPE.
    close(p.fd[1]);
    p.fd[1] = -1;
    size_t none = 0;
    EXPECT_EQ(IOS_WriteSome(p.fd[0], "x", 1, none), IOS_ERR_IO);
    EXPECT_EQ(errno, EPIPE);
}

TEST(IosStream, AcceptTakesOneConnectionWithItsPeerAndRestsAfterAFailure) {
    int listener = -1;
    ASSERT_EQ(IOS_OpenListener(listener, "127.0.0.1", 0, 8, 0), 0);
    sockaddr_in at{};
    socklen_t len = sizeof at;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&at), &len), 0);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    sockaddr_in mine{};
    len = sizeof mine;
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr *>(&mine), &len), 0);

    int socket = -1;
    IosPeer peer;
    pollfd ready{listener, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1);
    ASSERT_EQ(IOS_AcceptOne(listener, socket, peer, 0), 1);
    ASSERT_GE(socket, 0);
    EXPECT_STREQ(peer.address, "127.0.0.1");
    EXPECT_EQ(std::string(peer.port), std::to_string(ntohs(mine.sin_port)));
    EXPECT_NE(fcntl(socket, F_GETFL) & O_NONBLOCK, 0) << "the loops never block on it";
    int other = -1;
    EXPECT_EQ(IOS_AcceptOne(listener, other, peer, 0), 0) << "the queue is empty";
    EXPECT_EQ(other, -1);
    EXPECT_EQ(IOS_AcceptPausedUntil() > SRV_FrameNowMs(), false);

    // A failing accept (here a closed descriptor) rests the listener: the frame's poll set
    // leaves it out and wakes when the rest is over.
    int64_t before = SRV_FrameNowMs();
    EXPECT_EQ(IOS_AcceptOne(-1, other, peer, 0), -1);
    EXPECT_GE(IOS_AcceptPausedUntil(), before + 1000);
    SrvProgram program;
    program.listener = listener;
    program.rows = 0;
    std::vector<pollfd> fds;
    std::vector<int> rows;
    int64_t now = SRV_FrameNowMs(), wake = now + 5000;
    SRV_BuildSelectSets(program, fds, rows, now, wake);
    EXPECT_TRUE(fds.empty());
    EXPECT_EQ(wake, IOS_AcceptPausedUntil());
    // Once the rest is over, the listener is polled again.
    now = IOS_AcceptPausedUntil();
    wake = now + 1000;
    SRV_BuildSelectSets(program, fds, rows, now, wake);
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_EQ(rows[0], -1);
    close(socket);
    close(client);
    close(listener);
}

} // namespace
