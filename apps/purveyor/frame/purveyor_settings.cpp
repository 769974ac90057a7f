// Purveyor's working context (purveyor_settings.h).
#include "apps/purveyor/frame/purveyor_settings.h"

#include <algorithm>

#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/text/messages.h"

namespace {

// Holds the library, order, serial record and invoice the user works with in one shared object,
// and loads the last three from the server. Setters that send a request copy the reply into the
// public fields only after it has succeeded, so a failure or a refusal leaves the earlier
// selection standing. Document 0 or an empty vendor clears a selection without a request. The
// constructor reads the user settings from the ini file and the destructor writes them back.
PurveyorSettings *g_settings = nullptr;

constexpr int kAnswerNo = 2;

// The six keys of [General], in the order they are written.
constexpr const char *kSection = "General";
constexpr const char *kFilterKey = "FilterCheckinSublibs";
// Pairs an ini key with the member it fills. Reading and writing both walk the table of these, so
// a flag added there is handled in both directions.
struct FlagKey {
    const char *key;
    bool PurveyorSettings::*field;
};
constexpr FlagKey kFlags[] = {
    {"SerialEnableSchedule", &PurveyorSettings::scheduleEnabled},
    {"SerialEnablePattern", &PurveyorSettings::patternEnabled},
    {"SerialEnableRouting", &PurveyorSettings::routingEnabled},
    {"SerialActivityLogDelete", &PurveyorSettings::logOnDelete},
    {"SerialActivityLogArrive", &PurveyorSettings::logOnArrival},
};

// Takes a null pointer as empty text. The width is applied before the trailing blanks go: with
// width 6, "ABCD  EF" becomes "ABCD  " and then "ABCD". The other order would leave blanks at the
// cut.
std::string Cut(const char *text, size_t width) {
    std::string s = text ? text : "";
    if (s.size() > width) s.resize(width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool Failed(UiWindow *owner, const RequestResult &out) {
    if (out.error_code == 0) return false;
    KeepAndShowRequestResult(owner, out);
    return true;
}

}  // namespace

PurveyorSettings *CurrentPurveyorSettings() { return g_settings; }
void SetCurrentPurveyorSettings(PurveyorSettings *settings) { g_settings = settings; }

PurveyorSettings::PurveyorSettings() { ReadSettings(); }

PurveyorSettings::~PurveyorSettings() { WriteSettings(); }

void PurveyorSettings::ReadSettings() {
    char filter[1001] = {};
    ReadProgramZadIviSetting(kSection, kFilterKey, "", filter, sizeof filter, 0, false);
    filterCheckinSublibs = filter;
    for (const FlagKey &flag : kFlags) {
        char value[2] = {};
        ReadProgramZadIviSetting(kSection, flag.key, "Y", value, sizeof value, 1, true);
        this->*flag.field = value[0] == 'Y' || value[0] == 'y';
    }
}

void PurveyorSettings::WriteSettings() const {
    WriteProgramZadIviSetting(kSection, kFilterKey, filterCheckinSublibs.c_str());
    for (const FlagKey &flag : kFlags) WriteProgramZadIviSetting(kSection, flag.key, this->*flag.field ? "Y" : "N");
}

void PurveyorSettings::SetRelations(const std::vector<std::string> &codes) {
    relations.clear();
    for (const std::string &code : codes) {
        // Codes after the 200th are dropped; the others are cut to 5 characters, the width
        // SetLibrary keeps too.
        if (int(relations.size()) == kRelationSlots) break;
        relations.push_back(Cut(code.c_str(), 5));
    }
    relationCount = int(relations.size());
}

bool PurveyorSettings::IsRelation(const std::string &code) const {
    if (code.empty()) return false;
    // relationCount is a public field, so the search is bounded by the smaller of it and the
    // vector's size: a count of 9 over 3 codes looks at 3.
    return std::find(relations.begin(), relations.begin() + std::min<size_t>(relationCount, relations.size()), code) !=
           relations.begin() + std::min<size_t>(relationCount, relations.size());
}

int PurveyorSettings::SetCurrentOrder(int32_t document, int32_t sequence) {
    if (document == 0) {
        orderDocument = 0;
        orderSequence = kNone;
        orderKind.clear();
        orderNumber.clear();
        orderText.clear();
        return 0;
    }
    RequestC0506 &request = *RequestC0506::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library, document, sequence);
    wait.End();
    if (Failed(owner, out)) return 0;
    const auto &m = request.Record().Msg();
    orderDocument = document;
    orderSequence = sequence;
    orderKind = Cut(m.order_type, 1);
    orderNumber = Cut(m.order_number, 30);
    orderText = Cut(m.title_info, 200);
    return 1;
}

int PurveyorSettings::SetSerial(int32_t document) {
    if (document == 0) {
        serialDocument = serialKey1 = serialKey2 = serialItem = 0;
        serialText.clear();
        return 0;
    }
    RequestC0339 &request = *RequestC0339::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library, document, 0);
    wait.End();
    if (Failed(owner, out)) return 0;
    serialDocument = document;
    // The keys and the item belong to the earlier selection, so loading drops them even for the
    // same document; SetSerialWithKey puts the keys back.
    serialKey1 = serialKey2 = serialItem = 0;
    serialText = Cut(request.Record().Msg().bar_text, 200);
    return 1;
}

int PurveyorSettings::SetSerialWithKey(int32_t document, int32_t item_sequence) {
    if (document == 0) return SetSerial(0);
    // The keys and the comparison must be taken before SetSerial, which overwrites what they read.
    // From document 7 with keys 3 and 4, a call with (7, 15) ends with keys 3 and 4 and item 15; a
    // call with (8, 15) ends with both keys 0 and item 15.
    int32_t key1 = serialKey1, key2 = serialKey2;
    bool same = document == serialDocument;
    if (SetSerial(document) != 1) return 0;
    if (same) {
        serialKey1 = key1;
        serialKey2 = key2;
    }
    serialItem = item_sequence != 0 && item_sequence != -1 ? item_sequence : 0;
    return 1;
}

int PurveyorSettings::SetSerialSelection(int32_t document, int32_t key1, int32_t key2) {
    if (document == 0) return SetSerial(0);
    serialDocument = document;
    // Key 2 counts only together with key 1: (7, -1, 4) stores 0 and 0, while (7, 3, 4) stores 3
    // and 4.
    if (key1 == 0 || key1 == -1) {
        serialKey1 = serialKey2 = 0;
    } else {
        serialKey1 = key1;
        serialKey2 = key2;
    }
    return 1;
}

int PurveyorSettings::SetInvoice(const std::string &vendor, const std::string &invoice) {
    if (vendor.empty()) {
        invoiceVendor.clear();
        invoiceNumber.clear();
        invoiceText.clear();
        invoiceCreated = false;
        return 0;
    }
    RequestC0510 &request = *RequestC0510::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // This call passes false and only looks the invoice up; creating it waits for the user's
    // answer below.
    request.GetInvoice(out, library, vendor, invoice, false, "");
    wait.End();
    if (Failed(owner, out)) return 0;
    bool created = false;
    if (!request.InvoiceExists()) {
        if (ShowMessage(owner, "InvoiceCreate", "s s", {vendor, invoice}) == kAnswerNo) return 0;
        char department[21] = {};
        ReadProgramSetting("Invoice", "ApprovalDep", "", department, sizeof department, 0, false);
        ServerWaitScope wait;
        request.GetInvoice(out, library, vendor, invoice, true, department);
        wait.End();
        if (Failed(owner, out)) return 0;
        created = true;
    }
    std::string note = request.VendorNoteText().substr(0, 2000);
    while (!note.empty() && note.back() == ' ') note.pop_back();
    if (!note.empty() && ShowMessage(owner, "InvoiceVendorNote", "s", {note}) == kAnswerNo) {
        // Only an invoice made by this call is deleted again; one that existed before stays on the
        // server. A failed deletion is shown, but the result is 0 either way.
        if (created) {
            RequestResult gone;
            ServerWaitScope wait;
            RequestC0511::Instance()->Delete(gone, library, vendor, invoice);
            wait.End();
            Failed(owner, gone);
        }
        return 0;
    }
    // The cast keeps a state above 127 positive where char is signed: byte 0xE9 gives 233, not
    // -23.
    int status = int(static_cast<unsigned char>(request.InvoiceState()));
    if (request.InvoiceDenied()) ShowMessage(owner, "InvoiceDenied", "c", {status});
    else if (request.InvoiceFrozen()) ShowMessage(owner, "InvoiceFreeze", "c", {status});
    invoiceVendor = vendor.substr(0, 20);
    invoiceNumber = invoice.substr(0, 30);
    invoiceCreated = created;
    invoiceText = Cut(request.Record().Msg().invoice_info, 200);
    return 1;
}
