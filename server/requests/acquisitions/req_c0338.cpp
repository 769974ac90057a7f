// C0338: one 863 occurrence of a title, the issue a subscription copy stands at, keyed by its
// subfield 9. "GET" reads it, "NEW" writes a new occurrence (the first free number) with the
// key, "REPLACE" rewrites it, "MOVE" rewrites it and gives it the key new_copy_sequence,
// "DELETE" removes it; a key already in use is warning 115 on the key's field and nothing is
// stored. The body is the code's fixed-field table over its static structure; its references
// "863.%d$x" are bound to the occurrence in hand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

bool is(const C0338Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

// The table's rows with their references bound to occurrence n (values shared with the
// static structure).
struct BoundTable {
    std::vector<std::string> refs;
    std::vector<FixedField> rows;
    BoundTable(FixedField *table, int n) {
        size_t count = 0;
        while (table[count].value != nullptr)
            ++count;
        refs.resize(count);
        for (size_t i = 0; i < count; ++i) {
            FixedField row = table[i];
            if (row.ref != nullptr) {
                char ref[32];
                std::snprintf(ref, sizeof ref, row.ref, n);
                refs[i] = ref;
            }
            rows.push_back(row);
        }
        for (size_t i = 0; i < count; ++i)
            if (rows[i].ref != nullptr) rows[i].ref = refs[i].c_str();
        rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    }
};

bool occurrenceExists(Record *title, int n) {
    char ref[16], value[2];
    std::snprintf(ref, sizeof ref, "863.%d", n);
    return RCS_Get(title, ref, value, 1) == 0;
}

void setKey(Record *title, int n, long key) {
    char ref[16], value[16];
    std::snprintf(ref, sizeof ref, "863.%d$9", n);
    std::snprintf(value, sizeof value, "%ld", key);
    RCS_Put(title, ref, value);
}

int keyInUse(C0338Message *m, FixedField *table) {
    FixedField *row = FIX_LookFor(table, &m->copy_sequence);
    UTL_Warning(&m->header, "C03", SERR_KEY_IN_USE, row != nullptr ? row->control_id : 72);
    return 0;
}

int C0338_IssueTemplate(C0338Message *m) {
    // "TEMPLATE" changes nothing and is sent with document number 0: it reads no record.
    if (is(m, "TEMPLATE")) return 0;
    FixedField *table = IFC_GetFixC0338();
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedRecord title;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec)) != 0) return rc;
    const long k = m->copy_sequence;
    const int keyed = SER_Get863xRept(&title.rec, k);
    if (is(m, "GET")) {
        int n = k != 0 ? keyed : 1;
        if (n == 0) return 0;
        BoundTable bound(table, n);
        rc = FIX_ReadRecord(&title.rec, bound.rows.data());
        return rc < 0 ? rc : 0;
    }
    if (is(m, "NEW")) {
        if (keyed != 0) return keyInUse(m, table);
        int n = 1;
        while (occurrenceExists(&title.rec, n))
            ++n;
        BoundTable bound(table, n);
        rc = FIX_PutRecord(&title.rec, bound.rows.data(), 'U');
        if (rc < 0) return rc;
        if (k != 0) setKey(&title.rec, n, k);
        return UTL_UpdateRecord(&title.rec);
    }
    if (is(m, "REPLACE")) {
        int n = k != 0 ? keyed : 1;
        if (n == 0) return 0;
        BoundTable bound(table, n);
        rc = FIX_PutRecord(&title.rec, bound.rows.data(), 'U');
        if (rc < 0) return rc;
        return UTL_UpdateRecord(&title.rec);
    }
    if (is(m, "MOVE")) {
        if (keyed == 0) return 0;
        const long to = m->target_copy_sequence;
        if (to != 0 && to != k && SER_Get863xRept(&title.rec, to) != 0)
            return keyInUse(m, table);
        BoundTable bound(table, keyed);
        rc = FIX_PutRecord(&title.rec, bound.rows.data(), 'U');
        if (rc < 0) return rc;
        if (to != 0 && to != k) setKey(&title.rec, keyed, to);
        return UTL_UpdateRecord(&title.rec);
    }
    if (is(m, "DELETE")) {
        int n = k != 0 ? keyed : 1;
        if (n == 0 || !occurrenceExists(&title.rec, n)) return 0;
        char ref[16];
        std::snprintf(ref, sizeof ref, "863.%d", n);
        if ((rc = RCS_Delete(&title.rec, ref)) != 0) return rc;
        return UTL_UpdateRecord(&title.rec);
    }
    return 0; // other words change nothing
}

} // namespace

int IFC_C0338(int32_t &length, char *record) {
    C0338Message *m = IFC_GetReqC0338();
    IFC_IniC0338(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0338(remaining, in, m);
    int result = C0338_IssueTemplate(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0338(written, out, m);
    length = written;
    return result;
}
