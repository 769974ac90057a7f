// C0429: fills one hold. The hold gets the best item that can be given now (returned this
// hour, then earlier today, then before today, then never lent) and waits on the hold shelf
// ("B") from today over the item status's "HSHELF" days past closed days. Only then are the
// letter "HOLDLETT" (e-mailed when an address is known), the desk receipt "HOLDRECPT" and, for
// another pickup sublibrary, the notice "PICKUP" printed into one temporary print file, the
// SMS sent and the fees "HOLD" and "EMAIL" or "POSTAGE" booked.
//
// Slots of printer_names (10 characters each): 1 the letter ("NO-PRINT" none, "NO-LETTER"
// only by e-mail), 2 the receipt and 3 the pickup notice ("NO-PRINT" none).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kNotBegun = 153;
constexpr int kEnded = 129;
constexpr int kNoItem = 130;
constexpr int kAlreadyFilled = 131;
constexpr int kWarning = 20;

HoldRecord &hold() { return *HOLD_GetRec(); }

bool isY(const char *v) { return v != nullptr && v[0] == 'Y'; }

// Slot n (1-based) of the printer names begins with word.
bool slotIs(C0429Message &fillMsg, int n, const char *word) {
    const char *slot = fillMsg.printer_names + (n - 1) * 10;
    if (std::strlen(fillMsg.printer_names) < static_cast<size_t>((n - 1) * 10)) return false;
    return std::strncmp(slot, word, std::strlen(word)) == 0;
}

bool dateSet(const char *d) { return d[0] != 0 && std::strcmp(d, "00000000") != 0; }

// The item's status and sublibrary (the current sublibrary when it has none).
int itemStatus(long item, char status[3], char sublib[6]) {
    status[0] = sublib[0] = 0;
    FixedField table[] = {{status, 'X', 2, 0, "A95", 0},
                          {sublib, 'X', 5, 0, "SUB", 0},
                          {nullptr, 0, 0, 0, nullptr, 0}};
    int rc = UTL_ReadRecFix("ITEMS", item, table, nullptr);
    FIX_SetCurlen(table); // trims the read values
    if (rc == 0 && sublib[0] == 0) std::snprintf(sublib, 6, "%s", COMM.sublibrary);
    return rc;
}

// Rank of an item for filling: 0 cannot be given now, 1 never lent, 2 returned before today,
// 3 returned today in an earlier hour, 4 returned in the current hour; negative an error.
int itemRank(long item) {
    std::string today = DAT_Sysdate("YYYYMMDD");
    char query[128];
    std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND STS=B", item, today.c_str());
    long waiting = 0;
    int rc = CIU_CountFind("HOLDS", query, &waiting);
    if (rc != 0) return rc;
    if (waiting > 0) return 0;
    char status[3], sublib[6];
    if ((rc = itemStatus(item, status, sublib)) != 0) return rc;
    if (!isY(LENDER_GetStatusValue("ItemPermission", sublib, status, "LOAN"))) return 0;
    int32_t borrower = 0;
    char loanStatus[2] = "", returned[9] = "", hour[5] = "";
    FixedField loan[] = {{&borrower, 'N', 9, 0, "BOR$L", 0},
                         {loanStatus, 'X', 1, 0, "100", 0},
                         {returned, 'X', 8, 0, "105", 0},
                         {hour, 'X', 4, 0, "106", 0},
                         {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("LOANS", item, loan, nullptr);
    if (rc == CIU_E_NOT_FOUND) return 1;
    if (rc != 0) return rc;
    if (borrower != 0 || std::strcmp(loanStatus, "R") != 0) return 0;
    if (today != returned) return 2;
    if (std::strncmp(hour, DAT_Sysdate("HHMI"), 2) != 0) return 3;
    return 4;
}

// The title's items (the current sublibrary's only in sublibrary mode), filtered by the
// hold's filter fields, into ids.
int titleItems(long title, std::vector<long> &ids) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    if (isY(PAR_GetString(PAR_MAINSET, "Sublibs", "SublibMode")))
        rc = ACC_GetSub(COMM.current_file, "BIBLS", static_cast<uint32_t>(title), COMM.sublibrary,
                        &set.ids);
    else
        rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(title), 0, &set.ids);
    bool empty = set.ids.count == 0;
    if (rc >= 0 && !empty) rc = HOLD_FilterItemset(&set);
    if (rc >= 0)
        for (uint32_t i = 0; i < set.ids.count; ++i)
            ids.push_back(set.ids.ids[i]);
    LST_Free(&set.ids);
    SET_Free(&set);
    if (rc > 0) rc = 0;
    return rc;
}

// The best-ranked item of the title becomes the hold's item; line 130 when none can be given.
int pickTitleItem(long title) {
    std::vector<long> ids;
    int rc = titleItems(title, ids);
    if (rc != 0) return rc;
    int best = 0;
    for (long id : ids) {
        int rank = itemRank(id);
        if (rank < 0) return rank;
        if (rank > best) {
            best = rank;
            hold().itm_link = static_cast<int32_t>(id);
        }
    }
    if (best == 0) return UTL_AddErrLine(kNoItem, nullptr);
    return 0;
}

// The hold on the shelf: status "B" from now, the item's status, the shelf period; stored.
int fillHold(long id) {
    HoldRecord &h = hold();
    std::string today = DAT_Sysdate("YYYYMMDD");
    h.bib_link = 0;
    std::snprintf(h.f100, sizeof h.f100, "B");
    std::snprintf(h.f101, sizeof h.f101, "%s", today.c_str());
    std::snprintf(h.f105, sizeof h.f105, "%s", today.c_str());
    std::snprintf(h.f102, sizeof h.f102, "%s", DAT_Sysdate("HHMI"));
    char status[3], sublib[6];
    int rc = itemStatus(h.itm_link, status, sublib);
    if (rc != 0) return rc;
    std::snprintf(h.f110, sizeof h.f110, "%s", status);
    // The period tables are keyed by item and borrower status; "##" for a hold without one.
    std::string key = std::string(status[0] != 0 ? status : "##") + (h.f111[0] != 0 ? h.f111 : "##");
    const char *shelf = LENDER_GetStatusValue("ItemPeriod", sublib, key.c_str(), "HSHELF");
    int days = shelf != nullptr ? std::atoi(shelf) : 0;
    if (days <= 0) days = 1;
    char end[9] = "";
    if (LCAL_NextOpened(end, sublib, &days) == nullptr) return LCAL_BAD_RULE;
    std::snprintf(h.f106, sizeof h.f106, "%s", end);
    h.f103[0] = h.f104[0] = 0;
    Record rec{};
    FixedField none[] = {{nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("HOLDS", id, none, &rec);
    if (rc != 0) return rc;
    FixedField *fix = HOLD_GetFix();
    FIX_SetCurlen(fix);
    // From the title link on: the borrower link stays as stored.
    rc = FIX_UpdateRecord(&rec, fix + 1);
    REC_Free(&rec);
    return rc;
}

// Letter, receipt, pickup notice, SMS and fees of the filled hold id.
int papers(C0429Message &fillMsg, long id) {
    HoldRecord &h = hold();
    const long borrower = h.bor_link;
    const char *email = nullptr;
    char language[8] = "";
    const char *mobile = nullptr;
    // A failed address lookup only means the letter goes by post.
    if (CIU_GetMailAddress(borrower, &email, language) == 0) mobile = CIU_GetMobile();
    std::string mail = email != nullptr ? email : "";
    std::string phone = mobile != nullptr ? mobile : "";
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    const char *feeKind = nullptr;
    bool open = false;
    char path[XPRT_NAME_MAX + 1] = "";
    if (!slotIs(fillMsg, 1, "NO-PRINT") && !(slotIs(fillMsg, 1, "NO-LETTER") && mail.empty())) {
        rc = XPRT_Param(XPRT_OPT_FILE, path);
        if (rc == 0) rc = XPRT_Open(path, "HOLDLETT");
        if (rc != 0) return rc;
        open = true;
        if (!mail.empty()) {
            XPRT_Param(XPRT_OPT_EMAIL, mail.data());
            feeKind = "EMAIL";
        } else {
            feeKind = "POSTAGE";
        }
        if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
        if (!phone.empty()) HOLD_FilledSMS(phone.c_str(), id);
        rc = UTL_SetFile("HOLDS");
        if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), nullptr, "HOLDLETT");
    }
    auto more = [&](const char *form) {
        if (!open) {
            rc = XPRT_Param(XPRT_OPT_FILE, path);
            if (rc == 0) rc = XPRT_Open(path, form);
            if (rc == 0) open = true;
        } else {
            rc = XPRT_Reopen(form);
        }
        if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), nullptr, form);
    };
    if (rc == 0 && !slotIs(fillMsg, 2, "NO-PRINT")) more("HOLDRECPT");
    char status[3], sublib[6];
    if (rc == 0 && h.f206[0] != 0 && !slotIs(fillMsg, 3, "NO-PRINT")) {
        rc = itemStatus(h.itm_link, status, sublib);
        if (rc == 0 && std::strcmp(h.f206, sublib) != 0) {
            UTL_SetFile("HOLDS");
            more("PICKUP");
        }
    }
    int closed = open ? XPRT_Close() : 0;
    if (open) UTI_AnswerFetchable(fillMsg.prtfile, sizeof fillMsg.prtfile, path);
    if (rc == 0) rc = CSH_ItemCharge(borrower, fillMsg.doc_number, h.f110, "HOLD");
    if (rc == 0 && feeKind != nullptr) rc = CSH_BorCharge(borrower, feeKind);
    return rc != 0 ? rc : closed;
}

int work(C0429Message &fillMsg) {
    UTL_OpenErrInfo("C04");
    long id = 0;
    int rc = HOLD_GetId(fillMsg.doc_number, fillMsg.item_sequence, fillMsg.sequence, nullptr, &id);
    if (rc == 0) rc = UTL_ReadRecFix("HOLDS", id, HOLD_GetFix(), nullptr);
    if (rc != 0) return rc;
    HoldRecord &h = hold();
    std::string today = DAT_Sysdate("YYYYMMDD");
    // A user who saw the period's warnings confirms them; the other findings still refuse.
    bool confirmed = fillMsg.spare_flag_1[0] == 'Y';
    // The reply's flag says whether confirming can help: only the period's warnings were found.
    bool period = false, refused = false;
    if (!confirmed && dateSet(h.f103) && today < h.f103) {
        rc = UTL_AddErrLine(kNotBegun, nullptr);
        period = true;
    }
    if (rc == 0 && !confirmed && dateSet(h.f104) && today > h.f104) {
        rc = UTL_AddErrLine(kEnded, nullptr);
        period = true;
    }
    if (rc == 0 && std::strcmp(h.f100, "B") == 0) {
        rc = UTL_AddErrLine(kAlreadyFilled, nullptr);
        refused = true;
    }
    if (rc == 0 && !UTL_ErrInfoPresent()) {
        if (h.itm_link == 0) {
            rc = pickTitleItem(h.bib_link);
        } else {
            int rank = itemRank(h.itm_link);
            if (rank == 0) rc = UTL_AddErrLine(kNoItem, nullptr);
            else if (rank < 0) rc = rank;
        }
    }
    int count = 0;
    UTL_FlushErrInfo(&fillMsg.error_lines, &count, nullptr);
    fillMsg.no_error_lines = count;
    // The item checks run only without warnings, so their findings are never confirmable.
    std::snprintf(fillMsg.spare_flag_3, sizeof fillMsg.spare_flag_3, "%s",
                  count > 0 && period && !refused ? "Y" : "N");
    if (rc == 0 && count > 0) rc = kWarning;
    if (rc != 0) return rc;
    if ((rc = fillHold(id)) != 0) return rc;
    if (slotIs(fillMsg, 1, "NO-PRINT") && slotIs(fillMsg, 2, "NO-PRINT")) return 0;
    return papers(fillMsg, id);
}

} // namespace

int IFC_C0429(int32_t &length, char *record) {
    CodecOwned<C0429Message> fillMsg(CDC_DescC0429);
    IFC_IniC0429(&fillMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0429(remaining, in, &fillMsg);
    // Server chooses the print file; the request's name is not used.
    fillMsg.prtfile[0] = 0;
    if (result == 0) result = work(fillMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &fillMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0429(written, out, &fillMsg);
    MEM_DataFree(&fillMsg.error_lines);
    length = written;
    return result;
}
