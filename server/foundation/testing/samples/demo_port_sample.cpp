// A sample test program that the demo port guard must fail (CTest's
// demo_port_check_finds_a_demo_port): one test connects to the demo Server's port, one listens
// on the web catalogue's, as a test would that kept the ports of a demo configuration it copied.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

TEST(DemoPortSample, ConnectsToTheDemoServer) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(2068);
    // Refused whether or not the demo runs: the guard stands in for the connection.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    close(fd);
}

TEST(DemoPortSample, ListensOnTheWebCataloguePort) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(8068);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), -1);
    close(fd);
}

} // namespace
