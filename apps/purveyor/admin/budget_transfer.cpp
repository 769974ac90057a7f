// The budget transfer view (budget_transfer.h).
#include "apps/purveyor/admin/budget_transfer.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/purveyor/admin/view_support.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/dialog_text.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/vendor_requests.h"
#include "client/shared/record_info_views.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/budget_requests.h"
#include "client/text/messages.h"

namespace {

using admin_views::usable;
using admin_views::library;
using admin_views::trimmed;

}  // namespace

// Moves an amount between two budgets shown side by side. Entering or picking a code runs
// LoadSide, which may ask about an inactive budget, fetches the balance and marks the side as
// loaded; editing the code drops that mark again. UpdateArrows combines both codes, both marks and
// the amount, and has to run after any of them changes. An arrow sets the direction and calls
// Transfer, which sends C0129 and then reloads both balances. BudgetTransferDialog hosts the same
// view with its left budget preset.
BudgetTransfer::BudgetTransfer() : ABaseFormView("BudgetTransfer", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    for (int id : {kFromGroup, kToGroup}) c.AddGroup(id);
    for (int id : {kAmountLabel, kNoteLabel}) c.AddStatic(id, 0);
    c.AddReturnEdit(kLeftCode, 50);
    c.AddReturnEdit(kRightCode, 50);
    for (int id : {kLeftPick, kRightPick, kToRight, kToLeft}) c.AddButton(id);
    AddControl(kLeftBalance, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    AddControl(kRightBalance, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    c.AddFloatEdit(kAmount, 12, 2);
    c.AddEdit(kNote, 200);
    char value[2] = "";
    // The buffer takes one character and the terminator. The default is "N", so inactive budgets
    // are asked about only where the setting starts with "Y".
    ReadProgramSetting("Budget", "CheckActiveBudgetOnTransfer", "N", value, sizeof value, 1, false);
    checkActive_ = value[0] == 'Y';
}

void BudgetTransfer::OnInitialUpdate() {
    // Read before the base call, so that a repeated update neither makes the tab strips again nor
    // disables the arrows.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kLeftBalance, kRightBalance})
        if (auto *b = dynamic_cast<ATabBrowser *>(GetControl(id, BDLG_NONE))) b->CreateTabStrip();
    for (int id : {kToRight, kToLeft})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void BudgetTransfer::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kLeftCode, kLeftPick, kLeftBalance, kRightCode, kRightPick, kRightBalance, kAmount, kNote, kToRight,
                   kToLeft, kAmountLabel, kNoteLabel, kFromGroup, kToGroup})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

// The code as the requests need it: at most 50 characters, then trimmed. A missing control gives
// an empty code, which keeps the arrows off.
std::string BudgetTransfer::Code(bool left) {
    UiWindow *w = Item(left ? kLeftCode : kRightCode);
    std::string code = w ? w->Text() : "";
    return trimmed(code.substr(0, 50));
}

// Empties the balance and drops the loaded mark together, so an arrow cannot work from a balance
// no longer shown. The code edit is left as it is.
void BudgetTransfer::ClearSide(bool left) {
    if (auto *b = dynamic_cast<ATabBrowser *>(GetControl(left ? kLeftBalance : kRightBalance, BDLG_NONE))) b->Clear();
    (left ? leftLoaded_ : rightLoaded_) = false;
}

void BudgetTransfer::ClearSides() {
    for (bool left : {true, false}) {
        if (UiWindow *w = Item(left ? kLeftCode : kRightCode)) w->SetText("");
        ClearSide(left);
    }
    if (auto *a = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE))) a->SetValue(0);
    EnableForm(0);
}

void BudgetTransfer::Refresh() {
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    // Without a library there is nothing to ask the server for, so the form is emptied and
    // disabled.
    if (library().empty()) {
        ClearSides();
        return;
    }
    // The preset is kept, so a later Refresh enters and loads it again. The focus then goes to the
    // right code, the one still to be filled.
    if (preset_.empty()) return;
    if (UiWindow *w = Item(kLeftCode)) w->SetText(preset_);
    LoadLeftBudget(true);
    if (UiApp *app = CurrentUi(); app && Item(kRightCode)) app->SetFocus(Item(kRightCode));
}

// Loads one side in up to two steps: the budget record for the active check, then the balance.
// With check false it goes straight to the balance, as after a transfer, when both budgets were
// accepted before.
void BudgetTransfer::LoadSide(bool left, bool check) {
    const std::string code = Code(left);
    // In dialog mode (1) the left budget is skipped because the budget form has asked about it
    // already; the right one is still checked.
    if (check && checkActive_ && (!left || DialogMode() != 1)) {
        RequestC0120 &budget = *RequestC0120::Instance();
        budget.Record().Blank();
        RequestResult out;
        ServerWaitScope wait;
        budget.Get(out, library(), code);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        const bool active = dialogtext::Get(budget.Budget().f105) == "AC";
        // An answer other than 1 rejects the inactive budget: its code and balance go and the
        // arrows are set anew.
        if (!active && ShowMessage(this, "BudgetNotActive", "") != 1) {
            if (UiWindow *w = Item(left ? kLeftCode : kRightCode)) w->SetText("");
            ClearSide(left);
            UpdateArrows();
            budget.Record().Blank();
            return;
        }
        // The record is shared with the budget form's request object, so the budget fetched for
        // the check is not left in it.
        budget.Record().Blank();
    }
    RequestC0115 &balance = *RequestC0115::Instance();
    RequestResult out;
    ServerWaitScope wait;
    balance.GetHtml(out, library(), code, "BUDGET-NUMBER");
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // A failed load must not leave the former balance standing beside the new code.
        ClearSide(left);
        return;
    }
    if (auto *b = dynamic_cast<ATabBrowser *>(GetControl(left ? kLeftBalance : kRightBalance, BDLG_NONE)))
        b->LoadTabFile(balance.Html());
    (left ? leftLoaded_ : rightLoaded_) = true;
    UpdateArrows();
}

void BudgetTransfer::UpdateArrows() {
    // Each code edit's whole text counts, selected or not: after a transfer the target's
    // code stays selected, and typing the next amount has to enable the arrows.
    double amount = 0;
    if (auto *a = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE))) amount = a->GetValue();
    // Two loaded budgets with amount 12.50 enable both arrows; amount 0 or one side not loaded
    // disables both.
    const bool on = !Code(true).empty() && !Code(false).empty() && amount > 0 && leftLoaded_ && rightLoaded_;
    for (int id : {kToRight, kToLeft})
        if (UiWindow *w = Item(id)) w->Enable(on);
}

// The balance belongs to the former code as soon as the text changes, so it is cleared until the
// new code is loaded with Return or the pick button.
void BudgetTransfer::CodeChanged(bool left) {
    if (left ? leftLoaded_ : rightLoaded_) ClearSide(left);
    UpdateArrows();
}

// Sends the transfer in the direction set by OnCommand. On failure it returns with note, amount
// and balances untouched, so the user can try again.
void BudgetTransfer::Transfer() {
    RequestC0129 &request = *RequestC0129::Instance();
    request.Record().Reset();
    C0129Message &m = request.Transfer();
    // Direction 1 runs from left to right: Code(true) is the source and Code(false) the target.
    // Direction 0 swaps them.
    const std::string source = Code(direction_ == 1), target = Code(direction_ != 1);
    std::snprintf(m.from_budget, sizeof m.from_budget, "%s", source.c_str());
    std::snprintf(m.to_budget, sizeof m.to_budget, "%s", target.c_str());
    UiWindow *note = Item(kNote);
    std::snprintf(m.transfer_text, sizeof m.transfer_text, "%s", (note ? note->Text() : "").substr(0, 200).c_str());
    auto *amountEdit = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE));
    const double amount = amountEdit ? amountEdit->GetValue() : 0;
    m.amount = amount;
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The message's arguments are texts: the amount goes with its two decimals.
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f", amount);
    ++transfers_;
    ShowMessage(this, "BudgetTransfer", "s s s", {std::string(shown), source, target});
    if (note) note->SetText("");
    if (amountEdit) amountEdit->SetValue(0);
    // Both balances have changed, so both are fetched again, without the question about inactive
    // budgets.
    LoadSide(true, false);
    LoadSide(false, false);
    // Focus and selection go to the target's code, ready to be typed over for the next transfer to
    // another budget.
    UiWindow *edit = Item(direction_ == 1 ? kRightCode : kLeftCode);
    if (edit) {
        edit->SetEditSelection(0, int(edit->Text().size()));
        if (UiApp *app = CurrentUi()) app->SetFocus(edit);
    }
    UpdateArrows();
}

// Opens the budget list at the lower left corner of the pick button, starting from the code
// entered. Any result but 1 leaves the side unchanged.
void BudgetTransfer::Pick(bool left) {
    UiWindow *edit = Item(left ? kLeftCode : kRightCode);
    UiWindow *button = Item(left ? kLeftPick : kRightPick);
    char number[51] = "", field5[6] = "", field2[3] = "";
    std::snprintf(number, sizeof number, "%s", Code(left).c_str());
    const UiRect r = button ? button->Rect() : UiRect{};
    if (ShowBudgetList(this, library(), r.left, r.bottom, number, field5, field2) != 1) return;
    if (edit) edit->SetText(number);
    // Runs CodeChanged for the new text, which clears the former balance first. LoadSide can
    // return early on an error, and the side would otherwise still count as loaded with the old
    // budget.
    CurrentUi()->Send(this, kMsgControlChanged, left ? kLeftCode : kRightCode, 0);
    LoadSide(left, true);
}

int64_t BudgetTransfer::OnMessage(const UiEvent &event) {
    if (event.message == kMsgControlChanged) {
        const int id = int(event.wparam);
        if (id == kLeftCode || id == kRightCode) CodeChanged(id == kLeftCode);
        else if (id == kAmount) UpdateArrows();
    }
    return ABaseFormView::OnMessage(event);
}

bool BudgetTransfer::OnCommand(int id, int code) {
    // Return in a code edit loads that side with the active check; typing alone does not reach the
    // server.
    if ((id == kLeftCode || id == kRightCode) && code == kNotifyEditReturn) {
        LoadSide(id == kLeftCode, true);
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kLeftPick: Pick(true); return true;
        case kRightPick: Pick(false); return true;
        case kToRight:
        case kToLeft:
            // A disabled arrow swallows the command: its conditions in UpdateArrows are not met,
            // so no transfer may start.
            if (!usable(Item(id))) return true;
            direction_ = id == kToRight ? 1 : 0;
            Transfer();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- BudgetTransferDialog ----

BudgetTransferDialog::BudgetTransferDialog(UiWindow *parent, const std::string &budget)
    : ABaseFormDlg(parent, "BudgetTransfer"), budget_(budget) {}

// Either pointer is null when OnInitDialog did not run or gave up, hence the tests.
BudgetTransferDialog::~BudgetTransferDialog() {
    // The views go before the dialog's splitter.
    if (view_) view_->Destroy();
    if (gen_) gen_->Destroy();
}

bool BudgetTransferDialog::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    view_ = std::make_unique<BudgetTransfer>();
    gen_ = std::make_unique<AGenView>();
    // The budget view takes the full height plus 1, and the second view is made with no height at
    // the bottom: the splitter gets its two panes while the user sees one.
    if (!view_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + ClientRect().Height() + 1}) ||
        !gen_->Create(&splitter, 2, {r.left, r.bottom, r.right, r.bottom}) || !view_->Exists()) {
        // On failure the views go before the splitter that is their parent, and false keeps the
        // dialog from opening.
        view_.reset();
        gen_.reset();
        splitter.Destroy();
        return false;
    }
    splitter.SetPane(0, view_.get());
    splitter.SetPane(1, gen_.get());
    // Dialog mode and preset have to be set before Refresh, which loads the preset budget and
    // relies on the mode to skip the active check.
    view_->SetDialogMode(1);
    view_->SetHostDialog(this);
    SetInitialFocus(view_.get(), nullptr);
    view_->SetPresetBudget(budget_);
    LayoutSplitter();
    view_->Refresh();
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}
