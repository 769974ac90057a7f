// C0517: the new and cancelled orders ("NEW", "VC", "LC") that the criteria find (order date
// range, group, vendor, type, material), 40 lines a page, stored as a numbered set for a later
// deletion of selected orders. A criterion is searched only in an index of the order file and
// as one term; a request that names a stored order set of its pool keeps that number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

constexpr int kNoSuchIndex = 191;

bool isDate(const std::string &d) {
    if (d.size() != 8) return false;
    for (char c : d)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The ids that one criterion finds: a date bound as a range of the index, any other value as
// one exact term. 0, 191 for a code that is not an index of the order file, or an error.
int criterion(const char *code, const char *relation, const std::string &value, std::vector<int32_t> *out) {
    if (GEN_ADIndex(COMM.current_file->indexes, code, ' ') == nullptr) return kNoSuchIndex;
    out->clear();
    if (relation[0] != '=') {
        if (!isDate(value)) return kNoSuchIndex;
        AcqoSet found;
        if (!found.ready) return SET_E_MEMORY;
        const std::string query = std::string(code) + relation + value;
        int rc = FND_Execute(query.c_str(), &found.set);
        if (rc != 0) return rc;
        out->assign(found.set.ids.ids, found.set.ids.ids + found.set.ids.count);
        return 0;
    }
    OwnedList hits{OwnedList::Allocated};
    int rc = ACQO_FindTerm(code, value.c_str(), &hits.list);
    if (rc != 0) return rc;
    out->assign(hits.list.ids, hits.list.ids + hits.list.count);
    return 0;
}

int work(C0517Message &m) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    struct Term {
        const char *code, *relation;
        std::string value;
    } terms[] = {
        {"ODT", ">=", STR_Trim(m.odt_from)}, {"ODT", "<=", STR_Trim(m.odt_to)},
        {"OGX", "=", STR_Trim(m.ogx)},       {"VDR", "=", STR_Trim(m.vdr)},
        {"TYP", "=", STR_Trim(m.typ)},       {"MAT", "=", STR_Trim(m.mat)},
    };
    bool any = false;
    std::set<int32_t> kept;
    for (const Term &t : terms) {
        if (t.value.empty() || t.value == "00000000") continue;
        std::vector<int32_t> ids;
        if ((rc = criterion(t.code, t.relation, t.value, &ids)) != 0) return rc;
        std::set<int32_t> these(ids.begin(), ids.end());
        if (!any) {
            kept = these;
        } else {
            std::set<int32_t> both;
            std::set_intersection(kept.begin(), kept.end(), these.begin(), these.end(),
                                  std::inserter(both, both.begin()));
            kept.swap(both);
        }
        any = true;
    }
    if (!any) {
        AcqoSet all;
        if (!all.ready) return SET_E_MEMORY;
        if ((rc = FND_Execute("IDN=1 < *", &all.set)) != 0) return rc;
        kept.insert(all.set.ids.ids, all.set.ids.ids + all.set.ids.count);
    }
    // New and cancelled orders only.
    AcqoSet list;
    if (!list.ready) return SET_E_MEMORY;
    for (int32_t id : kept) {
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec.rec) != 0) continue;
        const std::string status = field(&rec.rec, "103", 3);
        if (status == "NEW" || status == "VC" || status == "LC") LST_Put(&list.set.ids, id);
    }
    const int count = static_cast<int>(list.set.ids.count);
    m.no_found = count;
    if (m.line_number <= 0) m.line_number = 1;
    if (m.start <= 0) m.start = 1;
    int lines = count < ACQO_LIST_LINES ? count : ACQO_LIST_LINES;
    rc = FRM_List(&list.set, "ORDLIST", m.start, &m.dsp, &lines, 'O');
    m.no_lines = lines;
    if (rc != 0) return rc;
    // A stored order set of this pool named by the request takes the new list.
    {
        ResultSet earlier{};
        if (ACQO_LoadOrderSet(m.set_number, &earlier) == 0) list.set.number = earlier.number;
        SET_Free(&earlier);
    }
    if ((rc = SET_Put(&list.set)) != 0) return rc;
    std::snprintf(m.set_number, sizeof m.set_number, "%ld", static_cast<long>(list.set.number));
    return 0;
}

} // namespace

int IFC_C0517(int32_t &length, char *record) {
    C0517Message *m = IFC_GetReqC0517();
    IFC_IniC0517(m);
    FIX_ClearAll(IFC_GetFixC0517());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0517(remaining, in, m);
    int result = work(*m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0517(written, out, m);
    length = written;
    MEM_DataFree(&m->dsp);
    return result;
}
