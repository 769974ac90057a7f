// The failed-check throttle: counts per key, pauses that grow, keys that do not touch each
// other, forgetting after a quiet time, a bounded number of keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/req_throttle.h"

namespace {

TEST(Throttle, PausesGrowPerKeyAndAPassedCheckForgetsOnlyItsKey) {
    ReqThrottle t;
    struct Step {
        const char *key;
        char what;     // 'f' failed, 'p' passed
        int64_t at;    // ms
        int pause;     // earned by a failure
        int count;     // the key's failures in a row afterwards
    } steps[] = {
        {"A", 'f', 0, 0, 1},       {"A", 'f', 10, 250, 2},     {"B", 'f', 20, 0, 1},
        {"A", 'f', 300, 500, 3},   {"A", 'f', 900, 1000, 4},   {"A", 'f', 2000, 2000, 5},
        {"A", 'f', 4100, 2000, 6}, {"B", 'p', 4200, 0, 0},     {"A", 'f', 6200, 2000, 7},
        {"B", 'f', 6300, 0, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.key) + " at " + std::to_string(s.at));
        if (s.what == 'f') {
            EXPECT_EQ(t.failed(s.key, s.at), s.pause);
            EXPECT_EQ(t.blocked(s.key, s.at), s.pause);
        } else {
            t.passed(s.key);
        }
        EXPECT_EQ(t.count(s.key, s.at), s.count);
    }
    EXPECT_EQ(t.blocked("A", 7000), 1200);
    EXPECT_EQ(t.blocked("A", 8200), 0);
    EXPECT_EQ(t.blocked("B", 6300), 0);
    EXPECT_EQ(t.blocked("C", 0), 0);
}

TEST(Throttle, APolicyOfItsOwnAndForgettingAfterAQuietTime) {
    ReqThrottlePolicy policy;
    policy.free_failures = 5;
    policy.first_ms = 1000;
    policy.max_ms = 60000;
    policy.memory_ms = 10000;
    ReqThrottle t(policy);
    std::vector<int> pauses;
    for (int i = 0; i < 9; ++i)
        pauses.push_back(t.failed("patron 7", i * 100));
    EXPECT_EQ(pauses, (std::vector<int>{0, 0, 0, 0, 0, 1000, 2000, 4000, 8000}));
    // Quiet for longer than the memory: the count starts again.
    EXPECT_EQ(t.count("patron 7", 800 + 10001), 0);
    EXPECT_EQ(t.failed("patron 7", 800 + 10001), 0);
    EXPECT_EQ(t.count("patron 7", 800 + 10001), 1);
}

TEST(Throttle, KeepsAtMostItsNumberOfKeysDroppingTheQuietestFirst) {
    ReqThrottlePolicy policy;
    policy.max_keys = 3;
    ReqThrottle t(policy);
    t.failed("old", 0);
    t.failed("old", 1);
    t.failed("mid", 5);
    t.failed("new", 9);
    t.failed("newer", 10);
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.count("old", 10), 0); // the one quiet longest went
    EXPECT_EQ(t.count("mid", 10), 1);
    EXPECT_EQ(t.count("newer", 10), 1);
}

} // namespace
