// The lists of one item's holds (waiting_holds.h).
#include "apps/lender/desk/waiting_holds.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/list_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/ui.h"

namespace {

// Shows one item's holds and carries out the desk's actions on them. The shared RequestC0436
// instance is the data source: Send refills it, Fill copies its lines and keys, and HoldCount and
// the title read it directly, so another use of it in between changes what they see. Update,
// delete and print share one path: the step, Reload, then usually Fill. The request already runs
// in the constructor, so its failure must be checked before the dialog is run. A one-shot timer
// may print the first hold unless a command comes first.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// Built on first use, so the hook can be set at any point of start-up; it is empty until then.
HoldUpdater &updater() {
    static HoldUpdater u;
    return u;
}

HoldListUtility &listUtility() {
    static HoldListUtility u;
    return u;
}

std::string setting(const char *section, const char *key, const char *fallback) {
    char value[101] = "";
    ReadProgramSetting(section, key, fallback, value, sizeof value, 1, false);
    return value;
}

}  // namespace

// "Y,2.5" gives 2500 and "N,3" gives 0. "Y" has no comma, so seconds stays 0 and the default makes
// it 1500; "Y,12" is out of range and gives 1500 as well.
int HoldAutoSelectDelay(const std::string &value) {
    if (!value.empty() && (value[0] == 'N' || value[0] == 'n')) return 0;
    double seconds = 0;
    const size_t comma = value.find(',');
    if (comma != std::string::npos) seconds = std::atof(value.c_str() + comma + 1);
    // Written as a negated range so that a NaN from atof also falls back to the default.
    if (!(seconds > 0 && seconds <= 10)) seconds = 1.5;
    return int(seconds * 1000);
}

int HoldAutoSelectMode(const std::string &value) {
    return !value.empty() && (value[0] == 'M' || value[0] == 'm') ? 2 : 1;
}

HoldAutoSelect ReadHoldAutoSelect(const char *section) {
    HoldAutoSelect s;
    const std::string close = setting(section, "AutoClose", "Y");
    // Closing stays on for an empty value and for anything that does not begin with N or n.
    s.autoClose = close.empty() || (close[0] != 'N' && close[0] != 'n');
    s.delayMs = HoldAutoSelectDelay(setting(section, "AutoSelect", "Y,1.5"));
    s.mode = HoldAutoSelectMode(setting(section, "AutoSelectMode", "S"));
    return s;
}

// ---- ItemHoldListDialog ----

ItemHoldListDialog::ItemHoldListDialog(UiWindow *parent, const std::string &name, Source source, int32_t docNumber,
                                       int32_t itemSequence, bool emptyIsFailure, int *failure)
    : ABaseDialog(parent, name, kTemplate), source_(source), docNumber_(docNumber), itemSequence_(itemSequence) {
    // Without a current context the library stays empty.
    if (const LenderContext *c = CurrentLenderContext()) library_ = c->library;
    RequestResult out;
    Send(out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        failure_ = out.error_code;
    } else if (emptyIsFailure && HoldCount() == 0) {
        ShowMessage(parent, "UtilHoldListEmpty", "s", {MessageArg(RequestC0436::Instance()->Barcode())});
        failure_ = 1;
    }
    if (failure) *failure = failure_;
    // After a failure no list or button is registered, so the object only serves to report
    // Failure().
    if (failure_ != 0) return;
    AddControl(kTitles, std::make_unique<AListBox>(this, kTitles), BDLG_ALISTBOX);
    AddControl(kHolds, std::make_unique<AListBox>(this, kHolds), BDLG_ALISTBOX);
    for (int id : {kExpand, kUpdate, kDelete, kPrint, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// The timer names this dialog as its target, so it must not outlive it.
ItemHoldListDialog::~ItemHoldListDialog() { StopAutoPrint(); }

void ItemHoldListDialog::Send(RequestResult &out) {
    RequestC0436 &holds = *RequestC0436::Instance();
    ServerWaitScope wait;
    if (source_ == Source::Return) holds.Return(out, library_, docNumber_, itemSequence_);
    else holds.Util(out, library_, docNumber_, itemSequence_);
    // The wait ends here, before the callers show any error box.
    wait.End();
    LastRequestResult = out;
}

// On failure the boxes and keys_ keep the state of the last Fill, since only Fill changes them.
bool ItemHoldListDialog::Reload() {
    RequestResult out;
    Send(out);
    if (out.error_code == 0) return true;
    KeepAndShowRequestResult(this, out);
    return false;
}

bool ItemHoldListDialog::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {kTitles, kHolds})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kExpand, kUpdate, kDelete, kPrint, int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    Fill();
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    const std::string format = texts->GetWindowText(Name(), "Title", "s");
    std::string title;
    // If the arguments cannot be put in, the raw format becomes the title.
    if (!FormatArguments(format, {RequestC0436::Instance()->Barcode()}, &title)) title = format;
    SetTitle(title);
    // The automatic print is started once, here: a refill never starts it again.
    const int holds = HoldCount();
    // With three holds listed, mode 2 starts the timer and mode 1 does not. With none listed,
    // neither does.
    if (auto_.delayMs > 0 && (auto_.mode == 2 ? holds >= 1 : holds == 1))
        if (UiApp *app = CurrentUi()) timerRunning_ = app->SetTimer(this, kTimer, auto_.delayMs);
    return true;
}

void ItemHoldListDialog::StopAutoPrint() {
    // OnCommand calls this for every command, so the flag makes repeated calls do nothing.
    if (!timerRunning_) return;
    timerRunning_ = false;
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
}

void ItemHoldListDialog::Fill() {
    const RequestC0436 &reply = *RequestC0436::Instance();
    AListBox *holds = GetAListBox(kHolds);
    keys_ = FillHoldLists(GetAListBox(kTitles), holds, reply.TitleLines(), reply.HoldLines());
    if (holds) {
        if (holds->Count() > 0)
            holds->SetSelection(selected_ < 0 ? 0 : selected_ < holds->Count() ? selected_ : holds->Count() - 1);
        selected_ = holds->Selection();
    }
    UpdateButtons();
}

// One line of the reply is not counted as a hold: four lines mean three holds, and one line or
// none means zero.
int ItemHoldListDialog::HoldCount() const {
    const size_t lines = RequestC0436::Instance()->HoldLines().size();
    return lines > 1 ? int(lines - 1) : 0;
}

void ItemHoldListDialog::UpdateButtons() {
    AListBox *holds = GetAListBox(kHolds);
    const bool selected = holds && holds->Selection() >= 0 && holds->Selection() < holds->Count();
    for (int id : {kExpand, kUpdate, kDelete, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(selected);
}

// keys_ is indexed by the selected line of the hold box. An index outside it gives an empty key,
// which the actions take as nothing selected.
std::string ItemHoldListDialog::SelectedKey() const {
    return selected_ >= 0 && selected_ < int(keys_.size()) ? keys_[size_t(selected_)] : std::string();
}

int64_t ItemHoldListDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kTimer) {
        // Stopped before the print, whose dialogs would otherwise let it fire again.
        StopAutoPrint();
        if (AListBox *holds = GetAListBox(kHolds); holds && holds->Count() > 0) {
            holds->SetSelection(0);
            // Set by hand because OnPrint finds its hold through selected_, not through the box.
            selected_ = 0;
            UpdateButtons();
            OnPrint();
        }
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

bool ItemHoldListDialog::OnCommand(int id, int code) {
    // Any action of the desk ends the wait for the automatic print.
    StopAutoPrint();
    if (id == kHolds && code == UI_LBN_SELCHANGE) {
        AListBox *holds = GetAListBox(kHolds);
        selected_ = holds ? holds->Selection() : -1;
        UpdateButtons();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kPrint:
            // Print checks its button here, unlike the other three, which check inside their own
            // methods: the timer calls OnPrint directly and passes this test by.
            if (usable(Item(kPrint)) && !SelectedKey().empty()) OnPrint();
            return true;
        case kExpand: OnExpand(); return true;
        case kUpdate: OnUpdate(); return true;
        case kDelete: OnDelete(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

void ItemHoldListDialog::OnExpand() {
    if (!usable(Item(kExpand))) return;
    const std::string key = SelectedKey();
    if (key.empty()) return;
    const HoldKey hold = HoldKey::FromText(key);
    // The item sequence comes from the hold's key, not from itemSequence_.
    ShowHoldRequestInfo(this, "ExpandHoldRequest", library_, docNumber_, hold.itemSequence, hold.sequence);
}

void ItemHoldListDialog::OnUpdate() {
    if (!usable(Item(kUpdate))) return;
    const std::string key = SelectedKey();
    // An answer of 2 means nothing changed, so the list is not read again.
    if (key.empty() || UpdateHoldOf(this, key) == 2) return;
    if (!Reload()) {
        // Reload has already shown the error. By default the dialog closes; RetHoldList clears the
        // flag and stays open.
        if (endOnFailedUpdateReload_) EndDialog(IDOK);
        return;
    }
    Fill();
}

void ItemHoldListDialog::OnDelete() {
    if (!usable(Item(kDelete))) return;
    const std::string key = SelectedKey();
    if (key.empty()) return;
    // The hold named by the list's document number and the line's sequences.
    const HoldKey line = HoldKey::FromText(key);
    const std::string hold = HoldKey{docNumber_, line.itemSequence, line.sequence}.Text();
    // Whatever follows the first 19 characters of the listed key is carried over: a key of 25
    // characters adds its last six, one of 19 or fewer adds nothing.
    if (DeleteHoldWithLetter(this, DeleteSection(), hold + (key.size() > 19 ? key.substr(19) : std::string())) !=
        kHoldStepDone)
        return;
    if (!Reload()) return;
    Fill();
    if (HoldCount() == 0) EndDialog(IDOK);
}

// ---- RetHoldList ----

RetHoldList::RetHoldList(UiWindow *owner, int32_t docNumber, int32_t itemSequence, bool *failed)
    : ItemHoldListDialog(owner, "RetHoldList", Source::Return, docNumber, itemSequence, false, nullptr) {
    // Early enough, because the timer is started only later, in OnInitDialog.
    UseAutoSelect(ReadHoldAutoSelect("ReturnHold"));
    endOnFailedUpdateReload_ = false;
    // The base is told that an empty list is no failure, so only a failed request sets this.
    if (failed) *failed = Failure() != 0;
}

void RetHoldList::OnPrint() {
    const std::string key = SelectedKey();
    if (key.empty()) return;
    if (PrintHoldLetter(this, key, "ReturnHold", "RETURN", 'R') != kHoldStepDone) return;
    // The re-read comes before the autoClose test, so a failed one leaves the dialog open even
    // when it should close after printing.
    if (!Reload()) return;
    if (AutoSelect().autoClose) {
        // Closes after one printed letter, even when more holds are listed.
        EndDialog(IDOK);
        return;
    }
    Fill();
    if (UiApp *app = CurrentUi()) app->SetFocus(Item(kPrint));
    // With autoClose off, the dialog ends only once the fresh reply lists no more holds.
    if (HoldCount() == 0) EndDialog(IDOK);
}

// ---- The hooks ----

void SetHoldUpdater(HoldUpdater u) { updater() = std::move(u); }

int UpdateHoldOf(UiWindow *parent, const std::string &key) {
    // Without a hook the answer is the same 2 as for an unchanged hold, so OnUpdate leaves the
    // list alone.
    if (!updater()) {
        LogNotThere("HoldUpdate");
        return 2;
    }
    return updater()(parent, key);
}

void SetHoldListUtility(HoldListUtility u) { listUtility() = std::move(u); }

int RunHoldListUtilityOf(UiWindow *parent, int mode) {
    if (!listUtility()) return RunMissingDialog("HoldListPrint");
    return listUtility()(parent, mode);
}
