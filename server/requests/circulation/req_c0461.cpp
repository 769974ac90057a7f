// C0461: an item found by barcode, call number, title and sequence or record key, with its
// loan status ("N" never lent or not on loan) and its summary line ("BARINFO"). The reply's
// barcode is the item's own (a barcode search keeps the key it searched); an item without
// barcode answers "%011ld!" of its record number, which the item finder takes back.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/ciu_fields.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kItemNotFound = 103;

// The key fields of the reply from the item record number.
int itemAnswer(C0461Message &findMsg, long item) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(item), &rec);
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    // A missing "BARINFO" is answered after the other reply fields are filled.
    int form = UTL_BarInfo(&rec, findMsg.bar_text, sizeof findMsg.bar_text);
    if (findMsg.barcode[0] == 0) {
        if (RCS_Get(&rec, "120", findMsg.barcode, sizeof findMsg.barcode - 1) != 0 ||
            findMsg.barcode[0] == 0)
            std::snprintf(findMsg.barcode, sizeof findMsg.barcode, "%011ld!", item);
    }
    if (findMsg.item_sequence == 0) {
        long sequence = 0;
        std::string ref = CIU_SequenceField("ITEMS", "BIBLS", "BIB$s");
        if (RCS_GetLong(&rec, ref.c_str(), &sequence) == 0)
            findMsg.item_sequence = static_cast<int32_t>(sequence);
    }
    REC_Free(&rec);
    char status[2] = "";
    FixedField table[] = {{status, 'X', 1, 0, "100", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    if (UTL_ReadRecFix("LOANS", item, table, nullptr) != 0 || status[0] == 0 || status[0] == ' ')
        std::strcpy(status, "N");
    std::snprintf(findMsg.loan_status, sizeof findMsg.loan_status, "%s", status);
    return form;
}

int findItem(C0461Message &findMsg) {
    const char *action = findMsg.header.action;
    long item = 0, bib = 0, sequence = 0;
    int rc = 0;
    if (std::strncmp(action, "BY-RECKEY", 9) == 0) {
        rc = UTL_GetMexId(findMsg.doc_number, findMsg.item_sequence, &item);
    } else if (std::strncmp(action, "BY-DOCNO", 8) == 0) {
        rc = UTL_GetMexId(findMsg.doc_number, findMsg.item_sequence, &item);
        if (rc == UTL_E_NOT_FOUND) {
            // A title without such an item: its own summary line, no item data.
            UTL_TitInfo(findMsg.doc_number, "BARINFO", findMsg.bar_text, sizeof findMsg.bar_text);
            return 0;
        }
    } else if (std::strncmp(action, "BY-CALLNO", 9) == 0 ||
               std::strncmp(action, "BY-BARCODE", 10) == 0) {
        const char *key = action[3] == 'C' ? findMsg.call_number : findMsg.barcode;
        rc = CIU_FindMexFix(key, &bib, &sequence, &item, nullptr);
        if (rc == 0) {
            findMsg.doc_number = static_cast<int32_t>(bib);
            findMsg.item_sequence = static_cast<int32_t>(sequence);
        }
    } else {
        return UTL_E_NOT_FOUND;
    }
    if (rc == UTL_E_NOT_FOUND) return kItemNotFound;
    if (rc != 0) return rc;
    // The reply names the item found by its own barcode; only a barcode search keeps the key
    // it searched, so that a record number sent as "%011ld!" comes back as sent.
    if (std::strncmp(action, "BY-BARCODE", 10) != 0) findMsg.barcode[0] = 0;
    return itemAnswer(findMsg, item);
}

} // namespace

int IFC_C0461(int32_t &length, char *record) {
    CodecOwned<C0461Message> findMsg(CDC_DescC0461);
    IFC_IniC0461(&findMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0461(remaining, in, &findMsg);
    if (result == 0) result = findItem(findMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &findMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0461(written, out, &findMsg);
    length = written;
    return result;
}
