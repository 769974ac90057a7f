// C0503: the order record of the order form. "GET" reads an order into the message,
// "CORRECT" checks its parties and computes its prices without storing anything, "REPLACE"
// checks, prices and stores it: the status change, on the first save the log entries, the
// items and the hold of the person it is for, and the encumbrance on its budget.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/hold.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/acq.h"
#include "server/services/cur.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;
using purveyor_detail::KeepFile;

constexpr const char *kCheck = "FIX_CHECK_ERROR";
constexpr int kNoUser = 206, kNoVendor = 207, kVendorInactive = 223, kVendorSublib = 225;
constexpr int kNoBudget = 226, kBudgetSublib = 227, kDuplicate = 201;
constexpr int kHoldRefused = 190; // C05: the hold for the order's person was not placed

void setText(char *target, size_t size, const std::string &value) {
    std::snprintf(target, size, "%s", value.c_str());
}

// The message's table with the title link taken out: an order's title is its access key,
// which the handler keeps apart from the fields it stores.
std::vector<FixedField> orderTable() {
    std::vector<FixedField> rows;
    const C0503Message *m = IFC_GetReqC0503();
    for (FixedField *row = IFC_GetFixC0503(); row->value != nullptr; ++row) {
        rows.push_back(*row);
        if (row->value == &m->bib_link) rows.back().ref = nullptr;
    }
    rows.push_back(FixedField{});
    return rows;
}

int controlOf(FixedField *table, const void *value) {
    FixedField *row = FIX_LookFor(table, value);
    return row != nullptr ? row->control_id : 0;
}

// The record number of a user given as decimal text: > 0, or 0 when it is not one.
long userNumber(const std::string &text) {
    if (text.empty() || text.size() > 9) return 0;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::strtol(text.c_str(), nullptr, 10);
}

// The name of the stored user, or false when there is none.
bool userName(long number, std::string *name) {
    KeepFile keep;
    if (number <= 0 || UTL_SetFile("USERS") != 0) return false;
    OwnedRecord user;
    if (UTL_ReadRecord(static_cast<uint32_t>(number), &user.rec) != 0) return false;
    std::string n = field(&user.rec, "102", 100);
    if (n.empty()) {
        n = field(&user.rec, "NAM$a", 100);
        std::string first = field(&user.rec, "NAM$b", 100);
        if (!first.empty()) n += ", " + first;
    }
    if (name != nullptr) *name = n.substr(0, 100);
    return true;
}

// The party checks of CORRECT and REPLACE; false after the first failure, whose warning is in
// the header. *vendor: the vendor's record number.
bool partiesPass(C0503Message &m, FixedField *table, int32_t *vendor) {
    KeepFile keep;
    auto warn = [&](int number, const void *value) {
        UTL_Warning(&m.header, kCheck, number, controlOf(table, value));
        return false;
    };
    m.f112[0] = 0;
    const std::string target = STR_Trim(m.ben_link);
    if (!target.empty()) {
        std::string name;
        if (!userName(userNumber(target), &name)) return warn(kNoUser, m.ben_link);
        setText(m.f112, sizeof m.f112, name);
    }
    const std::string approver = STR_Trim(m.app_link);
    if (!approver.empty() && !userName(userNumber(approver), nullptr))
        return warn(kNoUser, m.app_link);
    const std::string vendorCode = STR_Trim(m.f118);
    int32_t vid = 0;
    if (vendorCode.empty() || PURVEYOR_GetVendor(vendorCode.c_str(), &vid) != 0 || vid <= 0)
        return warn(kNoVendor, m.f118);
    {
        if (UTL_SetFile("VENDR") != 0) return warn(kNoVendor, m.f118);
        OwnedRecord v;
        if (UTL_ReadRecord(static_cast<uint32_t>(vid), &v.rec) != 0) return warn(kNoVendor, m.f118);
        std::string name = field(&v.rec, "102", 150);
        if (name.empty()) name = field(&v.rec, "NAM", 150);
        setText(m.f119, sizeof m.f119, name);
        if (field(&v.rec, "104", 2) != "AC") return warn(kVendorInactive, m.f118);
    }
    const std::string sub = STR_Trim(m.sub_library);
    if (PURVEYOR_CheckSublib("VENDR", vid, sub.c_str()) != 1) return warn(kVendorSublib, m.f118);
    *vendor = vid;
    const std::string budget = STR_Trim(m.bud_a);
    if (budget.empty()) return true;
    int32_t bid = 0;
    if (PURVEYOR_GetBudget(budget.c_str(), &bid) != 0 || bid <= 0) return warn(kNoBudget, m.bud_a);
    if (PURVEYOR_CheckSublib("BUDGT", bid, sub.c_str()) != 1) return warn(kBudgetSublib, m.bud_a);
    return true;
}

// The prices from unit price, units, list price and terms, in whole hundredths.
void computePrices(C0503Message &m) {
    const int64_t unit = ACQU_Cents(m.f130, 10);
    const int64_t units = m.f129;
    char total[16];
    std::snprintf(total, sizeof total, "%-11s", ACQO_CentsText(unit >= 0 ? unit * units : 0).c_str());
    setText(m.f131, sizeof m.f131, total);
    int64_t listed = BDT_Cents(m.f132);
    if (listed == 0 || unit >= 0) listed = unit;
    if (listed < 0) {
        m.f132 = m.f133 = m.f134 = 0.0;
        return;
    }
    int64_t price = listed * units;
    int64_t terms = 0;
    ACQU_MulDiv(price, BDT_Cents(m.f204_p), 4, &terms);
    price += m.f204_s[0] == '-' ? -terms : terms;
    int64_t local = BDT_Cents(m.f134);
    const std::string currency = STR_Trim(m.cur_a);
    if (currency.empty() || currency == CUR_Standard()) {
        local = price;
    } else {
        double converted = 0.0;
        if (CUR_CalcD(static_cast<double>(price) / 100.0, &converted, currency.c_str(),
                      ACQO_Today().c_str()) == 0)
            local = BDT_Cents(converted);
    }
    m.f132 = static_cast<double>(listed) / 100.0;
    m.f133 = static_cast<double>(price) / 100.0;
    m.f134 = static_cast<double>(local) / 100.0;
}

// The place of the order among its title's orders.
void place(C0503Message &m, int32_t order) {
    ACQO_PlaceOf(order, m.bib_link, &m.line_number, &m.total_no_lines);
}

int get(C0503Message &m, FixedField *table) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.bib_link, m.sequence, &id, &rec.rec);
    if (rc != 0) return rc;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
    const int32_t title = m.bib_link, sequence = m.sequence;
    if ((rc = FIX_ReadRecord(&rec.rec, table)) < 0) return rc;
    m.bib_link = title;
    m.sequence = sequence;
    if (STR_Trim(m.f102_1).empty()) setText(m.f102_1, sizeof m.f102_1, field(&rec.rec, "101", 30));
    setText(m.title, sizeof m.title, ACQO_TitleText(title, "PURVEYORTIT", 100));
    setText(m.title_alpha, sizeof m.title_alpha, "L");
    setText(m.text_alpha, sizeof m.text_alpha, "L");
    if (STR_Trim(m.f103) == "XXX") setText(m.f103, sizeof m.f103, "NEW");
    if (STR_Trim(m.f116) == "N") setText(m.f116, sizeof m.f116, "-");
    if (STR_Trim(m.f115) == "N") setText(m.f115, sizeof m.f115, "-");
    place(m, id);
    return 0;
}

// Removes an order that was never saved, with what hangs on it; the results do not count.
void dropUnsaved(Record *rec) {
    const int32_t id = static_cast<int32_t>(rec->id);
    UTL_SetFile("ORDER");
    PURVEYOR_DelArrivals(id);
    PURVEYOR_DelBtr(id, "ENC");
    PURVEYOR_DelMex(id);
    PURVEYOR_DelOrderLog(id);
    UTL_SetFile("ORDER");
    if (CHK_Delete(nullptr, rec) == 0) UTL_DeleteRecord(rec);
}

// The invoice state "C" or "D" of an order: "D" when its first invoice line belongs to a
// header in state "P".
const char *invoiceState(int32_t order) {
    KeepFile keep;
    OwnedList lines{OwnedList::Allocated};
    if (UTL_SetFile("ORDER") != 0 || UTL_GetLinkList(static_cast<uint32_t>(order), "INV", nullptr, &lines.list) != 0 ||
        lines.list.count == 0)
        return "C";
    if (UTL_SetFile("INVPY") != 0) return "C";
    OwnedRecord line;
    if (UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[0]), &line.rec) != 0) return "C";
    const long header = std::strtol(field(&line.rec, "IVH$L", 12).c_str(), nullptr, 10);
    if (header <= 0 || UTL_SetFile("INVHD") != 0) return "C";
    OwnedRecord h;
    if (UTL_ReadRecord(static_cast<uint32_t>(header), &h.rec) != 0) return "C";
    return field(&h.rec, "119", 1) == "P" ? "D" : "C";
}

// The items of a new monograph order, one per unit; log "04" with their number.
int createItems(C0503Message &m, int32_t order) {
    if (m.f129 < 1) return 0;
    const std::string unit = ACQO_CentsText(ACQU_Cents(m.f130, 10));
    setText(m.f130, sizeof m.f130, unit);
    KeepFile keep;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    const int handle = ACQU_ParmOpen("ItemDefault");
    char title[16], link[16];
    std::snprintf(title, sizeof title, "%09ld", static_cast<long>(m.bib_link));
    std::snprintf(link, sizeof link, "%ld", static_cast<long>(order));
    const std::pair<const char *, std::string> values[] = {
        {"105", STR_Trim(m.f137)}, {"A86", unit}, {"A97", "01"},
        {"BIB", title},           {"ORD$L", link}, {"SUB", STR_Trim(m.sub_library)},
    };
    int made = 0;
    for (int i = 0; rc == 0 && i < m.f129; ++i) {
        OwnedRecord item;
        if ((rc = REC_Init(&item.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) break;
        for (const auto &v : values)
            if (rc == 0 && !v.second.empty()) rc = RCS_Put(&item.rec, v.first, v.second.c_str());
        if (rc == 0) rc = CAT_Set(&item.rec);
        if (rc < 0) break;
        UTL_SetFile("ITEMS");
        PURVEYOR_ItemDefaults(handle, &item.rec);
        ApplDictFile *file = COMM.current_file;
        rc = REC_Prepare(COMM.current_pool->dd_pool, file->dd_file, &item.rec, 'N');
        if (rc < 0) break;
        DataBuffer events{};
        STA_Prepare("NEW", file, &item.rec, &events);
        rc = REC_Insert(COMM.current_pool->dd_pool, file->dd_file, &item.rec);
        if (rc == 0) {
            STA_Count(&events);
            ++made;
        } else {
            STA_Free(&events);
        }
    }
    if (handle > 0) ACQU_ParmClose(handle);
    if (rc != 0) return rc;
    if (made > 0) {
        std::string text = GTX_Text("Text", "OL103");
        size_t at = text.find("&1");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(made));
        return PURVEYOR_OrderLog(order, "04", text.c_str(), nullptr);
    }
    return 0;
}

std::string guiText(const char *key, const std::string &p1) {
    std::string text = GTX_Text("Text", key);
    size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, p1);
    return text;
}

int replace(C0503Message &m, FixedField *table) {
    OwnedRecord stored;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.bib_link, m.sequence, &id, &stored.rec);
    if (rc != 0) return rc;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &stored.rec);
    const std::string before = field(&stored.rec, "103", 3);
    const bool firstSave = before == "XXX";
    // The user must be allowed to act for the sublibrary sent and for the order's own one.
    if (UTL_CheckSubPerm(STR_Trim(m.sub_library).c_str()) < 0 ||
        UTL_CheckSubPerm(field(&stored.rec, "SUB", 5).c_str()) < 0) {
        if (firstSave) dropUnsaved(&stored.rec);
        return REC_E_PERM;
    }
    // "-" and "+" mark states that the user may not change: the stored ones stand.
    const std::string arrival = STR_Trim(m.f116), invoice = STR_Trim(m.f115);
    if (arrival == "-" || arrival == "+") setText(m.f116, sizeof m.f116, field(&stored.rec, "116", 1));
    const std::string storedInvoice = field(&stored.rec, "115", 1);
    if (invoice == "-" || invoice == "+")
        setText(m.f115, sizeof m.f115, storedInvoice);
    else if (invoice == "C" && storedInvoice == "D")
        setText(m.f115, sizeof m.f115, "D");
    int32_t vendor = 0;
    if (!partiesPass(m, table, &vendor)) return 0;
    char vendorLink[16];
    std::snprintf(vendorLink, sizeof vendorLink, "%09ld", static_cast<long>(vendor));
    if ((rc = RCS_Put(&stored.rec, "VDR$L", vendorLink)) < 0) return rc;
    computePrices(m);
    std::string status = STR_Trim(m.f103);
    // The form shows an order never saved as "NEW".
    const bool changed = status != before && !(firstSave && status.empty());
    if (changed) {
        UTL_SetFile("ORDER");
        if ((rc = PURVEYOR_SetOrderStat(0, 0, &stored.rec, status.c_str())) != 0) return rc;
    }
    setText(m.f105, sizeof m.f105, field(&stored.rec, "105", 8));
    setText(m.f104, sizeof m.f104, field(&stored.rec, "104", 8));
    if (ACQO_Date(m.f127).empty()) setText(m.f127, sizeof m.f127, field(&stored.rec, "127", 8));
    const std::string inv = STR_Trim(m.f115);
    if (inv == "C" || inv == "D") setText(m.f115, sizeof m.f115, invoiceState(id));
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    FIX_SetCurlen(table);
    rc = FIX_CSUpdateRecord(&stored.rec, table, &m.header, "UPD");
    if (rc == FIX_E_DUPLICATE) {
        UTL_Warning(&m.header, kCheck, kDuplicate, 1);
        return 0;
    }
    if (rc < 0) return rc;
    if (m.header.error_code != 0 || rc > 0) return 0;
    if (firstSave) {
        if ((rc = PURVEYOR_OrderLog(id, "03", GTX_Text("Text", "OL100"), nullptr)) != 0) return rc;
        if (STR_Trim(m.f100) == "M" && STR_Trim(m.f136) == "Y" && (rc = createItems(m, id)) != 0)
            return rc;
        const std::string target = STR_Trim(m.ben_link);
        if (!target.empty() && STR_Trim(m.f113) == "R") {
            const long person = userNumber(target);
            if (person <= 0) return PURVEYOR_E_NOTFOUND;
            // The hold is placed with every check of a hold: the borrower's (right, expiry,
            // limits, a hold he has already) and the items'. A refusal leaves the order stored
            // and comes back as a warning. The shared hold record starts empty for each step,
            // as it does for a hold request, so that nothing of an earlier request goes in.
            UTL_OpenErrInfo("C04");
            char name[101] = "", barcode[31] = "";
            HOLD_InitRec();
            int hold = HOLD_Check(0, m.bib_link, 0, person, nullptr, nullptr, name, barcode, nullptr);
            if (hold == 0) {
                HOLD_InitRec();
                hold = HOLD_Create(0, nullptr, m.bib_link, 0, person, nullptr);
            }
            if (hold == 0) {
                rc = PURVEYOR_OrderLog(id, "04", guiText("OL115", STR_Trim(m.f112)).c_str(), nullptr);
                if (rc != 0) return rc;
            } else {
                UTL_Warning(&m.header, "C05", kHoldRefused, controlOf(table, m.ben_link));
                // The hold checks' own reason, when they gave one, follows the warning.
                std::string reason = UTL_ErrInfoText();
                UTL_OpenErrInfo("C05");
                if (!reason.empty()) {
                    std::string text = std::string(m.header.error_text) + ": " + reason;
                    setText(m.header.error_text, sizeof m.header.error_text, text);
                }
            }
        }
    }
    UTL_SetFile("ORDER");
    const std::string budget = STR_Trim(m.bud_a);
    const bool cancelled = status == "VC" || status == "LC";
    const std::string finalInvoice = STR_Trim(m.f115);
    if (!budget.empty() &&
        (firstSave || !(cancelled || finalInvoice == "C" || finalInvoice == "D"))) {
        OwnedRecord now;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &now.rec)) != 0) return rc;
        BudgetTransaction e;
        BDT_Init(&e);
        std::snprintf(e.kind, sizeof e.kind, "ENC");
        std::snprintf(e.budget_code, sizeof e.budget_code, "%s", budget.c_str());
        std::snprintf(e.currency, sizeof e.currency, "%s", field(&now.rec, "CUR$a", 3).c_str());
        std::snprintf(e.vendor_code, sizeof e.vendor_code, "%s", field(&now.rec, "118", 30).c_str());
        std::snprintf(e.order_number, sizeof e.order_number, "%s", field(&now.rec, "102.1", 30).c_str());
        e.title_number = m.bib_link;
        e.order_sequence = m.sequence;
        e.order_id = id;
        e.amount = m.f133;
        e.always_new = firstSave ? 1 : 0;
        if ((rc = BDT_Put(&e)) != 0) return rc;
    }
    UTL_SetFile("ORDER");
    if (!firstSave && changed) {
        rc = PURVEYOR_OrderLog(id, "01", guiText("OL101", status).c_str(), nullptr);
        if (rc != 0) return rc;
    }
    place(m, id);
    return 0;
}

int work(C0503Message &m, FixedField *table) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    const char *action = m.header.action;
    if (IFC_IsAction(action, "GET")) return get(m, table);
    if (IFC_IsAction(action, "CORRECT")) {
        int32_t vendor = 0;
        if (partiesPass(m, table, &vendor)) computePrices(m);
        return 0;
    }
    if (IFC_IsAction(action, "REPLACE")) return replace(m, table);
    return 0;
}

} // namespace

int IFC_C0503(int32_t &length, char *record) {
    C0503Message *m = IFC_GetReqC0503();
    IFC_IniC0503(m);
    FIX_ClearAll(IFC_GetFixC0503());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0503(remaining, in, m);
    ACQO_NoZeroDates({m->f002, m->f104, m->f003, m->f105, m->f127, m->f143, m->f144, m->f145});
    std::vector<FixedField> table = orderTable();
    UTL_OpenErrInfo("C05");
    int result = work(*m, table.data());
    if (m->f146 == 0) m->f146 = 1;
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0503(written, out, m);
    length = written;
    return result;
}
