// Failed checks of a secret counted per key (policy in req_throttle.h).
#include "server/core/req_throttle.h"

#include <algorithm>

int ReqThrottle::pauseFor(int count) const {
    if (count <= policy_.free_failures) return 0;
    int64_t pause = policy_.first_ms;
    // The default policy gives 250 for count 2, 500 for 3, 1000 for 4 and 2000 from 5 on; stopping
    // at max_ms keeps a large count from overflowing the doubling.
    for (int i = policy_.free_failures + 1; i < count && pause < policy_.max_ms; ++i)
        pause *= 2;
    return static_cast<int>(std::min<int64_t>(pause, policy_.max_ms));
}

int64_t ReqThrottle::blocked(const std::string &key, int64_t now) const {
    auto it = keys_.find(key);
    if (it == keys_.end() || it->second.until <= now) return 0;
    return it->second.until - now;
}

int ReqThrottle::count(const std::string &key, int64_t now) const {
    auto it = keys_.find(key);
    // A forgotten key reads as zero here but keeps its entry, which failed() resets or makeRoom()
    // erases later.
    if (it == keys_.end() || now - it->second.last > policy_.memory_ms) return 0;
    return it->second.count;
}

void ReqThrottle::makeRoom(int64_t now) {
    if (keys_.size() < policy_.max_keys) return;
    for (auto it = keys_.begin(); it != keys_.end();)
        it = now - it->second.last > policy_.memory_ms ? keys_.erase(it) : std::next(it);
    if (keys_.size() < policy_.max_keys) return;
    // The keys left are all still remembered, so the one with the oldest last failure gives way,
    // losing its count and any pause still running.
    auto quietest = keys_.begin();
    for (auto it = keys_.begin(); it != keys_.end(); ++it)
        if (it->second.last < quietest->second.last) quietest = it;
    keys_.erase(quietest);
}

int ReqThrottle::failed(const std::string &key, int64_t now) {
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        makeRoom(now);
        it = keys_.emplace(key, Entry{}).first;
    } else if (now - it->second.last > policy_.memory_ms) {
        it->second = Entry{};
    }
    Entry &e = it->second;
    ++e.count;
    e.last = now;
    int pause = pauseFor(e.count);
    // A free failure on a new key sets until to now, which blocked() already reads as over.
    e.until = std::max(e.until, now + pause);
    return pause;
}

void ReqThrottle::passed(const std::string &key) {
    keys_.erase(key);
}
