// The return desk (return_session.h).
#include "apps/lender/desk/return_session.h"

#include <cstdio>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/magnetic_media.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/waiting_holds.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/common_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

std::string CutBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// A fixed part of a flag's text, cut of its trailing blanks.
std::string TextPart(const std::string &text, size_t from, size_t width) {
    // The test on from keeps substr from throwing on a text shorter than the offset. "MAIN Branch"
    // with 0 and 5 gives "MAIN", with 5 and 95 "Branch"; a text of three characters gives "" for
    // the second part.
    return from < text.size() ? CutBlanks(text.substr(from, width)) : "";
}

// Reads a record field that may fill its whole width without a closing NUL: the copy is taken by
// size and then cut at the first NUL, so nothing past the field is read.
std::string FieldText(const char *field, size_t size) {
    std::string text(field, size);
    size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    return CutBlanks(text);
}

// The single C0442 instance holds the reply as well as the request: flags, dates and item lines
// read through it belong to the last return sent.
RequestC0442 &Return() { return *RequestC0442::Instance(); }

bool Flag(const char *name) { return Return().HasFlag(name, nullptr, nullptr); }

bool AnyTransfer() { return Flag("ITEM-TRANSFER") || Flag("REQUEST-TRANSFER") || Flag("TRANSFER"); }

// The texts go into an HTML page, where a bare angle bracket or ampersand would be read as markup.
// Each input character is replaced in one pass, so the ampersand of a replacement is not escaped
// again.
std::string Escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string WindowText(const std::string &key) {
    TextResources *texts = CurrentTextResources();
    return texts ? texts->GetWindowText("ReturnSession", key, "") : key;
}

// The returned item as the Returns pane shows it: the text of each of Server's item lines
// ("%04d" length, then a screen line; its layout codes left out) and the patron whose loan
// ended.
std::string ReturnedItemPage(const std::string &item_lines, const std::string &patron) {
    std::string items;
    // Each length counts its own four digits: "0010" is followed by six characters of screen line,
    // and the next head starts ten further on. The loop ends when fewer than four characters are
    // left.
    for (size_t from = 0; from + 4 <= item_lines.size();) {
        const std::string head = item_lines.substr(from, 4);
        if (head.find_first_not_of("0123456789") != std::string::npos) break;
        const size_t length = std::stoul(head);
        // A length below 4 would wrap length - 4 round to a huge value, and 0000 would keep the
        // loop in place. A length past the end means a cut-off line; it is left out and the lines
        // before it are still shown.
        if (length <= 4 || from + length > item_lines.size()) break;
        const std::string line = item_lines.substr(from + 4, length - 4);
        from += length;
        std::string text;
        const int segments = ScreenLineSegmentCount(line.c_str());
        for (int i = 0; i < segments; ++i) {
            std::string segment = CutBlanks(ScreenLineSegmentText(line.c_str(), i));
            if (segment.empty()) continue;
            if (!text.empty()) text += ' ';
            text += segment;
        }
        if (!text.empty()) items += "<p>" + Escaped(text) + "</p>";
    }
    std::string page = "<html><body><table>";
    page += "<tr><th align=\"left\" valign=\"top\">" + Escaped(WindowText("Item")) + "</th><td>" + items + "</td></tr>";
    if (!patron.empty())
        page += "<tr><th align=\"left\">" + Escaped(WindowText("Patron")) + "</th><td>" + Escaped(patron) + "</td></tr>";
    return page + "</table></body></html>";
}

}  // namespace

ReturnSession::ReturnSession() : ABaseFormView("ReturnSession", kTemplate) {
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    Controls().AddButton(kClear);
    Controls().AddButton(kDateOverride);
    SetAlternativeTexts(kDateOverride, "", "", "DateOverride", "DateClear");
}

// Defined here and not in the header, where MagneticMediaDevice and RfidReader are only declared:
// unique_ptr needs the complete types to delete them.
ReturnSession::~ReturnSession() = default;

void ReturnSession::OnInitialUpdate() {
    // Initialised() is read before the base call, which may change it. The devices are made on the
    // first update only; until then both pointers are null, which is why ReturnItem tests them.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    ClearBrowser();
    device_ = std::make_unique<MagneticMediaDevice>();
    rfid_ = std::make_unique<RfidReader>();
}

void ReturnSession::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kClear), int(kDateOverride)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

std::string ReturnSession::Library() const {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

bool ReturnSession::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void ReturnSession::PlaySound(const std::string &event) {
    if (LenderSettings *s = CurrentLenderSettings()) s->PlayEventSound(event);
}

void ReturnSession::ClearBrowser() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
}

// Makes the ItemBar ready for the next scan. ReturnItem comes here on each way out once a return
// has been sent, since the messages in between may have taken the focus.
void ReturnSession::ResetCommandEdit() {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    LenderFieldBar &bar = frame->ItemBar();
    bar.SetEditTexts("", "");
    if (UiApp *app = CurrentUi(); app && bar.Edit()) app->SetFocus(bar.Edit());
}

// ---- Returning ----

bool ReturnSession::SendReturn(bool override) {
    LenderContext *c = CurrentLenderContext();
    RequestResult out;
    ServerWaitScope wait;
    // The override's date goes out only while the override is active; 0 is today and now.
    Return().Send(out, c->library, c->itemBarcode, override, overrideActive_ ? overrideDate_ : 0,
                  overrideActive_ ? overrideHour_ : 0);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 0) return true;
    PlaySound("ReturnError");
    ShowRequestResult(this, out);
    ClearBrowser();
    ResetCommandEdit();
    return false;
}

// The steps depend on their order: the override's age is settled before its date is sent, then
// come the flags that end the return, the confirmations with a second send, transfer and notes,
// and last the work for an ended loan.
void ReturnSession::ReturnItem() {
    LenderContext *c = CurrentLenderContext();
    LenderSettings *settings = CurrentLenderSettings();
    if (!c || !settings || c->itemBarcode.empty()) return;
    DateFormat &dates = ControlDates();
    // After dateOverrideSeconds the override has to be confirmed: with 600, a return 600 seconds
    // after the start goes through, one after 660 asks first. The question comes before the send,
    // so ending the override already affects this item.
    if (overrideActive_) {
        const long today = dates.TodayNumber(), now = dates.NowTimeNumber();
        if (DateFormat::SecondsBetween(today, now, overrideStartDate_, overrideStartHour_) >
            settings->dateOverrideSeconds) {
            // Answer 2 ends the override; any other answer keeps it for another period.
            if (::ShowMessage(this, "ReturnDateOverride", "") == 2) {
                EndOverride();
            } else {
                overrideStartDate_ = int32_t(today);
                overrideStartHour_ = int32_t(now);
            }
        }
    }
    ClearBrowser();
    if (!SendReturn(false)) return;
    RequestC0442 &r = Return();
    std::string text, code;
    if (r.HasFlag("REMOTE", &text, &code)) {
        PlaySound("RemoteReturn");
        ::ShowMessage(this, "RemoteReturn", "s s", {TextPart(text, 0, 5), TextPart(text, 5, 95)});
        ResetCommandEdit();
        return;
    }
    if (r.HasFlag("ILL-LEND", &text, &code)) {
        PlaySound("ReturnIllLend");
        ::ShowMessage(this, "ReturnIllLend", "s s", {TextPart(text, 0, 20), TextPart(text, 20, 80)});
        ResetCommandEdit();
        return;
    }
    const bool claimed = Flag("CLAIMED"), lost = Flag("LOST");
    if (claimed || lost) {
        // Each is confirmed before the return is sent again with the override.
        if (claimed) {
            PlaySound("ClaimReturn");
            // Answer 2 gives the return up with nothing sent a second time. An item both claimed
            // and lost needs both messages accepted before the one further send.
            if (::ShowMessage(this, "ClaimReturn", "") == 2) {
                ResetCommandEdit();
                return;
            }
        }
        if (lost) {
            PlaySound("LostReturn");
            if (::ShowMessage(this, "LostReturn", "") == 2) {
                ResetCommandEdit();
                return;
            }
        }
        // From here on the reply being read is the one to this second send, whose flags may differ
        // from the first. The loan and transfer flags are therefore read after it.
        if (!SendReturn(true)) return;
    }
    const bool onLoan = Flag("ON-LOAN");
    if (settings->showLoanMessage && !onLoan) {
        ::ShowMessage(this, "NotOnLoan", "");
        ResetCommandEdit();
    }
    const bool enabled = Flag("RETURN-ENABLED");
    // HandleTransfer serves two cases, a transfer and a refusal, and tells them apart itself. A
    // refused return stops after it, a transferred one goes on to the notes and the steps below.
    if (AnyTransfer() || !enabled) {
        HandleTransfer();
        ResetCommandEdit();
    }
    if (!enabled) return;
    if (r.HasFlag("LENDER-NOTE", &text, &code) && settings->returnCirculationNote)
        ::ShowMessage(this, "ReturnNote", "s", {CutBlanks(text)});
    if (r.HasFlag("PROCESS-STATUS", &text, &code) && settings->returnProcessStatus)
        ::ShowMessage(this, "ReturnProcessStatus", "s s", {TextPart(text, 0, 2), TextPart(text, 2, 98)});
    if (r.HasFlag("ILL-LOAN", &text, &code) && settings->illLoan)
        ::ShowMessage(this, "ReturnIllLoan", "s s", {TextPart(text, 0, 20), TextPart(text, 20, 80)});
    C0442Message &m = r.Record().Msg();
    const std::string patron = FieldText(m.id, sizeof m.id);
    const std::string proxy = FieldText(m.proxy_id, sizeof m.proxy_id);
    // Server books the return today and now unless the override's date went out.
    returnedDate_ = r.ReturnedDate() ? r.ReturnedDate() : overrideActive_ ? overrideDate_ : int32_t(dates.TodayNumber());
    // The choice hangs on ReturnedDate for the hour too: an hour of 0 that comes with a date is
    // kept and not replaced by the present time.
    returnedHour_ = r.ReturnedDate() ? r.ReturnedHour() : overrideActive_ ? overrideHour_ : int32_t(dates.NowTimeNumber());
    // Device, tag, log and page are for an ended loan only; an item that was not on loan skips
    // them but still reaches the hold check.
    if (onLoan) {
        if (device_ && device_->HasPort()) {
            if (Flag("MAG-MEDIA")) device_->SendMediaSequence();
            else device_->Demagnetize();
        }
        if (rfid_) rfid_->CheckIn(c->library, m.doc_number, m.item_sequence);
        // The log file may have been written by another run since: it is read afresh.
        settings->LoadReturnLog();
        settings->Returns().AddReturnRecord(c->itemBarcode, patron, proxy, FieldText(m.title, sizeof m.title),
                                            FieldText(m.name, sizeof m.name), m.doc_number, m.item_sequence,
                                            returnedDate_, returnedHour_, r.DueDate(), r.DueHour());
        settings->SaveReturnLog();
        // The item lines are screen lines: shown as their text, with the patron's name.
        std::string name = CutBlanks(FieldText(m.title, sizeof m.title) + " " + FieldText(m.name, sizeof m.name));
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
            browser->LoadTabFile(ReturnedItemPage(r.ItemLines(), name));
        PlaySound("ReturnSuccess");
    }
    int32_t document = m.doc_number;
    SetOverviewText(c->library, &document, 1);
    if (onLoan) c->ClearPatron();
    // A new patron needs the whole pane read again, the same one only the amounts. Three loans of
    // one new patron returned in a row cause one RefreshPatron and two RefreshBalance calls; an
    // item not on loan leaves the return patron as it was.
    if (onLoan && patron != settings->returnPatronId) {
        settings->SetReturnPatron(patron, FieldText(m.sub_library, sizeof m.sub_library));
        if (owner_) owner_->RefreshPatron();
    } else if (owner_) {
        owner_->RefreshBalance();
    }
    CheckAfterReturn();
    ResetCommandEdit();
}

void ReturnSession::HandleTransfer() {
    RequestC0442 &r = Return();
    LenderSettings *settings = CurrentLenderSettings();
    std::string text, code;
    // The text is used even when the flag is not set: the refusal message takes its two parts from
    // it, and an empty text gives two empty parts.
    if (!r.HasFlag("RETURN-ENABLED", &text, &code)) {
        PlaySound("ReturnDenied");
        ::ShowMessage(this, "ReturnDenied", "s s", {TextPart(text, 0, 5), TextPart(text, 5, 95)});
        return;
    }
    PlaySound("ItemTransfer");
    // The tests stop at the first flag set, so text stays that flag's: a request transfer wins
    // over an item transfer. The slip's target is cut from the same text below.
    if (r.HasFlag("REQUEST-TRANSFER", &text, &code)) {
        ::ShowMessage(this, "RequestTransfer", "s s", {TextPart(text, 0, 5), TextPart(text, 5, 95)});
    } else if (r.HasFlag("ITEM-TRANSFER", &text, &code) || r.HasFlag("TRANSFER", &text, &code)) {
        ::ShowMessage(this, "ItemTransfer", "s s", {TextPart(text, 0, 5), TextPart(text, 5, 95)});
    }
    const std::string target = TextPart(text, 0, 5);
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: TransferSlip without a print utility, nothing printed\n");
        return;
    }
    const std::string library = Library();
    C0442Message &m = r.Record().Msg();
    RequestC0449 &slip = *RequestC0449::Instance();
    print->SelectPrintoutParams("TransferSlip");
    // A failed slip is shown; the return itself stands and the desk goes on after it.
    if (CallServer(this, [&](RequestResult &out) {
            slip.Transfer(out, library, m.doc_number, m.item_sequence, target, LenderPrintParams(*print));
        }) != 0)
        return;
    print->FetchAndPrint(library, slip.PrintFile(), true);
    if (settings && settings->printReceiptTransfer) PrintLoanReceipt();
}

void ReturnSession::CheckAfterReturn() {
    LenderSettings *settings = CurrentLenderSettings();
    if (!settings) return;
    RequestC0442 &r = Return();
    // Setting 1 tells a late return at once; 2 only sets a mark, and OnClear tells it when the
    // desk is cleared. Another value tells nothing.
    if (Flag("LATE-RETURN")) {
        if (settings->lateReturnMessage == 1) {
            settings->lateReturnMark = 0;
            ::ShowMessage(this, "LateReturn", "");
        } else if (settings->lateReturnMessage == 2) {
            settings->lateReturnMark = 1;
        }
    }
    if (settings->showRecallMessage && Flag("RECALLED")) ::ShowMessage(this, "RecallReturn", "");
    if (settings->returnPrintReceipt && Flag("ON-LOAN")) PrintLoanReceipt();
    C0442Message &m = r.Record().Msg();
    const int32_t document = m.doc_number, sequence = m.item_sequence;
    RequestC0412 &holds = *RequestC0412::Instance();
    const std::string library = Library();
    if (CallServer(this, [&](RequestResult &out) { holds.Send(out, library, document, sequence); }) != 0) return;
    if (holds.HoldStatus() == 'S') {
        ::ShowMessage(this, "HoldStatusS", "");
        return;
    }
    // When the hold dialog is opened, its answer 2, also given when the holds cannot be read,
    // falls through to the plain Holdings message; another answer ends the check.
    if (holds.HoldStatus() == 'Y') {
        // A transferred item goes elsewhere first: its holds are only told.
        if (settings->showHoldList && !AnyTransfer() && ShowWaitingHolds(document, sequence) != 2) return;
        ::ShowMessage(this, "Holdings", "");
    }
}

int ReturnSession::ShowWaitingHolds(int32_t document, int32_t sequence) {
    bool failed = false;
    RetHoldList dialog(this, document, sequence, &failed);
    if (failed) return 2;
    return dialog.DoModal(this);
}

void ReturnSession::PrintLoanReceipt() {
    RequestC0442 &r = Return();
    C0442Message &m = r.Record().Msg();
    RequestC0444 &receipt = *RequestC0444::Instance();
    // C0444 is one shared instance that the return history fills as well; without this, lines
    // collected earlier would be printed along with this loan.
    receipt.ClearLines();
    receipt.AddLine(FieldText(m.id, sizeof m.id), FieldText(m.proxy_id, sizeof m.proxy_id), m.doc_number,
                    m.item_sequence, returnedDate_, returnedHour_, r.DueDate(), r.DueHour());
    PrintReturnReceipt();
}

void ReturnSession::PrintReturnReceipt() {
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: ReturnReceipt without a print utility, nothing printed\n");
        return;
    }
    const std::string library = Library();
    RequestC0444 &receipt = *RequestC0444::Instance();
    print->SelectPrintoutParams("ReturnReceipt");
    if (CallServer(this, [&](RequestResult &out) { receipt.Send(out, library, LenderPrintParams(*print)); }) != 0)
        return;
    print->FetchAndPrint(library, receipt.PrintFile(), true);
}

// ---- The date override ----

void ReturnSession::EndOverride() {
    // This flag is what ends the override, since SendReturn and ReturnItem go by it. The root
    // caption and the button text are reset in the same step, so the screen does not show a date
    // that is no longer sent.
    overrideActive_ = 0;
    overrideDate_ = overrideHour_ = overrideStartDate_ = overrideStartHour_ = 0;
    if (ReturnTree *tree = CurrentReturnTree()) tree->SetRootText("");
    SetControlAltText(kDateOverride, 3);
}

void ReturnSession::OnDateOverride() {
    if (overrideActive_) {
        EndOverride();
        return;
    }
    const std::string library = Library();
    // Server's consent first; the date test below is the desk's convenience only.
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0111::Instance()->Login(out, library, library, "", "CIRCULATION", "RETURN-DATE");
        }) != 0)
        return;
    DateFormat &dates = ControlDates();
    // One reading of the clock serves as the dialog's start value, the limit of the test and the
    // start of the period, so time spent in the dialog already counts towards dateOverrideSeconds.
    const long today = dates.TodayNumber(), now = dates.NowTimeNumber();
    long date = today, hour = now;
    if (AskDateTime(this, "ReturnDateOverride", &date, &hour) == 2) return;
    // The hour matters only for today: yesterday at any hour passes, today at the hour just read
    // passes, a later one is refused. The members are written after this, so a refusal leaves the
    // override off.
    if (date > today || (date == today && hour > now)) {
        ::ShowMessage(this, "InvalidReturnDate", "");
        return;
    }
    overrideActive_ = 1;
    overrideDate_ = int32_t(date);
    overrideHour_ = int32_t(hour);
    overrideStartDate_ = int32_t(today);
    overrideStartHour_ = int32_t(now);
    std::string shown = dates.FormatDateNumber(date);
    shown += " ";
    shown += dates.FormatTimeNumber(hour);
    if (ReturnTree *tree = CurrentReturnTree()) tree->SetRootText(shown);
    SetControlAltText(kDateOverride, 4);
}

// ---- Clear ----

void ReturnSession::OnClear() {
    if (!owner_) return;
    LenderSettings *settings = CurrentLenderSettings();
    if (settings && settings->lateReturnMessage == 2 && settings->lateReturnMark) ::ShowMessage(this, "LateReturn", "");
    Return().Record().Reset();
    ClearBrowser();
    // The emptied patron also makes the next ended loan count as a new patron in ReturnItem, even
    // for the same person, so the pane cleared below is read in full again.
    if (settings) settings->SetReturnPatron("", "");
    ResetCommandEdit();
    owner_->ClearPatron();
}

// A click on either button is reported as handled even when Usable refuses it, so it does not go
// on to the base class.
bool ReturnSession::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kClear) {
        if (Usable(kClear)) OnClear();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kDateOverride) {
        if (Usable(kDateOverride)) OnDateOverride();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
