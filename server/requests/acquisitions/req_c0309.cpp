// C0309: one serial item at check-in. "GET" shows it (today's arrival date when it has none,
// the subscription's note "124" when the note is empty), "PUT" checks it in with the values
// sent (sublibrary, routing barcode, the table written with the record check, the "ARRLOG"
// line, the subscription log "08", the "ITEMSLIP" slip, routing to the first active list with
// its "ROUTL" slip in the same print file), "AUTO" checks it in with its stored values,
// "LABELS" prints its slip, "CHECK-FLAG" returns [Acquisition] VendorArrival, "UNARRIVE" takes
// the arrival back. The body is the code's fixed-field table over its static structure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/ciu.h"
#include "server/circulation/loan.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

using purveyor_detail::field;

namespace {

constexpr int BARCODE_FIELD = 4; // field number of the barcode row

bool is(const C0309Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

long linkNumber(Record *rec, const char *ref) {
    return std::strtol(field(rec, ref, 10).c_str(), nullptr, 10);
}

bool noDate(const char *date) {
    return date[0] == 0 || std::strncmp(date, "00000000", 8) == 0 || date[0] == ' ';
}

// The item's stored record (not the copy with its links expanded) into rec; ITEMS current.
int readStored(long id, Record *rec) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

int C0309_GetItem(C0309Message *m, FixedField *table) {
    OwnedRecord item;
    long id = 0;
    int rc = CIU_ReadMexRec(m->doc_number, m->item_sequence, &id, &item.rec);
    if (rc != 0) return rc;
    // The request's key stays: the demo's items keep their title in BIB, not in BIB$L.
    const int32_t title = m->doc_number, sequence = m->item_sequence;
    if ((rc = FIX_ReadRecord(&item.rec, table)) != 0) return rc;
    if (m->doc_number == 0) m->doc_number = title;
    if (m->item_sequence == 0) m->item_sequence = sequence;
    if (noDate(m->fa02_b)) std::snprintf(m->fa02_b, sizeof m->fa02_b, "%s", DAT_Sysdate("YYYYMMDD"));
    const long subscription = linkNumber(&item.rec, "ABO$L");
    if (STR_TrimEnd(m->fa98_c).empty() && subscription > 0) {
        OwnedRecord sub;
        if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(subscription), &sub.rec)) != 0) return rc;
        std::snprintf(m->fa98_c, sizeof m->fa98_c, "%s", field(&sub.rec, "124", 300).c_str());
    }
    return 0;
}

// Opens the print output on a new print file (its name into printfile) with form, or reopens
// the open one with it.
int openPrint(C0309Message *m, const char *form, bool &open) {
    if (open) return XPRT_Reopen(form);
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    if ((rc = XPRT_Open(nullptr, form)) != 0) return rc;
    UTI_AnswerFetchable(m->printfile, sizeof m->printfile, name);
    open = true;
    return 0;
}

// Routing of an arrived item over the first active routing list of its subscription: a
// routing loan of the list's days to its patron, or the routing mark; the "ROUTL" slip.
int route(C0309Message *m, long item, bool &open) {
    long list = 0, borrower = 0, days = 0;
    int rc = SER_RouteInfo(item, 0, &list, &borrower, &days);
    if (rc == SER_NO_ROUTE) return 0;
    if (rc != 0) return rc;
    if (days != 0) {
        const int period = static_cast<int>(days);
        long bib = 0, sequence = 0;
        char override[3] = "";
        if (LOAN_LoanItem(borrower, STR_TrimEnd(m->barcode).c_str(), list, &period, &bib, &sequence,
                          "Y", override, nullptr, nullptr, nullptr, nullptr) != 0)
            return 118;
    } else if ((rc = SER_SetItemCirculate(item, list, 1)) != 0) {
        return rc;
    }
    if ((rc = SER_UpdateRoute(list, item)) != 0) return rc;
    if ((rc = openPrint(m, "ROUTL", open)) != 0) return rc;
    if ((rc = UTL_SetFile("ROUTL")) != 0) return rc;
    return XPRT_Record(static_cast<int32_t>(list), nullptr, "ROUTL");
}

// The arrival log line of the item with the message of the result; a failure replaces it.
int arrivalLine(C0309Message *m, Record *item, int result) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("ARRLOG");
    if (form == nullptr) return UTL_E_NO_FORM;
    if (m->list_flag[0] == 'Y') {
        int flag = 0;
        if ((rc = FRM_RecList(&m->list_lines, form, nullptr, &flag, ' ')) != 0) return rc;
        m->no_lines += flag;
    }
    const char *text = MSG_Text(result > 0 ? "C03" : "Common", std::abs(result));
    RCS_Put(item, "MSG", text != nullptr ? text : "");
    int written = 0;
    if ((rc = FRM_RecList(&m->list_lines, form, item, &written, ' ')) != 0) return rc;
    m->no_lines += written;
    return result;
}

int C0309_ArriveItem(C0309Message *m, FixedField *table) {
    OwnedRecord item;
    long id = 0;
    int rc = CIU_ReadMexRec(m->doc_number, m->item_sequence, &id, &item.rec);
    if (rc != 0) return rc;
    const long subscription = linkNumber(&item.rec, "ABO$L");
    // The user must be allowed both the item's sublibrary and the one the table would write.
    if (UTL_CheckSubPerm(field(&item.rec, "SUB", 5).c_str()) != 0 ||
        UTL_CheckSubPerm(STR_TrimEnd(m->sub_library).c_str()) != 0) {
        rc = SER_SUBLIB_REFUSED;
    } else if (STR_TrimEnd(m->barcode).empty()) {
        long list = 0, borrower = 0, days = 0;
        if (SER_RouteInfo(id, 0, &list, &borrower, &days) == 0 && days != 0) {
            UTL_Warning(&m->header, "C03", 102, BARCODE_FIELD);
            rc = 102;
        }
    }
    bool arrived = false;
    if (rc == 0) {
        OwnedRecord stored;
        rc = readStored(id, &stored.rec);
        if (rc == 0) {
            RCS_Delete(&stored.rec, "A27");
            RCS_Delete(&stored.rec, "A97");
            m->fa97[0] = 0;
            // The barcode entered here is the one circulation finds the item by (BAR), so
            // that the routing loan and the return from a route reach it.
            const std::string barcode = STR_TrimEnd(m->barcode);
            if (!barcode.empty()) RCS_Put(&stored.rec, "BAR", barcode.c_str());
            // The key rows address the item; they are not written into it.
            const char *keys[2] = {table[0].ref, table[1].ref};
            table[0].ref = table[1].ref = nullptr;
            rc = FIX_CSUpdateRecord(&stored.rec, table, &m->header, "UPD");
            table[0].ref = keys[0];
            table[1].ref = keys[1];
            arrived = rc == 0;
            std::snprintf(m->barcode, sizeof m->barcode, "%s",
                          field(&stored.rec, "120", 30).c_str());
            if (arrived) {
                RCS_Put(&item.rec, "A02$b", field(&stored.rec, "A02$b", 8).c_str());
                RCS_Put(&item.rec, "120", m->barcode);
            }
        }
    }
    rc = arrivalLine(m, &item.rec, rc);
    // Only an item that was checked in is logged on its subscription.
    if (arrived && subscription > 0) {
        std::string text = GTX_Text("Text", "AL101");
        const size_t at = text.find("&1");
        if (at != std::string::npos) text.replace(at, 2, field(&item.rec, "125", 100));
        const int logged = PURVEYOR_AboLog(static_cast<int32_t>(subscription), "08",
                                           text.c_str(), nullptr);
        if (rc == 0) rc = logged;
    }
    // A warning or refusal travels in the header or in the arrival line.
    if (rc > 0) return 0;
    if (rc != 0) return rc;
    bool open = false;
    if (subscription > 0) {
        OwnedRecord sub;
        if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(subscription), &sub.rec)) != 0) return rc;
        if (field(&sub.rec, "120", 1) == "Y") {
            if ((rc = openPrint(m, "ITEMSLIP", open)) != 0) return rc;
            if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
            if ((rc = XPRT_Record(static_cast<int32_t>(id), nullptr, "ITEMSLIP")) != 0) {
                XPRT_Close();
                return rc;
            }
        }
    }
    const int routed = route(m, id, open);
    const int closed = open ? XPRT_Close() : 0;
    return routed != 0 ? routed : closed;
}

int C0309_PrintSlip(C0309Message *m) {
    long id = 0;
    int rc = UTL_GetMexId(m->doc_number, m->item_sequence, &id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    bool open = false;
    if ((rc = openPrint(m, "ITEMSLIP", open)) != 0) return rc;
    rc = XPRT_Record(static_cast<int32_t>(id), nullptr, "ITEMSLIP");
    const int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int C0309_Work(C0309Message *m) {
    FixedField *table = IFC_GetFixC0309();
    if (is(m, "GET")) return C0309_GetItem(m, table);
    if (is(m, "PUT")) return C0309_ArriveItem(m, table);
    if (is(m, "AUTO")) {
        const int rc = C0309_GetItem(m, table);
        return rc != 0 ? rc : C0309_ArriveItem(m, table);
    }
    if (is(m, "LABELS")) return C0309_PrintSlip(m);
    if (is(m, "CHECK-FLAG")) {
        const char *flag = PAR_GetString(PAR_MAINSET, "Acquisition", "VendorArrival");
        m->arrival_flag[0] = flag != nullptr && flag[0] != 0 ? flag[0] : ' ';
        m->arrival_flag[1] = 0;
        return 0;
    }
    if (is(m, "UNARRIVE")) return SER_UnarriveItem(m->doc_number, m->item_sequence);
    return 0;
}

} // namespace

int IFC_C0309(int32_t &length, char *record) {
    C0309Message *m = IFC_GetReqC0309();
    IFC_IniC0309(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0309(remaining, in, m);
    int result = C0309_Work(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0309(written, out, m);
    length = written;
    MEM_DataFree(&m->list_lines);
    return result;
}
