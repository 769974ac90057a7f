// The patron's cash page, the selected transaction and the sub-totals (user_cash.h).
#include "apps/lender/patron/user_cash.h"
#include "client/core/fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/patron/cash_dialogs.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/menu.h"

namespace {

// Shows a patron's cash transactions in a tabbed list and lets the desk pay, waive, add and print
// them. A tab picks a status filter, Reload sends it through the line source that the list shares,
// and OnSelChange derives the selected sum, the proposed payment, the button states and the
// transaction shown in the expand view. Payments and waivers are confirmed first and then go
// through Book, which sends the request, reloads the list and prints the resulting file. Balance
// and selected sum are signed hundredths, so amounts owed are shown positive and sent negative.
LenderContext *Context() { return CurrentLenderContext(); }

// Refresh and OnShowScreen clear the page when either is missing, and PayTotal does nothing. A
// missing context counts as neither.
bool PatronAndLibrary() {
    const LenderContext *c = Context();
    return c && c->IsPatronLoaded() && c->IsLibrarySet();
}

std::string Library() {
    const LenderContext *c = Context();
    return c ? c->library : std::string();
}

std::string PatronId() {
    const LenderContext *c = Context();
    return c ? c->patronId : std::string();
}

void clearOverview(ABaseFormView &view) { view.SetOverviewText("", nullptr, 1); }

std::string ProgramText(const char *key, const char *fallback) {
    char value[11] = "";
    ReadProgramSetting("Payment", key, fallback, value, sizeof value, 1, false);
    return value;
}

// The first letter decides, in either case, so "Yes" and "y" both count; empty text and anything
// else mean no.
bool Yes(const std::string &value) { return !value.empty() && (value[0] == 'Y' || value[0] == 'y'); }

// For display and dialogs: -1250 becomes -12.5. Comparing and booking stay in whole hundredths,
// since a double cannot hold many decimal fractions exactly.
double Units(int64_t hundredths) { return hundredths == 0 ? 0.0 : double(hundredths) / 100.0; }

// The confirmation text of a payment with the (positive) amount in it.
std::string Confirmation(const char *key, int64_t hundredths) {
    // Whole part and remainder are printed apart, so 1205 gives 12.05. A negative value would put
    // a sign on both (-1205 would read -12.-5), which is why the callers negate debts first.
    char number[32];
    std::snprintf(number, sizeof number, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    // Without text resources the format is a bare %s, and a format that cannot be filled gives way
    // to the number itself, so the dialog has the amount in either case.
    TextResources *texts = CurrentTextResources();
    std::string format = texts ? texts->GetControlText("PayCash", "Static", key, "s") : "%s";
    std::string text;
    if (!FormatArguments(format, {std::string(number)}, &text)) text = number;
    return text;
}

std::string Trimmed(const char *text) { return TrimmedEnd(text, " "); }

}  // namespace

// Indexed by tab number, so the order must follow the tabs. Index 0 must stay the open list,
// because PayTotal picks it by number, and the empty filter of the last tab tells OnPrint to skip
// its question.
const char *const UserCash::kFilters[4] = {"OT", "C", "W", ""};

// Rounds to the nearest whole number where a cast would cut: -1249.9999 becomes -1250, not -1249.
int64_t CashKeyHundredths(const CashKey &key) { return std::llround(key.amount); }

// ---- UserCash ----

UserCash::UserCash() : ABaseFormView("UserCash", kTemplate) {
    AddScreenTabCtrl(kTabs, 4);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    ControlTable &c = Controls();
    for (int id : {int(kTotalLabel), int(kSelectedLabel), int(kPayLabel)}) c.AddStatic(id, 0);
    c.AddFloatDisplay(kTotal, 12, 2);
    c.AddFloatDisplay(kSelected, 12, 2);
    c.AddFloatEdit(kPayEdit, 12, 2);
    for (int id : {int(kPaySum), int(kPaySelected), int(kNew), int(kWaive), int(kPartialWaive),
                   int(kPrint), int(kSubTotal)})
        c.AddButton(id);
    // atoi turns text that is not a number into 0. Both counts are later sent as the copies of a
    // booking, one for payments and one for waivers.
    settings_.cashNoReceipt = std::atoi(ProgramText("CashNoReceipt", "1").c_str());
    settings_.waiveNoReceipt = std::atoi(ProgramText("WaiveNoReceipt", "1").c_str());
    settings_.waiveOnTransferred = Yes(ProgramText("AllowWaiveOnTransfered", "N"));
    settings_.payOnTransferred = Yes(ProgramText("AllowPayOnTransfered", "N"));
}

void UserCash::OnInitialUpdate() {
    // Read before the base call, which may change it. The setup below must run once, or it would
    // put the user back on the first tab and its filter.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->SetFormControlsState(-1, {kList, kTotalLabel, kTotal, kSelectedLabel, kSelected,
                                        kPayLabel, kPayEdit, kPaySum, kPaySelected, kNew, kWaive,
                                        kPartialWaive, kPrint, kSubTotal});
    // The tab number indexes kFilters, so a value outside 0 to 3 falls back to the first tab
    // before it is used.
    tab_ = FirstScreen();
    if (tab_ < 0 || tab_ > 3) tab_ = 0;
    filter_ = kFilters[tab_];
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(tab_);
    ShowScreen(tab_);
    for (int id : {int(kPaySelected), int(kWaive), int(kPartialWaive), int(kPrint)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    for (int id : {int(kNew), int(kSubTotal)})
        if (UiWindow *w = Item(id)) w->Enable(true);
    // The list draws its lines from the same shared request that Reload queries. Placeholders are
    // filled from the query this object holds, so a new query without refilling the list would mix
    // two results.
    if (AListBox *list = GetAListBox(kList)) list->SetLineSource(RequestC0705::Instance());
}

void UserCash::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kList)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPaySum), int(kPaySelected), int(kNew), int(kWaive), int(kPartialWaive),
                   int(kPrint), int(kSubTotal)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kTotalLabel), int(kTotal), int(kSelectedLabel), int(kSelected),
                   int(kPayLabel), int(kPayEdit)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

// The command handlers are public and can be called without a click, so they ask here first. A
// control that is missing from the form counts as unusable.
bool UserCash::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void UserCash::Refresh() {
    // The form is enabled as a whole before Reload sets single buttons, since Clear may have left
    // it disabled.
    EnableForm(1);
    if (PatronAndLibrary()) Reload();
    else Clear();
}

void UserCash::OnShowScreen(int tab) {
    // Numbers outside the four tabs are ignored, as they would index past kFilters.
    if (tab < 0 || tab > 3) return;
    tab_ = tab;
    if (!PatronAndLibrary()) {
        Clear();
        return;
    }
    filter_ = kFilters[tab];
    Reload();
}

void UserCash::Reload() {
    // Payment and waiver buttons go off before the request, so they stay off when it fails or when
    // the selected line has not been fetched. Otherwise OnSelChange at the end sets them again.
    for (int id : {int(kPaySelected), int(kWaive), int(kPartialWaive), int(kPaySum)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    for (int id : {int(kPrint), int(kSubTotal), int(kNew)})
        if (UiWindow *w = Item(id)) w->Enable(true);
    RequestC0705 &source = *RequestC0705::Instance();
    source.SetQuery(Library(), PatronId(), filter_);
    RequestResult out;
    ServerWaitScope wait;
    source.Fetch(out, 0, 0);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    balance_ = source.Balance().hundredths;
    const int total = source.TotalLines(), select = source.Record().Msg().start;
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    if (source.first_line && *source.first_line) list->SetCaptionLine(source.first_line);
    // Sets the length of the list with placeholders. This comes before the selection, whose range
    // is checked against the new count.
    list->FillEmptyLines(total);
    if (select >= 1 && select <= list->Count()) {
        int index = select - 1;
        SetListBoxSelection(list, nullptr, -1, false);
        SetListBoxSelection(list, &index, 1, true);
    }
    // Called directly, so that sums, buttons and current transaction follow the new list even when
    // no line was selected above.
    OnSelChange();
}

void UserCash::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    balance_ = selected_ = 0;
    current_ = {};
    ShowAmounts();
    if (auto *pay = dynamic_cast<ANumberEdit *>(GetControl(kPayEdit, BDLG_NONE))) pay->SetValue(0);
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void UserCash::ShowAmounts() {
    if (auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kSelected, BDLG_NONE)))
        shown->SetValue(Units(selected_));
    if (auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kTotal, BDLG_NONE)))
        shown->SetValue(Units(balance_));
}

// Walks in list order, so keys are booked from top to bottom. A missing list gives an empty result
// and true; the callers then stop on the empty selection with their own message.
bool UserCash::SelectedIndices(std::vector<int> *out) {
    out->clear();
    AListBox *list = GetAListBox(kList);
    if (!list) return true;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) out->push_back(i);
    if (int(out->size()) > kMaxSelected) {
        // Nothing is cut: the desk selects fewer.
        ::ShowMessage(this, "TooManyItems", "d", {kMaxSelected});
        out->clear();
        return false;
    }
    return true;
}

bool UserCash::LineKey(int index, CashKey *key) {
    *key = {};
    AListBox *list = GetAListBox(kList);
    std::string text;
    // A placeholder is ruled out before its key is asked for. The key is already blank at this
    // point, so OnSelChange, which ignores the result for current_, is left with no transaction.
    if (!list || list->IsEmptyLine(index) || list->GetLineKey(&text, index) <= 0) return false;
    ParseCashKey(key, text.c_str());
    // A line of another patron's list is never booked for this one.
    if (std::atoll(key->cash_code) != BorrowerNumber(PatronId()) || key->text[0] == '\0') {
        *key = {};
        return false;
    }
    return true;
}

// The first character of the mark decides: O passes under any setting, T needs payOnTransferred,
// and other marks fail and so stay out of the selected sum.
bool UserCash::Payable(const CashKey &key) const {
    return key.mark[0] == 'O' || (key.mark[0] == 'T' && settings_.payOnTransferred);
}

// A waiver also needs the key's flag, so a line can be payable and still not waivable.
bool UserCash::Waivable(const CashKey &key) const {
    return key.flag && (key.mark[0] == 'O' || (key.mark[0] == 'T' && settings_.waiveOnTransferred));
}

void UserCash::EnableCommands(bool selected) {
    for (int id : {int(kPaySelected), int(kWaive), int(kPartialWaive)})
        if (UiWindow *w = Item(id)) w->Enable(selected);
    auto *pay = dynamic_cast<ANumberEdit *>(GetControl(kPayEdit, BDLG_NONE));
    // The pay button follows the amount field and not the selection: at 0.00 it is off even with
    // lines selected. The field must therefore hold its new value before this runs.
    if (UiWindow *w = Item(kPaySum)) w->Enable(pay && AmountHundredths(pay->GetValue()) > 0);
}

void UserCash::OnSelChange() {
    std::vector<int> indices;
    AListBox *list = GetAListBox(kList);
    // Counting stops at the limit without a message, so with 1200 lines selected the sum covers
    // the first 1000. The refusal comes from SelectedIndices once a command is given.
    if (list)
        for (int i = 0; i < list->Count() && int(indices.size()) < kMaxSelected; ++i)
            if (list->IsSelected(i)) indices.push_back(i);
    int64_t sum = 0;
    for (int index : indices) {
        if (!list || list->IsEmptyLine(index)) {
            // Not fetched yet: no current transaction until it is, the rest as it was.
            current_ = {};
            return;
        }
        CashKey key;
        // Lines that are not payable add nothing: payable lines of -500 and -250 beside a line
        // marked C give -750.
        if (LineKey(index, &key) && Payable(key)) sum += CashKeyHundredths(key);
    }
    selected_ = sum;
    ShowAmounts();
    // A debt is proposed in full as a positive amount: a balance of -1250 puts 12.50 into the
    // field, while zero or a credit puts 0. This precedes EnableCommands, which reads the field.
    if (auto *pay = dynamic_cast<ANumberEdit *>(GetControl(kPayEdit, BDLG_NONE)))
        pay->SetValue(balance_ < 0 ? Units(-balance_) : 0);
    EnableCommands(!indices.empty());
    // One selected line becomes the current transaction. With none or several the key stays blank,
    // and the expand view clears itself.
    current_ = {};
    if (indices.size() == 1) LineKey(indices[0], &current_);
    if (expand_) expand_->ShowTransaction(current_);
}

int UserCash::RunPayCash(int64_t *hundredths, const std::string &text, bool showSum, int *mode) {
    // The dialog edits a double, so the amount goes in as units and returns through
    // AmountHundredths. The caller's value changes on OK alone.
    double amount = Units(*hundredths);
    int failure = 0;
    // A dialog that reports a failure while being built must not run. That case and a cancel both
    // give 2, so callers need to test for 1 and nothing else.
    PayCash pay(this, &amount, text, mode, showSum, &failure);
    if (failure != 0 || pay.DoModal(this) != IDOK) return 2;
    *hundredths = AmountHundredths(amount);
    return 1;
}

// Shared last step of the payments and waivers. The caller's send picks the C0708 call, while
// library, patron and print parameters are supplied here, so the print file is fetched from the
// library that was booked.
template <class Send>
void UserCash::Book(const char *printout, Send &&send) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        // Server would write a receipt that nobody fetches.
        std::fprintf(stderr, "lender: %s without a print utility, nothing booked\n", printout);
        return;
    }
    // The printout is selected before LenderPrintParams reads the print utility; in the other
    // order the request could carry the settings of an earlier printout.
    print->SelectPrintoutParams(printout);
    RequestC0708 &request = *RequestC0708::Instance();
    const std::string library = Library(), patron = PatronId();
    const RequestPrintParams params = LenderPrintParams(*print);
    // A non-zero status ends the command, so a failed booking neither reloads the list nor prints.
    if (CallServer(this, [&](RequestResult &out) { send(request, out, library, patron, params); }) != 0)
        return;
    Reload();
    clearOverview(*this);
    print->FetchAndPrint(library, request.PrintFile(), true);
}

void UserCash::OnPaySum() {
    if (!Usable(kPaySum)) return;
    auto *edit = dynamic_cast<ANumberEdit *>(GetControl(kPayEdit, BDLG_NONE));
    // Positive when the patron pays, negative when money goes back, and confirmed without a sign.
    // For 12.50, x is 1250 and -1250 is sent, since debts are negative in a booking.
    int64_t x = edit ? AmountHundredths(edit->GetValue()) : 0;
    if (x == 0) return;
    const std::string text = x > 0 ? Confirmation("PayFromConfirm", x) : Confirmation("PayToConfirm", -x);
    // RunPayCash needs a variable to write to, but the booking below uses x, so a change to this
    // copy has no effect.
    int64_t amount = x;
    int mode = 0;
    if (RunPayCash(&amount, text, false, &mode) != 1) return;
    RequestC0708::Payment payment;
    payment.filter = filter_;
    payment.hundredths = -x;
    payment.copies = settings_.cashNoReceipt;
    payment.paymentType = mode;
    Book("PayLetter", [&](RequestC0708 &r, RequestResult &out, const std::string &library,
                          const std::string &patron, const RequestPrintParams &params) {
        r.PaySum(out, library, patron, payment, params);
    });
}

bool UserCash::CollectSelected(bool (UserCash::*test)(const CashKey &) const, const char *notAllowed,
                               const char *none, std::vector<std::string> *keys) {
    keys->clear();
    std::vector<int> indices;
    if (!SelectedIndices(&indices)) return false;
    // The question comes once per command; after an answer of 1 the other unfit lines are skipped
    // quietly. Placeholders and another patron's lines fail LineKey and are treated the same way.
    bool asked = false;
    for (int index : indices) {
        CashKey key;
        if (LineKey(index, &key) && (this->*test)(key)) {
            keys->push_back(Trimmed(key.text));
            continue;
        }
        if (asked) continue;
        asked = true;
        if (::ShowMessage(this, notAllowed, "") != 1) return false;
    }
    if (keys->empty()) {
        ::ShowMessage(this, none, "");
        return false;
    }
    return true;
}

void UserCash::OnPaySelected() {
    if (!Usable(kPaySelected)) return;
    std::vector<std::string> keys;
    if (!CollectSelected(&UserCash::Payable, "NoPaymentOnTransaction", "NoReleventPaymentTransactions",
                         &keys))
        return;
    // Summed by OnSelChange with the same Payable test that CollectSelected applied to the keys.
    // Changing the test in one place alone would make sum and keys disagree.
    const int64_t s = selected_;
    // Money owed (s <= 0) may be paid in part: the amount is shown and may be lowered.
    const bool owed = s <= 0;
    const std::string text = owed ? Confirmation("PayFromConfirm", -s) : Confirmation("PayToConfirm", s);
    int64_t amount = owed ? -s : s;
    int mode = 0;
    if (RunPayCash(&amount, text, owed, &mode) != 1) return;
    // Gives the dialog's positive amount the sign of a debt again: with s = -500 the dialog starts
    // at 5.00, and 3.00 entered comes back as 300 and becomes -300.
    if (owed) amount = -amount;
    RequestC0708::Payment payment;
    payment.filter = filter_;
    payment.transactions = keys;
    payment.hundredths = amount;
    payment.copies = settings_.cashNoReceipt;
    payment.paymentType = mode;
    // With s = -500, an unchanged -500 goes out as PayMulti and a lowered -300 as PayMultiSum.
    const bool whole = amount == s;
    Book("LineLetter", [&](RequestC0708 &r, RequestResult &out, const std::string &library,
                           const std::string &patron, const RequestPrintParams &params) {
        if (whole) r.PayMulti(out, library, patron, payment, params);
        else r.PayMultiSum(out, library, patron, payment, params);
    });
}

void UserCash::OnWaive() {
    if (!Usable(kWaive)) return;
    std::vector<std::string> keys;
    if (!CollectSelected(&UserCash::Waivable, "NoWaiveOnTransaction", "NoReleventWaiveTransactions", &keys))
        return;
    char text[kTextLength + 1] = "";
    if (AskText(this, "WaiveText", text, kTextLength, false, false) != 1) return;
    RequestC0708::Payment payment;
    payment.filter = filter_;
    payment.transactions = keys;
    payment.copies = settings_.waiveNoReceipt;
    payment.remark = text;
    Book("PayLetter", [&](RequestC0708 &r, RequestResult &out, const std::string &library,
                          const std::string &patron, const RequestPrintParams &params) {
        r.WaiveMulti(out, library, patron, payment, params);
    });
}

void UserCash::OnPartialWaive() {
    if (!Usable(kPartialWaive)) return;
    std::vector<int> indices;
    if (!SelectedIndices(&indices)) return;
    CashKey key;
    // The amount entered belongs to a single transaction, so exactly one line must be selected.
    // The size is tested first, so indices[0] is read when it exists.
    if (indices.size() != 1 || !LineKey(indices[0], &key) || !Waivable(key)) {
        ::ShowMessage(this, "NoPartialWaiveOnTransaction", "");
        return;
    }
    // A debt of -750 gives a ceiling of 750, which the dialog offers as 7.50.
    const int64_t ceiling = -CashKeyHundredths(key);
    char text[kTextLength + 1] = "";
    double entered = Units(ceiling);
    if (AskTextAndAmount(this, "PartialWaiveTextAndFloat", text, kTextLength, &entered, 12, 2) != 1) return;
    const int64_t amount = AmountHundredths(entered);
    // With a ceiling of 750, 7.50 passes, while 8.00 becomes 800 and is refused, as is 0.00.
    // Comparing whole hundredths keeps rounding from rejecting the full amount.
    if (amount > ceiling || amount == 0) {
        ::ShowMessage(this, "InvalidSumForPartialWaive", "");
        return;
    }
    RequestC0708::Payment payment;
    payment.filter = filter_;
    payment.transactions = {Trimmed(key.text)};
    payment.hundredths = -amount;
    payment.copies = settings_.waiveNoReceipt;
    payment.remark = text;
    Book("PayLetter", [&](RequestC0708 &r, RequestResult &out, const std::string &library,
                          const std::string &patron, const RequestPrintParams &params) {
        r.WaivePartial(out, library, patron, payment, params);
    });
}

void UserCash::OnPrint() {
    if (!Usable(kPrint)) return;
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: TransLetter without a print utility, nothing printed\n");
        return;
    }
    print->SelectPrintoutParams("TransLetter");
    // A copy, so that choosing to print everything leaves the page's own filter as it is.
    std::string filter = filter_;
    if (!filter.empty()) {
        // Answer 3 leaves without printing, 1 prints all statuses, and any other keeps the filter
        // of the current tab.
        int answer = ::ShowMessage(this, "CashSummeryPrintAll", "");
        if (answer == 3) return;
        if (answer == 1) filter.clear();
    }
    RequestC0704 &request = *RequestC0704::Instance();
    const std::string library = Library(), patron = PatronId();
    const RequestPrintParams params = LenderPrintParams(*print);
    if (CallServer(this, [&](RequestResult &out) { request.Send(out, library, patron, filter, params); }) != 0)
        return;
    print->FetchAndPrint(library, request.PrintFile(), true);
}

void UserCash::OnSubTotal() {
    if (!Usable(kSubTotal)) return;
    int failure = 0;
    {
        // The constructor already asks Server, and its controls exist only when failure is 0. The
        // inner block destroys the dialog before the overview is cleared.
        CashSubTotal dialog(this, PatronId(), &failure);
        if (failure == 0) dialog.DoModal(this);
    }
    clearOverview(*this);
}

void UserCash::OnNew() {
    if (!Usable(kNew)) return;
    int line = 0, lines = 0, failure = 0;
    double balance = 0;
    const std::string patron = PatronId();
    CashForm form(this, patron.c_str(), 0, 0, &line, &lines, &balance, filter_.c_str(), &failure);
    if (failure != 0) return;  // its error was shown; the dialog is not
    if (form.DoModal(this) != IDOK) return;
    if (AListBox *list = GetAListBox(kList)) {
        // Follows the order in Reload, but with the count and line that the form reported: first
        // the length, then the 1-based line as an index.
        list->FillEmptyLines(lines);
        SetListBoxSelection(list, nullptr, -1, false);
        if (line >= 1 && line <= list->Count()) {
            int index = line - 1;
            SetListBoxSelection(list, &index, 1, true);
        }
    }
    // Set before OnSelChange, which shows the balance and derives the proposed payment from it.
    balance_ = AmountHundredths(balance);
    OnSelChange();
    clearOverview(*this);
}

void UserCash::PayTotal() {
    if (!PatronAndLibrary()) return;
    // Moves the page to the first tab, so that the reload asks for the open and transferred lines
    // whichever tab was showing.
    tab_ = 0;
    filter_ = kFilters[0];
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(0);
    ShowScreen(0);
    Reload();
    // Keeps the sign of the balance: -1250 is confirmed as 12.50 and booked as -1250. OnPaySum
    // negates instead, because its field holds a debt as a positive number.
    const int64_t t = balance_;
    if (t == 0) return;
    const std::string text = t < 0 ? Confirmation("PayFromConfirm", -t) : Confirmation("PayToConfirm", t);
    int64_t amount = t < 0 ? -t : t;
    int mode = 0;
    if (RunPayCash(&amount, text, false, &mode) != 1) return;
    RequestC0708::Payment payment;
    payment.filter = filter_;
    payment.hundredths = t;
    payment.copies = settings_.cashNoReceipt;
    payment.paymentType = mode;
    Book("PayLetter", [&](RequestC0708 &r, RequestResult &out, const std::string &library,
                          const std::string &patron, const RequestPrintParams &params) {
        r.PayTotal(out, library, patron, payment, params);
    });
}

bool UserCash::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kPaySum: OnPaySum(); return true;
        case kPaySelected: OnPaySelected(); return true;
        case kWaive: OnWaive(); return true;
        case kPartialWaive: OnPartialWaive(); return true;
        case kPrint: OnPrint(); return true;
        case kSubTotal: OnSubTotal(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t UserCash::OnMessage(const UiEvent &event) {
    // A tab change arrives as a message with the tab number in wparam.
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

// ---- UserCashExpand ----

UserCashExpand::UserCashExpand() : ABaseFormView("UserCashExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    Controls().AddButton(kPrint);
}

void UserCashExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetFormControlsState(0, {kBrowser, kPrint});
    ShowScreen(0);
}

void UserCashExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kBrowser)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kPrint, ANCHOR_RIGHT | ANCHOR_TOP);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

void UserCashExpand::ShowTransaction(CashKey key) {
    // Stored before the checks, because OnPrint later names its transaction from key_.
    key_ = key;
    EnableForm(1);
    // Print stays off until a text has arrived, so a failed request or an empty text leaves the
    // button disabled.
    if (UiWindow *w = Item(kPrint)) w->Enable(false);
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE));
    if (browser) browser->Clear();
    // A blank key is how UserCash says that no single transaction is current.
    if (!PatronAndLibrary() || key_.text[0] == '\0') {
        Clear();
        return;
    }
    RequestC0710 &request = *RequestC0710::Instance();
    const std::string library = Library(), patron = PatronId(), transaction = Trimmed(key_.text);
    if (CallServer(this, [&](RequestResult &out) { request.Send(out, library, patron, transaction); }) != 0)
        return;
    if (browser) browser->LoadTabFile(request.Text());
    if (UiWindow *w = Item(kPrint)) w->Enable(!request.Text().empty());
    shown_ = true;
}

void UserCashExpand::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    shown_ = false;
    EnableForm(0);
}

void UserCashExpand::OnPrint() {
    UiWindow *button = Item(kPrint);
    if (!button || !button->Enabled() || !button->Visible()) return;
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: SingleCashTrans without a print utility, nothing printed\n");
        return;
    }
    print->SelectPrintoutParams("SingleCashTrans");
    RequestC0703 &request = *RequestC0703::Instance();
    const std::string library = Library(), patron = PatronId(), transaction = Trimmed(key_.text);
    const RequestPrintParams params = LenderPrintParams(*print);
    if (CallServer(this, [&](RequestResult &out) { request.Send(out, library, patron, transaction, params); }) != 0)
        return;
    print->FetchAndPrint(library, request.PrintFile(), true);
}

bool UserCashExpand::OnCommand(int id, int code) {
    if (id == kPrint && code == UI_BN_CLICKED) {
        OnPrint();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- CashSubTotal ----

CashSubTotal::CashSubTotal(UiWindow *parent, const std::string &patronId, int *failure)
    : ABaseDialog(parent, "CashSubTotal", kTemplate) {
    if (failure) *failure = 0;
    RequestC0711 &request = *RequestC0711::Instance();
    const std::string library = Library();
    // On an error the controls are not added, so the caller must test failure before it runs the
    // dialog.
    if (CallServer(parent, failure, [&](RequestResult &out) { request.Send(out, library, patronId); }) != 0)
        return;
    // Copied out of the shared request, so a later C0711 call does not change what this dialog
    // shows.
    lines_ = request.Lines();
    total_ = request.Balance().Value();
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(kTotalLabel, 0);
    Controls().AddFloatDisplay(kTotal, 12, 2);
    for (int id : {int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool CashSubTotal::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kTotalLabel, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kTotal, ANCHOR_LEFT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AListBox *list = GetAListBox(kList)) {
        list->ClearLines();
        // The first line is the heading and the rest are rows: three lines give a caption and two
        // rows. An empty reply leaves the list blank.
        if (!lines_.empty()) list->SetCaptionLine(lines_[0]);
        for (size_t i = 1; i < lines_.size(); ++i) list->AddLine(lines_[i]);
    }
    if (auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kTotal, BDLG_NONE))) shown->SetValue(total_);
    return true;
}
