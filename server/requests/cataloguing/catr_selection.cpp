// The end user's selection of the web catalogue (C9002): a result set named "SELECTION" on the
// source set's pool and file, at most 10,000 ids in the order they were added; ALL, ADDITEM,
// REMITEM, CLEAR, INFO (the positions of the selected records in a set, zeros after the first
// one the set lacks) and LIST. The handler uses the result sets, the codec and the frame only,
// so that a gateway program links it unchanged.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/codecs/gen/web.h"
#include "server/codecs/hooks/web_hooks.h"
#include "server/foundation/lst.h"
#include "server/records/result_sets.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"

namespace {

constexpr int kBadEntry = -452;  // recnumber below 1
constexpr int kNoEntry = -553;   // the source set has no such entry
constexpr int kNoMemory = -551;  // a list cannot be set up or extended
constexpr uint32_t kSelectionMax = 10000;
constexpr const char *kSelectionName = "SELECTION";


// The position list the reply carries; the codec's write frees its ids.
IdList positions{};

int attachPositions(C9002Message &m) {
    LST_Free(&positions);
    positions = IdList{};
    if (LST_Alloc(&positions, 0) != 0) return kNoMemory;
    m.positions = &positions;
    return 0;
}

void name(ResultSet &set) {
    std::memset(set.query, 0, sizeof set.query);
    std::snprintf(set.query, sizeof set.query, "%s", kSelectionName);
}

// ADDITEM, REMITEM and ALL on the destination: loaded (and emptied with reset), or new.
int change(C9002Message &m, const char *action) {
    OwnedSet source, target;
    int rc = source.load(m.src_setnumber);
    if (rc < 0) return rc;
    if (m.dst_setnumber != 0) {
        if ((rc = target.load(m.dst_setnumber)) < 0) return rc;
        if (m.reset != 0) SET_Clear(&target.set);
    } else {
        if ((rc = SET_Init(&target.set, source.set.pool, source.set.file, 0)) != 0) return kNoMemory;
        name(target.set);
    }
    if (std::strcmp(action, "ALL") == 0) {
        SET_Clear(&target.set);
        name(target.set);
        uint32_t n = std::min(source.count(), kSelectionMax);
        for (uint32_t i = 0; i < n; ++i)
            if (LST_Put(&target.set.ids, source.set.ids.ids[i]) != 0) return kNoMemory;
    } else {
        if (m.recnumber < 1) return kBadEntry;
        if (static_cast<uint32_t>(m.recnumber) > source.count()) return kNoEntry;
        int32_t id = source.set.ids.ids[m.recnumber - 1];
        if (std::strcmp(action, "ADDITEM") == 0) {
            if (!target.holds(id) && target.count() < kSelectionMax &&
                LST_Put(&target.set.ids, id) != 0)
                return kNoMemory;
        } else {
            IdList &ids = target.set.ids;
            uint32_t n = target.count();
            uint32_t kept = 0;
            for (uint32_t i = 0; i < n; ++i)
                if (ids.ids[i] != id) ids.ids[kept++] = ids.ids[i];
            ids.count = kept;
        }
    }
    m.dst_results = static_cast<int32_t>(target.count());
    if ((rc = SET_Put(&target.set)) != 0) return rc;
    m.dst_setnumber = target.set.number;
    return 0;
}

int clear(C9002Message &m) {
    m.dst_results = 0;
    if (m.dst_setnumber == 0) return 0;
    OwnedSet target;
    int rc = target.load(m.dst_setnumber);
    if (rc < 0) return rc;
    SET_Clear(&target.set);
    name(target.set);
    return SET_Put(&target.set);
}

// The positions of the selected records in the source set, ascending, up to the first
// selected record the source does not hold; the entries after those found go out as zeros.
int info(C9002Message &m) {
    OwnedSet source, target;
    int rc = source.load(m.src_setnumber);
    if (rc < 0) return rc;
    if (m.dst_setnumber == 0) return 0;
    if ((rc = target.load(m.dst_setnumber)) != 0) return rc;
    uint32_t selected = target.count();
    if (selected == 0) return 0;
    std::vector<int32_t> found;
    uint32_t n = source.count();
    for (uint32_t s = 0; s < selected; ++s) {
        int32_t id = target.set.ids.ids[s];
        uint32_t at = 0;
        while (at < n && source.set.ids.ids[at] != id)
            ++at;
        if (at == n) break;
        found.push_back(static_cast<int32_t>(at + 1));
    }
    std::sort(found.begin(), found.end());
    if (attachPositions(m) != 0) return kNoMemory;
    uint32_t sent = std::min(selected, kSelectionMax);
    for (uint32_t i = 0; i < sent; ++i)
        if (LST_Put(&positions, i < found.size() ? found[i] : 0) != 0) return kNoMemory;
    m.dst_results = static_cast<int32_t>(selected);
    return 0;
}

int list(C9002Message &m) {
    if (m.dst_setnumber == 0) return 0;
    OwnedSet target;
    int rc = target.load(m.dst_setnumber);
    if (rc != 0) return rc;
    uint32_t selected = target.count();
    if (selected == 0) return 0;
    if (attachPositions(m) != 0) return kNoMemory;
    for (uint32_t i = 0; i < selected && i < kSelectionMax; ++i)
        if (LST_Put(&positions, target.set.ids.ids[i]) != 0) return kNoMemory;
    m.dst_results = static_cast<int32_t>(selected);
    return 0;
}

} // namespace

int REQ_C9002(C9002Message &m, char *) {
    const char *action = m.header.action;
    if (std::strcmp(action, "ADDITEM") == 0 || std::strcmp(action, "REMITEM") == 0 ||
        std::strcmp(action, "ALL") == 0)
        return change(m, action);
    if (std::strcmp(action, "CLEAR") == 0) return clear(m);
    if (std::strcmp(action, "INFO") == 0) return info(m);
    if (std::strcmp(action, "LIST") == 0) return list(m);
    return 0;
}

int IFC_C9002(int32_t &length, char *record) {
    return CATR_Frame<C9002Message>(
        length, record, IFC_IniC9002,
        [](int32_t &r, char *&c, C9002Message *m) { return IFC_GetC9002(r, c, m, 0); },
        [](int32_t &l, char *&c, C9002Message *m) { return IFC_PutC9002(l, c, m); }, REQ_C9002);
}
