// The multiple orders (multi_order.h).
#include "apps/purveyor/orders/multi_order.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/acquisitions/multi_order_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

constexpr int kVendorKind = 2;
// The items form builds both its caption line and its data lines from this one layout, which keeps
// the captions over their fields.
constexpr const char *kItemColumns = "MULTI_ITEMS_LIST";
// The reply's field numbers and the controls that show them.
constexpr struct {
    // The form's constructor hands each pair to SetControlPosition. The positions skip 5, and the
    // create-items check box has no entry.
    int id, position;
} kPositions[] = {{MultiOrderForm::kMessage, 0},  {MultiOrderForm::kVendorCode, 1}, {MultiOrderForm::kVendorName, 2},
                  {MultiOrderForm::kUnits, 3},    {MultiOrderForm::kQuantityText, 4}, {MultiOrderForm::kBudget, 6},
                  {MultiOrderForm::kTotalPrice, 7}};
// The numbers are request modes and not the running order. RunSteps sends 1, 2, 4, 5 and 6, then 3
// if items are to be created, and 8 at the end; 7 is sent on its own when a vendor code is
// confirmed.
constexpr int kModeCheck = 1, kModePrice = 2, kModeAddItems = 3, kModeBudget = 4, kModeOrder = 5, kModeUpIndex = 6,
              kModeGetVendor = 7, kModePrintInfo = 8;

// Handlers ask this themselves because they can be reached without a click on the button, as when
// OnOK calls OnSearchNow. A missing button counts as not usable.
bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

// A missing control reads as empty text. The width is counted in bytes of the string, and blanks
// are kept, so a text of one blank is not empty.
std::string TextOf(UiWindow *window, size_t width) {
    std::string text = window ? window->Text() : "";
    if (text.size() > width) text.resize(width);
    return text;
}

// The target always ends with a null byte, and longer text is cut: a field of 21 bytes takes at
// most 20. Callers pass the size of the array itself, so this must not be given the size of a
// pointer.
void Copy(char *to, size_t size, const std::string &from) { std::snprintf(to, size, "%s", from.c_str()); }

// Without a print utility the default choice goes back, and the step is still sent with it. The
// loop relies on both printer arrays having at least ten entries.
RequestPrintChoice SelectPrintout(const std::string &printout) {
    RequestPrintChoice choice;
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return choice;
    print->SelectPrintoutParams(printout);
    const PrintSelection s = print->Selection();
    choice.print_id = s.number;
    for (size_t i = 0; i < 10; ++i) choice.setup[i] = s.printers[i];
    return choice;
}

// An empty file name means the step left nothing to print, so it is not an error.
void FetchAndPrint(const std::string &library, const std::string &file) {
    if (file.empty()) return;
    if (PrintUtility *print = PurveyorPrintUtility()) print->FetchAndPrint(library, file, true);
}

// Where a list opens beside its button: the edge the reading direction gives.
void PopupOrigin(UiWindow *button, int *x, int *y) {
    *x = *y = 0;
    if (const LanguageTable *languages = CurrentLanguageTable(); languages && button) languages->GetPopupOrigin(*button, x, y);
}

// The form keeps its values in the message of the shared request object, not in members.
// ReadControls writes it, Step sends it, and FillControls and the printing read it back, so a
// value put here stays until something overwrites it.
C0532Message &MultiOrder() { return RequestC0532::Instance()->Record().Msg(); }

// The printout last selected for the steps.
RequestPrintChoice printChoice;

}  // namespace

// ---- MultiOrderDlg ----

MultiOrderDlg::MultiOrderDlg(UiWindow *parent, int32_t *, int32_t *, int *failed)
    : ABaseDialog(parent, "MultiOrderDlg", kTemplate), library_(CurrentLibrary()) {
    // The two int32_t pointers have no names and are never written; failed is the one result the
    // constructor sets, and it may be null.
    if (failed) *failed = 0;
    Controls().AddStatic(kLabel, 0);
    Controls().AddEdit(kSearch, kSearchWidth);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kSearchNow, kOrder, kOrderAll, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    RequestC0530 &hits = *RequestC0530::Instance();
    // The request object is shared and outlives the dialog, so the counts of an earlier search are
    // cleared before the list takes it as its line source.
    hits.line_count = 0;
    hits.second_count = 0;
}

AListBox *MultiOrderDlg::List() { return GetAListBox(kList); }

// The base call comes first, then the controls are adjusted. The search button stays disabled
// until there is text, and the two order buttons until a search has hits.
bool MultiOrderDlg::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (AListBox *list = List()) list->SetLineSource(RequestC0530::Instance());
    for (int id : {kSearchNow, kOrder, kOrderAll})
        if (UiWindow *w = Item(id)) w->Enable(false);
    Resizer &z = DialogResizer();
    for (int id : {kLabel, kSearch}) z.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kSearchNow, kOrder, kOrderAll}) z.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) z.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    // Tied to all four edges, the list takes up the change in size, while the buttons keep their
    // distance to the right edge.
    z.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    z.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    return r;
}

void MultiOrderDlg::UpdateSearchNow() {
    if (UiWindow *w = Item(kSearchNow)) w->Enable(!TextOf(Item(kSearch), kSearchWidth).empty());
}

// A text change can arrive as this message or as a UI_EN_CHANGE command. Both lead to
// UpdateSearchNow, which does no harm when run twice as it just derives the state from the text.
int64_t MultiOrderDlg::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kSearch) UpdateSearchNow();
    return answer;
}

// Confirming the dialog searches and leaves it open. The check in OnSearchNow covers this path
// when the search text is empty.
void MultiOrderDlg::OnOK() { OnSearchNow(); }

void MultiOrderDlg::OnSearchNow() {
    if (!Usable(Item(kSearchNow))) return;
    RequestC0530 &hits = *RequestC0530::Instance();
    hits.SetSearch(library_, TextOf(Item(kSearch), kSearchWidth));
    RequestResult out;
    // The wait is ended by hand right after the call, so that it is over before an error box is
    // opened or the list is filled.
    ServerWaitScope wait;
    hits.FetchLines(out, 0, 0);
    wait.End();
    // An error stops the search here just when no page came with it; with a page taken, the hits
    // are shown all the same. On this return the list, the title and the order buttons keep the
    // state of the previous search.
    if (out.error_code != 0 && !hits.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    AListBox *list = List();
    if (list) {
        list->AttachLineSource(&hits);
        if (hits.first_line) list->SetCaptionLine(hits.first_line);
    }
    // The buttons are set on every completed search, so a search with 0 hits disables them again
    // after one that had some.
    const int total = hits.second_count;
    for (int id : {kOrder, kOrderAll})
        if (UiWindow *w = Item(id)) w->Enable(total > 0);
    // The title's count is a plain integer ("ld" read as "d").
    if (TextResources *texts = CurrentTextResources()) {
        std::string title;
        // The title changes only if the text could be formatted; otherwise the previous one stays.
        if (FormatArguments(texts->GetWindowText(Name(), "HitsTitle", "d"), {total}, &title)) SetTitle(title);
    }
}

void MultiOrderDlg::OnOrderSelected() {
    if (!Usable(Item(kOrder))) return;
    AListBox *list = List();
    std::vector<int32_t> positions;
    // Rows count from 0 and positions in the set from 1: selected rows 0 and 4 are sent as 1 and
    // 5.
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) positions.push_back(i + 1);
    if (positions.empty()) {
        ::ShowMessage(this, "NoSelection", "");
        return;
    }
    RequestC0531 &take = *RequestC0531::Instance();
    const std::string set = RequestC0530::Instance()->SetNumber();
    // The request takes at most kBlock positions, so a longer selection goes out in several calls.
    // With kBlock + 3 positions the first call sends kBlock and the second the remaining 3,
    // starting where the first ended.
    for (size_t start = 0; start < positions.size(); start += kBlock) {
        const int32_t count = int32_t(std::min<size_t>(kBlock, positions.size() - start));
        RequestResult out;
        ServerWaitScope wait;
        take.Selected(out, library_, set, positions.data() + start, count);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            break;
        }
    }
    RunForm();
}

void MultiOrderDlg::OnOrderAll() {
    if (!Usable(Item(kOrderAll))) return;
    AListBox *list = List();
    if (!list || list->Count() == 0) return;
    // ALL takes every hit of the set at once: one request, whatever the number of lines.
    RequestResult out;
    ServerWaitScope wait;
    RequestC0531::Instance()->All(out, library_, RequestC0530::Instance()->SetNumber());
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    RunForm();
}

// After a completed order the search runs again with the text still in the field, which renews the
// hits and the button states. Any other answer leaves the list and its selection as they were.
void MultiOrderDlg::RunForm() {
    MultiOrderForm form(this);
    if (form.DoModal(this) == IDOK) OnSearchNow();
}

// The three clicks end here, while a change of the search text is also passed on to the base
// class.
bool MultiOrderDlg::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kSearchNow: OnSearchNow(); return true;
        case kOrder: OnOrderSelected(); return true;
        case kOrderAll: OnOrderAll(); return true;
        default: break;
        }
    }
    if (id == kSearch && code == UI_EN_CHANGE) UpdateSearchNow();
    return ABaseDialog::OnCommand(id, code);
}

// The three variables exist to satisfy the constructor; neither they nor the dialog's answer are
// handed to the caller.
void RunMultiOrderDialog(UiWindow *parent) {
    int32_t document = 0, sequence = 0;
    int failed = 0;
    MultiOrderDlg dialog(parent, &document, &sequence, &failed);
    dialog.DoModal(parent);
}

// ---- MultiOrderForm ----

MultiOrderForm::MultiOrderForm(UiWindow *parent)
    : AScreenDialog(parent, "MultiOrderForm", 1, kTemplate), library_(CurrentLibrary()) {
    // The text limits 20, 150, 5, 200 and 50 are used again in ReadControls, which cuts the texts
    // to them. Change both places together, and check the message's fields as well.
    ControlTable &c = Controls();
    for (int id : {6417, 6420, 6423, 6425, 6430, 6434}) c.AddStatic(id, 0);
    c.AddReturnEdit(kVendorCode, 20);
    c.AddButton(kVendorButton);
    c.AddEdit(kVendorName, 150);
    c.AddEdit(kUnits, 5);
    c.AddEdit(kQuantityText, 200);
    c.AddCheck(kCreateItems);
    c.AddEdit(kBudget, 50);
    c.AddButton(kBudgetButton);
    c.AddFloatEdit(kTotalPrice, 8, 2);
    c.AddStatic(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
    for (const auto &p : kPositions) SetControlPosition(p.id, p.position);
}

// The vendor name and the total price are shown but not typed: the name comes from the vendor list
// or the vendor step, the price from the message after the price step.
bool MultiOrderForm::OnInitDialog() {
    bool r = AScreenDialog::OnInitDialog();
    SetMessageControl(kMessage, 1);
    if (auto *name = dynamic_cast<VembaEdit *>(GetControl(kVendorName, BDLG_NONE))) name->SetReadOnly(true);
    if (UiWindow *total = Item(kTotalPrice)) total->Enable(false);
    UpdateOk();
    return r;
}

// The vendor code alone decides. Changes of the units and the budget call this too, but an empty
// value there does not hold OK back.
void MultiOrderForm::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!TextOf(Item(kVendorCode), 20).empty());
}

int64_t MultiOrderForm::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged &&
        (event.wparam == kVendorCode || event.wparam == kUnits || event.wparam == kBudget))
        UpdateOk();
    return answer;
}

// Brings the shared message up to date before the first step. Units go through atoi, so an empty
// or non-numeric text becomes 0 and "12" becomes 12.
void MultiOrderForm::ReadControls() {
    C0532Message &m = MultiOrder();
    Copy(m.vendor_code, sizeof m.vendor_code, TextOf(Item(kVendorCode), 20));
    Copy(m.vendor_name, sizeof m.vendor_name, TextOf(Item(kVendorName), 150));
    m.no_units = std::atoi(TextOf(Item(kUnits), 5).c_str());
    Copy(m.quantity_text, sizeof m.quantity_text, TextOf(Item(kQuantityText), 200));
    Copy(m.budget_code, sizeof m.budget_code, TextOf(Item(kBudget), 50));
    // If the control is not a number edit, the message keeps the price it had.
    if (auto *price = dynamic_cast<ANumberEdit *>(GetControl(kTotalPrice, BDLG_NONE))) m.total_price = price->GetValue();
    UiWindow *items = Item(kCreateItems);
    Copy(m.create_items, sizeof m.create_items, items && items->Check() != 0 ? "Y" : "N");
}

// The reverse of ReadControls, except for the create-items check box, which is left as the user
// set it.
void MultiOrderForm::FillControls() {
    const C0532Message &m = MultiOrder();
    if (UiWindow *w = Item(kVendorCode)) w->SetText(m.vendor_code);
    if (UiWindow *w = Item(kVendorName)) w->SetText(m.vendor_name);
    if (UiWindow *w = Item(kUnits)) w->SetText(std::to_string(m.no_units));
    if (UiWindow *w = Item(kQuantityText)) w->SetText(m.quantity_text);
    if (UiWindow *w = Item(kBudget)) w->SetText(m.budget_code);
    if (auto *price = dynamic_cast<ANumberEdit *>(GetControl(kTotalPrice, BDLG_NONE))) price->SetValue(m.total_price);
}

// A null key leaves the message line as it is; as Step clears it first, a step without a key shows
// no text while it runs.
void MultiOrderForm::Progress(const char *key) {
    TextResources *texts = CurrentTextResources();
    if (key && texts) ShowMessage(texts->GetWindowText(Name(), key, ""));
}

// Sends one mode with the whole shared message, the key of the selection taken by the first
// dialog, and the current printChoice. The result is true for error code 0 alone, and an error has
// already been shown when false comes back, so callers just stop.
bool MultiOrderForm::Step(int mode, const char *progress) {
    HideMessage();
    Progress(progress);
    RequestC0532 &steps = *RequestC0532::Instance();
    RequestResult out;
    ServerWaitScope wait;
    steps.Send(out, library_, mode, RequestC0531::Instance()->SelectionKey(), printChoice);
    wait.End();
    if (out.error_code == 0) return true;
    // Code 20 is shown by the screen dialog's own error display; the other codes are kept and
    // shown through the general one.
    if (out.error_code == 20) AScreenDialog::ShowRequestError(out);
    else KeepAndShowRequestResult(this, out);
    return false;
}

// Each step is sent only after the one before it succeeded. The first failure, or a price that is
// not accepted, returns false, and OnOK then keeps the form open.
bool MultiOrderForm::RunSteps() {
    ReadControls();
    // Must come before the first Step, which sends printChoice along. The letter stays selected
    // for all steps until the info printout replaces it.
    printChoice = SelectPrintout("MultiOrderLetter");
    if (!Step(kModeCheck, nullptr)) return false;
    if (!Step(kModePrice, "CalcTotalPrice")) return false;
    RequestC0532 &steps = *RequestC0532::Instance();
    char price[32];
    std::snprintf(price, sizeof price, "%.2f", steps.TotalPrice());
    // The price is known only after the price step, and the user has to accept it before the
    // budget step is sent. Any answer but 1 ends the run. A price of 12.5 is shown as 12.50.
    if (::ShowMessage(this, "EncumberTotalPrice", "s", {std::string(price)}) != 1) return false;
    FillControls();
    if (!Step(kModeBudget, "EncumberBudget")) return false;
    if (!Step(kModeOrder, "PrintOrderSlip")) return false;
    // The file name is read straight after its step, because the info step at the end uses the
    // same field of the message for its own file.
    FetchAndPrint(library_, MultiOrder().file_name);
    if (!Step(kModeUpIndex, "UpdatIndex")) return false;
    UiWindow *items = Item(kCreateItems);
    if (items && items->Check() != 0) {
        Progress("AddNewItems");
        // The array has kMaxLines entries because RunMultiItemsForm is not told its size and fills
        // up to that many.
        MultiItemRow rows[MultiItemsForm::kMaxLines] = {};
        int32_t count = 0;
        // The units of the order are the total the user has to distribute. If the items form ends
        // with anything but OK, the add step is left out and the run goes on with the info
        // printout.
        if (RunMultiItemsForm(this, library_, steps.Units(), rows, &count) == IDOK) {
            C0532Message &m = MultiOrder();
            for (int32_t i = 0; i < count; ++i) {
                Copy(m.item_sub_library[i], sizeof m.item_sub_library[i], rows[i].subLibrary);
                Copy(m.item_collection[i], sizeof m.item_collection[i], rows[i].collection);
                m.item_units[i] = rows[i].units;
            }
            // Set after the rows are copied, this tells the step how many of the item entries
            // count; those beyond it may hold older values.
            m.no_item_rows = count;
            if (!Step(kModeAddItems, nullptr)) return false;
        }
    }
    // Selected again here, since the last step must carry the info printout and not the letter.
    printChoice = SelectPrintout("MultiOrderInfo");
    if (!Step(kModePrintInfo, "PrintOrderInfo")) return false;
    FetchAndPrint(library_, MultiOrder().file_name);
    return true;
}

void MultiOrderForm::OnOK() {
    if (!Usable(Item(IDOK))) return;
    // The IDOK answer is what makes RunForm repeat the search in the dialog below.
    if (RunSteps()) EndDialog(IDOK);
}

void MultiOrderForm::OnVendorList() {
    // The buffers hold the field limits of 20 and 150 characters plus the closing null byte.
    char code[21] = "", name[151] = "";
    int x, y;
    PopupOrigin(Item(kVendorButton), &x, &y);
    // Any answer but 1 leaves both fields untouched. After a choice the name is already at hand,
    // so no vendor step is sent.
    if (ShowVendorList(this, library_, x, y, code, name, kVendorKind) != 1) return;
    if (UiWindow *w = Item(kVendorCode)) w->SetText(code);
    if (UiWindow *w = Item(kVendorName)) w->SetText(name);
    UpdateOk();
}

void MultiOrderForm::OnBudgetList() {
    // The budget number goes in with the current text and comes back with the chosen one. The
    // other two buffers are needed for the call, and their contents are not used.
    char number[64] = "", field5[256] = "", field2[256] = "";
    Copy(number, sizeof number, TextOf(Item(kBudget), 50));
    int x, y;
    PopupOrigin(Item(kBudgetButton), &x, &y);
    if (ShowBudgetList(this, library_, x, y, number, field5, field2) != 1) return;
    if (UiWindow *w = Item(kBudget)) w->SetText(number);
    UpdateOk();
}

// Looks up the name for a confirmed vendor code. Just the code is copied into the message first,
// as the step needs no other control; if it fails, the name shown before stays.
void MultiOrderForm::OnVendorConfirmed() {
    Copy(MultiOrder().vendor_code, sizeof MultiOrder().vendor_code, TextOf(Item(kVendorCode), 20));
    if (!Step(kModeGetVendor, nullptr)) return;
    if (UiWindow *w = Item(kVendorName)) w->SetText(MultiOrder().vendor_name);
}

bool MultiOrderForm::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kVendorButton: OnVendorList(); return true;
        case kBudgetButton: OnBudgetList(); return true;
        default: break;
        }
    }
    if (code == kNotifyValueConfirmed && id == kVendorCode) {
        OnVendorConfirmed();
        return true;
    }
    // The change is passed on to the base class as well, unlike the confirmed code above, which
    // ends here.
    if (code == UI_EN_CHANGE && (id == kVendorCode || id == kUnits || id == kBudget)) UpdateOk();
    return AScreenDialog::OnCommand(id, code);
}

// ---- MultiItemsForm ----

MultiItemsForm::MultiItemsForm(UiWindow *parent, const std::string &library, int32_t total)
    : AScreenDialog(parent, "MultiItemsForm", 1, kTemplate), library_(library), total_(total) {
    ControlTable &c = Controls();
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    c.AddExpandCombo(kSubLibrary, library_.c_str(), "SUB-LIBRARY", nullptr, 1, 0);
    // This list starts without a source, because the collections depend on the sub-library;
    // OnSubLibraryChange supplies it.
    c.AddExpandCombo(kCollection, nullptr, "ITEM-COLLECTION", nullptr, 1, 0);
    c.AddEdit(kUnits, 5);
    c.AddEdit(kDistributed, 5);
    c.AddEdit(kTotal, 5);
    for (int id : {6061, 6127, 6124, 6086, 6137}) c.AddStatic(id, 0);
    for (int id : {kAdd, kDelete, int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

AListBox *MultiItemsForm::List() { return GetAListBox(kList); }

// OK starts disabled and is enabled by OnAdd once the distributed units reach the total. The
// distributed and total fields are disabled because the form computes them.
bool MultiItemsForm::OnInitDialog() {
    bool r = AScreenDialog::OnInitDialog();
    if (AListBox *list = List()) {
        TabColLine line;
        list->SetCaptionLine(line.BuildHeaderLine(kItemColumns, 'L'));
    }
    for (int id : {int(IDOK), kAdd})
        if (UiWindow *w = Item(id)) w->Enable(false);
    for (int id : {kDistributed, kTotal})
        if (UiWindow *w = Item(id)) w->Enable(false);
    char total[16];
    std::snprintf(total, sizeof total, "%ld", long(total_));
    if (UiWindow *w = Item(kTotal)) w->SetText(total);
    ShowDistributed();
    ResetInput();
    return r;
}

// The code is cut to five characters, and a missing combo gives an empty one. OnAdd compares and
// stores this cut form, as it does for the collection.
std::string MultiItemsForm::SubLibrary() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kSubLibrary)) combo->GetSelectedText(&code);
    return code.substr(0, 5);
}

std::string MultiItemsForm::Collection() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kCollection)) combo->GetSelectedText(&code);
    return code.substr(0, 5);
}

void MultiItemsForm::ShowDistributed() {
    if (UiWindow *w = Item(kDistributed)) w->SetText(std::to_string(distributed_));
}

// Prepares the next entry. The collections are emptied because they belong to the previous
// sub-library, and with the units cleared the last call always disables Add.
void MultiItemsForm::ResetInput() {
    if (AExpand_Combo *collections = GetExpandCombo(kCollection)) collections->ClearItems();
    if (AExpand_Combo *subs = GetExpandCombo(kSubLibrary)) {
        if (!subs->Items().empty()) subs->SetSelection(0);
        if (UiApp *app = CurrentUi()) app->SetFocus(subs);
    }
    if (UiWindow *w = Item(kUnits)) w->SetText("");
    UpdateAdd();
}

// A collection is not required: a sub-library and some text for the units are enough. Whether the
// units are a usable number is checked in OnAdd.
void MultiItemsForm::UpdateAdd() {
    if (UiWindow *w = Item(kAdd)) w->Enable(!SubLibrary().empty() && !TextOf(Item(kUnits), 5).empty());
}

void MultiItemsForm::OnSubLibraryChange() {
    const std::string sub = SubLibrary();
    if (AExpand_Combo *collections = GetExpandCombo(kCollection)) collections->SetSource(sub.c_str(), library_.c_str());
    UpdateAdd();
}

void MultiItemsForm::OnAdd() {
    if (!Usable(Item(kAdd))) return;
    AListBox *list = List();
    if (!list) return;
    // This keeps the list within kMaxLines, the size of the array that RunSteps provides for the
    // rows.
    if (list->Count() >= kMaxLines) {
        ::ShowMessage(this, "MaxNoLines", "");
        ResetInput();
        return;
    }
    // Text that is no number gives 0 and is refused together with 0 and negative values.
    const int32_t units = std::atoi(TextOf(Item(kUnits), 5).c_str());
    if (units <= 0) {
        ::ShowMessage(this, "ZeroNoUnits", "");
        return;
    }
    const std::string sub = SubLibrary(), collection = Collection();
    const std::vector<MultiItemRow> rows = Rows();
    // Sub-library and collection together identify a line. As a match is replaced and never added
    // a second time, at most one line can fit.
    int replaced = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (sub == rows[i].subLibrary && collection == rows[i].collection) replaced = int(i);
    // Units of the lines that would remain. With a total of 10, 7 distributed and a line of 4
    // replaced by 6, others is 3; 3 + 6 = 9 fits, and 9 becomes the new distributed count. With 8
    // new units it would be 11, which is refused.
    int32_t others = distributed_;
    if (replaced >= 0) {
        if (::ShowMessage(this, "SubLibraryExists", "") != 1) {
            ResetInput();
            return;
        }
        others -= rows[size_t(replaced)].units;
    }
    // The total is checked against the lines that stay: a refused replacement keeps the old
    // line.
    if (others + units > total_) {
        ::ShowMessage(this, "OverMaxUnits", "");
        ResetInput();
        return;
    }
    // The old line goes only now, after the last check that can refuse the entry. The index is
    // still right because Rows has one entry for each list line.
    if (replaced >= 0) list->DeleteLine(replaced);
    distributed_ = others + units;
    ShowDistributed();
    MultiItemRow row{};
    Copy(row.subLibrary, sizeof row.subLibrary, sub);
    Copy(row.collection, sizeof row.collection, collection);
    row.units = units;
    TabColLine line;
    line.AddField('L', sub);
    line.AddField('L', collection);
    line.AddField('L', std::to_string(units));
    // The row is stored as bytes with the line, and Rows reads these and not the displayed text.
    // MultiItemRow must therefore stay a plain structure without pointers or strings of its own.
    list->AddLine(line.BuildLine(kItemColumns, 'L'), &row, int(sizeof row));
    if (distributed_ == total_)
        if (UiWindow *ok = Item(IDOK)) ok->Enable(true);
    ResetInput();
    if (UiWindow *w = Item(kAdd)) w->Enable(false);
}

void MultiItemsForm::OnDelete() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    if (selected < 0 || selected >= list->Count()) {
        ::ShowMessage(this, "NoSelectionDelete", "");
        return;
    }
    // The rows are read before the line is deleted, since its units are stored nowhere else and
    // must be taken off the distributed count.
    const std::vector<MultiItemRow> rows = Rows();
    distributed_ -= rows[size_t(selected)].units;
    list->DeleteLine(selected);
    ShowDistributed();
    // With units missing again, OK is disabled until OnAdd brings the count back to the total.
    if (distributed_ != total_)
        if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
}

std::vector<MultiItemRow> MultiItemsForm::Rows() {
    std::vector<MultiItemRow> rows;
    AListBox *list = List();
    for (int i = 0; list && i < list->Count(); ++i) {
        std::vector<char> data;
        int length = 0;
        MultiItemRow row{};
        // A line whose data cannot be read or is too short still yields an entry, filled with
        // zeros. Skipping it would shift the later indexes, which OnAdd and OnDelete use as list
        // positions.
        if (list->GetLineData(&data, &length, i) >= 0 && data.size() >= sizeof row) std::memcpy(&row, data.data(), sizeof row);
        rows.push_back(row);
    }
    return rows;
}

// The sums are compared here again, so the form cannot be confirmed with a mismatch whatever the
// state of the button. For a total of 10, both 9 and 11 are refused.
void MultiItemsForm::OnOK() {
    if (distributed_ != total_) {
        ::ShowMessage(this, "NoUnitsMismatch", "");
        return;
    }
    EndDialog(IDOK);
}

int64_t MultiItemsForm::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kUnits) UpdateAdd();
    return answer;
}

// A new sub-library loads its collections before the base class sees the change; the Add and
// Delete clicks go no further.
bool MultiItemsForm::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return true;
        case kDelete: OnDelete(); return true;
        default: break;
        }
    }
    if (id == kSubLibrary && code == UI_CBN_SELCHANGE) OnSubLibraryChange();
    if (id == kUnits && code == UI_EN_CHANGE) UpdateAdd();
    return AScreenDialog::OnCommand(id, code);
}

// The rows array must have room for kMaxLines entries. Count may be null and is set to 0 at the
// start, so it stays 0 for every answer but OK; a negative answer from the dialog is returned as
// IDCANCEL.
int RunMultiItemsForm(UiWindow *parent, const std::string &library, int32_t total, MultiItemRow *rows,
                      int32_t *count) {
    if (count) *count = 0;
    MultiItemsForm form(parent, library, total);
    const int answer = form.DoModal(parent);
    if (answer < 0) return IDCANCEL;
    if (answer != IDOK) return answer;
    // The rows are read from the form's list after the dialog has ended, so the form object has to
    // live until here.
    const std::vector<MultiItemRow> lines = form.Rows();
    for (size_t i = 0; i < lines.size() && i < size_t(MultiItemsForm::kMaxLines); ++i) rows[i] = lines[i];
    if (count) *count = int32_t(lines.size());
    return answer;
}
