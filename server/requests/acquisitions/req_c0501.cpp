// C0501: a new order for a title ("NEW") or a copy of an order ("DUP"), stored in status "XXX"
// (created, not yet saved by the user) with the defaults of every new order.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// The defaults of every order that C0501 creates.
int defaults(Record *rec) {
    const std::string today = ACQO_Today();
    const char *create = PAR_GetString(PAR_MAINSET, "Acquisition", "CreateItem");
    const bool items = create != nullptr && std::toupper(static_cast<unsigned char>(create[0])) == 'Y';
    const std::pair<const char *, std::string> values[] = {
        {"002", today}, {"103", "XXX"}, {"104", today}, {"115", "N"},
        {"116", "N"},   {"SUB", COMM.sublibrary}, {"136", items ? "Y" : "N"},
    };
    for (const auto &v : values) {
        int rc = v.second.empty() ? RCS_Delete(rec, v.first) : RCS_Put(rec, v.first, v.second.c_str());
        if (rc < 0) return rc;
    }
    return CAT_Set(rec);
}

int putText(Record *rec, const char *ref, const std::string &text) {
    return text.empty() ? 0 : RCS_Put(rec, ref, text.c_str());
}

// "NEW": an empty order of the title with the defaults and the title's texts.
int newOrder(C0501Message &m, Record *rec) {
    // A title that is not stored gets no order.
    {
        if (UTL_SetFile("BIBLS") != 0 || m.doc_number <= 0) return PURVEYOR_E_NOTFOUND;
        OwnedRecord title;
        int rc = UTL_ReadRecord(static_cast<uint32_t>(m.doc_number), &title.rec);
        UTL_SetFile("ORDER");
        if (rc != 0) return rc;
    }
    int rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    if ((rc = defaults(rec)) < 0) return rc;
    char key[16];
    std::snprintf(key, sizeof key, "%09ld", static_cast<long>(m.doc_number));
    std::string suffix(m.order_number_suffix);
    while (!suffix.empty() && suffix.back() == ' ')
        suffix.pop_back();
    for (char &c : suffix)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string type(m.order_type);
    const std::pair<const char *, std::string> values[] = {
        {"100", type},
        {"BIB", key},
        {"117", ACQO_TitleText(m.doc_number, "PURVEYORTIT", 100)},
        {"107", ACQO_TitleText(m.doc_number, "PURVEYORISBN", 100)},
        {"204$s", "-"},
        {"126", "N"},
        {"128", "N"},
        {"113", "N"},
        {"101", suffix},
    };
    UTL_SetFile("ORDER");
    for (const auto &v : values)
        if ((rc = putText(rec, v.first, v.second)) < 0) return rc;
    return 0;
}

// "DUP": the order given by doc_number and sequence without its numbers, dates, beneficiary,
// approver and claims; it gets a sequence and an order number of its own.
int copyOrder(C0501Message &m, Record *rec) {
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, nullptr, rec);
    if (rc != 0) return rc;
    if ((rc = defaults(rec)) < 0) return rc;
    for (const char *ref : {"105", "124", "BEN", "APP", "112", "138", "SEQ", "127", "139", "149"})
        RCS_Delete(rec, ref);
    // Every claim and every order number goes (the numbers from the last one, so that
    // deleting one does not move another into its place).
    while (RCS_Delete(rec, "150") == 0) {
    }
    for (const char *ref : {"102.3", "102.2", "102.1"})
        RCS_Delete(rec, ref);
    // The order number of the order file's number index is the original's too.
    RCS_Delete(rec, "NUM");
    if ((rc = RCS_Put(rec, "113", "N")) < 0) return rc;
    rec->id = 0;
    return 0;
}

int work(C0501Message &m) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    const char *action = m.header.action;
    const bool fresh = IFC_IsAction(action, "NEW");
    if (!fresh && !IFC_IsAction(action, "DUP")) return 0;
    OwnedRecord rec;
    rc = fresh ? newOrder(m, &rec.rec) : copyOrder(m, &rec.rec);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    ApplDictFile *file = COMM.current_file;
    rc = REC_Prepare(COMM.current_pool->dd_pool, file->dd_file, &rec.rec, 'N');
    if (rc < 0) return rc;
    if ((rc = REC_Insert(COMM.current_pool->dd_pool, file->dd_file, &rec.rec)) != 0) return rc;
    long title = 0, sequence = 0;
    rc = ACC_GetSeq(file, "BIBLS", nullptr, rec.rec.id, &title, &sequence);
    if (rc != 0) return rc;
    m.doc_number = static_cast<int32_t>(title);
    m.sequence = static_cast<int32_t>(sequence);
    ACQO_PlaceOf(static_cast<int32_t>(rec.rec.id), title, &m.line_number, &m.total_no_lines);
    return 0;
}

} // namespace

int IFC_C0501(int32_t &length, char *record) {
    CodecOwned<C0501Message> message(CDC_DescC0501);
    IFC_IniC0501(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0501(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0501(written, out, &message);
    length = written;
    return result;
}
