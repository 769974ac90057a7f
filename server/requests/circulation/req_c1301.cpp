// C1301: the self-check machine's patron status, patron information, block patron and patron
// enable. The borrower is found and his password checked ("BLOCK" blocks without comparing
// it), his loans, holds or open fees are listed on request, block code 2 is set or released,
// and the reply carries his status flags, personal data and counters. A note of the first
// block slot that has one goes into the header with error code 20.
#include <cstdio>
#include <cstring>

#include "server/foundation/str.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/sip.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

constexpr long kLostCard = 2; // the block code that the machine sets and releases
constexpr int kMaxEntries = 100;

bool is(const char *action, const char *word) {
    return std::strncmp(action, word, std::strlen(word)) == 0;
}

// The field's value without trailing blanks, cut to the buffer (N - 1 characters).
template <size_t N> void field(Record *rec, const char *tag, char (&out)[N]) {
    STR_nCopy(out, RCS_Text(rec, tag, static_cast<int>(N) - 1, RCS_TRIM_END).c_str(), N);
}

bool flagY(Record *rec, const char *tag) {
    char v[4] = "";
    field(rec, tag, v);
    return v[0] == 'Y';
}

// The list of a set in list form: nothing when the set is shorter than the start; else
// item_count becomes the entries listed and their heading line.
int listSet(C1301Message *m, ResultSet *set, const char *form) {
    long start = m->start_item < 1 ? 1 : m->start_item;
    if (static_cast<long>(set->ids.count) < start) return 0;
    if (m->item_count <= 0 || m->item_count > kMaxEntries) m->item_count = kMaxEntries;
    int lines = m->item_count;
    int rc = FRM_List(set, form, static_cast<int32_t>(start), &m->item_lines, &lines, ' ');
    m->item_count = lines > 0 ? lines + 1 : 0;
    return rc;
}

int listLinks(C1301Message *m, const char *link, const char *file, const char *form, bool sort) {
    ResultSet set{};
    int rc = UTL_SetFile(file);
    if (rc == 0) rc = SET_Prepare(&set);
    if (rc == 0) rc = UTL_SetFile("USERS");
    if (rc == 0)
        rc = UTL_GetLinkList(static_cast<uint32_t>(m->patron_number), link, nullptr, &set.ids);
    if (rc >= 0) rc = UTL_SetFile(file);
    const uint16_t keys[] = {1, 0};
    if (rc == 0 && sort && set.ids.count > 1) rc = SRT_Set(&set, keys, 'A');
    if (rc == 0) rc = listSet(m, &set, form);
    SET_Free(&set);
    return rc;
}

int listFees(C1301Message *m) {
    IdList all{};
    ResultSet set{};
    CshCents balance = 0;
    int rc = CSH_GetList(m->patron_number, &all);
    if (rc == 0) rc = SET_Prepare(&set);
    if (rc == 0) rc = CSH_FilterList(&all, &set.ids, 'O', 0, &balance);
    LST_Free(&all);
    if (rc == 0) rc = UTL_SetFile("CASHT");
    if (rc == 0) rc = listSet(m, &set, "SIPFEES");
    SET_Free(&set);
    return rc;
}

int blocking(C1301Message *m, bool set) {
    Record rec{};
    int rc = UTL_ReadBen(m->patron_number, nullptr, &rec);
    if (rc == 0)
        rc = set ? CIU_SetBlocking(&rec, kLostCard, m->block_message)
                 : CIU_ReleaseBlocking(&rec, kLostCard);
    REC_Free(&rec);
    return rc;
}

void action(C1301Message *m) {
    const char *a = m->header.action;
    // The result of the action does not decide the reply: the status follows in any case.
    if (is(a, "LOAN")) listLinks(m, "VBU", "LOANS", "SIPLOANS", true);
    else if (is(a, "HOLD")) listLinks(m, "VOR", "HOLDS", "SIPHOLDS", false);
    else if (is(a, "FINE") || is(a, "FEE")) listFees(m);
    else if (is(a, "BLOCK")) blocking(m, true);
    else if (is(a, "ENABLE")) blocking(m, false);
}

int counters(C1301Message *m) {
    long id = m->patron_number;
    long count = 0;
    int rc = CIU_CountLinked("USERS", "VBU", id, nullptr, &count);
    if (rc != 0) return rc;
    m->charged_items_count = static_cast<int32_t>(count);
    long all = 0, waiting = 0;
    rc = CIU_CountLinked("USERS", "VOR", id, nullptr, &all);
    const CiuLimit onShelf[] = {{"100", "B", 1}, {nullptr, nullptr, 0}};
    if (rc == 0) rc = CIU_CountLinked("USERS", "VOR", id, onShelf, &waiting);
    if (rc != 0) return rc;
    m->hold_items_count = static_cast<int32_t>(waiting);
    m->unavailable_holds_count = static_cast<int32_t>(all - waiting);
    char query[80];
    std::snprintf(query, sizeof query, "BID=%ld AND DDT<%s", id, DAT_Sysdate("YYYYMMDD"));
    long overdue = 0;
    rc = CIU_CountFind("LOANS", query, &overdue);
    if (rc < 0) return rc;
    m->overdue_items_count = static_cast<int32_t>(overdue);
    return 0;
}

int fees(C1301Message *m) {
    IdList all{}, open{};
    CshCents balance = 0;
    int rc = CSH_GetList(m->patron_number, &all);
    if (rc == 0) rc = CSH_FilterList(&all, &open, 0, 0, &balance);
    LST_Free(&all);
    if (rc == 0 && balance > 0) {
        // Only the entries still open count as fines; cleared and waived ones are done.
        IdList stillOpen{};
        CshCents ignored = 0;
        rc = CSH_FilterList(&open, &stillOpen, 'O', 0, &ignored);
        m->fine_items_count = static_cast<int32_t>(stillOpen.count);
        LST_Free(&stillOpen);
        std::snprintf(m->currency_type, sizeof m->currency_type, "%s", CUR_Standard());
        std::snprintf(m->fee_amount, sizeof m->fee_amount, "%lld.%02lld",
                      static_cast<long long>(balance / 100), static_cast<long long>(balance % 100));
    }
    LST_Free(&open);
    return rc;
}

int status(C1301Message *m, bool blockAction) {
    SipBorrower ben;
    ben.id = m->patron_number;
    Record rec{};
    int rc = SIP_ReadBorrower(&ben, &rec);
    if (rc != 0) return rc;
    // A block is set even with a wrong password; an empty required one still answers 115.
    if (blockAction && (rc = SIP_CheckPassword(m->patron_password, ben.password, false)) != 0) {
        REC_Free(&rec);
        return rc;
    }
    field(&rec, "102", m->patron_name);
    field(&rec, "203", m->screen_message);
    char limit[32] = "";
    field(&rec, "218", limit); // stored right-aligned: the amount without its leading blanks
    const char *amount = limit;
    while (*amount == ' ')
        ++amount;
    std::snprintf(m->fee_limit, sizeof m->fee_limit, "%s", amount);
    std::memset(m->patron_status, ' ', 14);
    m->patron_status[14] = 0;
    if (!flagY(&rec, "204")) m->patron_status[0] = 'Y';
    if (!flagY(&rec, "209")) m->patron_status[1] = 'Y';
    if (!flagY(&rec, "207")) m->patron_status[3] = 'Y';
    Record global{};
    if (UTL_ReadBen(m->patron_number, nullptr, &global) == 0) {
        if (CIU_AskBlocking(&global, kLostCard) == 1) m->patron_status[4] = 'Y';
        if (CIU_AskBlocking(&global, CIU_BLOCK_CASH_LIMIT) == 1) m->patron_status[10] = 'Y';
    }
    REC_Free(&global);
    for (const char *tag : {"113", "115", "117"}) {
        char note[201] = "";
        field(&rec, tag, note);
        if (note[0] == 0) continue;
        std::snprintf(m->header.error_text, sizeof m->header.error_text, "%.200s", note);
        m->header.error_code = SIP_WARNING;
        break;
    }
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_WinDecoration(&rec, "SIPADDR", m->home_address, 255);
    if (rc == 0) rc = UTL_WinDecoration(&rec, "SIPEMAIL", m->email_address, 50);
    if (rc == 0) rc = UTL_WinDecoration(&rec, "SIPPHONE", m->home_phone, 50);
    REC_Free(&rec);
    if (rc != 0) return rc;
    rc = counters(m);
    if (rc != 0) return rc;
    return fees(m);
}

int patron(C1301Message *m) {
    long id = 0;
    int rc = CIU_FindBen(m->patron_id, &id);
    if (rc != 0) return rc;
    m->patron_number = static_cast<int32_t>(id);
    bool blockAction = is(m->header.action, "BLOCK");
    if (!blockAction) {
        SipBorrower ben;
        ben.id = id;
        rc = SIP_ReadBorrower(&ben, nullptr);
        if (rc == 0) rc = SIP_VerifyPassword(id, m->patron_password, ben.password);
        if (rc != 0) return rc;
    }
    action(m);
    return status(m, blockAction);
}

} // namespace

int IFC_C1301(int32_t &length, char *record) {
    C1301Message *m = IFC_GetReqC1301();
    MEM_DataFree(&m->item_lines);
    IFC_IniC1301(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC1301(remaining, in, m, 0);
    if (result == 0) result = patron(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C13", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC1301(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->item_lines);
    return result;
}
