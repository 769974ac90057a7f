// Subscription and order-claim requests: the subscription record of a title (C0131), the
// print of a subscription (C0135), the invoice payments of an order (C0159), its claim list
// (C0162) and one claim of an order with its letter (C0163).
//
// A subscription is named by its title and its sequence among the title's subscriptions, an
// order by its title and order sequence or by its number. The claims of an order are the
// occurrences 150.1 to 150.10 ($c date, $C text, $r reply date, $R reply); their count is the
// number of consecutive occurrences from 1 that carry a claim date.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/subsinfo.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/numbering.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/records/result_sets.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_help.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

// Serves the subscriptions and claims of acquisitions by finding a record, changing it in memory
// and storing it. The IFC_ functions pass their message and a handler to REQC_Frame; the handler
// branches on the action in the header where there is one, and fills the message in place. Record
// calls work on the file last chosen with UTL_SetFile, so the selection has to come before the
// read, check or update that needs it. Errors travel back as return codes, while the date warnings
// of C0131 go into the header with a return of 0. Claim letters are printed after the order is
// stored.
constexpr int kNotAllowed = -129;
constexpr int kNoEndDate = 117;      // warning of module "C03"
constexpr int kStartsTooEarly = 105; // warning of module "FIX_CHECK_ERROR"
constexpr int kTooManyClaims = 118;
constexpr int kNoLetters = 119;
constexpr int kNoClaims = 121;
constexpr int kVendorInactive = 112; // of the vendor's letter data
constexpr int kControl104 = 1;       // the field numbers of the start and end date rows
constexpr int kControl105 = 2;
constexpr int kMaxClaims = 10;
constexpr int kPageLines = 40;
// A date field of eight zeros stands for "no date"; it is compared as text after trimming.
constexpr const char *kNoDate = "00000000";

// Trimmed at both ends, so callers can take an empty result as "not there or blank". A longer text
// is limited by size.
std::string field(Record *rec, const std::string &ref, int size = 300) {
    return RCS_Text(rec, ref.c_str(), size, RCS_TRIM_BOTH);
}

// Gives the first result that is not 0. In firstOf(rc, XPRT_Close()) the close is an argument and
// so runs even when rc already holds an error; the earlier error is still the one returned.
int firstOf(int first, int next) {
    return first != 0 ? first : next;
}

// ---- C0131 ----

// The rows of C0131 with the title link under the pool's own field.
struct SubscriptionRows {
    std::vector<FixedField> rows;
    // Owns the text that the changed row points to. It is set before the rows are copied, and the
    // object must stay in place, uncopied, as long as the table is used.
    std::string title;
    SubscriptionRows() {
        title = REQC_LinkField("ABONN", "BIBLS", "BIB$L");
        for (FixedField *r = IFC_GetFixC0131();; ++r) {
            // The row goes in before the end test, so the closing row with a null value is copied
            // too and the table keeps its end mark.
            rows.push_back(*r);
            if (r->value == nullptr) break;
            if (r->ref != nullptr && std::strcmp(r->ref, "BIB$L") == 0)
                rows.back().ref = title.c_str();
        }
    }
    FixedField *table() { return rows.data(); }
};

// Turns title and sequence into a record id and reads the record, leaving ABONN as the current
// file. A look-up that succeeds with id 0 is reported as UTL_E_NOT_STORED, so on 0 the caller has
// both a valid id and a filled record. Just reading and replacing ask for expand.
int findSubscription(long title, long sequence, uint32_t *id, Record *rec, bool expand = false) {
    int rc = UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(title), sequence, id);
    if (rc != 0) return rc;
    if (*id == 0) return UTL_E_NOT_STORED;
    if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
    if ((rc = UTL_ReadRecord(*id, rec)) != 0) return rc;
    // The link fields (title, vendor, order, holdings) from the link lists, for reading them
    // or removing them; a record stored back as read keeps its links.
    return expand ? REC_ExpandLink(COMM.current_pool, COMM.current_file, rec) : 0;
}

// A negative answer alone refuses; 0 and above let the request go on. The sublibrary tested is the
// one in the message.
int subscriptionSublibrary(const C0131Message &m) {
    return UTL_CheckSubPerm(STR_Trim(m.sub_library).c_str()) < 0 ? kNotAllowed : 0;
}

// "G-O-COPY": the order's values that a new subscription takes over.
int copyFromOrder(C0131Message &m, FixedField *table) {
    int32_t order = 0;
    int rc = PURVEYOR_GetOrderByNum(STR_Trim(m.ord_a).c_str(), &order);
    if (rc != 0) return rc;
    OwnedRecord rec;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(order), &rec.rec)) != 0) return rc;
    REQC_SetText(m.ord_a, sizeof m.ord_a, field(&rec.rec, "102.1", 30));
    REQC_SetText(m.sub_library, sizeof m.sub_library, field(&rec.rec, "SUB", 5));
    REQC_SetText(m.f103, sizeof m.f103, field(&rec.rec, "123", 1));
    REQC_SetText(m.vdr_a, sizeof m.vdr_a, field(&rec.rec, "118", 20));
    REQC_SetText(m.f101, sizeof m.f101, field(&rec.rec, "124", 30));
    // An order without this link gives an empty text, which atoi turns into 0.
    m.f130 = std::atoi(field(&rec.rec, "BEN$L", 12).c_str());
    REQC_SetText(m.f131, sizeof m.f131, field(&rec.rec, "113", 1));
    // The order's 143 and 144 become the start and end date of the subscription.
    REQC_SetText(m.f104, sizeof m.f104, field(&rec.rec, "143", 8));
    REQC_SetText(m.f105, sizeof m.f105, field(&rec.rec, "144", 8));
    // These two have no counterpart in the order; they are emptied so that values from the request
    // do not come back as if copied.
    m.f110[0] = '\0';
    m.f111[0] = '\0';
    // Comes after the last change to the fields, since the table's lengths have to fit the new
    // texts.
    FIX_SetCurlen(table);
    return 0;
}

int newSubscription(C0131Message &m, FixedField *table) {
    if (subscriptionSublibrary(m) != 0) return kNotAllowed;
    int rc = UTL_SetFile("ABONN");
    if (rc != 0) return rc;
    FIX_SetCurlen(table);
    OwnedRecord rec;
    rc = FIX_CSInsertRecord(&rec.rec, table, &m.header, "NEW");
    // An insert can return 0 without giving the record an id. Then nothing was stored, so neither
    // the sequence nor the log may be touched.
    if (rc != 0 || rec.rec.id == 0) return rc;
    long sequence = 0;
    // The client learns here under which sequence the new subscription can be read again.
    if (RCS_GetLong(&rec.rec, "SEQ", &sequence) == 0) m.extra_2 = static_cast<int32_t>(sequence);
    return PURVEYOR_AboLog(static_cast<int32_t>(rec.rec.id), "03", GTX_Text("Text", "AL100"),
                           nullptr);
}

// "CREATE": the current subscription ends the day before the new one starts.
int followingSubscription(C0131Message &m, FixedField *table) {
    // The new subscription needs an end date. As with the other date faults below, the answer is a
    // warning tied to the row of the field and a return of 0, with nothing changed.
    if (STR_Trim(m.f105) == kNoDate) {
        UTL_Warning(&m.header, "C03", kNoEndDate, kControl105);
        return 0;
    }
    if (subscriptionSublibrary(m) != 0) return kNotAllowed;
    OwnedRecord current;
    uint32_t id = 0;
    int rc = findSubscription(m.bib_link, m.extra_2, &id, &current.rec);
    if (rc != 0) return rc;
    char before[DAT_MAXTEXT] = "";
    // One day back from the new start: 20240301 gives 20240229. A start that cannot be calculated
    // with is warned about like one that is too early.
    if (DAT_AddDays(6, 6, STR_Trim(m.f104).c_str(), before, -1) != 0) {
        UTL_Warning(&m.header, "FIX_CHECK_ERROR", kStartsTooEarly, kControl104);
        return 0;
    }
    std::string stored = field(&current.rec, "104", 8);
    // Dates of eight digits with the year first sort as text. With a current start of 20240301, a
    // new start of 20240301 is refused because the day before is 20240229; 20240302 is accepted
    // and leaves the current subscription a single day.
    if (std::string(before) < stored) {
        UTL_Warning(&m.header, "FIX_CHECK_ERROR", kStartsTooEarly, kControl104);
        return 0;
    }
    if ((rc = RCS_Put(&current.rec, "105", before)) != 0) return rc;
    if ((rc = UTL_UpdateRecord(&current.rec)) != 0) return rc;
    // Up to here extra_2 named the current subscription. It is cleared so that the new one does
    // not go in under that sequence; newSubscription then sets it afresh.
    m.extra_2 = 0;
    return newSubscription(m, table);
}

// Works on the two item number fields of the message, passed with their sizes and record fields;
// no subscription is looked up for it.
int correctSubscription(C0131Message &m) {
    REQC_NumberRow rows[] = {{m.f113, sizeof m.f113, "100$a"}, {m.f115, sizeof m.f115, "107$a"}};
    return REQC_NumberItemFields(rows, sizeof rows / sizeof rows[0]);
}

int deleteSubscription(C0131Message &m) {
    if (subscriptionSublibrary(m) != 0) return kNotAllowed;
    OwnedRecord rec;
    uint32_t id = 0;
    int rc = findSubscription(m.bib_link, m.extra_2, &id, &rec.rec);
    if (rc != 0) return rc;
    if ((rc = PURVEYOR_DelAboLog(static_cast<int32_t>(id))) != 0) return rc;
    // Chosen again after the log call, so that the check and the deletion do not depend on the
    // file that call left current.
    if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
    DataBuffer messages{};
    rc = CHK_Delete(&messages, &rec.rec);
    // CHK_Delete states its objections as text and still returns 0, so a non-empty buffer means
    // refusal. The length has to be read before the buffer is freed.
    bool refused = rc == 0 && messages.length > 0;
    MEM_DataFree(&messages);
    if (rc != 0) return rc;
    if (refused) return CHK_E_LINKED;
    return UTL_DeleteRecord(&rec.rec);
}

// The table is built anew for each request and lives until the handler returns. An action that
// matches none of the branches changes no record and returns 0.
int subscriptionRecord(C0131Message &m, char *) {
    SubscriptionRows rows;
    FixedField *table = rows.table();
    const char *action = m.header.action;
    int rc = 0;
    if (REQC_IsAction(action, "G-O-COPY")) {
        rc = copyFromOrder(m, table);
    } else if (REQC_IsAction(action, "GET")) {
        OwnedRecord rec;
        uint32_t id = 0;
        rc = findSubscription(m.bib_link, m.extra_2, &id, &rec.rec, true);
        if (rc == 0) rc = FIX_ReadRecord(&rec.rec, table);
    } else if (REQC_IsAction(action, "NEW")) {
        rc = newSubscription(m, table);
    } else if (REQC_IsAction(action, "CREATE")) {
        rc = followingSubscription(m, table);
    } else if (REQC_IsAction(action, "CORRECT")) {
        rc = correctSubscription(m);
    } else if (REQC_IsAction(action, "REPLACE")) {
        if (subscriptionSublibrary(m) != 0) {
            rc = kNotAllowed;
        } else {
            OwnedRecord rec;
            uint32_t id = 0;
            rc = findSubscription(m.bib_link, m.extra_2, &id, &rec.rec, true);
            if (rc == 0) {
                // The links were expanded into the record so that they can be taken out here; left
                // in, the former vendor and order would stay linked after the update.
                RCS_Delete(&rec.rec, "VDR$L");
                RCS_Delete(&rec.rec, "ORD$L");
                FIX_SetCurlen(table);
                rc = FIX_CSUpdateRecord(&rec.rec, table, &m.header, "UPD");
            }
        }
    } else if (REQC_IsAction(action, "DELETE")) {
        rc = deleteSubscription(m);
    }
    // Set on every way out of the branches, errors included.
    std::strcpy(m.extra_4, "L");
    return rc;
}

// ---- C0135 ----

int subscriptionPrint(C0135Message &m, char *) {
    OwnedRecord rec;
    uint32_t id = 0;
    // Confirms that the subscription exists and makes ABONN current. The printing below is given
    // the id, not this record.
    int rc = findSubscription(m.doc_number, m.copy_sequence, &id, &rec.rec);
    if (rc != 0) return rc;
    // The print file always gets a generated name.
    char name[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, name)) != 0) return rc;
    if ((rc = XPRT_Open(name, "ABOINFO")) != 0) return rc;
    // Named by its real path: the client fetches it by that name.
    UTI_AnswerFetchable(m.printfile, sizeof m.printfile, name);
    int result = XPRT_Record(static_cast<int32_t>(id), nullptr, "ABOINFO");
    return firstOf(result, XPRT_Close());
}

// ---- C0159, C0162 ----

int invoicePayments(C0159Message &m, char *) {
    std::strcpy(m.have_more, " ");
    m.no_lines = 0;
    int32_t order = 0;
    int rc = PURVEYOR_GetOrderByNum(STR_Trim(m.order_number).c_str(), &order);
    // The order number comes first; title and sequence are tried just when that number is not
    // found, not after other errors.
    if (rc == PURVEYOR_E_NOTFOUND) rc = PURVEYOR_GetOrder(m.doc_number, m.order_sequence, &order);
    // Without an order there is no list, and nothing failed.
    if (rc != 0 || order == 0) return 0;
    if (m.start <= 0) m.start = 1;
    OwnedSet set{OwnedSet::Prepared};
    if (set.rc != 0) return SET_E_MEMORY;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    // The links are read with ORDER as the current file, while the list is formatted with INVPY,
    // hence the two selections. An order without invoices is no error and goes on with an empty
    // set.
    rc = UTL_GetLinkList(static_cast<uint32_t>(order), "INV", nullptr, &set.set.ids);
    if (rc != 0 && rc != UTL_E_NO_LINK) return rc;
    int lines = static_cast<int>(set.set.ids.count);
    if (lines > kPageLines) lines = kPageLines;
    if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
    rc = FRM_List(&set.set, "IVPLSTO", m.start, &m.dsp, &lines, 'o');
    // One more than FRM_List reports. With 20 lines no_lines is 21 and have_more stays blank; with
    // the full 40 it is 41 and have_more becomes "Y".
    m.no_lines = lines + 1;
    if (m.no_lines > kPageLines) std::strcpy(m.have_more, "Y");
    return rc;
}

int claimList(C0162Message &m, char *) {
    m.no_lines = 0;
    int32_t order = 0;
    int rc = PURVEYOR_GetOrder(m.doc_number, m.order_sequence, &order);
    // Unlike the payments, a claim list without its order is an error for the client.
    if (rc != 0) return rc;
    // ClaimsList takes a list of orders, so the single one is wrapped in a list. It belongs to
    // this function and is freed on failure as well as after use.
    IdList ids{};
    if (LST_Alloc(&ids, 1) != 0 || LST_Put(&ids, order) != 0) {
        LST_Free(&ids);
        return SET_E_MEMORY;
    }
    const long keys[2] = {m.doc_number, m.order_sequence};
    int lines = 0;
    rc = PURVEYOR_ClaimsList("ORDER", &ids, &m.dsp, &lines, keys);
    LST_Free(&ids);
    m.no_lines = lines;
    return rc;
}

// ---- C0163 ----

struct Claim {
    // One occurrence of field 150. An empty string means that the subfield is absent or blank.
    std::string date, text, replyDate, reply;
};

// Claim 3 with 'r' gives "150.3$r"; the longest for ten claims, such as "150.10$R", fits the
// buffer easily.
std::string claimRef(int n, char sub) {
    char ref[16];
    std::snprintf(ref, sizeof ref, "150.%d$%c", n, sub);
    return ref;
}

// The claims 1 to n that carry a claim date, in order.
std::vector<Claim> claimsOf(Record *order) {
    std::vector<Claim> claims;
    for (int n = 1; n <= kMaxClaims; ++n) {
        Claim c{field(order, claimRef(n, 'c'), 8), field(order, claimRef(n, 'C'), 200),
                field(order, claimRef(n, 'r'), 8), field(order, claimRef(n, 'R'), 200)};
        // The first occurrence without a date ends the list, so claim n is always at index n - 1.
        // With dates in 150.1 and 150.3 but not in 150.2 there is one claim, and a new one goes to
        // 150.2.
        if (c.date.empty()) break;
        claims.push_back(c);
    }
    return claims;
}

// Makes occurrence n equal to c, in memory only. An empty part deletes the stored subfield, so
// nothing of an earlier claim survives when another moves into its place; a part missing on both
// sides is left alone. Only negative results count as failures.
int putClaim(Record *order, int n, const Claim &c) {
    const std::pair<char, const std::string *> parts[] = {
        {'c', &c.date}, {'C', &c.text}, {'r', &c.replyDate}, {'R', &c.reply}};
    for (const auto &p : parts) {
        std::string ref = claimRef(n, p.first);
        int rc = p.second->empty() ? (field(order, ref).empty() ? 0 : RCS_Delete(order, ref.c_str()))
                                   : RCS_Put(order, ref.c_str(), p.second->c_str());
        if (rc < 0) return rc;
    }
    return 0;
}

// Recomputes the order's expected arrival date into 127 and shows it in 149.
int newArrivalDate(C0163Message &m, Record *order) {
    // Changes the record in memory; the caller has to store it. If no date results, the message
    // field is emptied and 149 keeps its value.
    int rc = PURVEYOR_SetNewEda(m.doc_number, m.ord_sequence, order);
    if (rc != 0) return rc;
    std::string eda = field(order, "127", 8);
    REQC_SetText(m.expected_arrival_date, sizeof m.expected_arrival_date, eda);
    return eda.empty() ? 0 : RCS_Put(order, "149", eda.c_str());
}

// Selects ORDER itself, as the calls made between reading and storing may have selected another
// file.
int storeOrder(Record *order) {
    int rc = UTL_SetFile("ORDER");
    return rc != 0 ? rc : UTL_UpdateRecord(order);
}

// The claim letter "ORDCLAIM" of the order, by mail when the vendor takes letters by mail.
int claimLetter(C0163Message &m, Record *order) {
    const char *email = nullptr, *language = nullptr;
    int rc = PURVEYOR_VendorLetterInfo(order, 0, 1, &email, &language);
    // Found out before the print file is opened, so a vendor without letters leaves no file
    // behind.
    if (rc == kVendorInactive) return kNoLetters;
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    // The print file always gets a generated name, whatever the request names.
    char name[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, name)) != 0) return rc;
    if ((rc = XPRT_Open(name, "ORDCLAIM")) != 0) return rc;
    UTI_AnswerFetchable(m.printfile, sizeof m.printfile, name);
    // A null pointer becomes an empty text, so one test decides whether the option is set.
    std::string mail = email != nullptr ? email : "", lang = language != nullptr ? language : "";
    if (!mail.empty()) rc = XPRT_Param(XPRT_OPT_EMAIL, mail.data());
    if (rc == 0 && !lang.empty()) rc = XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    // The claim's format and text go with the letter only, not into the stored order.
    std::string format = STR_Trim(m.claim_format), text = STR_Trim(m.claim_text);
    // From the open onwards a failure skips the remaining steps but does not return, so that the
    // close below is reached.
    if (rc == 0 && !format.empty()) rc = RCS_Put(order, "CLF", format.c_str());
    if (rc == 0 && !text.empty()) rc = RCS_Put(order, "CLN", text.c_str());
    // Prints from the record in memory, with id 0: format and text were put there just now and a
    // fresh read would not show them.
    if (rc == 0) rc = XPRT_Record(0, order, "ORDCLAIM");
    return firstOf(rc, XPRT_Close());
}

// The log text "OL106" with the claim date in the display form.
std::string claimLogText(const std::string &date) {
    std::string text = GTX_Text("Text", "OL106");
    char shown[DAT_MAXTEXT] = "";
    // A date that cannot be converted is logged as it stands.
    if (DAT_Convert(6, 2, date.c_str(), shown) != 0) std::snprintf(shown, sizeof shown, "%s", date.c_str());
    size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, shown);
    return text;
}

int orderClaim(C0163Message &m, char *) {
    // The message outlives the call and the request never carries printfile: a reply names
    // only the letter this call wrote.
    m.printfile[0] = '\0';
    int32_t id = 0;
    int rc = PURVEYOR_GetOrder(m.doc_number, m.ord_sequence, &id);
    if (rc != 0) return rc;
    OwnedRecord order;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &order.rec)) != 0) return rc;
    // Read from the stored order before any change, so the count below is that of the claims
    // already made.
    std::vector<Claim> claims = claimsOf(&order.rec);
    const std::string action = STR_Trim(m.header.action);
    bool print = STR_Trim(m.sw_print) == "Y", eda = STR_Trim(m.update_eda) == "Y";

    if (action == "NEW") {
        if (field(&order.rec, "103", 3) != "SV") return kNoClaims;
        // With nine claims the new one becomes number 10; with ten it is refused before the order
        // is touched.
        if (claims.size() >= static_cast<size_t>(kMaxClaims)) return kTooManyClaims;
        int n = static_cast<int>(claims.size()) + 1;
        Claim c{STR_Trim(m.claim_date), STR_Trim(m.claim_text), "", ""};
        if ((rc = putClaim(&order.rec, n, c)) != 0) return rc;
        // 139 holds the number of claims and has to change together with the occurrences; deleting
        // sets it too.
        if ((rc = RCS_PutLong(&order.rec, "139", n)) != 0) return rc;
        // Must come before storing, as the new dates exist just in the record in memory until
        // then.
        if (eda && (rc = newArrivalDate(m, &order.rec)) != 0) return rc;
        if ((rc = storeOrder(&order.rec)) != 0) return rc;
        m.claim_sequence = n;
        // The claim stays stored whatever the letter and the log answer.
        int result = print ? claimLetter(m, &order.rec) : 0;
        // The log line is written when no letter was wanted or the letter succeeded; a failed
        // letter returns its own error instead.
        if (result == 0)
            result = PURVEYOR_OrderLog(id, "07", claimLogText(c.date).c_str(), nullptr);
        return result;
    }
    if (REQC_IsAction(action.c_str(), "DELETE")) {
        int n = m.claim_sequence;
        // A number outside the existing claims deletes nothing and is not reported as an error.
        if (n < 1 || n > static_cast<int>(claims.size())) return 0;
        // The later claims move down one place: the count stays that of the claims left.
        int last = static_cast<int>(claims.size());
        // Deleting 2 of 4 claims leaves the old 1, 3 and 4. The loop then writes old 3 to 150.2
        // and old 4 to 150.3, after which the surplus 150.4 is deleted whole and 139 becomes 3.
        // The former count is kept in last because erase shortens the list.
        claims.erase(claims.begin() + (n - 1));
        for (int k = n; k < last; ++k)
            if ((rc = putClaim(&order.rec, k, claims[static_cast<size_t>(k) - 1])) != 0) return rc;
        char ref[16];
        std::snprintf(ref, sizeof ref, "150.%d", last);
        if ((rc = RCS_Delete(&order.rec, ref)) < 0) return rc;
        if ((rc = RCS_PutLong(&order.rec, "139", static_cast<long>(claims.size()))) != 0) return rc;
        return storeOrder(&order.rec);
    }
    // For reading and replacing, 0 or less means the first claim and anything above 10 the tenth.
    int n = m.claim_sequence > 0 ? m.claim_sequence : 1;
    if (n > kMaxClaims) n = kMaxClaims;
    if (REQC_IsAction(action.c_str(), "GET")) {
        // The client gets back the number really read. The fields come straight from the
        // occurrence, so one that does not exist yields empty texts.
        m.claim_sequence = n;
        REQC_SetText(m.expected_arrival_date, sizeof m.expected_arrival_date,
                     field(&order.rec, "149", 8));
        REQC_SetText(m.claim_date, sizeof m.claim_date, field(&order.rec, claimRef(n, 'c'), 8));
        REQC_SetText(m.claim_text, sizeof m.claim_text, field(&order.rec, claimRef(n, 'C'), 200));
        REQC_SetText(m.vendor_reply_date, sizeof m.vendor_reply_date,
                     field(&order.rec, claimRef(n, 'r'), 8));
        REQC_SetText(m.vendor_reply, sizeof m.vendor_reply,
                     field(&order.rec, claimRef(n, 'R'), 200));
        return 0;
    }
    if (REQC_IsAction(action.c_str(), "REPLACE")) {
        std::string arrival = STR_Trim(m.expected_arrival_date);
        if (!arrival.empty() && (rc = RCS_Put(&order.rec, "149", arrival.c_str())) != 0) return rc;
        std::string replyDate = STR_Trim(m.vendor_reply_date);
        // Eight zeros ask for today's date, which is also put into the message so that the answer
        // shows what was stored.
        if (replyDate == kNoDate) replyDate = DAT_Today();
        REQC_SetText(m.vendor_reply_date, sizeof m.vendor_reply_date, replyDate);
        // Fields left blank in the request remove the stored parts, because putClaim deletes what
        // is empty.
        Claim c{STR_Trim(m.claim_date), STR_Trim(m.claim_text), replyDate,
                STR_Trim(m.vendor_reply)};
        if ((rc = putClaim(&order.rec, n, c)) != 0) return rc;
        // A recalculation takes precedence: its result, if there is one, replaces the date just
        // put into 149. Otherwise the client's own date also goes to 127, except for eight zeros,
        // which reach 149 alone.
        if (eda) {
            if ((rc = newArrivalDate(m, &order.rec)) != 0) return rc;
        } else if (!arrival.empty() && arrival != kNoDate) {
            if ((rc = RCS_Put(&order.rec, "127", arrival.c_str())) != 0) return rc;
        }
        if ((rc = storeOrder(&order.rec)) != 0) return rc;
        // Runs after storing, so the letter's format and text stay out of the stored order. No log
        // line is written for a replacement.
        return print ? claimLetter(m, &order.rec) : 0;
    }
    return 0;
}

} // namespace

int IFC_C0131(int32_t &length, char *record) {
    // Uses the message that IFC_GetReqC0131 hands out and not a local one: IFC_GetFixC0131 is
    // given no message, so its rows need one with a fixed place to refer to.
    return REQC_Frame(length, record, *IFC_GetReqC0131(), IFC_IniC0131, IFC_GetC0131,
                      IFC_PutC0131, subscriptionRecord);
}

int IFC_C0135(int32_t &length, char *record) {
    CodecOwned<C0135Message> printMsg(CDC_DescC0135);
    return REQC_Frame(length, record, printMsg, IFC_IniC0135, IFC_GetC0135, IFC_PutC0135,
                      subscriptionPrint);
}

int IFC_C0159(int32_t &length, char *record) {
    CodecOwned<C0159Message> paymentsMsg(CDC_DescC0159);
    return REQC_Frame(length, record, paymentsMsg, IFC_IniC0159, IFC_GetC0159, IFC_PutC0159,
                      invoicePayments);
}

int IFC_C0162(int32_t &length, char *record) {
    CodecOwned<C0162Message> claimListMsg(CDC_DescC0162);
    return REQC_Frame(length, record, claimListMsg, IFC_IniC0162, IFC_GetC0162, IFC_PutC0162,
                      claimList);
}

int IFC_C0163(int32_t &length, char *record) {
    CodecOwned<C0163Message> claimMsg(CDC_DescC0163);
    return REQC_Frame(length, record, claimMsg, IFC_IniC0163, IFC_GetC0163, IFC_PutC0163,
                      orderClaim);
}

// A request is reachable under its code once it is registered here, so a new handler in this group
// needs its own line.
void REQC_InstallSubscriptions() {
    REQ_Register("C0131", IFC_C0131);
    REQ_Register("C0135", IFC_C0135);
    REQ_Register("C0159", IFC_C0159);
    REQ_Register("C0162", IFC_C0162);
    REQ_Register("C0163", IFC_C0163);
}
