// Purveyor's three search bars (purveyor_frame.h): their buttons, their fields, the remembered
// search codes of the order and serial bars, and the notifications they pass to the frame.
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "client/core/fields.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/ui/menu.h"

namespace {

constexpr int kCodeListCache = 1, kCodeListMode = 0;
constexpr int kVendorLength = 20, kInvoiceLength = 30;
constexpr int kInvoiceListTemplate = kExpandTemplateS;
constexpr int kDigitsOnly = 2;

}  // namespace

// ---- Every bar ----

void PurveyorSearchBar::FillButtons(std::vector<ToolBarButton> *list) {
    auto add = [list](int command, int style, int go, int width) {
        ToolBarButton b;
        b.command = command;
        b.style = style;
        b.go_button = go;
        b.width = width;
        // The position is the entry's index, so the entries must be added from left to right.
        b.position = int(list->size());
        list->push_back(b);
    };
    // The entries with a width keep room for the fields that MakeFields later lays over them.
    // Width 0 leaves the size to the bar's button width.
    add(kBitmapFieldId, 8, 0, 25);
    add(field_, 8, 0, 150);
    add(edit_, 8, 0, 150);
    add(go_, 0, 1, 0);
    add(0, 0, 0, 0);
    add(kInfoFieldId, 8, 0, 400);
}

UiWindow *PurveyorSearchBar::SearchEdit() const {
    // The invoice bar is built with kExpandEditId as its first field and searches by that edit;
    // the code bars hold a combo box there and search by the command edit.
    if (field_ == kExpandEditId) return static_cast<UiWindow *>(ExpandEdit());
    return static_cast<UiWindow *>(CommandEdit());
}

bool PurveyorSearchBar::IsReturnField(const UiWindow *window) const {
    if (!window) return false;
    return window == SearchEdit() || window == static_cast<const UiWindow *>(CodeCombo());
}

int64_t PurveyorSearchBar::OnMessage(const UiEvent &event) {
    if (event.message == kMsgEditChanged) {
        // The bar's own reaction comes first, so that the frame works out the button states from
        // fields already brought up to date.
        OnFieldChanged(int(event.wparam));
        if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->UpdateBarStates();
        return 0;
    }
    if (event.message == UI_COMMAND) {
        // The high word is the notification code and the low word the control's id: 0x00020010
        // gives code 2 from control 16.
        int code = int((event.wparam >> 16) & 0xFFFF);
        // A field's text changed: the go button follows its command's rule.
        if (code == UI_EN_CHANGE)
            if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->UpdateBarStates();
        // Clicks are kept from the field hook and go on to AToolBar. A text change still reaches
        // the hook after the states are updated; the message ends here only if the hook returns
        // true.
        if (code != UI_BN_CLICKED && OnFieldNotify(int(event.wparam & 0xFFFF), code)) return 0;
    }
    return AToolBar::OnMessage(event);
}

// ---- The order and serial bars ----

bool CodeSearchBar::MakeFields() {
    // Past the bar's own window a failing step only cuts the set-up short.
    if (!CreateBitmapField(bitmap_)) return true;
    PurveyorSettings *s = CurrentPurveyorSettings();
    std::string library = s ? s->library : "";
    if (!CreateCodeCombo(library.c_str(), table_, "", kCodeListCache, kCodeListMode)) return true;
    focus_ = static_cast<UiWindow *>(CodeCombo());
    char code[32] = {};
    // The buffer has 32 bytes, so code_width_ must not exceed 31 with the terminator counted.
    ReadProgramZadIviSetting(Name().c_str(), "IndexCode", "ON", code, code_width_ + 1, 1, false);
    // Kept in a member because ReloadCodes has to select it again after the list is filled for
    // another library.
    remembered_ = TrimmedBothEnds(code, " ");
    SelectRemembered();
    // The code is already selected when the edit is made, so the serial bar can derive the edit's
    // input type as soon as this method returns.
    if (!CreateCommandEdit(-edit_length_, true)) return true;
    if (!CreateInfoField()) return true;
    ResizeButtons(0);
    UpdateToolTip("Go", GoCommand());
    return true;
}

void CodeSearchBar::SelectRemembered() {
    if (AExpand_Combo *combo = CodeCombo(); combo && combo->Exists()) combo->SelectCode(remembered_);
}

std::string CodeSearchBar::SelectedCode() const {
    std::string code;
    // Without a combo box the code stays empty, which FindByCode treats as an ordinary order or
    // serial index.
    if (AExpand_Combo *combo = CodeCombo(); combo && combo->Exists()) combo->GetSelectedText(&code);
    return code;
}

void CodeSearchBar::ReloadCodes(const std::string &library) {
    AExpand_Combo *combo = CodeCombo();
    if (!combo || !combo->Exists()) return;
    combo->SetSource(nullptr, library.c_str());
    // The selection is made again after the source changes, because it belonged to the previous
    // library's list.
    SelectRemembered();
}

void CodeSearchBar::SaveIndexCode() {
    // Uses the same section and key that MakeFields reads, so the code chosen now is the one
    // selected at the next set-up.
    WriteProgramZadIviSetting(Name().c_str(), "IndexCode", SelectedCode().c_str());
}

bool SerialBar::MakeFields() {
    // The result can be ignored: the base method returns true even when it stops early, and
    // ApplyNumericOnly checks for the edit and the combo box itself.
    CodeSearchBar::MakeFields();
    ApplyNumericOnly();
    return true;
}

void SerialBar::ReloadCodes(const std::string &library) {
    CodeSearchBar::ReloadCodes(library);
    // The code selected after a reload may differ from the one before it, so the input type is
    // derived again.
    ApplyNumericOnly();
}

void SerialBar::ApplyNumericOnly() {
    VembaEdit *edit = CommandEdit();
    if (!edit || !CodeCombo()) return;
    std::string code = SelectedCode();
    // These are the two codes whose text FindByCode converts to a record number. With "BIB-SYS"
    // the edit takes digits only; with a code such as "ON" it goes back to type 0 and takes any
    // text.
    edit->SetInputType(code == "BIB-SYS" || code == "ADM-SYS" ? kDigitsOnly : 0);
    edit->SetupControl();  // takes the number style of the input type
}

void SerialBar::OnFieldChanged(int id) {
    if (id == kCodeComboId) ApplyNumericOnly();
}

// ---- The invoice bar ----

InvoiceBar::InvoiceBar() : PurveyorSearchBar("InvoiceBar", kExpandEditId, kInvoiceEdit, kGo) {}

InvoiceBar::~InvoiceBar() {
    // This edit is made by the bar itself, not by a base class helper, so its window is destroyed
    // here before the pointer frees the object.
    if (invoice_edit_ && invoice_edit_->Exists()) invoice_edit_->Destroy();
}

bool InvoiceBar::MakeFields() {
    // Unlike the code bars, this bar reports failure for any field that cannot be made.
    if (!CreateBitmapField(kBitmap)) return false;
    if (!CreateExpandEdit(PurveyorMainFrame::kCmdVendorList, -kVendorLength, true)) return false;
    focus_ = static_cast<UiWindow *>(ExpandEdit());
    PurveyorSettings *s = CurrentPurveyorSettings();
    std::string library = s ? s->library : "";
    // Held in a local until its window exists; a failure on the way frees it and leaves
    // invoice_edit_ null, which the other methods check for.
    auto edit = std::make_unique<AExpandEdit>(this, kInvoiceEdit, -kInvoiceLength, kInvoiceListTemplate,
                                              library.c_str(), "VENDOR-INVOICE-NUMBER", "", 0);
    int index = -1;
    for (size_t i = 0; i < Buttons().size(); ++i)
        if (Buttons()[i].command == kInvoiceEdit) index = int(i);
    if (index < 0) return false;
    // Over the button's place (the bitmap and the vendor edit before it), as the bar places its
    // own fields.
    int left = 0;
    // With FillButtons' widths the bitmap takes 25 and the vendor edit 150, so left is 175 and the
    // invoice edit spans 175 to 325. An entry of width 0 counts as one button width.
    for (int i = 0; i < index; ++i) left += Buttons()[size_t(i)].width > 0 ? Buttons()[size_t(i)].width : ButtonWidth();
    int width = Buttons()[size_t(index)].width > 0 ? Buttons()[size_t(index)].width : ButtonWidth();
    UiRect r{left, 0, left + width, ButtonHeight()};
    if (!edit->Create(this, kInvoiceEdit, r, "", UI_TABSTOP)) return false;
    edit->SetFont(ControlFont());
    edit->SetEnterNotify(true);
    edit->SetupControl();
    invoice_edit_ = std::move(edit);
    if (!CreateInfoField()) return false;
    ResizeButtons(0);
    UpdateToolTip("Go", GoCommand());
    return true;
}

UiWindow *InvoiceBar::GetEmbeddedControl(int index) {
    // The base class does not know this edit, so its button is answered here; other indexes go to
    // AToolBar.
    if (index >= 0 && size_t(index) < Buttons().size() && Buttons()[size_t(index)].command == kInvoiceEdit)
        return invoice_edit_ && invoice_edit_->Exists() ? invoice_edit_.get() : nullptr;
    return AToolBar::GetEmbeddedControl(index);
}

bool InvoiceBar::IsReturnField(const UiWindow *window) const {
    // Replaces the base rule, which accepts the code combo box, with the vendor and invoice edits.
    return window && (window == SearchEdit() || window == invoice_edit_.get());
}

void InvoiceBar::OnFieldChanged(int id) {
    // Only a vendor change matters to the frame, which then passes the new vendor to the invoice
    // edit.
    if (id != kExpandEditId) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->OnVendorChanged();
}

bool InvoiceBar::OnFieldNotify(int id, int code) {
    // Return in the invoice edit starts the search. Returning true ends the message in OnMessage;
    // anything else goes on to AToolBar.
    if (id != kInvoiceEdit || code != kNotifyEditReturn) return false;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->FindInvoice();
    return true;
}
