// The pass steps that Server's loop runs on besides the frame's own loop: the program's
// extra descriptors in the poll set, the wait ended by its timer descriptor, the turns going
// round from the row after the last served, and the late look at the rows without input.
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/frame/frame.h"
#include "server/frame/tests/socket_pair.h"

namespace {

// Three rows on socket pairs: row 1 free, row 0 reads, row 2 writes.
Pair *pairs[3];

short wants(int row, int64_t, int64_t &, int &socket) {
    socket = row == 1 ? -1 : pairs[row]->fd[0];
    return row == 2 ? POLLOUT : POLLIN;
}

TEST(FramePass, ExtrasComeFirstAndTheTimerEndsAWaitWithNothingReady) {
    Pair row0, row2, event, listener;
    pairs[0] = &row0;
    pairs[2] = &row2;
    SrvProgram program;
    program.listener = listener.fd[0];
    program.rows = 3;
    program.wants = wants;
    program.extras = {{event.fd[0], -4}, {event.fd[1], -5}};
    std::vector<pollfd> fds;
    std::vector<int> of;
    int64_t now = SRV_FrameNowMs(), wake = now + 1000;
    SRV_BuildSelectSets(program, fds, of, now, wake);
    EXPECT_EQ(of, (std::vector<int>{-4, -5, SRV_ENTRY_LISTENER, 0, 2}));
    EXPECT_EQ(fds[0].events, POLLIN);
    EXPECT_EQ(fds[4].events, POLLOUT);

    // Only row 2 (writable) is ready; nothing is ready once it is left out, and the timer
    // ends that wait: its entry goes last and is not counted.
    SrvWaitTimer timer;
    ASSERT_GE(timer.fd(), 0);
    EXPECT_EQ(SRV_WaitPass(fds, of, &timer, now + 1000, now, nullptr), 1);
    EXPECT_NE(fds[4].revents & POLLOUT, 0);
    program.rows = 2;
    now = SRV_FrameNowMs();
    SRV_BuildSelectSets(program, fds, of, now, wake);
    EXPECT_EQ(SRV_WaitPass(fds, of, &timer, now + 5, now, nullptr), 0);
    ASSERT_EQ(of.back(), SRV_ENTRY_TIMER);
    EXPECT_NE(fds.back().revents, 0);
    // Without a timer, and for a look without waiting, the wait keeps the set as it is.
    now = SRV_FrameNowMs();
    SRV_BuildSelectSets(program, fds, of, now, wake);
    const size_t entries = fds.size();
    EXPECT_EQ(SRV_WaitPass(fds, of, nullptr, now + 5, now, nullptr), 0);
    EXPECT_EQ(SRV_WaitPass(fds, of, &timer, now, now, nullptr), 0);
    EXPECT_EQ(fds.size(), entries);
}

TEST(FramePass, TurnsGoRoundFromTheRowAfterTheLast) {
    struct Case {
        int used, last, stopAt;
        std::vector<int> turns;
    } cases[] = {
        {3, -1, -1, {0, 1, 2}}, // table order
        {3, 0, -1, {1, 2, 0}},
        {3, 1, -1, {2, 0, 1}},
        {3, 2, -1, {0, 1, 2}}, // the last row was last: from the start
        {3, 7, -1, {0, 1, 2}}, // a row beyond the used ones (the table shrank)
        {4, 1, 3, {2, 3}},     // the serving ends the turns
        {0, -1, -1, {}},
    };
    for (const Case &c : cases) {
        std::vector<int> turns;
        SRV_InTurn(c.used, c.last, [&](int row) {
            turns.push_back(row);
            return row != c.stopAt;
        });
        EXPECT_EQ(turns, c.turns) << c.used << " rows after " << c.last;
    }
}

bool openRow(int row) {
    return row != 3;
}

TEST(FramePass, TheLateLookFindsInputThatCameDuringThePass) {
    // Entries as a pass left them: rows 0 and 3 waited for input in vain, row 1 was ready,
    // row 2 waited to write, -4 is an extra descriptor.
    Pair p[4], extra;
    std::vector<pollfd> fds = {{extra.fd[0], POLLIN, 0},
                               {p[0].fd[0], POLLIN, 0},
                               {p[1].fd[0], POLLIN, POLLIN},
                               {p[2].fd[0], POLLOUT, 0},
                               {p[3].fd[0], POLLIN, 0}};
    std::vector<int> of = {-4, 0, 1, 2, 3};
    std::vector<int> ready = {9};
    SRV_LateLook(fds, of, openRow, ready);
    EXPECT_TRUE(ready.empty()) << "nothing came";
    // Input comes on every one: only row 0 is looked at again (row 1 was served already,
    // row 2 writes, row 3 was closed meanwhile, the extra descriptor is no row).
    for (Pair &q : p) q.put("x");
    extra.put("x");
    SRV_LateLook(fds, of, openRow, ready);
    EXPECT_EQ(ready, (std::vector<int>{0}));
}

} // namespace
