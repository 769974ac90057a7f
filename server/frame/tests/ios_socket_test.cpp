// Socket layer: exact receives, lines, receive-all, the wait limit and the client connect.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server/frame/ios.h"
#include "server/frame/tests/socket_pair.h"
#include "server/foundation/mem.h"

namespace {

// The 18 bytes sent are read as 14 and then 4, so a receive that read ahead would lose "NEXT".
TEST(IosSocket, ReceiveTakesExactlyWhatIsAsked) {
    Pair p;
    p.put("HEAD0123456789NEXT");
    char buf[32] = {};
    ASSERT_EQ(IOS_SelRecv(p.fd[0], buf, 14, 0), 0);
    EXPECT_EQ(std::string(buf, 14), "HEAD0123456789");
    // The bytes behind stay for the next read.
    ASSERT_EQ(IOS_SelRecv(p.fd[0], buf, 4, 0), 0);
    EXPECT_EQ(std::string(buf, 4), "NEXT");

    p.put("AB");
    close(p.fd[1]);
    // The destructor of Pair closes what is not -1, so a descriptor closed by hand is marked to
    // avoid a second close.
    p.fd[1] = -1;
    EXPECT_EQ(IOS_SelRecv(p.fd[0], buf, 3, 0), IOS_ERR_IO); // closed before all arrived
}

TEST(IosSocket, WaitLimitOverrideIsUsedOnce) {
    Pair p;
    char buf[4];
    EXPECT_EQ(IOS_SetWaitCycles(1), 1);
    EXPECT_EQ(IOS_SelRecv(p.fd[0], buf, 4, 0), IOS_ERR_WAIT);
    EXPECT_EQ(errno, ETIMEDOUT);
    // The message is built from errno, so no call that may change errno belongs between the failed
    // receive and this line. With errno 0 the text is empty.
    EXPECT_NE(std::string(IOS_ErrorMessage(1)).find("( errno="), std::string::npos);
    errno = 0;
    EXPECT_STREQ(IOS_ErrorMessage(1), "");
}

// The result counts the line end too: "abc" and its two end bytes give 5. A line longer than the
// capacity fails, while one that fills it exactly, 2 of 2, passes.
TEST(IosSocket, LinesAndReceiveAll) {
    struct Row {
        std::string sent;
        int capacity;
        int result;
    } rows[] = {
        {"abc\r\n", 64, 5},
        {"a\nb\r\nrest", 64, 5}, // a line feed alone does not end the line
        {"abcdef\r\n", 4, IOS_ERR_IO},
        {"\r\n", 2, 2},
    };
    for (const Row &row : rows) {
        Pair p;
        p.put(row.sent);
        char buf[64];
        EXPECT_EQ(IOS_SelRecvLine(p.fd[0], buf, row.capacity), row.result) << row.sent;
    }
    Pair p;
    std::string big(20000, 'z');
    // Nobody reads yet, so the 20000 bytes must fit the socket's buffer or put() would block. The
    // closed peer then ends the receive with success, unlike an exact receive cut short.
    p.put(big);
    close(p.fd[1]);
    p.fd[1] = -1;
    DataBuffer data;
    MEM_DataInit(&data, 0);
    EXPECT_EQ(IOS_SelRecvAll(p.fd[0], &data), 0);
    EXPECT_EQ(std::string(data.data, data.length), big);
    MEM_DataFree(&data);
}

TEST(IosSocket, Connect) {
    // A value other than -1 shows that a refused call resets the socket.
    int s = 7;
    EXPECT_EQ(IOS_CreateConnection(s, "127.0.0.1", 24), IOS_ERR_PORT);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(IOS_CreateConnection(s, "", 2000), IOS_ERR_HOST);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    // Port 0 was bound, so the kernel chose a free one, which is read back here.
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    int port = ntohs(a.sin_port);
    // Bound but not listening: refused.
    EXPECT_EQ(IOS_CreateConnection(s, "127.0.0.1", port), IOS_ERR_CONNECT);
    EXPECT_EQ(s, -1);
    // The backlog completes the connect before accept() is called, so one thread can play both
    // sides.
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(IOS_CreateConnection(s, "127.0.0.1", port), 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(IOS_SelSend(s, "ping", 4), 0);
    int accepted = accept(listener, nullptr, nullptr);
    char buf[4];
    ASSERT_EQ(IOS_SelRecv(accepted, buf, 4, 0), 0);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(IOS_CloseConnection(s), 0);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(IOS_CloseConnection(s), 0);
    close(accepted);
    close(listener);
}

} // namespace
