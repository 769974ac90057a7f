// Failed checks of a secret counted per key (a client address, a user name, a patron), for
// every place that verifies a password: the staff login of the request set-up, and the
// patron verifications of the handlers with a policy of their own.
//
// A key's failures in a row earn a pause: none for the first free_failures of them, then
// first_ms, doubling with each further failure up to max_ms. Until the pause is over the key
// is over its limit: callers refuse its next checks at once, before any hash is verified.
// A key whose last failure is older than memory_ms starts again from zero. At most max_keys
// keys are kept (the ones forgotten first are those quiet longest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct ReqThrottlePolicy {
    int free_failures = 1;
    int first_ms = 250;
    int max_ms = 2000;
    int64_t memory_ms = 15 * 60 * 1000;
    size_t max_keys = 4096;
};

class ReqThrottle {
public:
    explicit ReqThrottle(ReqThrottlePolicy policy = {}) : policy_(policy) {}
    /// Milliseconds the key is still over its limit at now (0: a check may run).
    int64_t blocked(const std::string &key, int64_t now) const;
    /// Counts a failed check of key at now; the pause it earns (0 for the free failures).
    int failed(const std::string &key, int64_t now);
    /// The failures of key in a row at now (0 when none, or forgotten).
    int count(const std::string &key, int64_t now) const;
    /// Forgets the failures of key (its check passed); no other key changes.
    void passed(const std::string &key);
    void clear() { keys_.clear(); }
    size_t size() const { return keys_.size(); }

private:
    struct Entry {
        int count = 0;
        int64_t last = 0;  // the last failure
        int64_t until = 0; // over the limit until then
    };
    int pauseFor(int count) const;
    void makeRoom(int64_t now);
    ReqThrottlePolicy policy_;
    std::unordered_map<std::string, Entry> keys_;
};
