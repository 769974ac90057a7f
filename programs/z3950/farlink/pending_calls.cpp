// Requests as calls of their own stacks, parked while they wait for a target (see
// pending_calls.h). The stacks are the toolkit-free ucontext kind: swapcontext between the
// loop and a call, nothing else; AddressSanitizer is told of every switch.
#include "programs/z3950/farlink/pending_calls.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>

#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/frame/frame.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define FARLINK_ASAN 1
#endif

namespace {

// Handlers and the codecs keep big buffers on the stack; AddressSanitizer's red zones need
// more. The pages are only touched as far as the call goes.
constexpr size_t kStackSize = 8u << 20;
// Below the stack a page that faults: an overflow stops the process instead of writing over
// whatever lies there.
constexpr size_t kGuardSize = 64u << 10;
// A call that waits for its turn (a busy connection, the print output) looks again this often.
constexpr int64_t kTurnMs = 20;

// The request's share of the server context, swapped at every switch.
struct RequestContext {
    int32_t end_user_id = -1;
    uint16_t request_flags = 0;
    UserEntry *current_user = nullptr;
    LanguageEntry *message_language = nullptr;
    LanguageEntry *text_language = nullptr;
    ApplDictPool *current_pool = nullptr;
    ApplDictFile *current_file = nullptr;
    Record *current_record = nullptr;
    BatchParmList *batch_params = nullptr;
    char batch_date_form = 0;
    char sublibrary[sizeof COMM.sublibrary] = {};
    char client_address[sizeof COMM.client_address] = {};
    int32_t list_record_no = 0;
    int32_t list_record_count = 0;
    IfcWindow window{nullptr, nullptr, false, false};
    ConnectionSlot *slot = nullptr;
};

void saveContext(RequestContext &c) {
    c.end_user_id = COMM.end_user_id;
    c.request_flags = COMM.request_flags;
    c.current_user = COMM.current_user;
    c.message_language = COMM.message_language;
    c.text_language = COMM.text_language;
    c.current_pool = COMM.current_pool;
    c.current_file = COMM.current_file;
    c.current_record = COMM.current_record;
    c.batch_params = COMM.batch_params;
    c.batch_date_form = COMM.batch_date_form;
    std::memcpy(c.sublibrary, COMM.sublibrary, sizeof c.sublibrary);
    std::memcpy(c.client_address, COMM.client_address, sizeof c.client_address);
    c.list_record_no = COMM.list_record_no;
    c.list_record_count = COMM.list_record_count;
    // Opening a window hands back the one it replaces; closing puts that back unchanged.
    c.window = IFC_OpenWindow(nullptr, 0);
    IFC_CloseWindow(c.window);
}

void loadContext(const RequestContext &c) {
    COMM.end_user_id = c.end_user_id;
    COMM.request_flags = c.request_flags;
    COMM.current_user = c.current_user;
    COMM.message_language = c.message_language;
    COMM.text_language = c.text_language;
    COMM.current_pool = c.current_pool;
    COMM.current_file = c.current_file;
    COMM.current_record = c.current_record;
    COMM.batch_params = c.batch_params;
    COMM.batch_date_form = c.batch_date_form;
    std::memcpy(COMM.sublibrary, c.sublibrary, sizeof c.sublibrary);
    std::memcpy(COMM.client_address, c.client_address, sizeof c.client_address);
    COMM.list_record_no = c.list_record_no;
    COMM.list_record_count = c.list_record_count;
    IFC_OpenWindow(nullptr, 0);
    IFC_CloseWindow(c.window);
    SRV_SetCurrentSlot(c.slot);
}

uint64_t lastId = 0;
std::set<uint64_t> liveCalls;
FarlinkCall::State *running = nullptr;
uint64_t exclusiveHolder = 0;

} // namespace

struct FarlinkCall::State {
    uint64_t id = 0;
    std::function<void()> body;
    ucontext_t loop{};
    ucontext_t own{};
    void *stack = nullptr;
    RequestContext context; // the call's, while it is parked
    RequestContext outside; // the loop's, while the call runs
    bool done = false;
    bool cancelled = false;
    int socket = -1;
    short events = 0;
    int64_t deadline = 0;
    short revents = 0;
#ifdef FARLINK_ASAN
    void *loopFakeStack = nullptr;
    void *ownFakeStack = nullptr;
    const void *loopBottom = nullptr;
    size_t loopSize = 0;
#endif
};

namespace {

// From the loop into the call, back when it parks or ends.
void enter(FarlinkCall::State &s) {
    saveContext(s.outside);
    loadContext(s.context);
    running = &s;
#ifdef FARLINK_ASAN
    __sanitizer_start_switch_fiber(&s.loopFakeStack, s.stack, kStackSize);
#endif
    swapcontext(&s.loop, &s.own);
#ifdef FARLINK_ASAN
    __sanitizer_finish_switch_fiber(s.loopFakeStack, nullptr, nullptr);
#endif
    running = nullptr;
    s.outside.slot = nullptr;
    loadContext(s.outside);
}

// From the call back to the loop (ending: the call's stack is never entered again).
void leave(FarlinkCall::State &s, [[maybe_unused]] bool ending) {
    saveContext(s.context);
#ifdef FARLINK_ASAN
    __sanitizer_start_switch_fiber(ending ? nullptr : &s.ownFakeStack, s.loopBottom, s.loopSize);
#endif
    swapcontext(&s.own, &s.loop);
#ifdef FARLINK_ASAN
    __sanitizer_finish_switch_fiber(s.ownFakeStack, &s.loopBottom, &s.loopSize);
#endif
}

FarlinkCall::State *starting = nullptr;

void entry() {
    FarlinkCall::State &s = *starting;
#ifdef FARLINK_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &s.loopBottom, &s.loopSize);
#endif
    try {
        s.body();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Request ended by an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Request ended by an exception\n");
    }
    s.done = true;
    s.socket = -1;
    s.events = 0;
    if (exclusiveHolder == s.id) exclusiveHolder = 0;
    liveCalls.erase(s.id);
    leave(s, true);
}

} // namespace

FarlinkCall::FarlinkCall(std::unique_ptr<State> state) : state_(std::move(state)) {}

FarlinkCall::~FarlinkCall() {
    // A parked call is ended before its stack goes.
    if (!state_->done) cancel();
    if (state_->stack != nullptr)
        munmap(static_cast<char *>(state_->stack) - kGuardSize, kStackSize + kGuardSize);
}

std::unique_ptr<FarlinkCall> FarlinkCall::Start(std::function<void()> body, ConnectionSlot *slot) {
    auto s = std::make_unique<State>();
    s->body = std::move(body);
    void *area = mmap(nullptr, kStackSize + kGuardSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area != MAP_FAILED && mprotect(area, kGuardSize, PROT_NONE) != 0) {
        munmap(area, kStackSize + kGuardSize);
        area = MAP_FAILED;
    }
    void *stack = area != MAP_FAILED ? static_cast<char *>(area) + kGuardSize : nullptr;
    if (stack == nullptr) {
        // Without a stack of its own the request runs as it always could: to its end.
        s->body();
        s->done = true;
        return std::unique_ptr<FarlinkCall>(new FarlinkCall(std::move(s)));
    }
    s->stack = stack;
    s->id = ++lastId;
    liveCalls.insert(s->id);
    saveContext(s->context);
    s->context.slot = slot;
    getcontext(&s->own);
    s->own.uc_stack.ss_sp = stack;
    s->own.uc_stack.ss_size = kStackSize;
    s->own.uc_link = nullptr;
    makecontext(&s->own, entry, 0);
    starting = s.get();
    enter(*s);
    return std::unique_ptr<FarlinkCall>(new FarlinkCall(std::move(s)));
}

bool FarlinkCall::done() const { return state_->done; }
int FarlinkCall::socket() const { return state_->done ? -1 : state_->socket; }
short FarlinkCall::events() const { return state_->done ? 0 : state_->events; }
int64_t FarlinkCall::deadline() const { return state_->deadline; }

void FarlinkCall::resume(short revents) {
    if (state_->done) return;
    state_->revents = revents;
    enter(*state_);
}

void FarlinkCall::cancel() {
    if (state_->done) return;
    state_->cancelled = true;
    state_->revents = 0;
    enter(*state_);
}

int FARLINK_Await(int socket, short events, int64_t deadlineMs) {
    FarlinkCall::State *s = running;
    if (s == nullptr) return -2;
    if (s->cancelled) return -1;
    s->socket = socket;
    s->events = socket >= 0 ? events : 0;
    s->deadline = deadlineMs;
    s->revents = 0;
    leave(*s, false);
    s->socket = -1;
    s->events = 0;
    if (s->cancelled) return -1;
    return s->revents;
}

uint64_t FARLINK_CallId() {
    return running != nullptr ? running->id : 0;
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
