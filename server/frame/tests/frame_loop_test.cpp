// The parameter table of a section, and the loop's steps over a program's rows on socket
// pairs: the poll set, every row's turn in table order and the accept after them, a row's
// timer waking the pass, the end by the stop flag and by the shutdown schedule.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/par.h"
#include "server/frame/frame.h"
#include "server/frame/svc.h"

namespace {

TEST(FrameParams, ValuesOfOneOrMoreAreTakenAndARequiredKeyIsNamed) {
    char pattern[] = "/tmp/kv_frame_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    mkdir((dir + "/etc").c_str(), 0755);
    mkdir((dir + "/run").c_str(), 0755);
    std::ofstream(dir + "/etc/test.cfg")
        << "(Box)\nPort = 6001\nQueue = 0\nMaxConns = -3\nMaxIdle = 7\nBig = 70000\n";
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    PAR_FreeCfg();
    ASSERT_EQ(PAR_Config("test.cfg"), 0);
    int port = 0, queue = 0, conns = 0, idle = 0, missing = 0;
    const SrvParam table[] = {{"Port", 0, &port, true, 65535},
                              {"Queue", 5, &queue, false, 0},
                              {"MaxConns", 10, &conns, false, 0},
                              {"MaxIdle", 0, &idle, false, 0},
                              {"Absent", 4, &missing, false, 0}};
    EXPECT_EQ(SRV_ReadCommParams(table, 5, "Box"), nullptr);
    EXPECT_EQ(port, 6001);
    EXPECT_EQ(queue, 5);
    EXPECT_EQ(conns, 10);
    EXPECT_EQ(idle, 7);
    EXPECT_EQ(missing, 4);
    const SrvParam required[] = {{"Big", 0, &port, true, 65535}, {"Gone", 0, &port, true, 0}};
    EXPECT_STREQ(SRV_ReadCommParams(required, 2, "Box"), "Big");
    EXPECT_STREQ(SRV_ReadCommParams(required + 1, 1, "Box"), "Gone");
    PAR_FreeCfg();
    ASSERT_EQ(chdir(here), 0);
    std::system(("rm -rf " + dir).c_str());
}

// A program of three rows on socket pairs: row 1 free, rows 0 and 2 read; row 2 has a timer.
struct Rows {
    int pair[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    int listen[2] = {-1, -1};
    std::vector<std::pair<int, short>> turns;
    int accepts = 0;
    int64_t timer = 0;
    int passes = 0;
} rows;

short wants(int row, int64_t, int64_t &wake, int &socket) {
    socket = row == 1 ? -1 : rows.pair[row][0];
    if (row == 2 && rows.timer != 0 && rows.timer < wake) wake = rows.timer;
    return POLLIN;
}
void acceptSlot() {
    ++rows.accepts;
    char c;
    (void)!read(rows.listen[0], &c, 1);
}
void serveSlot(int row, short revents, int64_t) {
    rows.turns.push_back({row, revents});
    if ((revents & POLLIN) != 0) {
        char c;
        (void)!read(rows.pair[row][0], &c, 1);
    }
}
volatile sig_atomic_t stop = 0;
void afterPass(bool, int64_t) {
    if (++rows.passes == 2) stop = 1;
}

TEST(FrameLoop, EveryRowHasItsTurnInTableOrderThenTheAccept) {
    for (auto &p : rows.pair)
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, rows.listen), 0);
    SrvProgram program;
    program.listener = rows.listen[0];
    program.rows = 3;
    program.wants = wants;
    program.accept_slot = acceptSlot;
    program.serve_slot = serveSlot;
    program.after_pass = afterPass;

    std::vector<pollfd> fds;
    std::vector<int> index;
    int64_t now = SRV_FrameNowMs(), wake = now + 1000;
    rows.timer = now + 10;
    int highest = SRV_BuildSelectSets(program, fds, index, now, wake);
    ASSERT_EQ(fds.size(), 3u) << "the listener and the two used rows";
    EXPECT_EQ(index, (std::vector<int>{-1, 0, 2}));
    EXPECT_EQ(wake, now + 10);
    EXPECT_GE(highest, rows.pair[2][0]);

    // Both rows and the listener are ready: row 0, row 2, then the accept.
    ASSERT_EQ(write(rows.pair[2][1], "x", 1), 1);
    ASSERT_EQ(write(rows.pair[0][1], "y", 1), 1);
    ASSERT_EQ(write(rows.listen[1], "z", 1), 1);
    ASSERT_EQ(poll(fds.data(), fds.size(), 1000), 3);
    SRV_ServeReady(program, fds, index, SRV_FrameNowMs());
    ASSERT_EQ(rows.turns.size(), 2u);
    EXPECT_EQ(rows.turns[0].first, 0);
    EXPECT_EQ(rows.turns[1].first, 2);
    EXPECT_EQ(rows.accepts, 1);

    // The loop: two passes woken by row 2's timer, each giving both rows a turn, then the stop.
    rows.turns.clear();
    SVC_ResetShutdown();
    int64_t start = SRV_FrameNowMs();
    rows.timer = start + 5;
    SRV_RunLoop(program, stop);
    EXPECT_EQ(rows.passes, 2);
    EXPECT_EQ(rows.turns.size(), 4u);
    EXPECT_LT(SRV_FrameNowMs() - start, 900) << "the timer woke the passes";
    // The shutdown schedule ends the loop before a pass.
    stop = 0;
    rows.passes = 10;
    SVC_SetShutdown("DOWN", "");
    SRV_RunLoop(program, stop);
    EXPECT_EQ(rows.passes, 10);
    SVC_ResetShutdown();
    for (auto &p : rows.pair) {
        close(p[0]);
        close(p[1]);
    }
    close(rows.listen[0]);
    close(rows.listen[1]);
}

} // namespace
