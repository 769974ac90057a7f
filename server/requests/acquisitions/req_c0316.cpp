// C0316: the expected items of one copy from its current issue to the end of the current
// first-level unit (the volume), for the copy's subscription; then the copy's 863 field of
// the title moves on to the first issue of the next unit and the items are logged.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {


constexpr int MAX_ISSUES = 10000; // a unit of more issues is no pattern

int work(C0316Message *m) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedRecord title;
    rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec);
    if (rc != 0) return rc;
    OwnedList counts{OwnedList::Allocated};
    rc = SER_GetItemCount(m->doc_number, &counts.list);
    if (rc != 0) return rc;
    // The copy's own 863 field: another copy's field must not be advanced for it.
    int n = SER_Get863xRept(&title.rec, m->copy_sequence);
    if (n == 0) return UTL_E_NOT_STORED;
    OwnedRecord pattern;
    rc = REC_Init(&pattern.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) rc = SER_Cut863x(&title.rec, &pattern.rec, n);
    if (rc != 0) return rc;
    PatternLevel levels[F853_LEVELS];
    SERR_StartLevels(&pattern.rec, levels);
    for (int issues = 0;; ++issues) {
        if (issues >= MAX_ISSUES) return SERR_NO_ISSUE_DATE;
        OwnedRecord issue;
        rc = REC_Init(&issue.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) return rc;
        SER_BuildIssue863X(&issue.rec, &pattern.rec);
        rc = SER_CreateItems(&issue.rec, m->copy_sequence);
        if (rc < 0) return rc;
        rc = F853_NextIssue(&pattern.rec, levels);
        // Without a next date the run stops: the 863 field stays where it was.
        if (rc == F853_NO_DATE) return SERR_NO_ISSUE_DATE;
        if (rc == 1) break;
    }
    for (char c : std::string("abcdefgijklm3")) {
        char from[8], to[24], value[101];
        std::snprintf(from, sizeof from, "863$%c", c);
        if (RCS_Get(&pattern.rec, from, value, 100) != 0 || value[0] == 0) continue;
        std::snprintf(to, sizeof to, "863.%d$%c", n, c);
        rc = RCS_Put(&title.rec, to, value);
        if (rc != 0) return rc;
    }
    rc = UTL_SetFile("BIBLS");
    if (rc == 0) rc = UTL_UpdateRecord(&title.rec);
    if (rc != 0) return rc;
    return SER_LogItemsCreated(m->doc_number, &counts.list);
}

} // namespace

void SERR_StartLevels(Record *pattern, PatternLevel *levels) {
    F853_GetLevels(pattern, levels);
    // Positions count from the copy's current issue: a restarting level stands at its number
    // less one; a level that runs on across units at its place within the unit.
    for (int i = 1; i < F853_LEVELS; ++i) {
        PatternLevel &l = levels[i];
        if (l.units <= 0) continue;
        char ref[8], value[16];
        std::snprintf(ref, sizeof ref, "863$%c", l.code);
        long number = RCS_Get(pattern, ref, value, 10) == 0 ? std::atol(value) : 0;
        long position = number > 0 ? number - 1 : 0;
        if (l.continuity != 'r') position %= l.units;
        if (position >= l.units) position = l.units - 1;
        l.position = static_cast<int32_t>(position);
    }
}

int IFC_C0316(int32_t &length, char *record) {
    C0316Message m;
    IFC_IniC0316(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0316(remaining, in, &m);
    int result = work(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0316(written, out, &m);
    length = written;
    return result;
}
