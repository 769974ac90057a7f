// C0509: the order index browsed page by page ("ORDINDEX" lines of kind "O"): from an index
// text ("START") or from a continuation key of an earlier reply ("DIRECT"), forwards
// (no_lines) or, with lines_before and no_lines 0, backwards; the orders narrowed by the
// filter fields. A search's first page and a page back answer the key of their top line as
// previous_position only while orders that pass the filters stand before it, so that an
// empty previous key tells the list it has reached the index's first order. A continuation key is the index code (3), the record number (9 digits) and
// the first 42 characters of the entry's index text; only Server writes and reads it.
//
// The index code must be one of the order file's scan indexes; the filters compare the order's own
// fields with the values sent, so nothing of the request becomes query text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/order.h"
#include "server/codecs/hooks/order_hooks.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

constexpr int kNoSuchIndex = 191, kEmptySet = -703;
constexpr int32_t kSetSize = 42;
constexpr int32_t kMostRead = 5000; // index entries read to find a page of filtered orders

// The field reference of the index's source ("105", "BUD$a"), empty when it names none.
std::string sourceOf(const ApplDictIndex *index) {
    if (index == nullptr || index->dd_index == nullptr) return {};
    const FieldDesignation &s = index->dd_index->source;
    if (s.tag_entry == nullptr) return {};
    std::string ref = s.tag_entry->tag;
    if (s.subfield_entry != nullptr) ref += std::string("$") + s.subfield_entry->tag;
    return ref;
}

// The filter fields against the order's own fields.
bool passes(const C0509Message &m, Record *rec) {
    struct Equal {
        const char *ref;
        std::string value;
    } equal[] = {
        {"SUB", STR_Trim(m.filter_sub_library)}, {"103", STR_Trim(m.filter_103)},
        {"106", STR_Trim(m.filter_106)},         {"100", STR_Trim(m.filter_100)},
        {"111", STR_Trim(m.filter_111)},         {"116", STR_Trim(m.filter_116)},
        {"115", STR_Trim(m.filter_115)},
    };
    for (const Equal &e : equal)
        if (!e.value.empty() && field(rec, e.ref, 60) != e.value) return false;
    if (STR_Trim(m.filter_126) == "Y" && field(rec, "126", 1) != "Y") return false;
    const std::string date = field(rec, "105", 8);
    const std::string from = ACQO_Date(m.filter_105_from), to = ACQO_Date(m.filter_105_to);
    if (!from.empty() && (date.empty() || date < from)) return false;
    if (!to.empty() && (date.empty() || date > to)) return false;
    return true;
}

struct Entry {
    int32_t id;
    std::string term;
};

// The orders of the index from (text, start) in the direction that pass the filters, at most
// want of them, nearest first.
int walk(const C0509Message &m, const char *code, const std::string &text, int32_t start,
         int direction, const std::string &source, size_t want, std::vector<Entry> *out) {
    IdList ids{};
    if (LST_Alloc(&ids, kMostRead) != 0) return SET_E_MEMORY;
    int rc = IDX_GetListSeq(COMM.current_file, code, text.c_str(), start, &ids, nullptr, direction);
    // A backward walk lists in index order with the nearest entry last: read it from there.
    for (uint32_t k = 0; rc == 0 && k < ids.count && out->size() < want; ++k) {
        const int32_t id = ids.ids[direction == 1 ? ids.count - 1 - k : k];
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec.rec) != 0) continue;
        if (!passes(m, &rec.rec)) continue;
        std::string term = source.empty() ? std::to_string(id) : field(&rec.rec, source.c_str(), 200);
        out->push_back({id, term});
    }
    LST_Free(&ids);
    return rc;
}

// Whether an order that passes the filters stands in the index before the entry first.
bool anyBefore(const C0509Message &m, const char *code, const Entry &first, const std::string &source) {
    std::vector<Entry> back;
    if (walk(m, code, first.term, first.id, 1, source, 2, &back) != 0) return false;
    for (const Entry &e : back)
        if (e.id != first.id) return true;
    return false;
}

int work(C0509Message &m) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("ORDINDEX");
    if (form == nullptr) return -455;
    int lines = 0;
    m.no_lines = 0;
    int flag = 0;
    if ((rc = FRM_RecList(&m.dsp, form, nullptr, &flag, 'O')) < 0) return rc;
    if (flag) lines = 1;
    m.no_lines = lines;
    char code[4] = "";
    std::string text;
    int32_t start = 0;
    const std::string sent(m.position);
    if (std::strncmp(m.start_mode, "START", 5) == 0) {
        std::snprintf(code, sizeof code, "%.3s", STR_Trim(m.index_code).c_str());
        text = STR_Trim(m.index_term);
    } else {
        char term[C0509_POSITION_TEXT + 1] = "";
        C0509_GetPosition(m.position, code, &start, term);
        text = term;
    }
    const ApplDictIndex *index = GEN_ADIndex(COMM.current_file->indexes, code, 'S');
    if (code[0] == 0 || index == nullptr) return kNoSuchIndex;
    const std::string source = sourceOf(index);
    const int before = m.extra_6, wanted = m.no_entries;
    std::vector<Entry> page;
    if (before > 0 && wanted == 0) {
        // A page back: the lines_before orders before the key, in index order.
        std::vector<Entry> back;
        if ((rc = walk(m, code, text, start, 1, source, static_cast<size_t>(before) + 1, &back)) != 0) return rc;
        // The key's own entry belongs to the later page.
        if (!back.empty() && back.front().id == start) back.erase(back.begin());
        if (back.size() > static_cast<size_t>(before)) back.resize(static_cast<size_t>(before));
        page.assign(back.rbegin(), back.rend());
        if (page.empty()) return kEmptySet;
        // The key of the page's top, while earlier orders remain to page back to.
        if (anyBefore(m, code, page.front(), source))
            C0509_PutPosition(m.previous_position, code, page.front().id, page.front().term.c_str());
        // The page that follows is the one the key began.
        std::snprintf(m.next_position, sizeof m.next_position, "%s", sent.c_str());
    } else {
        std::vector<Entry> forward;
        if ((rc = walk(m, code, text, start, 0, source, kSetSize, &forward)) != 0) return rc;
        if (forward.empty()) return kEmptySet;
        const size_t n = static_cast<size_t>(wanted);
        if (forward.size() > n) {
            const Entry &next = forward[n];
            C0509_PutPosition(m.next_position, code, next.id, next.term.c_str());
            forward.resize(n);
        }
        page = forward;
        // A page on began at the key sent. A search's first page gives the key of its top when
        // orders stand before it, so that the list can page back from there.
        if (std::strncmp(m.start_mode, "START", 5) != 0)
            std::snprintf(m.previous_position, sizeof m.previous_position, "%s", sent.c_str());
        else if (anyBefore(m, code, page.front(), source))
            C0509_PutPosition(m.previous_position, code, page.front().id, page.front().term.c_str());
    }
    for (const Entry &e : page) {
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(e.id), &rec.rec) != 0) continue;
        RCS_Put(&rec.rec, "IDX", e.term.c_str());
        int written = 0;
        if ((rc = FRM_RecList(&m.dsp, form, &rec.rec, &written, 'O')) < 0) return rc;
        if (written) ++lines;
    }
    m.no_lines = lines;
    return 0;
}

} // namespace

int IFC_C0509(int32_t &length, char *record) {
    C0509Message *m = IFC_GetReqC0509();
    IFC_IniC0509(m);
    FIX_ClearAll(IFC_GetFixC0509());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0509(remaining, in, m);
    m->next_position[0] = 0;
    m->previous_position[0] = 0;
    int result = work(*m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0509(written, out, m);
    length = written;
    MEM_DataFree(&m->dsp);
    return result;
}
