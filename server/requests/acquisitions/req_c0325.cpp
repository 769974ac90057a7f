// C0325: the publication schedule record of a title. "GET" reads it (without one: the
// configured default template and result 0), "NEW" stores a new one, "REPLACE" updates it,
// "DELETE" removes it. The body is the code's fixed-field table over its static structure.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {


// Picks the operation from the header's action word and moves the schedule between its stored
// record and the message through one fixed-field table. The wrapper decodes into the message that
// IFC_GetReqC0325 hands out, not a local one, before the table is used. Action words match by
// prefix, and one that matches none returns 0 with nothing done.
bool is(const C0325Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

int work(C0325Message *m) {
    FixedField *table = IFC_GetFixC0325();
    OwnedRecord rec;
    if (is(m, "GET")) {
        int rc = SER_ReadPubl(m->doc_number, &rec.rec);
        // A title without a schedule is no error here: f100 gets at most 50 characters of the
        // template, or stays empty without one, and record_exists is not set to "Y".
        if (rc == UTL_E_NOT_STORED) {
            const char *text = UTL_LibConfig("Acquisition", "PublDescription");
            std::snprintf(m->f100, sizeof m->f100, "%.50s", text != nullptr ? text : "");
            return 0;
        }
        if (rc != 0) return rc;
        // The title number is kept across the table read and put back if that read leaves
        // doc_number at 0.
        long title = m->doc_number;
        rc = FIX_ReadRecord(&rec.rec, table);
        if (m->doc_number == 0) m->doc_number = static_cast<int32_t>(title);
        std::snprintf(m->record_exists, sizeof m->record_exists, "Y");
        return rc;
    }
    if (is(m, "NEW")) {
        int rc = UTL_SetFile("PUBLI");
        if (rc != 0) return rc;
        rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) return rc;
        return FIX_CSInsertRecord(&rec.rec, table, &m->header, "NEW");
    }
    if (is(m, "REPLACE")) {
        // The stored record is read first so that the table's fields are applied to it; when the
        // read fails, its code is returned and nothing is updated.
        int rc = SER_ReadPubl(m->doc_number, &rec.rec);
        if (rc != 0) return rc;
        return FIX_CSUpdateRecord(&rec.rec, table, &m->header, "UPD");
    }
    if (is(m, "DELETE")) {
        int rc = SER_ReadPubl(m->doc_number, &rec.rec);
        if (rc != 0) return rc;
        return UTL_DeleteRecord(&rec.rec);
    }
    return 0;
}

} // namespace

int IFC_C0325(int32_t &length, char *record) {
    C0325Message *m = IFC_GetReqC0325();
    IFC_IniC0325(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0325(remaining, in, m);
    int result = work(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0325(written, out, m);
    length = written;
    return result;
}
