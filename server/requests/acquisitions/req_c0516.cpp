// C0516: deleting one order ("SINGLE": checks and warning flags first, then with force_flag)
// or the selected orders of a stored list of orders ("SELECTED"), with their arrivals,
// encumbrances, items, log entries and invoice links, and a deletion list ("ORDDELH" head,
// "ORDDELE" entries) unless the print choice begins "NO-PRINT".
//
// Every order is checked before anything of it is removed: the sublibrary right, the status
// "SV" and the blocking links that its removal leaves, in every mode; the print file is opened
// before the first removal, so an order is either removed whole or left whole.
//
// Under Server's loop a selected deletion runs as the loop's long task (the batch task): its
// walks yield between orders once the slice is used up, the loop serves the other connections,
// and the frame is answered when it is served again after the end. Once the removals have begun
// they run to their end also when the connection closed (the task cancelled).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/interchange/report/xprt.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

constexpr int kSent = 108, kHoldWaits = 121, kUnknownAction = -99;
constexpr int kMostPositions = 1000;

// Whether a blocking link will still hold the order once its dependants are removed: the
// arrivals, log entries and items go or are unlinked, and so are the invoice lines; of the
// budget transactions only the encumbrances go (the others stay linked as encumbrances); a
// record of any other blocking link stays. 0 or -905.
int blockedAfterRemoval(int32_t id) {
    UTL_SetFile("ORDER");
    for (ApplDictLink *link = COMM.current_file->links; link; link = link->next) {
        if (link->direct != 'B' || link->name == nullptr) continue;
        const std::string name = link->name;
        if (name == "ARR" || name == "ORL" || name == "MEX" || name == "INV") continue;
        OwnedList linked{OwnedList::Allocated};
        UTL_SetFile("ORDER");
        if (UTL_GetLinkList(static_cast<uint32_t>(id), link->name, nullptr, &linked.list) != 0) continue;
        if (name != "BTR") {
            if (linked.list.count > 0) return CHK_E_LINKED;
            continue;
        }
        UTL_SetFile("BUDTR");
        for (uint32_t i = 0; i < linked.list.count; ++i) {
            OwnedRecord tr;
            if (UTL_ReadRecord(static_cast<uint32_t>(linked.list.ids[i]), &tr.rec) != 0) continue;
            if (field(&tr.rec, "211", 3) != "ENC") {
                UTL_SetFile("ORDER");
                return CHK_E_LINKED;
            }
        }
    }
    UTL_SetFile("ORDER");
    return 0;
}

// The checks that hold for every order deleted: the sublibrary right, not sent, no blocking
// link left after the removal. 0, -129, 108, -905 or an error.
int mayDelete(Record *order) {
    if (UTL_CheckSubPerm(field(order, "SUB", 5).c_str()) < 0) return REC_E_PERM;
    if (field(order, "103", 3) == "SV") return kSent;
    return blockedAfterRemoval(static_cast<int32_t>(order->id));
}

// A hold of the order's person on its title that still waits: 121 with the order's text.
int holdWaits(C0516Message &m, Record *order) {
    if (field(order, "113", 1) != "R") return 0;
    const long person = std::strtol(field(order, "BEN$L", 12).c_str(), nullptr, 10);
    const long title = std::strtol(field(order, "BIB", 12).c_str(), nullptr, 10);
    if (person <= 0 || title <= 0) return 0;
    char query[64];
    std::snprintf(query, sizeof query, "TID=%ld AND BID=%ld", title, person);
    long count = 0;
    int rc = CIU_CountFind("HOLDS", query, &count);
    UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    if (count == 0) return 0;
    std::string text = MSG_Text("C05", kHoldWaits);
    size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, field(order, "112", 11));
    std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", text.c_str());
    return kHoldWaits;
}

// The four warning flags of a single order; true when one is set.
bool warnings(C0516Message &m, int32_t id, Record *order) {
    auto flag = [](char *target, bool set) { std::strcpy(target, set ? "Y" : "N"); };
    flag(m.has_invoices, ACQO_CountLinked("ORDER", "INV", id) > 0);
    flag(m.has_arrivals, ACQO_CountLinked("ORDER", "ARR", id) > 0);
    bool arrived = false;
    {
        OwnedList items{OwnedList::Allocated};
        if (UTL_SetFile("ORDER") == 0 &&
            UTL_GetLinkList(static_cast<uint32_t>(id), "MEX", nullptr, &items.list) == 0 &&
            UTL_SetFile("ITEMS") == 0)
            for (uint32_t i = 0; i < items.list.count && !arrived; ++i) {
                OwnedRecord item;
                if (UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec) == 0)
                    arrived = PURVEYOR_CheckItemArrived(&item.rec) == 1;
            }
    }
    flag(m.items_arrived, arrived);
    flag(m.has_field_139, std::strtol(field(order, "139", 9).c_str(), nullptr, 10) != 0);
    UTL_SetFile("ORDER");
    return m.has_invoices[0] == 'Y' || m.has_arrivals[0] == 'Y' || m.items_arrived[0] == 'Y' ||
           m.has_field_139[0] == 'Y';
}

// What hangs on the order goes; the order record itself is deleted after the list is printed.
void removeDependants(int32_t id) {
    UTL_SetFile("ORDER");
    PURVEYOR_DelArrivals(id);
    PURVEYOR_DelBtr(id, "ENC");
    PURVEYOR_DelMex(id);
    PURVEYOR_DelOrderLog(id);
    PURVEYOR_DelInvoice(id);
    UTL_SetFile("ORDER");
}

// The orders to delete after their checks: SINGLE the one order (or nothing, with the flags),
// SELECTED the entries of the stored set at the positions. *result the answer so far.
int chooseSingle(C0516Message &m, std::vector<int32_t> *chosen) {
    OwnedRecord order;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, &id, &order.rec);
    if (rc != 0) return rc;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &order.rec);
    if ((rc = mayDelete(&order.rec)) != 0) return rc;
    if ((rc = holdWaits(m, &order.rec)) != 0) return rc;
    // The user's agreement (force_flag) passes over the warnings only.
    if (warnings(m, id, &order.rec) && m.force_delete[0] != 'Y') return 0;
    chosen->push_back(id);
    return 0;
}

// The positions as the request carries them, zeros included (the message's slot list keeps only
// the non-zero ones, and a zero ends the walk): at most no_selected and 1000.
std::vector<int32_t> sentPositions;

// The orders at the positions sent of the stored set, each checked.
int chooseSelected(C0516Message &m, const std::vector<int32_t> &sent,
                   std::vector<int32_t> *chosen) {
    ResultSet set{};
    int rc = ACQO_LoadOrderSet(m.set_number, &set);
    if (rc != 0) {
        SET_Free(&set);
        // No set number: nothing to do.
        std::string text(m.set_number);
        return text.find_first_not_of(" 0") == std::string::npos ? 0 : rc;
    }
    int positions = m.no_orders;
    if (positions > kMostPositions) positions = kMostPositions;
    if (positions > static_cast<int>(sent.size())) positions = static_cast<int>(sent.size());
    int result = 0;
    for (int i = 0; i < positions; ++i) {
        const int32_t position = sent[static_cast<size_t>(i)];
        if (position < 1 || static_cast<uint32_t>(position) > set.ids.count) break;
        const int32_t id = set.ids.ids[position - 1];
        if (id < 1) break;
        // Nothing is removed yet: a cancelled deletion stops here.
        if (BAT_Yield() < 0) {
            SET_Free(&set);
            return BAT_E_CANCELLED;
        }
        UTL_SetFile("ORDER");
        OwnedRecord order;
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &order.rec) != 0) continue;
        result = mayDelete(&order.rec);
        if (result == 0) chosen->push_back(id);
    }
    SET_Free(&set);
    return result;
}

int work(C0516Message &m, const std::vector<int32_t> &positions) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    const char *action = m.header.action;
    std::vector<int32_t> chosen;
    int result = 0;
    if (IFC_IsAction(action, "SINGLE"))
        result = chooseSingle(m, &chosen);
    else if (IFC_IsAction(action, "SELECTED"))
        result = chooseSelected(m, positions, &chosen);
    else
        return kUnknownAction;
    if (result == BAT_E_CANCELLED) return result;
    if (chosen.empty()) return result;
    // The deletion list's print file is opened before anything is removed.
    const bool print = std::strncmp(m.print_option, "NO-PRINT", 8) != 0;
    if (print) {
        if ((rc = ACQO_PrintFile(m.prtfile, m.prtfile, sizeof m.prtfile)) != 0) return rc;
        UTL_SetFile("ORDER");
        if ((rc = XPRT_Open(nullptr, "ORDDELH")) != 0) return rc;
    }
    AcqoSet deleted;
    // From here each order goes whole: a cancel only ends the slices.
    for (int32_t id : chosen) {
        BAT_Yield();
        removeDependants(id);
        if (deleted.ready) LST_Put(&deleted.set.ids, id);
    }
    int printed = 0;
    if (print) {
        printed = XPRT_Record(chosen.front(), nullptr, "ORDDELH");
        if (printed == 0) XPRT_List(&deleted.set, "ORDDELE");
    }
    int last = 0;
    for (int32_t id : chosen) {
        BAT_Yield();
        UTL_SetFile("ORDER");
        OwnedRecord order;
        if ((last = UTL_ReadRecord(static_cast<uint32_t>(id), &order.rec)) != 0) continue;
        if ((last = CHK_Delete(nullptr, &order.rec)) != 0) continue;
        last = UTL_DeleteRecord(&order.rec);
        if (last == 0 && IFC_IsAction(action, "SELECTED")) ++m.no_deleted;
    }
    const int closed = print ? XPRT_Close() : 0;
    if (printed != 0) return printed;
    if (last != 0) return last;
    return result != 0 ? result : closed;
}

// A selected deletion run as the loop's task: its own copy of the request's fields (the next
// C0516 parses into the handler's message while it waits), and at its end the answer's.
struct Deletion {
    C0516Message message;
    std::vector<int32_t> positions;
    uint64_t connection = 0;
    int result = 0;
};
std::unique_ptr<Deletion> running;
// The ended deletions whose frames are still to be served again, by connection.
std::map<uint64_t, std::unique_ptr<Deletion>> ended;

// The answer of an ended deletion in the request's message: the fields the deletion writes.
int answer(C0516Message &m, const Deletion &done) {
    m.no_deleted = done.message.no_deleted;
    std::memcpy(m.prtfile, done.message.prtfile, sizeof m.prtfile);
    std::memcpy(m.header.error_text, done.message.header.error_text, sizeof m.header.error_text);
    return done.result;
}

int takeEnded(C0516Message &m, uint64_t connection) {
    auto done = ended.find(connection);
    if (done == ended.end()) return BAT_E_CANCELLED;
    std::unique_ptr<Deletion> finished = std::move(done->second);
    ended.erase(done);
    return answer(m, *finished);
}

int deleteOrders(C0516Message &m, const std::vector<int32_t> &positions) {
    if (!IFC_IsAction(m.header.action, "SELECTED") || !SRV_TaskLoop()) return work(m, positions);
    const uint64_t connection = SRV_TaskConnection();
    if (ended.count(connection) != 0) return takeEnded(m, connection);
    if (!SRV_TaskTurn()) return 0; // answered after the tasks before it
    if (BAT_TaskActive()) return work(m, positions);
    auto job = std::make_unique<Deletion>();
    job->message = m;
    job->message.order_positions = IdList{}; // the request's list stays the handler's
    job->positions = positions;
    job->connection = connection;
    Deletion *body = job.get();
    if (BAT_TaskStart([body] {
            body->result = work(body->message, body->positions);
            // A cancelled deletion has no one to answer.
            if (!BAT_TaskCancelled()) ended[body->connection] = std::move(running);
            running.reset();
        }) != 0)
        return work(m, positions);
    running = std::move(job);
    if (BAT_TaskResume() == 0) return takeEnded(m, connection); // ended within its first slice
    SRV_TaskOwn();
    return 0;
}

} // namespace

int IFC_C0516(int32_t &length, char *record) {
    CodecOwned<C0516Message> message(CDC_DescC0516);
    IFC_IniC0516(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0516(remaining, in, &message);
    // The 1000 position slots stand at body offset 133, six digits each.
    sentPositions.clear();
    constexpr int32_t kSlots = IFC_HDR_LEN + 133;
    for (int32_t k = 0; k < kMostPositions && kSlots + 6 * (k + 1) <= length; ++k) {
        int32_t v = 0;
        for (int32_t c = 0; c < 6; ++c) {
            const char d = record[kSlots + 6 * k + c];
            v = d >= '0' && d <= '9' ? v * 10 + (d - '0') : -1;
            if (v < 0) break;
        }
        sentPositions.push_back(v);
    }
    int result = deleteOrders(message, sentPositions);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0516(written, out, &message);
    length = written;
    return result;
}
