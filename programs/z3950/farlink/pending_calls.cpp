// Requests as calls of their own stacks, parked while they wait for a target (see
// pending_calls.h), on the daemons' task (server/frame/task.h): the request context goes with
// the call at every switch.
#include "programs/z3950/farlink/pending_calls.h"

#include <cstdio>
#include <exception>
#include <set>
#include <vector>

#include "server/core/srv.h"
#include "server/frame/frame.h"
#include "server/frame/task.h"

namespace {

// Handlers and the codecs keep big buffers on the stack; AddressSanitizer's red zones need
// more. The pages are only touched as far as the call goes.
constexpr size_t kStackSize = 8u << 20;
// A call that waits for its turn (a busy connection, the print output) looks again this often.
constexpr int64_t kTurnMs = 20;

uint64_t lastId = 0;
std::set<uint64_t> liveCalls;
uint64_t exclusiveHolder = 0;
// The ids of the calls by their tasks: the running call's is looked up by the running task.
struct Running {
    FrameTask *task;
    uint64_t id;
};
std::vector<Running> runningCalls;

} // namespace

struct FarlinkCall::State {
    uint64_t id = 0;
    std::unique_ptr<FrameTask> task; // null: the request ran to its end at once
};

namespace {

// From the loop into the call, back when it parks or ends; the loop serves no slot then.
void enter(FarlinkCall::State &s, short revents) {
    runningCalls.push_back({s.task.get(), s.id});
    s.task->Resume(revents);
    runningCalls.pop_back();
    SRV_SetCurrentSlot(nullptr);
}

} // namespace

FarlinkCall::FarlinkCall(std::unique_ptr<State> state) : state_(std::move(state)) {}

FarlinkCall::~FarlinkCall() {
    // A parked call is ended before its stack goes.
    if (!done()) cancel();
}

std::unique_ptr<FarlinkCall> FarlinkCall::Start(std::function<void()> body, ConnectionSlot *slot) {
    auto s = std::make_unique<State>();
    uint64_t id = lastId + 1;
    FrameTask::Options options;
    options.stack_bytes = kStackSize;
    s->task = FrameTask::Create(
        [body, id] {
            try {
                body();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "Request ended by an exception: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Request ended by an exception\n");
            }
            if (exclusiveHolder == id) exclusiveHolder = 0;
            liveCalls.erase(id);
        },
        options);
    if (s->task == nullptr) {
        // Without a stack of its own the request runs as it always could: to its end.
        body();
        return std::unique_ptr<FarlinkCall>(new FarlinkCall(std::move(s)));
    }
    s->id = ++lastId;
    liveCalls.insert(s->id);
    s->task->Context().slot = slot;
    enter(*s, 0);
    return std::unique_ptr<FarlinkCall>(new FarlinkCall(std::move(s)));
}

bool FarlinkCall::done() const { return state_->task == nullptr || state_->task->Ended(); }
int FarlinkCall::socket() const { return done() ? -1 : state_->task->socket(); }
short FarlinkCall::events() const { return done() ? 0 : state_->task->events(); }
int64_t FarlinkCall::deadline() const { return done() ? 0 : state_->task->deadline(); }

void FarlinkCall::resume(short revents) {
    if (!done()) enter(*state_, revents);
}

void FarlinkCall::cancel() {
    if (done()) return;
    state_->task->Cancel();
    enter(*state_, 0);
}

int FARLINK_Await(int socket, short events, int64_t deadlineMs) {
    if (FARLINK_CallId() == 0) return -2;
    return FrameTask::Await(socket, events, deadlineMs);
}

uint64_t FARLINK_CallId() {
    FrameTask *t = FrameTask::Running();
    for (auto r = runningCalls.rbegin(); r != runningCalls.rend(); ++r)
        if (r->task == t) return r->id;
    return 0;
}

bool FARLINK_CallLive(uint64_t id) {
    return liveCalls.count(id) != 0;
}

FarlinkExclusive::FarlinkExclusive() {
    uint64_t me = FARLINK_CallId();
    if (me == 0) {
        held_ = true; // outside a call nothing else runs meanwhile
        return;
    }
    while (exclusiveHolder != 0 && exclusiveHolder != me && FARLINK_CallLive(exclusiveHolder))
        if (FARLINK_Await(-1, 0, SRV_FrameNowMs() + kTurnMs) < 0) return;
    exclusiveHolder = me;
    held_ = true;
}

FarlinkExclusive::~FarlinkExclusive() {
    uint64_t me = FARLINK_CallId();
    if (held_ && me != 0 && exclusiveHolder == me) exclusiveHolder = 0;
}
