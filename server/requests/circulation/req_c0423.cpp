// C0423: the two notes of an item's loan ("GET", "PUT"), a loan claimed returned ("CLAIM":
// status only), a loan closed as lost ("LOST": status "L", closed as of now with its history,
// the item's status "lo", no fee) and the deletion of a loan record ("DELETE").
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/desk.h"
#include "server/codecs/gen/fix.h"
#include "server/core/req.h"
#include "server/foundation/dat.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/loan.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// Reads the loan of one item into the shared loan structure, applies one action to it and writes
// the record back through the same field table. That structure is the link between the steps:
// readLoan fills it, loanWork and loanLost change it, and the update takes its values from there.
// The text helper cuts a value to the size of its target and turns null into an empty string, so a
// long note cannot run over a field.
template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

// The item's loan record into rec and the loan structure.
int readLoan(C0423Message &noteMsg, Record *rec, long *item) {
    // The loan is read under the item's own record number, so one number serves both "LOANS" and
    // "ITEMS".
    int rc = UTL_GetMexId(noteMsg.doc_number, noteMsg.item_sequence, item);
    if (rc != 0) return rc;
    // The structure is shared between requests, so it is initialised before the read fills it.
    LOAN_InitRec();
    return UTL_ReadRecFix("LOANS", *item, LOAN_GetFix(), rec);
}

int markItemLost(C0423Message &noteMsg, long item) {
    char status[3] = "", sublibrary[6] = "";
    FixedField table[] = {{status, 'X', 2, 0, "A95", 0},
                          {sublibrary, 'X', 5, 0, "SUB", 0},
                          {nullptr, 0, 0, 0, nullptr, 0}};
    Record rec{};
    int rc = UTL_ReadRecFix("ITEMS", item, table, &rec);
    if (rc == 0) {
        // The table points at status, so changing the variable changes what the update stores.
        put(status, "lo");
        rc = FIX_CSUpdateRecord(&rec, table, &noteMsg.header, "LOST");
    }
    REC_Free(&rec);
    return rc;
}

int loanLost(C0423Message &noteMsg, Record *rec, long item) {
    Record before{};
    // The history entry needs the loan as it was, so the copy is taken before any field changes.
    int rc = LOAN_Copy(&before, rec);
    if (rc != 0) return rc;
    LoanRecord *l = LOAN_GetRec();
    // One reading of date and hour serves both the closed loan and its history entry.
    std::string date = DAT_Sysdate("YYYYMMDD"), hour = DAT_Sysdate("HHMI");
    l->bor_link = 0;
    put(l->f100, "L"); // lost: a later loan or return of the item sees it so
    put(l->f105, date.c_str());
    put(l->f106, hour.c_str());
    l->f103[0] = 0;
    l->f104[0] = 0;
    // The order is loan, history, item: a failure at one step stops the later ones, so the item is
    // not marked lost unless the loan was closed first.
    rc = FIX_CSUpdateRecord(rec, LOAN_GetFix(), &noteMsg.header, "LOST");
    if (rc == 0) rc = LOAN_Hist(&before, date.c_str(), hour.c_str());
    REC_Free(&before);
    if (rc == 0) rc = markItemLost(noteMsg, item);
    return rc;
}

int loanWork(C0423Message &noteMsg, const char *action) {
    Record rec{};
    long item = 0;
    int rc = readLoan(noteMsg, &rec, &item);
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    LoanRecord *l = LOAN_GetRec();
    if (std::strncmp(action, "GET", 3) == 0) {
        put(noteMsg.note1, l->f123);
        put(noteMsg.note2, l->f124);
    } else if (std::strncmp(action, "PUT", 3) == 0) {
        put(l->f123, noteMsg.note1);
        put(l->f124, noteMsg.note2);
        // The whole table is written back, with the fields other than the notes still holding what
        // readLoan put there.
        rc = FIX_CSUpdateRecord(&rec, LOAN_GetFix(), &noteMsg.header, "PUT");
    } else if (std::strncmp(action, "CLAIM", 5) == 0) {
        put(l->f100, "C");
        rc = FIX_CSUpdateRecord(&rec, LOAN_GetFix(), &noteMsg.header, "CLAIM");
    } else if (std::strncmp(action, "LOST", 4) == 0) {
        rc = loanLost(noteMsg, &rec, item);
    } else if (std::strncmp(action, "DELETE", 6) == 0) {
        // The earlier reads name their file themselves, while the deletion gets only the record,
        // so "LOANS" is made current first.
        rc = UTL_SetFile("LOANS");
        if (rc == 0) rc = UTL_DeleteRecord(&rec);
    }
    REC_Free(&rec);
    return rc;
}

} // namespace

int IFC_C0423(int32_t &length, char *record) {
    CodecOwned<C0423Message> noteMsg(CDC_DescC0423);
    IFC_IniC0423(&noteMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0423(remaining, in, &noteMsg);
    if (result == 0) result = loanWork(noteMsg, noteMsg.header.action);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &noteMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0423(written, out, &noteMsg);
    length = written;
    return result;
}
