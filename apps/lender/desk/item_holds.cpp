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

// The handlers ask this before they act, so a command that arrives while its button is disabled or
// hidden does nothing. A missing control counts as not usable.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

const LenderContext *context() { return CurrentLenderContext(); }
// Empty when there is no context; ShowHold takes an empty library as a reason to clear the detail.
std::string library() { return context() ? context()->library : std::string(); }
bool itemLoaded() { return context() && context()->IsItemLoaded(); }

// The key's text as the hold requests take it: the 19 digits and the letter number.
std::string keyText(const ItemHoldKey &k) {
    // The text is 19 digits, two for the kind and one for the mark, 22 characters in all. The kind
    // is cut to two digits and a null mark becomes a blank, so the length stays fixed: kind 3
    // without a mark ends in "03 ".
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d%c", HoldKey{k.doc_number, k.item_sequence, k.number}.Text().c_str(),
                  k.kind % 100, k.mark ? k.mark : ' ');
    return text;
}

// The captions of screen 0 ("ID" to "Priority") and of screen 1 ("SubLibrary" to
// "IssueNumber").
const int kLabels0[] = {8500, 8501, 8502, 8503, 8504, 8505, 8506, 8507, 8508,
                        8509, 8510, 8511, 8512, 8513, 8514, 8515, 8516};
const int kLabels1[] = {8520, 8521, 8522, 8523, 8524, 8525, 8526, 8527, 8528};
// The data fields of screen 0; those of screen 1 come from HoldFilterControlIds. A field added to
// the first screen must be listed here too, since OnFormInitialized assigns screens from this
// table.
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

}  // namespace

// ---- The list ----

ItemHoldList::ItemHoldList() : ABaseFormView("ItemHoldList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kDelete, kBorrower, kPrint})
        Controls().AddButton(id);
}

void ItemHoldList::OnInitialUpdate() {
    // Asked before the base call, so that only the first initial update disables the buttons. A
    // later one must not undo the state that OnSelChange gave them.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kDelete, kBorrower, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void ItemHoldList::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The list grows with the form in both directions, while the buttons keep their size and
    // follow the right edge.
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kDelete, kBorrower, kPrint})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void ItemHoldList::Refresh() {
    // Enabled first in either case; Clear disables the form again when no item is loaded.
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
    // The detail view is attached through SetExpandView, so it may still be null here.
    if (expand_) expand_->Clear();
}

// Reads the holds of the context's item, refills the list and then runs OnSelChange, which brings
// the key, the buttons and the detail in line with the new rows. The callers make sure that an
// item is loaded, because the context is used here without a test.
void ItemHoldList::LoadAndShow() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    RequestC0415 &holds = *RequestC0415::Instance();
    RequestResult out;
    ServerWaitScope wait;
    holds.Send(out, library(), context()->docNumber, context()->itemSequence);
    wait.End();
    LastRequestResult = out;
    // A failure does not return: the list is still emptied below, and OnSelChange then disables
    // the buttons and clears the detail, so no hold of an earlier reading stays on display.
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    // Taken before ClearLines, which drops the rows the index refers to.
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
    // With five holds and the last one (index 4) deleted, count is 4, so 4 no longer fits and
    // index 3 is selected. An index of -1, as on the first load, also leads to the last line.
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
    // The index is held against Count as well, so a selection beyond the rows counts as none and
    // clears the key.
    const bool selected = list && list->Selection() >= 0 && list->Selection() < list->Count();
    if (selected)
        ParseItemHoldKey(&key_, SelectedKeyText().c_str());
    else
        key_ = {};
    for (int id : {kDelete, kPrint, kBorrower})
        if (UiWindow *w = Item(id)) w->Enable(selected);
    // Without a selection the key is all zero, and ShowHold clears the detail when the document
    // number is 0.
    if (expand_) expand_->ShowHold(key_.doc_number, key_.item_sequence, key_.number, key_.kind, key_.mark);
}

void ItemHoldList::OnDelete() {
    // False means nothing was deleted, so the list and the overview text stay as they are.
    if (!DeleteListedHold(*this, kDelete, kList, "ItemHoldList", keyText(key_))) return;
    SetOverviewText("", nullptr, 0);
    LoadAndShow();
}

void ItemHoldList::OnPrint() {
    if (!usable(Item(kPrint))) return;
    // Only a completed letter step leads to a new reading of the list; any other answer leaves the
    // rows and the selection alone.
    if (PrintHoldLetter(this, keyText(key_), "HoldLetter", "LETTER", 'U') != kHoldStepDone) return;
    LoadAndShow();
}

// The list key names the document, item and hold but no patron, so the hold record is read first
// to learn its requester. That patron is then loaded into the frame's context.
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
    // The page changes only when the patron was loaded; otherwise the desk stays on the item's
    // holds.
    if (frame->Context().LoadPatronById(this, library(), requester) == 0)
        frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 3);
}

// Called by the detail after a successful save. LoadAndShow ends in OnSelChange, which calls the
// detail's ShowHold, so the saved hold is also read again from Server.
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
    AddHoldDetailControls(*this, HoldControlsOf<ItemHoldListExpand>(), kOpenDate,
                          {{kId, 12}, {kName, 100}, {kDescription, 200}, {kAuthor, 50}, {kTitle, 50}, {kPages, 30},
                           {kNote1, 50}, {kNote2, 50}});
    for (int id : kLabels0)
        c.AddStatic(id, 0);
    for (int id : kLabels1)
        c.AddStatic(id, 0);
    for (int id : {int(kUpdate), int(IDCANCEL)})
        c.AddButton(id);
    SetUpdateCaption(kUpdate);
    // Update and Cancel serve both screens, so each is linked once per screen.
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
    // Every field and caption gets the number of its screen, 0 or 1. This has to be done before
    // ShowScreen at the end picks the controls to show.
    for (int id : kScreen0)
        SetControlState(id, 0);
    for (int id : kLabels0)
        SetControlState(id, 0);
    for (int id : HoldFilterControlIds(HoldControlsOf<ItemHoldListExpand>()))
        SetControlState(id, 1);
    for (int id : kLabels1)
        SetControlState(id, 1);
    ArmHoldDetailControls(*this, HoldControlsOf<ItemHoldListExpand>(), kOpenDate);
    for (int id : {int(kId), int(kName), int(kDescription)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    if (VembaEdit *copy = GetEdit(kCopy)) copy->SetInputType(2);
    ShowScreen(FirstScreen());
}

int ItemHoldListExpand::ShowHold(int32_t docNumber, int32_t itemSequence, int32_t sequence, int32_t letterNumber,
                                 char mark) {
    EnableForm(1);
    // Kept before the checks, because CancelEdit repeats the reading from this key. Clear sets it
    // back to zero when the hold can't be shown.
    key_ = {docNumber, itemSequence, sequence, letterNumber, mark};
    if (!itemLoaded() || library().empty() || docNumber == 0) {
        Clear();
        return 0;
    }
    // The linked buttons are switched off before the fields are filled and armed again only after
    // the last one is set. Keep that order when adding a field.
    EnableLinkedControls(0);
    if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
        sub->SetExpandTexts(library().c_str(), library().c_str());
    // The reading fills the open date, the description and the hold record together. On failure
    // Clear blanks all three, so a half read hold is never left on the form.
    if (ReadHoldDetail(*this, library(), HoldKey{docNumber, itemSequence, sequence}, openDate_, description_, held_) != 0) {
        Clear();
        return 0;
    }
    ShowRecord();
    if (UiWindow *end = Item(kEndHoldDate)) end->SetReadOnlyStyle(mark != 'S');
    shown_ = true;
    ArmLinkedControls();
    return 1;
}

// Draws from the members alone and sends nothing, so it serves a new reading, a save and the blank
// record alike.
void ItemHoldListExpand::ShowRecord() {
    ShowHoldDetail(*this, HoldControlsOf<ItemHoldListExpand>(), kId, kName, kOpenDate, openDate_, library(),
                   key_.doc_number, key_.item_sequence, held_);
    if (UiWindow *w = Item(kDescription)) w->SetText(description_);
}

void ItemHoldListExpand::Clear() {
    // The members are blanked first because ShowRecord takes the field contents from them.
    held_ = ClearedHoldRecord();
    openDate_.clear();
    description_.clear();
    ShowRecord();
    key_ = {};
    shown_ = false;
    EnableForm(0);
}

void ItemHoldListExpand::OnUpdate() {
    // A refused or failed save returns before ShowRecord, so the fields are not redrawn from the
    // held record and the user can correct them.
    if (!SaveHoldDetail(*this, kUpdate, library(), HoldControlsOf<ItemHoldListExpand>(), held_)) return;
    ShowRecord();
    if (list_) list_->ReloadAfterUpdate();
}

// The edits are discarded by reading the hold again from Server, not by restoring a local copy, so
// changes made elsewhere in the meantime appear too.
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
