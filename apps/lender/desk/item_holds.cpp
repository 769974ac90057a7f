// The item's holds and the selected hold's detail (item_holds.h).
#include "apps/lender/desk/item_holds.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/list_requests.h"

namespace {

bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

const LenderContext *context() { return CurrentLenderContext(); }
std::string library() { return context() ? context()->library : std::string(); }
bool itemLoaded() { return context() && context()->IsItemLoaded(); }

// The text cut to the field's room.
template <size_t N> void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

std::string dateText(long date) { return date > 0 ? std::to_string(date) : std::string(); }

// The key's text as the hold requests take it: the 19 digits and the letter number.
std::string keyText(const ItemHoldKey &k) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d%c", HoldKey{k.doc_number, k.item_sequence, k.number}.Text().c_str(),
                  k.kind % 100, k.mark ? k.mark : ' ');
    return text;
}

// The expand edits of the detail: id, table, width, position, cache option.
struct CodeField {
    int id;
    const char *table;
    int width, position, cache;
};
const CodeField kCodeFields[] = {
    {ItemHoldListExpand::kPickupLocation, "HOLD-PICKUP-LOCATION", 5, kHoldPosPickupLocation, 0},
    {ItemHoldListExpand::kStatus, "HOLD-STATUS", 1, kHoldPosStatus, 1},
    {ItemHoldListExpand::kPrintStatus, "PRINT-STATUS", 1, kHoldPosPrintStatus, 1},
    {ItemHoldListExpand::kRecallType, "RECALL-TYPE", 2, kHoldPosRecallType, 1},
    {ItemHoldListExpand::kPriority, "HOLD-PRIORITY", 2, kHoldPosPriority, 1},
    {ItemHoldListExpand::kSubLibrary, "SUB-LIBRARY", 5, kHoldPosFilterSubLibrary, 1},
    {ItemHoldListExpand::kItemStatus, "ITEM-STATUS", 2, kHoldPosFilterItemStatus, 0},
    {ItemHoldListExpand::kProcessStatus, "ITEM-PROCESS-STATUS", 2, kHoldPosFilterProcessStatus, 1},
    {ItemHoldListExpand::kCollection, "ITEM-COLLECTION-BY-LIBRARY", 5, kHoldPosFilterCollection, 0},
};

// The plain edits: id, width, position (-1 none).
struct TextField {
    int id, width, position;
};
const TextField kTextFields[] = {
    {ItemHoldListExpand::kId, 12, -1},          {ItemHoldListExpand::kName, 100, -1},
    {ItemHoldListExpand::kDescription, 200, -1}, {ItemHoldListExpand::kAuthor, 50, -1},
    {ItemHoldListExpand::kTitle, 50, -1},        {ItemHoldListExpand::kPages, 30, -1},
    {ItemHoldListExpand::kNote1, 50, -1},        {ItemHoldListExpand::kNote2, 50, -1},
    {ItemHoldListExpand::kCopy, 5, kHoldPosFilterCopy},
    {ItemHoldListExpand::kYear, 9, kHoldPosFilterYear},
    {ItemHoldListExpand::kVolume, 15, kHoldPosFilterVolume},
    {ItemHoldListExpand::kPart, 15, kHoldPosFilterPart},
    {ItemHoldListExpand::kIssueNumber, 20, kHoldPosFilterIssueNumber},
};

// The date edits: id, position (-1 none), read-only.
struct DateField {
    int id, position;
    bool readOnly;
};
const DateField kDateFields[] = {
    {ItemHoldListExpand::kOpenDate, -1, true},
    {ItemHoldListExpand::kRequestDate, kHoldPosRequestDate, false},
    {ItemHoldListExpand::kEndRequestDate, kHoldPosEndRequestDate, false},
    {ItemHoldListExpand::kHoldDate, kHoldPosHoldDate, true},
    {ItemHoldListExpand::kEndHoldDate, kHoldPosEndHoldDate, false},
};

// The captions of screen 0 ("ID" to "Priority") and of screen 1 ("SubLibrary" to
// "IssueNumber").
const int kLabels0[] = {8500, 8501, 8502, 8503, 8504, 8505, 8506, 8507, 8508,
                        8509, 8510, 8511, 8512, 8513, 8514, 8515, 8516};
const int kLabels1[] = {8520, 8521, 8522, 8523, 8524, 8525, 8526, 8527, 8528};
const int kScreen0[] = {ItemHoldListExpand::kId,          ItemHoldListExpand::kName,
                        ItemHoldListExpand::kDescription, ItemHoldListExpand::kAuthor,
                        ItemHoldListExpand::kTitle,       ItemHoldListExpand::kPages,
                        ItemHoldListExpand::kNote1,       ItemHoldListExpand::kNote2,
                        ItemHoldListExpand::kOpenDate,    ItemHoldListExpand::kRequestDate,
                        ItemHoldListExpand::kEndRequestDate, ItemHoldListExpand::kHoldDate,
                        ItemHoldListExpand::kEndHoldDate, ItemHoldListExpand::kPickupLocation,
                        ItemHoldListExpand::kStatus,      ItemHoldListExpand::kPrintStatus,
                        ItemHoldListExpand::kRecallType,  ItemHoldListExpand::kPriority,
                        ItemHoldListExpand::kRush};
const int kScreen1[] = {ItemHoldListExpand::kSubLibrary, ItemHoldListExpand::kItemStatus,
                        ItemHoldListExpand::kProcessStatus, ItemHoldListExpand::kCollection,
                        ItemHoldListExpand::kCopy,       ItemHoldListExpand::kYear,
                        ItemHoldListExpand::kVolume,     ItemHoldListExpand::kPart,
                        ItemHoldListExpand::kIssueNumber};

}  // namespace

// ---- The list ----

ItemHoldList::ItemHoldList() : ABaseFormView("ItemHoldList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kDelete, kBorrower, kPrint})
        Controls().AddButton(id);
}

void ItemHoldList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kDelete, kBorrower, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void ItemHoldList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kDelete, kBorrower, kPrint})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void ItemHoldList::Refresh() {
    EnableForm(1);
    if (itemLoaded())
        LoadAndShow();
    else
        Clear();
}

void ItemHoldList::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    key_ = {};
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void ItemHoldList::LoadAndShow() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    RequestC0415 &holds = *RequestC0415::Instance();
    RequestResult out;
    ServerWaitScope wait;
    holds.Send(out, library(), context()->docNumber, context()->itemSequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    const int remembered = list->Selection();
    list->ClearLines();
    // The hold lines' caption first, then one line per hold.
    const std::vector<std::string> &lines = holds.HoldLines();
    if (out.error_code == 0 && !lines.empty()) {
        list->SetCaptionLine(lines[0]);
        for (size_t i = 1; i < lines.size(); ++i)
            list->AddLine(lines[i]);
    }
    const int count = list->Count();
    if (count > 0) list->SetSelection(remembered >= 0 && remembered < count ? remembered : count - 1);
    OnSelChange();
}

std::string ItemHoldList::SelectedKeyText() {
    AListBox *list = GetAListBox(kList);
    if (!list || list->Selection() < 0) return "";
    std::string text;
    list->GetLineKey(&text, list->Selection());
    return text;
}

void ItemHoldList::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    const bool selected = list && list->Selection() >= 0 && list->Selection() < list->Count();
    if (selected)
        ParseItemHoldKey(&key_, SelectedKeyText().c_str());
    else
        key_ = {};
    for (int id : {kDelete, kPrint, kBorrower})
        if (UiWindow *w = Item(id)) w->Enable(selected);
    if (expand_) expand_->ShowHold(key_.doc_number, key_.item_sequence, key_.number, key_.kind, key_.mark);
}

void ItemHoldList::OnDelete() {
    if (!usable(Item(kDelete))) return;
    AListBox *list = GetAListBox(kList);
    if (!list || list->Selection() < 0) return;
    const int index = list->Selection();
    if (DeleteHoldWithLetter(this, "ItemHoldList", keyText(key_)) != kHoldStepDone) return;
    list->DeleteLine(index);
    if (list->Count() > 0) list->SetSelection(index < list->Count() ? index : list->Count() - 1);
    SetOverviewText("", nullptr, 0);
    LoadAndShow();
}

void ItemHoldList::OnPrint() {
    if (!usable(Item(kPrint))) return;
    if (PrintHoldLetter(this, keyText(key_), "HoldLetter", "LETTER", 'U') != kHoldStepDone) return;
    LoadAndShow();
}

void ItemHoldList::OnBorrower() {
    if (!usable(Item(kBorrower))) return;
    RequestC0421 &hold = *RequestC0421::Instance();
    RequestResult out;
    ServerWaitScope wait;
    hold.Get(out, library(), HoldKey{key_.doc_number, key_.item_sequence, key_.number});
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    const std::string requester = std::to_string(hold.Record().Msg().id);
    if (frame->Context().LoadPatronById(this, library(), requester) == 0)
        frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 3);
}

void ItemHoldList::ReloadAfterUpdate() {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, 0);
    EnableForm(1);
    if (!itemLoaded()) {
        Clear();
        return;
    }
    SetOverviewText("", nullptr, 0);
    LoadAndShow();
}

bool ItemHoldList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        case kBorrower: OnBorrower(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The detail ----

ItemHoldListExpand::ItemHoldListExpand() : ABaseFormView("ItemHoldExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    for (const TextField &f : kTextFields)
        c.AddEdit(f.id, f.width);
    for (const DateField &f : kDateFields)
        c.AddDateEdit(f.id);
    // The status control comes before any other that could share its position.
    for (const CodeField &f : kCodeFields)
        c.AddExpandEdit(f.id, "", f.width, kExpandTemplateS, f.table, nullptr, f.cache);
    c.AddCheck(kRush);
    for (int id : kLabels0)
        c.AddStatic(id, 0);
    for (int id : kLabels1)
        c.AddStatic(id, 0);
    for (int id : {int(kUpdate), int(IDCANCEL)})
        c.AddButton(id);
    SetUpdateCaption(kUpdate);
    for (int screen : {0, 1}) {
        LinkControls(screen, kUpdate, -1);
        LinkControls(screen, IDCANCEL, -1);
    }
}

void ItemHoldListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kName), int(kDescription), int(kAuthor), int(kTitle), int(kPages), int(kNote1), int(kNote2)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kUpdate), int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : kScreen0)
        SetControlState(id, 0);
    for (int id : kLabels0)
        SetControlState(id, 0);
    for (int id : kScreen1)
        SetControlState(id, 1);
    for (int id : kLabels1)
        SetControlState(id, 1);
    for (const DateField &f : kDateFields)
        if (f.position > 0) SetSlotData(f.id, f.position);
    for (const CodeField &f : kCodeFields)
        SetSlotData(f.id, f.position);
    for (const TextField &f : kTextFields)
        if (f.position > 0) SetSlotData(f.id, f.position);
    for (int id : {int(kId), int(kName), int(kDescription)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    for (const DateField &f : kDateFields)
        if (f.readOnly)
            if (UiWindow *w = Item(f.id)) w->SetReadOnlyStyle(true);
    if (VembaEdit *recall = GetEdit(kRecallType)) recall->SetInputType(2);
    if (VembaEdit *copy = GetEdit(kCopy)) copy->SetInputType(2);
    ShowScreen(FirstScreen());
}

int ItemHoldListExpand::ShowHold(int32_t docNumber, int32_t itemSequence, int32_t sequence, int32_t letterNumber,
                                 char mark) {
    EnableForm(1);
    key_ = {docNumber, itemSequence, sequence, letterNumber, mark};
    if (!itemLoaded() || library().empty() || docNumber == 0) {
        Clear();
        return 0;
    }
    EnableLinkedControls(0);
    if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
        sub->SetExpandTexts(library().c_str(), library().c_str());
    RequestResult out;
    RequestC0406 &detail = *RequestC0406::Instance();
    ServerWaitScope wait;
    detail.Send(out, library(), docNumber, itemSequence, sequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return 0;
    }
    // Both replies fill the one hold record: the open date and the description are kept now.
    const C0406Message &m = detail.Record().Msg();
    openDate_ = m.hold ? m.hold->f101 : "";
    description_ = m.spare_text;
    RequestC0421 &hold = *RequestC0421::Instance();
    ServerWaitScope wait2;
    hold.Get(out, library(), HoldKey{docNumber, itemSequence, sequence});
    wait2.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return 0;
    }
    held_ = *hold.Record().Msg().hold;
    ShowRecord();
    if (UiWindow *end = Item(kEndHoldDate)) end->SetReadOnlyStyle(mark != 'S');
    shown_ = true;
    ArmLinkedControls();
    return 1;
}

HoldFormAccess ItemHoldListExpand::HoldAccess() {
    return {[this](int id) { return Item(id); },
            [this](int id) { return dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)); }};
}

void ItemHoldListExpand::ShowRecord() {
    const C0421Message &m = RequestC0421::Instance()->Record().Msg();
    const HoldRecord &h = held_;
    auto set = [this](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    set(kId, m.id > 0 ? std::to_string(m.id) : std::string());
    set(kName, m.name);
    set(kDescription, description_);
    auto date = [this](int id, const char *value) {
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDateValue(std::atol(value));
    };
    date(kOpenDate, openDate_.c_str());
    ShowHoldControls(HoldAccess(), HoldControlsOf<ItemHoldListExpand>(), h);
    if (auto *pickup = dynamic_cast<AExpandEdit *>(GetControl(kPickupLocation, BDLG_NONE)))
        pickup->SetExpandTexts(HoldPickupListText(key_.doc_number, key_.item_sequence, h).c_str(), library().c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(GetControl(kCollection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library(), h.f210).c_str(), library().c_str());
}

void ItemHoldListExpand::Clear() {
    held_ = ClearedHoldRecord();
    openDate_.clear();
    description_.clear();
    ShowRecord();
    key_ = {};
    shown_ = false;
    EnableForm(0);
}

void ItemHoldListExpand::OnUpdate() {
    if (!usable(Item(kUpdate))) return;
    if (ReplaceHoldRecord(*this, library(), HoldAccess(), HoldControlsOf<ItemHoldListExpand>(), held_) != 0) return;
    ShowRecord();
    if (list_) list_->ReloadAfterUpdate();
}

void ItemHoldListExpand::CancelEdit() {
    if (!usable(Item(IDCANCEL))) return;
    const ItemHoldKey key = key_;
    ShowHold(key.doc_number, key.item_sequence, key.number, key.kind, key.mark);
}

bool ItemHoldListExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kUpdate) {
        OnUpdate();
        return true;
    }
    if (code == UI_BN_CLICKED && id == IDCANCEL) {
        CancelEdit();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
