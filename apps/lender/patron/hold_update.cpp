// The change of one hold (hold_update.h).
#include "apps/lender/patron/hold_update.h"

#include <cstdio>
#include <cstdlib>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/lender_context.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// The null test comes first, so a control that does not exist counts as not usable.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

const int kCaptions[] = {6078, 6294, 6205, 6179, 6192, 6275, 6145, 6343, 6242, 6230, 6270,
                         6252, 6290, 6281, 6264, 6112, 6133, 6310, 6302, 6223, 6169};

}  // namespace

// Reads the hold first and builds the controls only when that succeeded. After a failure the
// object has no controls of its own, which is why the caller must look at *status before DoModal.
HoldUpdate::HoldUpdate(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int32_t sequence, int *status)
    : AScreenDialog(parent, "HoldUpdate", 0, kTemplate), library_(currentLibrary()) {
    RequestC0421 &hold = *RequestC0421::Instance();
    RequestResult out;
    ServerWaitScope wait;
    hold.Get(out, library_, HoldKey{docNumber, itemSequence, sequence});
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    if (status) *status = 0;
    // A copy is kept because the C0421 record belongs to a shared object. OnInitDialog fills the
    // form from this copy and OnSave starts from it. The pickup list's text below needs it too, so
    // the copy comes before the controls.
    held_ = *hold.Record().Msg().hold;
    ControlTable &c = Controls();
    const HoldFormControls ids = HoldControlsOf<HoldUpdate>();
    AddHoldDialogTexts(*this, ids, HoldRecordPositions(), false);
    AddHoldDialogDates(*this, ids, HoldRecordPositions(), false);
    AddHoldDialogCodeLists(*this, ids, HoldRecordPositions(), false, library_,
                           HoldPickupListText(docNumber, itemSequence, held_));
    c.AddCheck(kRush);
    c.AddCheck(kExact);
    c.AddGroup(kFilterGroup);
    for (int id : kCaptions)
        c.AddStatic(id, 0);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        c.AddButton(id);
}

HoldFormAccess HoldUpdate::HoldAccess() { return HoldAccessOf(*this); }

// Fills the form once the base class has set up the controls. The values go in before
// FollowSubLibrary, since the dependent lists take their text from the sublibrary shown.
bool HoldUpdate::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    SetHoldDialogDigits(*this, HoldControlsOf<HoldUpdate>());
    const HoldRecord &h = held_;
    ShowHoldControls(HoldAccess(), HoldControlsOf<HoldUpdate>(), h);
    FollowSubLibrary();
    // The exact request is kept as GET gave it; its box is not shown.
    if (UiWindow *w = Item(kExact)) {
        // Only a first character of 'Y' checks the box; an empty field or any other letter leaves
        // it unchecked.
        w->SetCheck(h.f220[0] == 'Y' ? 1 : 0);
        w->Show(false);
    }
    // Barcode and name are read from the shared C0421 record, not from held_, so that record must
    // still carry the constructor's GET reply when the dialog opens.
    const C0421Message &m = RequestC0421::Instance()->Record().Msg();
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // The item and the patron by name: the patron number means nothing at the desk.
    const std::string format = texts->GetWindowText(Name(), "Title", "s s");
    std::string title;
    // If the arguments cannot be put into the format, the raw format text becomes the title and
    // the dialog opens all the same.
    if (!FormatArguments(format, {std::string(m.barcode), std::string(m.name)}, &title))
        title = format;
    SetTitle(title);
    return true;
}

void HoldUpdate::FollowSubLibrary() { FollowHoldSubLibrary(*this, HoldControlsOf<HoldUpdate>(), library_); }

// The base class handles the event first and its answer is returned unchanged. The lists are then
// brought up to date after an edit in one of the named fields, with wparam giving the control's
// id.
int64_t HoldUpdate::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged) {
        switch (int(event.wparam)) {
        case kRequestDate: case kEndRequestDate: case kAuthor: case kTitle: case kPages: case kNote1:
        case kNote2: case kPickupLocation: case kSubLibrary: case kItemStatus: case kProcessStatus:
        case kCollection: FollowSubLibrary(); break;
        default: break;
        }
    }
    return answer;
}

bool HoldUpdate::OnCommand(int id, int code) {
    // Save has its own button id, kOk, so it is caught here; other commands, IDCANCEL among them,
    // go to the base class.
    if (id == kOk && code == UI_BN_CLICKED) {
        OnSave();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void HoldUpdate::OnSave() {
    // Repeats the button's state check, so a click notification that arrives while the button is
    // disabled or hidden saves nothing.
    if (!usable(Item(kOk))) return;
    // The hold as GET gave it, with the controls over it: what no control covers (the exact
    // request among it) goes back unchanged.
    HoldRecord h = held_;
    ReadHoldControls(HoldAccess(), HoldControlsOf<HoldUpdate>(), h);
    RequestC0421 &hold = *RequestC0421::Instance();
    *hold.Record().Msg().hold = h;
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    // The key comes from the shared request object, not from a member of the dialog. No other hold
    // may be read through C0421 while this dialog is open, or the REPLACE would name that hold.
    hold.Replace(out, library_, hold.Key().Text());
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        ShowRequestError(out);  // the message line, the field Server names focused
        return;
    }
    // Other failures are shown as a message and also leave the dialog open, with the typed values
    // still in the controls. held_ is untouched, so another Save starts from the same base.
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

// The part of the key after character 19 is dropped. A shorter key is passed on whole, because
// substr from position 0 does not throw. A failed read returns 2, the same as a cancelled dialog,
// so callers cannot tell the two apart from the result.
int UpdateHoldByKey(UiWindow *parent, const std::string &key) {
    const HoldKey hold = HoldKey::FromText(key.substr(0, 19));
    int status = 0;
    HoldUpdate dialog(parent, hold.docNumber, hold.itemSequence, hold.sequence, &status);
    if (status != 0) return 2;
    return dialog.DoModal(parent);
}
