// C9011, a record from a partner system in the exchange form (the flat text) merged into the
// current file (REPLIC) or stored as a new record (NEWREPL), with the records its links
// created on request; and C9099, the logout of a web session, which removes the session's
// object links.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/core/srv.h"
#include "server/foundation/mem.h"
#include "server/interchange/services/repo.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/services/upd.h"

namespace {

// An entry of the update rules' parent list: identifier (20), library code (5), number (9).
constexpr uint32_t kParentEntry = 34;
// Message of group "C90": the record's check found errors, nothing was stored.
constexpr int kNotStored = 21;

// The parents the update rules listed, into the reply's entries.
int takeParents(C9011Message &m, const DataBuffer &parents, int count) {
    uint32_t held = parents.data != nullptr ? parents.length / kParentEntry : 0;
    int32_t n = std::min<int32_t>(count, static_cast<int32_t>(held));
    if (C9011_AllocParents(&m, n) != 0) return C9011_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i) {
        const char *e = parents.data + static_cast<size_t>(i) * kParentEntry;
        C9011Message::Parent &p = m.parents[i];
        std::snprintf(p.parent_key, sizeof p.parent_key, "%.20s", e);
        std::snprintf(p.parent_link, sizeof p.parent_link, "%.5s", e + 20);
        char number[10];
        std::snprintf(number, sizeof number, "%.9s", e + 25);
        p.parent_idn = static_cast<int32_t>(std::atol(number));
    }
    return 0;
}

} // namespace

int REQ_C9011(C9011Message &m, char *) {
    const char *action = m.header.action;
    bool replic = std::strcmp(action, "REPLIC") == 0;
    bool newRepl = std::strcmp(action, "NEWREPL") == 0;
    if (!replic && !newRepl) {
        MEM_DataClear(&m.exchange);
        m.number_lines = m.number_parents = 0;
        return 0;
    }
    bool withParents = m.get_parents[0] == 'Y';
    OwnedBuffer errors, parents;
    int lines = 0, parentCount = 0, stored = 0, deleted = 0;
    int rc;
    if (replic) {
        rc = UPD_Replic(m.idn, &m.exchange, m.new_vid, m.dedup_idn, &lines, &errors.buf,
                        &parentCount, withParents ? &parents.buf : nullptr, &stored, &deleted);
        m.updflag = stored;
        m.delflag = deleted;
    } else {
        rc = UPD_NewRepl(&m.exchange, &lines, &errors.buf, &parentCount,
                         withParents ? &parents.buf : nullptr, &stored);
        m.newflag = stored;
    }
    m.number_lines = lines;
    // The reply carries the record as stored, none when nothing was stored.
    if (rc < 0 || stored == 0) {
        MEM_DataClear(&m.exchange);
        m.number_lines = 0;
    }
    m.number_parents = 0;
    if (rc >= 0 && withParents && parentCount > 0) {
        int taken = takeParents(m, parents.buf, parentCount);
        if (taken != 0) return taken;
    }
    // Check entries stopped the storing: the partner learns that nothing was stored.
    if (rc == 0 && stored == 0 && deleted == 0 && errors.buf.length > 0) return kNotStored;
    return rc;
}

int REQ_C9099(C9099Message &m, char *) {
    if (std::strncmp(m.header.action, "LOGOUT", 6) != 0) return 0;
    const char *session = SRV_GetSessionId();
    if (session != nullptr && session[0] != '\0') REPO_DelSymlinks(session);
    return 0;
}

// The replication write leaves the exchange text to the handler, which frees it afterwards.
int IFC_C9011(int32_t &length, char *record) {
    return CATR_Frame<C9011Message>(
        length, record, IFC_IniC9011,
        [](int32_t &r, char *&c, C9011Message *m) { return IFC_GetC9011(r, c, m, 0); },
        [](int32_t &l, char *&c, C9011Message *m) {
            int rc = IFC_PutC9011(l, c, m, 0);
            MEM_DataFree(&m->exchange);
            return rc;
        },
        REQ_C9011);
}

int IFC_C9099(int32_t &length, char *record) {
    return CATR_Frame<C9099Message>(
        length, record, IFC_IniC9099,
        [](int32_t &r, char *&c, C9099Message *m) { return IFC_GetC9099(r, c, m, 0); },
        [](int32_t &l, char *&c, C9099Message *m) { return IFC_PutC9099(l, c, m, 0); },
        REQ_C9099);
}
