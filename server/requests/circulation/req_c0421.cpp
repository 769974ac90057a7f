// C0421: one hold by its key: show it ("GET"), change it ("REPLACE") within the status
// rules, cancel it ("DELETE", and "WEBDELETE" from the web catalogue for the session's own
// verified borrower).
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotYourself = -129;
constexpr int kShelfRefused = 159;

HoldRecord &hold() { return *HOLD_GetRec(); }

FixedField *barcodeTable(C0421Message &oneMsg) {
    static FixedField table[2];
    table[0] = {oneMsg.barcode, 'X', 30, 0, "120", 0};
    table[1] = {nullptr, 0, 0, 0, nullptr, 0};
    return table;
}

// The hold of the key into the hold record; *id its record number.
int readHold(C0421Message &oneMsg, long *id) {
    int rc = HOLD_GetId(oneMsg.doc_number, oneMsg.item_sequence, oneMsg.sequence, barcodeTable(oneMsg), id);
    if (rc != 0) return rc;
    return UTL_ReadRecFix("HOLDS", *id, HOLD_GetFix(), nullptr);
}

int get(C0421Message &oneMsg) {
    long id = 0;
    int rc = readHold(oneMsg, &id);
    if (rc != 0) return rc;
    FixedField name[] = {{oneMsg.name, 'X', 100, 0, "102", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("USERS", hold().bor_link, name, nullptr);
    HoldRecord &h = hold();
    // A hold named by its title that holds an item shows that item's barcode too.
    if (rc == 0 && oneMsg.barcode[0] == 0 && h.itm_link != 0)
        rc = UTL_ReadRecFix("ITEMS", h.itm_link, barcodeTable(oneMsg), nullptr);
    std::strcpy(h.f220, h.itm_link != 0 ? "Y" : "N");
    oneMsg.id = h.bor_link;
    oneMsg.hold_sequence = oneMsg.sequence;
    if (std::strcmp(h.f100, "B") == 0 || std::strcmp(h.f100, "S") == 0) {
        std::strcpy(h.f103, h.f105);
        std::strcpy(h.f104, h.f106);
    }
    return rc;
}

// The status rules of a change; false when the status is not accepted.
bool statusRules(C0421Message &oneMsg, const char *stored) {
    HoldRecord &h = hold();
    const char *s = h.f100;
    bool known = std::strlen(s) == 1 && std::strchr("VMSB", s[0]) != nullptr;
    if (!known) return false;
    bool accepted = true;
    if (oneMsg.item_sequence == 0) {
        h.f105[0] = h.f106[0] = 0;
        accepted = s[0] == 'V';
    } else if (s[0] == 'V' || s[0] == 'M') {
        h.f105[0] = h.f106[0] = 0;
    } else if (s[0] == 'S') {
        std::strcpy(h.f105, h.f103);
        std::strcpy(h.f106, h.f104);
    } else if (std::strcmp(stored, "B") == 0) {
        std::strcpy(h.f105, h.f103);
        std::strcpy(h.f106, h.f104);
        h.f103[0] = h.f104[0] = 0;
    } else {
        accepted = false;
    }
    if (s[0] == 'V') h.itm_link = 0;
    else h.bib_link = 0;
    return accepted;
}

int replace(C0421Message &oneMsg) {
    long id = 0;
    // The key's title and item become the hold record's links; the status rules keep one.
    int rc = HOLD_GetId(oneMsg.doc_number, oneMsg.item_sequence, oneMsg.sequence, barcodeTable(oneMsg), &id);
    if (rc != 0) return rc;
    char stored[2] = "";
    HoldRecord &h = hold();
    FixedField table[] = {{stored, 'X', 1, 0, "100", 0},
                          {h.f101, 'X', 8, 0, "101", 0},
                          {h.f102, 'X', 4, 0, "102", 0},
                          {nullptr, 0, 0, 0, nullptr, 0}};
    Record rec{};
    rc = UTL_ReadRecFix("HOLDS", id, table, &rec);
    if (rc != 0) return rc;
    if (HOLD_CheckForm(&oneMsg.header) != 0 || oneMsg.header.error_code != 0) {
        REC_Free(&rec);
        return 0;
    }
    if (!statusRules(oneMsg, stored)) {
        HOLD_ScreenError(&oneMsg.header, h.f100, 128);
        REC_Free(&rec);
        return 0;
    }
    FixedField *fix = HOLD_GetFix();
    FIX_SetCurlen(fix);
    // From the title link on: the borrower link stays as stored.
    rc = FIX_UpdateRecord(&rec, fix + 1);
    REC_Free(&rec);
    return rc;
}

int remove(C0421Message &oneMsg, bool web) {
    long id = 0;
    int rc = readHold(oneMsg, &id);
    if (rc != 0) return rc;
    HoldRecord &h = hold();
    if (web && h.bor_link != COMM.end_user_id) return kNotYourself;
    rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
    if (rc != 0) return rc;
    if (std::strcmp(h.f100, "B") == 0 || std::strcmp(h.f100, "S") == 0) {
        if (web) {
            long others = 0;
            rc = HOLD_Present(oneMsg.doc_number, h.itm_link, h.bor_link, &others);
            if (rc == 0 && others > 0) rc = kShelfRefused;
        }
        // The item leaves the shelf: its clear-shelf receipt (from the web only where the
        // library lets it).
        if (rc == 0) rc = HOLD_ClearShelfReceipt(&rec, web ? 1 : 0);
        if (rc == 0) rc = UTL_SetFile("HOLDS");
        if (rc != 0) {
            REC_Free(&rec);
            return rc;
        }
    }
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec);
    REC_Free(&rec);
    if (rc != 0) return rc;
    if (h.itm_link != 0 && h.f208[0] != 0) {
        int reset = CIU_ResetRecall(h.itm_link);
        if (reset != CIU_E_NOT_FOUND) return reset;
    }
    return 0;
}

} // namespace

int IFC_C0421(int32_t &length, char *record) {
    CodecOwned<C0421Message> oneMsg(CDC_DescC0421);
    IFC_IniC0421(&oneMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0421(remaining, in, &oneMsg, 0);
    const char *action = oneMsg.header.action;
    if (result == 0) {
        if (std::strncmp(action, "GET", 3) == 0) result = get(oneMsg);
        else if (std::strncmp(action, "REPLACE", 7) == 0) result = replace(oneMsg);
        else if (std::strncmp(action, "DELETE", 6) == 0) result = remove(oneMsg, false);
        else if (std::strncmp(action, "WEBDELETE", 9) == 0) result = remove(oneMsg, true);
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &oneMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0421(written, out, &oneMsg, 0);
    length = written;
    return result;
}
