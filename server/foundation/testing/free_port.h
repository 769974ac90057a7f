// A loopback port for a server a test starts (Server, a web program, a peer), shared by every
// test program: TEST_FreePort.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

// Reserves port for this process until it ends: an flock on a file named by the port, which
// another test process (or another call here) finds taken. The kernel drops the lock when the
// process ends, however it ends.
inline bool TEST_ReservePort(int port) {
    static const std::string folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kv-test-ports";
        mkdir(dir.c_str(), 01777);
        return dir;
    }();
    std::string path = folder + "/" + std::to_string(port);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true; // no reservations here: the bind check alone decides
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true; // the descriptor stays open, and the lock with it
}

// A port the kernel hands out for bind(0) or an outgoing connection lies in the ephemeral range,
// so another test's client could take it between this check and the server's bind. Ports are
// drawn at random below that range instead, and one that can be bound right now is returned.
// Tests run side by side draw from the same range, and a test binds its port only after it has
// built its pool, seconds later: each port drawn is reserved for the process that drew it, so
// that two tests never start their servers on one port. 0 when none is found.
inline int TEST_FreePort() {
    static std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        int port = pick(draw);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool free = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        if (free && TEST_ReservePort(port)) return port;
    }
    return 0;
}
