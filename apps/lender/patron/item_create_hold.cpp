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

bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

struct TextField {
    int id, width;
    bool digits;
};
const TextField kTextFields[] = {
    {ItemCreateHold::kName, 100, false},   {ItemCreateHold::kAuthor, 50, false},
    {ItemCreateHold::kTitle, 50, false},   {ItemCreateHold::kPages, 30, false},
    {ItemCreateHold::kNote1, 50, false},   {ItemCreateHold::kNote2, 50, false},
    {ItemCreateHold::kCopy, 5, true},      {ItemCreateHold::kYear, 9, false},
    {ItemCreateHold::kVolume, 15, false},  {ItemCreateHold::kPart, 15, false},
    {ItemCreateHold::kIssueNumber, 20, false},
};

struct CodeField {
    int id;
    const char *table;
    int width, position;
    bool digits;
};
const CodeField kCodeFields[] = {
    {ItemCreateHold::kPickupLocation, "HOLD-PICKUP-LOCATION", 5, ItemCreateHold::kPosPickupLocation, false},
    {ItemCreateHold::kRecallType, "RECALL-TYPE", 2, ItemCreateHold::kPosRecallType, true},
    {ItemCreateHold::kPriority, "HOLD-PRIORITY", 2, ItemCreateHold::kPosPriority, true},
    {ItemCreateHold::kSubLibrary, "SUB-LIBRARY", 5, ItemCreateHold::kPosSubLibrary, false},
    {ItemCreateHold::kItemStatus, "ITEM-STATUS", 2, ItemCreateHold::kPosItemStatus, false},
    {ItemCreateHold::kProcessStatus, "ITEM-PROCESS-STATUS", 2, ItemCreateHold::kPosProcessStatus, false},
    {ItemCreateHold::kCollection, "ITEM-COLLECTION-BY-LIBRARY", 5, ItemCreateHold::kPosCollection, false},
};

const int kCaptions[] = {6170, 6089, 6292, 6247, 6225, 6235, 6154, 6298, 6265, 6279,
                         6321, 6286, 6191, 6269, 6100, 6136, 6312, 6304, 6257, 6186};

// The nine filter fields, which ExactRequest empties and gives back.
const std::vector<int> kFilterIds = {ItemCreateHold::kSubLibrary, ItemCreateHold::kItemStatus, ItemCreateHold::kProcessStatus,
                          ItemCreateHold::kCollection, ItemCreateHold::kCopy,       ItemCreateHold::kYear,
                          ItemCreateHold::kVolume,     ItemCreateHold::kPart,       ItemCreateHold::kIssueNumber};

// What the form shows on opening: the dates, the codes and the filter; the photocopy texts
// and the rush box start empty.
HoldFormControls shownOnOpen() {
    HoldFormControls c;
    c.requestDate = ItemCreateHold::kRequestDate;
    c.endRequestDate = ItemCreateHold::kEndRequestDate;
    c.pickupLocation = ItemCreateHold::kPickupLocation;
    c.recallType = ItemCreateHold::kRecallType;
    c.priority = ItemCreateHold::kPriority;
    c.subLibrary = ItemCreateHold::kSubLibrary;
    c.itemStatus = ItemCreateHold::kItemStatus;
    c.processStatus = ItemCreateHold::kProcessStatus;
    c.collection = ItemCreateHold::kCollection;
    c.copy = ItemCreateHold::kCopy;
    c.year = ItemCreateHold::kYear;
    c.volume = ItemCreateHold::kVolume;
    c.part = ItemCreateHold::kPart;
    c.issueNumber = ItemCreateHold::kIssueNumber;
    return c;
}

HoldFormControls filtersOnly() {
    HoldFormControls c;
    c.subLibrary = ItemCreateHold::kSubLibrary;
    c.itemStatus = ItemCreateHold::kItemStatus;
    c.processStatus = ItemCreateHold::kProcessStatus;
    c.collection = ItemCreateHold::kCollection;
    c.copy = ItemCreateHold::kCopy;
    c.year = ItemCreateHold::kYear;
    c.volume = ItemCreateHold::kVolume;
    c.part = ItemCreateHold::kPart;
    c.issueNumber = ItemCreateHold::kIssueNumber;
    return c;
}

HoldRecord &heldRecord() { return *RequestC0419::Instance()->Record().Msg().hold; }

}  // namespace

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
    if (out.error_code == 20) {
        if (!AcceptChecks(parent, hold.OverrideAllowed())) {
            answer = 1;
            return;
        }
    } else if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        answer = out.error_code;
        return;
    }
    answer = 0;
    remembered_ = patronId_;
    ControlTable &c = Controls();
    c.AddReturnEdit(kPatron, 20);
    SetControlPosition(kPatron, kPosPatron);
    for (const TextField &f : kTextFields) c.AddEdit(f.id, f.width);
    c.AddDateEdit(kRequestDate);
    SetControlPosition(kRequestDate, kPosRequestDate);
    c.AddDateEdit(kEndRequestDate);
    SetControlPosition(kEndRequestDate, kPosEndRequestDate);
    const std::string pickupKey = HoldPickupListText(docNumber_, itemSequence_, heldRecord());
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
    for (int id : kCaptions) c.AddStatic(id, 0);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

bool ItemCreateHold::AcceptChecks(UiWindow *parent, bool overrideAllowed) {
    const std::vector<std::string> &lines = RequestC0419::Instance()->ErrorLines();
    std::vector<const char *> texts;
    for (const std::string &line : lines) texts.push_back(line.c_str());
    return RunErrorListDialog(parent, "CreateHoldRequestErrors", texts.data(), int(texts.size()), true,
                              overrideAllowed, false, true, true) == 1;
}

bool ItemCreateHold::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (const TextField &f : kTextFields)
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    for (const CodeField &f : kCodeFields)
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    if (AReturnEdit *edit = GetReturnEdit(kPatron))
        edit->ApplyAutoInput("AutoInputPhotoItemUserId", library_.c_str(), 0);
    if (UiWindow *w = Item(kPatron)) w->SetText(patronId_);
    if (UiWindow *w = Item(kName)) w->SetText(RequestC0419::Instance()->Name());
    ShowHoldControls({[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }},
                     shownOnOpen(), heldRecord());
    FieldsChanged();
    return true;
}

std::string ItemCreateHold::PatronText() {
    UiWindow *w = Item(kPatron);
    return CollapsedHoldText(w ? w->Text() : std::string(), 20);
}

void ItemCreateHold::FieldsChanged() {
    const std::string patron = PatronText();
    if (UiWindow *ok = Item(kOk)) ok->Enable(!patron.empty());
    if (patron.empty()) {
        if (UiWindow *w = Item(kName)) w->SetText("");
        remembered_.clear();
    }
    UiWindow *sub = Item(kSubLibrary);
    const std::string filter = CollapsedHoldText(sub ? sub->Text() : std::string(), 5);
    if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kItemStatus, BDLG_NONE)))
        status->SetExpandTexts(filter.c_str(), library_.c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(GetControl(kCollection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library_, filter).c_str(), library_.c_str());
    // The patron status of the pickup list's text is the last reply's while a patron is
    // remembered.
    HoldRecord key = heldRecord();
    if (remembered_.empty()) std::memcpy(key.f111, "  ", 3);
    if (auto *pickup = dynamic_cast<AExpandEdit *>(GetControl(kPickupLocation, BDLG_NONE)))
        pickup->SetExpandTexts(HoldPickupListText(docNumber_, itemSequence_, key).c_str(), library_.c_str());
}

void ItemCreateHold::OnExactRequest() {
    UiWindow *box = Item(kExact);
    if (!box) return;
    const HoldFormAccess form{[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }};
    SetExactRequestFilters(form, box->Check() == 1, filtersOnly(), kFilterIds, filters_);
    FieldsChanged();
}

void ItemCreateHold::OnPatronReturn() {
    const std::string text = PatronText();
    if (text.empty()) {
        if (UiWindow *w = Item(kName)) w->SetText("");
        remembered_.clear();
        return;
    }
    if (text == remembered_) return;
    RequestResult out;
    RequestC0106 &check = *RequestC0106::Instance();
    ServerWaitScope wait = ServerCallWait();
    check.CheckId(out, library_, text);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const std::string id = check.RecordId();
    RequestC0419 &hold = *RequestC0419::Instance();
    ServerWaitScope wait2 = ServerCallWait();
    hold.Get(out, library_, id, docNumber_, itemSequence_);
    wait2.End();
    LastRequestResult = out;
    bool ok = out.error_code == 0;
    if (out.error_code == 20) ok = AcceptChecks(this, hold.OverrideAllowed());
    else if (out.error_code != 0) KeepAndShowRequestResult(this, out);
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
    if (UiWindow *w = Item(kPickupLocation)) w->SetText(CollapsedHoldText(heldRecord().f205, 5));
    FieldsChanged();
    if (UiWindow *w = Item(kOk))
        if (UiApp *app = CurrentUi()) app->SetFocus(w);
}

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

void ItemCreateHold::OnSave() {
    if (!usable(Item(kOk))) return;
    HoldRecord &h = heldRecord();
    ReadHoldControls({[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }},
                     HoldControlsOf<ItemCreateHold>(), h);
    UiWindow *exact = Item(kExact);
    std::snprintf(h.f220, sizeof h.f220, "%s", exact && exact->Check() == 1 ? "Y" : "N");
    RequestResult out;
    std::string patron = patronId_;
    const std::string text = PatronText();
    if (text != remembered_) {
        RequestC0106 &check = *RequestC0106::Instance();
        ServerWaitScope wait = ServerCallWait();
        check.CheckId(out, library_, text);
        wait.End();
        LastRequestResult = out;
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        patron = check.RecordId();
    }
    RequestC0419 &hold = *RequestC0419::Instance();
    ServerWaitScope wait = ServerCallWait();
    hold.Put(out, library_, patron, docNumber_, itemSequence_, false);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        char id[16];
        std::snprintf(id, sizeof id, "%012ld", long(hold.Record().Msg().id));
        patronId_ = id;
        remembered_ = text;
        if (UiWindow *w = Item(kName)) w->SetText(hold.Name());
    }
    const bool overrideAllowed = hold.Record().Msg().override[0] == 'Y';
    if (FinishHoldPut(
            *this, out, !hold.ErrorLines().empty(), [&] { return AcceptChecks(this, overrideAllowed); },
            [&](RequestResult &o) { hold.Put(o, library_, patronId_, docNumber_, itemSequence_, true); }))
        EndDialog(IDOK);
}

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
