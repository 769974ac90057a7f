// The patron at the loan desk and the loan history (loan_user_info.h).
#include "apps/lender/desk/loan_user_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_panes.h"
#include "apps/lender/desk/loan_session.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/picture.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/patron_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace {

// One object built on first use and shared by the setter, the getter and the cash and print
// commands below. Its entries may be empty, so each command tests the one it needs before calling
// it and logs the dialog's name otherwise.
LoanPatronDialogs &Dialogs() {
    static LoanPatronDialogs dialogs;
    return dialogs;
}

LenderContext *Context() { return CurrentLenderContext(); }

void PlaySound(const char *event) {
    if (LenderSettings *s = CurrentLenderSettings()) s->PlayEventSound(event);
}

// The confirmation text of a payment with the positive amount in it.
std::string Confirmation(const char *key, double amount) {
    // Two decimals whatever the input: 12.5 becomes "12.50". Without text resources the format is
    // a bare "%s", and when the format cannot be filled the number alone is the text, so the
    // amount still reaches the question.
    char number[32];
    std::snprintf(number, sizeof number, "%.02f", amount);
    TextResources *texts = CurrentTextResources();
    std::string format = texts ? texts->GetControlText("PayCash", "Static", key, "s") : "%s";
    std::string text;
    if (!FormatArguments(format, {std::string(number)}, &text)) text = number;
    return text;
}

}  // namespace

void SetLoanPatronDialogs(LoanPatronDialogs dialogs) { Dialogs() = std::move(dialogs); }
const LoanPatronDialogs &GetLoanPatronDialogs() { return Dialogs(); }

// Rounds to whole hundredths with halves going away from zero. 1.005 is stored a little below its
// decimal value; a plain multiplication by 100 can land under 100.5 and give 100. Rounding to nine
// decimals first gives exactly 100.5 and so 101, and -1.005 gives -101.
int64_t LoanAmountHundredths(double value) {
    // Nine decimals first, so that a binary neighbour of a half counts as that half.
    double cents = std::round(value * 1e9) / 1e7;
    return int64_t(cents < 0 ? std::ceil(cents - 0.5) : std::floor(cents + 0.5));
}

// ---- LoanUserInfo ----

LoanUserInfo::LoanUserInfo() : ABaseFormView("LoanUserInfo", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    AddControl(kPicture, std::make_unique<APictureStatic>("DefBor.gif"), BDLG_PICTURE);
    ControlTable &c = Controls();
    c.AddStatic(kOweLabel, 0);
    c.AddStatic(kPayLabel, 0);
    c.AddFloatDisplay(kBalance, 8, 2);
    c.AddFloatEdit(kAmount, 8, 2);
    for (int id : {int(kNewCash), int(kPayCash), int(kReviewCash), int(kCancelUser), int(kPrint)}) c.AddButton(id);
    c.AddBitmapButton(kMail, 524);
    c.AddGroup(kGroup);
}

void LoanUserInfo::OnInitialUpdate() {
    // Read before the base class runs, so that it tells the state on entry. The set-up further
    // down is done only for a view that was not initialised yet.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->SetFormControlsState(0, {kNewCash, kPayCash, kReviewCash, kCancelUser, kBalance, kOweLabel, kAmount,
                                       kPayLabel, kBrowser, kPicture, kGroup, kMail});
    ShowScreen(FirstScreen());
    // The view starts without a patron, so the cash and print buttons are off. The cancel button
    // is not among those EnableCash switches and is enabled separately; it stays usable with no
    // patron shown.
    EnableCash(false);
    if (UiWindow *b = Item(kCancelUser)) b->Enable(true);
}

void LoanUserInfo::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tabs and the browser take up all the extra space of a larger pane, while the controls of
    // the next loop keep their size and stay at the upper right edge.
    for (int id : {int(kTabs), int(kBrowser)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPicture), int(kOweLabel), int(kPayLabel), int(kBalance), int(kAmount), int(kNewCash),
                   int(kPayCash), int(kReviewCash), int(kCancelUser), int(kPrint), int(kMail), int(kGroup)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

// A control that does not exist counts as unusable. The commands ask this themselves, so a call
// that does not come from a click is held to the button's state too.
bool LoanUserInfo::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

// The state set here also serves as the sign that a patron is shown: PayTotal looks at these
// buttons, not at the context.
void LoanUserInfo::EnableCash(bool on) {
    for (int id : {int(kNewCash), int(kPayCash), int(kReviewCash), int(kPrint)})
        if (UiWindow *b = Item(id)) b->Enable(on);
}

void LoanUserInfo::ShowAmounts(double value) {
    // Whole hundredths: a balance of nothing shows 0.00, not -0.00.
    const int64_t hundredths = LoanAmountHundredths(value);
    // The amount field proposes what is owed, as a positive number. A balance of -12.50 shows
    // -12.50 and proposes 12.50; a balance of 3.00 in the patron's favour proposes 0.
    const double balance = hundredths == 0 ? 0.0 : double(hundredths) / 100.0;
    if (auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kBalance, BDLG_NONE))) shown->SetValue(balance);
    if (auto *amount = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE)))
        amount->SetValue(balance < 0 ? -balance : 0);
}

// Brings the pane in line with the patron in the context: drop what belonged to the previous one,
// verify, check, show, then set the entry bars. Refreshing the same patron again keeps his
// overrides and the loan list.
void LoanUserInfo::Refresh() {
    LenderContext *c = Context();
    if (!c) return;
    if (c->patronId != last_patron_) {
        // Another patron: the overrides granted so far and the loan list are his predecessor's.
        RequestC0404::Instance()->ClearOverrides();
        // Both requests are shared instances that carry granted overrides from call to call. They
        // are emptied before CheckPatron sends C0404, or the new patron would be checked with the
        // overrides of the one before.
        RequestC0441::Instance()->ClearOverrides();
        if (owner_) owner_->ClearLoanList();
        last_patron_ = c->patronId.substr(0, 12);
    }
    // The two results read in opposite ways: VerifyPatron gives 0 for success, CheckPatron gives 0
    // for refusal. VerifyPatron has to come first because it sets no_borrower_, which CheckPatron
    // reads. Either refusal empties the pane and the context's patron.
    if (!c->IsPatronLoaded() || VerifyPatron() != 0 || CheckPatron() == 0) {
        ClearPane();
        return;
    }
    ShowPatronData();
    if (owner_) owner_->RefreshSession();
    LoanSession *desk = owner_ ? owner_->Session() : nullptr;
    int shown = owner_ ? owner_->ShowPatronChecks() : 0;
    if (desk) {
        // While patron checks are on screen both bars are read-only, so no item can be entered
        // before the checks are dealt with. With no checks both bars are opened again, which also
        // undoes the lock left by an earlier patron.
        if (shown) desk->ResetEntryBars(1, 0);
        else if (LenderMainFrame *frame = CurrentLenderFrame()) {
            frame->UserBar().EnableEmbeddedControls(true);
            frame->ItemBar().EnableEmbeddedControls(true);
        }
    }
    // Reached with checks on screen as well, so a patron can pay or print while his checks are
    // still open.
    EnableCash(true);
}

// Asks for the verification if the settings want it, then fetches the patron's summary with C0438.
// Returns 0 for success, -1 without a context or when the question is not confirmed, else the
// server's error code. The summary stays in the shared request, where ShowPatronData reads it. The
// cash commands call this too, so the verification is asked again after a payment.
int LoanUserInfo::VerifyPatron() {
    LenderContext *c = Context();
    LenderSettings *settings = CurrentLenderSettings();
    if (!c) return -1;
    if (settings && settings->userVerification) {
        // Asked masked, sent once and wiped: the text is kept nowhere.
        char text[kVerificationLength + 1] = "";
        int answer = AskText(this, "UserVerification", text, int(kVerificationLength), true, true);
        if (answer != 1) {
            // The unconfirmed path wipes the buffer as well, since the text may have been partly
            // typed.
            std::memset(text, 0, sizeof text);
            return -1;
        }
        RequestResult out;
        ServerWaitScope wait;
        // The verification names the patron by his record number alone.
        RequestC0106::Instance()->Verify(out, c->library, std::to_string(BorrowerNumber(c->patronId)), text);
        // The wait is ended by hand, so that it is over before a sound or an error message comes
        // up.
        wait.End();
        std::memset(text, 0, sizeof text);
        // The request is a shared instance whose record outlives this call, so its verification
        // field is zeroed in addition to the local buffer. This comes before the error check and
        // so covers a refused verification too.
        C0106Message &m = RequestC0106::Instance()->Record().Msg();
        std::memset(m.verification, 0, sizeof m.verification);
        LastRequestResult = out;
        if (out.error_code != 0) {
            PlaySound("UserVerification");
            ShowRequestResult(this, out);
            return out.error_code;
        }
    }
    RequestC0438 &summary = *RequestC0438::Instance();
    RequestResult out;
    ServerWaitScope wait;
    summary.Send(out, c->library, c->patronId, "", true);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        PlaySound("NoUser");
        ShowRequestResult(this, out);
        return out.error_code;
    }
    // A patron without loan permission is not an error here: the sound is played and 0 returned.
    // CheckPatron turns the flag into a refusal, while the cash commands, which call only
    // VerifyPatron, can still show his data.
    no_borrower_ = !summary.LoanPermission();
    c->overridePermitted = summary.OverPermission();
    if (no_borrower_) PlaySound("NoBorrower");
    return 0;
}

// Returns 1 when the patron may go on to loans, else 0. It relies on no_borrower_ from the
// VerifyPatron call just before.
int LoanUserInfo::CheckPatron() {
    LenderContext *c = Context();
    LenderSettings *settings = CurrentLenderSettings();
    if (!c) return 0;
    if (no_borrower_) {
        ::ShowMessage(this, "NoBorrower", "");
        return 0;
    }
    // The loan patron is set before the server has agreed. If the recheck fails, Refresh calls
    // ClearPane, which sets it back to empty.
    if (owner_) owner_->SetLoanPatron(c->patronId);
    RequestC0404 &check = *RequestC0404::Instance();
    if (CallServer(this, [&](RequestResult &out) { check.Recheck(out, c->library, c->patronId); }) != 0) return 0;
    // Replaces the value VerifyPatron took from the summary; the later reply counts.
    c->overridePermitted = check.OverPermission();
    if (check.ItemOnHold() && settings && settings->wantOnHoldMessage) ::ShowMessage(this, "BorItemOnHold", "");
    return 1;
}

void LoanUserInfo::ShowPatronData() {
    LenderContext *c = Context();
    // Sends nothing itself: it shows whatever the last C0438 reply holds. It must therefore follow
    // a VerifyPatron that returned 0, as its callers ensure.
    RequestC0438 &summary = *RequestC0438::Instance();
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) {
        browser->Clear();
        browser->LoadTabFile(summary.Information());
    }
    auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE));
    if (picture && c && c->patronPicture.empty()) {
        picture->Reload();  // no picture of his own: the default one
    } else if (picture && c) {
        // Stays empty when there is no library directory; the picture is then requested with an
        // empty address.
        std::string address;
        if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(c->library, address);
        // The changed mark is handed over once and then reset, so later refreshes of the same
        // picture pass 0.
        picture->SetPicture(c->patronPicture, address, c->pictureChanged ? 1 : 0);
        c->pictureChanged = false;
    }
    ShowAmounts(summary.Balance());
}

// Empties the display, the context's patron and the owner's loan patron. The loan list and
// last_patron_ are left alone; OnCancelUser adds those.
void LoanUserInfo::ClearPane() {
    if (LenderContext *c = Context()) c->ClearPatron();
    no_borrower_ = false;
    if (owner_) owner_->SetLoanPatron("");
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    ShowAmounts(0);
    EnableCash(false);
    if (auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE))) picture->Reload();
}

void LoanUserInfo::OnCancelUser() {
    ClearPane();
    if (owner_) owner_->ClearLoanList();
    // Forgetting the patron makes his next scan count as a new one. Refresh then drops the
    // overrides granted to him, which it would keep if the number still matched.
    last_patron_.clear();
    LoanSession *desk = owner_ ? owner_->Session() : nullptr;
    if (desk) {
        // Mode 3 empties both bars and puts the focus in the UserBar. The other branch does the
        // same by hand when there is no loan session: enable, empty, focus.
        desk->ResetEntryBars(0, 3);
    } else if (LenderMainFrame *frame = CurrentLenderFrame()) {
        frame->ItemBar().EnableEmbeddedControls(true);
        frame->UserBar().EnableEmbeddedControls(true);
        frame->ItemBar().SetEditTexts("", "");
        frame->UserBar().SetEditTexts("", "");
        if (UiApp *app = CurrentUi(); app && frame->UserBar().Edit()) app->SetFocus(frame->UserBar().Edit());
        frame->ClearFocusHighlight(false, false);
    }
}

void LoanUserInfo::FocusCancelUser() {
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->ActivatePaneRow(true, 0);
    if (UiApp *app = CurrentUi())
        if (UiWindow *b = Item(kCancelUser)) app->SetFocus(b);
}

// ---- Cash ----

void LoanUserInfo::OnNewCash() {
    if (!Usable(kNewCash)) return;
    LenderContext *c = Context();
    if (!c) return;
    double balance = 0;
    // Only 1 counts as confirmed. Starting from 2 makes a missing dialog behave like a cancelled
    // one.
    int answer = 2;
    if (Dialogs().newCash) answer = Dialogs().newCash(this, c->patronId, &balance);
    else LogNotThere("CashForm");
    if (answer == 1) ShowAmounts(balance);
    // Runs whatever the dialog answered. When it succeeds, the balance of the fresh summary
    // replaces the one the dialog returned.
    if (VerifyPatron() == 0) ShowPatronData();
}

void LoanUserInfo::OnPayCash() {
    if (!Usable(kPayCash)) return;
    auto *amount = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE));
    if (amount) Pay(amount->GetValue(), false);
}

void LoanUserInfo::PayTotal() {
    if (!Usable(kPayCash) && !Usable(kNewCash)) return;  // no patron shown
    auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kBalance, BDLG_NONE));
    // Passes the displayed balance with its own sign, below 0 for a debt, whereas OnPayCash passes
    // the amount field, where a debt is positive. The second argument tells Pay which of the two
    // it got.
    if (shown) Pay(shown->GetValue(), true);
}

// Confirms, sends and prints a payment. Nothing goes to the server until the amount is not zero,
// the dialog answered 1 and a print utility exists.
void LoanUserInfo::Pay(double x, bool total) {
    LenderContext *c = Context();
    PrintUtility *print = LenderPrintUtility();
    // Amounts are compared and sent in hundredths: 0,00 typed is nothing to pay.
    int64_t hundredths = LoanAmountHundredths(x);
    if (!c || hundredths == 0) return;
    // The amount field holds what the patron pays (a refund below 0); the balance is below 0
    // when the patron owes.
    bool refund = total ? hundredths > 0 : hundredths < 0;
    // The text gets the amount without its sign; the direction is told by the choice of message. A
    // typed -3.00 asks the refund question with 3.00.
    double shownAmount = double(hundredths < 0 ? -hundredths : hundredths) / 100.0;
    std::string text = Confirmation(refund ? "PayToConfirm" : "PayFromConfirm", shownAmount);
    int mode = 0;
    int answer = 2;
    if (Dialogs().payCash) answer = Dialogs().payCash(this, double(hundredths) / 100.0, text, &mode);
    else LogNotThere("PayCash");
    if (answer != 1) return;
    if (!print) {
        // Server would write a payment letter that nobody fetches.
        std::fprintf(stderr, "lender: PayLetter without a print utility, nothing paid\n");
        return;
    }
    char copies[16] = "";
    ReadProgramSetting("Payment", "CashNoReceipt", "1", copies, sizeof copies, 1, false);
    RequestC0708::Payment payment;
    // Both payments go out with the sign of the balance.
    payment.hundredths = total ? hundredths : -hundredths;
    // A setting that does not begin with a number gives 0 copies; a missing one falls back to "1".
    payment.copies = std::atoi(copies);
    payment.paymentType = mode;
    // Must come before the call, because LenderPrintParams reads the utility's current selection
    // when the request is sent.
    print->SelectPrintoutParams("PayLetter");
    RequestC0708 &pay = *RequestC0708::Instance();
    // Copies, so that the letter is fetched from the library the payment was sent to, whatever
    // happens to the context meanwhile.
    const std::string library = c->library, patron = c->patronId;
    if (CallServer(this, [&](RequestResult &out) {
            if (total) pay.PayTotal(out, library, patron, payment, LenderPrintParams(*print));
            else pay.PaySum(out, library, patron, payment, LenderPrintParams(*print));
        }) != 0)
        return;
    // The reply's balance is shown at once, so it is right even if the verification that follows
    // is cancelled. After that the letter is printed and the whole summary read again.
    ShowAmounts(pay.Balance().Value());
    print->FetchAndPrint(library, pay.PrintFile(), true);
    if (VerifyPatron() == 0) ShowPatronData();
}

void LoanUserInfo::OnPrint() {
    if (!Usable(kPrint)) return;
    LenderContext *c = Context();
    if (!c || !c->IsPatronLoaded() || !c->IsLibrarySet()) return;
    if (Dialogs().borPrint) Dialogs().borPrint(this, c->patronId);
    else LogNotThere("BorPrint");
}

void LoanUserInfo::OnMail() {
    LenderContext *c = Context();
    PrintUtility *print = LenderPrintUtility();
    // Has no test of the button's state; OnCommand makes it before calling, as it does for
    // OnCancelUser.
    if (!c || !print) return;
    MailerDlg dialog(this, c->patronEmail, *print);
    dialog.DoModal(this);
}

bool LoanUserInfo::OnCommand(int id, int code) {
    // A click on one of these buttons is reported as handled even when the button is unusable and
    // nothing was done, so it does not travel on to the base class.
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNewCash: OnNewCash(); return true;
        case kPayCash: OnPayCash(); return true;
        case kReviewCash:
            if (Usable(kReviewCash))
                if (LenderMainFrame *frame = CurrentLenderFrame()) frame->RunCommand(LenderMainFrame::kCmdUserPayList);
            return true;
        case kCancelUser:
            if (Usable(kCancelUser)) OnCancelUser();
            return true;
        case kPrint: OnPrint(); return true;
        case kMail:
            if (Usable(kMail)) OnMail();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- LoanHistory ----

namespace {
const char *const kLogColumns = "CIR_LOAN_LOG_LIST";

// Cuts or fills with blanks to exactly the given width: "AB" at width 4 becomes "AB" and two
// blanks.
std::string Padded(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Zero-filled to the width, with negative values taken as 0: 42 at width 6 becomes "000042".
std::string Digits(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value < 0 ? 0 : value);
    return std::string(buffer).substr(0, size_t(width));
}
}  // namespace

LoanHistory::LoanHistory() : ABaseFormView("LoanHistory", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kPrint), int(kClear)}) Controls().AddButton(id);
}

void LoanHistory::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (first) UpdateButtons();
}

void LoanHistory::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kList)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPrint), int(kClear)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

bool LoanHistory::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

// Reads the saved log again and rebuilds the list from it. Lines are added in log order, because
// OnPrint uses a line's number as the index of its log record.
void LoanHistory::RefreshList() {
    LenderSettings *settings = CurrentLenderSettings();
    AListBox *list = GetAListBox(kList);
    if (!settings || !list) return;
    settings->LoadLoanLog();
    list->ClearLines();
    TabColLine line;
    line.EnsureColumnTable();
    // The caption and the lines are built from the same column set, which keeps them aligned.
    list->SetCaptionLine(line.BuildHeaderLine(kLogColumns, 'L'));
    LoanLog &log = settings->Loans();
    for (int i = 0; i < log.Count(); ++i) {
        LoanLogFields f;
        if (log.GetLoanRecord(i, &f)) AddLine(f.patronId, f.title, f.name, f.barcode, f.document, f.sequence);
    }
    // Needed for an empty log, where no AddLine call has set the print button.
    UpdateButtons();
}

void LoanHistory::AddLine(const std::string &patronId, const std::string &title, const std::string &name,
                          const std::string &barcode, long document, long sequence) {
    LenderSettings *settings = CurrentLenderSettings();
    AListBox *list = GetAListBox(kList);
    if (!settings || !list) return;
    // At the log's capacity the top line, the oldest, makes room, so the list does not outgrow the
    // log.
    if (list->Count() >= settings->Loans().Capacity()) list->DeleteLine(0);
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', patronId);
    line.AddField('L', FormatUserName(title.c_str(), name.c_str()));
    line.AddField('L', barcode);
    // A key of fixed width, 57 characters: patron at 0, barcode at 12, document at 42, sequence at
    // 51. The padding keeps these positions the same for short values.
    line.SetKey(Padded(patronId, 12) + Padded(barcode, 30) + Digits(document, 9) + Digits(sequence, 6));
    list->AddLine(line.BuildLine(kLogColumns, 'L'));
    // Leaves just the new line selected, so that printing straight after a loan gives that loan.
    // After RefreshList it is the last one of the log.
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    list->SetSelected(list->Count() - 1, true);
    UpdateButtons();
}

void LoanHistory::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    // The print button is on only while at least one line is selected; the search stops at the
    // first one found. Without a list it is off.
    bool any = false;
    if (list)
        for (int i = 0; i < list->Count() && !any; ++i) any = list->IsSelected(i);
    if (UiWindow *b = Item(kPrint)) b->Enable(any);
}

void LoanHistory::OnPrint() {
    if (!Usable(kPrint)) return;
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = Context();
    PrintUtility *print = LenderPrintUtility();
    AListBox *list = GetAListBox(kList);
    if (!settings || !c || !list) return;
    if (!print) {
        std::fprintf(stderr, "lender: LoanReceipt without a print utility, nothing printed\n");
        return;
    }
    // The selected records are copied before the first request, so a change of list or log during
    // printing does not affect the remaining receipts.
    std::vector<LoanLogFields> chosen;
    for (int i = 0; i < list->Count(); ++i) {
        LoanLogFields f;
        if (list->IsSelected(i) && settings->Loans().GetLoanRecord(i, &f)) chosen.push_back(f);
    }
    // One request holds 200 loans: more selected lines are printed as several receipts.
    RequestC0443 &receipt = *RequestC0443::Instance();
    const std::string library = c->library;
    // 450 selected loans give receipts of 200, 200 and 50; with none selected the loop does not
    // run.
    for (size_t from = 0; from < chosen.size(); from += RequestC0443::kEntries) {
        // The request is a shared instance, so the entries of the previous receipt have to go
        // first or they would be sent again.
        receipt.ClearLoans();
        for (size_t i = from; i < chosen.size() && i < from + RequestC0443::kEntries; ++i)
            receipt.AddLoan(chosen[i].patronId, int32_t(chosen[i].document), int32_t(chosen[i].sequence));
        print->SelectPrintoutParams("LoanReceipt");
        // A failed request ends the whole run; receipts of earlier rounds have already been
        // fetched for printing.
        if (CallServer(this, [&](RequestResult &out) { receipt.Send(out, library, LenderPrintParams(*print)); }) != 0)
            return;
        print->FetchAndPrint(library, receipt.PrintFile(), true);
    }
}

void LoanHistory::OnClear() {
    if (!Usable(kClear)) return;
    LenderSettings *settings = CurrentLenderSettings();
    if (!settings) return;
    settings->Loans().Clear();
    // The emptied log has to be saved too, since RefreshList loads it again and would bring the
    // old loans back.
    settings->SaveLoanLog();
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    UpdateButtons();
}

bool LoanHistory::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        // Each change of selection may be the first line chosen or the last one dropped, so the
        // print button is set anew.
        UpdateButtons();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kPrint) {
        OnPrint();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kClear) {
        OnClear();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
