// C0508: the printouts of an order: its information sheet ("P-INFO"), the order letter that
// sends it to its vendor ("P-VENDOR": "RSV" to "SV") and the cancellation letter ("P-CANCEL":
// "SV" to "LC"). Each goes to a print file in Server's temporary print directory, whose name
// the reply carries.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

constexpr int kNoTransactions = 103, kNotCovered = 104, kByList = 105, kByEdi = 106;
constexpr int kCancelNotSent = 110, kNotReady = 111, kSent = 113, kVendorCancelled = 114;
constexpr int kLibraryCancelled = 115, kClosed = 116;

std::string statusText(const char *status) {
    std::string text = GTX_Text("Text", "OL101");
    size_t at = text.find("&1");
    if (at != std::string::npos) text.replace(at, 2, status);
    return text;
}

// The new status stored on the order with its log entry "01".
int moveTo(C0508Message &m, int32_t order, const char *status) {
    int rc = PURVEYOR_SetOrderStat(m.doc_number, m.sequence, nullptr, status);
    if (rc != 0) return rc;
    UTL_SetFile("ORDER");
    return PURVEYOR_OrderLog(order, "01", statusText(status).c_str(), nullptr);
}

// The letter of the form to the order's vendor: mailed when the vendor takes its orders by
// e-mail, in the vendor's language.
int letter(C0508Message &m, Record *order, const char *form) {
    const char *email = nullptr, *language = nullptr;
    int rc = PURVEYOR_VendorLetterInfo(order, 0, 0, &email, &language);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    if ((rc = ACQO_PrintFile(m.prtfile, m.prtfile, sizeof m.prtfile)) != 0) return rc;
    if ((rc = XPRT_Open(nullptr, form)) != 0) return rc;
    if (email != nullptr && email[0] != 0) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language != nullptr && language[0] != 0)
        XPRT_Param(XPRT_OPT_LANGUAGE, const_cast<char *>(language));
    rc = XPRT_Record(static_cast<int32_t>(order->id), order, form);
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// The budget check of the order's encumbrances: 0, 103 without any, 104 when one is not
// covered or the list cannot be read.
int budgetCheck(int32_t order) {
    OwnedList transactions{OwnedList::Allocated};
    if (UTL_SetFile("ORDER") != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(order), "BTR", nullptr, &transactions.list) != 0)
        return kNotCovered;
    if (transactions.list.count == 0) return kNoTransactions;
    for (uint32_t i = 0; i < transactions.list.count; ++i) {
        if (UTL_SetFile("BUDTR") != 0) return kNotCovered;
        OwnedRecord tr;
        if (UTL_ReadRecord(static_cast<uint32_t>(transactions.list.ids[i]), &tr.rec) != 0) return kNotCovered;
        const int32_t budget = static_cast<int32_t>(std::strtol(field(&tr.rec, "BUD$L", 12).c_str(), nullptr, 10));
        std::string amount = field(&tr.rec, "222", 14);
        size_t start = amount.find_first_not_of(' ');
        amount = start == std::string::npos ? "" : amount.substr(start);
        for (char &c : amount)
            if (c == ',') c = '.';
        const double value = std::strtod(amount.c_str(), nullptr);
        if (BUD_Check(budget, nullptr, "ENC", value) != 0) return kNotCovered;
    }
    return 0;
}

int sendOrder(C0508Message &m, int32_t id, Record *order) {
    const std::string status = field(order, "103", 3);
    if (status != "RSV") {
        if (status == "SV") return kSent;
        if (status == "VC") return kVendorCancelled;
        if (status == "LC") return kLibraryCancelled;
        if (status == "CLS") return kClosed;
        return kNotReady;
    }
    const char *check = PAR_GetString(PAR_MAINSET, "Acquisition", "CheckBudget");
    if (check != nullptr && std::toupper(static_cast<unsigned char>(check[0])) == 'Y') {
        int failed = budgetCheck(id);
        if (failed != 0) {
            UTL_SetFile("ORDER");
            int rc = PURVEYOR_SetOrderStat(m.doc_number, m.sequence, nullptr, "IP");
            return rc != 0 ? rc : failed;
        }
    }
    const std::string way = field(order, "120", 2);
    if (way == "LE") {
        int rc = letter(m, order, "ORDLETT");
        if (rc != 0) return rc;
        return moveTo(m, id, "SV");
    }
    // Orders sent by list or EDI stay "RSV": nothing changes, nothing is logged.
    if (way == "LI") return kByList;
    if (way == "ED") return kByEdi;
    return 0;
}

int work(C0508Message &m) {
    const char *action = m.header.action;
    const bool info = IFC_IsAction(action, "P-INFO"), send = IFC_IsAction(action, "P-VENDOR");
    const bool cancel = IFC_IsAction(action, "P-CANCEL");
    if (!info && !send && !cancel) return 0;
    OwnedRecord order;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, &id, &order.rec);
    if (rc != 0) return rc;
    if (info) {
        if ((rc = ACQO_PrintFile(m.prtfile, m.prtfile, sizeof m.prtfile)) != 0) return rc;
        UTL_SetFile("ORDER");
        return XPRT_Record(id, nullptr, "ORDPRINFO");
    }
    if (send) return sendOrder(m, id, &order.rec);
    if (field(&order.rec, "103", 3) != "SV") return kCancelNotSent;
    if ((rc = letter(m, &order.rec, "ORDCANCEL")) != 0) return rc;
    return moveTo(m, id, "LC");
}

} // namespace

int IFC_C0508(int32_t &length, char *record) {
    CodecOwned<C0508Message> message(CDC_DescC0508);
    IFC_IniC0508(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0508(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0508(written, out, &message);
    length = written;
    return result;
}
