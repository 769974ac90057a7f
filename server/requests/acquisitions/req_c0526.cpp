// C0526: one entry of an order's or a subscription's log: "CREATE" a user's entry, "GET" it,
// "PUT" its user text, "RESET-" its action date. An entry is named by its record number and
// must belong to the order or subscription that the request names.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// The owner's record number and the reference of its link in an entry.
int ownerOf(const C0526Message &m, uint32_t *id, const char **link) {
    // The file searched for the owner and the link compared in the entry must both follow this one
    // choice. Orders and subscriptions are records of different files, so an equal number alone
    // would not prove ownership.
    const bool subscription = m.sequence_type[0] == 'C';
    *link = subscription ? "ABO$L" : "ORD$L";
    return UTL_GetId("BIBLS", subscription ? "ABONN" : "ORDER", static_cast<uint32_t>(m.doc_number),
                     m.copy_order_sequence, id);
}

// The entry rec_sequence of the request's owner into rec; ORDLG current. -457 when it is not
// stored or belongs to another order or subscription.
int readEntry(const C0526Message &m, Record *rec) {
    uint32_t owner = 0;
    const char *link = nullptr;
    int rc = ownerOf(m, &owner, &link);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDLG")) != 0) return rc;
    // Tested before the cast to unsigned, which would turn -1 into 4294967295.
    if (m.rec_sequence <= 0) return PURVEYOR_E_NOTFOUND;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(m.rec_sequence), rec)) != 0) return rc;
    // An entry without this link reads as 0 and so does not match a positive owner. An entry of
    // another owner gives the same result as a missing one.
    if (std::strtol(field(rec, link, 15).c_str(), nullptr, 10) != static_cast<long>(owner))
        return PURVEYOR_E_NOTFOUND;
    return 0;
}

// Resolves the owner first, so a wrong order or subscription is reported even when there is
// nothing to store. The entry is built in memory and reaches the file only with the final insert.
int create(C0526Message &m) {
    uint32_t owner = 0;
    const char *link = nullptr;
    int rc = ownerOf(m, &owner, &link);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDLG")) != 0) return rc;
    const std::string type = STR_TrimEnd(m.type), text = STR_TrimEnd(m.user_data);
    // An entry needs both a type and a text; without either, the result is 0 and nothing is
    // stored.
    if (type.empty() || text.empty()) return 0;
    OwnedRecord rec;
    if ((rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    char id[16];
    std::snprintf(id, sizeof id, "%ld", static_cast<long>(owner));
    const std::string date = ACQO_Date(m.action_date);
    const std::pair<const char *, std::string> values[] = {
        {"300", DAT_Sysdate("YYYYMMDDHHMISS")}, {link, id}, {"302", type}, {"305", text}, {"301", date},
    };
    // Empty values are left out, so an entry created without an action date has no "301" at all,
    // the same state that "RESET-" leaves behind.
    for (const auto &v : values)
        if (!v.second.empty() && (rc = RCS_Insert(&rec.rec, v.first, v.second.c_str())) < 0) return rc;
    if ((rc = CAT_Set(&rec.rec)) < 0) return rc;
    // The insert goes to whatever file is current, so it depends on ORDLG having been selected
    // above, after the owner was looked up.
    return REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
}

// "CREATE" branches off before an entry is read, since it has no record number yet. The other
// three actions share readEntry and its ownership test, and an unknown action ends with 0 before
// either.
int work(C0526Message &m) {
    int rc = UTL_SetFile("ORDLG");
    if (rc != 0) return rc;
    const char *action = m.header.action;
    if (IFC_IsAction(action, "CREATE")) return create(m);
    const bool get = IFC_IsAction(action, "GET"), put = IFC_IsAction(action, "PUT");
    const bool reset = IFC_IsAction(action, "RESET-");
    if (!get && !put && !reset) return 0;
    OwnedRecord rec;
    if ((rc = readEntry(m, &rec.rec)) != 0) return rc;
    if (get) {
        std::snprintf(m.action_date, sizeof m.action_date, "%s", field(&rec.rec, "301", 8).c_str());
        std::snprintf(m.type, sizeof m.type, "%s", field(&rec.rec, "302", 2).c_str());
        std::snprintf(m.system_data, sizeof m.system_data, "%s", field(&rec.rec, "304", 2000).c_str());
        std::snprintf(m.user_data, sizeof m.user_data, "%s", field(&rec.rec, "305", 2000).c_str());
        return 0;
    }
    if (put) {
        // A blank text removes "305" instead of storing an empty field. The delete's own result is
        // dropped by the comma operator, so an entry that had no text still goes on to the update.
        const std::string text = STR_TrimEnd(m.user_data);
        rc = text.empty() ? (RCS_Delete(&rec.rec, "305"), 0) : RCS_Put(&rec.rec, "305", text.c_str());
        // Only a negative result of RCS_Put is an error; a positive one must not stop the update.
        return rc < 0 ? rc : UTL_UpdateRecord(&rec.rec);
    }
    // Without an action date there is nothing to reset, and the record is not rewritten.
    if (field(&rec.rec, "301", 8).empty()) return 0;
    RCS_Delete(&rec.rec, "301");
    return UTL_UpdateRecord(&rec.rec);
}

} // namespace

// The buffer record holds the request on entry and the reply on return, and length changes meaning
// with it. An error is put into the header before encoding, so that the reply carries it: negative
// results use the area "Common", positive ones "C05".
int IFC_C0526(int32_t &length, char *record) {
    CodecOwned<C0526Message> message(CDC_DescC0526);
    IFC_IniC0526(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0526(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0526(written, out, &message);
    length = written;
    return result;
}
