// C0324: a preview of the issues that a title's pattern predicts for a copy (or for the
// first 863 field), from the current issue up to the end of the first-level unit, with the
// list form "ISSPREV"; from a record sent in flat form when the request carries one.
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/display_formats.h"
#include "server/records/flat_layout.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

// Steps a working copy of the pattern forward one issue at a time and lists the issues that fall
// on the requested page. The title comes from the request or the file, is cut to one copy's field
// when a copy is given, and is then advanced together with its levels until F853_NextIssue reports
// the end. This limit bounds the walk if that end is never reported.
constexpr int MAX_ISSUES = 10000;

int work(C0324Message *m) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedRecord title;
    if (m->record.doc_dlen != 0) {
        const char *text = m->record.doc_data.data != nullptr ? m->record.doc_data.data : "";
        rc =
            FRU_Z00ToInt(text, static_cast<int32_t>(m->record.doc_data.length), &title.rec, 100000);
        if (rc != 0) return rc;
        // A record sent with the request gets id 0, not doc_number, and the pattern takes this id
        // over below.
        title.rec.id = 0;
    } else {
        rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec);
        if (rc != 0) return rc;
    }
    OwnedRecord pattern;
    rc = REC_Init(&pattern.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    if (m->copy_sequence != 0)
        rc = SER_Cut863x(&title.rec, &pattern.rec, SER_Get863xRept(&title.rec, m->copy_sequence));
    else
        rc = REC_Copy(&pattern.rec, &title.rec);
    if (rc != 0) return rc;
    pattern.rec.id = title.rec.id;
    rc = UTL_SetFile("PUBLI");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("ISSPREV");
    if (form == nullptr) return FRM_E_FORMAT;
    int flag = 0;
    // This call passes no record and comes before the first issue; its count goes to flag, so
    // no_lines stays a count of issue lines.
    rc = FRM_RecList(&m->list_lines, form, nullptr, &flag, ' ');
    if (rc != 0) return rc;
    PatternLevel levels[F853_LEVELS];
    SERR_StartLevels(&pattern.rec, levels);
    m->line_number = 1;
    if (m->start == 0) m->start = 1;
    m->no_lines = 0;
    m->total_no_lines = 0;
    for (int issues = 0; issues < MAX_ISSUES; ++issues) {
        // total_no_lines holds the issues already passed, so start 41 skips 40 of them. With one
        // line per issue, 41 to 80 are listed; later issues are still stepped through to complete
        // the total.
        if (m->total_no_lines + 1 >= m->start && m->no_lines <= 39) {
            OwnedRecord issue;
            rc = REC_Init(&issue.rec, REC_MaxRecLen(), REC_EXTERNAL);
            if (rc != 0) return rc;
            // Built before the pattern is advanced, so the first issue listed is the current one.
            SER_BuildIssue863X(&issue.rec, &pattern.rec);
            int written = 0;
            rc = FRM_RecList(&m->list_lines, form, &issue.rec, &written, ' ');
            if (rc != 0) return rc;
            m->no_lines += written;
        }
        rc = F853_NextIssue(&pattern.rec, levels);
        if (rc == F853_NO_DATE) return SERR_NO_ISSUE_DATE;
        // Counted before the end test, so the issue at which the walk stops is part of the total.
        ++m->total_no_lines;
        if (rc == 1) break;
    }
    return 0;
}

} // namespace

int IFC_C0324(int32_t &length, char *record) {
    C0324Message m;
    IFC_IniC0324(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0324(remaining, in, &m);
    int result = work(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0324(written, out, &m);
    length = written;
    // Freed only after the reply is encoded, since encoding still needs the lines.
    MEM_DataFree(&m.list_lines);
    MEM_DataFree(&m.record.doc_data);
    return result;
}
