// The budgets of an order or of an invoice line (order_budget.h).
#include "apps/purveyor/orders/order_budget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/shared/record_info_views.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"

namespace {

// Cuts trailing blanks only, so "AB  " gives "AB" and a text of nothing but blanks gives an empty
// string. Leading blanks stay. The empty result matters: Refresh and UpdateButtons treat an empty
// code, vendor or invoice as not given.
std::string trimmed(std::string s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A sum as the user sees it, with two decimals. CanClose compares these texts instead of the
// doubles, and puts the same texts into its message.
std::string twoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void beep() {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(-1);
}

}  // namespace

OrderBudget::OrderBudget(const std::string &name) : ABaseFormView(name, kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kCodeLabel, kSumLabel, kPercentLabel, kPriceLabel, kLocalLabel, kCurrencyLabel, kCoveredLabel})
        c.AddStatic(id, 0);
    c.AddEdit(kCode, 50);
    c.AddFloatEdit(kSum, 8, 2);
    c.AddEdit(kPercent, 3);
    for (int id : {kPrice, kLocal, kCovered}) c.AddFloatDisplay(id, 8, 2);
    c.AddEdit(kCurrency, 3);
    for (int id : {int(kChoose), int(IDOK), int(kModify), int(kDelete), int(kBalance), int(kCreate), int(IDCANCEL)})
        c.AddButton(id);
    // The key starts as OnSelChange leaves it when no line is selected.
    BudgetLineKey::Parse(&key_, nullptr);
}

// Only stores what to show; Refresh loads it. The invoice fields are emptied so that nothing of an
// earlier invoice line stays behind in this mode.
void OrderBudget::SetOrder(int32_t document, int32_t sequence) {
    mode_ = kOrderMode;
    document_ = document;
    sequence_ = sequence;
    vendor_.clear();
    invoice_.clear();
    line_ = 0;
    flag_ = 0;
}

// Only stores the line; Refresh loads it. Vendor is cut to 20 characters and invoice to 30 before
// trimming, so a blank one becomes empty and Refresh then clears the view instead of asking
// Server.
void OrderBudget::SetInvoiceLine(int32_t document, int32_t sequence, const std::string &vendor,
                                 const std::string &invoice, int32_t line, int32_t flag) {
    mode_ = kInvoiceLineMode;
    document_ = document;
    sequence_ = sequence;
    vendor_ = trimmed(vendor.substr(0, 20));
    invoice_ = trimmed(invoice.substr(0, 30));
    line_ = line;
    flag_ = flag;
}

AListBox *OrderBudget::List() { return GetAListBox(kList); }

void OrderBudget::OnInitialUpdate() {
    // Asked before the base class runs, so that a repeated call neither sets the percent field up
    // again nor hides buttons that Refresh has shown since.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (VembaEdit *percent = GetEdit(kPercent)) percent->SetInputType(2);
    ShowCreate(false);
}

void OrderBudget::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(kModify), int(kDelete), int(kBalance), int(kCreate), int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kCode, kCodeLabel, kChoose, kSum, kSumLabel, kPercent, kPercentLabel, kPrice, kPriceLabel, kLocal,
                   kLocalLabel, kCurrency, kCurrencyLabel, kCovered, kCoveredLabel})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    SetSlotData(kCode, 1);
}

// The typed budget code, at most 50 characters and without trailing blanks; empty when the field
// does not exist.
std::string OrderBudget::Code() {
    UiWindow *w = Item(kCode);
    return trimmed(w ? w->Text().substr(0, 50) : "");
}

double OrderBudget::Sum() {
    auto *sum = dynamic_cast<ANumberEdit *>(GetControl(kSum, BDLG_NONE));
    return sum ? sum->GetValue() : 0;
}

// Every sum set by the program must come through here. OnSumChanged returns at once while
// settingSum_ is on; without that, a sum worked out from a percentage would put the percentage
// back to 0.
void OrderBudget::SetSum(double value) {
    // Setting the sum is not the user's change of it: the percentage stays.
    settingSum_ = true;
    if (auto *sum = dynamic_cast<ANumberEdit *>(GetControl(kSum, BDLG_NONE))) sum->SetValue(value);
    settingSum_ = false;
}

// Create and Cancel are shown and hidden together, as they belong to the invoice line mode.
void OrderBudget::ShowCreate(bool shown) {
    for (int id : {int(kCreate), int(IDCANCEL)})
        if (UiWindow *w = Item(id)) w->Show(shown);
}

// Loads and shows the budgets of the order or line stored before. The form is enabled first
// because ClearView, the way out for a missing key or a failed request, disables it again.
void OrderBudget::Refresh() {
    EnableForm(1);
    if (PaneLibrary().empty()) {
        ClearView();
        return;
    }
    // Each mode tests its own key: an order needs a document other than 0 and a sequence other
    // than -1, so sequence 0 is accepted; an invoice line needs both vendor and invoice.
    if (mode_ == kOrderMode ? document_ == 0 || sequence_ == -1 : vendor_.empty() || invoice_.empty()) {
        ClearView();
        return;
    }
    if (!ListPostings()) {
        ClearView();
        return;
    }
    ShowBudgets();
    // An empty code selects the last line.
    SelectBudget("");
    ShowCreate(mode_ == kInvoiceLineMode);
}

// The reply stays in the shared C0527 request, where ShowBudgets reads it, so ShowBudgets has to
// follow before another C0527 is sent. The list on screen is not touched here: after a failure
// Refresh clears it, while Reload leaves the old lines standing.
bool OrderBudget::ListPostings() {
    RequestC0527 &request = *RequestC0527::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (mode_ == kOrderMode)
        request.ListEncumbrances(out, PaneLibrary(), document_, sequence_);
    else
        request.ListInvoicePostings(out, PaneLibrary(), document_, sequence_, vendor_, invoice_, line_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    return true;
}

// Fills the list and the amounts from the last C0527 reply and proposes the next sum. It selects
// nothing, so callers go on with SelectBudget or OnSelChange to bring key_ and the buttons in line
// with the new list.
void OrderBudget::ShowBudgets() {
    const RequestC0527 &request = *RequestC0527::Instance();
    if (AListBox *list = List()) {
        list->ClearLines();
        if (request.LineCount() > 0) {
            list->SetCaptionLine(request.Line(0));
            for (int32_t i = 1; i < request.LineCount(); ++i) list->AddLine(request.Line(i));
        }
    }
    price_ = request.Price();
    covered_ = request.CoveredPrice();
    local_ = request.LocalPrice();
    if (auto *d = dynamic_cast<ANumberDisplay *>(GetControl(kPrice, BDLG_NONE))) d->SetValue(price_);
    if (auto *d = dynamic_cast<ANumberDisplay *>(GetControl(kLocal, BDLG_NONE))) d->SetValue(local_);
    if (auto *d = dynamic_cast<ANumberDisplay *>(GetControl(kCovered, BDLG_NONE))) d->SetValue(covered_);
    if (UiWindow *w = Item(kCurrency)) w->SetText(request.Currency());
    // The proposed sum is what is still uncovered: a price of 100.00 with 60.00 covered gives
    // 40.00. A price covered in full or beyond gives 0, never a negative sum.
    SetSum(price_ > covered_ ? price_ - covered_ : 0);
    // OnPercentChanged ignores 0, so this reset does not disturb the sum just proposed.
    if (UiWindow *w = Item(kPercent)) w->SetText("0");
}

// Empties the amounts as well as the list. Price and covered sum are then both 0, so CanClose asks
// nothing for a cleared view. The key is reset too, so that no later action works on a line that
// is gone.
void OrderBudget::ClearView() {
    if (AListBox *list = List()) list->ClearLines();
    price_ = covered_ = local_ = 0;
    for (int id : {kPrice, kLocal, kCovered})
        if (auto *d = dynamic_cast<ANumberDisplay *>(GetControl(id, BDLG_NONE))) d->SetValue(0);
    SetSum(0);
    if (UiWindow *w = Item(kCurrency)) w->SetText("");
    if (UiWindow *w = Item(kPercent)) w->SetText("0");
    BudgetLineKey::Parse(&key_, nullptr);
    EnableForm(0);
}

// Selects the first line with this budget code. With an empty code, or one not in the list, the
// last line is taken: of three lines, index 2.
void OrderBudget::SelectBudget(const std::string &code) {
    AListBox *list = List();
    if (list && list->Count() > 0) {
        int chosen = list->Count() - 1;
        for (int i = 0; i < list->Count(); ++i) {
            std::string text;
            list->GetLineKey(&text, i);
            OrderBudgetKey key;
            BudgetLineKey::Parse(&key, text.c_str());
            if (!code.empty() && trimmed(key.budget_code) == code) {
                chosen = i;
                break;
            }
        }
        list->SetSelection(chosen);
    }
    // Called in every case, also for an empty list, so that key_ and the buttons match what is
    // shown.
    OnSelChange();
}

// Takes key_ from the selected line, or resets it when there is none. It also runs when the code
// field changes, because UpdateButtons looks at the typed code as well as at the list.
void OrderBudget::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    std::string text;
    if (list && selected >= 0 && selected < list->Count()) list->GetLineKey(&text, selected);
    BudgetLineKey::Parse(&key_, text.empty() ? nullptr : text.c_str());
    UpdateButtons();
}

// Add depends on a typed code, Modify on a line whose key is marked active, and Balance on either
// a code or a line, the same two sources OnBalance uses.
void OrderBudget::UpdateButtons() {
    AListBox *list = List();
    const bool lines = list && list->Count() > 0;
    const bool code = !Code().empty();
    auto enable = [this](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    enable(kCreate, true);
    enable(IDOK, code);
    enable(kDelete, lines);
    enable(kModify, lines && key_.active);
    enable(kBalance, code || lines);
}

// For use after a change. If the request fails, the old lines and amounts stay and the error has
// already been shown.
void OrderBudget::Reload() {
    if (ListPostings()) ShowBudgets();
}

bool OrderBudget::Change(int kind, const std::string &budget, const std::string &sequence, double sum) {
    RequestC0528 &request = *RequestC0528::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Kinds 1 to 3 are the order's encumbrances, 11 to 13 the line's postings.
    request.Send(out, PaneLibrary(), document_, sequence_, mode_ == kOrderMode ? "" : vendor_,
                 mode_ == kOrderMode ? "" : invoice_, mode_ == kOrderMode ? 0 : line_, budget, sequence, sum,
                 mode_ == kOrderMode ? kind : kind + 10);
    wait.End();
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, ReplyErrorText(out));
        beep();
        return false;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    return true;
}

void OrderBudget::OnAdd() {
    if (!PaneButtonUsable(Item(IDOK))) return;
    HideBubble();
    // Kept in a variable because the field is emptied below, while the code is still needed to
    // select the new line.
    const std::string code = Code();
    if (!Change(3, code, "", Sum())) return;
    Reload();
    SelectBudget(code);
    if (UiWindow *w = Item(kCode)) w->SetText("");
    SetOverviewText("", nullptr, 0);
}

void OrderBudget::OnModify() {
    if (!PaneButtonUsable(Item(kModify))) return;
    HideBubble();
    // A line Server marks as fixed is never changed, whatever enabled the button.
    if (!key_.active) return;
    // A copy, because key_ follows the selection while the list is rebuilt, and the changed budget
    // has to be found again afterwards.
    const OrderBudgetKey key = key_;
    if (!Change(2, trimmed(key.budget_code), trimmed(key.budget_number), Sum())) return;
    Reload();
    SelectBudget(trimmed(key.budget_code));
    SetOverviewText("", nullptr, 0);
}

void OrderBudget::OnDelete() {
    if (!PaneButtonUsable(Item(kDelete))) return;
    HideBubble();
    // Any answer other than 1 leaves the budget in place.
    if (ShowMessage(this, "DeleteConfirmation", "") != 1) return;
    AListBox *list = List();
    // Taken before the reload, which empties the list and with it the selection.
    const int index = list ? list->Selection() : -1;
    const OrderBudgetKey key = key_;
    if (!Change(1, trimmed(key.budget_code), trimmed(key.budget_number), 0)) return;
    Reload();
    // The line above the deleted one is selected: after deleting index 3 of five lines, index 2 of
    // the remaining four. Index 0 stays at 0, and the upper bound covers a list that came back
    // shorter than expected.
    if (list && list->Count() > 0) list->SetSelection(index > 0 ? std::min(index - 1, list->Count() - 1) : 0);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
}

// Shows the balance of the typed code or, without one, of the selected line. As a page of the
// order tab it moves to the administration page; inside the dialog it fetches the balance as HTML
// and shows it in a second dialog over the first.
void OrderBudget::OnBalance() {
    if (!PaneButtonUsable(Item(kBalance))) return;
    HideBubble();
    std::string code = Code();
    if (code.empty()) code = trimmed(key_.budget_code);
    if (DialogMode() != 1) {
        // The administration page's budget list runs from the code and shows it below.
        PurveyorMainFrame *frame = CurrentPurveyorFrame();
        if (!frame) return;
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, 1);
        // If the administration page has no such view, only the page is switched.
        if (auto *budgets = dynamic_cast<AdminBudgets *>(frame->AdminLayout().View("AdminBudgets")))
            budgets->Reselect(code.c_str(), "1");
        return;
    }
    RequestC0115 &request = *RequestC0115::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.GetHtml(out, PaneLibrary(), code, "BUDGET-NUMBER");
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The dialog gets the address of this string, so the string has to live until DoModal returns.
    const std::string html = request.Html();
    HtmlTextDialog dialog(this, "BudgetBalance", &html);
    dialog.DoModal(this);
}

// Has Server make the line's postings from the order's budgets, then shows the new list. It does
// nothing in order mode.
void OrderBudget::OnCreate() {
    if (mode_ != kInvoiceLineMode || !PaneButtonUsable(Item(kCreate))) return;
    HideBubble();
    AListBox *list = List();
    // Asked only when the line already has postings; answer 2 leaves them as they are.
    if (list && list->Count() > 0 && ShowMessage(this, "DeleteInvBudgets", "") == 2) return;
    RequestC0533 &request = *RequestC0533::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Put(out, PaneLibrary(), vendor_, invoice_, line_, flag_);
    wait.End();
    // Here code 20 brings a list of messages rather than one field to correct, so it is shown in a
    // list dialog and the view stays unchanged.
    if (out.error_code == 20) {
        // The pointers lead into the request's own messages, so the request must not be sent again
        // before the dialog has ended.
        std::vector<const char *> lines;
        for (int32_t i = 0; i < request.MessageCount(); ++i) lines.push_back(request.Message(i));
        RunErrorListDialog(this, "CreateInvBudgetErrors", lines.data(), int(lines.size()), true, true, false, false,
                           false);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!ListPostings()) return;
    ShowBudgets();
    SelectBudget("");
}

// Offers the budget list at the Choose button and puts the chosen code into the code field. An
// answer other than 1 leaves the field alone.
void OrderBudget::OnChooseBudget() {
    UiWindow *button = Item(kChoose);
    if (!PaneButtonUsable(button)) return;
    HideBubble();
    int x = 0, y = 0;
    if (const LanguageTable *languages = CurrentLanguageTable()) languages->GetPopupOrigin(*button, &x, &y);
    // The number buffer holds the 50 characters of a code and the closing zero. It goes in with
    // the typed code and comes back with the chosen one.
    char number[51] = "", field5[6] = "", field2[3] = "";
    std::snprintf(number, sizeof number, "%s", Code().c_str());
    if (ShowBudgetList(this, PaneLibrary(), x, y, number, field5, field2) != 1) return;
    if (UiWindow *w = Item(kCode)) w->SetText(number);
    // Reports the new code as a change of the control, since it was set by the program and not
    // typed.
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgControlChanged, kCode, 0);
    OnSelChange();
}

// Works the sum out from the whole price, not from the uncovered rest: 25 percent of a price of
// 80.00 gives 20.00, whatever is covered already. Above 100 the field is put back to 100. Zero, a
// negative number or text without a leading number leaves the sum alone, which is why 0 can stand
// for "no percentage".
void OrderBudget::OnPercentChanged() {
    UiWindow *edit = Item(kPercent);
    if (!edit) return;
    long p = std::strtol(edit->Text().c_str(), nullptr, 10);
    if (p <= 0) return;
    if (p > 100) {
        p = 100;
        edit->SetText("100");
    }
    SetSum(double(p) * price_ / 100.0);
}

// A sum typed by the user no longer matches the percentage, so that goes to 0. It is written only
// when it differs, which avoids a needless change message.
void OrderBudget::OnSumChanged() {
    if (settingSum_) return;
    if (UiWindow *w = Item(kPercent); w && w->Text() != "0") w->SetText("0");
}

// Lets the view close when price and covered sum agree, otherwise only if the user answers 1.
// Comparing texts hides the rounding of doubles: 10.001 and 10.004 both read 10.00 and count as
// equal.
bool OrderBudget::CanClose() {
    // The sums compare as shown, to the cent.
    if (twoDecimals(price_) == twoDecimals(covered_)) return true;
    return ShowMessage(this, "OrderBudgetListNotBalanced", "s s", {twoDecimals(covered_), twoDecimals(price_)}) == 1;
}

int64_t OrderBudget::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        if (int64_t(event.wparam) == -1) return 0;
        // Set before and after the base class handles the message, so that Create and Cancel end
        // up right for the mode whatever showing the screen does to them.
        ShowCreate(mode_ == kInvoiceLineMode);
        ABaseFormView::OnMessage(event);
        ShowCreate(mode_ == kInvoiceLineMode);
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

bool OrderBudget::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_EN_CHANGE) {
        switch (id) {
        // A typed code changes no line, but Add and Balance depend on it.
        case kCode: OnSelChange(); return true;
        case kSum: OnSumChanged(); return true;
        case kPercent: OnPercentChanged(); return true;
        default: break;
        }
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case IDOK: OnAdd(); return true;
        case kModify: OnModify(); return true;
        case kDelete: OnDelete(); return true;
        case kBalance: OnBalance(); return true;
        case kCreate: OnCreate(); return true;
        case kChoose: OnChooseBudget(); return true;
        case IDCANCEL:
            // In its dialog Cancel closes the dialog, which asks the view first.
            if (ABaseFormDlg *host = GetHostDialog(); host && PaneButtonUsable(Item(IDCANCEL)))
                if (UiApp *app = CurrentUi()) app->Send(host, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- OrderBudgetDlg ----

OrderBudgetDlg::OrderBudgetDlg(UiWindow *parent, const std::string &form_name, int32_t document, int32_t sequence,
                               const std::string &vendor, const std::string &invoice, int32_t line, int32_t flag,
                               int kind)
    : ABaseFormDlg(parent, form_name.c_str()), form_name_(form_name), document_(document), sequence_(sequence),
      vendor_(vendor), invoice_(invoice), line_(line), flag_(flag), kind_(kind) {}

OrderBudgetDlg::~OrderBudgetDlg() {
    // The views go before the dialog's splitter.
    if (view_) view_->Destroy();
    if (gen_) gen_->Destroy();
}

// Builds the budget view and an empty second pane in the splitter, tells the view what to show and
// loads it. The order or line has to be set before Refresh, which would otherwise find no key and
// clear the view.
bool OrderBudgetDlg::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    view_ = std::make_unique<OrderBudget>(kind_ == 1 ? "OrderBudget" : "InvoiceBudgetList");
    gen_ = std::make_unique<AGenView>();
    // The budget view takes the full height of the dialog; the second pane is created with no
    // height, only to fill the splitter's other place.
    if (!view_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + ClientRect().Height() + 1}) ||
        !gen_->Create(&splitter, 2, {r.left, r.bottom, r.right, r.bottom}) || !view_->Exists()) {
        // The views go before the splitter here as well, and the emptied pointers tell the
        // destructor that nothing is left to destroy.
        view_.reset();
        gen_.reset();
        splitter.Destroy();
        return false;
    }
    splitter.SetPane(0, view_.get());
    splitter.SetPane(1, gen_.get());
    // Dialog mode makes OnBalance open its own dialog instead of switching the main frame's page
    // behind this one; the host is what Cancel is sent to.
    view_->SetDialogMode(1);
    view_->SetHostDialog(this);
    SetInitialFocus(view_.get(), nullptr);
    if (kind_ == 1)
        view_->SetOrder(document_, sequence_);
    else
        view_->SetInvoiceLine(document_, sequence_, vendor_, invoice_, line_, flag_);
    LayoutSplitter();
    view_->Refresh();
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

int RunOrderBudgetDlg(UiWindow *parent, const std::string &form_name, int32_t document, int32_t sequence,
                      const std::string &vendor, const std::string &invoice, int32_t line, int32_t flag, int kind) {
    OrderBudgetDlg dialog(parent, form_name, document, sequence, vendor, invoice, line, flag, kind);
    return dialog.DoModal(parent);
}
