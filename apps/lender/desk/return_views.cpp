// The return page's patron pane and return history (return_views.h).
#include "apps/lender/desk/return_views.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/frame/picture.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace {

// The confirmation text of a payment with the positive amount in it.
std::string Confirmation(const char *key, double amount) {
    char number[32];
    std::snprintf(number, sizeof number, "%.02f", amount);
    TextResources *texts = CurrentTextResources();
    // Without text resources the format is a bare "%s", and when the format cannot be filled the
    // text falls back to the number, so the question still shows the amount.
    std::string format = texts ? texts->GetControlText("PayCash", "Static", key, "s") : "%s";
    std::string text;
    if (!FormatArguments(format, {std::string(number)}, &text)) text = number;
    return text;
}

// Cut or filled to exactly width, so the parts of a list key stay at fixed places: "AB" at 4
// becomes "AB" and two blanks, "ABCDE" becomes "ABCD".
std::string Padded(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Zero-filled to width, with a negative value taken as 0: 57 at 6 gives 000057. A value with too
// many digits keeps its first ones, 12345 at 4 gives 1234, so the key's layout holds but the
// number is cut.
std::string Digits(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value < 0 ? 0 : value);
    return std::string(buffer).substr(0, size_t(width));
}

const char *const kLogColumns = "CIR_RETURN_LOG_LIST";

}  // namespace

// ---- ReturnUserInfo ----

ReturnUserInfo::ReturnUserInfo() : ABaseFormView("ReturnUserInfo", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    AddControl(kPicture, std::make_unique<APictureStatic>("DefBor.gif"), BDLG_PICTURE);
    ControlTable &c = Controls();
    c.AddStatic(kOweLabel, 0);
    c.AddStatic(kPayLabel, 0);
    // Balance() and Amount() look these two fields up as ANumberDisplay and ANumberEdit; a control
    // of another class there would count as 0 without an error.
    c.AddFloatDisplay(kBalance, 8, 2);
    c.AddFloatEdit(kAmount, 8, 2);
    for (int id : {int(kNewCash), int(kPayCash), int(kReviewCash), int(kPrint)}) c.AddButton(id);
    c.AddBitmapButton(kMail, 524);
    c.AddGroup(kGroup);
}

void ReturnUserInfo::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->SetFormControlsState(0, {kNewCash, kPayCash, kReviewCash, kOweLabel, kPayLabel, kBalance, kAmount,
                                       kBrowser, kPicture, kGroup, kMail});
    // Clear runs last, so whatever the screen switch did to the buttons, the pane starts without a
    // patron and with its cash and print buttons disabled.
    ShowScreen(FirstScreen());
    Clear();
}

void ReturnUserInfo::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kBrowser)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPicture), int(kOweLabel), int(kPayLabel), int(kBalance), int(kAmount), int(kNewCash),
                   int(kPayCash), int(kReviewCash), int(kPrint), int(kMail), int(kGroup)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

bool ReturnUserInfo::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

// Gives the figure on the screen, not the one in C0438, so PayTotal pays what the desk sees. Only
// ShowAmounts writes it, already in whole hundredths.
double ReturnUserInfo::Balance() {
    auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kBalance, BDLG_NONE));
    return shown ? shown->GetValue() : 0;
}

double ReturnUserInfo::Amount() {
    auto *amount = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE));
    return amount ? amount->GetValue() : 0;
}

// A negative balance is what the patron owes. With -2.50 the balance shows -2.50, the amount to
// pay is preset to 2.50 and the pay button is enabled; with 3.00 the amount is 0 and the button
// disabled.
void ReturnUserInfo::ShowAmounts(double value) {
    // Whole hundredths: a balance of nothing shows 0.00, not -0.00.
    const int64_t hundredths = LoanAmountHundredths(value);
    const double balance = hundredths == 0 ? 0.0 : double(hundredths) / 100.0;
    if (auto *shown = dynamic_cast<ANumberDisplay *>(GetControl(kBalance, BDLG_NONE))) shown->SetValue(balance);
    if (auto *amount = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE)))
        amount->SetValue(balance < 0 ? -balance : 0);
    if (UiWindow *b = Item(kPayCash)) b->Enable(balance < 0);
}

// Reads the return patron's summary into the shared C0438, where the callers then find information
// and balance. Without a patron, or after a failed call, the pane is cleared and false tells the
// caller to stop.
bool ReturnUserInfo::ReadPatron() {
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    if (!settings || !c || !settings->ReturnSessionHasPatron()) {
        Clear();
        return false;
    }
    RequestC0438 &summary = *RequestC0438::Instance();
    const std::string library = c->library, id = settings->returnPatronId, sub = settings->returnSublibrary;
    if (CallServer(this, [&](RequestResult &out) { summary.Send(out, library, id, sub, false); }) != 0) {
        Clear();
        return false;
    }
    // Copied because C0438 is a shared instance and OnMail may need the address much later.
    email_ = summary.Email();
    return true;
}

void ReturnUserInfo::Refresh() {
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    // True also means that settings and context exist, so both are used below without a test.
    if (!ReadPatron()) return;
    RequestC0438 &summary = *RequestC0438::Instance();
    if (auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE))) {
        if (settings->returnPicture.empty()) {
            picture->Reload();
        } else {
            std::string address;
            if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(c->library, address);
            picture->SetPicture(settings->returnPicture, address, settings->returnPictureChanged ? 1 : 0);
        }
        // Reset after it has been handed over, so that a later Refresh passes 0 unless the picture
        // is marked as changed again.
        settings->returnPictureChanged = false;
    }
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) {
        browser->Clear();
        browser->LoadTabFile(summary.Information());
    }
    // The pay button is left out here because ShowAmounts sets it from the balance.
    for (int id : {int(kNewCash), int(kReviewCash), int(kPrint)})
        if (UiWindow *b = Item(id)) b->Enable(true);
    ShowAmounts(summary.Balance());
}

// Sends C0438 again but leaves browser and picture as they are. A failed call still empties the
// whole pane, through ReadPatron.
void ReturnUserInfo::RefreshBalance() {
    if (!ReadPatron()) return;
    ShowAmounts(RequestC0438::Instance()->Balance());
}

void ReturnUserInfo::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    ShowAmounts(0);
    for (int id : {int(kNewCash), int(kPayCash), int(kReviewCash), int(kPrint)})
        if (UiWindow *b = Item(id)) b->Enable(false);
    if (auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE))) picture->Reload();
    // Emptied so that a mail begun later does not carry the address of the patron just cleared.
    email_.clear();
}

void ReturnUserInfo::OnNewCash() {
    if (!Usable(kNewCash)) return;
    LenderSettings *settings = CurrentLenderSettings();
    if (!settings || !settings->ReturnSessionHasPatron()) return;
    double balance = 0;
    // Starts as 2, so a dialog that is not there ends like one not accepted: only 1 shows the
    // balance it handed back.
    int answer = 2;
    if (GetLoanPatronDialogs().newCash) answer = GetLoanPatronDialogs().newCash(this, settings->returnPatronId, &balance);
    else LogNotThere("CashForm");
    if (answer == 1) ShowAmounts(balance);
}

void ReturnUserInfo::OnPayCash() {
    if (!Usable(kPayCash)) return;
    Pay(Amount(), false);
}

// Hands over the signed balance as shown and does not ask for the pay button, so it also works on
// a balance in the patron's favour, which Pay treats as a refund.
void ReturnUserInfo::PayTotal() { Pay(Balance(), true); }

// The sign of x depends on total: a balance is negative when the patron owes, a typed amount is
// positive when the patron pays. Refund and the sent amount allow for this. Balance -12.50 and
// typed 12.50 both ask PayFromConfirm with 12.50 and send -1250; typed -5.00 is a refund and sends
// 500.
void ReturnUserInfo::Pay(double x, bool total) {
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    if (!settings || !c || !settings->ReturnSessionHasPatron()) return;
    // Amounts are compared and sent in hundredths: 0,00 typed is nothing to pay.
    const int64_t hundredths = LoanAmountHundredths(x);
    if (hundredths == 0) return;
    const bool refund = total ? hundredths > 0 : hundredths < 0;
    const double shownAmount = double(hundredths < 0 ? -hundredths : hundredths) / 100.0;
    const std::string text = Confirmation(refund ? "PayToConfirm" : "PayFromConfirm", shownAmount);
    int mode = 0, answer = 2;
    if (GetLoanPatronDialogs().payCash) answer = GetLoanPatronDialogs().payCash(this, double(hundredths) / 100.0, text, &mode);
    else LogNotThere("PayCash");
    if (answer != 1) return;
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        // Server would write a payment letter that nobody fetches.
        std::fprintf(stderr, "lender: PayLetter without a print utility, nothing paid\n");
        return;
    }
    char copies[16] = "";
    ReadProgramSetting("Payment", "CashNoReceipt", "1", copies, sizeof copies, 1, false);
    RequestC0708::Payment payment;
    payment.hundredths = total ? hundredths : -hundredths;
    // A setting that is not a number gives 0 copies through atoi; "1" is handed in as the default.
    payment.copies = std::atoi(copies);
    payment.paymentType = mode;
    // Chosen before the call, because LenderPrintParams takes the parameters from the utility when
    // the request is sent.
    print->SelectPrintoutParams("PayLetter");
    RequestC0708 &pay = *RequestC0708::Instance();
    const std::string library = c->library, patron = settings->returnPatronId;
    if (CallServer(this, [&](RequestResult &out) {
            if (total) pay.PayTotal(out, library, patron, payment, LenderPrintParams(*print));
            else pay.PaySum(out, library, patron, payment, LenderPrintParams(*print));
        }) != 0)
        return;
    // The new balance comes from the reply rather than being reckoned here, and is shown before
    // the letter is fetched, so the pane is up to date however the printing goes.
    ShowAmounts(pay.Balance().Value());
    print->FetchAndPrint(library, pay.PrintFile(), true);
}

void ReturnUserInfo::OnReviewCash() {
    if (!Usable(kReviewCash)) return;
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!settings || !c || !settings->ReturnSessionHasPatron()) return;
    // The page is switched only once the patron is loaded into the context; on failure the desk
    // stays where it is.
    if (c->LoadPatron(this, c->library, settings->returnPatronId) != 0) return;
    if (frame) frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 1);
}

void ReturnUserInfo::OnPrint() {
    if (!Usable(kPrint)) return;
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    if (!settings || !c || !c->IsLibrarySet() || !settings->ReturnSessionHasPatron()) return;
    if (GetLoanPatronDialogs().borPrint) GetLoanPatronDialogs().borPrint(this, settings->returnPatronId);
    else LogNotThere("BorPrint");
}

void ReturnUserInfo::OnMail() {
    PrintUtility *print = LenderPrintUtility();
    if (!print) return;
    MailerDlg dialog(this, email_, *print);
    dialog.DoModal(this);
}

bool ReturnUserInfo::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNewCash: OnNewCash(); return true;
        case kPayCash: OnPayCash(); return true;
        case kReviewCash: OnReviewCash(); return true;
        case kPrint: OnPrint(); return true;
        // Tested here because OnMail has no test of its own, unlike the four other handlers.
        case kMail:
            if (Usable(kMail)) OnMail();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- ReturnHistory ----

ReturnHistory::ReturnHistory() : ABaseFormView("ReturnHistory", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kPrint), int(kPrintUser), int(kItem), int(kUser), int(kClear)}) Controls().AddButton(id);
}

void ReturnHistory::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (first) UpdateButtons();
}

void ReturnHistory::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kList)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPrint), int(kPrintUser), int(kItem), int(kUser), int(kClear)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

bool ReturnHistory::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void ReturnHistory::RefreshList() {
    LenderSettings *settings = CurrentLenderSettings();
    AListBox *list = GetAListBox(kList);
    if (!settings || !list) return;
    // The log is read from the file first, so the list and the methods behind the buttons work on
    // the same records.
    settings->LoadReturnLog();
    list->ClearLines();
    TabColLine line;
    line.EnsureColumnTable();
    list->SetCaptionLine(line.BuildHeaderLine(kLogColumns, 'L'));
    ReturnLog &log = settings->Returns();
    DateFormat &dates = ControlDates();
    for (int i = 0; i < log.Count(); ++i) {
        ReturnLogFields f;
        if (!log.GetReturnRecord(i, &f)) continue;
        if (list->Count() >= log.Capacity()) list->DeleteLine(0);
        TabColLine l;
        l.EnsureColumnTable();
        l.AddField('L', f.patronId);
        l.AddField('L', FormatUserName(f.title.c_str(), f.name.c_str()));
        l.AddField('L', f.barcode);
        l.AddField('L', dates.FormatDateNumber(f.returnedDate));
        l.AddField('L', dates.FormatTimeNumber(f.returnedHour));
        l.AddField('L', dates.FormatDateNumber(f.dueDate));
        l.AddField('L', dates.FormatTimeNumber(f.dueHour));
        // Fixed widths make up a key of 181 characters: barcode at 0, patron at 30, name at 42,
        // document at 142, sequence at 151, and the dates and hours from 157 on. A change of one
        // width moves what follows it.
        l.SetKey(Padded(f.barcode, 30) + Padded(f.patronId, 12) + Padded(f.name, 100) + Digits(f.document, 9) +
                 Digits(f.sequence, 6) + Digits(f.returnedDate, 8) + Digits(f.returnedHour, 4) +
                 Digits(f.dueDate, 8) + Digits(f.dueHour, 4));
        list->AddLine(l.BuildLine(kLogColumns, 'L'));
    }
    // First the rows are all deselected, then the last one is selected, so a refresh leaves
    // exactly one selection, or none in an empty list. The buttons are then set to match it.
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    if (list->Count() > 0) list->SetSelected(list->Count() - 1, true);
    UpdateButtons();
}

// Gives the row only when exactly one is selected, and -1 for none, several or a missing list. The
// callers use the row number as the record number in the return log, so the rows have to stay in
// log order.
int ReturnHistory::SingleSelection() {
    AListBox *list = GetAListBox(kList);
    int found = -1, count = 0;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) {
            found = i;
            ++count;
        }
    return count == 1 ? found : -1;
}

// Printing works on one or more selected rows, the other three buttons need exactly one. It has to
// be called after a change of the rows or of the selection, as RefreshList, OnClear and OnCommand
// do.
void ReturnHistory::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    bool any = false;
    for (int i = 0; list && i < list->Count() && !any; ++i) any = list->IsSelected(i);
    const bool one = SingleSelection() >= 0;
    if (UiWindow *b = Item(kPrint)) b->Enable(any);
    for (int id : {int(kPrintUser), int(kItem), int(kUser)})
        if (UiWindow *b = Item(id)) b->Enable(one);
}

void ReturnHistory::PrintRecords(const std::vector<int> &records) {
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    PrintUtility *print = LenderPrintUtility();
    if (!settings || !c || records.empty()) return;
    if (!print) {
        std::fprintf(stderr, "lender: ReturnReceipt without a print utility, nothing printed\n");
        return;
    }
    RequestC0444 &receipt = *RequestC0444::Instance();
    const std::string library = c->library;
    // One request holds 200 returns: more are printed as several receipts, none left out.
    for (size_t from = 0; from < records.size(); from += RequestC0444::kEntries) {
        // Cleared for each batch, or the second receipt would repeat the first. 450 records make
        // batches of 200, 200 and 50.
        receipt.ClearLines();
        for (size_t i = from; i < records.size() && i < from + RequestC0444::kEntries; ++i) {
            ReturnLogFields f;
            if (!settings->Returns().GetReturnRecord(records[i], &f)) continue;
            receipt.AddLine(f.patronId, f.proxyId, int32_t(f.document), int32_t(f.sequence), int32_t(f.returnedDate),
                            int32_t(f.returnedHour), int32_t(f.dueDate), int32_t(f.dueHour));
        }
        print->SelectPrintoutParams("ReturnReceipt");
        // A failed batch ends the printing; the batches before it have already gone to the
        // printer.
        if (CallServer(this, [&](RequestResult &out) { receipt.Send(out, library, LenderPrintParams(*print)); }) != 0)
            return;
        print->FetchAndPrint(library, receipt.PrintFile(), true);
    }
}

void ReturnHistory::OnPrint() {
    if (!Usable(kPrint)) return;
    AListBox *list = GetAListBox(kList);
    std::vector<int> chosen;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) chosen.push_back(i);
    PrintRecords(chosen);
}

void ReturnHistory::OnPrintUser() {
    if (!Usable(kPrintUser)) return;
    LenderSettings *settings = CurrentLenderSettings();
    int index = SingleSelection();
    ReturnLogFields selected;
    if (!settings || index < 0 || !settings->Returns().GetReturnRecord(index, &selected)) return;
    // Gathers each readable return of the selected patron in the log, whether its row is selected
    // or not, by comparing patron ids.
    std::vector<int> chosen;
    for (int i = 0; i < settings->Returns().Count(); ++i) {
        ReturnLogFields f;
        if (settings->Returns().GetReturnRecord(i, &f) && f.patronId == selected.patronId) chosen.push_back(i);
    }
    PrintRecords(chosen);
}

void ReturnHistory::OnItem() {
    if (!Usable(kItem)) return;
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    int index = SingleSelection();
    ReturnLogFields f;
    if (!settings || !c || index < 0 || !settings->Returns().GetReturnRecord(index, &f)) return;
    if (c->LoadItem(this, c->library, int32_t(f.document), int32_t(f.sequence)) != 0) return;
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->SelectMainTabPage(LenderMainFrame::kItemPage, 0);
    int32_t document = int32_t(f.document);
    SetOverviewText(c->library, &document, 1);
}

void ReturnHistory::OnUser() {
    if (!Usable(kUser)) return;
    LenderSettings *settings = CurrentLenderSettings();
    LenderContext *c = CurrentLenderContext();
    int index = SingleSelection();
    ReturnLogFields f;
    if (!settings || !c || index < 0 || !settings->Returns().GetReturnRecord(index, &f)) return;
    // The log supplies only the id. The page is opened when LoadPatron succeeds, so a failure does
    // not lead to a page with a patron left in the context from before.
    if (c->LoadPatron(this, c->library, f.patronId) != 0) return;
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 11);
}

void ReturnHistory::OnClear() {
    if (!Usable(kClear)) return;
    LenderSettings *settings = CurrentLenderSettings();
    if (!settings) return;
    settings->Returns().Clear();
    // Without the save the rows would be back at the next RefreshList, which loads the file.
    settings->SaveReturnLog();
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    UpdateButtons();
}

bool ReturnHistory::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    // The handlers test Usable themselves, so a click on a disabled button counts as handled and
    // does nothing.
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kPrint: OnPrint(); return true;
        case kPrintUser: OnPrintUser(); return true;
        case kItem: OnItem(); return true;
        case kUser: OnUser(); return true;
        case kClear: OnClear(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
