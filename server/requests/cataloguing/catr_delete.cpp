// Tree-view deletion of a title (C1505): delete mode "Y" blanks the record to its numbers and
// the mark "DELETED"; any other mode deletes it after the deletion check, whose refusal comes
// back in the three check areas.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/tree.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/flat_layout.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/utl.h"

namespace {

constexpr int NUMBER_FIELD_LEN = 10; // the kept values of 001 and 002

struct Buffer {
    DataBuffer buf{};
    ~Buffer() { MEM_DataFree(&buf); }
};

// Copies what the check wrote over the start of a check area (its width at most).
void copyOver(DataBuffer &area, uint32_t width, const DataBuffer &work) {
    if (work.data == nullptr || work.length == 0 || area.data == nullptr) return;
    uint32_t n = work.length < width ? work.length : width;
    if (area.size < n) return;
    std::memcpy(area.data, work.data, n);
    if (area.length < n) area.length = n;
}

// The record reduced to 001, 002 and LDR "DELETED", replacing the stored one.
int blank(Record &stored) {
    char f001[NUMBER_FIELD_LEN + 1] = "", f002[NUMBER_FIELD_LEN + 1] = "";
    // RCS_Get takes the characters it may copy, the terminator coming after them.
    RCS_Get(&stored, "001", f001, NUMBER_FIELD_LEN);
    RCS_Get(&stored, "002", f002, NUMBER_FIELD_LEN);
    Record out{};
    int rc = REC_Init(&out, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    out.id = stored.id;
    if (f001[0] != '\0' && (rc = RCS_Put(&out, "001", f001)) < 0) return REC_Free(&out), rc;
    if (f002[0] != '\0' && (rc = RCS_Put(&out, "002", f002)) < 0) return REC_Free(&out), rc;
    if ((rc = RCS_Put(&out, "LDR", "DELETED")) < 0) return REC_Free(&out), rc;
    rc = UTL_UpdateRecord(&out);
    REC_Free(&out);
    return rc;
}

} // namespace

int REQ_C1505(C1505Message &m, char *) {
    ApplDictFile *titles = UTL_FindFile("BIBLS");
    if (titles == nullptr || titles->name == nullptr) return UTL_E_NO_FILE;
    std::snprintf(m.bib_base, sizeof m.bib_base, "%s", titles->name);
    COMM.current_file = titles;
    Record rec{};
    int rc = UTL_ReadRecord(static_cast<uint32_t>(m.doc_number), &rec);
    if (rc != 0) return rc;
    bool done = false;
    if (m.mark_deleted[0] == 'Y') {
        rc = blank(rec);
        done = rc == 0;
    } else {
        Buffer flat, messages;
        int lines = 0;
        rc = FRU_Record(static_cast<uint32_t>(m.doc_number), &flat.buf, &lines);
        if (rc == FRU_CUT) rc = 0;
        if (rc == 0) {
            int refused = CHK_Delete(&messages.buf, &rec);
            if (messages.buf.length > 0) {
                Buffer codes, texts, positions;
                // The field list as a terminated text: the flat record carries no terminator.
                std::string fieldList(flat.buf.data != nullptr ? flat.buf.data : "",
                                      flat.buf.length);
                CHK_ErrOut(fieldList.c_str(), &messages.buf,
                           &codes.buf, &texts.buf, &positions.buf);
                copyOver(m.check_codes, 162, codes.buf);
                copyOver(m.check_texts, 2000, texts.buf);
                copyOver(m.check_positions, 720, positions.buf);
            } else if (refused < 0) {
                rc = refused;
            } else {
                rc = UTL_DeleteRecord(&rec);
                done = rc == 0;
            }
        }
    }
    REC_Free(&rec);
    if (done) {
        m.no_deleted = 1;
        m.deleted_doc_number[0] = m.doc_number;
        std::snprintf(m.deleted_library[0], sizeof m.deleted_library[0], "%s", m.header.library);
    }
    return rc;
}
