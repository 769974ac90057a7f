// Acquisitions library: look-ups, order status, expected arrival date, logs, item defaults,
// sublibrary test, the deletion functions, claim lists, letter data and summaries.
#include "server/requests/acquisitions/req_purveyor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/circulation/ciu_fields.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/query_parser.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/retrieval.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/services/acq.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

using namespace purveyor_detail;

// A field that is missing or cannot be read as a number gives 0, the same as a stored 0. Callers
// therefore treat 0 as "not given", for example for a vendor link or a number of days.
long number(Record *rec, const char *ref) {
    long n = 0;
    return RCS_GetLong(rec, ref, &n) == 0 ? n : 0;
}

// Removes every occurrence of ref.
void removeAll(Record *rec, const char *ref) {
    // Deletes until RCS_Delete reports a failure, which is the normal end once no occurrence is
    // left. The guard stops the loop after 1000 rounds should the delete keep succeeding.
    for (int guard = 0; guard < 1000 && RCS_Delete(rec, ref) == 0; ++guard) {
    }
}

// The records that one exact term of index code of the current file finds for value. The term
// is handed to retrieval as a value, never as query text.
int findExact(const char *code, const char *value, IdList *hits) {
    // Cleared ahead of the file check, so the caller finds an empty list after any early return.
    LST_Clear(hits);
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return ACQU_E_NOFILE;
    QueryTerm term{};
    std::snprintf(term.code, sizeof term.code, "%s", code);
    term.relation = NRM_EQ;
    // The term only borrows the caller's text; the cast is there because the field is not const. A
    // null value is searched as an empty text.
    term.value1.data = const_cast<char *>(value != nullptr ? value : "");
    term.value1.length = static_cast<uint32_t>(std::strlen(term.value1.data));
    QueryNode node{};
    node.op = 'R';
    node.kind = 'A';
    node.operand.term = &term;
    return RET_Execute(COMM.current_pool, COMM.current_file, &node, hits, nullptr);
}

// Finds a record by code and leaves the named file current, so the caller can read the record
// straight away. Several hits are no error here: the first one is taken. No hit gives the result
// passed as none, with *id at 0.
int lookup(const char *file, const char *code, const char *value, int32_t *id, int none) {
    *id = 0;
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    OwnedList hits{OwnedList::Allocated};
    rc = findExact(code, value, &hits.list);
    if (rc != 0) return rc;
    if (hits.list.count == 0) return none;
    *id = hits.list.ids[0];
    return 0;
}

// Reads record id of the current file into rec.
int readRecord(int32_t id, Record *rec) {
    // Link fields that are missing arrive here as 0. They must stop before the cast, which would
    // turn a negative id into a large unsigned one.
    if (id <= 0) return PURVEYOR_E_NOTFOUND;
    int rc = UTL_ReadRecord(static_cast<uint32_t>(id), rec);
    return rc;
}

// A text of the GUI table with &1 .. &3 replaced.
std::string guiText(const char *key, const char *p1, const char *p2 = nullptr,
                    const char *p3 = nullptr) {
    std::string t = GTX_Text("Text", key);
    const char *params[] = {p1, p2, p3};
    // Replaces the first occurrence of each mark; a parameter that is null or left out empties its
    // mark, so no "&2" remains in the text shown to the user.
    for (int i = 0; i < 3; ++i) {
        std::string mark = "&" + std::to_string(i + 1);
        size_t at = t.find(mark);
        if (at != std::string::npos) t.replace(at, mark.size(), params[i] ? params[i] : "");
    }
    return t;
}

// Stores one ORDLG record that points back to its owner through linkRef, which is how orders and
// subscriptions share the same log file. Without an id or an action nothing is written and 0 is
// returned, so callers need not test first. The caller's current file is kept.
int writeLog(const char *linkRef, int32_t id, const char *action, const char *text,
             const char *text2) {
    if (id <= 0 || action == nullptr || action[0] == 0) return 0;
    KeepFile keep;
    int rc = UTL_SetFile("ORDLG");
    if (rc != 0) return rc;
    OwnedRecord log;
    rc = REC_Init(&log.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    char idText[16];
    std::snprintf(idText, sizeof idText, "%ld", static_cast<long>(id));
    // From here each step runs only while rc is 0, so the first failure skips everything after it,
    // the insert included, and becomes the result.
    rc = RCS_Insert(&log.rec, "300", DAT_Sysdate("YYYYMMDDHHMISS"));
    if (rc == 0) rc = RCS_Insert(&log.rec, linkRef, idText);
    if (rc == 0) rc = RCS_Insert(&log.rec, "302", action);
    if (rc == 0 && text != nullptr && text[0] != 0) rc = RCS_Insert(&log.rec, "304", text);
    if (rc == 0 && text2 != nullptr && text2[0] != 0) rc = RCS_Insert(&log.rec, "301", text2);
    if (rc == 0) rc = CAT_Set(&log.rec);
    // Pool and file are taken from COMM only after ORDLG was set; taken earlier they would name
    // the caller's file and the log record would be stored there.
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    if (rc == 0) {
        rc = REC_Prepare(pool, file, &log.rec, 'N');
        // A positive result of REC_Prepare does not prevent storing; only a negative one does.
        if (rc > 0) rc = 0;
    }
    if (rc == 0) rc = REC_Insert(pool, file, &log.rec);
    return rc;
}

// Runs fn over the records of the current file's link from id (records of file target). A
// record no longer stored is skipped; a failing fn does not stop the run; the result is that
// of the last record, or a failure to list or read.
template <typename Fn>
int forLinked(int32_t id, const char *link, const char *target, Fn fn, int limit = 0) {
    // The source file must be current when this is called, since the link list is read from it.
    // The ids are collected in full before the first call of fn, so fn may delete or change the
    // records without disturbing the run.
    OwnedList ids{OwnedList::Allocated};
    int rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids.list);
    if (rc != 0) return rc;
    uint32_t n = ids.list.count;
    // The limit counts listed ids, not records handled: with a limit of 2 and the ids 5, 8 and 9,
    // a missing record 5 uses up one place and only 8 is handled.
    if (limit > 0 && static_cast<uint32_t>(limit) < n) n = static_cast<uint32_t>(limit);
    int result = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Set anew for each record because fn may move the current file. Target is thus still
        // current after a run over a list that is not empty, and callers who need the source file
        // must set it again.
        rc = UTL_SetFile(target);
        if (rc != 0) return rc;
        OwnedRecord rec;
        rc = UTL_ReadRecord(static_cast<uint32_t>(ids.list.ids[i]), &rec.rec);
        if (rc == PURVEYOR_E_NOTFOUND) continue;
        if (rc != 0) return rc;
        result = fn(&rec.rec);
    }
    return result;
}

// The first record that the ORDER file's link reaches from id, 0 when none. A stored record
// carries the values of its link fields in the link lists, so a record read back has them
// there and not in the field.
int32_t firstLinked(int32_t id, const char *link) {
    KeepFile keep;
    if (UTL_SetFile("ORDER") != 0) return 0;
    OwnedList ids{OwnedList::Allocated};
    if (UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids.list) != 0) return 0;
    // A failure to open or list has returned 0 as well, so 0 means only that no linked record
    // could be determined.
    return ids.list.count > 0 ? ids.list.ids[0] : 0;
}

} // namespace

int PURVEYOR_GetVendor(const char *code, int32_t *id) {
    // A missing vendor has its own result here, PURVEYOR_NO_VENDOR, unlike the budget and currency
    // look-ups, which report PURVEYOR_E_NOTFOUND.
    return lookup("VENDR", "COD", code, id, PURVEYOR_NO_VENDOR);
}

int PURVEYOR_GetBudget(const char *code, int32_t *id) {
    return lookup("BUDGT", "COD", code, id, PURVEYOR_E_NOTFOUND);
}

int PURVEYOR_GetCurr(const char *code, int32_t *id) {
    return lookup("CURRS", "COD", code, id, PURVEYOR_E_NOTFOUND);
}

// The order is addressed by its title and its sequence number within that title. On failure *id
// becomes 0, so callers may pass it on without testing rc first.
int PURVEYOR_GetOrder(int32_t title, long sequence, int32_t *id) {
    uint32_t found = 0;
    int rc = UTL_GetId("BIBLS", "ORDER", static_cast<uint32_t>(title), sequence, &found);
    *id = rc == 0 ? static_cast<int32_t>(found) : 0;
    return rc;
}

int PURVEYOR_GetOrderByNum(const char *number, int32_t *id) {
    *id = 0;
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    OwnedList hits{OwnedList::Allocated};
    rc = findExact("NUM", number, &hits.list);
    if (rc != 0) return rc;
    // The number must name exactly one order. Two orders with the same number count as not found,
    // because taking the first, as lookup does, could return the wrong order.
    if (hits.list.count != 1) return PURVEYOR_E_NOTFOUND;
    *id = hits.list.ids[0];
    return 0;
}

// An invoice number is unique only together with its vendor, so two searches are made and their
// hits intersected. The numbers' hits 4, 7, 9 against the vendor's hits 7, 12 give header 7; with
// 7, 9 on the vendor's side the result is PURVEYOR_E_AMBIGUOUS. *id is written on success only.
int PURVEYOR_GetInvoiceHd(const char *vendor, const char *number, int32_t *id) {
    int rc = UTL_SetFile("INVHD");
    if (rc != 0) return rc;
    OwnedList byNumber{OwnedList::Allocated}, byVendor{OwnedList::Allocated};
    if ((rc = findExact("NUM", number, &byNumber.list)) != 0) return rc;
    if ((rc = findExact("COD", vendor, &byVendor.list)) != 0) return rc;
    int32_t found = 0;
    int n = 0;
    for (uint32_t i = 0; i < byNumber.list.count; ++i)
        for (uint32_t k = 0; k < byVendor.list.count; ++k)
            if (byNumber.list.ids[i] == byVendor.list.ids[k]) {
                if (n++ == 0) found = byNumber.list.ids[i];
                // Leaving the inner loop counts a header once, even if the vendor's list should
                // hold its id twice.
                break;
            }
    if (n == 0) return PURVEYOR_E_NOTFOUND;
    if (n > 1) return PURVEYOR_E_AMBIGUOUS;
    *id = found;
    return 0;
}

// Goes through the header first, then takes the line by its sequence within that header. An
// unknown or ambiguous header ends the look-up with the header's result, and *id keeps its old
// value on any failure.
int PURVEYOR_GetInvoiceLn(const char *vendor, const char *number, long sequence, int32_t *id) {
    int32_t header = 0;
    int rc = PURVEYOR_GetInvoiceHd(vendor, number, &header);
    if (rc != 0) return rc;
    uint32_t found = 0;
    rc = UTL_GetId("INVHD", "INVPY", static_cast<uint32_t>(header), sequence, &found);
    if (rc == 0) *id = static_cast<int32_t>(found);
    return rc;
}

// For a title whose list is 30, 12, 45, order 12 gets position 2 of count 3. The result is 0 even
// when the list cannot be read; *count is then left untouched, so the caller has to preset it. An
// order not in the list has position 0.
int PURVEYOR_GetLineOfList(int32_t order, long title, long *count, long *position) {
    if (position != nullptr) *position = 0;
    // The title's orders in the order of their sequence numbers: the title's list "ORDERS".
    // (An index over the orders' title link would be searched by record number.)
    KeepFile keep;
    OwnedList hits{OwnedList::Allocated};
    if (UTL_SetFile("BIBLS") != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(title), "ORDERS", nullptr, &hits.list) != 0)
        return 0;
    if (count != nullptr) *count = static_cast<long>(hits.list.count);
    for (uint32_t i = 0; i < hits.list.count; ++i)
        if (hits.list.ids[i] == order) {
            if (position != nullptr) *position = static_cast<long>(i) + 1;
            break;
        }
    return 0;
}

// Adds up field 300 of the order's arrivals, with a missing field counting as 0. After a failure
// *units still receives the sum reached so far, so rc has to be tested before the sum is relied
// on. ORDER is current afterwards.
int PURVEYOR_GetNoUnitsArrived(int32_t order, long *units) {
    long sum = 0;
    int rc = UTL_SetFile("ORDER");
    if (rc == 0)
        rc = forLinked(order, "ARR", "ARRIV", [&](Record *arrival) {
            sum += number(arrival, "300");
            return 0;
        });
    UTL_SetFile("ORDER");
    if (units != nullptr) *units = sum;
    return rc;
}

int PURVEYOR_OrderLog(int32_t order, const char *action, const char *text, const char *text2) {
    // The link field decides whose log the entry joins: ORD$L for an order here, ABO$L for a
    // subscription in PURVEYOR_AboLog.
    return writeLog("ORD$L", order, action, text, text2);
}

int PURVEYOR_AboLog(int32_t subscription, const char *action, const char *text,
                    const char *text2) {
    return writeLog("ABO$L", subscription, action, text, text2);
}

// Moves the order's items to another process status and writes a single log entry for the whole
// run, and only if at least one item was stored with a new value. An empty status deletes field
// A97. The log call needs no open link list, so it comes after the run, and ORDER is current at
// the end.
int PURVEYOR_SetProcessStat(int32_t order, const char *status, int limit) {
    const std::string target = status != nullptr ? status : "";
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    bool changed = false;
    rc = forLinked(
        order, "MEX", "ITEMS",
        [&](Record *item) {
            std::string now = field(item, "A97", 2);
            // Only items at "01" or "02" are moved. With the target "02", an item at "01" changes,
            // while items at "02", at "03" or without a status stay as they are.
            if (now == target || (now != "01" && now != "02")) return 0;
            int r = target.empty() ? (RCS_Delete(item, "A97"), 0)
                                   : RCS_Put(item, "A97", target.c_str());
            if (r == 0) r = UTL_UpdateRecord(item);
            // Set only after a successful update. An item that fails is passed over, and the
            // remaining items still get their turn.
            if (r == 0) changed = true;
            return 0;
        },
        limit);
    UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    if (!changed) return 0;
    std::string text = guiText("OL101", target.c_str());
    rc = PURVEYOR_OrderLog(order, "05", text.c_str(), nullptr);
    UTL_SetFile("ORDER");
    return rc;
}

int PURVEYOR_DelMex(int32_t order) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    rc = forLinked(order, "MEX", "ITEMS", [](Record *item) {
        std::string now = field(item, "A97", 2);
        // Items still at "01" or "02" go with the order. Items at any other status, or with none,
        // stay in the file and lose only their link to the order, so they do not point to a record
        // that is gone.
        if (now == "01" || now == "02") return UTL_DeleteRecord(item);
        removeAll(item, "ORD$L");
        removeAll(item, "ORD$a");
        return UTL_UpdateRecord(item);
    });
    UTL_SetFile("ORDER");
    return rc;
}

int PURVEYOR_DelOrderLog(int32_t order) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    // The log records are reached through the order's ORL link, so this has to run while the order
    // still exists.
    rc = forLinked(order, "ORL", "ORDLG", [](Record *log) { return UTL_DeleteRecord(log); });
    UTL_SetFile("ORDER");
    return rc;
}

int PURVEYOR_DelInvoice(int32_t order) {
    KeepFile keep;
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    // Invoice lines outlive the order: they are stored again without their order link and are not
    // deleted. The caller's file is kept.
    return forLinked(order, "INV", "INVPY", [](Record *line) {
        removeAll(line, "ORD$L");
        removeAll(line, "ORD$a");
        return UTL_UpdateRecord(line);
    });
}

int PURVEYOR_DelArrivals(int32_t order) {
    KeepFile keep;
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    // Unlike invoice lines, arrivals are deleted outright, since they are records of this order
    // alone.
    return forLinked(order, "ARR", "ARRIV", [](Record *arrival) { return UTL_DeleteRecord(arrival); });
}

int PURVEYOR_DelAboLog(int32_t subscription) {
    int rc = UTL_SetFile("ABONN");
    if (rc != 0) return rc;
    // Same link name and log file as for an order, but read with ABONN current, so the id is taken
    // as that of a subscription.
    rc = forLinked(subscription, "ORL", "ORDLG", [](Record *log) { return UTL_DeleteRecord(log); });
    UTL_SetFile("ABONN");
    return rc;
}

int PURVEYOR_DelBtr(int32_t order, const char *kind) {
    KeepFile keep;
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    const std::string k = kind != nullptr ? kind : "";
    return forLinked(order, "BTR", "BUDTR", [&](Record *tr) {
        // The whole of field 211, up to three characters, must equal the kind. A null kind has
        // become an empty text and so matches only transactions without one.
        if (field(tr, "211", 3) == k) return UTL_DeleteRecord(tr);
        // Invoice postings and the other kinds keep what they are; only the asked kind goes.
        return 0;
    });
}

// Works out the expected arrival date into field 127. With a given record, title and sequence are
// ignored and the date is only put into that record; the caller stores it. Without one, the order
// is read, stored and logged here. Orders of type "S" get no date and return 0.
int PURVEYOR_SetNewEda(int32_t title, long sequence, Record *given) {
    OwnedRecord own;
    Record *rec = given;
    int32_t orderId = 0;
    if (rec == nullptr) {
        int rc = PURVEYOR_GetOrder(title, sequence, &orderId);
        if (rc != 0) return rc;
        rc = readRecord(orderId, &own.rec);
        if (rc != 0) return rc;
        rec = &own.rec;
    }
    std::string type = field(rec, "100", 1);
    if (type == "S") return 0;
    // A record still being built carries the vendor in the field; a stored one has it in its link
    // list. The field is tried first so that a newly entered vendor wins over the stored one.
    int32_t vendorId = static_cast<int32_t>(number(rec, "VDR$L"));
    if (vendorId <= 0 && rec->id != 0) vendorId = firstLinked(static_cast<int32_t>(rec->id), "VDR");
    if (vendorId <= 0) return PURVEYOR_E_NOTFOUND;
    long days = 0;
    {
        KeepFile keep;
        int rc = UTL_SetFile("VENDR");
        if (rc != 0) return rc;
        OwnedRecord vendor;
        rc = readRecord(vendorId, &vendor.rec);
        if (rc != 0) return rc;
        // The days come from the first source that applies: the order's own number in 147 (type
        // "O" only), then the vendor's days for the delivery code in 123, then the vendor's
        // standard for the type. An order of type "O" with 14 in 147 uses 14 whatever the vendor
        // has.
        long ownDays = type == "O" ? number(rec, "147") : 0;
        std::string delivery = field(rec, "123", 2);
        if (ownDays != 0) {
            days = ownDays;
        } else if (!delivery.empty()) {
            static const char *const tags[] = {"206", "207", "208", "209", "210"};
            // Each vendor field pairs a delivery code in $a with its days in $b. A code found in
            // none of the five leaves the days at 0; the vendor's standard is not used then.
            for (const char *t : tags) {
                std::string a = std::string(t) + "$a", b = std::string(t) + "$b";
                if (field(&vendor.rec, a.c_str(), 2) == delivery) {
                    days = number(&vendor.rec, b.c_str());
                    break;
                }
            }
        } else {
            days = number(&vendor.rec, type == "O" ? "209$b" : "206$b");
        }
    }
    std::string base = DAT_Sysdate("YYYYMMDD");
    if (type == "O" && rec->id != 0) {
        // The arrival date of the order's arrival with the highest record id.
        KeepFile keep;
        int32_t last = 0;
        std::string arrived;
        if (UTL_SetFile("ORDER") == 0)
            forLinked(static_cast<int32_t>(rec->id), "ARR", "ARRIV", [&](Record *arrival) {
                // Comparing ids makes the result independent of the order of the list. The date is
                // replaced even by an empty one, so if the newest arrival has no date, the base
                // stays today and older arrivals are not used.
                if (static_cast<int32_t>(arrival->id) > last) {
                    last = static_cast<int32_t>(arrival->id);
                    arrived = field(arrival, "301", 8);
                }
                return 0;
            });
        if (arrived.size() == 8) base = arrived;
    }
    char date[16] = "";
    // If the days cannot be added, the base date itself is stored, so field 127 always receives a
    // date text.
    if (DAT_AddDays(6, 6, base.c_str(), date, static_cast<int>(days)) != 0)
        std::snprintf(date, sizeof date, "%s", base.c_str());
    int rc = RCS_Put(rec, "127", date);
    UTL_SetFile("ORDER");
    // A given record ends here, unsaved and without a log entry, because the caller still has it
    // in hand and will store it with its other changes.
    if (rc != 0 || given != nullptr) return rc;
    rc = UTL_UpdateRecord(rec);
    if (rc != 0) return rc;
    std::string text = guiText("OL105", date);
    rc = PURVEYOR_OrderLog(orderId, "02", text.c_str(), nullptr);
    UTL_SetFile("ORDER");
    return rc;
}

// Carries out what a status means for the order's items and transactions, then writes the status
// to 103 and its date to 104. With a given record those fields are changed in memory only, but the
// linked records are already stored by then, so the caller must go on to store the order. A status
// without a branch below changes just the order's own fields.
int PURVEYOR_SetOrderStat(int32_t title, long sequence, Record *given, const char *status) {
    OwnedRecord own;
    Record *rec = given;
    int32_t orderId = 0;
    if (rec == nullptr) {
        int rc = PURVEYOR_GetOrder(title, sequence, &orderId);
        if (rc != 0) return rc;
        rc = readRecord(orderId, &own.rec);
        if (rc != 0) return rc;
        rec = &own.rec;
    } else {
        orderId = static_cast<int32_t>(rec->id);
    }
    const std::string st = status != nullptr ? status : "";
    const std::string today = DAT_Sysdate("YYYYMMDD");
    int rc = 0;
    if (st == "NEW" || st == "IP") {
        rc = PURVEYOR_SetProcessStat(orderId, "01", 0);
    } else if (st == "RSV") {
        rc = PURVEYOR_SetProcessStat(orderId, "02", 0);
    } else if (st == "SV") {
        rc = RCS_Put(rec, "105", today.c_str());
        if (rc == 0) rc = PURVEYOR_SetProcessStat(orderId, "02", 0);
        // An expected date that is already there is kept. Passing rec makes PURVEYOR_SetNewEda
        // work on this same record, so the order is not stored twice and the date does not get
        // lost under the later update.
        if (rc == 0 && field(rec, "127").empty()) rc = PURVEYOR_SetNewEda(0, 0, rec);
    } else if (st == "CLS") {
        rc = PURVEYOR_SetProcessStat(orderId, "03", 0);
    } else if (st == "LC" || st == "VC") {
        // The "ENC" transactions are removed first; the result of this is not looked at, and the
        // outcome of the branch is that of PURVEYOR_DelMex alone.
        PURVEYOR_DelBtr(orderId, "ENC");
        rc = PURVEYOR_DelMex(orderId);
    }
    // A failed step returns before 103 is touched, so the order keeps its former status.
    if (rc != 0) return rc;
    rc = RCS_Put(rec, "103", st.c_str());
    if (rc == 0) rc = RCS_Put(rec, "104", today.c_str());
    // An expected date belongs to status "SV" only, so any other status drops it.
    if (rc == 0 && st != "SV") removeAll(rec, "127");
    if (rc != 0 || given != nullptr) return rc;
    // The steps above move the current file, so ORDER is set again before the update.
    rc = UTL_SetFile("ORDER");
    if (rc == 0) rc = UTL_UpdateRecord(rec);
    return rc;
}

int PURVEYOR_ItemDefaults(int handle, Record *item) {
    if (handle <= 0 || item == nullptr) return 0;
    std::string key = field(item, "105", 5);
    // Padded to five characters to fit the form of the parameter keys: "BK" becomes "BK" followed
    // by three blanks.
    key.resize(5, ' ');
    std::string sub = field(item, "SUB", 5);
    if (sub.empty()) sub = COMM.sublibrary;
    ParamList list{};
    int rc = ACQU_GetParmList(handle, key.c_str(), sub.c_str(), &list);
    // No list for this key falls back to the general key "#####" for the same sublibrary. The
    // first list is released and reset before the variable is used again.
    if (rc != 0 || list.first == nullptr) {
        PAR_FreeList(&list);
        list = ParamList{};
        ACQU_GetParmList(handle, "#####", sub.c_str(), &list);
    }
    for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
        // An entry without a value leaves the item's field alone. One with a value replaces every
        // occurrence of the field, including what the item held before.
        if (e->value == nullptr || e->value[0] == 0) continue;
        removeAll(item, e->name);
        // A failed insert leaves the loop and not the function, so the list is still freed below.
        // The result stays 0.
        if (RCS_Insert(item, e->name, e->value) != 0) break;
    }
    PAR_FreeList(&list);
    return 0;
}

// Answers 1 when the record belongs to the sublibrary or names none at all, and 0 otherwise, also
// when the file or record cannot be read. The sublibrary has to be passed without trailing blanks,
// because only the stored values are trimmed.
int PURVEYOR_CheckSublib(const char *file, int32_t id, const char *sublibrary) {
    KeepFile keep;
    if (UTL_SetFile(file) != 0) return 0;
    OwnedRecord rec;
    if (readRecord(id, &rec.rec) != 0) return 0;
    std::string first = field(&rec.rec, "SUB", 5);
    if (first.empty()) return 1;
    const std::string want = sublibrary != nullptr ? sublibrary : "";
    for (int n = 1; n <= 20; ++n) {
        char ref[16];
        std::snprintf(ref, sizeof ref, "SUB.%d", n);
        char buf[16];
        // Occurrences are tried from SUB.1 upwards; the first one missing means the end of the
        // list, hence no match.
        if (RCS_Get(&rec.rec, ref, buf, 5) != 0) return 0;
        std::string value = buf;
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        if (want == value) return 1;
    }
    return 0;
}

// ---- Claim lists, letters and summaries ----

namespace {

// A text value for the list-line writer.
struct LineValue {
    DataBuffer buf{};
    explicit LineValue(const std::string &text) {
        if (!text.empty()) MEM_DataMove(&buf, static_cast<uint32_t>(text.size()), text.data());
    }
    // The buffer is released in the destructor, so a copy would release the same memory twice.
    LineValue(const LineValue &) = delete;
    LineValue &operator=(const LineValue &) = delete;
    ~LineValue() { MEM_DataFree(&buf); }
};

// A date by the configured date template (the default one when none is configured).
std::string shownDate(const std::string &date) {
    std::string shown = DAT_Format(date.c_str(), "");
    return shown.empty() ? std::string(DAT_Format(date.c_str(), nullptr)) : shown;
}

// The claim lines of one record; the result of the first failing line, else 0.
int claimLines(Record *rec, bool items, const long keys[2], const ApplDictFormat *form,
               DataBuffer *table, int *lines) {
    // Orders and items keep their claims in different fields with the same subfields, so only the
    // tag differs. Up to ten occurrences are read from the highest down, and gaps are skipped.
    const char *tag = items ? "A50" : "150";
    long sequence = keys[1];
    // The item's sequence is in the field the dictionary numbers the title link by.
    if (items && sequence == 0) sequence = number(rec, CIU_SequenceField("ITEMS", "BIBLS", "BIB$s").c_str());
    for (int n = 10; n >= 1; --n) {
        char ref[32];
        std::snprintf(ref, sizeof ref, "%s.%d$c", tag, n);
        std::string claimed = field(rec, ref, 8);
        if (claimed.empty()) continue;
        std::snprintf(ref, sizeof ref, "%s.%d$C", tag, n);
        std::string column1 = shownDate(claimed) + "##" + field(rec, ref, 200);
        std::snprintf(ref, sizeof ref, "%s.%d$r", tag, n);
        std::string replied = field(rec, ref, 8);
        std::snprintf(ref, sizeof ref, "%s.%d$R", tag, n);
        std::string reply = field(rec, ref, 200);
        // Both columns have the form date##text. A claim without a reply shows an empty date and
        // eighteen dashes, so the column keeps its two parts.
        std::string column2 = (replied.empty() ? std::string() : shownDate(replied)) +
                              "##" + (reply.empty() ? std::string(18, '-') : reply);
        // The key joins title, sequence and occurrence in fixed widths, so it can be split again
        // by position. Title 123, sequence 4, claim 2 gives "00000012300000400002" for an item and
        // "0000001230000400002" for an order, whose sequence has five digits and not six.
        char key[40];
        if (items)
            std::snprintf(key, sizeof key, "%09ld%06ld%05d", keys[0], sequence, n);
        else
            std::snprintf(key, sizeof key, "%09ld%05ld%05d", keys[0], sequence, n);
        LineValue c1(column1), c2(column2), k(key);
        const DataBuffer *values[] = {&c1.buf, &c2.buf};
        int rc = WIN_Line(table, form, 0, 2, values, &k.buf);
        if (rc != 0) return rc;
        if (lines != nullptr) ++*lines;
    }
    return 0;
}

// PURVEYOR_VendorLetterInfo hands out pointers into these two strings. They stay valid until its
// next call, so a caller who needs the values longer must copy them.
std::string letterEmail;
std::string letterLanguage;

} // namespace

// Builds the table for a list of orders or items, the first letter of the file name, "I", choosing
// the items. Without the form or a table nothing is written, 0 is returned and *lines keeps its
// value.
int PURVEYOR_ClaimsList(const char *file, const IdList *ids, DataBuffer *table, int *lines,
                        const long keys[2]) {
    ApplDictFormat *form = FRM_GetTableForm("CLAIM-LIST");
    if (form == nullptr || table == nullptr) return 0;
    // The header counts as the first line; claimLines then adds one for each claim written.
    if (WIN_Header(table, form, nullptr) == 0 && lines != nullptr) *lines = 1;
    const std::string name = file != nullptr ? file : "";
    const bool items = !name.empty() && name[0] == 'I';
    const long none[2] = {0, 0};
    const long *k = keys != nullptr ? keys : none;
    int result = 0;
    for (uint32_t i = 0; ids != nullptr && i < ids->count; ++i) {
        int rc = UTL_SetFile(name.c_str());
        if (rc != 0) return rc;
        OwnedRecord rec;
        rc = UTL_ReadRecord(static_cast<uint32_t>(ids->ids[i]), &rec.rec);
        if (rc == PURVEYOR_E_NOTFOUND) continue;
        if (rc != 0) {
            result = rc;
            continue;
        }
        // The result is overwritten by each record, so a failure shows only if no later record was
        // processed after it.
        result = claimLines(&rec.rec, items, k, form, table, lines);
    }
    return result;
}

// Settles how and in what language a letter goes to a vendor. The vendor's id comes from the
// caller or, if that is 0, from the stored order's link. A result of 112 is no abort: it says that
// the vendor's field 104 is not "AC", and email and language are filled all the same.
int PURVEYOR_VendorLetterInfo(Record *order, int32_t vendor, int claim, const char **email,
                              const char **language) {
    letterEmail.clear();
    letterLanguage.clear();
    if (email != nullptr) *email = nullptr;
    if (language != nullptr) *language = nullptr;
    std::string send, way;
    if (order != nullptr) {
        send = field(order, "122", 5);
        way = field(order, "120", 2);
    }
    if (vendor <= 0 && order != nullptr && order->id != 0) {
        KeepFile keep;
        int rc = UTL_SetFile("ORDER");
        if (rc != 0) return rc;
        OwnedList ids{OwnedList::Allocated};
        rc = UTL_GetLinkList(order->id, "VDR", nullptr, &ids.list);
        if (rc != 0) return rc;
        if (ids.list.count > 0) vendor = ids.list.ids[0];
    }
    if (vendor <= 0) return PURVEYOR_E_NOTFOUND;
    KeepFile keep;
    int rc = UTL_SetFile("VENDR");
    if (rc != 0) return rc;
    int result = 0;
    {
        OwnedRecord v;
        if ((rc = readRecord(vendor, &v.rec)) != 0) return rc;
        letterLanguage = field(&v.rec, "106", 3);
        std::string standard = field(&v.rec, "212$b", 5);
        // The order's own sending form holds only if its way is "LE" and a form is given.
        // Otherwise the vendor's standard replaces it, provided there is one: way "LE" with
        // "EMAIL" keeps "EMAIL", but way "LE" with no form takes the standard.
        if (!standard.empty() && (way != "LE" || send.empty())) send = standard;
        if (field(&v.rec, "104", 2) != "AC") result = 112;
    }
    if ((rc = UTL_SetFile("VENAD")) != 0) return rc;
    OwnedRecord address;
    // The address record is read under the vendor's own id, so both files must use the same record
    // numbers.
    if ((rc = readRecord(vendor, &address.rec)) != 0) return rc;
    std::string mail = claim ? field(&address.rec, "312$h", 60) : std::string();
    // A claim prefers the address in 312 and falls back to the general one in 311; other letters
    // use 311 directly.
    if (mail.empty()) mail = field(&address.rec, "311$h", 60);
    letterEmail = mail;
    // *email remains null unless the chosen form begins with "EMAIL", which tells the caller
    // whether to send by mail. The address may still be empty then.
    if (email != nullptr && send.compare(0, 5, "EMAIL") == 0) *email = letterEmail.c_str();
    if (language != nullptr) *language = letterLanguage.c_str();
    return result;
}

// Compares what an invoice header states with what its lines add up to. Each amount is returned
// without a sign, next to "D" or "C"; the sign texts need room for two bytes. Any output may be
// null.
int PURVEYOR_GetInvSummary(int32_t header, int64_t *total, char *totalSign, int64_t *lines,
                           char *linesSign, long *count) {
    int64_t t = 0, sum = 0;
    long n = 0;
    if (total != nullptr) *total = 0;
    if (lines != nullptr) *lines = 0;
    if (count != nullptr) *count = 0;
    if (totalSign != nullptr) std::strcpy(totalSign, "D");
    if (linesSign != nullptr) std::strcpy(linesSign, "D");
    int rc = UTL_SetFile("INVHD");
    if (rc != 0) return rc;
    std::string sign = "D";
    {
        OwnedRecord h;
        if ((rc = readRecord(header, &h.rec)) != 0) return rc;
        t = ACQU_Cents(field(&h.rec, "110", 14).c_str(), 14);
        // A negative total becomes positive with "C", but a sign stored in field 103 takes
        // precedence over the one derived here.
        if (t < 0) {
            t = -t;
            sign = "C";
        }
        std::string given = field(&h.rec, "103", 1);
        if (!given.empty()) sign = given;
    }
    if (total != nullptr) *total = t;
    if (totalSign != nullptr) std::snprintf(totalSign, 2, "%s", sign.c_str());
    OwnedList ids{OwnedList::Allocated};
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(header), "IVP", nullptr, &ids.list)) != 0)
        return rc;
    n = static_cast<long>(ids.list.count);
    if (count != nullptr) *count = n;
    if (n > 0) UTL_SetFile("INVPY");
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        OwnedRecord line;
        // A line that cannot be read ends the sum. The partial sum is still handed out below,
        // together with the error, while *count already holds the number of all listed lines.
        if ((rc = readRecord(ids.list.ids[i], &line.rec)) != 0) break;
        int64_t amount = ACQU_Cents(field(&line.rec, "203", 14).c_str(), 14);
        // The direction comes from field 200 alone, so the amount's own sign is dropped. A "D"
        // line of 10000 and a "C" line of 3000 hundredths give 7000 with "D"; reversed, they give
        // 7000 with "C".
        if (amount < 0) amount = -amount;
        sum += field(&line.rec, "200", 1) == "D" ? amount : -amount;
    }
    if (lines != nullptr) *lines = sum < 0 ? -sum : sum;
    if (linesSign != nullptr) std::strcpy(linesSign, sum < 0 ? "C" : "D");
    return rc;
}

int PURVEYOR_BudgetSummary(int32_t budget, Record *out) {
    if (out == nullptr) return PURVEYOR_E_NOTFOUND;
    // A record that out still holds is released first, so out must be either zeroed or properly
    // initialised when it comes in.
    if (out->buffer != nullptr) REC_Free(out);
    int rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    BudgetSums sums;
    for (int i = 0; i < BTR_SLOTS; ++i)
        sums[i] = 0;
    if ((rc = BTR_Sum(budget, BTR_ALL, sums)) != 0) return rc;
    // Three totals are derived from the slots. With 1000, 200, 0 and 0 in the first four, 300 in
    // slot 4, 400 in slot 5 and 0 in slot 6, TAB is 1200, ACB 800 and FRB 500.
    const int64_t tab = sums[0] + sums[1] + sums[2] + sums[3];
    const int64_t acb = tab - sums[5] - sums[6];
    const int64_t frb = acb - sums[4];
    const std::pair<const char *, int64_t> rows[] = {
        {"IAL", sums[0]}, {"ALC", sums[1]}, {"COV", sums[2]}, {"TRN", sums[3]}, {"ENC", sums[4]},
        {"INP", sums[5]}, {"IPA", sums[6]}, {"TAB", tab},     {"ACB", acb},     {"FRB", frb}};
    // Set up only after the sums are known, so an earlier failure leaves out without a buffer. If
    // an insert fails later, out keeps the rows written so far and the caller has to free it.
    if ((rc = REC_Init(out, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    for (const auto &r : rows) {
        char text[32];
        BDT_AmountText(r.second, text, sizeof text);
        if ((rc = RCS_Insert(out, r.first, text)) != 0) return rc;
    }
    return 0;
}

// Undoes the budget transactions of an invoice line: each amount is given back to its order
// through BDT_Reset, then the transaction is deleted. One failure does not stop the others, and
// the first error is the result. INVPY is current at the end.
int PURVEYOR_ReleaseBudgetTrans(int32_t line) {
    int rc = UTL_SetFile("INVPY");
    if (rc != 0) return rc;
    OwnedList ids{OwnedList::Allocated};
    rc = UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &ids.list);
    if (rc != 0) return rc;
    int first = 0;
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        if ((rc = UTL_SetFile("BUDTR")) != 0) {
            if (first == 0) first = rc;
            break;
        }
        OwnedRecord tr;
        rc = readRecord(ids.list.ids[i], &tr.rec);
        if (rc == PURVEYOR_E_NOTFOUND) continue;
        if (rc != 0) {
            if (first == 0) first = rc;
            continue;
        }
        const long title = number(&tr.rec, "201$i");
        const long sequence = number(&tr.rec, "201$s");
        int32_t order = 0;
        // If the order no longer exists, or no title is recorded, there is nothing to give the
        // amount back to, and the transaction is simply deleted.
        if (title > 0 && PURVEYOR_GetOrder(static_cast<int32_t>(title), sequence, &order) != 0)
            order = 0;
        if (order > 0) {
            BudgetTransaction e;
            BDT_Init(&e);
            e.order_id = order;
            e.title_number = title;
            e.order_sequence = sequence;
            e.budget_id = static_cast<int32_t>(number(&tr.rec, "BUD$L"));
            std::snprintf(e.order_number, sizeof e.order_number, "%s", field(&tr.rec, "203", 30).c_str());
            std::snprintf(e.vendor_code, sizeof e.vendor_code, "%s", field(&tr.rec, "204", 30).c_str());
            std::snprintf(e.currency, sizeof e.currency, "%s", field(&tr.rec, "213$c", 3).c_str());
            // What the posting took from the encumbrance when it was made (220): a posting
            // raised or lowered since (221) took no more and no less.
            std::string taken = field(&tr.rec, "220", 20);
            if (taken.find_first_not_of(' ') == std::string::npos) taken = field(&tr.rec, "221", 20);
            // Converted through whole hundredths, so the double stands for an exact number of
            // cents: 1250 becomes 12.5.
            e.amount = static_cast<double>(ACQU_Cents(taken.c_str(), 20)) / 100.0;
            rc = BDT_Reset(&e);
            if (rc != 0) {
                // The posting stays while its amount has not gone back.
                if (first == 0) first = rc;
                continue;
            }
        }
        // BUDTR is set again because finding the order and giving back the amount may have moved
        // the current file.
        UTL_SetFile("BUDTR");
        rc = UTL_DeleteRecord(&tr.rec);
        if (rc != 0 && first == 0) first = rc;
    }
    UTL_SetFile("INVPY");
    return first;
}

int PURVEYOR_SetOrderInvoiceStatus(int32_t order, const char *status) {
    int rc = UTL_SetFile("ORDER");
    // An id of 0 or less is accepted as "no order" and returns 0 with nothing changed.
    if (rc != 0 || order <= 0) return rc;
    OwnedRecord rec;
    if ((rc = readRecord(order, &rec.rec)) != 0) return rc;
    // A null or empty status is stored as "N", so field 115 does not end up empty.
    rc = RCS_Put(&rec.rec, "115", status != nullptr && status[0] != 0 ? status : "N");
    if (rc < 0) return rc;
    rc = UTL_UpdateRecord(&rec.rec);
    UTL_SetFile("ORDER");
    return rc;
}

int PURVEYOR_CheckItemArrived(Record *item) {
    if (item == nullptr) return 0;
    // A date of eight zeros counts as no date, so such an item has not arrived.
    std::string arrived = field(item, "A02$b", 8);
    return !arrived.empty() && arrived != "00000000" ? 1 : 0;
}
