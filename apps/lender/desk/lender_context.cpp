// The circulation context (lender_context.h).
#include "apps/lender/desk/lender_context.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "client/controls/request_fields.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/request_base.h"

namespace {

// Not owned here: the main frame registers its context after making it and unregisters it before
// destroying it.
LenderContext *g_context = nullptr;

std::string ReadSetting(bool zadivi, const char *section, const char *key, const char *fallback,
                        int size, bool exact) {
    std::string out(size_t(size), '\0');
    // An empty value counts as missing: the default applies (minimum length 1).
    if (zadivi) ReadProgramZadIviSetting(section, key, fallback, out.data(), size, 1, exact);
    else ReadProgramSetting(section, key, fallback, out.data(), size, 1, exact);
    // The zeroed buffer is cut at its first zero byte, so "ITEM" read into 21 bytes leaves a
    // string of 4. A buffer without a zero keeps its full length.
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    return out;
}

// The result of a request kept as the program's last one; a failure shown over owner.
int Finish(UiWindow *owner, RequestResult &out, bool show) {
    // Stored before the code is tested, so a success replaces an earlier failure too.
    LastRequestResult = out;
    if (out.error_code != 0 && show) ShowRequestResult(owner, out);
    return out.error_code;
}

}  // namespace

LenderContext *CurrentLenderContext() { return g_context; }
void SetCurrentLenderContext(LenderContext *context) { g_context = context; }

LenderContext::LenderContext() {
    itemSortType = ReadSetting(true, "ItemList", "ItemSortType", "ITEM", 21, false);
    loanSortType = ReadSetting(true, "ItemList", "LoanSortType", "LOAN", 21, false);
    // The file holds "0" or "1" while the member is 1 or 2: a text beginning with 1 gives 2,
    // everything else gives 1. The destructor maps it back, so both places must change together.
    filterType = ReadSetting(true, "ItemList", "FilterType", "0", 21, false)[0] == '1' ? 2 : 1;
    std::string manual = ReadSetting(false, "Lost", "ManualReplacement", "N", 2, true);
    manualReplacement = manual == "Y" || manual == "y";
}

LenderContext::~LenderContext() {
    WriteProgramZadIviSetting("ItemList", "ItemSortType", itemSortType.c_str());
    WriteProgramZadIviSetting("ItemList", "LoanSortType", loanSortType.c_str());
    WriteProgramZadIviSetting("ItemList", "FilterType", filterType == 2 ? "1" : "0");
    // A context that was never registered, or was replaced, leaves the pointer alone.
    if (g_context == this) g_context = nullptr;
}

bool LenderContext::IsLinked(const std::string &code) const {
    for (const auto &c : linked)
        if (c == code) return true;
    return false;
}

// Leading blanks are skipped and digits are read up to the first other character, so "  123" gives
// "00000000123!". A text that starts with anything else, a sign included, gives an empty id.
std::string LenderContext::PatronIdOf(const std::string &number) {
    const char *p = number.c_str();
    while (*p == ' ') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return "";
    char id[24];
    std::snprintf(id, sizeof id, "%011ld!", std::strtol(p, nullptr, 10));
    return id;
}

int LenderContext::LoadPatron(UiWindow *owner, const std::string &lib, const std::string &key) {
    RequestC0463 &request = *RequestC0463::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, lib, key);
    // The wait ends before Finish, which may show a message over owner.
    wait.End();
    if (Finish(owner, out, true) != 0) return out.error_code;
    patronKey = key.substr(0, 100);
    patronBarcode = request.Barcode();
    patronId = request.BorId();
    patronTitle = request.Title();
    patronName = request.Name();
    patronBarText = request.BarText();
    patronPicture = request.PictureFileName();
    patronEmail = request.Email();
    pictureChanged = false;
    // The override list lives in the shared request object and not in this context, so it has to
    // be emptied separately for the new patron.
    RequestC0445::Instance()->ClearOverrides();
    return 0;
}

int LenderContext::LoadPatronById(UiWindow *owner, const std::string &lib, const std::string &number) {
    return LoadPatron(owner, lib, PatronIdOf(number));
}

void LenderContext::ClearPatron() {
    patronKey.clear();
    patronBarcode.clear();
    patronId.clear();
    patronTitle.clear();
    patronName.clear();
    patronBarText.clear();
    patronPicture.clear();
    patronEmail.clear();
    pictureChanged = false;
    // Here -1 means no selection, whereas ClearItem resets its numbers to 0, the value
    // IsItemLoaded tests for.
    loanPosition = loanDocument = loanSequence = -1;
    renewPosition = renewDocument = renewSequence = -1;
    renewLines.clear();
    renewCounter = 0;
}

// Runs only after a successful reply. The key is the text the item was asked by, so itemKey and
// itemBarcode can differ after a call-number look-up.
void LenderContext::TakeItemReply(const std::string &key) {
    const RequestC0461 &reply = *RequestC0461::Instance();
    itemKey = key.substr(0, 100);
    itemBarcode = reply.Barcode();
    docNumber = reply.DocNumber();
    itemSequence = reply.ItemSequence();
    spareNumber = reply.SpareNumber();
    // Only 'N' counts as not on loan: 'A' gives onLoan true with the letter A, 'N' gives false
    // with a blank.
    onLoan = reply.Status() != 'N';
    loanLetter = onLoan ? reply.Status() : ' ';
    itemText1 = reply.Text1();
    itemText2 = reply.Text2();
    itemBarText = reply.BarText();
}

int LenderContext::FindItem(UiWindow *owner, const std::string &lib, const std::string &text) {
    // A text of 40 characters is looked up as a barcode by its first 30, as a call number by all
    // 40, and is kept whole as the key.
    std::string cut = text.substr(0, kItemKeyCut);
    // The parameter's failure is neither shown nor does it stop the look-up.
    RequestResult param;
    ServerWaitScope wait;
    RequestC0151::Instance()->GetParameter(param, lib, kBarcodeOrCallNumber);
    wait.End();
    // The error code is tested first, so the value is not read after a failed request.
    bool by_call_number = param.error_code == 0 && RequestC0151::Instance()->Value()[0] == 'Y';
    RequestC0461 &request = *RequestC0461::Instance();
    RequestResult out;
    ServerWaitScope wait2;
    request.ByBarcode(out, lib, cut);
    wait2.End();
    // The second request writes into the same result, so a hit by call number counts as a success
    // although the barcode failed.
    if (out.error_code != 0 && by_call_number) {
        ServerWaitScope wait;
        request.ByCallNo(out, lib, text);
    }
    if (Finish(owner, out, true) != 0) return out.error_code;
    TakeItemReply(text);
    return 0;
}

int LenderContext::LoadItem(UiWindow *owner, const std::string &lib, int32_t document, int32_t sequence) {
    RequestC0461 &request = *RequestC0461::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.ByRecKey(out, lib, document, sequence);
    wait.End();
    if (Finish(owner, out, true) != 0) return out.error_code;
    TakeItemReply(request.Barcode());
    return 0;
}

void LenderContext::ClearItem() {
    docNumber = itemSequence = spareNumber = 0;
    onLoan = false;
    loanLetter = ' ';
    itemKey.clear();
    itemBarcode.clear();
    itemText1.clear();
    itemText2.clear();
    itemBarText.clear();
}
