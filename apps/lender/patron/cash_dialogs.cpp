// The cash dialogs (cash_dialogs.h).
#include "apps/lender/patron/cash_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/lender/desk/common_find.h"
#include "apps/lender/desk/item_list.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/text/messages.h"

namespace {

// Runs two cash dialogs: CashForm books a transaction for a patron, PayCash hands a payment mode
// and amount back to its caller. CashForm works on one shared C0706 record: the constructor fills
// it with defaults, a change of item, type or sublibrary fetches them again, and OnOK copies the
// form into it and books. type_ and subLibrary_ remember the last pair fetched, so an unchanged
// pair causes no new request; barcode_ tells OnOK whether the item still needs looking up. The
// results reach the caller through pointers that may be null and are written only on a successful
// OK.
std::string Cut(const std::string &text, size_t length) {
    return text.size() > length ? text.substr(0, length) : text;
}

std::string NumberText(long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", n);
    return text;
}

// The type as its four-digit code; a text without a number is type 0.
std::string TypeCode(const std::string &text) {
    char code[16];
    // The sign is dropped and only the last four digits are kept: "12" gives "0012", "-5" gives
    // "0005" and "12345" gives "2345".
    std::snprintf(code, sizeof code, "%04ld", std::labs(std::strtol(text.c_str(), nullptr, 10)) % 10000);
    return code;
}

// A fixed-width reply text without its trailing blanks.
std::string FieldValue(const char *field) {
    // A null field reads as empty, and so does one of nothing but blanks; leading blanks are kept.
    std::string text = field ? field : "";
    size_t end = text.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void PutField(char *field, size_t size, const std::string &text) {
    // snprintf cuts the text to size - 1 characters and ends it with a zero, so a longer entry is
    // shortened to the record field.
    std::snprintf(field, size, "%s", text.c_str());
}

}  // namespace

int64_t AmountHundredths(double value) {
    // NaN and the infinities count as no amount, since converting them to an integer would be
    // undefined.
    if (!std::isfinite(value)) return 0;
    // Nine decimals first: 12.505 is held as 12.50499999..., which must still round up.
    const double cents = std::round(value * 1e9) / 1e7;
    // Negative values are mirrored so that floor rounds them away from zero as well: -0.125 is
    // -12.5 hundredths, floor(12.5 + 0.5) is 13 and the result is -13.
    return static_cast<int64_t>(cents < 0 ? -std::floor(-cents + 0.5) : std::floor(cents + 0.5));
}

// ---- CashForm ----

CashForm::CashForm(UiWindow *parent, const char *patronId, int32_t document, int32_t sequence,
                   int *lineToSelect, int *totalLines, double *balance, const char *filter,
                   int *failure)
    : AScreenDialog(parent, "CashForm", 0, kTemplate), patron_(patronId ? patronId : ""),
      document_(document), sequence_(sequence) {
    if (failure) *failure = 0;
    RequestC0706 &cash = *RequestC0706::Instance();
    // The record is shared, so what an earlier booking left in it is cleared before the defaults
    // are asked for.
    cash.Record().Reset();
    if (int rc = FetchDefaults(); rc != 0) {
        if (failure) *failure = rc;
        return;
    }
    lineToSelect_ = lineToSelect;
    totalLines_ = totalLines;
    balance_ = balance;
    filter_ = filter ? filter : "";
    C0706Message &m = cash.Record().Msg();
    // These fields are set after the fetch because its answer arrives in the same record and could
    // replace them. The form thus starts as a debit, whatever the defaults say.
    std::snprintf(m.f101, sizeof m.f101, "%08ld", ControlDates().TodayNumber());
    PutField(m.spare_13, sizeof m.spare_13, "L");
    PutField(m.f201, sizeof m.f201, "D");
    PutField(m.f110, sizeof m.f110, "O");
    type_ = TypeCode(m.f200);
    subLibrary_ = CollapsedBlanks(FieldValue(m.sub_library));

    const std::string library = Library();
    const char *lib = library.c_str();
    ControlTable &c = Controls();
    for (int id : {int(kItemLabel), int(kDocumentLabel), int(kTypeLabel), int(kSumLabel), int(kKeyLabel),
                   int(kDescriptionLabel), int(kSubLibraryLabel), int(kTargetLabel), int(kMessage)})
        c.AddStatic(id, 0);
    c.AddReturnEdit(kItem, int(kBarcodeLength));
    c.AddButton(kFindItem);
    c.AddControl(kLines, std::make_unique<AListBox>(this, kLines), BDLG_ALISTBOX);
    c.AddEdit(kDocument, 9);
    c.AddEdit(kSequence, 6);
    c.AddExpandEdit(kType, lib, 4, kExpandTemplateM, "Z31-TYPE", "", 1);
    c.AddFloatEdit(kSum, 12, 2);
    c.AddGroup(kCashGroup);
    c.AddRadio(kDebit);
    c.AddRadio(kCredit);
    c.AddEdit(kKeyText, 100);
    c.AddEdit(kDescription, 100);
    c.AddExpandEdit(kSubLibrary, lib, 5, kExpandTemplateM, "CASH-SUB-LIBRARY", lib, 1);
    c.AddEdit(kTarget, 20);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
    SetControlPosition(kDocument, 1);
    SetControlPosition(kSequence, 2);
    SetControlPosition(kType, 3);
    SetControlPosition(kSum, 4);
    SetControlPosition(kTarget, 5);
    SetControlPosition(kSubLibrary, 6);
    SetMessageControl(kMessage, 1);
}

std::string CashForm::Library() const {
    LenderContext *context = CurrentLenderContext();
    return context ? context->library : std::string();
}

int CashForm::FetchDefaults() {
    RequestC0706 &cash = *RequestC0706::Instance();
    // The constructor calls this before the window exists; the parent then owns any error message,
    // and BeginServerCall is left out.
    UiWindow *owner = Exists() ? static_cast<UiWindow *>(this) : ParentWindow();
    return CallServer(owner, [&](RequestResult &out) {
        if (Exists()) BeginServerCall();
        cash.Init(out, Library(), patron_, document_, sequence_);
    });
}

std::string CashForm::FieldText(int id, size_t length) {
    UiWindow *w = Item(id);
    return Cut(w ? w->Text() : std::string(), length);
}

CashForm::Defaults CashForm::RecordDefaults() const {
    const C0706Message &m = RequestC0706::Instance()->Record().Msg();
    // The sum is compared in whole hundredths, so that the record's double and the edit's value
    // match when they mean the same amount. Trailing blanks are dropped here and in FormDefaults
    // for the same reason.
    return {AmountHundredths(m.f202), FieldValue(m.f209)};
}

CashForm::Defaults CashForm::FormDefaults() {
    Defaults d;
    if (ANumberEdit *sum = GetFloatEdit(kSum)) d.hundredths = AmountHundredths(sum->GetValue());
    d.description = FieldValue(FieldText(kDescription, 100).c_str());
    return d;
}

void CashForm::ShowDefaults(const Defaults &d) {
    if (ANumberEdit *sum = GetFloatEdit(kSum)) sum->SetValue(double(d.hundredths) / 100.0);
    if (UiWindow *w = Item(kDescription)) w->SetText(d.description);
}

void CashForm::ShowItem() {
    if (UiWindow *w = Item(kDocument)) w->SetText(NumberText(document_));
    if (UiWindow *w = Item(kSequence)) w->SetText(NumberText(sequence_));
}

void CashForm::FillLines() {
    AListBox *list = GetAListBox(kLines);
    if (!list) return;
    list->ClearLines();
    const std::vector<std::string> &lines = RequestC0706::Instance()->Lines();
    // The first line is taken as the caption, so an empty reply has to leave before lines[0] is
    // read.
    if (lines.empty()) return;
    list->SetCaptionLine(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) list->AddLine(lines[i]);
}

bool CashForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    const C0706Message &m = RequestC0706::Instance()->Record().Msg();
    ShowItem();
    FillLines();
    // The type is shown without its leading zeros: "0012" appears as "12". TypeCode turns it back
    // into "0012" when the form is read, so an untouched field still equals type_.
    if (UiWindow *w = Item(kType)) w->SetText(NumberText(std::strtol(m.f200, nullptr, 10)));
    const bool debit = m.f201[0] == 'D';
    if (UiWindow *w = Item(kDebit)) w->SetCheck(debit ? 1 : 0);
    if (UiWindow *w = Item(kCredit)) w->SetCheck(debit ? 0 : 1);
    if (ANumberEdit *sum = GetFloatEdit(kSum)) sum->SetValue(m.f202);
    if (UiWindow *w = Item(kKeyText)) w->SetText(FieldValue(m.f210));
    if (UiWindow *w = Item(kDescription)) w->SetText(FieldValue(m.f209));
    if (UiWindow *w = Item(kTarget)) w->SetText(FieldValue(m.f206));
    if (UiWindow *w = Item(kSubLibrary)) w->SetText(FieldValue(m.sub_library));
    // Both numbers come from the item look-up, which rewrites them through ShowItem, so the desk
    // can't type over them.
    for (int id : {int(kDocument), int(kSequence)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    return true;
}

bool CashForm::OnCommand(int id, int code) {
    if (code == kNotifyEditReturn) {
        switch (id) {
        case kItem: OnItemChanged(); return true;
        case kType: OnTypeChanged(); return true;
        case kSubLibrary: OnSubLibraryChanged(); return true;
        default: break;
        }
    }
    if (id == kFindItem && code == UI_BN_CLICKED) {
        OnFindItem();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

bool CashForm::LookUpItem() {
    if (AListBox *list = GetAListBox(kLines)) list->ClearLines();
    // The old item is forgotten before the look-up, so that a failure leaves no earlier item
    // standing beside the new barcode.
    document_ = sequence_ = 0;
    ShowItem();
    barcode_.clear();
    const std::string barcode = CollapsedBlanks(FieldText(kItem, kBarcodeLength));
    // No barcode counts as success: the transaction then belongs to no item.
    if (barcode.empty()) return true;
    RequestC0105 &find = *RequestC0105::Instance();
    if (CallServer(this, [&](RequestResult &out) {
            BeginServerCall();
            find.Send(out, Library(), barcode);
        }) != 0) {
        if (UiWindow *edit = Item(kItem)) {
            if (UiApp *app = CurrentUi()) app->SetFocus(edit);
            edit->SetEditSelection(0, int(edit->Text().size()));
        }
        return false;
    }
    // FetchDefaults sends these two members, so they are set before it. barcode_ follows only when
    // it has succeeded, which makes OnOK repeat the look-up after a failure.
    document_ = find.doc_number;
    sequence_ = find.item_sequence;
    // Without the item's defaults nothing is booked for it: the dialog stays as it is.
    if (FetchDefaults() != 0) return false;
    barcode_ = barcode;
    ShowItem();
    FillLines();
    return true;
}

void CashForm::OnItemChanged() { LookUpItem(); }

void CashForm::OnFindItem() {
    UiWindow *find = Item(kFindItem);
    if (!find || !find->Enabled() || !find->Visible()) return;
    int32_t document = 0, sequence = 0;
    // Each picker has to answer 1 to go on. The first yields the document, the second the item and
    // the text for the item field, from which the ordinary look-up then runs.
    if (RunCommonFindAtDesk(this, &document) != 1) return;
    std::string text;
    if (RunUtilItemList(this, &document, &sequence, &text) != 1) return;
    if (UiWindow *edit = Item(kItem)) edit->SetText(text);
    OnItemChanged();
}

void CashForm::ReadPair(std::string &type, std::string &subLibrary) {
    type = TypeCode(CollapsedBlanks(FieldText(kType, 4)));
    subLibrary = CollapsedBlanks(FieldText(kSubLibrary, 5));
}

void CashForm::OnTypeChanged() {
    std::string type, subLibrary;
    ReadPair(type, subLibrary);
    if (type == type_ && subLibrary == subLibrary_) return;
    C0706Message &m = RequestC0706::Instance()->Record().Msg();
    PutField(m.f200, sizeof m.f200, type);
    PutField(m.sub_library, sizeof m.sub_library, subLibrary);
    if (FetchDefaults() != 0) return;
    // The pair is remembered only once its defaults have arrived, so after a failure the same
    // entry is tried again at the next notification.
    type_ = type;
    subLibrary_ = subLibrary;
    const Defaults fresh = RecordDefaults();
    // Differing defaults replace the sum and description without a question here, whereas a new
    // sublibrary asks first.
    if (FormDefaults() == fresh) return;
    ShowDefaults(fresh);
}

void CashForm::OnSubLibraryChanged() {
    std::string type, subLibrary;
    ReadPair(type, subLibrary);
    if (type == type_ && subLibrary == subLibrary_) return;
    C0706Message &m = RequestC0706::Instance()->Record().Msg();
    // The defaults the form was filled from, then those of the new sublibrary.
    PutField(m.f200, sizeof m.f200, type);
    // The first request pairs the current type with the old sublibrary; its answer is what the
    // form should still hold if the desk has edited neither sum nor description.
    PutField(m.sub_library, sizeof m.sub_library, subLibrary_);
    if (FetchDefaults() != 0) return;
    // Copied out before the second fetch overwrites the record, which is also why both keys are
    // written again below.
    const Defaults before = RecordDefaults();
    PutField(m.f200, sizeof m.f200, type);
    PutField(m.sub_library, sizeof m.sub_library, subLibrary);
    if (FetchDefaults() != 0) return;
    type_ = type;
    subLibrary_ = subLibrary;
    const Defaults after = RecordDefaults();
    if (before == after) return;
    // Only defaults the desk left as they came are offered for replacement.
    if (!(FormDefaults() == before)) return;
    // The new pair is already remembered at this point, so a refusal keeps the form's values and
    // the question does not return until the pair changes again.
    if (::ShowMessage(this, "ConfirmChangeCashValues", "") == 1) ShowDefaults(after);
}

void CashForm::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    // A barcode unlike the last one looked up was entered without a successful look-up, so that is
    // done now; if it fails, the form stays open and nothing is booked.
    const std::string barcode = CollapsedBlanks(FieldText(kItem, kBarcodeLength));
    if (barcode.empty()) {
        document_ = sequence_ = 0;
        barcode_.clear();
        ShowItem();
    } else if (barcode != barcode_ && !LookUpItem()) {
        return;
    }
    C0706Message &m = RequestC0706::Instance()->Record().Msg();
    // Read back from the fields that ShowItem fills, so the item has to be settled by the steps
    // above first.
    m.doc_number = std::atoi(FieldText(kDocument, 9).c_str());
    m.spare_12 = std::atoi(FieldText(kSequence, 6).c_str());
    PutField(m.f200, sizeof m.f200, TypeCode(CollapsedBlanks(FieldText(kType, 4))));
    UiWindow *debit = Item(kDebit);
    PutField(m.f201, sizeof m.f201, debit && debit->Check() ? "D" : "C");
    // Rounded to whole hundredths before it goes into the record, so an entry of 12.505 is booked
    // as 12.51.
    if (ANumberEdit *sum = GetFloatEdit(kSum)) m.f202 = double(AmountHundredths(sum->GetValue())) / 100.0;
    PutField(m.f210, sizeof m.f210, FieldText(kKeyText, 100));
    PutField(m.f209, sizeof m.f209, FieldText(kDescription, 100));
    PutField(m.f206, sizeof m.f206, FieldText(kTarget, 20));
    PutField(m.sub_library, sizeof m.sub_library, CollapsedBlanks(FieldText(kSubLibrary, 5)));
    RequestC0706 &cash = *RequestC0706::Instance();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    cash.New(out, Library(), patron_, filter_);
    // The wait is ended before any message is shown, and the result is stored before either error
    // branch is taken.
    wait.End();
    LastRequestResult = out;
    // Status 20 goes to a display of its own that takes no owner window. After either kind of
    // error the dialog stays open with its entries, and the caller's outputs are untouched.
    if (out.error_code == 20) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (lineToSelect_) *lineToSelect_ = cash.Entries();
    if (totalLines_) *totalLines_ = cash.NumberLines();
    if (balance_) *balance_ = cash.Balance().Value();
    EndDialog(IDOK);
}

// ---- PayCash ----

PayCash::PayCash(UiWindow *parent, double *amount, const std::string &confirmation, int *paymentMode,
                 bool showSum, int *failure)
    : AScreenDialog(parent, "PayCash", 0, kTemplate), amount_(amount), confirmation_(confirmation),
      paymentMode_(paymentMode), showSum_(showSum) {
    if (failure) *failure = 0;
    char mode[8] = "";
    ReadProgramSetting("Payment", "PaymentMode", "00", mode, sizeof mode, 2, true);
    defaultMode_ = mode;
    LenderContext *context = CurrentLenderContext();
    const std::string library = context ? context->library : std::string();
    ControlTable &c = Controls();
    for (int id : {int(kInfo), int(kModeLabel), int(kSumLabel)}) c.AddStatic(id, 0);
    c.AddExpandEdit(kMode, library.c_str(), 2, kExpandTemplateM, "PAYMENT-MODE", "", 1);
    c.AddFloatEdit(kSum, 12, 2);
    c.AddGroup(kCashGroup);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

bool PayCash::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (UiWindow *info = Item(kInfo)) info->SetText(confirmation_);
    if (UiWindow *mode = Item(kMode)) mode->SetText(defaultMode_);
    if (ANumberEdit *sum = GetFloatEdit(kSum); sum && amount_) sum->SetValue(*amount_);
    // Caption and edit are shown or hidden together, so no caption is left without its field.
    for (int id : {int(kSumLabel), int(kSum)})
        if (UiWindow *w = Item(id)) w->Show(showSum_);
    return true;
}

void PayCash::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    std::string mode;
    if (UiWindow *w = Item(kMode)) mode = Cut(w->Text(), 2);
    // At most two characters are read and handed back as a number: "05" gives 5, and a text
    // without a number gives 0.
    if (paymentMode_) *paymentMode_ = int(std::strtol(mode.c_str(), nullptr, 10));
    // A hidden sum was never the desk's to change: the caller's amount stays as it was.
    if (showSum_ && amount_)
        if (ANumberEdit *sum = GetFloatEdit(kSum)) *amount_ = double(AmountHundredths(sum->GetValue())) / 100.0;
    EndDialog(IDOK);
}
