// The patron's loans and the loan detail below them (user_loan.h). Renew All lives in
// user_loan_renew_all.cpp.
#include "apps/lender/patron/user_loan.h"

#include <cstdio>
#include <memory>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/patron/user_loan_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/text/messages.h"

namespace {

constexpr const char *kDefaultSort = "001";

void clearOverview(ABaseFormView &view) { view.SetOverviewText("", nullptr, 1); }

}  // namespace

namespace user_loan {

LenderContext *Context() { return CurrentLenderContext(); }

// Precondition of the list and detail requests, which take their patron and library from the
// context. No context counts as not ready.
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

// A C0407 reply puts a caption before its loan lines, so the loan is normally the second line. A
// single line is taken as the loan itself, and no lines give an empty string, which RefreshLine
// treats as nothing to replace.
std::string LoanLineOf(const std::vector<std::string> &lines) {
    if (lines.size() > 1) return lines[1];
    return lines.empty() ? std::string() : lines.front();
}

char ProgramFlag(const char *section, const char *key, const char *fallback) {
    // Room for a longer value, so that its length is seen rather than its first letter.
    char value[16] = "";
    ReadProgramSetting(section, key, fallback, value, sizeof value, 1, true);
    return value[0];
}

}  // namespace user_loan

using namespace user_loan;

// The first 19 characters are three fixed decimal fields: 4 for the position, 9 for the document,
// 6 for the sequence. "0003000012345000010" gives 3, 12345 and 10. A shorter key or a non-digit
// among the 19 returns false with the outputs untouched; anything after the 19th character is
// ignored. Nine digits still fit an int32_t.
bool ParseRenewResultKey(const std::string &key, int *position, int32_t *docNumber,
                         int32_t *itemSequence) {
    if (key.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i)
        if (key[i] < '0' || key[i] > '9') return false;
    *position = NumberText(key.substr(0, 4).c_str());
    *docNumber = NumberText(key.substr(4, 9).c_str());
    *itemSequence = NumberText(key.substr(13, 6).c_str());
    return true;
}

// ---- UserLoan ----

UserLoan::UserLoan() : ABaseFormView("UserLoan", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    ControlTable &c = Controls();
    for (int id : {int(kRenew), int(kRenewAll), int(kDelete), int(kItem), int(kChangeDate),
                   int(kNote), int(kLost), int(kClaimReturn)})
        c.AddButton(id);
    c.AddStatic(kSortLabel, 0);
    c.AddExpandCombo(kSort, nullptr, "LOAN-SORT-TYPE", nullptr, 1, 2);
    // A space stands for no loan: it matches neither 'A' nor 'L', the two states that the buttons
    // and handlers test.
    key_.status = ' ';
    char sort[21] = "";
    ReadProgramZadIviSetting("LoanList", "UserLoanSortType", kDefaultSort, sort, sizeof sort, 1,
                             false);
    sortType_ = sort;
}

// Saves the sort last chosen under the same setting that the constructor reads, so the next view
// starts with it.
UserLoan::~UserLoan() {
    WriteProgramZadIviSetting("LoanList", "UserLoanSortType", sortType_.c_str());
}

void UserLoan::OnInitialUpdate() {
    // Taken before the base call, so that the setup below runs once even if the update comes
    // again.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = GetAListBox(kList)) list->SetPagingNotify(true);
    UpdateButtons();
}

void UserLoan::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kList)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kRenew), int(kRenewAll), int(kDelete), int(kItem), int(kChangeDate),
                   int(kNote), int(kLost), int(kClaimReturn)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kSortLabel, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSort, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

// The command handlers ask this before acting, because a command need not come from a click on the
// button: a double click in the list also leads to OnItem.
bool UserLoan::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

// A missing list, a negative index or a line without a key gives a zeroed key with status ' '.
// Callers can use that result unchecked: LoadDetail sends nothing for doc_number 0, and the tests
// for 'A' fail.
PatronLoanKey UserLoan::KeyAt(int index) {
    PatronLoanKey key{};
    key.status = ' ';
    AListBox *list = GetAListBox(kList);
    std::string text;
    if (list && index >= 0 && list->GetLineKey(&text, index) > 0)
        ParsePatronLoanKey(&key, text.c_str());
    return key;
}

// Enabling comes first because an earlier Clear may have left the form disabled; without a patron
// or library, Clear disables it again. The combo gets the current library's source before the code
// is selected in it, while the request itself takes sortType_ and not the combo's text.
void UserLoan::Refresh() {
    EnableForm(1);
    if (!PatronAndLibrary()) {
        Clear();
        return;
    }
    if (AExpand_Combo *combo = GetExpandCombo(kSort)) {
        combo->SetSource(nullptr, Library().c_str());
        combo->SelectCode(sortType_);
    }
    if (!LoadFirstPage()) return;
}

// Starts the list anew for Refresh and for a changed sort. The -1 stands where OnNextPage passes
// the number of lines shown. On failure the view is emptied, so lines of another patron or order
// do not stay on screen.
bool UserLoan::LoadFirstPage() {
    RequestResult out;
    ServerWaitScope wait;
    RequestC0407::Instance()->List(out, Library(), PatronId(), sortType_, -1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    LastRequestResult = out;
    // The renewal results, overrides and refusals belong to the former list. They must go before
    // ShowLines, which reaches UserLoanExpand::FillResults through OnSelChange and would otherwise
    // show the old renewLines again.
    if (LenderContext *c = Context()) c->renewLines.clear();
    RequestC0445::Instance()->ClearOverrides();
    refused_.clear();
    ShowLines(true);
    return true;
}

void UserLoan::ShowLines(bool fresh) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0407 &request = *RequestC0407::Instance();
    const std::vector<std::string> &lines = request.Lines();
    hasLoans_ = request.HaveActive();
    more_ = request.HaveMore();
    if (!lines.empty()) list->SetCaptionLine(lines.front());
    list->ClearLineFlags();
    if (fresh) list->ClearLines();
    for (size_t i = 1; i < lines.size(); ++i)
        list->AddLine(lines[i]);
    if (fresh && list->Count() > 0) list->SetSelection(0);
    if (lines.size() <= 1) hasLoans_ = false;
    OnSelChange();
}

void UserLoan::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list || !PatronAndLibrary()) return;
    // Paging notices are off while lines are added, so that one raised by the growing list cannot
    // start another page request inside this one. They are switched on again after a failure as
    // well.
    list->SetPagingNotify(false);
    if (more_ && list->Count() > 0) {
        RequestResult out;
        ServerWaitScope wait;
        // Server counts from 1: the lines shown are the last one's number.
        RequestC0407::Instance()->List(out, Library(), PatronId(), sortType_, list->Count());
        wait.End();
        if (out.error_code == 0) {
            ShowLines(false);
        } else {
            // Not reported; the request cleared its flags, so no page follows and Renew All
            // waits for the list to be loaded again.
            hasLoans_ = more_ = false;
            UpdateButtons();
        }
    }
    list->SetPagingNotify(true);
}

void UserLoan::OnSortChange() {
    if (!PatronAndLibrary()) return;
    if (AExpand_Combo *combo = GetExpandCombo(kSort)) {
        std::string code;
        combo->GetSelectedText(&code);
        // An empty code keeps the sort in use. The cut to 20 characters fits the 21-byte buffer
        // into which the constructor reads the saved value.
        if (!code.empty()) sortType_ = code.substr(0, 20);
    }
    LoadFirstPage();
}

// Ties the list to the rest of the page: key_ comes first, then the buttons, which depend on
// key_.status, then the detail view, which sends its own request. ShowLines, RefreshLine and
// OnDelete call this after changing lines, since key_ would otherwise still name the earlier loan.
void UserLoan::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    key_ = KeyAt(list ? list->Selection() : -1);
    UpdateButtons();
    if (expand_) expand_->ShowLoan(key_);
}

// Renew, change date and claim return need an 'A' loan; lost takes any selected loan that is not
// yet 'L'; delete, item and note need just a selection. Renew All follows hasLoans_ and not the
// selected line. Callers must have set key_ and hasLoans_ before.
void UserLoan::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    const bool selected = list && list->Selection() >= 0 && list->Selection() < list->Count();
    const bool active = selected && key_.status == 'A';
    const struct {
        int id;
        bool on;
    } rules[] = {{kRenewAll, hasLoans_},
                 {kRenew, active},
                 {kDelete, selected},
                 {kItem, selected},
                 {kChangeDate, active},
                 {kLost, selected && key_.status != 'L'},
                 {kNote, selected},
                 {kClaimReturn, active}};
    for (const auto &rule : rules)
        if (UiWindow *b = Item(rule.id)) b->Enable(rule.on);
}

// Fetches the selected loan's line after an action on it and swaps it in place, so the pages
// already loaded stay. key_ must still name the loan that was acted on.
void UserLoan::RefreshLine() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const int index = list->Selection();
    RequestC0407 &request = *RequestC0407::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Line(out, Library(), key_.doc_number, key_.item_sequence);
    wait.End();
    if (out.error_code != 0) {
        // The change was made; the old line stays until the list is loaded again.
        KeepAndShowRequestResult(this, out);
        return;
    }
    const std::string line = LoanLineOf(request.Lines());
    if (index < 0 || line.empty()) return;
    list->DeleteLine(index);
    list->InsertLine(line, index);
    // With five lines and index 4, the delete leaves four and the insert makes five again, so 4 is
    // valid. The clamp covers a list that ends up shorter.
    list->SetSelection(index < list->Count() ? index : list->Count() - 1);
    // Reads the key again from the new line, because the action can have changed the status or the
    // due date, and the buttons and the detail follow from the key.
    OnSelChange();
    clearOverview(*this);
}

void UserLoan::OnRenew() {
    if (!Usable(kRenew) || key_.status != 'A') return;
    // The answer 2 leaves the line as it is; any other answer fetches it again. OnChangeDate
    // treats RunLoanExtend the same way.
    if (RunLoanRenew(this, "", key_.doc_number, key_.item_sequence, key_.date) == 2) return;
    RefreshLine();
}

void UserLoan::OnChangeDate() {
    if (!Usable(kChangeDate) || key_.status != 'A') return;
    // RunLoanExtend is given just the parent window, so the loan and its present due date and hour
    // are placed in the shared C0445 record before it opens.
    C0445Message &m = RequestC0445::Instance()->Record().Msg();
    m.doc_number = key_.doc_number;
    m.item_sequence = key_.item_sequence;
    PutNumberText(m.due_date, 8, key_.date);
    PutNumberText(m.due_hour, 4, key_.time);
    if (RunLoanExtend(this) == 2) return;
    RefreshLine();
}

void UserLoan::OnDelete() {
    if (!Usable(kDelete)) return;
    char warn[16] = "";
    ReadProgramSetting("LoanList", "WantReturnWarning", "N", warn, sizeof warn, 1, false);
    // The question comes up when the setting reads exactly "Y"; with the default "N" the loan is
    // deleted without asking.
    if (std::string(warn) == "Y" && ShowMessage(this, "ConfirmLoanReturn", "") != 1) return;
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const int index = list->Selection();
    const std::string library = Library();
    // A copy, as in the handlers below, so the request keeps the loan that was selected at the
    // start even if key_ changes while the call runs.
    const PatronLoanKey key = key_;
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0423::Instance()->Delete(out, library, key.doc_number, key.item_sequence);
        }) != 0)
        return;
    list->DeleteLine(index);
    // No new list request is sent. Deleting the last of five lines leaves four, so index 4 becomes
    // 3; after a delete further up, the same index selects the loan that moved into the gap.
    if (list->Count() > 0) list->SetSelection(index < list->Count() ? index : list->Count() - 1);
    OnSelChange();
    clearOverview(*this);
}

void UserLoan::OnItem() {
    if (!Usable(kItem)) return;
    LenderContext *c = Context();
    if (!c) return;
    int32_t document = key_.doc_number;
    const std::string library = Library();
    // The main tab changes after LoadItem has succeeded; otherwise the item page would open
    // without this loan's item.
    if (c->LoadItem(this, library, document, key_.item_sequence) != 0) return;
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->SelectMainTabPage(3, 0);
    SetOverviewText(library, &document, 1);
}

void UserLoan::OnNote() {
    if (!Usable(kNote)) return;
    RequestC0423 &notes = *RequestC0423::Instance();
    const std::string library = Library();
    const PatronLoanKey key = key_;
    if (CallServer(this, [&](RequestResult &out) {
            notes.Get(out, library, key.doc_number, key.item_sequence);
        }) != 0)
        return;
    // The dialog edits the two notes inside the shared C0423 record that Get has just filled. Put
    // is handed no texts of its own, so no other use of that record may come between the two
    // calls.
    C0423Message &m = notes.Record().Msg();
    if (AskTwoTexts(this, "BorLoanNote", m.note1, 30, m.note2, 30) != 1) return;
    if (CallServer(this, [&](RequestResult &out) {
            notes.Put(out, library, key.doc_number, key.item_sequence);
        }) != 0)
        return;
    RefreshLine();
}

// Until the Lost request goes out, each step can end the action with the loan unchanged: the
// confirmation, the C0450 GET that supplies the replacement sum, and the amount question, asked
// when manualReplacement is set. The amount then goes unchanged into both Lost and the bill.
void UserLoan::OnLost() {
    if (!Usable(kLost) || key_.status == 'L') return;
    if (ShowMessage(this, "ConfirmLoanLost", "") != 1) return;
    const std::string library = Library();
    const PatronLoanKey key = key_;
    RequestC0450 &bill = *RequestC0450::Instance();
    if (CallServer(this, [&](RequestResult &out) {
            bill.Get(out, library, key.doc_number, key.item_sequence);
        }) != 0)
        return;
    double amount = bill.ReplacementSum();
    const LenderContext *c = Context();
    if (c && c->manualReplacement && AskAmount(this, "ReplacementCost", &amount, 12, 2) != 1)
        return;
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0423::Instance()->Lost(out, library, key.doc_number, key.item_sequence, amount);
        }) != 0)
        return;
    // The loan is lost now: a bill that fails is offered again rather than dropped, and the
    // line is refreshed either way.
    PrintUtility *print = LenderPrintUtility();
    // Without a print utility these stay as constructed; the bill is still sent with Put, but
    // nothing is printed.
    RequestPrintParams params;
    if (print) {
        print->SelectPrintoutParams("LostMaterialBill");
        params = LenderPrintParams(*print);
    }
    // Ends on success, or when the answer to the error message is not 1. A retry repeats the same
    // Put with the same values. Printing also needs a file name in the reply.
    for (;;) {
        RequestResult out;
        ServerWaitScope wait;
        bill.Put(out, library, key.doc_number, key.item_sequence, amount, params);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 0) {
            if (print && !bill.PrintFile().empty())
                print->FetchAndPrint(library, bill.PrintFile(), true);
            break;
        }
        if (ShowMessage(this, "LostBillRetry", "s", {MessageArg(out.error_text)}) != 1) break;
    }
    RefreshLine();
}

void UserLoan::OnClaimReturn() {
    if (!Usable(kClaimReturn) || key_.status != 'A') return;
    if (ShowMessage(this, "ConfirmClaimReturn", "") != 1) return;
    const std::string library = Library();
    const PatronLoanKey key = key_;
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0423::Instance()->Claim(out, library, key.doc_number, key.item_sequence);
        }) != 0)
        return;
    RefreshLine();
}

// Follows a pick among the renewal results back to its loan. The position serves just as a range
// test: result 25 with 20 lines loaded has index 24 and is not looked for. The line itself is
// found by document and sequence. The context's loan fields are set as well, because FillResults
// uses them to mark the matching result.
void UserLoan::SelectResultLoan() {
    EnableForm(1);
    LenderContext *c = Context();
    AListBox *list = GetAListBox(kList);
    if (!c || !list || c->renewPosition >= list->Count()) return;
    for (int i = 0; i < list->Count(); ++i) {
        PatronLoanKey key = KeyAt(i);
        if (key.doc_number != c->renewDocument || key.item_sequence != c->renewSequence) continue;
        list->SetSelection(i);
        c->loanPosition = i;
        c->loanDocument = key.doc_number;
        c->loanSequence = key.item_sequence;
        key_ = key;
        UpdateButtons();
        // OnSelChange is not used here: it would call ShowLoan, which switches to screen 0 and
        // takes the user away from the results.
        if (expand_) expand_->ShowLoanDetail(key_);
        return;
    }
}

// The members are reset before UpdateButtons, which reads them. The form stays disabled until
// Refresh or SelectResultLoan enables it again.
void UserLoan::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    hasLoans_ = more_ = false;
    key_ = {};
    key_.status = ' ';
    refused_.clear();
    UpdateButtons();
    EnableForm(0);
    if (expand_) expand_->Clear();
}

bool UserLoan::OnCommand(int id, int code) {
    if (id == kList) {
        if (code == kNotifyNextPage) {
            OnNextPage();
            return true;
        }
        if (code == UI_LBN_SELCHANGE) {
            OnSelChange();
            return true;
        }
        if (code == UI_LBN_DBLCLK) {
            OnItem();
            return true;
        }
    }
    if (id == kSort && code == UI_CBN_SELCHANGE) {
        OnSortChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kRenew: OnRenew(); return true;
        case kRenewAll: OnRenewAll(); return true;
        case kDelete: OnDelete(); return true;
        case kItem: OnItem(); return true;
        case kChangeDate: OnChangeDate(); return true;
        case kNote: OnNote(); return true;
        case kLost: OnLost(); return true;
        case kClaimReturn: OnClaimReturn(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- UserLoanExpand ----

UserLoanExpand::UserLoanExpand() : ABaseFormView("UserLoanExpand", kTemplate) {
    key_.status = ' ';
    AddScreenTabCtrl(kTabs, 2);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    AddControl(kResults, std::make_unique<AListBox>(this, kResults), BDLG_ALISTBOX);
}

void UserLoanExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Screen 0 holds the loan's detail and screen 1 the renewal results; the Show methods
        // below pass these numbers to SelectScreen.
        tabs->SetFormControlsState(0, {kBrowser});
        tabs->SetFormControlsState(1, {kResults});
    }
    ShowScreen(FirstScreen());
}

void UserLoanExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kBrowser), int(kResults)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->CreateTabStrip();
}

void UserLoanExpand::SelectScreen(int screen) { ShowScreen(screen); }

// Used for a loan picked in the loan list: returns to screen 0 and loads both the detail and the
// results. ShowLoanDetail and ShowRenewResults each do one half of this and show screen 1.
void UserLoanExpand::ShowLoan(const PatronLoanKey &key) {
    EnableForm(1);
    key_ = key;
    SelectScreen(0);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile("");
    if (!PatronAndLibrary()) {
        Clear();
        return;
    }
    LoadDetail();
    FillResults();
}

// The results list is left alone, so the row just picked stays selected while the detail is loaded
// for screen 0.
void UserLoanExpand::ShowLoanDetail(const PatronLoanKey &key) {
    key_ = key;
    SelectScreen(1);
    LoadDetail();
}

// Sends no C0408 request, so the browser keeps its former content while the results are filled.
void UserLoanExpand::ShowRenewResults(const PatronLoanKey &key) {
    key_ = key;
    SelectScreen(1);
    FillResults();
}

// A doc_number of 0 is the blank key of an empty selection, and nothing is sent for it. A failed
// request clears the view and its key, so that another loan's text does not stay under the error.
void UserLoanExpand::LoadDetail() {
    if (key_.doc_number == 0) return;
    RequestC0408 &detail = *RequestC0408::Instance();
    RequestResult out;
    ServerWaitScope wait;
    detail.Send(out, Library(), key_.doc_number, key_.item_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile(detail.Text());
}

void UserLoanExpand::FillResults() {
    AListBox *list = GetAListBox(kResults);
    const LenderContext *c = Context();
    if (!list || !c) return;
    // While this is set, OnCommand ignores selection notices from the results list. Without it, a
    // notice caused by the changes below could select a loan and send a detail request in the
    // middle of the fill.
    filling_ = true;
    const std::vector<std::string> &errors = RequestC0445::Instance()->ErrorLines();
    const std::string caption = c->renewLines.empty() || errors.empty() ? std::string() : errors.front();
    // Renew All fills the list again after every forced loan: the lines shown so far are kept
    // when they are still the context's first lines, and only the new ones are added, so that
    // a long run does not rebuild a growing list loan by loan.
    size_t from = 0;
    // The order of the tests matters: shown_ > 0 and shown_ <= size() together prove that
    // renewLines is not empty before front() is read. With 40 lines shown and 41 in the context,
    // from becomes 40 and one line is added. A different first line or caption rebuilds the list.
    if (shown_ > 0 && list->Count() == int(shown_) && shown_ <= c->renewLines.size() &&
        shownFirst_ == c->renewLines.front() && (caption.empty() || caption == list->CaptionLine())) {
        from = shown_;
        list->SetSelection(-1);
    } else {
        list->ClearLines();
        if (!caption.empty()) list->SetCaptionLine(caption);
    }
    for (size_t i = from; i < c->renewLines.size(); ++i)
        list->AddLine(c->renewLines[i]);
    shown_ = c->renewLines.size();
    shownFirst_ = shown_ > 0 ? c->renewLines.front() : std::string();
    // Marks the result of the loan held in the context's loan fields. The search covers the rows
    // added by this call, and the last match wins.
    for (int i = int(from); i < list->Count(); ++i) {
        std::string key;
        int position = 0;
        int32_t doc = 0, sequence = 0;
        if (list->GetLineKey(&key, i) > 0 && ParseRenewResultKey(key, &position, &doc, &sequence) &&
            doc == c->loanDocument && sequence == c->loanSequence)
            list->SetSelection(i);
    }
    filling_ = false;
}

void UserLoanExpand::OnResultSelChange() {
    LenderContext *c = Context();
    AListBox *list = GetAListBox(kResults);
    if (!c || !list) return;
    const int index = list->Selection();
    std::string key;
    int position = 0;
    int32_t doc = 0, sequence = 0;
    if (index < 0 || list->GetLineKey(&key, index) <= 0 ||
        !ParseRenewResultKey(key, &position, &doc, &sequence)) {
        // Without a readable result row all three become -1, so a former pick does not linger in
        // the context.
        c->renewPosition = c->renewDocument = c->renewSequence = -1;
        return;
    }
    // The key counts from 1 and the list from 0, so "0003" gives 2. Position 0 gives -1, and the
    // loan list is then not touched.
    c->renewPosition = position - 1;
    c->renewDocument = doc;
    c->renewSequence = sequence;
    if (c->renewPosition >= 0 && list_) list_->SelectResultLoan();
}

void UserLoanExpand::Clear() {
    if (AListBox *list = GetAListBox(kResults)) list->ClearLines();
    // Must match the emptied list, so that the next FillResults starts again from the first line.
    shown_ = 0;
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile("");
    key_ = {};
    key_.status = ' ';
    EnableForm(0);
}

bool UserLoanExpand::OnCommand(int id, int code) {
    if (id == kResults && code == UI_LBN_SELCHANGE) {
        if (!filling_) OnResultSelChange();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
