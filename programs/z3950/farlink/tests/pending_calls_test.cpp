// Calls of their own stacks: parked at a wait, resumed with readiness or at their time, the
// request context put back at every switch, cancellation, the print output taken in turns.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <memory>

#include <string>
#include <vector>

#include "programs/z3950/farlink/pending_calls.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"

namespace {

// Makes distinct non-null pointers, 0x1000 for 1 and 0x2000 for 2. No pool lies there, so they may
// be compared but not dereferenced.
ApplDictPool *poolOf(int n) { return reinterpret_cast<ApplDictPool *>(static_cast<uintptr_t>(0x1000 * n)); }

TEST(FarlinkCalls, AParkedCallGetsItsContextBackAndTheLoopKeepsItsOwn) {
    ConnectionSlot slotA{}, slotB{};
    std::vector<std::string> seen;
    auto body = [&](const char *name, int pool) {
        // Name and pool are copied because body has returned before the lambda runs; seen stays a
        // reference and outlives both calls.
        return [&, name, pool] {
            // The set-up of the request, as the dispatch does it.
            COMM.current_pool = poolOf(pool);
            std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", name);
            char reply[16];
            // The window opens before the wait and closes after it, over a buffer on the call's
            // own stack, so it is still open while the other call and the loop run.
            IfcWindow outer = IFC_OpenWindow(reply, sizeof reply);
            int ready = FARLINK_Await(7, POLLIN, 1000);
            seen.push_back(std::string(name) + " " + std::to_string(ready) + " " + COMM.sublibrary +
                           (COMM.current_pool == poolOf(pool) ? " pool" : " other pool"));
            EXPECT_FALSE(IFC_CloseWindow(outer));
        };
    };
    COMM.current_pool = nullptr;
    std::unique_ptr<FarlinkCall> a = FarlinkCall::Start(body("A", 1), &slotA);
    ASSERT_FALSE(a->done());
    EXPECT_EQ(a->socket(), 7);
    EXPECT_EQ(a->events(), POLLIN);
    EXPECT_EQ(a->deadline(), 1000);
    EXPECT_EQ(COMM.current_pool, nullptr) << "the loop's context came back";
    // B overwrites the same COMM while A is parked. Without the switch of contexts A would wake to
    // sublibrary "B" and the other pool.
    std::unique_ptr<FarlinkCall> b = FarlinkCall::Start(body("B", 2), &slotB);
    ASSERT_FALSE(b->done());
    a->resume(POLLIN);
    EXPECT_TRUE(a->done());
    EXPECT_EQ(a->socket(), -1);
    // The value given to resume decides what the wait returns: POLLIN gave A a 1, and 0 gives B a
    // 0.
    b->resume(0); // its time passed
    EXPECT_TRUE(b->done());
    EXPECT_EQ(seen, (std::vector<std::string>{"A 1 A pool", "B 0 B pool"}));
    EXPECT_EQ(FARLINK_CallId(), 0u);
    EXPECT_EQ(FARLINK_Await(7, POLLIN, 0), -2) << "outside a call";
}

TEST(FarlinkCalls, ACancelledCallRunsToItsEndWithoutWaiting) {
    ConnectionSlot slot{};
    std::vector<int> results;
    uint64_t id = 0;
    std::unique_ptr<FarlinkCall> call = FarlinkCall::Start(
        [&] {
            id = FARLINK_CallId();
            for (int i = 0; i < 3; ++i)
                results.push_back(FARLINK_Await(9, POLLIN, 1000));
        },
        &slot);
    EXPECT_TRUE(FARLINK_CallLive(id));
    // One cancel is enough for all three waits: the parked one returns -1, and the two after it
    // return -1 without parking again.
    call->cancel();
    EXPECT_TRUE(call->done());
    EXPECT_FALSE(FARLINK_CallLive(id));
    EXPECT_EQ(results, (std::vector<int>{-1, -1, -1}));
    // A call dropped while parked is cancelled first.
    bool ended = false;
    call = FarlinkCall::Start([&] { ended = FARLINK_Await(9, POLLIN, 1000) == -1; }, &slot);
    // The lambda writes to ended through a reference, so it must run to its end during the reset,
    // while that local still exists.
    call.reset();
    EXPECT_TRUE(ended);
}

TEST(FarlinkCalls, ThePrintOutputIsTakenInTurns) {
    ConnectionSlot slot{};
    std::vector<std::string> order;
    auto printer = [&](const char *name) {
        return [&, name] {
            // The turn is held until this object leaves scope, so it spans the wait below and
            // passes on only when the printer returns.
            FarlinkExclusive turn;
            if (!turn.ok()) {
                order.push_back(std::string(name) + " cancelled");
                return;
            }
            order.push_back(std::string(name) + " in");
            FARLINK_Await(5, POLLIN, 1000); // at its target
            order.push_back(std::string(name) + " out");
        };
    };
    std::unique_ptr<FarlinkCall> first = FarlinkCall::Start(printer("first"), &slot);
    std::unique_ptr<FarlinkCall> second = FarlinkCall::Start(printer("second"), &slot);
    EXPECT_EQ(second->socket(), -1) << "waits for its turn, not for a socket";
    // Resumed while the first still holds the turn, it parks again and adds nothing to order.
    second->resume(0);
    EXPECT_FALSE(second->done());
    first->resume(POLLIN);
    second->resume(0); // its turn now
    // The resume before this one took the turn and parked at the target; this one ends that second
    // wait.
    second->resume(POLLIN);
    EXPECT_TRUE(second->done());
    EXPECT_EQ(order, (std::vector<std::string>{"first in", "first out", "second in", "second out"}));
    std::unique_ptr<FarlinkCall> holder = FarlinkCall::Start(printer("holder"), &slot);
    std::unique_ptr<FarlinkCall> waiter = FarlinkCall::Start(printer("waiter"), &slot);
    // The waiter goes first, while the holder still has the turn, so it gives up with ok() false.
    // Cancelling the holder first would free the turn.
    waiter->cancel();
    holder->cancel();
    EXPECT_EQ(order.back(), "holder out");
    EXPECT_EQ(order[order.size() - 2], "waiter cancelled");
}

} // namespace
