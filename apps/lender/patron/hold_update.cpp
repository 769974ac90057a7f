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

bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

template <size_t N> void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

// The plain edits: id, width, position (-1 none), digits only.
struct TextField {
    int id, width, position;
    bool digits;
};
const TextField kTextFields[] = {
    {HoldUpdate::kAuthor, 50, -1, false},
    {HoldUpdate::kTitle, 50, -1, false},
    {HoldUpdate::kPages, 30, -1, false},
    {HoldUpdate::kNote1, 50, -1, false},
    {HoldUpdate::kNote2, 50, -1, false},
    {HoldUpdate::kCopy, 5, kHoldPosFilterCopy, true},
    {HoldUpdate::kYear, 9, kHoldPosFilterYear, false},
    {HoldUpdate::kVolume, 15, kHoldPosFilterVolume, false},
    {HoldUpdate::kPart, 15, kHoldPosFilterPart, false},
    {HoldUpdate::kIssueNumber, 20, kHoldPosFilterIssueNumber, false},
};

// The expand edits in the order they are made: status first, so that nothing made later can
// take a position from it.
struct CodeField {
    int id;
    const char *table;
    int width, position;
    bool digits;
};
const CodeField kCodeFields[] = {
    {HoldUpdate::kStatus, "HOLD-STATUS", 1, kHoldPosStatus, false},
    {HoldUpdate::kPrintStatus, "PRINT-STATUS", 1, kHoldPosPrintStatus, false},
    {HoldUpdate::kPickupLocation, "HOLD-PICKUP-LOCATION", 5, kHoldPosPickupLocation, false},
    {HoldUpdate::kRecallType, "RECALL-TYPE", 2, kHoldPosRecallType, true},
    {HoldUpdate::kPriority, "HOLD-PRIORITY", 2, kHoldPosPriority, true},
    {HoldUpdate::kSubLibrary, "SUB-LIBRARY", 5, kHoldPosFilterSubLibrary, false},
    {HoldUpdate::kItemStatus, "ITEM-STATUS", 2, kHoldPosFilterItemStatus, false},
    {HoldUpdate::kProcessStatus, "ITEM-PROCESS-STATUS", 2, kHoldPosFilterProcessStatus, false},
    {HoldUpdate::kCollection, "ITEM-COLLECTION-BY-LIBRARY", 5, kHoldPosFilterCollection, false},
};

const int kCaptions[] = {6078, 6294, 6205, 6179, 6192, 6275, 6145, 6343, 6242, 6230, 6270,
                         6252, 6290, 6281, 6264, 6112, 6133, 6310, 6302, 6223, 6169};

}  // namespace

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
    held_ = *hold.Record().Msg().hold;
    ControlTable &c = Controls();
    for (const TextField &f : kTextFields) {
        c.AddEdit(f.id, f.width);
        if (f.position > 0) SetControlPosition(f.id, f.position);
    }
    c.AddDateEdit(kRequestDate);
    SetControlPosition(kRequestDate, kHoldPosRequestDate);
    c.AddDateEdit(kEndRequestDate);
    SetControlPosition(kEndRequestDate, kHoldPosEndRequestDate);
    const std::string pickupKey = HoldPickupListText(docNumber, itemSequence, held_);
    for (const CodeField &f : kCodeFields) {
        const char *filter = f.id == kPickupLocation ? pickupKey.c_str()
                             : f.id == kSubLibrary   ? library_.c_str()
                                                     : nullptr;
        c.AddExpandEdit(f.id, library_.c_str(), f.width, kExpandTemplateS, f.table, filter, 0);
        SetControlPosition(f.id, f.position);
    }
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

HoldFormAccess HoldUpdate::HoldAccess() {
    return {[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }};
}

bool HoldUpdate::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (const TextField &f : kTextFields)
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    for (const CodeField &f : kCodeFields)
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    const HoldRecord &h = held_;
    ShowHoldControls(HoldAccess(), HoldControlsOf<HoldUpdate>(), h);
    FollowSubLibrary();
    // The exact request is kept as GET gave it; its box is not shown.
    if (UiWindow *w = Item(kExact)) {
        w->SetCheck(h.f220[0] == 'Y' ? 1 : 0);
        w->Show(false);
    }
    const C0421Message &m = RequestC0421::Instance()->Record().Msg();
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // The item and the patron by name: the patron number means nothing at the desk.
    const std::string format = texts->GetWindowText(Name(), "Title", "s s");
    std::string title;
    if (!FormatArguments(format, {std::string(m.barcode), std::string(m.name)}, &title))
        title = format;
    SetTitle(title);
    return true;
}

void HoldUpdate::FollowSubLibrary() {
    UiWindow *sub = Item(kSubLibrary);
    const std::string filter = CollapsedHoldText(sub ? sub->Text() : std::string(), 5);
    if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kItemStatus, BDLG_NONE)))
        status->SetExpandTexts(filter.c_str(), library_.c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(GetControl(kCollection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library_, filter).c_str(), library_.c_str());
}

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
    if (id == kOk && code == UI_BN_CLICKED) {
        OnSave();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void HoldUpdate::OnSave() {
    if (!usable(Item(kOk))) return;
    // The hold as GET gave it, with the controls over it: what no control covers (the exact
    // request among it) goes back unchanged.
    HoldRecord h = held_;
    ReadHoldControls(HoldAccess(), HoldControlsOf<HoldUpdate>(), h);
    RequestC0421 &hold = *RequestC0421::Instance();
    *hold.Record().Msg().hold = h;
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    hold.Replace(out, library_, hold.Key().Text());
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        ShowRequestError(out);  // the message line, the field Server names focused
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

int UpdateHoldByKey(UiWindow *parent, const std::string &key) {
    const HoldKey hold = HoldKey::FromText(key.substr(0, 19));
    int status = 0;
    HoldUpdate dialog(parent, hold.docNumber, hold.itemSequence, hold.sequence, &status);
    if (status != 0) return 2;
    return dialog.DoModal(parent);
}
