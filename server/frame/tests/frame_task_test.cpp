// The daemons' task: the request context changes sides as one value at every switch, the
// socket layer's waits park a task that may park, a cancelled task's wait fails at once, and
// a parked task that goes is run to its end first.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/frame/ios.h"
#include "server/frame/task.h"
#include "server/frame/tests/socket_pair.h"

namespace {

void setSublibrary(const char *text) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", text);
}

TEST(FrameTask, TheRequestContextGoesWithTheTaskAsOneValue) {
    setSublibrary("LOOP");
    COMM.end_user_id = 7;
    char target[8];
    std::string seen;
    auto task = FrameTask::Create(
        [&] {
            seen += COMM.sublibrary; // the loop's, as the task was made
            setSublibrary("TASK");
            COMM.end_user_id = 9;
            IfcWindow outer = IFC_OpenWindow(target, sizeof target);
            FrameTask::Suspend();
            seen += std::string(" ") + COMM.sublibrary + (IFC_Room(target, 9) ? " roomy" : " bounded");
            IFC_CloseWindow(outer);
        },
        {});
    ASSERT_NE(task, nullptr);
    setSublibrary("LATER"); // a change after the task was made is not the task's
    ASSERT_TRUE(task->Resume());
    EXPECT_STREQ(COMM.sublibrary, "LATER");
    EXPECT_EQ(COMM.end_user_id, 7);
    EXPECT_TRUE(IFC_Room(target, 9)) << "the task's write window stays with the task";
    EXPECT_STREQ(task->Context().sublibrary, "TASK");
    EXPECT_FALSE(task->Resume());
    EXPECT_TRUE(task->Ended());
    EXPECT_EQ(seen, "LOOP TASK bounded");
    EXPECT_STREQ(COMM.sublibrary, "LATER");
}

TEST(FrameTask, TheSocketLayerParksATaskThatMayPark) {
    Pair p;
    char got[6] = {};
    int rc = 99;
    FrameTask::Options options;
    options.socket_waits = true;
    auto task = FrameTask::Create([&] { rc = IOS_SelRecv(p.fd[0], got, 5, 0); }, options);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->Resume());
    EXPECT_EQ(task->socket(), p.fd[0]);
    EXPECT_EQ(task->events(), POLLIN);
    EXPECT_GT(task->deadline(), 0);
    p.put("HEL");
    ASSERT_TRUE(task->Resume(POLLIN)) << "three of five bytes: it parks again";
    ASSERT_TRUE(task->Resume(0)) << "its time passed without readiness: one idle step";
    p.put("LO");
    EXPECT_FALSE(task->Resume(POLLIN));
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(got, "HELLO");
    // Outside a task, and in one that may not park, the layer waits itself.
    p.put("X");
    auto plain = FrameTask::Create([&] { rc = IOS_SelRecv(p.fd[0], got, 1, 0); }, {});
    EXPECT_FALSE(plain->Resume());
    EXPECT_EQ(rc, 0);
}

TEST(FrameTask, ACancelledOrDroppedTaskEndsItsWaitAtOnce) {
    Pair p;
    char got[4] = {};
    FrameTask::Options options;
    options.socket_waits = true;
    int rc = 99;
    auto task = FrameTask::Create([&] { rc = IOS_SelRecv(p.fd[0], got, 4, 0); }, options);
    ASSERT_TRUE(task->Resume());
    task->Cancel();
    EXPECT_FALSE(task->Resume());
    EXPECT_EQ(rc, IOS_ERR_IO);

    bool ended = false;
    int awaited = 99;
    auto parked = FrameTask::Create(
        [&] {
            awaited = FrameTask::Await(-1, 0, 1);
            ended = true;
        },
        {});
    ASSERT_TRUE(parked->Resume());
    parked.reset();
    EXPECT_TRUE(ended);
    EXPECT_EQ(awaited, -1);
    EXPECT_EQ(FrameTask::Await(-1, 0, 1), -2) << "outside a task";
}

TEST(FrameTask, SlicesEndByTheSliceClock) {
    static int64_t now = 0;
    FrameTask::SetSliceClock([] { return now; });
    FrameTask::Options options;
    options.slice_ms = 5;
    int steps = 0;
    auto task = FrameTask::Create(
        [&] {
            for (int i = 0; i < 4; ++i) {
                ++steps;
                now += 3;
                if (FrameTask::SliceOver()) FrameTask::Suspend();
            }
        },
        options);
    int slices = 0;
    while (task->Resume())
        ++slices;
    FrameTask::SetSliceClock(nullptr);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(slices, 2); // 3, 6 | 9, 12 | -
    EXPECT_EQ(task->Slices(), 3);
}

} // namespace
