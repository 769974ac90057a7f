// Change marks of the publishing file and the selection of a publishing run.
#include "server/interchange/oai/oai.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace {

// A record with storage of its own, freed on every path.
struct Owned {
    Record rec{};
    ~Owned() { REC_Free(&rec); }
};

bool holds(const DataDictPool *pool, const DataDictFile *file) {
    for (const DataDictFile *f = pool->files; f != nullptr; f = f->next)
        if (f == file) return true;
    return false;
}

// The application pool of the storage pool that holds file: the current one first.
ApplDictPool *applPoolOf(const DataDictFile *file) {
    ApplDictPool *cur = COMM.current_pool;
    if (cur && cur->dd_pool && holds(cur->dd_pool, file)) return cur;
    for (ApplDictPool *p = COMM.appl_dict.pools; p != nullptr; p = p->next)
        if (p->dd_pool && holds(p->dd_pool, file)) return p;
    return nullptr;
}

DataDictFile *publishFile(const DataDictPool *pool) {
    if (pool == nullptr || pool->publish_file == 0) return nullptr;
    return GEN_DDFile(pool->files, pool->publish_file);
}

// The local time as YYYYMMDDHHMISS, converted once per second of the clock: a load marks
// thousands of titles a second.
const std::string &now() {
    static time_t at = -1;
    static std::string text;
    const time_t t = DAT_Now();
    if (t != at || text.empty()) {
        text = DAT_Sysdate("YYYYMMDDHHMISS");
        at = t;
    }
    return text;
}

bool isTime(const char *t) {
    if (t == nullptr || std::strlen(t) != size_t(OAI_TIME_LEN)) return false;
    for (int i = 0; i < OAI_TIME_LEN; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Marks title id in the publishing file: a new mark gets 002 = 003 = now and BIB$L, a known
// one a new 003. The run record (record 1 before title 1 was marked) gets its first-mark
// fields with its first mark.
int mark(DataDictPool *pool, DataDictFile *pub, uint32_t id) {
    const std::string t = now(); // a copy: the stores below may call now() again
    // The id in nine digits (as "%09u"; a record id has at most nine).
    char nine[16];
    if (id <= 999999999u) {
        uint32_t v = id;
        for (int i = 8; i >= 0; --i, v /= 10)
            nine[i] = char('0' + v % 10);
        nine[9] = '\0';
    } else {
        std::snprintf(nine, sizeof nine, "%09u", id);
    }
    Owned m;
    int rc = REC_Read(pool, pub, id, &m.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc > 0) {
        REC_Free(&m.rec);
        if ((rc = REC_Init(&m.rec, 1000, REC_EXTERNAL)) != 0) return rc;
        m.rec.id = id;
        if ((rc = RCS_Put(&m.rec, "002", t.c_str())) != 0) return rc;
        if ((rc = RCS_Put(&m.rec, "003", t.c_str())) != 0) return rc;
        if ((rc = RCS_Put(&m.rec, "BIB$L", nine)) != 0) return rc;
        return REC_Insert(pool, pub, &m.rec);
    }
    char first[OAI_TIME_LEN + 1] = "";
    if (RCS_Get(&m.rec, "002", first, OAI_TIME_LEN) != 0 || first[0] == '\0') {
        if ((rc = RCS_Put(&m.rec, "002", t.c_str())) != 0) return rc;
        if ((rc = RCS_Put(&m.rec, "BIB$L", nine)) != 0) return rc;
    }
    if ((rc = RCS_Put(&m.rec, "003", t.c_str())) != 0) return rc;
    return REC_Update(pool, pub, &m.rec, nullptr);
}

// The ids rec holds in the link fields of link (rec of the link's own file).
int linkedIds(DataDictFile *file, const DataDictLink *link, Record *rec, IdList *ids) {
    Owned in;
    Record *r = rec;
    if (rec->form == REC_EXTERNAL) {
        int rc = REC_Init(&in.rec, REC_MaxRecLen(), REC_INTERNAL);
        if (rc == 0) rc = REC_ExtToInt(file, rec, &in.rec);
        if (rc != 0) return rc;
        r = &in.rec;
    }
    for (const DataDictLinkTag *lt = link->link_tags; lt != nullptr; lt = lt->next) {
        FieldDesc fld, sub;
        FLD_Init(&fld);
        FLD_Init(&sub);
        while (REC_GetSource(r, &fld, &sub, &lt->link_tag) == 0) {
            const FieldDesc &v = lt->link_tag.subfield_entry ? sub : fld;
            if (v.length >= 4 && v.data) {
                int32_t id = MEM_GetFW(v.data);
                if (id > 0 && LST_Put(ids, id) != 0) return -501;
            }
        }
    }
    return 0;
}

} // namespace

void OAI_InstallHooks() {
    REC_HOOKS.publishing_trigger = &OAI_Trigger;
}

int OAI_Trigger(DataDictFile *file, Record *rec, Record *old) {
    if (file == nullptr || rec == nullptr) return 0;
    ApplDictPool *ap = applPoolOf(file);
    DataDictPool *pool = ap ? ap->dd_pool : nullptr;
    DataDictFile *pub = publishFile(pool);
    if (pub == nullptr || file == pub) return 0;
    const char *bibName = GEN_ADName(ap->names, "BIBLS");
    ApplDictFile *bib = bibName ? GEN_ADFile(ap->files, bibName) : nullptr;
    if (bib == nullptr || bib->dd_file == nullptr) return OAI_E_NO_FILE;
    if (file == bib->dd_file) return rec->id > 0 ? mark(pool, pub, rec->id) : 0;

    for (ApplDictLink *l = bib->links; l != nullptr; l = l->next) {
        if (l->direct == 'B' || l->dd_link == nullptr || !l->dd_link->publish) continue;
        uint16_t owner = l->dd_file_no ? l->dd_file_no : bib->dd_file->number;
        if (owner != file->number) continue;
        IdList ids{};
        if (LST_Alloc(&ids, 0) != 0) return -501;
        int rc = linkedIds(file, l->dd_link, rec, &ids);
        if (rc == 0 && old != nullptr) rc = linkedIds(file, l->dd_link, old, &ids);
        std::set<int32_t> marked;
        for (uint32_t i = 0; rc == 0 && i < ids.count; ++i)
            if (marked.insert(ids.ids[i]).second) rc = mark(pool, pub, uint32_t(ids.ids[i]));
        LST_Free(&ids);
        return rc;
    }
    return 0;
}

const char *OAI_Last() {
    static char last[OAI_TIME_LEN + 1];
    last[0] = '\0';
    ApplDictPool *ap = COMM.current_pool;
    DataDictPool *pool = ap ? ap->dd_pool : nullptr;
    DataDictFile *pub = publishFile(pool);
    if (pub == nullptr) return last;
    Owned r;
    if (REC_Read(pool, pub, 1, &r.rec, REC_MaxRecLen(), REC_EXTERNAL) == 0 &&
        RCS_Get(&r.rec, "004", last, OAI_TIME_LEN) != 0)
        last[0] = '\0';
    last[OAI_TIME_LEN] = '\0';
    return last;
}

int OAI_Fix(const char *time) {
    ApplDictPool *ap = COMM.current_pool;
    DataDictPool *pool = ap ? ap->dd_pool : nullptr;
    DataDictFile *pub = publishFile(pool);
    if (pub == nullptr) return OAI_E_NO_FILE;
    const std::string t = (time && time[0]) ? std::string(time) : now();
    Owned r;
    int rc = REC_Read(pool, pub, 1, &r.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc > 0) {
        REC_Free(&r.rec);
        if ((rc = REC_Init(&r.rec, 1000, REC_EXTERNAL)) != 0) return rc;
        r.rec.id = 1;
        if ((rc = RCS_Put(&r.rec, "004", t.c_str())) != 0) return rc;
        return REC_Insert(pool, pub, &r.rec);
    }
    if ((rc = RCS_Put(&r.rec, "004", t.c_str())) != 0) return rc;
    return REC_Update(pool, pub, &r.rec, nullptr);
}

int OAI_MakeSet(const char *upper, ResultSet *set) {
    ApplDictPool *ap = COMM.current_pool;
    ApplDictFile *oai = ap ? GEN_ADFile(ap->files, "OAI") : nullptr;
    if (oai == nullptr) return OAI_E_NO_FILE;
    const std::string last = OAI_Last();
    const std::string up = (upper && upper[0]) ? std::string(upper) : now();
    // Both times go into the query text: only 14 digits are let through.
    if (!isTime(up.c_str()) || (!last.empty() && !isTime(last.c_str()))) return OAI_E_TIME;
    char query[64];
    if (last.empty())
        std::snprintf(query, sizeof query, "TSU<=%s", up.c_str());
    else
        std::snprintf(query, sizeof query, "TSU>%s AND TSU<=%s", last.c_str(), up.c_str());
    ApplDictFile *before = COMM.current_file;
    COMM.current_file = oai;
    int rc = FND_Execute(query, set);
    COMM.current_file = before;
    return rc;
}
