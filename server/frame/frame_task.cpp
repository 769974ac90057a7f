// The task of the daemons (task.h): a ucontext on a stack mapped for it. Between the loop and
// a task there is swapcontext and nothing else; the address sanitizer is told of every switch,
// since it would otherwise take the other stack for a fault.
#include "server/frame/task.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "server/frame/frame.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KV_FIBER_START(save, bottom, size) __sanitizer_start_switch_fiber(save, bottom, size)
#define KV_FIBER_FINISH(save, bottom, size) __sanitizer_finish_switch_fiber(save, bottom, size)
#else
#define KV_FIBER_START(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#define KV_FIBER_FINISH(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#endif

namespace {

// Below the stack a range that faults.
constexpr size_t kGuardSize = 64u << 10;

FrameTaskClock sliceClock = SRV_FrameNowMs;
FrameTask *current = nullptr; // the task running now

} // namespace

struct FrameTask::Switch {
    ucontext_t own{};  // the task's side
    ucontext_t back{}; // the side that resumed it
    char *mapping = nullptr;
    size_t stackBytes = 0;
    char *stack() const { return mapping + kGuardSize; }
    // The resuming side's stack as the sanitizer knows it, for the switches back.
    void *backFake = nullptr;
    void *ownFake = nullptr;
    const void *backBottom = nullptr;
    size_t backSize = 0;
    ~Switch() {
        if (mapping != nullptr) munmap(mapping, kGuardSize + stackBytes);
    }
};

std::unique_ptr<FrameTask> FrameTask::Create(std::function<void()> body, const Options &options) {
    auto sw = std::make_unique<Switch>();
    sw->stackBytes = options.stack_bytes;
    void *area = mmap(nullptr, kGuardSize + sw->stackBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    sw->mapping = static_cast<char *>(area);
    if (mprotect(sw->mapping, kGuardSize, PROT_NONE) != 0 || getcontext(&sw->own) != 0) return nullptr;
    sw->own.uc_stack.ss_sp = sw->stack();
    sw->own.uc_stack.ss_size = sw->stackBytes;
    sw->own.uc_link = nullptr;
    makecontext(&sw->own, Entry, 0);
    std::unique_ptr<FrameTask> task(new FrameTask());
    task->switch_ = std::move(sw);
    task->body_ = std::move(body);
    task->options_ = options;
    task->context_ = CTX_Request(); // the task starts with the request that made it
    return task;
}

FrameTask::~FrameTask() {
    // A task begun is ended before its stack goes: what it holds is released on its own stack.
    if (slices_ > 0 && !ended_ && !running_) {
        Cancel();
        while (Resume()) {
        }
    }
}

bool FrameTask::Resume(short ready) {
    if (ended_ || running_) return !ended_;
    Switch &sw = *switch_;
    ready_ = ready;
    std::swap(CTX_Request(), context_); // the task's context in, the resumer's kept
    running_ = true;
    ++slices_;
    slice_end_ = sliceClock() + options_.slice_ms;
    outer_ = current;
    current = this;
    KV_FIBER_START(&sw.backFake, sw.stack(), sw.stackBytes);
    swapcontext(&sw.back, &sw.own);
    KV_FIBER_FINISH(sw.backFake, nullptr, nullptr);
    current = outer_;
    outer_ = nullptr;
    running_ = false;
    std::swap(CTX_Request(), context_);
    if (ended_) switch_.reset(); // the stack is not needed any more
    return !ended_;
}

void FrameTask::SwitchOut() {
    Switch &sw = *switch_;
    KV_FIBER_START(ended_ ? nullptr : &sw.ownFake, sw.backBottom, sw.backSize);
    swapcontext(&sw.own, &sw.back);
    KV_FIBER_FINISH(sw.ownFake, &sw.backBottom, &sw.backSize);
}

void FrameTask::Entry() {
    FrameTask *t = current;
    KV_FIBER_FINISH(nullptr, &t->switch_->backBottom, &t->switch_->backSize);
    try {
        t->body_();
    } catch (const std::exception &e) {
        // An exception must not unwind into the resumer's stack: it ends the task here.
        std::fprintf(stderr, "A task ended on an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "A task ended on an exception\n");
    }
    t->ended_ = true;
    t->socket_ = -1;
    t->events_ = 0;
    t->SwitchOut(); // never resumed
}

FrameTask *FrameTask::Running() { return current; }

void FrameTask::Suspend() {
    if (current != nullptr) current->SwitchOut();
}

bool FrameTask::SliceOver() {
    return current != nullptr && current->options_.slice_ms > 0 && sliceClock() >= current->slice_end_;
}

int FrameTask::Await(int socket, short events, int64_t deadlineMs) {
    FrameTask *t = current;
    if (t == nullptr) return -2;
    if (t->cancelled_) return -1;
    t->socket_ = socket;
    t->events_ = socket >= 0 ? events : 0;
    t->deadline_ = deadlineMs;
    t->ready_ = 0;
    Suspend();
    t->socket_ = -1;
    t->events_ = 0;
    t->deadline_ = 0;
    if (t->cancelled_) return -1;
    return t->ready_;
}

int FrameTask::AwaitSocket(int socket, short events, int64_t deadlineMs) {
    if (current == nullptr || !current->options_.socket_waits) return -2;
    return Await(socket, events, deadlineMs);
}

void FrameTask::SetSliceClock(FrameTaskClock clock) { sliceClock = clock != nullptr ? clock : SRV_FrameNowMs; }
