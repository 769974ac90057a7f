// WIRE_FreePort: tests that run side by side build their pools before their servers bind, so a
// port drawn must stay the drawing process's own: no second draw, in this process or another
// one alive meanwhile, returns it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "server/requests/wire/wire.h"

namespace {

constexpr int kDraws = 1000; // at random from 12000 ports, many would come twice

TEST(FreePort, APortDrawnIsNotDrawnAgainWhileItsProcessLives) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Draws its ports, hands them over, and lives on until the parent has drawn its own.
        close(pipeFds[0]);
        close(ready[1]);
        std::string ports;
        for (int i = 0; i < kDraws; ++i)
            ports += std::to_string(WIRE_FreePort()) + "\n";
        if (write(pipeFds[1], ports.data(), ports.size()) != static_cast<ssize_t>(ports.size()))
            _exit(1);
        close(pipeFds[1]);
        char done;
        _exit(read(ready[0], &done, 1) == 1 ? 0 : 2);
    }
    close(pipeFds[1]);
    close(ready[0]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    std::set<int> theirs;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        theirs.insert(std::stoi(text.substr(at, end - at)));
    EXPECT_EQ(theirs.size(), static_cast<size_t>(kDraws)) << "the child drew a port twice";
    EXPECT_EQ(theirs.count(0), 0u);

    std::set<int> ours;
    int shared = 0;
    for (int i = 0; i < kDraws; ++i) {
        int port = WIRE_FreePort();
        ASSERT_GT(port, 0);
        ours.insert(port);
        shared += static_cast<int>(theirs.count(port));
    }
    EXPECT_EQ(ours.size(), static_cast<size_t>(kDraws)) << "this process drew a port twice";
    EXPECT_EQ(shared, 0) << "ports of a process still alive were drawn";
    ASSERT_EQ(write(ready[1], "x", 1), 1);
    close(ready[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
