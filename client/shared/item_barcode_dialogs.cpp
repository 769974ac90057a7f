/*
 * Both dialogs turn typed or scanned barcodes into requests, through request singletons that keep
 * their fields between calls. ItemProcessStatus looks a barcode up with C0105, hands the document
 * number and item sequence found there to a C0902 change, and empties the barcode box for the next
 * one. ItemLabelPrint keeps its barcodes twice, as list lines and inside C0136, so each change to
 * the list has to be made in the request too. The handlers test whether a button is enabled before
 * they act, so the Update methods must run after each change of text, lines or selection.
 */
#include "client/shared/item_barcode_dialogs.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/text/messages.h"

namespace {

// The one process-status dialog; one closed by Cancel waits here until the next is made, as
// it cannot be deleted inside its own message handler.
std::unique_ptr<ItemProcessStatus> processStatus, closedStatus;
// Not owned here: it stays null until SetItemLabelPrintUtility is called, and the utility must
// outlive its use by the label dialog.
PrintUtility *labelPrint = nullptr;

constexpr const char *kLabelColumns = "ITEM_LABEL_PRINT";
// Limits the edit, the text read from it and the data stored with a list line, so the three stay
// in agreement.
constexpr int kBarcodeLength = 30;

// Return in an edit reaches the same actions as a click, so the handlers ask the button itself
// whether the action is allowed now.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// A missing control reads as empty text. Blanks are kept; callers that care trim or collapse the
// result.
std::string textOf(UiWindow *w, size_t most) {
    std::string t = w != nullptr ? w->Text() : std::string();
    return t.substr(0, most);
}

// TrimRight edits a zero-terminated buffer in place, hence the copy with its own zero at the end.
std::string trimmedRight(std::string t) {
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    TrimRight(b.data());
    return b.data();
}

std::string collapsed(std::string t) {
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

} // namespace

// ---- The process status ----

ItemProcessStatus::ItemProcessStatus(UiWindow *parent, const std::string &library)
    : AScreenDialog(parent, "ItemProcessStatus", 0, kTemplate), library_(library.substr(0, 5)) {
    Controls().AddExpandEdit(kStatus, library_.c_str(), 2, kExpandTemplateM, "ITEM-PROCESS-STATUS", nullptr, 0);
    Controls().AddExpandEdit(kDepository, library_.c_str(), 5, kExpandTemplateM, "ITEM-DEPOSITORY-ID", nullptr, 0);
    Controls().AddReturnEdit(kBarcode, kBarcodeLength);
    for (int id : {6310, 6601, 6312})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool ItemProcessStatus::OnInitDialog() {
    bool r = AScreenDialog::OnInitDialog();
    UpdateOk();
    return r;
}

// The barcode alone decides. Status and depository may stay blank, as OnOK puts "ZZ" in their
// place.
void ItemProcessStatus::UpdateOk() {
    if (UiWindow *ok = Item(IDOK))
        ok->Enable(!trimmedRight(textOf(Item(kBarcode), kBarcodeLength)).empty());
}

// The edits tell of a change with message 1344 (their id in wparam).
int64_t ItemProcessStatus::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged &&
        (event.wparam == kBarcode || event.wparam == kStatus || event.wparam == kDepository))
        UpdateOk();
    return answer;
}

// Return after a barcode works as OK, so a scanner that ends each code with Return needs no click.
// OnOK checks the button's state itself.
bool ItemProcessStatus::OnCommand(int id, int code) {
    if (id == kBarcode && code == kNotifyEditReturn) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// Looks up, changes, then makes ready for the next barcode; the dialog stays open throughout.
// Status and depository keep their text, so one pair of values can be given to a whole run of
// items.
void ItemProcessStatus::OnOK() {
    if (!usable(Item(IDOK)))
        return;
    std::string status = textOf(Item(kStatus), 2), depository = textOf(Item(kDepository), 5);
    const std::string barcode = textOf(Item(kBarcode), kBarcodeLength);
    if (IsBlank(barcode.c_str()))
        return;
    // Server's change never writes a value of Z characters alone: "ZZ" leaves the field.
    if (IsBlank(status.c_str())) status = "ZZ";
    if (IsBlank(depository.c_str())) depository = "ZZ";
    RequestC0105 &find = *RequestC0105::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.Send(out, library_, barcode);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    RequestC0902 &change = *RequestC0902::Instance();
    // The request object is shared, so values of an earlier change must be blanked before the two
    // new ones are set.
    change.Record().Blank();
    C0902Message &m = change.Fields();
    std::snprintf(m.new_a97, sizeof m.new_a97, "%s", status.c_str());
    std::snprintf(m.new_a41, sizeof m.new_a41, "%s", depository.c_str());
    // The change takes a list of items; this is a list of one, built from the answer the C0105
    // object still holds.
    const int32_t sequence = find.item_sequence;
    ServerWaitScope wait2;
    change.Change(out, library_, find.doc_number, &sequence, 1);
    // Shown before the error test, so Server's messages appear after a successful change as well
    // as after a failed one.
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Reached after a successful change. A failed lookup or change returns earlier and leaves the
    // barcode in the box for another try.
    if (UiWindow *edit = Item(kBarcode)) {
        edit->SetText("");
        if (UiApp *app = CurrentUi()) app->SetFocus(edit);
    }
}

// Ownership moves before the base closes the dialog, so this object is still alive while its
// handler finishes, and CurrentItemProcessStatus() already answers null.
void ItemProcessStatus::OnCancel() {
    if (processStatus.get() == this) closedStatus = std::move(processStatus);
    AScreenDialog::OnCancel();
}

// An open dialog is brought back with the library it was made with; the argument counts just for a
// new one.
int ShowItemProcessStatusDialog(UiWindow *parent, const std::string &library) {
    if (processStatus != nullptr) {
        if (processStatus->Minimised()) processStatus->SetMinimised(false);
        processStatus->Show(true);
        if (UiApp *app = CurrentUi()) app->SetFocus(processStatus.get());
        return 0;
    }
    closedStatus.reset();
    auto dialog = std::make_unique<ItemProcessStatus>(parent, library);
    // A dialog that cannot be shown is destroyed on return. processStatus stays null, so the next
    // call tries again.
    if (!dialog->ShowModeless(parent))
        return 0;
    processStatus = std::move(dialog);
    return 1;
}

ItemProcessStatus *CurrentItemProcessStatus() { return processStatus.get(); }

// ---- The item labels ----

void SetItemLabelPrintUtility(PrintUtility *print) { labelPrint = print; }

ItemLabelPrint::ItemLabelPrint(UiWindow *parent, const std::string &library)
    : ABaseDialog(parent, "ItemLabelPrint", kTemplate), library_(library.substr(0, 5)) {
    Controls().AddReturnEdit(kBarcode, kBarcodeLength);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(kTitle, 0);
    for (int id : {kAdd, kDelete, kClear, int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// The list and the C0136 request are emptied together, as the shared request may still hold
// barcodes of an earlier dialog.
bool ItemLabelPrint::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (AListBox *list = GetAListBox(kList)) {
        TabColLine header;
        header.EnsureColumnTable();
        list->SetCaptionLine(header.BuildHeaderLine(kLabelColumns, 'L'));
        list->ClearLines();
    }
    RequestC0136::Instance()->Clear();
    UpdateButtons();
    UpdateAdd();
    return r;
}

// Delete needs a selected line, while Clear and OK need just one line in the list.
void ItemLabelPrint::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    const bool lines = list != nullptr && list->Count() > 0;
    if (UiWindow *b = Item(kDelete)) b->Enable(lines && list->Selection() >= 0);
    for (int id : {kClear, int(IDOK)})
        if (UiWindow *b = Item(id)) b->Enable(lines);
}

void ItemLabelPrint::UpdateAdd() {
    if (UiWindow *b = Item(kAdd)) b->Enable(!collapsed(textOf(Item(kBarcode), kBarcodeLength)).empty());
}

void ItemLabelPrint::FocusBarcode() {
    if (UiApp *app = CurrentUi())
        if (UiWindow *edit = Item(kBarcode)) app->SetFocus(edit);
}

int64_t ItemLabelPrint::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kBarcode)
        UpdateAdd();
    return answer;
}

// Return in the barcode box is used up here even when Add is disabled, so the base does not get to
// treat it as a command of its own.
bool ItemLabelPrint::OnCommand(int id, int code) {
    if (id == kBarcode && code == kNotifyEditReturn) {
        if (usable(Item(kAdd))) Add();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd:
            if (usable(Item(kAdd))) Add();
            return true;
        case kDelete:
            if (usable(Item(kDelete))) Remove();
            return true;
        case kClear:
            if (usable(Item(kClear))) ClearAll();
            return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// Puts the barcode into the list and the request. With a limit of 100, the 101st barcode first
// prints the 100 listed ones, empties both stores and then becomes line one. There is no test for
// a barcode already listed, so scanning it twice gives two lines.
void ItemLabelPrint::Add() {
    const std::string barcode = collapsed(textOf(Item(kBarcode), kBarcodeLength));
    AListBox *list = GetAListBox(kList);
    if (barcode.empty() || list == nullptr)
        return;
    RequestC0136 &labels = *RequestC0136::Instance();
    if (list->Count() >= labels.barcode_limit) {
        // A full list is printed first; what failed to print stays, the new barcode waits.
        if (!Print())
            return;
        ClearAll();
    }
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', barcode);
    line.AddField('L', barcode);
    // The plain barcode travels with the line as its data, zero-terminated, because Remove refills
    // the request from it.
    char data[kBarcodeLength + 1] = {};
    std::snprintf(data, sizeof data, "%s", barcode.c_str());
    int at = list->AddLine(line.BuildLine(kLabelColumns, 'L'), data, sizeof data);
    if (at >= 0)
        list->SetSelection(at);
    labels.AddBarcode(barcode);
    UpdateButtons();
    if (UiWindow *edit = Item(kBarcode)) edit->SetText("");
    UpdateAdd();
    FocusBarcode();
}

// The request is emptied and refilled from the lines that are left, in list order, which keeps
// both stores equal after a deletion.
void ItemLabelPrint::Remove() {
    AListBox *list = GetAListBox(kList);
    if (list == nullptr || list->Selection() < 0)
        return;
    const int at = list->Selection();
    list->DeleteLine(at);
    RequestC0136 &labels = *RequestC0136::Instance();
    labels.Clear();
    for (int i = 0; i < list->Count(); ++i) {
        std::vector<char> data;
        int length = 0;
        list->GetLineData(&data, &length, i);
        data.push_back('\0');
        labels.AddBarcode(data.data());
    }
    // The line that moved up is selected, or the new last one: deleting index 2 of three lines
    // selects index 1, deleting index 0 selects index 0 again.
    if (list->Count() > 0)
        list->SetSelection(at < list->Count() ? at : list->Count() - 1);
    UpdateButtons();
    UpdateAdd();
    FocusBarcode();
}

void ItemLabelPrint::ClearAll() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    RequestC0136::Instance()->Clear();
    UpdateButtons();
    UpdateAdd();
}

// Answers true once Server has accepted the request and the file has gone to the print utility.
// Both callers clear the list on true alone, so barcodes survive a failure.
bool ItemLabelPrint::Print() {
    if (labelPrint == nullptr) {
        // Server would write labels that nobody fetches.
        std::fprintf(stderr, "item labels: no print utility, the labels are not asked for\n");
        return false;
    }
    // The printout settings are selected first, because the request below passes on the utility's
    // Selection().
    labelPrint->SelectPrintoutParams("ItemLabelPrint");
    RequestC0136 &labels = *RequestC0136::Instance();
    RequestResult out;
    ServerWaitScope wait;
    labels.Print(out, library_, labelPrint->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    labelPrint->FetchAndPrint(library_, labels.print_file_name, true);
    return true;
}

// The dialog stays open after printing, with an empty list ready for the next batch.
void ItemLabelPrint::OnOK() {
    if (!usable(Item(IDOK)))
        return;
    if (Print())
        ClearAll();
}

int RunItemLabelDialog(UiWindow *parent, const std::string &library, int) {
    auto dialog = std::make_unique<ItemLabelPrint>(parent, library);
    return dialog->DoModal(parent);
}
