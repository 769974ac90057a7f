// The task of a batch command run in slices (interface in bat_task.h). The task is a context
// of its own (ucontext) on a stack mapped for it with a guard page below; the switches are
// announced to the address sanitizer, which otherwise takes the other stack for a fault. At
// each switch the request fields of the server context and the report output's state change
// sides, so that a printout written in slices and the requests between them keep their own.
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KV_FIBER_START(save, bottom, size) __sanitizer_start_switch_fiber(save, bottom, size)
#define KV_FIBER_FINISH(save, bottom, size) __sanitizer_finish_switch_fiber(save, bottom, size)
#else
#define KV_FIBER_START(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#define KV_FIBER_FINISH(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#endif

namespace {

// Room of the task's stack: the jobs' deepest calls (record scripts, XSLT, nested command
// files) with the sanitizers' red zones. Pages are taken only as they are touched.
constexpr size_t kStackSize = 32u << 20;
constexpr size_t kGuardSize = 64u << 10;
constexpr int kDefaultSliceMs = 5;

int64_t monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

BatchSliceClock sliceClock = monotonicMs;

// The fields of the server context that belong to the request being served. The task keeps
// its own while the loop serves other requests between its slices.
struct RequestFields {
    int32_t end_user_id;
    uint16_t request_flags;
    UserEntry *current_user;
    LanguageEntry *message_language;
    LanguageEntry *text_language;
    ApplDictPool *current_pool;
    ApplDictFile *current_file;
    Record *current_record;
    BatchParmList *batch_params;
    char batch_date_form;
    char sublibrary[sizeof COMM.sublibrary];
    char client_address[sizeof COMM.client_address];
    int32_t list_record_no;
    int32_t list_record_count;
    int32_t quick_link;
};

// Copies the request fields between the server context and a kept copy (the same names on
// both sides).
template <typename To, typename From> void copyFields(To &to, const From &from) {
    to.end_user_id = from.end_user_id;
    to.request_flags = from.request_flags;
    to.current_user = from.current_user;
    to.message_language = from.message_language;
    to.text_language = from.text_language;
    to.current_pool = from.current_pool;
    to.current_file = from.current_file;
    to.current_record = from.current_record;
    to.batch_params = from.batch_params;
    to.batch_date_form = from.batch_date_form;
    std::memcpy(to.sublibrary, from.sublibrary, sizeof to.sublibrary);
    std::memcpy(to.client_address, from.client_address, sizeof to.client_address);
    to.list_record_no = from.list_record_no;
    to.list_record_count = from.list_record_count;
    to.quick_link = from.quick_link;
}

void saveFields(RequestFields &f) { copyFields(f, COMM); }
void loadFields(const RequestFields &f) { copyFields(COMM, f); }

struct Task {
    ucontext_t context{};
    ucontext_t loop{};
    char *mapping = nullptr; // guard page and stack
    std::function<void()> body;
    RequestFields fields{};    // the task's while the loop runs
    RequestFields loopFields{}; // the loop's while the task runs
    XprtState *report = XPRT_NewState(); // the other side's report output
    int64_t sliceMs = kDefaultSliceMs;
    int64_t sliceEnd = 0;
    long slices = 0;
    bool running = false; // on its own stack now
    bool ended = false;
    bool cancelled = false;
    // The loop's stack as the sanitizer knows it, for the switches back.
    const void *loopBottom = nullptr;
    size_t loopSize = 0;

    char *stack() const { return mapping + kGuardSize; }
    ~Task() {
        XPRT_FreeState(report);
        if (mapping != nullptr) munmap(mapping, kGuardSize + kStackSize);
    }
};

std::unique_ptr<Task> task;

// Back to the loop; returns when the loop resumes the task.
void toLoop() {
    Task *t = task.get();
    void *fake = nullptr;
    saveFields(t->fields);
    loadFields(t->loopFields);
    XPRT_SwapState(t->report);
    t->running = false;
    KV_FIBER_START(t->ended ? nullptr : &fake, t->loopBottom, t->loopSize);
    swapcontext(&t->context, &t->loop);
    KV_FIBER_FINISH(fake, &t->loopBottom, &t->loopSize);
}

void entry() {
    Task *t = task.get();
    KV_FIBER_FINISH(nullptr, &t->loopBottom, &t->loopSize);
    try {
        t->body();
    } catch (...) {
        // A handler's exception ends the task here: it must not unwind into the loop's stack.
        BAT_MsgText("The batch task ended on an exception", 0);
    }
    t->ended = true;
    toLoop(); // never resumed
}

} // namespace

void BAT_SetSliceClock(BatchSliceClock clock) { sliceClock = clock != nullptr ? clock : monotonicMs; }

int BAT_TaskStart(std::function<void()> body) {
    if (task) return -1;
    auto t = std::make_unique<Task>();
    void *m = mmap(nullptr, kGuardSize + kStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) return BAT_E_MEMORY;
    t->mapping = static_cast<char *>(m);
    mprotect(t->mapping, kGuardSize, PROT_NONE); // a stack overflow faults instead of writing on
    if (getcontext(&t->context) != 0) return BAT_E_MEMORY;
    t->context.uc_stack.ss_sp = t->stack();
    t->context.uc_stack.ss_size = kStackSize;
    t->context.uc_link = nullptr;
    makecontext(&t->context, entry, 0);
    t->body = std::move(body);
    int slice = PAR_GetInt(COMM.config_set, "Batch", "Slice");
    t->sliceMs = slice > 0 ? slice : kDefaultSliceMs;
    saveFields(t->fields); // the task starts with the request that made it
    task = std::move(t);
    XPRT_SetListStep(BAT_Yield); // the report output's lists yield as the jobs' own loops
    DBM_SetStepHook(BAT_Yield);  // and so do the storage's long walks (CHECK, the repair)
    return 0;
}

int BAT_TaskResume() {
    Task *t = task.get();
    if (t == nullptr || t->running) return 0;
    saveFields(t->loopFields);
    loadFields(t->fields);
    XPRT_SwapState(t->report);
    t->running = true;
    ++t->slices;
    t->sliceEnd = sliceClock() + t->sliceMs;
    void *fake = nullptr;
    KV_FIBER_START(&fake, t->stack(), kStackSize);
    swapcontext(&t->loop, &t->context);
    KV_FIBER_FINISH(fake, nullptr, nullptr);
    if (!t->ended) return 1;
    task.reset();
    return 0;
}

bool BAT_TaskActive() { return task != nullptr; }

void BAT_TaskCancel() {
    if (task) task->cancelled = true;
}

bool BAT_TaskCancelled() { return task && task->running && task->cancelled; }

long BAT_TaskSlices() { return task ? task->slices : 0; }

int BAT_Yield() {
    Task *t = task.get();
    if (t == nullptr || !t->running) return 0;
    if (!t->cancelled && sliceClock() < t->sliceEnd) return 0;
    if (!t->cancelled) toLoop();
    if (t->cancelled) return BAT_E_CANCELLED;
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
    // The last key went meanwhile: the entry found after it is the walk's next one.
    d = {sizeof scratch, scratch};
    rc = DBM_Previous(pool, file, key, cursor, &d, &cont);
    return rc < 0 && rc != DBM_EOF ? rc : 0;
}
