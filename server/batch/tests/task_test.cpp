// The batch task on its own: slices cut by the slice clock, the request fields of the server
// context and the report output kept apart on each side of a switch, cancellation, and
// BAT_Yield outside a task (Console) returning at once.
#include <cstdio>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/dictionary/ctx.h"

namespace {

// The slice clock of these tests: one millisecond a reading.
int64_t ticks = 0;
int64_t tick() { return ++ticks; }

class Task : public testing::Test {
protected:
    void SetUp() override { BAT_SetSliceClock(tick); }
    void TearDown() override {
        while (BAT_TaskActive())
            BAT_TaskResume();
        BAT_SetSliceClock(nullptr);
    }
};

TEST_F(Task, YieldOutsideATaskReturnsAtOnce) {
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(BAT_Yield(), 0);
    EXPECT_FALSE(BAT_TaskActive());
    EXPECT_EQ(BAT_TaskResume(), 0);
}

TEST_F(Task, RunsInSlicesWithItsOwnRequestFields) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", "TASK");
    COMM.end_user_id = 7;
    int done = 0;
    bool own = true;
    ASSERT_EQ(BAT_TaskStart([&] {
                  for (int i = 0; i < 20; ++i) {
                      // The loop's requests change the fields between the slices; the task
                      // always finds its own.
                      own = own && std::strcmp(COMM.sublibrary, "TASK") == 0 &&
                            COMM.end_user_id == 7;
                      ++done;
                      EXPECT_EQ(BAT_Yield(), 0);
                  }
              }),
              0);
    EXPECT_EQ(BAT_TaskStart([] {}), -1) << "one task at a time";
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", "LOOP");
    int slices = 0;
    COMM.end_user_id = 100;
    while (BAT_TaskResume() != 0) {
        ++slices;
        EXPECT_STREQ(COMM.sublibrary, "LOOP");
        EXPECT_EQ(COMM.end_user_id, 100 + slices - 1);
        COMM.end_user_id = 100 + slices; // a request between the slices
    }
    EXPECT_EQ(done, 20);
    EXPECT_TRUE(own);
    // 5 ms slices ([Batch] Slice unset), one reading each at the start and per yield.
    EXPECT_GE(slices, 4);
    EXPECT_LE(slices, 6);
    EXPECT_FALSE(BAT_TaskActive());
}

TEST_F(Task, ACancelledTaskStopsAtItsNextSlice) {
    int worked = 0, result = 0;
    bool cancelled = false;
    ASSERT_EQ(BAT_TaskStart([&] {
                  for (int i = 0; i < 1000000; ++i) {
                      ++worked;
                      if ((result = BAT_Yield()) < 0) break;
                  }
                  cancelled = BAT_TaskCancelled();
              }),
              0);
    ASSERT_EQ(BAT_TaskResume(), 1);
    int before = worked;
    BAT_TaskCancel();
    EXPECT_EQ(BAT_TaskResume(), 0);
    EXPECT_EQ(result, BAT_E_CANCELLED);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(worked, before) << "no record after the slice boundary";
}

TEST_F(Task, DeepCallsFitOnTheTasksStack) {
    // A call chain a few megabytes deep runs on the task's stack.
    std::function<int(int)> deep = [&](int n) -> int {
        volatile char room[4096];
        room[0] = static_cast<char>(n);
        return n == 0 ? 0 : deep(n - 1) + (room[0] == static_cast<char>(n) ? 1 : 0);
    };
    int got = -1;
    ASSERT_EQ(BAT_TaskStart([&] { got = deep(1000); }), 0);
    while (BAT_TaskResume() != 0) {
    }
    EXPECT_EQ(got, 1000);
}

} // namespace
