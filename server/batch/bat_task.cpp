// The task of a batch command run in slices (interface in bat_task.h), on the daemons' task
// (server/frame/task.h). Its request context names a report output of its own, so that a
// printout written in slices and the requests served between them keep their own.
#include <cstring>
#include <memory>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/frame/task.h"
#include "server/interchange/report/xprt.h"

namespace {

// Room of the task's stack: the jobs' deepest calls (record scripts, XSLT, nested command
// files) with the sanitizers' red zones. Pages are taken only as they are touched.
constexpr size_t kStackSize = 32u << 20;
constexpr int kDefaultSliceMs = 5;

// The one task, and the report output of its own that its request context names.
struct Task {
    std::unique_ptr<FrameTask> task;
    XprtState *report = nullptr;
    ~Task() {
        task.reset(); // a task not ended still prints into its report output as it ends
        XPRT_FreeState(report);
    }
};

std::unique_ptr<Task> task;

} // namespace

void BAT_SetSliceClock(BatchSliceClock clock) { FrameTask::SetSliceClock(clock); }

int BAT_TaskStart(std::function<void()> body) {
    if (task) return -1;
    auto t = std::make_unique<Task>();
    int slice = PAR_GetInt(COMM.config_set, "Batch", "Slice");
    FrameTask::Options options;
    options.stack_bytes = kStackSize;
    options.slice_ms = slice > 0 ? slice : kDefaultSliceMs;
    t->task = FrameTask::Create(
        [body = std::move(body)] {
            try {
                body();
            } catch (...) {
                // A handler's exception ends the task here: it must not unwind into the loop.
                BAT_MsgText("The batch task ended on an exception", 0);
            }
        },
        options);
    if (t->task == nullptr) return BAT_E_MEMORY;
    t->report = XPRT_NewState();
    t->task->Context().report = t->report; // the task starts with the request that made it
    task = std::move(t);
    XPRT_SetListStep(BAT_Yield); // the report output's lists yield as the jobs' own loops
    DBM_SetStepHook(BAT_Yield);  // and so do the storage's long walks (CHECK, the repair)
    return 0;
}

int BAT_TaskResume() {
    if (!task || FrameTask::Running() == task->task.get()) return 0;
    if (task->task->Resume()) return 1;
    task.reset();
    return 0;
}

bool BAT_TaskActive() { return task != nullptr; }

void BAT_TaskCancel() {
    if (!task) return;
    task->task->Cancel();
    // Its connection went, or the loop ends: the task goes on without a slot (asked from the
    // loop, while the task's context is the one kept).
    if (FrameTask::Running() != task->task.get()) task->task->Context().slot = nullptr;
}

bool BAT_TaskCancelled() {
    return task && FrameTask::Running() == task->task.get() && task->task->Cancelled();
}

long BAT_TaskSlices() { return task ? task->task->Slices() : 0; }

int BAT_Yield() {
    FrameTask *t = task ? task->task.get() : nullptr;
    if (t == nullptr || FrameTask::Running() != t) return 0;
    if (!t->Cancelled() && !FrameTask::SliceOver()) return 0;
    if (!t->Cancelled()) FrameTask::Suspend();
    if (t->Cancelled()) return BAT_E_CANCELLED;
    return 0;
}

int BAT_YieldCursor(const char *pool, int file, DbmDatum *key, DbmCursor *cursor) {
    long before = BAT_TaskSlices();
    int rc = BAT_Yield();
    if (rc < 0) return rc;
    if (BAT_TaskSlices() == before || key == nullptr || cursor == nullptr) return 0;
    // Requests between the slices may have split, merged or emptied the block the cursor
    // names: the walk goes on after its last key as the index stands now.
    std::vector<uint8_t> last(key->data, key->data + key->length);
    uint8_t scratch[512];
    DbmDatum d{sizeof scratch, scratch};
    DbmContinuation cont{};
    rc = DBM_Set(pool, file, key, cursor, &d, &cont);
    if (rc == DBM_EOF || rc == DBM_NOTFOUND) return 1; // nothing after the last key
    if (rc < 0) return rc;
    if (std::memcmp(key->data, last.data(), last.size()) == 0) return 0;
    // The last key went meanwhile: the entry found after it is the walk's next one, so the
    // cursor steps back onto the entry before it (or in front of the first entry).
    d = {sizeof scratch, scratch};
    rc = DBM_Previous(pool, file, key, cursor, &d, &cont);
    return rc < 0 && rc != DBM_EOF ? rc : 0;
}
