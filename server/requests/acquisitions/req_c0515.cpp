// C0515: one arrival of an order: "GET" reads it, "NEW" records it, "REPLACE" and "CORRECT"
// change it, "DELETE" removes it. Every change writes the order log entry "08", recomputes the
// order's arrival state (forced "C"; "N" without units; "P" below the units ordered; "C" for
// a complete "M" order, else "P"), the expected arrival date of an "O" order, and the process
// status of the order's items; the first change away from "N" sends the "ARRDIRECT" notice to
// the order's person when 113 begins "M".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// An empty or non-numeric field gives 0. Base 10 is stated so that leading zeros do no harm:
// "000012" is 12.
long number(Record *rec, const char *ref) {
    return std::strtol(field(rec, ref, 12).c_str(), nullptr, 10);
}

// What the order's update needs of the order as it was before the change.
struct OrderState {
    // Taken before the arrival is written, because updateOrder compares the new count and state
    // with these: a state leaving "N" sends the notice, and a count below arrived sets items back.
    int32_t id = 0;
    std::string state, type;
    long ordered = 0, arrived = 0;
};

int readOrder(const C0515Message &m, OwnedRecord *order, OrderState *s) {
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, &s->id, &order->rec);
    if (rc != 0) return rc;
    s->state = field(&order->rec, "116", 1);
    s->type = field(&order->rec, "100", 1);
    s->ordered = number(&order->rec, "129");
    UTL_SetFile("ORDER");
    // A count that fails is taken as 0 and does not stop the request. ORDER is made current again
    // afterwards for the caller.
    if (PURVEYOR_GetNoUnitsArrived(s->id, &s->arrived) != 0) s->arrived = 0;
    UTL_SetFile("ORDER");
    return 0;
}

// The arrival line_number of the order; ARRIV current.
int findArrival(const C0515Message &m, int32_t order, uint32_t *id) {
    // Line numbers start at 1, so 0 or less is answered as not found without a search.
    if (m.line_number <= 0) return PURVEYOR_E_NOTFOUND;
    return UTL_GetId("ORDER", "ARRIV", static_cast<uint32_t>(order), m.line_number, id);
}

// Writes the message into an arrival record, for a new one as for a changed one. The link to the
// order is among the values, which is what places the arrival under it.
int putFields(const C0515Message &m, Record *rec, int32_t order) {
    char units[16], link[16];
    std::snprintf(units, sizeof units, "%d", static_cast<int>(m.no_units_arrived));
    std::snprintf(link, sizeof link, "%ld", static_cast<long>(order));
    const std::pair<const char *, std::string> values[] = {
        {"300", units},
        {"301", STR_TrimEnd(m.arrival_date)},
        {"302", STR_TrimEnd(m.shipment_date)},
        {"303", STR_TrimEnd(m.arrival_note)},
        {"ORD$L", link},
    };
    for (const auto &v : values) {
        // An empty value removes the field, so clearing a date or the note in the message clears
        // it in the record. The result of the removal is dropped, and the comma expression yields
        // 0. The units are never empty: none arrived is stored as "0".
        int rc = v.second.empty() ? (RCS_Delete(rec, v.first), 0) : RCS_Put(rec, v.first, v.second.c_str());
        if (rc < 0) return rc;
    }
    return 0;
}

// The order log entry "08" with the units and the arrival date in the server's date form.
int logArrival(int32_t order, const char *key, const std::string &units, const std::string &date) {
    std::string text = GTX_Text("Text", key);
    const char *shown = DAT_Format(date.c_str(), "");
    const std::string p1 = units.substr(0, 100), p2 = std::string(shown != nullptr ? shown : "").substr(0, 100);
    // Each placeholder is replaced once, and a text without it is used as it is. A date that
    // DAT_Format cannot show becomes empty text.
    size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, p1);
    at = text.find("&2");
    if (at != std::string::npos) text.replace(at, 2, p2);
    UTL_SetFile("ORDER");
    return PURVEYOR_OrderLog(order, "08", text.c_str(), nullptr);
}

// The "ARRDIRECT" notice to the order's person, mailed when he has an address, in his language.
int notice(C0515Message &m, Record *order) {
    // An order that wants no notice, or has no person, ends with 0, so that the change of the
    // arrival goes on as normal.
    if (field(order, "113", 1) != "M") return 0;
    const long person = number(order, "BEN$L");
    if (person <= 0) return 0;
    const char *email = nullptr;
    char language[8] = "";
    // A failed address lookup does not stop the notice: it is then produced without the mail and
    // language options.
    if (CIU_GetMailAddress(person, &email, language) != 0) {
        email = nullptr;
        language[0] = 0;
    }
    // Copied at once, so that the calls below do not depend on the memory behind the returned
    // pointer.
    const std::string address = email != nullptr ? email : "";
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    if ((rc = ACQO_PrintFile(m.prtfile, m.prtfile, sizeof m.prtfile)) != 0) return rc;
    if ((rc = XPRT_Open(nullptr, "ARRDIRECT")) != 0) return rc;
    if (!address.empty()) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(address.c_str()));
    std::string lang = STR_TrimEnd(language);
    if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    rc = XPRT_Record(static_cast<int32_t>(order->id), order, "ARRDIRECT");
    // The report is closed even when its record failed; the error of the record then takes
    // precedence over that of closing.
    const int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// The items of the order after its arrivals changed: all "03" when complete, else "02" and
// "03" for as many as arrived; when the units arrived fell, items beyond them that were
// "03" go back to "02", so that the items agree with the arrivals.
int itemStates(int32_t order, const std::string &state, long arrived, long before) {
    int rc = PURVEYOR_SetProcessStat(order, state == "C" ? "03" : "02", 0);
    if (rc == 0 && state == "P" && arrived > 0)
        rc = PURVEYOR_SetProcessStat(order, "03", static_cast<int>(arrived));
    // The rest is needed only when the count fell and the order is not complete.
    if (rc != 0 || state == "C" || arrived >= before) return rc;
    OwnedList items{OwnedList::Allocated};
    UTL_SetFile("ORDER");
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(order), "MEX", nullptr, &items.list)) != 0) return rc;
    // Starts behind the items covered by the arrivals. If the count fell from 5 to 3, i begins at
    // 3, so the fourth item and those after it lose their "03". An item that cannot be read is
    // passed over, but a failed write ends the loop.
    for (uint32_t i = static_cast<uint32_t>(arrived > 0 ? arrived : 0); i < items.list.count; ++i) {
        if ((rc = UTL_SetFile("ITEMS")) != 0) break;
        OwnedRecord item;
        if (UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec) != 0) continue;
        if (field(&item.rec, "A97", 2) != "03") continue;
        if ((rc = RCS_Put(&item.rec, "A97", "02")) < 0) break;
        if ((rc = UTL_UpdateRecord(&item.rec)) != 0) break;
    }
    UTL_SetFile("ORDER");
    return rc;
}

// The order after a change of its arrivals.
int updateOrder(C0515Message &m, const OrderState &before) {
    UTL_SetFile("ORDER");
    long arrived = 0;
    const bool counted = PURVEYOR_GetNoUnitsArrived(before.id, &arrived) == 0;
    std::string state = before.state;
    // Without a new count the state stays as it was and the order is not written; the items are
    // then set from the old count.
    if (counted) {
        // The forced "C" comes before the count and holds even with nothing arrived. Otherwise,
        // with 10 ordered, 0 arrived gives "N", 4 give "P", and 10 give "C" for type "M" but "P"
        // for the others.
        if (m.complete[0] == 'Y')
            state = "C";
        else if (arrived <= 0)
            state = "N";
        else if (arrived < before.ordered)
            state = "P";
        else
            state = before.type == "M" ? "C" : "P";
    }
    // An "O" order is written even when its state is the same, because its expected date has to be
    // worked out again.
    const bool changed = state != before.state || before.type == "O";
    int rc = 0;
    if (changed && counted) {
        OwnedRecord order;
        UTL_SetFile("ORDER");
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(before.id), &order.rec)) != 0) return rc;
        REC_ExpandLink(COMM.current_pool, COMM.current_file, &order.rec);
        // The date and the state go into the same record in memory, so that one update stores
        // both.
        if (before.type == "O") rc = PURVEYOR_SetNewEda(m.doc_number, m.sequence, &order.rec);
        if (rc == 0) rc = RCS_Put(&order.rec, "116", state.c_str());
        UTL_SetFile("ORDER");
        if (rc == 0) rc = UTL_UpdateRecord(&order.rec);
        // Sent only after the order is stored, and only when the state was exactly "N". Later
        // arrivals find "P" or "C" and send nothing.
        if (rc == 0 && before.state == "N" && state != "N") rc = notice(m, &order.rec);
    }
    if (rc != 0) return rc;
    return itemStates(before.id, state, counted ? arrived : before.arrived, before.arrived);
}

int get(C0515Message &m) {
    OwnedRecord order;
    OrderState s;
    int rc = readOrder(m, &order, &s);
    if (rc != 0) return rc;
    uint32_t id = 0;
    if ((rc = findArrival(m, s.id, &id)) != 0) return rc;
    OwnedRecord arrival;
    if ((rc = UTL_ReadRecord(id, &arrival.rec)) != 0) return rc;
    m.no_units_arrived = static_cast<int32_t>(number(&arrival.rec, "300"));
    std::snprintf(m.arrival_date, sizeof m.arrival_date, "%s", field(&arrival.rec, "301", 8).c_str());
    std::snprintf(m.shipment_date, sizeof m.shipment_date, "%s", field(&arrival.rec, "302", 8).c_str());
    std::snprintf(m.arrival_note, sizeof m.arrival_note, "%s", field(&arrival.rec, "303", 60).c_str());
    // This flag is not kept in the arrival; it is derived from the type and the state of the
    // order.
    std::strcpy(m.complete, s.type == "M" && s.state != "P" ? "Y" : "N");
    return 0;
}

int create(C0515Message &m) {
    OwnedRecord order;
    OrderState s;
    // The order is read before the insert, so s.arrived does not include the new arrival.
    int rc = readOrder(m, &order, &s);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ARRIV")) != 0) return rc;
    OwnedRecord arrival;
    if ((rc = REC_Init(&arrival.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    if ((rc = putFields(m, &arrival.rec, s.id)) != 0) return rc;
    if ((rc = CAT_Set(&arrival.rec)) < 0) return rc;
    ApplDictFile *file = COMM.current_file;
    rc = REC_Prepare(COMM.current_pool->dd_pool, file->dd_file, &arrival.rec, 'N');
    if (rc < 0) return rc;
    if ((rc = REC_Insert(COMM.current_pool->dd_pool, file->dd_file, &arrival.rec)) != 0) return rc;
    const uint32_t id = arrival.rec.id;
    if ((rc = logArrival(s.id, "OL109", std::to_string(m.no_units_arrived), STR_TrimEnd(m.arrival_date))) != 0)
        return rc;
    long order_id = 0, sequence = 0;
    // logArrival has made ORDER current, so ARRIV must be set again before the arrival's place
    // under its order is looked up. That place goes back as line_number.
    UTL_SetFile("ARRIV");
    if ((rc = ACC_GetSeq(COMM.current_file, "ORDER", nullptr, id, &order_id, &sequence)) != 0) return rc;
    m.line_number = static_cast<int32_t>(sequence);
    return updateOrder(m, s);
}

int change(C0515Message &m) {
    OwnedRecord order;
    OrderState s;
    int rc = readOrder(m, &order, &s);
    if (rc != 0) return rc;
    // An order with no units is left alone: 0 is returned and neither the arrival nor the log is
    // written.
    if (s.ordered == 0) return 0;
    uint32_t id = 0;
    if ((rc = findArrival(m, s.id, &id)) != 0) return rc;
    OwnedRecord arrival;
    if ((rc = UTL_ReadRecord(id, &arrival.rec)) != 0) return rc;
    if ((rc = putFields(m, &arrival.rec, s.id)) != 0) return rc;
    UTL_SetFile("ARRIV");
    if ((rc = UTL_UpdateRecord(&arrival.rec)) != 0) return rc;
    if ((rc = logArrival(s.id, "OL110", std::to_string(m.no_units_arrived), STR_TrimEnd(m.arrival_date))) != 0)
        return rc;
    return updateOrder(m, s);
}

int remove(C0515Message &m) {
    OwnedRecord order;
    OrderState s;
    int rc = readOrder(m, &order, &s);
    if (rc != 0) return rc;
    uint32_t id = 0;
    if ((rc = findArrival(m, s.id, &id)) != 0) return rc;
    OwnedRecord arrival;
    if ((rc = UTL_ReadRecord(id, &arrival.rec)) != 0) return rc;
    // Kept for the log entry, because the record is gone by the time the entry is written.
    const std::string units = field(&arrival.rec, "300", 10), date = field(&arrival.rec, "301", 10);
    // A deletion that fails ends here: no log entry, the order unchanged.
    if ((rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &arrival.rec)) != 0)
        return rc;
    if ((rc = logArrival(s.id, "OL111", units, date)) != 0) return rc;
    // The count is now lower than s.arrived if the arrival had units, which makes itemStates set
    // surplus items back.
    return updateOrder(m, s);
}

int work(C0515Message &m) {
    const char *action = m.header.action;
    if (IFC_IsAction(action, "GET")) return get(m);
    if (IFC_IsAction(action, "NEW")) return create(m);
    if (IFC_IsAction(action, "REPLACE") || IFC_IsAction(action, "CORRECT")) return change(m);
    if (IFC_IsAction(action, "DELETE")) return remove(m);
    return 0;
}

} // namespace

int IFC_C0515(int32_t &length, char *record) {
    CodecOwned<C0515Message> message(CDC_DescC0515);
    IFC_IniC0515(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0515(remaining, in, &message);
    int result = work(message);
    // Negative codes take their text from "Common", positive ones from "C05". The reply is encoded
    // in both cases, over the request in the same buffer.
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0515(written, out, &message);
    length = written;
    return result;
}
