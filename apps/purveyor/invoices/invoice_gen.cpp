// The general invoice (invoice_gen.h).
#include "apps/purveyor/invoices/invoice_gen.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/invoices/invoice_amounts.h"
#include "apps/purveyor/invoices/invoice_support.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/fields.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/text/messages.h"

using namespace purveyor;

namespace {

constexpr int kAllAnchors = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM;

// The one header record of the form, held by the shared request object. ShowInvoice copies it to
// the controls, ReadForm copies the controls back into it and ClearInvoice resets it, so a
// reference taken here sees what the last of them left.
C0511Message &Header() { return RequestC0511::Instance()->Record().Msg(); }

}  // namespace

InvoiceGenInvoice::InvoiceGenInvoice() : ABaseFormView("InvoiceGenInvoice", kTemplate) {
    useVatCode_ = InvoiceFlag("UseVATCode", "N");
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    c.AddEdit(kVendor, 20);
    c.AddEdit(kInvoice, 30);
    for (int id : {kNet, kShip, kOver, kInsu, kDisc, kTotal, kVatAmount, kPayAmount}) c.AddFloatEdit(id, 12, 2);
    c.AddFloatDisplay(kLocal, 8, 2);
    c.AddEdit(kOrigInvoice, 30);
    c.AddExpandEdit(kType, "", 3, 0, "PURVEYOR_INVOICE_TYPE", nullptr, 1);
    c.AddExpandEdit(kStatus, "", 3, 0, "PURVEYOR_INVOICE_STATUS", nullptr, 1);
    c.AddExpandEdit(kCurrency, "", 3, 0, "VENDOR-CURRENCY-NAME", nullptr, 0);
    c.AddFloatEdit(kRatio, 6, 6);
    c.AddRadio(kDebit);
    c.AddRadio(kCredit);
    c.AddGroup(kCreditDebitGroup);
    for (int id : {kInvoiceDate, kRecDate, kShipDate, kPayDate}) c.AddDateEdit(id);
    c.AddExpandEdit(kVatReceiver, "", 40, 0, "VAT-RECEIVER", nullptr, 1);
    // One control of the VAT pair is registered, by the setting read above. The other is hidden in
    // OnInitialUpdate, and later code must test useVatCode_ before it touches either of them.
    if (useVatCode_) c.AddExpandEdit(kVatCode, "", 5, 0, "VAT-CODE", nullptr, 0);
    else c.AddFloatEdit(kVatPercent, 2, 2);
    c.AddCheck(kVatPerLine);
    c.AddEdit(kNote, 60);
    c.AddEdit(kCheckNo, 30);
    c.AddExpandEdit(kPayStatus, "", 1, 0, "PURVEYOR_PAYMENT_STATUS", nullptr, 1);
    c.AddExpandEdit(kApprovalDep, "", 20, 0, "PURVEYOR_APPROVAL_DEPARTMENT", nullptr, 1);
    c.AddEdit(kApprovalNumber, 20);
    c.AddEdit(kLineCount, 20);
    c.AddFloatDisplay(kInvoiceTotal, 8, 2);
    c.AddFloatDisplay(kLinesTotal, 8, 2);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    for (int id : {int(IDOK), int(IDCANCEL), kRefresh, kDelete, kChangeInvoice}) c.AddButton(id);
    SetUpdateCaptionB(IDOK);
    for (int key : {0, 1}) {
        LinkControls(key, IDOK, -1);
        LinkControls(key, IDCANCEL, -1);
    }
}

void InvoiceGenInvoice::OnInitialUpdate() {
    // Asked before the base call, so that the answer describes the state before this call. The
    // set-up below then runs on the first update alone, and a later one does not clear a loaded
    // invoice.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // State 0 places a control on the first screen, the header, and state 1 in the next loop on
    // the second, the payment. The bare numbers are further template items that belong to the same
    // screens.
    for (int id : {kVendor, kInvoice, kNet, kShip, kOver, kInsu, kDisc, kTotal, kLocal, kOrigInvoice, kType, kStatus,
                   kCurrency, kRatio, kDebit, kCredit, kInvoiceDate, kRecDate, kShipDate, kVatReceiver, kVatAmount,
                   kVatPerLine, kNote, 6013, 6033, 6102, 6068, 6153, 6160, 6165, 6132, 6185, 6234, 6041, 6023, 6056,
                   6328, 6121, 6223, 6227, 6198, 6193, 6113})
        SetControlState(id, 0);
    for (int id : {kPayDate, kCheckNo, kPayAmount, kPayStatus, kApprovalDep, kApprovalNumber, 6245, 6238, 6242, 6240,
                   6253, 6256})
        SetControlState(id, 1);
    // Of the VAT pair only the one in use takes part.
    const int vatInput = useVatCode_ ? kVatCode : kVatPercent, vatLabel = useVatCode_ ? kVatCodeLabel : kVatPercentLabel;
    SetControlState(vatInput, 0);
    SetControlState(vatLabel, 0);
    // The Item test matters because the unused VAT input was not registered by the constructor and
    // these ids are looked up in the window itself.
    for (int id : {useVatCode_ ? kVatPercent : kVatCode, useVatCode_ ? kVatPercentLabel : kVatCodeLabel, kCreditDebitGroup})
        if (Item(id)) SetControlState(id, -3);  // hidden on both screens
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
    if (UiWindow *w = Item(kLineCount)) w->Enable(false);
    ShowScreen(0);
    // Comes last because it writes to the controls through ShowInvoice, so they must already exist
    // and have their screens. The form thus starts empty and disabled until Refresh finds an
    // invoice.
    ClearInvoice();
}

void InvoiceGenInvoice::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kBrowser, kAllAnchors);
    for (int id : {kDelete, kChangeInvoice, int(IDOK), kRefresh, int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // Gives the input fields their slot numbers. Number 7 is not assigned here, and 26 is assigned
    // just when the VAT code is in use. The VAT percentage has no slot, in line with it not being
    // part of the record.
    const struct {
        int id, slot;
    } slots[] = {{kVendor, 0},     {kInvoice, 1},      {kType, 2},      {kStatus, 3},       {kCurrency, 4},
                 {kNet, 5},        {kTotal, 6},        {kShip, 8},      {kOver, 9},         {kInsu, 10},
                 {kDisc, 11},      {kPayDate, 12},     {kCheckNo, 13},  {kPayAmount, 14},   {kPayStatus, 15},
                 {kInvoiceDate, 16}, {kRecDate, 17},   {kShipDate, 18}, {kVatAmount, 19},   {kVatReceiver, 20},
                 {kOrigInvoice, 21}, {kRatio, 22},     {kApprovalDep, 23}, {kApprovalNumber, 24}, {kVatPerLine, 25}};
    for (const auto &s : slots) SetSlotData(s.id, s.slot);
    if (useVatCode_) SetSlotData(kVatCode, 26);
}

// Covers the buttons that need a loaded invoice. OK and Cancel are left out because they are
// switched as linked controls instead.
void InvoiceGenInvoice::EnableCommands(bool on) {
    for (int id : {kDelete, kChangeInvoice, kRefresh})
        if (UiWindow *w = Item(id)) w->Enable(on);
}

// Loads in two steps, the header and then the vendor's summary, and shows nothing of the new
// invoice until both have succeeded. A refusal of either one is reported and then empties the
// form, so the header of one invoice never stands beside the summary of another.
void InvoiceGenInvoice::Refresh() {
    // Undoes the EnableForm(0) of an earlier ClearInvoice. The paths without an invoice disable
    // the form again through the same method.
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    const std::string library = InvoiceLibrary(), vendor = InvoiceVendor(), invoice = InvoiceNumber();
    if (library.empty() || vendor.empty() || invoice.empty()) {
        ClearInvoice();
        return;
    }
    DisableLinkedControls();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0511::Instance()->Get(out, library, vendor, invoice);
    // The wait ends before the outcome is looked at, so an error message is not shown while the
    // wait is still on. The other requests here keep the same order.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearInvoice();
        return;
    }
    ServerWaitScope wait2;
    RequestC0536::Instance()->Html(out, library, vendor);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearInvoice();
        return;
    }
    ShowTotals();
    // The currency field's list is given this vendor and library before ShowInvoice puts the
    // currency code into the field.
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCurrency, BDLG_NONE))) e->SetExpandTexts(vendor.c_str(), library.c_str());
    ShowInvoice();
    EnableCommands(true);
    // Armed after the fields are filled. The linked OK and Cancel were disabled before the load,
    // and arming them earlier would let the filling itself count as an edit.
    ArmLinkedControls();
}

// Copies the record to the controls under showing_. Without that flag, putting the total would
// make ComputeVatAmount replace the VAT amount, and putting the amount would make
// OnVatAmountChanged clear the percentage. The flag ends as false rather than as its former value,
// so this must not be called from code that still needs it set.
void InvoiceGenInvoice::ShowInvoice() {
    showing_ = true;
    const C0511Message &m = Header();
    PutText(*this, kVendor, FieldText(m.vendor_code, 20));
    PutText(*this, kInvoice, FieldText(m.invoice_number, 30));
    PutText(*this, kOrigInvoice, FieldText(m.f126, 30));
    PutText(*this, kType, FieldText(m.f101, 3));
    PutText(*this, kStatus, FieldText(m.f102, 3));
    PutText(*this, kCurrency, FieldText(m.f104, 3));
    PutNumber(*this, kRatio, RatioFromWire(m.f125));
    // Anything but 'D' shows as credit, a freshly reset record included, so exactly one of the two
    // buttons is checked.
    const bool debit = m.f103[0] == 'D';
    PutCheck(*this, kDebit, debit);
    PutCheck(*this, kCredit, !debit);
    PutNumber(*this, kNet, m.f105);
    PutNumber(*this, kShip, m.f106);
    PutNumber(*this, kOver, m.f107);
    PutNumber(*this, kInsu, m.f108);
    PutNumber(*this, kDisc, m.f109);
    PutNumber(*this, kTotal, m.f110);
    PutNumber(*this, kLocal, m.local_total);
    PutDate(*this, kInvoiceDate, m.f111);
    PutDate(*this, kRecDate, m.f112);
    PutDate(*this, kShipDate, m.f113);
    PutText(*this, kNote, FieldText(m.f114, 60));
    PutDate(*this, kPayDate, m.f116);
    PutText(*this, kCheckNo, FieldText(m.f117, 30));
    PutNumber(*this, kPayAmount, m.f118);
    PutText(*this, kPayStatus, FieldText(m.f119, 1));
    PutNumber(*this, kVatAmount, m.f120);
    PutText(*this, kVatReceiver, FieldText(m.f121, 40));
    PutText(*this, kApprovalDep, FieldText(m.f123, 20));
    PutText(*this, kApprovalNumber, FieldText(m.f124, 20));
    if (useVatCode_) PutText(*this, kVatCode, FieldText(m.extra_26, 5));
    else PutNumber(*this, kVatPercent, 0);  // the percentage is not stored
    PutCheck(*this, kVatPerLine, m.f122[0] == 'Y');
    // Setting the check box by code does not by itself adjust the VAT inputs, so their state is
    // brought in line with the box here.
    OnVatPerLine();
    // The text comes from the C0536 request, which Refresh fills and ClearInvoice empties
    // beforehand. After a save the summary of the last load is shown again.
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile(RequestC0536::Instance()->info);
    showing_ = false;
}

// Empties the records first and then shows them, so the blank form goes through the same path as a
// loaded invoice. The three totals are not part of ShowInvoice and are emptied separately.
// Settings and the invoice bar are not touched; a caller that drops the invoice does that itself.
void InvoiceGenInvoice::ClearInvoice() {
    RequestC0511::Instance()->Record().Reset();
    RequestC0536::Instance()->info.clear();
    ShowInvoice();
    PutText(*this, kLineCount, "");
    PutNumber(*this, kInvoiceTotal, 0);
    PutNumber(*this, kLinesTotal, 0);
    EnableCommands(false);
    EnableForm(0);
}

void InvoiceGenInvoice::ShowTotals() {
    ShowInvoiceTotals(*this, kLineCount, kInvoiceTotal, kLinesTotal);
}

// The reverse of ShowInvoice, writing into the same shared record. The local total is a display
// and is not read back, and the VAT percentage has no field. After this call the record holds the
// typed values, even if Server then refuses them.
void InvoiceGenInvoice::ReadForm() {
    C0511Message &m = Header();
    SetField(m.vendor_code, 20, TextIn(*this, kVendor));
    SetField(m.invoice_number, 30, TextIn(*this, kInvoice));
    SetField(m.f126, 30, TextIn(*this, kOrigInvoice));
    SetField(m.f101, 3, TextIn(*this, kType));
    SetField(m.f102, 3, TextIn(*this, kStatus));
    SetField(m.f104, 3, TextIn(*this, kCurrency));
    if (useVatCode_) SetField(m.extra_26, 5, TextIn(*this, kVatCode));
    SetField(m.f121, 40, TextIn(*this, kVatReceiver));
    SetField(m.f114, 60, TextIn(*this, kNote));
    SetField(m.f117, 30, TextIn(*this, kCheckNo));
    SetField(m.f119, 1, TextIn(*this, kPayStatus));
    SetField(m.f123, 20, TextIn(*this, kApprovalDep));
    SetField(m.f124, 20, TextIn(*this, kApprovalNumber));
    // Longer than twelve characters: the codec sends twelve zeros.
    SetField(m.f125, 12, RatioWireText(NumberIn(*this, kRatio)));
    // The largest ratio that fits is 999999.999999. A ratio of 1000000 becomes 1000000000000,
    // which has thirteen digits; keeping the first twelve would send a wrong ratio, so the field
    // is zeroed instead.
    if (RatioWireText(NumberIn(*this, kRatio)).size() != 12) std::memset(m.f125, 0, sizeof m.f125);
    SetField(m.f103, 1, CheckedIn(*this, kDebit) ? "D" : "C");
    SetField(m.f122, 1, CheckedIn(*this, kVatPerLine) ? "Y" : "N");
    m.f105 = NumberIn(*this, kNet);
    m.f106 = NumberIn(*this, kShip);
    m.f107 = NumberIn(*this, kOver);
    m.f108 = NumberIn(*this, kInsu);
    m.f109 = NumberIn(*this, kDisc);
    m.f110 = NumberIn(*this, kTotal);
    m.f120 = NumberIn(*this, kVatAmount);
    m.f118 = NumberIn(*this, kPayAmount);
    const struct {
        char *field;
        int id;
    } dates[] = {{m.f111, kInvoiceDate}, {m.f112, kRecDate}, {m.f113, kShipDate}, {m.f116, kPayDate}};
    // Each date is eight digits and a terminating zero, hence the size of 9. The remainder keeps a
    // longer number from exceeding eight digits, and an empty date of 0 is written as "00000000".
    for (const auto &d : dates) std::snprintf(d.field, 9, "%08ld", DateIn(*this, d.id) % 100000000L);
    // No control of this form shows f115, so a value left from the last load is replaced by 0 with
    // each send.
    m.f115 = 0;
}

// The shared path of Save and OnCorrect, which differ in the request method passed in. The invoice
// is addressed by the current library, vendor and number, not by what the form's fields hold. The
// outcome is read from out; the method's own return value is not used.
bool InvoiceGenInvoice::SendForm(HeaderSend send) {
    HideBubble();
    ReadForm();
    RequestResult out;
    ServerWaitScope wait;
    (RequestC0511::Instance()->*send)(out, InvoiceLibrary(), InvoiceVendor(), InvoiceNumber());
    wait.End();
    // Code 20 is the refusal that names a field. The controls are rewritten first and the field is
    // focused with its text afterwards, so that the rewriting does not disturb the position.
    if (out.error_code == 20) {
        ShowInvoice();
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return false;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    return true;
}

void InvoiceGenInvoice::Save() {
    // A refused save returns before the linked controls are disabled, so OK and Cancel keep their
    // state and the user can correct the field and try again.
    if (!SendForm(&RequestC0511::Replace)) return;
    DisableLinkedControls();
    ShowTotals();
    ShowInvoice();
    SetOverviewText("", nullptr, 1);
}

// Unlike Save, this leaves the linked controls and the overview as they are: the recomputed values
// are on the form, but OK is still what stores them.
void InvoiceGenInvoice::OnCorrect() {
    if (!SendForm(&RequestC0511::Correct)) return;
    ShowTotals();
    ShowInvoice();
}

// Runs when the total or the percentage changes: 117 at 17 percent puts 17 into the VAT amount. It
// does nothing with a VAT code, where no percentage exists, nor while a record is being shown.
void InvoiceGenInvoice::ComputeVatAmount() {
    if (useVatCode_ || showing_) return;
    showing_ = true;  // the amount set here is not a typed one
    PutNumber(*this, kVatAmount, VatFromPercent(NumberIn(*this, kTotal), NumberIn(*this, kVatPercent)));
    showing_ = false;
}

// A typed amount no longer follows from the percentage, so the percentage goes to 0. The flag is
// needed because that 0 is itself a change: unguarded, it would reach ComputeVatAmount, which
// would compute 0 and wipe out the amount just typed.
void InvoiceGenInvoice::OnVatAmountChanged() {
    if (useVatCode_ || showing_) return;
    showing_ = true;
    PutNumber(*this, kVatPercent, 0);
    showing_ = false;
}

// When VAT is kept per line, the header's VAT inputs are closed. The code field becomes read-only,
// while the percentage and the amount are disabled. Their values stay and are still sent by
// ReadForm.
void InvoiceGenInvoice::OnVatPerLine() {
    const bool perLine = CheckedIn(*this, kVatPerLine);
    if (useVatCode_) {
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kVatCode, BDLG_NONE))) e->SetReadOnly(perLine);
    } else if (UiWindow *w = Item(kVatPercent)) {
        w->Enable(!perLine);
    }
    if (UiWindow *w = Item(kVatAmount)) w->Enable(!perLine);
}

void InvoiceGenInvoice::OnDelete() {
    HideBubble();
    // The answer 1 is the confirmation; any other answer leaves the invoice alone.
    if (::ShowMessage(this, "DeleteGeneralInvConfirmation", "") != 1) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0511::Instance()->Delete(out, InvoiceLibrary(), InvoiceVendor(), InvoiceNumber());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The deleted invoice is dropped from the settings, the form and the invoice bar in turn, so
    // that no place still offers it as the current one. This happens after Server has accepted the
    // deletion; a refusal changes nothing here.
    if (PurveyorSettings *s = CurrentPurveyorSettings()) s->ClearInvoice();
    ClearInvoice();
    SetOverviewText("", nullptr, 1);
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame())
        if (InvoiceBar *bar = frame->GetInvoiceBar()) {
            if (UiWindow *edit = bar->InvoiceEdit()) {
                edit->SetText("");
                FocusPaneWindow(edit);
            }
            bar->SetInfoText("");
        }
}

void InvoiceGenInvoice::OnChangeInvoice() {
    const std::string library = InvoiceLibrary(), vendor = InvoiceVendor(), invoice = InvoiceNumber();
    // Room for thirty characters and the terminating zero, as the dialog requires.
    char result[31] = {};
    InvoiceNumberDialog dialog(this, vendor, invoice, result);
    if (dialog.DoModal(this) != IDOK) return;
    // The blanks are collapsed before sending, so that Server and the settings below get the same
    // spelling of the number.
    CollapseBlanks(result);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0529::Instance()->Send(out, library, vendor, invoice, result);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    PurveyorSettings *s = CurrentPurveyorSettings();
    PurveyorMainFrame *frame = CurrentPurveyorFrame();
    // Server has already renumbered the invoice at this point. If the settings are missing or do
    // not take the new number, the old one must not stay current, so the settings, the form and
    // the bar are emptied.
    if (!s || s->SetInvoice(vendor, result) != 1) {
        if (s) s->ClearInvoice();
        ClearInvoice();
        if (frame)
            if (InvoiceBar *bar = frame->GetInvoiceBar()) {
                if (UiWindow *edit = bar->InvoiceEdit()) {
                    edit->SetText("");
                    FocusPaneWindow(edit);
                }
                bar->SetInfoText("");
            }
    }
    SetOverviewText("", nullptr, 1);
    if (frame)
        if (InvoiceTree *tree = frame->GetInvoiceTree()) tree->RefreshItems();
    // Reached on both paths. The tree is refreshed first to list the new number, then the form is
    // loaded from the current invoice as it now stands.
    Refresh();
}

bool InvoiceGenInvoice::OnCommand(int id, int code) {
    // An edit's change may come as this command or as kMsgEditChanged in OnMessage, and both lead
    // to the same two methods. Getting both for one change does no harm, as a second run gives the
    // same values. The command still goes on to the base class.
    if (code == UI_EN_CHANGE) {
        if (id == kTotal || id == kVatPercent) ComputeVatAmount();
        else if (id == kVatAmount) OnVatAmountChanged();
    }
    if (id == kVatPerLine && (code == kNotifyButtonClicked || code == UI_BN_CLICKED)) {
        OnVatPerLine();
        return ABaseFormView::OnCommand(id, code);
    }
    if (code == UI_BN_CLICKED) {
        UiWindow *button = Item(id);
        switch (id) {
        case IDOK:
            // A click on a button that is not usable is dropped but still counts as handled, so
            // the base class does not act on it, in particular on OK and Cancel.
            if (Usable(button)) Save();
            return true;
        case kRefresh:
            if (Usable(button)) OnCorrect();
            return true;
        case kDelete:
            if (Usable(button)) OnDelete();
            return true;
        case kChangeInvoice:
            if (Usable(button)) OnChangeInvoice();
            return true;
        case IDCANCEL:
            if (Usable(button)) Refresh();  // the edits discarded
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t InvoiceGenInvoice::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // A screen number of -1 has no label to bring in line. The base class still gets the
        // message, but its answer is replaced by 1.
        if (int(event.wparam) != -1) SyncLinkedLabel(int(event.wparam));
        ABaseFormView::OnMessage(event);
        return 1;
    }
    if (event.message == kMsgEditChanged) {
        const int id = int(event.wparam);
        if (id == kTotal || id == kVatPercent) ComputeVatAmount();
        else if (id == kVatAmount) OnVatAmountChanged();
    }
    return ABaseFormView::OnMessage(event);
}

// ---- InvoiceNumberDialog ----

InvoiceNumberDialog::InvoiceNumberDialog(UiWindow *parent, const std::string &vendor, const std::string &invoice,
                                         char *result)
    : ABaseDialog(parent, "InvoiceNumber", kTemplate), vendor_(vendor), invoice_(invoice), result_(result) {
    // Emptied at once, so a caller that looks at the buffer after a cancelled dialog finds an
    // empty text.
    if (result_) result_[0] = '\0';
    Controls().AddStatic(kCurrentLabel, 0);
    Controls().AddStatic(kNewLabel, 0);
    Controls().AddEdit(kCurrent, 30);
    Controls().AddEdit(kNew, 30);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool InvoiceNumberDialog::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kCurrent, BDLG_NONE))) e->SetReadOnly(true);
    if (UiWindow *w = Item(kCurrent)) w->SetText(invoice_);
    if (UiWindow *w = Item(kNew)) {
        w->SetText(invoice_);
        FocusPaneWindow(w);
    }
    // Disabled after the text is set, because setting it can count as a change and enable OK
    // through UpdateOk. The old number is offered for editing, and OK waits for a first change.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    return r;
}

void InvoiceNumberDialog::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(Item(kNew) && !Item(kNew)->Text().empty());
}

bool InvoiceNumberDialog::OnCommand(int id, int code) {
    if (id == kNew && code == UI_EN_CHANGE) UpdateOk();
    return ABaseDialog::OnCommand(id, code);
}

int64_t InvoiceNumberDialog::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseDialog::OnMessage(event);
    // The base class handles the message first, so the field's text is read after the change.
    if (event.message == kMsgEditChanged && int(event.wparam) == kNew) UpdateOk();
    return answer;
}

void InvoiceNumberDialog::OnOK() {
    // Checked again here because OK can also be given without a click on the button, for example
    // with the Enter key. The result is written before the dialog ends, as the caller reads it
    // right after DoModal.
    if (!Usable(Item(IDOK))) return;
    if (result_) SetField(result_, 30, Item(kNew) ? Item(kNew)->Text() : "");
    EndDialog(IDOK);
}
