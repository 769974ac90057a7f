// C1304: the self-check machine's renew all. Every loan of the borrower is renewed where the
// renewal rules allow it; the reply lists the renewed and the refused loans ("SIPLOANS") and
// ends its message lines with the summary line (message 158 of "C04").
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/sip.h"
#include "server/services/utl.h"

namespace {

constexpr int kSummary = 158;

int listLoans(const std::vector<long> &loans, DataBuffer *out, int32_t *count) {
    ResultSet set{};
    int rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = SET_Prepare(&set);
    for (size_t i = 0; rc == 0 && i < loans.size(); ++i)
        if (LST_Put(&set.ids, static_cast<uint32_t>(loans[i])) != 0) rc = -451;
    int lines = static_cast<int>(loans.size());
    if (rc == 0) rc = FRM_List(&set, "SIPLOANS", 1, out, &lines, ' ');
    SET_Free(&set);
    *count = lines;
    return rc;
}

void replaceAll(std::string &text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void summary(C1304Message *m, size_t renewed, size_t total) {
    std::string text = MSG_Text("C04", kSummary);
    if (text.size() > 100) text.resize(100);
    replaceAll(text, "&1", std::to_string(renewed));
    replaceAll(text, "&2", std::to_string(total));
    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    if (form == nullptr) return;
    DataBuffer value{};
    MEM_DataMoveX(&value, static_cast<uint32_t>(text.size()), 128, text.data());
    const DataBuffer *values[] = {&value};
    if (WIN_Line(&m->info_lines, form, 1, 1, values, nullptr) == 0) m->no_lines += 1;
    MEM_DataFree(&value);
}

int renewAll(C1304Message *m) {
    SipBorrower ben;
    int lines = 0;
    int rc = SIP_PatronCheck(m->patron_id, m->patron_password, CIU_CHECK_RENEWAL, &ben,
                             &m->info_lines, &lines);
    m->patron_number = static_cast<int32_t>(ben.id);
    m->no_lines = lines;
    if (rc != 0) return rc;
    IdList links{};
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(ben.id), "VBU", nullptr, &links);
    if (rc < 0) {
        LST_Free(&links);
        return rc;
    }
    std::vector<long> loans(links.ids, links.ids + links.count);
    LST_Free(&links);
    std::vector<long> renewed, refused;
    rc = 0;
    for (long loan : loans) {
        // The loan record is numbered like its item.
        SipItem item;
        item.id = loan;
        int one = UTL_SetFile("ITEMS");
        if (one == 0) one = ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(loan),
                                       &item.title, &item.sequence);
        if (one == 0 && SIP_ItemHasHolds(item)) one = SIP_HOLDS_WAITING;
        Record rec{};
        if (one == 0) one = SIP_RenewalChecks(item, ben, 0, &rec);
        bool done = false;
        if (one == 0) one = SIP_Renew(item, ben, &rec, &done);
        REC_Free(&rec);
        if (one == 0) renewed.push_back(loan);
        else if (one > 0) refused.push_back(loan);
        else {
            rc = one;
            break;
        }
    }
    int listed = 0;
    if (!refused.empty()) {
        listed = listLoans(refused, &m->unrenewed_items, &m->unrenewed_count);
        if (listed != 0) rc = listed;
    }
    if (!renewed.empty()) {
        listed = listLoans(renewed, &m->renewed_items, &m->renewed_count);
        if (listed != 0) rc = listed;
    }
    summary(m, renewed.size(), loans.size());
    return rc;
}

} // namespace

int IFC_C1304(int32_t &length, char *record) {
    C1304Message *m = IFC_GetReqC1304();
    MEM_DataFree(&m->info_lines);
    MEM_DataFree(&m->renewed_items);
    MEM_DataFree(&m->unrenewed_items);
    IFC_IniC1304(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC1304(remaining, in, m, 0);
    if (result == 0) result = renewAll(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C13", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC1304(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->info_lines);
    MEM_DataFree(&m->renewed_items);
    MEM_DataFree(&m->unrenewed_items);
    return result;
}
