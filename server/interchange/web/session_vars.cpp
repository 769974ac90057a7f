// Variables of the open web session and the protocol log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/session_state.h"

// The functions below share this one session: string reads, writes and deletes go to section
// webSession.id of the parameter set webSession.set, and only while webSession.open is set. The
// number functions convert and pass through LOG_GetString and LOG_PutString, so the limits on
// length and session size hold for them too.
WebSessionState webSession;

namespace {

// Longest line the session file reader keeps: key, "=" and value.
constexpr size_t SESSION_LINE_MAX = 199;

// A flag of its own, because an empty name is also a valid answer (no log) and must not cause
// another lookup.
bool protNameRead = false;
std::string protName;

} // namespace

// Without an open session LOG_GetString gives "", so that case ends in the same WWW_ERR_NOADMIN as
// a session without ADMUSER.
int LOG_Check() {
    if (LOG_GetString("ADMUSER")[0] != 0) return 0;
    ERR_Appl(__FILE__, "LOG_Check", __LINE__, WWW_ERR_NOADMIN, nullptr);
    return WWW_ERR_NOADMIN;
}

const char *LOG_GetString(const char *name) {
    if (name == nullptr || !webSession.open) return "";
    return PAR_GetString(webSession.set, webSession.id, name);
}

// A missing entry and a text that is no number both give 0, which a caller cannot tell from a
// stored 0.
int LOG_GetInt(const char *name) { return std::atoi(LOG_GetString(name)); }

long LOG_GetLong(const char *name) { return std::atol(LOG_GetString(name)); }

int LOG_PutString(const char *name, const char *value) {
    if (!webSession.open) {
        ERR_Appl(__FILE__, "LOG_PutString", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    if (name == nullptr) {
        ERR_Appl(__FILE__, "LOG_PutString", __LINE__, WWW_ERR_NULL, nullptr);
        return WWW_ERR_NULL;
    }
    std::string text;
    try {
        text = value ? value : "";
    } catch (...) {
        ERR_Appl(__FILE__, "LOG_PutString", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    // A line break would end the entry early in the file: keep the value on its line, and
    // within the length the file reader keeps.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    size_t keyLen = std::string(name).size();
    // A key counts for at most 49 characters, so a value has at least 199 - 49 - 1 = 149 bytes of
    // room; the key USER leaves 194.
    if (keyLen > 49) keyLen = 49;
    size_t room = SESSION_LINE_MAX > keyLen + 1 ? SESSION_LINE_MAX - keyLen - 1 : 0;
    // Each '*' is written with an escape character in front.
    size_t used = 0, cut = 0;
    // Stops before a '*' whose escape would not fit with it. With 194 bytes of room, a value of
    // 100 '*' would need 200 and is cut to 97.
    while (cut < text.size()) {
        size_t need = text[cut] == '*' ? 2 : 1;
        if (used + need > room) break;
        used += need;
        ++cut;
    }
    if (cut < text.size()) {
        text.resize(cut);
        // The cut above counts bytes and may fall inside a multi-byte character, so the length
        // from UTF_CutBuf is the final one.
        text.resize(UTF_CutBuf(text.data(), text.size()));
    }
    // A session holds at most [WebApp] MaxSession bytes (65,536): a run may shrink a session
    // past it, never grow it.
    long bound = PAR_GetLong(PAR_MAINSET, "WebApp", "MaxSession");
    if (bound <= 0) bound = 65536;
    int n = 1;
    const char *old = PAR_GetParm(webSession.set, webSession.id, name, &n);
    // A replaced value counts by its difference in length, a new entry by key, value and two bytes
    // more: USER with "anna" adds 10. The old length must be taken before PAR_PutParm replaces the
    // value.
    long grows = old != nullptr ? static_cast<long>(text.size()) - static_cast<long>(std::strlen(old))
                                : static_cast<long>(keyLen + 2 + text.size());
    if (grows > 0 && webSession.bytes + grows > bound) {
        char value[64];
        std::snprintf(value, sizeof value, "session %ld bytes (%ld)", webSession.bytes + grows, bound);
        ERR_Appl(__FILE__, "LOG_PutString", __LINE__, WWW_ERR_TOOBIG, value);
        return WWW_ERR_TOOBIG;
    }
    int rc = PAR_PutParm(webSession.set, webSession.id, name, text.c_str());
    // Counted only after a successful write, so a refused or failed one leaves the total as it
    // was.
    if (rc == 0) webSession.bytes += grows;
    if (rc != 0) {
        ERR_Appl(__FILE__, "LOG_PutString", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

// A null name is no error, and the result of PAR_DelParm is not passed on.
int LOG_DelString(const char *name) {
    if (!webSession.open) {
        ERR_Appl(__FILE__, "LOG_DelString", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    if (name == nullptr) return 0;
    PAR_DelParm(webSession.set, webSession.id, name, 1);
    return 0;
}

int LOG_PutInt(const char *name, int n) { return LOG_PutString(name, std::to_string(n).c_str()); }

int LOG_PutLong(const char *name, long n) {
    return LOG_PutString(name, std::to_string(n).c_str());
}

const char *LOG_GetSessionId() { return webSession.open ? webSession.id : ""; }

// Returns the value from before the step, so two calls in one run give two successive counters.
int LOG_GetTransactionCounter() {
    int n = webSession.counter;
    webSession.counter = sessionNextCounter(n);
    return n;
}

const char *LOG_GetPathInfo() { return webSession.pathRest ? webSession.pathRest : ""; }

// Keeps the pointer and not a copy: the text must stay valid as long as LOG_GetPathInfo may be
// called.
void LOG_PutPathInfo(const char *text) { webSession.pathRest = text; }

std::string LOG_MaskIds(const std::string &text) {
    std::string out = text;
    auto capital = [&out](size_t i) { return i < out.size() && out[i] >= 'A' && out[i] <= 'Z'; };
    for (size_t at = 0; at < out.size();) {
        if (!capital(at)) {
            ++at;
            continue;
        }
        size_t end = at;
        while (capital(end)) ++end;
        // Only a run of exactly 20 capitals is taken for an id; one of 19 or 21 stays readable.
        // Sixteen characters replace sixteen, so end is still the right place to go on from.
        if (end - at == 20) out.replace(at + 4, 16, 16, '*');
        at = end;
    }
    return out;
}

// Hands back the caller's own text, unmasked, whether or not the line was written; a log that
// cannot be opened goes unreported.
const char *LOG_Prot(const char *text) {
    if (!protNameRead) {
        protName = PAR_GetString(PAR_MAINSET, "WebApp", "Logprot");
        protNameRead = true;
    }
    if (text == nullptr || protName.empty()) return text;
    BioFile file;
    BIO_Init(&file);
    if (BIO_Open(&file, protName.c_str(), 'E', 'T') == 0) {
        BIO_PutLine(&file, LOG_MaskIds(text).c_str());
        BIO_Close(&file);
    }
    return text;
}
