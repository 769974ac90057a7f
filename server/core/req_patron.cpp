// The throttle of patron verifications (C0106 VERIFY, the self-check requests): failures of
// a patron's password counted per patron and per client address, apart from the staff
// login's failed checks, so that a request's own staff login never clears them.
//
// The first four wrong passwords in a row cost only a held-back reply (250 ms, doubling up
// to 2 s, the loop's timer). The fifth locks the patron, and the address it came from, for
// 60 s; each further wrong one after a lock doubles it, up to an hour. While locked, every
// check of that patron or from that address is refused at once, the right password too, and
// the refusal is logged. A passed check clears the patron and the address; a key quiet for
// a day is forgotten. The counting is the shared throttle of failed checks (req_throttle.h).
//
// The address is the connection's; for a request of a front end that serves many people (its
// service user marked so in the user table) also the end user's address the front end names,
// so that one person's wrong passwords lock neither the front end nor the other people behind
// it.
//
// The salted hash of a patron's password never runs in the loop: REQ_VerifyPatron hands it to
// the verifier and the frame is served again with the outcome. A password verified before is
// remembered (usr.h) and costs no hash.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/core/req.h"
#include "server/core/req_lock.h"
#include "server/core/req_throttle.h"
#include "server/core/srv.h"
#include "server/frame/svc.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/foundation/dat.h"

namespace {

constexpr int kPauseFirstMs = 250;
constexpr int kPauseMaxMs = 2000;

// Locks per patron and per address: none for the first four failures in a row, then 60 s
// doubling up to an hour; a key quiet for a day is forgotten. Milliseconds of the date clock
// (the clock seam of the tests).
ReqThrottle locks({.free_failures = 4,
                   .first_ms = 60 * 1000,
                   .max_ms = 3600 * 1000,
                   .memory_ms = int64_t{24} * 3600 * 1000,
                   .max_keys = 4096});

int lockSeconds = 0; // REQ_PatronLockSeconds

int64_t nowMs() { return static_cast<int64_t>(DAT_Now()) * 1000; }

std::string patronKey(long patron) { return "patron " + std::to_string(patron); }

// The client's address; for a request of a front end the end user's address behind it as well.
std::string addressKey() {
    char address[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, nullptr, 0);
    std::string key = std::string("address ") + address;
    if (COMM.client_address[0] != 0 && REQ_FrontEnd()) key += std::string("/") + COMM.client_address;
    return key;
}

bool sameCheck(const UsrPendingCheck *done, long patron, const char *given, size_t length,
               const char *field) {
    return done != nullptr && done->patron == patron && done->length == length &&
           std::memcmp(done->secret, given, length) == 0 &&
           std::strncmp(done->field, field, sizeof done->field) == 0;
}

bool hashField(const char *field) {
    return std::strlen(field) == USR_HASH_FIELD_LEN && field[0] == '$';
}

} // namespace

int REQ_PatronLocked(long patron) {
    int64_t now = nowMs();
    for (const std::string &key : {patronKey(patron), addressKey()}) {
        int64_t left = locks.blocked(key, now);
        if (left <= 0) continue;
        SVC_Printf(SVC_ERROR,
                   "%s Patron verification of patron %ld refused: %s locked for %ld s after %d "
                   "wrong passwords in a row\n",
                   DAT_Sysdate(nullptr), patron, key.c_str(), static_cast<long>((left + 999) / 1000),
                   locks.count(key, now));
        SRV_HoldReply(kPauseMaxMs);
        lockSeconds = static_cast<int>((left + 999) / 1000);
        return 1;
    }
    return 0;
}

void REQ_PatronChecked(long patron, bool passed) {
    if (passed) {
        locks.passed(patronKey(patron));
        locks.passed(addressKey());
        return;
    }
    int64_t now = nowMs();
    locks.failed(patronKey(patron), now);
    locks.failed(addressKey(), now);
    int n = std::max(locks.count(patronKey(patron), now), locks.count(addressKey(), now));
    int pause = kPauseFirstMs;
    for (int i = 1; i < n && pause < kPauseMaxMs; ++i)
        pause *= 2;
    pause = std::min(pause, kPauseMaxMs);
    SVC_Printf(SVC_ERROR,
               "%s Patron verification of patron %ld from %s failed, %d in a row%s - paused %d ms\n",
               DAT_Sysdate(nullptr), patron, addressKey().c_str() + 8, n,
               locks.blocked(patronKey(patron), now) > 0 || locks.blocked(addressKey(), now) > 0
                   ? ", locked"
                   : "",
               pause);
    SRV_HoldReply(pause);
}

int REQ_PatronLockSeconds() {
    return lockSeconds;
}

bool REQ_FrontEnd() {
    return COMM.current_user != nullptr &&
           USR_CheckPerm(COMM.current_user, USR_RIGHT_FRONT_END) == 0;
}

int REQ_VerifyPatron(long patron, const char *given, size_t length, const char *storedHash) {
    const char *field = storedHash != nullptr ? storedHash : "";
    if (given == nullptr) length = 0;
    lockSeconds = 0;
    const UsrPendingCheck *done = SRV_VerifiedPatron();
    UsrPendingCheck here;
    if (!sameCheck(done, patron, given, length, field)) {
        done = nullptr;
        if (REQ_PatronLocked(patron) != 0) return REQ_PATRON_REFUSED;
        int64_t now = DAT_Now();
        if (USR_PatronRemembered(patron, given, length, field, now) == 1) {
            REQ_PatronChecked(patron, true);
            return 0;
        }
        // A password that cannot match costs no hash: counted as wrong at once.
        if (length == 0 || length > USR_SECRET_MAX || !hashField(field)) {
            REQ_PatronChecked(patron, false);
            return REQ_PATRON_REFUSED;
        }
        std::snprintf(here.field, sizeof here.field, "%s", field);
        std::memcpy(here.secret, given, length);
        here.length = length;
        here.known = true;
        here.patron = patron;
        std::string address = addressKey().substr(8);
        if (SRV_VerifyLater(here, address.c_str(), patronKey(patron).c_str(), true) == 0)
            return REQ_PENDING;
        USR_RunPendingCheck(&here);
        done = &here;
    }
    SVC_Printf(SVC_TRAFFIC, "%s Patron verification of patron %ld: salted hash verified\n",
               DAT_Sysdate(nullptr), patron);
    if (done->match) USR_PatronRemember(patron, given, length, field, DAT_Now());
    REQ_PatronChecked(patron, done->match);
    return done->match ? 0 : REQ_PATRON_REFUSED;
}
