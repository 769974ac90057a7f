// A connected pair of local stream sockets for the frame's tests: fd[0] the side under test,
// fd[1] the peer that put() writes on.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

struct Pair {
    int fd[2] = {-1, -1};
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    Pair(const Pair &) = delete;
    Pair &operator=(const Pair &) = delete;
    void put(const std::string &s) const {
        ASSERT_EQ(write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
};
