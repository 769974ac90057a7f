// C0307: the items of one issue group (the group of item_sequence by the grouping word).
// "GET" shows one item in the table, "REPLACE" brings every item of the group in line with the
// rows whose selection row holds "Y", "DELETE" deletes the group's items (an item lent to a
// patron is refused and keeps its loan; a routing mark's loan-file entry goes with its item),
// "NEW" and "DUPLICATE" create the items of a new issue for every subscription valid on its
// date. The body ends in the code's fixed-field table: each row with a field reference is
// followed by its one-character selection row.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

using purveyor_detail::field;

namespace {

bool is(const C0307Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

// The row's value as text: an "X" row without its padding, an "N" row as nine digits (empty
// for 0).
std::string rowText(const FixedField &row) {
    if (row.kind == 'N') {
        const int32_t n = *static_cast<const int32_t *>(row.value);
        char t[16] = "";
        if (n != 0) std::snprintf(t, sizeof t, "%09d", n);
        return t;
    }
    std::string s = static_cast<const char *>(row.value);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool selected(const FixedField *row) {
    return row[1].value != nullptr && static_cast<const char *>(row[1].value)[0] == 'Y';
}

// The item of the title and sequence as stored (ITEMS current); *id its record number.
int readItem(long title, long sequence, long *id, Record *rec) {
    int rc = UTL_GetMexId(title, sequence, id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(*id), rec);
}

int C0307_ChangeGroup(C0307Message *m, FixedField *table) {
    OwnedList items{OwnedList::Allocated};
    int rc = SER_GetIssueSequences(m->doc_number, m->item_sequence, m->issue_key, 0, &items.list);
    if (rc != 0) return rc;
    FIX_SetCurlen(table);
    for (uint32_t k = 0; k < items.list.count; ++k) {
        OwnedRecord item;
        long id = 0;
        if ((rc = readItem(m->doc_number, items.list.ids[k], &id, &item.rec)) != 0) return rc;
        if (UTL_CheckSubPerm(field(&item.rec, "SUB", 5).c_str()) != 0) return SER_SUBLIB_REFUSED;
        for (FixedField *row = table; row->value != nullptr; ++row) {
            if (row->ref == nullptr || !selected(row)) continue;
            const std::string value = rowText(*row);
            if (value.empty())
                RCS_Delete(&item.rec, row->ref);
            else if (field(&item.rec, row->ref, 1000) != value)
                RCS_Put(&item.rec, row->ref, value.c_str());
        }
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
        if ((rc = UTL_UpdateRecord(&item.rec)) != 0) return rc;
    }
    return 0;
}

int C0307_DeleteGroup(C0307Message *m) {
    OwnedList items{OwnedList::Allocated};
    int rc = SER_GetIssueSequences(m->doc_number, m->item_sequence, m->issue_key, 0, &items.list);
    if (rc != 0) return rc;
    for (uint32_t k = 0; k < items.list.count; ++k) {
        OwnedRecord item;
        long id = 0;
        if ((rc = readItem(m->doc_number, items.list.ids[k], &id, &item.rec)) != 0) return rc;
        if (UTL_CheckSubPerm(field(&item.rec, "SUB", 5).c_str()) != 0) return SER_SUBLIB_REFUSED;
        long loans = 0;
        if ((rc = CIU_CountLinked("ITEMS", "VBU", id, nullptr, &loans)) != 0) return rc;
        if (loans > 0) {
            OwnedRecord loan;
            if ((rc = UTL_SetFile("LOANS")) != 0) return rc;
            if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &loan.rec)) != 0) return rc;
            // A loan to a patron is no routing mark: the item stays on loan.
            if (!field(&loan.rec, "BOR$L", 10).empty()) return SERR_ITEM_ON_LOAN;
            if ((rc = UTL_DeleteRecord(&loan.rec)) != 0) return rc;
        }
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
        if ((rc = UTL_DeleteRecord(&item.rec)) != 0) return rc;
    }
    return 0;
}

// Item field to issue field of the issue record that the new items are made from.
struct Mapping {
    const char *item;
    const char *issue;
};
constexpr Mapping ISSUE_FIELDS[] = {
    {"125", "101"},   {"A85", "102"},   {"A76$j", "130"}, {"A76$k", "131"}, {"A76$l", "132"},
    {"A76$m", "133"}, {"A82", "103"},   {"A84", "104"},   {"A70", "105"},   {"A75$d", "120"},
    {"A75$e", "121"}, {"A75$f", "122"}, {"A75$g", "123"}, {"A75$h", "124"}, {"A72", "106"},
    {"A71", "107"},   {"A98$c", "A98$c"}, {"A95", "A95"}, {"A97", "A97"},
};

int C0307_NewIssue(C0307Message *m, FixedField *table) {
    OwnedRecord issue;
    int rc = REC_Init(&issue.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    for (FixedField *row = table; row->value != nullptr; ++row) {
        if (row->ref == nullptr || !selected(row)) continue;
        const std::string value = rowText(*row);
        if (value.empty()) continue;
        for (const Mapping &f : ISSUE_FIELDS)
            if (std::strcmp(f.item, row->ref) == 0) RCS_Put(&issue.rec, f.issue, value.c_str());
    }
    char title[16];
    std::snprintf(title, sizeof title, "%09d", m->doc_number);
    RCS_Put(&issue.rec, "BIB$L", title);
    return SER_CreateItems(&issue.rec, 0);
}

int C0307_Work(C0307Message *m) {
    FixedField *table = IFC_GetFixC0307();
    if (is(m, "GET")) {
        // Only the referenced rows are read: the selection rows stay as sent.
        long id = 0;
        return m->item_sequence == 0 ? 0 : CIU_ReadMexFix(m->doc_number, m->item_sequence, &id, table);
    }
    if (is(m, "REPLACE")) return C0307_ChangeGroup(m, table);
    if (is(m, "DELETE")) return C0307_DeleteGroup(m);
    if (is(m, "NEW") || is(m, "DUPLICATE")) return C0307_NewIssue(m, table);
    return 0;
}

} // namespace

int IFC_C0307(int32_t &length, char *record) {
    C0307Message *m = IFC_GetReqC0307();
    IFC_IniC0307(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0307(remaining, in, m);
    int result = C0307_Work(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0307(written, out, m);
    length = written;
    MEM_DataFree(&m->issue_lines);
    return result;
}
