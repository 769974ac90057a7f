// A hold placed on a known item (item_create_hold.h).
#include "apps/lender/patron/item_create_hold.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/lender/desk/hold_creation.h"
#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/patron/user_item_dialog.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/shared/fast_catalogue.h"

namespace {

// Tests the pointer before using it, so a missing button is simply not usable.
bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

const int kCaptions[] = {6170, 6089, 6292, 6247, 6225, 6235, 6154, 6298, 6265, 6279,
                         6321, 6286, 6191, 6269, 6100, 6136, 6312, 6304, 6257, 6186};

// What the form shows on opening: the dates, the codes and the filter; the photocopy texts
// and the rush box start empty.
HoldFormControls shownOnOpen() {
    // Starts from the full set of control ids and zeroes those that are to stay empty on opening.
    // OnSave uses the unchanged set, so what the desk types into these fields is still read.
    HoldFormControls c = HoldControlsOf<ItemCreateHold>();
    c.author = c.title = c.pages = c.note1 = c.note2 = c.rush = 0;
    return c;
}

// The patron's text checked (C0106): true with his record id; a failure is shown.
bool checkPatron(AScreenDialog &dialog, const std::string &library, const std::string &text, std::string *id) {
    RequestResult out;
    RequestC0106 &check = *RequestC0106::Instance();
    ServerWaitScope wait = dialog.ServerCallWait();
    // Uses C0106, a different request object from the hold's C0419. The hold record being filled
    // in is therefore not disturbed when OnSave checks a patron in between.
    check.CheckId(out, library, text);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&dialog, out);
        return false;
    }
    *id = check.RecordId();
    return true;
}

// Returns a reference into the shared C0419 record, not a copy. What is written through it is what
// the next PUT works from, and the dialog has no record of its own to fall back on.
HoldRecord &heldRecord() { return *RequestC0419::Instance()->Record().Msg().hold; }

}  // namespace

// Sends the GET for patron and item and lets StartHoldCreation turn the reply into the status. The
// controls are built only for status 0, since the pickup list's text needs the record that GET
// brought.
ItemCreateHold::ItemCreateHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence, const std::string &patronId,
                               int *status)
    : AScreenDialog(parent, "ItemCreateHold", 0, kTemplate), library_(currentLibrary()), docNumber_(docNumber),
      itemSequence_(itemSequence), patronId_(patronId) {
    int dummy = 0;
    int &answer = status ? *status : dummy;
    RequestC0419 &hold = *RequestC0419::Instance();
    RequestResult out;
    ServerWaitScope wait;
    hold.Get(out, library_, patronId_, docNumber_, itemSequence_);
    wait.End();
    LastRequestResult = out;
    answer = StartHoldCreation(parent, out, [&] { return AcceptChecks(parent, hold.OverrideAllowed()); });
    if (answer != 0) return;
    // OnInitDialog puts this id into the patron field, so pressing Return there without a change
    // finds the text already remembered and sends no second GET.
    remembered_ = patronId_;
    ControlTable &c = Controls();
    c.AddReturnEdit(kPatron, 20);
    // Ties the field to Server's position 10, so a refusal that names this position can be matched
    // to the patron control.
    SetControlPosition(kPatron, kPosPatron);
    c.AddEdit(kName, 100);
    const HoldFormControls ids = HoldControlsOf<ItemCreateHold>();
    AddHoldDialogTexts(*this, ids, HoldCreationPositions(), false);
    AddHoldDialogDates(*this, ids, HoldCreationPositions(), false);
    AddHoldDialogCodeLists(*this, ids, HoldCreationPositions(), false, library_,
                           HoldPickupListText(docNumber_, itemSequence_, heldRecord()));
    c.AddCheck(kRush);
    c.AddCheck(kExact);
    c.AddGroup(kFilterGroup);
    for (int id : kCaptions) c.AddStatic(id, 0);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

bool ItemCreateHold::AcceptChecks(UiWindow *parent, bool overrideAllowed) {
    return AcceptHoldChecks(parent, RequestC0419::Instance()->ErrorLines(), overrideAllowed);
}

// Sets the patron and his name first, then the hold's values, and calls FieldsChanged last,
// because that reads the controls to set the OK button and the dependent lists.
bool ItemCreateHold::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    SetHoldDialogDigits(*this, HoldControlsOf<ItemCreateHold>());
    if (AReturnEdit *edit = GetReturnEdit(kPatron))
        edit->ApplyAutoInput("AutoInputPhotoItemUserId", library_.c_str(), 0);
    if (UiWindow *w = Item(kPatron)) w->SetText(patronId_);
    if (UiWindow *w = Item(kName)) w->SetText(RequestC0419::Instance()->Name());
    ShowHoldControls(HoldAccessOf(*this), shownOnOpen(), heldRecord());
    FieldsChanged();
    return true;
}

std::string ItemCreateHold::PatronText() {
    // A missing control gives an empty text, which the other methods treat as no patron. The
    // collapsed form is also what remembered_ is compared with, so extra blanks alone do not count
    // as a new patron.
    UiWindow *w = Item(kPatron);
    return CollapsedHoldText(w ? w->Text() : std::string(), 20);
}

// Brings all that depends on the fields into line: OK is enabled only with a patron text, an
// emptied patron field clears the name and remembered_, and the sublibrary and pickup lists get
// their texts again.
void ItemCreateHold::FieldsChanged() {
    const std::string patron = PatronText();
    if (UiWindow *ok = Item(kOk)) ok->Enable(!patron.empty());
    if (patron.empty()) {
        if (UiWindow *w = Item(kName)) w->SetText("");
        remembered_.clear();
    }
    FollowHoldSubLibrary(*this, HoldControlsOf<ItemCreateHold>(), library_);
    // The patron status of the pickup list's text is the last reply's while a patron is
    // remembered.
    HoldRecord key = heldRecord();
    // Two blanks and the terminating null, three bytes, replace the patron status. This is done on
    // the local copy, so the record that will be sent keeps its value.
    if (remembered_.empty()) std::memcpy(key.f111, "  ", 3);
    if (auto *pickup = dynamic_cast<AExpandEdit *>(GetControl(kPickupLocation, BDLG_NONE)))
        pickup->SetExpandTexts(HoldPickupListText(docNumber_, itemSequence_, key).c_str(), library_.c_str());
}

void ItemCreateHold::OnExactRequest() {
    // filters_ must outlive the call: it carries the filter values from one toggle to the next.
    if (ToggleHoldExactRequest(*this, kExact, HoldControlsOf<ItemCreateHold>(), filters_)) FieldsChanged();
}

// Turns the typed text into a record id with C0106, then repeats the GET for that patron.
// patronId_ and remembered_ change only after both have succeeded or the desk has accepted the
// checks, so the two stay a pair.
void ItemCreateHold::OnPatronReturn() {
    const std::string text = PatronText();
    if (text.empty()) {
        if (UiWindow *w = Item(kName)) w->SetText("");
        remembered_.clear();
        return;
    }
    if (text == remembered_) return;
    std::string id;
    if (!checkPatron(*this, library_, text, &id)) return;
    RequestResult out;
    RequestC0419 &hold = *RequestC0419::Instance();
    ServerWaitScope wait = ServerCallWait();
    hold.Get(out, library_, id, docNumber_, itemSequence_);
    wait.End();
    LastRequestResult = out;
    bool ok = out.error_code == 0;
    // Status 20 is not a plain failure: it brings check lines, and the desk's answer decides
    // whether to go on.
    if (out.error_code == 20) ok = AcceptChecks(this, hold.OverrideAllowed());
    else if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    // Clearing both fields and remembered_ together leaves no half-changed patron. FieldsChanged
    // then finds the text empty and disables OK, so the old patronId_ cannot be saved by a click.
    if (!ok) {
        remembered_.clear();
        for (int w : {int(kName), int(kPatron)})
            if (UiWindow *win = Item(w)) win->SetText("");
        FieldsChanged();
        return;
    }
    patronId_ = id;
    remembered_ = text;
    if (UiWindow *w = Item(kName)) w->SetText(hold.Name());
    // The pickup location is replaced by the one in the new patron's reply, overwriting what was
    // shown. FieldsChanged follows so that the lists match the new record.
    if (UiWindow *w = Item(kPickupLocation)) w->SetText(CollapsedHoldText(heldRecord().f205, 5));
    FieldsChanged();
    if (UiWindow *w = Item(kOk))
        if (UiApp *app = CurrentUi()) app->SetFocus(w);
}

// The base class sees the event first. kPatron is among the fields here, so OK follows the patron
// text as it is typed, while the patron himself is looked up on Return or at saving.
int64_t ItemCreateHold::OnMessage(const UiEvent &event) {
    const int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged) {
        switch (int(event.wparam)) {
        case kPatron: case kAuthor: case kTitle: case kPages: case kNote1: case kNote2: case kRequestDate:
        case kEndRequestDate: case kSubLibrary: case kItemStatus: case kProcessStatus: case kCollection:
            FieldsChanged();
            break;
        default: break;
        }
    }
    return answer;
}

bool ItemCreateHold::OnCommand(int id, int code) {
    if (id == kOk && code == UI_BN_CLICKED) {
        OnSave();
        return true;
    }
    // The check box reflects its click as the framework's button notification.
    if (id == kExact && (code == UI_BN_CLICKED || code == kNotifyButtonClicked)) {
        OnExactRequest();
        return true;
    }
    if (id == kPatron && code == kNotifyEditReturn) {
        OnPatronReturn();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// Reads the form into the shared record, settles the patron, sends the PUT without override and
// leaves check lines and a possible second PUT to FinishHoldPut. The dialog closes only when that
// returns true.
void ItemCreateHold::OnSave() {
    if (!usable(Item(kOk))) return;
    HoldRecord &h = heldRecord();
    ReadHoldCreation(*this, HoldControlsOf<ItemCreateHold>(), kExact, h);
    RequestResult out;
    std::string patron = patronId_;
    const std::string text = PatronText();
    // Covers a patron typed without pressing Return: remembered_ still has the earlier text, so
    // the new one is checked now. A failed check ends the save before anything is sent.
    if (text != remembered_ && !checkPatron(*this, library_, text, &patron)) return;
    RequestC0419 &hold = *RequestC0419::Instance();
    ServerWaitScope wait = ServerCallWait();
    hold.Put(out, library_, patron, docNumber_, itemSequence_, false);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        char id[16];
        // Pads the record number with zeros to twelve digits, so 42 becomes 000000000042.
        // patronId_ must be set before FinishHoldPut, because the second PUT takes the patron from
        // it and not from the local variable.
        std::snprintf(id, sizeof id, "%012ld", long(hold.Record().Msg().id));
        patronId_ = id;
        remembered_ = text;
        if (UiWindow *w = Item(kName)) w->SetText(hold.Name());
    }
    // Taken by value now, so the callback's answer does not depend on what the shared record holds
    // by the time it runs.
    const bool overrideAllowed = hold.Record().Msg().override[0] == 'Y';
    if (FinishHoldPut(
            *this, out, !hold.ErrorLines().empty(), [&] { return AcceptChecks(this, overrideAllowed); },
            [&](RequestResult &o) { hold.Put(o, library_, patronId_, docNumber_, itemSequence_, true); }))
        EndDialog(IDOK);
}

// The item comes from the parameters; the document and sequence filled by the patron prompt are
// not used. A failed start or declined checks lead back to the prompt, and cancelling the prompt
// ends the loop with 2. Cancelling the hold form itself also returns 2 and does not ask again.
int CreateItemHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence, const std::string &) {
    for (;;) {
        std::string patron;
        int32_t document = 0, sequence = 0;
        if (RunUserItemDialog(parent, &patron, &document, &sequence, 0) != 1) return 2;
        int status = 0;
        ItemCreateHold dialog(parent, docNumber, itemSequence, patron, &status);
        if (status != 0) continue;
        return dialog.DoModal(parent) == IDOK ? 1 : 2;
    }
}

void WireHoldCreation() { SetCreateItemHold(CreateItemHold); }
