// The throttle of patron verifications (C0106 VERIFY, the self-check requests): failures of
// a patron's password counted per patron and per client address, apart from the staff
// login's failed checks, so that a request's own staff login never clears them.
//
// The first four wrong passwords in a row cost only a held-back reply (250 ms, doubling up
// to 2 s, the loop's timer). The fifth locks the patron, and the address it came from, for
// 60 s; each further wrong one after a lock doubles it, up to an hour. While locked, every
// check of that patron or from that address is refused at once, the right password too, and
// the refusal is logged. A passed check clears the patron and the address; a key quiet for
// a day is forgotten.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/core/svc.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"

namespace {

constexpr int kFreeFailures = 4;
constexpr time_t kFirstLock = 60;
constexpr time_t kMaxLock = 3600;
constexpr time_t kMemory = 24 * 3600;
constexpr int kPauseFirstMs = 250;
constexpr int kPauseMaxMs = 2000;
constexpr size_t kMaxKeys = 4096;

struct Failures {
    int count = 0;
    time_t last = 0;
    time_t until = 0; // locked until then
};
std::unordered_map<std::string, Failures> failures;

std::string patronKey(long patron) { return "patron " + std::to_string(patron); }

// The client's address; for a web request the end user's address behind it as well.
std::string addressKey() {
    char address[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, nullptr, 0);
    std::string key = std::string("address ") + address;
    if (COMM.client_address[0] != 0) key += std::string("/") + COMM.client_address;
    return key;
}

void makeRoom(time_t now) {
    if (failures.size() < kMaxKeys) return;
    for (auto it = failures.begin(); it != failures.end();)
        it = now - it->second.last > kMemory ? failures.erase(it) : std::next(it);
    if (failures.size() < kMaxKeys) return;
    auto quietest = failures.begin();
    for (auto it = failures.begin(); it != failures.end(); ++it)
        if (it->second.last < quietest->second.last) quietest = it;
    failures.erase(quietest);
}

Failures *find(const std::string &key, time_t now) {
    auto it = failures.find(key);
    if (it == failures.end()) return nullptr;
    if (now - it->second.last > kMemory && it->second.until <= now) {
        failures.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Counts a failure of key; the count in a row.
int count(const std::string &key, time_t now) {
    Failures *f = find(key, now);
    if (f == nullptr) {
        makeRoom(now);
        f = &failures[key];
    }
    ++f->count;
    f->last = now;
    if (f->count > kFreeFailures) {
        time_t lock = kFirstLock;
        for (int i = kFreeFailures + 1; i < f->count && lock < kMaxLock; ++i)
            lock *= 2;
        f->until = now + (lock < kMaxLock ? lock : kMaxLock);
    }
    return f->count;
}

} // namespace

int REQ_PatronLocked(long patron) {
    time_t now = DAT_Now();
    for (const std::string &key : {patronKey(patron), addressKey()}) {
        Failures *f = find(key, now);
        if (f == nullptr || f->until <= now) continue;
        SVC_Printf(SVC_ERROR,
                   "%s Patron verification of patron %ld refused: %s locked for %ld s after %d "
                   "wrong passwords in a row\n",
                   DAT_Sysdate(nullptr), patron, key.c_str(), static_cast<long>(f->until - now),
                   f->count);
        SRV_HoldReply(kPauseMaxMs);
        return 1;
    }
    return 0;
}

void REQ_PatronChecked(long patron, bool passed) {
    if (passed) {
        failures.erase(patronKey(patron));
        failures.erase(addressKey());
        return;
    }
    time_t now = DAT_Now();
    int byPatron = count(patronKey(patron), now);
    int byAddress = count(addressKey(), now);
    int n = byPatron > byAddress ? byPatron : byAddress;
    int pause = kPauseFirstMs;
    for (int i = 1; i < n && pause < kPauseMaxMs; ++i)
        pause *= 2;
    if (pause > kPauseMaxMs) pause = kPauseMaxMs;
    SVC_Printf(SVC_ERROR,
               "%s Patron verification of patron %ld from %s failed, %d in a row%s - paused %d ms\n",
               DAT_Sysdate(nullptr), patron, addressKey().c_str() + 8, n,
               n > kFreeFailures ? ", locked" : "", pause);
    SRV_HoldReply(pause);
}

void REQ_ClearPatronChecks() {
    failures.clear();
}
