// The short-header code against a loopback peer that plays a recorded reply: the request
// arrives as built by hand (335 characters of header, 80 of message text, the value), and the
// reply's value becomes the answered text.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/core/settings.h"
#include "client/requests/common_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "server/foundation/compress.h"

namespace {

std::string readBytes(int fd, size_t n) {
    std::string out;
    char chunk[8192];
    while (out.size() < n) {
        ssize_t got = read(fd, chunk, std::min(sizeof chunk, n - out.size()));
        if (got <= 0) break;
        out.append(chunk, static_cast<size_t>(got));
    }
    return out;
}

// Server's frame of a reply record: version, length, the envelope and the record compressed.
std::string replyFrame(const std::string &record) {
    std::string payload = std::string(100, ' ') + record;
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", "5.0", n);
    return std::string(head, 12) + std::string(packed.data(), static_cast<size_t>(n));
}

TEST(ShortHeaderPeer, RequestAsBuiltByHandAndTheAnsweredValue) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    int port = ntohs(address.sin_port);

    HeaderBytes h;
    h.service = "C0168";
    h.library = "L-BIB";
    std::string request = h.Bytes(true) + std::string(80, ' ') + Pad("CURRENT", 30);
    std::string reply = h.Bytes(true) + Pad("", 80) + Pad("AUTO-0042", 30);
    std::string received;
    std::thread peer([&] {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        std::string head = readBytes(fd, 12);
        std::string body = readBytes(fd, static_cast<size_t>(std::atoi(head.substr(6).c_str())));
        std::vector<char> plain(CPR_BUFSIZE);
        int32_t n = CPR_Decompress(body.data(), static_cast<int32_t>(body.size()), plain.data(), 3);
        if (n > 100) received.assign(plain.data() + 100, static_cast<size_t>(n - 100));
        std::string frame = replyFrame(reply);
        (void)!write(fd, frame.data(), frame.size());
        readBytes(fd, 1); // until the client closes
        close(fd);
    });

    char pattern[] = "/tmp/kv_short_header_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::filesystem::create_directories(root + "/data/vembacom/tab");
    std::filesystem::create_directories(root + "/install/vembacom/tab");
    std::ofstream(root + "/data/vembacom/tab/vembacom.ini") << "[Main]\nRetry=0\n";
    std::string line = "Demo library";
    line.resize(31, ' ');
    std::ofstream(root + "/install/vembacom/tab/library.ini")
        << line << "L-BIB 127.0.0.1:" << port << "\n";
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(7);
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    {
        LibraryDirectory directory;
        SetRequestDirectory(&directory);
        RequestResult out;
        RequestC0168 value;
        value.Send(out, "L-BIB", "CURRENT");
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(value.Answer(), "AUTO-0042");
        SocketClose();
        peer.join();
        EXPECT_EQ(received, request);
        SetRequestDirectory(nullptr);
    }
    DestroyServerConnection();
    close(listener);
    SetDataRoot("");
    SetInstallRoot("");
    std::filesystem::remove_all(root);
}

} // namespace
